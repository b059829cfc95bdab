// The change-history annotation dialog: title, user name and the required annotation text.
#include "designer/pages/HistoryDialog.h"

#include "designer/model/HistoryItems.h"
#include "designer/pages/PageStrings.h"
#include "platform/Prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

// The dialog starts with empty fields; SetItems fills them from a record, and accept writes them
// back into it.
CDlgHistory::CDlgHistory(QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Change History Annotation"));
    setObjectName(QStringLiteral("CDlgHistory"));
    auto* pForm = new QFormLayout(this);
    m_pTitle = new QLineEdit(this);
    m_pTitle->setObjectName(QStringLiteral("Title"));
    pForm->addRow(QStringLiteral("&Title:"), m_pTitle);
    m_pUser = new QLineEdit(this);
    m_pUser->setObjectName(QStringLiteral("User name"));
    pForm->addRow(QStringLiteral("&User name:"), m_pUser);
    m_pAnnotation = new QPlainTextEdit(this);
    m_pAnnotation->setObjectName(QStringLiteral("Annotation"));
    pForm->addRow(QStringLiteral("&Annotation:"), m_pAnnotation);
    // The annotation holds at most 1,280 characters.
    connect(m_pAnnotation, &QPlainTextEdit::textChanged, this, [this] {
        const QString s = m_pAnnotation->toPlainText();
        if (s.size() > MAX_ANNOTATION) {
            const QSignalBlocker block(m_pAnnotation);
            m_pAnnotation->setPlainText(s.left(MAX_ANNOTATION));
            m_pAnnotation->moveCursor(QTextCursor::End);
        }
    });
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pForm->addRow(pButtons);
}

// A null record loads nothing, and accept then writes nothing back.
void CDlgHistory::SetItems(CHistoryItems* pItems)
{
    m_pItems = pItems;
    if (!pItems)
        return;
    m_pTitle->setText(pItems->m_strTitle);
    m_pUser->setText(pItems->m_strUser);
    m_pAnnotation->setPlainText(pItems->m_strAnnotation);
}

void CDlgHistory::accept()
{
    // A blank or whitespace-only annotation keeps the dialog open with focus on the annotation,
    // and the record is left unchanged.
    if (m_pAnnotation->toPlainText().trimmed().isEmpty()) {
        platform::prompt().Show(pagestr::Get(pagestr::IDS_REQUIRED), platform::Icon::Warning);
        m_pAnnotation->setFocus();
        return;
    }
    if (m_pItems) {
        m_pItems->m_strTitle = m_pTitle->text();
        m_pItems->m_strUser = m_pUser->text();
        m_pItems->m_strAnnotation = m_pAnnotation->toPlainText();
    }
    QDialog::accept();
}

// The record lives only for this call and reaches AddAnnotation only when the dialog closes with
// OK.
void OnAnnotate(CVekDoc& doc, QWidget* pParent)
{
    CHistoryItems items;
    CDlgHistory dlg(pParent);
    dlg.SetItems(&items);
    if (dlg.exec() == QDialog::Accepted)
        AddAnnotation(doc, items);
}

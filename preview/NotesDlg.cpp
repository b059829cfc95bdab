// CNotesDlg: a multi-line edit with "Add to Log" and Cancel.
#include "preview/NotesDlg.h"

#include "preview/PreviewFrameWnd.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// "Add to Log" has AcceptRole, so clicking it ends exec() with Accepted through the box's accepted
// signal; Cancel rejects. In either case the text stays in the edit until the dialog is destroyed.
CNotesDlg::CNotesDlg(QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(prevstr::Get(prevstr::IDS_NOTES_TITLE));
    auto* pLayout = new QVBoxLayout(this);
    m_pEdit = new QPlainTextEdit(this);
    m_pEdit->setObjectName(QStringLiteral("notes2016"));
    pLayout->addWidget(m_pEdit);
    auto* pButtons = new QDialogButtonBox(this);
    QPushButton* pAdd = pButtons->addButton(tr("Add to Log"), QDialogButtonBox::AcceptRole);
    pAdd->setDefault(false);
    pButtons->addButton(QDialogButtonBox::Cancel);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    resize(400, 220);
}

// The text exactly as typed, line breaks included; UpdateLogWithNotes reads it only after exec()
// returns Accepted.
QString CNotesDlg::GetNotes() const
{
    return m_pEdit->toPlainText();
}

void CNotesDlg::SetNotes(const QString& strNotes)
{
    m_pEdit->setPlainText(strNotes);
}

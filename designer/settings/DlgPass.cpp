// The add, modify and delete password dialogs over CPassRules.
#include "designer/settings/DlgPass.h"

#include "designer/settings/PageScroll.h"
#include "platform/Prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

CDlgPassBase::CDlgPassBase(QWidget* pParent, const QString& strTitle)
    : QDialog(pParent)
{
    setWindowTitle(strTitle);
    // One short field would leave the window narrower than its own title.
    setMinimumWidth(TitleBarWidth(this));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(new QFormLayout);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

QLineEdit* CDlgPassBase::AddField(const QString& strLabel)
{
    auto* pField = new QLineEdit(this);
    pField->setEchoMode(QLineEdit::Password);
    // The limit reaches the widget only as a typing cap; refusing the over-long text is left to
    // CPassRules after OK.
    pField->setMaxLength(CPassRules::MAX_LENGTH + 1);
    // Fields are named password0, password1 and so on in the order they are added, the same index
    // that Take and Field use.
    pField->setObjectName(QStringLiteral("password%1").arg(m_fields.size()));
    // The cast holds only because the constructor put a QFormLayout at index 0.
    static_cast<QFormLayout*>(layout()->itemAt(0)->layout())->addRow(strLabel, pField);
    m_fields.append(pField);
    return pField;
}

QString CDlgPassBase::Take(int n)
{
    // QList::value gives null for an index out of range, so Take then returns an empty string.
    QLineEdit* pField = m_fields.value(n);
    if (!pField)
        return QString();
    QString str = pField->text();
    pField->clear();
    return str;
}

void CDlgPassBase::Finish(const CPassResult& result)
{
    // A message number of 0 means nothing is shown.
    if (result.nMessage != 0)
        platform::prompt().Show(CPassRules::Text(result.nMessage), CPassRules::IconOf(result.nMessage));
    if (result.bClose) {
        // QDialog::accept, not this class's accept, so the check is not run again; done then
        // clears every field.
        QDialog::accept();
        return;
    }
    // Every field was wiped by the check: the user types them again.
    if (QLineEdit* pField = m_fields.value(result.nFocus))
        pField->setFocus();
}

void CDlgPassBase::done(int r)
{
    // Every way of closing, whether OK, Cancel or Escape, passes through done, so no typed
    // password stays in a field.
    for (QLineEdit* pField : m_fields)
        pField->clear();
    QDialog::done(r);
}

void CDlgPassBase::keyPressEvent(QKeyEvent* pEvent)
{
    // A plain F1 is swallowed; help comes only with Shift or Ctrl, and there is none here.
    if (pEvent->key() == Qt::Key_F1) {
        // Accepting the event keeps F1 from reaching the parent widgets.
        pEvent->accept();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

CDlgPassAdd::CDlgPassAdd(QWidget* pParent)
    : CDlgPassBase(pParent, QStringLiteral("Add Password"))
{
    AddField(QStringLiteral("New &password:"));
    AddField(QStringLiteral("&Confirm New:"));
}

void CDlgPassAdd::accept()
{
    // With no options record set, OK does nothing and the dialog stays open.
    if (!m_pItems)
        return;
    // Both fields are read and wiped before the rules run, so they are empty again if the dialog
    // stays.
    QString strNew = Take(0);
    QString strConfirm = Take(1);
    Finish(CPassRules::Add(*m_pItems, m_bRead, strNew, strConfirm));
}

CDlgPassModify::CDlgPassModify(QWidget* pParent)
    : CDlgPassBase(pParent, QStringLiteral("Modify Password"))
{
    AddField(QStringLiteral("&Old password:"));
    AddField(QStringLiteral("&New password:"));
    AddField(QStringLiteral("&Confirm new:"));
}

void CDlgPassModify::accept()
{
    if (!m_pItems)
        return;
    // The fields are taken in the same order they were added: old, new, confirm.
    QString strOld = Take(0);
    QString strNew = Take(1);
    QString strConfirm = Take(2);
    Finish(CPassRules::Modify(*m_pItems, m_bRead, strOld, strNew, strConfirm));
}

CDlgPassDel::CDlgPassDel(QWidget* pParent)
    : CDlgPassBase(pParent, QStringLiteral("Delete Password"))
{
    AddField(QStringLiteral("&Password:"));
}

void CDlgPassDel::accept()
{
    if (!m_pItems)
        return;
    // Only the single password field is taken and checked before deleting.
    QString str = Take(0);
    Finish(CPassRules::Delete(*m_pItems, m_bRead, str));
}

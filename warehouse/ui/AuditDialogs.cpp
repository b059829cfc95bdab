// The corrections-log dialogs and the window side of the list commands' questions.
#include "warehouse/ui/AuditDialogs.h"

#include "platform/Prompt.h"
#include "warehouse/ui/DialogWidth.h"
#include "warehouse/ui/DlgPasswords.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The buttons come last: the dialog is then whole, and opens wide enough for its title.
QDialogButtonBox* AddButtons(QDialog* pDlg, QLayout* pLayout)
{
    // Ok and Cancel go to the dialog's own accept and reject, so an overriding accept, such as
    // CDlgAuditName's, runs its check before the dialog closes.
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pDlg);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, pDlg, &QDialog::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, pDlg, &QDialog::reject);
    pLayout->addWidget(pButtons);
    HuxOpenWide(pDlg);
    return pButtons;
}

HuxSaveChooser& Chooser()
{
    // The chooser is a function-local static, made on first use and kept for the program's life;
    // it is empty until SetHuxSaveChooser installs a function.
    static HuxSaveChooser chooser;
    return chooser;
}

} // namespace

CDlgAuditName::CDlgAuditName(const QString& strUser, bool bRequired, QWidget* pParent)
    : QDialog(pParent)
    , m_pName(new QLineEdit(strUser, this))
    , m_bRequired(bRequired)
{
    setWindowTitle(QStringLiteral("User Name for Data Corrections Log"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Your name or initials:"), this));
    pLayout->addWidget(m_pName);
    AddButtons(this, pLayout);
}

QString CDlgAuditName::GetName() const
{
    // The name is trimmed, so a name of only spaces counts as empty in the required check and is
    // returned as empty.
    return m_pName->text().trimmed();
}

void CDlgAuditName::accept()
{
    // When a name is required, an empty one keeps the dialog open with a warning and puts focus
    // back on the field. When it is not required, an empty name is accepted.
    if (m_bRequired && GetName().isEmpty()) {
        platform::prompt().Show(QString::fromLatin1(MSG_NAME_REQUIRED_LOG), platform::Icon::Warning);
        m_pName->setFocus();
        return;
    }
    QDialog::accept();
}

CDlgAuditReason::CDlgAuditReason(QWidget* pParent)
    : QDialog(pParent)
    , m_pReason(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Data Corrections Log Update"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Reason:"), this));
    pLayout->addWidget(m_pReason);
    AddButtons(this, pLayout);
}

QString CDlgAuditReason::GetReason() const
{
    // The reason is returned as typed, neither trimmed nor checked, so it may be empty.
    return m_pReason->toPlainText();
}

CDlgAuditComments::CDlgAuditComments(QWidget* pParent)
    : QDialog(pParent)
    , m_pComments(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Data Corrections Log Comments"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Comments:"), this));
    pLayout->addWidget(m_pComments);
    AddButtons(this, pLayout);
}

QString CDlgAuditComments::GetComments() const
{
    return m_pComments->toPlainText();
}

bool CHuxCmdHost::AskModifyPassword(const QString& strVersionName, const CIntPassword& entry,
    bool bNameRequired, QString& strPassword, QString& strUser)
{
    // Each Ask method opens its dialog modally over the active window. On Cancel it returns false
    // and leaves the output arguments as they were; on OK it fills them.
    CDlgModifyPsw dlg(entry, strUser, strVersionName, bNameRequired, QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strPassword = dlg.TakePassword();
    // strUser is both input and output: it prefills the dialog, then takes whatever name the
    // dialog returns.
    strUser = dlg.GetUserName();
    return true;
}

bool CHuxCmdHost::AskUserName(bool bRequired, QString& strUser)
{
    CDlgAuditName dlg(strUser, bRequired, QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strUser = dlg.GetName();
    return true;
}

bool CHuxCmdHost::AskReason(QString& strReason)
{
    CDlgAuditReason dlg(QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strReason = dlg.GetReason();
    return true;
}

bool CHuxCmdHost::AskComments(QString& strComments)
{
    CDlgAuditComments dlg(QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strComments = dlg.GetComments();
    return true;
}

CIntCommands& HuxCommands()
{
    // host is declared first so it exists before commands is built from it. Both are made on the
    // first call, and every later caller shares the same pair.
    static CHuxCmdHost host;
    static CIntCommands commands(host);
    return commands;
}

HuxSaveChooser SetHuxSaveChooser(HuxSaveChooser chooser)
{
    // The installed chooser is moved out before the new one goes in, and it is returned so the
    // caller can put it back later; installing an empty function restores the file dialog.
    HuxSaveChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

QString HuxChooseSaveFile(const QString& strTitle, const QString& strDefault, const QString& strFilter)
{
    // An empty chooser falls back to the file dialog. Either way, an empty result means the user
    // cancelled.
    if (Chooser())
        return Chooser()(strTitle, strDefault, strFilter);
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), strTitle, strDefault, strFilter);
}

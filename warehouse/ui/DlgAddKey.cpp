// The Prepare Control File box and the list of the control file's key users.
#include "warehouse/ui/DlgAddKey.h"

#include "platform/Prompt.h"
#include "warehouse/ControlFileKeys.h"
#include "warehouse/DecodeKeyPairWithRecovery.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDlgAddKey::CDlgAddKey(CControlFileKeys& keys, QWidget* pParent)
    : QDialog(pParent)
    , m_keys(keys)
{
    setWindowTitle(QStringLiteral("Prepare Control File"));
    auto* pLayout = new QVBoxLayout(this);
    // The key count text is read once, when the box is built, and is not refreshed while it is
    // open.
    pLayout->addWidget(new QLabel(m_keys.KeyCountText(), this));
    auto* pForm = new QFormLayout;
    m_pName = new QLineEdit(this);
    pForm->addRow(QStringLiteral("Your &name or the name of your site:"), m_pName);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    // The limit is one more than kPasswordMaxChars, so a password that is too long still reaches
    // CheckReadPassword instead of being silently cut to the limit.
    m_pPassword->setMaxLength(kPasswordMaxChars + 1);
    pForm->addRow(QStringLiteral("&Read password:"), m_pPassword);
    pLayout->addLayout(pForm);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pDetails = pButtons->addButton(QStringLiteral("&Details..."), QDialogButtonBox::ActionRole);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Details opens the user list modally over this box, with the names m_keys.Users() gives at
    // the moment of the click.
    connect(m_pDetails, &QPushButton::clicked, this, [this] {
        CDlgUserList list(m_keys.Users(), this);
        list.exec();
    });
    pLayout->addWidget(pButtons);
}

CDlgAddKey::~CDlgAddKey() = default;

void CDlgAddKey::accept()
{
    // The name is checked before the password; a name of only spaces counts as empty, so the
    // password is not checked until a name is given.
    if (m_pName->text().trimmed().isEmpty()) {
        platform::prompt().Show(KeyExchangeString(IDS_KEYX_REQUIRED), platform::Icon::Warning);
        m_pName->setFocus();
        return;
    }
    QString typed = m_pPassword->text();
    // A result of 0 means the password passed; anything else is a message id for
    // KeyExchangeString. The local copy is wiped right after the check, whatever the result.
    const UINT nMessage = m_keys.CheckReadPassword(typed);
    WipeText(typed);
    if (nMessage != 0) {
        platform::prompt().Show(KeyExchangeString(nMessage), platform::Icon::Warning);
        m_pPassword->setFocus();
        return;
    }
    // m_strUser is set only when both checks pass, so it stays empty after Cancel or a failed
    // check.
    m_strUser = m_pName->text().trimmed();
    QDialog::accept();
}

void CDlgAddKey::done(int r)
{
    // done runs however the box closes (OK after the checks, Cancel, or the window closing), so
    // the password field is cleared and its copy wiped every time.
    QString typed = m_pPassword->text();
    m_pPassword->clear();
    WipeText(typed);
    QDialog::done(r);
}

CDlgUserList::CDlgUserList(const QStringList& users, QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Control File Details"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Keys have been added by:"), this));
    m_pList = new QListWidget(this);
    // Users are listed in the order given, without sorting.
    m_pList->addItems(users);
    pLayout->addWidget(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    pLayout->addWidget(pButtons);
}

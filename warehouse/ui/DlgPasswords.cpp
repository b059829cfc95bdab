// The password boxes: length and word checks through the key-exchange rules, fields wiped when a box closes.
#include "warehouse/ui/DlgPasswords.h"

#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "warehouse/ControlFileKeys.h"
#include "warehouse/DecodeKeyPairWithRecovery.h"
#include "warehouse/ui/DialogWidth.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Copies the text out before clearing the field, then passes that copy to WipeText; the same
// helper serves every password field in done().
void WipeField(QLineEdit* pField)
{
    QString text = pField->text();
    pField->clear();
    WipeText(text);
}

// Returns 0 when the typed text is accepted, otherwise the id of the message to show. bRead
// selects the entry's read word or its update word. When the entry has no such word at all, the
// text is refused with IDS_PSW_VERIFY_FAILED.
UINT VerifyWord(const QString& strTyped, const CIntPassword& entry, bool bRead)
{
    // The length check runs first, so the stored word is only fetched for text of an accepted
    // length, and a length refusal is returned unchanged.
    if (const UINT nLength = CheckPasswordLength(strTyped))
        return nLength;
    BYTE word[CIntPassword::kMaxWord];
    DWORD dwSize = 0;
    const bool bHas = bRead ? entry.GetReadWord(word, &dwSize, sizeof word)
                            : entry.GetUpdateWord(word, &dwSize, sizeof word);
    // An entry without the word has nothing to check the text against.
    if (bHas && dwSize == 0)
        return 0;
    return bHas ? VerifyPasswordWord(strTyped, word, dwSize) : IDS_PSW_VERIFY_FAILED;
}

} // namespace

// The form layout is item 0 of the vertical layout. AddField and CDlgReadPsw reach it through
// layout()->itemAt(0), so it must stay the first item, with the buttons below it.
CDlgPasswordBase::CDlgPasswordBase(QWidget* pParent)
    : QDialog(pParent)
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(new QFormLayout);
    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(m_pButtons);
}

// Still holds the accepted text if TakePassword was never called.
CDlgPasswordBase::~CDlgPasswordBase()
{
    WipeText(m_strPassword);
}

// Allows one character past kPasswordMaxChars, so an over-long entry reaches CheckPasswordLength
// instead of being cut to fit. Only fields made here go into m_fields and are wiped by done().
QLineEdit* CDlgPasswordBase::AddPasswordField(const QString& strLabel)
{
    auto* pField = new QLineEdit(this);
    pField->setEchoMode(QLineEdit::Password);
    pField->setMaxLength(kPasswordMaxChars + 1);
    m_fields.append(pField);
    AddField(strLabel, pField);
    return pField;
}

void CDlgPasswordBase::AddField(const QString& strLabel, QLineEdit* pField)
{
    static_cast<QFormLayout*>(layout()->itemAt(0)->layout())->addRow(strLabel, pField);
    // The buttons were made first, so the focus chain would start with them.
    if (m_order.isEmpty())
        pField->setFocus();
    else
        setTabOrder(m_order.last(), pField);
    // The buttons are chained again after each new field, so whichever field is added last, Tab
    // reaches the buttons only after it.
    m_order.append(pField);
    QWidget* pPrevious = pField;
    for (QAbstractButton* pButton : m_pButtons->buttons()) {
        setTabOrder(pPrevious, pButton);
        pPrevious = pButton;
    }
    // Each box has its title by now; the last field added sets the width it opens at.
    HuxOpenWide(this);
}

// Any text kept earlier is wiped before the new text replaces it.
void CDlgPasswordBase::Keep(QLineEdit* pField)
{
    WipeText(m_strPassword);
    m_strPassword = pField->text();
}

bool CDlgPasswordBase::Accepts(UINT nMessage, QLineEdit* pField)
{
    if (nMessage == 0)
        return true;
    platform::prompt().Show(KeyExchangeString(nMessage), platform::Icon::Warning);
    pField->selectAll();
    pField->setFocus();
    return false;
}

// Runs for OK, Cancel and Escape alike, so the fields are wiped on every close. The kept password
// survives only an accepted close, where the subclasses' accept() has just called Keep.
void CDlgPasswordBase::done(int r)
{
    for (QLineEdit* pField : m_fields)
        WipeField(pField);
    if (r != QDialog::Accepted)
        WipeText(m_strPassword);
    QDialog::done(r);
}

// A second call returns an empty string, since the box's own copy is reset on the first.
QString CDlgPasswordBase::TakePassword()
{
    QString out = m_strPassword;
    // The copy handed out shares the text until the caller changes it; the box's own goes.
    m_strPassword = QString();
    return out;
}

CDlgEnterPsw::CDlgEnterPsw(QWidget* pParent)
    : CDlgPasswordBase(pParent)
{
    setWindowTitle(QStringLiteral("Password for Backup File"));
    m_pPassword = AddPasswordField(QStringLiteral("&Password:"));
    m_pConfirm = AddPasswordField(QStringLiteral("&Confirm password:"));
}

// Checks the password's length, then the confirmation's length, then that they match. A mismatch
// puts the cursor back in the first field, not the confirmation.
void CDlgEnterPsw::accept()
{
    if (!Accepts(CheckPasswordLength(m_pPassword->text()), m_pPassword)
        || !Accepts(CheckPasswordLength(m_pConfirm->text()), m_pConfirm))
        return;
    if (m_pPassword->text() != m_pConfirm->text()) {
        Accepts(IDS_KEYX_PASSWORDS_DIFFER, m_pPassword);
        return;
    }
    Keep(m_pPassword);
    CDlgPasswordBase::accept();
}

CDlgCheckPsw::CDlgCheckPsw(QWidget* pParent)
    : CDlgPasswordBase(pParent)
{
    setWindowTitle(QStringLiteral("Password"));
    m_pPassword = AddPasswordField(QStringLiteral("&Password:"));
}

void CDlgCheckPsw::accept()
{
    if (!Accepts(CheckPasswordLength(m_pPassword->text()), m_pPassword))
        return;
    Keep(m_pPassword);
    CDlgPasswordBase::accept();
}

// The file and version lines are plain labels added straight to the form, so they are neither in
// m_order nor wiped.
CDlgReadPsw::CDlgReadPsw(
    const CIntPassword& entry, const QString& strFileName, const QString& strVersionName, QWidget* pParent)
    : CDlgPasswordBase(pParent)
    , m_entry(entry)
{
    setWindowTitle(QStringLiteral("Read Authorization"));
    auto* pForm = static_cast<QFormLayout*>(layout()->itemAt(0)->layout());
    pForm->addRow(QStringLiteral("File:"), new QLabel(strFileName, this));
    pForm->addRow(QStringLiteral("Version:"), new QLabel(strVersionName, this));
    m_pPassword = AddPasswordField(QStringLiteral("&Read password:"));
}

// Checks against the entry's read word.
void CDlgReadPsw::accept()
{
    if (!Accepts(VerifyWord(m_pPassword->text(), m_entry, true), m_pPassword))
        return;
    Keep(m_pPassword);
    CDlgPasswordBase::accept();
}

CDlgModifyPsw::CDlgModifyPsw(const CIntPassword& entry, const QString& strUserName,
    const QString& strVersionName, bool bNameRequired, QWidget* pParent)
    : CDlgPasswordBase(pParent)
    , m_entry(entry)
    , m_bNameRequired(bNameRequired)
{
    setWindowTitle(QStringLiteral("Data Update Authorization"));
    // The password the box asks for comes first; the name is most often the session's already.
    m_pPassword = AddPasswordField(platform::FormatMessage(
        QStringLiteral("&Enter modify password for version %s:"), { strVersionName }));
    // Added through AddField rather than AddPasswordField, so the name shows in clear, has no
    // length limit, and is not wiped on closing.
    m_pName = new QLineEdit(strUserName, this);
    AddField(QStringLiteral("&Name for the corrections log:"), m_pName);
}

// The name is checked before the password. With bNameRequired, a name of only spaces is refused
// with the cursor in the name field. m_strUserName is set only once both checks pass.
void CDlgModifyPsw::accept()
{
    if (m_bNameRequired && m_pName->text().trimmed().isEmpty()) {
        Accepts(IDS_PSW_NAME_REQUIRED, m_pName);
        return;
    }
    if (!Accepts(VerifyWord(m_pPassword->text(), m_entry, false), m_pPassword))
        return;
    m_strUserName = m_pName->text().trimmed();
    Keep(m_pPassword);
    CDlgPasswordBase::accept();
}

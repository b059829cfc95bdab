// The open dialog and the read-password dialog of the xal program.
#include "xal/app/XalDialogs.h"

#include "common/VekVersDict.h"
#include "platform/Prompt.h"
#include "xal/XalStrings.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The dictionary is kept by reference, so it must outlive the dialog: accept checks each typed
// password against it.
CXalPassword::CXalPassword(UINT nVersion, const CVekVersDict& dict, QWidget* pParent)
    : QDialog(pParent)
    , m_dict(dict)
{
    setWindowTitle(QStringLiteral("Enter Read Password"));
    const CXalVersionInfo info = CXalVersionInfo::Describe(nVersion, dict);

    auto* pLayout = new QVBoxLayout(this);
    auto* pPrompt = new QLabel(info.strPrompt, this);
    // The object names let the widget tests find the prompt, the info labels and the edit.
    pPrompt->setObjectName(QStringLiteral("prompt"));
    pLayout->addWidget(pPrompt);

    auto* pForm = new QFormLayout;
    auto addInfo = [&](const QString& strCaption, const QString& strText, const char* name) {
        auto* pLabel = new QLabel(strText, this);
        pLabel->setObjectName(QLatin1String(name));
        pForm->addRow(strCaption, pLabel);
    };
    addInfo(QStringLiteral("Specification date:"), info.strSpecDate, "specDate");
    addInfo(QStringLiteral("Interview language:"), info.strLanguage, "language");
    addInfo(QStringLiteral("Mode of data collection:"), info.strMode, "mode");
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("password"));
    m_pEdit->setEchoMode(QLineEdit::Password);
    // Typing cannot pass 127 characters, but the lower bound is still enforced by the check in
    // accept.
    m_pEdit->setMaxLength(CXalPasswordCheck::kMaxLength);
    pForm->addRow(QStringLiteral("&Password:"), m_pEdit);
    pLayout->addLayout(pForm);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CXalPassword::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CXalPassword::reject);
    pLayout->addWidget(pButtons);
    m_pEdit->setFocus();
}

CXalPassword::~CXalPassword()
{
    // Wiping here means a password that was never taken does not stay in the object's string or in
    // the edit.
    Wipe();
}

void CXalPassword::Wipe()
{
    // Overwrites the characters with zeros before clearing, so the old text does not linger in the
    // string's storage.
    m_strPassword.fill(QChar(0));
    m_strPassword.clear();
    if (m_pEdit)
        m_pEdit->clear();
}

// Any nonzero result keeps the dialog open. The typed copy is zeroed, the message is shown with a
// stop icon, and the edit is selected for retyping. On a match, the password is kept for
// TakePassword and the edit is cleared before the dialog closes.
void CXalPassword::accept()
{
    QString strTyped = m_pEdit->text();
    const int nMessage = CXalPasswordCheck::Check(m_dict, strTyped);
    if (nMessage != 0) {
        strTyped.fill(QChar(0));
        platform::prompt().Show(XalMessage(static_cast<XalString>(nMessage)), platform::Icon::Stop);
        m_pEdit->setFocus();
        m_pEdit->selectAll();
        return;
    }
    m_strPassword = strTyped;
    strTyped.fill(QChar(0));
    m_pEdit->clear();
    QDialog::accept();
}

void CXalPassword::TakePassword(QString& strPassword)
{
    // The caller gets a copy, then the dialog's own copy is zeroed, so a second call yields an
    // empty string.
    strPassword = m_strPassword;
    Wipe();
}

QString CXalWidgetUi::ChooseDataFile()
{
    // The dialog starts in the current working directory.
    QFileDialog dialog(nullptr, XalMessage(IDS_XAL_TITLE), QDir::currentPath());
    // Qt's own dialog: its filters match extensions in any case, as data files
    // made on Windows need.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(CXALApp::FileFilters());
    dialog.setDefaultSuffix(QStringLiteral("PEL"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Empty when nothing was chosen or the dialog was cancelled.
    return dialog.selectedFiles().value(0);
}

bool CXalWidgetUi::GetReadPassword(UINT nVersion, const CVekVersDict& dict, QString& strPassword)
{
    // The dialog lives on the stack, so its destructor wipes whatever TakePassword left, on Cancel
    // too.
    CXalPassword dialog(nVersion, dict);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.TakePassword(strPassword);
    return true;
}

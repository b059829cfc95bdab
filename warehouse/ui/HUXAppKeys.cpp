// CHUXApp's key-exchange commands (Prepare Control File, Backup and Restore Key Pair) and the web import.
#include "warehouse/ui/HUXApp.h"

#include "platform/Prompt.h"
#include "platform/PromptTitle.h"
#include "platform/Strings.h"
#include "warehouse/ControlFileKeys.h"
#include "warehouse/DecodeKeyPairWithRecovery.h"
#include "warehouse/WhDoc.h"
#include "warehouse/ui/DlgAddKey.h"
#include "warehouse/ui/DlgImport.h"
#include "warehouse/ui/DlgPasswords.h"
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/MainFrame.h"

#include <QFileDialog>

namespace {

// "text|pattern|text|pattern||" as a file dialog filter.
QString DialogFilter(const QString& strPairs)
{
    // Splitting with SkipEmptyParts drops the empty parts the trailing "||" leaves, so the parts
    // alternate text and pattern and are read two at a time; an odd last part is ignored. For
    // example, "Keys (*.txt)|*.txt||" becomes the one pair "Keys (*.txt)" and "*.txt".
    const QStringList parts = strPairs.split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    // Only the text before a description's first "(" is kept, so a pattern already written into
    // the description is not shown twice: the pair above gives "Keys (*.txt)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(
            parts[i].section(u'(', 0, 0).trimmed(), parts[i + 1].trimmed());
    // The filters are joined with ";;", the separator QFileDialog expects; input with no complete
    // pair gives an empty filter.
    return filters.join(QStringLiteral(";;"));
}

const QString kBackupTitle = QStringLiteral("Key Exchange Backup File");
const QString kBackupFilter = QStringLiteral("Binary (*.BIN *.bin)");

// Question 317 with No preselected: the backup carries the private key, so Enter
// must not make one.
bool AskBackupWarning()
{
    platform::ScopedSafeDefault safe;
    return platform::prompt().Ask(
               KeyExchangeString(IDS_KEYX_BACKUP_WARNING), platform::Buttons::YesNo, platform::Icon::Warning)
        == platform::Button::Yes;
}

} // namespace

// Returns whether nID is one of the four commands handled here, so the caller can try its other
// handlers on false.
bool CHUXApp::OnKeyExchangeCommand(UINT nID)
{
    switch (nID) {
    case ID_KEY_PREPARE:
        OnKeyexchangePrepare();
        return true;
    case ID_KEY_BACKUP:
        OnKeyexchangeBackup();
        return true;
    case ID_KEY_RESTORE:
        OnKeyexchangeRestore();
        return true;
    case ID_FILE_IMPORT:
        OnFileImport();
        return true;
    default:
        return false;
    }
}

// True means ui was set here. Prepare, Backup and Restore are always enabled, and each handler
// reports for itself what it cannot do.
bool CHUXApp::UpdateKeyExchangeCommand(CVekCmdUI& ui)
{
    switch (ui.m_nID) {
    case ID_KEY_PREPARE:
    case ID_KEY_BACKUP:
    case ID_KEY_RESTORE:
        ui.Enable(true);
        return true;
    case ID_FILE_IMPORT:
        // The shipment goes to the data folder, which the open warehouse names.
        ui.Enable(m_pWarehouse != nullptr && !IsTransferRunning());
        return true;
    default:
        return false;
    }
}

// Runs in order: choose the control file, open it, ask for the user in the add-key box, then add
// the admin key and close. A cancel ends the command silently, and a failure shows the keys
// object's error text.
void CHUXApp::OnKeyexchangePrepare()
{
    const QString path = ChooseOpenFile(
        KeyExchangeString(IDS_KEYX_SELECT_TITLE), DialogFilter(KeyExchangeString(IDS_KEYX_SELECT_FILTER)));
    if (path.isEmpty())
        return;
    CControlFileKeys keys;
    if (!keys.Open(path)) {
        platform::prompt().Show(keys.GetErrorText(), platform::Icon::Stop);
        return;
    }
    QString strUser;
    if (!RunAddKey(keys, strUser))
        return;
    if (!keys.AddAdminKey(strUser)) {
        platform::prompt().Show(keys.GetErrorText(), platform::Icon::Stop);
        return;
    }
    keys.Close();
    platform::prompt().Show(
        QStringLiteral("Public Key Has Been Added\n\n"
                       "Control file is ready for data collection using key exchange "
                       "encryption.\n\nBack up your key pair (Backup Key Pair) and keep the "
                       "backup in a safe place. A second member of your team may add a key "
                       "of their own to the same control file."),
        platform::Icon::Information);
}

// The admin container is opened before any question, so a missing key pair is reported before the
// warning, the file choice or the password.
void CHUXApp::OnKeyexchangeBackup()
{
    CDecodeKeyPairWithRecovery pair;
    if (!pair.OpenContainer(CDecodeKeyPairWithRecovery::AdminContainer(), true)) {
        platform::prompt().Show(pair.GetErrorText(), platform::Icon::Stop);
        return;
    }
    if (!AskBackupWarning())
        return;
    const QString path = ChooseNewFile(
        kBackupTitle, QStringLiteral(".bin"), kBackupFilter, QStringLiteral("ZKeybackup.bin"));
    if (path.isEmpty())
        return;
    QString strPassword;
    if (!AskNewPassword(strPassword))
        return;
    const bool ok = pair.Backup(path, strPassword);
    // The password goes to WipeText as soon as Backup returns, on success and failure alike,
    // before any message is shown.
    WipeText(strPassword);
    if (!ok) {
        platform::prompt().Show(pair.GetErrorText(), platform::Icon::Stop);
        return;
    }
    // FormatMessage puts the chosen path into the saved message.
    platform::prompt().Show(platform::FormatMessage(KeyExchangeString(IDS_KEYX_BACKUP_SAVED), { path }),
        platform::Icon::Information);
}

void CHUXApp::OnKeyexchangeRestore()
{
    // The restore is not attempted while the admin container exists; this is checked before any
    // dialog opens.
    if (platform::KeyStore().Exists(CDecodeKeyPairWithRecovery::AdminContainer())) {
        platform::prompt().Show(KeyExchangeString(IDS_KEY_RESTORE_EXISTS), platform::Icon::Stop);
        return;
    }
    const QString path = ChooseOpenFile(kBackupTitle, kBackupFilter);
    if (path.isEmpty())
        return;
    QString strPassword;
    if (!AskPassword(strPassword))
        return;
    CDecodeKeyPairWithRecovery pair;
    // Unlike Backup, Restore runs on a fresh object with no container opened first.
    const bool ok = pair.Restore(path, strPassword);
    WipeText(strPassword);
    if (!ok) {
        platform::prompt().Show(pair.GetErrorText(), platform::Icon::Stop);
        return;
    }
    platform::prompt().Show(KeyExchangeString(IDS_KEYX_RESTORED), platform::Icon::Information);
}

void CHUXApp::OnFileImport()
{
    // Checked again here because OnKeyExchangeCommand dispatches without looking at the enabled
    // state.
    if (!m_pWarehouse)
        return;
    // The path is empty on cancel or when no shipment was saved.
    const QString path = RunImport();
    if (path.isEmpty())
        return;
    // The saved shipment opens as a source. Setting m_bFromWeb afterwards needs UpdateTitle,
    // because TitlePrefix reads that flag to show "Vek-Web Data".
    if (CDocFrame* pFrame = OpenDocument(path, HuxTemplate::Source)) {
        pFrame->GetDocument()->m_bFromWeb = true;
        pFrame->UpdateTitle();
    }
}

// strUser is written only when the box is accepted and is otherwise left as it was.
bool CHUXApp::RunAddKey(CControlFileKeys& keys, QString& strUser)
{
    CDlgAddKey dlg(keys, m_pMainFrame.get());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strUser = dlg.GetUserName();
    return true;
}

// The entry box for a new password, which Backup uses; Restore uses the check box below.
bool CHUXApp::AskNewPassword(QString& strPassword)
{
    CDlgEnterPsw dlg(m_pMainFrame.get());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strPassword = dlg.TakePassword();
    return true;
}

bool CHUXApp::AskPassword(QString& strPassword)
{
    CDlgCheckPsw dlg(m_pMainFrame.get());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strPassword = dlg.TakePassword();
    return true;
}

QString CHUXApp::RunImport()
{
    // The import box starts from the data folder, the folder of the open warehouse.
    CDlgImport dlg(m_strDataPath, m_pMainFrame.get());
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.GetShipmentPath();
}

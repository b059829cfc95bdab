// COptionCommands: what the option, language, properties and global-changes commands open and run.
#include "designer/settings/OptionCommands.h"

#include "common/ui/VekCommandManager.h"
#include "designer/build/BuildStrings.h"
#include "designer/model/GlobalChanges.h"
#include "designer/model/PropItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/VekLanguages.h"
#include "designer/settings/DlgLanguage.h"
#include "designer/settings/OptsSheets.h"
#include "designer/settings/SecurityRules.h"
#include "designer/settings/UserOptions.h"
#include "designer/shell/MainFrame.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>

#include <algorithm>

namespace {

// The chooser used unless a test sets another: it makes the default folder if one is set, so the
// dialog can open there, and starts at the default file name inside it.
QString ChooseWithDialog(QWidget* pParent, bool bSave)
{
    QString strFolder = CUserOptions::DefaultFolder();
    if (!strFolder.isEmpty())
        QDir().mkpath(strFolder);
    const QString strStart = strFolder.isEmpty() ? CUserOptions::DefaultFileName()
                                                 : QDir(strFolder).filePath(CUserOptions::DefaultFileName());
    const QString strFilter = CUserOptions::Filter();
    QString strPath = bSave ? QFileDialog::getSaveFileName(pParent, QString(), strStart, strFilter)
                            : QFileDialog::getOpenFileName(pParent, QString(), strStart, strFilter);
    // Only a saved name without any suffix gets .OPV added: "opts" becomes "opts.OPV", while
    // "opts.txt" and an empty (cancelled) path stay as they are.
    if (bSave && !strPath.isEmpty() && QFileInfo(strPath).suffix().isEmpty())
        strPath += QStringLiteral(".OPV");
    return strPath;
}

// The chooser every save and reset command calls; SetFileChooser replaces it.
COptionCommands::FileChooser s_chooser = ChooseWithDialog;

// The damaged-element box of the row pass, and the row it names selected.
class GlobalHost : public CGlobalChangeHost
{
public:
    explicit GlobalHost(CVekDoc* pDoc)
        : m_pDoc(pDoc)
    {
    }
    void BadBlock(UINT nRow) override
    {
        platform::prompt().Show(
            platform::FormatMessage(buildstr::Get(308), { nRow + 1 }), platform::Icon::Warning);
        m_pDoc->ChangeSelectionToRow(nRow, false, false);
    }

private:
    CVekDoc* m_pDoc;
};

// The main window's language list rebuilt from the document's, in list order.
void RebuildLanguages(CMainFrame* pMain, CVekDoc* pDoc)
{
    pMain->ResetLanguages();
    // The language list is emptied, then refilled from the document's languages in their order,
    // leaving out the user's default LCID.
    for (const DWORD dw : pDoc->GetLanguages()) {
        if (dw != platform::locale::UserDefaultLcid())
            pMain->AddLCID(dw);
    }
}

} // namespace

COptionCommands::FileChooser COptionCommands::SetFileChooser(FileChooser chooser)
{
    const FileChooser previous = s_chooser;
    // A null chooser puts the dialog chooser back; the previous one is returned so a caller can
    // restore it afterwards.
    s_chooser = chooser ? chooser : ChooseWithDialog;
    return previous;
}

bool COptionCommands::Handles(UINT nID)
{
    switch (nID) {
    case ID_FILE_PROPERTIES:
    case ID_OPTIONS_INTERVIEW:
    case ID_OPTIONS_DATA:
    case ID_OPTIONS_PRODUCT:
    case ID_OPTIONS_FONT:
    case ID_OPTIONS_USER_RESET:
    case ID_OPTIONS_SYSTEM_RESET:
    case ID_OPTIONS_USER_SAVE:
    case ID_LANGUAGE_ADD:
    case ID_LANGUAGE_DELETE:
    case ID_TOOLS_GLOBAL:
        return true;
    default:
        return false;
    }
}

bool COptionCommands::OnCommand(UINT nID, const Context& ctx)
{
    // False lets the caller route the command elsewhere; for its own IDs it returns true even when
    // the user cancels the dialog.
    if (!ctx.pDoc || !Handles(nID))
        return false;
    switch (nID) {
    case ID_FILE_PROPERTIES:
        OnFileProp(ctx);
        break;
    case ID_OPTIONS_INTERVIEW:
        OnInterviewOptions(ctx);
        break;
    case ID_OPTIONS_DATA:
        OnDataOptions(ctx);
        break;
    case ID_OPTIONS_PRODUCT:
        OnProductOptions(ctx);
        break;
    case ID_OPTIONS_FONT:
        OnFontOptions(ctx);
        break;
    case ID_OPTIONS_USER_RESET:
        OnUserOptions(ctx);
        break;
    case ID_OPTIONS_SYSTEM_RESET:
        OnSystemOptions(ctx);
        break;
    case ID_OPTIONS_USER_SAVE:
        OnSaveOptions(ctx);
        break;
    case ID_LANGUAGE_ADD:
        OnLangAdd(ctx);
        break;
    case ID_LANGUAGE_DELETE:
        OnLangDelete(ctx);
        break;
    case ID_TOOLS_GLOBAL:
        OnGlobal(ctx);
        break;
    default:
        break;
    }
    return true;
}

bool COptionCommands::OnUpdateCmdUI(CVekCmdUI& ui, const Context& ctx)
{
    // Own IDs only. The default branch covers the interview options, product options and system
    // reset, which need just a document.
    if (!Handles(ui.m_nID))
        return false;
    CVekDoc* pDoc = ctx.pDoc;
    switch (ui.m_nID) {
    case ID_LANGUAGE_ADD:
        ui.Enable(pDoc && CVekLanguages::CanAdd(OfferedLanguages(ctx), pDoc->GetLanguages()));
        break;
    case ID_LANGUAGE_DELETE:
        ui.Enable(pDoc && CVekLanguages::CanDelete(*pDoc));
        break;
    case ID_OPTIONS_FONT:
    case ID_OPTIONS_DATA:
    case ID_OPTIONS_USER_RESET:
    case ID_OPTIONS_USER_SAVE:
        ui.Enable(pDoc && ctx.bListView);
        break;
    case ID_FILE_PROPERTIES:
        ui.Enable(pDoc && pDoc->GetRowCount() > 0);
        break;
    case ID_TOOLS_GLOBAL:
        ui.Enable(pDoc && ctx.bListView && pDoc->GetElementCount() > 0);
        break;
    default:
        ui.Enable(pDoc != nullptr);
        break;
    }
    return true;
}

std::vector<DWORD> COptionCommands::OfferedLanguages(const Context& ctx)
{
    // Without a main window the whole locale table is offered.
    if (ctx.pMain)
        return ctx.pMain->GetSystemLCIDs();
    std::vector<DWORD> all;
    for (const platform::locale::LocaleInfo& info : platform::locale::Table())
        all.push_back(info.lcid);
    return all;
}

void COptionCommands::OnInterviewOptions(const Context& ctx)
{
    CVekDoc* pDoc = ctx.pDoc;
    COptsItems& opts = pDoc->GetOptions();
    // Kept from before the sheet runs so the reminder can compare the old and new encryption
    // settings.
    const DWORD dwBefore = opts.m_dwEncryption;
    COptsIntvSheet sheet(&opts, ctx.pParent);
    if (sheet.exec() == QDialog::Accepted) {
        pDoc->WriteOptions(true);
        // The reminder is shown only after the options have been written.
        if (CSecurityRules::NeedsReminder(dwBefore, opts.m_dwEncryption))
            platform::prompt().Show(CSecurityRules::ReminderText(), platform::Icon::Information);
    } else {
        // The password dialogs changed the record in memory: the stored options come back.
        pDoc->ReadOptions();
    }
}

void COptionCommands::OnDataOptions(const Context& ctx)
{
    CVekDoc* pDoc = ctx.pDoc;
    COptsItems& opts = pDoc->GetOptions();
    // The record is given the document before the data sheet opens.
    opts.SetDocument(pDoc);
    COptsDataSheet sheet(&opts, pDoc->GetLCID(), ctx.pParent);
    sheet.SetValidated(pDoc->IsValidated());
    if (sheet.exec() == QDialog::Accepted)
        pDoc->WriteOptions(false);
    else
        pDoc->ReadOptions();
}

void COptionCommands::OnProductOptions(const Context& ctx)
{
    // The product sheet's result is ignored; nothing is written or read back here.
    COptsProdSheet sheet(&ctx.pDoc->GetOptions(), ctx.pParent);
    sheet.exec();
}

void COptionCommands::OnSaveOptions(const Context& ctx)
{
    // An empty path means the user cancelled, and nothing is saved.
    const QString strPath = s_chooser(ctx.pParent, true);
    if (!strPath.isEmpty())
        CUserOptions::Save(*ctx.pDoc, strPath);
}

void COptionCommands::OnUserOptions(const Context& ctx)
{
    const QString strPath = s_chooser(ctx.pParent, false);
    // Cancelling leaves the options and the views untouched.
    if (strPath.isEmpty())
        return;
    CUserOptions::ResetFromFile(*ctx.pDoc, strPath);
    ctx.pDoc->UpdateAllViewsWithActive();
}

void COptionCommands::OnSystemOptions(const Context& ctx)
{
    CUserOptions::ResetToSystem(*ctx.pDoc);
    ctx.pDoc->UpdateAllViewsWithActive();
}

void COptionCommands::OnLangAdd(const Context& ctx)
{
    CVekDoc* pDoc = ctx.pDoc;
    CDlgNewLang dlg(ctx.pParent);
    dlg.SetList(OfferedLanguages(ctx), pDoc->GetLanguages());
    // An accepted dialog that gave LCID 0 is treated like Cancel.
    if (dlg.exec() != QDialog::Accepted || dlg.GetLCID() == 0)
        return;
    const DWORD dwLCID = dlg.GetLCID();
    CVekLanguages::Add(*pDoc, dwLCID);
    if (ctx.pMain) {
        // The list is rebuilt first so that the new language is already in it when SetLCID selects
        // it; SetLanguage then follows the combo box's resulting index.
        RebuildLanguages(ctx.pMain, pDoc);
        ctx.pMain->SetLCID(dwLCID);
        ctx.pMain->SetLanguage(ctx.pMain->GetLanguageBox()->currentIndex());
    }
    pDoc->UpdateAllViewsWithActive();
}

void COptionCommands::OnLangDelete(const Context& ctx)
{
    CVekDoc* pDoc = ctx.pDoc;
    // Deletes the current language; when Delete returns false nothing else happens.
    if (!CVekLanguages::Delete(*pDoc, pDoc->GetLCID()))
        return;
    if (ctx.pMain) {
        RebuildLanguages(ctx.pMain, pDoc);
        // After a delete the window switches to the first language left in the document's list.
        ctx.pMain->SetLCID(pDoc->GetLanguages().front());
        ctx.pMain->SetLanguage(ctx.pMain->GetLanguageBox()->currentIndex());
    }
    pDoc->UpdateAllViewsWithActive();
}

void COptionCommands::OnFontOptions(const Context& ctx)
{
    CDlgFonts dlg(ctx.pParent);
    dlg.SetItems(ctx.pDoc);
    // On OK the views are redrawn and the document marked modified; on Cancel neither happens.
    if (dlg.exec() != QDialog::Accepted)
        return;
    ctx.pDoc->UpdateAllViewsWithActive();
    ctx.pDoc->SetModifiedFlag(true, false);
}

void COptionCommands::OnFileProp(const Context& ctx)
{
    CPropItems props;
    // A failed read warns but still opens the dialog with whatever props holds.
    if (!CVekLanguages::ReadProperties(*ctx.pDoc, props))
        platform::prompt().Show(QString::fromLatin1(MSG_ITEM_PROCESS_ERROR), platform::Icon::Warning);
    CDlgProps dlg(ctx.pParent);
    dlg.SetItems(&props);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Properties are written only on OK; a failed write shows a stop message.
    if (!CVekLanguages::WriteProperties(*ctx.pDoc, props))
        platform::prompt().Show(QString::fromLatin1(VEK_MSG_WRITE_ERROR), platform::Icon::Stop);
}

void COptionCommands::OnGlobal(const Context& ctx)
{
    CDlgGlobal dlg(ctx.pParent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The host lives only for this run and selects the row of any damaged element the changer
    // reports.
    GlobalHost host(ctx.pDoc);
    CGlobalChanger changer(*ctx.pDoc, &host);
    const CGlobalChanger::Result result = changer.Run(dlg.GetChanges());
    // Views are refreshed whatever the run's result; the status text is set only when it finished
    // and a callback is present.
    ctx.pDoc->UpdateAllViewsWithActive();
    if (result == CGlobalChanger::Result::Done && ctx.status)
        ctx.status(changer.UpdatedText());
}

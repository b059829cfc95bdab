// CSettingsCommands: what the three menu commands open and run.
#include "designer/settings/SettingsCommands.h"

#include "common/ui/VekCommandManager.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/DlgAudRen.h"
#include "designer/settings/DlgBldCategories.h"
#include "designer/settings/DlgLangs.h"
#include "platform/Prompt.h"

namespace {

// The renaming's boxes and status text in the window.
class RenameHost : public CAudioRenameHost
{
public:
    // Created for a single renaming run. It keeps the document pointer and its own copy of the
    // status callback.
    RenameHost(CVekDoc* pDoc, const std::function<void(const QString&)>& status)
        : m_pDoc(pDoc)
        , m_status(status)
    {
    }
    void ErrorBox(const QString& strText) override
    {
        platform::prompt().Show(strText, platform::Icon::Warning);
    }
    // Moves the document's selection to the row the renamer reports.
    void SelectRow(UINT nRow) override { m_pDoc->ChangeSelectionToRow(nRow, false, false); }
    void StatusText(const QString& strText) override
    {
        // An empty callback, which is the default of OnCommand, silently drops the status texts.
        if (m_status)
            m_status(strText);
    }

private:
    CVekDoc* m_pDoc;
    std::function<void(const QString&)> m_status;
};

} // namespace

bool CSettingsCommands::OnCommand(
    UINT nID, CVekDoc* pDoc, QWidget* pParent, const std::function<void(const QString&)>& status)
{
    // Without a document even this folder's ids are reported as not handled, so the caller can
    // route the command elsewhere.
    if (!pDoc)
        return false;
    switch (nID) {
    case ID_TOOLS_AUDIO_FILES:
        // The dialog is always shown here, because no options are passed.
        OnAudioFiles(pDoc, pParent, status);
        return true;
    case ID_OPTIONS_BUILD:
        OnEditBuildOptions(pDoc, pParent);
        return true;
    case ID_LANGUAGE_TRANSLATIONS:
        CDlgLangs::OnLangTrans(pDoc, pParent);
        return true;
    default:
        return false;
    }
}

bool CSettingsCommands::OnUpdateCmdUI(CVekCmdUI& ui)
{
    switch (ui.m_nID) {
    case ID_TOOLS_AUDIO_FILES:
    case ID_OPTIONS_BUILD:
    case ID_LANGUAGE_TRANSLATIONS:
        // The three commands are enabled unconditionally; this does not depend on any document.
        ui.Enable(true);
        return true;
    default:
        return false;
    }
}

CAudioRenamer::Result CSettingsCommands::OnAudioFiles(CVekDoc* pDoc, QWidget* pParent,
    const std::function<void(const QString&)>& status, const CAudioRenameOptions* pOptions)
{
    CAudioRenameOptions options;
    // Given options skip the dialog. A cancelled dialog returns before the document or its views
    // are touched.
    if (pOptions) {
        options = *pOptions;
    } else {
        CDlgAudRen dlg(pParent);
        if (dlg.exec() != QDialog::Accepted)
            return CAudioRenamer::Result::Cancelled;
        options = dlg.GetOptions();
    }
    RenameHost host(pDoc, status);
    CAudioRenamer renamer(*pDoc, &host);
    const CAudioRenamer::Result result = renamer.Run(options);
    // The views are refreshed after every run, whatever its result.
    pDoc->UpdateAllViewsWithActive();
    return result;
}

void CSettingsCommands::OnEditBuildOptions(CVekDoc* pDoc, QWidget* pParent)
{
    CDlgBldCategories dlg(pParent);
    dlg.SetItems(pDoc, pDoc->GetLCID());
    // The dialog's result is ignored; nothing follows it in either case.
    dlg.exec();
}

// CProductDialogHost and the document windows' hooks for the product commands.
#include "designer/products/ui/ProductInstall.h"

#include "common/ui/VekCommandManager.h"
#include "designer/model/VekDoc.h"
#include "designer/products/ProductStrings.h"
#include "designer/settings/SaveBuildDlg.h"
#include "designer/shell/VekDialogs.h"
#include "designer/shell/VekFrame.h"
#include "platform/Prompt.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include <utility>

// Records whether a document existed with no unsaved change when the command began;
// PassedValidation reads this snapshot later, so it must be taken here, before the command edits
// anything.
CProductDialogHost::CProductDialogHost(CVekFrame* pFrame)
    : m_pFrame(pFrame)
    , m_saves(pFrame->GetDocument(), pFrame)
    , m_bCleanAtStart(pFrame->GetDocument() && !pFrame->GetDocument()->IsModified())
{
}

bool CProductDialogHost::SaveModified(CVekDoc& doc)
{
    // Hands the decision to the builds' host m_saves and passes its answer back unchanged.
    return m_saves.SaveNeeded(doc);
}

// Saves only when the command began on an unmodified document, so a change the user had already
// made is left for the normal ask-on-close.
void CProductDialogHost::PassedValidation(CVekDoc& doc)
{
    // Only validation changed a clean specification: the builds' host saves it
    // without a question. A failed save leaves the document modified, so
    // closing it still asks.
    if (m_bCleanAtStart)
        m_saves.SaveNeeded(doc);
}

void CProductDialogHost::SaveWriteBacks()
{
    m_saves.SaveWriteBacks();
}

QString CProductDialogHost::AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID,
    const QString& strDir, const QString& strExt, const QString& strFileName, const QString& strFilter)
{
    // Each request gets its own save-build dialog host, built from the frame's current document.
    CSaveBuildDialogHost dialogs(m_pFrame->GetDocument(), m_pFrame);
    // The products whose save dialog is titled after what it saves.
    switch (nProduct) {
    case BUILD_CODEBOOK:
        dialogs.SetTitle(prodstr::Get(116)); // "Codebook"
        break;
    case BUILD_WEB:
        dialogs.SetTitle(prodstr::Get(388)); // "SQL Script File"
        break;
    case BUILD_PAPER_INTERVIEWER:
    case BUILD_PAPER_SELF:
        dialogs.SetTitle(prodstr::Get(44)); // "Questionnaire Rich Text File"
        break;
    // Every other product keeps the dialog's own default title.
    default:
        break;
    }
    // All arguments pass through unchanged; the products differ only in the title set above.
    return dialogs.AskBuildFile(nProduct, pBuildItems, dwLCID, strDir, strExt, strFileName, strFilter);
}

void CProductDialogHost::ErrorBox(const QString& strText)
{
    platform::prompt().Show(strText, platform::Icon::Warning);
}

void CProductDialogHost::InfoBox(const QString& strText)
{
    platform::prompt().Show(strText, platform::Icon::Information);
}

bool CProductDialogHost::AskYesNo(const QString& strText)
{
    // True only when Yes is pressed; any other outcome counts as No.
    return platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Question)
        == platform::Button::Yes;
}

void CProductDialogHost::OpenFile(const QString& strPath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(strPath));
}

QString CProductDialogHost::AskSaveFile(
    const QString& strPath, const QString& strFilter, const QString& strDefExt)
{
    // The dialog opens at strPath, and strPath is also preselected as the file name below.
    QFileDialog dialog(m_pFrame, QString(), strPath);
    dialog.setNameFilters(VekNameFilters(strFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is given without dots, so ".rtf" becomes "rtf"; a name typed without an extension
    // then gets it appended.
    dialog.setDefaultSuffix(QString(strDefExt).remove(QLatin1Char('.')));
    dialog.selectFile(strPath);
    // A cancelled dialog, or one with no selection, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void CProductDialogHost::SelectedRows(UINT& nFirst, UINT& nLast)
{
    CVekDoc* pDoc = m_pFrame->GetDocument();
    nFirst = pDoc->GetFirstSelectedRow();
    nLast = pDoc->GetLastSelectedRow();
    // Puts the rows in order whichever way the selection was made, so a selection from row 7 up to
    // row 3 gives 3 to 7.
    if (nFirst > nLast)
        std::swap(nFirst, nLast);
}

void CProductDialogHost::ShowErrors(const CErrorList& errors)
{
    m_pFrame->ShowErrors(errors);
}

void InstallProductCommands()
{
    CVekFrame::CommandHooks hooks;
    hooks.run = [](CVekFrame* pFrame, UINT nID) {
        // Returns false for an ID that is not a product command, leaving it unclaimed.
        if (!CProductCommands::Handles(nID))
            return false;
        CVekDoc* pDoc = pFrame->GetDocument();
        // The command runs only when there is a document and LeaveView agrees; otherwise it is
        // still claimed but does nothing.
        if (pDoc && pDoc->LeaveView()) {
            // A new host for each command, so its clean-at-start snapshot belongs to this command.
            CProductDialogHost host(pFrame);
            CProductCommands::OnCommand(nID, *pDoc, pFrame->GetLCID(), host);
            // Runs after OnCommand, once everything the command wrote back is in the document.
            host.SaveWriteBacks();
        }
        return true;
    };
    hooks.update = [](CVekFrame* pFrame, CVekCmdUI& ui) {
        if (!CProductCommands::Handles(ui.m_nID))
            return false;
        // Enabled only when there is a document and the product reports the command as available
        // for it.
        ui.Enable(pFrame->GetDocument() && CProductCommands::IsEnabled(ui.m_nID, *pFrame->GetDocument()));
        return true;
    };
    CVekFrame::SetProductCommandHooks(std::move(hooks));
}

// CBuildCommands and CBuildWindowHost: the Build menu's interview builds and their windows.
#include "designer/shell/BuildCommands.h"

#include "designer/build/BuildAI.h"
#include "designer/build/LinkCheck.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/SaveBuildDlg.h"
#include "designer/shell/ErrorView.h"
#include "designer/shell/VekFrame.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"

#include <QDir>

// m_bCleanAtStart is read here, before the build runs, so it reflects only the user's own unsaved
// edits; a null document counts as not clean.
CBuildWindowHost::CBuildWindowHost(CVekDoc* pDoc, CVekFrame* pFrame)
    : m_pDoc(pDoc)
    , m_pFrame(pFrame)
    , m_bCleanAtStart(pDoc && !pDoc->IsModified())
{
}

// A save-build dialog host is made for each question with this host's document and frame, and its
// answer is returned unchanged.
QString CBuildWindowHost::AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID,
    const QString& strDir, const QString& strExt, const QString& strFileName, const QString& strFilter)
{
    CSaveBuildDialogHost dialog(m_pDoc, m_pFrame);
    return dialog.AskBuildFile(nProduct, pBuildItems, dwLCID, strDir, strExt, strFileName, strFilter);
}

// nMsgId is not used. Only Yes returns true; No, or any other way the box ends, returns false.
bool CBuildWindowHost::AskYesNo(UINT nMsgId, const QString& strText)
{
    (void)nMsgId;
    return platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Question)
        == platform::Button::Yes;
}

void CBuildWindowHost::ErrorBox(UINT nMsgId, const QString& strText)
{
    (void)nMsgId;
    platform::prompt().Show(strText, platform::Icon::Stop);
}

// The outcome is kept in m_bSaved for SaveWriteBacks. Only this host's own document gets the
// silent save to its current path. Any other document, or one that was already modified when the
// command began, goes through the document's own SaveNeeded.
bool CBuildWindowHost::SaveNeeded(CVekDoc& doc)
{
    // Only the build's own validation changed a clean specification: there is
    // nothing of the user's to ask about.
    if (m_bCleanAtStart && &doc == m_pDoc && doc.IsModified())
        m_bSaved = doc.DoSave(doc.GetPathName());
    else
        m_bSaved = doc.SaveNeeded();
    return m_bSaved;
}

// Runs after the build returns. It saves again only when SaveNeeded returned true and the build
// left the document modified. If the build never called SaveNeeded, m_bSaved is still false and
// nothing is saved.
void CBuildWindowHost::SaveWriteBacks()
{
    if (m_bSaved && m_pDoc && m_pDoc->IsModified())
        m_pDoc->DoSave(m_pDoc->GetPathName());
}

void CBuildWindowHost::OpenFile(const QString& strPath)
{
    if (platform::shell().OpenUrl(QUrl::fromLocalFile(strPath)))
        return;
    // The file is written all the same: a desktop without a program for it must
    // not leave the Yes answered without a word.
    platform::prompt().Show(
        QStringLiteral("The file was written to:\n\n%1\n\nNo program could be found to open it.")
            .arg(QDir::toNativeSeparators(strPath)),
        platform::Icon::Information);
}

// A failed start shows the shell service's error text as a warning. The build gets no result back.
void CBuildWindowHost::StartProgram(const QString& strProgram, const QString& strControlFile)
{
    // The control file is the program's one argument: no shell reads it.
    QString strError;
    if (!platform::shell().StartProgram(strProgram, { strControlFile }, &strError))
        platform::prompt().Show(strError, platform::Icon::Warning);
}

bool CBuildWindowHost::CheckLink(const QUrl& url)
{
    return buildlink::Reachable(url);
}

void CBuildWindowHost::CloseErrors()
{
    if (m_pFrame)
        if (CErrorFrame* pErrors = m_pFrame->GetErrorFrame())
            pErrors->close();
}

// m_pDoc is used without a check: progress needs a document, which OnCommand guarantees.
void CBuildWindowHost::StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange)
{
    m_pDoc->InitProgress(strTitle, strMessage, nRange);
}

bool CBuildWindowHost::StepProgress()
{
    return m_pDoc->StepProgress();
}

void CBuildWindowHost::EndProgress()
{
    m_pDoc->DoneProgress();
}

void CBuildWindowHost::ErrorBox(const QString& strText)
{
    platform::prompt().Show(strText, platform::Icon::Stop);
}

void CBuildWindowHost::InformationBox(const QString& strText)
{
    platform::prompt().Show(strText, platform::Icon::Information);
}

void CBuildWindowHost::SelectRow(UINT nRow)
{
    m_pDoc->ChangeSelectionToRow(nRow, false, false);
}

void CBuildWindowHost::ShowErrors(CErrorList* pList, bool bShow, const QString& strTitle)
{
    (void)strTitle;
    if (!bShow) {
        // A run without messages leaves none of an earlier run on the screen.
        CloseErrors();
        return;
    }
    if (m_pFrame && pList)
        m_pFrame->ShowErrors(*pList);
}

bool CBuildCommands::OnCommand(UINT nID, CVekDoc* pDoc, CVekFrame* pFrame)
{
    if (!Handles(nID) || !pDoc)
        return false;
    // Host and build live only for this one command, so m_bCleanAtStart is taken fresh on each
    // Build command.
    CBuildWindowHost host(pDoc, pFrame);
    CBuildAI build(*pDoc, host);
    // Any handled id other than ID_BUILD_CAPI is the ACASI build.
    if (nID == ID_BUILD_CAPI)
        build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR"));
    else
        build.BuildAI(BUILD_MODE_ACASI, 6, QStringLiteral("ELM"));
    // Runs whatever BuildAI achieved, so a failed build's write-backs are saved as well.
    host.SaveWriteBacks();
    return true;
}

bool CBuildCommands::OnUpdateCmdUI(CVekCmdUI& ui, CVekDoc* pDoc)
{
    if (!Handles(ui.m_nID))
        return false;
    // True means the id was handled, even when the item is disabled. It is enabled only for a
    // document with at least one element.
    ui.Enable(pDoc && pDoc->GetElementCount() > 0);
    return true;
}

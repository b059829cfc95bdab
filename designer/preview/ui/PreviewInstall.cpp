// The preview commands of a specification window and the window side of the preview's host.
#include "designer/preview/ui/PreviewInstall.h"

#include "designer/model/VekDoc.h"
#include "designer/preview/PreviewLibraries.h"
#include "designer/preview/ui/PrevOptsSheet.h"
#include "designer/shell/BuildCommands.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "platform/Prompt.h"

namespace {

// The one running driver lives in a function-local static, so every caller reads and writes the
// same pointer; it is null when no preview runs, and only CRunningPreviewScope sets or clears it.
CPreviewDriver*& Running()
{
    static CPreviewDriver* pRunning = nullptr;
    return pRunning;
}

// One library set serves the whole process: InstallPreviewCommands gives it its search folders,
// and each driver RunPreview builds is handed this same object.
CPreviewLibraries& Libraries()
{
    static CPreviewLibraries libraries;
    return libraries;
}

// Host and driver live on the stack for one preview only. The inner scope marks the driver as
// running just while OnPreview executes, so it is already cleared when RefreshCommands asks the
// main frame to recompute command states; the hook below reports both commands unavailable while
// Running() is set.
void RunPreview(CVekFrame* pFrame)
{
    CVekDoc& doc = *pFrame->GetDocument();
    CPreviewWindowHost host(&doc, pFrame);
    CPreviewDriver driver(doc, host, Libraries());
    {
        CRunningPreviewScope running(driver);
        driver.OnPreview();
    }
    host.RefreshCommands();
}

} // namespace

CPreviewDriver* RunningPreview()
{
    return Running();
}

CRunningPreviewScope::CRunningPreviewScope(CPreviewDriver& driver)
{
    Running() = &driver;
}

// Resets to null rather than to whatever driver was set before the scope began.
CRunningPreviewScope::~CRunningPreviewScope()
{
    Running() = nullptr;
}

CPreviewWindowHost::CPreviewWindowHost(CVekDoc* pDoc, CVekFrame* pFrame)
    : m_pDoc(pDoc)
    , m_pFrame(pFrame)
    , m_pBuildHost(std::make_unique<CBuildWindowHost>(pDoc, pFrame))
{
}

CPreviewWindowHost::~CPreviewWindowHost() = default;

// The message id plays no part; only the text is shown, with the stop icon.
void CPreviewWindowHost::ErrorBox(UINT nMsgId, const QString& strText)
{
    (void)nMsgId;
    platform::prompt().Show(strText, platform::Icon::Stop);
}

// True only when the Yes button was chosen; any other answer counts as No.
bool CPreviewWindowHost::AskYesNo(UINT nMsgId, const QString& strText)
{
    (void)nMsgId;
    return platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Question)
        == platform::Button::Yes;
}

CValidateDisplay* CPreviewWindowHost::ValidateDisplay()
{
    return m_pBuildHost.get();
}

// Keeps the list's bottom row for RestoreAfterWarnings; without a frame or list view the stored
// value stays -1 and the scroll is not restored.
void CPreviewWindowHost::RememberScroll()
{
    if (m_pFrame && m_pFrame->GetListView())
        m_iScrollBottom = static_cast<int>(m_pFrame->GetListView()->GetBottomRow());
}

// The error display closes first, then the first row is selected and, for a range, extended to the
// last row.
void CPreviewWindowHost::RestoreAfterWarnings(UINT nFirst, UINT nLast)
{
    m_pBuildHost->CloseErrors();
    m_pDoc->ChangeSelectionToRow(nFirst, false, false);
    if (nLast != nFirst)
        m_pDoc->ChangeSelectionToRow(nLast, true, false);
    if (!m_pFrame)
        return;
    m_pFrame->RefreshRows();
    // Putting the selection back scrolls to its row; the author's own
    // position comes back after it.
    if (CVekListView* pList = m_pFrame->GetListView(); pList && m_iScrollBottom >= 0) {
        pList->SetBottomRow(static_cast<UINT>(m_iScrollBottom));
        pList->viewport()->update();
    }
}

void CPreviewWindowHost::StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange)
{
    m_pBuildHost->StartProgress(strTitle, strMessage, nRange);
}

bool CPreviewWindowHost::StepProgress()
{
    return m_pBuildHost->StepProgress();
}

void CPreviewWindowHost::EndProgress()
{
    m_pBuildHost->EndProgress();
}

void CPreviewWindowHost::RefreshCommands()
{
    if (m_pFrame && m_pFrame->GetMainFrame())
        m_pFrame->GetMainFrame()->OnIdleUpdateCmdUI();
}

// The earlier command hook is taken out by setting an empty one and captured by the new lambda.
// The lambda answers only the two preview ids: 0 when the command is unavailable, 1 when it is
// available, running it only when bRun is true. Every other id goes to the captured hook, or
// yields -1 when there was none.
void InstallPreviewCommands(const QStringList& libraryFolders)
{
    Libraries().SetSearchFolders(libraryFolders);
    const CVekFrame::CommandHook before = CVekFrame::SetCommandHook({});
    CVekFrame::SetCommandHook([before](CVekFrame* pFrame, UINT nID, bool bRun) -> int {
        switch (nID) {
        case ID_PREVIEW:
            // The third argument tells CanPreview whether a preview already runs; the view type is
            // compared with a fixed value.
            if (!CPreviewDriver::CanPreview(
                    *pFrame->GetDocument(), pFrame->GetActiveViewType() == 0xB001, Running() != nullptr))
                return 0;
            if (bRun)
                RunPreview(pFrame);
            return 1;
        // Options cannot be opened while a preview runs.
        case ID_PREVIEW_OPTIONS:
            if (Running())
                return 0;
            if (bRun)
                OnPreviewOptions(*pFrame->GetDocument(), pFrame);
            return 1;
        default:
            return before ? before(pFrame, nID, bRun) : -1;
        }
    });
    // The stop hook is chained the same way: the running preview stops only when the closing
    // document is the one it previews, and the earlier hook runs afterwards in every case.
    const CVekFrame::PreviewStopHook stopBefore = CVekFrame::SetPreviewStopHook({});
    CVekFrame::SetPreviewStopHook([stopBefore](CVekDoc* pDoc) {
        if (Running() && pDoc && &Running()->Document() == pDoc)
            Running()->StopPreview();
        if (stopBefore)
            stopBefore(pDoc);
    });
}

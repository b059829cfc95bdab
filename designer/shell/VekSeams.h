// The window side of the specification document: progress displays, the save dialog and the system clipboard.
#pragma once

#include "designer/model/BlockDoc.h"
#include "designer/model/VekDoc.h"
#include "designer/shell/DlgProgress.h"

#include <QPointer>

class CMainFrame;

// Progress of long jobs: CDlgProgress as the dialog, the status bar's
// progress pane as the quiet display.
class CVekProgress : public CVekProgressDisplay
{
public:
    explicit CVekProgress(CMainFrame* pFrame, CDlgProgress::Clock clock = {});
    ~CVekProgress() override;

    std::int64_t TickCount() override;
    void OpenDialog(const QString& strTitle, const QString& strMessage, UINT nRange, UINT nPos) override;
    bool StepDialog() override;
    void CloseDialog() override;
    void StartStatus(const QString& strMessage, UINT nRange) override;
    void StepStatus() override;
    void EndStatus() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    CDlgProgress* GetDialog() const { return m_pDialog; }

private:
    CMainFrame* m_pFrame;
    CDlgProgress::Clock m_clock;
    QPointer<CDlgProgress> m_pDialog;
    int m_nStatusPos = 0;
    int m_nWaitDepth = 0;
};

// The save dialog with its two Undo check boxes.
class CVekDocHost : public CBlockDocHost
{
public:
    explicit CVekDocHost(QWidget* pParent)
        : m_pParent(pParent)
    {
    }
    bool PromptSaveName(
        const QString& title, QString& path, bool& bDiscardAfterCopy, bool& bAlwaysDiscard) override;

private:
    QWidget* m_pParent;
};

// The system clipboard through QClipboard.
class CVekClipboard : public CBlockClipboard
{
public:
    bool SetMimeData(std::unique_ptr<QMimeData> data) override;
    const QMimeData* GetMimeData() override;
};

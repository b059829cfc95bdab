// The window side of the specification document: progress displays, the save dialog and the system clipboard.
#pragma once

#include "designer/model/BlockDoc.h"
#include "designer/model/VekDoc.h"
#include "designer/shell/DlgProgress.h"

#include <QPointer>
#include <QStringList>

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

// The Caps Lock, Num Lock and Scroll Lock states the status bar shows.
struct VekKeyLocks
{
    bool bCaps = false;
    bool bNum = false;
    bool bScroll = false;
};

// Where the lock states come from; tests put a fake in.
class CKeyLockReader
{
public:
    virtual ~CKeyLockReader() = default;
    virtual VekKeyLocks Read() = 0;
};

// The keyboard lights the kernel lists under /sys/class/leds ("input3::capslock"
// and so on): a lock counts as on when any keyboard's light is lit. Qt offers no
// portable reading of the lock keys; with no such lights every lock reads off.
class CLedKeyLockReader : public CKeyLockReader
{
public:
    explicit CLedKeyLockReader(const QString& strLedFolder = QStringLiteral("/sys/class/leds"));
    VekKeyLocks Read() override;

private:
    QStringList m_caps;
    QStringList m_num;
    QStringList m_scroll;
};

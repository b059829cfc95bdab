// The window-side services the warehouse documents ask for: dialogs, posted commands, status bar, list views.
#pragma once

#include "common/IntPassword.h"
#include "platform/Types.h"

#include <QString>

class CWhDoc;

// Commands the documents post to the main window.
inline constexpr int WH_CMD_FILE_SAVE = 57603; // the framework's Save command
inline constexpr int WH_CMD_CLOSE_WAREHOUSE = 32793;

// What the documents need from the window layer. The window layer installs one
// (SetWhFrame); tests install a scripted one. Every call comes from the GUI thread:
// a worker that needs an answer asks through an implementation that hops to the GUI
// thread and waits (a blocking queued call), never by showing a dialog itself.
class IWhFrame
{
public:
    enum class Upgrade { Update, Continue, Cancel };
    enum class Replace { Yes, YesToAll, No };
    // One of two interviews with the same identifiers: its start time, already
    // formatted, its status word and its version's mode (which change how the
    // status reads).
    struct Duplicate
    {
        QString strStart;
        UINT nStatus = 0;
        WORD wMode = 0;
    };

    virtual ~IWhFrame() = default;

    // Dialog 23553 (Update, Continue, Cancel) when bUpdateOffered, else 23554
    // (Continue, Cancel): the file was made by a prior version.
    virtual Upgrade AskFormatUpgrade(const QString& strPath, bool bUpdateOffered) = 0;
    // Dialog 184: replace the interview the warehouse holds with the one being
    // added, which has the same identifiers?
    virtual Replace AskReplace(const QString& strIds, const Duplicate& held, const Duplicate& incoming) = 0;
    // The read-password dialog: false when refused. strPassword is wiped by the caller.
    virtual bool AskReadPassword(const QString& strFileName, const QString& strVersionName,
        const CIntPassword& entry, QString& strPassword)
        = 0;
    // Save Copy As with the "discard corrections log" check box (enabled when bAllowDiscard).
    virtual bool AskSaveCopyAs(
        const QString& strDefaultPath, bool bAllowDiscard, QString& strPath, bool& bDiscard)
        = 0;
    // Posts a command to the main window (WH_CMD_...).
    virtual void PostCommand(int nCommand) = 0;
    // Status-bar counts: total, not deleted, complete.
    virtual void ShowCounts(UINT nTotal, UINT nLive, UINT nComplete) = 0;
    // Every list view of pDoc shows the new entry / redraws its pictures.
    virtual void InterviewAdded(CWhDoc* pDoc, UINT nEntry) = 0;
    virtual void UpdateAllImages(CWhDoc* pDoc) = 0;
    // The progress dialog (title, message, range 0..nCount, position 1); a step
    // returns false once its Cancel was pressed.
    virtual void ProgressShow(const QString& strTitle, const QString& strMessage, UINT nCount) = 0;
    virtual bool ProgressStep() = 0;
    virtual void ProgressClose() = 0;
    // The warehouse open in the application (null when none).
    virtual CWhDoc* OpenWarehouse() = 0;
    // The application forgets its outgoing shipment when that document closes.
    virtual void ShipmentClosed(CWhDoc* pDoc) = 0;
};

// Answers as a batch run would: Continue, No, no password, no Save Copy As;
// posts and view updates go nowhere.
class CNullWhFrame : public IWhFrame
{
public:
    Upgrade AskFormatUpgrade(const QString&, bool) override { return Upgrade::Continue; }
    Replace AskReplace(const QString&, const Duplicate&, const Duplicate&) override { return Replace::No; }
    bool AskReadPassword(const QString&, const QString&, const CIntPassword&, QString&) override
    {
        return false;
    }
    bool AskSaveCopyAs(const QString&, bool, QString&, bool&) override { return false; }
    void PostCommand(int) override { }
    void ShowCounts(UINT, UINT, UINT) override { }
    void InterviewAdded(CWhDoc*, UINT) override { }
    void UpdateAllImages(CWhDoc*) override { }
    void ProgressShow(const QString&, const QString&, UINT) override { }
    bool ProgressStep() override { return true; }
    void ProgressClose() override { }
    CWhDoc* OpenWarehouse() override { return nullptr; }
    void ShipmentClosed(CWhDoc*) override { }
};

// The frame in force (the null frame until one is installed).
IWhFrame& WhFrame();
// Installs pFrame (not owned; null restores the null frame) and returns the previous one.
IWhFrame* SetWhFrame(IWhFrame* pFrame);

// Installs a frame for a scope (tests).
class ScopedWhFrame
{
public:
    explicit ScopedWhFrame(IWhFrame* pFrame)
        : m_pPrevious(SetWhFrame(pFrame))
    {
    }
    ~ScopedWhFrame() { SetWhFrame(m_pPrevious); }
    ScopedWhFrame(const ScopedWhFrame&) = delete;
    ScopedWhFrame& operator=(const ScopedWhFrame&) = delete;

private:
    IWhFrame* m_pPrevious;
};

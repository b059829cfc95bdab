// The interview engine's view of its window side: the question screen, the frame's boxes and dialogs, and the
// clock the engine times screens with.
#pragma once

#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/EncFile.h"
#include "interview/engine/ZicGlobalItems.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CVekIntData;
class CVekValue;
class CZicDataItems;
class CZicInfoItems;
struct TransferRecord;

// Navigation results a screen returns (and skip and edit items produce).
inline constexpr int ZAI_NEXT = 1;
inline constexpr int ZAI_RECORDED_NEXT = 0;
inline constexpr int ZAI_NEW_INTERVIEW = 32764;
inline constexpr int ZAI_QUIT = 32765;
inline constexpr int ZAI_BACK = 32766;
inline constexpr int ZAI_STOP = 32767;

// End codes: how an interview ended, read by the main frame. The same numbers
// as the frame's private messages.
inline constexpr int ZAI_END_COMPLETED = 31233; // 0x7A01
inline constexpr int ZAI_END_NEW = 31234; // 0x7A02
inline constexpr int ZAI_END_ABORTED = 31235; // 0x7A03
inline constexpr int ZAI_END_STOPPED = 31238; // 0x7A06

// Private messages of the main window the engine posts.
inline constexpr UINT ZAI_MSG_TRANSFER = 0x7A05; // a TransferRecord: launch the next questionnaire
inline constexpr UINT ZAI_MSG_IMAGE_DONE = 0x7A08; // the picture box was closed

// Everything the question screen is made from when an interview starts.
struct ZaiScreenSetup
{
    tagINTERVIEW settings;
    // Question, second question and response fonts.
    std::array<CRichFontInfo, 3> fonts;
    QString strVoiceVendor; // self-interview only
    QString strVoiceName;
    std::vector<CColorRefItem> colors;
    // The background pattern's image bytes; empty without one.
    QByteArray texture;
    // Button bitmap sets, four device-independent bitmaps each, as stored.
    std::vector<std::array<QByteArray, 4>> bitmapSets;
    bool bProgressBar = false;
    UINT nProgressValue = 0;
    int iProgressPlacement = 0;
    // 2: the touch keyboard is used for text entry.
    int iTextInputMethod = 0;
};

// The question screen. One item is shown at a time; RunModalLoop runs the
// screen until the person gives a navigation result. The screen stores the
// answer in the value record it was shown with.
class IZaiScreen
{
public:
    virtual ~IZaiScreen() = default;

    // Creates and shows the window; false when it cannot be made.
    virtual bool Create(const ZaiScreenSetup& setup, CVekIntData* pIntData) = 0;
    virtual void SetItemCount(UINT nCount) = 0;
    virtual void SetLayoutSizes(UINT nQuestionArea, UINT nButtonWidth) = 0;
    // The colour table in force; bTexture: paint the background pattern.
    virtual void SetColors(const std::vector<CColorRefItem>& colors, bool bTexture) = 0;

    // Shows item nIndex. The record's texts already have their fills; pValue
    // may be null on an information screen without a variable.
    virtual void ShowQuestion(CZicDataItems* pItem, CVekValue* pValue, UINT nIndex) = 0;
    virtual void ShowInfo(CZicInfoItems* pItem, CVekValue* pValue, UINT nIndex) = 0;
    // Drops queued mouse and key input, so that nothing typed during the pause
    // answers the new screen.
    virtual void FlushInput() = 0;
    virtual int RunModalLoop() = 0;

    // Closes the touch keyboard before a confirmation; a text entry that is
    // showing is marked for reopening.
    virtual void CloseTouchKeyboard() = 0;
    virtual void ClearKeyboardReopen() = 0;
    // The person is away in a document the edit item opened; the next modal
    // loop returns when they come back.
    virtual void EnterDocumentWait() = 0;
};

// What the probe box shows.
struct ZaiProbeRequest
{
    QString strTitle;
    QString strText; // RTF
    CRichFontInfo font;
    COLORREF crText = 0;
    COLORREF crBack = 0;
};

// The main frame and the interview dialogs, as the engine needs them. Yes/No
// questions and plain messages go through platform::prompt().
class IZaiHost
{
public:
    virtual ~IZaiHost() = default;

    // The question screen for the mode (3 personal interview: the one that
    // fits its fonts; else the plain one). Null when it cannot be made.
    virtual std::unique_ptr<IZaiScreen> MakeScreen(int nMode) = 0;
    // Asked before ending on 32764, 32765 and 32767; false keeps the interview.
    virtual bool ConfirmEndInterview() = 0;

    // The edit item's message box: RTF text, title, the item's flag bit 0x1.
    virtual void ShowMessage(const QString& strText, const QString& strTitle, DWORD dwFlags, COLORREF crBack)
        = 0;
    virtual void MessageBeep() = 0;
    // The probe box; x and y are the box's position (-1 -1: default) and
    // receive where it was left.
    virtual void ShowProbe(const ZaiProbeRequest& probe, int& x, int& y) = 0;
    // The notes dialog; true on OK with the edited note in strNote.
    virtual bool EditNote(QString& strNote) = 0;
    // The picture box; false when the picture cannot be loaded.
    virtual bool ShowImage(const QString& strPath, COLORREF crBack) = 0;
    // The save dialog for a report that would replace a file; false on Cancel.
    virtual bool ChooseReportFile(QString& strPath) = 0;
    // Opens a document or a web address with the desktop's handler (no shell,
    // no arguments); false when it could not be started.
    virtual bool OpenDocument(const QString& strPathOrUrl) = 0;

    // Posts ZAI_MSG_TRANSFER with the record (the frame takes it).
    virtual void PostTransfer(std::unique_ptr<TransferRecord> pRecord) = 0;
    // Posts ZAI_MSG_IMAGE_DONE to the screen's parent window.
    virtual void PostImageDone() = 0;
    // The data document's resume and pending-interview dialogs; null: the
    // prompt service's safe answers.
    virtual IArnDocDialogs* GetArnDocDialogs() { return nullptr; }
    // The picker of this machine's encrypted copies when resuming from one; the
    // index chosen or -1 for Cancel.
    virtual int PickEncryptedCopy(const std::vector<CPriorEncCopy>& copies) = 0;
    // The wait cursor between one screen and the next.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The interviewer's option "Disable automatic display of probe": the probe
    // then opens only when asked for, whatever the control file says.
    virtual bool IsAutoProbeDisabled() const { return false; }
};

// The millisecond clock of the pause between screens and of the time on
// screen. Tests install one that moves only when told.
struct ZaiClock
{
    std::function<std::uint64_t()> tick;
    // Returns once tick() has reached the given value.
    std::function<void(std::uint64_t)> waitUntil;

    // A monotonic clock and a sleeping wait.
    static ZaiClock System();
};

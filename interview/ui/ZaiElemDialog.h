// CZaiElemDialog, the question screen: one item at a time with its text, picture, answer controls, fixed
// buttons and progress bar; CZaiElemRules, the decisions it takes that do not need a window.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/engine/ZaiScreen.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/ui/BackgroundTexture.h"
#include "interview/ui/SpeechVoice.h"
#include "interview/ui/ZaiKeyMap.h"
#include "interview/ui/ZaiRangeMessage.h"
#include "interview/ui/ZaiScaleRankResponses.h"
#include "interview/ui/ZaiScreenLayout.h"
#include "interview/ui/ZaiSpinResponses.h"
#include "interview/ui/ZaiTextResponses.h"
#include "platform/Types.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace platform::audio {
class AudioPlayer;
}

class CVekValue;
class CVekVar;
class CZaiDropList;
class CZaiNumEdit;
class CZaiPatternGroup;
class CZaiTipLauncher;
class CZaiPictCtrl;
class CZaiReadOnlyEdit;
class CZaiTextButton;
class CZicButtonItems;
class CZicDataItems;
class CZicInfoItems;
class CZicListItems;
class CZicResponseItems;
class QEventLoop;
class QLabel;
class QProgressBar;

// Control ids. The question text holds 23313, so element row i (from 0) takes
// 23314 + i: 23313 + the row counted from one.
inline constexpr UINT ZAI_ID_FOCUS = 23312;
inline constexpr UINT ZAI_ID_QUESTION = 23313;
inline constexpr UINT ZAI_ID_FIRST_ELEMENT = 23314;
inline constexpr UINT ZAI_ID_PROGRESS = 40;

// Messages of the screen besides the answer controls' (ZaiTextButton.h).
inline constexpr int ZAI_MSG_FOCUS_SCREEN = 0x7C24;

// Element flags.
inline constexpr DWORD ZAI_ELEM_STAYS_DISABLED = 0x1;
inline constexpr DWORD ZAI_ELEM_SENDS_ON_ENTER = 0x2;
inline constexpr DWORD ZAI_ELEM_CHECK_STYLE = 0x4;

// Question flags the screen reads.
inline constexpr DWORD ZAI_ITEM_GATHERS = 0x2; // the response is read on Next
inline constexpr DWORD ZAI_ITEM_ALLOW_DK = 0x10;
inline constexpr DWORD ZAI_ITEM_ALLOW_REFUSE = 0x20;
inline constexpr DWORD ZAI_ITEM_ALLOW_NA = 0x40;
inline constexpr DWORD ZAI_ITEM_BACK = 0x80;
inline constexpr DWORD ZAI_ITEM_NEXT = 0x100;

// The class of an element's control.
enum class ZaiElemKind {
    Static,
    TextButton,
    PictButton,
    NumberEntry,
    TextEntry,
    PatternField,
    DropList,
    ScaleGroup,
    RankGroup,
    PatternGroup,
    Placeholder, // a record that makes no control (a scale without its ends, an unknown kind)
};

// One row of the element table: a child control made for the screen.
struct ZaiElement
{
    ZaiElemKind kind = ZaiElemKind::Static;
    DWORD dwFlags = 0;
    QPointer<QWidget> pControl;
    QPointer<QObject> pTarget; // receives its message
    int nMessage = 0;
    qintptr wParam = 0;
    qintptr lParam = 0;
};

// The fixed buttons, in the order they fill the first rows of the table.
enum ZaiFixedButton {
    ZAI_FIXED_DK = 0,
    ZAI_FIXED_REFUSE,
    ZAI_FIXED_NA,
    ZAI_FIXED_BACK,
    ZAI_FIXED_NEXT,
    ZAI_FIXED_REPLAY
};
inline constexpr int ZAI_FIXED_COUNT = 6;

struct ZaiFixedStates
{
    std::array<bool, ZAI_FIXED_COUNT> enabled {};
    std::array<bool, ZAI_FIXED_COUNT> shown {};
    bool operator==(const ZaiFixedStates&) const = default;
};

// What the fixed buttons' states depend on besides the item's flags.
// The answer shown in the controls and not yet stored, carried across a rebuild
// of the controls (a new window size).
struct ZaiAnswerInProgress
{
    QString strNumber;
    QString strPattern;
    std::vector<QString> spin;
    int nScalePos = -1;
    LONG lScaleValue = 0;
    QString strScaleEntry;
    QString strRank;
    QString strText;
};

struct ZaiFixedInputs
{
    bool bNextGathers = false;
    bool bHideRefusal = false; // the control file hides the refusal button
    bool bHideDisallowed = false; // ... and the special answers an item does not allow
    bool bNoAudio = false; // the item's audio is "No Audio"
    bool bHasReplay = false; // self-interview screens have a Replay button
};

// Where a self-interview screen gets its player and voice. Empty factories
// take the installed ones; tests and machines without sound put theirs in.
struct ZaiSoundServices
{
    std::function<std::unique_ptr<platform::speech::Voice>()> makeVoice;
    std::function<std::unique_ptr<platform::audio::AudioPlayer>()> makePlayer;
};

// The states of the audio sequence.
enum ZaiAudioState {
    ZAI_AUDIO_IDLE = 0,
    ZAI_AUDIO_RUNNING = 1, // the next end goes on with the parts
    ZAI_AUDIO_SKIP_END = 2, // a stopped speech still reports its end: skip it, then running
    ZAI_AUDIO_STOPPED = 3, // the next end is ignored
};

// The screen's rules, apart from any window.
class CZaiElemRules
{
public:
    // EnableFixedButtons: special answers by flags 0x10, 0x20 (unless the
    // refusal button is hidden), 0x40; Back by 0x80; Next by 0x100 or when Next
    // gathers; Replay unless the item has no audio. Hidden disallowed special
    // answers are also hidden.
    static ZaiFixedStates FixedButtons(DWORD dwItemFlags, const ZaiFixedInputs& in);

    // A distance of the control file as a navigation result: 0 names no item,
    // so the question's own next is taken, and without one the next item.
    static int Distance(UINT nDistance, UINT nNext);
    // The result after answer nAnswer (0 or 1) of a button question: its pair
    // (4 for the first answer, 5 for the second) holds its distance.
    static int ButtonTarget(const CZicButtonItems& items, int nAnswer, UINT nNext);
    // The bitmap sets of a two-button question's answers. The record names
    // none, so the control file keeps the standard ones at fixed numbers (0 Yes,
    // 1 No, 2 Male, 3 Female): a question whose variable holds a gender answer
    // (response code 1) takes 2 and 3, every other one 0 and 1.
    static std::array<int, 2> ButtonPictures(const CVekVar* pVar);
    // The result after a list answer: the zero-code distance (pair 4) or the
    // distance for any other answer (pair 5). Check-all lists: pair 4 when
    // nothing is checked, else pair 5.
    static int ListTarget(const CZicListItems& list, bool bZeroCode, UINT nNext);
    // The result after special answer nSpecial (1-3) of a response record: a
    // list's pair holds the distance; a button record's pair holds the branch
    // choice (0 the question's next, 1 the second answer's, 2 the first
    // answer's); every other record goes to the question's next.
    static int SpecialTarget(const CZicResponseItems* pResponse, int nSpecial, UINT nNext);
    // What a person does with keys, pointer, touch, pen or an input method:
    // the input that is dropped between two screens.
    static bool IsPersonInput(QEvent::Type type);

    // The digits a check-all answer is stored with: the checked value (pair 5's
    // code) and the unchecked one (pair 4's); when the record leaves them
    // equal, the variable's check values; when those are equal too, 1 and 0.
    static std::pair<int, int> CheckCodes(const CZicListItems& list, const CVekVar* pVar);
    // Whether a check-all list takes "nothing checked" as an answer (the list's
    // check word).
    static bool CheckAllEmptyAllowed(const CZicListItems& list);

    // Whether Next reads and tests the response: check-all and drop lists and
    // every kind from 3 on, and items flagged 0x2.
    static bool NextGathers(UINT nKind, const CZicResponseItems* pResponse, DWORD dwItemFlags);
    // The response kinds this screen has no control for: none of 1 to 9.
    static bool IsPlaceholderKind(UINT nKind) { return nKind < ZIC_RESP_BUTTONS || nKind > ZIC_RESP_PATTERN; }
    // The text of a placeholder control.
    static QString PlaceholderText(UINT nKind);

    // The recording of an audio name: the media folder (the control file's
    // folder, or the control file's audio folder, relative to it unless
    // absolute) + name + ".WAV"; empty for an empty name. A folder holding the
    // name with ".wav" in lower case gives that file.
    static QString MakeAudioPath(
        const QString& strControlFolder, const QString& strAudioFolder, const QString& strName);
    // Whether an audio name means "no audio" ("No Audio" in any case).
    static bool IsNoAudio(const QString& strName);
    // The spoken text of a scale question: the question text, then for every
    // point two blanks, its text and "."; last to first on a vertical scale.
    // The labels are escaped when the text goes to the voice as markup (it
    // has "<" or ">", or bQuestionMarkup says it is markup already).
    static QString SpokenScaleText(const QString& strQuestion, const std::vector<QString>& points,
        bool bVertical, bool bQuestionMarkup = false);

    // Keyboard-locked (hidden-zone) mode: a self-interview whose control file
    // turns keyboard input off.
    static bool KeyboardLocked(const tagINTERVIEW& settings);

    // The variables a special answer goes into: the question's variable, or,
    // when it is one part of a combined variable of up to three parts, every
    // part.
    static std::vector<CVekVar*> SpecialTargets(CVekVar* pVar);
};

// The question screen. It implements the engine's screen: each item is shown,
// then RunModalLoop runs an event loop until a control, key or the frame ends
// the item with a navigation result.
//
// Invariants:
//  1. The first ZAI_FIXED_COUNT rows of the element table are the fixed
//     buttons (Replay's row holds no control outside self-interviews); the
//     item's controls follow and are removed by ClearElements.
//  2. An answer is stored in the value record only by OnChoice,
//     OnSpecialAnswer and a successful CheckResponse, always before EndItem.
//  3. EndItem sets the result once per item; later requests are ignored until
//     the next FinishShow.
class CZaiElemDialog : public QWidget, public IZaiScreen
{
    Q_OBJECT

public:
    explicit CZaiElemDialog(QWidget* pParent = nullptr);
    ~CZaiElemDialog() override;

    // ---- IZaiScreen ----
    bool Create(const ZaiScreenSetup& setup, CVekIntData* pIntData) override;
    void SetItemCount(UINT nCount) override;
    void SetLayoutSizes(UINT nQuestionArea, UINT nButtonWidth) override;
    void SetColors(const std::vector<CColorRefItem>& colors, bool bTexture) override;
    void ShowQuestion(CZicDataItems* pItem, CVekValue* pValue, UINT nIndex) override;
    void ShowInfo(CZicInfoItems* pItem, CVekValue* pValue, UINT nIndex) override;
    void FlushInput() override;
    int RunModalLoop() override;
    void CloseTouchKeyboard() override;
    void ClearKeyboardReopen() override;
    void EnterDocumentWait() override;

    // The folder pictures are looked up in (the control file's).
    void SetControlFolder(const QString& strFolder) { m_strControlFolder = strFolder; }
    // Set by the frame when its window is maximised (the fitting screen reads it).
    void SetMaximized(bool bMaximized) { m_bMaximized = bMaximized; }

    // ---- the screen's own operations ----
    virtual void PrepareBackground();
    virtual void ShowInfoItem(CZicInfoItems* pItem);
    virtual void ShowDataItem(CZicDataItems* pItem, CVekValue* pValue);
    virtual void LayoutScreen();

    void ClearElements();
    // Takes the current item's answer controls off the screen (the fixed buttons stay).
    void RemoveItemControls();
    void FinishShow();
    void EndItem(int nResult);
    // 0 keeps the item; otherwise the navigation result.
    int CheckResponse(bool bBack);
    void ShowCurrentValue();
    void EnableFixedButtons(DWORD dwItemFlags, bool bShowOnly);
    void EnableElements();
    // The range message box; returns 2 for "Try Again" (or a one-button box's OK as 1).
    int FormatRangeMessage(const CVekVar* pPartVar, int nButtons, const QString& strMessage, UINT nPicture,
        bool bInsert, const ZaiRange& range);
    // bForVoice escapes each value for a voice that reads markup.
    QString FillAnswerText(const QString& strText, bool bForVoice = false);

    // ---- audio and speech (self-interview screens) ----
    static void SetSoundServices(ZaiSoundServices services);
    // Starts the item's recording or spoken text, then (bContinue) the parts.
    // A device still playing puts the start off by 500 ms.
    void StartAudio(bool bContinue);
    bool PlayAudioFile(const QString& strPath);
    void StopAudio();
    // bMarkup: the text is markup even without a "<" or ">".
    bool Speak(const QString& strText, bool bMarkup = false);
    void StopSpeech();
    // The sequence step: the next part is played or spoken, its control made
    // available; at the end the recorded answer is shown.
    void SpeakItemText();
    // Creates the voice when the control file turns speech on; a failure is
    // shown once and speech stays off.
    void InitSpeech();
    QString MakeAudioPath(const QString& strName) const;
    // A self-interview screen: it has a player and a voice for its messages too.
    bool HasSound() const { return m_bSoundBuild; }
    int GetAudioState() const { return m_nAudioState; }
    // The item is being read and its answers are not all available yet.
    bool IsReadingItem() const { return m_bSequenceShow; }
    bool IsSpeechOn() const { return m_bSpeechOn; }
    const std::vector<ZaiAudioPart>& AudioParts() const { return m_AudioParts; }
    const QString& ItemAudioPath() const { return m_strItemAudio; }
    const QString& ItemSpokenText() const { return m_strItemSpeech; }
    platform::audio::AudioPlayer* AudioPlayer() const { return m_pPlayer.get(); }
    platform::speech::Voice* Voice() const { return m_voice.GetVoice(); }

    // ---- message handlers ----
    void OnChoice(qintptr nAnswer);
    void OnSpecialAnswer(int nSpecial);
    void OnBack();
    void OnNext();
    void OnReplay();
    void OnElementFocus();
    void OnResponseChanged(bool bEnable, bool bFocus);

    // ---- for the frame and tests ----
    const std::vector<ZaiElement>& Elements() const { return m_Elements; }
    int ItemElementCount() const { return static_cast<int>(m_Elements.size()) - ZAI_FIXED_COUNT; }
    CZaiTextButton* FixedButton(int n) const;
    // The control with id nID (23312, 23313, elements, 40); null when none.
    QWidget* ControlById(UINT nID) const;
    CZaiReadOnlyEdit* QuestionText() const { return m_pQuestion; }
    QProgressBar* ProgressBar() const { return m_pProgress; }
    const ZaiScreenRects& Rects() const { return m_Rects; }
    const QFont& QuestionFont() const { return m_fontQuestion; }
    const QFont& AnswerFont() const { return m_fontAnswer; }
    bool IsKeyboardLocked() const { return m_bKeyboardLocked; }
    bool IsStopped() const { return m_bStop; }
    DWORD AnswerMask() const { return m_dwMask; }
    CZaiDropList* DropList() const { return m_pDropList; }
    // The answer controls of kinds 3 to 9 for the current item (null or empty when not shown).
    CZaiNumEdit* NumberEntry() const { return m_pNumEntry; }
    CZaiPatternGroup* PatternGroup() const { return m_pPatternGroup; }
    const ZaiSpinControls& SpinControls() const { return m_Spin; }
    const ZaiScaleControls& ScaleControls() const { return m_Scale; }
    const ZaiRankControls& RankControls() const { return m_Rank; }
    const ZaiTextControls& TextControls() const { return m_Text; }
    CZaiTipLauncher* TipLauncher() const { return m_pTip; }
    // The question shown (null for an information item or between items).
    const CZicDataItems* CurrentQuestion() const { return m_pItem; }

signals:
    // An item is on the screen and waits for the person (the frame updates its menu).
    void ItemShown();

protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // The screen itself or a control inside it (not another window it owns).
    bool IsOwnWidget(QObject* pObject) const;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

    // A key or both-button press anywhere on the screen; true when eaten.
    bool PreTranslateKey(QKeyEvent* pEvent);
    // A digit, sign or decimal separator typed elsewhere on a number screen
    // goes to its entry; true when it was sent there.
    bool ForwardToNumberEntry(QWidget* pReceiver, QKeyEvent* pEvent);
    bool PreTranslateMouse(QWidget* pWidget, QMouseEvent* pEvent);
    // Enter on a focused element; true when it sent its message.
    bool PressFocusedElement();
    void Act(const ZaiInputResult& action);

    QFont MakeFont(const CRichFontInfo& info) const;
    // The rectangles of the current size and sizes (no control is moved).
    void ComputeRects();
    // Places the question text and picture in the question area.
    void PlaceQuestion();
    void PlaceFixedButtons();
    void ShowPicture(const QString& strPicture, DWORD dwPictureFlags);
    void LoadQuestionText(const QString& strRtf, bool bPictureLink);
    void BuildResponse();
    // A new layout while an item is shown: the answer controls again, keeping
    // what was checked or chosen.
    void RebuildResponse();
    ZaiAnswerInProgress TakeAnswerInProgress() const;
    void RestoreAnswerInProgress(const ZaiAnswerInProgress& progress);
    void BuildPlaceholder(UINT nKind);
    // The answer controls of kinds 3 to 9; false when the record makes none.
    bool BuildEntryResponse(UINT nKind, CZicResponseItems* pResponse, const ZaiResponseContext& ctx);
    // The rows of a builder's elements: buttons send to their own targets.
    void AddBuiltElements(const std::vector<ZaiResponseElement>& elements, bool bShow);
    void AddControlRow(ZaiElemKind kind, QWidget* pControl, bool bShow);
    void InitTouchKeyboard();
    int CheckEntryResponse(UINT nKind, const CZicResponseItems* pResponse, bool bBack);
    // The answer locale: the dictionary version's LCID.
    DWORD AnswerLcid() const;
    int AddElement(const ZaiElement& element);
    void FocusFirstAnswer();
    // The item's recording and spoken text, and whether the sequence enables the answers.
    // strSpokenRtf: the item text with its fills escaped for the voice, when
    // it differs from the shown one.
    void PrepareItemAudio(const QString& strAudioName, const QString& strSpokenRtf);
    void EndSequence();
    void MakePartAvailable(QWidget* pControl);
    bool StoreCheckAll();
    bool StoreDropList();
    CVekVar* CurrentVar() const;
    COLORREF ColorOf(std::size_t nItem, bool bBackground) const;

    ZaiScreenSetup m_Setup;
    CVekIntData* m_pIntData = nullptr;
    QString m_strControlFolder;
    bool m_bCreated = false;
    bool m_bMaximized = false;

    // Layout.
    UINT m_nQuestionArea = 100;
    UINT m_nButtonWidth = 100;
    ZaiScreenRects m_Rects;
    QFont m_fontQuestion;
    QFont m_fontAnswer;
    QFont m_fontButtons;

    // Colours and background.
    std::vector<CColorRefItem> m_Colors;
    bool m_bTexture = false;
    CBackgroundTexture m_Texture;
    QPixmap m_Background;

    // Controls.
    CZaiReadOnlyEdit* m_pQuestion = nullptr;
    CZaiPictCtrl* m_pPicture = nullptr;
    QWidget* m_pFocusCtrl = nullptr;
    QProgressBar* m_pProgress = nullptr;
    std::vector<ZaiElement> m_Elements;
    CZaiDropList* m_pDropList = nullptr;
    QPointer<QWidget> m_pRecordedFocus;
    // Kinds 3 to 9.
    CZaiNumEdit* m_pNumEntry = nullptr;
    CZaiPatternGroup* m_pPatternGroup = nullptr;
    ZaiSpinControls m_Spin;
    QDateTime m_SpinNow; // the clock when a spin question was built, for its check
    ZaiScaleControls m_Scale;
    ZaiRankControls m_Rank;
    ZaiTextControls m_Text;
    // The answers' recordings or texts, in the order they are read.
    std::vector<ZaiAudioPart> m_AudioParts;
    std::size_t m_nNextPart = 0;
    // Audio and speech.
    bool m_bSoundBuild = false; // a self-interview screen
    bool m_bSpeechOn = false;
    CSpeechVoice m_voice;
    std::unique_ptr<platform::audio::AudioPlayer> m_pPlayer;
    QString m_strItemAudio; // the item's recording (empty: speak its text)
    QString m_strItemSpeech;
    bool m_bItemSpeechMarkup = false; // the spoken text is markup (its fills are escaped)
    int m_nAudioState = ZAI_AUDIO_IDLE;
    bool m_bAudioMode = false; // the current part is a recording
    bool m_bSequenceShow = false; // the show waits for the sequence to enable the answers
    bool m_bStartAfterPaint = false;
    unsigned m_nShowSerial = 0; // a delayed start belongs to the item it was made for
    CZaiTipLauncher* m_pTip = nullptr; // the system touch keyboard, when it is used

    // The item.
    CZicDataItems* m_pItem = nullptr;
    CZicInfoItems* m_pInfo = nullptr;
    CVekValue* m_pValue = nullptr;
    DWORD m_dwItemFlags = 0;
    UINT m_nIndex = 0;
    UINT m_nItemCount = 0;
    bool m_bHasPicture = false;
    QString m_strShownText; // the item text as loaded, for a new font
    QString m_strShownPlain; // its words, without the picture link
    bool m_bShownPictureLink = false;
    DWORD m_dwMask = 0; // check-all answers, bit i = answer i

    // Flags.
    bool m_bStop = true;
    bool m_bFlushing = false; // input taken in by FlushInput is dropped
    bool m_bNextGathers = false;
    bool m_bNextHiddenUntilAnswer = false;
    bool m_bNextShown = false;
    bool m_bElementFocusSeen = false;
    bool m_bValueShown = false;
    bool m_bNoAudio = false;
    bool m_bKeyboardLocked = false;
    bool m_bDocumentWait = false;
    bool m_bEndPending = false;
    bool m_bKeepState = false; // BuildResponse keeps the mask and choice
    int m_nKeepChosen = -1;

    // The modal loop.
    QEventLoop* m_pLoop = nullptr;
    int m_nResult = ZAI_NEXT;
};

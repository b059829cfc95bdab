// CZaiTextEdit and CZaiImeEdit, the text-answer fields, with the character filter and the text-answer check
// they and the question screen share, and the screen's beep.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/ui/ZaiLangBar.h"
#include "platform/Types.h"

#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// Messages the on-screen keys send to a text field.
inline constexpr int ZAI_MSG_TYPE_CHAR = 0x7C03; // wParam: the character (a code point)
inline constexpr int ZAI_MSG_CLEAR = 0x7C04;
inline constexpr int ZAI_MSG_BACKSPACE = 0x7C05;
inline constexpr int ZAI_MSG_SHIFT_KEYS = 0x7C06; // to the screen
inline constexpr int ZAI_MSG_TYPE_BLANK = 0x7C07;
inline constexpr int ZAI_MSG_OPEN_KEYBOARD = 0x7C12; // to the screen

// Text-question flags (the question's flag word).
inline constexpr DWORD ZAI_TEXT_EMPTY_ALLOWED = 0x400;
inline constexpr DWORD ZAI_TEXT_TRIM = 0x1000;
inline constexpr DWORD ZAI_TEXT_UPPER = 0x2000;
inline constexpr DWORD ZAI_TEXT_KEYBOARD = 0x4000; // keyboard for self-interviews: no on-screen keys
inline constexpr DWORD ZAI_TEXT_PASSWORD = 0x8000;
inline constexpr DWORD ZAI_TEXT_ALNUM_ONLY = 0x4000000;

// The edit control's limit when none is set (EM_GETLIMITTEXT of a new edit).
inline constexpr int ZAI_TEXT_DEFAULT_LIMIT = 30000;

// The screen's beep (MessageBeep MB_ICONHAND). Every answer control beeps
// through it; a test installs a counter. Installing null restores the
// system beep; the previous handler is returned.
void ZaiBeep();
std::function<void()> ZaiSetBeepHandler(std::function<void()> handler);

// What a typed character does.
enum class ZaiCharAction {
    Accept, // goes into the text
    Beep, // refused with a beep
    Ok, // Enter: the screen's OK
};

// The filter of typed text. typed is what one key gave: one UTF-16 unit, or a
// surrogate pair that stands for one character. Symbols and pictographs
// (U+2600-27FF, U+2B00-2BFF) and the surrogate range U+D800-DFFF beep: a
// character outside the Basic Multilingual Plane is refused whole, as is a
// surrogate without its partner. Backspace (8) passes, Enter (13) is OK. With bAlnumOnly only letters and
// digits pass besides; otherwise printable and non-ASCII characters pass and
// the other control characters beep. Empty or longer input beeps.
ZaiCharAction ZaiFilterTyped(QStringView typed, bool bAlnumOnly);
// The same for one code point.
ZaiCharAction ZaiFilterChar(char32_t ch, bool bAlnumOnly);
// The refused symbol ranges.
bool ZaiIsRefusedSymbol(char32_t ch);
// A letter or digit (a valid pair counts by the character it stands for).
bool ZaiIsAlnum(char32_t ch);

// The text check of a text question on Next.
struct ZaiTextCheck
{
    enum Result {
        Accepted, // strText is what is stored
        NotAlnum, // letters and digits only: nBad/nBadLength is the first other character
        Empty, // an empty text where an answer is required
    };
    Result result = Accepted;
    QString strText;
    int nBad = -1; // UTF-16 position
    int nBadLength = 0; // 1, or 2 for a pair
};
// Letters and digits only (flag 0x4000000) first; then upper case in the
// answer locale (0x2000), trimming (0x1000); empty only with 0x400.
ZaiTextCheck ZaiCheckText(const QString& strText, DWORD dwFlags, const QLocale& answerLocale);

// Whether an answer is still missing: required and the trimmed text empty
// (the 0x7C22 wParam is the opposite).
bool ZaiTextMissing(const QString& strText, bool bRequired);

// The text-answer field. Typed characters pass ZaiFilterTyped; the
// on-screen keys' messages type, clear and erase; after every change the
// screen gets 0x7C22 (wParam 0 while a required answer is missing, else 1)
// and Enter sends it the OK command.
class CZaiTextEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CZaiTextEdit(QWidget* pParent = nullptr);

    // The screen: receives 0x7C22 and the OK command (a CWindowMessage
    // command IDOK, 1).
    void SetScreen(QObject* pScreen) { m_pScreen = pScreen; }
    QObject* Screen() const { return m_pScreen.data(); }
    void SetAlnumOnly(bool bOn) { m_bAlnumOnly = bOn; }
    bool IsAlnumOnly() const { return m_bAlnumOnly; }
    void SetRequired(bool bOn) { m_bRequired = bOn; }
    bool IsRequired() const { return m_bRequired; }
    // Text and background from colour item 4 (system colours without one).
    void SetColors(const std::vector<CColorRefItem>& colors);

    // What the on-screen keys and typing do (also reachable as messages).
    // False when it beeped.
    bool TypeChar(char32_t ch); // 0x7C03 / 0x7C07
    void ClearAll(); // 0x7C04
    bool Backspace(); // 0x7C05
    // A key typed on the keyboard (what WM_CHAR brings).
    ZaiCharAction OnChar(QStringView typed);

    static constexpr UINT kIdOk = 1;

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void inputMethodEvent(QInputMethodEvent* pEvent) override;
    // Tells the screen whether the answer may be taken.
    void NotifyChange();

private:
    QPointer<QObject> m_pScreen;
    bool m_bAlnumOnly = false;
    bool m_bRequired = false;
};

// Input modes of an input-method field and the ids of its bar's buttons.
inline constexpr UINT ZAI_IME_ALPHANUMERIC = 40993;
inline constexpr UINT ZAI_IME_NATIVE = 40994;
inline constexpr UINT ZAI_IME_KATAKANA = 40995;
inline constexpr DWORD ZAI_LCID_JAPANESE = 1041;

// The plain mode rules of an input-method field.
struct ZaiImeState
{
    bool bNative = false; // IME_CMODE_NATIVE
    bool bKatakana = false; // IME_CMODE_KATAKANA
    bool bOpen = false; // the input method's open status
    bool operator==(const ZaiImeState&) const = default;
};
class CZaiImeRules
{
public:
    // The state a mode command sets; the open status changes only for Japanese.
    static ZaiImeState Command(UINT nCommand, ZaiImeState state, bool bJapanese);
    // The bar button that shows a state: katakana, native (or, for Japanese,
    // open), else alphanumeric.
    static UINT ButtonFor(const ZaiImeState& state, bool bJapanese);
    // Whether the answer locale makes an input-method field (character sets
    // 128, 129, 134, 136).
    static bool IsImeCharSet(BYTE nCharSet);
};

// The field for answers written with an input method. Its bar's modes set
// the desktop's engine and input mode (platform::im): IBus where it runs,
// else the keyboard group; Qt's own input context gets Qt::ImhPreferLatin for
// alphanumeric and no hint for the others. Without either desktop service
// the bar's buttons stay disabled.
class CZaiImeEdit : public CZaiTextEdit
{
    Q_OBJECT
public:
    explicit CZaiImeEdit(DWORD dwAnswerLcid, QWidget* pParent = nullptr);

    DWORD AnswerLcid() const { return m_dwAnswerLcid; }
    void SetLangBar(CZaiLangBar* pBar);
    CZaiLangBar* LangBar() const { return m_pBar.data(); }
    const ZaiImeState& State() const { return m_state; }

    // A command of the bar (40993-40995).
    void OnModeCommand(UINT nCommand);
    // The input language changed: a language other than the answer's
    // disables the bar's buttons; the answer's enables them again.
    void OnInputLanguageChange(const QLocale& inputLocale);
    bool IsForeignInput() const { return m_bForeign; }
    // Whether the desktop had input modes to switch when the field was made.
    bool HasDesktopModes() const { return m_bDesktopModes; }
    // Shows the current mode on the bar (focus, mode notifications).
    void ShowMode();

protected:
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    void ApplyState();
    void EnableBar();

    DWORD m_dwAnswerLcid;
    QPointer<CZaiLangBar> m_pBar;
    ZaiImeState m_state;
    bool m_bChanging = false; // the edit itself changes the mode
    bool m_bForeign = false; // the input language differs from the answer's
    bool m_bDesktopModes = false; // IBus or keyboard groups to switch
};

// CZaiKeyMap: what a key, or both mouse buttons in a hidden zone, does on the question screen.
#pragma once

#include "platform/Types.h"

#include <QPoint>
#include <Qt>

#include <array>
#include <vector>

// Commands sent to the main frame.
inline constexpr UINT ZAI_CMD_COMMENT = 40966;
inline constexpr UINT ZAI_CMD_PICTURE = 40991;
inline constexpr UINT ZAI_CMD_PREVIEW_L = 41001;
inline constexpr UINT ZAI_CMD_PROBE = 40964;
inline constexpr UINT ZAI_CMD_PREVIEW_R = 41000;
inline constexpr UINT ZAI_CMD_PREVIEW_T = 41002;

// Hidden-zone messages.
inline constexpr UINT ZAI_MSG_ZONE_EXIT = 19041; // "Press Alt + F4 to exit."
inline constexpr UINT ZAI_MSG_ZONE_COMMENT = 19042; // "Press Ctrl + C to enter interviewer comments."
inline constexpr UINT ZAI_MSG_ZONE_NO_REFUSAL = 19043;
inline constexpr UINT ZAI_MSG_ZONE_TOO_LOW = 19044;
inline constexpr UINT ZAI_MSG_ZONE_MISSED = 19045; // with nine numbers
// F1 on a respondent's screen.
inline constexpr UINT ZAI_MSG_NO_HELP = 23107;

enum class ZaiInputAction {
    None, // not ours: the control gets it
    Swallow, // eaten, nothing happens
    Back, // press Back
    Next, // press Next
    Replay, // press Replay
    SpecialAnswer, // press special-answer button nValue (1-3)
    Command, // send command nValue to the main frame, focus restored
    Message, // show message nValue with args; the item stays
    EndItem, // end the item with result nValue
    RevealRefusal, // show and enable the refusal button
    CloseProgram, // WM_CLOSE to the main window
};

struct ZaiInputResult
{
    ZaiInputAction action = ZaiInputAction::None;
    UINT nValue = 0;
    std::vector<UINT> args; // message inserts
    bool operator==(const ZaiInputResult&) const = default;
};

// The screen's state a key depends on.
struct ZaiKeyState
{
    bool bKeyboardLocked = false;
    bool bBackEnabled = false;
    bool bNextGathers = false;
    bool bNextShown = false;
    bool bReplayAvailable = false; // the screen has a Replay button
    bool bNoComments = false; // the control file turns F2 / Ctrl+C off
    // F1 asks for help: only the self-interview's screen answers it; an
    // interviewer's screen leaves it to the frame.
    bool bAnswersHelp = false;
    // Stored special-answer keys: n > 0 is function key Fn, 0 none.
    std::array<UINT, 3> specialKeys {};
    std::array<bool, 3> specialEnabled {};
};

// The screen's geometry and state the hidden zones depend on.
struct ZaiZoneState
{
    int nLeftMargin = 0;
    int nTopMargin = 0;
    int nQuestionRight = 0; // the question area's right edge
    bool bKeyboardLocked = false;
    bool bHideRefusal = false; // the control file hides the refusal button
    bool bItemAllowsRefusal = false; // item flag 0x20
    bool bItemShown = false; // an item is on the screen (press-and-hold comment)
};

class CZaiKeyMap
{
public:
    // A key press. Locked mode swallows every key.
    static ZaiInputResult Key(int nKey, Qt::KeyboardModifiers modifiers, const ZaiKeyState& state);

    // A button press with both the left and right buttons down at pos.
    static ZaiInputResult BothButtons(QPoint pos, const ZaiZoneState& state);

    // A touch press-and-hold (touch-capable screens only) at pos.
    static ZaiInputResult PressAndHold(QPoint pos, const ZaiZoneState& state);

    // The middle third of the strip between twice the left margin and the
    // question area's right edge: [first, second].
    static std::array<int, 2> MiddleThird(const ZaiZoneState& state);
};

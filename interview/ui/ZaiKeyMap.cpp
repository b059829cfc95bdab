// Key and hidden-zone mapping of the question screen.
#include "interview/ui/ZaiKeyMap.h"

namespace {

// Builds a result in one call: nValue defaults to 0 and args to empty, so most actions give only
// the action. The inserts are taken by value and moved in.
ZaiInputResult Act(ZaiInputAction action, UINT nValue = 0, std::vector<UINT> args = {})
{
    return ZaiInputResult { action, nValue, std::move(args) };
}

// The refusal zone right of the question area, shared by mouse and touch.
ZaiInputResult RefusalZone(const ZaiZoneState& s)
{
    // Reveals the refusal button only when the control file hides it and the item allows refusal.
    // In every other case the zone shows ZAI_MSG_ZONE_NO_REFUSAL and the item stays.
    if (s.bHideRefusal && s.bItemAllowsRefusal)
        return Act(ZaiInputAction::RevealRefusal);
    return Act(ZaiInputAction::Message, ZAI_MSG_ZONE_NO_REFUSAL);
}

UINT U(int n)
{
    // Clamps negative coordinates to 0 so they fit the unsigned message inserts; a press at x = -3
    // is reported as 0.
    return n < 0 ? 0u : static_cast<UINT>(n);
}

} // namespace

ZaiInputResult CZaiKeyMap::Key(int nKey, Qt::KeyboardModifiers modifiers, const ZaiKeyState& s)
{
    // Tested before anything else, so locked mode also swallows Ctrl shortcuts and special-answer
    // keys.
    if (s.bKeyboardLocked)
        return Act(ZaiInputAction::Swallow);

    // With Ctrl held, only the six letters below act; any other Ctrl chord returns None and never
    // reaches Back, Next or the special keys.
    if (modifiers & Qt::ControlModifier) {
        switch (nKey) {
        case Qt::Key_C:
            return s.bNoComments ? Act(ZaiInputAction::None) : Act(ZaiInputAction::Command, ZAI_CMD_COMMENT);
        case Qt::Key_I:
            return Act(ZaiInputAction::Command, ZAI_CMD_PICTURE);
        case Qt::Key_L:
            return Act(ZaiInputAction::Command, ZAI_CMD_PREVIEW_L);
        case Qt::Key_Q:
            return Act(ZaiInputAction::Command, ZAI_CMD_PROBE);
        case Qt::Key_R:
            return Act(ZaiInputAction::Command, ZAI_CMD_PREVIEW_R);
        case Qt::Key_T:
            return Act(ZaiInputAction::Command, ZAI_CMD_PREVIEW_T);
        default:
            return Act(ZaiInputAction::None);
        }
    }

    // Qt numbers F1..F35 consecutively; a stored key beyond them names none.
    for (int i = 0; i < 3; ++i) {
        // Special keys are tested before the fixed keys, so a special answer stored as F1, F2 or
        // F12 takes precedence over help, comment or replay. For example, specialKeys[1] = 12
        // matches Key_F1 + 11, which is F12, and gives SpecialAnswer 2. A slot that is 0 or
        // disabled is skipped.
        const UINT n = s.specialKeys[static_cast<size_t>(i)];
        if (n == 0 || n > 35 || !s.specialEnabled[static_cast<size_t>(i)])
            continue;
        if (nKey == Qt::Key_F1 + static_cast<int>(n) - 1)
            return Act(ZaiInputAction::SpecialAnswer, static_cast<UINT>(i + 1));
    }

    switch (nKey) {
    case Qt::Key_Escape:
        // Escape returns Swallow rather than None, so the control never sees it.
        return Act(ZaiInputAction::Swallow);
    case Qt::Key_PageUp:
        return s.bBackEnabled ? Act(ZaiInputAction::Back) : Act(ZaiInputAction::None);
    case Qt::Key_PageDown:
        // Next counts as available when either flag is set.
        return (s.bNextGathers || s.bNextShown) ? Act(ZaiInputAction::Next) : Act(ZaiInputAction::None);
    case Qt::Key_F1:
        return s.bAnswersHelp ? Act(ZaiInputAction::Message, ZAI_MSG_NO_HELP) : Act(ZaiInputAction::None);
    case Qt::Key_F12:
        return s.bReplayAvailable ? Act(ZaiInputAction::Replay) : Act(ZaiInputAction::None);
    case Qt::Key_F2:
        return s.bNoComments ? Act(ZaiInputAction::None) : Act(ZaiInputAction::Command, ZAI_CMD_COMMENT);
    default:
        return Act(ZaiInputAction::None);
    }
}

std::array<int, 2> CZaiKeyMap::MiddleThird(const ZaiZoneState& s)
{
    // Integer thirds of the span from twice the left margin to the question's right edge. With
    // nLeftMargin 20 and nQuestionRight 340, left is 40 and span is 300, so the third is [140,
    // 240].
    const int left = 2 * s.nLeftMargin;
    const int span = s.nQuestionRight - left;
    return { left + span / 3, left + 2 * span / 3 };
}

ZaiInputResult CZaiKeyMap::BothButtons(QPoint pos, const ZaiZoneState& s)
{
    const int x = pos.x();
    const int y = pos.y();
    const int stripBottom = 2 * s.nTopMargin;
    const int leftEdge = 2 * s.nLeftMargin;
    // The both-buttons zones are only in the top strip, up to twice the top margin; a press below
    // it gets the too-low message.
    if (y > stripBottom)
        return Act(ZaiInputAction::Message, ZAI_MSG_ZONE_TOO_LOW);
    // The bounds are inclusive, so x == leftEdge still counts as the left zone. Locked mode ends
    // the item with 32765; otherwise the exit hint is shown.
    if (x <= leftEdge) {
        if (s.bKeyboardLocked)
            return Act(ZaiInputAction::EndItem, 32765);
        return Act(ZaiInputAction::Message, ZAI_MSG_ZONE_EXIT);
    }
    if (x <= s.nQuestionRight) {
        const auto third = MiddleThird(s);
        // Both ends of the middle third are inclusive.
        if (x >= third[0] && x <= third[1]) {
            if (s.bKeyboardLocked)
                return Act(ZaiInputAction::Command, ZAI_CMD_COMMENT);
            return Act(ZaiInputAction::Message, ZAI_MSG_ZONE_COMMENT);
        }
        // The nine inserts are the press point, then the left zone's corner, the middle third's
        // two bounds and the question area's right edge, each paired with the strip bottom.
        return Act(ZaiInputAction::Message, ZAI_MSG_ZONE_MISSED,
            { U(x), U(y), U(leftEdge), U(stripBottom), U(third[0]), U(third[1]), U(stripBottom),
                U(s.nQuestionRight), U(stripBottom) });
    }
    // Anything right of the question area falls in the refusal zone.
    return RefusalZone(s);
}

ZaiInputResult CZaiKeyMap::PressAndHold(QPoint pos, const ZaiZoneState& s)
{
    const int x = pos.x();
    // Press-and-hold uses a taller strip, three top margins, and a press below it does nothing
    // instead of showing a message.
    if (pos.y() > 3 * s.nTopMargin)
        return Act(ZaiInputAction::None);
    // The left zone closes the program whether or not the keyboard is locked.
    if (x <= 2 * s.nLeftMargin)
        return Act(ZaiInputAction::CloseProgram);
    if (x <= s.nQuestionRight) {
        const auto third = MiddleThird(s);
        // Opens the comment only while an item is shown; a miss here is silent, unlike
        // BothButtons.
        if (s.bItemShown && x >= third[0] && x <= third[1])
            return Act(ZaiInputAction::Command, ZAI_CMD_COMMENT);
        return Act(ZaiInputAction::None);
    }
    return RefusalZone(s);
}

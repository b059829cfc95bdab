// Tests of CZaiKeyMap: keys, hot keys, commands and the hidden zones of the question screen.
#include "interview/ui/ZaiKeyMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using A = ZaiInputAction;

// Baseline state in which every key under test can act. Each case copies it and changes only the
// one or two fields its name points at, so any other result comes from that change alone.
ZaiKeyState Normal()
{
    ZaiKeyState s;
    s.bBackEnabled = true;
    s.bNextShown = true;
    s.bReplayAvailable = true;
    // The hot-key value is the slot index plus one. F6 matches slot 1 and yields 2. A key number
    // of 0 leaves a slot unmatched, as hot_key_zero_is_none expects.
    s.specialKeys = { 5, 6, 7 }; // F5, F6, F7
    s.specialEnabled = { true, true, true };
    return s;
}

// One row of the key table. The name becomes the test's suffix, and value is checked against the
// result's nValue.
struct KeyCase
{
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    ZaiKeyState state;
    A action;
    UINT value;
};

// Takes a plain function pointer, so the lambdas in the tables must not capture anything; only
// capture-less lambdas convert.
ZaiKeyState With(void (*change)(ZaiKeyState&))
{
    ZaiKeyState s = Normal();
    change(s);
    return s;
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Besides single keys, the rows pin down which rule wins. A locked keyboard swallows even hot keys
// and Ctrl commands. A hot key wins over F1 help and the F2 comment. Ctrl+PageDown is not Next.
// Hidden Next still acts when it gathers.
const KeyCase kKeyCases[] = {
    { "pgup_back", Qt::Key_PageUp, kNone, Normal(), A::Back, 0 },
    { "pgup_back_disabled", Qt::Key_PageUp, kNone, With([](ZaiKeyState& s) { s.bBackEnabled = false; }),
        A::None, 0 },
    { "pgdn_next_shown", Qt::Key_PageDown, kNone, Normal(), A::Next, 0 },
    { "pgdn_next_gathers_hidden", Qt::Key_PageDown, kNone, With([](ZaiKeyState& s) {
         s.bNextShown = false;
         s.bNextGathers = true;
     }),
        A::Next, 0 },
    { "pgdn_hidden_not_gathering", Qt::Key_PageDown, kNone,
        With([](ZaiKeyState& s) { s.bNextShown = false; }), A::None, 0 },
    { "f12_replay", Qt::Key_F12, kNone, Normal(), A::Replay, 0 },
    { "f12_without_replay", Qt::Key_F12, kNone, With([](ZaiKeyState& s) { s.bReplayAvailable = false; }),
        A::None, 0 },
    { "f2_comment", Qt::Key_F2, kNone, Normal(), A::Command, ZAI_CMD_COMMENT },
    { "f2_comments_off", Qt::Key_F2, kNone, With([](ZaiKeyState& s) { s.bNoComments = true; }), A::None, 0 },
    { "f1_help_on_a_respondents_screen", Qt::Key_F1, kNone,
        With([](ZaiKeyState& s) { s.bAnswersHelp = true; }), A::Message, ZAI_MSG_NO_HELP },
    { "f1_left_to_the_interviewers_frame", Qt::Key_F1, kNone, Normal(), A::None, 0 },
    { "f1_hot_key_wins_over_help", Qt::Key_F1, kNone, With([](ZaiKeyState& s) {
         s.bAnswersHelp = true;
         s.specialKeys[0] = 1;
     }),
        A::SpecialAnswer, 1 },
    { "escape_swallowed", Qt::Key_Escape, kNone, Normal(), A::Swallow, 0 },
    { "plain_letter_passes", Qt::Key_A, kNone, Normal(), A::None, 0 },
    { "hot_key_dont_know", Qt::Key_F5, kNone, Normal(), A::SpecialAnswer, 1 },
    { "hot_key_refusal", Qt::Key_F6, kNone, Normal(), A::SpecialAnswer, 2 },
    { "hot_key_not_applicable", Qt::Key_F7, kNone, Normal(), A::SpecialAnswer, 3 },
    { "hot_key_disabled_button", Qt::Key_F6, kNone, With([](ZaiKeyState& s) { s.specialEnabled[1] = false; }),
        A::None, 0 },
    { "hot_key_zero_is_none", Qt::Key_F5, kNone, With([](ZaiKeyState& s) { s.specialKeys[0] = 0; }), A::None,
        0 },
    { "hot_key_f2_wins_over_comment", Qt::Key_F2, kNone, With([](ZaiKeyState& s) { s.specialKeys[2] = 2; }),
        A::SpecialAnswer, 3 },
    { "ctrl_c_comment", Qt::Key_C, kCtrl, Normal(), A::Command, 40966 },
    { "ctrl_c_comments_off", Qt::Key_C, kCtrl, With([](ZaiKeyState& s) { s.bNoComments = true; }), A::None,
        0 },
    { "ctrl_i_picture", Qt::Key_I, kCtrl, Normal(), A::Command, 40991 },
    { "ctrl_l", Qt::Key_L, kCtrl, Normal(), A::Command, 41001 },
    { "ctrl_q_probe", Qt::Key_Q, kCtrl, Normal(), A::Command, 40964 },
    { "ctrl_r", Qt::Key_R, kCtrl, Normal(), A::Command, 41000 },
    { "ctrl_t", Qt::Key_T, kCtrl, Normal(), A::Command, 41002 },
    { "ctrl_other_passes", Qt::Key_X, kCtrl, Normal(), A::None, 0 },
    { "ctrl_pgdn_not_next", Qt::Key_PageDown, kCtrl, Normal(), A::None, 0 },
    { "locked_swallows_pgdn", Qt::Key_PageDown, kNone, With([](ZaiKeyState& s) { s.bKeyboardLocked = true; }),
        A::Swallow, 0 },
    { "locked_swallows_ctrl_c", Qt::Key_C, kCtrl, With([](ZaiKeyState& s) { s.bKeyboardLocked = true; }),
        A::Swallow, 0 },
    { "locked_swallows_hot_key", Qt::Key_F5, kNone, With([](ZaiKeyState& s) { s.bKeyboardLocked = true; }),
        A::Swallow, 0 },
};

class KeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyTest, Maps)
{
    const KeyCase& c = GetParam();
    // Key is called statically with no widget, so each row depends only on its key, modifiers and
    // state.
    const ZaiInputResult r = CZaiKeyMap::Key(c.key, c.mods, c.state);
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.nValue, c.value);
}

// The name lambda turns each row's name into the test name, so names must stay unique and use only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, ::testing::ValuesIn(kKeyCases),
    [](const auto& info) { return std::string(info.param.name); });

// Margins 20, question area right edge 620: strip y <= 40, left zone x <= 40,
// middle third 233..426 of 40..620.
ZaiZoneState Zones(bool bLocked = false, bool bHideRefusal = false, bool bAllowsRefusal = false)
{
    // The margins and right edge fix the zone bounds given in the comment above. For example, 620
    // - 40 = 580 splits into thirds of about 193, giving 233 and 426.
    ZaiZoneState s;
    s.nLeftMargin = 20;
    s.nTopMargin = 20;
    s.nQuestionRight = 620;
    s.bKeyboardLocked = bLocked;
    s.bHideRefusal = bHideRefusal;
    s.bItemAllowsRefusal = bAllowsRefusal;
    // Set so that zones that depend on a shown item can act; NoItem clears it to test the
    // opposite.
    s.bItemShown = true;
    return s;
}

// The expected result is compared in full, including args, so args must match in order and length.
struct ZoneCase
{
    const char* name;
    QPoint pos;
    ZaiZoneState state;
    ZaiInputResult expected;
};

// Bounds are inclusive: (40,40) is still top-left, (233,0) is in the middle and y 41 is too low.
// Locking changes what the top-left and middle zones do, but not the too-low message. x 700 lies
// past the right edge, and it reveals the refusal only when the refusal is hidden and the item
// allows it.
const ZoneCase kBothButtonCases[] = {
    { "top_left_message_item_stays", { 10, 10 }, Zones(), { A::Message, 19041, {} } },
    { "top_left_edge", { 40, 40 }, Zones(), { A::Message, 19041, {} } },
    { "top_left_locked_quits", { 10, 10 }, Zones(true), { A::EndItem, 32765, {} } },
    { "middle_message", { 300, 10 }, Zones(), { A::Message, 19042, {} } },
    { "middle_locked_comment", { 300, 10 }, Zones(true), { A::Command, 40966, {} } },
    { "middle_third_bounds", { 233, 0 }, Zones(), { A::Message, 19042, {} } },
    { "outside_middle_third", { 100, 30 }, Zones(),
        { A::Message, 19045, { 100, 30, 40, 40, 233, 426, 40, 620, 40 } } },
    { "outside_middle_third_right", { 500, 5 }, Zones(true),
        { A::Message, 19045, { 500, 5, 40, 40, 233, 426, 40, 620, 40 } } },
    { "right_reveals_hidden_refusal", { 700, 10 }, Zones(false, true, true), { A::RevealRefusal, 0, {} } },
    { "right_refusal_not_allowed", { 700, 10 }, Zones(false, true, false), { A::Message, 19043, {} } },
    { "right_refusal_not_hidden", { 700, 10 }, Zones(false, false, true), { A::Message, 19043, {} } },
    { "too_low", { 10, 41 }, Zones(), { A::Message, 19044, {} } },
    { "too_low_locked", { 300, 200 }, Zones(true), { A::Message, 19044, {} } },
};

class BothButtonsTest : public ::testing::TestWithParam<ZoneCase>
{
};

TEST_P(BothButtonsTest, Maps)
{
    const ZoneCase& c = GetParam();
    // BothButtons maps a position and zone state alone, like Key.
    const ZaiInputResult r = CZaiKeyMap::BothButtons(c.pos, c.state);
    EXPECT_EQ(r.action, c.expected.action);
    EXPECT_EQ(r.nValue, c.expected.nValue);
    EXPECT_EQ(r.args, c.expected.args);
}

INSTANTIATE_TEST_SUITE_P(Zones, BothButtonsTest, ::testing::ValuesIn(kBothButtonCases),
    [](const auto& info) { return std::string(info.param.name); });

// Same geometry as Zones with no item shown, for the middle zone that needs one.
ZaiZoneState NoItem()
{
    ZaiZoneState s = Zones();
    s.bItemShown = false;
    return s;
}

// These rows expect a deeper strip than the both-button table does: y 50 and 60 still hit zones,
// while y 61 gives nothing. Outside the middle third, press-and-hold yields None where both
// buttons give a message.
const ZoneCase kPressAndHoldCases[] = {
    { "left_closes_program", { 10, 50 }, Zones(), { A::CloseProgram, 0, {} } },
    { "middle_comment", { 300, 60 }, Zones(), { A::Command, 40966, {} } },
    { "middle_without_item", { 300, 10 }, NoItem(), { A::None, 0, {} } },
    { "outside_middle_nothing", { 100, 10 }, Zones(), { A::None, 0, {} } },
    { "right_reveals", { 700, 10 }, Zones(false, true, true), { A::RevealRefusal, 0, {} } },
    { "right_not_allowed", { 700, 10 }, Zones(), { A::Message, 19043, {} } },
    { "below_strip", { 10, 61 }, Zones(), { A::None, 0, {} } },
};

class PressAndHoldTest : public ::testing::TestWithParam<ZoneCase>
{
};

TEST_P(PressAndHoldTest, Maps)
{
    const ZoneCase& c = GetParam();
    // PressAndHold gets the same ZaiZoneState type as BothButtons, so one Zones helper serves both
    // tables.
    const ZaiInputResult r = CZaiKeyMap::PressAndHold(c.pos, c.state);
    EXPECT_EQ(r.action, c.expected.action);
    EXPECT_EQ(r.nValue, c.expected.nValue);
    EXPECT_EQ(r.args, c.expected.args);
}

// Also instantiated under the prefix Zones; the suite class in the full test name keeps it apart
// from the both-button cases.
INSTANTIATE_TEST_SUITE_P(Zones, PressAndHoldTest, ::testing::ValuesIn(kPressAndHoldCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

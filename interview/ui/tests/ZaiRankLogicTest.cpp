// Tests of the ranking answer's state: ranks, take-back, limits, what Next is told, the value text, and the
// topic grid's placement.
#include "interview/ui/ZaiRankLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects IsEnabled for every topic index in order, so a whole row of button states can be
// compared against one vector literal.
std::vector<bool> Enabled(const CZaiRankLogic& r)
{
    std::vector<bool> out;
    for (int i = 0; i < r.Topics(); ++i)
        out.push_back(r.IsEnabled(i));
    return out;
}

// Collects Rank for every topic in order: 0 means unranked, otherwise it is the topic's rank
// counted from 1.
std::vector<int> Ranks(const CZaiRankLogic& r)
{
    std::vector<int> out;
    for (int i = 0; i < r.Topics(); ++i)
        out.push_back(r.Rank(i));
    return out;
}

TEST(RankLogic, RankingThreeOfFiveDisablesTheOtherTwo)
{
    // The constructor takes the topic count, the minimum, the maximum and whether the minimum is
    // required, in that order, as the limits test below shows. Here there are five topics, a
    // minimum of 1 and a maximum of 3.
    CZaiRankLogic r(5, 1, 3, false);
    EXPECT_TRUE(r.Press(0).bChanged);
    EXPECT_TRUE(r.Press(2).bChanged);
    // Only the last ranked topic can be taken back.
    EXPECT_EQ(Enabled(r), (std::vector<bool> { false, true, true, true, true }));
    // Topic 0 holds rank 1 and is disabled. Topic 2 holds rank 2 and stays enabled so it can be
    // taken back. Unranked topics stay enabled while the maximum is not yet reached.
    EXPECT_TRUE(r.Press(4).bChanged);
    // Ranks follow press order, not topic order: topics 0, 2 and 4 get 1, 2 and 3.
    EXPECT_EQ(Ranks(r), (std::vector<int> { 1, 0, 2, 0, 3 }));
    // With three of three ranked, only topic 4 stays enabled, because it holds the last rank.
    EXPECT_EQ(Enabled(r), (std::vector<bool> { false, false, false, false, true }));
    // The maximum is reached: the unranked topics do nothing.
    EXPECT_FALSE(r.Press(1).bChanged);
    // Taking the third back enables them again, and the second ranked one.
    EXPECT_TRUE(r.Press(4).bChanged);
    // Only the rank of topic 4 went back; ranks 1 and 2 are untouched.
    EXPECT_EQ(Ranks(r), (std::vector<int> { 1, 0, 2, 0, 0 }));
    EXPECT_EQ(Enabled(r), (std::vector<bool> { false, true, true, true, true }));
    // Stack holds the ranked topic indices in press order, so its last entry is the topic that can
    // be taken back.
    EXPECT_EQ(r.Stack(), (std::vector<int> { 0, 2 }));
}

TEST(RankLogic, OnlyTheLastRankedTopicGivesItsRankBack)
{
    // A maximum of 0 becomes the topic count, as the limits test shows, so nothing here is stopped
    // by the maximum.
    CZaiRankLogic r(4, 0, 0, false);
    r.Press(1);
    r.Press(3);
    // Topic 1 holds rank 1 but is not the last ranked, so the press is refused and Next is told
    // nothing (-1).
    const ZaiRankChange change = r.Press(1);
    EXPECT_FALSE(change.bChanged);
    EXPECT_EQ(change.nNotify, -1);
    EXPECT_EQ(Ranks(r), (std::vector<int> { 0, 1, 0, 2 }));
    // Indices below 0 or at Topics() and above are refused and rank nothing.
    EXPECT_FALSE(r.Press(-1).bChanged);
    EXPECT_FALSE(r.Press(4).bChanged);
}

TEST(RankLogic, SecondTopicFirstAndFourthSecondGiveTheValueText)
{
    CZaiRankLogic r(5, 0, 0, false);
    r.Press(1);
    r.Press(3);
    // The ranks are written in topic order, comma-separated, with 0 for each unranked topic: topic
    // 1 holds rank 1 and topic 3 holds rank 2.
    EXPECT_EQ(r.ValueText(), QStringLiteral("0,1,0,2,0"));
    EXPECT_EQ(r.Count(), 2);
    // A fresh logic writes a 0 for each topic, not an empty text.
    EXPECT_EQ(CZaiRankLogic(3, 0, 0, false).ValueText(), QStringLiteral("0,0,0"));
}

// One scenario: the presses made in order and the nNotify value each press must return.
struct NotifyCase
{
    const char* name;
    UINT nMin;
    bool bMinRequired;
    std::vector<int> presses; // topic pressed; -1 Clear
    std::vector<int> notify; // what each press tells the screen (-1 nothing)
};

class RankNotify : public ::testing::TestWithParam<NotifyCase>
{
};

TEST_P(RankNotify, TellsTheScreenWhenNextBecomesPossible)
{
    const NotifyCase& c = GetParam();
    // The maximum equals the topic count, so it never blocks a press. Only the minimum and whether
    // it is required vary between cases.
    CZaiRankLogic r(5, c.nMin, 5, c.bMinRequired);
    std::vector<int> got;
    for (int n : c.presses)
        got.push_back(n < 0 ? r.Clear().nNotify : r.Press(n).nNotify);
    EXPECT_EQ(got, c.notify);
}

// Trace for ReachingTheRequiredMinimum (min 2, required). Press 0 makes one rank, still short, so
// -1. Press 1 reaches 2, so 1. Press 2 makes 3, nothing new for Next, so -1. Pressing 2 again
// takes it back to 2, so -1. Pressing 1 drops to 1, below the minimum, so 0.
INSTANTIATE_TEST_SUITE_P(Cases, RankNotify,
    ::testing::Values(
        NotifyCase { "FirstRankWithoutRequiredMinimum", 2, false, { 0, 1, 1, 0 }, { 1, -1, -1, 0 } },
        NotifyCase { "TakingTheOnlyRankBack", 0, false, { 3, 3 }, { 1, 0 } },
        NotifyCase { "ReachingTheRequiredMinimum", 2, true, { 0, 1, 2, 2, 1 }, { -1, 1, -1, -1, 0 } },
        NotifyCase { "RequiredMinimumOfZeroActsOnTheFirstRank", 0, true, { 0 }, { 1 } },
        NotifyCase { "ClearAlwaysTellsNextToWait", 0, false, { -1, 2, -1 }, { 0, 1, 0 } }),
    [](const ::testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.name); });

TEST(RankLogic, ClearEmptiesEverything)
{
    CZaiRankLogic r(5, 0, 2, false);
    r.Press(4);
    r.Press(0);
    // Clear reports a change even though the maximum of 2 had been reached. It zeroes every rank,
    // empties the stack and enables every topic again.
    const ZaiRankChange change = r.Clear();
    EXPECT_TRUE(change.bChanged);
    EXPECT_EQ(Ranks(r), (std::vector<int>(5, 0)));
    EXPECT_TRUE(r.Stack().empty());
    EXPECT_EQ(Enabled(r), (std::vector<bool>(5, true)));
}

TEST(RankLogic, LimitsOutsideTheTopicsAreKeptToThem)
{
    // A maximum of 0 or above the topics lets every topic be ranked.
    CZaiRankLogic none(3, 0, 0, false);
    // Limits above the topic count are cut to it: a minimum of 7 and a maximum of 9 both become 3.
    CZaiRankLogic above(3, 7, 9, true);
    EXPECT_EQ(none.MaxRank(), 3);
    EXPECT_EQ(above.MaxRank(), 3);
    EXPECT_EQ(above.MinRank(), 3);
    // All three topics can be ranked, because the 0 maximum became 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(none.Press(i).bChanged);
    // With zero topics there is no number to write, so the value text is empty.
    EXPECT_TRUE(CZaiRankLogic(0, 0, 0, false).ValueText().isEmpty());
}

// One value text to load, the maximum in force, whether SetValueText must accept it, and the stack
// it must leave.
struct TextCase
{
    const char* name;
    const char* text;
    UINT nMax;
    bool bOk;
    std::vector<int> stack;
};

class RankText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(RankText, IsShownOnlyWhenItIsARanking)
{
    const TextCase& c = GetParam();
    CZaiRankLogic r(5, 0, c.nMax, false);
    r.Press(0); // whatever was there goes
    // SetValueText returns whether the text was taken. On success the stack is rebuilt from the
    // ranks, ordered by rank.
    EXPECT_EQ(r.SetValueText(QString::fromLatin1(c.text)), c.bOk);
    EXPECT_EQ(r.Stack(), c.stack);
    if (c.bOk) {
        // Accepted text reads back with its blanks removed, so blanks around the numbers are
        // allowed but not kept.
        EXPECT_EQ(r.ValueText(), QString::fromLatin1(c.text).remove(QLatin1Char(' ')));
        // The last shown rank can be taken back as if it had been pressed.
        if (!c.stack.empty()) {
            EXPECT_TRUE(r.IsEnabled(c.stack.back()));
        }
    } else {
        // A refused text leaves every topic unranked, with the earlier press on topic 0 gone as
        // well.
        EXPECT_EQ(r.ValueText(), QStringLiteral("0,0,0,0,0"));
    }
}

// For BlanksAroundNumbers, "3, 1,0 ,2,0" gives topic 1 rank 1, topic 3 rank 2 and topic 0 rank 3,
// so the stack is {1, 3, 0}. A text is refused for a repeated rank, a gap, the wrong number count,
// a non-number, a negative rank, a rank above the topics, or more ranks than the maximum.
INSTANTIATE_TEST_SUITE_P(Cases, RankText,
    ::testing::Values(TextCase { "TwoRanks", "0,1,0,2,0", 0, true, { 1, 3 } },
        TextCase { "RanksInAnotherOrder", "0,2,0,1,0", 0, true, { 3, 1 } },
        TextCase { "NothingRanked", "0,0,0,0,0", 0, true, {} },
        TextCase { "BlanksAroundNumbers", "3, 1,0 ,2,0", 0, true, { 1, 3, 0 } },
        TextCase { "DuplicateRank", "1,1,0,0,0", 0, false, {} },
        TextCase { "GapInTheRanks", "0,2,0,3,0", 0, false, {} },
        TextCase { "TooFewNumbers", "1,2", 0, false, {} },
        TextCase { "TooManyNumbers", "1,2,0,0,0,0", 0, false, {} },
        TextCase { "NotANumber", "a,0,0,0,0", 0, false, {} },
        TextCase { "NegativeRank", "-1,0,0,0,0", 0, false, {} },
        TextCase { "RankAboveTheTopics", "6,0,0,0,0", 0, false, {} },
        TextCase { "MoreRanksThanTheMaximum", "1,2,3,0,0", 2, false, {} },
        TextCase { "Empty", "", 0, false, {} }),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// ---- placement ----

TEST(RankLayout, ColumnsFollowTheTopicCount)
{
    // Expected columns by topic count: up to 5 topics give one column, 6 to 8 give two, 9 to 15
    // give three, 16 gives four and 26 gives five.
    const std::vector<std::pair<int, int>> cases { { 1, 1 }, { 5, 1 }, { 6, 2 }, { 8, 2 }, { 9, 3 },
        { 15, 3 }, { 16, 4 }, { 26, 5 } };
    for (const auto& [n, nColumns] : cases) {
        const ZaiRankRects r = CZaiRankLayout::Place(n, QRect(0, 0, 700, 300), 30);
        EXPECT_EQ(r.nColumns, nColumns) << n;
        // Rows are the topics divided by the columns, rounded up: 8 topics in 2 columns give 4
        // rows, and 9 in 3 give 3.
        EXPECT_EQ(r.nRows, (n - 1) / nColumns + 1) << n;
        EXPECT_EQ(static_cast<int>(r.buttons.size()), n);
    }
    // Zero topics place no buttons at all.
    EXPECT_TRUE(CZaiRankLayout::Place(0, QRect(0, 0, 700, 300), 30).buttons.empty());
}

TEST(RankLayout, SizesFollowTheAreaAndTheBoxWidth)
{
    // 5 topics: one column of 5 rows. Grid 600 wide (a seventh for Clear);
    // buttons 4 * 600 / 5 - 30 - 10 = 440; rows 2 * 300 / 15 = 40 high, 60 apart.
    const ZaiRankRects r = CZaiRankLayout::Place(5, QRect(10, 20, 700, 300), 30);
    // Each of the 5 rows gets a 60-px band (300 / 5). The 40-px button leaves 10 px above it, so
    // the top is 20 + 10 = 30, and the fifth button sits at 30 + 4 * 60 = 270.
    EXPECT_EQ(r.buttons[0], QRect(10, 30, 440, 40));
    EXPECT_EQ(r.buttons[4], QRect(10, 270, 440, 40));
    // The box is the 30 px asked for and sits 5 px right of the button: 10 + 440 + 5 = 455, with
    // the same top and height as the button.
    EXPECT_EQ(r.boxes[0], QRect(455, 30, 30, 40));
    // Clear lies in the strip to the right of the 600-px grid, within the 700-px area.
    EXPECT_GE(r.clear.left(), 10 + 600);
    EXPECT_LE(r.clear.right(), 10 + 700);
    // 8 topics: two columns of 4; buttons 4 * 600 / 10 - 40 = 200.
    const ZaiRankRects two = CZaiRankLayout::Place(8, QRect(0, 0, 700, 300), 30);
    // The width follows the same rule as the one-column case: 4 * 600 / (5 * 2) - 30 - 10 = 200.
    EXPECT_EQ(two.buttons[0].width(), 200);
    // Each column is 600 / 2 = 300 wide. Topics fill a column before the next one, so index 4 is
    // the first topic of the second column.
    EXPECT_EQ(two.buttons[4].left(), 300);
    // The height is 2 * 300 / (3 * 4) = 50, the same rule that gave 40 for 5 rows.
    EXPECT_EQ(two.buttons[0].height(), 50);
    // No two topics overlap.
    for (std::size_t i = 0; i < two.buttons.size(); ++i)
        for (std::size_t k = i + 1; k < two.buttons.size(); ++k)
            EXPECT_FALSE(two.buttons[i].united(two.boxes[i]).intersects(two.buttons[k].united(two.boxes[k])));
}

} // namespace

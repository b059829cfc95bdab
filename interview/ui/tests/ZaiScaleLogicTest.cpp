// Tests of the rating scale's arithmetic: values of positions, snapping, keys, digits, clicks and placement.
#include "interview/ui/ZaiScaleLogic.h"

#include "interview/engine/ZicListItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a scale whose points start with the minimum ("Low") and the maximum ("High"), then each
// inner value labelled "P" and the value, in the order given. FromRecordTakesTheTwoEndsFirst shows
// that the first two points are read as the ends. When one cell holds two inner points, their
// order decides which one the cell takes.
CZaiScaleLogic Scale(UINT nCells, LONG lMin, LONG lMax, DWORD dwFlags = 0, std::vector<LONG> inner = {})
{
    std::vector<ZaiScalePoint> points { { lMin, QStringLiteral("Low") }, { lMax, QStringLiteral("High") } };
    for (LONG l : inner)
        points.push_back({ l, QStringLiteral("P%1").arg(l) });
    return CZaiScaleLogic(nCells, dwFlags, points);
}

// ---- values ----

struct ValueCase
{
    const char* name;
    UINT nCells;
    LONG lMin;
    LONG lMax;
    DWORD dwFlags;
    std::vector<LONG> inner;
    int nPos;
    LONG lExpected;
};

class ScaleValue : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(ScaleValue, FollowsTheCellRules)
{
    const ValueCase& c = GetParam();
    const CZaiScaleLogic s = Scale(c.nCells, c.lMin, c.lMax, c.dwFlags, c.inner);
    ASSERT_TRUE(s.IsValid());
    // Expected values follow a cell width of (max − min) / (cells − 1). For 0..100 in 11 cells
    // that is 10, so cell 2 covers 20..29: it takes the point 25 but not 30. A cell without a
    // point gives its middle (25 for cell 2, 35 for cell 3), or its start under 0x400. Position -1
    // gives the minimum. The last cell, or any position past it, gives the maximum even where the
    // grid would say 10, as for 0..14 in 6 cells.
    EXPECT_EQ(s.ValueAt(c.nPos), c.lExpected);
}

// 0..100 in 11 cells: each cell 10 wide.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleValue,
    ::testing::Values(ValueCase { "NoPositionGivesTheMinimum", 11, 0, 100, 0, { 25 }, -1, 0 },
        ValueCase { "NoPositionGivesTheMinimumOfAnOffsetScale", 7, 1, 7, 0, {}, -1, 1 },
        ValueCase { "LastCellGivesTheMaximum", 11, 0, 100, 0, {}, 10, 100 },
        // 0..14 in 6 cells is 2 wide: the last cell's start would be 10.
        ValueCase { "LastCellGivesTheMaximumOffTheGrid", 6, 0, 14, 0, {}, 5, 14 },
        ValueCase { "LastCellGivesTheMaximumWithoutSnapping", 6, 0, 14, 0x400, {}, 5, 14 },
        ValueCase { "LabelledPointInTheCellIsTaken", 11, 0, 100, 0, { 25 }, 2, 25 },
        ValueCase { "FirstLabelledPointInTheCellWins", 11, 0, 100, 0, { 27, 23 }, 2, 27 },
        ValueCase { "PointOnTheNextCellsStartIsNotTaken", 11, 0, 100, 0, { 30 }, 2, 25 },
        ValueCase { "CellWithoutPointGivesItsMiddle", 11, 0, 100, 0, { 25 }, 3, 35 },
        ValueCase { "EndPointSnapsTheFirstCell", 11, 0, 100, 0, {}, 0, 0 },
        ValueCase { "NoSnappingWithFlag400", 11, 0, 100, 0x400, { 25 }, 2, 20 },
        ValueCase { "NoMiddleWithFlag400", 11, 0, 100, 0x400, {}, 3, 30 },
        ValueCase { "OneWideCellsAreTheirValues", 7, 1, 7, 0, {}, 3, 4 },
        ValueCase { "NegativeMinimum", 7, -3, 3, 0, {}, 1, -2 },
        ValueCase { "PositionPastTheEndGivesTheMaximum", 7, 1, 7, 0, {}, 40, 7 }),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(ScaleValue, SettingAValueMovesToItsCell)
{
    const CZaiScaleLogic s = Scale(11, 0, 100);
    EXPECT_EQ(s.PositionOf(0), 0);
    EXPECT_EQ(s.PositionOf(35), 3);
    EXPECT_EQ(s.PositionOf(100), 10);
    // Recorded values outside the scale still land on a cell.
    EXPECT_EQ(s.PositionOf(500), 10);
    EXPECT_EQ(s.PositionOf(-5), 0);
    // 0..14 in 6 cells: 14 / 2 is past the last cell.
    EXPECT_EQ(Scale(6, 0, 14).PositionOf(14), 5);
    // Every cell's value leads back to its own cell.
    const CZaiScaleLogic t = Scale(11, 0, 100, 0, { 25, 61 });
    // ValueAt and PositionOf must agree on every cell, including cells 2 and 6, which give their
    // points 25 and 61 rather than their middles.
    for (int i = 0; i < t.Cells(); ++i)
        EXPECT_EQ(t.PositionOf(t.ValueAt(i)), i) << i;
}

TEST(ScaleValue, CellWidthComesFromTheEndsAndTheCellCount)
{
    EXPECT_EQ(CZaiScaleLogic::StepOf(7, 1, 7), 1);
    EXPECT_EQ(CZaiScaleLogic::StepOf(11, 0, 100), 10);
    // The full LONG range spans 4294967295, more than a LONG holds. Split over two steps it gives
    // 2147483647, so the width has to be worked out without overflowing.
    EXPECT_EQ(CZaiScaleLogic::StepOf(3, -2147483647 - 1, 2147483647), 2147483647);
    // Six units over seven steps truncate to 0, and fewer than two cells also give 0; the same
    // shapes are refused as scales below.
    EXPECT_EQ(CZaiScaleLogic::StepOf(8, 1, 7), 0);
    EXPECT_EQ(CZaiScaleLogic::StepOf(1, 1, 7), 0);
    EXPECT_EQ(CZaiScaleLogic::StepOf(0, 1, 7), 0);
    // A scale the reader would refuse is not a scale here either.
    EXPECT_FALSE(Scale(8, 1, 7).IsValid());
    EXPECT_FALSE(Scale(1, 1, 7).IsValid());
    // A lone point leaves no second end, so the scale is refused.
    EXPECT_FALSE(CZaiScaleLogic(7, 0, { { 1, QString() } }).IsValid());
    // On a refused scale StepKey and CellAt answer -1 (no cell) instead of working with a zero
    // width.
    EXPECT_EQ(Scale(8, 1, 7).StepKey(-1, 1), -1);
    EXPECT_EQ(Scale(8, 1, 7).CellAt(3, 70), -1);
}

TEST(ScaleValue, FromRecordTakesTheTwoEndsFirst)
{
    CZicSlideItems items;
    items.m_nCells = 5;
    items.m_dwFlags = 0x2001;
    items.m_Points = { CListButton(10, QStringLiteral("Never")), CListButton(50, QStringLiteral("Always")),
        CListButton(30, QString()) };
    const CZaiScaleLogic s = CZaiScaleLogic::FromRecord(items);
    ASSERT_TRUE(s.IsValid());
    // Min and Max come from the first two points, even though 30 lies between them.
    EXPECT_EQ(s.Min(), 10);
    EXPECT_EQ(s.Max(), 50);
    // (50 − 10) / (5 − 1) = 10.
    EXPECT_EQ(s.Step(), 10);
    EXPECT_EQ(s.Cells(), 5);
    EXPECT_EQ(s.Flags(), 0x2001u);
    // Under these flags the unlabelled point at 30 shows its value as text, while a labelled point
    // keeps its label.
    EXPECT_EQ(s.PointLabel(s.Points()[2]), QStringLiteral("30"));
    EXPECT_EQ(s.PointLabel(s.Points()[0]), QStringLiteral("Never"));
}

// ---- keys ----

struct StepCase
{
    const char* name;
    UINT nCells;
    int nPos;
    int nDirection;
    int nExpected;
};

class ScaleArrows : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(ScaleArrows, MoveOneCellWithinTheScale)
{
    const StepCase& c = GetParam();
    // The scale 0..nCells − 1 makes every cell one unit wide, so a cell's index and its value
    // coincide.
    const CZaiScaleLogic s = Scale(c.nCells, 0, static_cast<LONG>(c.nCells) - 1);
    // From no position (-1) the first key lands beside the middle cell nCells / 2. Up goes to
    // nCells / 2 + 1, or to nCells / 2 when that would be the last cell; down goes to nCells / 2 −
    // 1. So 7 cells give 4 or 2, and 4 cells give 2 rather than 3. Later keys move one cell and
    // stop at 0 and nCells − 1.
    EXPECT_EQ(s.StepKey(c.nPos, c.nDirection), c.nExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleArrows,
    ::testing::Values(StepCase { "FirstUpGoesAboveTheMiddle", 7, -1, +1, 4 },
        StepCase { "FirstDownGoesBelowTheMiddle", 7, -1, -1, 2 },
        StepCase { "FirstUpOnTenCells", 10, -1, +1, 6 }, StepCase { "FirstDownOnTenCells", 10, -1, -1, 4 },
        StepCase { "FirstUpOnTwoCellsIsTheLastCell", 2, -1, +1, 1 },
        StepCase { "FirstDownOnTwoCellsIsTheFirst", 2, -1, -1, 0 },
        StepCase { "FirstUpOnThreeCellsStopsAtTheMiddle", 3, -1, +1, 1 },
        StepCase { "FirstUpOnFourCellsStopsBelowTheLast", 4, -1, +1, 2 },
        StepCase { "FirstUpOnFiveCells", 5, -1, +1, 3 }, StepCase { "Up", 10, 4, +1, 5 },
        StepCase { "Down", 10, 4, -1, 3 }, StepCase { "DownStopsAtTheFirstCell", 10, 0, -1, 0 },
        StepCase { "UpStopsAtTheLastCell", 10, 9, +1, 9 }),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

struct CharCase
{
    const char* name;
    UINT nCells;
    LONG lMin;
    LONG lMax;
    char16_t ch;
    bool bHandled;
    bool bBeep;
    int nCell;
};

class ScaleChars : public ::testing::TestWithParam<CharCase>
{
};

TEST_P(ScaleChars, SelectOrBeep)
{
    const CharCase& c = GetParam();
    // A digit selects the cell of its value minus the minimum: '7' on 1..7 and '9' on 3..9 both
    // give 6, and '0' on -3..3 gives 3. Digits below the minimum or above the maximum beep, as
    // does every digit on 0..20.
    const ZaiScaleKey key = Scale(c.nCells, c.lMin, c.lMax).Char(QChar(c.ch));
    EXPECT_EQ(key.bHandled, c.bHandled);
    EXPECT_EQ(key.bBeep, c.bBeep);
    EXPECT_EQ(key.nCell, c.nCell);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleChars,
    ::testing::Values(CharCase { "OneSelectsTheFirstCellOfOneToSeven", 7, 1, 7, u'1', true, false, 0 },
        CharCase { "SevenSelectsTheLastCell", 7, 1, 7, u'7', true, false, 6 },
        CharCase { "EightBeepsOnOneToSeven", 7, 1, 7, u'8', true, true, -1 },
        // Below the minimum: cell -1 would index the cells; it beeps instead.
        CharCase { "ZeroBelowTheMinimumBeeps", 7, 1, 7, u'0', true, true, -1 },
        CharCase { "TwoBelowAMinimumOfThreeBeeps", 7, 3, 9, u'2', true, true, -1 },
        CharCase { "NineOnThreeToNine", 7, 3, 9, u'9', true, false, 6 },
        CharCase { "ZeroOnAScaleFromZero", 5, 0, 4, u'0', true, false, 0 },
        CharCase { "ZeroOnANegativeScale", 7, -3, 3, u'0', true, false, 3 },
        CharCase { "ZeroToTwentyZeroBeeps", 21, 0, 20, u'0', true, true, -1 },
        CharCase { "ZeroToTwentyFiveBeeps", 21, 0, 20, u'5', true, true, -1 },
        CharCase { "ZeroToTwentyNineBeeps", 21, 0, 20, u'9', true, true, -1 },
        CharCase { "LetterBeeps", 7, 1, 7, u'a', true, true, -1 },
        CharCase { "OtherDigitBeeps", 7, 1, 7, u'\u0663', true, true, -1 },
        CharCase { "SpaceIsNotTheScales", 7, 1, 7, u' ', false, false, -1 },
        CharCase { "MinusIsNotTheScales", 7, 1, 7, u'-', false, false, -1 }),
    [](const ::testing::TestParamInfo<CharCase>& info) { return std::string(info.param.name); });

// ---- clicks ----

TEST(ScaleCells, AreEqualPartsOfTheTrack)
{
    // Seven cells over a 70-unit track are 10 units each: 0..9 is cell 0, 10 starts cell 1, and 70
    // or -1 lie outside and give -1.
    const CZaiScaleLogic s = Scale(7, 1, 7);
    EXPECT_EQ(s.CellAt(0, 70), 0);
    EXPECT_EQ(s.CellAt(9, 70), 0);
    EXPECT_EQ(s.CellAt(10, 70), 1);
    EXPECT_EQ(s.CellAt(69, 70), 6);
    EXPECT_EQ(s.CellAt(70, 70), -1);
    EXPECT_EQ(s.CellAt(-1, 70), -1);
    // Where the length does not divide, each cell starts where CellAt says it does.
    for (int nLength : { 50, 71, 333 }) {
        for (int c = 0; c < s.Cells(); ++c) {
            // For lengths 50, 71 and 333 the cells cannot all be equal. CellStart and CellAt must
            // round alike: each start maps to its own cell, the unit before it to the previous
            // cell, and each centre to its cell.
            const int nStart = s.CellStart(c, nLength);
            EXPECT_EQ(s.CellAt(nStart, nLength), c) << nLength << " " << c;
            if (c > 0) {
                EXPECT_EQ(s.CellAt(nStart - 1, nLength), c - 1) << nLength << " " << c;
            }
            EXPECT_EQ(s.CellAt(s.CellCentre(c, nLength), nLength), c);
        }
        // The start of the cell one past the last equals the length, so the cells leave no gap at
        // the track's end.
        EXPECT_EQ(s.CellStart(s.Cells(), nLength), nLength);
    }
}

// Which of the 11 cells of 0..100 with a labelled point at 25 (cell 2) show
// their number and a tick: "a" every cell, "p" the point cells 0, 2 and 10.
struct MarkCase
{
    // In the cases below, 0x400, 0x200 and 0x100 go with numbers on all, point or no cells, and
    // 0x40, 0x20 and 0x10 go with ticks on all, point or no cells.
    DWORD dwFlags;
    char chNumbers; // 'a', 'p' or '-' none
    char chTicks;
};

class ScaleMarks : public ::testing::TestWithParam<MarkCase>
{
};

TEST_P(ScaleMarks, NumbersAndTicksFollowTheirFlags)
{
    const MarkCase& c = GetParam();
    // With flags 0 the expected marks are numbers on the point cells and ticks on every cell.
    const CZaiScaleLogic s = Scale(11, 0, 100, c.dwFlags, { 25 });
    // Cells 0, 2 and 10 hold the points 0, 25 and 100. Cells 11 and -1, checked after the loop,
    // show neither mark.
    const auto expected = [](char ch, int nCell) {
        return ch == 'a' || (ch == 'p' && (nCell == 0 || nCell == 2 || nCell == 10));
    };
    for (int nCell = 0; nCell < s.Cells(); ++nCell) {
        EXPECT_EQ(s.ShowsNumber(nCell), expected(c.chNumbers, nCell)) << nCell;
        EXPECT_EQ(s.ShowsTick(nCell), expected(c.chTicks, nCell)) << nCell;
    }
    EXPECT_FALSE(s.ShowsNumber(11));
    EXPECT_FALSE(s.ShowsTick(-1));
}

INSTANTIATE_TEST_SUITE_P(Flags, ScaleMarks,
    ::testing::Values(MarkCase { 0, 'p', 'a' }, MarkCase { 0x400 | 0x40, 'a', 'a' },
        MarkCase { 0x400 | 0x20, 'a', 'p' }, MarkCase { 0x400 | 0x10, 'a', '-' },
        MarkCase { 0x200 | 0x40, 'p', 'a' }, MarkCase { 0x200 | 0x20, 'p', 'p' },
        MarkCase { 0x200 | 0x10, 'p', '-' }, MarkCase { 0x100 | 0x40, '-', 'a' },
        MarkCase { 0x100 | 0x20, '-', 'p' }, MarkCase { 0x100 | 0x10, '-', '-' }));

TEST(ScaleCells, CellNumbersMarkDigitKeysAndAnchorsWithoutTextShowTheirValueOnlyWithNumbers)
{
    // Digits name the cells of 1..7, so its numbers mark them as keys.
    EXPECT_EQ(Scale(7, 1, 7).CellNumber(2), QStringLiteral("&3"));
    // 0..20 has values that single digits cannot select, so its numbers carry no key mark.
    EXPECT_EQ(Scale(21, 0, 20).CellNumber(2), QStringLiteral("2"));
    const ZaiScalePoint bare { 7, QString() };
    // A point without text shows its value under 0x200 and nothing under 0x100; a point with text
    // keeps it either way.
    EXPECT_EQ(Scale(7, 1, 7, 0x200).PointLabel(bare), QStringLiteral("7"));
    EXPECT_EQ(Scale(7, 1, 7, 0x100).PointLabel(bare), QString());
    EXPECT_EQ(Scale(7, 1, 7, 0x100).PointLabel({ 7, QStringLiteral("Always") }), QStringLiteral("Always"));
}

// ---- placement ----

TEST(ScaleLayout, HorizontalGroupIsCentredWithTheEntryBelow)
{
    // The second argument is a height h of 20.
    const ZaiScaleRects r = CZaiScaleLayout::Place(QRect(0, 0, 400, 300), 20, 0x2000);
    // 4 at each side, 2h + 4 at the bottom: 252 high, more than 5h, so 5h centred.
    EXPECT_EQ(r.group, QRect(4, 80, 392, 100));
    EXPECT_EQ(r.entry, QRect(169, 190, 60, 20));
    // Without 0x2000 the entry rectangle is empty. In the low area that follows, 100 − 4 − 44 = 52
    // is less than 5h, so the group takes all 52 from the area's top plus 4, which is 24.
    EXPECT_TRUE(CZaiScaleLayout::Place(QRect(0, 0, 400, 300), 20, 0).entry.isEmpty());
    // A low area keeps the whole height left.
    EXPECT_EQ(CZaiScaleLayout::Place(QRect(10, 20, 400, 100), 20, 0).group, QRect(14, 24, 392, 52));
}

TEST(ScaleLayout, VerticalGroupLeavesRoomForTheEntry)
{
    // Wide: 4h + 4 from the left, entry 3h.
    const ZaiScaleRects wide = CZaiScaleLayout::Place(QRect(0, 0, 400, 200), 20, 0x2001);
    // 4h + 4 = 84 from the left leaves 400 − 84 − 4 = 312 wide, and the height is 200 − 8 = 192.
    // The entry, 3h = 60 wide, sits at the left margin.
    EXPECT_EQ(wide.group, QRect(84, 4, 312, 192));
    EXPECT_EQ(wide.entry, QRect(4, 89, 60, 20));
    // Narrow (higher than 8/10 of its width): 9h/4 + 4, entry 1.5h.
    const ZaiScaleRects narrow = CZaiScaleLayout::Place(QRect(0, 0, 200, 400), 20, 0x2001);
    // 400 is more than 8/10 of 200, so the margin is 9·20/4 + 4 = 49 and the width is 200 − 49 − 4
    // = 147; the entry shrinks to 30.
    EXPECT_EQ(narrow.group, QRect(49, 4, 147, 392));
    EXPECT_EQ(narrow.entry, QRect(4, 189, 30, 20));
    // Without 0x2000 no room is kept for an entry, and the group fills the area inside the 4-unit
    // margins.
    EXPECT_EQ(CZaiScaleLayout::Place(QRect(0, 0, 200, 400), 20, 0x1).group, QRect(4, 4, 192, 392));
}

} // namespace

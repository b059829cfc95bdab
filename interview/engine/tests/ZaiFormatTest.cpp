// Tests of CZaiFormatInfo (construction, copying, applying format items) and CZaiFormatStack.
#include "interview/engine/ZaiFormatInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies an initializer list into the vector that the constructor and ApplyCase take.
std::vector<CColorRefItem> Colours(std::initializer_list<CColorRefItem> items)
{
    return std::vector<CColorRefItem>(items);
}

void ExpectColour(const CColorRefItem& c, DWORD dwItem, COLORREF fg, COLORREF bg)
{
    EXPECT_EQ(c.m_dwItem, dwItem);
    EXPECT_EQ(c.m_crForeground, fg);
    EXPECT_EQ(c.m_crBackground, bg);
}

// The constructor copies the colour table and renumbers each copy's m_dwItem to its place. Items
// 7, 3 and 9 become 0, 1 and 2, while the colours keep their order.
TEST(CZaiFormatInfoTest, ConstructorRenumbersCopiedColours)
{
    const std::vector<CColorRefItem> given = Colours(
        { CColorRefItem(7, RGB(1, 2, 3), RGB(4, 5, 6)), CColorRefItem(3, RGB(7, 8, 9), RGB(10, 11, 12)),
            CColorRefItem(9, RGB(13, 14, 15), RGB(16, 17, 18)) });
    const CZaiFormatInfo f(500, 100, given);
    ASSERT_EQ(f.m_colors.size(), 3u);
    ExpectColour(f.m_colors[0], 0, RGB(1, 2, 3), RGB(4, 5, 6));
    ExpectColour(f.m_colors[1], 1, RGB(7, 8, 9), RGB(10, 11, 12));
    ExpectColour(f.m_colors[2], 2, RGB(13, 14, 15), RGB(16, 17, 18));
    // The caller's items are copies, not renumbered.
    EXPECT_EQ(given[0].m_dwItem, 7u);
    EXPECT_EQ(f.m_nQuestionArea, 500u);
    EXPECT_EQ(f.m_nButtonWidth, 100u);
    EXPECT_EQ(f.m_nLayout, 0);
    EXPECT_EQ(f.m_nChangesSizes, 0);
    EXPECT_EQ(f.m_nChangesColors, 0);
    EXPECT_EQ(f.m_nTexture, 0);
    // Both positions start at -1, and the layout, change marks and texture start at 0.
    EXPECT_EQ(f.m_nPosition, -1);
    EXPECT_EQ(f.m_nPendingPosition, -1);
}

CZaiFormatInfo Sample()
{
    // Every field gets a value other than its default, and one colour is changed, so a copy or
    // assignment that skips any of them fails ExpectSameWords.
    CZaiFormatInfo f(450, 120, Colours({ CColorRefItem(0), CColorRefItem(1), CColorRefItem(2) }));
    f.m_nLayout = 1;
    f.m_nChangesSizes = 1;
    f.m_nChangesColors = 1;
    f.m_nTexture = 1;
    f.m_nPosition = 17;
    f.m_nPendingPosition = 12;
    f.m_colors[2].m_crBackground = RGB(9, 9, 9);
    return f;
}

// Compares every field and each colour by Equals; the counts must match before the colours are
// walked.
void ExpectSameWords(const CZaiFormatInfo& a, const CZaiFormatInfo& b)
{
    EXPECT_EQ(a.m_nLayout, b.m_nLayout);
    EXPECT_EQ(a.m_nChangesSizes, b.m_nChangesSizes);
    EXPECT_EQ(a.m_nChangesColors, b.m_nChangesColors);
    EXPECT_EQ(a.m_nTexture, b.m_nTexture);
    EXPECT_EQ(a.m_nPosition, b.m_nPosition);
    EXPECT_EQ(a.m_nPendingPosition, b.m_nPendingPosition);
    EXPECT_EQ(a.m_nQuestionArea, b.m_nQuestionArea);
    EXPECT_EQ(a.m_nButtonWidth, b.m_nButtonWidth);
    ASSERT_EQ(a.m_colors.size(), b.m_colors.size());
    for (std::size_t i = 0; i < a.m_colors.size(); ++i)
        EXPECT_TRUE(a.m_colors[i].Equals(b.m_colors[i])) << i;
}

TEST(CZaiFormatInfoTest, CopyTakesEveryWordAndColour)
{
    const CZaiFormatInfo a = Sample();
    const CZaiFormatInfo b(a);
    ExpectSameWords(a, b);
}

TEST(CZaiFormatInfoTest, AssignmentKeepsTheColourTableInPlace)
{
    const CZaiFormatInfo saved = Sample();
    CZaiFormatInfo current(500, 100, Colours({ CColorRefItem(0), CColorRefItem(1), CColorRefItem(2) }));
    // Kept to check that assignment writes into the existing table.
    const CColorRefItem* pTable = current.m_colors.data();
    current = saved;
    ExpectSameWords(current, saved);
    // With equal counts, assignment copies into the same buffer instead of allocating a new one.
    EXPECT_EQ(current.m_colors.data(), pTable);
}

TEST(CZaiFormatInfoTest, AssignmentOfAnotherCountTakesThatCount)
{
    const CZaiFormatInfo saved = Sample();
    CZaiFormatInfo current(500, 100, Colours({ CColorRefItem(0) }));
    // A table of one entry takes the saved three entries.
    current = saved;
    ExpectSameWords(current, saved);
}

struct ApplyCase
{
    const char* name;
    // The item, then the layout, sizes, colours and texture expected after applying it.
    FormatItemFields item;
    int nLayout;
    UINT nQuestionArea;
    UINT nButtonWidth;
    std::vector<CColorRefItem> colours; // expected
    int nTexture;
};

class ApplyFormatItemTest : public ::testing::TestWithParam<ApplyCase>
{
};

// Item numbers 0..2 with distinct colours, so a write to any slot shows.
const std::vector<CColorRefItem> kStart = { CColorRefItem(0, RGB(0, 0, 0), RGB(0, 0, 1)),
    CColorRefItem(1, RGB(0, 1, 0), RGB(0, 1, 1)), CColorRefItem(2, RGB(0, 2, 0), RGB(0, 2, 1)) };

TEST_P(ApplyFormatItemTest, TakesWhatTheItemSets)
{
    const ApplyCase& c = GetParam();
    CZaiFormatInfo f(500, 100, kStart);
    // Set before applying, so the test can see that the item leaves them alone.
    f.m_nPosition = 4;
    f.m_nChangesSizes = 1;
    f.ApplyFormatItem(c.item);
    EXPECT_EQ(f.m_nLayout, c.nLayout);
    EXPECT_EQ(f.m_nQuestionArea, c.nQuestionArea);
    EXPECT_EQ(f.m_nButtonWidth, c.nButtonWidth);
    ASSERT_EQ(f.m_colors.size(), c.colours.size());
    for (std::size_t i = 0; i < c.colours.size(); ++i)
        ExpectColour(
            f.m_colors[i], c.colours[i].m_dwItem, c.colours[i].m_crForeground, c.colours[i].m_crBackground);
    EXPECT_EQ(f.m_nTexture, c.nTexture);
    // Positions and the marks are the interview's business.
    EXPECT_EQ(f.m_nPosition, 4);
    EXPECT_EQ(f.m_nChangesSizes, 1);
}

const CColorRefItem kRed(0, RGB(255, 0, 0), RGB(1, 1, 1));
const CColorRefItem kGreen(1, RGB(0, 255, 0), RGB(2, 2, 2));
const CColorRefItem kBlue(2, RGB(0, 0, 255), RGB(3, 3, 3));
const CColorRefItem kExtra(3, RGB(4, 4, 4), RGB(5, 5, 5));

// The first item field is always taken as the layout. The second lets the item's sizes in and the
// third its colours, so LayoutOnly changes neither even though it carries both. Colours are
// written in item order from slot 0, each with its own number: {kBlue, kRed} fills slots 0 and 1
// and keeps slot 2. A fourth colour is dropped. The last field sets the texture even without the
// colour mark.
INSTANTIATE_TEST_SUITE_P(Items, ApplyFormatItemTest,
    ::testing::Values(ApplyCase { "LayoutOnly", { 1, 0, 0, 300, 80, 0, { kRed, kGreen, kBlue }, 0 }, 1, 500,
                          100, kStart, 0 },
        ApplyCase { "Sizes", { 0, 1, 0, 300, 80, 0, {}, 0 }, 0, 300, 80, kStart, 0 },
        ApplyCase { "Colours", { 0, 0, 1, 300, 80, 0, { kRed, kGreen, kBlue }, 1 }, 0, 500, 100,
            { kRed, kGreen, kBlue }, 1 },
        ApplyCase { "SizesAndColours", { 2, 1, 1, 300, 80, 0, { kRed, kGreen, kBlue }, 0 }, 2, 300, 80,
            { kRed, kGreen, kBlue }, 0 },
        // Each colour's own number comes along, as the item stores it.
        ApplyCase { "ColourNumbersFromItem", { 0, 0, 1, 0, 0, 0, { kBlue, kRed }, 0 }, 0, 500, 100,
            { kBlue, kRed, kStart[2] }, 0 },
        ApplyCase { "FewerColoursLeaveTheRest", { 0, 0, 1, 0, 0, 0, { kRed }, 0 }, 0, 500, 100,
            { kRed, kStart[1], kStart[2] }, 0 },
        ApplyCase { "MoreColoursThanTheTable", { 0, 0, 1, 0, 0, 0, { kRed, kGreen, kBlue, kExtra }, 0 }, 0,
            500, 100, { kRed, kGreen, kBlue }, 0 },
        ApplyCase { "TextureWithoutColours", { 0, 0, 0, 0, 0, 0, {}, 1 }, 0, 500, 100, kStart, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CZaiFormatStackTest, HeadIsTheMostRecentCopy)
{
    CZaiFormatStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    CZaiFormatInfo current(500, 100, kStart);
    for (int nPosition : { 3, 8, 15 }) {
        current.m_nPosition = nPosition;
        // Each push copies current, so the three entries keep positions 3, 8 and 15.
        stack.AddHead(current);
    }
    // Later changes to the current format do not reach the saved copies.
    current.m_nQuestionArea = 1;
    current.m_colors[0].m_crForeground = RGB(9, 9, 9);

    ASSERT_EQ(stack.GetCount(), 3);
    // GetHead and GetAt(0) are the same entry, the latest pushed. GetAt gives nullptr outside
    // 0..count-1, as at 3 and -1.
    EXPECT_EQ(stack.GetHead()->m_nPosition, 15);
    EXPECT_EQ(stack.GetAt(0)->m_nPosition, 15);
    EXPECT_EQ(stack.GetAt(1)->m_nPosition, 8);
    EXPECT_EQ(stack.GetAt(2)->m_nPosition, 3);
    EXPECT_EQ(stack.GetAt(3), nullptr);
    EXPECT_EQ(stack.GetAt(-1), nullptr);
    EXPECT_EQ(stack.GetAt(2)->m_nQuestionArea, 500u);
    EXPECT_EQ(stack.GetAt(2)->m_colors[0].m_crForeground, kStart[0].m_crForeground);

    std::vector<int> popped;
    // RemoveHead hands the top entry over in a unique_ptr and returns nullptr once the stack is
    // empty, which ends the loop. Entries come out in the reverse of push order.
    while (std::unique_ptr<CZaiFormatInfo> p = stack.RemoveHead())
        popped.push_back(p->m_nPosition);
    EXPECT_EQ(popped, (std::vector<int> { 15, 8, 3 }));
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetHead(), nullptr);
}

TEST(CZaiFormatStackTest, PoppedFormatRestoresTheCurrentOne)
{
    CZaiFormatStack stack;
    CZaiFormatInfo current(500, 100, kStart);
    current.m_nPosition = 6;
    // The format is saved before an item changes it, then popped back.
    stack.AddHead(current);
    // This item changes the sizes, colours and texture, so every one of them must come back from
    // the saved copy.
    current.ApplyFormatItem({ 1, 1, 1, 300, 80, 0, { kRed, kGreen, kBlue }, 1 });

    const CColorRefItem* pTable = current.m_colors.data();
    // The popped entry is copied into current and freed at the end of the statement; current keeps
    // its table buffer.
    current = *stack.RemoveHead();
    EXPECT_EQ(current.m_nQuestionArea, 500u);
    EXPECT_EQ(current.m_nButtonWidth, 100u);
    EXPECT_EQ(current.m_nTexture, 0);
    EXPECT_TRUE(current.m_colors[0].Equals(kStart[0]));
    EXPECT_EQ(current.m_colors.data(), pTable);
}

TEST(CZaiFormatStackTest, RemoveAllEmptiesTheStack)
{
    CZaiFormatStack stack;
    stack.AddHead(CZaiFormatInfo(500, 100, kStart));
    stack.AddHead(CZaiFormatInfo(400, 90, kStart));
    // RemoveAll drops every entry, after which RemoveHead returns nullptr.
    stack.RemoveAll();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.RemoveHead(), nullptr);
    // Entries still on a stack that goes away are freed with it (the sanitizer checks).
    CZaiFormatStack other;
    other.AddHead(CZaiFormatInfo(500, 100, kStart));
}

} // namespace

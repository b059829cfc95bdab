// Tests of the element records and the branching choices they share.
#include "designer/model/ElementItems.h"

#include <gtest/gtest.h>

namespace {

struct BranchCase
{
    int iMode;
    UINT nCount;
    int iIndex;
};

TEST(BranchComboTest, ListIndexesMapToBranchModesBothWays)
{
    const BranchCase cases[] = {
        { BRANCH_NEXT, 0, 0 },
        { BRANCH_SKIP, 1, 1 },
        { BRANCH_SKIP, 3, 3 },
        { BRANCH_SKIP, 5, 5 },
        { BRANCH_MARKER, 0, 6 },
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.iIndex);
        EXPECT_EQ(ComboFromBranch(c.iMode, c.nCount), c.iIndex);
        int iMode = -7;
        UINT nCount = 0;
        BranchFromCombo(c.iIndex, iMode, nCount);
        EXPECT_EQ(iMode, c.iMode);
        EXPECT_EQ(nCount, c.nCount);
    }
}

TEST(BranchComboTest, CountIsKeptOutsideSkipsAndIgnoredForModesThatLackIt)
{
    // A marker or next-element branch shows its list entry whatever count it holds.
    EXPECT_EQ(ComboFromBranch(BRANCH_NEXT, 4), 0);
    EXPECT_EQ(ComboFromBranch(BRANCH_MARKER, 2), 6);

    int iMode = BRANCH_SKIP;
    UINT nCount = 3;
    BranchFromCombo(6, iMode, nCount);
    EXPECT_EQ(iMode, BRANCH_MARKER);
    EXPECT_EQ(nCount, 3u);

    // No selection (-1) or an index past the list leaves the triple as it was.
    for (int iIndex : { -1, 7 }) {
        iMode = BRANCH_SKIP;
        nCount = 2;
        BranchFromCombo(iIndex, iMode, nCount);
        EXPECT_EQ(iMode, BRANCH_SKIP);
        EXPECT_EQ(nCount, 2u);
    }
}

} // namespace

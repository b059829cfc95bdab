// Tests of the nesting bits that tables and edit checks give the rows they cover.
#include "VekDocTestUtil.h"

#include "common/BlockArray.h"
#include "designer/model/BlockDocClipboard.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDocRows.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vekdoctest;

namespace {

// A directory of element rows of the given kinds followed by the end row.
class RowsFixture : public ::testing::Test
{
protected:
    // Rebuilds the array from nothing, one entry per given kind, then appends an ITEM_END row;
    // m_nCount counts that end row, so Make({ D, D }) gives a count of 3 and Flags() prints three
    // cells.
    void Make(std::initializer_list<UINT> kinds)
    {
        // Clearing first lets one test call Make again, as the loop in the edit-check test does,
        // without the rows of the earlier call staying behind.
        m_rows.RemoveAll();
        int n = 0;
        for (UINT nType : kinds)
            m_rows.SetAtGrow(n++, new CBlockEntry(nType));
        m_rows.SetAtGrow(n++, new CBlockEntry(ITEM_END));
        m_nCount = static_cast<UINT>(n);
    }
    // A fresh CVekDocRows is built over the array and the count as they are at the moment of the
    // call, so a Rows() taken before a count change sees the old count.
    CVekDocRows Rows() { return CVekDocRows(m_rows, m_nCount); }
    // One cell per row, end row included, separated by spaces: 'T' for ROW_IN_TABLE, 'E' for
    // ROW_IN_EDIT, "TE" for both, '.' for neither; eight kinds with a table of range 3 at row 2
    // print ". . . T T T . . .".
    std::string Flags()
    {
        std::string out;
        for (UINT n = 0; n < m_nCount; ++n) {
            // Only the two nesting bits are read from attribute C, so a range held in the same
            // word on a table's or edit check's own row prints as '.'.
            const DWORD dw = m_rows.GetAt(static_cast<int>(n))->m_dwAttributeC;
            std::string cell;
            if (dw & ROW_IN_TABLE)
                cell += 'T';
            if (dw & ROW_IN_EDIT)
                cell += 'E';
            out += (out.empty() ? "" : " ") + (cell.empty() ? std::string(".") : cell);
        }
        return out;
    }
    // The order the rows helper expects: BeforeInsert gets the new entry while it is not yet in
    // the array and the old count holds, then the entry goes in, the count rises, and AfterInsert
    // runs on the new count.
    void Insert(UINT nRow, UINT nType)
    {
        auto* pEntry = new CBlockEntry(nType);
        Rows().BeforeInsert(nRow, pEntry);
        m_rows.InsertAt(static_cast<int>(nRow), pEntry);
        ++m_nCount;
        Rows().AfterInsert(nRow);
    }
    // BeforeRemove runs while the row is still in the array and counted; the entry is deleted and
    // the count lowered only afterwards.
    void Remove(UINT nRow)
    {
        Rows().BeforeRemove(nRow);
        m_rows.DeleteAt(static_cast<int>(nRow));
        --m_nCount;
    }

    // The rows under test, end row last; m_nCount is always the array's length, end row included.
    CBlockArray m_rows;
    UINT m_nCount = 0;
};

constexpr UINT D = ITEM_DATA;

// Rows 0-7 plus end row 8; range 3 on row 2 flags the three rows after it, 3 to 5, GetRange reads
// the 3 back and LastFlaggedIndex from row 3 stops at 5.
TEST_F(RowsFixture, TableAtRowTwoOfLengthThreeFlagsRowsThreeToFive)
{
    Make({ D, D, ITEM_TABLE, D, D, D, D, D });
    Rows().SetDataWord(2, 3, ROW_IN_TABLE);
    EXPECT_EQ(Flags(), ". . . T T T . . .");
    EXPECT_EQ(Rows().GetRange(2), 3u);
    EXPECT_EQ(Rows().LastFlaggedIndex(3, ROW_IN_TABLE), 5u);
}

// The range stays three rows: after Insert(4) the new row is inside and the old row 5, now 6,
// falls out; the same happens for an insert at row 3.
TEST_F(RowsFixture, InsertingInsideATableKeepsItsNumberOfRows)
{
    Make({ D, D, ITEM_TABLE, D, D, D, D, D });
    Rows().SetDataWord(2, 3, ROW_IN_TABLE);
    Insert(4, D);
    EXPECT_EQ(Flags(), ". . . T T T . . . .");
    Insert(3, D); // right after the table row: still inside
    EXPECT_EQ(Flags(), ". . . T T T . . . . .");
}

// The range ends at row 3, so a row inserted at 4 only moves the rows after it.
TEST_F(RowsFixture, InsertingAfterTheRangeLeavesItAlone)
{
    Make({ D, ITEM_TABLE, D, D, D });
    Rows().SetDataWord(1, 2, ROW_IN_TABLE);
    Insert(4, D);
    EXPECT_EQ(Flags(), ". . T T . . .");
}

// Range 2 over rows 2 and 3; once row 2 goes, the old row 4 becomes row 3 and is flagged to keep
// two rows covered.
TEST_F(RowsFixture, RemovingARowInsideATablePullsTheNextRowIn)
{
    Make({ D, ITEM_TABLE, D, D, D, D });
    Rows().SetDataWord(1, 2, ROW_IN_TABLE);
    Remove(2);
    EXPECT_EQ(Flags(), ". . T T . .");
}

// Table at 0 over rows 1 and 2; after removing row 1 only one element row is left, and the end
// row, now at 2, stays unflagged.
TEST_F(RowsFixture, RemovingInsideATableThatReachesTheEndNeverFlagsTheEndRow)
{
    Make({ ITEM_TABLE, D, D });
    Rows().SetDataWord(0, 2, ROW_IN_TABLE);
    Remove(1);
    EXPECT_EQ(Flags(), ". T .");
}

// Removing the range row leaves no flags on the rows it covered, and no other row takes them over.
TEST_F(RowsFixture, RemovingTheTableClearsItsRows)
{
    Make({ D, D, ITEM_TABLE, D, D, D, D });
    Rows().SetDataWord(2, 3, ROW_IN_TABLE);
    Remove(2);
    EXPECT_EQ(Flags(), ". . . . . . .");
}

// An entry that already holds range 2 in attribute C flags the two rows after its place, 2 and 3,
// once inserted.
TEST_F(RowsFixture, InsertingATableWithARangeFlagsTheRowsItNowCovers)
{
    Make({ D, D, D, D });
    auto* pEntry = new CBlockEntry(ITEM_TABLE);
    pEntry->m_dwAttributeC = 2;
    Rows().BeforeInsert(1, pEntry);
    m_rows.InsertAt(1, pEntry);
    ++m_nCount;
    Rows().AfterInsert(1);
    EXPECT_EQ(Flags(), ". . T T . .");
}

// The range runs from the row after the edit check up to the marker at row 3 and stops before it,
// so GetRange reports 2.
TEST_F(RowsFixture, EditCheckToNextMarkerStopsBeforeTheMarker)
{
    Make({ ITEM_EDIT, D, D, ITEM_MARKER, D });
    Rows().SetDataWord(0, DATA_TO_NEXT_MARKER, ROW_IN_EDIT);
    EXPECT_EQ(Flags(), ". E E . . .");
    EXPECT_EQ(Rows().GetRange(0), 2u);
}

// DATA_TO_NEXT_MARKER is set on every row 0-3 in turn, data rows included, and the end row at 4
// must stay clear each time; with no marker the range ends at the row before the end row.
TEST_F(RowsFixture, EditCheckToNextMarkerWithoutMarkerNeverFlagsTheEndRow)
{
    for (UINT nRow = 0; nRow < 4; ++nRow) {
        Make({ D, ITEM_EDIT, D, D });
        Rows().SetDataWord(nRow, DATA_TO_NEXT_MARKER, ROW_IN_EDIT);
        EXPECT_EQ(m_rows.GetAt(4)->m_dwAttributeC, 0u) << "row " << nRow;
    }
    Make({ D, ITEM_EDIT, D, D });
    Rows().SetDataWord(1, DATA_TO_NEXT_MARKER, ROW_IN_EDIT);
    EXPECT_EQ(Flags(), ". . E E .");
    EXPECT_EQ(Rows().GetRange(1), 2u);
}

// A length far past the count is cut at the last element row: rows 1 and 2 flagged, end row 3 not.
TEST_F(RowsFixture, ALengthBeyondTheEndStopsAtTheRowBeforeTheEndRow)
{
    Make({ ITEM_TABLE, D, D });
    Rows().SetDataWord(0, 0x0FFFFFFF, ROW_IN_TABLE);
    EXPECT_EQ(Flags(), ". T T .");
}

// Setting a smaller range on the same row clears the rows beyond it; range 0 clears them all.
TEST_F(RowsFixture, AShorterRangeClearsTheRowsItNoLongerCovers)
{
    Make({ ITEM_EDIT, D, D, D, D });
    Rows().SetDataWord(0, 4, ROW_IN_EDIT);
    Rows().SetDataWord(0, 1, ROW_IN_EDIT);
    EXPECT_EQ(Flags(), ". E . . . .");
    Rows().SetDataWord(0, 0, ROW_IN_EDIT);
    EXPECT_EQ(Flags(), ". . . . . .");
}

// Edit at 0 covers rows 1-4 and the table at 2 covers row 3, so row 2 carries E alone and row 3
// both bits.
TEST_F(RowsFixture, ATableInsideAnEditCheckKeepsBothBits)
{
    Make({ ITEM_EDIT, D, ITEM_TABLE, D, D, D });
    Rows().SetDataWord(0, 4, ROW_IN_EDIT);
    Rows().SetDataWord(2, 1, ROW_IN_TABLE);
    EXPECT_EQ(Flags(), ". E E TE E . .");
    // The table's own row keeps its place in the edit check.
    EXPECT_EQ(Rows().GetRange(0), 4u);
}

// The ranges sit in attribute C of rows 0 (4) and 2 (1); RebuildNesting must give the same flags
// as SetDataWord and drop the bits put by hand on rows 5 and 6.
TEST_F(RowsFixture, RebuildTakesTheNestingFromTheRanges)
{
    Make({ ITEM_EDIT, D, ITEM_TABLE, D, D, D });
    m_rows.GetAt(0)->m_dwAttributeC = 4;
    m_rows.GetAt(2)->m_dwAttributeC = 1;
    // Stale bits from old row headers go.
    m_rows.GetAt(5)->m_dwAttributeC = ROW_IN_TABLE;
    m_rows.GetAt(6)->m_dwAttributeC = ROW_IN_EDIT;
    Rows().RebuildNesting();
    EXPECT_EQ(Flags(), ". E E TE E . .");
}

// ---- through the document ----

TEST(VekDocNestingTest, TableRowsKeepTheirCountThroughInsertAndRemove)
{
    // The scripted prompt logs every prompt during the test, which lets the last check show that
    // deleting the table asked nothing.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    auto pDoc = NewDoc();
    for (UINT n = 0; n < 6; ++n)
        AddRow(*pDoc, n, ITEM_DATA, n);
    AddRow(*pDoc, 2, ITEM_TABLE, 100, 3);
    // The table row sits at index 2 and the three rows after it are flagged.
    EXPECT_EQ(Nesting(*pDoc), ". . . T T T . .");

    AddRow(*pDoc, 4, ITEM_DATA, 200);
    EXPECT_EQ(Nesting(*pDoc), ". . . T T T . . .");

    ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(2, false, false));
    ASSERT_TRUE(pDoc->DeleteActiveSelection());
    // One cell fewer and no flags: the table row was removed and its rows left no table behind.
    EXPECT_EQ(Nesting(*pDoc), ". . . . . . . .");
    EXPECT_TRUE(prompt.Log().isEmpty());
}

TEST(VekDocNestingTest, RangesAndNestingSurviveSaveAndReopen)
{
    auto pDoc = NewDoc();
    for (UINT n = 0; n < 5; ++n)
        AddRow(*pDoc, n, ITEM_DATA, n);
    // The edit check runs to the next marker, which is only added at row 6 afterwards; the
    // expected flags show it then covers rows 1 to 5.
    AddRow(*pDoc, 0, ITEM_EDIT, 50, DATA_TO_NEXT_MARKER);
    AddRow(*pDoc, 2, ITEM_TABLE, 60, 2);
    AddRow(*pDoc, 6, ITEM_MARKER, 70);
    // The marker came after the edit check's range was set; it covers all five rows.
    const std::string expected = ". E E TE TE E . . .";
    ASSERT_EQ(Nesting(*pDoc), expected);

    auto pAgain = SaveAndReopen(*pDoc);
    EXPECT_EQ(Nesting(*pAgain), expected);
    // After reopening, row 0's range reads as 5, the count of rows it covers, and row 2's as 2.
    EXPECT_EQ(pAgain->GetRowFlags(0) & ROW_RANGE_MASK, 5u);
    EXPECT_EQ(pAgain->GetRowFlags(2) & ROW_RANGE_MASK, 2u);
    EXPECT_TRUE(pAgain->IsInTable(3));
    EXPECT_FALSE(pAgain->IsInTable(5));
}

TEST(VekDocNestingTest, UndoOfADeletedTableBringsItsRangeBack)
{
    auto pDoc = NewDoc();
    for (UINT n = 0; n < 5; ++n)
        AddRow(*pDoc, n, ITEM_DATA, n);
    AddRow(*pDoc, 1, ITEM_TABLE, 60, 2);
    ASSERT_EQ(Nesting(*pDoc), ". . T T . . .");
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(1, false, false));
    ASSERT_TRUE(pDoc->DeleteActiveSelection());
    ASSERT_EQ(Nesting(*pDoc), ". . . . . .");
    ASSERT_TRUE(pDoc->DoUndo());
    EXPECT_EQ(Nesting(*pDoc), ". . T T . . .");
}

// Deleting rows at the end of a table leaves fewer rows than its range; undoing the
// delete must flag the rows as the range says, the way opening the file does.
TEST(VekDocNestingTest, UndoOfRowsDeletedInsideATableGivesTheFlagsOfTheFile)
{
    struct Case
    {
        UINT nType;
        UINT nFirst, nLast; // the rows deleted
    };
    // Rows 0-2 data, the range row at 3 covering 4 and 5, end row 6; each case deletes rows at the
    // end of that range.
    const Case cases[]
        = { { ITEM_TABLE, 4, 5 }, { ITEM_EDIT, 4, 5 }, { ITEM_TABLE, 4, 4 }, { ITEM_TABLE, 5, 5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.nType << " rows " << c.nFirst << "-" << c.nLast);
        auto pDoc = NewDoc();
        for (UINT n = 0; n < 5; ++n)
            AddRow(*pDoc, n, ITEM_DATA, n);
        AddRow(*pDoc, 3, c.nType, 60, 2);
        const std::string before = Nesting(*pDoc);
        ASSERT_TRUE(pDoc->ChangeSelectionToRow(c.nFirst, false, false));
        ASSERT_TRUE(pDoc->ChangeSelectionToRow(c.nLast, true, false));
        ASSERT_TRUE(pDoc->DeleteActiveSelection());
        EXPECT_EQ(Nesting(*pDoc), Nesting(*SaveAndReopen(*pDoc)));
        for (UINT n = c.nFirst; n <= c.nLast; ++n) {
            // One undo per deleted row; after each, the flags must match what a save and reopen
            // gives, and after the last they must equal the flags from before the delete.
            ASSERT_TRUE(pDoc->DoUndo());
            EXPECT_EQ(Nesting(*pDoc), Nesting(*SaveAndReopen(*pDoc))) << "after undo " << n - c.nFirst + 1;
        }
        EXPECT_EQ(Nesting(*pDoc), before);
        ASSERT_TRUE(pDoc->DoRedo());
        EXPECT_EQ(Nesting(*pDoc), Nesting(*SaveAndReopen(*pDoc))) << "after redo";
    }
}

// Pasting rows into a table or edit check whose range runs past the rows that are
// left must flag them as the range says, the way opening the file does.
TEST(VekDocNestingTest, PasteIntoARangeThatRunsPastTheLastRowGivesTheFlagsOfTheFile)
{
    CMemClipboard clip;
    // The memory clipboard serves DoCopy and DoPaste here; the one in place before is put back at
    // the end.
    CBlockClipboard* pPrevious = SetBlockClipboard(&clip);
    for (UINT nType : { ITEM_TABLE, ITEM_EDIT }) {
        SCOPED_TRACE(testing::Message() << "type " << nType);
        auto pDoc = NewDoc();
        for (UINT n = 0; n < 5; ++n)
            AddRow(*pDoc, n, ITEM_DATA, n);
        // Rows 0-3 data, the range row at 4 and row 5 the only element row after it, though the
        // range is 3.
        AddRow(*pDoc, 4, nType, 60, 3); // covers row 5 and claims two rows that are not there
        ASSERT_EQ(Nesting(*pDoc), Nesting(*SaveAndReopen(*pDoc)));
        ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
        ASSERT_TRUE(pDoc->ChangeSelectionToRow(1, true, false));
        ASSERT_TRUE(pDoc->DoCopy());
        // Rows 0 and 1 are copied and pasted at row 5, inside the range.
        ASSERT_TRUE(pDoc->ChangeSelectionToRow(5, false, false));
        ASSERT_TRUE(pDoc->DoPaste());
        EXPECT_EQ(Nesting(*pDoc), Nesting(*SaveAndReopen(*pDoc))) << "after paste";
        ASSERT_TRUE(pDoc->DoUndo());
        EXPECT_EQ(Nesting(*pDoc), Nesting(*SaveAndReopen(*pDoc))) << "after undo";
        ASSERT_TRUE(pDoc->DoRedo());
        EXPECT_EQ(Nesting(*pDoc), Nesting(*SaveAndReopen(*pDoc))) << "after redo";
    }
    SetBlockClipboard(pPrevious);
}

// Storing a table's or edit check's record sets the row's range from it, as the
// element pages store it: the rows covered follow the record, and the range goes
// with the row through reopening, undo and an insertion after a short range.
TEST(VekDocNestingTest, StoringATableOrEditRecordSetsTheRangeItGives)
{
    struct Case
    {
        const char* name;
        UINT nType;
        std::function<void(CElementItems&)> fill;
        // Nine cells: the new record's row at 2, the marker at 6, end row last.
        std::string expected; // rows: D D <range row> D D D M D
    };
    // A table of two covers rows 3-4; skipping three and branching to marker M1 at row 6 both
    // cover rows 3-5; branch mode 3 with count 2 covers nothing.
    const Case cases[] = {
        { "table of two", ITEM_TABLE, [](CElementItems& r) { static_cast<CTableItems&>(r).m_nElements = 2; },
            ". . . T T . . . ." },
        { "edit skipping three", ITEM_EDIT,
            [](CElementItems& r) {
                auto& e = static_cast<CEditItems&>(r);
                e.m_iBranchMode = BRANCH_SKIP;
                e.m_nBranchCount = 3;
            },
            ". . . E E E . . ." },
        { "edit to a marker", ITEM_EDIT,
            [](CElementItems& r) {
                auto& e = static_cast<CEditItems&>(r);
                e.m_iBranchMode = BRANCH_MARKER;
                e.m_strMarker = QStringLiteral("M1");
            },
            ". . . E E E . . ." },
        { "edit looping back", ITEM_EDIT,
            [](CElementItems& r) {
                auto& e = static_cast<CEditItems&>(r);
                e.m_iBranchMode = 3;
                e.m_nBranchCount = 2;
            },
            ". . . . . . . . ." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pDoc = NewDoc();
        for (UINT n = 0; n < 5; ++n)
            AddRow(*pDoc, n, ITEM_DATA, n);
        AddRow(*pDoc, 5, ITEM_MARKER, 50);
        AddRow(*pDoc, 6, ITEM_DATA, 60);
        ASSERT_TRUE(pDoc->ChangeSelectionToRow(2, false, false));
        // Inserting at the selected row 2 pushes the marker from 5 to 6; the record written next
        // goes to that new row.
        ASSERT_TRUE(pDoc->InsertAtActive(c.nType));
        std::unique_ptr<CElementItems> pItems = pDoc->NewElementItems(c.nType, false);
        ASSERT_NE(pItems, nullptr);
        c.fill(*pItems);
        ASSERT_TRUE(pDoc->WriteElement(pItems.get()));
        EXPECT_EQ(Nesting(*pDoc), c.expected);
        EXPECT_EQ(Nesting(*SaveAndReopen(*pDoc)), c.expected);

        // Edited again to cover nothing, and that edit undone.
        std::unique_ptr<CElementItems> pAgain = pDoc->ReadElement(2);
        ASSERT_NE(pAgain, nullptr);
        // Zero elements or branch mode 0 should give a range that covers no row.
        if (auto* pTable = dynamic_cast<CTableItems*>(pAgain.get()))
            pTable->m_nElements = 0;
        else
            static_cast<CEditItems&>(*pAgain).m_iBranchMode = 0;
        bool bWritten = false;
        ASSERT_TRUE(pDoc->WriteElement(pAgain.get(), &bWritten));
        EXPECT_EQ(Nesting(*pDoc), ". . . . . . . . .");
        // The undo is checked only when the write reports that it stored the record.
        if (bWritten) {
            ASSERT_TRUE(pDoc->DoUndo());
            EXPECT_EQ(Nesting(*pDoc), c.expected);
        }
    }
}

// A table made before the elements it holds: the rows added after it join it.
TEST(VekDocNestingTest, RowsAddedAfterATableOfTheEndJoinIt)
{
    auto pDoc = NewDoc();
    AddRow(*pDoc, 0, ITEM_DATA, 0);
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(1, false, false));
    ASSERT_TRUE(pDoc->InsertAtActive(ITEM_TABLE));
    std::unique_ptr<CElementItems> pTable = pDoc->NewElementItems(ITEM_TABLE, false);
    static_cast<CTableItems&>(*pTable).m_nElements = 2;
    ASSERT_TRUE(pDoc->WriteElement(pTable.get()));
    // Only the end row follows the table, so no row is flagged yet; the three rows added after it
    // fill the range of 2, rows 2 and 3, while row 4 stays out.
    EXPECT_EQ(Nesting(*pDoc), ". . .");
    AddRow(*pDoc, 2, ITEM_DATA, 2);
    AddRow(*pDoc, 3, ITEM_DATA, 3);
    AddRow(*pDoc, 4, ITEM_DATA, 4);
    EXPECT_EQ(Nesting(*pDoc), ". . T T . .");
    EXPECT_EQ(Nesting(*SaveAndReopen(*pDoc)), ". . T T . .");
    EXPECT_TRUE(pDoc->IsInTable(2));
}

// One indent case: the row's kind, the nesting bits to set on it, and the indent expected.
struct IndentCase
{
    const char* name;
    UINT nType;
    DWORD dwFlags;
    int nIndent;
};

class IndentTest : public ::testing::TestWithParam<IndentCase>
{
};

TEST_P(IndentTest, IndentFollowsKindAndNesting)
{
    const IndentCase& c = GetParam();
    auto pDoc = NewDoc();
    AddRow(*pDoc, 0, c.nType, 1);
    // The bits go straight into row 0's attribute C, with no range behind them.
    pDoc->GetRowDirectory().GetAt(0)->m_dwAttributeC = c.dwFlags;
    // A data row indents 3, and 2 more for each nesting bit: 5 with one, 7 with both; the marker
    // and section rows give 0 whatever their bits.
    EXPECT_EQ(pDoc->GetIndent(0), c.nIndent);
    // Row 1 is the end row that follows the single added row.
    EXPECT_EQ(pDoc->GetIndent(1), 0); // the end row
}

// The last argument names each case after its name field, such as InTable.
INSTANTIATE_TEST_SUITE_P(Rows, IndentTest,
    ::testing::Values(IndentCase { "Plain", ITEM_DATA, 0, 3 },
        IndentCase { "InTable", ITEM_DATA, ROW_IN_TABLE, 5 },
        IndentCase { "InEdit", ITEM_DATA, ROW_IN_EDIT, 5 },
        IndentCase { "InBoth", ITEM_DATA, ROW_IN_TABLE | ROW_IN_EDIT, 7 },
        IndentCase { "Marker", ITEM_MARKER, ROW_IN_TABLE, 0 }, IndentCase { "Section", ITEM_SECTION, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

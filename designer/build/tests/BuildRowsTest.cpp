// Tests of the builds' row walk: table expansion in both arrangements, numbering, branch distances,
// NEXTCAT, the item-start table with its redirection entries, the preview's clamp and applicability.
#include "designer/build/BuildRows.h"
#include "designer/build/BuildMessages.h"
#include "designer/model/ElementItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vekdoctest;

namespace {

CBuildRowInfo Row(UINT nKind)
{
    CBuildRowInfo info;
    info.nKind = nKind;
    return info;
}

CBuildRowInfo TableRow(UINT nLast, WORD wSequence, const char* cats)
{
    CBuildRowInfo info;
    info.nKind = ITEM_TABLE;
    info.nTableLast = nLast;
    info.wSequence = wSequence;
    info.strCategories = QString::fromLatin1(cats);
    return info;
}

// The visits as "row" or "row+category", blank separated.
std::string Walk(const CBuildRows& rows)
{
    std::string out;
    for (const CBuildStep& step : rows.Steps()) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(step.nRow);
        if (step.InTable())
            out += step.chCategory.toLatin1();
    }
    return out;
}

// Every visit of a data, skip or edit row produces one item.
void NumberOnePerElement(CBuildRows& rows)
{
    for (size_t i = 0; i < rows.StepCount(); ++i) {
        const UINT nKind = rows.Step(i).nKind;
        rows.SetItems(i, nKind == ITEM_DATA || nKind == ITEM_SKIP || nKind == ITEM_EDIT ? 1 : 0);
    }
}

size_t StepOf(const CBuildRows& rows, UINT nRow, char chCat = 0)
{
    for (size_t i = 0; i < rows.StepCount(); ++i)
        if (rows.Step(i).nRow == nRow && (chCat == 0 || rows.Step(i).chCategory == QLatin1Char(chCat)))
            return i;
    ADD_FAILURE() << "no visit of row " << nRow;
    return 0;
}

// data, table(3 rows, A B), data e1, data e2, data e3, data
std::vector<CBuildRowInfo> TableSpec(WORD wSequence)
{
    return { Row(ITEM_DATA), TableRow(4, wSequence, "AB"), Row(ITEM_DATA), Row(ITEM_DATA), Row(ITEM_DATA),
        Row(ITEM_DATA) };
}

TEST(BuildRowsTest, ArrangementDecidesTheOrderOfVisits)
{
    struct Case
    {
        WORD wSequence;
        bool bCategoriesFirst;
        const char* walk;
    };
    const Case cases[] = {
        { CTableItems::SEQ_COLUMN_FIRST, true, "0 1 2A 3A 4A 2B 3B 4B 5" },
        { CTableItems::SEQ_ELEMENT_PER_COLUMN, true, "0 1 2A 3A 4A 2B 3B 4B 5" },
        { 0, false, "0 1 2A 2B 3A 3B 4A 4B 5" },
        { CTableItems::SEQ_COLUMN_FIRST | CTableItems::SEQ_ELEMENT_PER_COLUMN, false,
            "0 1 2A 2B 3A 3B 4A 4B 5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wSequence);
        EXPECT_EQ(CBuildRows::CategoriesFirst(c.wSequence), c.bCategoriesFirst);
        CBuildRows rows;
        rows.Expand(TableSpec(c.wSequence));
        EXPECT_EQ(Walk(rows), c.walk);
        EXPECT_EQ(rows.RowCount(), 6u);
    }
}

TEST(BuildRowsTest, CategoriesFirstPassesAndNextCat)
{
    CBuildRows rows;
    rows.Expand(TableSpec(CTableItems::SEQ_COLUMN_FIRST));
    NumberOnePerElement(rows);
    // Items: 0 row0, 1 e1A, 2 e2A, 3 e3A, 4 e1B, 5 e2B, 6 e3B, 7 row5.
    EXPECT_EQ(rows.ItemCount(), 8u);
    const size_t iE2A = StepOf(rows, 3, 'A');
    EXPECT_EQ(rows.ItemStart(iE2A), 2u);
    EXPECT_EQ(rows.BranchIC(iE2A, CBuildRows::NextCat(), {}), 2);
    EXPECT_EQ(rows.BranchIC(StepOf(rows, 3, 'B'), QStringLiteral("nextcat"), {}), 2);
    // The last pass ends at the row after the table.
    EXPECT_EQ(rows.BranchIC(StepOf(rows, 4, 'B'), CBuildRows::NextCat(), {}), 1);
    // A skip of one element stays in its pass; one past the table's end is the
    // end of the pass.
    EXPECT_EQ(rows.BranchIC(StepOf(rows, 2, 'B'), 1), 2);
    EXPECT_EQ(rows.BranchIC(StepOf(rows, 3, 'A'), 1), 2);
    // Looping back to the table's own row starts the current pass again.
    EXPECT_EQ(rows.BranchIC(StepOf(rows, 4, 'B'), CBuildRows::LoopBackCount(3)), -2);
    EXPECT_EQ(rows.CategoryDistance(iE2A), 2);
    EXPECT_EQ(rows.CategoryDistance(StepOf(rows, 0)), -1);
    // Only the first visit of a further pass repeats the table's format.
    std::string further;
    for (const CBuildStep& step : rows.Steps())
        if (step.bFurtherPass)
            further += std::to_string(step.nRow) + step.chCategory.toLatin1();
    EXPECT_EQ(further, "2B");
    EXPECT_EQ(rows.Step(iE2A).CategoryOffset(), 1);
    EXPECT_EQ(rows.Step(StepOf(rows, 3, 'B')).CategoryOffset(), 2);
}

TEST(BuildRowsTest, ItemStartTableRedirectsTablesToTheirPasses)
{
    CBuildRows rows;
    rows.Expand(TableSpec(CTableItems::SEQ_COLUMN_FIRST));
    NumberOnePerElement(rows);
    const std::vector<UINT> table = rows.StartTable();
    // Six rows and the end row, then one entry per pass.
    ASSERT_EQ(table.size(), 7u + 2u);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], CBuildRows::REDIRECT + 0);
    EXPECT_EQ(table[2], 1u);
    EXPECT_EQ(table[5], 7u);
    EXPECT_EQ(table[6], 8u);
    EXPECT_EQ(table[7], 1u); // pass A
    EXPECT_EQ(table[8], 4u); // pass B
}

TEST(BuildRowsTest, RowsByCategoryBranchPerRow)
{
    CBuildRows rows;
    rows.Expand(TableSpec(0));
    NumberOnePerElement(rows);
    // Items: 0 row0, 1 e1A, 2 e1B, 3 e2A, 4 e2B, 5 e3A, 6 e3B, 7 row5.
    EXPECT_EQ(rows.BranchIC(StepOf(rows, 2, 'A'), 1), 4);
    EXPECT_EQ(rows.BranchIC(StepOf(rows, 2, 'B'), 1), 3);
    EXPECT_EQ(rows.BranchIC(StepOf(rows, 2, 'A'), CBuildRows::NextCat(), {}), 1);
    EXPECT_EQ(rows.StartTable().size(), 7u);
}

TEST(BuildRowsTest, DistancesCountOnlyTheItemsWritten)
{
    // data, data (no item in this build), skip, marker, data, data
    CBuildRows rows;
    rows.Expand(
        { Row(ITEM_DATA), Row(ITEM_DATA), Row(ITEM_SKIP), Row(ITEM_MARKER), Row(ITEM_DATA), Row(ITEM_DATA) });
    NumberOnePerElement(rows);
    rows.SetItems(1, 0);
    rows.SetItems(4, 3); // a keypad date of three parts
    const QMap<QString, UINT> markers { { QStringLiteral("M1"), 3 } };
    EXPECT_EQ(rows.BranchIC(0, 0), 1);
    EXPECT_EQ(rows.BranchIC(0, 1), 1); // over the element that wrote nothing
    EXPECT_EQ(rows.BranchIC(0, 2), 2);
    EXPECT_EQ(rows.BranchIC(4, 0), 3);
    EXPECT_EQ(rows.BranchIC(0, QStringLiteral(" m1 "), markers), 2);
    EXPECT_EQ(rows.BranchIC(0, QStringLiteral("NOWHERE"), markers), 1);
    // Loops back of n elements.
    for (UINT n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CBuildRows::LoopBackCount(n), -static_cast<int>(n) - 1);
    }
    EXPECT_EQ(rows.BranchIC(5, CBuildRows::LoopBackCount(1)), -3);
    EXPECT_EQ(rows.BranchIC(5, CBuildRows::LoopBackCount(3)), -4);
    EXPECT_EQ(rows.BranchIC(5, CBuildRows::LoopBackCount(9)), -5); // no further than the first row
    EXPECT_EQ(rows.BranchIC(5, 7), 1); // no further than the end
    // The preview stops every branch at the row after its last row.
    EXPECT_EQ(rows.BranchIC(0, 4, 2u), 2);
    EXPECT_EQ(rows.BranchIC(0, QStringLiteral("M1"), markers, 1u), 1);
}

// Starts asked for between the counts, as the first pass asks, follow every
// count given since, an earlier visit's too; a new expansion starts again.
TEST(BuildRowsTest, StartsFollowCountsGivenInAnyOrder)
{
    CBuildRows rows;
    rows.Expand({ Row(ITEM_DATA), Row(ITEM_DATA), Row(ITEM_DATA), Row(ITEM_DATA), Row(ITEM_DATA) });
    ASSERT_EQ(rows.StepCount(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rows.ItemStart(i), static_cast<UINT>(2 * i));
        rows.SetItems(i, 2);
    }
    EXPECT_EQ(rows.ItemCount(), 10u);
    rows.SetItems(1, 5);
    EXPECT_EQ(rows.ItemStart(1), 2u);
    EXPECT_EQ(rows.ItemStart(2), 7u);
    EXPECT_EQ(rows.ItemStart(4), 11u);
    rows.SetItems(3, 0);
    EXPECT_EQ(rows.ItemStart(2), 7u);
    EXPECT_EQ(rows.ItemStart(4), 9u);
    EXPECT_EQ(rows.ItemStart(9), 11u); // past the last visit: the count
    rows.Expand({ Row(ITEM_DATA), Row(ITEM_DATA), Row(ITEM_DATA), Row(ITEM_DATA), Row(ITEM_DATA) });
    EXPECT_EQ(rows.ItemCount(), 0u);
    rows.SetItems(0, 1);
    EXPECT_EQ(rows.ItemStart(5), 1u);
}

TEST(BuildRowsTest, ApplicabilityByModeAndCategory)
{
    CApplItems appl;
    appl.m_arrModes = { 1, 1, 0, 0, 1, 0, 0, 0 };
    CBuildStep outside;
    CBuildStep inA;
    inA.iCategory = 0;
    inA.chCategory = QLatin1Char('A');
    CBuildStep inB = inA;
    inB.chCategory = QLatin1Char('B');
    EXPECT_TRUE(CBuildRows::AppliesTo(appl, 3, outside));
    EXPECT_FALSE(CBuildRows::AppliesTo(appl, 4, outside));
    EXPECT_FALSE(CBuildRows::AppliesTo(appl, 21, outside));
    appl.m_arrModes[3] = 1;
    EXPECT_TRUE(CBuildRows::AppliesTo(appl, 21, outside));
    appl.m_iCatMode = 1;
    appl.m_strCategories = QStringLiteral("a, c");
    EXPECT_FALSE(CBuildRows::AppliesTo(appl, 3, inA));
    EXPECT_TRUE(CBuildRows::AppliesTo(appl, 3, inB));
    appl.m_iCatMode = 2;
    EXPECT_TRUE(CBuildRows::AppliesTo(appl, 3, inA));
    EXPECT_FALSE(CBuildRows::AppliesTo(appl, 3, inB));
    EXPECT_TRUE(CBuildRows::AppliesTo(appl, 3, outside));
    EXPECT_EQ(CBuildRows::ReplaceCat(QStringLiteral("Q&C and &c.wav"), QLatin1Char('B')),
        QStringLiteral("QB and B.wav"));
    EXPECT_EQ(CBuildRows::ReplaceCat(QStringLiteral("Q&C"), QChar()), QStringLiteral("Q&C"));
}

TEST(BuildRowsTest, ExpandsTheDocumentsTables)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    const auto add = [&](UINT nKind, const std::function<void(CElementItems&)>& edit = {}) {
        const UINT nRow = pDoc->GetElementCount();
        EXPECT_TRUE(pDoc->ChangeSelectionToRow(nRow, false, false));
        EXPECT_TRUE(pDoc->InsertAtActive(nKind));
        std::unique_ptr<CElementItems> pItems = pDoc->ReadElement(nRow);
        if (edit)
            edit(*pItems);
        pDoc->SetActiveRow(nRow);
        EXPECT_TRUE(pDoc->WriteElement(pItems.get()));
        return nRow;
    };
    add(ITEM_DATA);
    const UINT nTable = add(ITEM_TABLE, [](CElementItems& items) {
        auto& table = static_cast<CTableItems&>(items);
        table.m_wSequence = CTableItems::SEQ_COLUMN_FIRST;
        table.m_arrItems.resize(2);
        for (size_t i = 0; i < 2; ++i) {
            table.m_arrItems[i].Init(table.m_arrLCIDs.GetSize());
            table.m_arrItems[i].m_chSuffix = QLatin1Char(i == 0 ? 'X' : 'Y');
        }
    });
    add(ITEM_DATA);
    add(ITEM_SKIP);
    add(ITEM_DATA);
    pDoc->SetDataWord(nTable, 2, ROW_IN_TABLE);

    CBuildRows rows;
    UINT nBad = 99;
    ASSERT_TRUE(rows.Expand(*pDoc, &nBad));
    EXPECT_EQ(nBad, 99u);
    EXPECT_EQ(Walk(rows), "0 1 2X 3X 2Y 3Y 4");
    EXPECT_EQ(rows.Step(2).iTableRow, 1);
    EXPECT_EQ(rows.Step(2).iPass, 0);
    EXPECT_EQ(rows.Step(4).iPass, 1);
}

TEST(BuildRowsTest, MessagesFillTheirPlaceholder)
{
    EXPECT_EQ(buildmsg::Format(buildmsg::MSG_BAD_ELEMENT, QStringLiteral("7")),
        QStringLiteral("The specifications for Element 7 cannot be read.  No products can be created."));
    EXPECT_EQ(buildmsg::Format(271, QStringLiteral("/x/A.MUR")),
        QStringLiteral("Cannot create the interview control file /x/A.MUR."));
    EXPECT_TRUE(buildmsg::Get(1).isEmpty());
}

} // namespace

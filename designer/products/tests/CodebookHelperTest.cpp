// Tests of the product bookkeeping: skip sections, branch targets, table skip labels, column widths and the
// codebook's style sheet.
#include "designer/products/CodebookHelper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CodebookHelperTest, SkipTypeFollowsTheOpenSections)
{
    struct Case
    {
        std::vector<UINT> types;
        int iExpected;
    };
    // Each case opens the listed section types from element 2 to 10 on a fresh helper. No section
    // gives -1, and sections of one type give that type even when repeated. Types 0 and 1 together
    // give 2.
    const Case cases[] = { { {}, -1 }, { { 0 }, 0 }, { { 1 }, 1 }, { { 0, 1 }, 2 }, { { 1, 1 }, 1 } };
    for (const Case& c : cases) {
        CCodebookHelper helper;
        for (const UINT nType : c.types)
            helper.SetSkip(2, 10, nType, true);
        // The streamed size names the failing case, since the cases differ in how many sections
        // they open.
        EXPECT_EQ(helper.GetSkipType(), c.iExpected) << c.types.size();
    }
}

TEST(CodebookHelperTest, SkipToItselfOrBackwardOpensNoSection)
{
    CCodebookHelper helper;
    // A target equal to the source (5 to 5) and a target behind it (5 to 2) both leave the helper
    // outside any skip.
    helper.SetSkip(5, 5, 0, true);
    helper.SetSkip(5, 2, 0, true);
    EXPECT_FALSE(helper.InSkip());
    EXPECT_EQ(helper.GetSkipType(), -1);
    EXPECT_TRUE(helper.Sections().empty());
}

TEST(CodebookHelperTest, ForwardSectionCoversTheElementsUpToItsTarget)
{
    CCodebookHelper helper;
    // The section runs from 3 to 7 with type 1. Elements 4 and 6 lie inside it, and reaching the
    // target 7 closes it, so the type falls back to -1.
    helper.SetSkip(3, 7, 1, false);
    EXPECT_TRUE(helper.CheckSkipStatus(4));
    EXPECT_TRUE(helper.CheckSkipStatus(6));
    // With the last argument false, ReplaceValues reports false while the section is open.
    EXPECT_FALSE(helper.ReplaceValues());
    EXPECT_EQ(helper.GetSkipType(), 1);
    EXPECT_FALSE(helper.CheckSkipStatus(7));
    EXPECT_EQ(helper.GetSkipType(), -1);
    // Going back before the first element (a table's next category) closes it too.
    helper.SetSkip(3, 7, 0, true);
    EXPECT_FALSE(helper.CheckSkipStatus(2));
}

TEST(CodebookHelperTest, BranchQxCountsPastTheSkipForward)
{
    // A forward count steps past the skipped elements: 4 with 2 lands on 4 + 2 + 1 = 7. A count of
    // -2 gives 4 - 2 = 2, and 0 stays on 4.
    EXPECT_EQ(BranchQx(4u, 2), 7u);
    EXPECT_EQ(BranchQx(4u, -2), 2u);
    EXPECT_EQ(BranchQx(4u, 0), 4u);
    QMap<QString, UINT> markers { { QStringLiteral("END1"), 9u } };
    // A marker name is matched after trimming and without regard to case, so " end1 " finds END1
    // at 9. An unknown name gives -1.
    EXPECT_EQ(BranchQx(markers, QStringLiteral(" end1 ")), 9);
    EXPECT_EQ(BranchQx(markers, QStringLiteral("nope")), -1);
}

TEST(CodebookHelperTest, CheckAllLengthNeedsTwoDigitsForLongLists)
{
    // Without the flag, ten entries need two digits and nine fit in one. With the flag, seven
    // already need two and six fit in one.
    EXPECT_EQ(CheckAllLength(10, false), 2u);
    EXPECT_EQ(CheckAllLength(9, false), 1u);
    EXPECT_EQ(CheckAllLength(7, true), 2u);
    EXPECT_EQ(CheckAllLength(6, true), 1u);
    EXPECT_EQ(CheckAllLength(7, false), 1u);
}

TEST(CodebookHelperTest, TableSkipLabelsNumberOnOrTakeTheLetter)
{
    // A plain label numbers on by the step: 4, 6, 8 for three categories. A label with &C takes
    // each category's letter instead.
    EXPECT_EQ(TableSkipLabels(QStringLiteral("Skip-4"), false, QStringLiteral("ABC"), 2),
        (QStringList { QStringLiteral("Skip-4"), QStringLiteral("Skip-6"), QStringLiteral("Skip-8") }));
    EXPECT_EQ(TableSkipLabels(QStringLiteral("Go&C"), true, QStringLiteral("ABC"), 0),
        (QStringList { QStringLiteral("GoA"), QStringLiteral("GoB"), QStringLiteral("GoC") }));
}

TEST(CodebookHelperTest, QuestionColumnIsCappedAndRounded)
{
    for (const int w : { 0, 45, 90, 700, 1440, 5000 }) {
        const int capped = std::min(w, 1440);
        // Worked: 45 stays 45 and gives ((135 / 90) + 1) * 90 = 180. 5000 is capped to 1440 and
        // gives (17 + 1) * 90 = 1620.
        EXPECT_EQ(QuestionColumnWidth(w), static_cast<UINT>(((capped + 90) / 90 + 1) * 90)) << w;
    }
    EXPECT_EQ(QuestionColumnWidth(5000), 1620u);
}

TEST(CodebookHelperTest, ColumnsTakeTheSmallerCodeColumn)
{
    // The code column is the smaller of 5040 and Q + 3 * V. So 900 + 4200 = 5100 gives 5040, and
    // 900 + 3000 = 3900 stays 3900.
    CCodebookColumns c = CCodebookColumns::Make(900, 1400);
    EXPECT_EQ(c.C, 5040u);
    c = CCodebookColumns::Make(900, 1000);
    EXPECT_EQ(c.C, 3900u);
}

TEST(CodebookHelperTest, StyleSheetIsWrittenByteForByte)
{
    const CCodebookColumns c = CCodebookColumns::Make(900, 1000);
    // Question indents by Q, Variable hangs V from Q + V, and Values hangs the whole code column
    // C. Every style line after the first ends in CR LF.
    const QString expected = QStringLiteral(
        "{\\stylesheet{\\fs20 \\sbasedon222\\snext0{\\*\\keycode \\shift\\ctrl n} Normal;}"
        "{\\s1\\sa60\\sb60\\keep\\keepn\\fi-900\\li900\\fs20\\tx0 \\sbasedon0\\snext1 Question;}\r\n"
        "{\\s2\\sa60\\sb60\\keep\\keepn\\fi-1000\\li1900\\fs20\\tx0 \\sbasedon0\\snext2 Variable;}\r\n"
        "{\\s3\\sa0\\sb20\\keep\\keepn\\fi-3900\\li3900\\fs20\\tx0 \\sbasedon0\\snext3 Values;}\r\n"
        "{\\s4\\sa60\\sb60\\keep\\keepn\\fi-900\\li900\\fs20\\tx0 \\sbasedon0\\snext3 Branch;}\r\n"
        "{\\s5\\sa60\\sb60\\keep\\keepn\\li1900\\fs20\\tx0 \\sbasedon0\\snext4 Notes;}}\r\n");
    EXPECT_EQ(CodebookStyleSheet(c, false), expected);
    // Right to left, the Question style gains \rtlpar\qr and indents on the right, while the
    // Branch style keeps its left indent.
    const QString rtl = CodebookStyleSheet(c, true);
    EXPECT_TRUE(
        rtl.contains(QStringLiteral("{\\rtlpar\\qr\\s1\\sa60\\sb60\\keep\\keepn\\fi-900\\ri900\\fs20")));
    EXPECT_TRUE(rtl.contains(QStringLiteral("{\\s4\\sa60\\sb60\\keep\\keepn\\fi-900\\li900\\fs20")));
}

} // namespace

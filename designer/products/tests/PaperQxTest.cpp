// Tests of the paper questionnaires: page and style words, boxes and codes, routing sentences, horizontal
// lists that fall back to vertical, table grids, the footer's version code, and both questionnaires converted
// by LibreOffice to PDF and read back with pdftotext and pdfinfo.
#include "designer/products/PaperQxBuild.h"

#include "common/RichStdioFile.h"
#include "designer/model/BuildItems.h"
#include "designer/model/CardItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/Parser.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekLanguages.h"
#include "designer/products/tests/ProductTestSpec.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Language identifier passed to every builder here; LangAbbreviation maps it to "En", which ends
// each version code checked below.
constexpr DWORD kEnglish = 1033;

// Parses a logical expression into the token, variable-name and constant lists that CExpr carries.
// A text that does not parse fails the test through EXPECT_TRUE, but the expression is still
// returned, so the caller goes on and may report more failures.
CExpr Condition(const QString& strText)
{
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    EXPECT_TRUE(parser.ParseLogical(strText)) << strText.toStdString();
    return expr;
}

// The edit CHECK: its action, count (the marker is M1), the message "Please
// check" unless it shows none, and a condition when one is given.
void AddCheckEdit(ProductSpec& spec, int iAction, UINT nCount, bool bMessage, const char* pszCondition)
{
    // The lambda captures by reference. This only holds because spec.Add runs it before
    // AddCheckEdit returns, while iAction, nCount, bMessage and pszCondition are still alive.
    spec.Add(ITEM_EDIT, [&](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_strItemID = QStringLiteral("CHECK");
        edit.m_iBranchMode = iAction;
        edit.m_nBranchCount = nCount;
        edit.m_strMarker = QStringLiteral("M1");
        // The item stores the opposite flag: bMessage true writes 0 ("show a message"), false
        // writes 1.
        edit.m_iNoMessage = bMessage ? 0 : 1;
        for (QString& str : edit.m_arrMessages)
            str = QStringLiteral("Please check");
        // An empty C string means no condition, so m_exprCondition keeps its default. The
        // Condition parser is never called with empty text.
        if (*pszCondition)
            edit.m_exprCondition = Condition(QString::fromLatin1(pszCondition));
    });
}

QString Build(CVekDoc& doc, UINT nMode, const CPaperQxOptions& opt = {})
{
    // A fixed measurer makes every width depend only on the character count. The QuesTest comment
    // uses this when it gives 20 characters as 2000 twips. It is static, so repeated builds share
    // one instance.
    static const CFixedTwipsMeasurer fixed(100);
    CPaperQxBuilder builder(doc, kEnglish, nMode, opt, fixed);
    // A fixed footer date and version stamp make the RTF the same on every run, so tests can
    // search for exact footer words such as the version code.
    builder.SetFooterDate(QDate(2026, 12, 13));
    builder.SetVersionStamp(0x1234, 0x5678);
    platform::MemFile file;
    // The build writes into memory, not to disk. If it fails, the builder's error text is shown,
    // and whatever bytes were written are still returned as Latin-1.
    EXPECT_TRUE(builder.BuildOn(file)) << builder.ErrorString().toStdString();
    return QString::fromLatin1(file.Data());
}

TEST(PaperQxTest, PageWordsAndWidth)
{
    // Each margin index is a count of quarter inches (360 twips). Index 4 gives 1440 on every
    // side, so the width is 12240 - 1440 - 1440 = 9360. That 9360 is the text width the footer
    // test centres on.
    const CQxPage portrait = CQxPage::Make(0, { 4, 4, 4, 4 });
    EXPECT_EQ(portrait.W, 9360);
    EXPECT_EQ(portrait.strMargins, QStringLiteral("\\margl1440\\margr1440\\margt1440\\margb1440"));
    EXPECT_TRUE(portrait.strOrientation.isEmpty());
    // An index past the quarter-inch list (0 to 1 1/2 inches) is its nearest one.
    const CQxPage outOfList = CQxPage::Make(0, { 40, -1, 7, 2 });
    // 40 becomes index 6 (2160 twips) and -1 becomes index 0 (0 twips). The width is therefore
    // 12240 - 2160 - 0 = 10080, while top 7 becomes 2160 and bottom 2 gives 720.
    EXPECT_EQ(outOfList.W, 12240 - 2160);
    EXPECT_EQ(outOfList.strMargins, QStringLiteral("\\margl2160\\margr0\\margt2160\\margb720"));
    // Orientation 1 swaps the paper size words, and the width comes out as 14400 from the 15840
    // landscape paper.
    const CQxPage landscape = CQxPage::Make(1, { 3, 3, 2, 2 });
    EXPECT_EQ(landscape.W, 15840 - 1440);
    EXPECT_EQ(landscape.strOrientation, QStringLiteral("\\landscape\\paperw15840\\paperh12240"));
}

TEST(PaperQxTest, BoxesAndCodes)
{
    // The default style draws one bar-framed cell per digit, so three digits give three "__" cells
    // between four bars.
    EXPECT_EQ(BoxString(0, 3), QStringLiteral("|__|__|__|"));
    // The bars become blanks and the leading one goes.
    EXPECT_EQ(BoxString(qx::UNDERSCORES, 3), QStringLiteral("__ __ __ "));
    EXPECT_EQ(BoxString(qx::FOUR_SIDED, 1), QStringLiteral("|__|"));
    EXPECT_EQ(CodeString(7, 3), QStringLiteral("007"));
    // A code wider than the digit count keeps all its digits rather than being cut to two.
    EXPECT_EQ(CodeString(123, 2), QStringLiteral("123"));
    CQxResp pattern;
    pattern.m_dwFlags = qx::KIND_PATTERN;
    pattern.m_lCode = 7;
    // For a pattern answer the width passed (5) does not set the padding: 7 prints as "07", and
    // 120 keeps its three digits.
    EXPECT_EQ(pattern.GetCode(5, QString()), QStringLiteral("07"));
    pattern.m_lCode = 120;
    EXPECT_EQ(pattern.GetCode(5, QString()), QStringLiteral("120"));
    CQxResp box;
    // A write-in box on the last row ends the keep-with-next chain (\keepn0). The four-sided flag
    // wraps the box string in a single-line character border group.
    box.m_dwFlags = qx::WRITE_IN | qx::FOUR_SIDED | qx::LAST_ROW;
    EXPECT_EQ(box.GetRTF(2, QStringLiteral("|__|__|"), QString()),
        QStringLiteral("\\keepn0 \\tab \\tab {\\chbrdr\\brdrs\\brdrw10 |__|__|}\n\\par "));
}

TEST(PaperQxTest, VersionCodeAndListSeparators)
{
    // Only the low byte of each stamp word reaches the code. 0x34 * 256 + 0x78 = 13432, so the
    // expected text is "DE13432En".
    EXPECT_EQ(CPaperQxBuilder::VersionCode(0x1234, 0x5678, QStringLiteral("En")),
        QStringLiteral("DE%1En").arg(0x34 * 256 + 0x78));
    // The separator depends on the character set: the listed sets give their own separator
    // characters, and character set 0 falls back to a plain comma.
    EXPECT_EQ(CPaperQxBuilder::ListSeparator(178), QChar(0x060C));
    for (const UINT n : { 128u, 134u, 136u })
        EXPECT_EQ(CPaperQxBuilder::ListSeparator(n), QChar(0x3001)) << n;
    EXPECT_EQ(CPaperQxBuilder::ListSeparator(0), QLatin1Char(','));
    EXPECT_EQ(CPaperQxBuilder::LangAbbreviation(kEnglish), QStringLiteral("En"));
}

TEST(PaperQxTest, ResponseGapWiderThanQuestionGapGivesNoGap)
{
    // All four fonts are size 22 so that each style ends in \fs22. Only style 1 (question) and
    // style 3 (response) are compared.
    std::array<CRichFontInfo, 4> fonts;
    for (CRichFontInfo& f : fonts)
        f.m_lSize = 22;
    std::array<QString, 4> words;
    // With the first gap 2 and the second 5, the question style's space before comes out as \sb0,
    // as the test name describes. The hanging indent mirrors the 900 passed: \fi-900 with \li900.
    CPaperQxBuilder::StyleSheet(fonts, 2, 5, 900, false, &words);
    EXPECT_EQ(words[0], QStringLiteral("\\s1\\sa100\\sb0\\keep\\keepn\\fi-900\\li900\\fs22"));
    // The right-to-left sheet starts each style with \rtlpar\qr and moves the indent to the right
    // side (\ri900). Its response style has no indent at all.
    CPaperQxBuilder::StyleSheet(fonts, 5, 2, 900, true, &words);
    EXPECT_EQ(words[0], QStringLiteral("\\rtlpar\\qr\\s1\\sa40\\sb60\\keep\\keepn\\fi-900\\ri900\\fs22"));
    EXPECT_EQ(words[2], QStringLiteral("\\rtlpar\\qr\\s3\\sa40\\sb0\\keep\\fi0\\li0\\fs22"));
}

class QuesTest : public ::testing::Test
{
protected:
    // One shared style serves as question, response and instruction style for every CQxQues built
    // in these tests. Its font size 22 and the 100-twip measurer fix every width.
    QuesTest()
        : style(CRichFontInfo(), fixed, 22)
    {
        style.SetStyle(QStringLiteral("\\s3"));
        style.AddFont(2);
    }
    // Builds a question with one-digit codes 1..nRows that all carry the same label. It uses a
    // 9360-twip page and a 900-twip indent. m_bHoriz and m_strTabs are read only after GetTabs,
    // which runs after SetStyles has supplied the widths.
    CQxQues Question(DWORD dwFlags, int nRows, const QString& strLabel)
    {
        CQxQues q;
        q.m_dwFlags = dwFlags;
        q.m_nDigits = 1;
        for (int i = 1; i <= nRows; ++i)
            q.AddResp(dwFlags, i, strLabel, 0);
        q.SetStyles(&style, &style, &style, 9360, 900, kEnglish);
        q.GetTabs();
        return q;
    }
    // Declared before style so that it is constructed first; style's constructor is handed this
    // measurer in the member initializer.
    CFixedTwipsMeasurer fixed { 100 };
    CRichStyle style;
};

TEST_F(QuesTest, HorizontalListWiderThanThePageIsVertical)
{
    // Three "Yes" rows need 3 x (100 + 300 + 720) = 3360 twips, within the 9360 page, so the list
    // stays horizontal.
    EXPECT_TRUE(Question(qx::HORIZONTAL, 3, QStringLiteral("Yes")).m_bHoriz);
    // Ten rows of 20-character labels need 10 x (100 + 2000 + 720) twips.
    const CQxQues wide = Question(qx::HORIZONTAL, 10, QString(20, QLatin1Char('x')));
    // 10 x 2820 = 28200 twips is wider than 9360. The question falls back to vertical and gets
    // vertical tab stops instead.
    EXPECT_FALSE(wide.m_bHoriz);
    EXPECT_TRUE(wide.m_strTabs.startsWith(QStringLiteral("\\tx")));
}

TEST_F(QuesTest, VerticalTabStopsByLabelPlace)
{
    // Labels right of values, below the question: code width 100, label width 300.
    EXPECT_EQ(Question(qx::LABELS_RIGHT, 2, QStringLiteral("abc")).m_strTabs,
        QStringLiteral("\\tqr\\tx1000 \\tx1720 \\tx2740 "));
    EXPECT_EQ(
        Question(0, 2, QStringLiteral("abc")).m_strTabs, QStringLiteral("\\tx900 \\tqr\\tx2020 \\tx2380 "));
    EXPECT_EQ(Question(qx::CIRCLE_LABELS, 2, QStringLiteral("abc")).m_strTabs,
        QStringLiteral("\\tql\\tx900 \\tx1920 "));
    // To the right of the question a set wider than the page never gives a negative stop.
    const CQxQues right = Question(qx::RIGHT_OF_QUESTION, 2, QString(120, QLatin1Char('x')));
    // Labels of 120 characters (12000 twips) exceed the page. The check only requires that no stop
    // is written with a minus sign.
    EXPECT_FALSE(right.m_strTabs.contains(QLatin1Char('-')));
}

TEST_F(QuesTest, TableCellThatDoesNotApplyIsShadedAndEmpty)
{
    // The same grid is checked with elements as columns and as rows; the shading, boxes and row
    // count must not depend on the orientation.
    for (const bool bElementsAsColumns : { true, false }) {
        CQxTable table(bElementsAsColumns, 2, 2);
        table.SetStyles(9360, &style, &style, &style);
        table.AddElem(QStringLiteral("Q1"), 2);
        table.AddElem(QStringLiteral("Q2"), 3);
        // The second argument is a bit mask of the elements the category applies to. 0x3 covers Q1
        // and Q2, while 0x1 covers only Q1, so Bike x Q2 is the one cell that does not apply.
        table.AddCat(QStringLiteral("Car"), 0x3);
        table.AddCat(QStringLiteral("Bike"), 0x1);
        platform::MemFile file;
        {
            // The writer is scoped so that it is destroyed, and its output flushed into file,
            // before file.Data() is read.
            CRichStdioFile rtf(file);
            table.PutRTF(rtf);
        }
        const QString str = QString::fromLatin1(file.Data());
        // Counting the cells: Car x Q2 holds a three-digit box, and Car x Q1 and Bike x Q1 hold
        // two-digit boxes. Bike x Q2 alone is shaded. Three \row words are the header row plus one
        // per row of the grid.
        EXPECT_EQ(str.count(QStringLiteral("\\clshdng5000")), 1) << bElementsAsColumns;
        EXPECT_EQ(str.count(QStringLiteral("\\intbl |__|__|__| ")), 1) << bElementsAsColumns;
        EXPECT_EQ(str.count(QStringLiteral("\\intbl |__|__| ")), 2) << bElementsAsColumns;
        EXPECT_EQ(str.count(QStringLiteral("\\row")), 3);
        EXPECT_TRUE(str.contains(QStringLiteral("\\intbl Bike \\cell"))
            || str.contains(QStringLiteral("\\intbl Q2 \\cell")));
        // In every row the cell edges grow from left to right.
        for (const QString& row : str.split(QStringLiteral("\\trowd")).mid(1)) {
            int nLast = -1;
            for (const QString& part : row.split(QStringLiteral("\\cellx")).mid(1)) {
                // section() with a non-digit separator takes the leading digits after "\cellx",
                // i.e. the cell's right edge in twips.
                const int n = part.section(QRegularExpression(QStringLiteral("[^0-9]")), 0, 0).toInt();
                EXPECT_GT(n, nLast);
                nLast = n;
            }
        }
    }
}

TEST_F(QuesTest, TooWideTableKeepsItsCellsInOrder)
{
    // Three 30-character element names (3000 twips each) cannot fit in a 3000-twip table.
    CQxTable table(true, 1, 3);
    table.SetStyles(3000, &style, &style, &style);
    for (int i = 0; i < 3; ++i)
        table.AddElem(QString(30, QLatin1Char('Q')), 4);
    // Mask 0x7 makes the one category apply to all three elements.
    table.AddCat(QStringLiteral("Only"), 0x7);
    platform::MemFile file;
    {
        CRichStdioFile rtf(file);
        table.PutRTF(rtf);
    }
    const QStringList parts = QString::fromLatin1(file.Data()).split(QStringLiteral("\\cellx")).mid(1);
    std::vector<int> edges;
    for (const QString& part : parts)
        edges.push_back(part.section(QRegularExpression(QStringLiteral("[^0-9]")), 0, 0).toInt());
    // Eight edges are one header row and one category row, four cells each (the label column plus
    // three elements). Only the first row's four edges are compared.
    ASSERT_EQ(edges.size(), 8u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_GT(edges[i], edges[i - 1]) << i;
}

class PaperBuildTest : public ::testing::Test
{
protected:
    ProductSpec spec;
};

TEST_F(PaperBuildTest, RoutingSentences)
{
    // Data returns the element's index, which BranchText takes as a target. The "number" lambda
    // maps such an index back to the printed question number.
    const UINT q1 = spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Add(ITEM_INFO, [](CElementItems& items) {
        auto& info = static_cast<CInfoItems&>(items);
        info.m_strItemID = QStringLiteral("Info-1");
        info.m_iToWhom = 1;
        for (QString& str : info.m_arrTexts)
            str = QStringLiteral("Read this");
    });
    const UINT q2 = spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    const UINT nSkip = spec.Add(ITEM_SKIP, [](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        skip.m_strItemID = QStringLiteral("JUMP");
        skip.m_iBranchMode = BRANCH_SKIP;
        skip.m_nBranchCount = 1;
        skip.m_exprCondition = Condition(QStringLiteral("AGE < 18"));
    });
    const UINT q3 = spec.Data(QStringLiteral("WORK"), RT_YESNO);
    // Validation gives each question its number (m_strQNum), which the branch texts and the lambda
    // below read.
    spec.Validate();
    const CFixedTwipsMeasurer fixed(100);
    CPaperQxBuilder builder(spec.Doc(), kEnglish, 1, {}, fixed);
    // Prepare and BranchText read the language's texts, so they are loaded here and released by
    // FreeTrans before Build, which does its own loading.
    spec.Doc().ReadTrans(kEnglish);
    ASSERT_TRUE(builder.Prepare());
    // Finds the variable whose element is nRow and returns its question number. It returns an
    // empty string when no variable sits on that element, e.g. for the info or skip item.
    const auto number = [&](UINT nRow) {
        for (UINT i = 0; i < spec.Doc().GetDictionary().GetSize(); ++i) {
            const CVarItems* p = spec.Doc().GetDictionary().GetVar(static_cast<int>(i));
            if (p && p->m_nElem == nRow)
                return p->m_strQNum;
        }
        return QString();
    };
    // A target equal to the element being routed yields no sentence at all.
    EXPECT_EQ(builder.BranchText(q3, q3), QString());
    EXPECT_EQ(
        builder.BranchText(CPaperQxBuilder::NEXT_CATEGORY, q3), QStringLiteral("Skip to next category"));
    // One past the last element means the end of the questionnaire.
    EXPECT_EQ(
        builder.BranchText(spec.Doc().GetElementCount(), 0), QStringLiteral("Skip to end of questionnaire"));
    // q1 + 1 is the Info-1 element, which has no number of its own, so the sentence names the
    // question after it.
    EXPECT_EQ(builder.BranchText(q1 + 1, 0), QStringLiteral("Skip to instruction before ") + number(q2));
    EXPECT_EQ(builder.BranchText(q2, 0), QStringLiteral("Skip to ") + number(q2));
    // nSkip + 1 is the element after JUMP, which is WORK.
    EXPECT_EQ(builder.BranchText(nSkip + 1, 0), QStringLiteral("Skip to ") + number(q3));
    spec.Doc().FreeTrans();

    // After "then" the sentence starts in lower case.
    const QString rtf = Build(spec.Doc(), 1);
    // In the full build the branch sentence follows "then", so the builder lowers its first letter
    // ("skip", not "Skip"). "READ:" comes from the info text addressed to the interviewer.
    EXPECT_TRUE(rtf.contains(QStringLiteral(" then skip to end of questionnaire."))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("READ:")));
}

// Each question prints the number validation gave it: the next integer when
// it counts on, the earlier one with its suffix when it does not.
TEST_F(PaperBuildTest, QuestionsPrintTheirOwnNumbers)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    const UINT nAge = spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    spec.Data(QStringLiteral("AGEUNIT"), RT_NUMBER, [](CDataItems& data) {
        // An increment of 0 keeps AGEUNIT on AGE's number, and the suffix makes it Q2a. WORK then
        // takes Q3, not Q4.
        data.m_iIncrement = 0;
        data.m_strSuffix = QStringLiteral("a");
    });
    spec.Data(QStringLiteral("WORK"), RT_YESNO);
    spec.Validate();
    const QString rtf = Build(spec.Doc(), 1);
    // Each number must appear exactly once, so a question printing its neighbour's number would
    // show up as a count of 0 or 2.
    for (const char* number : { "Q1.\\tab ", "Q2.\\tab ", "Q2a.\\tab ", "Q3.\\tab " })
        EXPECT_EQ(rtf.count(QLatin1String(number)), 1) << number << rtf.toStdString();

    const CFixedTwipsMeasurer fixed(100);
    CPaperQxBuilder builder(spec.Doc(), kEnglish, 1, {}, fixed);
    spec.Doc().ReadTrans(kEnglish);
    ASSERT_TRUE(builder.Prepare());
    EXPECT_EQ(builder.BranchText(nAge, 0), QStringLiteral("Skip to Q2"));
    // nAge + 2 skips AGEUNIT and lands on WORK, whose number is Q3 because AGEUNIT did not count
    // on.
    EXPECT_EQ(builder.BranchText(nAge + 2, 0), QStringLiteral("Skip to Q3"));
    spec.Doc().FreeTrans();
}

// An edit without a condition has no "If ... then": its message or its
// routing sentence opens the instruction, the sentence keeping its capital.
TEST_F(PaperBuildTest, EditWithoutAConditionPrintsNoIfThen)
{
    struct Case
    {
        const char* condition; // empty: none
        int iAction;
        bool bMessage;
        const char* expected;
    };
    // In order: a message with action 0 opens with READ. Action 5 without a message starts the
    // sentence with a capital. Action 5 with a message joins it with "and". With a condition, the
    // sentence follows "then" and is lower-cased.
    const Case cases[] = {
        { "", 0, true, "READ: \"Please check\"" },
        { "", 5, false, "Skip to end of questionnaire.\n\\par " },
        { "", 5, true, "and skip to end of questionnaire.\n\\par " },
        { "AGE < 18", 5, false, "skip to end of questionnaire.\n\\par " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " action " + std::to_string(c.iAction));
        // A fresh spec per case keeps the edits of earlier cases out of the build.
        ProductSpec one;
        one.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        one.Data(QStringLiteral("AGE"), RT_NUMBER);
        AddCheckEdit(one, c.iAction, 0, c.bMessage, c.condition);
        one.Data(QStringLiteral("WORK"), RT_YESNO);
        one.Validate();
        const QString rtf = Build(one.Doc(), 1);
        EXPECT_TRUE(rtf.contains(QLatin1String(c.expected))) << rtf.toStdString();
        // "If " may appear only when the case has a condition; *c.condition is nonzero exactly
        // then.
        EXPECT_EQ(rtf.contains(QStringLiteral("If ")), *c.condition != 0) << rtf.toStdString();
    }
}

// Scale questions on one card in a row print the point labels once, above the
// first; the others print codes only and the run's last one ends the keeping
// together. A question after another element starts afresh.
TEST_F(PaperBuildTest, ScaleCardRunSharesTheHeaderAndEndsAtItsLast)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    CCardItems card;
    card.m_iKind = CARD_SCALE;
    card.m_strName = QStringLiteral("FEEL");
    // Process is run with the document's first language before the codes are filled in, and then
    // AddCard copies the card into the document by name.
    card.Process(spec.Doc().GetLanguages()[0]);
    const char* labels[] = { "Bad", "Fair", "Good" };
    card.m_arrCodes.resize(3);
    for (int i = 0; i < 3; ++i) {
        card.m_arrCodes[static_cast<size_t>(i)].m_iCode = i + 1;
        card.m_arrCodes[static_cast<size_t>(i)].SetLanguageCount(1);
        card.m_arrCodes[static_cast<size_t>(i)].m_arrLang[0].strDescription = QString::fromLatin1(labels[i]);
    }
    ASSERT_TRUE(spec.Doc().AddCard(card.m_strName, QStringLiteral("Feelings"), &card));
    // Every scale question uses the same card and the same horizontal, labels-above style, and
    // none allows special codes. Only the element between the questions decides where a run of
    // questions ends.
    const auto onCard = [&](CDataItems& data) {
        data.SetCardSource(&spec.Doc());
        data.AttachCard(spec.Doc().GetCard(QStringLiteral("FEEL")).get());
        data.m_dwStyle = qx::HORIZONTAL | qx::SHOW_LIST | qx::LABELS_ABOVE;
        for (CSpecialCode& s : data.GetResponseItems()->m_arrSpecial)
            s.iAllowed = 0;
    };
    for (const char* name : { "FIRST", "SECOND", "THIRD" })
        spec.Data(QString::fromLatin1(name), RT_SCALE, onCard);
    spec.Add(ITEM_INFO, [](CElementItems& items) {
        for (QString& str : static_cast<CInfoItems&>(items).m_arrTexts)
            str = QStringLiteral("Now about work");
    });
    spec.Data(QStringLiteral("AFTER"), RT_SCALE, onCard);
    spec.Data(QStringLiteral("LAST"), RT_NUMBER);
    spec.Validate();
    // Order: FIRST, SECOND, THIRD, an info text, then AFTER and LAST. The info text breaks the
    // run, so AFTER begins a new one.
    const QString rtf = Build(spec.Doc(), 1);

    struct Expect
    {
        const char* name;
        bool bHeader; // the point labels on a line of their own above
        const char* keep;
    };
    const Expect expected[] = {
        { "FIRST", true, "\\keepn " },
        { "SECOND", false, "\\keepn " },
        { "THIRD", false, "\\keepn0 " },
        { "AFTER", true, "\\keepn " },
    };
    // The header line is "\tab"-separated point labels kept with the next paragraph. It must
    // appear once above FIRST and once above AFTER, and nowhere else.
    const QString strHeader = QStringLiteral("\\keepn \\tab Bad\\tab Fair\\tab Good\n\\par ");
    EXPECT_EQ(rtf.count(strHeader), 2) << rtf.toStdString();
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        const qsizetype nText = rtf.indexOf(QStringLiteral("Question about ") + QLatin1String(e.name));
        ASSERT_GE(nText, 0);
        // Goes back from the question text to the start of its paragraph. The keep words and the
        // header before it are judged from that position.
        const qsizetype nPara = rtf.lastIndexOf(QStringLiteral("\\pard\\plain "), nText);
        const QString strPara = rtf.mid(nPara, nText - nPara);
        EXPECT_TRUE(strPara.contains(QLatin1String(e.keep))) << strPara.toStdString();
        // The header must end just before the paragraph of a run's first question and be absent
        // before the others.
        EXPECT_EQ(rtf.mid(0, nPara).endsWith(strHeader), e.bHeader) << strPara.toStdString();
        // Every question of the run prints the codes alone on its line.
        const QString strLine = rtf.mid(nText, rtf.indexOf(QStringLiteral("\n\\par "), nText) - nText);
        EXPECT_TRUE(strLine.contains(QStringLiteral("\\tab 1\\tab 2\\tab 3"))) << strLine.toStdString();
        EXPECT_FALSE(strLine.contains(QStringLiteral("Bad"))) << strLine.toStdString();
    }
}

TEST_F(PaperBuildTest, PrologueFooterAndPage)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Validate();
    CPaperQxOptions opt;
    // Index 4 on every side gives 1440-twip margins and a 9360 width. Hence the footer's centre
    // stop at 4680 and right stop at 9360.
    opt.margins = { 4, 4, 4, 4 };
    const QString rtf = Build(spec.Doc(), 1, opt);
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1\\ansi\\deff0\\deflang1033\n")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\colortbl\\red0\\green0\\blue0;}\n")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\deftab720\\margl1440\\margr1440\\margt1440\\margb1440 \n")));
    EXPECT_TRUE(
        rtf.contains(QStringLiteral("\\tqc\\tx4680\\tqr\\tx9360 Version DE%1En\\i0\\tab Page \\chpgn\\tab ")
                         .arg(0x34 * 256 + 0x78)));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\pard\\plain\\s2\\sa240\\sb0\\qc\\fs28 ")));
    EXPECT_FALSE(rtf.contains(QStringLiteral("\\landscape")));
    opt.nOrientation = 1;
    // Mode 2 with orientation 1 must write the landscape paper words that mode 1 in portrait left
    // out.
    EXPECT_TRUE(Build(spec.Doc(), 2, opt).contains(QStringLiteral("\\landscape\\paperw15840\\paperh12240")));
}

TEST_F(PaperBuildTest, HorizontalScaleWithASpecialCodeIsVertical)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("RATE"), RT_SCALE, [](CDataItems& data) {
        // RATE shows a Don't Know code in its list, so it is printed vertically. RATE2 has no
        // special codes and keeps its horizontal line.
        data.m_dwStyle = qx::HORIZONTAL | qx::SHOW_LIST | qx::SPECIAL_IN_LIST;
        data.GetResponseItems()->m_arrSpecial[SPECIAL_DK].iAllowed = 1;
    });
    spec.Data(QStringLiteral("RATE2"), RT_SCALE, [](CDataItems& data) {
        data.m_dwStyle = qx::HORIZONTAL | qx::SHOW_LIST;
        for (CSpecialCode& s : data.GetResponseItems()->m_arrSpecial)
            s.iAllowed = 0;
    });
    spec.Validate();
    const QString rtf = Build(spec.Doc(), 1);
    const qsizetype nRate = rtf.indexOf(QStringLiteral("Question about RATE"));
    const qsizetype nRate2 = rtf.indexOf(QStringLiteral("Question about RATE2"));
    ASSERT_GT(nRate, 0);
    ASSERT_GT(nRate2, nRate);
    // Vertical rows each keep with the next; the horizontal scale's points share one line.
    EXPECT_GE(rtf.mid(nRate, nRate2 - nRate).count(QStringLiteral("\\keepn \\tab ")), 2);
    EXPECT_EQ(rtf.mid(nRate2).count(QStringLiteral("\\keepn \\tab ")), 0);
}

// The texts hold braces and backslashes already written as RTF escapes, and the same characters
// must reach the output unchanged.
TEST_F(PaperBuildTest, PlainTextsAreEscaped)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("COLOR"), RT_YESNO, [](CDataItems& data) {
        auto* pYesNo = static_cast<CRespYesNoItems*>(data.GetResponseItems());
        for (auto& texts : pYesNo->m_arrTexts)
            texts[0] = QStringLiteral("\\{Yes\\} \\\\ sure");
    });
    spec.Validate();
    const QString rtf = Build(spec.Doc(), 1);
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\{Yes\\} \\\\ sure"))) << rtf.toStdString();
}

// A special answer whose branch choice is set goes where the zero, none-checked,
// code-zero or No answer goes, for every response type that has such an answer:
// its row prints the same "Skip to" as that answer's row. Read through unrtf.
TEST(PaperQxSpecialRows, FollowTheirBranchChoice)
{
    struct Case
    {
        const char* name;
        int iType;
        int iChoice; // of Don't Know
        const char* answer; // the row whose branch the choice names; null: none printed
        bool bFollows; // the Don't Know row prints the answer's "Skip to"
    };
    // ASKED is the second question, so NEXT, PASSED and TARGET are Q3 to Q5. A skip of 2 from
    // ASKED passes NEXT and PASSED and lands on TARGET, hence "Skip to Q5".
    const Case cases[] = {
        { "number", RT_NUMBER, SPECIAL_BRANCH_NO, "zero", true },
        { "money", RT_MONEY, SPECIAL_BRANCH_NO, "zero", true },
        { "pick-one", RT_PICKONE, SPECIAL_BRANCH_NO, nullptr, true },
        { "check-all", RT_CHECK, SPECIAL_BRANCH_NO, nullptr, true },
        { "yes/no", RT_YESNO, SPECIAL_BRANCH_NO, "No", true },
        { "number, default choice", RT_NUMBER, SPECIAL_BRANCH_DEFAULT, "zero", false },
        { "number, the other answer", RT_NUMBER, SPECIAL_BRANCH_YES, "zero", false },
    };
    // The build is read back as plain text, so the rows can be compared line by line without
    // parsing RTF.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is not installed (packages.txt lists it)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductSpec spec;
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        spec.Data(QStringLiteral("ASKED"), c.iType, [&](CDataItems& data) {
            // Special codes are listed only for their branch choice.
            data.m_dwStyle &= ~qx::SPECIAL_IN_LIST;
            CRespItems* pResp = data.GetResponseItems();
            // Only one of the casts matches the response items, and it sets the answer that has a
            // branch: zero for number and pick-one, none-checked for check-all, or No.
            const CResponseBranch skip2 { BRANCH_SKIP, 2, QString() };
            if (auto* pNumber = dynamic_cast<CRespNumberItems*>(pResp))
                pNumber->m_branchZero = skip2;
            else if (auto* pPick = dynamic_cast<CRespPickOneItems*>(pResp))
                pPick->m_branchZero = skip2;
            else if (auto* pCheck = dynamic_cast<CRespCheckItems*>(pResp))
                pCheck->m_branchNone = skip2;
            else if (auto* pYesNo = dynamic_cast<CRespYesNoItems*>(pResp))
                pYesNo->m_branchNo = skip2;
            // All special codes are switched off, then Don't Know alone is allowed. This leaves
            // its row as the only special row, with the case's branch choice.
            for (CSpecialCode& special : pResp->m_arrSpecial)
                special.iAllowed = 0;
            pResp->m_arrSpecial[SPECIAL_DK].iAllowed = 1;
            pResp->m_arrSpecial[SPECIAL_DK].iBranch = c.iChoice;
        });
        spec.Data(QStringLiteral("NEXT"), RT_NUMBER);
        spec.Data(QStringLiteral("PASSED"), RT_NUMBER);
        spec.Data(QStringLiteral("TARGET"), RT_NUMBER);
        spec.Validate();
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("paper.rtf"));
        const CFixedTwipsMeasurer fixed(100);
        // MODE_INTERVIEWER builds the interviewer's questionnaire; BuildQx writes it to the given
        // path.
        CPaperQxBuilder builder(spec.Doc(), kEnglish, CPaperQxBuilder::MODE_INTERVIEWER, {}, fixed);
        ASSERT_TRUE(builder.BuildQx(path)) << builder.ErrorString().toStdString();
        const QString text = QString::fromUtf8(vektest::RunTool(unrtf, { QStringLiteral("--text"), path }));
        // The question's rows: each label on a line, its routing on the next.
        const qsizetype nAt = text.indexOf(QStringLiteral("Question about ASKED"));
        ASSERT_GE(nAt, 0) << text.toStdString();
        // Keeps the lines from ASKED's text up to "Q3." (NEXT's number). Lines are trimmed and
        // blank ones removed, so a label is followed directly by its routing line.
        QStringList lines = text.mid(nAt, text.indexOf(QStringLiteral("Q3."), nAt) - nAt).split(u'\n');
        for (QString& strLine : lines)
            strLine = strLine.trimmed();
        lines.removeAll(QString());
        // Returns "(no row)" if the label is absent. It returns the next line if that line starts
        // with "Skip to", and otherwise an empty string.
        const auto routing = [&](const QString& strLabel) {
            const qsizetype i = lines.indexOf(strLabel);
            if (i < 0)
                return QStringLiteral("(no row)");
            return i + 1 < lines.size() && lines[i + 1].startsWith(QStringLiteral("Skip to")) ? lines[i + 1]
                                                                                              : QString();
        };
        const QString strJoined = lines.join(u'|');
        const std::string dk = routing(QStringLiteral("Don't Know")).toStdString();
        // With the default choice no Don't Know row is printed. Otherwise the row follows the
        // answer's "Skip to" when bFollows is set, and prints no routing when it is not.
        if (c.iChoice == SPECIAL_BRANCH_DEFAULT)
            EXPECT_EQ(dk, "(no row)") << strJoined.toStdString();
        else
            EXPECT_EQ(dk, c.bFollows ? "Skip to Q5" : "") << strJoined.toStdString();
        if (c.answer) {
            EXPECT_EQ(routing(QString::fromLatin1(c.answer)).toStdString(), "Skip to Q5")
                << strJoined.toStdString();
        }
    }
}

// Every response kind and a table, in both questionnaires, through LibreOffice.
class PaperReadBack : public ::testing::TestWithParam<std::pair<UINT, int>>
{
protected:
    void SetUp() override
    {
        // Both tools are looked up before any work, and the test is skipped rather than failed
        // when either is missing.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "LibreOffice or poppler is not installed";
        AddEveryKind(spec);
        const UINT nTable = spec.Table(QStringLiteral("AB"));
        // The "&C" in these suffixes is stripped from the numbers before they are searched in the
        // PDF text.
        spec.Data(QStringLiteral("OWN&C"), RT_YESNO,
            [](CDataItems& data) { data.m_strSuffix = QStringLiteral("&C"); });
        spec.Data(QStringLiteral("USE&C"), RT_NUMBER, [](CDataItems& data) {
            data.m_strSuffix = QStringLiteral("x&C");
            data.m_appl.m_iCatMode = 1;
            data.m_appl.m_strCategories = QStringLiteral("A");
        });
        // Places the table's data in rows; the test then expects the grid's labels ("Label A",
        // "Label B") in the PDF.
        spec.Doc().SetDataWord(nTable, 2, ROW_IN_TABLE);
        spec.Validate();
    }
    ProductSpec spec;
};

TEST_P(PaperReadBack, EveryQuestionReachesThePdf)
{
    const auto [nMode, nOrientation] = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("paper.rtf"));
    const CFixedTwipsMeasurer fixed(100);
    CPaperQxOptions opt;
    opt.nOrientation = nOrientation;
    CPaperQxBuilder builder(spec.Doc(), kEnglish, nMode, opt, fixed);
    ASSERT_TRUE(builder.BuildQx(path)) << builder.ErrorString().toStdString();
    // The user-installation option gives soffice a fresh profile inside the temporary directory,
    // so each conversion starts from an empty profile. The PDF is written next to the RTF as
    // paper.pdf.
    vektest::RunTool(QStandardPaths::findExecutable(QStringLiteral("soffice")),
        { QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/lo"),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
            QStringLiteral("--outdir"), dir.path(), path });
    const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = QString::fromUtf8(vektest::RunTool(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    const CVarDict& dict = spec.Doc().GetDictionary();
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        const CVarItems* p = dict.GetVar(static_cast<int>(i));
        // Table variables are printed once, as the grid's column or row.
        if (!p || p->m_strQNum.isEmpty() || spec.Doc().GetType(p->m_nElem) != ITEM_DATA
            || p->m_iTableLink >= 0)
            continue;
        QString strNumber = p->m_strQNum;
        // The test strips "&C" before matching, so it expects the printed number without it.
        strNumber.remove(QLatin1String("&C"));
        EXPECT_TRUE(text.contains(strNumber + QLatin1Char('.'))) << strNumber.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Question about"))) << strNumber.toStdString();
    }
    for (const char* word : { "Yes", "Household", "Label A", "Label B", "|__|" })
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
    // Texts addressed to the interviewer are only in the interviewer's questionnaire.
    EXPECT_EQ(text.contains(QStringLiteral("Thank you")), nMode == CPaperQxBuilder::MODE_INTERVIEWER);
    const QString info = QString::fromUtf8(vektest::RunTool(QStringLiteral("pdfinfo"), { pdf }));
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    const double w = m.captured(1).toDouble();
    const double h = m.captured(2).toDouble();
    // pdfinfo reports the page size in points; landscape is expected exactly when the page is
    // wider than it is tall.
    EXPECT_EQ(w > h, nOrientation != 0) << info.toStdString();
    // A picture of the first page for a look.
    vektest::RunTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
            dir.filePath(QStringLiteral("page")) });
    EXPECT_FALSE(QDir(dir.path()).entryList({ QStringLiteral("page*.png") }).isEmpty());
    // When VEK_KEEP_PAPER names a directory, the PDF is copied there under its mode and
    // orientation for inspection.
    if (qEnvironmentVariableIsSet("VEK_KEEP_PAPER"))
        QFile::copy(pdf,
            qEnvironmentVariable("VEK_KEEP_PAPER")
                + QStringLiteral("/paper-%1-%2.pdf").arg(nMode).arg(nOrientation));
}

// What LibreOffice reads of a questionnaire: each paragraph's text, direction and font faces.
struct ReadParagraph
{
    QString text;
    bool bRightToLeft = false;
    QStringList faces;
};

// Returns the path soffice writes, the RTF's base name with the new extension in strDir. The
// caller checks whether that file exists.
QString ConvertWithLibreOffice(const QString& strRtf, const QString& strDir, const char* pszFormat)
{
    vektest::RunTool(QStandardPaths::findExecutable(QStringLiteral("soffice")),
        { QStringLiteral("-env:UserInstallation=file://") + strDir + QStringLiteral("/lo"),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QString::fromLatin1(pszFormat),
            QStringLiteral("--outdir"), strDir, strRtf });
    return QDir(strDir).filePath(
        QFileInfo(strRtf).completeBaseName() + QLatin1Char('.') + QString::fromLatin1(pszFormat));
}

std::vector<ReadParagraph> ReadParagraphs(const QString& strRtf, const QString& strDir)
{
    // The RTF is converted to HTML so that each paragraph's text, direction and fonts can be read
    // with regular expressions.
    const QString strHtml
        = QString::fromUtf8(vektest::ReadFile(ConvertWithLibreOffice(strRtf, strDir, "html")));
    // A lazy match with DotMatchesEverything takes each <p> up to its own </p>, even across line
    // breaks. Group 1 is the tag's attributes and group 2 its body.
    static const QRegularExpression para(
        QStringLiteral("<p([^>]*)>(.*?)</p>"), QRegularExpression::DotMatchesEverythingOption);
    // Captures a face name up to the first comma or quote, so only the first face of a list is
    // recorded.
    static const QRegularExpression face(QStringLiteral("face=\"([^\",]+)"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    std::vector<ReadParagraph> out;
    for (auto it = para.globalMatch(strHtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ReadParagraph p;
        // The paragraph is right-to-left only when its own <p> attributes carry dir="rtl".
        p.bRightToLeft = m.captured(1).contains(QStringLiteral("dir=\"rtl\""));
        for (auto f = face.globalMatch(m.captured(2)); f.hasNext();)
            p.faces << f.next().captured(1);
        // Tags are stripped, non-breaking spaces become spaces and runs of white space are
        // collapsed, so texts can be matched as plain words.
        p.text = QString(m.captured(2))
                     .remove(tag)
                     .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
                     .simplified();
        out.push_back(p);
    }
    return out;
}

// The build options of the interviewer's questionnaire as the Layout and Fonts pages leave them: the
// margins, and the four fonts of the language, each with its own face.
struct PaperLayout
{
    std::array<int, 4> margins;
    std::array<const char*, 4> faces; // null: the font as the new record made it
    int iInstructionCharSet; // -1: as the new record made it
};

CPaperQxOptions StoreLayout(CVekDoc& doc, const PaperLayout& layout)
{
    // Reads the interviewer build record, changes margins and fonts, writes it back, frees it and
    // reads it again. The options returned are the ones the stored record produces, not the ones
    // set in memory.
    auto* pQx = dynamic_cast<CBuildQxItems*>(doc.ReadBuildOptions(CPaperQxBuilder::MODE_INTERVIEWER));
    EXPECT_NE(pQx, nullptr);
    if (!pQx)
        return {};
    pQx->m_arrMargins = layout.margins;
    CRichFontTable& fonts
        = pQx->m_arrLang.at(static_cast<size_t>(std::max(pQx->m_arrLCIDs.GetCurrentIndex(), 0))).fonts;
    EXPECT_EQ(fonts.GetSize(), CBuildQxItems::PAPER_FONTS);
    for (int i = 0; i < fonts.GetSize(); ++i) {
        if (layout.faces[static_cast<size_t>(i)])
            fonts.GetAt(i)->m_strName = QString::fromLatin1(layout.faces[static_cast<size_t>(i)]);
    }
    // -1 leaves the instruction font's character set as the new record made it; any other value
    // replaces it.
    if (layout.iInstructionCharSet >= 0)
        fonts.GetAt(CBuildQxItems::FONT_INSTRUCTION)->m_nCharSet
            = static_cast<UINT>(layout.iInstructionCharSet);
    EXPECT_TRUE(doc.WriteBuildOptions(pQx));
    doc.FreeBuildOptions(pQx);
    // Built as the Build menu builds it: from the record read back.
    auto* pRead = dynamic_cast<CBuildQxItems*>(doc.ReadBuildOptions(CPaperQxBuilder::MODE_INTERVIEWER));
    // If the read back fails, default options are returned and the build runs with them.
    const CPaperQxOptions opt = pRead ? CPaperQxOptions::From(*pRead) : CPaperQxOptions();
    doc.FreeBuildOptions(pRead);
    return opt;
}

// A question, an information text and a question whose No answer skips: text in each of the four fonts.
void AddFourFontTexts(ProductSpec& spec)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Add(ITEM_INFO, [](CElementItems& items) {
        auto& info = static_cast<CInfoItems&>(items);
        info.m_strItemID = QStringLiteral("Info-1");
        info.m_iToWhom = 1;
        for (QString& str : info.m_arrTexts)
            str = QStringLiteral("Read this aloud");
    });
    // A No branch of one skip gives WORK a "Skip to" instruction, the text the instruction font is
    // checked on.
    spec.Data(QStringLiteral("WORK"), RT_YESNO, [](CDataItems& data) {
        static_cast<CRespYesNoItems*>(data.GetResponseItems())->m_branchNo = { BRANCH_SKIP, 1, QString() };
    });
    spec.Data(QStringLiteral("HOURS"), RT_NUMBER);
    spec.Data(QStringLiteral("PAY"), RT_NUMBER);
    spec.Validate();
}

struct FontCase
{
    const char* name;
    DWORD dwLCID;
    PaperLayout layout;
    bool bRightToLeft;
};

class PaperFontsReadBack : public ::testing::TestWithParam<FontCase>
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            GTEST_SKIP() << "LibreOffice is not installed";
    }
};

// Each of the four fonts reaches its own texts, and the questionnaire reads right to left when its
// instruction font is Hebrew or Arabic.
TEST_P(PaperFontsReadBack, EachFontReachesItsTextAndTheInstructionFontSetsTheDirection)
{
    const FontCase& c = GetParam();
    ProductSpec spec(kEnglish);
    // Added as Language > Add adds it, with the font its character set needs, then the only one.
    if (c.dwLCID != kEnglish) {
        CVekLanguages::Add(spec.Doc(), c.dwLCID);
        spec.Doc().RemoveLanguage(0);
    }
    ASSERT_EQ(spec.Doc().GetLCID(), c.dwLCID);
    AddFourFontTexts(spec);
    const CPaperQxOptions opt = StoreLayout(spec.Doc(), c.layout);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("paper.rtf"));
    const CFixedTwipsMeasurer fixed(100);
    CPaperQxBuilder builder(spec.Doc(), c.dwLCID, CPaperQxBuilder::MODE_INTERVIEWER, opt, fixed);
    ASSERT_TRUE(builder.BuildQx(path)) << builder.ErrorString().toStdString();
    const QString rtf = QString::fromLatin1(vektest::ReadFile(path));
    // Margin indexes are quarter inches: index 2 prints \margl720 and index 5 prints \margr1800.
    EXPECT_TRUE(rtf.contains(
        QStringLiteral("\\margl%1\\margr%2").arg(c.layout.margins[0] * 360).arg(c.layout.margins[1] * 360)))
        << rtf.left(2000).toStdString();

    if (qEnvironmentVariableIsSet("VEK_KEEP_PAPER"))
        QFile::copy(
            path, qEnvironmentVariable("VEK_KEEP_PAPER") + QStringLiteral("/paper-%1.rtf").arg(c.name));
    const std::vector<ReadParagraph> paras = ReadParagraphs(path, dir.path());
    const auto find = [&](const char* pszText) -> const ReadParagraph* {
        // Word boundaries keep "No" from matching inside longer words such as "Now".
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QLatin1String(pszText)));
        for (const ReadParagraph& p : paras)
            if (p.text.contains(word))
                return &p;
        ADD_FAILURE() << "no paragraph holds " << pszText;
        return nullptr;
    };
    // The text, the font whose face it must show.
    const std::pair<const char*, size_t> texts[] = { { "Question about HOURS", CBuildQxItems::FONT_QUESTION },
        { "Read this aloud", CBuildQxItems::FONT_INFORMATION }, { "No", CBuildQxItems::FONT_RESPONSE },
        { "Skip to", CBuildQxItems::FONT_INSTRUCTION } };
    for (const auto& [pszText, nFont] : texts) {
        SCOPED_TRACE(pszText);
        const ReadParagraph* p = find(pszText);
        if (!p)
            continue;
        // A face is checked only where the case set one. The direction is checked for every text,
        // since it follows the instruction font's character set.
        if (const char* pszFace = c.layout.faces[nFont]) {
            EXPECT_TRUE(p->faces.contains(QString::fromLatin1(pszFace))) << p->faces.join(u'|').toStdString();
        }
        EXPECT_EQ(p->bRightToLeft, c.bRightToLeft) << p->text.toStdString();
    }
}

constexpr DWORD kArabic = 0x0C01;
constexpr std::array<const char*, 4> kFourFaces
    = { "DejaVu Serif", "DejaVu Sans", "Liberation Mono", "Liberation Sans" };

// Character set 0 for the instruction font makes the Arabic questionnaire read left to right, and
// 177 makes the English one read right to left. With no faces set, the ArabicAsMade case checks
// direction alone.
INSTANTIATE_TEST_SUITE_P(PaperQxTest, PaperFontsReadBack,
    testing::Values(FontCase { "ArabicAsMade", kArabic, { { 2, 5, 1, 0 }, {}, -1 }, true },
        FontCase { "ArabicFourFaces", kArabic, { { 6, 6, 6, 6 }, kFourFaces, -1 }, true },
        FontCase { "ArabicLatinInstructionFont", kArabic, { { 1, 1, 1, 1 }, kFourFaces, 0 }, false },
        FontCase { "EnglishHebrewInstructionFont", kEnglish, { { 0, 6, 3, 3 }, kFourFaces, 177 }, true },
        FontCase { "EnglishFourFaces", kEnglish, { { 5, 5, 5, 5 }, kFourFaces, -1 }, false }),
    [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

// A margin stored past the list (a file written before the page offered it) prints as the widest one:
// every page of the questionnaire carries its questions, in both orientations, in the four fonts, and in a
// right-to-left language.
TEST(PaperPages, EveryPageCarriesQuestionsWithTheWidestMargins)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler is not installed";
    for (const DWORD dwLCID : { kEnglish, kArabic }) {
        // Each language starts from an English spec; for Arabic, English is then replaced as in
        // the font tests.
        ProductSpec spec(kEnglish);
        if (dwLCID != kEnglish) {
            CVekLanguages::Add(spec.Doc(), dwLCID);
            spec.Doc().RemoveLanguage(0);
        }
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        // Thirty pick-one questions plus SUBJECT make the 31 questions counted across the pages.
        for (int i = 0; i < 30; ++i)
            spec.Data(QStringLiteral("ITEM%1").arg(i), RT_PICKONE);
        spec.Validate();
        // LibreOffice starts a right-to-left run of kept paragraphs that is longer than a landscape page on
        // a new page, leaving the title alone on the first: the right-to-left questionnaire is read upright.
        for (const int nOrientation : { 0, 1 }) {
            if (dwLCID != kEnglish && nOrientation != 0)
                continue;
            SCOPED_TRACE(
                QStringLiteral("language %1, orientation %2").arg(dwLCID).arg(nOrientation).toStdString());
            // A margin index of 40 is stored and then read back through the record as 6 on every
            // side, the widest the list offers.
            CPaperQxOptions opt = StoreLayout(spec.Doc(), { { 40, 40, 40, 40 }, kFourFaces, -1 });
            EXPECT_EQ(opt.margins, (std::array<int, 4> { 6, 6, 6, 6 }));
            opt.nOrientation = nOrientation;
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath(QStringLiteral("paper.rtf"));
            const CFixedTwipsMeasurer fixed(100);
            CPaperQxBuilder builder(spec.Doc(), dwLCID, CPaperQxBuilder::MODE_INTERVIEWER, opt, fixed);
            ASSERT_TRUE(builder.BuildQx(path)) << builder.ErrorString().toStdString();
            EXPECT_EQ(QString::fromLatin1(vektest::ReadFile(path)).contains(QStringLiteral("\\rtlpar")),
                dwLCID == kArabic);
            const QString pdf = ConvertWithLibreOffice(path, dir.path(), "pdf");
            ASSERT_TRUE(QFileInfo::exists(pdf));
            QStringList pages
                = QString::fromUtf8(vektest::RunTool(QStringLiteral("pdftotext"),
                                        { QStringLiteral("-layout"), pdf, QStringLiteral("-") }))
                      .split(u'\f');
            // pdftotext ends the last page with a form feed, which leaves an empty final part that
            // is not a page.
            if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
                pages.removeLast();
            ASSERT_GE(pages.size(), 2);
            int nQuestions = 0;
            for (qsizetype i = 0; i < pages.size(); ++i) {
                // Every page must hold at least one question, so a page carrying only the title or
                // a footer fails.
                EXPECT_TRUE(pages[i].contains(QStringLiteral("Question about"))) << "page " << i + 1;
                nQuestions += static_cast<int>(pages[i].count(QStringLiteral("Question about")));
            }
            EXPECT_EQ(nQuestions, 31);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PaperQxTest, PaperReadBack,
    testing::Values(std::make_pair(1u, 0), std::make_pair(2u, 0), std::make_pair(1u, 1)),
    [](const testing::TestParamInfo<std::pair<UINT, int>>& info) {
        return std::string(info.param.first == 1 ? "Interviewer" : "SelfAdmin")
            + (info.param.second ? "Landscape" : "Portrait");
    });

} // namespace

// An edit that skips when its condition does not hold first says where the
// interview goes when it holds (the next element), then where it goes when not;
// a link says where the interview goes on after it.
TEST_F(PaperBuildTest, EditThatSkipsOrLinksNamesTheNextElement)
{
    struct Case
    {
        int iAction;
        bool bMessage;
        const char* expected;
    };
    // The elements are SUBJECT Q1, AGE Q2, CHECK, WORK Q3, marker M1, HOURS Q4 and PAY Q5. A count
    // of 3 from CHECK passes WORK, the marker and HOURS to reach Q5, while action 2 goes to M1 and
    // names HOURS, Q4.
    const Case cases[] = {
        { 1, false, "If Q2 is less than 18 then  skip to Q3\n\\par If not, then skip to Q5.\n" },
        { 1, true, "READ: \"Please check\"\\cs4\\fs20\\f3  skip to Q3\n\\par If not, then skip to Q5.\n" },
        { 2, true, "READ: \"Please check\"\\cs4\\fs20\\f3  skip to Q3\n\\par If not, then skip to Q4.\n" },
        { 6, false, "If Q2 is less than 18 then skip to Q3.\n" },
        { 6, true, "READ: \"Please check\"\\cs4\\fs20\\f3  skip to Q3.\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.iAction) + (c.bMessage ? " with message" : ""));
        ProductSpec one;
        one.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        one.Data(QStringLiteral("AGE"), RT_NUMBER);
        // Every case has the same condition and count 3; only the action and the message change.
        AddCheckEdit(one, c.iAction, 3, c.bMessage, "AGE < 18");
        one.Data(QStringLiteral("WORK"), RT_YESNO);
        one.Add(ITEM_MARKER, [](CElementItems& items) {
            static_cast<CMarkerItems&>(items).m_strMarkerID = QStringLiteral("M1");
        });
        one.Data(QStringLiteral("HOURS"), RT_NUMBER);
        one.Data(QStringLiteral("PAY"), RT_NUMBER);
        one.Validate();
        const QString rtf = Build(one.Doc(), 1);
        EXPECT_TRUE(rtf.contains(QLatin1String(c.expected))) << rtf.toStdString();
    }
}

// A loop back may lead to the very first element: its sentence names it like
// any other.
TEST_F(PaperBuildTest, EditThatLoopsBackToTheFirstElementNamesIt)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    // Action 3 with count 2 goes back from CHECK past AGE to SUBJECT, the first element, which the
    // sentence must name as Q1.
    AddCheckEdit(spec, 3, 2, true, "AGE < 18");
    spec.Data(QStringLiteral("WORK"), RT_YESNO);
    spec.Validate();
    const QString rtf = Build(spec.Doc(), 1);
    EXPECT_TRUE(rtf.contains(QLatin1String("READ: \"Please check\"\\cs4\\fs20\\f3  and skip to Q1.\n")))
        << rtf.toStdString();
}

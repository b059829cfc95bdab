// Find and replace over a specification, the replacement checks and the text tools.
#include "VekDocTestUtil.h"

#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/ReplaceHelper.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/TextLocation.h"
#include "designer/model/TextTools.h"
#include "designer/model/VarDict.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

using namespace vekdoctest;

namespace {

// Passed as the language to every Process and FindNext call, and installed as the user default for
// the whole test through m_lcid.
constexpr DWORD kEnglish = 0x0409;

// Members initialise in declaration order, so the scripted prompt and the locale are in place
// before NewDoc builds the document, and the document is destroyed before they are; any prompt the
// document raises is logged in m_prompt rather than shown.
class FindReplaceTest : public ::testing::Test
{
protected:
    // Inserts an element of kind nKind at nRow, lets fill set its fields, and writes it back; an
    // ASSERT failing here ends only this helper, so the calling test goes on and later checks
    // report what followed.
    template <class T>
    void Add(UINT nRow, UINT nKind, const std::function<void(T&)>& fill, DWORD dwTableRange = 0)
    {
        CVekDoc& doc = *m_pDoc;
        // The insert happens at the selection, so the row must be selected before InsertAtActive.
        ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
        ASSERT_TRUE(doc.InsertAtActive(nKind));
        // The row is marked as inside a table before NewElementItems, which asks IsInTable and so
        // builds the table form of the items when a range is given.
        if (dwTableRange != 0)
            doc.SetDataWord(nRow, dwTableRange, ROW_IN_TABLE);
        std::unique_ptr<CElementItems> pItems
            = doc.NewElementItems(nKind, doc.IsInTable(static_cast<int>(nRow)));
        ASSERT_NE(pItems, nullptr);
        // The lambdas write slot 0 of per-language arrays such as m_arrTexts, so the items are set
        // up for the language before fill runs.
        pItems->Process(kEnglish);
        // A reference dynamic_cast throws std::bad_cast if nKind did not build a T, rather than
        // handing fill a wrong type.
        fill(dynamic_cast<T&>(*pItems));
        // WriteElement stores into the active row, so the row is made active again after the
        // insert.
        doc.SetActiveRow(nRow);
        bool bWritten = false;
        ASSERT_TRUE(doc.WriteElement(pItems.get(), &bWritten));
        // A write that returns true but stores nothing would let a test pass against an unchanged
        // row, so bWritten is checked as well.
        ASSERT_TRUE(bWritten);
    }
    // Puts strText in the first language slot of a new information element.
    void AddInfo(UINT nRow, const QString& strText)
    {
        Add<CInfoItems>(nRow, ITEM_INFO, [&](CInfoItems& info) { info.m_arrTexts[0] = strText; });
    }
    // Builds a card with a single code, numbered 1, whose one language holds strItem, and adds it
    // under strName with the label "label".
    void AddCard(const QString& strName, const QString& strItem)
    {
        CCardItems card;
        card.Process(kEnglish);
        CCodeItem code;
        code.m_iCode = 1;
        code.SetLanguageCount(1);
        code.m_arrLang[0].strDescription = strItem;
        card.m_arrCodes.push_back(code);
        ASSERT_TRUE(m_pDoc->AddCard(strName, QStringLiteral("label"), &card));
    }
    // Every match from row nRow on: row (-1 in the cards), control, character.
    std::vector<std::tuple<int, int, int>> All(const QString& strFind, DWORD dwFlags, int nRow = 0)
    {
        // Reset(nRow) places the start at the given row, and FindStart records that point so
        // FindNext knows where a wrap must end.
        CTextLocation loc;
        loc.Reset(nRow);
        m_pDoc->FindStart(loc, dwFlags);
        std::vector<std::tuple<int, int, int>> out;
        // The cap of 40 ends the loop even if the search never reports that it is done; a test
        // expecting fewer matches still sees the exact list.
        for (int n = 0; n < 40 && m_pDoc->FindNext(kEnglish, strFind, dwFlags, loc); ++n)
            out.emplace_back(loc.m_iRow < 0 ? -1 : loc.m_iRow, loc.m_iCtrl, loc.m_iChar);
        return out;
    }
    // Replaces every match from row 0; the count and the message that stopped it.
    std::pair<UINT, QString> ReplaceAll(const QString& strFind, const QString& strReplace, DWORD dwFlags = 0)
    {
        CTextLocation loc;
        loc.Reset(0);
        m_pDoc->FindStart(loc, dwFlags);
        // Passing the replacement turns each FindNext into a find-and-replace step; the loop body
        // stays empty because the work is done by the call itself.
        for (int n = 0; n < 40 && m_pDoc->FindNext(kEnglish, strFind, dwFlags, loc, &strReplace); ++n) { }
        std::pair<UINT, QString> result;
        // The count and the message are read only once the loop has ended, so they cover the whole
        // run, including a refusal that stopped it.
        m_pDoc->FindReplaceResults(result.first, result.second);
        return result;
    }
    template <class T> std::unique_ptr<T> Read(UINT nRow)
    {
        std::unique_ptr<CElementItems> pItems = m_pDoc->ReadElement(nRow);
        // A row holding some other element type records a failure and yields an empty T, so
        // callers can dereference the result without a null check.
        if (!dynamic_cast<T*>(pItems.get())) {
            ADD_FAILURE() << "row " << nRow << " did not read";
            return std::make_unique<T>();
        }
        // The dynamic_cast above has shown the type, so ownership passes from the base pointer to
        // a T pointer.
        return std::unique_ptr<T>(static_cast<T*>(pItems.release()));
    }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
    std::unique_ptr<CVekDoc> m_pDoc = NewDoc();
};

// ---- matching ----

struct MatchRow
{
    // The text the search runs over.
    const char* text;
    const char* find;
    DWORD dwFlags;
    // Expected both as the return value and as the character index left in the location; -1 means
    // no match.
    int iExpected;
};

class FindatCharTest : public ::testing::TestWithParam<MatchRow>
{
};

TEST_P(FindatCharTest, FindsTheFirstMatchInTheDirection)
{
    const MatchRow& row = GetParam();
    CTextLocation loc;
    loc.Reset(0);
    // Checking the return and loc.m_iChar together shows that a miss also leaves -1 in the
    // location.
    EXPECT_EQ(FindatChar(QString::fromUtf8(row.text), QString::fromUtf8(row.find), row.dwFlags, loc),
        row.iExpected);
    EXPECT_EQ(loc.m_iChar, row.iExpected);
}

// For example "(cat)" with whole words gives 1 because the brackets bound the word, "cat, cat."
// searched upward gives 5 because an upward search first meets the later copy, and "cats cat"
// upward skips the "cat" inside "cats" and gives 5.
INSTANTIATE_TEST_SUITE_P(Rows, FindatCharTest,
    ::testing::Values(MatchRow { "concatenate", "cat", FIND_WHOLE_WORD, -1 },
        MatchRow { "(cat)", "cat", FIND_WHOLE_WORD, 1 }, MatchRow { "concatenate", "cat", 0, 3 },
        MatchRow { "cat", "cat", FIND_WHOLE_WORD, 0 }, MatchRow { "the Cat", "cat", FIND_MATCH_CASE, -1 },
        MatchRow { "the Cat", "cat", 0, 4 }, MatchRow { "cat, cat.", "cat", FIND_UP | FIND_WHOLE_WORD, 5 },
        MatchRow { "cats cat", "cat", FIND_UP | FIND_WHOLE_WORD, 5 },
        // A field shorter than the find string: a fresh upward search starts
        // below 0, which finds nothing rather than reading before the text.
        MatchRow { "ca", "cat", FIND_UP, -1 }, MatchRow { "", "cat", FIND_UP, -1 },
        MatchRow { "ca", "cat", 0, -1 }));

// Each row pairs a character with whether it bounds a word; the rows include non-ASCII characters
// on both sides.
TEST(FindBoundaryTest, AnythingButALetterADigitOrAnUnderscoreBoundsAWord)
{
    const std::vector<std::pair<QChar, bool>> rows = { { u' ', true }, { u'\t', true }, { u'\n', true },
        { QChar(0x00A0), true }, { u'(', true }, { u')', true }, { u',', true }, { u'.', true },
        { u'-', true }, { u'"', true }, { u'_', false }, { u'\'', true }, { QChar(0x00BF), true },
        { u'a', false }, { u'Z', false }, { u'7', false }, { QChar(0x00E9), false }, { u'+', true },
        { u'$', true }, { u'&', true }, { u'=', true }, { u'<', true }, { u'>', true }, { u'|', true },
        { u'~', true }, { u'^', true }, { u'`', true }, { QChar(0x20AC), true }, { QChar(0x00D7), true },
        { QChar(0x0660), false }, { QChar(0x4E00), false } };
    for (const auto& [c, bBoundary] : rows)
        EXPECT_EQ(IsWordBoundary(c), bBoundary) << static_cast<int>(c.unicode());
}

// One location carries over between calls, so each call resumes after the previous match.
TEST(FindatCharTest2, ContinuesFromTheLastMatchAndStopsAtTheStop)
{
    CTextLocation loc;
    loc.Reset(0);
    const QString text = QStringLiteral("cat cat cat");
    EXPECT_EQ(FindatChar(text, QStringLiteral("cat"), 0, loc), 0);
    EXPECT_EQ(FindatChar(text, QStringLiteral("cat"), 0, loc), 4);
    // The stop argument of 8 keeps the third "cat", which begins at 8, out of reach, so the result
    // is -1.
    EXPECT_EQ(FindatChar(text, QStringLiteral("cat"), 0, loc, 8), -1);
    loc.m_iChar = 4;
    // Setting the character to the second match and searching upward gives the first match at 0.
    EXPECT_EQ(FindatChar(text, QStringLiteral("cat"), FIND_UP, loc), 0);
}

// ---- the document search ----

TEST_F(FindReplaceTest, UpwardSearchFromTheFirstElementWrapsAndEndsWhereItBegan)
{
    // Rows 0 and 2 hold "cat" and row 1 does not, so an upward search from row 0 must find row 0
    // first and then wrap.
    AddInfo(0, QStringLiteral("A cat."));
    AddInfo(1, QStringLiteral("A dog."));
    AddInfo(2, QStringLiteral("Another cat."));
    CTextLocation loc;
    loc.Reset(0);
    m_pDoc->FindStart(loc, FIND_UP);
    ASSERT_TRUE(m_pDoc->FindNext(kEnglish, QStringLiteral("cat"), FIND_UP, loc));
    EXPECT_EQ(loc.m_iRow, 0);
    EXPECT_EQ(loc.m_iChar, 2);
    // The first match is in the start row itself, so no wrap has happened yet.
    EXPECT_EQ(m_pDoc->GetFindWrap(), CVekDoc::FIND_WRAP_NONE);
    ASSERT_TRUE(m_pDoc->FindNext(kEnglish, QStringLiteral("cat"), FIND_UP, loc));
    EXPECT_EQ(loc.m_iRow, 2);
    // Reaching row 2 from row 0 upward needs a wrap past the top of the document.
    EXPECT_EQ(m_pDoc->GetFindWrap(), CVekDoc::FIND_WRAP_ONCE);
    EXPECT_FALSE(m_pDoc->FindNext(kEnglish, QStringLiteral("cat"), FIND_UP, loc));
    // After the wrap the search comes back to the start row and stops there, and a further call
    // still finds nothing.
    EXPECT_EQ(m_pDoc->GetFindWrap(), CVekDoc::FIND_WRAP_START_ROW);
    EXPECT_FALSE(m_pDoc->FindNext(kEnglish, QStringLiteral("cat"), FIND_UP, loc));
    // Ending the search raises no prompt.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(FindReplaceTest, SearchBegunInsideAFieldComesBackToTheStartCharacter)
{
    AddInfo(0, QStringLiteral("cat one cat two cat"));
    AddInfo(1, QStringLiteral("dog"));
    CTextLocation loc;
    loc.Reset(0);
    loc.m_iField = 0;
    // With the second match at 8 as the starting point, the search finds the third at 16, wraps
    // through row 1 and row 0, finds 0, and stops at the start character without finding 8 again.
    loc.m_iChar = 8; // the second "cat" was the last match
    m_pDoc->FindStart(loc, 0);
    std::vector<int> found;
    for (int n = 0; n < 10 && m_pDoc->FindNext(kEnglish, QStringLiteral("cat"), 0, loc); ++n)
        found.push_back(loc.m_iChar);
    EXPECT_EQ(found, (std::vector<int> { 16, 0 }));
    EXPECT_EQ(m_pDoc->GetFindWrap(), CVekDoc::FIND_WRAP_START_FIELD);
}

// Each flag limits which controls are searched; with no flag every control is searched, and the
// card rows come after every element row.
TEST_F(FindReplaceTest, EachRestrictFlagSearchesOnlyItsFields)
{
    Add<CDataItems>(0, ITEM_DATA, [](CDataItems& data) {
        data.m_arrTexts[0] = QStringLiteral("zeta?");
        data.m_arrProbes[0] = QStringLiteral("zeta");
        data.m_strVarName = QStringLiteral("ZETA");
        data.m_strLabel = QStringLiteral("zeta label");
    });
    Add<CSectItems>(
        1, ITEM_SECTION, [](CSectItems& sect) { sect.m_arrHeadings[0] = QStringLiteral("Zeta part"); });
    AddInfo(2, QStringLiteral("about zeta"));
    AddCard(QStringLiteral("CARD1"), QStringLiteral("zeta"));
    using Hit = std::tuple<int, int, int>;
    // Matching ignores case by default, so "ZETA" and "Zeta part" are hits; the information row
    // matches at 6, after "about ".
    const std::vector<std::pair<DWORD, std::vector<Hit>>> rows = {
        { FIND_QUESTION_TEXT, { { 0, TFC_QUESTION, 0 }, { 2, TFC_INFO, 6 } } },
        { FIND_VAR_NAME, { { 0, TFC_VAR_NAME, 0 } } },
        { FIND_VAR_LABEL, { { 0, TFC_VAR_LABEL, 0 } } },
        { FIND_SECTION, { { 1, TFC_HEADING, 0 } } },
        { FIND_CARDS, { { -1, TFC_RESP_TEXT, 0 } } },
        { FIND_VAR_NAME | FIND_SECTION, { { 0, TFC_VAR_NAME, 0 }, { 1, TFC_HEADING, 0 } } },
        { 0,
            { { 0, TFC_QUESTION, 0 }, { 0, TFC_PROBE, 0 }, { 0, TFC_VAR_NAME, 0 }, { 0, TFC_VAR_LABEL, 0 },
                { 1, TFC_HEADING, 0 }, { 2, TFC_INFO, 6 }, { -1, TFC_RESP_TEXT, 0 } } },
    };
    // dwFlags is streamed so that a failing row names its flags.
    for (const auto& [dwFlags, expected] : rows)
        EXPECT_EQ(All(QStringLiteral("zeta"), dwFlags), expected) << dwFlags;
}

// Card names are searched in the order of their UTF-16 code units, so upper-case ASCII comes
// before lower-case and the accented capital, whose code unit is above both, comes last.
TEST_F(FindReplaceTest, CardsAreSearchedInUtf16CodeUnitOrder)
{
    AddInfo(0, QStringLiteral("nothing"));
    for (const char16_t* name : { u"\u00C9clair", u"zoo", u"Zoo", u"apple", u"Apple" })
        AddCard(QString::fromUtf16(name), QStringLiteral("pick"));
    QStringList order;
    CTextLocation loc;
    loc.Reset(0);
    m_pDoc->FindStart(loc, 0);
    while (order.size() < 10 && m_pDoc->FindNext(kEnglish, QStringLiteral("pick"), 0, loc))
        order << m_pDoc->FindReplaceCard(loc.m_iCard);
    EXPECT_EQ(order, (QStringList { "Apple", "Zoo", "apple", "zoo", QString::fromUtf16(u"\u00C9clair") }));
}

TEST_F(FindReplaceTest, AnUnreadableRowStopsTheSearchWith3088)
{
    AddInfo(0, QStringLiteral("dog"));
    // The row between the two information rows cannot be read as an element.
    AddRow(*m_pDoc, 1, ITEM_INFO, 7); // a row whose data is no information record
    AddInfo(2, QStringLiteral("cat"));
    CTextLocation loc;
    loc.Reset(0);
    m_pDoc->FindStart(loc, 0);
    // The search stops at the unreadable row and never reaches "cat" in row 2; the message numbers
    // elements from one, so that row is reported as Element 2.
    EXPECT_FALSE(m_pDoc->FindNext(kEnglish, QStringLiteral("cat"), 0, loc));
    EXPECT_TRUE(m_pDoc->FindStopped());
    EXPECT_EQ(m_prompt.Texts(),
        QStringList {
            "The specifications for Element 2 cannot be read.  Please restore element before continuing "
            "Find." });
}

// ---- replacing ----

TEST_F(FindReplaceTest, ReplaceAllStoresEachChangedElementOnce)
{
    // Row 0 holds two matches, one inside a bold group, and row 2 is a data element, so the count
    // of 3 spans two elements.
    AddInfo(0, QStringLiteral("{\\b cat} and cat"));
    AddInfo(1, QStringLiteral("no match"));
    Add<CDataItems>(2, ITEM_DATA, [](CDataItems& data) { data.m_arrTexts[0] = QStringLiteral("the cat?"); });
    const auto [nCount, strError] = ReplaceAll(QStringLiteral("cat"), QStringLiteral("cats"));
    EXPECT_EQ(nCount, 3u);
    EXPECT_TRUE(strError.isEmpty());
    // The replacement holds the find string, yet each match is replaced once;
    // the formatting around a match stays.
    EXPECT_EQ(Read<CInfoItems>(0)->m_arrTexts[0], QStringLiteral("{\\b cats} and cats"));
    EXPECT_EQ(Read<CInfoItems>(1)->m_arrTexts[0], QStringLiteral("no match"));
    EXPECT_EQ(Read<CDataItems>(2)->m_arrTexts[0], QStringLiteral("the cats?"));
    // Replace All leaves something to undo.
    EXPECT_TRUE(m_pDoc->CanUndo());
}

// Whole word only: "cat" is a word wherever the characters beside it are no
// letter, digit or underscore, symbols included; Find Next finds exactly the
// matches that Replace All replaces.
TEST_F(FindReplaceTest, WholeWordsAreBoundedBySymbolsAsByPunctuationInFindAndReplaceAll)
{
    // One case: the text, the start of each match Find Next reports, and the text after Replace
    // All.
    struct Row
    {
        const char16_t* text;
        std::vector<int> found; // where Find Next stops
        const char16_t* replaced; // Replace All with "dog"
    };
    // The character outside the basic plane before "cat" takes two UTF-16 code units, so that
    // match starts at 2; the mathematical letter outside the basic plane continues the word
    // instead.
    const Row rows[] = {
        { u"x+cat", { 2 }, u"x+dog" }, { u"$cat", { 1 }, u"$dog" }, { u"cat=1", { 0 }, u"dog=1" },
        { u"<cat>", { 1 }, u"<dog>" }, { u"a|cat|b", { 2 }, u"a|dog|b" }, { u"~cat^", { 1 }, u"~dog^" },
        { u"`cat`", { 1 }, u"`dog`" }, { u"(cat), cat.", { 1, 7 }, u"(dog), dog." },
        { u"5\u00d7cat\u20ac", { 2 }, u"5\u00d7dog\u20ac" }, { u"\U0001F600cat", { 2 }, u"\U0001F600dog" },
        // Letters, digits and underscores continue a word.
        { u"concatenate", {}, u"concatenate" }, { u"cat_2 my_cat", {}, u"cat_2 my_cat" },
        { u"cat2 2cat", {}, u"cat2 2cat" }, { u"\u00e9cat cat\u00e9", {}, u"\u00e9cat cat\u00e9" },
        { u"\U0001D400cat", {}, u"\U0001D400cat" }, // a letter outside the basic plane
    };
    for (const Row& row : rows) {
        const QString strText = QString::fromUtf16(row.text);
        SCOPED_TRACE(strText.toStdString());
        // Each row gets a new document so that one row's replacements cannot affect the next.
        m_pDoc = NewDoc();
        AddInfo(0, strText);
        std::vector<int> found;
        for (const auto& [nRow, nCtrl, nChar] : All(QStringLiteral("cat"), FIND_WHOLE_WORD))
            found.push_back(nChar);
        EXPECT_EQ(found, row.found);
        const auto [nCount, strError]
            = ReplaceAll(QStringLiteral("cat"), QStringLiteral("dog"), FIND_WHOLE_WORD);
        // The replace count must equal the number of matches found, which ties Replace All to Find
        // Next.
        EXPECT_EQ(nCount, row.found.size());
        EXPECT_TRUE(strError.isEmpty()) << strError.toStdString();
        EXPECT_EQ(Read<CInfoItems>(0)->m_arrTexts[0], QString::fromUtf16(row.replaced));
    }
}

TEST_F(FindReplaceTest, ReplacingNeverMatchesAcrossTheInsertedText)
{
    // Each case gives the text, the find and replace strings, the flags, the result and the count;
    // a match made partly of text just inserted is never replaced, so "xxa" upward gives "xab" in
    // one step and "axx" forward gives "bax".
    const std::vector<std::tuple<const char*, const char*, const char*, DWORD, const char*, UINT>> rows = {
        { "xxa", "xa", "ab", FIND_UP, "xab", 1 },
        { "xa", "xa", "a", FIND_UP, "a", 1 },
        { "aaa", "a", "aa", FIND_UP, "aaaaaa", 3 },
        { "axx", "ax", "ba", 0, "bax", 1 },
        { "cat cat", "cat", "cat", 0, "cat cat", 2 },
    };
    for (const auto& [text, find, replace, dwFlags, expected, nExpected] : rows) {
        m_pDoc = NewDoc();
        AddInfo(0, QString::fromUtf8(text));
        const auto [nCount, strError]
            = ReplaceAll(QString::fromUtf8(find), QString::fromUtf8(replace), dwFlags);
        EXPECT_EQ(nCount, nExpected) << text;
        EXPECT_EQ(Read<CInfoItems>(0)->m_arrTexts[0], QString::fromUtf8(expected)) << text;
    }
}

TEST_F(FindReplaceTest, ARefusedReplacementStopsAndLeavesTheElementAsStored)
{
    // 37 characters plus "cat" reach exactly 40, so replacing with "cats" makes 41.
    const QString strLabel = QString(37, u'x') + QStringLiteral("cat"); // 40 characters
    // The table element goes in with a table range of 1, and its single category A carries the
    // label.
    Add<CTableItems>(
        0, ITEM_TABLE,
        [&](CTableItems& table) {
            CTableItem item;
            item.m_chSuffix = u'A';
            item.Init(1);
            item.m_arrLang[0].strLabel = strLabel;
            table.m_arrItems.push_back(item);
        },
        1);
    AddInfo(1, QStringLiteral("cat"));
    const QByteArray before = FileBytes(*m_pDoc);
    const auto [nCount, strError] = ReplaceAll(QStringLiteral("cat"), QStringLiteral("cats"));
    // The refusal in row 0 ends the run, so the match in row 1 is not replaced either and the
    // count stays 0.
    EXPECT_EQ(nCount, 0u);
    EXPECT_EQ(strError,
        QStringLiteral("An error was found in table category A.  Length of Label exceeds 40 characters."));
    EXPECT_EQ(m_pDoc->FindReplaceErrorRow(), 0);
    EXPECT_EQ(Read<CTableItems>(0)->m_arrItems[0].m_arrLang[0].strLabel, strLabel);
    // The saved bytes match those taken before the run, so nothing of the refused replacement was
    // stored.
    EXPECT_EQ(FileBytes(*m_pDoc), before);
}

TEST_F(FindReplaceTest, ASecondCategoryTokenInAnItemIdIsRefused)
{
    // The table is inserted at row 0 afterwards, which moves the information element to row 1
    // inside the table.
    Add<CInfoItems>(0, ITEM_INFO, [](CInfoItems& info) { info.m_strItemID = QStringLiteral("Q&Cx"); });
    Add<CTableItems>(
        0, ITEM_TABLE, [](CTableItems&) {}, 1);
    ASSERT_TRUE(m_pDoc->IsInTable(1));
    // Replacing the "x" gives the ID a second "&C" token, which is refused.
    const auto [nCount, strError] = ReplaceAll(QStringLiteral("x"), QStringLiteral("&C"));
    EXPECT_EQ(nCount, 0u);
    EXPECT_EQ(strError, QStringLiteral("Item ID may only include one &C token."));
    EXPECT_EQ(m_pDoc->FindReplaceErrorRow(), 1);
    // The refused ID stays as it was stored.
    EXPECT_EQ(Read<CInfoItems>(1)->m_strItemID, QStringLiteral("Q&Cx"));
}

// A replacement in a card's code description is stored back into the card, and GetCard reads the
// changed text.
TEST_F(FindReplaceTest, ReplacingInACardStoresTheCard)
{
    AddInfo(0, QStringLiteral("none"));
    AddCard(QStringLiteral("C1"), QStringLiteral("a cat"));
    const auto [nCount, strError] = ReplaceAll(QStringLiteral("cat"), QStringLiteral("dog"), FIND_CARDS);
    EXPECT_EQ(nCount, 1u);
    EXPECT_TRUE(strError.isEmpty());
    std::unique_ptr<CCardItems> pCard = m_pDoc->GetCard(QStringLiteral("C1"));
    ASSERT_NE(pCard, nullptr);
    EXPECT_EQ(pCard->m_arrCodes[0].m_arrLang[0].strDescription, QStringLiteral("a dog"));
}

// A replaced text or audio name is dated with the validation count, as an
// edit on the pages is, so the next audio script marks it new and renaming on
// text change finds it; a text without a match keeps its date.
TEST_F(FindReplaceTest, ReplaceAllDatesTheTextsAndAudioNamesItChanges)
{
    // Three validations raise the validation count above zero, so a dated field can be told apart
    // from one left at 0.
    for (int i = 0; i < 3; ++i)
        m_pDoc->SetValidated(true, 0);
    const UINT nNow = m_pDoc->GetValidationCount();
    ASSERT_GT(nNow, 0u);
    Add<CInfoItems>(0, ITEM_INFO, [](CInfoItems& info) {
        info.m_arrTexts[0] = QStringLiteral("a cat");
        info.m_strAudio = QStringLiteral("dogs");
    });
    Add<CInfoItems>(1, ITEM_INFO, [](CInfoItems& info) {
        info.m_arrTexts[0] = QStringLiteral("a dog");
        info.m_strAudio = QStringLiteral("cat1");
    });
    Add<CDataItems>(2, ITEM_DATA, [](CDataItems& data) {
        data.m_strVarName = QStringLiteral("Q1");
        data.m_arrTexts[0] = QStringLiteral("which pet?");
        data.m_iRespType = RT_PICKONE;
        // The response is a pick-one list with two codes; only the first description holds "cat".
        auto* pResp = static_cast<CRespPickOneItems*>(data.GetResponseItems());
        pResp->Process(kEnglish);
        pResp->m_arrCodes.resize(2);
        for (int i = 0; i < 2; ++i) {
            CCodeItem& code = pResp->m_arrCodes[static_cast<size_t>(i)];
            code.m_iCode = i + 1;
            // Each code is given as many language slots as the response has languages.
            code.SetLanguageCount(pResp->m_arrLCIDs.GetSize());
        }
        pResp->m_arrCodes[0].m_arrLang[0].strDescription = QStringLiteral("cat");
        pResp->m_arrCodes[1].m_arrLang[0].strDescription = QStringLiteral("bird");
    });
    const auto [nCount, strError] = ReplaceAll(QStringLiteral("cat"), QStringLiteral("dog"));
    // The three replacements are the text of row 0, the audio name of row 1, and the first code of
    // row 2.
    EXPECT_EQ(nCount, 3u) << strError.toStdString();

    const auto pInfo0 = Read<CInfoItems>(0);
    EXPECT_EQ(pInfo0->m_arrTextVersions.at(0), nNow);
    // The audio name "dogs" of row 0 holds no "cat", so its audio date stays 0.
    EXPECT_EQ(pInfo0->m_nAudioVersion, 0u);
    const auto pInfo1 = Read<CInfoItems>(1);
    EXPECT_EQ(pInfo1->m_strAudio, QStringLiteral("dog1"));
    EXPECT_EQ(pInfo1->m_nAudioVersion, nNow);
    // Only the audio name of row 1 changed, so its text keeps date 0.
    EXPECT_EQ(pInfo1->m_arrTextVersions.at(0), 0u);
    const auto pData = Read<CDataItems>(2);
    ASSERT_EQ(pData->m_iRespType, RT_PICKONE);
    EXPECT_EQ(pData->m_arrTextVersions.at(0), 0u);
    const auto& codes = static_cast<CRespPickOneItems*>(pData->GetResponseItems())->m_arrCodes;
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].m_arrLang.at(0).strDescription, QStringLiteral("dog"));
    EXPECT_EQ(codes[0].m_arrLang.at(0).nTextVersion, nNow);
    // The second code held no match and keeps date 0.
    EXPECT_EQ(codes[1].m_arrLang.at(0).nTextVersion, 0u);
}

// The card list shows each card's name and label from the card map: a label
// that Replace All changed shows changed there too, and is saved so.
TEST_F(FindReplaceTest, ReplacingInACardsLabelChangesTheLabelTheCardListShows)
{
    AddInfo(0, QStringLiteral("none"));
    CCardItems card;
    card.Process(kEnglish);
    card.m_strName = QStringLiteral("Pets");
    card.m_strDescription = QStringLiteral("cat owners");
    // The card is added with its description as its label.
    ASSERT_TRUE(m_pDoc->AddCard(card.m_strName, card.m_strDescription, &card));
    const auto [nCount, strError] = ReplaceAll(QStringLiteral("cat"), QStringLiteral("dog"), FIND_CARDS);
    EXPECT_EQ(nCount, 1u);
    std::unique_ptr<CCardItems> pCard = m_pDoc->GetCard(QStringLiteral("Pets"));
    ASSERT_NE(pCard, nullptr);
    EXPECT_EQ(pCard->m_strDescription, QStringLiteral("dog owners"));
    EXPECT_EQ(
        m_pDoc->GetCardMap().at(QStringLiteral("Pets"))->GetDescription().toStdString(), "Pets\tdog owners");
}

// ---- checks ----

struct LinkRow
{
    // The link to check.
    const char* link;
    // Whether the link is expected to be accepted.
    bool bOk;
};

class CheckLinkTest : public ::testing::TestWithParam<LinkRow>
{
};

TEST_P(CheckLinkTest, AcceptsWebAddressesAndPlainRelativeFileNames)
{
    QString strError;
    EXPECT_EQ(CReplaceHelper::CheckLink(QString::fromUtf8(GetParam().link), strError), GetParam().bOk);
    // An accepted link leaves the error empty, and a refused one fills it.
    EXPECT_EQ(strError.isEmpty(), GetParam().bOk);
    if (!GetParam().bOk) {
        EXPECT_TRUE(strError.startsWith(
            QStringLiteral("This field requires a valid file name or URL, such as localinfo.doc or ")));
    }
}

// http and https addresses, plain relative names and the empty link are accepted; other schemes,
// parent-directory steps, absolute paths, drive letters, a leading tilde, wildcards and a scheme
// with nothing after it are refused.
INSTANTIATE_TEST_SUITE_P(Rows, CheckLinkTest,
    ::testing::Values(LinkRow { "https://www.example.org/info.html", true },
        LinkRow { "http://example.org", true },
        LinkRow { "HTTPS://example.org/a?b=c", false }, // "?" is refused in any link
        LinkRow { "localinfo.doc", true }, LinkRow { "help/local.doc", true }, LinkRow { "", true },
        LinkRow { "file:///etc/passwd", false }, LinkRow { "javascript:alert(1)", false },
        LinkRow { "ftp://example.org/x", false }, LinkRow { "mailto:a@example.org", false },
        LinkRow { "../secret.doc", false }, LinkRow { "help/../../x.doc", false },
        LinkRow { "..\\secret.doc", false }, LinkRow { "/etc/passwd", false }, LinkRow { "C:\\x.doc", false },
        LinkRow { "C:x.doc", false }, LinkRow { "~/x.doc", false }, LinkRow { "a*.doc", false },
        LinkRow { "http://", false }, LinkRow { "smb://host/share", false }));

// With category tokens allowed, the ID is trimmed and the token upper-cased; with them refused,
// any ampersand is an error.
TEST(ReplaceHelperTest, ItemNamesMarkersAndLengths)
{
    QString strError;
    QString id = QStringLiteral(" Q&c ");
    EXPECT_TRUE(CReplaceHelper::CheckItemName(id, true, strError));
    EXPECT_EQ(id, QStringLiteral("Q&C"));
    id = QStringLiteral("Q&C");
    EXPECT_FALSE(CReplaceHelper::CheckItemName(id, false, strError));
    EXPECT_EQ(strError, QStringLiteral("Item ID may not include any ampersand symbols."));
    id = QStringLiteral("skip-12");
    EXPECT_FALSE(CReplaceHelper::CheckItemName(id, false, strError));
    id = QStringLiteral("Skip-1a");
    EXPECT_TRUE(CReplaceHelper::CheckItemName(id, false, strError));
    // Markers over 32 characters are refused, as is "nextcat".
    EXPECT_FALSE(CReplaceHelper::CheckMarker(QStringLiteral("nextcat"), strError));
    EXPECT_FALSE(CReplaceHelper::CheckMarker(QString(33, u'M'), strError));
    EXPECT_TRUE(CReplaceHelper::CheckMarker(QString(32, u'M'), strError));
    // CheckLength names the field and the limit in its message.
    EXPECT_FALSE(CReplaceHelper::CheckLength(QStringLiteral("Label"), QString(41, u'x'), 40, strError));
    EXPECT_EQ(strError, QStringLiteral("Length of Label exceeds 40 characters."));
    QString text = QStringLiteral("Rate &txt and &&x");
    // CheckTokens upper-cases a known token such as "&txt" in place and leaves a doubled ampersand
    // as it stands.
    EXPECT_TRUE(CReplaceHelper::CheckTokens(QStringLiteral("question text"), text, 0, 0, strError));
    EXPECT_EQ(text, QStringLiteral("Rate &TXT and &&x"));
    text = QStringLiteral("&XYZ");
    EXPECT_FALSE(CReplaceHelper::CheckTokens(QStringLiteral("question text"), text, 0, 0, strError));
    EXPECT_EQ(strError,
        QStringLiteral("An error was found in question text.  &XYZ is not a valid substitution form."));
    text = QStringLiteral("Age &[Q1]");
    EXPECT_TRUE(CReplaceHelper::CheckTokens(QStringLiteral("x"), text, 0, 0, strError));
    // TOKENS_NO_VARS refuses the variable substitution that passes with no flags.
    EXPECT_FALSE(CReplaceHelper::CheckTokens(QStringLiteral("x"), text, TOKENS_NO_VARS, 0, strError));
    EXPECT_TRUE(strError.endsWith(QStringLiteral("Variable substitutions are not allowed here.")));
}

// ---- text tools ----

TEST(VarFormTest, AcceptsFormsAndNamesTheFault)
{
    // VarForm returns 0 for an accepted form and a nonzero number naming the fault; 32 characters
    // pass and 33 fail, and empty or blank input has its own number.
    const std::vector<std::pair<QString, UINT>> rows
        = { { "Q1&C", 0 }, { "q1&c", 0 }, { "A_1", 0 }, { "&NAME", 323 }, { "1ABC", 323 }, { "A&X", 244 },
              { "A&", 244 }, { "A&C&C", 244 }, { "A&Q&C", 244 }, { "A-B", 243 }, { QString(33, u'A'), 300 },
              { QString(32, u'A'), 0 }, { "", 23360 }, { "   ", 23360 } };
    for (const auto& [form, nExpected] : rows) {
        QString s = form;
        EXPECT_EQ(VarForm(s, true), nExpected) << form.toStdString();
    }
    // With the flag set the form is trimmed and the category token upper-cased, while the name
    // keeps its case.
    QString s = QStringLiteral(" q1&c ");
    EXPECT_EQ(VarForm(s, true), 0u);
    EXPECT_EQ(s, QStringLiteral("q1&C"));
    s = QStringLiteral("Q1&C");
    // With the flag cleared a category token is refused.
    EXPECT_EQ(VarForm(s, false), 378u);
}

TEST(TextSubsTest, RewritesKnownNamesAndKeepsTheRest)
{
    // Every variable in the dictionary has question number "5", so a "5" in the output comes from
    // that field.
    CVarDict dict;
    for (const char* name : { "ID", "SEX", "Q1", "Q2", "AGE" }) {
        auto* pVar = new CVarItems;
        pVar->m_strName = QString::fromUtf8(name);
        pVar->m_strQNum = QStringLiteral("5");
        dict.Add(pVar);
    }
    const QString empty;
    // With the last argument true a known name in brackets becomes its question number, spaces
    // inside the brackets are allowed, an unknown name stays, and a doubled ampersand stops the
    // substitution.
    EXPECT_EQ(TextSubs(QStringLiteral("Age &[AGE], &[ age ] &[WHO] &&[AGE]"), &dict, empty, empty, empty,
                  empty, false, true),
        QStringLiteral("Age &[5], &[5] &[WHO] &&[AGE]"));
    // With the last argument false the same form gives "4" in place of the question number.
    EXPECT_EQ(TextSubs(QStringLiteral("&[AGE]"), &dict, empty, empty, empty, empty, false, false),
        QStringLiteral("&[4]"));
    EXPECT_EQ(TextSubs(QStringLiteral("&*AGE+&?Q1 &*NONE &\\{SEX\\}"), &dict, empty, empty, empty, empty,
                  false, true),
        QStringLiteral("&*5+&?3 &*NONE &\\{2\\}"));
    // The label, text and alternative arguments fill "&LBL", "&TXT" and "&ALT"; an unknown token
    // and the lower-case "&lbl" stay as written.
    EXPECT_EQ(
        TextSubs(QStringLiteral("&LBL &TXT &ALT &LBX &Tab &lbl"), &dict, "L", "T", "A", empty, false, true),
        QStringLiteral("L T A &LBX &Tab &lbl"));
    // Without a dictionary the name is kept and marked as a value.
    EXPECT_EQ(TextSubs(QStringLiteral("&[AGE]"), nullptr, empty, empty, empty, empty, false, true),
        QStringLiteral("&[AGE value]"));
    // A prefix replaces the substitution form with the prefix and the number in plain brackets.
    EXPECT_EQ(TextSubs(QStringLiteral("&[AGE]"), &dict, empty, empty, empty, QStringLiteral("Response to"),
                  false, true),
        QStringLiteral("[Response to 5]"));
}

TEST(CodeHelpersTest, DigitsCodesBoxesAndSpans)
{
    // The digit count covers the widest end of the range with its sign, so -50 to 9 needs 3 for
    // "-50", and a range whose minimum exceeds its maximum gives 0.
    EXPECT_EQ(GetDigits(-5, 99), 2);
    EXPECT_EQ(GetDigits(-50, 9), 3);
    EXPECT_EQ(GetDigits(0, 9), 1);
    EXPECT_EQ(GetDigits(0, 10), 2);
    EXPECT_EQ(GetDigits(5, 4), 0);
    EXPECT_EQ(GetSpecialDigits(-99, 998, 7), 3);
    EXPECT_EQ(MaxValue(3), 999);
    // CodeString pads with zeros to the width and never cuts a longer code.
    EXPECT_EQ(CodeString(7, 3), QStringLiteral("007"));
    EXPECT_EQ(CodeString(1234, 3), QStringLiteral("1234"));
    EXPECT_EQ(BoxString(0, 2), QStringLiteral("|__|__|"));
    EXPECT_EQ(BoxString(BOX_STYLE_BLANKS, 2), QStringLiteral("__ __ "));
    // Whole units convert, 2 days being 48 hours; converting down truncates, 50 hours giving 2
    // days.
    EXPECT_EQ(SpanUnits(SPAN_DAYS, 2, SPAN_HOURS, false), 48);
    EXPECT_EQ(SpanUnits(SPAN_HOURS, 50, SPAN_DAYS, false), 2);
    EXPECT_EQ(SpanUnits(SPAN_YEARS, 1, SPAN_MONTHS, false), 12);
    // With the last argument true and a count of 0, the result is the largest count of the smaller
    // unit within one larger unit: 23 hours, 3599 seconds.
    EXPECT_EQ(SpanUnits(SPAN_DAYS, 0, SPAN_HOURS, true), 23);
    EXPECT_EQ(SpanUnits(SPAN_HOURS, 0, SPAN_SECONDS, true), 3599);
    // DeQuote strips only a matching pair of double quotes.
    EXPECT_EQ(DeQuote(QStringLiteral("\"a b\"")), QStringLiteral("a b"));
    EXPECT_EQ(DeQuote(QStringLiteral("'a\"")), QStringLiteral("'a\""));
}

TEST(RichTextEditTest, ReplacesShownCharactersAndKeepsTheMarkup)
{
    // Positions count shown characters: a unicode escape, an escaped backslash and a control word
    // such as tab each count as one.
    const std::vector<std::tuple<QString, int, int, QString, QString>> rows = {
        { "{\\b cat} dog", 0, 3, "cow", "{\\b cow} dog" },
        { "a\\u233?b cat", 4, 7, "dog", "a\\u233?b dog" },
        { "c{\\i at}", 0, 3, "dog", "dog{\\i }" },
        { "x\\\\y", 1, 2, "{", "x\\{y" },
        { "ab", 2, 2, "\xD0\x96", "ab\\u1046?" },
        { "a\\tab b", 1, 2, "_", "a_b" },
    };
    for (const auto& [old, nStart, nEnd, strNew, expected] : rows)
        EXPECT_EQ(ReplaceSelectionInRTF(nStart, nEnd, old, strNew, 0), expected) << old.toStdString();
    // ReplaceSelection works on plain text, replacing characters 1 and 2 of "abcd".
    EXPECT_EQ(ReplaceSelection(1, 3, QStringLiteral("abcd"), QStringLiteral("X")), QStringLiteral("aXd"));
    // Only a bare paragraph mark becomes a line break; "\pard" and an escaped backslash followed
    // by "par" stay.
    EXPECT_EQ(
        ConvertHardToSoft(QStringLiteral("a\\par b\\pard\\\\par")), QStringLiteral("a\\line b\\pard\\\\par"));
}

} // namespace

// Tests of specification validation over documents built element by element: the dictionary, the numbered
// messages, the write-back of generated item IDs and the validation state the builds rely on.
#include "designer/build/Validator.h"
#include "common/Expr.h"
#include "common/VekEval.h"
#include "designer/build/BuildStrings.h"
#include "designer/build/ErrorList.h"
#include "designer/build/VNForm.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"

#include <QDate>

#include <QDate>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

using namespace vekdoctest;

namespace {

// Language ID for the second language that some tests add with AddLanguage; Process(kFrench) on an
// element or response gives it room for texts in that language.
constexpr DWORD kFrench = 0x040C;

// A specification built in memory, one element at a time.
class Spec
{
public:
    // NewDoc comes from the test utilities; each Spec owns its own empty document, so cases never
    // share elements, dictionary or validation state.
    Spec()
        : m_pDoc(NewDoc())
    {
        // Names SUBJECT as the Subject ID variable, so a question made by Subject() satisfies it;
        // tests that want the Subject ID missing or different overwrite this option afterwards.
        m_pDoc->GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
    }

    CVekDoc& Doc() { return *m_pDoc; }

    // Appends one element of kind nKind after the last one and returns its zero-based row.
    // Validation messages number elements from one, so the element added at row 4 is reported as
    // Element 5. Failed steps are recorded with EXPECT, not ASSERT, so a case goes on and reports
    // its own mismatches.
    UINT Add(UINT nKind, const std::function<void(CElementItems&)>& edit = {})
    {
        // The current element count is the row just past the last element, so the insertion
        // appends.
        const UINT nRow = m_pDoc->GetElementCount();
        // InsertAtActive inserts at the selection, so the row is selected first.
        EXPECT_TRUE(m_pDoc->ChangeSelectionToRow(nRow, false, false));
        EXPECT_TRUE(m_pDoc->InsertAtActive(nKind));
        // ReadElement gives a separate copy of the stored element; edits made to it reach the
        // document only through the WriteElement below.
        std::unique_ptr<CElementItems> pItems = m_pDoc->ReadElement(nRow);
        EXPECT_NE(pItems, nullptr);
        if (edit)
            edit(*pItems);
        // WriteElement takes no row number, so the new row is made active before the edited copy
        // is written back.
        m_pDoc->SetActiveRow(nRow);
        EXPECT_TRUE(m_pDoc->WriteElement(pItems.get()));
        return nRow;
    }

    // A question collecting strName with response type iType; the last edit
    // changes whatever else the case needs.
    UINT Data(const QString& strName, int iType, const std::function<void(CDataItems&)>& edit = {})
    {
        // The element inserted as ITEM_DATA is read back as CDataItems, which is why the cast
        // holds here.
        return Add(ITEM_DATA, [&](CElementItems& items) {
            // Every language's question text is set to "Question" so that a case draws no
            // missing-text message unless its edit clears the texts again.
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = strName;
            data.m_iRespType = iType;
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Question");
            // Called after m_iRespType is set and before edit, with its result unused; edit
            // reaches the same response items through this call.
            data.GetResponseItems();
            if (edit)
                edit(data);
        });
    }

    // The element every clean specification needs: its Subject ID.
    UINT Subject() { return Data(QStringLiteral("SUBJECT"), RT_NUMBER); }

    // A question whose answer establishes gender applicability.
    UINT Gender()
    {
        // Makes the SEX answer decide gender applicability; the gender-specific questions in the
        // tests need such a question before them.
        return Data(QStringLiteral("SEX"), RT_GENDER, [](CDataItems& data) {
            static_cast<CRespGenderItems*>(data.GetResponseItems())->SetDeterminesGender(1);
        });
    }

    // Returns a fresh copy; changing it leaves the stored element as it was unless the copy is
    // written back with WriteElement.
    std::unique_ptr<CElementItems> Read(UINT nRow) { return m_pDoc->ReadElement(nRow); }

private:
    // The only owner of the document; it is destroyed with the Spec at the end of each case.
    std::unique_ptr<CVekDoc> m_pDoc;
};

// Gender and modes of a question: men, women, and the modes listed.
void SetAppl(CApplItems& appl, bool bMen, bool bWomen, std::initializer_list<size_t> modes)
{
    // The first two slots stand for men and women and the other six are cleared before the listed
    // modes are set. For example SetAppl(appl, true, false, { kCapi }) gives { 1, 0, 0, 0, 1, 0,
    // 0, 0 }.
    appl.m_arrModes = { bMen ? 1 : 0, bWomen ? 1 : 0, 0, 0, 0, 0, 0, 0 };
    for (const size_t i : modes)
        appl.m_arrModes[i] = 1;
    // m_iHapi and m_iWeb are cleared as well, so only the slots set above describe where the
    // question applies.
    appl.m_iHapi = 0;
    appl.m_iWeb = 0;
}
// Two mode slots of m_arrModes; questions given the same slot share a mode, questions given
// different slots do not.
constexpr size_t kPaper = 2;
constexpr size_t kCapi = 4;

// Each message of the list as "element:id".
std::multiset<std::string> Messages(const CErrorList& list)
{
    // A multiset keeps repeats, because one element can draw the same message twice, and it
    // compares without regard to the order of the list. Element 0 stands for messages that belong
    // to no element.
    std::multiset<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.insert(std::to_string(list.GetAt(i)->m_nElem) + ":" + std::to_string(list.GetAt(i)->m_nMsgID));
    return out;
}

bool Has(const CErrorList& list, UINT nElem, UINT nMsgID)
{
    // Builds the whole multiset again on each call and asks whether the given element carries the
    // given message ID at least once.
    return Messages(list).count(std::to_string(nElem) + ":" + std::to_string(nMsgID)) != 0;
}

// A display that records what validation showed and cancels at a given step.
class FakeDisplay : public CValidateDisplay
{
public:
    // Records the title, message and range so a test can compare what validation announced.
    void StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange) override
    {
        m_strTitle = strTitle;
        m_strMessage = strMessage;
        m_nRange = nRange;
    }
    // Counts steps and answers false, which cancels, on the step equal to m_nCancelAt. With
    // m_nCancelAt 3 the first two steps go on and the third cancels; left at 0, the first step
    // already gives 1, so no step reaches it within any run here.
    bool StepProgress() override { return ++m_nSteps != m_nCancelAt; }
    // Counted rather than flagged, so a test can require at least one call without depending on
    // how many.
    void EndProgress() override { ++m_nEnded; }
    // Error and information boxes go to one vector, so a test sees both kinds in the order they
    // were shown.
    void ErrorBox(const QString& strText) override { m_boxes.push_back(strText); }
    void InformationBox(const QString& strText) override { m_boxes.push_back(strText); }
    // The row selected last; -1 stays there when validation never selects a row.
    void SelectRow(UINT nRow) override { m_nSelected = static_cast<int>(nRow); }
    // The list itself is ignored here; tests read it through the validator's GetErrorList instead.
    void ShowErrors(CErrorList* pList, bool bShow, const QString& strTitle) override
    {
        (void)pList;
        m_bShown = bShow;
        m_strErrorTitle = strTitle;
    }

    QString m_strTitle;
    QString m_strMessage;
    UINT m_nRange = 0;
    UINT m_nSteps = 0;
    // The step on which StepProgress cancels; see StepProgress for the value 0.
    UINT m_nCancelAt = 0;
    int m_nEnded = 0;
    std::vector<QString> m_boxes;
    int m_nSelected = -1;
    // Stays false when ShowErrors is never called as well as when it is called with false.
    bool m_bShown = false;
    QString m_strErrorTitle;
};

// Two numbered questions, one of them the Subject ID, give a run without messages that leaves the
// document marked as validated.
TEST(ValidatorTest, CleanSpecificationIsValidAndToldSo)
{
    Spec spec;
    spec.Subject();
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    FakeDisplay display;
    // The display is passed so that the progress texts and the final box can be checked.
    CVekValidator validator(spec.Doc(), &display);
    // The test expects CanValidate(true) to hold before a successful run and not after it, and
    // CanValidate(false) not to hold for this document at all.
    EXPECT_TRUE(validator.CanValidate(true));
    EXPECT_FALSE(validator.CanValidate(false));
    // On failure the first message of the list is printed, which shows why validation failed.
    ASSERT_TRUE(validator.OnValidate()) << validator.GetErrorList().Message(0).toStdString();
    EXPECT_EQ(validator.GetErrorList().GetCount(), 0);
    // A successful run over all languages marks the document as validated and adds one to its
    // validation count.
    EXPECT_TRUE(spec.Doc().IsValidated());
    EXPECT_EQ(spec.Doc().GetValidationCount(), 1u);
    EXPECT_FALSE(validator.CanValidate(true));
    EXPECT_EQ(display.m_strTitle, QStringLiteral("Validating"));
    EXPECT_EQ(display.m_strMessage, QStringLiteral("Validating specifications"));
    // The range the test expects for a document of two elements.
    EXPECT_EQ(display.m_nRange, 4u);
    EXPECT_EQ(display.m_boxes,
        (std::vector<QString> {
            QStringLiteral("Specifications have been validated.  No errors were found.") }));
    // One dictionary entry per question: SUBJECT and AGE.
    EXPECT_EQ(spec.Doc().GetDictionary().GetSize(), 2u);
    // The Subject ID variable is found at dictionary index 0, the index of SUBJECT, added first.
    EXPECT_EQ(spec.Doc().m_nSubjectVar, 0);
}

// A yes/no question whose buttons were never given texts shows the language's
// standard "Yes" and "No" in every product: it is not missing a text.
TEST(ValidatorTest, AYesNoWithoutButtonTextsTakesTheStandardTexts)
{
    Spec spec;
    spec.Subject();
    spec.Data(QStringLiteral("SMOKE"), RT_YESNO);
    // No display is given; the tests that use only the error list construct the validator this
    // way.
    CVekValidator validator(spec.Doc());
    // A language of 0 means every language of the document, as the language test below shows.
    EXPECT_TRUE(validator.Validate(0, 0, false));
    EXPECT_EQ(Messages(validator.GetErrorList()), std::multiset<std::string>());
}

// Two questions of one variable: whether their modes and genders meet decides
// between nothing, a warning on the later one and an error on both.
struct DupCase
{
    // Shown by SCOPED_TRACE so a failing case can be told apart.
    const char* name;
    // Which genders each of the two definitions applies to, passed to SetAppl.
    bool bFirstMen, bFirstWomen, bSecondMen, bSecondWomen;
    // The mode slot each definition applies to, kCapi or kPaper.
    size_t nFirstMode, nSecondMode;
    LONG lSecondMax; // the second definition's largest answer, which sets its width
    std::vector<std::pair<UINT, UINT>> expected; // element, message among the list
    // What Validate itself is expected to return for the case.
    bool bResult;
};

TEST(ValidatorTest, RedefinedVariablesByModeAndGender)
{
    // Elements are numbered Gender 1, Subject 2 and the two X questions 3 and 4. The first two
    // cases differ only in lSecondMax: with 96, which the case name treats as matching the first
    // question's unchanged answers, only a warning falls on element 4; with 996 the widths differ
    // and both elements draw message 249. In the disjoint-modes case the definitions never meet,
    // so nothing is reported.
    const DupCase cases[] = {
        { "shared mode, men then women, same answers", true, false, false, true, kCapi, kCapi, 96,
            { { 4, 436 } }, false },
        { "shared mode, men then women, other widths", true, false, false, true, kCapi, kCapi, 996,
            { { 3, 249 }, { 4, 249 } }, false },
        { "disjoint modes", true, true, true, true, kCapi, kPaper, 996, {}, true },
        { "same gender and mode", true, true, true, true, kCapi, kCapi, 96, { { 3, 249 }, { 4, 249 } },
            false },
    };
    // A fresh Spec per case, so the dictionary and the list of one case never leak into the next.
    for (const DupCase& c : cases) {
        SCOPED_TRACE(c.name);
        Spec spec;
        // Gender goes first, so the gender-specific definitions below have a question that decides
        // gender before them.
        spec.Gender();
        spec.Subject();
        spec.Data(QStringLiteral("X"), RT_NUMBER,
            [&](CDataItems& data) { SetAppl(data.m_appl, c.bFirstMen, c.bFirstWomen, { c.nFirstMode }); });
        spec.Data(QStringLiteral("X"), RT_NUMBER, [&](CDataItems& data) {
            SetAppl(data.m_appl, c.bSecondMen, c.bSecondWomen, { c.nSecondMode });
            // Only the second definition's maximum changes; the first keeps the range Data gives
            // it.
            static_cast<CRespNumberItems*>(data.GetResponseItems())->m_lMax = c.lSecondMax;
        });
        CVekValidator validator(spec.Doc());
        // In the warning case the expected result is false with no errors at all, so a warning on
        // its own is enough to make Validate return false.
        EXPECT_EQ(validator.Validate(0, 0, false), c.bResult);
        std::multiset<std::string> expected;
        for (const auto& [nElem, nMsg] : c.expected)
            expected.insert(std::to_string(nElem) + ":" + std::to_string(nMsg));
        EXPECT_EQ(Messages(validator.GetErrorList()), expected);
        // Only the warning case goes on to count warnings apart from errors and to compare the
        // full text of the message.
        if (!c.expected.empty() && c.expected.front().second == 436) {
            EXPECT_EQ(validator.GetErrorCount(), 0u);
            EXPECT_EQ(validator.GetWarningCount(), 1u);
            EXPECT_EQ(validator.GetErrorList().Message(0),
                QStringLiteral(
                    "Warning:  Element 4 redefines variable X at Element 3.  Previous element will not "
                    "be visible in data warehouse."));
        }
    }
}

TEST(ValidatorTest, OneLanguageOfTwoIsRememberedAndNotCheckedAgain)
{
    Spec spec;
    // The document now has two languages; the default font of the first serves the second.
    spec.Doc().AddLanguage(kFrench, spec.Doc().GetDefaultFont());
    // Data fills each entry of the question texts, and the case comment says these are in the
    // first language only.
    spec.Subject(); // question text in the first language only
    // The ID of the first language, used as the argument that limits validation to it.
    const DWORD dwFirst = spec.Doc().GetLanguages()[0];
    CVekValidator validator(spec.Doc());
    // Validating the one language passes, is remembered as the validated language and counts as a
    // run, but does not mark the document as fully validated.
    ASSERT_TRUE(validator.Validate(dwFirst, 0, false));
    EXPECT_EQ(spec.Doc().GetValidatedLanguage(), dwFirst);
    EXPECT_FALSE(spec.Doc().IsValidated());
    EXPECT_EQ(spec.Doc().GetValidationCount(), 1u);

    // The same language again succeeds from the remembered state: the count staying at 1 shows
    // that no run was made.
    EXPECT_TRUE(validator.Validate(dwFirst, 0, false));
    EXPECT_EQ(spec.Doc().GetValidationCount(), 1u); // not run again

    // All languages: the French text is missing.
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // Message 298 on element 1, the Subject question, whose French text is empty; the remembered
    // language is reset to 0 afterwards.
    EXPECT_TRUE(Has(validator.GetErrorList(), 1, 298));
    EXPECT_EQ(spec.Doc().GetValidatedLanguage(), 0u);
}

TEST(ValidatorTest, VariableNamesFromForms)
{
    // The test expects &N to become the number 3 and &S the suffix b, while &C stays as written
    // and &X disappears: Q, 3, b, &C gives "Q3b&C".
    EXPECT_EQ(CVNForm::GetName(QStringLiteral("Q&N&S&C&X"), QStringLiteral("A"), 3, QStringLiteral("b")),
        QStringLiteral("Q3b&C"));
    // &Q becomes the name passed as the second argument.
    EXPECT_EQ(CVNForm::GetName(QStringLiteral("&Q"), QStringLiteral("A"), 3, QStringLiteral("b")),
        QStringLiteral("A3b"));
    // &P, too, becomes the name passed as the second argument, Q here, so "V&P_" turns into "VQ_";
    // the number 12 and the empty suffix appear nowhere.
    EXPECT_EQ(
        CVNForm::GetName(QStringLiteral("V&P_"), QStringLiteral("Q"), 12, QString()), QStringLiteral("VQ_"));
}

// Items A, B, C ... of a ranking, each with a text.
void RankItems(CRespRankItems& rank, int nItems)
{
    // Replaces any items already there with exactly nItems new ones.
    rank.m_arrItems.resize(static_cast<size_t>(nItems));
    for (int i = 0; i < nItems; ++i) {
        // Codes follow the letters from 'A', so three items get the codes A, B and C, and their
        // sub-variables take the names DTA, DTB and DTC.
        rank.m_arrItems[static_cast<size_t>(i)].m_iCode = 'A' + i;
        // One language entry holding the text "Item n"; its remaining two fields are left empty
        // and zero.
        rank.m_arrItems[static_cast<size_t>(i)].m_arrLang = { { QStringLiteral("Item %1").arg(i + 1), {}, 0 } };
    }
}

TEST(ValidatorTest, WidthsTypeWordsAndSubVariables)
{
    // One response type with its edits and the dictionary entry the test expects for the variable
    // DT.
    struct Row
    {
        const char* name;
        int iType;
        // Applied to DT's response items after Data has set the type.
        std::function<void(CRespItems&)> edit;
        // The width the test expects for DT in the dictionary.
        UINT nWidth;
        // The type word the test expects in m_iType; compared as a number.
        int iWord;
        // Name and width of each expected sub-variable, in the order m_arrSubs keeps them.
        std::vector<std::pair<QString, UINT>> subs;
    };
    const Row rows[] = {
        { "full date, 4-digit years", RT_DATE,
            [](CRespItems& r) {
                // Full date with four-digit years, limited to day numbers 0 to 1000.
                auto& d = static_cast<CRespDateItems&>(r);
                d.m_iComponents = 0;
                d.m_iYearFormat = 0;
                d.m_lEarliest = 0;
                d.m_lLatest = 1000;
            },
            8, 0x2, { { "DTY", 4 }, { "DTM", 2 }, { "DTD", 2 } } },
        { "time h:m:s", RT_TIME, [](CRespItems& r) { static_cast<CRespTimeItems&>(r).m_iComponents = 0; }, 6,
            0x4, { { "DTH", 2 }, { "DTM", 2 }, { "DTS", 2 } } },
        { "number 5.2", RT_NUMBER,
            [](CRespItems& r) {
                auto& n = static_cast<CRespNumberItems&>(r);
                // Five digits with two decimals; the test expects a width of 8 for them.
                n.m_nDigits = 5;
                n.m_nDecimals = 2;
                n.m_lMax = 99999;
            },
            8, 0x1, {} },
        // The width follows the range and the special codes, whatever digit count was saved.
        { "number 1-999, digit count left at 2", RT_NUMBER,
            [](CRespItems& r) {
                auto& n = static_cast<CRespNumberItems&>(r);
                // The stale digit count of 2 is ignored: a maximum of 999 needs 3 digits, and with
                // every special code disallowed none of them widens the field.
                n.m_nDigits = 2;
                n.m_lMin = 1;
                n.m_lMax = 999;
                for (CSpecialCode& s : n.m_arrSpecial)
                    s.iAllowed = 0;
            },
            3, 0x1, {} },
        { "number 18-99 with codes 997-999", RT_NUMBER,
            [](CRespItems& r) {
                auto& n = static_cast<CRespNumberItems&>(r);
                // The range alone needs 2 digits, but the allowed codes 997 to 999 need 3, so the
                // expected width is 3.
                n.m_lMin = 18;
                n.m_lMax = 99;
                n.m_arrSpecial
                    = { CSpecialCode { 1, 997, 0 }, CSpecialCode { 1, 998, 0 }, CSpecialCode { 1, 999, 0 } };
            },
            3, 0x1, {} },
        { "number -50 to 50, one decimal, a code not allowed", RT_NUMBER,
            [](CRespItems& r) {
                auto& n = static_cast<CRespNumberItems&>(r);
                n.m_nDecimals = 1;
                n.m_lMin = -50;
                n.m_lMax = 50;
                // Only 98 is allowed; the two disallowed five-digit codes add nothing, and the
                // expected 5 matches the length of "-50.0".
                n.m_arrSpecial = { CSpecialCode { 0, 99997, 0 }, CSpecialCode { 1, 98, 0 },
                    CSpecialCode { 0, 99999, 0 } };
            },
            5, 0x1, {} },
        { "currency up to 5000", RT_MONEY,
            [](CRespItems& r) {
                auto& n = static_cast<CRespNumberItems&>(r);
                n.m_lMax = 5000;
                // Without special codes the width comes from the maximum 5000 alone: 4.
                for (CSpecialCode& s : n.m_arrSpecial)
                    s.iAllowed = 0;
            },
            4, 0x1, {} },
        { "currency up to 5000 in cents", RT_MONEY,
            [](CRespItems& r) {
                auto& n = static_cast<CRespNumberItems&>(r);
                // With cents the expected width 7 matches the length of "5000.00".
                n.m_nDecimals = CRespNumberItems::CENT_DECIMALS;
                n.m_lMax = 5000;
                for (CSpecialCode& s : n.m_arrSpecial)
                    s.iAllowed = 0;
            },
            7, 0x1, {} },
        // Saved with the digit count of the points alone.
        { "scale 1-5 with codes 98 and 99", RT_SCALE,
            [](CRespItems& r) {
                auto& sc = static_cast<CRespScaleItems&>(r);
                // The points 1 to 5 need one digit, but the allowed codes 98 and 99 need two, so
                // the expected width is 2 despite the saved count of 1; code 7 is not allowed and
                // is left out.
                sc.m_nDigits = 1;
                sc.m_arrPoints.front().iValue = 1;
                sc.m_arrPoints.back().iValue = 5;
                sc.m_arrSpecial
                    = { CSpecialCode { 0, 7, 0 }, CSpecialCode { 1, 98, 0 }, CSpecialCode { 1, 99, 0 } };
            },
            2, 0x1, {} },
        // A ranking's width is the number of ranks it takes: every item's once "All items" is chosen, even
        // with a maximum left from an earlier choice. Its items are as wide as their codes' digits.
        { "ranking of all three items, a maximum of 2 left", RT_RANK,
            [](CRespItems& r) {
                auto& k = static_cast<CRespRankItems&>(r);
                RankItems(k, 3);
                // With all items chosen the width is 3 for three items, and the leftover maximum
                // of 2 does not count.
                k.m_iAllItems = 1;
                k.m_nMaxRank = 2;
            },
            3, 0x81, { { "DTA", 2 }, { "DTB", 2 }, { "DTC", 2 } } },
        { "ranking of at most 2 of three items", RT_RANK,
            [](CRespItems& r) {
                auto& k = static_cast<CRespRankItems&>(r);
                RankItems(k, 3);
                // Without all items the maximum of 2 sets the width; the three sub-variables stay.
                k.m_iAllItems = 0;
                k.m_nMaxRank = 2;
            },
            2, 0x81, { { "DTA", 2 }, { "DTB", 2 }, { "DTC", 2 } } },
        // A span is as wide as its range and its special codes, whatever digit count was saved.
        { "span of days up to 999, digit count left at 2", RT_SPAN,
            [](CRespItems& r) {
                auto& sp = static_cast<CRespSpanItems&>(r);
                // Only days are in use, so the span has no sub-variables.
                sp.m_arrComponents = { 0, 0, 1, 0, 0, 0 };
                sp.m_iUnit = SPAN_DAYS;
                sp.m_lMin = 0;
                sp.m_lMax = 999;
                sp.m_nDigits = 2;
                // Of the special codes only 9997 is allowed; its 4 digits outweigh the 3 of the
                // maximum 999 and the stale count of 2.
                sp.m_arrSpecial = { CSpecialCode { 1, 9997, 0 }, CSpecialCode { 0, 98, 0 },
                    CSpecialCode { 0, 99, 0 } };
            },
            4, 0x8, {} },
        { "ZIP code", RT_PATTERN, [](CRespItems& r) { static_cast<CRespPatternItems&>(r).m_iKind = 5; }, 5,
            0x1, {} },
        { "custom pattern", RT_PATTERN,
            [](CRespItems& r) {
                auto& p = static_cast<CRespPatternItems&>(r);
                p.m_iKind = 6;
                p.m_strCustom = QStringLiteral("##-??");
            },
            5, 0x10, {} },
        // As the page used to store a custom pattern.
        { "custom pattern of kind 0", RT_PATTERN,
            [](CRespItems& r) {
                auto& p = static_cast<CRespPatternItems&>(r);
                p.m_iKind = 0;
                // Kind 0 with a custom pattern is measured by the pattern as well: "(###)
                // ###-####" has 14 characters.
                p.m_strCustom = QStringLiteral("(###) ###-####");
            },
            14, 0x10, {} },
    };
    // Each row gets a new document with a Subject question, so a failure can only come from DT.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spec spec;
        spec.Subject();
        spec.Data(
            QStringLiteral("DT"), row.iType, [&](CDataItems& data) { row.edit(*data.GetResponseItems()); });
        CVekValidator validator(spec.Doc());
        // Each row is expected to validate cleanly; otherwise the first message is printed.
        EXPECT_TRUE(validator.Validate(0, 0, false)) << validator.GetErrorList().Message(0).toStdString();
        CVarDict& dict = spec.Doc().GetDictionary();
        CVarItems* pVar = nullptr;
        // ASSERT stops the row here, since the checks below dereference pVar.
        ASSERT_TRUE(dict.Lookup(QStringLiteral("DT"), pVar));
        EXPECT_EQ(pVar->m_nWidth, row.nWidth);
        EXPECT_EQ(pVar->m_iType, row.iWord);
        // Sizes are compared first, so the loop below can index both arrays safely.
        ASSERT_EQ(pVar->m_arrSubs.size(), row.subs.size());
        for (size_t i = 0; i < row.subs.size(); ++i) {
            // m_arrSubs holds dictionary indexes; GetVar turns each into its entry.
            const CVarItems* pSub = dict.GetVar(static_cast<int>(pVar->m_arrSubs[i]));
            ASSERT_NE(pSub, nullptr);
            EXPECT_EQ(pSub->m_strName, row.subs[i].first);
            EXPECT_EQ(pSub->m_nWidth, row.subs[i].second);
        }
    }
    UINT nWidth = 0;
    int iType = 0;
    // AutoWidthAndType fills the width and type of an automatic variable of the given kind, and
    // returns whether it has a fixed one.
    ASSERT_TRUE(CVekValidator::AutoWidthAndType(3, nWidth, iType));
    EXPECT_EQ(std::make_pair(nWidth, iType), std::make_pair(100u, 0x1010));
    ASSERT_TRUE(CVekValidator::AutoWidthAndType(7, nWidth, iType));
    EXPECT_EQ(std::make_pair(nWidth, iType), std::make_pair(9u, 0x1001));
    // Kind 12 gives false; the test leaves nWidth and iType unchecked then.
    EXPECT_FALSE(CVekValidator::AutoWidthAndType(12, nWidth, iType));
}

// A span's sub-variables follow the units in use in unit order, weeks (kept apart in the record) included;
// minutes take "N" beside months.
TEST(ValidatorTest, SpanSubVariablesFollowTheUnitsInUse)
{
    // Units in use and the sub-variable names expected for the variable SP.
    struct Row
    {
        const char* name;
        std::array<int, 6> components; // years, months, days, hours, minutes, seconds
        // Weeks are set outside m_arrComponents, so they are given on their own.
        int iWeeks;
        std::vector<QString> subs;
    };
    const Row rows[] = {
        { "hours and minutes", { 0, 0, 0, 1, 1, 0 }, 0, { "SPH", "SPM" } },
        { "years and weeks", { 1, 0, 0, 0, 0, 0 }, 1, { "SPY", "SPW" } },
        { "months, days and minutes", { 0, 1, 1, 0, 1, 0 }, 0, { "SPM", "SPD", "SPN" } },
        { "days only", { 0, 0, 1, 0, 0, 0 }, 0, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spec spec;
        spec.Subject();
        spec.Data(QStringLiteral("SP"), RT_SPAN, [&](CDataItems& data) {
            auto& span = static_cast<CRespSpanItems&>(*data.GetResponseItems());
            span.m_arrComponents = row.components;
            span.m_iWeeks = row.iWeeks;
        });
        CVekValidator validator(spec.Doc());
        // The result is not checked: only the names in the dictionary matter here.
        validator.Validate(0, 0, false);
        CVarItems* pVar = nullptr;
        ASSERT_TRUE(spec.Doc().GetDictionary().Lookup(QStringLiteral("SP"), pVar));
        std::vector<QString> names;
        // GetVar's result is used directly; the sub-variable indexes are expected to exist.
        for (const UINT n : pVar->m_arrSubs)
            names.push_back(spec.Doc().GetDictionary().GetVar(static_cast<int>(n))->m_strName);
        EXPECT_EQ(names, row.subs);
    }
}

TEST(ValidatorTest, GeneratedItemIDsAreStoredAndKeepTheValidation)
{
    Spec spec;
    spec.Subject();
    // A skip, an edit, an information element and a section, each added without an Item ID, so
    // validation has to generate and store one.
    const UINT nSkip = spec.Add(ITEM_SKIP);
    const UINT nEdit = spec.Add(ITEM_EDIT, [](CElementItems& items) {
        // Every language gets a message text, so the edit element draws no missing-text message.
        for (QString& str : static_cast<CEditItems&>(items).m_arrMessages)
            str = QStringLiteral("Check the age");
    });
    const UINT nInfo = spec.Add(ITEM_INFO, [](CElementItems& items) {
        // Likewise the information element gets its text in every language.
        for (QString& str : static_cast<CInfoItems&>(items).m_arrTexts)
            str = QStringLiteral("Welcome");
    });
    const UINT nSect = spec.Add(ITEM_SECTION);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    // The flag is cleared before the run, so IsModified afterwards can only come from IDs being
    // written back.
    spec.Doc().SetModifiedFlag(false, false);

    CVekValidator validator(spec.Doc());
    ASSERT_TRUE(validator.Validate(0, 0, false)) << validator.GetErrorList().Message(0).toStdString();
    // Writing the generated IDs marks the document modified, and the run still leaves it
    // validated.
    EXPECT_TRUE(spec.Doc().IsModified());
    EXPECT_TRUE(spec.Doc().IsValidated());
    // Each kind is numbered on its own, starting at 1: Skip-1, Edit-1, Info-1 and Sect-1.
    EXPECT_EQ(static_cast<CSkipItems&>(*spec.Read(nSkip)).m_strItemID, QStringLiteral("Skip-1"));
    EXPECT_EQ(static_cast<CEditItems&>(*spec.Read(nEdit)).m_strItemID, QStringLiteral("Edit-1"));
    EXPECT_EQ(static_cast<CInfoItems&>(*spec.Read(nInfo)).m_strItemID, QStringLiteral("Info-1"));
    EXPECT_EQ(static_cast<CSectItems&>(*spec.Read(nSect)).m_strItemID, QStringLiteral("Sect-1"));

    // Run again: the IDs are there, nothing is written.
    spec.Doc().SetModifiedFlag(false, false);
    // Only the length of the saved bytes is compared before and after the second run.
    const auto nLength = FileBytes(spec.Doc()).size();
    ASSERT_TRUE(validator.Validate(0, 0, false));
    EXPECT_EQ(FileBytes(spec.Doc()).size(), nLength);
}

TEST(ValidatorTest, DuplicateItemIDsAndIDsNamingVariables)
{
    Spec spec;
    spec.Subject();
    // Returns an edit that gives a skip the Item ID id.
    const auto skip = [](const char* id) {
        return [id](CElementItems& items) {
            static_cast<CSkipItems&>(items).m_strItemID = QString::fromLatin1(id);
        };
    };
    spec.Add(ITEM_SKIP, skip("S1"));
    // "s1" differs from "S1" only in case, and is reported as its duplicate.
    spec.Add(ITEM_SKIP, skip("s1"));
    // "Subject" matches the variable SUBJECT of element 1 despite the case, and draws 575.
    spec.Add(ITEM_SKIP, skip("Subject"));
    spec.Data(QStringLiteral("AGE"), RT_NUMBER); // where the last skip goes
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // Only the later element of each pair is reported, with the earlier one named in the text.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "3:574", "4:575" }));
    EXPECT_EQ(validator.GetErrorList().Message(0),
        QStringLiteral("Element 3 defines Item ID s1 which is a duplicate of Item ID at Element 2."));
    EXPECT_EQ(validator.GetErrorList().Message(1),
        QStringLiteral(
            "Element 4 defines Item ID Subject which matches variable name defined at Element 1."));
}

TEST(ValidatorTest, BranchTargets)
{
    struct Row
    {
        // Element row; a message is reported on nElem + 1.
        const char* name;
        UINT nElem;
        // The branch kind passed to CheckBranch.
        int iKind;
        // Passed by reference; CheckBranch may replace it, and nCountAfter gives the value
        // expected afterwards.
        UINT nCount;
        // Marker name for the marker kinds; compared here without regard to case, as "m7" and
        // "lastques" show.
        const char* marker;
        // The row where the branch's table ends; 0 for a branch outside a table.
        UINT nTableEnd;
        bool bCategoriesFirst;
        // The one message ID expected, or 0 for none.
        UINT nExpected; // 0: none
        UINT nCountAfter;
    };
    // Ten elements; marker M1 at element 1, M7 at element 7.
    const Row rows[] = {
        { "skip past the end", 6, VBRANCH_SKIP, 4, "", 0, false, 253, 4 },
        { "skip to the end row", 6, VBRANCH_SKIP, 3, "", 0, false, 0, 3 },
        { "skip past its table", 2, VBRANCH_SKIP, 3, "", 4, false, 355, 3 },
        { "skip in a categories-first table", 2, VBRANCH_SKIP, 1, "", 4, true, 0, 1 },
        { "skip past a categories-first table", 2, VBRANCH_SKIP, 3, "", 4, true, 355, 3 },
        { "NEXTCAT in a categories-first table", 2, VBRANCH_MARKER, 1, "NEXTCAT", 4, true, 0, 1 },
        { "NEXTCAT outside a table", 2, VBRANCH_MARKER, 1, "NextCat", 0, false, 369, 1 },
        { "NEXTCAT in a table", 2, VBRANCH_MARKER, 1, "NEXTCAT", 4, false, 0, 1 },
        { "LASTQUES forward", 2, VBRANCH_MARKER, 1, "lastques", 0, false, 3121, 1 },
        { "LASTQUES loop back", 2, VBRANCH_LOOP_MARKER, 1, "LASTQUES", 0, false, 0, 1 },
        { "forward to an earlier marker", 3, VBRANCH_MARKER, 1, "M1", 0, false, 254, 1 },
        { "loop back to a later marker", 3, VBRANCH_LOOP_MARKER, 1, "m7", 0, false, 376, 1 },
        { "undefined marker", 3, VBRANCH_MARKER, 1, "M9", 0, false, 252, 1 },
        { "forward to a marker", 3, VBRANCH_MARKER, 1, "M7", 0, false, 0, 3 },
        { "marker outside its table", 3, VBRANCH_MARKER, 1, "M7", 5, false, 356, 3 },
        { "loop back too far", 2, VBRANCH_LOOP_COUNT, 3, "", 0, false, 377, 3 },
    };
    // Ten comment elements serve every row; CheckBranch reads only the rows and the marker map,
    // not what the elements hold.
    Spec spec;
    for (int i = 0; i < 10; ++i)
        spec.Add(ITEM_COMMENT);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh validator per row so its error list starts empty, while the document is shared.
        CVekValidator validator(spec.Doc());
        // The marker map is filled by hand for each row; no marker elements exist in the document.
        spec.Doc().GetMarkerMap().clear();
        spec.Doc().GetMarkerMap().insert(QStringLiteral("M1"), 1);
        spec.Doc().GetMarkerMap().insert(QStringLiteral("M7"), 7);
        UINT nCount = row.nCount;
        // Called directly, without Validate, so only the branch check adds messages.
        validator.CheckBranch(row.nElem, row.iKind, nCount, QString::fromLatin1(row.marker), row.nTableEnd,
            row.bCategoriesFirst);
        const CErrorList& list = validator.GetErrorList();
        if (row.nExpected == 0) {
            EXPECT_EQ(list.GetCount(), 0);
        } else {
            ASSERT_EQ(list.GetCount(), 1);
            EXPECT_EQ(list.GetAt(0)->m_nMsgID, row.nExpected);
            // The element reported is the row plus one.
            EXPECT_EQ(list.GetAt(0)->m_nElem, row.nElem + 1);
        }
        EXPECT_EQ(nCount, row.nCountAfter);
    }
}

TEST(ValidatorTest, ListLengths)
{
    const auto codes = [](CDataItems& data, int n) {
        // Fills a pick-one with n codes numbered from 1, each with "Answer" in every language, and
        // returns the response so a caller can change it further.
        auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
        pPick->m_arrCodes.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            CCodeItem& code = pPick->m_arrCodes[static_cast<size_t>(i)];
            code.m_iCode = i + 1;
            // Each code gets as many language entries as the response has languages.
            code.SetLanguageCount(pPick->m_arrLCIDs.GetSize());
            for (CCodeItem::Lang& lang : code.m_arrLang)
                lang.strDescription = QStringLiteral("Answer");
        }
        return pPick;
    };
    Spec spec;
    spec.Subject();
    spec.Data(QStringLiteral("CHK"), RT_CHECK, [](CDataItems& data) {
        auto* pCheck = static_cast<CRespCheckItems*>(data.GetResponseItems());
        // A check list of 25 items coded A to Y, each described in every language.
        pCheck->m_arrItems.resize(25);
        for (size_t i = 0; i < 25; ++i) {
            pCheck->m_arrItems[i].m_iCode = 'A' + static_cast<int>(i);
            // Each item's language entries follow the response's language count before their texts
            // are filled.
            pCheck->m_arrItems[i].SetLanguageCount(pCheck->m_arrLCIDs.GetSize());
            for (CCheckItem::Lang& lang : pCheck->m_arrItems[i].m_arrLang)
                lang.strDescription = QStringLiteral("Item");
        }
    });
    spec.Data(QStringLiteral("P1"), RT_PICKONE, [&](CDataItems& data) {
        codes(data, 25);
        // Elements are numbered Subject 1, CHK 2, P1 3, P2 4, P3 5, P4 6.
        SetAppl(data.m_appl, true, true, { kCapi });
    });
    spec.Data(QStringLiteral("P2"), RT_PICKONE, [&](CDataItems& data) {
        // The same 25 codes shown as a drop-down, which draws no message.
        codes(data, 25)->m_iDropDown = 1;
        SetAppl(data.m_appl, true, true, { kCapi });
    });
    spec.Data(QStringLiteral("P3"), RT_PICKONE, [&](CDataItems& data) {
        codes(data, 25);
        // The same 25 codes in the paper mode only, which draws no message either.
        SetAppl(data.m_appl, true, true, { kPaper });
    });
    spec.Data(QStringLiteral("P4"), RT_PICKONE, [&](CDataItems& data) {
        // 24 codes whose last description is cleared; message 316 names code 24 as its last
        // substitution.
        codes(data, 24)->m_arrCodes[23].m_arrLang[0].strDescription.clear();
        SetAppl(data.m_appl, true, true, { kCapi });
    });
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // The 25-item check list draws 366 and the 25-code list in CAPI 367; neither P2 nor P3 draws
    // anything.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "2:366", "3:367", "6:316" }));
    EXPECT_EQ(validator.GetErrorList().GetAt(2)->m_arrSubs.back(), QStringLiteral("24"));
    // Of the three messages two count as errors and one as a warning.
    EXPECT_EQ(validator.GetErrorCount(), 2u);
    EXPECT_EQ(validator.GetWarningCount(), 1u);
    // One sub-variable per code of the check list.
    CVarItems* pVar = nullptr;
    ASSERT_TRUE(spec.Doc().GetDictionary().Lookup(QStringLiteral("CHK"), pVar));
    EXPECT_EQ(pVar->m_arrSubs.size(), 25u);
    // CHKY is the sub-variable of the last code, 'A' + 24, which is Y.
    EXPECT_TRUE(spec.Doc().GetDictionary().Lookup(QStringLiteral("CHKY")));
}

TEST(ValidatorTest, ScalePoints)
{
    struct Row
    {
        // The number of scale points checked.
        UINT nPoints;
        // Whether the first point has a label; only that point gets one.
        bool bLabels;
        // Passed as m_iNumbers and m_iTicks of the scale.
        int iNumbers, iTicks;
        UINT nExpected;
    };
    // Expected limits: one point draws 224; up to 30 points pass without labels and 31 draw 225;
    // with a label up to 70 pass, and 71 pass only when m_iNumbers and m_iTicks are both 2.
    const Row rows[] = {
        { 1, false, 0, 0, 224 },
        { 2, false, 0, 0, 0 },
        { 30, false, 0, 0, 0 },
        { 31, false, 0, 0, 225 },
        { 70, true, 0, 0, 0 },
        { 71, true, 0, 0, 225 },
        { 71, true, 2, 0, 225 },
        { 71, true, 2, 2, 0 },
    };
    // One Spec serves every row, because the scale is checked directly and never stored in the
    // document.
    Spec spec;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nPoints);
        // A standalone scale, never added to an element.
        CRespScaleItems scale;
        scale.m_nPoints = row.nPoints;
        scale.m_iNumbers = row.iNumbers;
        scale.m_iTicks = row.iTicks;
        // One point is enough to carry the first label.
        scale.m_arrPoints.resize(1);
        scale.m_arrPoints[0].arrLabels = { row.bLabels ? QStringLiteral("Never") : QString() };
        // A fresh validator per row, so each list starts empty.
        CVekValidator validator(spec.Doc());
        // Checked as row 4.
        validator.CheckScalePoints(4, scale);
        if (row.nExpected == 0) {
            EXPECT_EQ(validator.GetErrorList().GetCount(), 0);
        } else {
            ASSERT_EQ(validator.GetErrorList().GetCount(), 1);
            EXPECT_EQ(validator.GetErrorList().GetAt(0)->m_nMsgID, row.nExpected);
        }
    }
}

TEST(ValidatorTest, ObsoleteSpeechCommands)
{
    Spec spec;
    CVekValidator validator(spec.Doc());
    // Only "[:rate 200]" and "[:Say]" are expected to be reported; "[:foo x]" is not.
    validator.CheckForDECtalkCommand(
        2, 0x0409, QStringLiteral("English"), QStringLiteral("Say it [:rate 200] slowly [:foo x] [:Say]"));
    const CErrorList& list = validator.GetErrorList();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->m_nMsgID, 192u);
    // The substitutions are the bracketed command followed by the language name.
    EXPECT_EQ(
        list.GetAt(0)->m_arrSubs, (QStringList { QStringLiteral("[:rate 200]"), QStringLiteral("English") }));
    EXPECT_EQ(list.Message(0),
        QStringLiteral("Warning:  Element 3 contains an obsolete DECtalk command [:rate 200] for the English "
                       "language."));
    EXPECT_EQ(list.GetAt(1)->m_arrSubs.front(), QStringLiteral("[:Say]"));
    // Both messages are warnings; none counts as an error.
    EXPECT_EQ(validator.GetErrorCount(), 0u);
    EXPECT_EQ(validator.GetWarningCount(), 2u);
}

TEST(ValidatorTest, ErrorListFormatsSortsAndFinds)
{
    CErrorList list;
    const QStringList subject = { QStringLiteral("SUBJ") };
    const QStringList second = { QStringLiteral("X"), QStringLiteral("2") };
    // Messages are added out of element and ID order so that Sort below has something to reorder.
    list.AddError(7, 0, 249, &second);
    // Element 0 gives a message with no element number.
    list.AddError(0, 0, 297, &subject);
    list.AddError(3, 0, 357);
    list.AddError(0, 0, 454);
    list.AddError(3, 0, 366);
    EXPECT_EQ(
        list.Message(0), QStringLiteral("Element 7 defines variable X which is duplicated in Element 2."));
    EXPECT_EQ(
        list.Message(1), QStringLiteral("There is no Data Element for the Subject ID variable \"SUBJ\"."));
    // The test expects "Warning:" in front of message 454 and a trailing space.
    EXPECT_EQ(list.Message(3), QStringLiteral("Warning:  A Subject ID variable has not been defined. "));
    // GetActive gives -1 before any entry has been made active.
    EXPECT_EQ(list.GetActive(), -1);
    // FindElem returns the position of the first entry for the element counted from 1, or 0 when
    // there is none: element 3 is first at index 2 here, so 3.
    EXPECT_EQ(list.FindElem(3), 3);
    EXPECT_EQ(list.FindElem(9), 0);
    // Sort orders by element and, within an element, by message ID.
    list.Sort();
    std::vector<std::pair<UINT, UINT>> order;
    for (int i = 0; i < list.GetCount(); ++i)
        order.emplace_back(list.GetAt(i)->m_nElem, list.GetAt(i)->m_nMsgID);
    EXPECT_EQ(order,
        (std::vector<std::pair<UINT, UINT>> { { 0, 297 }, { 0, 454 }, { 3, 357 }, { 3, 366 }, { 7, 249 } }));
    // After sorting, element 3 is first at index 2 again, so FindElem still gives 3.
    EXPECT_EQ(list.FindElem(3), 3);
    // An index past the last entry gives nullptr rather than failing.
    EXPECT_EQ(list.GetAt(5), nullptr);
}

TEST(ValidatorTest, CancelEndsWithoutAList)
{
    Spec spec;
    spec.Subject();
    spec.Data(QStringLiteral("X"), RT_NUMBER,
        [](CDataItems& data) { data.m_arrTexts.assign(data.m_arrTexts.size(), QString()); });
    // Cancelling at the first step and at a later one.
    for (const UINT nCancelAt : { 1u, 3u }) {
        SCOPED_TRACE(nCancelAt);
        FakeDisplay display;
        // StepProgress answers false at this step.
        display.m_nCancelAt = nCancelAt;
        CVekValidator validator(spec.Doc(), &display);
        EXPECT_FALSE(validator.Validate(0, 0, false));
        // A cancelled run leaves no messages and never shows a list.
        EXPECT_EQ(validator.GetErrorList().GetCount(), 0);
        EXPECT_FALSE(display.m_bShown);
        // Progress is ended even on a cancel.
        EXPECT_GE(display.m_nEnded, 1);
        EXPECT_FALSE(spec.Doc().IsValidated());
    }
    // Run to the end, the same specification shows its list.
    FakeDisplay display;
    CVekValidator validator(spec.Doc(), &display);
    // The same specification validated to the end fails on the cleared texts.
    EXPECT_FALSE(validator.Validate(0, 0, false));
    EXPECT_TRUE(display.m_bShown);
    // The title is "Errors found in " followed by the document's file title.
    EXPECT_EQ(display.m_strErrorTitle, QStringLiteral("Errors found in ") + spec.Doc().GetFileTitle());
    // Row 0 is selected when the list is shown.
    EXPECT_EQ(display.m_nSelected, 0);
    EXPECT_TRUE(Has(validator.GetErrorList(), 2, 298));
}

TEST(ValidatorTest, MissingSubjectIDAndTestValuesReset)
{
    Spec spec;
    // No question names PERSON, so the Subject ID is missing.
    spec.Doc().GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("PERSON"));
    spec.Data(QStringLiteral("AGE"), RT_NUMBER, [](CDataItems& data) {
        auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
        pNumber->m_lMin = 0;
        pNumber->m_lMax = 50;
        // The number gets the specify test type with a test value of 0, inside the range 0 to 50.
        pNumber->m_nTestType = pNumber->GetSpecifyTestType();
        pNumber->m_lTestValue = 0;
    });
    {
        // The test value is put out of range on a copy read back and written again.
        auto pItems = spec.Read(0);
        auto* pNumber = static_cast<CRespNumberItems*>(static_cast<CDataItems&>(*pItems).GetResponseItems());
        // 99 lies outside the range 0 to 50.
        pNumber->m_lTestValue = 99; // out of range
        spec.Doc().SetActiveRow(0);
        ASSERT_TRUE(spec.Doc().WriteElement(pItems.get()));
    }
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // With false as the third argument only the missing Subject ID is reported, not the
    // out-of-range test value.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "0:297" }));
    EXPECT_EQ(validator.GetErrorList().Message(0),
        QStringLiteral("There is no Data Element for the Subject ID variable \"PERSON\"."));

    // The reset test value is stored where the record lies: same length.
    spec.Doc().SetModifiedFlag(false, false);
    const auto nLength = FileBytes(spec.Doc()).size();
    // With true as the third argument the test value draws 555 on element 1 and is reset.
    EXPECT_FALSE(validator.Validate(0, 0, true));
    EXPECT_TRUE(Has(validator.GetErrorList(), 1, 555));
    // The reset value is written in place: the saved bytes keep their length, yet the document is
    // marked modified.
    EXPECT_EQ(FileBytes(spec.Doc()).size(), nLength);
    EXPECT_TRUE(spec.Doc().IsModified());
    auto pAfter = spec.Read(0);
    // The test value read back passes ValidateTest.
    EXPECT_TRUE(static_cast<CDataItems&>(*pAfter).GetResponseItems()->ValidateTest());

    // An empty Subject ID option draws warning 454 instead of error 297.
    spec.Doc().GetOptions().SetString(OPT_SUBJECT_VAR, QString());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "0:454" }));
    // No error, one warning, and still Validate returns false.
    EXPECT_EQ(validator.GetErrorCount(), 0u);
    EXPECT_EQ(validator.GetWarningCount(), 1u);

    // The other ID variables: site, interview IDs (a list), interviewer.
    spec.Doc().GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("AGE"));
    spec.Doc().GetOptions().SetString(2, QStringLiteral("SITE"));
    // A list of interview IDs: "age" is found as AGE, VISIT is not found.
    spec.Doc().GetOptions().SetString(7, QStringLiteral("age, VISIT"));
    spec.Doc().GetOptions().SetString(3, QStringLiteral("INTERVIEWER"));
    // These two options name AGE and ENDED.
    spec.Doc().GetOptions().SetString(8, QStringLiteral("AGE"));
    spec.Doc().GetOptions().SetString(11, QStringLiteral("ENDED"));
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // Four messages, all on element 0, since they belong to options, not to elements.
    EXPECT_EQ(Messages(validator.GetErrorList()),
        (std::multiset<std::string> { "0:330", "0:347", "0:375", "0:353" }));
    // Only the first of the date and time slots resolves, to dictionary index 0 of AGE; the others
    // stay -1.
    EXPECT_EQ(spec.Doc().m_arrDateTimeVars, (std::array<int, 4> { 0, -1, -1, -1 }));
    EXPECT_EQ(validator.GetErrorList().Message(1),
        QStringLiteral("There is no Data Element for the Interview ID variable \"VISIT\"."));
    // Only AGE, index 0, is kept among the interview ID variables; VISIT is dropped.
    EXPECT_EQ(spec.Doc().m_arrIdVars, (std::vector<UINT> { 0 }));
}

TEST(ValidatorTest, ExpressionsResolveAndMarkTheirTokens)
{
    Spec spec;
    // Elements: SUBJECT row 0, NAME row 1, BORN row 2 and a comment at row 3.
    spec.Subject();
    spec.Data(QStringLiteral("NAME"), RT_TEXT);
    spec.Data(QStringLiteral("BORN"), RT_DATE, [](CDataItems& data) {
        auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
        pDate->m_iComponents = 2; // year only
    });
    spec.Add(ITEM_COMMENT);
    CVekValidator validator(spec.Doc());
    // A first run fills the dictionary that CheckVars resolves names against.
    validator.Validate(0, 0, false);
    // Each check uses a fresh validator on the same document and a copy of the expression, and
    // returns the result, the messages and the copy as CheckVars left it.
    const auto run = [&](CExpr expr, UINT nElem) {
        CVekValidator checker(spec.Doc());
        const bool bOk = checker.CheckVars(nElem, expr, false);
        return std::make_tuple(bOk, Messages(checker.GetErrorList()), expr);
    };
    // Tokens are laid out with the operator before its operands and an end mark last.
    const DWORD kEnd = MakeToken(TT_PUNC, PUNC_END);
    const DWORD kNum = MakeToken(TT_CONST, 1);

    CExpr textEquals;
    // The lowercase "name" is still found as NAME.
    textEquals.m_VarNames = { QStringLiteral("name") };
    textEquals.m_StrConsts = { QStringLiteral("x") };
    textEquals.m_Tokens
        = { MakeToken(TT_RELOP, REL_EQ), MakeToken(TT_VAR, 0), MakeToken(TT_STRING, 0), kEnd };
    {
        const auto [bOk, messages, expr] = run(textEquals, 3);
        EXPECT_TRUE(bOk);
        EXPECT_TRUE(messages.empty());
        // m_ElemNums gets 1, the row of NAME.
        EXPECT_EQ(expr.m_ElemNums, (QList<DWORD> { 1 }));
        // Comparing text sets TF_REL_STRING on the relation and on the variable token.
        EXPECT_EQ(TokenType(expr.m_Tokens[0]), TT_RELOP | TF_REL_STRING);
        EXPECT_EQ(TokenType(expr.m_Tokens[1]), TT_VAR | TF_REL_STRING);
    }
    CExpr numberEquals = textEquals;
    // SUBJECT is a number, so the string flag given on the relation is stale.
    numberEquals.m_VarNames = { QStringLiteral("SUBJECT") };
    numberEquals.m_Tokens = { MakeToken(TT_RELOP | TF_REL_STRING, REL_EQ), MakeToken(TT_VAR, 0), kNum, kEnd };
    {
        const auto [bOk, messages, expr] = run(numberEquals, 3);
        EXPECT_TRUE(bOk);
        EXPECT_EQ(TokenType(expr.m_Tokens[0]), TT_RELOP); // a stale text flag goes
    }
    CExpr textSum = textEquals;
    // A text variable inside an addition draws 280 on element 4, the row plus one.
    textSum.m_Tokens = { MakeToken(TT_RELOP, REL_GT), MakeToken(TT_NUMOP, NOP_ADD), MakeToken(TT_VAR, 0),
        kNum, kNum, kEnd };
    EXPECT_EQ(std::get<1>(run(textSum, 3)), (std::multiset<std::string> { "4:280" }));

    CExpr unknown = textEquals;
    unknown.m_VarNames = { QStringLiteral("ZZZ") };
    // An unknown name makes CheckVars return false and adds 251.
    EXPECT_FALSE(std::get<0>(run(unknown, 3)));
    EXPECT_EQ(std::get<1>(run(unknown, 3)), (std::multiset<std::string> { "4:251" }));
    // Checked at row 1, the row that defines NAME itself, the reference draws 314 on element 2.
    EXPECT_EQ(std::get<1>(run(textEquals, 1)), (std::multiset<std::string> { "2:314" }));
    CExpr category = textEquals;
    // A table category form as the variable name draws 303.
    category.m_VarNames = { QStringLiteral("T&C") };
    EXPECT_EQ(std::get<1>(run(category, 3)), (std::multiset<std::string> { "4:303" }));

    CExpr year;
    year.m_VarNames = { QStringLiteral("BORN") };
    // The YEAR function applied to a date holding only the year draws 600.
    year.m_Tokens
        = { MakeToken(TT_RELOP, REL_GT), MakeToken(TT_FUNC | 1, FN_YEAR), MakeToken(TT_VAR, 0), kNum, kEnd };
    EXPECT_EQ(std::get<1>(run(year, 3)), (std::multiset<std::string> { "4:600" }));

    // A damaged token array (operands missing) ends the walk.
    CExpr damaged = textSum;
    damaged.m_Tokens = { MakeToken(TT_LOGOP, LOP_AND), MakeToken(TT_NUMOP, NOP_ADD) };
    // The operands are missing; CheckVars still returns true, and only that result is checked.
    EXPECT_TRUE(std::get<0>(run(damaged, 3)));
}

TEST(ValidatorTest, SubstitutionsInTexts)
{
    Spec spec;
    // No Subject question here, hence the 0:297 below.
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    spec.Data(QStringLiteral("NAME"), RT_TEXT);
    spec.Add(ITEM_INFO, [](CElementItems& items) {
        // The text mixes substitution forms: names defined earlier, in another case, unknown,
        // defined later, and bare numbers.
        for (QString& str : static_cast<CInfoItems&>(items).m_arrTexts)
            str = QStringLiteral("Hello &*NAME, aged &[age] && &[ZZZ] &[later] &\\{AGE\\} &[0] &[9]");
    });
    // LATER is defined only after the information element that names it.
    spec.Data(QStringLiteral("LATER"), RT_NUMBER);
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // The multiset counts repeats, so 307 has to occur exactly twice on element 3.
    EXPECT_EQ(Messages(validator.GetErrorList()),
        (std::multiset<std::string> { "0:297", "3:307", "3:307", "3:321" }));
}

// An automatic variable has a value but no question: only the value form may show it.
TEST(ValidatorTest, AutomaticVariablesAreSubstitutedByValueOnly)
{
    Spec spec;
    spec.Subject();
    spec.Add(ITEM_AUTO, [](CElementItems& items) {
        auto& a = static_cast<CAutoItems&>(items);
        a.m_strVarName = QStringLiteral("SCORE");
        // Automatic kind 2; the variable gets a value but has no question.
        a.m_iAutoKind = 2;
    });
    spec.Add(ITEM_INFO, [](CElementItems& items) {
        for (QString& str : static_cast<CInfoItems&>(items).m_arrTexts)
            str = QStringLiteral("&[SCORE] &*SCORE &?SCORE &\\{SCORE\\} &*SUBJECT");
    });
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // Three of the four SCORE forms draw 3096; the form for SUBJECT draws nothing.
    EXPECT_EQ(
        Messages(validator.GetErrorList()), (std::multiset<std::string> { "3:3096", "3:3096", "3:3096" }));
    EXPECT_EQ(validator.GetErrorList().GetAt(0)->Message(),
        QStringLiteral(
            "Element 3 contains a substitution form that is invalid for automatic variable SCORE."));
}

// Locked question numbers stay what the last validation gave them; one pushed
// out of sequence by an insertion is reported once and the questionnaire stays buildable.
TEST(ValidatorTest, LockedQuestionNumbersSurviveAnInsertion)
{
    for (const bool bLocked : { false, true }) {
        SCOPED_TRACE(bLocked ? "locked" : "not locked");
        Spec spec;
        // An increment of 1 gives the question a question number.
        const auto counted = [](CDataItems& data) { data.m_iIncrement = 1; };
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER, counted);
        spec.Data(QStringLiteral("A"), RT_NUMBER, counted);
        spec.Data(QStringLiteral("B"), RT_NUMBER, counted);
        // The lock option is the only difference between the two passes.
        spec.Doc().GetOptions().SetWord(OPT_LOCK_QNUM, bLocked ? 1 : 0);
        {
            // The first validation sets the numbers: SUBJECT, A and B get 1, 2 and 3.
            CVekValidator validator(spec.Doc());
            ASSERT_TRUE(validator.Validate(0, 0, false));
        }
        // Each question records the dictionary index of its variable.
        EXPECT_EQ(static_cast<CDataItems&>(*spec.Read(2)).m_iVarIndex, 2);

        ASSERT_TRUE(spec.Doc().ChangeSelectionToRow(1, false, false));
        // A new question is inserted at row 1, before A, and written back at that row.
        ASSERT_TRUE(spec.Doc().InsertAtActive(ITEM_DATA));
        {
            std::unique_ptr<CElementItems> pNew = spec.Read(1);
            auto& data = static_cast<CDataItems&>(*pNew);
            data.m_strVarName = QStringLiteral("NEW");
            data.m_iRespType = RT_NUMBER;
            data.m_iIncrement = 1;
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Question");
            spec.Doc().SetActiveRow(1);
            ASSERT_TRUE(spec.Doc().WriteElement(pNew.get()));
        }
        CVekValidator validator(spec.Doc());
        // A warning leaves the validation unclean, but no error stops a build.
        EXPECT_EQ(validator.Validate(0, 0, false), !bLocked);
        EXPECT_EQ(validator.GetErrorCount(), 0u);
        const auto number = [&](const char* name) {
            CVarItems* pVar = nullptr;
            // Lookup fills pVar; 0 is returned when the variable is missing, so a failed lookup
            // shows as a wrong number.
            EXPECT_TRUE(spec.Doc().GetDictionary().Lookup(QString::fromLatin1(name), pVar));
            return pVar ? pVar->m_nQNum : 0u;
        };
        // NEW gets 2 in both passes.
        EXPECT_EQ(number("NEW"), 2u);
        // Locked, A and B keep 2 and 3 beside NEW's 2; unlocked they move on to 3 and 4.
        EXPECT_EQ(number("A"), bLocked ? 2u : 3u);
        EXPECT_EQ(number("B"), bLocked ? 3u : 4u);
        if (bLocked)
            EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "3:325" }));
        else
            EXPECT_EQ(validator.GetErrorList().GetCount(), 0);
    }
}

TEST(ValidatorTest, TablesMakeCategoryVariables)
{
    Spec spec;
    spec.Subject();
    // A table with two categories, suffixes A and B, each labelled in every language.
    const UINT nTable = spec.Add(ITEM_TABLE, [](CElementItems& items) {
        auto& table = static_cast<CTableItems&>(items);
        table.m_arrItems.resize(2);
        for (size_t i = 0; i < 2; ++i) {
            // Init gives each item one language entry per language of the table.
            table.m_arrItems[i].Init(table.m_arrLCIDs.GetSize());
            table.m_arrItems[i].m_chSuffix = QLatin1Char(i == 0 ? 'A' : 'B');
            for (CTableItem::Lang& lang : table.m_arrItems[i].m_arrLang)
                lang.strLabel = QStringLiteral("Label");
        }
    });
    // An edit that sets a table question's suffix and a text holding &TXT.
    const auto tableQuestion = [](const char* suffix) {
        return [suffix](CDataItems& data) {
            data.m_strSuffix = QString::fromLatin1(suffix);
            for (QString& str : data.m_arrTexts)
                str = QStringLiteral("How often &TXT?");
        };
    };
    // Rows: Subject 0, table 1, T&C 2, U 3, information 4, empty table 5, comment 6, AGE 7.
    spec.Data(QStringLiteral("T&C"), RT_NUMBER, tableQuestion("&C"));
    // U has no suffix.
    spec.Data(QStringLiteral("U"), RT_NUMBER, tableQuestion(""));
    spec.Add(ITEM_INFO, [](CElementItems& items) {
        for (QString& str : static_cast<CInfoItems&>(items).m_arrTexts)
            str = QStringLiteral("Next");
    });
    // A second table with no items.
    const UINT nEmpty = spec.Add(ITEM_TABLE);
    spec.Add(ITEM_COMMENT);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    // Both tables get their ROW_IN_TABLE data word set by hand: 3 for the first and 1 for the
    // empty one.
    spec.Doc().SetDataWord(nTable, 3, ROW_IN_TABLE);
    spec.Doc().SetDataWord(nEmpty, 1, ROW_IN_TABLE);

    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // U draws 358 and 301, the information element 255 and the empty table 348.
    EXPECT_EQ(Messages(validator.GetErrorList()),
        (std::multiset<std::string> { "4:358", "4:301", "5:255", "6:348" }));
    const CErrorList& list = validator.GetErrorList();
    // FindElem counts from 1, hence the minus 1 to get an index.
    EXPECT_EQ(list.Message(list.FindElem(5) - 1),
        QStringLiteral("Element 5 (Information Element)  is not allowed inside a Table."));
    // No Item ID is generated for the information element in the table.
    EXPECT_TRUE(static_cast<CInfoItems&>(*spec.Read(4)).m_strItemID.isEmpty());
    CVarDict& dict = spec.Doc().GetDictionary();
    CVarItems* pCombined = nullptr;
    ASSERT_TRUE(dict.Lookup(QStringLiteral("T&C"), pCombined));
    // The combined T&C variable gets a table link of -2.
    EXPECT_EQ(pCombined->m_iTableLink, -2);
    for (const char* name : { "TA", "TB" }) {
        CVarItems* pVar = nullptr;
        ASSERT_TRUE(dict.Lookup(QString::fromLatin1(name), pVar)) << name;
        // TA and TB link to the index of T&C and keep its row, 2.
        EXPECT_EQ(pVar->m_iTableLink, static_cast<int>(pCombined->m_nIndex));
        EXPECT_EQ(pVar->m_nElem, 2u);
    }
}

TEST(ValidatorTest, AutomaticVariablesAgainstQuestions)
{
    // An edit that makes an automatic element of the given kind for the given name.
    const auto autoVar = [](const char* name, int iKind) {
        return [name, iKind](CElementItems& items) {
            auto& a = static_cast<CAutoItems&>(items);
            a.m_strVarName = QString::fromLatin1(name);
            a.m_iAutoKind = iKind;
        };
    };
    Spec spec;
    spec.Subject();
    // Elements: Subject 1, auto SCORE 2, SCORE 3, auto LANG 4, LANG 5, AGE 6, auto AGE 7.
    spec.Add(ITEM_AUTO, autoVar("SCORE", 2));
    spec.Data(QStringLiteral("SCORE"), RT_NUMBER);
    spec.Add(ITEM_AUTO, autoVar("LANG", 3));
    spec.Data(QStringLiteral("LANG"), RT_NUMBER);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    spec.Add(ITEM_AUTO, autoVar("AGE", 2));
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    EXPECT_EQ(Messages(validator.GetErrorList()),
        (std::multiset<std::string> { "3:427", "5:428", "6:249", "7:249" }));
    // The automatic element keeps the index of its variable.
    EXPECT_EQ(static_cast<CAutoItems&>(*spec.Read(1)).m_iVarIndex, 1);
}

TEST(ValidatorTest, AutomaticVariablesOwnChecks)
{
    Spec spec;
    // The Subject ID as a calculated value left out of the export, and a
    // character string with no text.
    spec.Add(ITEM_AUTO, [](CElementItems& items) {
        auto& a = static_cast<CAutoItems&>(items);
        // Named in lowercase, yet found below as SUBJECT.
        a.m_strVarName = QStringLiteral("subject");
        a.m_iAutoKind = 4;
        a.m_iNoExport = 1;
    });
    spec.Add(ITEM_AUTO, [](CElementItems& items) {
        auto& a = static_cast<CAutoItems&>(items);
        a.m_strVarName = QStringLiteral("GREETING");
        // Kind 6 with no string.
        a.m_iAutoKind = 6;
    });
    spec.Add(ITEM_AUTO, [](CElementItems& items) {
        auto& a = static_cast<CAutoItems&>(items);
        a.m_strVarName = QStringLiteral("MOTTO");
        a.m_iAutoKind = 6;
        for (QString& str : a.m_arrStrings)
            str = QStringLiteral("Be brief");
    });
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // 3122 on element 1, the exported Subject; 384 on element 2, GREETING without text.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "1:3122", "2:384" }));
    CVarItems* pVar = nullptr;
    ASSERT_TRUE(spec.Doc().GetDictionary().Lookup(QStringLiteral("MOTTO"), pVar));
    // Width 8 is the length of "Be brief".
    EXPECT_EQ(pVar->m_nWidth, 8u);
    EXPECT_EQ(pVar->m_iType, 0x1010);
    ASSERT_TRUE(spec.Doc().GetDictionary().Lookup(QStringLiteral("SUBJECT"), pVar));
    // The automatic Subject of kind 4 gets width 7 and the same type word as the string.
    EXPECT_EQ(std::make_pair(pVar->m_nWidth, pVar->m_iType), std::make_pair(7u, 0x1010));
}

TEST(ValidatorTest, MarkersAndSectionPrefixes)
{
    Spec spec;
    spec.Subject();
    // Both markers get the same ID, M1.
    const auto marker = [](CElementItems& items) {
        static_cast<CMarkerItems&>(items).m_strMarkerID = QStringLiteral("M1");
    };
    const auto section = [](CElementItems& items) {
        auto& sect = static_cast<CSectItems&>(items);
        // Both sections reset the prefix to "A".
        sect.m_iResetPrefix = 1;
        sect.m_strPrefix = QStringLiteral("A");
    };
    // Elements: Subject 1, marker 2, section 3, X 4, marker 5, section 6, Y 7.
    spec.Add(ITEM_MARKER, marker);
    spec.Add(ITEM_SECTION, section);
    spec.Data(QStringLiteral("X"), RT_NUMBER);
    spec.Add(ITEM_MARKER, marker);
    spec.Add(ITEM_SECTION, section);
    spec.Data(QStringLiteral("Y"), RT_NUMBER);
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    EXPECT_EQ(Messages(validator.GetErrorList()),
        (std::multiset<std::string> { "2:250", "5:250", "3:267", "6:267" }));
    // The prefix of the section numbers the questions after it; the integer, not reset, counts on.
    CVarItems* pVar = nullptr;
    ASSERT_TRUE(spec.Doc().GetDictionary().Lookup(QStringLiteral("X"), pVar));
    // X gets "A2": the prefix A, and 2 since Subject already took 1.
    EXPECT_EQ(pVar->m_strQNum, QStringLiteral("A2"));
}

TEST(ValidatorTest, PickOneCardLabelsPerLanguage)
{
    Spec spec;
    spec.Subject();
    CCardItems card;
    card.m_iKind = CARD_PICKONE;
    card.m_strName = QStringLiteral("AGREE");
    // The card is given the document's first language before its codes are filled.
    card.Process(spec.Doc().GetLanguages()[0]);
    card.m_arrCodes.resize(2);
    for (size_t i = 0; i < 2; ++i) {
        card.m_arrCodes[i].m_iCode = static_cast<int>(i) + 1;
        card.m_arrCodes[i].SetLanguageCount(1);
        // Code 2 lacks its description.
        card.m_arrCodes[i].m_arrLang[0].strDescription = i == 0 ? QStringLiteral("Agree") : QString();
    }
    // The card is stored under AGREE; the questions attach to it below.
    ASSERT_TRUE(spec.Doc().AddCard(QStringLiteral("AGREE"), QStringLiteral("Agreement"), &card));
    for (const char* name : { "Q1", "Q2" }) {
        spec.Data(QString::fromLatin1(name), RT_PICKONE, [&](CDataItems& data) {
            // The card source is set before the card is attached.
            data.SetCardSource(&spec.Doc());
            data.AttachCard(spec.Doc().GetCard(QStringLiteral("AGREE")).get());
            auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
            // The questions' own copies of the codes are all described, so the messages below can
            // only come from the card.
            for (CCodeItem& code : pPick->m_arrCodes)
                code.m_arrLang[0].strDescription = QStringLiteral("Shown");
        });
    }
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // Once for each element that uses the card, with no element number.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "0:322", "0:322" }));
    // Only the beginning and the end of the text are compared; the language name sits between
    // them.
    EXPECT_TRUE(validator.GetErrorList().Message(0).startsWith(
        QStringLiteral("Card AGREE has no translation for the ")));
    EXPECT_TRUE(
        validator.GetErrorList().Message(0).endsWith(QStringLiteral(" language for response item 2.")));
}

TEST(ValidatorTest, GenderSpecificQuestionsNeedGenderFirst)
{
    // A women-only question in CAPI.
    const auto women = [](CDataItems& data) { SetAppl(data.m_appl, false, true, { kCapi }); };
    const auto men = [](CDataItems& data) { SetAppl(data.m_appl, true, false, { kCapi }); };
    {
        Spec spec;
        spec.Subject();
        // Elements: Subject 1, PREG 2, SEX 3, PROST 4, SEX 5.
        spec.Data(QStringLiteral("PREG"), RT_NUMBER, women);
        spec.Gender();
        spec.Data(QStringLiteral("PROST"), RT_NUMBER, men);
        // A second gender question defines SEX again.
        spec.Gender();
        CVekValidator validator(spec.Doc());
        EXPECT_FALSE(validator.Validate(0, 0, false));
        // PREG, asked before any gender question, draws 296; the two SEX draw 249; the second SEX
        // draws 379; PROST, after the first SEX, draws nothing.
        EXPECT_EQ(Messages(validator.GetErrorList()),
            (std::multiset<std::string> { "2:296", "3:249", "5:249", "5:379" }));
    }
    {
        // A study of women only never needs to ask.
        Spec spec;
        // The Subject question and PREG are both for women only, and no gender question exists.
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER, women);
        spec.Data(QStringLiteral("PREG"), RT_NUMBER, women);
        CVekValidator validator(spec.Doc());
        EXPECT_TRUE(validator.Validate(0, 0, false)) << validator.GetErrorList().Message(0).toStdString();
    }
}

TEST(ValidatorTest, ReportsNeedTheirTextsAndTheSubjectIDFirst)
{
    Spec spec;
    spec.Add(ITEM_REPORT, [](CElementItems& items) {
        auto& report = static_cast<CReportItems&>(items);
        // Each language's content names an unknown variable.
        for (CReportItems::Lang& lang : report.m_arrLang)
            lang.strContent = QStringLiteral("Value &[ZZZ]");
    });
    // The report comes before the Subject question, the site and the visit.
    spec.Subject();
    spec.Data(QStringLiteral("SITE"), RT_NUMBER);
    spec.Data(QStringLiteral("VISIT"), RT_NUMBER);
    COptsItems& opts = spec.Doc().GetOptions();
    // Site and visit options name existing questions.
    opts.SetString(2, QStringLiteral("SITE"));
    opts.SetString(7, QStringLiteral("VISIT"));
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // All three messages fall on element 1, the report.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "1:68", "1:307", "1:3102" }));
    // Several sites and several interviews per subject ask for their IDs too.
    opts.SetWord(OPT_SITES, 1);
    // Option word 6 is the second setting the case comment speaks of; each setting adds one 3103.
    opts.SetWord(6, 1);
    EXPECT_FALSE(validator.Validate(0, 0, false));
    EXPECT_EQ(Messages(validator.GetErrorList()),
        (std::multiset<std::string> { "1:68", "1:307", "1:3102", "1:3103", "1:3103" }));
}

TEST(ValidatorTest, UnreadableElementStopsWithTheBox)
{
    Spec spec;
    spec.Subject();
    FakeDisplay display;
    CVekValidator validator(spec.Doc(), &display);
    // Called directly, as validation does for a row it cannot read.
    validator.BadBlock(4);
    EXPECT_EQ(display.m_boxes,
        (std::vector<QString> { QStringLiteral(
            "The specifications for Element 5 cannot be read.  Restore this element before validating.") }));
    // Row 4 is selected, progress ends and the document is not marked validated.
    EXPECT_EQ(display.m_nSelected, 4);
    EXPECT_GE(display.m_nEnded, 1);
    EXPECT_FALSE(spec.Doc().IsValidated());
}

TEST(ValidatorTest, SpecialCodesAgainstAllowedDatesAndTimes)
{
    const LONG kJan2000 = 36526; // 2000-01-01 as a day number
    const LONG kJan2020 = 43831; // 2020-01-01
    struct Row
    {
        const char* name;
        int iType;
        LONG lLow, lHigh, lCode;
        bool bConflict;
    };
    // Dates are checked by year and times by hour: 2010 falls between 2000 and 2020, 9997 does
    // not; 12 falls between 8 and 17 hours, 97 does not.
    const Row rows[] = {
        { "year inside", RT_DATE, kJan2000, kJan2020, 2010, true },
        { "year outside", RT_DATE, kJan2000, kJan2020, 9997, false },
        { "year of today", RT_DATE, kJan2000, RESP_LIMIT_TODAY, QDate::currentDate().year(), true },
        { "hour inside", RT_TIME, 8 * 3600, 17 * 3600, 12, true },
        { "hour outside", RT_TIME, 8 * 3600, 17 * 3600, 97, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own document, with WHEN at row 1.
        Spec spec;
        spec.Subject();
        spec.Data(QStringLiteral("WHEN"), row.iType, [&](CDataItems& data) {
            CRespItems* pResp = data.GetResponseItems();
            if (row.iType == RT_DATE) {
                static_cast<CRespDateItems*>(pResp)->m_lEarliest = row.lLow;
                static_cast<CRespDateItems*>(pResp)->m_lLatest = row.lHigh;
            } else {
                static_cast<CRespTimeItems*>(pResp)->m_lEarliest = row.lLow;
                static_cast<CRespTimeItems*>(pResp)->m_lLatest = row.lHigh;
            }
            // Only the first special code is allowed and given the code under test.
            pResp->m_arrSpecial[0].iAllowed = 1;
            pResp->m_arrSpecial[0].lCode = row.lCode;
        });
        CVekValidator validator(spec.Doc());
        validator.Validate(0, 0, false);
        // 174 on element 2 for a code that falls within the allowed dates or times.
        EXPECT_EQ(Has(validator.GetErrorList(), 2, 174), row.bConflict);
    }
}

TEST(ValidatorTest, CorruptedElementIsReportedAndSkipped)
{
    Spec spec;
    spec.Subject();
    // AddRow comes from the test utilities; the record at row 1 is damaged.
    AddRow(spec.Doc(), 1, ITEM_INFO, 7); // a record of one stray word
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // Only the damaged element is reported; AGE after it is still checked and draws nothing.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "2:247" }));
    EXPECT_EQ(validator.GetErrorList().Message(0),
        QStringLiteral("Element 2 has been corrupted and cannot be processed.  Please delete it."));
}

TEST(ValidatorTest, EditActionsLaunchingAndOpening)
{
    struct Row
    {
        const char* name;
        // Action 5 launches and 6 opens, as the row names say.
        int iAction;
        // Names passed as shared variables.
        QStringList shared;
        // Set as the external target in every language.
        QString strExternal;
        std::multiset<std::string> expected;
    };
    // Launching with ZZZ, LATER, SUBJECT and BORNY draws five messages on element 3, among them
    // 251, the ID the expression test gets for an unknown name. Opening with no target draws 67
    // and a file 205; a page draws nothing.
    const Row rows[] = {
        { "launch", 5, { "ZZZ", "LATER", "SUBJECT", "BORNY" }, {},
            { "3:251", "3:314", "3:3094", "3:3093", "3:209" } },
        { "open nothing", 6, {}, {}, { "3:67" } },
        { "open a file", 6, {}, "help.pdf", { "3:205" } },
        { "open a page", 6, {}, "https://example.org/help", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spec spec;
        spec.Subject();
        // BORN is a full date, limited to day numbers 0 to 1000.
        spec.Data(QStringLiteral("BORN"), RT_DATE, [](CDataItems& data) {
            auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
            pDate->m_lEarliest = 0;
            pDate->m_lLatest = 1000;
        });
        spec.Add(ITEM_EDIT, [&](CElementItems& items) {
            auto& edit = static_cast<CEditItems&>(items);
            edit.m_iBranchMode = row.iAction;
            // m_iNoMessage is set on every row.
            edit.m_iNoMessage = 1;
            // The list is cleared, so only the row's names are shared.
            edit.m_arrShared.clear();
            for (const QString& str : row.shared)
                edit.m_arrShared.push_back(str);
            for (QString& str : edit.m_arrExternal)
                str = row.strExternal;
        });
        // LATER is defined after the edit element.
        spec.Data(QStringLiteral("LATER"), RT_NUMBER);
        CVekValidator validator(spec.Doc());
        validator.Validate(0, 0, false);
        EXPECT_EQ(Messages(validator.GetErrorList()), row.expected);
    }
}

TEST(ValidatorTest, SkipIDsInsideTablesAreNumberedPerCategory)
{
    Spec spec;
    spec.Subject();
    // A table with two categories, A and B.
    const UINT nTable = spec.Add(ITEM_TABLE, [](CElementItems& items) {
        auto& table = static_cast<CTableItems&>(items);
        table.m_arrItems.resize(2);
        for (size_t i = 0; i < 2; ++i) {
            table.m_arrItems[i].Init(table.m_arrLCIDs.GetSize());
            table.m_arrItems[i].m_chSuffix = QLatin1Char(i == 0 ? 'A' : 'B');
            for (CTableItem::Lang& lang : table.m_arrItems[i].m_arrLang)
                lang.strLabel = QStringLiteral("Label");
        }
    });
    // Rows: Subject 0, table 1, T&C 2, three skips without an ID 3 to 5, a skip with "Skip-3" at
    // 6, AGE 7.
    spec.Data(QStringLiteral("T&C"), RT_NUMBER, [](CDataItems& data) {
        data.m_strSuffix = QStringLiteral("&C");
        for (QString& str : data.m_arrTexts)
            str = QStringLiteral("&TXT");
    });
    const auto skip = [](const char* id) {
        return [id](CElementItems& items) {
            auto& s = static_cast<CSkipItems&>(items);
            // BRANCH_NEXT for every skip.
            s.m_iBranchMode = BRANCH_NEXT;
            s.m_strItemID = QString::fromLatin1(id);
        };
    };
    const UINT nFirst = spec.Add(ITEM_SKIP, skip(""));
    const UINT nSecond = spec.Add(ITEM_SKIP, skip(""));
    const UINT nAfter = spec.Add(ITEM_SKIP, skip(""));
    // Gives an ID that validation also generates inside the table.
    spec.Add(ITEM_SKIP, skip("Skip-3"));
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    // The table's ROW_IN_TABLE word is set to 3.
    spec.Doc().SetDataWord(nTable, 3, ROW_IN_TABLE);

    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // A: Skip-1, Skip-2; B: Skip-3, Skip-4; the next skip after the table Skip-5.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "7:574" }));
    EXPECT_EQ(validator.GetErrorList().Message(0),
        QStringLiteral("Element 7 defines Item ID Skip-3 which is a duplicate of Item ID at Element 4."));
    // The skips in the table keep an empty stored ID; only the one after it gets its ID written.
    EXPECT_TRUE(static_cast<CSkipItems&>(*spec.Read(nFirst)).m_strItemID.isEmpty());
    EXPECT_TRUE(static_cast<CSkipItems&>(*spec.Read(nSecond)).m_strItemID.isEmpty());
    EXPECT_EQ(static_cast<CSkipItems&>(*spec.Read(nAfter)).m_strItemID, QStringLiteral("Skip-5"));
}

TEST(ValidatorTest, ScaleAnchorsInEveryLanguage)
{
    Spec spec;
    spec.Doc().AddLanguage(kFrench, spec.Doc().GetDefaultFont());
    // The question gets French texts beside the first language.
    const auto bothLanguages = [](CDataItems& data) {
        data.Process(kFrench);
        for (QString& str : data.m_arrTexts)
            str = QStringLiteral("Which?");
    };
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER, bothLanguages);
    spec.Data(QStringLiteral("HOW"), RT_SCALE, [](CDataItems& data) {
        data.Process(kFrench);
        for (QString& str : data.m_arrTexts)
            str = QStringLiteral("How much?");
        auto* pScale = static_cast<CRespScaleItems*>(data.GetResponseItems());
        // The scale, too, gets room for French labels.
        pScale->Process(kFrench);
        // Two points, low and high anchor; ASSERT leaves the lambda if there are not.
        ASSERT_EQ(pScale->m_arrPoints.size(), 2u);
        for (CRespScaleItems::Point& point : pScale->m_arrPoints)
            point.arrLabels.assign(2, QString());
        // The low anchor is labelled in the first language only.
        pScale->m_arrPoints.front().arrLabels[0] = QStringLiteral("Never"); // the high anchor has none
    });
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, 0, false));
    // Only 186 on element 2, for the low anchor, empty in French; the high anchor, empty in both
    // languages, draws nothing.
    EXPECT_EQ(Messages(validator.GetErrorList()), (std::multiset<std::string> { "2:186" }));
    const CError* pError = validator.GetErrorList().GetAt(0);
    // The message carries the ID of the language that lacks the label.
    EXPECT_EQ(pError->m_dwLCID, kFrench);
    EXPECT_EQ(pError->m_arrSubs.front(), QStringLiteral("low anchor"));
    // The missing anchor counts as a warning.
    EXPECT_EQ(validator.GetWarningCount(), 1u);
}

} // namespace

// Tests of Tools > Global Changes: each group over small specifications, the count, and elements already at
// the defaults.
#include "designer/model/GlobalChanges.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vekdoctest;

namespace {

// A specification built element by element.
class Spec
{
public:
    Spec()
        : m_pDoc(NewDoc())
    {
    }
    CVekDoc& Doc() { return *m_pDoc; }

    // Appends one element of kind nKind to the end of the document and lets the callback set its
    // fields. ASSERT_TRUE in a void helper returns only from Add, not from the calling test, so a
    // failed step here still lets the test go on and fail its later checks.
    void Add(UINT nKind, const std::function<void(CElementItems&)>& edit)
    {
        // The element count is one past the last row, so selecting it and inserting there appends
        // the new element; in an empty document that is row 0.
        const UINT nRow = m_pDoc->GetElementCount();
        ASSERT_TRUE(m_pDoc->ChangeSelectionToRow(nRow, false, false));
        ASSERT_TRUE(m_pDoc->InsertAtActive(nKind));
        // The inserted element is read back, edited through the callback and written again, so the
        // callback sees its fields as the insert left them.
        std::unique_ptr<CElementItems> pItems = m_pDoc->ReadElement(nRow);
        ASSERT_NE(pItems, nullptr);
        edit(*pItems);
        // WriteElement takes no row, so the new row is made active before the write.
        m_pDoc->SetActiveRow(nRow);
        ASSERT_TRUE(m_pDoc->WriteElement(pItems.get()));
    }
    // The response type is set before SetResponseItems so that the response items match it, and
    // the optional edit then runs on an element of that type. An empty function skips the edit.
    void Data(int iType, const std::function<void(CDataItems&)>& edit = {})
    {
        Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_iRespType = iType;
            data.SetResponseItems();
            if (edit)
                edit(data);
        });
    }
    // Hands the element read from nRow over as CDataItems; for a row of another kind the cast
    // yields null.
    std::unique_ptr<CDataItems> ReadData(UINT nRow)
    {
        std::unique_ptr<CElementItems> p = m_pDoc->ReadElement(nRow);
        return std::unique_ptr<CDataItems>(dynamic_cast<CDataItems*>(p.release()));
    }
    // EXPECT rather than ASSERT, so the count is still returned when the result is wrong. Each
    // call builds a new changer, so counts never add up across runs.
    UINT Run(DWORD dwChanges)
    {
        CGlobalChanger changer(*m_pDoc);
        EXPECT_EQ(changer.Run(dwChanges), CGlobalChanger::Result::Done);
        return changer.GetUpdated();
    }

private:
    std::unique_ptr<CVekDoc> m_pDoc;
};

// Remembers the row of the damaged-element box.
struct BadBlockHost : CGlobalChangeHost
{
    // The row is stored as int so that -1 can show BadBlock was never called.
    void BadBlock(UINT nRow) override { m_nRow = static_cast<int>(nRow); }
    int m_nRow = -1;
};

} // namespace

// A group mask of 0 selects no change: the count is 0, the message reports zero and the file bytes
// equal those before the run.
TEST(GlobalChangesTest, NothingCheckedUpdatesNothing)
{
    Spec spec;
    spec.Data(RT_YESNO, [](CDataItems& d) { d.m_strVarName = QStringLiteral("OWN"); });
    spec.Add(ITEM_INFO, [](CElementItems& i) { static_cast<CInfoItems&>(i).m_iAudioInterrupt = 1; });
    const QByteArray before = FileBytes(spec.Doc());
    CGlobalChanger changer(spec.Doc());
    EXPECT_EQ(changer.Run(0), CGlobalChanger::Result::Done);
    EXPECT_EQ(changer.GetUpdated(), 0u);
    EXPECT_EQ(changer.UpdatedText(), QStringLiteral("0 elements were updated"));
    EXPECT_EQ(FileBytes(spec.Doc()), before);
}

// The option asks for 1 while rows 0, 2 and 3 hold 0 and row 1 already holds 1.
TEST(GlobalChangesTest, AudioInterruptibleRewritesOnlyElementsThatDiffer)
{
    Spec spec;
    spec.Doc().GetOptions().SetWord(OPT_AUDIO_INTERRUPT, 1);
    spec.Data(RT_YESNO, [](CDataItems& d) {
        d.m_iAudioInterrupt = 0;
        d.m_strVarName = QStringLiteral("OWN");
    });
    spec.Add(ITEM_INFO, [](CElementItems& i) { static_cast<CInfoItems&>(i).m_iAudioInterrupt = 1; });
    spec.Add(ITEM_EDIT, [](CElementItems& i) { static_cast<CEditItems&>(i).m_iAudioInterrupt = 0; });
    spec.Add(ITEM_INFO, [](CElementItems& i) { static_cast<CInfoItems&>(i).m_iAudioInterrupt = 0; });

    // Another group leaves information and edit-check elements alone.
    EXPECT_EQ(spec.Run(GLOBAL_STYLE | GLOBAL_VARNAME), 1u);
    // The style and variable-name run counted only row 0; the edit-check row still holds its 0.
    EXPECT_EQ(static_cast<CEditItems&>(*spec.Doc().ReadElement(2)).m_iAudioInterrupt, 0);

    // Rows 0, 2 and 3 go from 0 to 1 and row 1 is left alone, giving 3.
    EXPECT_EQ(spec.Run(GLOBAL_INTERRUPT), 3u);
    EXPECT_EQ(spec.ReadData(0)->m_iAudioInterrupt, 1);
    EXPECT_EQ(static_cast<CInfoItems&>(*spec.Doc().ReadElement(1)).m_iAudioInterrupt, 1);
    EXPECT_EQ(static_cast<CEditItems&>(*spec.Doc().ReadElement(2)).m_iAudioInterrupt, 1);
    EXPECT_EQ(static_cast<CInfoItems&>(*spec.Doc().ReadElement(3)).m_iAudioInterrupt, 1);
    // Elements already at the defaults are neither rewritten nor counted.
    const QByteArray before = FileBytes(spec.Doc());
    EXPECT_EQ(spec.Run(GLOBAL_ALL), 0u);
    EXPECT_EQ(FileBytes(spec.Doc()), before);
}

// Option 0xABCDEF55 and element 0x12345607 give 0xABCDEF07: the element's low byte stays and the
// rest comes from the option. The second element's upper bytes already match the option, so only
// one element is counted.
TEST(GlobalChangesTest, StylesKeepTheIndent)
{
    Spec spec;
    spec.Doc().GetOptions().SetWord(OPT_STYLE, 0xABCDEF55);
    spec.Data(RT_YESNO, [](CDataItems& d) { d.m_dwStyle = 0x12345607; });
    spec.Data(RT_YESNO, [](CDataItems& d) { d.m_dwStyle = 0xABCDEF02; });
    EXPECT_EQ(spec.Run(GLOBAL_STYLE), 1u);
    EXPECT_EQ(spec.ReadData(0)->m_dwStyle, 0xABCDEF07u);
    EXPECT_EQ(spec.ReadData(1)->m_dwStyle, 0xABCDEF02u);
}

// One row of the width table: response type, starting width, valid range lMin to lMax, and the
// width expected after StdSpecs.
struct WidthCase
{
    int iType;
    UINT nDigits;
    LONG lMin;
    LONG lMax;
    UINT nExpectDigits;
};

class SpecialWidthCases : public ::testing::TestWithParam<WidthCase>
{
};

// Builds a lone data element outside any document and calls StdSpecs on it directly. Number and
// span response items hold range and width in different types, so pDigits points at whichever one
// the type gave; any other type fails the ASSERT.
TEST_P(SpecialWidthCases, SpecialCodingOnlyWidens)
{
    const WidthCase c = GetParam();
    COptsItems opts;
    opts.InitData();
    CDataItems data(&opts);
    data.Initialize();
    data.m_iRespType = c.iType;
    CRespItems* pResp = data.SetResponseItems();
    UINT* pDigits = nullptr;
    if (auto* p = dynamic_cast<CRespNumberItems*>(pResp)) {
        p->m_lMin = c.lMin;
        p->m_lMax = c.lMax;
        pDigits = &p->m_nDigits;
    } else if (auto* p = dynamic_cast<CRespSpanItems*>(pResp)) {
        p->m_lMin = c.lMin;
        p->m_lMax = c.lMax;
        pDigits = &p->m_nDigits;
    }
    ASSERT_NE(pDigits, nullptr);
    *pDigits = c.nDigits;
    StdSpecs(data, opts);
    EXPECT_EQ(*pDigits, c.nExpectDigits);
    // Every special code must fall outside the valid range, so none can be taken for an answer.
    for (const CSpecialCode& s : pResp->m_arrSpecial)
        EXPECT_TRUE(s.lCode < c.lMin || s.lCode > c.lMax) << s.lCode;
}

// {RT_NUMBER, 2, 0, 99} widens to 3 because every two-digit code lies inside 0 to 99; {RT_SPAN, 2,
// 0, 90} stays at 2 since 91 to 99 are free; a width already large enough, such as 5 for 0 to 96,
// is left as it is.
INSTANTIATE_TEST_SUITE_P(Table, SpecialWidthCases,
    ::testing::Values(WidthCase { RT_NUMBER, 5, 0, 96, 5 }, WidthCase { RT_NUMBER, 2, 0, 99, 3 },
        WidthCase { RT_MONEY, 1, 0, 9, 2 }, WidthCase { RT_SPAN, 2, 0, 90, 2 },
        WidthCase { RT_SPAN, 4, 0, 90, 4 }));

// Codes 1 and 120 make the widest list code three digits, so the special codes become 997 and 999.
TEST(GlobalChangesTest, SpecialCodingOfAListUsesTheWidestCode)
{
    COptsItems opts;
    opts.InitData();
    CDataItems data(&opts);
    data.Initialize();
    data.m_iRespType = RT_PICKONE;
    auto* pPick = static_cast<CRespPickOneItems*>(data.SetResponseItems());
    pPick->m_arrCodes.resize(2);
    pPick->m_arrCodes[0].m_iCode = 1;
    pPick->m_arrCodes[1].m_iCode = 120;
    EXPECT_TRUE(StdSpecs(data, opts));
    EXPECT_EQ(pPick->m_arrSpecial[SPECIAL_DK].lCode, 997);
    EXPECT_EQ(pPick->m_arrSpecial[SPECIAL_NA].lCode, 999);
    // Yes/no codes are one digit.
    data.m_iRespType = RT_YESNO;
    auto* pYes = static_cast<CRespYesNoItems*>(data.SetResponseItems());
    pYes->m_arrSpecial[SPECIAL_RF].lCode = 98;
    EXPECT_TRUE(StdSpecs(data, opts));
    EXPECT_EQ(pYes->m_arrSpecial[SPECIAL_RF].lCode, 8);
    // StdSpecs returns true only when it changed something: the repeat call finds RF already at 8
    // and returns false.
    EXPECT_FALSE(StdSpecs(data, opts));
}

// Button files are given only for the first language, processed with 0x0409. The element processed
// with that same LCID gets YES as its first text and StdButtons returns true; the one processed
// with 0x040C keeps an empty text and StdButtons returns false.
TEST(GlobalChangesTest, ButtonsSkipElementsOfAnotherLanguage)
{
    COptsItems opts;
    opts.InitData();
    opts.Process(0x0409);
    opts.m_arrLang[0].arrButtonFiles
        = { QStringLiteral("YES"), QStringLiteral("NO"), QStringLiteral("M"), QStringLiteral("F") };
    for (const DWORD dwLCID : { DWORD(0x0409), DWORD(0x040C) }) {
        CDataItems data(&opts);
        data.Initialize();
        data.m_iRespType = RT_YESNO;
        data.SetResponseItems();
        data.Process(dwLCID);
        auto* pYes = static_cast<CRespYesNoItems*>(data.GetResponseItems());
        const bool bSame = dwLCID == 0x0409;
        EXPECT_EQ(StdButtons(data, opts), bSame);
        // The element's current language picks which text row is checked; a negative index would
        // mean no row exists, so it is asserted first.
        const int n = pYes->m_arrLCIDs.GetCurrentIndex();
        ASSERT_GE(n, 0);
        EXPECT_EQ(pYes->m_arrTexts[static_cast<size_t>(n)][0], bSame ? QStringLiteral("YES") : QString());
    }
}

// Each group runs on its own so that its count shows which rows that group touched.
TEST(GlobalChangesTest, BranchStdsCalcsDateTimeAndTest)
{
    Spec spec;
    spec.Data(RT_YESNO);
    spec.Data(RT_NUMBER);
    spec.Data(RT_DATE);
    spec.Data(RT_TIME);
    spec.Data(RT_TEXT, [](CDataItems& d) { d.m_arrCalcs[1].iMode = 0; });
    // The defaults change after the elements were made.
    COptsItems& opts = spec.Doc().GetOptions();
    // The option words are changed directly after the elements exist, so the elements no longer
    // match the defaults.
    opts.SetWord(109, 2);
    opts.SetWord(114, 1);
    opts.SetWord(119, 0);
    opts.SetWord(46, 5);
    opts.SetWord(47, 6);
    opts.SetWord(53, 2);
    opts.SetWord(65, 1);

    // Branch changes reach the yes/no and the number rows, hence 2.
    EXPECT_EQ(spec.Run(GLOBAL_BRANCH), 2u);
    const auto yes = spec.ReadData(0);
    const auto* pYes = static_cast<const CRespYesNoItems*>(yes->GetResponseItems());
    EXPECT_EQ(pYes->m_arrSpecial[SPECIAL_DK].iBranch, 2);
    EXPECT_EQ(pYes->m_arrSpecial[SPECIAL_RF].iBranch, 1);
    const auto num = spec.ReadData(1);
    // Numbers keep a switch: 1 only where the option's choice is 1.
    EXPECT_EQ(num->GetResponseItems()->m_arrSpecial[SPECIAL_DK].iBranch, 0);
    EXPECT_EQ(num->GetResponseItems()->m_arrSpecial[SPECIAL_RF].iBranch, 1);

    // Only the yes/no row changes here, taking 5.
    EXPECT_EQ(spec.Run(GLOBAL_STDS), 1u);
    EXPECT_EQ(static_cast<CRespYesNoItems*>(spec.ReadData(0)->GetResponseItems())->m_nYes, 5u);
    EXPECT_EQ(spec.Run(GLOBAL_DATE), 1u);
    EXPECT_EQ(static_cast<CRespDateItems*>(spec.ReadData(2)->GetResponseItems())->m_iComponents, 2);
    EXPECT_EQ(spec.Run(GLOBAL_TIME), 1u);
    EXPECT_EQ(static_cast<CRespTimeItems*>(spec.ReadData(3)->GetResponseItems())->m_iHourFormat, 1);
    EXPECT_EQ(spec.Run(GLOBAL_CALCS), 1u);
    EXPECT_EQ(spec.ReadData(4)->m_arrCalcs[1].iMode, 1);
    // With each group already applied, a run of all five counts nothing.
    EXPECT_EQ(spec.Run(GLOBAL_BRANCH | GLOBAL_STDS | GLOBAL_DATE | GLOBAL_TIME | GLOBAL_CALCS), 0u);
}

// StdTest copies the option's test type for the response type only when that type is valid for the
// record, and returns whether it changed the element.
TEST(GlobalChangesTest, TestTypeOnlyWhenValid)
{
    COptsItems opts;
    opts.InitData();
    CDataItems data(&opts);
    data.Initialize();
    data.m_iRespType = RT_YESNO;
    CRespItems* pResp = data.SetResponseItems();
    pResp->m_nTestType = 0;
    opts.m_arrTestTypes[RT_YESNO] = 1;
    EXPECT_TRUE(StdTest(data, opts));
    EXPECT_EQ(pResp->m_nTestType, 1u);
    // A special-code type while that code is not allowed is not valid for the record.
    pResp->m_arrSpecial[SPECIAL_DK].iAllowed = 0;
    opts.m_arrTestTypes[RT_YESNO] = 2;
    // The refused change returns false and leaves the earlier value 1 in place.
    EXPECT_FALSE(StdTest(data, opts));
    EXPECT_EQ(pResp->m_nTestType, 1u);
}

// Row 0 differs from the defaults and is rewritten before the run reaches row 1.
TEST(GlobalChangesTest, DamagedRowStops)
{
    Spec spec;
    spec.Data(RT_YESNO, [](CDataItems& d) { d.m_dwStyle = 1; });
    // A row whose record does not parse.
    ASSERT_TRUE(spec.Doc().ChangeSelectionToRow(1, false, false));
    ASSERT_TRUE(spec.Doc().InsertAtActive(ITEM_DATA));
    // Row 1's record is replaced by a block holding a single unsigned value, which does not parse
    // as an element.
    CBlock junk(GROW_RECORD);
    junk.SetStoring(true);
    junk.PutUint(7);
    ASSERT_TRUE(spec.Doc().PutData(&junk));
    BadBlockHost host;
    // The host gets the damaged row through BadBlock, and Run stops there with Result::BadBlock.
    CGlobalChanger changer(spec.Doc(), &host);
    EXPECT_EQ(changer.Run(GLOBAL_STYLE), CGlobalChanger::Result::BadBlock);
    EXPECT_EQ(host.m_nRow, 1);
    // The row before it stays rewritten.
    EXPECT_EQ(changer.GetUpdated(), 1u);
}

// A record that does not reach the disk is a write error, not a damaged
// element: the author is not sent to restore an element that reads well.
TEST(GlobalChangesTest, AFailedWriteIsReportedAsAWriteError)
{
    platform::ScriptedPrompt prompt;
    // ScopedPrompt installs the scripted prompt for this scope, and the prompt records each text
    // shown so the error message can be checked.
    platform::ScopedPrompt scoped { &prompt };
    Spec spec;
    spec.Data(RT_YESNO, [](CDataItems& d) { d.m_dwStyle = 1; });
    auto* pFile = dynamic_cast<platform::MemFile*>(spec.Doc().GetFile());
    ASSERT_NE(pFile, nullptr);
    // FailWritesAfter(0) makes the first write fail, so row 0 is never stored and the count stays
    // 0.
    pFile->FailWritesAfter(0);
    BadBlockHost host;
    CGlobalChanger changer(spec.Doc(), &host);
    EXPECT_EQ(changer.Run(GLOBAL_STYLE), CGlobalChanger::Result::WriteFailed);
    // BadBlock is never called, so m_nRow keeps -1.
    EXPECT_EQ(host.m_nRow, -1);
    EXPECT_TRUE(prompt.Texts().contains(QStringLiteral("An error occurred trying to write to the disk.")))
        << prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(changer.GetUpdated(), 0u);
}

// The last element rewritten is the current one, and the list's selection is
// that row too: the status bar's "Element n of m" and the highlighted row agree,
// and the next row is the one after it.
TEST(GlobalChangesTest, TheSelectionFollowsTheLastElementRewritten)
{
    Spec spec;
    spec.Doc().GetOptions().SetWord(OPT_AUDIO_INTERRUPT, 1);
    for (int i = 0; i < 14; ++i)
        spec.Data(RT_YESNO, [&](CDataItems& d) {
            // Rows 0 to 9 differ from the defaults; the rest already match them.
            d.m_iAudioInterrupt = i < 10 ? 0 : 1;
            d.m_strVarName = QStringLiteral("Q%1").arg(i);
        });
    // The run starts with row 0 selected; afterwards row 9, the last one rewritten, is both the
    // active row and the only selected row.
    ASSERT_TRUE(spec.Doc().ChangeSelectionToRow(0, false, false));
    EXPECT_EQ(spec.Run(GLOBAL_INTERRUPT), 10u);
    CVekDoc& doc = spec.Doc();
    EXPECT_EQ(doc.GetActiveRowIndex(), 9u);
    EXPECT_EQ(doc.GetFirstSelectedRow(), 9u);
    EXPECT_EQ(doc.GetLastSelectedRow(), 9u);
    // Moving on selects row 10, the one after the last rewrite.
    ASSERT_TRUE(doc.ChangeSelectionNextRow(true, false));
    EXPECT_EQ(doc.GetActiveRowIndex(), 10u);
    EXPECT_EQ(doc.GetFirstSelectedRow(), 10u);
}

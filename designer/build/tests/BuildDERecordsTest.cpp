// Tests of the data-entry build's records: data fields of each response type pinned byte for byte against
// the documented layout, code positions, continuation distances, the global record and the file name.
#include "designer/build/BuildDERecords.h"

#include "common/Block.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TransItems.h"
#include "platform/Locale.h"
#include "testsupport/BlockFields.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace fx;
using vektest::Dump;

// Distances that show where they came from: a count n of elements is 10 n rows
// (negative for a loop back), any marker 99.
int Branch(int iMode, int nCount, const QString& strMarker)
{
    (void)strMarker;
    // Turns every skip into ten rows per counted element and every other mode into 99, so each
    // distance in an expected record can be traced by eye: a skip of 3 becomes 30, a skip of 2
    // becomes 20, and any marker becomes 99.
    return iMode == BRANCH_SKIP ? 10 * nCount : 99;
}

// The English translation context that every data-field test builds on. Its branch callback is the
// readable Branch above, so the continuation slots in the expected bytes can be worked out by
// hand.
struct Fixture
{
    Fixture()
    {
        // Loads the texts for locale 0x0409. The special-code labels such as "Don't Know" in the
        // expected records come from this translation.
        trans.Process(0x0409);
        ctx.pTrans = &trans;
        ctx.branch = Branch;
    }
    CTransItems trans;
    DEResponseContext ctx;
};

// Packs a built item into a block and returns the stored bytes. A failed pack is reported but does
// not stop the comparison, so the bytes are still shown in the diff.
QByteArray Packed(CZecDataItems item)
{
    CBlock block;
    EXPECT_TRUE(item.PackData(&block));
    // Stored and the byte helpers Int, Uint, Str and Lead come from the test support header, so
    // expected records are written with the same encoding the block uses.
    return Stored(block);
}

// The head of a data field up to the code count, as the layout gives it.
QByteArray Head(const char* question, int nVar, UINT nKind, UINT nParts, DWORD dwSetting, WORD wFlags,
    UINT nWidth, std::array<int, 4> pos, UINT nCodes)
{
    return Lead(1, 1) + Str(question) + Int(nVar) + Uint(nKind) + Uint(nParts) + Dword(dwSetting)
        + Word(wFlags) + Uint(nWidth) + Int(pos[0]) + Int(pos[1]) + Int(pos[2]) + Int(pos[3]) + Uint(0)
        + Uint(0) + Uint(nCodes);
}

// One entry of a multi-part field: its part number, its label and the value stored when that part
// is missing.
QByteArray Part(UINT nPart, const char* label, DWORD dwMissing)
{
    return Uint(nPart) + Str(label) + Dword(dwMissing);
}

// The five continuation distances that follow the parts. Slots the response leaves unset read 1 in
// these tests.
QByteArray Next(std::array<UINT, 5> next)
{
    QByteArray out;
    for (UINT n : next)
        out += Uint(n);
    return out;
}

QByteArray Code(int nValue, const char* label, UINT nKind)
{
    return Int(nValue) + Str(label) + Uint(nKind);
}

// Turns a special code on in the given slot with its value and branch choice. Without a branch
// choice it takes the default branch.
void Allow(CRespItems& r, int i, LONG lCode, int iBranch = SPECIAL_BRANCH_DEFAULT)
{
    r.m_arrSpecial[static_cast<size_t>(i)] = { 1, lCode, iBranch };
}

// Clears the allowed flag of every special slot, so a test shows only the specials it allows
// again.
void DisallowAll(CRespItems& r)
{
    for (CSpecialCode& sc : r.m_arrSpecial)
        sc.iAllowed = 0;
}

// Every field in these tests uses question variable 4. bId is the only field that varies; it
// decides whether bit 0x8000 of the flags is set.
DEFieldSource Source(bool bId = false)
{
    return { QStringLiteral("Q1.  Smoke?"), 4, 1, bId };
}

// ---- yes/no ----

class BuildDEYesNoTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(BuildDEYesNoTest, CodesPositionsAndBranchesByteForByte)
{
    const bool bId = GetParam();
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    // This style value is copied into the head's setting word, where it shows up as 0x40.
    elem.m_dwStyle = 0x40;
    CRespYesNoItems yn;
    yn.m_nYes = 1;
    yn.m_nNo = 2;
    // The yes answer's skip of 3 turns into 30, and the no answer's skip of 2 turns into 20.
    // Specials sent to the yes or no branch reuse these two distances, so 30 and 20 each appear
    // twice in the expected slots.
    yn.m_branchYes = { BRANCH_SKIP, 3, {} };
    yn.m_branchNo = { BRANCH_SKIP, 2, {} };
    Allow(yn, SPECIAL_DK, 8, SPECIAL_BRANCH_YES);
    Allow(yn, SPECIAL_RF, 9);
    Allow(yn, SPECIAL_NA, 7, SPECIAL_BRANCH_NO);

    const CZecDataItems item = MakeDEDataItem(elem, yn, Source(bId), f.ctx);

    // The same field built with bId set differs only by bit 0x8000: 0x9006 against 0x1006.
    const WORD wFlags = bId ? 0x9006 : 0x1006;
    // The codes are packed in a fixed order: yes, no, then DK, RF and NA. The positions {1, 2, 3,
    // 4} point into that order.
    const QByteArray expected = Head("Q1.  Smoke?", 4, 1, 0, 0x40, wFlags, 1, { 1, 2, 3, 4 }, 5)
        + Next({ 30, 1, 20, 20, 30 }) + Code(1, "Yes", 4) + Code(2, "No", 3) + Code(8, "Don't Know", 0)
        + Code(9, "Refuse to Answer", 1) + Code(7, "Not Applicable", 2);
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

INSTANTIATE_TEST_SUITE_P(IdOrNot, BuildDEYesNoTest, ::testing::Bool());

TEST(BuildDERecords, ElementBranchFillsEverySlotTheResponseLeaves)
{
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    // The element's own skip of 2 becomes 20. The gender response sets no branches and only
    // refused is allowed, so all five slots read 20.
    elem.m_iBranchMode = BRANCH_SKIP;
    elem.m_nBranchCount = 2;
    CRespGenderItems g;
    DisallowAll(g);
    Allow(g, SPECIAL_RF, 9);
    const CZecDataItems item = MakeDEDataItem(elem, g, Source(), f.ctx);
    const QByteArray expected = Head("Q1.  Smoke?", 4, 1, 0, 0, 0x1006, 1, { 0, -1, 2, -1 }, 3)
        + Next({ 20, 20, 20, 20, 20 }) + Code(1, "Male", 3) + Code(2, "Female", 4)
        + Code(9, "Refuse to Answer", 1);
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

// ---- lists ----

CCodeItem Choice(int nCode, const char* text)
{
    // A choice with a single language entry; the tests add locale 0x0409 so that entry is the one
    // used.
    CCodeItem c;
    c.m_iCode = nCode;
    c.m_arrLang.resize(1);
    c.m_arrLang[0].strDescription = QString::fromUtf8(text);
    return c;
}

TEST(BuildDERecords, PickOneRemembersTheZeroCodeAndTheSpecialsWhereverTheyFall)
{
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    CRespPickOneItems p;
    p.m_arrLCIDs.Add(0x0409);
    // The labels carry markup: "{\\b None}" packs as "None" and "Blue [:rate 120]" packs as
    // "Blue". The code 0 sits in the middle of the list on purpose.
    p.m_arrCodes = { Choice(1, "Red"), Choice(0, "{\\b None}"), Choice(2, "Blue [:rate 120]") };
    p.m_branchZero = { BRANCH_MARKER, 1, QStringLiteral("END") };
    DisallowAll(p);
    Allow(p, SPECIAL_DK, 98, SPECIAL_BRANCH_NO);
    Allow(p, SPECIAL_NA, 97);
    const CZecDataItems item = MakeDEDataItem(elem, p, Source(), f.ctx);
    // The positions show where the code 0 and the specials land. Code 0 is at index 1, DK at index
    // 3, RF is off (-1) and NA is at index 4. The marker branch of the zero code yields 99, and
    // DK, sent to the no branch, repeats that 99.
    const QByteArray expected = Head("Q1.  Smoke?", 4, 1, 0, 0, 0x1006, 1, { 1, 3, -1, 4 }, 5)
        + Next({ 99, 1, 1, 99, 1 }) + Code(1, "Red", 4) + Code(0, "None", 3) + Code(2, "Blue", 4)
        + Code(98, "Don't Know", 0) + Code(97, "Not Applicable", 2);
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

TEST(BuildDERecords, CheckListIsOnePartPerItemWithTheNotCheckedValue)
{
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    CRespCheckItems c;
    c.m_arrLCIDs.Add(0x0409);
    c.m_nNotChecked = 2;
    c.m_iNoneRefused = 0;
    c.m_branchNone = { BRANCH_SKIP, 1, {} };
    c.m_arrItems.resize(2);
    // The item codes are letters, but the parts are numbered by position, 0 and 1, not by these
    // codes.
    c.m_arrItems[0].m_iCode = 'A';
    c.m_arrItems[0].m_arrLang = { { QStringLiteral("Tea"), {}, 0 } };
    c.m_arrItems[1].m_iCode = 'B';
    c.m_arrItems[1].m_arrLang = { { QStringLiteral("Coffee"), {}, 0 } };
    DisallowAll(c);
    const CZecDataItems item = MakeDEDataItem(elem, c, Source(), f.ctx);
    // A check list is kind 2 with one part per item and no codes. Each part carries the
    // not-checked value 2 as its missing value. The none branch, a skip of 1, appears as 10 in the
    // fourth slot.
    const QByteArray expected = Head("Q1.  Smoke?", 4, 2, 2, 0, 0x2007, 1, { -1, -1, -1, -1 }, 0)
        + Part(0, "Tea", 2) + Part(1, "Coffee", 2) + Next({ 1, 1, 1, 10, 1 });
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

// ---- dates and times ----

struct DateCase
{
    const char* name;
    DWORD lcid;
    int iComponents;
    int iYearFormat;
    QByteArray parts; // the parts in their order
    UINT nParts;
    UINT nKind;
    bool bSpecials;
};

class BuildDEDateTest : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(BuildDEDateTest, PartsFollowTheLocaleAndTheYearFormat)
{
    const DateCase& c = GetParam();
    Fixture f;
    // The date order comes from the platform's short-date format for the case's locale. That is
    // why the same settings produce day-month-year for 0x0809, month-day-year for 0x0409 and
    // year-month-day for 0x0411.
    f.ctx.nDateOrder = platform::locale::ShortDateOrder(c.lcid);
    CDataItems elem;
    elem.m_dwStyle = 0;
    CRespDateItems d;
    d.m_iComponents = c.iComponents;
    d.m_iYearFormat = c.iYearFormat;
    // Day may be missing with code 15. Month may not be missing, which packs as 0xFFFFFFFF unless
    // the year is fixed.
    d.m_iMissingDay = 1;
    d.m_nDayCode = 15;
    d.m_iMissingMonth = 0;
    d.m_iEnforce = 1;
    DisallowAll(d);
    Allow(d, SPECIAL_DK, 9998);
    const CZecDataItems item = MakeDEDataItem(elem, d, Source(), f.ctx);
    // Dates with parts are kind 5 and the keypad form is kind 3. The cases without specials also
    // drop the DK code, even though DK is allowed above.
    QByteArray expected = Head("Q1.  Smoke?", 4, c.nKind, c.nParts, 0, 0x0006, 1,
                              { -1, c.bSpecials ? 0 : -1, -1, -1 }, c.bSpecials ? 1 : 0)
        + c.parts + Next({ 1, 1, 1, 1, 1 });
    if (c.bSpecials)
        expected += Code(9998, "Don't Know", 0);
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

const QByteArray kYear = Part(0, "Year", 0);
const QByteArray kMonth = Part(1, "Month", 0xFFFFFFFF);
const QByteArray kMonthZero = Part(1, "Month", 0);
const QByteArray kDay = Part(2, "Day", 15);

// Parts keep their numbers (year 0, month 1, day 2) in every locale order. With year formats 3 and
// 4 the year part is left out and the month's missing value becomes 0. When only one component is
// left, the field falls back to the keypad form with no parts.
INSTANTIATE_TEST_SUITE_P(Dates, BuildDEDateTest,
    ::testing::Values(DateCase { "UkFull", 0x0809, 0, 0, kDay + kMonth + kYear, 3, 5, true },
        DateCase { "UsFull", 0x0409, 0, 0, kMonth + kDay + kYear, 3, 5, true },
        DateCase { "JapanFull", 0x0411, 0, 0, kYear + kMonth + kDay, 3, 5, true },
        DateCase { "UkYearMonth", 0x0809, 1, 1, kMonth + kYear, 2, 5, true },
        DateCase { "YearOnlyIsTheKeypad", 0x0809, 2, 0, {}, 0, 3, true },
        DateCase { "CurrentYearFullTwoParts", 0x0809, 0, 3, kDay + kMonthZero, 2, 5, false },
        DateCase { "FixedYearFullUs", 0x0409, 0, 4, kMonthZero + kDay, 2, 5, false },
        DateCase { "CurrentYearMonthIsTheKeypad", 0x0809, 1, 3, {}, 0, 3, false }),
    [](const auto& info) { return std::string(info.param.name); });

// Compared with the enforced dates above, which pack flags 0x0006, turning off enforcement adds
// bit 0x0080.
TEST(BuildDERecords, DateWithoutEnforcedRangeIsFlagged)
{
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    CRespDateItems d;
    d.m_iEnforce = 0;
    const CZecDataItems item = MakeDEDataItem(elem, d, Source(), f.ctx);
    EXPECT_EQ(item.m_wFlags, 0x0086);
}

struct TimeCase
{
    const char* name;
    int iComponents;
    int iHourFormat;
    QByteArray parts;
    UINT nParts;
    bool bSpecials;
};

class BuildDETimeTest : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(BuildDETimeTest, PartsByComponentsAndHourFormat)
{
    const TimeCase& c = GetParam();
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    CRespTimeItems t;
    t.m_iComponents = c.iComponents;
    t.m_iHourFormat = c.iHourFormat;
    // Minutes may not be missing, which packs as 0xFFFFFFFF. Seconds may be missing with code 30.
    t.m_iMissingMinutes = 0;
    t.m_iMissingSeconds = 1;
    t.m_nSecondsCode = 30;
    DisallowAll(t);
    Allow(t, SPECIAL_NA, 77);
    const CZecDataItems item = MakeDEDataItem(elem, t, Source(), f.ctx);
    // The kind follows the part count: 5 when there are parts and 3 for the keypad form. NA, when
    // kept, sits in the last position slot.
    QByteArray expected = Head("Q1.  Smoke?", 4, c.nParts ? 5 : 3, c.nParts, 0, 0x0006, 1,
                              { -1, -1, -1, c.bSpecials ? 0 : -1 }, c.bSpecials ? 1 : 0)
        + c.parts + Next({ 1, 1, 1, 1, 1 });
    if (c.bSpecials)
        expected += Code(77, "Not Applicable", 2);
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

const QByteArray kHours = Part(0, "Hour", 0);
const QByteArray kMinutes = Part(1, "Minutes", 0xFFFFFFFF);
const QByteArray kSeconds = Part(2, "Seconds", 30);

// Hour format 2 drops the hour part, turns the minutes' missing value into 0 and drops the
// specials. As with dates, a single remaining component becomes the keypad form.
INSTANTIATE_TEST_SUITE_P(Times, BuildDETimeTest,
    ::testing::Values(TimeCase { "Full", 0, 0, kHours + kMinutes + kSeconds, 3, true },
        TimeCase { "HourMinutes", 1, 1, kHours + kMinutes, 2, true },
        TimeCase { "HourOnlyIsTheKeypad", 2, 0, {}, 0, true },
        TimeCase { "FixedHourFull", 0, 2, Part(1, "Minutes", 0) + kSeconds, 2, false },
        TimeCase { "FixedHourMinutesIsTheKeypad", 1, 2, {}, 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A span's parts are numbered as its variable's parts, whatever its units; the longest unit is always keyed,
// and a shorter one carries its missing code only when it may be missing.
TEST(BuildDERecords, SpanPartsAreTheVariablesPartsAndOnlyAShorterUnitMayBeMissing)
{
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    CRespSpanItems r;
    r.m_arrComponents = { 0, 0, 1, 1, 1, 0 }; // days, hours, minutes
    r.m_iWeeks = 0;
    r.m_arrMissing = { 0, 1, 1, 0, 0 }; // days (the longest) and hours
    // The day's 30 is ignored because days is the longest unit. Hours take 23 from index 2 of this
    // array. Minutes are not marked missing, so they pack as 0xFFFFFFFF like days.
    r.m_arrMissingCodes = { 0, 30, 23, 45, 0 };
    r.m_iEnforce = 1;
    DisallowAll(r);
    const CZecDataItems item = MakeDEDataItem(elem, r, Source(), f.ctx);
    const QByteArray expected = Head("Q1.  Smoke?", 4, 5, 3, 0, 0x0006, 1, { -1, -1, -1, -1 }, 0)
        + Part(0, "Days", 0xFFFFFFFF) + Part(1, "Hours", 23) + Part(2, "Minutes", 0xFFFFFFFF)
        + Next({ 1, 1, 1, 1, 1 });
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

// ---- numbers and texts ----

TEST(BuildDERecords, NumberFlagsAndItsOwnBranch)
{
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    CRespNumberItems n;
    n.m_lMin = -5;
    n.m_nDecimals = 1;
    // With the range not enforced, a minimum of -5 and one decimal, the flags become 0x00E6
    // instead of the plain 0x0006.
    n.SetEnforceRange(false);
    n.m_branchZero = { BRANCH_SKIP, 4, {} };
    DisallowAll(n);
    // Refused goes to the no branch, so it reuses the zero branch's 40 (a skip of 4). That puts 40
    // in both the second and fourth slots.
    Allow(n, SPECIAL_RF, 99, SPECIAL_BRANCH_NO);
    const CZecDataItems item = MakeDEDataItem(elem, n, Source(), f.ctx);
    const QByteArray expected = Head("Q1.  Smoke?", 4, 3, 0, 0, 0x00E6, 1, { -1, -1, 0, -1 }, 1)
        + Next({ 1, 40, 1, 40, 1 }) + Code(99, "Refuse to Answer", 1);
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

struct TextCase
{
    UINT nMax;
    int iBlank;
    int iUpper;
    int iLeading;
    WORD wFlags;
};

class BuildDETextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(BuildDETextTest, FlagsWidthAndSpecialsOfValueZero)
{
    const TextCase& c = GetParam();
    Fixture f;
    CDataItems elem;
    elem.m_dwStyle = 0;
    CRespTextItems t;
    // The text width of 12 replaces the head's width of 1 used by every other field.
    t.m_nWidth = 12;
    t.m_nMaxLength = c.nMax;
    t.m_iAllowBlank = c.iBlank;
    t.m_iUpper = c.iUpper;
    t.m_iLeading = c.iLeading;
    DisallowAll(t);
    // A special whose value is 0 is still packed as a code, at the DK position.
    Allow(t, SPECIAL_DK, 0);
    const CZecDataItems item = MakeDEDataItem(elem, t, Source(), f.ctx);
    const QByteArray expected = Head("Q1.  Smoke?", 4, 3, 0, 0, c.wFlags, 12, { -1, 0, -1, -1 }, 1)
        + Next({ 1, 1, 1, 1, 1 }) + Code(0, "Don't Know", 0);
    EXPECT_EQ(Dump(Packed(item)), Dump(expected));
}

// Raising the maximum length from 5 to 6 adds bit 0x0800. Allowing blanks and upper case while
// dropping leading gives 0x0B07.
INSTANTIATE_TEST_SUITE_P(Texts, BuildDETextTest,
    ::testing::Values(
        TextCase { 5, 0, 0, 1, 0x0006 }, TextCase { 6, 0, 0, 1, 0x0806 }, TextCase { 40, 1, 1, 0, 0x0B07 }));

// ---- the other records ----

TEST(BuildDERecords, SkipRecordByteForByte)
{
    CSkipItems skip;
    skip.m_iBranchMode = BRANCH_SKIP;
    skip.m_nBranchCount = 2;
    skip.m_iFillWith = 1;
    skip.m_iBranchOnMaybe = 1;
    skip.m_iReplaceWithSkip = 0;
    // The packed record is the skip distance 20 (two elements), then fill-with 1, then
    // branch-on-maybe 1, then the expression, then the replace-with-skip flag 0.
    CZecSkipItems item = MakeDESkipItem(skip, MakeExprA1(), Branch);
    CBlock block;
    ASSERT_TRUE(item.PackData(&block));
    EXPECT_EQ(Dump(Stored(block)), Dump(Lead(3, 1) + Int(20) + Int(1) + Int(1) + ExprA1() + Int(0)));
}

struct EditCase
{
    int iAction;
    const char* marker;
    int nTarget;
    int bToEnd;
    int bToCurrent;
};

class BuildDEEditTest : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(BuildDEEditTest, TargetByAction)
{
    const EditCase& c = GetParam();
    CEditItems edit;
    edit.m_iBranchMode = c.iAction;
    edit.m_strMarker = QString::fromUtf8(c.marker);
    edit.m_iPerformOnMaybe = 1;
    // The count 3 feeds the branch callback. Action 1 packs 30 and the marker actions pack 99,
    // while the others pack either a fixed 1 or the -40 of action 3.
    CZecEditItems item = MakeDEEditItem(edit, 3, MakeExprA1(), QStringLiteral("Too old"), Branch);
    CBlock block;
    ASSERT_TRUE(item.PackData(&block));
    EXPECT_EQ(Dump(Stored(block)),
        Dump(Lead(4, 3) + Int(c.nTarget) + Int(1) + Str("Too old") + Str("") + ExprA1() + Int(c.bToEnd)
            + Int(c.bToCurrent)));
}

// Action 4 with the marker LASTQUES packs 1 and sets the to-current flag. Action 5 packs 1 and
// sets the to-end flag.
INSTANTIATE_TEST_SUITE_P(Actions, BuildDEEditTest,
    ::testing::Values(EditCase { 0, "", 1, 0, 0 }, EditCase { 1, "", 30, 0, 0 },
        EditCase { 2, "M1", 99, 0, 0 }, EditCase { 3, "", -40, 0, 0 }, EditCase { 4, "M1", 99, 0, 0 },
        EditCase { 4, "LASTQUES", 1, 0, 1 }, EditCase { 5, "", 1, 1, 0 }, EditCase { 6, "", 1, 0, 0 }));

TEST(BuildDERecords, EditWithoutMessageKeepsNoText)
{
    CEditItems edit;
    edit.m_iNoMessage = 1;
    // The message passed in is dropped when m_iNoMessage is set, and the expression may be empty.
    const CZecEditItems item = MakeDEEditItem(edit, 1, {}, QStringLiteral("hidden"), Branch);
    EXPECT_TRUE(item.m_strMessage.isEmpty());
}

TEST(BuildDERecords, AutomaticValueCarriesTextOrExpressionByKind)
{
    CAutoItems a;
    a.m_iAutoKind = 6;
    // Kind 6 stores the text with its surrounding quotes removed and no expression. Kind 7, below,
    // stores the expression and ignores the text.
    CZecAutoItems item = MakeDEAutoItem(a, 12, QStringLiteral("\"fixed\""), MakeExprA1());
    CBlock block;
    ASSERT_TRUE(item.PackData(&block));
    EXPECT_EQ(Dump(Stored(block)), Dump(Lead(9, 1) + Int(12) + Int(6) + Str("fixed")));
    a.m_iAutoKind = 7;
    item = MakeDEAutoItem(a, 12, QStringLiteral("x"), MakeExprA1());
    CBlock block7;
    ASSERT_TRUE(item.PackData(&block7));
    EXPECT_EQ(Dump(Stored(block7)), Dump(Lead(9, 1) + Int(12) + Int(7) + ExprA1()));
}

// ---- global record and name ----

TEST(BuildDERecords, GlobalRecordFromTheOptionsByteForByte)
{
    CBuildDEItems opts;
    opts.m_arrWords[0] = 2;
    opts.m_bAllCodes = 1;
    opts.m_bAutoTab = 0;
    opts.m_bPromptSave = 1;
    opts.m_bVerifyMessage = 1;
    opts.m_bAllowMissing = 0;
    opts.m_bReplaceWithSkip = 1;
    opts.m_arrKeys = { 7, 8, 0, 6, 5 };
    CTransItems trans;
    trans.Process(0x0409);
    // Replacing translation text 17 changes the first label in the global record from "Don't Know"
    // to "DK".
    trans.m_arrLang[0].arrTexts[17] = QStringLiteral("DK");
    CRichFontTable fonts;
    CRichFontInfo font;
    font.m_nFontNumber = 0;
    font.m_nCharSet = 0;
    font.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    font.m_lSize = 20;
    font.SetFamily(QStringLiteral("fswiss"));
    font.SetName(QStringLiteral("Arial"));
    fonts.Add(font);
    CRichFontInfo second = font;
    second.SetName(QStringLiteral("Courier"));
    // A second font is added, but only the first one's bytes appear in the expected record.
    fonts.Add(second);

    CZecGlobalItems g = MakeDEGlobal(opts, trans, fonts);
    CBlock block;
    ASSERT_TRUE(g.PackData(&block));
    const QByteArray fontBytes
        = Word(0) + Uint(0) + Uint(0) + Uint(2) + Long(20) + Str("fswiss") + Str("Arial");
    // The record starts with the lead 0,5. Next come the two leading values and the six message
    // labels. Then come the flags for all codes, auto-tab and prompt-save, the five keys in order,
    // and the remaining option flags.
    const QByteArray expected = Lead(0, 5) + Int(21) + Int(2) + Str("DK") + Str("Refuse to Answer")
        + Str("Not Applicable") + Str("Response is required") + Str("Number is too big")
        + Str("Number is too small") + Int(1) + Int(0) + Int(1) + Uint(7) + Uint(8) + Uint(0) + Uint(6)
        + Uint(5) + Int(1) + Int(0) + Int(1) + Int(1) + fontBytes; // then the font count and the one font
    EXPECT_EQ(Dump(Stored(block)), Dump(expected));
}

struct NameCase
{
    const char* title;
    int nPlatform;
    const char* file;
};

class BuildDENameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(BuildDENameTest, ByTargetPlatform)
{
    EXPECT_EQ(DEFileName(QString::fromUtf8(GetParam().title), GetParam().nPlatform),
        QString::fromUtf8(GetParam().file));
}

// Platforms 0 and 3 keep the whole title and add " DE". Platforms 1 and 2 take the first word and
// add "D", so "Health" becomes "HealthD". Platform 5 takes the first word with no suffix, and
// platform 4 keeps the eight-letter title.
INSTANTIATE_TEST_SUITE_P(Names, BuildDENameTest,
    ::testing::Values(NameCase { "Health Survey", 0, "Health Survey DE.KET" },
        NameCase { "Health Survey", 3, "Health Survey DE.KET" },
        NameCase { "Health Survey", 1, "HealthD.KET" }, NameCase { "Abc", 2, "AbcD.KET" },
        NameCase { "Questionnaire one", 5, "Questionnaire.KET" },
        NameCase { "Abcdefgh", 4, "Abcdefgh.KET" }));

TEST(BuildDERecords, QuestionTextTakesTheCategoryAndDropsMarkup)
{
    // The "&C" in the name becomes the category letter, giving "Q4B". The name is followed by a
    // full stop and two spaces. The brace and bracket markup is removed, which leaves "Age of
    // child".
    EXPECT_EQ(DEQuestionText(
                  QStringLiteral("Q4&C"), QStringLiteral("{\\b Age} [:rate 100]of child"), QChar('B'), 1),
        QStringLiteral("Q4B.  Age of child"));
    // With no name and no category, the text is returned as it is.
    EXPECT_EQ(DEQuestionText({}, QStringLiteral("Plain"), QChar(), 1), QStringLiteral("Plain"));
}

} // namespace

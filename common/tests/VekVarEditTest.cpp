// Tests of the variables' editing members: checking typed text (every status), data-entry and log texts,
// and copying a definition.
#include "common/Block.h"
#include "common/CheckText.h"
#include "common/DateItem.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/tests/VekDictTestSupport.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using vektest::ExpectSameVar;

// Variables of the test version.
enum : UINT {
    // Each enumerator is the index of the variable SetUp adds in that position, because SetUp
    // calls AddVar once per index below kVarCount and Var(n) looks variables up by index. A new
    // variable goes before kVarCount, or the loops over kVarCount in SetUp and in the tests will
    // not reach it.
    kNum = 0, // 1..100, no decimals
    kDec, // -50..50, two decimals
    kCode, // codes 1, 2, 3 (range 1..3), 8 don't know, 9 refused, 7 not applicable
    kAuto, // codes only (automatic kind 3): 1, 2, 5 in 1..9
    kDate, // combined date 2000-01-01 .. today, default day 15
    kYear,
    kMonth,
    kDay,
    kCheck, // check-all group
    // Each box takes 1 for checked or 2 for not checked. Its range runs to 3, so that 3 passes the
    // range test and fails only as a check, giving VALSTATUS_CHECKS.
    kBox1,
    kBox2,
    kRank, // ranking group, 2 or 3 items ranked
    // Each rank part takes 0 to 5, where 0 means not ranked. Gaps and repeats among the ranks are
    // caught at the group, not by the parts' ranges.
    kRank1,
    kRank2,
    kRank3,
    kText, // plain text
    kZip, // text with pattern "###-??"
    kOneDate, // date of its own, 2000-01-01 .. today, default day 15
    kOneTime, // time of its own, default minute 30
    kTime, // combined time 08:00 .. now
    kHour,
    kMinute,
    kSecond,
    kSpan, // span of years and months, 0..240 months
    kSpanYears,
    kSpanMonths,
    kWeight, // -10..300, one decimal, and its special codes 997, 998, 999 as a number question's build gives
             // them
    kVarCount
};

// Used only as the upper limit of a date. The cases read it as today: one day past the fixed day
// gives VALSTATUS_DATE_RANGE.
constexpr LONG kLimitToday = 0x7FFFFFFC;
// Used only as the upper limit of a combined time. The cases read it as the current time: with the
// clock fixed at 12:00, 12:00:01 gives VALSTATUS_DATE_RANGE.
constexpr LONG kLimitNow = 0x7FFFFFFD;

// Gives the day number that CDateItem counts, so the expected values use the same count the
// variables store. It uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions
// can only be used in functions that return void.
LONG DayNumber(int y, int m, int d)
{
    CDateItem date;
    EXPECT_TRUE(date.SetDate(y, m, d));
    return date.GetDate();
}

// Builds one dictionary of kVarCount variables of every kind and binds it to an interview held in
// a memory file. Each test therefore starts with every value unset and the interview unmodified.
class VekVarEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cipher is set through a static call, so it outlives a single test. Clearing it here
        // keeps the stored bytes plain whatever an earlier test selected.
        CBlock::SetEncryption(nullptr);
        // Fixing the clock makes today and now, which the limits at the top stand for, the same in
        // every run. TearDown clears it again.
        CVekVar::SetFixedNow(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
        tagQVERSION version;
        // 0x0409 is the English (United States) locale id. It makes the version read dates as
        // month/day/year and take the point as the decimal mark.
        version.dwLCID = 0x0409;
        m_dict.SetVersion(version);
        // ASSERT_NE stops SetUp at the first variable that fails to be added, so no test runs with
        // fewer variables than the enum names.
        for (UINT i = 0; i < kVarCount; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);

        Numeric(kNum, 1, 100);
        Var(kNum)->m_strName = QStringLiteral("NUM");
        Numeric(kDec, -50, 50);
        Var(kDec)->m_nDecimals = 2;

        // The special answers live in two places: m_indexDK and m_indexRef point at positions 3
        // and 4 of m_Codes, which hold codes 8 and 9. Each special answer also gets a one-value
        // range of its own, such as 8 to 8. Code 7 is not applicable and has no label.
        CVekVar* p = Numeric(kCode, 1, 3);
        p->m_Codes = { 1, 2, 3, 8, 9 };
        p->m_Labels = { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("3 or more"),
            QStringLiteral("Don't know"), QStringLiteral("Refused") };
        p->m_indexDK = 3;
        p->m_indexRef = 4;
        p->m_iCodeDK = 8;
        p->m_iCodeRef = 9;
        p->m_iCodeNA = 7;
        p->m_lMinDK = p->m_lMaxDK = 8;
        p->m_lMinRef = p->m_lMaxRef = 9;
        p->m_lMinNA = p->m_lMaxNA = 7;
        // Typed as codes, both skip values read back as .S (see CodeFirstSkip and CodeSecondSkip).
        p->m_lSkip1 = 97;
        p->m_lSkip2 = 96;

        // The range 1 to 9 is wider than the codes. So 4 passes the range test, yet it is refused
        // as VALSTATUS_NOT_CODE (see NotACode).
        p = Numeric(kAuto, 1, 9);
        p->m_Codes = { 1, 2, 5 };
        p->m_Labels = { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Five") };
        p->m_nAutoKind = 3;

        p = Numeric(kDate, DayNumber(2000, 1, 1), kLimitToday);
        p->m_iType = VARTYPE_DATE;
        p->m_iDefDay = 15;
        // The unit numbers go into bits 20 and up of each part's flags. Here year, month and day
        // take 0, 1 and 3, the numbers the span test below uses for years and days.
        Parts(kDate, { kYear, kMonth, kDay }, { 0, 1, 3 });
        Numeric(kYear, 1900, 2100);
        Numeric(kMonth, 1, 12);
        Numeric(kDay, 1, 31);

        p = Var(kCheck);
        p->m_iType = VARTYPE_CHECKALL;
        Parts(kCheck, { kBox1, kBox2 }, { 0, 0 });
        for (UINT n : { kBox1, kBox2 }) {
            // 3 lies in the range but is neither checked nor not checked.
            Numeric(n, 1, 3);
            Var(n)->m_Codes = { 1, 2 };
            Var(n)->m_Labels = { QStringLiteral("Checked"), QStringLiteral("Not checked") };
        }

        // The range 2 to 3 counts the parts that are ranked. So "1,0,0" ranks one part, falls
        // below it, and gives VALSTATUS_RANGE through Validate.
        p = Numeric(kRank, 2, 3);
        p->m_iType = VARTYPE_RANKING;
        Parts(kRank, { kRank1, kRank2, kRank3 }, { 0, 0, 0 });
        for (UINT n : { kRank1, kRank2, kRank3 })
            Numeric(n, 0, 5);

        Var(kText)->m_dwFlags = VARFLAG_TEXT;
        Var(kZip)->m_dwFlags = VARFLAG_TEXT;
        Var(kZip)->m_strPattern = QStringLiteral("###-??");

        p = Numeric(kOneDate, DayNumber(2000, 1, 1), kLimitToday);
        p->m_iType = VARTYPE_DATE;
        p->m_iDefDay = 15;
        p = Numeric(kOneTime, 0, 86399);
        p->m_iType = VARTYPE_TIME;
        p->m_iDefMonth = 30;

        // 8 * 3600 = 28800 seconds is 08:00, so "07:59:59" falls one second below the range.
        p = Numeric(kTime, 8 * 3600, kLimitNow);
        p->m_iType = VARTYPE_TIME;
        // The hour, minute and second parts take units 4, 5 and 6.
        Parts(kTime, { kHour, kMinute, kSecond }, { 4, 5, 6 });
        Numeric(kHour, 0, 23);
        Numeric(kMinute, 0, 59);
        Numeric(kSecond, 0, 59);

        p = Numeric(kSpan, 0, 240);
        p->m_dwFlags |= 1u << 20; // counted in months, as its range is
        p->m_iType = VARTYPE_COUNTED;
        // The years and months parts take units 0 and 1. They are the units a typed span is read
        // in, and the span's own unit in bits 20 to 23 is checked against them.
        Parts(kSpan, { kSpanYears, kSpanMonths }, { 0, 1 });
        Numeric(kSpanYears, 0, 99);
        Numeric(kSpanMonths, 0, 99);
        // The special codes 997 to 999 lie outside the range of -10 to 300. Reached through
        // m_indexDK, m_indexRef and m_indexNA, they read back as .D, .R and .N rather than failing
        // the range test.
        p = Numeric(kWeight, -10, 300);
        p->m_nDecimals = 1;
        p->m_Codes = { 997, 998, 999 };
        p->m_Labels
            = { QStringLiteral("Don't know"), QStringLiteral("Refused"), QStringLiteral("Not applicable") };
        p->m_indexDK = 0;
        p->m_indexRef = 1;
        p->m_indexNA = 2;
        // Both skip values are 996, so 996 typed in data entry reads back as .S.
        p->m_lSkip1 = p->m_lSkip2 = 996;

        // The unit texts are what a span is typed in and written out with: "2 Years 3 Months"
        // reads as 27 months. They are matched regardless of case, as "4 months" shows.
        m_dict.m_strUnits[UNIT_YEARS] = QStringLiteral("Years");
        m_dict.m_strUnits[UNIT_MONTHS] = QStringLiteral("Months");

        // The call binds every variable to m_data and m_file. After it, GetVarData gives a value
        // record for each index.
        m_dict.BeginInterview(1, &m_data, &m_file);
        // Clearing the flag here makes IsModified in a test report only what that test itself
        // stored.
        m_data.SetModified(false);
    }

    // The clock is cleared so that later suites see the real time again.
    void TearDown() override { CVekVar::SetFixedNow(QDateTime()); }

    CVekVar* Var(UINT n) { return m_dict.GetVarInfo(n); }
    // Dereferences the record directly. The tests copy it to compare values before and after a
    // call.
    const CVekValue& Value(UINT n) { return *m_data.GetVarData(n); }

    // The type and flag bits are ORed in, so bits set on the variable earlier are kept. The
    // variable is returned so that SetUp can go on setting it.
    CVekVar* Numeric(UINT n, LONG lMin, LONG lMax)
    {
        CVekVar* p = Var(n);
        p->m_iType |= VARTYPE_NUMERIC;
        p->m_dwFlags |= VARFLAG_NUMERIC;
        p->m_lMin = lMin;
        p->m_lMax = lMax;
        return p;
    }

    // Every part gets a back link to the group in m_iCombo and its unit in bits 20 and up of its
    // flags. The units are read by the parts' positions, so both vectors must have the same
    // length, and each unit must fit in four bits.
    void Parts(UINT nCombo, std::vector<UINT> parts, std::vector<DWORD> units)
    {
        Var(nCombo)->m_Parts = parts;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            Var(parts[i])->m_iCombo = static_cast<int>(nCombo);
            Var(parts[i])->m_dwFlags |= units[i] << 20;
        }
    }

    // Members are built in the order they are declared. So the user locale is set before the
    // dictionary and the interview exist, and it is restored only after they are destroyed. Texts
    // such as "1:05:00 PM" follow this locale.
    platform::locale::ScopedUserDefaultLcid m_lcid { 0x0409 };
    // Four filler bytes put the first block the interview writes at offset 4. Offset 0 is what a
    // directory holds for an unwritten slot.
    platform::MemFile m_file { vektest::Hex("AA AA AA AA") };
    CVekVersDict m_dict;
    CVekIntData m_data;
};

// ---- Validate and ValidateForDE: one row per text ----

struct ValidateCase
{
    const char* name;
    UINT nVar;
    const char* text;
    // True sends the text through ValidateForDE as the last sub-field; false sends it through
    // Validate.
    bool bDE;
    bool bForce;
    // The status expected. A row with a nonzero status and a deString is a forced answer, stored
    // even though the status is still returned.
    int nStatus;
    // The variable's data-entry text afterwards; nullptr when nothing may be stored.
    const char* deString;
};

class VekVarValidateTest : public VekVarEditTest, public ::testing::WithParamInterface<ValidateCase>
{
};

TEST_P(VekVarValidateTest, GivesTheStatusAndStoresOnlyWhatItShould)
{
    const ValidateCase& c = GetParam();
    // Every value is copied, not only the one typed into, so a refused text can be shown to have
    // left all of them, and the group parts, unchanged.
    std::vector<CVekValue> before;
    for (UINT i = 0; i < kVarCount; ++i)
        before.push_back(Value(i));
    const QString text = QString::fromUtf8(c.text);
    // The third argument, true, marks the last sub-field, on which data entry combines the parts
    // of a group.
    const int nStatus
        = c.bDE ? Var(c.nVar)->ValidateForDE(text, c.bForce, true) : Var(c.nVar)->Validate(text, c.bForce);
    EXPECT_EQ(nStatus, c.nStatus);
    // When a text is expected, only the variable's own data-entry text is compared. When none is
    // expected, every value and the modified flag must be as they were.
    if (c.deString) {
        EXPECT_EQ(Var(c.nVar)->GetDeString(), QString::fromUtf8(c.deString));
    } else {
        for (UINT i = 0; i < kVarCount; ++i)
            EXPECT_TRUE(Value(i) == before[i]) << "variable " << i << " changed";
        EXPECT_FALSE(m_data.IsModified());
    }
}

// Each row gives the variable, the typed text, the path, the force flag, the status and the stored
// data-entry text. ReachesEveryStatus below requires every status from 0 to 15 to appear in some
// row.
const ValidateCase kValidateCases[] = {
    // Empty text: accepted, nothing stored.
    { "Empty", kNum, "", false, false, VALSTATUS_OK, nullptr },
    { "OnlyBlanks", kNum, "   ", true, false, VALSTATUS_OK, nullptr },
    // Numbers.
    { "Number", kNum, "42", false, false, 0, "42" },
    // The typed text is the display text, sign and all; data entry drops the plus.
    { "LeadingPlus", kNum, "+5", false, false, 0, "+5" },
    { "LeadingPlusInDE", kNum, "+5", true, false, 0, "5" },
    { "BlanksInside", kNum, " 4 2 ", false, false, 0, "42" },
    { "GroupingDropped", kNum, "1,00", false, false, 0, "100" },
    { "Decimals", kDec, "-12.5", false, false, 0, "-12.5" },
    { "DecimalsInDE", kDec, "12.25", true, false, 0, "12.25" },
    { "LeadingPoint", kDec, ".5", false, false, 0, ".5" },
    { "FractionOnInteger", kNum, "4.5", false, false, VALSTATUS_NOT_INTEGER, nullptr },
    { "FractionOnIntegerForced", kNum, "4.5", false, true, VALSTATUS_NOT_INTEGER, "4.5" },
    { "TooManyDecimals", kDec, "1.234", false, false, VALSTATUS_DECIMALS, nullptr },
    { "MinusAfterDigits", kNum, "5-", false, false, VALSTATUS_FORMAT, nullptr },
    { "LetterOForZero", kNum, "1O0", false, false, VALSTATUS_FORMAT, nullptr },
    { "LetterOForZeroForced", kNum, "1O0", false, true, VALSTATUS_FORMAT, nullptr },
    { "TwoPoints", kDec, "1.2.3", false, false, VALSTATUS_FORMAT, nullptr },
    { "CommaInDE", kNum, "1,00", true, false, VALSTATUS_FORMAT, nullptr },
    { "SignOnly", kNum, "-", false, false, VALSTATUS_FORMAT, nullptr },
    { "TenDigits", kNum, "1234567890", false, false, VALSTATUS_FORMAT, nullptr },
    { "AboveRange", kNum, "101", false, false, VALSTATUS_RANGE, nullptr },
    { "BelowRange", kNum, "0", true, false, VALSTATUS_RANGE, nullptr },
    { "AboveRangeForced", kNum, "101", false, true, VALSTATUS_RANGE, "101" },
    { "DecimalsBelowRange", kDec, "-50.01", false, false, VALSTATUS_RANGE, nullptr },
    // A number with special codes: its answers are still numbers, its codes still its special answers.
    { "DecimalsBesideSpecialCodes", kWeight, "72.5", false, false, 0, "72.5" },
    { "DecimalsBesideSpecialCodesInDE", kWeight, "72.5", true, false, 0, "72.5" },
    { "NegativeBesideSpecialCodesInDE", kWeight, "-5.5", true, false, 0, "-5.5" },
    { "SpecialCodeOfANumber", kWeight, "998", true, false, 0, ".R" },
    { "SkipValueOfANumber", kWeight, "996", true, false, 0, ".S" },
    { "BeyondTheRangeOfANumberWithCodes", kWeight, "301", true, false, VALSTATUS_RANGE, nullptr },
    { "TooManyDecimalsBesideSpecialCodes", kWeight, "72.55", true, false, VALSTATUS_DECIMALS, nullptr },
    // Codes.
    { "Code", kCode, "2", false, false, 0, "2" },
    { "CodeWithLetter", kCode, "1a", false, false, VALSTATUS_NOT_NUMERIC, nullptr },
    { "CodeWithPlus", kCode, "+1", false, false, VALSTATUS_NOT_NUMERIC, nullptr },
    { "NegativeCode", kCode, "-1", false, false, VALSTATUS_NOT_POSITIVE, nullptr },
    { "CodeWithPoint", kCode, "1.5", true, false, VALSTATUS_NOT_INTEGER, nullptr },
    { "CodeTooLong", kCode, "0000000001", false, false, VALSTATUS_FORMAT, nullptr },
    { "CodeDontKnow", kCode, "8", false, false, 0, ".D" },
    { "CodeRefused", kCode, "9", true, false, 0, ".R" },
    { "CodeNotApplicable", kCode, "7", false, false, 0, ".N" },
    { "CodeFirstSkip", kCode, "97", false, false, 0, ".S" },
    { "CodeSecondSkip", kCode, "96", false, false, 0, ".S" },
    { "CodeOutOfRange", kCode, "4", false, false, VALSTATUS_RANGE, nullptr },
    { "CodeOutOfRangeForced", kCode, "4", false, true, VALSTATUS_RANGE, "4" },
    { "NotACode", kAuto, "4", false, false, VALSTATUS_NOT_CODE, nullptr },
    { "NotACodeForced", kAuto, "4", true, true, VALSTATUS_NOT_CODE, "4" },
    { "AllowedCode", kAuto, "5", false, false, 0, "5" },
    // Combined dates from text, month/day/year in English (United States).
    { "Date", kDate, "02/29/2024", false, false, 0, "02/29/2024" },
    { "DateDayUnknown", kDate, "06/?\?/2026", false, false, 0, "06/?\?/2026" },
    { "DateTwoDigitYear", kDate, "1/2/24", false, false, 0, "01/02/2024" },
    { "DateNotInCalendar", kDate, "02/30/2023", false, false, VALSTATUS_NO_COMBINE, nullptr },
    { "DateMonth13", kDate, "13/01/2020", false, false, VALSTATUS_NO_COMBINE, nullptr },
    { "DateBeforeLowest", kDate, "12/31/1999", false, false, VALSTATUS_DATE_RANGE, nullptr },
    { "DateAfterToday", kDate, "06/16/2026", false, false, VALSTATUS_DATE_RANGE, nullptr },
    { "DateAfterTodayForced", kDate, "06/16/2026", false, true, VALSTATUS_DATE_RANGE, "06/16/2026" },
    { "DateTwoFields", kDate, "1/2", false, false, VALSTATUS_FORMAT, nullptr },
    { "DateDayWithoutMonth", kDate, "?\?/02/2020", false, false, VALSTATUS_FORMAT, nullptr },
    { "DateLetters", kDate, "ab/cd/efgh", false, false, VALSTATUS_FORMAT, nullptr },
    // A date of its own.
    { "OneDate", kOneDate, "06/10/2026", false, false, 0, "06/10/2026" },
    { "OneDatePartial", kOneDate, "05/?\?/2026", false, false, 0, "05/?\?/2026" },
    { "OneDateInDE", kOneDate, "06/10/2026", true, false, 0, "06/10/2026" },
    { "OneDateTooEarly", kOneDate, "12/31/1999", false, false, VALSTATUS_DATE_RANGE, nullptr },
    { "OneDateNotInCalendar", kOneDate, "04/31/2020", false, false, VALSTATUS_NO_COMBINE, nullptr },
    // Times.
    { "OneTime", kOneTime, "13:05", false, false, 0, "1:05:00 PM" },
    { "OneTimeLocale", kOneTime, "1:05:00 PM", false, false, 0, "1:05:00 PM" },
    { "OneTimeMinutesUnknown", kOneTime, "7:??", false, false, 0, "7:30:00 AM" },
    { "OneTimeHour25", kOneTime, "25:00", false, false, VALSTATUS_NO_COMBINE, nullptr },
    { "OneTimeLetters", kOneTime, "x:y", false, false, VALSTATUS_FORMAT, nullptr },
    { "Time", kTime, "09:30", false, false, 0, "9:30:00 AM" },
    { "TimeBeforeLowest", kTime, "07:59:59", false, false, VALSTATUS_DATE_RANGE, nullptr },
    { "TimeAfterNow", kTime, "12:00:01", false, false, VALSTATUS_DATE_RANGE, nullptr },
    // Spans.
    { "Span", kSpan, "2 Years 3 Months", false, false, 0, "27 Months" },
    { "SpanUnitCase", kSpan, "4 months", false, false, 0, "4 Months" },
    { "SpanTooLong", kSpan, "21 Years", false, false, VALSTATUS_DATE_RANGE, nullptr },
    { "SpanUnknownUnit", kSpan, "2 Fortnights", false, false, VALSTATUS_FORMAT, nullptr },
    // Check-all groups: one value per part, typed as the screen records it or joined by commas; stored
    // as the screen records it.
    { "Checks", kCheck, "1,2", false, false, 0, "12" },
    { "ChecksAsDigits", kCheck, "21", false, false, 0, "21" },
    { "ChecksNotACheck", kCheck, "1,3", false, false, VALSTATUS_CHECKS, nullptr },
    { "ChecksNotACheckForced", kCheck, "1,3", false, true, VALSTATUS_CHECKS, "13" },
    { "ChecksTooFew", kCheck, "1", false, false, VALSTATUS_CHECKS, nullptr },
    { "ChecksTooMany", kCheck, "122", false, false, VALSTATUS_CHECKS, nullptr },
    // Rankings: one rank per part, 0 or empty for not ranked.
    { "Ranks", kRank, "2,1,", false, false, 0, "2,1,0" },
    { "RanksDuplicate", kRank, "1,1,2", false, false, VALSTATUS_RANK_DUPLICATE, nullptr },
    { "RanksDuplicateForced", kRank, "1,1,2", false, true, VALSTATUS_RANK_DUPLICATE, "1,1,2" },
    { "RanksGap", kRank, "1,3,0", false, false, VALSTATUS_RANKS, nullptr },
    { "RanksTooFew", kRank, "1,0,0", false, false, VALSTATUS_RANGE, nullptr },
    { "RanksTooFewInDE", kRank, "1,0,0", true, false, VALSTATUS_RANK_COUNT, nullptr },
    { "RanksTooFewInDEForced", kRank, "1,0,0", true, true, VALSTATUS_RANK_COUNT, "1,0,0" },
    // Texts.
    { "Text", kText, "Anything at all!", false, false, 0, "Anything at all!" },
    { "Pattern", kZip, "123-AB", true, false, 0, "123-AB" },
    { "PatternNotAlphanumeric", kZip, "123-A!", true, false, VALSTATUS_ALPHANUMERIC, nullptr },
    { "PatternMismatch", kZip, "12-ABC", false, false, VALSTATUS_PATTERN, nullptr },
    { "PatternTooLong", kZip, "123-ABC", false, false, VALSTATUS_PATTERN, nullptr },
    { "PatternMismatchForced", kZip, "12-ABC", false, true, VALSTATUS_PATTERN, "12-ABC" },
};

// The row's name becomes the test's name. gtest requires these names to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, VekVarValidateTest, ::testing::ValuesIn(kValidateCases),
    [](const ::testing::TestParamInfo<ValidateCase>& info) { return info.param.name; });

// If a new status is added, it needs a row in the table and a higher bound here. The
// malformed-text test checks the same bound.
TEST(VekVarValidateTable, ReachesEveryStatus)
{
    std::set<int> seen;
    for (const ValidateCase& c : kValidateCases)
        seen.insert(c.nStatus);
    for (int n = 0; n <= 15; ++n)
        EXPECT_TRUE(seen.count(n)) << "status " << n << " not covered";
}

// A span is counted in its own unit (bits 20 to 23 of its flags) when that lies among its parts' units, and its
// range is in that unit; a unit outside them leaves the count in the smallest part's unit.
TEST_F(VekVarEditTest, SpanIsCountedInItsOwnUnitWhenItLiesAmongItsParts)
{
    CVekVar* pSpan = Var(kSpan);
    // Clearing bits 20 to 23 sets unit 0, the years part's unit, so the range 0 to 20 is in years.
    pSpan->m_dwFlags &= ~0x00F00000u; // years
    pSpan->m_lMax = 20;
    EXPECT_EQ(pSpan->Validate(QStringLiteral("2 Years 6 Months"), false), VALSTATUS_OK);
    EXPECT_EQ(pSpan->GetValue(), 3); // 2.5 years, rounded half up
    EXPECT_EQ(pSpan->GetDeString(), QStringLiteral("3 Years"));
    EXPECT_EQ(pSpan->Validate(QStringLiteral("21 Years"), false), VALSTATUS_DATE_RANGE);

    // The bits were cleared above, so ORing in 3 leaves exactly unit 3. That unit is not among the
    // parts' units 0 and 1.
    pSpan->m_dwFlags |= 3u << 20; // days: shorter than any part
    pSpan->m_lMax = 240;
    EXPECT_EQ(pSpan->Validate(QStringLiteral("2 Years 3 Months"), false), VALSTATUS_OK);
    // The count falls back to months, the smaller part's unit: 2 * 12 + 3 = 27.
    EXPECT_EQ(pSpan->GetDeString(), QStringLiteral("27 Months"));
}

TEST_F(VekVarEditTest, AcceptedNumberKeepsItsDecimalsExactly)
{
    // Both decimals of "-12.50" are kept, so the value is held as -1250 over 100. Its minimum and
    // maximum are equal because the answer is exact.
    ASSERT_EQ(Var(kDec)->Validate(QStringLiteral("-12.50"), false), 0);
    const CVekValue& v = Value(kDec);
    EXPECT_EQ(v.m_range.lMin, -1250);
    EXPECT_EQ(v.m_range.lMax, -1250);
    EXPECT_EQ(v.m_range.lDiv, 100);
    EXPECT_TRUE(m_data.IsModified());
}

TEST_F(VekVarEditTest, CodeIsStoredWithItsLabel)
{
    ASSERT_EQ(Var(kCode)->Validate(QStringLiteral("1"), false), 0);
    EXPECT_EQ(Value(kCode).m_lData, 1);
    EXPECT_EQ(Value(kCode).m_strDisp, QStringLiteral("Yes"));
}

TEST_F(VekVarEditTest, GermanVersionReadsTheCommaAsThePoint)
{
    tagQVERSION version = m_dict.GetVersion();
    version.dwLCID = 0x0407;
    m_dict.SetVersion(version);
    // The German version reads the point in "1.012,5" as grouping, which gives 1012.5, beyond the
    // maximum of 50.
    ASSERT_EQ(Var(kDec)->Validate(QStringLiteral("1.012,5"), false), VALSTATUS_RANGE);
    ASSERT_EQ(Var(kDec)->Validate(QStringLiteral("12,5"), false), 0);
    // The divisor follows the decimals typed: "12,5" has one decimal, so it is 125 over 10. Above,
    // "-12.50" had two and was held over 100.
    EXPECT_EQ(Value(kDec).m_range.lMin, 125);
    EXPECT_EQ(Value(kDec).m_range.lDiv, 10);
    // Data entry types the point whatever the version's language.
    EXPECT_EQ(Var(kDec)->ValidateForDE(QStringLiteral("12,5"), false, true), VALSTATUS_FORMAT);
    EXPECT_EQ(Var(kDec)->ValidateForDE(QStringLiteral("12.5"), false, true), 0);
}

TEST_F(VekVarEditTest, GermanDateOrder)
{
    tagQVERSION version = m_dict.GetVersion();
    version.dwLCID = 0x0407;
    m_dict.SetVersion(version);
    // The German order is day, month, year, separated by points.
    ASSERT_EQ(Var(kOneDate)->Validate(QStringLiteral("10.06.2026"), false), 0);
    EXPECT_EQ(Value(kOneDate).m_lData, DayNumber(2026, 6, 10));
    // An unknown day stores the whole month as the range, from its first day to its 31st.
    ASSERT_EQ(Var(kOneDate)->Validate(QStringLiteral("??.05.2026"), false), 0);
    EXPECT_EQ(Value(kOneDate).m_range.lMin, DayNumber(2026, 5, 1));
    EXPECT_EQ(Value(kOneDate).m_range.lMax, DayNumber(2026, 5, 31));
}

TEST_F(VekVarEditTest, CombinedDateSetsItsParts)
{
    ASSERT_EQ(Var(kDate)->Validate(QStringLiteral("02/29/2024"), false), 0);
    EXPECT_EQ(Value(kYear).m_lData, 2024);
    EXPECT_EQ(Value(kMonth).m_lData, 2);
    EXPECT_EQ(Value(kDay).m_lData, 29);
    EXPECT_EQ(Value(kDate).m_lData, DayNumber(2024, 2, 29));
}

TEST_F(VekVarEditTest, PartialDateIsTheMonthsRange)
{
    // The year is a leap year, so the month's range ends on day 29. The value itself takes the
    // default day, 15.
    ASSERT_EQ(Var(kDate)->Validate(QStringLiteral("02/?\?/2024"), false), 0);
    EXPECT_EQ(Value(kDate).m_range.lMin, DayNumber(2024, 2, 1));
    EXPECT_EQ(Value(kDate).m_range.lMax, DayNumber(2024, 2, 29));
    EXPECT_EQ(Value(kDate).m_lData, DayNumber(2024, 2, 15));
}

TEST_F(VekVarEditTest, PartialDateWithoutDefaultDayDoesNotCombine)
{
    // -1 gives no default day, so an unknown day cannot be combined into a date.
    Var(kDate)->m_iDefDay = -1;
    EXPECT_EQ(Var(kDate)->Validate(QStringLiteral("02/?\?/2024"), false), VALSTATUS_NO_COMBINE);
    // The year part stays unset as well: a refused combination stores none of its parts.
    EXPECT_FALSE(Value(kYear).IsValueSet());
    EXPECT_FALSE(Value(kDate).IsValueSet());
}

TEST_F(VekVarEditTest, RefusedCombinationLeavesEarlierAnswerAsItWas)
{
    // A valid date is stored first, so the refusal below can be checked against it.
    ASSERT_EQ(Var(kDate)->Validate(QStringLiteral("03/04/2020"), false), 0);
    const CVekValue date = Value(kDate);
    const CVekValue day = Value(kDay);
    m_data.SetModified(false);
    // The refused day does not replace the earlier day, and the modified flag stays false.
    EXPECT_EQ(Var(kDate)->Validate(QStringLiteral("02/30/2021"), false), VALSTATUS_NO_COMBINE);
    EXPECT_TRUE(Value(kDate) == date);
    EXPECT_TRUE(Value(kDay) == day);
    EXPECT_EQ(Value(kYear).m_lData, 2020);
    EXPECT_FALSE(m_data.IsModified());
}

// ---- Data entry: one sub-field at a time ----

TEST_F(VekVarEditTest, DataEntryCombinesOnTheLastSubField)
{
    // False marks a sub-field that is not the last. It is checked and stored on its own, and the
    // group is not combined.
    EXPECT_EQ(Var(kYear)->ValidateForDE(QStringLiteral("2020"), false, false), 0);
    EXPECT_EQ(Var(kMonth)->ValidateForDE(QStringLiteral("2"), false, false), 0);
    // Not the last sub-field: the day is stored and nothing is combined yet.
    EXPECT_EQ(Var(kDay)->ValidateForDE(QStringLiteral("30"), false, false), 0);
    EXPECT_FALSE(Value(kDate).IsValueSet());
    // The last sub-field: 30 February does not combine and is not kept.
    EXPECT_EQ(Var(kDay)->ValidateForDE(QStringLiteral("31"), false, true), VALSTATUS_NO_COMBINE);
    // The refused 31 is not kept, and the day still holds the 30 stored before it.
    EXPECT_EQ(Value(kDay).m_lData, 30);
    EXPECT_FALSE(Value(kDate).IsValueSet());
    // The year is a leap year, so the 29th combines, and the group's data-entry text is written
    // month/day/year.
    EXPECT_EQ(Var(kDay)->ValidateForDE(QStringLiteral("29"), false, true), 0);
    EXPECT_EQ(Value(kDate).m_lData, DayNumber(2020, 2, 29));
    EXPECT_EQ(Var(kDate)->GetDeString(), QStringLiteral("02/29/2020"));
}

TEST_F(VekVarEditTest, DataEntryDateOutOfRangeIsStatus8AndNotKept)
{
    // These parts give the day before the lowest date, so the combination falls out of the range.
    Var(kYear)->ValidateForDE(QStringLiteral("1999"), false, false);
    Var(kMonth)->ValidateForDE(QStringLiteral("12"), false, false);
    EXPECT_EQ(Var(kDay)->ValidateForDE(QStringLiteral("31"), false, true), VALSTATUS_DATE_RANGE);
    EXPECT_FALSE(Value(kDay).IsValueSet());
    // Forced, the same day is stored and combined even though the status is still
    // VALSTATUS_DATE_RANGE.
    EXPECT_EQ(Var(kDay)->ValidateForDE(QStringLiteral("31"), true, true), VALSTATUS_DATE_RANGE);
    EXPECT_EQ(Value(kDate).m_lData, DayNumber(1999, 12, 31));
}

TEST_F(VekVarEditTest, DataEntryPartDontKnowMakesTheDateDontKnow)
{
    Var(kYear)->ValidateForDE(QStringLiteral("2020"), false, false);
    // One part answered don't know makes the whole combined date .D, even though the other parts
    // hold numbers.
    Var(kMonth)->SetDK();
    EXPECT_EQ(Var(kDay)->ValidateForDE(QStringLiteral("3"), false, true), 0);
    EXPECT_EQ(Var(kDate)->GetDeString(), QStringLiteral(".D"));
}

TEST_F(VekVarEditTest, DataEntryCheckParts)
{
    EXPECT_EQ(Var(kBox1)->ValidateForDE(QStringLiteral("1"), false, false), 0);
    // 3 lies in the box's range but is not a check code, so the group refuses it and the box stays
    // unset.
    EXPECT_EQ(Var(kBox2)->ValidateForDE(QStringLiteral("3"), false, true), VALSTATUS_CHECKS);
    EXPECT_FALSE(Value(kBox2).IsValueSet());
    EXPECT_EQ(Var(kBox2)->ValidateForDE(QStringLiteral("2"), false, true), 0);
    // The group's display text joins the boxes' values one digit each, in part order.
    EXPECT_EQ(Value(kCheck).m_strDisp, QStringLiteral("12"));
    EXPECT_EQ(Value(kCheck).m_lData, 1);
}

// A group's whole value sets its parts, from what the screen records and from what files of earlier
// data-entry sessions hold alike.
TEST_F(VekVarEditTest, CheckGroupTextSetsItsParts)
{
    // The compact digits and the comma-joined form give the same parts, so texts in either form
    // fill the boxes alike.
    for (const char* pszText : { "21", "2,1" }) {
        Var(kCheck)->SetValue(1, 1, 1, QString::fromLatin1(pszText), 0, true);
        EXPECT_EQ(Value(kBox1).m_lData, 2) << pszText;
        EXPECT_EQ(Value(kBox2).m_lData, 1) << pszText;
    }
}

TEST(ChecksText, OneDigitPerPartUnlessAValueIsWider)
{
    // One digit per part while every value has one digit. As soon as one value is wider, commas
    // join them all.
    EXPECT_EQ(ChecksText({ 0, 1, 0 }), QStringLiteral("010"));
    EXPECT_EQ(ChecksText({ 1, 12 }), QStringLiteral("1,12"));
    // The count of parts is what lets "010" split into three one-digit values.
    EXPECT_EQ(ChecksOfText(QStringLiteral("1,12"), 2), QStringList({ "1", "12" }));
    EXPECT_EQ(ChecksOfText(QStringLiteral("010"), 3), QStringList({ "0", "1", "0" }));
}

TEST_F(VekVarEditTest, DataEntryRankParts)
{
    EXPECT_EQ(Var(kRank1)->ValidateForDE(QStringLiteral("1"), false, false), 0);
    EXPECT_EQ(Var(kRank2)->ValidateForDE(QStringLiteral("1"), false, false), 0);
    // With two parts already ranked 1, a 2 on the last part repeats a rank and is refused unless
    // forced.
    EXPECT_EQ(Var(kRank3)->ValidateForDE(QStringLiteral("2"), false, true), VALSTATUS_RANK_DUPLICATE);
    EXPECT_FALSE(Value(kRank3).IsValueSet());
    // The operator keeps the list as keyed: forced, it is stored.
    EXPECT_EQ(Var(kRank3)->ValidateForDE(QStringLiteral("2"), true, true), VALSTATUS_RANK_DUPLICATE);
    EXPECT_EQ(Value(kRank).m_strDisp, QStringLiteral("1,1,2"));
    // The ranks 1, 4, 2 skip rank 3, so VALSTATUS_RANKS is given and the part keeps its earlier 1.
    EXPECT_EQ(Var(kRank2)->ValidateForDE(QStringLiteral("4"), false, true), VALSTATUS_RANKS);
    EXPECT_EQ(Value(kRank2).m_lData, 1);
    EXPECT_EQ(Var(kRank2)->ValidateForDE(QStringLiteral("3"), false, true), 0);
    // The ranks 1, 3, 2 fill 1 to 3 without a gap. The group's value is the count of parts ranked,
    // 3, which lies within its range of 2 to 3.
    EXPECT_EQ(Value(kRank).m_lData, 3);
}

TEST_F(VekVarEditTest, DataEntryPartOutOfRangeIsNotKept)
{
    Var(kYear)->ValidateForDE(QStringLiteral("2020"), false, false);
    Var(kMonth)->ValidateForDE(QStringLiteral("1"), false, false);
    // 32 is beyond the day part's range of 1 to 31, so it is refused before any combining is
    // tried.
    EXPECT_EQ(Var(kDay)->ValidateForDE(QStringLiteral("32"), false, true), VALSTATUS_RANGE);
    EXPECT_FALSE(Value(kDay).IsValueSet());
    EXPECT_EQ(Var(kDay)->ValidateForDE(QStringLiteral("31"), false, true), 0);
    EXPECT_EQ(Value(kDate).m_lData, DayNumber(2020, 1, 31));
}

TEST_F(VekVarEditTest, IdentifierTextReachesTheInterview)
{
    // Once a variable is marked as the subject's identifier, an accepted text for it is copied to
    // the interview. A number works the same way for the site's identifier.
    m_dict.m_iSubjectID = static_cast<int>(kText);
    ASSERT_EQ(Var(kText)->Validate(QStringLiteral("S-17"), false), 0);
    EXPECT_EQ(m_data.m_strSubjectID, QStringLiteral("S-17"));
    m_dict.m_iSiteID = static_cast<int>(kNum);
    ASSERT_EQ(Var(kNum)->Validate(QStringLiteral("12"), false), 0);
    EXPECT_EQ(m_data.m_strSiteID, QStringLiteral("12"));
}

// ---- Malformed text never crashes and never half-stores ----

class VekVarMalformedTest : public VekVarEditTest, public ::testing::WithParamInterface<const char*>
{
};

// Every text goes to every variable through three paths: Validate, data entry as the last
// sub-field, and data entry as a sub-field that is not the last. Accepted texts stay stored
// between rounds, so the values are copied again before each call.
TEST_P(VekVarMalformedTest, EveryVariableRefusesOrAcceptsWhole)
{
    QString text = QString::fromUtf8(GetParam());
    // The marker stands for a text of 20000 nines, built here rather than written out in the list.
    if (text == QLatin1String("<long>"))
        text = QString(20000, QLatin1Char('9'));
    for (UINT n = 0; n < kVarCount; ++n) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << "variable " << n << " mode " << mode);
            std::vector<CVekValue> before;
            for (UINT i = 0; i < kVarCount; ++i)
                before.push_back(Value(i));
            const int nStatus = mode == 0 ? Var(n)->Validate(text, false)
                : mode == 1               ? Var(n)->ValidateForDE(text, false, true)
                                          : Var(n)->ValidateForDE(text, false, false);
            // Every path must return one of the sixteen statuses. A nonzero status must leave
            // every variable as it was.
            EXPECT_GE(nStatus, 0);
            EXPECT_LE(nStatus, 15);
            if (nStatus != 0) {
                for (UINT i = 0; i < kVarCount; ++i)
                    EXPECT_TRUE(Value(i) == before[i]) << "variable " << i << " changed";
            }
            // Whatever it stored reads back.
            (void)Var(n)->GetDeString();
            (void)Var(n)->GetLogValue();
        }
    }
}

// These texts include numbers one past the 32-bit limits, signs and separators alone, too many
// fields, units in the wrong place, a line break and non-ASCII digits and marks.
INSTANTIATE_TEST_SUITE_P(Texts, VekVarMalformedTest,
    ::testing::Values("++1", "1..2", "-", ".", ",", "+", "1e5", "0x10", "\t", "2147483648", "-2147483649",
        "99999999999999999999", "<long>", "\xd9\xa1\xd9\xa2", "\xef\xbc\x91", "//", "::", "?\?/?\?/??",
        "?/?/?", ",,,,", "1,2,3,4,5,6", "0/0/0", "00:00:00:00", "12:60", "99 Years", "Years 2", "-1,-2",
        "\xe2\x80\x8f", "0000000000000000000000001", "1\n2", "9999/99/99"));

// ---- Data-entry and log texts ----

TEST_F(VekVarEditTest, DeStringOfEachKindOfValue)
{
    // An unset number gives an empty text, not a dot. A dot is the text of a value set as missing.
    EXPECT_EQ(Var(kNum)->GetDeString(), QString());
    Var(kCode)->SetDK();
    EXPECT_EQ(Var(kCode)->GetDeString(), QStringLiteral(".D"));
    Var(kCode)->SetRef();
    EXPECT_EQ(Var(kCode)->GetDeString(), QStringLiteral(".R"));
    Var(kCode)->SetNA();
    EXPECT_EQ(Var(kCode)->GetDeString(), QStringLiteral(".N"));
    Var(kCode)->SetMissing();
    EXPECT_EQ(Var(kCode)->GetDeString(), QStringLiteral("."));
    Var(kCode)->SkipVar(true);
    EXPECT_EQ(Var(kCode)->GetDeString(), QStringLiteral(".S"));
    // SetCode takes a position in m_Codes: position 1 holds code 2.
    Var(kCode)->SetCode(1);
    EXPECT_EQ(Var(kCode)->GetDeString(), QStringLiteral("2"));
    // A number set by the interview with grouping in its display text.
    Var(kNum)->SetValue(1234, QStringLiteral("1,234"));
    EXPECT_EQ(Var(kNum)->GetDeString(), QStringLiteral("1234"));
    Var(kText)->SetString(QStringLiteral("Smith, J."));
    EXPECT_EQ(Var(kText)->GetDeString(), QStringLiteral("Smith, J."));
}

TEST_F(VekVarEditTest, DeStringOfAnUnboundVariableIsEmpty)
{
    // With no dictionary or interview bound, there is no value to read, so the texts are empty and
    // blank, and 5 is refused as out of range.
    CVekVar var;
    var.m_dwFlags = VARFLAG_NUMERIC;
    EXPECT_EQ(var.GetDeString(), QString());
    EXPECT_EQ(var.GetLogValue(), QStringLiteral("[BLANK]"));
    EXPECT_EQ(var.Validate(QStringLiteral("5"), false), VALSTATUS_RANGE);
}

TEST_F(VekVarEditTest, LogValues)
{
    // An unset value is logged as [BLANK], while a missing one is logged as a dot.
    EXPECT_EQ(Var(kCode)->GetLogValue(), QStringLiteral("[BLANK]"));
    Var(kCode)->Validate(QStringLiteral("1"), false);
    EXPECT_EQ(Var(kCode)->GetLogValue(), QStringLiteral("1 (Yes)"));
    // A label that does not begin with a letter is left out.
    Var(kCode)->Validate(QStringLiteral("3"), false);
    EXPECT_EQ(Var(kCode)->GetLogValue(), QStringLiteral("3"));
    // A special answer is logged by its letter, not by its label "Don't know".
    Var(kCode)->Validate(QStringLiteral("8"), false);
    EXPECT_EQ(Var(kCode)->GetLogValue(), QStringLiteral(".D"));
    Var(kCode)->SetMissing();
    EXPECT_EQ(Var(kCode)->GetLogValue(), QStringLiteral("."));
    Var(kDec)->Validate(QStringLiteral("3.25"), false);
    EXPECT_EQ(Var(kDec)->GetLogValue(), QStringLiteral("3.25"));
    Var(kText)->SetString(QString());
    EXPECT_EQ(Var(kText)->GetLogValue(), QStringLiteral("[BLANK]"));
}

// ---- CopyVar and the copy constructor ----

void FillEveryField(CVekVar& v)
{
    ASSERT_TRUE(v.SetIndex(7));
    v.m_strName = QStringLiteral("NAME");
    v.m_strText2 = QStringLiteral("Q7");
    v.m_nElem = 11;
    v.m_nParseSetting = 12;
    v.m_nCombineSetting = 13;
    v.m_iType = VARTYPE_DATE | VARTYPE_NUMERIC;
    v.m_iCombo = 3;
    v.m_Parts = { 4, 5, 6 };
    v.m_strPattern = QStringLiteral("##?");
    v.m_dwFlags = VARFLAG_NUMERIC | VARFLAG_SKIP_DK;
    v.m_strText11 = QStringLiteral("t11");
    v.m_nDecimals = 2;
    v.m_lMin = -5;
    v.m_lMax = 500;
    v.m_nParseSetting2 = 16;
    v.m_indexZero = 1;
    v.m_indexMale = 0;
    v.m_indexDK = 2;
    v.m_indexRef = 3;
    v.m_indexNA = 4;
    v.m_Codes = { 1, 2, 7, 8, 9 };
    v.m_Labels = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
        QStringLiteral("e") };
    v.m_dwElemLo = 0x11111111;
    v.m_dwElemHi = 0x22222222;
    v.m_strText21 = QStringLiteral("t21");
    v.m_nAutoKind = 3;
    v.m_iSetting23a = 23;
    v.m_iSetting23b = 24;
    v.m_iCodeDK = 7;
    v.m_lMinDK = 70;
    v.m_lMaxDK = 71;
    v.m_iCodeRef = 8;
    v.m_lMinRef = 80;
    v.m_lMaxRef = 81;
    v.m_iCodeNA = 9;
    v.m_lMinNA = 90;
    v.m_lMaxNA = 91;
    v.m_lSkip1 = 97;
    v.m_lSkip2 = 96;
    v.m_iDefMonth = 6;
    v.m_iDefDay = 15;
    // Each skip expression gets contents that depend on its position, so expressions copied in the
    // wrong order or only in part do not compare equal.
    for (int i = 0; i < VAR_SKIP_EXPRS; ++i) {
        CExpr& e = v.m_SkipExpr[static_cast<std::size_t>(i)];
        e.m_strText = QStringLiteral("X%1 > %2").arg(i).arg(i * 10);
        e.m_Tokens = { 0x100u + static_cast<DWORD>(i), 0x200u };
        e.m_VarNames = { QStringLiteral("X%1").arg(i) };
        e.m_StrConsts = { QStringLiteral("s%1").arg(i) };
        e.m_NumConsts = { static_cast<DWORD>(i * 10) };
        e.m_ElemNums = { static_cast<DWORD>(i) };
    }
}

// The source here has no dictionary, so the check shows that the target gets none from the copy.
TEST_F(VekVarEditTest, CopyVarCopiesEveryDefinitionField)
{
    CVekVar from;
    FillEveryField(from);
    CVekVar to;
    to.CopyVar(&from);
    ExpectSameVar(to, from);
    // The copy is a definition only: no dictionary or interview comes along.
    EXPECT_EQ(to.GetDict(), nullptr);
    EXPECT_EQ(to.GetValues(), nullptr);
}

TEST_F(VekVarEditTest, CopyVarKeepsTheTargetsBindings)
{
    CVekVar from;
    FillEveryField(from);
    // The target is a variable already bound to the fixture's dictionary and interview. Its
    // bindings must survive the copy.
    CVekVar* pTarget = Var(kNum);
    pTarget->CopyVar(&from);
    ExpectSameVar(*pTarget, from);
    EXPECT_EQ(pTarget->GetDict(), &m_dict);
    EXPECT_EQ(pTarget->GetValues(), &m_data);
}

TEST_F(VekVarEditTest, CopyConstructorCopiesTheDefinition)
{
    CVekVar from;
    FillEveryField(from);
    // The source is bound to a dictionary first, so the copy's null GetDict shows that the copy
    // constructor leaves the binding behind.
    from.SetArray(&m_dict);
    const CVekVar copy(from);
    ExpectSameVar(copy, from);
    EXPECT_EQ(copy.GetDict(), nullptr);
}

TEST_F(VekVarEditTest, CopyVarFromNothingOrItselfChangesNothing)
{
    CVekVar v;
    FillEveryField(v);
    CVekVar reference;
    FillEveryField(reference);
    // Both calls must leave v unchanged. It is compared with a second variable filled the same
    // way, because after a self-copy v cannot serve as its own reference.
    v.CopyVar(nullptr);
    v.CopyVar(&v);
    ExpectSameVar(v, reference);
}

} // namespace

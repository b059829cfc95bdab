// The field validators: accepted and refused values with the messages they give and the text they store.
#include "designer/pages/Validators.h"
#include "common/DateItem.h"
#include "common/Expr.h"
#include "designer/pages/PageStrings.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One text validator case: the input, the message id (0: passes) and, when
// it passes, the text it stores.
struct TextCase
{
    // Becomes the generated test's name through the lambda passed to INSTANTIATE_TEST_SUITE_P, so
    // each entry must be unique and hold only letters, digits or underscores, as gtest requires.
    const char* pszName;
    // One of the DDV_ validators with its extra arguments already bound. It takes the string by
    // reference, since the validator may rewrite it, and that rewritten text is what pszStored is
    // compared against.
    std::function<CDdvError(QString&)> check;
    const char* pszInput;
    // Compared with the returned CDdvError::nId. Rows use 23360 for an empty required field, the
    // id whose text MessagesCarryTheSystemTexts checks.
    UINT nId;
    // nullptr leaves the string unchecked even when the value passes, as in "CodeFormDigit".
    const char* pszStored;
};

class TextValidators : public testing::TestWithParam<TextCase>
{
};

// Refused rows check only the id and that some message text came back, because a refused string's
// contents are not compared. Passing rows with pszStored compare the string after the call:
// "PrefixTrimmed" passes " AB " and expects s to become "AB".
TEST_P(TextValidators, RefuseWithTheirMessageOrStoreTheKeptForm)
{
    const TextCase& c = GetParam();
    QString s = QString::fromUtf8(c.pszInput);
    const CDdvError e = c.check(s);
    // Streams the returned message on mismatch, so a failing row shows which refusal the validator
    // chose.
    EXPECT_EQ(e.nId, c.nId) << e.strText.toStdString();
    if (c.nId != 0) {
        EXPECT_FALSE(e.strText.isEmpty());
    } else if (c.pszStored) {
        EXPECT_EQ(s, QString::fromUtf8(c.pszStored));
    }
}

// Each factory returns a lambda that captures its flags by value, so the table rows can be built
// once as constants and called identically by the fixture.
auto Prefix(bool bReq)
{
    return [bReq](QString& s) { return DDV_Prefix(s, bReq); };
}
auto Suffix()
{
    return [](QString& s) { return DDV_Suffix(s, false); };
}
auto CatAppl(bool bReq)
{
    return [bReq](QString& s) { return DDV_CatAppl(s, bReq); };
}
auto Marker(bool bDef)
{
    return [bDef](QString& s) { return DDV_Marker(s, true, bDef); };
}
auto CodeForm()
{
    return [](QString& s) { return DDV_CodeForm(s); };
}
auto FileName(bool bReq)
{
    return [bReq](QString& s) { return DDV_FileName(s, bReq); };
}
auto CardName()
{
    return [](QString& s) { return DDV_CardName(s); };
}
auto CatSuffix()
{
    return [](QString& s) { return DDV_CatSuffix(s); };
}
auto ItemName(bool bCat)
{
    return [bCat](QString& s) { return DDV_ItemName(s, bCat); };
}
auto TextSubs(DWORD dwFlags)
{
    // The third argument is fixed at 0 here; TextSubsReadsEscapesInTheCharacterSet passes 204 to
    // show it changes the result.
    return [dwFlags](QString& s) { return DDV_TextSubs(s, dwFlags, 0); };
}
// Only the returned error is kept: the number written into the local l is discarded here.
// CalcMaxStoresTheNumberOrTheTop checks that output separately.
auto CalcMax(LONG lMin)
{
    return [lMin](QString& s) {
        LONG l = 0;
        return DDV_CalcMax(s, l, lMin);
    };
}
auto VNForm(bool bTokens)
{
    return [bTokens](QString& s) { return DDV_VNForm(s, bTokens); };
}

// Neighbouring rows vary one thing at a time. For example, CodeForm accepts ".." at the end
// ("12..") or inside ("1..2") but refuses it first, a lone dot, or a second run of dots. For an
// optional blank, TextSubs with TS_OPTIONAL stores "" while TS_RICH refuses with 23360.
const TextCase kTextCases[] = {
    { "PrefixEmptyOptional", Prefix(false), "  ", 0, "" },
    { "PrefixEmptyRequired", Prefix(true), "", 23360, nullptr },
    { "PrefixTrimmed", Prefix(false), " AB ", 0, "AB" },
    { "PrefixTooLong", Prefix(false), "ABCD", 266, nullptr },
    { "PrefixEndsInDigit", Prefix(false), "A1", 248, nullptr },
    { "PrefixToken", Prefix(false), "&CA", 359, nullptr },
    { "SuffixCatToken", Suffix(), "a&cb", 0, "a&Cb" },
    { "SuffixOtherToken", Suffix(), "a&x", 360, nullptr },
    { "SuffixAmpersandLast", Suffix(), "a&", 360, nullptr },
    { "SuffixDigitFirst", Suffix(), "1a", 257, nullptr },
    { "CatApplList", CatAppl(true), "A, B,C", 0, "A, B,C" },
    { "CatApplEmptyItem", CatAppl(true), "A,,B", 329, nullptr },
    { "CatApplBadChar", CatAppl(true), "A!", 328, nullptr },
    { "CatApplNotRequired", CatAppl(false), "A!", 0, nullptr },
    { "CatApplRequiredEmpty", CatAppl(true), "", 23360, nullptr },
    { "MarkerOk", Marker(true), "LOOP1", 0, "LOOP1" },
    { "MarkerTooLong", Marker(false), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567", 258, nullptr },
    { "MarkerNextcat", Marker(true), "nextcat", 272, nullptr },
    { "MarkerLastques", Marker(true), "LastQues", 3120, nullptr },
    { "MarkerNextcatBranch", Marker(false), "nextcat", 0, nullptr },
    { "MarkerRequired", Marker(false), " ", 23360, nullptr },
    { "CodeFormDigit", CodeForm(), "7", 0, nullptr },
    { "CodeFormRepeatAtEnd", CodeForm(), "12..", 0, nullptr },
    { "CodeFormRepeatInside", CodeForm(), "1..2", 0, nullptr },
    { "CodeFormRepeatFirst", CodeForm(), "..1", 290, nullptr },
    { "CodeFormSingleDot", CodeForm(), "1.2", 290, nullptr },
    { "CodeFormTwoRepeats", CodeForm(), "1..2...", 290, nullptr },
    { "CodeFormBlank", CodeForm(), " ", 289, nullptr },
    { "CatSuffixLetter", CatSuffix(), "B", 0, nullptr },
    { "CatSuffixLower", CatSuffix(), "b", 320, nullptr },
    { "CatSuffixTwo", CatSuffix(), "AB", 320, nullptr },
    { "FileNameNoAudio", FileName(false), "noaudio", 0, "No Audio" },
    { "FileNameNoAudioBlank", FileName(false), "NO AUDIO", 0, "No Audio" },
    { "FileNameBadToken", FileName(false), "Q1&X", 354, nullptr },
    { "FileNameTokenTooLong", FileName(false), "ABCDEFGH&C", 354, nullptr },
    { "FileNameCatToken", FileName(false), "Q12&c", 0, "Q12&C" },
    { "FileNameSlash", FileName(false), "a/b", 3091, nullptr },
    { "FileNameRequired", FileName(true), "", 23360, nullptr },
    { "CardNameOk", CardName(), "Agree", 0, "Agree" },
    { "CardNameBlank", CardName(), "A B", 354, nullptr },
    { "CardNameAmpersand", CardName(), "A&B", 354, nullptr },
    { "CardNameEmpty", CardName(), "", 23360, nullptr },
    { "ItemNameDefaultLabel", ItemName(false), "skip-12", 577, nullptr },
    { "ItemNameDefaultWithLetter", ItemName(false), "Skip-1a", 0, nullptr },
    { "ItemNameDefaultHeadOnly", ItemName(false), "Skip-", 0, nullptr },
    { "ItemNameInfoLabel", ItemName(false), "INFO-3", 577, nullptr },
    { "ItemNameAmpersand", ItemName(false), "A&C", 572, nullptr },
    { "ItemNameCatToken", ItemName(true), "Row&c", 0, "Row&C" },
    { "ItemNameOtherToken", ItemName(true), "Row&x", 568, nullptr },
    { "ItemNameTwoTokens", ItemName(true), "&c&C", 571, nullptr },
    { "ItemNameComma", ItemName(false), "a,b", 573, nullptr },
    { "ItemNameBrace", ItemName(false), "a{b", 573, nullptr },
    { "TextSubsTxtUpper", TextSubs(0), "Hello &txt there", 0, "Hello &TXT there" },
    { "TextSubsUnknown", TextSubs(0), "Hello &XYZ", 309, nullptr },
    { "TextSubsLiteral", TextSubs(0), "A && B", 0, "A && B" },
    { "TextSubsLone", TextSubs(0), "A & B", 309, nullptr },
    { "TextSubsVariable", TextSubs(0), "Age &[Q1] years", 0, nullptr },
    { "TextSubsVariableRefused", TextSubs(TS_NO_VARIABLES), "Age &[Q1]", 317, nullptr },
    { "TextSubsVariableOpen", TextSubs(0), "Age &[Q1 x", 309, nullptr },
    { "TextSubsVariableBadName", TextSubs(0), "Age &[1Q]", 319, nullptr },
    { "TextSubsEmptyRequired", TextSubs(TS_RICH), " ", 23360, nullptr },
    { "TextSubsEmptyOptional", TextSubs(TS_OPTIONAL), " ", 0, "" },
    { "TextSubsPageToken", TextSubs(0x13), "Line &fln of &pgt", 0, "Line &FLN of &PGT" },
    { "TextSubsBodyOpenBrace", TextSubs(0x0B), "&{Q1", 309, nullptr },
    { "TextSubsBodyBraces", TextSubs(0x0B), "&{Q1}", 0, nullptr },
    { "TextSubsBodyQuery", TextSubs(0x0B), "&?Q1 and &*Q2", 0, nullptr },
    { "TextSubsBodyPageToken", TextSubs(0x0B), "&FLN", 309, nullptr },
    { "TextSubsBodyNoTxt", TextSubs(0x0B), "&TXT", 309, nullptr },
    { "TextSubsRichTxt", TextSubs(TS_RICH), "{\\rtf1 Hello &txt\\par}", 0, "{\\rtf1 Hello &TXT\\par}" },
    { "TextSubsRichFormatted", TextSubs(TS_RICH), "{\\rtf1 &T\\b XT\\b0 }", 310, nullptr },
    { "TextSubsRichEndsAtPar", TextSubs(TS_RICH), "{\\rtf1 &lbl\\par next}", 0, "{\\rtf1 &LBL\\par next}" },
    { "CalcMaxEmpty", CalcMax(0), "", 0, nullptr },
    { "CalcMaxNumber", CalcMax(0), " 12 ", 0, "12" },
    { "CalcMaxBelowMin", CalcMax(5), "4", 374, nullptr },
    { "CalcMaxDifference", CalcMax(0), "1-2", 61712, nullptr },
    { "CalcMaxDoubleSign", CalcMax(-10), "--5", 61712, nullptr },
    { "CalcMaxOverflow", CalcMax(0), "2147483648", 61712, nullptr },
    { "CalcMaxLetters", CalcMax(0), "x", 61712, nullptr },
    { "VNFormTokens", VNForm(true), "q&c", 0, nullptr },
    { "VNFormNoTokens", VNForm(false), "Q&C", 378, nullptr },
    { "VNFormDigitFirst", VNForm(false), "1Q", 323, nullptr },
};

// The name generator returns each row's pszName, so a failure report names the row rather than an
// index.
INSTANTIATE_TEST_SUITE_P(Table, TextValidators, testing::ValuesIn(kTextCases),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.pszName); });

// Compares exact message texts, beyond the ids the table checks. The text quotes only the
// offending token, upper-cased: "x &xyz" and "&XYZ" give the same message. The help id of the
// CatAppl refusal equals its message id 329, while the ItemName refusal carries help 0.
TEST(Validators, MessagesCarryTheSystemTexts)
{
    QString s = QStringLiteral("nextcat");
    EXPECT_EQ(DDV_Marker(s, true, true).strText,
        QStringLiteral("Marker NEXTCAT has a special meaning and may not be defined in Marker Element."));
    s = QStringLiteral("A!");
    const CDdvError e = DDV_CatAppl(s, true);
    EXPECT_EQ(e.strText, QStringLiteral("The character \"!\" is not a valid Category Suffix"));
    EXPECT_EQ(e.nHelp, 329u);
    s = QStringLiteral("&XYZ");
    EXPECT_EQ(DDV_TextSubs(s, 0, 0).strText, QStringLiteral("&XYZ is not a valid substitution form."));
    s = QStringLiteral("x &xyz");
    EXPECT_EQ(DDV_TextSubs(s, 0, 0).strText, QStringLiteral("&XYZ is not a valid substitution form."));
    s = QStringLiteral("&{Q1");
    EXPECT_EQ(DDV_TextSubs(s, 0x0B, 0).strText, QStringLiteral("&{Q1 is not a valid substitution form."));
    s = QStringLiteral("skip-12");
    const CDdvError item = DDV_ItemName(s, false);
    EXPECT_EQ(item.nHelp, 0u);
    EXPECT_EQ(item.strText,
        QStringLiteral(
            "Item ID conflicts with Vek system defaults for Item ID labels.  Please enter a different "
            "name or leave it blank."));
    s = QString();
    EXPECT_EQ(
        DDV_Prefix(s, true).strText, QStringLiteral("This field is required.  It may not be left blank."));
}

TEST(Validators, TextSubsReadsEscapesInTheCharacterSet)
{
    // 0xD7 is a multiplication sign in the western code page, a letter in the Cyrillic one.
    QString s = QStringLiteral("{\\rtf1 &txt\\'d7}");
    // With 0 as the third argument, only the substitution is upper-cased; the \'d7 escape is kept
    // as typed.
    EXPECT_FALSE(DDV_TextSubs(s, TS_RICH, 0).Failed());
    EXPECT_EQ(s, QStringLiteral("{\\rtf1 &TXT\\'d7}"));
    s = QStringLiteral("{\\rtf1 &txt\\'d7}");
    // The same input is refused with 309 when the third argument is 204. Reading the escape
    // therefore depends on that argument, not on the text alone.
    EXPECT_EQ(DDV_TextSubs(s, TS_RICH, 204).nId, 309u);
}

TEST(Validators, CalcMaxStoresTheNumberOrTheTop)
{
    LONG l = 0;
    QString s;
    // An empty string passes and writes DDV_TO_TOP into l, rather than leaving the 0 it held.
    EXPECT_FALSE(DDV_CalcMax(s, l, 0).Failed());
    EXPECT_EQ(l, DDV_TO_TOP);
    s = QStringLiteral("-7");
    // The lower bound -10 admits a negative number, and it is stored as -7.
    EXPECT_FALSE(DDV_CalcMax(s, l, -10).Failed());
    EXPECT_EQ(l, -7);
}

// A date text in the locale's own short order, as a user of this locale types it.
QString DateText(int nYear, int nMonth, int nDay, bool bTwoDigits = false)
{
    namespace loc = platform::locale;
    const DWORD lcid = loc::UserDefaultLcid();
    const QString sep = loc::DateSeparator(lcid);
    // A two-digit year is zero-padded, so 2031 gives "31" and 2005 gives "05"; otherwise the full
    // year is written.
    const QString y = bTwoDigits ? QStringLiteral("%1").arg(nYear % 100, 2, 10, QLatin1Char('0'))
                                 : QString::number(nYear);
    const QString m = QString::number(nMonth), d = QString::number(nDay);
    // Any order other than day-month-year or year-month-day falls to the month-day-year form.
    switch (loc::ShortDateOrder(lcid)) {
    case loc::kDayMonthYear:
        return d + sep + m + sep + y;
    case loc::kYearMonthDay:
        return y + sep + m + sep + d;
    default:
        return m + sep + d + sep + y;
    }
}

// Converts a calendar date to the LONG day value that DDV_Date stores, so expected outputs are
// computed the same way rather than written as raw numbers.
LONG Day(int y, int m, int d)
{
    CDateItem item;
    item.SetDate(y, m, d);
    return item.GetDate();
}

struct DateCase
{
    const char* pszName;
    QString strText;
    int iForm;
    // Read only with YEAR_FIXED; every other row passes 0.
    int nFixed;
    UINT nId;
    // The expected l after the call. Refused rows expect 0 even though l starts at -1, so DDV_Date
    // writes 0 when it refuses.
    LONG lOut;
};

TEST(Validators, DateFollowsTheYearForm)
{
    // today is passed explicitly, so the YEAR_CURRENT rows do not depend on the clock. Against
    // 2026, 2026 and 2076 pass while 2025 and 2077 are refused with 295.
    const LONG today = Day(2026, 6, 15);
    // The same two-digit text "31" is read as 2031 under YEAR_20XX and as 1931 under YEAR_19XX.
    // "current" and empty input store DDV_TODAY and DDV_NO_LIMIT instead of a day.
    const DateCase cases[] = {
        { "form 2 refuses 1999", DateText(1999, 12, 31), YEAR_20XX, 0, 295, 0 },
        { "form 2 two digits", DateText(2031, 3, 4, true), YEAR_20XX, 0, 0, Day(2031, 3, 4) },
        { "form 1 two digits", DateText(1931, 3, 4, true), YEAR_19XX, 0, 0, Day(1931, 3, 4) },
        { "form 1 refuses 2000", DateText(2000, 1, 1), YEAR_19XX, 0, 295, 0 },
        { "form 3 this year", DateText(2026, 1, 1), YEAR_CURRENT, 0, 0, Day(2026, 1, 1) },
        { "form 3 plus fifty", DateText(2076, 12, 31), YEAR_CURRENT, 0, 0, Day(2076, 12, 31) },
        { "form 3 plus fifty-one", DateText(2077, 1, 1), YEAR_CURRENT, 0, 295, 0 },
        { "form 3 last year", DateText(2025, 12, 31), YEAR_CURRENT, 0, 295, 0 },
        { "form 4 fixed", DateText(2010, 5, 5), YEAR_FIXED, 2010, 0, Day(2010, 5, 5) },
        { "form 4 other year", DateText(2011, 5, 5), YEAR_FIXED, 2010, 295, 0 },
        { "form 0 any", DateText(1750, 5, 5), YEAR_FOUR_DIGITS, 0, 0, Day(1750, 5, 5) },
        { "not a date", QStringLiteral("soon"), YEAR_FOUR_DIGITS, 0, 256, 0 },
        { "current", QStringLiteral("current"), YEAR_20XX, 0, 0, DDV_TODAY },
        { "empty", QString(), YEAR_20XX, 0, 0, DDV_NO_LIMIT },
    };
    for (const DateCase& c : cases) {
        QString s = c.strText;
        // Starting at -1 shows whether the validator wrote l at all.
        LONG l = -1;
        const CDdvError e = DDV_Date(s, l, c.iForm, c.nFixed, false, today);
        EXPECT_EQ(e.nId, c.nId) << c.pszName;
        EXPECT_EQ(l, c.lOut) << c.pszName;
    }
    QString s;
    LONG l = 0;
    // The fifth argument marks the field required: the same empty string that stores DDV_NO_LIMIT
    // above is refused with 23360 here.
    EXPECT_EQ(DDV_Date(s, l, YEAR_20XX, 0, true, today).nId, 23360u);
}

TEST(Validators, TimeAndRanges)
{
    struct Row
    {
        const char* pszText;
        UINT nId;
        LONG lOut;
    };
    // Times are stored as seconds since midnight: "1:05:09 PM" gives 13*3600+5*60+9 = 47109 and
    // "12:00 am" gives 0. Refused rows expect l still -1, so unlike DDV_Date, DDV_Time leaves l
    // untouched on refusal.
    const Row rows[] = {
        { "", 0, DDV_NO_LIMIT },
        { "Current", 0, DDV_NOW },
        { "13:05", 0, 13 * 3600 + 5 * 60 },
        { "1:05:09 PM", 0, 13 * 3600 + 5 * 60 + 9 },
        { "12:00 am", 0, 0 },
        { "24:00", 268, -1 },
        { "noon", 268, -1 },
    };
    for (const Row& r : rows) {
        QString s = QString::fromLatin1(r.pszText);
        LONG l = -1;
        EXPECT_EQ(DDV_Time(s, l, false).nId, r.nId) << r.pszText;
        EXPECT_EQ(l, r.lOut) << r.pszText;
    }
    // Equal start and end are refused with 269, while a start one below the end passes.
    // DDV_NO_LIMIT as start or DDV_TODAY as end passes without comparison.
    EXPECT_EQ(DDV_DateRange(10, 10).nId, 269u);
    EXPECT_FALSE(DDV_DateRange(10, 11).Failed());
    EXPECT_FALSE(DDV_DateRange(DDV_NO_LIMIT, 1).Failed());
    EXPECT_FALSE(DDV_DateRange(5, DDV_TODAY).Failed());
    // With DDV_TODAY as start, the third argument is compared against the end: 200 against end 100
    // is refused, and against 300 it passes.
    EXPECT_EQ(DDV_DateRange(DDV_TODAY, 100, 200).nId, 269u);
    EXPECT_FALSE(DDV_DateRange(DDV_TODAY, 300, 200).Failed());
    // A start after the end is refused with 270; DDV_NOW as start passes against the same end.
    EXPECT_EQ(DDV_TimeRange(50, 40).nId, 270u);
    EXPECT_FALSE(DDV_TimeRange(DDV_NOW, 40).Failed());
    // Two equal values are refused with 283, and distinct ones pass.
    EXPECT_EQ(DDV_Exclusive(3, 3).nId, 283u);
    EXPECT_FALSE(DDV_Exclusive(3, 4).Failed());
}

TEST(Validators, SpanComponentsAndUnits)
{
    UINT n = 0;
    // Seven flags, with the set ones at 0, 2, 4 and 5, are refused with 294, and iFocus reports 5.
    CDdvError e = DDV_SpanComponents({ true, false, true, false, true, true, false }, n);
    EXPECT_EQ(e.nId, 294u);
    EXPECT_EQ(e.iFocus, 5);
    // No flags at all are refused with 284, focusing the first field.
    e = DDV_SpanComponents({}, n);
    EXPECT_EQ(e.nId, 284u);
    EXPECT_EQ(e.iFocus, 0);
    // Flags set only at 3, 4 and 5 pass, and n receives 3.
    EXPECT_FALSE(DDV_SpanComponents({ false, false, false, true, true, true, false }, n).Failed());
    EXPECT_EQ(n, 3u);
    // Days to Minutes, unit Hours: a day is 24 hours.
    EXPECT_EQ(DDV_SpanUnits(4, 0, 23, 5, 3).nId, 288u);
    // The same refusal puts the focus on field 2. In the next call, raising the third argument
    // from 23 to 24 makes it pass.
    EXPECT_EQ(DDV_SpanUnits(4, 0, 23, 5, 3).iFocus, 2);
    EXPECT_FALSE(DDV_SpanUnits(4, 0, 24, 5, 3).Failed());
    // With the other arguments unchanged, a second argument of 1 gives 287, and first arguments of
    // 2 or 6 give 286.
    EXPECT_EQ(DDV_SpanUnits(4, 1, 24, 5, 3).nId, 287u);
    EXPECT_EQ(DDV_SpanUnits(2, 0, 24, 5, 3).nId, 286u);
    EXPECT_EQ(DDV_SpanUnits(6, 0, 24, 5, 3).nId, 286u);
}

TEST(Validators, ExpressionsKeepOrClearTheCompiledForm)
{
    // One CExpr is reused across all the calls, so each check sees the compiled form the previous
    // call left behind.
    CExpr expr;
    QString s = QStringLiteral(" Q1 = 1 ");
    // A passing logical expression stores its trimmed text and fills the token list; element
    // numbers and variable names stay the same length.
    EXPECT_FALSE(DDV_LExpr(s, &expr, true).Failed());
    EXPECT_EQ(expr.m_strText, QStringLiteral("Q1 = 1"));
    EXPECT_FALSE(expr.m_Tokens.isEmpty());
    EXPECT_EQ(expr.m_ElemNums.size(), expr.m_VarNames.size());
    s = QStringLiteral("Q1 = ");
    // A failed parse returns 368 with the fixed prefix followed by detail text, and it empties the
    // stored text.
    const CDdvError e = DDV_LExpr(s, &expr, true);
    EXPECT_EQ(e.nId, 368u);
    EXPECT_TRUE(e.strText.startsWith(QStringLiteral("Invalid expression:  ")));
    EXPECT_GT(e.strText.size(), QStringLiteral("Invalid expression:  ").size());
    EXPECT_TRUE(expr.m_strText.isEmpty());
    s = QString();
    EXPECT_EQ(DDV_LExpr(s, &expr, true).nId, 23360u);
    // Empty and not required passes and clears the tokens; the same empty input when required is
    // refused with 23360.
    EXPECT_FALSE(DDV_LExpr(s, &expr, false).Failed());
    EXPECT_TRUE(expr.m_Tokens.isEmpty());
    s = QStringLiteral("Q1 + 2");
    EXPECT_FALSE(DDV_MExpr(s, &expr, true).Failed());
    EXPECT_EQ(expr.m_strText, s);
    s = QString();
    // Unlike the LExpr case, an empty optional MExpr leaves the earlier text "Q1 + 2" in place.
    EXPECT_FALSE(DDV_MExpr(s, &expr, false).Failed());
    EXPECT_EQ(expr.m_strText, QStringLiteral("Q1 + 2"));
    s = QStringLiteral("\"a\" +");
    // A string expression that fails to parse uses the same 368 as the logical one.
    EXPECT_EQ(DDV_SExpr(s, &expr, true).nId, 368u);
}

TEST(Validators, MinMaxLong)
{
    LONG l = 0;
    // Both bounds are inclusive: 100 passes against a maximum of 100 and is stored, while 101
    // fails.
    EXPECT_FALSE(DDV_MinMaxLong(QStringLiteral("100"), l, 1, 100).Failed());
    EXPECT_EQ(l, 100);
    EXPECT_TRUE(DDV_MinMaxLong(QStringLiteral("101"), l, 1, 100).Failed());
    EXPECT_EQ(DDV_MinMaxLong(QStringLiteral("x"), l, 1, 100).nId, 61712u);
}

} // namespace

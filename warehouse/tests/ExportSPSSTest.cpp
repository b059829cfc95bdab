// Tests of the SPSS export: dates and times in SPSS's units, labels cut at character boundaries, recodes,
// missing values, and whole files read back by pspp and the readstat tool.
#include "ExportFixtures.h"

#include "common/ExportItems.h"
#include "platform/File.h"
#include "testsupport/FileSizeLimit.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportSPSS.h"
#include "warehouse/WhExport.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

#include <cmath>

namespace {

using namespace exporttest;

using vektest::FileSizeLimit;

// SpssDate counts seconds from 14 October 1582: that day gives 0 and the next gives 86400, one day
// later. 1970-01-01 gives 12219379200 seconds, which is 141427 days of 86400 seconds. SpssTime
// counts seconds from midnight: 10:30:15 is 36000 + 1800 + 15 = 37815.
TEST(SpssUnits, DatesAreSecondsSinceTheGregorianStartAndTimesSeconds)
{
    const struct
    {
        int y, m, d;
        // The expected values are whole seconds, which a double holds exactly, so they are
        // compared with EXPECT_EQ and no tolerance.
        double seconds;
    } dates[] = {
        { 1582, 10, 14, 0.0 },
        { 1582, 10, 15, 86400.0 },
        { 2024, 3, 5, 13928976000.0 },
        { 1970, 1, 1, 12219379200.0 },
    };
    for (const auto& c : dates)
        EXPECT_EQ(CExportSPSS::SpssDate(c.y, c.m, c.d), c.seconds) << c.y << '-' << c.m << '-' << c.d;
    // 2023 is no leap year, so its 29 February is not a day, and SpssDate answers NaN for it
    // rather than rolling over into March.
    EXPECT_TRUE(std::isnan(CExportSPSS::SpssDate(2023, 2, 29)));
    EXPECT_EQ(CExportSPSS::SpssTime(10, 30, 15), 37815.0);
    EXPECT_EQ(CExportSPSS::SpssTime(0, 0, 0), 0.0);
}

// CutUtf8 keeps at most nBytes bytes of the UTF-8 text and never splits a character. For "€€" with
// 5 bytes, the first € takes 3 bytes and the second would end at byte 6, so only one is kept. The
// emoji is a surrogate pair in UTF-16 and 4 bytes in UTF-8, so "a" plus the emoji needs 5 bytes
// and only "a" fits in 4.
TEST(SpssLabels, CutByBytesAtCharacterBoundaries)
{
    const struct
    {
        const char16_t* text;
        int nBytes;
        const char* expected; // UTF-8
    } cases[] = {
        { u"abcdef", 4, "abcd" },
        { u"abc", 4, "abc" },
        { u"ab\u00e9", 3, "ab" }, // é takes two bytes: not half of it
        { u"ab\u00e9", 4, "ab\xc3\xa9" },
        { u"\u20ac\u20ac", 5, "\xe2\x82\xac" }, // € takes three
        { u"a\U0001F600", 4, "a" }, // four bytes
        { u"", 10, "" },
    };
    // SCOPED_TRACE names the byte budget, so a failure shows which case of the table failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nBytes);
        EXPECT_EQ(CExportSPSS::CutUtf8(QString::fromUtf16(c.text), c.nBytes), QByteArray(c.expected));
    }
}

// Each helper call builds its own dictionary and blank interview, so no value put in one case is
// still there in the next.
class SpssValueTest : public ::testing::Test
{
protected:
    // The value the writer gives variable nVar holding the value described.
    static double ValueOf(const CExportItems& items, UINT nVar, WORD wFlags, LONG lMin, LONG lMax, LONG lDiv,
        LONG lData, const QString& strDisp = {})
    {
        // NumericValue is given only the variable, so the value put here must reach it through the
        // interview that BlankInterview binds to this dictionary.
        auto pDict = MakeDict(1);
        BlankInterview blank(*pDict);
        CVekIntData& data = blank.data;
        Put(data, nVar, wFlags, lMin, lMax, lDiv, lData, strDisp);
        // The items carry the recode mode under test. The last argument is the language: at 875,
        // 0x0411 (Japanese) changes text widths.
        CExportSPSS writer(items, EXPORT_SPSS17, 1, 0x0409);
        const double d = writer.NumericValue(*pDict->GetVarInfo(nVar));
        return d;
    }
};

// TextValue turns the displayed text into plain UTF-8. Braces and control words such as \b are
// dropped and \tab becomes a space. ≤ and ≥ become "<=" and ">=", and a lone closing brace is
// removed. Characters at and past 0x7F keep their own UTF-8 bytes. An empty text is written as one
// space, never as no bytes.
TEST_F(SpssValueTest, TextsAreTheirPlainTextInUtf8)
{
    const struct
    {
        const char16_t* disp;
        const char* expected;
    } cases[] = {
        { u"plain answer, 12", "plain answer, 12" },
        { u"caf\u00E9", "caf\xC3\xA9" },
        { u"{\\b bold} then plain", "bold then plain" },
        { u"a\\tab", "a " },
        { u"x \u2264 5 and y \u2265 2", "x <= 5 and y >= 2" },
        { u"lone } brace", "lone  brace" },
        { u"~!@#$%^&*()_+`-=[]|", "~!@#$%^&*()_+`-=[]|" },
        { u";':\",./<>? ", ";':\",./<>? " },
        { u"\u007F del", "\x7F del" },
        { u"\u0080 past ASCII", "\xC2\x80 past ASCII" },
        { u"", " " },
    };
    for (const auto& c : cases) {
        const QString strDisp = QString::fromUtf16(c.disp);
        SCOPED_TRACE(strDisp.toStdString());
        auto pDict = MakeDict(1);
        BlankInterview blank(*pDict);
        PutText(blank.data, kRemark, strDisp);
        // A fresh writer per case with default items. Only text is read here, so the recode mode
        // plays no part.
        const CExportSPSS writer(CExportItems(), EXPORT_SPSS17, 1, 0x0409);
        EXPECT_EQ(writer.TextValue(*pDict->GetVarInfo(kRemark)).toStdString(), std::string(c.expected));
    }
}

// Each recode mode maps one don't-know answer stored over the range 1-5 with code 9. INTEGER keeps
// the code 9 and NOTHING gives system missing. BOTTOM gives 1, TOP gives 5 and MIDDLE gives
// (1+5)/2 = 3. Under CODES, the default codes give -1 for don't know, -2 for refused, -4 for
// skipped and -5 for missing or no value. A date or time becomes SPSS seconds, and a special
// answer on a date is system missing in every mode.
TEST_F(SpssValueTest, RecodesOfSpecialValuesAndDates)
{
    // NaN never compares equal to itself, so expected NaNs are checked with isnan at 834.
    const double kSysMis = std::nan("");
    const LONG lDate = DateOf(2024, 3, 5);
    const struct
    {
        const char* name;
        int iMode;
        UINT nVar;
        WORD wFlags;
        LONG lMin, lMax, lDiv, lData;
        // kStart below stores its time in lMin and lMax with lData 0. 13:05:30 gives 46800 + 300 +
        // 30 = 47130 seconds, so the time comes from the range, not from lData.
        double expected; // NaN: system missing
    } cases[] = {
        { "don't know as its code", EXPORT_SPECIAL_INTEGER, kQ5, VAL_SET | VAL_DK, 1, 5, 1, 9, 9.0 },
        { "don't know system missing", EXPORT_SPECIAL_NOTHING, kQ5, VAL_SET | VAL_DK, 1, 5, 1, 9, kSysMis },
        { "don't know range bottom", EXPORT_SPECIAL_BOTTOM, kQ5, VAL_SET | VAL_DK, 1, 5, 1, 9, 1.0 },
        { "don't know range top", EXPORT_SPECIAL_TOP, kQ5, VAL_SET | VAL_DK, 1, 5, 1, 9, 5.0 },
        { "don't know range middle", EXPORT_SPECIAL_MIDDLE, kQ5, VAL_SET | VAL_DK, 1, 5, 1, 9, 3.0 },
        { "don't know specified", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_DK, 1, 5, 1, 9, -1.0 },
        { "refused specified", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, -2.0 },
        { "skipped specified", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_SKIP2, 7, 7, 1, 7, -4.0 },
        { "missing specified", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_MISSING, 0, 0, 1, 0, -5.0 },
        { "no value specified", EXPORT_SPECIAL_CODES, kAge, 0, 0, 0, 1, 0, -5.0 },
        { "no value otherwise", EXPORT_SPECIAL_INTEGER, kAge, 0, 0, 0, 1, 0, kSysMis },
        { "decimals", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, 123456, 123456, 100, 123456, 1234.56 },
        { "date in seconds", EXPORT_SPECIAL_INTEGER, kDob, VAL_SET, lDate, lDate, 1, lDate, 13928976000.0 },
        { "special date as code", EXPORT_SPECIAL_INTEGER, kDob, VAL_SET | VAL_DK, 9, 9, 1, 9, kSysMis },
        { "special date specified", EXPORT_SPECIAL_CODES, kDob, VAL_SET | VAL_DK, 9, 9, 1, 9, kSysMis },
        { "time in seconds", EXPORT_SPECIAL_INTEGER, kStart, VAL_SET, TimeOf(13, 5, 30), TimeOf(13, 5, 30), 1,
            0, 47130.0 },
    };
    // A fresh CExportItems per case, so only the mode set here differs from the defaults.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExportItems items;
        items.m_iSpecialMode = c.iMode;
        const double d = ValueOf(items, c.nVar, c.wFlags, c.lMin, c.lMax, c.lDiv, c.lData);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(d)) << d;
        else
            EXPECT_DOUBLE_EQ(d, c.expected);
    }
}

// The list holds days 4,096 days apart, in turn and again, and a day next to one already seen. One
// writer converts them all, so each result must equal SpssDate for that day, whatever days the
// same writer converted before.
TEST_F(SpssValueTest, DaysComingBackOrSharingARememberedPlaceKeepTheirOwnSeconds)
{
    // Days 4,096 apart, in turn and again, one writer for them all.
    const struct
    {
        int y, m, d;
    } days[] = { { 2024, 3, 5 }, { 2035, 5, 23 }, { 2024, 3, 5 }, { 2012, 12, 17 }, { 2046, 8, 9 },
        { 2035, 5, 23 }, { 2024, 3, 6 }, { 2024, 3, 5 } };
    auto pDict = MakeDict(1);
    BlankInterview blank(*pDict);
    const CExportSPSS writer(CExportItems(), EXPORT_SPSS17, 1, 0x0409);
    for (const auto& day : days) {
        SCOPED_TRACE(testing::Message() << day.y << '-' << day.m << '-' << day.d);
        const LONG lDate = DateOf(day.y, day.m, day.d);
        // Each round overwrites DOB in the same interview. The writer therefore sees a new value
        // for the same variable every time.
        Put(blank.data, kDob, VAL_SET, lDate, lDate, 1, lDate, QString());
        EXPECT_EQ(writer.NumericValue(*pDict->GetVarInfo(kDob)), CExportSPSS::SpssDate(day.y, day.m, day.d));
    }
}

// Formats follow the variable kind: income with two decimals is F12.2, a date is DATE11, a time is
// TIME10.1, and the 20-character remark is A20. A declared text width of 300 is cut to 255 for
// 6.1, kept at 300 for 17.0, and tripled to 900 when the language takes three bytes a character.
TEST(SpssDictionary, FormatsWidthsAndMissingValues)
{
    auto pDict = MakeDict(1);
    CExportItems items;
    CExportSPSS w17(items, EXPORT_SPSS17, 1, 0x0409);
    CExportSPSS w61(items, EXPORT_SPSS61, 1, 0x0409);
    EXPECT_EQ(w17.FormatOf(*pDict->GetVarInfo(kIncome)), QStringLiteral("F12.2"));
    EXPECT_EQ(w17.FormatOf(*pDict->GetVarInfo(kAge)), QStringLiteral("F12.0"));
    EXPECT_EQ(w17.FormatOf(*pDict->GetVarInfo(kDob)), QStringLiteral("DATE11"));
    EXPECT_EQ(w17.FormatOf(*pDict->GetVarInfo(kStart)), QStringLiteral("TIME10.1"));
    EXPECT_EQ(w17.FormatOf(*pDict->GetVarInfo(kRemark)), QStringLiteral("A20"));
    CVekVar* pRemark = pDict->GetVarInfo(kRemark);
    pRemark->m_nParseSetting = 300;
    EXPECT_EQ(w61.StringWidth(*pRemark), 255);
    EXPECT_EQ(w17.StringWidth(*pRemark), 300);
    EXPECT_EQ(CExportSPSS(items, EXPORT_SPSS17, 1, 0x0411).StringWidth(*pRemark), 900); // Japanese: 3 bytes

    // Four special codes, but a SPSS variable holds at most three discrete missing values.
    // MissingOf takes don't know, refused and not applicable (97, 98, 99), and reports the skip
    // code 96 as dropped. Once not applicable is unset (-1), the skip code takes the third place
    // and nothing is dropped.
    CVekVar* pAge = pDict->GetVarInfo(kAge);
    pAge->m_iCodeDK = 97;
    pAge->m_iCodeRef = 98;
    pAge->m_iCodeNA = 99;
    pAge->m_lSkip1 = 96;
    CExportSPSS::Missing missing = w17.MissingOf(*pAge);
    EXPECT_EQ(missing.values, (std::vector<double> { 97, 98, 99 }));
    EXPECT_TRUE(missing.bDropped);
    EXPECT_EQ(missing.dDropped, 96.0);
    pAge->m_iCodeNA = -1;
    missing = w17.MissingOf(*pAge);
    EXPECT_EQ(missing.values, (std::vector<double> { 97, 98, 96 }));
    EXPECT_FALSE(missing.bDropped);
    // Q5's refused code is a listed code (index 3 -> 8).
    missing = w17.MissingOf(*pDict->GetVarInfo(kQ5));
    EXPECT_EQ(missing.values, (std::vector<double> { 8 }));

    // Under specified codes, MissingOf declares one range from the lowest to the highest code. For
    // {7, -2, 90, -4, -5} that is -5 through 90, with bRange set.
    CExportItems specified;
    specified.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    specified.m_lCodes = { 7, -2, 90, -4, -5 };
    missing = CExportSPSS(specified, EXPORT_SPSS17, 1, 0x0409).MissingOf(*pAge);
    EXPECT_TRUE(missing.bRange);
    EXPECT_EQ(missing.values, (std::vector<double> { -5, 90 }));
    // Under MIDDLE the special answers become ordinary values inside the range, so no missing
    // values are declared.
    specified.m_iSpecialMode = EXPORT_SPECIAL_MIDDLE;
    EXPECT_TRUE(CExportSPSS(specified, EXPORT_SPSS17, 1, 0x0409).MissingOf(*pAge).values.empty());
}

// A numeric variable's format holds every value the export can write for it:
// each end of its range, its codes and the special values of the recode mode,
// with sign and decimals, however few digits it was declared with.
TEST(SpssDictionary, NumberFormatsHoldTheRangeTheCodesAndTheSpecialValues)
{
    // One numeric variable's declaration, with the recode mode and the format FormatOf must choose
    // for it.
    struct Case
    {
        const char* name;
        UINT nDeclared, nDecimals;
        LONG lMin, lMax;
        int iCodeDK; // -1 none
        LONG lSkip; // -1 none
        int iMode;
        const char* format;
    };
    // Worked widths: 9999 needs 4 characters, so F4.0 although 2 were declared. The specified code
    // -99999 needs 6 characters, so F6.0. The range -100 to 10000 with two decimals needs
    // "10000.00", 8 characters, so F8.2. The code 99999 with one decimal is "99999.0", so F7.1.
    // Under TOP the don't-know range top of 100 gives F3.0. Under NOTHING the codes are never
    // written, so the declared F2.0 stays. A wider declaration than needed is kept as it is.
    const Case cases[] = {
        { "identifier 1-9999 declared 2", 2, 0, 1, 9999, -1, -1, EXPORT_SPECIAL_INTEGER, "F4.0" },
        { "age with don't know 997", 2, 0, 0, 99, 997, -1, EXPORT_SPECIAL_INTEGER, "F3.0" },
        { "skip code 9996", 2, 0, 0, 120, -1, 9996, EXPORT_SPECIAL_INTEGER, "F4.0" },
        { "special codes not written", 2, 0, 0, 99, 997, 9996, EXPORT_SPECIAL_NOTHING, "F2.0" },
        { "specified codes down to -99999", 1, 0, 1, 5, 9, -1, EXPORT_SPECIAL_CODES, "F6.0" },
        { "negative range", 2, 0, -500, 50, -1, -1, EXPORT_SPECIAL_INTEGER, "F4.0" },
        { "decimals", 3, 2, -100, 10000, -1, -1, EXPORT_SPECIAL_INTEGER, "F8.2" },
        { "decimals and a code", 4, 1, 0, 99, 99999, -1, EXPORT_SPECIAL_INTEGER, "F7.1" },
        { "range of a special answer", 1, 0, 1, 5, 9, -1, EXPORT_SPECIAL_TOP, "F3.0" },
        { "wide enough as declared", 12, 0, 1, 5, -1, -1, EXPORT_SPECIAL_INTEGER, "F12.0" },
        { "no upper limit", 3, 0, 0, VARLIMIT_NONE, -1, -1, EXPORT_SPECIAL_INTEGER, "F10.0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pDict = MakeDict(1);
        CVekVar* pVar = pDict->GetVarInfo(kAge);
        pVar->m_nParseSetting = c.nDeclared;
        pVar->m_nDecimals = c.nDecimals;
        pVar->m_lMin = c.lMin;
        pVar->m_lMax = c.lMax;
        pVar->m_iCodeDK = c.iCodeDK;
        pVar->m_lSkip1 = c.lSkip;
        // A don't-know answer stored over a range reaches 100 at the top.
        pVar->m_lMinDK = c.iCodeDK >= 0 ? 1 : -1;
        pVar->m_lMaxDK = c.iCodeDK >= 0 ? 100 : -1;
        CExportItems items;
        items.m_iSpecialMode = c.iMode;
        // The same codes are set in every case, but only the specified-codes case writes them, and
        // its -99999 is what asks for six characters.
        items.m_lCodes = { -1, -2, -99999, -4, -5 };
        EXPECT_EQ(CExportSPSS(items, EXPORT_SPSS17, 1, 0x0409).FormatOf(*pVar).toStdString(), c.format);
    }
}

// ---- whole files through the warehouse ----

class SpssExportTest : public WarehouseTest
{
protected:
    // The standard version: AGE with four special codes, Q5 with a don't-know
    // range 1-5 and a long, accented label, and three interviews.
    void BuildSample()
    {
        // Three interviews: one with every variable set, one with refused and don't-know answers,
        // and one with only AGE, so pspp and readstat show system missing for the rest.
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
            CVekVar* pAge = std.GetVarInfo(kAge);
            pAge->m_iCodeDK = 97;
            pAge->m_iCodeRef = 98;
            pAge->m_iCodeNA = 99;
            pAge->m_lSkip1 = 96;
            // The label holds ≤ and é, so the file must turn ≤ into "<=" and keep é as UTF-8; pspp
            // shows both at 1035.
            std.GetVarInfo(kQ5)->m_strText11 = QStringLiteral("Rating \u2264 5 of the caf\u00e9");
            ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S1"));
                PutText(data, kSubj, QStringLiteral("A1"));
                PutNumber(data, kAge, 42);
                PutNumber(data, kIncome, 123456, 100);
                Put(data, kDob, VAL_SET, DateOf(2024, 3, 5), DateOf(2024, 3, 5), 1, DateOf(2024, 3, 5),
                    QStringLiteral("05.03.2024"));
                // The time sits in the range with lData 0, as in the recode test, and reads back
                // as 37815 seconds.
                Put(data, kStart, VAL_SET, TimeOf(10, 30, 15), TimeOf(10, 30, 15), 1, 0,
                    QStringLiteral("10:30:15"));
                PutText(data, kRemark, QStringLiteral("caf\u00e9 \u2265 bar"));
                PutNumber(data, kQ5, 2);
            }));
            ASSERT_TRUE(WriteInt(doc, std, 1700000100, [](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S1"));
                PutText(data, kSubj, QStringLiteral("A2"));
                Put(data, kAge, VAL_SET | VAL_REF, 98, 98, 1, 98, QStringLiteral("Refused"));
                // Q5's don't know spans 1-5 with code 9: MIDDLE writes 3 for it at 1035, INTEGER
                // writes 9 at 1078.
                Put(data, kQ5, VAL_SET | VAL_DK, 1, 5, 1, 9, QStringLiteral("Don't know"));
            }));
            ASSERT_TRUE(WriteInt(doc, std, 1700000200, [](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S2"));
                PutText(data, kSubj, QStringLiteral("B1"));
                PutNumber(data, kAge, 7);
            }));
        });
    }

    // The syntax file is rewritten on each call. ASCII boxes and a width of 1000 keep each table
    // row of pspp's output on one line, which HasLines needs to match whole rows.
    QByteArray Pspp(const QString& sav)
    {
        const QString syntax = Out("read.sps");
        EXPECT_TRUE(vektest::WriteFile(
            syntax, QStringLiteral("GET FILE='%1'.\nDISPLAY DICTIONARY.\nLIST.\n").arg(sav).toUtf8()));
        return vektest::RunTool(QStringLiteral("pspp"),
            { QStringLiteral("-b"), QStringLiteral("-O"), QStringLiteral("box=ascii"), QStringLiteral("-O"),
                QStringLiteral("width=1000"), syntax });
    }

    // The CSV of an earlier call is removed first, so a readstat run that writes nothing yields
    // empty bytes rather than the earlier values.
    QByteArray ReadstatCsv(const QString& sav)
    {
        const QString csv = Out("values.csv");
        QFile::remove(csv);
        vektest::RunTool(QStringLiteral("readstat"), { sav, csv });
        return vektest::ReadFile(csv);
    }
};

// True when every line of `lines` is part of a line of pspp's output (its tables drawn in ASCII).
::testing::AssertionResult HasLines(const QByteArray& output, const QStringList& lines)
{
    // Columns are as wide as their widest cell: compare without the padding.
    QString text = QString::fromUtf8(output);
    // Spaces are removed from both the output and each wanted line, so padding that depends on the
    // widest cell cannot make a match fail.
    text.remove(u' ');
    for (const QString& line : lines)
        if (!text.contains(QString(line).remove(u' ')))
            return ::testing::AssertionFailure() << "no line " << line.toStdString() << " in\n"
                                                 << output.toStdString();
    return ::testing::AssertionSuccess();
}

TEST_F(SpssExportTest, PsppAndReadstatReadEveryNameLabelAndValueBack)
{
    BuildSample();
    // MIDDLE mode: A2's refused AGE stored over 98-98 stays 98, and its don't-know Q5 over 1-5
    // becomes 3.
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_MIDDLE;
    const QString path = Out("survey.sav");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SPSS17, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nExported, 3u);
    EXPECT_EQ(result.strReport, QStringLiteral("3 interview(s) have been exported to %1.").arg(path));
    EXPECT_TRUE(HasLines(Pspp(path),
        {
            QStringLiteral(
                "|SITE  |       1|Site                   |Nominal          |Input|    8|Left     |A12  "),
            QStringLiteral(
                "|AGE   |       3|Age in years           |Nominal          |Input|    8|Right    |F12.0"),
            QStringLiteral(
                "|INCOME|       4|Income                 |Nominal          |Input|    8|Right    |F12.2"),
            QStringLiteral(
                "|DOB   |       5|Date of birth          |Nominal          |Input|    8|Right    |DATE1"),
            QStringLiteral(
                "|START |       6|Start time             |Nominal          |Input|    8|Right    |TIME1"),
            QStringLiteral(
                "|REMARK|       7|Any remark             |Nominal          |Input|    8|Left     |A20  "),
            QStringLiteral("|Q5    |       8|Rating <= 5 of the caf\u00e9|Nominal"),
            QStringLiteral("|Rating <= 5 of the caf\u00e9 1|Poor     |"),
            QStringLiteral("|                        3|Good <ok>|"),
            QStringLiteral("|                        8|Refused  |"),
            QStringLiteral("|S1  |A1  | 42|1234.56|05-MAR-2024|10:30:15.0|caf\u00e9 >= bar| 2|"),
            // The don't-know answer on the range 1-5 is its middle.
            QStringLiteral("|S1  |A2  | 98|      .|          .|         .|           | 3|"),
            QStringLiteral("|S2  |B1  |  7|      .|          .|         .|           | .|"),
        }));
    EXPECT_FALSE(Pspp(path).contains("HIDDEN"));
    // readstat prints the double nearest to 1234.56 with all its digits, hence
    // 1234.55999999999995. Dates and times come out as SPSS seconds, an empty text as "", and
    // system missing as an empty field.
    EXPECT_EQ(ReadstatCsv(path),
        QByteArray("\"SITE\",\"SUBJ\",\"AGE\",\"INCOME\",\"DOB\",\"START\",\"REMARK\",\"Q5\"\n"
                   "\"S1\",\"A1\",42.000000,1234.55999999999995,13928976000.000000,37815.000000,"
                   "\"caf\xc3\xa9 >= bar\",2.000000\n"
                   "\"S1\",\"A2\",98.000000,,,,\"\",3.000000\n"
                   "\"S2\",\"B1\",7.000000,,,,\"\",\n"));
}

TEST_F(SpssExportTest, SpecialCodesAreDiscreteMissingValuesAndAFourthIsNamed)
{
    BuildSample();
    // INTEGER mode keeps the special codes, so they must be declared missing. Only three fit, so
    // the report names the fourth.
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_INTEGER;
    const QString path = Out("codes.sav");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SPSS17, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_TRUE(
        result.strReport.endsWith(QStringLiteral("\r\n\r\nSPSS keeps three discrete missing values: the "
                                                 "code 96 of variable AGE is not marked missing.")))
        << result.strReport.toStdString();
    EXPECT_TRUE(HasLines(Pspp(path),
        {
            QStringLiteral("|F12.0       |F12.0       |97; 98; 99    |"),
            QStringLiteral("|                        8[a]|Refused  |"),
            QStringLiteral("a. User-missing value"),
            QStringLiteral("|S1  |A2  | 98|      .|          .|         .|           | 9|"),
        }));
}

// The dictionary keeps a code as an unsigned number; a number question's
// special codes may be negative, and its answers hold them as such. The missing
// values and the value labels carry the codes as the answers do, so that a
// refused -8 is missing and labelled rather than counted as an age.
TEST_F(SpssExportTest, NegativeSpecialCodesAreMissingAndLabelledAsTheAnswersHoldThem)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        CVekVar* pAge = std.GetVarInfo(kAge);
        // The dictionary holds the codes as UINT, so -9 and -8 are stored through a cast. Indexes
        // 0 and 1 make -9 the don't-know and -8 the refused code.
        pAge->m_Codes = { static_cast<UINT>(-9), static_cast<UINT>(-8) };
        pAge->m_Labels = { QStringLiteral("Don't know"), QStringLiteral("Refused") };
        pAge->m_indexDK = 0;
        pAge->m_indexRef = 1;
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            Put(data, kAge, VAL_SET | VAL_REF, -8, -8, 1, -8, QStringLiteral("Refused"));
        }));
        ASSERT_TRUE(WriteInt(doc, std, 1700000100, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S2"));
            PutNumber(data, kAge, 42);
        }));
    });
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_INTEGER;
    const QString path = Out("negative.sav");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SPSS17, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    const QByteArray pspp = Pspp(path);
    // The codes come back signed as -9 and -8, both as missing values and as labels, and the
    // refused answer lists as -8.
    EXPECT_TRUE(HasLines(pspp,
        {
            QStringLiteral("|AGE|3|Age in years|Nominal|Input|8|Right|F12.0|F12.0|-9; -8|"),
            QStringLiteral("|Age in years -9[a]|Don't know|"),
            QStringLiteral("|             -8[a]|Refused   |"),
            QStringLiteral("|S1  |    | -8|"),
            QStringLiteral("|S2  |    | 42|"),
        }));
}

TEST_F(SpssExportTest, SpecifiedCodesMakeOneMissingRange)
{
    BuildSample();
    // Specified codes are declared as one range; with the default codes that is -5 through -1.
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    const QString path = Out("range.sav");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SPSS17, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    const QByteArray pspp = Pspp(path);
    EXPECT_TRUE(HasLines(pspp,
        { QStringLiteral("|AGE   |       3|Age in years           |Nominal          |Input|  "
                         "  8|Right    |F12.0       |F12.0       |-5 THRU -1    |") }));
    // Row 2, after the header and A1, is A2. Refused AGE is -2, the unset INCOME, DOB and START
    // are -5 each, and the don't-know Q5 is -1.
    EXPECT_EQ(ReadstatCsv(path).split('\n').value(2),
        QByteArray("\"S1\",\"A2\",-2.000000,-5.000000,-5.000000,-5.000000,\"\",-1.000000"));
}

// Variables declared narrower than their values (an identifier ranging to 9999
// in two digits, an age of two digits whose special codes have three, money with
// a sign): pspp lists every value, and pandas reads each back from the text pspp
// writes in the variables' own formats.
TEST_F(SpssExportTest, NarrowlyDeclaredNumbersAreShownWhole)
{
    // AGE is declared 2 digits but holds 997, INCOME with two decimals spans -5000 to 5000, and Q5
    // reaches 9999 in 2 declared digits. The formats must grow to F3.0, F8.2 and F4.0.
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        CVekVar* pAge = std.GetVarInfo(kAge);
        pAge->m_nParseSetting = 2;
        pAge->m_lMin = 0;
        pAge->m_lMax = 99;
        pAge->m_iCodeDK = 997;
        pAge->m_iCodeRef = 998;
        pAge->m_iCodeNA = 999;
        CVekVar* pQ5 = std.GetVarInfo(kQ5);
        pQ5->m_nParseSetting = 2;
        pQ5->m_lMin = 1;
        pQ5->m_lMax = 9999;
        CVekVar* pIncome = std.GetVarInfo(kIncome);
        pIncome->m_nParseSetting = 4;
        pIncome->m_lMin = -5000;
        pIncome->m_lMax = 5000;
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A1"));
            Put(data, kAge, VAL_SET | VAL_DK, 997, 997, 1, 997, QStringLiteral("Don't know"));
            Put(data, kIncome, VAL_SET, -499950, -499950, 100, -499950, QStringLiteral("-4999.50"));
            PutNumber(data, kQ5, 9999);
        }));
        ASSERT_TRUE(WriteInt(doc, std, 1700000100, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A2"));
            PutNumber(data, kAge, 42);
            Put(data, kIncome, VAL_SET, 12, 12, 100, 12, QStringLiteral("0.12"));
            PutNumber(data, kQ5, 1);
        }));
    });
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_INTEGER;
    const QString path = Out("narrow.sav");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SPSS17, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();

    const QString sps = Out("narrow.sps");
    const QString csv = Out("narrow-pspp.csv");
    ASSERT_TRUE(vektest::WriteFile(sps,
        QStringLiteral(
            "GET FILE='%1'.\nDISPLAY DICTIONARY /VARIABLES=AGE INCOME Q5.\nLIST /VARIABLES=SUBJ AGE "
            "INCOME Q5.\nSAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /FIELDNAMES /KEEP=SUBJ AGE INCOME "
            "Q5 /TEXTOPTIONS FORMAT=VARIABLE /REPLACE.\n")
            .arg(path, csv)
            .toUtf8()));
    const QByteArray pspp = vektest::RunTool(QStringLiteral("pspp"),
        { QStringLiteral("-b"), QStringLiteral("-O"), QStringLiteral("box=ascii"), QStringLiteral("-O"),
            QStringLiteral("width=1000"), sps });
    // pspp prints asterisks for a value too wide for its print format, so none may appear anywhere
    // in its output.
    EXPECT_FALSE(pspp.contains('*')) << pspp.toStdString();
    EXPECT_TRUE(HasLines(pspp,
        {
            QStringLiteral("|AGE   |       3|Age in years|Nominal          |Input|    8|Right    |F3.0  "
                           "      |F3.0        |997; 998; 999 |"),
            QStringLiteral("|INCOME|       4|Income      |Nominal          |Input|    8|Right    |F8.2  "
                           "      |F8.2        |"),
            QStringLiteral("|Q5    |       8|Rating <1-5>|Nominal          |Input|    8|Right    |F4.0  "
                           "      |F4.0        |"),
            QStringLiteral("|A1  |997|-4999.50|9999|"),
            QStringLiteral("|A2  | 42|     .12|   1|"),
        }));
    // pandas reads every cell as text and the cells are stripped. ".12", without a leading zero,
    // is pspp's own F8.2 text, and it must reach pandas unchanged.
    const QByteArray pandas = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import json, sys\n"
                           "import pandas as pd\n"
                           "df = pd.read_csv(sys.argv[1], dtype=str, keep_default_na=False)\n"
                           "print(json.dumps([list(df.columns)] + [[c.strip() for c in r] for r in "
                           "df.values.tolist()]))\n"),
            csv });
    EXPECT_EQ(QString::fromUtf8(pandas).toStdString(),
        "[[\"SUBJ\", \"AGE\", \"INCOME\", \"Q5\"], [\"A1\", \"997\", \"-4999.50\", \"9999\"], "
        "[\"A2\", \"42\", \".12\", \"1\"]]\n");
}

// One export in each flavour. In 6.1 the 300-wide REMARK is declared A255 and its 300 letters keep
// only the first 255 'r's, losing the '!'. pspp shows the 200-character AGE label as 120
// characters. 17.0 keeps A300 and the whole text.
TEST_F(SpssExportTest, Spss61KeepsItsLimits)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        std.GetVarInfo(kRemark)->m_nParseSetting = 300;
        std.GetVarInfo(kAge)->m_strText11 = QString(200, u'x');
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kRemark, QString(299, u'r') + u'!');
        }));
    });
    const QString path61 = Out("old.sav");
    const QString path17 = Out("new.sav");
    ASSERT_TRUE(CWhExport(m_doc).Export(EXPORT_SPSS61, path61, WH_SUBSET_DESIGNER).bDone);
    ASSERT_TRUE(CWhExport(m_doc).Export(EXPORT_SPSS17, path17, WH_SUBSET_DESIGNER).bDone);
    const QByteArray old = Pspp(path61);
    EXPECT_TRUE(
        HasLines(old, { QStringLiteral("|A255        |A255        |"), u'|' + QString(120, u'x') + u'|' }));
    const QByteArray csv = ReadstatCsv(path61);
    EXPECT_TRUE(csv.contains(QByteArray(255, 'r') + '"')) << csv.toStdString();
    const QByteArray now = Pspp(path17);
    EXPECT_TRUE(HasLines(now, { QStringLiteral("|A300        |A300        |") }));
    EXPECT_TRUE(ReadstatCsv(path17).contains(QByteArray(299, 'r') + "!\""));
}

// ---- text widths ----

// One text variable of a declared width holding a given text in the first of two
// interviews (the second holds "x"): the width the file gives it and the text that
// reads back.
struct TextWidthCase
{
    const char* name;
    UINT nType;
    UINT nDeclared;
    QString text;
    int nWidth; // the string width the file gives the variable
    QString kept; // what reads back
    bool bShortened; // the report names the text
};

void PrintTo(const TextWidthCase& c, std::ostream* os)
{
    *os << c.name;
}

// Widths in bytes: 40 é are 80 bytes, 15 pairs of CJK characters of 3 bytes are 90, 10 emoji of 4
// bytes are 40. 200 é need 400 bytes but 6.1 stops at 255: 127 é take 254 bytes and the 128th
// would end at 256. 63 emoji take 252 bytes and the 64th would end at 256.
const TextWidthCase kTextWidthCases[] = {
    { "accented", EXPORT_SPSS17, 40, QStringLiteral("\u00e9").repeated(40), 80,
        QStringLiteral("\u00e9").repeated(40), false },
    { "cjk", EXPORT_SPSS17, 30, QStringLiteral("\u6f22\u5b57").repeated(15), 90,
        QStringLiteral("\u6f22\u5b57").repeated(15), false },
    { "emoji", EXPORT_SPSS17, 10, QStringLiteral("\U0001F600").repeated(10), 40,
        QStringLiteral("\U0001F600").repeated(10), false },
    // Where nothing needs more room the declared width stays.
    { "ascii", EXPORT_SPSS17, 20, QStringLiteral("plain text"), 20, QStringLiteral("plain text"), false },
    { "ascii_past_the_declared_width", EXPORT_SPSS17, 10, QStringLiteral("fifteen letters"), 15,
        QStringLiteral("fifteen letters"), false },
    { "accented_61", EXPORT_SPSS61, 100, QStringLiteral("\u00e9").repeated(100), 200,
        QStringLiteral("\u00e9").repeated(100), false },
    // Over the limit: the last character that fits whole is the last one kept.
    { "over_the_61_limit", EXPORT_SPSS61, 200, QStringLiteral("\u00e9").repeated(200), 255,
        QStringLiteral("\u00e9").repeated(127), true },
    { "emoji_over_the_61_limit", EXPORT_SPSS61, 100, QStringLiteral("\U0001F600").repeated(100), 255,
        QStringLiteral("\U0001F600").repeated(63), true },
};

class SpssTextWidthTest : public SpssExportTest, public ::testing::WithParamInterface<TextWidthCase>
{
};

TEST_P(SpssTextWidthTest, TheWidthHoldsTheLongestTextAndOnlyTheLimitShortensOne)
{
    const TextWidthCase& c = GetParam();
    // The second interview's "x" checks that the width chosen for the longest text leaves a short
    // text unpadded when it reads back.
    Build([&](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        std.GetVarInfo(kRemark)->m_nParseSetting = c.nDeclared;
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [&](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A1"));
            PutText(data, kRemark, c.text);
        }));
        ASSERT_TRUE(WriteInt(doc, std, 1700000100, [&](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A2"));
            PutText(data, kRemark, QStringLiteral("x"));
        }));
    });
    const QString path = Out("widths.sav");
    const WhExportResult result = CWhExport(m_doc).Export(c.nType, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    // The report names a shortened text by its site and subject, S1/A1. The limit in the sentence
    // is the case's width, 255 for 6.1.
    QString report = QStringLiteral("2 interview(s) have been exported to %1.").arg(path);
    if (c.bShortened)
        report += QStringLiteral("\r\n\r\nSPSS %1 keeps at most %2 bytes of text in a variable: the text of "
                                 "variable REMARK was shortened in 1 interview: S1/A1.")
                      .arg(c.nType == EXPORT_SPSS61 ? QStringLiteral("6.1") : QStringLiteral("17.0"))
                      .arg(c.nWidth);
    EXPECT_EQ(result.strReport.toStdString(), report.toStdString());

    // pspp: the dictionary's format and the cases written out by pspp itself.
    const QString sps = Out("widths.sps");
    const QString csv = Out("widths-pspp.csv");
    ASSERT_TRUE(vektest::WriteFile(sps,
        QStringLiteral("GET FILE='%1'.\nDISPLAY DICTIONARY /VARIABLES=REMARK.\n"
                       "SAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /FIELDNAMES /KEEP=SUBJ REMARK /REPLACE.\n")
            .arg(path, csv)
            .toUtf8()));
    const QByteArray dictionary = vektest::RunTool(QStringLiteral("pspp"),
        { QStringLiteral("-b"), QStringLiteral("-O"), QStringLiteral("box=ascii"), QStringLiteral("-O"),
            QStringLiteral("width=1000"), sps });
    const QString format = QStringLiteral("A%1").arg(c.nWidth);
    // The format appears twice in pspp's dictionary table, as print and as write format, both A
    // followed by the width.
    EXPECT_TRUE(HasLines(dictionary, { u'|' + format + u'|' + format + u'|' }));
    EXPECT_EQ(vektest::ReadFile(csv).toStdString(), "SUBJ,REMARK\nA1," + c.kept.toStdString() + "\nA2,x\n");

    // readstat: the same text.
    const QList<QByteArray> rows = ReadstatCsv(path).split('\n');
    ASSERT_GE(rows.size(), 3);
    // readstat quotes its cells, so the kept text is looked for between a closing quote and the
    // next comma.
    EXPECT_TRUE(rows[1].startsWith("\"S1\",\"A1\",") && rows[1].contains(",\"" + c.kept.toUtf8() + "\","))
        << rows[1].left(200).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, SpssTextWidthTest, ::testing::ValuesIn(kTextWidthCases),
    [](const ::testing::TestParamInfo<TextWidthCase>& info) { return std::string(info.param.name); });

// A stored text holds at most 32767 bytes, so the 17.0 limit is met here by the
// writer alone, given an interview bound to the dictionary.
TEST_F(SpssExportTest, ATextPastThe17LimitIsShortenedAtACharacterBoundaryAndNamed)
{
    auto pDict = MakeDict(1);
    BlankInterview blank(*pDict);
    // 11000 € are 33000 UTF-8 bytes, past 32767, put straight into the interview because the
    // warehouse would not store them.
    PutText(blank.data, kRemark, QStringLiteral("\u20ac").repeated(11000));
    CExportSPSS writer(CExportItems(), EXPORT_SPSS17, 1, 0x0409);
    const QString path = Out("limit.sav");
    // The writer is driven by hand through one case. The row is measured before the file is opened
    // and the dictionary written, and notes are read only after CloseFile.
    ASSERT_TRUE(writer.Initialize());
    writer.MeasureRow(pDict.get(), nullptr);
    writer.SetRowCount(1);
    ASSERT_TRUE(writer.OpenFile(path));
    ASSERT_TRUE(writer.WriteDictionary(pDict.get(), nullptr));
    ASSERT_TRUE(writer.WriteValues(pDict.get(), nullptr)) << writer.GetErrorMessage().toStdString();
    ASSERT_TRUE(writer.CloseFile()) << writer.GetErrorMessage().toStdString();
    // The interview has no identifiers: it is named by its place in the file.
    EXPECT_EQ(writer.GetNotes().toStdString(),
        "SPSS 17.0 keeps at most 32767 bytes of text in a variable: the text of variable REMARK was "
        "shortened in 1 interview: case 1.");

    const QString sps = Out("limit.sps");
    const QString csv = Out("limit-pspp.csv");
    ASSERT_TRUE(vektest::WriteFile(sps,
        QStringLiteral("GET FILE='%1'.\nDISPLAY DICTIONARY /VARIABLES=REMARK.\n"
                       "SAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /KEEP=REMARK /REPLACE.\n")
            .arg(path, csv)
            .toUtf8()));
    const QByteArray dictionary = vektest::RunTool(QStringLiteral("pspp"),
        { QStringLiteral("-b"), QStringLiteral("-O"), QStringLiteral("box=ascii"), QStringLiteral("-O"),
            QStringLiteral("width=1000"), sps });
    EXPECT_TRUE(HasLines(dictionary, { QStringLiteral("|A32767|A32767|") }));
    // 10922 signs of three bytes: the 10923rd would not fit whole.
    const QByteArray kept = QStringLiteral("\u20ac").repeated(10922).toUtf8();
    EXPECT_TRUE(vektest::ReadFile(csv) == kept + '\n');
    EXPECT_TRUE(ReadstatCsv(path).contains(",\"" + kept + "\","));
}

// Each of 12 interviews holds 300 letters, past 6.1's 255. All 12 are counted, the first ten are
// named, and the other two are summed up as "2 more".
TEST_F(SpssExportTest, EveryTextShortenedIsCountedAndTheFirstTenNamed)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        for (int i = 1; i <= 12; ++i)
            ASSERT_TRUE(WriteInt(doc, std, 1700000000 + 100 * i, [&](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S1"));
                PutText(data, kSubj, QStringLiteral("A%1").arg(i));
                PutText(data, kRemark, QString(300, u'r'));
            }));
    });
    const QString path = Out("many.sav");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SPSS61, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.strReport.toStdString(),
        QStringLiteral(
            "12 interview(s) have been exported to %1.\r\n\r\n"
            "SPSS 6.1 keeps at most 255 bytes of text in a variable: the text of variable REMARK was "
            "shortened in 12 interviews: S1/A1, S1/A2, S1/A3, S1/A4, S1/A5, S1/A6, S1/A7, S1/A8, "
            "S1/A9, S1/A10 and 2 more.")
            .arg(path)
            .toStdString());
    EXPECT_TRUE(HasLines(Pspp(path), { QStringLiteral("|A255        |A255        |") }));
}

// REMARKTEXT has 10 characters, past 6.1's 8. The export is refused before any file is made, so
// the earlier file keeps its bytes and no hidden temporary file with its name is left.
TEST_F(SpssExportTest, ALongNameIsRefusedFor61BeforeAnyFileAndTheEarlierFileStays)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict& other) {
        std.GetVarInfo(kRemark)->m_strName = QStringLiteral("REMARKTEXT");
        OneInterview(doc, std, other);
    });
    const QString path = Out("old.sav");
    ASSERT_TRUE(vektest::WriteFile(path, "earlier"));
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SPSS61, path, WH_SUBSET_DESIGNER);
    EXPECT_FALSE(result.bDone);
    EXPECT_EQ(result.strReport,
        QStringLiteral("Cannot create export file:\n\nVariable name REMARKTEXT exceeds 8 character limit in "
                       "SPSS 6.1 system "
                       "files."));
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("old")),
        QStringList { QStringLiteral("old.sav") });
    // 17.0 takes the name.
    ASSERT_TRUE(CWhExport(m_doc).Export(EXPORT_SPSS17, path, WH_SUBSET_DESIGNER).bDone);
    EXPECT_TRUE(HasLines(Pspp(path), { QStringLiteral("|REMARKTEXT|") }));
}

// Text variables of declared widths about the places where a case's layout turns
// (a step of 8, the 255 bytes of a short string, the segments of a long one),
// whose texts in turn are unset, empty, shorter, as long and longer than the
// declared width, hold letters past ASCII or a control character, or run past
// the 6.1 limit; numbers unset and set.
constexpr int kWidths[] = { 1, 7, 8, 9, 200, 255, 256, 300, 504, 505, 520 };
// The added text variables come right after the fixture's own, so T1 is at kTextsAt and each later
// width one further on.
constexpr UINT kTextsAt = kVarCount;
// 36 interviews: (k + v) % 9 runs through all 9 shapes of text 4 times for each variable.
constexpr UINT kLaidOut = 36;

// Letters cycle from 'a' + k, so each interview's texts differ. For k = 2 and a length of 3 this
// gives "cde".
QString TextOfLength(int nLength, UINT k)
{
    QString text;
    for (int i = 0; i < nLength; ++i)
        text += QChar(u'a' + (static_cast<int>(k) + i) % 26);
    return text;
}

void WriteWidths(CWhDoc& doc, CVekVersDict& std, CVekVersDict&)
{
    for (const int nWidth : kWidths) {
        CVekVar* pVar = std.AddVar();
        ASSERT_NE(pVar, nullptr);
        pVar->m_strName = QStringLiteral("T%1").arg(nWidth);
        pVar->m_iType = 0;
        pVar->m_dwFlags = VARFLAG_TEXT;
        pVar->m_nParseSetting = static_cast<UINT>(nWidth);
    }
    for (UINT k = 0; k < kLaidOut; ++k) {
        ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k, [&](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S%1").arg(k % 3));
            PutText(data, kSubj, QStringLiteral("P%1").arg(k));
            if (k % 4 != 1)
                PutNumber(data, kAge, static_cast<LONG>(k * 37) - 300);
            if (k % 5 != 2)
                PutNumber(data, kIncome, static_cast<LONG>(k) * 98765, 100);
            for (UINT v = 0; v < std::size(kWidths); ++v) {
                const int nWidth = kWidths[v];
                const UINT n = kTextsAt + v;
                switch ((k + v) % 9) {
                case 0:
                    break; // unset
                case 1:
                    PutText(data, n, QString());
                    break;
                case 2:
                    PutText(data, n, TextOfLength(std::max(nWidth / 2, 1), k));
                    break;
                case 3:
                    PutText(data, n, TextOfLength(nWidth, k));
                    break;
                case 4:
                    PutText(data, n, TextOfLength(nWidth + 1 + static_cast<int>(k), k));
                    break;
                case 5:
                    // A NUL character sits inside the text, after three letters and before a text
                    // of the full width.
                    PutText(data, n, TextOfLength(3, k) + QChar(u'\0') + TextOfLength(nWidth, k));
                    break;
                case 6:
                    // Each repeat is 7 characters but 10 UTF-8 bytes with the 4-byte emoji, so the
                    // bytes run past the declared width.
                    PutText(data, n, QStringLiteral("caf\u00e9 \U0001F600 ").repeated(1 + nWidth / 8));
                    break;
                case 7:
                    // At least 300 letters, always past 6.1's 255, with trailing spaces that must
                    // not be lost or added to.
                    PutText(data, n, TextOfLength(300 + static_cast<int>(k) * 7, k) + QStringLiteral("   "));
                    break;
                default:
                    // One character more than the declared width, and that one takes two bytes.
                    PutText(data, n, TextOfLength(nWidth, k) + QStringLiteral("\u00e9"));
                    break;
                }
            }
        }));
    }
}

class SpssLayoutTest : public SpssExportTest, public ::testing::WithParamInterface<UINT>
{
protected:
    // The file with its time stamp put aside, and the report.
    QByteArray Export(CWhExport& exporter, const char* name, QString& report)
    {
        const QString path = Out(name);
        const WhExportResult result = exporter.Export(GetParam(), path, WH_SUBSET_ALL);
        EXPECT_TRUE(result.bDone) << result.strReport.toStdString();
        report = result.strReport;
        report.replace(path, QStringLiteral("<file>"));
        QByteArray bytes = vektest::ReadFile(path);
        // The 17 bytes from offset 92 are masked only when the file reaches 109 bytes, the end of
        // that stretch, so a short file is left as it is.
        if (bytes.size() >= 109)
            bytes.replace(92, 17, QByteArray(17, '#'));
        return bytes;
    }
};

TEST_P(SpssLayoutTest, CasesLaidOutByTheExportAreTheLibrarysOwn)
{
    Build(WriteWidths);
    // The reference: each value handed to the library one by one.
    CWhExport byValue(m_doc);
    // SetKeptCases(0) makes the reference export hand every value to the library one by one.
    byValue.SetKeptCases(0);
    QString expectedReport;
    const QByteArray expected = Export(byValue, "by-value.sav", expectedReport);
    ASSERT_FALSE(expected.isEmpty());
    // Texts of 300 letters and more always pass 6.1's limit, so its report must tell of
    // shortening; 17.0 may not.
    ASSERT_TRUE(expectedReport.contains(QStringLiteral("was shortened")) || GetParam() == EXPORT_SPSS17)
        << expectedReport.toStdString();

    // The layouts made on one or more threads, kept in memory or spilled to a file, must match the
    // reference byte for byte and report alike.
    const KeptReading kReadings[] = { { 1, 0, 1 << 20 }, { 3, 5, 1 << 20 }, { 2, 7, 500 } };
    for (const KeptReading& reading : kReadings) {
        SCOPED_TRACE(Describe(reading));
        CWhExport exporter(m_doc);
        ReadAs(exporter, reading);
        QString report;
        const QByteArray bytes = Export(exporter, "laid-out.sav", report);
        EXPECT_EQ(report.toStdString(), expectedReport.toStdString());
        ASSERT_EQ(bytes.size(), expected.size());
        // std::mismatch gives the first differing byte, as an offset into the output file.
        EXPECT_TRUE(bytes == expected) << "first difference at byte "
                                       << std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first
                - bytes.begin();
    }
}

TEST_P(SpssLayoutTest, AFileBegunWhileCountingIsBegunAgainWhenALateTextDoesNotFit)
{
    // Every text fits its declared width but one near the end: the file is
    // written while the cases are counted until then, and begun again.
    Build([&](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        for (UINT k = 0; k < 40; ++k) {
            ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k, [&](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S%1").arg(k % 3));
                PutText(data, kSubj, QStringLiteral("P%1").arg(k));
                PutNumber(data, kAge, static_cast<LONG>(k));
                // Only interview 37 of 40 passes REMARK's declared width. The counting has written
                // most of the file by then, and the file has to be begun again.
                PutText(data, kRemark, k == 37 ? QStringLiteral("x").repeated(400) : QStringLiteral("r%1").arg(k));
            }));
        }
    });
    CWhExport byValue(m_doc);
    byValue.SetKeptCases(0);
    QString expectedReport;
    const QByteArray expected = Export(byValue, "by-value.sav", expectedReport);
    ASSERT_FALSE(expected.isEmpty());
    for (const UINT nThreads : { 1u, 3u }) {
        CWhExport exporter(m_doc);
        exporter.SetReading(nThreads, 5);
        QString report;
        const QByteArray bytes = Export(exporter, "counted.sav", report);
        EXPECT_EQ(report.toStdString(), expectedReport.toStdString());
        EXPECT_TRUE(bytes == expected) << nThreads << " threads";
    }
    // Neither the hidden temporary file of counted.sav nor a kept-cases file may outlive the
    // export.
    const QStringList left = QDir(m_dir.path()).entryList(
        { QStringLiteral(".counted*"), QStringLiteral("vek-export-*") }, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// The names make the flavour appear in each test's name.
INSTANTIATE_TEST_SUITE_P(Flavours, SpssLayoutTest, ::testing::Values(EXPORT_SPSS61, EXPORT_SPSS17),
    [](const ::testing::TestParamInfo<UINT>& info) {
        return std::string(info.param == EXPORT_SPSS61 ? "Spss61" : "Spss17");
    });

TEST_F(SpssExportTest, AFolderThatCannotBeWrittenIsReported)
{
    Build(OneInterview);
    // The folder does not exist, so the export cannot create its file and leaves nothing at the
    // path.
    const QString path = Out("no such folder/x.sav");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SPSS17, path, WH_SUBSET_DESIGNER);
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("Cannot create SPSS file for reason 1.")))
        << result.strReport.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SpssExportTest, AFullDiskFailsTheExportAndKeepsTheEarlierFile)
{
    BuildSample();
    const QString path = Out("full.sav");
    ASSERT_TRUE(vektest::WriteFile(path, "earlier"));
    WhExportResult result;
    {
        // The limit lasts only for this block, so the checks below read files with no limit in
        // force.
        FileSizeLimit limit(600);
        result = CWhExport(m_doc).Export(EXPORT_SPSS17, path, WH_SUBSET_DESIGNER);
    }
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("Cannot "))) << result.strReport.toStdString();
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier"));
    // Only the earlier file carries "full" in its name: no temporary file of the failed export is
    // left, hidden or not.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("full")),
        QStringList { QStringLiteral("full.sav") });
}

} // namespace

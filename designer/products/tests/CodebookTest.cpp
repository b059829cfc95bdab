// Tests of the RTF codebook over specifications built in memory: the prologue, colours and styles, tables and
// skips, and the products read back by unrtf and LibreOffice.
#include "designer/products/Codebook.h"

#include "designer/model/CardItems.h"
#include "designer/products/tests/ProductTestSpec.h"
#include "designer/products/ui/FontMetricsTwipsMeasurer.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr DWORD kEnglish = 1033;

// Builds the RTF codebook into memory at 100 twips a character unless a measurer is given. The
// footer date is pinned so no expectation depends on the day the test runs. A failed build records
// a failure with the builder's message but still returns what was written.
QByteArray Build(CVekDoc& doc, const CCodebookOptions& opt = {}, const ITwipsMeasurer* pMeasurer = nullptr,
    CCodebookColumns* pCols = nullptr)
{
    static const CFixedTwipsMeasurer fixed(100);
    CCodebookBuilder builder(doc, kEnglish, opt, pMeasurer ? *pMeasurer : fixed);
    builder.SetFooterDate(QDate(2026, 12, 13));
    platform::MemFile file;
    EXPECT_TRUE(builder.BuildOn(file)) << builder.ErrorString().toStdString();
    if (pCols)
        *pCols = builder.Columns();
    return file.Data();
}

int Count(const QByteArray& hay, const QByteArray& needle)
{
    int n = 0;
    // The search resumes one byte after each hit, so overlapping hits count: "aa" occurs twice in
    // "aaa".
    for (qsizetype i = hay.indexOf(needle); i >= 0; i = hay.indexOf(needle, i + 1))
        ++n;
    return n;
}

TEST(CodebookTest, PrologueColoursAndColumnsFollowTheLayout)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    spec.Validate();
    CCodebookColumns cols;
    const QByteArray rtf = Build(spec.Doc(), {}, nullptr, &cols);
    // The document must open with the RTF header for language 1033, ended by CR LF.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\deff0\\deflang1033\r\n")) << rtf.left(80).toStdString();
    QByteArray colours = "{\\colortbl;";
    // The colour table lists these element kinds in this order, after an empty first entry.
    for (const UINT nKind : { 1u, 9u, 2u, 3u, 4u, 6u }) {
        const DWORD c = CVekDoc::GetColorForType(nKind);
        // Each colour keeps red in the low byte, green in the next and blue in the third:
        // 0x00FF8000 gives red 0, green 128, blue 255.
        colours += QStringLiteral("\\red%1\\green%2\\blue%3;")
                       .arg(c & 0xFF)
                       .arg((c >> 8) & 0xFF)
                       .arg((c >> 16) & 0xFF)
                       .toLatin1();
    }
    EXPECT_TRUE(rtf.contains(colours + "}\r\n"));
    // With 100 twips a character: the widest label is "Question " (900).
    const UINT w = 900;
    // Q = ((900 + 90) / 90 + 1) * 90 = (11 + 1) * 90 = 1080.
    const UINT Q = ((w + 90) / 90 + 1) * 90;
    const UINT V = 1400;
    EXPECT_EQ(cols.Q, Q);
    EXPECT_EQ(cols.V, V);
    // Q + 3 * V = 1080 + 4200 = 5280 exceeds 5040, so C is 5040.
    EXPECT_EQ(cols.C, std::min(5040u, Q + 3 * V));
    // The written style sheet must be exactly the one the helper builds from these columns.
    EXPECT_TRUE(rtf.contains(CodebookStyleSheet(cols, false).toLatin1()));
    // These check the header, the column titles, the footer's start and the page-number field. The
    // document then closes with its outer brace.
    EXPECT_TRUE(rtf.contains("{\\header\\pard\\plain\\s1\\sa240\\sb0\\f1\\fs20\\qc\\b\\i Codebook - \\f0"));
    EXPECT_TRUE(rtf.contains("Question\\tab Variable\\tab Label\\tab Code\\tab Length \\par }"));
    EXPECT_TRUE(rtf.contains("\\i\\b\\tab "));
    EXPECT_TRUE(rtf.contains("Page \\chpgn\\par }"));
    EXPECT_TRUE(rtf.endsWith("}"));
}

// Date and time entry patterns and their bounds follow the order and separators of a short format.
TEST(CodebookTest, DateAndTimePatternsFollowTheShortFormats)
{
    // Dates count days from 30 December 1899, so this is the serial day of 31 December 2026, used
    // as the upper bound.
    const LONG lLastDay = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 31)));
    struct DateRow
    {
        const char* format;
        int iComponents;
        bool bTwoDigits;
        const char* pattern;
        const char* bound;
    };
    // Components 0, 1 and 2 give the full date, month with year, and year alone. The format's
    // order and separator shape the pattern. "M/d/yy" still gives "yyyy" unless bTwoDigits is set,
    // and then the bound shrinks to "12/31/26".
    const DateRow dates[] = {
        { "M/d/yy", 0, false, "mm/dd/yyyy", "12/31/2026" },
        { "dd/MM/yyyy", 0, false, "dd/mm/yyyy", "31/12/2026" },
        { "yyyy-MM-dd", 0, false, "yyyy-mm-dd", "2026-12-31" },
        { "dd.MM.yy", 1, false, "mm.yyyy", "12.2026" },
        { "M/d/yy", 2, false, "yyyy", "2026" },
        { "M/d/yy", 0, true, "mm/dd/yy", "12/31/26" },
    };
    for (const DateRow& row : dates) {
        const QString strFormat = QString::fromLatin1(row.format);
        EXPECT_EQ(CodebookDatePattern(QStringLiteral("Year"), QStringLiteral("Month"), QStringLiteral("Day"),
                      row.iComponents, row.bTwoDigits, strFormat),
            QString::fromLatin1(row.pattern))
            << row.format << " " << row.iComponents;
        EXPECT_EQ(CodebookDateBound(lLastDay, row.iComponents, row.bTwoDigits, strFormat),
            QString::fromLatin1(row.bound))
            << row.format << " " << row.iComponents;
    }
    const QString hms = QStringLiteral("HH:mm:ss");
    const auto time = [](int n, const QString& f) {
        return CodebookTimePattern(
            QStringLiteral("Hour"), QStringLiteral("Minutes"), QStringLiteral("Seconds"), n, f);
    };
    // Time components 0, 1 and 2 keep hours, minutes and seconds; hours and minutes; or hours
    // only. "h.mm AP" keeps its dot and drops the AP part.
    EXPECT_EQ(time(0, hms), QStringLiteral("hh:mm:ss"));
    EXPECT_EQ(time(1, QStringLiteral("h.mm AP")), QStringLiteral("hh.mm"));
    EXPECT_EQ(time(2, hms), QStringLiteral("hh"));
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so 01:02:05; with hours only, 01.
    EXPECT_EQ(CodebookTimeBound(3725, 0, hms), QStringLiteral("01:02:05"));
    EXPECT_EQ(CodebookTimeBound(3725, 2, hms), QStringLiteral("01"));
}

// Each component's bounds come from the response: the years of the date's bounds (two digits under the
// two-digit formats), the markers as words, and the missing switches.
TEST(CodebookTest, ComponentRangesFollowTheResponse)
{
    const auto day
        = [](int y, int m, int d) { return static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); };
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<CRespItems>()> make;
        // Each expected part holds its minimum, its maximum and whether it may be left empty.
        std::vector<std::tuple<const char*, const char*, bool>> parts;
    };
    const std::vector<Row> rows = {
        { "full date, missing month",
            [&] {
                auto p = std::make_unique<CRespDateItems>();
                p->m_iComponents = 0;
                p->m_iYearFormat = 0;
                p->m_lEarliest = day(1950, 1, 1);
                // A latest bound of RESP_LIMIT_TODAY reads "Current" on the year part.
                p->m_lLatest = RESP_LIMIT_TODAY;
                p->m_iMissingMonth = 1;
                return p;
            },
            { { "1950", "Current", false }, { "1", "12", true }, { "1", "31", true } } },
        { "month and year, two digits, unlimited",
            [&] {
                auto p = std::make_unique<CRespDateItems>();
                p->m_iComponents = 1;
                // The two-digit year format writes the latest year 1999 as 99, and the missing
                // earliest bound reads "Unlimited".
                p->m_iYearFormat = 1;
                p->m_lEarliest = RESP_LIMIT_NONE;
                p->m_lLatest = day(1999, 6, 30);
                return p;
            },
            { { "Unlimited", "99", false }, { "1", "12", false } } },
        { "fixed year, missing day",
            [&] {
                auto p = std::make_unique<CRespDateItems>();
                p->m_iComponents = 0;
                p->m_iYearFormat = 4;
                // A fixed year bounds the year part at 2024 on both sides.
                p->m_nFixedYear = 2024;
                p->m_iMissingDay = 1;
                return p;
            },
            { { "2024", "2024", false }, { "1", "12", false }, { "1", "31", true } } },
        { "year only has no components",
            [&] {
                auto p = std::make_unique<CRespDateItems>();
                // A year-only date yields no parts at all.
                p->m_iComponents = 2;
                return p;
            },
            {} },
        { "time from now, missing seconds",
            [&] {
                auto p = std::make_unique<CRespTimeItems>();
                p->m_iComponents = 0;
                p->m_iHourFormat = 0;
                // An earliest bound of RESP_LIMIT_NOW reads "Current" on the hour. The 17:30 limit
                // caps the hour at 17, while minutes and seconds keep 0 to 59.
                p->m_lEarliest = RESP_LIMIT_NOW;
                p->m_lLatest = 17 * 3600 + 30 * 60;
                p->m_iMissingSeconds = 1;
                return p;
            },
            { { "Current", "17", false }, { "0", "59", false }, { "0", "59", true } } },
        { "time without bounds",
            [&] {
                auto p = std::make_unique<CRespTimeItems>();
                p->m_iComponents = 1;
                // With no bounds, the hour runs 0 to 23.
                p->m_lEarliest = RESP_LIMIT_NONE;
                p->m_lLatest = RESP_LIMIT_NONE;
                p->m_iMissingMinutes = 1;
                return p;
            },
            { { "0", "23", false }, { "0", "59", true } } },
        { "span of years, weeks and days",
            [&] {
                auto p = std::make_unique<CRespSpanItems>();
                // The switches pick two parts and m_iWeeks adds a third. All three run 0 to 999,
                // and only the second, the weeks part, allows missing.
                p->m_arrComponents = { 1, 0, 1, 0, 0, 0 };
                p->m_iWeeks = 1;
                p->m_iMissingWeeks = 1;
                p->m_arrMissing = { 0, 0, 0, 0, 0 };
                return p;
            },
            { { "0", "999", false }, { "0", "999", true }, { "0", "999", false } } },
    };
    for (const Row& row : rows) {
        const std::unique_ptr<CRespItems> pResp = row.make();
        const std::vector<CCodebookPartRange> ranges = CodebookPartRanges(*pResp);
        // Checking the count first keeps the index loop inside both vectors.
        ASSERT_EQ(ranges.size(), row.parts.size()) << row.name;
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].strMin, QString::fromLatin1(std::get<0>(row.parts[i])))
                << row.name << " " << i;
            EXPECT_EQ(ranges[i].strMax, QString::fromLatin1(std::get<1>(row.parts[i])))
                << row.name << " " << i;
            EXPECT_EQ(ranges[i].bMissingAllowed, std::get<2>(row.parts[i])) << row.name << " " << i;
        }
    }
}

// With components included, a date's parts follow it: the year carries the date's special codes and, in a
// skipped range, its skip code under their own labels; a part that may be left empty says so.
TEST(CodebookTest, DateComponentsCarryTheirRangesAndCodes)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    // S1 skips one element forward, the date, so the date's parts fall inside a skipped section.
    spec.Skip(QStringLiteral("S1"), BRANCH_SKIP, 1);
    spec.Data(QStringLiteral("BDATE"), RT_DATE, [](CDataItems& data) {
        auto& date = static_cast<CRespDateItems&>(*data.GetResponseItems());
        date.m_iComponents = 0;
        date.m_iYearFormat = 0;
        // The serial day of 1 January 1900, read back as 1900 on the year part.
        date.m_lEarliest = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(1900, 1, 1)));
        date.m_lLatest = RESP_LIMIT_TODAY;
        date.m_iMissingDay = 1;
        // Gives the date a Don't Know code of 9998. With m_wSkipped set to SKIPPED_DONT_KNOW, the
        // skip code reuses it, so 9998 appears twice on the year.
        date.m_arrSpecial[SPECIAL_DK] = { 1, 9998, 0 };
        data.m_wSkipped = SKIPPED_DONT_KNOW;
    });
    spec.Validate();
    const QByteArray rtf = Build(spec.Doc());
    // Cuts from a variable's bold-italic heading to the next one, or to the end of the document
    // for the last variable.
    const auto block = [&](const QByteArray& name) {
        const qsizetype i = rtf.indexOf("{\\b\\i " + name + "}");
        EXPECT_GE(i, 0) << name.toStdString();
        qsizetype end = rtf.indexOf("{\\b\\i ", i + 1);
        if (end < 0)
            end = rtf.size();
        return rtf.mid(i, end - i);
    };
    const QByteArray year = block("BDATEY");
    // Each part is named by its word, as the code table names it.
    EXPECT_TRUE(year.startsWith("{\\b\\i BDATEY}\\tab Year\\tab 4\\par ")) << year.toStdString();
    EXPECT_TRUE(year.contains("\\tab\\b 1900 - Current\\tab\\b0 =\\tab range\n")) << year.toStdString();
    EXPECT_TRUE(year.contains("\\tab\\b 9998\\tab\\b0 =\\tab Don't Know\n")) << year.toStdString();
    EXPECT_TRUE(year.contains("\\tab\\b 9998\\tab\\b0 =\\tab skipped\n")) << year.toStdString();
    const QByteArray month = block("BDATEM");
    EXPECT_TRUE(month.startsWith("{\\b\\i BDATEM}\\tab Month\\tab 2\\par ")) << month.toStdString();
    EXPECT_TRUE(month.contains("\\tab\\b 1 - 12\\tab\\b0 =\\tab range\n")) << month.toStdString();
    // The special and skip codes stay on the year part; the month carries none.
    EXPECT_FALSE(month.contains("9998"));
    const QByteArray dayPart = block("BDATED");
    EXPECT_TRUE(dayPart.startsWith("{\\b\\i BDATED}\\tab Day\\tab 2\\par ")) << dayPart.toStdString();
    EXPECT_TRUE(dayPart.contains("\\tab\\b 1 - 31\\tab\\b0 =\\tab range (missing allowed)\n"))
        << dayPart.toStdString();
    // The date's own lines keep the year word on its codes.
    EXPECT_TRUE(block("BDATE").contains("=\\tab Don't Know (Year)\n"));

    CCodebookOptions noParts;
    noParts.bComponents = false;
    // With components off, no part blocks are written.
    EXPECT_FALSE(Build(spec.Doc(), noParts).contains("BDATEY"));
}

// The footer's date, a date's entry pattern and bounds and a time's separator
// take the form of the codebook's language, whatever the machine's locale: the
// date order and separator the locale table gives the language (as the paper
// questionnaire's date boxes have them), its short date, its time separator.
TEST(CodebookTest, DatesAndTimesTakeTheLanguagesForm)
{
    const auto day
        = [](int y, int m, int d) { return static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); };
    struct Row
    {
        DWORD dwLCID;
        const char* footer;
        const char* date;
        const char* time;
    };
    // Each row gives a language ID and the expected footer date, date bounds with pattern, and
    // time bounds with pattern. The third row writes times with dots, and the fourth keeps a space
    // after each dot of a date.
    const Row rows[] = {
        { 0x0409, "12/13/2026", "01/31/1950 - 12/31/2026\\tab\\b0 =\\tab mm/dd/yyyy",
            "07:05:09 - 17:30:00\\tab\\b0 =\\tab hh:mm:ss" },
        { 0x0407, "13.12.2026", "31.01.1950 - 31.12.2026\\tab\\b0 =\\tab dd.mm.yyyy",
            "07:05:09 - 17:30:00\\tab\\b0 =\\tab hh:mm:ss" },
        { 0x040B, "13.12.2026", "31.01.1950 - 31.12.2026\\tab\\b0 =\\tab dd.mm.yyyy",
            "07.05.09 - 17.30.00\\tab\\b0 =\\tab hh.mm.ss" },
        { 0x040E, "2026. 12. 13.", "1950. 01. 31 - 2026. 12. 31\\tab\\b0 =\\tab yyyy. mm. dd",
            "07:05:09 - 17:30:00\\tab\\b0 =\\tab hh:mm:ss" },
        { 0x0411, "2026/12/13", "1950/01/31 - 2026/12/31\\tab\\b0 =\\tab yyyy/mm/dd",
            "07:05:09 - 17:30:00\\tab\\b0 =\\tab hh:mm:ss" },
    };
    for (const Row& row : rows) {
        ProductSpec spec(row.dwLCID);
        // The spec carries only the row's language, and the builder is given the same one.
        ASSERT_EQ(spec.Doc().GetLanguages(), std::vector<DWORD> { row.dwLCID });
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        spec.Data(QStringLiteral("BDATE"), RT_DATE, [&](CDataItems& data) {
            auto& date = static_cast<CRespDateItems&>(*data.GetResponseItems());
            date.m_iComponents = 0;
            date.m_iYearFormat = 0;
            date.m_lEarliest = day(1950, 1, 31);
            date.m_lLatest = day(2026, 12, 31);
        });
        spec.Data(QStringLiteral("WAKE"), RT_TIME, [](CDataItems& data) {
            auto& time = static_cast<CRespTimeItems&>(*data.GetResponseItems());
            time.m_iComponents = 0;
            time.m_iHourFormat = 0;
            // 7 * 3600 + 5 * 60 + 9 = 25509 seconds, written 07:05:09 or 07.05.09 by the
            // language's separator.
            time.m_lEarliest = 7 * 3600 + 5 * 60 + 9;
            time.m_lLatest = 17 * 3600 + 30 * 60;
        });
        spec.Validate();
        static const CFixedTwipsMeasurer fixed(100);
        CCodebookBuilder builder(spec.Doc(), row.dwLCID, {}, fixed);
        builder.SetFooterDate(QDate(2026, 12, 13));
        platform::MemFile file;
        ASSERT_TRUE(builder.BuildOn(file)) << builder.ErrorString().toStdString();
        const QByteArray rtf = file.Data();
        // The footer date sits between the italic switch and the bold tab that follows it.
        EXPECT_TRUE(rtf.contains("\\i  " + QByteArray(row.footer) + "\\i\\b\\tab ")) << row.footer;
        EXPECT_TRUE(rtf.contains("\\tab\\b " + QByteArray(row.date) + "\n")) << row.date;
        EXPECT_TRUE(rtf.contains("\\tab\\b " + QByteArray(row.time) + "\n")) << row.time;
    }
}

TEST(CodebookTest, LongLabelsCapTheQuestionColumn)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Add(ITEM_INFO, [](CElementItems& items) {
        // At 100 twips a character, these 25 characters measure 2500, beyond the cap of 1440. So Q
        // is ((1440 + 90) / 90 + 1) * 90 = 1620.
        static_cast<CInfoItems&>(items).m_strItemID = QStringLiteral("AVeryLongInformationLabel");
    });
    spec.Validate();
    CCodebookColumns cols;
    Build(spec.Doc(), {}, nullptr, &cols);
    EXPECT_EQ(cols.Q, ((1440u + 90) / 90 + 1) * 90);
}

TEST(CodebookTest, TableRepeatsItsElementsAndNumbersItsSkips)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    // The table's categories are A, B and C, and each &C in a name, suffix or skip label expands
    // once per category.
    const UINT nTable = spec.Table(QStringLiteral("ABC"));
    spec.Data(
        QStringLiteral("T&C"), RT_YESNO, [](CDataItems& data) { data.m_strSuffix = QStringLiteral("&C"); });
    spec.Skip(QStringLiteral("Skip-4"), BRANCH_SKIP, 1);
    spec.Data(
        QStringLiteral("U&C"), RT_NUMBER, [](CDataItems& data) { data.m_strSuffix = QStringLiteral("x&C"); });
    spec.Skip(QStringLiteral("Skip-5"), BRANCH_SKIP, 1);
    spec.Skip(QStringLiteral("Go&C"), BRANCH_SKIP, 1);
    spec.Data(QStringLiteral("LAST"), RT_NUMBER);
    spec.Doc().SetDataWord(nTable, 5, ROW_IN_TABLE);
    spec.Validate();
    const QByteArray rtf = Build(spec.Doc());
    // T&C becomes TA, TB and TC, each written once, and no question text keeps the literal &C.
    for (const char* name : { "{\\b\\i TA}", "{\\b\\i TB}", "{\\b\\i TC}" })
        EXPECT_EQ(Count(rtf, name), 1) << name;
    EXPECT_EQ(Count(rtf, "Question about T&C"), 0);
    EXPECT_EQ(Count(rtf, "Question about T"), 3);
    // Skip-4 numbers on as 4, 6 and 8 across the categories, and Go&C takes the letters; each
    // label is written exactly once.
    for (const char* label :
        { "{\\b Skip-4}", "{\\b Skip-6}", "{\\b Skip-8}", "{\\b GoA}", "{\\b GoB}", "{\\b GoC}" })
        EXPECT_EQ(Count(rtf, QByteArray(label) + "\\tab "), 1) << label;
    // Each category's skip passes over that category's U variable only.
    EXPECT_TRUE(rtf.contains("Skip {\\b UA}"));
    EXPECT_TRUE(rtf.contains("Skip {\\b UC}"));
}

TEST(CodebookTest, SkipSentencesAndSkipCodes)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Skip(QStringLiteral("S1"), BRANCH_SKIP, 1);
    spec.Data(QStringLiteral("Q1"), RT_NUMBER, [](CDataItems& data) { data.m_wSkipped = SKIPPED_DONT_KNOW; });
    spec.Skip(QStringLiteral("S2"), BRANCH_MARKER, 0, QStringLiteral("M1"));
    spec.Data(QStringLiteral("Q2"), RT_NUMBER);
    spec.Add(ITEM_MARKER, [](CElementItems& items) {
        auto& marker = static_cast<CMarkerItems&>(items);
        marker.m_strMarkerID = QStringLiteral("M1");
        marker.m_strDescription = QStringLiteral("marker");
    });
    spec.Data(QStringLiteral("Q3"), RT_NUMBER);
    spec.Skip(QStringLiteral("S3"), BRANCH_MARKER, 0, QStringLiteral("M2"));
    spec.Skip(QStringLiteral("S4"), BRANCH_SKIP, 0);
    spec.Add(ITEM_MARKER, [](CElementItems& items) {
        auto& marker = static_cast<CMarkerItems&>(items);
        marker.m_strMarkerID = QStringLiteral("M2");
        marker.m_strDescription = QStringLiteral("end");
    });
    spec.Validate();
    const QByteArray rtf = Build(spec.Doc());
    // Each skip sentence form must appear at least once. The forward skip names Q1, the one
    // variable S1 passes over.
    EXPECT_TRUE(rtf.contains("Skip {\\b Q1}"));
    EXPECT_TRUE(rtf.contains("Skip to question {\\b "));
    EXPECT_TRUE(rtf.contains("Skip to end of questionnaire"));
    EXPECT_TRUE(rtf.contains("Skip design elements"));
    // Q1 lies in S1's section: its skip code follows its value lines.
    const qsizetype iQ1 = rtf.indexOf("{\\b\\i Q1}");
    ASSERT_GE(iQ1, 0);
    // Q1's block ends at the first \keepn0 after its heading.
    const QByteArray q1 = rtf.mid(iQ1, rtf.indexOf("\\keepn0", iQ1) - iQ1);
    // The skip code 97 follows Q1's value lines, marked as skipped.
    EXPECT_TRUE(q1.contains("\\tab\\b 97\\tab\\b0 =\\tab skipped")) << q1.toStdString();
    const qsizetype iQ3 = rtf.indexOf("{\\b\\i Q3}");
    ASSERT_GE(iQ3, 0);
    // Q3 lies outside every forward section, so its block has no skipped line.
    EXPECT_FALSE(rtf.mid(iQ3, rtf.indexOf("\\keepn0", iQ3) - iQ3).contains("skipped"));

    CCodebookOptions noSkips;
    noSkips.bSkips = false;
    noSkips.bEdits = false;
    // With skips and edits off, neither skip codes nor skip labels such as S1 are written.
    const QByteArray without = Build(spec.Doc(), noSkips);
    EXPECT_FALSE(without.contains("skipped"));
    EXPECT_FALSE(without.contains("{\\b S1}"));
}

TEST(CodebookTest, HebrewFontGivesRightToLeftParagraphs)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Validate();
    CRichFontInfo* pFont = spec.Doc().GetFontForLng(spec.Doc().GetLanguages().front());
    ASSERT_NE(pFont, nullptr);
    // The charset 177 on the language's font makes the builder write right to left.
    pFont->m_nCharSet = 177;
    static const CFixedTwipsMeasurer fixed(100);
    CCodebookBuilder builder(spec.Doc(), spec.Doc().GetLanguages().front(), {}, fixed);
    platform::MemFile file;
    ASSERT_TRUE(builder.BuildOn(file));
    EXPECT_TRUE(builder.IsRightToLeft());
    // Paragraphs take \rtlpar\qr, and the column titles start at Variable, without the Question
    // column.
    EXPECT_TRUE(file.Data().contains("\\rtlpar\\qr\\s1"));
    EXPECT_TRUE(file.Data().contains("Variable\\tab Label\\tab Code\\tab Length \\par }"));
    EXPECT_FALSE(file.Data().contains("Question\\tab Variable"));
}

TEST(CodebookTest, WindowMeasurerGivesTwipsOfTheFont)
{
    // Real font metrics, so the bounds leave room for differences between installed fonts.
    const CFontMetricsTwipsMeasurer measurer;
    CRichFontInfo font;
    font.SetName(QStringLiteral("Liberation Sans"));
    const int w = measurer.TextTwips(font, 20, false, false, QStringLiteral("MMMMMMMMMMMMMM"));
    // An M of a 10-point Arial-metric face is about 0.83 em: 14 of them near 2,330 twips.
    EXPECT_GT(w, 2000);
    EXPECT_LT(w, 2700);
    // With the first flag set, four wide letters measure more than three narrow ones.
    EXPECT_GT(measurer.TextTwips(font, 20, true, false, QStringLiteral("Wide")),
        measurer.TextTwips(font, 20, false, false, QStringLiteral("iii")));
}

// Every kind of element and response, read back by the outside readers.
class CodebookReadBack : public ::testing::Test
{
protected:
    // Every test here starts from a spec holding each kind of element and response.
    void SetUp() override { AddEveryKind(spec); }

    QString Text(const QString& strReader)
    {
        QTemporaryDir dir;
        // The book is built to a real file because both readers work on files.
        const QString path = dir.filePath(QStringLiteral("book.rtf"));
        static const CFixedTwipsMeasurer fixed(100);
        CCodebookBuilder builder(spec.Doc(), kEnglish, {}, fixed);
        EXPECT_TRUE(builder.BuildCBRichText(path)) << builder.ErrorString().toStdString();
        // Only book.rtf may remain in the directory, hidden files included, so the build leaves no
        // temporary files behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("book.rtf") });
        // unrtf writes its text to standard output.
        if (strReader == QLatin1String("unrtf"))
            return QString::fromUtf8(
                vektest::RunTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), path }));
        // LibreOffice gets a profile inside the temporary directory, so it never touches the
        // user's own, and it writes book.txt in UTF-8 beside the source.
        vektest::RunTool(QStandardPaths::findExecutable(QStringLiteral("soffice")),
            { QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/lo"),
                QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), path });
        return QString::fromUtf8(vektest::ReadFile(dir.filePath(QStringLiteral("book.txt"))));
    }

    void Expect(const QString& text)
    {
        // Every element and variable name, along with the summary labels, must survive the reader.
        for (const char* name : { "SUBJECT", "BRACES", "SEX", "COLOR", "FRUIT", "BDATE", "WAKE", "YEARS",
                 "INCOME", "RATE", "NAME", "PHONE", "ORDER", "SKIPPED", "TODAY", "JUMP", "Info-1", "Edit-1",
                 "Alert user", "Please check", "Thank you", "Sect-1", "Household", "Calculated Variable",
                 "Total variables:" })
            EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
        // Braces and a backslash in a label come back literally only if the RTF escapes them.
        EXPECT_TRUE(text.contains(QStringLiteral("a {b} c\\d")));
        // A reader may wrap the skip sentence before the variable's name.
        EXPECT_TRUE(
            text.contains(QStringLiteral("Skip SKIPPED")) || text.contains(QStringLiteral("Skip\nSKIPPED")));
    }

    ProductSpec spec;
};

TEST_F(CodebookReadBack, UnrtfReadsEveryNameAndLabel)
{
    Expect(Text(QStringLiteral("unrtf")));
}

TEST_F(CodebookReadBack, LibreOfficeReadsEveryNameAndLabel)
{
    // The LibreOffice check is skipped when soffice is absent; the unrtf test has no such guard.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    Expect(Text(QStringLiteral("soffice")));
}

TEST(CodebookTest, EditSentencesFollowTheirAction)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    spec.Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_strItemID = QStringLiteral("E1");
        edit.m_iBranchMode = 1;
        edit.m_nBranchCount = 1;
        CExpr expr;
        expr.m_VarNames = { QStringLiteral("AGE") };
        edit.m_exprCondition = expr;
    });
    spec.Data(QStringLiteral("Q2"), RT_NUMBER);
    spec.Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_strItemID = QStringLiteral("E2");
        // Mode 4 with a marker and mode 5 give the loop-back and launch sentences expected below.
        edit.m_iBranchMode = 4;
        edit.m_strMarker = QStringLiteral("lastques");
    });
    spec.Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_strItemID = QStringLiteral("E3");
        edit.m_iBranchMode = 5;
    });
    spec.Validate();
    const QByteArray rtf = Build(spec.Doc());
    const qsizetype i1 = rtf.indexOf("{\\b E1}");
    ASSERT_GE(i1, 0);
    // The first shown element at the target is the next edit check.
    EXPECT_TRUE(rtf.mid(i1, 200).contains("skip to {\\b E2}")) << rtf.mid(i1, 200).toStdString();
    EXPECT_TRUE(rtf.contains("Loop back to last question"));
    EXPECT_TRUE(rtf.contains("Skip to end of questionnaire and launch another control file"));
}

TEST(CodebookTest, ResponseCardsAreNamedAndSummarised)
{
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    // Two cards share the same code list. Only AGREE is attached to a variable, and the other's
    // braces test escaping.
    for (const char* name : { "AGREE", "UNUSED {x}" }) {
        CCardItems card;
        card.m_iKind = CARD_PICKONE;
        card.m_strName = QString::fromLatin1(name);
        card.m_strDescription = QStringLiteral("Agreement");
        card.Process(spec.Doc().GetLanguages()[0]);
        card.m_arrCodes.resize(1);
        card.m_arrCodes[0].m_iCode = 1;
        card.m_arrCodes[0].SetLanguageCount(1);
        card.m_arrCodes[0].m_arrLang[0].strDescription = QStringLiteral("Agree");
        ASSERT_TRUE(spec.Doc().AddCard(card.m_strName, QStringLiteral("Agreement"), &card));
    }
    spec.Data(QStringLiteral("OPINION"), RT_PICKONE, [&](CDataItems& data) {
        // The card source is set before the card is attached.
        data.SetCardSource(&spec.Doc());
        data.AttachCard(spec.Doc().GetCard(QStringLiteral("AGREE")).get());
    });
    spec.Validate();
    const QByteArray rtf = Build(spec.Doc());
    // The variable names its card, and the card summary counts both cards.
    EXPECT_TRUE(rtf.contains("Response card:  \\b AGREE\\b0")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("Total Response Cards: 2"));
    // Braces in the card name are escaped as \{ and \}.
    EXPECT_TRUE(rtf.contains("\\b UNUSED \\{x\\}\\b0"));
    // The card nobody uses says so, while the used one lists its users.
    EXPECT_TRUE(rtf.contains("Not referenced by any data element"));
    EXPECT_TRUE(rtf.contains("Used by:\\tab "));
    CCodebookOptions noCards;
    noCards.bCards = false;
    const QByteArray without = Build(spec.Doc(), noCards);
    // Turning cards off drops both the variable's card line and the summary.
    EXPECT_FALSE(without.contains("Response card:"));
    EXPECT_FALSE(without.contains("Total Response Cards"));
}

// A display whose clock makes every step look slow, so the dialog opens, and
// whose dialog is cancelled at once.
class CancellingDisplay : public CVekProgressDisplay
{
public:
    // Each reading jumps 100000 ticks, so every step looks slow enough to open the dialog.
    std::int64_t TickCount() override { return m_nTick += 100000; }
    void OpenDialog(const QString& strTitle, const QString&, UINT, UINT) override { m_strTitle = strTitle; }
    // A false step reports the dialog as cancelled.
    bool StepDialog() override { return false; }
    void CloseDialog() override { }
    void StartStatus(const QString&, UINT) override { }
    void StepStatus() override { }
    void EndStatus() override { }

    std::int64_t m_nTick = 0;
    QString m_strTitle;
};

TEST(CodebookTest, CancelledProgressStopsTheBuild)
{
    ProductSpec spec;
    for (const char* name : { "SUBJECT", "A", "B", "C", "D" })
        spec.Data(QString::fromLatin1(name), RT_NUMBER);
    spec.Validate();
    CancellingDisplay display;
    spec.Doc().SetProgressDisplay(&display);
    static const CFixedTwipsMeasurer fixed(100);
    CCodebookBuilder builder(spec.Doc(), kEnglish, {}, fixed);
    platform::MemFile file;
    // The build fails after opening the dialog under its title, and it leaves an error message.
    EXPECT_FALSE(builder.BuildOn(file));
    EXPECT_EQ(display.m_strTitle, QStringLiteral("Building Codebook"));
    EXPECT_FALSE(builder.ErrorString().isEmpty());
    // The display is a local declared after the spec, so it is destroyed first. Detaching it keeps
    // the document from holding a dangling pointer while it is destroyed.
    spec.Doc().SetProgressDisplay(nullptr);
}

} // namespace

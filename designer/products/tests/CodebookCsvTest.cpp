// Tests of the comma-separated codebook: the code table's rows and fields, its value-label file beside it,
// the skip codes, and both files read by Python's csv module as UTF-16.
#include "designer/products/CodebookCsv.h"

#include "common/VekVar.h"
#include "designer/products/tests/CsvRows.h"
#include "designer/products/tests/ProductTestSpec.h"
#include "testsupport/TestSupport.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr DWORD kEnglish = 1033;

// The file must start with the UTF-16 little-endian byte order mark FF FE. The rest is read as
// 16-bit units, so a stray odd byte at the end is left out by the division by 2.
QString Text(const QString& path)
{
    const QByteArray raw = vektest::ReadFile(path);
    EXPECT_TRUE(raw.startsWith("\xFF\xFE"));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
}

class CodebookCsvTest : public ::testing::Test
{
protected:
    // The builder writes the table to path and the value labels beside it. A failure shows the
    // builder's error text in the test output.
    bool Build(const CCodebookOptions& opt = {}, bool bSas = true)
    {
        CCodebookCsvBuilder builder(spec.Doc(), kEnglish, opt, bSas);
        const bool bOk = builder.BuildCBCommaDelimited(path);
        EXPECT_TRUE(bOk) << builder.ErrorString().toStdString();
        return bOk;
    }
    // Returns the first row whose field at iColumn equals strValue, or nullptr when there is none.
    // Shorter rows are skipped, not indexed. The pointer points into rows, so rows must outlive
    // it.
    const QStringList* Row(const std::vector<QStringList>& rows, int iColumn, const QString& strValue)
    {
        for (const QStringList& row : rows)
            if (row.size() > iColumn && row[iColumn] == strValue)
                return &row;
        return nullptr;
    }

    ProductSpec spec;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Book.CSV"));
};

TEST_F(CodebookCsvTest, ValueLabelsGoBesideTheTable)
{
    // The values file takes the table's base name plus "_Values" and an upper-case ".CSV",
    // whatever the case of the table's extension.
    EXPECT_EQ(
        CCodebookCsvBuilder::ValuesPath(QStringLiteral("/a/Book.CSV")), QStringLiteral("/a/Book_Values.CSV"));
    // A dot in a folder name does not count as the extension.
    EXPECT_EQ(CCodebookCsvBuilder::ValuesPath(QStringLiteral("/a/b.c/Book.csv")),
        QStringLiteral("/a/b.c/Book_Values.CSV"));
}

TEST_F(CodebookCsvTest, EveryRowKindHasItsFields)
{
    AddEveryKind(spec);
    ASSERT_TRUE(Build());
    // The raw text is checked before CSV parsing, because the parser hides line endings.
    const QString text = Text(path);
    // The header ends with CR LF, every row with a bare line feed.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("DudodiOrder,ElementType,DataType,VariableName,VariableLabel,"
                                       "Composite,ItemID,ResponseType,Text, Expression, Destination, "
                                       "Display Message,Notes,Length,Minimum,Maximum,Card,ValueLabels\r\n")));
    // There is exactly one CR LF in the whole file: the header's.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);

    const std::vector<QStringList> rows = ReadCsv(path);
    ASSERT_GT(rows.size(), 10u);
    int nOrder = 0;
    // rows[0] is the header. Column 0 numbers the following rows 1, 2, 3 and so on, with no gaps.
    for (size_t i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        EXPECT_EQ(row[0].toInt(), ++nOrder);
        const QString& strType = row[1];
        // Data rows carry all 18 header fields, automatic-variable rows 15 and every other kind
        // 17. The short rows simply end early.
        const qsizetype nExpected = strType == QStringLiteral("Data")  ? 18
            : strType.startsWith(QStringLiteral("Automatic Variable")) ? 15
                                                                       : 17;
        EXPECT_EQ(row.size(), nExpected) << row.join(QLatin1Char('|')).toStdString();
    }
    const QStringList* pBraces = Row(rows, 3, QStringLiteral("BRACES"));
    ASSERT_NE(pBraces, nullptr);
    // The variable label keeps its braces and backslash as written, with no escaping in the CSV.
    EXPECT_EQ((*pBraces)[4], QStringLiteral("a {b} c\\d"));
    EXPECT_EQ((*pBraces)[7], QStringLiteral("Yes/No"));
    EXPECT_EQ((*pBraces)[8], QStringLiteral("Question about BRACES"));
    // Column 17 names the value-label set the row uses in the values file.
    EXPECT_FALSE((*pBraces)[17].isEmpty());
    const QStringList* pName = Row(rows, 3, QStringLiteral("NAME"));
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ((*pName)[2], QStringLiteral("Text"));
    EXPECT_EQ((*pName)[7], QStringLiteral("Text"));
    const QStringList* pDate = Row(rows, 3, QStringLiteral("BDATE"));
    ASSERT_NE(pDate, nullptr);
    EXPECT_EQ((*pDate)[2], QStringLiteral("Date"));
    const QStringList* pSkip = Row(rows, 1, QStringLiteral("Skip"));
    ASSERT_NE(pSkip, nullptr);
    EXPECT_EQ((*pSkip)[6], QStringLiteral("JUMP"));
    // A skip row gives its destination in column 10 and the skip's identifier in column 6.
    EXPECT_EQ((*pSkip)[10], QStringLiteral("Skip SKIPPED"));
    const QStringList* pEdit = Row(rows, 1, QStringLiteral("Edit"));
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ((*pEdit)[10], QStringLiteral("Alert user"));
    EXPECT_EQ((*pEdit)[11], QStringLiteral("Please check"));
    const QStringList* pInfo = Row(rows, 1, QStringLiteral("Information"));
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ((*pInfo)[8], QStringLiteral("Thank you"));
    ASSERT_NE(Row(rows, 1, QStringLiteral("Section Header")), nullptr);
    ASSERT_NE(Row(rows, 3, QStringLiteral("TODAY")), nullptr);

    const QString strValues = dir.filePath(QStringLiteral("Book_Values.CSV"));
    ASSERT_TRUE(QFileInfo::exists(strValues));
    const std::vector<QStringList> labels = ReadCsv(strValues);
    ASSERT_FALSE(labels.empty());
    // The values file has its own three-field header.
    EXPECT_EQ(labels.front(), (QStringList { "Name", "Value", "Label" }));
}

// A question inside a skip carries its skip code, labelled "skipped"; one
// that equals the not-applicable code is not repeated.
TEST_F(CodebookCsvTest, SkippedQuestionsCarryTheirSkipCode)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    // The skip JUMP is given 2 as its count. HIGH expects a "skipped" label and AFTER, the element
    // after NOTAPP, expects none, so the two elements after JUMP are inside its skip and AFTER is
    // outside.
    spec.Skip(QStringLiteral("JUMP"), BRANCH_SKIP, 2);
    spec.Data(QStringLiteral("HIGH"), RT_NUMBER, [](CDataItems& data) { data.m_wSkipped = SKIPPED_MAXIMUM; });
    spec.Data(QStringLiteral("NOTAPP"), RT_NUMBER, [](CDataItems& data) {
        data.m_wSkipped = SKIPPED_NOT_APPLICABLE;
        // The skipped code equals the not-applicable code, and that code is allowed, so the two
        // would be one value. The expected labels contain no "skipped" entry.
        data.GetResponseItems()->m_arrSpecial[SPECIAL_NA].iAllowed = 1;
    });
    spec.Data(
        QStringLiteral("AFTER"), RT_NUMBER, [](CDataItems& data) { data.m_wSkipped = SKIPPED_MAXIMUM; });
    spec.Validate();
    ASSERT_TRUE(Build());
    const std::vector<QStringList> rows = ReadCsv(path);
    const std::vector<QStringList> labels = ReadCsv(dir.filePath(QStringLiteral("Book_Values.CSV")));
    // labelsOf gathers "value=label" for a variable by finding its row, then every 3-field values
    // row whose name matches that row's column 17. A variable with no row or no label set gives an
    // empty list.
    const auto labelsOf = [&](const char* name) {
        QStringList out;
        const QStringList* pRow = Row(rows, 3, QString::fromLatin1(name));
        if (!pRow || (*pRow)[17].isEmpty())
            return out;
        for (const QStringList& row : labels)
            if (row.size() == 3 && row[0] == (*pRow)[17])
                out << row[1] + u'=' + row[2];
        return out;
    };
    const QStringList high = labelsOf("HIGH");
    EXPECT_EQ(high.filter(QStringLiteral("=skipped")).size(), 1) << high.join(u' ').toStdString();
    ASSERT_FALSE(high.isEmpty());
    // The skip code's label comes last, after the variable's own codes.
    EXPECT_TRUE(high.last().endsWith(QStringLiteral("=skipped")));
    const QStringList na = labelsOf("NOTAPP");
    EXPECT_FALSE(na.isEmpty());
    EXPECT_EQ(na.filter(QStringLiteral("=skipped")).size(), 0) << na.join(u' ').toStdString();
    // AFTER is marked as skippable but lies outside JUMP's range, so it gets no skip code.
    EXPECT_EQ(labelsOf("AFTER").filter(QStringLiteral("=skipped")).size(), 0);
}

TEST_F(CodebookCsvTest, CheckAllComponentsNameTheirItemsAndShareLabels)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("FRUIT"), RT_CHECK, [](CDataItems& data) {
        data.m_strLabel = QStringLiteral("Fruits");
        auto* pCheck = static_cast<CRespCheckItems*>(data.GetResponseItems());
        pCheck->m_arrItems.clear();
        for (const char ch : { 'A', 'B', 'C', 'D', 'E', 'F' }) {
            CCheckItem item;
            // The codes are the characters 'A' to 'F' used as numbers.
            item.m_iCode = ch;
            item.SetLanguageCount(pCheck->m_arrLCIDs.GetSize());
            for (CCheckItem::Lang& lang : item.m_arrLang)
                lang.strDescription = lang.strButton = QStringLiteral("Fruit ") + QLatin1Char(ch);
            pCheck->m_arrItems.push_back(item);
        }
        // ListReplaced is called after the items are rewritten in place.
        pCheck->ListReplaced();
    });
    spec.Validate();
    CCodebookOptions opt;
    opt.bComponents = false; // check-all components are written all the same
    ASSERT_TRUE(Build(opt));
    const std::vector<QStringList> rows = ReadCsv(path);
    const QStringList* pFruit = Row(rows, 3, QStringLiteral("FRUIT"));
    ASSERT_NE(pFruit, nullptr);
    EXPECT_EQ((*pFruit)[7], QStringLiteral("Nominal Check Each"));
    std::vector<const QStringList*> parts;
    // Component rows name their parent variable in column 5, the composite column.
    for (const QStringList& row : rows)
        if (row.size() > 5 && row[5] == QStringLiteral("FRUIT"))
            parts.push_back(&row);
    ASSERT_EQ(parts.size(), 6u);
    QChar chItem = u'A';
    for (const QStringList* p : parts) {
        // Each component is named by the variable plus its item's letter, and labelled with the
        // variable label, ": " and the item's text.
        EXPECT_EQ((*p)[3], QStringLiteral("FRUIT") + chItem);
        EXPECT_EQ((*p)[4], QStringLiteral("Fruits: Fruit ") + chItem);
        EXPECT_EQ((*p)[7], QStringLiteral("Nominal Check Each component"));
        EXPECT_FALSE((*p)[17].isEmpty());
        // All six components use the same value-label set as the first.
        EXPECT_EQ((*p)[17], (*parts.front())[17]);
        chItem = QChar(chItem.unicode() + 1);
    }
}

// Every component row names its part: a ranking's parts by the variable label,
// ": " and the item's text; a date's, a time's and a span's by the part's word
// before the variable label.
TEST_F(CodebookCsvTest, ComponentRowsNameTheirParts)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("ORDER"), RT_RANK, [](CDataItems& data) {
        data.m_strLabel = QStringLiteral("Sports");
        auto* pRank = static_cast<CRespRankItems*>(data.GetResponseItems());
        pRank->m_arrItems.clear();
        // The second item's braces are escaped in the specification, yet its component label is
        // expected as "Chess {x}", without the backslashes.
        for (const char* name : { "Golf", "Chess \\{x\\}" }) {
            CCheckItem item;
            item.m_iCode = 'A' + static_cast<int>(pRank->m_arrItems.size());
            item.SetLanguageCount(pRank->m_arrLCIDs.GetSize());
            for (CCheckItem::Lang& lang : item.m_arrLang)
                lang.strDescription = lang.strButton = QString::fromLatin1(name);
            pRank->m_arrItems.push_back(item);
        }
        pRank->ListReplaced();
    });
    spec.Data(QStringLiteral("BDATE"), RT_DATE, [](CDataItems& data) {
        data.m_strLabel = QStringLiteral("Birth date");
        // With m_iComponents at 0 a date has three parts: year, month and day.
        static_cast<CRespDateItems*>(data.GetResponseItems())->m_iComponents = 0;
    });
    spec.Data(QStringLiteral("WAKE"), RT_TIME, [](CDataItems& data) {
        data.m_strLabel = QStringLiteral("New Variable");
        // With 1 a time has only hour and minutes, and no seconds.
        static_cast<CRespTimeItems*>(data.GetResponseItems())->m_iComponents = 1;
    });
    spec.Data(QStringLiteral("AGE"), RT_SPAN, [](CDataItems& data) {
        data.m_strLabel = QStringLiteral("Age");
        auto* pSpan = static_cast<CRespSpanItems*>(data.GetResponseItems());
        // Years and days are chosen; m_iWeeks adds weeks. The labels below list weeks between the
        // longest unit and days.
        pSpan->m_arrComponents = { 1, 0, 1, 0, 0, 0 };
        pSpan->m_iWeeks = 1;
    });
    spec.Validate();
    ASSERT_TRUE(Build());
    const std::vector<QStringList> rows = ReadCsv(path);
    // Only 18-field rows, the data rows, are gathered, and only those whose composite column names
    // the given variable.
    const auto labels = [&](const char* combo) {
        QStringList out;
        for (const QStringList& row : rows)
            if (row.size() == 18 && row[5] == QLatin1String(combo))
                out << row[4];
        return out;
    };
    EXPECT_EQ(labels("ORDER"), (QStringList { "Sports: Golf", "Sports: Chess {x}" }));
    EXPECT_EQ(labels("BDATE"), (QStringList { "Year Birth date", "Month Birth date", "Day Birth date" }));
    EXPECT_EQ(labels("WAKE"), (QStringList { "Hour New Variable", "Minutes New Variable" }));
    EXPECT_EQ(labels("AGE"), (QStringList { "Years Age", "Weeks Age", "Days Age" }));
}

// A bound written as a date or a time takes the form of the codebook's
// language, whatever the machine's locale.
TEST(CodebookCsvBoundTest, DatesAndTimesTakeTheLanguagesForm)
{
    constexpr DWORD kDateForm = 0x1000000;
    constexpr DWORD kTimeForm = 0x2000000;
    // This is a day number, the count of days from the day-zero date on the left, which is how the
    // code table stores dates.
    const LONG lDay = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 31)));
    // Seconds since midnight: 7*3600 + 5*60 + 9 = 25509, which each language shows as its own form
    // of 7:05:09.
    const LONG lTime = 7 * 3600 + 5 * 60 + 9;
    struct Row
    {
        DWORD dwLCID;
        const char* date;
        const char* time; // nullptr: not checked
    };
    const Row rows[] = {
        { 0x0409, "12/31/2026", "7:05:09 AM" },
        { 0x0407, "31.12.2026", "07:05:09" },
        { 0x040B, "31.12.2026", "7.05.09" },
        { 0x0411, "2026/12/31", nullptr },
    };
    // The same day and time are formatted once per language. Rows with no time text check only the
    // date.
    for (const Row& row : rows) {
        EXPECT_EQ(CCodeTableRowDataItems::Bound(lDay, VARTYPE_DATE, kDateForm, false, row.dwLCID),
            QString::fromLatin1(row.date))
            << row.dwLCID;
        if (row.time) {
            EXPECT_EQ(CCodeTableRowDataItems::Bound(lTime, VARTYPE_TIME, kTimeForm, false, row.dwLCID),
                QString::fromLatin1(row.time))
                << row.dwLCID;
        }
    }
}

TEST_F(CodebookCsvTest, ExcludedSkipsWriteNoRowsAndNoSkipCodes)
{
    AddEveryKind(spec);
    CCodebookOptions opt;
    // Leaving out skips drops their rows and also the "skipped" value labels, which come from
    // skips; edits are left out too.
    opt.bSkips = false;
    opt.bEdits = false;
    ASSERT_TRUE(Build(opt));
    const std::vector<QStringList> rows = ReadCsv(path);
    EXPECT_EQ(Row(rows, 1, QStringLiteral("Skip")), nullptr);
    EXPECT_EQ(Row(rows, 1, QStringLiteral("Edit")), nullptr);
    EXPECT_FALSE(Text(dir.filePath(QStringLiteral("Book_Values.CSV"))).contains(QStringLiteral("skipped")));
}

TEST_F(CodebookCsvTest, UnwritableFolderReportsThePath)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Validate();
    const QString strBad = dir.filePath(QStringLiteral("no/such/Book.CSV"));
    CCodebookCsvBuilder builder(spec.Doc(), kEnglish, {}, true);
    EXPECT_FALSE(builder.BuildCBCommaDelimited(strBad));
    // The error text names the path exactly as it was given.
    EXPECT_EQ(builder.ErrorString(), QStringLiteral("Cannot write to the file %1.").arg(strBad));
}

// Unset date and time bounds read "Unlimited" on the variable and on a date's
// first part; a later part the respondent may leave empty is noted so.
TEST_F(CodebookCsvTest, UnsetBoundsAndPartsThatMayBeLeftEmpty)
{
    constexpr LONG kDay2000 = 36526; // 2000-01-01 as a day number
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("OPEN"), RT_DATE, [](CDataItems& data) {
        auto* pDate = dynamic_cast<CRespDateItems*>(data.GetResponseItems());
        ASSERT_NE(pDate, nullptr);
        pDate->m_iComponents = 0;
        // Neither bound is set, the day may be left empty and the month may not.
        pDate->m_lEarliest = RESP_LIMIT_NONE;
        pDate->m_lLatest = RESP_LIMIT_NONE;
        pDate->m_iMissingDay = 1;
        pDate->m_iMissingMonth = 0;
    });
    spec.Data(QStringLiteral("FROM"), RT_DATE, [](CDataItems& data) {
        auto* pDate = dynamic_cast<CRespDateItems*>(data.GetResponseItems());
        ASSERT_NE(pDate, nullptr);
        pDate->m_iComponents = 0;
        pDate->m_lEarliest = kDay2000;
        pDate->m_lLatest = RESP_LIMIT_NONE;
        pDate->m_iMissingDay = 0;
        pDate->m_iMissingMonth = 0;
    });
    spec.Data(QStringLiteral("WAKE"), RT_TIME, [](CDataItems& data) {
        auto* pTime = dynamic_cast<CRespTimeItems*>(data.GetResponseItems());
        ASSERT_NE(pTime, nullptr);
        pTime->m_iComponents = 0;
        pTime->m_lEarliest = RESP_LIMIT_NONE;
        pTime->m_lLatest = RESP_LIMIT_NONE;
        pTime->m_iMissingMinutes = 0;
        pTime->m_iMissingSeconds = 1;
    });
    spec.Validate();
    ASSERT_TRUE(Build());
    const std::vector<QStringList> rows = ReadCsv(path);
    // These are the component rows of one variable, in the order the file writes them.
    const auto parts = [&](const QString& strCombo) {
        std::vector<QStringList> out;
        for (const QStringList& row : rows)
            if (row.size() == 18 && row[5] == strCombo)
                out.push_back(row);
        return out;
    };
    const QString strUnlimited = QStringLiteral("Unlimited");
    const QString strMissing = QStringLiteral("missing allowed");

    const QStringList* pOpen = Row(rows, 3, QStringLiteral("OPEN"));
    ASSERT_NE(pOpen, nullptr);
    // Columns 14 and 15 are the minimum and the maximum.
    EXPECT_EQ((*pOpen)[14], strUnlimited);
    EXPECT_EQ((*pOpen)[15], strUnlimited);
    const std::vector<QStringList> open = parts(QStringLiteral("OPEN"));
    ASSERT_EQ(open.size(), 3u);
    // The first part, the year, also reads "Unlimited" at both ends.
    EXPECT_EQ(open[0][14], strUnlimited) << open[0].join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(open[0][15], strUnlimited);
    // Column 12 is empty for the year and for the month; only the day, which may be missing, is
    // noted.
    EXPECT_EQ(open[0][12], QString());
    EXPECT_EQ(open[1][12], QString()); // the month must be given
    EXPECT_EQ(open[2][12], strMissing);

    const QStringList* pFrom = Row(rows, 3, QStringLiteral("FROM"));
    ASSERT_NE(pFrom, nullptr);
    // A set earliest date gives a real minimum, while the unset latest date still reads
    // "Unlimited".
    EXPECT_NE((*pFrom)[14], strUnlimited);
    EXPECT_EQ((*pFrom)[15], strUnlimited);
    const std::vector<QStringList> from = parts(QStringLiteral("FROM"));
    ASSERT_EQ(from.size(), 3u);
    EXPECT_NE(from[0][14], strUnlimited);
    EXPECT_EQ(from[0][15], strUnlimited);
    for (const QStringList& row : from)
        EXPECT_EQ(row[12], QString());

    const QStringList* pWake = Row(rows, 3, QStringLiteral("WAKE"));
    ASSERT_NE(pWake, nullptr);
    EXPECT_EQ((*pWake)[14], strUnlimited);
    EXPECT_EQ((*pWake)[15], strUnlimited);
    // With m_iComponents at 0 a time has three parts: hour, minutes and seconds. Only seconds may
    // be missing, so only the third part is noted.
    const std::vector<QStringList> wake = parts(QStringLiteral("WAKE"));
    ASSERT_EQ(wake.size(), 3u);
    EXPECT_EQ(wake[1][12], QString());
    EXPECT_EQ(wake[2][12], strMissing);
}

// A component row gives the range its part is keyed in, not the whole answer's: a span's longest unit its
// three digits and each shorter unit its own range, a date's and a time's parts theirs, and a year or an
// hour the response fixes itself that one value.
TEST_F(CodebookCsvTest, ComponentRowsGiveTheRangeTheirPartIsKeyedIn)
{
    constexpr LONG kDay2000 = 36526; // 2000-01-01 as a day number
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("STAY"), RT_SPAN, [](CDataItems& data) {
        auto* pSpan = static_cast<CRespSpanItems*>(data.GetResponseItems());
        pSpan->m_arrComponents = { 1, 1, 1, 1, 1, 0 }; // years, months, days, hours, minutes, and weeks
        pSpan->m_iWeeks = 1;
        // The whole span is counted in minutes from 0 to 90, yet its parts do not take that range.
        pSpan->m_iUnit = SPAN_MINUTES;
        pSpan->m_lMin = 0;
        pSpan->m_lMax = 90;
    });
    spec.Data(QStringLiteral("BORN"), RT_DATE, [](CDataItems& data) {
        auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
        pDate->m_iComponents = 0;
        pDate->m_lEarliest = kDay2000;
        // The latest date is the interview's today, and the year part reads "Current" for it.
        pDate->m_lLatest = RESP_LIMIT_TODAY;
    });
    spec.Data(QStringLiteral("VISIT"), RT_DATE, [](CDataItems& data) {
        auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
        pDate->m_iComponents = 0;
        pDate->m_iYearFormat = 4;
        // This year format with a fixed year pins the year part to that year at both ends.
        pDate->m_nFixedYear = 2024;
        pDate->m_lEarliest = kDay2000;
        pDate->m_lLatest = kDay2000 + 366;
    });
    spec.Data(QStringLiteral("WAKE"), RT_TIME, [](CDataItems& data) {
        auto* pTime = static_cast<CRespTimeItems*>(data.GetResponseItems());
        pTime->m_iComponents = 0;
        pTime->m_lEarliest = RESP_LIMIT_NONE;
        pTime->m_lLatest = RESP_LIMIT_NONE;
    });
    spec.Data(QStringLiteral("ALARM"), RT_TIME, [](CDataItems& data) {
        auto* pTime = static_cast<CRespTimeItems*>(data.GetResponseItems());
        pTime->m_iComponents = 1;
        // The hour format 2 with m_nFixedHour at 7 gives the hour part a range of 7 to 7.
        pTime->m_iHourFormat = 2;
        pTime->m_nFixedHour = 7;
    });
    spec.Validate();
    ASSERT_TRUE(Build());
    const std::vector<QStringList> rows = ReadCsv(path);
    // Each component becomes "name min-max", and the list is joined with ", " into a single string
    // to compare.
    const auto bounds = [&](const char* combo) {
        QStringList out;
        for (const QStringList& row : rows)
            if (row.size() == 18 && row[5] == QLatin1String(combo))
                out << row[3] + QLatin1Char(' ') + row[14] + QLatin1Char('-') + row[15];
        return out.join(QStringLiteral(", ")).toStdString();
    };
    // Every unit gets its own keyed range: three digits (0-999) for years as the longest unit,
    // then 0-12 months, 0-4 weeks, 0-31 days, 0-24 hours and 0-60 minutes. The span's own 0-90
    // plays no part.
    EXPECT_EQ(bounds("STAY"), "STAYY 0-999, STAYM 0-12, STAYW 0-4, STAYD 0-31, STAYH 0-24, STAYN 0-60");
    // The year starts at the earliest bound's year, the latest bound reads "Current", and month
    // and day keep their calendar ranges.
    EXPECT_EQ(bounds("BORN"), "BORNY 2000-Current, BORNM 1-12, BORND 1-31");
    EXPECT_EQ(bounds("VISIT"), "VISITY 2024-2024, VISITM 1-12, VISITD 1-31");
    // Unset time bounds give each part its clock range.
    EXPECT_EQ(bounds("WAKE"), "WAKEH 0-23, WAKEM 0-59, WAKES 0-59");
    EXPECT_EQ(bounds("ALARM"), "ALARMH 7-7, ALARMM 0-59");
    // The whole span keeps its own range.
    const QStringList* pStay = Row(rows, 3, QStringLiteral("STAY"));
    ASSERT_NE(pStay, nullptr);
    // The variable's own row still carries the span's range, 0 to 90.
    EXPECT_EQ((*pStay)[14], QStringLiteral("0"));
    EXPECT_EQ((*pStay)[15], QStringLiteral("90"));
}

} // namespace

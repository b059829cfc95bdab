// Tests of how the export reads the warehouse: beside the document, in runs on several threads, it writes
// the same bytes as reading every interview through the document's own records.
#include "ExportFixtures.h"

#include "common/Block.h"
#include "testsupport/FileSizeLimit.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhExport.h"

#include <QDir>
#include <QRegularExpression>

namespace {

using namespace exporttest;

struct ReadCase
{
    UINT nType;
    const char* file;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << "type " << c.nType;
}

// Interviews of both versions, with special answers, texts past ASCII, values
// never stored and notes; one deleted.
void WriteInterviews(CWhDoc& doc, CVekVersDict& std, CVekVersDict& other)
{
    for (UINT k = 0; k < 120; ++k) {
        const LONG n = static_cast<LONG>(k);
        ASSERT_TRUE(WriteInt(doc, k % 10 == 3 ? other : std, 1700000000 + k, [&](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S%1").arg(n % 4));
            PutText(data, kSubj, QStringLiteral("P%1").arg(k));
            if (k % 7 != 2)
                PutNumber(data, kAge, 20 + n % 60);
            else
                data.ReplaceAt(kAge, nullptr, true); // never stored: no block in the file
            Put(data, kIncome, VAL_SET, n * 1234, n * 1234, 100, n * 1234,
                QString::number(n * 12.34, 'f', 2));
            const LONG lDate = DateOf(1950 + n % 50, 1 + n % 12, 1 + n % 28);
            Put(data, kDob, VAL_SET, lDate, lDate, 1, lDate, QStringLiteral("d%1").arg(k));
            const LONG lTime = TimeOf(static_cast<int>(n % 24), static_cast<int>(n % 60), 0);
            Put(data, kStart, VAL_SET, lTime, lTime, 1, lTime, QStringLiteral("t%1").arg(k));
            PutText(data, kRemark, QStringLiteral("r\u00E9ponse %1 \u20AC").arg(k),
                k % 9 == 1 ? QStringLiteral("note %1").arg(k) : QString());
            if (k % 5 == 0)
                Put(data, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, QStringLiteral(".R"));
            else
                PutNumber(data, kQ5, 1 + n % 3);
        }));
    }
    ASSERT_TRUE(doc.DeleteInterview(17, true));
}

// The bytes of an export with the stamps that tell when it ran put to one text.
QByteArray StampFree(const QString& path, UINT nType)
{
    QByteArray bytes = vektest::ReadFile(path);
    if (nType == EXPORT_SPSS17) {
        if (bytes.size() >= 109)
            bytes.replace(92, 17, QByteArray(17, '#'));
        return bytes;
    }
    static const QRegularExpression kStamp(
        QStringLiteral("[0-9]{2}[A-Z]{3}[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2}"));
    QString latin = QString::fromLatin1(bytes);
    latin.replace(kStamp, QStringLiteral("################"));
    return latin.toLatin1();
}

class ExportReadTest : public WarehouseTest, public ::testing::WithParamInterface<ReadCase>
{
protected:
    // Every output of an export of the standard version, stamps aside.
    QList<QByteArray> Outputs(CWhExport& exporter, const char* prefix, WhExportResult& result)
    {
        const ReadCase& c = GetParam();
        // The same name in a folder of its own: SAS names its data set after the file.
        const QString folder = Out(prefix);
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QString::fromLatin1(c.file));
        result = exporter.Export(c.nType, path, WH_SUBSET_DESIGNER);
        QList<QByteArray> files;
        if (!result.bDone)
            return files;
        for (const QString& target : CWhExport::TargetsOf(c.nType, path))
            files << StampFree(target, c.nType);
        return files;
    }

    // The outputs read through the document's own records: a document with a
    // change waiting to be saved is read through them, not beside them.
    QList<QByteArray> ThroughTheDocument(WhExportResult& result)
    {
        m_doc.SetModifiedFlag(true);
        CWhExport exporter(m_doc);
        QList<QByteArray> files = Outputs(exporter, "doc", result);
        m_doc.SetModifiedFlag(false);
        return files;
    }
};

TEST_P(ExportReadTest, EveryThreadCountAndRunLengthWritesTheDocumentsBytes)
{
    Build(WriteInterviews);
    WhExportResult expected;
    const QList<QByteArray> reference = ThroughTheDocument(expected);
    ASSERT_TRUE(expected.bDone) << expected.strReport.toStdString();
    ASSERT_EQ(expected.nNotExported, 12u);
    // Read through the document, the export lets go of the records it loaded
    // itself; reading beside it touches none of them.
    const UINT nLoaded = m_doc.GetLoadedInterviewCount();

    const struct
    {
        UINT nThreads;
        UINT nChunk;
    } kReadings[] = { { 1, 0 }, { 1, 1 }, { 2, 1 }, { 3, 7 }, { 4, 64 }, { 8, 0 }, { 0, 0 }, { 2, 500 } };
    for (const auto& reading : kReadings) {
        SCOPED_TRACE(testing::Message() << reading.nThreads << " threads, runs of " << reading.nChunk);
        CWhExport exporter(m_doc);
        exporter.SetReading(reading.nThreads, reading.nChunk);
        WhExportResult result;
        const QList<QByteArray> files = Outputs(exporter, "side", result);
        ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
        EXPECT_EQ(result.nExported, expected.nExported);
        EXPECT_EQ(result.nNotExported, expected.nNotExported);
        ASSERT_EQ(files.size(), reference.size());
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_TRUE(files[i] == reference[i]) << "output " << i;
    }
    EXPECT_EQ(m_doc.GetLoadedInterviewCount(), nLoaded) << "the document's records stay";
}

TEST_P(ExportReadTest, ThroughTheDocumentOnlyTheRecordsAWindowHeldStay)
{
    Build(WriteInterviews);
    WhExportResult all;
    const QList<QByteArray> reference = ThroughTheDocument(all);
    ASSERT_TRUE(all.bDone) << all.strReport.toStdString();

    // As after an open: no record held but the one a window shows.
    m_doc.UnloadInterviews();
    CVekIntData* pShown = m_doc.GetInterview(1);
    ASSERT_NE(pShown, nullptr);
    WhExportResult result;
    const QList<QByteArray> files = ThroughTheDocument(result);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nExported, all.nExported);
    EXPECT_TRUE(files == reference);
    EXPECT_EQ(m_doc.GetLoadedInterviewCount(), 1u);
    EXPECT_EQ(m_doc.GetInterview(1), pShown) << "the shown record is the same one";
}

TEST_P(ExportReadTest, ADamagedValueLeavesItsInterviewOutEitherWay)
{
    Build(WriteInterviews);
    // The value block of AGE of interview 40 no longer reads.
    CVekIntData* pData = m_doc.GetInterview(40);
    ASSERT_NE(pData, nullptr);
    const DWORD dwOffset = pData->GetOffset(kAge);
    ASSERT_NE(dwOffset, 0u);
    m_doc.DeleteContents();
    QByteArray bytes = vektest::ReadFile(m_path);
    ASSERT_EQ(bytes.mid(dwOffset, 4), vektest::Hex("BD BD 07 B1")) << "a value block";
    for (DWORD i = dwOffset + BLOCK_LEAD_SIZE; i < dwOffset + BLOCK_LEAD_SIZE + 4; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
    ASSERT_TRUE(vektest::WriteFile(m_path, bytes));
    ASSERT_TRUE(m_doc.OnOpenDocument(m_path));

    WhExportResult expected;
    const QList<QByteArray> reference = ThroughTheDocument(expected);
    ASSERT_TRUE(expected.bDone) << expected.strReport.toStdString();
    EXPECT_EQ(expected.nNotExported, 13u);
    // Interview 40 begins a run of 5 and lies in the middle of a run of 7; the
    // kept cases stay in memory, or go to the file case by case.
    const KeptReading kReadings[] = { { 1, 5, 1 << 20 }, { 3, 5, 1 << 20 }, { 3, 7, 1 << 20 }, { 1, 7, 1 }, { 4, 7, 200 } };
    for (const KeptReading& reading : kReadings) {
        SCOPED_TRACE(Describe(reading));
        CWhExport exporter(m_doc);
        ReadAs(exporter, reading);
        WhExportResult result;
        const QList<QByteArray> files = Outputs(exporter, "side", result);
        ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
        EXPECT_EQ(result.nExported, expected.nExported);
        EXPECT_EQ(result.nNotExported, 13u);
        EXPECT_TRUE(files == reference);
    }
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join('|').toStdString();
}

TEST_P(ExportReadTest, BytesAfterTheEndOfTheFileAreNotReportedAgain)
{
    Build(WriteInterviews);
    m_doc.DeleteContents();
    QByteArray bytes = vektest::ReadFile(m_path);
    bytes.append(QByteArray(100, 'z'));
    ASSERT_TRUE(vektest::WriteFile(m_path, bytes));
    ASSERT_TRUE(m_doc.OnOpenDocument(m_path));
    ASSERT_FALSE(m_prompt.Texts().isEmpty()) << "the open says what it discards";
    m_prompt.Reset();

    WhExportResult expected;
    const QList<QByteArray> reference = ThroughTheDocument(expected);
    ASSERT_TRUE(expected.bDone) << expected.strReport.toStdString();
    WhExportResult result;
    CWhExport exporter(m_doc);
    const QList<QByteArray> files = Outputs(exporter, "side", result);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nNotExported, expected.nNotExported);
    EXPECT_TRUE(files == reference);
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join('|').toStdString();
}

TEST_P(ExportReadTest, CasesKeptInMemoryInAFileOrNotAtAllWriteTheSameBytes)
{
    Build(WriteInterviews);
    WhExportResult expected;
    CWhExport reading(m_doc);
    reading.SetKeptCases(0); // the interviews read twice, as a counting format did
    const QList<QByteArray> reference = Outputs(reading, "twice", expected);
    ASSERT_TRUE(expected.bDone) << expected.strReport.toStdString();
    ASSERT_EQ(expected.nNotExported, 12u);

    // Kept in memory up to the limit, in blocks of a quarter of it: 200 bytes
    // send nearly every run to the file, 3000 a few runs at a time; 16 KiB keep
    // them all (some 11 KiB) in memory in several blocks, 1 MiB in one. Read on threads, the
    // runs are made there and kept whole.
    const struct
    {
        qsizetype nPiece;
        bool bNoFolder; // the file cannot be made: the interviews are read again
        UINT nThreads = 1;
        UINT nChunk = 0;
    } kKeeps[] = { { 1, false }, { 200, false }, { 1 << 20, false }, { 1, true }, { 200, false, 3, 5 },
        { 3000, false, 2, 7 }, { 1 << 14, false, 3, 5 }, { 1 << 14, false, 1, 1 }, { 1 << 20, false, 4, 0 },
        { 1 << 20, true, 3, 5 }, { 3000, true, 3, 5 } };
    for (const auto& keep : kKeeps) {
        SCOPED_TRACE(testing::Message()
            << keep.nPiece << " bytes in memory" << (keep.bNoFolder ? ", no folder for the file" : "") << ", "
            << keep.nThreads << " threads, runs of " << keep.nChunk);
        CWhExport exporter(m_doc);
        exporter.SetReading(keep.nThreads, keep.nChunk);
        exporter.SetKeptCases(
            keep.nPiece, keep.bNoFolder ? QDir(Out("none")).filePath(QStringLiteral("missing")) : QString());
        WhExportResult result;
        const QList<QByteArray> files = Outputs(exporter, "kept", result);
        ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
        EXPECT_EQ(result.nExported, expected.nExported);
        EXPECT_EQ(result.nNotExported, expected.nNotExported);
        ASSERT_EQ(files.size(), reference.size());
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_TRUE(files[i] == reference[i]) << "output " << i;
        const QStringList left = QDir(Out("kept")).entryList({ QStringLiteral("vek-export-*") }, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << "the kept cases' file goes with the export: "
                                    << left.join(QLatin1Char(' ')).toStdString();
    }
}

// A month and year: a date whose second part says the month is known.
enum : UINT { kMonthYear = kVarCount, kMonthYearDay, kMonthYearMonth };
constexpr UINT kMonthYears = 30;

// Interviews whose month and year has its second part in two of three.
void WriteMonthYears(CWhDoc& doc, CVekVersDict& std, CVekVersDict&)
{
    const char* names[] = { "MY", "MY_1", "MY_2" };
    for (const char* name : names) {
        CVekVar* pVar = std.AddVar();
        ASSERT_NE(pVar, nullptr);
        pVar->m_strName = QString::fromLatin1(name);
        pVar->m_iType = VARTYPE_NUMERIC;
        pVar->m_dwFlags = VARFLAG_NUMERIC;
        pVar->m_nParseSetting = 12;
    }
    CVekVar* pDate = std.GetVarInfo(kMonthYear);
    pDate->m_iType = VARTYPE_DATE;
    pDate->m_Parts = { kMonthYearDay, kMonthYearMonth };
    std.GetVarInfo(kMonthYearMonth)->m_dwFlags = VARFLAG_TEXT;
    std.GetVarInfo(kMonthYearMonth)->m_iType = 0;
    for (UINT k = 0; k < kMonthYears; ++k) {
        ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k, [&](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("P%1").arg(k));
            const int nMonth = 1 + static_cast<int>(k % 12);
            // The whole month: a range of days, not one day.
            Put(data, kMonthYear, VAL_SET, DateOf(2020, nMonth, 1), DateOf(2020, nMonth, 28), 1,
                DateOf(2020, nMonth, 1), QStringLiteral("%1/2020").arg(nMonth));
            if (k % 3 != 0)
                PutText(data, kMonthYearMonth, QStringLiteral("month %1").arg(nMonth));
        }));
    }
}

class MonthYearReadTest : public WarehouseTest, public ::testing::WithParamInterface<ReadCase>
{
protected:
    QString Export(CWhExport& exporter, const char* name)
    {
        const QString folder = Out(name);
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QString::fromLatin1(GetParam().file));
        const WhExportResult result = exporter.Export(GetParam().nType, path, WH_SUBSET_ALL);
        EXPECT_TRUE(result.bDone) << result.strReport.toStdString();
        EXPECT_EQ(result.nExported, kMonthYears);
        return path;
    }

    // The rows whose MY readstat reads as a date, not as missing.
    QList<int> RowsWithMonthYear(const QString& path)
    {
        const QString csv = path + QStringLiteral(".csv");
        vektest::RunTool(QStringLiteral("readstat"), { path, csv });
        const QList<QByteArray> lines = vektest::ReadFile(csv).trimmed().split('\n');
        QList<int> rows;
        if (lines.isEmpty()) {
            ADD_FAILURE() << "readstat wrote nothing";
            return rows;
        }
        // Stata's names are lower-cased.
        const qsizetype iColumn = lines[0].toUpper().split(',').indexOf(QByteArray("\"MY\""));
        EXPECT_GE(iColumn, 0) << lines[0].toStdString();
        for (qsizetype r = 1; r < lines.size() && iColumn >= 0; ++r) {
            const QList<QByteArray> cells = lines[r].split(',');
            if (iColumn < cells.size() && !cells[iColumn].trimmed().isEmpty())
                rows << static_cast<int>(r - 1);
        }
        return rows;
    }
};

TEST_P(MonthYearReadTest, TheSecondPartIsFoundOnEveryThread)
{
    Build(WriteMonthYears);
    ASSERT_EQ(m_doc.GetStdVersion()->GetVarInfo(kMonthYear)->GetPartCount(), 2);
    // Read twice through the dictionary, the parts find their values through the variable.
    CWhExport twice(m_doc);
    twice.SetKeptCases(0);
    const QString reference = Export(twice, "twice");
    QList<int> expected;
    for (int k = 0; k < static_cast<int>(kMonthYears); ++k)
        if (k % 3 != 0)
            expected << k;
    EXPECT_EQ(RowsWithMonthYear(reference), expected);

    for (const UINT nThreads : { 1u, 3u }) {
        SCOPED_TRACE(testing::Message() << nThreads << " threads");
        CWhExport exporter(m_doc);
        exporter.SetReading(nThreads, 4);
        const QString path = Export(exporter, nThreads == 1 ? "one" : "three");
        EXPECT_EQ(RowsWithMonthYear(path), expected);
        EXPECT_TRUE(StampFree(path, GetParam().nType) == StampFree(reference, GetParam().nType));
    }
}

// Enough interviews, with remarks wide enough, that the cases pass the export
// file's buffer several times over.
void WriteWideRemarks(CWhDoc& doc, CVekVersDict& std, CVekVersDict&)
{
    std.GetVarInfo(kRemark)->m_nParseSetting = 200;
    for (UINT k = 0; k < 1200; ++k) {
        ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k, [&](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("P%1").arg(k));
            PutNumber(data, kAge, static_cast<LONG>(k % 90));
            PutText(data, kRemark, QString(200, QChar(u'a' + static_cast<char16_t>(k % 26))));
        }));
    }
}

using FullDiskReadTest = MonthYearReadTest;

TEST_P(FullDiskReadTest, AFullDiskWhileTheThreadsMakeTheCasesFailsAndKeepsTheEarlierFile)
{
    Build(WriteWideRemarks);
    const QString folder = Out("full");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString::fromLatin1(GetParam().file));
    ASSERT_TRUE(vektest::WriteFile(path, "earlier"));
    CWhExport exporter(m_doc);
    exporter.SetReading(3, 50);
    WhExportResult result;
    {
        // Past the header and the first of the cases.
        vektest::FileSizeLimit limit(96 << 10);
        ASSERT_TRUE(limit.IsSet());
        result = exporter.Export(GetParam().nType, path, WH_SUBSET_ALL);
    }
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("Cannot "))) << result.strReport.toStdString();
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList { QString::fromLatin1(GetParam().file) });
}

INSTANTIATE_TEST_SUITE_P(Formats, FullDiskReadTest,
    ::testing::Values(ReadCase { EXPORT_SPSS17, "OUT.SAV" }, ReadCase { EXPORT_STATA, "OUT.DTA" },
        ReadCase { EXPORT_SAS_XPORT, "OUT.XPT" }));

INSTANTIATE_TEST_SUITE_P(Formats, MonthYearReadTest,
    ::testing::Values(ReadCase { EXPORT_SPSS17, "OUT.SAV" }, ReadCase { EXPORT_STATA, "OUT.DTA" }));

INSTANTIATE_TEST_SUITE_P(Formats, ExportReadTest,
    ::testing::Values(ReadCase { EXPORT_TEXT, "OUT.TXT" }, ReadCase { EXPORT_COMMENTS, "NOTES.TXT" },
        ReadCase { EXPORT_SPSS17, "OUT.SAV" }, ReadCase { EXPORT_STATA, "OUT.DTA" },
        ReadCase { EXPORT_SAS_XPORT, "OUT.XPT" }, ReadCase { EXPORT_SAS_XML, "OUT.XML" },
        ReadCase { EXPORT_ACCESS_FLAT, "OUT.DB" }));

} // namespace

// Tests of the Stata export: missing codes, storage types and formats, the file's bytes against the format
// 114 layout, the value-label tables, the limits, and the dataset read back by pandas and by readstat.
#include "ExportFixtures.h"

#include "common/ExclusionList.h"
#include "common/ExportItems.h"
#include "platform/File.h"
#include "testsupport/FileSizeLimit.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportStata.h"
#include "warehouse/WhExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

using namespace exporttest;

// ---- hand-written layout pieces ----

QByteArray LE(std::uint64_t value, int nBytes)
{
    // Byte i takes bits 8i to 8i+7 of the value, so the lowest byte comes first. For example,
    // LE(8, 2) gives "08 00" and LE(2, 4) gives "02 00 00 00", as in the expected header.
    QByteArray bytes;
    for (int i = 0; i < nBytes; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray Long(std::int32_t l)
{
    // The cast to unsigned keeps a negative long's two's-complement bits. For example, -9 becomes
    // 0xFFFFFFF7 and is written as "F7 FF FF FF".
    return LE(static_cast<std::uint32_t>(l), 4);
}

QByteArray Double(double d)
{
    // The double's eight bytes are copied as an integer so that LE can lay them out low byte
    // first. For example, 1.0, whose bits are 0x3FF0000000000000, becomes "00 00 00 00 00 00 F0
    // 3F".
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return LE(bits, 8);
}

QByteArray Field(const QByteArray& text, int nSize)
{
    // Pads the text with NULs to nSize bytes, the way the format's fixed-width fields are filled.
    // For example, Field("q5", 33) is the 2 name bytes followed by 31 NULs. The text must be no
    // longer than nSize.
    return text + QByteArray(nSize - text.size(), '\0');
}

std::int32_t ReadLong(const QByteArray& bytes, qsizetype nAt)
{
    std::uint32_t v = 0;
    // Builds the value from the highest byte at nAt+3 down to nAt, so the bytes are read
    // little-endian as LE writes them. The final cast makes "F7 FF FF FF" read back as -9.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes[nAt + i]);
    return static_cast<std::int32_t>(v);
}

QByteArray CString(const QByteArray& field)
{
    // A field without any NUL is returned whole. This is the case for a name or label that fills
    // its field to the last byte.
    const qsizetype n = field.indexOf('\0');
    return n < 0 ? field : field.left(n);
}

QStringList FolderEntries(const QString& folder)
{
    // Lists plain and hidden files by name, so two listings taken before and after an export
    // compare equal only when no file, temporary or not, was added or removed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The parts of a format 114 file, read by its documented layout.
struct DtaFile
{
    // These counts and fields are filled by the constructor, and the lists hold one raw
    // fixed-width field per variable, NULs included.
    int nVars = 0;
    std::int32_t nObs = 0;
    QByteArray types;
    QList<QByteArray> names, formats, labelNames, varLabels;
    qsizetype nDataStart = 0;
    qsizetype nRecordSize = 0;
    // value-label tables in file order: name -> (value, label) pairs
    QList<QPair<QByteArray, QList<QPair<std::int32_t, QByteArray>>>> tables;

    // Walks the file in layout order: header, type bytes, names, sort list, formats, label names,
    // variable labels, five more bytes, the records, and then the value-label tables until the
    // end.
    explicit DtaFile(const QByteArray& bytes)
    {
        // The variable count is a 2-byte little-endian number at offset 4. The 32,767-variable
        // test reads the same two bytes as "FF 7F".
        nVars = static_cast<std::uint8_t>(bytes[4]) | (static_cast<std::uint8_t>(bytes[5]) << 8);
        nObs = ReadLong(bytes, 6);
        // The 4 leading bytes, the 2-byte variable count and the 4-byte record count make 10
        // bytes, followed by an 81-byte dataset label and an 18-byte timestamp. The type bytes
        // therefore start at offset 109.
        qsizetype at = 10 + 81 + 18;
        types = bytes.mid(at, nVars);
        at += nVars;
        const auto fields = [&](QList<QByteArray>& list, int nSize) {
            for (int i = 0; i < nVars; ++i, at += nSize)
                list << bytes.mid(at, nSize);
        };
        fields(names, 33);
        // Skips the sort list of 2-byte entries, one per variable plus one. With 8 variables that
        // is the 18 NULs of the expected file.
        at += 2 * (nVars + 1);
        fields(formats, 49);
        fields(labelNames, 33);
        fields(varLabels, 81);
        // Skips the 5 bytes between the variable labels and the records, which the expected file
        // fills with NULs.
        at += 5;
        nDataStart = at;
        // A record's width sums 8 bytes for type 255, 4 for type 253, and otherwise the type byte
        // itself as a string's width. For example, 12+12+4+8+4+8+20+4 is 72 for the eight typed
        // variables.
        for (const char t : types) {
            const auto u = static_cast<std::uint8_t>(t);
            nRecordSize += u == 255 ? 8 : u == 253 ? 4 : u;
        }
        at += nRecordSize * nObs;
        // Each table starts with a 4-byte length, so parsing stops once fewer than 4 bytes remain.
        while (at + 4 <= bytes.size()) {
            const std::int32_t len = ReadLong(bytes, at);
            // The table's name is a 33-byte NUL-padded field that follows the length, and 3 more
            // bytes follow before the entry count.
            const QByteArray name = CString(bytes.mid(at + 4, 33));
            const qsizetype table = at + 4 + 33 + 3;
            const std::int32_t n = ReadLong(bytes, table);
            const std::int32_t txtlen = ReadLong(bytes, table + 4);
            QList<QPair<std::int32_t, QByteArray>> entries;
            // The label texts start after the entry count, the text length, n 4-byte offsets and n
            // 4-byte values. That is table + 8 + 8n.
            const qsizetype text = table + 8 + 8 * n;
            // Entry k takes its value from the k-th slot of the values array and its label from
            // the text area at the k-th offset. The label is read up to its NUL.
            for (std::int32_t k = 0; k < n; ++k)
                entries.append({ ReadLong(bytes, table + 8 + 4 * (n + k)),
                    CString(bytes.mid(text + ReadLong(bytes, table + 8 + 4 * k))) });
            // The length covers the two counts, both arrays and the texts. For example, 4 entries
            // with 28 text bytes give 8 + 32 + 28 = 68.
            EXPECT_EQ(len, 8 * n + txtlen + 8);
            tables.append({ name, entries });
            // The length is counted from the entry count, not from the length field, so the next
            // table starts len bytes after table.
            at = table + len;
        }
        // Any bytes left over after the last table, or a table whose length runs past the end,
        // show up here as a mismatch.
        EXPECT_EQ(at, bytes.size()) << "the tables end the file";
    }
};

// ---- missing codes ----

TEST(StataCodes, LongsAndDoubleBitPatterns)
{
    // Each code maps to a long and to a double bit pattern. "." is 2147483621, and ".a" to ".z"
    // add 1 to 26 to it, so ".z" reaches 2147483647. The double adds the letter's number at bit
    // 40, so ".z" adds 0x1A there. A plain number stands for itself.
    const struct
    {
        const char* code;
        std::int32_t lLong;
        std::uint64_t qDouble;
    } cases[] = {
        { ".", 2147483621, 0x7FE0000000000000ULL },
        { ".a", 2147483622, 0x7FE0010000000000ULL },
        { ".b", 2147483623, 0x7FE0020000000000ULL },
        { ".z", 2147483647, 0x7FE01A0000000000ULL },
        { ".x", 2147483645, 0x7FE0180000000000ULL },
        { "-9", -9, 0xC022000000000000ULL }, // -9.0
        { "0", 0, 0 },
    };
    for (const auto& c : cases) {
        // Names the failing code in the test output, since the loop shares one test.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CExportStata::ToMissLong(QString::fromLatin1(c.code)), c.lLong);
        EXPECT_EQ(CExportStata::ToMissDouble(QString::fromLatin1(c.code)), c.qDouble);
    }
}

// ---- storage types and display formats ----

TEST(StataDescriptors, StorageTypesAndFormats)
{
    // Each case changes one variable of a fresh dictionary and gives the expected storage type
    // byte and display format. The locale defaults to 0x0409 unless the case gives one.
    const struct
    {
        const char* name;
        UINT nVar;
        std::function<void(CVekVar&)> change;
        int nType;
        const char* format;
        DWORD dwLCID = 0x0409;
    } cases[] = {
        { "whole number", kAge, [](CVekVar&) {}, 253, "%14.6g" },
        { "two decimals", kIncome, [](CVekVar&) {}, 255, "%14.2fc" },
        { "decimal comma", kIncome, [](CVekVar&) {}, 255, "%14,2fc", 0x0407 },
        { "date", kDob, [](CVekVar&) {}, 253, "%td" },
        { "date of two parts", kDob,
            [](CVekVar& v) {
                // Gives the date two part variables, and the expected format then spells the month
                // and the four-digit year.
                v.m_Parts = { kAge, kQ5 };
            },
            253, "%tdmonCCYY" },
        { "time", kStart, [](CVekVar&) {}, 255, "%tcHH:MM:SS" },
        { "text of 20", kRemark, [](CVekVar&) {}, 20, "%-20s" },
        { "text of 300", kRemark, [](CVekVar& v) { v.m_nParseSetting = 300; }, 244, "%-244s" },
        { "short text widened to 9", kRemark, [](CVekVar& v) { v.m_nParseSetting = 3; }, 9, "%-9s" },
        { "calculation", kAge,
            [](CVekVar& v) {
                // The case named "calculation" sets these two fields and expects the 8-byte type
                // 255 for the whole-number age.
                v.m_dwFlags |= 0x80000000;
                v.m_nAutoKind = 7;
            },
            255, "%14.6g" },
        { "range reaches the missing codes", kAge, [](CVekVar& v) { v.m_lMax = 2147483621; }, 255, "%14.6g" },
        { "range at the largest long", kAge, [](CVekVar& v) { v.m_lMax = 2147483620; }, 253, "%14.6g" },
        { "no upper limit", kAge, [](CVekVar& v) { v.m_lMax = VARLIMIT_NONE; }, 255, "%14.6g" },
        { "range below the smallest long", kAge, [](CVekVar& v) { v.m_lMin = INT32_MIN; }, 255, "%14.6g" },
        { "a stored refusal code out of reach", kQ5, [](CVekVar& v) { v.m_lMaxRef = 2147483640; }, 255,
            "%14.6g" },
        { "part of a date", kAge, [](CVekVar& v) { v.m_iCombo = kDob; }, 253, "%10.6g" },
    };
    // Each case builds its own dictionary, so one case's change does not carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pDict = MakeDict(1, c.dwLCID);
        CVekVar* pVar = pDict->GetVarInfo(c.nVar);
        c.change(*pVar);
        CExportItems items;
        // The writer gets code page 1252 and the case's locale, and Initialize must succeed before
        // StorageType and DisplayFormat are asked.
        CExportStata writer(items, 1, 1252, c.dwLCID);
        ASSERT_TRUE(writer.Initialize());
        EXPECT_EQ(writer.StorageType(*pVar), c.nType);
        EXPECT_EQ(writer.DisplayFormat(*pVar).toStdString(), c.format);
    }
}

// A chosen numeric code also has to fit in a long. 2147483630 lies above the "." code 2147483621,
// where a long's values are missing codes, so the variable becomes type 255. A code of -99 keeps
// type 253.
TEST(StataDescriptors, ChosenNumericCodesOutOfALongsReachMakeADouble)
{
    auto pDict = MakeDict(1);
    CExportItems items;
    // The codes are only used in EXPORT_SPECIAL_CODES mode, so the mode is set along with the
    // chosen Don't Know code.
    items.InitData();
    items.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    items.m_strStataCodes[EXPORT_DK] = QStringLiteral("2147483630");
    CExportStata writer(items, 1, 1252, 0x0409);
    EXPECT_EQ(writer.StorageType(*pDict->GetVarInfo(kAge)), 255);
    items.m_strStataCodes[EXPORT_DK] = QStringLiteral("-99");
    // A fresh writer is built from the changed items for the second code.
    CExportStata writer2(items, 1, 1252, 0x0409);
    EXPECT_EQ(writer2.StorageType(*pDict->GetVarInfo(kAge)), 253);
}

// In a double-byte code page a string's width counts two bytes a character, and a cut never splits one.
TEST(StataCodePages, DoubleByteTextsAreCutBetweenCharacters)
{
    // Uses language 0x0411, written below in code page 932, where each character in the test takes
    // two bytes.
    auto pDict = MakeDict(1, 0x0411);
    // A width of 9 characters gives a string type of 18 bytes.
    pDict->GetVarInfo(kRemark)->m_nParseSetting = 9;
    // The label is 1 + 40×2 = 81 bytes, one more than the 80 a label holds. A 40th character would
    // be cut in half, so only 39 are kept, which makes 79 bytes.
    pDict->GetVarInfo(kAge)->m_strText11 = u'x' + QString(40, u'\u65E5');
    BlankInterview blank(*pDict);
    CVekIntData& data = blank.data;
    // The answer is 1 + 9×2 = 19 bytes against an 18-byte field. Eight characters fit in 17 bytes,
    // and a NUL fills the last byte.
    PutText(data, kRemark, u'x' + QString(9, u'\u65E5'));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sjis.dta"));
    CExportItems items;
    CExportStata writer(items, 128, 932, 0x0411);
    // The calls must run in this order. The && stops at the first one that fails, and that call's
    // error message is printed.
    ASSERT_TRUE(writer.Initialize() && writer.OpenFile(path) && writer.WriteDictionary(pDict.get(), nullptr)
        && writer.WriteValues(pDict.get(), nullptr) && writer.CloseFile())
        << writer.GetErrorMessage().toStdString();
    const QByteArray bytes = vektest::ReadFile(path);
    const DtaFile dta(bytes);
    EXPECT_EQ(static_cast<std::uint8_t>(dta.types[6]), 18);
    EXPECT_EQ(CString(dta.formats[6]), QByteArray("%-9s"));
    QByteArray kanji;
    for (int i = 0; i < 39; ++i)
        kanji += vektest::Hex("93 FA");
    EXPECT_EQ(vektest::Dump(CString(dta.varLabels[2])), vektest::Dump("x" + kanji)) << "79 of 80 bytes";
    // site 24, subj 24, age 4, income 8, dob 4, start 8, then the remark's 18 bytes.
    EXPECT_EQ(vektest::Dump(bytes.mid(dta.nDataStart + 72, 18)), vektest::Dump("x" + kanji.left(16) + '\0'));
}

// A version whose texts are Unicode has no character set of its own: its texts
// go in the code page of its language, and in UTF-8 when the language has none,
// so that no character of the answers, labels or value labels is lost.
TEST(StataCodePages, UnicodeTextsTakeTheirLanguagesCodePage)
{
    // Each row gives a text, its language and the bytes expected in the file. The last row's
    // language has no code page, so its UTF-8 bytes are expected unchanged.
    const struct
    {
        DWORD dwLCID;
        const char* text; // UTF-8
        const char* bytes; // as written
    } rows[] = {
        { 0x0409, "caf\xC3\xA9", "63 61 66 E9" },
        { 0x0419, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "CC EE F1 EA E2 E0" },
        { 0x0408, "\xCE\xB1\xCE\xB2", "E1 E2" },
        { 0x0411, "\xE6\x97\xA5\xE6\x9C\xAC", "93 FA 96 7B" },
        { 0x0439, "\xE0\xA4\xA8\xE0\xA4\xAE", "E0 A4 A8 E0 A4 AE" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.dwLCID);
        const QString text = QString::fromUtf8(row.text);
        const QByteArray bytes = vektest::Hex(row.bytes);
        auto pDict = MakeDict(1, row.dwLCID);
        pDict->GetVarInfo(kQ5)->m_strText11 = text;
        pDict->GetVarInfo(kQ5)->m_Labels[0] = text;
        BlankInterview blank(*pDict);
        PutText(blank.data, kRemark, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unicode.dta"));
        CExportItems items;
        // Code page 0 is passed, so the writer itself must choose the code page from the language.
        CExportStata writer(items, 1, 0, row.dwLCID);
        ASSERT_TRUE(writer.Initialize() && writer.OpenFile(path)
            && writer.WriteDictionary(pDict.get(), nullptr) && writer.WriteValues(pDict.get(), nullptr)
            && writer.CloseFile())
            << writer.GetErrorMessage().toStdString();
        const QByteArray file = vektest::ReadFile(path);
        const DtaFile dta(file);
        // Called directly on the dictionary, the writer writes all 9 of its variables. Through the
        // driver only 8 are written.
        ASSERT_EQ(dta.nVars, 9);
        // Adds up the widths of the first six variables to find where the remark's field starts in
        // the first record.
        qsizetype nAt = dta.nDataStart;
        for (int v = 0; v < 6; ++v) {
            const auto t = static_cast<std::uint8_t>(dta.types[v]);
            nAt += t == 255 ? 8 : t == 253 ? 4 : t;
        }
        // The field is read at its type's width and cut at the NUL, since a shorter text is
        // NUL-padded.
        EXPECT_EQ(vektest::Dump(CString(file.mid(nAt, static_cast<std::uint8_t>(dta.types[6])))),
            vektest::Dump(bytes))
            << "the answer";
        EXPECT_EQ(vektest::Dump(CString(dta.varLabels[7])), vektest::Dump(bytes)) << "the variable label";
        ASSERT_EQ(dta.tables.size(), 1);
        EXPECT_EQ(vektest::Dump(dta.tables[0].second[0].second), vektest::Dump(bytes)) << "the value label";
    }
}

// ---- the whole file through the export driver ----

class StataExportTest : public WarehouseTest
{
protected:
    // Writes two interviews in the standard version and one in the other version between them. The
    // export should write 2 records and report 1 as not exported.
    void BuildTyped()
    {
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict& other) {
            ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
                // The quotes are written as they are. The text is cut to the remark's 20 bytes,
                // which end exactly at the closing quote.
                PutFirstTyped(data, QStringLiteral("He said \"yes, twice\" then left"));
            }));
            // Another version's interview is not written and not counted.
            ASSERT_TRUE(
                WriteInt(doc, other, 1700000002, [](CVekIntData& data) { PutNumber(data, kAge, 7); }));
            ASSERT_TRUE(WriteInt(doc, std, 1700000001, [](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S2"));
                PutText(data, kSubj, QStringLiteral("B2"));
                // The stored value -250 with a scale of 100 is written as the double -2.5.
                Put(data, kIncome, VAL_SET, -250, -250, 100, -250, QStringLiteral("-2.50"));
                PutText(data, kRemark, QStringLiteral("line2, \u00E9"));
                PutNumber(data, kQ5, 3);
            }));
        });
    }

    WhExportResult Export(const QString& path)
    {
        // Every test here exports the designer's subset of variables to the given path.
        return CWhExport(m_doc).Export(EXPORT_STATA, path, WH_SUBSET_DESIGNER);
    }
};

TEST_F(StataExportTest, BytesFollowTheFormat114Layout)
{
    BuildTyped();
    // In codes mode, special answers become Stata missing codes. The refused Q5 becomes ".b".
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES; // Stata codes .a .b .c .d .
    const QString path = Out("wave1.dta");
    const WhExportResult result = Export(path);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    // Only the standard version's two interviews are written. The other version's one is counted
    // apart.
    EXPECT_EQ(result.nExported, 2u);
    EXPECT_EQ(result.nNotExported, 1u);
    EXPECT_TRUE(
        result.strReport.startsWith(QStringLiteral("2 interview(s) have been exported to %1.").arg(path)))
        << result.strReport.toStdString();

    // The header's first 4 bytes, then 8 variables as 2 bytes and 2 records as 4 bytes, then an
    // all-NUL 81-byte label and 18-byte timestamp.
    QByteArray expected = vektest::Hex("72 02 01 01") + LE(8, 2) + LE(2, 4) + QByteArray(81 + 18, '\0');
    // One type byte per variable: 12, 12, 253, 255, 253, 255, 20 and 253. These match the record
    // widths.
    expected += vektest::Hex("0C 0C FD FF FD FF 14 FD");
    for (const char* name : { "site", "subj", "age", "income", "dob", "start", "remark", "q5" })
        expected += Field(name, 33);
    // The sort list is 2 × (8 + 1) NUL bytes.
    expected += QByteArray(18, '\0');
    for (const char* format :
        { "%-12s", "%-12s", "%14.6g", "%14.2fc", "%td", "%tcHH:MM:SS", "%-20s", "%14.6g" })
        expected += Field(format, 49);
    // Only q5 has value labels, so only its label-name field is filled.
    for (const char* name : { "", "", "", "", "", "", "", "L_q5" })
        expected += Field(name, 33);
    for (const char* label : { "Site", "Subject", "Age in years", "Income", "Date of birth", "Start time",
             "Any remark", "Rating <1-5>" })
        expected += Field(label, 81);
    // These are the five NUL bytes between the labels and the first record.
    expected += QByteArray(5, '\0');
    // Record 1: Q5 refused is ".b"; the date counts days from 1 January 1960, the time milliseconds.
    expected += Field("S1", 12) + Field("A1", 12) + Long(42) + Double(1234.56) + Long(23442)
        + Double(47100000.0) + QByteArray("He said \"yes, twice\"") + Long(2147483623);
    // Record 2: no age and no date are "." as longs, no time "." as a double.
    expected += Field("S2", 12) + Field("B2", 12) + Long(2147483621) + Double(-2.5) + Long(2147483621)
        + vektest::Hex("00 00 00 00 00 00 E0 7F") + Field("line2, \xE9", 20) + Long(3);
    // The one table: len, name, 3 bytes, n, txtlen, offsets, values, texts.
    expected += Long(8 * 4 + 28 + 8) + Field("L_q5", 33) + QByteArray(3, '\0') + Long(4) + Long(28) + Long(0)
        + Long(5) + Long(10) + Long(20) + Long(1) + Long(2) + Long(3) + Long(8)
        + QByteArray("Poor\0Fair\0Good <ok>\0Refused\0", 28);
    // The size is checked first, so the byte loop below stays in range. The loop stops at the
    // first differing offset and shows 16 bytes from there.
    const QByteArray bytes = vektest::ReadFile(path);
    ASSERT_EQ(bytes.size(), expected.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], expected[i])
            << "first difference at offset " << i << ": " << vektest::Dump(bytes.mid(i, 16));
}

TEST_F(StataExportTest, UpperCaseNamesAndQuestionNumbersInLabels)
{
    BuildTyped();
    // The letter case and the first option turn names to upper case and put question numbers
    // before the labels, as the results show.
    m_doc.m_ExportItems.m_iLetterCase = 1;
    m_doc.m_ExportItems.m_iOptions[0] = 1;
    m_doc.GetStdVersion()->GetVarInfo(kQ5)->m_strName = QStringLiteral("Q5b");
    // "3: " plus 100 letters is cut to the label's 80 bytes, leaving 77 letters.
    m_doc.GetStdVersion()->GetVarInfo(kAge)->m_strText11 = QString(100, u'x');
    const QString path = Out("upper.dta");
    ASSERT_TRUE(Export(path).bDone);
    const DtaFile dta(vektest::ReadFile(path));
    EXPECT_EQ(CString(dta.names[7]), QByteArray("Q5B"));
    EXPECT_EQ(CString(dta.labelNames[7]), QByteArray("L_Q5B"));
    EXPECT_EQ(CString(dta.varLabels[7]), QByteArray("8: Rating <1-5>"));
    EXPECT_EQ(CString(dta.varLabels[2]), QByteArray("3: ") + QByteArray(77, 'x')) << "cut to 80 bytes";
    ASSERT_EQ(dta.tables.size(), 1);
    EXPECT_EQ(dta.tables[0].first, QByteArray("L_Q5B"));
}

TEST_F(StataExportTest, RecodeModesOfASpecialAnswer)
{
    // One interview has three answers, each with its own range and special flag. Each export mode
    // is then read back from the same record.
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            Put(data, kQ5, VAL_SET | VAL_DK, 9, 9, 1, 9, QString()); // long
            Put(data, kIncome, VAL_SET | VAL_NA, 100, 300, 100, 7, QString()); // double, 1.00 to 3.00
            Put(data, kStart, VAL_SET, 100, 160, 1, 100, QString()); // a time known within a minute
        }));
    });
    // Per mode, the bytes expected for q5 (a long), income (a double) and start (a double in
    // milliseconds). The start range 100 to 160 gives 100000, 160000 and a middle of 130000.
    const struct
    {
        int iMode;
        QByteArray q5, income, start;
    } cases[] = {
        { EXPORT_SPECIAL_INTEGER, Long(9), Double(7), Double(100000) },
        { EXPORT_SPECIAL_NOTHING, Long(2147483621), vektest::Hex("00 00 00 00 00 00 E0 7F"),
            vektest::Hex("00 00 00 00 00 00 E0 7F") },
        { EXPORT_SPECIAL_BOTTOM, Long(9), Double(1), Double(100000) },
        { EXPORT_SPECIAL_TOP, Long(9), Double(3), Double(160000) },
        { EXPORT_SPECIAL_MIDDLE, Long(9), Double(2), Double(130000) },
        // Don't Know ".a", Not Applicable "-7"; the time range is no special answer: ".", "Missing".
        { EXPORT_SPECIAL_CODES, Long(2147483622), Double(-7), vektest::Hex("00 00 00 00 00 00 E0 7F") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iMode);
        // The same file is overwritten in each pass. The Not Applicable code -7 only shows in
        // codes mode.
        m_doc.m_ExportItems.m_iSpecialMode = c.iMode;
        m_doc.m_ExportItems.m_strStataCodes[EXPORT_NA] = QStringLiteral("-7");
        const QString path = Out("modes.dta");
        ASSERT_TRUE(Export(path).bDone);
        const QByteArray bytes = vektest::ReadFile(path);
        const DtaFile dta(bytes);
        ASSERT_EQ(dta.nObs, 1);
        // site 12, subj 12, age 4, income 8, dob 4, start 8, remark 20, q5 4
        const QByteArray record = bytes.mid(dta.nDataStart, dta.nRecordSize);
        EXPECT_EQ(vektest::Dump(record.mid(28, 8)), vektest::Dump(c.income));
        EXPECT_EQ(vektest::Dump(record.mid(40, 8)), vektest::Dump(c.start));
        EXPECT_EQ(vektest::Dump(record.mid(68, 4)), vektest::Dump(c.q5));
    }
}

TEST_F(StataExportTest, NoLiveInterviewsGiveNoRecordsButTheTables)
{
    BuildTyped();
    // Marks every interview as deleted, the other version's one included.
    for (UINT i = 0; i < m_doc.GetIntCount(); ++i)
        m_doc.GetIntEntry(i)->m_dwAttributeB |= INTSTATUS_DELETED;
    const QString path = Out("empty.dta");
    const WhExportResult result = Export(path);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nExported, 0u);
    const QByteArray bytes = vektest::ReadFile(path);
    // The record count at offset 6 is zero, and the value-label tables still follow the header.
    EXPECT_EQ(bytes.mid(6, 4), Long(0));
    const DtaFile dta(bytes);
    ASSERT_EQ(dta.tables.size(), 1);
    EXPECT_EQ(dta.tables[0].first, QByteArray("L_q5"));
}

TEST_F(StataExportTest, TheCountIsOfTheRecordsWrittenWhenAnInterviewDoesNotRead)
{
    BuildTyped();
    // The first interview's record can no longer be found in the file.
    m_doc.UnloadInterview(0);
    // The first interview is unloaded so it has to be read again. Its offset now points outside
    // the file, so the read fails. The header's count must then match the one record written,
    // which is S2.
    m_doc.GetIntEntry(0)->m_dwOffset = 0x7FFFFF00;
    const QString path = Out("short.dta");
    const WhExportResult result = Export(path);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nExported, 1u);
    const QByteArray bytes = vektest::ReadFile(path);
    const DtaFile dta(bytes);
    EXPECT_EQ(dta.nObs, 1);
    EXPECT_EQ(bytes.mid(dta.nDataStart, 2), QByteArray("S2"));
}

TEST_F(StataExportTest, TooManyVariablesAreRefusedBeforeAnyFile)
{
    BuildTyped();
    CVekVersDict* pDict = m_doc.GetStdVersion();
    // The loop stops at 32,769 variables. The designer's hidden one is left out, which leaves
    // 32,768 to write.
    while (pDict->GetVarCount() < 32768 + 1) { // the designer's hidden variable is left out
        CVekVar* pVar = pDict->AddVar();
        ASSERT_NE(pVar, nullptr);
        pVar->m_strName = QStringLiteral("V%1").arg(pDict->GetVarCount());
        pVar->m_iType = VARTYPE_NUMERIC;
        pVar->m_dwFlags = VARFLAG_NUMERIC;
    }
    // The folder is listed before the export so the test can show that the refusal leaves no file,
    // not even a partial one.
    const QStringList before = FolderEntries(m_dir.path());
    WhExportResult result = Export(Out("wide.dta"));
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.contains(QStringLiteral("32768 variables")))
        << result.strReport.toStdString();
    EXPECT_EQ(FolderEntries(m_dir.path()), before);

    // Clearing the last variable's flags leaves it out, and 32,767 variables are written. The
    // header's variable count reads "FF 7F".
    pDict->GetVarInfo(pDict->GetVarCount() - 1)->m_dwFlags = 0; // 32,767 are written
    result = Export(Out("wide.dta"));
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(vektest::ReadFile(Out("wide.dta")).mid(4, 2), vektest::Hex("FF 7F"));
}

TEST_F(StataExportTest, NamesThatMeetOnceCasedAreRefusedBeforeAnyFile)
{
    BuildTyped();
    // Q5 renamed "Age" and the existing "AGE" both become "age" in lower case, so the export is
    // refused before any file is made.
    m_doc.GetStdVersion()->GetVarInfo(kQ5)->m_strName = QStringLiteral("Age");
    const QStringList before = FolderEntries(m_dir.path());
    WhExportResult result = Export(Out("twice.dta"));
    EXPECT_FALSE(result.bDone);
    EXPECT_EQ(result.strReport,
        QStringLiteral("Cannot create Stata file:  the variables AGE and Age are both named "
                       "\"age\" in a Stata dataset.  Leave one of them out of the subset."));
    EXPECT_EQ(FolderEntries(m_dir.path()), before);
    // Cut to 32 characters, two long names meet as well.
    m_doc.GetStdVersion()->GetVarInfo(kQ5)->m_strName = QString(33, u'X') + u'1';
    m_doc.GetStdVersion()->GetVarInfo(kAge)->m_strName = QString(33, u'X') + u'2';
    result = Export(Out("twice.dta"));
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.contains(QStringLiteral("\"") + QString(32, u'x') + u'"'))
        << result.strReport.toStdString();
    EXPECT_EQ(FolderEntries(m_dir.path()), before);
}

TEST_F(StataExportTest, FailuresLeaveNoFileAndSayWhy)
{
    BuildTyped();
    // The folder does not exist, so the file cannot be opened and the report gives the reason.
    const WhExportResult result = Export(m_dir.filePath(QStringLiteral("no/such/folder/x.dta")));
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("Cannot create Stata file:  ")))
        << result.strReport.toStdString();

    CExportItems items;
    CExportStata writer(items, 1, 1252, 0x0409);
    ASSERT_TRUE(writer.Initialize());
    // WriteDictionary and WriteValues both fail when OpenFile has not been called.
    EXPECT_FALSE(writer.WriteDictionary(m_doc.GetStdVersion(), nullptr));
    EXPECT_EQ(writer.GetErrorMessage(), QStringLiteral("Stata file must be open to perform this function."));
    EXPECT_FALSE(writer.WriteValues(m_doc.GetStdVersion(), nullptr));

    // Abandoned after the dictionary: the earlier file stays and no temporary file is left.
    const QString path = Out("kept.dta");
    // A file already at the path lets the test show that an abandoned export leaves it unchanged.
    ASSERT_TRUE(vektest::WriteFile(path, "earlier"));
    const QStringList before = FolderEntries(m_dir.path());
    {
        // The writer is destroyed after writing the dictionary, without CloseFile.
        CExportStata abandoned(items, 1, 1252, 0x0409);
        ASSERT_TRUE(abandoned.Initialize() && abandoned.OpenFile(path)
            && abandoned.WriteDictionary(m_doc.GetStdVersion(), nullptr));
    }
    EXPECT_EQ(FolderEntries(m_dir.path()), before);
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier"));
}

using vektest::FileSizeLimit;

TEST_F(StataExportTest, AFullDiskReportsAndKeepsTheEarlierFile)
{
    BuildTyped();
    const QString path = Out("full.dta");
    ASSERT_TRUE(vektest::WriteFile(path, "earlier export"));
    const QStringList before = FolderEntries(m_dir.path());
    WhExportResult result;
    {
        // The size limit is scoped to the export alone, so the checks that follow can read the
        // folder and the earlier file.
        FileSizeLimit limit(200);
        result = Export(path);
    }
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("Cannot create Stata file:  ")))
        << result.strReport.toStdString();
    EXPECT_EQ(FolderEntries(m_dir.path()), before);
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier export"));
}

// ---- value-label tables ----

class StataLabelTest : public ::testing::Test
{
protected:
    // Adds a numeric variable with the given codes and labels. With none given, the variable has
    // no value labels.
    CVekVar* Add(const QString& name, std::vector<UINT> codes = {}, std::vector<QString> labels = {})
    {
        CVekVar* pVar = m_dict.AddVar();
        pVar->m_strName = name;
        pVar->m_iType = VARTYPE_NUMERIC;
        pVar->m_dwFlags = VARFLAG_NUMERIC;
        pVar->m_Codes = std::move(codes);
        pVar->m_Labels = std::move(labels);
        return pVar;
    }

    // Writes only the dictionary, so the record count is 0 and the tables follow the header
    // directly. EXPECT_TRUE is used because gtest's ASSERT macros need a function that returns
    // void.
    DtaFile Write(const CExportItems& items = CExportItems())
    {
        const QString path = m_dir.filePath(QStringLiteral("labels.dta"));
        CExportStata writer(items, 1, 1252, 0x0409);
        EXPECT_TRUE(writer.Initialize() && writer.OpenFile(path) && writer.WriteDictionary(&m_dict, nullptr)
            && writer.CloseFile())
            << writer.GetErrorMessage().toStdString();
        return DtaFile(vektest::ReadFile(path));
    }

    QTemporaryDir m_dir;
    CVekVersDict m_dict;
};

TEST_F(StataLabelTest, IdenticalListsShareTheFirstTableAndTablesAreWrittenInReverse)
{
    // B and C have the same codes and labels, so they share B's table. D differs only in the case
    // of one label and gets its own. E has no labels. F has the same labels under other codes and
    // gets its own.
    const std::vector<QString> yesNo = { QStringLiteral("Yes"), QStringLiteral("No") };
    Add(QStringLiteral("A"), { 1, 2, 3 }, { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") });
    Add(QStringLiteral("B"), { 1, 2 }, yesNo);
    Add(QStringLiteral("C"), { 1, 2 }, yesNo);
    Add(QStringLiteral("D"), { 1, 2 }, { QStringLiteral("Yes"), QStringLiteral("no") }); // case differs
    Add(QStringLiteral("E"));
    Add(QStringLiteral("F"), { 2, 1 }, yesNo); // same labels, other codes
    const DtaFile dta = Write();
    QList<QByteArray> names;
    for (const QByteArray& field : dta.labelNames)
        names << CString(field);
    EXPECT_EQ(names, (QList<QByteArray> { "L_a", "L_b", "L_b", "L_d", "", "L_f" }));
    // A variable without labels gets a label-name field of 33 NULs.
    EXPECT_EQ(dta.labelNames[4], QByteArray(33, '\0'));
    // Table list: count 2 (B, D, F), then count 3 (A); written last first.
    QList<QByteArray> tables;
    for (const auto& table : dta.tables)
        tables << table.first;
    // Ordered by entry count, the tables are B, D and F with 2 entries, then A with 3. Written
    // last first, that gives A, F, D, B.
    EXPECT_EQ(tables, (QList<QByteArray> { "L_a", "L_f", "L_d", "L_b" }));
    // Entries sorted by value.
    ASSERT_EQ(dta.tables[1].second.size(), 2);
    // F's codes 2 and 1 come out sorted by value: 1 No, then 2 Yes.
    EXPECT_EQ(dta.tables[1].second[0], qMakePair(std::int32_t(1), QByteArray("No")));
    EXPECT_EQ(dta.tables[1].second[1], qMakePair(std::int32_t(2), QByteArray("Yes")));
}

TEST_F(StataLabelTest, MoreThan1001CodesGiveNoLabel)
{
    // One variable has 1,001 codes and one has 1,002. Only the first gets a table.
    for (const UINT nCodes : { 1001u, 1002u }) {
        std::vector<UINT> codes;
        std::vector<QString> labels;
        for (UINT k = 0; k < nCodes; ++k) {
            codes.push_back(k);
            labels.push_back(QStringLiteral("c%1").arg(k));
        }
        Add(QStringLiteral("N%1").arg(nCodes), codes, labels);
    }
    const DtaFile dta = Write();
    EXPECT_EQ(CString(dta.labelNames[0]), QByteArray("L_n1001"));
    EXPECT_EQ(dta.labelNames[1], QByteArray(33, '\0'));
    ASSERT_EQ(dta.tables.size(), 1);
    EXPECT_EQ(dta.tables[0].second.size(), 1001);
    // The last of the 1,001 entries has value 1000.
    EXPECT_EQ(dta.tables[0].second[1000], qMakePair(std::int32_t(1000), QByteArray("c1000")));
}

TEST_F(StataLabelTest, LongNamesAreCutAndKeptApart)
{
    const QString base
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCD"); // 30 letters: L_ + 30 fill the field
    // L_ plus the 30 letters fills the 32 characters a name can hold, so the first three cut names
    // clash. Each clash moves the last letter on: d, e, f.
    Add(base + QStringLiteral("Z1"), { 1 }, { QStringLiteral("one") });
    Add(base + QStringLiteral("Z2"), { 2 }, { QStringLiteral("two") });
    Add(base + QStringLiteral("Z3"), { 3 }, { QStringLiteral("three") });
    // Its cut name would end in "z"; the next one after it comes round to "a".
    Add(QStringLiteral("abcdefghijklmnopqrstuvwxyzabcz"), { 4 }, { QStringLiteral("four") });
    // This name's cut form also ends in "z", which is taken, so its last letter comes round to
    // "a".
    Add(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCZ12"), { 5 }, { QStringLiteral("five") });
    const DtaFile dta = Write();
    const QByteArray stem = "L_abcdefghijklmnopqrstuvwxyzabc";
    EXPECT_EQ(CString(dta.names[0]), QByteArray("abcdefghijklmnopqrstuvwxyzabcdz1"));
    EXPECT_EQ(CString(dta.labelNames[0]), stem + "d");
    EXPECT_EQ(CString(dta.labelNames[1]), stem + "e");
    EXPECT_EQ(CString(dta.labelNames[2]), stem + "f");
    EXPECT_EQ(CString(dta.labelNames[3]), stem + "z");
    EXPECT_EQ(CString(dta.labelNames[4]), stem + "a");
    QList<QByteArray> tables;
    for (const auto& table : dta.tables)
        tables << table.first;
    // All the tables have one entry, so they are written in the reverse of their first appearance.
    EXPECT_EQ(tables, (QList<QByteArray> { stem + "a", stem + "z", stem + "f", stem + "e", stem + "d" }));
}

TEST_F(StataLabelTest, GroupPartsShareTheFirstPartsTable)
{
    const std::vector<QString> checked = { QStringLiteral("Checked"), QStringLiteral("Not checked") };
    // G's refused and don't-know codes are at indexes 3 and 2, and its parts are the variables at
    // indexes 1 to 3.
    CVekVar* pGroup = Add(QStringLiteral("G"), { 1, 2, 97, 98 },
        { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Don't know"),
            QStringLiteral("Refused") });
    pGroup->m_iType = VARTYPE_CHECKALL;
    pGroup->m_indexRef = 3;
    pGroup->m_indexDK = 2;
    pGroup->m_Parts = { 1, 2, 3 };
    // Each part's m_iCombo points back to G at index 0. The parts all have the same Checked/Not
    // checked labels.
    for (int k = 1; k <= 3; ++k)
        Add(QStringLiteral("G_%1").arg(k), { 1, 0 }, checked)->m_iCombo = 0;
    // A second group with the same part labels takes the first group's table for all its parts.
    CVekVar* pOther = Add(QStringLiteral("H"));
    pOther->m_iType = VARTYPE_CHECKALL;
    pOther->m_Parts = { 5, 6 };
    for (int k = 1; k <= 2; ++k)
        Add(QStringLiteral("H_%1").arg(k), { 1, 0 }, checked)->m_iCombo = 4;
    const DtaFile dta = Write();
    QList<QByteArray> names;
    for (const QByteArray& field : dta.labelNames)
        names << CString(field);
    // All five parts share G_1's table, and H itself has none.
    EXPECT_EQ(names, (QList<QByteArray> { "L_g", "L_g_1", "L_g_1", "L_g_1", "", "L_g_1", "L_g_1" }));
    ASSERT_EQ(dta.tables.size(), 2);
    EXPECT_EQ(dta.tables[0].first, QByteArray("L_g_1"));
    EXPECT_EQ(dta.tables[1].first, QByteArray("L_g"));
    // The group itself lists only its don't-know and refused codes.
    EXPECT_EQ(dta.tables[1].second.size(), 2);
    EXPECT_EQ(dta.tables[1].second[0], qMakePair(std::int32_t(97), QByteArray("Don't know")));
}

// ---- outside readers ----

TEST_F(StataExportTest, PandasAndReadstatReadEveryValue)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        // The first interview fills every variable. The second uses a different special answer for
        // each. The third adds a second skip and Missing, with a text in braces.
        const LONG lDate = DateOf(2024, 3, 7);
        const LONG lTime = TimeOf(13, 5, 9);
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [&](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A1"));
            PutNumber(data, kAge, 42);
            Put(data, kIncome, VAL_SET, 123456, 123456, 100, 123456, QStringLiteral("1234.56"));
            Put(data, kDob, VAL_SET, lDate, lDate, 1, lDate, QStringLiteral("3/7/2024"));
            Put(data, kStart, VAL_SET, lTime, lTime, 1, lTime, QStringLiteral("1:05:09 PM"));
            // The remark is cut to its 244-byte storage type, so only the w's remain.
            PutText(data, kRemark, QString(250, u'w') + QStringLiteral(" \u2264 end"));
            Put(data, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, QString());
        }));
        ASSERT_TRUE(WriteInt(doc, std, 1700000001, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S2"));
            Put(data, kAge, VAL_SET | VAL_DK, 9, 9, 1, 9, QString());
            Put(data, kIncome, VAL_SET | VAL_NA, 0, 0, 1, 0, QString());
            Put(data, kDob, VAL_SET | VAL_SKIP1, 0, 0, 1, 0, QString());
            Put(data, kStart, VAL_SET | VAL_REF, 0, 0, 1, 0, QString());
            PutText(data, kRemark, QStringLiteral("caf\u00E9 \u2265 5"));
            Put(data, kQ5, VAL_SET | VAL_DK, 9, 9, 1, 9, QString());
        }));
        ASSERT_TRUE(WriteInt(doc, std, 1700000002, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S3"));
            Put(data, kAge, VAL_SET | VAL_SKIP2, 0, 0, 1, 0, QString());
            Put(data, kIncome, VAL_SET | VAL_MISSING, 0, 0, 1, 0, QString());
            Put(data, kQ5, VAL_SET | VAL_NA, 0, 0, 1, 0, QString());
            PutText(data, kRemark, QStringLiteral("{\\b bold} {plain}"));
            // The hidden variable is answered but is not exported, so there are still 8 columns.
            PutNumber(data, kHidden, 1);
        }));
    });
    // A width of 300 exceeds the largest string type, so the remark gets type 244.
    m_doc.GetStdVersion()->GetVarInfo(kRemark)->m_nParseSetting = 300;
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    // The five codes, as the rows below show: Don't Know .a, Refused .b, Not Applicable .c, both
    // skips .d, Missing ".".
    m_doc.m_ExportItems.m_strStataCodes = { QStringLiteral(".a"), QStringLiteral(".b"), QStringLiteral(".c"),
        QStringLiteral(".d"), QStringLiteral(".") };
    const QString path = Out("readers.dta");
    const WhExportResult result = Export(path);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    // The types start at offset 109, and the remark is the seventh variable.
    EXPECT_EQ(static_cast<std::uint8_t>(vektest::ReadFile(path)[109 + 6]), 244) << "REMARK's type";

    const QString longText = QString(244, u'w');
    // pandas reads the file twice. The first pass, without date conversion, gives each missing
    // value as a StataMissingValue whose string is the code. The second gives the values. cell
    // takes the code where there is one.
    const QByteArray pandas = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import json, sys, datetime\n"
                "import pandas as pd\n"
                "# Missing codes come as themselves only without the date conversion.\n"
                "codes = pd.read_stata(sys.argv[1], convert_missing=True, convert_dates=False,\n"
                "                      convert_categoricals=False)\n"
                "df = pd.read_stata(sys.argv[1], convert_categoricals=False)\n"
                "def cell(v, code):\n"
                "    if isinstance(code, pd.io.stata.StataMissingValue): return code.string\n"
                "    if isinstance(v, (pd.Timestamp, datetime.datetime)): return v.isoformat()\n"
                "    if isinstance(v, float): return v\n"
                "    if isinstance(v, str): return v\n"
                "    return int(v)\n"
                "rows = [[cell(v, c) for v, c in zip(row, crow)]\n"
                "        for row, crow in zip(df.itertuples(index=False), codes.itertuples(index=False))]\n"
                "with pd.read_stata(sys.argv[1], iterator=True) as r:\n"
                "    labels = {k: {str(c): t for c, t in v.items()} for k, v in r.value_labels().items()}\n"
                "    varlabels = r.variable_labels()\n"
                "print(json.dumps({'columns': list(df.columns), 'rows': rows, 'labels': labels,\n"
                "                  'varlabels': varlabels}))\n"),
            path });
    const QJsonObject got = QJsonDocument::fromJson(pandas).object();
    ASSERT_FALSE(got.isEmpty()) << pandas.toStdString();
    EXPECT_EQ(got[QStringLiteral("columns")].toArray(),
        QJsonArray::fromStringList({ "site", "subj", "age", "income", "dob", "start", "remark", "q5" }));
    const QJsonArray rows = got[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3);
    // The start time counts milliseconds from 1 January 1960, so pandas shows it on that day. "≥"
    // comes back as ">=" and the braces are dropped.
    const QJsonArray expected[] = {
        { "S1", "A1", 42, 1234.56, "2024-03-07T00:00:00", "1960-01-01T13:05:09", longText, ".b" },
        { "S2", "", ".a", ".c", ".d", ".b", QStringLiteral("caf\u00E9 >= 5"), ".a" },
        { "S3", "", ".d", ".", ".", ".", "bold plain", ".c" },
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rows[r].toArray(), expected[r])
            << QJsonDocument(rows[r].toArray()).toJson(QJsonDocument::Compact).toStdString();
    }
    const QJsonObject labels = got[QStringLiteral("labels")].toObject();
    EXPECT_EQ(labels,
        (QJsonObject { { "L_q5",
            QJsonObject { { "1", "Poor" }, { "2", "Fair" }, { "3", "Good <ok>" }, { "8", "Refused" } } } }));
    EXPECT_EQ(got[QStringLiteral("varlabels")].toObject()[QStringLiteral("q5")].toString(),
        QStringLiteral("Rating <1-5>"));

    // readstat turns the dataset into CSV: numbers as numbers, %td dates as dates, texts quoted and every
    // missing value, tagged or not, as an empty field.
    const QString csv = Out("readers.csv");
    vektest::RunTool(QStringLiteral("readstat"), { path, csv });
    const QByteArray text = vektest::ReadFile(csv);
    QList<QByteArray> lines = text.split('\n');
    // Trailing empty lines are removed, so a final newline does not count as a row.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    ASSERT_EQ(lines.size(), 4) << text.toStdString();
    EXPECT_EQ(
        lines[0], QByteArray("\"site\",\"subj\",\"age\",\"income\",\"dob\",\"start\",\"remark\",\"q5\""));
    // 13:05:09 is 47109 seconds, so the start time is 47109000 ms. readstat writes the texts in
    // UTF-8.
    const QList<QList<QVariant>> cells = {
        { "\"S1\"", "\"A1\"", 42.0, 1234.56, "2024-03-07", 47109000.0, "\"" + longText.toLatin1() + "\"",
            "" },
        { "\"S2\"", "\"\"", "", "", "", "", QByteArray("\"caf\xC3\xA9 >= 5\""), "" },
        { "\"S3\"", "\"\"", "", "", "", "", "\"bold plain\"", "" },
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(lines[r + 1].toStdString());
        // Splitting on commas works because none of the expected fields holds a comma.
        const QList<QByteArray> fields = lines[r + 1].split(',');
        ASSERT_EQ(fields.size(), 8);
        for (int c = 0; c < 8; ++c) {
            const QVariant& want = cells[r][c];
            // Doubles are compared as numbers, so "42" and 42.0 match however the CSV writes them.
            if (want.typeId() == QMetaType::Double)
                EXPECT_EQ(fields[c].toDouble(), want.toDouble()) << "column " << c;
            else
                EXPECT_EQ(fields[c], want.toByteArray()) << "column " << c;
        }
    }
}

// The driver passes a Unicode version's texts on as such: pandas, which reads a
// format 114 file's bytes as Latin-1, gets them back in the language's code page.
TEST_F(StataExportTest, AUnicodeVersionKeepsItsLanguagesCharacters)
{
    const QString moscow = QString::fromUtf8("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0");
    Build(
        [&](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
            ASSERT_TRUE(WriteInt(doc, std, 1700000000, [&](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S1"));
                PutText(data, kRemark, moscow);
            }));
        },
        0x0419);
    // After this change, the assert confirms that the version gets code page 0, which makes the
    // driver choose by language.
    m_doc.GetStdVersion()->m_Version.wPlatform |= 0x4000;
    ASSERT_EQ(CWhExport::ExportCodePage(*m_doc.GetStdVersion()), 0);
    const QString path = Out("moscow.dta");
    const WhExportResult result = Export(path);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    // pandas decodes the bytes as Latin-1. Encoding them back to Latin-1 restores the file's
    // bytes, and decoding those as cp1251 must give the original Cyrillic text.
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys\n"
                           "import pandas as pd\n"
                           "df = pd.read_stata(sys.argv[1])\n"
                           "sys.stdout.buffer.write(df['remark'][0].encode('latin-1').decode('cp1251')"
                           ".encode('utf-8'))\n"),
            path });
    EXPECT_EQ(QString::fromUtf8(out).trimmed().toStdString(), moscow.toStdString());
}

} // namespace

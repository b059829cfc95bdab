// Tests of the text export's line writers: the value field of each kind of value under each setting, the
// header and value lines, their bytes in the file, and a reading of the file by Python's csv module.
#include "common/Block.h"
#include "common/ExportFile.h"
#include "common/ExportItems.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <iterator>

namespace {

// Variables of the test version.
enum : UINT {
    kNum = 0,
    kText = 1,
    kDate = 2,
    kNoFlags = 3, // flag word 0: never exported
    kHidden = 4, // flagged to be left out of exports
    kPath = 5, // file-path automatic variable
    kVarCount = 6
};

// The character set the test version's language gives, as the plain-text hook sees it.
int g_nSeenCharSet = -1;

class AsciiLinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        for (UINT i = 0; i < kVarCount; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);
        Define(kNum, "NUM", VARTYPE_NUMERIC, VARFLAG_NUMERIC);
        Define(kText, "TXT", 0, VARFLAG_TEXT);
        Define(kDate, "DT", VARTYPE_DATE, VARFLAG_NUMERIC);
        Define(kNoFlags, "NOFLAGS", VARTYPE_NUMERIC, 0);
        Define(kHidden, "HIDDEN", VARTYPE_NUMERIC, VARFLAG_NUMERIC | VARFLAG_EXPORT_EXCLUDED);
        Define(kPath, "PATH", VARTYPE_AUTOMATIC, VARFLAG_TEXT);
        m_dict.GetVarInfo(kPath)->m_nAutoKind = AUTOKIND_FILEPATH;
        m_dict.m_Version.dwLCID = 0x0419; // Russian: code page 1251, character set 204

        m_dict.BeginInterview(1, &m_data, &m_file);
        // Every value starts unset, so a field is empty unless a test sets it.
        for (UINT i = 0; i < kVarCount; ++i)
            m_data.GetVarData(i)->Initialize();

        // Plain text shows its work, so a test sees whether it was applied.
        g_nSeenCharSet = -1;
        VekValueHooks::Instance().plainText = [](const QString& strText, int nCharSet) {
            g_nSeenCharSet = nCharSet;
            return QString(strText).remove(QStringLiteral("<b>"));
        };
    }

    void TearDown() override
    {
        VekValueHooks::Instance().plainText = nullptr;
        VekValueHooks::Instance().bPlainTextKeepsPlain = false;
    }

    void Define(UINT n, const char* name, int iType, DWORD dwFlags)
    {
        CVekVar* p = m_dict.GetVarInfo(n);
        p->m_strName = QString::fromLatin1(name);
        p->m_iType = iType;
        p->m_dwFlags = dwFlags;
    }

    // Stores a value exactly as given, bypassing the setters' own rules.
    void Put(UINT n, WORD wFlags, LONG lMin, LONG lMax, LONG lDiv, LONG lData, const QString& strDisp)
    {
        CVekValue* p = m_data.GetVarData(n);
        ASSERT_NE(p, nullptr);
        p->m_wFlags = wFlags;
        p->m_range = { lMin, lMax, lDiv };
        p->m_lData = lData;
        p->m_strDisp = strDisp;
    }

    QString Field(UINT n, const CExportItems* pItems)
    {
        QString str;
        m_dict.GetVarInfo(n)->ASCIIValue(str, pItems, m_dict.GetVersCharSet());
        return str;
    }

    platform::MemFile m_file { vektest::Hex("AA AA AA AA") };
    CVekVersDict m_dict;
    CVekIntData m_data;
};

constexpr WORD kSet = VAL_SET;

// One value field: the variable, the stored value, the special-value mode and the field.
struct FieldCase
{
    const char* name;
    UINT nVar;
    WORD wFlags;
    LONG lMin;
    LONG lMax;
    LONG lDiv;
    LONG lData;
    const char16_t* disp;
    int iMode;
    const char16_t* expected;
};

class AsciiValueTest : public AsciiLinesTest, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(AsciiValueTest, WritesTheField)
{
    const FieldCase& c = GetParam();
    Put(c.nVar, c.wFlags, c.lMin, c.lMax, c.lDiv, c.lData, QString::fromUtf16(c.disp));
    CExportItems items;
    items.m_iSpecialMode = c.iMode;
    EXPECT_EQ(Field(c.nVar, &items), QString::fromUtf16(c.expected));
}

// Numeric values; special values of NUM store a code 98 with the range 98-99.
INSTANTIATE_TEST_SUITE_P(Numeric, AsciiValueTest,
    ::testing::Values(FieldCase { "WholeNumber", kNum, kSet, 3, 3, 1, 3, u"3", 0, u"3" },
        FieldCase { "WholeNumberWithDivisor", kNum, kSet, 30, 30, 10, 30, u"3.0", 0, u"3" },
        FieldCase { "Fraction", kNum, kSet, 25, 25, 10, 25, u"2.5", 0, u"2.500000" },
        FieldCase { "NegativeFraction", kNum, kSet, -25, -25, 100, -25, u"-0.25", 0, u"-0.250000" },
        FieldCase { "Negative", kNum, kSet, -7, -7, 1, -7, u"-7", 0, u"-7" },
        // A 32-bit minimum over a divisor of -1 lies past the 32-bit range.
        FieldCase { "Beyond32Bits", kNum, kSet, INT_MIN, INT_MIN, -1, 0, u"", 0, u"2147483648" },
        FieldCase { "DontKnowStoredInteger", kNum, kSet | VAL_DK, 98, 99, 1, 98, u".DK", 0, u"98" },
        FieldCase { "DontKnowNothing", kNum, kSet | VAL_DK, 98, 99, 1, 98, u".DK", 1, u"" },
        FieldCase { "RangeBottom", kNum, kSet, 1, 4, 1, 0, u"", 2, u"1" },
        FieldCase { "RangeTop", kNum, kSet, 1, 4, 1, 0, u"", 3, u"4" },
        FieldCase { "RangeMiddle", kNum, kSet, 1, 4, 1, 0, u"", 4, u"2.500000" },
        FieldCase { "RangeMiddleWhole", kNum, kSet, 1, 5, 1, 0, u"", 4, u"3" },
        FieldCase { "FullRangeMiddle", kNum, kSet, INT_MIN, INT_MAX, 1, 0, u"", 4, u"-0.500000" },
        FieldCase { "TopWithDivisor", kNum, kSet | VAL_REF, 5, 15, 10, 96, u"", 3, u"1.500000" },
        FieldCase { "CodeDontKnow", kNum, kSet | VAL_DK, 98, 99, 1, 98, u"", 5, u"-1" },
        FieldCase { "CodeRefused", kNum, kSet | VAL_REF, 98, 99, 1, 98, u"", 5, u"-2" },
        FieldCase { "CodeNotApplicable", kNum, kSet | VAL_NA, 98, 99, 1, 98, u"", 5, u"-3" },
        FieldCase { "CodeSkipped1", kNum, kSet | VAL_SKIP1, 98, 99, 1, 98, u"", 5, u"-4" },
        FieldCase { "CodeSkipped2", kNum, kSet | VAL_SKIP2, 98, 99, 1, 98, u"", 5, u"-4" },
        FieldCase { "CodeMissing", kNum, kSet | VAL_MISSING, 1, 10, 1, 0, u"", 5, u"-5" },
        FieldCase { "CodeOfARange", kNum, kSet, 1, 10, 1, 0, u"", 5, u"-5" },
        FieldCase { "CodeFirstKindWins", kNum, kSet | VAL_REF | VAL_NA, 98, 99, 1, 98, u"", 5, u"-2" },
        FieldCase { "PlainNumberIgnoresTheMode", kNum, kSet, 3, 3, 1, 3, u"3", 5, u"3" },
        FieldCase { "UnknownMode", kNum, kSet | VAL_DK, 98, 99, 1, 98, u"", 6, u"" },
        FieldCase { "NotSet", kNum, 0, 3, 3, 1, 3, u"3", 0, u"" },
        FieldCase { "SpecialWithoutSet", kNum, VAL_DK, 98, 99, 1, 98, u"", 0, u"" },
        FieldCase { "Date", kDate, kSet, 45000, 45000, 1, 45000, u"03/15/2023", 0, u"\"03/15/2023\"" },
        // A date's text is quoted as it is: its line breaks stay, unlike an answer's.
        FieldCase { "DateKeepsItsBreaks", kDate, kSet, 45000, 45000, 1, 45000, u"03/15\r\n\"23", 0,
            u"\"03/15\r\n\"\"23\"" },
        FieldCase { "DateDontKnow", kDate, kSet | VAL_DK, 0, 0x7FFFFFFF, 1, 8, u"", 0, u"8" }),
    [](const auto& info) { return std::string(info.param.name); });

// The six decimals of a quotient come the quick way when its millionths are
// whole and the general way otherwise (thirds, sevenths, ties of the binary
// value, quotients too large for the quick way): both must give printf's digits.
TEST_F(AsciiLinesTest, DecimalsAreThoseOfPrintfForEveryDivisor)
{
    const LONG divisors[] = { 2, 3, 4, 7, 8, 10, 16, 100, 128, 1000, 1024, 3125, 100000, 1000000, 10000000,
        1 << 20, 1 << 21, 1 << 24, INT_MAX, -1, -3, -1000, INT_MIN };
    const LONG numerators[] = { 1, -1, 5, 25, -25, 99, 333, 1001, 12345, -987654, 1125899906, 1125899907,
        2147483647, -2147483647, INT_MIN, 15625, 31250, 7812500, 999999, 1000001 };
    int nChecked = 0;
    for (const LONG d : divisors) {
        for (const LONG k : numerators) {
            Put(kNum, kSet, k, k, d, k, QString());
            const double x = m_data.GetVarData(kNum)->Bottom();
            const QString strExpected
                = x == std::trunc(x) ? QString::number(static_cast<qint64>(x)) : QString::asprintf("%f", x);
            ASSERT_EQ(Field(kNum, nullptr), strExpected) << k << "/" << d;
            // The middle of a range is a half on top of the quotients.
            Put(kNum, kSet, k, k == INT_MAX ? k : k + 1, d, 98, QString());
            CExportItems items;
            items.m_iSpecialMode = EXPORT_SPECIAL_MIDDLE;
            CVekValue* p = m_data.GetVarData(kNum);
            p->m_wFlags |= VAL_DK;
            const double m = (p->Bottom() + p->Top()) * 0.5;
            const QString strMiddle
                = m == std::trunc(m) ? QString::number(static_cast<qint64>(m)) : QString::asprintf("%f", m);
            ASSERT_EQ(Field(kNum, &items), strMiddle) << k << "/" << d << " middle";
            ++nChecked;
        }
    }
    EXPECT_EQ(nChecked, static_cast<int>(std::size(divisors) * std::size(numerators)));
}

// Text values. Plain text (the hook removes "<b>") applies except to file paths
// and to the display text a code mode falls back to.
INSTANTIATE_TEST_SUITE_P(Text, AsciiValueTest,
    ::testing::Values(FieldCase { "Plain", kText, kSet, 0, 0, 1, 0, u"yes", 0, u"\"yes\"" },
        FieldCase { "Comma", kText, kSet, 0, 0, 1, 0, u"a,b", 0, u"\"a,b\"" },
        FieldCase { "QuotesDoubled", kText, kSet, 0, 0, 1, 0, u"say \"hi\"", 0, u"\"say \"\"hi\"\"\"" },
        FieldCase { "OnlyAQuote", kText, kSet, 0, 0, 1, 0, u"\"", 0, u"\"\"\"\"" },
        FieldCase { "LineBreakRemoved", kText, kSet, 0, 0, 1, 0, u"one\r\ntwo\r\n", 0, u"\"onetwo\"" },
        FieldCase { "LoneBreaksStay", kText, kSet, 0, 0, 1, 0, u"a\nb\rc", 0, u"\"a\nb\rc\"" },
        FieldCase { "EmptyText", kText, kSet, 0, 0, 1, 0, u"", 0, u"\"\"" },
        FieldCase { "MadePlain", kText, kSet, 0, 0, 1, 0, u"<b>bold", 0, u"\"bold\"" },
        FieldCase { "Unicode", kText, kSet, 0, 0, 1, 0, u"Привет ✓", 0, u"\"Привет ✓\"" },
        FieldCase {
            "FilePathNotMadePlain", kPath, kSet, 0, 0, 1, 0, u"C:\\<b>\r\nx.ARN", 0, u"\"C:\\<b>x.ARN\"" },
        FieldCase { "SpecialWithoutCodeMode", kText, kSet | VAL_DK, 0, 0, 1, 0, u"<b>.DK", 0, u"\".DK\"" },
        FieldCase { "CodeDontKnow", kText, kSet | VAL_DK, 0, 0, 1, 0, u"x", 5, u"\".D\"" },
        FieldCase { "CodeRefused", kText, kSet | VAL_REF, 0, 0, 1, 0, u"x", 5, u"\".R\"" },
        FieldCase { "CodeNotApplicable", kText, kSet | VAL_NA, 0, 0, 1, 0, u"x", 5, u"\".N\"" },
        FieldCase { "CodeSkipped", kText, kSet | VAL_SKIP2, 0, 0, 1, 0, u"x", 5, u"\"._\"" },
        FieldCase { "CodeMissing", kText, kSet | VAL_MISSING, 0, 0, 1, 0, u"x", 5, u"\".\"" },
        FieldCase { "CodeModePlainText", kText, kSet, 0, 0, 1, 0, u"<b>ok", 5, u"\"ok\"" },
        FieldCase { "CodeModeOtherValue", kText, kSet, 0, 1, 1, 0, u"<b>a\r\nb", 5, u"\"<b>ab\"" },
        FieldCase { "TextNotSet", kText, 0, 0, 0, 1, 0, u"yes", 0, u"" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsciiLinesTest, PlainTextUsesTheVersionsCharacterSet)
{
    Put(kText, kSet, 0, 0, 1, 0, QStringLiteral("x"));
    EXPECT_EQ(Field(kText, nullptr), QStringLiteral("\"x\""));
    EXPECT_EQ(g_nSeenCharSet, 204);
}

TEST_F(AsciiLinesTest, NullSettingsMeanTheDefaults)
{
    Put(kNum, kSet | VAL_DK, 98, 99, 1, 98, QString());
    EXPECT_EQ(Field(kNum, nullptr), QStringLiteral("98"));
}

TEST_F(AsciiLinesTest, NonDefaultCodesAreWritten)
{
    CExportItems items;
    items.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    items.m_lCodes[EXPORT_REF] = 2147483647;
    items.m_strCodes[EXPORT_NA] = QStringLiteral("n\"a");
    Put(kNum, kSet | VAL_REF, 98, 99, 1, 98, QString());
    Put(kText, kSet | VAL_NA, 0, 0, 1, 0, QString());
    EXPECT_EQ(Field(kNum, &items), QStringLiteral("2147483647"));
    EXPECT_EQ(Field(kText, &items), QStringLiteral("\"n\"\"a\""));
}

struct BreakCase
{
    const char16_t* in;
    const char16_t* out;
};

class RemoveBreaksTest : public ::testing::TestWithParam<BreakCase>
{
};

TEST_P(RemoveBreaksTest, RemovesOnlyCrLfPairs)
{
    EXPECT_EQ(CVekVar::RemoveBreaks(QString::fromUtf16(GetParam().in)), QString::fromUtf16(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(Texts, RemoveBreaksTest,
    ::testing::Values(BreakCase { u"", u"" }, BreakCase { u"a\r\nb", u"ab" }, BreakCase { u"\r\n\r\n", u"" },
        BreakCase { u"\r\r\n", u"\r" }, BreakCase { u"\n\r", u"\n\r" }, BreakCase { u"a\rb\nc", u"a\rb\nc" },
        BreakCase { u"\r\n\n", u"\n" }, BreakCase { u"end\r", u"end\r" }));

// ---- lines ----

TEST_F(AsciiLinesTest, HeaderNamesTheExportedVariables)
{
    CExclusionList list;
    list.Initialize(&m_dict);
    // Flag word 0 is never exported; the flagged variable is left out by the list.
    EXPECT_EQ(m_dict.ASCIIHeaderLine(nullptr, &list), QStringLiteral("\uFEFFNUM,TXT,DT,PATH\r\n"));
    list.IncludeAll();
    EXPECT_EQ(m_dict.ASCIIHeaderLine(nullptr, &list), QStringLiteral("\uFEFFNUM,TXT,DT,HIDDEN,PATH\r\n"));
    EXPECT_EQ(m_dict.ASCIIHeaderLine(nullptr, nullptr), QStringLiteral("\uFEFFNUM,TXT,DT,HIDDEN,PATH\r\n"));

    CExportItems items;
    items.m_chSeparator = QChar(u'\t');
    EXPECT_EQ(m_dict.ASCIIHeaderLine(&items, &list), QStringLiteral("\uFEFFNUM\tTXT\tDT\tHIDDEN\tPATH\r\n"));
}

TEST_F(AsciiLinesTest, HeaderWithoutExportedVariables)
{
    CVekVersDict empty;
    EXPECT_EQ(empty.ASCIIHeaderLine(nullptr, nullptr), QStringLiteral("\uFEFF\r\n"));
}

TEST_F(AsciiLinesTest, ValuesLineKeepsEmptyFields)
{
    Put(kNum, kSet, 3, 3, 1, 3, QStringLiteral("3"));
    Put(kText, kSet, 0, 0, 1, 0, QStringLiteral("a,b"));
    Put(kNoFlags, kSet, 5, 5, 1, 5, QStringLiteral("5"));
    Put(kHidden, kSet, 7, 7, 1, 7, QStringLiteral("7"));
    // DT and PATH have no value.
    CExclusionList list;
    list.Initialize(&m_dict);
    EXPECT_EQ(m_dict.ASCIIValuesLine(nullptr, &list), QStringLiteral("3,\"a,b\",,\r\n"));
    list.IncludeAll();
    EXPECT_EQ(m_dict.ASCIIValuesLine(nullptr, &list), QStringLiteral("3,\"a,b\",,7,\r\n"));

    CExportItems items;
    items.m_chSeparator = QChar(u';');
    EXPECT_EQ(m_dict.ASCIIValuesLine(&items, &list), QStringLiteral("3;\"a,b\";;7;\r\n"));
}

TEST_F(AsciiLinesTest, ValuesLineOfAnUnboundDictionaryIsAllEmptyFields)
{
    CVekVersDict dict;
    for (UINT i = 0; i < 3; ++i)
        dict.AddVar()->m_dwFlags = VARFLAG_NUMERIC;
    EXPECT_EQ(dict.ASCIIValuesLine(nullptr, nullptr), QStringLiteral(",,\r\n"));
}

TEST_F(AsciiLinesTest, LinesAreRawUtf16InTheFile)
{
    Put(kNum, kSet, 25, 25, 10, 25, QString());
    Put(kText, kSet, 0, 0, 1, 0, QStringLiteral("a\nb"));
    Put(kDate, kSet, 1, 1, 1, 1, QString(QChar(0x20AC)));
    CExclusionList list;
    list.Initialize(&m_dict);
    platform::MemFile out;
    ASSERT_TRUE(m_dict.ASCIIHeader(&out, nullptr, &list));
    ASSERT_TRUE(m_dict.ASCIIValues(&out, nullptr, &list));
    ASSERT_TRUE(m_dict.ASCIIHeader(&out, nullptr, &list));
    // BOM, "NUM,TXT,DT,PATH" CR LF; "2.500000,"a<LF>b","€"," CR LF; the BOM again.
    const QByteArray header = vektest::Hex("FF FE  4E 00 55 00 4D 00 2C 00  54 00 58 00 54 00 2C 00"
                                           "44 00 54 00 2C 00  50 00 41 00 54 00 48 00  0D 00 0A 00");
    const QByteArray values = vektest::Hex("32 00 2E 00 35 00 30 00 30 00 30 00 30 00 30 00 2C 00"
                                           "22 00 61 00 0A 00 62 00 22 00 2C 00  22 00 AC 20 22 00 2C 00"
                                           "0D 00 0A 00");
    EXPECT_EQ(vektest::Dump(out.Data()), vektest::Dump(header + values + header));
}

TEST_F(AsciiLinesTest, LoneSurrogatesAreWrittenAsTheyAre)
{
    platform::MemFile out;
    ASSERT_TRUE(CVekVersDict::WriteUtf16(&out, QString(QChar(0xD800)) + QChar(u'x')));
    EXPECT_EQ(out.Data(), vektest::Hex("00 D8 78 00"));
}

TEST_F(AsciiLinesTest, AFailedWriteIsReported)
{
    platform::MemFile out;
    out.FailWritesAfter(4);
    EXPECT_FALSE(m_dict.ASCIIHeader(&out, nullptr, nullptr));
    EXPECT_EQ(out.LastWriteError(), platform::WriteError::DiskFull);
    EXPECT_FALSE(m_dict.ASCIIValues(nullptr, nullptr, nullptr));
}

// Python's csv module reads the lines back field by field: quoting with
// doubled quotes, the separator inside a text, empty fields.
TEST_F(AsciiLinesTest, PythonCsvReadsTheLinesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    auto file = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::Create, platform::DiskFile::Share::Exclusive);
    ASSERT_TRUE(file);
    ASSERT_TRUE(m_dict.ASCIIHeader(file.get(), nullptr, nullptr));
    Put(kNum, kSet, -25, -25, 10, -25, QString());
    Put(kText, kSet, 0, 0, 1, 0, QStringLiteral("He said \"a,b\"\r\nthen \u00E9"));
    Put(kPath, kSet, 0, 0, 1, 0, QStringLiteral("/data/x.ARN"));
    ASSERT_TRUE(m_dict.ASCIIValues(file.get(), nullptr, nullptr));
    Put(kNum, kSet | VAL_DK, 98, 99, 1, 98, QString());
    Put(kText, kSet, 0, 0, 1, 0, QStringLiteral("\""));
    Put(kDate, kSet, 1, 1, 1, 1, QStringLiteral("01/02/2003"));
    Put(kHidden, kSet, 4, 4, 1, 4, QString());
    Put(kPath, 0, 0, 0, 1, 0, QString());
    ASSERT_TRUE(m_dict.ASCIIValues(file.get(), nullptr, nullptr));
    file.reset();

    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f))))\n"),
            path });
    const QByteArray expected
        = QStringLiteral("[[\"NUM\", \"TXT\", \"DT\", \"HIDDEN\", \"PATH\"], "
                         "[\"-2.500000\", \"He said \\\"a,b\\\"then \\u00e9\", \"\", \"\", \"/data/x.ARN\"], "
                         "[\"98\", \"\\\"\", \"01/02/2003\", \"4\", \"\"]]\n")
              .toUtf8();
    EXPECT_EQ(out.toStdString(), expected.toStdString());
}

// ---- the line as the export writes it ----

// Texts of every length up to past two SSE steps, each of one character class
// throughout and with one unit of it among plain letters, in the middle and last.
QStringList TextsOfEveryClass()
{
    const char16_t units[]
        = { u'a', u'"', u'\r', u'\n', u',', 0x7F, 0xE9, 0x416, 0x2713, 0xD83D, 0xDE00, 0, 0xFEFF };
    QStringList texts;
    for (qsizetype n = 0; n <= 40; ++n) {
        for (const char16_t u : units) {
            texts << QString(n, QChar(u));
            if (n == 0)
                continue;
            QString mid(n, QChar(u'x'));
            mid[n / 2] = QChar(u);
            texts << mid;
            QString last(n, QChar(u'y'));
            last[n - 1] = QChar(u);
            texts << last;
        }
    }
    texts << QStringLiteral("a\r\nb") << QStringLiteral("\r\n") << QStringLiteral("x\r\n\r\n\"\r")
          << QStringLiteral("\U0001F600 ok") << QString(5000, QChar(u'w'));
    return texts;
}

// The values a line is tested with, one row a variable's value: every divisor
// kind (those the line lays out itself and those it leaves to the variable),
// whole numbers and fractions at the ends of the range, ranges, special answers,
// unset values, and the texts above as answers, file paths and dates' texts.
struct LineValue
{
    UINT nVar;
    WORD wFlags;
    LONG lMin;
    LONG lMax;
    LONG lDiv;
    QString strDisp;
};

std::vector<LineValue> LineValues()
{
    std::vector<LineValue> rows;
    const LONG divisors[] = { 1, 2, 4, 5, 8, 10, 16, 20, 25, 64, 100, 125, 1000, 15625, 1000000, 3, 7, 0, -1,
        -2, -10, 2000000, 1 << 20, INT_MIN, INT_MAX };
    const LONG numerators[] = { 0, 1, -1, 3, -3, 5, 7, 99, -99, 999999, -999999, 1000001, 123456789,
        -123456789, INT_MAX, INT_MIN, INT_MIN + 1 };
    for (const LONG d : divisors) {
        for (const LONG k : numerators) {
            rows.push_back({ kNum, kSet, k, k, d, QString() });
            rows.push_back({ kHidden, kSet, k, k == INT_MAX ? k : k + 1, d, QString() });
        }
    }
    for (const WORD w : { WORD(kSet | VAL_DK), WORD(kSet | VAL_REF), WORD(kSet | VAL_NA),
             WORD(kSet | VAL_SKIP1), WORD(kSet | VAL_MISSING), WORD(0), WORD(VAL_DK) }) {
        rows.push_back({ kNum, w, 98, 99, 1, QStringLiteral("<b>.DK") });
        rows.push_back({ kText, w, 0, 0, 1, QStringLiteral("<b>.DK") });
        rows.push_back({ kDate, w, 45000, 45000, 1, QStringLiteral("03/15/2023") });
        rows.push_back({ kPath, w, 0, 0, 1, QStringLiteral("C:\\x.ARN") });
    }
    for (const QString& str : TextsOfEveryClass()) {
        rows.push_back({ kText, kSet, 0, 0, 1, str });
        rows.push_back({ kText, kSet, 0, 1, 1, str });
        rows.push_back({ kPath, kSet, 0, 0, 1, str });
        rows.push_back({ kDate, kSet, 45000, 45000, 1, str });
        rows.push_back({ kDate, kSet, 45000, 45001, 1, str });
    }
    return rows;
}

// Every row's value in a line of its own, under each special-value mode, with
// and without a plain-text service, through the dictionary's line and through
// the export's file: each line is the variables' own fields (CVekVar::ASCIIValue)
// joined, byte for byte.
TEST_F(AsciiLinesTest, TheLineIsTheVariablesOwnFieldsForEveryValue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    CExportFile file;
    ASSERT_TRUE(file.Create(path));
    // The buffer's fill starts odd: such lines go through a copy.
    ASSERT_TRUE(file.Write("x", 1));
    QByteArray expectedFile("x");
    const std::vector<LineValue> rows = LineValues();
    const std::function<QString(const QString&, int)> hooks[] = { nullptr,
        [](const QString& strText, int) { return QString(strText).remove(QStringLiteral("<b>")); } };
    int nLines = 0;
    for (const auto& hook : hooks) {
        VekValueHooks::Instance().plainText = hook;
        for (const int iMode :
            { int(EXPORT_SPECIAL_INTEGER), int(EXPORT_SPECIAL_NOTHING), int(EXPORT_SPECIAL_BOTTOM),
                int(EXPORT_SPECIAL_TOP), int(EXPORT_SPECIAL_MIDDLE), int(EXPORT_SPECIAL_CODES) }) {
            CExportItems items;
            items.m_iSpecialMode = iMode;
            items.m_chSeparator = iMode == EXPORT_SPECIAL_NOTHING ? QChar(u'\t') : QChar(u',');
            for (const LineValue& row : rows) {
                // A set answer's text depends on the mode only through the codes,
                // and a date's range on it only as the numbers' do.
                if (!row.strDisp.isEmpty() && row.wFlags == kSet && iMode != EXPORT_SPECIAL_INTEGER
                    && iMode != EXPORT_SPECIAL_CODES && iMode != EXPORT_SPECIAL_MIDDLE)
                    continue;
                for (UINT i = 0; i < kVarCount; ++i)
                    m_data.GetVarData(i)->Initialize();
                Put(row.nVar, row.wFlags, row.lMin, row.lMax, row.lDiv, 7, row.strDisp);
                // Another field of the line holds a plain value, so that each line
                // mixes fields laid out in place with the row's.
                if (row.nVar != kNum)
                    Put(kNum, kSet, 12, 12, 1, 12, QString());
                QString strExpected;
                for (const UINT n : { kNum, kText, kDate, kHidden, kPath }) {
                    if (n != kNum)
                        strExpected += items.m_chSeparator;
                    strExpected += Field(n, &items);
                }
                strExpected += QStringLiteral("\r\n");
                ASSERT_EQ(m_dict.ASCIIValuesLine(&items, nullptr), strExpected)
                    << row.nVar << " " << row.lMin << "/" << row.lDiv << " mode " << iMode << " "
                    << row.strDisp.left(50).toStdString();
                ASSERT_TRUE(m_dict.ASCIIValues(&file, &items, nullptr));
                expectedFile.append(
                    reinterpret_cast<const char*>(strExpected.utf16()), 2 * strExpected.size());
                ++nLines;
            }
        }
    }
    EXPECT_GT(nLines, static_cast<int>(4 * rows.size()));
    // Many times the buffer, so the lines cross its end at every kind of field.
    EXPECT_GT(expectedFile.size(), 8 * CExportFile::kBufferSize);
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(vektest::ReadFile(path) == expectedFile);
}

// A plain-text service that gives a text without markup back as it is need not be
// asked for such a text: the line is the same either way.
TEST_F(AsciiLinesTest, ATextWithoutMarkupSkipsAServiceThatKeepsIt)
{
    static int nAsked = 0;
    VekValueHooks& hooks = VekValueHooks::Instance();
    hooks.plainText = [](const QString& strText, int) {
        ++nAsked;
        return QString(strText).remove(u'{').remove(u'}').remove(u'\\');
    };
    hooks.bPlainTextKeepsPlain = true;
    // bAsked: markup, or a quote or line break, which the variable's own formatting
    // writes (and which asks the service).
    const struct
    {
        const char16_t* text;
        bool bAsked;
    } texts[] = { { u"yes", false }, { u"", false }, { u"\u00E9t\u00E9 <b>", false }, { u"{\\b bold}", true },
        { u"a}b", true }, { u"C:\\x", true }, { u"say \"hi\"", true }, { u"two\r\nlines", true } };
    for (const auto& t : texts) {
        SCOPED_TRACE(QString::fromUtf16(t.text).toStdString());
        Put(kText, kSet, 0, 0, 1, 0, QString::fromUtf16(t.text));
        nAsked = 0;
        const QString strLine = m_dict.ASCIIValuesLine(nullptr, nullptr);
        const int nLineAsked = nAsked;
        QString strExpected = Field(kNum, nullptr) + u',' + Field(kText, nullptr);
        for (const UINT n : { kDate, kHidden, kPath })
            strExpected += u',' + Field(n, nullptr);
        EXPECT_EQ(strLine, strExpected + QStringLiteral("\r\n"));
        EXPECT_EQ(nLineAsked, t.bAsked ? 1 : 0);
    }
}

// A field longer than the export's buffer, between fields laid out in place,
// and a field that fills it to the last unit.
TEST_F(AsciiLinesTest, FieldsAsLongAsTheBufferReachTheFileWhole)
{
    VekValueHooks::Instance().plainText = nullptr;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    CExportFile file;
    ASSERT_TRUE(file.Create(path));
    QByteArray expectedFile;
    const qsizetype nHalf = CExportFile::kBufferSize / 2;
    for (const qsizetype n : { nHalf - 2, nHalf - 3, nHalf - 1, nHalf, nHalf + 1, 3 * nHalf + 5 }) {
        for (const char16_t u : { u'a', u'"' }) {
            Put(kNum, kSet, 5, 5, 2, 5, QString());
            Put(kText, kSet, 0, 0, 1, 0, QString(n, QChar(u)));
            Put(kDate, kSet, 1, 1, 1, 1, QString(n, QChar(u'd')));
            const QString strLine = m_dict.ASCIIValuesLine(nullptr, nullptr);
            ASSERT_EQ(strLine.size(), 2 * n + 18 + (u == u'"' ? n : 0));
            ASSERT_TRUE(m_dict.ASCIIValues(&file, nullptr, nullptr));
            expectedFile.append(reinterpret_cast<const char*>(strLine.utf16()), 2 * strLine.size());
        }
    }
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(vektest::ReadFile(path) == expectedFile);
}

} // namespace

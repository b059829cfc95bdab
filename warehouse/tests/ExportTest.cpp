// Tests of the warehouse's export driver: the option checks, the formats' table, the interviews exported and
// the report, the text export read back by Python's csv module and pandas, the comments log, and the SAS XML
// files.
#include "ExportFixtures.h"

#include "common/ExportItems.h"
#include "common/LabelHandler.h"
#include "common/SymbolFixer.h"
#include "testsupport/FileSizeLimit.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportSASXml.h"
#include "warehouse/Versions.h"
#include "warehouse/WhExport.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <csignal>
#include <string>
#include <sys/resource.h>

namespace {

using namespace exporttest;

// Returns a file's text read as UTF-16 after skipping its first two bytes, the byte-order mark the
// exports write. The code units are taken in the machine's byte order. A file shorter than two
// bytes gives an empty string. An odd last byte is dropped by the integer division: a 7-byte file
// yields (7 - 2) / 2 = 2 characters.
QString Utf16File(const QString& path)
{
    const QByteArray bytes = vektest::ReadFile(path);
    if (bytes.size() < 2)
        return {};
    return QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// Lists the folder's files by name, hidden ones included and "." and ".." left out. Tests compare
// this list before and after a failed export, so any file the export leaves behind, even a hidden
// one, makes the lists differ.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// ---- option checks ----

struct SasCase
{
    const char* input;
    // Index of the special kind whose code from a default CExportItems is passed to the check.
    int nKind;
    int nMessage; // 0 accepted
    const char* field; // the field after the check
    // The letter expected after the call; '?' means the check left the caller's starting value
    // alone.
    char16_t letter;
};

// Runs each input through DDV_SpecSAS and checks the message, the field as the check leaves it,
// and the letter it reports. " .a " comes back trimmed to ".a" with letter 'a'. "abc" is accepted
// but replaced by "-2", with the letter set to 0. A blank field is refused as required and is
// emptied.
TEST(ExportChecks, SasCodes)
{
    const SasCase cases[] = {
        { ".", EXPORT_MISSING, 0, ".", u'.' },
        { " .a ", EXPORT_DK, 0, ".a", u'a' },
        { "._", EXPORT_SKIP, 0, "._", u'_' },
        { ".R", EXPORT_REF, 0, ".R", u'R' },
        { ".ab", EXPORT_DK, IDS_EXPORT_SASXML_CODES, ".ab", u'?' },
        { "abc", EXPORT_REF, 0, "-2", 0 },
        { "   ", EXPORT_DK, IDS_EXPORT_REQUIRED, "", u'?' },
    };
    // Default items supply each kind's code; nKind is cast because m_lCodes is indexed by size_t.
    const CExportItems items;
    for (const SasCase& c : cases) {
        SCOPED_TRACE(c.input);
        QString str = QString::fromLatin1(c.input);
        // Starts as '?', so a refused input that never sets the letter still matches the expected
        // '?'.
        QChar letter(u'?');
        const ExportCheck check = DDV_SpecSAS(str, letter, items.m_lCodes[static_cast<std::size_t>(c.nKind)]);
        EXPECT_EQ(check.nMessage, c.nMessage) << check.strText.toStdString();
        EXPECT_EQ(str, QString::fromLatin1(c.field));
        EXPECT_EQ(letter, QChar(c.letter));
    }
}

// Compares the Stata and SAS XML checks on the same inputs. Stata takes ".", lower-case letter
// codes such as ".a" and ".z", and whole numbers from INT_MIN to INT_MAX. SAS XML takes ".", ".A"
// and "._" but no number at all. Both refuse an empty field as required. One past INT_MAX,
// 2147483648, and a fraction such as 1.5 get Stata's range message.
TEST(ExportChecks, StataAndSasXmlCodes)
{
    const struct
    {
        const char* input;
        int nStata;
        int nSasXml;
    } cases[] = {
        { ".", 0, 0 },
        { ".a", 0, IDS_EXPORT_SASXML_CODES },
        { ".z", 0, IDS_EXPORT_SASXML_CODES },
        { ".A", IDS_EXPORT_STATA_CODES, 0 },
        { "._", IDS_EXPORT_STATA_CODES, 0 },
        { ".ab", IDS_EXPORT_STATA_CODES, IDS_EXPORT_SASXML_CODES },
        { "x", IDS_EXPORT_STATA_CODES, IDS_EXPORT_SASXML_CODES },
        { "-2147483648", 0, IDS_EXPORT_SASXML_CODES },
        { "2147483647", 0, IDS_EXPORT_SASXML_CODES },
        { "2147483648", IDS_EXPORT_NUMBER_RANGE, IDS_EXPORT_SASXML_CODES },
        { "1.5", IDS_EXPORT_NUMBER_RANGE, IDS_EXPORT_SASXML_CODES },
        { "", IDS_EXPORT_REQUIRED, IDS_EXPORT_REQUIRED },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Each check gets its own copy, because the checks take the string by reference and may
        // rewrite it, as the SAS check trims in SasCodes.
        QString strStata = QString::fromLatin1(c.input);
        QString strXml = strStata;
        EXPECT_EQ(DDV_StataCode(strStata).nMessage, c.nStata);
        EXPECT_EQ(DDV_SasXmlCode(strXml).nMessage, c.nSasXml);
    }
    // The range message states the 32-bit bounds themselves; this is the input just past the upper
    // one.
    QString str = QStringLiteral("2147483648");
    EXPECT_EQ(DDV_StataCode(str).strText,
        QStringLiteral("Numeric input must be in the range of -2147483648 to 2147483647"));
}

// SAS data set names allow up to 32 characters: 32 'a's pass and 33 are refused for length. A name
// may not start with a digit, nor with "xml" in any mix of case. Spaces and hyphens are refused.
// "_NULL_" and "_last_" are reserved, so case does not matter there either. An empty name is
// required.
TEST(ExportChecks, DataSetNames)
{
    const struct
    {
        QString name;
        int nMessage;
    } cases[] = {
        { QStringLiteral("Interview"), 0 },
        { QStringLiteral("_wave_2"), 0 },
        { QString(32, u'a'), 0 },
        { QString(33, u'a'), IDS_EXPORT_DSN_LENGTH },
        { QStringLiteral("xmlData"), IDS_EXPORT_DSN_START },
        { QStringLiteral("XMLdata"), IDS_EXPORT_DSN_START },
        { QStringLiteral("2wave"), IDS_EXPORT_DSN_START },
        { QStringLiteral("a b"), IDS_EXPORT_DSN_SPACES },
        { QStringLiteral("wave-1"), IDS_EXPORT_DSN_SPACES },
        { QStringLiteral("_NULL_"), IDS_EXPORT_DSN_RESERVED },
        { QStringLiteral("_last_"), IDS_EXPORT_DSN_RESERVED },
        { QString(), IDS_EXPORT_REQUIRED },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString str = c.name;
        EXPECT_EQ(DDV_SasDataSetName(str).nMessage, c.nMessage);
    }
}

// A format's position in the filter list and its type number differ. Position i maps to type
// expected[i], and the reverse lookup must return i. For example, position 0 is type 8 and type 1
// sits at position 1. The same test checks two extensions and which types take options: the SAS
// formats file and the comments log take none.
TEST(ExportTypesTable, FilterPositionIsNotTheType)
{
    // Holds each of the ten types exactly once, so the forward and reverse lookups can both be
    // checked in one loop.
    const UINT expected[] = { 8, 1, 9, 2, 3, 10, 4, 5, 7, 6 };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ExportTypeOfFilter(i), expected[i]) << i;
        EXPECT_EQ(ExportFilterOfType(expected[i]), i);
    }
    EXPECT_EQ(ExportExtension(EXPORT_SAS_XML), QStringLiteral("XML"));
    EXPECT_EQ(ExportExtension(EXPORT_COMMENTS), QStringLiteral("TXT"));
    EXPECT_FALSE(ExportTakesOptions(EXPORT_SAS_FORMATS));
    EXPECT_FALSE(ExportTakesOptions(EXPORT_COMMENTS));
    EXPECT_TRUE(ExportTakesOptions(EXPORT_TEXT));
}

// A text variable's export length grows to fit its special labels but not its ordinary ones. The
// 23-character first label is never counted. With "Don't know" as the DK label, the length is that
// label's 10 characters, over the parse setting of 5. With no DK index it falls to 9, still above
// 5. A numeric variable keeps the parse setting of 5 even with the DK index set.
TEST(ExportLength, TextTakesItsLongestSpecialLabel)
{
    CVekVar var;
    var.m_dwFlags = VARFLAG_TEXT;
    var.m_nParseSetting = 5;
    var.m_Codes = { 1, 8 };
    var.m_Labels = { QStringLiteral("A label longer than all"), QStringLiteral("Don't know") };
    var.m_indexDK = 1;
    EXPECT_EQ(var.GetExportLength(), 10u);
    var.m_indexDK = -1;
    EXPECT_EQ(var.GetExportLength(), 9u);
    var.m_dwFlags = VARFLAG_NUMERIC;
    var.m_indexDK = 1;
    EXPECT_EQ(var.GetExportLength(), 5u);
}

// The less-or-equal and greater-or-equal signs become "<=" and ">=". Other non-ASCII letters such
// as é pass through unchanged.
TEST(ExportText, PrepareForAsciiSpellsOutComparisons)
{
    EXPECT_EQ(CSymbolFixer::PrepareForAscii(QStringLiteral("x \u2264 3, y \u2265 4 \u00E9")),
        QStringLiteral("x <= 3, y >= 4 \u00E9"));
}

TEST(ExportText, PlainAsciiIsFoundWhereverTheOddCharacterStands)
{
    // Each character put at every place of texts of 1 to 20 characters: the test
    // looks at the characters eight at a time and the rest one at a time.
    const struct
    {
        // The planted character. 0x7B00 and 0x8020 share their low byte with '{' and ' ', so only
        // a test of the whole 16-bit unit classes them correctly.
        char16_t ch;
        bool bPlain; // a printable ASCII character without markup
        // The controls 0x00, 0x1F and 0x7F pass only here. Braces, the backslash and anything from
        // 0x80 up never pass in either mode.
        bool bWithControls; // the same when control characters pass
    } cases[] = {
        { u' ', true, true },
        { u'~', true, true },
        { u'|', true, true },
        { u'{', false, false },
        { u'}', false, false },
        { u'\\', false, false },
        { 0x00, false, true },
        { 0x1F, false, true },
        { 0x7F, false, true },
        { 0x80, false, false },
        { 0xFF, false, false },
        { 0x100, false, false },
        { 0x7B00, false, false }, // low byte '{'
        { 0x7FFF, false, false },
        { 0x8000, false, false },
        { 0x8020, false, false }, // low byte ' '
        { 0xFFFF, false, false },
    };
    for (const auto& c : cases) {
        for (int nLength = 1; nLength <= 20; ++nLength) {
            for (int nAt = 0; nAt < nLength; ++nAt) {
                SCOPED_TRACE(testing::Message() << "char " << static_cast<int>(c.ch) << " length " << nLength
                                                << " at " << nAt);
                // The filler 'a' is plain in both modes, so each result depends only on the
                // planted character.
                QString str(nLength, u'a');
                str[nAt] = QChar(c.ch);
                // IsPlainAscii reads raw UTF-16 units with an explicit count, so the view of
                // QString's buffer needs no terminator.
                const auto* p = reinterpret_cast<const char16_t*>(str.constData());
                EXPECT_EQ(IsPlainAscii(p, str.size(), false), c.bPlain);
                EXPECT_EQ(IsPlainAscii(p, str.size(), true), c.bWithControls);
            }
        }
    }
}

// PutPlainAscii writes a text into a field of exactly nLength bytes. It cuts a longer text, so 19
// letters into 10 bytes keep "ABCDEFGHIJ". It pads a shorter one with cPad, so "ab" into 8 bytes
// gets six NULs. It refuses a text holding '{' or a tab, even when the tab lies past the cut, as
// at character 22 of a field of 8. The whole text is therefore checked, not only the kept part.
TEST(ExportText, PlainAsciiFieldsAreCutOrPaddedAndNothingPastTheFieldIsTouched)
{
    const struct
    {
        const char* text;
        int nLength;
        char cPad;
        // Whether the text was accepted; the same answer is expected from both the put and the
        // append call.
        bool bPut;
        QByteArray field; // the 24 bytes after the call, from 24 '#' before it; a
                          // refused text's field is the writer's to fill, the rest stays
    } cases[] = {
        { "ABCDEFGHIJKLMNOPQRS", 10, ' ', true, "ABCDEFGHIJ##############" },
        { "ABCDEFGHIJKLMNOPQRS", 24, ' ', true, "ABCDEFGHIJKLMNOPQRS     " },
        { "ab", 8, '\0', true, QByteArray("ab\0\0\0\0\0\0################", 24) },
        { "", 3, '.', true, "...#####################" },
        { "0123456789abcdef", 16, ' ', true, "0123456789abcdef########" },
        { "a{b", 8, ' ', false, "########################" },
        { "ABCDEFGHIJKLMNOPQRSTU\t", 8, ' ', false, "########################" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\t", 20, ' ', false, "########################" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray field(24, '#');
        EXPECT_EQ(PutPlainAscii(field.data(), QString::fromLatin1(c.text), c.nLength, c.cPad), c.bPut);
        // A refused field's first nLength bytes are the writer's to fill, so they are reset to
        // '#'. The comparison then shows only that nothing past the field changed.
        if (!c.bPut)
            field.replace(0, c.nLength, QByteArray(c.nLength, '#'));
        EXPECT_EQ(vektest::Dump(field), vektest::Dump(c.field));
        // AppendPlainAscii adds the same nLength bytes after what is already there. It adds
        // nothing when it refuses, so "x" must stay alone.
        QByteArray appended("x");
        EXPECT_EQ(AppendPlainAscii(appended, QString::fromLatin1(c.text), c.nLength, c.cPad), c.bPut);
        EXPECT_EQ(vektest::Dump(appended),
            vektest::Dump(c.bPut ? "x" + c.field.left(c.nLength) : QByteArray("x")));
    }
}

// Checks the format names given to value-label lists. The expected names show that reserved words
// such as MONYY and DATE get an "X" prefix. A text list gets a "$" prefix. A name that matches
// another variable's, like Q5's first choice QF, is moved on to QG.
TEST(LabelNames, SasRulesForFormatNames)
{
    auto pDict = MakeDict(1);
    // Variables named Q5, QF (so QF is taken), MONYY (reserved), DATE (reserved), T1 (text).
    const char* names[] = { "Q5", "QF", "MONYY", "DATE", "T1" };
    CLabelHandlerForXML handler(1, true);
    for (UINT i = 0; i < 5; ++i) {
        CVekVar* p = pDict->GetVarInfo(i);
        p->m_strName = QString::fromLatin1(names[i]);
        p->m_dwFlags = i == 4 ? VARFLAG_TEXT : VARFLAG_NUMERIC;
        p->m_nAutoKind = 9;
        p->m_iCombo = -1;
        // Each variable gets one distinct code and label, so no two lists match until the sixth
        // variable is added.
        p->m_Codes = { i + 1 };
        p->m_Labels = { QStringLiteral("label %1").arg(i) };
    }
    // All names are set before any list is added, so the handler can already see the variable QF
    // when it names Q5's list.
    for (UINT i = 0; i < 5; ++i)
        handler.AddCodeValues(pDict->GetVarInfo(i), false, 0);
    EXPECT_EQ(handler.GetLabelName(0), QStringLiteral("QG")); // F is a variable's name
    EXPECT_EQ(handler.GetLabelName(1), QStringLiteral("QF"));
    EXPECT_EQ(handler.GetLabelName(2), QStringLiteral("XMONYY"));
    EXPECT_EQ(handler.GetLabelName(3), QStringLiteral("XDATE"));
    EXPECT_EQ(handler.GetLabelName(4), QStringLiteral("$TB"));
    // An identical list shares the first one's name.
    CVekVar* p = pDict->GetVarInfo(5);
    p->m_dwFlags = VARFLAG_NUMERIC;
    p->m_Codes = { 1 };
    p->m_Labels = { QStringLiteral("label 0") };
    handler.AddCodeValues(p, false, 0);
    EXPECT_EQ(handler.GetLabelName(5), QStringLiteral("QG"));
    // All five XML special characters are escaped. The comparison signs are spelled out as escaped
    // "<=" and ">=".
    EXPECT_EQ(CPrepareXML::EscapeSpecialChars(QStringLiteral("<a & 'b' \"c\"> \u2264\u2265")),
        QStringLiteral("&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt; &lt;=&gt;="));
}

// The code page follows the dictionary's language: 1251 for the Russian LCID and 1252 for 0x0409.
// Once wPlatform is 0x4000, the result is 0 whatever the language.
TEST(ExportCodePage, FromTheCharacterSetUnlessTextsAreUnicode)
{
    auto pDict = MakeDict(1, 0x0419); // Russian: character set 204, code page 1251
    EXPECT_EQ(CWhExport::ExportCodePage(*pDict), 1251);
    pDict->m_Version.dwLCID = 0x0409;
    EXPECT_EQ(CWhExport::ExportCodePage(*pDict), 1252);
    pDict->m_Version.wPlatform = 0x4000;
    EXPECT_EQ(CWhExport::ExportCodePage(*pDict), 0);
}

// ---- the driver ----

class ExportDriverTest : public WarehouseTest
{
};

// Of 11 interviews, 8 go to the standard version and 3 to the other, and then one standard
// interview is deleted. The export writes the 7 standard ones and reports the 3 others as not
// converted. The deleted one appears in neither count.
TEST_F(ExportDriverTest, InterviewsOfOtherVersionsAreLeftOutAndCounted)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict& other) {
        // 11 interviews: 8 of the standard version (one deleted later), 3 of another.
        for (UINT k = 0; k < 11; ++k) {
            // Interviews 2, 5 and 9 belong to the other version; all the rest belong to the
            // standard one.
            const bool bOther = k == 2 || k == 5 || k == 9;
            ASSERT_TRUE(WriteInt(doc, bOther ? other : std, 1700000000 + k, [&](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S%1").arg(k));
                PutText(data, kSubj, QStringLiteral("P%1").arg(k));
                PutNumber(data, kAge, static_cast<LONG>(20 + k));
            }));
        }
        // Interview 10 is a standard one, so the standard count drops from 8 to 7.
        ASSERT_TRUE(doc.DeleteInterview(10, true));
    });
    CWhExport exporter(m_doc);
    const QString path = Out("all.TXT");
    const WhExportResult result = exporter.Export(EXPORT_TEXT, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nExported, 7u);
    EXPECT_EQ(result.nNotExported, 3u);
    EXPECT_EQ(result.strReport,
        QStringLiteral(
            "7 interview(s) have been exported to %1.\r\n\r\n3 interviews were not included in the export "
            "because they have not been converted to the standard version.")
            .arg(path));
    // Eight line ends: one for the header row and one for each of the 7 exported interviews.
    EXPECT_EQ(Utf16File(path).count(QStringLiteral("\r\n")), 8);
    // With a count of 1, the report switches to the singular "interview was" and "it has".
    EXPECT_EQ(CWhExport::ReportText(EXPORT_TEXT, path, 9, 1),
        QStringLiteral(
            "9 interview(s) have been exported to %1.\r\n\r\n1 interview was not included in the export "
            "because it has not been converted to the standard version.")
            .arg(path));
}

// The export frees the values it loaded for itself but keeps any loaded before it started. Site
// was loaded ahead, so it stays; age and remark were loaded only by the export, so they are gone.
TEST_F(ExportDriverTest, ValuesReadForTheExportAreLetGoAfterwards)
{
    Build(OneInterview);
    CVekIntData* pData = m_doc.GetInterview(0);
    ASSERT_NE(pData, nullptr);
    // GetVarData loads the site's value before the export runs.
    ASSERT_NE(pData->GetVarData(kSite), nullptr); // loaded before, as an open window may hold it
    ASSERT_TRUE(CWhExport(m_doc).Export(EXPORT_TEXT, Out("x.TXT"), WH_SUBSET_ALL).bDone);
    EXPECT_NE(pData->GetLoaded(kSite), nullptr);
    EXPECT_EQ(pData->GetLoaded(kAge), nullptr);
    EXPECT_EQ(pData->GetLoaded(kRemark), nullptr);
}

// StoreChoices compares the packed options taken before the dialog with the current ones, and
// compares the type, path and subset with those stored. An unchanged call leaves the warehouse
// unmodified. A new separator, a new data set name, or new export choices each set the modified
// flag, and the new choices are stored.
TEST_F(ExportDriverTest, ChoicesAndOptionChangesMarkTheWarehouseModified)
{
    Build(OneInterview);
    CWhExport exporter(m_doc);
    m_doc.SetModifiedFlag(false);
    // A packed snapshot of the options taken before any change; it is the baseline passed to the
    // next two calls.
    const QByteArray before = PackExportItems(m_doc.m_ExportItems);
    exporter.StoreChoices(m_doc.m_nExportType, m_doc.m_strExportPath, m_doc.m_iExportSubset, before);
    EXPECT_FALSE(m_doc.IsModified());

    m_doc.m_ExportItems.m_chSeparator = u';';
    exporter.StoreChoices(m_doc.m_nExportType, m_doc.m_strExportPath, m_doc.m_iExportSubset, before);
    EXPECT_TRUE(m_doc.IsModified());

    m_doc.SetModifiedFlag(false);
    // A fresh baseline, because the separator change above is now part of the current options.
    const QByteArray before2 = PackExportItems(m_doc.m_ExportItems);
    m_doc.m_ExportItems.m_strDataSetName = QStringLiteral("Wave2");
    exporter.StoreChoices(m_doc.m_nExportType, m_doc.m_strExportPath, m_doc.m_iExportSubset, before2);
    EXPECT_TRUE(m_doc.IsModified());

    m_doc.SetModifiedFlag(false);
    // The options passed equal the current ones, so only the new type, path and subset can set the
    // flag.
    exporter.StoreChoices(EXPORT_TEXT, Out("x.TXT"), WH_SUBSET_ALL, PackExportItems(m_doc.m_ExportItems));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_doc.m_nExportType, UINT(EXPORT_TEXT));
    EXPECT_EQ(m_doc.m_iExportSubset, WH_SUBSET_ALL);
}

// The subset list offers "all variables" first, then the designer's settings, then each saved list
// by name. SubsetPosition maps the stored subset value to its place in that list. BuildSubset
// turns the same values into an exclusion list: all variables excludes nothing, the designer's
// settings exclude HIDDEN, and the saved list excludes only AGE.
TEST_F(ExportDriverTest, SubsetListAndItsPositions)
{
    Build(OneInterview);
    CExclusionList saved;
    saved.Initialize(m_doc.GetStdVersion());
    saved.IncludeAll();
    saved.SetName(QStringLiteral("Short"));
    // Marks AGE as excluded in the saved list, as the later Exclude(kAge) check shows.
    saved.SetStatus(true, kAge);
    m_doc.GetStdVersion()->AddExList(&saved);
    CWhExport exporter(m_doc);
    EXPECT_EQ(exporter.SubsetNames(),
        QStringList({ QStringLiteral("<all variables>"), QStringLiteral("<settings from Dividi Dudodi>"),
            QStringLiteral("Short") }));
    EXPECT_EQ(exporter.SubsetPosition(WH_SUBSET_ALL), 0);
    EXPECT_EQ(exporter.SubsetPosition(WH_SUBSET_DESIGNER), 1);
    EXPECT_EQ(exporter.SubsetPosition(0), 2);
    // An index past the saved lists gets the designer's position, 1.
    EXPECT_EQ(exporter.SubsetPosition(5), 1);
    EXPECT_EQ(CWhExport::SubsetOfPosition(0), WH_SUBSET_ALL);

    CExclusionList list;
    ASSERT_TRUE(CWhExport::BuildSubset(m_doc.GetStdVersion(), WH_SUBSET_ALL, list));
    EXPECT_EQ(list.Exclude(kHidden), 0);
    ASSERT_TRUE(CWhExport::BuildSubset(m_doc.GetStdVersion(), WH_SUBSET_DESIGNER, list));
    EXPECT_EQ(list.Exclude(kHidden), 1);
    ASSERT_TRUE(CWhExport::BuildSubset(m_doc.GetStdVersion(), 0, list));
    EXPECT_EQ(list.Exclude(kAge), 1);
    EXPECT_EQ(list.Exclude(kHidden), 0);
}

// The designer's "Do not include in exported data set" on an automatic element
// reaches the built variable as bit 0x40 of its type bits, beside the automatic
// bit (an elapsed time is built with 0x1041). The same bit on a question's
// variable says it is a pick-one list, which is exported like any other.
TEST_F(ExportDriverTest, TheDesignersSettingsLeaveOutAnAutomaticVariableNotForExport)
{
    // These indices assume AddVar appends, so ELAPSED and HEALTH follow the fixture's kVarCount
    // variables in that order.
    constexpr UINT kElapsed = kVarCount;
    constexpr UINT kHealth = kVarCount + 1;
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        CVekVar* pElapsed = std.AddVar();
        ASSERT_NE(pElapsed, nullptr);
        pElapsed->m_strName = QStringLiteral("ELAPSED");
        pElapsed->m_iType = VARTYPE_AUTOMATIC | VARTYPE_NUMERIC | 0x40;
        pElapsed->m_dwFlags = VARFLAG_NUMERIC | 0x80000000;
        pElapsed->m_nAutoKind = 2;
        pElapsed->m_strText11 = QStringLiteral("Calculated Variable");
        pElapsed->m_nParseSetting = 12;
        CVekVar* pHealth = std.AddVar();
        ASSERT_NE(pHealth, nullptr);
        pHealth->m_strName = QStringLiteral("HEALTH");
        // HEALTH carries 0x40 without the automatic bit, so every subset must still export it.
        pHealth->m_iType = VARTYPE_NUMERIC | 0x40;
        pHealth->m_dwFlags = VARFLAG_NUMERIC;
        pHealth->m_strText11 = QStringLiteral("Health");
        pHealth->m_nParseSetting = 1;
        pHealth->m_Codes = { 1, 2 };
        pHealth->m_Labels = { QStringLiteral("Good"), QStringLiteral("Poor") };
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A1"));
            PutNumber(data, kElapsed, 12);
            PutNumber(data, kHealth, 2);
        }));
    });
    // The names of the variables each file holds, in order, one per line, as an
    // outside reader finds them.
    const QString strCsvNames = QStringLiteral("import csv, sys\n"
                                               "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                                               "    print('\\n'.join(next(csv.reader(f))))\n");
    // Reads back the variable names a file holds. For the text export, Python's csv module prints
    // the header row one name per line. For the other formats, readstat's output is read and its
    // first line is split on commas. Quotes are removed and the names upper-cased, so the tools'
    // quoting and case cannot affect the comparison.
    const auto names = [&](UINT nType, const QString& path) {
        const QByteArray out = nType == EXPORT_TEXT
            ? vektest::RunTool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), strCsvNames, path })
            : vektest::RunTool(QStringLiteral("readstat"), { path, QStringLiteral("-") });
        const QString strFirst = QString::fromUtf8(out).section(u'\n', 0, 0);
        // trimmed() drops the script's last newline, so the split gives no empty last name.
        QStringList list = nType == EXPORT_TEXT ? QString::fromUtf8(out).trimmed().split(u'\n')
                                                : strFirst.split(u',');
        for (QString& str : list)
            str = str.remove(u'"').toUpper();
        return list;
    };
    // Every variable in dictionary order. The designer's list drops HIDDEN and also ELAPSED, whose
    // 0x40 bit with the automatic bit leaves it out.
    const QStringList all = { QStringLiteral("SITE"), QStringLiteral("SUBJ"), QStringLiteral("AGE"),
        QStringLiteral("INCOME"), QStringLiteral("DOB"), QStringLiteral("START"), QStringLiteral("REMARK"),
        QStringLiteral("Q5"), QStringLiteral("HIDDEN"), QStringLiteral("ELAPSED"), QStringLiteral("HEALTH") };
    QStringList designer = all;
    designer.removeAll(QStringLiteral("HIDDEN"));
    designer.removeAll(QStringLiteral("ELAPSED"));
    const struct
    {
        UINT nType;
        const char* file;
    } types[] = {
        { EXPORT_TEXT, "out.TXT" },
        { EXPORT_SPSS17, "out.SAV" },
        { EXPORT_STATA, "out.DTA" },
    };
    for (const auto& t : types) {
        // Each format is exported with both subsets to the same path. Each export overwrites the
        // last, and its names are read back at once.
        for (const int iSubset : { WH_SUBSET_DESIGNER, WH_SUBSET_ALL }) {
            SCOPED_TRACE(testing::Message() << t.file << " subset " << iSubset);
            const QString path = Out(t.file);
            const WhExportResult result = CWhExport(m_doc).Export(t.nType, path, iSubset);
            ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
            EXPECT_EQ(names(t.nType, path).join(u',').toStdString(),
                (iSubset == WH_SUBSET_ALL ? all : designer).join(u',').toStdString());
        }
    }
    // The standard's variables page starts from the same settings, and reset to them
    // after another subset it shows them again.
    CVarSubsets page(m_doc.GetStdVersion());
    // Returns the page's state for ELAPSED and HEALTH; 1 marks a variable left out, as the
    // designer's settings leave out ELAPSED.
    const auto shown = [&] {
        return std::make_pair(page.State(static_cast<int>(kElapsed)), page.State(static_cast<int>(kHealth)));
    };
    EXPECT_EQ(shown(), std::make_pair(1, 0));
    // ELAPSED is included and saved as "Everything", the first saved list, which is index 0 for
    // Reset(0).
    page.SetExcluded({ static_cast<int>(kElapsed) }, false);
    page.Save(QStringLiteral("Everything"), QString());
    page.Reset(0);
    EXPECT_EQ(shown(), std::make_pair(0, 0));
    page.Reset(WH_SUBSET_DESIGNER);
    EXPECT_EQ(shown(), std::make_pair(1, 0));
}

// The warehouse remembers the export subset last chosen by its place in the list;
// replacing a subset moves it to the end and deleting one closes the gap, so the
// remembered place follows the subset it named, and a deleted choice falls back to
// the designer's settings.
TEST_F(ExportDriverTest, TheRememberedSubsetFollowsItsSubsetWhenOthersAreReplacedOrDeleted)
{
    Build(OneInterview);
    CVekVersDict* pStd = m_doc.GetStdVersion();
    int iChosen = WH_SUBSET_DESIGNER;
    // The page is given the remembered value's address, so saving or deleting lists updates
    // iChosen directly.
    CVarSubsets subsets(pStd, &iChosen);
    for (const char* name : { "First", "Second", "Third" })
        subsets.Save(QString::fromLatin1(name), QString());
    // Names the list at the remembered index, or prints a negative value as its number, which the
    // last step expects as -1.
    const auto chosenName = [&] {
        return iChosen >= 0 ? pStd->GetExList(iChosen)->GetName().toStdString() : std::to_string(iChosen);
    };
    // After the three saves the lists stand First, Second, Third, so index 1 names Second.
    iChosen = 1; // "Second"
    const struct
    {
        const char* step;
        const char* name; // the subset saved again, or deleted
        bool bDelete;
        const char* expected;
    } steps[] = {
        { "another replaced before it", "First", false, "Second" }, // Second, Third, First
        { "another deleted after it", "Third", true, "Second" }, // Second, First
        { "itself replaced", "Second", false, "Second" }, // First, Second
        { "another deleted before it", "First", true, "Second" }, // Second
        { "itself deleted", "Second", true, "-1" },
    };
    // Each step acts on the lists left by the one before it, as the comments beside the steps
    // trace.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const QString name = QString::fromLatin1(step.name);
        if (step.bDelete)
            subsets.Delete(subsets.FindSubset(name));
        else
            subsets.Save(name, QString());
        EXPECT_EQ(chosenName(), step.expected);
    }
    // The export's list offers what is remembered.
    EXPECT_EQ(CWhExport(m_doc).SubsetPosition(iChosen), 1);
}

// ---- text export ----

class TextExportTest : public WarehouseTest
{
protected:
    // Builds two interviews for the text tests. The first gets its values from PutFirstTyped, with
    // a remark holding quotes, a comma and a CR LF. The second fills only some variables, with a
    // negative income, a remark holding a lone LF and an accented letter, and Q5 set to 3.
    void BuildTyped()
    {
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
            ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
                PutFirstTyped(data, QStringLiteral("He said \"yes, twice\"\r\nthen left"));
            }));
            ASSERT_TRUE(WriteInt(doc, std, 1700000001, [](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S2"));
                PutText(data, kSubj, QStringLiteral("B2"));
                // A stored -250 with divisor 100, which the text export writes as -2.500000.
                Put(data, kIncome, VAL_SET, -250, -250, 100, -250, QStringLiteral("-2.50"));
                PutText(data, kRemark, QStringLiteral("line1\nline2, \u00E9"));
                PutNumber(data, kQ5, 3);
            }));
        });
    }
};

// Exports in special-codes mode and reads the file back with both Python's csv module and pandas;
// both must give exactly the same JSON. The first remark's CR LF is gone in the export, while the
// second's lone LF survives inside its quoted field. Variables without a value give empty cells,
// as AGE, DOB and START do for the second interview.
TEST_F(TextExportTest, PythonCsvAndPandasReadEveryValueBack)
{
    BuildTyped();
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    const QString path = Out("wave1.TXT");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_TEXT, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.nExported, 2u);
    // Exactly one byte-order mark at the start, and none further in, so a reader decoding UTF-16
    // meets no stray mark in the data.
    EXPECT_EQ(vektest::ReadFile(path).left(2), vektest::Hex("FF FE"));
    EXPECT_EQ(vektest::ReadFile(path).mid(2).indexOf(vektest::Hex("FF FE")), -1) << "one byte-order mark";

    const QString expected = QStringLiteral(
        "[[\"SITE\", \"SUBJ\", \"AGE\", \"INCOME\", \"DOB\", \"START\", \"REMARK\", \"Q5\"], "
        "[\"S1\", \"A1\", \"42\", \"1234.560000\", \"3/7/2024\", \"1:05:00 PM\", "
        "\"He said \\\"yes, twice\\\"then left\", \"-2\"], "
        "[\"S2\", \"B2\", \"\", \"-2.500000\", \"\", \"\", \"line1\\nline2, \\u00e9\", \"3\"]]\n");
    const QByteArray csv = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f))))\n"),
            path });
    EXPECT_EQ(QString::fromUtf8(csv).toStdString(), expected.toStdString());
    // dtype=str and keep_default_na=False keep empty cells as "" and numbers as their written
    // text, so pandas can match the csv module's output exactly.
    const QByteArray pandas = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import json, sys\n"
                "import pandas as pd\n"
                "df = pd.read_csv(sys.argv[1], encoding='utf-16', dtype=str, keep_default_na=False)\n"
                "print(json.dumps([list(df.columns)] + df.values.tolist()))\n"),
            path });
    EXPECT_EQ(QString::fromUtf8(pandas).toStdString(), expected.toStdString());
}

using vektest::FileSizeLimit;

// Each export runs under a 40-byte file-size limit, held only while the export runs so the test's
// own reads afterwards are unaffected. Each failed export must report with its type's message,
// keep the earlier file's contents, and leave the folder's file list as it was.
TEST_F(TextExportTest, AFailedWriteReportsAndKeepsTheEarlierFile)
{
    BuildTyped();
    const struct
    {
        UINT nType;
        const char* start;
    } cases[] = {
        { EXPORT_TEXT, "Cannot create text file because " },
        { EXPORT_COMMENTS, "Cannot create Comments log file." },
    };
    const QString path = Out("old.TXT");
    ASSERT_TRUE(vektest::WriteFile(path, "earlier export"));
    // Taken after the earlier file exists, so the only difference a failed export could make is a
    // new or leftover file.
    const QStringList before = FolderEntries(m_dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nType);
        WhExportResult result;
        {
            FileSizeLimit limit(40);
            result = CWhExport(m_doc).Export(c.nType, path, WH_SUBSET_DESIGNER);
        }
        EXPECT_FALSE(result.bDone);
        EXPECT_TRUE(result.strReport.startsWith(QString::fromLatin1(c.start)))
            << result.strReport.toStdString();
        EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier export"));
        EXPECT_EQ(FolderEntries(m_dir.path()), before);
    }
}

// ---- comments log ----

class CommentsLogTest : public WarehouseTest
{
protected:
    // The expected log: a tab-separated header, a blank line, then the given note lines, each
    // ending in CR LF.
    static QString Log(const QString& strLines)
    {
        return QStringLiteral("ID\tQuestion\tComments\r\n\r\n") + strLines;
    }
};

// An interview without notes still gives a log: the byte-order mark and the header, with a report
// of 0 comments.
TEST_F(CommentsLogTest, NoNotesGiveOnlyTheHeader)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A1"));
        }));
    });
    const QString path = Out("notes.TXT");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_COMMENTS, path, WH_SUBSET_ALL);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(result.strReport, QStringLiteral("0 comments were exported to %1.").arg(path));
    QByteArray expected = vektest::Hex("FF FE");
    const QString header = Log(QString());
    // The header's UTF-16 units are appended raw in the machine's byte order after the FF FE mark,
    // as Utf16File reads them back.
    expected.append(reinterpret_cast<const char*>(header.utf16()), header.size() * 2);
    EXPECT_EQ(vektest::Dump(vektest::ReadFile(path)), vektest::Dump(expected));
}

// Each note becomes one line: site/subject, a tab, "Question" with the number, a tab, then the
// note. Tabs and CR LF inside a note become single spaces, so "Looked\tunsure\r\nasked twice"
// reads "Looked unsure asked twice". HIDDEN's note is kept even though the designer's subset
// leaves that variable out. The unconverted interview's note is dropped. Only the two interviews
// that have notes are counted.
TEST_F(CommentsLogTest, EveryNoteIsOneLineAndInterviewsAreCountedOnce)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict& other) {
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A1"));
            Put(data, kAge, VAL_SET, 40, 40, 1, 40, QStringLiteral("40"),
                QStringLiteral("Looked\tunsure\r\nasked twice"));
            Put(data, kHidden, VAL_SET, 4, 4, 1, 4, QStringLiteral("4"),
                QStringLiteral("left out, still noted"));
            PutText(data, kRemark, QStringLiteral("x"), QStringLiteral("third"));
        }));
        ASSERT_TRUE(WriteInt(doc, std, 1700000001, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S2"));
            PutText(data, kSubj, QStringLiteral("B2"));
        }));
        ASSERT_TRUE(WriteInt(doc, other, 1700000002, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S9"));
            PutText(data, kSubj, QStringLiteral("Z9"));
            PutText(data, kRemark, QStringLiteral("x"), QStringLiteral("not converted"));
        }));
        ASSERT_TRUE(WriteInt(doc, std, 1700000003, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S3"));
            PutText(data, kSubj, QStringLiteral("C3"));
            Put(data, kQ5, VAL_SET | VAL_DK, 9, 9, 1, 9, QString(), QStringLiteral("\u00C9tait \"pensive\""));
        }));
    });
    const QString path = Out("notes.TXT");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_COMMENTS, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    EXPECT_EQ(
        result.strReport, QStringLiteral("Comments from 2 interview(s) have been exported to %1.").arg(path));
    EXPECT_EQ(Utf16File(path),
        Log(QStringLiteral("S1/A1\tQuestion 3\tLooked unsure asked twice\r\n"
                           "S1/A1\tQuestion 7\tthird\r\n"
                           "S1/A1\tQuestion 9\tleft out, still noted\r\n"
                           "S3/C3\tQuestion 8\t\u00C9tait \"pensive\"\r\n")));
}

// ---- SAS XML ----

class SasXmlTest : public WarehouseTest
{
protected:
    // Builds a fresh one-version dictionary and a blank interview for each call, so the cases
    // share no state. It stores one value with the given flags, bounds and divisor, then returns
    // the SAS XML writer's text for that variable.
    QString ValueOf(const CExportItems& items, UINT nVar, WORD wFlags, LONG lMin, LONG lMax, LONG lDiv,
        LONG lData, const QString& strDisp)
    {
        auto pDict = MakeDict(1);
        BlankInterview blank(*pDict);
        CVekIntData& data = blank.data;
        Put(data, nVar, wFlags, lMin, lMax, lDiv, lData, strDisp);
        CExportSASXml writer(items, 1, 0x0409);
        const QString str = writer.ValueText(*pDict->GetVarInfo(nVar));
        return str;
    }
};

// Special values follow the mode: codes such as ".R", a range's middle, bottom or top, the raw
// number, or "." for system missing. Income is always written with two decimals: 2 over 3 rounds
// to 0.67, and -5 over 100 keeps its sign as -0.05. A whole-number variable drops decimals when
// the divisor divides evenly, so -20 over 10 gives -2; otherwise it writes six, so 25 over 10
// gives 2.500000. Dates come out as DDMONYYYY in English whatever the display text. Markup braces
// are stripped from text.
TEST_F(SasXmlTest, ValueTexts)
{
    const LONG lDate = DateOf(2024, 3, 7);
    const struct
    {
        const char* name;
        int iMode;
        UINT nVar;
        WORD wFlags;
        LONG lMin, lMax, lDiv, lData;
        const char16_t* disp;
        const char16_t* expected;
    } cases[] = {
        { "refused as its code", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, u"", u".R" },
        { "skipped as its code", EXPORT_SPECIAL_CODES, kQ5, VAL_SET | VAL_SKIP2, 7, 7, 1, 7, u"", u"._" },
        { "range middle with cents", EXPORT_SPECIAL_MIDDLE, kQ5, VAL_SET, 3, 4, 1, 3, u"", u"3.50" },
        { "range middle whole", EXPORT_SPECIAL_MIDDLE, kQ5, VAL_SET, 3, 5, 1, 3, u"", u"4" },
        { "range bottom", EXPORT_SPECIAL_BOTTOM, kQ5, VAL_SET, 3, 5, 1, 3, u"", u"3" },
        { "range top", EXPORT_SPECIAL_TOP, kQ5, VAL_SET, 3, 5, 1, 3, u"", u"5" },
        { "special as data", EXPORT_SPECIAL_INTEGER, kQ5, VAL_SET | VAL_DK, 9, 9, 1, 9, u"", u"9" },
        { "special as system missing", EXPORT_SPECIAL_NOTHING, kQ5, VAL_SET | VAL_DK, 9, 9, 1, 9, u"", u"." },
        { "date in English", EXPORT_SPECIAL_INTEGER, kDob, VAL_SET, lDate, lDate, 1, lDate, u"07.03.2024",
            u"07MAR2024" },
        { "special date as data", EXPORT_SPECIAL_INTEGER, kDob, VAL_SET | VAL_DK, 9, 9, 1, 9, u"", u"." },
        { "time as shown", EXPORT_SPECIAL_INTEGER, kStart, VAL_SET, 5, 5, 1, 5, u"13:05:00", u"13:05:00" },
        { "decimals in the C locale", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, 123456, 123456, 100, 123456,
            u"", u"1234.56" },
        { "whole number", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, -42, -42, 1, -42, u"", u"-42" },
        { "fraction without decimals", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, 25, 25, 10, 25, u"",
            u"2.500000" },
        { "no value, codes", EXPORT_SPECIAL_CODES, kAge, 0, 0, 0, 1, 0, u"", u"." },
        { "missing, codes", EXPORT_SPECIAL_CODES, kAge, VAL_SET | VAL_MISSING, 0, 0, 1, 0, u"", u"." },
        { "text escaped", EXPORT_SPECIAL_CODES, kRemark, VAL_SET, 0, 0, 1, 0, u"a<b & \"c\"",
            u"a&lt;b &amp; &quot;c&quot;" },
        { "no text", EXPORT_SPECIAL_CODES, kRemark, 0, 0, 0, 1, 0, u"", u"." },
        { "decimals below minus one", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, -123456, -123456, 100, 0, u"",
            u"-1234.56" },
        { "decimals between minus one and zero", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, -5, -5, 100, 0, u"",
            u"-0.05" },
        { "decimals of a whole number", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, -7, -7, 1, 0, u"", u"-7.00" },
        { "decimals over a divisor of their scale", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, 3, 3, 4, 0, u"",
            u"0.75" },
        { "decimals of zero", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, 0, 0, 100, 0, u"", u"0.00" },
        { "decimals rounded", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, 2, 2, 3, 0, u"", u"0.67" },
        { "decimals past their count", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, 1, 1, 1000, 0, u"", u"0.00" },
        { "decimals over no divisor", EXPORT_SPECIAL_INTEGER, kIncome, VAL_SET, 5, 5, 0, 0, u"", u"0.00" },
        { "whole quotient", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, -20, -20, 10, 0, u"", u"-2" },
        { "zero", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, 0, 0, 1, 0, u"", u"0" },
        { "least whole number", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, INT_MIN, INT_MIN, 1, 0, u"",
            u"-2147483648" },
        { "largest whole number", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, INT_MAX, INT_MAX, 1, 0, u"",
            u"2147483647" },
        { "negative fraction without decimals", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, -5, -5, 10, 0, u"",
            u"-0.500000" },
        { "fraction past six decimals", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, 1, 1, 3, 0, u"", u"0.333333" },
        { "millionths", EXPORT_SPECIAL_INTEGER, kAge, VAL_SET, 1000001, 1000001, 1000000, 0, u"",
            u"1.000001" },
        { "date of one digit's day", EXPORT_SPECIAL_INTEGER, kDob, VAL_SET, DateOf(1999, 12, 5),
            DateOf(1999, 12, 5), 1, 0, u"", u"05DEC1999" },
        { "time escaped", EXPORT_SPECIAL_INTEGER, kStart, VAL_SET, 5, 5, 1, 5, u"1:05 <PM>", u"1:05 &lt;PM&gt;" },
        { "comparison signs and apostrophes", EXPORT_SPECIAL_CODES, kRemark, VAL_SET, 0, 0, 1, 0,
            u"x \u2264 y \u2265 'z' > \U0001F600", u"x &lt;= y &gt;= &apos;z&apos; &gt; \U0001F600" },
        { "text with markup as plain text", EXPORT_SPECIAL_CODES, kRemark, VAL_SET, 0, 0, 1, 0, u"{a<b}",
            u"a&lt;b" },
    };
    // Many cases leave lData at 0 while lMin equals lMax, and still expect that number, so the
    // text is taken from the bounds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExportItems items;
        items.m_iSpecialMode = c.iMode;
        EXPECT_EQ(
            ValueOf(items, c.nVar, c.wFlags, c.lMin, c.lMax, c.lDiv, c.lData, QString::fromUtf16(c.disp))
                .toStdString(),
            QString::fromUtf16(c.expected).toStdString());
    }
    // A custom missing code ".M" replaces "." for a numeric variable with no value, but a text
    // variable with no value still gets ".".
    CExportItems items;
    items.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    items.m_strCodes[EXPORT_MISSING] = QStringLiteral(".M");
    EXPECT_EQ(ValueOf(items, kAge, 0, 0, 0, 1, 0, QString()), QStringLiteral(".M"));
    EXPECT_EQ(ValueOf(items, kRemark, 0, 0, 0, 1, 0, QString()), QStringLiteral("."));
}

// A SAS XML export writes four files, the data, _Map.XML, _Fmt.XML and .SAS, all listed at the end
// of the report. Each must start with FF FE and end every line with CR LF. The three XML files are
// converted to UTF-8 with iconv and must pass xmllint. The data escapes "A<1>", writes Q5's
// refusal as ".R", and leaves HIDDEN out.
TEST_F(SasXmlTest, FourWellFormedFilesWithTheirNames)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A<1>"));
            PutNumber(data, kAge, 42);
            Put(data, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, QString());
        }));
    });
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    m_doc.m_ExportItems.m_strDataSetName = QStringLiteral("Wave");
    const QString path = Out("wave1.xml");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SAS_XML, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    const QString base = Out("wave1");
    EXPECT_TRUE(result.strReport.endsWith(
        QStringLiteral("\r\n\r\nVersion details were written to:\r\n\r\n%1_Map.XML\r\n%1_Fmt.XML\r\n%1.SAS")
            .arg(base)));
    const QStringList files = { path, base + QStringLiteral("_Map.XML"), base + QStringLiteral("_Fmt.XML"),
        base + QStringLiteral(".SAS") };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_EQ(vektest::ReadFile(file).left(2), vektest::Hex("FF FE"));
        const QString text = Utf16File(file);
        // Equal counts mean no bare line feed anywhere in the file.
        EXPECT_EQ(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
        if (!file.endsWith(QStringLiteral(".SAS"))) {
            const QByteArray utf8 = vektest::RunTool(QStringLiteral("iconv"),
                { QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"),
                    QStringLiteral("UTF-8"), file });
            // Guards against xmllint being handed an empty input when the conversion produced
            // nothing.
            ASSERT_FALSE(utf8.isEmpty());
            vektest::RunTool(
                QStringLiteral("xmllint"), { QStringLiteral("--noout"), QStringLiteral("-") }, utf8);
        }
    }
    const QString data = Utf16File(path);
    EXPECT_TRUE(data.contains(
        QStringLiteral("   <Wave>\r\n      <SITE>S1</SITE>\r\n      <SUBJ>A&lt;1&gt;</SUBJ>\r\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("      <Q5>.R</Q5>\r\n   </Wave>\r\n</VEKEXPORT>\r\n")));
    EXPECT_FALSE(data.contains(QStringLiteral("HIDDEN")));
    const QString map = Utf16File(base + QStringLiteral("_Map.XML"));
    EXPECT_TRUE(map.contains(
        QStringLiteral("<SXLEMAP version = \"2.1\">\r\n\r\n   <TABLE name=\"Wave\">\r\n\r\n"
                       "      <TABLE-PATH syntax=\"XPath\">/VEKEXPORT/Wave</TABLE-PATH>\r\n\r\n")));
    EXPECT_TRUE(map.contains(QStringLiteral("      <COLUMN name=\"Q5\">\r\n"
                                            "         <PATH syntax=\"XPath\">/VEKEXPORT/Wave/Q5</PATH>\r\n"
                                            "         <DESCRIPTION>Rating &lt;1-5&gt;</DESCRIPTION>\r\n"
                                            "         <TYPE>numeric</TYPE>\r\n"
                                            "         <DATATYPE>integer</DATATYPE>\r\n"
                                            "      </COLUMN>\r\n\r\n")));
    EXPECT_TRUE(map.contains(QStringLiteral("         <DATATYPE>date</DATATYPE>\r\n"
                                            "         <FORMAT width=\"9\">DATE</FORMAT>\r\n"
                                            "         <INFORMAT width=\"9\">DATE</INFORMAT>\r\n")));
    EXPECT_TRUE(map.contains(QStringLiteral("<COLUMN name=\"INCOME\">")));
    EXPECT_TRUE(map.contains(QStringLiteral("         <DATATYPE>double</DATATYPE>\r\n")));
    EXPECT_TRUE(map.contains(
        QStringLiteral("         <TYPE>character</TYPE>\r\n         <DATATYPE>string</DATATYPE>\r\n"
                       "         <LENGTH>20</LENGTH>\r\n")));
    EXPECT_TRUE(map.endsWith(QStringLiteral("   </TABLE>\r\n\r\n</SXLEMAP>\r\n")));
    const QString fmt = Utf16File(base + QStringLiteral("_Fmt.XML"));
    // Q5's list is named QF here; its entry with code 1 and the label "Poor" opens the formats
    // file.
    EXPECT_TRUE(fmt.contains(
        QStringLiteral("<VEKFORMATS>\r\n   <VLABELS>\r\n      <FMTNAME>QF</FMTNAME>\r\n"
                       "      <START>1</START>\r\n      <LABEL>Poor</LABEL>\r\n   </VLABELS>\r\n")));
    EXPECT_TRUE(fmt.contains(QStringLiteral("<LABEL>Good &lt;ok&gt;</LABEL>")));
    EXPECT_TRUE(fmt.endsWith(QStringLiteral("</VEKFORMATS>")));
    // The .SAS file only assigns format QF to Q5.
    EXPECT_EQ(Utf16File(base + QStringLiteral(".SAS")), QStringLiteral("FORMAT\r\n   Q5  QF.\r\n;\r\n"));
}

// The UTF-8 width is 1 for 0x0409 and 2 for Russian, and a character column's map LENGTH grows
// with it: REMARK shows 40. The expected descriptions begin with the question number, as in "7:
// Any remark". A description is cut to 255 characters, however many bytes its letters take in
// UTF-8.
TEST_F(SasXmlTest, TextLengthFollowsTheLanguagesUtf8Width)
{
    EXPECT_EQ(CExportSASXml::Utf8Width(0x0409), 1u);
    EXPECT_EQ(CExportSASXml::Utf8Width(0x0419), 2u); // Russian
    Build(OneInterview, 0x0419);
    m_doc.m_ExportItems.m_iOptions[0] = 1;
    m_doc.GetStdVersion()->GetVarInfo(kQ5)->m_strText11 = QString(300, u'\u00E9');
    const QString path = Out("ru.XML");
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SAS_XML, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    const QString map = Utf16File(Out("ru_Map.XML"));
    EXPECT_TRUE(
        map.contains(QStringLiteral("<COLUMN name=\"REMARK\">\r\n"
                                    "         <PATH syntax=\"XPath\">/VEKEXPORT/Interview/REMARK</PATH>\r\n"
                                    "         <DESCRIPTION>7: Any remark</DESCRIPTION>\r\n"
                                    "         <TYPE>character</TYPE>\r\n"
                                    "         <DATATYPE>string</DATATYPE>\r\n"
                                    "         <LENGTH>40</LENGTH>\r\n")));
    // "8: " and 300 letters, cut to 255 characters.
    EXPECT_TRUE(map.contains(
        QStringLiteral("<DESCRIPTION>8: ") + QString(252, u'\u00E9') + QStringLiteral("</DESCRIPTION>")));
}

// A variable name with a space is no XML element name. The export is refused with the name quoted
// in the report, before any of the four files exists, so the folder list is unchanged.
TEST_F(SasXmlTest, ANameThatIsNoXmlNameIsRefusedBeforeAnyFile)
{
    Build(OneInterview);
    m_doc.GetStdVersion()->GetVarInfo(kAge)->m_strName = QStringLiteral("AGE 2");
    const QStringList before = FolderEntries(m_dir.path());
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_SAS_XML, Out("bad.XML"), WH_SUBSET_DESIGNER);
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.contains(QStringLiteral("\"AGE 2\""))) << result.strReport.toStdString();
    EXPECT_EQ(FolderEntries(m_dir.path()), before);
}

TEST_F(SasXmlTest, AFailedExportLeavesNoneOfTheFourFiles)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) { PutNumber(data, kAge, 1); }));
    });
    // An existing map file of the same base name: a failed export must not overwrite or remove it.
    ASSERT_TRUE(vektest::WriteFile(Out("w_Map.XML"), "earlier map"));
    const QStringList before = FolderEntries(m_dir.path());
    WhExportResult result;
    {
        FileSizeLimit limit(40);
        result = CWhExport(m_doc).Export(EXPORT_SAS_XML, Out("w.XML"), WH_SUBSET_DESIGNER);
    }
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("Cannot create")))
        << result.strReport.toStdString();
    EXPECT_EQ(FolderEntries(m_dir.path()), before);
    EXPECT_EQ(vektest::ReadFile(Out("w_Map.XML")), QByteArray("earlier map"));
}

} // namespace

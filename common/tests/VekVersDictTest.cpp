// Tests of CVekVersDict: the version header, reading variables and their errors, and writing a version into a
// file.
#include "common/VekVersDict.h"

#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/tests/VekDictTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

using vektest::Blocks;
using vektest::ExpectSameVar;
using vektest::Lead;
using vektest::ReadVersion;
using vektest::Types;
using vektest::Vec;

using platform::Icon;
using vektest::Dump;
using vektest::Hex;

// Exact texts the failed reads must report, compared with the prompt log and, for kReadError, with
// the written log file.
const QString kReadError = QStringLiteral("An error occurred while reading the variable dictionary.");
const QString kLater = QStringLiteral(
    "This item was created with a later version of the program and cannot be processed by this version.");

// Builds stored fields by hand from the documented forms: a value lead (WORD tag,
// WORD length) and the little-endian value.
class Fx
{
public:
    Fx& Tag(int tag, const QByteArray& value)
    {
        // Writes the tag and the value's length as little-endian WORDs, then the value: a tag of
        // 0xB204 with four bytes starts 04 B2 04 00.
        m_bytes.append(Le16(tag)).append(Le16(static_cast<int>(value.size()))).append(value);
        return *this;
    }
    Fx& U(quint32 v) { return Tag(0xB204, Le32(v)); }
    Fx& I(qint32 v) { return Tag(0xB205, Le32(static_cast<quint32>(v))); }
    Fx& Dw(quint32 v) { return Tag(0xB206, Le32(v)); }
    Fx& S(const char* text)
    {
        const QByteArray utf8(text);
        // A non-empty text is its UTF-8 bytes under 0xB20E; an empty one is the 4-byte lead 08 B2
        // 00 00 alone.
        return Tag(utf8.isEmpty() ? 0xB208 : 0xB20E, utf8);
    }
    Fx& Raw(const QByteArray& bytes)
    {
        // Raw bytes go in with no lead, for fixed-size parts such as the version bytes.
        m_bytes.append(bytes);
        return *this;
    }
    QByteArray Bytes() const { return m_bytes; }

    // Low byte first: Le16(0xB10C) is 0C B1.
    static QByteArray Le16(int v) { return QByteArray(1, char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
    static QByteArray Le32(quint32 v)
    {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    }

private:
    QByteArray m_bytes;
};

// A block in file form: magic BD BD, WORD type, DWORD length, content.
QByteArray FileBlock(int type, const QByteArray& content)
{
    // A block is its content plus 8 bytes of lead, which the offsets in the file tests count in.
    return Hex("BD BD") + Fx::Le16(type) + Fx::Le32(static_cast<quint32>(content.size())) + content;
}

QByteArray Content(const CBlock& block)
{
    // Copies only the data length, not the whole buffer.
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

void Load(CBlock& block, const QByteArray& bytes)
{
    // Rewinds so parsing starts at the first field.
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
}

// Version 0x65000000 / 0x1234 / English (US) / CAPI, platform word as given.
QByteArray VersionBytes(int platformWord)
{
    // Sixteen raw bytes with no field lead; the platform word goes last, so 0x8000 ends the
    // version with 00 80.
    return Hex("00 00 00 65 34 12 00 00 09 04 00 00 03 00") + Fx::Le16(platformWord);
}

QByteArray ReadWord()
{
    QByteArray w;
    // Twenty-four distinct bytes, A0 to B7, so a shifted or short read word shows up.
    for (int i = 0; i < 24; ++i)
        w.append(char(0xA0 + i));
    return w;
}

// Rows 1 to 7 of the header: title, version, [password], standard version,
// identifiers (site 0, subject 1, two qualifiers 4 and 5, setting 9), settings.
Fx HeaderStart(int platformWord)
{
    Fx fx;
    // The version bytes go in raw, between the title field and the password entry.
    fx.S("Study").Raw(VersionBytes(platformWord));
    // Only bit 0x8000 adds the entry: the read word, an empty 0xB208 field and the DWORD 0x11. Low
    // platform bits add nothing, as PlatformBitsWithoutPassword checks.
    if (platformWord & 0x8000)
        fx.Tag(0xB208, ReadWord()).Tag(0xB208, QByteArray()).Dw(0x11);
    // In order: standard version -1, site 0, subject 1, the qualifier count 2, setting 9, the
    // qualifiers 4 and 5, then the four settings 21 to 24.
    fx.I(-1).I(0).I(1).U(2).I(9).U(4).U(5).I(21).I(22).I(23).I(24);
    return fx;
}

Fx& Units(Fx& fx, bool bWeeks)
{
    // Six units in stored order; the weeks unit is added only on request, so headers without it
    // can be built.
    fx.S("yr").S("mo").S("dy").S("hr").S("mi").S("se");
    if (bWeeks)
        fx.S("wk");
    return fx;
}

QByteArray FullHeader(int platformWord)
{
    Fx fx = HeaderStart(platformWord);
    // The four identifiers 10 to 13 sit between the settings and the units.
    fx.I(10).I(11).I(12).I(13);
    return Units(fx, true).Bytes();
}

struct HeaderCase
{
    const char* name;
    QByteArray bytes;
    bool bPassword;
    int ids[4];
    const char* weeks;
};

class VekVersDictHeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(VekVersDictHeaderTest, ReadsTheHeader)
{
    const HeaderCase& c = GetParam();
    CBlock block;
    Load(block, c.bytes);
    CVekVersDict dict;
    ASSERT_TRUE(dict.ParseProps(&block));
    // Reading must use up the whole block, so no field is left unread.
    EXPECT_EQ(block.GetPosition(), block.GetDataLength());
    EXPECT_EQ(dict.m_strTitle, QStringLiteral("Study"));
    EXPECT_EQ(dict.m_Version.dwModTime, 0x65000000u);
    EXPECT_EQ(dict.m_Version.dwSize, 0x1234u);
    EXPECT_EQ(dict.m_Version.dwLCID, 0x0409u);
    EXPECT_EQ(dict.m_Version.wMode, 3);
    EXPECT_EQ(dict.m_iStdVersion, -1);
    EXPECT_EQ(dict.m_iSiteID, 0);
    EXPECT_EQ(dict.m_iSubjectID, 1);
    EXPECT_EQ(dict.m_iIDSetting, 9);
    EXPECT_EQ(dict.m_QualIDs, (std::vector<UINT> { 4, 5 }));
    EXPECT_EQ(dict.m_iSettings, (std::array<int, 4> { 21, 22, 23, 24 }));
    EXPECT_EQ(dict.m_iIDExtra1, c.ids[0]);
    EXPECT_EQ(dict.m_iInterviewerID, c.ids[1]);
    EXPECT_EQ(dict.m_iIDExtra3, c.ids[2]);
    EXPECT_EQ(dict.m_iIDExtra4, c.ids[3]);
    EXPECT_EQ(dict.m_strUnits[UNIT_YEARS], QStringLiteral("yr"));
    EXPECT_EQ(dict.m_strUnits[UNIT_SECONDS], QStringLiteral("se"));
    EXPECT_EQ(dict.m_strUnits[UNIT_WEEKS], QString::fromLatin1(c.weeks));

    // Each of these checks follows the password bit alone: default, password and random encryption
    // are on with it, and neither modifying nor resuming applies here.
    EXPECT_EQ(dict.IsEncUsingDefault(), c.bPassword);
    EXPECT_EQ(dict.IsEncUsingPassword(), c.bPassword);
    EXPECT_FALSE(dict.NeedsModifyPassword());
    EXPECT_EQ(dict.IsEncUsingRandom(), c.bPassword);
    EXPECT_FALSE(dict.CanResumeIncompleteWhenRandom());
    if (c.bPassword) {
        BYTE word[32] = {};
        DWORD dwSize = 0;
        // The stored read word comes back byte for byte.
        ASSERT_TRUE(dict.m_Password.GetReadWord(word, &dwSize, sizeof word));
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(dwSize)), ReadWord());
    }
}

QByteArray OldHeader(int platformWord, bool bWeeks)
{
    // Omits the four identifiers and, unless asked, the weeks unit; NoWeeksHeader keeps the
    // identifiers but drops weeks.
    Fx fx = HeaderStart(platformWord);
    return Units(fx, bWeeks).Bytes();
}

QByteArray NoWeeksHeader()
{
    Fx fx = HeaderStart(0);
    fx.I(10).I(11).I(12).I(13);
    return Units(fx, false).Bytes();
}

// Old headers give -1, -1, 0, 0 for the four identifiers, and a missing weeks unit keeps the
// default "Weeks".
INSTANTIATE_TEST_SUITE_P(Headers, VekVersDictHeaderTest,
    ::testing::Values(HeaderCase { "Plain", FullHeader(0), false, { 10, 11, 12, 13 }, "wk" },
        HeaderCase { "WithPassword", FullHeader(0x8000), true, { 10, 11, 12, 13 }, "wk" },
        HeaderCase { "PlatformBitsWithoutPassword", FullHeader(0x0003), false, { 10, 11, 12, 13 }, "wk" },
        HeaderCase { "OldWithoutIdsOrWeeks", OldHeader(0, false), false, { -1, -1, 0, 0 }, "Weeks" },
        HeaderCase { "OldWithPassword", OldHeader(0x8000, false), true, { -1, -1, 0, 0 }, "Weeks" },
        HeaderCase { "WithoutWeeks", NoWeeksHeader(), false, { 10, 11, 12, 13 }, "Weeks" }),
    [](const auto& info) { return std::string(info.param.name); });

void FillHeader(CVekVersDict& dict, WORD wPlatform)
{
    // Sets the values FullHeader writes, so PackProps can be compared with it byte for byte.
    dict.m_strTitle = QStringLiteral("Study");
    dict.m_Version.dwModTime = 0x65000000;
    dict.m_Version.dwSize = 0x1234;
    dict.m_Version.dwLCID = 0x0409;
    dict.m_Version.wMode = 3;
    dict.m_Version.wPlatform = wPlatform;
    if (wPlatform & 0x8000) {
        const QByteArray w = ReadWord();
        // The 0x11 passed here is the DWORD the header writes after the read word.
        ASSERT_TRUE(
            dict.m_Password.Initialize(reinterpret_cast<const BYTE*>(w.constData()), 24, nullptr, 0, 0x11));
    }
    dict.m_iStdVersion = -1;
    dict.m_iSiteID = 0;
    dict.m_iSubjectID = 1;
    dict.m_iIDSetting = 9;
    dict.m_QualIDs = { 4, 5 };
    dict.m_iSettings = { 21, 22, 23, 24 };
    dict.m_iIDExtra1 = 10;
    dict.m_iInterviewerID = 11;
    dict.m_iIDExtra3 = 12;
    dict.m_iIDExtra4 = 13;
    dict.m_strUnits = { QStringLiteral("yr"), QStringLiteral("mo"), QStringLiteral("dy"),
        QStringLiteral("hr"), QStringLiteral("mi"), QStringLiteral("se"), QStringLiteral("wk") };
}

TEST(VekVersDictHeader, WritesTheDocumentedLayout)
{
    for (int platformWord : { 0, 0x8000 }) {
        CVekVersDict dict;
        FillHeader(dict, static_cast<WORD>(platformWord));
        CBlock block;
        ASSERT_TRUE(dict.PackProps(&block));
        // Dumps give a readable difference, and the streamed platformWord shows which form failed.
        EXPECT_EQ(Dump(Content(block)), Dump(FullHeader(platformWord))) << platformWord;
    }
}

TEST(VekVersDictHeader, NewDictionaryDefaults)
{
    CVekVersDict dict;
    // Fresh defaults: -1 for the standard version and identifiers, "Weeks" for the weeks unit, the
    // aux block type, and no encryption.
    EXPECT_EQ(dict.m_iStdVersion, -1);
    EXPECT_EQ(dict.m_iSiteID, -1);
    EXPECT_EQ(dict.m_iSubjectID, -1);
    EXPECT_EQ(dict.m_iIDExtra1, -1);
    EXPECT_EQ(dict.m_iInterviewerID, -1);
    EXPECT_EQ(dict.m_strUnits[UNIT_WEEKS], QStringLiteral("Weeks"));
    EXPECT_EQ(dict.GetBlockType(), BT_AUX_BLOCK);
    EXPECT_FALSE(dict.IsEncUsingDefault());
}

// Header-only: the title and the seven unit names are passed over, and what
// follows the header (the variable directory) still reads.
TEST(VekVersDictHeader, HeaderOnlySkipsTitleAndUnits)
{
    // The variable directory that follows the header: a count of 2, then offsets 0x40 and 0x80.
    const QByteArray directory = Fx().U(2).Dw(0x40).Dw(0x80).Bytes();
    for (const QByteArray& header : { FullHeader(0x8000), OldHeader(0, false), NoWeeksHeader() }) {
        CBlock block;
        Load(block, header + directory);
        CVekVersDict dict;
        // A title set beforehand survives, which shows the title is passed over rather than read
        // as empty.
        dict.m_strTitle = QStringLiteral("kept");
        dict.SetHeaderOnly(true);
        ASSERT_TRUE(dict.ParseProps(&block));
        EXPECT_EQ(dict.m_strTitle, QStringLiteral("kept"));
        // Units are passed over too, leaving years empty and weeks at its default, while the
        // qualifiers are still read.
        EXPECT_TRUE(dict.m_strUnits[UNIT_YEARS].isEmpty());
        EXPECT_EQ(dict.m_strUnits[UNIT_WEEKS], QStringLiteral("Weeks"));
        EXPECT_EQ(dict.m_QualIDs, (std::vector<UINT> { 4, 5 }));
        // The directory still reads from where the header ended, so skipping consumed exactly the
        // header's bytes.
        ASSERT_TRUE(dict.ParseAddrs(&block, false));
        EXPECT_EQ(dict.GetVarCount(), 2u);
        EXPECT_EQ(dict.GetOffset(1), 0x80u);
    }
}

struct BadHeaderCase
{
    const char* name;
    QByteArray bytes;
};

class VekVersDictBadHeaderTest : public ::testing::TestWithParam<BadHeaderCase>
{
};

TEST_P(VekVersDictBadHeaderTest, IsRefused)
{
    CBlock block;
    Load(block, GetParam().bytes);
    CVekVersDict dict;
    EXPECT_FALSE(dict.ParseProps(&block));
}

// Each case stops short. ShortVersion gives 6 of the 16 version bytes. PasswordBitWithoutEntry
// sets 0x8000 but goes straight on to the identifiers. HugeQualifierCount claims 0xFFFFFFFF
// qualifiers and holds one. QualifierCountBeyondTheBlock claims 3 and holds two. MissingUnits has
// one unit name.
INSTANTIATE_TEST_SUITE_P(Headers, VekVersDictBadHeaderTest,
    ::testing::Values(BadHeaderCase { "ShortVersion", Fx().S("Study").Raw(Hex("00 00 00 65 34 12")).Bytes() },
        BadHeaderCase { "PasswordBitWithoutEntry",
            Fx().S("Study").Raw(VersionBytes(0x8000)).I(-1).I(0).I(1).U(0).I(0).Bytes() },
        BadHeaderCase { "HugeQualifierCount",
            Fx().S("Study").Raw(VersionBytes(0)).I(-1).I(0).I(1).U(0xFFFFFFFF).I(0).U(1).Bytes() },
        BadHeaderCase { "QualifierCountBeyondTheBlock",
            Fx().S("Study").Raw(VersionBytes(0)).I(-1).I(0).I(1).U(3).I(0).U(1).U(2).Bytes() },
        BadHeaderCase { "MissingUnits",
            Fx().S("Study")
                .Raw(VersionBytes(0))
                .I(-1)
                .I(0)
                .I(1)
                .U(0)
                .I(0)
                .I(1)
                .I(2)
                .I(3)
                .I(4)
                .S("yr")
                .Bytes() }),
    [](const auto& info) { return std::string(info.param.name); });

struct CharSetCase
{
    const char* name;
    DWORD dwLCID;
    int nCharSet;
};

class VekVersDictCharSetTest : public ::testing::TestWithParam<CharSetCase>
{
};

TEST_P(VekVersDictCharSetTest, FollowsTheLanguage)
{
    CVekVersDict dict;
    dict.m_Version.dwLCID = GetParam().dwLCID;
    // The character set follows the language in dwLCID; the Hindi case gives 1.
    EXPECT_EQ(dict.GetVersCharSet(), GetParam().nCharSet);
}

INSTANTIATE_TEST_SUITE_P(Languages, VekVersDictCharSetTest,
    ::testing::Values(CharSetCase { "English", 0x0409, 0 }, CharSetCase { "Russian", 0x0419, 204 },
        CharSetCase { "Greek", 0x0408, 161 }, CharSetCase { "Japanese", 0x0411, 128 },
        CharSetCase { "HindiHasNoAnsiPage", 0x0439, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VekVersDict, SameVersionComparesAllSixteenBytes)
{
    CVekVersDict dict;
    FillHeader(dict, 0);
    tagQVERSION v = dict.m_Version;
    // All 16 bytes count: a different platform word alone, or a size one larger alone, compares
    // unequal, and so does nullptr.
    EXPECT_TRUE(dict.IsSameVersion(&v));
    v.wPlatform = 0x8000;
    EXPECT_FALSE(dict.IsSameVersion(&v));
    v = dict.m_Version;
    v.dwSize += 1;
    EXPECT_FALSE(dict.IsSameVersion(&v));
    EXPECT_FALSE(dict.IsSameVersion(nullptr));
}

// ---- variables in files ----

void FillVar(CVekVar& v, int seed)
{
    // Values depend on seed, so variables from different seeds differ and a mismatch in a round
    // trip shows which field was lost.
    v.m_strName = QStringLiteral("V%1").arg(seed);
    v.m_strText2 = QStringLiteral("second %1").arg(seed);
    v.m_nElem = 100u + static_cast<UINT>(seed);
    v.m_nParseSetting = 3;
    v.m_nCombineSetting = 4;
    v.m_iType = VARTYPE_NUMERIC;
    // Alternates between 0 for odd seeds and -1 for even ones.
    v.m_iCombo = seed % 2 ? 0 : -1;
    v.m_Parts = { static_cast<UINT>(seed), 9 };
    // A non-ASCII character checks that pattern texts survive beyond ASCII.
    v.m_strPattern = QStringLiteral("\u00e9[0-9]");
    v.m_dwFlags = VARFLAG_NUMERIC | VARFLAG_SKIP_CONDITIONAL | VARFLAG_SKIP_DK;
    v.m_strText11 = QStringLiteral("eleven");
    v.m_nDecimals = 1;
    v.m_lMin = -10 - seed;
    v.m_lMax = 0x7FFFFFFA;
    v.m_nParseSetting2 = 16;
    v.m_indexZero = 0;
    v.m_indexMale = 1;
    v.m_indexDK = 2;
    v.m_indexRef = 3;
    v.m_indexNA = 4;
    v.m_Codes = { 1, 2, 97, 98, static_cast<UINT>(seed) };
    v.m_Labels = { QStringLiteral("a"), QString(), QStringLiteral("dk"), QStringLiteral("ref"),
        QStringLiteral("x") };
    v.m_dwElemLo = 0x1000u + static_cast<DWORD>(seed);
    v.m_dwElemHi = 0x2000;
    v.m_strText21 = QStringLiteral("twenty-one");
    v.m_nAutoKind = 5;
    v.m_iSetting23a = 23;
    v.m_iSetting23b = 24;
    v.m_iCodeDK = 97;
    v.m_lMinDK = 970;
    v.m_lMaxDK = 971;
    v.m_iCodeRef = 98;
    v.m_lMinRef = 980;
    v.m_lMaxRef = 981;
    v.m_iCodeNA = 99;
    v.m_lMinNA = 990;
    v.m_lMaxNA = 991;
    v.m_lSkip1 = -8;
    v.m_lSkip2 = -9;
    v.m_iDefMonth = 6;
    v.m_iDefDay = 15;
    // Fills each skip expression, with texts and numbers that vary by position and seed.
    for (int i = 0; i < VAR_SKIP_EXPRS; ++i) {
        CExpr& e = v.m_SkipExpr[static_cast<std::size_t>(i)];
        e.m_strText = QStringLiteral("Q%1 = %2").arg(seed).arg(i);
        e.m_Tokens = { 0x10000000u + static_cast<DWORD>(i), 0x80000000u };
        e.m_VarNames = { QStringLiteral("Q%1").arg(seed) };
        e.m_StrConsts = { QStringLiteral("s%1").arg(i) };
        e.m_NumConsts = { static_cast<DWORD>(i) };
        e.m_ElemNums = { static_cast<DWORD>(seed) };
    }
}

void ExpectSameHeader(const CVekVersDict& a, const CVekVersDict& b)
{
    // Compares the header fields except m_iStdVersion, which a written version takes from its
    // target rather than its source.
    EXPECT_EQ(a.m_strTitle, b.m_strTitle);
    EXPECT_EQ(a.m_Version, b.m_Version);
    EXPECT_EQ(a.m_Password.GetFlags(), b.m_Password.GetFlags());
    EXPECT_EQ(a.IsEncUsingPassword(), b.IsEncUsingPassword());
    EXPECT_EQ(a.NeedsModifyPassword(), b.NeedsModifyPassword());
    EXPECT_EQ(a.m_iSiteID, b.m_iSiteID);
    EXPECT_EQ(a.m_iSubjectID, b.m_iSubjectID);
    EXPECT_EQ(a.m_iIDSetting, b.m_iIDSetting);
    EXPECT_EQ(a.m_QualIDs, b.m_QualIDs);
    EXPECT_EQ(a.m_iSettings, b.m_iSettings);
    EXPECT_EQ(a.m_iIDExtra1, b.m_iIDExtra1);
    EXPECT_EQ(a.m_iInterviewerID, b.m_iInterviewerID);
    EXPECT_EQ(a.m_iIDExtra3, b.m_iIDExtra3);
    EXPECT_EQ(a.m_iIDExtra4, b.m_iIDExtra4);
    EXPECT_EQ(a.m_strUnits, b.m_strUnits);
}

// A file that already holds a header block, so new blocks land past offset 0.
QByteArray FileWithHeader()
{
    // A single 0xB102 block with one DWORD field, 8 bytes of lead and 8 of field, so the first new
    // block lands at 16.
    return FileBlock(0xB102, Fx().Dw(0x51CFCFD0).Bytes());
}

class VekVersDictFileTest : public ::testing::Test
{
protected:
    // Fixes the time CVekVar uses so that results depending on the current date repeat; TearDown
    // passes an empty QDateTime to undo it.
    void SetUp() override { CVekVar::SetFixedNow(QDateTime(QDate(2026, 6, 15), QTime(12, 0))); }
    void TearDown() override { CVekVar::SetFixedNow(QDateTime()); }

    // A dictionary over its own control file with nVars variables written.
    void MakeSource(CVekVersDict& dict, platform::MemFile& file, WORD wPlatform, int nVars, DWORD dwModTime)
    {
        // Replaces the file's contents so each source starts with the 16-byte header block.
        file.Data() = FileWithHeader();
        dict.Create(&file, 0, BT_AUX_BLOCK, false);
        FillHeader(dict, wPlatform);
        dict.m_Version.dwModTime = dwModTime;
        dict.m_iStdVersion = 7;
        for (int i = 0; i < nVars; ++i) {
            CVekVar* v = dict.AddVar();
            ASSERT_NE(v, nullptr);
            // Seeds start at dwModTime & 0xF. 0x65000001 gives seeds 1 to 4 and 0x65000002 gives 2
            // and 3, so the two sources' variables differ.
            FillVar(*v, i + static_cast<int>(dwModTime & 0xF));
        }
        // Stores everything in the control file, so the source's variables have offsets before
        // WriteVers runs.
        ASSERT_TRUE(dict.WriteAllBlocks());
    }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

TEST_F(VekVersDictFileTest, VersionsRoundTripThroughADataFile)
{
    platform::MemFile control1, control2;
    CVekVersDict src1, src2;
    MakeSource(src1, control1, 0x8000, 4, 0x65000001);
    MakeSource(src2, control2, 0x0000, 2, 0x65000002);

    platform::MemFile data(FileWithHeader(), QStringLiteral("study.dat"));
    CVekVersDict dst1, dst2;
    dst1.Create(&data, 0, BT_AUX_BLOCK, false);
    // Attributes come from the source, but each target gets its own standard version, which the
    // read-back must show in place of the source's 7.
    dst1.CopyAttributes(&src1);
    dst1.m_iStdVersion = -1;
    dst2.Create(&data, 0, BT_AUX_BLOCK, false);
    dst2.CopyAttributes(&src2);
    dst2.m_iStdVersion = 0;
    // Both versions go into the one data file, under indexes 0 and 1; each call returns the offset
    // of its version block.
    const DWORD dwOff1 = src1.WriteVers(&dst1, 0);
    const DWORD dwOff2 = src2.WriteVers(&dst2, 1);
    ASSERT_NE(dwOff1, 0u);
    ASSERT_NE(dwOff2, 0u);
    // Writing leaves the source's standard version alone.
    EXPECT_EQ(src1.m_iStdVersion, 7);

    struct Expect
    {
        DWORD dwOffset;
        UINT nIndex;
        CVekVersDict* pSource;
        int iStd;
    };
    for (const Expect& e : { Expect { dwOff1, 0, &src1, -1 }, Expect { dwOff2, 1, &src2, 0 } }) {
        CVekVersDict read;
        UINT nVersIndex = 99;
        // ReadVersion fills nVersIndex, so the 99 must be overwritten.
        ASSERT_TRUE(ReadVersion(data, e.dwOffset, read, nVersIndex));
        EXPECT_EQ(nVersIndex, e.nIndex);
        EXPECT_EQ(read.m_iStdVersion, e.iStd);
        ExpectSameHeader(read, *e.pSource);
        ASSERT_EQ(read.GetVarCount(), e.pSource->GetVarCount());
        for (UINT i = 0; i < read.GetVarCount(); ++i) {
            const CVekVar* pRead = read.GetVarInfo(i);
            ASSERT_NE(pRead, nullptr) << i;
            // Indexes run from 0 in directory order.
            EXPECT_EQ(pRead->GetIndex(), i);
            ExpectSameVar(*pRead, *e.pSource->GetVarInfo(i));
        }
    }
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    BYTE word[32];
    DWORD dwSize = 0;
    CVekVersDict read;
    UINT nVersIndex = 0;
    // The password's read word survives the copy into another file.
    ASSERT_TRUE(ReadVersion(data, dwOff1, read, nVersIndex));
    ASSERT_TRUE(read.m_Password.GetReadWord(word, &dwSize, sizeof word));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(dwSize)), ReadWord());
}

TEST_F(VekVersDictFileTest, IntoAnotherFileWritesStartVariablesAndVersionBlock)
{
    platform::MemFile control;
    CVekVersDict src;
    MakeSource(src, control, 0, 3, 0x65000000);
    platform::MemFile data(FileWithHeader());
    const qint64 before = data.Length();
    CVekVersDict dst;
    dst.Create(&data, 0, BT_AUX_BLOCK, false);
    dst.m_iStdVersion = 4;

    // Into another file the copy writes a start block, one variable block per variable, and the
    // version block last.
    const DWORD dwOffset = src.WriteVers(&dst, 2);
    const std::vector<Lead> leads = Blocks(data.Data(), before);
    EXPECT_EQ(Types(leads), (std::vector<int> { 0xB10B, 0xB109, 0xB109, 0xB109, 0xB10C }));
    ASSERT_EQ(leads.size(), 5u);
    // The returned offset is that of the version block, the fifth new block.
    EXPECT_EQ(dwOffset, static_cast<DWORD>(leads[4].offset));
    // The start block holds only the version index.
    EXPECT_EQ(Dump(data.Data().mid(leads[0].offset + 8, leads[0].length)), Dump(Fx().U(2).Bytes()));
    // Each variable block starts with its lead word: index << 16 | version 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            Dump(data.Data().mid(leads[1 + i].offset + 8, 8)), Dump(Fx().Dw((quint32(i) << 16) | 1).Bytes()));
    // The version block: index, header with the target's standard version, then the
    // target's directory pointing at the copied blocks.
    CVekVersDict read;
    UINT nVersIndex = 0;
    // Read back, the version holds the index written to and the target's standard version 4.
    ASSERT_TRUE(ReadVersion(data, dwOffset, read, nVersIndex));
    EXPECT_EQ(nVersIndex, 2u);
    EXPECT_EQ(read.m_iStdVersion, 4);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(read.GetOffset(i), static_cast<DWORD>(leads[1 + i].offset));
        // The target dictionary also takes the offsets of the copied variable blocks.
        EXPECT_EQ(dst.GetOffset(i), static_cast<DWORD>(leads[1 + i].offset));
    }
    EXPECT_EQ(dst.GetVersIndex(), 2);
}

TEST_F(VekVersDictFileTest, IntoTheSameFileWritesOnlyTheVersionBlock)
{
    platform::MemFile control;
    CVekVersDict src;
    MakeSource(src, control, 0, 3, 0x65000000);
    const qint64 before = control.Length();
    CVekVersDict dst;
    dst.Create(&control, 0, BT_AUX_BLOCK, false);
    dst.m_iStdVersion = 3;

    // The variables are already stored in this file, so only the version block is appended, at the
    // old end, and its directory reuses the source offsets.
    const DWORD dwOffset = src.WriteVers(&dst, 1);
    const std::vector<Lead> leads = Blocks(control.Data(), before);
    EXPECT_EQ(Types(leads), (std::vector<int> { 0xB10C }));
    ASSERT_EQ(leads.size(), 1u);
    EXPECT_EQ(dwOffset, static_cast<DWORD>(before));

    CVekVersDict read;
    UINT nVersIndex = 0;
    ASSERT_TRUE(ReadVersion(control, dwOffset, read, nVersIndex));
    EXPECT_EQ(nVersIndex, 1u);
    EXPECT_EQ(read.m_iStdVersion, 3);
    // The source keeps 7 while the written block carries the target's 3.
    EXPECT_EQ(src.m_iStdVersion, 7);
    ASSERT_EQ(read.GetVarCount(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(read.GetOffset(i), src.GetOffset(i));
        EXPECT_EQ(dst.GetOffset(i), src.GetOffset(i));
    }
}

TEST_F(VekVersDictFileTest, SameFileWritesVariablesStillWaitingFirst)
{
    platform::MemFile control;
    CVekVersDict src;
    MakeSource(src, control, 0, 2, 0x65000000);
    // A variable added after WriteAllBlocks has no stored block yet, so WriteVers writes it first,
    // ahead of the version block, even into its own file.
    FillVar(*src.AddVar(), 5);
    const qint64 before = control.Length();

    const DWORD dwOffset = src.WriteVers(&src, 0);
    EXPECT_EQ(Types(Blocks(control.Data(), before)), (std::vector<int> { 0xB109, 0xB10C }));
    CVekVersDict read;
    UINT nVersIndex = 0;
    ASSERT_TRUE(ReadVersion(control, dwOffset, read, nVersIndex));
    ASSERT_NE(read.GetVarInfo(2), nullptr);
    EXPECT_EQ(read.GetVarInfo(2)->m_strName, QStringLiteral("V5"));
}

TEST_F(VekVersDictFileTest, FailedWriteGivesZero)
{
    platform::MemFile control;
    CVekVersDict src;
    MakeSource(src, control, 0, 3, 0x65000000);
    // Budgets of 0, 20 and 200 bytes fail the write at different points, and each must give 0.
    for (qint64 budget : { 0, 20, 200 }) {
        platform::MemFile data(FileWithHeader());
        data.FailWritesAfter(budget);
        CVekVersDict dst;
        dst.Create(&data, 0, BT_AUX_BLOCK, false);
        // Queues Cancel as the answer to up to two prompts in each round.
        m_prompt.Answer(platform::Button::Cancel);
        m_prompt.Answer(platform::Button::Cancel);
        EXPECT_EQ(src.WriteVers(&dst, 0), 0u) << budget;
    }
}

TEST_F(VekVersDictFileTest, UnboundTargetGivesZero)
{
    platform::MemFile control;
    CVekVersDict src;
    MakeSource(src, control, 0, 1, 0x65000000);
    CVekVersDict dst;
    // A target never bound to a file, or a null target, gives 0.
    EXPECT_EQ(src.WriteVers(&dst, 0), 0u);
    EXPECT_EQ(src.WriteVers(nullptr, 0), 0u);
}

TEST_F(VekVersDictFileTest, RefusesMoreVariablesThanTheLeadWordHolds)
{
    CVekVersDict dict;
    // SetSize(65535) fills the dictionary to 65535 variables; one more is refused, and the
    // MSG_DICT_TOO_MANY_VARS text is shown once.
    dict.SetSize(65535);
    EXPECT_EQ(dict.AddVar(), nullptr);
    EXPECT_EQ(dict.GetVarCount(), 65535u);
    ASSERT_EQ(m_prompt.Texts().size(), 1);
    EXPECT_EQ(m_prompt.Texts()[0], QString::fromLatin1(MSG_DICT_TOO_MANY_VARS));

    platform::MemFile control(FileWithHeader());
    dict.Create(&control, 65536, BT_AUX_BLOCK, false);
    platform::MemFile data(FileWithHeader());
    CVekVersDict dst;
    dst.Create(&data, 0, BT_AUX_BLOCK, false);
    // WriteVers refuses this dictionary too, adds no bytes to the data file, and shows a second
    // message.
    EXPECT_EQ(dict.WriteVers(&dst, 0), 0u);
    EXPECT_EQ(data.Data(), FileWithHeader());
    EXPECT_EQ(m_prompt.Texts().size(), 2);
}

// ---- reading damaged variables ----

// A file with one variable block at offset 16, and a dictionary over it.
class VekVersDictReadTest : public VekVersDictFileTest
{
protected:
    void Open(const QByteArray& varContent)
    {
        m_file.Data() = FileWithHeader();
        // FileWithHeader is already 16 bytes, so the padding is empty here; it keeps the variable
        // block at 16 should the header change size.
        m_file.Data().append(QByteArray(16 - m_file.Data().size(), '\0'));
        m_file.Data().append(FileBlock(0xB109, varContent));
        m_dict.Create(&m_file, 0, BT_AUX_BLOCK, false);
        CBlock dir;
        // A one-variable directory naming offset 16.
        Load(dir, Fx().U(1).Dw(16).Bytes());
        ASSERT_TRUE(m_dict.ParseAddrs(&dir, false));
    }

    platform::MemFile m_file { QByteArray(), QStringLiteral("study.dat") };
    CVekVersDict m_dict;
};

TEST_F(VekVersDictReadTest, ReadsAHandWrittenVariable)
{
    // A record lead of 1 is index 0 with record version 1, followed by the name Q1, an empty text
    // and the remaining fields.
    Open(Fx().Dw(0x00000001).S("Q1").S("").U(12).U(0).U(0).I(1).I(-1).U(0).Bytes());
    CVekVar* v = m_dict.GetVarInfo(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_strName, QStringLiteral("Q1"));
    // The read variable points back to the dictionary that read it.
    EXPECT_EQ(v->GetDict(), &m_dict);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(VekVersDictReadTest, LaterRecordVersionIsRefused)
{
    // Record version 2 is refused: no variable, and the kLater message is shown once.
    Open(Fx().Dw(0x00000002).S("Q1").S("").U(12).U(0).U(0).I(1).I(-1).U(0).Bytes());
    EXPECT_EQ(m_dict.GetVarInfo(0), nullptr);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text, kLater);
}

TEST_F(VekVersDictReadTest, DamagedRecordShowsTheReadError)
{
    // A DWORD where the second text should be makes a damaged record: the read error with a Stop
    // icon.
    Open(Fx().Dw(0x00000001).S("Q1").Dw(7).Bytes());
    EXPECT_EQ(m_dict.GetVarInfo(0), nullptr);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text, kReadError);
    EXPECT_EQ(m_prompt.Log()[0].icon, Icon::Stop);
}

TEST_F(VekVersDictReadTest, HugeCountInARecordIsADamagedRecord)
{
    // A count of 0x7FFFFFFF with one entry following is treated as damage, not as a request for
    // that many entries.
    Open(Fx().Dw(0x00000001).S("Q1").S("").U(12).U(0).U(0).I(1).I(-1).U(0x7FFFFFFF).U(1).Bytes());
    EXPECT_EQ(m_dict.GetVarInfo(0), nullptr);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text, kReadError);
}

TEST_F(VekVersDictReadTest, WithALogTheReadErrorIsALogLine)
{
    QTemporaryDir dir(platform::PrivateTempDir() + QStringLiteral("/dict-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("errors.log"));
    Open(Fx().Dw(0x00000001).U(3).Bytes());
    // With a log file set, the read error becomes a line in the log, and no prompt is shown.
    m_dict.SetASCIILog(path, QStringLiteral("/data/study.dat"));
    EXPECT_EQ(m_dict.GetVarInfo(0), nullptr);
    EXPECT_TRUE(m_prompt.Log().isEmpty());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Each line is the given path, a colon, two spaces, the message and CRLF.
    const QString line = QStringLiteral("/data/study.dat:  ") + kReadError + QStringLiteral("\r\n");
    // The file is UTF-16 little-endian with the FF FE mark; each character is two bytes, low
    // first, so 'd' is 64 00.
    QByteArray expected = Hex("FF FE");
    for (QChar c : line)
        expected.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    EXPECT_EQ(Dump(bytes), Dump(expected));
}

// ---- binding an interview ----

TEST_F(VekVersDictFileTest, BeginInterviewPresetsNumericRanges)
{
    CVekVersDict dict;
    FillHeader(dict, 0);
    // Mode 4 is what the third variable reports once SetMode runs.
    dict.m_Version.wMode = 4;
    CVekVar* pYear = dict.AddVar();
    pYear->m_dwFlags = VARFLAG_NUMERIC;
    pYear->m_lMin = 0x7FFFFFFA;
    pYear->m_lMax = 0x7FFFFFFA;
    CVekVar* pText = dict.AddVar();
    pText->m_dwFlags = VARFLAG_TEXT;
    pText->m_lMin = 3;
    pText->m_lMax = 9;
    CVekVar* pMode = dict.AddVar();

    platform::MemFile data(FileWithHeader());
    CVekIntData values;
    // BeginInterview ties the values to this dictionary and the data file, sizes them to the 3
    // variables, and records the start time.
    dict.BeginInterview(1234, &values, &data);
    EXPECT_EQ(dict.GetValues(), &values);
    EXPECT_EQ(values.GetDict(), &dict);
    EXPECT_EQ(values.GetFile(), &data);
    EXPECT_EQ(values.GetSize(), 3u);
    EXPECT_EQ(values.GetBlockType(), BT_DATA_VALUES);
    EXPECT_EQ(values.m_dwStartTime, 1234u);

    const CVekValue* pYearValue = values.GetVarData(0);
    ASSERT_NE(pYearValue, nullptr);
    // The numeric variable whose min and max are both 0x7FFFFFFA gets the range 2025 to 2026 with
    // step 1, under the clock fixed in SetUp.
    EXPECT_EQ(pYearValue->m_range.lMin, 2025);
    EXPECT_EQ(pYearValue->m_range.lMax, 2026);
    EXPECT_EQ(pYearValue->m_range.lDiv, 1);
    const CVekValue* pTextValue = values.GetVarData(1);
    ASSERT_NE(pTextValue, nullptr);
    // The text variable gets no range and no flags, whatever its own min and max.
    EXPECT_EQ(pTextValue->m_range.lMin, 0);
    EXPECT_EQ(pTextValue->m_range.lMax, 0);
    EXPECT_EQ(pTextValue->m_wFlags, 0);

    pMode = dict.GetVarInfo(2);
    // SetMode takes the version's mode, 4, displayed as ACASI.
    pMode->SetMode();
    EXPECT_EQ(pMode->GetValue(), 4);
    EXPECT_EQ(pMode->GetDisp(), QStringLiteral("ACASI"));

    // Stores the end time; the status read back for these arguments is 8.
    dict.EndInterview(2000, 5, 2);
    EXPECT_EQ(values.m_dwEndTime, 2000u);
    EXPECT_EQ(values.m_nStatus, 8u);
}

} // namespace

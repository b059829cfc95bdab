// Tests of the version dictionary's editing members: copying a version into a file and the version's texts.
#include "common/Block.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/tests/VekDictTestSupport.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vektest::Blocks;
using vektest::ExpectSameVar;
using vektest::Lead;
using vektest::ReadVersion;
using vektest::Types;

using vektest::Dump;
using vektest::Hex;

// A file that already holds a data-file header block, so new blocks land past offset 0.
const QByteArray kHeaderBlock = Hex("BD BD 02 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51");

// Every field that ExpectSameHeader compares gets a distinct non-default value, so a lost or
// swapped field shows up after the round trip.
void FillHeader(CVekVersDict& dict)
{
    dict.m_strTitle = QStringLiteral("Study");
    dict.m_Version.dwModTime = 0x65000001;
    dict.m_Version.dwSize = 0x1234;
    dict.m_Version.dwLCID = 0x0407;
    dict.m_Version.wMode = QMODE_PAPER;
    dict.m_Version.wPlatform = 0;
    dict.m_iStdVersion = 7;
    dict.m_iSiteID = 0;
    dict.m_iSubjectID = 1;
    dict.m_iIDSetting = 9;
    dict.m_QualIDs = { 2 };
    dict.m_iSettings = { 21, 22, 23, 24 };
    dict.m_iIDExtra1 = 10;
    dict.m_iInterviewerID = 2;
    dict.m_iIDExtra3 = 12;
    dict.m_iIDExtra4 = 13;
    dict.m_strUnits = { QStringLiteral("yr"), QStringLiteral("mo"), QStringLiteral("dy"),
        QStringLiteral("hr"), QStringLiteral("mi"), QStringLiteral("se"), QStringLiteral("wk") };
}

// The values differ by seed, so the three variables cannot be confused after copying. Only the
// third skip expression is filled, which checks that its array position is kept.
void FillVar(CVekVar& v, int seed)
{
    v.m_strName = QStringLiteral("V%1").arg(seed);
    v.m_strText2 = QStringLiteral("Q%1").arg(seed);
    v.m_nElem = static_cast<UINT>(seed);
    v.m_iType = VARTYPE_NUMERIC;
    v.m_dwFlags = VARFLAG_NUMERIC;
    v.m_nDecimals = 1;
    v.m_lMin = -seed;
    v.m_lMax = 100 + seed;
    v.m_Codes = { 1, static_cast<UINT>(seed + 2) };
    v.m_Labels = { QStringLiteral("one"), QStringLiteral("L%1").arg(seed) };
    v.m_iCodeDK = 98;
    v.m_lSkip1 = 97;
    v.m_iDefDay = seed;
    v.m_SkipExpr[2].m_strText = QStringLiteral("X > %1").arg(seed);
    v.m_SkipExpr[2].m_Tokens = { 0x10000000u + static_cast<DWORD>(seed) };
}

// m_iStdVersion is left out on purpose: CopyRecon replaces it, and ExpectCopied checks it
// separately.
void ExpectSameHeader(const CVekVersDict& a, const CVekVersDict& b)
{
    EXPECT_EQ(a.m_strTitle, b.m_strTitle);
    EXPECT_EQ(a.m_Version, b.m_Version);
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

class VekVersDictCopyTest : public ::testing::Test
{
protected:
    // The source is written into m_control so that its variables have offsets of their own. The
    // target is bound to the separate file m_data.
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        m_control.Data() = kHeaderBlock;
        m_source.Create(&m_control, 0, BT_AUX_BLOCK, false);
        FillHeader(m_source);
        for (int i = 0; i < 3; ++i) {
            CVekVar* v = m_source.AddVar();
            ASSERT_NE(v, nullptr);
            FillVar(*v, i + 1);
        }
        ASSERT_TRUE(m_source.WriteAllBlocks());
        m_data.Data() = kHeaderBlock;
        m_target.Create(&m_data, 0, BT_AUX_BLOCK, false);
    }

    // Reads the version back and compares it with the source field by field.
    void ExpectCopied(DWORD dwOffset, UINT nIndex, int iStd)
    {
        CVekVersDict read;
        // Starts at 99 so that a read which never sets the index fails the check below.
        UINT nVersIndex = 99;
        ASSERT_TRUE(ReadVersion(m_data, dwOffset, read, nVersIndex));
        EXPECT_EQ(nVersIndex, nIndex);
        EXPECT_EQ(read.m_iStdVersion, iStd);
        ExpectSameHeader(read, m_source);
        ASSERT_EQ(read.GetVarCount(), 3u);
        for (UINT i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const CVekVar* pRead = read.GetVarInfo(i);
            ASSERT_NE(pRead, nullptr);
            ExpectSameVar(*pRead, *m_source.GetVarInfo(i));
        }
    }

    platform::ScriptedPrompt m_prompt;
    // Dialogs go to the scripted prompt for the life of the fixture. An empty log afterwards means
    // the code under test raised no prompt.
    platform::ScopedPrompt m_scope { &m_prompt };
    platform::MemFile m_control;
    platform::MemFile m_data;
    CVekVersDict m_source;
    CVekVersDict m_target;
};

TEST_F(VekVersDictCopyTest, CopyDictWritesStartVariablesAndVersionBlock)
{
    m_target.SetVersIndex(2);
    // Only blocks appended after this length are parsed, so the header block already in the file
    // is skipped.
    const qint64 before = m_data.Length();
    const DWORD dwOffset = m_target.CopyDict(&m_source);
    const std::vector<Lead> leads = Blocks(m_data.Data(), before);
    ASSERT_EQ(Types(leads), (std::vector<int> { 0xB10B, 0xB109, 0xB109, 0xB109, 0xB10C }));
    // CopyDict returns the offset of the last block it writes.
    EXPECT_EQ(dwOffset, static_cast<DWORD>(leads[4].offset));
    // The start block holds the version index alone (UINT 2).
    EXPECT_EQ(
        Dump(m_data.Data().mid(leads[0].offset + 8, leads[0].length)), Dump(Hex("04 B2 04 00 02 00 00 00")));
    // Each variable block leads with index << 16 | record version 1.
    for (quint32 i = 0; i < 3; ++i) {
        // Each variable block's first eight bytes after the block lead hold the index in the upper
        // half of the second word.
        const QByteArray lead = m_data.Data().mid(leads[1 + i].offset + 8, 8);
        EXPECT_EQ(Dump(lead), Dump(Hex("06 B2 04 00 01 00") + QByteArray(1, char(i)) + Hex("00")));
    }
    ExpectCopied(dwOffset, 2, 7);
    // The copy in memory is the version in the file.
    ExpectSameHeader(m_target, m_source);
    EXPECT_EQ(m_target.GetVersIndex(), 2);
    for (UINT i = 0; i < 3; ++i)
        EXPECT_EQ(m_target.GetOffset(i), static_cast<DWORD>(leads[1 + i].offset));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(VekVersDictCopyTest, CopyReconSetsTheStandardIndex)
{
    m_target.SetVersIndex(1);
    // The second argument replaces the standard index in both the written version and the target.
    const DWORD dwOffset = m_target.CopyRecon(&m_source, 3);
    ASSERT_NE(dwOffset, 0u);
    ExpectCopied(dwOffset, 1, 3);
    EXPECT_EQ(m_target.m_iStdVersion, 3);
    // The source keeps its own.
    EXPECT_EQ(m_source.m_iStdVersion, 7);
}

TEST_F(VekVersDictCopyTest, CopyIntoTheSourcesOwnFileSharesItsVariables)
{
    CVekVersDict target;
    target.Create(&m_control, 0, BT_AUX_BLOCK, false);
    target.SetVersIndex(1);
    const qint64 before = m_control.Length();
    // The source's variable blocks are already in this file, so only the final block is appended
    // and the variable offsets are reused.
    const DWORD dwOffset = target.CopyRecon(&m_source, 0);
    EXPECT_EQ(Types(Blocks(m_control.Data(), before)), (std::vector<int> { 0xB10C }));
    EXPECT_EQ(dwOffset, static_cast<DWORD>(before));
    for (UINT i = 0; i < 3; ++i)
        EXPECT_EQ(target.GetOffset(i), m_source.GetOffset(i));
}

TEST_F(VekVersDictCopyTest, NothingToCopyOrNowhereToCopyWritesNothing)
{
    const QByteArray before = m_data.Data();
    // No version index set.
    EXPECT_EQ(m_target.CopyDict(&m_source), 0u);
    EXPECT_EQ(m_target.CopyRecon(&m_source, 0), 0u);
    m_target.SetVersIndex(0);
    EXPECT_EQ(m_target.CopyDict(nullptr), 0u);
    EXPECT_EQ(m_target.CopyRecon(nullptr, 0), 0u);
    EXPECT_EQ(m_data.Data(), before);
    // A dictionary never given a file by Create cannot copy even with an index set.
    CVekVersDict unbound;
    unbound.SetVersIndex(0);
    EXPECT_EQ(unbound.CopyDict(&m_source), 0u);
}

TEST_F(VekVersDictCopyTest, FailedWriteGivesZero)
{
    // Each write budget makes a different write fail, from the first block to one further in.
    for (qint64 budget : { 0, 20, 200 }) {
        platform::MemFile data(kHeaderBlock);
        data.FailWritesAfter(budget);
        CVekVersDict target;
        target.Create(&data, 0, BT_AUX_BLOCK, false);
        target.SetVersIndex(0);
        // Two Cancel answers are queued for any prompts the failing writes raise, so the test
        // never blocks waiting for input.
        m_prompt.Answer(platform::Button::Cancel);
        m_prompt.Answer(platform::Button::Cancel);
        EXPECT_EQ(target.CopyDict(&m_source), 0u) << budget;
    }
}

// ---- The version in words ----

struct ModeCase
{
    WORD wMode;
    const char* text;
};

class VekVersDictModeTest : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(VekVersDictModeTest, NamesTheMode)
{
    CVekVersDict dict;
    dict.m_Version.wMode = GetParam().wMode;
    EXPECT_EQ(dict.GetVersMode(), QString::fromLatin1(GetParam().text));
}

// Values missing from the table, such as 9, 20 and 0xFFFF, give an empty name rather than an
// error.
INSTANTIATE_TEST_SUITE_P(Modes, VekVersDictModeTest,
    ::testing::Values(ModeCase { 0, "" }, ModeCase { 1, "DE" }, ModeCase { 2, "DE" }, ModeCase { 3, "CAPI" },
        ModeCase { 4, "ACASI" }, ModeCase { 5, "CATI" }, ModeCase { 6, "ACATI" }, ModeCase { 7, "HAPI" },
        ModeCase { 8, "HAPI" }, ModeCase { 9, "" }, ModeCase { 13, "Vek-Web" }, ModeCase { 20, "" },
        ModeCase { 21, "DE" }, ModeCase { 0xFFFF, "" }));

struct PlatformCase
{
    WORD wPlatform;
    const char* text;
};

class VekVersDictPlatformTest : public ::testing::TestWithParam<PlatformCase>
{
};

TEST_P(VekVersDictPlatformTest, NamesThePlatform)
{
    CVekVersDict dict;
    dict.m_Version.wPlatform = GetParam().wPlatform;
    EXPECT_EQ(dict.GetVersPlatform(), QString::fromLatin1(GetParam().text));
}

// The two top bits are ignored, so 0x4000 and 0x8000 name the same platform as 0. 0x3FFF has those
// bits clear and is unknown.
INSTANTIATE_TEST_SUITE_P(Platforms, VekVersDictPlatformTest,
    ::testing::Values(PlatformCase { 0, "Win Me/2000/XP" }, PlatformCase { 1, "Win 3.x" },
        PlatformCase { 2, "DOS" }, PlatformCase { 3, "Mac" }, PlatformCase { 4, "" },
        PlatformCase { 5, "Win CE" }, PlatformCase { 6, "" },
        // The password bit is not part of the platform.
        PlatformCase { 0x8000, "Win Me/2000/XP" }, PlatformCase { 0x8003, "Mac" },
        PlatformCase { 0x4000, "Win Me/2000/XP" }, PlatformCase { 0x3FFF, "" }));

struct LangCase
{
    DWORD dwLCID;
    const char* name;
    const char* abbrev;
};

class VekVersDictLangTest : public ::testing::TestWithParam<LangCase>
{
};

TEST_P(VekVersDictLangTest, NamesTheLanguage)
{
    CVekVersDict dict;
    dict.m_Version.dwLCID = GetParam().dwLCID;
    EXPECT_EQ(dict.GetVersLang(), QString::fromUtf8(GetParam().name));
    EXPECT_EQ(dict.GetVersLangAbbrev(), QString::fromUtf8(GetParam().abbrev));
}

// Each name carries its region, and each abbreviation has two letters, capitalised.
INSTANTIATE_TEST_SUITE_P(Languages, VekVersDictLangTest,
    ::testing::Values(LangCase { 0x0409, "English (United States)", "En" },
        LangCase { 0x0809, "English (United Kingdom)", "En" }, LangCase { 0x0407, "German (Germany)", "De" },
        LangCase { 0x0C0A, "Spanish (Spain)", "Es" }, LangCase { 0x0804, "Chinese (China)", "Ch" },
        // No locale, or one the table does not know: no name rather than the user's.
        LangCase { 0x0000, "", "" }, LangCase { 0x0400, "", "" }, LangCase { 0x12345, "", "" }));

TEST(VekVersDictText, AbbreviationOfEnuIsEn)
{
    // The platform gives the three-letter form ENU. The check below shows the dictionary
    // shortening it to En.
    ASSERT_EQ(platform::locale::Abbreviation(0x0409), QStringLiteral("ENU"));
    CVekVersDict dict;
    dict.m_Version.dwLCID = 0x0409;
    EXPECT_EQ(dict.GetVersLangAbbrev(), QStringLiteral("En"));
}

TEST(VekVersDictText, DateIsTheSpecificationTimeAsAShortDate)
{
    CVekVersDict dict;
    // 15 June 2026, 12:00 UTC: the same day in every time zone within 11 hours.
    dict.m_Version.dwModTime
        = static_cast<DWORD>(QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    {
        // The user locale is switched only inside this scope, so the same time prints month-first
        // here and day-first under German below.
        platform::locale::ScopedUserDefaultLcid english(0x0409);
        EXPECT_EQ(dict.GetVersDate(), QStringLiteral("06/15/2026"));
    }
    {
        platform::locale::ScopedUserDefaultLcid german(0x0407);
        EXPECT_EQ(dict.GetVersDate(), QStringLiteral("15.06.2026"));
    }
}

} // namespace

// Tests of the interview record's editing members: comparing and copying interviews, identifiers, and
// rewriting the trailer and the values.
#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using vektest::Hex;

// Four filler bytes ahead of any block, so the first block written into these files starts at
// offset 4. The trailer's directory and the expected offsets count on that.
const QByteArray kPrefix = Hex("AA AA AA AA");

// These fields appear in kDeletedTrailer as the start version "01 00 00 00 02 00 00 00 07 04 00 00
// 05 00 00 00", in order: modification time, size, LCID, mode.
tagQVERSION VersionA()
{
    tagQVERSION v;
    v.dwModTime = 1;
    v.dwSize = 2;
    v.dwLCID = 0x407;
    v.wMode = 5;
    return v;
}

// Every field set here differs from VersionA. Swapping the two shows a version change and checks
// that CopyAttributes carries both versions.
tagQVERSION VersionB()
{
    tagQVERSION v;
    v.dwModTime = 9;
    v.dwSize = 8;
    v.dwLCID = 0x409;
    v.wMode = 21;
    return v;
}

// Sets every field that SameInt or CopyAttributes is tested on, so two records filled this way
// start out the same.
void FillInterview(CVekIntData& data)
{
    data.m_dwStartTime = 100;
    data.m_dwEndTime = 200;
    data.m_nLastElem = 4;
    data.m_strSiteID = QStringLiteral("North");
    data.m_strSubjectID = QStringLiteral("42");
    data.m_strQualIDs = QStringLiteral("A, B");
    data.m_StartVersion = VersionA();
    data.m_Version = VersionB();
    data.m_nStatus = 2;
}

// ---- SameInt ----

struct SameCase
{
    // Used as the test's name suffix, so it must stay a valid identifier.
    const char* name;
    // Alters only the second record before the comparison.
    void (*change)(CVekIntData&);
    // The result SameInt must give in both directions.
    bool bSame;
};

class VekIntDataSameTest : public ::testing::TestWithParam<SameCase>
{
};

// Compares both ways, so SameInt must not depend on which record is asked.
TEST_P(VekIntDataSameTest, ComparesTimesAndIdentifiers)
{
    CVekIntData a, b;
    FillInterview(a);
    FillInterview(b);
    GetParam().change(b);
    EXPECT_EQ(a.SameInt(&b), GetParam().bSame);
    EXPECT_EQ(b.SameInt(&a), GetParam().bSame);
}

// "Site" and "Qualifiers" show that the texts are compared exactly: a changed letter case or a
// missing space after the comma makes two interviews differ.
INSTANTIATE_TEST_SUITE_P(Cases, VekIntDataSameTest,
    ::testing::Values(SameCase { "Identical", [](CVekIntData&) {}, true },
        SameCase { "StartTime", [](CVekIntData& d) { d.m_dwStartTime = 101; }, false },
        SameCase { "EndTime", [](CVekIntData& d) { d.m_dwEndTime = 0; }, false },
        SameCase { "Site", [](CVekIntData& d) { d.m_strSiteID = QStringLiteral("north"); }, false },
        SameCase { "Subject", [](CVekIntData& d) { d.m_strSubjectID.clear(); }, false },
        SameCase { "Qualifiers", [](CVekIntData& d) { d.m_strQualIDs = QStringLiteral("A,B"); }, false },
        // Only times and identifiers count.
        SameCase { "OtherVersion", [](CVekIntData& d) { d.m_Version = VersionA(); }, true },
        SameCase { "OtherStatus", [](CVekIntData& d) { d.m_nStatus = 8; }, true },
        SameCase { "OtherLastElement", [](CVekIntData& d) { d.m_nLastElem = 9; }, true }),
    [](const auto& info) { return std::string(info.param.name); });

// A null record never matches. A record compared with itself always does.
TEST(VekIntDataSame, NothingToCompareIsNotTheSame)
{
    CVekIntData a;
    EXPECT_FALSE(a.SameInt(nullptr));
    EXPECT_TRUE(a.SameInt(&a));
}

// ---- CopyAttributes and the identifier setters ----

TEST(VekIntDataCopy, CopiesTimesIdentifiersAndVersionsOnly)
{
    // The target's last element and status are set to values FillInterview never uses, so the test
    // can tell they were not copied.
    CVekIntData from, to;
    FillInterview(from);
    to.m_nLastElem = 77;
    to.m_nStatus = 0x8000;
    to.CopyAttributes(&from);
    EXPECT_EQ(to.m_dwStartTime, 100u);
    EXPECT_EQ(to.m_dwEndTime, 200u);
    EXPECT_EQ(to.m_strSiteID, QStringLiteral("North"));
    EXPECT_EQ(to.m_strSubjectID, QStringLiteral("42"));
    EXPECT_EQ(to.m_strQualIDs, QStringLiteral("A, B"));
    EXPECT_TRUE(to.m_StartVersion == VersionA());
    EXPECT_TRUE(to.m_Version == VersionB());
    EXPECT_EQ(to.m_nLastElem, 77u);
    EXPECT_EQ(to.m_nStatus, 0x8000u);
    EXPECT_TRUE(to.SameInt(&from));
    // A null source changes nothing, so the record still matches the one it was copied from.
    to.CopyAttributes(nullptr);
    EXPECT_TRUE(to.SameInt(&from));
}

// Four variables: the qualifiers are variables 1 and 2 and the interviewer is variable 3.
// BeginInterview binds the record to the dictionary and the file, which the qualifier and
// interviewer lookups need.
class VekIntDataIdEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears any key a test left set for the whole process, so blocks are written in plain
        // form.
        CBlock::SetEncryption(nullptr);
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);
        m_dict.m_QualIDs = { 1, 2 };
        m_dict.m_iInterviewerID = 3;
        m_dict.BeginInterview(1, &m_data, &m_file);
    }

    // Gives a dictionary variable a text value, which is what the identifier setters read.
    void SetText(UINT nVar, const char* text) { m_dict.GetVarInfo(nVar)->SetString(QString::fromUtf8(text)); }

    platform::MemFile m_file { kPrefix };
    CVekVersDict m_dict;
    CVekIntData m_data;
};

TEST_F(VekIntDataIdEditTest, SetSiteAndSubject)
{
    m_data.SetSite(QStringLiteral("S1"));
    m_data.SetSubject(QStringLiteral("P9"));
    EXPECT_EQ(m_data.m_strSiteID, QStringLiteral("S1"));
    EXPECT_EQ(m_data.m_strSubjectID, QStringLiteral("P9"));
}

// SetQualIDs(false) leaves out qualifiers without a value, so "stale" becomes "Q2". With true each
// one without a value becomes "Unknown". The parts are always joined with ", " in the dictionary's
// qualifier order.
TEST_F(VekIntDataIdEditTest, QualifiersRebuiltFromTheirVariables)
{
    SetText(2, "Q2");
    m_data.m_strQualIDs = QStringLiteral("stale");
    m_data.SetQualIDs(false);
    EXPECT_EQ(m_data.m_strQualIDs, QStringLiteral("Q2"));
    m_data.SetQualIDs(true);
    EXPECT_EQ(m_data.m_strQualIDs, QStringLiteral("Unknown, Q2"));
    SetText(1, "Q1");
    m_data.SetQualIDs(true);
    EXPECT_EQ(m_data.m_strQualIDs, QStringLiteral("Q1, Q2"));
}

// Index 99 lies past the four variables and is treated like a variable with no value.
TEST_F(VekIntDataIdEditTest, QualifierIndexPastTheVariablesCountsAsNoValue)
{
    m_dict.m_QualIDs = { 1, 99 };
    SetText(1, "Q1");
    m_data.SetQualIDs(true);
    EXPECT_EQ(m_data.m_strQualIDs, QStringLiteral("Q1, Unknown"));
}

// "Unknown" comes back in three cases: the interviewer variable has no value, the interviewer
// index is -1, or the record was never bound to a dictionary.
TEST_F(VekIntDataIdEditTest, Interviewer)
{
    EXPECT_EQ(m_data.GetInterviewer(), QStringLiteral("Unknown"));
    SetText(3, "Jo");
    EXPECT_EQ(m_data.GetInterviewer(), QStringLiteral("Jo"));
    m_dict.m_iInterviewerID = -1;
    EXPECT_EQ(m_data.GetInterviewer(), QStringLiteral("Unknown"));
    CVekIntData unbound;
    EXPECT_EQ(unbound.GetInterviewer(), QStringLiteral("Unknown"));
}

// ---- UpdateTrailer and UpdateValues ----

// A value block of variable 1 holding 5, written at offset 4 of the file.
const char kValueBlock[] = "BD BD 07 B1 57 00 00 00"
                           "04 B2 04 00 01 00 00 00" // variable 1
                           "09 B2 02 00 00 08" // flags 0x0800
                           "07 B2 04 00 05 00 00 00 07 B2 04 00 05 00 00 00"
                           "07 B2 04 00 01 00 00 00 07 B2 04 00 05 00 00 00"
                           "0E B2 01 00 35" // "5"
                           "06 B2 04 00 00 00 00 00" // elapsed
                           "04 B2 04 00 00 00 00 00" // hits
                           "05 B2 04 00 FF FF FF FF 05 B2 04 00 FF FF FF FF"
                           "08 B2 00 00"; // notes

// The trailer of interview 7 of version 2, slot 1 at offset 4, status 0x8002
// (deleted), from the documented layout.
const char kDeletedTrailer[] = "BD BD 08 B1 8C 00 00 00"
                               "04 B2 04 00 07 00 00 00" // interview index 7
                               "06 B2 04 00 64 00 00 00 06 B2 04 00 00 00 00 00" // start 100, end 0
                               "04 B2 04 00 00 00 00 00" // last element
                               "08 B2 00 00 08 B2 00 00 08 B2 00 00" // identifiers
                               "01 00 00 00 02 00 00 00 07 04 00 00 05 00 00 00" // start version
                               "04 B2 04 00 02 80 00 00" // status 0x8002
                               "06 B2 04 00 00 00 00 00 06 B2 04 00 00 00 00 00 06 B2 04 00 00 00 00 00"
                               "01 00 00 00 02 00 00 00 07 04 00 00 05 00 00 00" // version
                               "04 B2 04 00 02 00 00 00" // version index 2
                               "04 B2 04 00 02 00 00 00" // two slots
                               "06 B2 04 00 00 00 00 00" // slot 0: no value block
                               "06 B2 04 00 04 00 00 00"; // slot 1: at 4

// The file holds only the prefix and one value block at offset 4. The record is built as if read
// from that file: slot 0 has no block and slot 1 points at offset 4.
class VekIntDataTrailerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        // Puts the single value block right after the prefix, at offset 4.
        m_file.Data() = kPrefix + Hex(kValueBlock);
        // The interview as read from its file: slot 1 at offset 4.
        m_data.Create(&m_file, 2, BT_DATA_VALUES, false);
        // A directory block laid out as in a trailer: the slot count as a UINT, then one DWORD
        // offset per slot, where 0 means no block.
        CBlock dir;
        dir.SetStoring(true);
        dir.PutUint(2);
        dir.PutDword(0);
        dir.PutDword(4);
        // Rewinds the block so that ParseAddrs reads from the count onward.
        dir.SetPosition(0);
        ASSERT_TRUE(m_data.ParseAddrs(&dir, false));
        // These values match the start time, versions and status bytes in kDeletedTrailer.
        m_data.m_dwStartTime = 100;
        m_data.m_StartVersion = VersionA();
        m_data.m_Version = VersionA();
        m_data.m_nStatus = 2;
    }

    platform::MemFile m_file;
    CVekIntData m_data;
};

TEST_F(VekIntDataTrailerTest, UpdateTrailerAppendsTheDocumentedTrailer)
{
    // Status 2 with the deleted bit gives 0x8002, the status in kDeletedTrailer.
    m_data.m_nStatus |= INTSTATUS_DELETED;
    const qsizetype nBefore = m_file.Data().size();
    // The trailer is appended at the old end of the file. Here that is 4 + 8 + 0x57 = 99, the
    // offset returned.
    const DWORD dwOffset = m_data.UpdateTrailer(7, 2);
    EXPECT_EQ(dwOffset, static_cast<DWORD>(nBefore));
    EXPECT_EQ(vektest::Dump(m_file.Data()), vektest::Dump(kPrefix + Hex(kValueBlock) + Hex(kDeletedTrailer)));

    CVekIntData reread;
    // Created with no slots: ReadTrailer takes the slot count from the trailer's directory.
    reread.Create(&m_file, 0, BT_DATA_VALUES, false);
    UINT nIndex = 0, nVersion = 0;
    ASSERT_TRUE(reread.ReadTrailer(dwOffset, nIndex, nVersion));
    EXPECT_EQ(nIndex, 7u);
    EXPECT_EQ(nVersion, 2u);
    EXPECT_TRUE(reread.IsDeleted());
    ASSERT_NE(reread.GetVarData(1), nullptr);
    EXPECT_EQ(reread.GetVarData(1)->m_lData, 5);
}

TEST_F(VekIntDataTrailerTest, UpdateTrailerWritesAWaitingValueFirst)
{
    CVekValue* pValue = m_data.GetVarData(1);
    ASSERT_NE(pValue, nullptr);
    pValue->m_strNotes = QStringLiteral("checked");
    // Putting the edited value back leaves it waiting to be written. UpdateTrailer writes it at
    // the old end first, so slot 1 moves there and the trailer follows it.
    m_data.ReplaceAt(1, pValue, false);
    const qsizetype nBefore = m_file.Data().size();
    const DWORD dwOffset = m_data.UpdateTrailer(7, 2);
    ASSERT_GT(dwOffset, static_cast<DWORD>(nBefore));
    EXPECT_EQ(m_data.GetOffset(1), static_cast<DWORD>(nBefore));

    CVekIntData reread;
    reread.Create(&m_file, 0, BT_DATA_VALUES, false);
    UINT nIndex = 0, nVersion = 0;
    ASSERT_TRUE(reread.ReadTrailer(dwOffset, nIndex, nVersion));
    ASSERT_NE(reread.GetVarData(1), nullptr);
    EXPECT_EQ(reread.GetVarData(1)->m_strNotes, QStringLiteral("checked"));
}

TEST_F(VekIntDataTrailerTest, UpdateValuesWritesChangedValuesThenTheTrailer)
{
    // Slot 0 had no block before. Only this new value is written; slot 1, unchanged, keeps offset
    // 4.
    CVekValue* pValue = m_data.NewVarData(0);
    pValue->SetRange(3, 3, 1);
    pValue->m_lData = 3;
    pValue->m_strDisp = QStringLiteral("3");
    pValue->m_wFlags = VAL_SET;
    const qsizetype nBefore = m_file.Data().size();
    const DWORD dwOffset = m_data.UpdateValues(7, 2);
    ASSERT_NE(dwOffset, 0u);
    EXPECT_EQ(m_data.GetOffset(0), static_cast<DWORD>(nBefore));
    // The unchanged value keeps its block.
    EXPECT_EQ(m_data.GetOffset(1), 4u);
    // Value block then trailer, nothing else.
    const QByteArray tail = m_file.Data().mid(nBefore);
    // Bytes 2 and 3 of a block lead give its type. 07 B1 is a value block, as in kValueBlock, and
    // 08 at the trailer's offset is the trailer type.
    EXPECT_EQ(static_cast<uchar>(tail[2]), 0x07);
    EXPECT_EQ(static_cast<uchar>(tail[3]), 0xB1);
    EXPECT_EQ(static_cast<uchar>(m_file.Data()[dwOffset + 2]), 0x08);

    CVekIntData reread;
    reread.Create(&m_file, 0, BT_DATA_VALUES, false);
    UINT nIndex = 0, nVersion = 0;
    ASSERT_TRUE(reread.ReadTrailer(dwOffset, nIndex, nVersion));
    ASSERT_NE(reread.GetVarData(0), nullptr);
    EXPECT_EQ(reread.GetVarData(0)->m_lData, 3);
    ASSERT_NE(reread.GetVarData(1), nullptr);
    EXPECT_EQ(reread.GetVarData(1)->m_lData, 5);
}

TEST_F(VekIntDataTrailerTest, FailedWriteGivesZeroAndKeepsTheValue)
{
    // ScriptedPrompt is there so that a failed write is not retried.
    platform::ScriptedPrompt prompt; // answers the retry question with Cancel
    platform::ScopedPrompt scoped(&prompt);
    CVekValue* pValue = m_data.NewVarData(0);
    pValue->m_strDisp = QStringLiteral("kept");
    pValue->m_wFlags = VAL_SET;
    // Each budget lets a different number of bytes through before writes fail. Every case gives 0
    // from both calls, and the same in-memory value survives each failure.
    for (qint64 budget : { 0, 30, 120 }) {
        m_file.FailWritesAfter(budget);
        EXPECT_EQ(m_data.UpdateValues(7, 2), 0u) << budget;
        EXPECT_EQ(m_data.UpdateTrailer(7, 2), 0u) << budget;
        ASSERT_NE(m_data.GetVarData(0), nullptr);
        EXPECT_EQ(m_data.GetVarData(0)->m_strDisp, QStringLiteral("kept"));
    }
}

// A record never given a file by Create writes nothing and returns 0.
TEST(VekIntDataTrailer, WithoutAFileNothingIsWritten)
{
    CVekIntData data;
    EXPECT_EQ(data.UpdateTrailer(0, 0), 0u);
    EXPECT_EQ(data.UpdateValues(0, 0), 0u);
}

} // namespace

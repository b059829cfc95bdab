// Tests of audit records and the audit trail: stored forms, numbering, index order, paste, convert and
// recovery.
#include "common/AuditTrail.h"

#include "common/Block.h"
#include "common/EncryptProcess.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using vektest::Dump;
using vektest::Hex;

// Stands in for the data document: which version each interview belongs to,
// and a key per enciphered version.
class FakeHost : public CAuditHost
{
public:
    // Logs the version asked for, then installs that version's key as CBlock's process-wide
    // encryption, or none when the version has no key. That is how a test without a key makes
    // reads fail.
    void SetVersEncryption(int nVersion) override
    {
        selected.push_back(nVersion);
        const auto it = keys.find(nVersion);
        CBlock::SetEncryption(it == keys.end() ? nullptr : it->second.get());
    }
    // Any interview outside the vector has no version (-1). The paste test relies on this to be
    // refused.
    int GetVersionID(int nInterview) override
    {
        return nInterview >= 0 && nInterview < static_cast<int>(interviewVersions.size())
            ? interviewVersions[static_cast<std::size_t>(nInterview)]
            : -1;
    }
    // Each call replaces any key already held for that version. ASSERT here stops only this
    // helper.
    void AddKey(int nVersion, const char* secret)
    {
        auto key = std::make_unique<CEncryptProcess>();
        const QByteArray bytes(secret);
        ASSERT_TRUE(key->DeriveKey(reinterpret_cast<const BYTE*>(bytes.constData()), bytes.size()));
        keys[nVersion] = std::move(key);
    }

    // Four interviews, all in version 0, unless a test replaces the list.
    std::vector<int> interviewVersions { 0, 0, 0, 0 };
    std::map<int, std::unique_ptr<CEncryptProcess>> keys;
    // The version of every SetVersEncryption call in order, so tests can check which keys the
    // trail chose.
    std::vector<int> selected;
};

// A stand-in file header, so that no record lies at offset 0.
const QByteArray kHeader(16, 'H');

// The record of the fixtures: a modified value, record 1, interview 2, version 0,
// time 1600000000 (0x5F5E1000), operator "Ann", no identifiers, question "Q1",
// variable "V1", old value "1", new value "2", no reason.
CAuditRecord FixtureRecord()
{
    CAuditRecord r;
    r.SetBasicProps(AUDIT_MODIFIED, 2, 0, 0x5F5E1000, QStringLiteral("Ann"), QString());
    r.SetVariableProps(
        QStringLiteral("Q1"), QStringLiteral("V1"), QStringLiteral("1"), QStringLiteral("2"), QString());
    // Matches the number in the stored layout. AddRecord assigns its own number anyway.
    r.m_nRecord = 1;
    return r;
}

// The expected PackProps output for FixtureRecord, field by field. Multi-byte values are
// little-endian, e.g. the time 0x5F5E1000 stored as 00 10 5E 5F.
const char kRecordData[] = "09 B2 02 00 01 00" // WORD flags
                           "04 B2 04 00 01 00 00 00" // UINT record number
                           "04 B2 04 00 02 00 00 00" // UINT interview
                           "04 B2 04 00 00 00 00 00" // UINT version
                           "06 B2 04 00 00 10 5E 5F" // DWORD time
                           "0E B2 03 00 41 6E 6E" // operator "Ann"
                           "08 B2 00 00" // identifiers ""
                           "0E B2 02 00 51 31" // "Q1"
                           "0E B2 02 00 56 31" // "V1"
                           "0E B2 01 00 31" // "1"
                           "0E B2 01 00 32" // "2"
                           "08 B2 00 00"; // reason ""
const char kRecordLead[] = "BD BD 0E B1 4B 00 00 00"; // 75 data bytes

// Index of that one record at offset 16.
const char kIndexBlock[] = "BD BD 0D B1 2E 00 00 00"
                           "04 B2 04 00 01 00 00 00" // count
                           "04 B2 04 00 01 00 00 00" // record number
                           "09 B2 02 00 01 00" // flags
                           "04 B2 04 00 02 00 00 00" // key
                           "06 B2 04 00 00 10 5E 5F" // time
                           "06 B2 04 00 10 00 00 00"; // offset 16

// The identifiers carry the time, e.g. "ID 1000", so a record read back from the file can be
// matched to the one added.
CAuditRecord MakeRecord(WORD wFlags, UINT nInterview, UINT nVersion, DWORD dwTime, const char* op = "Ann")
{
    CAuditRecord r;
    r.SetBasicProps(
        wFlags, nInterview, nVersion, dwTime, QString::fromUtf8(op), QStringLiteral("ID %1").arg(dwTime));
    r.SetVariableProps(QStringLiteral("Q"), QStringLiteral("V"), QStringLiteral("old"), QStringLiteral("new"),
        QStringLiteral("because"));
    return r;
}

// Record numbers in index order, which is not necessarily the order of numbering.
std::vector<UINT> Numbers(const CAuditTrail& trail)
{
    std::vector<UINT> out;
    for (int i = 0; i < trail.GetCount(); ++i)
        out.push_back(trail.GetAt(i)->m_nRecord);
    return out;
}

std::vector<DWORD> Times(const CAuditTrail& trail)
{
    std::vector<DWORD> out;
    for (int i = 0; i < trail.GetCount(); ++i)
        out.push_back(trail.GetAt(i)->m_dwTime);
    return out;
}

class AuditTrailTest : public ::testing::Test
{
protected:
    // The encryption set through CBlock is process-wide, so clearing it keeps a key from one test
    // out of the next.
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    platform::MemFile file { kHeader };
    FakeHost host;
    CAuditTrail trail { &file, &host };
};

// ---- the stored record ----

TEST(AuditRecord, PacksTheDocumentedLayout)
{
    CBlock block;
    // The block must be in storing mode before PackProps writes into it.
    block.SetStoring(true);
    ASSERT_TRUE(FixtureRecord().PackProps(&block));
    // Only the first GetDataLength bytes are data. Dump is compared so a mismatch prints readably.
    const QByteArray bytes(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength());
    EXPECT_EQ(Dump(bytes), Dump(Hex(kRecordData)));
}

TEST(AuditRecord, ParsesTheDocumentedLayout)
{
    platform::MemFile file(Hex(kRecordLead) + Hex(kRecordData));
    CBlock block;
    // ReadBlock is told the block type to expect, reading the lead and then its data.
    ASSERT_TRUE(block.ReadBlock(&file, BT_AUDIT_RECORD));
    CAuditRecord r;
    ASSERT_TRUE(r.ParseProps(&block));
    EXPECT_EQ(r.m_wFlags, AUDIT_MODIFIED);
    EXPECT_EQ(r.m_nRecord, 1u);
    EXPECT_EQ(r.m_nInterview, 2u);
    EXPECT_EQ(r.m_nVersion, 0u);
    EXPECT_EQ(r.m_dwTime, 1600000000u);
    EXPECT_EQ(r.m_strOperator, QStringLiteral("Ann"));
    EXPECT_TRUE(r.m_strIdentifiers.isEmpty());
    EXPECT_EQ(r.m_strQuestion, QStringLiteral("Q1"));
    EXPECT_EQ(r.m_strVariable, QStringLiteral("V1"));
    EXPECT_EQ(r.m_strOldValue, QStringLiteral("1"));
    EXPECT_EQ(r.m_strNewValue, QStringLiteral("2"));
    EXPECT_TRUE(r.m_strReason.isEmpty());
    // Parsing used up the whole block, with no bytes left over.
    EXPECT_EQ(block.GetPosition(), block.GetDataLength());
}

TEST(AuditRecord, RecoveryModeReadsOnlyTheFixedFields)
{
    // The fixed fields and the operator only: the strings are cut short.
    QByteArray data = Hex(kRecordData).left(6 + 8 + 8 + 8 + 8 + 7);
    // The data is cut to 45 bytes. Using kRecordData's field widths, that is 6 for the flags, 8
    // for each of the four number fields and 7 for the operator. The lead's length is set to
    // match.
    platform::MemFile file(Hex("BD BD 0E B1") + Hex("2D 00 00 00") + data);
    CBlock block;
    ASSERT_TRUE(block.ReadBlock(&file, BT_AUDIT_RECORD));

    CAuditRecord full;
    full.m_strReason = QStringLiteral("kept");
    // A failed full parse rewinds the block to 0 and leaves the record as it was, shown by the
    // number still at 0 and the reason still "kept". That lets the same block be parsed again in
    // recovery mode.
    EXPECT_FALSE(full.ParseProps(&block));
    EXPECT_EQ(block.GetPosition(), 0u);
    EXPECT_EQ(full.m_nRecord, 0u);
    EXPECT_EQ(full.m_strReason, QStringLiteral("kept"));

    CAuditRecord fixed;
    // In recovery mode only the fixed fields are read: the operator stays empty even though its
    // bytes are present.
    ASSERT_TRUE(fixed.ParseProps(&block, true));
    EXPECT_EQ(fixed.m_nRecord, 1u);
    EXPECT_EQ(fixed.m_nInterview, 2u);
    EXPECT_EQ(fixed.m_dwTime, 1600000000u);
    EXPECT_TRUE(fixed.m_strOperator.isEmpty());
}

// ---- adding and writing ----

TEST_F(AuditTrailTest, AddRecordAppendsTheDocumentedBlock)
{
    CAuditRecord r = FixtureRecord();
    r.m_nRecord = 77; // the trail numbers it
    ASSERT_TRUE(trail.AddRecord(&r));
    // AddRecord overwrites the caller's number with the trail's next one, which is 1 here.
    EXPECT_EQ(r.m_nRecord, 1u);
    EXPECT_EQ(Dump(file.Data()), Dump(kHeader + Hex(kRecordLead) + Hex(kRecordData)));
    ASSERT_EQ(trail.GetCount(), 1);
    // The block is appended just after the 16-byte header. The index entry's key is the interview,
    // 2, for a record that is not version-level.
    EXPECT_EQ(trail.GetAt(0)->m_dwOffset, 16u);
    EXPECT_EQ(trail.GetAt(0)->m_nKey, 2u);
}

TEST_F(AuditTrailTest, WriteAppendsTheDocumentedIndex)
{
    CAuditRecord r = FixtureRecord();
    ASSERT_TRUE(trail.AddRecord(&r));
    const qsizetype before = file.Data().size();
    // Write appends the index at the end of the file and returns where it starts, i.e. the file
    // size before the call.
    EXPECT_EQ(trail.Write(), static_cast<DWORD>(before));
    EXPECT_EQ(Dump(file.Data().mid(before)), Dump(Hex(kIndexBlock)));
}

TEST_F(AuditTrailTest, RecordsAreNumberedOneTwoThreeInTimeOrder)
{
    for (DWORD t : { 1000u, 2000u, 3000u }) {
        CAuditRecord r = MakeRecord(AUDIT_MODIFIED, 1, 0, t);
        ASSERT_TRUE(trail.AddRecord(&r));
    }
    EXPECT_EQ(Numbers(trail), (std::vector<UINT> { 1, 2, 3 }));
    EXPECT_EQ(Times(trail), (std::vector<DWORD> { 1000, 2000, 3000 }));
    EXPECT_EQ(trail.GetHighestRecord(), 3u);
    for (int i = 0; i < 3; ++i) {
        // CopyRecord reads the whole record back from its block, including the strings the index
        // does not hold.
        const auto pRecord = trail.CopyRecord(i);
        ASSERT_TRUE(pRecord) << i;
        EXPECT_EQ(pRecord->m_nRecord, static_cast<UINT>(i + 1));
        EXPECT_EQ(pRecord->m_strIdentifiers, QStringLiteral("ID %1").arg(1000 * (i + 1)));
        EXPECT_EQ(pRecord->m_strReason, QStringLiteral("because"));
    }
}

TEST_F(AuditTrailTest, WrittenIndexReadsBackIntoAFreshTrail)
{
    CAuditRecord a = MakeRecord(AUDIT_MODIFIED, 1, 0, 1000);
    // A version-level record in interview 0 of version 3. Its key is the version, not the
    // interview.
    CAuditRecord b = MakeRecord(AUDIT_VERSION_ALT, 0, 3, 2000);
    ASSERT_TRUE(trail.AddRecord(&a));
    ASSERT_TRUE(trail.AddRecord(&b));
    const DWORD dwIndex = trail.Write();
    ASSERT_NE(dwIndex, 0u);

    CAuditTrail reread(&file, &host);
    // Read rebuilds the index from the offset Write returned. The highest number comes from the
    // entries read.
    ASSERT_TRUE(reread.Read(dwIndex));
    ASSERT_EQ(reread.GetCount(), 2);
    EXPECT_EQ(reread.GetHighestRecord(), 2u);
    EXPECT_EQ(reread.GetAt(1)->m_nKey, 3u); // version-level: keyed by the version
    const auto pRecord = reread.CopyRecord(1);
    ASSERT_TRUE(pRecord);
    EXPECT_EQ(pRecord->m_strIdentifiers, QStringLiteral("ID 2000"));
}

TEST_F(AuditTrailTest, EmptyTrailWritesNoIndexAndOffsetZero)
{
    // With no records, Write appends nothing and returns 0.
    EXPECT_EQ(trail.Write(), 0u);
    EXPECT_EQ(file.Data(), kHeader);
    // And a trailer's offset 0 reads as an empty trail.
    CAuditRecord r = FixtureRecord();
    ASSERT_TRUE(trail.AddRecord(&r));
    // Read(0) empties the index, even one holding records, and resets the highest number.
    EXPECT_TRUE(trail.Read(0));
    EXPECT_EQ(trail.GetCount(), 0);
    EXPECT_EQ(trail.GetHighestRecord(), 0u);
}

TEST_F(AuditTrailTest, FailedAddLeavesTheTrailAsItWas)
{
    platform::ScriptedPrompt prompt; // answers Cancel to the retry question
    platform::ScopedPrompt scoped(&prompt);
    // Every write fails from the first byte. The scripted prompt answers the retry question once,
    // with Cancel.
    file.FailWritesAfter(0);
    CAuditRecord r = FixtureRecord();
    r.m_nRecord = 9;
    EXPECT_FALSE(trail.AddRecord(&r));
    // A failed add keeps the caller's number and uses up none: the later successful add still gets
    // 1.
    EXPECT_EQ(r.m_nRecord, 9u);
    EXPECT_EQ(trail.GetCount(), 0);
    EXPECT_EQ(trail.GetHighestRecord(), 0u);
    EXPECT_EQ(prompt.Log().size(), 1);

    // -1 lifts the limit, as the add that follows succeeds.
    file.FailWritesAfter(-1);
    ASSERT_TRUE(trail.AddRecord(&r));
    EXPECT_EQ(r.m_nRecord, 1u);
}

TEST(AuditTrail, RefusesWithoutFileDocumentOrRecord)
{
    platform::MemFile file(kHeader);
    FakeHost host;
    CAuditRecord r = FixtureRecord();
    CAuditTrail noFile(nullptr, &host);
    CAuditTrail noDoc(&file, nullptr);
    CAuditTrail both(&file, &host);
    EXPECT_FALSE(noFile.AddRecord(&r));
    EXPECT_FALSE(noDoc.AddRecord(&r));
    EXPECT_FALSE(both.AddRecord(nullptr));
    EXPECT_FALSE(noDoc.PasteRecord(&r, 0));
    // None of the refusals touched the file.
    EXPECT_EQ(file.Data(), kHeader);
}

// ---- keys ----

TEST_F(AuditTrailTest, RecordStringsAreEncipheredUnderTheirVersionKey)
{
    host.AddKey(1, "version one");
    CEncryptProcess callerKey;
    // The caller's own encryption, which the trail must restore after each keyed read or write.
    CBlock::SetEncryption(&callerKey);

    CAuditRecord r = MakeRecord(AUDIT_MODIFIED, 1, 1, 1000, "Secret Sam");
    ASSERT_TRUE(trail.AddRecord(&r));
    // AddRecord switched to version 1's key for the write, then put the caller's encryption back.
    EXPECT_EQ(CBlock::GetEncryption(), &callerKey);
    EXPECT_FALSE(file.Data().contains("Secret Sam"));
    // The operator's field is the sixth of the record: an enciphered UTF-8 string.
    EXPECT_TRUE(file.Data().contains(Hex("0F B2 0A 00")));

    const auto pRecord = trail.CopyRecord(0);
    ASSERT_TRUE(pRecord);
    EXPECT_EQ(pRecord->m_strOperator, QStringLiteral("Secret Sam"));
    EXPECT_EQ(CBlock::GetEncryption(), &callerKey);
    // One selection of version 1 for the add and one for the copy.
    EXPECT_EQ(host.selected, (std::vector<int> { 1, 1 }));

    // Without the version's key the record does not read.
    host.keys.clear();
    // With no keys, FakeHost installs no encryption, and the enciphered block no longer parses.
    EXPECT_FALSE(trail.CopyRecord(0));
}

// ---- the index read from a file ----

TEST_F(AuditTrailTest, ReadsAHandWrittenIndex)
{
    // Two entries laid out as in kIndexBlock: a count, then for each entry its record number,
    // flags, key, time and offset. Record 7 is stored before record 3.
    const QByteArray index = Hex("BD BD 0D B1 54 00 00 00"
                                 "04 B2 04 00 02 00 00 00"
                                 "04 B2 04 00 07 00 00 00 09 B2 02 00 02 00 04 B2 04 00 05 00 00 00"
                                 "06 B2 04 00 64 00 00 00 06 B2 04 00 20 00 00 00"
                                 "04 B2 04 00 03 00 00 00 09 B2 02 00 08 01 04 B2 04 00 01 00 00 00"
                                 "06 B2 04 00 C8 00 00 00 06 B2 04 00 40 00 00 00");
    file.Data() += index;
    ASSERT_TRUE(trail.Read(16));
    ASSERT_EQ(trail.GetCount(), 2);
    // The highest number is the largest one read (7), not the count (2).
    EXPECT_EQ(trail.GetHighestRecord(), 7u);
    const CAuditArrayElem* e = trail.GetAt(0);
    EXPECT_EQ(e->m_nRecord, 7u);
    EXPECT_EQ(e->m_wFlags, AUDIT_DELETED);
    EXPECT_EQ(e->m_nKey, 5u);
    EXPECT_EQ(e->m_dwTime, 100u);
    EXPECT_EQ(e->m_dwOffset, 0x20u);
    e = trail.GetAt(1);
    EXPECT_EQ(e->m_nRecord, 3u);
    EXPECT_EQ(e->m_wFlags, 0x0108);
    EXPECT_EQ(e->m_nKey, 1u);
    EXPECT_EQ(e->m_dwTime, 200u);
    EXPECT_EQ(e->m_dwOffset, 0x40u);
    // The next record takes a number above the highest read, never a gap's.
    CAuditRecord r = FixtureRecord();
    ASSERT_TRUE(trail.AddRecord(&r));
    // 8 is one above the highest read, even though numbers 1, 2 and 4 to 6 are unused.
    EXPECT_EQ(r.m_nRecord, 8u);
}

struct BadIndexCase
{
    const char* name;
    const char* hex; // placed at offset 16
};

void PrintTo(const BadIndexCase& c, std::ostream* os)
{
    *os << c.name;
}

class AuditIndexRejects : public AuditTrailTest, public ::testing::WithParamInterface<BadIndexCase>
{
};

// A rejected Read must keep the one-entry index built by the add above, along with its highest
// number.
TEST_P(AuditIndexRejects, AndKeepsTheIndexItHad)
{
    CAuditRecord r = FixtureRecord();
    ASSERT_TRUE(trail.AddRecord(&r));
    const qsizetype at = file.Data().size();
    file.Data() += Hex(GetParam().hex);
    // The bad block is appended after the record, and Read is pointed at it.
    EXPECT_FALSE(trail.Read(static_cast<DWORD>(at)));
    ASSERT_EQ(trail.GetCount(), 1);
    EXPECT_EQ(trail.GetAt(0)->m_dwOffset, 16u);
    EXPECT_EQ(trail.GetHighestRecord(), 1u);
}

// Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(Table, AuditIndexRejects,
    ::testing::Values(
        // A count of 0x7FFFFFFF in a block of 8 bytes: refused before any room is made.
        BadIndexCase { "HugeCount", "BD BD 0D B1 08 00 00 00 04 B2 04 00 FF FF FF 7F" },
        // Count 2 with one entry's worth of bytes.
        BadIndexCase { "CountPastBlock",
            "BD BD 0D B1 2E 00 00 00 04 B2 04 00 02 00 00 00"
            "04 B2 04 00 01 00 00 00 09 B2 02 00 01 00 04 B2 04 00 02 00 00 00"
            "06 B2 04 00 00 10 5E 5F 06 B2 04 00 10 00 00 00" },
        // The flags stored as a UINT.
        BadIndexCase { "WrongFieldTag",
            "BD BD 0D B1 30 00 00 00 04 B2 04 00 01 00 00 00"
            "04 B2 04 00 01 00 00 00 04 B2 04 00 01 00 00 00 04 B2 04 00 02 00 00 00"
            "06 B2 04 00 00 10 5E 5F 06 B2 04 00 10 00 00 00" },
        // A directory block where the index should be.
        BadIndexCase { "WrongBlockType", "BD BD 04 B1 08 00 00 00 04 B2 04 00 00 00 00 00" },
        // A length running past the end of the file.
        BadIndexCase { "LengthPastFile", "BD BD 0D B1 00 00 01 00 04 B2 04 00 01 00 00 00" },
        BadIndexCase { "NoCount", "BD BD 0D B1 00 00 00 00" }, BadIndexCase { "CutLead", "BD BD 0D" }),
    [](const ::testing::TestParamInfo<BadIndexCase>& info) { return std::string(info.param.name); });

TEST_F(AuditTrailTest, ReadPastTheEndOfTheFileFails)
{
    // The offset lies far past the 16-byte file, and the index stays empty.
    EXPECT_FALSE(trail.Read(4000));
    EXPECT_EQ(trail.GetCount(), 0);
}

// ---- paste ----

TEST_F(AuditTrailTest, PastedEarliestRecordGoesToIndexZeroWithPastedFlag)
{
    // Interview 1 belongs to version 3, so a record pasted into it takes that version.
    host.interviewVersions = { 0, 3, 0 };
    for (DWORD t : { 1000u, 2000u }) {
        CAuditRecord r = MakeRecord(AUDIT_MODIFIED, 0, 0, t);
        ASSERT_TRUE(trail.AddRecord(&r));
    }
    CAuditRecord pasted = MakeRecord(AUDIT_MODIFIED, 42, 9, 500, "Elsewhere");
    // Paste replaces the record's interview and version with the target's, adds AUDIT_PASTED and
    // gives the next number (3). Its time 500 is earlier than every entry, so it goes to index 0.
    ASSERT_TRUE(trail.PasteRecord(&pasted, 1));
    EXPECT_EQ(pasted.m_nRecord, 3u);
    EXPECT_EQ(pasted.m_nInterview, 1u);
    EXPECT_EQ(pasted.m_nVersion, 3u);
    EXPECT_EQ(pasted.m_wFlags, AUDIT_MODIFIED | AUDIT_PASTED);

    EXPECT_EQ(Numbers(trail), (std::vector<UINT> { 3, 1, 2 }));
    const CAuditArrayElem* e = trail.GetAt(0);
    EXPECT_EQ(e->m_wFlags, AUDIT_MODIFIED | AUDIT_PASTED);
    // The key is the target interview, 1, not the interview the record came from.
    EXPECT_EQ(e->m_nKey, 1u);
    const auto pRecord = trail.CopyRecord(0);
    ASSERT_TRUE(pRecord);
    EXPECT_EQ(pRecord->m_strOperator, QStringLiteral("Elsewhere"));
    EXPECT_EQ(pRecord->m_nVersion, 3u);
    EXPECT_TRUE(pRecord->m_wFlags & AUDIT_PASTED);
}

TEST_F(AuditTrailTest, PastedRecordsGoBeforeTheFirstEntryNotEarlier)
{
    for (DWORD t : { 1000u, 2000u, 3000u }) {
        CAuditRecord r = MakeRecord(AUDIT_MODIFIED, 0, 0, t);
        ASSERT_TRUE(trail.AddRecord(&r));
    }
    CAuditRecord same = MakeRecord(AUDIT_MODIFIED, 0, 0, 2000);
    // The same time as record 2 (2000): the paste lands just before record 2, not after it.
    ASSERT_TRUE(trail.PasteRecord(&same, 2));
    CAuditRecord latest = MakeRecord(AUDIT_MODIFIED, 0, 0, 9000);
    // Later than every entry, so it goes to the end.
    ASSERT_TRUE(trail.PasteRecord(&latest, 2));
    EXPECT_EQ(Numbers(trail), (std::vector<UINT> { 1, 4, 2, 3, 5 }));
    EXPECT_EQ(Times(trail), (std::vector<DWORD> { 1000, 2000, 2000, 3000, 9000 }));
}

TEST_F(AuditTrailTest, PasteToAnInterviewTheFileLacksFails)
{
    host.interviewVersions = { 0, 0 };
    CAuditRecord r = MakeRecord(AUDIT_MODIFIED, 0, 0, 100);
    // Interview 2 has no version (-1), so the paste is refused before anything changes.
    EXPECT_FALSE(trail.PasteRecord(&r, 2));
    EXPECT_EQ(r.m_wFlags, AUDIT_MODIFIED);
    EXPECT_EQ(trail.GetCount(), 0);
    EXPECT_EQ(file.Data(), kHeader);
}

// ---- collect and convert ----

class AuditTrailMixed : public AuditTrailTest
{
protected:
    // Index order and keys: 0 is interview 2 (key 2); 1 and 2 are version-level in version 2 (key
    // 2); 3 is interview 3 (key 3); 4 is interview 2 (key 2). AddRecord accepts interview 7
    // because the record is version-level.
    void SetUp() override
    {
        // Interview 2 (version 0), version 2 twice (each version bit), interview 3.
        Add(MakeRecord(AUDIT_MODIFIED, 2, 0, 100));
        Add(MakeRecord(AUDIT_VERSION, 0, 2, 200));
        Add(MakeRecord(AUDIT_VERSION_ALT, 7, 2, 300));
        Add(MakeRecord(AUDIT_DELETED, 3, 0, 400));
        Add(MakeRecord(0, 2, 0, 500));
    }
    void Add(CAuditRecord r) { ASSERT_TRUE(trail.AddRecord(&r)); }
};

TEST_F(AuditTrailMixed, CollectVersionLevelIgnoresInterviewRecordsWithTheSameKey)
{
    std::vector<std::unique_ptr<CAuditRecord>> records;
    // With true, only version-level records with key 2 count. The two interview-2 records share
    // that key yet are left out.
    EXPECT_EQ(trail.Collect(2, true, records), 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->m_dwTime, 200u);
    EXPECT_EQ(records[1]->m_dwTime, 300u);

    records.clear();
    EXPECT_EQ(trail.Collect(2, false, records), 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->m_dwTime, 100u);
    EXPECT_EQ(records[1]->m_dwTime, 500u);

    // Appends to what the array holds.
    EXPECT_EQ(trail.Collect(3, false, records), 1);
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(trail.Collect(9, false, records), 0);
}

TEST_F(AuditTrailMixed, ConvertRewritesInterviewRecordsUnderTheNewVersion)
{
    host.AddKey(4, "version four");
    const DWORD oldOffset = trail.GetAt(0)->m_dwOffset;
    const qsizetype oldLength = file.Data().size();
    // Cleared so the check below sees only the selections made during the convert.
    host.selected.clear();

    // Interview records with key 2 (indexes 0 and 4) are rewritten as new blocks under version 4,
    // with AUDIT_PASTED OR'ed into their flags. Their key stays 2 because it is the interview.
    ASSERT_TRUE(trail.ConvertRecs(2, false, 4, AUDIT_PASTED));
    const CAuditArrayElem* e = trail.GetAt(0);
    EXPECT_GE(e->m_dwOffset, static_cast<DWORD>(oldLength));
    EXPECT_EQ(e->m_wFlags, AUDIT_MODIFIED | AUDIT_PASTED);
    EXPECT_EQ(e->m_nKey, 2u);
    EXPECT_EQ(e->m_nRecord, 1u);
    // Flags 0 | AUDIT_PASTED.
    EXPECT_EQ(trail.GetAt(4)->m_wFlags, AUDIT_PASTED);
    // The others are untouched; nothing is renumbered.
    EXPECT_LT(trail.GetAt(3)->m_dwOffset, static_cast<DWORD>(oldLength));
    EXPECT_EQ(Numbers(trail), (std::vector<UINT> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(trail.GetHighestRecord(), 5u);

    const auto pRecord = trail.CopyRecord(0);
    ASSERT_TRUE(pRecord);
    EXPECT_EQ(pRecord->m_nVersion, 4u);
    EXPECT_EQ(pRecord->m_strIdentifiers, QStringLiteral("ID 100"));
    // The new block is enciphered with version 4's key; the old one is still there.
    EXPECT_FALSE(file.Data().mid(oldLength).contains("ID 100"));
    // The old block is not erased: its bytes remain where they were, now unreferenced by the
    // index.
    EXPECT_TRUE(file.Data().mid(oldOffset, oldLength - oldOffset).contains("ID 100"));
    EXPECT_NE(std::find(host.selected.begin(), host.selected.end(), 4), host.selected.end());
}

TEST_F(AuditTrailMixed, ConvertVersionRecordsMovesTheirKey)
{
    // Version-level records with key 2 move to key 6. A flags argument of 0 adds no bits.
    ASSERT_TRUE(trail.ConvertRecs(2, true, 6, 0));
    EXPECT_EQ(trail.GetAt(1)->m_nKey, 6u);
    EXPECT_EQ(trail.GetAt(2)->m_nKey, 6u);
    // The interview-2 record also has key 2, but only version-level records were converted.
    EXPECT_EQ(trail.GetAt(0)->m_nKey, 2u);
    std::vector<std::unique_ptr<CAuditRecord>> records;
    EXPECT_EQ(trail.Collect(6, true, records), 2);
    EXPECT_EQ(trail.Collect(2, true, records), 0);
}

TEST_F(AuditTrailMixed, FailedConvertKeepsTheOldRecord)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    // A copy of the index entry from before the attempt.
    const CAuditArrayElem before = *trail.GetAt(0);
    file.FailWritesAfter(0);
    EXPECT_FALSE(trail.ConvertRecs(2, false, 4, AUDIT_PASTED));
    const CAuditArrayElem* e = trail.GetAt(0);
    EXPECT_EQ(e->m_dwOffset, before.m_dwOffset);
    EXPECT_EQ(e->m_wFlags, before.m_wFlags);
    const auto pRecord = trail.CopyRecord(0);
    ASSERT_TRUE(pRecord);
    // The entry still points at the old block, which reads as version 0.
    EXPECT_EQ(pRecord->m_nVersion, 0u);
    EXPECT_EQ(pRecord->m_strIdentifiers, QStringLiteral("ID 100"));
}

// ---- recovery ----

TEST_F(AuditTrailTest, RecoverRecordBuildsTheIndexInTimeOrder)
{
    // RecoverRecord places each entry by time. An entry with the same time as one already present
    // goes after it, so record 4 follows record 3. A paste does the opposite and goes before.
    auto recover = [&](UINT nRecord, DWORD dwTime, DWORD dwOffset, WORD wFlags = AUDIT_MODIFIED) {
        CAuditRecord r = MakeRecord(wFlags, 1, 0, dwTime);
        r.m_nRecord = nRecord;
        trail.RecoverRecord(&r, dwOffset);
    };
    recover(1, 100, 0x100);
    recover(2, 300, 0x200);
    recover(3, 200, 0x300, AUDIT_MODIFIED | AUDIT_PASTED);
    recover(4, 200, 0x400);
    EXPECT_EQ(Numbers(trail), (std::vector<UINT> { 1, 3, 4, 2 }));
    EXPECT_EQ(trail.GetHighestRecord(), 4u);

    // A converted record met again later: the later block replaces the earlier.
    recover(3, 200, 0x500, AUDIT_MODIFIED | AUDIT_PASTED | AUDIT_DELETED);
    ASSERT_EQ(trail.GetCount(), 4);
    EXPECT_EQ(trail.GetAt(1)->m_dwOffset, 0x500u);
    EXPECT_EQ(trail.GetAt(1)->m_wFlags, AUDIT_MODIFIED | AUDIT_PASTED | AUDIT_DELETED);

    // The same number at another time is another record.
    recover(1, 400, 0x600);
    // Record 1 at time 400 sorts last.
    EXPECT_EQ(Numbers(trail), (std::vector<UINT> { 1, 3, 4, 2, 1 }));

    // Numbering continues above the highest recovered.
    CAuditRecord next = FixtureRecord();
    ASSERT_TRUE(trail.AddRecord(&next));
    // The highest recovered number is still 4, so the next add gets 5.
    EXPECT_EQ(next.m_nRecord, 5u);
}

TEST_F(AuditTrailTest, CopyRecordGivesNothingForMissingOrBadBlocks)
{
    CAuditRecord r = FixtureRecord();
    trail.RecoverRecord(&r, 0); // an entry without a block
    r.m_nRecord = 2;
    // The number and the time both differ, so this becomes a second entry instead of replacing the
    // first.
    r.m_dwTime += 1;
    trail.RecoverRecord(&r, 3); // inside the stand-in header
    ASSERT_EQ(trail.GetCount(), 2);
    EXPECT_FALSE(trail.CopyRecord(0));
    EXPECT_FALSE(trail.CopyRecord(1));
    // Indexes outside 0..count-1 also give nothing.
    EXPECT_FALSE(trail.CopyRecord(-1));
    EXPECT_FALSE(trail.CopyRecord(2));
}

} // namespace

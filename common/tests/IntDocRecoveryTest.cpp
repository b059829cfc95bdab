// Tests of data-file recovery: files cut inside their end blocks, transaction blocks, keys found by the
// scan, audit records, and a file with nothing to recover.
#include "common/IntDoc.h"

#include "common/AuditTrail.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace intdoctest;
using vektest::Hex;

namespace {

const QStringList kRecovered = { QStringLiteral("Attempting to recover damaged interview file"),
    QStringLiteral("Successful recovery") };

class IntDocRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    // Two sessions: interviews 0-2 saved, then 3-4 and an audit record saved.
    // `endOfInterviews` is where the second session's end blocks begin.
    static QByteArray TwoSessions(std::int64_t& endOfInterviews, DWORD dwPasswordFlags = 0)
    {
        auto pDict = MakeVersion(7777, 5, dwPasswordFlags);
        CIntDoc doc;
        doc.SetDataKind(DATAKIND_AUTOMATED);
        doc.SetIdentity(kIdentity);
        if (!OpenMem(doc, QByteArray()))
            return {};
        for (UINT k = 0; k < 3; ++k) {
            if (!WriteOne(doc, *pDict, k))
                return {};
        }
        if (!doc.OnSaveDocument(QString()))
            return {};
        for (UINT k = 3; k < 5; ++k) {
            if (!WriteOne(doc, *pDict, k))
                return {};
        }
        CAuditRecord record;
        record.SetBasicProps(AUDIT_MODIFIED, 4, 0, 1700002000, QStringLiteral("Checker"), SiteOf(4));
        record.SetVariableProps(QStringLiteral("Q2"), QStringLiteral("Q2"), QStringLiteral("3"),
            QStringLiteral("4"), QStringLiteral("call-back"));
        if (!doc.GetAuditTrail().AddRecord(&record))
            return {};
        endOfInterviews = FileBytes(doc).size();
        if (!doc.OnSaveDocument(QString()))
            return {};
        return FileBytes(doc);
    }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

TEST_F(IntDocRecoveryTest, FileCutInsideItsEndBlocksKeepsEveryInterviewAndAuditRecord)
{
    std::int64_t endOfInterviews = 0;
    const QByteArray bytes = TwoSessions(endOfInterviews);
    ASSERT_FALSE(bytes.isEmpty());
    const std::int64_t length = bytes.size();
    for (std::int64_t cut : { endOfInterviews + 5, (endOfInterviews + length) / 2, length - 3 }) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << bytes.size());
        m_prompt.Reset();
        CIntDoc doc;
        ASSERT_TRUE(OpenMem(doc, bytes.left(cut)));
        EXPECT_EQ(m_prompt.Texts(), kRecovered);
        ASSERT_EQ(doc.GetIntCount(), 5u);
        ASSERT_EQ(doc.GetVersCount(), 1u);
        for (UINT k = 0; k < 5; ++k)
            ExpectInterview(doc, k, k, 5);
        ASSERT_EQ(doc.GetAuditCount(), 1u);
        std::unique_ptr<CAuditRecord> pRecord = doc.GetAuditTrail().CopyRecord(0);
        ASSERT_NE(pRecord, nullptr);
        EXPECT_EQ(pRecord->m_strReason, QStringLiteral("call-back"));

        // The recovered document saves, and the saved file opens without recovery.
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
        m_prompt.Reset();
        CIntDoc reopened;
        ASSERT_TRUE(OpenMem(reopened, FileBytes(doc)));
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
        EXPECT_EQ(reopened.GetIntCount(), 5u);
        EXPECT_EQ(reopened.GetAuditCount(), 1u);
    }
}

TEST_F(IntDocRecoveryTest, KeysOfIdentityKeyedVersionsAreFoundByTheScan)
{
    std::int64_t endOfInterviews = 0;
    const QByteArray bytes = TwoSessions(endOfInterviews, PWF_ENCRYPT_DEFAULT);
    ASSERT_FALSE(bytes.isEmpty());
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes.left(endOfInterviews + 20)));
    EXPECT_EQ(m_prompt.Texts(), kRecovered);
    ASSERT_EQ(doc.GetIntCount(), 5u);
    EXPECT_EQ(doc.GetIntEntry(4)->m_strName, SiteOf(4) + QLatin1Char('/') + SubjectOf(4));
    ExpectInterview(doc, 4, 4, 5);
    std::unique_ptr<CAuditRecord> pRecord = doc.GetAuditTrail().CopyRecord(0);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->m_strOperator, QStringLiteral("Checker"));
}

TEST_F(IntDocRecoveryTest, TransactionBlocksAreSkipped)
{
    std::int64_t endOfInterviews = 0;
    const QByteArray bytes = TwoSessions(endOfInterviews);
    ASSERT_FALSE(bytes.isEmpty());
    // A designer transaction naming interview 0, between the interviews and the
    // end blocks; the end is cut so that the file goes to recovery.
    const QByteArray transaction = Hex("BD BD 0A B1 08 00 00 00 04 B2 04 00 00 00 00 00");
    const QByteArray damaged = bytes.left(endOfInterviews) + transaction
        + bytes.mid(endOfInterviews, bytes.size() - endOfInterviews - 4);
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, damaged));
    EXPECT_EQ(m_prompt.Texts(), kRecovered);
    ASSERT_EQ(doc.GetIntCount(), 5u);
    ExpectInterview(doc, 0, 0, 5);
}

TEST_F(IntDocRecoveryTest, DamageInTheMiddleLosesOnlyTheDamagedInterview)
{
    std::int64_t endOfInterviews = 0;
    QByteArray bytes = TwoSessions(endOfInterviews);
    ASSERT_FALSE(bytes.isEmpty());
    CIntDoc probe;
    ASSERT_TRUE(OpenMem(probe, bytes));
    const DWORD dwTrailer = probe.GetIntEntry(3)->m_dwOffset;
    probe.DeleteContents();
    // Interview 3's trailer lead is destroyed and the tail broken.
    bytes[dwTrailer] = '\0';
    bytes[dwTrailer + 1] = '\0';
    bytes.chop(2);
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    EXPECT_EQ(m_prompt.Texts(), kRecovered);
    ASSERT_EQ(doc.GetIntCount(), 5u);
    for (UINT k : { 0u, 1u, 2u, 4u })
        ExpectInterview(doc, k, k, 5);
    m_prompt.Reset();
    EXPECT_EQ(doc.GetInterview(3), nullptr);
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Interview no. 4 is corrupted and will not be read.") });
}

struct DiscardCase
{
    const char* name;
    platform::Button answer;
    bool bOpens;
};

class IntDocDiscardTest : public IntDocRecoveryTest, public ::testing::WithParamInterface<DiscardCase>
{
};

TEST_P(IntDocDiscardTest, NothingRecoverableAsksWhetherToDiscard)
{
    // The header of a new file followed by bytes holding no block.
    QByteArray bytes = MakeFile(1, 2).left(52) + QByteArray(3000, '\x33');
    m_prompt.Answer(GetParam().answer);
    CIntDoc doc;
    EXPECT_EQ(OpenMem(doc, bytes), GetParam().bOpens);
    QStringList expected = { QStringLiteral("Attempting to recover damaged interview file"),
        QStringLiteral("Vek was not able to recover any usable information.  Discard file "
                       "/data/SURVEY.ARN?"),
        GetParam().bOpens ? QStringLiteral("Successful recovery") : QStringLiteral("Recovery failed") };
    EXPECT_EQ(m_prompt.Texts(), expected);
    if (GetParam().bOpens) {
        EXPECT_EQ(doc.GetIntCount(), 0u);
        EXPECT_EQ(doc.GetVersCount(), 0u);
        // Nothing was cut: the bytes stay, and the save appends after them.
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
        EXPECT_EQ(FileBytes(doc).left(bytes.size()), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, IntDocDiscardTest,
    ::testing::Values(DiscardCase { "Yes", platform::Button::Yes, true },
        DiscardCase { "No", platform::Button::No, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Found by fuzz_data_file: a recovered version whose block does not read made the
// saved file fail its own end blocks and go to recovery again.
TEST_F(IntDocRecoveryTest, AVersionWhoseBlockIsDamagedSavesAsAnEmptySlot)
{
    std::int64_t endOfInterviews = 0;
    QByteArray bytes = TwoSessions(endOfInterviews);
    ASSERT_FALSE(bytes.isEmpty());
    CIntDoc probe;
    ASSERT_TRUE(OpenMem(probe, bytes));
    const DWORD dwVersion = probe.GetVersEntry(0)->m_dwOffset;
    probe.DeleteContents();
    bytes[dwVersion + 7] = '\x7F'; // the version block's length now runs past the end
    bytes.chop(1);
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    EXPECT_EQ(m_prompt.Texts(), kRecovered);
    ASSERT_EQ(doc.GetVersCount(), 1u);
    EXPECT_EQ(doc.GetVersion(0), nullptr);
    ASSERT_EQ(doc.GetIntCount(), 5u);

    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    m_prompt.Reset();
    CIntDoc reopened;
    ASSERT_TRUE(OpenMem(reopened, FileBytes(doc)));
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
    EXPECT_EQ(reopened.GetVersCount(), 1u);
    EXPECT_EQ(reopened.GetIntCount(), 5u);
    EXPECT_EQ(reopened.GetInterview(0), nullptr);
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Interview no. 1 is corrupted and will not be read.") });
}

} // namespace

namespace {

// Where field n of the block at dwBlock keeps its value: a block is a lead
// {WORD 0xBDBD, WORD type, DWORD length} and fields {WORD tag, WORD length, bytes}.
qsizetype FieldValue(const QByteArray& bytes, DWORD dwBlock, int n)
{
    qsizetype pos = static_cast<qsizetype>(dwBlock) + BLOCK_LEAD_SIZE;
    for (int i = 0; i < n; ++i)
        pos += VALUE_LEAD_SIZE + platform::le::Get16(bytes.constData(), pos + 2);
    return pos + VALUE_LEAD_SIZE;
}

struct DirectoryDamageCase
{
    const char* name;
    // What the version's entry in the last version directory is made to point at.
    std::function<quint32(const QByteArray&)> offset;
};

void PrintTo(const DirectoryDamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class IntDocDirectoryDamageTest : public IntDocRecoveryTest,
                                  public ::testing::WithParamInterface<DirectoryDamageCase>
{
};

TEST_P(IntDocDirectoryDamageTest, VersionsAndInterviewsComeFromTheirBlocks)
{
    std::int64_t endOfInterviews = 0;
    QByteArray bytes = TwoSessions(endOfInterviews);
    ASSERT_FALSE(bytes.isEmpty());
    // The tail gives the trailer; its seventh field is the version directory's offset.
    const DWORD dwTrailer = platform::le::Get32(bytes.constData(), bytes.size() - 4);
    const DWORD dwVersDir = platform::le::Get32(bytes.constData(), FieldValue(bytes, dwTrailer, 6));
    ASSERT_EQ(platform::le::Get16(bytes.constData(), dwVersDir + 2), BT_AUX_DIRECTORY);
    // Directory fields: the count, then per slot index, type, name, offset, two words.
    const qsizetype at = FieldValue(bytes, dwVersDir, 4);
    platform::le::Put32(reinterpret_cast<BYTE*>(bytes.data()), at, GetParam().offset(bytes));

    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    EXPECT_EQ(m_prompt.Texts(), kRecovered);
    ASSERT_EQ(doc.GetVersCount(), 1u);
    ASSERT_NE(doc.GetVersion(0), nullptr);
    ASSERT_EQ(doc.GetIntCount(), 5u);
    for (UINT k = 0; k < 5; ++k)
        ExpectInterview(doc, k, k, 5);
}

INSTANTIATE_TEST_SUITE_P(Entries, IntDocDirectoryDamageTest,
    ::testing::Values(DirectoryDamageCase { "InsideTheHeader", [](const QByteArray&) { return 20u; } },
        DirectoryDamageCase {
            "PastTheEnd", [](const QByteArray& b) { return static_cast<quint32>(b.size() + 100); } },
        // A whole block, but an interview's trailer.
        DirectoryDamageCase { "AnInterviewTrailer",
            [](const QByteArray& b) { return static_cast<quint32>(b.indexOf(Hex("bd bd 08 b1"))); } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

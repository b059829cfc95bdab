// Tests of checking every interview's trailer (on one thread and on several, through handles of their own)
// and of reading the interview directory: the same report in the same order, the same key selected
// afterwards, and a directory cut short failing at every length.
#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/EncryptProcess.h"
#include "common/IntDoc.h"
#include "common/IntPassword.h"
#include "common/VekIntData.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr UINT kInterviews = 3000;
constexpr UINT kVars = 2;
// Trailers written again at the end of the file: the file order is not the interview order.
const std::vector<UINT> kRewritten = { 10, 1600 };

struct Entry
{
    UINT nType = 0;
    QString strName;
    DWORD dwOffset = 0;
    DWORD dwStatus = 0;
};

struct Sample
{
    QByteArray bytes;
    std::vector<Entry> entries; // by interview, as written
    DWORD dwDirectory = 0; // where the interview directory block lies
};

// Where the trailer (found through the tail) says the interview directory lies.
DWORD DirectoryOffset(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const BYTE*>(bytes.constData());
    const DWORD dwTrailer = platform::le::Get32(p, static_cast<std::size_t>(bytes.size()) - 4);
    CBlockKeyScope plain(nullptr);
    CBlock block(GROW_HEADER);
    DWORD dwType = 0, dwDir = 0;
    UINT n = 0;
    QString strIdentity;
    if (block.LoadBlock(p + dwTrailer, static_cast<DWORD>(bytes.size()) - dwTrailer, BT_FILE_TRAILER) == 0
        || !block.GetDword(dwType) || !block.Get(strIdentity) || !block.GetUint(n) || !block.GetUint(n)
        || !block.GetUint(n) || !block.GetDword(dwDir))
        return 0;
    return dwDir;
}

// nInterviews interviews of one version (enciphered with its own key when flags say so),
// the trailers of the kRewritten interviews written again at the end when bRewrite is set.
Sample MakeSample(UINT nInterviews, DWORD dwPasswordFlags, bool bRewrite)
{
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    doc.SetFormat(INTDOC_FORMAT_CURRENT);
    doc.SetIdentity(intdoctest::kIdentity);
    if (!intdoctest::OpenMem(doc, QByteArray()))
        return {};
    auto pDict = intdoctest::MakeVersion(1111, kVars, dwPasswordFlags);
    for (UINT k = 0; k < nInterviews; ++k) {
        if (!intdoctest::WriteOne(doc, *pDict, k))
            return {};
    }
    for (UINT n : bRewrite ? kRewritten : std::vector<UINT> {}) {
        CVekIntData* pData = doc.GetInterview(n);
        if (!pData)
            return {};
        pData->m_dwExtra[2] = 77;
        const DWORD dwTrailer = pData->UpdateTrailer(n, 0);
        if (dwTrailer == 0)
            return {};
        doc.GetIntEntry(n)->m_dwOffset = dwTrailer;
        doc.SetModifiedFlag(true);
    }
    // Names of many lengths, some not ASCII: slots of every size, and a directory of
    // several hundred KiB for a few thousand interviews.
    for (UINT k = 0; k < nInterviews; ++k) {
        CBlockEntry* pEntry = doc.GetIntEntry(k);
        pEntry->m_strName += QString(static_cast<qsizetype>(k % 181), k % 5 == 0 ? QChar(0xFC) : QChar('x'));
    }
    doc.SetModifiedFlag(true);
    if (!doc.OnSaveDocument(QString()))
        return {};
    Sample sample;
    for (UINT k = 0; k < nInterviews; ++k) {
        const CBlockEntry* pEntry = doc.GetIntEntry(k);
        sample.entries.push_back(
            { pEntry->m_nType, pEntry->m_strName, pEntry->m_dwOffset, pEntry->m_dwAttributeB });
    }
    sample.bytes = intdoctest::FileBytes(doc);
    sample.dwDirectory = DirectoryOffset(sample.bytes);
    return sample;
}

const Sample& PlainSample()
{
    static const Sample sample = MakeSample(kInterviews, 0, true);
    return sample;
}

const Sample& KeyedSample()
{
    static const Sample sample = MakeSample(kInterviews, PWF_ENCRYPT_DEFAULT, true);
    return sample;
}

QString Bad(UINT n)
{
    return QStringLiteral("Interview no. %1 is corrupted and will not be read.").arg(n + 1);
}

// The sample with the trailers of `broken` no longer trailer blocks, written to a file.
QString WriteBroken(const QTemporaryDir& dir, const Sample& sample, const std::set<UINT>& broken)
{
    QByteArray bytes = sample.bytes;
    for (UINT n : broken)
        bytes[static_cast<qsizetype>(sample.entries[n].dwOffset) + 2] = '\x07';
    const QString path = dir.filePath(QStringLiteral("SURVEY.ARN"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

struct CheckResult
{
    bool ok = false;
    QStringList texts;
    CEncryptProcess* pSelected = nullptr;
    CEncryptProcess* pVersionKey = nullptr;
};

// Opens the file, selects pBefore, checks on nThreads threads and says what came of it.
CheckResult Check(const QString& path, UINT nThreads, CEncryptProcess* pBefore)
{
    CheckResult result;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CIntDoc doc;
    if (!doc.OnOpenDocument(path)) {
        ADD_FAILURE() << "the file does not open";
        return result;
    }
    prompt.Reset();
    CBlock::SetEncryption(pBefore);
    result.ok = doc.CheckInterviews(nThreads);
    result.texts = prompt.Texts();
    result.pSelected = CBlock::GetEncryption();
    result.pVersionKey = doc.GetCryptData(0);
    EXPECT_EQ(doc.GetLoadedInterviewCount(), 0u);
    CBlock::SetEncryption(nullptr);
    return result;
}

// A key of no version of the file, selected before the check.
CEncryptProcess& ForeignKey()
{
    static CEncryptProcess key;
    static const bool bMade = [] {
        const BYTE bytes[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        return key.DeriveKey(bytes, sizeof bytes);
    }();
    EXPECT_TRUE(bMade);
    return key;
}

struct CheckCase
{
    const char* name;
    std::set<UINT> broken;
};

// Interviews within three of where runs meet when the file-ordered list is cut into
// 2, 3, 4 or 8 runs, or four times as many (the runs the threads take in turn).
std::set<UINT> AtRunEdges()
{
    std::set<UINT> at;
    const UINT nOrdered = kInterviews; // every interview is checked
    for (UINT nRuns : { 2u, 3u, 4u, 8u, 12u, 16u, 32u }) {
        for (UINT r = 1; r < nRuns; ++r) {
            const UINT nEdge = nOrdered * r / nRuns;
            for (UINT n = nEdge - 3; n <= nEdge + 3; ++n)
                at.insert(n);
        }
    }
    return at;
}

std::set<UINT> EverySeventh()
{
    std::set<UINT> at;
    for (UINT n = 0; n < kInterviews; n += 7)
        at.insert(n);
    return at;
}

class IntDocCheckTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(IntDocCheckTest, SeveralThreadsReportWhatOneReports)
{
    const CheckCase& c = GetParam();
    const Sample& sample = PlainSample();
    ASSERT_EQ(sample.entries.size(), kInterviews);
    QStringList expected;
    for (UINT n : c.broken)
        expected << Bad(n);
    QTemporaryDir dir;
    const QString path = WriteBroken(dir, sample, c.broken);
    ASSERT_FALSE(path.isEmpty());

    const CheckResult one = Check(path, 1, &ForeignKey());
    EXPECT_EQ(one.ok, c.broken.empty());
    EXPECT_EQ(one.texts, expected);
    EXPECT_EQ(one.pSelected, nullptr); // the plain version's: none
    for (UINT nThreads : { 2u, 3u, 4u, 8u, 0u }) {
        SCOPED_TRACE(testing::Message() << nThreads << " threads");
        const CheckResult several = Check(path, nThreads, &ForeignKey());
        EXPECT_EQ(several.ok, one.ok);
        EXPECT_EQ(several.texts, one.texts);
        EXPECT_EQ(several.pSelected, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IntDocCheckTest,
    ::testing::Values(CheckCase { "None", {} }, CheckCase { "First", { 0 } },
        CheckCase { "Last", { kInterviews - 1 } },
        // Its trailer lies last in the file, so it is checked last.
        CheckCase { "RewrittenTrailer", { 1600 } }, CheckCase { "EverySeventh", EverySeventh() },
        CheckCase { "RunsAtThreadEdges", AtRunEdges() }),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(IntDocCheckKeyTest, EncipheredInterviewsCheckAndTheirKeyStaysSelected)
{
    const Sample& sample = KeyedSample();
    ASSERT_EQ(sample.entries.size(), kInterviews);
    const std::set<UINT> broken = { 0, 499, 1600, kInterviews - 1 };
    QStringList expected;
    for (UINT n : broken)
        expected << Bad(n);
    QTemporaryDir dir;
    const QString path = WriteBroken(dir, sample, broken);
    ASSERT_FALSE(path.isEmpty());
    for (UINT nThreads : { 1u, 8u, 0u }) {
        SCOPED_TRACE(testing::Message() << nThreads << " threads");
        const CheckResult result = Check(path, nThreads, &ForeignKey());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.texts, expected);
        ASSERT_NE(result.pVersionKey, nullptr);
        EXPECT_EQ(result.pSelected, result.pVersionKey);
    }
}

// A document whose damaged file is not rebuilt: a directory that does not read fails the open.
class CNoRecoveryDoc : public CIntDoc
{
public:
    bool RecoverFile(platform::File*) override { return false; }
};

// The sample with its interview directory block claiming dwLength bytes of data.
QByteArray WithDirectoryLength(const Sample& sample, DWORD dwLength)
{
    QByteArray bytes = sample.bytes;
    for (int k = 0; k < 4; ++k)
        bytes[static_cast<qsizetype>(sample.dwDirectory) + 4 + k] = static_cast<char>(dwLength >> (8 * k));
    return bytes;
}

// Opens the bytes; whether the directory read, and when it did, that it holds what was written.
bool OpensWithDirectory(const Sample& sample, const QByteArray& bytes)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CNoRecoveryDoc doc;
    if (!intdoctest::OpenMem(doc, bytes)) {
        EXPECT_EQ(prompt.Texts(),
            QStringList({ QStringLiteral("Attempting to recover damaged interview file"),
                QStringLiteral("Recovery failed") }));
        return false;
    }
    EXPECT_EQ(doc.GetIntCount(), sample.entries.size());
    for (UINT n = 0; n < doc.GetIntCount() && n < sample.entries.size(); ++n) {
        const CBlockEntry* pEntry = doc.GetIntEntry(n);
        if (!pEntry) {
            ADD_FAILURE() << "no entry " << n;
            continue;
        }
        const Entry& e = sample.entries[n];
        if (pEntry->m_nType != e.nType || pEntry->m_strName != e.strName || pEntry->m_dwOffset != e.dwOffset
            || pEntry->m_dwAttributeB != e.dwStatus)
            ADD_FAILURE() << "entry " << n << " reads " << pEntry->m_strName.toStdString();
    }
    return true;
}

DWORD DirectoryLength(const Sample& sample)
{
    return platform::le::Get32(
        reinterpret_cast<const BYTE*>(sample.bytes.constData()), sample.dwDirectory + 4);
}

class IntDocDirectoryCutTest : public ::testing::TestWithParam<DWORD>
{
};

TEST_P(IntDocDirectoryCutTest, CutAtEveryLengthFailsAndWholeReadsAsWritten)
{
    const Sample sample = MakeSample(20, GetParam(), false);
    ASSERT_NE(sample.dwDirectory, 0u);
    const DWORD dwWhole = DirectoryLength(sample);
    for (DWORD dwLength = 0; dwLength < dwWhole; ++dwLength)
        EXPECT_FALSE(OpensWithDirectory(sample, WithDirectoryLength(sample, dwLength))) << dwLength;
    EXPECT_TRUE(OpensWithDirectory(sample, sample.bytes));
    // Bytes claimed past the last slot are not the directory's business.
    EXPECT_TRUE(OpensWithDirectory(sample, WithDirectoryLength(sample, dwWhole + 9)));
}

INSTANTIATE_TEST_SUITE_P(Names, IntDocDirectoryCutTest, ::testing::Values(DWORD { 0 }, PWF_ENCRYPT_DEFAULT),
    [](const ::testing::TestParamInfo<DWORD>& info) {
        return std::string(info.param == 0 ? "Plain" : "Enciphered");
    });

TEST(IntDocDirectoryTest, LargeDirectoryReadsWholeAndFailsCutAnywhere)
{
    // Several hundred KiB of slots: more than the directory is read in at a time.
    for (const Sample* pSample : { &PlainSample(), &KeyedSample() }) {
        const Sample& sample = *pSample;
        ASSERT_NE(sample.dwDirectory, 0u);
        const DWORD dwWhole = DirectoryLength(sample);
        ASSERT_GT(dwWhole, 1u << 18);
        EXPECT_TRUE(OpensWithDirectory(sample, sample.bytes));
        std::vector<DWORD> cuts = { 0, 1, 4, 8, 9, dwWhole - 1, dwWhole - 4, dwWhole - 5, dwWhole / 2 };
        for (DWORD d = (1u << 18) - 40; d < (1u << 18) + 40; ++d)
            cuts.push_back(d);
        for (DWORD dwLength : cuts)
            EXPECT_FALSE(OpensWithDirectory(sample, WithDirectoryLength(sample, dwLength))) << dwLength;
    }
}

TEST(IntDocDirectoryTest, CountPastTheBlockFails)
{
    const Sample sample = MakeSample(20, 0, false);
    ASSERT_NE(sample.dwDirectory, 0u);
    // The count field follows the block lead: {VT_UINT, 4, count}.
    for (DWORD dwCount : { DWORD { 21 }, DWORD { 0x10000 }, DWORD { 0xFFFFFFFF } }) {
        QByteArray bytes = sample.bytes;
        for (int k = 0; k < 4; ++k)
            bytes[static_cast<qsizetype>(sample.dwDirectory) + 8 + 4 + k]
                = static_cast<char>(dwCount >> (8 * k));
        EXPECT_FALSE(OpensWithDirectory(sample, bytes)) << dwCount;
    }
}

} // namespace

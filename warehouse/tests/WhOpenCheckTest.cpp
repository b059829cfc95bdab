// Tests of opening a large warehouse, whose trailers are checked on several threads: damaged interviews of
// both versions, spread over the file, are reported by number in order and refuse the file as before.
#include "warehouse/LocalWhDoc.h"

#include "common/BlockArray.h"
#include "platform/Prompt.h"
#include "warehouse/tests/WhSaveFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Enough interviews for more than one checking thread.
constexpr UINT kInterviews = 2600;

// The closing message that follows the per-interview ones whenever any interview is damaged; the
// open then returns false.
const QString kCorrupted = QStringLiteral("The warehouse file has been corrupted and cannot be read.");

QString Bad(UINT n)
{
    // Messages number interviews from 1, so index n is shown as n + 1; for example, index 0 reads
    // "Interview no. 1".
    return QStringLiteral("Interview no. %1 is corrupted and will not be read.").arg(n + 1);
}

struct Sample
{
    QByteArray bytes;
    std::vector<DWORD> trailers; // by interview
};

const Sample& TheSample()
{
    // Built once per process by the lambda in a function-local static, and every case copies its
    // bytes. If the open fails, the sample comes back with no trailers, and each case then fails
    // its size check.
    static const Sample sample = [] {
        Sample s;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("STUDY.HOB"));
        whsavetest::MakeWarehouse(path, kInterviews);
        platform::LogPrompt quiet;
        platform::ScopedPrompt scope(&quiet);
        CLocalWhDoc doc;
        if (!doc.OnOpenDocument(path))
            return s;
        // Each entry's m_dwOffset is kept as the position of that interview's trailer, which a
        // case later overwrites in its own copy of the bytes.
        for (UINT n = 0; n < doc.GetIntCount(); ++n)
            s.trailers.push_back(doc.GetIntEntry(n)->m_dwOffset);
        doc.DeleteContents();
        s.bytes = whsavetest::ReadAll(path);
        return s;
    }();
    return sample;
}

struct OpenCase
{
    const char* name;
    std::set<UINT> broken;
};

std::set<UINT> Spread()
{
    // With 2600 interviews this takes 0, 1 and 2599, then 7, 104, 201 and onward by 97 up to 2529,
    // then 1296 to 1303 around the middle. The set drops duplicates and keeps the indices in
    // ascending order.
    std::set<UINT> at = { 0, 1, kInterviews - 1 };
    for (UINT n = 7; n < kInterviews; n += 97)
        at.insert(n);
    for (UINT n = kInterviews / 2 - 4; n < kInterviews / 2 + 4; ++n)
        at.insert(n);
    return at;
}

class WhOpenCheckTest : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P(WhOpenCheckTest, DamagedInterviewsAreReportedInOrder)
{
    const OpenCase& c = GetParam();
    const Sample& sample = TheSample();
    ASSERT_EQ(sample.trailers.size(), kInterviews);
    QByteArray bytes = sample.bytes;
    for (UINT n : c.broken)
        bytes[static_cast<qsizetype>(sample.trailers[n]) + 2] = '\x07'; // no longer a trailer block
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("STUDY.HOB"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QStringList expected;
    // A set iterates in ascending order, so the expected messages run in interview order whichever
    // checking thread finds each one.
    for (UINT n : c.broken)
        expected << Bad(n);
    if (!c.broken.empty())
        expected << kCorrupted;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CLocalWhDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(path), c.broken.empty());
    EXPECT_EQ(prompt.Texts(), expected);
    if (c.broken.empty()) {
        EXPECT_EQ(doc.GetIntCount(), kInterviews);
        // The open only checks the trailers; no interview stays loaded until it is asked for.
        EXPECT_EQ(doc.GetLoadedInterviewCount(), 0u);
        // Odd interviews were written with the version that has one extra variable, because the
        // fixture alternates between the two versions.
        for (UINT n : { 0u, 1u, kInterviews / 2, kInterviews - 1 })
            intdoctest::ExpectInterview(doc, n, n, n % 2 ? whsavetest::kVars + 1 : whsavetest::kVars);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WhOpenCheckTest,
    ::testing::Values(OpenCase { "Whole", {} }, OpenCase { "Spread", Spread() }),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

} // namespace

// Tests of the undo-discard choice a specification's save records in the user's profile.
#include "VekDocTestUtil.h"

#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace vekdoctest;

namespace {

// The profile as a hand-written file: its spacing is not what the profile's own writer makes, so a
// rewrite shows in the bytes.
QByteArray HandWritten(const char* discard)
{
    QByteArray bytes("[File Settings]\nMUR Control File = /surveys/a.MUR\n");
    if (discard)
        bytes += QByteArray("Discard = ") + discard + '\n';
    return bytes;
}

struct DiscardCase
{
    const char* stored; // nullptr: the profile has no such value
    bool bAlwaysDiscard; // the document's choice when it is saved
};

class VekDocProfile : public ::testing::TestWithParam<DiscardCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::Profile::SetRoot(m_dir.path());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(platform::Profile::FilePath()).path()));
    }
    void TearDown() override { platform::Profile::SetRoot({}); }

    static QByteArray ProfileBytes()
    {
        QFile f(platform::Profile::FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// A save leaves the profile holding the document's choice; a profile that already held it is not
// rewritten, and a new document starts with what the profile holds.
TEST_P(VekDocProfile, SaveRecordsTheDiscardChoiceAndLeavesAProfileHoldingItAlone)
{
    const DiscardCase c = GetParam();
    const QByteArray before = HandWritten(c.stored);
    {
        QFile f(platform::Profile::FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(before), before.size());
    }
    const QString wanted = c.bAlwaysDiscard ? QStringLiteral("1") : QStringLiteral("0");

    // On disk: a save that always discards undo compacts the file, which needs a folder.
    const QString path = m_dir.filePath(QStringLiteral("spec.vek"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    CVekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, false));
    EXPECT_EQ(doc.GetAlwaysDiscard(), c.stored && QByteArray(c.stored) == "1");
    doc.SetAlwaysDiscard(c.bAlwaysDiscard);
    doc.SetModifiedFlag(true, false);
    ASSERT_TRUE(doc.OnSaveDocument(path));

    EXPECT_EQ(
        platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Discard")), wanted);
    EXPECT_EQ(
        platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("MUR Control File")),
        QStringLiteral("/surveys/a.MUR"));
    const bool bHeld = c.stored && QString::fromLatin1(c.stored) == wanted;
    EXPECT_EQ(ProfileBytes() == before, bHeld);

    EXPECT_EQ(NewDoc()->GetAlwaysDiscard(), c.bAlwaysDiscard);
}

INSTANTIATE_TEST_SUITE_P(Choices, VekDocProfile,
    ::testing::Values(DiscardCase { nullptr, false }, DiscardCase { nullptr, true },
        DiscardCase { "0", false }, DiscardCase { "0", true }, DiscardCase { "1", false },
        DiscardCase { "1", true }, DiscardCase { "2", false }, DiscardCase { "2", true }),
    [](const ::testing::TestParamInfo<DiscardCase>& info) {
        return std::string("Stored") + (info.param.stored ? info.param.stored : "None") + "Saved"
            + (info.param.bAlwaysDiscard ? "1" : "0");
    });

} // namespace

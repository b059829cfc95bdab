// Tests of an export's output file: nothing under the target's name until the commit, an earlier file kept
// when the export is abandoned, and large writes past the buffer.
#include "common/ExportFile.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ExportFile, TheTargetAppearsOnlyWhenCommitted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    CExportFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.WriteBom());
    ASSERT_TRUE(file.WriteText(QStringLiteral("A\u00E9\r\n")));
    // A run of bytes longer than the buffer goes straight through, in order.
    const QByteArray big(static_cast<qsizetype>(CExportFile::kBufferSize) + 10, 'x');
    ASSERT_TRUE(file.Write(big.constData(), big.size()));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(file.Length(), 10 + big.size());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(vektest::ReadFile(path), vektest::Hex("FF FE 41 00 E9 00 0D 00 0A 00") + big);
    EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("out.TXT") });
}

TEST(ExportFile, AnAbandonedExportKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    ASSERT_TRUE(vektest::WriteFile(path, "earlier"));
    {
        CExportFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(file.WriteText(QStringLiteral("half")));
        ASSERT_TRUE(file.Flush());
        EXPECT_EQ(Entries(dir.path()).size(), 2);
    }
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier"));
    EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("out.TXT") });

    CExportFile missing;
    QString strWhy;
    EXPECT_FALSE(missing.Create(dir.filePath(QStringLiteral("no/such/folder/x.TXT")), &strWhy));
    EXPECT_FALSE(strWhy.isEmpty());
    EXPECT_FALSE(missing.Write("x", 1));
}

// Bytes laid out in the buffer in place go to the file in order with those
// written as copies, the buffer drained when it has less room than asked for;
// more room than the buffer holds, or room in a file not created, is refused.
TEST(ExportFile, BytesLaidOutInPlaceKeepTheirOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.TXT"));
    CExportFile file;
    EXPECT_EQ(file.Room(1), nullptr);
    ASSERT_TRUE(file.Create(path));
    QByteArray expected;
    const qsizetype sizes[]
        = { 1, 7, 100, CExportFile::kBufferSize - 50, 3, CExportFile::kBufferSize, 64, 0 };
    char fill = 'a';
    for (const qsizetype n : sizes) {
        std::int64_t nRoom = 0;
        char* p = file.Room(n, &nRoom);
        ASSERT_NE(p, nullptr) << n;
        ASSERT_GE(nRoom, n);
        std::fill(p, p + n, fill);
        file.Claim(n);
        expected += QByteArray(n, fill);
        ASSERT_TRUE(file.Write("|", 1));
        expected += '|';
        ++fill;
    }
    EXPECT_EQ(file.Room(CExportFile::kBufferSize + 1), nullptr);
    EXPECT_EQ(file.Length(), expected.size());
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(vektest::ReadFile(path) == expected);
}

} // namespace

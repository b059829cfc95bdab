// The designer killed after Tools > Validate on a specification nobody changed: the file opens again without
// the recovery question and holds every element it held, with what validation filled in.
#include "common/Block.h"
#include "designer/build/Validator.h"
#include "designer/model/VekDoc.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each row as a document shows it: kind, title and its stored data block.
std::vector<std::string> Rows(CVekDoc& doc)
{
    std::vector<std::string> rows;
    for (UINT n = 0; n < doc.GetRowCount(); ++n) {
        CBlock block(GROW_RECORD);
        const bool bRead = doc.GetData(n, &block);
        const QByteArray data = bRead
            ? QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength()).toHex()
            : QByteArrayLiteral("<unreadable>");
        rows.push_back(QStringLiteral("%1 %2 %3")
                           .arg(doc.GetType(n))
                           .arg(doc.GetTitle(n), QString::fromLatin1(data))
                           .toStdString());
    }
    return rows;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ValidateKillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_original = ReadAll(QStringLiteral(VEK_SAMPLE_VEK));
        ASSERT_FALSE(m_original.isEmpty());
    }
    QString Copy(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(m_original) == m_original.size());
        return path;
    }

    QTemporaryDir m_dir;
    QByteArray m_original;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

// The bundled sample: validation fills in what it lacks (item IDs, variable
// indexes) and stores it, partly as new versions after the file's tail.
TEST_F(ValidateKillTest, KilledAfterValidateOpensWholeWithoutRecovery)
{
    // What a designer that lives on holds after the same validation.
    std::vector<std::string> expected;
    std::vector<std::string> saved;
    {
        CVekDoc live;
        ASSERT_TRUE(live.OnOpenDocument(Copy(QStringLiteral("live.VEK")), false));
        saved = Rows(live);
        CVekValidator(live).Validate(0, 0, false);
        expected = Rows(live);
    }
    ASSERT_EQ(expected.size(), saved.size());
    ASSERT_NE(expected, saved) << "validation of the sample stores nothing: the test shows no write-back";

    const QString path = Copy(QStringLiteral("SAMPLE.VEK"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        platform::LogPrompt quiet;
        platform::SetPrompt(&quiet);
        CVekDoc doc;
        if (!doc.OnOpenDocument(path, false))
            ::_exit(2);
        CVekValidator(doc).Validate(0, 0, false);
        const char ch = 'v';
        if (::write(ready[1], &ch, 1) != 1)
            ::_exit(3);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ch = 0;
    const ssize_t n = ::read(ready[0], &ch, 1);
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(n, 1) << "the child ended with " << WEXITSTATUS(status) << " before validating";
    ASSERT_TRUE(WIFSIGNALED(status));

    CVekDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path, false));
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(Rows(reopened), expected);
}

} // namespace

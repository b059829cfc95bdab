// Tests of the lookup of the suite's programs: beside the running program, in its build tree, in the
// install's bin folder and on PATH, in that order, and the message that lists where a missing program was
// looked for.
#include "platform/ui/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A made-up machine: a build tree laid out as the build makes it, an install and two PATH folders.
class ShellProgramTest : public ::testing::Test
{
protected:
    // Every machine starts as a configured build tree: build/CMakeCache.txt is written without
    // execute permission, so it is never a candidate program itself.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_strRoot = m_dir.path();
        Touch(QStringLiteral("build/CMakeCache.txt"), false);
    }

    // Joins the relative path to the current root and cleans it, so the table's expected paths
    // come out in the same form as the lookup's folders; with root /tmp/x, "build/designer/app"
    // gives "/tmp/x/build/designer/app".
    QString Path(const QString& strRel) const
    {
        return QDir::cleanPath(m_strRoot + QLatin1Char('/') + strRel);
    }

    // Makes the parent folders, writes a shell header and grants only owner read and write, plus
    // owner execute when bExecutable is set; the row "a file that is not executable is passed
    // over" depends on that missing execute bit.
    void Touch(const QString& strRel, bool bExecutable)
    {
        const QString strPath = Path(strRel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(strPath).absolutePath()));
        QFile f(strPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (bExecutable)
            perms |= QFile::ExeOwner;
        ASSERT_TRUE(f.setPermissions(perms));
    }

    // The install folder is always install/bin, and PATH is path1 then path2 joined with the
    // platform's list separator (':' on Unix, ';' on Windows), so path1 is searched before path2.
    platform::ProgramSearch Find(const QString& strName, const QString& strFrom)
    {
        return platform::FindProgram(strName, Path(strFrom), Path(QStringLiteral("install/bin")),
            Path(QStringLiteral("path1")) + QDir::listSeparator() + Path(QStringLiteral("path2")));
    }

    // Removed with everything under it when the fixture is destroyed.
    QTemporaryDir m_dir;
    // Reassigned for each row of the table test; Path, Touch and Find all follow it.
    QString m_strRoot; // the machine's top folder
};

TEST_F(ShellProgramTest, EachPlaceIsLookedInAfterTheOnesBeforeIt)
{
    struct Row
    {
        const char* what;
        const char* name;
        const char* from; // the running program's folder
        std::vector<std::pair<const char*, bool>> files; // made before the lookup, executable or not
        // Tested with *row.expected, so "" means the lookup must return an empty path.
        const char* expected; // empty: not found
    };
    const Row rows[] = {
        { "the designer in the build tree finds the interview program in its folder", "mur",
            "build/designer/app", { { "build/programs/mur/app/mur", true }, { "path1/mur", true } },
            "build/programs/mur/app/mur" },
        { "a test two folders below the top finds it too", "mur", "build/tests/author",
            { { "build/programs/mur/app/mur", true } }, "build/programs/mur/app/mur" },
        { "the data-entry program's own folder", "ket", "build/designer/app",
            { { "build/dataentry/app/ket", true }, { "build/programs/mur/app/ket", true } },
            "build/dataentry/app/ket" },
        { "beside the running program comes first", "mur", "build/designer/app",
            { { "build/designer/app/mur", true }, { "build/programs/mur/app/mur", true } },
            "build/designer/app/mur" },
        { "an install keeps the programs side by side", "xal", "install/bin",
            { { "install/bin/xal", true }, { "path1/xal", true } }, "install/bin/xal" },
        { "the install's bin folder before PATH", "elm", "elsewhere",
            { { "install/bin/elm", true }, { "path1/elm", true } }, "install/bin/elm" },
        { "PATH in its order", "hux", "elsewhere", { { "path2/hux", true }, { "path1/hux", true } },
            "path1/hux" },
        { "a file that is not executable is passed over", "vek", "build/xal/app",
            { { "build/designer/app/vek", false }, { "path2/vek", true } }, "path2/vek" },
        { "a name with a folder in it is never looked up", "../path1/mur", "build/designer/app",
            { { "path1/mur", true } }, "" },
        { "missing everywhere", "mur", "build/designer/app", {}, "" },
    };
    // Each row gets its own numbered subfolder as the root (1, 2, ...), so files made for one row
    // cannot satisfy a later one. For example, row 1's path1/mur lies under root/1, and root/10,
    // the "missing everywhere" row, has no copy of it.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The build marker has to be made again here because the root has just moved to a fresh,
        // empty subfolder.
        m_strRoot = m_dir.filePath(QString::number(++n));
        Touch(QStringLiteral("build/CMakeCache.txt"), false);
        for (const auto& [file, bExec] : row.files)
            Touch(QLatin1String(file), bExec);
        const platform::ProgramSearch found = Find(QLatin1String(row.name), QLatin1String(row.from));
        // Compared as std::string so a failure prints both paths; a row that expects no match
        // compares against an empty QString.
        EXPECT_EQ(found.strPath.toStdString(),
            (*row.expected ? Path(QLatin1String(row.expected)) : QString()).toStdString());
    }
}

TEST_F(ShellProgramTest, AMissingProgramIsReportedWithEveryFolderLookedIn)
{
    const platform::ProgramSearch found = Find(QStringLiteral("mur"), QStringLiteral("build/designer/app"));
    EXPECT_TRUE(found.strPath.isEmpty());
    // The full search order for a missing program: the running program's folder, the folder where
    // the build tree puts this program (build/programs/mur/app), install/bin, then each PATH entry
    // in order.
    const QStringList expected = { Path(QStringLiteral("build/designer/app")),
        Path(QStringLiteral("build/programs/mur/app")), Path(QStringLiteral("install/bin")),
        Path(QStringLiteral("path1")), Path(QStringLiteral("path2")) };
    EXPECT_EQ(found.folders.join(u'|').toStdString(), expected.join(u'|').toStdString());
    // The message is a header line followed by one searched folder per line, in the order the
    // search used them.
    EXPECT_EQ(platform::ProgramNotFoundText(QStringLiteral("mur"), found.folders).toStdString(),
        (QStringLiteral("Cannot start mur. It was looked for in:\n") + expected.join(QLatin1Char('\n')))
            .toStdString());

    // Outside a build tree there is no build folder to look in, and a folder named twice is listed once.
    const platform::ProgramSearch outside
        = platform::FindProgram(QStringLiteral("mur"), Path(QStringLiteral("install/bin")),
            Path(QStringLiteral("install/bin")), Path(QStringLiteral("path1")));
    // Here the running folder and the install folder are both install/bin, so it appears once, and
    // no build-tree folder is listed.
    EXPECT_EQ(outside.folders.join(u'|').toStdString(),
        (Path(QStringLiteral("install/bin")) + u'|' + Path(QStringLiteral("path1"))).toStdString());
}

TEST_F(ShellProgramTest, TheDesktopShellStartsTheProgramFoundWithItsArgumentsAsGiven)
{
    // A program of the suite is looked for beside this test first; a stand-in there writes its arguments.
    const QString strBeside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("xal"));
    ASSERT_FALSE(QFileInfo::exists(strBeside)) << "no program of the suite beside the tests";
    const QString strOut = m_dir.filePath(QStringLiteral("args.txt"));
    {
        QFile f(strBeside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line to a .tmp file and then renames it, so
        // the polling loop sees args.txt only once it is complete.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VEK_SHELL_TEST_OUT.tmp\"\n"
                "mv \"$VEK_SHELL_TEST_OUT.tmp\" \"$VEK_SHELL_TEST_OUT\"\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The child inherits this variable, which tells the script where to write.
    qputenv("VEK_SHELL_TEST_OUT", strOut.toLocal8Bit());
    platform::DesktopShell shell;
    QString strError;
    // Spaces, $( ), &, ';' and quotes would be split or expanded if the argument went through a
    // shell. The check at the end expects it back unchanged as a single line.
    const QString strArg = QStringLiteral("a file; with $(spaces) & 'quotes'.MUR");
    const bool bStarted = shell.StartProgram(QStringLiteral("xal"), { strArg }, &strError);
    bool bWritten = false;
    // Polls at most 600 times 50 ms, about 30 seconds.
    for (int i = 0; i < 600 && !bWritten; ++i) {
        QThread::msleep(50);
        bWritten = QFileInfo::exists(strOut);
    }
    QFile::remove(strBeside);
    qunsetenv("VEK_SHELL_TEST_OUT");
    ASSERT_TRUE(bStarted) << strError.toStdString();
    ASSERT_TRUE(bWritten);
    QFile f(strOut);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), strArg + QLatin1Char('\n'));

    // Nowhere to be found: not started, and the reason names the places.
    EXPECT_FALSE(shell.StartProgram(QStringLiteral("no-such-vek-program"), {}, &strError));
    // Only the header is checked, because the folders listed depend on where the test binary and
    // the install are.
    EXPECT_TRUE(
        strError.startsWith(QStringLiteral("Cannot start no-such-vek-program. It was looked for in:\n")))
        << strError.toStdString();
}

} // namespace

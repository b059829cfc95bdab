// Tests of the mur program's pieces without an interview: the command line, the splash choice, the file
// names, the About box and the help launcher's redirect page.
#include "interview/ui/ZaiAbout.h"
#include "interview/ui/CommandLine.h"
#include "programs/mur/EdgeHelper.h"
#include "programs/mur/MURApp.h"
#include "programs/mur/MurStrings.h"

#include "platform/File.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One row of the parameterised command-line table: the arguments handed to the parser, and the
// file name and resume flag it must end with. The name becomes the test's suffix, so gtest needs
// it to be unique and made of letters, digits and underscores.
struct CommandLineCase
{
    const char* name;
    QStringList args;
    QString file;
    bool bResume;
};

class CommandLine : public testing::TestWithParam<CommandLineCase>
{
};

// Each case checks three results of one parse. The shell command must be FileOpen exactly when a
// file was found and FileNew otherwise, so "Nothing" expects FileNew while "SlashRAlone" expects
// FileOpen for "/r".
TEST_P(CommandLine, FileAndResumeSwitch)
{
    const CommandLineCase& c = GetParam();
    CZaiCommandLineInfo info;
    info.ParseCommandLine(c.args);
    EXPECT_EQ(info.m_strFileName, c.file);
    EXPECT_EQ(info.m_bResume, c.bResume);
    EXPECT_EQ(info.m_nShellCommand,
        c.file.isEmpty() ? CZaiCommandLineInfo::FileNew : CZaiCommandLineInfo::FileOpen);
}

// The cases pin the switch rules. "-r" and "-resume" set resume whether they come before or after
// the file. "-R" and "-x" are ignored. An argument led by a slash is a path, and with two paths
// the first is kept.
INSTANTIATE_TEST_SUITE_P(Mur, CommandLine,
    testing::Values(CommandLineCase { "Nothing", {}, {}, false },
        CommandLineCase { "FileOnly", { "/p/s.MUR" }, "/p/s.MUR", false },
        CommandLineCase { "FileThenR", { "/p/s.MUR", "-r" }, "/p/s.MUR", true },
        CommandLineCase { "RThenFile", { "-r", "/p/s.MUR" }, "/p/s.MUR", true },
        CommandLineCase { "SpelledOut", { "/p/s.MUR", "-resume" }, "/p/s.MUR", true },
        CommandLineCase { "UpperCaseIsNotTheSwitch", { "/p/s.MUR", "-R" }, "/p/s.MUR", false },
        // A path starts with a slash: "/r" is a file name, and the first file wins.
        CommandLineCase { "SlashIsNoSwitch", { "/p/s.MUR", "/r" }, "/p/s.MUR", false },
        CommandLineCase { "SlashRAlone", { "/r" }, "/r", false },
        CommandLineCase { "OtherSwitchIgnored", { "-x", "/p/s.MUR" }, "/p/s.MUR", false }),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// The cases bound the thresholds. At 8 bits or more the choice is 102 at 530x327 with 256 colours,
// whatever the flag. At 5 bits the flag keeps that choice. At 4 bits the flag gives 195 with 16
// colours at the larger size. At 4 bits without the flag, or at 1 bit even with it, the choice is
// 198 at 520x317 with 16 colours.
TEST(MurRules, SplashByColourDepth)
{
    EXPECT_EQ(CMURRules::SplashFor(32, false), (MurSplashChoice { 102, QSize(530, 327), 256 }));
    EXPECT_EQ(CMURRules::SplashFor(8, false), (MurSplashChoice { 102, QSize(530, 327), 256 }));
    EXPECT_EQ(CMURRules::SplashFor(5, true), (MurSplashChoice { 102, QSize(530, 327), 256 }));
    EXPECT_EQ(CMURRules::SplashFor(4, true), (MurSplashChoice { 195, QSize(530, 327), 16 }));
    EXPECT_EQ(CMURRules::SplashFor(4, false), (MurSplashChoice { 198, QSize(520, 317), 16 }));
    EXPECT_EQ(CMURRules::SplashFor(1, true), (MurSplashChoice { 198, QSize(520, 317), 16 }));
}

// The extension is matched in any case, but only as the whole suffix of the file name. A name
// without it, or with it only in a folder name, yields an empty string. The mapping runs both ways
// between .MUR and .ARN.
TEST(MurRules, FileNamesReplaceTheRealExtensionOnly)
{
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p/s.MUR")), QStringLiteral("/p/s.ARN"));
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p/s.mur")), QStringLiteral("/p/s.ARN"));
    // Cutting three characters would have made "/p/sARN" or "/p/s.xARN".
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p/s.xMUR")), QString());
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p/s")), QString());
    EXPECT_EQ(CMURRules::DataFileFor(QStringLiteral("/p.MUR/s")), QString());
    EXPECT_EQ(CMURRules::ControlFileFor(QStringLiteral("/p/s.ARN")), QStringLiteral("/p/s.MUR"));
    EXPECT_EQ(CMURRules::ControlFileFor(QStringLiteral("/p/s.MUR")), QString());

    // A file at the top level keeps "/" as its folder, and a bare name with no folder gives an
    // empty string.
    EXPECT_EQ(CMURRules::FolderOf(QStringLiteral("/p/s.MUR")), QStringLiteral("/p"));
    EXPECT_EQ(CMURRules::FolderOf(QStringLiteral("/s.MUR")), QStringLiteral("/"));
    EXPECT_EQ(CMURRules::FolderOf(QStringLiteral("s.MUR")), QString());

    // A given file wins over the folder. Without one, the name becomes a *.MUR pattern in the
    // folder, and with no folder either, the pattern is taken relative to ".".
    EXPECT_EQ(CMURRules::InitialFileName(QStringLiteral("/p/s.MUR"), QStringLiteral("/q")),
        QStringLiteral("/p/s.MUR"));
    EXPECT_EQ(CMURRules::InitialFileName(QString(), QStringLiteral("/q")), QStringLiteral("/q/*.MUR"));
    EXPECT_EQ(CMURRules::InitialFileName(QString(), QString()), QStringLiteral("./*.MUR"));
}

// Each description-and-pattern pair in a framework filter string becomes one name filter: the open
// filter gives two entries and IDS_FILTER gives one.
TEST(MurRules, FrameworkFiltersBecomeNameFilters)
{
    EXPECT_EQ(FilterToNameFilters(QString::fromLatin1(murstr::kOpenFilter)),
        QStringList({ QStringLiteral("Vek CAPI Control Files (*.MUR)"),
            QStringLiteral("Vek Automated Interview Data Files (*.ARN)") }));
    EXPECT_EQ(FilterToNameFilters(murstr::Get(murstr::IDS_FILTER)),
        QStringList({ QStringLiteral("Vek CAPI Control Files (*.MUR)") }));
}

// The number given to the constructor must come back unchanged. The label named "version" is
// asserted to exist before its text is read, so a missing label stops the test instead of
// dereferencing null.
TEST(MurRules, AboutBoxNamesTheProductAndVersion)
{
    CZaiAbout about(191);
    EXPECT_EQ(about.GetTemplate(), 191);
    auto* pVersion = about.findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_NE(pVersion, nullptr);
    EXPECT_TRUE(pVersion->text().startsWith(QStringLiteral("Version 5.")));
}

// ---- the help launcher ----

class RecordingHelper : public CEdgeHelper
{
public:
    using CEdgeHelper::CEdgeHelper;
    // The paths handed to OpenPage, in call order.
    QStringList opened;

protected:
    // Records each path instead of opening it, so the tests can check what would be shown without
    // starting a browser.
    void OpenPage(const QString& strPath) override { opened.append(strPath); }
};

// Reads back a page written as UTF-16 little-endian. A file that cannot be opened gives an empty
// string, and a file without the FF FE byte-order mark gives a marker text that no expected page
// equals.
QString ReadUtf16(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF
        || static_cast<unsigned char>(bytes[1]) != 0xFE)
        return QStringLiteral("<no byte-order mark>");
    QString text;
    // Each pair is read as low byte then high byte. Stopping at i + 1 < size drops an unpaired
    // last byte: 7 bytes yield characters only from the pairs at 2 and 4.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    return text;
}

// The page must sit in the private temp folder under a fixed name and hold a zero-second refresh
// to the help location, with "#cshid=" and the topic number appended. Its folder must grant no
// read or write to group or others.
TEST(EdgeHelper, TopicPageRefreshesToTheTopicAndLivesInThePrivateTempFolder)
{
    RecordingHelper helper(QStringLiteral("file:///usr/share/doc/vek/help.html"));
    ASSERT_TRUE(helper.LaunchTopic(12));
    const QString path = helper.GetTopicPath();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(platform::PrivateTempDir()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Brenlow_Research_Vek_TempTopic.html"));
    EXPECT_EQ(ReadUtf16(path),
        QStringLiteral("<html><meta http-equiv=Refresh content=\"0; url=file:///usr/share/doc/vek/help.html"
                       "#cshid=12\"><body></body></html>"));
    EXPECT_EQ(helper.opened, QStringList { path });
    // The folder is the user's alone.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());

    // A second topic replaces the page as a whole.
    ASSERT_TRUE(helper.LaunchTopic(7));
    // Checking for the new topic and for the absence of the old one shows the file was rewritten
    // rather than appended to.
    EXPECT_TRUE(ReadUtf16(path).contains(QStringLiteral("#cshid=7\"")));
    EXPECT_FALSE(ReadUtf16(path).contains(QStringLiteral("#cshid=12")));
}

TEST(EdgeHelper, TheLocationIsEscapedInThePage)
{
    // The location carries a quote, angle brackets and an ampersand, and each must appear in the
    // page as its HTML entity.
    RecordingHelper helper(QStringLiteral("http://h/x\"><script>alert(1)</script>&a=1"));
    ASSERT_TRUE(helper.LaunchTopic(3));
    const QString page = ReadUtf16(helper.GetTopicPath());
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(page.contains(
        QStringLiteral("url=http://h/x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;a=1#cshid=3\"")));
}

TEST(EdgeHelper, APageThatCannotBeWrittenIsReportedAndNothingOpens)
{
    // While the scoped object lives, messages go to the scripted prompt, so the one failure
    // message can be read from its log.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    RecordingHelper helper(QStringLiteral("http://h/help"));
    // A folder where the page should be: the file cannot be created.
    QFile::remove(helper.GetTopicPath());
    // A directory at the page's path makes writing the page fail. LaunchTopic must then return
    // false, open nothing and show exactly one stop message.
    ASSERT_TRUE(QDir().mkpath(helper.GetTopicPath()));
    EXPECT_FALSE(helper.LaunchTopic(1));
    EXPECT_TRUE(helper.opened.isEmpty());
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("Unable to launch web browser."));
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Stop);
    QDir().rmdir(helper.GetTopicPath());
}

} // namespace

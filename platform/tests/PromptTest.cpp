// Tests of the prompt service: the scripted prompt, the safe answers and the error-log mode.
#include "platform/Prompt.h"

#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include <csignal>
#include <sys/resource.h>

using platform::Button;
using platform::Buttons;
using platform::Icon;
using platform::ScriptedPrompt;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing log compares
// unequal to any non-empty expected bytes instead of stopping the test.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two answers are queued and three questions asked. The third finds the script empty and gets the
// YesNo safe answer, No. Show is recorded as well, so the log ends with four entries for three
// Asks.
TEST(ScriptedPrompt, AnswersFromTheScriptAndRecordsWhatWasAsked)
{
    ScriptedPrompt p;
    p.Answer(Button::Retry);
    p.Answer(Button::Yes);

    p.Show(QStringLiteral("Saved."), Icon::Information);
    EXPECT_EQ(p.Ask(QStringLiteral("Cannot write to file - disk is full."), Buttons::RetryCancel, Icon::Stop),
        Button::Retry);
    EXPECT_EQ(p.Ask(QStringLiteral("Discard it?"), Buttons::YesNo, Icon::Question), Button::Yes);
    // Script used up: the safe answer.
    EXPECT_EQ(p.Ask(QStringLiteral("Discard it?"), Buttons::YesNo, Icon::Question), Button::No);

    // The entries follow call order: one Show, with question false, then the three Asks.
    ASSERT_EQ(p.Log().size(), 4);
    EXPECT_FALSE(p.Log()[0].question);
    EXPECT_EQ(p.Log()[0].icon, Icon::Information);
    EXPECT_TRUE(p.Log()[1].question);
    EXPECT_EQ(p.Log()[1].buttons, Buttons::RetryCancel);
    EXPECT_EQ(p.Log()[1].icon, Icon::Stop);
    EXPECT_EQ(p.Log()[2].buttons, Buttons::YesNo);
    EXPECT_EQ(p.Texts(),
        (QStringList { "Saved.", "Cannot write to file - disk is full.", "Discard it?", "Discard it?" }));

    // The answer is queued just before Reset, so the next Ask shows that Reset drops pending
    // answers as well as the log. Had Ok survived, the Ask would return Ok instead of the OkCancel
    // safe answer, Cancel.
    p.Answer(Button::Ok);
    p.Reset();
    EXPECT_TRUE(p.Log().isEmpty());
    EXPECT_EQ(p.Ask(QStringLiteral("Proceed?"), Buttons::OkCancel, Icon::Question), Button::Cancel);
}

// One row of the safe-answer table. name labels the instance in test output, through PrintTo and
// the suite's name generator.
struct SafeCase
{
    const char* name;
    Buttons buttons;
    Button expected;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SafeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SafeAnswer : public ::testing::TestWithParam<SafeCase>
{
};

// The second expectation reaches the default prompt only while no other test leaves a prompt
// installed. The scoped installers below restore theirs on scope exit.
TEST_P(SafeAnswer, NeverTheRiskyChoice)
{
    EXPECT_EQ(platform::LogPrompt::SafeAnswer(GetParam().buttons), GetParam().expected);
    // The default prompt, installed when nothing else is, answers the same.
    EXPECT_EQ(platform::prompt().Ask(QStringLiteral("question"), GetParam().buttons, Icon::Question),
        GetParam().expected);
}

// Each set maps to its least committal button: Ok when it is the only button, otherwise Cancel, No
// or Abort. Yes, Retry and Ignore never come back.
INSTANTIATE_TEST_SUITE_P(Buttons, SafeAnswer,
    ::testing::Values(SafeCase { "Ok", Buttons::Ok, Button::Ok },
        SafeCase { "OkCancel", Buttons::OkCancel, Button::Cancel },
        SafeCase { "AbortRetryIgnore", Buttons::AbortRetryIgnore, Button::Abort },
        SafeCase { "YesNoCancel", Buttons::YesNoCancel, Button::Cancel },
        SafeCase { "YesNo", Buttons::YesNo, Button::No },
        SafeCase { "RetryCancel", Buttons::RetryCancel, Button::Cancel }),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the integer value of each Button, so code that stores or compares them as ints keeps its
// meaning. Reordering the enum fails here.
TEST(Prompt, ButtonsKeepTheirDialogNumbers)
{
    EXPECT_EQ(static_cast<int>(Button::Ok), 1);
    EXPECT_EQ(static_cast<int>(Button::Cancel), 2);
    EXPECT_EQ(static_cast<int>(Button::Abort), 3);
    EXPECT_EQ(static_cast<int>(Button::Retry), 4);
    EXPECT_EQ(static_cast<int>(Button::Ignore), 5);
    EXPECT_EQ(static_cast<int>(Button::Yes), 6);
    EXPECT_EQ(static_cast<int>(Button::No), 7);
}

// The nested scopes check that installers stack. Leaving b brings back outer, not the default, so
// "three" lands in outer's log.
TEST(ScopedPrompt, InstallsForItsScopeAndRestoresThePrevious)
{
    ScriptedPrompt outer;
    ScriptedPrompt inner;
    {
        platform::ScopedPrompt a(&outer);
        platform::prompt().Show(QStringLiteral("one"), Icon::Warning);
        {
            platform::ScopedPrompt b(&inner);
            inner.Answer(Button::Yes);
            EXPECT_EQ(
                platform::prompt().Ask(QStringLiteral("two"), Buttons::YesNo, Icon::Question), Button::Yes);
        }
        platform::prompt().Show(QStringLiteral("three"), Icon::Warning);
    }
    EXPECT_EQ(outer.Texts(), (QStringList { "one", "three" }));
    EXPECT_EQ(inner.Texts(), QStringList { "two" });
    // Back to the default prompt: nothing more reaches the scripted ones.
    platform::prompt().Show(QStringLiteral("four"), Icon::Warning);
    // Still two after "four", which shows that the process prompt went back to the default once
    // a's scope ended.
    EXPECT_EQ(outer.Log().size(), 2);
}

// A worker's own prompt is its alone: the process's prompt still serves every other
// thread, and the worker's goes when its scope ends.
TEST(ScopedThreadPrompt, ServesOnlyItsThread)
{
    // process serves every thread. worker replaces it only on the thread whose ScopedThreadPrompt
    // is alive.
    ScriptedPrompt process;
    ScriptedPrompt worker;
    platform::ScopedPrompt scope(&process);
    std::thread([&] {
        platform::ScopedThreadPrompt own(&worker);
        platform::prompt().Show(QStringLiteral("worker"), Icon::Stop);
        // Another thread meanwhile, such as the window's, still reaches the process's prompt.
        std::thread([] { platform::prompt().Show(QStringLiteral("window"), Icon::Stop); }).join();
        {
            ScriptedPrompt inner;
            // A nested thread prompt brings back worker, not process, when it ends, which is why
            // "worker again" reaches worker.
            platform::ScopedThreadPrompt nested(&inner);
            platform::prompt().Show(QStringLiteral("inner"), Icon::Stop);
            EXPECT_EQ(inner.Texts(), QStringList { "inner" });
        }
        platform::prompt().Show(QStringLiteral("worker again"), Icon::Stop);
    }).join();
    // Runs after join, on the main thread, so process logs "window" before "after". Its two-entry
    // list also shows that nothing from the worker's thread leaked into it.
    platform::prompt().Show(QStringLiteral("after"), Icon::Stop);
    EXPECT_EQ(worker.Texts(), (QStringList { "worker", "worker again" }));
    EXPECT_EQ(process.Texts(), (QStringList { "window", "after" }));
}

// Each test gets a fresh temporary folder, removed with the fixture, so no log carries over
// between tests.
class ErrorLog : public ::testing::Test
{
protected:
    // Stops the test in SetUp when the folder could not be made, before any log path is used.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString LogPath() const { return m_dir.filePath(QStringLiteral("errors.log")); }
    QTemporaryDir m_dir;
};

// In log mode Ask waits for no one: it writes its line like Show and returns the safe answer.
// Failed stays false while every write succeeds.
TEST_F(ErrorLog, AppendsSubjectAndTextAsUtf16WithOneByteOrderMark)
{
    platform::ErrorLogPrompt p(LogPath());
    p.SetSubject(QStringLiteral("/d/a.ARN"));
    p.Show(QStringLiteral("Bad"), Icon::Stop);
    EXPECT_EQ(p.Ask(QStringLiteral("Go?"), Buttons::YesNo, Icon::Question), Button::No);
    EXPECT_FALSE(p.Failed());

    // FF FE, then "/d/a.ARN:  Bad" CR LF and "/d/a.ARN:  Go?" CR LF, two bytes a character, low byte first.
    const QByteArray expected
        = vektest::Hex("FF FE"
                       "2F 00 64 00 2F 00 61 00 2E 00 41 00 52 00 4E 00 3A 00 20 00 20 00"
                       "42 00 61 00 64 00 0D 00 0A 00"
                       "2F 00 64 00 2F 00 61 00 2E 00 41 00 52 00 4E 00 3A 00 20 00 20 00"
                       "47 00 6F 00 3F 00 0D 00 0A 00");
    EXPECT_EQ(vektest::Dump(ReadAll(LogPath())), vektest::Dump(expected));
}

// The first prompt creates the file with the mark. The second opens the same, now non-empty, file
// and appends with no second mark. The character beyond U+FFFF becomes a UTF-16 surrogate pair of
// four bytes.
TEST_F(ErrorLog, CharactersBeyondAsciiAndALaterPromptKeepOneMark)
{
    {
        platform::ErrorLogPrompt p(LogPath());
        p.SetSubject(QStringLiteral("x"));
        p.Show(QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80"), Icon::Warning); // e-acute, U+1F600
    }
    platform::ErrorLogPrompt again(LogPath());
    again.SetSubject(QStringLiteral("y"));
    again.Show(QStringLiteral("z"), Icon::Warning);

    const QByteArray expected = vektest::Hex("FF FE 78 00 3A 00 20 00 20 00 E9 00 3D D8 00 DE 0D 00 0A 00"
                                             "79 00 3A 00 20 00 20 00 7A 00 0D 00 0A 00");
    EXPECT_EQ(vektest::Dump(ReadAll(LogPath())), vektest::Dump(expected));
}

// A zero-length file that already exists still gets the mark, so the check is made on the file's
// size, not on whether it exists.
TEST_F(ErrorLog, AnEmptyExistingFileGetsTheMark)
{
    QFile f(LogPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    platform::ErrorLogPrompt p(LogPath());
    p.SetSubject(QStringLiteral("s"));
    p.Show(QStringLiteral("t"), Icon::None);
    EXPECT_EQ(vektest::Dump(ReadAll(LogPath())),
        vektest::Dump(vektest::Hex("FF FE 73 00 3A 00 20 00 20 00 74 00 0D 00 0A 00")));
}

// The parent folders are missing, so the append cannot open the file. Show still returns normally
// and the failure shows only through Failed.
TEST_F(ErrorLog, ALogThatCannotBeWrittenIsReported)
{
    platform::ErrorLogPrompt p(m_dir.filePath(QStringLiteral("no/such/folder/errors.log")));
    p.Show(QStringLiteral("lost"), Icon::Stop);
    EXPECT_TRUE(p.Failed());
}

// The file is filled to 1000 bytes, then the process file-size limit is set to exactly 1000, so
// any append is refused. SIGXFSZ is ignored first, or going over the limit would end the process
// instead of failing the write.
TEST_F(ErrorLog, ADiskFullDuringTheAppendIsReported)
{
    {
        QFile f(LogPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(1000, 'x')), 1000);
    }
    platform::ErrorLogPrompt p(LogPath());
    p.SetSubject(QStringLiteral("s"));
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = saved;
    lim.rlim_cur = 1000; // the log may not grow: the kernel refuses with EFBIG
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    p.Show(QStringLiteral("one more line"), Icon::Stop);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(p.Failed());
}

} // namespace

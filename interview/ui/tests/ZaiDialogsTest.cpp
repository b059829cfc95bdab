// Tests of the interview dialogs: passwords, the last-session choice, the interview picker, notes,
// stored-password filtering and the message box.
#include "common/CnvtToSecret.h"
#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiArnDialogs.h"
#include "interview/ui/ZaiAssignDlg.h"
#include "interview/ui/ZaiCrashFileOptions.h"
#include "interview/ui/ZaiImage.h"
#include "interview/ui/ZaiMainFrame.h"
#include "interview/ui/ZaiMessage.h"
#include "interview/ui/ZaiNotes.h"
#include "interview/ui/ZaiOptions.h"
#include "interview/ui/ZaiPassword.h"
#include "interview/ui/ZaiPickInt.h"
#include "interview/ui/ZaiProbe.h"
#include "interview/ui/ZaiReadPassword.h"
#include "platform/Prompt.h"
#include "testsupport/FitScreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs the steps one after another once the modal box is up, each after the
// events of the one before have been handled; a box still open after the
// last step is closed so that a failing test cannot hang.
struct Driver
{
    // The steps run in order; step i runs only after the events queued by step i-1 have been
    // handled.
    std::vector<std::function<void()>> steps;
    // The QPointer turns null if the dialog is destroyed, and Step checks for that before touching
    // it.
    QPointer<QDialog> pDlg;

    // Stops quietly once the box is gone or hidden, which is how a step that closes the box ends
    // the chain.
    static void Step(const std::shared_ptr<Driver>& pDriver, std::size_t i)
    {
        if (!pDriver->pDlg || !pDriver->pDlg->isVisible())
            return;
        // After the last step, done(-99) closes any box still open. exec then returns -99, which
        // no test expects, so the test fails instead of waiting forever.
        if (i >= pDriver->steps.size()) {
            pDriver->pDlg->done(-99);
            return;
        }
        pDriver->steps[i]();
        // The shared pointer copied into the lambda keeps the Driver alive until its last timer
        // fires, long after Drive has returned.
        QTimer::singleShot(0, [pDriver, i] { Step(pDriver, i + 1); });
    }
};

// Must be called before exec: the zero-delay timer fires only once exec's event loop runs, so the
// first step finds the box already visible.
void Drive(QDialog& dlg, std::vector<std::function<void()>> steps)
{
    auto pDriver = std::make_shared<Driver>();
    pDriver->steps = std::move(steps);
    pDriver->pDlg = &dlg;
    QTimer::singleShot(0, [pDriver] { Driver::Step(pDriver, 0); });
}

// Finds a push button by object name, such as "IDOK", and returns null if there is none; callers
// dereference the result directly.
QPushButton* Button(QWidget& w, const char* pszName)
{
    return w.findChild<QPushButton*>(QLatin1String(pszName));
}

// ---- exit password ----

struct MatchCase
{
    const char* name;
    const char* typed;
    const char* expected;
    bool match;
};

class PasswordMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

// PasswordMatches needs the whole strings to be equal: a prefix, a longer text or a change of case
// all fail, and an empty entry does not match "sesame".
TEST_P(PasswordMatchTest, ComparesWholeTexts)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(
        CZaiPassword::PasswordMatches(QString::fromUtf8(c.typed), QString::fromUtf8(c.expected)), c.match);
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordMatchTest,
    ::testing::Values(MatchCase { "Same", "sesame", "sesame", true },
        MatchCase { "LastCharDiffers", "sesamf", "sesame", false },
        MatchCase { "Prefix", "sesam", "sesame", false }, MatchCase { "Longer", "sesame1", "sesame", false },
        MatchCase { "CaseMatters", "Sesame", "sesame", false },
        MatchCase { "NonAscii", "g\xC3\xBC\x6E", "g\xC3\xBC\x6E", true },
        MatchCase { "EmptyTyped", "", "sesame", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZaiPasswordTest, AnInterviewEndedByTheProgramCannotBeCancelled)
{
    // With false as the second argument, Escape and Cancel leave the box open; only the right
    // password closes it.
    CZaiPassword dlg(QStringLiteral("sesame"), false);
    bool bOpenAfterEscape = false;
    bool bOpenAfterCancel = false;
    Drive(dlg,
        { [&] { QTest::keyClick(&dlg, Qt::Key_Escape); }, [&] { bOpenAfterEscape = dlg.isVisible(); },
            [&] { Button(dlg, "IDCANCEL")->click(); }, [&] { bOpenAfterCancel = dlg.isVisible(); },
            [&] {
                // The right password followed by Return accepts the box, and the field is cleared
                // afterwards.
                QTest::keyClicks(dlg.Field(), QStringLiteral("sesame"));
                QTest::keyClick(dlg.Field(), Qt::Key_Return);
            } });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(bOpenAfterEscape);
    EXPECT_TRUE(bOpenAfterCancel);
    EXPECT_TRUE(dlg.Field()->text().isEmpty());
}

TEST(ZaiPasswordTest, AWrongPasswordKeepsTheBoxOpenWithoutAMessage)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    // Unlike the previous test, the second argument is true here.
    CZaiPassword dlg(QStringLiteral("sesame"), true);
    bool bOpen = false;
    QString strLeft = QStringLiteral("unset");
    Drive(dlg,
        { [&] {
             // "sesam" is one letter short; Return checks it and the box stays open.
             QTest::keyClicks(dlg.Field(), QStringLiteral("sesam"));
             QTest::keyClick(dlg.Field(), Qt::Key_Return);
         },
            [&] {
                bOpen = dlg.isVisible();
                strLeft = dlg.Field()->text();
            },
            [&] {
                QTest::keyClicks(dlg.Field(), QStringLiteral("sesame"));
                Button(dlg, "IDOK")->click();
            } });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(bOpen);
    EXPECT_TRUE(strLeft.isEmpty()) << "the typed text is wiped after a check";
    // The wrong entry logs no prompt.
    EXPECT_TRUE(prompt.Log().isEmpty());
    // The field echoes its input as a password.
    EXPECT_EQ(dlg.Field()->echoMode(), QLineEdit::Password);
}

TEST(ZaiPasswordTest, CancelClosesWhenTheUserAskedToEnd)
{
    CZaiPassword dlg(QStringLiteral("sesame"), true);
    // With true as the second argument, Escape rejects the box.
    Drive(dlg, { [&] { QTest::keyClick(&dlg, Qt::Key_Escape); } });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
}

class MessageCatcher : public QWidget
{
public:
    std::vector<int> messages;
    std::vector<UINT> commands;

protected:
    // Catches CWindowMessage events and files command events by CommandId and the others by
    // Message. Returning true keeps them from reaching QWidget::event.
    bool event(QEvent* e) override
    {
        if (auto* pMsg = dynamic_cast<CWindowMessage*>(e)) {
            if (pMsg->IsCommand())
                commands.push_back(pMsg->CommandId());
            else
                messages.push_back(pMsg->Message());
            return true;
        }
        return QWidget::event(e);
    }
};

TEST(ZaiPasswordTest, OpenKeyboardShowsOnlyWithATouchKeyboardAndAsksTheScreen)
{
    CZaiPassword dlg(QStringLiteral("x"), true);
    dlg.show();
    // Until a touch keyboard is set, the keyboard button stays hidden.
    EXPECT_FALSE(dlg.KeyboardButton()->isVisible());
    MessageCatcher screen;
    // SetTouchKeyboard also takes the widget that the open request is sent to.
    dlg.SetTouchKeyboard(true, &screen);
    EXPECT_TRUE(dlg.KeyboardButton()->isVisible());
    dlg.KeyboardButton()->click();
    // The request is posted rather than sent, so the posted events are delivered before the check.
    QCoreApplication::sendPostedEvents(&screen);
    EXPECT_EQ(screen.messages, std::vector<int> { CZaiPassword::WM_OPEN_TOUCH_KEYBOARD });
    // Turning the touch keyboard off hides the button again; no target widget is passed.
    dlg.SetTouchKeyboard(false);
    EXPECT_FALSE(dlg.KeyboardButton()->isVisible());
}

TEST(ZaiPasswordTest, LanguageIndicatorShowsTheAbbreviatedLanguage)
{
    // The abbreviation has three letters: en_US gives ENU and de_DE gives DEU.
    EXPECT_EQ(CZaiPassword::LanguageAbbreviation(QLocale(QStringLiteral("en_US"))), QStringLiteral("ENU"));
    EXPECT_EQ(CZaiPassword::LanguageAbbreviation(QLocale(QStringLiteral("de_DE"))), QStringLiteral("DEU"));
    CZaiPassword dlg(QStringLiteral("x"), true);
    // The dialog shows the abbreviation for the input method's current locale.
    EXPECT_EQ(
        dlg.GetLanguageText(), CZaiPassword::LanguageAbbreviation(QGuiApplication::inputMethod()->locale()));
    EXPECT_FALSE(dlg.GetLanguageText().isEmpty());
}

// ---- study password ----

ZaiStudyPassword Entry(const char* pszPassword, DWORD dwModTime)
{
    // Builds one version entry with the given modification time. A null password leaves the hash
    // empty with size 0, which makes an unprotected version.
    ZaiStudyPassword entry;
    entry.version.dwModTime = dwModTime;
    BYTE word[CIntPassword::kMaxWord] = {};
    DWORD dwSize = 0;
    if (pszPassword) {
        CCnvtToSecret secret;
        // DefineHash fills word and sets dwSize, bounded by sizeof word.
        EXPECT_TRUE(secret.DefineHash(QString::fromUtf8(pszPassword), word, &dwSize, sizeof word));
    }
    // Initialize takes the hash bytes and their count; a failure is recorded without stopping the
    // test.
    EXPECT_TRUE(entry.password.Initialize(word, static_cast<WORD>(dwSize), nullptr, 0, 0));
    return entry;
}

TEST(ZaiReadPasswordTest, VerifyFindsTheVersionWhosePasswordMatches)
{
    // The entries at indexes 0, 1 and 2 are unprotected, "first" and "second".
    const std::vector<ZaiStudyPassword> entries { Entry(nullptr, 1), Entry("first", 2), Entry("second", 3) };
    // Starts at -5 so that every call must overwrite it.
    int nMatched = -5;
    // Verify returns Match and the index of the entry whose hash the text matches, so "second"
    // gives 2.
    EXPECT_EQ(CZaiReadPassword::Verify(QStringLiteral("second"), entries, nMatched), ZaiVerifyResult::Match);
    EXPECT_EQ(nMatched, 2);
    EXPECT_EQ(CZaiReadPassword::Verify(QStringLiteral("first"), entries, nMatched), ZaiVerifyResult::Match);
    EXPECT_EQ(nMatched, 1);
    // When nothing matches, nMatched is set to -1.
    EXPECT_EQ(CZaiReadPassword::Verify(QStringLiteral("third"), entries, nMatched), ZaiVerifyResult::NoMatch);
    EXPECT_EQ(nMatched, -1);
    // An unprotected version matches no password, not even an empty one.
    EXPECT_EQ(CZaiReadPassword::Verify(QString(), entries, nMatched), ZaiVerifyResult::NoMatch);
}

TEST(ZaiReadPasswordTest, AWrongPasswordGives19018AndTheBoxStays)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    // One version with modification time 7, protected by "study pw".
    CZaiReadPassword dlg(QStringLiteral("/p/s.MUR"), { Entry("study pw", 7) });
    bool bOpen = false;
    Drive(dlg,
        { [&] {
             // The case differs, so the first try fails with one message and the box stays open.
             QTest::keyClicks(dlg.Field(), QStringLiteral("study PW"));
             QTest::keyClick(dlg.Field(), Qt::Key_Return);
         },
            [&] { bOpen = dlg.isVisible(); },
            [&] {
                QTest::keyClicks(dlg.Field(), QStringLiteral("study pw"));
                QTest::keyClick(dlg.Field(), Qt::Key_Return);
            } });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(bOpen);
    // That single message is the only one logged across both tries.
    EXPECT_EQ(prompt.Texts(), QStringList { QStringLiteral("Unable to verify password.  Please re-enter.") });
    // After acceptance the matched version and the typed password can be read back, while the
    // field itself has been cleared.
    ASSERT_NE(dlg.GetMatchedVersion(), nullptr);
    EXPECT_EQ(dlg.GetMatchedVersion()->dwModTime, 7u);
    EXPECT_EQ(dlg.GetPassword(), QStringLiteral("study pw"));
    EXPECT_TRUE(dlg.Field()->text().isEmpty());
}

TEST(ZaiReadPasswordTest, TheFieldTakesAtMost128Characters)
{
    CZaiReadPassword dlg(QStringLiteral("s.MUR"), {});
    // The field starts with a limit of 128.
    EXPECT_EQ(dlg.Field()->maxLength(), 128);
    // SetFieldLimit can lower the limit but cannot raise it above 128.
    dlg.SetFieldLimit(500);
    EXPECT_EQ(dlg.Field()->maxLength(), 128);
    dlg.SetFieldLimit(20);
    EXPECT_EQ(dlg.Field()->maxLength(), 20);
}

// ---- last session ----

TEST(ZaiCrashFileOptionsTest, TheBoxAsksItsQuestionBesideTheButtons)
{
    CZaiCrashFileOptions dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Last Session"));
    QStringList texts;
    Drive(dlg, { [&] {
        // Collects the visible labels that have text, so the expectation below also shows that the
        // question is the only such label.
        for (const QLabel* pLabel : dlg.findChildren<QLabel*>()) {
            if (pLabel->isVisible() && !pLabel->text().isEmpty())
                texts << pLabel->text();
        }
        // Rejects the box so that exec returns once the labels have been read.
        dlg.reject();
    } });
    dlg.exec();
    EXPECT_EQ(texts,
        QStringList { QStringLiteral(
            "An interrupted interview is pending from your last session.\n\nHow do you want to proceed?") });
}

TEST(ZaiCrashFileOptionsTest, DiscardThenNoKeepsTheBoxOpenAndYesDiscards)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    // Queued answers are used in order: No for the first confirmation, Yes for the second.
    prompt.Answer(platform::Button::No);
    prompt.Answer(platform::Button::Yes);
    CZaiCrashFileOptions dlg;
    bool bOpen = false;
    Drive(dlg,
        { [&] { dlg.DiscardButton()->click(); }, [&] { bOpen = dlg.isVisible(); },
            [&] { dlg.DiscardButton()->click(); } });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(bOpen);
    ASSERT_EQ(prompt.Log().size(), 2);
    EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("Are you sure you want to delete the last interview?"));
    // The confirmation is a Yes/No question.
    EXPECT_EQ(prompt.Log()[0].buttons, platform::Buttons::YesNo);
}

TEST(ZaiCrashFileOptionsTest, ResumeEndsWith4AndCancelCancels)
{
    CZaiCrashFileOptions resume;
    // The Resume button ends exec with kResume; the Cancel button gives Rejected.
    Drive(resume, { [&] { resume.ResumeButton()->click(); } });
    EXPECT_EQ(resume.exec(), CZaiCrashFileOptions::kResume);
    CZaiCrashFileOptions cancel;
    Drive(cancel, { [&] { Button(cancel, "IDCANCEL")->click(); } });
    EXPECT_EQ(cancel.exec(), QDialog::Rejected);
}

TEST(ZaiArnDialogsTest, LastSessionMapsTheBoxesAnswers)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    prompt.Answer(platform::Button::Yes);
    CZaiArnDialogs dialogs;
    // Schedules a click on the named button of whichever modal box is active once the next
    // AskLastSession call opens it.
    auto clickIn = [](const char* pszName) {
        QTimer::singleShot(0, [pszName] {
            if (QWidget* pBox = QApplication::activeModalWidget())
                Button(*pBox, pszName)->click();
        });
    };
    // The button named "23436" maps to Resume, IDOK to Discard and IDCANCEL to Cancel.
    clickIn("23436");
    EXPECT_EQ(dialogs.AskLastSession(), IArnDocDialogs::LastSession::Resume);
    clickIn("IDOK");
    EXPECT_EQ(dialogs.AskLastSession(), IArnDocDialogs::LastSession::Discard);
    clickIn("IDCANCEL");
    EXPECT_EQ(dialogs.AskLastSession(), IArnDocDialogs::LastSession::Cancel);
}

TEST(ZaiArnDialogsTest, PostResumeCommandReachesTheMainWindow)
{
    MessageCatcher frame;
    // Posted window messages go to the main window set here. It is cleared afterwards so that
    // later tests do not post to this stack object.
    CWindowMessage::SetMainWindow(&frame);
    CZaiArnDialogs dialogs;
    dialogs.PostResumeCommand();
    // The command is posted, so it is delivered before the check; it arrives as a command rather
    // than as a plain message.
    QCoreApplication::sendPostedEvents(&frame);
    CWindowMessage::SetMainWindow(nullptr);
    EXPECT_EQ(frame.commands, std::vector<UINT> { 31243u });
}

// ---- interview picker ----

ArnPriorInterview Prior(UINT n, const char* pszIds, UINT nStatus, DWORD dwStart, DWORD dwEnd)
{
    // Fills one prior-interview row; the expectations below show nInterview coming back as each
    // row's nData.
    ArnPriorInterview row;
    row.nInterview = n;
    row.strIds = QString::fromUtf8(pszIds);
    row.nStatus = nStatus;
    row.dwStartTime = dwStart;
    row.dwEndTime = dwEnd;
    return row;
}

std::vector<ArnPriorInterview> Priors()
{
    // Five rows with statuses 0x0001, 0x0002, 0x4000, 0x4002 and 0; the fourth has no start time
    // and the fifth has no times at all.
    return { Prior(0, "1/101", 0x0001, 1700000000, 1700000600),
        Prior(1, "1/102", 0x0002, 1700001000, 1700002000), Prior(2, "1/103", 0x4000, 1700003000, 1700004000),
        Prior(3, "1/104", 0x4002, 0, 1700005000), Prior(4, "1/105", 0, 0, 0) };
}

std::vector<int> DataWords(const std::vector<ZaiPickRow>& rows)
{
    std::vector<int> out;
    for (const ZaiPickRow& row : rows)
        out.push_back(row.nData);
    return out;
}

TEST(ZaiPickIntTest, RowsLeaveOutHiddenInterviewsAndCompletedOnesUntilShowAll)
{
    // Without show-all only rows 0 and 4 are kept; with it row 1 (status 0x0002) joins them. Rows
    // with 0x4000 set appear in neither list.
    const std::vector<ZaiPickRow> pending = CZaiPickInt::BuildRows(Priors(), false);
    EXPECT_EQ(DataWords(pending), (std::vector<int> { 0, 4 }));
    const std::vector<ZaiPickRow> all = CZaiPickInt::BuildRows(Priors(), true);
    ASSERT_EQ(DataWords(all), (std::vector<int> { 0, 1, 4 }));
    EXPECT_EQ(all[0].strStatus, QStringLiteral("Incomplete"));
    EXPECT_EQ(all[1].strStatus, QStringLiteral("Completed"));
    EXPECT_TRUE(all[1].bCompleted);
    EXPECT_EQ(all[2].strStatus, QString());
    // Start times are local date-times formatted as MM/dd/yy hh:mm:ss.
    EXPECT_EQ(all[0].strStarted, QDateTime::fromSecsSinceEpoch(1700000000).toString("MM/dd/yy hh:mm:ss"));
    EXPECT_TRUE(all[2].strStarted.isEmpty()) << "a start time of 0 is not shown";
    EXPECT_EQ(all[0].strIds, QStringLiteral("1/101"));
}

TEST(ZaiPickIntTest, ColumnWidthsFollowTheirSampleTexts)
{
    // A fake measure of 6 pixels per character makes the widths predictable: the first column is
    // 78 * 5 / 3 + 10 = 140. With true there are three columns, one 102 fewer.
    const auto measure = [](const QString& str) { return static_cast<int>(str.size()) * 6; };
    // "Identifier(s)" 13 chars, "Resumed later" 13, "mm/dd/yy hh:mm:ss" 17.
    EXPECT_EQ(
        CZaiPickInt::ColumnWidths(measure, false), (std::vector<int> { 78 * 5 / 3 + 10, 98, 102, 102 }));
    EXPECT_EQ(CZaiPickInt::ColumnWidths(measure, true), (std::vector<int> { 78 * 5 / 3 + 10, 98, 102 }));
}

TEST(ZaiPickIntTest, ShowAllAddsCompletedRowsAndDisablesItself)
{
    CZaiPickInt dlg;
    // With false, two pending rows and four columns are shown, and show-all is enabled.
    dlg.SetInterviews(Priors(), false);
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.List()->columnCount(), 4);
    EXPECT_TRUE(dlg.ShowAllButton()->isEnabled());
    int nAfter = 0;
    bool bEnabledAfter = true;
    QString strTitle;
    bool bOpenWithoutSelection = false;
    Drive(dlg,
        { [&] { dlg.ShowAllButton()->click(); },
            [&] {
                // After show-all there are 3 rows, the button is disabled and the title is "All
                // Interviews".
                nAfter = dlg.List()->topLevelItemCount();
                bEnabledAfter = dlg.ShowAllButton()->isEnabled();
                strTitle = dlg.windowTitle();
                // OK with no row selected does nothing, so the box stays open.
                dlg.List()->clearSelection();
                Button(dlg, "IDOK")->click();
            },
            [&] {
                bOpenWithoutSelection = dlg.isVisible();
                // Choosing the second row (interview 1) and pressing OK accepts, with GetChosen
                // returning 1.
                dlg.List()->setCurrentItem(dlg.List()->topLevelItem(1));
                Button(dlg, "IDOK")->click();
            } });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(nAfter, 3);
    EXPECT_FALSE(bEnabledAfter);
    EXPECT_EQ(strTitle, QStringLiteral("All Interviews"));
    EXPECT_TRUE(bOpenWithoutSelection);
    EXPECT_EQ(dlg.GetChosen(), 1);
}

TEST(ZaiPickIntTest, ShowAllStartsDisabledWhenCompletedAreKeptOut)
{
    CZaiPickInt dlg;
    // With true the completed rows stay out, so show-all starts disabled and only 2 rows are
    // listed.
    dlg.SetInterviews(Priors(), true);
    EXPECT_FALSE(dlg.ShowAllButton()->isEnabled());
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 2);
}

TEST(ZaiPickIntTest, TheDataDocumentsPickerGetsTheChosenInterviewOrMinusOne)
{
    CZaiArnDialogs dialogs;
    // The box is found through activeModalWidget once PickInterview's modal loop is running.
    QTimer::singleShot(0, [] {
        auto* pBox = qobject_cast<CZaiPickInt*>(QApplication::activeModalWidget());
        if (!pBox)
            return;
        // Row 1 of the two pending rows is interview 4, so PickInterview returns that row's data
        // word, 4, not the row index.
        pBox->List()->setCurrentItem(pBox->List()->topLevelItem(1));
        Button(*pBox, "IDOK")->click();
    });
    EXPECT_EQ(dialogs.PickInterview(Priors(), true), 4);
    QTimer::singleShot(0, [] {
        if (QWidget* pBox = QApplication::activeModalWidget())
            Button(*pBox, "IDCANCEL")->click();
    });
    // Cancel in the encrypted-copy picker returns -1.
    EXPECT_EQ(dialogs.PickEncryptedCopy({ CPriorEncCopy() }), -1);
}

// The picker opens over the middle of the interview's window on a 1024x768 screen, whole on that screen.
TEST(ZaiPickIntTest, OpensCentredOnTheInterviewWindow)
{
    // A 1024x768 main frame is shown and exposed so the picker has a real window to centre on.
    CZaiMainFrame frame(QStringLiteral(".MUR"), QStringLiteral("Interview Files (*.MUR)"));
    frame.setGeometry(QRect(QPoint(0, 0), QSize(1024, 768)));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QRect shown;
    QPoint frameCentre;
    bool bScrolls = true;
    QTimer::singleShot(0, [&] {
        auto* pBox = qobject_cast<CZaiPickInt*>(QApplication::activeModalWidget());
        if (!pBox)
            return;
        // The geometry is read while the box is open, and then the box is cancelled, so
        // PickInterview returns -1.
        shown = pBox->frameGeometry();
        // Every column is seen without scrolling.
        bScrolls = pBox->List()->horizontalScrollBar()->isVisible();
        frameCentre = frame.frameGeometry().center();
        fitscreen::Shot(pBox, QStringLiteral("pending-interviews"));
        Button(*pBox, "IDCANCEL")->click();
    });
    EXPECT_EQ(frame.GetArnDocDialogs()->PickInterview(Priors(), false), -1);
    ASSERT_FALSE(shown.isNull());
    EXPECT_FALSE(bScrolls);
    // The box centre must be within 2 pixels of the frame centre on each axis.
    EXPECT_LE(std::abs(shown.center().x() - frameCentre.x()), 2) << shown.x() << "," << shown.y();
    EXPECT_LE(std::abs(shown.center().y() - frameCentre.y()), 2) << shown.x() << "," << shown.y();
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

// Where the box opens, by the interview window's place on a 1024x768 screen (frames' top left).
TEST(ZaiPickIntTest, PlacedOverTheInterviewWindowOrTheScreenItFills)
{
    const QRect screen(0, 0, 1024, 768);
    const QSize box(520, 300);
    // The box is 520x300. Over (100,50,800,600) the parent centre is (499,349), giving (239,199).
    // A filling or empty parent uses the screen centre (511,383), giving (251,233). At
    // (700,500,400,300) centring gives (639,499), clamped to (504,468); off the top left it clamps
    // to (0,0).
    const struct
    {
        const char* name;
        QRect parent;
        bool bFills;
        QPoint at;
    } cases[] = {
        { "over a window's middle", QRect(100, 50, 800, 600), false, QPoint(239, 199) },
        // A maximised window whose place the window manager has not reported yet.
        { "over the screen a window fills", QRect(0, 0, 640, 480), true, QPoint(251, 233) },
        { "over the screen without a window", QRect(), false, QPoint(251, 233) },
        { "whole on the screen", QRect(700, 500, 400, 300), false, QPoint(504, 468) },
        { "whole on the screen at its top left", QRect(-300, -200, 400, 300), false, QPoint(0, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // PlaceOn returns the box's top-left point.
        EXPECT_EQ(CZaiPickInt::PlaceOn(box, c.parent, c.bFills, screen), c.at);
    }
}

TEST(ZaiPickIntTest, EncryptedFilesModeHasNoStartedColumn)
{
    CZaiPickInt dlg;
    CPriorEncCopy copy;
    copy.strPath = QStringLiteral("/d/s 12_01_2026 10_00A.ENK");
    copy.strStatus = QStringLiteral("Encrypted");
    copy.time = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    dlg.SetEncryptedCopies({ copy, copy });
    // In this mode there are three columns, the title is "Encrypted Files" and show-all is
    // disabled; column 2 shows the time as MM/dd/yy hh:mm:ss.
    EXPECT_EQ(dlg.List()->columnCount(), 3);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Encrypted Files"));
    EXPECT_FALSE(dlg.ShowAllButton()->isEnabled());
    ASSERT_EQ(dlg.List()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.List()->topLevelItem(0)->text(2), QStringLiteral("12/01/26 10:00:00"));
    Drive(dlg, { [&] {
        dlg.List()->setCurrentItem(dlg.List()->topLevelItem(1));
        Button(dlg, "IDOK")->click();
    } });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    // The chosen value is row index 1 of the two identical copies.
    EXPECT_EQ(dlg.GetChosen(), 1);
}

// ---- notes ----

struct LimitCase
{
    const char* name;
    int length;
    int cursor;
    int cursorAfter;
    int cutAt; // the kept text is the input less [cutAt, cutAt + over)
};

class NotesLimitTest : public ::testing::TestWithParam<LimitCase>
{
};

// Limit removes the overflow (length minus kMaxChars) from just before the cursor and moves the
// cursor back by that much: 300 characters with the cursor at 100 lose [55, 100), leaving the
// cursor at 55. When the cursor is nearer the start than the overflow, as at 10, the tail from 255
// is cut and the cursor stays put.
TEST_P(NotesLimitTest, CutsWhereTheTextWentIn)
{
    const LimitCase& c = GetParam();
    QString strText;
    // The text cycles from a to z, so removing a span changes the content visibly.
    for (int i = 0; i < c.length; ++i)
        strText.append(QChar(u'a' + i % 26));
    int nCursor = c.cursor;
    const QString strLimited = CZaiNotes::Limit(strText, nCursor);
    // Within the limit the overflow is 0, so nothing is removed.
    const int nOver = std::max(0, c.length - CZaiNotes::kMaxChars);
    QString strExpected = strText;
    strExpected.remove(c.cutAt, nOver);
    EXPECT_EQ(strLimited, strExpected);
    EXPECT_EQ(nCursor, c.cursorAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesLimitTest,
    ::testing::Values(LimitCase { "WithinLimit", 255, 10, 10, 0 },
        LimitCase { "TypedAtEnd", 256, 256, 255, 255 }, LimitCase { "PastedInMiddle", 300, 100, 55, 55 },
        LimitCase { "CursorNearStart", 300, 10, 10, 255 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZaiNotesTest, NotesAreLimitedTo255Characters)
{
    // A 300-character note passed in is cut to 255 characters at construction.
    CZaiNotes dlg(QString(300, QChar(u'x')));
    EXPECT_EQ(dlg.GetNote().size(), 255);
    dlg.Edit()->clear();
    // Typing 260 characters keeps only 255.
    Drive(dlg, { [&] { QTest::keyClicks(dlg.Edit(), QString(260, QChar(u'y'))); }, [&] { dlg.accept(); } });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetNote(), QString(255, QChar(u'y')));
}

// ---- stored-password picker ----

struct AssignCase
{
    const char* name;
    int versions; // study-password versions the file has
    bool stored; // a stored password matches them
    bool remove;
    bool kept;
};

class AssignFilterTest : public ::testing::TestWithParam<AssignCase>
{
};

TEST_P(AssignFilterTest, KeepsOnlyControlFilesTheCommandAppliesTo)
{
    const AssignCase& c = GetParam();
    // studyVersions returns a vector of the requested size, and storedMatches gives the same
    // answer for every version.
    ZaiAssignSource source;
    source.studyVersions
        = [&c](const QString&) { return std::vector<tagQVERSION>(static_cast<std::size_t>(c.versions)); };
    source.storedMatches = [&c](const QString&, const tagQVERSION&) { return c.stored; };
    // A file with no study-password versions is never kept. Otherwise add mode keeps it only when
    // no stored password matches, and remove mode only when one does.
    EXPECT_EQ(ZaiAssignKeepsFile(QStringLiteral("/p/s.MUR"), c.remove, source), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, AssignFilterTest,
    ::testing::Values(AssignCase { "NoStudyPasswordsNeverToAdd", 0, false, false, false },
        AssignCase { "NoStudyPasswordsNeverToRemove", 0, true, true, false },
        AssignCase { "AddWhenNoneStored", 1, false, false, true },
        AssignCase { "NoAddWhenStored", 1, true, false, false },
        AssignCase { "RemoveWhenStored", 2, true, true, true },
        AssignCase { "NoRemoveWhenNoneStored", 2, false, true, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZaiAssignDlgTest, TheListingShowsFoldersAndOnlyTheControlFilesKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates two empty control files and a subfolder; only study.MUR reports a study version.
    for (const char* pszName : { "study.MUR", "plain.MUR" }) {
        QFile file(dir.filePath(QString::fromLatin1(pszName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ZaiAssignSource source;
    source.studyVersions = [](const QString& strPath) {
        return QFileInfo(strPath).fileName() == QLatin1String("study.MUR") ? std::vector<tagQVERSION>(1)
                                                                           : std::vector<tagQVERSION>();
    };
    source.storedMatches = [](const QString&, const tagQVERSION&) { return false; };
    QFileSystemModel model;
    bool bLoaded = false;
    QObject::connect(
        &model, &QFileSystemModel::directoryLoaded, [&bLoaded](const QString&) { bLoaded = true; });
    // QFileSystemModel loads asynchronously, so the test waits for directoryLoaded and all three
    // rows before reading through the proxy.
    const QModelIndex root = model.setRootPath(dir.path());
    CZaiAssignFilter filter(false, source);
    filter.setSourceModel(&model);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bLoaded && model.rowCount(root) == 3; }));
    QStringList listed;
    const QModelIndex proxyRoot = filter.mapFromSource(root);
    for (int i = 0; i < filter.rowCount(proxyRoot); ++i)
        listed << filter.index(i, 0, proxyRoot).data().toString();
    listed.sort();
    // The folder passes the filter together with study.MUR; plain.MUR has no versions and is
    // dropped.
    EXPECT_EQ(listed, (QStringList { QStringLiteral("study.MUR"), QStringLiteral("sub") }));
}

TEST(ZaiAssignDlgTest, TheButtonAndTitleFollowTheMode)
{
    // false selects add mode and true remove mode; the title and the accept label follow the mode.
    CZaiAssignDlg add(false, {}, QStringLiteral("Interview files (*.MUR)"), QString());
    EXPECT_EQ(add.windowTitle(), QStringLiteral("Add Passwords"));
    EXPECT_EQ(add.labelText(QFileDialog::Accept), QStringLiteral("Add..."));
    CZaiAssignDlg remove(true, {}, QStringLiteral("Interview files (*.MUR)"), QString());
    EXPECT_EQ(remove.windowTitle(), QStringLiteral("Remove Passwords"));
    EXPECT_EQ(remove.labelText(QFileDialog::Accept), QStringLiteral("Remove..."));
}

// ---- message box, probe, image, options ----

TEST(ZaiMessageTest, FontFitsAndPlacementIsCentredAt60)
{
    // Text height grows 10 pixels a point: 18 -> 180 fits a box of 180.
    const auto height = [](int n) { return n * 10; };
    // FitPoints returns the largest size, starting from 18, whose height fits. For 125, size 12
    // gives 120 while 13 would give 130; when nothing fits it returns kMinPoints.
    EXPECT_EQ(CZaiMessage::FitPoints(18, 200, height), 18);
    EXPECT_EQ(CZaiMessage::FitPoints(18, 125, height), 12);
    EXPECT_EQ(CZaiMessage::FitPoints(18, 10, height), CZaiMessage::kMinPoints);
    // Placement centres the box horizontally, 60 below the screen top: (1024 - 400) / 2 = 312. On
    // a screen at (1024,20) that is 800 wide, 1024 + 300 = 1324 and 20 + 60 = 80.
    EXPECT_EQ(CZaiMessage::Placement(QRect(0, 0, 1024, 768), QSize(400, 200)), QPoint(312, 60));
    EXPECT_EQ(CZaiMessage::Placement(QRect(1024, 20, 800, 600), QSize(200, 100)), QPoint(1324, 80));
}

TEST(ZaiMessageTest, EnterGivesOkOnlyWhenOkHasTheFocus)
{
    CZaiMessage onOk(CZaiMessage::IDD_TRY_AGAIN);
    // An RTF body is given, and GetPlainText returns its text without the control words.
    onOk.SetMessage(QStringLiteral("{\\rtf1 Value out of range.}"));
    Drive(onOk, { [&] {
        onOk.OkButton()->setFocus();
        QTest::keyClick(onOk.OkButton(), Qt::Key_Return);
    } });
    EXPECT_EQ(onOk.exec(), QDialog::Accepted);
    EXPECT_EQ(onOk.GetPlainText(), QStringLiteral("Value out of range."));

    CZaiMessage onCancel(CZaiMessage::IDD_TRY_AGAIN);
    // An empty OK label keeps the default "Use Anyway", while the Cancel label is replaced.
    onCancel.SetLabels(QString(), QStringLiteral("Change"));
    EXPECT_EQ(onCancel.OkButton()->text(), QStringLiteral("Use Anyway"));
    EXPECT_EQ(onCancel.CancelButton()->text(), QStringLiteral("Change"));
    Drive(onCancel, { [&] {
        // Return while Cancel has the focus rejects the box.
        onCancel.CancelButton()->setFocus();
        QTest::keyClick(onCancel.CancelButton(), Qt::Key_Return);
    } });
    EXPECT_EQ(onCancel.exec(), QDialog::Rejected);
}

TEST(ZaiMessageTest, ALongTextGetsASmallerFont)
{
    CZaiMessage dlg(CZaiMessage::IDD_TEXT);
    // 2000 w's with a space after every nine make wrappable words; the fitted size is read after
    // show.
    dlg.SetMessage(QString(2000, QChar(u'w')).replace(QRegularExpression(QStringLiteral("(w{9})")), "\\1 "));
    dlg.show();
    EXPECT_LT(dlg.GetFittedPoints(), CZaiMessage::kDefaultPoints);
    CZaiMessage shortText(CZaiMessage::IDD_TEXT);
    shortText.SetMessage(QStringLiteral("OK"));
    shortText.show();
    EXPECT_EQ(shortText.GetFittedPoints(), CZaiMessage::kDefaultPoints);
}

TEST(ZaiProbeTest, TheFontShrinksUntilALineIsANinthOfTheBox)
{
    const auto line = [](int n) { return n * 2; };
    // FitLinePoints returns the largest size whose line height, times nine, fits the box. For 9 *
    // 20 = 180 the line may be at most 20 high, which gives 10.
    EXPECT_EQ(CZaiProbe::FitLinePoints(14, 9 * 28, line), 14);
    EXPECT_EQ(CZaiProbe::FitLinePoints(14, 9 * 20, line), 10);
    EXPECT_EQ(CZaiProbe::FitLinePoints(14, 1, line), CZaiProbe::kMinPoints);
}

TEST(ZaiProbeTest, OkHandsBackWhereTheBoxWasLeft)
{
    CZaiProbe dlg(QStringLiteral("Probe"), QStringLiteral("Ask about the last week."));
    // An initial position is set, but the box is moved before OK; GetPosition reports where it was
    // left, not 40,50.
    dlg.SetPosition(40, 50);
    Drive(dlg, { [&] {
        dlg.move(70, 80);
        dlg.accept();
    } });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    int x = -1;
    int y = -1;
    dlg.GetPosition(x, y);
    EXPECT_EQ(QPoint(x, y), dlg.pos());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Probe"));
}

TEST(ZaiProbeTest, AProbeShowsItsWordsNotItsEscapes)
{
    // The interview hands the probe over as an RTF body; a whole RTF is read as it is.
    const struct
    {
        QString text;
        QString shown;
    } rows[] = {
        { QStringLiteral("Ask about C:\\\\DATA \\{last\\} week."),
            QStringLiteral("Ask about C:\\DATA {last} week.") },
        { QStringLiteral("\\uc1 Say \\u8220?never\\u8221?."), QStringLiteral("Say \u201Cnever\u201D.") },
        { QStringLiteral("{\\rtf1\\ansi Whole \\b text\\b0 .}"), QStringLiteral("Whole text.") },
    };
    for (const auto& row : rows) {
        CZaiProbe dlg(QStringLiteral("Probe"), row.text);
        // The text is read from the QTextEdit named "23105".
        EXPECT_EQ(dlg.findChild<QTextEdit*>(QStringLiteral("23105"))->toPlainText(), row.shown)
            << row.text.toStdString();
    }
}

TEST(ZaiImageTest, PictureAreaLeavesMarginsAndTheButtonStrip)
{
    // For 400x300 and 25 the area is 380x235 at (10,10); for 15x40 it shrinks to an empty
    // rectangle rather than a negative size.
    EXPECT_EQ(CZaiImage::PictureArea(QSize(400, 300), 25), QRect(10, 10, 380, 235));
    EXPECT_EQ(CZaiImage::PictureArea(QSize(15, 40), 25), QRect(10, 10, 0, 0));
    CZaiImage dlg;
    // Loading a missing file fails and leaves no picture; SetPicture installs one directly.
    EXPECT_FALSE(dlg.LoadPicture(QStringLiteral("/nonexistent/picture.bmp")));
    EXPECT_FALSE(dlg.HasPicture());
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    dlg.SetPicture(pixmap);
    EXPECT_TRUE(dlg.HasPicture());
}

TEST(ZaiOptionsTest, TheCheckBoxFollowsTheProbeSetting)
{
    // A setting of 1 checks the box. GetProbeSetting reads the check box, so checking it turns 0
    // into 1.
    CZaiOptions on(1);
    EXPECT_TRUE(on.ProbeCheck()->isChecked());
    CZaiOptions off(0);
    EXPECT_EQ(off.GetProbeSetting(), 0);
    off.ProbeCheck()->setChecked(true);
    EXPECT_EQ(off.GetProbeSetting(), 1);
}

} // namespace

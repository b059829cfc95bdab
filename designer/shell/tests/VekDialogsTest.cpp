// The designer's small dialogs: file-name checks, texture files, the File Format boxes, the delayed progress
// dialog, the new-file and save dialogs and Go To.
#include "designer/shell/VekDialogs.h"
#include "designer/shell/DlgProgress.h"
#include "designer/shell/VekStrings.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "testsupport/FileDialog.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr DWORD kEnglishUS = 0x0409;
constexpr DWORD kRussian = 0x0419;

// Runs `act` on the dialog of type T once it is shown, from inside its modal loop.
template <typename T> void WhenShown(std::function<void(T*)> act)
{
    // The timer is parented to the application, so it outlives the test even if no dialog of type
    // T ever appears. It polls every 10 ms, so it has to be armed before the blocking exec() call;
    // its ticks are then handled inside the dialog's modal loop.
    auto* pTimer = new QTimer(qApp);
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [act, pTimer] {
        for (QWidget* p : QApplication::topLevelWidgets()) {
            if (auto* pDlg = qobject_cast<T*>(p); pDlg && pDlg->isVisible()) {
                // The timer is stopped and queued for deletion before act runs. Act may click a
                // button and end the modal loop, so this ordering makes sure act runs at most once
                // per call.
                pTimer->stop();
                pTimer->deleteLater();
                act(pDlg);
                return;
            }
        }
    });
    pTimer->start();
}

} // namespace

// ---- CValidateFileName ----

struct NameCase
{
    // The name is held as UTF-8 bytes and converted with QString::fromUtf8, so the locale cases
    // below can carry characters outside ASCII.
    const char* pszName; // UTF-8
    DWORD dwLocale;
    UINT nError; // 0: valid
};

class ValidateFileNameTest : public ::testing::TestWithParam<NameCase>
{
};

// Each case runs under its own user locale, because whether a character is accepted depends on
// that locale's code page and not only on the name.
TEST_P(ValidateFileNameTest, Checks)
{
    const NameCase& c = GetParam();
    // The scoped guard sets the user default LCID for this case only and restores it when the test
    // body ends.
    platform::locale::ScopedUserDefaultLcid lcid(c.dwLocale);
    CValidateFileName check(QString::fromUtf8(c.pszName));
    EXPECT_EQ(check.IsOK(), c.nError == 0);
    EXPECT_EQ(check.GetErrorId(), c.nError);
    // A valid name has an empty message; an invalid one has exactly the registered string for its
    // error id.
    EXPECT_EQ(check.GetErrorMessage(), c.nError == 0 ? QString() : vekstr::Get(c.nError));
}

INSTANTIATE_TEST_SUITE_P(Names, ValidateFileNameTest,
    ::testing::Values(NameCase { "survey", kEnglishUS, 0 }, NameCase { "a?b", kEnglishUS, 3091 },
        NameCase { "a:b", kEnglishUS, 3091 }, NameCase { "a\\b", kEnglishUS, 3091 },
        NameCase { "a/b", kEnglishUS, 3091 }, NameCase { "a*b", kEnglishUS, 3091 },
        NameCase { "a\"b", kEnglishUS, 3091 }, NameCase { "a<b", kEnglishUS, 3091 },
        NameCase { "a>b", kEnglishUS, 3091 }, NameCase { "a|b", kEnglishUS, 3091 },
        // In code page 1252: é and € survive, Cyrillic and CJK do not.
        NameCase { "caf\xc3\xa9 \xe2\x82\xac", kEnglishUS, 0 },
        NameCase { "\xd0\xb0\xd0\xbd\xd0\xba\xd0\xb5\xd1\x82\xd0\xb0", kEnglishUS, 65 },
        NameCase { "\xe8\xb0\x83\xe6\x9f\xa5", kEnglishUS, 65 },
        // Under Russian (1251) the Cyrillic name is fine and é is not.
        NameCase { "\xd0\xb0\xd0\xbd\xd0\xba\xd0\xb5\xd1\x82\xd0\xb0", kRussian, 0 },
        NameCase { "caf\xc3\xa9", kRussian, 65 }));

TEST(ValidateFileNameMessageTest, ListsTheCharactersAndNamesTheLocale)
{
    // Only the start of message 3091 is checked, so the wording of the forbidden-character list
    // that follows is left free.
    EXPECT_TRUE(vekstr::Get(3091).startsWith(
        QStringLiteral("This is not a valid file name.  File names may not contain the characters")));
    EXPECT_EQ(vekstr::Get(65),
        QStringLiteral(
            "The file name is not valid.  Vek requires that file names only contain characters that match "
            "the current system locale."));
}

// ---- CFillOpenDialog ----

TEST(FillOpenDialogTest, ExtensionFromTheFirstDotAndAtMostTenMegabytes)
{
    QTemporaryDir dir;
    // resize on a freshly opened file gives it exactly nBytes bytes. The QFile closes when the
    // lambda returns, before CheckFile looks at it.
    auto make = [&](const QString& name, qint64 nBytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(nBytes));
        return path;
    };
    struct Row
    {
        QString path;
        UINT nError;
    };
    // The accepted rows show that extension matching ignores case. The size limit is inclusive:
    // 10485760 bytes (10 × 1024 × 1024) passes, and one byte more gives 451.
    const Row rows[] = {
        { make(QStringLiteral("photo.jpg"), 10), 0 },
        { make(QStringLiteral("x.TIFF"), 10), 0 },
        { make(QStringLiteral("x.Bmp"), 10), 0 },
        { make(QStringLiteral("x.gif"), 10), 0 },
        { make(QStringLiteral("x.PNG"), 10), 0 },
        { make(QStringLiteral("photo.final.jpg"), 10), 448 },
        { make(QStringLiteral("x.tif"), 10), 448 },
        { make(QStringLiteral("x.jpeg"), 10), 448 },
        { make(QStringLiteral("noextension"), 10), 448 },
        { make(QStringLiteral("max.png"), 10485760), 0 },
        { make(QStringLiteral("big.png"), 10485761), 451 },
        { dir.filePath(QStringLiteral("gone.png")), 449 },
    };
    for (const Row& r : rows)
        EXPECT_EQ(CFillOpenDialog::CheckFile(r.path), r.nError) << r.path.toStdString();
}

// A scripted prompt replaces the real message box. The refusal text is recorded instead of
// blocking the test.
TEST(FillOpenDialogTest, RefusedFileKeepsTheDialogOpenWithMessage448)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.final.jpg"));
    ASSERT_TRUE(vektest::WriteFile(path, "x"));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CFillOpenDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Texture Files"));
    dlg.show();
    // OfferFile returns false when the dialog refuses the file, and the dialog stays open for
    // another choice.
    EXPECT_FALSE(vektest::OfferFile(&dlg, path));
    EXPECT_TRUE(dlg.isVisible());
    // A result of 0 means the dialog has neither been accepted nor rejected yet.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(prompt.Texts(), QStringList { vekstr::Get(448) });
    dlg.reject();
}

// ---- File Format boxes ----

TEST(FileFormatBoxTest, EachButtonGivesItsResultAndContinueHasTheFocus)
{
    struct Row
    {
        const char* pszButton;
        int nResult;
    };
    // Update, Continue and Cancel map to three distinct result codes. Continue returns
    // VEK_IDCANCEL, not an OK code.
    const Row rows[]
        = { { "update", VEK_IDOK }, { "continue", VEK_IDCANCEL }, { "cancel", VEK_ID_FORMAT_CANCEL } };
    for (const Row& r : rows) {
        // A fresh box is built for each row, because exec() ends once a button is clicked.
        CFileFormatMesg3Buttons box;
        bool bFocusOnContinue = false;
        bool bDefault = false;
        const QString strButton = QString::fromLatin1(r.pszButton);
        // Focus and the default flag are read inside the modal loop, while the box is actually
        // shown.
        WhenShown<CFileFormatMesg3Buttons>([&](CFileFormatMesg3Buttons* p) {
            bFocusOnContinue = p->focusWidget() == p->ContinueButton();
            bDefault = p->ContinueButton()->isDefault();
            p->findChild<QPushButton*>(strButton)->click();
        });
        EXPECT_EQ(box.exec(), r.nResult) << r.pszButton;
        EXPECT_TRUE(bFocusOnContinue);
        EXPECT_TRUE(bDefault);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("File Format"));
    }
    // Enter at the start is Continue.
    CFileFormatMesg3Buttons box;
    // Return is sent to whichever widget has focus. Because Continue is the default button, it
    // handles Return and exec yields VEK_IDCANCEL.
    WhenShown<CFileFormatMesg3Buttons>(
        [](CFileFormatMesg3Buttons* p) { QTest::keyClick(p->focusWidget(), Qt::Key_Return); });
    EXPECT_EQ(box.exec(), VEK_IDCANCEL);
}

TEST(FileFormatBoxTest, TwoButtonBoxHasNoUpdateAndItsOwnLine)
{
    // The two-button box has no widget named "update". Cancel still returns VEK_ID_FORMAT_CANCEL,
    // as it does in the three-button box.
    CFileFormatMesg2Buttons box;
    EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("update")), nullptr);
    QStringList texts;
    for (QLabel* p : box.findChildren<QLabel*>())
        texts.append(p->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Select Continue if you still wish to open the file.")));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("The file that you have selected was created in a prior version of "
                                      "Vek.  If you make changes to this file, "
                                      "it will no longer be compatible with older versions of Vek.")));
    WhenShown<CFileFormatMesg2Buttons>([](CFileFormatMesg2Buttons* p) {
        EXPECT_EQ(p->focusWidget(), p->ContinueButton());
        p->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    EXPECT_EQ(box.exec(), VEK_ID_FORMAT_CANCEL);
    // The three-button box carries a different instruction line from the two-button one.
    CFileFormatMesg3Buttons three;
    QStringList threeTexts;
    for (QLabel* p : three.findChildren<QLabel*>())
        threeTexts.append(p->text());
    EXPECT_TRUE(
        threeTexts.contains(QStringLiteral("Choose one of the buttons below to update immmediately, continue "
                                           "without update, or cancel opening the file.")));
}

// ---- CDlgProgress ----

TEST(DlgProgressTest, ARunOfTwoSecondsOrLessNeverShows)
{
    std::int64_t now = 1000;
    // The injected clock reads `now` by reference, so each assignment below moves the dialog's
    // time forward without any real waiting.
    CDlgProgress dlg(nullptr, [&now] { return now; });
    dlg.SetRange(0, 100);
    // The clock starts at 1000, and after p steps the elapsed time is 20p ms. The projected rest,
    // (100 − p) × 20p, stays below p × 2000 for every p, because (100 − p) × 20 ≤ 1980. So the
    // dialog never shows.
    for (int p = 1; p <= 100; ++p) {
        now = 1000 + p * 20; // 2 s for the whole run
        dlg.SetPos(p);
        ASSERT_FALSE(dlg.isVisible()) << p;
    }
    EXPECT_TRUE(dlg.IsHidden());
}

TEST(DlgProgressTest, ALongRunShowsOnceTheRestLooksLongerThanTwoSecondsAndStays)
{
    // The cases below follow the rule the inline comments trace: the dialog shows once remaining
    // steps × elapsed ms exceeds completed steps × 2000.
    std::int64_t now = 0;
    CDlgProgress dlg(nullptr, [&now] { return now; });
    dlg.SetRange(0, 100);
    now = 100;
    dlg.SetPos(5); // 95 x 100 = 9500 > 5 x 2000 = 10000? no
    EXPECT_FALSE(dlg.isVisible());
    now = 120;
    dlg.StepIt(); // 94 x 120 = 11280 > 6 x 2000 = 12000? no
    EXPECT_FALSE(dlg.isVisible());
    now = 200;
    dlg.StepIt(); // 93 x 200 = 18600 > 14000
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsHidden());
    // After it has been shown, the dialog stays visible even when almost nothing remains.
    now = 200000;
    dlg.SetPos(99);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.GetPos(), 99);
    EXPECT_FALSE(dlg.IsCancelled());
    // Clicking Cancel sets the cancelled flag that the long-running caller polls.
    dlg.CancelButton()->click();
    EXPECT_TRUE(dlg.IsCancelled());
}

// ---- the new-file and save dialogs, Go To ----

TEST(NewDocDialogTest, CreateButtonTitleAndFilters)
{
    // The string table is registered first, because the dialog's title and filter texts come from
    // it.
    vekstr::Register();
    CNewDocDialog dlg(9, QStringLiteral(".VEK"), 598);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("New specifications file"));
    EXPECT_EQ(dlg.labelText(QFileDialog::Accept), QStringLiteral("Create"));
    // The extension is passed in with its dot, but the default suffix is stored without it.
    EXPECT_EQ(dlg.defaultSuffix(), QStringLiteral("VEK"));
    EXPECT_EQ(dlg.nameFilters(),
        (QStringList { QStringLiteral("Specifications File (*.VEK)"), QStringLiteral("All Files (*)") }));
    EXPECT_EQ(dlg.fileMode(), QFileDialog::AnyFile);
}

TEST(BlockSaveDlgTest, CarriesTheTwoUndoBoxes)
{
    // The two booleans become the initial checked states of the two Undo boxes, in order, as the
    // getters show below.
    CBlockSaveDlg dlg(QStringLiteral(".VEK"), QStringLiteral("/tmp/s.VEK"), true, false,
        QStringLiteral("Specifications File (*.VEK)|*.VEK|"));
    EXPECT_EQ(
        dlg.DiscardAfterCopyBox()->text(), QStringLiteral("&Discard Undo information after saving copy"));
    EXPECT_EQ(
        dlg.AlwaysDiscardBox()->text(), QStringLiteral("&Always discard Undo information before saving"));
    // The getters read the checkboxes directly, so checking a box by hand is seen at once.
    EXPECT_TRUE(dlg.GetDiscardAfterCopy());
    EXPECT_FALSE(dlg.GetAlwaysDiscard());
    dlg.AlwaysDiscardBox()->setChecked(true);
    EXPECT_TRUE(dlg.GetAlwaysDiscard());
    dlg.show();
    EXPECT_TRUE(dlg.DiscardAfterCopyBox()->isVisible());
    dlg.reject();
}

TEST(DlgGoToTest, NumberMustLieBetweenOneAndTheCount)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    struct Row
    {
        const char* pszText;
        bool bAccepted;
    };
    const Row rows[] = { { "1", true }, { "7", true }, { "0", false }, { "8", false }, { "", false } };
    for (const Row& r : rows) {
        // A fresh dialog is built for every row. The message shown for a refused number gives 7 as
        // the upper bound.
        CDlgGoTo dlg(3, 7);
        dlg.NumberEdit()->setText(QString::fromLatin1(r.pszText));
        dlg.show();
        // accept() runs the range check. An out-of-range or empty entry leaves the result not
        // Accepted and raises one prompt.
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, r.bAccepted) << r.pszText;
        if (r.bAccepted) {
            EXPECT_EQ(dlg.GetElement(), QString::fromLatin1(r.pszText).toUInt());
        }
        dlg.hide();
    }
    // Only the three refused rows ("0", "8" and empty) raise a prompt, and each raises exactly
    // one.
    EXPECT_EQ(prompt.Texts().size(), 3);
    EXPECT_EQ(prompt.Texts().value(0), QStringLiteral("Please enter an integer between 1 and 7."));
}

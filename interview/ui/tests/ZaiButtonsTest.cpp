// Tests of the answer buttons and the question picture: labels and key letters, font fitting, the check-style
// answer mask, picture buttons and the picture control's file lookup and refusals.
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/ui/ZaiAnswerLayout.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/ZaiPictCtrl.h"
#include "interview/ui/ZaiResponseBuilders.h"
#include "interview/ui/ZaiStatic.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// ---- labels ----

struct LabelCase
{
    const char* name;
    const char* input;
    const char* shown;
    // Expected letters are upper case, because GetHotKey upper-cases the marked letter, as the
    // LowerKeyUpperCased case shows.
    char hotKey; // 0: none
};

class LabelTest : public ::testing::TestWithParam<LabelCase>
{
};

// FitText removes the marker before it measures. The 300x60 geometry leaves room, so only the
// label text is under test. A doubled '&&' becomes one literal ampersand and marks nothing, so in
// "R&&D &budget" the key is the b after the single marker, reported as 'B'.
TEST_P(LabelTest, MarkerRemovedAndKeyLetterKept)
{
    const LabelCase& c = GetParam();
    QWidget window;
    CZaiTextButton button(&window);
    button.setGeometry(0, 0, 300, 60);
    button.FitText(QString::fromUtf8(c.input));
    EXPECT_EQ(button.GetLabel(), QString::fromUtf8(c.shown));
    // The 0 sentinel becomes a default QChar, so labels without a marker are compared against a
    // null key.
    EXPECT_EQ(button.GetHotKey(), c.hotKey ? QChar(QLatin1Char(c.hotKey)) : QChar());
}

// Each case's name field becomes the gtest parameter name, so a failure reads as, for example,
// Labels/LabelTest.MarkerRemovedAndKeyLetterKept/Doubled.
INSTANTIATE_TEST_SUITE_P(Labels, LabelTest,
    ::testing::Values(LabelCase { "Single", "&A) Yes", "A) Yes", 'A' },
        LabelCase { "Doubled", "Tom && Jerry", "Tom & Jerry", 0 },
        LabelCase { "DoubledThenKey", "R&&D &budget", "R&D budget", 'B' },
        LabelCase { "Plain", "No marker", "No marker", 0 },
        LabelCase { "LowerKeyUpperCased", "&x) extra", "x) extra", 'X' }),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(ZaiTextButton, KeepMarkerLeavesTheAmpersand)
{
    QWidget window;
    CZaiTextButton button(&window);
    button.setGeometry(0, 0, 300, 60);
    // With true as the third argument the shown label keeps its ampersand, while the key letter is
    // still taken from it.
    button.FitText(QStringLiteral("&Next"), CZaiTextButton::ALIGN_CENTER, true);
    EXPECT_EQ(button.GetLabel(), QStringLiteral("&Next"));
    EXPECT_EQ(button.GetHotKey(), QChar(u'N'));
}

// ---- fitting ----

TEST(ZaiTextButton, DefaultFontIsEighteenUnits)
{
    // A button with no parent and no geometry still reports kDefaultFontHeight, and its font's
    // pixel size is 18, so font heights here are pixel sizes.
    CZaiTextButton button;
    EXPECT_EQ(button.GetFontHeight(), CZaiTextButton::kDefaultFontHeight);
    EXPECT_EQ(button.GetButtonFont().pixelSize(), 18);
}

TEST(ZaiTextButton, ShortLabelKeepsItsFont)
{
    QWidget window;
    CZaiTextButton button(&window);
    button.setGeometry(0, 0, 300, 80);
    // At 300x80 "Yes" fits at the starting size, so FitText returns 18 unchanged.
    EXPECT_EQ(button.FitText(QStringLiteral("Yes")), 18);
}

TEST(ZaiTextButton, LongLabelShrinksTwoUnitsAtATimeUntilItFits)
{
    QWidget window;
    CZaiTextButton button(&window);
    // 160x40 is too small for this sentence at 18 pixels, which forces the shrinking loop to run.
    button.setGeometry(0, 0, 160, 40);
    const QString strText = QStringLiteral("A rather long answer that cannot fit in a small button at all");
    const int nHeight = button.FitText(strText);
    EXPECT_LT(nHeight, 18);
    // Each step takes two units off 18, so any result is even (16, 14, ...). An odd result would
    // mean a different step size.
    EXPECT_EQ((18 - nHeight) % 2, 0) << nHeight;

    // The fitted size fits the text rectangle (inset by 4), and two units more would not.
    const QRect area(4, 4, 160 - 8, 40 - 8);
    // Measures with the flags the button is expected to use: word wrap, horizontal centring and
    // top alignment, inside the 152x32 inset rectangle.
    const auto measure = [&](int h) {
        QFont font = button.GetButtonFont();
        font.setPixelSize(h);
        return QFontMetrics(font, &button)
            .boundingRect(QRect(0, 0, area.width(), area.height()),
                Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, strText);
    };
    const QRect fitted = measure(nHeight);
    EXPECT_LE(fitted.width(), area.width());
    EXPECT_LE(fitted.height(), area.height());
    // Checking nHeight + 2 shows that the loop stops at the largest size that fits rather than
    // shrinking further than needed.
    const QRect larger = measure(nHeight + 2);
    EXPECT_TRUE(larger.width() > area.width() || larger.height() > area.height());
    // The button's own text rectangle must lie inside the inset area; the streamed x,y help
    // diagnose a miss.
    EXPECT_TRUE(area.contains(button.GetTextRect()))
        << button.GetTextRect().x() << "," << button.GetTextRect().y();
}

TEST(ZaiTextButton, NothingFitsStopsAtOneUnit)
{
    QWidget window;
    CZaiTextButton button(&window);
    // At 10x10 the inset area is only 2x2, so no size fits, and the loop ends at 1 rather than at
    // zero or below.
    button.setGeometry(0, 0, 10, 10);
    EXPECT_EQ(button.FitText(QStringLiteral("Impossible to fit")), 1);
}

TEST(ZaiTextButton, CheckBoxRoomNarrowsTheText)
{
    QWidget window;
    DWORD dwMask = 0;
    CZaiTextButton plain(&window);
    CZaiTextButton check(&window);
    plain.setGeometry(0, 0, 200, 40);
    check.setGeometry(0, 0, 200, 40);
    // Passing a mask pointer makes this a check-style button; the null first argument and the
    // empty colour list leave everything else at its defaults.
    check.SetUp(nullptr, &dwMask, {});
    const QString strText = QStringLiteral("Quite a long label here");
    const int nPlain = plain.FitText(strText, CZaiTextButton::ALIGN_LEFT);
    const int nCheck = check.FitText(strText, CZaiTextButton::ALIGN_LEFT);
    // Both buttons share size and text. Only the check button reserves room for its box, so it has
    // less width and a smaller fitted font.
    EXPECT_LT(nCheck, nPlain);
    // The text starts past the 4-unit inset plus box room of three units per font unit, capped at
    // 100. At a fitted 12 that is 4 + 36 = 40.
    EXPECT_GE(check.GetTextRect().left(), 4 + std::min(3 * nCheck, 100));
}

TEST(ZaiTextButton, ShortLeftAlignedLabelIsCentred)
{
    QWidget window;
    CZaiTextButton button(&window);
    button.setGeometry(0, 0, 400, 60);
    button.FitText(QStringLiteral("Yes"), CZaiTextButton::ALIGN_LEFT);
    const QRect rc = button.GetTextRect();
    // A short left-aligned label is still centred when there is room: at width 400 its centre is
    // within 2 pixels of x = 200.
    EXPECT_NEAR(rc.center().x(), 200, 2);
}

TEST(ZaiTextButton, GroupHeightIsApplied)
{
    QWidget window;
    CZaiTextButton button(&window);
    button.setGeometry(0, 0, 400, 60);
    button.FitText(QStringLiteral("Yes"));
    // SetFontHeight after FitText overrides the fitted size, so several buttons can be given one
    // shared height.
    button.SetFontHeight(10);
    EXPECT_EQ(button.GetFontHeight(), 10);
    EXPECT_EQ(button.GetButtonFont().pixelSize(), 10);
}

// ---- colours ----

TEST(ZaiTextButton, ColourItemsEightToTenWhenPresent)
{
    // Item i carries red i as its text colour and green i as its face colour, so each expected
    // QColor shows which item was read.
    std::vector<CColorRefItem> colors;
    for (DWORD i = 0; i < 11; ++i)
        colors.emplace_back(i, RGB(BYTE(i), 0, 0), RGB(0, BYTE(i), 0));
    CZaiTextButton button;
    button.SetUp(nullptr, nullptr, colors);
    // Items 8 to 10 are read: 8 gives the normal text and face colours, 9 the selected ones, and
    // 10 the disabled text colour.
    EXPECT_EQ(button.TextColor(), QColor(8, 0, 0));
    EXPECT_EQ(button.FaceColor(), QColor(0, 8, 0));
    EXPECT_EQ(button.SelectedTextColor(), QColor(9, 0, 0));
    EXPECT_EQ(button.SelectedFaceColor(), QColor(0, 9, 0));
    EXPECT_EQ(button.DisabledColor(), QColor(10, 0, 0));

    // A short table keeps the system colours.
    colors.resize(8);
    // With only items 0 to 7 there is no item 8, 9 or 10, so the text colour falls back to the
    // system button-text colour.
    button.SetUp(nullptr, nullptr, colors);
    const COLORREF crText = CColorRefItem::GetSysColor(CColorRefItem::COLOR_BTNTEXT);
    EXPECT_EQ(button.TextColor(), QColor(GetRValue(crText), GetGValue(crText), GetBValue(crText)));

    // A check-style button's selected colours are its normal ones.
    DWORD dwMask = 0;
    colors.resize(11);
    // The same eleven items are given again, but with a mask pointer.
    button.SetUp(nullptr, &dwMask, colors);
    EXPECT_EQ(button.SelectedFaceColor(), button.FaceColor());
    EXPECT_EQ(button.SelectedTextColor(), button.TextColor());
}

// ---- check style ----

struct Changed
{
    // Spies on ResponseChanged; the signal's first argument is the enable flag that LastEnable
    // reads.
    explicit Changed(CZaiResponseSink& sink)
        : spy(&sink, &CZaiResponseSink::ResponseChanged)
    {
    }
    // Reads only the latest emission, so a test must check the spy's count when it expects more
    // than one.
    bool LastEnable() const { return spy.last().at(0).toBool(); }
    QSignalSpy spy;
};

TEST(ZaiTextButton, ToggleFlipsTheMaskBitAndReportsIt)
{
    QWidget window;
    CZaiResponseSink sink;
    Changed changed(sink);
    DWORD dwMask = 0x1;
    CZaiTextButton button(&window);
    button.SetUp(nullptr, &dwMask, {});
    // Answer index 31 maps to bit 31, so toggling it on ORs 0x80000000 into the mask next to the
    // preset 0x1.
    button.SetCheckAnswer(31, &sink, false);
    EXPECT_FALSE(button.IsChecked());

    button.Toggle();
    EXPECT_TRUE(button.IsChecked());
    // Each toggle writes through the shared mask pointer and emits ResponseChanged exactly once.
    EXPECT_EQ(dwMask, 0x80000001u);
    ASSERT_EQ(changed.spy.count(), 1);
    EXPECT_TRUE(changed.LastEnable());

    button.Toggle();
    // Only bit 31 is cleared; the preset bit 0 stays set.
    EXPECT_EQ(dwMask, 0x1u);
    ASSERT_EQ(changed.spy.count(), 2);
    EXPECT_TRUE(changed.LastEnable()); // another answer is still checked
}

TEST(ZaiTextButton, NothingCheckedWithoutEmptyAnswerReportsZero)
{
    QWidget window;
    CZaiResponseSink sink;
    Changed changed(sink);
    DWORD dwMask = 0;
    CZaiTextButton button(&window);
    button.SetUp(nullptr, &dwMask, {});
    // Answer 2 is bit 2, so toggling on gives 0x4. Toggling off returns the mask to 0, which
    // reports false because an empty answer is not allowed.
    button.SetCheckAnswer(2, &sink, false);
    button.Toggle();
    EXPECT_EQ(dwMask, 0x4u);
    EXPECT_TRUE(changed.LastEnable());
    button.Toggle();
    EXPECT_EQ(dwMask, 0u);
    EXPECT_FALSE(changed.LastEnable());

    // With an empty answer allowed, unchecking the last box still lets Next on.
    button.SetCheckAnswer(2, &sink, true);
    // With true as the third SetCheckAnswer argument an empty answer is allowed: after on and then
    // off the mask is 0, yet the last report is true.
    button.Toggle();
    button.Toggle();
    EXPECT_TRUE(changed.LastEnable());
}

TEST(ZaiTextButton, ClickSendsToggleToItself)
{
    QWidget window;
    window.resize(300, 100);
    CZaiResponseSink sink;
    Changed changed(sink);
    DWORD dwMask = 0;
    CZaiTextButton button(&window);
    button.setGeometry(10, 10, 200, 50);
    button.SetUp(nullptr, &dwMask, {});
    button.SetCheckAnswer(0, &sink, false);
    // The click message is routed back to the button itself, so a mouse click acts as Toggle.
    button.SetMessage(&button, ZAI_MSG_TOGGLE);
    // The window is shown before QTest::mouseClick so that the button receives the press and the
    // release.
    window.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.IsChecked());
    EXPECT_EQ(dwMask, 1u);
    EXPECT_EQ(changed.spy.count(), 1);
}

TEST(ZaiTextButton, ClickSendsTheStoredMessage)
{
    QWidget window;
    window.resize(300, 100);
    CZaiResponseSink sink;
    QSignalSpy chosen(&sink, &CZaiResponseSink::AnswerChosen);
    CZaiTextButton button(&window);
    button.setGeometry(10, 10, 200, 50);
    // The stored message carries 7 as its last argument, and 7 arrives as AnswerChosen's first
    // argument.
    button.SetMessage(&sink, ZAI_MSG_CHOICE, 0, 7);
    window.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).toInt(), 7);
}

TEST(ZaiTextButton, TypedLetterPressesTheButtonWithThatKey)
{
    QWidget window;
    window.resize(400, 200);
    CZaiResponseSink sink;
    QSignalSpy chosen(&sink, &CZaiResponseSink::AnswerChosen);
    std::vector<CZaiTextButton*> buttons;
    const char* labels[] = { "&A) One", "&B) Two", "&C) Three" };
    // Creates three buttons with keys A, B and C, each sending its own index; all are children of
    // one window.
    for (int i = 0; i < 3; ++i) {
        auto* pButton = new CZaiTextButton(&window);
        pButton->setGeometry(10, 10 + 50 * i, 200, 40);
        pButton->FitText(QString::fromLatin1(labels[i]));
        pButton->SetMessage(&sink, ZAI_MSG_CHOICE, 0, i);
        buttons.push_back(pButton);
    }
    window.show();
    buttons[0]->setFocus();
    // The key is typed on button A, yet button C (index 2) fires, so the letter is matched among
    // the window's buttons, not only the focused one.
    QTest::keyClick(buttons[0], Qt::Key_C);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).toInt(), 2);
    QTest::keyClick(buttons[0], Qt::Key_Z); // no button has Z
    // The count stays at 1: a letter that matches no button sends nothing.
    EXPECT_EQ(chosen.count(), 1);
}

// ---- picture buttons ----

// A 2 x 2, 24-bit packed DIB: info header, then two rows of 6 bytes padded to 8.
QByteArray TwoByTwoDib()
{
    return vektest::Hex("28000000 02000000 02000000 0100 1800 00000000 10000000 00000000 00000000"
                        " 00000000 00000000"
                        " 0000FF 00FF00 0000"
                        " FF0000 FFFFFF 0000");
}

// present flags the four pictures in the order normal, pressed, focused, disabled; nExpected is
// the index of the picture that should be drawn.
struct ChooseCase
{
    const char* name;
    bool bPressed, bFocused, bEnabled;
    std::array<bool, 4> present;
    int nExpected;
};

class ChoosePictureTest : public ::testing::TestWithParam<ChooseCase>
{
};

TEST_P(ChoosePictureTest, Chooses)
{
    const ChooseCase& c = GetParam();
    EXPECT_EQ(CZaiPictButton::ChoosePicture(c.bPressed, c.bFocused, c.bEnabled, c.present), c.nExpected);
}

constexpr std::array<bool, 4> kAll { true, true, true, true };
constexpr std::array<bool, 4> kNormalOnly { true, false, false, false };

// Pressed wins over focus when both hold. A missing picture falls back, so pressed-with-focus
// without a pressed picture gives 2. With only the normal picture every state draws 0, even
// disabled and pressed.
INSTANTIATE_TEST_SUITE_P(Pictures, ChoosePictureTest,
    ::testing::Values(ChooseCase { "Normal", false, false, true, kAll, 0 },
        ChooseCase { "Pressed", true, true, true, kAll, 1 },
        ChooseCase { "Focused", false, true, true, kAll, 2 },
        ChooseCase { "Disabled", false, false, false, kAll, 3 },
        ChooseCase { "PressedMissingFallsToFocused", true, true, true, { true, false, true, true }, 2 },
        ChooseCase { "OnlyNormal", true, true, false, kNormalOnly, 0 }),
    [](const ::testing::TestParamInfo<ChooseCase>& info) { return std::string(info.param.name); });

TEST(ZaiPictButton, DecodesTheSetAndSkipsDamagedBitmaps)
{
    CZaiPictButton button;
    const QByteArray dib = TwoByTwoDib();
    // SetBitmaps returns how many of the four it decoded: the full copy in slot 0 and the one in
    // the disabled slot. The 30-byte cut and the empty array give no picture.
    EXPECT_EQ(button.SetBitmaps({ dib, dib.left(30), QByteArray(), dib }), 2);
    EXPECT_TRUE(button.HasPicture(CZaiPictButton::PICT_NORMAL));
    EXPECT_FALSE(button.HasPicture(CZaiPictButton::PICT_PRESSED));
    EXPECT_FALSE(button.HasPicture(CZaiPictButton::PICT_FOCUSED));
    EXPECT_TRUE(button.HasPicture(CZaiPictButton::PICT_DISABLED));
}

TEST(ZaiPictButton, PaintsTheStretchedPicture)
{
    QWidget window;
    window.resize(100, 100);
    CZaiPictButton button(&window);
    // A 40x40 button over a 2x2 picture stretches each source pixel to about 20x20, so (5,5) and
    // (35,35) fall in opposite quarters.
    button.setGeometry(0, 0, 40, 40);
    button.SetBitmaps({ TwoByTwoDib(), {}, {}, {} });
    window.show();
    const QImage shot = button.grab().toImage();
    // Bottom-up rows: the top row holds blue then white, the bottom red then green.
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shot.pixel(35, 35)), QColor(Qt::green));
}

TEST(ZaiPictButton, FocusFrames)
{
    // FocusFrames returns a first frame inset by the given 3 and a second inset two pixels more:
    // 80x60 gives (3,3,74,54), then (5,5,70,50).
    const std::vector<QRect> big = CZaiPictButton::FocusFrames(QRect(0, 0, 80, 60), 3);
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0], QRect(3, 3, 74, 54));
    EXPECT_EQ(big[1], QRect(5, 5, 70, 50));
    // For 50x80 only the first frame comes back.
    const std::vector<QRect> small = CZaiPictButton::FocusFrames(QRect(0, 0, 50, 80), 3);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0], QRect(3, 3, 44, 74));
}

TEST(ZaiPictButton, LabelGivesTheKeyLetter)
{
    CZaiPictButton button;
    // A picture button takes its key from a label the same way text buttons do, upper-casing 'y';
    // an empty label gives a null key.
    button.SetLabel(QStringLiteral("&y"));
    EXPECT_EQ(button.GetHotKey(), QChar(u'Y'));
    button.SetLabel(QString());
    EXPECT_TRUE(button.GetHotKey().isNull());
}

// ---- picture control ----

struct NameCase
{
    const char* name;
    const char* stored;
    const char* part;
};

class FileNamePartTest : public ::testing::TestWithParam<NameCase>
{
};

// FileNamePart keeps what follows the last backslash, slash or drive colon, so climbing prefixes
// are dropped. A final part of ".." becomes empty.
TEST_P(FileNamePartTest, TakesTheLastPart)
{
    EXPECT_EQ(
        CZaiPictCtrl::FileNamePart(QString::fromUtf8(GetParam().stored)), QString::fromUtf8(GetParam().part));
}

INSTANTIATE_TEST_SUITE_P(Names, FileNamePartTest,
    ::testing::Values(NameCase { "WindowsPath", "C:\\Pics\\PHOTO.JPG", "PHOTO.JPG" },
        NameCase { "DriveOnly", "D:photo.bmp", "photo.bmp" }, NameCase { "Unix", "/abs/dir/a.jpg", "a.jpg" },
        NameCase { "Climbing", "..\\..\\secret.jpg", "secret.jpg" }, NameCase { "Dots", "pics\\..", "" },
        NameCase { "Bare", "b.gif", "b.gif" }, NameCase { "Empty", "", "" }),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

class PictCtrlTest : public ::testing::Test
{
protected:
    // Writes three files for each test: a readable 8x6 red JPEG, a .jpg that holds plain text, and
    // the same image as a PNG.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(m_dir.filePath(QStringLiteral("photo.jpg")), "JPG"));
        QFile broken(m_dir.filePath(QStringLiteral("broken.jpg")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();
        ASSERT_TRUE(image.save(m_dir.filePath(QStringLiteral("x.png")), "PNG"));
    }
    // A trailing slash is appended, so expected message texts can join the folder and a file name
    // directly.
    QString Folder() const { return m_dir.path() + QLatin1Char('/'); }

    QTemporaryDir m_dir;
    // ScriptedPrompt records every message the control raises; ScopedPrompt installs it for the
    // fixture's lifetime, so Log() holds only this test's messages.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

TEST_F(PictCtrlTest, FindsAWindowsNameInTheFolderWhateverItsCase)
{
    CZaiPictCtrl ctrl;
    // Only PHOTO.JPG is kept from the stored Windows path, and it matches photo.jpg on disk
    // despite the case difference.
    EXPECT_EQ(CZaiPictCtrl::FindInFolder(Folder(), QStringLiteral("C:\\Pics\\PHOTO.JPG")),
        QDir(Folder()).filePath(QStringLiteral("photo.jpg")));
    QSignalSpy loaded(&ctrl, &CZaiPictCtrl::PictureLoaded);
    EXPECT_EQ(
        ctrl.LoadAndReport(Folder(), QStringLiteral("C:\\Pics\\PHOTO.JPG"), false), CZaiPictCtrl::Loaded);
    EXPECT_TRUE(ctrl.HasPicture());
    EXPECT_EQ(ctrl.GetPicture().size(), QSize(8, 6));
    // A successful load raises no message, and PictureLoaded fires once with true.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_TRUE(loaded.first().at(0).toBool());
}

TEST_F(PictCtrlTest, PngInAnyCaseIsRefusedWith23401)
{
    CZaiPictCtrl ctrl;
    // A PNG is refused by its extension in any case: the result is Unsupported, with one warning
    // naming the file as it was given.
    EXPECT_EQ(ctrl.LoadAndReport(Folder(), QStringLiteral("X.PNG"), true), CZaiPictCtrl::Unsupported);
    EXPECT_FALSE(ctrl.HasPicture());
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log().first().text,
        QStringLiteral("The file format of image file X.PNG is not a supported type."));
    EXPECT_EQ(m_prompt.Log().first().icon, platform::Icon::Warning);
    // The plain load refuses it too, though the file is there and readable.
    EXPECT_FALSE(ctrl.Load(Folder(), QStringLiteral("x.png"), false));
}

TEST_F(PictCtrlTest, UnreadablePictureGives23342)
{
    CZaiPictCtrl ctrl;
    // A file that exists but cannot be decoded and a file that is absent give the same CannotOpen
    // result and the same message, which carries the full folder path.
    EXPECT_EQ(ctrl.LoadAndReport(Folder(), QStringLiteral("broken.jpg"), false), CZaiPictCtrl::CannotOpen);
    EXPECT_EQ(ctrl.LoadAndReport(Folder(), QStringLiteral("missing.jpg"), false), CZaiPictCtrl::CannotOpen);
    ASSERT_EQ(m_prompt.Log().size(), 2);
    EXPECT_EQ(
        m_prompt.Log().at(0).text, QStringLiteral("Unable to open picture file ") + Folder() + "broken.jpg.");
    EXPECT_EQ(m_prompt.Log().at(1).text,
        QStringLiteral("Unable to open picture file ") + Folder() + "missing.jpg.");
}

TEST_F(PictCtrlTest, NameCannotReachOutsideTheFolder)
{
    // The inner folder lies inside the fixture folder, so photo.jpg is one level up and can only
    // be reached by climbing.
    QTemporaryDir inner(m_dir.filePath(QStringLiteral("sub-XXXXXX")));
    ASSERT_TRUE(inner.isValid());
    // "photo.jpg" lies in the parent folder only.
    EXPECT_TRUE(CZaiPictCtrl::FindInFolder(inner.path(), QStringLiteral("..\\photo.jpg")).isEmpty());
    EXPECT_TRUE(CZaiPictCtrl::FindInFolder(inner.path(), QStringLiteral("../photo.jpg")).isEmpty());
}

TEST_F(PictCtrlTest, StretchedOrNaturalSize)
{
    QWidget window;
    CZaiPictCtrl ctrl(&window);
    ctrl.setGeometry(0, 0, 100, 60);
    // With true as the third argument the picture is stretched over the whole 100x60 control; with
    // false it keeps its natural 8x6 at the top left.
    ASSERT_TRUE(ctrl.Load(Folder(), QStringLiteral("photo.jpg"), true));
    EXPECT_EQ(ctrl.PictureRect(), QRect(0, 0, 100, 60));
    ASSERT_TRUE(ctrl.Load(Folder(), QStringLiteral("photo.jpg"), false));
    EXPECT_EQ(ctrl.PictureRect(), QRect(0, 0, 8, 6));
    window.show();
    const QImage shot = ctrl.grab().toImage();
    // JPEG encoding can shift the colour, so red is checked by range instead of by exact value.
    const QColor corner(shot.pixel(2, 2));
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.green(), 60);
}

// ---- static ----

TEST(ZaiStatic, PaintsInTheAnswerColours)
{
    std::vector<CColorRefItem> colors;
    for (DWORD i = 0; i < 11; ++i)
        colors.emplace_back(i, RGB(0, 0, 0), RGB(0, 0, 0));
    // Only item 8 differs: white text on a face of blue 200, so any painted pixel away from the
    // text should show that face.
    colors[8] = CColorRefItem(8, RGB(255, 255, 255), RGB(0, 0, 200));
    QWidget window;
    CZaiStatic label(&window);
    label.setGeometry(0, 0, 120, 30);
    label.SetAnswerColors(colors);
    label.SetText(QStringLiteral("Hi"));
    window.show();
    const QImage shot = label.grab().toImage();
    // The bottom-right pixel at (118,28) is clear of the short text and shows the face colour.
    EXPECT_EQ(QColor(shot.pixel(118, 28)), QColor(0, 0, 200));
}

} // namespace

namespace {

// Collects the four bitmaps numbered base+1 to base+4 into one set.
std::array<QByteArray, 4> StandardSet(UINT nBase)
{
    std::array<QByteArray, 4> set;
    for (UINT k = 0; k < 4; ++k)
        set[k] = CZicDoc::GetVekBitmap(nBase + k + 1);
    return set;
}

} // namespace

// The yes and no pictures drawn for keyboard input underline Y and N, yet an answer whose key is blank gets
// no key: only the key the answer carries is the button's.
TEST(ZaiStandardPictureKey, ABlankKeyGivesNoKeyWhateverThePictureUnderlines)
{
    QWidget screen;
    screen.resize(800, 600);
    CZaiResponseSink sink;
    ZaiResponseContext ctx;
    ctx.pParent = &screen;
    ctx.pTarget = &sink;
    ctx.rcResponse = QRect(20, 250, 600, 330);
    // Two bitmap sets are given, one for each answer; the items give Yes a blank key and No the
    // key N.
    ctx.bitmapSets = { StandardSet(VEK_BITMAPS_YES), StandardSet(VEK_BITMAPS_NO) };
    CZicButtonItems items;
    items.m_Buttons[0] = { 1, QChar(u' '), QStringLiteral("Yes") };
    items.m_Buttons[1] = { 2, QChar(u'N'), QStringLiteral("No") };
    // With two button items, two controls come back, and both are expected to be picture buttons.
    const ZaiResponseControls out = AddButtonResponses(ctx, items, -1);
    ASSERT_EQ(out.elements.size(), 2u);
    auto* pYes = qobject_cast<CZaiPictButton*>(out.elements[0].pControl);
    auto* pNo = qobject_cast<CZaiPictButton*>(out.elements[1].pControl);
    ASSERT_TRUE(pYes && pNo);
    EXPECT_TRUE(pYes->HasPicture(CZaiPictButton::PICT_NORMAL));
    // The Yes button has a picture but no label text, and its blank key leaves GetHotKey null.
    EXPECT_TRUE(pYes->GetLabel().isEmpty());
    EXPECT_TRUE(pYes->GetHotKey().isNull());
    EXPECT_EQ(pNo->GetHotKey(), QChar(u'N'));
}

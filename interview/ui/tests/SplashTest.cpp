// Tests of the splash window: input rules, palette, time-out, and hiding at the first key press or click.
#include "interview/ui/Splash.h"
#include "interview/ui/SplashLogic.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Types.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using platform::le::Put16;
using platform::le::Put32;

// A bitmap file with the 40-byte info header, laid out field by field:
// file header "BM", size, reserved, pixel offset; info header size, width,
// height, planes 1, bit count, BI_RGB, image size, resolution, colours used,
// colours important; `tableEntries` colour-table entries (grey levels); pixels
// all of value 1 (or dark grey at 24 bits).
QByteArray MakeBitmap(int width, int height, int bits, DWORD colorsUsed, int tableEntries)
{
    // Rows are padded to whole 32-bit words: width 64 at 24 bits is 1536 bits, giving 48 words or
    // 192 bytes, while width 8 at 1 bit still takes 4 bytes.
    const int stride = ((width * bits + 31) / 32) * 4;
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per table
    // entry, e.g. 1078 for 256 entries.
    const int offset = 14 + 40 + 4 * tableEntries;
    QByteArray b(offset + stride * height, '\0');
    char* p = b.data();
    p[0] = 'B';
    p[1] = 'M';
    // Fields are written at their byte offsets; fields not written (compression, resolution,
    // colours important) stay zero from the buffer fill.
    Put32(p, 2, static_cast<DWORD>(b.size()));
    Put32(p, 10, static_cast<DWORD>(offset));
    Put32(p, 14, 40);
    Put32(p, 18, static_cast<DWORD>(width));
    Put32(p, 22, static_cast<DWORD>(height));
    Put16(p, 26, 1);
    Put16(p, 28, static_cast<WORD>(bits));
    Put32(p, 34, static_cast<DWORD>(stride * height));
    // At 1, 4 and 8 bits a zero here gives the full table for the depth, and a non-zero value sets
    // the palette size, as the palette rows show.
    Put32(p, 46, colorsUsed);
    for (int i = 0; i < tableEntries; ++i) {
        // Grey ramp from 0 to 255: three entries give 0, 127 and 255. A single entry divides by 1
        // instead of 0.
        const char v = static_cast<char>(i * 255 / (tableEntries > 1 ? tableEntries - 1 : 1));
        p[54 + 4 * i] = p[55 + 4 * i] = p[56 + 4 * i] = v;
    }
    for (int y = 0; y < height; ++y) {
        // Padding bytes are filled too; 0x40 per channel gives the grey pixel checked at the top
        // left, and 0x11 sets index 1 in both halves of a 4-bit byte.
        for (int x = 0; x < stride; ++x)
            p[offset + y * stride + x] = bits == 24 ? '\x40' : (bits == 8 ? '\x01' : '\x11');
    }
    return b;
}

// ---- input rules -------------------------------------------------------------

struct Step
{
    // One event fed to the logic: its type, its key or mouse button, whether a splash is showing
    // at that moment, and the action Filter must return.
    QEvent::Type type;
    int keyOrButton;
    bool shown;
    CSplashLogic::Action expected;
};

struct RuleCase
{
    const char* name;
    std::vector<Step> steps;
};

std::unique_ptr<QEvent> MakeEvent(const Step& s)
{
    // For mouse events a press holds the button that changed, while a release holds none, as a
    // real release does.
    switch (s.type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return std::make_unique<QKeyEvent>(s.type, s.keyOrButton, Qt::NoModifier);
    case QEvent::ContextMenu:
        return std::make_unique<QContextMenuEvent>(QContextMenuEvent::Mouse, QPoint());
    default: {
        const auto button = static_cast<Qt::MouseButton>(s.keyOrButton);
        return std::make_unique<QMouseEvent>(s.type, QPointF(), QPointF(), button,
            s.type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    }
    }
}

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplashRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(SplashRules, DecideWhatHidesAndWhatIsSwallowed)
{
    CSplashLogic logic;
    int i = 0;
    // All steps run on one logic object, so a swallow left pending by one step applies to the
    // next; after the last step nothing may be pending.
    for (const Step& s : GetParam().steps) {
        const auto e = MakeEvent(s);
        EXPECT_EQ(logic.Filter(e.get(), s.shown), s.expected) << "step " << i;
        ++i;
    }
    EXPECT_FALSE(logic.IsPending());
}

// Short names keep each table row readable.
constexpr auto Pass = CSplashLogic::PassOn;
constexpr auto Hide = CSplashLogic::HideAndSwallow;
constexpr auto Eat = CSplashLogic::Swallow;

// The shown flag goes false once a step has hid the splash. A shortcut check that hid it swallows
// one press of the same key, and a different key ends that wait. A right press waits for its menu
// and swallows it once; a right release ends the wait instead. The back button passes even while
// the splash shows.
INSTANTIATE_TEST_SUITE_P(Table, SplashRules,
    ::testing::Values(RuleCase { "KeyPress", { { QEvent::KeyPress, Qt::Key_A, true, Hide } } },
        RuleCase { "ShortcutCheckThenItsPress",
            { { QEvent::ShortcutOverride, Qt::Key_O, true, Hide },
                { QEvent::KeyPress, Qt::Key_O, false, Eat }, { QEvent::KeyPress, Qt::Key_O, false, Pass } } },
        RuleCase { "ShortcutCheckThenAnotherKey",
            { { QEvent::ShortcutOverride, Qt::Key_O, true, Hide },
                { QEvent::KeyPress, Qt::Key_P, false, Pass } } },
        RuleCase { "LeftClick", { { QEvent::MouseButtonPress, Qt::LeftButton, true, Hide } } },
        RuleCase { "MiddleClick", { { QEvent::MouseButtonPress, Qt::MiddleButton, true, Hide } } },
        RuleCase {
            "TitleBarClick", { { QEvent::NonClientAreaMouseButtonPress, Qt::LeftButton, true, Hide } } },
        RuleCase { "RightClickThenItsMenu",
            { { QEvent::MouseButtonPress, Qt::RightButton, true, Hide },
                { QEvent::ContextMenu, 0, false, Eat },
                { QEvent::MouseButtonRelease, Qt::RightButton, false, Pass },
                { QEvent::ContextMenu, 0, false, Pass } } },
        RuleCase { "RightReleaseEndsTheWaitForAMenu",
            { { QEvent::MouseButtonPress, Qt::RightButton, true, Hide },
                { QEvent::MouseButtonRelease, Qt::RightButton, false, Pass },
                { QEvent::ContextMenu, 0, false, Pass } } },
        RuleCase { "BackButtonPasses", { { QEvent::MouseButtonPress, Qt::BackButton, true, Pass } } },
        RuleCase { "ReleasesAndMovesPass",
            { { QEvent::KeyRelease, Qt::Key_A, true, Pass },
                { QEvent::MouseButtonRelease, Qt::LeftButton, true, Pass },
                { QEvent::MouseMove, Qt::NoButton, true, Pass } } },
        RuleCase { "NothingHidesWithoutASplash",
            { { QEvent::KeyPress, Qt::Key_A, false, Pass },
                { QEvent::ShortcutOverride, Qt::Key_A, false, Pass },
                { QEvent::MouseButtonPress, Qt::LeftButton, false, Pass },
                { QEvent::ContextMenu, 0, false, Pass } } }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the window -----------------------------------------------------------------

class MenuCounter : public QWidget
{
public:
    // Counts context menus that reach the widget, so a swallowed menu leaves it unchanged.
    int menus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        ++menus;
        e->accept();
    }
};

class Recorder : public QWidget
{
public:
    int hidden = 0;

protected:
    bool event(QEvent* e) override
    {
        // The hidden notice arrives as a custom event on the window set with SetMainWindow; the
        // count shows how often the splash hid.
        if (e->type() == static_cast<QEvent::Type>(CWindowMessage::WM_SPLASH_HIDDEN)) {
            ++hidden;
            return true;
        }
        return QWidget::event(e);
    }
};

// Runs the event loop until `done` or a generous limit; the limit only stops a broken test.
template <typename F> bool WaitFor(F done)
{
    QElapsedTimer t;
    t.start();
    // qWait runs the event loop for 5 ms per round, so timers and posted events are handled while
    // waiting.
    while (!done() && t.elapsed() < 10000)
        QTest::qWait(5);
    return done();
}

class SplashWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Splash settings are static and outlive the fixture, so each is set here and restored in
        // TearDown.
        CSplash::EnableSplashScreen(true);
        CSplash::SetBitmapResource(MakeBitmap(64, 48, 24, 0, 0));
        // Ten minutes: no splash here hides by time unless the test sets a shorter timeout.
        CSplash::SetTimeout(600000);
        CWindowMessage::SetMainWindow(&main);
        layout = new QVBoxLayout(&main);
        field = new QLineEdit(&main);
        button = new QPushButton(QStringLiteral("Go"), &main);
        menuArea = new MenuCounter;
        menuArea->setMinimumHeight(40);
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addWidget(menuArea);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        main.resize(300, 200);
        main.show();
        QApplication::setActiveWindow(&main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        // Keys typed in the tests go to the focused field.
        field->setFocus();
    }

    void TearDown() override
    {
        // A splash still up is hidden, and deferred deletes are run so its window is gone before
        // the next test shows one.
        if (CSplash* s = CSplash::Current())
            s->HideSplashScreen();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CWindowMessage::SetMainWindow(nullptr);
        CSplash::EnableSplashScreen(false);
        CSplash::SetTimeout(CSplash::kDefaultTimeoutMs);
    }

    // The offscreen platform activates every window it shows; a desktop leaves
    // the activation with the main window, as the splash window asks.
    bool Show()
    {
        if (!CSplash::ShowSplashScreen(&main))
            return false;
        QApplication::setActiveWindow(&main);
        field->setFocus();
        return QTest::qWaitForWindowActive(&main);
    }

    bool Gone()
    {
        // Delivers posted events, including the hidden notice, before checking; exactly one notice
        // is required, so a second hide also fails.
        QApplication::sendPostedEvents();
        return CSplash::Current() == nullptr && main.hidden == 1;
    }

    Recorder main;
    QVBoxLayout* layout = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    MenuCounter* menuArea = nullptr;
    int clicks = 0;
};

TEST_F(SplashWindow, ShowsTheBitmapOverTheMainWindow)
{
    ASSERT_TRUE(CSplash::ShowSplashScreen(&main));
    CSplash* splash = CSplash::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    // The window takes the bitmap's size and is centred on main's frame; its first pixel is the
    // 0x40 grey MakeBitmap wrote.
    EXPECT_EQ(splash->size(), QSize(64, 48));
    EXPECT_EQ(splash->GetBitmap().pixel(0, 0), qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(splash->geometry().center(), main.frameGeometry().center());
    // A 24-bit bitmap has no table of its own: the halftone palette stands in.
    EXPECT_TRUE(splash->UsesHalftonePalette());
    EXPECT_TRUE(splash->GetPalette().isEmpty());
    // One at a time.
    EXPECT_FALSE(CSplash::ShowSplashScreen(&main));
    EXPECT_EQ(CSplash::Current(), splash);
}

TEST_F(SplashWindow, HidesWhenItsTimeIsUp)
{
    // 20 ms expires well inside WaitFor's limit; nothing is typed, so only the timer can hide it.
    CSplash::SetTimeout(20);
    ASSERT_TRUE(CSplash::ShowSplashScreen(&main));
    EXPECT_TRUE(WaitFor([&] { return Gone(); }));
    EXPECT_EQ(main.hidden, 1);
}

TEST_F(SplashWindow, FirstKeyHidesItAndIsSwallowed)
{
    ASSERT_TRUE(Show());
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_TRUE(Gone());
    // The first key both hid the splash and was swallowed, so nothing was typed; the next key
    // types normally and sends no second notice.
    EXPECT_EQ(field->text(), QString());
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), QStringLiteral("b"));
    EXPECT_EQ(main.hidden, 1);
}

TEST_F(SplashWindow, FirstKeyFiresNoShortcut)
{
    int fired = 0;
    // A key of its own: with a modifier, the modifier's press is the first key.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), &main);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    ASSERT_TRUE(Show());
    // The shortcut check for F5 hides the splash and the press that follows is swallowed, so the
    // shortcut fires only on the second press.
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(fired, 0);
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(fired, 1);
}

TEST_F(SplashWindow, FirstClickHidesItAndIsSwallowed)
{
    ASSERT_TRUE(Show());
    // The first press hides the splash and is swallowed, so the button records no click until the
    // second one.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// The desktop follows a right press with a context-menu request (QTest does
// not make one, so the test sends it as the platform would).
void RightClickWithMenu(QWidget* w)
{
    QTest::mousePress(w, Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, w->rect().center(), w->mapToGlobal(w->rect().center()));
    QApplication::sendEvent(w, &menu);
    QTest::mouseRelease(w, Qt::RightButton);
}

TEST_F(SplashWindow, FirstRightClickOpensNoMenu)
{
    ASSERT_TRUE(Show());
    // The right press hides the splash and the menu request after it is swallowed; the second
    // right click opens a menu as usual.
    RightClickWithMenu(menuArea);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(menuArea->menus, 0);
    RightClickWithMenu(menuArea);
    EXPECT_EQ(menuArea->menus, 1);
}

TEST_F(SplashWindow, ClickOnTheSplashItselfHidesIt)
{
    ASSERT_TRUE(CSplash::ShowSplashScreen(&main));
    // A click on the splash window itself also hides it, and main still gets its notice, as Gone
    // requires.
    QTest::mouseClick(CSplash::Current(), Qt::RightButton);
    EXPECT_TRUE(Gone());
}

TEST_F(SplashWindow, NoneWhenDisabledOrTheBitmapIsDamaged)
{
    CSplash::EnableSplashScreen(false);
    EXPECT_FALSE(CSplash::ShowSplashScreen(&main));
    EXPECT_EQ(CSplash::Current(), nullptr);

    CSplash::EnableSplashScreen(true);
    const QByteArray good = MakeBitmap(64, 48, 24, 0, 0);
    // Damaged inputs: empty, one byte short of the stated size, and cut to 30 bytes, which ends
    // inside the info header.
    for (const QByteArray& bad : { QByteArray(), good.left(good.size() - 1), good.left(30) }) {
        CSplash::SetBitmapResource(bad);
        EXPECT_FALSE(CSplash::ShowSplashScreen(&main));
        EXPECT_EQ(CSplash::Current(), nullptr);
    }
    // Input goes through as usual.
    QTest::keyClick(field, Qt::Key_A);
    // With no splash shown, the key reaches the field and no notice is sent.
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_EQ(main.hidden, 0);
}

// A bitmap shape plus the expected outcome: whether the halftone palette stands in, and how many
// table entries are reported.
struct PaletteCase
{
    const char* name;
    int bits;
    DWORD colorsUsed;
    int tableEntries;
    bool halftone;
    int paletteSize;
};

void PrintTo(const PaletteCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplashPalette : public SplashWindow, public ::testing::WithParamInterface<PaletteCase>
{
};

TEST_P(SplashPalette, ComesFromTheColourTable)
{
    const PaletteCase& c = GetParam();
    // 8 by 4 pixels is enough, since the palette comes from the table, not the pixels.
    CSplash::SetBitmapResource(MakeBitmap(8, 4, c.bits, c.colorsUsed, c.tableEntries));
    ASSERT_TRUE(CSplash::ShowSplashScreen(&main));
    EXPECT_EQ(CSplash::Current()->UsesHalftonePalette(), c.halftone);
    const QList<QRgb> palette = CSplash::Current()->GetPalette();
    ASSERT_EQ(palette.size(), c.paletteSize);
    // The grey ramp makes the first entry black and the last white whenever there are at least
    // two.
    if (c.paletteSize > 1) {
        EXPECT_EQ(palette.front(), qRgb(0, 0, 0));
        EXPECT_EQ(palette.back(), qRgb(255, 255, 255));
    }
}

// colorsUsed 3 at 8 bits gives a 3-entry palette. At 24 bits a stated table replaces the halftone,
// and without one, at 24 or 32 bits, the halftone is used and no entries are reported.
INSTANTIATE_TEST_SUITE_P(Table, SplashPalette,
    ::testing::Values(PaletteCase { "EightBitsFullTable", 8, 0, 256, false, 256 },
        PaletteCase { "EightBitsStatedTable", 8, 3, 3, false, 3 },
        PaletteCase { "FourBitsFullTable", 4, 0, 16, false, 16 }, PaletteCase { "OneBit", 1, 0, 2, false, 2 },
        PaletteCase { "TwentyFourBits", 24, 0, 0, true, 0 },
        PaletteCase { "TwentyFourBitsWithATable", 24, 16, 16, false, 16 },
        PaletteCase { "ThirtyTwoBits", 32, 0, 0, true, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

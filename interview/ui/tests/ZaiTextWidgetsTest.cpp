// Tests of the text-answer widgets: typing and on-screen keys in the field, the keyboard, the language bar,
// the text question's builder and check, and the touch-keyboard launcher.
#include "interview/ui/ZaiKeyboard.h"
#include "interview/ui/ZaiLangBar.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/ZaiTextEdit.h"
#include "interview/ui/ZaiTextResponses.h"
#include "interview/ui/ZaiTipLauncher.h"

#include "common/VekIntData.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ZicResponseItems.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "platform/ui/InputMethod.h"
#include "platform/ui/KeyboardLayout.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the beeps every test makes.
class BeepCounter
{
public:
    // Installs a counting beep handler and keeps the previous one. The destructor restores it, so
    // counting lasts only as long as the object.
    BeepCounter()
    {
        m_previous = ZaiSetBeepHandler([this] { ++m_nBeeps; });
    }
    ~BeepCounter() { ZaiSetBeepHandler(std::move(m_previous)); }
    int Count() const { return m_nBeeps; }

private:
    int m_nBeeps = 0;
    // The previous handler is moved back in when the counter is destroyed.
    std::function<void()> m_previous;
};

// Stands for the screen: records 0x7C22 and commands.
class ScreenRecorder : public QWidget
{
public:
    // The two parameters of one response-changed message. In these tests wParam is 1 while a
    // required answer is there and 0 while it is not.
    struct Changed
    {
        qintptr wParam;
        qintptr lParam;
    };
    std::vector<Changed> changes;
    std::vector<UINT> commands;
    std::vector<int> messages;

protected:
    // Commands are recorded by id and parameter messages by number; response-changed messages also
    // keep their parameters. Both kinds are marked handled, and every other event goes on to
    // QWidget::event.
    bool event(QEvent* pEvent) override
    {
        if (auto* p = dynamic_cast<CWindowMessage*>(pEvent)) {
            if (p->IsCommand()) {
                commands.push_back(p->CommandId());
                return true;
            }
            if (auto* q = dynamic_cast<CZaiParamMessage*>(p)) {
                messages.push_back(q->Message());
                if (q->Message() == ZAI_MSG_RESPONSE_CHANGED)
                    changes.push_back({ q->IntWParam(), q->IntLParam() });
                return true;
            }
        }
        return QWidget::event(pEvent);
    }
};

// Sends one KeyPress straight to the widget with strText as its text and no release, so the field
// sees exactly this text, lone surrogates included. The key code defaults to unknown, so the text
// alone is judged.
void Type(QWidget* pWidget, const QString& strText, Qt::Key key = Qt::Key_unknown)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, strText);
    QApplication::sendEvent(pWidget, &press);
}

// Builds the string for one code point: a single unit up to FFFF and a surrogate pair above it, so
// 0x1F600 gives two units.
QString Ucs4(char32_t ch)
{
    return QString::fromUcs4(&ch, 1);
}

class TextEditTest : public testing::Test
{
protected:
    // The edit is a child of m_screen, which deletes it. SetScreen makes its commands and messages
    // go to the recorder. Required is set so that blank-only text counts as missing.
    void SetUp() override
    {
        m_screen.resize(400, 200);
        m_pEdit = new CZaiTextEdit(&m_screen);
        m_pEdit->setGeometry(10, 10, 300, 30);
        m_pEdit->SetScreen(&m_screen);
        m_pEdit->SetRequired(true);
        m_screen.show();
        m_pEdit->setFocus();
    }

    // Declared first so it is destroyed last: the previous beep handler comes back only after the
    // screen and its edit are gone.
    BeepCounter m_beeps;
    ScreenRecorder m_screen;
    CZaiTextEdit* m_pEdit = nullptr;
};

TEST_F(TextEditTest, SymbolBeepsAndFullWidthLetterIsTyped)
{
    Type(m_pEdit, QStringLiteral("a"), Qt::Key_A);
    // U+2600 and U+27BF lie in the refused symbol ranges, giving two beeps, while the fullwidth A
    // (U+FF21) is typed.
    Type(m_pEdit, Ucs4(0x2600));
    Type(m_pEdit, Ucs4(0x27BF));
    EXPECT_EQ(m_beeps.Count(), 2);
    Type(m_pEdit, Ucs4(0xFF21));
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("a\uFF21"));
    EXPECT_EQ(m_beeps.Count(), 2);
}

TEST_F(TextEditTest, CharactersWrittenWithSurrogatesAreRefusedWithABeep)
{
    Type(m_pEdit, QStringLiteral("a"), Qt::Key_A);
    // An emoji and a CJK ideograph outside the BMP are refused whole, as is a lone half.
    Type(m_pEdit, Ucs4(0x1F600));
    // Each character is refused whole, and so is the lone high surrogate, for three beeps.
    Type(m_pEdit, Ucs4(0x20000));
    Type(m_pEdit, QString(QChar(0xD840)));
    EXPECT_EQ(m_beeps.Count(), 3);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("a"));
    // The on-screen keys and a composed text refuse them too.
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, 0x1F600, 0);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("b") + Ucs4(0x1F600) + QStringLiteral("c"));
    QCoreApplication::sendEvent(m_pEdit, &composed);
    EXPECT_EQ(m_beeps.Count(), 5);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("abc"));
}

TEST_F(TextEditTest, EnterIsTheScreensOkAndOtherControlCharactersBeep)
{
    // Enter is not inserted; it reaches the screen as the kIdOk command.
    Type(m_pEdit, QStringLiteral("\r"), Qt::Key_Return);
    ASSERT_EQ(m_screen.commands.size(), 1u);
    EXPECT_EQ(m_screen.commands[0], CZaiTextEdit::kIdOk);
    // Ctrl+V arrives as control character 0x16, which beeps, and nothing is pasted.
    Type(m_pEdit, QStringLiteral("\x16"), Qt::Key_V);
    EXPECT_EQ(m_beeps.Count(), 1);
    EXPECT_TRUE(m_pEdit->text().isEmpty());
}

TEST_F(TextEditTest, EveryChangeTellsTheScreenWhetherARequiredAnswerIsThere)
{
    // Each change sends one response-changed message. The blank gives 0 because a required text
    // that trims to empty is missing; "x" gives 1; clearing gives 0 again.
    Type(m_pEdit, QStringLiteral(" "), Qt::Key_Space);
    Type(m_pEdit, QStringLiteral("x"), Qt::Key_X);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_CLEAR, 0, 0);
    ASSERT_EQ(m_screen.changes.size(), 3u);
    EXPECT_EQ(m_screen.changes[0].wParam, 0); // blanks only
    EXPECT_EQ(m_screen.changes[1].wParam, 1);
    EXPECT_EQ(m_screen.changes[2].wParam, 0);

    // Once the answer is not required, even a blank counts as an answer and gives 1.
    m_pEdit->SetRequired(false);
    Type(m_pEdit, QStringLiteral(" "), Qt::Key_Space);
    EXPECT_EQ(m_screen.changes.back().wParam, 1);
}

TEST_F(TextEditTest, KeyMessagesTypeEraseAndClear)
{
    // Message keys insert at the cursor, so H, i and a blank give "Hi ". The refused 0x20000 below
    // adds one beep.
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, 'H', 0);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, 'i', 0);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_BLANK, 0, 0);
    // A key outside the Basic Multilingual Plane is refused like any surrogate.
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, 0x20000, 0);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("Hi "));
    EXPECT_EQ(m_beeps.Count(), 1);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_BACKSPACE, 0, 0);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("Hi"));
    // The selection goes first.
    m_pEdit->setSelection(0, 1);
    // With "H" selected, Backspace removes only the selection and leaves "i".
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_BACKSPACE, 0, 0);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("i"));
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_CLEAR, 0, 0);
    EXPECT_TRUE(m_pEdit->text().isEmpty());
    // Neither Backspace nor Clear beeps; the count stays at the 1 from the refused 0x20000.
    EXPECT_EQ(m_beeps.Count(), 1);
}

TEST_F(TextEditTest, FullFieldBeepsUnlessTheKeyReplacesASelection)
{
    // With room for two characters, the third key by message and the fourth by keyboard each beep:
    // two beeps, and the text stays "ab".
    m_pEdit->setMaxLength(2);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, 'a', 0);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, 'b', 0);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, 'c', 0);
    Type(m_pEdit, QStringLiteral("d"), Qt::Key_D);
    EXPECT_EQ(m_beeps.Count(), 2);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("ab"));
    // The selection from index 1 with length 1 covers "b", so "z" replaces it, the length stays at
    // 2 and nothing beeps.
    m_pEdit->setSelection(1, 1);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, 'z', 0);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("az"));
    EXPECT_EQ(m_beeps.Count(), 2);
}

TEST_F(TextEditTest, LettersAndDigitsOnlyRefusesSignsFromKeysAndTyping)
{
    // "7" and "b" pass, while the blank, "-" and "+" beep: three beeps and "7b".
    m_pEdit->SetAlnumOnly(true);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, '7', 0);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_BLANK, 0, 0);
    CZaiParamMessage::Send(m_pEdit, ZAI_MSG_TYPE_CHAR, '-', 0);
    Type(m_pEdit, QStringLiteral("+"), Qt::Key_Plus);
    Type(m_pEdit, QStringLiteral("b"), Qt::Key_B);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("7b"));
    EXPECT_EQ(m_beeps.Count(), 3);
}

TEST_F(TextEditTest, ComposedTextIsFilteredCharacterByCharacter)
{
    QInputMethodEvent commit;
    // The committed text is filtered one character at a time. U+2602 falls in a refused range and
    // is dropped with one beep, while 日 is kept.
    commit.setCommitString(QStringLiteral("a") + Ucs4(0x2602) + QStringLiteral("\u65E5"));
    QApplication::sendEvent(m_pEdit, &commit);
    EXPECT_EQ(m_pEdit->text(), QStringLiteral("a\u65E5"));
    EXPECT_EQ(m_beeps.Count(), 1);
}

// Each of the six items carries its own number in its colours, so the palette shows which one was
// read: text 4,0,0 and base 0,4,0 come from item 4.
TEST(ZaiTextEdit, ColoursComeFromColourItemFour)
{
    std::vector<CColorRefItem> colors;
    for (DWORD i = 0; i < 6; ++i)
        colors.emplace_back(i, RGB(i, 0, 0), RGB(0, i, 0));
    CZaiTextEdit edit;
    edit.SetColors(colors);
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(4, 0, 0));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0, 4, 0));
}

// ---- the keyboard ----

tagINTERVIEW Settings()
{
    // 26 letters and two blanks make 28 keys, and the blanks hide keys 26 and 27. There are 28
    // signs as well, so after shifting, key 27 shows ">".
    tagINTERVIEW s;
    s.strKeyboardLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ  ");
    s.strKeyboardSigns = QStringLiteral("1234567890-.,;:?!/'+()*%$#<>");
    s.strClear = QStringLiteral("Clear");
    s.strBack = QStringLiteral("Back");
    s.strAlt = QStringLiteral("Alt");
    s.strOpenKeyboard = QStringLiteral("Open Keyboard");
    return s;
}

// The screen is both the parent and the target, so the recorder sees every command and message the
// controls send.
ZaiResponseContext Context(QWidget* pScreen, const tagINTERVIEW& settings, DWORD dwFlags = 0)
{
    ZaiResponseContext ctx;
    ctx.pParent = pScreen;
    ctx.pTarget = pScreen;
    ctx.rcResponse = QRect(10, 100, 780, 420); // unit 60, key height (420 - 60) / 6 = 60
    ctx.settings = settings;
    ctx.answerFont = QFont(QStringLiteral("DejaVu Sans"), 14);
    ctx.dwItemFlags = dwFlags;
    return ctx;
}

// The tests change dwAnswerLcid and bSelfInterview from these values to get an input-method bar.
ZaiTextSetup TextSetup()
{
    ZaiTextSetup setup;
    setup.dwAnswerLcid = 1033;
    setup.keypadFont = QFont(QStringLiteral("DejaVu Sans"), 12);
    setup.nDpiY = 96;
    return setup;
}

CZicTextItems TextItems(UINT nChars = 20)
{
    CZicTextItems items;
    items.m_nDisplayChars = nChars;
    return items;
}

QString ShotFolder()
{
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    return strFolder;
}

TEST(ZaiTextResponses, OnScreenKeysFollowTheLayoutAndTypeIntoTheField)
{
    BeepCounter beeps;
    ScreenRecorder screen;
    screen.resize(800, 600);
    const ZaiTextControls c = AddTextResponses(Context(&screen, Settings()), TextItems(), TextSetup());
    screen.show();
    ASSERT_NE(c.pEdit, nullptr);
    ASSERT_NE(c.pKeyboard, nullptr);
    EXPECT_EQ(c.pBar, nullptr);
    EXPECT_EQ(c.controls.pFocus, c.pEdit);
    // The keys are 60 pixels square in rows of seven, 90 pixels apart: key n sits at column n % 7
    // and row n / 7, so key 9 is at column 2, row 1 and key 27 at column 6, row 3. Four rows of 90
    // put the field's top at 100 + 360.
    ASSERT_EQ(c.pKeyboard->Keys().size(), 28u);
    EXPECT_EQ(c.controls.elements.size(), 32u); // 28 keys, Clear, Back, Alt, Space

    const auto& keys = c.pKeyboard->Keys();
    EXPECT_EQ(keys[0]->geometry(), QRect(10, 100, 60, 60));
    EXPECT_EQ(keys[9]->geometry(), QRect(10 + 2 * 90, 100 + 90, 60, 60));
    EXPECT_EQ(keys[27]->geometry(), QRect(10 + 6 * 90, 100 + 3 * 90, 60, 60));
    EXPECT_EQ(c.pKeyboard->Side(ZaiSideKey::Clear)->geometry(), QRect(10 + 660, 100, 120, 60));
    EXPECT_EQ(c.pKeyboard->Side(ZaiSideKey::Space)->geometry(), QRect(10 + 660, 100 + 270, 120, 60));
    EXPECT_EQ(c.pEdit->geometry().top(), 100 + 360);
    // Key 25, "Z", is shown, while key 26 holds a blank and is hidden.
    EXPECT_FALSE(keys[25]->isHidden());
    EXPECT_TRUE(keys[26]->isHidden());
    // One font for every key, the smallest fitted.
    for (CZaiTextButton* pKey : c.pKeyboard->AllButtons())
        EXPECT_EQ(pKey->GetFontHeight(), c.pKeyboard->FontHeight());

    QTest::mouseClick(keys[7], Qt::LeftButton); // H
    QTest::mouseClick(keys[8], Qt::LeftButton); // I
    QTest::mouseClick(c.pKeyboard->Side(ZaiSideKey::Space), Qt::LeftButton);
    EXPECT_EQ(c.pEdit->text(), QStringLiteral("HI "));
    QTest::mouseClick(c.pKeyboard->Side(ZaiSideKey::Backspace), Qt::LeftButton);
    EXPECT_EQ(c.pEdit->text(), QStringLiteral("HI"));
    // Clicking keys leaves the focus in the field.
    EXPECT_EQ(screen.focusWidget(), c.pEdit);

    // Alt goes to the screen, which shifts the keys.
    QTest::mouseClick(c.pKeyboard->Side(ZaiSideKey::Shift), Qt::LeftButton);
    ASSERT_FALSE(screen.messages.empty());
    EXPECT_EQ(screen.messages.back(), ZAI_MSG_SHIFT_KEYS);
    c.pKeyboard->ShiftKeys();
    EXPECT_EQ(keys[0]->GetLabel(), QStringLiteral("1"));
    EXPECT_FALSE(keys[27]->isHidden()); // ">"
    // After shifting, key 10 carries the eleventh sign, "-".
    QTest::mouseClick(keys[10], Qt::LeftButton); // "-"
    EXPECT_EQ(c.pEdit->text(), QStringLiteral("HI-"));
    QTest::mouseClick(c.pKeyboard->Side(ZaiSideKey::Clear), Qt::LeftButton);
    EXPECT_TRUE(c.pEdit->text().isEmpty());
    // None of these clicks beeped.
    EXPECT_EQ(beeps.Count(), 0);

    // Pending paint events are handled before the grab, so the picture shows the final state.
    QApplication::processEvents();
    EXPECT_TRUE(screen.grab().toImage().save(ShotFolder() + QStringLiteral("/text_keyboard.png")));
}

TEST(ZaiTextResponses, ShiftIsHiddenWhenTheSecondKeyTextIsEmpty)
{
    ScreenRecorder screen;
    tagINTERVIEW s = Settings();
    // With no second key text, Alt is hidden while Space stays shown.
    s.strKeyboardSigns.clear();
    const ZaiTextControls c = AddTextResponses(Context(&screen, s), TextItems(), TextSetup());
    screen.show();
    CZaiTextButton* pShift = c.pKeyboard->Side(ZaiSideKey::Shift);
    ASSERT_NE(pShift, nullptr);
    EXPECT_TRUE(pShift->isHidden());
    EXPECT_FALSE(c.pKeyboard->Side(ZaiSideKey::Space)->isHidden());
}

TEST(ZaiTextResponses, TouchKeyboardSettingHasTheOpenKeyAndNoCharacterKeys)
{
    ScreenRecorder screen;
    ZaiTextSetup setup = TextSetup();
    // The touch setting builds no character keys, only the open key, so the field sits at the top
    // of the response area, 100.
    setup.nKeyboardSetting = ZAI_KEYBOARD_TOUCH;
    const ZaiTextControls c = AddTextResponses(Context(&screen, Settings()), TextItems(), setup);
    screen.show();
    EXPECT_TRUE(c.pKeyboard->Keys().empty());
    CZaiTextButton* pOpen = c.pKeyboard->Side(ZaiSideKey::OpenKeyboard);
    ASSERT_NE(pOpen, nullptr);
    EXPECT_EQ(pOpen->GetLabel(), QStringLiteral("Open Keyboard"));
    EXPECT_EQ(c.pEdit->geometry().top(), 100);
    // The click only sends ZAI_MSG_OPEN_KEYBOARD to the screen.
    QTest::mouseClick(pOpen, Qt::LeftButton);
    ASSERT_FALSE(screen.messages.empty());
    EXPECT_EQ(screen.messages.back(), ZAI_MSG_OPEN_KEYBOARD);
}

TEST(ZaiTextResponses, FieldTakesTheItemsFlagsAndTheRecordedAnswer)
{
    ScreenRecorder screen;
    ZaiTextSetup setup = TextSetup();
    setup.strRecorded = QStringLiteral("secret");
    setup.nTextLimit = 8;
    // Password display, letters and digits only, and empty allowed (so not required) come from the
    // item flags. nTextLimit becomes maxLength, and the recorded answer becomes the text.
    const ZaiTextControls c = AddTextResponses(
        Context(&screen, Settings(), ZAI_TEXT_PASSWORD | ZAI_TEXT_ALNUM_ONLY | ZAI_TEXT_EMPTY_ALLOWED),
        TextItems(), setup);
    EXPECT_EQ(c.pEdit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(c.pEdit->IsAlnumOnly());
    EXPECT_FALSE(c.pEdit->IsRequired());
    EXPECT_EQ(c.pEdit->maxLength(), 8);
    EXPECT_EQ(c.pEdit->text(), QStringLiteral("secret"));
    // Showing the recorded answer is not a change.
    EXPECT_TRUE(screen.changes.empty());
}

TEST(ZaiTextResponses, JapaneseFieldHasThreeBarButtonsThatAForeignInputLanguageDisables)
{
    // The fake desktop offers the IBus engine anthy, and ScopedDesktop makes it the desktop for
    // this scope. With 1041 and bSelfInterview, the builder makes the input-method edit and a
    // three-button bar.
    platform::im::FakeDesktop desktop;
    desktop.SetIbus({ QStringLiteral("anthy") });
    platform::im::ScopedDesktop scoped(&desktop);
    ScreenRecorder screen;
    ZaiTextSetup setup = TextSetup();
    setup.dwAnswerLcid = 1041;
    setup.bSelfInterview = true;
    const ZaiTextControls c = AddTextResponses(Context(&screen, Settings()), TextItems(), setup);
    screen.show();
    auto* pIme = qobject_cast<CZaiImeEdit*>(c.pEdit);
    ASSERT_NE(pIme, nullptr);
    ASSERT_NE(c.pBar, nullptr);
    ASSERT_EQ(c.pBar->ButtonCount(), 3);
    EXPECT_EQ(c.pBar->ButtonId(0), ZAI_IME_ALPHANUMERIC);
    EXPECT_EQ(c.pBar->ButtonId(2), ZAI_IME_KATAKANA);
    EXPECT_TRUE(c.pBar->AreButtonsEnabled());
    // The bar starts with the native button checked.
    EXPECT_EQ(c.pBar->CheckedId(), static_cast<int>(ZAI_IME_NATIVE));
    EXPECT_FALSE(c.pBar->LocaleText().isEmpty());

    // The alphanumeric button asks for Latin input through the hints. Katakana clears the hints
    // and sets all three state fields.
    c.pBar->Button(ZAI_IME_ALPHANUMERIC)->trigger();
    EXPECT_EQ(c.pBar->CheckedId(), static_cast<int>(ZAI_IME_ALPHANUMERIC));
    EXPECT_EQ(pIme->inputMethodHints(), Qt::ImhPreferLatin);
    c.pBar->Button(ZAI_IME_KATAKANA)->trigger();
    EXPECT_EQ(pIme->inputMethodHints(), Qt::ImhNone);
    EXPECT_EQ(pIme->State(), (ZaiImeState { true, true, true }));

    // An input language other than the answer's marks the input as foreign and disables the
    // buttons; the answer's own language enables them again.
    pIme->OnInputLanguageChange(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(pIme->IsForeignInput());
    EXPECT_FALSE(c.pBar->AreButtonsEnabled());
    pIme->OnInputLanguageChange(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_TRUE(c.pBar->AreButtonsEnabled());
}

TEST(ZaiTextResponses, EachBarButtonAsksTheDesktopForItsEngineAndModeOrKeyboardGroup)
{
    struct Row
    {
        DWORD lcid;
        bool bIbus;
        // What each button, from the first, asks for.
        std::vector<QStringList> calls;
    };
    // With IBus, the Japanese buttons switch to anthy and set its input mode, while the two-button
    // languages switch to the us keyboard engine or their own engine. Without IBus, the buttons
    // pick a group by its index in the layout list, so both Japanese native and katakana give
    // group 1.
    const std::vector<Row> rows = {
        { 1041, true,
            { { "engine anthy", "property InputMode.Latin" },
                { "engine anthy", "property InputMode.Hiragana" },
                { "engine anthy", "property InputMode.Katakana" } } },
        { 1042, true, { { "engine xkb:us::eng" }, { "engine hangul" } } },
        { 2052, true, { { "engine xkb:us::eng" }, { "engine libpinyin" } } },
        { 1028, true, { { "engine xkb:us::eng" }, { "engine chewing" } } },
        // Without IBus the keyboard groups "us,jp,kr,cn,tw" are switched.
        { 1041, false, { { "group 0" }, { "group 1" }, { "group 1" } } },
        { 1042, false, { { "group 0" }, { "group 2" } } },
        { 2052, false, { { "group 0" }, { "group 3" } } },
        { 1028, false, { { "group 0" }, { "group 4" } } },
    };
    for (const Row& row : rows) {
        platform::im::FakeDesktop desktop;
        if (row.bIbus) {
            desktop.SetIbus({ QStringLiteral("anthy"), QStringLiteral("hangul"), QStringLiteral("libpinyin"),
                QStringLiteral("chewing") });
        } else {
            desktop.SetLayouts({ QStringLiteral("us"), QStringLiteral("jp"), QStringLiteral("kr"),
                QStringLiteral("cn"), QStringLiteral("tw") });
        }
        platform::im::ScopedDesktop scoped(&desktop);
        ScreenRecorder screen;
        ZaiTextSetup setup = TextSetup();
        setup.dwAnswerLcid = row.lcid;
        setup.bSelfInterview = true;
        const ZaiTextControls c = AddTextResponses(Context(&screen, Settings()), TextItems(), setup);
        ASSERT_NE(c.pBar, nullptr) << row.lcid;
        ASSERT_EQ(c.pBar->ButtonCount(), static_cast<int>(row.calls.size())) << row.lcid;
        EXPECT_TRUE(c.pBar->AreButtonsEnabled()) << row.lcid;
        for (int i = 0; i < c.pBar->ButtonCount(); ++i) {
            // Calls are cleared before each button so the comparison sees only that button's
            // requests.
            desktop.ClearCalls();
            c.pBar->Button(c.pBar->ButtonId(i))->trigger();
            EXPECT_EQ(desktop.Calls(), row.calls[static_cast<std::size_t>(i)])
                << row.lcid << (row.bIbus ? " IBus" : " groups") << " button " << i << ": "
                << desktop.Calls().join(QStringLiteral("; ")).toStdString();
            // The triggered button becomes the checked one.
            EXPECT_EQ(c.pBar->CheckedId(), static_cast<int>(c.pBar->ButtonId(i))) << row.lcid << " " << i;
        }
    }
}

TEST(ZaiTextResponses, WithoutIbusOrKeyboardGroupsTheBarsButtonsStayDisabled)
{
    // A fake desktop with neither IBus nor keyboard groups still gets a bar, but its buttons stay
    // disabled.
    platform::im::FakeDesktop desktop;
    platform::im::ScopedDesktop scoped(&desktop);
    ScreenRecorder screen;
    ZaiTextSetup setup = TextSetup();
    setup.dwAnswerLcid = 1041;
    setup.bSelfInterview = true;
    const ZaiTextControls c = AddTextResponses(Context(&screen, Settings()), TextItems(), setup);
    screen.show();
    auto* pIme = qobject_cast<CZaiImeEdit*>(c.pEdit);
    ASSERT_NE(pIme, nullptr);
    ASSERT_NE(c.pBar, nullptr);
    EXPECT_EQ(c.pBar->ButtonCount(), 3);
    EXPECT_FALSE(c.pBar->AreButtonsEnabled());
    // The answer's own input language does not bring them back.
    pIme->OnInputLanguageChange(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_FALSE(c.pBar->AreButtonsEnabled());
    // The field still takes its answer.
    EXPECT_TRUE(pIme->TypeChar(U'\u3042'));
    // Typing works without any desktop call.
    EXPECT_EQ(pIme->text(), QStringLiteral("\u3042"));
    EXPECT_TRUE(desktop.Calls().isEmpty());
}

TEST(ZaiTextResponses, KoreanAndChineseFieldsHaveTwoButtonsAndPersonalInterviewsNone)
{
    // Only the button count is checked here, with no fake desktop installed.
    for (DWORD lcid : { 1042u, 2052u, 1028u }) {
        ScreenRecorder screen;
        ZaiTextSetup setup = TextSetup();
        setup.dwAnswerLcid = lcid;
        setup.bSelfInterview = true;
        const ZaiTextControls c = AddTextResponses(Context(&screen, Settings()), TextItems(), setup);
        ASSERT_NE(c.pBar, nullptr) << lcid;
        EXPECT_EQ(c.pBar->ButtonCount(), 2) << lcid;
    }
    // Without bSelfInterview there is no bar, and the field is a plain edit, so the cast gives
    // null.
    ScreenRecorder screen;
    ZaiTextSetup setup = TextSetup();
    setup.dwAnswerLcid = 1041;
    const ZaiTextControls c = AddTextResponses(Context(&screen, Settings()), TextItems(), setup);
    EXPECT_EQ(c.pBar, nullptr);
    EXPECT_EQ(qobject_cast<CZaiImeEdit*>(c.pEdit), nullptr);
}

// ---- the check on Next ----

class TextCheckResponseTest : public testing::Test
{
protected:
    // One text variable is added and the interview started before any check. The edit is a child
    // of the screen but is not given it as its screen.
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        m_pVar = m_dict.AddVar();
        ASSERT_NE(m_pVar, nullptr);
        m_pVar->m_dwFlags = VARFLAG_TEXT;
        m_dict.BeginInterview(1, &m_data, &m_file);
        m_screen.resize(400, 100);
        m_pEdit = new CZaiTextEdit(&m_screen);
        m_screen.show();
    }

    BeepCounter m_beeps;
    platform::MemFile m_file { QByteArray("AAAA") };
    CVekVersDict m_dict;
    CVekIntData m_data;
    CVekVar* m_pVar = nullptr;
    ScreenRecorder m_screen;
    CZaiTextEdit* m_pEdit = nullptr;
};

TEST_F(TextCheckResponseTest, RequiredEmptyTextIsRefusedAndNothingStored)
{
    m_pEdit->setText(QStringLiteral("   "));
    // The arguments after the flags are the distance on success, the variable, the locale id and
    // whether this is Back. The blanks trim to nothing, so the required answer is refused.
    const ZaiTextResult r = CheckTextResponse(m_pEdit, ZAI_TEXT_TRIM, 3, m_pVar, 1033, false);
    EXPECT_EQ(r.nResult, 0);
    EXPECT_TRUE(r.bEmptyRefused);
    EXPECT_FALSE(r.bStored);
    EXPECT_FALSE(m_pVar->IsValueSet());
}

TEST_F(TextCheckResponseTest, FirstOtherCharacterIsSelectedWithABeep)
{
    // The emoji at unit 2 is refused. Its whole surrogate pair is selected, and one beep sounds.
    m_pEdit->setText(QStringLiteral("ab") + Ucs4(0x1F600) + QStringLiteral("c"));
    const ZaiTextResult r = CheckTextResponse(m_pEdit, ZAI_TEXT_ALNUM_ONLY, 3, m_pVar, 1033, false);
    EXPECT_EQ(r.nResult, 0);
    EXPECT_EQ(m_beeps.Count(), 1);
    EXPECT_EQ(m_pEdit->selectionStart(), 2);
    EXPECT_EQ(m_pEdit->selectedText(), Ucs4(0x1F600));
    EXPECT_FALSE(m_pVar->IsValueSet());
}

TEST_F(TextCheckResponseTest, AcceptedTextIsStoredUpperCasedAndTrimmed)
{
    m_pEdit->setText(QStringLiteral("  istanbul "));
    // The Turkish locale id upper-cases "i" to the dotted İ, trimming drops the blanks, and the
    // return is the given distance, 3.
    const ZaiTextResult r
        = CheckTextResponse(m_pEdit, ZAI_TEXT_TRIM | ZAI_TEXT_UPPER, 3, m_pVar, 1055 /* Turkish */, false);
    EXPECT_EQ(r.nResult, 3);
    EXPECT_TRUE(r.bStored);
    EXPECT_EQ(m_pVar->GetDisp(), QStringLiteral("\u0130STANBUL"));
}

TEST_F(TextCheckResponseTest, EmptyTextIsAnAnswerWithFlag400)
{
    // The empty field, with empty allowed, is stored as a set answer, and a distance of 0 is
    // returned as 1.
    const ZaiTextResult r = CheckTextResponse(m_pEdit, ZAI_TEXT_EMPTY_ALLOWED, 0, m_pVar, 1033, false);
    EXPECT_EQ(r.nResult, 1); // no distance: the next item
    EXPECT_TRUE(r.bStored);
    EXPECT_TRUE(m_pVar->IsValueSet());
}

TEST_F(TextCheckResponseTest, BackStoresOnlyATextThatPassesAndNeverBeeps)
{
    // On Back, a text that fails is not stored and does not beep. A text that passes is stored,
    // with a result of 0.
    m_pEdit->setText(QStringLiteral("a-b"));
    ZaiTextResult r = CheckTextResponse(m_pEdit, ZAI_TEXT_ALNUM_ONLY, 3, m_pVar, 1033, true);
    EXPECT_FALSE(r.bStored);
    EXPECT_EQ(m_beeps.Count(), 0);
    m_pEdit->setText(QStringLiteral("ab"));
    r = CheckTextResponse(m_pEdit, ZAI_TEXT_ALNUM_ONLY, 3, m_pVar, 1033, true);
    EXPECT_TRUE(r.bStored);
    EXPECT_EQ(r.nResult, 0);
    EXPECT_EQ(m_pVar->GetDisp(), QStringLiteral("ab"));
}

// ---- the touch keyboard ----

TEST(ZaiTipLauncher, SettingFallsBackToTheOnScreenKeyboardWithoutTheProgram)
{
    // When the program is not found, setting 2 falls back to 0; settings 0 and 1 pass through
    // unchanged.
    EXPECT_EQ(CZaiTipLauncher::KeyboardSetting(2, false), 0);
    EXPECT_EQ(CZaiTipLauncher::KeyboardSetting(2, true), 2);
    EXPECT_EQ(CZaiTipLauncher::KeyboardSetting(1, false), 1);
    EXPECT_EQ(CZaiTipLauncher::KeyboardSetting(0, true), 0);
}

TEST(ZaiTipLauncher, ProgramIsFoundOnThePathOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is set to just the empty temporary folder, so the first search can only fail.
    qputenv("PATH", dir.path().toLocal8Bit());
    CZaiTipLauncher none;
    EXPECT_FALSE(none.FindProgram());
    EXPECT_FALSE(none.IsEnabled());
    EXPECT_FALSE(none.Open());

    QFile program(dir.filePath(QStringLiteral("onboard")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // An executable script named onboard that sleeps 30 seconds, so an opened keyboard stays
    // running until Close.
    program.write("#!/bin/sh\nexec sleep 30\n");
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CZaiTipLauncher found;
    EXPECT_TRUE(found.FindProgram());
    // PATH is restored right after the search, while ProgramPath keeps the full path that was
    // found.
    qputenv("PATH", oldPath);
    EXPECT_TRUE(found.IsEnabled());
    EXPECT_EQ(found.ProgramPath(), dir.filePath(QStringLiteral("onboard")));
    EXPECT_TRUE(found.Open());
    EXPECT_TRUE(found.IsOpen());
    found.Close();
    EXPECT_FALSE(found.IsOpen());
}

TEST(ZaiTipLauncher, OpenCloseAndReopenMark)
{
    CZaiTipLauncher launcher;
    // The launcher starts disabled, so Open starts nothing until SetEnabled(true).
    launcher.SetProgram(QStringLiteral("/bin/sleep"), { QStringLiteral("30") });
    // Not enabled: nothing starts.
    EXPECT_FALSE(launcher.Open());
    launcher.SetEnabled(true);
    ASSERT_TRUE(launcher.Open());
    EXPECT_TRUE(launcher.IsOpen());
    // Opening again closes the first one.
    ASSERT_TRUE(launcher.Open());
    // Closing an open keyboard with true sets the reopen mark, and ClearReopen removes it. Closing
    // with none open leaves the mark unset.
    launcher.Close(true);
    EXPECT_FALSE(launcher.IsOpen());
    EXPECT_TRUE(launcher.IsReopenMarked());
    launcher.ClearReopen();
    EXPECT_FALSE(launcher.IsReopenMarked());
    // A keyboard that is not open is not marked.
    launcher.Close(true);
    EXPECT_FALSE(launcher.IsReopenMarked());
}

TEST(ZaiTipLauncher, FailedStartIsReported)
{
    // The scripted prompt records the messages shown: one warning naming the path, with error code
    // 0.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CZaiTipLauncher launcher;
    launcher.SetProgram(QStringLiteral("/nonexistent/onboard"));
    launcher.SetEnabled(true);
    EXPECT_FALSE(launcher.Open());
    EXPECT_FALSE(launcher.IsOpen());
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text,
        QStringLiteral("Action failed.  Unable to open /nonexistent/onboard Error code: 0"));
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Warning);
}

// On an offscreen session LoadLayout returns false for 1041.
TEST(KeyboardLayoutHook, AnOffscreenScreenSwitchesNoKeyboard)
{
    // The session's own desktop: offscreen there is none to switch.
    EXPECT_FALSE(platform::keyboard::LoadLayout(1041));
}

} // namespace

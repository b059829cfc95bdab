// Tests of the number and pattern answers on screen (offscreen): the keypad and the pattern group built into
// a window, answered by clicks and keys, checked and stored into a bound interview record; screenshots of
// both.
#include "interview/ui/ZaiKeypad.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiNumberResponses.h"
#include "interview/ui/ZaiPattern.h"
#include "interview/ui/ZaiTextButton.h"

#include "common/Block.h"
#include "common/DateItem.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicResponseItems.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Indices of the dictionary variables. SetUp adds kVarCount variables in order, so each enumerator
// is that variable's index. kVarCount counts them and must stay last.
enum : UINT {
    kNum = 0, // 1..100
    kDec, // 1..100, two decimals
    kHour, // 0..23, entered in 12-hour form
    kDate, // combined date of the next three
    kYear,
    kMonth,
    kDay,
    kPattern, // text
    kVarCount
};

// One record for each call of the callback that Box() returns. m_boxes keeps them in call order so
// tests can read the buttons, picture and message of each box.
struct BoxCall
{
    int nButtons = 0;
    UINT nPicture = 0;
    bool bInsert = false;
    QString strText; // as the box would show it
};

// Each test gets a new dictionary, data record and window. Items made by Item() are owned by
// m_items and live until the fixture ends.
class NumberWidgetsTest : public ::testing::Test
{
protected:
    // The steps run in order. Variables must exist before Numeric and Var touch them, and
    // BeginInterview comes last so it binds a fully set-up dictionary to m_data and m_file.
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        // A fixed "now" keeps any date-dependent code the same from run to run. TearDown resets it
        // with an empty QDateTime.
        CVekVar::SetFixedNow(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
        tagQVERSION version;
        version.dwLCID = 0x0409;
        m_dict.SetVersion(version);
        // An ASSERT failing here ends SetUp early, and the later Var calls would then get indices
        // that were never added.
        for (UINT i = 0; i < kVarCount; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);
        Numeric(kNum, 1, 100);
        Numeric(kDec, 1, 100)->m_nDecimals = 2;
        Numeric(kHour, 0, 23);
        CDateItem first;
        ASSERT_TRUE(first.SetDate(2000, 1, 1));
        // The date's limits run from the day number of 2000-01-01 up to the shown constant.
        CVekVar* pDate = Numeric(kDate, first.GetDate(), 0x7FFFFFFC);
        // This is an assignment, not an OR, so the type bit that Numeric set is replaced by
        // VARTYPE_DATE. The numeric flag and the limits stay.
        pDate->m_iType = VARTYPE_DATE;
        // The date lists its parts, and each part's m_iCombo points back to kDate.
        // DatePartsGoToTheNextPartUntilTheDateIsComplete relies on this link to build the date
        // once all three are answered.
        pDate->m_Parts = { kYear, kMonth, kDay };
        const DWORD units[] = { 0, 1, 3 };
        for (UINT i = 0; i < 3; ++i) {
            Var(kYear + i)->m_iCombo = static_cast<int>(kDate);
            // Each part gets its own value, from units, ORed into the flag bits from bit 20 up, so
            // the part's other flag bits are kept.
            Var(kYear + i)->m_dwFlags |= units[i] << 20;
        }
        Numeric(kYear, 1900, 2100);
        Numeric(kMonth, 1, 12);
        Numeric(kDay, 1, 31);
        Var(kPattern)->m_dwFlags = VARFLAG_TEXT;
        // This binds the data record and the memory file for the interview. It must follow all
        // variable setup above.
        m_dict.BeginInterview(1, &m_data, &m_file);

        // ZaiSetNumBeep returns the hook it replaces. Each beep the widgets make is counted in
        // m_nBeeps, and TearDown puts the old hook back so no other test is affected.
        m_previousBeep = ZaiSetNumBeep([this] { ++m_nBeeps; });

        m_settings.strClear = QStringLiteral("Clear");
        m_settings.strBack = QStringLiteral("Back");
        m_settings.strAlt = QStringLiteral("Shift");
        m_settings.strKeyboardLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        // Format later fills {0} and {1} with the bounds. For kNum, which runs 1..100, this gives
        // "You must enter a value from 1 to 100", as OutOfRangeHardKeepsTheItemWithTheRangeMessage
        // expects.
        m_settings.strRangeMessage = QStringLiteral("You must enter a value from {0} to {1}");
        m_settings.strResponseRequired = QStringLiteral("A response is required.");
        m_settings.strTooBig = QStringLiteral("Too big.");
        m_settings.strTooSmall = QStringLiteral("Too small.");
        // Showing the window lets shown controls be painted, so grab() in Shot has something to
        // capture.
        m_window.resize(900, 500);
        m_window.show();
    }

    void TearDown() override
    {
        ZaiSetNumBeep(m_previousBeep);
        CVekVar::SetFixedNow(QDateTime());
    }

    CVekVar* Var(UINT n) { return m_dict.GetVarInfo(n); }
    // This dereferences without a check, so n must be below kVarCount.
    const CVekValue& Value(UINT n) { return *m_data.GetVarData(n); }

    // The type and flags are ORed, which keeps bits set earlier. The returned pointer lets callers
    // set more, as with m_nDecimals for kDec.
    CVekVar* Numeric(UINT n, LONG lMin, LONG lMax)
    {
        CVekVar* p = Var(n);
        p->m_iType |= VARTYPE_NUMERIC;
        p->m_dwFlags |= VARFLAG_NUMERIC;
        p->m_lMin = lMin;
        p->m_lMax = lMax;
        return p;
    }

    // Each builder call gets a context that places its controls in m_window over the whole 900x500
    // area. Its target is m_sink, whose ResponseChanged signal fills m_changes.
    ZaiResponseContext Context(DWORD dwFlags)
    {
        ZaiResponseContext ctx;
        ctx.pParent = &m_window;
        ctx.pTarget = &m_sink;
        ctx.rcResponse = QRect(0, 0, 900, 500);
        ctx.settings = m_settings;
        // This makes eleven colour items, indexed 0 to 10, and then gives item 4 its own pair of
        // colours.
        for (DWORD i = 0; i < 11; ++i)
            ctx.colors.emplace_back(i);
        ctx.colors[4] = CColorRefItem(4, RGB(0, 0, 128), RGB(255, 255, 224));
        ctx.answerFont = QFont(QStringLiteral("Arial"));
        ctx.answerFont.setPixelSize(18);
        ctx.dwItemFlags = dwFlags;
        return ctx;
    }

    // The item is held by unique_ptr, so the returned reference stays valid while m_items grows.
    // In these tests a passing check returns m_nNext (2 after Use Anyway, 4 for the letter
    // pattern). Date parts are the exception: they return 1 until their date is complete.
    CZicDataItems& Item(UINT nVar, UINT nKind, DWORD dwFlags, UINT nNext, const QString& strMask = QString())
    {
        auto p = std::make_unique<CZicDataItems>();
        p->m_nVarIndex = static_cast<int>(nVar);
        p->m_dwFlags = dwFlags;
        p->m_nNext = nNext;
        // Both kinds used here, keypad and pattern, get their mask set through the keypad items
        // type.
        static_cast<CZicKeypadItems*>(p->SetResponseItems(nKind))->m_strMask = strMask;
        m_items.push_back(std::move(p));
        return *m_items.back();
    }
    const CZicKeypadItems& Keypad(const CZicDataItems& item)
    {
        return *static_cast<const CZicKeypadItems*>(item.GetResponseItems());
    }

    // The builders' controls, shown as the screen shows them.
    ZaiResponseControls Number(const CZicDataItems& item, UINT nVar)
    {
        // The item's flags reach the builder as dwItemFlags. The variable's data slot in m_data is
        // where a later check stores the answer.
        return Shown(
            AddNumberResponses(Context(item.m_dwFlags), Keypad(item), Var(nVar), m_data.GetVarData(nVar)));
    }
    ZaiResponseControls Pattern(const CZicDataItems& item, UINT nVar)
    {
        return Shown(
            AddPatternResponses(Context(item.m_dwFlags), Keypad(item), Var(nVar), m_data.GetVarData(nVar)));
    }
    // Takes the controls by value, shows each element and hands them back, so callers can wrap a
    // builder call directly.
    static ZaiResponseControls Shown(ZaiResponseControls controls)
    {
        for (const ZaiResponseElement& e : controls.elements)
            e.pControl->show();
        return controls;
    }

    ZaiRangeBox Box()
    {
        // Each box is recorded with the text it would show. ChooseText uses the settings' own
        // message or falls back to Too big/Too small by picture, and Format fills the bounds with
        // a default locale. The return value is m_nBoxAnswer: the tests use 2 as Try Again and 7
        // as Use Anyway.
        return [this](const CVekVar*, int nButtons, const QString& strMessage, UINT nPicture, bool bInsert,
                   const ZaiRange& range) {
            BoxCall call { nButtons, nPicture, bInsert,
                CZaiRangeMessage::Format(CZaiRangeMessage::ChooseText(strMessage, nPicture,
                                             m_settings.strTooBig, m_settings.strTooSmall),
                    range, ZaiRangeLocale {}, bInsert) };
            m_boxes.push_back(call);
            return m_nBoxAnswer;
        };
    }

    // The last 0x7C22 the screen got: wParam (Next enabled).
    bool LastEnable() const { return !m_changes.empty() && m_changes.back(); }

    static void Click(QWidget* p)
    {
        // An ASSERT inside a void helper returns only from Click; the calling test goes on.
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
    }

    static QString ShotFolder()
    {
        const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        // mkpath also succeeds when the folder already exists, so every call can make it.
        QDir().mkpath(strFolder);
        return strFolder;
    }

    // Saves the window and returns how many colours it shows (1 = blank).
    int Shot(const QString& strName)
    {
        // Pending events are handled first so the grab shows the latest paint.
        QApplication::processEvents();
        const QImage image = m_window.grab().toImage();
        image.save(ShotFolder() + QLatin1Char('/') + strName + QStringLiteral(".png"));
        QSet<QRgb> colours;
        // Every third pixel in each direction is sampled, and the loops stop at three colours. The
        // result is therefore 1, 2 or 3, and a test asking for at least 2 only checks that the
        // window is not blank.
        for (int y = 0; y < image.height() && colours.size() < 3; y += 3) {
            for (int x = 0; x < image.width() && colours.size() < 3; x += 3)
                colours.insert(image.pixel(x, y));
        }
        return static_cast<int>(colours.size());
    }

    // Members are built in declaration order. The locale setting comes first, so it is in place
    // before the dictionary and the widgets exist, and it outlasts them.
    platform::locale::ScopedUserDefaultLcid m_lcid { 0x0409 };
    platform::MemFile m_file { vektest::Hex("AA AA AA AA") };
    CVekVersDict m_dict;
    CVekIntData m_data;
    tagINTERVIEW m_settings;
    QWidget m_window;
    CZaiResponseSink m_sink;
    // Holds each ResponseChanged bEnable in arrival order. LastEnable reads the newest and gives
    // false when there is none.
    std::vector<bool> m_changes;
    // This is connected in the member initialiser. It works because m_sink and m_changes are
    // declared, and so constructed, before it.
    QMetaObject::Connection m_connection = QObject::connect(&m_sink, &CZaiResponseSink::ResponseChanged,
        [this](bool bEnable, bool) { m_changes.push_back(bEnable); });
    std::vector<std::unique_ptr<CZicDataItems>> m_items;
    std::vector<BoxCall> m_boxes;
    // The box answer returned when a test sets none.
    int m_nBoxAnswer = 1;
    int m_nBeeps = 0;
    std::function<void()> m_previousBeep;
};

// ---- kind 3 ----

TEST_F(NumberWidgetsTest, KeypadClicksEnterDecimalsAndTheCheckStoresThemScaled)
{
    // The Dollars mask goes into the keypad items for a two-decimal variable.
    CZicDataItems& item = Item(kDec, ZIC_RESP_KEYPAD, ZAI_NUM_DECIMALS, 1, QStringLiteral("Dollars"));
    const ZaiResponseControls controls = Number(item, kDec);
    CZaiNumEdit* pEntry = ZaiNumberEntry(controls);
    ASSERT_NE(pEntry, nullptr);
    // Element indices follow the builder's order. Per the clicks below, 0 types 1, 4 types 5, 9 is
    // minus, 11 is the separator and 12 is Clear.
    ASSERT_GE(controls.elements.size(), 14u); // 12 keys, Clear, prompt, entry
    EXPECT_EQ(controls.pFocus, pEntry);
    auto key = [&](int n) { return controls.elements[static_cast<std::size_t>(n)].pControl; };
    EXPECT_FALSE(key(9)->isEnabled()); // "-": the minimum is not negative
    EXPECT_TRUE(key(11)->isEnabled()); // "."

    Click(key(0)); // 1
    Click(key(11)); // .
    Click(key(4)); // 5
    EXPECT_EQ(pEntry->text(), QStringLiteral("1.5"));
    EXPECT_TRUE(LastEnable());
    // A second separator is refused: one beep, and the text stays as it was.
    Click(key(11)); // a second separator
    EXPECT_EQ(m_nBeeps, 1);
    EXPECT_EQ(pEntry->text(), QStringLiteral("1.5"));
    // The text shows what was typed, while ValueText pads it to the variable's two decimals.
    EXPECT_EQ(pEntry->ValueText(), QStringLiteral("1.50"));
    EXPECT_GE(Shot(QStringLiteral("kind3_number")), 2);

    // The check passes with no box and returns the item's m_nNext of 1. It stores 1.50 as the
    // integer 150 with a divisor of 100.
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kDec), m_settings, false, Box()), 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Value(kDec).m_lData, 150);
    EXPECT_EQ(Value(kDec).m_range.lDiv, 100);
    EXPECT_EQ(Value(kDec).m_strDisp, QStringLiteral("1.50"));

    // Since an empty answer is not allowed here, clearing withdraws Next.
    Click(controls.elements[12].pControl); // Clear
    EXPECT_TRUE(pEntry->text().isEmpty());
    EXPECT_FALSE(LastEnable());
    // The entry is rewritten from the stored value, in its padded form.
    ShowNumberValue(pEntry, Var(kDec));
    EXPECT_EQ(pEntry->text(), QStringLiteral("1.50"));
}

TEST_F(NumberWidgetsTest, OutOfRangeHardKeepsTheItemWithTheRangeMessage)
{
    CZicDataItems& item = Item(kNum, ZIC_RESP_KEYPAD, 0, 1);
    const ZaiResponseControls controls = Number(item, kNum);
    CZaiNumEdit* pEntry = ZaiNumberEntry(controls);
    ASSERT_NE(pEntry, nullptr);
    // With flags 0 the range is hard: 150 is above 100, so a one-button box appears, the check
    // returns 0 to stay on the item, and nothing is stored.
    QTest::keyClicks(pEntry, QStringLiteral("150"));
    EXPECT_EQ(pEntry->text(), QStringLiteral("150"));
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kNum), m_settings, false, Box()), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].nPicture, ZAI_RANGE_TOO_BIG);
    EXPECT_EQ(m_boxes[0].nButtons, 1);
    EXPECT_EQ(m_boxes[0].strText, QStringLiteral("You must enter a value from 1 to 100"));
    EXPECT_FALSE(Value(kNum).IsValueSet());

    pEntry->clear();
    QTest::keyClicks(pEntry, QStringLiteral("0"));
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kNum), m_settings, false, Box()), 0);
    EXPECT_EQ(m_boxes.back().nPicture, ZAI_RANGE_TOO_SMALL);

    pEntry->clear();
    // An empty entry without ZAI_NUM_EMPTY_ALLOWED gets the empty picture. With bInsert false, the
    // text is the response-required string with no bounds.
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kNum), m_settings, false, Box()), 0);
    EXPECT_EQ(m_boxes.back().nPicture, ZAI_RANGE_EMPTY);
    EXPECT_FALSE(m_boxes.back().bInsert);
    EXPECT_EQ(m_boxes.back().strText, QStringLiteral("A response is required."));
    EXPECT_FALSE(Value(kNum).IsValueSet());
}

TEST_F(NumberWidgetsTest, SoftRangeTryAgainKeepsUseAnywayStores)
{
    // A soft range gives a two-button box. Answer 2 keeps the item; answer 7 stores the
    // out-of-range 150 and returns m_nNext, which is 2.
    CZicDataItems& item = Item(kNum, ZIC_RESP_KEYPAD, ZAI_NUM_SOFT_RANGE, 2);
    const ZaiResponseControls controls = Number(item, kNum);
    CZaiNumEdit* pEntry = ZaiNumberEntry(controls);
    QTest::keyClicks(pEntry, QStringLiteral("150"));
    m_nBoxAnswer = 2; // Try Again
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kNum), m_settings, false, Box()), 0);
    EXPECT_EQ(m_boxes.back().nButtons, 2);
    EXPECT_FALSE(Value(kNum).IsValueSet());
    m_nBoxAnswer = 7; // Use Anyway
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kNum), m_settings, false, Box()), 2);
    EXPECT_EQ(Value(kNum).m_lData, 150);
}

TEST_F(NumberWidgetsTest, EmptyAllowedStoresMissing)
{
    CZicDataItems& item = Item(kNum, ZIC_RESP_KEYPAD, ZAI_NUM_EMPTY_ALLOWED, 1);
    const ZaiResponseControls controls = Number(item, kNum);
    // The empty entry passes with no box and is stored as missing rather than left unset.
    EXPECT_EQ(CheckNumberResponse(ZaiNumberEntry(controls), item, Var(kNum), m_settings, false, Box()), 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(Value(kNum).IsMissing());
}

// An entry that may be left empty keeps Next offered when its answer is cleared, with the Clear key, by
// erasing its digits or by stepping past its limit; one that may not withdraws it.
TEST_F(NumberWidgetsTest, ClearingAnEntryThatMayBeEmptyKeepsNextOffered)
{
    // Each pass adds a new item and new controls. SCOPED_TRACE shows which flag value failed.
    for (const DWORD dwFlags : { ZAI_NUM_EMPTY_ALLOWED, DWORD { 0 } }) {
        SCOPED_TRACE(dwFlags);
        const bool bAllowed = dwFlags != 0;
        CZicDataItems& item = Item(kNum, ZIC_RESP_KEYPAD, dwFlags, 1);
        const ZaiResponseControls controls = Number(item, kNum);
        CZaiNumEdit* pEntry = ZaiNumberEntry(controls);
        ASSERT_NE(pEntry, nullptr);
        QTest::keyClicks(pEntry, QStringLiteral("7"));
        EXPECT_TRUE(LastEnable());
        pEntry->ClearEntry(); // the Clear key
        EXPECT_TRUE(pEntry->text().isEmpty());
        EXPECT_EQ(LastEnable(), bAllowed);
        QTest::keyClicks(pEntry, QStringLiteral("7"));
        EXPECT_TRUE(LastEnable());
        QTest::keyClick(pEntry, Qt::Key_Backspace);
        EXPECT_TRUE(pEntry->text().isEmpty());
        EXPECT_EQ(LastEnable(), bAllowed);
        QTest::keyClicks(pEntry, QStringLiteral("95"));
        // From 95, the first big step reaches 100, the limit. The second goes past it and empties
        // the entry.
        CZaiParamMessage::Send(pEntry, ZAI_MSG_BIG_STEP_UP, 0, 0);
        EXPECT_TRUE(LastEnable());
        CZaiParamMessage::Send(pEntry, ZAI_MSG_BIG_STEP_UP, 0, 0); // past the limit: emptied
        EXPECT_TRUE(pEntry->text().isEmpty());
        EXPECT_EQ(LastEnable(), bAllowed);
    }
}

TEST_F(NumberWidgetsTest, BackStoresOnlyAValueInRangeWithoutMessages)
{
    CZicDataItems& item = Item(kNum, ZIC_RESP_KEYPAD, 0, 1);
    const ZaiResponseControls controls = Number(item, kNum);
    CZaiNumEdit* pEntry = ZaiNumberEntry(controls);
    QTest::keyClicks(pEntry, QStringLiteral("500"));
    // With bBack true the check never shows a box and always returns 0. It stores the value only
    // when it is in range: 500 leaves nothing, while 42 is kept.
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kNum), m_settings, true, Box()), 0);
    EXPECT_FALSE(Value(kNum).IsValueSet());
    pEntry->clear();
    QTest::keyClicks(pEntry, QStringLiteral("42"));
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kNum), m_settings, true, Box()), 0);
    EXPECT_EQ(Value(kNum).m_lData, 42);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(NumberWidgetsTest, StepMessagesAndKeysStepTheEntry)
{
    CZicDataItems& item = Item(kNum, ZIC_RESP_KEYPAD, 0, 1);
    const ZaiResponseControls controls = Number(item, kNum);
    CZaiNumEdit* pEntry = ZaiNumberEntry(controls);
    QTest::keyClicks(pEntry, QStringLiteral("95"));
    // Stepping from 95 reaches the maximum of 100. A second step goes past it, empties the entry
    // with a beep and withdraws Next.
    CZaiParamMessage::Send(pEntry, ZAI_MSG_BIG_STEP_UP, 0, 0);
    EXPECT_EQ(pEntry->text(), QStringLiteral("100"));
    EXPECT_TRUE(LastEnable());
    CZaiParamMessage::Send(pEntry, ZAI_MSG_BIG_STEP_UP, 0, 0);
    EXPECT_TRUE(pEntry->text().isEmpty());
    EXPECT_EQ(m_nBeeps, 1);
    EXPECT_FALSE(LastEnable());
    // Stepping up from empty starts at the minimum of 1, and the ">" key steps once more to 2. A
    // letter is refused with a beep.
    CZaiParamMessage::Send(pEntry, ZAI_MSG_STEP_UP, 0, 0);
    EXPECT_EQ(pEntry->text(), QStringLiteral("1"));
    QTest::keyClicks(pEntry, QStringLiteral(">"));
    EXPECT_EQ(pEntry->text(), QStringLiteral("2"));
    QTest::keyClicks(pEntry, QStringLiteral("x"));
    EXPECT_EQ(m_nBeeps, 2);
    EXPECT_EQ(pEntry->text(), QStringLiteral("2"));
}

TEST_F(NumberWidgetsTest, TwelveHourTextsStoreTheHourOfTheDay)
{
    CZicDataItems& item = Item(kHour, ZIC_RESP_KEYPAD, ZAI_NUM_HOUR12, 1);
    const ZaiResponseControls controls = Number(item, kHour);
    CZaiNumEdit* pEntry = ZaiNumberEntry(controls);
    // In 12-hour form, "12 am" is stored as hour 0 and shown again as "12 AM". "12 PM" is stored
    // as 12.
    QTest::keyClicks(pEntry, QStringLiteral("12 am"));
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kHour), m_settings, false, Box()), 1);
    EXPECT_EQ(Value(kHour).m_lData, 0);
    pEntry->clear();
    ShowNumberValue(pEntry, Var(kHour));
    EXPECT_EQ(pEntry->text(), QStringLiteral("12 AM"));

    pEntry->clear();
    QTest::keyClicks(pEntry, QStringLiteral("12 PM"));
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kHour), m_settings, false, Box()), 1);
    EXPECT_EQ(Value(kHour).m_lData, 12);

    // An hour above 12 is out of range, whatever the designator.
    pEntry->clear();
    QTest::keyClicks(pEntry, QStringLiteral("13 PM"));
    EXPECT_EQ(CheckNumberResponse(pEntry, item, Var(kHour), m_settings, false, Box()), 0);
    EXPECT_EQ(m_boxes.back().nPicture, ZAI_RANGE_TOO_BIG);
}

TEST_F(NumberWidgetsTest, DatePartsGoToTheNextPartUntilTheDateIsComplete)
{
    CZicDataItems& year = Item(kYear, ZIC_RESP_KEYPAD, 0, 3);
    CZicDataItems& month = Item(kMonth, ZIC_RESP_KEYPAD, 0, 2);
    CZicDataItems& day = Item(kDay, ZIC_RESP_KEYPAD, 0, 1);
    // Each answer builds fresh controls and deletes them after the check, so parts answered one
    // after another do not pile up in the window. The entry is cleared first, so the typed text is
    // the whole answer.
    auto answer = [&](CZicDataItems& item, UINT nVar, const char* text) {
        const ZaiResponseControls controls = Number(item, nVar);
        CZaiNumEdit* pEntry = ZaiNumberEntry(controls);
        pEntry->clear();
        QTest::keyClicks(pEntry, QString::fromLatin1(text));
        const int n = CheckNumberResponse(pEntry, item, Var(nVar), m_settings, false, Box());
        for (const ZaiResponseElement& e : controls.elements)
            delete e.pControl;
        return n;
    };
    // The year and month return 1 while the date is incomplete, and the date stays unset until the
    // day is answered.
    EXPECT_EQ(answer(year, kYear, "2024"), 1);
    EXPECT_EQ(answer(month, kMonth, "3"), 1);
    EXPECT_FALSE(Value(kDate).IsValueSet());
    EXPECT_EQ(answer(day, kDay, "9"), 1);
    EXPECT_TRUE(Value(kDate).IsValueSet());
    CDateItem expected;
    ASSERT_TRUE(expected.SetDate(2024, 3, 9));
    // The combined date is stored as the CDateItem day number of those three parts.
    EXPECT_EQ(Value(kDate).m_lData, expected.GetDate());
    // Going back to a complete date's first part, Next passes the other parts.
    EXPECT_EQ(answer(year, kYear, "2025"), 3);
}

// ---- kind 9 ----

TEST_F(NumberWidgetsTest, PatternKeysFillTheSlotsAndTheStoredTextKeepsTheLiterals)
{
    // The mask has three digit slots between literal brackets. Each empty slot shows as "_ ". A
    // digit-only pattern gets ten keys and no Shift.
    CZicDataItems& item = Item(kPattern, ZIC_RESP_PATTERN, 0, 1, QStringLiteral("(###)"));
    const ZaiResponseControls controls = Pattern(item, kPattern);
    CZaiPatternGroup* pGroup = ZaiPatternGroupOf(controls);
    ASSERT_NE(pGroup, nullptr);
    CZaiPatternEdit* pField = pGroup->Field();
    EXPECT_EQ(pField->text(), QStringLiteral("(_ _ _ )"));
    ASSERT_EQ(pGroup->Keys().size(), 10u);
    EXPECT_EQ(pGroup->ShiftKey(), nullptr);

    // A refused letter beeps, and the caret stays on the first slot, just after "(".
    QTest::keyClick(pField, 'a'); // a letter on a digit slot
    EXPECT_EQ(m_nBeeps, 1);
    EXPECT_EQ(pField->text(), QStringLiteral("(_ _ _ )"));
    EXPECT_EQ(pField->cursorPosition(), 1);

    Click(pGroup->Keys()[0]); // 1
    Click(pGroup->Keys()[1]); // 2
    EXPECT_EQ(pField->cursorPosition(), 3);
    QApplication::processEvents();
    // No change is reported while slots remain open. Filling the last slot sends exactly one
    // change, with Next enabled.
    EXPECT_TRUE(m_changes.empty());
    Click(pGroup->Keys()[2]); // 3: the last slot
    QApplication::processEvents();
    EXPECT_EQ(pField->text(), QStringLiteral("(123)"));
    ASSERT_EQ(m_changes.size(), 1u);
    EXPECT_TRUE(m_changes.back());
    EXPECT_GE(Shot(QStringLiteral("kind9_pattern")), 2);

    // A complete pattern passes, returns 1 and stores the text with its literals.
    EXPECT_EQ(CheckPatternResponse(pGroup, item, Var(kPattern), m_settings, false, Box()), 1);
    EXPECT_EQ(Value(kPattern).m_strDisp, QStringLiteral("(123)"));

    // Back empties the last slot again. Next is withdrawn, and the incomplete pattern fails its
    // check with the empty picture.
    Click(pGroup->BackKey());
    EXPECT_EQ(pField->text(), QStringLiteral("(12_ )"));
    EXPECT_FALSE(LastEnable());
    EXPECT_EQ(CheckPatternResponse(pGroup, item, Var(kPattern), m_settings, false, Box()), 0);
    EXPECT_EQ(m_boxes.back().nPicture, ZAI_RANGE_EMPTY);
    Click(pGroup->ClearKey());
    EXPECT_EQ(pField->text(), QStringLiteral("(_ _ _ )"));
    EXPECT_FALSE(LastEnable());

    // The field is refilled from the stored text.
    ShowPatternValue(pGroup, Var(kPattern));
    EXPECT_EQ(pField->text(), QStringLiteral("(123)"));
}

TEST_F(NumberWidgetsTest, LetterPatternHasLetterKeysShiftAndStoresUpperCase)
{
    CZicDataItems& item = Item(kPattern, ZIC_RESP_PATTERN, ZAI_PATTERN_UPPER, 4, QStringLiteral("?\?-#"));
    const ZaiResponseControls controls = Pattern(item, kPattern);
    CZaiPatternGroup* pGroup = ZaiPatternGroupOf(controls);
    ASSERT_NE(pGroup, nullptr);
    // There are 28 key places while the settings give 26 letters, and the last place is hidden.
    ASSERT_EQ(pGroup->Keys().size(), 28u);
    EXPECT_EQ(pGroup->Keys()[0]->GetLabel(), QStringLiteral("A"));
    EXPECT_FALSE(pGroup->Keys()[27]->isVisibleTo(pGroup)); // no 27th or 28th letter
    ASSERT_NE(pGroup->ShiftKey(), nullptr);
    Click(pGroup->ShiftKey());
    EXPECT_EQ(pGroup->Keys()[0]->GetLabel(), QStringLiteral("a"));
    Click(pGroup->Keys()[0]); // a
    // "b" fills the second letter slot, the hyphen is passed over and "1" fills the digit slot.
    // The field shows lower case, but the stored text is upper case and the check returns m_nNext,
    // which is 4.
    QTest::keyClicks(pGroup->Field(), QStringLiteral("b1"));
    EXPECT_EQ(pGroup->Field()->text(), QStringLiteral("ab-1"));
    EXPECT_EQ(CheckPatternResponse(pGroup, item, Var(kPattern), m_settings, false, Box()), 4);
    EXPECT_EQ(Value(kPattern).m_strDisp, QStringLiteral("AB-1"));
}

} // namespace

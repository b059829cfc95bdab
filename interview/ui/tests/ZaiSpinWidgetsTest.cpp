// Tests of the spin rows on screen: dates, times and spans answered by keys and clicks, checked on Next and
// stored in the interview record.
#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ZicSpinItems.h"
#include "interview/ui/ZaiSpinResponses.h"
#include "interview/ui/ZaiStatic.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Indices of the seven variables SetUp adds, in the order it adds them, so each name is also the
// index that Var() and Value() look up: the date (0) with its year, month and day parts, then the
// span (4) with its years and months parts.
enum : UINT { kDate = 0, kYear, kMonth, kDay, kSpan, kSpanYears, kSpanMonths };

// The spin clock returns this fixed time in every test. Its year, 2026, becomes the year part's
// upper limit, and 15 June 2026 is the date the first test stores.
const QDateTime kNow(QDate(2026, 6, 15), QTime(14, 30, 5));

// Creates the screenshots folder beside the test program on each call and returns its path. mkpath
// also succeeds when the folder already exists, and its result is not checked.
QString ShotFolder()
{
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    return strFolder;
}

// One call of the range message box.
struct MessageCall
{
    // Index of the variable the message names, or 0xFFFF when the check passed no variable.
    UINT nVar = 0;
    int nButtons = 0;
    QString strText;
    // The range picture, which is ZAI_RANGE_TOO_BIG or ZAI_RANGE_EMPTY in these tests.
    UINT nPicture = 0;
    ZaiRange range;
};

// Fixture that builds one date with three parts and one span with two parts, then starts an
// interview on them. It shows a host window for the spin rows. It replaces the clock and beep
// hooks for each test and puts them back in TearDown.
class SpinWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Block encryption is switched off before the dictionary and the interview are set up.
        CBlock::SetEncryption(nullptr);
        // The previous hooks are kept so TearDown can restore them. The beep hook only counts, so
        // tests can assert exactly how many keys or steps were refused.
        m_previousClock = ZaiSetSpinClock([] { return kNow; });
        m_previousBeep = ZaiSetSpinBeep([this] { ++m_nBeeps; });
        // Adds seven variables, kDate through kSpanMonths; the assert stops the test if any of
        // them could not be added.
        for (UINT i = 0; i <= kSpanMonths; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);

        CVekVar* p = Var(kDate);
        p->m_iType = VARTYPE_DATE;
        p->m_dwFlags = VARFLAG_NUMERIC;
        // The part variables are listed in row order: year, month, day.
        p->m_Parts = { kYear, kMonth, kDay };
        // The whole date has no bounds of its own. Only its parts are range checked, plus the
        // calendar check that refuses dates such as 30 February.
        p->m_lMin = ZAI_NO_BOUND;
        p->m_lMax = ZAI_NO_BOUND;
        // Each part's unit code sits from bit 20 up: 0 for the year, 1 for the month and 3 for the
        // day.
        const DWORD dateUnits[] = { 0u << 20, 1u << 20, 3u << 20 };
        const LONG dateMin[] = { 1900, 1, 1 };
        // ZAI_BOUND_YEAR is turned into the clock's year when the rows are built, so the year
        // part's maximum reads back as 2026.
        const LONG dateMax[] = { ZAI_BOUND_YEAR, 12, 31 };
        for (UINT i = 0; i < 3; ++i) {
            CVekVar* pPart = Var(kYear + i);
            pPart->m_iCombo = static_cast<int>(kDate);
            pPart->m_iType = VARTYPE_NUMERIC;
            pPart->m_dwFlags = dateUnits[i];
            pPart->m_lMin = dateMin[i];
            pPart->m_lMax = dateMax[i];
        }

        p = Var(kSpan);
        p->m_iType = VARTYPE_NUMERIC;
        // The whole span carries the months part's unit (1 at bit 20) and is stored in months, so
        // 2 years and 3 months give 27.
        p->m_dwFlags = VARFLAG_NUMERIC | (1u << 20);
        p->m_Parts = { kSpanYears, kSpanMonths };
        p->m_lMin = 1;
        // 600 months is the same as the years part's maximum of 50 years. Stepping to 50 years and
        // 11 months gives 611, which is refused on the whole span.
        p->m_lMax = 600;
        for (UINT n : { kSpanYears, kSpanMonths }) {
            CVekVar* pPart = Var(n);
            pPart->m_iCombo = static_cast<int>(kSpan);
            pPart->m_iType = VARTYPE_NUMERIC;
            pPart->m_lMin = 0;
        }
        Var(kSpanYears)->m_dwFlags = 0u << 20;
        Var(kSpanYears)->m_lMax = 50;
        Var(kSpanMonths)->m_dwFlags = 1u << 20;
        Var(kSpanMonths)->m_lMax = 11;

        // The interview starts only after every variable is set up. m_data is the record the
        // checks write to, and m_file is behind it.
        m_dict.BeginInterview(1, &m_data, &m_file);

        m_host.resize(640, 360);
        m_host.show();
        m_host.activateWindow();
        // Keyboard focus only reaches widgets in the active window, so the focus and selection
        // checks made after a refused answer need the host to be active first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
        m_ctx.pParent = &m_host;
        // Answers report their changes to m_sink, whose ResponseChanged signal the tests watch.
        m_ctx.pTarget = &m_sink;
        m_ctx.rcResponse = QRect(20, 20, 600, 320);
        // Read after the clock was replaced at the top of SetUp, so it carries the fixed time
        // kNow.
        m_setup.now = ZaiSpinNow();
        m_setup.lcid = 1033;
        m_setup.fieldFont = QFont(QStringLiteral("Tahoma"), 16);
        m_setup.labelFont = QFont(QStringLiteral("Tahoma"), 14);
        m_setup.nKeypadFontHeight = 48;
    }

    // Restores both hooks so no later test sees the fixed clock or the counting beep.
    void TearDown() override
    {
        ZaiSetSpinClock(m_previousClock);
        ZaiSetSpinBeep(m_previousBeep);
    }

    CVekVar* Var(UINT n) { return m_dict.GetVarInfo(n); }
    const CVekValue* Value(UINT n) { return m_data.GetVarData(n); }
    // A value that does not exist counts as not set, the same as one that exists but was never
    // stored.
    bool IsSet(UINT n)
    {
        const CVekValue* p = Value(n);
        return p && p->IsValueSet();
    }

    // The date as a kind 7 record: year, month names, two-digit day, each
    // naming its own variable; pair 5 (complete) goes 3 items on.
    CZicSpinExtraItems DateItems()
    {
        CZicSpinExtraItems items;
        // m_Specials is indexed from zero, so [3] is pair 4 and [4] is pair 5. A complete date
        // makes CheckSpinResponse return 3.
        items.m_Specials[3].nValue = 2;
        items.m_Specials[4].nValue = 3;
        items.m_Parts = { ZicSpinPart { QStringLiteral("Year"), 0, QString(), 0, kYear },
            ZicSpinPart { QStringLiteral("Month"), ZAI_SPIN_MONTH, QString(), 0, kMonth },
            ZicSpinPart { QStringLiteral("Day"), ZAI_SPIN_TWO_DIGITS, QString(), 0, kDay } };
        return items;
    }

    // The span as a kind 4 record: years, then months that may be left empty
    // (default 0); pair 4 (a part left empty) goes 2 items on.
    CZicSpinItems SpanItems(DWORD dwMonthFlags = ZAI_SPIN_MAY_BE_EMPTY)
    {
        CZicSpinItems items;
        // With these values the check returns 2 when the months are left empty and 4 when both
        // parts are given.
        items.m_Specials[3].nValue = 2;
        items.m_Specials[4].nValue = 4;
        items.m_Parts = { ZicSpinPart { QStringLiteral("Years"), 0, QStringLiteral("1"), 0, 0 },
            ZicSpinPart { QStringLiteral("Months"), dwMonthFlags, QString(), 0, 0 } };
        return items;
    }

    // The check holds the items by pointer, so they must outlive it. Every range message is
    // recorded in m_calls and answered with m_nAnswer.
    ZaiSpinCheck Check(const CZicSpinItems& items, UINT nVar, DWORD dwItemFlags = 0)
    {
        ZaiSpinCheck check;
        check.pItems = &items;
        check.pVar = Var(nVar);
        check.settings.strResponseRequired = QStringLiteral("Please answer every part.");
        check.settings.strDateInvalid = QStringLiteral("No such date.");
        check.dwItemFlags = dwItemFlags;
        check.nNext = 1;
        check.now = m_setup.now;
        // The fifth argument is not used by this recorder.
        check.rangeMessage = [this](const CVekVar* pVar, int nButtons, const QString& strText, UINT nPicture,
                                 bool, const ZaiRange& range) {
            m_calls.push_back({ pVar ? pVar->GetIndex() : 0xFFFFu, nButtons, strText, nPicture, range });
            return m_nAnswer;
        };
        return check;
    }

    // The item flags go into the context before AddSpinResponses reads it. Every piece and field
    // is then shown so that clicks, typed keys and focus reach them.
    ZaiSpinControls Build(const CZicSpinItems& items, UINT nVar, DWORD dwItemFlags = 0)
    {
        m_ctx.dwItemFlags = dwItemFlags;
        ZaiSpinControls spin = AddSpinResponses(m_ctx, items, Var(nVar), Value(nVar), m_setup);
        for (const CZaiSpinRow& row : spin.rows) {
            for (QWidget* p : row.Pieces())
                p->show();
            row.pField->show();
        }
        return spin;
    }

    // Focus is set first so keyClicks goes through the field's own key handling. The string is
    // read as Latin-1.
    static void Type(CZaiSpinField* pField, const char* psz)
    {
        pField->setFocus();
        QTest::keyClicks(pField, QString::fromLatin1(psz));
    }

    platform::MemFile m_file { vektest::Hex("AA AA AA AA") };
    CVekVersDict m_dict;
    CVekIntData m_data;
    QWidget m_host;
    CZaiResponseSink m_sink;
    ZaiResponseContext m_ctx;
    ZaiSpinSetup m_setup;
    std::vector<MessageCall> m_calls;
    // The button number returned from every range message: 1 by default, while the soft range test
    // uses 2 and 7.
    int m_nAnswer = 1;
    int m_nBeeps = 0;
    std::function<QDateTime()> m_previousClock;
    std::function<void()> m_previousBeep;
};

TEST_F(SpinWidgets, DateAnsweredByKeysAndClicksIsStored)
{
    const CZicSpinExtraItems items = DateItems();
    ZaiSpinControls spin = Build(items, kDate);
    ASSERT_EQ(spin.rows.size(), 3u);
    // Three rows give twelve elements in the response's control list.
    EXPECT_EQ(spin.controls.elements.size(), 12u);
    EXPECT_EQ(spin.controls.pFocus, spin.rows[0].pField);
    ASSERT_NE(spin.rows[0].pLabel, nullptr);
    EXPECT_EQ(spin.rows[0].pLabel->GetText(), QStringLiteral("Year:"));
    EXPECT_EQ(spin.parts[0].fmt.lMax, 2026); // 0x7FFFFFFA from the clock

    QSignalSpy changed(&m_sink, &CZaiResponseSink::ResponseChanged);
    Type(spin.rows[0].pField, "2026");
    // From empty, the first Up gives January, the minimum, so the sixth click ends on June, shown
    // by its abbreviated name.
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(spin.rows[1].pUp, Qt::LeftButton);
    EXPECT_EQ(spin.rows[1].pField->text(), QStringLiteral("Jun"));
    QTest::mouseClick(spin.rows[2].pBigUp, Qt::LeftButton); // empty: the minimum, shown in two digits
    EXPECT_EQ(spin.rows[2].pField->text(), QStringLiteral("01"));
    // The field shows "01" and is only two digits wide, so it is cleared first; typing into the
    // full field would beep instead.
    spin.rows[2].pField->clear();
    Type(spin.rows[2].pField, "15");
    EXPECT_EQ(m_nBeeps, 0);
    ASSERT_FALSE(changed.isEmpty());
    // The last ResponseChanged carries true once every part has an answer.
    EXPECT_TRUE(changed.last().at(0).toBool());

    m_host.grab().toImage().save(ShotFolder() + QStringLiteral("/SpinDate.png"));

    // The return of 3 comes from pair 5, a complete answer, and no range message is shown.
    EXPECT_EQ(CheckSpinResponse(Check(items, kDate), spin, false), 3);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(Value(kYear)->m_lData, 2026);
    EXPECT_EQ(Value(kMonth)->m_lData, 6);
    EXPECT_EQ(Value(kDay)->m_lData, 15);
    ASSERT_TRUE(IsSet(kDate));
    // The whole date is stored as days since 30 December 1899: 46,023 days to 1 January 2026, plus
    // 165 more to 15 June, gives 46,188.
    EXPECT_EQ(Value(kDate)->m_lData, static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2026, 6, 15))));

    // Shown again from the record.
    ZaiSpinControls again = Build(items, kDate);
    // Building again reads the stored parts, so the month comes back as its name and the day in
    // two digits.
    EXPECT_EQ(again.rows[0].pField->text(), QStringLiteral("2026"));
    EXPECT_EQ(again.rows[1].pField->text(), QStringLiteral("Jun"));
    EXPECT_EQ(again.rows[2].pField->text(), QStringLiteral("15"));
}

// Tab goes from each part's field to the next part's, the step buttons after all of them.
TEST_F(SpinWidgets, TabGoesFromEachPartToTheNext)
{
    const CZicSpinExtraItems items = DateItems();
    ZaiSpinControls spin = Build(items, kDate);
    ASSERT_EQ(spin.rows.size(), 3u);
    // The fields follow each other in the focus chain in part order.
    EXPECT_EQ(spin.rows[0].pField->nextInFocusChain(), spin.rows[1].pField);
    EXPECT_EQ(spin.rows[1].pField->nextInFocusChain(), spin.rows[2].pField);
    EXPECT_EQ(spin.rows[2].pField->previousInFocusChain(), spin.rows[1].pField);
}

TEST_F(SpinWidgets, YearAfterThisYearIsRefusedAndNothingStored)
{
    const CZicSpinExtraItems items = DateItems();
    ZaiSpinControls spin = Build(items, kDate);
    // 2027 fits the four-digit width of the year field but lies above the year maximum of 2026
    // taken from the clock.
    Type(spin.rows[0].pField, "2027");
    Type(spin.rows[1].pField, "Jun");
    Type(spin.rows[2].pField, "15");

    // The answer is refused with a return of 0 and exactly one message, naming the year variable.
    EXPECT_EQ(CheckSpinResponse(Check(items, kDate), spin, false), 0);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].nVar, kYear);
    EXPECT_EQ(m_calls[0].nPicture, ZAI_RANGE_TOO_BIG);
    EXPECT_EQ(m_calls[0].range.lMax, 2026);
    // Focus goes back to the year with its text selected, so the next key replaces it.
    EXPECT_TRUE(spin.rows[0].pField->hasFocus());
    EXPECT_EQ(spin.rows[0].pField->selectedText(), QStringLiteral("2027"));
    // Nothing is stored, not even the valid month and day.
    EXPECT_FALSE(IsSet(kYear));
    EXPECT_FALSE(IsSet(kDate));

    // This year passes.
    spin.rows[0].pField->setText(QStringLiteral("2026"));
    // With the year at 2026 the same check passes and returns 3. m_calls is not cleared and is not
    // read again.
    EXPECT_EQ(CheckSpinResponse(Check(items, kDate), spin, false), 3);
}

TEST_F(SpinWidgets, ImpossibleDateIsRefusedWithItsText)
{
    const CZicSpinExtraItems items = DateItems();
    ZaiSpinControls spin = Build(items, kDate);
    Type(spin.rows[0].pField, "2025");
    Type(spin.rows[1].pField, "Feb");
    // Each part lies within its own range (the day may be 1 to 31), so only the check of the whole
    // date refuses it, using the strDateInvalid text.
    Type(spin.rows[2].pField, "30");
    EXPECT_EQ(CheckSpinResponse(Check(items, kDate), spin, false), 0);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].strText, QStringLiteral("No such date."));
    // The parts stored on the way are put back.
    EXPECT_FALSE(IsSet(kYear));
    EXPECT_FALSE(IsSet(kDay));
    EXPECT_FALSE(IsSet(kDate));
}

TEST_F(SpinWidgets, EmptyOptionalPartStoresItsDefault)
{
    const CZicSpinItems items = SpanItems();
    ZaiSpinControls spin = Build(items, kSpan);
    EXPECT_EQ(spin.rows[0].pField->text(), QStringLiteral("1")); // the default text
    // The default "1" is cleared so that typing 2 gives 2 years and not 12.
    spin.rows[0].pField->clear();
    Type(spin.rows[0].pField, "2");
    m_host.grab().toImage().save(ShotFolder() + QStringLiteral("/SpinSpan.png"));

    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan), spin, false), 2); // pair 4: a part left empty
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(Value(kSpanYears)->m_lData, 2);
    // The empty months are stored as their default, 0, and count as set. With 2 years the whole
    // span is 2 × 12 + 0 = 24 months.
    ASSERT_TRUE(IsSet(kSpanMonths));
    EXPECT_EQ(Value(kSpanMonths)->m_lData, 0);
    EXPECT_EQ(Value(kSpan)->m_lData, 24); // in months, the smallest unit

    // Both parts given: pair 5.
    Type(spin.rows[1].pField, "3");
    // 2 years and 3 months give 2 × 12 + 3 = 27. Both parts are now given, so pair 5 makes the
    // check return 4.
    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan), spin, false), 4);
    EXPECT_EQ(Value(kSpan)->m_lData, 27);
}

TEST_F(SpinWidgets, EmptyRequiredPartGives23063)
{
    // Passing 0 drops ZAI_SPIN_MAY_BE_EMPTY, so an empty months part is refused.
    const CZicSpinItems items = SpanItems(0);
    ZaiSpinControls spin = Build(items, kSpan);
    // The years still hold their default "1", but the empty required months refuse the answer, and
    // the valid years are not stored either.
    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan), spin, false), 0);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].nPicture, ZAI_RANGE_EMPTY);
    EXPECT_EQ(m_calls[0].nVar, kSpanMonths);
    EXPECT_EQ(m_calls[0].strText, QStringLiteral("Please answer every part."));
    // Focus moves to the empty months field.
    EXPECT_TRUE(spin.rows[1].pField->hasFocus());
    EXPECT_FALSE(IsSet(kSpanYears));
    EXPECT_FALSE(IsSet(kSpan));
}

TEST_F(SpinWidgets, WholeRangeHardKeepsSoftAsks)
{
    // Lowered to 20 months, so 2 years (24 months) pass the part ranges but not the range of the
    // whole span.
    Var(kSpan)->m_lMax = 20; // months
    const CZicSpinItems items = SpanItems();
    ZaiSpinControls spin = Build(items, kSpan);
    // setText puts 2 into the years without key events. The months stay empty and default to 0.
    spin.rows[0].pField->setText(QStringLiteral("2"));

    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan), spin, false), 0);
    ASSERT_EQ(m_calls.size(), 1u);
    // Without the soft flag the message offers one button, and the refusal stands.
    EXPECT_EQ(m_calls[0].nButtons, 1);
    EXPECT_EQ(m_calls[0].nPicture, ZAI_RANGE_TOO_BIG);
    EXPECT_EQ(m_calls[0].nVar, kSpan);
    EXPECT_EQ(m_calls[0].range.kind, ZaiRangeKind::Span);
    EXPECT_FALSE(IsSet(kSpan));
    EXPECT_FALSE(IsSet(kSpanYears));

    // Soft range: "Try Again" keeps the item and the record as it was...
    m_calls.clear();
    m_nAnswer = 2;
    // Item flag 0x4 makes the range soft: the message offers two buttons and the returned answer
    // decides. Answer 2 leaves nothing stored.
    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan, 0x4), spin, false), 0);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].nButtons, 2);
    EXPECT_FALSE(IsSet(kSpan));
    // ...and "Use Anyway" stores the value.
    m_nAnswer = 7;
    // Answer 7 stores the 24 months. The check returns 2 because the months were left empty (pair
    // 4).
    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan, 0x4), spin, false), 2);
    EXPECT_EQ(Value(kSpan)->m_lData, 24);
}

// Back stores what passes; texts the screen put there itself (defaults) that do
// not pass are left without a word.
TEST_F(SpinWidgets, BackStoresWhatPassesAndPassesOverUntouchedDefaults)
{
    const CZicSpinItems items = SpanItems(0);
    ZaiSpinControls spin = Build(items, kSpan);
    EXPECT_EQ(spin.rows[0].pField->text(), QStringLiteral("1")); // the default; months required and empty
    // On Back, an untouched default that cannot be stored (here because the required months are
    // empty) is passed over: no message, and nothing is stored.
    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan), spin, true), 0);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_FALSE(IsSet(kSpanYears));
    // The years field still shows "1", so typing 2 makes it "12". With 0 months the whole span is
    // 12 × 12 = 144, within 600, and Back returns 0 even though it stores.
    Type(spin.rows[0].pField, "2");
    Type(spin.rows[1].pField, "0");
    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan), spin, true), 0);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(Value(kSpan)->m_lData, 12 * 12);
}

// An answer the user typed or stepped to that cannot be stored is not lost on
// Back without a word: the record keeps its last valid answer and the check says
// why the one on the screen is not kept.
TEST_F(SpinWidgets, BackSaysWhyATypedAnswerIsNotKept)
{
    // Months are required here.
    const CZicSpinItems items = SpanItems(0);
    {
        ZaiSpinControls spin = Build(items, kSpan);
        spin.rows[0].pField->clear();
        Type(spin.rows[0].pField, "3");
        Type(spin.rows[1].pField, "0");
        // Stores 3 years and 0 months, a whole span of 36. Every case below starts from this last
        // valid answer.
        ASSERT_EQ(CheckSpinResponse(Check(items, kSpan), spin, false), 4);
        ASSERT_EQ(Value(kSpan)->m_lData, 36);
    }
    // Each case changes the shown answer one way. 51 years is above the years maximum of 50.
    // Erasing the months leaves a required part empty. 50 years with 10 months stepped to 11 gives
    // 611 months, above 600.
    const struct
    {
        const char* name;
        const char* years; // typed over the shown answer
        const char* months;
        bool bStepUp; // the months then stepped up once with their button
        UINT nVar;
        UINT nPicture;
    } cases[] = {
        { "a part above its maximum", "51", "0", false, kSpanYears, ZAI_RANGE_TOO_BIG },
        { "a required part emptied", "4", "", false, kSpanMonths, ZAI_RANGE_EMPTY },
        { "stepped over the whole span's maximum", "50", "10", true, kSpan, ZAI_RANGE_TOO_BIG },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_calls.clear();
        ZaiSpinControls spin = Build(items, kSpan);
        ASSERT_EQ(spin.rows[0].pField->text(), QStringLiteral("3")); // the record's answer
        // Selecting all makes the typed years replace the record's "3" instead of being appended
        // to it.
        spin.rows[0].pField->selectAll();
        Type(spin.rows[0].pField, c.years);
        spin.rows[1].pField->selectAll();
        // An empty months string means the selected text is erased with Backspace rather than
        // typed over.
        if (*c.months)
            Type(spin.rows[1].pField, c.months);
        else
            QTest::keyClick(spin.rows[1].pField, Qt::Key_Backspace);
        if (c.bStepUp)
            QTest::mouseClick(spin.rows[1].pUp, Qt::LeftButton);

        // A changed answer that cannot be stored is reported through the range message even on
        // Back, unlike an untouched default.
        EXPECT_EQ(CheckSpinResponse(Check(items, kSpan), spin, true), 0);
        ASSERT_EQ(m_calls.size(), 1u) << "nothing said on Back";
        EXPECT_EQ(m_calls[0].nVar, c.nVar);
        EXPECT_EQ(m_calls[0].nPicture, c.nPicture);
        EXPECT_EQ(Value(kSpan)->m_lData, 36) << "the last valid answer is kept";
        EXPECT_EQ(Value(kSpanYears)->m_lData, 3);
    }
}

// Each part takes at most its part's width: the year "20232024" stops at "2023"
// with a beep for each refused digit, and what the field shows is what is read.
TEST_F(SpinWidgets, APartTakesAtMostItsWidth)
{
    const CZicSpinExtraItems items = DateItems();
    ZaiSpinControls spin = Build(items, kDate);
    const struct
    {
        std::size_t nRow;
        const char* typed;
        const char* shown;
        int nBeeps;
    } cases[] = {
        { 0, "20232024", "2023", 4 }, // 1900 to this year: four digits
        { 1, "September", "Sep", 6 }, // the longest abbreviated month name
        { 2, "153", "15", 1 }, // 1 to 31
    };
    // "20232024" keeps its first four digits and beeps four times. "September" keeps "Sep" and
    // beeps once for each of the other six letters. "153" keeps "15" and beeps once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CZaiSpinField* pField = spin.rows[c.nRow].pField;
        // The field is cleared and the counter reset so each case counts only its own refused
        // keys.
        pField->clear();
        m_nBeeps = 0;
        Type(pField, c.typed);
        EXPECT_EQ(pField->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(m_nBeeps, c.nBeeps);
    }
    // Typed over a selection, a full field takes the new text.
    spin.rows[0].pField->selectAll();
    // The year is full at "2023". With it selected, the first key replaces the selection and the
    // rest fill the field to "2024".
    Type(spin.rows[0].pField, "2024");
    EXPECT_EQ(spin.rows[0].pField->text(), QStringLiteral("2024"));
    // The month field still shows "Sep" from the loop, so it is cleared before June is typed.
    spin.rows[1].pField->clear();
    Type(spin.rows[1].pField, "Jun");

    // What the screen shows is what Back stores.
    EXPECT_EQ(CheckSpinResponse(Check(items, kDate), spin, true), 0);
    // Every part is valid, so Back says nothing and stores all of them. The day keeps the "15"
    // left from the loop.
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(Value(kYear)->m_lData, 2024);
    EXPECT_EQ(Value(kMonth)->m_lData, 6);
    EXPECT_EQ(Value(kDay)->m_lData, 15);
    ASSERT_TRUE(IsSet(kDate));
}

TEST_F(SpinWidgets, StepsPastLimitsAndRefusedKeysBeep)
{
    const CZicSpinExtraItems items = DateItems();
    ZaiSpinControls spin = Build(items, kDate);
    CZaiSpinField* pMonth = spin.rows[1].pField;
    QSignalSpy changed(&m_sink, &CZaiResponseSink::ResponseChanged);

    QTest::mouseClick(spin.rows[1].pDown, Qt::LeftButton); // empty: the maximum
    EXPECT_EQ(pMonth->text(), QStringLiteral("Dec"));
    // Big Up from December, the maximum, beeps and empties the field rather than wrapping round.
    // The last ResponseChanged then carries false because the month has no answer.
    QTest::mouseClick(spin.rows[1].pBigUp, Qt::LeftButton);
    EXPECT_EQ(m_nBeeps, 1);
    EXPECT_TRUE(pMonth->text().isEmpty());
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_FALSE(changed.last().at(0).toBool());

    CZaiSpinField* pDay = spin.rows[2].pField;
    pDay->setFocus();
    QTest::keyClick(pDay, '<'); // '<' steps down
    // Stepping down from an empty day gives its maximum, 31.
    EXPECT_EQ(pDay->text(), QStringLiteral("31"));
    // 'x' is neither a digit nor a step key, so it beeps and leaves the text unchanged.
    QTest::keyClick(pDay, 'x');
    EXPECT_EQ(m_nBeeps, 2);
    EXPECT_EQ(pDay->text(), QStringLiteral("31"));
    // Stepping up past 31 beeps and empties the field, as Big Up did for the month, bringing the
    // beep count to 3.
    QTest::keyClick(pDay, '>');
    EXPECT_EQ(m_nBeeps, 3);
    EXPECT_TRUE(pDay->text().isEmpty());
}

TEST_F(SpinWidgets, RecordOfFourPartsBuildsNothing)
{
    CZicSpinItems items = SpanItems();
    // With four parts nothing is built: no rows, no elements, and the check returns 0.
    items.m_Parts.resize(4);
    const ZaiSpinControls spin = Build(items, kSpan);
    EXPECT_TRUE(spin.rows.empty());
    EXPECT_TRUE(spin.controls.elements.empty());
    EXPECT_EQ(CheckSpinResponse(Check(items, kSpan), spin, false), 0);
}

} // namespace

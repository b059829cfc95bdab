// Tests of the scale and ranking answers as widgets: clicks, drags, keys and typed entry on the scale,
// presses and Clear on the ranking, what the screen is told, and what the checks store in the variables.
#include "interview/ui/ZaiScaleRankResponses.h"

#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ZicListItems.h"
#include "interview/ui/ZaiRank.h"
#include "interview/ui/ZaiScale.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Variables of the test version: a scale answer, and a ranking of five topics.
enum : UINT { kScale = 0, kRank = 1, kTopic1 = 2, kTopics = 5 };

// The screen's side: every message the controls send, in order.
class MessageLog : public QObject
{
public:
    // One message as it reached the log: its id and its integer wParam.
    struct Entry
    {
        int nMessage;
        qintptr wParam;
    };
    std::vector<Entry> entries;

    int Count(int nMessage) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.nMessage == nMessage;
        return n;
    }
    // Scans from the newest entry; returns -1 when the message was never sent.
    qintptr LastWParam(int nMessage) const
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->nMessage == nMessage)
                return it->wParam;
        return -1;
    }

protected:
    // Only CZaiParamMessage events are recorded and accepted, in arrival order, so tests can check
    // the sequence the controls sent. Every other event goes on to QObject.
    bool event(QEvent* pEvent) override
    {
        if (const auto* p = dynamic_cast<const CZaiParamMessage*>(pEvent)) {
            entries.push_back({ p->Message(), p->IntWParam() });
            return true;
        }
        return QObject::event(pEvent);
    }
};

// Creates the screenshots folder beside the test binary; mkpath also succeeds when the folder
// exists. No test compares the images saved there.
QString ShotFolder()
{
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    return strFolder;
}

class ScaleRankWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        // Seven variables: the scale, the ranking and the five topics. ASSERT_NE ends SetUp at the
        // first failure, which fails the test.
        for (UINT i = 0; i < kTopic1 + kTopics; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);
        // The scale holds a number in 1..7, the range the checks report in their messages.
        Var(kScale)->m_iType = VARTYPE_NUMERIC;
        Var(kScale)->m_dwFlags = VARFLAG_NUMERIC;
        Var(kScale)->m_lMin = 1;
        Var(kScale)->m_lMax = 7;
        Var(kRank)->m_iType = VARTYPE_RANKING;
        // The ranking's parts are the topic variables, which point back to it through m_iCombo and
        // each hold a rank up to 5; CheckRankResponse writes each topic's rank into them.
        for (UINT i = 0; i < kTopics; ++i) {
            Var(kRank)->m_Parts.push_back(kTopic1 + i);
            Var(kTopic1 + i)->m_iCombo = static_cast<int>(kRank);
            Var(kTopic1 + i)->m_iType = VARTYPE_NUMERIC;
            Var(kTopic1 + i)->m_lMax = 5;
        }
        // Starts interview 1 over m_data and the in-memory file, after the dictionary is complete.
        m_dict.BeginInterview(1, &m_data, &m_file);

        m_host.resize(600, 400);
        // A second focusable widget, so focus can leave the scale for a place that is not its own.
        m_other = new QLineEdit(&m_host);
        m_other->setGeometry(0, 0, 10, 10);
        m_ctx.pParent = &m_host;
        m_ctx.pTarget = &m_log;
        m_ctx.rcResponse = QRect(10, 20, 580, 360);
        // Joins each key letter to its topic text, giving labels such as "A) Price".
        m_ctx.settings.strKeySeparator = QStringLiteral(") ");
        m_ctx.answerFont = QFont(QStringLiteral("Tahoma"));
        m_ctx.answerFont.setPixelSize(18);
        m_keypad.setPixelSize(20);
        // SetBeep returns the handler it replaces. Beeps are counted in m_nBeeps, and TearDown
        // puts the previous handler back.
        m_previousBeep = CZaiScaleGroup::SetBeep([this] { ++m_nBeeps; });
    }
    void TearDown() override { CZaiScaleGroup::SetBeep(m_previousBeep); }

    CVekVar* Var(UINT n) { return m_dict.GetVarInfo(n); }
    const CVekValue& Value(UINT n) { return *m_data.GetVarData(n); }

    // The points are the two ends, which come first, and their truncated mean labelled "Middle": 4
    // for 1..7, 50 for 0..100 and 0 for -3..3.
    ZaiScaleControls MakeScale(DWORD dwFlags, UINT nCells = 7, LONG lMin = 1, LONG lMax = 7)
    {
        CZicSlideItems items;
        items.m_nCells = nCells;
        items.m_dwFlags = dwFlags;
        items.m_Points
            = { CListButton(lMin, QStringLiteral("Not at all")), CListButton(lMax, QStringLiteral("Very")),
                  CListButton((lMin + lMax) / 2, QStringLiteral("Middle")) };
        ZaiScaleControls c = AddScaleResponse(m_ctx, items, m_keypad);
        Show();
        return c;
    }

    // Five topics with codes 1 to 5. Only Comfort has its own key 'C', which
    // TopicsCarryTheirKeysAndShareOneFont depends on.
    ZaiRankControls MakeRank(UINT nMin, UINT nMax, bool bMinRequired = false)
    {
        CZicOrderItems items;
        items.m_nMinRank = nMin;
        items.m_nMaxRank = nMax;
        const char* names[] = { "Price", "Speed", "Comfort", "Safety", "Looks" };
        for (int i = 0; i < 5; ++i)
            items.m_Topics.emplace_back(i + 1, QString::fromLatin1(names[i]));
        items.m_Topics[2].m_chKey = QChar(u'C');
        ZaiRankControls c = AddRankResponse(m_ctx, items, bMinRequired);
        Show();
        return c;
    }

    void Show()
    {
        m_host.show();
        // Qt leaves children added to a shown widget hidden until they are shown themselves, so
        // each build shows them. The wait for exposure comes before any click or grab.
        for (QWidget* w : m_host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    void ClickCell(const ZaiScaleControls& c, int nCell)
    {
        // Clicks the centre of the cell's rectangle on the channel, so rounding at cell edges
        // cannot pick a neighbour.
        CZaiScaleChannel* p = c.pGroup->Channel();
        QTest::mouseClick(p, Qt::LeftButton, {}, p->CellRect(nCell).center());
    }

    // A check returns nNext (3) when it stores the answer and 0 when it keeps the item. Each range
    // message is recorded and answered with nAnswer; in the ranking tests, 2 keeps the item and 7
    // stores the answer anyway.
    ZaiCheckContext Check(int nAnswer = 2)
    {
        ZaiCheckContext check;
        check.nNext = 3;
        check.rangeMessage = [this, nAnswer](UINT nPicture, const ZaiRange& range, int nButtons) {
            m_messages.push_back({ nPicture, range.lMin, range.lMax, nButtons });
            return nAnswer;
        };
        return check;
    }

    struct Message
    {
        UINT nPicture;
        LONG lMin;
        LONG lMax;
        int nButtons;
    };

    platform::MemFile m_file { vektest::Hex("AA AA AA AA") };
    CVekVersDict m_dict;
    CVekIntData m_data;
    QWidget m_host;
    QLineEdit* m_other = nullptr;
    MessageLog m_log;
    ZaiResponseContext m_ctx;
    QFont m_keypad { QStringLiteral("Tahoma") };
    int m_nBeeps = 0;
    std::function<void()> m_previousBeep;
    std::vector<Message> m_messages;
};

// ---- scale ----

TEST_F(ScaleRankWidgets, ClickStoresTheValueAndMovesOn)
{
    const ZaiScaleControls c = MakeScale(0);
    ASSERT_NE(c.pGroup, nullptr);
    EXPECT_EQ(c.pEntry, nullptr);
    EXPECT_TRUE(m_ctx.rcResponse.contains(c.pGroup->geometry()));
    ClickCell(c, 3);
    EXPECT_EQ(c.pGroup->Position(), 3);
    // One click sends exactly two messages, in order: a change with wParam 1, then Next.
    ASSERT_EQ(m_log.entries.size(), 2u);
    EXPECT_EQ(m_log.entries[0].nMessage, ZAI_MSG_RESPONSE_CHANGED);
    EXPECT_EQ(m_log.entries[0].wParam, 1);
    EXPECT_EQ(m_log.entries[1].nMessage, ZAI_MSG_NEXT);
    // The screen's Next then reads the scale.
    EXPECT_EQ(CheckScaleResponse(c, Var(kScale), Check()), 3);
    // Cell 3 of 1..7 is the value 4, stored as both number and display text.
    EXPECT_EQ(Value(kScale).m_lData, 4);
    EXPECT_EQ(Value(kScale).m_strDisp, QStringLiteral("4"));
    // The saved image is only for a person to look at.
    QImage shot = m_host.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(ShotFolder() + QStringLiteral("/ScaleHorizontal.png"));
}

TEST_F(ScaleRankWidgets, ClickWithFlag4000StaysAndDragMovesTheMarker)
{
    // Under 0x4000 a click selects a cell but sends no Next, and a change only once.
    const ZaiScaleControls c = MakeScale(0x4000);
    ClickCell(c, 1);
    EXPECT_EQ(m_log.Count(ZAI_MSG_NEXT), 0);
    EXPECT_EQ(m_log.Count(ZAI_MSG_RESPONSE_CHANGED), 1);
    CZaiScaleChannel* p = c.pGroup->Channel();
    const QPoint from = p->CellRect(1).center();
    const QPoint to = p->CellRect(5).center();
    QTest::mousePress(p, Qt::LeftButton, {}, from);
    // The move is built by hand so that its buttons() hold the left button while it travels from
    // cell 1 to cell 5, which is the value 6.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), p->mapToGlobal(QPointF(to)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p, &move);
    QTest::mouseRelease(p, Qt::LeftButton, {}, to);
    EXPECT_EQ(c.pGroup->Position(), 5);
    EXPECT_EQ(c.pGroup->Value(), 6);
    EXPECT_EQ(m_log.Count(ZAI_MSG_NEXT), 0);
    // A press beside the track selects nothing.
    QTest::mouseClick(c.pGroup, Qt::LeftButton, {}, QPoint(1, 1));
    // The position stays 5 because (1, 1) of the group lies outside the channel.
    EXPECT_EQ(c.pGroup->Position(), 5);
}

TEST_F(ScaleRankWidgets, KeysStepSelectAndBeep)
{
    const ZaiScaleControls c = MakeScale(0);
    c.pGroup->setFocus();
    QTest::keyClick(c.pGroup, Qt::Key_Right);
    EXPECT_EQ(c.pGroup->Position(), 4); // 7 / 2 + 1
    QTest::keyClick(c.pGroup, Qt::Key_Down);
    EXPECT_EQ(c.pGroup->Position(), 3);
    // '8' is above 7: one beep and no move. '2' then selects cell 1 without a beep, and 'x' beeps
    // again.
    QTest::keyClick(c.pGroup, '8');
    EXPECT_EQ(m_nBeeps, 1);
    EXPECT_EQ(c.pGroup->Position(), 3);
    QTest::keyClick(c.pGroup, '2');
    EXPECT_EQ(c.pGroup->Position(), 1);
    EXPECT_EQ(m_nBeeps, 1);
    QTest::keyClick(c.pGroup, 'x');
    EXPECT_EQ(m_nBeeps, 2);
    // Keys never move on by themselves.
    EXPECT_EQ(m_log.Count(ZAI_MSG_NEXT), 0);
    // Three changes were sent, for Right, Down and '2'; the beeping keys sent none.
    EXPECT_EQ(m_log.Count(ZAI_MSG_RESPONSE_CHANGED), 3);
}

TEST_F(ScaleRankWidgets, TheFirstKeyUpSelectsAboveTheMiddleButNotTheTopOfAShortScale)
{
    struct Row
    {
        UINT nCells;
        int key;
        int nCell;
        LONG lValue;
    };
    // 1..N scales: cell N/2 + 1, or N/2 when that would be the last cell.
    const Row rows[] = {
        { 3, Qt::Key_Right, 1, 2 },
        { 3, Qt::Key_Up, 1, 2 },
        { 4, Qt::Key_Right, 2, 3 },
        { 7, Qt::Key_Up, 4, 5 },
        { 3, Qt::Key_Left, 0, 1 },
        { 4, Qt::Key_Down, 1, 2 },
    };
    for (const Row& row : rows) {
        const ZaiScaleControls c = MakeScale(0, row.nCells, 1, static_cast<LONG>(row.nCells));
        c.pGroup->setFocus();
        QTest::keyClick(c.pGroup, static_cast<Qt::Key>(row.key));
        EXPECT_EQ(c.pGroup->Position(), row.nCell) << row.nCells << " " << row.key;
        EXPECT_EQ(c.pGroup->Value(), row.lValue) << row.nCells << " " << row.key;
        // The group is deleted before the next row builds its scale in the same host.
        delete c.pGroup;
    }
}

TEST_F(ScaleRankWidgets, EveryDigitBeepsOnZeroToTwenty)
{
    const ZaiScaleControls c = MakeScale(0, 21, 0, 20);
    c.pGroup->setFocus();
    // All ten digits go to 0..20; each beeps, and the position stays -1.
    for (char ch = '0'; ch <= '9'; ++ch)
        QTest::keyClick(c.pGroup, ch);
    EXPECT_EQ(m_nBeeps, 10);
    EXPECT_EQ(c.pGroup->Position(), -1);
}

TEST_F(ScaleRankWidgets, TypedNumberIsCheckedThenMovesTheMarker)
{
    const ZaiScaleControls c = MakeScale(0x2000 | 0x4000);
    ASSERT_NE(c.pEntry, nullptr);
    // 1..7 takes no sign.
    QTest::keyClicks(c.pEntry, "-9");
    // The minus is refused, so only "9" stays in the box.
    EXPECT_EQ(c.pEntry->text(), QStringLiteral("9"));
    EXPECT_EQ(m_log.LastWParam(ZAI_MSG_RESPONSE_CHANGED), 1);
    // 9 exceeds 7: one message with the range 1..7 and one button, nothing stored, and 0 returned.
    EXPECT_EQ(CheckScaleResponse(c, Var(kScale), Check()), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].nPicture, ZAI_RANGE_TOO_BIG);
    EXPECT_EQ(m_messages[0].lMin, 1);
    EXPECT_EQ(m_messages[0].lMax, 7);
    EXPECT_EQ(m_messages[0].nButtons, 1);
    EXPECT_FALSE(Value(kScale).IsValueSet());

    // setText replaces the text directly; 0 is below the minimum and gets the other message.
    c.pEntry->setText(QStringLiteral("0"));
    EXPECT_EQ(CheckScaleResponse(c, Var(kScale), Check()), 0);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1].nPicture, ZAI_RANGE_TOO_SMALL);

    c.pEntry->setText(QStringLiteral("5"));
    // 5 is stored and moves the marker to cell 4, with no message.
    EXPECT_EQ(CheckScaleResponse(c, Var(kScale), Check()), 3);
    EXPECT_EQ(Value(kScale).m_lData, 5);
    EXPECT_EQ(c.pGroup->Position(), 4);
    EXPECT_EQ(m_messages.size(), 2u);

    // A click writes the cell's value into the entry.
    ClickCell(c, 6);
    EXPECT_EQ(c.pEntry->text(), QStringLiteral("7"));
}

TEST_F(ScaleRankWidgets, TheMarkerShowsTheTypedOrRecordedValueNotItsCellsValue)
{
    // 0..100 in 11 cells: a cell is 10 wide, so 57 lies in the cell whose own
    // value is the point 50; the marker must show what is stored, typed now or
    // shown again.
    const ZaiScaleControls c = MakeScale(0x2000 | 0x4000, 11, 0, 100);
    ASSERT_NE(c.pEntry, nullptr);
    // 57 lies in cell 5 (50..59). Position follows the cell, while Value keeps 57.
    QTest::keyClicks(c.pEntry, "57");
    EXPECT_EQ(CheckScaleResponse(c, Var(kScale), Check()), 3);
    EXPECT_EQ(Value(kScale).m_lData, 57);
    EXPECT_EQ(c.pGroup->Position(), 5);
    EXPECT_EQ(c.pGroup->Value(), 57);

    // A second scale built on the same host shows the stored 57 in both marker and entry.
    const ZaiScaleControls again = MakeScale(0x2000 | 0x4000, 11, 0, 100);
    EXPECT_TRUE(ShowScaleValue(again, &Value(kScale)));
    EXPECT_EQ(again.pGroup->Value(), 57);
    EXPECT_EQ(again.pEntry->text(), QStringLiteral("57"));
    // Next without a change stores the same value again.
    EXPECT_EQ(CheckScaleResponse(again, Var(kScale), Check()), 3);
    EXPECT_EQ(Value(kScale).m_lData, 57);
    // A cell chosen afterwards shows and stores that cell's value.
    ClickCell(again, 2);
    // Cell 2 holds no point, so it gives its middle, 25, and the entry follows.
    EXPECT_EQ(again.pGroup->Value(), 25);
    EXPECT_EQ(again.pEntry->text(), QStringLiteral("25"));
}

TEST_F(ScaleRankWidgets, NegativeScaleTakesASign)
{
    // -3..3 accepts a leading minus; -2 falls in cell 1.
    const ZaiScaleControls c = MakeScale(0x2000, 7, -3, 3);
    QTest::keyClicks(c.pEntry, "-2");
    EXPECT_EQ(c.pEntry->text(), QStringLiteral("-2"));
    EXPECT_EQ(CheckScaleResponse(c, Var(kScale), Check()), 3);
    EXPECT_EQ(Value(kScale).m_lData, -2);
    EXPECT_EQ(c.pGroup->Position(), 1);
}

TEST_F(ScaleRankWidgets, NoPositionKeepsTheItem)
{
    const ZaiScaleControls c = MakeScale(0x2000);
    // With no position and no text the check returns 0 without any message.
    EXPECT_EQ(CheckScaleResponse(c, Var(kScale), Check()), 0);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(Value(kScale).IsValueSet());
}

TEST_F(ScaleRankWidgets, RecordedValueIsShown)
{
    const ZaiScaleControls c = MakeScale(0x2000);
    // The value 6 is cell 5. Showing it puts 6 in the entry and sends nothing to the screen.
    Var(kScale)->SetValue(6, QStringLiteral("6"));
    EXPECT_TRUE(ShowScaleValue(c, &Value(kScale)));
    EXPECT_EQ(c.pGroup->Position(), 5);
    EXPECT_EQ(c.pEntry->text(), QStringLiteral("6"));
    EXPECT_TRUE(m_log.entries.empty());
    // After SetSpec(1), ShowScaleValue returns false.
    Var(kScale)->SetSpec(1);
    EXPECT_FALSE(ShowScaleValue(c, &Value(kScale)));
}

TEST_F(ScaleRankWidgets, LosingTheFocusElsewhereTellsTheScreen)
{
    const ZaiScaleControls c = MakeScale(0x2000);
    // Focus moves are only checked once the window is active.
    m_host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    c.pGroup->setFocus();
    // Moving focus between the scale's own group and its entry is not reported. Leaving for
    // m_other is reported once.
    c.pEntry->setFocus();
    EXPECT_EQ(m_log.Count(ZAI_MSG_ELEMENT_FOCUS), 0);
    c.pGroup->setFocus();
    m_other->setFocus();
    EXPECT_EQ(m_log.Count(ZAI_MSG_ELEMENT_FOCUS), 1);
}

TEST_F(ScaleRankWidgets, VerticalScaleRunsUpFromItsMinimum)
{
    const ZaiScaleControls c = MakeScale(0x1 | 0x4000);
    CZaiScaleChannel* p = c.pGroup->Channel();
    EXPECT_GT(p->height(), p->width());
    // A click two units above the bottom edge is cell 0, and one near the top is cell 6, so the
    // minimum sits at the bottom.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(p->width() / 2, p->height() - 2));
    EXPECT_EQ(c.pGroup->Position(), 0);
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(p->width() / 2, 1));
    EXPECT_EQ(c.pGroup->Position(), 6);
    m_host.grab().toImage().save(ShotFolder() + QStringLiteral("/ScaleVertical.png"));
}

TEST_F(ScaleRankWidgets, ZeroCellWidthBuildsNothing)
{
    // 8 cells over 1..7 have a width of 0: no widgets are built, and the check on the empty
    // controls returns 0.
    const ZaiScaleControls c = MakeScale(0, 8, 1, 7);
    EXPECT_EQ(c.pGroup, nullptr);
    EXPECT_EQ(c.pEntry, nullptr);
    EXPECT_EQ(CheckScaleResponse(c, Var(kScale), Check()), 0);
}

// ---- ranking ----

std::vector<bool> EnabledTopics(const ZaiRankControls& c)
{
    std::vector<bool> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(c.pGroup->TopicButton(i)->isEnabled());
    return out;
}

std::vector<QString> Boxes(const ZaiRankControls& c)
{
    std::vector<QString> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(c.pGroup->RankBox(i)->text());
    return out;
}

TEST_F(ScaleRankWidgets, RankingThreeOfFiveDisablesTheOtherTwoUntilOneIsTakenBack)
{
    // Ranks 1 to 3 go to topics 0, 2 and 4. Once the maximum is reached, the unranked topics are
    // disabled, and of the ranked ones only the last stays enabled so it can be taken back. Taking
    // it back enables every topic except topic 0.
    const ZaiRankControls c = MakeRank(1, 3);
    ASSERT_NE(c.pGroup, nullptr);
    for (int i : { 0, 2, 4 })
        QTest::mouseClick(c.pGroup->TopicButton(i), Qt::LeftButton);
    EXPECT_EQ(Boxes(c), (std::vector<QString> { "1", "", "2", "", "3" }));
    EXPECT_EQ(EnabledTopics(c), (std::vector<bool> { false, false, false, false, true }));
    QTest::mouseClick(c.pGroup->TopicButton(4), Qt::LeftButton);
    EXPECT_EQ(Boxes(c), (std::vector<QString> { "1", "", "2", "", "" }));
    EXPECT_EQ(EnabledTopics(c), (std::vector<bool> { false, true, true, true, true }));
    // The first rank told the screen once; the others did not change that.
    EXPECT_EQ(m_log.Count(ZAI_MSG_RESPONSE_CHANGED), 1);
    EXPECT_EQ(m_log.LastWParam(ZAI_MSG_RESPONSE_CHANGED), 1);
    m_host.grab().toImage().save(ShotFolder() + QStringLiteral("/Ranking.png"));
}

TEST_F(ScaleRankWidgets, RanksAreStoredPerTopicAndAsOneText)
{
    const ZaiRankControls c = MakeRank(1, 5);
    QTest::mouseClick(c.pGroup->TopicButton(1), Qt::LeftButton);
    QTest::mouseClick(c.pGroup->TopicButton(3), Qt::LeftButton);
    // The display text lists each topic's rank in topic order, 0 where unranked. m_lData holds 2,
    // matching the two ranks given.
    EXPECT_EQ(CheckRankResponse(c, Var(kRank), Check()), 3);
    EXPECT_EQ(Value(kRank).m_strDisp, QStringLiteral("0,1,0,2,0"));
    EXPECT_EQ(Value(kRank).m_lData, 2);
    const LONG expected[] = { 0, 1, 0, 2, 0 };
    // Each topic variable receives its own rank (0 when unranked) and counts as set.
    for (UINT i = 0; i < kTopics; ++i) {
        EXPECT_EQ(Value(kTopic1 + i).m_lData, expected[i]) << i;
        EXPECT_TRUE(Value(kTopic1 + i).IsValueSet()) << i;
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ScaleRankWidgets, TooFewRanksAskAndTryAgainKeepsTheItem)
{
    const ZaiRankControls c = MakeRank(2, 5, true);
    // One rank is below the required 2, so the screen is not told of a change.
    QTest::mouseClick(c.pGroup->TopicButton(0), Qt::LeftButton);
    // The required minimum is not reached: Next was not offered yet.
    EXPECT_EQ(m_log.Count(ZAI_MSG_RESPONSE_CHANGED), 0);
    // Check(2) gives one message with lower bound 2 and two buttons; answering 2 keeps the item
    // and stores nothing.
    EXPECT_EQ(CheckRankResponse(c, Var(kRank), Check(2)), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].nPicture, ZAI_RANGE_TOO_SMALL);
    EXPECT_EQ(m_messages[0].lMin, 2);
    EXPECT_EQ(m_messages[0].nButtons, 2);
    EXPECT_FALSE(Value(kRank).IsValueSet());
    // "Use Anyway" stores what there is.
    EXPECT_EQ(CheckRankResponse(c, Var(kRank), Check(7)), 3);
    // Answering 7 stores the single rank as it stands.
    EXPECT_EQ(Value(kRank).m_strDisp, QStringLiteral("1,0,0,0,0"));
    // A second rank reaches the minimum, and the screen gets wParam 1.
    QTest::mouseClick(c.pGroup->TopicButton(4), Qt::LeftButton);
    EXPECT_EQ(m_log.LastWParam(ZAI_MSG_RESPONSE_CHANGED), 1);
}

TEST_F(ScaleRankWidgets, ClearEmptiesTheBoxesAndTellsNextToWait)
{
    const ZaiRankControls c = MakeRank(1, 2);
    QTest::mouseClick(c.pGroup->TopicButton(2), Qt::LeftButton);
    QTest::mouseClick(c.pGroup->TopicButton(0), Qt::LeftButton);
    // Clear removes every rank, enables every topic and sends wParam 0; the value text falls back
    // to five zeros.
    QTest::mouseClick(c.pGroup->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(Boxes(c), (std::vector<QString>(5, QString())));
    EXPECT_EQ(EnabledTopics(c), (std::vector<bool>(5, true)));
    EXPECT_EQ(m_log.LastWParam(ZAI_MSG_RESPONSE_CHANGED), 0);
    EXPECT_EQ(c.pGroup->ValueText(), QStringLiteral("0,0,0,0,0"));
}

TEST_F(ScaleRankWidgets, TopicsCarryTheirKeysAndShareOneFont)
{
    const ZaiRankControls c = MakeRank(1, 5);
    // Own key letters stay; the others take the next of "A", "B", ... as
    // list answers do (the sequence counts only the topics that use it).
    EXPECT_EQ(c.pGroup->TopicButton(0)->GetLabel(), QStringLiteral("A) Price"));
    EXPECT_EQ(c.pGroup->TopicButton(2)->GetLabel(), QStringLiteral("C) Comfort"));
    EXPECT_EQ(c.pGroup->TopicButton(2)->GetHotKey(), QChar(u'C'));
    // Topic 3 shows "C) Safety" beside Comfort's own C, because topics 0, 1, 3 and 4 take A, B, C
    // and D in turn.
    EXPECT_EQ(c.pGroup->TopicButton(3)->GetLabel(), QStringLiteral("C) Safety"));
    EXPECT_EQ(c.pGroup->TopicButton(4)->GetHotKey(), QChar(u'D'));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.pGroup->TopicButton(i)->GetFontHeight(), c.pGroup->FontHeight());
}

TEST_F(ScaleRankWidgets, RecordedRankingIsShownAndCanBeTakenBack)
{
    const ZaiRankControls c = MakeRank(1, 5);
    // Topic 3 holds rank 1 and topic 1 rank 2. As holder of the last rank, topic 1 stays enabled,
    // and clicking it removes that rank.
    Var(kRank)->SetValue(2, 2, 2, QStringLiteral("0,2,0,1,0"), 0, false);
    EXPECT_TRUE(ShowRankValue(c, &Value(kRank)));
    EXPECT_EQ(Boxes(c), (std::vector<QString> { "", "2", "", "1", "" }));
    EXPECT_EQ(EnabledTopics(c), (std::vector<bool> { true, true, true, false, true }));
    QTest::mouseClick(c.pGroup->TopicButton(1), Qt::LeftButton);
    EXPECT_EQ(c.pGroup->ValueText(), QStringLiteral("0,0,0,1,0"));
    // A value that is no ranking of these topics shows nothing.
    Var(kRank)->SetValue(2, 2, 2, QStringLiteral("0,2,2,1,0"), 0, false);
    EXPECT_FALSE(ShowRankValue(c, &Value(kRank)));
    // The boxes are emptied as well, so nothing of the earlier ranking remains shown.
    EXPECT_EQ(Boxes(c), (std::vector<QString>(5, QString())));
}

} // namespace

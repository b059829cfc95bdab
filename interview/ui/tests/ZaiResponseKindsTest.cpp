// Tests of the question screen's answer controls of kinds 3 to 9: a real CZaiElemDialog driven by the
// interview engine over a built control file, each kind answered with keys and clicks, the data record
// checked, and a screenshot of each kind saved.
#include "interview/ui/ZaiElemDialog.h"

#include "common/VekVar.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/engine/ZicSpinItems.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "interview/ui/ZaiDropList.h"
#include "interview/ui/ZaiMessage.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiNumberResponses.h"
#include "interview/ui/ZaiPattern.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/ZaiRank.h"
#include "interview/ui/ZaiScale.h"
#include "interview/ui/ZaiSpinLogic.h"
#include "interview/ui/ZaiSpinRow.h"
#include "interview/ui/ZaiStatic.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/ZaiTextEdit.h"
#include "interview/ui/tests/ScreenRunSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>

using namespace zaitest;

namespace {

using namespace screentest;

// A fixed clock that SetUp installs for the spin rows, so stepping an empty year gives a known
// year and the stored date can be checked exactly.
const QDateTime kNow(QDate(2026, 6, 15), QTime(14, 30, 5));

// The plain screen, made active before each action so that typed keys arrive.
class KindsRun : public ScreenRun
{
public:
    // Passes false for the font-fitting screen, so these runs use the plain one; the Sizes and
    // ResizeKeeps tests pass true to cover the fitting screen.
    KindsRun()
        : ScreenRun(false, true)
    {
    }
};

// A control file's questions of every entry kind. The builder's AddQuestion
// leaves the response records empty, so each question is built here with its
// record filled and added as raw bytes.
class Questionnaire
{
public:
    // Tests match parts of these texts, such as "too big", "too small", "Try Again", "Use Anyway"
    // and the response-required sentence, so changing one changes what those checks find.
    Questionnaire()
    {
        tagINTERVIEW& s = b.Global().m_Interview;
        s.strDontKnow = QStringLiteral("Don't Know");
        s.strRefuse = QStringLiteral("Refused");
        s.strNotApplicable = QStringLiteral("Not Applicable");
        s.strPrevious = QStringLiteral("Back");
        s.strNext = QStringLiteral("Next");
        s.strRepeat = QStringLiteral("Replay");
        s.strClear = QStringLiteral("Clear");
        s.strBack = QStringLiteral("Erase");
        s.strAlt = QStringLiteral("Alt");
        s.strResponseRequired = QStringLiteral("A response is required.");
        s.strTooBig = QStringLiteral("The number is too big.");
        s.strTooSmall = QStringLiteral("The number is too small.");
        s.strTryAgain = QStringLiteral("Try Again");
        s.strUseAnyway = QStringLiteral("Use Anyway");
        s.strKeyboardLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ-'");
        s.nQuestionSpace = 300;
        s.nButtonShape = 200;
        s.bKeyboardInput = 1;
        // The background of colour set 0 is the colour the range box is later checked to use.
        b.Global().m_Colors[0] = CColorRefItem(0, RGB(0, 0, 0), RGB(230, 236, 250));
    }

    // Adds a number variable with bounds lMin..lMax and a keypad question for it, and returns the
    // variable index. strPrompt is stored as the keypad mask, and dwFlags on the item;
    // ZAI_NUM_SOFT_RANGE turns the bounds into the Try Again / Use Anyway box.
    int Number(
        const QString& strName, LONG lMin, LONG lMax, const QString& strPrompt = QString(), DWORD dwFlags = 0)
    {
        const int nVar = b.AddNumber(strName, lMin, lMax);
        auto p = Question(nVar, QStringLiteral("How many? (%1)").arg(strName), dwFlags);
        auto* pItems = static_cast<CZicKeypadItems*>(p->SetResponseItems(ZIC_RESP_KEYPAD));
        pItems->m_strMask = strPrompt;
        Add(std::move(p));
        return nVar;
    }
    // Each # in the mask takes one typed digit, and the stored text keeps the mask's other
    // characters: "(###)" with 415 typed is stored as "(415)".
    int Pattern(const QString& strMask)
    {
        const int nVar = b.AddText(QStringLiteral("CODE"));
        auto p = Question(nVar, QStringLiteral("Your area code?"));
        auto* pItems = static_cast<CZicKeypadItems*>(p->SetResponseItems(ZIC_RESP_PATTERN));
        pItems->m_strMask = strMask;
        Add(std::move(p));
        return nVar;
    }
    // A date of year (1900 to this year), month names and a two-digit day.
    std::array<int, 4> Date()
    {
        // The date variable has no bounds of its own. Its three parts carry the year, month and
        // day ranges and point back to it through m_iCombo.
        const int nDate = b.AddNumber(QStringLiteral("BORN"), 0, 0);
        const int nYear = b.AddNumber(QStringLiteral("BORNY"), 1900, ZAI_BOUND_YEAR);
        const int nMonth = b.AddNumber(QStringLiteral("BORNM"), 1, 12);
        const int nDay = b.AddNumber(QStringLiteral("BORND"), 1, 31);
        CVekVar* pDate = b.Var(nDate);
        pDate->m_iType = VARTYPE_DATE;
        pDate->m_dwFlags = VARFLAG_NUMERIC;
        pDate->m_Parts = { static_cast<UINT>(nYear), static_cast<UINT>(nMonth), static_cast<UINT>(nDay) };
        pDate->m_lMin = ZAI_NO_BOUND;
        pDate->m_lMax = ZAI_NO_BOUND;
        // Parallel arrays: units[i] goes into the flags of parts[i], in year, month, day order.
        const DWORD units[] = { 0u << 20, 1u << 20, 3u << 20 };
        const int parts[] = { nYear, nMonth, nDay };
        for (int i = 0; i < 3; ++i) {
            CVekVar* pPart = b.Var(parts[i]);
            pPart->m_iCombo = nDate;
            pPart->m_iType = VARTYPE_NUMERIC;
            pPart->m_dwFlags = units[i];
        }
        auto p = Question(nDate, QStringLiteral("When were you born?"));
        auto* pItems = static_cast<CZicSpinItems*>(p->SetResponseItems(ZIC_RESP_SPIN));
        // One spin row per part, in the same order as the variable's parts. Month shows names and
        // day shows two digits, which the first test reads back as "Jun" and "02".
        pItems->m_Parts = { ZicSpinPart { QStringLiteral("Year"), 0, QString(), 0, 0 },
            ZicSpinPart { QStringLiteral("Month"), ZAI_SPIN_MONTH, QString(), 0, 0 },
            ZicSpinPart { QStringLiteral("Day"), ZAI_SPIN_TWO_DIGITS, QString(), 0, 0 } };
        Add(std::move(p));
        return { nDate, nYear, nMonth, nDay };
    }
    // The scale runs 1..7 over 7 cells with labelled points at 1, 7 and 4. dwScaleFlags lets a
    // test add ZAI_SCALE_TYPED for a typed entry.
    int Scale(DWORD dwScaleFlags = 0)
    {
        const int nVar = b.AddNumber(QStringLiteral("RATE"), 1, 7);
        b.Var(nVar)->m_dwFlags = VARFLAG_NUMERIC;
        auto p = Question(nVar, QStringLiteral("How much do you like it?"));
        auto* pItems = static_cast<CZicSlideItems*>(p->SetResponseItems(ZIC_RESP_SLIDE));
        pItems->m_nCells = 7;
        pItems->m_dwFlags = dwScaleFlags;
        pItems->m_Points = { CListButton(1, QStringLiteral("Not at all")),
            CListButton(7, QStringLiteral("Very")), CListButton(4, QStringLiteral("Middle")) };
        Add(std::move(p));
        return nVar;
    }
    // Five topics, each with its own part variable.
    std::vector<int> Ranking(UINT nMinRank = 1)
    {
        // vars[0] is the whole ranking, whose value is the comma-separated rank text. vars[1..5]
        // are the topic parts; each one receives its topic's rank, 0 to 5.
        const int nVar = b.AddText(QStringLiteral("RANK"));
        std::vector<int> vars { nVar };
        b.Var(nVar)->m_iType = VARTYPE_RANKING;
        for (int i = 1; i <= 5; ++i) {
            const int nPart = b.AddNumber(QStringLiteral("RANK%1").arg(i), 0, 5);
            b.Var(nPart)->m_iCombo = nVar;
            b.Var(nVar)->m_Parts.push_back(static_cast<UINT>(nPart));
            vars.push_back(nPart);
        }
        // Built with "Enforce requirement" off: Next comes with the first rank.
        auto p = Question(nVar, QStringLiteral("Rank what matters most."), ZAI_ITEM_RANK_NOT_ENFORCED);
        auto* pItems = static_cast<CZicOrderItems*>(p->SetResponseItems(ZIC_RESP_ORDER));
        // With the requirement not enforced, a ranking below this minimum asks through the Try
        // Again box. SoftRange passes 2 and ranks one topic to bring it up.
        pItems->m_nMinRank = nMinRank;
        pItems->m_nMaxRank = 5;
        const char* names[] = { "Price", "Speed", "Comfort", "Safety", "Looks" };
        for (int i = 0; i < 5; ++i)
            pItems->m_Topics.emplace_back(i + 1, QString::fromLatin1(names[i]));
        Add(std::move(p));
        return vars;
    }
    // A pick-one list that drops down.
    int DropList()
    {
        const int nVar = b.AddCoded(QStringLiteral("PLACE"),
            { QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East"),
                QStringLiteral("West") });
        auto p = Question(nVar, QStringLiteral("Where do you live?"), ZAI_ITEM_DROP_LIST);
        auto* pList = static_cast<CZicListItems*>(p->SetResponseItems(ZIC_RESP_LIST));
        pList->m_nListType = 0;
        for (int i = 0; i < 4; ++i)
            pList->m_Choices.emplace_back(i + 1, b.Var(nVar)->m_Labels[static_cast<std::size_t>(i)]);
        Add(std::move(p));
        return nVar;
    }
    // Yes/no buttons of a file without button pictures.
    int YesNo()
    {
        const int nVar = b.AddCoded(QStringLiteral("SMOKE"), { QStringLiteral("Yes"), QStringLiteral("No") });
        auto p = Question(nVar, QStringLiteral("Do you smoke?"));
        auto* pButtons = static_cast<CZicButtonItems*>(p->SetResponseItems(ZIC_RESP_BUTTONS));
        // Each button gets its own key letter, Y and N, next to its label.
        pButtons->m_Buttons[0] = { 0, QChar(u'Y'), QStringLiteral("Yes") };
        pButtons->m_Buttons[1] = { 1, QChar(u'N'), QStringLiteral("No") };
        Add(std::move(p));
        return nVar;
    }
    // Question, second question and response fonts at 11 points (stored in half points).
    void Fonts()
    {
        // The loop stops at the table's size, so a shorter font table is not read past.
        for (int i = 0; i < 3 && i < b.Global().m_FontTable.GetSize(); ++i)
            b.Global().m_FontTable.GetAt(i)->m_lSize = 22;
    }
    int Text(DWORD dwFlags = 0)
    {
        const int nVar = b.AddText(QStringLiteral("NAME"));
        auto p = Question(nVar, QStringLiteral("Your name?"), dwFlags);
        auto* pItems = static_cast<CZicTextItems*>(p->SetResponseItems(ZIC_RESP_TEXT));
        pItems->m_nDisplayChars = 20;
        Add(std::move(p));
        return nVar;
    }

    ControlBuilder b;

private:
    // Builds the item record without response items. Every caller sets those through
    // SetResponseItems and fills them before Add packs the record.
    static std::unique_ptr<CZicDataItems> Question(int nVar, const QString& strText, DWORD dwFlags = 0)
    {
        auto p = std::make_unique<CZicDataItems>();
        p->m_strQuestion = strText;
        p->m_nVarIndex = nVar;
        p->m_nNext = 1;
        p->m_dwFlags = dwFlags;
        return p;
    }
    // Packs the whole item, response items included, and hands the bytes to the builder as a raw
    // question record. If PackData fails, ASSERT_TRUE records a fatal failure and leaves this
    // helper, and no bytes are added.
    void Add(std::unique_ptr<CZicDataItems> p)
    {
        CBlock block;
        block.SetStoring(true);
        ASSERT_TRUE(p->PackData(&block));
        const QByteArray bytes(
            reinterpret_cast<const char*>(block.GetBuffer()), static_cast<int>(block.GetDataLength()));
        b.AddRaw(ZIC_KIND_QUESTION, bytes);
    }
};

// ---- actions ----

void Click(QWidget* p)
{
    // A missing or hidden widget fails the test here, so a click cannot silently land nowhere.
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isVisible());
    QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
}

void Type(CZaiElemDialog& s, const char* psz)
{
    // Keys go to the widget that has focus. The checks prove the screen put focus inside itself,
    // where typing should land.
    QWidget* pTarget = QApplication::focusWidget();
    ASSERT_NE(pTarget, nullptr);
    ASSERT_TRUE(s.isAncestorOf(pTarget));
    QTest::keyClicks(pTarget, QString::fromLatin1(psz));
}

void Next(CZaiElemDialog& s)
{
    // Goes through the fixed Next button, so it fails while that button is hidden.
    Click(s.FixedButton(ZAI_FIXED_NEXT));
}

QString ShotFolder()
{
    // The folder sits beside the test executable; mkpath creates it when missing and leaves it as
    // it is otherwise.
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    return strFolder;
}

// Saves the screen and returns how many colours it shows (1 = blank).
int Shot(CZaiElemDialog& s, const QString& strName)
{
    // Pending events are handled first so the grab shows the controls as they are now.
    QApplication::processEvents();
    const QImage image = s.grab().toImage();
    image.save(ShotFolder() + QStringLiteral("/Kind_") + strName + QStringLiteral(".png"));
    QSet<QRgb> colors;
    // Samples every third pixel in each direction and stops at four distinct colours, since
    // callers only check for more than two.
    for (int y = 0; y < image.height() && colors.size() < 4; y += 3) {
        for (int x = 0; x < image.width() && colors.size() < 4; x += 3)
            colors.insert(image.pixel(x, y));
    }
    return static_cast<int>(colors.size());
}

class ResponseKinds : public ::testing::Test
{
protected:
    // Keeps the previous clock and beep handler so TearDown can restore them and later tests see
    // the usual behaviour.
    void SetUp() override
    {
        m_previousClock = ZaiSetSpinClock([] { return kNow; });
        m_previousBeep = ZaiSetBeepHandler([this] { ++m_nBeeps; });
    }
    void TearDown() override
    {
        ZaiSetSpinClock(m_previousClock);
        ZaiSetBeepHandler(m_previousBeep);
    }

    int m_nBeeps = 0;
    std::function<QDateTime()> m_previousClock;
    std::function<void()> m_previousBeep;
};

} // namespace

TEST_F(ResponseKinds, EachKindIsAnsweredWithKeysAndClicksAndTheRecordHoldsTheAnswers)
{
    // The items come in the order they are added, and the script below has one action per item in
    // that same order.
    Questionnaire q;
    const int nNumber = q.Number(QStringLiteral("COUNT"), 0, 99, QStringLiteral("Count"));
    const int nCode = q.Pattern(QStringLiteral("(###)"));
    const std::array<int, 4> date = q.Date();
    const int nScale = q.Scale();
    const std::vector<int> rank = q.Ranking();
    const int nName = q.Text();
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    // The colour count of each kind's screenshot, checked after the run to catch a blank grab.
    std::map<QString, int> colours;
    run.Script({
        // Number: "42" typed into the entry, then Next.
        [&](CZaiElemDialog& s) {
            ASSERT_NE(s.NumberEntry(), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), s.NumberEntry());
            // Next waits for an answer.
            EXPECT_FALSE(s.FixedButton(ZAI_FIXED_NEXT)->isVisible());
            // The entry has focus, so typed digits reach it without a click.
            Type(s, "42");
            EXPECT_EQ(s.NumberEntry()->text(), QStringLiteral("42"));
            colours["number"] = Shot(s, QStringLiteral("number"));
            Next(s);
        },
        // Pattern: three digits fill "(###)", then Next.
        [&](CZaiElemDialog& s) {
            ASSERT_NE(s.PatternGroup(), nullptr);
            Type(s, "415");
            colours["pattern"] = Shot(s, QStringLiteral("pattern"));
            Next(s);
        },
        // Date: stepped with the buttons only. Down on an empty year shows
        // this year; up on an empty month shows January, five more June;
        // up on an empty day shows 01, once more 02.
        [&](CZaiElemDialog& s) {
            const ZaiSpinControls& spin = s.SpinControls();
            ASSERT_EQ(spin.rows.size(), 3u);
            Click(spin.rows[0].pDown);
            for (int i = 0; i < 6; ++i)
                Click(spin.rows[1].pUp);
            Click(spin.rows[2].pUp);
            Click(spin.rows[2].pUp);
            // The year is the fixed clock's year, which Down on an empty year shows.
            EXPECT_EQ(spin.rows[0].pField->text(), QStringLiteral("2026"));
            EXPECT_EQ(spin.rows[1].pField->text(), QStringLiteral("Jun"));
            EXPECT_EQ(spin.rows[2].pField->text(), QStringLiteral("02"));
            colours["date"] = Shot(s, QStringLiteral("date"));
            Next(s);
        },
        // Scale: a click on the fourth cell answers and moves on.
        [&](CZaiElemDialog& s) {
            const ZaiScaleControls& scale = s.ScaleControls();
            ASSERT_NE(scale.pGroup, nullptr);
            colours["scale"] = Shot(s, QStringLiteral("scale"));
            // On a 1..7 scale "8" is refused with the screen's one beep.
            QTest::keyClick(scale.pGroup, '8');
            EXPECT_EQ(m_nBeeps, 1);
            CZaiScaleChannel* pChannel = scale.pGroup->Channel();
            ASSERT_NE(pChannel, nullptr);
            // Cell indices count from 0, so index 3 is the value 4. No Next follows, because this
            // click ends the item.
            QTest::mouseClick(pChannel, Qt::LeftButton, {}, pChannel->CellRect(3).center());
        },
        // Ranking: the second topic first, the fourth second, then Next.
        [&](CZaiElemDialog& s) {
            const ZaiRankControls& ranks = s.RankControls();
            ASSERT_NE(ranks.pGroup, nullptr);
            // Topic buttons count from 0: 1 is the second topic and 3 the fourth.
            Click(ranks.pGroup->TopicButton(1));
            Click(ranks.pGroup->TopicButton(3));
            colours["ranking"] = Shot(s, QStringLiteral("ranking"));
            Next(s);
        },
        // Text: typed and ended with Enter in the field.
        [&](CZaiElemDialog& s) {
            ASSERT_NE(s.TextControls().pEdit, nullptr);
            // Nothing of the date's rows is left on the screen.
            for (const CZaiStatic* pStatic : s.findChildren<CZaiStatic*>())
                EXPECT_FALSE(pStatic->isVisible() && pStatic->GetText().startsWith(QStringLiteral("Year")));
            EXPECT_EQ(QApplication::focusWidget(), s.TextControls().pEdit);
            Type(s, "Ada Lovelace");
            colours["text"] = Shot(s, QStringLiteral("text"));
            // Enter in the text field ends the last item.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    // The engine reports the interview completed after the last item.
    EXPECT_EQ(run.pZai->GetEndCode(), ZAI_END_COMPLETED);
    // No message box text was shown on the way through the items.
    EXPECT_TRUE(run.prompt.Texts().isEmpty());
    // Only the refused '8' on the scale beeped.
    EXPECT_EQ(m_nBeeps, 1);

    ASSERT_NE(run.Value(nNumber), nullptr);
    EXPECT_EQ(run.Value(nNumber)->m_lData, 42);
    // The pattern's stored display text keeps the mask's brackets around the digits.
    EXPECT_EQ(run.Value(nCode)->m_strDisp, QStringLiteral("(415)"));
    EXPECT_EQ(run.Value(date[1])->m_lData, 2026);
    EXPECT_EQ(run.Value(date[2])->m_lData, 6);
    EXPECT_EQ(run.Value(date[3])->m_lData, 2);
    ASSERT_TRUE(run.Value(date[0])->IsValueSet());
    // The whole date is stored as a day number counted from the origin date in this expression,
    // using the year, month and day the parts received.
    EXPECT_EQ(run.Value(date[0])->m_lData, static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2026, 6, 2))));
    EXPECT_EQ(run.Value(nScale)->m_lData, 4);
    // The ranking's own value is the value text, and each part variable holds its topic's rank.
    EXPECT_EQ(run.Value(rank[0])->m_strDisp, QStringLiteral("0,1,0,2,0"));
    const LONG ranks[] = { 0, 1, 0, 2, 0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.Value(rank[static_cast<std::size_t>(i) + 1])->m_lData, ranks[i]) << i;
    EXPECT_EQ(run.Value(nName)->m_strDisp, QStringLiteral("Ada Lovelace"));

    // Every one of the six kinds took its screenshot.
    EXPECT_EQ(colours.size(), 6u);
    // More than two colours means something besides the background and one other colour was drawn.
    for (const auto& [name, n] : colours)
        EXPECT_GT(n, 2) << name.toStdString() << " screenshot is blank";
}

TEST_F(ResponseKinds, ANumberOutsideAHardRangeKeepsTheItemUntilItFits)
{
    Questionnaire q;
    // No soft-range flag, so 18..120 is a hard range: an answer outside it is refused and never
    // stored.
    const int nNumber = q.Number(QStringLiteral("AGE"), 18, 120);
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            // A letter in the number entry beeps through the screen's one beep.
            Type(s, "x");
            EXPECT_EQ(m_nBeeps, 1);
            EXPECT_TRUE(s.NumberEntry()->text().isEmpty());
            // 150 is above 120 and brings the "too big" box.
            Type(s, "150");
            Next(s);
            // One box, and the item stays with nothing stored.
            EXPECT_FALSE(s.IsStopped());
            EXPECT_EQ(run.prompt.Texts().size(), 1);
            EXPECT_FALSE(run.Value(nNumber)->IsValueSet());
            s.NumberEntry()->setFocus();
            s.NumberEntry()->selectAll();
            // Focus and a full selection let the 7 replace the 150. 7 is below 18 and brings a
            // second box.
            Type(s, "7");
            Next(s);
            EXPECT_FALSE(s.IsStopped());
            EXPECT_EQ(run.prompt.Texts().size(), 2);
            // The entry still has focus, so only the selection is needed before typing 64.
            s.NumberEntry()->selectAll();
            Type(s, "64");
            // Enter in the entry reads it as Next does.
            QTest::keyClick(s.NumberEntry(), Qt::Key_Return);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    // The item was shown once; both refusals kept it on screen instead of showing it again.
    EXPECT_EQ(run.Shown().size(), 1u);
    ASSERT_EQ(run.prompt.Texts().size(), 2);
    // The first box answered 150 > 120 and the second 7 < 18, in that order.
    EXPECT_TRUE(run.prompt.Texts()[0].contains(QStringLiteral("too big")))
        << run.prompt.Texts()[0].toStdString();
    EXPECT_TRUE(run.prompt.Texts()[1].contains(QStringLiteral("too small")))
        << run.prompt.Texts()[1].toStdString();
    EXPECT_EQ(run.Value(nNumber)->m_lData, 64);
}

TEST_F(ResponseKinds, AnEmptyRequiredTextIsRefusedWithTheResponseRequiredText)
{
    Questionnaire q;
    const int nName = q.Text();
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            // OnNext is called directly, so the empty answer is checked without clicking the Next
            // button.
            s.OnNext();
            EXPECT_FALSE(s.IsStopped());
            ASSERT_EQ(run.prompt.Texts().size(), 1);
            EXPECT_TRUE(run.prompt.Texts()[0].contains(QStringLiteral("A response is required.")));
            Type(s, "Bo");
            Next(s);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.Value(nName)->m_strDisp, QStringLiteral("Bo"));
}

// ---- the range box ----

namespace {

// Runs fn on the interview's message box once it is up (it runs its own loop).
void WhenBox(std::function<void(CZaiMessage*)> fn)
{
    // The box runs its own modal loop, so the test's code after Next does not run until it closes.
    // This timer, owned by qApp, fires inside that loop every 5 ms. It stops and deletes itself
    // before calling fn, so fn runs only once.
    auto* pTimer = new QTimer(qApp);
    pTimer->setInterval(5);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, fn] {
        if (auto* p = qobject_cast<CZaiMessage*>(QApplication::activeModalWidget()); p && p->isVisible()) {
            pTimer->stop();
            pTimer->deleteLater();
            fn(p);
        }
    });
    pTimer->start();
}

// The four ways the test closes the box; only UseAnyway is expected to store the answer.
enum class BoxAnswer { Escape, Close, TryAgain, UseAnyway };

struct SoftCase
{
    const char* name;
    bool bRank; // else a number
    BoxAnswer answer;
};

class SoftRange : public ResponseKinds, public testing::WithParamInterface<SoftCase>
{
};

} // namespace

TEST_P(SoftRange, OutsideItsSoftRangeTheBoxAsksAndOnlyUseAnywayStores)
{
    const SoftCase& c = GetParam();
    Questionnaire q;
    // Only the variables of the kind under test are built; the other one stays at -1 or empty.
    const int nNumber = c.bRank ? -1 : q.Number(QStringLiteral("AGE"), 18, 120, {}, ZAI_NUM_SOFT_RANGE);
    const std::vector<int> rank = c.bRank ? q.Ranking(2) : std::vector<int>();
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    // Escape, closing the box and Try Again must all leave the item waiting with nothing stored.
    const bool bUse = c.answer == BoxAnswer::UseAnyway;
    bool bBoxSeen = false;
    run.Script({
        [&](CZaiElemDialog& s) {
            if (c.bRank)
                Click(s.RankControls().pGroup->TopicButton(2));
            else
                Type(s, "150");
            // Registered before Next, because Next does not return until the box has been
            // answered.
            WhenBox([&](CZaiMessage* pBox) {
                bBoxSeen = true;
                EXPECT_EQ(pBox->GetTemplate(), CZaiMessage::IDD_TRY_AGAIN);
                EXPECT_EQ(pBox->CancelButton()->text(), QStringLiteral("Try Again"));
                EXPECT_EQ(pBox->OkButton()->text(), QStringLiteral("Use Anyway"));
                // In the screen's colours.
                EXPECT_EQ(pBox->palette().color(QPalette::Window), QColor(230, 236, 250));
                if (!c.bRank) {
                    EXPECT_TRUE(pBox->GetPlainText().contains(QStringLiteral("too big")))
                        << pBox->GetPlainText().toStdString();
                }
                switch (c.answer) {
                case BoxAnswer::Escape:
                    QTest::keyClick(pBox, Qt::Key_Escape);
                    break;
                case BoxAnswer::Close:
                    pBox->close();
                    break;
                case BoxAnswer::TryAgain:
                    QTest::mouseClick(pBox->CancelButton(), Qt::LeftButton);
                    break;
                case BoxAnswer::UseAnyway:
                    QTest::mouseClick(pBox->OkButton(), Qt::LeftButton);
                    break;
                }
            });
            Next(s);
            EXPECT_TRUE(bBoxSeen);
            // Only Use Anyway stores the answer and stops the item; any other answer returns to
            // the same item.
            EXPECT_EQ(s.IsStopped(), bUse);
            if (bUse)
                return;
            // Try Again: nothing stored, the item waits for a better answer.
            s.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&s));
            if (c.bRank) {
                EXPECT_FALSE(run.Value(rank[0])->IsValueSet());
                // A second rank on topic 4 reaches the minimum of 2, so the following Next stores
                // "0,0,1,0,2" without a box.
                Click(s.RankControls().pGroup->TopicButton(4));
            } else {
                EXPECT_FALSE(run.Value(nNumber)->IsValueSet());
                // The click puts focus in the entry, and selectAll lets 64, inside 18..120,
                // replace 150.
                Click(s.NumberEntry());
                s.NumberEntry()->selectAll();
                Type(s, "64");
            }
            Next(s);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.Shown().size(), 1u);
    // The range box adds nothing to the prompt texts, so they stay empty in every case.
    EXPECT_TRUE(run.prompt.Texts().isEmpty()) << run.prompt.Texts().join(u'|').toStdString();
    if (c.bRank)
        EXPECT_EQ(
            run.Value(rank[0])->m_strDisp, bUse ? QStringLiteral("0,0,1,0,0") : QStringLiteral("0,0,1,0,2"));
    else
        EXPECT_EQ(run.Value(nNumber)->m_lData, bUse ? 150 : 64);
}

// The number is closed in all four ways; the ranking by Escape and by Use Anyway.
INSTANTIATE_TEST_SUITE_P(Box, SoftRange,
    testing::Values(SoftCase { "NumberEscape", false, BoxAnswer::Escape },
        SoftCase { "NumberClosed", false, BoxAnswer::Close },
        SoftCase { "NumberTryAgain", false, BoxAnswer::TryAgain },
        SoftCase { "NumberUseAnyway", false, BoxAnswer::UseAnyway },
        SoftCase { "RankEscape", true, BoxAnswer::Escape },
        SoftCase { "RankUseAnyway", true, BoxAnswer::UseAnyway }),
    [](const testing::TestParamInfo<SoftCase>& info) { return std::string(info.param.name); });

// ---- a new window size ----

struct ResizeCase
{
    const char* name;
    int nKind; // 0 number, 1 text, 2 ranking
    bool bFitting = false; // the personal interview's screen, which fits its fonts anew
};

class ResizeKeeps : public ResponseKinds, public testing::WithParamInterface<ResizeCase>
{
};

TEST_P(ResizeKeeps, TheAnswerInProgressSurvivesTheRebuildOfTheControls)
{
    const ResizeCase& c = GetParam();
    Questionnaire q;
    // The one variable checked after the run; for the ranking it is the whole ranking, not a part.
    int nVar = -1;
    if (c.nKind == 0)
        nVar = q.Number(QStringLiteral("COUNT"), 0, 99);
    else if (c.nKind == 1)
        nVar = q.Text();
    else
        nVar = q.Ranking()[0];
    // Runs on the plain screen or the fitting one, as the case asks.
    ScreenRun run(c.bFitting, true);
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            if (c.nKind == 0)
                Type(s, "42");
            else if (c.nKind == 1)
                Type(s, "Ada");
            else
                Click(s.RankControls().pGroup->TopicButton(1));
            // The response area before the resize, used to prove the controls were placed anew.
            const QRect before = s.Rects().response;
            s.resize(800, 600);
            QApplication::processEvents();
            // The controls were made anew for the new size, with the answer
            // still in them, and Next takes it.
            EXPECT_NE(s.Rects().response, before);
            if (c.nKind == 0)
                EXPECT_EQ(s.NumberEntry()->text(), QStringLiteral("42"));
            else if (c.nKind == 1)
                EXPECT_EQ(s.TextControls().pEdit->text(), QStringLiteral("Ada"));
            else
                EXPECT_EQ(s.RankControls().pGroup->ValueText(), QStringLiteral("0,1,0,0,0"));
            // Next must still be enabled after the rebuild, so the answer given before the resize
            // counts.
            ASSERT_TRUE(s.FixedButton(ZAI_FIXED_NEXT)->isEnabled());
            Next(s);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_TRUE(run.prompt.Texts().isEmpty()) << run.prompt.Texts().join(u'|').toStdString();
    if (c.nKind == 0)
        EXPECT_EQ(run.Value(nVar)->m_lData, 42);
    else if (c.nKind == 1)
        EXPECT_EQ(run.Value(nVar)->m_strDisp, QStringLiteral("Ada"));
    else
        EXPECT_EQ(run.Value(nVar)->m_strDisp, QStringLiteral("0,1,0,0,0"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResizeKeeps,
    testing::Values(ResizeCase { "Number", 0 }, ResizeCase { "Text", 1 }, ResizeCase { "Ranking", 2 },
        ResizeCase { "NumberFitting", 0, true }, ResizeCase { "TextFitting", 1, true }),
    [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// ---- on-screen keys ----

namespace {

// The on-screen key that types ch.
CZaiTextButton* KeyFor(CZaiElemDialog& s, QChar ch)
{
    // Looks first among the screen's element rows, then among any visible text button in its
    // children. A key matches when it sends a keypad or typing message carrying ch, and the first
    // match is returned.
    for (const ZaiElement& row : s.Elements()) {
        auto* pKey = qobject_cast<CZaiTextButton*>(row.pControl.data());
        if (pKey && (pKey->Message() == ZAI_MSG_KEYPAD_CHAR || pKey->Message() == ZAI_MSG_TYPE_CHAR)
            && pKey->MessageWParam() == ch.unicode())
            return pKey;
    }
    for (CZaiTextButton* pKey : s.findChildren<CZaiTextButton*>()) {
        if (pKey->isVisible()
            && (pKey->Message() == ZAI_MSG_KEYPAD_CHAR || pKey->Message() == ZAI_MSG_TYPE_CHAR)
            && pKey->MessageWParam() == ch.unicode())
            return pKey;
    }
    return nullptr;
}

} // namespace

TEST_F(ResponseKinds, KeypadKeysTheBuilderDisablesStayDisabledAndAClickLeavesTheFocusInTheEntry)
{
    Questionnaire q;
    const int nNumber = q.Number(QStringLiteral("COUNT"), 0, 99);
    const int nCode = q.Pattern(QStringLiteral("(###)"));
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            // No negative values and no decimals: "-" and "." are not offered.
            for (QChar ch : { QChar(u'-'), QChar(u'.') }) {
                CZaiTextButton* pKey = KeyFor(s, ch);
                ASSERT_NE(pKey, nullptr) << char(ch.unicode());
                EXPECT_FALSE(pKey->isEnabled()) << char(ch.unicode());
            }
            // A click on an on-screen key must hand focus back to the entry, so 4 clicked and then
            // 2 typed give 42.
            Click(KeyFor(s, QChar(u'4')));
            EXPECT_EQ(QApplication::focusWidget(), s.NumberEntry())
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                : "none");
            Type(s, "2");
            EXPECT_EQ(s.NumberEntry()->text(), QStringLiteral("42"));
            // Enter ends the number item just as Next does.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        [&](CZaiElemDialog& s) {
            ASSERT_NE(s.PatternGroup(), nullptr);
            Click(KeyFor(s, QChar(u'4')));
            // On the pattern the on-screen key leaves focus in the pattern field, and the 4
            // becomes its first digit.
            EXPECT_EQ(QApplication::focusWidget(), s.PatternGroup()->Field());
            Type(s, "15");
            EXPECT_EQ(s.PatternGroup()->Field()->PatternText(), QStringLiteral("(415)"));
            // A full pattern shows Next by a posted message.
            QApplication::processEvents();
            Next(s);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_TRUE(run.prompt.Texts().isEmpty()) << run.prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(run.Value(nNumber)->m_lData, 42);
    EXPECT_EQ(run.Value(nCode)->m_strDisp, QStringLiteral("(415)"));
}

TEST_F(ResponseKinds, TheOnScreenKeyboardDrawsAndTypesItsAmpersandKey)
{
    Questionnaire q;
    // '&' takes the place of Z among the keyboard letters.
    q.b.Global().m_Interview.strKeyboardLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY&-'");
    const int nName = q.Text();
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            ASSERT_NE(s.TextControls().pKeyboard, nullptr);
            CZaiTextButton* pAmp = KeyFor(s, QChar(u'&'));
            CZaiTextButton* pDash = KeyFor(s, QChar(u'-'));
            ASSERT_NE(pAmp, nullptr);
            ASSERT_NE(pDash, nullptr);
            // The key shows as much ink as its neighbour does: it is not blank.
            auto ink = [](QWidget* p) {
                const QImage image = p->grab().toImage();
                const QRgb face = image.pixel(image.width() / 8, image.height() / 2);
                int n = 0;
                for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
                    for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
                        n += image.pixel(x, y) != face ? 1 : 0;
                }
                return n;
            };
            // The '&' key must show at least half the ink of the '-' key.
            EXPECT_GT(ink(pAmp), ink(pDash) / 2);
            Type(s, "R");
            // Typed R, clicked &, typed D: the three must arrive in order as "R&D".
            Click(pAmp);
            Type(s, "D");
            EXPECT_EQ(QApplication::focusWidget(), s.TextControls().pEdit);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.Value(nName)->m_strDisp, QStringLiteral("R&D"));
}

TEST_F(ResponseKinds, ADropListWithNothingChosenAsksForAnAnswerOnNext)
{
    Questionnaire q;
    const int nPlace = q.DropList();
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            ASSERT_NE(s.DropList(), nullptr);
            // Page Down moves on from the screen and is refused with the response-required text
            // while nothing is chosen.
            QTest::keyClick(&s, Qt::Key_PageDown);
            EXPECT_FALSE(s.IsStopped());
            ASSERT_EQ(run.prompt.Texts().size(), 1);
            EXPECT_EQ(run.prompt.Texts()[0], QStringLiteral("A response is required."));
            EXPECT_FALSE(run.Value(nPlace)->IsValueSet());
            CZaiDropList* pDrop = s.DropList();
            // The list is opened through its button only when it is not already open.
            if (!pDrop->IsOpen())
                Click(pDrop->Button());
            CDropListBox* pBox = pDrop->ListBox();
            QTest::mouseClick(
                pBox->viewport(), Qt::LeftButton, {}, pBox->visualItemRect(pBox->item(2)).center());
            QApplication::processEvents();
            Next(s);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    // Still only the one prompt from the empty Page Down; the chosen item passed without another.
    EXPECT_EQ(run.prompt.Texts().size(), 1);
    EXPECT_EQ(run.Value(nPlace)->m_lData, 3);
}

TEST_F(ResponseKinds, PageDownOnARankingWithNothingRankedKeepsTheItem)
{
    // A ranking without a minimum: Next waits for the first rank, and Page Down
    // must not pass over it with nothing ranked, neither on the first visit nor
    // after Clear has emptied a ranking shown again on the way back.
    Questionnaire q;
    // No minimum, and a text item after it, so Back can return to the ranking.
    const std::vector<int> rank = q.Ranking(0);
    q.Text();
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            ASSERT_NE(s.RankControls().pGroup, nullptr);
            QTest::keyClick(&s, Qt::Key_PageDown);
            EXPECT_FALSE(s.IsStopped());
            EXPECT_FALSE(run.Value(rank[0])->IsValueSet());
            Click(s.RankControls().pGroup->TopicButton(2));
            Next(s);
        },
        [&](CZaiElemDialog& s) { Click(s.FixedButton(ZAI_FIXED_BACK)); },
        [&](CZaiElemDialog& s) {
            const ZaiRankControls& ranks = s.RankControls();
            ASSERT_NE(ranks.pGroup, nullptr);
            EXPECT_EQ(ranks.pGroup->ValueText(), QStringLiteral("0,0,1,0,0"));
            // Clear empties the ranking on screen. Page Down must then be refused, and the stored
            // value stays as it was until Next stores a new ranking.
            Click(ranks.pGroup->ClearButton());
            QTest::keyClick(&s, Qt::Key_PageDown);
            EXPECT_FALSE(s.IsStopped());
            EXPECT_EQ(run.Value(rank[0])->m_strDisp, QStringLiteral("0,0,1,0,0"));
            // Topic index 4 is the fifth topic, so the stored value becomes "0,0,0,0,1" and its
            // part rank[5] holds 1.
            Click(ranks.pGroup->TopicButton(4));
            Next(s);
        },
        [&](CZaiElemDialog& s) {
            Type(s, "Ada");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.Value(rank[0])->m_strDisp, QStringLiteral("0,0,0,0,1"));
    EXPECT_EQ(run.Value(rank[5])->m_lData, 1);
}

TEST_F(ResponseKinds, SpinRowsUseThePromptFontAndTheirLabelsFit)
{
    Questionnaire q;
    q.Fonts();
    q.Date();
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            const ZaiSpinControls& spin = s.SpinControls();
            ASSERT_EQ(spin.rows.size(), 3u);
            const int nDpi = s.logicalDpiY();
            // 22 half points: fields start at 22 points, labels at 33, and
            // come down only as far as the rows make them.
            const int nAnswer = QFontMetrics(s.AnswerFont()).height();
            for (const CZaiSpinRow& row : spin.rows) {
                ASSERT_NE(row.pLabel, nullptr);
                const QFont field = row.pField->font();
                // 22 points in pixels at this screen's resolution is 22 * dpi / 72.
                EXPECT_LE(field.pixelSize(), 22 * nDpi / 72);
                EXPECT_GT(QFontMetrics(field).height(), nAnswer) << "a field of a tiny line";
                EXPECT_LE(QFontMetrics(field).height(), row.pField->height());
                const QFont label = row.pLabel->font();
                // The labels' ceiling is 33 points, converted the same way.
                EXPECT_LE(label.pixelSize(), 33 * nDpi / 72);
                EXPECT_LE(QFontMetrics(label).horizontalAdvance(row.pLabel->GetText()), row.pLabel->width());
                EXPECT_LE(QFontMetrics(label).height(), row.pLabel->height());
                // Labels and step buttons share one size.
                EXPECT_EQ(label.pixelSize(), row.pUp->GetFontHeight());
            }
            // Ends the item without answering so the run stops once the checks are done.
            s.EndItem(ZAI_STOP);
        },
    });
    run.Run();
}

TEST_F(ResponseKinds, AScalesTypedEntryIsTheNumberEntryWithItsSteppingAndBeeps)
{
    Questionnaire q;
    const int nScale = q.Scale(ZAI_SCALE_TYPED | 0x4000);
    KindsRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [&](CZaiElemDialog& s) {
            auto* pEntry = qobject_cast<CZaiNumEdit*>(s.ScaleControls().pEntry);
            ASSERT_NE(pEntry, nullptr);
            pEntry->setFocus();
            // Focus was set just before, so the 'x' reaches the entry and beeps once.
            Type(s, "x");
            EXPECT_EQ(m_nBeeps, 1);
            EXPECT_TRUE(pEntry->text().isEmpty());
            // No sign on a scale from 1.
            Type(s, "-");
            EXPECT_EQ(m_nBeeps, 2);
            Type(s, "5");
            // The step message goes straight to the entry: 5 steps up to 6, still inside 1..7.
            CZaiParamMessage::Send(pEntry, ZAI_MSG_STEP_UP, 0, 0);
            EXPECT_EQ(pEntry->text(), QStringLiteral("6"));
            // Enter stores 6 and ends the scale item.
            QTest::keyClick(pEntry, Qt::Key_Return);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.Value(nScale)->m_lData, 6);
}

// ---- every kind at three window sizes ----

namespace {

// What of the screen's text does not fit where it is drawn, as readable lines.
QStringList Clipped(CZaiElemDialog& s)
{
    QStringList out;
    for (CZaiStatic* p : s.findChildren<CZaiStatic*>()) {
        if (!p->isVisible() || p->GetText().isEmpty())
            continue;
        // A 2-px inset on each side, so text that only fits by touching the edge counts as
        // clipped.
        const QRect rc = p->rect().adjusted(2, 2, -2, -2);
        const QRect used
            = QFontMetrics(p->font()).boundingRect(rc, Qt::TextWordWrap | Qt::AlignLeft, p->GetText());
        if (used.width() > rc.width() || used.height() > rc.height())
            out << QStringLiteral("label '%1'").arg(p->GetText());
    }
    for (CZaiTextButton* p : s.findChildren<CZaiTextButton*>()) {
        // Any button label with a font under 6 px counts as squeezed.
        if (p->isVisible() && !p->GetLabel().trimmed().isEmpty() && p->GetFontHeight() < 6)
            out << QStringLiteral("button '%1' squeezed to %2 px").arg(p->GetLabel()).arg(p->GetFontHeight());
    }
    for (CZaiPictButton* p : s.findChildren<CZaiPictButton*>()) {
        // Picture labels of 0 px are skipped; below 8 px counts as squeezed.
        if (p->isVisible() && p->LabelPixels() > 0 && p->LabelPixels() < 8)
            out << QStringLiteral("picture button label squeezed to %1 px").arg(p->LabelPixels());
    }
    for (QLineEdit* p : s.findChildren<QLineEdit*>()) {
        // A field whose font line is taller than its box cannot show its text whole.
        if (p->isVisible() && QFontMetrics(p->font()).height() > p->height())
            out << QStringLiteral("field '%1' taller than its box").arg(p->text());
    }
    return out;
}

class Sizes : public ResponseKinds, public testing::WithParamInterface<QSize>
{
};

} // namespace

TEST_P(Sizes, EveryAnswerKindIsCapturedAndNoTextIsClipped)
{
    const QSize size = GetParam();
    Questionnaire q;
    q.YesNo();
    q.DropList();
    q.Number(QStringLiteral("COUNT"), 0, 99, QStringLiteral("Count"));
    q.Pattern(QStringLiteral("(###)"));
    q.Date();
    q.Scale(ZAI_SCALE_TYPED);
    q.Ranking();
    q.Text();
    // Kinds are named in the order the items were added, because each shot takes its name from the
    // number of shots already taken.
    const char* kinds[] = { "yesno", "droplist", "number", "pattern", "date", "scale", "ranking", "text" };
    ScreenRun run(true, true);
    ASSERT_TRUE(run.Open(q.b));
    std::vector<QString> shots;
    std::map<QString, QStringList> clipped;
    Action shoot = [&](CZaiElemDialog& s) {
        const QString strKind = QString::fromLatin1(kinds[shots.size()]);
        // The resize comes first, so the grab and the clipping check see the controls placed for
        // this size.
        s.resize(size);
        QApplication::processEvents();
        const QString strName = QStringLiteral("%1_%2x%3").arg(strKind).arg(size.width()).arg(size.height());
        EXPECT_TRUE(
            s.grab().toImage().save(ShotFolder() + QLatin1Char('/') + strName + QStringLiteral(".png")));
        shots.push_back(strName);
        const QStringList bad = Clipped(s);
        if (!bad.isEmpty())
            clipped[strName] = bad;
        // The item is ended directly instead of being answered, so the next of the eight actions
        // sees the next kind.
        s.EndItem(ZAI_NEXT);
    };
    run.Script({ shoot, shoot, shoot, shoot, shoot, shoot, shoot, shoot });
    run.Run();
    // One shot per kind: fewer would mean the script ended before every item was shown.
    EXPECT_EQ(shots.size(), std::size(kinds));
    // All clipped texts are reported after the run, one failure per screenshot, naming what was
    // clipped.
    for (const auto& [name, bad] : clipped)
        ADD_FAILURE() << name.toStdString() << ": " << bad.join(QStringLiteral("; ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, Sizes,
    testing::Values(QSize(640, 480), QSize(1024, 768), QSize(1600, 1000)),
    [](const testing::TestParamInfo<QSize>& info) {
        // Case names such as 640x480, taken from the window size.
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

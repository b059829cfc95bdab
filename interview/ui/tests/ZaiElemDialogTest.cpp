// Tests of the question screen: a real CZaiElemDialog driven by the interview engine over a built control
// file, answered with clicks and keys; the screen's rules and the font fitting as tables; screenshots of each
// kind.
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiElemSizeDlg.h"

#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "interview/ui/RichEdit.h"
#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiDropList.h"
#include "interview/ui/ZaiMessage.h"
#include "interview/ui/ZaiResponseBuilders.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/tests/ScreenRunSupport.h"
#include "platform/ui/InputMethod.h"

#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

using namespace zaitest;

namespace {

using namespace screentest;

// Builds the n labels strStem + "1" through strStem + "n", and none when n is below 1. For
// example, Labels(3, "Choice ") gives "Choice 1", "Choice 2" and "Choice 3". These are the same
// texts PickOne gives its list choices, so the variable's labels and the screen's choices agree.
std::vector<QString> Labels(int n, const QString& strStem)
{
    std::vector<QString> labels;
    for (int i = 1; i <= n; ++i)
        labels.push_back(strStem + QString::number(i));
    return labels;
}

// The settings every test questionnaire shares: texts of the fixed buttons,
// sizes, colours and the special-answer keys F5, F6, F7.
void CommonSettings(ControlBuilder& b)
{
    // A reference, so every assignment below changes the builder's global interview settings in
    // place rather than a copy.
    tagINTERVIEW& s = b.Global().m_Interview;
    s.strDontKnow = QStringLiteral("Don't Know");
    s.strRefuse = QStringLiteral("Refused");
    s.strNotApplicable = QStringLiteral("Not Applicable");
    s.strPrevious = QStringLiteral("Back");
    s.strNext = QStringLiteral("Next");
    s.strRepeat = QStringLiteral("Replay");
    s.nQuestionSpace = 300;
    s.nButtonShape = 200;
    s.nDontKnowKey = 5;
    s.nRefuseKey = 6;
    s.nNotApplicableKey = 7;
    s.bKeyboardInput = 1;
    // Only colour slots 0, 8 and 9 are set here; the first argument of each item repeats its slot
    // index. Every other slot keeps whatever the builder holds.
    b.Global().m_Colors[0] = CColorRefItem(0, RGB(0, 0, 0), RGB(230, 236, 250));
    b.Global().m_Colors[8] = CColorRefItem(8, RGB(0, 0, 0), RGB(250, 250, 210));
    b.Global().m_Colors[9] = CColorRefItem(9, RGB(255, 255, 255), RGB(40, 80, 160));
}

// Questions need their response records filled after AddQuestion; the builder
// keeps them, so the tests build records by hand through this helper.
class Questionnaire
{
public:
    // Every questionnaire starts from the shared settings, so each test only sets what it changes.
    Questionnaire() { CommonSettings(b); }

    // Adds a coded variable named YN plus a running counter, so repeated calls give YN1, YN2 and
    // so on. Its index goes into vars. A two-button question with hot keys Y and N is then built
    // over it. The tests expect Yes to record 1 and No to record 2.
    int YesNo(const QString& strText, DWORD dwFlags = 0)
    {
        const int nVar
            = b.AddCoded(QStringLiteral("YN%1").arg(++m_n), { QStringLiteral("Yes"), QStringLiteral("No") });
        vars.push_back(nVar);
        return AddButtonQuestion(nVar, strText, QChar(u'Y'), QChar(u'N'), dwFlags);
    }
    // The variable name is fixed as SEX, not numbered like the others. m_indexMale = 0 marks the
    // first label as the male one. The hot keys are M and F, and the first test presses 'F' and
    // expects 2 (Female).
    int Gender(const QString& strText)
    {
        const int nVar
            = b.AddCoded(QStringLiteral("SEX"), { QStringLiteral("Male"), QStringLiteral("Female") });
        b.Var(nVar)->m_indexMale = 0;
        vars.push_back(nVar);
        return AddButtonQuestion(nVar, strText, QChar(u'M'), QChar(u'F'), 0);
    }
    // Builds a list question of list type 0. Its choices have codes 1..nCodes with texts "Choice
    // i". Passing ZAI_ITEM_DROP_LIST in dwFlags turns it into a drop list, as the thirty-code case
    // in the first test does.
    int PickOne(const QString& strText, int nCodes, DWORD dwFlags = 0)
    {
        const int nVar
            = b.AddCoded(QStringLiteral("PICK%1").arg(++m_n), Labels(nCodes, QStringLiteral("Choice ")));
        vars.push_back(nVar);
        auto p = std::make_unique<CZicDataItems>();
        p->m_strQuestion = strText;
        p->m_nVarIndex = nVar;
        p->m_nNext = 1;
        p->m_dwFlags = dwFlags;
        auto* pList = static_cast<CZicListItems*>(p->SetResponseItems(ZIC_RESP_LIST));
        pList->m_nListType = 0;
        for (int i = 1; i <= nCodes; ++i)
            pList->m_Choices.emplace_back(i, QStringLiteral("Choice %1").arg(i));
        return Add(std::move(p));
    }
    // The variable is a text variable retyped as check-all. The item always gathers on Next,
    // whatever the caller wants. m_nCheckWord becomes 1 only when an empty answer is allowed,
    // which is the field CheckAllEmptyAllowed reads in the rules test.
    int CheckAll(const QString& strText, int nItems, bool bEmptyAllowed = false)
    {
        const int nVar = b.AddText(QStringLiteral("CHECK%1").arg(++m_n));
        b.Var(nVar)->m_iType = VARTYPE_CHECKALL;
        vars.push_back(nVar);
        auto p = std::make_unique<CZicDataItems>();
        p->m_strQuestion = strText;
        p->m_nVarIndex = nVar;
        p->m_nNext = 1;
        p->m_dwFlags = ZAI_ITEM_GATHERS;
        auto* pList = static_cast<CZicListItems*>(p->SetResponseItems(ZIC_RESP_LIST));
        pList->m_nListType = 1;
        pList->m_nCheckWord = bEmptyAllowed ? 1 : 0;
        for (int i = 1; i <= nItems; ++i)
            pList->m_Choices.emplace_back(i, QStringLiteral("Item %1").arg(i));
        // With these codes the recorded text holds one digit per item. Checking items 1 and 3 of 5
        // gives "12122".
        pList->m_Specials[3].nCode = 2; // not checked
        pList->m_Specials[4].nCode = 1; // checked
        return Add(std::move(p));
    }
    // Adds a keypad question over a variable the caller already made. Unlike the other builders it
    // does not push the variable onto vars, so tests read such values by the index they hold.
    int Number(int nVar, const QString& strText, DWORD dwFlags)
    {
        auto p = std::make_unique<CZicDataItems>();
        p->m_strQuestion = strText;
        p->m_nVarIndex = nVar;
        p->m_nNext = 1;
        p->m_dwFlags = dwFlags;
        p->SetResponseItems(ZIC_RESP_KEYPAD);
        return Add(std::move(p));
    }
    // An information item has no variable, so vars is left unchanged.
    int Info(const QString& strText) { return b.AddInfo(strText); }

    // Public, so tests can change global or dictionary settings on the builder before opening a
    // run.
    ControlBuilder b;
    // Variable indices in the order the question builders created them. q.vars[0] is the first
    // question's variable only when every earlier question came from YesNo, Gender, PickOne or
    // CheckAll.
    std::vector<int> vars;

private:
    // Fills the two button slots with codes 0 and 1, the given hot keys, and the variable's first
    // two labels as texts. The labels must exist before this runs, which is why both callers call
    // AddCoded first.
    int AddButtonQuestion(int nVar, const QString& strText, QChar k1, QChar k2, DWORD dwFlags)
    {
        auto p = std::make_unique<CZicDataItems>();
        p->m_strQuestion = strText;
        p->m_nVarIndex = nVar;
        p->m_nNext = 1;
        p->m_dwFlags = dwFlags;
        auto* pButtons = static_cast<CZicButtonItems*>(p->SetResponseItems(ZIC_RESP_BUTTONS));
        pButtons->m_Buttons[0] = { 0, k1, b.Var(nVar)->m_Labels[0] };
        pButtons->m_Buttons[1] = { 1, k2, b.Var(nVar)->m_Labels[1] };
        return Add(std::move(p));
    }
    // Serialises the item into a CBlock set for storing and copies its bytes out. It then adds
    // them as a raw question record. If packing fails, the test is marked failed but the bytes are
    // still added.
    int Add(std::unique_ptr<CZicDataItems> p)
    {
        CBlock block;
        block.SetStoring(true);
        EXPECT_TRUE(p->PackData(&block));
        QByteArray bytes(
            reinterpret_cast<const char*>(block.GetBuffer()), static_cast<int>(block.GetDataLength()));
        return b.AddRaw(ZIC_KIND_QUESTION, bytes);
    }
    // One counter is shared by YesNo, PickOne and CheckAll, so names stay unique across kinds.
    // YesNo then PickOne gives YN1 and then PICK2.
    int m_n = 0;
};

// ---- actions ----

QWidget* Element(CZaiElemDialog& s, int n)
{
    // Elements() begins with the ZAI_FIXED_COUNT fixed buttons, so answer n sits at that offset.
    // The control-id test confirms this layout. Past the end the helper returns nullptr, which
    // Click's assertion then reports.
    const std::size_t row = ZAI_FIXED_COUNT + static_cast<std::size_t>(n);
    return row < s.Elements().size() ? s.Elements()[row].pControl.data() : nullptr;
}

void Click(QWidget* p)
{
    // A fatal assertion here only returns from this helper. The failure is recorded, and the
    // calling action carries on.
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
}

// The control that has the screen's focus, or would have once the screen is the active window: keys go
// there whether or not the offscreen window has been activated yet.
QWidget* KeyTarget(CZaiElemDialog& s)
{
    // When nothing inside the screen holds focus, for example before the offscreen window is
    // activated, keys go to the screen itself.
    QWidget* pTarget = s.focusWidget();
    return pTarget && s.isAncestorOf(pTarget) ? pTarget : &s;
}

void Key(CZaiElemDialog& s, int nKey, Qt::KeyboardModifiers mods = {})
{
    // The int is cast, so callers can pass either Qt::Key values or the plain integers from the
    // key list.
    QTest::keyClick(KeyTarget(s), static_cast<Qt::Key>(nKey), mods);
}

void Letter(CZaiElemDialog& s, char c)
{
    QTest::keyClick(KeyTarget(s), c);
}

// Both mouse buttons pressed at pos (screen coordinates).
// A letter typed while the screen itself holds the focus presses the button that shows it, as from a button.
TEST(ZaiElemDialog, ALetterPressesItsButtonWhileTheScreenItselfHasTheFocus)
{
    Questionnaire q;
    q.YesNo(QStringLiteral("First?"));
    q.YesNo(QStringLiteral("Second?"));
    ScreenRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [](CZaiElemDialog& s) {
            // Gives the screen itself the focus, so KeyTarget returns the screen and the letter
            // travels the path where no child control holds it.
            s.setFocus();
            ASSERT_EQ(KeyTarget(s), &s);
            // Lower-case 'n' is expected to press the button whose hot key is N; the value checked
            // at the end is 2.
            Letter(s, 'n');
        },
        [](CZaiElemDialog& s) {
            s.setFocus();
            Letter(s, 'z'); // no button shows it: nothing
            EXPECT_FALSE(s.IsStopped());
            Letter(s, 'y');
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.Value(q.vars[0])->m_lData, 2);
    EXPECT_EQ(run.Value(q.vars[1])->m_lData, 1);
}

void BothButtons(CZaiElemDialog& s, QPoint pos)
{
    // pos is in the screen's own coordinates, as childAt needs. The event goes to the child under
    // it when there is one, with pos mapped into that child's coordinates.
    QWidget* pTarget = s.childAt(pos);
    if (!pTarget)
        pTarget = &s;
    const QPoint local = pTarget == &s ? pos : pTarget->mapFrom(&s, pos);
    // The event is a single press with the right button as the trigger and both buttons held. No
    // release is sent.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(pTarget->mapToGlobal(local)),
        Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &press);
}

QString ShotFolder()
{
    // Screenshots go next to the test executable. mkpath creates the folder if it is missing, and
    // its result is not checked.
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    return strFolder;
}

// Saves the screen and returns the number of colours it shows (1 = blank).
int Shot(CZaiElemDialog& s, const QString& strName)
{
    // Pending paint and layout events are handled first, so the grab shows the finished screen.
    QApplication::processEvents();
    const QImage image = s.grab().toImage();
    image.save(ShotFolder() + QLatin1Char('/') + strName + QStringLiteral(".png"));
    QSet<QRgb> colors;
    // Samples every third pixel in each direction and stops at three distinct colours. The result
    // is therefore at most 3, and callers only compare it with 1.
    for (int y = 0; y < image.height() && colors.size() < 3; y += 3) {
        for (int x = 0; x < image.width() && colors.size() < 3; x += 3)
            colors.insert(image.pixel(x, y));
    }
    return static_cast<int>(colors.size());
}

} // namespace

// ---- the screen driven by the interview ----

TEST(ZaiElemDialog, EachKindIsAnsweredWithClicksAndKeysAndTheRecordHoldsTheAnswers)
{
    Questionnaire q;
    q.YesNo(QStringLiteral("Do you smoke?"));
    q.Gender(QStringLiteral("Are you a man or a woman?"));
    q.PickOne(QStringLiteral("Pick one of twelve."), 12);
    q.PickOne(QStringLiteral("Pick one of thirty."), 30, ZAI_ITEM_DROP_LIST);
    q.CheckAll(QStringLiteral("Check all that apply."), 5);
    q.PickOne(QStringLiteral("Pick one of twelve again."), 12);
    ScreenRun run;
    ASSERT_TRUE(run.Open(q.b));
    std::map<QString, int> colours;
    run.Script({
        // Yes/no: a click on "Yes".
        [&](CZaiElemDialog& s) {
            // The shot is taken before answering, because the click ends this screen.
            colours["yesno"] = Shot(s, QStringLiteral("yesno"));
            Click(Element(s, 0));
        },
        // Gender: the hot key of "Female".
        [&](CZaiElemDialog& s) {
            colours["gender"] = Shot(s, QStringLiteral("gender"));
            Letter(s, 'F');
        },
        // Twelve codes in columns: a click on the eighth.
        [&](CZaiElemDialog& s) {
            colours["pickone"] = Shot(s, QStringLiteral("pickone"));
            EXPECT_EQ(s.ItemElementCount(), 12);
            // Element 7 is the eighth choice, code 8, and q.vars[2] is expected to hold 8.
            Click(Element(s, 7));
        },
        // Thirty codes in a drop list: open it, click line 21, then Next.
        [&](CZaiElemDialog& s) {
            CZaiDropList* pDrop = s.DropList();
            ASSERT_NE(pDrop, nullptr);
            // Nothing is chosen until the person chooses, and Next waits for it.
            EXPECT_EQ(pDrop->GetCurSel(), -1);
            EXPECT_FALSE(s.FixedButton(ZAI_FIXED_NEXT)->isVisible());
            // The drop list is only clicked when it is closed, so the click cannot close a list
            // that already opened.
            if (!pDrop->IsOpen())
                Click(pDrop->Button());
            ASSERT_TRUE(pDrop->IsOpen());
            EXPECT_EQ(pDrop->GetCurSel(), -1);
            colours["droplist"] = Shot(s, QStringLiteral("droplist"));
            CDropListBox* pBox = pDrop->ListBox();
            // The row is scrolled into view first, so the rectangle taken for the click lies
            // inside the viewport. Row 20 is the 21st line, which is why the recorded value is 21
            // while GetCurSel is 20.
            pBox->scrollToItem(pBox->item(20));
            const QRect rc = pBox->visualItemRect(pBox->item(20));
            QTest::mouseClick(pBox->viewport(), Qt::LeftButton, {}, rc.center());
            QApplication::processEvents();
            EXPECT_EQ(pDrop->GetCurSel(), 20);
            ASSERT_TRUE(s.FixedButton(ZAI_FIXED_NEXT)->isVisible());
            Click(s.FixedButton(ZAI_FIXED_NEXT));
        },
        // Check all: boxes 1 and 3 by click and key, then Page Down.
        [&](CZaiElemDialog& s) {
            colours["checkall"] = Shot(s, QStringLiteral("checkall"));
            Click(Element(s, 0));
            Element(s, 2)->setFocus();
            Key(s, Qt::Key_Space);
            // Mask bits 0 and 2 are set, that is boxes 1 and 3. One was checked by a click and one
            // by Space on the focused box.
            EXPECT_EQ(s.AnswerMask(), 0x5u);
            // The check-all item gathers on Next, so Page Down takes the gathered boxes forward.
            Key(s, Qt::Key_PageDown);
        },
        // Twelve codes answered with a key letter: "C" is the third.
        [&](CZaiElemDialog& s) { Letter(s, 'C'); },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.pZai->GetEndCode(), ZAI_END_COMPLETED);

    ASSERT_NE(run.Value(q.vars[0]), nullptr);
    EXPECT_EQ(run.Value(q.vars[0])->m_lData, 1); // Yes
    EXPECT_EQ(run.Value(q.vars[1])->m_lData, 2); // Female
    EXPECT_EQ(run.Value(q.vars[2])->m_lData, 8);
    EXPECT_EQ(run.Value(q.vars[3])->m_lData, 21);
    EXPECT_EQ(run.Value(q.vars[4])->m_strDisp, QStringLiteral("12122"));
    EXPECT_EQ(run.Value(q.vars[5])->m_lData, 3);
    // Five screens were shot; each must show more than one colour.
    for (const auto& [name, n] : colours)
        EXPECT_GT(n, 1) << name.toStdString() << " screenshot is blank";
    EXPECT_EQ(colours.size(), 5u);
}

TEST(ZaiElemDialog, PageKeysEscapeAndSpecialAnswerKeysActAsTheScreenAllows)
{
    Questionnaire q;
    q.YesNo(QStringLiteral("First?"));
    q.YesNo(QStringLiteral("Second?"));
    q.YesNo(QStringLiteral("Third?"));
    q.YesNo(QStringLiteral("Fourth?"), ZAI_ITEM_ALLOW_DK);
    ScreenRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        // Escape is swallowed; Page Down with Next disabled and nothing
        // gathered, and Page Up with Back disabled, do nothing.
        [](CZaiElemDialog& s) { Key(s, Qt::Key_Escape); },
        [](CZaiElemDialog& s) { Key(s, Qt::Key_PageDown); },
        [](CZaiElemDialog& s) { Key(s, Qt::Key_PageUp); },
        [](CZaiElemDialog& s) { Letter(s, 'Y'); },
        // Enter presses the focused answer.
        [](CZaiElemDialog& s) {
            Element(s, 1)->setFocus();
            Key(s, Qt::Key_Return);
        },
        // The third question on its first visit has Back: Page Up goes back.
        [](CZaiElemDialog& s) {
            EXPECT_TRUE(s.FixedButton(ZAI_FIXED_BACK)->isEnabled());
            Key(s, Qt::Key_PageUp);
        },
        // The second again, answered: Page Down takes its recorded next.
        [](CZaiElemDialog& s) {
            EXPECT_TRUE(s.FixedButton(ZAI_FIXED_NEXT)->isEnabled());
            Key(s, Qt::Key_PageDown);
        },
        [](CZaiElemDialog& s) { Click(Element(s, 0)); },
        // Don't Know by its function key F5.
        [](CZaiElemDialog& s) {
            EXPECT_TRUE(s.FixedButton(ZAI_FIXED_DK)->isEnabled());
            EXPECT_FALSE(s.FixedButton(ZAI_FIXED_NA)->isEnabled());
            Key(s, Qt::Key_F7); // not allowed here: nothing
            Key(s, Qt::Key_F5);
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    // Traced: 0 answered with Y; 1 answered No with Enter; 2 goes back with Page Up; 1 goes
    // forward with Page Down; 2 answered Yes by click; 3 answered by F5.
    EXPECT_EQ(run.Shown(), std::vector<UINT>({ 0, 1, 2, 1, 2, 3 }));
    EXPECT_EQ(run.pZai->GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(run.Value(q.vars[0])->m_lData, 1);
    EXPECT_EQ(run.Value(q.vars[1])->m_lData, 2);
    EXPECT_EQ(run.Value(q.vars[2])->m_lData, 1);
    // The fourth question allows only Don't Know, so F7 (Not Applicable) set nothing and F5 set
    // VAL_DK.
    EXPECT_TRUE(run.Value(q.vars[3])->m_wFlags & VAL_DK);
    EXPECT_FALSE(run.Value(q.vars[3])->m_wFlags & VAL_NA);
}

TEST(ZaiElemDialog, BothButtonsInTheTopLeftZoneShow19041AndTheItemStays)
{
    Questionnaire q;
    q.Info(QStringLiteral("Welcome."));
    q.YesNo(QStringLiteral("Ready?"));
    ScreenRun run;
    ASSERT_TRUE(run.Open(q.b));
    int nColours = 0;
    run.Script({
        [&](CZaiElemDialog& s) {
            // The information screen has no answer elements, so only the fixed Next button moves
            // it on.
            nColours = Shot(s, QStringLiteral("info"));
            EXPECT_EQ(s.ItemElementCount(), 0);
            Click(s.FixedButton(ZAI_FIXED_NEXT));
        },
        [](CZaiElemDialog& s) {
            const int m = s.Rects().nMargin;
            // Both buttons pressed inside the top-left margin square. The expected prompt asks for
            // Alt + F4, and the screen stays.
            BothButtons(s, QPoint(m / 2, m / 2));
        },
        [](CZaiElemDialog& s) {
            // Too low: below twice the top margin.
            const int m = s.Rects().nMargin;
            // Same column, but below twice the margin. The expected prompt is the too-low note,
            // and the screen still stays.
            BothButtons(s, QPoint(m / 2, 2 * m + 5));
        },
        [](CZaiElemDialog& s) { Click(Element(s, 1)); },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_GT(nColours, 1);
    // Item 1 is listed once, so neither both-button press left the yes/no screen. Its final answer
    // is the click on No.
    EXPECT_EQ(run.Shown(), std::vector<UINT>({ 0, 1 }));
    const QStringList texts = run.prompt.Texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Press Alt + F4 to exit."));
    EXPECT_EQ(texts[1], QStringLiteral("Note: You double-clicked too low."));
    EXPECT_EQ(run.Value(q.vars[0])->m_lData, 2);
    EXPECT_EQ(run.pZai->GetEndCode(), ZAI_END_COMPLETED);
}

TEST(ZaiElemDialog, KeyboardLockedSelfInterviewSwallowsKeysAndTheTopLeftZoneQuits)
{
    Questionnaire q;
    // Self-interview mode with keyboard input off, set in both the interview settings and the
    // dictionary version. These are the conditions under which KeyboardLocked holds.
    q.b.Global().m_Interview.iMode = 4;
    q.b.Global().m_Interview.bKeyboardInput = 0;
    q.b.Dict().m_Version.wMode = 4;
    q.YesNo(QStringLiteral("Ready?"));
    q.YesNo(QStringLiteral("Never shown?"));
    ScreenRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [](CZaiElemDialog& s) {
            EXPECT_TRUE(s.IsKeyboardLocked());
            ASSERT_NE(s.FixedButton(ZAI_FIXED_REPLAY), nullptr);
            // The locked screen swallows the letter. The next action still finds the same screen,
            // and the first variable is never set.
            Letter(s, 'Y');
        },
        [](CZaiElemDialog& s) {
            EXPECT_FALSE(s.IsStopped());
            const int m = s.Rects().nMargin;
            // On a locked screen the top-left zone asks the host to confirm quitting once. The
            // interview then ends as aborted, with no prompt text shown.
            BothButtons(s, QPoint(m / 2, m / 2));
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_EQ(run.host.nConfirmAsked, 1);
    EXPECT_EQ(run.pZai->GetEndCode(), ZAI_END_ABORTED);
    EXPECT_TRUE(run.prompt.Texts().isEmpty());
    EXPECT_FALSE(run.Value(q.vars[0])->IsValueSet());
}

TEST(ZaiElemDialog, F1OnARespondentsScreenSaysThereIsNoHelpAndTheItemStays)
{
    const QString kNoHelp = QStringLiteral("There is no help available for this application.  "
                                           "Please ask the interviewer, if present, for assistance.");
    // The interviewer's screen leaves F1 to its frame.
    for (const int nMode : { 4, 3 }) {
        Questionnaire q;
        q.b.Global().m_Interview.iMode = nMode;
        q.b.Global().m_Interview.bKeyboardInput = 1;
        q.b.Dict().m_Version.wMode = static_cast<WORD>(nMode);
        q.YesNo(QStringLiteral("Ready?"));
        ScreenRun run;
        ASSERT_TRUE(run.Open(q.b));
        bool bStayed = false;
        run.Script({
            [&](CZaiElemDialog& s) {
                // F1 goes straight to the screen rather than through KeyTarget.
                QTest::keyClick(&s, Qt::Key_F1);
                bStayed = !s.IsStopped();
                // A respondent's answers become available as they are read out.
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return Element(s, 0) && Element(s, 0)->isEnabled(); }, 5000));
                Click(Element(s, 0));
            },
        });
        run.Run();
        EXPECT_EQ(run.Overrun(), 0) << nMode;
        EXPECT_TRUE(bStayed) << nMode;
        EXPECT_EQ(run.prompt.Texts(), nMode == 4 ? QStringList { kNoHelp } : QStringList {}) << nMode;
        EXPECT_EQ(run.Value(q.vars[0])->m_lData, 1) << nMode;
    }
}

TEST(ZaiElemDialog, SpecialAnswerOnAPartOfACombinedNumberGoesIntoEveryPart)
{
    Questionnaire q;
    // WHEN is a combined number made of the three parts WHEN1 to WHEN3. Each part points back to
    // it through m_iCombo. Only the first part gets a question.
    const int nCombo = q.b.AddNumber(QStringLiteral("WHEN"), 0, 999999);
    const int p1 = q.b.AddNumber(QStringLiteral("WHEN1"), 0, 99);
    const int p2 = q.b.AddNumber(QStringLiteral("WHEN2"), 0, 99);
    const int p3 = q.b.AddNumber(QStringLiteral("WHEN3"), 0, 99);
    q.b.Var(nCombo)->m_Parts = { static_cast<UINT>(p1), static_cast<UINT>(p2), static_cast<UINT>(p3) };
    for (int p : { p1, p2, p3 })
        q.b.Var(p)->m_iCombo = nCombo;
    q.Number(p1, QStringLiteral("How many?"), ZAI_ITEM_ALLOW_DK | ZAI_ITEM_ALLOW_REFUSE);
    ScreenRun run;
    ASSERT_TRUE(run.Open(q.b));
    int nColours = 0;
    run.Script({
        // An empty number entry refuses Next with the response-required box.
        [&](CZaiElemDialog& s) {
            nColours = Shot(s, QStringLiteral("number_empty"));
            ASSERT_NE(s.NumberEntry(), nullptr);
            EXPECT_EQ(s.Elements().back().kind, ZaiElemKind::NumberEntry);
            // Next with the entry still empty is expected to raise one response-required prompt
            // and keep the screen, which the second action then answers.
            s.OnNext();
        },
        [](CZaiElemDialog& s) { Click(s.FixedButton(ZAI_FIXED_REFUSE)); },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
    EXPECT_GT(nColours, 1);
    EXPECT_EQ(run.prompt.Texts().size(), 1);
    for (int p : { p1, p2, p3 }) {
        ASSERT_NE(run.Value(p), nullptr);
        // Refusing on the first part sets VAL_REF on all three parts, including the two that have
        // no question.
        EXPECT_TRUE(run.Value(p)->m_wFlags & VAL_REF) << p;
    }
}

TEST(ZaiElemDialog, ControlIdsLayoutSizesAndColoursReLayTheScreen)
{
    Questionnaire q;
    q.b.Global().m_bProgressBar = 1;
    q.YesNo(QStringLiteral("Ready?"));
    q.YesNo(QStringLiteral("Again?"));
    ScreenRun run;
    ASSERT_TRUE(run.Open(q.b));
    run.Script({
        [](CZaiElemDialog& s) {
            // ControlById maps ZAI_ID_QUESTION to the question text. ZAI_ID_FIRST_ELEMENT maps to
            // the first fixed button, and the answers follow after ZAI_FIXED_COUNT ids.
            EXPECT_EQ(s.ControlById(ZAI_ID_QUESTION), static_cast<QWidget*>(s.QuestionText()));
            EXPECT_EQ(
                s.ControlById(ZAI_ID_FIRST_ELEMENT), static_cast<QWidget*>(s.FixedButton(ZAI_FIXED_DK)));
            EXPECT_EQ(s.ControlById(ZAI_ID_FIRST_ELEMENT + ZAI_FIXED_COUNT), Element(s, 0));
            ASSERT_NE(s.ProgressBar(), nullptr);
            // With the progress bar on, the maximum equals the two questions, and the value counts
            // the questions already answered: 0 here and 1 on the second screen.
            EXPECT_EQ(s.ProgressBar()->maximum(), 2);
            EXPECT_EQ(s.ProgressBar()->value(), 0);
            const QRect before = s.Rects().question;
            EXPECT_EQ(s.QuestionText()->geometry(), before);
            // After the new sizes, the question area is taller and the text control is moved to
            // match it.
            s.SetLayoutSizes(150, 100);
            EXPECT_GT(s.Rects().question.height(), before.height());
            EXPECT_EQ(s.QuestionText()->geometry(), s.Rects().question);
            // The answers are placed again in the new response area.
            EXPECT_TRUE(s.Rects().response.contains(Element(s, 0)->geometry()));
            std::vector<CColorRefItem> colors(11);
            for (DWORD i = 0; i < 11; ++i)
                colors[i] = CColorRefItem(i, RGB(0, 0, 0), RGB(200, 30, 30));
            // All eleven slots get the same red background, so a pixel near the bottom-left corner
            // is expected to be that red.
            s.SetColors(colors, false);
            const QImage image = s.grab().toImage();
            EXPECT_EQ(image.pixelColor(1, image.height() - 2), QColor(200, 30, 30));
            Click(Element(s, 0));
        },
        [](CZaiElemDialog& s) {
            EXPECT_EQ(s.ProgressBar()->value(), 1);
            Click(Element(s, 0));
        },
    });
    run.Run();
    EXPECT_EQ(run.Overrun(), 0);
}

// ---- rules ----

struct FixedCase
{
    // The name becomes the suffix of the instantiated test's name.
    const char* name;
    DWORD dwFlags;
    // Inputs set with designated initializers; those not named keep their defaults.
    ZaiFixedInputs in;
    // Indexed in the fixed-button order listed above the instantiation.
    std::array<bool, ZAI_FIXED_COUNT> enabled;
    std::array<bool, ZAI_FIXED_COUNT> shown;
};

class FixedButtonsTest : public testing::TestWithParam<FixedCase>
{
};

TEST_P(FixedButtonsTest, StatesFollowTheItemFlags)
{
    const FixedCase& c = GetParam();
    // The rule is a pure function of the item flags and the inputs, so it is tested without any
    // screen.
    const ZaiFixedStates s = CZaiElemRules::FixedButtons(c.dwFlags, c.in);
    EXPECT_EQ(s.enabled, c.enabled);
    EXPECT_EQ(s.shown, c.shown);
}

// Buttons: don't know, refused, not applicable, Back, Next, Replay.
INSTANTIATE_TEST_SUITE_P(Rules, FixedButtonsTest,
    testing::Values(FixedCase { "none", 0, {}, { false, false, false, false, false, false },
                        { true, true, true, true, true, false } },
        FixedCase { "specials", 0x70, {}, { true, true, true, false, false, false },
            { true, true, true, true, true, false } },
        FixedCase { "backNext", 0x180, {}, { false, false, false, true, true, false },
            { true, true, true, true, true, false } },
        FixedCase { "gathers", 0, { .bNextGathers = true }, { false, false, false, false, true, false },
            { true, true, true, true, true, false } },
        FixedCase { "hiddenRefusal", 0x20, { .bHideRefusal = true },
            { false, false, false, false, false, false }, { true, false, true, true, true, false } },
        FixedCase { "hideDisallowed", 0x10, { .bHideDisallowed = true },
            { true, false, false, false, false, false }, { true, false, false, true, true, false } },
        FixedCase { "replay", 0, { .bHasReplay = true }, { false, false, false, false, false, true },
            { true, true, true, true, true, true } },
        FixedCase { "noAudio", 0, { .bNoAudio = true, .bHasReplay = true },
            { false, false, false, false, false, false }, { true, true, true, true, true, true } }),
    [](const testing::TestParamInfo<FixedCase>& info) { return std::string(info.param.name); });

TEST(ZaiElemRules, TargetsComeFromTheRecordsPairsOrTheQuestionsNext)
{
    CZicListItems list;
    list.m_Specials[0].nValue = 7; // don't know
    list.m_Specials[3].nValue = 4; // zero code
    list.m_Specials[4].nValue = 0; // any other: the question's next
    // A zero-code answer takes the value in slot 3 (4). A value of 0 in slot 4 falls back to the
    // third argument: 3 gives 3, while 0 gives 1.
    EXPECT_EQ(CZaiElemRules::ListTarget(list, true, 1), 4);
    EXPECT_EQ(CZaiElemRules::ListTarget(list, false, 3), 3);
    EXPECT_EQ(CZaiElemRules::ListTarget(list, false, 0), 1);
    // Don't Know takes slot 0's value, 7. Refused has no value, so the call falls back to its
    // third argument, 5.
    EXPECT_EQ(CZaiElemRules::SpecialTarget(&list, 1, 1), 7);
    EXPECT_EQ(CZaiElemRules::SpecialTarget(&list, 2, 5), 5);

    CZicButtonItems buttons;
    buttons.m_Specials[3].nValue = 6; // after the first answer
    buttons.m_Specials[4].nValue = 9; // after the second
    buttons.m_Specials[0].nValue = 1; // don't know: as the second answer
    buttons.m_Specials[1].nValue = 2; // refused: as the first
    EXPECT_EQ(CZaiElemRules::ButtonTarget(buttons, 0, 1), 6);
    EXPECT_EQ(CZaiElemRules::ButtonTarget(buttons, 1, 1), 9);
    // Don't Know is mapped to the second answer, so it takes that answer's target of 9. Refused is
    // mapped to the first answer and takes 6.
    EXPECT_EQ(CZaiElemRules::SpecialTarget(&buttons, 1, 1), 9);
    EXPECT_EQ(CZaiElemRules::SpecialTarget(&buttons, 2, 1), 6);
    // Not Applicable has no mapping, so the result is the third argument, 2.
    EXPECT_EQ(CZaiElemRules::SpecialTarget(&buttons, 3, 2), 2);

    CZicKeypadItems keypad;
    keypad.m_Specials[0].nCode = -1;
    keypad.m_Specials[0].nValue = 12; // flags, not a distance
    // A code of -1 marks the value as flags, so the target falls back to the third argument, 3.
    EXPECT_EQ(CZaiElemRules::SpecialTarget(&keypad, 1, 3), 3);
    // A distance never reaches the navigation codes.
    EXPECT_EQ(CZaiElemRules::Distance(40000, 1), 32763);
}

TEST(ZaiElemRules, NextGathersForCheckAllDropListsAndLaterKinds)
{
    CZicListItems pick;
    CZicListItems check;
    check.m_nListType = 1;
    CZicButtonItems buttons;
    // Buttons gather only with ZAI_ITEM_GATHERS. A pick list gathers only as a drop list. A check
    // list (type 1) gathers even with no flags.
    EXPECT_FALSE(CZaiElemRules::NextGathers(ZIC_RESP_BUTTONS, &buttons, 0));
    EXPECT_TRUE(CZaiElemRules::NextGathers(ZIC_RESP_BUTTONS, &buttons, ZAI_ITEM_GATHERS));
    EXPECT_FALSE(CZaiElemRules::NextGathers(ZIC_RESP_LIST, &pick, 0));
    EXPECT_TRUE(CZaiElemRules::NextGathers(ZIC_RESP_LIST, &pick, ZAI_ITEM_DROP_LIST));
    EXPECT_TRUE(CZaiElemRules::NextGathers(ZIC_RESP_LIST, &check, 0));
    // Kinds 3 to 9 all gather and are not placeholder kinds, yet each has text saying it is not
    // available yet. Kinds 0 and 10 are placeholders, and kind 2 is not.
    for (UINT k = 3; k <= 9; ++k) {
        EXPECT_TRUE(CZaiElemRules::NextGathers(k, nullptr, 0)) << k;
        EXPECT_FALSE(CZaiElemRules::IsPlaceholderKind(k)) << k;
        EXPECT_TRUE(CZaiElemRules::PlaceholderText(k).contains(QStringLiteral("not available yet")));
    }
    EXPECT_FALSE(CZaiElemRules::IsPlaceholderKind(2));
    EXPECT_TRUE(CZaiElemRules::IsPlaceholderKind(0));
    EXPECT_TRUE(CZaiElemRules::IsPlaceholderKind(10));
}

TEST(ZaiElemRules, CheckCodesTakeTheRecordsPairsElseOneAndZero)
{
    CZicListItems list;
    // The pair is (checked, not checked), read from slots 4 and 3. With both codes unset it
    // defaults to (1, 0).
    EXPECT_EQ(CZaiElemRules::CheckCodes(list, nullptr), std::make_pair(1, 0));
    list.m_Specials[3].nCode = 2;
    list.m_Specials[4].nCode = 1;
    EXPECT_EQ(CZaiElemRules::CheckCodes(list, nullptr), std::make_pair(1, 2));
    EXPECT_FALSE(CZaiElemRules::CheckAllEmptyAllowed(list));
    list.m_nCheckWord = 1;
    EXPECT_TRUE(CZaiElemRules::CheckAllEmptyAllowed(list));
}

TEST(ZaiElemRules, KeyboardIsLockedOnlyInSelfInterviewsWithoutKeyboardInput)
{
    tagINTERVIEW s;
    s.iMode = 4;
    // This expects a default-constructed tagINTERVIEW to have keyboard input off; only mode 4
    // without keyboard input locks.
    EXPECT_TRUE(CZaiElemRules::KeyboardLocked(s));
    s.bKeyboardInput = 1;
    EXPECT_FALSE(CZaiElemRules::KeyboardLocked(s));
    s.iMode = 3;
    s.bKeyboardInput = 0;
    EXPECT_FALSE(CZaiElemRules::KeyboardLocked(s));
}

// ---- font fitting ----

struct FitCase
{
    const char* name;
    // Point size the shrinking starts from.
    int nStart;
    // Size the font may grow back to but never past.
    int nStored;
    int nLines;
    // Height available for nLines lines.
    int nSpace;
    int nShrunk;
    int nFitted;
};

class FontFitTest : public testing::TestWithParam<FitCase>
{
};

// A font whose line is twice its point size.
TEST_P(FontFitTest, ShrinksByOnePointNotBelowEightAndGrowsBackToTheStoredSize)
{
    const FitCase& c = GetParam();
    int nCalls = 0;
    // Line height is twice the point size, so the space needed is nLines × 2 × points.
    auto line = [&nCalls](int n) {
        ++nCalls;
        return 2 * n;
    };
    EXPECT_EQ(CZaiFontFit::Shrink(c.nStart, c.nLines, c.nSpace, line), c.nShrunk);
    EXPECT_EQ(CZaiFontFit::Fit(c.nStart, c.nStored, c.nLines, c.nSpace, line), c.nFitted);
}

INSTANTIATE_TEST_SUITE_P(Fit, FontFitTest,
    testing::Values(FitCase { "fitsAlready", 12, 12, 3, 100, 12, 12 },
        FitCase { "threeLines", 20, 20, 3, 90, 15, 15 }, // 3 x 2 x 15 = 90
        FitCase { "twelveLines", 20, 20, 12, 200, 8, 8 }, // 12 x 16 = 192
        FitCase { "notBelowEight", 20, 20, 14, 100, 8, 8 }, FitCase { "growsBack", 10, 16, 3, 90, 10, 15 },
        FitCase { "growsToStoredOnly", 10, 12, 3, 500, 10, 12 }),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(ZaiElemSizeDlg, FontsShrinkToASmallWindowAndGrowBackWhenItIsLargeAgain)
{
    ZaiScreenSetup setup;
    setup.settings.iMode = 3;
    setup.settings.nQuestionSpace = 300;
    setup.settings.nButtonShape = 200;
    setup.settings.strNext = QStringLiteral("Next");
    for (CRichFontInfo& f : setup.fonts) {
        f.SetName(QStringLiteral("DejaVu Sans"));
        // All fonts start far too large for the window, so the fitted sizes show the shrinking.
        f.m_lSize = 96; // capped by the screen scaling
    }
    for (DWORD i = 0; i < 11; ++i)
        setup.colors.emplace_back(i);
    CZaiElemSizeDlg screen;
    screen.resize(1024, 768);
    ASSERT_TRUE(screen.Create(setup, nullptr));
    const int nQuestion = screen.QuestionPoints();
    const int nAnswer = screen.AnswerPoints();
    EXPECT_LE(nQuestion, screen.StoredQuestionPoints());
    EXPECT_GE(nQuestion, CZaiFontFit::kMinPoints);
    EXPECT_LE(nAnswer, screen.StoredAnswerPoints());
    EXPECT_GE(nAnswer, CZaiFontFit::kMinPoints);

    screen.resize(400, 300);
    QApplication::processEvents();
    // A smaller window gives a smaller question font, and the live QFont is expected to use the
    // fitted size.
    EXPECT_LT(screen.QuestionPoints(), nQuestion);
    EXPECT_LE(screen.AnswerPoints(), nAnswer);
    EXPECT_GE(screen.QuestionPoints(), CZaiFontFit::kMinPoints);
    EXPECT_EQ(screen.QuestionFont().pointSize(), screen.QuestionPoints());

    screen.resize(1600, 1200);
    QApplication::processEvents();
    // A larger window grows the font back but keeps it at or below the stored size.
    EXPECT_GE(screen.QuestionPoints(), nQuestion);
    EXPECT_LE(screen.QuestionPoints(), screen.StoredQuestionPoints());
    EXPECT_LE(screen.AnswerPoints(), screen.StoredAnswerPoints());
}

namespace {

// A main window that records the commands it is sent.
class CommandRecorder : public QWidget
{
public:
    std::vector<UINT> commands;

protected:
    // Window messages that are commands are recorded and consumed. All other events go to QWidget
    // as usual.
    bool event(QEvent* e) override
    {
        if (auto* m = dynamic_cast<CWindowMessage*>(e); m && m->IsCommand()) {
            commands.push_back(m->CommandId());
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST(ZaiElemDialog, CtrlKeysSendTheirCommandsToTheMainWindowAndTheItemStays)
{
    CommandRecorder main;
    // The recorder is a local object, so the main window is cleared again at the end of the test.
    CWindowMessage::SetMainWindow(&main);
    ZaiScreenSetup setup;
    setup.settings.iMode = 3;
    setup.settings.nQuestionSpace = 300;
    setup.settings.nButtonShape = 200;
    for (DWORD i = 0; i < 11; ++i)
        setup.colors.emplace_back(i);
    CZaiElemDialog screen;
    screen.resize(800, 600);
    ASSERT_TRUE(screen.Create(setup, nullptr));
    CZicInfoItems info;
    info.m_strText = QStringLiteral("Information");
    info.m_dwFlags = ZAI_ITEM_NEXT;
    // The screen is driven directly, without an interview run; an information item with Next is
    // enough to hold the keys.
    screen.ShowInfo(&info, nullptr, 0);
    for (int key : { Qt::Key_C, Qt::Key_I, Qt::Key_L, Qt::Key_Q, Qt::Key_R, Qt::Key_T })
        QTest::keyClick(&screen, static_cast<Qt::Key>(key), Qt::ControlModifier);
    QTest::keyClick(&screen, Qt::Key_F2);
    QApplication::processEvents();
    // Seven commands for six Ctrl keys and F2. F2 is expected to send the same command as Ctrl+C,
    // and none of the keys stops the screen.
    EXPECT_EQ(main.commands, std::vector<UINT>({ 40966, 40991, 41001, 40964, 41000, 41002, 40966 }));
    EXPECT_FALSE(screen.IsStopped());
    // Next on an information screen ends with the recorded next.
    QTest::keyClick(&screen, Qt::Key_PageDown);
    EXPECT_TRUE(screen.IsStopped());
    // Once Page Down has stopped the screen, the modal loop is expected to return the
    // recorded-next code.
    EXPECT_EQ(screen.RunModalLoop(), ZAI_RECORDED_NEXT);
    CWindowMessage::SetMainWindow(nullptr);
}

TEST(ZaiElemDialog, RangeMessageShowsSignedBoundsWithDecimalsAndTwoButtonsAskTryAgain)
{
    platform::ScriptedPrompt prompt;
    // Platform prompts are scripted for the test's scope, so messages that go through them are
    // logged instead of shown.
    platform::ScopedPrompt scoped(&prompt);
    ZaiScreenSetup setup;
    setup.settings.iMode = 3;
    // {0} and {1} take the range's lower and upper bounds.
    setup.settings.strTooSmall = QStringLiteral("Enter a value from {0} to {1}.");
    CZaiElemDialog screen;
    screen.resize(800, 600);
    ZaiRange range;
    range.lMin = -250;
    range.lMax = 9999;
    // With two decimals the bounds are shown as -2.50 and 99.99 (-250 / 100 and 9999 / 100).
    range.nDecimals = 2;
    setup.settings.strTryAgain = QStringLiteral("Again");
    setup.settings.strUseAnyway = QStringLiteral("Keep it");
    ASSERT_TRUE(screen.Create(setup, nullptr));
    // The two-button box is the screen's own: each answer given with a click on its button.
    QString strShown;
    auto answerWith = [&](const char* pszButton) {
        // The zero-delay timer fires inside the message box's own modal loop. It reads the box and
        // clicks the named button, which lets the blocking call below return.
        QTimer::singleShot(0, &screen, [&, pszButton] {
            auto* pBox = qobject_cast<CZaiMessage*>(QApplication::activeModalWidget());
            ASSERT_NE(pBox, nullptr);
            EXPECT_EQ(pBox->GetTemplate(), CZaiMessage::IDD_TRY_AGAIN);
            strShown = pBox->GetPlainText();
            EXPECT_EQ(pBox->CancelButton()->text(), QStringLiteral("Again"));
            EXPECT_EQ(pBox->OkButton()->text(), QStringLiteral("Keep it"));
            QPushButton* pButton = pBox->findChild<QPushButton*>(QString::fromLatin1(pszButton));
            ASSERT_NE(pButton, nullptr);
            QTest::mouseClick(pButton, Qt::LeftButton);
        });
    };
    answerWith("IDCANCEL");
    // With 2 as the second argument, the box is the screen's own two-button message. Choosing
    // Again is expected to return 2.
    EXPECT_EQ(screen.FormatRangeMessage(nullptr, 2, QString(), ZAI_RANGE_TOO_SMALL, true, range), 2);
    // The decimal point comes from the current locale, so the expected text matches on any locale.
    const QString strPoint = QLocale().decimalPoint();
    EXPECT_EQ(strShown,
        QStringLiteral("Enter a value from -2") + strPoint + QStringLiteral("50 to 99") + strPoint
            + QStringLiteral("99."));
    answerWith("IDOK");
    // Keep it is expected to give a result other than 2, and neither two-button call touches the
    // platform prompt.
    EXPECT_NE(screen.FormatRangeMessage(nullptr, 2, QString(), ZAI_RANGE_TOO_SMALL, true, range), 2);
    EXPECT_TRUE(prompt.Log().isEmpty());
    // With 1 the message goes through the platform prompt as a plain message, not a question, and
    // 1 is returned.
    EXPECT_EQ(screen.FormatRangeMessage(nullptr, 1, QString(), ZAI_RANGE_TOO_SMALL, true, range), 1);
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_FALSE(prompt.Log()[0].question);
}

TEST(ZaiElemDialog, EachItemActivatesTheKeyboardOfTheAnswerLanguage)
{
    struct Row
    {
        DWORD lcid;
        bool bIbus;
        QStringList calls; // what each item asks of the desktop
    };
    const Row rows[] = {
        { 0x0411, true, { QStringLiteral("engine anthy"), QStringLiteral("property InputMode.Hiragana") } },
        { 0x0412, true, { QStringLiteral("engine hangul") } },
        { 0x0407, false, { QStringLiteral("group 1") } },
    };
    for (const Row& row : rows) {
        platform::im::FakeDesktop desktop;
        // Each row installs either an input-method desktop with two engines or one with two
        // keyboard layouts.
        if (row.bIbus)
            desktop.SetIbus({ QStringLiteral("anthy"), QStringLiteral("hangul") });
        else
            desktop.SetLayouts({ QStringLiteral("us"), QStringLiteral("de") });
        platform::im::ScopedDesktop scoped(&desktop);
        Questionnaire q;
        q.b.Dict().m_Version.dwLCID = row.lcid;
        q.YesNo(QStringLiteral("First?"));
        q.YesNo(QStringLiteral("Second?"));
        ScreenRun run;
        ASSERT_TRUE(run.Open(q.b));
        std::vector<QStringList> seen;
        // Each answer records the desktop calls made since the previous one and then clears them,
        // so each entry holds what one item asked for.
        const Action answer = [&](CZaiElemDialog& s) {
            seen.push_back(desktop.Calls());
            desktop.ClearCalls();
            Click(Element(s, 0));
        };
        run.Script({ answer, answer });
        run.Run();
        // Both items are expected to make the same calls, so the keyboard is activated again for
        // each item, not once per run.
        EXPECT_EQ(seen, (std::vector<QStringList> { row.calls, row.calls })) << row.lcid;
    }
}

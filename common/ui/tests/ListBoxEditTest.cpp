// The list-box edit rules (numbering, renumbering, keys) on the model and through the control, and the status
// bar's progress.
#include "common/ui/ListBoxEdit.h"
#include "common/ui/StatBar.h"

#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <deque>

// Lets gtest print a QString in failure messages as quoted UTF-8 text, so failed line comparisons
// show the actual line texts.
void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}

namespace {

// A list item whose description is a fixed label, so the expected line texts can be written out in
// full.
class CLabelItem : public CListItem
{
public:
    CLabelItem(int nValue, const QString& strLabel)
        : CListItem(nValue)
        , m_strLabel(strLabel)
    {
    }
    QString GetDesc() const override { return m_strLabel; }
    QString m_strLabel;
};

using ItemPtr = CListBoxEditModel::ItemPtr;

// Builds shared items from value and label pairs, in the given order; the order matters because
// the closing value follows the last pair.
std::vector<ItemPtr> Codes(std::initializer_list<std::pair<int, const char*>> rows)
{
    std::vector<ItemPtr> aItems;
    for (const auto& [nValue, pszLabel] : rows)
        aItems.push_back(std::make_shared<CLabelItem>(nValue, QString::fromUtf8(pszLabel)));
    return aItems;
}

// Builds entries valued 1 to nCount labelled "Code n", so that entry i sits at index i - 1 and the
// closing value is nCount + 1.
std::vector<ItemPtr> Numbered(int nCount)
{
    std::vector<ItemPtr> aItems;
    for (int i = 1; i <= nCount; ++i)
        aItems.push_back(std::make_shared<CLabelItem>(i, QStringLiteral("Code %1").arg(i)));
    return aItems;
}

// Every line of the model, the closing line last, so a single comparison covers the whole list.
QStringList Lines(const CListBoxEditModel& model)
{
    QStringList aLines;
    for (int i = 0; i < model.GetLineCount(); ++i)
        aLines.append(model.LineText(i));
    return aLines;
}

// One case of the line-format table; `name` becomes the test's name, so each name has to be a
// distinct identifier.
struct LineRow
{
    const char* name;
    UINT nStyle;
    std::vector<std::pair<int, const char*>> codes;
    QStringList lines; // the closing line last
};

class ListLinesTest : public ::testing::TestWithParam<LineRow>
{
};

// Style first, then items, as the control is set up; a letter list needs the style before SetArray
// so the closing value starts from "A".
TEST_P(ListLinesTest, EveryLineHasTheListsFormat)
{
    const LineRow& row = GetParam();
    CListBoxEditModel model;
    model.SetStyle(row.nStyle);
    std::vector<ItemPtr> aItems;
    for (const auto& [nValue, pszLabel] : row.codes)
        aItems.push_back(std::make_shared<CLabelItem>(nValue, QString::fromUtf8(pszLabel)));
    model.SetArray(aItems);
    EXPECT_EQ(Lines(model), row.lines);
}

// In FiveDigitsBelow, -10000 sets five digits; the sign takes one place, so -10000 shows unpadded
// and 3 becomes "00003". The empty cases show only the closing line, valued 0 or "A".
INSTANTIATE_TEST_SUITE_P(Rows, ListLinesTest,
    ::testing::Values(
        LineRow { "OneDigit", 0, { { 1, "Yes" }, { 2, "No" } }, { " 1\tYes", " 2\tNo", " 3\t" } },
        LineRow { "TwoDigits", 0, { { 1, "a" }, { 10, "b" } }, { " 01\ta", " 10\tb", " 11\t" } },
        LineRow { "FourDigits", 0, { { 5, "a" }, { 1000, "b" } }, { " 0005\ta", " 1000\tb", " 1001\t" } },
        LineRow {
            "FiveDigitsAbove", 0, { { 7, "a" }, { 10000, "b" } }, { " 00007\ta", " 10000\tb", " 10001\t" } },
        LineRow { "FiveDigitsBelow", 0, { { -10000, "a" }, { 3, "b" } },
            { " -10000\ta", " 00003\tb", " 00004\t" } },
        LineRow { "Letters", CListBoxEditModel::LBE_LETTERS, { { 'A', "First" }, { 'B', "Second" } },
            { " A\tFirst", " B\tSecond", " C\t" } },
        LineRow { "Unnumbered", CListBoxEditModel::LBE_NONUMBERS, { { 4, "Red" }, { 9, "Blue" } },
            { " Red", " Blue", " " } },
        LineRow { "EmptyNumbered", 0, {}, { " 0\t" } },
        LineRow { "EmptyLetters", CListBoxEditModel::LBE_LETTERS, {}, { " A\t" } }),
    [](const auto& info) { return std::string(info.param.name); });

// 99 entries need two digits and close at 100; filling the closing line (index 99 = count) with
// 100 appends it, the count becomes three digits and ReplaceItem returns true.
TEST(ListBoxEditModel, GrowingFrom99To100RebuildsEveryLineWithThreeDigits)
{
    CListBoxEditModel model;
    model.SetArray(Numbered(99));
    EXPECT_EQ(model.GetNumDigits(), 2);
    EXPECT_EQ(model.LineText(0), QStringLiteral(" 01\tCode 1"));
    EXPECT_EQ(model.GetEndValue(), 100);
    EXPECT_TRUE(model.ReplaceItem(99, std::make_shared<CLabelItem>(100, QStringLiteral("Code 100"))));
    EXPECT_EQ(model.GetNumDigits(), 3);
    const QStringList aLines = Lines(model);
    ASSERT_EQ(aLines.size(), 101);
    EXPECT_EQ(aLines[0], QStringLiteral(" 001\tCode 1"));
    EXPECT_EQ(aLines[98], QStringLiteral(" 099\tCode 99"));
    EXPECT_EQ(aLines[99], QStringLiteral(" 100\tCode 100"));
    EXPECT_EQ(aLines[100], QStringLiteral(" 101\t"));
    // And back: deleting the 100 returns every line to two digits.
    EXPECT_TRUE(model.DeleteItem(99));
    EXPECT_EQ(model.LineText(0), QStringLiteral(" 01\tCode 1"));
    EXPECT_EQ(model.GetEndValue(), 100);
}

// A letter list closes one past its last entry ("A" then "B"). Once emptied, it closes at "A"
// again.
TEST(ListBoxEditModel, DeletingRenumbersTheClosingItem)
{
    CListBoxEditModel letters;
    letters.SetStyle(CListBoxEditModel::LBE_LETTERS);
    letters.SetArray(Codes({ { 'A', "Only" } }));
    EXPECT_EQ(letters.LineText(1), QStringLiteral(" B\t"));
    letters.DeleteItem(0);
    EXPECT_EQ(letters.GetCount(), 0);
    EXPECT_EQ(letters.LineText(0), QStringLiteral(" A\t"));

    CListBoxEditModel numbers;
    // {1, 5}: deleting 5 makes 1 the last entry, so the list closes at 2; emptied, it closes at 0,
    // and index 0 is then the closing line.
    numbers.SetArray(Codes({ { 1, "a" }, { 5, "b" } }));
    numbers.DeleteItem(1);
    EXPECT_EQ(numbers.GetEndValue(), 2);
    numbers.DeleteItem(0);
    EXPECT_EQ(numbers.GetEndValue(), 0);
    EXPECT_FALSE(numbers.DeleteItem(0)) << "the closing item is never deleted";
    EXPECT_EQ(numbers.GetLineCount(), 1);
}

// With entries 1 and 2, IsDuplicate(2, 0) finds entry 1, while IsDuplicate(2, 1) skips entry 1,
// the only one holding 2.
TEST(ListBoxEditModel, KeysAndEditsFollowTheStyle)
{
    CListBoxEditModel model;
    model.SetArray(Codes({ { 1, "a" }, { 2, "b" } }));
    using Action = CListBoxEditModel::KeyAction;
    EXPECT_EQ(model.KeyToAction(QLatin1Char('.'), 0), Action::Delete);
    EXPECT_EQ(model.KeyToAction(QLatin1Char('.'), 2), Action::None) << "not the closing item";
    EXPECT_EQ(model.KeyToAction(QLatin1Char('-'), 0), Action::Add);
    EXPECT_TRUE(model.IsDuplicate(2, 0));
    EXPECT_FALSE(model.IsDuplicate(2, 1));
    // A limit equal to the count makes the list full; a limit of 3 leaves room for one more.
    model.SetLimit(2);
    EXPECT_FALSE(model.CanEdit(2)) << "a full list adds nothing";
    EXPECT_FALSE(model.CanEdit(1)) << "nor edits an entry";
    model.SetLimit(3);
    EXPECT_TRUE(model.CanEdit(1));
    EXPECT_TRUE(model.CanEdit(2));

    // SetStyle replaces the whole style, so the later LBE_NONUMBERS also drops LBE_READONLY.
    model.SetStyle(CListBoxEditModel::LBE_READONLY);
    EXPECT_EQ(model.KeyToAction(QLatin1Char('.'), 0), Action::None);
    EXPECT_EQ(model.KeyToAction(QLatin1Char('-'), 0), Action::None);
    EXPECT_FALSE(model.CanEdit(0));

    model.SetStyle(CListBoxEditModel::LBE_NONUMBERS);
    EXPECT_FALSE(model.IsDuplicate(2, 0)) << "unnumbered lists take any value";
}

// A list whose item dialog answers from a script and whose beeps are counted.
class ScriptedList : public CListBoxEdit
{
public:
    // One value is taken per dialog; an empty queue cancels like -1, so an unexpected extra dialog
    // changes nothing.
    std::deque<int> m_answers; // a value per dialog; -1 cancels
    int m_nBeeps = 0;
    int m_nDialogs = 0;

protected:
    // Each call is counted, cancelled ones too, so a test can tell "no dialog opened" apart from
    // "dialog cancelled".
    ItemPtr DoItemDialog(const CListItem*, int) override
    {
        ++m_nDialogs;
        if (m_answers.empty())
            return nullptr;
        const int nValue = m_answers.front();
        m_answers.pop_front();
        if (nValue < 0)
            return nullptr;
        return std::make_shared<CLabelItem>(nValue, QStringLiteral("New %1").arg(nValue));
    }
    void Beep() override { ++m_nBeeps; }
};

// The texts shown in the widget, to compare the control's lines against the model's.
QStringList Lines(const QListWidget& list)
{
    QStringList aLines;
    for (int i = 0; i < list.count(); ++i)
        aLines.append(list.item(i)->text());
    return aLines;
}

TEST(ListBoxEdit, ReadOnlyListBeepsOnEditAndIgnoresDotAndMinus)
{
    ScriptedList list;
    list.SetStyle(CListBoxEditModel::LBE_READONLY);
    list.SetArray(Codes({ { 1, "a" }, { 2, "b" } }));
    list.show();
    list.setCurrentRow(0);
    const QStringList aBefore = Lines(list);
    // Answers are queued so that any dialog that did open would change a line; the unchanged lines
    // then prove that none opened.
    list.m_answers = { 7, 8 };
    QTest::keyClick(&list, Qt::Key_Period, Qt::NoModifier);
    QTest::keyClick(&list, Qt::Key_Minus, Qt::NoModifier);
    EXPECT_EQ(Lines(list), aBefore);
    // Over the four attempts, the test expects exactly two beeps (the Enter and the direct
    // UpdateItem call) and no dialog.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_FALSE(list.UpdateItem(2));
    EXPECT_EQ(list.m_nBeeps, 2);
    EXPECT_EQ(list.m_nDialogs, 0);
    EXPECT_EQ(Lines(list), aBefore);
}

TEST(ListBoxEdit, KeysDeleteAddAndEditThroughTheDialog)
{
    // The scripted prompt collects the texts of shown messages while `scoped` is alive, so the
    // duplicate message can be checked.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    ScriptedList list;
    list.SetArray(Numbered(9));
    list.show();
    ASSERT_EQ(list.count(), 10);

    // "-" adds at the closing item; a duplicate value asks again with the message.
    list.m_answers = { 3, 10 };
    QTest::keyClick(&list, Qt::Key_Minus);
    EXPECT_EQ(prompt.Texts(),
        QStringList { QStringLiteral("This item is already in the list.  Please enter a unique value.") });
    EXPECT_EQ(list.m_nDialogs, 2);
    ASSERT_EQ(list.count(), 11);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral(" 01\tCode 1")) << "10 made every line two digits";
    EXPECT_EQ(list.item(9)->text(), QStringLiteral(" 10\tNew 10"));
    EXPECT_EQ(list.item(10)->text(), QStringLiteral(" 11\t"));

    // "." deletes the current entry and renumbers the closing item.
    list.setCurrentRow(9);
    // Deleting 10 takes the digit count back to 1, so the entries lose their leading zero. The
    // closing value is not counted in the digits, so it shows as " 10" among one-digit lines.
    QTest::keyClick(&list, Qt::Key_Period);
    ASSERT_EQ(list.count(), 10);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral(" 1\tCode 1"));
    EXPECT_EQ(list.item(9)->text(), QStringLiteral(" 10\t"));

    // Enter edits the current entry; a cancelled dialog changes nothing.
    list.setCurrentRow(1);
    list.m_answers = { 42 };
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.item(1)->text(), QStringLiteral(" 42\tNew 42"));
    list.m_answers = { -1 };
    QTest::keyClick(&list, Qt::Key_Enter);
    EXPECT_EQ(list.item(1)->text(), QStringLiteral(" 42\tNew 42"));

    // Nine entries remain after one add and one delete. A duplicate went through the prompt, not
    // the beep, so no beep was counted.
    std::vector<ItemPtr> aItems;
    list.GetArray(aItems);
    ASSERT_EQ(aItems.size(), 9u);
    EXPECT_EQ(aItems[1]->GetValue(), 42);
    EXPECT_EQ(list.m_nBeeps, 0);
}

TEST(ListBoxEdit, AFullListBeepsOnEveryEditAndOpensNoDialog)
{
    // Enter and double-click edit the line they hit, and minus adds at the closing line; a full
    // list refuses all three.
    enum class How { Enter, DoubleClick, Minus };
    struct Row
    {
        const char* name;
        int nLimit;
        int nLine;
        How how;
        bool bEdits;
    };
    // Two entries against a limit of 2 fill the list, a limit of 3 leaves room, and 0 sets no
    // limit. With room, the dialog's 7 replaces or adds a line.
    const Row rows[] = {
        { "full, Enter on an entry", 2, 0, How::Enter, false },
        { "full, double-click on an entry", 2, 1, How::DoubleClick, false },
        { "full, Enter on the closing item", 2, 2, How::Enter, false },
        { "full, minus", 2, 0, How::Minus, false },
        { "room left, Enter on an entry", 3, 0, How::Enter, true },
        { "room left, minus", 3, 0, How::Minus, true },
        { "no limit, double-click on an entry", 0, 1, How::DoubleClick, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row uses a fresh list, so the dialog and beep counts start at zero.
        ScriptedList list;
        list.SetLimit(row.nLimit);
        list.SetArray(Codes({ { 1, "a" }, { 2, "b" } }));
        list.show();
        list.setCurrentRow(row.nLine);
        const QStringList aBefore = Lines(list);
        list.m_answers = { 7 };
        switch (row.how) {
        case How::Enter:
            QTest::keyClick(&list, Qt::Key_Return);
            break;
        case How::DoubleClick: {
            // The double-click goes to the viewport, where the widget receives mouse events, at
            // the centre of the row's item.
            const QPoint pt = list.visualItemRect(list.item(row.nLine)).center();
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, pt);
            break;
        }
        case How::Minus:
            QTest::keyClick(&list, Qt::Key_Minus);
            break;
        }
        EXPECT_EQ(list.m_nDialogs, row.bEdits ? 1 : 0);
        EXPECT_EQ(list.m_nBeeps, row.bEdits ? 0 : 1);
        if (row.bEdits)
            EXPECT_NE(Lines(list), aBefore);
        else
            EXPECT_EQ(Lines(list), aBefore);
    }
}

TEST(ListBoxEdit, DeletingTheOnlyLetterLeavesTheClosingA)
{
    ScriptedList list;
    list.SetStyle(CListBoxEditModel::LBE_LETTERS);
    list.SetArray(Codes({ { 'A', "Only" } }));
    list.show();
    list.setCurrentRow(0);
    QTest::keyClick(&list, Qt::Key_Period);
    EXPECT_EQ(Lines(list), QStringList { QStringLiteral(" A\t") });
}

// The permanent "NUM" pane stands for the right-hand panes that the progress bar must stay left
// of.
TEST(StatBar, ProgressTakesTheMessagePaneAndStepsAround)
{
    CStatBar bar;
    auto* pPane = new QLabel(QStringLiteral("NUM"));
    bar.addPermanentWidget(pPane);
    bar.resize(400, 24);
    bar.show();
    ASSERT_TRUE(bar.StartProgress(100));
    EXPECT_FALSE(bar.StartProgress(100));
    // Layout happens in the event loop, so the geometry is read only after it runs.
    QApplication::processEvents();
    const QRect rect = bar.GetProgressRect();
    EXPECT_FALSE(rect.isEmpty());
    EXPECT_LE(rect.right(), pPane->geometry().left()) << "left of the permanent panes";

    // Starting from 50 with a step of 30: 80, then 110, which is 10 past the upper end of 100, so
    // it continues from 0 + 10 = 10. A position past the range is clamped to 100.
    bar.SetStep(30);
    bar.SetProgressPos(50);
    bar.StepIt();
    EXPECT_EQ(bar.GetProgress()->value(), 80);
    bar.StepIt(); // 110 is past the end: it starts again
    EXPECT_EQ(bar.GetProgress()->value(), 10);
    bar.SetProgressPos(500);
    EXPECT_EQ(bar.GetProgress()->value(), 100);

    // After stopping, the guarded pointer is null, so the rectangle is null, StepIt does nothing
    // and StartProgress succeeds again.
    bar.StopProgress();
    EXPECT_FALSE(bar.IsInProgress());
    EXPECT_TRUE(bar.GetProgressRect().isNull());
    bar.StepIt(); // nothing to step
    ASSERT_TRUE(bar.StartProgress(10));
    bar.StopProgress();
}

} // namespace

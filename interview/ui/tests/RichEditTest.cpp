// Tests of the rich-text control: the load stream, stored bodies, effects, undo, focus messages, links,
// drawing.
#include "interview/ui/RichEdit.h"
#include "interview/ui/RichTextBody.h"
#include "interview/ui/WindowMessage.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Family and pitch are fixed, so every font made here writes \fswiss\fprq2 in the load stream's
// font table. The size is in half points: 24 gives \fs24 in the first stream test. The stream
// tests show \f0 for both number 3 and number 0.
CRichFontInfo MakeFont(const QString& face, UINT charSet, LONG halfPoints, UINT number = 3)
{
    CRichFontInfo f;
    f.m_nFontNumber = number;
    f.SetFamily(QStringLiteral("fswiss"));
    f.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    f.m_nCharSet = charSet;
    f.SetName(face);
    f.m_lSize = halfPoints;
    return f;
}

// A window that records the private messages it receives.
class Recorder : public QWidget
{
public:
    // One entry per CWindowMessage received: its message number, its wParam object and its command
    // id.
    struct Seen
    {
        int message;
        QObject* wParam;
        UINT command;
    };
    // Entries are kept in arrival order. The focus and link tests clear the list before acting,
    // then check its exact size, so each extra message counts as a failure.
    std::vector<Seen> seen;

protected:
    // Only CWindowMessage events are caught, by dynamic_cast, and returning true consumes them.
    // Every other event goes on to QWidget::event, so show, layout and activation still work on
    // the recorder.
    bool event(QEvent* e) override
    {
        if (auto* m = dynamic_cast<CWindowMessage*>(e)) {
            seen.push_back({ m->Message(), m->WParam(), m->CommandId() });
            return true;
        }
        return QWidget::event(e);
    }
};

// Makes the given widget the target of CWindowMessage for one scope and resets the target to
// nullptr on destruction. Each test declares it after its Recorder, so it is destroyed first and
// the target is cleared before the recorder goes away.
class ScopedMainWindow
{
public:
    explicit ScopedMainWindow(QWidget* w) { CWindowMessage::SetMainWindow(w); }
    ~ScopedMainWindow() { CWindowMessage::SetMainWindow(nullptr); }
};

// ---- the load stream -------------------------------------------------------

TEST(RichTextBody, LoadStreamWithFontAndColour)
{
    // The half-point size 24 here matches the explicit size argument of 240 passed below, so this
    // case cannot show which of the two gives the \fs value.
    const CRichFontInfo font = MakeFont(QStringLiteral("Arial"), 0, 24);
    // The expected stream puts the third colour first in the colour table, as \cb1 (background),
    // and the second colour next, as \cf2 (foreground). The colour-item control test below uses
    // the same order.
    const CColorRefItem color(0, RGB(1, 2, 3), RGB(4, 5, 6));
    // The language argument becomes \deflang1033. The size argument is divided by ten for \fs: 240
    // gives \fs24 here, and 300 gives \fs30 in the next test even though that font is 20 half
    // points. The body is placed unchanged between the defaults and the closing "\par }".
    EXPECT_EQ(CRichTextBody::BuildLoadStream(&font, &color, 1033, 240, QStringLiteral("Hello {\\b world}")),
        QStringLiteral("{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}\n}"
                       "{\\colortbl;\\red4\\green5\\blue6;\\red1\\green2\\blue3;}"
                       "\\deflang1033\\pard\\plain\\f0\\fs24 \\cb1\\cf2 Hello {\\b world}\\par }"));
}

// With no colour item, neither the colour table nor \cb/\cf is written. Charset 177 becomes
// \fcharset177, and font number 0 still gives \f0.
TEST(RichTextBody, LoadStreamWithoutColour)
{
    const CRichFontInfo font = MakeFont(QStringLiteral("David"), 177, 20, 0);
    EXPECT_EQ(CRichTextBody::BuildLoadStream(&font, nullptr, 1037, 300, QStringLiteral("x")),
        QStringLiteral("{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset177 David;}\n}"
                       "\\deflang1037\\pard\\plain\\f0\\fs30 x\\par }"));
}

// ---- StripCommands and Nest ----------------------------------------------

struct TextCase
{
    const char* name;
    const char* input;
    const char* expected;
};

// Lets gtest print a failing case by its name rather than by the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class StripCommands : public ::testing::TestWithParam<TextCase>
{
};

// StripCommands takes a whole RTF document and returns only the body text and the control words
// that the stored form keeps.
TEST_P(StripCommands, KeepsOnlyTheBody)
{
    EXPECT_EQ(CRichTextBody::StripCommands(QString::fromUtf8(GetParam().input)),
        QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, StripCommands,
    ::testing::Values(
        TextCase { "TablesGoWithTheirContent",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}{\\stylesheet{\\s0 Normal;}}"
            "\\pard\\plain\\f0\\fs24 Hi\\par}",
            "\\plain Hi\\par" },
        TextCase { "StarDestinationsGo", "{\\rtf1{\\*\\generator Foo {nested};}A}", "A" },
        TextCase { "EffectsKeepTheirNumbers", "{\\rtf1 \\b bold\\b0  \\i it\\i0 \\ul u\\ulnone}",
            "\\b bold\\b0  \\i it\\i0\\ul u\\ulnone" },
        TextCase {
            "EscapesStay", "{\\rtf1 a\\'e9b\\{c\\}d\\\\e\\~f\\-g\\_h}", "a\\'e9b\\{c\\}d\\\\e\\~f\\-g\\_h" },
        TextCase { "UnicodeStays", "{\\rtf1\\uc1\\u1488?\\u-4064?}", "\\uc1\\u1488?\\u-4064?" },
        TextCase { "QuotesStay", "{\\rtf1 \\lquote x\\rquote}", "\\lquote x\\rquote" },
        TextCase { "OtherWordsGoAndTextJoins", "{\\rtf1 ab\\f1 cd\\fs20  ef}", "abcd ef" },
        TextCase { "InnerGroupsKeepTheirBraces", "{\\rtf1 {\\b x}y}", "{\\b x}y" },
        TextCase { "RawLineEndsGo", "{\\rtf1 a\r\nb\\par\r\nc}", "ab\\par c" },
        TextCase { "LineAndPlainStay", "{\\rtf1 a\\line b\\plain c}", "a\\line b\\plain c" },
        TextCase { "OtherSymbolsGo", "{\\rtf1 a\\|b\\:c}", "abc" },
        TextCase { "FieldKeepsItsResultText",
            "{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt{link}}}}", "{{{link}}}" },
        TextCase { "CutShort", "{\\rtf1 {\\b abc", "{\\b abc" },
        TextCase { "BackslashAtTheEnd", "{\\rtf1 a\\", "a" }),
    [](const auto& info) { return std::string(info.param.name); });

class Nest : public ::testing::TestWithParam<TextCase>
{
};

// Nest turns a stripped body into the stored form that the control writes back through DDX.
TEST_P(Nest, WritesTheStoredBody)
{
    EXPECT_EQ(
        CRichTextBody::Nest(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, Nest,
    ::testing::Values(TextCase { "Quotes", "\\lquote a\\rquote  \\ldblquote b\\rdblquote",
                          "\\u8216?a\\u8217? \\u8220?b\\u8221?" },
        TextCase { "ParagraphsEndLines", "a\\par b\\par c", "a\\par \r\nb\\par \r\nc" },
        TextCase { "ParagraphBeforeABlank", "a\\par  b", "a\\par \r\n b" },
        TextCase { "TrailingParagraphsLinesAndBlanks", "a \\par\\line  \\par ", "a" },
        TextCase { "OnlyAParagraph", "\\par", "" },
        TextCase { "EffectAfterTheText", "\\b x\\b0\\par", "\\b x\\b0" },
        TextCase { "EscapedWordIsText", "a\\\\par", "a\\\\par" },
        TextCase { "StrayCloseBraceGoes", "}a{\\b b", "a{\\b b}" },
        TextCase { "NumberedWordsStay", "\\u1488?x\\uc1", "\\u1488?x\\uc1" }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the control -------------------------------------------------------------

// The text and, per character, bold / italic / underline.
struct Styled
{
    // Plain text of all blocks, with blocks joined by '\n'.
    QString text;
    // One value per character of text: bit 1 bold, 2 italic, 4 underline, and -1 for each block
    // separator.
    std::vector<int> effects;
};

// Walks blocks and fragments into one flat per-character record. Two documents then compare equal
// even when their formats are split into fragments differently.
Styled StyledText(const QTextDocument& doc)
{
    Styled s;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin()) {
            s.text += u'\n';
            s.effects.push_back(-1);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat fmt = f.charFormat();
            // Any weight above Normal counts as bold, not only QFont::Bold.
            const int bits = (fmt.fontWeight() > QFont::Normal ? 1 : 0) | (fmt.fontItalic() ? 2 : 0)
                | (fmt.fontUnderline() ? 4 : 0);
            s.text += f.text();
            for (int i = 0; i < f.length(); ++i)
                s.effects.push_back(bits);
        }
    }
    return s;
}

// The anchor goes to from and the position to to, so the selection covers [from, to).
void Select(CRichEdit& edit, int from, int to)
{
    QTextCursor c = edit.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
}

// The explicit size of 15 overrides the font's 24 half points: the point size is 15 and the twips
// are 15 × 20 = 300. Loading with DDX(false, ...) leaves the document unmodified and leaves
// nothing to undo.
TEST(RichEdit, LoadsTheBodyInItsFont)
{
    CRichEdit edit;
    const CRichFontInfo font = MakeFont(QStringLiteral("DejaVu Sans"), 0, 24);
    edit.SetRichFont(&font, 15);
    EXPECT_EQ(edit.GetTwips(), 300u);
    QString body = QStringLiteral("plain {\\b bold}");
    edit.DDX(false, body, 1033);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("plain bold"));
    const QTextCharFormat f = edit.document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(f.fontPointSize(), 15.0);
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(edit.document()->isModified());
    EXPECT_FALSE(edit.CanUndo());
}

TEST(RichEdit, RoundTripKeepsEffectsAndUnicode)
{
    CRichEdit edit;
    const CRichFontInfo font = MakeFont(QStringLiteral("DejaVu Sans"), 0, 24);
    edit.SetRichFont(&font, 0);
    QString body
        = QStringLiteral("plain {\\b bold} {\\i it} {\\ul under} \\u1488?\\u1489? caf\\u233?\\par next");
    edit.DDX(false, body, 1033);
    ASSERT_EQ(edit.toPlainText(), QStringLiteral("plain bold it under \u05D0\u05D1 caf\u00E9\nnext"));

    // Edit: "plain" becomes bold, and bold-italic text is typed at the end.
    Select(edit, 0, 5);
    // Selection 0–5 is "plain", which becomes bold, so the reloaded effects start with 1.
    edit.OnBold();
    QTextCursor end = edit.textCursor();
    end.movePosition(QTextCursor::End);
    edit.setTextCursor(end);
    // With no selection at the end, OnBold and OnItal set the typing format, so the inserted
    // Hebrew word gets 1|2 = 3, the value checked as the last effect.
    edit.OnBold();
    edit.OnItal();
    edit.insertPlainText(QStringLiteral(" \u05E9\u05DC\u05D5\u05DD"));
    EXPECT_TRUE(edit.document()->isModified());

    QString out;
    edit.DDX(true, out, 1033);
    EXPECT_FALSE(out.contains(u"fonttbl")) << out.toStdString();
    EXPECT_FALSE(out.contains(u"\\f0")) << out.toStdString();
    EXPECT_FALSE(out.endsWith(u"\\par ")) << out.toStdString();
    EXPECT_TRUE(out.contains(u"\\par \r\n")) << out.toStdString();
    EXPECT_TRUE(out.contains(u"\\u1488?")) << out.toStdString();

    // Reloading the saved body into a fresh control and comparing per character checks that saving
    // loses neither text nor effects.
    CRichEdit again;
    again.SetRichFont(&font, 0);
    again.DDX(false, out, 1033);
    const Styled before = StyledText(*edit.document());
    const Styled after = StyledText(*again.document());
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.effects, before.effects) << out.toStdString();
    EXPECT_EQ(after.effects.front(), 1);
    EXPECT_EQ(after.effects.back(), 3);
}

TEST(RichEdit, HebrewFontRunsRightToLeft)
{
    // Charsets 177 and 178 should give right-to-left paragraphs, and charset 0 left-to-right.
    for (UINT charSet : { 177u, 178u, 0u }) {
        CRichEdit edit;
        const CRichFontInfo font = MakeFont(QStringLiteral("DejaVu Sans"), charSet, 24);
        edit.SetRichFont(&font, 0);
        QString body = QStringLiteral("\\u1488?\\par \\u1489?");
        edit.DDX(false, body, 1037);
        const Qt::LayoutDirection expected = charSet == 0 ? Qt::LeftToRight : Qt::RightToLeft;
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
            const Qt::LayoutDirection d = b.blockFormat().layoutDirection();
            // Any direction other than RightToLeft, including the automatic one, is counted as
            // left-to-right before comparing.
            EXPECT_EQ(d == Qt::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight, expected) << charSet;
        }
    }
}

TEST(RichEdit, ColourItemColoursTheBackground)
{
    CRichEdit edit;
    // The third colour becomes the Base (background) colour of the control's palette. The second
    // colour becomes the foreground of the text loaded afterwards.
    const CColorRefItem color(4, RGB(10, 20, 30), RGB(200, 210, 220));
    edit.SetRichColor(&color);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(200, 210, 220));
    QString body = QStringLiteral("x");
    edit.DDX(false, body, 1033);
    EXPECT_EQ(
        edit.document()->begin().begin().fragment().charFormat().foreground().color(), QColor(10, 20, 30));
}

TEST(RichEdit, EffectsToggleOnAMixedSelection)
{
    CRichEdit edit;
    QString body = QStringLiteral("ab{\\b cd}ef");
    edit.DDX(false, body, 1033);
    // The text is "abcdef", with "cd" bold. Selecting 1–4 covers b, c and d, a mix that reports
    // PartiallyChecked.
    Select(edit, 1, 4); // "b" plain, "cd" bold
    EXPECT_EQ(edit.OnUpdateBold(), Qt::PartiallyChecked);
    EXPECT_EQ(edit.OnUpdateItal(), Qt::Unchecked);
    // On a mixed selection the first OnBold makes the whole selection bold, giving 0,1,1,1,0,0.
    // The second OnBold then clears it everywhere, including the originally bold "cd".
    edit.OnBold();
    EXPECT_EQ(edit.OnUpdateBold(), Qt::Checked);
    EXPECT_EQ(StyledText(*edit.document()).effects, (std::vector<int> { 0, 1, 1, 1, 0, 0 }));
    edit.OnBold();
    EXPECT_EQ(edit.OnUpdateBold(), Qt::Unchecked);
    EXPECT_EQ(StyledText(*edit.document()).effects, (std::vector<int> { 0, 0, 0, 0, 0, 0 }));
}

TEST(RichEdit, KeyboardCommands)
{
    CRichEdit edit;
    QString body = QStringLiteral("abc");
    edit.DDX(false, body, 1033);
    Select(edit, 0, 3);
    QTest::keyClick(&edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(StyledText(*edit.document()).effects, (std::vector<int> { 7, 7, 7 }));

    QTextCursor c = edit.textCursor();
    c.setPosition(1);
    edit.setTextCursor(c);
    // Ctrl+Shift+Space inserts a no-break space at the cursor, between "a" and "bc".
    QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    // toPlainText turns a no-break space into a blank; the raw text keeps it.
    EXPECT_EQ(edit.document()->toRawText(), QStringLiteral("a\u00A0bc"));
}

TEST(RichEdit, UndoAndRedoKeepTheModifiedFlag)
{
    CRichEdit edit;
    QString body = QStringLiteral("abc");
    edit.DDX(false, body, 1033);
    EXPECT_FALSE(edit.CanUndo());
    // With an empty undo stack, OnUndo must leave the loaded text unchanged.
    edit.OnUndo(); // nothing to undo: no change
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abc"));

    edit.moveCursor(QTextCursor::End);
    edit.insertPlainText(QStringLiteral("d"));
    ASSERT_TRUE(edit.CanUndo());
    EXPECT_TRUE(edit.document()->isModified());
    edit.OnUndo();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abc"));
    // Undoing back to the loaded state clears both the control's undo-modified flag and the
    // document's modified flag. Redo sets the undo-modified flag again.
    EXPECT_FALSE(edit.IsUndoModified());
    EXPECT_FALSE(edit.document()->isModified());
    ASSERT_TRUE(edit.CanRedo());
    edit.OnRedo();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abcd"));
    EXPECT_TRUE(edit.IsUndoModified());
}

TEST(RichEdit, ContextMenuHasTheCommands)
{
    QWidget owner;
    CRichEdit edit(&owner);
    QString body = QStringLiteral("{\\b abc}");
    edit.DDX(false, body, 1033);
    Select(edit, 0, 2);
    // The menu is parented to owner but handed to unique_ptr, which deletes it at the end of the
    // test.
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu(&owner));
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    EXPECT_EQ(texts.join(u','), QStringLiteral("Undo,Cut,Copy,Paste,Bold,Italic,Underline"));
    EXPECT_EQ(menu->parentWidget(), &owner);
    const QList<QAction*> actions = menu->actions();
    auto find = [&](const char* text) {
        for (QAction* a : actions) {
            if (a->text() == QLatin1String(text))
                return a;
        }
        return static_cast<QAction*>(nullptr);
    };
    // Undo is disabled because nothing was edited since loading. Copy is enabled by the selection,
    // and Bold is checked because the selected "ab" is bold.
    EXPECT_FALSE(find("Undo")->isEnabled());
    EXPECT_TRUE(find("Copy")->isEnabled());
    EXPECT_TRUE(find("Bold")->isChecked());
    EXPECT_FALSE(find("Italic")->isChecked());
}

TEST(RichEdit, FocusSelectsAllAndTellsTheMainWindow)
{
    Recorder main;
    ScopedMainWindow scoped(&main);
    auto* layout = new QVBoxLayout(&main);
    auto* other = new QLineEdit(&main);
    auto* edit = new CRichEdit(&main);
    layout->addWidget(other);
    layout->addWidget(edit);
    QString body = QStringLiteral("abc");
    edit->DDX(false, body, 1033);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    other->setFocus();
    // Messages from showing and from the first focus change are cleared, so only the focus changes
    // below are counted.
    main.seen.clear();

    // Tab focus should select all the text and post 45297 with the control itself as wParam.
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("abc"));
    ASSERT_EQ(main.seen.size(), 1u);
    EXPECT_EQ(main.seen[0].message, 45297);
    EXPECT_EQ(main.seen[0].wParam, edit);

    // Losing focus should post 45298.
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(main.seen.size(), 2u);
    EXPECT_EQ(main.seen[1].message, 45298);

    // The control already lost focus above, yet deleting it posts one more 45298. sendPostedEvents
    // delivers it before the count is checked.
    delete edit;
    QApplication::sendPostedEvents(&main);
    ASSERT_EQ(main.seen.size(), 3u);
    EXPECT_EQ(main.seen[2].message, 45298);
}

// ---- the read-only question text -------------------------------------------

TEST(ZaiReadOnlyEdit, ClickOnALinkAsksForThePicture)
{
    Recorder main;
    ScopedMainWindow scoped(&main);
    main.resize(400, 200);
    auto* layout = new QVBoxLayout(&main);
    auto* edit = new CZaiReadOnlyEdit(&main);
    layout->addWidget(edit);
    QString body
        = QStringLiteral("See {\\field{\\*\\fldinst HYPERLINK \"picture\"}{\\fldrslt the picture}} here");
    edit->DDX(false, body, 1033);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The spy records the link target carried by each linkClicked emission.
    QSignalSpy spy(edit, &CZaiReadOnlyEdit::linkClicked);

    // A click on plain text reports nothing.
    QTextCursor plain(edit->document());
    plain.setPosition(1);
    // Clicking 2 px right of a position inside "See" lands on plain text, which must not emit.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect(plain).center() + QPoint(2, 0));
    EXPECT_EQ(spy.count(), 0);

    QTextCursor link(edit->document());
    // "See the p" is 9 characters. The field's result text "the picture" starts at 4, so position
    // 9 lies inside the link text.
    link.setPosition(static_cast<int>(QStringLiteral("See the p").size()));
    const QPoint at = edit->cursorRect(link).center();
    // Checks that the click point is on the anchor before clicking, so a failure below is not
    // simply a missed target.
    ASSERT_EQ(edit->anchorAt(at), QStringLiteral("picture"));
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("picture"));
    QApplication::sendPostedEvents(&main);
    ASSERT_EQ(main.seen.size(), 1u);
    // The click also posts a message to the main window with command 40991, delivered by
    // sendPostedEvents.
    EXPECT_EQ(main.seen[0].command, 40991u);

    // The right button does nothing, and the text stays read-only.
    QTest::mouseClick(edit->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(edit->isReadOnly());
}

TEST(ZaiReadOnlyEdit, GivesTheFocusBack)
{
    QWidget main;
    auto* layout = new QVBoxLayout(&main);
    auto* other = new QLineEdit(&main);
    auto* edit = new CZaiReadOnlyEdit(&main);
    layout->addWidget(other);
    layout->addWidget(edit);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    other->setFocus();
    QApplication::processEvents();
    // Giving focus to the read-only question text should hand it straight back to the widget that
    // had it.
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(edit->hasFocus());
}

// ---- drawing -------------------------------------------------------------------

TEST(RichEdit, DrawsMixedStylesAndRightToLeftText)
{
    CRichEdit edit;
    const CRichFontInfo font = MakeFont(QStringLiteral("DejaVu Sans"), 0, 28);
    edit.SetRichFont(&font, 0);
    edit.resize(360, 140);
    // The second paragraph is Hebrew. Charset 0 loads it left-to-right, as the charset test shows,
    // so its block is forced right-to-left below.
    QString body = QStringLiteral("plain {\\b bold} {\\i italic} {\\ul underline}\\par "
                                  "\\u1513?\\u1500?\\u1493?\\u1501? \\u1506?\\u1493?\\u1500?\\u1501?");
    edit.DDX(false, body, 1033);
    QTextCursor last(edit.document()->lastBlock());
    QTextBlockFormat rtl;
    rtl.setLayoutDirection(Qt::RightToLeft);
    last.mergeBlockFormat(rtl);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // Clearing the selection means the grab shows the text on the Base colour rather than
    // highlighted.
    edit.moveCursor(QTextCursor::Start); // showing gave it the focus, which selects all

    const QImage shot = edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    // When VEK_SCREENSHOT_DIR is set, the grab is also saved there for viewing. The checks do not
    // depend on it.
    if (const QByteArray dir = qgetenv("VEK_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/RichEditMixed.png"));
    // Pixels equal to the background are never counted, and only pixels with gray below 128 count
    // as glyph ink.
    const QRgb background = edit.palette().color(QPalette::Base).rgb();
    // Dark pixels (the glyphs) in the first line's left part and in the
    // second line's right part: the right-to-left line is laid from the right.
    auto darkIn = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (p != background && qGray(p) < 128)
                    ++n;
            }
        }
        return n;
    };
    // cursorRect is in viewport coordinates, so adding the viewport's y offset maps the line into
    // the grabbed widget image.
    const QRect firstLine = edit.cursorRect(QTextCursor(edit.document()->begin())).adjusted(0, 0, 0, 0);
    const int lineTop = firstLine.top() + edit.viewport()->y();
    const int lineHeight = firstLine.height();
    const int w = shot.width();
    // For a 360-pixel grab: the first line must have ink in x 0–179, and the Hebrew line in x
    // 180–339, keeping 20 px clear of the right edge.
    EXPECT_GT(darkIn(QRect(0, lineTop, w / 2, lineHeight)), 50);
    EXPECT_GT(darkIn(QRect(w / 2, lineTop + lineHeight, w / 2 - 20, lineHeight)), 50);
    // The left sixth of the Hebrew line (x 0–59 at 360 px) must stay empty, which shows that the
    // right-to-left line is laid from the right.
    EXPECT_EQ(darkIn(QRect(0, lineTop + lineHeight, w / 6, lineHeight)), 0);
}

} // namespace

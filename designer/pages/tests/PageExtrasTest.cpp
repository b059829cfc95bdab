// The data page's question number, captions fitted to their box, the Help button of a refusal's
// message box, and report page breaks as embedded pictures that survive storing and copying.
#include "common/Block.h"
#include "common/DateItem.h"
#include "designer/model/DataItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/FormatPages.h"
#include "designer/pages/ItemDialogs.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/PageRules.h"
#include "designer/pages/RespPages.h"
#include "designer/pages/tests/PagesWindowFixture.h"
#include "designer/settings/OptsChecks.h"
#include "designer/settings/OptsSheets.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "platform/ui/Shell.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(QuestionNumber, TheTextIsTheOneValidationGaveTheElementsVariable)
{
    CVarDict dict;
    auto* pVar = new CVarItems;
    pVar->m_strName = QStringLiteral("AGE");
    pVar->m_strQNum = QStringLiteral("Q12a");
    const int iIndex = static_cast<int>(dict.Add(pVar));
    // The index that Add returns is where the number is looked up.
    EXPECT_EQ(QuestionNumberText(&dict, iIndex), QStringLiteral("Q12a"));
    EXPECT_TRUE(QuestionNumberText(&dict, -1).isEmpty()); // not validated yet
    // An index five past the only entry, like a negative index or a null dictionary, gives empty
    // text.
    EXPECT_TRUE(QuestionNumberText(&dict, iIndex + 5).isEmpty());
    EXPECT_TRUE(QuestionNumberText(nullptr, iIndex).isEmpty());
}

class PageExtrasWindowTest : public PagesWindowFixture
{
protected:
    PageExtrasWindowTest()
        : PagesWindowFixture("extras.VEK")
    {
    }
};

TEST_F(PageExtrasWindowTest, TheDataPageShowsTheQuestionNumberWithoutStoringIt)
{
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    // The number is shown in a CFitCaption named "Question Number:" on the data page.
    auto* pShown = PageOf("CPageData")->findChild<CFitCaption*>(QStringLiteral("Question Number:"));
    ASSERT_NE(pShown, nullptr);
    EXPECT_TRUE(pShown->text().isEmpty()); // not validated yet
    PageOf("CPageData")
        ->findChild<CRichField*>(QStringLiteral("Text of Question:"))
        ->setPlainText(QStringLiteral("Age?"));
    PageOf("CPageData")
        ->findChild<QLineEdit*>(QStringLiteral("Variable Name:"))
        ->setText(QStringLiteral("AGE"));
    ClickOK();
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());

    // What validation leaves: the variable's entry with its question number, the element pointing at it.
    auto* pVar = new CVarItems;
    pVar->m_strName = QStringLiteral("AGE");
    pVar->m_strQNum = QStringLiteral("Q7");
    // A dictionary entry numbered Q7 is added, and its index is written into the stored element as
    // m_iVarIndex.
    const UINT nIndex = Doc().GetDictionary().Add(pVar);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    std::unique_ptr<CElementItems> pItems = Doc().ReadElement(0);
    static_cast<CDataItems*>(pItems.get())->m_iVarIndex = static_cast<int>(nIndex);
    ASSERT_TRUE(Doc().WriteElement(pItems.get()));
    // The element's stored bytes are kept before the page is opened again. Comparing them
    // afterwards shows that viewing and accepting the page wrote nothing: the number is shown, not
    // stored.
    CBlock before(GROW_RECORD);
    ASSERT_TRUE(Doc().GetData(0, &before));
    const QByteArray bytesBefore(reinterpret_cast<const char*>(before.GetBuffer()), before.GetLength());

    m_pFrame->OnCommand(ID_VIEW_DATA);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    pShown = PageOf("CPageData")->findChild<CFitCaption*>(QStringLiteral("Question Number:"));
    ASSERT_NE(pShown, nullptr);
    EXPECT_EQ(pShown->text(), QStringLiteral("Q7"));
    ClickOK();
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    // No prompt appeared while the page was shown and accepted.
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    CBlock after(GROW_RECORD);
    ASSERT_TRUE(Doc().GetData(0, &after));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(after.GetBuffer()), after.GetLength()), bytesBefore);
}

TEST(SizeFontToRect, ACaptionShrinksUntilItFitsItsBox)
{
    QFont font = QApplication::font();
    font.setPointSize(12);
    const QString strShort = QStringLiteral("Q1");
    const QString strLong = QStringLiteral("Question number Q123456789 of the long section heading");
    // A box 120 wide and one line of the 12-point font plus 2 pixels high: "Q1" fits at 12 points,
    // the long caption does not.
    const QSize box(120, QFontMetrics(font).height() + 2);
    EXPECT_EQ(FitPointSize(font, strShort, box), 12);
    const int nFitted = FitPointSize(font, strLong, box);
    EXPECT_LT(nFitted, 12);
    // The fit is checked with word wrap at the box width. The check is skipped when the result is
    // 6, the floor, where the text need not fit.
    if (nFitted > 6) {
        QFont f(font);
        f.setPointSize(nFitted);
        const QRect r
            = QFontMetrics(f).boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, strLong);
        EXPECT_LE(r.height(), box.height());
        EXPECT_LE(r.width(), box.width());
    }
    // Nothing fits a box one pixel high: the smallest size is kept.
    EXPECT_EQ(FitPointSize(font, strLong, QSize(10, 1)), 6);

    // The caption keeps the font it was made with as the size it starts from.
    CFitCaption fitted;
    const QFont base = fitted.font();
    fitted.resize(QSize(120, QFontMetrics(base).height() + 2));
    fitted.SetCaption(strLong);
    // The fit is made within contentsRect, the area inside the margins. A short caption afterwards
    // goes back to the base size, so a shrink does not carry over.
    EXPECT_EQ(fitted.font().pointSize(), FitPointSize(base, strLong, fitted.contentsRect().size()));
    EXPECT_LT(fitted.font().pointSize(), base.pointSize());
    fitted.SetCaption(strShort);
    EXPECT_EQ(fitted.font().pointSize(), base.pointSize());
}

TEST(SizeFontToRect, ItemDialogCaptionsKeepTheirBoxAndShrinkToFitIt)
{
    CCodeItem item;
    CDlgCode dlg(item, 0);
    const QList<CFitCaption*> captions = dlg.findChildren<CFitCaption*>();
    ASSERT_EQ(captions.size(), 6); // code, description, button text, button file, key, audio file
    bool bShrunk = false;
    for (CFitCaption* p : captions) {
        // Every caption has a fixed width of 140 and a buddy.
        EXPECT_EQ(p->width(), 140) << p->text().toStdString();
        EXPECT_NE(p->buddy(), nullptr) << p->text().toStdString();
        // The font is the largest that fits the caption in its box.
        QFont base(p->font());
        // The base is reset to the application's point size, because the caption's current font
        // may already be shrunk.
        base.setPointSize(QApplication::font().pointSize());
        EXPECT_EQ(p->font().pointSize(), FitPointSize(base, p->text(), p->contentsRect().size()))
            << p->text().toStdString();
        bShrunk = bShrunk || p->font().pointSize() < base.pointSize();
    }
    // A caption too long for its box at the dialog's font is made smaller.
    auto* pLong = dlg.findChild<CFitCaption*>(QStringLiteral("caption:Description (and Value Label):"));
    ASSERT_NE(pLong, nullptr);
    QFont base(pLong->font());
    base.setPointSize(QApplication::font().pointSize());
    // A shrink is demanded only when the description, at full size, runs more than twice the
    // caption's width.
    if (QFontMetrics(base).horizontalAdvance(pLong->text()) > 2 * pLong->width()) {
        EXPECT_TRUE(bShrunk);
    }
}

// The Table Category dialog's long captions are drawn in the dialog's own font,
// each whole inside its box, and the dialog fits a 1024x768 screen.
TEST(TableCategoryDialog, CaptionsKeepTheDialogsFontAndShowWhole)
{
    CTableItem item;
    item.Init(1);
    CDlgTableCat dlg(item, 0);
    dlg.show();
    QApplication::processEvents();
    QList<QLabel*> captions;
    // Captions are picked out by an object name starting with "caption:".
    for (QLabel* p : dlg.findChildren<QLabel*>())
        if (p->objectName().startsWith(QLatin1String("caption:")))
            captions << p;
    ASSERT_EQ(captions.size(), 4); // suffix, label, text and alternate substitutes
    for (QLabel* p : captions) {
        SCOPED_TRACE(p->text().toStdString());
        // They are plain QLabels, not CFitCaption, so nothing changes their font away from the
        // dialog's.
        EXPECT_FALSE(qobject_cast<CFitCaption*>(p));
        EXPECT_EQ(p->font(), dlg.font());
        EXPECT_NE(p->buddy(), nullptr);
        // Word-wrapped at the box's width, the text takes no more room than the box has.
        const QRect needed = p->fontMetrics().boundingRect(
            QRect(0, 0, p->contentsRect().width(), 1 << 20), Qt::TextWordWrap, p->text().remove(u'&'));
        EXPECT_LE(needed.height(), p->contentsRect().height());
        EXPECT_LE(needed.width(), p->contentsRect().width());
    }
    EXPECT_LE(dlg.width(), 1024);
    // The dialog must leave 60 pixels of a 768-high screen free.
    EXPECT_LE(dlg.height(), 768 - 60);
}

// The option sheets take the element pages' validators once the program installs them.
class OptionSheetChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test runs with PageOptsChecks; TearDown puts PlainOptsChecks back so later tests
        // see the plain set.
        SetOptsChecks(PageOptsChecks());
        // Options get their initial data and are processed for 0x0409 before any sheet reads them.
        m_opts.InitData();
        m_opts.Process(0x0409);
    }
    void TearDown() override { SetOptsChecks(PlainOptsChecks()); }
    // Text of the last prompt logged, or empty when none was shown.
    QString LastShown() const { return m_prompt.Log().isEmpty() ? QString() : m_prompt.Log().back().text; }
    // Returns the line edit named item<n> on the page with that title. An absent page records a
    // failure and gives null.
    QLineEdit* Field(COptsSheet& sheet, const char* pszPage, UINT nItem)
    {
        COptsPage* pPage = sheet.PageByTitle(QString::fromLatin1(pszPage));
        EXPECT_NE(pPage, nullptr) << pszPage;
        return pPage ? pPage->findChild<QLineEdit*>(QStringLiteral("item%1").arg(nItem)) : nullptr;
    }
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    COptsItems m_opts;
};

TEST_F(OptionSheetChecks, RefusalsAreTheValidatorsMessages)
{
    struct Case
    {
        const char* pszPage;
        UINT nItem;
        const char* pszText;
        UINT nMessage;
    };
    const Case cases[] = {
        { "Data Elements", 40, "Q1", 248 }, // a prefix may not end with a digit
        { "Standard Codes", 47, "1", 283 }, // yes and no alike
        { "Dates", 60, "31/31/2020", 256 },
        { "Special Codes", 106, "..9", 290 },
    };
    for (const Case& c : cases) {
        // A fresh sheet for each case, so an earlier refusal does not carry over into the next.
        COptsDataSheet sheet(&m_opts, 0x0409);
        QLineEdit* pEdit = Field(sheet, c.pszPage, c.nItem);
        ASSERT_NE(pEdit, nullptr) << c.pszPage;
        pEdit->setText(QString::fromLatin1(c.pszText));
        // accept refuses: the result is not Accepted, and the last prompt is the validator's
        // message for that number.
        sheet.accept();
        EXPECT_NE(sheet.result(), QDialog::Accepted) << c.pszPage;
        EXPECT_EQ(LastShown(), DdvFail(c.nMessage).strText) << c.pszPage;
    }
}

TEST_F(OptionSheetChecks, ALimitedCalculationRangeEndsAtOrAboveItsStart)
{
    COptsDataSheet sheet(&m_opts, 0x0409);
    COptsPage* pPage = sheet.PageByTitle(QStringLiteral("Calculations"));
    QLineEdit* pTo = Field(sheet, "Calculations", 129);
    pTo->setText(QStringLiteral("1")); // below its "From" (5), but the range is not limited
    sheet.accept();
    ASSERT_EQ(sheet.result(), QDialog::Accepted) << LastShown().toStdString();
    // Left unlimited, the range stores 99999999 as its end rather than the typed 1.
    EXPECT_EQ(m_opts.GetLong(129), 99999999);

    COptsDataSheet limited(&m_opts, 0x0409);
    pPage = limited.PageByTitle(QStringLiteral("Calculations"));
    // The third radio (index 2) of item127 limits the range; a "To" of 1 below "From" is then
    // refused.
    pPage->findChild<QWidget*>(QStringLiteral("item127"))->findChildren<QRadioButton*>()[2]->setChecked(true);
    Field(limited, "Calculations", 129)->setText(QStringLiteral("1"));
    limited.accept();
    EXPECT_NE(limited.result(), QDialog::Accepted);
    EXPECT_EQ(LastShown(), DdvFail(374).strText);
    Field(limited, "Calculations", 129)->setText(QString());
    limited.accept();
    ASSERT_EQ(limited.result(), QDialog::Accepted) << LastShown().toStdString();
    EXPECT_EQ(m_opts.GetInt(127), 2);
    EXPECT_EQ(m_opts.GetLong(129), 2147483640); // an empty "To" is the top of the range
}

TEST_F(OptionSheetChecks, DateAndTimeLimitsAreTypedAsThePagesShowThem)
{
    CDateItem first, last;
    first.SetDate(2001, 2, 3);
    last.SetDate(2030, 12, 31);
    {
        COptsDataSheet sheet(&m_opts, 0x0409);
        EXPECT_TRUE(Field(sheet, "Dates", 60)->text().isEmpty()); // no limit
        // A first limit later than the last is refused.
        Field(sheet, "Dates", 60)->setText(LimitText(last.GetDate(), true));
        Field(sheet, "Dates", 61)->setText(LimitText(first.GetDate(), true));
        sheet.accept();
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(LastShown(), DdvFail(269).strText);
        Field(sheet, "Dates", 60)->setText(LimitText(first.GetDate(), true));
        Field(sheet, "Dates", 61)->setText(LimitText(last.GetDate(), true));
        // An end time of 9:00, before the 10:00:00 start, is refused.
        Field(sheet, "Times", 71)->setText(QStringLiteral("10:00:00"));
        Field(sheet, "Times", 72)->setText(QStringLiteral("9:00"));
        sheet.accept();
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(LastShown(), DdvFail(270).strText);
        // "5:30 PM" reads as 17:30, after 10:00, so the sheet now accepts.
        Field(sheet, "Times", 72)->setText(QStringLiteral("5:30 PM"));
        sheet.accept();
        ASSERT_EQ(sheet.result(), QDialog::Accepted) << LastShown().toStdString();
    }
    EXPECT_EQ(m_opts.GetLong(60), first.GetDate());
    EXPECT_EQ(m_opts.GetLong(61), last.GetDate());
    // Times are stored as seconds from midnight: 10 hours give 36000, 17:30 gives 63000.
    EXPECT_EQ(m_opts.GetLong(71), 36000);
    EXPECT_EQ(m_opts.GetLong(72), 17 * 3600 + 30 * 60);
    // Shown again as stored, and new date and time elements start from them.
    COptsDataSheet again(&m_opts, 0x0409);
    EXPECT_EQ(Field(again, "Dates", 60)->text(), LimitText(first.GetDate(), true));
    // Shown back in 24-hour form with seconds, whatever form was typed.
    EXPECT_EQ(Field(again, "Times", 72)->text(), QStringLiteral("17:30:00"));
    // A new date response takes its earliest and latest limits from the options.
    CRespDateItems date(&m_opts);
    date.Initialize();
    EXPECT_EQ(date.m_lEarliest, first.GetDate());
    EXPECT_EQ(date.m_lLatest, last.GetDate());
}

TEST_F(OptionSheetChecks, SpanComponentsAndUnitsAreCheckedTogether)
{
    COptsDataSheet sheet(&m_opts, 0x0409);
    COptsPage* pPage = sheet.PageByTitle(QStringLiteral("Time Spans"));
    // Unchecking items 75 to 80, all six components, is refused.
    for (UINT n = 75; n <= 80; ++n)
        pPage->findChild<QCheckBox*>(QStringLiteral("item%1").arg(n))->setChecked(false);
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(LastShown(), DdvFail(284).strText);
    // Days only, counted in years: the unit lies outside the components.
    pPage->findChild<QCheckBox*>(QStringLiteral("item77"))->setChecked(true);
    pPage->findChild<QWidget*>(QStringLiteral("item94"))->findChildren<QRadioButton*>()[0]->setChecked(true);
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(LastShown(), DdvFail(286).strText);
    // The fourth radio (index 3) of item94 is accepted with item77 as the only component.
    pPage->findChild<QWidget*>(QStringLiteral("item94"))->findChildren<QRadioButton*>()[3]->setChecked(true);
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted) << LastShown().toStdString();
}

TEST(RefusalMessage, AMessageBoxWithAHelpIdOffersHelpOnItsTopicAndStaysUp)
{
    QTemporaryDir dir;
    QFile machine(dir.filePath(QStringLiteral("machine.ini")));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    // The machine profile gives a help path, which is what puts a Help button on the box.
    machine.write("[General]\nHelp Path=/opt/vek/help/index.htm\n");
    machine.close();
    platform::Profile::SetMachineFile(machine.fileName());
    // The fake shell records the URLs it is asked to open, and real message boxes are shown
    // through MessageBoxPrompt.
    platform::FakeShell shell;
    platform::ScopedShell scopedShell(&shell);
    platform::MessageBoxPrompt boxes(QStringLiteral("Vek"));
    platform::ScopedPrompt scopedPrompt(&boxes);

    int nHelpClicks = 0;
    bool bHadHelp = false;
    // Re-arms itself every 10 ms until a QMessageBox is the active modal widget. Tracing the
    // counter: on the first visit nHelpClicks goes 0 to 1 and Help is clicked; on the second the
    // test 1 == 0 fails, the counter goes to 2 and OK is clicked.
    std::function<void()> answer = [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox) {
            QTimer::singleShot(10, answer);
            return;
        }
        EXPECT_EQ(pBox->text(), QStringLiteral("Markers may not be longer than 32 characters."));
        EXPECT_EQ(pBox->icon(), QMessageBox::Warning);
        QAbstractButton* pHelp = pBox->button(QMessageBox::Help);
        bHadHelp = pHelp != nullptr;
        if (pHelp && nHelpClicks++ == 0) {
            pHelp->click();
            QTimer::singleShot(10, answer); // the box comes back after help
            return;
        }
        pBox->button(QMessageBox::Ok)->click();
    };
    // Scheduled before ShowDdvMessage, which blocks inside the box.
    QTimer::singleShot(0, answer);
    CDdvError e = DdvFail(258);
    ShowDdvMessage(e);
    EXPECT_TRUE(bHadHelp);
    EXPECT_EQ(nHelpClicks, 2);
    ASSERT_EQ(shell.Urls().size(), 1);
    // The fragment holds 0x30000 plus the message number: 196608 + 258 = 196866.
    EXPECT_EQ(shell.Urls()[0].fragment(), QStringLiteral("cshid=%1").arg(0x30000 + 258));
    // Clears the machine file so later tests read no help path.
    platform::Profile::SetMachineFile({});
}

TEST(RefusalMessage, AScriptedPromptTakesTheTextAlone)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    ShowDdvMessage(DdvFail(258));
    // A scripted prompt records one entry holding only the icon and the text.
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("Markers may not be longer than 32 characters."));
}

// Counts the characters of fragments whose object type is CRichEmbeddedBitmap's. Each such
// fragment must not be an image format and must carry a non-null QImage. Adjacent breaks can share
// one fragment, so fragment lengths are summed rather than fragments counted.
int EmbeddedBreaks(const QTextDocument& doc)
{
    int n = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.objectType() == CRichEmbeddedBitmap::OBJECT_TYPE) {
                EXPECT_FALSE(format.isImageFormat());
                EXPECT_FALSE(format.property(CRichEmbeddedBitmap::BITMAP_PROPERTY).value<QImage>().isNull());
                n += static_cast<int>(it.fragment().length());
            }
        }
    }
    return n;
}

TEST(ReportPageBreaks, BreaksAreEmbeddedPicturesStoredAsPageWords)
{
    CRichPgLayout body;
    // Each "\page" word in the stored text becomes one embedded break, two here.
    body.SetStored(QStringLiteral("one\\page two\\page three"), QStringLiteral("Arial"), 0, 20);
    EXPECT_EQ(EmbeddedBreaks(*body.document()), 2);
    EXPECT_EQ(body.PageBreakCount(), 2);
    // The picture sizes the line: the layout asks the embedded object, not an image resource.
    EXPECT_TRUE(body.document()
                    ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("vek-page-break")))
                    .isNull());

    // A break inserted at the end of the text, where the cursor is put.
    QTextCursor cursor(body.document());
    cursor.movePosition(QTextCursor::End);
    body.setTextCursor(cursor);
    body.InsertPageBreak();
    EXPECT_EQ(EmbeddedBreaks(*body.document()), 3);
    const QString strStored = body.GetStored();
    // Storing writes each of the three breaks back as a "\page" word.
    EXPECT_EQ(strStored.count(QStringLiteral("\\page")), 3) << strStored.toStdString();

    CRichPgLayout again;
    // Reading the stored text again restores all three breaks.
    again.SetStored(strStored, QStringLiteral("Arial"), 0, 20);
    EXPECT_EQ(again.PageBreakCount(), 3);
}

TEST(ReportPageBreaks, ABreakPicturePastesOnlyFromItsOwnTransfer)
{
    const CBitmapTransfer transfer(CRichPgLayout::BreakPicture());
    // The transfer offers only the image format, with no text and no HTML, so plain text gives
    // nothing to paste.
    EXPECT_EQ(transfer.formats(), QStringList { QStringLiteral("application/x-qt-image") });
    EXPECT_FALSE(transfer.hasText());
    EXPECT_FALSE(transfer.hasHtml());
    EXPECT_TRUE(transfer.hasImage());
    EXPECT_FALSE(transfer.data(QStringLiteral("text/plain")).size() > 0);
}

TEST(ReportPageBreaks, CopiedTextKeepsItsBreaksWhenPastedIntoAReportText)
{
    CRichPgLayout from;
    from.SetStored(QStringLiteral("alpha\\page beta"), QStringLiteral("Arial"), 0, 20);
    from.selectAll();
    // Copied through the clipboard from one layout and pasted into a second one.
    from.copy();
    CRichPgLayout to;
    to.setPlainText(QStringLiteral("x"));
    QTextCursor cursor(to.document());
    cursor.movePosition(QTextCursor::End);
    to.setTextCursor(cursor);
    to.paste();
    EXPECT_EQ(to.PageBreakCount(), 1);
    // Starting with "xalpha" shows the paste landed right after the existing "x".
    EXPECT_TRUE(to.toPlainText().startsWith(QStringLiteral("xalpha")));
    // Once stored, the pasted break is written back as one "\page" word.
    EXPECT_EQ(to.GetStored().count(QStringLiteral("\\page")), 1);
}

} // namespace

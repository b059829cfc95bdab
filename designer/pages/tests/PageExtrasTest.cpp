// The data page's question number, captions fitted to their box, the Help button of a refusal's
// message box, and report page breaks as embedded pictures that survive storing and copying.
#include "common/Block.h"
#include "designer/model/DataItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/FormatPages.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/PageRules.h"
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
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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
    EXPECT_EQ(QuestionNumberText(&dict, iIndex), QStringLiteral("Q12a"));
    EXPECT_TRUE(QuestionNumberText(&dict, -1).isEmpty()); // not validated yet
    EXPECT_TRUE(QuestionNumberText(&dict, iIndex + 5).isEmpty());
    EXPECT_TRUE(QuestionNumberText(nullptr, iIndex).isEmpty());
}

class PageExtrasWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_previousMaker = CVekViewTable::SetPageMaker(MakeElementPage);
        m_previousHook = CVekListView::SetNewTypeHook([] { return static_cast<UINT>(ITEM_DATA); });
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        ASSERT_TRUE(m_pApp->NewFile(m_dir.filePath(QStringLiteral("extras.VEK"))));
        m_pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
        ASSERT_NE(m_pFrame, nullptr);
    }
    void TearDown() override
    {
        m_pApp.reset();
        CVekViewTable::SetPageMaker(m_previousMaker);
        CVekListView::SetNewTypeHook(m_previousHook);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    CVekDoc& Doc() { return *m_pFrame->GetDocument(); }
    QWidget* PageOf(const char* pszClass)
    {
        CBlockSheetView* pView = m_pFrame->GetElementView();
        for (int i = 0; pView && i < pView->GetPageCount(); ++i) {
            if (pView->GetPage(i)->objectName() == QLatin1String(pszClass))
                return pView->GetPage(i);
        }
        ADD_FAILURE() << pszClass;
        return nullptr;
    }
    void ClickOK()
    {
        QTest::mouseClick(
            m_pFrame->GetElementView()->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    }

    QTemporaryDir m_dir;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    CVekViewTable::PageMaker m_previousMaker;
    CVekListView::NewTypeHook m_previousHook;
    std::unique_ptr<CVekApp> m_pApp;
    CVekFrame* m_pFrame = nullptr;
};

TEST_F(PageExtrasWindowTest, TheDataPageShowsTheQuestionNumberWithoutStoringIt)
{
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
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
    const UINT nIndex = Doc().GetDictionary().Add(pVar);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    std::unique_ptr<CElementItems> pItems = Doc().ReadElement(0);
    static_cast<CDataItems*>(pItems.get())->m_iVarIndex = static_cast<int>(nIndex);
    ASSERT_TRUE(Doc().WriteElement(pItems.get()));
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
    const QSize box(120, QFontMetrics(font).height() + 2);
    EXPECT_EQ(FitPointSize(font, strShort, box), 12);
    const int nFitted = FitPointSize(font, strLong, box);
    EXPECT_LT(nFitted, 12);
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
    EXPECT_EQ(fitted.font().pointSize(), FitPointSize(base, strLong, fitted.contentsRect().size()));
    EXPECT_LT(fitted.font().pointSize(), base.pointSize());
    fitted.SetCaption(strShort);
    EXPECT_EQ(fitted.font().pointSize(), base.pointSize());
}

TEST(RefusalMessage, AMessageBoxWithAHelpIdOffersHelpOnItsTopicAndStaysUp)
{
    QTemporaryDir dir;
    QFile machine(dir.filePath(QStringLiteral("machine.ini")));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    machine.write("[General]\nHelp Path=/opt/vek/help/index.htm\n");
    machine.close();
    platform::Profile::SetMachineFile(machine.fileName());
    platform::FakeShell shell;
    platform::ScopedShell scopedShell(&shell);
    platform::MessageBoxPrompt boxes(QStringLiteral("Vek"));
    platform::ScopedPrompt scopedPrompt(&boxes);

    int nHelpClicks = 0;
    bool bHadHelp = false;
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
    QTimer::singleShot(0, answer);
    CDdvError e = DdvFail(258);
    ShowDdvMessage(e);
    EXPECT_TRUE(bHadHelp);
    EXPECT_EQ(nHelpClicks, 2);
    ASSERT_EQ(shell.Urls().size(), 1);
    EXPECT_EQ(shell.Urls()[0].fragment(), QStringLiteral("cshid=%1").arg(0x30000 + 258));
    platform::Profile::SetMachineFile({});
}

TEST(RefusalMessage, AScriptedPromptTakesTheTextAlone)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    ShowDdvMessage(DdvFail(258));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("Markers may not be longer than 32 characters."));
}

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
    body.SetStored(QStringLiteral("one\\page two\\page three"), QStringLiteral("Arial"), 0, 20);
    EXPECT_EQ(EmbeddedBreaks(*body.document()), 2);
    EXPECT_EQ(body.PageBreakCount(), 2);
    // The picture sizes the line: the layout asks the embedded object, not an image resource.
    EXPECT_TRUE(body.document()
                    ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("vek-page-break")))
                    .isNull());

    QTextCursor cursor(body.document());
    cursor.movePosition(QTextCursor::End);
    body.setTextCursor(cursor);
    body.InsertPageBreak();
    EXPECT_EQ(EmbeddedBreaks(*body.document()), 3);
    const QString strStored = body.GetStored();
    EXPECT_EQ(strStored.count(QStringLiteral("\\page")), 3) << strStored.toStdString();

    CRichPgLayout again;
    again.SetStored(strStored, QStringLiteral("Arial"), 0, 20);
    EXPECT_EQ(again.PageBreakCount(), 3);
}

TEST(ReportPageBreaks, ABreakPicturePastesOnlyFromItsOwnTransfer)
{
    const CBitmapTransfer transfer(CRichPgLayout::BreakPicture());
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
    from.copy();
    CRichPgLayout to;
    to.setPlainText(QStringLiteral("x"));
    QTextCursor cursor(to.document());
    cursor.movePosition(QTextCursor::End);
    to.setTextCursor(cursor);
    to.paste();
    EXPECT_EQ(to.PageBreakCount(), 1);
    EXPECT_TRUE(to.toPlainText().startsWith(QStringLiteral("xalpha")));
    EXPECT_EQ(to.GetStored().count(QStringLiteral("\\page")), 1);
}

} // namespace

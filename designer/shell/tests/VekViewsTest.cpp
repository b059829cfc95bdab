// The specification window's views offscreen, with fake pages: row keys, the commit rules, the view table,
// response-page swapping, cards with copied rows, and the validation message window with its printout.
#include "designer/shell/VekViews.h"
#include "common/Block.h"
#include "designer/model/BlockDocClipboard.h"
#include "designer/model/CardClipboard.h"
#include "designer/model/ElementRecords.h"
#include "designer/shell/ErrorView.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Locale id used to switch the element and message views to another language; the window title
// then names French.
constexpr DWORD kFrench = 0x040C;

// A page with one edit. On the data page the edit holds the response type;
// "bad" is refused.
class FakePage : public CBlockPage
{
public:
    // Every page the views build is one of these, because the fixture replaces the page maker.
    FakePage(const QString& strClass, QWidget* pParent)
        : CBlockPage(0, strClass, pParent)
    {
        auto* pLayout = new QVBoxLayout(this);
        m_pEdit = new QLineEdit(this);
        // The edit gets a fixed object name so page code can find it by name.
        m_pEdit->setObjectName(QStringLiteral("1000"));
        pLayout->addWidget(m_pEdit);
        // Only the page of class CPageData carries a response type; every other page has nothing
        // to exchange.
        m_bData = strClass == QLatin1String("CPageData");
    }
    // Returns true for pages other than the data page and when the record holds no response; on
    // load writes the type into the edit; on save a text that is not a number returns false, which
    // is how a page refuses its value.
    bool DoItemExchange(bool bSave) override
    {
        if (!m_bData)
            return true;
        DataResponse response;
        if (!GetDataResponse(GetItems(), response))
            return true;
        if (!bSave) {
            m_pEdit->setText(QString::number(response.iRespType));
            return true;
        }
        bool ok = false;
        const int iType = m_pEdit->text().toInt(&ok);
        if (!ok)
            return false;
        response.iRespType = iType;
        return SetDataResponse(GetItems(), response);
    }
    // Setting the text alone would not count as an edit; SetModified marks the page changed so the
    // commit rules ask about it.
    void Type(const QString& strText)
    {
        m_pEdit->setText(strText);
        SetModified();
    }
    QLineEdit* m_pEdit;
    bool m_bData;
};

// Null if the page at n is not a FakePage or does not exist.
FakePage* Page(CBlockSheetView* pView, int n)
{
    return dynamic_cast<FakePage*>(pView->GetPage(n));
}

// A data element that answers with iRespType (and the card "Agree" for a card).
void AddData(CVekDoc& doc, UINT nRow, int iRespType)
{
    // Selects the target row first, since InsertAtActive inserts at the active row and moves the
    // rows below down by one.
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_DATA));
    std::unique_ptr<CBlockItems> pItems = MakeElementRecord(ITEM_DATA);
    pItems->Initialize();
    ASSERT_TRUE(SetDataResponse(pItems.get(),
        { iRespType, iRespType == RT_CARD ? QStringLiteral("Agree") : QString(), CARD_PICKONE }));
    CBlock block;
    block.SetStoring(true);
    block.SetPosition(0);
    // The record is packed into a storing block from position 0 and then written to the active row
    // with the title "Question n+1".
    ASSERT_TRUE(pItems->PackData(&block));
    doc.SetTitle(QStringLiteral("Question %1").arg(nRow + 1));
    ASSERT_TRUE(doc.PutData(&block));
}

// Reads the row's record back and returns its response type, or -1 when the row cannot be read or
// parsed.
int StoredRespType(CVekDoc& doc, UINT nRow)
{
    CBlock block;
    if (!doc.GetData(nRow, &block))
        return -1;
    // The block is switched to reading and rewound before parsing, the reverse of the setup in
    // AddData.
    block.SetStoring(false);
    block.SetPosition(0);
    std::unique_ptr<CBlockItems> pItems = MakeElementRecord(ITEM_DATA);
    DataResponse response;
    if (!pItems->ParseData(&block, false) || !GetDataResponse(pItems.get(), response))
        return -1;
    return response.iRespType;
}

class VekViewsTest : public ::testing::Test
{
protected:
    // Profile and page maker are set before the app starts so the app and the first specification
    // use them; each new specification holds one row before any element is added.
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_previousMaker = CVekViewTable::SetPageMaker(
            [](const QString& strClass, QWidget* pParent) { return new FakePage(strClass, pParent); });
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_pFrame = NewSpec("views.VEK");
    }
    // The app is destroyed first, so its windows and pages are gone while the fake page maker is
    // still installed.
    void TearDown() override
    {
        m_pApp.reset();
        CVekViewTable::SetPageMaker(m_previousMaker);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    // Creates a specification file in the temporary directory and returns its window, or null
    // after a recorded failure.
    CVekFrame* NewSpec(const char* pszName)
    {
        EXPECT_TRUE(m_pApp->NewFile(m_dir.filePath(QString::fromLatin1(pszName))));
        CVekFrame* pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
        EXPECT_NE(pFrame, nullptr);
        return pFrame;
    }
    CVekDoc& Doc() { return *m_pFrame->GetDocument(); }

    // Members are destroyed in reverse order, so the scoped prompt is removed before the prompt it
    // points to.
    QTemporaryDir m_dir;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    CVekViewTable::PageMaker m_previousMaker;
    std::unique_ptr<CVekApp> m_pApp;
    CVekFrame* m_pFrame = nullptr;
};

// ---- the row view ----

TEST_F(VekViewsTest, EndThenShiftHomeSelectsEveryRowButTheEndRow)
{
    // Three elements plus the end row make four rows.
    for (UINT n = 0; n < 3; ++n)
        AddData(Doc(), n, RT_YESNO);
    ASSERT_EQ(Doc().GetRowCount(), 4u);
    CVekListView* pList = m_pFrame->GetListView();
    pList->UpdateRows();
    // End goes to the end row (index 3); Shift+Home then selects 0 to 2 only, since the end row is
    // never part of a selection.
    QTest::keyClick(pList, Qt::Key_End);
    EXPECT_EQ(Doc().GetActiveRowIndex(), 3u);
    QTest::keyClick(pList, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(Doc().GetActiveRowIndex(), 0u);
    EXPECT_EQ(Doc().GetFirstSelectedRow(), 0u);
    EXPECT_EQ(Doc().GetLastSelectedRow(), 2u);
    // Down without Shift collapses the selection.
    QTest::keyClick(pList, Qt::Key_Down);
    EXPECT_EQ(Doc().GetFirstSelectedRow(), 1u);
    EXPECT_EQ(Doc().GetLastSelectedRow(), 1u);
}

// Rows as tall as a quarter of the coordinate range: only rows 0 to 2 can be placed.
class TallRowView : public CBlockRowView
{
public:
    UINT GetRowCount() const override { return 5; }
    UINT GetActiveRow() const override { return 0; }
    void ChangeSelectionToRow(UINT, bool) override { }
    QString GetRowText(UINT nRow) const override { return QStringLiteral("row %1").arg(nRow); }
    QSize GetRowWidthHeight() const override { return QSize(100, 1 << 29); }
};

TEST_F(VekViewsTest, RowsPastTheLastARowHeightAllowsSay23346)
{
    TallRowView view;
    // Row 2 still fits and shows its own text; row 3 shows the limit message instead.
    EXPECT_EQ(view.GetDisplayText(2), QStringLiteral("row 2"));
    EXPECT_EQ(
        view.GetDisplayText(3), QStringLiteral("Maximum number of rows has been exceeded for this file."));
}

// ---- the commit rules ----

TEST_F(VekViewsTest, OkOnANewElementStoresItWithoutAsking)
{
    // The first element button inserts a new data element and opens it, so the document then holds
    // it plus the end row.
    m_pFrame->OnCommand(ID_ELEMENT_FIRST); // a data element
    ASSERT_TRUE(m_pFrame->IsShowingElementView());
    CBlockSheetView* pView = m_pFrame->GetElementView();
    ASSERT_EQ(Doc().GetRowCount(), 2u);
    Page(pView, 0)->Type(QStringLiteral("5"));
    // Clicking the button named "1" must store the new element and return to the list without any
    // prompt.
    QTest::mouseClick(pView->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    // The test expects the typed "5" to read back as RT_DATE.
    EXPECT_EQ(StoredRespType(Doc(), 0), RT_DATE);
    EXPECT_EQ(m_pFrame->GetActiveViewType(), VIEW_TYPE_LIST);
}

TEST_F(VekViewsTest, LeavingTheViewAsksYesOrNo)
{
    // An existing element, not a new one, so leaving with unsaved edits must ask before storing.
    AddData(Doc(), 0, RT_YESNO);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    ASSERT_EQ(m_pFrame->GetActiveViewType(), VIEW_TYPE_ELEMENT);
    Page(m_pFrame->GetElementView(), 0)->Type(QStringLiteral("9"));
    m_prompt.Answer(platform::Button::Yes);
    m_pFrame->OnCommand(ID_VIEW_LIST);
    // Switching views offers only Yes and No; Cancel appears when moving between rows.
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text, QStringLiteral("Save changes?"));
    EXPECT_EQ(m_prompt.Log()[0].buttons, platform::Buttons::YesNo);
    // The test expects the typed "9" to read back as RT_NUMBER after Yes.
    EXPECT_EQ(StoredRespType(Doc(), 0), RT_NUMBER);
    EXPECT_EQ(m_pFrame->GetActiveViewType(), VIEW_TYPE_LIST);
}

// Opening row 2 and then deleting rows 2 and 1 leaves the view's last element gone; the new
// element inserted at row 1 must still be asked about and stored by Save.
TEST_F(VekViewsTest, SavingANewElementAfterDeletingTheElementLastViewedAsksAndStoresIt)
{
    for (UINT nRow = 0; nRow < 3; ++nRow)
        AddData(Doc(), nRow, RT_YESNO);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(2, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    ASSERT_EQ(m_pFrame->GetActiveViewType(), VIEW_TYPE_ELEMENT);
    m_pFrame->OnCommand(ID_VIEW_LIST);
    for (const UINT nRow : { 2u, 1u }) {
        ASSERT_TRUE(Doc().ChangeSelectionToRow(nRow, false, false));
        ASSERT_TRUE(Doc().DeleteActiveSelection());
    }
    ASSERT_EQ(Doc().GetRowCount(), 2u);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(1, false, false));
    m_pFrame->OnCommand(ID_ELEMENT_FIRST);
    ASSERT_TRUE(m_pFrame->IsShowingElementView());
    Page(m_pFrame->GetElementView(), 0)->Type(QStringLiteral("5"));
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Yes);
    m_pFrame->OnCommand(ID_FILE_SAVE);
    ASSERT_EQ(m_prompt.Log().size(), 1) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(m_prompt.Log()[0].text, QStringLiteral("Save changes?"));
    EXPECT_EQ(StoredRespType(Doc(), 1), RT_DATE);
    // After the save the document is no longer marked modified.
    EXPECT_FALSE(Doc().IsModified());
}

// Cancel while moving to the next row must leave the row, the view object, its page, the typed
// text and the modified mark untouched, with nothing stored.
TEST_F(VekViewsTest, CancelWhileMovingLeavesRowViewAndPageAsTheyWere)
{
    AddData(Doc(), 0, RT_YESNO);
    AddData(Doc(), 1, RT_GENDER);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    CBlockSheetView* pView = m_pFrame->GetElementView();
    ASSERT_NE(pView, nullptr);
    FakePage* pPage = Page(pView, 0);
    pPage->Type(QStringLiteral("7"));
    m_prompt.Answer(platform::Button::Cancel);
    // Moving between rows asks with Yes, No and Cancel.
    m_pFrame->OnCommand(ID_NEXT_ROW);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].buttons, platform::Buttons::YesNoCancel);
    EXPECT_EQ(Doc().GetActiveRowIndex(), 0u);
    EXPECT_EQ(m_pFrame->GetElementView(), pView);
    EXPECT_EQ(Page(pView, 0), pPage);
    EXPECT_EQ(pPage->m_pEdit->text(), QStringLiteral("7"));
    EXPECT_TRUE(pPage->IsModified());
    EXPECT_EQ(StoredRespType(Doc(), 0), RT_YESNO);

    // Yes stores and moves; the view reads the next element.
    m_prompt.Answer(platform::Button::Yes);
    m_pFrame->OnCommand(ID_NEXT_ROW);
    EXPECT_EQ(Doc().GetActiveRowIndex(), 1u);
    // The test expects the typed "7" to read back as RT_SPAN, and the page to show row 1's
    // response type.
    EXPECT_EQ(StoredRespType(Doc(), 0), RT_SPAN);
    EXPECT_EQ(Page(m_pFrame->GetElementView(), 0)->m_pEdit->text(), QString::number(RT_GENDER));
}

// No on a brand-new element takes away its inserted row, so the count drops back to one and there
// is nothing to undo.
TEST_F(VekViewsTest, NoOnANewElementRemovesItsRowAndOffersNoUndo)
{
    m_pFrame->OnCommand(ID_ELEMENT_FIRST);
    ASSERT_TRUE(m_pFrame->IsShowingElementView());
    ASSERT_EQ(Doc().GetRowCount(), 2u);
    Page(m_pFrame->GetElementView(), 0)->Type(QStringLiteral("3"));
    m_prompt.Answer(platform::Button::No);
    m_pFrame->OnCommand(ID_VIEW_LIST);
    EXPECT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(Doc().GetRowCount(), 1u);
    EXPECT_FALSE(Doc().CanUndo());
    EXPECT_EQ(m_pFrame->GetActiveViewType(), VIEW_TYPE_LIST);
    // Indices of -1 build a command state tied to no menu item or button; only the handler's
    // answer is tested.
    CVekCmdUI ui(ID_EDIT_UNDO, -1, -1, -1);
    m_pFrame->OnUpdateCmdUI(ui);
    EXPECT_FALSE(ui.m_bEnabled);
}

// Inserting at row 0 pushes the GENDER element to row 1; when the new row is dropped it comes back
// to row 0, which is where the move ends.
TEST_F(VekViewsTest, NoOnANewElementWhileMovingOnGoesToTheElementAfterIt)
{
    AddData(Doc(), 0, RT_GENDER);
    AddData(Doc(), 1, RT_TIME);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_ELEMENT_FIRST);
    ASSERT_EQ(Doc().GetRowCount(), 4u);
    Page(m_pFrame->GetElementView(), 0)->Type(QStringLiteral("3"));
    m_prompt.Answer(platform::Button::No);
    m_pFrame->OnCommand(ID_NEXT_ROW);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(Doc().GetRowCount(), 3u);
    // The element that followed the dropped one, not the one after it.
    EXPECT_EQ(Doc().GetActiveRowIndex(), 0u);
    ASSERT_TRUE(m_pFrame->IsShowingElementView());
    EXPECT_EQ(Page(m_pFrame->GetElementView(), 0)->m_pEdit->text(), QString::number(RT_GENDER));
}

TEST_F(VekViewsTest, ARecordThatDoesNotParseSays23355AndLeavesTheViewEmpty)
{
    // The row's data is a single unsigned value, which cannot be parsed as a data element record.
    ASSERT_TRUE(Doc().InsertAtActive(ITEM_DATA));
    CBlock junk;
    junk.SetStoring(true);
    junk.PutUint(12345);
    Doc().SetTitle(QStringLiteral("Broken"));
    ASSERT_TRUE(Doc().PutData(&junk));
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("An error occurred trying to read the data values for this item.") });
    ASSERT_NE(m_pFrame->GetElementView(), nullptr);
    // The view exists but has no pages after the read fails.
    EXPECT_EQ(m_pFrame->GetElementView()->GetPageCount(), 0);
    // Nothing of it can be stored back: leaving asks nothing and changes nothing.
    const UINT nCounter = Doc().GetRecordCounter();
    m_pFrame->OnCommand(ID_VIEW_LIST);
    EXPECT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(Doc().GetRecordCounter(), nCounter);
}

// ---- the view table ----

TEST_F(VekViewsTest, MarkersAndCommentsAreFormsAndFormatsSheets)
{
    struct Row
    {
        UINT nKind;
        UINT nType;
        const char* pszClass;
    };
    // Markers and comments open form views; data, formats and reports open element views. Each
    // view's object name is its class name.
    const Row rows[] = {
        { ITEM_DATA, VIEW_TYPE_ELEMENT, "CDataView" },
        { ITEM_MARKER, VIEW_TYPE_FORM, "CFormMarker" },
        { ITEM_FORMAT, VIEW_TYPE_ELEMENT, "CFormFormat" },
        { ITEM_COMMENT, VIEW_TYPE_FORM, "CFormComment" },
        { ITEM_REPORT, VIEW_TYPE_ELEMENT, "CReportView" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.nKind);
        std::unique_ptr<CBlockSheetView> pView(MakeElementView(r.nKind, &Doc(), m_pFrame, nullptr));
        ASSERT_NE(pView, nullptr);
        EXPECT_EQ(pView->GetViewType(), r.nType);
        EXPECT_EQ(pView->objectName(), QString::fromLatin1(r.pszClass));
    }
    // Kinds 0 and 12 are outside the table and give no view.
    EXPECT_EQ(MakeElementView(0, &Doc(), m_pFrame, nullptr), nullptr);
    EXPECT_EQ(MakeElementView(12, &Doc(), m_pFrame, nullptr), nullptr);

    // Through the window: the marker button opens the marker form.
    m_pFrame->OnCommand(ID_ELEMENT_FIRST + ITEM_MARKER - 1);
    EXPECT_EQ(m_pFrame->GetActiveViewType(), VIEW_TYPE_FORM);
}

// Pages 1 and 2 follow the response type; the others must stay the same page objects with their
// edits.
TEST_F(VekViewsTest, PickOneToDateReplacesExactlyTheResponseAndTestPages)
{
    AddData(Doc(), 0, RT_PICKONE);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    auto* pView = qobject_cast<CDataView*>(m_pFrame->GetElementView());
    ASSERT_NE(pView, nullptr);
    const QStringList before = pView->GetPageClasses();
    ASSERT_EQ(before.mid(0, 4),
        (QStringList { QStringLiteral("CPageData"), QStringLiteral("CPageRespPickOne"),
            QStringLiteral("CPageTestPickOne"), QStringLiteral("CPageProbe") }));
    // Pointers to the pages that must survive are kept so they can be compared afterwards.
    std::vector<CBlockPage*> kept;
    for (int i = 0; i < pView->GetPageCount(); ++i) {
        if (i != 1 && i != 2)
            kept.push_back(pView->GetPage(i));
    }
    // Text typed on page 3 must still be there after the swap, which shows that page was not
    // rebuilt.
    Page(pView, 3)->Type(QStringLiteral("probe text"));

    pView->ChangeRespType(RT_DATE);
    QStringList expected = before;
    expected[1] = QStringLiteral("CPageRespDate");
    expected[2] = QStringLiteral("CPageTestDate");
    EXPECT_EQ(pView->GetPageClasses(), expected);
    std::vector<CBlockPage*> after;
    for (int i = 0; i < pView->GetPageCount(); ++i) {
        if (i != 1 && i != 2)
            after.push_back(pView->GetPage(i));
    }
    EXPECT_EQ(after, kept);
    EXPECT_EQ(Page(pView, 3)->m_pEdit->text(), QStringLiteral("probe text"));

    // A card's pages follow the card's kind.
    pView->ChangeRespType(RT_CARD);
    // For a card response the pages follow the card's kind, here CARD_RANK, not the response type.
    pView->ChangeCard(QStringLiteral("Agree"), CARD_RANK);
    EXPECT_EQ(pView->GetPageClasses()[1], QStringLiteral("CPageRespRank"));
    EXPECT_EQ(pView->GetPageClasses()[2], QStringLiteral("CPageTestRank"));
}

// ---- cards with copied rows ----

TEST_F(VekViewsTest, CopiedRowsTakeTheirCardIntoAnotherSpecification)
{
    CMemClipboard clipboard;
    // An in-memory clipboard replaces the shared one for this test so nothing touches the system
    // clipboard.
    CBlockClipboard* pPrevious = SetBlockClipboard(&clipboard);
    CBlock block;
    block.SetStoring(true);
    block.SetPosition(0);
    CCardItems card;
    card.m_strName = QStringLiteral("Agree");
    card.m_strDescription = QStringLiteral("Agreement");
    // The card must exist before the element that uses it is added.
    ASSERT_TRUE(Doc().AddCard(card.m_strName, card.m_strDescription, &card));
    AddData(Doc(), 0, RT_CARD);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_EDIT_COPY);
    ASSERT_NE(clipboard.GetMimeData(), nullptr);
    // Copying a row that uses a card also puts the card on the clipboard in its own format.
    EXPECT_TRUE(clipboard.GetMimeData()->hasFormat(QString::fromLatin1(RESPONSE_CARDS_MIME)));

    CVekFrame* pOther = NewSpec("other.VEK");
    // Pasting into a second specification adds the row (two rows with the end row) and the card,
    // with no message.
    pOther->OnCommand(ID_EDIT_PASTE);
    EXPECT_EQ(pOther->GetDocument()->GetRowCount(), 2u);
    EXPECT_TRUE(pOther->GetDocument()->CardExists(QStringLiteral("Agree")));
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();

    // Pasting again keeps the card and says so.
    pOther->OnCommand(ID_EDIT_PASTE);
    EXPECT_EQ(m_prompt.Texts(),
        QStringList {
            QStringLiteral("Unable to copy response card \"Agree\" from source questionnaire because "
                           "response card already exists.") });
    SetBlockClipboard(pPrevious);
}

// ---- the validation message window ----

TEST_F(VekViewsTest, MessageWindowFixesInTheMessagesLanguageAndPrintsItsList)
{
    // Errors name elements by number, so the document needs element 2 (row 1) for the second
    // error.
    AddData(Doc(), 0, RT_YESNO);
    AddData(Doc(), 1, RT_GENDER);
    CErrorList errors;
    // Element 0 means the message is about no element, so it cannot be fixed.
    errors.AddError(0, 0, 242);
    // This message carries the French locale, which Fix must switch the window to.
    errors.AddError(2, kFrench, 224);
    CErrorFrame* pErrors = m_pFrame->ShowErrors(errors);
    ASSERT_NE(pErrors, nullptr);
    EXPECT_EQ(m_pFrame->GetErrorFrame(), pErrors);
    CErrorView* pView = pErrors->GetView();

    // Menu 132: no Fix for a message without an element.
    std::unique_ptr<QMenu> pMenu(pView->BuildContextMenu());
    QStringList items;
    for (QAction* p : pMenu->actions())
        items.append(p->text());
    EXPECT_EQ(items, QStringList { QStringLiteral("Explain") });
    bool bEnabled = true;
    // The command state matches the menu: with the first message selected, Fix is disabled.
    pView->IsCommandEnabled(ID_ERROR_FIX, bEnabled);
    EXPECT_FALSE(bEnabled);

    pView->ChangeSelectionToRow(1, false);
    pMenu.reset(pView->BuildContextMenu());
    items.clear();
    for (QAction* p : pMenu->actions())
        items.append(p->text());
    EXPECT_EQ(items, (QStringList { QStringLiteral("Explain"), QStringLiteral("Fix") }));
    // Triggering Fix selects element 2 (row 1), opens its element view and switches the window,
    // the view and the title to French.
    pMenu->actions()[1]->trigger();
    EXPECT_EQ(m_pFrame->GetLCID(), kFrench);
    EXPECT_EQ(Doc().GetActiveRowIndex(), 1u);
    ASSERT_EQ(m_pFrame->GetActiveViewType(), VIEW_TYPE_ELEMENT);
    auto* pSheet = qobject_cast<CVekSheetView*>(m_pFrame->GetElementView());
    ASSERT_NE(pSheet, nullptr);
    EXPECT_EQ(pSheet->GetLCID(), kFrench);
    EXPECT_TRUE(m_pFrame->windowTitle().startsWith(QStringLiteral("views.VEK: French")))
        << m_pFrame->windowTitle().toStdString();

    const QString strPdf = m_dir.filePath(QStringLiteral("errors.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(strPdf);
    // Prints to a PDF file; pdftotext then extracts its text to check the title, file name,
    // message and page number.
    ASSERT_TRUE(pView->Print(&printer));
    const QString strText
        = QString::fromUtf8(vektest::RunTool(QStringLiteral("pdftotext"), { strPdf, QStringLiteral("-") }));
    EXPECT_TRUE(strText.contains(QStringLiteral("Validation Errors for"))) << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("views.VEK"))) << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("The number of scale points for Element 2 is invalid.")))
        << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("Page 1"))) << strText.toStdString();

    // Closing the messages detaches them from their window.
    pErrors->close();
    VEK_WAIT_TRUE(m_pFrame->GetErrorFrame() == nullptr);
}

TEST_F(VekViewsTest, NextPreviousAndCloseReachTheActiveMessageWindow)
{
    AddData(Doc(), 0, RT_YESNO);
    AddData(Doc(), 1, RT_GENDER);
    CErrorList errors;
    errors.AddError(1, 0, 247);
    errors.AddError(2, 0, 247);
    // Both messages name elements, so moving through them also moves the document's row.
    CErrorFrame* pErrors = m_pFrame->ShowErrors(errors);
    CMainFrame* pMain = m_pApp->GetFrame();
    pMain->GetMdiArea()->setActiveSubWindow(pErrors);
    VEK_WAIT_TRUE(pMain->GetMdiArea()->currentSubWindow() == pErrors);
    // PostCommand delivers later through the main window, so it reaches the active message window;
    // the test waits for the result.
    pMain->PostCommand(ID_NEXT_ROW);
    VEK_WAIT_TRUE(pErrors->GetView()->GetActiveRow() == 1);
    EXPECT_EQ(Doc().GetActiveRowIndex(), 1u);
    CVekCmdUI next(ID_NEXT_ROW, -1, -1, -1);
    pMain->OnUpdateCmdUI(next);
    // On the last message Next is disabled and Previous is enabled.
    EXPECT_FALSE(next.m_bEnabled);
    CVekCmdUI previous(ID_PREV_ROW, -1, -1, -1);
    pMain->OnUpdateCmdUI(previous);
    EXPECT_TRUE(previous.m_bEnabled);

    // File > Close on the messages closes their specification.
    m_prompt.Answer(platform::Button::No);
    pMain->PostCommand(ID_FILE_CLOSE);
    VEK_WAIT_TRUE(pMain->GetDocFrames().isEmpty());
}

// Counts the private messages the main window receives.
class MessageCounter : public QObject
{
public:
    // Returns false so each counted event still goes on to the main window.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (static_cast<int>(e->type()) == UM_PAGE_FINDREPEAT)
            ++m_nFind;
        else if (static_cast<int>(e->type()) == UM_PAGE_REPLACE)
            ++m_nReplace;
        return false;
    }
    int m_nFind = 0;
    int m_nReplace = 0;
};

TEST_F(VekViewsTest, F3OnAPageRepeatsTheSearchAndShiftF3Replaces)
{
    AddData(Doc(), 0, RT_YESNO);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    MessageCounter counter;
    m_pApp->GetFrame()->installEventFilter(&counter);
    QLineEdit* pEdit = Page(m_pFrame->GetElementView(), 0)->m_pEdit;
    // F3 in a page's edit must post a repeat-search event to the main window, and Shift+F3 a
    // replace event.
    QTest::keyClick(pEdit, Qt::Key_F3);
    QTest::keyClick(pEdit, Qt::Key_F3, Qt::ShiftModifier);
    VEK_WAIT_TRUE(counter.m_nFind == 1 && counter.m_nReplace == 1);
    m_pApp->GetFrame()->removeEventFilter(&counter);
}

TEST_F(VekViewsTest, InsertAsksTheNewElementHookAndTheListOffersMenu133F5AndHelpByKind)
{
    // Without the new-element dialog Insert does nothing.
    m_pFrame->OnCommand(ID_INSERT_ROW);
    EXPECT_EQ(Doc().GetRowCount(), 1u);
    // The hook stands in for the choice dialog and returns the information kind; the previous hook
    // is put back straight after.
    CVekListView::NewTypeHook previous = CVekListView::SetNewTypeHook([] { return UINT { ITEM_INFO }; });
    m_pFrame->OnCommand(ID_INSERT_ROW);
    CVekListView::SetNewTypeHook(previous);
    ASSERT_EQ(Doc().GetRowCount(), 2u);
    ASSERT_TRUE(m_pFrame->IsShowingElementView());
    EXPECT_EQ(m_pFrame->GetElementView()->objectName(), QStringLiteral("CInfoView"));
    EXPECT_EQ(qobject_cast<CVekSheetView*>(m_pFrame->GetElementView())->GetPageClasses(),
        (QStringList { QStringLiteral("CPageInfo"), QStringLiteral("CPageImage"), QStringLiteral("CPageAppl"),
            QStringLiteral("CPageMemo") }));
    // Clicking the button named "1" stores the element with the default title "Information
    // Element".
    QTest::mouseClick(
        m_pFrame->GetElementView()->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    EXPECT_EQ(Doc().GetType(0), UINT { ITEM_INFO });
    EXPECT_EQ(Doc().GetTitle(0), QStringLiteral("Information Element"));

    CVekListView* pList = m_pFrame->GetListView();
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, true));
    // The list's help context follows the kind of the selected row, as 0x20000 plus the kind.
    EXPECT_EQ(pList->property("helpContext").toInt(), 0x20000 + ITEM_INFO);
    std::unique_ptr<QMenu> pMenu(pList->BuildContextMenu());
    QStringList items;
    for (QAction* p : pMenu->actions())
        items.append(p->text());
    // The context menu offers Cut, Copy, Paste and Properties; Properties carries ID_VIEW_DATA and
    // opens the element view.
    EXPECT_EQ(items,
        (QStringList { QStringLiteral("Cu&t"), QStringLiteral("&Copy"), QStringLiteral("&Paste"),
            QStringLiteral("Properties") }));
    EXPECT_EQ(pMenu->actions()[3]->data().toUInt(), ID_VIEW_DATA);
    pMenu->actions()[3]->trigger();
    EXPECT_TRUE(m_pFrame->IsShowingElementView());
}
TEST_F(VekViewsTest, ANewLanguageRereadsTheElementAndANewElementDroppedOnTheWayLeavesNoMessage)
{
    AddData(Doc(), 0, RT_YESNO);
    ASSERT_TRUE(Doc().ChangeSelectionToRow(0, false, false));
    m_pFrame->OnCommand(ID_VIEW_DATA);
    Page(m_pFrame->GetElementView(), 0)->Type(QStringLiteral("bad"));
    // A page that refuses its value keeps the language with the user on the page.
    m_pFrame->SetLCID(kFrench);
    EXPECT_NE(m_pFrame->GetLCID(), kFrench);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    // Edits are stored, after asking, in the language they were made in; the view then reads the new one.
    Page(m_pFrame->GetElementView(), 0)->Type(QString::number(RT_MONEY));
    m_prompt.Answer(platform::Button::Yes);
    // Yes stores the edit in the old language before switching, then the view rereads in French
    // and the page is no longer modified.
    m_pFrame->SetLCID(kFrench);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Save changes?") });
    EXPECT_EQ(StoredRespType(Doc(), 0), RT_MONEY);
    EXPECT_EQ(m_pFrame->GetLCID(), kFrench);
    auto* pSheet = qobject_cast<CVekSheetView*>(m_pFrame->GetElementView());
    ASSERT_NE(pSheet, nullptr);
    EXPECT_EQ(pSheet->GetLCID(), kFrench);
    EXPECT_EQ(Page(pSheet, 0)->m_pEdit->text(), QString::number(RT_MONEY));
    EXPECT_FALSE(Page(pSheet, 0)->IsModified());

    m_pFrame->OnCommand(ID_VIEW_LIST);
    // Selects the end row so the new element is inserted before it, making three rows.
    ASSERT_TRUE(Doc().ChangeSelectionToRow(1, false, true));
    m_pFrame->OnCommand(ID_ELEMENT_FIRST);
    ASSERT_EQ(Doc().GetRowCount(), 3u);
    Page(m_pFrame->GetElementView(), 0)->Type(QStringLiteral("4"));
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::No);
    // No on the new element during a language switch drops its row, leaving two rows, and goes
    // back to the list.
    m_pFrame->SetLCID(0x0409);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Save changes?") });
    EXPECT_EQ(Doc().GetRowCount(), 2u);
    EXPECT_EQ(m_pFrame->GetActiveViewType(), VIEW_TYPE_LIST);
}
} // namespace

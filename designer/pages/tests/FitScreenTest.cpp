// At 1024x768 every response page of the specification window, every element kind's sheet and every option
// and build sheet shows all its controls: inside the reachable page area, at least at their minimum size, not
// overlapping, with OK and Cancel inside the visible window, and every tab of a sheet in sight.
#include "testsupport/FitScreen.h"
#include "designer/build/BuildSheetPages.h"
#include "designer/model/RespItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/CodeLists.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/tests/PagesWindowFixture.h"
#include "designer/settings/BuildPage.h"
#include "designer/settings/BuildSheet.h"
#include "designer/settings/DlgBldCategories.h"
#include "designer/settings/OptsSheets.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/Wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using namespace fitscreen;

// Every control of the page lies inside the scroll area's content (what scrolling reaches) at least at
// its minimum size, and no two overlap.
void ExpectPageFits(QWidget* pPage, const QString& strWhere)
{
    // Every expectation raised below is tagged with where the page came from.
    SCOPED_TRACE(strWhere.toStdString());
    QWidget* pContent = nullptr;
    // Walks up from the page to the first widget that is a QScrollArea's own widget. The area sits
    // two parents up because QScrollArea reparents its widget into its viewport.
    for (QWidget* p = pPage; p; p = p->parentWidget()) {
        if (auto* pScroll
            = qobject_cast<QScrollArea*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
            pScroll && pScroll->widget() == p) {
            pContent = p;
            break;
        }
    }
    // A page outside any scroll area fails here, since everything after measures against the
    // scrolled content.
    ASSERT_NE(pContent, nullptr) << "the page area does not scroll";
    std::vector<QWidget*> controls;
    // An empty list of controls fails, so a page cannot pass by having nothing measured.
    CollectControls(pPage, pPage, controls);
    ASSERT_FALSE(controls.empty());
    // The content widget's rect is the whole area scrolling can reach, which can be larger than
    // the visible viewport. A control inside it can be scrolled into view.
    const QRect area = pContent->rect();
    for (QWidget* p : controls) {
        // Each control's rectangle is taken in the content's coordinates, so the page's own offset
        // inside the content does not matter.
        const QRect r = RectIn(p, pContent);
        EXPECT_TRUE(area.contains(r))
            << Name(p).toStdString() << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
            << r.height() << " outside " << area.width() << "x" << area.height();
        // The required height is the minimum size hint capped at the control's maximum height. For
        // example, a hint of 30 with a maximum of 24 demands only 24, so a control fixed smaller
        // than its hint is not reported.
        const QSize min = p->minimumSizeHint();
        EXPECT_GE(r.height(), std::min(min.height(), p->maximumHeight()))
            << Name(p).toStdString() << " is squeezed";
        // Widths are demanded only of buttons; fields and lists may be narrower than their hint.
        if (qobject_cast<QAbstractButton*>(p)) {
            EXPECT_GE(r.width(), std::min(min.width(), p->maximumWidth()))
                << Name(p).toStdString() << " is squeezed";
        }
    }
    // Each unordered pair is compared once, since j starts past i: n controls make n*(n-1)/2
    // checks. Rectangles that only touch at an edge do not intersect.
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a = RectIn(controls[i], pContent), b = RectIn(controls[j], pContent);
            EXPECT_FALSE(a.intersects(b))
                << Name(controls[i]).toStdString() << " overlaps " << Name(controls[j]).toStdString();
        }
    }
}

// Tab stops only at the user's controls: no frame a page scrolls in is a stop of its own along the window's
// Tab order.
void ExpectNoScrollFrameInTabOrder(QWidget* pWindow)
{
    // Follows the focus chain from the window around to itself. The cap of 10000 steps ends the
    // loop should the chain never come back to the window.
    QWidget* p = pWindow->nextInFocusChain();
    for (int n = 0; p != pWindow && n < 10000; p = p->nextInFocusChain(), ++n) {
        // Only scroll areas inside this window count, and only when their focus policy includes
        // Tab.
        if (qobject_cast<QScrollArea*>(p) && pWindow->isAncestorOf(p) && (p->focusPolicy() & Qt::TabFocus))
            ADD_FAILURE() << Name(p).toStdString() << " takes Tab";
    }
}

// Fixture on "fit.VEK" that sizes the main window to kScreen, the screen size the fitscreen
// helpers measure against.
class FitScreenTest : public PagesWindowFixture
{
protected:
    FitScreenTest()
        : PagesWindowFixture("fit.VEK")
    {
    }
    void SetUp() override
    {
        PagesWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Resized before it is shown, so the first layout already happens at the small screen
        // size.
        m_pApp->GetFrame()->resize(kScreen);
        m_pApp->GetFrame()->show();
        // The specification window maximised inside the main window, as a user works in it.
        if (QMdiSubWindow* pSub = m_pApp->GetFrame()->GetMdiArea()->activeSubWindow())
            pSub->showMaximized();
        // Lets the resize and the maximise take effect before any test measures.
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(FitScreenTest, EveryResponseAndTestPageOfAQuestionFitsAMaximisedWindowAt1024x768)
{
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    CBlockSheetView* pView = m_pFrame->GetElementView();
    QWidget* pMain = m_pApp->GetFrame();
    // The first page of the inserted element must carry the Response Type combo that the loop
    // below steps through.
    auto* pType = pView->GetPage(0)->findChild<QComboBox*>(QStringLiteral("Response Type:"));
    ASSERT_NE(pType, nullptr);
    // A question the pages let go of when another tab is chosen.
    auto* pText = pView->GetPage(0)->findChild<QTextEdit*>(QStringLiteral("Text of Question:"));
    ASSERT_NE(pText, nullptr);
    pText->setPlainText(QStringLiteral("How long?"));
    auto* pVar = pView->GetPage(0)->findChild<QLineEdit*>(QStringLiteral("Variable Name:"));
    ASSERT_NE(pVar, nullptr);
    pVar->setText(QStringLiteral("LONG"));
    // Buttons "1" and "2", direct children of the view, must lie inside the visible main window.
    ExpectButtonsVisible(pMain,
        { pView->findChild<QPushButton*>(QStringLiteral("1"), Qt::FindDirectChildrenOnly),
            pView->findChild<QPushButton*>(QStringLiteral("2"), Qt::FindDirectChildrenOnly) });
    for (int iType = 0; iType < pType->count(); ++iType) {
        if (iType == RT_CARD)
            continue; // a card shows the pages of its kind
        pType->setCurrentIndex(iType);
        // activated is emitted by hand because setCurrentIndex does not fire it, and the view
        // changes its pages on that signal.
        emit pType->activated(iType);
        for (int i = 0; i < pView->GetPageCount(); ++i) {
            CBlockPage* pPage = pView->GetPage(i);
            // Response pages (CPageResp...) and test pages (CPageTest...) are measured for every
            // type. Every other page is measured only under RT_YESNO, so the pages common to all
            // types are measured once.
            if (!pPage->objectName().startsWith(QLatin1String("CPageResp"))
                && !(iType == RT_YESNO || pPage->objectName().startsWith(QLatin1String("CPageTest"))))
                continue;
            pView->SetActivePage(i);
            QApplication::processEvents();
            // When the page refuses to be left, the active page stays where it was; the prompt's
            // logged texts then explain why.
            ASSERT_EQ(pView->GetActivePage(), i) << m_prompt.Texts().join(u'|').toStdString();
            const QString strWhere = QStringLiteral("type %1 %2").arg(iType).arg(pPage->objectName());
            ExpectPageFits(pPage, strWhere);
            // The screenshot name pads the type to two digits: type 3 gives "page_03_" followed by
            // the page's object name.
            Shot(pMain,
                QStringLiteral("page_%1_%2").arg(iType, 2, 10, QLatin1Char('0')).arg(pPage->objectName()));
        }
        // Back to the first page, which holds the Response Type combo, before the next type is
        // chosen.
        pView->SetActivePage(0);
    }
}

TEST_F(FitScreenTest, EveryOptionAndBuildSheetShowsItsControlsAndItsButtonsAt1024x768)
{
    DWORD dwLCID = Doc().GetLCID();
    // The vector owns the sheets. The build sheets are given pointers to items, so all sheets are
    // cleared before those items are freed.
    std::vector<std::pair<QString, std::unique_ptr<QDialog>>> sheets;
    sheets.emplace_back(QStringLiteral("interview"), std::make_unique<COptsIntvSheet>(&Doc().GetOptions()));
    sheets.emplace_back(
        QStringLiteral("data"), std::make_unique<COptsDataSheet>(&Doc().GetOptions(), dwLCID));
    sheets.emplace_back(QStringLiteral("product"), std::make_unique<COptsProdSheet>(&Doc().GetOptions()));
    std::vector<CBuildItems*> items;
    for (UINT nMode : { BUILD_CAPI, BUILD_ACASI, BUILD_PAPER_INTERVIEWER, BUILD_DATAENTRY, BUILD_WEB }) {
        CBuildItems* pItems = Doc().ReadBuildOptions(nMode);
        ASSERT_NE(pItems, nullptr);
        items.push_back(pItems);
        sheets.emplace_back(
            QStringLiteral("build%1").arg(nMode), std::make_unique<CBuildSheet>(nMode, pItems, &Doc()));
    }
    for (auto& [strName, pSheet] : sheets) {
        SCOPED_TRACE(strName.toStdString());
        // The sheet is shown through the fitscreen helper before anything is measured, so its
        // layout has taken place.
        ShowDialogOnSmallScreen(pSheet.get());
        // OK and Cancel must lie inside the visible dialog.
        ExpectButtonsVisible(pSheet.get(), OkCancel(pSheet.get()));
        auto* pTabs = pSheet->findChild<QTabWidget*>();
        ASSERT_NE(pTabs, nullptr);
        // Every tab is shown without scroll arrows.
        ExpectTitleAndTabsShown(pSheet.get());
        ExpectNoScrollFrameInTabOrder(pSheet.get());
        for (int i = 0; i < pTabs->count(); ++i) {
            pTabs->setCurrentIndex(i);
            QApplication::processEvents();
            // A page scrolls inside its tab, under the tab bar.
            QWidget* pPage = pTabs->widget(i);
            // When the tab holds a QScrollArea, the page measured is its inner widget. The area is
            // first scrolled to its bottom, so the tab-bar check below sees the farthest scroll.
            if (auto* pScroll = qobject_cast<QScrollArea*>(pPage)) {
                pPage = pScroll->widget();
                pScroll->verticalScrollBar()->setValue(pScroll->verticalScrollBar()->maximum());
                QApplication::processEvents();
            }
            const QRect bar = RectIn(pTabs->tabBar(), pSheet.get());
            // The tab bar must still lie inside the sheet after that scroll, which fails if the
            // whole sheet moved instead of the page.
            EXPECT_TRUE(pSheet->rect().contains(bar))
                << pTabs->tabText(i).toStdString() << ": the tab bar at " << bar.y()
                << " scrolled out of view";
            ExpectPageFits(pPage, strName + QLatin1Char(' ') + pTabs->tabText(i));
            Shot(pSheet.get(), QStringLiteral("sheet_%1_%2").arg(strName).arg(i));
        }
        // Hidden before the next sheet is shown, so only one sheet is up at a time.
        pSheet->hide();
    }
    // Clearing destroys every sheet first; only then are the build items they point at released.
    sheets.clear();
    for (CBuildItems* pItems : items)
        Doc().FreeBuildOptions(pItems);

    // Options > Build: every page of every product.
    CDlgBldCategories dlg;
    dlg.SetItems(&Doc(), dwLCID);
    ShowDialogOnSmallScreen(&dlg);
    ExpectButtonsVisible(&dlg, OkCancel(&dlg));
    for (const CBuildSheetPages::Product& product : CBuildSheetPages::Products()) {
        for (const CBuildSheetPages::Page& page : CBuildSheetPages::Pages(product.nMode)) {
            // A false return from SelectPage means the dialog has no page under that product and
            // title.
            ASSERT_TRUE(
                dlg.SelectPage(QString::fromLatin1(product.pszName), QString::fromLatin1(page.pszTitle)));
            QApplication::processEvents();
            // The page just selected must exist, since it is measured next.
            ASSERT_NE(dlg.CurrentPage(), nullptr);
            const QString strWhere = QStringLiteral("%1 %2").arg(
                QString::fromLatin1(product.pszName), QString::fromLatin1(page.pszTitle));
            ExpectPageFits(dlg.CurrentPage(), strWhere);
            Shot(&dlg,
                QStringLiteral("options_build_%1_%2")
                    .arg(product.nMode)
                    .arg(QString::fromLatin1(page.pszTitle)));
        }
    }
    // Closed with reject, so none of the dialog's accept handling runs.
    dlg.reject();
}

// Every kind of element's sheet, in the maximised window at 1024x768, shows all its tabs without scroll
// arrows, keeps its tab bar in sight however far a page is scrolled, and shows every control of every page.
TEST_F(FitScreenTest, EveryElementSheetShowsAllItsTabsAndKeepsItsTabBarInSightAt1024x768)
{
    QWidget* pMain = m_pApp->GetFrame();
    // The whole screen as a rectangle at the origin, used to check that the tab bar stays in
    // sight.
    const QRect screen(QPoint(0, 0), kScreen);
    // What a kind's first page will not let go of empty.
    const std::map<UINT, std::vector<const char*>> required
        = { { ITEM_DATA, { "Text of Question:" } }, { ITEM_INFO, { "Text:" } },
              { ITEM_EDIT, { "If:", "Display message:" } }, { ITEM_SECTION, { "Text for Heading:" } } };
    for (UINT nKind = ITEM_DATA; nKind <= ITEM_REPORT; ++nKind) {
        SCOPED_TRACE(nKind);
        // The kind goes into m_nNextKind before the insert command, as in the other element loops.
        m_nNextKind = nKind;
        m_pFrame->OnCommand(ID_INSERT_ROW);
        VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
        CBlockSheetView* pView = m_pFrame->GetElementView();
        QApplication::processEvents();
        // For a listed kind, each named field gets text: a QTextEdit gets a question and a
        // QLineEdit gets "AGE > 17". A field of any other widget type is found but left as it is.
        if (const auto it = required.find(nKind); it != required.end()) {
            for (const char* pszField : it->second) {
                auto* pField = pView->GetPage(0)->findChild<QWidget*>(QString::fromLatin1(pszField));
                ASSERT_NE(pField, nullptr) << pszField;
                if (auto* pText = qobject_cast<QTextEdit*>(pField))
                    pText->setPlainText(QStringLiteral("Which one?"));
                else if (auto* pLine = qobject_cast<QLineEdit*>(pField))
                    pLine->setText(QStringLiteral("AGE > 17"));
            }
        } else if (auto* pList = pView->GetPage(0)->findChild<CTableList*>(QStringLiteral("Categories:"))) {
            CTableItem category;
            category.Init(1);
            category.m_chSuffix = QLatin1Char('A');
            pList->SetCategories({ category });
        }
        ExpectButtonsVisible(pMain,
            { pView->findChild<QPushButton*>(QStringLiteral("1"), Qt::FindDirectChildrenOnly),
                pView->findChild<QPushButton*>(QStringLiteral("2"), Qt::FindDirectChildrenOnly) });
        auto* pTabs = pView->findChild<QTabWidget*>();
        ASSERT_NE(pTabs, nullptr);
        QTabBar* pBar = pTabs->tabBar();
        // A form of one page shows no tab bar at all.
        const bool bBar = pBar->isVisibleTo(pView);
        // The bar must be visible exactly when the sheet has two or more pages.
        EXPECT_EQ(bBar, pView->GetPageCount() > 1);
        ExpectNoScrollFrameInTabOrder(pView);
        if (bBar) {
            // With a bar, all tabs must show at once: no scroll buttons, and a width at least the
            // bar's size hint, which takes in every tab.
            EXPECT_FALSE(pBar->usesScrollButtons());
            EXPECT_GE(pBar->width(), pBar->sizeHint().width()) << "the tabs scroll";
        }
        for (int i = 0; i < pView->GetPageCount(); ++i) {
            CBlockPage* pPage = pView->GetPage(i);
            const QString strWhere = QStringLiteral("kind %1 %2").arg(nKind).arg(pPage->objectName());
            SCOPED_TRACE(strWhere.toStdString());
            pView->SetActivePage(i);
            QApplication::processEvents();
            ASSERT_EQ(pView->GetActivePage(), i) << m_prompt.Texts().join(u'|').toStdString();
            // The page scrolls inside its tab: to its end, the tab bar stays where it was.
            auto* pScroll = qobject_cast<QScrollArea*>(pPage->parentWidget()->parentWidget());
            // Two parents up from the page must be a QScrollArea, because the page sits in the
            // area's viewport.
            ASSERT_NE(pScroll, nullptr) << "the page does not scroll in its tab";
            // The bar's place in main-window coordinates before scrolling is the reference. Both
            // scroll bars are then pushed to their maximum, the farthest a user can go.
            const QRect before = RectIn(pBar, pMain);
            pScroll->verticalScrollBar()->setValue(pScroll->verticalScrollBar()->maximum());
            pScroll->horizontalScrollBar()->setValue(pScroll->horizontalScrollBar()->maximum());
            QApplication::processEvents();
            if (bBar) {
                const QRect bar = RectIn(pBar, pMain);
                EXPECT_EQ(bar, before) << "the tab bar moved with the page";
                EXPECT_TRUE(screen.contains(bar)) << "the tab bar at " << bar.x() << "," << bar.y() << " "
                                                  << bar.width() << "x" << bar.height() << " is out of sight";
                // The bar must also lie within the view itself, not only on the screen.
                EXPECT_TRUE(pView->rect().contains(RectIn(pBar, pView)));
            }
            ExpectPageFits(pPage, strWhere);
            Shot(pMain,
                QStringLiteral("element_%1_%2").arg(nKind, 2, 10, QLatin1Char('0')).arg(pPage->objectName()));
        }
        // Button "2" closes this kind's sheet before the next kind is inserted.
        QTest::mouseClick(
            pView->findChild<QPushButton*>(QStringLiteral("2"), Qt::FindDirectChildrenOnly), Qt::LeftButton);
        VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    }
}

// A page opens at its top, whatever it was scrolled to when it was left, and scrolling to the end brings its
// last control into the window.
TEST_F(FitScreenTest, AResponsePageOpensAtItsTopWithItsLastRowsReachable)
{
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    CBlockSheetView* pView = m_pFrame->GetElementView();
    auto* pText = pView->GetPage(0)->findChild<QTextEdit*>(QStringLiteral("Text of Question:"));
    ASSERT_NE(pText, nullptr);
    pText->setPlainText(QStringLiteral("How long?"));
    // The last page whose name starts with CPageResp is taken if several match; finding none fails
    // the test.
    int iResponse = -1;
    for (int i = 0; i < pView->GetPageCount(); ++i)
        if (pView->GetPage(i)->objectName().startsWith(QLatin1String("CPageResp")))
            iResponse = i;
    ASSERT_GE(iResponse, 0);
    CBlockPage* pPage = pView->GetPage(iResponse);
    auto* pScroll = qobject_cast<QScrollArea*>(pPage->parentWidget()->parentWidget());
    ASSERT_NE(pScroll, nullptr);
    QScrollBar* pBar = pScroll->verticalScrollBar();
    pView->SetActivePage(iResponse);
    QApplication::processEvents();
    // A page that needs no scrolling could not show the reset to its top, so the test demands a
    // scrollable one.
    ASSERT_GT(pBar->maximum(), 0) << "the page fits the window: nothing to scroll";
    // Scrolled to the end, left for page 0 and opened again: the scroll bar must then read 0.
    pBar->setValue(pBar->maximum());
    pView->SetActivePage(0);
    QApplication::processEvents();
    pView->SetActivePage(iResponse);
    QApplication::processEvents();
    ASSERT_EQ(pView->GetActivePage(), iResponse) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(pBar->value(), 0);
    std::vector<QWidget*> controls;
    CollectControls(pPage, pPage, controls);
    ASSERT_FALSE(controls.empty());
    // The last control is the one whose bottom edge lies lowest in page coordinates. max_element
    // keeps the first of equal bottoms.
    QWidget* pLast = *std::max_element(controls.begin(), controls.end(),
        [&](QWidget* a, QWidget* b) { return RectIn(a, pPage).bottom() < RectIn(b, pPage).bottom(); });
    pBar->setValue(pBar->maximum());
    QApplication::processEvents();
    // After scrolling to the end, that control is mapped into the viewport, the part actually
    // visible.
    const QRect shown = RectIn(pLast, pScroll->viewport());
    EXPECT_TRUE(pScroll->viewport()->rect().contains(shown))
        << Name(pLast).toStdString() << " at " << shown.y() << "+" << shown.height() << " in a window of "
        << pScroll->viewport()->height();
}

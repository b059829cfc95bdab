// The question's sheet in the specification window after its response type changes: the first click on the
// "Response Set" tab brings that page up, however the type was chosen and however the tab bar lies.
#include "designer/model/DataItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/PageInstall.h"
#include "designer/settings/PageScroll.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// How the user picks the new type in the "Response Type:" box.
enum class Choose {
    KeyDown, // the arrow key on the closed box
    TypeAhead, // the first letters of the type's name
    PopupClick, // the box opened with the mouse, the type clicked in its list
    PopupKeys, // the box opened with F4, the type chosen with the arrow and Return
    MouseWheel,
};

struct TabCase
{
    const char* pszWhat;
    Choose choose;
    bool bVisitFirst; // the Response Set page was shown before the change
    int nWidth; // the window's width (0: as it opens); a narrow one slides the sheet sideways under its tabs
};

void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << c.pszWhat;
}

class ResponseTabTest : public ::testing::TestWithParam<TabCase>
{
protected:
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        InstallElementPages();
        m_previousHook = CVekListView::SetNewTypeHook([] { return UINT(ITEM_DATA); });
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_pApp->GetFrame()->resize(1100, 800);
        m_pApp->GetFrame()->show();
        ASSERT_TRUE(m_pApp->NewFile(m_dir.filePath(QStringLiteral("tabs.VEK"))));
        m_pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
        ASSERT_NE(m_pFrame, nullptr);
    }
    void TearDown() override
    {
        m_pApp.reset();
        CVekListView::SetNewTypeHook(m_previousHook);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    CBlockSheetView* View() { return m_pFrame->GetElementView(); }

    // A click where the user sees the tab, the sheet slid sideways first as far as it takes to see it.
    static void ClickTab(QTabBar* pBar, int nTab)
    {
        ASSERT_GE(nTab, 0);
        QWidget* pSeen = pBar;
        for (QWidget* p = pBar; p; p = p->parentWidget()) {
            if (auto* pSideways = qobject_cast<QScrollArea*>(p);
                pSideways && pSideways->objectName() == QLatin1String("sheetSideways")) {
                const QPoint center = pBar->mapTo(pSideways->widget(), pBar->tabRect(nTab).center());
                pSideways->ensureVisible(center.x(), center.y(), pBar->tabRect(nTab).width() / 2, 0);
                QApplication::processEvents();
                pSeen = pSideways->viewport();
                break;
            }
        }
        const QRect tab(pBar->mapTo(pSeen, pBar->tabRect(nTab).topLeft()), pBar->tabRect(nTab).size());
        ASSERT_TRUE(pSeen->rect().contains(tab.center())) << "tab " << nTab << " out of sight";
        QTest::mouseMove(pBar, pBar->tabRect(nTab).center());
        QTest::mouseClick(pBar, Qt::LeftButton, Qt::NoModifier, pBar->tabRect(nTab).center());
    }

    QTemporaryDir m_dir;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    CVekListView::NewTypeHook m_previousHook;
    std::unique_ptr<CVekApp> m_pApp;
    CVekFrame* m_pFrame = nullptr;
};

int IndexOfClass(QTabWidget* pTabs, const QString& strPrefix)
{
    for (int i = 0; i < pTabs->count(); ++i)
        if (ScrolledTabPage(pTabs, i)->objectName().startsWith(strPrefix))
            return i;
    return -1;
}

} // namespace

TEST_P(ResponseTabTest, TheFirstClickOnTheResponseSetTabShowsIt)
{
    const TabCase& c = GetParam();
    m_pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
    auto* pTabs = View()->findChild<QTabWidget*>();
    ASSERT_NE(pTabs, nullptr);
    QTabBar* pBar = pTabs->tabBar();
    if (c.nWidth > 0) {
        if (m_pFrame->isMaximized())
            m_pFrame->showNormal();
        m_pFrame->resize(c.nWidth, 600);
        QApplication::processEvents();
        // Narrow enough that the sheet slides sideways under its whole tab bar, and at the narrowest its
        // pages scroll too.
        ASSERT_FALSE(pBar->usesScrollButtons());
        auto* pSideways = View()->findChild<QScrollArea*>(QStringLiteral("sheetSideways"));
        ASSERT_NE(pSideways, nullptr);
        ASSERT_GT(pSideways->horizontalScrollBar()->maximum(), 0);
    }
    auto* pData = ScrolledTabPage(pTabs, 0);
    auto* pVarName = pData->findChild<QLineEdit*>(QStringLiteral("Variable Name:"));
    ASSERT_NE(pVarName, nullptr);
    QTest::keyClicks(pVarName, QStringLiteral("Q1"));
    auto* pText = pData->findChild<QWidget*>(QStringLiteral("Text of Question:"));
    ASSERT_NE(pText, nullptr);
    pText->setFocus();
    QTest::keyClicks(pText, QStringLiteral("Which one?"));
    if (c.bVisitFirst) {
        ClickTab(pBar, 1);
        VEK_WAIT_EQ(pTabs->currentIndex(), 1);
        ClickTab(pBar, 0);
        VEK_WAIT_EQ(pTabs->currentIndex(), 0);
    }

    auto* pType = pData->findChild<QComboBox*>(QStringLiteral("Response Type:"));
    ASSERT_NE(pType, nullptr);
    ASSERT_EQ(pType->currentIndex(), RT_YESNO);
    switch (c.choose) {
    case Choose::KeyDown:
        pType->setFocus();
        QTest::keyClick(pType, Qt::Key_Down);
        break;
    case Choose::TypeAhead:
        pType->setFocus();
        QTest::keyClicks(pType, QStringLiteral("Num"));
        break;
    case Choose::PopupClick: {
        QTest::mouseClick(pType, Qt::LeftButton, Qt::NoModifier, pType->rect().center());
        VEK_WAIT_TRUE(pType->view()->isVisible());
        QAbstractItemView* pList = pType->view();
        const QRect item = pList->visualRect(pList->model()->index(RT_NUMBER, 0));
        // The pointer moves onto the line before it clicks, as a user's does: until it has moved off the
        // spot that opened the list, the list takes a release for the end of the opening click, for as
        // long as a timer runs that a loaded machine may not have delivered yet. Should the list still
        // ignore the click, the user clicks again.
        QElapsedTimer clicking;
        clicking.start();
        while (pList->isVisible() && clicking.elapsed() < 30000) {
            QMouseEvent move(QEvent::MouseMove, QPointF(item.center()),
                pList->viewport()->mapToGlobal(QPointF(item.center())), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
            QApplication::sendEvent(pList->viewport(), &move);
            QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
            // The loop's own condition says whether the list closed.
            (void)QTest::qWaitFor([&] { return !pList->isVisible(); }, QApplication::doubleClickInterval() + 100);
        }
        break;
    }
    case Choose::PopupKeys:
        pType->setFocus();
        QTest::keyClick(pType, Qt::Key_F4);
        VEK_WAIT_TRUE(pType->view()->isVisible());
        QTest::keyClick(pType->view(), Qt::Key_Down);
        QTest::keyClick(pType->view(), Qt::Key_Return);
        break;
    case Choose::MouseWheel: {
        QWheelEvent wheel(pType->rect().center(), pType->mapToGlobal(pType->rect().center()), QPoint(),
            QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pType, &wheel);
        break;
    }
    }
    VEK_WAIT_TRUE(!pType->view()->isVisible());
    VEK_WAIT_TRUE(pType->currentIndex() != RT_YESNO);
    const QString strResp = static_cast<CVekSheetView*>(View())->GetPageClasses().value(1);
    ASSERT_NE(strResp, QStringLiteral("CPageRespYesNo"));
    QApplication::processEvents();

    const int nResp = IndexOfClass(pTabs, QStringLiteral("CPageResp"));
    ASSERT_EQ(nResp, 1);
    EXPECT_EQ(pBar->tabText(nResp), QStringLiteral("Response Set"));
    ASSERT_EQ(pTabs->currentIndex(), 0);
    ClickTab(pBar, nResp);
    QApplication::processEvents();
    EXPECT_EQ(pTabs->currentIndex(), nResp) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(ScrolledTabPage(pTabs, pTabs->currentIndex())->objectName(), strResp);
    EXPECT_TRUE(ScrolledTabPage(pTabs, pTabs->currentIndex())->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, ResponseTabTest,
    ::testing::Values(TabCase { "arrow key", Choose::KeyDown, false, 0 },
        TabCase { "type-ahead", Choose::TypeAhead, false, 0 },
        TabCase { "mouse in the list", Choose::PopupClick, false, 0 },
        TabCase { "keys in the list", Choose::PopupKeys, false, 0 },
        TabCase { "mouse wheel", Choose::MouseWheel, false, 0 },
        TabCase { "arrow key after a visit", Choose::KeyDown, true, 0 },
        TabCase { "mouse in the list after a visit", Choose::PopupClick, true, 0 },
        TabCase { "arrow key, sheet narrower than its tabs", Choose::KeyDown, false, 560 },
        TabCase { "mouse in the list, sheet narrower than its tabs", Choose::PopupClick, true, 560 },
        TabCase { "arrow key, scrolling sheet", Choose::KeyDown, false, 360 },
        TabCase { "mouse in the list, scrolling sheet", Choose::PopupClick, true, 360 }));

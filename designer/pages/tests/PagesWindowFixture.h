// The designer's window over a new specification whose element views show the real pages, for the tests that
// work the pages as a user does.
#pragma once

#include "designer/model/VekDoc.h"
#include "designer/pages/PageInstall.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Starts a whole designer application over a new specification in a temporary directory, so tests
// can drive the element view's pages as a user does. SetUp points the profile at the temporary
// directory, installs MakeElementPage as the page maker and a new-type hook that reads
// m_nNextKind, then starts the application and creates the file. TearDown undoes this, destroying
// the application before it puts back the previous maker and hook. Doc, View, PageOf and ClickOK
// all reach through m_pFrame, so they need SetUp to have passed.
class PagesWindowFixture : public ::testing::Test
{
protected:
    explicit PagesWindowFixture(const char* pszFile)
        : m_strPath(m_dir.filePath(QString::fromLatin1(pszFile)))
    {
    }
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_previousMaker = CVekViewTable::SetPageMaker(MakeElementPage);
        // The hook captures this, so a test that changes m_nNextKind before an insert chooses the
        // kind of the next element.
        m_previousHook = CVekListView::SetNewTypeHook([this] { return m_nNextKind; });
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        ASSERT_TRUE(m_pApp->NewFile(m_strPath));
        m_pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
        ASSERT_NE(m_pFrame, nullptr);
    }
    void TearDown() override
    {
        // Reset before the hooks are put back, so the application's windows are gone while
        // MakeElementPage and the lambda holding this are still installed.
        m_pApp.reset();
        CVekViewTable::SetPageMaker(m_previousMaker);
        CVekListView::SetNewTypeHook(m_previousHook);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    CVekDoc& Doc() { return *m_pFrame->GetDocument(); }
    CBlockSheetView* View() { return m_pFrame->GetElementView(); }
    // The page of the element's view made by the page class pszClass.
    QWidget* PageOf(const char* pszClass)
    {
        CBlockSheetView* pView = View();
        for (int i = 0; pView && i < pView->GetPageCount(); ++i) {
            if (pView->GetPage(i)->objectName() == QLatin1String(pszClass))
                return pView->GetPage(i);
        }
        // A missing page is a non-fatal failure naming the class, and the caller gets nullptr to
        // check.
        ADD_FAILURE() << pszClass;
        return nullptr;
    }
    void ClickOK()
    {
        QTest::mouseClick(View()->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    }

    QTemporaryDir m_dir;
    QString m_strPath;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    CVekViewTable::PageMaker m_previousMaker;
    CVekListView::NewTypeHook m_previousHook;
    UINT m_nNextKind = ITEM_DATA; // the kind of element Insert makes
    std::unique_ptr<CVekApp> m_pApp;
    CVekFrame* m_pFrame = nullptr;
};

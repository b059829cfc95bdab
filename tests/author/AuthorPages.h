// How an author makes elements in the specification window: an element inserted through Insert and the
// new-element dialog, its property pages filled, and OK.
#pragma once

#include "designer/model/VekDoc.h"
#include "designer/pages/CodeLists.h"
#include "designer/pages/PageInstall.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "tests/author/AuthorDriver.h"
#include "testsupport/Wait.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace authortest {

// What the author was told, for the messages of a failure.
inline YesPrompt* g_pPrompt = nullptr;

// An item added to a list through its item dialog: the dialog's rich text field takes strText.
inline void AddListItem(CItemListBase* pList, const QString& strText, const QStringList& lineTexts = {})
{
    ASSERT_NE(pList, nullptr);
    WhenModal<QDialog>(pList, [strText, lineTexts](QDialog* p) {
        if (auto* pRich = p->findChild<QTextEdit*>())
            Type(pRich, strText);
        const QList<QLineEdit*> edits = p->findChildren<QLineEdit*>();
        for (qsizetype i = 0; i < lineTexts.size() && i < edits.size(); ++i)
            if (!lineTexts[i].isNull())
                Type(edits[i], lineTexts[i]);
        p->accept();
    });
    ASSERT_TRUE(pList->UpdateItem(pList->ItemCount()));
}

inline QWidget* PageOf(CBlockSheetView* pView, const char* pszClass)
{
    for (int i = 0; pView && i < pView->GetPageCount(); ++i)
        if (pView->GetPage(i)->objectName() == QLatin1String(pszClass))
            return pView->GetPage(i);
    ADD_FAILURE() << pszClass;
    return nullptr;
}

inline CBlockSheetView* Sheet(QWidget* pView)
{
    return qobject_cast<CBlockSheetView*>(pView);
}

// One element inserted at the end through Insert and the new-element dialog, its pages filled, and OK.
inline void InsertElement(CVekFrame* pFrame, const char* pszKind, const std::function<void(QWidget*)>& fill)
{
    CVekDoc& doc = *pFrame->GetDocument();
    ASSERT_TRUE(doc.ChangeSelectionToRow(doc.GetRowCount() - 1, false, false));
    AnswerNewType(pFrame, pszKind);
    pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(pFrame->IsShowingElementView()) << pszKind;
    QWidget* pView = pFrame->GetElementView() ? static_cast<QWidget*>(pFrame->GetElementView())
                                              : pFrame->findChild<CBlockFormView*>();
    fill(pView);
    auto* pOk = pView ? pView->findChild<QPushButton*>(QStringLiteral("1")) : nullptr;
    ASSERT_NE(pOk, nullptr) << pszKind;
    Click(pOk);
    VEK_WAIT_TRUE(!pFrame->IsShowingElementView())
        << pszKind << ": " << (g_pPrompt ? g_pPrompt->All().toStdString() : std::string());
}

// The data page: text, variable and response type.
inline void FillQuestion(QWidget* pView, const QString& strText, const QString& strVar, int iType)
{
    QWidget* pPage = PageOf(Sheet(pView), "CPageData");
    ASSERT_NE(pPage, nullptr);
    Type(Find<QTextEdit>(pPage, "Text of Question:"), strText);
    Type(Find<QLineEdit>(pPage, "Variable Name:"), strVar);
    auto* pType = Find<QComboBox>(pPage, "Response Type:");
    ASSERT_NE(pType, nullptr);
    pType->setCurrentIndex(iType);
    emit pType->activated(iType);
}

// File > New in a designer started afresh, the new specification named in its dialog: its window.
inline void NewSpecification(std::unique_ptr<CVekApp>& pApp, const QString& strPath, CVekFrame*& pFrame)
{
    pApp = std::make_unique<CVekApp>();
    ASSERT_TRUE(pApp->InitInstance({}, false));
    CMainFrame* pMain = pApp->GetFrame();
    AnswerFileDialog(pMain, strPath);
    vektest::FindAction(pMain->GetEmptyMenu(), ID_FILE_NEW)->trigger();
    VEK_WAIT_TRUE(pMain->GetDocFrames().size() == 1)
        << (g_pPrompt ? g_pPrompt->All().toStdString() : std::string());
    pFrame = pMain->GetActiveDocFrame();
    ASSERT_NE(pFrame, nullptr);
}

// A test of the author's windows: the element pages installed, a profile of its own in a temporary folder,
// English as the user's language, and every question answered Yes and recorded; a program the windows start
// is only recorded.
class AuthorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        g_pPrompt = &m_prompt;
        InstallElementPages();
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
    }
    void TearDown() override
    {
        g_pPrompt = nullptr;
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    QString Path(const char* pszName) const { return m_dir.filePath(QString::fromLatin1(pszName)); }

    QTemporaryDir m_dir;
    platform::locale::ScopedUserDefaultLcid m_lcid { 0x0409 };
    YesPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    platform::FakeShell m_shell;
    platform::ScopedShell m_scopedShell { &m_shell };
};

} // namespace authortest

// The designer as its user starts it, with the element pages, the product and the preview commands, over a
// saved specification the test writes: a table of two categories with a question inside it, and a question
// outside. File dialogs, message boxes and the shell are answered by the test.
#pragma once

#include "common/Block.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/VekDocRows.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/PageInstall.h"
#include "designer/preview/ui/PreviewInstall.h"
#include "designer/products/ui/ProductInstall.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "testsupport/CommandWalk.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vekmenu {

inline constexpr DWORD kEnglish = 0x0409;

// vek whose file dialogs are answered (Cancel) by the test and counted.
class TestVekApp : public CVekApp
{
public:
    int nAsked = 0;

protected:
    QString ChooseNewFile() override
    {
        ++nAsked;
        return {};
    }
    QString ChooseOpenFile() override
    {
        ++nAsked;
        return {};
    }
};

// Stores a data element at the active row.
inline void StoreQuestion(CVekDoc& doc, const QString& strVar, const QString& strText, bool bInTable)
{
    std::unique_ptr<CElementItems> pItems = doc.NewElementItems(ITEM_DATA, bInTable);
    ASSERT_NE(pItems, nullptr);
    SelectLanguage(pItems.get(), kEnglish);
    auto& data = dynamic_cast<CDataItems&>(*pItems);
    data.m_strVarName = strVar;
    data.m_iRespType = RT_NUMBER;
    for (QString& s : data.m_arrTexts)
        s = strText;
    data.GetResponseItems();
    ASSERT_TRUE(doc.WriteElement(pItems.get()));
}

// Row 0 the table "Family" (categories M Mother, F Father) over row 1, the question AGE&C;
// row 2 the question COUNT outside the table, row 3 a comment.
inline void WriteSampleSpec(const QString& strPath)
{
    TestVekApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    ASSERT_TRUE(app.NewFile(strPath));
    CVekFrame* pFrame = app.GetFrame()->GetActiveDocFrame();
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();
    doc.GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("COUNT"));

    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_DATA));
    StoreQuestion(doc, QStringLiteral("COUNT"), QStringLiteral("How many live here?"), false);
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_DATA));
    StoreQuestion(doc, QStringLiteral("AGE&C"), QStringLiteral("&TXT: age?"), false);
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_TABLE));
    std::unique_ptr<CElementItems> pTable = doc.NewElementItems(ITEM_TABLE, false);
    auto* p = static_cast<CTableItems*>(pTable.get());
    SelectLanguage(p, kEnglish);
    for (const auto& [chSuffix, strText] : { std::pair { 'M', "Mother" }, std::pair { 'F', "Father" } }) {
        CTableItem cat;
        cat.Init(1);
        cat.m_chSuffix = QLatin1Char(chSuffix);
        cat.m_arrLang[0].strText = QString::fromLatin1(strText);
        p->m_arrItems.push_back(cat);
    }
    p->m_nElements = 1;
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    ASSERT_TRUE(p->PackData(&block));
    doc.SetTitle(QStringLiteral("Family"));
    ASSERT_TRUE(doc.PutData(&block));
    ASSERT_TRUE(doc.ChangeSelectionToRow(3, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_COMMENT));
    std::unique_ptr<CElementItems> pComment = doc.ReadElement(3);
    ASSERT_NE(pComment, nullptr);
    dynamic_cast<CCommItems&>(*pComment).m_strDescription = QStringLiteral("Asked of every household");
    ASSERT_TRUE(doc.WriteElement(pComment.get()));
    // The question takes its place in the table as one inserted there would.
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, false, false));
    StoreQuestion(doc, QStringLiteral("AGE&C"), QStringLiteral("&TXT: age?"), true);
    // The table's row header carries its range into the file.
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    doc.SetDataWord(0, 1, ROW_IN_TABLE);
    ASSERT_TRUE(doc.PutData(&block));
    ASSERT_TRUE(doc.IsInTable(1));
    ASSERT_FALSE(doc.IsInTable(2));
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(doc.DoSave(strPath));
}

class VekMenuTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstallElementPages();
        InstallProductCommands();
        // No preview library where they are looked for: Run Preview says so.
        InstallPreviewCommands({ QStringLiteral("/nonexistent-vek-preview") });
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_strSpec = m_dir.filePath(QStringLiteral("sample.VEK"));
        WriteSampleSpec(m_strSpec);
    }
    void TearDown() override
    {
        m_pApp.reset();
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    // vek shown at a user's size with strPath open (the sample when empty), its window active.
    CVekFrame* Start(const QString& strPath = QString())
    {
        m_pApp = std::make_unique<TestVekApp>();
        EXPECT_TRUE(m_pApp->InitInstance({}, false));
        m_pMain = m_pApp->GetFrame();
        m_pMain->resize(1100, 800);
        m_pMain->show();
        EXPECT_TRUE(m_pApp->OpenDocumentFile(strPath.isEmpty() ? m_strSpec : strPath));
        CVekFrame* pFrame = m_pMain->GetActiveDocFrame();
        m_pMain->OnIdleUpdateCmdUI();
        return pFrame;
    }
    QAction* Action(UINT nID)
    {
        m_pMain->OnIdleUpdateCmdUI();
        return vektest::FindAction(m_pMain->GetDocumentMenu(), nID);
    }
    // Triggers nID's menu item, which must be enabled, and lets posted commands run.
    void Trigger(UINT nID)
    {
        QAction* p = Action(nID);
        ASSERT_NE(p, nullptr) << nID;
        ASSERT_TRUE(p->isEnabled()) << nID;
        p->trigger();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
    QString m_strSpec;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    platform::FakeShell m_shell;
    platform::ScopedShell m_scopedShell { &m_shell };
    std::unique_ptr<TestVekApp> m_pApp;
    CMainFrame* m_pMain = nullptr;
};

} // namespace vekmenu

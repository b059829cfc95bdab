// The product commands in the designer's windows and the specification's unsaved state: what a product
// writes back into a saved specification (validation, its folder and file name) is saved with it, so neither
// the next product nor File > Close asks to save; a change of the user's is still asked about.
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/VekDoc.h"
#include "designer/products/ui/ProductInstall.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/FileDialog.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vektest::FindAction;

// One product as the user asks for it: its command, the file name typed in its
// save dialog, the file type picked there (-1: the one offered) and the file made.
struct Product
{
    const char* pszWhat;
    UINT nID;
    const char* pszTyped;
    int nFilter;
    const char* pszFile;
};

const Product kProducts[] = {
    { "codebook", CProductCommands::ID_BUILD_CODEBOOK, "book.RTF", -1, "book.RTF" },
    { "comma-separated codebook with its value labels", CProductCommands::ID_BUILD_CODEBOOK, "table", 1,
        "table.CSV" },
    { "interviewer questionnaire", CProductCommands::ID_BUILD_QX, "paper.RTF", -1, "paper.RTF" },
    { "self-administered questionnaire", CProductCommands::ID_BUILD_SELF, "self.RTF", -1, "self.RTF" },
    { "skip report", CProductCommands::ID_BUILD_SKIP_REPORT, "skips.RTF", -1, "skips.RTF" },
    { "web build", CProductCommands::ID_BUILD_WEB, "web.SQL", -1, "web.SQL" },
    { "change history", CProductCommands::ID_BUILD_HISTORY, "history.RTF", -1, "history.RTF" },
};

class ProductSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_previousMaker = CVekViewTable::SetPageMaker(
            [](const QString& strClass, QWidget* pParent) { return new CBlockPage(0, strClass, pParent); });
        InstallProductCommands();
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_pMain = m_pApp->GetFrame();
        m_pMain->resize(1270, 990);
        m_pMain->show();
    }
    void TearDown() override
    {
        m_pApp.reset();
        CVekFrame::SetProductCommandHooks({});
        CVekViewTable::SetPageMaker(m_previousMaker);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    // A saved specification holding one numeric question, edited twice so the
    // change history has something to show.
    CVekFrame* Spec()
    {
        EXPECT_TRUE(m_pApp->NewFile(m_dir.filePath(QStringLiteral("spec.VEK"))));
        CVekFrame* pFrame = m_pMain->GetActiveDocFrame();
        if (!pFrame)
            return nullptr;
        CVekDoc& doc = *pFrame->GetDocument();
        doc.GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
        EXPECT_TRUE(doc.ChangeSelectionToRow(0, false, false));
        EXPECT_TRUE(doc.InsertAtActive(ITEM_DATA));
        EditQuestion(doc, QStringLiteral("Subject?"));
        EXPECT_TRUE(doc.DoSave(doc.GetPathName()));
        pFrame->RefreshRows();
        return pFrame;
    }
    static void EditQuestion(CVekDoc& doc, const QString& strText)
    {
        std::unique_ptr<CElementItems> pItems = doc.ReadElement(0);
        auto& data = dynamic_cast<CDataItems&>(*pItems);
        data.m_strVarName = QStringLiteral("SUBJECT");
        data.m_iRespType = RT_NUMBER;
        for (QString& s : data.m_arrTexts)
            s = strText;
        data.GetResponseItems();
        doc.SetActiveRow(0);
        EXPECT_TRUE(doc.WriteElement(pItems.get()));
    }

    // Answers the next file dialog (the save-build dialog or a plain one) in the
    // output folder: picks the file type at nFilter with the keyboard, types the name, accepts.
    void AnswerFileDialog(const QString& strName, int nFilter)
    {
        auto* pTimer = new QTimer(m_pMain);
        pTimer->setInterval(20);
        const QString strDir = m_dir.filePath(QStringLiteral("out"));
        QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, strName, nFilter, strDir] {
            auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!pDialog)
                return;
            pTimer->stop();
            pTimer->deleteLater();
            pDialog->setOption(QFileDialog::DontConfirmOverwrite);
            if (nFilter >= 0) {
                auto* pTypes = pDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(pTypes, nullptr);
                pTypes->setFocus();
                QTest::keyClick(pTypes, Qt::Key_Home);
                for (int i = 0; i < nFilter; ++i)
                    QTest::keyClick(pTypes, Qt::Key_Down);
            }
            vektest::ChooseFile(pDialog, QDir(strDir).filePath(strName));
        });
        pTimer->start();
    }

    // Runs the product from the menu as the user does; the product's own
    // questions (open it? warnings?) are answered No.
    void Make(const Product& product)
    {
        m_pMain->OnIdleUpdateCmdUI();
        QAction* pAction = FindAction(m_pMain->GetDocumentMenu(), product.nID);
        ASSERT_NE(pAction, nullptr);
        ASSERT_TRUE(pAction->isEnabled());
        const QString strFile = m_dir.filePath(QStringLiteral("out/") + QLatin1String(product.pszFile));
        AnswerFileDialog(QLatin1String(product.pszTyped), product.nFilter);
        pAction->trigger();
        VEK_WAIT_TRUE(QFileInfo::exists(strFile)) << m_prompt.Texts().join(u'|').toStdString();
    }

    QStringList SaveQuestions() const
    {
        QStringList asked;
        for (const QString& s : m_prompt.Texts())
            if (s.startsWith(QLatin1String("Save changes")))
                asked.append(s);
        return asked;
    }

    QTemporaryDir m_dir;
    platform::locale::ScopedUserDefaultLcid m_lcid { 0x0409 };
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    std::unique_ptr<CVekApp> m_pApp;
    CMainFrame* m_pMain = nullptr;
    CVekViewTable::PageMaker m_previousMaker;
};

} // namespace

TEST_F(ProductSaveTest, ProductAfterProductOnASavedSpecificationAndThenCloseAskNothingAboutSaving)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("out"))));
    CVekFrame* pFrame = Spec();
    ASSERT_NE(pFrame, nullptr);
    CVekDoc* pDoc = pFrame->GetDocument();
    EditQuestion(*pDoc, QStringLiteral("Subject number?"));
    ASSERT_TRUE(pDoc->DoSave(pDoc->GetPathName()));
    ASSERT_FALSE(pDoc->IsValidated());
    ASSERT_FALSE(pDoc->IsModified());

    for (const Product& product : kProducts) {
        SCOPED_TRACE(product.pszWhat);
        m_prompt.Reset();
        Make(product);
        EXPECT_TRUE(SaveQuestions().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_FALSE(pDoc->IsModified());
    }

    m_prompt.Reset();
    FindAction(m_pMain->GetDocumentMenu(), ID_FILE_CLOSE)->trigger();
    VEK_WAIT_EQ(m_pMain->GetDocFrames().size(), 0);
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();

    // What the products wrote back is in the file: it opens validated, with the
    // folder the products were written to.
    ASSERT_TRUE(m_pApp->OpenDocumentFile(m_dir.filePath(QStringLiteral("spec.VEK"))));
    CVekDoc* pReopened = m_pMain->GetActiveDocFrame()->GetDocument();
    EXPECT_TRUE(pReopened->IsValidated());
    CBuildItems* pItems = pReopened->ReadBuildOptions(BUILD_CODEBOOK);
    auto* pCodebook = dynamic_cast<CBuildCodebookItems*>(pItems);
    ASSERT_NE(pCodebook, nullptr);
    EXPECT_EQ(
        QDir::fromNativeSeparators(pCodebook->m_strWord1), m_dir.filePath(QStringLiteral("out")) + u'/');
    EXPECT_EQ(pCodebook->m_nWord1, 1u); // the comma-separated one came last
    pReopened->FreeBuildOptions(pItems);
}

TEST_F(ProductSaveTest, AChangeOfTheUsersBeforeAProductIsStillAskedAboutAtClose)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("out"))));
    for (const Product& product : kProducts) {
        SCOPED_TRACE(product.pszWhat);
        CVekFrame* pFrame = Spec();
        ASSERT_NE(pFrame, nullptr);
        CVekDoc* pDoc = pFrame->GetDocument();
        EditQuestion(*pDoc, QStringLiteral("Subject number?"));
        ASSERT_TRUE(pDoc->IsModified());

        m_prompt.Reset();
        // The web build asks to save first: Cancel keeps the change unsaved and
        // builds nothing.
        if (product.nID == CProductCommands::ID_BUILD_WEB) {
            m_prompt.Answer(platform::Button::Cancel);
            m_pMain->OnIdleUpdateCmdUI();
            FindAction(m_pMain->GetDocumentMenu(), product.nID)->trigger();
            VEK_WAIT_TRUE(!SaveQuestions().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
        } else {
            Make(product);
        }
        EXPECT_TRUE(pDoc->IsModified());

        m_prompt.Reset();
        m_prompt.Answer(platform::Button::No); // the change is dropped
        FindAction(m_pMain->GetDocumentMenu(), ID_FILE_CLOSE)->trigger();
        VEK_WAIT_EQ(m_pMain->GetDocFrames().size(), 0);
        EXPECT_EQ(SaveQuestions().size(), 1) << m_prompt.Texts().join(u'|').toStdString();
        ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("spec.VEK"))));
    }
}

TEST_F(ProductSaveTest, AChangeSavedForTheWebBuildIsAskedOnceAndTheBuildsWriteBacksAreSavedWithIt)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("out"))));
    CVekFrame* pFrame = Spec();
    ASSERT_NE(pFrame, nullptr);
    CVekDoc* pDoc = pFrame->GetDocument();
    EditQuestion(*pDoc, QStringLiteral("Subject number?"));
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Ok); // save the change for the build
    Make(*std::find_if(std::begin(kProducts), std::end(kProducts),
        [](const Product& p) { return p.nID == CProductCommands::ID_BUILD_WEB; }));
    EXPECT_EQ(SaveQuestions().size(), 1) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_FALSE(pDoc->IsModified());

    m_prompt.Reset();
    FindAction(m_pMain->GetDocumentMenu(), ID_FILE_CLOSE)->trigger();
    VEK_WAIT_EQ(m_pMain->GetDocFrames().size(), 0);
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
}

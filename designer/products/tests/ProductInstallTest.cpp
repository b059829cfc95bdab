// Tests of the product commands in the designer's document windows: the hooks InstallProductCommands gives
// them enable Build > Codebook and Build > Skip Report once the specification has an element.
#include "designer/products/ui/ProductInstall.h"

#include "designer/model/VekDoc.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Profile and machine settings are redirected into the temporary folder. Pages are made as
// CBlockPage while the test runs, and InstallProductCommands is called before the app is created;
// TearDown undoes each of these.
class ProductInstallTest : public ::testing::Test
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
    }
    void TearDown() override
    {
        // The app is destroyed first, before the hooks, page maker and profile it used are reset.
        m_pApp.reset();
        CVekFrame::SetProductCommandHooks({});
        CVekViewTable::SetPageMaker(m_previousMaker);
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    // Runs the frame's update handler for one command id. The check on m_bHandled makes a command
    // with no hook fail the test instead of simply reading as disabled.
    static bool Enabled(CVekFrame* pFrame, UINT nID)
    {
        CVekCmdUI ui(nID, -1, -1, -1);
        pFrame->OnUpdateCmdUI(ui);
        EXPECT_TRUE(ui.m_bHandled) << nID;
        return ui.m_bEnabled;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CVekApp> m_pApp;
    CVekViewTable::PageMaker m_previousMaker;
};

constexpr UINT kProducts[] = { CProductCommands::ID_BUILD_CODEBOOK, CProductCommands::ID_BUILD_SKIP_REPORT,
    CProductCommands::ID_BUILD_QX, CProductCommands::ID_BUILD_SELF };

TEST_F(ProductInstallTest, CommandsAreOfferedOnceTheSpecificationHasAnElement)
{
    ASSERT_TRUE(m_pApp->NewFile(m_dir.filePath(QStringLiteral("products.VEK"))));
    CVekFrame* pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
    ASSERT_NE(pFrame, nullptr);
    for (const UINT nID : kProducts)
        EXPECT_FALSE(Enabled(pFrame, nID)) << nID;
    CVekDoc& doc = *pFrame->GetDocument();
    // A new specification disables all four products. Inserting one ITEM_INFO element at row 0
    // enables them all.
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_INFO));
    for (const UINT nID : kProducts)
        EXPECT_TRUE(Enabled(pFrame, nID)) << nID;
}

TEST_F(ProductInstallTest, TheSaveDialogOfAProductShowsItsFilterAsChoicesNotAsRawText)
{
    ASSERT_TRUE(m_pApp->NewFile(m_dir.filePath(QStringLiteral("filters.VEK"))));
    CVekFrame* pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
    ASSERT_NE(pFrame, nullptr);
    CProductDialogHost host(pFrame);
    QStringList shown;
    // The zero-delay timer fires once the modal QFileDialog opened by AskSaveFile is running. It
    // records the dialog's name filters and rejects it, which is why AskSaveFile returns an empty
    // path.
    QTimer::singleShot(0, [&shown] {
        if (auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = pDialog->nameFilters();
            pDialog->reject();
        }
    });
    const QString strPath = host.AskSaveFile(
        m_dir.filePath(QStringLiteral("history.RTF")), QStringLiteral("History|*.RTF|Text|*.TXT;*.CSV||"), QStringLiteral(".RTF"));
    EXPECT_TRUE(strPath.isEmpty());
    // "History|*.RTF|Text|*.TXT;*.CSV||" becomes one choice per pair: semicolons become spaces
    // inside the parentheses, and "All Files (*)" is appended.
    EXPECT_EQ(shown,
        QStringList({ QStringLiteral("History (*.RTF)"), QStringLiteral("Text (*.TXT *.CSV)"), QStringLiteral("All Files (*)") }));
}

} // namespace

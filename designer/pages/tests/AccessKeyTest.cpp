// A caption's '&' marks its access key only where the caption has a field to take the focus to: without
// one the label draws the ampersand itself. Every caption of the designer's element sheets, option and
// build sheets and dialogs that carries an '&' has that field.
#include "designer/build/BuildSheetPages.h"
#include "designer/model/CardItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/CardDialogs.h"
#include "designer/pages/HistoryDialog.h"
#include "designer/pages/ItemDialogs.h"
#include "designer/pages/NewType.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/tests/PagesWindowFixture.h"
#include "designer/settings/BuildSheet.h"
#include "designer/settings/DlgAudRen.h"
#include "designer/settings/DlgBldCategories.h"
#include "designer/settings/DlgLangs.h"
#include "designer/settings/DlgLanguage.h"
#include "designer/settings/DlgPass.h"
#include "designer/settings/DlgTransCategories.h"
#include "designer/settings/DlgVoice.h"
#include "designer/settings/OptsSheets.h"
#include "designer/shell/FindReplace.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekDialogs.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekViews.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Fixture on a document named "keys.VEK". It gathers every caption found showing its ampersand
// into one list, so the single test reports them all together instead of stopping at the first.
class AccessKeyTest : public PagesWindowFixture
{
protected:
    AccessKeyTest()
        : PagesWindowFixture("keys.VEK")
    {
    }
    void SetUp() override
    {
        // If the base set-up fails fatally, returning here keeps the frame from being shown on a
        // fixture that was only half built.
        PagesWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The main frame is shown before any element sheet is opened through it by the insert
        // command.
        m_pApp->GetFrame()->show();
    }

    // The captions under pRoot that show their '&' as it stands: not hidden, plain text, and no field to
    // take the focus to.
    void Inspect(QWidget* pRoot, const QString& strWhere)
    {
        // findChildren visits every QLabel descendant, not only direct children, so captions
        // nested in pages and group boxes are covered too.
        for (QLabel* p : pRoot->findChildren<QLabel*>()) {
            const QString strText = p->text();
            // A label is passed over when it is hidden, when it has a buddy (its '&' then marks
            // the access key), or when its text holds no '&'.
            if (p->isHidden() || p->buddy() || !strText.contains(QLatin1Char('&')))
                continue;
            // Only a plain-text caption can show a stray mnemonic ampersand. A rich caption is
            // passed over, whether its format is set to rich text or AutoText guesses rich text
            // from the string.
            if (p->textFormat() == Qt::RichText
                || (p->textFormat() == Qt::AutoText && Qt::mightBeRichText(strText)))
                continue;
            // Each caption is recorded as where it was found, a colon and the quoted caption, so
            // the failure message lists one per line.
            m_shown << QStringLiteral("%1: \"%2\"").arg(strWhere, strText);
        }
        // Counts calls, not captions: each window or page state inspected adds one, whether or not
        // anything was found in it.
        ++m_nInspected;
    }

    // Inserts an element of the kind and inspects its sheet; a question's sheet with the pages of every
    // response type.
    void InspectElementSheet(UINT nKind)
    {
        // The kind is stored in the fixture's m_nNextKind before ID_INSERT_ROW is sent, so the
        // insertion that command starts uses this kind.
        m_nNextKind = nKind;
        m_pFrame->OnCommand(ID_INSERT_ROW);
        // The element view appears after the command returns, so the test polls until it shows
        // before reaching for it.
        VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
        CBlockSheetView* pView = m_pFrame->GetElementView();
        const QString strWhere = QStringLiteral("element kind %1").arg(nKind);
        Inspect(pView, strWhere);
        // Only a sheet whose first page has a combo box named "Response Type:" has response types.
        // For every other kind findChild returns null and the loop is skipped.
        if (auto* pType = pView->GetPage(0)->findChild<QComboBox*>(QStringLiteral("Response Type:"))) {
            for (int iType = 0; iType < pType->count(); ++iType) {
                // setCurrentIndex alone does not emit activated, which fires on a user's choice.
                // The signal is emitted by hand so the view swaps in that type's pages, and
                // processEvents lets those pages be built before they are inspected.
                pType->setCurrentIndex(iType);
                emit pType->activated(iType);
                QApplication::processEvents();
                Inspect(pView, strWhere + QStringLiteral(" response type %1").arg(iType));
            }
        }
        // The direct-child button named "2" closes the sheet. Waiting until the view is gone lets
        // the next kind's insert start from the document again.
        QTest::mouseClick(
            pView->findChild<QPushButton*>(QStringLiteral("2"), Qt::FindDirectChildrenOnly), Qt::LeftButton);
        VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView());
    }

    QStringList m_shown; // the captions that show their ampersand, with where they are
    // Number of Inspect calls. The test demands more than 60, so a run that inspected almost
    // nothing cannot pass.
    int m_nInspected = 0;
};

} // namespace

TEST_F(AccessKeyTest, NoCaptionOfTheDesignersSheetsAndDialogsShowsAnAmpersand)
{
    // The document's LCID is read once and handed to each dialog that takes one.
    const DWORD dwLCID = Doc().GetLCID();
    // Stand-alone items for the item dialogs: the code and check items get one language, and the
    // table category is initialised with 1.
    CCardItems card;
    card.m_strName = QStringLiteral("Agree");
    CCodeItem code;
    code.SetLanguageCount(1);
    CCheckItem check;
    check.SetLanguageCount(1);
    CTableItem category;
    category.Init(1);
    using Make = std::function<std::unique_ptr<QWidget>()>;
    // Each window is built only when its factory is called in the loop below. The [&] factories
    // capture the items above by reference, and those items live for the whole test.
    const std::vector<std::pair<QString, Make>> windows = {
        { QStringLiteral("interview options"),
            [&] { return std::make_unique<COptsIntvSheet>(&Doc().GetOptions()); } },
        { QStringLiteral("data options"),
            [&] { return std::make_unique<COptsDataSheet>(&Doc().GetOptions(), dwLCID); } },
        { QStringLiteral("product options"),
            [&] { return std::make_unique<COptsProdSheet>(&Doc().GetOptions()); } },
        { QStringLiteral("find"),
            [] { return std::make_unique<CFindTextDlg>(QString(), QString(), 0, QApplication::font()); } },
        { QStringLiteral("go to"), [] { return std::make_unique<CDlgGoTo>(1, 3); } },
        { QStringLiteral("languages"), [&] { return std::make_unique<CDlgLangs>(&Doc()); } },
        { QStringLiteral("new language"), [] { return std::make_unique<CDlgNewLang>(); } },
        { QStringLiteral("fonts"),
            [&] {
                auto p = std::make_unique<CDlgFonts>();
                p->SetItems(&Doc());
                return p;
            } },
        { QStringLiteral("properties"), [] { return std::make_unique<CDlgProps>(); } },
        { QStringLiteral("global"), [] { return std::make_unique<CDlgGlobal>(); } },
        { QStringLiteral("add password"), [] { return std::make_unique<CDlgPassAdd>(); } },
        { QStringLiteral("change password"), [] { return std::make_unique<CDlgPassModify>(); } },
        { QStringLiteral("delete password"), [] { return std::make_unique<CDlgPassDel>(); } },
        { QStringLiteral("voice"), [] { return std::make_unique<CDlgVoice>(); } },
        { QStringLiteral("audio renaming"), [] { return std::make_unique<CDlgAudRen>(); } },
        { QStringLiteral("translation categories"), [] { return std::make_unique<CDlgTransCategories>(); } },
        { QStringLiteral("card"), [&] { return std::make_unique<CDlgCard>(card, dwLCID); } },
        { QStringLiteral("cards"), [&] { return std::make_unique<CDlgCards>(Doc(), dwLCID); } },
        { QStringLiteral("response card"), [&] { return std::make_unique<CDlgRespCard>(Doc(), QString()); } },
        { QStringLiteral("table categories"),
            [&] {
                return std::make_unique<CTableHelper>(std::vector<CTableItem> { category }, [](QChar) {});
            } },
        { QStringLiteral("new element"), [] { return std::make_unique<CNewType>(); } },
        { QStringLiteral("code"), [&] { return std::make_unique<CDlgCode>(code, 0); } },
        { QStringLiteral("check"), [&] { return std::make_unique<CDlgCheck>(check, 0); } },
        { QStringLiteral("rank"), [&] { return std::make_unique<CDlgRank>(check, 0); } },
        { QStringLiteral("scale"), [&] { return std::make_unique<CDlgScale>(code, 0); } },
        { QStringLiteral("table category"), [&] { return std::make_unique<CDlgTableCat>(category, 0); } },
        { QStringLiteral("history"), [] { return std::make_unique<CDlgHistory>(); } },
    };
    for (const auto& [strName, make] : windows) {
        // Each window is destroyed at the end of its own iteration, before the next one is made. A
        // null result fails the test with that window's name.
        std::unique_ptr<QWidget> p = make();
        ASSERT_NE(p, nullptr) << strName.toStdString();
        Inspect(p.get(), strName);
    }

    // Every product's build sheet, and every page of Options > Build.
    for (UINT nMode : { BUILD_CAPI, BUILD_ACASI, BUILD_PAPER_INTERVIEWER, BUILD_DATAENTRY, BUILD_WEB }) {
        // Build options are read per mode and must be handed back through FreeBuildOptions.
        CBuildItems* pItems = Doc().ReadBuildOptions(nMode);
        ASSERT_NE(pItems, nullptr);
        {
            // The inner braces destroy the sheet before FreeBuildOptions releases the items it was
            // built on.
            CBuildSheet sheet(nMode, pItems, &Doc());
            Inspect(&sheet, QStringLiteral("build %1").arg(nMode));
        }
        Doc().FreeBuildOptions(pItems);
    }
    // One Options > Build dialog is reused for every page. SelectPage switches it to each
    // product's page, and a false return fails the test, since a listed page the dialog cannot
    // select would otherwise go uninspected.
    CDlgBldCategories categories;
    categories.SetItems(&Doc(), dwLCID);
    for (const CBuildSheetPages::Product& product : CBuildSheetPages::Products()) {
        for (const CBuildSheetPages::Page& page : CBuildSheetPages::Pages(product.nMode)) {
            ASSERT_TRUE(categories.SelectPage(
                QString::fromLatin1(product.pszName), QString::fromLatin1(page.pszTitle)));
            Inspect(&categories,
                QStringLiteral("Options > Build %1 %2")
                    .arg(QString::fromLatin1(product.pszName), QString::fromLatin1(page.pszTitle)));
        }
    }

    // The sheet of every kind of element, a question's with every response type.
    for (UINT nKind = ITEM_DATA; nKind <= ITEM_REPORT; ++nKind)
        InspectElementSheet(nKind);

    // A lower bound on inspections catches a run that stopped early, such as an element loop that
    // reached only a few kinds.
    EXPECT_GT(m_nInspected, 60);
    // Joined one per line, the offenders become the failure message.
    EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join(u'\n').toStdString();
}

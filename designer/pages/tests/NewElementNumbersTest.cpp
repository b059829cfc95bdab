// Questions a new user makes through Insert, the new-element dialog and the data page count on: each takes
// the next question number after the options' prefix, so the variable names the default pattern makes of them
// differ and the specification validates.
#include "designer/build/Validator.h"
#include "designer/model/DataItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/NewType.h"
#include "designer/pages/PageBase.h"
#include "designer/pages/PageInstall.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Accepts the next new-element dialog as it opens: "Data" chosen, as it offers it.
void AcceptNewTypeAsOffered(QObject* pOwner, bool* pbDataOffered)
{
    // A 20 ms polling timer, parented to pOwner so it is destroyed with the owner if no dialog
    // ever opens. It must be armed before the command that opens the modal dialog, because that
    // command blocks inside the dialog's event loop.
    auto* pTimer = new QTimer(pOwner);
    pTimer->setInterval(20);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, pbDataOffered] {
        auto* p = qobject_cast<CNewType*>(QApplication::activeModalWidget());
        // Until the new-element dialog is the active modal widget, each tick does nothing.
        if (!p)
            return;
        // Stopped and scheduled for deletion, so the dialog is answered only once.
        pTimer->stop();
        pTimer->deleteLater();
        auto* pData = p->findChild<QRadioButton*>(QStringLiteral("Data"));
        *pbDataOffered = pData && pData->isChecked();
        // OK is clicked with whatever choice the dialog came up with.
        p->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    pTimer->start();
}

// Fixture that builds its own application on "numbers.VEK", with profile files kept in a temporary
// directory.
class NewElementNumbersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both profile paths point into the temporary directory for the test's life; TearDown
        // clears them.
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        // The element pages are installed before the application is made.
        InstallElementPages();
        m_pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        ASSERT_TRUE(m_pApp->NewFile(m_dir.filePath(QStringLiteral("numbers.VEK"))));
        m_pFrame = m_pApp->GetFrame()->GetActiveDocFrame();
        ASSERT_NE(m_pFrame, nullptr);
    }
    void TearDown() override
    {
        // The application is destroyed first, while the profile paths still point into the
        // temporary directory.
        m_pApp.reset();
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    // Returns the page named CPageData in the open element view, or null if no view is open or it
    // has no such page.
    QWidget* DataPage()
    {
        CBlockSheetView* pView = m_pFrame->GetElementView();
        for (int i = 0; pView && i < pView->GetPageCount(); ++i) {
            if (pView->GetPage(i)->objectName() == QLatin1String("CPageData"))
                return pView->GetPage(i);
        }
        return nullptr;
    }
    // A question inserted at the end, its text typed and everything else left as the page offers it.
    void InsertQuestion(const QString& strText)
    {
        CVekDoc& doc = *m_pFrame->GetDocument();
        // Selecting the last row makes the insert land at the end of the document.
        ASSERT_TRUE(doc.ChangeSelectionToRow(doc.GetRowCount() - 1, false, false));
        bool bDataOffered = false;
        // Armed before ID_INSERT_ROW, which opens the modal dialog and returns only once that
        // dialog is closed.
        AcceptNewTypeAsOffered(m_pFrame, &bDataOffered);
        m_pFrame->OnCommand(ID_INSERT_ROW);
        VEK_WAIT_TRUE(m_pFrame->IsShowingElementView());
        EXPECT_TRUE(bDataOffered);
        QWidget* pPage = DataPage();
        ASSERT_NE(pPage, nullptr);
        auto* pIncrement = pPage->findChild<QCheckBox*>(QStringLiteral("Increment Question Number Integer"));
        ASSERT_NE(pIncrement, nullptr);
        // The increment box must come checked, so numbering advances without the user touching it.
        EXPECT_TRUE(pIncrement->isChecked());
        pPage->findChild<CRichField*>(QStringLiteral("Text of Question:"))->setPlainText(strText);
        // Button "1" confirms the element. If the page refuses, the view stays open and the wait
        // fails, reporting the prompt's texts.
        QTest::mouseClick(
            m_pFrame->GetElementView()->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        VEK_WAIT_TRUE(!m_pFrame->IsShowingElementView()) << m_prompt.Texts().join(u'|').toStdString();
    }

    QTemporaryDir m_dir;
    // Every prompt goes to the scripted prompt for the fixture's life, so no message box can block
    // the run.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    std::unique_ptr<CVekApp> m_pApp;
    CVekFrame* m_pFrame = nullptr;
};

TEST_F(NewElementNumbersTest, QuestionsMadeOnThePagesAreNumberedInSequence)
{
    CVekDoc& doc = *m_pFrame->GetDocument();
    // The prefix "H" is what makes the question numbers H1, H2 and H3 expected below.
    doc.GetOptions().SetString(OPT_QNUM_PREFIX, QStringLiteral("H"));
    // No question is the Subject ID here: without one that is a warning, not an error.
    doc.GetOptions().SetString(OPT_SUBJECT_VAR, QString());
    for (const char* pszText : { "First?", "Second?", "Third?" })
        ASSERT_NO_FATAL_FAILURE(InsertQuestion(QString::fromLatin1(pszText)));
    ASSERT_EQ(doc.GetElementCount(), 3u);

    // Validation over the whole specification, with every error message collected for the failure
    // output.
    CVekValidator validator(doc);
    validator.Validate(doc.GetLCID(), 0, false);
    QStringList errors;
    for (int i = 0; i < validator.GetErrorList().GetCount(); ++i)
        errors << validator.GetErrorList().Message(i);
    EXPECT_EQ(validator.GetErrorCount(), 0u) << errors.join(u'|').toStdString();
    QStringList numbers;
    QStringList names;
    const CVarDict& dict = doc.GetDictionary();
    // Only dictionary entries whose element is of type ITEM_DATA are compared; null entries are
    // skipped.
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        const CVarItems* pVar = dict.GetVar(static_cast<int>(i));
        if (pVar && doc.GetType(pVar->m_nElem) == ITEM_DATA) {
            numbers << pVar->m_strQNum;
            names << pVar->m_strName;
        }
    }
    EXPECT_EQ(numbers, (QStringList { QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3") }));
    // Each name is "V" followed by the question number (H2 gives VH2), so distinct numbers give
    // distinct names.
    EXPECT_EQ(names, (QStringList { QStringLiteral("VH1"), QStringLiteral("VH2"), QStringLiteral("VH3") }));
}

} // namespace

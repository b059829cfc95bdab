// The list commands driven through hux's real main window, offscreen: Delete through the menu with the
// name and reason dialogs answered, a value corrected through the details sheet and the value dialog, the
// corrections-log report, and the list printed to PDF and read back with pdftotext.
#include "warehouse/ui/AuditDialogs.h"
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/tests/NewFileApp.h"
#include "warehouse/ui/IntListModel.h"
#include "warehouse/ui/IntSheet.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"

#include "common/AuditTrail.h"
#include "common/BlockArray.h"
#include "common/VekIntData.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/IntCommands.h"
#include "warehouse/WhDoc.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TestApp = huxtest::NewFileApp;

// Answers whatever modal dialog the program opens, by its kind, until stopped.
class DialogAnswerer
{
public:
    // Polls every 20 ms for a modal widget. The program's modal loops process events, so the timer
    // fires while the program waits inside a dialog. It keeps answering until the answerer is
    // destroyed.
    DialogAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(20);
    }

    // Typed into the name dialog's first line edit.
    QString strName = QStringLiteral("tester");
    // Used both for the reason dialog and for the reason field of the value dialog.
    QString strReason = QStringLiteral("wrong file");
    // Selects the row of the values list whose item holds this number under Qt::UserRole.
    UINT nEditVar = 2;
    // Typed into the code field when typeValue is empty.
    QString strCode = QStringLiteral("55");
    // How the value dialog is answered before OK; by default its code is replaced by strCode.
    std::function<void(CDlgVal*)> typeValue;
    // Escape is pressed on the sheet once a value has changed; whether it then stayed open.
    bool bEscapeSheet = false;
    bool bOpenAfterEscape = false;
    // The kinds of dialogs answered, in order, which the tests compare or count.
    QStringList seen;

private:
    void Answer()
    {
        QWidget* pModal = QApplication::activeModalWidget();
        // A dialog already answered is skipped, so a tick that comes before it has gone does not
        // answer it twice. The sheet sets m_pLast only when it is finally accepted, because it has
        // to be visited on several ticks.
        if (!pModal || pModal == m_pLast)
            return;
        if (auto* pName = qobject_cast<CDlgAuditName*>(pModal)) {
            m_pLast = pModal;
            seen.append(QStringLiteral("name"));
            // findChild returns the dialog's first line edit, which is assumed here to be the name
            // field.
            pName->findChild<QLineEdit*>()->setText(strName);
            pName->accept();
        } else if (auto* pReason = qobject_cast<CDlgAuditReason*>(pModal)) {
            m_pLast = pModal;
            seen.append(QStringLiteral("reason"));
            pReason->findChild<QPlainTextEdit*>()->setPlainText(strReason);
            pReason->accept();
        } else if (auto* pVal = qobject_cast<CDlgVal*>(pModal)) {
            m_pLast = pModal;
            seen.append(QStringLiteral("value"));
            if (typeValue) {
                typeValue(pVal);
            } else {
                pVal->CodeEdit()->clear();
                // keyClicks sends real keystrokes, so the field's own key handling runs, unlike a
                // plain setText.
                QTest::keyClicks(pVal->CodeEdit(), strCode);
            }
            // The reason is filled on every answer, including those made through typeValue.
            pVal->ReasonEdit()->setText(strReason);
            pVal->accept();
        } else if (auto* pSheet = qobject_cast<CIntSheet*>(pModal)) {
            // Appended on each tick the sheet is on top, so "sheet" can appear several times in
            // seen. The tests therefore count "value" entries instead.
            seen.append(QStringLiteral("sheet"));
            if (!m_bSheetEdited) {
                m_bSheetEdited = true;
                QTreeWidget* pList = pSheet->GetValsPage()->GetList();
                // If no row holds nEditVar, no row is selected and EditCurrent works on whatever
                // row is current.
                for (int r = 0; r < pList->topLevelItemCount(); ++r) {
                    if (pList->topLevelItem(r)->data(0, Qt::UserRole).toUInt() == nEditVar)
                        pList->setCurrentItem(pList->topLevelItem(r));
                }
                // Opens the value dialog, which the next ticks answer.
                QTimer::singleShot(0, pSheet, [pSheet] { pSheet->GetValsPage()->EditCurrent(); });
            } else if (bEscapeSheet && !m_bEscaped) {
                // Sent to the sheet itself; the next tick finds it open, or not.
                m_bEscaped = true;
                // Escape goes to the sheet widget itself. If it closes the sheet, no later tick
                // finds the sheet, so bOpenAfterEscape stays false.
                QTest::keyClick(pSheet, Qt::Key_Escape);
            } else {
                // Reached on the tick after Escape, or on the second sheet tick when bEscapeSheet
                // is off. In that second case m_bEscaped is false, so the result is false.
                bOpenAfterEscape = m_bEscaped && pSheet->isVisible();
                m_pLast = pModal;
                pSheet->accept();
            }
        }
    }

    QTimer m_timer;
    QWidget* m_pLast = nullptr;
    bool m_bSheetEdited = false;
    bool m_bEscaped = false;
};

// Same warehouse set-up as the fit-screen fixture, but the frame is not sized or shown. The user
// is left empty so the commands ask for a name.
class IntCommandsUi : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString src = m_dir.filePath(QStringLiteral("SITE.ARN"));
        ASSERT_TRUE(vektest::WriteFile(src, intdoctest::MakeFile(3, 4)));
        m_pApp = std::make_unique<TestApp>();
        ASSERT_TRUE(m_pApp->InitInstance({}, false));
        m_pApp->strNewFile = m_dir.filePath(QStringLiteral("STUDY.HOB"));
        m_pApp->OnCommand(ID_NEW_WAREHOUSE);
        m_pWh = m_pApp->GetWarehouse();
        ASSERT_NE(m_pWh, nullptr);
        CDocFrame* pSource = m_pApp->OpenDocument(src, HuxTemplate::Source);
        ASSERT_NE(pSource, nullptr);
        pSource->GetView()->selectAll();
        pSource->GetView()->Transfer(m_pWh);
        ASSERT_EQ(m_pWh->GetIntCount(), 3u);
        m_pView = m_pApp->FrameOf(m_pWh)->GetView();
        CDocFrame* pFrame = m_pApp->FrameOf(m_pWh);
        pFrame->mdiArea()->setActiveSubWindow(pFrame);
        // An empty user is why Delete brings up the name dialog in the first test.
        HuxCommands().SetUser(QString());
    }
    void TearDown() override
    {
        // Uninstalls the save chooser, since its lambda captures locals of the test that set it.
        SetHuxSaveChooser(nullptr);
        m_pApp.reset();
    }
    // Runs a menu command the way a click does: the state pass first, then the action.
    bool Trigger(UINT nID)
    {
        // The state pass runs first, so isEnabled reflects the current selection. The function
        // returns false for a missing or disabled action, which lets tests assert that a command
        // is not offered.
        m_pApp->GetMainFrame()->UpdateCommands();
        QAction* pAction = m_pApp->GetMainFrame()->FindAction(nID);
        if (!pAction || !pAction->isEnabled())
            return false;
        pAction->trigger();
        return true;
    }
    std::vector<CAuditRecord> Records()
    {
        std::vector<CAuditRecord> out;
        for (int i = 0; i < m_pWh->GetAuditTrail().GetCount(); ++i) {
            // Indexes for which CopyRecord yields nothing are left out, so the vector can be
            // shorter than GetCount.
            if (auto p = m_pWh->GetAuditTrail().CopyRecord(i))
                out.push_back(*p);
        }
        return out;
    }

    QTemporaryDir m_dir;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
    std::unique_ptr<TestApp> m_pApp;
    CWhDoc* m_pWh = nullptr;
    CIntView* m_pView = nullptr;
};

TEST_F(IntCommandsUi, DeleteFromTheMenuAsksNameAndReasonOnceAndMarksEveryRow)
{
    DialogAnswerer answerer;
    m_pView->selectAll();
    // With nothing deleted yet, Undelete is not offered.
    EXPECT_FALSE(Trigger(INTCMD_UNDELETE));
    ASSERT_TRUE(Trigger(INTCMD_DELETE));
    // Three rows are deleted, yet the name and the reason are asked once each.
    EXPECT_EQ(answerer.seen, QStringList({ QStringLiteral("name"), QStringLiteral("reason") }));
    const auto records = Records();
    // One audit record per deleted interview, each carrying the answered reason and name.
    ASSERT_EQ(records.size(), 3u);
    for (const CAuditRecord& r : records) {
        EXPECT_EQ(r.m_wFlags, AUDIT_DELETED);
        EXPECT_EQ(r.m_strReason, QStringLiteral("wrong file"));
        EXPECT_EQ(r.m_strOperator, QStringLiteral("tester"));
    }
    CIntListModel* pModel = m_pView->GetModel();
    for (int r = 0; r < pModel->rowCount(); ++r) {
        EXPECT_TRUE(pModel->data(pModel->index(r, INTCOL_STATUS), Qt::DisplayRole)
                        .toString()
                        .startsWith(QStringLiteral("Deleted")));
        EXPECT_FALSE(pModel->data(pModel->index(r, INTCOL_DATE_OUT), Qt::DisplayRole).toString().isEmpty());
    }
    // Now only Undelete is offered, and the Delete key undeletes.
    EXPECT_FALSE(Trigger(INTCMD_DELETE));
    // With every row deleted, the Delete key undeletes: the delete count drops to 0 and the newest
    // record is an undelete.
    QTest::keyClick(m_pView, Qt::Key_Delete);
    EXPECT_EQ(m_pWh->GetDelCount(), 0u);
    EXPECT_EQ(Records().back().m_wFlags, AUDIT_UNDELETED);
}

// A save that removes a deleted interview from the file numbers the others anew: the list then shows
// the interviews the file holds, each row naming the interview its commands act on.
TEST_F(IntCommandsUi, ASaveThatRemovesADeletedInterviewListsTheRest)
{
    // With no reason required, a user already set and m_nThreshold at 0, delete and save run
    // without any dialog. The save then drops the deleted interview, taking the count from 3 to 2.
    m_pWh->m_bReasonDelReq = false;
    HuxCommands().SetUser(QStringLiteral("tester"));
    m_pWh->m_nThreshold = 0;
    m_pView->SelectEntries({ 0 });
    ASSERT_TRUE(Trigger(INTCMD_DELETE));
    CIntListModel* pModel = m_pView->GetModel();
    // Deleting only marks the row, so the list still has three rows before the save.
    ASSERT_EQ(pModel->rowCount(), 3);
    ASSERT_TRUE(Trigger(ID_FILE_SAVE));
    ASSERT_EQ(m_pWh->GetIntCount(), 2u);
    ASSERT_EQ(pModel->rowCount(), 2);
    for (int r = 0; r < pModel->rowCount(); ++r) {
        // EntryRole gives the interview index a row acts on. Each one must be below the new count
        // and match its row's subject text, so no row keeps an index from before the save.
        const UINT nEntry = pModel->data(pModel->index(r, 0), CIntListModel::EntryRole).toUInt();
        ASSERT_LT(nEntry, m_pWh->GetIntCount());
        EXPECT_EQ(pModel->data(pModel->index(r, INTCOL_SUBJECT), Qt::DisplayRole).toString(),
            m_pWh->IdentifierText(nEntry));
        EXPECT_FALSE(pModel->data(pModel->index(r, INTCOL_STATUS), Qt::DisplayRole)
                         .toString()
                         .startsWith(QStringLiteral("Deleted")));
    }
}

TEST_F(IntCommandsUi, EditDetailsCorrectsAValueThroughTheSheetAndTheValueDialog)
{
    DialogAnswerer answerer;
    m_pView->SelectEntries({ 1 });
    ASSERT_TRUE(Trigger(INTCMD_EDIT_DETAILS));
    // The sheet shows on several ticks, so only the value dialog is counted. The joined list is
    // printed if the count is wrong.
    EXPECT_EQ(answerer.seen.count(QStringLiteral("value")), 1) << answerer.seen.join(u',').toStdString();
    EXPECT_EQ(m_pWh->GetInterview(1)->GetVarData(2)->m_strDisp, QStringLiteral("55"));
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_wFlags, AUDIT_MODIFIED);
    // The old value is the generated value of interview 1, variable 2, written as a number.
    EXPECT_EQ(records[0].m_strOldValue, QString::number(intdoctest::ValueOf(1, 2)));
    EXPECT_EQ(records[0].m_strNewValue, QStringLiteral("55"));

    // The corrections-log report through its command, declining to open it.
    const QString report = m_dir.filePath(QStringLiteral("log.RTF"));
    // The chooser hands back a fixed path, and No answers the question of opening the finished
    // report.
    SetHuxSaveChooser([&](const QString&, const QString&, const QString&) { return report; });
    m_prompt.Answer(platform::Button::No);
    ASSERT_TRUE(Trigger(INTCMD_BUILD_REPORT));
    const QString text
        = QString::fromUtf8(vektest::RunTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), report }));
    EXPECT_TRUE(text.contains(QStringLiteral("To: 55"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Reason: wrong file"))) << text.toStdString();
}

// Escape on the sheet after a correction does what its greyed Cancel does: nothing. The correction
// stays and is written, with its log record, when the sheet closes with OK.
TEST_F(IntCommandsUi, EscapeOnTheSheetAfterACorrectionKeepsItOpenAndTheCorrection)
{
    DialogAnswerer answerer;
    // The answerer presses Escape on the sheet after the value dialog, then accepts the sheet on
    // the next tick.
    answerer.bEscapeSheet = true;
    m_pView->SelectEntries({ 1 });
    ASSERT_TRUE(Trigger(INTCMD_EDIT_DETAILS));
    EXPECT_EQ(answerer.seen.count(QStringLiteral("value")), 1) << answerer.seen.join(u',').toStdString();
    // True only if the sheet was still the active modal widget on the tick after Escape.
    EXPECT_TRUE(answerer.bOpenAfterEscape);
    EXPECT_EQ(m_pWh->GetInterview(1)->GetVarData(2)->m_strDisp, QStringLiteral("55"));
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_strNewValue, QStringLiteral("55"));
}

// What the value dialog stores is what its field holds when OK is pressed: keystrokes typed and
// erased leave nothing behind, and a field emptied means no change.
struct TypedCase
{
    const char* name;
    bool bDisplay; // typed into the display field, else the code field
    const char* typed; // replaces the field's text
    int nErased; // then so many Backspaces
    const char* stored; // the display text afterwards; empty: unchanged
};

// gtest uses this to print a case by its name rather than as raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ValueTyping : public IntCommandsUi, public testing::WithParamInterface<TypedCase>
{
};

TEST_P(ValueTyping, StoresWhatTheFieldHoldsAtOk)
{
    const TypedCase& c = GetParam();
    const QString before = m_pWh->GetInterview(1)->GetVarData(2)->m_strDisp;
    DialogAnswerer answerer;
    // Replaces the answerer's default of typing strCode into the code field.
    answerer.typeValue = [&c](CDlgVal* pVal) {
        QLineEdit* pEdit = c.bDisplay ? pVal->DisplayEdit() : pVal->CodeEdit();
        // Selecting everything first makes the typed text replace the field. For CodeEmptied
        // nothing is typed, and the single Backspace erases the whole selection.
        pEdit->selectAll();
        QTest::keyClicks(pEdit, QString::fromLatin1(c.typed));
        for (int i = 0; i < c.nErased; ++i)
            QTest::keyClick(pEdit, Qt::Key_Backspace);
    };
    m_pView->SelectEntries({ 1 });
    ASSERT_TRUE(Trigger(INTCMD_EDIT_DETAILS));
    EXPECT_EQ(answerer.seen.count(QStringLiteral("value")), 1) << answerer.seen.join(u',').toStdString();
    // An empty stored text means the display value must stay what it was before.
    const QString expected = *c.stored ? QString::fromLatin1(c.stored) : before;
    EXPECT_EQ(m_pWh->GetInterview(1)->GetVarData(2)->m_strDisp, expected);
    const auto records = Records();
    if (!*c.stored) {
        // No change means no corrections-log record at all.
        EXPECT_TRUE(records.empty());
    } else {
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_strOldValue, before);
        EXPECT_EQ(records[0].m_strNewValue, expected);
    }
}

// Worked examples: CodeOfTwoDigitsLastErased types 17, erases the 7 and stores "1".
// DisplayOfThreeDigitsLastErased types 305 and stores "30". DisplayTypedAndErased leaves an empty
// field, which stores nothing and logs nothing.
INSTANTIATE_TEST_SUITE_P(Keys, ValueTyping,
    testing::Values(TypedCase { "CodeTypedAndErased", false, "1", 1, "" },
        TypedCase { "CodeOfTwoDigitsLastErased", false, "17", 1, "1" },
        TypedCase { "CodeEmptied", false, "", 1, "" },
        TypedCase { "DisplayTypedAndErased", true, "3", 1, "" },
        TypedCase { "DisplayOfThreeDigitsLastErased", true, "305", 1, "30" }),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST_F(IntCommandsUi, TheListPrintsToPdf)
{
    const QString pdf = m_dir.filePath(QStringLiteral("list.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    m_pView->PrintList(printer);
    const QString text
        = QString::fromUtf8(vektest::RunTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }));
    // The printout must name the subject of each of the three interviews.
    for (UINT k = 0; k < 3; ++k)
        EXPECT_TRUE(text.contains(intdoctest::SubjectOf(k))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("#1"))) << text.toStdString();
}

TEST_F(IntCommandsUi, TheDetailsSheetPrintsTheInterviewAndItsValues)
{
    // Built directly for interview 2 with no edit, so no command or answerer is involved.
    CIntSheet sheet(m_pWh, 2, nullptr, false);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Interview Details"));
    EXPECT_EQ(sheet.GetValsPage()->GetList()->topLevelItemCount(), 4);
    const QString pdf = m_dir.filePath(QStringLiteral("details.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    sheet.Print(printer);
    const QString text
        = QString::fromUtf8(vektest::RunTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }));
    // The printed text must hold the subject label, the interview's subject, the column heading,
    // and variable Q3 with its generated value.
    for (const QString& line : { QStringLiteral("Subject:"), intdoctest::SubjectOf(2),
             QStringLiteral("Variable"), QStringLiteral("Q3"), QString::number(intdoctest::ValueOf(2, 3)) })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
}

TEST_F(IntCommandsUi, OptionsStoreOnlyWhatChangedAndMarkTheWarehouseModified)
{
    // Saving first clears the modified flag, so any later change to it comes from Apply.
    ASSERT_TRUE(m_pWh->OnSaveDocument(m_pWh->GetPathName()));
    ASSERT_FALSE(m_pWh->IsModified());
    {
        CDlgOpts dlg(m_pWh);
        bool bFont = true;
        // An untouched dialog stores nothing, returns false, clears bFont and leaves the warehouse
        // unmodified.
        EXPECT_FALSE(dlg.Apply(bFont));
        EXPECT_FALSE(bFont);
        EXPECT_FALSE(m_pWh->IsModified());
    }
    CDlgOpts dlg(m_pWh);
    // The check box is found by its label and set to the opposite of the warehouse's current
    // setting.
    for (QCheckBox* pBox : dlg.findChildren<QCheckBox*>()) {
        if (pBox->text() == QStringLiteral("Reason required for delete/undelete"))
            pBox->setChecked(!m_pWh->m_bReasonDelReq);
    }
    // findChild takes the dialog's first spin box, which the assertions below read as
    // m_nThreshold.
    dlg.findChild<QSpinBox*>()->setValue(80);
    const bool bBefore = m_pWh->m_bReasonDelReq;
    bool bFont = true;
    // Both changes are stored, the warehouse is marked modified, and bFont is still cleared.
    EXPECT_TRUE(dlg.Apply(bFont));
    EXPECT_FALSE(bFont);
    EXPECT_EQ(m_pWh->m_bReasonDelReq, !bBefore);
    EXPECT_EQ(m_pWh->m_nThreshold, 80u);
    EXPECT_TRUE(m_pWh->IsModified());
}

TEST_F(IntCommandsUi, SaveSelectedInterviewWritesItsReportWhereChosen)
{
    QString strDefault;
    const QString path = m_dir.filePath(QStringLiteral("one.RTF"));
    // The chooser checks the title it is given and records the proposed default path before
    // returning the fixed path.
    SetHuxSaveChooser([&](const QString& strTitle, const QString& strDef, const QString&) {
        EXPECT_EQ(strTitle, QStringLiteral("Save Interview As..."));
        strDefault = strDef;
        return path;
    });
    m_pView->SelectEntries({ 0 });
    ASSERT_TRUE(Trigger(INTCMD_SAVE_INTERVIEW));
    // Named after the interview's identifier text, blank and all.
    EXPECT_EQ(QFileInfo(strDefault).fileName(), QStringLiteral("InterviewSite0 Alice0.RTF"));
    // The only message shown is the confirmation naming the path that was written.
    EXPECT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("Interview has been written to file %1.").arg(path) });
    const QString text
        = QString::fromUtf8(vektest::RunTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), path }));
    EXPECT_TRUE(text.contains(QStringLiteral("Alice0"))) << text.toStdString();
}

} // namespace

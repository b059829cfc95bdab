// One element of every kind and one question of every response type, made as a new author makes them: through
// vek's own windows offscreen, each left as its pages offer it except what its kind needs. The specification
// validates without an error, the Build menu makes the personal-interview, self-interview and data-entry
// control files, each program's engine answers every question once (the interview programs through a
// scripted screen, the entry program through its form), and every answer is read back from the data files.
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "dataentry/tests/KetTestSupport.h"
#include "designer/build/BuildDE.h"
#include "designer/build/Validator.h"
#include "designer/model/ItemKind.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/CodeLists.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/NewType.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/RespPages.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/BuildCommands.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "interview/engine/ArnDoc.h"
#include "common/IntDoc.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "tests/author/AuthorDriver.h"
#include "tests/author/AuthorPages.h"
#include "tests/author/EntryForm.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace authortest;

// The answer each program gives a question, by variable name: what the interview programs store and the
// entry program keys. A name not listed takes the lowest value its variable allows.
struct Answers
{
    std::map<QString, QString> typed; // ket: the text keyed into a field of the variable
};

// Adds nothing to AuthorTest; the test takes its Path, m_prompt and the helpers it uses from
// there.
class EveryKind : public AuthorTest
{
};

// The day numbers of the date the programs are given: 17 May 2001.
const LONG kDay = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2001, 5, 17)));

// What the interview programs' screen stores for a question: by the variable's kind and range.
void StoreAnswer(const CVekVar& var, CVekValue* pValue)
{
    // A screen may hand over no value to fill, and then nothing is stored.
    if (!pValue)
        return;
    // Text variables get a display string chosen by name: CHK gets "10", RNK gets "21", PAT gets
    // "02134", and any other gets "ABC".
    if (var.m_dwFlags & VARFLAG_TEXT) {
        pValue->m_strDisp = var.m_strName == QLatin1String("CHK") ? QStringLiteral("10") : QStringLiteral("ABC");
        if (var.m_strName == QLatin1String("RNK"))
            pValue->m_strDisp = QStringLiteral("21");
        if (var.m_strName == QLatin1String("PAT"))
            pValue->m_strDisp = QStringLiteral("02134");
        // Only the VAL_KEPT bit of the old flags survives, and VAL_SET is added, which is what the
        // later IsValueSet checks look for.
        pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
        return;
    }
    // A number starts at the variable's minimum. A date is replaced by kDay, a time by seconds
    // since midnight (10*3600 + 30*60 = 37800 for 10:30), and a coded variable by its first code.
    LONG l = var.GetMinValue();
    if (var.IsDate())
        l = kDay;
    else if (var.IsTime())
        l = 10 * 3600 + 30 * 60;
    else if (!var.m_Codes.empty())
        l = static_cast<LONG>(var.m_Codes.front());
    // YN is forced to 0 after every other rule, so that the skip's condition "YN = 0" holds and
    // GEN is passed over.
    if (var.m_strName == QLatin1String("YN"))
        l = 0; // No: the skip passes over the next question
    pValue->m_lData = l;
    // The range is narrowed to the one value l at both ends.
    pValue->SetRange(l, l, 1);
    // The display text is the decimal form of the stored number, for example "37800" for the time.
    pValue->m_strDisp = QString::number(l);
    pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
}

} // namespace

// A new specification is made through the designer's windows; its 25 elements are filled,
// validated and saved, and three control files are built. The MUR and ELM engines are then run
// through a scripted screen and the KET engine through its form, and each data file is read back
// by variable name.
TEST_F(EveryKind, EveryElementKindAndResponseTypeIsMadeValidatedBuiltAnsweredAndRead)
{
    // The specification and the three control files, one per Build target, all go in the fixture's
    // temporary directory.
    const QString strSpec = Path("Every.VEK");
    const QString strMur = Path("Every.MUR");
    const QString strElm = Path("Every.ELM");
    const QString strKet = Path("Every.KET");
    std::unique_ptr<CVekApp> pApp;
    CVekFrame* pFrame = nullptr;
    // Wrapping the call lets a failed assertion inside NewSpecification stop the test before pApp
    // or pFrame is used.
    ASSERT_NO_FATAL_FAILURE(NewSpecification(pApp, strSpec, pFrame));
    CMainFrame* pMain = pApp->GetFrame();
    CVekDoc& doc = *pFrame->GetDocument();

    // This inserts a Data element whose text is "Question NAME?", with the variable and response
    // type given. The optional more step runs afterwards on the same view, so it can overwrite
    // what FillQuestion typed, as EAT&C does.
    const auto question = [&](const char* pszVar, int iType, const std::function<void(QWidget*)>& more = {}) {
        InsertElement(pFrame, "Data", [&](QWidget* pView) {
            FillQuestion(pView, QStringLiteral("Question %1?").arg(QLatin1String(pszVar)),
                QString::fromLatin1(pszVar), iType);
            if (more)
                more(pView);
        });
    };
    // This returns a fill step that adds each text, in order, to the first item list on the named
    // page.
    const auto list = [](const char* pszPage, QStringList texts) {
        return [pszPage, texts](QWidget* pView) {
            QWidget* pPage = PageOf(Sheet(pView), pszPage);
            ASSERT_NE(pPage, nullptr);
            CItemListBase* pList = pPage->findChild<CItemListBase*>();
            for (const QString& s : texts)
                AddListItem(pList, s);
        };
    };

    // The Subject ID the options name, then every kind and response type.
    question("SUBJECT", RT_NUMBER);
    // The element rows are counted from 0: SUBJECT is 0, this Information is 1, then Section
    // Header 2, Format 3, YN 4, the skip 5 and GEN 6.
    InsertElement(pFrame, "Information", [](QWidget* pView) {
        Type(Find<QTextEdit>(PageOf(Sheet(pView), "CPageInfo"), "Text:"), QStringLiteral("Welcome"));
    });
    InsertElement(pFrame, "Section Header", [](QWidget* pView) {
        Type(Find<QTextEdit>(PageOf(Sheet(pView), "CPageSect"), "Text for Heading:"), QStringLiteral("Habits"));
    });
    // The Format element is left exactly as its pages offer it.
    InsertElement(pFrame, "Format", [](QWidget*) { });
    question("YN", RT_YESNO);
    // Branch index 0 skips one element, and that element is GEN, the row right after the skip.
    InsertElement(pFrame, "Skip Instruction", [](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageSkip");
        Type(Find<QLineEdit>(pPage, "If * :"), QStringLiteral("YN = 0"));
        Find<QComboBox>(pPage, "Branch to:")->setCurrentIndex(0); // skip 1 element
    });
    question("GEN", RT_GENDER);
    question("PICK", RT_PICKONE, list("CPageRespPickOne", { QStringLiteral("Red"), QStringLiteral("Blue") }));
    question("CHK", RT_CHECK, list("CPageRespCheck", { QStringLiteral("Tea"), QStringLiteral("Coffee") }));
    question("DAT", RT_DATE);
    question("TIM", RT_TIME);
    question("SPN", RT_SPAN);
    question("MON", RT_MONEY);
    question("NUM", RT_NUMBER);
    question("SCL", RT_SCALE);
    question("TXT", RT_TEXT);
    question("PAT", RT_PATTERN);
    question("RNK", RT_RANK, list("CPageRespRank", { QStringLiteral("Bus"), QStringLiteral("Car") }));
    // Edit Element is row 18; its condition reads NUM, and an answer that met the condition would
    // show the message.
    InsertElement(pFrame, "Edit Element", [](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageEdit");
        Type(Find<QLineEdit>(pPage, "If:"), QStringLiteral("NUM > 1000000"));
        Type(Find<QTextEdit>(pPage, "Display message:"), QStringLiteral("Too many."));
    });
    // Marker's two fields are found on the view itself rather than on a named page.
    InsertElement(pFrame, "Marker", [](QWidget* pView) {
        Type(Find<QLineEdit>(pView, "Marker ID:"), QStringLiteral("M1"));
        Type(Find<QLineEdit>(pView, "Description:"), QStringLiteral("Before the table"));
    });
    // The automatic variable TODAY is never asked; the read-back still expects it to hold a value.
    InsertElement(pFrame, "Automatic Variable", [](QWidget* pView) {
        Type(Find<QLineEdit>(PageOf(Sheet(pView), "CPageAuto"), "Variable Name:"), QStringLiteral("TODAY"));
    });
    // Each category is added with an empty label and three columns: a code and its text twice.
    // These codes replace &C in names, which is why the expected list has EATA, EATB and EATC.
    InsertElement(pFrame, "Table", [](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageTable");
        ASSERT_NE(pPage, nullptr);
        auto* pList = pPage->findChild<CTableList*>();
        const char* cats[][2] = { { "A", "apples" }, { "B", "bread" }, { "C", "cheese" } };
        for (const auto& cat : cats)
            AddListItem(pList, QString(),
                { QString::fromLatin1(cat[0]), QString::fromLatin1(cat[1]), QString::fromLatin1(cat[1]) });
    });
    // Row 22 is this question. Its text refers to &TXT, and the more step runs after FillQuestion,
    // so this text replaces "Question EAT&C?".
    question("EAT&C", RT_NUMBER, [](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageData");
        Type(Find<QTextEdit>(pPage, "Text of Question:"), QStringLiteral("How much &TXT?"));
        Type(Find<QLineEdit>(pPage, "Question Suffix:"), QStringLiteral("&C"));
    });
    InsertElement(pFrame, "Comments", [](QWidget*) { });
    // The details page is made active, and pending events are handled, before its body field is
    // looked up and typed into.
    InsertElement(pFrame, "Report", [](QWidget* pView) {
        CBlockSheetView* pSheet = Sheet(pView);
        Type(Find<QLineEdit>(PageOf(pSheet, "CPageReport"), "File name prefix:"), QStringLiteral("RPT"));
        QWidget* pDetails = PageOf(pSheet, "CPageRepDetails");
        ASSERT_NE(pDetails, nullptr);
        for (int i = 0; i < pSheet->GetPageCount(); ++i)
            if (pSheet->GetPage(i) == pDetails)
                pSheet->SetActivePage(i);
        QCoreApplication::processEvents();
        Type(Find<QTextEdit>(pDetails, "body"), QStringLiteral("Interview done."));
    });
    // There are 25 elements: SUBJECT, 4 other non-question kinds before YN, YN, the skip, 12 typed
    // questions, 4 elements through the table, EAT&C, Comments and Report.
    ASSERT_EQ(doc.GetElementCount(), 25u) << m_prompt.All().toStdString();

    // The question after the table is in it, and its Applicability page offers the table's categories.
    const UINT nEat = 22;
    // Row 22 is the question right after the table at row 21. Row 23 (Comments) must lie outside
    // the table.
    EXPECT_TRUE(doc.IsInTable(static_cast<int>(nEat)));
    EXPECT_FALSE(doc.IsInTable(static_cast<int>(nEat + 1)));

    {
        // Tools > Table Categories opens the table's window from the question's Applicability page.
        ASSERT_TRUE(doc.ChangeSelectionToRow(nEat, false, true));
        // This opens the element view of the selected row, EAT&C.
        pFrame->OnViewData();
        CBlockSheetView* pView = pFrame->GetElementView();
        ASSERT_NE(pView, nullptr);
        // The Applicability page is found by its object name, because its position among the pages
        // is not fixed here.
        int nAppl = -1;
        for (int i = 0; i < pView->GetPageCount(); ++i)
            if (pView->GetPage(i)->objectName() == QLatin1String("CPageAppl"))
                nAppl = i;
        ASSERT_GE(nAppl, 0);
        pView->SetActivePage(nAppl);
        QCoreApplication::processEvents();
        // This returns the visible top-level table window, or null when there is none.
        const auto tableWindow = [] {
            for (QWidget* p : QApplication::topLevelWidgets())
                if (p->objectName() == QLatin1String("CTableHelper") && p->isVisible())
                    return p;
            return static_cast<QWidget*>(nullptr);
        };
        // Showing the Applicability page may already have opened the table window. It is closed
        // first, so that finding it later shows the menu command opened it.
        if (QWidget* p = tableWindow())
            p->close();
        QCoreApplication::processEvents();
        // The menu actions' enabled states are refreshed before isEnabled is checked.
        pMain->OnIdleUpdateCmdUI();
        QAction* pCategories = vektest::FindAction(pMain->GetDocumentMenu(), ID_TOOLS_TABLE_CATEGORIES);
        ASSERT_NE(pCategories, nullptr);
        ASSERT_TRUE(pCategories->isEnabled());
        pCategories->trigger();
        QCoreApplication::processEvents();
        ASSERT_NE(tableWindow(), nullptr);
        auto* pCats = tableWindow()->findChild<QListWidget*>();
        ASSERT_NE(pCats, nullptr);
        // There is one entry per category added on the table page: A, B and C.
        EXPECT_EQ(pCats->count(), 3);
        tableWindow()->close();
        // The designer returns to the element list before validating and saving.
        ASSERT_TRUE(pFrame->OnViewList());
    }

    // The pages made a specification that validates without an error.
    ASSERT_EQ(ValidationErrors(doc), QStringList());
    vektest::FindAction(pMain->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
    VEK_WAIT_TRUE(!doc.IsModified()) << m_prompt.All().toStdString();

    // The Build menu makes the three control files.
    ASSERT_NO_FATAL_FAILURE(BuildControlFiles(pMain, strMur, strElm, strKet, m_prompt));
    // The document is marked unmodified before the app is destroyed by the reset.
    doc.SetModifiedFlag(false);
    pApp.reset();

    // The personal- and self-interview engines: every question answered once.
    for (const QString& strControl : { strMur, strElm }) {
        // The MUR and ELM files are run by the same interview engine, each on its own data file.
        SCOPED_TRACE(strControl.toStdString());
        zaitest::ScriptedHost host;
        zaitest::ManualClock clock;
        auto pZai = std::make_unique<CZaiInt>(&host, clock.Make());
        const QString strExt = QLatin1Char('.') + QFileInfo(strControl).suffix();
        // For a control file /dir/Every.MUR, the data path is /dir/Every_MUR, the base is
        // /dir/Every, and the extension is ".MUR".
        const QString strData = QFileInfo(strControl).absolutePath() + QLatin1Char('/')
            + QFileInfo(strControl).completeBaseName() + QStringLiteral("_") + QFileInfo(strControl).suffix();
        const QString strBase = QFileInfo(strControl).absolutePath() + QLatin1Char('/')
            + QFileInfo(strControl).completeBaseName();
        ASSERT_TRUE(pZai->OpenInterview(strBase, strExt, strData, false)) << m_prompt.All().toStdString();
        ASSERT_TRUE(pZai->CreateScreen());
        std::vector<QString> asked;
        // One hundred steps are queued, more than the screens shown. A screen that is not a
        // question, or has no variable, is just recorded and passed with Next. A question screen
        // logs its variable's name and stores the answer chosen by StoreAnswer.
        for (int n = 0; n < 100; ++n) {
            // The step captures asked and pZai by reference. Both outlive ProcessItems, which
            // consumes the steps.
            host.pScreen->steps.push_back([&](const zaitest::Shown& s, CVekValue* pValue) {
                if (s.nKind != ZIC_KIND_QUESTION || s.nVar < 0)
                    return int(ZAI_RECORDED_NEXT);
                const CVekVar* pVar = pZai->GetDict().GetVarInfo(static_cast<UINT>(s.nVar));
                if (pVar) {
                    asked.push_back(pVar->m_strName);
                    StoreAnswer(*pVar, pValue);
                }
                return int(ZAI_NEXT);
            });
        }
        // ProcessItems runs the whole interview. Only ZAI_END_COMPLETED counts as having reached
        // the end.
        pZai->ProcessItems();
        ASSERT_EQ(pZai->GetEndCode(), ZAI_END_COMPLETED) << m_prompt.All().toStdString();
        // The variables by name, as the control file numbers them.
        std::map<QString, UINT> index;
        // The name-to-number map is taken before pZai is reset, because the reader below looks
        // variables up by these numbers.
        for (UINT v = 0; v < pZai->GetDict().GetVarCount(); ++v)
            if (const CVekVar* pVar = pZai->GetDict().GetVarInfo(v))
                index[pVar->m_strName] = v;
        // SaveInterview returns the data file's path; an empty result means the save failed.
        const QString strArn = SaveInterview(*pZai);
        ASSERT_FALSE(strArn.isEmpty());
        pZai.reset();

        // Each question once, the one the skip passes over not at all.
        const std::vector<QString> expected = { QStringLiteral("SUBJECT"), QStringLiteral("YN"),
            QStringLiteral("PICK"), QStringLiteral("CHK"), QStringLiteral("DAT"), QStringLiteral("TIM"),
            QStringLiteral("SPN"), QStringLiteral("MON"), QStringLiteral("NUM"), QStringLiteral("SCL"),
            QStringLiteral("TXT"), QStringLiteral("PAT"), QStringLiteral("RNK"), QStringLiteral("EATA"),
            QStringLiteral("EATB"), QStringLiteral("EATC") };
        // Runs of the same name are collapsed, so a question logged on several steps in a row
        // counts once.
        std::vector<QString> questions;
        for (const QString& s : asked)
            if (questions.empty() || questions.back() != s)
                questions.push_back(s);
        EXPECT_EQ(questions, expected);

        // Read back from the data file.
        CIntDoc reader;
        // The data kind is set before OnOpenDocument so that the ARN file is read as interview
        // data.
        reader.SetDataKind(DATAKIND_AUTOMATED);
        ASSERT_TRUE(reader.OnOpenDocument(strArn));
        ASSERT_EQ(reader.GetIntCount(), 1u);
        CVekIntData* pData = reader.GetInterview(0);
        ASSERT_NE(pData, nullptr);
        std::map<QString, const CVekValue*> values;
        // map's operator[] yields null for a name missing from index, and ASSERT_NE below catches
        // that.
        for (const auto& [strName, v] : index)
            values[strName] = pData->GetVarData(v);
        for (const QString& strName : expected) {
            SCOPED_TRACE(strName.toStdString());
            const CVekValue* pValue = values[strName];
            ASSERT_NE(pValue, nullptr);
            EXPECT_TRUE(pValue->IsValueSet());
        }
        // GEN is the element the skip passes over when YN is 0, so it is stored as skipped, not
        // answered.
        ASSERT_NE(values[QStringLiteral("GEN")], nullptr);
        EXPECT_TRUE(values[QStringLiteral("GEN")]->IsSkipped());
        EXPECT_EQ(values[QStringLiteral("YN")]->m_lData, 0);
        EXPECT_EQ(values[QStringLiteral("DAT")]->m_lData, kDay);
        EXPECT_EQ(values[QStringLiteral("TXT")]->m_strDisp, QStringLiteral("ABC"));
        ASSERT_NE(values[QStringLiteral("TODAY")], nullptr);
        EXPECT_TRUE(values[QStringLiteral("TODAY")]->IsValueSet());
    }

    // The entry program: each field keyed once.
    {
        // The steps run in this order: open the control file, set enter mode, and open the PEL
        // file with the engine's dictionary. Then set up encryption and go to the first interview,
        // before the form is built on that document.
        CKetInt ket;
        ASSERT_TRUE(ket.OpenControlFile(strKet));
        ket.SetMode(KETMODE_ENTER);
        CPelDoc pel;
        const QString strPel = Path("Every.PEL");
        ASSERT_TRUE(pel.OpenDataFile(strPel, KETMODE_ENTER, &ket.GetDict()));
        ASSERT_TRUE(pel.SetUpEncryption(pel.GetDictInUse()));
        ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
        ket.SetDataDoc(&pel);
        EntryForm form(ket);
        ASSERT_TRUE(ket.BuildForm(&form));
        ket.SetStatus();
        std::vector<QString> keyed;
        // RunChecksFrom(0) gives the first field to key. A negative result, or one past the last
        // field, ends the loop.
        int nField = ket.RunChecksFrom(0);
        for (int n = 0; n < 100 && nField >= 0 && nField < form.GetFieldCount(); ++n) {
            const EntryForm::Field f = form.fields[static_cast<std::size_t>(nField)];
            CVekVar* pVar = f.nVar >= 0 ? ket.GetVarInfo(static_cast<UINT>(f.nVar)) : nullptr;
            ASSERT_NE(pVar, nullptr) << nField;
            keyed.push_back(pVar->m_strName);
            // The default is the variable's minimum. The date is keyed in three fields, 2001, 5
            // and 17. Ranks are given as 2 and 1, texts and codes as in StoreAnswer.
            QString strText = QString::number(pVar->GetMinValue());
            if (pVar->m_strName == QLatin1String("YN"))
                strText = QStringLiteral("0");
            else if (pVar->m_strName == QLatin1String("DATY"))
                strText = QStringLiteral("2001");
            else if (pVar->m_strName == QLatin1String("DATM"))
                strText = QStringLiteral("5");
            else if (pVar->m_strName == QLatin1String("DATD"))
                strText = QStringLiteral("17");
            else if (pVar->m_strName == QLatin1String("RNKA"))
                strText = QStringLiteral("2"); // a ranking takes every rank once
            else if (pVar->m_strName == QLatin1String("RNKB"))
                strText = QStringLiteral("1");
            else if (pVar->m_dwFlags & VARFLAG_TEXT)
                strText = pVar->m_strName == QLatin1String("PAT") ? QStringLiteral("02134") : QStringLiteral("ABC");
            else if (!pVar->m_Codes.empty())
                strText = QString::number(pVar->m_Codes.front());
            // The last field of a question is keyed with bLast set. Its checks then choose the
            // next field, which may jump past GEN; any other field moves to the next one.
            ASSERT_EQ(ket.SetValue(pVar, strText, false, f.bLast), KETSET_STORED)
                << pVar->m_strName.toStdString() << " = " << strText.toStdString();
            nField = f.bLast ? ket.RunChecks() : nField + 1;
        }
        // Ending exactly at GetFieldCount means the form ran off its end, rather than stopping
        // early or hitting the step limit.
        EXPECT_EQ(nField, form.GetFieldCount())
            << "keyed: " << QStringList(keyed.begin(), keyed.end()).join(u',').toStdString();
        // The skip must have carried the form past GEN's field.
        EXPECT_EQ(std::count(keyed.begin(), keyed.end(), QStringLiteral("GEN")), 0);
        // The status is stored before the data file is saved on close.
        ket.StoreStatus();
        ASSERT_TRUE(pel.SaveOnClose());
    }
    {
        const QString strPel = Path("Every.PEL");
        CPelDoc reader;
        // In browse mode, with no dictionary passed, the reader uses the dictionary in use by the
        // file itself.
        ASSERT_TRUE(reader.OpenDataFile(strPel, PELMODE_BROWSE, nullptr));
        ASSERT_TRUE(reader.GoToInterview(ID_INTERVIEW_START));
        CVekVersDict* pDict = reader.GetDictInUse();
        std::map<QString, CVekVar*> vars;
        for (UINT v = 0; v < pDict->GetVarCount(); ++v)
            if (CVekVar* pVar = pDict->GetVarInfo(v))
                vars[pVar->m_strName] = pVar;
        // CHK, RNK and GEN are left out of this loop; RNK and GEN are checked on their own below.
        for (const char* name : { "SUBJECT", "YN", "PICK", "DAT", "TIM", "SPN", "MON", "NUM", "SCL", "TXT", "PAT",
                 "EATA", "EATB", "EATC" }) {
            SCOPED_TRACE(name);
            CVekVar* pVar = vars[QString::fromLatin1(name)];
            ASSERT_NE(pVar, nullptr);
            EXPECT_TRUE(pVar->IsValueSet());
        }
        ASSERT_NE(vars[QStringLiteral("GEN")], nullptr);
        EXPECT_TRUE(vars[QStringLiteral("GEN")]->IsSkipped());
        // The year field holds the text keyed for it.
        EXPECT_EQ(vars[QStringLiteral("DATY")]->GetDeString(), QStringLiteral("2001"));
        EXPECT_EQ(vars[QStringLiteral("TXT")]->GetDeString(), QStringLiteral("ABC"));
        ASSERT_NE(vars[QStringLiteral("RNK")], nullptr);
        ASSERT_NE(vars[QStringLiteral("RNK")]->GetVarData(), nullptr);
        // RNK's display combines the keyed ranks in field order: RNKA 2 and RNKB 1 give "2,1".
        EXPECT_EQ(vars[QStringLiteral("RNK")]->GetVarData()->m_strDisp, QStringLiteral("2,1"));
    }
}

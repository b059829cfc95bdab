// A questionnaire author's path end to end, offscreen, through the real windows: a specification made in the
// designer (New, Insert with the new-element dialog, the element pages filled in, saved, closed and opened
// again), built by the Build menu with its save dialog, tried out through "Try it out", and the interview
// program answering one interview with Previous used once; the data file is then read by xal.
//
// "Try it out" is checked through the shell seam: the program the lookup finds in this build tree and the
// control file as its one argument. The interview program then runs in this process with those arguments,
// since a program started on its own could not be driven from here.
#include "designer/build/BuildAI.h"
#include "designer/build/Validator.h"
#include "designer/model/ItemKind.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/CodeLists.h"
#include "designer/pages/NewType.h"
#include "designer/pages/PageInstall.h"
#include "designer/pages/RespPages.h"
#include "designer/settings/SaveBuildDlg.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/BuildCommands.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "interview/engine/ZaiInt.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiMainFrame.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "programs/mur/MURApp.h"
#include "tests/author/AuthorDriver.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/FileDialog.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

namespace {

constexpr char kTryOut[] = "Would you like to try out the control file now?";

// Answers as an author and an interviewer would: yes and OK to everything, and no to another interview;
// records what was asked.
class AuthorPrompt : public authortest::YesPrompt
{
public:
    platform::Button Ask(const QString& text, platform::Buttons buttons, platform::Icon icon) override
    {
        if (text.startsWith(QLatin1String("Do you want to continue with"))) {
            texts.append(text);
            return platform::Button::No;
        }
        return YesPrompt::Ask(text, buttons, icon);
    }
};

using vektest::FindAction;

using namespace authortest;

// What the interviewer does on one screen: it sees the screen and acts.
using ScreenAction = std::function<void(CZaiElemDialog&)>;

// Sits in front of the interview program: each time a screen waits on an item not acted on yet, the next
// action runs. Stops when the program has no interview any more, or after a step limit (the test then fails).
class Interviewer : public QObject
{
public:
    explicit Interviewer(CMURApp& app)
        : m_app(app)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    }

    std::deque<ScreenAction> actions;
    std::vector<int> visited;
    std::vector<bool> backOffered; // "Previous Question" enabled, per screen visited
    bool bTimedOut = false;

    void Run()
    {
        m_timer.start();
        m_loop.exec();
        m_timer.stop();
    }

private:
    void Tick()
    {
        if (++m_nTicks > 6000) {
            bTimedOut = true;
            if (m_app.GetFrame())
                m_app.GetFrame()->OnCommand(zaicmd::ID_END_INTERVIEW);
            m_loop.quit();
            return;
        }
        if (QApplication::activeModalWidget())
            return;
        CZaiMainFrame* pFrame = m_app.GetFrame();
        CZaiInt* pInt = pFrame ? pFrame->GetInterview() : nullptr;
        auto* pScreen = pInt ? dynamic_cast<CZaiElemDialog*>(pInt->GetScreen()) : nullptr;
        if (pInt)
            m_bStarted = true;
        if (!pScreen) {
            if (m_bStarted && !pInt && ++m_nIdle > 10)
                m_loop.quit();
            return;
        }
        m_nIdle = 0;
        const int nIndex = pInt->GetCurrentIndex();
        if (pScreen->IsStopped() || pScreen != m_pActed || nIndex != m_nActedIndex)
            m_bActed = false;
        if (pScreen->IsStopped() || m_bActed)
            return;
        m_bActed = true;
        m_pActed = pScreen;
        m_nActedIndex = nIndex;
        visited.push_back(nIndex);
        CZaiTextButton* pBack = pScreen->FixedButton(ZAI_FIXED_BACK);
        backOffered.push_back(pBack && pBack->isVisible() && pBack->isEnabled());
        if (actions.empty()) {
            pFrame->OnCommand(zaicmd::ID_END_INTERVIEW);
            return;
        }
        ScreenAction action = std::move(actions.front());
        actions.pop_front();
        action(*pScreen);
    }

    CMURApp& m_app;
    QTimer m_timer;
    QEventLoop m_loop;
    int m_nTicks = 0;
    int m_nIdle = 0;
    bool m_bStarted = false;
    bool m_bActed = false;
    const CZaiElemDialog* m_pActed = nullptr;
    int m_nActedIndex = -1;
};

ScreenAction ClickNext()
{
    return [](CZaiElemDialog& s) { Click(s.FixedButton(ZAI_FIXED_NEXT)); };
}
ScreenAction ClickPrevious()
{
    return [](CZaiElemDialog& s) { Click(s.FixedButton(ZAI_FIXED_BACK)); };
}
ScreenAction ClickAnswer(int n)
{
    return [n](CZaiElemDialog& s) {
        const std::size_t row = ZAI_FIXED_COUNT + static_cast<std::size_t>(n);
        ASSERT_LT(row, s.Elements().size());
        Click(s.Elements()[row].pControl.data());
    };
}
ScreenAction EnterNumber(const QString& strDigits)
{
    return [strDigits](CZaiElemDialog& s) {
        ASSERT_NE(s.NumberEntry(), nullptr);
        Click(s.NumberEntry());
        QTest::keyClicks(s.NumberEntry(), strDigits);
        Click(s.FixedButton(ZAI_FIXED_NEXT));
    };
}

class AuthorPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        InstallElementPages();
    }

    QString Path(const char* pszName) const { return m_dir.filePath(QString::fromLatin1(pszName)); }

    QTemporaryDir m_dir;
    platform::locale::ScopedUserDefaultLcid m_lcid { 0x0409 };
    AuthorPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    platform::FakeShell m_shell;
    platform::ScopedShell m_scopedShell { &m_shell };
};

// One element inserted at the end of the list through Insert and the new-element dialog, its pages filled
// in, and OK.
void InsertElement(CVekFrame* pFrame, const char* pszKind, const std::function<void(CBlockSheetView*)>& fill)
{
    CVekDoc& doc = *pFrame->GetDocument();
    ASSERT_TRUE(doc.ChangeSelectionToRow(doc.GetRowCount() - 1, false, false));
    AnswerNewType(pFrame, pszKind);
    pFrame->OnCommand(ID_INSERT_ROW);
    VEK_WAIT_TRUE(pFrame->IsShowingElementView()) << pszKind;
    fill(pFrame->GetElementView());
    Click(pFrame->GetElementView()->findChild<QPushButton*>(QStringLiteral("1")));
    VEK_WAIT_TRUE(!pFrame->IsShowingElementView()) << pszKind;
}

QWidget* PageOf(CBlockSheetView* pView, const char* pszClass)
{
    for (int i = 0; pView && i < pView->GetPageCount(); ++i)
        if (pView->GetPage(i)->objectName() == QLatin1String(pszClass))
            return pView->GetPage(i);
    QStringList names;
    for (int i = 0; pView && i < pView->GetPageCount(); ++i)
        names << pView->GetPage(i)->objectName();
    ADD_FAILURE() << pszClass << " among " << names.join(u',').toStdString();
    return nullptr;
}

// The data page of a new question: its text, variable and response type.
void FillQuestion(CBlockSheetView* pView, const QString& strText, const QString& strVar, int iType)
{
    QWidget* pPage = PageOf(pView, "CPageData");
    ASSERT_NE(pPage, nullptr);
    Type(Find<QTextEdit>(pPage, "Text of Question:"), strText);
    Type(Find<QLineEdit>(pPage, "Variable Name:"), strVar);
    auto* pType = Find<QComboBox>(pPage, "Response Type:");
    ASSERT_NE(pType, nullptr);
    pType->setCurrentIndex(iType);
    emit pType->activated(iType);
}

// A code added to a pick-one's list through its code dialog.
void AddCode(CCodeList* pList, const QString& strLabel)
{
    ASSERT_NE(pList, nullptr);
    WhenModal<QDialog>(pList, [strLabel](QDialog* p) {
        Type(p->findChild<QTextEdit*>(), strLabel);
        p->accept();
    });
    ASSERT_TRUE(pList->UpdateItem(pList->ItemCount()));
}

TEST_F(AuthorPath, ASpecificationMadeInTheWindowsIsBuiltTriedOutAnsweredAndReadByXal)
{
    const QString strSpec = Path("Trial.VEK");
    const QString strControl = Path("Trial.MUR");
    {
        auto pApp = std::make_unique<CVekApp>();
        ASSERT_TRUE(pApp->InitInstance({}, false));
        CMainFrame* pMain = pApp->GetFrame();

        // File > New, named in its dialog.
        AnswerFileDialog(pMain, strSpec);
        QAction* pNew = FindAction(pMain->GetEmptyMenu(), ID_FILE_NEW);
        ASSERT_NE(pNew, nullptr);
        pNew->trigger();
        VEK_WAIT_TRUE(pMain->GetDocFrames().size() == 1) << m_prompt.All().toStdString();
        CVekFrame* pFrame = pMain->GetActiveDocFrame();
        ASSERT_NE(pFrame, nullptr);

        // A welcome screen, the subject's number, a pick-one, a skip over the last question when the
        // answer is No, and the last question.
        InsertElement(pFrame, "Information", [](CBlockSheetView* pView) {
            Type(Find<QTextEdit>(PageOf(pView, "CPageInfo"), "Text:"), QStringLiteral("Welcome"));
        });
        InsertElement(pFrame, "Data", [](CBlockSheetView* pView) {
            FillQuestion(pView, QStringLiteral("Subject number?"), QStringLiteral("SUBJECT"), RT_NUMBER);
        });
        InsertElement(pFrame, "Data", [](CBlockSheetView* pView) {
            FillQuestion(pView, QStringLiteral("Do you smoke?"), QStringLiteral("SMOKE"), RT_PICKONE);
            auto* pPick = static_cast<CPageRespPickOne*>(PageOf(pView, "CPageRespPickOne"));
            ASSERT_NE(pPick, nullptr);
            AddCode(pPick->List(), QStringLiteral("Yes"));
            AddCode(pPick->List(), QStringLiteral("No"));
        });
        InsertElement(pFrame, "Skip Instruction", [](CBlockSheetView* pView) {
            QWidget* pPage = PageOf(pView, "CPageSkip");
            Type(Find<QLineEdit>(pPage, "If * :"), QStringLiteral("SMOKE = 2"));
            Find<QComboBox>(pPage, "Branch to:")->setCurrentIndex(0); // skip 1 element
        });
        InsertElement(pFrame, "Data", [](CBlockSheetView* pView) {
            FillQuestion(pView, QStringLiteral("How many a day?"), QStringLiteral("CIGS"), RT_NUMBER);
        });
        ASSERT_EQ(pFrame->GetDocument()->GetElementCount(), 5u) << m_prompt.All().toStdString();

        // File > Save, File > Close, and File > Open again through its dialog.
        FindAction(pMain->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
        VEK_WAIT_TRUE(!pFrame->GetDocument()->IsModified()) << m_prompt.All().toStdString();
        FindAction(pMain->GetDocumentMenu(), ID_FILE_CLOSE)->trigger();
        VEK_WAIT_TRUE(pMain->GetDocFrames().isEmpty()) << m_prompt.All().toStdString();
        AnswerFileDialog(pMain, strSpec);
        FindAction(pMain->GetEmptyMenu(), ID_FILE_OPEN)->trigger();
        VEK_WAIT_TRUE(pMain->GetDocFrames().size() == 1) << m_prompt.All().toStdString();
        pFrame = pMain->GetActiveDocFrame();
        ASSERT_EQ(pFrame->GetDocument()->GetElementCount(), 5u);

        // Build > CAPI Application, named in the save dialog, and tried out.
        pMain->OnIdleUpdateCmdUI();
        QAction* pCapi = FindAction(pMain->GetDocumentMenu(), CBuildCommands::ID_BUILD_CAPI);
        ASSERT_NE(pCapi, nullptr);
        ASSERT_TRUE(pCapi->isEnabled());
        {
            // The pages made a specification the build takes without a message.
            CVekValidator v(*pFrame->GetDocument());
            EXPECT_TRUE(v.Validate(pFrame->GetDocument()->GetLCID(), BUILD_MODE_CAPI, false));
            for (UINT i = 0; i < v.GetErrorCount(); ++i)
                ADD_FAILURE() << v.GetErrorList().Message(i).toStdString();
        }
        m_prompt.texts.clear();
        AnswerFileDialog(pMain, strControl);
        pCapi->trigger();
        VEK_WAIT_TRUE(m_shell.Programs().size() == 1) << m_prompt.All().toStdString();
        EXPECT_TRUE(m_prompt.texts.constLast().contains(QLatin1String(kTryOut)))
            << m_prompt.All().toStdString();
        pFrame->GetDocument()->SetModifiedFlag(false);
    }
    ASSERT_TRUE(QFileInfo::exists(strControl));
    // The interview program of this build tree, found by the lookup every program shares, with the file.
    const QStringList started = m_shell.Programs().constFirst();
    ASSERT_EQ(started, QStringList({ QStringLiteral(VEK_MUR_EXE), strControl }));

    // The interview: Next past the welcome, 7, Yes, then Previous on the last question, Next on the answered
    // pick-one, and 20.
    {
        platform::Profile::RemoveKey(
            QString::fromLatin1(MUR_FILE_SETTINGS), QString::fromLatin1(MUR_ADMIN_PATH));
        CMURApp mur;
        ASSERT_TRUE(mur.InitInstance(started.mid(1)));
        Interviewer person(mur);
        person.actions = { ClickNext(), EnterNumber(QStringLiteral("7")), ClickAnswer(0), ClickPrevious(),
            ClickNext(), EnterNumber(QStringLiteral("20")) };
        person.Run();
        EXPECT_FALSE(person.bTimedOut) << m_prompt.All().toStdString();
        EXPECT_TRUE(person.actions.empty());
        // Items: 0 welcome, 1 SUBJECT, 2 SMOKE, 3 the skip, 4 CIGS.
        EXPECT_EQ(person.visited, std::vector<int>({ 0, 1, 2, 4, 2, 4 }));
        // Previous is offered on every screen with an earlier one: after the welcome, after the skip, on a
        // number, and on a screen shown again.
        EXPECT_EQ(person.backOffered, std::vector<bool>({ false, true, true, true, true, true }));
        mur.ExitInstance();
    }
    const QString strData = Path("Trial.ARN");
    ASSERT_TRUE(QFileInfo::exists(strData)) << m_prompt.All().toStdString();

    // xal turns the data file into text; its closing message box is never answered, so the finished text
    // (written whole, then renamed into place) is waited for.
    const QString strText = Path("Trial.TXT");
    QProcess xal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    xal.setProcessEnvironment(env);
    xal.setWorkingDirectory(m_dir.path());
    xal.start(QStringLiteral(VEK_XAL_EXE), { QStringLiteral("Trial.ARN") });
    ASSERT_TRUE(xal.waitForStarted(60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(strText); }, 120000));
    xal.kill();
    xal.waitForFinished(30000);
    ASSERT_TRUE(QFileInfo::exists(strText)) << xal.readAllStandardError().toStdString();

    // Read by Python's csv module: the header and one row, by name.
    const QByteArray json = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    rows = list(csv.reader(f))\n"
                           "print(json.dumps(rows))\n"),
            strText });
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(rows.size(), 2) << json.toStdString();
    const QJsonArray header = rows[0].toArray();
    const QJsonArray row = rows[1].toArray();
    ASSERT_EQ(header.size(), row.size());
    std::map<QString, QString> values;
    for (qsizetype i = 0; i < header.size(); ++i)
        values[header[i].toString()] = row[i].toString();
    const std::vector<std::pair<const char*, const char*>> expected
        = { { "SUBJECT", "7" }, { "SMOKE", "1" }, { "CIGS", "20" } };
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(values.count(QLatin1String(name))) << name << " in " << json.toStdString();
        EXPECT_EQ(values[QLatin1String(name)], QLatin1String(value)) << name;
    }
}

} // namespace

// Tests of the interview main frame: its decisions as tables, and the real frame running interviews over
// built control files, its screens answered with clicks, its boxes answered from a script.
#include "interview/ui/ZaiMainFrame.h"

#include "common/Expr.h"
#include "common/IntDoc.h"
#include "common/IntPassword.h"
#include "common/PasswordKeys.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/tests/ZaiRunSupport.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiElemSizeDlg.h"
#include "interview/ui/ZaiFrameLogic.h"
#include "interview/ui/ZaiMessage.h"
#include "interview/ui/ZaiOptions.h"
#include "interview/ui/ZaiPassword.h"
#include "interview/ui/ZaiPickInt.h"
#include "interview/ui/ZaiProbe.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/KeyStore.h"
#include "platform/Profile.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "platform/ui/Shell.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <memory>

using namespace zaitest;

namespace {

// ---- the decisions ----

struct EndCodeCase
{
    const char* name;
    int nEndCode;
    ZaiEndAction expected;
};

class EndCodeTable : public testing::TestWithParam<EndCodeCase>
{
};

TEST_P(EndCodeTable, EndCodeGivesItsAction)
{
    // Every code outside the table ends as the "unknown" row shows, by closing the frame, just
    // like 31235.
    EXPECT_EQ(ZaiFrameLogic::EndCodeAction(GetParam().nEndCode), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Frame, EndCodeTable,
    testing::Values(EndCodeCase { "none", 0, ZaiEndAction::Nothing },
        EndCodeCase { "completed", 31233, ZaiEndAction::Complete },
        EndCodeCase { "new", 31234, ZaiEndAction::ChooseNew },
        EndCodeCase { "aborted", 31235, ZaiEndAction::CloseFrame },
        EndCodeCase { "stopped", 31238, ZaiEndAction::Stop },
        EndCodeCase { "unknown", 12345, ZaiEndAction::CloseFrame }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZaiFrameLogic, CompletionQuestionDependsOnResume)
{
    // The completion question's message id depends only on whether the interview was resumed.
    EXPECT_EQ(ZaiFrameLogic::CompletionQuestion(true), 23337u);
    EXPECT_EQ(ZaiFrameLogic::CompletionQuestion(false), 23086u);
}

struct PlanCase
{
    const char* name;
    int nStatus;
    bool bLaunch;
    bool bPassword;
    bool bAlwaysSave;
    ZaiEndPlan expected;
};

class PlanTable : public testing::TestWithParam<PlanCase>
{
};

TEST_P(PlanTable, EndOfInterviewAsksWhatItShould)
{
    const PlanCase& c = GetParam();
    ZaiEndSettings s;
    s.bHasExitPassword = c.bPassword;
    s.bAlwaysSave = c.bAlwaysSave;
    // The plan depends only on the interview's status, whether it ends by launching another
    // questionnaire, and the study's end settings.
    const ZaiEndPlan plan = ZaiFrameLogic::PlanEnd(c.nStatus, c.bLaunch, s);
    EXPECT_EQ(plan.bRevertOnly, c.expected.bRevertOnly);
    EXPECT_EQ(plan.bAskPassword, c.expected.bAskPassword);
    EXPECT_EQ(plan.bAskSave, c.expected.bAskSave);
}

// An open interview is reverted without a question. A running one asks for the exit password when
// one is set, then whether to save. Always-save asks nothing, and so does a launch, even with a
// password.
INSTANTIATE_TEST_SUITE_P(Frame, PlanTable,
    testing::Values(
        PlanCase { "openRevertsWithoutPrompts", ZAI_STATUS_OPEN, false, true, false, { true, false, false } },
        PlanCase {
            "runningAsksPasswordAndSave", ZAI_STATUS_RUNNING, false, true, false, { false, true, true } },
        PlanCase {
            "noPasswordAsksSaveOnly", ZAI_STATUS_FINISHED, false, false, false, { false, false, true } },
        PlanCase { "alwaysSaveAsksNothing", ZAI_STATUS_RUNNING, false, false, true, { false, false, false } },
        PlanCase { "launchAsksNothing", ZAI_STATUS_FINISHED, true, true, false, { false, false, false } }),
    [](const auto& info) { return std::string(info.param.name); });

struct SaveCase
{
    const char* name;
    std::vector<bool> answers; // in the order asked
    std::vector<UINT> asked;
    ZaiSaveChoice expected;
};

class SaveTable : public testing::TestWithParam<SaveCase>
{
};

TEST_P(SaveTable, SaveOrDiscardLoop)
{
    const SaveCase& c = GetParam();
    std::deque<bool> answers(c.answers.begin(), c.answers.end());
    std::vector<UINT> asked;
    // The callback is asked once per message id and answers from the scripted list in order. asked
    // records the ids, so the loop's order is checked as well as its result.
    const ZaiSaveChoice choice = ZaiFrameLogic::AskSaveOrDiscard([&](UINT nId) {
        asked.push_back(nId);
        const bool b = answers.front();
        answers.pop_front();
        return b;
    });
    EXPECT_EQ(choice, c.expected);
    EXPECT_EQ(asked, c.asked);
}

// Yes to 23085 saves at once. No leads to 23090, where Yes discards and No goes back to 23085, so
// the loop ends only on a Yes.
INSTANTIATE_TEST_SUITE_P(Frame, SaveTable,
    testing::Values(SaveCase { "yesSaves", { true }, { 23085 }, ZaiSaveChoice::Save },
        SaveCase { "noThenYesDiscards", { false, true }, { 23085, 23090 }, ZaiSaveChoice::Discard },
        SaveCase { "noNoYesSaves", { false, false, true }, { 23085, 23090, 23085 }, ZaiSaveChoice::Save }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZaiFrameLogic, AGivenUpSaveSkipsReportCopyAndRename)
{
    ZaiEndSettings s;
    s.bSummaryReport = true;
    s.bEncryptedCopy = true;
    s.bGeneratesNames = true;
    // A save that failed or was given up cancels the report, the copy and the rename alike.
    const ZaiAfterSave failed = ZaiFrameLogic::AfterSave(false, s);
    EXPECT_FALSE(failed.bSummaryReport);
    EXPECT_FALSE(failed.bEncryptedCopy);
    EXPECT_FALSE(failed.bRename);
    const ZaiAfterSave saved = ZaiFrameLogic::AfterSave(true, s);
    EXPECT_TRUE(saved.bSummaryReport);
    EXPECT_TRUE(saved.bEncryptedCopy);
    EXPECT_FALSE(saved.bRename); // the copy takes the place of the renaming
    s.bEncryptedCopy = false;
    // Without the encrypted copy, a successful save with generated names renames the data file.
    EXPECT_TRUE(ZaiFrameLogic::AfterSave(true, s).bRename);
}

struct ExtCase
{
    const char* name;
    const char* path;
    const char* expected; // nullptr: refused
};

class ExtTable : public testing::TestWithParam<ExtCase>
{
};

TEST_P(ExtTable, RealExtensionIsReplaced)
{
    // The old extension is matched without regard to case and only on the file name. The new one
    // is written as given, and no result comes back when the name has no such extension.
    const auto out = ZaiFrameLogic::ReplaceExtension(
        QString::fromUtf8(GetParam().path), QStringLiteral("MUR"), QStringLiteral("ARN"));
    if (!GetParam().expected) {
        EXPECT_FALSE(out.has_value());
    } else {
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, QString::fromUtf8(GetParam().expected));
    }
}

// In "/p.d/s.Mur" the folder's dot is no extension. "s.MURX", "sMUR" and a path ending in a slash
// are refused.
INSTANTIATE_TEST_SUITE_P(Frame, ExtTable,
    testing::Values(ExtCase { "upper", "/p/s.MUR", "/p/s.ARN" }, ExtCase { "lower", "/p/s.mur", "/p/s.ARN" },
        ExtCase { "dotInFolder", "/p.d/s.Mur", "/p.d/s.ARN" }, ExtCase { "otherExt", "/p/s.ELM", nullptr },
        ExtCase { "longerExt", "/p/s.MURX", nullptr }, ExtCase { "none", "/p/sMUR", nullptr },
        ExtCase { "folderOnly", "/p.MUR/", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZaiFrameLogic, SplitTitleAndReportName)
{
    QString strBase;
    QString strExt;
    // The path is split at the file name's last dot, and the dot stays with the extension. A path
    // with no file name fails.
    ASSERT_TRUE(ZaiFrameLogic::SplitControlPath(QStringLiteral("/a.b/s.mur"), strBase, strExt));
    EXPECT_EQ(strBase, QStringLiteral("/a.b/s"));
    EXPECT_EQ(strExt, QStringLiteral(".mur"));
    EXPECT_FALSE(ZaiFrameLogic::SplitControlPath(QStringLiteral("/a/"), strBase, strExt));
    EXPECT_TRUE(ZaiFrameLogic::IsPersonalInterviewFile(QStringLiteral("/a/x.mur")));
    EXPECT_FALSE(ZaiFrameLogic::IsPersonalInterviewFile(QStringLiteral("/a/x.ELM")));
    // ChainedTitle swaps the bracketed file name for the new file's name, and a title with no
    // brackets comes back unchanged.
    EXPECT_EQ(
        ZaiFrameLogic::ChainedTitle(QStringLiteral("MUR - [FIRST.MUR]"), QStringLiteral("/a/SECOND.MUR")),
        QStringLiteral("MUR - [SECOND.MUR]"));
    EXPECT_EQ(ZaiFrameLogic::ChainedTitle(QStringLiteral("MUR"), QStringLiteral("/a/SECOND.MUR")),
        QStringLiteral("MUR"));
    // The report path is the folder, "/", the study name, a space, the interview id and ".RTF".
    EXPECT_EQ(
        ZaiFrameLogic::SummaryReportPath(QStringLiteral("/adm"), QStringLiteral("S"), QStringLiteral("1 2")),
        QStringLiteral("/adm/S 1 2.RTF"));
}

// ---- the real frame ----

using Action = std::function<void(CZaiElemDialog&)>;

// The fitting screen, posting the next scripted action into each modal loop;
// a loop whose script has run out stops the interview.
class DrivenScreen : public CZaiElemSizeDlg
{
public:
    // The actions deque belongs to the TestFrame and is shared by every screen it makes, so
    // successive modal loops take the scripted actions in order across screens.
    explicit DrivenScreen(std::deque<Action>* pActions)
        : m_pActions(pActions)
    {
    }
    int RunModalLoop() override
    {
        Action action;
        if (m_pActions->empty()) {
            // When the script runs out, the current item ends with ZAI_STOP. Every interview
            // therefore finishes even when a test scripts only its first screens.
            action = [](CZaiElemDialog& s) { s.EndItem(ZAI_STOP); };
        } else {
            action = std::move(m_pActions->front());
            m_pActions->pop_front();
        }
        // A zero-time single shot runs only once the base loop below is processing events, so the
        // action meets a visible, modal screen; a direct call would run before the loop exists.
        // The action is captured by value because its deque slot is already gone.
        QTimer::singleShot(0, this, [this, action] { action(*this); });
        return CZaiElemSizeDlg::RunModalLoop();
    }

private:
    std::deque<Action>* m_pActions;
};

// The real frame; only the screens it makes are driven.
class TestFrame : public CZaiMainFrame
{
public:
    TestFrame()
        : CZaiMainFrame(QStringLiteral(".MUR"), QStringLiteral("Interview Files (*.MUR)"))
    {
        // A fixed size, so the screens laid out inside the frame do not depend on the desktop.
        resize(1024, 768);
    }
    std::deque<Action> actions;
    int nScreens = 0;

protected:
    // Each screen the frame asks for is a DrivenScreen; the index argument is ignored, and
    // nScreens counts how many were made.
    std::unique_ptr<CZaiElemDialog> NewScreen(int) override
    {
        ++nScreens;
        return std::make_unique<DrivenScreen>(&actions);
    }
};

QWidget* Element(CZaiElemDialog& s, int n)
{
    // The first ZAI_FIXED_COUNT elements are the screen's fixed controls, with answer controls
    // after them, so answer n sits at that count plus n. A row out of range gives nullptr, which
    // Click turns into a failure.
    const std::size_t row = ZAI_FIXED_COUNT + static_cast<std::size_t>(n);
    return row < s.Elements().size() ? s.Elements()[row].pControl.data() : nullptr;
}

void Click(QWidget* p)
{
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
}

// Yes is the first answer button. In these tests Yes reads back as 1 and No as 2.
void Yes(CZaiElemDialog& s)
{
    Click(Element(s, 0));
}

// Runs fn on the first modal box of type T that opens.
template <class T> void WhenModal(std::function<void(T*)> fn)
{
    // Polls every 5 ms because a modal box runs its own loop, and code after the call that opens
    // it would not run until it closed. The timer stops and is deleted before fn runs, so fn
    // handles only the first matching box. It is parented to the application so it outlives the
    // caller.
    auto* pTimer = new QTimer(qApp);
    pTimer->setInterval(5);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, fn] {
        if (auto* p = qobject_cast<T*>(QApplication::activeModalWidget())) {
            pTimer->stop();
            pTimer->deleteLater();
            fn(p);
        }
    });
    pTimer->start();
}

int AddYesNo(ControlBuilder& b, const QString& strName, const QString& strText, const QString& strProbe = {},
    const QString& strPicture = {}, DWORD dwPictureFlags = 0)
{
    // A coded variable with two labels, and a question item bound to it whose two buttons carry
    // codes 0 and 1 with hot keys Y and N. The item is packed into a block in storing mode and
    // added as raw question bytes. The return value is the variable's index.
    const int nVar = b.AddCoded(strName, { QStringLiteral("Yes"), QStringLiteral("No") });
    b.Var(nVar)->m_nAutoKind = 3;
    auto p = std::make_unique<CZicDataItems>();
    p->m_strQuestion = strText;
    p->m_strProbe = strProbe;
    p->m_strPicture = strPicture;
    p->m_dwPictureFlags = dwPictureFlags;
    p->m_nVarIndex = nVar;
    p->m_nNext = 1;
    auto* pButtons = static_cast<CZicButtonItems*>(p->SetResponseItems(ZIC_RESP_BUTTONS));
    pButtons->m_Buttons[0] = { 0, QChar(u'Y'), QStringLiteral("Yes") };
    pButtons->m_Buttons[1] = { 1, QChar(u'N'), QStringLiteral("No") };
    CBlock block;
    block.SetStoring(true);
    // If packing fails the test is marked failed, but the bytes are still added.
    EXPECT_TRUE(p->PackData(&block));
    b.AddRaw(ZIC_KIND_QUESTION,
        QByteArray(
            reinterpret_cast<const char*>(block.GetBuffer()), static_cast<int>(block.GetDataLength())));
    return nVar;
}

void Settings(ControlBuilder& b)
{
    // The Back and Next labels, question space and button shape shared by every study built here.
    tagINTERVIEW& s = b.Global().m_Interview;
    s.strPrevious = QStringLiteral("Back");
    s.strNext = QStringLiteral("Next");
    s.nQuestionSpace = 300;
    s.nButtonShape = 200;
}

// The exact texts the scripted prompt records. Tests compare sequences of them to know which boxes
// were shown and in what order.
const QString kSave = QStringLiteral("Do you want to save the data for this interview?");
const QString kAnother = QStringLiteral("Do you want to continue with another interview?");
const QString kNew = QStringLiteral("Do you want to continue with a new interview?");
const QString kTerminate = QStringLiteral("Are you sure you want to terminate this interview?");
const QString kDelete
    = QStringLiteral("STOP!  If you continue, the data from this interview will be permanently "
                     "lost.  Are you sure you want to delete this interview?");

class ZaiMainFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own temporary folder. Control and data files go in its admin folder,
        // which the profile's Admin Path points to; TearDown removes that key again.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("admin")));
        m_admin = m_dir.filePath(QStringLiteral("admin"));
        ASSERT_TRUE(platform::Profile::WriteString(
            QStringLiteral("File Settings"), QStringLiteral("Admin Path"), m_admin));
    }
    void TearDown() override
    {
        platform::Profile::RemoveKey(QStringLiteral("File Settings"), QStringLiteral("Admin Path"));
    }

    // Two yes/no questions "A" and "B" in "<admin>/<name>.MUR"; returns the path.
    QString TwoQuestions(
        const QString& strName = QStringLiteral("S"), const QString& strPassword = {}, bool bSummary = false)
    {
        ControlBuilder b;
        Settings(b);
        // A non-empty exit password makes ending the interview ask for it. bSummary turns on both
        // the summary report and the box that announces it.
        b.Global().m_Interview.strExitPassword = strPassword;
        b.Global().m_Interview.bSummaryReports = bSummary ? 1 : 0;
        b.Global().m_Interview.bPromptViewReport = bSummary ? 1 : 0;
        AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"));
        AddYesNo(b, QStringLiteral("B"), QStringLiteral("Question B"));
        return b.Write(m_admin, strName) + QStringLiteral(".MUR");
    }
    // A study whose interviews leave only encrypted copies for the office, resumable on this
    // machine: yes/no questions "A", "B" (and "C") in "<admin>/<name>.MUR". Returns the path,
    // empty when the study's keys could not be made.
    QString EncryptedCopyStudy(const QString& strName, bool bThirdQuestion = false)
    {
        ControlBuilder b;
        Settings(b);
        AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"));
        AddYesNo(b, QStringLiteral("B"), QStringLiteral("Question B"));
        if (bThirdQuestion)
            AddYesNo(b, QStringLiteral("C"), QStringLiteral("Question C"));
        // The password platform bit, random keys that allow resuming an incomplete interview, and
        // the office's public key from a container with a fixed test name as the copy's recipient.
        b.Dict().m_Version.wPlatform |= QPLATFORM_PASSWORD;
        CDecodeKeyPair office;
        if (!b.Dict().m_Password.Initialize(nullptr, 0, nullptr, 0, PWF_RANDOM_KEYS | PWF_RESUME_INCOMPLETE)
            || !office.OpenContainer(QStringLiteral("Z-OFFICE-TEST"), false)) {
            // ADD_FAILURE does not return, so callers have to check for the empty path themselves.
            ADD_FAILURE() << "the study's keys could not be made";
            return {};
        }
        b.Keys().emplace_back(
            QStringLiteral("Z-OFFICE-TEST"), QStringLiteral("Office"), office.ExportPublicKey());
        return b.Write(m_admin, strName) + QStringLiteral(".MUR");
    }
    // One interview answered Yes, Yes and saved into a file of its own in the admin
    // folder, no other asked for; returns that file's name (empty, and a failure, when
    // there is not exactly one data file).
    QString AnswerYesYesIntoItsOwnFile(const QString& strControl)
    {
        TestFrame frame;
        // Yes to both questions, then Yes to save and No to another interview.
        frame.actions = { Yes, Yes };
        Answer({ kYes, kNo });
        EXPECT_TRUE(frame.StartInterview(strControl, {}, false));
        EXPECT_EQ(Texts(), (QStringList { kSave, kAnother }));
        // The pattern also catches any name that goes on after ".ARN", so there must be exactly
        // one such file.
        const QStringList files = QDir(m_admin).entryList({ QStringLiteral("*.ARN*") }, QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char('|')).toStdString();
        return files.size() == 1 ? files[0] : QString();
    }
    QString Data(const QString& strName = QStringLiteral("S")) const
    {
        return QDir(m_admin).filePath(strName + QStringLiteral(".ARN"));
    }
    QStringList Texts() const { return m_prompt.Texts(); }
    void Answer(std::initializer_list<platform::Button> buttons)
    {
        // Each button answers the next box the prompt shows, in the order given.
        for (platform::Button b : buttons)
            m_prompt.Answer(b);
    }
    // The values of interview n of a data file, by variable.
    std::vector<LONG> ReadBack(const QString& strPath, UINT n, UINT nVars, UINT* pCount = nullptr)
    {
        // Opens the file as automated data and returns each variable's value for interview n, with
        // -1 where no value is set. The vector is empty when the file cannot be opened or n is
        // past the count.
        CIntDoc reader;
        reader.SetDataKind(DATAKIND_AUTOMATED);
        std::vector<LONG> out;
        if (!reader.OnOpenDocument(strPath))
            return out;
        if (pCount)
            *pCount = reader.GetIntCount();
        CVekIntData* pData = n < reader.GetIntCount() ? reader.GetInterview(n) : nullptr;
        for (UINT i = 0; pData && i < nVars; ++i) {
            const CVekValue* p = pData->GetVarData(i);
            out.push_back(p && p->IsValueSet() ? p->m_lData : -1);
        }
        return out;
    }

    QTemporaryDir m_dir;
    QString m_admin;
    platform::ScriptedPrompt m_prompt;
    // Installs m_prompt for the fixture's lifetime. It is declared after m_prompt, so it is
    // destroyed first, while the prompt it points at still exists.
    platform::ScopedPrompt m_scope { &m_prompt };
    const platform::Button kYes = platform::Button::Yes;
    const platform::Button kNo = platform::Button::No;
};


TEST_F(ZaiMainFrameTest, CompletedInterviewIsSavedAndAsks23086ThenResumedAsks23337)
{
    const QString strControl = TwoQuestions();
    {
        TestFrame frame;
        // Yes to A and a click on No for B complete the interview, so the boxes are save (Yes)
        // then another (No).
        frame.actions = { Yes, [](CZaiElemDialog& s) { Click(Element(s, 1)); } };
        Answer({ kYes, kNo });
        ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
        // The frame frees the interview once it has ended.
        EXPECT_EQ(frame.GetInterview(), nullptr);
        EXPECT_EQ(Texts(), (QStringList { kSave, kAnother }));
        UINT nCount = 0;
        // One interview holding {1, 2}.
        EXPECT_EQ(ReadBack(Data(), 0, 2, &nCount), (std::vector<LONG> { 1, 2 }));
        EXPECT_EQ(nCount, 1u);
    }
    // Resumed: the picker offers the interview; finishing asks 23337.
    m_prompt.Reset();
    TestFrame frame;
    frame.actions = { Yes, Yes };
    Answer({ kYes, kNo });
    // The picker shows all interviews and takes the first, the one just saved.
    WhenModal<CZaiPickInt>([](CZaiPickInt* p) {
        p->OnShowAll();
        p->List()->setCurrentItem(p->List()->topLevelItem(0));
        p->accept();
    });
    // The last argument asks to resume. Both questions are answered Yes again, and the resumed
    // completion's last box is kNew, not kAnother.
    ASSERT_TRUE(frame.StartInterview(strControl, {}, true));
    EXPECT_TRUE(frame.GetResumeFlag());
    EXPECT_EQ(frame.GetInterview(), nullptr);
    ASSERT_FALSE(Texts().isEmpty());
    EXPECT_EQ(Texts().back(), kNew);
}

TEST_F(ZaiMainFrameTest, NewInterviewOnTheFirstScreenRevertsWithoutPromptsAndStartsAnother)
{
    const QString strControl = TwoQuestions();
    TestFrame frame;
    int nChosen = 0;
    // nChosen is read only after posted events are sent, so this handler runs after StartInterview
    // has returned. It then starts a second interview on the same frame, which stops on its first
    // screen.
    QObject::connect(&frame, &CZaiMainFrame::CommandRequested, &frame, [&](UINT nID) {
        if (nID != zaicmd::ID_CHOOSE_QUESTIONNAIRE)
            return;
        ++nChosen;
        // What the program does on 31234: the next interview in the same frame.
        frame.actions = { [](CZaiElemDialog& s) { s.EndItem(ZAI_STOP); } };
        frame.StartInterview(strControl, {}, false);
    });
    // Nothing is answered on the first screen, so the status is OPEN when ID_NEW_INTERVIEW
    // arrives.
    frame.actions = { [&](CZaiElemDialog&) {
        EXPECT_EQ(frame.GetInterview()->GetStatus(), ZAI_STATUS_OPEN);
        frame.OnCommand(zaicmd::ID_NEW_INTERVIEW);
    } };
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    EXPECT_EQ(frame.GetInterview(), nullptr);
    // Status 1: reverted with no questions; the created data file is gone.
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_FALSE(QFile::exists(Data()));
    // The second interview starts only here, when posted events are delivered, after the first has
    // ended.
    QApplication::sendPostedEvents(&frame);
    EXPECT_EQ(nChosen, 1);
    // Two screens: the first interview's and the one the second interview stopped on.
    EXPECT_EQ(frame.nScreens, 2);
    EXPECT_EQ(frame.GetInterview(), nullptr);
}

TEST_F(ZaiMainFrameTest, EndInterviewSavesFreesAndTheFrameStaysOpen)
{
    const QString strControl = TwoQuestions();
    TestFrame frame;
    bool bClosed = false;
    QObject::connect(&frame, &QObject::destroyed, [&] { bClosed = true; });
    // A is answered, then End Interview is issued on B.
    frame.actions = { Yes, [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
    Answer({ kYes, kYes });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    // Terminate is confirmed, then save. The frame stays open and visible with no interview.
    EXPECT_EQ(Texts(), (QStringList { kTerminate, kSave }));
    EXPECT_EQ(frame.GetInterview(), nullptr);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(bClosed);
    // B was never answered, so it reads -1.
    EXPECT_EQ(ReadBack(Data(), 0, 2), (std::vector<LONG> { 1, -1 }));
}

TEST_F(ZaiMainFrameTest, ExitPasswordCancelKeepsTheInterviewAndTheRightOneEndsIt)
{
    const QString strControl = TwoQuestions(QStringLiteral("S"), QStringLiteral("secret"));
    TestFrame frame;
    bool bEnded = true;
    // The first password box is cancelled, so EndInterview returns false and the interview stays.
    // A second watcher with the right password is armed before B is answered, for a password box
    // that opens on the way to the end.
    frame.actions = { Yes, [&](CZaiElemDialog& s) {
                         WhenModal<CZaiPassword>([](CZaiPassword* p) { p->reject(); });
                         bEnded = frame.EndInterview(true);
                         EXPECT_NE(frame.GetInterview(), nullptr);
                         WhenModal<CZaiPassword>([](CZaiPassword* p) {
                             QTest::keyClicks(p->Field(), QStringLiteral("secret"));
                             p->accept();
                         });
                         Yes(s);
                     } };
    Answer({ kYes, kNo });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    // bEnded starts true, so this proves the cancelled attempt returned false.
    EXPECT_FALSE(bEnded);
    EXPECT_EQ(Texts(), (QStringList { kSave, kAnother }));
    // Both answers are kept: {1, 1}.
    EXPECT_EQ(ReadBack(Data(), 0, 2), (std::vector<LONG> { 1, 1 }));
}

TEST_F(ZaiMainFrameTest, NoToSaveThenYesToDeleteRevertsTheDataFile)
{
    const QString strControl = TwoQuestions();
    TestFrame frame;
    frame.actions = { Yes, [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
    // Yes terminates, No declines saving, and Yes confirms the deletion.
    Answer({ kYes, kNo, kYes });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    EXPECT_EQ(Texts(), (QStringList { kTerminate, kSave, kDelete }));
    EXPECT_EQ(frame.GetInterview(), nullptr);
    // Created for this interview and reverted: nothing is left.
    EXPECT_FALSE(QFile::exists(Data()));
}

TEST_F(ZaiMainFrameTest, ASaveGivenUpIsAFailureAndWritesNoSummary)
{
    const QString strControl = TwoQuestions(QStringLiteral("S"), {}, true);
    TestFrame frame;
    frame.actions = { Yes, [&](CZaiElemDialog&) {
                         // The data file goes away under the interview: every write fails.
                         frame.GetInterview()->GetArnDoc()->DeleteContents();
                         frame.OnCommand(zaicmd::ID_END_INTERVIEW);
                     } };
    // Terminate Yes, save Yes, then No to the retry question, which gives the save up.
    Answer({ kYes, kYes, kNo });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    const QStringList texts = Texts();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts[0], kTerminate);
    EXPECT_EQ(texts[1], kSave);
    EXPECT_EQ(texts.back(), QStringLiteral("Interview data could not be saved.  Do you want to try again?"));
    // A given-up save skips the report: no summary box and no RTF file.
    for (const QString& t : texts)
        EXPECT_FALSE(t.startsWith(QStringLiteral("An interview summary")));
    EXPECT_TRUE(QDir(m_admin).entryList({ QStringLiteral("*.RTF") }, QDir::Files).isEmpty());
    EXPECT_EQ(frame.GetInterview(), nullptr);
}

TEST_F(ZaiMainFrameTest, SavedInterviewWritesTheSummaryReport)
{
    const QString strControl = TwoQuestions(QStringLiteral("S"), {}, true);
    TestFrame frame;
    frame.actions = { Yes, [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
    // Terminate, save, then No to the box that follows and names the report's file. Exactly one
    // RTF file is written.
    Answer({ kYes, kYes, kNo });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    EXPECT_EQ(QDir(m_admin).entryList({ QStringLiteral("*.RTF") }, QDir::Files).size(), 1);
    ASSERT_EQ(Texts().size(), 3);
    EXPECT_TRUE(Texts()[2].startsWith(QStringLiteral("An interview summary has been written to file")));
}

TEST_F(ZaiMainFrameTest, AnEncryptedCopyResumedFromStaysUntilTheResumedInterviewIsSavedAnew)
{
    // A resumed interview goes on at B: C is where the last session ends it.
    const QString strControl = EncryptedCopyStudy(QStringLiteral("E"), true);
    ASSERT_FALSE(strControl.isEmpty());
    // Lists the encrypted copies by the study's "E " prefix and the ENK extension.
    const auto copies = [&] { return QDir(m_admin).entryList({ QStringLiteral("E *.ENK") }, QDir::Files); };
    {
        TestFrame frame;
        // First session: Yes to A, then ended on B and saved. The data leaves only the copy: one
        // ENK file and no data file in the clear.
        frame.actions = { Yes, [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
        Answer({ kYes, kYes });
        ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    }
    ASSERT_EQ(copies().size(), 1) << Texts().join(u'|').toStdString();
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("E"))));
    // Kept so later checks can see it survive while it is the source of a running interview, and
    // vanish once a new copy replaces it.
    const QString strOld = QDir(m_admin).filePath(copies().first());

    // Resumed: both pickers (the copy, then the interview in it) take their first row.
    m_prompt.Reset();
    int nPicked = 0;
    // One timer serves both pickers. Whenever a picker is the active modal box it shows all, takes
    // the first row and accepts. It keeps polling until stopped.
    QTimer picker;
    picker.setInterval(5);
    QObject::connect(&picker, &QTimer::timeout, &picker, [&] {
        if (auto* p = qobject_cast<CZaiPickInt*>(QApplication::activeModalWidget())) {
            p->OnShowAll();
            p->List()->setCurrentItem(p->List()->topLevelItem(0));
            p->accept();
            ++nPicked;
        }
    });
    picker.start();
    {
        // Left at once and discarded: nothing is saved. The copy stays, and the
        // restored file does not stay behind in the clear (where it would also stop
        // the next restore).
        TestFrame frame;
        frame.actions = { [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
        // Terminate Yes, save No, delete Yes.
        Answer({ kYes, kNo, kYes });
        ASSERT_TRUE(frame.StartInterview(strControl, {}, true)) << Texts().join(u'|').toStdString();
        EXPECT_EQ(nPicked, 2);
        EXPECT_EQ(Texts(), (QStringList { kTerminate, kSave, kDelete }));
        EXPECT_TRUE(QFile::exists(strOld));
        EXPECT_FALSE(QFile::exists(Data(QStringLiteral("E"))));
    }
    const QStringList before = copies();
    EXPECT_EQ(before.size(), 1) << before.join(u"|").toStdString();
    m_prompt.Reset();
    nPicked = 0;
    bool bKeptWhileRunning = false;
    TestFrame frame;
    // An answer more, then the interview is ended and saved.
    // A umask that leaves new files readable by everyone, as many desktops have.
    struct Umask
    {
        // Sets 022 for the rest of the test and restores the old mask at the end of the scope, so
        // owner-only permissions seen below come from the restore and not from the mask.
        mode_t old = ::umask(022);
        ~Umask() { ::umask(old); }
    } openUmask;
    QFileDevice::Permissions restored;
    // On B, the resumed interview's first screen, this records whether the old copy still exists
    // and the restored file's permissions, then answers Yes. The next screen, C, ends the
    // interview.
    frame.actions = { [&](CZaiElemDialog& s) {
                         bKeptWhileRunning = QFile::exists(strOld);
                         restored = QFileInfo(Data(QStringLiteral("E"))).permissions();
                         Yes(s);
                     },
        [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
    // Terminate Yes, save Yes.
    Answer({ kYes, kYes });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, true)) << Texts().join(u'|').toStdString();
    // Stopped only now, because both pickers open inside StartInterview.
    picker.stop();
    EXPECT_EQ(nPicked, 2);
    EXPECT_TRUE(bKeptWhileRunning);
    // The answers restored from the copy are this user's only while the interview runs.
    EXPECT_TRUE(restored.testFlag(QFileDevice::ReadOwner)) << restored.toInt();
    // Neither group nor other may read or write the restored file.
    EXPECT_FALSE(restored
        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther))
        << Qt::hex << restored.toInt();
    EXPECT_EQ(Texts(), (QStringList { kTerminate, kSave }));
    // Saved and copied anew: the new copy replaces the old one.
    EXPECT_FALSE(QFile::exists(strOld));
    // The count matches the count before the session: one copy replaced by one.
    EXPECT_EQ(copies().size(), before.size()) << copies().join(u'|').toStdString();
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("E"))));
}

TEST_F(ZaiMainFrameTest, ADamagedLocalContainerIsNamedBeforeTheUserChoosesAndIsKept)
{
    const QString strControl = EncryptedCopyStudy(QStringLiteral("D"));
    ASSERT_FALSE(strControl.isEmpty());

    // This machine's container, damaged; the other tests want it back as it was.
    platform::KeyStore store;
    // The file of this machine's key container.
    const QString strContainer = store.PathOf(LocalKeyName());
    // An empty result means there was no container, and the restorer then removes the damaged file
    // instead of writing it back.
    const QByteArray saved = vektest::ReadFile(strContainer);
    // 300 bytes that do not form a valid container.
    const QByteArray damaged = QByteArray(300, '\x5A');
    ASSERT_TRUE(QDir().mkpath(store.Folder()));
    ASSERT_TRUE(vektest::WriteFile(strContainer, damaged));
    struct Restore
    {
        QString path;
        QByteArray bytes;
        // Runs on every way out of the test, including a failed ASSERT that returns early.
        ~Restore()
        {
            if (bytes.isEmpty())
                QFile::remove(path);
            else
                vektest::WriteFile(path, bytes);
        }
    } restore { strContainer, saved };

    TestFrame frame;
    frame.actions = { Yes, [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
    // Terminate, save, then No: no copy without the local key.
    Answer({ kYes, kYes, kNo });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    // The error names the container's path and says it was left as it is. The next box offers
    // encryption without resume and is answered No.
    EXPECT_EQ(Texts(),
        (QStringList { kTerminate, kSave,
            QStringLiteral("Key container creation error (error code 0x8009001a).\n"
                           "The key container %1 is damaged. It has been left as it is.")
                .arg(strContainer),
            QStringLiteral("Error occurred retrieving public key.  Do you wish to encrypt interview even "
                           "though you will not be able to resume?") }));
    // The damaged bytes stay exactly as written: the container is neither rewritten nor replaced.
    EXPECT_EQ(vektest::ReadFile(strContainer), damaged);
    EXPECT_TRUE(QDir(m_admin).entryList({ QStringLiteral("D *.ENK") }, QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(Data(QStringLiteral("D")))) << "the interview stays in its data file";
}

TEST_F(ZaiMainFrameTest, StudyPasswordKeysLiveUnderTheControlFilesNameAndAnEmptyPathIsRefused)
{
    TestFrame frame;
    const QString strPath = QStringLiteral("/x/y/S.MUR");
    const QByteArray version(16, '\x07');
    // An unrelated profile key that no password operation may touch.
    ASSERT_TRUE(
        platform::Profile::WriteString(QStringLiteral("Keep"), QStringLiteral("Me"), QStringLiteral("1")));
    // The keys are filed under the control file's base name "S", with one child entry "0".
    ASSERT_TRUE(frame.StorePassword(QStringLiteral("pw"), strPath, version));
    // Filed under the name alone, where every program that reads the study looks.
    EXPECT_EQ(platform::Profile::ChildSections(PasswordKeys::Section()), QStringList { QStringLiteral("S") });
    EXPECT_EQ(platform::Profile::ChildSections(PasswordKeys::Section() + QStringLiteral("/S")),
        QStringList { QStringLiteral("0") });
    // The same file name in another folder finds the same entry, because the lookup uses the name
    // alone.
    EXPECT_EQ(PasswordKeys::Find(QStringLiteral("/elsewhere/S.MUR"), version).size(), 1);

    // An empty path is refused for both storing and deleting, and leaves the Keep key and the
    // existing entries as they were.
    EXPECT_FALSE(frame.StorePassword(QStringLiteral("pw"), QString(), version));
    EXPECT_FALSE(frame.DeletePasswordKeys(QString()));
    EXPECT_EQ(
        platform::Profile::GetString(QStringLiteral("Keep"), QStringLiteral("Me")), QStringLiteral("1"));
    EXPECT_FALSE(platform::Profile::ChildSections(PasswordKeys::Section()).isEmpty());

    // Deleting by path removes the "S" section. The second delete finds nothing and returns false.
    EXPECT_TRUE(frame.DeletePasswordKeys(strPath));
    EXPECT_FALSE(platform::Profile::ChildSections(PasswordKeys::Section()).contains(QStringLiteral("S")));
    // Nothing stored any more: nothing to remove (the command reports 23331).
    EXPECT_FALSE(frame.DeletePasswordKeys(strPath));
    EXPECT_EQ(
        platform::Profile::GetString(QStringLiteral("Keep"), QStringLiteral("Me")), QStringLiteral("1"));
}

TEST_F(ZaiMainFrameTest, FramePosIsWrittenOnlyForASizableFrame)
{
    const QString kSection = QStringLiteral("CAPI Settings");
    const QString kKey = QStringLiteral("FramePos");
    platform::Profile::RemoveKey(kSection, kKey);
    {
        // No sizing border: no placement and no minimum track size.
        TestFrame frame;
        // A sizable frame has a positive minimum height to compare against.
        const QSize sizable = frame.minimumSize();
        EXPECT_GT(sizable.height(), 0);
        // Without a sizing border the minimum width drops to 0, the minimum height shrinks, and no
        // placement is written.
        frame.SetSizable(false);
        EXPECT_EQ(frame.minimumWidth(), 0);
        EXPECT_LT(frame.minimumHeight(), sizable.height());
        frame.SaveFramePos();
        EXPECT_FALSE(platform::Profile::Contains(kSection, kKey));
    }
    TestFrame frame;
    frame.setGeometry(40, 50, 620, 540);
    // A sizable frame's placement is written with flags 0 and its 620 × 540 size, and a fresh
    // frame restores that size.
    frame.SaveFramePos();
    const auto p = platform::ParseWindowPlacement(platform::Profile::GetString(kSection, kKey));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->flags, 0u);
    EXPECT_EQ(p->right - p->left, 620);
    EXPECT_EQ(p->bottom - p->top, 540);
    TestFrame other;
    EXPECT_TRUE(other.RestoreFramePos());
    EXPECT_EQ(other.geometry().size(), QSize(620, 540));
}

TEST(ZaiFrameLogic, ARestoredRectangleKeepsItsTitleBarOnTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    // The screen is 1024 × 768 with a 24-pixel title bar on top. (900, 700) at 400 × 300 hangs
    // past the corner, so it moves to 1024 - 400 = 624 and 768 - 300 = 468. A rectangle too big is
    // cut to 1024 wide and 768 - 24 = 744 high, while the 1600 × 300 one keeps its y of 100. With
    // 4-pixel borders on three sides the result is 1024 - 8 = 1016 wide at x 4 and 768 - 28 = 740
    // high.
    const struct
    {
        QRect saved;
        QRect kept;
    } rows[] = {
        { QRect(100, 80, 600, 400), QRect(100, 80, 600, 400) }, // already on the screen
        { QRect(0, 0, 512, 512), QRect(0, 24, 512, 512) }, // title bar above the top edge
        { QRect(900, 700, 400, 300), QRect(624, 468, 400, 300) }, // hanging off the far corner
        { QRect(-2000, 10, 800, 600), QRect(0, 24, 800, 600) }, // another screen, gone now
        // As large as the screen, or larger: made to fit below the title bar, buttons and all.
        { QRect(0, 0, 1024, 768), QRect(0, 24, 1024, 744) },
        { QRect(300, 200, 1600, 1200), QRect(0, 24, 1024, 744) },
        { QRect(500, 100, 1600, 300), QRect(0, 100, 1024, 300) },
    };
    // The saved x is streamed so a failing row can be told apart from the others.
    for (const auto& row : rows)
        EXPECT_EQ(CZaiMainFrame::KeepOnScreen(row.saved, screen, QMargins(0, 24, 0, 0)), row.kept)
            << row.saved.x();
    // A frame with borders: they are on the screen too.
    EXPECT_EQ(CZaiMainFrame::KeepOnScreen(QRect(0, 0, 1024, 768), screen, QMargins(4, 24, 4, 4)),
        QRect(4, 24, 1016, 740));
}

TEST_F(ZaiMainFrameTest, ASavedPlacementReopensMaximisedOrNormalWithItsTitleBarOnTheScreen)
{
    const QString kSection = QStringLiteral("CAPI Settings");
    const QString kKey = QStringLiteral("FramePos");
    // Saved maximised over a normal rectangle the window never had, and saved normal at the very top.
    for (const bool bMaximized : { true, false }) {
        // The second field, 3 or 1, is the show state the test pairs with maximised or normal. The
        // normal rectangle runs from (0, 0) to (512, 512), at the very top of the screen.
        ASSERT_TRUE(platform::Profile::WriteString(kSection, kKey,
            bMaximized ? QStringLiteral("0,3,-1,-1,-1,-1,0,0,512,512")
                       : QStringLiteral("0,1,-1,-1,-1,-1,0,0,512,512")));
        TestFrame frame;
        ASSERT_TRUE(frame.RestoreFramePos());
        frame.ShowRestored();
        EXPECT_EQ(frame.isMaximized(), bMaximized);
        const QRect available = frame.screen()->availableGeometry();
        const int nTitle = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame);
        // In both show states the normal geometry starts below the title bar, inside the available
        // area.
        EXPECT_GE(frame.normalGeometry().top(), available.top() + nTitle) << bMaximized;
    }
    platform::Profile::RemoveKey(kSection, kKey);
}

TEST_F(ZaiMainFrameTest, ChainingCarriesTheAnswerIntoTheNextQuestionnaire)
{
    ControlBuilder second;
    Settings(second);
    // SMOKE is only carried in, never asked here.
    const int destSmoke
        = second.AddCoded(QStringLiteral("SMOKE"), { QStringLiteral("Yes"), QStringLiteral("No") });
    second.Var(destSmoke)->m_nAutoKind = 3;
    AddYesNo(second, QStringLiteral("OTHER"), QStringLiteral("Anything else?"));
    second.Write(m_admin, QStringLiteral("SECOND"));

    ControlBuilder first;
    Settings(first);
    const int smoke = AddYesNo(first, QStringLiteral("SMOKE"), QStringLiteral("Do you smoke?"));
    // The launch edit's expression is always true, written as "1 = 1": the relational token
    // followed by its two constants. It launches SECOND.MUR and carries the SMOKE variable across.
    auto pEdit = std::make_unique<CZicEditItems>();
    pEdit->m_dwFlags = ZIC_EDIT_LAUNCH;
    pEdit->m_Expr.m_strText = QStringLiteral("1 = 1");
    pEdit->m_Expr.m_Tokens = { MakeToken(TT_RELOP, REL_EQ), MakeToken(TT_CONST, 1), MakeToken(TT_CONST, 1) };
    pEdit->m_strPath = QStringLiteral("SECOND.MUR");
    pEdit->m_TransferVars = { static_cast<UINT>(smoke) };
    first.AddEdit(std::move(pEdit));
    const QString strFirst = first.Write(m_admin, QStringLiteral("FIRST")) + QStringLiteral(".MUR");

    TestFrame frame;
    // The file name in brackets is what ChainedTitle swaps for the launched file's name.
    frame.setWindowTitle(QStringLiteral("MUR - [FIRST.MUR]"));
    LONG lCarried = -1;
    // Yes to SMOKE. The next screen belongs to SECOND, where variable 0 already holds 1 before
    // anything is asked, and OTHER is answered No.
    frame.actions = { Yes, [&](CZaiElemDialog& s) {
                         // The destination's first screen: the answer is already there.
                         const CVekValue* p = frame.GetInterview()->GetIntData().GetVarData(0);
                         lCarried = p && p->IsValueSet() ? p->m_lData : -1;
                         Click(Element(s, 1));
                     } };
    Answer({ kYes, kNo });
    ASSERT_TRUE(frame.StartInterview(strFirst, {}, false));
    // The launch is a posted message: the first questionnaire has ended without a question.
    EXPECT_TRUE(Texts().isEmpty());
    // Delivering the posted launch runs the whole second interview inside this call.
    QApplication::sendPostedEvents(&frame);
    EXPECT_EQ(lCarried, 1);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("MUR - [SECOND.MUR]"));
    EXPECT_EQ(frame.GetInterview(), nullptr);
    // Only the end of the second interview asks about saving and going on.
    EXPECT_EQ(Texts(), (QStringList { kSave, kAnother }));
    EXPECT_EQ(ReadBack(Data(QStringLiteral("FIRST")), 0, 1), (std::vector<LONG> { 1 }));
    // SECOND holds the carried 1 and OTHER's No, which is 2.
    const std::vector<LONG> values = ReadBack(Data(QStringLiteral("SECOND")), 0, 2);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
}

// An edit check that sends the respondent back to the first question: the answer given
// there is already in the file, so ending the interview on that screen asks as it does
// anywhere else and keeps the answer.
TEST_F(ZaiMainFrameTest, EndingOnTheFirstQuestionAfterALoopBackAsksAndKeepsItsAnswer)
{
    ControlBuilder b;
    Settings(b);
    const int a = AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"));
    auto pEdit = std::make_unique<CZicEditItems>();
    pEdit->m_dwFlags = ZIC_EDIT_LOOP_BACK;
    // The edit sends the respondent back to A when A equals 1, which a Yes makes true.
    pEdit->m_Expr = zaitest::VarEquals(QStringLiteral("A"), static_cast<UINT>(a), 1);
    b.AddEdit(std::move(pEdit));
    AddYesNo(b, QStringLiteral("B"), QStringLiteral("Question B"));
    const QString strControl = b.Write(m_admin, QStringLiteral("S")) + QStringLiteral(".MUR");

    TestFrame frame;
    int nShownAgain = 0;
    // The second screen is A again, and End Interview is issued there.
    frame.actions = { Yes, [&](CZaiElemDialog&) {
                         ++nShownAgain;
                         frame.OnCommand(zaicmd::ID_END_INTERVIEW);
                     } };
    Answer({ kYes, kYes });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    EXPECT_EQ(nShownAgain, 1);
    EXPECT_EQ(frame.GetInterview(), nullptr);
    EXPECT_EQ(Texts(), (QStringList { kTerminate, kSave }));
    // A's answer is kept and B was never reached.
    EXPECT_EQ(ReadBack(Data(), 0, 2), (std::vector<LONG> { 1, -1 }));
}

} // namespace

TEST_F(ZaiMainFrameTest, ProbeAndImageAreOfferedOnlyForAQuestionThatHasThem)
{
    ControlBuilder b;
    Settings(b);
    // A: a probe, and a picture the menu may open (option 16); B: a picture
    // without that option and no probe; C: nothing.
    AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"), QStringLiteral("Ask about last week."),
        QStringLiteral("a.bmp"), 0x10);
    AddYesNo(b, QStringLiteral("B"), QStringLiteral("Question B"), {}, QStringLiteral("b.bmp"), 0x1);
    AddYesNo(b, QStringLiteral("C"), QStringLiteral("Question C"));
    const QString strControl = b.Write(m_admin, QStringLiteral("P")) + QStringLiteral(".MUR");
    TestFrame frame;
    std::vector<std::pair<bool, bool>> offered;
    // Records whether the probe and image commands are enabled on each screen, then answers Yes to
    // move on.
    auto look = [&](CZaiElemDialog& s) {
        offered.emplace_back(frame.ActionFor(zaicmd::ID_PROBE)->isEnabled(),
            frame.ActionFor(zaicmd::ID_SHOW_IMAGE)->isEnabled());
        Click(Element(s, 0));
    };
    frame.actions = { look, look, look };
    Answer({ kYes, kNo });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    // Only A, with its probe and the 0x10 picture option, offers either command. B's picture
    // without that option offers neither.
    EXPECT_EQ(
        offered, (std::vector<std::pair<bool, bool>> { { true, true }, { false, false }, { false, false } }));
    // Between interviews neither is offered.
    EXPECT_FALSE(frame.ActionFor(zaicmd::ID_PROBE)->isEnabled());
    EXPECT_FALSE(frame.ActionFor(zaicmd::ID_SHOW_IMAGE)->isEnabled());
}

struct ImageKeyCase
{
    const char* name;
    DWORD dwPictureFlags; // of the one question's picture
    bool bSelfInterview; // the frame with the self-interview menu (no Image item)
    bool bOpens; // Ctrl+I tries to open the picture
};

class ImageKeyTable : public ZaiMainFrameTest, public testing::WithParamInterface<ImageKeyCase>
{
};

// The picture file is missing: a key that opens it shows 23342 instead.
TEST_P(ImageKeyTable, CtrlIOpensThePictureOnlyWhileTheImageCommandIsEnabled)
{
    const ImageKeyCase& c = GetParam();
    ControlBuilder b;
    Settings(b);
    // The one question has the case's picture flags and a picture file that does not exist.
    AddYesNo(
        b, QStringLiteral("A"), QStringLiteral("Question A"), {}, QStringLiteral("a.bmp"), c.dwPictureFlags);
    const QString strControl = b.Write(m_admin, QStringLiteral("I")) + QStringLiteral(".MUR");
    TestFrame frame;
    if (c.bSelfInterview)
        frame.UseSelfInterviewMenu();
    bool bEnabled = false;
    frame.actions = { [&](CZaiElemDialog& s) {
        // Read on the question's screen; when no state is given it counts as disabled.
        bEnabled = frame.CommandState(zaicmd::ID_SHOW_IMAGE).value_or(false);
        QWidget* pFocus = QApplication::focusWidget();
        QTest::keyClick(pFocus && s.isAncestorOf(pFocus) ? pFocus : &s, Qt::Key_I, Qt::ControlModifier);
        // The key's command is posted to the frame.
        QApplication::processEvents();
        Yes(s);
    } };
    Answer({ kYes, kNo });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    EXPECT_EQ(bEnabled, c.bOpens);
    // The screen reports the picture it could not show by its path; the key's box by its name.
    EXPECT_EQ(Texts().count(QStringLiteral("Unable to open picture file a.bmp.")), c.bOpens ? 1 : 0)
        << Texts().join(u'|').toStdString();
}

// The 0x11 rows have the 0x10 option and open the picture; 0x1 and 0x4 do not. The self-interview
// frame follows the same rule.
INSTANTIATE_TEST_SUITE_P(Table, ImageKeyTable,
    testing::Values(ImageKeyCase { "PictureOnRequest", 0x11, false, true },
        ImageKeyCase { "PictureShownOnly", 0x1, false, false },
        ImageKeyCase { "PictureLinkOnly", 0x4, false, false },
        ImageKeyCase { "SelfInterviewPictureShownOnly", 0x1, true, false },
        ImageKeyCase { "SelfInterviewPictureOnRequest", 0x11, true, true }),
    [](const testing::TestParamInfo<ImageKeyCase>& info) { return std::string(info.param.name); });

TEST_F(ZaiMainFrameTest, TheOptionToDisableTheAutomaticProbeKeepsItClosedUntilItIsAskedFor)
{
    ControlBuilder b;
    Settings(b);
    // The probe opens by itself on a question's first visit unless the option turns that off.
    b.Global().m_Interview.bProbeFirstVisit = 1;
    AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"), QStringLiteral("Ask about last week."));
    const QString strControl = b.Write(m_admin, QStringLiteral("Q")) + QStringLiteral(".MUR");
    const QString kSection = QStringLiteral("File Settings");
    const QString kKey = QStringLiteral("Probe");
    for (const bool bDisable : { false, true }) {
        m_prompt.Reset();
        int nProbes = 0;
        QTimer boxes;
        boxes.setInterval(5);
        // Watches for both boxes: the options box gets the case's check and is accepted, and each
        // probe box is counted and accepted.
        QObject::connect(&boxes, &QTimer::timeout, &boxes, [&] {
            QWidget* pModal = QApplication::activeModalWidget();
            if (auto* p = qobject_cast<CZaiOptions*>(pModal)) {
                p->ProbeCheck()->setChecked(bDisable);
                p->accept();
            } else if (auto* pProbe = qobject_cast<CZaiProbe*>(pModal)) {
                ++nProbes;
                pProbe->accept();
            }
        });
        boxes.start();
        TestFrame frame;
        // The interviewer sets the option, then the question asks for its probe once.
        frame.OnCommand(zaicmd::ID_OPTIONS);
        // The options box writes 1 when the automatic probe is disabled, 0 otherwise.
        EXPECT_EQ(platform::Profile::GetInt(kSection, kKey, -1), bDisable ? 1 : 0);
        frame.actions = { [&](CZaiElemDialog& s) {
            // One probe is asked for on the screen. With the option enabled, the automatic
            // first-visit probe makes it two.
            frame.OnCommand(zaicmd::ID_PROBE);
            Yes(s);
        } };
        Answer({ kYes, kNo });
        ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
        boxes.stop();
        EXPECT_EQ(nProbes, bDisable ? 1 : 2) << "disabled: " << bDisable;
    }
    platform::Profile::RemoveKey(kSection, kKey);
}

TEST_F(ZaiMainFrameTest, RemovingPasswordsAsksUnderConfirmDeleteWithNoAsTheDefault)
{
    const QString strControl = TwoQuestions();
    // A real message-box prompt replaces the script for this test, so the actual box and its
    // default button are what get checked.
    platform::MessageBoxPrompt boxes(QStringLiteral("MUR"));
    platform::ScopedPrompt scope(&boxes);
    TestFrame frame;
    QString strTitle;
    QString strText;
    bool bNoIsDefault = false;
    WhenModal<QMessageBox>([&](QMessageBox* p) {
        strTitle = p->windowTitle();
        strText = p->text();
        bNoIsDefault = p->defaultButton() == p->button(QMessageBox::No);
        // Enter takes the default answer.
        QTest::keyClick(p, Qt::Key_Return);
    });
    // Return takes the default, No, so the update that removes passwords returns false.
    EXPECT_FALSE(frame.UpdatePasswords(strControl, true));
    EXPECT_EQ(strTitle, QStringLiteral("Confirm Delete"));
    // The box names the control file by its file name only.
    EXPECT_EQ(strText, QStringLiteral("Are you sure you want to delete password information for 'S.MUR'?"));
    EXPECT_TRUE(bNoIsDefault);
}

TEST_F(ZaiMainFrameTest, TheSelfInterviewFrameOpensNoBrowserForHelpOrTheWebSite)
{
    // The commands a respondent's screen must not turn into a browser: in the
    // interviewer's frame the web-site items open the maker's site.
    struct Row
    {
        UINT nID;
        bool bInterviewerOpens;
    };
    // In the interviewer's frame both web-site commands open a URL and neither help command does.
    const Row rows[] = {
        { zaicmd::ID_WEB_SITE, true },
        { zaicmd::ID_WEB_SITE_2, true },
        { zaicmd::ID_GENERAL_HELP, false },
        { zaicmd::ID_HELP_CONTENTS, false },
    };
    const QString kNoHelp = QStringLiteral("Vek help system has not been installed.");
    for (const bool bSelf : { false, true }) {
        for (const Row& row : rows) {
            // The fake shell records URLs instead of opening them, fresh for each row and frame.
            platform::FakeShell shell;
            platform::ScopedShell scoped(&shell);
            TestFrame frame;
            if (bSelf)
                frame.UseSelfInterviewMenu();
            // Only boxes shown by this command are compared, not earlier ones.
            const qsizetype nTexts = Texts().size();
            frame.OnCommand(row.nID);
            // In the self-interview frame no command opens a URL.
            EXPECT_EQ(shell.Urls().size(), !bSelf && row.bInterviewerOpens ? 1 : 0)
                << row.nID << " " << bSelf;
            // Without installed help the respondent's Contents says so, and nothing else does.
            const QStringList shown = Texts().mid(nTexts);
            if (bSelf) {
                EXPECT_EQ(
                    shown, row.nID == zaicmd::ID_HELP_CONTENTS ? QStringList { kNoHelp } : QStringList {})
                    << row.nID;
            }
        }
    }
}

TEST_F(ZaiMainFrameTest, AnEditCheckMessageShowsItsRichTextAsTheQuestionScreenDoes)
{
    // Edit-check messages are stored as RTF bodies, like question texts.
    ControlBuilder b;
    Settings(b);
    AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"));
    auto pEdit = std::make_unique<CZicEditItems>();
    pEdit->m_Expr.m_strText = QStringLiteral("1 = 1");
    // Always true, so the message shows after A is answered.
    pEdit->m_Expr.m_Tokens = { MakeToken(TT_RELOP, REL_EQ), MakeToken(TT_CONST, 1), MakeToken(TT_CONST, 1) };
    pEdit->m_strMessage
        = QStringLiteral("\\uc1 Age over 90 is \\b unusual\\b0 : \\u8220?check\\u8221? C:\\\\AGE \\{90\\}.");
    pEdit->m_strTitle = QStringLiteral("Check");
    pEdit->m_nTarget = 1;
    b.AddEdit(std::move(pEdit));
    AddYesNo(b, QStringLiteral("B"), QStringLiteral("Question B"));
    const QString strControl = b.Write(m_admin, QStringLiteral("E")) + QStringLiteral(".MUR");

    TestFrame frame;
    QString strShown;
    bool bBold = false;
    WhenModal<CZaiMessage>([&](CZaiMessage* p) {
        strShown = p->GetPlainText();
        // The message's text edit is found by its object name. The cursor is placed one character
        // into "unusual", so charFormat reads that word's format.
        QTextCursor at(p->findChild<QTextEdit*>(QStringLiteral("23059"))->document());
        at.setPosition(strShown.indexOf(QStringLiteral("unusual")) + 1);
        bBold = at.charFormat().fontWeight() == QFont::Bold;
        p->accept();
    });
    frame.actions = { Yes, Yes };
    Answer({ kYes, kNo });
    ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    EXPECT_EQ(strShown, QStringLiteral("Age over 90 is unusual: \u201Ccheck\u201D C:\\AGE {90}."));
    EXPECT_TRUE(bBold);
    // Accepting the message goes on to B, and both answers are stored.
    EXPECT_EQ(ReadBack(Data(QStringLiteral("E")), 0, 2), (std::vector<LONG> { 1, 1 }));
}

TEST_F(ZaiMainFrameTest, AResumedInterviewGoesOnAtTheFirstQuestionNotYetAnswered)
{
    ControlBuilder b;
    Settings(b);
    AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"));
    // The info item sits between A and B, so C is item 3 and D item 4, the indices the test
    // expects.
    b.AddInfo(QStringLiteral("Between"));
    AddYesNo(b, QStringLiteral("B"), QStringLiteral("Question B"));
    AddYesNo(b, QStringLiteral("C"), QStringLiteral("Question C"));
    AddYesNo(b, QStringLiteral("D"), QStringLiteral("Question D"));
    const QString strControl = b.Write(m_admin, QStringLiteral("R")) + QStringLiteral(".MUR");
    auto pick = [] {
        // Takes the first row without showing all.
        WhenModal<CZaiPickInt>([](CZaiPickInt* p) {
            p->List()->setCurrentItem(p->List()->topLevelItem(0));
            p->accept();
        });
    };
    std::vector<int> shown;
    {
        // A and B answered; the interviewer breaks off on C.
        TestFrame frame;
        // Yes on A, Next past the info screen, No on B, then End Interview on C, confirmed and
        // saved.
        frame.actions = { Yes, [](CZaiElemDialog& s) { Click(s.FixedButton(ZAI_FIXED_NEXT)); },
            [](CZaiElemDialog& s) { Click(Element(s, 1)); },
            [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
        Answer({ kYes, kYes });
        ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
        // C and D were never answered.
        EXPECT_EQ(ReadBack(Data(QStringLiteral("R")), 0, 4), (std::vector<LONG> { 1, 2, -1, -1 }));
    }
    {
        // Resumed: C comes first.
        m_prompt.Reset();
        TestFrame frame;
        auto at = [&](CZaiElemDialog&) { shown.push_back(frame.GetInterview()->GetCurrentIndex()); };
        // Resumed, C (index 3) comes first and is ended at once, confirmed and saved.
        frame.actions = { [&](CZaiElemDialog& s) {
            at(s);
            frame.OnCommand(zaicmd::ID_END_INTERVIEW);
        } };
        Answer({ kYes, kYes });
        pick();
        ASSERT_TRUE(frame.StartInterview(strControl, {}, true));
    }
    {
        // Broken off again without an answer: still C; then it runs to the end.
        m_prompt.Reset();
        TestFrame frame;
        auto at = [&](CZaiElemDialog&) { shown.push_back(frame.GetInterview()->GetCurrentIndex()); };
        // C again, since it still has no answer. Yes on C and D, then save Yes and another No.
        frame.actions = { [&](CZaiElemDialog& s) {
                             at(s);
                             Yes(s);
                         },
            [&](CZaiElemDialog& s) {
                at(s);
                Yes(s);
            } };
        Answer({ kYes, kNo });
        pick();
        ASSERT_TRUE(frame.StartInterview(strControl, {}, true));
    }
    EXPECT_EQ(shown, (std::vector<int> { 3, 3, 4 }));
    EXPECT_EQ(ReadBack(Data(QStringLiteral("R")), 0, 4), (std::vector<LONG> { 1, 2, 1, 1 }));
}

TEST_F(ZaiMainFrameTest, AnInterviewWrittenToItsOwnFileIsNamedAfterTheControlFile)
{
    // The dictionary's title ("Survey") is the specification's; the name of the
    // per-interview file starts with the control file's own title.
    ControlBuilder b;
    Settings(b);
    // Each interview is written to a file of its own.
    b.Global().m_bUniqueDataFile = 1;
    AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"));
    AddYesNo(b, QStringLiteral("B"), QStringLiteral("Question B"));
    const QString strControl = b.Write(m_admin, QStringLiteral("Health En CAPI")) + QStringLiteral(".MUR");
    const QString strFile = AnswerYesYesIntoItsOwnFile(strControl);
    // The control file's title, two spaces, three numbers joined by underscores, a space, two
    // two-digit numbers joined by an underscore, then ".ARN".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Health En CAPI  \\d+_\\d+_\\d+ \\d\\d_\\d\\d\\.ARN$"))
                    .match(strFile)
                    .hasMatch())
        << strFile.toStdString();
    EXPECT_EQ(ReadBack(QDir(m_admin).filePath(strFile), 0, 2), (std::vector<LONG> { 1, 1 }));
}

TEST_F(ZaiMainFrameTest, TheDataFileVariableOfAnInterviewInItsOwnFileNamesNoOtherFile)
{
    // The data-file variable holds the file the interview is being written to: the
    // working copy, which then takes its generated name like any other.
    ControlBuilder b;
    Settings(b);
    b.Global().m_bUniqueDataFile = 1;
    // A text variable filled automatically with the data file's path.
    const int nFile = b.AddText(QStringLiteral("DATAFILE"));
    b.AddAuto(nFile, 5); // the data file's path
    AddYesNo(b, QStringLiteral("A"), QStringLiteral("Question A"));
    AddYesNo(b, QStringLiteral("B"), QStringLiteral("Question B"));
    const QString strControl = b.Write(m_admin, QStringLiteral("S")) + QStringLiteral(".MUR");
    const QString strFile = AnswerYesYesIntoItsOwnFile(strControl);
    // The generated name still starts with the control file's title "S".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^S  \\d+_\\d+_\\d+ \\d\\d_\\d\\d\\.ARN$"))
                    .match(strFile)
                    .hasMatch())
        << strFile.toStdString();
}

TEST_F(ZaiMainFrameTest, AResumeCancelledAfterTheCopyWasRestoredLeavesTheOneCopyItCameFrom)
{
    const QString strControl = EncryptedCopyStudy(QStringLiteral("E"));
    ASSERT_FALSE(strControl.isEmpty());
    const auto copies = [&] { return QDir(m_admin).entryList({ QStringLiteral("E *.ENK") }, QDir::Files); };
    {
        TestFrame frame;
        // The first session leaves the one copy.
        frame.actions = { Yes, [&](CZaiElemDialog&) { frame.OnCommand(zaicmd::ID_END_INTERVIEW); } };
        Answer({ kYes, kYes });
        ASSERT_TRUE(frame.StartInterview(strControl, {}, false));
    }
    const QStringList before = copies();
    ASSERT_EQ(before.size(), 1) << Texts().join(u'|').toStdString();

    // The copy is picked and restored; the interview in it is not: Cancel.
    m_prompt.Reset();
    int nPickers = 0;
    QTimer picker;
    picker.setInterval(5);
    // The first picker, of copies, takes its first row and accepts, which restores the copy. The
    // second, of the interviews in it, is cancelled.
    QObject::connect(&picker, &QTimer::timeout, &picker, [&] {
        if (auto* p = qobject_cast<CZaiPickInt*>(QApplication::activeModalWidget())) {
            if (nPickers++ == 0) {
                p->List()->setCurrentItem(p->List()->topLevelItem(0));
                p->accept();
            } else {
                p->reject();
            }
        }
    });
    picker.start();
    {
        TestFrame frame;
        // The cancelled pick makes StartInterview fail.
        EXPECT_FALSE(frame.StartInterview(strControl, {}, true));
    }
    picker.stop();
    EXPECT_EQ(nPickers, 2);
    // Still the one copy, resumable as before, and nothing in the clear.
    EXPECT_EQ(copies(), before);
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("E"))));
}

// Tests of the preview frame, its log, the response values and the runner's work, in this process: the log's
// bytes against a hand-written fixture and Python's csv reader, appending, data left behind, Quit, sorting,
// finding and the copying of test values.
#include "preview/PreviewFrameWnd.h"

#include "common/UnicodeTextFile.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiElemSizeDlg.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "preview/NotesDlg.h"
#include "preview/PreviewRunner.h"
#include "preview/ResultsDlg.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zaitest;

namespace {

using vektest::Bytes;

// Le builds the UTF-16 little-endian bytes of an ASCII string by following each byte with a zero
// byte, so "AB" becomes 'A',0,'B',0. No terminating zero is added, so pieces can be concatenated
// into one expected file image.
QByteArray Le(const char* psz)
{
    QByteArray out;
    for (const char* p = psz; *p; ++p) {
        out.append(*p);
        out.append('\0');
    }
    return out;
}

// The frame asks this before it terminates; tests check whether it appears among the prompt texts.
const QString kReview = QStringLiteral("Do you want to review response values before terminating?");

// SetValue reuses variable n's value slot or creates one, then sets flags, a range with step 1,
// the stored code and the display text. A failed ASSERT_NE returns only from this helper, not from
// the calling test.
void SetValue(CVekIntData& data, UINT n, WORD wFlags, LONG l, const QString& strDisp, LONG lMin, LONG lMax)
{
    CVekValue* p = data.GetVarData(n);
    if (!p)
        p = data.NewVarData(n);
    ASSERT_NE(p, nullptr);
    p->m_wFlags = wFlags;
    p->SetRange(lMin, lMax, 1);
    p->m_lData = l;
    p->m_strDisp = strDisp;
}

class PreviewFrameTest : public testing::Test
{
protected:
    // The control file, the data file and the log all go in this directory, so nothing works
    // without it.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Text variable A and numeric variable B, asked by two questions.
    QString WriteControl()
    {
        ControlBuilder b;
        b.Global().m_Interview.strPrevious = QStringLiteral("Back");
        b.Global().m_Interview.strNext = QStringLiteral("Next");
        b.Global().m_Interview.nQuestionSpace = 300;
        b.Global().m_Interview.nButtonShape = 200;
        // A is added first and B second, which is why the tests use index 0 for A and 1 for B. The
        // questions then ask B before A.
        const int a = b.AddText(QStringLiteral("A"));
        const int n = b.AddCoded(QStringLiteral("B"), { QStringLiteral("Yes"), QStringLiteral("No") });
        b.AddQuestion(n, QStringLiteral("QB"));
        b.AddQuestion(a, QStringLiteral("QA"), 0, ZIC_RESP_TEXT);
        // Write returns the base path without an extension; callers add ".MUR" or ".ELM" to it.
        return b.Write(m_dir.path(), QStringLiteral("VekPreview"));
    }
    std::unique_ptr<CPreviewFrameWnd> OpenFrame(bool bSizable = true)
    {
        // The same base is given for the control and the data file, so the interview's data lands
        // at DataFile(). EXPECT rather than ASSERT is used because this helper returns a value.
        auto pFrame = std::make_unique<CPreviewFrameWnd>(
            QStringLiteral(".MUR"), QStringLiteral("CAPI"), QStringLiteral("Control Files"), bSizable);
        const QString strBase = WriteControl();
        EXPECT_TRUE(pFrame->OpenInterview(strBase, QStringLiteral(".MUR"), strBase, false));
        return pFrame;
    }
    QString LogPath() const { return m_dir.filePath(QStringLiteral("LOG.CSV")); }
    // The trailing slash matters: PrepareLogFile gets this folder and the name "LOG", and the
    // tests find the result at LogPath().
    QString Folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString DataFile() const { return m_dir.filePath(QStringLiteral("VekPreview.ARN")); }

    QTemporaryDir m_dir;
    // m_prompt records every message text for Texts() and hands out answers queued with Answer, in
    // order. m_scope installs it for the test's lifetime.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

TEST_F(PreviewFrameTest, TheLogIsWrittenAsItsLayoutSaysAndPythonsCsvReaderReadsIt)
{
    auto pFrame = OpenFrame();
    QString strError;
    // The index list picks the log's columns and their order, here A then B, followed by NOTES.
    ASSERT_TRUE(pFrame->PrepareLogFile(Folder(), QStringLiteral("LOG"), { 0, 1 }, strError))
        << strError.toStdString();
    CVekIntData& data = pFrame->GetInterview()->GetIntData();
    // A don't-know writes its stored code; the notes go with this line only.
    SetValue(data, 0, VAL_SET, 0, QStringLiteral("a, b"), 0, 0);
    // A don't-know is logged as its stored code 8, not as its display text.
    SetValue(data, 1, VAL_SET | VAL_DK, 8, QStringLiteral("Don't Know"), 8, 8);
    pFrame->SetLogNotes(QStringLiteral("first note"));
    EXPECT_TRUE(pFrame->UpdateLog());
    // A quote is doubled inside a quoted field; no value is one blank.
    SetValue(data, 0, VAL_SET, 0, QStringLiteral("say \"hi\""), 0, 0);
    // The new slot for B is not set, so B's field is written as a single blank.
    data.NewVarData(1);
    EXPECT_TRUE(pFrame->UpdateLog());
    // A line break becomes a blank; a plain code its number.
    SetValue(data, 0, VAL_SET, 0, QStringLiteral("two\r\nlines"), 0, 0);
    SetValue(data, 1, VAL_SET, 2, QStringLiteral("No"), 2, 2);
    EXPECT_TRUE(pFrame->UpdateLog());
    // Each UpdateLog reports once, and only the update that carried notes mentions them.
    EXPECT_EQ(m_prompt.Texts(),
        (QStringList { QStringLiteral("Response values and notes have been added to log file."),
            QStringLiteral("Response values have been added to log file."),
            QStringLiteral("Response values have been added to log file.") }));
    // Destroying the frame closes the log, so every line is on disk before the bytes are read.
    pFrame.reset();

    // The file starts with the FF FE byte-order mark and uses CRLF endings. Lines without notes
    // end after B, with no empty NOTES field.
    const QByteArray expected = Bytes({ 0xFF, 0xFE }) + Le("A,B,NOTES\r\n") + Le("\"a, b\",8,first note\r\n")
        + Le("\"say \"\"hi\"\"\", \r\n") + Le("two  lines,2\r\n");
    EXPECT_EQ(vektest::Dump(vektest::ReadFile(LogPath())), vektest::Dump(expected));

    // Python's csv reader is a second check. encoding='utf-16' reads the byte-order mark, and
    // newline='' leaves the CRLF to the reader. The test needs /usr/bin/python3.
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys,json\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f))))\n"),
            LogPath() });
    // The reader undoes the doubled quotes and keeps the blank as " ".
    EXPECT_EQ(QString::fromUtf8(out).trimmed(),
        QStringLiteral(
            "[[\"A\", \"B\", \"NOTES\"], [\"a, b\", \"8\", \"first note\"], [\"say \\\"hi\\\"\", \" \"], "
            "[\"two  lines\", \"2\"]]"));
}

// The answers a variable gets in the interview, each logged on a line of its own and shown in the
// response values: a special answer gives the special's own code. The variable is made as the designer's
// build makes it: its don't-know and refused settings hold the calculation mode 1 (the whole range), and
// their codes 7 and 8 follow the value codes in its list.
TEST_F(PreviewFrameTest, ASpecialAnswerIsShownAndLoggedWithItsOwnCode)
{
    ControlBuilder b;
    const int n = b.AddCoded(QStringLiteral("HEALTH"),
        { QStringLiteral("Excellent"), QStringLiteral("Very good"), QStringLiteral("Good"),
            QStringLiteral("Fair"), QStringLiteral("Poor") });
    CVekVar* pDef = b.Var(n);
    // The special codes 7 and 8 follow the five value codes, so they sit at positions 5 and 6,
    // which the two index fields below name.
    pDef->m_Codes.insert(pDef->m_Codes.end(), { 7, 8 });
    pDef->m_Labels.insert(pDef->m_Labels.end(), { QStringLiteral("Don't Know"), QStringLiteral("Refused") });
    pDef->m_indexDK = 5;
    pDef->m_indexRef = 6;
    pDef->m_iCodeDK = pDef->m_iCodeRef = 1;
    pDef->m_lMinDK = pDef->m_lMinRef = 1;
    pDef->m_lMaxDK = pDef->m_lMaxRef = 5;
    pDef->m_lSkip2 = 99; // the first kind of skip has no code
    b.AddQuestion(n, QStringLiteral("In general, how is your health?"), 0, ZIC_RESP_LIST);
    const QString strBase = b.Write(m_dir.path(), QStringLiteral("VekPreview"));
    auto pFrame = std::make_unique<CPreviewFrameWnd>(
        QStringLiteral(".MUR"), QStringLiteral("CAPI"), QStringLiteral("Control Files"), true);
    ASSERT_TRUE(pFrame->OpenInterview(strBase, QStringLiteral(".MUR"), strBase, false));
    QString strError;
    ASSERT_TRUE(pFrame->PrepareLogFile(Folder(), QStringLiteral("LOG"), { static_cast<UINT>(n) }, strError))
        << strError.toStdString();
    CVekVar* pVar = pFrame->GetInterview()->GetDict().GetVarInfo(static_cast<UINT>(n));
    ASSERT_NE(pVar, nullptr);

    // Each row gives one way to answer, the CODE column the response values should show, and the
    // field the log should get.
    struct Row
    {
        const char* name;
        std::function<void(CVekVar&)> answer;
        const char* code; // the CODE column and the log's field
        const char* logged;
    };
    // The table runs in order on the same variable, so each answer replaces the one before. A skip
    // without a skip code leaves CODE empty and logs "[Skipped]"; a skip with one gives m_lSkip2's
    // 99.
    const Row rows[] = {
        { "don't know", [](CVekVar& v) { v.SetDK(); }, "7", "7" },
        { "refused", [](CVekVar& v) { v.SetRef(); }, "8", "8" },
        { "skip without a skip code", [](CVekVar& v) { v.SkipVar(false); }, "", "[Skipped]" },
        { "skip with a skip code", [](CVekVar& v) { v.SkipVar(true); }, "99", "99" },
        { "a value code", [](CVekVar& v) { v.SetCode(1); }, "2", "2" },
    };
    QStringList expected { QStringLiteral("[\"HEALTH\", \"NOTES\"]") };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.answer(*pVar);
        // With one variable in the dictionary, BuildRows must return exactly one row.
        const std::vector<CResultsRow> results = CResultsDlg::BuildRows(pFrame->GetInterview()->GetDict(), 0);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].strColumn[CResultsRow::CODE].toStdString(), row.code);
        EXPECT_TRUE(pFrame->UpdateLog());
        // No notes are set, so each line holds only the HEALTH field.
        expected << QStringLiteral("[\"%1\"]").arg(QString::fromUtf8(row.logged));
    }
    // Closing the frame flushes the log before Python reads it.
    pFrame.reset();

    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys,json\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    for row in csv.reader(f):\n"
                           "        print(json.dumps(row))\n"),
            LogPath() });
    // Each CSV row is printed as its own JSON line and compared in order against the header plus
    // the five answers.
    EXPECT_EQ(QString::fromUtf8(out).trimmed().toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// Runs fn on the first modal box of type T that opens.
template <class T> void WhenModal(std::function<void(T*)> fn)
{
    // The timer is parented to qApp so it outlives this call. It polls every 5 ms because a modal
    // box runs its own event loop, and the click that opens it does not return until it closes.
    auto* pTimer = new QTimer(qApp);
    pTimer->setInterval(5);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, fn] {
        if (auto* p = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer is stopped and scheduled for deletion before fn runs, so fn runs once even
            // if it starts another event loop.
            pTimer->stop();
            pTimer->deleteLater();
            fn(p);
        }
    });
    pTimer->start();
}

TEST_F(PreviewFrameTest, TheResponseValuesButtonsLogTheValuesAndTheTestingNotes)
{
    auto pFrame = OpenFrame();
    QString strError;
    // Here B comes before A, so the header reads B,A,NOTES.
    ASSERT_TRUE(pFrame->PrepareLogFile(Folder(), QStringLiteral("LOG"), { 1, 0 }, strError));
    SetValue(pFrame->GetInterview()->GetIntData(), 0, VAL_SET, 0, QStringLiteral("x"), 0, 0);
    {
        // The dialog is told whether the log is open, and that enables or disables its log
        // buttons.
        CResultsDlg dlg(
            pFrame->GetInterview()->GetDict(), 0, std::nullopt, pFrame->IsLogOpen(), pFrame.get());
        dlg.show();
        // This must be set up before the click, since the notes button opens CNotesDlg modally and
        // returns only after it is accepted.
        WhenModal<CNotesDlg>([](CNotesDlg* p) {
            p->SetNotes(QStringLiteral("seen, twice"));
            p->accept();
        });
        // The notes button logs the values with the typed notes; the plain button that follows
        // logs values alone.
        dlg.UpdateLogNotesButton()->click();
        dlg.UpdateLogButton()->click();
    }
    EXPECT_EQ(m_prompt.Texts(),
        (QStringList { QStringLiteral("Response values and notes have been added to log file."),
            QStringLiteral("Response values have been added to log file.") }));
    pFrame.reset();
    const QByteArray expected
        = Bytes({ 0xFF, 0xFE }) + Le("B,A,NOTES\r\n") + Le(" ,x,\"seen, twice\"\r\n") + Le(" ,x\r\n");
    EXPECT_EQ(vektest::Dump(vektest::ReadFile(LogPath())), vektest::Dump(expected));
}

TEST_F(PreviewFrameTest, AnExistingLogIsAppendedToWithoutASecondMarkOrHeader)
{
    // This fixture already has its byte-order mark and header, as a log from an earlier run would.
    const QByteArray before = Bytes({ 0xFF, 0xFE }) + Le("A,B,NOTES\r\n") + Le("x,1\r\n");
    ASSERT_TRUE(vektest::WriteFile(LogPath(), before));
    auto pFrame = OpenFrame();
    QString strError;
    ASSERT_TRUE(pFrame->PrepareLogFile(Folder(), QStringLiteral("LOG"), { 0, 1 }, strError));
    SetValue(pFrame->GetInterview()->GetIntData(), 0, VAL_SET, 0, QStringLiteral("y"), 0, 0);
    EXPECT_TRUE(pFrame->UpdateLog());
    pFrame.reset();
    // Only the new line is added: no second FF FE and no second header. B, being unset, is a blank
    // after the comma.
    EXPECT_EQ(vektest::Dump(vektest::ReadFile(LogPath())), vektest::Dump(before + Le("y, \r\n")));
}

TEST_F(PreviewFrameTest, ALogThatCannotBeOpenedClosesTheFrameWithMessage2013)
{
    auto pFrame = OpenFrame();
    pFrame->show();
    // The exclusive share mode makes the frame's own open of LOG.CSV fail.
    CUnicodeTextFile holder; // another open holds the log exclusively
    ASSERT_TRUE(holder.Open(LogPath(),
        CUnicodeTextFile::modeCreate | CUnicodeTextFile::modeWrite | CUnicodeTextFile::shareExclusive));
    QString strError;
    // When the log fails, the frame reports the error, drops its interview, hides itself and
    // removes the data file it had created.
    EXPECT_FALSE(pFrame->PrepareLogFile(Folder(), QStringLiteral("LOG"), { 0 }, strError));
    EXPECT_TRUE(strError.startsWith(QStringLiteral("Cannot open preview log file.\n")));
    EXPECT_EQ(pFrame->GetInterview(), nullptr);
    EXPECT_FALSE(pFrame->isVisible());
    EXPECT_FALSE(QFile::exists(DataFile()));
}

TEST_F(PreviewFrameTest, NoDataIsLeftBehindWhateverWayThePreviewEnds)
{
    // A data file that was there before the preview opened is not "created now": reverting alone would
    // only cut it back.
    {
        // Opening and closing the data file here leaves a file on disk before the preview starts.
        const QString strBase = WriteControl();
        CArnDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(strBase, false));
        doc.CloseFile();
    }
    ASSERT_TRUE(QFile::exists(DataFile()));
    // Opening the frame over that empty file raises a question; Yes lets it proceed.
    m_prompt.Answer(platform::Button::Yes); // the empty file takes this version
    auto pFrame = OpenFrame();
    ASSERT_TRUE(QFile::exists(DataFile()));
    // Reset clears the recorded texts, so the check below sees only what EndInterview asked.
    m_prompt.Reset();
    // EndInterview(false) must remove the data file and its "temp" companion even though the file
    // existed before.
    EXPECT_TRUE(pFrame->EndInterview(false));
    EXPECT_FALSE(QFile::exists(DataFile()));
    EXPECT_FALSE(QFile::exists(DataFile() + QStringLiteral("temp")));
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString(); // nothing to review

    // A frame that goes while its interview is still open takes the data with it.
    pFrame.reset();
    pFrame = OpenFrame();
    ASSERT_TRUE(QFile::exists(DataFile()));
    pFrame.reset();
    EXPECT_FALSE(QFile::exists(DataFile()));
    // The frame should also leave no VekPreview.LOG beside the data.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("VekPreview.LOG"))));
}

// The runner's whole preview in this process, with the question screen driven from a timer.
class RunnerTest : public PreviewFrameTest
{
protected:
    // onScreen runs once the first screen shows (a question, unless bAnyItem).
    void RunWith(std::function<void(CPreviewFrameWnd&)> onScreen, QString strBase = {}, bool bAnyItem = false)
    {
        // These traits are the personal preview's: the .MUR extension, CAPI and the &Preview menu.
        CPreviewRunner runner(PreviewTraits { QStringLiteral(".MUR"), QStringLiteral("CAPI"), true, false });
        const std::u16string base = (strBase.isEmpty() ? WriteControl() : strBase).toStdU16String();
        runner.SetControlFile(base.c_str());
        runner.SetDataFile(base.c_str());
        // PrepareFiles builds the frame and opens the interview at item 0. The frame is then taken
        // through a QPointer, because Run deletes it.
        ASSERT_TRUE(runner.PrepareFiles(u"Preview", 0));
        QPointer<CPreviewFrameWnd> pFrame = runner.GetFrame();
        bool bDone = false;
        QTimer timer;
        timer.setInterval(10);
        // The timer fires inside Run's event loop. It waits until the interview's screen is a
        // question, or any item when bAnyItem is set, and bDone makes onScreen run only once.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (bDone || !pFrame || !pFrame->GetInterview())
                return;
            auto* pScreen = dynamic_cast<CZaiElemDialog*>(pFrame->GetInterview()->GetScreen());
            if (!pScreen || (!bAnyItem && !pScreen->CurrentQuestion()))
                return;
            bDone = true;
            // Setting 0 here means any later value must come from the Closed handler, not from the
            // initial -1.
            m_nEndCodeSeen = 0;
            onScreen(*pFrame);
        });
        // The end code is read inside Closed, while the frame still exists to be asked.
        QObject::connect(
            pFrame.data(), &CPreviewFrameWnd::Closed, [&] { m_nEndCodeSeen = pFrame->GetLastEndCode(); });
        timer.start();
        // Run returns only after the preview has ended, and by then the runner no longer has a
        // frame.
        runner.Run();
        EXPECT_TRUE(bDone);
        EXPECT_EQ(runner.GetFrame(), nullptr);
    }
    // This stays at -1 if no screen ever showed.
    int m_nEndCodeSeen = -1;
};

TEST_F(RunnerTest, QuitWhileAQuestionShowsEndsWith31235WithoutTheReviewQuestion)
{
    // Quit ends the preview as aborted and skips the review question. The data file must still be
    // removed.
    RunWith([](CPreviewFrameWnd& frame) { frame.QuitPreview(); });
    EXPECT_EQ(m_nEndCodeSeen, ZAI_END_ABORTED);
    EXPECT_FALSE(m_prompt.Texts().contains(kReview));
    EXPECT_FALSE(QFile::exists(DataFile()));
}

TEST_F(RunnerTest, EndingARunningPreviewAsksTheReviewQuestionAndDiscardsTheData)
{
    // Answers are used in the order the questions come: Yes to terminating, then No to reviewing.
    m_prompt.Answer(platform::Button::Yes); // terminate
    m_prompt.Answer(platform::Button::No); // review
    RunWith([](CPreviewFrameWnd& frame) {
        // The interview must be running for ending it to ask both questions.
        frame.GetInterview()->SetStatus(ZAI_STATUS_RUNNING);
        frame.OnCommand(zaicmd::ID_END_INTERVIEW);
    });
    EXPECT_EQ(m_nEndCodeSeen, ZAI_END_STOPPED);
    EXPECT_TRUE(m_prompt.Texts().contains(kReview));
    EXPECT_FALSE(QFile::exists(DataFile()));
}

TEST_F(RunnerTest, ACompletedPreviewOffersTheValuesAndNeverAnotherInterview)
{
    ControlBuilder b;
    b.Global().m_Interview.strNext = QStringLiteral("Next");
    // The interview has a single info item and no question, so RunWith is given bAnyItem true.
    b.AddInfo(QStringLiteral("The end"));
    const QString strBase = b.Write(m_dir.path(), QStringLiteral("VekPreview"));
    // Yes to the review question opens CResultsDlg modally, and WhenModal accepts it so Run can
    // finish.
    m_prompt.Answer(platform::Button::Yes); // review the values
    bool bResults = false;
    WhenModal<CResultsDlg>([&](CResultsDlg* p) {
        bResults = true;
        p->accept();
    });
    RunWith(
        [](CPreviewFrameWnd& frame) {
            // Moving next past the only item completes the interview.
            dynamic_cast<CZaiElemDialog*>(frame.GetInterview()->GetScreen())->EndItem(ZAI_NEXT);
        },
        strBase, true);
    EXPECT_EQ(m_nEndCodeSeen, ZAI_END_COMPLETED);
    // The review question is the only prompt; no new interview is offered.
    EXPECT_EQ(m_prompt.Texts(), QStringList { kReview });
    EXPECT_TRUE(bResults);
    EXPECT_FALSE(QFile::exists(DataFile()));
}

// A placement saved on a larger screen, or as large as this one, reopens the sizable preview frame whole on
// the screen, its frame and title bar included; one saved maximised reopens maximised.
TEST_F(PreviewFrameTest, ARestoredPlacementLargerThanTheScreenIsFittedToIt)
{
    const QString kSection = QStringLiteral("Preview Settings");
    const QString kKey = QStringLiteral("FramePos");
    const QString strBase = WriteControl();
    // Each row's placement is sized from this screen. The rows are: exactly the screen's size,
    // twice its size, a rectangle entirely at negative coordinates, and twice the size with the
    // maximised state.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct
    {
        QString placement;
        bool bMaximized;
    } rows[] = {
        { QStringLiteral("0,1,-1,-1,-1,-1,0,0,%1,%2").arg(screen.width()).arg(screen.height()), false },
        { QStringLiteral("0,1,-1,-1,-1,-1,40,30,%1,%2").arg(screen.width() * 2).arg(screen.height() * 2),
            false },
        { QStringLiteral("0,1,-1,-1,-1,-1,-3000,-2000,-1000,-1000"), false },
        { QStringLiteral("0,3,-1,-1,-1,-1,40,30,%1,%2").arg(screen.width() * 2).arg(screen.height() * 2),
            true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.placement.toStdString());
        // The frame reads this key during PrepareFiles, so it must be written before each runner
        // starts.
        ASSERT_TRUE(platform::Profile::WriteString(kSection, kKey, row.placement));
        CPreviewRunner runner(PreviewTraits { QStringLiteral(".MUR"), QStringLiteral("CAPI"), true, false });
        const std::u16string base = strBase.toStdU16String();
        runner.SetControlFile(base.c_str());
        runner.SetDataFile(base.c_str());
        ASSERT_TRUE(runner.PrepareFiles(u"Preview", 0));
        CPreviewFrameWnd* pFrame = runner.GetFrame();
        ASSERT_NE(pFrame, nullptr);
        EXPECT_EQ(pFrame->isMaximized(), row.bMaximized);
        const QRect available = pFrame->screen()->availableGeometry();
        const int nTitle = pFrame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, pFrame);
        const QRect normal = pFrame->normalGeometry();
        // The outer frame, decorations included, must fit the available area, and so must the
        // normal geometry the frame returns to when not maximised.
        EXPECT_TRUE(available.contains(pFrame->frameGeometry()))
            << pFrame->frameGeometry().width() << "x" << pFrame->frameGeometry().height() << " at "
            << pFrame->frameGeometry().x() << "," << pFrame->frameGeometry().y();
        EXPECT_TRUE(available.contains(normal)) << normal.width() << "x" << normal.height();
        // The client top must sit at least one title-bar height below the available top, so that
        // the title bar itself stays on screen.
        EXPECT_GE(normal.top(), available.top() + nTitle);
    }
    // The key is removed so later tests open with the default placement.
    platform::Profile::RemoveKey(kSection, kKey);
}

TEST_F(PreviewFrameTest, TheSelfInterviewPreviewHasTheSelfInterviewMenuAndThePersonalOneItsPreviewMenu)
{
    const QString strBase = WriteControl();
    // The self-interview traits look for the .ELM extension, so the same control file is copied
    // under that name.
    ASSERT_TRUE(QFile::copy(strBase + QStringLiteral(".MUR"), strBase + QStringLiteral(".ELM")));
    struct Row
    {
        PreviewTraits traits;
        QStringList menus;
    };
    // The self-interview frame has no &Preview menu, and its Help title carries no ampersand; the
    // personal one has &Help and &Preview.
    const Row rows[] = {
        { PreviewTraits { QStringLiteral(".ELM"), QStringLiteral("ACASI"), false, true },
            { QStringLiteral("&Interview"), QStringLiteral("&Tools"), QStringLiteral("Help") } },
        { PreviewTraits { QStringLiteral(".MUR"), QStringLiteral("CAPI"), true, false },
            { QStringLiteral("&Interview"), QStringLiteral("&Tools"), QStringLiteral("&Help"),
                QStringLiteral("&Preview") } },
    };
    for (const Row& row : rows) {
        CPreviewRunner runner(row.traits);
        const std::u16string base = strBase.toStdU16String();
        runner.SetControlFile(base.c_str());
        runner.SetDataFile(base.c_str());
        ASSERT_TRUE(runner.PrepareFiles(u"Preview", 0)) << row.traits.strExt.toStdString();
        CPreviewFrameWnd* pFrame = runner.GetFrame();
        ASSERT_NE(pFrame, nullptr);
        QStringList menus;
        QStringList items;
        for (QAction* pTitle : pFrame->menuBar()->actions()) {
            menus.append(pTitle->text());
            for (QAction* pItem : pTitle->menu()->actions()) {
                if (!pItem->isSeparator())
                    items.append(pItem->text());
            }
        }
        EXPECT_EQ(menus, row.menus) << row.traits.strExt.toStdString();
        // The menu items are checked only for the self-interview menu.
        if (row.traits.bSelfInterviewMenu) {
            EXPECT_EQ(items,
                (QStringList { QStringLiteral("&New Interview"), QStringLiteral("E&xit"),
                    QStringLiteral("Add Pass&words..."), QStringLiteral("Remove Passwor&ds..."),
                    QStringLiteral("List Text-to-Speech &Voices..."), QStringLiteral("&About...") }));
        }
    }
}

TEST_F(PreviewFrameTest, TheDisabledCommandsStayDisabledAndTheLogCommandsFollowTheLog)
{
    auto pFrame = OpenFrame();
    // Enabled states are refreshed here, before they are read.
    pFrame->UpdateCommands();
    for (UINT nID :
        { zaicmd::ID_NEW_INTERVIEW, zaicmd::ID_COMMENT, zaicmd::ID_ADD_PASSWORDS, zaicmd::ID_REMOVE_PASSWORDS,
            zaicmd::ID_APP_ABOUT, prevcmd::ID_UPDATE_LOG, prevcmd::ID_UPDATE_LOG_NOTES }) {
        ASSERT_NE(pFrame->ActionFor(nID), nullptr) << nID;
        EXPECT_FALSE(pFrame->ActionFor(nID)->isEnabled()) << nID;
    }
    QString strError;
    // Once a log is open, both log commands become enabled, while the comment command stays
    // disabled.
    ASSERT_TRUE(pFrame->PrepareLogFile(Folder(), QStringLiteral("LOG"), { 0 }, strError));
    EXPECT_TRUE(pFrame->ActionFor(prevcmd::ID_UPDATE_LOG)->isEnabled());
    EXPECT_TRUE(pFrame->ActionFor(prevcmd::ID_UPDATE_LOG_NOTES)->isEnabled());
    EXPECT_FALSE(pFrame->ActionFor(zaicmd::ID_COMMENT)->isEnabled());
}

// ---- response values ----

CResultsRow Row(UINT nVar, const char* pszName, LONG lCode, double dMin, double dMax)
{
    // The row is marked set and coded and given a name; the columns not assigned here stay empty.
    CResultsRow r;
    r.nVar = nVar;
    r.bSet = true;
    r.bCode = true;
    r.strColumn[CResultsRow::VARIABLE] = QString::fromLatin1(pszName);
    r.lCode = lCode;
    r.dMin = dMin;
    r.dMax = dMax;
    return r;
}

// A set value whose CODE column is empty (a skip without a skip code).
CResultsRow WithoutCode(CResultsRow r)
{
    r.bCode = false;
    return r;
}

struct CompareCase
{
    const char* name;
    int nColumn;
    CResultsRow a;
    CResultsRow b;
    int expected;
};

class CompareTable : public testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareTable, ColumnsCompareByTheirKindAndTheSwitchReversesEveryResult)
{
    const CompareCase& c = GetParam();
    // Descending is one static flag shared by every comparison. It is reset to false afterwards so
    // later tests sort ascending.
    CResultsDlg::Descending() = false;
    EXPECT_EQ(CResultsDlg::CompareItems(c.a, c.b, c.nColumn), c.expected);
    CResultsDlg::Descending() = true;
    EXPECT_EQ(CResultsDlg::CompareItems(c.a, c.b, c.nColumn), -c.expected);
    CResultsDlg::Descending() = false;
}

// These cases show that codes compare as integers (2 before 10) and that minimum and maximum
// compare as numbers. Names compare case-sensitively, so "b" follows "B". A row without a code
// sorts before any coded row, even one coded -5.
INSTANTIATE_TEST_SUITE_P(Results, CompareTable,
    testing::Values(
        CompareCase { "codesAsIntegers", CResultsRow::CODE, Row(0, "X", 2, 0, 0), Row(1, "Y", 10, 0, 0), -1 },
        CompareCase { "negativeCode", CResultsRow::CODE, Row(0, "X", -1, 0, 0), Row(1, "Y", 0, 0, 0), -1 },
        CompareCase {
            "minimumAsNumber", CResultsRow::MINIMUM, Row(0, "X", 0, 9.5, 0), Row(1, "Y", 0, 10, 0), -1 },
        CompareCase {
            "maximumAsNumber", CResultsRow::MAXIMUM, Row(0, "X", 0, 0, 100), Row(1, "Y", 0, 0, 20), 1 },
        CompareCase { "namesExactly", CResultsRow::VARIABLE, Row(0, "b", 0, 0, 0), Row(1, "B", 0, 0, 0), 1 },
        CompareCase { "equal", CResultsRow::CODE, Row(0, "X", 3, 0, 0), Row(1, "Y", 3, 0, 0), 0 },
        CompareCase {
            "noCodeFirst", CResultsRow::CODE, WithoutCode(Row(0, "X", 3, 0, 0)), Row(1, "Y", -5, 0, 0), -1 }),
    [](const auto& info) { return std::string(info.param.name); });

class ResultsDlgTest : public testing::Test
{
protected:
    // Variables V0 .. V3 with codes 10, 2, 7, 1 and the minimum texts given.
    void SetUp() override
    {
        // "AGE" and "AGEGROUP" both contain "age", which the find test relies on. Each question
        // text is Q1 to Q4 in order.
        const char* names[] = { "AGE", "BMI", "CITY", "AGEGROUP" };
        const LONG codes[] = { 10, 2, 7, 1 };
        for (int i = 0; i < 4; ++i) {
            CVekVar* p = m_dict.AddVar();
            p->m_strName = QString::fromLatin1(names[i]);
            p->m_strText2 = QStringLiteral("Q%1").arg(i + 1);
            p->m_dwFlags = VARFLAG_NUMERIC;
            p->m_iType = VARTYPE_NUMERIC;
        }
        // The data and the dictionary are pointed at each other before values are set.
        m_data.SetDict(&m_dict);
        m_data.SetSize(4);
        m_dict.SetValues(&m_data);
        for (UINT i = 0; i < 4; ++i)
            SetValue(m_data, i, VAL_SET, codes[i], QString::number(codes[i]), codes[i], codes[i]);
        CResultsDlg::Descending() = false;
    }
    // Order lists the variable behind each displayed row, top to bottom.
    std::vector<UINT> Order(CResultsDlg& dlg) const
    {
        std::vector<UINT> out;
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
            out.push_back(dlg.RowVariable(i));
        return out;
    }
    CVekVersDict m_dict;
    CVekIntData m_data;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

TEST_F(ResultsDlgTest, TheSameColumnTwiceReversesAndAnotherColumnKeepsTheDirection)
{
    // The log is passed as closed, so the log button must be disabled at the end.
    CResultsDlg dlg(m_dict, 0, std::nullopt, false);
    EXPECT_EQ(Order(dlg), (std::vector<UINT> { 0, 1, 2, 3 }));
    // The list opens in variable order with the last row current.
    EXPECT_EQ(dlg.CurrentRow(), 3); // the last listed variable
    dlg.OnColumnClick(CResultsRow::CODE);
    EXPECT_EQ(Order(dlg), (std::vector<UINT> { 3, 1, 2, 0 })); // 1, 2, 7, 10: as integers
    dlg.OnColumnClick(CResultsRow::CODE);
    // Clicking the same column again reverses it: 10, 7, 2, 1.
    EXPECT_EQ(Order(dlg), (std::vector<UINT> { 0, 2, 1, 3 }));
    dlg.OnColumnClick(CResultsRow::VARIABLE);
    // A new column keeps the descending direction: CITY, BMI, AGEGROUP, AGE.
    EXPECT_EQ(Order(dlg), (std::vector<UINT> { 2, 1, 3, 0 })); // still descending
    dlg.OnColumnClick(CResultsRow::VARIABLE);
    EXPECT_EQ(Order(dlg), (std::vector<UINT> { 0, 3, 1, 2 }));
    EXPECT_FALSE(dlg.UpdateLogButton()->isEnabled());
}

TEST_F(ResultsDlgTest, FindNextContinuesAfterItsLastHitAndWrapsOnce)
{
    CResultsDlg dlg(m_dict, 0, std::nullopt, true);
    dlg.show();
    // The leading and trailing spaces and the lower case still match AGE and AGEGROUP.
    dlg.FindBox()->Edit()->setText(QStringLiteral("  age "));
    // Starting at row 0: AGE, then AGEGROUP after it, then round to AGE again.
    for (int nExpected : { 0, 3, 0 }) {
        dlg.FindBox()->FindNextButton()->click();
        // The current row is waited for, since the click's effect may land through the event loop.
        VEK_WAIT_EQ(dlg.CurrentRow(), nExpected);
    }
    // A failed search reports the text in quotes and leaves the current row unchanged.
    dlg.OnFindText(QStringLiteral("zzz"), true);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("\"zzz\" was not found.") });
    EXPECT_EQ(dlg.CurrentRow(), 0);
    // The question column: "q3" is CITY's.
    dlg.OnFindText(QStringLiteral("q3"), false);
    EXPECT_EQ(dlg.CurrentRow(), 2);
    // The log was passed as open, so the button is enabled.
    EXPECT_TRUE(dlg.UpdateLogButton()->isEnabled());
}

// ---- test values ----

TEST(PreviewRunnerValues, ALastIndexBeyondEitherDictionaryCopiesWhatBothHold)
{
    struct Case
    {
        UINT nFrom;
        UINT nTo;
        UINT nLast;
        UINT nCopied;
    };
    for (const Case& c :
        { Case { 2, 4, 0xFFFFFFFF, 2 }, Case { 4, 2, 1000, 2 }, Case { 4, 4, 0, 1 }, Case { 4, 4, 2, 3 } }) {
        CVekVersDict from;
        CVekIntData fromData;
        CVekVersDict to;
        CVekIntData toData;
        for (UINT i = 0; i < c.nFrom; ++i)
            from.AddVar();
        for (UINT i = 0; i < c.nTo; ++i)
            to.AddVar();
        fromData.SetDict(&from);
        fromData.SetSize(c.nFrom);
        from.SetValues(&fromData);
        toData.SetDict(&to);
        toData.SetSize(c.nTo);
        to.SetValues(&toData);
        // Source values are i + 1, so each copied slot can be checked against its own index.
        for (UINT i = 0; i < c.nFrom; ++i)
            SetValue(fromData, i, VAL_SET, static_cast<LONG>(i + 1), QStringLiteral("v"),
                static_cast<LONG>(i + 1), static_cast<LONG>(i + 1));
        EXPECT_EQ(CPreviewRunner::CopyTestValues(from, to, toData, c.nLast), c.nCopied);
        for (UINT i = 0; i < c.nTo; ++i) {
            const CVekValue* p = toData.GetVarData(i);
            // Only the first nCopied slots may be set, and each must hold its source's value.
            const bool bCopied = i < c.nCopied;
            EXPECT_EQ(p && p->IsValueSet(), bCopied) << i;
            if (bCopied) {
                EXPECT_EQ(p->m_lData, static_cast<LONG>(i + 1));
            }
        }
    }
}

} // namespace

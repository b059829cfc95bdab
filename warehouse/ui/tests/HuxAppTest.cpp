// The warehouse manager: status classification, window placement, the folder transfer end to end on
// interview files made by the interview engine, the worker's questions on the GUI thread, drag and drop
// between lists, command states, and the list reading its rows lazily.
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HuxDialogs.h"
#include "warehouse/ui/HuxRules.h"
#include "warehouse/ui/IntListModel.h"
#include "warehouse/ui/IntStatus.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/WhFrameBridge.h"

#include "common/BlockArray.h"
#include "common/VekIntData.h"
#include "common/tests/IntDocTestSupport.h"
#include "interview/engine/tests/ZaiRunSupport.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/IntCommands.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhDoc.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QMdiArea>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

// With this, gtest prints QString values in failure messages as quoted text.
void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}

namespace {

// ---- status classification ----

struct StatusRow
{
    // Each row holds a status word and the web-mode flag passed to Classify, followed by the key,
    // the picture index and the text expected back.
    UINT nStatus;
    bool bWeb;
    int nKey;
    int nPicture;
    const char* pszText;
};

TEST(IntStatus, ClassifiesEveryFamilyInItsOrder)
{
    // Each row is checked independently. The later rows set several family bits at once, to fix
    // which family wins.
    const StatusRow rows[] = {
        { 0x0008, false, 11, 3, "Complete" },
        { 0x0002, false, 11, 3, "Complete" },
        { 0x0001, false, 12, 2, "Incomplete" },
        { 0x0004, false, 12, 2, "Incomplete" },
        { 0x0010, false, 13, 1, "Unverified" },
        { 0x0000, false, 24, 0, "Empty" },
        { 0x8002, false, 61, 6, "Deleted (Complete)" },
        { 0x8001, false, 62, 6, "Deleted (Incomplete)" },
        { 0x8022, false, 66, 9, "Deleted" },
        { 0x2002, false, 71, 7, "Duplicate (Complete)" },
        { 0x2022, false, 91, 9, "Complete" }, // an encrypted duplicate is of the encrypted family
        { 0x6002, true, 74, 7, "Duplicate (Resumed Later)" }, // duplicates ignore web mode
        { 0x1001, false, 82, 8, "Changed (Incomplete)" },
        { 0x1022, false, 86, 9, "Changed" },
        { 0x0210, false, 43, 5, "Transferred (Unverified)" },
        { 0x4202, false, 44, 5, "Transferred (Resumed Later)" },
        { 0x0102, false, 31, 4, "Shipped (Complete)" },
        { 0x0122, false, 36, 9, "Shipped" },
        { 0x0021, false, 92, 9, "Incomplete" },
        { 0x4020, false, 94, 9, "Resumed Later" },
        { 0x4000, false, 54, 6, "Resumed Later" },
        { 0x4001, true, 96, 2, "Resumed Later (Incomplete)" },
        { 0x4002, true, 97, 3, "Resumed Later (Complete)" },
        { 0x4202, true, 41, 5, "Transferred (Complete)" }, // web: resumed is no second word
        // Precedence: deleted > duplicate > changed > transferred > shipped > encrypted > resumed.
        { 0xF302, false, 64, 6, "Deleted (Resumed Later)" },
        { 0x7302, false, 74, 7, "Duplicate (Resumed Later)" },
        { 0x5302, false, 84, 8, "Changed (Resumed Later)" },
        { 0x4302, false, 44, 5, "Transferred (Resumed Later)" },
        { 0x4102, false, 34, 4, "Shipped (Resumed Later)" },
        { 0x4022, false, 94, 9, "Resumed Later" },
    };
    for (const StatusRow& row : rows) {
        // The trace shows the status in hexadecimal, and adds "web" for rows classified in web
        // mode.
        SCOPED_TRACE(
            testing::Message() << std::hex << "status 0x" << row.nStatus << (row.bWeb ? " web" : ""));
        const CIntStatus st = CIntStatus::Classify(row.nStatus, row.bWeb);
        EXPECT_EQ(st.nKey, row.nKey);
        EXPECT_EQ(st.nPicture, row.nPicture);
        EXPECT_EQ(st.strText, QString::fromLatin1(row.pszText));
    }
    // A data-entry interview that is verified lists as complete; one not verified as unverified.
    EXPECT_EQ(CIntStatus::Classify(CIntStatus::ForMode(0x0008, INTMODE_DATA_ENTRY), false).strText,
        QStringLiteral("Complete"));
    EXPECT_EQ(CIntStatus::ForMode(0x0002, INTMODE_DATA_ENTRY), 0x0010u);
    EXPECT_EQ(CIntStatus::ForMode(0x0002, 3), 0x0002u);
}

// ---- folder listing ----

TEST(HuxRules, FolderTransferTakesTheThreeExtensionsInAnyCase)
{
    QTemporaryDir dir;
    // The mix covers the three data extensions in upper, lower and mixed case, and names that only
    // look similar: ARNX, a .bak ending, and TXT.
    for (const char* psz : { "A.ARN", "b.pel", "C.ENK", "D.TXT", "e.Arn", "F.ARNX", "G.ENK.bak" })
        ASSERT_TRUE(vektest::WriteFile(dir.filePath(QString::fromLatin1(psz)), QByteArray("x")));
    // The folder named H.ARN must be left out, because only files are listed.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("H.ARN"))); // a folder, not a file
    // Only ARN, PEL and ENK files are kept, in any case. They come back in the order shown, with
    // capitals before small letters.
    EXPECT_EQ(CHuxRules::ListTransferFiles(dir.path()),
        QStringList({ QStringLiteral("A.ARN"), QStringLiteral("C.ENK"), QStringLiteral("b.pel"),
            QStringLiteral("e.Arn") }));
    QTemporaryDir empty;
    // An empty folder gives an empty list rather than a failure.
    EXPECT_TRUE(CHuxRules::ListTransferFiles(empty.path()).isEmpty());
}

TEST(HuxRules, TitlesCountsAndRecentCaptions)
{
    CLocalWhDoc warehouse;
    CWhDoc source;
    // The second argument marks the document as the shipment. The same CWhDoc passed as both
    // arguments gets the shipment prefix, and with nullptr it gets the source prefix.
    EXPECT_EQ(CHuxRules::TitlePrefix(&warehouse, nullptr), QStringLiteral("Local Warehouse:  "));
    EXPECT_EQ(CHuxRules::TitlePrefix(&source, &source), QStringLiteral("Interviews to Ship:  "));
    EXPECT_EQ(CHuxRules::TitlePrefix(&source, nullptr), QStringLiteral("Source Data: "));
    // m_bFromWeb alone switches a source's prefix to the web-data one.
    source.m_bFromWeb = true;
    EXPECT_EQ(CHuxRules::TitlePrefix(&source, nullptr), QStringLiteral("Vek-Web Data:  "));
    // All-zero counts give an empty text, so the pane shows nothing.
    EXPECT_EQ(CHuxRules::CountsText(0, 0, 0), QString());
    EXPECT_EQ(CHuxRules::CountsText(5, 4, 3), QStringLiteral("Total  5   Active  4   Complete  3"));
    // The index is zero-based, so 0 shows as "&1". The ampersand in the path is doubled so that it
    // is not taken as a menu mnemonic.
    EXPECT_EQ(CHuxRules::RecentCaption(0, QStringLiteral("/d/A&B.HOB")), QStringLiteral("&1 /d/A&&B.HOB"));
    // Index 9 gives "1&0", so the mnemonic falls on the second digit.
    EXPECT_EQ(CHuxRules::RecentCaption(9, QStringLiteral("/x.HOB")), QStringLiteral("1&0 /x.HOB"));
    const QString strLong
        = CHuxRules::RecentCaption(1, QStringLiteral("/a/very/long/folder/name/for/the/file/STUDY.HOB"));
    // A long path is cut to HUX_RECENT_CAPTION_CHARS characters after a three-character prefix
    // such as "&2 ", and the file name is kept at its end.
    EXPECT_EQ(strLong.size(), 3 + HUX_RECENT_CAPTION_CHARS);
    EXPECT_TRUE(strLong.endsWith(QStringLiteral("STUDY.HOB")));
}

// ---- the worker's questions ----

// Records on which thread each call arrived.
class RecordingFrame : public CNullWhFrame
{
public:
    // This answers YesToAll to every question, and records the thread it was called on so the test
    // can compare it with the GUI thread.
    Replace AskReplace(const QString&, const Duplicate&, const Duplicate&) override
    {
        threads.push_back(QThread::currentThread());
        return Replace::YesToAll;
    }
    void InterviewAdded(CWhDoc*, UINT) override { threads.push_back(QThread::currentThread()); }
    std::vector<QThread*> threads;
};

// This records the calling thread before passing the text to ScriptedPrompt, so the text is also
// logged.
class RecordingPrompt : public platform::ScriptedPrompt
{
public:
    void Show(const QString& text, platform::Icon icon) override
    {
        threads.push_back(QThread::currentThread());
        ScriptedPrompt::Show(text, icon);
    }
    std::vector<QThread*> threads;
};

TEST(WhFrameBridge, AWorkersQuestionsAreAnsweredOnTheGuiThread)
{
    // The context object lives on the GUI thread. The bridges deliver calls through it, so calls
    // from the worker run on its thread.
    QObject context;
    RecordingFrame inner;
    CWhFrameBridge bridge(&context, &inner);
    RecordingPrompt prompt;
    CPromptBridge promptBridge(&context, &prompt);
    // The flag is atomic because the worker writes it while the GUI thread polls it.
    std::atomic<bool> bDone { false };
    IWhFrame::Replace answer = IWhFrame::Replace::No;
    // The worker calls both bridges. AskReplace's answer must come back to the worker, because it
    // is assigned there.
    QThread* pWorker = QThread::create([&] {
        answer = bridge.AskReplace(QStringLiteral("1 2"), { QStringLiteral("a") }, { QStringLiteral("b") });
        bridge.InterviewAdded(nullptr, 3);
        promptBridge.Show(QStringLiteral("hello"), platform::Icon::Information);
        bDone = true;
    });
    pWorker->start();
    // qWaitFor processes events while it waits, which lets the calls forwarded from the worker run
    // on this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bDone.load(); }, 5000));
    pWorker->wait();
    // QThread::create returns a thread that nothing owns. It is deleted only after wait(), when
    // its function has returned.
    delete pWorker;
    EXPECT_EQ(answer, IWhFrame::Replace::YesToAll);
    // There are two frame calls, AskReplace and InterviewAdded, and one prompt call. All three
    // must have run on the GUI thread.
    ASSERT_EQ(inner.threads.size(), 2u);
    ASSERT_EQ(prompt.threads.size(), 1u);
    for (QThread* p : inner.threads)
        EXPECT_EQ(p, QApplication::instance()->thread());
    EXPECT_EQ(prompt.threads[0], QApplication::instance()->thread());
    EXPECT_EQ(prompt.Texts(), QStringList({ QStringLiteral("hello") }));
    // On the GUI thread itself the call goes straight through.
    bridge.InterviewAdded(nullptr, 4);
    EXPECT_EQ(inner.threads.size(), 3u);
}

// ---- the program ----

// The program with its file dialogs answered and its questions recorded.
class TestApp : public CHUXApp
{
public:
    // Each of these fields stands in for a file or folder dialog, and is read by the matching
    // Choose override below.
    QString strNewFile;
    QString strOpenFile;
    QString strFolder;
    bool bReplaceAll = false;
    int nFolderAsked = 0;
    // These are the file names that Add Files would have chosen in strFolder.
    QStringList fileNames;
    // This is the thread of each duplicate question, which the tests compare with the GUI thread.
    std::vector<QThread*> replaceThreads;

    // Run on the GUI thread while the transfer's worker waits for the answer.
    std::function<void()> onReplace;
    // Unless a test sets otherwise, every duplicate question is answered No.
    Replace replaceAnswer = Replace::No;

    // The hook runs before the answer is returned, so a test can act while the transfer's worker
    // is waiting for this question.
    Replace AskReplace(const QString&, const Duplicate&, const Duplicate&) override
    {
        replaceThreads.push_back(QThread::currentThread());
        if (onReplace)
            onReplace();
        return replaceAnswer;
    }

    QString strNewFilter; // the filter the last new-file dialog was given

protected:
    QString ChooseNewFile(const QString&, const QString&, const QString& strFilter, const QString&) override
    {
        // The filter is recorded even when strNewFile is empty, so a test can read what the New
        // Warehouse dialog would have been given.
        strNewFilter = strFilter;
        return strNewFile;
    }
    QString ChooseOpenFile(const QString&, const QString&) override { return strOpenFile; }
    // This always reports a choice, so Add Files proceeds with whatever strFolder and fileNames
    // hold.
    bool ChooseAddFiles(QString& strOut, QStringList& names, bool& bReplace) override
    {
        strOut = strFolder;
        names = fileNames;
        bReplace = bReplaceAll;
        return true;
    }
    bool ChooseFolder(QString& strOut, bool& bReplace) override
    {
        // This counts how often the folder was asked for, so a test can show that an empty folder
        // was still asked for once.
        ++nFolderAsked;
        strOut = strFolder;
        bReplace = bReplaceAll;
        return true;
    }
};

// Three interview files as the interview program leaves them, each of one
// interview with the answers 10k+1 and 10k+2.
struct ArnSet
{
    QStringList names;
    // These are the variable numbers of FIRST and SECOND. The tests read the interviews' values
    // with them.
    std::vector<int> vars;
};

// Each file is made by running an interview through the engine. File k answers 10k+1 and 10k+2, so
// the third file holds 21 and 22.
ArnSet MakeArnFiles(const QString& strFolder, const QStringList& names)
{
    using namespace zaitest;
    ArnSet set;
    set.names = names;
    for (int k = 0; k < names.size(); ++k) {
        ControlBuilder b;
        const int first = b.AddNumber(QStringLiteral("FIRST"), 0, 999);
        const int second = b.AddNumber(QStringLiteral("SECOND"), 0, 999);
        b.AddQuestion(first);
        b.AddQuestion(second);
        // This is overwritten on each pass, so it keeps the numbers from the last file's builder.
        set.vars = { first, second };
        InterviewRun run;
        EXPECT_TRUE(run.Open(b));
        run.Screen().steps = { AnswerNumber(10 * k + 1), AnswerNumber(10 * k + 2) };
        run.Run();
        CArnDoc* pDoc = run.Zai().GetArnDoc();
        EXPECT_NE(pDoc, nullptr);
        // Without a document there is nothing to save or copy, and the set built so far is
        // returned.
        if (!pDoc)
            return set;
        // Each file gets its own end value, offset by k, and the item count of its run.
        run.Zai().GetDict().EndInterview(
            1700000500 + static_cast<DWORD>(k), 1, static_cast<int>(run.Zai().GetItemCount()));
        EXPECT_TRUE(pDoc->WriteInterview());
        EXPECT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
        const QString path = run.DataBase() + QStringLiteral(".ARN");
        // The run's engine is released before its data file is copied into the folder under the
        // chosen name.
        run.pZai.reset();
        EXPECT_TRUE(QFile::copy(path, QDir(strFolder).filePath(names[k])));
    }
    return set;
}

class HuxApp : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own temporary folder, with a data subfolder that the dialog tests
        // list.
        ASSERT_TRUE(dir.isValid());
        data = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(data));
    }
    // The program is destroyed while the scripted prompt is still installed, so any box it shows
    // on closing is recorded rather than displayed.
    void TearDown() override
    {
        pApp.reset();
        scoped.reset();
    }
    void Start(const QStringList& args = {})
    {
        // The prompt is installed before the program starts, so boxes shown during start-up are
        // recorded.
        scoped = std::make_unique<platform::ScopedPrompt>(&prompt);
        pApp = std::make_unique<TestApp>();
        ASSERT_TRUE(pApp->InitInstance(args, false));
    }
    CWhDoc* NewWarehouse(const QString& strName = QStringLiteral("STUDY.HOB"))
    {
        // ChooseNewFile returns this path, so the New Warehouse command creates the warehouse
        // there.
        pApp->strNewFile = dir.filePath(strName);
        pApp->OnCommand(ID_NEW_WAREHOUSE);
        return pApp->GetWarehouse();
    }
    bool Enabled(UINT nID)
    {
        // The command states are refreshed first, so the answer reflects the program's current
        // state.
        pApp->GetMainFrame()->UpdateCommands();
        QAction* pAction = pApp->GetMainFrame()->FindAction(nID);
        return pAction && pAction->isEnabled();
    }
    // Runs the folder transfer over strFolder and waits for its closing message.
    QString TransferFolder(const QString& strFolder)
    {
        // This returns an empty string when no transfer started, such as for a folder with no data
        // files, and "timed out" after 20 seconds. Otherwise it returns the text that
        // TransferFinished carried.
        pApp->strFolder = strFolder;
        // The spy is created before the command, so a transfer that finishes quickly is still
        // caught.
        QSignalSpy spy(pApp.get(), &CHUXApp::TransferFinished);
        pApp->OnCommand(ID_ADD_FOLDER);
        if (!pApp->IsTransferRunning())
            return {};
        if (!QTest::qWaitFor([&] { return spy.count() > 0; }, 20000))
            return QStringLiteral("timed out");
        return spy.first().first().toString();
    }

    QTemporaryDir dir;
    QString data;
    platform::ScriptedPrompt prompt;
    std::unique_ptr<platform::ScopedPrompt> scoped;
    std::unique_ptr<TestApp> pApp;
};

TEST_F(HuxApp, AWarehouseOnTheCommandLineOpensAsTheWarehouseAndBecomesTheDataFolder)
{
    const QString path = dir.filePath(QStringLiteral("wh/STUDY.HOB"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("wh"))));
    {
        // The warehouse file is created, then closed when this block ends, before the program
        // opens it from the command line.
        CLocalWhDoc doc;
        ASSERT_TRUE(doc.CreateDocument(path));
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    Start({ path });
    ASSERT_NE(pApp->GetWarehouse(), nullptr) << prompt.Texts().join(u'|').toStdString();
    EXPECT_TRUE(pApp->GetWarehouse()->IsLocalWarehouse());
    // The warehouse's folder becomes the data path, both in the profile and in the program.
    EXPECT_EQ(platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Data Path")),
        QFileInfo(path).absolutePath());
    EXPECT_EQ(pApp->GetDataPath(), QFileInfo(path).absolutePath());
    CDocFrame* pFrame = pApp->FrameOf(pApp->GetWarehouse());
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->windowTitle(), QStringLiteral("Local Warehouse:  STUDY.HOB"));
    // A warehouse list shows seven columns. A source list, as tested below, shows four.
    EXPECT_EQ(pFrame->GetView()->GetModel()->columnCount(), 7);
    EXPECT_TRUE(pApp->GetMainFrame()->IsHouseMenu());
    // The opened warehouse is placed first in the recent list, as an absolute path.
    EXPECT_EQ(pApp->RecentWarehouses().Entries().value(0), QFileInfo(path).absoluteFilePath());
    // Close Warehouse goes back to the default strip.
    pApp->OnCommand(ID_CLOSE_WAREHOUSE);
    EXPECT_EQ(pApp->GetWarehouse(), nullptr);
    EXPECT_FALSE(pApp->GetMainFrame()->IsHouseMenu());
    EXPECT_TRUE(Enabled(ID_OPEN_WAREHOUSE));
}

TEST_F(HuxApp, ANewWarehouseClosedAtOnceOpensAgain)
{
    Start();
    ASSERT_NE(NewWarehouse(), nullptr);
    pApp->OnCommand(ID_CLOSE_WAREHOUSE);
    ASSERT_EQ(pApp->GetWarehouse(), nullptr);
    pApp->strOpenFile = dir.filePath(QStringLiteral("STUDY.HOB"));
    pApp->OnCommand(ID_OPEN_WAREHOUSE);
    ASSERT_NE(pApp->GetWarehouse(), nullptr) << prompt.Texts().join(u'|').toStdString();
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(u'|').toStdString();
}

TEST_F(HuxApp, ARecentWarehouseThatDoesNotOpenLeavesTheList)
{
    Start();
    // The profile is shared by the tests of this program.
    while (!pApp->RecentWarehouses().Entries().isEmpty())
        pApp->RecentWarehouses().Remove(0);
    const QString good = dir.filePath(QStringLiteral("GOOD.HOB"));
    ASSERT_NE(NewWarehouse(QStringLiteral("GOOD.HOB")), nullptr);
    pApp->OnCommand(ID_CLOSE_WAREHOUSE);
    // A path with no file behind it becomes the first recent entry, ahead of GOOD.HOB.
    pApp->RecentWarehouses().Add(dir.filePath(QStringLiteral("GONE.HOB")));
    ASSERT_EQ(pApp->RecentWarehouses().Entries().size(), 2);
    // Help is no recent item.
    pApp->OnCommand(ID_HELP_OVERVIEW);
    EXPECT_EQ(pApp->GetWarehouse(), nullptr);
    // Opening the missing first entry fails, and that entry is dropped from the list. GOOD.HOB
    // then becomes the first entry and opens on the second try.
    pApp->OnCommand(ID_RECENT_WAREHOUSE_FIRST);
    EXPECT_EQ(pApp->GetWarehouse(), nullptr);
    EXPECT_EQ(pApp->RecentWarehouses().Entries(), QStringList({ QFileInfo(good).absoluteFilePath() }));
    pApp->OnCommand(ID_RECENT_WAREHOUSE_FIRST);
    ASSERT_NE(pApp->GetWarehouse(), nullptr);
    EXPECT_EQ(pApp->GetWarehouse()->GetPathName(), QFileInfo(good).absoluteFilePath());
}

TEST_F(HuxApp, WindowPosIsRestoredOnlyWhenAllTenNumbersRead)
{
    struct Row
    {
        const char* pszText;
        bool bRestored;
    };
    // Only a full set of ten numbers restores the window. Nine numbers, a non-numeric tenth, or an
    // empty entry leave it where it is.
    const Row rows[] = {
        { "0,1,-1,-1,-1,-1,40,50,640,530", true },
        { "0,1,-1,-1,-1,-1,40,50,640", false },
        { "0,1,-1,-1,-1,-1,40,50,640,x", false },
        { "", false },
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszText);
        // The geometry is reset before each row, so a row that does not restore cannot pass on the
        // previous row's size.
        pApp->GetMainFrame()->setGeometry(10, 20, 300, 200);
        platform::Profile::WriteString(QString::fromLatin1(HUX_SETTINGS), QString::fromLatin1(HUX_WINDOW_POS),
            QString::fromLatin1(row.pszText));
        EXPECT_EQ(pApp->GetMainFrame()->RestorePlacement(), row.bRestored);
        if (row.bRestored) {
            // The last four numbers are left, top, right and bottom: 640-40 gives a width of 600,
            // and 530-50 a height of 480.
            EXPECT_EQ(pApp->GetMainFrame()->geometry().size(), QSize(600, 480));
        }
    }
}

TEST_F(HuxApp, TheWarehouseWindowFillsTheClientAreaAndReopensWhereItWasLeft)
{
    // Nothing remembered from the tests before.
    platform::Profile::WriteString(
        QString::fromLatin1(HUX_SETTINGS), QString::fromLatin1(HUX_DOC_WINDOW_POS), QString());
    Start();
    CMainFrame* pMain = pApp->GetMainFrame();
    pMain->resize(1270, 990);
    pMain->show();
    ASSERT_NE(NewWarehouse(), nullptr);
    CDocFrame* pFrame = pApp->FrameOf(pApp->GetWarehouse());
    ASSERT_NE(pFrame, nullptr);
    // A new warehouse window is expected to fill the MDI viewport exactly.
    const QRect client = pMain->GetMdiArea()->viewport()->rect();
    EXPECT_EQ(pFrame->geometry(), client);
    EXPECT_GT(client.height(), 600);

    struct Row
    {
        const char* pszWhat;
        QRect placed; // empty: maximised
        QRect expected;
        bool bMaximized;
    };
    // The expected rectangle of the maximised row is not checked, because only the maximised state
    // is compared for it. The partly-outside row starts 100 pixels from the right edge with a
    // width of 500, and reopens moved left to client.width() - 500, so its right edge meets the
    // client area's edge.
    const Row rows[] = {
        { "moved and sized", QRect(30, 20, 640, 400), QRect(30, 20, 640, 400), false },
        { "maximised", QRect(), QRect(30, 20, 640, 400), true },
        { "partly outside", QRect(client.width() - 100, 10, 500, 300),
            QRect(client.width() - 500, 10, 500, 300), false },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pszWhat);
        if (r.placed.isValid()) {
            pFrame->showNormal();
            pFrame->setGeometry(r.placed);
        } else {
            pFrame->showMaximized();
        }
        // Events are processed before closing, so the move, resize or maximise has taken effect
        // when the window's placement is kept.
        QApplication::processEvents();
        pApp->OnCommand(ID_CLOSE_WAREHOUSE);
        ASSERT_EQ(pApp->GetWarehouse(), nullptr);
        pApp->strOpenFile = dir.filePath(QStringLiteral("STUDY.HOB"));
        pApp->OnCommand(ID_OPEN_WAREHOUSE);
        ASSERT_NE(pApp->GetWarehouse(), nullptr) << prompt.Texts().join(u'|').toStdString();
        pFrame = pApp->FrameOf(pApp->GetWarehouse());
        ASSERT_NE(pFrame, nullptr);
        // Events are processed so the reopened window's placement has been applied before it is
        // checked.
        QApplication::processEvents();
        EXPECT_EQ(pFrame->isMaximized(), r.bMaximized);
        if (!r.bMaximized) {
            EXPECT_EQ(pFrame->geometry(), r.expected);
        }
    }
}

// Named on the command line, a warehouse opens before the main window shows. Its window is placed once
// the client area has its size, filling it, and that is what is remembered; a remembered stub is taken no
// smaller than the window's minimum.
TEST_F(HuxApp, AWarehouseOnTheCommandLineOpensFillingTheClientAreaNeverAsAStub)
{
    const QString strKey = QString::fromLatin1(HUX_DOC_WINDOW_POS);
    const QString strSection = QString::fromLatin1(HUX_SETTINGS);
    // The entry is blanked, so the first opening has no remembered position and fills the client
    // area.
    platform::Profile::WriteString(strSection, strKey, QString());
    const QString path = dir.filePath(QStringLiteral("STUDY.HOB"));
    {
        CLocalWhDoc doc;
        ASSERT_TRUE(doc.CreateDocument(path));
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    Start({ path });
    ASSERT_NE(pApp->GetWarehouse(), nullptr) << prompt.Texts().join(u'|').toStdString();
    CMainFrame* pMain = pApp->GetMainFrame();
    // The main window is sized and shown only after the warehouse has opened, so the window's
    // placement waits for the client area's real size.
    pMain->resize(1024, 768);
    pMain->show();
    QApplication::processEvents();
    CDocFrame* pFrame = pApp->FrameOf(pApp->GetWarehouse());
    ASSERT_NE(pFrame, nullptr);
    const QRect client = pMain->GetMdiArea()->viewport()->rect();
    EXPECT_GT(client.width(), 900);
    EXPECT_EQ(pFrame->geometry(), client);
    pApp->OnCommand(ID_CLOSE_WAREHOUSE);
    ASSERT_EQ(pApp->GetWarehouse(), nullptr);
    // The stored placement holds left, top, right and bottom, and it is converted here to a
    // rectangle for comparison.
    const auto kept = platform::ParseWindowPlacement(platform::Profile::GetString(strSection, strKey));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(QRect(kept->left, kept->top, kept->right - kept->left, kept->bottom - kept->top), client);

    // A title-bar stub kept by an earlier run opens at the window's minimum.
    platform::Profile::WriteString(strSection, strKey, QStringLiteral("0,1,-1,-1,-1,-1,10,10,110,30"));
    pApp->strOpenFile = path;
    pApp->OnCommand(ID_OPEN_WAREHOUSE);
    ASSERT_NE(pApp->GetWarehouse(), nullptr);
    pFrame = pApp->FrameOf(pApp->GetWarehouse());
    ASSERT_NE(pFrame, nullptr);
    QApplication::processEvents();
    EXPECT_GE(pFrame->width(), CDocFrame::kMinWidth);
    EXPECT_GE(pFrame->height(), CDocFrame::kMinHeight);
}

// The counts pane follows the list shown: after a transfer into the warehouse it counts the warehouse,
// not the last file the transfer read.
TEST_F(HuxApp, TheCountsPaneFollowsTheWarehouseListAfterATransfer)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(in));
    MakeArnFiles(in, { QStringLiteral("A.ARN"), QStringLiteral("B.ARN"), QStringLiteral("C.ARN") });
    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    ASSERT_FALSE(TransferFolder(in).isEmpty());
    ASSERT_EQ(pWh->GetIntCount(), 3u);
    // The counts pane is updated later, so the test waits for it to show the warehouse's total of
    // 3, its 3 active and its complete count.
    VEK_WAIT_EQ(pApp->GetMainFrame()->GetCountsText(), CHuxRules::CountsText(3, 3, pWh->GetCompCount()));
}

// Print Setup chooses the printer, as in the other programs: the print dialog, not a page setup.
TEST_F(HuxApp, PrintSetupShowsThePrintDialog)
{
    Start();
    QString strShown;
    // OnCommand blocks in the modal dialog, so a timer polling every 10 ms finds the dialog and
    // closes it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!pDialog)
            return;
        // The dialog's class name is recorded, so a failure says which dialog appeared.
        strShown = QString::fromLatin1(pDialog->metaObject()->className());
        if (!qobject_cast<QPrintDialog*>(pDialog))
            strShown += QStringLiteral(" (not a print dialog)");
        pDialog->reject();
    });
    poll.start();
    pApp->OnCommand(ID_FILE_PRINT_SETUP);
    VEK_WAIT_TRUE(!strShown.isEmpty());
    EXPECT_FALSE(strShown.endsWith(QStringLiteral("(not a print dialog)"))) << strShown.toStdString();
}

// The names a file dialog showing strFolder lists and lets be chosen: what its filter lets through; anything
// else is left out or greyed.
QStringList Shown(QFileDialog& dlg, const QString& strFolder)
{
    // Without a file system model inside the dialog, the result says so instead of being empty.
    auto* pModel = dlg.findChild<QFileSystemModel*>();
    if (!pModel)
        return { QStringLiteral("(no file list)") };
    const QModelIndex root = pModel->index(strFolder);
    QStringList out;
    for (int r = 0; r < pModel->rowCount(root); ++r) {
        const QModelIndex index = pModel->index(r, 0, root);
        // Names that the filter excludes may still be listed greyed out, so only enabled rows
        // count as shown.
        if ((pModel->flags(index) & Qt::ItemIsEnabled) != 0)
            out << index.data().toString();
    }
    // The names are sorted case-insensitively, so the result does not depend on the model's
    // listing order.
    out.sort(Qt::CaseInsensitive);
    return out;
}

// The transfer dialog shows its filter as text and lists the three kinds of data file in any case.
TEST(HuxDialogs, TheTransferDialogsFilterReadsPlainlyAndMatchesAnyCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : { "a.arn", "B.PEL", "c.Enk", "d.txt" })
        ASSERT_TRUE(vektest::WriteFile(dir.filePath(QString::fromLatin1(name)), QByteArray("x")));
    CDlgAddFiles dlg(dir.path());
    // The filter text names the three extensions in capitals, while the listing below shows that
    // they match in any case.
    EXPECT_EQ(dlg.nameFilters(), QStringList { QStringLiteral("Vek Data Files (*.ARN *.PEL *.ENK)") });
    // The file system model fills its rows asynchronously, so the test waits until the expected
    // names appear.
    VEK_WAIT_EQ(Shown(dlg, dir.path()),
        (QStringList { QStringLiteral("a.arn"), QStringLiteral("B.PEL"), QStringLiteral("c.Enk") }));
}

// So does the New Warehouse dialog, with the warehouse's own filter text.
TEST_F(HuxApp, TheNewWarehouseDialogsFilterReadsPlainlyAndMatchesAnyCase)
{
    Start();
    // strNewFile is still empty here. The command is run only to record the filter its dialog is
    // given.
    pApp->OnCommand(ID_NEW_WAREHOUSE);
    ASSERT_EQ(pApp->strNewFilter, QStringLiteral("Data Warehouse Files (*.HOB)"));
    for (const char* name : { "a.hob", "B.HOB", "c.arn" })
        ASSERT_TRUE(vektest::WriteFile(QDir(data).filePath(QString::fromLatin1(name)), QByteArray("x")));
    // A non-native dialog built with that filter exposes the file system model that Shown reads.
    QFileDialog dlg(nullptr, QString(), data, pApp->strNewFilter);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    VEK_WAIT_EQ(Shown(dlg, data), (QStringList { QStringLiteral("a.hob"), QStringLiteral("B.HOB") }));
}

TEST_F(HuxApp, AnEmptyFolderShows360AndStartsNoThread)
{
    Start();
    ASSERT_NE(NewWarehouse(), nullptr);
    QTemporaryDir empty;
    // The folder holds only a TXT file, so no data file is found.
    ASSERT_TRUE(vektest::WriteFile(empty.filePath(QStringLiteral("D.TXT")), QByteArray("x")));
    // An empty result means no transfer thread was started, even though the folder was asked for
    // once.
    EXPECT_EQ(TransferFolder(empty.path()), QString());
    EXPECT_EQ(pApp->nFolderAsked, 1);
    EXPECT_FALSE(pApp->IsTransferRunning());
    EXPECT_EQ(prompt.Texts(),
        QStringList({ QStringLiteral("No Vek data files were found in folder %1.").arg(empty.path()) }));
    ASSERT_FALSE(prompt.Log().isEmpty());
    // The missing-files box uses the Stop icon.
    EXPECT_EQ(prompt.Log().first().icon, platform::Icon::Stop);
}

TEST_F(HuxApp, ExportReconciliationsNeedsAStandardVersion)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(vektest::WriteFile(QDir(in).filePath(QStringLiteral("S.ARN")), intdoctest::MakeFile(2, 2)));
    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    // The command stays off until the warehouse has a standard version.
    EXPECT_FALSE(Enabled(ID_SAVE_RECON));
    ASSERT_FALSE(TransferFolder(in).isEmpty());
    // Version 0 is made the standard, and that alone turns the command on.
    pWh->SetStandard(0);
    ASSERT_GE(pWh->GetStandard(), 0);
    EXPECT_TRUE(Enabled(ID_SAVE_RECON));
}

// Three interview files made by the interview engine go into a new warehouse through
// the folder command; the warehouse is saved, closed and opened again.
TEST_F(HuxApp, FolderTransferEndToEnd)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(in));
    const ArnSet set
        = MakeArnFiles(in, { QStringLiteral("A.ARN"), QStringLiteral("b.arn"), QStringLiteral("C.Arn") });
    // The TXT file is skipped, so the report counts three documents.
    ASSERT_TRUE(vektest::WriteFile(QDir(in).filePath(QStringLiteral("D.TXT")), QByteArray("not data")));
    ASSERT_EQ(set.vars.size(), 2u);

    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    // The warehouse's duplicate option is kept, to show that the transfer leaves it as it found
    // it.
    const UINT nOption = pWh->m_nDupOption;
    EXPECT_TRUE(Enabled(ID_ADD_FOLDER));
    pApp->strFolder = in;
    QSignalSpy spy(pApp.get(), &CHUXApp::TransferFinished);
    pApp->OnCommand(ID_ADD_FOLDER);
    // The transfer runs on a worker, so the command returns while the transfer is still running.
    ASSERT_TRUE(pApp->IsTransferRunning());
    // While the worker writes the warehouse, the commands that touch it are off.
    EXPECT_FALSE(Enabled(ID_ADD_FOLDER));
    EXPECT_FALSE(Enabled(ID_CLOSE_WAREHOUSE));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 20000));
    EXPECT_EQ(spy.first().first().toString(),
        QStringLiteral("A total of 3 interview(s) from 3 document(s) were transferred."));
    EXPECT_TRUE(prompt.Texts().contains(spy.first().first().toString()))
        << prompt.Texts().join(u'|').toStdString();
    EXPECT_FALSE(pApp->IsTransferRunning());
    EXPECT_EQ(pWh->m_nDupOption, nOption);
    // The same identifiers were asked about, on the GUI thread.
    EXPECT_FALSE(pApp->replaceThreads.empty());
    for (QThread* p : pApp->replaceThreads)
        EXPECT_EQ(p, QApplication::instance()->thread());
    CIntView* pView = pApp->FrameOf(pWh)->GetView();
    EXPECT_EQ(pView->GetModel()->rowCount(), 3);
    EXPECT_EQ(pApp->GetMainFrame()->GetCountsText().isEmpty(), false);

    // Saved, closed and opened again: every interview and value is there.
    pView->OnCommand(ID_FILE_SAVE);
    pApp->OnCommand(ID_CLOSE_WAREHOUSE);
    ASSERT_EQ(pApp->GetWarehouse(), nullptr);
    ASSERT_NE(pApp->OpenWarehouseDoc(dir.filePath(QStringLiteral("STUDY.HOB"))), nullptr);
    pWh = pApp->GetWarehouse();
    ASSERT_EQ(pWh->GetIntCount(), 3u);
    std::vector<LONG> firsts;
    for (UINT i = 0; i < 3; ++i) {
        CVekIntData* pData = pWh->GetInterview(i);
        ASSERT_NE(pData, nullptr);
        const CVekValue* pFirst = pData->GetVarData(static_cast<UINT>(set.vars[0]));
        const CVekValue* pSecond = pData->GetVarData(static_cast<UINT>(set.vars[1]));
        ASSERT_NE(pFirst, nullptr);
        ASSERT_NE(pSecond, nullptr);
        // Every interview answered 10k+1 then 10k+2, so SECOND is always FIRST + 1.
        EXPECT_EQ(pSecond->m_lData, pFirst->m_lData + 1);
        firsts.push_back(pFirst->m_lData);
    }
    // The values are sorted, so the check does not depend on the order in which the files were
    // taken.
    std::sort(firsts.begin(), firsts.end());
    // With k from 0 to 2, the first answers are 1, 11 and 21.
    EXPECT_EQ(firsts, std::vector<LONG>({ 1, 11, 21 }));
    EXPECT_EQ(pApp->FrameOf(pWh)->GetView()->GetModel()->rowCount(), 3);

    // The sources say their interviews moved.
    for (const QString& name : set.names) {
        CWhDoc source;
        ASSERT_TRUE(source.OnOpenDocument(QDir(in).filePath(name))) << name.toStdString();
        ASSERT_EQ(source.GetIntCount(), 1u);
        // Each source file now carries WHSTATUS_TRANSFERRED on its one interview.
        EXPECT_NE(source.GetIntEntry(0)->m_dwAttributeB & WHSTATUS_TRANSFERRED, 0u) << name.toStdString();
    }
}

TEST_F(HuxApp, ASecondFileFailingReportsTheFirstFilesCountsAndRestoresTheDuplicateOption)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(vektest::WriteFile(QDir(in).filePath(QStringLiteral("A.ARN")), intdoctest::MakeFile(2, 2)));
    // B.ARN holds 300 bytes of 'x', which cannot be read as a data file, so the transfer stops
    // there and C.ARN is never taken.
    ASSERT_TRUE(vektest::WriteFile(QDir(in).filePath(QStringLiteral("B.ARN")), QByteArray(300, 'x')));
    ASSERT_TRUE(vektest::WriteFile(QDir(in).filePath(QStringLiteral("C.ARN")), intdoctest::MakeFile(1, 2)));
    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    pWh->m_nDupOption = WH_DUPS_KEEP;
    pApp->bReplaceAll = true;
    const QString text = TransferFolder(in);
    // TransferText(2, 1, B's path) reports A's two interviews from one document, taken before the
    // failure at B.
    EXPECT_EQ(text, CHuxRules::TransferText(2, 1, QDir(in).filePath(QStringLiteral("B.ARN"))));
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("A total of 2 interview(s) from 1 document(s) were transferred before")));
    // WH_DUPS_KEEP is still the warehouse's option, even though bReplaceAll asked to replace all
    // for this transfer.
    EXPECT_EQ(pWh->m_nDupOption, WH_DUPS_KEEP);
    EXPECT_EQ(pWh->GetIntCount(), 2u);
}

// A warehouse of an earlier file format is opened after the "File Format" question, in its
// own words and with its three buttons.
TEST_F(HuxApp, AnOlderWarehouseAsksTheFileFormatQuestion)
{
    const QString path = dir.filePath(QStringLiteral("OLD.HOB"));
    {
        CIntDoc doc;
        // Format 4 gives the file an earlier format, so opening it asks the File Format question.
        doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
        doc.SetIdentity(intdoctest::kIdentity);
        doc.SetFormat(4);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        auto pDict = intdoctest::MakeVersion(1111, 2);
        ASSERT_TRUE(intdoctest::WriteOne(doc, *pDict, 0));
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
    }
    Start();
    QString strTitle;
    QString strText;
    QStringList buttons;
    QString strDefault;
    // The timer is parented to the program, so it is deleted with it. OpenWarehouseDoc blocks in
    // the box, so the timer finds the box.
    auto* pTimer = new QTimer(pApp.get());
    pTimer->setInterval(10);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [&, pTimer] {
        for (QWidget* p : QApplication::topLevelWidgets()) {
            auto* pBox = qobject_cast<QMessageBox*>(p);
            if (!pBox || !pBox->isVisible())
                continue;
            // The timer is stopped first, so the box is handled only once.
            pTimer->stop();
            strTitle = pBox->windowTitle();
            strText = pBox->text();
            QAbstractButton* pContinue = nullptr;
            for (QAbstractButton* pButton : pBox->buttons()) {
                buttons << pButton->text();
                if (pButton->text() == QStringLiteral("&Continue"))
                    pContinue = pButton;
            }
            if (auto* pPush = qobject_cast<QPushButton*>(pBox->defaultButton()))
                strDefault = pPush->text();
            // Continue is clicked when present. Otherwise the box is rejected, so the test does
            // not hang on it.
            if (pContinue)
                pContinue->click();
            else
                pBox->reject();
            return;
        }
    });
    pTimer->start();
    ASSERT_NE(pApp->OpenWarehouseDoc(path), nullptr);
    EXPECT_EQ(strTitle, QStringLiteral("File Format"));
    EXPECT_EQ(strText,
        QStringLiteral("The file that you have selected was created in a prior version of Vek.  If you make "
                       "changes to this file, it will no longer be compatible with older versions of Vek.\n\n"
                       "Choose one of the buttons below to update immmediately, continue without update, or "
                       "cancel opening the file."));
    // The buttons are sorted, because the order in which the box lists them is not fixed.
    buttons.sort();
    EXPECT_EQ(buttons,
        QStringList({ QStringLiteral("&Continue"), QStringLiteral("&Update"), QStringLiteral("C&ancel") }));
    EXPECT_EQ(strDefault, QStringLiteral("&Continue"));
    ASSERT_NE(pApp->GetWarehouse(), nullptr);
    // After Continue, the warehouse is opened without an update and keeps format 4.
    EXPECT_EQ(pApp->GetWarehouse()->GetFormat(), 4u);
}

// "Replace all duplicates" holds for one transfer only: the transfer saves the warehouse as it goes
// (compacting it when deleted interviews pass the threshold), and the file must keep the warehouse's
// own duplicate option, while every file of the transfer is still taken under the transfer's.
TEST_F(HuxApp, ReplaceAllDuplicatesIsNotStoredAsTheWarehousesOption)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(in));
    // Interview k of every file has the same identifiers.
    const auto writeSources = [&] {
        // The files hold 2, 1 and 2 interviews, which is five in all, so each report counts 5 from
        // 3 documents.
        for (const auto& [psz, n] : { std::pair { "A.ARN", 2u }, { "B.ARN", 1u }, { "C.ARN", 2u } }) {
            const QString path = QDir(in).filePath(QString::fromLatin1(psz));
            QFile::remove(path);
            if (!vektest::WriteFile(path, intdoctest::MakeFile(n, 2)))
                return false;
        }
        return true;
    };
    const QString path = dir.filePath(QStringLiteral("STUDY.HOB"));
    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    for (const UINT nOption : { WH_DUPS_PROMPT, WH_DUPS_KEEP }) {
        SCOPED_TRACE(testing::Message() << "option " << nOption);
        ASSERT_TRUE(writeSources());
        pWh->m_nDupOption = nOption;
        // With a threshold of 0, the saves during the transfer may compact the warehouse. The file
        // must then still store the warehouse's own duplicate option.
        pWh->m_nThreshold = 0;
        // Saving here puts nOption into the file before the transfer begins.
        ASSERT_TRUE(pWh->OnSaveDocument(path));
        // ChooseFolder passes bReplaceAll back as bReplace, so this transfer replaces every
        // duplicate without asking.
        pApp->bReplaceAll = true;
        pApp->replaceThreads.clear();
        EXPECT_EQ(TransferFolder(in),
            QStringLiteral("A total of 5 interview(s) from 3 document(s) were transferred."));
        EXPECT_TRUE(pApp->replaceThreads.empty());
        EXPECT_EQ(pWh->m_nDupOption, nOption);
        // Closed with nothing more to save, the file says what the warehouse said.
        pApp->OnCommand(ID_CLOSE_WAREHOUSE);
        ASSERT_EQ(pApp->GetWarehouse(), nullptr);
        {
            // The file is read by a separate document, so the check sees what was stored rather
            // than the open warehouse.
            CLocalWhDoc stored;
            ASSERT_TRUE(stored.OnOpenDocument(path));
            EXPECT_EQ(stored.m_nDupOption, nOption);
        }
        // The warehouse is reopened, so the next pass works on it.
        pWh = pApp->OpenWarehouseDoc(path) ? pApp->GetWarehouse() : nullptr;
        ASSERT_NE(pWh, nullptr);
        EXPECT_EQ(pWh->m_nDupOption, nOption);
    }
}

// "Yes to All" holds for the rest of the transfer, through every file of it, and for that
// transfer only.
TEST_F(HuxApp, YesToAllHoldsForEveryFileOfTheTransfer)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString later = dir.filePath(QStringLiteral("later"));
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(QDir().mkpath(later));
    // Interview 0 of every file has the same identifiers.
    for (const char* psz : { "A.ARN", "B.ARN", "C.ARN" })
        ASSERT_TRUE(
            vektest::WriteFile(QDir(in).filePath(QString::fromLatin1(psz)), intdoctest::MakeFile(1, 2)));
    ASSERT_TRUE(
        vektest::WriteFile(QDir(later).filePath(QStringLiteral("D.ARN")), intdoctest::MakeFile(1, 2)));
    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    ASSERT_EQ(pWh->m_nDupOption, WH_DUPS_PROMPT);
    pWh->m_nThreshold = 100; // the replaced interviews stay in the file, deleted
    pApp->replaceAnswer = IWhFrame::Replace::YesToAll;
    // A is taken first. B's interview duplicates it and is asked about once; answering YesToAll
    // lets C replace B's interview without asking.
    EXPECT_EQ(
        TransferFolder(in), QStringLiteral("A total of 3 interview(s) from 3 document(s) were transferred."));
    EXPECT_EQ(pApp->replaceThreads.size(), 1u) << "asked once, for the second file";
    ASSERT_EQ(pWh->GetIntCount(), 3u);
    // The two replaced interviews stay in the file as deleted entries, and entry 2, taken from C,
    // is neither deleted nor a duplicate.
    EXPECT_EQ(pWh->GetDelCount(-1), 2u);
    EXPECT_EQ(pWh->GetIntEntry(2)->m_dwAttributeB & (INTSTATUS_DELETED | WHSTATUS_DUPLICATE), 0u);
    EXPECT_EQ(pWh->m_nDupOption, WH_DUPS_PROMPT);

    // The next transfer asks again.
    pApp->replaceAnswer = IWhFrame::Replace::No;
    // D duplicates the warehouse's live interview, so the new transfer asks again, and with No the
    // deleted count stays at 2.
    EXPECT_EQ(TransferFolder(later),
        QStringLiteral("A total of 1 interview(s) from 1 document(s) were transferred."));
    EXPECT_EQ(pApp->replaceThreads.size(), 2u);
    EXPECT_EQ(pWh->GetDelCount(-1), 2u);
}

// While the transfer's worker writes the warehouse, the list's keys reach the warehouse no more than
// its menus do: the Delete key changes nothing, and nothing opens an interview of it.
TEST_F(HuxApp, TheWarehouseListsKeysWaitForTheTransfer)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString again = dir.filePath(QStringLiteral("again"));
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(QDir().mkpath(again));
    ASSERT_TRUE(vektest::WriteFile(QDir(in).filePath(QStringLiteral("A.ARN")), intdoctest::MakeFile(2, 2)));
    ASSERT_TRUE(
        vektest::WriteFile(QDir(again).filePath(QStringLiteral("B.ARN")), intdoctest::MakeFile(1, 2)));
    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    // No box stands between the key and the deletion.
    pWh->m_bUserNameReq = false;
    pWh->m_bReasonDelReq = false;
    ASSERT_EQ(
        TransferFolder(in), QStringLiteral("A total of 2 interview(s) from 1 document(s) were transferred."));
    CIntView* pView = pApp->FrameOf(pWh)->GetView();
    ASSERT_EQ(pView->GetModel()->rowCount(), 2);

    bool bAsked = false;
    bool bDetails = true;
    // This runs on the GUI thread while the worker waits for the answer, so the key is pressed in
    // the middle of the transfer. The flag keeps it to the first question.
    pApp->onReplace = [&] {
        if (bAsked)
            return;
        bAsked = true;
        ASSERT_TRUE(pApp->IsTransferRunning());
        pView->selectRow(0);
        ASSERT_EQ(pView->SelectedEntries().size(), 1u);
        // The details command is read while the worker runs, and the test expects it to be off.
        bDetails = Enabled(INTCMD_DETAILS);
        QTest::keyClick(pView, Qt::Key_Delete);
    };
    EXPECT_EQ(TransferFolder(again),
        QStringLiteral("A total of 1 interview(s) from 1 document(s) were transferred."));
    ASSERT_TRUE(bAsked);
    EXPECT_FALSE(bDetails);
    // Neither interview was deleted by the key pressed during the transfer.
    EXPECT_EQ(pWh->GetDelCount(-1), 0u);
    for (UINT i = 0; i < pWh->GetIntCount(); ++i)
        EXPECT_EQ(pWh->GetIntEntry(i)->m_dwAttributeB & INTSTATUS_DELETED, 0u) << i;

    // Once the transfer is done the key works again.
    pView->selectRow(0);
    QTest::keyClick(pView, Qt::Key_Delete);
    // With the transfer over, the same key deletes the selected interview.
    EXPECT_EQ(pWh->GetDelCount(-1), 1u);
}

// Data files dropped on the main window open as Open Source Data opens them, and only
// while that command is on.
TEST_F(HuxApp, FilesDroppedOnTheMainWindowOpenAsSources)
{
    const QString src = dir.filePath(QStringLiteral("SITE.ARN"));
    const QString pel = dir.filePath(QStringLiteral("paper.pel"));
    ASSERT_TRUE(vektest::WriteFile(src, intdoctest::MakeFile(2, 2)));
    ASSERT_TRUE(vektest::WriteFile(pel, intdoctest::MakeFile(1, 2)));
    Start();
    CMainFrame* pMain = pApp->GetMainFrame();
    // This returns false when the window refuses the drag-enter event, and in that case no drop is
    // sent.
    const auto drop = [&](const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pMain, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pMain, &dropped);
        return true;
    };
    // The window titles are sorted, so the comparison does not depend on the order in which frames
    // open.
    const auto titles = [&] {
        QStringList out;
        for (CDocFrame* pFrame : pMain->GetFrames())
            out << pFrame->windowTitle();
        out.sort();
        return out;
    };
    // Without a warehouse there is nothing to open a source beside.
    EXPECT_FALSE(drop({ src }));
    EXPECT_TRUE(pMain->GetFrames().isEmpty());

    ASSERT_NE(NewWarehouse(), nullptr);
    EXPECT_TRUE(drop({ src, pel }));
    EXPECT_EQ(titles(),
        QStringList({ QStringLiteral("Local Warehouse:  STUDY.HOB"), QStringLiteral("Source Data: SITE.ARN"),
            QStringLiteral("Source Data: paper.pel") }));
    // Dropped again, an open file is shown, not opened twice.
    EXPECT_TRUE(drop({ src }));
    EXPECT_EQ(pMain->GetFrames().size(), 3);
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(u'|').toStdString();
}

// A chosen file of no transfer type is reported by the worker, on the GUI thread, and skipped.
TEST_F(HuxApp, SelectedFilesSkipAFileOfAnotherType)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(in));
    // D.TXT holds a valid data file. It is rejected by its extension alone.
    ASSERT_TRUE(vektest::WriteFile(QDir(in).filePath(QStringLiteral("D.TXT")), intdoctest::MakeFile(1, 2)));
    ASSERT_TRUE(vektest::WriteFile(QDir(in).filePath(QStringLiteral("a.pel")), intdoctest::MakeFile(2, 2)));
    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    pApp->strFolder = in;
    pApp->fileNames = { QStringLiteral("D.TXT"), QStringLiteral("a.pel") };
    QSignalSpy spy(pApp.get(), &CHUXApp::TransferFinished);
    pApp->OnCommand(ID_ADD_FILES);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 20000));
    // The warning about D.TXT comes first and the Information report last, and the report counts
    // only a.pel's two interviews.
    EXPECT_EQ(prompt.Texts(),
        QStringList({ QStringLiteral("%1 is not a valid file for this operation.")
                          .arg(QDir(in).filePath(QStringLiteral("D.TXT"))),
            QStringLiteral("A total of 2 interview(s) from 1 document(s) were transferred.") }));
    ASSERT_EQ(prompt.Log().size(), 2);
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(prompt.Log()[1].icon, platform::Icon::Information);
    EXPECT_EQ(pWh->GetIntCount(), 2u);
}

TEST_F(HuxApp, DragAndDropBetweenLists)
{
    const QString src = dir.filePath(QStringLiteral("SITE.ARN"));
    ASSERT_TRUE(vektest::WriteFile(src, intdoctest::MakeFile(3, 2)));
    // BACK.RCP is opened as a source. The test below shows that interviews cannot be dragged out
    // of it.
    const QString rcp = dir.filePath(QStringLiteral("BACK.RCP"));
    ASSERT_TRUE(vektest::WriteFile(rcp, intdoctest::MakeFile(1, 2)));
    Start();
    CWhDoc* pWh = NewWarehouse();
    ASSERT_NE(pWh, nullptr);
    CDocFrame* pSource = pApp->OpenDocument(src, HuxTemplate::Source);
    CDocFrame* pReceipt = pApp->OpenDocument(rcp, HuxTemplate::Source);
    ASSERT_NE(pSource, nullptr);
    ASSERT_NE(pReceipt, nullptr);
    EXPECT_EQ(pSource->windowTitle(), QStringLiteral("Source Data: SITE.ARN"));
    EXPECT_EQ(pSource->GetView()->GetModel()->columnCount(), 4);
    CIntView* pWhView = pApp->FrameOf(pWh)->GetView();

    // Source to warehouse copies, and the source rows are marked.
    pSource->GetView()->selectAll();
    // OnDrag returns true when the selected rows may be dragged. OnDrop then copies them into the
    // view they are dropped on.
    ASSERT_TRUE(pApp->OnDrag(pSource->GetView()));
    pApp->OnDrop(pWhView);
    EXPECT_EQ(pWh->GetIntCount(), 3u);
    EXPECT_EQ(pWhView->GetModel()->rowCount(), 3);
    for (UINT i = 0; i < 3; ++i)
        EXPECT_EQ(pSource->GetDocument()->GetIntEntry(i)->m_dwAttributeB
                & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED),
            WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED);
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(u'|').toStdString();

    // Warehouse to a source list: 157, nothing moves.
    pWhView->selectAll();
    ASSERT_TRUE(pApp->OnDrag(pWhView));
    pApp->OnDrop(pSource->GetView());
    // Dragging warehouse rows to a source list is refused with a box, and the source still holds
    // its three interviews.
    EXPECT_EQ(prompt.Texts(),
        QStringList({ QStringLiteral("Warehouse interviews can only be dragged to a shipment.") }));
    EXPECT_EQ(pSource->GetDocument()->GetIntCount(), 3u);

    // Out of a receipt: 156, no drag.
    prompt.Reset();
    pReceipt->GetView()->selectAll();
    // The drag out of the receipt is refused at its start, so no drag view is kept.
    EXPECT_FALSE(pApp->OnDrag(pReceipt->GetView()));
    EXPECT_EQ(prompt.Texts(),
        QStringList({ QStringLiteral("Interviews cannot be dragged back from a shipment.") }));
    EXPECT_EQ(pApp->GetDragView(), nullptr);

    // Warehouse to the shipment copies the selected interviews.
    pApp->strNewFile = dir.filePath(QStringLiteral("OUT.TRU"));
    pApp->OnCommand(ID_NEW_SHIPMENT);
    ASSERT_NE(pApp->GetShipment(), nullptr);
    CDocFrame* pShip = pApp->FrameOf(pApp->GetShipment());
    EXPECT_EQ(pShip->windowTitle(), QStringLiteral("Interviews to Ship:  OUT.TRU"));
    // Only rows 0 and 2 are selected, so only they are copied and marked shipped, while row 1
    // stays unmarked.
    pWhView->SelectEntries({ 0, 2 });
    ASSERT_TRUE(pApp->OnDrag(pWhView));
    pApp->OnDrop(pShip->GetView());
    EXPECT_EQ(pApp->GetShipment()->GetIntCount(), 2u);
    EXPECT_EQ(pShip->GetView()->GetModel()->rowCount(), 2);
    EXPECT_NE(pWh->GetIntEntry(0)->m_dwAttributeB & WHSTATUS_SHIPPED, 0u);
    EXPECT_EQ(pWh->GetIntEntry(1)->m_dwAttributeB & WHSTATUS_SHIPPED, 0u);
    EXPECT_NE(pWh->GetIntEntry(2)->m_dwAttributeB & WHSTATUS_SHIPPED, 0u);
    // And out of the shipment nothing is dragged back.
    EXPECT_FALSE(pApp->OnDrag(pShip->GetView()));
}

TEST_F(HuxApp, TheListReadsOnlyTheRowsItShows)
{
    const QString src = dir.filePath(QStringLiteral("BIG.ARN"));
    // The file has 3000 interviews of one variable, far more rows than the window can show.
    ASSERT_TRUE(vektest::WriteFile(src, intdoctest::MakeFile(3000, 1)));
    Start();
    ASSERT_NE(NewWarehouse(), nullptr);
    CDocFrame* pFrame = pApp->OpenDocument(src, HuxTemplate::Source);
    ASSERT_NE(pFrame, nullptr);
    pApp->GetMainFrame()->resize(800, 500);
    pApp->GetMainFrame()->show();
    pFrame->showMaximized();
    // The test waits until the window is exposed, so the view lays out its visible rows and asks
    // the model for them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pApp->GetMainFrame()));
    CIntListModel* pModel = pFrame->GetView()->GetModel();
    EXPECT_EQ(pModel->rowCount(), 3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pModel->RowsRead() > 0; }, 5000));
    // Only the visible rows and a margin are read, which is far below 3000.
    EXPECT_LT(pModel->RowsRead(), 200);
    // The last row is read when it is scrolled to, and not before.
    pFrame->GetView()->scrollToBottom();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Row 2999's subject column is read until it starts with that interview's site, which
            // shows that the row was fetched after the scroll.
            const QString str = pModel->data(pModel->index(2999, INTCOL_SUBJECT), Qt::DisplayRole).toString();
            return str.startsWith(intdoctest::SiteOf(2999));
        },
        5000));
    // Scrolling to the bottom reads only the rows near the end, so the total stays under 400.
    EXPECT_LT(pModel->RowsRead(), 400);
    // Sorting by status reads every row once.
    pModel->sort(INTCOL_STATUS);
    EXPECT_LE(pModel->RowsRead(), 3000);
}

} // namespace

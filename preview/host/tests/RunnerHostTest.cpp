// The two preview libraries loaded into one process with dlopen and driven through their exported runners
// only: files, test values, start item, gender, Quit, a log that cannot be opened, the placement, and the
// dynamic symbols each library exports.
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "platform/Profile.h"
#include "preview/VekPrevRunner.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>

using namespace zaitest;

namespace {

// What the host sees of a runner: the interface both runners implement.
using Runner = IVekPrevRunner;

// What a test needs of one library: the file to load, the symbol to resolve, the class name its
// exported symbols carry, the extension its control file takes and the mode written into that
// control file.
struct Library
{
    const char* pszPath;
    const char* pszGetRunner; // the mangled name of the static GetRunner
    const char* pszClass;
    const char* pszExt;
    int nMode;
};

// kSI reads .ELM with mode 4; WriteControl renames the written .MUR file for mode 4, so each
// library finds its control file under its own extension.
const Library kSI { VEK_PREVSI_LIB, "_ZN16CVekPrevSIRunner9GetRunnerEv", "CVekPrevSIRunner", ".ELM", 4 };
const Library kAI { VEK_PREVAI_LIB, "_ZN16CVekPrevAIRunner9GetRunnerEv", "CVekPrevAIRunner", ".MUR", 3 };

// Loads a library once for the whole run, RTLD_LOCAL as a plug-in is loaded,
// and resolves its runner and nothing else.
Runner* LoadRunner(const Library& lib)
{
    // RTLD_NOW resolves every undefined symbol now, so a library that lacks one fails here and not
    // during a test; RTLD_LOCAL keeps its symbols from resolving later loads, so the two libraries
    // are kept apart. A second dlopen of a loaded path returns the same handle, so each SetUp gets
    // the same runner back.
    void* pHandle = dlopen(lib.pszPath, RTLD_NOW | RTLD_LOCAL);
    if (!pHandle) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    using GetRunnerFn = Runner* (*)();
    // Only GetRunner is looked up, by its mangled name; everything else the test does goes through
    // the interface's virtual calls.
    auto fn = reinterpret_cast<GetRunnerFn>(dlsym(pHandle, lib.pszGetRunner));
    if (!fn) {
        ADD_FAILURE() << "no " << lib.pszGetRunner;
        return nullptr;
    }
    return fn();
}

std::u16string U16(const QString& str)
{
    return str.toStdU16String();
}

// The visible preview frame, found as any host finds a window it did not make.
QMainWindow* Frame()
{
    // The frame is matched by its class name as a string, because its type lives inside the
    // library and the host has no declaration of it.
    for (QWidget* p : QApplication::topLevelWidgets()) {
        if (p->isVisible() && QByteArray(p->metaObject()->className()) == "CPreviewFrameWnd")
            return qobject_cast<QMainWindow*>(p);
    }
    return nullptr;
}

// Every text the frame shows in its rich-text controls.
QString ShownText(QWidget* pFrame)
{
    QString out;
    // Each visible control's text ends in '|', so texts of adjacent controls cannot run together
    // into a false match.
    for (QTextEdit* p : pFrame->findChildren<QTextEdit*>()) {
        if (p->isVisible())
            out += p->toPlainText() + QLatin1Char('|');
    }
    return out;
}

class RunnerHostTest : public testing::Test
{
protected:
    // Both libraries are loaded before every test, and a test stops at once if either runner is
    // missing.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pSI = LoadRunner(kSI);
        m_pAI = LoadRunner(kAI);
        ASSERT_NE(m_pSI, nullptr);
        ASSERT_NE(m_pAI, nullptr);
    }

    // Variables SEX (gender, men's code 1), A and PREG; items: 0 SEX, 1 A (its
    // text fills in SEX and A), 2 PREG not asked of men, 3 B.
    QString WriteControl(const Library& lib)
    {
        ControlBuilder b;
        // The same mode goes into the interview settings and the dictionary version.
        b.Global().m_Interview.iMode = lib.nMode;
        b.Global().m_Interview.strPrevious = QStringLiteral("Back");
        b.Global().m_Interview.strNext = QStringLiteral("Next");
        b.Global().m_Interview.nQuestionSpace = 300;
        b.Global().m_Interview.nButtonShape = 200;
        b.Dict().m_Version.wMode = static_cast<WORD>(lib.nMode);
        const int sex
            = b.AddCoded(QStringLiteral("SEX"), { QStringLiteral("Male"), QStringLiteral("Female") });
        // Index 0 of SEX's list is the men's answer, and the dictionary's m_iIDExtra1 names SEX,
        // which the gender test relies on.
        b.Var(sex)->m_indexMale = 0;
        b.Dict().m_iIDExtra1 = sex;
        const int a = b.AddCoded(QStringLiteral("A"), { QStringLiteral("Yes"), QStringLiteral("No") });
        const int preg = b.AddCoded(QStringLiteral("PREG"), { QStringLiteral("Yes"), QStringLiteral("No") });
        const int last = b.AddCoded(QStringLiteral("B"), { QStringLiteral("Yes"), QStringLiteral("No") });
        b.AddQuestion(sex, QStringLiteral("QSEX"));
        // &[0] and &[1] show the values of variables 0 and 1, so the shown text tells which test
        // values reached the interview: "a=No." only when variable 1 was copied.
        b.AddQuestion(a, QStringLiteral("QA sex=&[0] a=&[1]."));
        // With this flag, item 2 is passed over when the gender value is the men's code.
        b.AddQuestion(preg, QStringLiteral("QPREG"), ZIC_FLAG_NOT_MEN);
        b.AddQuestion(last, QStringLiteral("QB"));
        const QString strBase = b.Write(m_dir.path(), QStringLiteral("VekPreview"));
        // QFile::rename does not overwrite, so any .ELM left by an earlier call is removed before
        // the .MUR file takes its name.
        if (lib.nMode == 4) {
            QFile::remove(strBase + QStringLiteral(".ELM"));
            EXPECT_TRUE(QFile::rename(strBase + QStringLiteral(".MUR"), strBase + QStringLiteral(".ELM")));
        }
        return strBase;
    }

    // The designer's test values: SEX and A set, with as many variables as asked.
    void MakeTestValues(int nSexCode, UINT nVars = 4)
    {
        // Fresh objects on each call, held as members so that they outlive PrepareValues and the
        // Run that follows it.
        m_dict = std::make_unique<CVekVersDict>();
        m_data = std::make_unique<CVekIntData>();
        for (UINT i = 0; i < nVars; ++i)
            m_dict->AddVar()->m_strName = QStringLiteral("V%1").arg(i);
        m_data->SetDict(m_dict.get());
        m_data->SetSize(nVars);
        // The dictionary is bound to its record, which is what PrepareValues expects pDict to be.
        m_dict->SetValues(m_data.get());
        const auto set = [&](UINT n, LONG l, const QString& str) {
            CVekValue* p = m_data->NewVarData(n);
            ASSERT_NE(p, nullptr);
            p->m_wFlags = VAL_SET;
            p->SetRange(l, l, 1);
            p->m_lData = l;
            p->m_strDisp = str;
        };
        set(0, nSexCode, nSexCode == 1 ? QStringLiteral("Male") : QStringLiteral("Female"));
        // With a single variable only SEX is set, and A stays unset.
        if (nVars > 1)
            set(1, 2, QStringLiteral("No"));
    }

    // Runs the prepared preview; once a question shows, its text is kept and
    // the preview quit from outside, as the designer does when its document closes.
    QString RunAndQuit(Runner* pRunner)
    {
        QString strShown;
        // Counts message boxes; any box at all fails the test, after it has been closed so that
        // Run can go on.
        int nModal = 0;
        QTimer timer;
        // The timer fires inside Run's own event loop, because Run returns only once the frame has
        // closed.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (QWidget* pModal = QApplication::activeModalWidget()) {
                // No box may open on the way: one that does fails the test, and goes.
                ++nModal;
                pModal->close();
                return;
            }
            QMainWindow* pFrame = Frame();
            // After the first question has been captured, the timer only closes boxes until Run
            // returns.
            if (!pFrame || !strShown.isEmpty())
                return;
            const QString str = ShownText(pFrame);
            // Every question text in these control files begins with 'Q', so a 'Q' means a
            // question is on screen.
            if (str.contains(QLatin1Char('Q'))) {
                strShown = str;
                // Quit from inside Run, the way the designer ends a preview when its document
                // closes.
                pRunner->Quit();
            }
        });
        timer.start();
        pRunner->Run();
        timer.stop();
        EXPECT_EQ(nModal, 0);
        // After Run returns, no preview frame may still be visible.
        EXPECT_EQ(Frame(), nullptr);
        return strShown;
    }

    // The control and data files share one base, so the data file is VekPreview.ARN in the
    // temporary folder, the path DataFile names.
    bool Prepare(Runner* pRunner, const Library& lib, UINT nStart)
    {
        const std::u16string control = U16(WriteControl(lib));
        pRunner->SetControlFile(control.c_str());
        pRunner->SetDataFile(control.c_str());
        return pRunner->PrepareFiles(u"Preview", nStart);
    }

    QString DataFile() const { return m_dir.filePath(QStringLiteral("VekPreview.ARN")); }

    QTemporaryDir m_dir;
    Runner* m_pSI = nullptr;
    Runner* m_pAI = nullptr;
    std::unique_ptr<CVekVersDict> m_dict;
    std::unique_ptr<CVekIntData> m_data;
};

TEST_F(RunnerHostTest, AnOldDataFileIsDeletedBySetDataFile)
{
    // The stale file is written again on each pass, so each runner's SetDataFile is checked on its
    // own, with no other call made first.
    for (Runner* pRunner : { m_pSI, m_pAI }) {
        ASSERT_TRUE(vektest::WriteFile(DataFile(), "left from an earlier preview"));
        const std::u16string base = U16(m_dir.filePath(QStringLiteral("VekPreview")));
        pRunner->SetDataFile(base.c_str());
        EXPECT_FALSE(QFile::exists(DataFile()));
    }
}

// Start item 1 shows QA first. With last index 0, only SEX is copied, so "a=" is empty; with index
// 1, A's "No" shows too. Indexes 0xFFFFFFFE and 1000 reach past both dictionaries, and copying
// stops at the last variable they both hold.
TEST_F(RunnerHostTest, StartItemShowsThatItemFirstWithTheEarlierValuesCopiedUpToTheLastIndex)
{
    struct Case
    {
        Runner* pRunner;
        const Library& lib;
        UINT nLast;
        UINT nDesignerVars;
        const char* pszShown;
    };
    const Case cases[] = {
        { m_pSI, kSI, 0, 4, "QA sex=Male a=." }, // last index 0: variable 0 only
        { m_pAI, kAI, 1, 4, "QA sex=Male a=No." },
        // An index beyond both dictionaries copies what both hold and stops there.
        { m_pAI, kAI, 0xFFFFFFFE, 2, "QA sex=Male a=No." },
        { m_pSI, kSI, 1000, 4, "QA sex=Male a=No." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszShown);
        ASSERT_TRUE(Prepare(c.pRunner, c.lib, 1));
        MakeTestValues(1, c.nDesignerVars);
        c.pRunner->PrepareValues(m_dict.get(), c.nLast);
        const QString strShown = RunAndQuit(c.pRunner);
        EXPECT_TRUE(strShown.contains(QString::fromLatin1(c.pszShown))) << strShown.toStdString();
        // A preview quit this way leaves no data file behind.
        EXPECT_FALSE(QFile::exists(DataFile()));
    }
}

// Start at item 2, PREG, with all four variables copied: code 1, Male, passes over PREG to QB, and
// code 2 shows QPREG.
TEST_F(RunnerHostTest, TheGenderTestValuePassesOverItemsNotAskedOfItsGender)
{
    for (Runner* pRunner : { m_pSI, m_pAI }) {
        const Library& lib = pRunner == m_pSI ? kSI : kAI;
        for (int nCode : { 1, 2 }) {
            ASSERT_TRUE(Prepare(pRunner, lib, 2));
            MakeTestValues(nCode);
            pRunner->PrepareValues(m_dict.get(), 3);
            const QString strShown = RunAndQuit(pRunner);
            EXPECT_TRUE(strShown.contains(nCode == 1 ? QStringLiteral("QB") : QStringLiteral("QPREG")))
                << nCode << " " << strShown.toStdString();
        }
    }
}

// When the date is given after SetControlFile, the question shows its year. When it is given
// before, SetControlFile clears it and the automatic value falls back to today. Only the
// personal-interview runner is checked in both orders.
TEST_F(RunnerHostTest, SetControlFileAfterSetPreviewDateLosesTheDate)
{
    // An automatic date, shown by the question after it: the preview date when
    // one reached the interview, else today.
    struct Case
    {
        Runner* pRunner;
        const Library& lib;
        bool bDateLast;
    };
    for (const Case& c :
        { Case { m_pAI, kAI, true }, Case { m_pAI, kAI, false }, Case { m_pSI, kSI, true } }) {
        ControlBuilder b;
        b.Global().m_Interview.iMode = c.lib.nMode;
        b.Dict().m_Version.wMode = static_cast<WORD>(c.lib.nMode);
        const int date = b.AddText(QStringLiteral("TODAY"));
        b.Var(date)->m_iType = VARTYPE_DATE;
        b.Var(date)->m_dwFlags = VARFLAG_NUMERIC;
        const int x = b.AddCoded(QStringLiteral("X"), { QStringLiteral("Yes"), QStringLiteral("No") });
        // An automatic item fills TODAY before the question, whose text shows it through &[0].
        b.AddAuto(date, 0);
        b.AddQuestion(x, QStringLiteral("QDATE &[0]."));
        QString strBase = b.Write(m_dir.path(), QStringLiteral("DatePreview"));
        if (c.lib.nMode == 4) {
            QFile::remove(strBase + QStringLiteral(".ELM"));
            ASSERT_TRUE(QFile::rename(strBase + QStringLiteral(".MUR"), strBase + QStringLiteral(".ELM")));
        }
        const std::u16string control = U16(strBase);
        if (!c.bDateLast)
            c.pRunner->SetPreviewDate(u"01/02/2003");
        c.pRunner->SetControlFile(control.c_str());
        c.pRunner->SetDataFile(control.c_str());
        if (c.bDateLast)
            c.pRunner->SetPreviewDate(u"01/02/2003");
        ASSERT_TRUE(c.pRunner->PrepareFiles(u"Preview", 0));
        const QString strShown = RunAndQuit(c.pRunner);
        EXPECT_TRUE(strShown.contains(QStringLiteral("QDATE "))) << strShown.toStdString();
        // The year appearing in the text shows that the preview date reached the interview; this
        // relies on today's date being in some other year.
        EXPECT_EQ(strShown.contains(QStringLiteral("2003")), c.bDateLast) << strShown.toStdString();
    }
}

TEST_F(RunnerHostTest, ALogThatCannotBeOpenedReturnsItsReasonInTheBufferAndClosesTheFrame)
{
    for (Runner* pRunner : { m_pSI, m_pAI }) {
        ASSERT_TRUE(Prepare(pRunner, pRunner == m_pSI ? kSI : kAI, 0));
        ASSERT_NE(Frame(), nullptr);
        // A folder name that is far too long: the reason holds it, so the text is long.
        const QString strFolder
            = m_dir.path() + QLatin1Char('/') + QString(300, QLatin1Char('x')) + QLatin1Char('/');
        const std::u16string folder = U16(strFolder);
        std::vector<std::uint32_t> logged { 0, 1 };
        // The buffer is bigger than the 256 characters the interface allows, and it is prefilled
        // with '#' so that any write past that limit shows at index 256.
        char16_t buffer[300];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_FALSE(pRunner->PrepareLogFile(folder.c_str(), u"LOG", &logged, buffer));
        const std::u16string text(buffer);
        // At most 255 characters, leaving room for the terminator within the 256.
        EXPECT_LE(text.size(), 255u);
        EXPECT_EQ(buffer[256], u'#'); // nothing written past the buffer
        // The first 29 characters are exactly the fixed opening sentence of the reason.
        EXPECT_EQ(QString::fromStdU16String(text).left(29), QStringLiteral("Cannot open preview log file."));
        EXPECT_EQ(Frame(), nullptr);
        EXPECT_FALSE(QFile::exists(DataFile()));
        // Nothing is left to run.
        pRunner->Run();
        pRunner->Quit();
    }
}

TEST_F(RunnerHostTest, TwoPersonalInterviewPreviewsInARowTheSecondOpensWhereTheFirstClosed)
{
    // With no saved FramePos, the first frame opens maximised.
    platform::Profile::RemoveKey(QStringLiteral("Preview Settings"), QStringLiteral("FramePos"));
    ASSERT_TRUE(Prepare(m_pAI, kAI, 0));
    QMainWindow* pFrame = Frame();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->isMaximized());
    pFrame->showNormal();
    pFrame->setGeometry(40, 50, 740, 560);
    // The window manager may apply the new geometry later, so the test waits for it before
    // quitting, which is when the placement is saved.
    VEK_WAIT_EQ(pFrame->geometry(), QRect(40, 50, 740, 560));
    RunAndQuit(m_pAI);

    ASSERT_TRUE(Prepare(m_pAI, kAI, 0));
    pFrame = Frame();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_FALSE(pFrame->isMaximized());
    // The second frame opens with the saved geometry and is not maximised.
    EXPECT_EQ(pFrame->geometry(), QRect(40, 50, 740, 560));
    RunAndQuit(m_pAI);
}

// A FramePos with nine numbers is treated as if none were saved, and the frame opens maximised.
TEST_F(RunnerHostTest, AFramePosOfNineNumbersIsIgnoredAndTheFrameOpensMaximised)
{
    ASSERT_TRUE(platform::Profile::WriteString(QStringLiteral("Preview Settings"), QStringLiteral("FramePos"),
        QStringLiteral("0,1,-1,-1,-1,-1,40,50,740")));
    ASSERT_TRUE(Prepare(m_pAI, kAI, 0));
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->isMaximized());
    RunAndQuit(m_pAI);
}

TEST_F(RunnerHostTest, PersonalInterviewPreviewKeepsNewInterviewCommentAndPasswordsDisabled)
{
    ASSERT_TRUE(Prepare(m_pAI, kAI, 0));
    QMainWindow* pFrame = Frame();
    ASSERT_NE(pFrame, nullptr);
    QStringList disabled;
    QStringList preview;
    // A zero-delay single shot runs once Run's event loop has started, so the actions are read
    // from the running frame before Quit ends Run.
    QTimer::singleShot(0, [&] {
        for (QAction* p : pFrame->findChildren<QAction*>()) {
            const QString str = p->text();
            if (!p->isEnabled())
                disabled << str;
            // An action counts as having a preview shortcut when its text carries a tab and Ctrl
            // accelerator or it has a shortcut set.
            if (str.contains(QStringLiteral("\tCtrl")) || !p->shortcut().isEmpty())
                preview << p->shortcut().toString();
        }
        m_pAI->Quit();
    });
    m_pAI->Run();
    for (const char* psz : { "&New Interview", "&Comment", "Add Pass&words...", "Remove Passwor&ds..." })
        EXPECT_TRUE(disabled.contains(QString::fromLatin1(psz))) << psz;
    for (const char* psz : { "Ctrl+R", "Ctrl+L", "Ctrl+T" })
        EXPECT_TRUE(preview.contains(QString::fromLatin1(psz))) << psz;
}

TEST_F(RunnerHostTest, TheSelfInterviewPreviewKeepsItsSettingsApartFromTheSuitesProfile)
{
    // Removing the key first means the only WindowPos that can appear is the one this run writes.
    platform::Profile::RemoveKey(QStringLiteral("CAPI Settings"), QStringLiteral("WindowPos"));
    ASSERT_TRUE(Prepare(m_pSI, kSI, 0));
    RunAndQuit(m_pSI);
    // The interview writes its probe position when it goes: into the library's own file.
    QSettings suite(platform::Profile::FilePath(), QSettings::IniFormat);
    // The library's own settings file, under the generic configuration folder, which must hold the
    // key while the suite's profile must not.
    const QString strOwn = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vek Preview/Brenlow Research/Vek 5.0.ini");
    QSettings own(strOwn, QSettings::IniFormat);
    EXPECT_TRUE(own.contains(QStringLiteral("CAPI Settings/WindowPos"))) << strOwn.toStdString();
    EXPECT_FALSE(suite.contains(QStringLiteral("CAPI Settings/WindowPos")));
}

TEST_F(RunnerHostTest, EachLibraryExportsOnlyItsRunner)
{
    for (const Library* pLib : { &kSI, &kAI }) {
        QProcess nm;
        // -D lists the dynamic symbol table, -C demangles the names and --defined-only leaves out
        // symbols the library imports.
        nm.start(QStringLiteral("nm"),
            { QStringLiteral("-D"), QStringLiteral("-C"), QStringLiteral("--defined-only"),
                QString::fromLatin1(pLib->pszPath) });
        ASSERT_TRUE(nm.waitForFinished(60000));
        ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
        const QString strClass = QString::fromLatin1(pLib->pszClass);
        int nRunner = 0;
        for (const QString& strLine :
            QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // "<address> <kind> <name>"
            const QString strName = strLine.section(QLatin1Char(' '), 2).trimmed();
            if (strName.isEmpty())
                continue;
            const bool bRunner = strName.startsWith(strClass + QStringLiteral("::"))
                || strName == QStringLiteral("vtable for ") + strClass
                || strName == QStringLiteral("typeinfo for ") + strClass
                || strName == QStringLiteral("typeinfo name for ") + strClass;
            // What the C++ runtime and the sanitizers put in every shared object.
            static const QRegularExpression kRuntime(
                QStringLiteral("^(_init|_fini|_edata|_end|__bss_start|__(asan|ubsan|sanitizer|lsan)\\w*)$"));
            // Every exported symbol must belong to the runner class or be one the runtime or a
            // sanitizer adds to any shared object.
            EXPECT_TRUE(bRunner || kRuntime.match(strName).hasMatch())
                << pLib->pszPath << ": " << strName.toStdString();
            nRunner += bRunner ? 1 : 0;
        }
        // GetRunner, the eight members, the constructor, the destructors, vtable and typeinfo.
        EXPECT_GE(nRunner, 10);
    }
}

} // namespace

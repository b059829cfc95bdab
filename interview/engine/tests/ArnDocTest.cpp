// Tests of CArnDoc: crash tail bytes, extra trailer, working copy rescue, resume flows, revert and file
// names.
#include "interview/engine/ArnDoc.h"

#include "common/Block.h"
#include "common/IntPassword.h"
#include "common/PasswordKeys.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Four variables, Q0 to Q3. MakeFile answers all four in each complete interview, so a picked
// complete interview starts at item kVars.
constexpr UINT kVars = 4;

// dwModTime is what sets one version apart here: dictionaries made with 2222, 3333 or 5555 instead
// of SetUp's 1111 meet the file as another version. A nonzero dwPasswordFlags also sets the
// password platform and initializes the password with those flags.
std::unique_ptr<CVekVersDict> MakeDict(DWORD dwModTime, DWORD dwPasswordFlags = 0)
{
    auto pDict = std::make_unique<CVekVersDict>();
    pDict->m_strTitle = QStringLiteral("Household Survey");
    pDict->m_Version.dwModTime = dwModTime;
    pDict->m_Version.dwSize = 4096;
    pDict->m_Version.dwLCID = 0x0409;
    pDict->m_Version.wMode = QMODE_CAPI;
    if (dwPasswordFlags) {
        pDict->m_Version.wPlatform = QPLATFORM_PASSWORD;
        pDict->m_Password.Initialize(nullptr, 0, nullptr, 0, dwPasswordFlags);
    }
    for (UINT i = 0; i < kVars; ++i) {
        if (CVekVar* pVar = pDict->AddVar())
            pVar->m_strName = QStringLiteral("Q%1").arg(i);
    }
    pDict->m_iSiteID = 0;
    pDict->m_iSubjectID = 1;
    return pDict;
}

// Gives a distinct value per interview and question while q stays under 100: interview 2, question
// 3 gives 100*2 + 3 + 7 = 210. The smallest value is 7, so no stored answer can equal the -1 that
// Interviews uses for a missing variable.
LONG ValueOf(UINT k, UINT q)
{
    return static_cast<LONG>(100 * k + q + 7);
}

// What the item loop does for a question: store the value, write it, save.
bool Answer(CArnDoc& doc, CVekIntData& data, UINT k, UINT q)
{
    // Returns false for an index with no value slot. Otherwise it fills the value, a one-value
    // range, the display text and the set flag before PutValues. m_nNext = q + 1 points past the
    // question, and after three answers the resume checks expect start item 3.
    CVekValue* pValue = data.GetVarData(q);
    if (!pValue)
        return false;
    pValue->m_lData = ValueOf(k, q);
    pValue->SetRange(ValueOf(k, q), ValueOf(k, q), 1);
    pValue->m_strDisp = QString::number(ValueOf(k, q));
    pValue->m_wFlags = VAL_SET;
    pValue->m_nNext = static_cast<int>(q + 1);
    return data.PutValues(q) && doc.SaveInterview();
}

// PriorInterviewIsPickedAndReadBack reads this end time back as the picker rows' dwEndTime.
// WriteInterview comes first, then OnSaveDocument saves under the document's own path, so a
// working copy is saved as the working copy.
bool Finish(CArnDoc& doc, CVekVersDict& dict)
{
    dict.EndInterview(1700000500, 1, static_cast<int>(kVars));
    return doc.WriteInterview() && doc.OnSaveDocument(doc.GetPathName());
}

// Each hook returns what the test set beforehand and records what it was given: how often the
// last-session question came, the picker's rows and hide flag, and how many resume commands were
// posted.
class ScriptedDialogs : public IArnDocDialogs
{
public:
    LastSession AskLastSession() override
    {
        ++nAsked;
        return answer;
    }
    int PickInterview(const std::vector<ArnPriorInterview>& r, bool bNoCompleted) override
    {
        rows = r;
        bHideCompleted = bNoCompleted;
        return pick;
    }
    void PostResumeCommand() override { ++nPosted; }

    LastSession answer = LastSession::Cancel;
    // With the default -1, PickerCancelAndMissingVersion expects PrepareInterview to fail after
    // the picker was shown its one row.
    int pick = -1;
    int nAsked = 0;
    int nPosted = 0;
    bool bHideCompleted = false;
    std::vector<ArnPriorInterview> rows;
};

class ArnDocTest : public testing::Test
{
protected:
    // Every fixture test gets its own temporary folder. m_base and m_control differ only in name,
    // and version 1111 is the one that every file made by MakeFile holds.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_base = m_dir.filePath(QStringLiteral("SURVEY"));
        m_control = m_dir.filePath(QStringLiteral("CONTROL"));
        m_pDict = MakeDict(1111);
    }

    // A data file holding nDone complete interviews, and one more begun with nAnswered
    // questions saved and then abandoned without closing (as a crash leaves it).
    void MakeFile(UINT nDone, int nAnswered = -1)
    {
        // Each complete interview gets a fresh document that is opened, filled and closed, so the
        // file holds nDone interviews with nothing pending.
        for (UINT k = 0; k < nDone; ++k) {
            CArnDoc doc;
            CVekIntData data;
            ASSERT_TRUE(doc.OpenDataFile(m_base, false));
            ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
            for (UINT q = 0; q < kVars; ++q)
                ASSERT_TRUE(Answer(doc, data, k, q));
            ASSERT_TRUE(Finish(doc, *m_pDict));
            doc.CloseFile();
            m_pDict->SetValues(nullptr);
        }
        // The default -1 stops here. A value of 0 begins a pending interview with no question
        // saved.
        if (nAnswered < 0)
            return;
        CArnDoc doc;
        CVekIntData data;
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
        for (int q = 0; q < nAnswered; ++q)
            ASSERT_TRUE(Answer(doc, data, nDone, static_cast<UINT>(q)));
        // The process dies here: nothing more is written. The file is let go of
        // without the document's close.
        m_crashBytes = vektest::ReadFile(m_base + QStringLiteral(".ARN"));
        // The bytes are read before DeleteContents and written back after it. Whatever dropping
        // the document does to the file, the disk then holds exactly the crash state, and
        // m_crashBytes stays valid for later byte comparisons.
        doc.DeleteContents();
        m_pDict->SetValues(nullptr);
        ASSERT_TRUE(vektest::WriteFile(m_base + QStringLiteral(".ARN"), m_crashBytes));
    }

    QTemporaryDir m_dir;
    QString m_base;
    QString m_control;
    std::unique_ptr<CVekVersDict> m_pDict;
    QByteArray m_crashBytes;
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, m_scope is destroyed before it, so the prompt is installed only
    // while it exists.
    platform::ScopedPrompt m_scope { &m_prompt };
};

// ---- who may read the files ----

// Interviews are private: a data file or working copy made now is this user's
// only whatever the umask, and a data file that was there keeps the mode it had.
TEST_F(ArnDocTest, NewDataFilesAndWorkingCopiesAreThisUsersOnly)
{
    // With either umask, a file the document creates must come out 0600, although 022 alone would
    // give an ordinary new file 0644.
    for (const mode_t umask : { mode_t(022), mode_t(0) }) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << umask);
        vektest::ScopedUmask mask(umask);
        const QString strData = m_base + QStringLiteral(".ARN");
        // Removed first so that MakeFile(1) creates the file in this pass instead of reopening the
        // previous pass's.
        QFile::remove(strData);
        MakeFile(1);
        EXPECT_EQ(vektest::ModeOf(strData), 0600u);

        // Opened and written again, a file keeps the mode its owner gave it.
        ASSERT_EQ(::chmod(QFile::encodeName(strData).constData(), 0644), 0);
        // This MakeFile opens the existing file and writes another interview into it. The 0644
        // mode set just before must survive those writes.
        MakeFile(1);
        EXPECT_EQ(vektest::ModeOf(strData), 0644u);

        // OpenDataFile with true works on a working copy named base + "W" with the .ARNtemp
        // extension, kept apart from the data file above.
        const QString strWorking = m_base + QStringLiteral("W.ARNtemp");
        QFile::remove(strWorking);
        CArnDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(m_base + QLatin1Char('W'), true))
            << m_prompt.Texts().join('|').toStdString();
        EXPECT_EQ(vektest::ModeOf(strWorking), 0600u);
        // The copy stays on disk. The remove at the top of the next pass makes each pass create it
        // anew.
        doc.DeleteContents();
    }
}

// ---- layout ----

TEST_F(ArnDocTest, EachSavedQuestionEndsTheFileWithTheCrashTail)
{
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
    // Checked after each of three answers, since every SaveInterview must leave the file ending in
    // a crash tail that points at the current interview.
    for (UINT q = 0; q < 3; ++q) {
        ASSERT_TRUE(Answer(doc, data, 0, q));
        const QByteArray bytes = vektest::ReadFile(m_base + QStringLiteral(".ARN"));
        ASSERT_GE(bytes.size(), 16);
        // The last eight bytes are four marker bytes, then a little-endian 32-bit offset of the
        // block that starts the interview being saved.
        const QByteArray tail = bytes.right(8);
        EXPECT_EQ(vektest::Dump(tail.left(4)), "fa fa fa fa");
        const quint32 offset = platform::le::Get32(tail.constData(), 4);
        // The offset must leave room for four bytes inside the file before those bytes are
        // compared.
        ASSERT_LT(offset + 4u, static_cast<quint32>(bytes.size()));
        EXPECT_EQ(vektest::Dump(bytes.mid(offset, 4)), "bd bd 06 b1") << "question " << q;
        // The regular tail right before the interview header: id 0x51CFCFD0 and a
        // trailer offset whose block is the trailer 0xB103.
        EXPECT_EQ(vektest::Dump(bytes.mid(offset - 8, 4)), "d0 cf cf 51");
        const quint32 trailer = platform::le::Get32(bytes.constData(), offset - 4);
        EXPECT_EQ(vektest::Dump(bytes.mid(trailer, 4)), "bd bd 03 b1");
    }
    doc.DeleteContents();
}

TEST_F(ArnDocTest, TrailerEndsWithTheIntMinusTwoAndTheDataKindIsAutomated)
{
    // One complete interview and nothing pending, so the file ends in a regular tail rather than a
    // crash tail.
    MakeFile(1);
    const QByteArray bytes = vektest::ReadFile(m_base + QStringLiteral(".ARN"));
    ASSERT_GE(bytes.size(), 16);
    // Header block: lead, type id, data-kind word 0x11000000.
    EXPECT_EQ(vektest::Dump(bytes.mid(8, 16)), "06 b2 04 00 d0 cf cf 51 06 b2 04 00 00 00 00 11");
    // The last field of the trailer, right before the tail: tag 0xB205, length 4, -2.
    EXPECT_EQ(vektest::Dump(bytes.mid(bytes.size() - 16, 8)), "05 b2 04 00 fe ff ff ff");
    // The last eight bytes begin with the same four bytes as the header's type id, where a file
    // with a pending interview has the crash marker.
    EXPECT_EQ(vektest::Dump(bytes.mid(bytes.size() - 8, 4)), "d0 cf cf 51");
}

// ---- pending interviews ----

TEST_F(ArnDocTest, PendingInterviewIsOfferedAndCancelLeavesTheFileAsItWas)
{
    // One complete interview plus one with three saved answers. GetIntCount counts only the
    // complete one, while IsRecovered reports the pending one.
    MakeFile(1, 3);
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    EXPECT_TRUE(doc.IsRecovered());
    EXPECT_EQ(doc.GetIntCount(), 1u);
    // Cancel at the discard question makes PrepareInterview fail, and CloseFile must then leave
    // every byte as the crash left it.
    m_prompt.Answer(platform::Button::Cancel);
    EXPECT_FALSE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
    ASSERT_FALSE(m_prompt.Log().isEmpty());
    EXPECT_EQ(m_prompt.Log().last().text,
        QStringLiteral("There is an interrupted interview pending from your last session.  Discard it?"));
    doc.CloseFile();
    EXPECT_EQ(vektest::ReadFile(m_base + QStringLiteral(".ARN")), m_crashBytes);
}

TEST_F(ArnDocTest, DiscardingThePendingInterviewStartsANewOneThatRecoversOnItsOwn)
{
    // One complete interview and a pending one with two answers; the pending one is then discarded
    // by answering Ok.
    MakeFile(1, 2);
    {
        CArnDoc doc;
        CVekIntData data;
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        m_prompt.Answer(platform::Button::Ok);
        ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
        EXPECT_EQ(doc.GetStartItem(), 0u);
        // The new interview saves one answer taken as interview 5's, so its value tells it apart
        // from the discarded interview's.
        ASSERT_TRUE(Answer(doc, data, 5, 0));
        doc.DeleteContents(); // crash again
        m_pDict->SetValues(nullptr);
    }
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    ASSERT_TRUE(doc.IsRecovered());
    ASSERT_TRUE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
    EXPECT_EQ(doc.GetStartItem(), 1u);
    EXPECT_EQ(data.GetVarData(0)->m_lData, ValueOf(5, 0));
    // Question 1 was answered in the discarded interview but not in the new one. Its staying unset
    // shows that the discarded answers do not come back.
    EXPECT_FALSE(data.GetVarData(1)->IsValueSet());
}

TEST_F(ArnDocTest, ResumeRestoresValuesAndStartsAtTheItemReached)
{
    // Two complete interviews and a third pending with three answers, so the resume starts at item
    // 3 with interview 2's values.
    MakeFile(2, 3);
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    ASSERT_TRUE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
    EXPECT_EQ(doc.GetStartItem(), 3u);
    for (UINT q = 0; q < 3; ++q)
        EXPECT_EQ(data.GetVarData(q)->m_lData, ValueOf(2, q));
    ASSERT_FALSE(m_prompt.Log().isEmpty());
    EXPECT_TRUE(
        m_prompt.Log().last().text.startsWith(QStringLiteral("Resuming interrupted interview from ")));
    EXPECT_EQ(m_prompt.Log().last().icon, platform::Icon::Information);

    // Finishing it makes a third complete interview and nothing pending.
    ASSERT_TRUE(Answer(doc, data, 2, 3));
    // Finishing after question 3 under the same k = 2 must give one third interview holding
    // ValuesOf(2) whole: the three resumed answers and the new one.
    ASSERT_TRUE(Finish(doc, *m_pDict));
    doc.CloseFile();
    m_pDict->SetValues(nullptr);
    CArnDoc again;
    ASSERT_TRUE(again.OpenDataFile(m_base, false));
    // A finished interview leaves nothing pending, so the reopened file is not recovered.
    EXPECT_FALSE(again.IsRecovered());
    ASSERT_EQ(again.GetIntCount(), 3u);
    for (UINT k = 0; k < 3; ++k) {
        CVekIntData* pData = again.GetInterview(k);
        ASSERT_NE(pData, nullptr);
        for (UINT q = 0; q < kVars; ++q)
            EXPECT_EQ(pData->GetVarData(q)->m_lData, ValueOf(k, q)) << k << " " << q;
    }
}

// A file whose end blocks do not read (here its interview directory's lead names another
// block type) opens through the block scan while its last 8 bytes still look like a regular
// tail. An interview begun in it is pending after a crash all the same: its header follows
// end blocks that read, so the crash tail that points at it counts.
TEST_F(ArnDocTest, AnInterviewBegunInARecoveredFileIsPendingAfterACrash)
{
    MakeFile(2);
    const QString path = m_base + QStringLiteral(".ARN");
    QByteArray bytes = vektest::ReadFile(path);
    // lastIndexOf takes the last match, so only the lead nearest the end is changed and the
    // earlier blocks stay as written.
    const qsizetype dir = bytes.lastIndexOf(QByteArray::fromHex("bdbd04b1"));
    ASSERT_GT(dir, 0);
    bytes[dir + 3] = '\xB0';
    ASSERT_TRUE(vektest::WriteFile(path, bytes));
    {
        CArnDoc doc;
        CVekIntData data;
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        // Both complete interviews must still be found although the end blocks no longer read.
        ASSERT_EQ(doc.GetIntCount(), 2u) << "the block scan finds both interviews";
        ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
        for (UINT q = 0; q < 2; ++q)
            ASSERT_TRUE(Answer(doc, data, 2, q));
        // The process dies here.
        m_crashBytes = vektest::ReadFile(path);
        doc.DeleteContents();
        m_pDict->SetValues(nullptr);
        ASSERT_TRUE(vektest::WriteFile(path, m_crashBytes));
    }
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    EXPECT_TRUE(doc.IsRecovered());
    ASSERT_TRUE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
    // Two answers were saved, so the resumed interview starts at item 2.
    EXPECT_EQ(doc.GetStartItem(), 2u);
    for (UINT q = 0; q < 2; ++q)
        EXPECT_EQ(data.GetVarData(q)->m_lData, ValueOf(2, q));
}

TEST_F(ArnDocTest, ResumeWithChangedSpecificationsAsks23075)
{
    // No complete interview, only a pending one with two answers written under version 1111. The
    // resume is then tried with version 2222.
    MakeFile(0, 2);
    auto pOther = MakeDict(2222);
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    m_prompt.Answer(platform::Button::Cancel);
    // With Cancel as the prompt's answer, PrepareInterview fails, and the last message names the
    // file and the changed specifications.
    EXPECT_FALSE(doc.PrepareInterview(m_control, true, false, pOther.get(), &data));
    ASSERT_FALSE(m_prompt.Log().isEmpty());
    EXPECT_TRUE(m_prompt.Log().last().text.startsWith(QStringLiteral("Cannot resume interview from ")));
    EXPECT_TRUE(m_prompt.Log().last().text.endsWith(QStringLiteral(" because specifications have changed.")));
}

TEST_F(ArnDocTest, LastSessionDialogDecidesWhenTheControlFileIsTheLastOne)
{
    // Naming m_control + ".MUR" as the last control file used is what makes PrepareInterview ask
    // the last-session dialog instead of the prompt.
    MakeFile(1, 2);
    platform::Profile::WriteString(QStringLiteral("File Settings"), QStringLiteral("MUR Control File"),
        m_control + QStringLiteral(".MUR"));
    struct Case
    {
        IArnDocDialogs::LastSession answer;
        bool result;
        int posted;
    };
    // Cancel and Resume both return false and leave the file byte for byte as the crash left it.
    // Only Resume posts a command, and only once.
    for (const Case& c : { Case { IArnDocDialogs::LastSession::Cancel, false, 0 },
             Case { IArnDocDialogs::LastSession::Resume, false, 1 } }) {
        CArnDoc doc;
        CVekIntData data;
        ScriptedDialogs dialogs;
        dialogs.answer = c.answer;
        doc.SetDialogs(&dialogs);
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        m_prompt.Reset();
        EXPECT_EQ(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data), c.result);
        EXPECT_EQ(dialogs.nAsked, 1);
        EXPECT_EQ(dialogs.nPosted, c.posted);
        // The dialog takes the prompt's place, so no prompt text is logged.
        EXPECT_TRUE(m_prompt.Log().isEmpty());
        doc.CloseFile();
        m_pDict->SetValues(nullptr);
        EXPECT_EQ(vektest::ReadFile(m_base + QStringLiteral(".ARN")), m_crashBytes);
    }
    CArnDoc doc;
    CVekIntData data;
    ScriptedDialogs dialogs;
    // Discard lets the new interview begin at item 0. RevertFile then undoes it before the next
    // part opens the file again.
    dialogs.answer = IArnDocDialogs::LastSession::Discard;
    doc.SetDialogs(&dialogs);
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    EXPECT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
    EXPECT_EQ(doc.GetStartItem(), 0u);
    doc.RevertFile();
    m_pDict->SetValues(nullptr);

    // Another control file: the plain question instead.
    CArnDoc other;
    ScriptedDialogs unused;
    other.SetDialogs(&unused);
    ASSERT_TRUE(other.OpenDataFile(m_base, false));
    m_prompt.Reset();
    // The control file named OTHER is not the last one, so the dialogs are never asked, a single
    // prompt is shown and the call fails.
    EXPECT_FALSE(
        other.PrepareInterview(m_dir.filePath(QStringLiteral("OTHER")), false, false, m_pDict.get(), &data));
    EXPECT_EQ(unused.nAsked, 0);
    EXPECT_EQ(m_prompt.Log().size(), 1);
}

// A control file copied from another system may carry its extension in any case;
// the program keeps the name it was given, and it is still the last one used.
TEST_F(ArnDocTest, LastSessionDialogKnowsTheLastControlFileWhateverTheCaseOfItsExtension)
{
    MakeFile(1, 2);
    // Both spellings of the extension count as the same control file: the dialog is asked once
    // each time and no prompt appears.
    for (const QString& ext : { QStringLiteral(".mur"), QStringLiteral(".Mur") }) {
        platform::Profile::WriteString(
            QStringLiteral("File Settings"), QStringLiteral("MUR Control File"), m_control + ext);
        CArnDoc doc;
        CVekIntData data;
        ScriptedDialogs dialogs;
        dialogs.answer = IArnDocDialogs::LastSession::Cancel;
        doc.SetDialogs(&dialogs);
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        m_prompt.Reset();
        EXPECT_FALSE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
        EXPECT_EQ(dialogs.nAsked, 1) << ext.toStdString();
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << ext.toStdString();
        doc.CloseFile();
        m_pDict->SetValues(nullptr);
    }
    // Only the extension's case is free: another name is another control file.
    platform::Profile::WriteString(QStringLiteral("File Settings"), QStringLiteral("MUR Control File"),
        m_dir.filePath(QStringLiteral("control.MUR")));
    // "control.MUR" differs from m_control's "CONTROL" only in the case of the name. That is
    // enough to make it another control file, so there is no dialog and one prompt is shown.
    CArnDoc doc;
    CVekIntData data;
    ScriptedDialogs dialogs;
    doc.SetDialogs(&dialogs);
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    m_prompt.Reset();
    EXPECT_FALSE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
    EXPECT_EQ(dialogs.nAsked, 0);
    EXPECT_EQ(m_prompt.Log().size(), 1);
    doc.CloseFile();
    m_pDict->SetValues(nullptr);
}

TEST_F(ArnDocTest, ResumeOnAFileCreatedNowGives23434)
{
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    // A file that OpenDataFile has just made holds no interview to resume.
    EXPECT_TRUE(doc.IsCreatedNow());
    EXPECT_FALSE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
    ASSERT_FALSE(m_prompt.Log().isEmpty());
    EXPECT_EQ(m_prompt.Log().last().text,
        QStringLiteral(
            "The file %1.ARN does not exist in the current folder.\n\nTip:  If the name of .ARN file that "
            "you wish to work with does not match name of control file, you should resume the interview "
            "by selecting the appropriate .ARN file from the Open dialog box.")
            .arg(m_base));
    // Resuming there stops with a message that names base + ".ARN", shown with the stop icon.
    EXPECT_EQ(m_prompt.Log().last().icon, platform::Icon::Stop);
}

TEST_F(ArnDocTest, PriorInterviewIsPickedAndReadBack)
{
    MakeFile(2);
    CArnDoc doc;
    CVekIntData data;
    ScriptedDialogs dialogs;
    // Picks the second row, which is interview 1.
    dialogs.pick = 1;
    doc.SetDialogs(&dialogs);
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    // The third argument, true, reaches the picker as its hide-completed flag.
    ASSERT_TRUE(doc.PrepareInterview(m_control, true, true, m_pDict.get(), &data));
    ASSERT_EQ(dialogs.rows.size(), 2u);
    EXPECT_TRUE(dialogs.bHideCompleted);
    EXPECT_EQ(dialogs.rows[1].dwEndTime, 1700000500u);
    EXPECT_EQ(doc.GetPriorInterview(), 1);
    // Interview 1 answered all four questions, so it starts at item kVars.
    EXPECT_EQ(doc.GetStartItem(), kVars);
    for (UINT q = 0; q < kVars; ++q)
        EXPECT_EQ(data.GetVarData(q)->m_lData, ValueOf(1, q));
    // From here a crash brings the whole resumed interview back.
    doc.DeleteContents();
    // Dropping the document without any new answer is a crash right after picking. Reopening must
    // still find the picked interview pending with all four of its values.
    m_pDict->SetValues(nullptr);
    CArnDoc again;
    CVekIntData restored;
    ASSERT_TRUE(again.OpenDataFile(m_base, false));
    ASSERT_TRUE(again.IsRecovered());
    ASSERT_TRUE(again.PrepareInterview(m_control, true, false, m_pDict.get(), &restored));
    for (UINT q = 0; q < kVars; ++q)
        EXPECT_EQ(restored.GetVarData(q)->m_lData, ValueOf(1, q));
}

TEST_F(ArnDocTest, PickerCancelAndMissingVersion)
{
    MakeFile(1);
    {
        CArnDoc doc;
        CVekIntData data;
        ScriptedDialogs dialogs;
        doc.SetDialogs(&dialogs);
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        EXPECT_FALSE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
        EXPECT_EQ(dialogs.rows.size(), 1u);
        doc.CloseFile();
        m_pDict->SetValues(nullptr);
    }
    auto pOther = MakeDict(3333);
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    m_prompt.Reset();
    EXPECT_FALSE(doc.PrepareInterview(m_control, true, false, pOther.get(), &data));
    ASSERT_FALSE(m_prompt.Log().isEmpty());
    EXPECT_EQ(m_prompt.Log().last().text,
        QStringLiteral("There are no prior interviews on file for the current version of the questionnaire "
                       "specifications."));
}

// ---- resumed interviews ----

// Every interview of the file, read back: its values, one per variable.
std::vector<std::vector<LONG>> Interviews(CIntDoc& doc)
{
    // An interview that does not read gives an empty row, and a missing variable gives -1, which
    // no ValueOf result equals. Either case shows up as a mismatch.
    std::vector<std::vector<LONG>> all;
    for (UINT n = 0; n < doc.GetIntCount(); ++n) {
        std::vector<LONG> values;
        if (CVekIntData* pData = doc.GetInterview(n)) {
            for (UINT q = 0; q < kVars; ++q)
                values.push_back(pData->GetVarData(q) ? pData->GetVarData(q)->m_lData : -1);
        }
        all.push_back(values);
    }
    return all;
}

// The full row MakeFile writes for interview k, for comparing with what Interviews returns.
std::vector<LONG> ValuesOf(UINT k)
{
    std::vector<LONG> values;
    for (UINT q = 0; q < kVars; ++q)
        values.push_back(ValueOf(k, q));
    return values;
}

TEST_F(ArnDocTest, AResumedInterviewIsSavedAsTheSameInterview)
{
    // Straight through, and with a crash between resuming and finishing (the pending
    // interview then resumed from the crash tail).
    for (bool bCrash : { false, true }) {
        SCOPED_TRACE(bCrash ? "crash on the way" : "straight through");
        QFile::remove(m_base + QStringLiteral(".ARN"));
        MakeFile(2);
        {
            CArnDoc doc;
            CVekIntData data;
            ScriptedDialogs dialogs;
            // Picks interview 0 to be changed.
            dialogs.pick = 0;
            doc.SetDialogs(&dialogs);
            ASSERT_TRUE(doc.OpenDataFile(m_base, false));
            ASSERT_TRUE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
            ASSERT_EQ(doc.GetPriorInterview(), 0);
            // The interview is changed: its second answer becomes interview 7's.
            ASSERT_TRUE(Answer(doc, data, 7, 1));
            if (bCrash) {
                doc.DeleteContents();
                m_pDict->SetValues(nullptr);
                // The same document is opened again after the crash, and the changed answer must
                // come back from the crash tail.
                ASSERT_TRUE(doc.OpenDataFile(m_base, false));
                ASSERT_TRUE(doc.IsRecovered());
                ASSERT_TRUE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
                EXPECT_EQ(data.GetVarData(1)->m_lData, ValueOf(7, 1));
            }
            ASSERT_TRUE(Finish(doc, *m_pDict));
            doc.CloseFile();
            m_pDict->SetValues(nullptr);
        }
        std::vector<LONG> changed = ValuesOf(0);
        // ValueOf(7, 1) is 708, where interview 0 held 8 for question 1.
        changed[1] = ValueOf(7, 1);
        // Still two interviews: the resumed one keeps its place as interview 0 with only question
        // 1 changed, and no third interview is appended.
        const std::vector<std::vector<LONG>> expected = { changed, ValuesOf(1) };

        CArnDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        EXPECT_FALSE(doc.IsRecovered());
        EXPECT_EQ(Interviews(doc), expected);
        // The directory entry's attribute must match the status of the interview record it points
        // at.
        EXPECT_EQ(doc.GetIntEntry(0)->m_dwAttributeB, doc.GetInterview(0)->m_nStatus);
        // The picker offers each interview once.
        CVekIntData data;
        ScriptedDialogs dialogs;
        doc.SetDialogs(&dialogs);
        // The picker must list two rows, not both the old and the new record of interview 0.
        EXPECT_FALSE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
        EXPECT_EQ(dialogs.rows.size(), 2u);
        m_pDict->SetValues(nullptr);
        // Rebuilt from the blocks alone, the later record of the interview is the one kept.
        ASSERT_TRUE(doc.RecoverFile(doc.GetFile()));
        EXPECT_EQ(Interviews(doc), expected);
        doc.DeleteContents();
    }
}

// ---- crash tails that do not check out ----

struct StrayTailCase
{
    // Printed by PrintTo and used as the name suffix of each instantiated case.
    const char* name;
    // The offset the crash tail gives, from the file's bytes.
    std::function<quint32(const QByteArray&)> offset;
};

// Lets failure messages show the case by its name rather than its bytes.
void PrintTo(const StrayTailCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArnStrayTailTest : public ArnDocTest, public testing::WithParamInterface<StrayTailCase>
{
};

TEST_P(ArnStrayTailTest, OpensWithEveryInterviewAndTheNextOneHidesNone)
{
    MakeFile(2);
    const QString path = m_base + QStringLiteral(".ARN");
    QByteArray bytes = vektest::ReadFile(path);
    // Eight bytes laid out as at the end of a saved question: the crash marker, then the
    // little-endian offset at byte 4.
    QByteArray tail(8, '\0');
    platform::le::Put32(reinterpret_cast<BYTE*>(tail.data()), 0, ARN_CRASH_MARKER);
    platform::le::Put32(reinterpret_cast<BYTE*>(tail.data()), 4, GetParam().offset(bytes));
    // The tail follows a file with two complete interviews and nothing pending, so no offset it
    // gives is an interview's start.
    ASSERT_TRUE(vektest::WriteFile(path, bytes + tail));

    const std::vector<std::vector<LONG>> both = { ValuesOf(0), ValuesOf(1) };
    {
        CArnDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        // A tail whose offset does not check out must neither mark the file recovered nor hide
        // either interview.
        EXPECT_FALSE(doc.IsRecovered());
        EXPECT_EQ(Interviews(doc), both);
        CVekIntData data;
        m_prompt.Reset();
        // No prompt about a pending interview may appear, and the new interview runs as usual.
        ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
        for (UINT q = 0; q < kVars; ++q)
            ASSERT_TRUE(Answer(doc, data, 2, q));
        ASSERT_TRUE(Finish(doc, *m_pDict));
        doc.CloseFile();
        m_pDict->SetValues(nullptr);
    }
    CArnDoc doc;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    // After the third interview, the appended tail must not hide any of the three.
    EXPECT_EQ(Interviews(doc), (std::vector<std::vector<LONG>> { ValuesOf(0), ValuesOf(1), ValuesOf(2) }));
}

// Four offsets: zero, a block that starts no interview, the last trailer block, and 64 bytes past
// the end.
INSTANTIATE_TEST_SUITE_P(Offsets, ArnStrayTailTest,
    testing::Values(StrayTailCase { "Zero", [](const QByteArray&) { return 0u; } },
        // The first value block: a block, but no interview's start.
        StrayTailCase { "ValueBlock",
            [](const QByteArray& b) {
                return static_cast<quint32>(b.indexOf(vektest::Hex("bd bd 07 b1")));
            } },
        // The last interview's trailer block.
        StrayTailCase { "Trailer",
            [](const QByteArray& b) {
                return static_cast<quint32>(b.lastIndexOf(vektest::Hex("bd bd 08 b1")));
            } },
        StrayTailCase {
            "PastTheEnd", [](const QByteArray& b) { return static_cast<quint32>(b.size() + 64); } }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- how far back a tail is looked for ----

TEST_F(ArnDocTest, ALostTailIsLookedForOnlyInTheLast2048Bytes)
{
    MakeFile(2);
    const QByteArray bytes = vektest::ReadFile(m_base + QStringLiteral(".ARN"));
    // The two messages the prompt logs when no tail is found and the file is recovered from its
    // blocks.
    const QStringList recovered = { QStringLiteral("Attempting to recover damaged interview file"),
        QStringLiteral("Successful recovery") };
    // Junk holding no block: the tail is 8 + junk bytes from the end.
    for (const auto& [nJunk, expected] :
        { std::pair { 2040, QStringList() }, std::pair { 2041, recovered } }) {
        // With 2040 bytes of junk, the tail sits 2048 bytes from the end and is found with no
        // message. With 2041 it sits 2049 bytes back, out of reach, so the recovery messages
        // appear. Either way both interviews read back.
        SCOPED_TRACE(testing::Message() << nJunk << " bytes of junk");
        m_prompt.Reset();
        CArnDoc doc;
        ASSERT_TRUE(doc.OpenOnFile(
            std::make_unique<platform::MemFile>(bytes + QByteArray(nJunk, '\x33'), QStringLiteral("J.ARN"))));
        EXPECT_EQ(m_prompt.Texts(), expected);
        EXPECT_EQ(Interviews(doc), (std::vector<std::vector<LONG>> { ValuesOf(0), ValuesOf(1) }));
    }
}

// Counts the bytes read from the file below the document.
class CountingFile : public platform::MemFile
{
public:
    using platform::MemFile::MemFile;
    std::int64_t Read(void* buf, std::int64_t count) override
    {
        const std::int64_t n = platform::MemFile::Read(buf, count);
        // Adds only what a read returned, so a failed or empty read counts nothing.
        if (n > 0)
            nRead += n;
        return n;
    }
    std::int64_t nRead = 0;
};

TEST_F(ArnDocTest, PendingValuesAreReadOnceHoweverManyBlocksTheBytesSeemToHold)
{
    MakeFile(1, 2);
    // Before the last crash tail: leads of value blocks eight bytes apart, each
    // claiming every byte up to that tail, then filler.
    const QByteArray crashTail = m_crashBytes.right(8);
    QByteArray stray;
    constexpr int kLeads = 64;
    constexpr int kFiller = 70000;
    // Lead i sits at byte 8i of stray and claims (63 - i) * 8 + 70000 bytes: the leads after it
    // plus the filler, ending right before the crash tail. Lead 0 claims 70504 bytes and lead 63
    // claims 70000.
    for (int i = 0; i < kLeads; ++i) {
        QByteArray lead(8, '\0');
        platform::le::Put16(reinterpret_cast<BYTE*>(lead.data()), 0, BLOCK_LEAD_MAGIC);
        platform::le::Put16(reinterpret_cast<BYTE*>(lead.data()), 2, BT_DATA_VALUES);
        platform::le::Put32(reinterpret_cast<BYTE*>(lead.data()), 4, (kLeads - i - 1) * 8 + kFiller);
        stray += lead;
    }
    stray += QByteArray(kFiller, '\0');
    // The crash tail goes back on the end, so it still gives the pending interview's start, which
    // lies before the stray bytes.
    const QByteArray bytes = m_crashBytes + stray + crashTail;

    auto file = std::make_unique<CountingFile>(bytes, m_base + QStringLiteral(".ARN"));
    CountingFile* pFile = file.get();
    CArnDoc doc;
    ASSERT_TRUE(doc.OpenOnFile(std::move(file)));
    ASSERT_TRUE(doc.IsRecovered());
    // Reset after the open so that only the reads for resuming count. Reading each lead's claimed
    // span would come to about 64 × 70000 bytes, far above the bound below of twice the whole
    // file.
    pFile->nRead = 0;
    CVekIntData data;
    ASSERT_TRUE(doc.PrepareInterview(m_control, true, false, m_pDict.get(), &data));
    EXPECT_EQ(doc.GetStartItem(), 2u);
    for (UINT q = 0; q < 2; ++q)
        EXPECT_EQ(data.GetVarData(q)->m_lData, ValueOf(1, q));
    EXPECT_FALSE(data.GetVarData(2)->IsValueSet());
    // The pending interview's bytes are read once, not once more for each lead.
    EXPECT_LT(pFile->nRead, 2 * bytes.size());
    doc.DeleteContents();
    m_pDict->SetValues(nullptr);
}

// ---- keys ----

TEST_F(ArnDocTest, DefaultEncryptionKeyComesFromTheVersionIdentity)
{
    // With PWF_ENCRYPT_DEFAULT the key needs no password, and MakeFile writes the values
    // enciphered.
    m_pDict = MakeDict(4444, PWF_ENCRYPT_DEFAULT);
    MakeFile(1);
    // A plain data document, which derives the key from the version, reads the values.
    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(reader.OnOpenDocument(m_base + QStringLiteral(".ARN")));
    ASSERT_EQ(reader.GetIntCount(), 1u);
    // The interview has crypt data, so it was read through the key.
    ASSERT_NE(reader.GetCryptData(0), nullptr);
    CVekIntData* pData = reader.GetInterview(0);
    ASSERT_NE(pData, nullptr);
    for (UINT q = 0; q < kVars; ++q)
        EXPECT_EQ(pData->GetVarData(q)->m_lData, ValueOf(0, q));
    // Enciphered on disk: the value blocks are secure blocks.
    const QByteArray bytes = vektest::ReadFile(m_base + QStringLiteral(".ARN"));
    EXPECT_TRUE(bytes.contains(vektest::Hex("bd bd 11 b1")));
    EXPECT_FALSE(bytes.contains(vektest::Hex("bd bd 07 b1")));
}

// The personal-interview program's look-up: the control file it runs names the key
// that Add Passwords installed for the file the user picked.
TEST_F(ArnDocTest, AKeyInstalledByAddPasswordsOpensTheStudysData)
{
    m_pDict = MakeDict(5555, PWF_ENCRYPT_INSTALLED);
    const BYTE word[] = { 1, 2, 3, 4 };
    // The password word makes IsEncUsingPassword true for this dictionary.
    ASSERT_TRUE(m_pDict->m_Password.Initialize(word, sizeof word, nullptr, 0, PWF_ENCRYPT_INSTALLED));
    ASSERT_TRUE(m_pDict->IsEncUsingPassword());
    {
        CArnDoc doc;
        CVekIntData data;
        ASSERT_TRUE(doc.OpenDataFile(m_base, false));
        // No key is installed yet, so the interview cannot begin and the prompt asks for a
        // password.
        EXPECT_FALSE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
        EXPECT_TRUE(m_prompt.Texts().contains(
            QStringLiteral("Please add appropriate password before running this control file.")));
        m_pDict->SetValues(nullptr);
    }
    QString error;
    // Installs a key for m_control + ".MUR", tied to this dictionary's version bytes. On failure,
    // error holds the reason.
    ASSERT_TRUE(PasswordKeys::Install(m_control + QStringLiteral(".MUR"), m_pDict->m_Version.ToByteArray(),
        QStringLiteral("study password"), &error))
        << error.toStdString();
    QFile::remove(m_base + QStringLiteral(".ARN"));
    MakeFile(1);
    const QByteArray bytes = vektest::ReadFile(m_base + QStringLiteral(".ARN"));
    // Once the key is installed, no plain value block is written.
    EXPECT_FALSE(bytes.contains(vektest::Hex("bd bd 07 b1")));

    // Read back through the control file, as the data-to-text utility and the
    // warehouse read it.
    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    // The reader gets a control file path in another folder and style. The installed key must
    // still be found and the interview must be ready.
    reader.SetKeyControlFile(QStringLiteral("C:\\Field\\CONTROL.MUR"));
    ASSERT_TRUE(reader.OnOpenDocument(m_base + QStringLiteral(".ARN")));
    ASSERT_EQ(reader.GetIntCount(), 1u);
    EXPECT_EQ(reader.GetCryptState(0), CRYPT_STATE_READY);
    CVekIntData* pData = reader.GetInterview(0);
    ASSERT_NE(pData, nullptr);
    for (UINT q = 0; q < kVars; ++q)
        EXPECT_EQ(pData->GetVarData(q)->m_lData, ValueOf(0, q));
    reader.DeleteContents();
    // Removing the key keeps it from reaching other tests.
    ASSERT_TRUE(PasswordKeys::Remove(m_control + QStringLiteral(".MUR")));
}

// ---- working copy ----

TEST_F(ArnDocTest, LeftOverWorkingCopyIsRescuedUnderADatedName)
{
    platform::locale::ScopedUserDefaultLcid dayFirst(0x0809);
    const QString temp = m_base + QStringLiteral(".ARNtemp");
    // A working copy left from before. Its modification time, not the time now, gives the rescued
    // name its date and minute.
    ASSERT_TRUE(vektest::WriteFile(temp, QByteArray("left over")));
    {
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2024, 3, 3), QTime(14, 5, 31)), QFileDevice::FileModificationTime));
    }
    const QString rescued = m_base + QStringLiteral(" MissingID 03_03_2024 14_05.ARN");

    CArnDoc doc;
    m_prompt.Answer(platform::Button::No);
    // Answering No to going on still moves the copy to the rescued name, and the open fails.
    EXPECT_FALSE(doc.OpenDataFile(m_base, true));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral(
            "The previous interview was not saved properly and currently resides in %1.\nTo recover your "
            "data, you will need to restart the interview using the Resume feature.\n\nDo you still wish "
            "to proceed with a new interview?")
            .arg(rescued));
    EXPECT_EQ(vektest::ReadFile(rescued), QByteArray("left over"));
    EXPECT_FALSE(QFileInfo::exists(temp));

    // The next left-over copy cannot take the same name: 23432, and it stays.
    ASSERT_TRUE(vektest::WriteFile(temp, QByteArray("second")));
    {
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // This copy's time differs from the first only in seconds, and the name keeps only hours
        // and minutes, so it would need the name that is already taken.
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2024, 3, 3), QTime(14, 5, 2)), QFileDevice::FileModificationTime));
    }
    m_prompt.Reset();
    EXPECT_FALSE(doc.OpenDataFile(m_base, true));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral(
            "The previous interview was not saved properly and currently resides in %1.\n\nPlease rename "
            "or remove the file from your working folder before proceeding with a new interview.")
            .arg(temp));
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Stop);
    // Left in place because it could not be moved.
    EXPECT_EQ(vektest::ReadFile(temp), QByteArray("second"));

    // Yes: the working copy is made anew.
    ASSERT_TRUE(QFile::remove(rescued));
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Yes);
    // Once the name is free, Yes moves the left-over copy there and opens a new working copy at
    // the old path.
    ASSERT_TRUE(doc.OpenDataFile(m_base, true));
    EXPECT_TRUE(doc.IsWorkingCopy());
    EXPECT_EQ(doc.GetPathName(), temp);
    EXPECT_EQ(vektest::ReadFile(rescued), QByteArray("second"));
}

// A working copy in use belongs to an interview still running in another window of
// the program: it is no left-over, and moving it away would hand that interview's
// file to the next one.
TEST_F(ArnDocTest, AWorkingCopyInUseIsNotRescuedAndTheSecondOpenFails)
{
    const QString temp = m_base + QStringLiteral(".ARNtemp");
    CArnDoc running;
    CVekIntData data;
    ASSERT_TRUE(running.OpenDataFile(m_base, true));
    ASSERT_TRUE(running.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
    ASSERT_TRUE(Answer(running, data, 0, 0));

    CArnDoc second;
    m_prompt.Answer(platform::Button::Yes);
    // The running document still holds the working copy, so the second open fails with the stop
    // message despite the Yes answer.
    EXPECT_FALSE(second.OpenDataFile(m_base, true));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral("Cannot open the automated interview data file %1.").arg(temp));
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Stop);
    // No rescued copy was made.
    EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("*MissingID*") }, QDir::Files), QStringList());
    EXPECT_EQ(second.GetFile(), nullptr);

    // The running interview goes on in its own file to its end.
    for (UINT q = 1; q < kVars; ++q)
        ASSERT_TRUE(Answer(running, data, 0, q));
    ASSERT_TRUE(Finish(running, *m_pDict));
    running.CloseFile();
    m_pDict->SetValues(nullptr);
    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(reader.OnOpenDocument(temp));
    // The running interview finished in the working copy, which a plain reader opens with one
    // interview.
    EXPECT_EQ(reader.GetIntCount(), 1u);
}

// An interview that never began (the control file refused after the data file was
// opened: no public key, no password, no screen) leaves no working copy behind, which
// the next start would take for an interview that was not saved properly.
TEST_F(ArnDocTest, AWorkingCopyNoInterviewBeganInGoesWhenItIsClosed)
{
    const QString temp = m_base + QStringLiteral(".ARNtemp");
    {
        CArnDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(m_base, true));
        ASSERT_TRUE(QFileInfo::exists(temp));
        // No interview began, so closing removes the copy.
        doc.CloseFile();
    }
    EXPECT_FALSE(QFileInfo::exists(temp));
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, true));
    // With no left-over copy, the next open asks nothing.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("*MissingID*") }, QDir::Files), QStringList());

    // Once an interview has begun in it, the working copy stays whatever happens next.
    ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
    doc.CloseFile();
    m_pDict->SetValues(nullptr);
    // PrepareInterview alone, with no answer saved, is enough to keep the copy after close.
    EXPECT_TRUE(QFileInfo::exists(temp));
}

// ---- revert ----

TEST_F(ArnDocTest, RevertRemovesAFileCreatedNowAndAWorkingCopy)
{
    for (bool bWorking : { false, true }) {
        // In each pass the path is the file that the open created, either the data file or the
        // working copy.
        const QString path = m_base + (bWorking ? QStringLiteral(".ARNtemp") : QStringLiteral(".ARN"));
        CArnDoc doc;
        CVekIntData data;
        ASSERT_TRUE(doc.OpenDataFile(m_base, bWorking));
        ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, m_pDict.get(), &data));
        ASSERT_TRUE(Answer(doc, data, 0, 0));
        doc.RevertFile();
        m_pDict->SetValues(nullptr);
        // A newly made data file and a working copy are both removed entirely, and the document
        // gives up its file.
        EXPECT_FALSE(QFileInfo::exists(path)) << bWorking;
        EXPECT_EQ(doc.GetFile(), nullptr);
    }
}

TEST_F(ArnDocTest, RevertCutsAnExistingFileBackAndRestoresItsTime)
{
    MakeFile(1);
    const QString path = m_base + QStringLiteral(".ARN");
    const QDateTime old(QDate(2023, 6, 1), QTime(8, 30, 0));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QByteArray before = vektest::ReadFile(path);
    CArnDoc doc;
    CVekIntData data;
    ASSERT_TRUE(doc.OpenDataFile(m_base, false));
    EXPECT_FALSE(doc.IsCreatedNow());
    // Adds version 5555 beside 1111. The revert must remove it too, leaving one version.
    auto pNew = MakeDict(5555); // a new version is added as well
    ASSERT_TRUE(doc.PrepareInterview(m_control, false, false, pNew.get(), &data));
    ASSERT_TRUE(Answer(doc, data, 1, 0));
    doc.RevertFile();
    // Both the bytes and the modification time must be as they were before the open.
    EXPECT_EQ(vektest::ReadFile(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), old);
    CArnDoc again;
    ASSERT_TRUE(again.OpenDataFile(m_base, false));
    EXPECT_FALSE(again.IsRecovered());
    EXPECT_EQ(again.GetIntCount(), 1u);
    EXPECT_EQ(again.GetVersCount(), 1u);
}

// ---- names ----

struct NameCase
{
    const char* name;
    const char* title;
    const char* ids;
    const char* expected; // file name, or "" for refused
};

class MakeDataFileNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(MakeDataFileNameTest, BuildsOrRefuses)
{
    const NameCase& c = GetParam();
    platform::locale::ScopedUserDefaultLcid dayFirst(0x0809);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CArnDoc doc;
    QTemporaryDir dir;
    ASSERT_TRUE(doc.OpenDataFile(dir.filePath(QStringLiteral("S")), false));
    QString name;
    // Seconds are dropped, not rounded: 14:05:59 gives 14_05.
    const bool ok = doc.MakeDataFileName(QString::fromUtf8(c.title), QString::fromUtf8(c.ids),
        QDateTime(QDate(2024, 3, 3), QTime(14, 5, 59)), QString(), name);
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.isEmpty()) {
        EXPECT_FALSE(ok);
        // A refused name leaves the output empty and shows one warning.
        EXPECT_TRUE(name.isEmpty());
        ASSERT_EQ(prompt.Log().size(), 1);
        EXPECT_TRUE(prompt.Log()[0].text.startsWith(
            QStringLiteral("Generated file name exceeds maximum length for Windows files:\n\n")));
        EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Warning);
    } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(name, QDir(dir.path()).filePath(expected));
    }
}

// Separators, reserved characters and control characters are removed from title and ids. The last
// case's ids are long enough that the name is refused.
INSTANTIATE_TEST_SUITE_P(Names, MakeDataFileNameTest,
    testing::Values(NameCase { "plain", "Survey", "12 345", "Survey 12 345 03_03_2024 14_05.ARN" },
        NameCase { "separators", "Su/rv\\ey", "a<b>c*d?e", "Survey abcde 03_03_2024 14_05.ARN" },
        NameCase { "colon_quote_bar", "Q:\"1\"|", "x", "Q1 x 03_03_2024 14_05.ARN" },
        NameCase { "control", "A\tB\nC\x7f",
            "i\x01"
            "d",
            "ABC id 03_03_2024 14_05.ARN" },
        NameCase { "too_many_bytes", "Survey",
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
            "" }),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(MakeDataFileName, ExactlyTheLimitOfCharacters)
{
    platform::locale::ScopedUserDefaultLcid dayFirst(0x0809);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    QTemporaryDir dir;
    CArnDoc doc;
    ASSERT_TRUE(doc.OpenDataFile(dir.filePath(QStringLiteral("S")), false));
    const QDateTime when(QDate(2024, 3, 3), QTime(14, 5));
    // folder + "/" + title + " " + ids + " 03_03_2024 14_05.ARN"
    const qsizetype fixed = QDir(dir.path()).filePath(QStringLiteral("T  03_03_2024 14_05.ARN")).size();
    QString name;
    // fixed is the length of the folder path plus a name with title T and empty ids, the part that
    // does not grow with ids. Ids of 260 - fixed characters make the whole path exactly 260 and
    // are accepted; one character more is refused, with the full name in the warning.
    const QString ids260(260 - fixed, QLatin1Char('i'));
    EXPECT_TRUE(doc.MakeDataFileName(QStringLiteral("T"), ids260, when, QString(), name));
    EXPECT_EQ(name.size(), 260);
    const QString ids261(261 - fixed, QLatin1Char('i'));
    EXPECT_FALSE(doc.MakeDataFileName(QStringLiteral("T"), ids261, when, QString(), name));
    EXPECT_TRUE(name.isEmpty());
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text,
        QStringLiteral("Generated file name exceeds maximum length for Windows files:\n\n%1.")
            .arg(QDir(dir.path()).filePath(QStringLiteral("T %1 03_03_2024 14_05.ARN").arg(ids261))));

    prompt.Reset();
    // With no time available, the name cannot be made.
    EXPECT_FALSE(
        doc.MakeDataFileName(QStringLiteral("T"), QStringLiteral("x"), std::nullopt, QString(), name));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text,
        QStringLiteral("Generated file name requires system time, which is unavailable."));

    // The questionnaire's own name wins, made safe.
    EXPECT_TRUE(doc.MakeDataFileName(
        QStringLiteral("T"), QStringLiteral("x"), when, QStringLiteral("My|File.ARN"), name));
    // The file name the questionnaire sets replaces the generated one, with the bar removed and
    // the folder added.
    EXPECT_EQ(name, QDir(dir.path()).filePath(QStringLiteral("MyFile.ARN")));
}

TEST(ArnDocNames, DateFollowsTheLocaleOrder)
{
    {
        platform::locale::ScopedUserDefaultLcid us(0x0409);
        // Month first under one locale and year first under the other, with month and day
        // zero-padded.
        EXPECT_EQ(CArnDoc::NameDate(QDate(2024, 12, 5)), QStringLiteral("12_05_2024"));
    }
    {
        platform::locale::ScopedUserDefaultLcid jp(0x0411);
        EXPECT_EQ(CArnDoc::NameDate(QDate(2024, 12, 5)), QStringLiteral("2024_12_05"));
    }
    // Hours and minutes, zero-padded, with the seconds dropped.
    EXPECT_EQ(CArnDoc::NameTime(QTime(9, 7, 59)), QStringLiteral("09_07"));
}

} // namespace

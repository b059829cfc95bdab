// Tests of the paper-interview data file: layout, keying and reopening, keys, moving, deleting, texts and
// damage.
#include "dataentry/PelDoc.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/CnvtToSecret.h"
#include "common/IntPassword.h"
#include "common/PasswordKeys.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using vektest::Hex;

namespace {

// Default variable count for the test dictionaries. Key fills every variable the record has, but
// ExpectKeyed checks only the first kVars, so a dictionary built with another count is checked
// only that far.
constexpr UINT kVars = 4;
// Path the in-memory files report. The prompt texts expected in the verify and failed-write tests
// contain it, so changing it changes those expected messages.
const QString kMemPath = QStringLiteral("/data/HOUSE.PEL");

// A questionnaire version of nVars variables as the data-entry build makes it
// (mode 21); variables 0 and 1 are the site and subject identifiers.
std::unique_ptr<CVekVersDict> MakeDict(DWORD dwModTime, UINT nVars = kVars, DWORD dwFlags = 0,
    const QByteArray& readWord = {}, const QByteArray& updateWord = {})
{
    auto pDict = std::make_unique<CVekVersDict>();
    pDict->m_strTitle = QStringLiteral("Household");
    // The modification time is the only version field callers vary. Tests that need a different
    // version pass another time, as PelDocEquivalentTest does with 6000 against 5000.
    pDict->m_Version.dwModTime = dwModTime;
    pDict->m_Version.dwSize = 2048;
    pDict->m_Version.dwLCID = 0x0409;
    pDict->m_Version.wMode = QMODE_PAPER;
    pDict->m_Version.wPlatform = 1;
    // The password bit and words are set only when flags or a word are given. MakeDict(5000)
    // leaves wPlatform at 1, while the update-password tests pass flags 0 with a non-empty update
    // word, which still turns the bit on.
    if (dwFlags || !readWord.isEmpty() || !updateWord.isEmpty()) {
        pDict->m_Version.wPlatform |= QPLATFORM_PASSWORD;
        // Initialize takes the read and update words as raw byte spans with 16-bit lengths. A
        // failure is only a non-fatal expectation, so the dictionary is still returned and the
        // test goes on.
        EXPECT_TRUE(pDict->m_Password.Initialize(reinterpret_cast<const BYTE*>(readWord.constData()),
            static_cast<WORD>(readWord.size()), reinterpret_cast<const BYTE*>(updateWord.constData()),
            static_cast<WORD>(updateWord.size()), dwFlags));
    }
    // Variables are named Q0, Q1, ... in order. A null result from AddVar is skipped without
    // failing the helper.
    for (UINT i = 0; i < nVars; ++i) {
        CVekVar* pVar = pDict->AddVar();
        if (pVar)
            pVar->m_strName = QStringLiteral("Q%1").arg(i);
    }
    // Site and subject are variables 0 and 1 only when enough variables exist, and -1 marks an
    // absent one. For example, nVars 1 gives site 0 and subject -1.
    pDict->m_iSiteID = nVars > 0 ? 0 : -1;
    pDict->m_iSubjectID = nVars > 1 ? 1 : -1;
    return pDict;
}

// Turns a plain password into the bytes CCnvtToSecret::DefineHash produces, at most kMaxWord of
// them. Dictionaries store these bytes as their words, while tests hand the plain text to
// VerifyUpdatePassword and PasswordKeys::Install.
QByteArray HashOf(const QString& strPassword)
{
    CCnvtToSecret secret;
    BYTE word[CIntPassword::kMaxWord];
    // Starts at zero so that, unless DefineHash sets a length, the returned array is empty.
    DWORD dwSize = 0;
    EXPECT_TRUE(secret.DefineHash(strPassword, word, &dwSize, sizeof word));
    return QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(dwSize));
}

// Gives each interview and variable its own value, k * 100 + v + 1. Interview 5, variable 2 gives
// 503, and the +1 keeps interview 0, variable 0 from being zero. ExpectKeyed can therefore tell
// which keying a record holds.
LONG ValueOf(UINT k, UINT v)
{
    return static_cast<LONG>(k * 100 + v + 1);
}

// Site and subject texts derive from k, so the identifier text of interview k reads as site,
// slash, subject. For k = 1 the site part is "S1".
QString SiteOf(UINT k)
{
    return QStringLiteral("S%1").arg(k);
}

QString SubjectOf(UINT k)
{
    return QStringLiteral("Alice%1").arg(k);
}

// Keys interview k into the current record, as the entry controller stores values.
void Key(CPelDoc& doc, UINT k, UINT nStatus = INTSTATUS_CODE3, UINT nLastElem = 3)
{
    // Works on whatever record is current. The ASSERT returns only from this helper, so the
    // calling test goes on after a failure here.
    CVekIntData* pData = doc.GetRecord();
    ASSERT_NE(pData, nullptr);
    // Loops over the record's own size, which comes from the version in use rather than from
    // kVars.
    for (UINT v = 0; v < pData->GetSize(); ++v) {
        CVekValue* pValue = pData->NewVarData(v);
        ASSERT_NE(pValue, nullptr);
        const LONG l = ValueOf(k, v);
        // A one-value range that holds exactly the keyed value, so the stored value lies inside
        // its own range.
        pValue->SetRange(l, l, 1);
        pValue->m_lData = l;
        pValue->m_strDisp = QString::number(l);
        pValue->m_wFlags = VAL_SET;
    }
    pData->m_strSiteID = SiteOf(k);
    pData->m_strSubjectID = SubjectOf(k);
    // The status and last element are what GetStatusText and GetResumeRecord read back. The
    // default CODE3 shows "Fully entered", and the default last element is 3.
    pData->m_nStatus = nStatus;
    pData->m_nLastElem = nLastElem;
    // Marking the record modified is what makes leaving it write.
    // LeavingAnUnchangedInterviewWritesNothing shows that an unmarked record is not written.
    pData->SetModified(true);
}

void ExpectKeyed(CPelDoc& doc, UINT k)
{
    // Tags every failure below with the interview number expected, so a mismatch names which
    // keying was looked for.
    SCOPED_TRACE(testing::Message() << "interview keyed as " << k);
    CVekIntData* pData = doc.GetRecord();
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->m_strSiteID, SiteOf(k));
    EXPECT_EQ(pData->m_strSubjectID, SubjectOf(k));
    // Checks only kVars variables, matching MakeDict's default count.
    for (UINT v = 0; v < kVars; ++v) {
        const CVekValue* pValue = pData->GetVarData(v);
        ASSERT_NE(pValue, nullptr) << "variable " << v;
        EXPECT_EQ(pValue->m_lData, ValueOf(k, v)) << "variable " << v;
    }
}

// Each test runs with a scripted prompt installed, so messages the document would show are
// recorded in m_prompt and can be compared. Each test also gets its own temporary directory for
// files on disk.
class PelDocTest : public ::testing::Test
{
protected:
    // Clearing the block encryption before and after each test keeps a setting left by one test's
    // documents from reaching the next.
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    QString PathOf(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Returns an empty array when the file cannot be opened, so later size checks fail instead of
    // reading nothing.
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A document over an in-memory file; pFile stays valid while the document holds it.
    static bool OpenMem(CPelDoc& doc, const QByteArray& bytes, int nMode, CVekVersDict* pControl,
        platform::MemFile** ppFile = nullptr)
    {
        // The raw pointer is taken before the move, because after std::move the unique_ptr is
        // empty and the document owns the file.
        auto file = std::make_unique<platform::MemFile>(bytes, kMemPath);
        if (ppFile)
            *ppFile = file.get();
        return doc.OpenDataFileOn(std::move(file), nMode, pControl);
    }

    // A closed file with the interviews keyed with these statuses.
    QByteArray MakeFile(CVekVersDict& control, const std::vector<UINT>& statuses)
    {
        CPelDoc doc;
        platform::MemFile* pFile = nullptr;
        // Empty bytes make the document create a new file whose version is the control dictionary.
        EXPECT_TRUE(OpenMem(doc, QByteArray(), PELMODE_ENTER, &control, &pFile));
        // In enter mode START lands on the new interview past the written ones (see
        // EnterStartsNew), so keying begins there.
        EXPECT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
        for (UINT k = 0; k < statuses.size(); ++k) {
            // Interview k gets last element 2 + k and the values ValueOf(k, v). For three statuses
            // that gives last elements 2, 3 and 4.
            Key(doc, k, statuses[k], 2 + k);
            // NEXT writes the keyed interview and opens a fresh new one. The final new interview
            // is never keyed, so SaveOnClose does not add it.
            EXPECT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
        }
        EXPECT_TRUE(doc.SaveOnClose());
        // The bytes are copied out before doc is destroyed at the end of this scope, which is what
        // keeps pFile valid here.
        return pFile->Data();
    }

    // Declared before m_scoped, so the prompt is built before it is installed and outlives the
    // scope that installs it.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    // QTemporaryDir replaces the XXXXXX with unique characters and removes the directory with the
    // fixture.
    QTemporaryDir m_dir { platform::PrivateTempDir() + QStringLiteral("/peldoc-XXXXXX") };
};

// What creating a data file writes before its version: the header (kind
// 0x12000000, empty identity, format 2), both empty directories, the trailer with
// the extra trailer {-2, empty path} and the tail.
const char kCreatedFile[] = "BD BD 02 B1 1C 00 00 00" // header at 0
                            "06 B2 04 00 D0 CF CF 51" // type id
                            "06 B2 04 00 00 00 00 12" // data kind 0x12000000
                            "08 B2 00 00" // identity ""
                            "06 B2 04 00 02 00 00 00" // format 2
                            "BD BD 04 B1 08 00 00 00 04 B2 04 00 00 00 00 00" // interviews at 36: none
                            "BD BD 05 B1 08 00 00 00 04 B2 04 00 00 00 00 00" // versions at 52: none
                            "BD BD 03 B1 40 00 00 00" // trailer at 68
                            "06 B2 04 00 D0 CF CF 51"
                            "08 B2 00 00"
                            "04 B2 04 00 00 00 00 00" // interview count
                            "04 B2 04 00 00 00 00 00" // carried value
                            "04 B2 04 00 00 00 00 00" // version count
                            "06 B2 04 00 24 00 00 00" // interview directory at 36
                            "06 B2 04 00 34 00 00 00" // version directory at 52
                            "05 B2 04 00 FE FF FF FF" // mark -2
                            "08 B2 00 00" // control path ""
                            "D0 CF CF 51 44 00 00 00"; // tail

TEST_F(PelDocTest, NewFileHasThePaperHeaderTheExtraTrailerAndTheControlVersion)
{
    const QString path = PathOf(QStringLiteral("HOUSE.PEL"));
    // Version modification time 5000, reused across tests so that files made in one place match
    // controls made in another.
    auto pControl = MakeDict(5000);
    {
        CPelDoc doc;
        // The path does not exist yet, so opening with a control dictionary creates the file.
        ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_ENTER, pControl.get()));
        EXPECT_TRUE(doc.IsCreated());
        EXPECT_EQ(doc.GetFormat(), PEL_FORMAT);
        EXPECT_EQ(doc.GetDataKind(), DATAKIND_PAPER);
        ASSERT_EQ(doc.GetVersCount(), 1u);
        ASSERT_NE(doc.GetDictInUse(), nullptr);
        EXPECT_EQ(doc.GetDictInUse(), doc.GetVersion(0));
        EXPECT_TRUE(doc.IsSameVersion(pControl.get()));
        EXPECT_EQ(doc.GetDictInUse()->m_Version.wMode, 21);

        // Read while the document still holds the file: creation has already written the header
        // and both directories. Only the fixture's length is compared, since the version follows
        // it.
        const QByteArray created = ReadAll(path);
        const QByteArray fixture = Hex(kCreatedFile);
        // Guards the left() below so the comparison covers the whole fixture.
        ASSERT_GE(created.size(), fixture.size());
        EXPECT_EQ(vektest::Dump(created.left(fixture.size())), vektest::Dump(fixture));

        // A control path set after creation still reaches the file, written by SaveOnClose into
        // the extra trailer.
        doc.SetControlPath(QStringLiteral("/surveys/HOUSE.KET"));
        ASSERT_TRUE(doc.SaveOnClose());
    }
    // Read after the document is destroyed, so everything SaveOnClose wrote is present.
    const QByteArray bytes = ReadAll(path);
    // The last trailer ends with the extra trailer, and the tail points at it.
    const QByteArray extra = Hex("05 B2 04 00 FE FF FF FF"
                                 "0E B2 12 00 2F 73 75 72 76 65 79 73 2F 48 4F 55 53 45 2E 4B 45 54");
    // There must be room for the extra trailer plus the 8-byte tail that follows it.
    ASSERT_GT(bytes.size(), extra.size() + 8);
    // The extra trailer, mark -2 followed by the control path, sits immediately before the last 8
    // bytes.
    EXPECT_EQ(vektest::Dump(bytes.mid(bytes.size() - 8 - extra.size(), extra.size())), vektest::Dump(extra));
    // The last 4 bytes hold, little-endian, the offset of the last trailer. The next line checks
    // that the trailer block marker starts there.
    const DWORD dwTrailer
        = platform::le::Get32(bytes.constData(), static_cast<std::size_t>(bytes.size() - 4));
    EXPECT_EQ(vektest::Dump(bytes.mid(dwTrailer, 4)), vektest::Dump(Hex("BD BD 03 B1")));
    // The 36-byte header is unchanged by saving; only material after it is added.
    EXPECT_EQ(vektest::Dump(bytes.left(36)), vektest::Dump(Hex(kCreatedFile).left(36)));

    CPelDoc reopened;
    // An existing file opens without a control dictionary, and its control path comes back from
    // the extra trailer.
    ASSERT_TRUE(reopened.OpenDataFile(path, PELMODE_BROWSE, nullptr));
    EXPECT_FALSE(reopened.IsCreated());
    EXPECT_EQ(reopened.GetControlPath(), QStringLiteral("/surveys/HOUSE.KET"));
    EXPECT_TRUE(reopened.IsSameVersion(pControl.get()));
    // Nothing in the test prompted. The joined texts are printed if something did.
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
}

// Keyed interviews are private: a data file made now is this user's only whatever
// the umask; one that was there keeps its mode when more is keyed into it.
TEST_F(PelDocTest, ANewDataFileIsThisUsersOnlyAndAnOldOneKeepsItsMode)
{
    auto pControl = MakeDict(5000);
    // A default creation under umask 022 or 0 would leave group or other bits. The expectations
    // require 0600 under both.
    for (const mode_t umask : { mode_t(022), mode_t(0) }) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << umask);
        // Sets the process umask for this pass and restores it when the pass ends.
        vektest::ScopedUmask mask(umask);
        // arg prints the umask in decimal, so the two files are PRIVATE18.PEL and PRIVATE0.PEL.
        const QString path = PathOf(QStringLiteral("PRIVATE%1.PEL").arg(umask));
        {
            CPelDoc doc;
            ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_ENTER, pControl.get()))
                << m_prompt.Texts().join('|').toStdString();
            EXPECT_TRUE(doc.IsCreated());
            EXPECT_EQ(vektest::ModeOf(path), 0600u) << "from its creation";
            ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
            Key(doc, 0, INTSTATUS_CODE3, 2);
            ASSERT_TRUE(doc.SaveOnClose());
        }
        EXPECT_EQ(vektest::ModeOf(path), 0600u);

        // Widen the mode by hand, then key into the file again. The mode must stay 0640 after
        // reopening and saving.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        {
            CPelDoc doc;
            ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_ENTER, pControl.get()))
                << m_prompt.Texts().join('|').toStdString();
            ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
            Key(doc, 1, INTSTATUS_CODE3, 3);
            ASSERT_TRUE(doc.SaveOnClose());
        }
        EXPECT_EQ(vektest::ModeOf(path), 0640u);
    }
}

TEST_F(PelDocTest, AMissingFileWithoutAControlFileIsNotOpened)
{
    const QString path = PathOf(QStringLiteral("NONE.PEL"));
    CPelDoc doc;
    // Without a control dictionary there is no version to create a file with, so nothing is
    // written and one message names the path.
    EXPECT_FALSE(doc.OpenDataFile(path, PELMODE_ENTER, nullptr));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Cannot open the interview data file %1.").arg(path) });
    // A document whose open failed has no interviews to move to.
    EXPECT_FALSE(doc.GoToInterview(ID_INTERVIEW_START));
}

TEST_F(PelDocTest, KeyedInterviewsAreWrittenAsTheyAreLeftAndReadBack)
{
    const QString path = PathOf(QStringLiteral("HOUSE.PEL"));
    auto pControl = MakeDict(5000);
    {
        CPelDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_ENTER, pControl.get()));
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
        // On a fresh file START is the new interview. The position text counts it, giving "1 of
        // 1".
        EXPECT_TRUE(doc.IsNewInterview());
        EXPECT_EQ(doc.GetPositionText(), QStringLiteral("Interview 1 of 1"));
        EXPECT_EQ(doc.GetIdentifierText(), QStringLiteral("New Interview"));
        Key(doc, 0);
        // Leaving the keyed new interview writes it to disk at once.
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
        // Written at once: the file on disk is complete after every interview.
        {
            // A separate reader over a copy of the disk bytes, taken while doc still has the file
            // open, proves the file is complete mid-session.
            CIntDoc reader;
            reader.SetDataKind(DATAKIND_PAPER);
            QFile probe(path);
            ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
            auto mem = std::make_unique<platform::MemFile>(probe.readAll(), path);
            ASSERT_TRUE(reader.OpenOnFile(std::move(mem)));
            EXPECT_EQ(reader.GetIntCount(), 1u);
        }
        EXPECT_TRUE(doc.IsSaved());
        EXPECT_EQ(doc.GetIntCount(), 1u);
        // One written interview plus the new one gives "2 of 2".
        EXPECT_EQ(doc.GetPositionText(), QStringLiteral("Interview 2 of 2"));
        Key(doc, 1, INTSTATUS_CODE2);
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
        ASSERT_TRUE(doc.SaveOnClose());
    }
    CPelDoc doc;
    // In browse mode START goes to the first written interview rather than a new one.
    ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_BROWSE, pControl.get()));
    ASSERT_EQ(doc.GetIntCount(), 2u);
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
    EXPECT_EQ(doc.GetCurrentIndex(), 0);
    ExpectKeyed(doc, 0);
    EXPECT_EQ(doc.GetPositionText(), QStringLiteral("Interview 1 of 2"));
    // The identifier text joins the keyed site and subject with a slash.
    EXPECT_EQ(doc.GetIdentifierText(), QStringLiteral("S0/Alice0"));
    EXPECT_EQ(doc.GetStatusText(), QStringLiteral("Fully entered"));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    ExpectKeyed(doc, 1);
    EXPECT_EQ(doc.GetStatusText(), QStringLiteral("Partially entered"));
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
}

TEST_F(PelDocTest, LeavingAnUnchangedInterviewWritesNothing)
{
    auto pControl = MakeDict(5000);
    // Two fully entered interviews, written and closed.
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE3, INTSTATUS_CODE3 });
    CPelDoc doc;
    platform::MemFile* pFile = nullptr;
    ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_ENTER, pControl.get(), &pFile));
    // Length of the file before any movement; it must not change.
    const qsizetype length = pFile->Data().size();
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    // In enter mode NEXT from the last written interview goes to the new one.
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT)); // the new interview
    EXPECT_TRUE(doc.IsNewInterview());
    // Moving back from an unchanged new interview drops it. The current index becomes 1, the last
    // written interview.
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_PREVIOUS)); // discarded, unchanged
    EXPECT_EQ(doc.GetCurrentIndex(), 1);
    EXPECT_EQ(doc.GetIntCount(), 2u);
    EXPECT_EQ(pFile->Data().size(), length);
    // Nothing was written in this session, so the document does not count as saved.
    EXPECT_FALSE(doc.IsSaved());
}

// ---- moving between interviews ----

struct MoveCase
{
    const char* name;
    int nMode;
    std::vector<UINT> commands; // run in order; all but the last must succeed
    // Expected result of the last command only.
    bool bResult;
    int nIndex; // current index afterwards
};

class PelDocMoveTest : public PelDocTest, public ::testing::WithParamInterface<MoveCase>
{
};

// Three interviews: partially entered, fully entered, fully verified.
TEST_P(PelDocMoveTest, CommandsGoWhereTheModeSays)
{
    const MoveCase& c = GetParam();
    auto pControl = MakeDict(5000);
    // Three written interviews, so index 3 in the cases below is the new interview past them.
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE2, INTSTATUS_CODE3, INTSTATUS_CODE5 });
    CPelDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes, c.nMode, pControl.get()));
    // The chooser picks row 2 when more than two rows are offered and otherwise cancels with -1.
    doc.SetInterviewChooser(
        [](const std::vector<PelInterviewRow>& rows) { return rows.size() > 2 ? 2 : -1; });
    // Every command before the last must succeed. The loop condition leaves out the last one,
    // which is checked against bResult.
    for (std::size_t i = 0; i + 1 < c.commands.size(); ++i)
        ASSERT_TRUE(doc.GoToInterview(c.commands[i])) << "command " << c.commands[i];
    EXPECT_EQ(doc.GoToInterview(c.commands.back()), c.bResult);
    EXPECT_EQ(doc.GetCurrentIndex(), c.nIndex);
    // A record exists exactly when some interview is current, that is, when the index is not
    // negative.
    EXPECT_EQ(doc.GetRecord() != nullptr, c.nIndex >= 0);
    EXPECT_EQ(doc.GetIntCount(), 3u);
}

// Worked cases: verify START skips the partially entered interview 0 and lands on 1, the fully
// entered one. A failed NEXT at the last interview leaves index 2. A RELOAD before any move fails
// and leaves index -1 with no record.
INSTANTIATE_TEST_SUITE_P(Commands, PelDocMoveTest,
    ::testing::Values(MoveCase { "EnterStartsNew", PELMODE_ENTER, { ID_INTERVIEW_START }, true, 3 },
        MoveCase { "BrowseStartsFirst", PELMODE_BROWSE, { ID_INTERVIEW_START }, true, 0 },
        MoveCase { "VerifyStartsFirstToVerify", PELMODE_VERIFY, { ID_INTERVIEW_START }, true, 1 },
        MoveCase {
            "BrowseNextAtLastFails", PELMODE_BROWSE, { ID_INTERVIEW_LAST, ID_INTERVIEW_NEXT }, false, 2 },
        MoveCase {
            "VerifyNextAtLastFails", PELMODE_VERIFY, { ID_INTERVIEW_LAST, ID_INTERVIEW_NEXT }, false, 2 },
        MoveCase {
            "EnterNextAtLastGoesNew", PELMODE_ENTER, { ID_INTERVIEW_LAST, ID_INTERVIEW_NEXT }, true, 3 },
        MoveCase {
            "EnterNextFromNewStaysNew", PELMODE_ENTER, { ID_INTERVIEW_START, ID_INTERVIEW_NEXT }, true, 3 },
        MoveCase {
            "PreviousAtFirstFails", PELMODE_BROWSE, { ID_INTERVIEW_FIRST, ID_INTERVIEW_PREVIOUS }, false, 0 },
        MoveCase { "PreviousFromNew", PELMODE_ENTER, { ID_INTERVIEW_START, ID_INTERVIEW_PREVIOUS }, true, 2 },
        MoveCase { "FirstFromLast", PELMODE_BROWSE, { ID_INTERVIEW_LAST, ID_INTERVIEW_FIRST }, true, 0 },
        MoveCase {
            "SelectTakesTheChosenRow", PELMODE_BROWSE, { ID_INTERVIEW_START, ID_INTERVIEW_SELECT }, true, 2 },
        MoveCase { "ReloadStays", PELMODE_BROWSE, { ID_INTERVIEW_LAST, ID_INTERVIEW_RELOAD }, true, 2 },
        MoveCase { "ReloadBeforeAnyFails", PELMODE_BROWSE, { ID_INTERVIEW_RELOAD }, false, -1 }),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(PelDocTest, VerifyWithNothingLeftToVerifySaysSo)
{
    auto pControl = MakeDict(5000);
    // Two partially entered and one fully verified interview. Verify START lands on neither status
    // (compare VerifyStartsFirstToVerify, which lands on the fully entered one).
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE2, INTSTATUS_CODE5, INTSTATUS_CODE2 });
    CPelDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_VERIFY, pControl.get()));
    // Clears whatever the open recorded, so the log holds only START's message.
    m_prompt.Reset();
    EXPECT_FALSE(doc.GoToInterview(ID_INTERVIEW_START));
    EXPECT_EQ(doc.GetRecord(), nullptr);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral("There are no interviews remaining to be verified in /data/HOUSE.PEL."));
    // The message is shown with the stop icon.
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Stop);
}

TEST_F(PelDocTest, SelectListsTheWrittenInterviewsAndCancelStays)
{
    auto pControl = MakeDict(5000);
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE2, INTSTATUS_CODE3 });
    CPelDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_BROWSE, pControl.get()));
    std::vector<PelInterviewRow> seen;
    // The chooser records the rows it was offered and cancels.
    doc.SetInterviewChooser([&seen](const std::vector<PelInterviewRow>& rows) {
        seen = rows;
        return -1;
    });
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_LAST));
    // Cancelling makes SELECT fail and keeps the current interview.
    EXPECT_FALSE(doc.GoToInterview(ID_INTERVIEW_SELECT));
    EXPECT_EQ(doc.GetCurrentIndex(), 1);
    ASSERT_EQ(seen.size(), 2u);
    // Each row carries the interview's status, subject and index in file order.
    EXPECT_EQ(seen[0].nStatus, INTSTATUS_CODE2);
    EXPECT_EQ(seen[0].strSubject, SubjectOf(0));
    EXPECT_EQ(seen[0].nIndex, 0u);
    EXPECT_EQ(seen[1].nStatus, INTSTATUS_CODE3);
    EXPECT_EQ(seen[1].strSubject, SubjectOf(1));
    EXPECT_EQ(seen[1].nIndex, 1u);
}

struct ResumeCase
{
    const char* name;
    int nMode;
    UINT nStatus;
    UINT nExpected; // the interview's last element is 7
};

class PelDocResumeTest : public PelDocTest, public ::testing::WithParamInterface<ResumeCase>
{
};

TEST_P(PelDocResumeTest, TheFormResumesWhereTheModeSays)
{
    const ResumeCase& c = GetParam();
    auto pControl = MakeDict(5000);
    QByteArray bytes;
    {
        CPelDoc writer;
        platform::MemFile* pFile = nullptr;
        // A fresh file with one interview keyed with the case's status and last element 7.
        ASSERT_TRUE(OpenMem(writer, QByteArray(), PELMODE_ENTER, pControl.get(), &pFile));
        ASSERT_TRUE(writer.GoToInterview(ID_INTERVIEW_START));
        Key(writer, 0, c.nStatus, 7);
        ASSERT_TRUE(writer.SaveOnClose());
        bytes = pFile->Data();
    }
    CPelDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes, c.nMode, pControl.get()));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
    // The form element where editing resumes for this mode and status.
    EXPECT_EQ(doc.GetResumeRecord(), c.nExpected);
}

// Enter resumes at the last element whatever the status. Browse starts at 0. Verify resumes at 7
// only for partially verified interviews, the deleted bit not mattering, and starts a fully
// entered one at 0.
INSTANTIATE_TEST_SUITE_P(Modes, PelDocResumeTest,
    ::testing::Values(ResumeCase { "EnterTakesTheLastElement", PELMODE_ENTER, INTSTATUS_CODE2, 7 },
        ResumeCase { "BrowseStartsAtTheTop", PELMODE_BROWSE, INTSTATUS_CODE2, 0 },
        ResumeCase { "VerifyResumesPartlyVerified", PELMODE_VERIFY, INTSTATUS_CODE4, 7 },
        ResumeCase {
            "VerifyResumesPartlyVerifiedDeleted", PELMODE_VERIFY, INTSTATUS_CODE4 | INTSTATUS_DELETED, 7 },
        ResumeCase { "VerifyStartsFullyEnteredAtTheTop", PELMODE_VERIFY, INTSTATUS_CODE3, 0 }),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

// ---- deleting ----

TEST_F(PelDocTest, DeleteAndUndeleteWriteTheInterviewAgain)
{
    auto pControl = MakeDict(5000);
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE3, INTSTATUS_CODE3 });
    QByteArray deleted;
    {
        CPelDoc doc;
        platform::MemFile* pFile = nullptr;
        ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_ENTER, pControl.get(), &pFile));
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
        EXPECT_FALSE(doc.SetDeleted(true)); // not on the new interview
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
        // Size before deleting. It must grow, because the interview is written anew rather than
        // left as it was.
        const qsizetype before = pFile->Data().size();
        ASSERT_TRUE(doc.SetDeleted(true));
        EXPECT_GT(pFile->Data().size(), before);
        EXPECT_EQ(doc.GetCurrentIndex(), 0);
        EXPECT_TRUE(doc.IsDeleted());
        // Deleting adds the deleted bit and keeps the entered status beside it.
        EXPECT_EQ(doc.GetStatus(), INTSTATUS_CODE3 | INTSTATUS_DELETED);
        EXPECT_EQ(doc.GetStatusText(), QStringLiteral("Deleted"));
        // A deleted interview's list line leaves the status column empty between its two tabs.
        EXPECT_EQ(doc.GetInterviewTitle(0), QStringLiteral("   1\t\tS0/Alice0"));
        // Deleting keeps the keyed values.
        ExpectKeyed(doc, 0);
        ASSERT_TRUE(doc.SaveOnClose());
        deleted = pFile->Data();
    }
    CPelDoc doc;
    platform::MemFile* pFile = nullptr;
    ASSERT_TRUE(OpenMem(doc, deleted, PELMODE_BROWSE, pControl.get(), &pFile));
    ASSERT_EQ(doc.GetIntCount(), 2u);
    // The directory entry's m_dwAttributeB holds the status, deleted bit included.
    EXPECT_EQ(doc.GetIntEntry(0)->m_dwAttributeB, INTSTATUS_CODE3 | INTSTATUS_DELETED);
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
    EXPECT_TRUE(doc.IsDeleted());
    const qsizetype before = pFile->Data().size();
    // Undeleting also writes the interview again. It clears the bit in the record and in the
    // directory entry alike.
    ASSERT_TRUE(doc.SetDeleted(false));
    EXPECT_GT(pFile->Data().size(), before);
    EXPECT_FALSE(doc.IsDeleted());
    EXPECT_EQ(doc.GetStatus(), INTSTATUS_CODE3);
    EXPECT_EQ(doc.GetIntEntry(0)->m_dwAttributeB, INTSTATUS_CODE3);
    EXPECT_EQ(doc.GetStatusText(), QStringLiteral("Fully entered"));
    EXPECT_EQ(doc.GetInterviewTitle(0), QStringLiteral("   1\tFully entered\tS0/Alice0"));
}

// ---- texts ----

struct StatusCase
{
    const char* name;
    UINT nStatus;
    // Expected status column of the list line.
    const char* list;
    // Expected status text shown with the current interview.
    const char* frame;
};

class PelDocStatusTest : public PelDocTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(PelDocStatusTest, ListLineAndFrameTextsAreExact)
{
    const StatusCase& c = GetParam();
    auto pControl = MakeDict(5000);
    // Interview 0 is always fully entered. That is the text left behind when interview 1's status
    // is not in the table.
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE3, c.nStatus });
    CPelDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_BROWSE, pControl.get()));
    // The list line is the number right-aligned to four, a tab, the status text, a tab, then the
    // identifiers.
    EXPECT_EQ(doc.GetInterviewTitle(1),
        QStringLiteral("   2\t") + QLatin1String(c.list) + QStringLiteral("\tS1/Alice1"));
    // FIRST then NEXT, so the frame texts were last set from interview 0 before interview 1's
    // status is applied.
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    EXPECT_EQ(doc.GetPositionText(), QStringLiteral("Interview 2 of 2"));
    EXPECT_EQ(doc.GetIdentifierText(), QStringLiteral("S1/Alice1"));
    // A word the table does not know leaves the text of the interview before.
    EXPECT_EQ(doc.GetStatusText(), QLatin1String(c.frame));
}

// Status 0, deleted and the unknown word 0x0010 all leave the list column empty. In the frame, 0
// gives an empty text, deleted gives "Deleted" and the unknown word keeps "Fully entered".
INSTANTIATE_TEST_SUITE_P(Statuses, PelDocStatusTest,
    ::testing::Values(StatusCase { "None", 0, "", "" },
        StatusCase { "PartiallyEntered", INTSTATUS_CODE2, "Partially entered", "Partially entered" },
        StatusCase { "FullyEntered", INTSTATUS_CODE3, "Fully entered", "Fully entered" },
        StatusCase { "PartiallyVerified", INTSTATUS_CODE4, "Partially verified", "Partially verified" },
        StatusCase { "FullyVerified", INTSTATUS_CODE5, "Fully verified", "Fully verified" },
        StatusCase { "Deleted", INTSTATUS_CODE5 | INTSTATUS_DELETED, "", "Deleted" },
        StatusCase { "Unknown", 0x0010, "", "Fully entered" }),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(PelDocTest, IdentifierTextJoinsThePartsThatArePresent)
{
    auto pControl = MakeDict(5000);
    CPelDoc doc;
    // A new in-memory file; START makes the new interview's record current, and its fields are
    // then set by hand.
    ASSERT_TRUE(OpenMem(doc, QByteArray(), PELMODE_ENTER, pControl.get()));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
    CVekIntData* pData = doc.GetRecord();
    ASSERT_NE(pData, nullptr);
    struct Row
    {
        const char *site, *subject, *quals, *expected;
    };
    // A site, when present, is followed by a slash and the subject. Qualifiers get a slash before
    // them when anything precedes them. So "S" with no subject and qualifier "Q" gives "S//Q", and
    // qualifiers alone give just "Q".
    const Row rows[] = {
        { "S", "A", "", "S/A" },
        { "", "A", "Q1, Q2", "A/Q1, Q2" },
        { "S", "", "", "S/" },
        { "S", "", "Q", "S//Q" },
        { "", "", "Q", "Q" },
    };
    for (const Row& r : rows) {
        pData->m_strSiteID = QLatin1String(r.site);
        pData->m_strSubjectID = QLatin1String(r.subject);
        pData->m_strQualIDs = QLatin1String(r.quals);
        pData->m_nStatus = INTSTATUS_CODE2;
        // Called after each change so the texts are worked out again from the record's fields.
        doc.UpdateFrameTexts();
        EXPECT_EQ(doc.GetIdentifierText(), QLatin1String(r.expected)) << r.expected;
        // Changing identifiers does not move the document: the new interview stays "1 of 1".
        EXPECT_EQ(doc.GetPositionText(), QStringLiteral("Interview 1 of 1"));
    }
}

TEST_F(PelDocTest, ListLineNumbersAreFourWide)
{
    auto pControl = MakeDict(5000);
    // Twelve interviews, so the last number has two digits and tests the padding.
    const QByteArray bytes = MakeFile(*pControl, std::vector<UINT>(12, INTSTATUS_CODE4));
    CPelDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_BROWSE, pControl.get()));
    // "  12" is two spaces plus two digits, four wide in all; interview 1 shows as three spaces
    // and "1".
    EXPECT_EQ(doc.GetInterviewTitle(11), QStringLiteral("  12\tPartially verified\tS11/Alice11"));
    // Printing the list leaves no interview loaded.
    for (UINT n = 0; n < 12; ++n)
        doc.GetInterviewTitle(n);
    // After listing all twelve lines, no interview stays loaded.
    EXPECT_EQ(doc.GetLoadedInterviewCount(), 0u);
}

// ---- versions ----

TEST_F(PelDocTest, SameVersionComparesAllSixteenBytes)
{
    auto pControl = MakeDict(5000);
    CPelDoc doc;
    ASSERT_TRUE(OpenMem(doc, QByteArray(), PELMODE_ENTER, pControl.get()));
    EXPECT_TRUE(doc.IsSameVersion(pControl.get()));
    // Builds a fresh dictionary equal to the control, changes one version field, and reports
    // whether the document then sees a different version.
    const auto differ = [&](auto change) {
        auto pOther = MakeDict(5000);
        change(pOther->m_Version);
        return !doc.IsSameVersion(pOther.get());
    };
    EXPECT_TRUE(differ([](tagQVERSION& v) { v.dwModTime++; }));
    EXPECT_TRUE(differ([](tagQVERSION& v) { v.dwSize++; }));
    EXPECT_TRUE(differ([](tagQVERSION& v) { v.dwLCID = 0x0407; }));
    EXPECT_TRUE(differ([](tagQVERSION& v) { v.wMode = QMODE_CAPI; }));
    // Even the password bit of the platform word makes the versions differ.
    EXPECT_TRUE(differ([](tagQVERSION& v) { v.wPlatform |= QPLATFORM_PASSWORD; }));
    // A null dictionary is never the same version.
    EXPECT_FALSE(doc.IsSameVersion(nullptr));
}

struct EquivCase
{
    const char* name;
    UINT nFileVars;
    DWORD dwFileFlags;
    const char* fileWord; // hex
    UINT nControlVars;
    DWORD dwControlFlags;
    // Hex, like fileWord.
    const char* controlWord;
    bool bExpected;
};

class PelDocEquivalentTest : public PelDocTest, public ::testing::WithParamInterface<EquivCase>
{
};

TEST_P(PelDocEquivalentTest, EquivalentOnlyWhenTheReadWordsMatch)
{
    const EquivCase& c = GetParam();
    // The file version carries the case's read word and flags; the update word is left empty.
    auto pFileDict = MakeDict(5000, c.nFileVars, c.dwFileFlags, Hex(c.fileWord));
    // A read-protected file version is created only with its key installed.
    CPelDoc doc;
    // The last control file's base name, EQUIV, is the name the installed key below is looked up
    // under.
    platform::Profile::WriteString(QStringLiteral("File Settings"), QStringLiteral("KET Control File"),
        QStringLiteral("/surveys/EQUIV.KET"));
    if (!Hex(c.fileWord).isEmpty()) {
        ASSERT_TRUE(PasswordKeys::Install(
            QStringLiteral("EQUIV"), pFileDict->m_Version.ToByteArray(), QStringLiteral("equivalent pw")));
    }
    ASSERT_TRUE(OpenMem(doc, QByteArray(), PELMODE_ENTER, pFileDict.get()));
    // Modification time 6000 against the file's 5000, so the two versions are never the same and
    // only equivalence is in question.
    auto pControl = MakeDict(6000, c.nControlVars, c.dwControlFlags, Hex(c.controlWord));
    EXPECT_FALSE(doc.IsSameVersion(pControl.get()));
    EXPECT_EQ(doc.IsEquivalentVersion(pControl.get()), c.bExpected);
    // Removes the key so it cannot reach later tests.
    PasswordKeys::Remove(QStringLiteral("EQUIV"));
}

// Equivalent only when both versions use the installed key without the identity key, have the same
// variable count and have identical read words. A word that is only a prefix, or the identity-key
// flag on either side, fails.
INSTANTIATE_TEST_SUITE_P(Versions, PelDocEquivalentTest,
    ::testing::Values(EquivCase { "SameWords", 4, PWF_ENCRYPT_INSTALLED, "01 02 03", 4, PWF_ENCRYPT_INSTALLED,
                          "01 02 03", true },
        EquivCase { "OnlyControlProtected", 4, 0, "", 4, PWF_ENCRYPT_INSTALLED, "01 02 03", false },
        EquivCase { "NeitherProtected", 4, 0, "", 4, 0, "", false },
        EquivCase { "OtherVariableCount", 4, PWF_ENCRYPT_INSTALLED, "01 02 03", 5, PWF_ENCRYPT_INSTALLED,
            "01 02 03", false },
        EquivCase {
            "OtherWord", 4, PWF_ENCRYPT_INSTALLED, "01 02 03", 4, PWF_ENCRYPT_INSTALLED, "01 02 04", false },
        EquivCase {
            "WordIsAPrefix", 4, PWF_ENCRYPT_INSTALLED, "01 02 03", 4, PWF_ENCRYPT_INSTALLED, "01 02", false },
        EquivCase { "ControlUsesIdentityKey", 4, PWF_ENCRYPT_INSTALLED, "01 02 03", 4,
            PWF_ENCRYPT_INSTALLED | PWF_ENCRYPT_DEFAULT, "01 02 03", false },
        EquivCase { "FileUsesIdentityKey", 4, PWF_ENCRYPT_DEFAULT, "01 02 03", 4, PWF_ENCRYPT_INSTALLED,
            "01 02 03", false }),
    [](const ::testing::TestParamInfo<EquivCase>& info) { return std::string(info.param.name); });

// ---- keys ----

TEST_F(PelDocTest, IdentityKeyRaisesTheFormatToThreeAndHidesTheValues)
{
    const QString path = PathOf(QStringLiteral("SECRET.PEL"));
    // The control carries PWF_ENCRYPT_DEFAULT and no read word.
    auto pControl = MakeDict(7000, kVars, PWF_ENCRYPT_DEFAULT);
    {
        CPelDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_ENTER, pControl.get()));
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
        Key(doc, 0);
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
        // Checked after the first interview is written; the file's format is then the enciphered
        // one.
        EXPECT_EQ(doc.GetFormat(), PEL_FORMAT_ENCIPHERED);
        ASSERT_TRUE(doc.SaveOnClose());
    }
    const QByteArray bytes = ReadAll(path);
    // These 36 bytes differ from kCreatedFile's header only in the format word, 3 instead of 2.
    EXPECT_EQ(vektest::Dump(bytes.left(36)),
        vektest::Dump(Hex("BD BD 02 B1 1C 00 00 00 06 B2 04 00 D0 CF CF 51 06 B2 04 00 00 00 00 12"
                          "08 B2 00 00 06 B2 04 00 03 00 00 00")));
    // Neither the subject nor the site prefix appears in the clear anywhere in the file.
    EXPECT_FALSE(bytes.contains("Alice0"));
    EXPECT_FALSE(bytes.contains("S0/"));

    CPelDoc doc;
    ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_BROWSE, pControl.get()));
    EXPECT_EQ(doc.GetFormat(), PEL_FORMAT_ENCIPHERED);
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
    ExpectKeyed(doc, 0);
    // With the same control, reading back shows the identifiers in the list line again.
    EXPECT_EQ(doc.GetInterviewTitle(0), QStringLiteral("   1\tFully entered\tS0/Alice0"));
}

TEST_F(PelDocTest, AReadPasswordVersionReadsOnlyWithItsInstalledKey)
{
    const QString path = PathOf(QStringLiteral("LOCKED.PEL"));
    // The read word is the hash of "read password", and the version asks for an installed key.
    auto pControl = MakeDict(8000, kVars, PWF_ENCRYPT_INSTALLED, HashOf(QStringLiteral("read password")));
    // The last control file is LOCKED.KET, so the key is looked up under the name LOCKED.
    platform::Profile::WriteString(QStringLiteral("File Settings"), QStringLiteral("KET Control File"),
        QStringLiteral("/surveys/LOCKED.KET"));

    // Without the key nothing is created.
    {
        CPelDoc doc;
        // Opening fails and prompts for the password, since no key named LOCKED is installed yet.
        EXPECT_FALSE(doc.OpenDataFile(path, PELMODE_ENTER, pControl.get()));
        EXPECT_TRUE(m_prompt.Texts().contains(
            QStringLiteral("Please add appropriate password before running this control file.")));
    }
    // The file made by that open has no version yet; the next open gives it one.
    QString error;
    // The key is installed for exactly this version's bytes under the name the look-up uses.
    ASSERT_TRUE(PasswordKeys::Install(
        QStringLiteral("LOCKED"), pControl->m_Version.ToByteArray(), QStringLiteral("read password"), &error))
        << error.toStdString();
    {
        CPelDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_ENTER, pControl.get()));
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
        Key(doc, 0);
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
        ASSERT_TRUE(doc.SaveOnClose());
    }
    const QByteArray bytes = ReadAll(path);
    // The format word sits at offset 32: an 8-byte header block, 8-byte type id, 8-byte data kind,
    // 4-byte empty identity, then the 4-byte marker of the format field.
    EXPECT_EQ(platform::le::Get32(bytes.constData(), 32), PEL_FORMAT_ENCIPHERED);
    EXPECT_FALSE(bytes.contains("Alice0"));
    {
        CPelDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_BROWSE, pControl.get()));
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
        ExpectKeyed(doc, 0);
    }

    // With the key removed the file still opens, but loading an interview fails with the password
    // message.
    ASSERT_TRUE(PasswordKeys::Remove(QStringLiteral("LOCKED")));
    m_prompt.Reset();
    CPelDoc doc;
    ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_BROWSE, pControl.get()));
    EXPECT_FALSE(doc.GoToInterview(ID_INTERVIEW_START));
    EXPECT_TRUE(m_prompt.Texts().contains(
        QStringLiteral("Please add appropriate password before running this control file.")));
    // The list line shows none of the identifiers when no key is installed.
    const QString title = doc.GetInterviewTitle(0);
    EXPECT_FALSE(title.contains(QStringLiteral("Alice"))) << title.toStdString();
    // A record still exists, but it does not hold the keyed subject.
    ASSERT_NE(doc.GetRecord(), nullptr);
    EXPECT_NE(doc.GetRecord()->m_strSubjectID, SubjectOf(0));
}

// The data-entry program's look-up: the last control file it opened names the key
// that Add Passwords installed for the file the user picked, wherever that lay.
TEST_F(PelDocTest, AKeyInstalledByAddPasswordsIsFoundThroughTheLastControlFile)
{
    const QString path = PathOf(QStringLiteral("FIELD.PEL"));
    auto pControl = MakeDict(8100, kVars, PWF_ENCRYPT_INSTALLED, HashOf(QStringLiteral("read password")));
    // The profile names the control file with a Windows-style path, while the key below is
    // installed from a different directory with slashes.
    platform::Profile::WriteString(QStringLiteral("File Settings"), QStringLiteral("KET Control File"),
        QStringLiteral("C:\\Surveys\\Round2.KET"));
    QString error;
    ASSERT_TRUE(PasswordKeys::Install(QStringLiteral("/media/usb/Round2.KET"),
        pControl->m_Version.ToByteArray(), QStringLiteral("read password"), &error))
        << error.toStdString();
    // The key name is the control file's base name without directory or extension. Both paths
    // therefore give "Round2", and the key is found.
    EXPECT_EQ(CPelDoc::InstalledKeyName(), QStringLiteral("Round2"));
    {
        CPelDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_ENTER, pControl.get()));
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
        Key(doc, 0);
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
        ASSERT_TRUE(doc.SaveOnClose());
    }
    EXPECT_FALSE(ReadAll(path).contains("Alice0"));
    {
        CPelDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(path, PELMODE_BROWSE, pControl.get()));
        ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
        ExpectKeyed(doc, 0);
    }
    // No password prompt appeared in either open.
    EXPECT_FALSE(m_prompt.Texts().contains(
        QStringLiteral("Please add appropriate password before running this control file.")));
    ASSERT_TRUE(PasswordKeys::Remove(QStringLiteral("Round2")));
}

// ---- failures ----

TEST_F(PelDocTest, AFailedWriteOfANewInterviewKeepsItCurrentAndInMemory)
{
    auto pControl = MakeDict(5000);
    CPelDoc doc;
    platform::MemFile* pFile = nullptr;
    ASSERT_TRUE(OpenMem(doc, QByteArray(), PELMODE_ENTER, pControl.get(), &pFile));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_START));
    Key(doc, 0);
    m_prompt.Reset();
    // Arms the in-memory file to fail writing after 20; -1 further down disarms it.
    pFile->FailWritesAfter(20);
    EXPECT_FALSE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    EXPECT_TRUE(m_prompt.Texts().contains(
        QStringLiteral("An error occured while trying to write to the interview file /data/HOUSE.PEL")));
    // After the failed write the new interview stays current and uncounted, with its keyed values
    // still in memory.
    EXPECT_TRUE(doc.IsNewInterview());
    EXPECT_EQ(doc.GetIntCount(), 0u);
    ExpectKeyed(doc, 0);

    pFile->FailWritesAfter(-1);
    // With writes working again the same move writes the interview, and the count becomes 1.
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    EXPECT_EQ(doc.GetIntCount(), 1u);
    ASSERT_TRUE(doc.SaveOnClose());
    CPelDoc reopened;
    ASSERT_TRUE(OpenMem(reopened, pFile->Data(), PELMODE_BROWSE, pControl.get()));
    ASSERT_EQ(reopened.GetIntCount(), 1u);
    ASSERT_TRUE(reopened.GoToInterview(ID_INTERVIEW_START));
    ExpectKeyed(reopened, 0);
}

TEST_F(PelDocTest, AFailedRewriteKeepsTheLastGoodCopy)
{
    auto pControl = MakeDict(5000);
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE3 });
    CPelDoc doc;
    platform::MemFile* pFile = nullptr;
    ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_ENTER, pControl.get(), &pFile));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
    // Where the first written copy lies. After a failed rewrite the directory entry must still
    // point there.
    const DWORD dwOffset = doc.GetIntEntry(0)->m_dwOffset;
    Key(doc, 5);
    // This write fails part way, after the interview has begun to be written again.
    pFile->FailWritesAfter(30);
    EXPECT_FALSE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    EXPECT_EQ(doc.GetIntEntry(0)->m_dwOffset, dwOffset);
    EXPECT_EQ(doc.GetCurrentIndex(), 0);
    ExpectKeyed(doc, 5); // the keyed values are still there to write
    // Closing also fails, since the keyed values are still unwritten and writes still fail.
    EXPECT_FALSE(doc.SaveOnClose());

    // What the file holds still reads as the first copy.
    CPelDoc reopened;
    // The reopened document reads a copy of the bytes, and the failure setting is lifted first.
    pFile->FailWritesAfter(-1);
    ASSERT_TRUE(OpenMem(reopened, pFile->Data(), PELMODE_BROWSE, pControl.get()));
    ASSERT_TRUE(reopened.GoToInterview(ID_INTERVIEW_START));
    // The file still reads back as interview 0's values, not the 5 keyed since.
    ExpectKeyed(reopened, 0);
}

TEST_F(PelDocTest, AnUpdatePasswordGuardsExistingInterviews)
{
    // Only an update word, hashed from "update password"; there is no read word and no encryption
    // flag.
    auto pControl = MakeDict(5000, kVars, 0, {}, HashOf(QStringLiteral("update password")));
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE3 });
    CPelDoc doc;
    platform::MemFile* pFile = nullptr;
    ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_ENTER, pControl.get(), &pFile));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
    // Existing interviews need the update password, and until it is given no update is allowed.
    EXPECT_TRUE(doc.NeedsUpdatePassword());
    EXPECT_FALSE(doc.IsUpdateAllowed());
    const qsizetype length = pFile->Data().size();
    m_prompt.Reset();
    // Deleting is refused with a single message.
    EXPECT_FALSE(doc.SetDeleted(true));
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Unable to modify values.") });
    Key(doc, 3);
    // Leaving the changed interview is refused and the file length does not change.
    EXPECT_FALSE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    EXPECT_EQ(pFile->Data().size(), length);
    EXPECT_FALSE(doc.VerifyUpdatePassword(QStringLiteral("wrong password")));
    // The plain text is checked against the stored hash; the wrong text above was refused.
    ASSERT_TRUE(doc.VerifyUpdatePassword(QStringLiteral("update password")));
    EXPECT_TRUE(doc.IsUpdateAllowed());
    // Now the held changes are written on leaving.
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    EXPECT_TRUE(doc.IsNewInterview());
    EXPECT_FALSE(doc.NeedsUpdatePassword()); // new interviews need none
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
    // The values keyed before the password was given are the ones now stored.
    ExpectKeyed(doc, 3);
    ASSERT_TRUE(doc.SetDeleted(true));
}

// Changes to an existing interview given up without its update password: the move
// on writes nothing and the interview reads back as it was; on a new interview
// giving up changes does nothing, since new interviews need no password.
TEST_F(PelDocTest, DiscardedChangesLeaveTheStoredInterview)
{
    auto pControl = MakeDict(5000, kVars, 0, {}, HashOf(QStringLiteral("update password")));
    const QByteArray bytes = MakeFile(*pControl, { INTSTATUS_CODE3 });
    CPelDoc doc;
    platform::MemFile* pFile = nullptr;
    ASSERT_TRUE(OpenMem(doc, bytes, PELMODE_ENTER, pControl.get(), &pFile));
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
    const QByteArray before = pFile->Data();
    Key(doc, 3);
    // Drops the keyed changes, so leaving writes nothing and the bytes stay identical.
    doc.DiscardChanges();
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_NEXT));
    EXPECT_EQ(pFile->Data(), before);
    ASSERT_TRUE(doc.IsNewInterview());
    Key(doc, 4);
    doc.DiscardChanges();
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_FIRST));
    // The new interview was still written, so the count is 2, and the first reads back as it was
    // stored.
    EXPECT_EQ(doc.GetIntCount(), 2u);
    ExpectKeyed(doc, 0);
    ASSERT_TRUE(doc.GoToInterview(ID_INTERVIEW_LAST));
    ExpectKeyed(doc, 4);
}

TEST_F(PelDocTest, DamagedFilesNeverCrash)
{
    auto pControl = MakeDict(5000);
    const QByteArray good = MakeFile(*pControl, { INTSTATUS_CODE3, INTSTATUS_CODE4 });
    std::vector<QByteArray> variants;
    // Truncations every 61 bytes, starting with an empty file.
    for (qsizetype cut = 0; cut < good.size(); cut += 61)
        variants.push_back(good.left(cut));
    // Every 97 bytes: one copy with that byte XORed with 0xA5, and, where four bytes fit, another
    // with a large 32-bit value written there.
    for (qsizetype at = 0; at < good.size(); at += 97) {
        QByteArray flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
        variants.push_back(flipped);
        QByteArray big = good;
        if (at + 4 <= big.size()) {
            platform::le::Put32(big.data(), static_cast<std::size_t>(at), 0x7FFFFFF0u);
            variants.push_back(big);
        }
    }
    // Variants take the three modes in turn by their index.
    const int modes[] = { PELMODE_ENTER, PELMODE_VERIFY, PELMODE_BROWSE };
    for (std::size_t v = 0; v < variants.size(); ++v) {
        CPelDoc doc;
        // A damaged file that fails to open is acceptable; only a crash would fail the test.
        if (!OpenMem(doc, variants[v], modes[v % 3], pControl.get()))
            continue;
        if (doc.GoToInterview(ID_INTERVIEW_START)) {
            // At most four NEXT moves, stopping at the first that fails.
            for (int i = 0; i < 4 && doc.GoToInterview(ID_INTERVIEW_NEXT); ++i) { }
        }
        // At most eight list lines, however large a damaged count is.
        for (UINT n = 0; n < doc.GetIntCount() && n < 8; ++n)
            doc.GetInterviewTitle(n);
        doc.GetInterviewRows();
        // The result is ignored; the test passes if every variant is handled without crashing.
        doc.SaveOnClose();
    }
    SUCCEED();
}

} // namespace

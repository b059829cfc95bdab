// Tests of verify mode: differences from the first keying, forced changes and the verification log's exact
// bytes, and a paper questionnaire keyed and then verified through the engine and the data file.
#include "KetTestSupport.h"
#include "PelFaultFile.h"

#include "dataentry/PelDoc.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kettest;

namespace {

constexpr int kYes = static_cast<int>(platform::Button::Yes);
constexpr int kNo = static_cast<int>(platform::Button::No);

class KetVerifyTest : public KetFixture
{
protected:
    void OpenVerify(const std::vector<Row>& rows = { Data(kQ1) })
    {
        Open(rows, KETMODE_VERIFY);
        ASSERT_TRUE(m_ket->OpenVerificationLog(DataPath()));
    }
};

// ---- SetValue in verify mode ----

struct ValueCase
{
    const char* name;
    UINT nVar;
    const char* first; // "" for no first keying
    const char* text;
    bool bForce;
    int nAnswer;
    int nResult;
    const char* deString;
    const char* log;
};

class KetVerifyValueTest : public KetVerifyTest, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(KetVerifyValueTest, ComparesWithTheFirstKeying)
{
    const ValueCase& c = GetParam();
    OpenVerify();
    if (*c.first)
        First(c.nVar, c.first);
    if (c.nAnswer)
        m_prompt.Answer(static_cast<platform::Button>(c.nAnswer));
    EXPECT_EQ(m_ket->SetValue(Var(c.nVar), QString::fromUtf8(c.text), c.bForce, true), c.nResult);
    EXPECT_EQ(De(c.nVar), QString::fromUtf8(c.deString));
    EXPECT_EQ(LogText(), QString::fromUtf8(c.log));
    // Only a logged change touches the interview.
    EXPECT_EQ(m_data.IsModified(), *c.log != '\0');
    // A difference is the form's to report: the engine asks nothing before it.
    if (c.nResult == KETSET_MISMATCH) {
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    }
}

const ValueCase kValueCases[] = {
    { "SameValueWritesNothing", kQ1, "1", "1", false, 0, KETSET_STORED, "1", "" },
    { "SameNumberTypedOtherwise", kAge, "7", "007", false, 0, KETSET_STORED, "7", "" },
    { "DifferenceIsAMismatch", kQ1, "1", "2", false, 0, KETSET_MISMATCH, "1", "" },
    { "ForcedChangeIsLogged", kQ1, "1", "2", true, 0, KETSET_STORED, "2",
        "1/Q1: was changed from 1 (Yes) to 2 (No)\r\n" },
    { "ForcedInvalidYes", kAge, "40", "200", true, kYes, KETSET_STORED, "200",
        "2/AGE: was changed from 40 to  the normally invalid 200\r\n" },
    { "ForcedInvalidNo", kAge, "40", "200", true, kNo, KETSET_REFUSED, "40", "" },
    { "ForcedInvalidDefaultIsNo", kAge, "40", "200", true, 0, KETSET_REFUSED, "40", "" },
    { "ForcedUnreadableRefused", kAge, "40", "abc", true, kYes, KETSET_REFUSED, "40", "" },
    { "InvalidNotForcedIsAMismatch", kAge, "40", "200", false, 0, KETSET_MISMATCH, "40", "" },
    { "UnreadableNotForcedIsAMismatch", kAge, "40", "abc", false, 0, KETSET_MISMATCH, "40", "" },
    { "ForcedSameWritesNothing", kAge, "40", "40", true, 0, KETSET_STORED, "40", "" },
    { "NothingKeyedOverAValue", kAge, "40", "", false, 0, KETSET_MISMATCH, "40", "" },
    { "NothingKeyedForcedKeepsTheValue", kAge, "40", "", true, 0, KETSET_REFUSED, "40", "" },
    { "ValueOverNothing", kAge, "", "40", false, 0, KETSET_MISMATCH, "", "" },
    { "ForcedOverNothing", kName, "", "Smith", true, 0, KETSET_STORED, "Smith",
        "3/NAME: was changed from [BLANK] to Smith\r\n" },
    { "SpecialTextGoesToSetMissing", kQ1, "1", ".r", true, 0, KETSET_STORED, ".R",
        "1/Q1: was changed from 1 (Yes) to .R\r\n" },
};

INSTANTIATE_TEST_SUITE_P(Table, KetVerifyValueTest, ::testing::ValuesIn(kValueCases),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// ---- SetMissing in verify mode ----

struct SpecialCase
{
    const char* name;
    UINT nVar;
    const char* first;
    int nSpecial;
    bool bForce;
    int nAnswer;
    int nResult;
    const char* deString;
    const char* log;
    bool bAsked;
};

class KetVerifySpecialTest : public KetVerifyTest, public ::testing::WithParamInterface<SpecialCase>
{
};

TEST_P(KetVerifySpecialTest, ComparesWithTheFirstKeying)
{
    const SpecialCase& c = GetParam();
    OpenVerify();
    First(c.nVar, c.first);
    if (c.nAnswer)
        m_prompt.Answer(static_cast<platform::Button>(c.nAnswer));
    EXPECT_EQ(m_ket->SetMissing(Var(c.nVar), c.nSpecial, c.bForce), c.nResult);
    EXPECT_EQ(De(c.nVar), QString::fromUtf8(c.deString));
    EXPECT_EQ(LogText(), QString::fromUtf8(c.log));
    ASSERT_EQ(m_prompt.Log().size(), c.bAsked ? 1 : 0);
    if (c.bAsked) {
        EXPECT_EQ(m_prompt.Log()[0].text, QString::fromLatin1(MSG_KET_FORCE_INVALID));
    }
}

const SpecialCase kSpecialCases[] = {
    { "SameDontKnow", kQ1, ".D", KETSPEC_DONT_KNOW, false, 0, KETSET_STORED, ".D", "", false },
    { "MissingOnMissing", kQ1, ".", KETSPEC_MISSING, false, 0, KETSET_STORED, ".", "", false },
    { "DifferentIsAMismatch", kQ1, "1", KETSPEC_DONT_KNOW, false, 0, KETSET_MISMATCH, "1", "", false },
    { "OtherSpecialIsAMismatch", kQ1, ".D", KETSPEC_REFUSED, false, 0, KETSET_MISMATCH, ".D", "", false },
    { "ForcedIsLogged", kQ1, "1", KETSPEC_DONT_KNOW, true, 0, KETSET_STORED, ".D",
        "1/Q1: was changed from 1 (Yes) to .D\r\n", false },
    { "ForcedMissing", kQ1, "1", KETSPEC_MISSING, true, 0, KETSET_STORED, ".",
        "1/Q1: was changed from 1 (Yes) to missing\r\n", false },
    { "NotAllowedYes", kF1, "5", KETSPEC_DONT_KNOW, true, kYes, KETSET_STORED, ".D",
        "F1/F1: was changed from 5 to  the normally invalid .D\r\n", true },
    { "NotAllowedNo", kF1, "5", KETSPEC_DONT_KNOW, true, kNo, KETSET_REFUSED, "5", "", true },
};

INSTANTIATE_TEST_SUITE_P(Table, KetVerifySpecialTest, ::testing::ValuesIn(kSpecialCases),
    [](const ::testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

// ---- The log file ----

struct PathCase
{
    const char* data;
    const char* log;
};

class KetLogPathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(KetLogPathTest, ReplacesTheExtension)
{
    EXPECT_EQ(CKetLog::PathFor(QString::fromUtf8(GetParam().data)), QString::fromUtf8(GetParam().log));
}

const PathCase kPathCases[] = {
    { "/data/Health.PEL", "/data/Health.log" },
    { "/data/Health.pel", "/data/Health.log" },
    { "/data/Wave.2.PEL", "/data/Wave.2.log" },
    { "/data.v1/Health", "/data.v1/Health.log" },
    { "Health.PEL", "Health.log" },
};

INSTANTIATE_TEST_SUITE_P(Table, KetLogPathTest, ::testing::ValuesIn(kPathCases));

TEST_F(KetVerifyTest, NewLogHoldsTheByteOrderMarkAndTheLine)
{
    OpenVerify();
    First(kF1, "5");
    ASSERT_EQ(m_ket->SetValue(Var(kF1), QStringLiteral("6"), true, true), KETSET_STORED);
    // "F1/F1: was changed from 5 to 6" CR LF in UTF-16LE after FF FE.
    EXPECT_EQ(vektest::Dump(LogBytes()),
        vektest::Dump(vektest::Hex("FF FE"
                                   "46 00 31 00 2F 00 46 00 31 00 3A 00 20 00 77 00 61 00 73 00 20 00"
                                   "63 00 68 00 61 00 6E 00 67 00 65 00 64 00 20 00 66 00 72 00 6F 00"
                                   "6D 00 20 00 35 00 20 00 74 00 6F 00 20 00 36 00 0D 00 0A 00")));
}

TEST_F(KetVerifyTest, LaterRunsAppendWithoutASecondMark)
{
    OpenVerify();
    First(kF1, "5");
    ASSERT_EQ(m_ket->SetValue(Var(kF1), QStringLiteral("6"), true, true), KETSET_STORED);
    m_ket->CloseVerificationLog();
    const QByteArray first = LogBytes();

    Open({ Data(kQ1) }, KETMODE_VERIFY);
    ASSERT_TRUE(m_ket->OpenVerificationLog(DataPath()));
    ASSERT_EQ(m_ket->SetValue(Var(kF1), QStringLiteral("7"), true, true), KETSET_STORED);
    const QByteArray all = LogBytes();
    EXPECT_TRUE(all.startsWith(first));
    EXPECT_EQ(all.mid(first.size()),
        QByteArray("F\0"
                   "1\0/\0F\0"
                   "1\0:\0 \0w\0a\0s\0 \0c\0h\0a\0n\0g\0e\0d\0 \0f\0r\0o\0m\0 \0"
                   "6\0 \0t\0o\0 \0"
                   "7\0\r\0\n\0",
            64));
}

TEST_F(KetVerifyTest, EmptyExistingLogGetsTheMark)
{
    QFile f(LogPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    CKetLog log;
    ASSERT_TRUE(log.Open(DataPath()));
    log.Close();
    EXPECT_EQ(LogBytes(), vektest::Hex("FF FE"));
}

TEST_F(KetVerifyTest, NewLogIsReadableByItsOwnerOnly)
{
    CKetLog log;
    ASSERT_TRUE(log.Open(DataPath()));
    const QFileInfo info(LogPath());
    EXPECT_TRUE(info.permission(QFileDevice::ReadOwner));
    EXPECT_TRUE(info.permission(QFileDevice::WriteOwner));
    EXPECT_FALSE(info.permission(QFileDevice::ReadGroup));
    EXPECT_FALSE(info.permission(QFileDevice::ReadOther));
}

TEST_F(KetVerifyTest, LogThatCannotOpenIsReported)
{
    Open({ Data(kQ1) }, KETMODE_VERIFY);
    const QString data = m_dir.filePath(QStringLiteral("missing/Paper.PEL"));
    EXPECT_FALSE(m_ket->OpenVerificationLog(data));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral("Unable to open verification log %1.")
            .arg(m_dir.filePath(QStringLiteral("missing/Paper.log"))));
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Warning);
}

TEST_F(KetVerifyTest, ChangeThatCannotBeLoggedIsNotMade)
{
    Open({ Data(kQ1) }, KETMODE_VERIFY); // no log open
    First(kQ1, "1");
    EXPECT_EQ(m_ket->SetValue(Var(kQ1), QStringLiteral("2"), true, true), KETSET_REFUSED);
    EXPECT_EQ(m_ket->SetMissing(Var(kQ1), KETSPEC_REFUSED, true), KETSET_REFUSED);
    EXPECT_EQ(De(kQ1), QStringLiteral("1"));
    EXPECT_FALSE(m_data.IsModified());
    ASSERT_EQ(m_prompt.Log().size(), 2);
    EXPECT_TRUE(m_prompt.Log()[0].text.startsWith(QStringLiteral("Unable to write to the verification log")));
}

TEST_F(KetVerifyTest, ReadProtectedVersionLogsNoValues)
{
    OpenVerify();
    tagQVERSION version = m_dict.GetVersion();
    version.wPlatform |= QPLATFORM_PASSWORD;
    m_dict.SetVersion(version);
    const BYTE word[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE(m_dict.m_Password.Initialize(word, 4, nullptr, 0, 0));
    First(kAge, "40");
    ASSERT_EQ(m_ket->SetValue(Var(kAge), QStringLiteral("41"), true, true), KETSET_STORED);
    ASSERT_EQ(m_ket->SetMissing(Var(kQ1), KETSPEC_MISSING, true), KETSET_STORED);
    EXPECT_EQ(LogText(), QStringLiteral("2/AGE: was changed\r\n1/Q1: was changed\r\n"));
}

TEST_F(KetVerifyTest, IgnoredEditCheckIsLogged)
{
    OpenVerify({ Data(kF1), Data(kF2), Edit(1, Equals("F1", kF1, 1), "Too big"), Data(kF3) });
    First(kF1, "1");
    m_prompt.Answer(platform::Button::Ignore);
    m_ket->SetCurrentRecord(1);
    m_ket->SetCurrentVar(static_cast<int>(kF2));
    EXPECT_EQ(m_ket->RunChecks(), 2);
    EXPECT_EQ(LogText(), QStringLiteral("After F2/F2: edit check ignored\r\n"));
}

TEST_F(KetVerifyTest, JumpOverTheFirstKeyersValueIsLogged)
{
    CZecGlobalItems global = DefaultGlobal();
    global.m_bReplaceWithSkipCode = 1;
    Open({ Data(kQ1, { 3, 3, 3, 3, 3 }), Data(kF1), Data(kF2), Data(kF3) }, KETMODE_VERIFY, global);
    ASSERT_TRUE(m_ket->OpenVerificationLog(DataPath()));
    First(kF1, "12");
    First(kQ1, "1");
    EXPECT_EQ(m_ket->RunChecks(), 3);
    EXPECT_TRUE(Var(kF1)->IsSkipped());
    EXPECT_TRUE(Var(kF2)->IsSkipped()); // had nothing: no line
    EXPECT_EQ(LogText(), QStringLiteral("F1/F1: was changed from 12 to .S\r\n"));
}

// ---- A paper questionnaire keyed, then verified with two differences ----

class KetPaperTest : public KetFixture
{
protected:
    // ID, Q1 (No jumps over AGE), AGE, an edit check on AGE, NAME, an automatic value.
    std::vector<Row> Questionnaire()
    {
        return { Data(kId), Data(kQ1, { 1, 1, 1, 2, 1 }), Data(kAge),
            Edit(1, Equals("AGE", kAge, 99), "Sure?"), Data(kName), Auto(kCalc, 6, "paper") };
    }

    struct Session
    {
        CKetInt ket;
        CFaultPelDoc pel; // without a plan, the plain document
        FakeForm form;
    };

    // With bInMemory the data file is read into memory and written there only.
    // nFirstField: the field at which the walk from the first row stops.
    void Start(Session& s, int nMode, bool bInMemory = false, int nFirstField = 0)
    {
        ASSERT_TRUE(s.ket.OpenControlFile(m_dir.filePath(QStringLiteral("Paper.KET"))));
        if (bInMemory)
            ASSERT_TRUE(s.pel.OpenDataFileOn(
                std::make_unique<platform::MemFile>(vektest::ReadFile(DataPath()), DataPath()), nMode,
                &s.ket.GetDict()));
        else
            ASSERT_TRUE(s.pel.OpenDataFile(DataPath(), nMode, &s.ket.GetDict()));
        ASSERT_TRUE(s.pel.GoToInterview(ID_INTERVIEW_START));
        s.ket.SetDataDoc(&s.pel);
        s.ket.SetBeep([this] { ++m_nBeeps; });
        ASSERT_TRUE(s.ket.BuildForm(&s.form));
        s.ket.SetStatus();
        ASSERT_EQ(s.ket.RunChecksFrom(0), nFirstField);
    }

    // Keys a field of the current question; a mismatch is keyed again, as the form does.
    int Key(Session& s, UINT nVar, const char* text)
    {
        CVekVar* pVar = s.ket.GetVarInfo(nVar);
        s.ket.SetCurrentVar(static_cast<int>(nVar));
        int nResult = s.ket.SetValue(pVar, QString::fromUtf8(text), false, true);
        if (nResult == KETSET_MISMATCH)
            nResult = s.ket.SetValue(pVar, QString::fromUtf8(text), true, true);
        EXPECT_EQ(nResult, KETSET_STORED) << text;
        return s.ket.RunChecks();
    }
};

TEST_F(KetPaperTest, KeyedThenVerifiedWithTwoDifferences)
{
    ASSERT_TRUE(
        WriteControlFile(m_dir.filePath(QStringLiteral("Paper.KET")), Questionnaire(), DefaultGlobal()));
    {
        Session s;
        Start(s, KETMODE_ENTER);
        EXPECT_EQ(Key(s, kId, "17"), 1);
        EXPECT_EQ(Key(s, kQ1, "1"), 2);
        EXPECT_EQ(Key(s, kAge, "40"), 3);
        EXPECT_EQ(Key(s, kName, "Smith"), 4); // complete
        EXPECT_EQ(s.ket.GetState(), KETSTATE_ENTERED);
        s.ket.StoreStatus();
        ASSERT_TRUE(s.pel.SaveOnClose());
    }
    {
        Session s;
        Start(s, KETMODE_VERIFY);
        ASSERT_TRUE(s.ket.OpenVerificationLog(DataPath()));
        ASSERT_TRUE(s.ket.LogVerifying(QStringLiteral("17")));
        EXPECT_EQ(Key(s, kId, "17"), 1);
        EXPECT_EQ(Key(s, kQ1, "1"), 2);
        EXPECT_EQ(Key(s, kAge, "41"), 3);
        EXPECT_EQ(Key(s, kName, "Smyth"), 4);
        EXPECT_EQ(s.ket.GetState(), KETSTATE_VERIFIED);
        s.ket.StoreStatus();
        ASSERT_TRUE(s.pel.SaveOnClose());
        s.ket.CloseVerificationLog();
    }
    EXPECT_EQ(LogText(),
        QStringLiteral("Verifying 17\r\n2/AGE: was changed from 40 to 41\r\n3/NAME: was changed from Smith "
                       "to Smyth\r\n"));
    EXPECT_TRUE(LogBytes().startsWith(vektest::Hex("FF FE")));
    {
        Session s;
        Start(s, KETMODE_BROWSE);
        EXPECT_EQ(s.pel.GetStatus(), 8u);
        EXPECT_EQ(s.ket.GetVarInfo(kId)->GetDeString(), QStringLiteral("17"));
        EXPECT_EQ(s.ket.GetVarInfo(kQ1)->GetDeString(), QStringLiteral("1"));
        EXPECT_EQ(s.ket.GetVarInfo(kAge)->GetDeString(), QStringLiteral("41"));
        EXPECT_EQ(s.ket.GetVarInfo(kName)->GetDeString(), QStringLiteral("Smyth"));
        EXPECT_EQ(s.ket.GetVarInfo(kCalc)->GetDisp(), QStringLiteral("paper"));
    }
    EXPECT_EQ(m_nBeeps, 0);
}

// Verification stopped part way resumes where the second keying stopped, not where
// the first keying ended: the fields between were never keyed twice.
TEST_F(KetPaperTest, PartlyVerifiedInterviewResumesWhereVerificationStopped)
{
    ASSERT_TRUE(
        WriteControlFile(m_dir.filePath(QStringLiteral("Paper.KET")), Questionnaire(), DefaultGlobal()));
    {
        Session s;
        Start(s, KETMODE_ENTER);
        EXPECT_EQ(Key(s, kId, "17"), 1);
        EXPECT_EQ(Key(s, kQ1, "1"), 2);
        EXPECT_EQ(Key(s, kAge, "40"), 3);
        EXPECT_EQ(Key(s, kName, "Smith"), 4);
        s.ket.StoreStatus();
        ASSERT_TRUE(s.pel.SaveOnClose());
    }
    {
        // Nothing verified yet: opening and leaving changes nothing.
        Session s;
        Start(s, KETMODE_VERIFY);
        EXPECT_EQ(s.pel.GetResumeRecord(), 0u);
        s.ket.StoreStatus();
        EXPECT_FALSE(s.pel.GetRecord()->IsModified());
    }
    {
        Session s;
        Start(s, KETMODE_VERIFY);
        EXPECT_EQ(Key(s, kId, "17"), 1);
        EXPECT_EQ(Key(s, kQ1, "1"), 2); // on AGE (row 2) when the operator stops
        EXPECT_EQ(s.ket.GetState(), KETSTATE_PART_VERIFIED);
        EXPECT_EQ(s.ket.GetVerifiedRecord(), 2u);
        s.ket.StoreStatus();
        ASSERT_TRUE(s.pel.SaveOnClose());
    }
    {
        Session s;
        Start(s, KETMODE_VERIFY);
        EXPECT_EQ(s.pel.GetStatus(), 4u);
        EXPECT_EQ(s.pel.GetResumeRecord(), 2u);
        EXPECT_EQ(s.ket.GetVerifiedRecord(), 2u);
        // Going on from there, the rest of the form is verified and the interview completes.
        EXPECT_EQ(s.ket.RunChecksFrom(s.pel.GetResumeRecord()), 2);
        EXPECT_EQ(Key(s, kAge, "40"), 3);
        EXPECT_EQ(Key(s, kName, "Smith"), 4);
        EXPECT_EQ(s.ket.GetState(), KETSTATE_VERIFIED);
        s.ket.StoreStatus();
        ASSERT_TRUE(s.pel.SaveOnClose());
    }
    Session s;
    Start(s, KETMODE_BROWSE);
    EXPECT_EQ(s.pel.GetStatus(), 8u);
    EXPECT_EQ(s.pel.GetRecord()->m_nLastElem, 4u);
}

// ---- What the walk at the start of a new interview computes ----

struct StartCase
{
    const char* name;
    std::vector<Row> (*rows)();
    bool bKey; // the operator keys the identifier
};

class KetNewInterviewTest : public KetPaperTest, public ::testing::WithParamInterface<StartCase>
{
};

// Automatic values and jumps before the first question are computed as each new
// interview starts. They are not an interview of their own: a new interview the
// operator leaves without keying anything is not written, and one keyed is written
// with them.
TEST_P(KetNewInterviewTest, StartsWithoutWritingAnInterviewOfItsOwn)
{
    const StartCase& c = GetParam();
    ASSERT_TRUE(WriteControlFile(m_dir.filePath(QStringLiteral("Paper.KET")), c.rows(), DefaultGlobal()));
    const qint64 llEmpty = [&] {
        Session s;
        Start(s, KETMODE_ENTER, false, 1);
        if (c.bKey) {
            EXPECT_EQ(Key(s, kId, "17"), 2);
        }
        s.ket.StoreStatus();
        EXPECT_TRUE(s.pel.SaveOnClose());
        return QFileInfo(DataPath()).size();
    }();
    {
        // Opened and left at once, as an operator who only looks does.
        Session s;
        Start(s, KETMODE_ENTER, false, 1);
        s.ket.StoreStatus();
        ASSERT_TRUE(s.pel.SaveInterview());
    }
    EXPECT_EQ(QFileInfo(DataPath()).size(), llEmpty);
    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(DataPath(), PELMODE_BROWSE, nullptr));
    ASSERT_EQ(pel.GetIntCount(), c.bKey ? 1u : 0u);
    if (!c.bKey)
        return;
    ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
    CVekVersDict* pDict = pel.GetDictInUse();
    EXPECT_EQ(pDict->GetVarInfo(kId)->GetDeString(), QStringLiteral("17"));
    EXPECT_EQ(pDict->GetVarInfo(kCalc)->GetDisp(), QStringLiteral("paper"));
    EXPECT_TRUE(pDict->GetVarInfo(kF1)->IsSkipped());
}

// An automatic value, then a skip without a condition over F1, before the first question.
std::vector<Row> ComputedFirst()
{
    return { Auto(kCalc, 6, "paper"), Skip(2, CExpr()), Data(kF1), Data(kId), Data(kQ1) };
}

const StartCase kStartCases[] = {
    { "NothingKeyed", &ComputedFirst, false },
    { "IdentifierKeyed", &ComputedFirst, true },
};

INSTANTIATE_TEST_SUITE_P(Table, KetNewInterviewTest, ::testing::ValuesIn(kStartCases),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// ---- The log names only changes the data file holds ----

class KetLogFollowsTheFileTest : public KetPaperTest
{
protected:
    // Interview 17 keyed once (AGE 40, NAME Smith), and the file closed.
    void KeyFirst()
    {
        ASSERT_TRUE(
            WriteControlFile(m_dir.filePath(QStringLiteral("Paper.KET")), Questionnaire(), DefaultGlobal()));
        Session s;
        Start(s, KETMODE_ENTER);
        KeyAll(s, "40");
        s.ket.StoreStatus();
        ASSERT_TRUE(s.pel.SaveOnClose());
    }

    // Verifies interview 17 up to its end, keying AGE as given; the log is open.
    void Verify(Session& s, const char* age, bool bInMemory = false)
    {
        Start(s, KETMODE_VERIFY, bInMemory);
        ASSERT_TRUE(s.ket.OpenVerificationLog(DataPath()));
        ASSERT_TRUE(s.ket.LogVerifying(QStringLiteral("17")));
        KeyAll(s, age);
        s.ket.StoreStatus();
    }

    void KeyAll(Session& s, const char* age)
    {
        const std::pair<UINT, const char*> fields[]
            = { { kId, "17" }, { kQ1, "1" }, { kAge, age }, { kName, "Smith" } };
        for (const auto& [nVar, text] : fields)
            Key(s, nVar, text);
    }

    // AGE of interview 17 as the data file holds it, read as any reader reads it.
    QString AgeInTheFile()
    {
        CPelDoc pel;
        if (!pel.OpenDataFile(DataPath(), PELMODE_BROWSE, nullptr) || !pel.GoToInterview(ID_INTERVIEW_START))
            return QStringLiteral("(unreadable)");
        return pel.GetDictInUse()->GetVarInfo(kAge)->GetDeString();
    }
};

enum class Ending {
    Left, // the program ends on the interview (killed)
    Stored, // the file is closed
    EndBlocksFailed, // the interview is written, its end blocks are not; then the program ends
    EndBlocksFailedThenClosed, // the same, then the file is closed
    Discarded, // the changes are given up, then the file is closed
};

struct EndingCase
{
    const char* name;
    Ending ending;
    const char* age; // in the file afterwards
    bool bLogged;
};

class KetLogEndingTest : public KetLogFollowsTheFileTest, public ::testing::WithParamInterface<EndingCase>
{
};

TEST_P(KetLogEndingTest, AChangesLineWaitsUntilTheFileHoldsTheChange)
{
    const EndingCase& c = GetParam();
    KeyFirst();
    const QString line = QStringLiteral("2/AGE: was changed from 40 to 41\r\n");
    {
        Session s;
        if (c.ending == Ending::EndBlocksFailed || c.ending == Ending::EndBlocksFailedThenClosed)
            s.pel.SetPlan({ FaultPlan::Action::Fail, -1, { 0xB104 }, 0 });
        Verify(s, "41");
        EXPECT_EQ(LogText(), QStringLiteral("Verifying 17\r\n"));
        switch (c.ending) {
        case Ending::Left:
            break;
        case Ending::Stored:
            ASSERT_TRUE(s.pel.SaveOnClose());
            break;
        case Ending::EndBlocksFailed:
            ASSERT_FALSE(s.pel.SaveInterview());
            break;
        case Ending::EndBlocksFailedThenClosed:
            ASSERT_FALSE(s.pel.SaveInterview());
            EXPECT_EQ(LogText(), QStringLiteral("Verifying 17\r\n"));
            ASSERT_TRUE(s.pel.SaveOnClose());
            break;
        case Ending::Discarded:
            s.pel.DiscardChanges();
            ASSERT_TRUE(s.pel.SaveOnClose());
            break;
        }
    }
    EXPECT_EQ(LogText(), QStringLiteral("Verifying 17\r\n") + (c.bLogged ? line : QString()));
    EXPECT_EQ(AgeInTheFile(), QString::fromLatin1(c.age));
}

// A write of the end blocks that fails leaves the interview's blocks in the file,
// where the next open finds them: the change is there without its line. That is
// the one way the two may part, and the line never comes without the change.
const EndingCase kEndingCases[] = {
    { "Left", Ending::Left, "40", false },
    { "Stored", Ending::Stored, "41", true },
    { "EndBlocksFailed", Ending::EndBlocksFailed, "41", false },
    { "EndBlocksFailedThenClosed", Ending::EndBlocksFailedThenClosed, "41", true },
    { "Discarded", Ending::Discarded, "40", false },
};

INSTANTIATE_TEST_SUITE_P(Table, KetLogEndingTest, ::testing::ValuesIn(kEndingCases),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST_F(KetLogFollowsTheFileTest, LinesKeepTheirOrderBehindAWaitingChange)
{
    KeyFirst();
    Session s;
    m_prompt.Answer(platform::Button::Ignore); // the edit check on AGE 99
    Verify(s, "99");
    EXPECT_EQ(LogText(), QStringLiteral("Verifying 17\r\n"));
    ASSERT_TRUE(s.pel.SaveOnClose());
    EXPECT_EQ(LogText(),
        QStringLiteral(
            "Verifying 17\r\n2/AGE: was changed from 40 to 99\r\nAfter 2/AGE: edit check ignored\r\n"));
}

TEST_F(KetLogFollowsTheFileTest, ALineTheLogCannotTakeIsKeptWholeForTheNextStore)
{
    KeyFirst();
    Session s;
    // The data file goes to memory, so that only the log meets the size limit.
    Verify(s, "41", true);
    const QByteArray before = LogBytes();
    {
        // Room for a few bytes of the line only.
        vektest::FileSizeLimit limit(before.size() + 5);
        ASSERT_TRUE(limit.IsSet());
        m_prompt.Reset();
        ASSERT_TRUE(s.pel.SaveInterview());
    }
    EXPECT_EQ(LogBytes(), before);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_KET_LOG_BEHIND).arg(LogPath()) });
    ASSERT_TRUE(s.pel.SaveOnClose());
    EXPECT_EQ(LogText(), QStringLiteral("Verifying 17\r\n2/AGE: was changed from 40 to 41\r\n"));
}

} // namespace

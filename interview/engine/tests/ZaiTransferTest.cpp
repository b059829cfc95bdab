// Tests of questionnaire chaining: saved responses taken out of one interview and put into the next, and the
// launch of the destination control file.
#include "interview/engine/tests/ZaiTestSupport.h"

#include "interview/engine/ArnDoc.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Strings.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Response types of questions, as the builder stores them in the code field.
constexpr UINT kRespPickOne = 3;
constexpr UINT kRespDate = 5;
constexpr UINT kRespNumber = 9;
constexpr UINT kRespText = 11;

// Reaches the loop's position, which only the loop moves otherwise.
class TransferInt : public CZaiInt
{
public:
    using CZaiInt::CZaiInt;
    // Writes the loop position directly, so a test can place the loop at or before the end of its
    // items without running them. The launch tests show that LaunchQuestionnaire finishes the
    // interview or leaves it open depending on this position.
    void SetCurrent(int n) { m_nCurrent = n; }
};

// Adds a variable of the given response type and records that type in m_nAutoKind, where
// SavedTypeCode later reads it as the saved type code. lMin and lMax apply only to non-text
// variables. Returns the builder's index of the new variable.
int AddTyped(zaitest::ControlBuilder& b, const QString& strName, UINT nType, LONG lMin = 0, LONG lMax = 99)
{
    int n = -1;
    // Text is the only type built without a range. Any other type, the date included, becomes a
    // number variable.
    if (nType == kRespText) {
        n = b.AddText(strName);
    } else {
        n = b.AddNumber(strName, lMin, lMax);
        // A date keeps the number range and only has its dictionary type switched to VARTYPE_DATE.
        if (nType == kRespDate)
            b.Var(n)->m_iType = VARTYPE_DATE;
    }
    // This is set after both branches, so a date variable still carries kind 5 and a text variable
    // carries kind 11.
    b.Var(n)->m_nAutoKind = nType;
    return n;
}

// Fakes a number answer without running the question. Value, range, display text and VAL_SET
// together make a set response. The ASSERT_NE returns only from this helper, so the calling test
// keeps running after a null slot.
void SetNumber(CZaiInt& in, int nVar, LONG lValue, const QString& strDisp)
{
    CVekValue* pValue = in.GetIntData().GetVarData(static_cast<UINT>(nVar));
    ASSERT_NE(pValue, nullptr);
    pValue->m_lData = lValue;
    // A range whose ends are both lValue, with divisor 1, is what GetSavedResponse copies into
    // GetMin and GetMax. The first test checks this with 42 and 42.
    pValue->SetRange(lValue, lValue, 1);
    pValue->m_strDisp = strDisp;
    pValue->m_wFlags = VAL_SET;
}

// A text answer needs only the display string and VAL_SET. m_lData and the range keep whatever
// they held.
void SetText(CZaiInt& in, int nVar, const QString& strDisp)
{
    CVekValue* pValue = in.GetIntData().GetVarData(static_cast<UINT>(nVar));
    ASSERT_NE(pValue, nullptr);
    pValue->m_strDisp = strDisp;
    pValue->m_wFlags = VAL_SET;
}

// Each test gets a fresh temporary tree with admin, admin/sub, data and outside folders. The
// profile's Admin Path points at admin, the folder that launched control files must stay inside.
class ZaiTransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("admin/sub")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("data")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("outside")));
        m_admin = m_dir.filePath(QStringLiteral("admin"));
        // The profile entry is state shared across tests. TearDown removes it, so a test that
        // rewrites it, as EmptyAdminPathMeansTheWorkingFolder does, leaves nothing behind.
        ASSERT_TRUE(platform::Profile::WriteString(
            QStringLiteral("File Settings"), QStringLiteral("Admin Path"), m_admin));
    }
    void TearDown() override
    {
        platform::Profile::RemoveKey(QStringLiteral("File Settings"), QStringLiteral("Admin Path"));
    }

    // Writes the control file "<admin>/<name>.MUR" and opens a new interview on
    // it with its data file in the data folder.
    std::unique_ptr<TransferInt> Open(zaitest::ControlBuilder& b, const QString& strName)
    {
        // Write returns the base path without the extension, and OpenInterview takes the base and
        // the extension separately.
        const QString strBase = b.Write(m_admin, strName);
        // Every interview uses the fixture's host, so screens and transfer records from any
        // interview collect in m_host.
        auto p = std::make_unique<TransferInt>(&m_host, m_clock.Make());
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot sit in a function that
        // returns a value. A failed open still hands back the interview.
        EXPECT_TRUE(p->OpenInterview(strBase, QStringLiteral(".MUR"), DataBase(strName), false));
        return p;
    }
    QString DataBase(const QString& strName) const
    {
        // This is the data file base for a name, without the .ARN extension that ReadBack appends.
        return m_dir.filePath(QStringLiteral("data/") + strName);
    }

    // The values of the interview left pending in a data file, read as a resume
    // reads them, from a copy so the interview under test is left alone.
    void ReadBack(const QString& strName, std::vector<CVekValue>& values)
    {
        // The copy lives in its own temporary folder, which is removed when copyDir leaves scope
        // at the end of ReadBack.
        QTemporaryDir copyDir;
        ASSERT_TRUE(copyDir.isValid());
        const QString strCopy = copyDir.filePath(strName);
        // Only the .ARN file is copied, under the same base name, so the copy opens the way the
        // original would.
        ASSERT_TRUE(
            QFile::copy(DataBase(strName) + QStringLiteral(".ARN"), strCopy + QStringLiteral(".ARN")));
        const QString strControl = QDir(m_admin).filePath(strName);
        // A separate control document supplies the dictionary, and the dictionary's size fixes how
        // many values come back.
        CZicDoc control;
        ASSERT_TRUE(control.OnOpenDocument(strControl + QStringLiteral(".MUR"), true));
        CVekIntData data;
        CArnDoc doc;
        ASSERT_TRUE(doc.OpenDataFile(strCopy, false));
        // The copy must open as a recovered file, one holding a pending interview.
        // PrepareInterview then loads its values into data through the control dictionary.
        ASSERT_TRUE(doc.IsRecovered());
        ASSERT_TRUE(doc.PrepareInterview(strControl, true, false, &control.GetDict(), &data));
        // A slot with no value comes back as a default CVekValue. This keeps one entry per
        // dictionary variable, so values[i] belongs to variable i.
        for (UINT i = 0; i < control.GetDict().GetSize(); ++i) {
            const CVekValue* pValue = data.GetVarData(i);
            values.push_back(pValue ? *pValue : CVekValue());
        }
        // The file is closed and the dictionary's values are set to null before doc, data and
        // control are destroyed at the end of the function.
        doc.CloseFile();
        control.GetDict().SetValues(nullptr);
    }

    // Only prompts shown with the warning icon count, in the order they were shown. Launch errors
    // shown with the stop icon never appear here.
    std::vector<QString> Warnings() const
    {
        std::vector<QString> out;
        for (const auto& asked : m_prompt.Log()) {
            if (asked.icon == platform::Icon::Warning)
                out.push_back(asked.text);
        }
        return out;
    }

    // m_dir owns the whole tree and removes it with the fixture. m_scope is declared after
    // m_prompt, so it is built after the prompt and destroyed before it, routing prompts to
    // m_prompt for the fixture's lifetime.
    QTemporaryDir m_dir;
    QString m_admin;
    zaitest::ScriptedHost m_host;
    zaitest::ManualClock m_clock;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

// ---- taking answers out ----

TEST_F(ZaiTransferTest, SavedResponseCarriesNameTypeValueAndRange)
{
    // GetSavedResponse copies the name, type code, flags, display and range of a set variable and
    // tags the response SAVED_TAG_TRANSFER.
    zaitest::ControlBuilder b;
    const int age = AddTyped(b, QStringLiteral("AGE"), kRespNumber);
    const int name = AddTyped(b, QStringLiteral("NAME"), kRespText);
    b.AddQuestion(age);
    auto src = Open(b, QStringLiteral("FIRST"));
    SetNumber(*src, age, 42, QStringLiteral("42"));
    SetText(*src, name, QStringLiteral("Ann"));

    auto pAge = src->GetSavedResponse(static_cast<UINT>(age));
    ASSERT_NE(pAge, nullptr);
    EXPECT_EQ(pAge->m_strName, QStringLiteral("AGE"));
    // 9 is kRespNumber, which AddTyped recorded in m_nAutoKind.
    EXPECT_EQ(pAge->m_nType, 9);
    EXPECT_EQ(pAge->m_nTag, SAVED_TAG_TRANSFER);
    EXPECT_EQ(pAge->m_wFlags, VAL_SET);
    EXPECT_EQ(pAge->GetDisp(), QStringLiteral("42"));
    EXPECT_EQ(pAge->GetMin(), 42);
    EXPECT_EQ(pAge->GetMax(), 42);
    // A plain number variable has no parts.
    EXPECT_EQ(pAge->GetPartCount(), 0);

    auto pName = src->GetSavedResponse(static_cast<UINT>(name));
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(pName->m_nType, 11);
    EXPECT_EQ(pName->GetDisp(), QStringLiteral("Ann"));
    // Index 99 is past the dictionary's two variables, so no response is made.
    EXPECT_EQ(src->GetSavedResponse(99), nullptr);
}

TEST_F(ZaiTransferTest, SpecialAnswerOfACodedVariableCarriesItsNumberText)
{
    zaitest::ControlBuilder b;
    const int color = b.AddCoded(QStringLiteral("COLOR"), { QStringLiteral("Red"), QStringLiteral("Blue") });
    b.Var(color)->m_nAutoKind = kRespPickOne;
    const int count = AddTyped(b, QStringLiteral("COUNT"), kRespNumber);
    b.AddQuestion(color);
    auto src = Open(b, QStringLiteral("FIRST"));
    // Both variables get the same don't-know answer, so only their kinds differ.
    for (int n : { color, count }) {
        CVekValue* pValue = src->GetIntData().GetVarData(static_cast<UINT>(n));
        pValue->m_wFlags = VAL_SET | VAL_DK;
        // 8 is the special answer's code in this test. SetRange keeps the range in step with it.
        pValue->m_lData = 8;
        pValue->SetRange(8, 8, 1);
        pValue->m_strDisp = QStringLiteral("Don't know");
    }
    // A pick-one answer of don't know travels as its code; a number keeps its text.
    EXPECT_EQ(src->GetSavedResponse(static_cast<UINT>(color))->GetDisp(), QStringLiteral("8"));
    EXPECT_EQ(src->GetSavedResponse(static_cast<UINT>(count))->GetDisp(), QStringLiteral("Don't know"));
}

// SavedTypeCode maps the kind of an automatic numeric variable to 9 or 11, following the table
// below. A question without the automatic flag gives back its kind, as the date kind 5 does.
TEST_F(ZaiTransferTest, AutomaticVariablesAreTypedNumberOrTextByKind)
{
    struct Row
    {
        UINT nKind;
        int nType;
    };
    for (const Row& row : { Row { 0, 11 }, Row { 2, 9 }, Row { 3, 11 }, Row { 5, 11 }, Row { 7, 9 } }) {
        CVekVar var;
        var.m_iType = VARTYPE_AUTOMATIC | VARTYPE_NUMERIC;
        var.m_nAutoKind = row.nKind;
        // Streaming the kind names the failing row.
        EXPECT_EQ(SavedTypeCode(var), row.nType) << row.nKind;
    }
    CVekVar question;
    question.m_nAutoKind = 5; // a date question
    EXPECT_EQ(SavedTypeCode(question), 5);
}

TEST_F(ZaiTransferTest, CombinedDateCarriesItsParts)
{
    zaitest::ControlBuilder b;
    // VISIT is combined from month and year. Its m_Parts list their indices, and each part points
    // back to it through m_iCombo.
    const int month = AddTyped(b, QStringLiteral("VISIT_M"), kRespNumber, 1, 12);
    const int year = AddTyped(b, QStringLiteral("VISIT_Y"), kRespNumber, 1990, 2030);
    const int visit = AddTyped(b, QStringLiteral("VISIT"), kRespDate, 0, 100000);
    b.Var(visit)->m_Parts = { static_cast<UINT>(month), static_cast<UINT>(year) };
    b.Var(month)->m_iCombo = visit;
    b.Var(year)->m_iCombo = visit;
    // GROUP lists four parts. The last check shows that this is more than a saved response
    // carries.
    const int group = AddTyped(b, QStringLiteral("GROUP"), kRespNumber);
    for (int i = 0; i < 4; ++i)
        b.Var(group)->m_Parts.push_back(static_cast<UINT>(month));
    b.AddQuestion(visit);
    auto src = Open(b, QStringLiteral("FIRST"));
    SetNumber(*src, month, 3, QStringLiteral("March"));
    SetNumber(*src, year, 2024, QStringLiteral("2024"));
    // 45352 and its display text are set directly. The date's value is not derived from its parts
    // here.
    SetNumber(*src, visit, 45352, QStringLiteral("03/2024"));
    SetNumber(*src, group, 1, QStringLiteral("1"));

    auto p = src->GetSavedResponse(static_cast<UINT>(visit));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetPartCount(), 2);
    EXPECT_EQ(p->GetPartValue(0), 3);
    EXPECT_EQ(p->GetPartDisp(0), QStringLiteral("March"));
    // Each part keeps its own range, here 3 to 3 from SetNumber.
    EXPECT_EQ(p->m_Parts[0].lMin, 3);
    EXPECT_EQ(p->GetPartValue(1), 2024);
    EXPECT_EQ(p->GetPartDisp(1), QStringLiteral("2024"));
    // An index past the two parts reads as 0 rather than failing.
    EXPECT_EQ(p->GetPartValue(2), 0);

    // With flag 0x80 the parts stay behind and the display text goes.
    src->GetIntData().GetVarData(static_cast<UINT>(visit))->m_wFlags = VAL_SET | 0x80 | VAL_MISSING;
    // Each call builds a new response from the current flags, so the earlier p is replaced.
    p = src->GetSavedResponse(static_cast<UINT>(visit));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPartValue(0), 0);
    EXPECT_EQ(p->GetDisp(), QStringLiteral("03/2024"));

    // More parts than a saved response holds: nothing is carried rather than a part of it.
    EXPECT_EQ(src->GetSavedResponse(static_cast<UINT>(group)), nullptr);
}

TEST_F(ZaiTransferTest, SkippedOrUnsetVariableCarriesNothingAndShowsNothing)
{
    zaitest::ControlBuilder b;
    const int site = AddTyped(b, QStringLiteral("SITE"), kRespNumber);
    const int pet = AddTyped(b, QStringLiteral("PET"), kRespText);
    const int age = AddTyped(b, QStringLiteral("AGE"), kRespNumber);
    // SITE is the dictionary's site identifier. Being an identifier does not stop a skipped SITE
    // from being dropped.
    b.Dict().m_iSiteID = site;
    b.AddQuestion(pet);
    auto src = Open(b, QStringLiteral("FIRST"));
    SetNumber(*src, site, 7, QStringLiteral("7"));
    src->GetVarInfo(static_cast<UINT>(site))->SkipVar();
    // PET is skipped with the argument true, and the next line shows its value is marked as
    // skipped. SITE uses the default argument.
    src->GetVarInfo(static_cast<UINT>(pet))->SkipVar(true);
    ASSERT_TRUE(src->GetIntData().GetVarData(static_cast<UINT>(pet))->IsSkipped());

    EXPECT_EQ(src->GetSavedResponse(static_cast<UINT>(site)), nullptr);
    EXPECT_EQ(src->GetSavedResponse(static_cast<UINT>(pet)), nullptr);
    EXPECT_EQ(src->GetSavedResponse(static_cast<UINT>(age)), nullptr); // never set
    std::vector<std::unique_ptr<CSavedResponse>> list;
    src->GetTransferResponses(list);
    EXPECT_TRUE(list.empty());
    // No response is carried and no prompt is shown: dropping skipped or unset answers is silent.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

// GetTransferResponses lists the subject identifier tagged SAVED_TAG_ID2 first, then each
// qualifying identifier tagged SAVED_TAG_SHARED in m_QualIDs order. OTHER is set but not listed,
// so it is left out. With m_iSiteID at -1 there is no site entry.
TEST_F(ZaiTransferTest, TransferResponsesAreTheIdentifiersThenTheSharedVariables)
{
    zaitest::ControlBuilder b;
    const int subject = AddTyped(b, QStringLiteral("SUBJ"), kRespNumber, 0, 9999);
    const int q1 = AddTyped(b, QStringLiteral("HH"), kRespText);
    const int q2 = AddTyped(b, QStringLiteral("WAVE"), kRespNumber);
    const int q3 = AddTyped(b, QStringLiteral("ARM"), kRespText);
    const int other = AddTyped(b, QStringLiteral("OTHER"), kRespNumber);
    b.Dict().m_iSiteID = -1; // no site identifier
    b.Dict().m_iSubjectID = subject;
    b.Dict().m_QualIDs = { static_cast<UINT>(q1), static_cast<UINT>(q2), static_cast<UINT>(q3) };
    b.AddQuestion(other);
    auto src = Open(b, QStringLiteral("FIRST"));
    SetNumber(*src, subject, 1234, QStringLiteral("1234"));
    SetText(*src, q1, QStringLiteral("H-17"));
    SetNumber(*src, q2, 2, QStringLiteral("2"));
    SetText(*src, q3, QStringLiteral("B"));
    SetNumber(*src, other, 5, QStringLiteral("5"));

    std::vector<std::unique_ptr<CSavedResponse>> list;
    src->GetTransferResponses(list);
    // Four entries: SUBJ plus the three qualifiers.
    ASSERT_EQ(list.size(), 4u);
    const std::vector<std::pair<QString, int>> expected { { QStringLiteral("SUBJ"), SAVED_TAG_ID2 },
        { QStringLiteral("HH"), SAVED_TAG_SHARED }, { QStringLiteral("WAVE"), SAVED_TAG_SHARED },
        { QStringLiteral("ARM"), SAVED_TAG_SHARED } };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list[i]->m_strName, expected[i].first) << i;
        EXPECT_EQ(list[i]->m_nTag, expected[i].second) << i;
    }
}

// ---- putting answers in ----

TEST_F(ZaiTransferTest, SameNameWithAnotherTypeGives23320)
{
    zaitest::ControlBuilder first;
    const int age = AddTyped(first, QStringLiteral("AGE"), kRespNumber);
    first.AddQuestion(age);
    auto src = Open(first, QStringLiteral("FIRST"));
    SetNumber(*src, age, 42, QStringLiteral("42"));
    auto pSaved = src->GetSavedResponse(static_cast<UINT>(age));
    ASSERT_NE(pSaved, nullptr);

    zaitest::ControlBuilder second;
    // Names match regardless of case, as the identifier test shows with wave and Subj. Here the
    // text type does not fit the saved number type, so the response finds no match and the warning
    // follows.
    const int destAge = AddTyped(second, QStringLiteral("age"), kRespText);
    second.AddQuestion(destAge);
    auto dest = Open(second, QStringLiteral("SECOND"));

    // PutSavedResponse returns true even when it drops the response, so a failed match never stops
    // a caller looping over many responses.
    EXPECT_TRUE(dest->PutSavedResponse(pSaved.get()));
    EXPECT_EQ(Warnings(),
        std::vector<QString> { QStringLiteral("File Transfer Error:  Variable AGE from source file does not "
                                              "match any variable in destination file.") });
    // A refused response leaves the destination variable unset.
    EXPECT_FALSE(dest->GetIntData().GetVarData(static_cast<UINT>(destAge))->IsValueSet());

    // The same response as an identifier fails without a word.
    m_prompt.Reset();
    pSaved->m_nTag = SAVED_TAG_ID1;
    EXPECT_TRUE(dest->PutSavedResponse(pSaved.get()));
    EXPECT_TRUE(m_prompt.Log().isEmpty());

    // A response without a name is ignored.
    CSavedResponse nameless;
    EXPECT_TRUE(dest->PutSavedResponse(&nameless));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(ZaiTransferTest, DateOutOfTheDestinationRangeGives23321AndTheInterviewGoesOn)
{
    zaitest::ControlBuilder first;
    // The source accepts 40000 to 50000, but the destination below only reaches 45000, so 48000
    // fits the first and not the second.
    const int visit = AddTyped(first, QStringLiteral("VISIT"), kRespDate, 40000, 50000);
    const int age = AddTyped(first, QStringLiteral("AGE"), kRespNumber);
    first.AddQuestion(visit);
    auto src = Open(first, QStringLiteral("FIRST"));
    SetNumber(*src, visit, 48000, QStringLiteral("05/31/2031"));
    SetNumber(*src, age, 42, QStringLiteral("42"));

    zaitest::ControlBuilder second;
    const int destVisit = AddTyped(second, QStringLiteral("VISIT"), kRespDate, 40000, 45000);
    const int destAge = AddTyped(second, QStringLiteral("AGE"), kRespNumber);
    second.AddQuestion(destVisit);
    auto dest = Open(second, QStringLiteral("SECOND"));

    EXPECT_TRUE(dest->PutSavedResponse(src->GetSavedResponse(static_cast<UINT>(visit)).get()));
    EXPECT_EQ(Warnings(),
        std::vector<QString> { QStringLiteral(
            "File Transfer Error:  Response data from source file is not valid for variable VISIT.") });
    EXPECT_FALSE(dest->GetIntData().GetVarData(static_cast<UINT>(destVisit))->IsValueSet());

    // The next answer still lands.
    EXPECT_TRUE(dest->PutSavedResponse(src->GetSavedResponse(static_cast<UINT>(age)).get()));
    EXPECT_EQ(dest->GetIntData().GetVarData(static_cast<UINT>(destAge))->m_lData, 42);
    // There is still only one warning, because the age went in without a prompt.
    EXPECT_EQ(Warnings().size(), 1u);

    // As an identifier the same misfit is silent.
    m_prompt.Reset();
    auto pVisit = src->GetSavedResponse(static_cast<UINT>(visit));
    // Retagging the same out-of-range response with SAVED_TAG_SHARED is enough to drop it with no
    // warning.
    pVisit->m_nTag = SAVED_TAG_SHARED;
    EXPECT_TRUE(dest->PutSavedResponse(pVisit.get()));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(ZaiTransferTest, IdentifiersMissingFromTheDestinationAreSilentlyNotCarried)
{
    zaitest::ControlBuilder first;
    const int site = AddTyped(first, QStringLiteral("SITE"), kRespNumber);
    const int subject = AddTyped(first, QStringLiteral("SUBJ"), kRespNumber, 0, 9999);
    const int hh = AddTyped(first, QStringLiteral("HH"), kRespText);
    const int wave = AddTyped(first, QStringLiteral("WAVE"), kRespNumber);
    first.Dict().m_iSiteID = site;
    first.Dict().m_iSubjectID = subject;
    first.Dict().m_QualIDs = { static_cast<UINT>(hh), static_cast<UINT>(wave) };
    first.AddQuestion(site);
    auto src = Open(first, QStringLiteral("FIRST"));
    SetNumber(*src, site, 3, QStringLiteral("3"));
    SetNumber(*src, subject, 1234, QStringLiteral("1234"));
    SetText(*src, hh, QStringLiteral("H-17"));
    SetNumber(*src, wave, 2, QStringLiteral("2"));

    // The destination asks only for the subject and the wave.
    zaitest::ControlBuilder second;
    // The destination names differ in case and order from the source, and SITE and HH are absent.
    const int destWave = AddTyped(second, QStringLiteral("wave"), kRespNumber);
    const int destSubject = AddTyped(second, QStringLiteral("Subj"), kRespNumber, 0, 9999);
    second.Dict().m_iSubjectID = destSubject;
    second.AddQuestion(destWave);
    auto dest = Open(second, QStringLiteral("SECOND"));

    std::vector<std::unique_ptr<CSavedResponse>> list;
    src->GetTransferResponses(list);
    // Four responses: site, subject and the two qualifiers.
    ASSERT_EQ(list.size(), 4u);
    for (const auto& p : list)
        EXPECT_TRUE(dest->PutSavedResponse(p.get())) << p->m_strName.toStdString();
    // SITE and HH find no destination variable, yet no prompt appears, because identifier tags are
    // silent.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    EXPECT_EQ(dest->GetIntData().GetVarData(static_cast<UINT>(destSubject))->m_lData, 1234);
    EXPECT_EQ(dest->GetIntData().GetVarData(static_cast<UINT>(destWave))->m_lData, 2);
    // The subject is an identifier of the destination: its interview identifiers follow.
    EXPECT_EQ(dest->GetIntData().m_strSubjectID, QStringLiteral("1234"));
}

TEST_F(ZaiTransferTest, CarriedAnswersLandInTheDestinationDataFile)
{
    zaitest::ControlBuilder first;
    const int age = AddTyped(first, QStringLiteral("AGE"), kRespNumber);
    const int name = AddTyped(first, QStringLiteral("NAME"), kRespText);
    const int color
        = first.AddCoded(QStringLiteral("COLOR"), { QStringLiteral("Red"), QStringLiteral("Blue") });
    first.Var(color)->m_nAutoKind = kRespPickOne;
    first.AddQuestion(age);
    auto src = Open(first, QStringLiteral("FIRST"));
    SetNumber(*src, age, 42, QStringLiteral("42"));
    SetText(*src, name, QStringLiteral("Ann Smith"));
    SetNumber(*src, color, 2, QStringLiteral("Blue"));

    zaitest::ControlBuilder second;
    // FIRSTQ takes index 0 and is never carried, so the read-back shows an untouched slot beside
    // the carried ones.
    second.AddNumber(QStringLiteral("FIRSTQ"));
    const int destColor
        = second.AddCoded(QStringLiteral("COLOR"), { QStringLiteral("Red"), QStringLiteral("Blue") });
    second.Var(destColor)->m_nAutoKind = kRespPickOne;
    const int destName = AddTyped(second, QStringLiteral("Name"), kRespText);
    const int destAge = AddTyped(second, QStringLiteral("AGE"), kRespNumber);
    second.AddQuestion(0);
    auto dest = Open(second, QStringLiteral("SECOND"));
    // Source and destination indices differ. Each response is placed by its name, not by its
    // position.
    for (int n : { age, name, color })
        ASSERT_TRUE(dest->PutSavedResponse(src->GetSavedResponse(static_cast<UINT>(n)).get()));
    EXPECT_TRUE(m_prompt.Log().isEmpty());

    std::vector<CVekValue> values;
    // ReadBack reads the pending interview from the data file, so these checks show the puts
    // reached the file and not only memory.
    ReadBack(QStringLiteral("SECOND"), values);
    // Four variables in SECOND's dictionary: FIRSTQ, COLOR, Name and AGE.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FALSE(values[0].IsValueSet());
    EXPECT_TRUE(values[destAge].IsValueSet());
    EXPECT_EQ(values[destAge].m_lData, 42);
    EXPECT_EQ(values[destAge].m_strDisp, QStringLiteral("42"));
    EXPECT_EQ(values[destName].m_strDisp, QStringLiteral("Ann Smith"));
    // The pick-one answer keeps its code 2 and its label Blue.
    EXPECT_EQ(values[destColor].m_lData, 2);
    EXPECT_EQ(values[destColor].m_strDisp, QStringLiteral("Blue"));
}

TEST_F(ZaiTransferTest, DecimalsFollowTheBuildLanguageOnlyWhenLanguageFormatsAreOn)
{
    // Fixes the user default language within this scope, so the source display 42.5 does not
    // depend on the machine running the test.
    platform::locale::ScopedUserDefaultLcid user(0x0409);
    zaitest::ControlBuilder first;
    const int weight = AddTyped(first, QStringLiteral("WEIGHT"), kRespNumber);
    first.AddQuestion(weight);
    auto src = Open(first, QStringLiteral("FIRST"));
    SetNumber(*src, weight, 425, QStringLiteral("42.5"));
    auto pSaved = src->GetSavedResponse(static_cast<UINT>(weight));

    // Each pass builds its own destination under a distinct name, SECOND1 and then SECOND0, so the
    // two data files never collide.
    for (int bFormats : { 1, 0 }) {
        zaitest::ControlBuilder second;
        const int destWeight = AddTyped(second, QStringLiteral("WEIGHT"), kRespNumber, 0, 999);
        second.Var(destWeight)->m_nDecimals = 1;
        // The destination dictionary carries its own language. The expected display uses a comma
        // only when bLanguageFormats is on.
        second.Dict().m_Version.dwLCID = 0x0407;
        second.Global().m_Interview.bLanguageFormats = bFormats;
        second.AddQuestion(destWeight);
        auto dest = Open(second, QStringLiteral("SECOND%1").arg(bFormats));
        ASSERT_TRUE(dest->PutSavedResponse(pSaved.get()));
        const CVekValue* pValue = dest->GetIntData().GetVarData(static_cast<UINT>(destWeight));
        EXPECT_EQ(pValue->m_strDisp, bFormats ? QStringLiteral("42,5") : QStringLiteral("42.5"));
        // One decimal gives a divisor of 10 either way. Only the display text depends on the flag.
        EXPECT_EQ(pValue->m_range.lDiv, 10);
    }
}

TEST_F(ZaiTransferTest, FilePathVariableOfTheDestinationIsNeverOverwritten)
{
    // Built by hand, since no source interview is needed to produce a saved response.
    CSavedResponse saved;
    saved.m_strName = QStringLiteral("DATAFILE");
    saved.m_nType = SAVED_TYPE_TEXT;
    saved.m_wFlags = VAL_SET;
    saved.m_strDisp = QStringLiteral("/elsewhere/x.ARN");

    zaitest::ControlBuilder second;
    const int path = AddTyped(second, QStringLiteral("DATAFILE"), kRespText);
    // The destination variable is automatic and of the file-path kind. A response of the same name
    // and type is refused with one warning, and the variable stays unset.
    second.Var(path)->m_iType = VARTYPE_AUTOMATIC;
    second.Var(path)->m_nAutoKind = AUTOKIND_FILEPATH;
    second.AddQuestion(path);
    auto dest = Open(second, QStringLiteral("SECOND"));
    EXPECT_TRUE(dest->PutSavedResponse(&saved));
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_FALSE(dest->GetIntData().GetVarData(static_cast<UINT>(path))->IsValueSet());
}

// The whole road: the loop launches, the frame collects the answers, starts
// the destination and puts them in.
TEST_F(ZaiTransferTest, LaunchFromTheLoopCarriesTheListedAnswersIntoTheNextInterview)
{
    zaitest::ControlBuilder second;
    const int destAge = AddTyped(second, QStringLiteral("AGE"), kRespNumber);
    const int destSubject = AddTyped(second, QStringLiteral("SUBJ"), kRespNumber, 0, 9999);
    const int destPet = AddTyped(second, QStringLiteral("PET"), kRespText);
    second.Dict().m_iSubjectID = destSubject;
    second.AddQuestion(destAge);
    // The destination is only written here. The test opens it itself after the launch, as the
    // frame would.
    second.Write(m_admin, QStringLiteral("SECOND"));

    zaitest::ControlBuilder first;
    const int subject = AddTyped(first, QStringLiteral("SUBJ"), kRespNumber, 0, 9999);
    const int age = AddTyped(first, QStringLiteral("AGE"), kRespNumber);
    const int pet = AddTyped(first, QStringLiteral("PET"), kRespText);
    first.Dict().m_iSubjectID = subject;
    first.AddQuestion(subject);
    first.AddQuestion(age);
    first.AddSkip(2);
    first.AddQuestion(pet);
    auto pEdit = std::make_unique<CZicEditItems>();
    pEdit->m_dwFlags = ZIC_EDIT_LAUNCH;
    // "1 = 1": the check always fires.
    pEdit->m_Expr.m_strText = QStringLiteral("1 = 1");
    // The relation token comes first, followed by its two operands.
    pEdit->m_Expr.m_Tokens = { MakeToken(TT_RELOP, REL_EQ), MakeToken(TT_CONST, 1), MakeToken(TT_CONST, 1) };
    pEdit->m_strPath = QStringLiteral("SECOND.MUR");
    // Option 4 comes back in the transfer record as nValue.
    pEdit->m_nOption = 4;
    // Only AGE and PET are listed. The subject is carried anyway, as the dictionary's subject
    // identifier.
    pEdit->m_TransferVars = { static_cast<UINT>(age), static_cast<UINT>(pet) };
    first.AddEdit(std::move(pEdit));
    // A question after the launch that the screen must never reach. ShownIndices checks that only
    // questions 0 and 1 were shown.
    first.AddQuestion(pet, QStringLiteral("Never reached"));
    auto src = Open(first, QStringLiteral("FIRST"));
    // The scripted screen answers the first two questions with 1234 and 42.
    m_host.pScreen->steps = { zaitest::AnswerNumber(1234), zaitest::AnswerNumber(42) };
    ASSERT_TRUE(src->CreateScreen());
    src->ProcessItems();
    ASSERT_EQ(m_host.transfers.size(), 1u);
    // Exactly one record is posted, and the interview reports finished once the launch has run.
    EXPECT_EQ(src->GetStatus(), ZAI_STATUS_FINISHED);
    EXPECT_EQ(m_host.pScreen->ShownIndices(), (std::vector<UINT> { 0, 1 }));

    const TransferRecord record = *m_host.transfers[0];
    EXPECT_EQ(record.nValue, 4);
    // Responses are gathered the way the frame would gather them: identifiers first, then each
    // listed variable that yields a response.
    std::vector<std::unique_ptr<CSavedResponse>> carried;
    src->GetTransferResponses(carried);
    for (UINT nVar : record.variables) {
        if (auto p = src->GetSavedResponse(nVar))
            carried.push_back(std::move(p));
    }
    // The source is closed before the destination opens on the same host.
    src.reset();
    ASSERT_EQ(carried.size(), 2u); // the subject and the age; the skipped pet stays behind

    // The record's destination is split back into a base and an extension for OpenInterview.
    const QFileInfo destination(record.strDestination);
    auto dest = std::make_unique<TransferInt>(&m_host, m_clock.Make());
    ASSERT_TRUE(
        dest->OpenInterview(destination.absolutePath() + QLatin1Char('/') + destination.completeBaseName(),
            QLatin1Char('.') + destination.suffix(), DataBase(QStringLiteral("SECOND")), false));
    for (const auto& p : carried)
        ASSERT_TRUE(dest->PutSavedResponse(p.get()));
    EXPECT_EQ(Warnings(), std::vector<QString> {});

    std::vector<CVekValue> values;
    ReadBack(QStringLiteral("SECOND"), values);
    // Three variables in SECOND's dictionary. PET stays unset because nothing was carried for it.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[destAge].m_lData, 42);
    EXPECT_EQ(values[destSubject].m_lData, 1234);
    EXPECT_FALSE(values[destPet].IsValueSet());
}

// ---- launching ----

class ZaiLaunchTest : public ZaiTransferTest
{
protected:
    // Besides the base setup, this opens FIRST with two questions and lays out destinations: a
    // control file at the admin root and in sub, a text file, a control file outside, a folder
    // named like a control file, a link leading outside, and a control-named link to the text
    // file.
    void SetUp() override
    {
        ZaiTransferTest::SetUp();
        zaitest::ControlBuilder b;
        const int v = AddTyped(b, QStringLiteral("AGE"), kRespNumber);
        b.AddQuestion(v);
        b.AddQuestion(v);
        m_pInt = Open(b, QStringLiteral("FIRST"));
        ASSERT_TRUE(vektest::WriteFile(QDir(m_admin).filePath(QStringLiteral("NEXT.MUR")), "control"));
        ASSERT_TRUE(vektest::WriteFile(QDir(m_admin).filePath(QStringLiteral("sub/SELF.elm")), "control"));
        ASSERT_TRUE(vektest::WriteFile(QDir(m_admin).filePath(QStringLiteral("NOTES.TXT")), "text"));
        ASSERT_TRUE(vektest::WriteFile(m_dir.filePath(QStringLiteral("outside/OUT.MUR")), "control"));
        ASSERT_TRUE(QDir(m_admin).mkdir(QStringLiteral("DIR.MUR")));
        // On Unix-like systems QFile::link makes a symbolic link, so LINK.MUR sits inside admin
        // but resolves outside it.
        ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("outside/OUT.MUR")),
            QDir(m_admin).filePath(QStringLiteral("LINK.MUR"))));
        ASSERT_TRUE(QFile::link(QDir(m_admin).filePath(QStringLiteral("NOTES.TXT")),
            QDir(m_admin).filePath(QStringLiteral("ALIAS.MUR"))));
        // Clearing the log keeps prompts raised during setup out of each test's checks.
        m_prompt.Reset();
    }

    // A launch item with option 7 and transfer variables 0 and 3. The good-path test sees these
    // come back unchanged in the record.
    CZicEditItems Item(const QString& strPath)
    {
        CZicEditItems item;
        item.m_strPath = strPath;
        item.m_dwFlags = ZIC_EDIT_LAUNCH;
        item.m_nOption = 7;
        item.m_TransferVars = { 0, 3 };
        return item;
    }
    QString Canonical(const QString& strRelative) const
    {
        // The canonical path resolves links and dot segments. It is the form compared with the
        // strDestination that a launch posts.
        return QFileInfo(QDir(m_admin).filePath(strRelative)).canonicalFilePath();
    }

    std::unique_ptr<TransferInt> m_pInt;
};

TEST_F(ZaiLaunchTest, EmptyPathGives23317AndTheLoopGoesOn)
{
    // An empty path fails with the undefined-destination prompt and posts no record.
    CZicEditItems item = Item(QString());
    EXPECT_FALSE(m_pInt->LaunchQuestionnaire(&item));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("File Transfer Error:  Destination file is undefined.") });
    EXPECT_TRUE(m_host.transfers.empty());
}

// This error uses the stop icon, unlike the warning-icon transfer errors, so Warnings() would not
// see it. The interview stays open.
TEST_F(ZaiLaunchTest, MissingFileGives23318WithTheErrorIcon)
{
    CZicEditItems item = Item(QStringLiteral("GONE.MUR"));
    EXPECT_FALSE(m_pInt->LaunchQuestionnaire(&item));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(
        m_prompt.Log()[0].text, QStringLiteral("File Transfer Error:  Destination file was not found."));
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Stop);
    EXPECT_TRUE(m_host.transfers.empty());
    EXPECT_EQ(m_pInt->GetStatus(), ZAI_STATUS_OPEN);
}

TEST_F(ZaiLaunchTest, PreviewLibraryShowsItsOwnTextUnder23318)
{
    static constexpr platform::StringEntry kPreview[]
        = { { 23318, "Preview Tool does not support launching another questionnaire." } };
    // Registering a table under VekPrevSI and making it the default replaces the text shown for
    // 23318, so the launch looks its message up by number.
    platform::Strings::Register(QStringLiteral("VekPrevSI"), kPreview);
    platform::Strings::SetDefaultDeliverable(QStringLiteral("VekPrevSI"));
    CZicEditItems item = Item(QStringLiteral("GONE.MUR"));
    EXPECT_FALSE(m_pInt->LaunchQuestionnaire(&item));
    // Reset right after the call, so later tests read the default strings.
    platform::Strings::SetDefaultDeliverable(QString());
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Preview Tool does not support launching another questionnaire.") });
}

TEST_F(ZaiLaunchTest, GoodPathPostsTheRecordAndFinishesAtTheEnd)
{
    CZicEditItems item = Item(QStringLiteral("NEXT.MUR"));
    // A position equal to the item count places the loop past its last item, and launching there
    // finishes the interview.
    m_pInt->SetCurrent(static_cast<int>(m_pInt->GetItemCount()));
    EXPECT_TRUE(m_pInt->LaunchQuestionnaire(&item));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    EXPECT_EQ(m_pInt->GetStatus(), ZAI_STATUS_FINISHED);
    ASSERT_EQ(m_host.transfers.size(), 1u);
    const TransferRecord& record = *m_host.transfers[0];
    EXPECT_EQ(record.nValue, 7);
    EXPECT_EQ(record.strDestination, Canonical(QStringLiteral("NEXT.MUR")));
    EXPECT_EQ(record.variables, (std::vector<UINT> { 0, 3 }));
}

TEST_F(ZaiLaunchTest, LaunchBeforeTheEndKeepsTheStatus)
{
    CZicEditItems item = Item(QStringLiteral("NEXT.MUR"));
    // Position 1 is before the end of the two items, so the record is still posted but the status
    // stays open.
    m_pInt->SetCurrent(1);
    EXPECT_TRUE(m_pInt->LaunchQuestionnaire(&item));
    EXPECT_EQ(m_pInt->GetStatus(), ZAI_STATUS_OPEN);
    EXPECT_EQ(m_host.transfers.size(), 1u);
}

TEST_F(ZaiLaunchTest, EmptyAdminPathMeansTheWorkingFolder)
{
    // With an empty Admin Path the working folder is the base, so the test switches into admin and
    // back.
    ASSERT_TRUE(
        platform::Profile::WriteString(QStringLiteral("File Settings"), QStringLiteral("Admin Path"), {}));
    const QString strPrevious = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_admin));
    // Backslashes in the stored path are read as folder separators.
    CZicEditItems item = Item(QStringLiteral("sub\\SELF.elm"));
    const bool bLaunched = m_pInt->LaunchQuestionnaire(&item);
    // Restored before any check, so a failing check never leaves the process working in admin.
    QDir::setCurrent(strPrevious);
    EXPECT_TRUE(bLaunched);
    ASSERT_EQ(m_host.transfers.size(), 1u);
    EXPECT_EQ(m_host.transfers[0]->strDestination, Canonical(QStringLiteral("sub/SELF.elm")));
}

TEST_F(ZaiLaunchTest, AbsolutePathToAnExistingFileOutsideIsRefused)
{
    // An absolute path to a real control file outside admin is refused with the same not-found
    // text as a missing file.
    CZicEditItems item = Item(m_dir.filePath(QStringLiteral("outside/OUT.MUR")));
    EXPECT_FALSE(m_pInt->LaunchQuestionnaire(&item));
    EXPECT_TRUE(m_host.transfers.empty());
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("File Transfer Error:  Destination file was not found.") });
}

struct PathCase
{
    const char* name;
    const char* stored;
    const char* expected; // relative to the admin folder; null: refused with 23318
};

// gtest calls PrintTo to print a parameter, so failures show the case name rather than the raw
// struct.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class LaunchPathTest : public ZaiLaunchTest, public testing::WithParamInterface<PathCase>
{
};

TEST_P(LaunchPathTest, OnlyControlFilesInsideTheAdminFolderLaunch)
{
    // A case with an expected path must launch silently and post exactly that canonical
    // destination. A case without one must post nothing and show exactly the not-found text.
    const PathCase& c = GetParam();
    CZicEditItems item = Item(QString::fromUtf8(c.stored));
    const bool bLaunched = m_pInt->LaunchQuestionnaire(&item);
    if (c.expected) {
        EXPECT_TRUE(bLaunched);
        EXPECT_TRUE(m_prompt.Log().isEmpty());
        ASSERT_EQ(m_host.transfers.size(), 1u);
        EXPECT_EQ(m_host.transfers[0]->strDestination, Canonical(QString::fromUtf8(c.expected)));
    } else {
        EXPECT_FALSE(bLaunched);
        EXPECT_TRUE(m_host.transfers.empty());
        EXPECT_EQ(m_prompt.Texts(),
            QStringList { QStringLiteral("File Transfer Error:  Destination file was not found.") });
    }
}

// Accepted cases are backslash separators, a leading backslash and a dot folder, all naming a file
// inside admin. Refused cases are another or no extension, any .. segment (ParentBackIn even
// though it would land on NEXT.MUR inside), absolute or drive paths, links leading outside or to a
// text file, and a folder.
INSTANTIATE_TEST_SUITE_P(Paths, LaunchPathTest,
    testing::Values(PathCase { "Plain", "NEXT.MUR", "NEXT.MUR" },
        PathCase { "Backslashes", "sub\\SELF.elm", "sub/SELF.elm" },
        PathCase { "LeadingBackslash", "\\NEXT.MUR", "NEXT.MUR" },
        PathCase { "DotFolder", ".\\sub\\SELF.elm", "sub/SELF.elm" },
        PathCase { "OtherExtension", "NOTES.TXT", nullptr }, PathCase { "NoExtension", "NEXT", nullptr },
        PathCase { "ParentOut", "..\\outside\\OUT.MUR", nullptr },
        PathCase { "ParentBackIn", "sub\\..\\NEXT.MUR", nullptr },
        PathCase { "AbsoluteElsewhere", "/etc/OUT.MUR", nullptr },
        PathCase { "DriveLetter", "C:\\outside\\OUT.MUR", nullptr },
        PathCase { "SymlinkOut", "LINK.MUR", nullptr },
        PathCase { "SymlinkToOtherKind", "ALIAS.MUR", nullptr }, PathCase { "Folder", "DIR.MUR", nullptr }),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace

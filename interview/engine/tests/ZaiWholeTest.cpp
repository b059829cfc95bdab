// A whole questionnaire with every item kind, run from the first item to completion, finished as the frame
// finishes it, and read back from the data file through a fresh data document.
#include "interview/engine/tests/ZaiRunSupport.h"

#include "common/IntDoc.h"
#include "interview/engine/ArnDoc.h"

#include <QFile>
#include <QFileInfo>

using namespace zaitest;

namespace {

std::unique_ptr<CZicReportItems> Report(DWORD dwFlags)
{
    auto p = std::make_unique<CZicReportItems>();
    p->m_dwFlags = dwFlags;
    p->m_strPrefix = QStringLiteral("Report");
    p->m_strBody = QStringLiteral("{\\rtf1 Body}");
    CRichFontInfo font;
    font.SetName(QStringLiteral("Arial"));
    font.m_lSize = 20;
    p->m_Fonts.Add(font);
    return p;
}

} // namespace

TEST(ZaiWhole, EveryItemKindRunsToCompletionAndTheDataFileHoldsTheAnswers)
{
    ControlBuilder b;
    const int sex = b.AddCoded(QStringLiteral("SEX"), { QStringLiteral("Male"), QStringLiteral("Female") });
    b.Var(sex)->m_indexMale = 0;
    b.Dict().m_iIDExtra1 = sex;
    const int women = b.AddNumber(QStringLiteral("PREGNANT"));
    const int skipped = b.AddNumber(QStringLiteral("SKIPPED"));
    const int age = b.AddNumber(QStringLiteral("AGE"), 0, 120);
    const int name = b.AddText(QStringLiteral("NAME"));
    const int fixed = b.AddText(QStringLiteral("FIXED"));
    const int last = b.AddNumber(QStringLiteral("LAST"));

    b.AddInfo(QStringLiteral("Welcome")); // 0
    b.AddQuestion(sex, QStringLiteral("Sex?")); // 1
    b.AddQuestion(women, QStringLiteral("Pregnant?"), ZIC_FLAG_NOT_MEN); // 2
    b.AddSkip(2, VarEquals(QStringLiteral("SEX"), static_cast<UINT>(sex), 1)); // 3
    b.AddQuestion(skipped, QStringLiteral("Skipped")); // 4
    b.AddQuestion(age, QStringLiteral("Age?")); // 5
    auto edit = std::make_unique<CZicEditItems>();
    edit->m_nTarget = -1;
    edit->m_Expr = VarRelation(REL_LT, QStringLiteral("AGE"), static_cast<UINT>(age), 18);
    edit->m_strMessage = QStringLiteral("Too young");
    edit->m_strTitle = QStringLiteral("Age");
    b.AddEdit(std::move(edit)); // 6
    auto format = std::make_unique<CZicFormatItems>();
    format->m_nFormats = { 0, 1, 0 };
    format->m_nLayouts = { 60, 130 };
    b.AddFormat(std::move(format)); // 7
    b.AddQuestion(name, QStringLiteral("Name?"), 0, ZIC_RESP_TEXT); // 8
    b.AddAuto(fixed, 6, CExpr(), QStringLiteral("Fixed")); // 9
    b.AddReport(Report(ZIC_FLAG_NOT_MEN)); // 10, not for men
    b.AddReport(Report(0)); // 11
    b.AddQuestion(last, QStringLiteral("Last")); // 12
    b.AddInfo(QStringLiteral("Thank you")); // 13

    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    // Age 12 fails the edit and goes back to the age question once.
    run.Screen().steps = { Result(ZAI_RECORDED_NEXT), AnswerNumber(1), AnswerNumber(12), AnswerNumber(34),
        AnswerText(QStringLiteral("Ann")), AnswerNumber(9), Result(ZAI_RECORDED_NEXT) };
    run.Run();
    EXPECT_EQ(run.Screen().ShownIndices(), std::vector<UINT>({ 0, 1, 5, 5, 8, 12, 13 }));
    ASSERT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    EXPECT_EQ(run.Zai().GetStatus(), ZAI_STATUS_FINISHED);
    EXPECT_EQ(run.Zai().GetGender(), ZAI_GENDER_MAN);
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].strText, QStringLiteral("Too young"));
    EXPECT_EQ(run.Screen().sizes.back(), std::make_pair(60u, 130u));

    // Finished as the frame finishes a completed interview.
    CArnDoc* pDoc = run.Zai().GetArnDoc();
    ASSERT_NE(pDoc, nullptr);
    const QString path = pDoc->GetPathName();
    run.Zai().GetDict().EndInterview(1700000500, 1, static_cast<int>(run.Zai().GetItemCount()));
    ASSERT_TRUE(pDoc->WriteInterview());
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    run.pZai.reset();

    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(reader.OnOpenDocument(path));
    ASSERT_EQ(reader.GetIntCount(), 1u);
    CVekIntData* pData = reader.GetInterview(0);
    ASSERT_NE(pData, nullptr);
    auto value = [&](int v) { return pData->GetVarData(static_cast<UINT>(v)); };
    ASSERT_NE(value(sex), nullptr);
    EXPECT_EQ(value(sex)->m_lData, 1);
    EXPECT_TRUE(value(sex)->IsValueSet());
    ASSERT_NE(value(age), nullptr);
    EXPECT_EQ(value(age)->m_lData, 34);
    EXPECT_EQ(value(age)->m_nHits, 2u);
    EXPECT_EQ(value(age)->m_nPrev, 1); // the skip passed over item 4
    ASSERT_NE(value(name), nullptr);
    EXPECT_EQ(value(name)->m_strDisp, QStringLiteral("Ann"));
    ASSERT_NE(value(last), nullptr);
    EXPECT_EQ(value(last)->m_lData, 9);
    EXPECT_EQ(value(last)->m_nPrev, 8);
    ASSERT_NE(value(skipped), nullptr);
    EXPECT_TRUE(value(skipped)->IsSkipped());
    EXPECT_EQ(value(skipped)->m_strDisp, QStringLiteral("[Skipped]"));
    // Passed over for a man: never stored.
    const CVekValue* pWomen = value(women);
    EXPECT_TRUE(pWomen == nullptr || !pWomen->IsValueSet());
    ASSERT_NE(value(fixed), nullptr);
    EXPECT_EQ(value(fixed)->m_strDisp, QStringLiteral("Fixed"));
}

// Values set without a screen reach the file with the next answered question: a
// kill after a skip and an automatic value, a resume and the end of the interview
// leave both stored.
TEST(ZaiWhole, SkipAndAutomaticValuesSurviveAKillAndAResume)
{
    ControlBuilder b;
    const int first = b.AddNumber(QStringLiteral("FIRST"));
    const int skipped = b.AddNumber(QStringLiteral("SKIPPED"));
    const int fixed = b.AddText(QStringLiteral("FIXED"));
    const int third = b.AddNumber(QStringLiteral("THIRD"));
    const int last = b.AddNumber(QStringLiteral("LAST"));
    b.AddQuestion(first); // 0
    b.AddSkip(2); // 1
    b.AddQuestion(skipped); // 2
    b.AddAuto(fixed, 6, CExpr(), QStringLiteral("Fixed")); // 3
    b.AddQuestion(third); // 4
    b.AddQuestion(last); // 5

    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    const QString path = run.DataBase() + QStringLiteral(".ARN");
    // What a kill leaves once the last question is on screen: the file as it is then.
    QByteArray killed;
    run.Screen().steps = { AnswerNumber(11), AnswerNumber(33), [&](const Shown& s, CVekValue* p) {
                              QFile file(path);
                              if (file.open(QIODevice::ReadOnly))
                                  killed = file.readAll();
                              return Result(ZAI_STOP)(s, p);
                          } };
    run.host.confirmAnswers = { true };
    run.Run();
    ASSERT_EQ(run.Screen().ShownIndices(), std::vector<UINT>({ 0, 4, 5 }));
    run.pZai.reset();
    ASSERT_FALSE(killed.isEmpty());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(killed), killed.size());
    }

    ASSERT_TRUE(run.OpenAgain(true));
    ASSERT_EQ(run.Zai().GetArnDoc()->GetStartItem(), 5u);
    run.Screen().steps = { AnswerNumber(55) };
    run.Run();
    ASSERT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    CArnDoc* pDoc = run.Zai().GetArnDoc();
    ASSERT_NE(pDoc, nullptr);
    run.Zai().GetDict().EndInterview(1700000500, 1, static_cast<int>(run.Zai().GetItemCount()));
    ASSERT_TRUE(pDoc->WriteInterview());
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    run.pZai.reset();

    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(reader.OnOpenDocument(path));
    ASSERT_GE(reader.GetIntCount(), 1u);
    CVekIntData* pData = reader.GetInterview(reader.GetIntCount() - 1);
    ASSERT_NE(pData, nullptr);
    auto value = [&](int v) { return pData->GetVarData(static_cast<UINT>(v)); };
    for (const auto& [nVar, lData] : { std::pair { first, 11 }, { third, 33 }, { last, 55 } }) {
        ASSERT_NE(value(nVar), nullptr);
        EXPECT_EQ(value(nVar)->m_lData, lData);
    }
    ASSERT_NE(value(skipped), nullptr);
    EXPECT_TRUE(value(skipped)->IsSkipped());
    EXPECT_EQ(value(skipped)->m_strDisp, QStringLiteral("[Skipped]"));
    ASSERT_NE(value(fixed), nullptr);
    EXPECT_TRUE(value(fixed)->IsValueSet());
    EXPECT_EQ(value(fixed)->m_strDisp, QStringLiteral("Fixed"));
}

// Tests of when the loop offers "Previous Question" on a screen: wherever an earlier question or information
// screen exists, unless a format item turned it off for the data element after it; and on every visit, the
// first or a later one.
#include "interview/engine/tests/ZaiRunSupport.h"

using namespace zaitest;

namespace {

// One item of a control file in a row of the table.
enum class It { Info, Question, Skip2, Format, FormatNoBack, IgnoredFormatNoBack, Auto };

std::unique_ptr<CZicFormatItems> Format(int nDisableBack, DWORD dwFlags = 0)
{
    auto p = std::make_unique<CZicFormatItems>();
    p->m_nFormats = { nDisableBack, 0, 0 };
    p->m_dwFlags = dwFlags;
    return p;
}

struct BackRow
{
    const char* name;
    std::vector<It> items;
    // The screen's answers in order: a number answers a question, B is Previous, N moves on from an
    // information screen.
    const char* script;
    // Per screen shown, in order: its index and whether Previous is offered.
    std::vector<std::pair<UINT, bool>> expected;
};

class ZaiBackButton : public ::testing::TestWithParam<BackRow>
{
};

TEST_P(ZaiBackButton, PreviousIsOfferedWhereverAnEarlierScreenExists)
{
    const BackRow& row = GetParam();
    ControlBuilder b;
    int n = 0;
    for (It it : row.items) {
        ++n;
        switch (it) {
        case It::Info:
            b.AddInfo(QStringLiteral("Welcome"));
            break;
        case It::Question:
            b.AddQuestion(b.AddNumber(QStringLiteral("Q%1").arg(n)));
            break;
        case It::Skip2:
            b.AddSkip(2);
            break;
        case It::Format:
            b.AddFormat(Format(0));
            break;
        case It::FormatNoBack:
            b.AddFormat(Format(1));
            break;
        case It::IgnoredFormatNoBack:
            b.AddFormat(Format(1, ZIC_FORMAT_IGNORED));
            break;
        case It::Auto:
            b.AddAuto(b.AddNumber(QStringLiteral("A%1").arg(n)), 2);
            break;
        }
    }
    InterviewRun run;
    ASSERT_TRUE(run.Open(b));
    for (const char* c = row.script; *c; ++c) {
        if (*c == 'B')
            run.Screen().steps.push_back(Result(ZAI_BACK));
        else if (*c == 'N')
            run.Screen().steps.push_back(Result(ZAI_RECORDED_NEXT));
        else
            run.Screen().steps.push_back(AnswerNumber(*c - '0'));
    }
    run.Run();
    EXPECT_EQ(run.Screen().nOverrun, 0);
    EXPECT_TRUE(run.Screen().steps.empty());
    EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
    std::vector<std::pair<UINT, bool>> got;
    for (const Shown& s : run.Screen().shown)
        got.push_back({ s.nIndex, (s.dwFlags & ZAI_FLAG_BACK) != 0 });
    EXPECT_EQ(got, row.expected);
}

const BackRow kRows[] = {
    { "WelcomeThenQuestions", { It::Info, It::Question, It::Question, It::Question }, "N123",
        { { 0, false }, { 1, true }, { 2, true }, { 3, true } } },
    { "FirstQuestionHasNothingBeforeIt", { It::Question, It::Question }, "12",
        { { 0, false }, { 1, true } } },
    { "AfterASkip", { It::Info, It::Question, It::Skip2, It::Question, It::Question }, "N12",
        { { 0, false }, { 1, true }, { 4, true } } },
    { "BackAndForwardAgain", { It::Info, It::Question, It::Question, It::Question }, "N12B23",
        { { 0, false }, { 1, true }, { 2, true }, { 3, true }, { 2, true }, { 3, true } } },
    { "BackToTheWelcomeScreen", { It::Info, It::Question, It::Question }, "NBN12",
        { { 0, false }, { 1, true }, { 0, false }, { 1, true }, { 2, true } } },
    { "ASilentItemFirstIsNoScreen", { It::Auto, It::Question, It::Question }, "12",
        { { 1, false }, { 2, true } } },
    { "FormatLeavingPreviousOn", { It::Question, It::Format, It::Question }, "12",
        { { 0, false }, { 2, true } } },
    { "FormatTurningPreviousOff", { It::Question, It::FormatNoBack, It::Question, It::Question }, "123",
        { { 0, false }, { 2, false }, { 3, true } } },
    { "OffFormatLocksTheQuestionPastAnInformationScreen",
        { It::Question, It::FormatNoBack, It::Info, It::Question }, "1N2",
        { { 0, false }, { 2, true }, { 3, false } } },
    { "OffFormatStaysOnItsQuestionWhenComingBack",
        { It::Question, It::FormatNoBack, It::Question, It::Question }, "12B23",
        { { 0, false }, { 2, false }, { 3, true }, { 2, false }, { 3, true } } },
    { "IgnoredFormatLocksNothing", { It::Question, It::IgnoredFormatNoBack, It::Question }, "12",
        { { 0, false }, { 2, true } } },
};

INSTANTIATE_TEST_SUITE_P(Rows, ZaiBackButton, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<BackRow>& info) { return std::string(info.param.name); });

} // namespace

// The substitution-token scanner: where a token after "&" ends in plain and rich text.
#include "designer/model/SubstToken.h"

#include <gtest/gtest.h>

namespace {

// One table row: a text, whether it is rich text, and what the scanner must return for the first
// ampersand found in it.
struct TokenCase
{
    const char* pszName;
    const char* pszText;
    bool bRich;
    // The token text expected, without its "&"; it is empty for a doubled or lone ampersand, as in
    // the Literal and Lone rows.
    const char* pszToken;
    // True only when a rich-text switch sits inside the token, as in "&T\b XT\b0" giving "TXT",
    // and not when it comes before the "&".
    bool bFormatted;
    bool bLiteral;
};

class SubstTokenTest : public testing::TestWithParam<TokenCase>
{
};

TEST_P(SubstTokenTest, EndsWhereTheFormEnds)
{
    const TokenCase& c = GetParam();
    const QString s = QString::fromLatin1(c.pszText);
    // The scan starts at the first ampersand NextAmpersand finds from position 0, so every row
    // must hold one.
    const int nAmp = NextAmpersand(s, 0, c.bRich);
    ASSERT_GE(nAmp, 0);
    const CSubstToken tok = ScanSubstToken(s, nAmp, c.bRich);
    EXPECT_EQ(tok.strText, QString::fromLatin1(c.pszToken));
    EXPECT_EQ(tok.bFormatted, c.bFormatted);
    EXPECT_EQ(tok.bLiteral, c.bLiteral);
    // arrPos maps each token character back to its index in s, so it needs exactly one entry per
    // character.
    ASSERT_EQ(tok.arrPos.size(), static_cast<size_t>(tok.strText.size()));
    for (size_t i = 0; i < tok.arrPos.size(); ++i) {
        // Each character sits where the text holds it (escaped braces at their escape).
        const QChar at = s[tok.arrPos[i]];
        EXPECT_TRUE(at == tok.strText[static_cast<int>(i)] || at == QLatin1Char('\\'));
    }
}

// Plain text ends at a blank or punctuation and keeps underscores; "[" or "?" count only in first
// place, and "{" only after "?". Rich text drops control words such as "\f1" from the token, while
// "\par" ends it.
const TokenCase kCases[] = {
    { "EndsAtBlank", "a &TXT b", false, "TXT", false, false },
    { "EndsAtPunctuation", "&TXT.", false, "TXT", false, false },
    { "Literal", "a && b", false, "", false, true },
    { "Lone", "a & b", false, "", false, false },
    { "UnderscoreBelongs", "&A_B c", false, "A_B", false, false },
    { "BracketOpensAndCloses", "&[Q1] x", false, "[Q1]", false, false },
    { "BracketOnlyFirst", "&Q[1]", false, "Q", false, false },
    { "QueryOpens", "&?Q1 x", false, "?Q1", false, false },
    { "BraceInSecondPlace", "&?{Q1} x", false, "?{Q1}", false, false },
    { "CloseFirstIsNotKept", "&] x", false, "", false, false },
    { "RichEndsAtPar", "&LBL\\par x", true, "LBL", false, false },
    { "RichSkipsOtherWords", "&LB\\f1 L x", true, "LBL", false, false },
    { "RichSwitchInsideIsFormatted", "&T\\b XT\\b0  x", true, "TXT", true, false },
    { "RichSwitchAfterIsNot", "{\\b &TXT}", true, "TXT", false, false },
    { "RichEscapedBraces", "&\\{Q1\\} x", true, "{Q1}", false, false },
    { "RichAmpersandInsideControlWordIsNone", "\\fx &TXT", true, "TXT", false, false },
};

// Each instantiated test is named after its row's pszName, so a failure is reported by case.
INSTANTIATE_TEST_SUITE_P(Table, SubstTokenTest, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.pszName); });

TEST(SubstToken, CutTextsEndTheToken)
{
    for (const char* pszText : { "&", "&\\", "&\\'", "&\\'4", "&\\u", "&\\u-", "&\\{", "&[", "&{{{" }) {
        const QString s = QString::fromLatin1(pszText);
        const CSubstToken tok = ScanSubstToken(s, 0, true);
        EXPECT_LE(tok.nEnd, s.size()) << pszText;
        EXPECT_EQ(tok.arrPos.size(), static_cast<size_t>(tok.strText.size())) << pszText;
    }
    // A lone backslash holds no ampersand, so the search reports -1.
    EXPECT_EQ(NextAmpersand(QStringLiteral("\\"), 0, true), -1);
}

} // namespace

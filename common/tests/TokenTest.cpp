// Tests of CToken: each row is a text and the tokens (type/index) or the error it scans to.
#include "common/Token.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace {

// One table row: the text to scan and the tokens it must give, in order.
struct Row
{
    const char16_t* text;
    // Tokens as "tttt/iiii", names as "name", strings as "str:<text>", or "err:<n>"
    // for the scanner error where the scan stops.
    std::vector<const char*> expected;
    // The token text of the first token, when the row pins it.
    const char16_t* firstText = nullptr;
};

// Formats a token the way the table writes it: type and index as four uppercase hex digits each,
// so index 1234 shows as 04D2. Names hide their index, and strings show their text instead.
QString Describe(const CToken& token)
{
    if (token.m_wType == TT_VAR)
        return QStringLiteral("name");
    if (token.m_wType == TT_STRING)
        return QStringLiteral("str:") + token.m_strText;
    return QStringLiteral("%1/%2")
        .arg(token.m_wType, 4, 16, QChar(u'0'))
        .arg(token.m_wIndex, 4, 16, QChar(u'0'))
        .toUpper();
}

QStringList ScanAll(const QString& text, QString* pFirstText)
{
    QStringList out;
    qsizetype nPos = 0;
    // The cap of 100 scans ends the loop even if ScanNext stops advancing, so a faulty scan fails
    // the comparison instead of hanging.
    for (int i = 0; i < 100; ++i) {
        CToken token;
        const int nErr = token.ScanNext(text, nPos);
        // The first token's text is taken even when that scan fails. This lets error rows such as
        // ".foo" and "12a" pin the text the scanner stopped on.
        if (i == 0 && pFirstText)
            *pFirstText = token.m_strText;
        // A scan error closes the list with "err:<n>". The end token itself is never listed, so
        // empty and all-blank text give an empty list.
        if (nErr != 0) {
            out << QStringLiteral("err:%1").arg(nErr);
            break;
        }
        if (token.IsEnd())
            break;
        out << Describe(token);
    }
    return out;
}

class TokenRows : public ::testing::TestWithParam<Row>
{
};

TEST_P(TokenRows, ScansAsExpected)
{
    const Row& row = GetParam();
    QString first;
    const QStringList got = ScanAll(QString::fromUtf16(row.text), &first);
    QStringList want;
    for (const char* s : row.expected)
        want << QString::fromUtf8(s);
    // Both sides are joined into one line so a mismatch prints the whole token sequence, with the
    // scanned text as context.
    EXPECT_EQ(got.join(u' ').toStdString(), want.join(u' ').toStdString())
        << QString::fromUtf16(row.text).toStdString();
    if (row.firstText) {
        EXPECT_EQ(first.toStdString(), QString::fromUtf16(row.firstText).toStdString());
    }
}

// "a&b" and "A_1&C" scan as one name, while "a & b" gives an operator. Keywords match in any
// letter case but not inside "order" or "android". "|" gives the same token as Or, and "^" between
// names the same as nOt. "^<" scans like ">=", and "^>" like "<=". Nine digits and seven decimals
// still scan, while ten digits (err:20) and eight decimals (err:21) are refused.
INSTANTIATE_TEST_SUITE_P(Table, TokenRows,
    ::testing::Values(Row { u"x^=3", { "name", "1000/2030", "0100/0003" } },
        Row { u"a^b", { "name", "4000/1003", "name" } }, Row { u"a&b", { "name" }, u"a&b" },
        Row { u"a & b", { "name", "4000/2001", "name" } }, Row { u"order", { "name" }, u"order" },
        Row { u"AND Or nOt | android", { "4000/2001", "4000/2002", "4000/1003", "4000/2002", "name" } },
        Row { u"A_1&C", { "name" }, u"A_1&C" }, Row { u"12.50", { "0142/0000" }, u"12.50" },
        Row { u"1234", { "0100/04D2" } }, Row { u"12345", { "0140/0000" } }, Row { u".sk1", { "0110/0005" } },
        Row { u".DK .ref .Na .SK .SK2 .msg",
            { "0110/0001", "0110/0002", "0110/0003", "0110/0004", "0110/0006", "0110/0007" } },
        Row { u".", { "0120/0000" } }, Row { u". )", { "0120/0000", "8000/0029" } },
        Row { u"^<", { "1000/2090" } }, Row { u"^>", { "1000/20B0" } }, Row { u"<=", { "1000/20B0" } },
        Row { u"< > >= = ", { "1000/2080", "1000/20A0", "1000/2090", "1000/2020" } },
        Row { u"*/+-~(),{}",
            { "2000/2100", "2000/2200", "2000/2300", "2000/2400", "2000/2500", "8000/0028", "8000/0029",
                "8000/002C", "8000/007B", "8000/007D" } },
        Row { u"\"a\"'b'", { "str:a", "str:b" } }, Row { u"'it\"s'", { "str:it\"s" } },
        Row { u"''", { "str:" } }, Row { u".foo", { "err:14" }, u".foo" }, Row { u"\"abc", { "err:12" } },
        Row { u"\tA", { "err:4" } }, Row { u"A # 1", { "name", "err:4" } },
        Row { u"1234567890", { "err:20" } }, Row { u"1.12345678", { "err:21" } },
        Row { u"12a", { "err:14" }, u"12a" }, Row { u"1.2.3", { "err:14" } },
        Row { u"123456789 1.1234567", { "0140/0000", "0147/0000" } }, Row { u"", {} }, Row { u"   ", {} }));

TEST(Token, DataAndPredicates)
{
    // The 32-bit data form keeps the type in the high word and the index in the low word.
    // 0x10002030 splits into 0x1000 and 0x2030, and type TT_FUNC|3 with index 24 packs to
    // 0x04030018.
    const CToken rel(0x10002030u);
    EXPECT_EQ(rel.m_wType, 0x1000);
    EXPECT_EQ(rel.m_wIndex, 0x2030);
    EXPECT_TRUE(rel.IsRelOp());
    EXPECT_TRUE(rel.IsEqualRel());
    EXPECT_FALSE(CToken(TT_RELOP, REL_GT).IsEqualRel());
    EXPECT_EQ(CToken(TT_FUNC | 3, 24).GetData(), 0x04030018u);
    EXPECT_TRUE(CToken(TT_STRING, 0).IsString());
    EXPECT_TRUE(CToken(TT_SPECIAL, 1).IsSpecial());
    // A TT_SPECIAL token also counts as a constant.
    EXPECT_TRUE(CToken(TT_SPECIAL, 1).IsConst());
    EXPECT_FALSE(CToken().IsVar());
}

TEST(Token, ScanAdvancesPastTheTokenAndItsLeadingSpaces)
{
    const QString text = QStringLiteral("  'ab'  x");
    qsizetype nPos = 0;
    CToken token;
    ASSERT_EQ(token.ScanNext(text, nPos), 0);
    // nPos stops right after the closing quote, at 6. The two blanks after it are skipped by the
    // next scan as leading spaces, and that scan ends at the text's size.
    EXPECT_EQ(nPos, 6);
    ASSERT_EQ(token.ScanNext(text, nPos), 0);
    EXPECT_EQ(nPos, text.size());
    EXPECT_EQ(token.m_strText, QStringLiteral("x"));
}

} // namespace

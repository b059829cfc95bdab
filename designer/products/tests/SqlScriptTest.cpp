// Tests of the web build's SQL script: the file's bytes, the quoting of strings, the token rows of compiled
// expressions, the rich text as HTML, the tips, an aborted build, and a real PostgreSQL server reading it.
#include "designer/products/SqlScript.h"

#include "common/Expr.h"
#include "designer/model/BuildItems.h"
#include "designer/model/Parser.h"
#include "designer/products/ProductCommands.h"
#include "designer/products/SqlScriptBuild.h"
#include "designer/products/tests/ProductTestSpec.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Exercises the SQL script product at three levels: CSqlScriptDoc writing bytes and quoting
// strings directly, CSqlExpression and RichTextToHTML as pure conversions, and CSqlScriptBuilder
// or the ID_BUILD_WEB command run over a ProductSpec document. The helpers read a finished script
// back as UTF-16 text, split it into INSERT statements and pull out each statement's table name,
// so most assertions compare tables and VALUES lists rather than whole files. ScriptHost stands in
// for the user interface: it answers the file prompt with a preset path and records every message.
// The last test starts a private PostgreSQL 15 server, creates text-column tables sized from the
// script's own rows and runs all its statements; it skips when the server is missing, unless CI is
// "true".
constexpr DWORD kEnglish = 1033;

// Reads the whole file and can hand back the raw bytes through pBytes. It returns an empty string
// when the file cannot be opened, so callers must not take empty text as proof of an empty script.
QString ReadScript(const QString& strPath, QByteArray* pBytes = nullptr)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (pBytes)
        *pBytes = bytes;
    // Fewer than two bytes cannot hold the byte order mark that the first test checks. An empty
    // file therefore gives an empty string, while pBytes still receives the empty array.
    if (bytes.size() < 2)
        return QString();
    // Skips the two-byte mark and decodes (size - 2) / 2 code units in the host's byte order. For
    // example, a 9-byte file yields 3 characters, and its odd last byte is dropped.
    return QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// The statements of a script: split at each "INSERT INTO" that starts a line.
QStringList Statements(const QString& strScript)
{
    QStringList out;
    // The script separates its lines with CRLF, so a split on a bare LF would leave a '\r' at the
    // end of every line.
    const QStringList lines = strScript.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        // A line starting with "INSERT INTO " opens a new statement, and the lines after it are
        // appended with their CRLF restored. Lines before the first INSERT, such as the version
        // comment and the blank line, are dropped because out is still empty then.
        if (line.startsWith(QLatin1String("INSERT INTO ")))
            out << line;
        else if (!out.isEmpty())
            out.last() += QStringLiteral("\r\n") + line;
    }
    // Removes the CRLF and the empty text that the final line break appends to the last statement.
    for (QString& str : out)
        str = str.trimmed();
    return out;
}

QString TableOf(const QString& strStatement)
{
    // Takes the first line, skips the 12 characters of "INSERT INTO " and trims the '\r' left
    // before the '\n'. For example, "INSERT INTO tblToken\r\nVALUES(...)" gives "tblToken".
    return strStatement.section(QLatin1Char('\n'), 0, 0).mid(12).trimmed();
}

// A condition compiled as validation compiles it, with the variables'
// dictionary indexes given by name.
CExpr Compile(
    const QString& strText, const QStringList& dictionary = { QStringLiteral("A"), QStringLiteral("B") })
{
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    // EXPECT rather than ASSERT, so a parse error is reported but a partly filled expression is
    // still returned to the caller.
    EXPECT_TRUE(parser.ParseLogical(strText))
        << strText.toStdString() << ": " << parser.GetErrorString().toStdString();
    // Binds each variable to its position in the dictionary, matched in upper case. A name that is
    // not there gives indexOf's -1 cast to DWORD. With the default {A, B}, A gets 0 and B gets 1,
    // which the token rows below show as "3 1" and "3 2".
    for (const QString& strName : expr.m_VarNames)
        expr.m_ElemNums << static_cast<DWORD>(dictionary.indexOf(strName.toUpper()));
    return expr;
}

QStringList TokenRows(const CSqlExpression& expr)
{
    QStringList out;
    // Drops each row's first value, the expression number that the parameterized test checks on
    // its own, and joins the rest with single spaces, e.g. "2 N'&&'".
    for (const auto& pRow : expr.Tokens())
        out << pRow->Values().mid(1).join(QLatin1Char(' '));
    return out;
}

// A CProductHost with no user interface: it answers the build-file prompt with strAnswer and keeps
// every prompt and message in lists that the tests inspect.
class ScriptHost : public CProductHost
{
public:
    CValidateDisplay* ValidateDisplay() override { return nullptr; }
    QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override
    {
        (void)pBuildItems;
        (void)dwLCID;
        (void)nProduct;
        // Joins the directory, extension, proposed name and filter with '|', so one endsWith or
        // startsWith can check them all, as in "…|SQL|Survey En WBS|SQL Script File|*.SQL||".
        asked << strDir + QLatin1Char('|') + strExt + QLatin1Char('|') + strFileName + QLatin1Char('|')
                + strFilter;
        // The preset answer becomes the chosen path; it is empty until a test sets it.
        return strAnswer;
    }
    void ErrorBox(const QString& strText) override { boxes << strText; }
    // Yes/no questions land in boxes together with the error boxes and are always answered yes, so
    // a count of boxes covers both kinds.
    bool AskYesNo(const QString& strText) override
    {
        boxes << strText;
        return true;
    }
    void InfoBox(const QString& strText) override { infos << strText; }
    // Reports the document as saved without touching it, so a command never stops at this step.
    bool SaveModified(CVekDoc& doc) override
    {
        (void)doc;
        return true;
    }
    void OpenFile(const QString& strPath) override { (void)strPath; }
    const ITwipsMeasurer& Measurer() override { return measurer; }
    void SelectedRows(UINT& nFirst, UINT& nLast) override { nFirst = nLast = 0; }

    // The path that AskBuildFile returns as the user's choice.
    QString strAnswer;
    // asked holds each AskBuildFile call, boxes holds the errors and questions, and infos holds
    // the information messages.
    QStringList asked, boxes, infos;
    CFixedTwipsMeasurer measurer { 100 };
};

} // namespace

TEST(SqlScriptDocTest, HeaderRowsAndQuotesAreLaidOutAsTheDatabaseReadsThem)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("s.sql"));
    CSqlScriptDoc script;
    // The output is not written to strPath while it is open; the test checks that the file appears
    // only after Close.
    ASSERT_TRUE(script.Open(strPath));
    ASSERT_TRUE(script.WriteHeader(QStringLiteral("title"), QStringLiteral("5.1.2.3")));
    // The third argument, 2, is written as 3 in the row, as the expected text below shows.
    CSqlValueLabel row(7, QStringLiteral("O'Brien"), 2);
    ASSERT_TRUE(script.WriteValues(row));
    // Not in place until closed.
    EXPECT_FALSE(QFile::exists(strPath));
    ASSERT_TRUE(script.Close());

    QByteArray bytes;
    const QString strText = ReadScript(strPath, &bytes);
    ASSERT_GE(bytes.size(), 2);
    // The file starts with the FF FE byte order mark, which ReadScript skips.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    // A version comment, a blank line, then each statement as an "INSERT INTO" line followed by a
    // "VALUES(...)" line. The title is a plain quoted literal, while the label gets the N'' prefix
    // and its quote doubled.
    EXPECT_EQ(strText,
        QStringLiteral("/* Vek v. 5.1.2.3 */\r\n\r\nINSERT INTO tblQuestionnaire\r\nVALUES('title')\r\n"
                       "INSERT INTO tblWarehouseCodeList\r\nVALUES(7, N'O''Brien', 3)\r\n"));
    // Hidden is included so that a dot-named temporary left beside the script would also fail the
    // check.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("s.sql") });
}

TEST(SqlScriptDocTest, TheQuestionnaireNameCannotEndItsLiteral)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("s.sql"));
    CSqlScriptDoc script;
    ASSERT_TRUE(script.Open(strPath));
    ASSERT_TRUE(script.WriteHeader(QStringLiteral("O'Brien'); DROP TABLE x; --"), QString()));
    ASSERT_TRUE(script.Close());
    EXPECT_TRUE(ReadScript(strPath).startsWith(
        QStringLiteral("/* Vek v. 0.0.0.0 */\r\n\r\nINSERT INTO tblQuestionnaire\r\nVALUES('O''Brien''); "
                       "DROP TABLE x; --')")));
}

TEST(SqlScriptDocTest, AnAbandonedScriptLeavesTheEarlierOne)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("s.sql"));
    // A previous script sits at the target path before the new one is opened.
    ASSERT_TRUE(vektest::WriteFile(strPath, "earlier"));
    {
        CSqlScriptDoc script;
        ASSERT_TRUE(script.Open(strPath));
        ASSERT_TRUE(script.WriteHeader(QStringLiteral("t"), QString()));
        // Abandon is called and the destructor runs at the closing brace. Neither may replace the
        // earlier file or leave a second file in the folder.
        script.Abandon();
    }
    EXPECT_EQ(vektest::ReadFile(strPath), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SqlScriptDocTest, StrToQuotesDoublesEverySingleQuote)
{
    const CSqlRecordItems row(QStringLiteral("t"));
    EXPECT_EQ(row.StrToQuotes(QStringLiteral("O'Brien")), QStringLiteral("N'O''Brien'"));
    // Each of the two quotes is doubled and the result is wrapped in N'…'. That gives N, an
    // opening quote, four quotes, and a closing quote.
    EXPECT_EQ(row.StrToQuotes(QStringLiteral("''")), QStringLiteral("N''''''"));
    // An empty string still yields a complete literal, N''.
    EXPECT_EQ(row.StrToQuotes(QString()), QStringLiteral("N''"));
}

struct TokenCase
{
    const char* pszExpr;
    std::vector<const char*> rows; // "type text"
};

class StoreTokensTest : public ::testing::TestWithParam<TokenCase>
{
};

// The rows follow the compiled tokens one for one, each operator or function
// before its operands; only a unary minus before a constant has no row of its own.
TEST_P(StoreTokensTest, OneRowPerTokenInCompiledOrder)
{
    const TokenCase& c = GetParam();
    // The 4 is the expression number, which every token row must carry as its first value.
    CSqlExpression expr(4, QString::fromUtf8(c.pszExpr));
    ASSERT_TRUE(expr.StoreTokens(Compile(QString::fromUtf8(c.pszExpr))));
    QStringList expected;
    for (const char* psz : c.rows) {
        const QString str = QString::fromUtf8(psz);
        // Splits each case row at its first space into the type and the text, then quotes the text
        // as the script does. For example, "2 &&" becomes "2 N'&&'". Quotes inside a case's text
        // must therefore already be doubled, as in "6 O''B".
        expected << str.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" N'")
                + str.section(QLatin1Char(' '), 1) + QLatin1Char('\'');
    }
    EXPECT_EQ(TokenRows(expr), expected);
    // Every row goes to tblToken and carries the expression's number.
    for (const auto& pRow : expr.Tokens()) {
        EXPECT_EQ(pRow->Table(), QStringLiteral("tblToken"));
        EXPECT_EQ(pRow->Values().first(), QStringLiteral("4"));
    }
}

// The operands follow their operator in prefix order. For example, "A - B - 1 > 0" gives >, -, -,
// A, B, 1, 0, grouping the subtractions from the left. "-.5" folds into one constant of type 5,
// while "-(A + 1)" is written as 0 - (A + 1) with an explicit "4 0". The set {1, B} is one row
// carrying its size, "{2}", followed by its two members.
INSTANTIATE_TEST_SUITE_P(Tokens, StoreTokensTest,
    ::testing::Values(TokenCase { "A > 17 AND B = 1", { "2 &&", "2 >", "3 1", "4 17", "2 =", "3 2", "4 1" } },
        TokenCase { "A = -.5", { "2 =", "3 1", "5 -0.5" } }, TokenCase { "A = -5", { "2 =", "3 1", "4 -5" } },
        TokenCase { "A = 12.25", { "2 =", "3 1", "5 12.25" } },
        TokenCase { "A ^= 2", { "2 ^=", "3 1", "4 2" } },
        TokenCase { "A <= B OR A >= 3", { "2 ||", "2 <=", "3 1", "3 2", "2 >=", "3 1", "4 3" } },
        TokenCase { "NOT A = .DK", { "1 !", "2 =", "3 1", "7 .DK" } },
        TokenCase { "A + B * 2 < 9", { "2 <", "2 +", "3 1", "2 *", "3 2", "4 2", "4 9" } },
        TokenCase { "A - B - 1 > 0", { "2 >", "2 -", "2 -", "3 1", "3 2", "4 1", "4 0" } },
        TokenCase { "bottom(A) = 1", { "2 =", "8 1", "3 1", "4 1" } },
        TokenCase { "collapse(A, B) = \"O'B\"", { "2 =", "21 3", "3 1", "3 2", "6 O''B" } },
        TokenCase { "A = {1, B}", { "2 =", "3 1", "2 {2}", "4 1", "3 2" } },
        TokenCase { "-(A + 1) = 2", { "2 =", "2 -", "4 0", "2 +", "3 1", "4 1", "4 2" } }));

TEST(SqlScriptTokensTest, AnArrayThatIsNotOneExpressionWritesNoRows)
{
    CExpr expr = Compile(QStringLiteral("A = 1"));
    // Removing the last token leaves "=" short of an operand, so the tokens no longer form a
    // single expression.
    expr.m_Tokens.removeLast();
    CSqlExpression row(1, expr.m_strText);
    EXPECT_FALSE(row.StoreTokens(expr));
    // A failed store leaves no partial rows behind.
    EXPECT_TRUE(row.Tokens().empty());
}

struct HtmlCase
{
    const char* pszRich;
    UINT nCharSet;
    const char* pszHtml;
};

class RichTextToHtmlTest : public ::testing::TestWithParam<HtmlCase>
{
};

TEST_P(RichTextToHtmlTest, KeepsOnlyTheWhitelistedMarkup)
{
    const HtmlCase& c = GetParam();
    // The second argument is the character set for \' escapes; the cases below show 0 and 204
    // decoding the same byte differently.
    EXPECT_EQ(CSqlScriptDoc::RichTextToHTML(QString::fromUtf8(c.pszRich), c.nCharSet),
        QString::fromUtf8(c.pszHtml));
}

INSTANTIATE_TEST_SUITE_P(Html, RichTextToHtmlTest,
    ::testing::Values(HtmlCase { "{\\b x}", 0, "<strong>x</strong>" },
        HtmlCase { "{\\i\\b x}y", 0, "<em><strong>x</strong></em>y" },
        HtmlCase { "{\\ul u}", 0, "<span class=\"uline\">u</span>" },
        HtmlCase { "{\\b\\i\\ul x}", 0, "<strong><em><span class=\"uline\">x</span></em></strong>" },
        HtmlCase { "a\\par b", 0, "a<br />b" }, HtmlCase { "a\\pard b", 0, "a<br />b" },
        HtmlCase { "\\u8364?", 0, "\xE2\x82\xAC" },
        HtmlCase { "\\uc2\\u8364??x", 0,
            "\xE2\x82\xAC"
            "x" },
        HtmlCase { "\\u-4064?", 0, "\xEF\x80\xA0" }, HtmlCase { "\\'e9", 0, "\xC3\xA9" },
        HtmlCase { "\\'e9", 204, "\xD0\xB9" }, HtmlCase { "\\\\\\{\\}", 0, "\\{}" },
        HtmlCase { "\\fs20 plain\\f1 text", 0, "plaintext" }, HtmlCase { "<script>", 0, "&lt;script&gt;" },
        HtmlCase { "a & \"b\" 'c'", 0, "a &amp; &quot;b&quot; &#39;c&#39;" },
        HtmlCase { "\\u60?img\\u62?", 0, "&lt;img&gt;" },
        HtmlCase { "{\\b <b onclick=x>}", 0, "<strong>&lt;b onclick=x&gt;</strong>" }));

TEST(SqlScriptTipTest, TheTipFollowsOnlyItsBitAndAText)
{
    const QString one = QStringLiteral("Choose one");
    const QString all = QStringLiteral("Check all that apply");
    const QString rank = QStringLiteral("Rank them");
    // The tip is two spaces followed by the text in parentheses. A pick-one question gets it under
    // mask 1 but not under mask 6, which lacks that bit.
    EXPECT_EQ(CSqlScriptBuilder::TipSuffix(RT_PICKONE, 1, one, all, rank), QStringLiteral("  (Choose one)"));
    EXPECT_EQ(CSqlScriptBuilder::TipSuffix(RT_PICKONE, 6, one, all, rank), QString());
    // An empty tip text gives no suffix even when the bit is set.
    EXPECT_EQ(CSqlScriptBuilder::TipSuffix(RT_PICKONE, 1, QString(), all, rank), QString());
    EXPECT_EQ(CSqlScriptBuilder::TipSuffix(RT_CHECK, 2, one, all, rank),
        QStringLiteral("  (Check all that apply)"));
    // Check-all and rank questions answer to mask bits 2 and 4 here, and a number question gets no
    // tip under any mask passed.
    EXPECT_EQ(CSqlScriptBuilder::TipSuffix(RT_RANK, 4, one, all, rank), QStringLiteral("  (Rank them)"));
    EXPECT_EQ(CSqlScriptBuilder::TipSuffix(RT_NUMBER, 7, one, all, rank), QString());
}

class SqlScriptBuildTest : public ::testing::Test
{
protected:
    QString Build(const CWebOptions& options = {})
    {
        // Builds from the shared spec into strPath and returns the script as text, so a test can
        // call it again with other options.
        CSqlScriptBuilder builder(spec.Doc(), kEnglish, options);
        // A fixed version keeps the header comment predictable.
        builder.SetFileVersion(QStringLiteral("5.0.0.1"));
        const bool bOk = builder.Build(strPath);
        EXPECT_TRUE(bOk) << builder.ErrorString().toStdString();
        // Every build in this file, here and in the per-case loops, is followed by FreeTrans on
        // the built document.
        spec.Doc().FreeTrans();
        return ReadScript(strPath);
    }

    QTemporaryDir dir;
    // Declared after dir because its initializer calls dir.filePath; members are initialized in
    // declaration order.
    QString strPath = dir.filePath(QStringLiteral("web.sql"));
    ProductSpec spec;
};

TEST_F(SqlScriptBuildTest, ASpecificationWithoutDataWritesTheQuestionnaireAttributesAndTrailer)
{
    // The questionnaire's title comes from the document file's base name, "title" here.
    spec.Doc().SetPathName(dir.filePath(QStringLiteral("title.vek")));
    const QString strScript = Build();
    EXPECT_TRUE(strScript.startsWith(
        QStringLiteral("/* Vek v. 5.0.0.1 */\r\n\r\nINSERT INTO tblQuestionnaire\r\nVALUES('title')\r\n")));
    QStringList tables;
    for (const QString& str : Statements(strScript))
        tables << TableOf(str);
    // With no data elements, only these three tables receive rows.
    EXPECT_EQ(tables,
        (QStringList { QStringLiteral("tblQuestionnaire"), QStringLiteral("tblInterviewAttributes"),
            QStringLiteral("tblTrailer") }));
}

TEST_F(SqlScriptBuildTest, APickOneQuestionEndsWithTheChooseOneTip)
{
    // The SUBJECT number is the identifier, which another test below shows is never a web element.
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    // Puts the same rich text into every language's text, so whichever text the build writes
    // contains the bold word.
    spec.Data(QStringLiteral("COLOR"), RT_PICKONE, [](CDataItems& data) {
        for (QString& str : data.m_arrTexts)
            str = QStringLiteral("{\\b Which} colour?");
    });
    spec.Validate();
    CWebOptions options;
    // Bit 1 turns on the pick-one tip.
    options.nTipMask = 1;
    QString strData;
    for (const QString& str : Statements(Build(options))) {
        if (TableOf(str) == QLatin1String("tblDataElement"))
            strData = str;
    }
    // The question's text is the last value of its tblDataElement row. It has been converted to
    // HTML and has the tip appended.
    EXPECT_TRUE(strData.endsWith(QStringLiteral("N'<strong>Which</strong> colour?  (Choose one)')")))
        << strData.toStdString();
    // Mask 6 lacks bit 1, so the same question rebuilt to the same path ends without a tip.
    options.nTipMask = 6;
    for (const QString& str : Statements(Build(options))) {
        if (TableOf(str) == QLatin1String("tblDataElement")) {
            EXPECT_TRUE(str.endsWith(QStringLiteral("colour?')"))) << str.toStdString();
        }
    }
}

// The spin controls of a date are captioned by the date's parts; a time's keep the unit words.
TEST_F(SqlScriptBuildTest, SpinControlsAreCaptionedByTheirParts)
{
    struct Case
    {
        const char* pszName;
        int iType;
        int iComponents;
        QStringList captions;
    };
    // A date's m_iComponents of 0, 1 or 2 keeps three, two or one parts, starting from the year.
    const Case cases[] = {
        { "full date", RT_DATE, 0,
            { QStringLiteral("Year"), QStringLiteral("Month"), QStringLiteral("Day") } },
        { "year and month", RT_DATE, 1, { QStringLiteral("Year"), QStringLiteral("Month") } },
        { "year only", RT_DATE, 2, { QStringLiteral("Year") } },
        { "full time", RT_TIME, 0,
            { QStringLiteral("Hours"), QStringLiteral("Minutes"), QStringLiteral("Seconds") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case gets a fresh document, so no setting carries over from the case before.
        ProductSpec one;
        one.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        // Only the cast that matches the type's response items succeeds, so one lambda serves both
        // dates and times.
        one.Data(QStringLiteral("WHEN"), c.iType, [&c](CDataItems& data) {
            if (auto* pDate = dynamic_cast<CRespDateItems*>(data.GetResponseItems()))
                pDate->m_iComponents = c.iComponents;
            if (auto* pTime = dynamic_cast<CRespTimeItems*>(data.GetResponseItems()))
                pTime->m_iComponents = c.iComponents;
        });
        one.Validate();
        CSqlScriptBuilder builder(one.Doc(), kEnglish, CWebOptions {});
        ASSERT_TRUE(builder.Build(strPath)) << builder.ErrorString().toStdString();
        one.Doc().FreeTrans();
        QStringList captions;
        for (const QString& str : Statements(ReadScript(strPath))) {
            if (TableOf(str) != QLatin1String("tblSpinControl"))
                continue;
            // The caption is the first quoted literal in a tblSpinControl row, taken from the
            // first quote up to the next one.
            const qsizetype nOpen = str.indexOf(QLatin1Char('\''));
            const qsizetype nClose = str.indexOf(QLatin1Char('\''), nOpen + 1);
            captions << str.mid(nOpen + 1, nClose - nOpen - 1);
        }
        EXPECT_EQ(captions, c.captions);
    }
}

// A ranking's row ends with the fewest and the most ranks; "All items" takes every item, whatever maximum an
// earlier choice left behind.
TEST_F(SqlScriptBuildTest, ARankingsMostRanksFollowTheMaximumChosen)
{
    struct Case
    {
        const char* pszName;
        int iAllItems;
        UINT nMaxRank;
        const char* pszEnd;
    };
    // "All items" yields the item count, 3, even when the maximum field still holds 2. A maximum
    // of 0 also yields 3.
    const Case cases[] = {
        { "all items, a maximum of 2 left", 1, 2, ",0,3)" },
        { "at most 2", 0, 2, ",0,2)" },
        { "no maximum set", 0, 0, ",0,3)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ProductSpec one;
        one.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        one.Data(QStringLiteral("TOPICS"), RT_RANK, [&c](CDataItems& data) {
            auto* pRank = dynamic_cast<CRespRankItems*>(data.GetResponseItems());
            ASSERT_NE(pRank, nullptr);
            // Three items, coded 'A' to 'C', each with one language text.
            pRank->m_arrItems.resize(3);
            for (int i = 0; i < 3; ++i) {
                pRank->m_arrItems[static_cast<size_t>(i)].m_iCode = 'A' + i;
                pRank->m_arrItems[static_cast<size_t>(i)].m_arrLang
                    = { { QStringLiteral("Topic %1").arg(i + 1), {}, 0 } };
            }
            pRank->m_iAllItems = c.iAllItems;
            pRank->m_nMaxRank = c.nMaxRank;
            pRank->m_nMinRank = 0;
        });
        one.Validate();
        CSqlScriptBuilder builder(one.Doc(), kEnglish, CWebOptions {});
        ASSERT_TRUE(builder.Build(strPath)) << builder.ErrorString().toStdString();
        one.Doc().FreeTrans();
        QStringList rows;
        for (const QString& str : Statements(ReadScript(strPath)))
            if (TableOf(str) == QLatin1String("tblRankResponseType"))
                rows << QString(str).remove(QLatin1Char(' '));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(rows.front().endsWith(QLatin1String(c.pszEnd))) << rows.front().toStdString();
    }
}

TEST_F(SqlScriptBuildTest, WebNumbersLeaveOutIdentifiersAndElementsNotForTheWeb)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("A"), RT_NUMBER);
    // m_iWeb = 0 marks the question as paper-only.
    spec.Data(QStringLiteral("PAPER"), RT_NUMBER, [](CDataItems& data) { data.m_appl.m_iWeb = 0; });
    spec.Skip(QStringLiteral("S1"), BRANCH_SKIP, 2); // over PAPER and B, to C
    spec.Data(QStringLiteral("B"), RT_NUMBER);
    spec.Data(QStringLiteral("PAPER2"), RT_NUMBER, [](CDataItems& data) { data.m_appl.m_iWeb = 0; });
    spec.Data(QStringLiteral("C"), RT_NUMBER);
    spec.Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_strItemID = QStringLiteral("E1");
        edit.m_iBranchMode = 5; // skip to the end
    });
    spec.Data(QStringLiteral("D"), RT_NUMBER);
    spec.Validate();
    QStringList elements, skips, edits;
    for (const QString& str : Statements(Build())) {
        // Keeps what lies between "VALUES(" and the closing parenthesis.
        const QString strValues = str.section(QStringLiteral("VALUES("), 1).chopped(1);
        if (TableOf(str) == QLatin1String("tblElement"))
            elements << strValues;
        else if (TableOf(str) == QLatin1String("tblSkipElement"))
            skips << strValues;
        else if (TableOf(str) == QLatin1String("tblEditElement"))
            edits << strValues;
    }
    // A, S1, B, C, E1, D: the identifier and the paper-only questions are not web elements.
    EXPECT_EQ(elements,
        (QStringList { QStringLiteral("1, 1, 1"), QStringLiteral("1, 3, 1"), QStringLiteral("2, 1, 1"),
            QStringLiteral("3, 1, 1"), QStringLiteral("1, 5, 1"), QStringLiteral("4, 1, 1") }));
    // The skip (web element 1) lands on C (web element 3); the edit (4) past D (5), the end (6).
    ASSERT_EQ(skips.size(), 1);
    EXPECT_TRUE(skips[0].startsWith(QStringLiteral("0, 2, 0, "))) << skips[0].toStdString();
    ASSERT_EQ(edits.size(), 1);
    EXPECT_TRUE(edits[0].startsWith(QStringLiteral("0, 2, "))) << edits[0].toStdString();
}

// The ZIP code is answered on the keypad (kind 3); a custom mask is a pattern (kind 9), also when an earlier
// designer saved it as kind 0.
TEST_F(SqlScriptBuildTest, EveryPatternButTheZipCodeIsAWebPattern)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    // Returns a customizer that sets the pattern's kind and custom mask on the question's response
    // items.
    const auto pattern = [](int iKind, const char* pszMask) {
        return [=](CDataItems& data) {
            auto& p = static_cast<CRespPatternItems&>(*data.GetResponseItems());
            p.m_iKind = iKind;
            p.m_strCustom = QString::fromLatin1(pszMask);
        };
    };
    spec.Data(QStringLiteral("ZIP"), RT_PATTERN, pattern(CRespPatternItems::KIND_ZIP, ""));
    spec.Data(QStringLiteral("CODE"), RT_PATTERN, pattern(CRespPatternItems::KIND_CUSTOM, "##-??"));
    spec.Data(QStringLiteral("BADGE"), RT_PATTERN, pattern(0, "?\?-###"));
    spec.Validate();
    QStringList kinds;
    for (const QString& str : Statements(Build())) {
        if (TableOf(str) == QLatin1String("tblDataElement"))
            kinds << str.section(QStringLiteral("VALUES("), 1).section(QStringLiteral(", "), 1, 1);
    }
    EXPECT_EQ(kinds, (QStringList { QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("9") }));
}

TEST_F(SqlScriptBuildTest, AFailedRowAbortsTheBuildAndLeavesNoPartialFile)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("A"), RT_NUMBER);
    spec.Add(ITEM_SKIP, [](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        skip.m_strItemID = QStringLiteral("S1");
        // The dictionary here puts A at index 1, after SUBJECT.
        skip.m_exprCondition
            = Compile(QStringLiteral("A = 1"), { QStringLiteral("SUBJECT"), QStringLiteral("A") });
        // A condition whose tokens are not one expression cannot be written.
        skip.m_exprCondition.m_Tokens.removeFirst();
    });
    spec.Data(QStringLiteral("B"), RT_NUMBER);
    spec.Validate();
    // An earlier script at the chosen path must survive the failed build unchanged.
    ASSERT_TRUE(vektest::WriteFile(strPath, "earlier"));

    ScriptHost host;
    host.strAnswer = strPath;
    // The command fails with one error box, and the "saved" message is never shown.
    EXPECT_FALSE(CProductCommands::OnCommand(CProductCommands::ID_BUILD_WEB, spec.Doc(), kEnglish, host));
    EXPECT_TRUE(host.infos.isEmpty());
    ASSERT_EQ(host.boxes.size(), 1) << host.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(host.boxes[0].contains(QStringLiteral("cannot be written"))) << host.boxes[0].toStdString();
    EXPECT_EQ(vektest::ReadFile(strPath), QByteArray("earlier"));
    // No temporary file is left next to the earlier script.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SqlScriptBuildTest, AFullDiskAbortsTheBuildWithItsErrorAndNoSavedMessage)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    // Ten pick-one questions make the script larger than the 4096 limit set below.
    for (int i = 0; i < 10; ++i)
        spec.Data(QStringLiteral("Q%1").arg(i), RT_PICKONE);
    spec.Validate();
    ScriptHost host;
    host.strAnswer = strPath;
    {
        // The limit lasts only until the closing brace, so the checks that follow and the
        // fixture's cleanup are not bound by it.
        vektest::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(CProductCommands::OnCommand(CProductCommands::ID_BUILD_WEB, spec.Doc(), kEnglish, host));
    }
    EXPECT_TRUE(host.infos.isEmpty()) << host.infos.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_FALSE(host.boxes[0].isEmpty());
    // No earlier file existed, and a build cut short by the limit leaves nothing behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SqlScriptBuildTest, TheCommandProposesTheNameStoresItAndSaysWhereTheScriptIs)
{
    spec.Doc().SetPathName(dir.filePath(QStringLiteral("Survey.vek")));
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    ScriptHost host;
    host.strAnswer = strPath;
    ASSERT_TRUE(CProductCommands::OnCommand(CProductCommands::ID_BUILD_WEB, spec.Doc(), kEnglish, host));
    ASSERT_EQ(host.asked.size(), 1);
    // The default name is built from the document's name "Survey", and the prompt gets the SQL
    // extension and the script filter.
    EXPECT_TRUE(host.asked[0].endsWith(QStringLiteral("|SQL|Survey En WBS|SQL Script File|*.SQL||")))
        << host.asked[0].toStdString();
    EXPECT_EQ(
        host.infos, QStringList { QStringLiteral("The SQL script has been saved to %1.").arg(strPath) });
    EXPECT_TRUE(host.boxes.isEmpty()) << host.boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(CProductCommands::OnCommand(CProductCommands::ID_BUILD_WEB, spec.Doc(), kEnglish, host));
    // The second run proposes the folder and base name of the path chosen the first time, "web"
    // from web.sql, so the command has stored them.
    EXPECT_TRUE(host.asked[1].startsWith(dir.path() + QStringLiteral("/|SQL|web|")))
        << host.asked[1].toStdString();
}

// ---- a real server ----

namespace {

// A PostgreSQL 15 server of its own: a cluster in a temporary folder, reached
// only through a unix socket in that folder. Run as root, the server runs as
// "nobody" in a folder that user owns.
class PgServer
{
public:
    // Stops the server if Start got it running, so a failed assertion does not leave a server
    // behind.
    ~PgServer() { Stop(); }

    bool Start(QString* pWhy)
    {
        // Only this fixed PostgreSQL 15 location is checked; without initdb there the test is
        // skipped or failed by the caller.
        QString strBin = QStringLiteral("/usr/lib/postgresql/15/bin");
        if (!QFile::exists(strBin + QStringLiteral("/initdb"))) {
            *pWhy = QStringLiteral("PostgreSQL 15 is not installed");
            return false;
        }
        m_strBin = strBin;
        if (!m_dir.isValid()) {
            *pWhy = QStringLiteral("no temporary folder");
            return false;
        }
        // Run as root, every server program is run as nobody through setpriv, so the folder and
        // the input files must belong to that user.
        m_bRoot = ::geteuid() == 0;
        if (m_bRoot
            && QProcess::execute(
                   QStringLiteral("chown"), { QStringLiteral("-R"), QStringLiteral("nobody"), m_dir.path() })
                != 0) {
            *pWhy = QStringLiteral("cannot hand the folder to nobody");
            return false;
        }
        // Owner gets full access, others get read and search, and the group gets nothing.
        QFile::setPermissions(m_dir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                | QFileDevice::ExeOther);
        QString strOut;
        // Creates the cluster with superuser "vek", UTF8 encoding, the C locale and trust
        // authentication, so psql connects without a password.
        if (!Run(m_strBin + QStringLiteral("/initdb"),
                { QStringLiteral("-D"), Data(), QStringLiteral("-U"), QStringLiteral("vek"),
                    QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                    QStringLiteral("-A"), QStringLiteral("trust") },
                &strOut)) {
            *pWhy = QStringLiteral("initdb failed: ") + strOut;
            return false;
        }
        // The socket goes in the temporary folder, an empty listen_addresses opens no TCP port,
        // and fsync is off for speed.
        const QString strOptions
            = QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(m_dir.path());
        // With -w, pg_ctl waits up to 60 seconds until the server accepts connections, so queries
        // can follow at once.
        if (!Run(m_strBin + QStringLiteral("/pg_ctl"),
                { QStringLiteral("-D"), Data(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                    QStringLiteral("-o"), strOptions, QStringLiteral("-w"), QStringLiteral("-t"),
                    QStringLiteral("60"), QStringLiteral("start") },
                &strOut)) {
            *pWhy = QStringLiteral("the server did not start: ") + strOut
                + vektest::ReadFile(m_dir.filePath(QStringLiteral("log")));
            return false;
        }
        m_bRunning = true;
        return true;
    }

    void Stop()
    {
        if (!m_bRunning)
            return;
        QString strOut;
        // Immediate mode ends the server without waiting for clients, and the result is ignored
        // because the folder is discarded anyway.
        Run(m_strBin + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), Data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                QStringLiteral("-w"), QStringLiteral("stop") },
            &strOut);
        // Cleared even when pg_ctl fails, so the destructor does not try a second time.
        m_bRunning = false;
    }

    // Runs SQL through psql; false with the error text when a statement fails.
    bool Sql(const QString& strSql, QString* pOut)
    {
        // Each call writes a new numbered file, in1.sql, in2.sql and so on, so no run reads a file
        // left by another.
        const QString strFile = m_dir.filePath(QStringLiteral("in%1.sql").arg(++m_nFile));
        if (!vektest::WriteFile(strFile, strSql.toUtf8()))
            return false;
        // Under root, psql runs as nobody and must be able to read the file.
        if (m_bRoot)
            QProcess::execute(QStringLiteral("chown"), { QStringLiteral("nobody"), strFile });
        // -X ignores any psqlrc, and -q, -A and -t print bare values, one row per line.
        // ON_ERROR_STOP makes psql exit with a nonzero code at the first failing statement, which
        // Run turns into false.
        return Run(m_strBin + QStringLiteral("/psql"),
            { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                QStringLiteral("-h"), m_dir.path(), QStringLiteral("-U"), QStringLiteral("vek"),
                QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"), strFile },
            pOut);
    }

private:
    QString Data() const { return m_dir.filePath(QStringLiteral("data")); }

    // Runs a program and collects standard output followed by standard error into pOut. It returns
    // true only for a normal exit with code 0.
    bool Run(const QString& strProgram, const QStringList& args, QString* pOut)
    {
        QProcess p;
        if (m_bRoot) {
            p.start(QStringLiteral("setpriv"),
                QStringList { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                    QStringLiteral("--clear-groups"), strProgram }
                    + args);
        } else {
            p.start(strProgram, args);
        }
        p.setWorkingDirectory(m_dir.path());
        // The process gets 30 seconds to start and 120 to finish; if it takes longer, pOut says
        // only "did not run".
        if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) {
            *pOut = QStringLiteral("did not run");
            return false;
        }
        *pOut = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A short folder: the server's socket path must fit a unix socket address.
    QTemporaryDir m_dir { QStringLiteral("/tmp/vekpg-XXXXXX") };
    QString m_strBin;
    bool m_bRoot = false;
    bool m_bRunning = false;
    // Numbers the input files written by Sql.
    int m_nFile = 0;
};

} // namespace

TEST_F(SqlScriptBuildTest, PostgreSqlRunsEveryStatementAndStoresTheTextsAsWritten)
{
    // The quote in the file name must reach the database as part of the questionnaire's title.
    spec.Doc().SetPathName(dir.filePath(QStringLiteral("O'Brien survey.vek")));
    AddEveryKind(spec);
    // Quotes in the texts the database stores.
    spec.Data(QStringLiteral("QUOTE"), RT_PICKONE, [](CDataItems& data) {
        for (QString& str : data.m_arrTexts)
            str = QStringLiteral("Is O'Brien's \"best\" 5 > 3 & 2 < 4?");
        data.m_strLabel = QStringLiteral("O'Brien's label");
    });
    // A condition the database reads back token by token.
    spec.Data(QStringLiteral("AGE2"), RT_NUMBER);
    spec.Data(QStringLiteral("SAME1"), RT_NUMBER);
    spec.Add(ITEM_SKIP, [](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        skip.m_strItemID = QStringLiteral("ADULT");
        skip.m_iBranchMode = BRANCH_SKIP;
        skip.m_nBranchCount = 1;
        // As the condition page stores it: the names, and no dictionary
        // indexes yet (those are the build's to bind).
        skip.m_exprCondition = Compile(QStringLiteral("AGE2 > 17 and SAME1 = 1"));
        skip.m_exprCondition.m_ElemNums.fill(0);
    });
    spec.Data(QStringLiteral("MINOR"), RT_NUMBER);
    spec.Validate();
    const QString strScript = Build();
    const QStringList statements = Statements(strScript);
    // A build of every kind must produce more than 20 statements before the server is even tried.
    ASSERT_GT(statements.size(), 20);

    PgServer server;
    QString strWhy;
    // A missing server skips the test, but with CI set to "true" it fails it instead.
    if (!server.Start(&strWhy)) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << strWhy.toStdString();
        GTEST_SKIP() << strWhy.toStdString();
    }
    // Scratch tables with the column counts the rows have: every column text,
    // since the script's numbers and strings both go into text.
    std::map<QString, int> columns;
    for (const QString& str : statements) {
        const QString strTable = TableOf(str).toLower();
        // The values run from after "VALUES(" to the closing parenthesis.
        const QString strValues = str.section(QStringLiteral("\r\nVALUES("), 1);
        // Count top-level commas outside string literals.
        int n = 1;
        bool bIn = false;
        // The loop stops before the last character, the closing parenthesis. A doubled quote
        // toggles twice and leaves the state unchanged. For example, "7, N'O''Brien', 3)" has two
        // commas outside quotes, so n is 3.
        for (qsizetype i = 0; i + 1 < strValues.size(); ++i) {
            const QChar c = strValues.at(i);
            if (c == u'\'')
                bIn = !bIn;
            else if (c == u',' && !bIn)
                ++n;
        }
        const auto it = columns.find(strTable);
        // Rows of one table must all have the same width, or a single CREATE TABLE could not hold
        // them.
        if (it == columns.end())
            columns[strTable] = n;
        else
            EXPECT_EQ(it->second, n) << "rows of " << strTable.toStdString() << " differ in width";
    }
    // The widths every table is expected to have. A table the script writes that is missing from
    // this list fails the test.
    const std::map<QString, int> expectedWidths = { { QStringLiteral("tblquestionnaire"), 1 },
        { QStringLiteral("tblinterviewattributes"), 42 }, { QStringLiteral("tblelement"), 3 },
        { QStringLiteral("tbldataelement"), 5 }, { QStringLiteral("tbltwobuttonresponsetype"), 13 },
        { QStringLiteral("tbllistelementresponsetype"), 16 }, { QStringLiteral("tblchoicetype"), 6 },
        { QStringLiteral("tblnumericresponsetype"), 10 }, { QStringLiteral("tbltextresponsetype"), 10 },
        { QStringLiteral("tblspinresponsetype"), 11 }, { QStringLiteral("tblspincontrol"), 5 },
        { QStringLiteral("tblslideresponsetype"), 10 }, { QStringLiteral("tblscalepoint"), 3 },
        { QStringLiteral("tblrankresponsetype"), 10 }, { QStringLiteral("tblranktopic"), 3 },
        { QStringLiteral("tblinfoelement"), 2 }, { QStringLiteral("tblskipelement"), 5 },
        { QStringLiteral("tbleditelement"), 6 }, { QStringLiteral("tblautovarelement"), 4 },
        { QStringLiteral("tblexpression"), 1 }, { QStringLiteral("tbltoken"), 3 },
        { QStringLiteral("tbldictionaryvariable"), 48 }, { QStringLiteral("tblwarehousecodelist"), 3 },
        { QStringLiteral("tbltrailer"), 27 } };
    QString strCreate;
    for (const auto& [strTable, n] : columns) {
        const auto it = expectedWidths.find(strTable);
        ASSERT_NE(it, expectedWidths.end()) << strTable.toStdString();
        EXPECT_EQ(it->second, n) << strTable.toStdString();
        QStringList cols;
        for (int i = 1; i <= n; ++i)
            cols << QStringLiteral("c%1 text").arg(i);
        // A last column the rows leave to its default numbers them in the
        // order the script inserts them.
        cols << QStringLiteral("n serial");
        strCreate += QStringLiteral("CREATE TABLE %1 (%2);\n").arg(strTable, cols.join(QStringLiteral(", ")));
    }
    QString strOut;
    ASSERT_TRUE(server.Sql(strCreate, &strOut)) << strOut.toStdString();
    // Each statement as the script holds it; the script has no terminators.
    QString strBatch;
    // Each statement gets a terminator of its own, so psql executes them one by one.
    for (const QString& str : statements)
        strBatch += str + QStringLiteral(";\n");
    ASSERT_TRUE(server.Sql(strBatch, &strOut)) << strOut.toStdString();

    ASSERT_TRUE(server.Sql(QStringLiteral("SELECT c1 FROM tblquestionnaire;"), &strOut));
    EXPECT_EQ(strOut.trimmed(), QStringLiteral("O'Brien survey"));
    ASSERT_TRUE(
        server.Sql(QStringLiteral("SELECT c5 FROM tbldataelement WHERE c5 LIKE '%Brien%';"), &strOut));
    // The question text in tbldataelement passed through the HTML conversion, so its quotes and
    // brackets come back as entities.
    EXPECT_EQ(
        strOut.trimmed(), QStringLiteral("Is O&#39;Brien&#39;s &quot;best&quot; 5 &gt; 3 &amp; 2 &lt; 4?"))
        << strOut.toStdString();
    ASSERT_TRUE(
        server.Sql(QStringLiteral("SELECT c13 FROM tbldictionaryvariable WHERE c1 = 'QUOTE';"), &strOut));
    EXPECT_EQ(strOut.trimmed(), QStringLiteral("O'Brien's label"));
    ASSERT_TRUE(
        server.Sql(QStringLiteral("SELECT c26 FROM tbldictionaryvariable WHERE c1 = 'QUOTE';"), &strOut));
    // The dictionary's copy of the same text keeps the characters exactly as typed.
    EXPECT_EQ(strOut.trimmed(), QStringLiteral("Is O'Brien's \"best\" 5 > 3 & 2 < 4?"));
    ASSERT_TRUE(server.Sql(QStringLiteral("SELECT count(*) FROM tblelement;"), &strOut));
    EXPECT_GE(strOut.trimmed().toInt(), 18);
    // The condition's tokens come back in the compiled order: the operator
    // first, then its operands; the n-th expression row is expression n.
    ASSERT_TRUE(server.Sql(QStringLiteral("SELECT t.c2 || ' ' || t.c3 FROM tbltoken t, tblexpression e "
                                          "WHERE e.c1 = 'AGE2 > 17 and SAME1 = 1' AND t.c1 = e.n::text "
                                          "ORDER BY t.n;"),
        &strOut));
    // Gives a variable's dictionary index plus one, the numbering that token rows use for
    // variables, as the parameterized cases show with A as 1.
    const auto number = [&](const char* name) {
        const CVarItems* pVar = spec.Doc().GetDictionary()[QString::fromLatin1(name)];
        return pVar ? QString::number(pVar->m_nIndex + 1) : QString();
    };
    // The build bound AGE2 and SAME1 to their dictionary indexes, even though their numbers were
    // zeroed when the condition was stored.
    EXPECT_EQ(strOut.trimmed().split(QLatin1Char('\n')),
        (QStringList { QStringLiteral("2 &&"), QStringLiteral("2 >"), QStringLiteral("3 ") + number("AGE2"),
            QStringLiteral("4 17"), QStringLiteral("2 ="), QStringLiteral("3 ") + number("SAME1"),
            QStringLiteral("4 1") }))
        << strOut.toStdString();
    // Stopping here means the destructor finds the server already stopped and returns at once.
    server.Stop();
}

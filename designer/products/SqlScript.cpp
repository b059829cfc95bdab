// CSqlScriptDoc and the row writers: the script file, the rows' text, the token rows of an expression and the
// rich text turned into the web pages' small HTML subset.
#include "designer/products/SqlScript.h"

#include "common/Expr.h"
#include "common/UnicodeTextFile.h"
#include "common/VekEval.h"
#include "platform/Codepage.h"
#include "platform/File.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace {

// Every statement line written by this file ends with CR LF.
constexpr char kEnd[] = "\r\n";

// Each pair is written code first, then branch, so n pairs fill 2n columns; five pairs fill ten.
void AddPairs(CSqlRecordItems& rec, const CSqlCodeBranch* pPairs, int n)
{
    for (int i = 0; i < n; ++i) {
        rec.AddNumber(pPairs[i].lCode);
        rec.AddNumber(pPairs[i].lBranch);
    }
}

} // namespace

// ---- CSqlRecordItems ----

CSqlRecordItems::CSqlRecordItems(const QString& strTable)
    : m_strTable(strTable)
{
}

CSqlRecordItems::~CSqlRecordItems() = default;

// Quotes inside the text are doubled, and the literal takes the N prefix: "it's" becomes N'it''s'.
QString CSqlRecordItems::StrToQuotes(const QString& strText) const
{
    QString str = strText;
    str.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("N'") + str + QLatin1Char('\'');
}

// A row is written as the insert prefix with the table name, a line end, then the values prefix.
// The values follow in the order they were added, joined by the separator inside one pair of
// parentheses, and a final line end closes the row.
QString CSqlRecordItems::Text() const
{
    return QLatin1String(m_cInsert) + m_strTable + QLatin1String(kEnd) + QLatin1String(m_cValues)
        + QLatin1Char('(') + m_values.join(QLatin1String(m_cSeparator)) + QLatin1Char(')')
        + QLatin1String(kEnd);
}

// The result is the file's state after the write, so an earlier failure on the same file also
// shows here.
bool CSqlRecordItems::PutValues(CUnicodeTextFile& file) const
{
    file << Text();
    return file.IsOk();
}

// ---- the row writers ----

CSqlElements::CSqlElements(UINT nNumber, UINT nKind)
    : CSqlRecordItems(QStringLiteral("tblElement"))
{
    // Every element row carries a 1 in its third column.
    AddNumber(nNumber);
    AddNumber(nKind);
    AddNumber(1);
}

CSqlDataElements::CSqlDataElements(
    int iVar, UINT nRespKind, long long lDefaultBranch, DWORD dwFlags, const QString& strHtml)
    : CSqlRecordItems(QStringLiteral("tblDataElement"))
    , m_strText(strHtml)
{
    // The 0-based variable index becomes a 1-based column; an index of -1 is written as 0.
    AddNumber(iVar + 1);
    AddNumber(nRespKind);
    AddNumber(lDefaultBranch);
    AddNumber(dwFlags);
    AddString(m_strText);
}

// This relies on the text being the last value the constructor added: that slot is rewritten with
// the extended, re-quoted text.
void CSqlDataElements::AppendToText(const QString& str)
{
    m_strText += str;
    m_values.last() = StrToQuotes(m_strText);
}

CSqlTwoButtonResp::CSqlTwoButtonResp(
    UINT nElement, const CSqlCodeBranch (&pairs)[5], const QString& strFirst, const QString& strSecond)
    : CSqlRecordItems(QStringLiteral("tblTwoButtonResponseType"))
{
    AddNumber(nElement);
    AddPairs(*this, pairs, 5);
    AddString(strFirst);
    AddString(strSecond);
}

CSqlListResp::CSqlListResp(UINT nElement, bool bMultiple, long long lSetting, UINT nItems,
    const CSqlCodeBranch (&pairs)[5], int iReverse)
    : CSqlRecordItems(QStringLiteral("tblListElementResponseType"))
{
    AddNumber(nElement);
    AddNumber(bMultiple ? 1 : 0);
    AddNumber(1);
    AddNumber(lSetting);
    AddNumber(nItems);
    AddPairs(*this, pairs, 5);
    AddNumber(iReverse);
}

CSqlListChoice::CSqlListChoice(UINT nList, UINT nPosition, long long lCode, const QString& strText,
    const QString& strSubst, QChar chLetter)
    : CSqlRecordItems(QStringLiteral("tblChoiceType"))
{
    AddNumber(nList);
    AddNumber(nPosition);
    AddNumber(lCode);
    AddString(strText);
    AddString(strSubst);
    // The choice letter is quoted without the N prefix, with any quote doubled, and added as a
    // literal so it is not quoted again.
    QString strLetter(chLetter);
    strLetter.replace(QLatin1Char('\''), QLatin1String("''"));
    AddLiteral(QLatin1Char('\'') + strLetter + QLatin1Char('\''));
}

CSqlNumericResp::CSqlNumericResp(UINT nElement, const CSqlCodeBranch (&special)[3], long long lAnswered,
    long long lDefault, const QString& strUnits)
    : CSqlRecordItems(QStringLiteral("tblNumericResponseType"))
{
    AddNumber(nElement);
    AddPairs(*this, special, 3);
    AddNumber(lAnswered);
    AddNumber(lDefault);
    AddString(strUnits);
}

CSqlTextResp::CSqlTextResp(UINT nElement, const CSqlCodeBranch (&special)[3], long long lAnswered,
    long long lDefault, UINT nMaxLength)
    : CSqlRecordItems(QStringLiteral("tblTextResponseType"))
{
    AddNumber(nElement);
    AddPairs(*this, special, 3);
    AddNumber(lAnswered);
    AddNumber(lDefault);
    AddNumber(nMaxLength);
}

CSqlSpinResp::CSqlSpinResp(UINT nElement, const CSqlCodeBranch (&special)[3], long long lAnswered,
    long long lDefault, UINT nSpins, UINT nFirstSpin)
    : CSqlRecordItems(QStringLiteral("tblSpinResponseType"))
{
    AddNumber(nElement);
    AddPairs(*this, special, 3);
    AddNumber(lAnswered);
    AddNumber(lDefault);
    AddNumber(nSpins);
    AddNumber(nFirstSpin);
}

CSqlSpinControl::CSqlSpinControl(
    UINT nGroup, const QString& strCaption, DWORD dwFlags, const QString& strText2, long long lLimit)
    : CSqlRecordItems(QStringLiteral("tblSpinControl"))
{
    AddNumber(nGroup);
    AddString(strCaption);
    AddNumber(dwFlags);
    AddString(strText2);
    AddNumber(lLimit);
}

CSqlScaleResp::CSqlScaleResp(
    UINT nElement, long long lLowest, UINT nPoints, DWORD dwFlags, const CSqlCodeBranch (&special)[3])
    : CSqlRecordItems(QStringLiteral("tblSlideResponseType"))
{
    AddNumber(nElement);
    AddNumber(lLowest);
    // The column holds two fewer than the number of points: a 5-point scale writes 3.
    AddNumber(static_cast<long long>(nPoints) - 2);
    AddNumber(dwFlags);
    AddPairs(*this, special, 3);
}

CSqlScalePoint::CSqlScalePoint(UINT nScale, long long lValue, const QString& strLabel)
    : CSqlRecordItems(QStringLiteral("tblScalePoint"))
{
    AddNumber(nScale);
    AddNumber(lValue);
    AddString(strLabel);
}

CSqlRankResponse::CSqlRankResponse(
    UINT nElement, UINT nItems, const CSqlCodeBranch (&special)[3], UINT nMin, UINT nMax)
    : CSqlRecordItems(QStringLiteral("tblRankResponseType"))
{
    AddNumber(nElement);
    AddNumber(nItems);
    AddPairs(*this, special, 3);
    AddNumber(nMin);
    AddNumber(nMax);
}

CSqlRankTopic::CSqlRankTopic(UINT nRank, long long lCode, const QString& strText)
    : CSqlRecordItems(QStringLiteral("tblRankTopic"))
{
    AddNumber(nRank);
    AddNumber(lCode);
    AddString(strText);
}

CSqlInfoElements::CSqlInfoElements(DWORD dwFlags, const QString& strHtml)
    : CSqlRecordItems(QStringLiteral("tblInfoElement"))
{
    AddNumber(dwFlags);
    AddString(strHtml);
}

CSqlSkipElements::CSqlSkipElements(
    UINT nExpr, long long lBranch, bool bAlternate, long long lBranchOnMaybe, int iReplace)
    : CSqlRecordItems(QStringLiteral("tblSkipElement"))
{
    AddNumber(nExpr);
    AddNumber(lBranch);
    AddNumber(bAlternate ? 1 : 0);
    AddNumber(lBranchOnMaybe);
    AddNumber(iReplace);
}

CSqlEditElements::CSqlEditElements(UINT nExpr, long long lBranch, int iPerformOnMaybe,
    const QString& strMessage, DWORD dwAction, const QString& strLink)
    : CSqlRecordItems(QStringLiteral("tblEditElement"))
{
    AddNumber(nExpr);
    AddNumber(lBranch);
    AddNumber(iPerformOnMaybe);
    AddString(strMessage);
    AddNumber(dwAction);
    AddString(strLink);
}

CSqlAutoElements::CSqlAutoElements(UINT nExpr, int iVar, int iAutoKind, const QString& strHtml)
    : CSqlRecordItems(QStringLiteral("tblAutoVarElement"))
{
    AddNumber(nExpr);
    AddNumber(iVar + 1);
    AddNumber(iAutoKind);
    AddString(strHtml);
}

CSqlToken::CSqlToken(UINT nExpr, UINT nType, const QString& strText)
    : CSqlRecordItems(QStringLiteral("tblToken"))
{
    AddNumber(nExpr);
    AddNumber(nType);
    AddString(strText);
}

CSqlImage::CSqlImage(UINT nImage, const QString& strItemId, const QString& strVar, const QString& strFile,
    bool bRight, long long lSize)
    : CSqlRecordItems(QStringLiteral("tblImages"))
{
    AddNumber(nImage);
    AddString(strItemId);
    AddString(strVar);
    AddString(strFile);
    // The file name fills two columns.
    AddString(strFile);
    AddString(bRight ? QStringLiteral("right") : QStringLiteral("none"));
    AddNumber(lSize);
}

CSqlValueLabel::CSqlValueLabel(long long lCode, const QString& strLabel, int iVar)
    : CSqlRecordItems(QStringLiteral("tblWarehouseCodeList"))
{
    AddNumber(lCode);
    AddString(strLabel);
    AddNumber(iVar + 1);
}

// ---- CSqlExpression ----

namespace {

// The web database's type of a function token; 0 for an id it lacks.
UINT FunctionType(WORD wId)
{
    // Function ids map onto the web types 8 to 36. An id not listed gives 0, which makes
    // StoreTokens fail.
    switch (wId) {
    case FN_BOTTOM:
        return 8;
    case FN_TOP:
        return 9;
    case FN_MIDDLE:
        return 10;
    case FN_MIDLOW:
        return 11;
    case FN_MIDHIGH:
        return 12;
    case FN_RANGE:
        return 13;
    case FN_RESTRICT:
        return 14;
    case FN_RAISE:
        return 15;
    case FN_LOWER:
        return 16;
    case FN_TRUNCATE:
        return 17;
    case FN_DATEYMD:
        return 18;
    case FN_TIMEHMS:
        return 19;
    case FN_IF:
        return 20;
    case FN_COLLAPSE:
        return 21;
    case FN_SHORTDATE:
        return 22;
    case FN_LONGDATE:
        return 23;
    case FN_LENGTH:
        return 24;
    case FN_SUBSTRING:
        return 25;
    case FN_CONCAT:
        return 26;
    case FN_DBSTATUS:
        return 27;
    case FN_DBVALUE:
        return 28;
    case FN_DBCOUNT:
        return 29;
    case FN_AGE:
        return 30;
    case FN_RANDOM:
        return 31;
    case FN_ROUND:
        return 32;
    case FN_DAY:
        return 33;
    case FN_MONTH:
        return 34;
    case FN_YEAR:
        return 35;
    case FN_STRINGTONUMBER:
        return 36;
    default:
        return 0;
    }
}

const char* OperatorText(WORD wType, WORD wIndex)
{
    // An operator not listed gives null, and StoreTokens then fails. Inequality is written "^=".
    switch (ExprKindOf(wType)) {
    case ExprKind::LogOp:
        return wIndex == LOP_AND ? "&&" : wIndex == LOP_OR ? "||" : wIndex == LOP_NOT ? "!" : nullptr;
    case ExprKind::NumOp:
        switch (wIndex) {
        case NOP_ADD:
            return "+";
        case NOP_SUB:
            return "-";
        case NOP_MUL:
            return "*";
        case NOP_DIV:
            return "/";
        case NOP_TOLERANCE:
            return "~";
        default:
            return nullptr;
        }
    case ExprKind::Rel:
        switch (wIndex) {
        case REL_EQ:
            return "=";
        case REL_NE:
            return "^=";
        case REL_LT:
            return "<";
        case REL_GT:
            return ">";
        case REL_GE:
            return ">=";
        case REL_LE:
            return "<=";
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

// The digits of a numeric constant with its decimal point; "0" before a
// point that would otherwise lead.
QString NumberText(DWORD dwDigits, int nDecimals, bool bNegative)
{
    // The decimals are placed by padding the digits on the left. For example, digits 5 with 2
    // decimals become "05", then ".05", then "0.05"; digits 1234 with 2 decimals become "12.34".
    // Only the exact text "0" is written without a minus.
    QString str = QString::number(dwDigits);
    if (nDecimals > 0) {
        if (str.size() < nDecimals)
            str = QString(nDecimals - str.size(), u'0') + str;
        str.insert(str.size() - nDecimals, u'.');
        if (str.startsWith(u'.'))
            str.prepend(u'0');
    }
    if (bNegative && str != QLatin1String("0"))
        str.prepend(u'-');
    return str;
}

} // namespace

CSqlExpression::CSqlExpression(UINT nNumber, const QString& strSource)
    : CSqlRecordItems(QStringLiteral("tblExpression"))
    , m_nNumber(nNumber)
{
    AddString(strSource);
}

void CSqlExpression::AddToken(UINT nType, const QString& strText, bool bString)
{
    (void)bString;
    // Each token row carries the number of its expression.
    m_tokens.push_back(std::make_unique<CSqlToken>(m_nNumber, nType, strText));
}

bool CSqlExpression::StoreTokens(const CExpr& expr)
{
    // Rows from an earlier store are dropped first, so a failed store leaves no rows.
    ClearTokens();
    const QList<DWORD>& tokens = expr.m_Tokens;
    qsizetype nEnd = tokens.size();
    // Trailing punctuation tokens are not written. An expression made of nothing else, or an empty
    // one, stores no rows and still succeeds.
    while (nEnd > 0 && ExprKindOf(TokenType(tokens[nEnd - 1])) == ExprKind::Punc)
        --nEnd;
    if (nEnd == 0)
        return true;
    int nDepth = 0;
    // One row per token in the compiled (prefix) order: each operator or
    // function before its operands. The walk only checks that the array is one
    // whole expression and folds a unary minus into the constant it signs.
    // Returns the index after the subtree at i.
    std::function<qsizetype(qsizetype, bool)> walk = [&](qsizetype i, bool bNegate) -> qsizetype {
        // Running past the trimmed end, or nesting deeper than 400 levels, fails the subtree with
        // -1. The depth guard bounds the recursion on a malformed array.
        if (i >= nEnd || ++nDepth > 400)
            return -1;
        const WORD wType = TokenType(tokens[i]);
        const WORD wIndex = TokenIndex(tokens[i]);
        qsizetype next = i + 1;
        // Once a subtree fails, next stays -1 and the remaining operands are not walked.
        const auto operands = [&](int n) {
            for (int k = 0; k < n && next >= 0; ++k)
                next = walk(next, false);
        };
        switch (ExprKindOf(wType)) {
        case ExprKind::NumOp:
            // A minus before a constant writes no row of its own: it flips the constant's sign, so
            // two minuses before 5 write 5.
            if (wIndex == NOP_NEGATE) {
                const bool bConstant = next < nEnd && ExprKindOf(TokenType(tokens[next])) == ExprKind::Num;
                if (bConstant) {
                    // A minus before a constant is the constant's sign.
                    next = walk(next, !bNegate);
                    break;
                }
                // Before anything else it is written as 0 minus the operand.
                AddToken(2, QStringLiteral("-"), false);
                AddToken(4, QStringLiteral("0"), false);
                operands(1);
                break;
            }
            // The other numeric operators share the operator path below.
            [[fallthrough]];
        case ExprKind::LogOp:
        case ExprKind::Rel: {
            const char* pszText = OperatorText(wType, wIndex);
            if (!pszText)
                return -1;
            const bool bNot = ExprKindOf(wType) == ExprKind::LogOp && wIndex == LOP_NOT;
            // NOT is written as type 1 with one operand; every other operator is type 2 with two
            // operands.
            AddToken(bNot ? 1 : 2, QLatin1String(pszText), false);
            operands(bNot ? 1 : 2);
            break;
        }
        case ExprKind::List:
            // A list writes its count in braces and then that many subtrees: a list of three
            // writes "{3}".
            AddToken(2, QStringLiteral("{%1}").arg(wIndex), false);
            operands(wIndex);
            break;
        case ExprKind::Func: {
            const UINT nType = FunctionType(wIndex);
            if (nType == 0)
                return -1;
            // The operand count comes from the type's low nibble. COLLAPSE writes one more than
            // its count (2 operands write "3"), but only nArgs operands are walked.
            const int nArgs = wType & TF_NIBBLE_MASK;
            AddToken(nType, QString::number(wIndex == FN_COLLAPSE ? nArgs + 1 : nArgs), false);
            operands(nArgs);
            break;
        }
        case ExprKind::Var: {
            // The variable index must lie within the names. A missing element number becomes -1
            // and is written as 0; otherwise the element is written 1-based.
            if (wIndex >= expr.m_VarNames.size())
                return -1;
            const long long nVar
                = wIndex < expr.m_ElemNums.size() ? static_cast<long long>(expr.m_ElemNums[wIndex]) : -1;
            AddToken(3, QString::number(nVar + 1), false);
            break;
        }
        case ExprKind::Num: {
            // A table constant takes its digits from m_NumConsts and its decimals from the nibble.
            // An inline constant's index is its own value, with no decimals. Only a table constant
            // with decimals is type 5.
            const bool bTable = (wType & TF_CONST_TABLE) != 0;
            if (bTable && wIndex >= expr.m_NumConsts.size())
                return -1;
            const DWORD dwDigits = bTable ? expr.m_NumConsts[wIndex] : wIndex;
            const int nDecimals = wType & TF_NIBBLE_MASK;
            AddToken(bTable && nDecimals > 0 ? 5 : 4, NumberText(dwDigits, bTable ? nDecimals : 0, bNegate),
                false);
            break;
        }
        case ExprKind::String:
            if (wIndex >= expr.m_StrConsts.size())
                return -1;
            AddToken(6, expr.m_StrConsts[wIndex], true);
            break;
        case ExprKind::Special: {
            static const char* const kSpecial[] = { ".DK", ".REF", ".NA", ".SK", ".SK1", ".SK2", ".MSG" };
            // An index outside SC_DK..SC_MSG fails. Otherwise the name is read at its offset from
            // SC_DK.
            if (wIndex < SC_DK || wIndex > SC_MSG)
                return -1;
            AddToken(7, QLatin1String(kSpecial[wIndex - SC_DK]), false);
            break;
        }
        case ExprKind::Dot:
            AddToken(7, QStringLiteral("."), false);
            break;
        default:
            return -1;
        }
        --nDepth;
        return next;
    };
    // The walk must end exactly at the trimmed end. A failure, or tokens left over after one whole
    // expression, clears the rows and returns false.
    if (walk(0, false) != nEnd) {
        ClearTokens();
        return false;
    }
    return true;
}

// ---- CSqlScriptDoc ----

CSqlScriptDoc::CSqlScriptDoc() = default;

CSqlScriptDoc::~CSqlScriptDoc()
{
    // A script never closed has its temporary file removed, and its target is left as it was.
    Abandon();
}

bool CSqlScriptDoc::Fail()
{
    // The first error text is kept. The file's own error is taken only when no text is set yet.
    if (m_pFile && m_strError.isEmpty())
        m_strError = m_pFile->GetErrorText();
    return false;
}

bool CSqlScriptDoc::Open(const QString& strPath)
{
    // Any script still open here is dropped first, with its temporary file.
    Abandon();
    m_strPath = strPath;
    // The text file opens its temporary file by name, exclusively: the hold ends
    // just before that open.
    if (!platform::CreateFreshSiblingTemp(strPath, &m_strTemp, &m_strError))
        return false;
    m_pFile = std::make_unique<CUnicodeTextFile>();
    if (!m_pFile->Open(m_strTemp,
            CUnicodeTextFile::modeCreate | CUnicodeTextFile::modeWrite | CUnicodeTextFile::shareExclusive,
            &m_strError)) {
        // A failed open removes the fresh temporary file before returning.
        Abandon();
        return false;
    }
    m_bLineOpen = false;
    return true;
}

bool CSqlScriptDoc::WriteHeader(const QString& strTitle, const QString& strVersion)
{
    if (!m_pFile)
        return false;
    // The name is quoted without the N prefix; a quote in it must not end the literal.
    QString strName = strTitle;
    // The version defaults to 0.0.0.0. The header statement is left without its line end, and
    // m_bLineOpen makes the next row or Close end it.
    strName.replace(QLatin1Char('\''), QLatin1String("''"));
    *m_pFile << QStringLiteral("/* Vek v. ") + (strVersion.isEmpty() ? QStringLiteral("0.0.0.0") : strVersion)
            + QStringLiteral(" */\r\n\r\nINSERT INTO tblQuestionnaire\r\nVALUES('") + strName
            + QStringLiteral("')");
    m_bLineOpen = true;
    return m_pFile->IsOk() || Fail();
}

bool CSqlScriptDoc::WriteValues(const CSqlRecordItems& record)
{
    if (!m_pFile)
        return false;
    // A pending header line is ended before the row, so each statement begins on its own line.
    if (m_bLineOpen) {
        *m_pFile << QLatin1String(kEnd);
        m_bLineOpen = false;
    }
    return record.PutValues(*m_pFile) || Fail();
}

// The expression row is written first, then its token rows in order, stopping at the first
// failure.
bool CSqlScriptDoc::WriteExpression(const CSqlExpression& expr)
{
    if (!WriteValues(expr))
        return false;
    for (const auto& pToken : expr.Tokens()) {
        if (!WriteValues(*pToken))
            return false;
    }
    return true;
}

bool CSqlScriptDoc::Close()
{
    if (!m_pFile)
        return false;
    // The pending line end is written before the state check, so a failure in that write is caught
    // too.
    if (m_bLineOpen)
        *m_pFile << QLatin1String(kEnd);
    m_bLineOpen = false;
    const bool bOk = m_pFile->IsOk();
    if (!bOk)
        Fail();
    m_pFile->Close();
    m_pFile.reset();
    // The temporary file replaces the target only when every write succeeded. On any failure the
    // temporary file is removed and the target stays as it was.
    if (!bOk || !platform::CommitReplace(m_strTemp, m_strPath, &m_strError)) {
        Abandon();
        return false;
    }
    // The name is cleared after the commit, so the destructor's Abandon has nothing to remove.
    m_strTemp.clear();
    return true;
}

void CSqlScriptDoc::Abandon()
{
    // Each step checks its own state, so this can run more than once, and after Close.
    if (m_pFile) {
        m_pFile->Close();
        m_pFile.reset();
    }
    if (!m_strTemp.isEmpty())
        QFile::remove(m_strTemp);
    m_strTemp.clear();
}

// ---- RichTextToHTML ----

namespace {

void AppendEscaped(QString& out, QChar ch)
{
    switch (ch.unicode()) {
    case u'&':
        out += QLatin1String("&amp;");
        break;
    case u'<':
        out += QLatin1String("&lt;");
        break;
    case u'>':
        out += QLatin1String("&gt;");
        break;
    case u'"':
        out += QLatin1String("&quot;");
        break;
    case u'\'':
        out += QLatin1String("&#39;");
        break;
    default:
        out += ch;
    }
}

bool IsHex(QChar ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

} // namespace

QString CSqlScriptDoc::RichTextToHTML(const QString& strRich, UINT nCharSet)
{
    // Each group stands for one brace level.
    enum Tag { Bold, Italic, Underline };
    struct Group
    {
        // The tags this group opened, in the order it opened them.
        std::vector<Tag> open;
        int nFallback = 1;
    };
    static const char* const kStart[] = { m_cBoldTag, m_cItalicsTag, m_cUnderlineTag };
    static const char* const kEndTag[] = { m_cBoldTagEnd, m_cItalicsTagEnd, m_cUnderlineTagEnd };
    // An unknown or unsupported character set falls back to code page 1252. nMaxBytes, at least 1,
    // caps how many \'hh bytes are joined into one character.
    int codePage = platform::codepage::CodePageOfCharSet(static_cast<int>(nCharSet));
    if (codePage <= 0 || !platform::codepage::IsSupported(codePage))
        codePage = 1252;
    const int nMaxBytes = std::max(1, platform::codepage::MaxCharSize(codePage));
    // The base group is never popped, so a stray closing brace cannot empty the stack.
    std::vector<Group> groups(1);
    QString out;
    const qsizetype n = strRich.size();
    int nSkip = 0; // fallback characters of a \u still to drop
    // The end tags go in the reverse order of the start tags, so the HTML
    // nests (underline, italics, bold after bold, italics, underline).
    const auto closeTags = [&](Group& g) {
        for (auto it = g.open.rbegin(); it != g.open.rend(); ++it)
            out += QLatin1String(kEndTag[*it]);
        g.open.clear();
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = strRich.at(i);
        // A new group starts with no open tags and its parent's fallback count.
        if (ch == u'{') {
            Group g;
            g.nFallback = groups.back().nFallback;
            groups.push_back(g);
            ++i;
            continue;
        }
        // A closing brace ends the tags its group opened, in reverse order. Formatting turned on
        // inside braces therefore ends there.
        if (ch == u'}') {
            closeTags(groups.back());
            if (groups.size() > 1)
                groups.pop_back();
            ++i;
            continue;
        }
        if (ch != u'\\') {
            if (nSkip > 0)
                --nSkip;
            else
                AppendEscaped(out, ch);
            ++i;
            continue;
        }
        // A control sequence.
        if (i + 1 >= n)
            break;
        const QChar next = strRich.at(i + 1);
        // An escaped backslash or brace is written as itself, and it also counts as one fallback
        // character.
        if (next == u'\\' || next == u'{' || next == u'}') {
            if (nSkip > 0)
                --nSkip;
            else
                out += next;
            i += 2;
            continue;
        }
        if (next == u'\'') {
            QByteArray bytes;
            // Consecutive \'hh escapes are gathered, up to nMaxBytes bytes, and decoded together.
            // A double-byte character written as two escapes therefore comes out as one character.
            // While fallback characters remain, each escape counts as one of them and its byte is
            // dropped.
            while (i + 3 < n + 0 && strRich.at(i) == u'\\' && strRich.at(i + 1) == u'\''
                && IsHex(strRich.at(i + 2)) && IsHex(strRich.at(i + 3)) && bytes.size() < nMaxBytes) {
                bytes.append(static_cast<char>(strRich.mid(i + 2, 2).toUInt(nullptr, 16)));
                i += 4;
                if (nSkip > 0) {
                    --nSkip;
                    bytes.clear();
                }
            }
            // Nothing to decode means either the bytes were fallback characters, with i already
            // past them, or the escape lacks two hex digits. In the second case, the backslash and
            // quote are skipped.
            if (bytes.isEmpty()) {
                if (i + 1 < n && strRich.at(i) == u'\\' && strRich.at(i + 1) == u'\'')
                    i += 2; // a broken escape: dropped
                continue;
            }
            for (const QChar c : platform::codepage::ToUnicode(bytes, codePage))
                AppendEscaped(out, c);
            continue;
        }
        // A control symbol is dropped together with its one character.
        if (!next.isLetter()) {
            // A control symbol (\~, \-, \*, ...) is dropped.
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && strRich.at(j).isLetter())
            ++j;
        const QString strWord = strRich.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < n && strRich.at(k) == u'-')
            ++k;
        while (k < n && strRich.at(k).isDigit())
            ++k;
        const QString strNum = strRich.mid(j, k - j);
        // A minus with no digits counts as no number.
        const bool bHasNum = !strNum.isEmpty() && strNum != QLatin1String("-");
        const long long lNum = bHasNum ? strNum.toLongLong() : 0;
        // The delimiter: a space belongs to the word; anything else starts the next text.
        const bool bSpace = k < n && strRich.at(k) == u' ';
        const qsizetype after = bSpace ? k + 1 : k;
        Group& g = groups.back();
        // Bold, italic and underline open only without a parameter, and only when followed by the
        // end, a space or a backslash. So "\b0" opens nothing and is dropped.
        if (!bHasNum && (k >= n || bSpace || strRich.at(k) == u'\\')
            && (strWord == QLatin1String("b") || strWord == QLatin1String("i")
                || strWord == QLatin1String("ul"))) {
            const Tag tag = strWord == QLatin1String("b") ? Bold
                : strWord == QLatin1String("i")           ? Italic
                                                          : Underline;
            // A tag already open in this group is not opened twice.
            if (std::find(g.open.begin(), g.open.end(), tag) == g.open.end()) {
                out += QLatin1String(kStart[tag]);
                g.open.push_back(tag);
            }
        } else if (strWord.startsWith(QLatin1String("par"))) {
            out += QLatin1String(m_cHardReturnTag);
        } else if (strWord == QLatin1String("uc") && bHasNum) {
            g.nFallback = static_cast<int>(std::max(0LL, lNum));
        } else if (strWord == QLatin1String("u") && bHasNum) {
            // The parameter is cut to 16 bits, so a negative value wraps: -3 becomes 65533.
            const char16_t c = static_cast<char16_t>(static_cast<std::uint16_t>(lNum));
            AppendEscaped(out, QChar(c));
            nSkip = g.nFallback;
        }
        // Any other control word is dropped with its parameter and its space.
        i = after;
    }
    return out;
}

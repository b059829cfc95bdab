/*
 * Turns the infix text of a condition, a numeric calculation or a string expression into a prefix
 * token stream, filling the caller's variable-name, string-constant and numeric-constant arrays as
 * tokens are scanned. Parse resets all state, reads the first token and descends through the Log*,
 * Math* and String routines, each of which works on the current token in m_Token and calls
 * GetToken to advance. Operators are placed in front of their operands by inserting into the
 * stream at a remembered position, and a placeholder slot is reserved wherever the final token
 * depends on what follows. Error keeps only the first error, so every routine stops by returning
 * false.
 */
#include "designer/model/Parser.h"

#include <algorithm>
#include <vector>

namespace {

// One entry per function the text may call; id is the token index and the slot in m_Signatures.
struct FuncEntry
{
    const char16_t* name;
    WORD id;
    WORD args; // argument count of the function's token; 0xF for a variable count
    DWORD signature;
};

// Each signature's top four nibbles describe arguments 0 to 3 (0x4 required, 0x2 string, 0x1
// numeric, 0 none), and its low bits give the result (0x1 numeric, 0x2 string). For example,
// substring's 0xEDD00002 takes a required string, two required numbers and returns a string.
constexpr FuncEntry kFunctions[] = {
    { u"bottom", 1, 1, 0xD0000001 },
    { u"top", 2, 1, 0xD0000001 },
    { u"middle", 3, 1, 0xD0000001 },
    { u"midlow", 4, 1, 0xD0000001 },
    { u"midhigh", 5, 1, 0xD0000001 },
    { u"range", 6, 2, 0xDD000001 },
    { u"restrict", 7, 2, 0xDD000001 },
    { u"raise", 8, 2, 0xDD000001 },
    { u"lower", 9, 2, 0xDD000001 },
    { u"truncate", 10, 1, 0xD0000001 },
    { u"dateymd", 17, 3, 0xDDD00001 },
    { u"timehms", 18, 3, 0xDDD00001 },
    { u"if", 19, 4, 0xCFFB0003 },
    { u"collapse", 20, 0xF, 0xDD999001 },
    { u"shortdate", 21, 1, 0xD0000002 },
    { u"longdate", 22, 1, 0xD0000002 },
    { u"length", 23, 1, 0xE0000001 },
    { u"substring", 24, 3, 0xEDD00002 },
    { u"concat", 25, 2, 0xEE000002 },
    { u"dbstatus", 26, 4, 0xEEEE0002 },
    { u"dbvalue", 27, 4, 0xEEEE0003 },
    { u"dbcount", 28, 3, 0xEEE00001 },
    { u"age", 29, 2, 0xDD000001 },
    { u"random", 30, 2, 0xDD000001 },
    { u"round", 31, 1, 0xD0000001 },
    { u"month", 32, 1, 0xD0000001 },
    { u"day", 33, 1, 0xD0000001 },
    { u"year", 34, 1, 0xD0000001 },
    { u"stringtonumber", 35, 1, 0xE0000001 },
};

// The most arguments the variable-count function takes: its token's count
// nibble must still tell the evaluator how many follow.
constexpr UINT kMaxVarArgs = 14;

// Messages 401 to 425, by error number.
const char* const kMessages[] = {
    "",
    "Unmatched parentheses",
    "Lists may only be used for testing = or ^=",
    "Lists not allowed on left side of comparison",
    "Unexpected character \"%s\"",
    "Expected a variable but found \"%s\"",
    "Expected ) but found \"%s\"",
    "Expected a comma but found \"%s\"",
    "Lists may only have variable names or constants",
    "Variable name \"%s\" is too long",
    "Condition ends prematurely",
    "Expected an operator but found \"%s\"",
    "Constant \"%s\" needs ending quote",
    "Expected , or } but found \"%s\"",
    "Invalid form of constant: \"%s\"",
    "String \"%s\" not allowed",
    "Undefined function \"%s\"",
    "Too many arguments for function %s",
    "Not enough arguments for function %s",
    "Variable \"%s\" is not defined",
    "Numeric constants may not exceed 9 digits",
    "Numbers are limited to 7 decimal places",
    "Special constants (.DK, .NA, ...) may only be used when testing = or ^=",
    "Expected a string or variable name but found \"%s\"",
    "Function \"%s\" returns a string value",
    "Function \"%s\" returns a numeric  value",
};

constexpr char kRequired[] = "This field is required.  It may not be left blank.";

// Names without an "&" may have at most 32 characters; one with its single "&" may have 33.
constexpr int kMaxNameLength = 33;

enum ParseError : UINT {
    PE_PARENS = 1,
    PE_LIST_REL = 2,
    PE_LIST_LEFT = 3,
    PE_EXPECT_VAR = 5,
    PE_EXPECT_RPAREN = 6,
    PE_EXPECT_COMMA = 7,
    PE_LIST_ITEM = 8,
    PE_NAME_LONG = 9,
    PE_PREMATURE = 10,
    PE_EXPECT_OP = 11,
    PE_EXPECT_LIST_SEP = 13,
    PE_UNDEF_FUNC = 16,
    PE_TOO_MANY_ARGS = 17,
    PE_TOO_FEW_ARGS = 18,
    PE_UNDEF_VAR = 19,
    PE_SPECIAL_REL = 22,
    PE_EXPECT_STRING = 23,
    PE_FUNC_STRING = 24,
    PE_FUNC_NUMBER = 25,
};

bool IsOperator(const CToken& token)
{
    return token.IsNumOp() || token.IsLogOp() || token.IsRelOp();
}

// How deep the tree of a prefix token stream goes, without recursing.
int TreeDepth(const QList<DWORD>& tokens)
{
    std::vector<UINT> open; // remaining operands of each unfinished operator
    int nMax = 0;
    for (const DWORD dwToken : tokens) {
        // A token's depth is one more than the operators still waiting for operands above it.
        nMax = std::max(nMax, static_cast<int>(open.size()) + 1);
        const WORD wType = TokenType(dwToken);
        const WORD wIndex = TokenIndex(dwToken);
        UINT nOperands = 0;
        if (wType & TT_LOGOP)
            nOperands = wIndex == LOP_NOT ? 1 : 2;
        else if (wType & TT_NUMOP)
            nOperands = wIndex == NOP_NEGATE ? 1 : 2;
        else if (wType & TT_RELOP)
            nOperands = 2;
        else if (wType & TT_LIST)
            nOperands = wIndex;
        else if (wType & TT_FUNC)
            nOperands = wType & TF_NIBBLE_MASK;
        // An operator becomes a new open node; a leaf, or a zero-argument function, completes an
        // operand of the node above.
        if (nOperands > 0) {
            open.push_back(nOperands);
            continue;
        }
        // Finishing a node completes an operand of its parent, so this can close several levels.
        // For [AND, REL, a, b, REL, c, d], b closes the first REL and takes AND from 2 to 1,
        // giving a depth of 3.
        while (!open.empty() && --open.back() == 0)
            open.pop_back();
    }
    return nMax;
}

bool IsNumber(const CToken& token)
{
    return (token.m_wType & 0xFFB0) == TT_CONST;
}

} // namespace

CParser::CParser(
    QList<DWORD>* pTokens, QStringList* pVarNames, QStringList* pStrConsts, QList<DWORD>* pNumConsts)
    : m_pTokens(pTokens)
    , m_pVarNames(pVarNames)
    , m_pStrConsts(pStrConsts)
    , m_pNumConsts(pNumConsts)
{
    // Ids not in the table keep signature 0, which makes them neither numeric nor string
    // functions.
    for (const FuncEntry& f : kFunctions)
        m_Signatures[f.id] = f.signature;
}

bool CParser::ParseLogical(const QString& strInFix)
{
    return Parse(strInFix, true, false);
}

bool CParser::ParseMath(const QString& strInFix)
{
    return Parse(strInFix, false, true);
}

bool CParser::ParseString(const QString& strInFix)
{
    return Parse(strInFix, false, false);
}

// Each call starts fresh, so one parser can check many texts in turn; the output arrays are
// emptied too.
bool CParser::Parse(const QString& strInFix, bool bLogical, bool bMath)
{
    m_nErrorCode = 0;
    m_strError.clear();
    m_strText = strInFix.trimmed();
    m_nPos = 0;
    m_nPendingParens = 0;
    m_nOpenParens = 0;
    m_Claimed.clear();
    m_nDepth = 0;
    m_pTokens->clear();
    // With fixed names, the name array is the dictionary that lookups consult, so it must survive.
    if (!m_bFixedNames)
        m_pVarNames->clear();
    m_pStrConsts->clear();
    m_pNumConsts->clear();
    m_Token = CToken();
    // A blank text leaves the error code at 0 and only sets the message.
    if (m_strText.isEmpty()) {
        m_strError = QString::fromLatin1(kRequired);
        return false;
    }
    if (!GetToken())
        return false;
    if (m_Token.IsEnd()) {
        m_strError = QString::fromLatin1(kRequired);
        return false;
    }
    const bool bOk = bLogical ? LogExpr() : bMath ? MathExpr(0) : StringExpr();
    if (!bOk)
        return false;
    // Every routine stops at the first token it cannot use; anything left over means the text did
    // not end where a whole expression did.
    if (!m_Token.IsEnd())
        return Error(m_Token.IsPunc(')') ? PE_PARENS : PE_EXPECT_OP);
    // A long run of one operator nests in the compiled form though not in the
    // text; the evaluator walks it recursively, so it is held to the same cap.
    if (TreeDepth(*m_pTokens) > kMaxDepth)
        return Error(PE_PARENS, m_strText.right(1));
    return true;
}

bool CParser::Error(UINT nErrorCode, const QString& strText)
{
    // Only the first error is recorded; later calls from unwinding callers just return false.
    if (m_nErrorCode != 0)
        return false;
    // An error found at the end of the text is the text ending too soon; an
    // unclosed parenthesis is the more useful thing to say there.
    if (strText.isEmpty() && nErrorCode != PE_PARENS)
        nErrorCode = PE_PREMATURE;
    // The stored code is 400 plus the error number, and the message table is indexed by the error
    // number alone.
    m_nErrorCode = 400 + nErrorCode;
    QString strMessage
        = nErrorCode < std::size(kMessages) ? QString::fromLatin1(kMessages[nErrorCode]) : QString();
    m_strError = strMessage.replace(QStringLiteral("%s"), strText);
    return false;
}

// Called by the routines that recurse, so nesting depth is bounded before the stack grows further.
bool CParser::Enter()
{
    if (m_nDepth >= kMaxDepth)
        return Error(PE_PARENS);
    ++m_nDepth;
    return true;
}

bool CParser::LogExpr()
{
    if (!Enter())
        return false;
    // nPos is where the latest left operand begins. For "A or B or C" the stream grows from A to
    // "OR A B" and then to "OR A OR B C".
    qsizetype nPos = m_pTokens->size();
    bool bOk = LogTerm();
    while (bOk && m_Token.IsLogOp()) {
        // AND is taken by LogTerm, so any other logical operator here, such as NOT, cannot follow
        // a finished term.
        if (m_Token.m_wIndex != LOP_OR) {
            bOk = Error(PE_EXPECT_OP);
            break;
        }
        // A or B or C is A or (B or C): each OR goes in front of its left operand.
        m_pTokens->insert(nPos, MakeToken(TT_LOGOP, LOP_OR));
        bOk = GetToken();
        nPos = m_pTokens->size();
        if (bOk)
            bOk = LogTerm();
    }
    Leave();
    return bOk;
}

bool CParser::LogTerm()
{
    qsizetype nPos = m_pTokens->size();
    bool bOk = LogFactor();
    // AND is grouped below OR the same way, so it binds tighter: "A or B and C" is A or (B and C).
    while (bOk && m_Token.IsLogOp() && m_Token.m_wIndex == LOP_AND) {
        m_pTokens->insert(nPos, MakeToken(TT_LOGOP, LOP_AND));
        bOk = GetToken();
        nPos = m_pTokens->size();
        if (bOk)
            bOk = LogFactor();
    }
    return bOk;
}

bool CParser::LogFactor()
{
    // A ")" where a condition should start, as in "()", is reported as unmatched parentheses.
    if (m_Token.IsPunc(')'))
        return Error(PE_PARENS);
    if (m_Token.IsLogOp()) {
        if (m_Token.m_wIndex != LOP_NOT)
            return Error(PE_EXPECT_VAR);
        // NOT is a prefix token in the stream; only one is taken before the condition it negates.
        Emit(m_Token.GetData());
        // Parentheses before the NOT belong to the condition, not to arithmetic after it.
        m_nPendingParens = 0;
        if (!GetToken())
            return false;
    }
    return LogPrimary();
}

bool CParser::LogPrimary()
{
    // A "(" is first read as logical grouping; arithmetic reached directly after it may take it
    // over, as recorded in m_Claimed.
    if (m_Token.IsPunc('(')) {
        if (!GetToken())
            return false;
        // nLevel is this parenthesis's nesting level, matched against the level MathPrimary
        // claims.
        const UINT nLevel = ++m_nOpenParens;
        ++m_nPendingParens;
        if (!LogExpr())
            return false;
        --m_nOpenParens;
        // When arithmetic has claimed this level, its ")" was already consumed, so there is
        // nothing to close here.
        if (nLevel < m_Claimed.size() && m_Claimed[nLevel]) {
            // Arithmetic closed this parenthesis: (A + 1) * 2 > 3.
            m_Claimed[nLevel] = false;
            return true;
        }
        if (m_Token.IsEnd())
            return Error(PE_PARENS);
        if (!m_Token.IsPunc(')'))
            return Error(PE_EXPECT_RPAREN);
        return GetToken();
    }
    if (m_Token.IsPunc('{'))
        return Error(PE_LIST_LEFT);

    // The relation's type is known only after its right side is read, so its slot before the left
    // operand is reserved now and filled at the end.
    const qsizetype nRelPos = m_pTokens->size();
    Emit(0);
    // The parentheses just opened, with nothing between them and this operand, are handed to the
    // arithmetic, which may claim them.
    const UINT nAvail = m_nPendingParens;
    m_nPendingParens = 0;
    bool bArith = true;
    // A string constant on the left is taken as a single token, and the relation is marked as a
    // string relation.
    if (m_Token.m_wType == TT_STRING) {
        bArith = false;
        Emit(m_Token.GetData());
        if (!GetToken())
            return false;
    } else if (!MathExpr(nAvail)) {
        return false;
    }

    if (!m_Token.IsRelOp())
        return Error(PE_EXPECT_OP);
    const CToken rel = m_Token;
    WORD wType = rel.m_wType;
    if (!bArith)
        wType |= TF_REL_STRING;
    if (!GetToken())
        return false;

    // Lists are allowed only with the equality relations, and the list token's string flag is
    // passed on to the relation.
    if (m_Token.IsPunc('{')) {
        if (!rel.IsEqualRel())
            return Error(PE_LIST_REL, rel.m_strText);
        const qsizetype nListPos = m_pTokens->size();
        Emit(MakeToken(TT_LIST, 0));
        if (!GetToken() || !GetList(nListPos))
            return false;
        wType |= TF_REL_LIST;
        if (TokenType(m_pTokens->at(nListPos)) & TF_REL_STRING)
            wType |= TF_REL_STRING;
    } else if (m_Token.m_wType == TT_SPECIAL || m_Token.m_wType == TT_DOT) {
        // Special constants are likewise allowed only with the equality relations, and the
        // relation is marked as special.
        if (!rel.IsEqualRel())
            return Error(PE_SPECIAL_REL);
        wType |= TF_REL_SPECIAL;
        Emit(m_Token.GetData());
        if (!GetToken())
            return false;
    } else if (m_Token.m_wType == TT_STRING) {
        Emit(m_Token.GetData());
        if (!GetToken())
            return false;
    } else if (!MathExpr(0)) {
        return false;
    }
    (*m_pTokens)[nRelPos] = MakeToken(wType, rel.m_wIndex);
    return true;
}

bool CParser::GetList(qsizetype nListPos)
{
    // The count lives in the list token's 16-bit index, so at most 0xFFFF items are allowed. An
    // empty "{}" fails at its "}" as a missing item.
    DWORD nCount = 0;
    bool bStrings = false;
    for (;;) {
        if (m_Token.IsVar() || m_Token.IsConst()) {
            if (m_Token.m_wType == TT_STRING)
                bStrings = true;
            if (nCount == 0xFFFF)
                return Error(PE_EXPECT_LIST_SEP);
            ++nCount;
            Emit(m_Token.GetData());
            if (!GetToken())
                return false;
        } else {
            // An operator inside a list reports that lists hold only names and constants; anything
            // else reports a missing separator.
            return Error(IsOperator(m_Token) ? PE_LIST_ITEM : PE_EXPECT_LIST_SEP);
        }
        if (m_Token.IsPunc(',')) {
            if (!GetToken())
                return false;
            continue;
        }
        if (m_Token.IsPunc('}'))
            break;
        return Error(IsOperator(m_Token) ? PE_LIST_ITEM : PE_EXPECT_LIST_SEP);
    }
    (*m_pTokens)[nListPos]
        = MakeToken(static_cast<WORD>(TT_LIST | (bStrings ? TF_REL_STRING : 0)), static_cast<WORD>(nCount));
    // Consumes the closing "}".
    return GetToken();
}

bool CParser::MathExpr(UINT nAvailParens)
{
    if (!Enter())
        return false;
    // Left-associative: each +, - or ~ goes in front of everything since the run began.
    const qsizetype nRun = m_pTokens->size();
    bool bOk = MathTerm(nAvailParens);
    while (bOk && m_Token.IsNumOp()
        && (m_Token.m_wIndex == NOP_ADD || m_Token.m_wIndex == NOP_SUB
            || m_Token.m_wIndex == NOP_TOLERANCE)) {
        // Every +, - or ~ is inserted at the same start position, so "A - B - C" becomes "- - A B
        // C", which is (A - B) - C.
        m_pTokens->insert(nRun, m_Token.GetData());
        bOk = GetToken() && MathTerm(0);
    }
    Leave();
    return bOk;
}

bool CParser::MathTerm(UINT nAvailParens)
{
    const qsizetype nRun = m_pTokens->size();
    bool bOk = MathFactor(nAvailParens);
    // The same insertion at the start of the run for * and /; since MathExpr calls MathTerm, these
    // bind tighter than + and -.
    while (bOk && m_Token.IsNumOp() && (m_Token.m_wIndex == NOP_MUL || m_Token.m_wIndex == NOP_DIV)) {
        m_pTokens->insert(nRun, m_Token.GetData());
        bOk = GetToken() && MathFactor(0);
    }
    return bOk;
}

bool CParser::MathFactor(UINT nAvailParens)
{
    // Inside a claimable parenthesis a leading minus belongs to what the
    // parenthesis holds: (-A + B) * 2 is ((-A) + B) * 2.
    if (nAvailParens == 0 && m_Token.IsNumOp() && m_Token.m_wIndex == NOP_SUB) {
        // NEGATE is a one-operand prefix token; only one leading minus is taken per factor.
        Emit(MakeToken(TT_NUMOP, NOP_NEGATE));
        if (!GetToken())
            return false;
    }
    return MathPrimary(nAvailParens);
}

bool CParser::MathPrimary(UINT nAvailParens)
{
    // Each available parenthesis wraps a nested MathExpr. When that one ends at ")", the innermost
    // unclaimed level is claimed: with two available parentheses and two open, the inner pass
    // claims level 2 - 0 = 2.
    if (nAvailParens > 0) {
        if (!MathExpr(nAvailParens - 1))
            return false;
        if (m_Token.IsPunc(')')) {
            // Claim the innermost logical parenthesis not yet claimed.
            const UINT nLevel = m_nOpenParens - (nAvailParens - 1);
            // m_Claimed grows on demand, indexed by nesting level.
            if (m_Claimed.size() <= nLevel)
                m_Claimed.resize(nLevel + 1, false);
            m_Claimed[nLevel] = true;
            return GetToken();
        }
        return true;
    }
    if (m_Token.IsPunc('(')) {
        if (!GetToken() || !MathExpr(0))
            return false;
        if (m_Token.IsEnd())
            return Error(PE_PARENS);
        if (!m_Token.IsPunc(')'))
            return Error(PE_EXPECT_RPAREN);
        return GetToken();
    }
    if (m_Token.IsFunc()) {
        // In arithmetic only functions whose signature has the numeric result bit are allowed;
        // "if" has both result bits.
        if (!NumFunc(Signature(m_Token.m_wIndex)))
            return Error(PE_FUNC_STRING);
        return FuncArgs(false);
    }
    if (m_Token.m_wType == TT_SPECIAL || m_Token.m_wType == TT_DOT) {
        // Of the special constants, only SC_MSG may stand as an arithmetic operand.
        if (m_Token.m_wType != TT_SPECIAL || m_Token.m_wIndex != SC_MSG)
            return Error(PE_EXPECT_VAR);
        Emit(m_Token.GetData());
        return GetToken();
    }
    if (m_Token.IsVar() || IsNumber(m_Token)) {
        Emit(m_Token.GetData());
        return GetToken();
    }
    if (m_Token.IsPunc(')'))
        return Error(PE_PARENS);
    return Error(IsOperator(m_Token) ? PE_EXPECT_OP : PE_EXPECT_VAR);
}

bool CParser::StringExpr()
{
    if (!Enter())
        return false;
    bool bOk = false;
    if (m_Token.IsFunc()) {
        // Only string-result functions are allowed, and the count from the table must be at most
        // 4, which excludes the variable-count 0xF.
        if (!StrFunc(Signature(m_Token.m_wIndex)))
            bOk = Error(PE_FUNC_NUMBER);
        else if ((m_Token.m_wType & TF_NIBBLE_MASK) > 4)
            bOk = Error(PE_TOO_MANY_ARGS);
        else
            bOk = FuncArgs(true);
    } else if (m_Token.IsVar() || m_Token.m_wType == TT_STRING) {
        Emit(m_Token.GetData());
        bOk = GetToken();
    } else {
        bOk = Error(PE_EXPECT_STRING);
    }
    Leave();
    return bOk;
}

bool CParser::FuncArgs(bool bStringContext)
{
    const CToken func = m_Token;
    const DWORD dwSig = Signature(func.m_wIndex);
    const UINT nTableArgs = func.m_wType & TF_NIBBLE_MASK;
    // A variable-count function accepts up to 14 arguments, so the actual count written back still
    // fits the nibble.
    const UINT nMaxArgs = nTableArgs == 0xF ? kMaxVarArgs : nTableArgs;
    // Arguments beyond the fourth reuse the fourth nibble, so collapse's arguments 3 to 13 are all
    // optional numbers.
    auto argType = [&](UINT n) { return ArgType(dwSig, static_cast<int>(std::min<UINT>(n, 3))) >> 12; };
    // Argument n is required only if it can exist and its nibble has 0x4; this is also how a
    // missing next argument is detected.
    auto required = [&](UINT n) { return n < nMaxArgs && (argType(n) & 0x4) != 0; };

    const qsizetype nFuncPos = m_pTokens->size();
    Emit(0);
    // GetToken made a function token only because "(" follows the name.
    if (!GetToken() || !GetToken())
        return false;
    // The function token is already copied into func, so m_Token now holds the first token after
    // "(".
    UINT nArgs = 0;
    if (m_Token.IsPunc(')')) {
        if (required(0))
            return Error(PE_TOO_FEW_ARGS, func.m_strText);
    } else {
        for (;;) {
            // A nibble of 0 means the signature has no argument at this position.
            const UINT nType = argType(nArgs);
            if (nArgs >= nMaxArgs || nType == 0)
                return Error(PE_TOO_MANY_ARGS, func.m_strText);
            const bool bStr = (nType & 0x2) != 0;
            const bool bNum = (nType & 0x1) != 0;
            bool bOk;
            // An argument that can be either type follows the surrounding context; one with
            // neither bit set is parsed as a condition.
            if (bStr && bNum)
                bOk = bStringContext ? StringExpr() : MathExpr(0);
            else if (bStr)
                bOk = StringExpr();
            else if (bNum)
                bOk = MathExpr(0);
            else
                bOk = LogExpr();
            if (!bOk)
                return false;
            ++nArgs;
            if (m_Token.IsPunc(',')) {
                if (!GetToken())
                    return false;
                continue;
            }
            if (m_Token.IsPunc(')')) {
                // substring("abc", 2) stops here: its third argument is required, so too few
                // arguments are reported.
                if (required(nArgs))
                    return Error(PE_TOO_FEW_ARGS, func.m_strText);
                break;
            }
            return Error(PE_EXPECT_COMMA);
        }
    }
    (*m_pTokens)[nFuncPos] = MakeToken(static_cast<WORD>(TT_FUNC | nArgs), func.m_wIndex);
    // The token records the number of arguments actually given, not the table's count, and the
    // closing ")" is consumed.
    return GetToken();
}

bool CParser::GetToken()
{
    // The scanner's nonzero results are used directly as the error numbers of the message table.
    const int nErr = m_Token.ScanNext(m_strText, m_nPos);
    if (nErr != 0)
        return Error(static_cast<UINT>(nErr));

    if (m_Token.m_wType == TT_VAR) {
        qsizetype nAfter = m_nPos;
        CToken::SkipWS(m_strText, nAfter);
        // A name counts as a function call only when "(" follows it, possibly after whitespace,
        // and the function table is searched without regard to case.
        if (nAfter < m_strText.size() && m_strText[nAfter] == u'(') {
            for (const FuncEntry& f : kFunctions) {
                if (m_Token.m_strText.compare(QStringView(f.name), Qt::CaseInsensitive) == 0) {
                    // The token takes the table's argument count, which StringExpr and FuncArgs
                    // read from its low nibble.
                    m_Token.m_wType = static_cast<WORD>(TT_FUNC | f.args);
                    m_Token.m_wIndex = f.id;
                    return true;
                }
            }
            return Error(PE_UNDEF_FUNC);
        }
        // -2 means DictIndex has already recorded an error; -1 is an unknown name under fixed
        // names.
        const int nIndex = DictIndex(m_Token.m_strText, !m_bFixedNames);
        if (nIndex == -2)
            return false;
        if (nIndex < 0 || nIndex > 0xFFFF)
            return Error(PE_UNDEF_VAR);
        m_Token.m_wIndex = static_cast<WORD>(nIndex);
    } else if (m_Token.m_wType == TT_STRING) {
        // Every string constant is appended, even repeated ones, and its index must fit in 16
        // bits.
        if (m_pStrConsts->size() > 0xFFFF)
            return Error(PE_EXPECT_OP);
        m_pStrConsts->append(m_Token.m_strText);
        m_Token.m_wIndex = static_cast<WORD>(m_pStrConsts->size() - 1);
    } else if ((m_Token.m_wType & 0xFFF0) == (TT_CONST | TF_CONST_TABLE)) {
        if (m_pNumConsts->size() > 0xFFFF)
            return Error(PE_EXPECT_OP);
        // The dots are dropped before conversion, so "1.25" is stored as 125.
        QString strDigits = m_Token.m_strText;
        strDigits.remove(u'.');
        m_pNumConsts->append(strDigits.toUInt());
        m_Token.m_wIndex = static_cast<WORD>(m_pNumConsts->size() - 1);
    }
    return true;
}

int CParser::DictIndex(const QString& strName, bool bAdd)
{
    const qsizetype nAmps = strName.count(u'&');
    // A name of exactly 33 characters passes only if it holds an "&".
    if (strName.size() > kMaxNameLength || (strName.size() == kMaxNameLength && nAmps == 0)) {
        Error(PE_NAME_LONG, strName);
        return -2;
    }
    const QString strUpper = strName.toUpper();
    if (nAmps > 0) {
        const qsizetype nAmp = strUpper.indexOf(u'&');
        // At most one "&" is allowed, and it must be followed by C, in either case since the name
        // is upper-cased first.
        if (nAmps > 1 || nAmp + 1 >= strUpper.size() || strUpper[nAmp + 1] != u'C') {
            Error(PE_EXPECT_VAR, strName);
            return -2;
        }
    }
    // Names are stored upper-cased; searching from the end returns the last matching entry in a
    // fixed list that repeats a name.
    for (qsizetype i = m_pVarNames->size() - 1; i >= 0; --i) {
        if (m_pVarNames->at(i).compare(strUpper, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    if (!bAdd)
        return -1;
    m_pVarNames->append(strUpper);
    return static_cast<int>(m_pVarNames->size() - 1);
}

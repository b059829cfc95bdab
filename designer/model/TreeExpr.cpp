// CTreeExpr: reading a compiled expression's tokens into a tree within the array's bounds, and printing it in
// words.
#include "designer/model/TreeExpr.h"

#include "common/Expr.h"
#include "designer/model/TransItems.h"
#include "designer/model/VarDict.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// How tightly a node binds; an operand that binds less tightly than its place
// asks for is printed in parentheses.
enum Prec : UINT { P_NONE, P_OR, P_AND, P_NOT, P_REL, P_ADD, P_MUL, P_NEG, P_PRIMARY };

// Standard texts of the printed conditions.
enum TransId : UINT {
    // Ids of the standard texts that StdText passes to CTransItems::Text or DefaultText; each must
    // equal the id that text has among the interview languages' texts.
    TR_DK = 17,
    TR_REF = 18,
    TR_NA = 19,
    TR_NOT = 38,
    TR_MISSING = 39,
    TR_SKIPPED = 41,
    TR_EQ = 42,
    TR_NE = 43,
    TR_GT = 44,
    TR_LE = 45,
    TR_LT = 46,
    TR_GE = 47,
    TR_AND = 48,
    TR_OR = 49,
};

// A bit of a dictionary entry's m_iType marking an automatic variable, which Variable prints by
// its name rather than by a question number.
constexpr UINT kAutomatic = 0x1000;

// Printed function names by id: a name missing from the middle must not move
// the names after it.
const char* FunctionName(WORD wId)
{
    // Ids 11 to 16 have no case and, like any id outside this switch, print as UnknownFunction
    // instead of stopping the printout.
    switch (wId) {
    case 1:
        return "Bottom";
    case 2:
        return "Top";
    case 3:
        return "Middle";
    case 4:
        return "Midlow";
    case 5:
        return "Midhigh";
    case 6:
        return "Range";
    case 7:
        return "Restrict";
    case 8:
        return "Raise";
    case 9:
        return "Lower";
    case 10:
        return "Trunc";
    case 17:
        return "Date";
    case 18:
        return "Time";
    case 19:
        return "If";
    case 20:
        return "Collapse";
    case 21:
        return "ShortDate";
    case 22:
        return "LongDate";
    case 23:
        return "Length";
    case 24:
        return "SubString";
    case 25:
        return "Concatenated";
    case 26:
        return "DbStatus";
    case 27:
        return "DbValue";
    case 28:
        return "DbCount";
    case 29:
        return "Age";
    case 30:
        return "Random";
    case 31:
        return "Round";
    case 32:
        return "Month";
    case 33:
        return "Day";
    case 34:
        return "Year";
    case 35:
        return "StringToNumber";
    default:
        return "UnknownFunction";
    }
}

// Maps a relation index to its standard-text id; 0 marks an unknown relation, and Operands rejects
// such a token, so a read node never asks for text 0.
UINT RelationText(WORD wRel)
{
    switch (wRel) {
    case REL_EQ:
        return TR_EQ;
    case REL_NE:
        return TR_NE;
    case REL_GT:
        return TR_GT;
    case REL_LE:
        return TR_LE;
    case REL_LT:
        return TR_LT;
    case REL_GE:
        return TR_GE;
    default:
        return 0;
    }
}

// The number of operands a token takes; -1 for a token the printer cannot read.
int Operands(const CExpr& expr, DWORD dwToken)
{
    const WORD wType = TokenType(dwToken);
    const WORD wIndex = TokenIndex(dwToken);
    // Every kind with operands gets its count from the token itself. The leaf kinds check their
    // index against the CExpr's tables here, so Variable, Number and InFix can index those tables
    // without checking again.
    switch (ExprKindOf(wType)) {
    case ExprKind::LogOp:
        return wIndex == LOP_NOT ? 1 : wIndex == LOP_AND || wIndex == LOP_OR ? 2 : -1;
    case ExprKind::NumOp:
        switch (wIndex) {
        case NOP_NEGATE:
            return 1;
        case NOP_MUL:
        case NOP_DIV:
        case NOP_ADD:
        case NOP_SUB:
        case NOP_TOLERANCE:
            return 2;
        default:
            return -1;
        }
    case ExprKind::Rel:
        return RelationText(wIndex) != 0 ? 2 : -1;
    case ExprKind::List:
        // A list token carries its item count in its index: index 3 takes the next three
        // sub-expressions as its items.
        return wIndex;
    case ExprKind::Func:
        // A function token carries its argument count in the low nibble of its type, so at most 15
        // arguments.
        return wType & TF_NIBBLE_MASK;
    case ExprKind::Var:
        return wIndex < expr.m_VarNames.size() ? 0 : -1;
    case ExprKind::String:
        return wIndex < expr.m_StrConsts.size() ? 0 : -1;
    case ExprKind::Special:
        return wIndex >= SC_DK && wIndex <= SC_MSG ? 0 : -1;
    case ExprKind::Dot:
        return 0;
    case ExprKind::Num:
        // Only a number with TF_CONST_TABLE set points into m_NumConsts; without it the index
        // holds the digits themselves and needs no check.
        return (wType & TF_CONST_TABLE) == 0 || wIndex < expr.m_NumConsts.size() ? 0 : -1;
    case ExprKind::Punc:
    case ExprKind::Bad:
        break;
    }
    return -1;
}

// Without a CTransItems the built-in default texts are printed.
QString StdText(const CTransItems* pTrans, UINT nId)
{
    return pTrans ? pTrans->Text(nId) : CTransItems::DefaultText(nId);
}

QString Quoted(const QString& str)
{
    return QLatin1Char('"') + str + QLatin1Char('"');
}

} // namespace

CTreeExpr::CTreeExpr(const CExpr* pExpr, UINT* pnToken, UINT nDepth)
    : m_pExpr(pExpr)
{
    AddNode(pnToken, nDepth);
}

CTreeExpr::~CTreeExpr() = default;

void CTreeExpr::AddNode(UINT* pnToken, UINT nDepth)
{
    // The token count is clamped to the UINT range so that the UINT cursor compares correctly even
    // with a very large array.
    const auto nSize
        = static_cast<UINT>(std::min<qsizetype>(m_pExpr->m_Tokens.size(), std::numeric_limits<UINT>::max()));
    // Past the end or too deep: the cursor jumps to the end so every enclosing node's operand loop
    // stops too, and this node stays unread.
    if (*pnToken >= nSize || nDepth >= kMaxDepth) {
        *pnToken = nSize;
        return;
    }
    const DWORD dwToken = m_pExpr->m_Tokens[*pnToken];
    const int nOperands = Operands(*m_pExpr, dwToken);
    // A token the printer cannot read stops all reading the same way.
    if (nOperands < 0) {
        *pnToken = nSize;
        return;
    }
    // Marked read only after the token has passed Operands, so InFix only handles tokens whose
    // indexes were checked.
    m_bRead = true;
    m_dwToken = dwToken;
    ++*pnToken;
    // A count beyond what the array holds ends with the array, not with empty nodes.
    for (int i = 0; i < nOperands && *pnToken < nSize; ++i)
        m_Children.push_back(std::make_unique<CTreeExpr>(m_pExpr, pnToken, nDepth + 1));
}

QString CTreeExpr::Child(std::size_t n, UINT nPrec, const CTransItems* pTrans, const CVarDict* pVarDict) const
{
    // An operand that was never read, because the array ended first, prints as an empty string, so
    // "A + B" cut short prints as "A + ".
    return n < m_Children.size() ? m_Children[n]->InFix(nPrec, pTrans, pVarDict) : QString();
}

QString CTreeExpr::Variable(const CVarDict* pVarDict) const
{
    const WORD wIndex = TokenIndex(m_dwToken);
    const QString& strName = m_pExpr->m_VarNames[wIndex];
    const CVarItems* pVar = nullptr;
    if (pVarDict) {
        // The element number picks the right one of several variables of that name.
        if (wIndex < m_pExpr->m_ElemNums.size()) {
            const DWORD dwElem = m_pExpr->m_ElemNums[wIndex];
            // An element number too large for GetVar's int parameter leaves pVar null, and the
            // token's name is printed.
            if (dwElem <= static_cast<DWORD>(std::numeric_limits<int>::max()))
                pVar = pVarDict->GetVar(static_cast<int>(dwElem));
        } else {
            // Without element numbers the name lookup gives the latest entry of that name, the
            // head of its namesake chain.
            pVar = (*pVarDict)[strName];
        }
    }
    // No dictionary, or no entry found: the name stored in the expression.
    if (!pVar)
        return strName;
    // An automatic variable prints its dictionary name, falling back to the expression's name when
    // that is empty.
    if (static_cast<UINT>(pVar->m_iType) & kAutomatic)
        return pVar->m_strName.isEmpty() ? strName : pVar->m_strName;
    // Any other variable prints the translated question number first, then the question number,
    // then the expression's name.
    if (!pVar->m_strQNumTrans.isEmpty())
        return pVar->m_strQNumTrans;
    return pVar->m_strQNum.isEmpty() ? strName : pVar->m_strQNum;
}

QString CTreeExpr::Number() const
{
    const WORD wType = TokenType(m_dwToken);
    const WORD wIndex = TokenIndex(m_dwToken);
    // Without the constant table the digits are the token index itself, so such a number holds at
    // most 65535 before its point.
    const DWORD dwDigits = (wType & TF_CONST_TABLE) ? m_pExpr->m_NumConsts[wIndex] : wIndex;
    // The low nibble of the type counts the decimals, 0 to 15.
    const int nDecimals = wType & TF_NIBBLE_MASK;
    QString str = QString::number(dwDigits);
    if (nDecimals == 0)
        return str;
    // The digits hold the decimals as typed: 12.50 is 1250 with two, 0.05 is 5 with two.
    if (str.size() <= nDecimals)
        str = QString(nDecimals + 1 - str.size(), u'0') + str;
    // Padding to nDecimals + 1 digits keeps a digit before the point: 5 with two decimals becomes
    // "005", then "0.05".
    str.insert(str.size() - nDecimals, u'.');
    return str;
}

QString CTreeExpr::InFix(UINT nPrec, const CTransItems* pTrans, const CVarDict* pVarDict) const
{
    // An unread node prints as nothing; with no text it also gets no parentheses.
    if (!m_bRead)
        return QString();
    const WORD wType = TokenType(m_dwToken);
    const WORD wIndex = TokenIndex(m_dwToken);
    // Leaves keep P_PRIMARY, which is never below any requested level, so they are never
    // parenthesised.
    UINT nOwn = P_PRIMARY;
    QString str;
    switch (ExprKindOf(wType)) {
    case ExprKind::LogOp:
        if (wIndex == LOP_NOT) {
            nOwn = P_NOT;
            // The operand is asked for at P_NOT, so a relation prints bare after "not" but an
            // and/or operand is bracketed: not (A and B).
            str = StdText(pTrans, TR_NOT) + u' ' + Child(0, P_NOT, pTrans, pVarDict);
        } else {
            nOwn = wIndex == LOP_AND ? P_AND : P_OR;
            // Both are associative: the parser's right-nested runs print without parentheses.
            str = Child(0, nOwn, pTrans, pVarDict) + u' '
                + StdText(pTrans, wIndex == LOP_AND ? TR_AND : TR_OR) + u' '
                + Child(1, nOwn, pTrans, pVarDict);
        }
        break;
    case ExprKind::NumOp: {
        if (wIndex == NOP_NEGATE) {
            nOwn = P_NEG;
            str = u'-' + Child(0, P_NEG, pTrans, pVarDict);
            break;
        }
        const char* pszOp = "";
        switch (wIndex) {
        case NOP_MUL:
            pszOp = "*";
            break;
        case NOP_DIV:
            pszOp = "/";
            break;
        case NOP_ADD:
            pszOp = " + ";
            break;
        case NOP_SUB:
            pszOp = " - ";
            break;
        default:
            // The only other two-operand index Operands accepts is NOP_TOLERANCE, printed as +/-
            // at the adding level.
            pszOp = " +/- ";
            break;
        }
        // The left operand needs only the node's own level, so (A - B) - C prints as A - B - C.
        nOwn = wIndex == NOP_MUL || wIndex == NOP_DIV ? P_MUL : P_ADD;
        // Left-associative: a right operand of the same level keeps its parentheses,
        // so A - (B - C) does not print as A - B - C.
        str = Child(0, nOwn, pTrans, pVarDict) + QLatin1String(pszOp) + Child(1, nOwn + 1, pTrans, pVarDict);
        break;
    }
    case ExprKind::Rel:
        nOwn = P_REL;
        // Both sides are asked for above P_REL: arithmetic prints bare (A + 1 = B), while a nested
        // relation or and/or operand is bracketed.
        str = Child(0, P_REL + 1, pTrans, pVarDict) + u' ' + StdText(pTrans, RelationText(wIndex)) + u' '
            + Child(1, P_REL + 1, pTrans, pVarDict);
        break;
    case ExprKind::List: {
        QStringList items;
        for (std::size_t i = 0; i < m_Children.size(); ++i)
            items << Child(i, P_NONE, pTrans, pVarDict);
        str = items.join(QLatin1String(", "));
        break;
    }
    case ExprKind::Func: {
        QStringList args;
        for (std::size_t i = 0; i < m_Children.size(); ++i)
            args << Child(i, P_NONE, pTrans, pVarDict);
        // For a function token the index is the function id looked up by FunctionName.
        str = QLatin1String(FunctionName(wIndex)) + u'(' + args.join(QLatin1String(", ")) + u')';
        break;
    }
    case ExprKind::Var:
        str = Variable(pVarDict);
        break;
    case ExprKind::Num:
        str = Number();
        break;
    case ExprKind::String:
        // A string constant prints as stored, without the quotes the special codes below get.
        str = m_pExpr->m_StrConsts[wIndex];
        break;
    case ExprKind::Special:
        // The three skip codes share one text; any other code in the SC_DK to SC_MSG range
        // Operands accepts prints as missing.
        switch (wIndex) {
        case SC_DK:
            str = Quoted(StdText(pTrans, TR_DK));
            break;
        case SC_REF:
            str = Quoted(StdText(pTrans, TR_REF));
            break;
        case SC_NA:
            str = Quoted(StdText(pTrans, TR_NA));
            break;
        case SC_SK:
        case SC_SK1:
        case SC_SK2:
            str = Quoted(StdText(pTrans, TR_SKIPPED));
            break;
        default:
            str = Quoted(StdText(pTrans, TR_MISSING));
            break;
        }
        break;
    case ExprKind::Dot:
        // A dot prints like a missing value.
        str = Quoted(StdText(pTrans, TR_MISSING));
        break;
    case ExprKind::Punc:
    case ExprKind::Bad:
        break;
    }
    // Brackets only when the node binds less tightly than its place asks: an or under an and
    // prints as (A or B) and C with the built-in texts.
    return nOwn < nPrec ? u'(' + str + u')' : str;
}

QString CTreeExpr::Print(const CExpr& expr, const CTransItems* pTrans, const CVarDict* pVarDict)
{
    // Reading starts at the first token; tokens after the root's sub-expression are never printed.
    UINT nToken = 0;
    const CTreeExpr root(&expr, &nToken);
    return root.InFix(P_NONE, pTrans, pVarDict);
}

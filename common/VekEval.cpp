// The expression walker: three-valued conditions, relations, exact arithmetic and text operands.
#include "common/VekEval.h"

#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Crypto.h"

#include <QLocale>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// Real expressions nest a few levels; a token array nested deeper than this was
// made to exhaust the stack.
constexpr int kMaxDepth = 256;

// Each step that meets a token it cannot use ends here. Because the function never returns, switch
// defaults that call it need no return value after it.
[[noreturn]] void Damaged()
{
    throw CExprDamagedException();
}

// Special-value tests, list membership and the stored-code rule define only = and ^=. The other
// four relations are damage there, or leave the stored-code rule unused.
bool IsEqualityRel(WORD wRel)
{
    return wRel == REL_EQ || wRel == REL_NE;
}

// The value flag a special constant tests.
WORD SpecialBit(WORD wSpecial)
{
    // Maps a special-constant token index to the flag it checks in a value record. Any index
    // outside these seven is damage, so Special never tests an empty mask.
    switch (wSpecial) {
    case SC_DK:
        return VAL_DK;
    case SC_REF:
        return VAL_REF;
    case SC_NA:
        return VAL_NA;
    case SC_SK:
        return VAL_SKIPPED;
    case SC_SK1:
        return VAL_SKIP1;
    case SC_SK2:
        return VAL_SKIP2;
    case SC_MSG:
        return VAL_MISSING;
    default:
        Damaged();
    }
}

// Text and special-value relations are exact, so they give only true or false, never unknown.
LOGVALUE FromBool(bool b)
{
    return b ? LOG_TRUE : LOG_FALSE;
}

// The missing constant as a number: a range wide enough that no answer is
// known to equal it.
const CVekNumValue kMissingRange(-99, 100, 1);

} // namespace

QString CExprDamagedException::GetErrorMessage() const
{
    return QStringLiteral("The expression is damaged and cannot be evaluated.");
}

// A function-local static: one shared instance for the whole program, created on first use, so the
// folder and random hook set at start-up reach every evaluator.
VekEvalHooks& VekEvalHooks::Instance()
{
    static VekEvalHooks hooks;
    return hooks;
}

// An installed hook takes precedence; otherwise the platform fills the four bytes of *pValue.
// Either way false means no number was drawn, and NumberRandom then gives up at once.
bool VekEvalHooks::Random(DWORD* pValue) const
{
    if (random)
        return random(pValue);
    return platform::crypto::RandomBytes(pValue, sizeof(*pValue));
}

// The count is raised before the test and lowered again when the test fails, because a constructor
// that throws never runs its destructor. Without the undo the count would stay one above the
// number of live guards.
CVekEval::Depth::Depth(CVekEval* p)
    : m_p(p)
{
    if (++m_p->m_nDepth > kMaxDepth) {
        --m_p->m_nDepth;
        Damaged();
    }
}

// Both pointers are only stored. A null expression makes the first Peek throw the damaged
// exception, and a null value set leaves no dictionary, so any numeric or text use of a variable
// is then damage.
CVekEval::CVekEval(const CExpr* pExpr, CVekIntData* pValues, DWORD dwLCID)
    : m_pExpr(pExpr)
    , m_pValues(pValues)
    , m_dwLCID(dwLCID)
{
}

// Position and depth are reset so one evaluator can walk its expression again. m_wFlags is not
// reset, so EVAL_USED_MISSING collects across calls until SetFlags clears it. Only the first
// complete sub-expression from token 0 is walked.
LOGVALUE CVekEval::EvaluateCondition()
{
    m_nPos = 0;
    m_nDepth = 0;
    try {
        return LogExpr();
    } catch (const CNumValueException&) {
        return LOG_UNKNOWN;
    }
}

// Only arithmetic and damage exceptions are caught; any other exception reaches the caller.
CVekNumValue CVekEval::EvaluateNumber(bool* pOk)
{
    m_nPos = 0;
    m_nDepth = 0;
    try {
        CVekNumValue value = MathExpr();
        if (pOk)
            *pOk = true;
        return value;
    } catch (const CNumValueException&) {
        if (pOk)
            *pOk = false;
        return CVekNumValue();
    }
}

// The failure text equals the one a known but unanswered variable gives, so callers cannot tell
// the two apart.
QString CVekEval::EvaluateString()
{
    m_nPos = 0;
    m_nDepth = 0;
    try {
        return StringExpr();
    } catch (const CNumValueException&) {
        return QString::fromLatin1(TEXT_UNDEFINED);
    }
}

// Rejects a null expression, a negative position (SetPosition accepts any value) and the end of
// the array. Running off the end is how an operand missing from a damaged array shows up.
DWORD CVekEval::Peek() const
{
    if (!m_pExpr || m_nPos < 0 || m_nPos >= m_pExpr->m_Tokens.size())
        Damaged();
    return m_pExpr->m_Tokens[m_nPos];
}

DWORD CVekEval::Next()
{
    const DWORD dwToken = Peek();
    ++m_nPos;
    return dwToken;
}

LOGVALUE CVekEval::NotRel(LOGVALUE value)
{
    switch (value) {
    case LOG_TRUE:
        return LOG_FALSE;
    case LOG_FALSE:
        return LOG_TRUE;
    default:
        return LOG_UNKNOWN;
    }
}

// Prefix order: an operator token comes first and its operands follow as whole sub-expressions.
// AND(false, x) is false and OR(true, x) is true whatever x is, so x is skipped with FlushExpr
// rather than evaluated, which also keeps look-ups and random draws inside x from running.
LOGVALUE CVekEval::LogExpr()
{
    Depth depth(this);
    const DWORD dwToken = Next();
    const WORD wType = TokenType(dwToken);
    const WORD wIndex = TokenIndex(dwToken);
    switch (ExprKindOf(wType)) {
    case ExprKind::LogOp:
        if (wIndex == LOP_NOT)
            return NotRel(LogExpr());
        if (wIndex == LOP_AND) {
            const LOGVALUE left = LogExpr();
            if (left == LOG_FALSE) {
                FlushExpr();
                return LOG_FALSE;
            }
            // A false right side decides AND even after an unknown left: AND(unknown, false) is
            // false, while AND(true, unknown) is unknown.
            const LOGVALUE right = LogExpr();
            if (right == LOG_FALSE)
                return LOG_FALSE;
            return left == LOG_TRUE && right == LOG_TRUE ? LOG_TRUE : LOG_UNKNOWN;
        }
        if (wIndex == LOP_OR) {
            const LOGVALUE left = LogExpr();
            if (left == LOG_TRUE) {
                FlushExpr();
                return LOG_TRUE;
            }
            // Mirror of AND: OR(unknown, true) is true, while OR(false, unknown) is unknown.
            const LOGVALUE right = LogExpr();
            if (right == LOG_TRUE)
                return LOG_TRUE;
            return left == LOG_FALSE && right == LOG_FALSE ? LOG_FALSE : LOG_UNKNOWN;
        }
        // An operator index other than NOT, AND and OR.
        Damaged();
    case ExprKind::Rel:
        return Relation(wType, wIndex);
    default:
        Damaged();
    }
}

// The relation index is checked first, so String can treat any index it does not name as <=. The
// flags pick the form. The list flag is tested before the string flag because a list of texts
// carries both, and List reads the string flag itself.
LOGVALUE CVekEval::Relation(WORD wType, WORD wRel)
{
    switch (wRel) {
    case REL_EQ:
    case REL_NE:
    case REL_LT:
    case REL_GE:
    case REL_GT:
    case REL_LE:
        break;
    default:
        Damaged();
    }
    if (wType & TF_REL_LIST)
        return List(wType, wRel);
    if (wType & TF_REL_SPECIAL)
        return Special(wRel);
    if (wType & TF_REL_STRING)
        return String(wRel);

    // Before the plain numeric comparison, a variable holding a special answer compared by = or ^=
    // with a constant uses its stored code. Otherwise both operands are walked as numbers.
    LOGVALUE result;
    if (SpecialCode(wRel, &result))
        return result;
    const CVekNumValue left = MathExpr();
    const CVekNumValue right = MathExpr();
    return Compare(wRel, left, right);
}

// The value operators give a three-valued answer for ranges. ^=, >= and <= are built as NotRel of
// =, < and >, so an unknown comparison stays unknown for them too.
LOGVALUE CVekEval::Compare(WORD wRel, const CVekNumValue& left, const CVekNumValue& right)
{
    switch (wRel) {
    case REL_EQ:
        return left == right;
    case REL_NE:
        return NotRel(left == right);
    case REL_LT:
        return left < right;
    case REL_GE:
        return NotRel(left < right);
    case REL_GT:
        return left > right;
    case REL_LE:
        return NotRel(left > right);
    default:
        Damaged();
    }
}

// Looks two tokens ahead without consuming them. The rule applies only when the left operand is a
// bare variable token whose record is flagged special and the right is a bare numeric constant.
// Example: an answer stored with code 9 against "= 9" compares CVekNumValue(9) with 9 and gives
// true; against "^= 9" it gives false.
bool CVekEval::SpecialCode(WORD wRel, LOGVALUE* pResult)
{
    if (!IsEqualityRel(wRel) || !m_pExpr || m_nPos + 1 >= m_pExpr->m_Tokens.size())
        return false;
    const DWORD dwVar = m_pExpr->m_Tokens[m_nPos];
    const DWORD dwConst = m_pExpr->m_Tokens[m_nPos + 1];
    if (ExprKindOf(TokenType(dwVar)) != ExprKind::Var || ExprKindOf(TokenType(dwConst)) != ExprKind::Num)
        return false;
    const CVekValue* pValue = GetValue(TokenIndex(dwVar));
    if (!pValue || !pValue->IsSpecial())
        return false;
    // The two tokens are consumed only here, once the rule is certain to apply.
    m_nPos += 2;
    const LOGVALUE equal = CVekNumValue(pValue->m_lData) == Constant(dwConst);
    *pResult = wRel == REL_EQ ? equal : NotRel(equal);
    return true;
}

// On the left, a variable contributes its record's flags. A variable without a record, or any
// other operand (skipped unread), gives no flags, so = is false and ^= true for it.
LOGVALUE CVekEval::Special(WORD wRel)
{
    WORD wFlags = 0;
    const DWORD dwLeft = Peek();
    if (ExprKindOf(TokenType(dwLeft)) == ExprKind::Var) {
        ++m_nPos;
        if (const CVekValue* pValue = GetValue(TokenIndex(dwLeft)))
            wFlags = pValue->m_wFlags;
    } else {
        FlushExpr();
    }

    const DWORD dwRight = Next();
    WORD wBit = 0;
    switch (ExprKindOf(TokenType(dwRight))) {
    case ExprKind::Special:
        wBit = SpecialBit(TokenIndex(dwRight));
        break;
    // A dot on the right tests the same flag as the missing special constant.
    case ExprKind::Dot:
        wBit = VAL_MISSING;
        break;
    default:
        Damaged();
    }
    if (!IsEqualityRel(wRel))
        Damaged();
    const bool bSet = (wFlags & wBit) != 0;
    return FromBool(wRel == REL_EQ ? bSet : !bSet);
}

// Comparison is case-sensitive by UTF-16 code units, so "a" and "A" differ and "B" sorts before
// "a". The default arm is <=, the only index left after Relation's check.
LOGVALUE CVekEval::String(WORD wRel)
{
    const QString left = StringExpr();
    const QString right = StringExpr();
    const int cmp = QString::compare(left, right, Qt::CaseSensitive);
    switch (wRel) {
    case REL_EQ:
        return FromBool(cmp == 0);
    case REL_NE:
        return FromBool(cmp != 0);
    case REL_LT:
        return FromBool(cmp < 0);
    case REL_GE:
        return FromBool(cmp >= 0);
    case REL_GT:
        return FromBool(cmp > 0);
    default:
        return FromBool(cmp <= 0);
    }
}

// The list token's index is the number of members that follow it. Once a member matches, the rest
// are skipped with FlushExpr, so the position still ends after the whole list.
LOGVALUE CVekEval::List(WORD wType, WORD wRel)
{
    if (!IsEqualityRel(wRel))
        Damaged();

    if (wType & TF_REL_STRING) {
        const QString left = StringExpr();
        const DWORD dwList = Next();
        if (ExprKindOf(TokenType(dwList)) != ExprKind::List)
            Damaged();
        bool bFound = false;
        for (int i = 0; i < TokenIndex(dwList); ++i) {
            if (bFound)
                FlushExpr();
            else
                bFound = StringExpr() == left;
        }
        return FromBool(wRel == REL_EQ ? bFound : !bFound);
    }

    // A special answer is compared by its stored code with the constants of the
    // list, as it is with a single constant. The code is copied: a member that
    // names a variable loads that variable's record, and an interview that holds
    // one record at a time frees the left operand's to make room.
    std::optional<LONG> specialCode;
    const DWORD dwLeft = Peek();
    if (ExprKindOf(TokenType(dwLeft)) == ExprKind::Var) {
        const CVekValue* pValue = GetValue(TokenIndex(dwLeft));
        // Read before MathExpr consumes the variable token.
        if (pValue && pValue->IsSpecial())
            specialCode = pValue->m_lData;
    }
    const CVekNumValue left = MathExpr();
    const DWORD dwList = Next();
    if (ExprKindOf(TokenType(dwList)) != ExprKind::List)
        Damaged();

    // A true member makes the result true and ends evaluation. An unknown member makes it unknown
    // unless a later member is true, and false members change nothing. So with no true member and
    // one unknown, both = and ^= are unknown.
    LOGVALUE any = LOG_FALSE;
    for (int i = 0; i < TokenIndex(dwList); ++i) {
        if (any == LOG_TRUE) {
            FlushExpr();
            continue;
        }
        LOGVALUE member;
        const DWORD dwMember = Peek();
        // Only bare constant members use the stored code; any other member, even for a special
        // answer, is compared with the left operand's range.
        if (specialCode && ExprKindOf(TokenType(dwMember)) == ExprKind::Num) {
            ++m_nPos;
            member = CVekNumValue(*specialCode) == Constant(dwMember);
        } else {
            member = left == MathExpr();
        }
        if (member == LOG_TRUE)
            any = LOG_TRUE;
        else if (member == LOG_UNKNOWN)
            any = LOG_UNKNOWN;
    }
    return wRel == REL_EQ ? any : NotRel(any);
}

// The token's index is the digits themselves unless the const-table flag sends it into the
// numeric-constant table. The low nibble of the type is the number of decimals, 0 to 7, so the
// divisor stays at most 10^7. Example: index 125 with nibble 1 gives 125/10, that is 12.5, before
// normalizing.
CVekNumValue CVekEval::Constant(DWORD dwToken) const
{
    const WORD wType = TokenType(dwToken);
    const WORD wIndex = TokenIndex(dwToken);
    const int nDecimals = wType & TF_NIBBLE_MASK;
    if (nDecimals > 7)
        Damaged();
    LONG lValue = wIndex;
    if (wType & TF_CONST_TABLE) {
        if (!m_pExpr || wIndex >= m_pExpr->m_NumConsts.size())
            Damaged();
        const DWORD dwDigits = m_pExpr->m_NumConsts[wIndex];
        // Constants have at most nine digits; anything above 32 bits is damage.
        if (dwDigits > 0x7FFFFFFFu)
            Damaged();
        lValue = static_cast<LONG>(dwDigits);
    }
    LONG lDiv = 1;
    for (int i = 0; i < nDecimals; ++i)
        lDiv *= 10;
    CVekNumValue value(lValue, lValue, lDiv);
    value.Normalize();
    return value;
}

// When the record keeps element numbers, they give the index directly, and a number above
// MAX_VERSION_VARS means no such variable. Otherwise the name is matched regardless of case in a
// table built from the dictionary at first need and kept for the evaluator's life. Where two names
// differ only in case, the later index wins, as QHash::insert replaces.
int CVekEval::DictIndex(WORD wIndex)
{
    if (!m_pExpr || wIndex >= m_pExpr->m_VarNames.size())
        Damaged();
    if (wIndex < m_pExpr->m_ElemNums.size()) {
        const DWORD dwElem = m_pExpr->m_ElemNums[wIndex];
        return dwElem > MAX_VERSION_VARS ? -1 : static_cast<int>(dwElem);
    }
    // Records written before the element numbers were kept name their variables only.
    CVekVersDict* pDict = m_pValues ? m_pValues->GetDict() : nullptr;
    if (!pDict)
        return -1;
    if (m_NameIndex.isEmpty()) {
        for (UINT i = 0; i < pDict->GetVarCount(); ++i) {
            if (const CVekVar* pVar = pDict->GetVarInfo(i))
                m_NameIndex.insert(pVar->m_strName.toUpper(), static_cast<int>(i));
        }
    }
    return m_NameIndex.value(m_pExpr->m_VarNames[wIndex].toUpper(), -1);
}

CVekVar* CVekEval::GetVar(WORD wIndex)
{
    const int nIndex = DictIndex(wIndex);
    CVekVersDict* pDict = m_pValues ? m_pValues->GetDict() : nullptr;
    if (nIndex < 0 || !pDict)
        return nullptr;
    return pDict->GetVarInfo(static_cast<UINT>(nIndex));
}

// Null when the index falls past the interview's values: the variable exists but has no answer
// record.
CVekValue* CVekEval::GetValue(WORD wIndex)
{
    const int nIndex = DictIndex(wIndex);
    if (nIndex < 0 || !m_pValues || static_cast<UINT>(nIndex) >= m_pValues->GetSize())
        return nullptr;
    return m_pValues->GetVarData(static_cast<UINT>(nIndex));
}

// An answered variable gives its stored range. One the dictionary holds but the interview has not
// answered gives every whole value it could take, from its minimum to its maximum.
CVekNumValue CVekEval::VarRange(WORD wIndex)
{
    if (const CVekValue* pValue = GetValue(wIndex))
        return pValue->GetRange();
    if (const CVekVar* pVar = GetVar(wIndex))
        return CVekNumValue(pVar->GetMinValue(), pVar->GetMaxValue(true), 1);
    // A name the dictionary does not hold cannot be evaluated.
    Damaged();
}

// NOP_TOLERANCE maps onto the value type's % operator. Special constants other than the missing
// one count as 0 here. The missing one and the dot give the wide missing range and set
// EVAL_USED_MISSING, so a caller can tell that a result leaned on it. For a function token, the
// low nibble of the type is its argument count.
CVekNumValue CVekEval::MathExpr()
{
    Depth depth(this);
    const DWORD dwToken = Next();
    const WORD wType = TokenType(dwToken);
    const WORD wIndex = TokenIndex(dwToken);
    switch (ExprKindOf(wType)) {
    case ExprKind::NumOp: {
        // Negation takes one operand and every other operator two; both operands are walked before
        // the index is checked.
        if (wIndex == NOP_NEGATE)
            return -MathExpr();
        const CVekNumValue left = MathExpr();
        const CVekNumValue right = MathExpr();
        switch (wIndex) {
        case NOP_MUL:
            return left * right;
        case NOP_DIV:
            return left / right;
        case NOP_ADD:
            return left + right;
        case NOP_SUB:
            return left - right;
        case NOP_TOLERANCE:
            return left % right;
        default:
            Damaged();
        }
    }
    case ExprKind::Var:
        return VarRange(wIndex);
    case ExprKind::Num:
        return Constant(dwToken);
    case ExprKind::Special:
        if (wIndex < SC_DK || wIndex > SC_MSG)
            Damaged();
        if (wIndex != SC_MSG)
            return CVekNumValue(0);
        m_wFlags |= EVAL_USED_MISSING;
        return kMissingRange;
    case ExprKind::Dot:
        m_wFlags |= EVAL_USED_MISSING;
        return kMissingRange;
    case ExprKind::Func:
        return MathFunction(wIndex, wType & TF_NIBBLE_MASK);
    default:
        Damaged();
    }
}

// Peeks rather than consuming, because numeric tokens are handed whole to MathExpr, which must
// read the token itself. An answered variable gives its display text, an unanswered dictionary
// variable "[Undefined]", and an unknown name is damage. Only the text-producing functions are
// consumed here; any other function is evaluated as a number and formatted by NumberText.
QString CVekEval::StringExpr()
{
    Depth depth(this);
    const DWORD dwToken = Peek();
    const WORD wType = TokenType(dwToken);
    const WORD wIndex = TokenIndex(dwToken);
    switch (ExprKindOf(wType)) {
    case ExprKind::Var: {
        ++m_nPos;
        if (const CVekValue* pValue = GetValue(wIndex))
            return pValue->m_strDisp;
        if (!GetVar(wIndex))
            Damaged();
        return QString::fromLatin1(TEXT_UNDEFINED);
    }
    case ExprKind::String:
        ++m_nPos;
        // m_pExpr is known to be set, since Peek has just succeeded.
        if (wIndex >= m_pExpr->m_StrConsts.size())
            Damaged();
        return m_pExpr->m_StrConsts[wIndex];
    case ExprKind::Func:
        switch (wIndex) {
        case FN_IF:
        case FN_SHORTDATE:
        case FN_LONGDATE:
        case FN_SUBSTRING:
        case FN_CONCAT:
        case FN_DBSTATUS:
        case FN_DBVALUE:
            ++m_nPos;
            return StringFunction(wIndex, wType & TF_NIBBLE_MASK);
        default:
            return NumberText(MathExpr());
        }
    case ExprKind::NumOp:
    case ExprKind::Num:
    case ExprKind::Special:
    case ExprKind::Dot:
        return NumberText(MathExpr());
    default:
        Damaged();
    }
}

// Skips one sub-expression without reading any value or running any function. It counts each
// token's operands by the token's kind and skips those recursively.
void CVekEval::FlushExpr()
{
    Depth depth(this);
    const DWORD dwToken = Next();
    const WORD wType = TokenType(dwToken);
    const WORD wIndex = TokenIndex(dwToken);
    int nOperands = 0;
    switch (ExprKindOf(wType)) {
    case ExprKind::LogOp:
        nOperands = wIndex == LOP_NOT ? 1 : 2;
        break;
    case ExprKind::NumOp:
        nOperands = wIndex == NOP_NEGATE ? 1 : 2;
        break;
    case ExprKind::Rel:
        // The right side of a list relation is the list token with its members.
        nOperands = 2;
        break;
    case ExprKind::List:
        // A list token owns as many members as its index.
        nOperands = wIndex;
        break;
    case ExprKind::Func:
        nOperands = wType & TF_NIBBLE_MASK;
        break;
    case ExprKind::Var:
    case ExprKind::Num:
    case ExprKind::String:
    case ExprKind::Special:
    case ExprKind::Dot:
        break;
    default:
        Damaged();
    }
    // Every operand takes at least one token: a count beyond what is left is damage.
    if (nOperands > m_pExpr->m_Tokens.size() - m_nPos)
        Damaged();
    for (int i = 0; i < nOperands; ++i)
        FlushExpr();
}

namespace {

// The exact decimal text of a point value rounded half away from zero to
// nPlaces decimals: sign, integer digits, fraction digits.
struct DecimalText
{
    bool negative = false;
    QString whole;
    QString fraction;
};

// Scales the magnitude by 10^nPlaces, divides by div, and rounds up when the remainder is at least
// half of div. Example: -1255 over 1000 to two places: 125500 / 1000 is 125 with remainder 500,
// which rounds to 126, giving negative, "1", "26", that is -1.26. A negative value that rounds to
// zero loses its sign, so -0.001 shows as 0.00. div must be positive.
DecimalText RoundDecimal(std::int64_t value, std::int64_t div, int nPlaces)
{
    DecimalText out;
    out.negative = value < 0;
    std::uint64_t magnitude
        = value < 0 ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    std::uint64_t scale = 1;
    for (int i = 0; i < nPlaces; ++i)
        scale *= 10;
    // magnitude / div is below 2^31 and scale at most 10^8: the product fits.
    const std::uint64_t scaled = magnitude * scale;
    std::uint64_t q = scaled / static_cast<std::uint64_t>(div);
    const std::uint64_t rem = scaled % static_cast<std::uint64_t>(div);
    if (rem * 2 >= static_cast<std::uint64_t>(div))
        ++q;
    out.whole = QString::number(q / scale);
    if (nPlaces > 0)
        out.fraction = QString::number(q % scale).rightJustified(nPlaces, QLatin1Char('0'));
    if (q == 0)
        out.negative = false;
    return out;
}

// True for 1, 10, 100 and so on; false for 0, for negatives and for values such as 20 or 25.
bool IsPowerOfTen(std::int64_t div)
{
    if (div < 1)
        return false;
    while (div % 10 == 0)
        div /= 10;
    return div == 1;
}

} // namespace

// The locale's default number format shows two decimals, groups of three and the
// locale's separators; the "%.8f" step before it rounds first at eight places.
QString CVekEval::NumberText(const CVekNumValue& value) const
{
    const QLocale locale = platform::locale::ToQLocale(m_dwLCID);
    auto one = [&](LONG lBound) {
        DecimalText text;
        // Power-of-ten divisors are rounded exactly in decimal. A divisor above 10^8 is first
        // rounded to eight places and rescaled, so 123456789 over 10^9 becomes 12345679 over 10^8,
        // then 0.12 at two places. Other divisors go through a double and "%.2f".
        if (IsPowerOfTen(value.lDiv)) {
            std::int64_t bound = lBound;
            std::int64_t div = value.lDiv;
            if (div > 100000000) {
                const DecimalText eight = RoundDecimal(bound, div, 8);
                // The whole and fraction digits side by side are the value times 10^8: "0" and
                // "12345679" read as 12345679.
                bound = (eight.whole + eight.fraction).toLongLong() * (eight.negative ? -1 : 1);
                div = 100000000;
            }
            text = RoundDecimal(bound, div, 2);
        } else {
            const QString fixed = QString::asprintf("%.2f", static_cast<double>(lBound) / value.lDiv);
            text.negative = fixed.startsWith(QLatin1Char('-'));
            // The printed text is split at '.' into sign, whole digits and fraction digits.
            const QStringList parts = fixed.mid(text.negative ? 1 : 0).split(QLatin1Char('.'));
            text.whole = parts.value(0);
            text.fraction = parts.value(1);
        }
        QString grouped;
        // A separator goes before each digit whose distance from the end is a multiple of three,
        // so "1234567" becomes 1,234,567 with a comma separator.
        for (int i = 0; i < text.whole.size(); ++i) {
            if (i > 0 && (text.whole.size() - i) % 3 == 0)
                grouped += locale.groupSeparator();
            grouped += text.whole[i];
        }
        QString out = grouped + locale.decimalPoint() + text.fraction;
        return text.negative ? locale.negativeSign() + out : out;
    };
    // A single value prints once; a range prints as "low - high", with each bound formatted alike.
    if (value.IsNumber())
        return one(value.lMin);
    return one(value.lMin) + QStringLiteral(" - ") + one(value.lMax);
}

// The data-entry control file's records: their fields in stored order and the defaults of older formats.
#include "common/ZecItems.h"

#include "common/Block.h"

namespace {

// Stored sizes of the smallest fields, for the count checks.
constexpr DWORD kMinNumber = VALUE_LEAD_SIZE + 4;
// An empty string takes only the value's lead, so a triple's smallest stored size is 2 ×
// kMinNumber + kMinString, that is three leads plus 8 bytes.
constexpr DWORD kMinString = VALUE_LEAD_SIZE; // the empty string
// A sub-field and a code each take a number, a string and a number.
constexpr std::uint64_t kMinTriple = 2 * kMinNumber + kMinString;

// An int that older formats lack: written always, read as 0 when absent.
bool MoveOptionalInt(CBlock* pBlock, int& v)
{
    // When storing, the int is always written. When reading, a failed GetInt means the field is
    // absent and v becomes 0. The result is always true, so an absent trailing int never fails the
    // record.
    if (pBlock->IsStoring()) {
        pBlock->PutInt(v);
        return true;
    }
    if (!pBlock->GetInt(v))
        v = 0;
    return true;
}

// Two expressions are the same when their text and each of their five lists match element by
// element, using only the elements' operator==. The skip, edit and automatic records compare their
// conditions with this.
bool SameExpr(const CExpr& a, const CExpr& b)
{
    auto same = [](const auto& x, const auto& y) {
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!(x.at(i) == y.at(i)))
                return false;
        }
        return true;
    };
    return a.m_strText == b.m_strText && same(a.m_Tokens, b.m_Tokens) && same(a.m_VarNames, b.m_VarNames)
        && same(a.m_StrConsts, b.m_StrConsts) && same(a.m_NumConsts, b.m_NumConsts)
        && same(a.m_ElemNums, b.m_ElemNums);
}

} // namespace

// Maps a row's directory type to an empty record of that kind. Any other type, such as 0 or 2,
// gives null, and the caller must check for it.
std::unique_ptr<CBlockItems> CreateZecItems(UINT nKind)
{
    switch (nKind) {
    case ZEC_KIND_DATA:
        return std::make_unique<CZecDataItems>();
    case ZEC_KIND_SKIP:
        return std::make_unique<CZecSkipItems>();
    case ZEC_KIND_EDIT:
        return std::make_unique<CZecEditItems>();
    case ZEC_KIND_AUTO:
        return std::make_unique<CZecAutoItems>();
    default:
        return nullptr;
    }
}

// ---- CZecCode ----

bool CZecCode::MoveData(CBlock* pBlock)
{
    // When storing, only the label's Put can fail the code; the int and flag writes are not
    // checked.
    if (pBlock->IsStoring()) {
        pBlock->PutInt(m_nValue);
        if (!pBlock->Put(m_strLabel))
            return false;
        pBlock->PutUint(m_nFlag);
        return true;
    }
    // Reading goes into a temporary. It is moved into *this only when all three fields read;
    // otherwise the block's position returns to dwStart, so both the code and the cursor stay as
    // they were.
    const DWORD dwStart = pBlock->GetPosition();
    CZecCode code;
    if (pBlock->GetInt(code.m_nValue) && pBlock->Get(code.m_strLabel) && pBlock->GetUint(code.m_nFlag)) {
        *this = std::move(code);
        return true;
    }
    pBlock->SetPosition(dwStart);
    return false;
}

// ---- CZecGlobalItems ----

CZecGlobalItems::CZecGlobalItems()
    : CZecItems(0, VERSION)
{
}

// Fields move in the stored order given in the header. The first field that fails ends the move
// with false, and any later fields keep their earlier values.
bool CZecGlobalItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    if (!b.MoveInt(m_iMode) || !b.MoveInt(m_iPlatform))
        return false;
    for (QString* pText :
        { &m_strDontKnow, &m_strRefuse, &m_strNotApplicable, &m_strTooBig, &m_strTooSmall, &m_strRead }) {
        if (!b.MoveString(*pText))
            return false;
    }
    if (!b.MoveInt(m_bShowAllCodes) || !b.MoveInt(m_bAutoTab) || !b.MoveInt(m_bAskBeforeSave))
        return false;
    for (UINT* pKey :
        { &m_nDontKnowKey, &m_nRefuseKey, &m_nNotApplicableKey, &m_nCodeListKey, &m_nCheckMarkKey }) {
        if (!b.MoveUint(*pKey))
            return false;
    }

    // later[i] first appears in format i + 2: i = 0 needs 2, i = 1 needs 3, i = 2 needs 4. A
    // version 3 record reads the first two settings and sets the third to 0; storing at that
    // version writes only two.
    const WORD wVersion = GetStoredVersion();
    int* const later[] = { &m_bShowVerifyMessage, &m_bMissingInNonIds, &m_bReplaceWithSkipCode };
    for (WORD i = 0; i < 3; ++i) {
        // The setting of format i + 2 and later; older records never had it.
        if (wVersion >= i + 2)
            MoveOptionalInt(pBlock, *later[i]);
        else if (!b.IsStoring())
            *later[i] = 0;
    }
    // Fonts exist only from format 5. Reading an older record empties the table so that entries
    // from an earlier parse of this object do not remain.
    if (wVersion >= 5)
        return b.IsStoring() ? m_FontTable.PackProps(pBlock) : m_FontTable.ParseProps(pBlock);
    if (!b.IsStoring())
        m_FontTable.RemoveEntries();
    return true;
}

// The font tables must have equal sizes and entries that match, with the same style and font
// number; then every scalar and string setting must be equal.
bool CZecGlobalItems::operator==(const CZecGlobalItems& other) const
{
    if (m_FontTable.GetSize() != other.m_FontTable.GetSize())
        return false;
    for (int i = 0; i < m_FontTable.GetSize(); ++i) {
        const CRichFontInfo* a = m_FontTable.GetAt(i);
        const CRichFontInfo* b = other.m_FontTable.GetAt(i);
        if (!a->Match(*b) || a->m_wStyle != b->m_wStyle || a->m_nFontNumber != b->m_nFontNumber)
            return false;
    }
    return m_iMode == other.m_iMode && m_iPlatform == other.m_iPlatform
        && m_strDontKnow == other.m_strDontKnow && m_strRefuse == other.m_strRefuse
        && m_strNotApplicable == other.m_strNotApplicable && m_strTooBig == other.m_strTooBig
        && m_strTooSmall == other.m_strTooSmall && m_strRead == other.m_strRead
        && m_bShowAllCodes == other.m_bShowAllCodes && m_bAutoTab == other.m_bAutoTab
        && m_bAskBeforeSave == other.m_bAskBeforeSave && m_nDontKnowKey == other.m_nDontKnowKey
        && m_nRefuseKey == other.m_nRefuseKey && m_nNotApplicableKey == other.m_nNotApplicableKey
        && m_nCodeListKey == other.m_nCodeListKey && m_nCheckMarkKey == other.m_nCheckMarkKey
        && m_bShowVerifyMessage == other.m_bShowVerifyMessage
        && m_bMissingInNonIds == other.m_bMissingInNonIds
        && m_bReplaceWithSkipCode == other.m_bReplaceWithSkipCode;
}

// ---- CZecDataItems ----

CZecDataItems::CZecDataItems()
    : CZecItems(ZEC_KIND_DATA, VERSION)
{
}

bool CZecDataItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    // The counts start from the vectors, so storing writes the current sizes, while reading
    // overwrites them with the counts in the file.
    UINT nSubFields = static_cast<UINT>(m_SubFields.size());
    UINT nCodes = static_cast<UINT>(m_Codes.size());
    if (!b.MoveString(m_strQuestion) || !b.MoveInt(m_nVarIndex) || !b.MoveUint(m_nFieldKind)
        || !b.MoveUint(nSubFields) || !b.MoveDword(m_dwSetting) || !b.MoveWord(m_wFlags)
        || !b.MoveUint(m_nMaxChars))
        return false;
    for (int& iSetting : m_iSettings) {
        if (!b.MoveInt(iSetting))
            return false;
    }
    for (UINT& nSetting : m_nSettings) {
        if (!b.MoveUint(nSetting))
            return false;
    }
    if (!b.MoveUint(nCodes))
        return false;

    // The sum is taken in 64 bits, so even two counts of 0xFFFFFFFF cannot overflow it. For
    // example, 2 sub-fields and 3 codes need at least 5 × kMinTriple for them plus 5 × kMinNumber
    // for the distances.
    if (!b.IsStoring()) {
        // Both counts come from the file: everything they announce must fit in
        // what is left before anything is sized by them.
        const std::uint64_t nNeed
            = (std::uint64_t(nSubFields) + nCodes) * kMinTriple + std::uint64_t(ZEC_NEXT_COUNT) * kMinNumber;
        if (!CBlockItems::CountFits(pBlock, nNeed, 1))
            return false;
        // assign replaces any earlier contents, so parsing into a used object never appends to it.
        m_SubFields.assign(nSubFields, ZecSubField());
        m_Codes.assign(nCodes, CZecCode());
    }
    for (ZecSubField& sub : m_SubFields) {
        if (!b.MoveUint(sub.nPart) || !b.MoveString(sub.strLabel) || !b.MoveDword(sub.dwSetting))
            return false;
    }
    // The five distances have a fixed count and are stored between the sub-fields and the codes.
    for (UINT& nNext : m_nNext) {
        if (!b.MoveUint(nNext))
            return false;
    }
    for (CZecCode& code : m_Codes) {
        if (!code.MoveData(pBlock))
            return false;
    }
    return true;
}

bool CZecDataItems::operator==(const CZecDataItems& other) const
{
    return m_strQuestion == other.m_strQuestion && m_nVarIndex == other.m_nVarIndex
        && m_nFieldKind == other.m_nFieldKind && m_dwSetting == other.m_dwSetting
        && m_wFlags == other.m_wFlags && m_nMaxChars == other.m_nMaxChars && m_iSettings == other.m_iSettings
        && m_nSettings == other.m_nSettings && m_SubFields == other.m_SubFields && m_nNext == other.m_nNext
        && m_Codes == other.m_Codes;
}

// ---- CZecSkipItems ----

CZecSkipItems::CZecSkipItems()
    : CZecItems(ZEC_KIND_SKIP, VERSION)
{
}

// Fields move in stored order, and && stops at the first one that fails.
bool CZecSkipItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    return b.MoveInt(m_nTarget) && b.MoveInt(m_nSkipKind) && b.MoveInt(m_nJumpUnknown)
        && m_Expr.MoveData(pBlock) && b.MoveInt(m_nOverwrite);
}

bool CZecSkipItems::operator==(const CZecSkipItems& other) const
{
    return m_nTarget == other.m_nTarget && m_nSkipKind == other.m_nSkipKind
        && m_nJumpUnknown == other.m_nJumpUnknown && SameExpr(m_Expr, other.m_Expr)
        && m_nOverwrite == other.m_nOverwrite;
}

// ---- CZecEditItems ----

CZecEditItems::CZecEditItems()
    : CZecItems(ZEC_KIND_EDIT, VERSION)
{
}

bool CZecEditItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    if (!b.MoveInt(m_nTarget) || !b.MoveInt(m_nFireUnknown) || !b.MoveString(m_strMessage)
        || !b.MoveString(m_strSecond) || !m_Expr.MoveData(pBlock))
        return false;
    // Trailing settings of later formats: the first one missing ends the record.
    if (!b.IsStoring()) {
        // Both settings are cleared before reading. A record that ends after the condition reads
        // both as 0; one that holds only the first int keeps m_bCorrectToCurrent at 0, because the
        // second read runs only after the first succeeds.
        m_bCorrectToEnd = 0;
        m_bCorrectToCurrent = 0;
        if (b.GetInt(m_bCorrectToEnd))
            b.GetInt(m_bCorrectToCurrent);
        return true;
    }
    // Storing always writes both trailing ints.
    b.PutInt(m_bCorrectToEnd);
    b.PutInt(m_bCorrectToCurrent);
    return true;
}

bool CZecEditItems::operator==(const CZecEditItems& other) const
{
    return m_nTarget == other.m_nTarget && m_nFireUnknown == other.m_nFireUnknown
        && m_strMessage == other.m_strMessage && m_strSecond == other.m_strSecond
        && SameExpr(m_Expr, other.m_Expr) && m_bCorrectToEnd == other.m_bCorrectToEnd
        && m_bCorrectToCurrent == other.m_bCorrectToCurrent;
}

// ---- CZecAutoItems ----

CZecAutoItems::CZecAutoItems()
    : CZecItems(ZEC_KIND_AUTO, VERSION)
{
}

bool CZecAutoItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    if (!b.MoveInt(m_nVarIndex) || !b.MoveInt(m_nKind))
        return false;
    // Clearing both payloads on read keeps the one a kind does not store from holding an old
    // value.
    if (!b.IsStoring()) {
        m_strText.clear();
        m_Expr = CExpr();
    }
    // The kind just moved picks the payload: kind 6 moves a string, kinds 7, 8, 10 and 11 move a
    // condition, and any other kind, for example 3, moves nothing more.
    if (HasText(m_nKind))
        return b.MoveString(m_strText);
    if (HasExpr(m_nKind))
        return m_Expr.MoveData(pBlock);
    return true;
}

bool CZecAutoItems::operator==(const CZecAutoItems& other) const
{
    // Text and condition are both compared even though a record stores at most one of them; after
    // a read the unstored one is empty.
    return m_nVarIndex == other.m_nVarIndex && m_nKind == other.m_nKind && m_strText == other.m_strText
        && SameExpr(m_Expr, other.m_Expr);
}

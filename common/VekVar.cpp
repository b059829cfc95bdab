// CVekVar: the stored variable record, its bindings, limits, identifier test and the variables' clock.
#include "common/VekVar.h"

#include "common/Block.h"
#include "common/VekVersDict.h"

#include <mutex>

namespace {

// Smallest stored forms, used to refuse counts a block cannot hold before
// anything is allocated for them.
constexpr DWORD kUintFieldBytes = VALUE_LEAD_SIZE + 4;
// An empty string's stored form is only its lead, so each code entry (a UINT value plus a label)
// needs at least kCodeBytes, and that is what a code count is checked against.
constexpr DWORD kStringFieldBytes = VALUE_LEAD_SIZE;
constexpr DWORD kCodeBytes = kUintFieldBytes + kStringFieldBytes;

// Parts are followed through the dictionary; a damaged file could make a
// variable its own first part, so following them stops after this many steps.
constexpr int kMaxPartDepth = 16;

// Gives 0 once the position reaches or passes the data length, so the unsigned subtraction never
// wraps into a huge remaining size.
DWORD Remaining(const CBlock* pBlock)
{
    return pBlock->GetPosition() < pBlock->GetDataLength() ? pBlock->GetDataLength() - pBlock->GetPosition()
                                                           : 0;
}

// A function-local static is built on first use, and it guards FixedNow so that Now and
// SetFixedNow can run on different threads.
std::mutex& ClockMutex()
{
    static std::mutex m;
    return m;
}

// A default QDateTime is invalid, so Now reads the system clock until SetFixedNow stores a valid
// time.
QDateTime& FixedNow()
{
    static QDateTime dt;
    return dt;
}

} // namespace

CVekVar::CVekVar()
{
    SetVersion(1);
    // The qualified call runs this class's Initialize, which sets every field to its new-variable
    // default, including the DK, REF and NA ranges.
    CVekVar::Initialize();
}

CVekVar::~CVekVar() = default;

void CVekVar::Initialize()
{
    m_strName.clear();
    m_strText2.clear();
    m_nElem = 0;
    m_nParseSetting = 0;
    m_nCombineSetting = 0;
    m_iType = 0;
    m_iCombo = -1;
    m_Parts.clear();
    m_strPattern.clear();
    m_dwFlags = 0;
    m_strText11.clear();
    m_nDecimals = 0;
    m_lMin = 0;
    m_lMax = 0;
    m_nParseSetting2 = 0;
    m_indexZero = -1;
    m_indexMale = -1;
    m_indexDK = -1;
    m_indexRef = -1;
    m_indexNA = -1;
    m_Codes.clear();
    m_Labels.clear();
    m_dwElemLo = 0;
    m_dwElemHi = 0;
    m_strText21.clear();
    m_nAutoKind = 0;
    m_iSetting23a = -1;
    m_iSetting23b = -1;
    m_iCodeDK = -1;
    m_lMinDK = 0;
    m_lMaxDK = 0;
    m_iCodeRef = -1;
    m_lMinRef = 0;
    m_lMaxRef = 0;
    m_iCodeNA = -1;
    m_lMinNA = 0;
    m_lMaxNA = 0;
    m_lSkip1 = -1;
    m_lSkip2 = -1;
    m_iDefMonth = -1;
    m_iDefDay = -1;
    for (CExpr& expr : m_SkipExpr)
        expr = CExpr();
}

bool CVekVar::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    // Loading starts from Initialize, so the rows a short record lacks keep their defaults rather
    // than values from an earlier load.
    if (!bStoring)
        Initialize();

    // Rows 1 to 8 are in every record.
    if (!(b.MoveString(m_strName) && b.MoveString(m_strText2) && b.MoveUint(m_nElem)
            && b.MoveUint(m_nParseSetting) && b.MoveUint(m_nCombineSetting) && b.MoveInt(m_iType)
            && b.MoveInt(m_iCombo)))
        return false;
    // When storing, the count written is the vector's size; when loading, MoveUint replaces it
    // with the stored count.
    UINT nParts = static_cast<UINT>(m_Parts.size());
    if (!b.MoveUint(nParts))
        return false;
    if (!bStoring) {
        // Each part takes at least kUintFieldBytes, so with R bytes left no more than R /
        // kUintFieldBytes parts can be real. Dividing instead of multiplying cannot overflow, and
        // the check comes before assign, so a damaged count never allocates.
        if (nParts > Remaining(pBlock) / kUintFieldBytes)
            return false;
        m_Parts.assign(nParts, 0);
    }
    // The same loop writes the parts when storing and fills the freshly sized vector when loading.
    for (UINT& nPart : m_Parts) {
        if (!b.MoveUint(nPart))
            return false;
    }

    // Later rows were added over time: a record that ends early keeps the
    // defaults of the rows it lacks; a row that is there must be whole.
    const auto ended = [&] { return !bStoring && Remaining(pBlock) == 0; };

    // ended() is only ever true when loading; a stored record always gets every row.
    if (ended())
        return true;
    // Records made before the pattern existed go straight on to the flag word.
    if (!b.MoveString(m_strPattern)) {
        // On load, a failed pattern read is taken as a record without the pattern and reading goes
        // on with the flag word; on store, the failure ends the write.
        if (bStoring)
            return false;
        m_strPattern.clear();
    }
    if (ended())
        return true;
    if (!b.MoveDword(m_dwFlags))
        return false;
    if (ended())
        return true;
    if (!(b.MoveString(m_strText11) && b.MoveUint(m_nDecimals) && b.MoveLong(m_lMin) && b.MoveLong(m_lMax)))
        return false;
    if (ended())
        return true;
    UINT nCodes = static_cast<UINT>(m_Codes.size());
    if (!(b.MoveUint(nCodes) && b.MoveUint(m_nParseSetting2) && b.MoveInt(m_indexZero)
            && b.MoveInt(m_indexMale) && b.MoveInt(m_indexDK) && b.MoveInt(m_indexRef)
            && b.MoveInt(m_indexNA)))
        return false;
    if (!bStoring) {
        // Each code holds a UINT value and a label, so kCodeBytes bounds the count just as
        // kUintFieldBytes bounds the parts.
        if (nCodes > Remaining(pBlock) / kCodeBytes)
            return false;
        m_Codes.assign(nCodes, 0);
        m_Labels.assign(nCodes, QString());
    } else {
        // Sizing the labels to the code count gives every code a label to write (an empty one if
        // it had none); any extra labels are dropped.
        m_Labels.resize(m_Codes.size());
    }
    // The index loop moves the two parallel vectors together, value then label for each code.
    for (UINT i = 0; i < nCodes; ++i) {
        if (!(b.MoveUint(m_Codes[i]) && b.MoveString(m_Labels[i])))
            return false;
    }
    if (ended())
        return true;
    if (!(b.MoveDword(m_dwElemLo) && b.MoveDword(m_dwElemHi)))
        return false;
    if (ended())
        return true;
    if (!b.MoveString(m_strText21))
        return false;
    if (ended())
        return true;
    if (!b.MoveUint(m_nAutoKind))
        return false;
    if (ended())
        return true;
    if (!(b.MoveInt(m_iSetting23a) && b.MoveInt(m_iSetting23b)))
        return false;
    if (ended())
        return true;
    if (!(b.MoveInt(m_iCodeDK) && b.MoveLong(m_lMinDK) && b.MoveLong(m_lMaxDK)))
        return false;
    if (ended())
        return true;
    if (!(b.MoveInt(m_iCodeRef) && b.MoveLong(m_lMinRef) && b.MoveLong(m_lMaxRef)))
        return false;
    if (ended())
        return true;
    if (!(b.MoveInt(m_iCodeNA) && b.MoveLong(m_lMinNA) && b.MoveLong(m_lMaxNA)))
        return false;
    if (ended())
        return true;
    if (!(b.MoveLong(m_lSkip1) && b.MoveLong(m_lSkip2)))
        return false;
    if (ended())
        return true;
    if (!(b.MoveInt(m_iDefMonth) && b.MoveInt(m_iDefDay)))
        return false;
    if (ended())
        return true;
    // The six skip expressions come last; once the first is present, all six must read whole.
    for (CExpr& expr : m_SkipExpr) {
        if (!expr.MoveData(pBlock))
            return false;
    }
    return true;
}

void CVekVar::CopyDefinition(const CVekVar& from)
{
    // SetKind carries the lead word's index, so the copy has the same dictionary index as the
    // source.
    SetKind(from.GetKind());
    m_strName = from.m_strName;
    m_strText2 = from.m_strText2;
    m_nElem = from.m_nElem;
    m_nParseSetting = from.m_nParseSetting;
    m_nCombineSetting = from.m_nCombineSetting;
    m_iType = from.m_iType;
    m_iCombo = from.m_iCombo;
    m_Parts = from.m_Parts;
    m_strPattern = from.m_strPattern;
    m_dwFlags = from.m_dwFlags;
    m_strText11 = from.m_strText11;
    m_nDecimals = from.m_nDecimals;
    m_lMin = from.m_lMin;
    m_lMax = from.m_lMax;
    m_nParseSetting2 = from.m_nParseSetting2;
    m_indexZero = from.m_indexZero;
    m_indexMale = from.m_indexMale;
    m_indexDK = from.m_indexDK;
    m_indexRef = from.m_indexRef;
    m_indexNA = from.m_indexNA;
    m_Codes = from.m_Codes;
    m_Labels = from.m_Labels;
    m_dwElemLo = from.m_dwElemLo;
    m_dwElemHi = from.m_dwElemHi;
    m_strText21 = from.m_strText21;
    m_nAutoKind = from.m_nAutoKind;
    m_iSetting23a = from.m_iSetting23a;
    m_iSetting23b = from.m_iSetting23b;
    m_iCodeDK = from.m_iCodeDK;
    m_lMinDK = from.m_lMinDK;
    m_lMaxDK = from.m_lMaxDK;
    m_iCodeRef = from.m_iCodeRef;
    m_lMinRef = from.m_lMinRef;
    m_lMaxRef = from.m_lMaxRef;
    m_iCodeNA = from.m_iCodeNA;
    m_lMinNA = from.m_lMinNA;
    m_lMaxNA = from.m_lMaxNA;
    m_lSkip1 = from.m_lSkip1;
    m_lSkip2 = from.m_lSkip2;
    m_iDefMonth = from.m_iDefMonth;
    m_iDefDay = from.m_iDefDay;
    for (int i = 0; i < VAR_SKIP_EXPRS; ++i)
        m_SkipExpr[static_cast<std::size_t>(i)].Copy(&from.m_SkipExpr[static_cast<std::size_t>(i)]);
}

// MAX_VERSION_VARS is 0xFFFF, so indexes 0 to 65534 are accepted; 65535 or, for example, 70000
// returns false and leaves the index unchanged.
bool CVekVar::SetIndex(UINT nIndex)
{
    // The index shares the lead word with the format version: anything past a
    // WORD would wrap onto another variable's index.
    if (nIndex >= MAX_VERSION_VARS)
        return false;
    SetKind(static_cast<WORD>(nIndex));
    return true;
}

CVekVar* CVekVar::GetPart(int nPart) const
{
    // There is no part without a dictionary or for an index outside 0 to GetPartCount()-1.
    if (!m_pDict || nPart < 0 || nPart >= GetPartCount())
        return nullptr;
    CVekVar* pPart = m_pDict->GetVarInfo(m_Parts[static_cast<std::size_t>(nPart)]);
    // The part comes from the dictionary and is bound to this variable's values, so its value
    // operations act on the same interview record.
    if (pPart)
        pPart->SetValues(m_pValues);
    return pPart;
}

CVekVar* CVekVar::GetCombo() const
{
    // An m_iCombo below 0 means the variable belongs to no combined variable.
    if (!m_pDict || m_iCombo < 0)
        return nullptr;
    CVekVar* pCombo = m_pDict->GetVarInfo(static_cast<UINT>(m_iCombo));
    if (pCombo)
        pCombo->SetValues(m_pValues);
    return pCombo;
}

void CVekVar::SetElem(DWORD dwLo, DWORD dwHi, UINT nElem)
{
    m_dwElemLo = dwLo;
    m_dwElemHi = dwHi;
    m_nElem = nElem;
    // Every part gets the same element identity; a part that resolves to this variable itself is
    // skipped, since it was already set above.
    for (int i = 0; i < GetPartCount(); ++i) {
        CVekVar* pPart = GetPart(i);
        if (pPart && pPart != this) {
            pPart->m_dwElemLo = dwLo;
            pPart->m_dwElemHi = dwHi;
            pPart->m_nElem = nElem;
        }
    }
}

bool CVekVar::IsID() const
{
    if (!m_pDict)
        return false;
    const int iIndex = static_cast<int>(GetIndex());
    // A variable is an identifier when its index equals the dictionary's site, subject or
    // interviewer identifier, or any of its qualifier identifiers.
    if (iIndex == m_pDict->m_iSiteID || iIndex == m_pDict->m_iSubjectID
        || iIndex == m_pDict->m_iInterviewerID)
        return true;
    for (UINT nQual : m_pDict->m_QualIDs) {
        if (nQual == GetIndex())
            return true;
    }
    return false;
}

LONG CVekVar::GetMinValue() const
{
    // When Now() falls in year Y, VARLIMIT_YEAR gives Y-1 here and Y in GetMaxValue;
    // VARLIMIT_HOURS and VARLIMIT_ZERO both give a lowest value of 0.
    switch (m_lMin) {
    case VARLIMIT_YEAR:
        return Now().date().year() - 1;
    case VARLIMIT_HOURS:
    case VARLIMIT_ZERO:
        return 0;
    default:
        return m_lMin;
    }
}

LONG CVekVar::GetMaxValue(bool bUseToCalc) const
{
    // Only the combined variable's first part keeps its upper limit, so for part B of a combined
    // variable whose parts are A then B, the result is VARLIMIT_NONE. bUseToCalc skips this test
    // and reads the stored limit.
    if (!bUseToCalc && m_iCombo >= 0) {
        const CVekVar* pCombo = GetCombo();
        if (pCombo && pCombo != this && (pCombo->m_dwFlags & VARFLAG_FIRST_PART_LIMIT) != 0
            && !pCombo->m_Parts.empty() && pCombo->m_Parts.front() != GetIndex())
            return VARLIMIT_NONE;
    }
    switch (m_lMax) {
    case VARLIMIT_YEAR:
        return Now().date().year();
    case VARLIMIT_HOURS:
        return 24;
    default:
        return m_lMax;
    }
}

namespace {

// The variable whose codes say checked and not checked: a combined variable's first part.
const CVekVar* CheckCodesOf(const CVekVar* pVar)
{
    // The walk follows first parts: A with first part B, whose first part C has no parts, ends at
    // C. It stops early at a self-reference, a part that cannot be loaded, or after kMaxPartDepth
    // steps.
    for (int depth = 0; depth < kMaxPartDepth && pVar->GetPartCount() > 0; ++depth) {
        const CVekVar* pPart = pVar->GetPart(0);
        if (!pPart || pPart == pVar)
            break;
        pVar = pPart;
    }
    return pVar;
}

} // namespace

LONG CVekVar::GetCheckVal() const
{
    const CVekVar* pVar = CheckCodesOf(this);
    // A code is stored as a UINT and returned as a LONG.
    return pVar->m_Codes.size() > 0 ? static_cast<LONG>(pVar->m_Codes[0]) : 0;
}

LONG CVekVar::GetNotCheckVal() const
{
    const CVekVar* pVar = CheckCodesOf(this);
    return pVar->m_Codes.size() > 1 ? static_cast<LONG>(pVar->m_Codes[1]) : 0;
}

QString CVekVar::GetModeText(WORD wMode)
{
    switch (wMode) {
    case QMODE_CAPI:
        return QStringLiteral("CAPI");
    case QMODE_ACASI:
        return QStringLiteral("ACASI");
    case QMODE_CATI:
        return QStringLiteral("CATI");
    case QMODE_ACATI:
        return QStringLiteral("ACATI");
    case QMODE_HAPI:
    // Both handheld modes are shown with the same text.
    case QMODE_HAPI2:
        return QStringLiteral("HAPI");
    case QMODE_WEB:
        return QStringLiteral("Vek-Web");
    case QMODE_PAPER:
        return QStringLiteral("Paper");
    default:
        return QStringLiteral("Undefined");
    }
}

void CVekVar::SetMode()
{
    // Without a dictionary, mode 0 is stored along with the text GetModeText gives it.
    const WORD wMode = m_pDict ? m_pDict->GetVersion().wMode : 0;
    SetValue(static_cast<LONG>(wMode), GetModeText(wMode));
}

QDateTime CVekVar::Now()
{
    {
        // The lock covers only the read of the fixed time, and a copy is returned; the system
        // clock is read after the lock is released.
        std::lock_guard<std::mutex> lock(ClockMutex());
        if (FixedNow().isValid())
            return FixedNow();
    }
    return QDateTime::currentDateTime();
}

void CVekVar::SetFixedNow(const QDateTime& dtNow)
{
    // Storing an invalid QDateTime makes Now go back to the system clock.
    std::lock_guard<std::mutex> lock(ClockMutex());
    FixedNow() = dtNow;
}

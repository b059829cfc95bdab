// CVarItems and CVarDict: the dictionary entries' fields, the packed dictionary and the namesake chain.
#include "designer/model/VarDict.h"

#include "common/Block.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Prompt.h"

namespace {

// Suffix characters in the order MakeName tries them: digits 1 to 9, then 0, then A to Z, 36 in
// all.
constexpr char kSuffixChars[] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Candidate names counted over all suffix lengths; once the count passes this cap MakeName gives
// back the old name.
constexpr int kMaxNameTries = 0xB640;

} // namespace

CVarItems::CVarItems()
{
    // The version is set before Initialize so a new entry writes at CURRENT_VERSION.
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CVarItems::Initialize()
{
    m_strName.clear();
    m_strQNum.clear();
    m_nElem = 0;
    m_nIndex = 0;
    m_nWidth = 0;
    m_nSize2 = 0;
    m_iType = 0;
    // -1 means no combined variable; AddSub stores the combined variable's dictionary index here.
    m_iSpecial = -1;
    m_strQNumTrans.clear();
    m_arrSubs.clear();
    m_nQNum = 0;
}

bool CVarItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    // Any failing field aborts the move, leaving the entry partly read.
    if (!(b.MoveString(m_strName) && b.MoveString(m_strQNum) && b.MoveUint(m_nElem) && b.MoveUint(m_nIndex)
            && b.MoveUint(m_nWidth) && b.MoveUint(m_nSize2) && b.MoveInt(m_iType) && b.MoveInt(m_iSpecial)))
        return false;
    // On reading, a failed Get of the optional translated question number is no error: the field
    // is cleared and the count is read next.
    if (bStoring) {
        if (!b.Put(m_strQNumTrans))
            return false;
    } else if (!b.Get(m_strQNumTrans)) {
        m_strQNumTrans.clear();
    }
    // When storing, the count is the list's size; when reading it is overwritten by the stored
    // count.
    UINT nSubs = static_cast<UINT>(m_arrSubs.size());
    if (!b.MoveUint(nSubs))
        return false;
    if (!bStoring) {
        // The stored count is checked against the bytes left, at the smallest size of a UINT
        // field, before the list is sized, so a damaged count fails instead of sizing a huge list.
        if (!CountFits(pBlock, nSubs, VALUE_LEAD_SIZE + 4))
            return false;
        m_arrSubs.assign(nSubs, 0);
    }
    for (UINT& nSub : m_arrSubs) {
        if (!b.MoveUint(nSub))
            return false;
    }
    // Only versions above 1 hold the question number integer; an older entry reads it as 0.
    if (m_wStoredVersion > 1)
        return b.MoveUint(m_nQNum);
    if (!bStoring)
        m_nQNum = 0;
    return true;
}

QByteArray CVarItems::Written(WORD wVersion)
{
    // The entry is written at wVersion into a scratch block, and its own field version is put back
    // after; a failed write gives an empty array, which PackDict never takes as a match.
    const WORD wSaved = m_wStoredVersion;
    CBlock block;
    block.SetStoring(true);
    SetFieldVersion(wVersion);
    const bool bOk = MoveData(&block);
    m_wStoredVersion = wSaved;
    if (!bOk)
        return QByteArray();
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

void CVarItems::CopyTo(CVekVar* pVar) const
{
    // The built variable's kind is the dictionary index; width and second size become the parse
    // and combine settings and the special word becomes its combo.
    pVar->SetKind(static_cast<WORD>(m_nIndex));
    pVar->m_strName = m_strName;
    pVar->m_strText2 = m_strQNum;
    pVar->m_nElem = m_nElem;
    pVar->m_nParseSetting = m_nWidth;
    pVar->m_nCombineSetting = m_nSize2;
    pVar->m_iType = m_iType;
    pVar->m_iCombo = m_iSpecial;
    pVar->m_Parts = m_arrSubs;
    pVar->SetArray(nullptr);
    pVar->SetValues(nullptr);
}

CVarItems* CVarDict::GetVar(int i) const
{
    // Also null for a gap, whose slot holds an empty pointer.
    if (i < 0 || static_cast<size_t>(i) >= m_arrVars.size())
        return nullptr;
    return m_arrVars[static_cast<size_t>(i)].get();
}

CVarItems* CVarDict::operator[](const QString& strName) const
{
    CVarItems* pItems = nullptr;
    Lookup(strName, pItems);
    return pItems;
}

bool CVarDict::Lookup(const QString& strName) const
{
    return m_mapNames.contains(strName);
}

bool CVarDict::Lookup(const QString& strName, CVarItems*& rValue) const
{
    const auto it = m_mapNames.constFind(strName);
    if (it == m_mapNames.constEnd())
        return false;
    // A name can map to an index whose slot is empty; that counts as not found.
    rValue = GetVar(it.value());
    return rValue != nullptr;
}

void CVarDict::Enter(CVarItems* pItems, UINT nIndex)
{
    // An entry with an empty name never enters the map and keeps no namesake.
    pItems->m_iNamesake = -1;
    if (pItems->m_strName.isEmpty())
        return;
    const auto it = m_mapNames.constFind(pItems->m_strName);
    // The previous holder of the name becomes this entry's namesake before the map moves on to it:
    // with entries 3 and 7 both named X, the map gives 7 and entry 7's namesake is 3.
    if (it != m_mapNames.constEnd())
        pItems->m_iNamesake = it.value();
    m_mapNames.insert(pItems->m_strName, static_cast<int>(nIndex));
}

UINT CVarDict::Add(CVarItems* pItems)
{
    // The index is taken before the entry is appended, so it equals the entry's position.
    const UINT nIndex = GetSize();
    pItems->m_nIndex = nIndex;
    m_arrVars.emplace_back(pItems);
    Enter(pItems, nIndex);
    return nIndex;
}

CVarItems* CVarDict::AddSub(CVarItems* pVarCombo, const QString& strSuffix, UINT nSize)
{
    // Combined Q5 with suffix A gives sub-variable Q5A, labelled alike; it shares the question
    // numbers and element, takes nSize as width and keeps type 0 from Initialize.
    auto* pSub = new CVarItems;
    pSub->m_strName = pVarCombo->m_strName + strSuffix;
    pSub->m_strLabel = pVarCombo->m_strLabel + strSuffix;
    pSub->m_strQNum = pVarCombo->m_strQNum;
    pSub->m_strQNumTrans = pVarCombo->m_strQNumTrans;
    pSub->m_nQNum = pVarCombo->m_nQNum;
    pSub->m_nElem = pVarCombo->m_nElem;
    pSub->m_nWidth = nSize;
    pSub->m_iSpecial = static_cast<int>(pVarCombo->m_nIndex);
    Add(pSub);
    pVarCombo->m_arrSubs.push_back(pSub->m_nIndex);
    return pSub;
}

void CVarDict::EmptyDict()
{
    m_arrVars.clear();
    m_mapNames.clear();
}

bool CVarDict::ParseDict(CBlock* pBlock)
{
    // The start is kept so a failed read can put the block back there.
    pBlock->SetStoring(false);
    const DWORD dwStart = pBlock->GetPosition();
    EmptyDict();
    UINT nCount = 0;
    bool bOk = pBlock->GetUint(nCount);
    // Gaps are filled with null entries, so the count sizes the dictionary: no
    // dictionary holds more variables than a built questionnaire can.
    if (bOk && nCount > MAX_VERSION_VARS)
        bOk = false;
    if (bOk && nCount > 0) {
        bool bFirst = true;
        UINT nPrevious = 0;
        for (;;) {
            UINT nIndex = 0;
            // Indexes must rise strictly and stay below the count, and the loop ends only at index
            // nCount - 1. With count 5 and indexes 0, 2, 4, slots 1 and 3 stay empty.
            if (!pBlock->GetUint(nIndex) || nIndex >= nCount || (!bFirst && nIndex <= nPrevious)) {
                bOk = false;
                break;
            }
            auto pItems = std::make_unique<CVarItems>();
            // The entry is read at the dictionary's version, the file version set by the caller.
            pItems->SetFieldVersion(static_cast<WORD>(m_nVersion));
            const DWORD dwFields = pBlock->GetPosition();
            if (!pItems->MoveData(pBlock)) {
                bOk = false;
                break;
            }
            // The raw bytes just read and their re-encoding at the same version are kept so
            // PackDict can tell whether the entry has changed since.
            pItems->m_readFields = QByteArray(reinterpret_cast<const char*>(pBlock->GetBuffer()) + dwFields,
                static_cast<qsizetype>(pBlock->GetPosition() - dwFields));
            pItems->m_wReadVersion = static_cast<WORD>(m_nVersion);
            pItems->m_readWritten = pItems->Written(pItems->m_wReadVersion);
            // Growing to nIndex pads any skipped slots with empty pointers before the entry is
            // appended at nIndex.
            m_arrVars.resize(nIndex);
            CVarItems* pRaw = pItems.get();
            m_arrVars.push_back(std::move(pItems));
            Enter(pRaw, nIndex);
            if (nIndex == nCount - 1)
                break;
            bFirst = false;
            nPrevious = nIndex;
        }
    }
    // On any failure nothing read is kept: the dictionary is emptied and the block rewound.
    if (!bOk) {
        EmptyDict();
        pBlock->SetPosition(dwStart);
        platform::prompt().Show(QString::fromLatin1(MSG_DICT_READ_ERROR), platform::Icon::Warning);
        return false;
    }
    return true;
}

void CVarDict::PackDict(CBlock* pBlock) const
{
    pBlock->SetStoring(true);
    // The count written is the size including gaps, and each present entry is preceded by its
    // index, so ParseDict rebuilds the same gaps.
    pBlock->PutUint(GetSize());
    for (size_t i = 0; i < m_arrVars.size(); ++i) {
        CVarItems* pItems = m_arrVars[i].get();
        if (pItems == nullptr)
            continue;
        pBlock->PutUint(static_cast<UINT>(i));
        // An entry read at this version and not changed since goes back as read.
        if (pItems->m_wReadVersion == m_nVersion && !pItems->m_readWritten.isEmpty()
            && pItems->Written(pItems->m_wReadVersion) == pItems->m_readWritten) {
            pBlock->PutBytes(
                pItems->m_readFields.constData(), static_cast<DWORD>(pItems->m_readFields.size()));
            continue;
        }
        // Any other entry is written in this build's form at the dictionary's version, which also
        // becomes its field version.
        pItems->SetFieldVersion(static_cast<WORD>(m_nVersion));
        pItems->MoveData(pBlock);
    }
}

QString CVarDict::MakeName(const QString& strOldName) const
{
    // A stem of at most 7 characters plus a suffix of up to 3 keeps new names within 10
    // characters.
    const QString strStem = strOldName.left(7);
    const int nChars = static_cast<int>(sizeof(kSuffixChars) - 1);
    int nTries = 0;
    // Suffixes of one, then two, then three characters, in the list's order.
    for (int nLen = 1; nLen <= 3; ++nLen) {
        // 36, 1296 and 46656 candidates for one, two and three characters.
        int nCombos = 1;
        for (int k = 0; k < nLen; ++k)
            nCombos *= nChars;
        for (int n = 0; n < nCombos; ++n) {
            if (++nTries > kMaxNameTries)
                return strOldName;
            // n is written in base 36, most significant first: with two characters n = 0 gives
            // "11" and n = 37 gives "22".
            QString strSuffix;
            int v = n;
            for (int k = 0; k < nLen; ++k) {
                strSuffix.prepend(QLatin1Char(kSuffixChars[v % nChars]));
                v /= nChars;
            }
            const QString strName = strStem + strSuffix;
            // The first name no entry holds is returned.
            if (!Lookup(strName))
                return strName;
        }
    }
    // Every suffix up to three characters is taken.
    return strOldName;
}

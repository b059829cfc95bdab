// The edit-check element record and the conversions of its older versions.
#include "designer/model/EditItems.h"

#include "common/Block.h"
#include "designer/model/ElementLanguages.h"
#include "designer/model/OptsItems.h"

using elementlang::MoveTexts;
using elementlang::SizeForLanguages;

namespace {

// The options field of the audio-interruptible default.
constexpr UINT kOptAudioInterrupt = 44;

} // namespace

CEditItems::CEditItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindEdit);
    Initialize();
}

void CEditItems::Initialize()
{
    m_iBranchMode = BRANCH_SKIP;
    m_nBranchCount = 1;
    m_strMarker.clear();
    m_strAudio.clear();
    m_nAudioVersion = 0;
    const COptsItems* pOpts = Options();
    m_iAudioInterrupt = pOpts != nullptr ? pOpts->GetInt(kOptAudioInterrupt) : 0;
    m_iPerformOnMaybe = 0;
    m_exprCondition = CExpr();
    m_arrLCIDs.Empty();
    m_arrMessages.clear();
    m_arrTextVersions.clear();
    m_iNoMessage = 0;
    m_strOldShared.clear();
    m_iSaveBeforeLaunch = 0;
    m_arrLaunch.clear();
    m_arrExternal.clear();
    m_memo = CMemoItems();
    m_iReserved = 0;
    m_strItemID.clear();
    m_arrShared.clear();
}

bool CEditItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    const WORD v = GetStoredVersion();
    if (!(b.MoveInt(m_iBranchMode) && b.MoveUint(m_nBranchCount) && b.MoveString(m_strMarker)))
        return false;
    // Checks made before they could play audio go straight on to the "maybe"
    // setting, and the message was then always interruptible.
    if (bStoring) {
        if (!b.Put(m_strAudio))
            return false;
        b.PutUint(m_nAudioVersion);
        b.PutInt(m_iAudioInterrupt);
    } else if (b.Get(m_strAudio)) {
        if (!(b.GetUint(m_nAudioVersion) && b.GetInt(m_iAudioInterrupt)))
            return false;
    } else {
        m_strAudio.clear();
        m_nAudioVersion = 0;
        m_iAudioInterrupt = 1;
    }
    if (!(b.MoveInt(m_iPerformOnMaybe) && m_exprCondition.MoveData(pBlock) && m_arrLCIDs.Move(pBlock)))
        return false;
    const int nLangs = m_arrLCIDs.GetSize();
    if (!MoveTexts(pBlock, nLangs, m_arrMessages))
        return false;
    // Some writers left a text version out; the message is still good.
    if (!SizeForLanguages(pBlock, nLangs, 0, 0, m_arrTextVersions))
        return false;
    for (UINT& nVersion : m_arrTextVersions) {
        if (bStoring)
            b.PutUint(nVersion);
        else if (!b.GetUint(nVersion))
            nVersion = 0;
    }
    if (v > 1) {
        if (!(b.MoveInt(m_iNoMessage) && b.MoveString(m_strOldShared) && b.MoveInt(m_iSaveBeforeLaunch)))
            return false;
        if (!SizeForLanguages(pBlock, nLangs, LAUNCH_TEXTS, VALUE_LEAD_SIZE, m_arrLaunch))
            return false;
        for (auto& texts : m_arrLaunch) {
            for (QString& str : texts) {
                if (!b.MoveString(str))
                    return false;
            }
        }
    } else if (!bStoring) {
        m_iNoMessage = 0;
        m_strOldShared.clear();
        m_iSaveBeforeLaunch = 0;
        m_arrLaunch.assign(static_cast<size_t>(nLangs), {});
    }
    if (v > 2) {
        if (!MoveTexts(pBlock, nLangs, m_arrExternal))
            return false;
    } else if (!bStoring) {
        m_arrExternal.assign(static_cast<size_t>(nLangs), QString());
    }
    if (!m_memo.Move(pBlock))
        return false;
    if (v > 3) {
        if (!(b.MoveInt(m_iReserved) && b.MoveString(m_strItemID)))
            return false;
    } else if (!bStoring) {
        m_iReserved = 0;
        m_strItemID.clear();
    }
    if (v > 4) {
        UINT nCount = static_cast<UINT>(m_arrShared.size());
        if (!b.MoveUint(nCount))
            return false;
        if (!bStoring) {
            if (!CountFits(pBlock, nCount, VALUE_LEAD_SIZE))
                return false;
            m_arrShared.assign(nCount, QString());
        }
        for (QString& str : m_arrShared) {
            if (!b.MoveString(str))
                return false;
        }
    } else if (!bStoring) {
        // Older files named their one shared variable list in a single string.
        m_arrShared.clear();
        if (!m_strOldShared.isEmpty())
            m_arrShared.push_back(m_strOldShared);
    }
    return true;
}

void CEditItems::Process(DWORD dwLCID)
{
    if (!AddLanguage(m_arrLCIDs, dwLCID))
        return;
    m_arrMessages.emplace_back();
    m_arrTextVersions.push_back(0);
    m_arrLaunch.emplace_back();
    m_arrExternal.emplace_back();
}

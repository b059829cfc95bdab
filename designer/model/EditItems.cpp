// The edit-check element record and the conversions of its older versions.
#include "designer/model/EditItems.h"

#include "common/Block.h"
#include "designer/model/ElementLanguages.h"
#include "designer/model/OptsItems.h"

using elementlang::MoveTexts;
using elementlang::SizeForLanguages;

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
    // Options() is a dynamic_cast of the defaults record, so unless the defaults are an options
    // record the message starts not interruptible (0).
    m_iAudioInterrupt = pOpts != nullptr ? pOpts->GetInt(OPT_AUDIO_INTERRUPT) : 0;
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

// One routine both reads and writes: each Move call goes the block's way, and any failure stops
// the record. Parts behind a version gate move only when the stored version passes it. When an
// older record is read, the else branches set the values its format implied, so every member is
// defined after a successful read.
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
    // The language count just moved sizes every per-language array below, so the LCID list must
    // move before any text.
    const int nLangs = m_arrLCIDs.GetSize();
    if (!MoveTexts(pBlock, nLangs, m_arrMessages))
        return false;
    // Some writers left a text version out; the message is still good.
    if (!SizeForLanguages(pBlock, nLangs, 0, 0, m_arrTextVersions))
        return false;
    // When storing, every version is written. When reading, a version that does not read becomes 0
    // and the loop goes on.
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
        // A version 1 record gets one trio of empty launch texts per language, so the array stays
        // as long as the LCID list.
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
        // Storing writes the list's size as the count. Reading first checks the count against the
        // bytes left (at least one value lead per name), so a count too large for the block fails
        // the read before the list is sized.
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
        // For a record of version 2 to 4, m_strOldShared came from the block above. For version 1
        // it was cleared, so the list stays empty.
        if (!m_strOldShared.isEmpty())
            m_arrShared.push_back(m_strOldShared);
    }
    return true;
}

// When the language is already listed, only the selection changes. Otherwise each per-language
// array grows by one empty entry (a launch entry is three empty strings), so indexes stay aligned
// with m_arrLCIDs.
void CEditItems::Process(DWORD dwLCID)
{
    if (!AddLanguage(m_arrLCIDs, dwLCID))
        return;
    m_arrMessages.emplace_back();
    m_arrTextVersions.push_back(0);
    m_arrLaunch.emplace_back();
    m_arrExternal.emplace_back();
}

QString CEditItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CEditItems*>(pBefore);
    if (p == nullptr)
        return QString();
    CChangeList list;
    list.Add(m_exprCondition.m_strText != p->m_exprCondition.m_strText
            || m_iPerformOnMaybe != p->m_iPerformOnMaybe,
        "Condition");
    // The mode word also says what the check does; modes 1 and 3 count
    // elements, 2 and 4 name a marker.
    bool bBranch = m_iBranchMode != p->m_iBranchMode;
    // Only the setting the mode uses is compared: under mode 1, count 2 against count 3 reports
    // Branching, but a changed marker does not.
    if (!bBranch && (m_iBranchMode == 1 || m_iBranchMode == 3))
        bBranch = m_nBranchCount != p->m_nBranchCount;
    if (!bBranch && (m_iBranchMode == 2 || m_iBranchMode == 4))
        bBranch = m_strMarker != p->m_strMarker;
    list.Add(bBranch, "Branching");
    // When a language was added, the per-language comparisons below are skipped.
    const bool bTexts = !list.AddLanguages(m_arrLCIDs, p->m_arrLCIDs);
    // Messages are rich text, so two that differ only in markup count as unchanged.
    list.Add(
        bTexts && TextsDiffer(m_arrLCIDs, m_arrMessages, p->m_arrLCIDs, p->m_arrMessages, true), "Message");
    list.Add(bTexts
            && LanguagesDiffer(m_arrLCIDs, m_arrLaunch, p->m_arrLCIDs, p->m_arrLaunch,
                [](const auto& a, const auto& b) { return a != b; }),
        "Control File");
    list.Add(bTexts && TextsDiffer(m_arrLCIDs, m_arrExternal, p->m_arrLCIDs, p->m_arrExternal, false),
        "External file");
    list.Add(m_arrShared != p->m_arrShared || m_strOldShared != p->m_strOldShared, "Shared variables");
    // The check lists no audio item of its own: the message's audio settings
    // count among its options.
    list.Add(m_iNoMessage != p->m_iNoMessage || m_iSaveBeforeLaunch != p->m_iSaveBeforeLaunch
            || m_strAudio != p->m_strAudio || m_nAudioVersion != p->m_nAudioVersion
            || m_iAudioInterrupt != p->m_iAudioInterrupt,
        "Option(s)");
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    list.Add(m_strItemID != p->m_strItemID, "Item ID");
    return list.Text();
}

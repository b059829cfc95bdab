// CInfoItems: the information element's fields, defaults, languages and change summary.
#include "designer/model/InfoItems.h"

#include "common/Block.h"
#include "designer/model/OptsItems.h"

CInfoItems::CInfoItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindInfo);
    // Initialize runs here so a new element takes its audio interrupt default from the options.
    Initialize();
}

void CInfoItems::Initialize()
{
    const COptsItems* pOpts = Options();
    m_iToWhom = 0;
    m_strAudio.clear();
    m_nAudioVersion = 0;
    // With no options record available, the audio interrupt defaults to 0.
    m_iAudioInterrupt = pOpts != nullptr ? pOpts->GetInt(OPT_AUDIO_INTERRUPT) : 0;
    m_arrLCIDs.Empty();
    m_arrTexts.clear();
    m_arrTextVersions.clear();
    m_appl.Initialize(pOpts, m_bInTable);
    m_memo = CMemoItems();
    m_image.Initialize();
    m_iReserved = 0;
    m_strItemID.clear();
}

bool CInfoItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    const WORD wVersion = GetStoredVersion();
    if (!(b.MoveInt(m_iToWhom) && b.MoveString(m_strAudio) && b.MoveUint(m_nAudioVersion)
            && b.MoveInt(m_iAudioInterrupt) && m_arrLCIDs.Move(pBlock)))
        return false;
    // When reading, the remaining bytes must hold one text and one version per language before
    // anything is allocated; then both vectors are sized to the language count.
    if (!bStoring) {
        // A text and its version take at least a string lead and a UINT field.
        if (!SizeFits(pBlock, m_arrLCIDs, VALUE_LEAD_SIZE + VALUE_LEAD_SIZE + 4))
            return false;
        const auto nLangs = static_cast<size_t>(m_arrLCIDs.GetSize());
        m_arrTexts.assign(nLangs, QString());
        m_arrTextVersions.assign(nLangs, 0);
    }
    // When storing, the existing vector size is used, so texts, versions and languages must stay
    // aligned, as Process keeps them.
    for (size_t i = 0; i < m_arrTexts.size(); ++i) {
        if (!(b.MoveString(m_arrTexts[i]) && b.MoveUint(m_arrTextVersions[i])))
            return false;
    }
    // The stored version is passed on, so the applicability and image parts read only the fields
    // their version has.
    if (!(m_appl.Move(pBlock, wVersion, m_bInTable) && m_memo.Move(pBlock) && m_image.Move(pBlock, wVersion)))
        return false;
    if (wVersion > 9)
        return b.MoveInt(m_iReserved) && b.MoveString(m_strItemID);
    // Records older than version 10 lack these fields, so reading one resets them instead of
    // leaving values from earlier content.
    if (!bStoring) {
        m_iReserved = 0;
        m_strItemID.clear();
    }
    return true;
}

void CInfoItems::Process(DWORD dwLCID)
{
    // Text and version are appended only when AddLanguage reports a new language, keeping their
    // indexes in step with m_arrLCIDs.
    if (AddLanguage(m_arrLCIDs, dwLCID)) {
        m_arrTexts.emplace_back();
        m_arrTextVersions.push_back(0);
    }
}

QString CInfoItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CInfoItems*>(pBefore);
    // A record that is not an information element yields no change text.
    if (p == nullptr)
        return QString();
    CChangeList list;
    list.Add(m_iToWhom != p->m_iToWhom, "To whom");
    list.Add(m_strAudio != p->m_strAudio || m_nAudioVersion != p->m_nAudioVersion
            || m_iAudioInterrupt != p->m_iAudioInterrupt,
        "Audio");
    // Texts are compared only when AddLanguages returns false.
    const bool bTexts = !list.AddLanguages(m_arrLCIDs, p->m_arrLCIDs);
    list.Add(bTexts && TextsDiffer(m_arrLCIDs, m_arrTexts, p->m_arrLCIDs, p->m_arrTexts, true),
        "Information text");
    list.Add(m_appl.AnyChange(&p->m_appl), "Applicability");
    // Of the memo, only the notes count as a change.
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    list.Add(m_image.AnyChange(&p->m_image), "Image");
    list.Add(m_strItemID != p->m_strItemID, "Item ID");
    return list.Text();
}

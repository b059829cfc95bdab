// The section-header element record.
#include "designer/model/SectItems.h"

#include "common/Block.h"
#include "designer/model/ElementLanguages.h"

using elementlang::MoveTexts;

CSectItems::CSectItems()
{
    // The version is set before Initialize so that GetStoredVersion in MoveData sees 10 for a new
    // record. With 10, the prefix, reserved and item ID fields are all written.
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindSection);
    Initialize();
}

void CSectItems::Initialize()
{
    m_iResetPrefix = 0;
    m_strPrefix.clear();
    m_iResetInteger = 0;
    m_nInteger = 1;
    m_iPageBreak = 1;
    m_arrLCIDs.Empty();
    m_arrHeadings.clear();
    // The applicability defaults depend on the record's options and on whether the element is in a
    // table, so they are reset through the base class state and not to fixed values.
    m_appl.Initialize(Options(), m_bInTable);
    m_memo = CMemoItems();
    m_arrPrefixes.clear();
    m_iReserved = 0;
    m_strItemID.clear();
}

bool CSectItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    // The stored version decides which trailing fields exist. Version 7 reads the translated
    // prefixes but not the reserved field or the item ID. Version 6 reads neither.
    const WORD v = GetStoredVersion();
    if (!(b.MoveInt(m_iResetPrefix) && b.MoveString(m_strPrefix) && b.MoveInt(m_iResetInteger)
            && b.MoveUint(m_nInteger) && b.MoveInt(m_iPageBreak) && m_arrLCIDs.Move(pBlock)))
        return false;
    // The count is taken after the language list has been moved, so the headings and prefixes are
    // sized by the languages just read or written.
    const int nLangs = m_arrLCIDs.GetSize();
    if (!(MoveTexts(pBlock, nLangs, m_arrHeadings) && m_appl.Move(pBlock, v, m_bInTable)
            && m_memo.Move(pBlock)))
        return false;
    if (v > 6) {
        if (!MoveTexts(pBlock, nLangs, m_arrPrefixes))
            return false;
    } else if (!bStoring) {
        // Data older than version 7 has no translated prefixes. Filling one empty string per
        // language keeps m_arrPrefixes as long as m_arrLCIDs, which Process and Changes rely on.
        m_arrPrefixes.assign(static_cast<size_t>(nLangs), QString());
    }
    if (v > 9)
        return b.MoveInt(m_iReserved) && b.MoveString(m_strItemID);
    // These fields are cleared on load so that a reused record does not keep values from earlier
    // data.
    if (!bStoring) {
        m_iReserved = 0;
        m_strItemID.clear();
    }
    return true;
}

void CSectItems::Process(DWORD dwLCID)
{
    // When AddLanguage reports no addition, nothing is appended. Otherwise one empty heading and
    // one empty prefix are appended, keeping both vectors parallel to the language list.
    if (!AddLanguage(m_arrLCIDs, dwLCID))
        return;
    m_arrHeadings.emplace_back();
    m_arrPrefixes.emplace_back();
}

QString CSectItems::Changes(const CElementItems* pBefore) const
{
    // If the earlier record is absent or not a section header, no change text is produced.
    const auto* p = dynamic_cast<const CSectItems*>(pBefore);
    if (p == nullptr)
        return QString();
    CChangeList list;
    // The translated prefixes are texts: a new language stops their comparison too.
    const bool bTexts = !CChangeList::LanguageAdded(m_arrLCIDs, p->m_arrLCIDs);
    // The prefix, the integer and the translated prefixes are reported together as a single change
    // entry.
    list.Add(m_iResetPrefix != p->m_iResetPrefix || m_strPrefix != p->m_strPrefix
            || m_iResetInteger != p->m_iResetInteger || m_nInteger != p->m_nInteger
            || (bTexts && TextsDiffer(m_arrLCIDs, m_arrPrefixes, p->m_arrLCIDs, p->m_arrPrefixes, false)),
        "Question number resets");
    list.Add(m_iPageBreak != p->m_iPageBreak, "Page break");
    list.AddLanguages(m_arrLCIDs, p->m_arrLCIDs);
    list.Add(
        bTexts && TextsDiffer(m_arrLCIDs, m_arrHeadings, p->m_arrLCIDs, p->m_arrHeadings, true), "Heading");
    list.Add(m_appl.AnyChange(&p->m_appl), "Applicability");
    // Only the notes text of the memo is compared.
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    list.Add(m_strItemID != p->m_strItemID, "Item ID");
    return list.Text();
}

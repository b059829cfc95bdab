// The table element record and its categories.
#include "designer/model/TableItems.h"

#include "common/Block.h"
#include "common/BlockItems.h"

// Replaces every language entry with empty texts. A negative nLangs gives an empty list, the same
// as zero.
void CTableItem::Init(int nLangs)
{
    m_arrLang.assign(static_cast<size_t>(nLangs > 0 ? nLangs : 0), Lang());
}

bool CTableItem::Move(CBlock* pBlock, int nLangs)
{
    CBlock& b = *pBlock;
    // A write sends nothing when the category's language count differs from the table's list.
    // Otherwise it writes the reserved int and the suffix, then three strings per language in the
    // same order the read expects.
    if (b.IsStoring()) {
        if (m_arrLang.size() != static_cast<size_t>(nLangs))
            return false;
        b.PutInt(m_iReserved);
        b.PutChar(m_chSuffix);
        for (const Lang& lang : m_arrLang) {
            if (!(b.Put(lang.strText) && b.Put(lang.strAlt) && b.Put(lang.strLabel)))
                return false;
        }
        return true;
    }
    // The read goes into locals and a fresh vector, and only a fully successful read moves them
    // into the members.
    int iReserved = 0;
    QChar chSuffix;
    // The size check runs before the vector is sized, so a language count larger than the
    // remaining block can hold fails at once. It assumes three strings per language, each at least
    // VALUE_LEAD_SIZE; for example, 2 languages need 6 string leads. The product is taken in 64
    // bits so it cannot overflow.
    if (nLangs < 0 || !b.GetInt(iReserved) || !b.GetChar(chSuffix)
        || !CBlockItems::CountFits(pBlock, static_cast<std::uint64_t>(nLangs) * 3, VALUE_LEAD_SIZE))
        return false;
    std::vector<Lang> arrLang(static_cast<size_t>(nLangs));
    for (Lang& lang : arrLang) {
        if (!(b.Get(lang.strText) && b.Get(lang.strAlt) && b.Get(lang.strLabel)))
            return false;
    }
    m_iReserved = iReserved;
    m_chSuffix = chSuffix;
    m_arrLang = std::move(arrLang);
    return true;
}

// The version and kind are set before Initialize, which then gives the default table: one element,
// column-first sequence, no languages and no categories.
CTableItems::CTableItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindTable);
    Initialize();
}

void CTableItems::Initialize()
{
    m_nElements = 1;
    m_wSequence = SEQ_COLUMN_FIRST;
    m_arrLCIDs.Empty();
    m_arrItems.clear();
    // The applicability defaults depend on the options and on m_bInTable.
    m_appl.Initialize(Options(), m_bInTable);
    m_memo = CMemoItems();
}

// The same code reads and writes. When storing, nCount carries the current category count out;
// when reading, it brings the stored count in.
bool CTableItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    // A record read over an earlier one holds only its own categories.
    if (!bStoring)
        ClearList();
    UINT nCount = static_cast<UINT>(m_arrItems.size());
    if (!(b.MoveUint(m_nElements) && b.MoveWord(m_wSequence) && b.MoveUint(nCount)
            && m_arrLCIDs.Move(pBlock)))
        return false;
    // The language list is moved before the categories because each category's Move needs its
    // size. A reordering here would break both directions.
    const int nLangs = m_arrLCIDs.GetSize();
    if (!bStoring) {
        // A category is at least its reserved int and its suffix.
        if (!CountFits(pBlock, nCount, 2 * VALUE_LEAD_SIZE + 4 + 1))
            return false;
        // Each new category starts default-constructed, and its Move then fills it. If a later
        // category fails, the earlier ones stay read and the call returns false.
        m_arrItems.resize(nCount);
    }
    for (CTableItem& item : m_arrItems) {
        if (!item.Move(pBlock, nLangs))
            return false;
    }
    // Applicability is read according to the version the record was stored with, so older records
    // load with their own layout.
    return m_appl.Move(pBlock, GetStoredVersion(), m_bInTable) && m_memo.Move(pBlock);
}

void CTableItems::Process(DWORD dwLCID)
{
    // Categories change only when AddLanguage reports an addition; then each gets one empty entry
    // for the new language.
    if (!AddLanguage(m_arrLCIDs, dwLCID))
        return;
    for (CTableItem& item : m_arrItems)
        item.m_arrLang.emplace_back();
}

QString CTableItems::Changes(const CElementItems* pBefore) const
{
    // A record of another kind gives an empty change list.
    const auto* p = dynamic_cast<const CTableItems*>(pBefore);
    if (p == nullptr)
        return QString();
    // The categories' substitutes and labels are texts: a new language stops
    // their comparison, although the kind lists the languages after them.
    const bool bTexts = !CChangeList::LanguageAdded(m_arrLCIDs, p->m_arrLCIDs);
    // A different category count marks the content as changed without comparing items.
    bool bContent = m_arrItems.size() != p->m_arrItems.size();
    for (size_t i = 0; !bContent && i < m_arrItems.size(); ++i) {
        const CTableItem& item = m_arrItems[i];
        const CTableItem& earlier = p->m_arrItems[i];
        // Suffixes are always compared; the per-language texts are compared only when no language
        // was added. For example, a table that gained a language and kept its suffixes shows
        // "Language(s)" but not "Table content".
        bContent = item.m_chSuffix != earlier.m_chSuffix
            || (bTexts
                && LanguagesDiffer(m_arrLCIDs, item.m_arrLang, p->m_arrLCIDs, earlier.m_arrLang,
                    [](const CTableItem::Lang& a, const CTableItem::Lang& b) {
                        return a.strText != b.strText || a.strAlt != b.strAlt || a.strLabel != b.strLabel;
                    }));
    }
    CChangeList list;
    // One entry covers both the element count and the sequence bits.
    list.Add(m_nElements != p->m_nElements || m_wSequence != p->m_wSequence, "Table size/sequence");
    list.Add(bContent, "Table content");
    list.AddLanguages(m_arrLCIDs, p->m_arrLCIDs);
    list.Add(m_appl.AnyChange(&p->m_appl), "Applicability");
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    return list.Text();
}

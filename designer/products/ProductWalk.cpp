// CProductWalk: the first pass over the elements and the branch-target helpers.
#include "designer/products/ProductWalk.h"

#include "common/TextPrep.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/products/ProductStrings.h"

#include <algorithm>

namespace {

// Packs a row and a category into one hash key, with the row in the high 32 bits, so that no two
// 32-bit pairs collide. For example, row 5 with category 2 becomes 0x0000000500000002.
std::uint64_t VisitKey(UINT nRow, UINT nCategory)
{
    return (static_cast<std::uint64_t>(nRow) << 32) | nCategory;
}

// The paper, interview and web products an element may apply to.
bool AppliesToProducts(const CApplItems& appl)
{
    // The element counts as written by a product when any of mode slots 2 through 5, or the web
    // flag, is nonzero. Slots 0 and 1 are not consulted.
    return appl.m_arrModes[2] != 0 || appl.m_arrModes[3] != 0 || appl.m_arrModes[4] != 0
        || appl.m_arrModes[5] != 0 || appl.m_iWeb != 0;
}

bool AppliesToCategory(const CApplItems& appl, QChar chLetter)
{
    // A category mode of zero or less, or the blank letter that visits outside tables carry, means
    // there is no category restriction.
    if (appl.m_iCatMode <= 0 || chLetter == QLatin1Char(' '))
        return true;
    const bool bListed = appl.m_strCategories.contains(chLetter, Qt::CaseInsensitive);
    // Mode 1 keeps only the listed letters, and any other positive mode keeps only the unlisted
    // ones. The match ignores case: with categories "AB", letter 'b' applies under mode 1 and does
    // not apply under mode 2.
    return appl.m_iCatMode == 1 ? bListed : !bListed;
}

bool IsNumberedSkipName(const QString& strName)
{
    // The comma expression runs toUInt and then yields bOk. "Skip-12" passes, while "Skip-" (an
    // empty tail) and "Skip-3a" fail.
    bool bOk = false;
    return strName.startsWith(QLatin1String("Skip-"), Qt::CaseInsensitive)
        && (strName.mid(5).toUInt(&bOk), bOk);
}

} // namespace

CProductWalk::CProductWalk(CVekDoc& doc, DWORD dwLCID)
    : m_doc(doc)
    , m_dwLCID(dwLCID)
{
}

UINT CProductWalk::EndRow() const
{
    return m_doc.GetElementCount();
}

// The low bits of the table row's flags count the rows that follow it as the table body. The last
// row is clamped to the document's final row. For example, a table at row 10 with range 4 in a
// 12-row document gives min(14, 11) = 11.
UINT CProductWalk::TableLast(UINT nTableRow) const
{
    const UINT nRange = m_doc.GetRowFlags(nTableRow) & ROW_RANGE_MASK;
    return std::min(nTableRow + nRange, EndRow() == 0 ? 0 : EndRow() - 1);
}

CElementItems* CProductWalk::Items(UINT nRow) const
{
    // m_items holds one slot more than there are rows, so EndRow() itself is in range but null.
    // Rows never read also stay null.
    return nRow < m_items.size() ? m_items[nRow].get() : nullptr;
}

// Every container is cleared first, so Prepare can be run again on the same walk. The later passes
// cast m_items entries by element type and rely on every row having been read.
bool CProductWalk::Prepare()
{
    const UINT nEnd = EndRow();
    m_items.clear();
    // The extra slot keeps Items(EndRow()) in range; it returns null there.
    m_items.resize(nEnd + 1);
    m_visits.clear();
    m_visitAt.clear();
    m_labels.clear();
    m_vars.clear();
    for (UINT nRow = 0; nRow < nEnd; ++nRow) {
        const UINT nType = m_doc.GetType(nRow);
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        if (!pItems) {
            // The pass stops at the first record that cannot be read. Rows after it stay null and
            // the visits stay empty, so callers must check the result before using the walk.
            m_nFailedRow = nRow;
            return false;
        }
        // Each record is processed for the walk's language before its item identifier is taken as
        // the label.
        pItems->Process(m_dwLCID);
        switch (nType) {
        case ITEM_INFO:
            m_labels[nRow] = QStringList { static_cast<CInfoItems&>(*pItems).m_strItemID };
            break;
        case ITEM_SECTION:
            m_labels[nRow] = QStringList { static_cast<CSectItems&>(*pItems).m_strItemID };
            break;
        case ITEM_EDIT:
            m_labels[nRow] = QStringList { static_cast<CEditItems&>(*pItems).m_strItemID };
            break;
        case ITEM_SKIP:
            m_labels[nRow] = QStringList { static_cast<CSkipItems&>(*pItems).m_strItemID };
            break;
        default:
            break;
        }
        m_items[nRow] = std::move(pItems);
    }
    // Skips inside tables take one label per category.
    for (UINT nRow = 0; nRow < nEnd; ++nRow) {
        if (m_doc.GetType(nRow) != ITEM_TABLE)
            continue;
        // Table rows were all read in the first loop, so this cast dereferences a filled slot.
        const auto& table = static_cast<const CTableItems&>(*m_items[nRow]);
        QString strLetters;
        // The suffix letters, in table order, give the category letters: category k uses the
        // letter at position k-1.
        for (const CTableItem& item : table.m_arrItems)
            strLetters += item.m_chSuffix;
        const UINT nLast = TableLast(nRow);
        UINT nNumbered = 0;
        for (UINT r = nRow + 1; r <= nLast; ++r) {
            if (m_doc.GetType(r) == ITEM_SKIP) {
                const auto& skip = static_cast<const CSkipItems&>(*m_items[r]);
                // Counts the skips in the body that have a "Skip-<number>" name and no per-row
                // naming. The count is handed to TableSkipLabels when labels are built for
                // per-category or numbered skips.
                if (skip.m_iPerRowName == 0 && IsNumberedSkipName(skip.m_strItemID))
                    ++nNumbered;
            }
        }
        for (UINT r = nRow + 1; r <= nLast; ++r) {
            if (m_doc.GetType(r) == ITEM_SKIP) {
                const auto& skip = static_cast<const CSkipItems&>(*m_items[r]);
                // A skip is per category when it asks for per-row names or its identifier contains
                // "&C" in either case.
                const bool bPerCategory = skip.m_iPerRowName != 0
                    || skip.m_strItemID.contains(QLatin1String("&C"), Qt::CaseInsensitive);
                m_labels[r] = TableSkipLabels(skip.m_strItemID, bPerCategory, strLetters,
                    bPerCategory || IsNumberedSkipName(skip.m_strItemID) ? nNumbered : 0);
                if (!bPerCategory && !IsNumberedSkipName(skip.m_strItemID)) {
                    // A named skip keeps its name in every category.
                    for (QString& str : m_labels[r])
                        str = skip.m_strItemID;
                }
            }
        }
    }
    // The visits, with the elements of each table once per category.
    for (UINT nRow = 0; nRow < nEnd; ++nRow) {
        // Every row first gets a category-0 visit, including a table's own row, so a table is
        // reached before its categories.
        CProductVisit visit;
        visit.nRow = nRow;
        m_visits.push_back(visit);
        if (m_doc.GetType(nRow) != ITEM_TABLE)
            continue;
        const auto& table = static_cast<const CTableItems&>(*m_items[nRow]);
        const UINT nLast = TableLast(nRow);
        const int iLang = table.m_arrLCIDs.GetCurrentIndex();
        UINT nCategory = 0;
        // Each category repeats the whole body in order. For a table at row 3 with body rows 4–5
        // and categories A and B, the visits run 3/0, 4/1, 5/1, 4/2, 5/2, and then 6/0.
        for (const CTableItem& item : table.m_arrItems) {
            ++nCategory;
            for (UINT r = nRow + 1; r <= nLast; ++r) {
                CProductVisit v;
                v.nRow = r;
                v.nCategory = nCategory;
                v.nTableRow = nRow;
                v.chLetter = item.m_chSuffix;
                // When the table has no text for the current language, the visit's &TXT, &ALT and
                // &LBL texts stay empty.
                if (iLang >= 0 && static_cast<size_t>(iLang) < item.m_arrLang.size()) {
                    const CTableItem::Lang& lang = item.m_arrLang[static_cast<size_t>(iLang)];
                    v.strText = lang.strText;
                    v.strAlt = lang.strAlt;
                    v.strLabel = lang.strLabel;
                }
                m_visits.push_back(v);
            }
        }
        // Jumping to the last body row stops the body rows from also getting category-0 visits. A
        // table with no categories leaves its body as ordinary rows.
        nRow = table.m_arrItems.empty() ? nRow : nLast;
    }
    m_visitAt.reserve(m_visits.size());
    for (size_t i = 0; i < m_visits.size(); ++i)
        m_visitAt.emplace(VisitKey(m_visits[i].nRow, m_visits[i].nCategory), static_cast<int>(i));
    const CVarDict& dict = m_doc.GetDictionary();
    // Component variables are reached through the variable they belong to.
    std::vector<bool> parts(dict.GetSize(), false);
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        if (const CVarItems* pVar = dict.GetVar(static_cast<int>(i))) {
            for (const UINT nSub : pVar->m_arrSubs) {
                if (nSub < parts.size())
                    parts[nSub] = true;
            }
        }
    }
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        const CVarItems* pVar = dict.GetVar(static_cast<int>(i));
        if (pVar && !parts[i])
            m_vars[pVar->m_nElem].push_back(static_cast<int>(i));
    }
    return true;
}

QString CProductWalk::Label(UINT nRow, UINT nCategory) const
{
    const auto it = m_labels.find(nRow);
    if (it == m_labels.end() || it->second.isEmpty())
        return QString();
    // Category k picks the k-th label. Category 0, or one past the list, falls back to the first
    // label. For example, with labels {Skip-1, Skip-2}, category 2 gives Skip-2 and category 3
    // gives Skip-1.
    if (nCategory > 0 && static_cast<qsizetype>(nCategory) <= it->second.size())
        return it->second.at(static_cast<qsizetype>(nCategory) - 1);
    return it->second.first();
}

QStringList CProductWalk::ColumnTexts() const
{
    QStringList out { QStringLiteral("Question ") };
    // Labels come in row order, because m_labels is an ordered map. Per-category labels and table
    // skips are followed by a period and two spaces; other labels get a period only.
    for (const auto& [nRow, labels] : m_labels) {
        if (labels.size() > 1
            || (m_doc.IsInTable(static_cast<int>(nRow)) && m_doc.GetType(nRow) == ITEM_SKIP)) {
            for (const QString& str : labels)
                out << str + QStringLiteral(".  ");
        } else {
            for (const QString& str : labels)
                out << str + QLatin1Char('.');
        }
    }
    const CVarDict& dict = m_doc.GetDictionary();
    // Only data elements add question numbers here. Their top-level variables are listed in
    // dictionary order.
    for (const auto& [nRow, vars] : m_vars) {
        if (m_doc.GetType(nRow) != ITEM_DATA)
            continue;
        for (const int i : vars) {
            if (const CVarItems* pVar = dict.GetVar(i))
                out << pVar->m_strQNum + QLatin1Char('.');
        }
    }
    return out;
}

int CProductWalk::VarIndex(UINT nRow, UINT nCategory) const
{
    const auto it = m_vars.find(nRow);
    if (it == m_vars.end() || it->second.empty())
        return -1;
    // The list holds the combined variable first, so category k indexes position k directly. For
    // example, with {7, 8, 9}, category 2 gives 9, while category 3 and category 0 give 7.
    if (nCategory > 0 && nCategory < it->second.size())
        return it->second[nCategory];
    return it->second.front();
}

bool CProductWalk::Applies(UINT nRow, QChar chLetter) const
{
    const CElementItems* pItems = Items(nRow);
    // A row without a record never applies.
    if (!pItems)
        return false;
    switch (m_doc.GetType(nRow)) {
    case ITEM_DATA: {
        const auto& appl = static_cast<const CDataItems*>(pItems)->m_appl;
        // Only data elements are filtered by the category letter. Information and section elements
        // are filtered by product alone, and every other type always applies.
        return AppliesToProducts(appl) && AppliesToCategory(appl, chLetter);
    }
    case ITEM_INFO:
        return AppliesToProducts(static_cast<const CInfoItems*>(pItems)->m_appl);
    case ITEM_SECTION:
        return AppliesToProducts(static_cast<const CSectItems*>(pItems)->m_appl);
    default:
        return true;
    }
}

int CProductWalk::VisitIndex(UINT nRow, UINT nCategory) const
{
    const auto it = m_visitAt.find(VisitKey(nRow, nCategory));
    return it == m_visitAt.end() ? -1 : it->second;
}

CBranchTarget CProductWalk::ShownAt(UINT nRow, UINT nCategory, const CProductKinds& kinds) const
{
    const CVarDict& dict = m_doc.GetDictionary();
    // Scans forward from nRow to the first element that a product would name: a data or automatic
    // element always stops the scan, and a labelled kind stops it only when the product shows that
    // kind.
    for (UINT r = nRow; r < EndRow(); ++r) {
        const UINT nType = m_doc.GetType(r);
        // nCat is fixed before the switch. Rows inside a table use at least category 1, and rows
        // outside use 0.
        const UINT nCat = m_doc.IsInTable(static_cast<int>(r)) ? std::max(nCategory, 1u) : 0;
        CBranchTarget t;
        t.nRow = r;
        switch (nType) {
        case ITEM_TABLE:
            // Passing a table row from outside means the scan enters the table's first category.
            nCategory = 1;
            continue;
        case ITEM_DATA:
        case ITEM_AUTO: {
            const CVarItems* pVar = dict.GetVar(VarIndex(r, nCat));
            t.eKind = nType == ITEM_DATA ? CBranchTarget::Data : CBranchTarget::Auto;
            // A data element is named by its variable's question number, and an automatic element
            // by its variable name. The name is empty when no variable is found.
            t.strName = pVar ? (nType == ITEM_DATA ? pVar->m_strQNum : pVar->m_strName) : QString();
            return t;
        }
        case ITEM_SKIP:
        case ITEM_EDIT:
        case ITEM_INFO:
        case ITEM_SECTION: {
            const bool bShown = (nType == ITEM_SKIP && kinds.bSkips) || (nType == ITEM_EDIT && kinds.bEdits)
                || (nType == ITEM_INFO && kinds.bInfo) || (nType == ITEM_SECTION && kinds.bSections);
            if (!bShown)
                continue;
            t.eKind = CBranchTarget::Label;
            t.strName = Label(r, nCat);
            return t;
        }
        default:
            continue;
        }
    }
    // When nothing is found before the end, the result is End at EndRow().
    CBranchTarget t;
    t.eKind = CBranchTarget::End;
    t.nRow = EndRow();
    return t;
}

CBranchTarget CProductWalk::Target(const CProductVisit& visit, int iMode, int nCount,
    const QString& strMarker, const CProductKinds& kinds) const
{
    CBranchTarget none;
    none.eKind = CBranchTarget::None;
    none.nRow = visit.nRow;
    UINT nTarget = 0;
    if (iMode == BRANCH_SKIP) {
        // A count skip resolves its target row from the current row and the count.
        nTarget = BranchQx(visit.nRow, nCount);
    } else if (iMode == BRANCH_MARKER) {
        const long long m = BranchQx(m_doc.GetMarkerMap(), strMarker);
        // A marker the map does not know gives None, which the product reports as no target.
        if (m < 0)
            return none;
        if (static_cast<DWORD>(m) == MARKER_NEXTCAT_INDEX) {
            CBranchTarget t;
            t.eKind = CBranchTarget::NextCategory;
            // The rest of the category is passed over: what follows the table
            // is where an element-number section must end.
            t.nRow = visit.nCategory > 0 ? TableLast(visit.nTableRow) + 1 : visit.nRow + 1;
            return t;
        }
        nTarget = static_cast<UINT>(m);
    } else {
        return none;
    }
    // A backward or same-row target keeps the requested row even though the name comes from the
    // first shown element at or after it.
    if (nTarget <= visit.nRow) {
        CBranchTarget t = ShownAt(nTarget, visit.nCategory, kinds);
        t.nRow = nTarget;
        return t;
    }
    // A forward target inside the same table body stays in the visit's category. Any other target
    // is resolved without a category.
    const bool bSameTable = visit.nCategory > 0 && nTarget <= TableLast(visit.nTableRow);
    CBranchTarget t = ShownAt(nTarget, bSameTable ? visit.nCategory : 0, kinds);
    if (t.eKind != CBranchTarget::End)
        t.nRow = std::max(t.nRow, nTarget);
    else
        t.nRow = nTarget >= EndRow() ? EndRow() : nTarget;
    return t;
}

QStringList CProductWalk::SkippedNames(
    const CProductVisit& visit, UINT nTarget, const CProductKinds& kinds) const
{
    QStringList out;
    const int iFrom = VisitIndex(visit.nRow, visit.nCategory);
    if (iFrom < 0)
        return out;
    const CVarDict& dict = m_doc.GetDictionary();
    // Walks the visits that follow the skip's own visit. It stops at the first visit whose row is
    // not after the skip (in a table, the start of the next category) or is at or past the target.
    // For example, from 4/1 with target 6, only row 5 is listed, because 4/2 ends the walk.
    for (size_t i = static_cast<size_t>(iFrom) + 1; i < m_visits.size(); ++i) {
        const CProductVisit& v = m_visits[i];
        if (v.nRow <= visit.nRow || v.nRow >= nTarget)
            break;
        const UINT nType = m_doc.GetType(v.nRow);
        switch (nType) {
        case ITEM_DATA:
        case ITEM_AUTO:
            if (Applies(v.nRow, v.chLetter)) {
                if (const CVarItems* pVar = dict.GetVar(VarIndex(v.nRow, v.nCategory)))
                    out << pVar->m_strName;
            }
            break;
        case ITEM_SKIP:
            // Skips are listed whatever kinds.bSkips says, and use their per-category label.
            out << Label(v.nRow, v.nCategory);
            break;
        case ITEM_EDIT:
            if (kinds.bEdits)
                out << Label(v.nRow);
            break;
        case ITEM_INFO:
            if (kinds.bInfo)
                out << Label(v.nRow);
            break;
        case ITEM_SECTION:
            if (kinds.bSections)
                out << Label(v.nRow);
            break;
        default:
            break;
        }
    }
    return out;
}

QString StdText(CVekDoc& doc, UINT nId)
{
    const CTransItems* pTrans = doc.GetTranslations();
    // Without read translations, the built-in default text for the id is used.
    return pTrans ? pTrans->Text(nId) : CTransItems::DefaultText(nId);
}

QString ProductInfoGroup(
    CVekDoc& doc, DWORD dwLCID, const CPropItems& props, QString (*escape)(const QString&))
{
    const std::vector<DWORD>& langs = doc.GetLanguages();
    const auto it = std::find(langs.begin(), langs.end(), dwLCID);
    // A language that is not in the document's list gives script version 0.
    const UINT nVersion
        = it == langs.end() ? 0 : doc.GetAudioScriptVersion(static_cast<int>(it - langs.begin()));
    // Only the title and author pass through escape; the version is a plain number.
    return QStringLiteral("{\\info{\\title ") + escape(props.m_strTitle) + QStringLiteral("}{\\author ")
        + escape(props.m_strAuthor) + QStringLiteral("}{\\vern") + QString::number(nVersion)
        + QStringLiteral("}}");
}

bool ReadProductTranslations(CVekDoc& doc, DWORD dwLCID, QString& strError)
{
    // Success is judged by whether translations exist after the read, not by anything the read
    // returns.
    doc.ReadTrans(dwLCID);
    if (doc.GetTranslations())
        return true;
    strError = prodstr::Get(273);
    return false;
}

QString SubstVisit(const CProductVisit& visit, const QString& strText)
{
    // Markup is stripped before the substitutions, so the inserted texts are not stripped. &C is
    // replaced last and only in upper case, so an "&C" inside an inserted label or text is also
    // replaced. For example, "Rate &LBL (&C)" with label "Tea" and letter 'B' becomes "Rate Tea
    // (B)".
    QString str = StripSpeechMarkup(strText);
    str.replace(QLatin1String("&LBL"), visit.strLabel, Qt::CaseInsensitive);
    str.replace(QLatin1String("&TXT"), visit.strText, Qt::CaseInsensitive);
    str.replace(QLatin1String("&ALT"), visit.strAlt, Qt::CaseInsensitive);
    str.replace(QLatin1String("&C"), QString(visit.chLetter), Qt::CaseSensitive);
    return str;
}

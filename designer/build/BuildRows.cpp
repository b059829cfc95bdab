// The row walk both control-file builds share: table expansion, item numbering and branch distances.
#include "designer/build/BuildRows.h"

#include "common/Expr.h"
#include "designer/build/Validator.h"
#include "designer/model/ElementItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/model/VekDocRows.h"

#include <algorithm>

namespace {

// Mode words of the applicability record.
constexpr size_t kApplPaperInterviewer = 2;
constexpr size_t kApplPaperSelf = 3;
constexpr size_t kApplCapi = 4;
constexpr size_t kApplAcasi = 5;

} // namespace

const QString& CBuildRows::NextCat()
{
    // Built once on first call and shared by reference; BranchIC compares the trimmed, upper-cased
    // marker with it.
    static const QString str = QStringLiteral("NEXTCAT");
    return str;
}

bool CBuildRows::CategoriesFirst(WORD wSequence)
{
    // An exclusive or: column-first alone or element-per-column alone gives true, both bits or
    // neither gives false.
    return ((wSequence & CTableItems::SEQ_COLUMN_FIRST) != 0)
        != ((wSequence & CTableItems::SEQ_ELEMENT_PER_COLUMN) != 0);
}

QString CBuildRows::ReplaceCat(const QString& strText, QChar chCategory)
{
    if (chCategory.isNull())
        return strText;
    QString str = strText;
    // Case-insensitive, so "&c" counts too: with category 'B', "Q&C_1" becomes "QB_1"; visits
    // outside tables carry a null category and keep their text.
    str.replace(QStringLiteral("&C"), QString(chCategory), Qt::CaseInsensitive);
    return str;
}

bool CBuildRows::AppliesToCategory(const CApplItems& appl, QChar chCategory)
{
    if (chCategory.isNull() || appl.m_iCatMode <= 0)
        return true;
    const bool bListed = appl.m_strCategories.contains(chCategory, Qt::CaseInsensitive);
    // A category mode of zero or less admits every category; mode 1 excludes the listed ones and
    // any other mode admits only them, so mode 1 with list "AB" rejects 'b'.
    return appl.m_iCatMode == 1 ? !bListed : bListed;
}

bool CBuildRows::AppliesTo(const CApplItems& appl, UINT nBuildMode, const CBuildStep& step)
{
    bool bMode = false;
    // A build mode other than 3, 4 or 21 leaves bMode false, so the element applies to no step.
    switch (nBuildMode) {
    case 3:
        bMode = appl.m_arrModes[kApplCapi] != 0;
        break;
    case 4:
        bMode = appl.m_arrModes[kApplAcasi] != 0;
        break;
    case 21:
        bMode = appl.m_arrModes[kApplPaperInterviewer] != 0 || appl.m_arrModes[kApplPaperSelf] != 0;
        break;
    default:
        break;
    }
    return bMode && AppliesToCategory(appl, step.chCategory);
}

bool CBuildRows::ResolveExpr(CExpr& expr, const CVarDict& dict)
{
    bool bAll = true;
    // Every name starts at index 0; a missing name keeps 0 while the loop goes on binding the
    // rest.
    expr.m_ElemNums = QList<DWORD>(expr.m_VarNames.size(), 0);
    for (qsizetype i = 0; i < expr.m_VarNames.size(); ++i) {
        CVarItems* pVar = nullptr;
        if (dict.Lookup(expr.m_VarNames[i].trimmed().toUpper(), pVar) && pVar)
            expr.m_ElemNums[i] = pVar->m_nIndex;
        else
            bAll = false;
    }
    MarkVariableTokens(expr, dict);
    return bAll;
}

std::vector<int> CBuildRows::RowVariables(const CVarDict& dict, UINT nRows)
{
    // Scanning in dictionary order and filling a row only while it still holds -1 keeps the lowest
    // index that names the row.
    std::vector<int> vars(nRows, -1);
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        const CVarItems* pVar = dict.GetVar(static_cast<int>(i));
        // Parts and the entries of single table categories stand for no row.
        if (!pVar || pVar->m_iSpecial >= 0 || pVar->m_iTableLink >= 0 || pVar->m_nElem >= nRows)
            continue;
        if (vars[pVar->m_nElem] < 0)
            vars[pVar->m_nElem] = static_cast<int>(i);
    }
    return vars;
}

void CBuildRows::Clear()
{
    m_steps.clear();
    m_items.clear();
    m_starts.clear();
    m_nNumbered = 0;
    m_rowFirst.clear();
    m_tables.clear();
    m_rowTable.clear();
    m_passFirst.clear();
    m_passTable.clear();
    m_nRows = 0;
}

bool CBuildRows::Expand(CVekDoc& doc, UINT* pnBadRow)
{
    const UINT nRows = doc.GetElementCount();
    std::vector<CBuildRowInfo> rows(nRows);
    for (UINT nRow = 0; nRow < nRows; ++nRow) {
        CBuildRowInfo& info = rows[nRow];
        // Only tables outside other tables are read; a row flagged ROW_IN_TABLE keeps just its
        // kind and is walked as one more covered row.
        info.nKind = doc.GetType(nRow);
        if (info.nKind != ITEM_TABLE || (doc.GetRowFlags(nRow) & ROW_IN_TABLE) != 0)
            continue;
        std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
        auto* pTable = dynamic_cast<CTableItems*>(pItems.get());
        // A record that is not a table leaves the walk empty, not half built.
        if (!pTable) {
            if (pnBadRow)
                *pnBadRow = nRow;
            Clear();
            return false;
        }
        info.nTableLast = doc.LastFlaggedIndex(nRow, ROW_IN_TABLE);
        info.wSequence = pTable->m_wSequence;
        for (const CTableItem& item : pTable->m_arrItems)
            info.strCategories += item.m_chSuffix;
    }
    Expand(rows);
    return true;
}

void CBuildRows::Expand(const std::vector<CBuildRowInfo>& rows)
{
    Clear();
    m_nRows = static_cast<UINT>(rows.size());
    m_rowTable.assign(m_nRows + 1, -1);
    UINT nRow = 0;
    while (nRow < m_nRows) {
        const CBuildRowInfo& info = rows[nRow];
        CBuildStep own;
        own.nRow = nRow;
        own.nKind = info.nKind;
        m_steps.push_back(own);
        // The clamp keeps a table claiming rows past the end inside the walk; a table covering no
        // rows takes the single-visit branch like any other row.
        const UINT nLast = std::min(info.nTableLast, m_nRows - 1);
        if (info.nKind != ITEM_TABLE || nLast <= nRow) {
            ++nRow;
            continue;
        }
        // A table expands the rows it covers; a table among them is an error
        // validation reports, and here just one more row.
        const int iTable = static_cast<int>(m_tables.size());
        const bool bCategoriesFirst = CategoriesFirst(info.wSequence);
        m_tables.push_back({ nRow, nLast, bCategoriesFirst });
        for (UINT n = nRow + 1; n <= nLast; ++n)
            m_rowTable[n] = iTable;
        const auto visit = [&](UINT n, int iCat, int iPass, bool bFurther) {
            CBuildStep step;
            step.nRow = n;
            step.nKind = rows[n].nKind;
            step.iCategory = iCat;
            step.chCategory = info.strCategories[iCat];
            step.iTableRow = static_cast<int>(nRow);
            step.iPass = iPass;
            step.bFurtherPass = bFurther;
            m_steps.push_back(step);
        };
        const int nCats = static_cast<int>(info.strCategories.size());
        // Example: a table at row 2 covering rows 3 and 4 with categories "AB" gives, categories
        // first, the visits 2, 3A, 4A, 3B, 4B with passes starting at visits 1 and 3 and 3B a
        // further pass; otherwise 2, 3A, 3B, 4A, 4B and no passes.
        if (bCategoriesFirst) {
            for (int iCat = 0; iCat < nCats; ++iCat) {
                const int iPass = static_cast<int>(m_passFirst.size());
                m_passFirst.push_back(m_steps.size());
                m_passTable.push_back(iTable);
                for (UINT n = nRow + 1; n <= nLast; ++n)
                    visit(n, iCat, iPass, iCat > 0 && n == nRow + 1);
            }
        } else {
            for (UINT n = nRow + 1; n <= nLast; ++n)
                for (int iCat = 0; iCat < nCats; ++iCat)
                    visit(n, iCat, -1, false);
        }
        nRow = nLast + 1;
    }
    Finish();
}

void CBuildRows::Finish()
{
    m_items.assign(m_steps.size(), 0);
    m_nNumbered = 0;
    const size_t nUnset = static_cast<size_t>(-1);
    m_rowFirst.assign(m_nRows + 1, nUnset);
    // Walking backwards leaves each row at its earliest visit; the end row maps to StepCount.
    for (size_t i = m_steps.size(); i-- > 0;)
        m_rowFirst[m_steps[i].nRow] = i;
    m_rowFirst[m_nRows] = m_steps.size();
    // A row no visit reaches (a table without categories) starts where the
    // next one does.
    for (UINT n = m_nRows; n-- > 0;)
        if (m_rowFirst[n] == nUnset)
            m_rowFirst[n] = m_rowFirst[n + 1];
}

void CBuildRows::SetItems(size_t iStep, UINT nItems)
{
    // An index past the walk is ignored. After starts were numbered to visit 9, setting visit 5
    // lowers m_nNumbered to 5, so starts 6 to 9 are recomputed when next asked.
    if (iStep >= m_items.size())
        return;
    m_items[iStep] = nItems;
    // The starts up to this visit's own still hold.
    m_nNumbered = std::min(m_nNumbered, iStep);
}

UINT CBuildRows::ItemStart(size_t iStep) const
{
    // The first pass asks for each visit's start right after it counted the
    // visits before: numbering on from the last start that holds keeps that linear.
    if (m_starts.size() != m_items.size() + 1) {
        // A size that no longer matches, after a new Expand or on first use, rebuilds the cache
        // from zero.
        m_starts.assign(m_items.size() + 1, 0);
        m_nNumbered = 0;
    }
    const size_t iEnd = std::min(iStep, m_items.size());
    // Prefix sums: items 2, 0, 3 give starts 0, 2, 2, 5; any index from 3 up is clamped and
    // returns the total 5.
    for (; m_nNumbered < iEnd; ++m_nNumbered)
        m_starts[m_nNumbered + 1] = m_starts[m_nNumbered] + m_items[m_nNumbered];
    return m_starts[iEnd];
}

UINT CBuildRows::ItemCount() const
{
    return ItemStart(m_steps.size());
}

std::vector<UINT> CBuildRows::StartTable() const
{
    std::vector<UINT> table;
    table.reserve(m_nRows + 1 + m_passFirst.size());
    for (UINT n = 0; n <= m_nRows; ++n)
        table.push_back(ItemStart(m_rowFirst[n]));
    for (size_t iPass = 0; iPass < m_passFirst.size(); ++iPass) {
        const Table& t = m_tables[static_cast<size_t>(m_passTable[iPass])];
        // A table's passes are pushed together, so a pass whose table differs from the one before
        // is its table's first. With five rows and the example table, entry 2 becomes REDIRECT + 0
        // and entries 6 and 7 hold the two passes' starts.
        if (iPass == 0 || m_passTable[iPass - 1] != m_passTable[iPass])
            table[t.nRow] = REDIRECT + static_cast<UINT>(iPass);
        table.push_back(ItemStart(m_passFirst[iPass]));
    }
    return table;
}

size_t CBuildRows::PassEndStep(size_t iStep) const
{
    const CBuildStep& step = m_steps[iStep];
    if (step.iPass >= 0) {
        const Table& t = m_tables[static_cast<size_t>(m_rowTable[step.nRow])];
        // The pass's first visit plus its covered-row count is the visit after its last; in the
        // example the passes end at visits 3 and 5.
        return m_passFirst[static_cast<size_t>(step.iPass)] + (t.nLast - t.nRow);
    }
    // Rows run category by category: the row's pass for this category ends
    // with the visit itself.
    return iStep + 1;
}

size_t CBuildRows::TargetStep(size_t iStep, UINT nTarget) const
{
    nTarget = std::min(nTarget, m_nRows);
    const CBuildStep& step = m_steps[iStep];
    if (step.iPass >= 0) {
        const Table& t = m_tables[static_cast<size_t>(m_rowTable[step.nRow])];
        const size_t iPassFirst = m_passFirst[static_cast<size_t>(step.iPass)];
        if (nTarget > t.nRow && nTarget <= t.nLast)
            return iPassFirst + (nTarget - t.nRow - 1);
        if (nTarget == t.nLast + 1)
            return PassEndStep(iStep);
        if (nTarget == t.nRow)
            return iPassFirst;
    }
    return m_rowFirst[nTarget];
}

int CBuildRows::Distance(size_t iStep, size_t iTarget) const
{
    // Both starts widen to long long before subtracting, so a backward branch comes out negative.
    return static_cast<int>(static_cast<long long>(ItemStart(iTarget)) - ItemStart(iStep));
}

int CBuildRows::ClampedBranch(size_t iStep, long long llTarget, UINT nLastRow) const
{
    const long long llLimit = std::min<long long>(static_cast<long long>(nLastRow) + 1, m_nRows);
    // Targets stay between row 0 and the row after nLastRow, never beyond the end row; with
    // nLastRow 5 and more rows than that, a target of 9 becomes 6.
    llTarget = std::clamp<long long>(llTarget, 0, std::min<long long>(llLimit, m_nRows));
    return Distance(iStep, TargetStep(iStep, static_cast<UINT>(llTarget)));
}

int CBuildRows::BranchIC(size_t iStep, int nCount) const
{
    return BranchIC(iStep, nCount, m_nRows);
}

int CBuildRows::BranchIC(size_t iStep, int nCount, UINT nLastRow) const
{
    if (iStep >= m_steps.size())
        return 1;
    // nCount 0 targets the next row; from row 10, LoopBackCount(3) = -4 targets row 7. A step past
    // the walk gives 1.
    return ClampedBranch(iStep, static_cast<long long>(m_steps[iStep].nRow) + nCount + 1, nLastRow);
}

int CBuildRows::BranchIC(size_t iStep, const QString& strMarker, const QMap<QString, UINT>& markers) const
{
    return BranchIC(iStep, strMarker, markers, m_nRows);
}

int CBuildRows::BranchIC(
    size_t iStep, const QString& strMarker, const QMap<QString, UINT>& markers, UINT nLastRow) const
{
    if (iStep >= m_steps.size())
        return 1;
    const QString strName = strMarker.trimmed().toUpper();
    if (strName == NextCat()) {
        size_t iEnd = PassEndStep(iStep);
        const size_t iLimit = m_rowFirst[std::min<UINT>(nLastRow + 1, m_nRows)];
        // In the preview forms a pass end beyond the row after nLastRow is pulled back to that
        // row's first visit.
        if (iEnd < m_steps.size() && m_steps[iEnd].nRow > nLastRow + 1)
            iEnd = iLimit;
        return Distance(iStep, iEnd);
    }
    const auto it = markers.constFind(strName);
    if (it == markers.constEnd())
        return 1;
    return ClampedBranch(iStep, it.value(), nLastRow);
}

int CBuildRows::CategoryDistance(size_t iStep) const
{
    if (iStep >= m_steps.size() || !m_steps[iStep].InTable())
        return -1;
    const Table& t = m_tables[static_cast<size_t>(m_rowTable[m_steps[iStep].nRow])];
    // For the example table, a visit of row 3 is 4 + 1 - 3 = 2 rows from the pass end; the table
    // row's own visit has category -1 and gives -1.
    return static_cast<int>(t.nLast + 1 - m_steps[iStep].nRow);
}

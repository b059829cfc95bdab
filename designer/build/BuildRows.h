// CBuildRows: the row walk both control-file builds share, with table expansion, item numbering and branch
// distances.
#pragma once

#include "platform/Types.h"

#include <QChar>
#include <QMap>
#include <QString>

#include <cstddef>
#include <vector>

class CApplItems;
class CExpr;
class CVarDict;
class CVekDoc;

// One visit of a row in the walk. A row outside tables is visited once; a row
// inside a table once per table category.
struct CBuildStep
{
    UINT nRow = 0;
    UINT nKind = 0; // the row type (ITEM_*)
    int iCategory = -1; // index of the table category, -1 outside tables
    QChar chCategory; // the category's code ("&C")
    int iTableRow = -1; // the table's own row, -1 outside tables
    // Index of the category pass's redirection entry in a categories-first
    // table; -1 elsewhere.
    int iPass = -1;
    // The first visit of a further category pass of a categories-first table:
    // where a format the table holds is written again.
    bool bFurtherPass = false;

    bool InTable() const { return iCategory >= 0; }
    // Offset of the category's variable from the table's combined entry, and
    // the shift CExpr::TableCat takes.
    int CategoryOffset() const { return iCategory + 1; }
};

// A row as the walk needs it; the document form reads these from the rows.
struct CBuildRowInfo
{
    UINT nKind = 0;
    // Tables only: the last row the table covers (its own row when it covers
    // none), its arrangement word and its category codes.
    UINT nTableLast = 0;
    WORD wSequence = 0;
    QString strCategories;
};

// The expanded walk over a specification's rows. The first pass of a build
// tells it how many items each visit produced (SetItems, in walk order); the
// second pass then asks for branch distances.
//
// Item-start table: one entry per row and for the end row (the first item of
// the row's first visit) and one redirection entry per category pass of a
// categories-first table (the first item of that pass). A table's row holds
// REDIRECT + i, where redirection entry i (counted from the first redirection
// entry) belongs to the table's first pass.
//
// Branch targets: a target row inside the current categories-first pass is
// taken in that pass, the row after such a table is the end of the current
// pass, the table's own row is the start of the current pass; every other
// target is the first visit of its row.
class CBuildRows
{
public:
    static constexpr UINT REDIRECT = 0x70000000;
    // The marker that names the end of the current category pass.
    static const QString& NextCat();

    // All rows of the table run for one category before the next category
    // when exactly one of the two arrangement bits is set.
    static bool CategoriesFirst(WORD wSequence);
    // Every "&C" (any case) replaced by the category code; the text unchanged
    // outside tables.
    static QString ReplaceCat(const QString& strText, QChar chCategory);
    // The count a loop back of n elements passes to BranchIC.
    static int LoopBackCount(UINT n) { return -static_cast<int>(n) - 1; }
    // Whether an element applies to the table category (always outside tables).
    static bool AppliesToCategory(const CApplItems& appl, QChar chCategory);
    // Whether an element applies to a build: 3 CAPI, 4 ACASI, 21 either paper
    // questionnaire; and to the step's category.
    static bool AppliesTo(const CApplItems& appl, UINT nBuildMode, const CBuildStep& step);

    // Binds an element's expression to the specification's dictionary as
    // validation does: each name's dictionary index, and on the variable
    // tokens the text and table-category marks. False when a name is missing.
    static bool ResolveExpr(CExpr& expr, const CVarDict& dict);
    // Per row, the dictionary index of the variable its data or automatic
    // element defines (a table's combined entry inside tables), -1 for none.
    // Validation keeps this map in the dictionary, not in the records.
    static std::vector<int> RowVariables(const CVarDict& dict, UINT nRows);

    // Expands the rows of the document (every row but the end row). False when
    // a table's record cannot be read; pnBadRow then names it.
    bool Expand(CVekDoc& doc, UINT* pnBadRow = nullptr);
    // Expands rows given directly (every row but the end row).
    void Expand(const std::vector<CBuildRowInfo>& rows);

    const std::vector<CBuildStep>& Steps() const { return m_steps; }
    size_t StepCount() const { return m_steps.size(); }
    const CBuildStep& Step(size_t iStep) const { return m_steps[iStep]; }
    // The number of rows the walk covers, the end row not counted.
    UINT RowCount() const { return m_nRows; }

    // ---- numbering (first pass) ----
    // The number of items visit iStep produces; visits not set produce none.
    void SetItems(size_t iStep, UINT nItems);
    // The first item of a visit (items numbered from 0 in walk order).
    UINT ItemStart(size_t iStep) const;
    UINT ItemCount() const;
    // The item-start table described above.
    std::vector<UINT> StartTable() const;

    // ---- branch distances (second pass) ----
    // Items from the visit's first item to the first item of row + n + 1; a
    // loop back passes LoopBackCount.
    int BranchIC(size_t iStep, int nCount) const;
    // Items to the marker's row (markers: upper-case name -> row); NEXTCAT is
    // the end of the current category pass. An unknown marker gives 1.
    int BranchIC(size_t iStep, const QString& strMarker, const QMap<QString, UINT>& markers) const;
    // The preview's forms: every target is clamped to the row after nLastRow.
    int BranchIC(size_t iStep, int nCount, UINT nLastRow) const;
    int BranchIC(
        size_t iStep, const QString& strMarker, const QMap<QString, UINT>& markers, UINT nLastRow) const;
    // Rows from the visit's row to the end of its category pass; -1 outside
    // tables.
    int CategoryDistance(size_t iStep) const;

private:
    struct Table
    {
        UINT nRow = 0;
        UINT nLast = 0;
        bool bCategoriesFirst = false;
    };

    void Clear();
    void Finish();
    // The visit whose first item a branch from iStep to nTarget lands on; the
    // walk's end (StepCount) after the last visit.
    size_t TargetStep(size_t iStep, UINT nTarget) const;
    // The visit after the end of iStep's category pass.
    size_t PassEndStep(size_t iStep) const;
    int Distance(size_t iStep, size_t iTarget) const;
    int ClampedBranch(size_t iStep, long long llTarget, UINT nLastRow) const;

    std::vector<CBuildStep> m_steps;
    std::vector<UINT> m_items; // per visit
    mutable std::vector<UINT> m_starts; // per visit, plus the end
    mutable size_t m_nNumbered = 0; // m_starts[0 .. m_nNumbered] hold
    std::vector<size_t> m_rowFirst; // per row, plus the end row
    std::vector<Table> m_tables;
    std::vector<int> m_rowTable; // per row: index into m_tables of the table it lies in, -1
    std::vector<size_t> m_passFirst; // per redirection entry: its first visit
    std::vector<int> m_passTable; // per redirection entry: its table's index
    UINT m_nRows = 0;
};

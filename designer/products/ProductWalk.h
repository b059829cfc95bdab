// CProductWalk: the element pass the products share: table repetition, element labels, variables by element
// and branch targets.
#pragma once

#include "designer/products/CodebookHelper.h"
#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CElementItems;
class CPropItems;
class CTableItems;
class CVekDoc;

// One visit of an element: its row and, inside a table, the category
// (1-based; 0 outside tables) with that category's letter and texts.
struct CProductVisit
{
    UINT nRow = 0;
    UINT nCategory = 0;
    UINT nTableRow = 0; // the table's row when nCategory > 0
    QChar chLetter = QLatin1Char(' ');
    QString strText; // &TXT
    QString strAlt; // &ALT
    QString strLabel; // &LBL
};

// Which kinds a product shows (for the skip-target walk).
struct CProductKinds
{
    bool bSkips = true;
    bool bEdits = true;
    bool bInfo = true;
    bool bSections = true;
};

// Where a branch ends up, in words a product writes.
struct CBranchTarget
{
    enum Kind { End, Data, Label, Auto, NextCategory, None };
    Kind eKind = None;
    UINT nRow = 0; // the element the target resolves to (End: the end row)
    QString strName; // item identifier, label or variable name
};

class CProductWalk
{
public:
    explicit CProductWalk(CVekDoc& doc, DWORD dwLCID);

    // The first pass: labels of the skip, edit, information and section
    // elements (per category for table skips), the visits in order, the
    // variables of each element. False when a record did not read
    // (FailedRow says which).
    bool Prepare();
    UINT FailedRow() const { return m_nFailedRow; }

    const std::vector<CProductVisit>& Visits() const { return m_visits; }
    // The label of a skip, edit, information or section element; for a table
    // skip the label of the category.
    QString Label(UINT nRow, UINT nCategory = 0) const;
    // Every label the codebook's question column holds, with the punctuation
    // that follows it.
    QStringList ColumnTexts() const;
    // The dictionary indexes of an element's variables: for a table element
    // the category's variable (nCategory > 0); the combined one otherwise.
    int VarIndex(UINT nRow, UINT nCategory) const;
    // The element's record, as read by Prepare (null for rows without one).
    CElementItems* Items(UINT nRow) const;
    UINT EndRow() const;
    // The row range [first, last] of the table at nTableRow.
    UINT TableLast(UINT nTableRow) const;

    // The element a branch (mode, count, marker) from the visit reaches; a
    // backward count or marker gives a row at or before the element.
    CBranchTarget Target(const CProductVisit& visit, int iMode, int nCount, const QString& strMarker,
        const CProductKinds& kinds) const;
    // What a count skip passes over: variable names, and the labels of the
    // kinds shown.
    QStringList SkippedNames(const CProductVisit& visit, UINT nTarget, const CProductKinds& kinds) const;
    // Whether an element is written for a category (applicability to the
    // paper, interview and web products, and to the category letter).
    bool Applies(UINT nRow, QChar chLetter) const;

private:
    CBranchTarget ShownAt(UINT nRow, UINT nCategory, const CProductKinds& kinds) const;
    // The first visit of the row in the category; -1 when there is none.
    int VisitIndex(UINT nRow, UINT nCategory) const;

    CVekDoc& m_doc;
    DWORD m_dwLCID;
    UINT m_nFailedRow = 0;
    std::vector<std::unique_ptr<CElementItems>> m_items; // by row
    std::vector<CProductVisit> m_visits;
    // Row and category (row in the high half) -> the first visit, so a skip finds its place at once.
    std::unordered_map<std::uint64_t, int> m_visitAt;
    std::map<UINT, QStringList> m_labels; // row -> one label, or one per category
    std::map<UINT, std::vector<int>> m_vars; // row -> combined var, then one per category
};

// A standard text in the document's current translations, or its default text
// when none are read.
QString StdText(CVekDoc& doc, UINT nId);
// The RTF information group of a product in language dwLCID, "{\info...}": the
// title and author of the specification's properties, written through escape,
// and the language's script version.
QString ProductInfoGroup(
    CVekDoc& doc, DWORD dwLCID, const CPropItems& props, QString (*escape)(const QString&));
// Reads the document's translations for the language a product is built in;
// false, with message 273 in strError, when there are none.
bool ReadProductTranslations(CVekDoc& doc, DWORD dwLCID, QString& strError);

// A question's plain text with its speech markup removed and the visit's label,
// text, alternate text and category letter put in for &LBL, &TXT, &ALT and &C.
QString SubstVisit(const CProductVisit& visit, const QString& strText);

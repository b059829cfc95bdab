// The bookkeeping the codebook and the other products share: skip sections, branch targets, table skip
// labels, the column widths and the check-all variable length.
#pragma once

#include "platform/Types.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One open skip: the elements from m_nFirst up to (not including) m_nTarget
// are skipped. Type 0 writes the skip code, 1 the alternate skip code.
class CSkipSection
{
public:
    UINT m_nFirst = 0;
    UINT m_nTarget = 0;
    UINT m_nSkipType = 0;
    bool m_bReplace = true;
};

// The skip sections open while the elements are passed in order.
class CCodebookHelper
{
public:
    // Marks, in a row entry of a build, a table skip whose name takes the
    // category letter.
    static constexpr DWORD m_dwAddSuffixFlag = 0x80000000;

    // Opens a section from the element after nSkip to nTarget. A skip to
    // itself, and any target not after the skip, opens nothing: a backward
    // jump skips no element.
    void SetSkip(UINT nSkip, UINT nTarget, UINT nType, bool bReplace);
    // Closes the sections that no longer cover nElem; true while one is open.
    bool CheckSkipStatus(UINT nElem);
    // -1 no section open, 2 both types open, 0 a type-0 one, else 1.
    int GetSkipType() const;
    // Whether an open section replaces values already entered.
    bool ReplaceValues() const;
    bool InSkip() const { return m_bInSkip; }
    void Clear()
    {
        m_sections.clear();
        m_bInSkip = false;
    }
    const std::vector<std::unique_ptr<CSkipSection>>& Sections() const { return m_sections; }

    UINT m_nCharSet = 0;

private:
    std::vector<std::unique_ptr<CSkipSection>> m_sections;
    bool m_bInSkip = false;
};

// The element a relative skip of nCount elements reaches from nElem: past
// the skip element itself for a forward count.
UINT BranchQx(UINT nElem, int nCount);
// The element a marker maps to (names compared in upper case); -1 when the
// map lacks it. MARKER_NEXTCAT_INDEX stands for the next category of the
// enclosing table.
long long BranchQx(const QMap<QString, UINT>& markers, const QString& strMarker);

// The stored length of a check-all variable (and of a check-each card): two
// digits for more than 9 items, or more than 6 with a special code.
UINT CheckAllLength(UINT nItems, bool bAnySpecial);

// The labels of a skip inside a table, one per category. strName holds "&C"
// (bPerCategory): each category puts its letter there. Otherwise the first
// category keeps the name and category k reads "Skip-%u" with the name's
// number (from its sixth character on) plus (k - 1) x nNumbered.
QStringList TableSkipLabels(
    const QString& strName, bool bPerCategory, const QString& strLetters, UINT nNumbered);

// The question-number column: the widest label capped at 1,440 twips, then
// rounded up to whole 90ths with a 90-twip margin.
UINT QuestionColumnWidth(int nWidest);

// The three widths of a codebook's columns.
struct CCodebookColumns
{
    static constexpr UINT TEXT_WIDTH = 10080;
    UINT Q = 0; // question number
    UINT V = 0; // variable name: 14 "M"s of the document font
    UINT C = 0; // codes: min(half the text width, Q + 3V)
    static CCodebookColumns Make(UINT nQuestion, UINT nVariable);
};

// The style sheet of the codebook: Normal and its five styles, closed.
QString CodebookStyleSheet(const CCodebookColumns& cols, bool bRightToLeft);
// The control words of style n (1 Question ... 5 Notes) as a paragraph uses them.
QString CodebookStyleWords(int nStyle, const CCodebookColumns& cols, bool bRightToLeft);

class CVekVar;
// Gives a built variable the if-skipped choice of its data element (the
// SKIPPED_ bits), which the variable's skip value follows.
void ApplySkipChoice(CVekVar& var, WORD wSkipped);
class CDataItems;
// The one code the element's if-skipped choice gives its variable: the
// minimum, the maximum or a special code; -1 for none or a choice of several.
LONG SkipCodeOf(const CDataItems& data, CVekVar& var);

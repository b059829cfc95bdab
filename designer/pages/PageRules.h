// The decisions of the element pages, kept apart from their widgets: how a page's choices map to the
// stored words of a record (edit-check modes, the style word, if-skipped flags, table sequence) and the
// checks a page makes on its own (image and link names, shared variables, applicability).
#pragma once

#include "designer/pages/Validators.h"
#include "designer/settings/StyleWord.h"
#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class CVarDict;

// The element kind the new-element dialog's choice stands for.
inline UINT NewTypeKind(int iIndex)
{
    return static_cast<UINT>(iIndex + 1);
}

// ---- branching lists ----
// The skip element's "Branch to" list has no "Next element": its index is one
// less than the shared list's.
int SkipComboFromBranch(int iBranchMode, UINT nBranchCount);
void SkipBranchFromCombo(int iIndex, int& iBranchMode, UINT& nBranchCount);

// ---- edit check ----
enum EditProcess : int {
    EDIT_NONE = 0,
    EDIT_RECONCILE = 1,
    EDIT_LOOP_BACK = 2,
    EDIT_LAUNCH = 3,
    EDIT_LINK = 4,
};
// "1 element" ... "5 elements", "Marker...".
inline constexpr int EDIT_NUMBER_MARKER = 5;

struct EditChoice
{
    int iProcess = EDIT_NONE;
    int iNumber = 0; // index in the number list (meaningful for processes 1 and 2)
    bool operator==(const EditChoice&) const = default;
};
// The stored branch mode word and count as the page shows them.
EditChoice EditChoiceFromMode(int iMode, UINT nCount);
// What the page stores for a choice.
void EditModeFromChoice(const EditChoice& choice, int& iMode, UINT& nCount);
inline bool EditNumberEnabled(int iProcess)
{
    return iProcess == EDIT_RECONCILE || iProcess == EDIT_LOOP_BACK;
}
inline bool EditMarkerRequired(const EditChoice& c)
{
    return EditNumberEnabled(c.iProcess) && c.iNumber == EDIT_NUMBER_MARKER;
}
inline bool EditLaunchEnabled(int iProcess)
{
    return iProcess == EDIT_LAUNCH;
}
// The linked file or URL: an http or https address without \ * ? " < > | or
// ";", or a file name (back-slashes and slashes separate folders) that stays
// under the linked-documents folder: no "..", no root, no drive.
CDdvError CheckEditLink(QString& strText);
// A launched control file name: none of \ / : * ? " < > | (3091).
CDdvError CheckControlFileName(QString& strText);
// Which launch field a browsed control file fills: 0 CAPI (".mur"), 1 A-CASI
// (".elm"), -1 none.
int LaunchFieldForFile(const QString& strFile);
// Shared variables: at most ten.
inline constexpr int MAX_SHARED = 10;
CDdvError CheckSharedCount(int nChecked);
// Whether a variable of an earlier element is offered for sharing.
bool OffersSharedVariable(
    const QString& strName, bool bInTable, bool bTableCategory, const QStringList& idVars);

// ---- style word: designer/settings/StyleWord.h ----

// ---- if skipped ----
inline constexpr int SKIPPED_CATEGORIES = 6;
inline WORD SkippedBit(int i)
{
    return static_cast<WORD>(0x0100 << i);
}
// Rebuilds the flags from the checked categories; blank[i] says category i's
// condition is empty. Bits outside the six categories and 0x8000 are kept.
// 281 focus 0 when none is checked; 282 focus on the last blank condition
// when more than one checked category has none.
CDdvError PackSkipped(const std::array<bool, SKIPPED_CATEGORIES>& checked,
    const std::array<bool, SKIPPED_CATEGORIES>& blank, WORD& wFlags);

// ---- image ----
CDdvError CheckImageName(QString& strText);
// The placement word: CAPI/ACASI choice in bits 0-3, web choice in bits 8-11.
inline int ImageCapiPlacement(int iPlacement)
{
    return iPlacement & 0xF;
}
inline int ImageWebPlacement(int iPlacement)
{
    return (iPlacement >> 8) & 0xF;
}
inline int ImagePlacement(int iCapi, int iWeb, int iOld)
{
    return (iOld & ~0x0F0F) | (iCapi & 0xF) | ((iWeb & 0xF) << 8);
}

// ---- table ----
WORD TableSequence(bool bElementPerColumn, bool bColumnFirst);
CDdvError CheckTableCategories(size_t nCategories);

// ---- applicability ----
// 281 with the focus on "Men" (0) or on the first mode (2).
CDdvError CheckApplicability(bool bMen, bool bWomen, const std::array<bool, 6>& modes);

// ---- automatic variable ----
inline bool AutoMissingEnabled(int iKind)
{
    return iKind == 7;
}
inline bool AutoExprEnabled(int iKind)
{
    return iKind == 7 || iKind == 8 || iKind == 10 || iKind == 11;
}
inline bool AutoStringEnabled(int iKind)
{
    return iKind == 6;
}

// ---- calculations ----
// "To:" shows nothing for "up to the top".
QString CalcMaxText(LONG lTo);

// ---- report fonts ----
// "Arial 10 pt  ( b i )".
QString FontDescription(const QString& strFace, UINT nPoints, bool bBold, bool bItalic, bool bUnderline);

// ---- question number ----
// The question number text the data page shows: the one validation gave the
// element's variable; empty before validation or without a variable.
QString QuestionNumberText(const CVarDict* pDict, int iVarIndex);

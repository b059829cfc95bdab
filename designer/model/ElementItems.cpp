// Element records: the branching choices shared by data, skip and edit-check elements.
#include "designer/model/ElementItems.h"

int ComboFromBranch(int iBranchMode, UINT nBranchCount)
{
    if (iBranchMode == BRANCH_NEXT)
        return 0;
    if (iBranchMode == BRANCH_MARKER)
        return BRANCH_LIST_MARKER;
    return static_cast<int>(nBranchCount);
}

void BranchFromCombo(int iIndex, int& iBranchMode, UINT& nBranchCount)
{
    if (iIndex == 0) {
        iBranchMode = BRANCH_NEXT;
    } else if (iIndex == BRANCH_LIST_MARKER) {
        iBranchMode = BRANCH_MARKER;
    } else if (iIndex > 0 && iIndex < BRANCH_LIST_MARKER) {
        iBranchMode = BRANCH_SKIP;
        nBranchCount = static_cast<UINT>(iIndex);
    }
}

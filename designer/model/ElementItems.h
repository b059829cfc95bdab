// Element records of a specification's rows and the branching choices they share.
#pragma once

#include "platform/Types.h"

// Branch modes of the branching triple (data, skip and edit-check elements).
enum BranchMode : int {
    BRANCH_NEXT = 0, // the next element
    BRANCH_SKIP = 1, // skip the branch count of elements
    BRANCH_MARKER = 2, // go to the named marker
};

// The "Branch to" list: index 0 "Next element", 1-5 "Skip 1 element" ...
// "Skip 5 elements", 6 "Marker...".
inline constexpr int BRANCH_LIST_MARKER = 6;

// The list index a branching triple selects: 0 for the next element, 6 for a
// marker, else the count (as stored, so the list shows what the file holds).
int ComboFromBranch(int iBranchMode, UINT nBranchCount);
// The branch mode and count a list index selects. The count changes only for a
// skip; an index outside the list changes nothing.
void BranchFromCombo(int iIndex, int& iBranchMode, UINT& nBranchCount);

// ItemKind, the kinds of a specification's elements: the row type of the row directory and the kind in an
// element record's lead word.
#pragma once

#include "platform/Types.h"

enum ItemKind : WORD {
    ItemKindData = 1,
    ItemKindInfo = 2,
    ItemKindSkip = 3,
    ItemKindEdit = 4,
    ItemKindMarker = 5,
    ItemKindSection = 6,
    ItemKindFormat = 7,
    ItemKindTable = 8,
    ItemKindAuto = 9,
    ItemKindComment = 10,
    ItemKindReport = 11,
};

// SpanUnitsInUse: the units a time span is entered in, in unit order, with their missing allowance.
#pragma once

#include "platform/Types.h"

#include <vector>

class CRespSpanItems;

struct CSpanUnitInUse
{
    int iUnit = 0; // SpanUnit: years, months, weeks, days, hours, minutes, seconds
    bool bMissing = false; // the unit may be left empty
    UINT nMissingCode = 0; // the value an empty unit takes
    char chSuffix = 'Y'; // the suffix of its sub-variable
};

// The record keeps weeks apart from the other six units, so its switch array
// cannot be indexed by unit: this gives the units in use in unit order.
// Minutes take the suffix "N" when months are in use too.
std::vector<CSpanUnitInUse> SpanUnitsInUse(const CRespSpanItems& span);

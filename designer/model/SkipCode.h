// The code a question's variable stores when the interview or data entry jumps over it.
#pragma once

#include "platform/Types.h"

class CDataItems;
class CVekVar;

// The one code the element's if-skipped choice gives its variable: the
// minimum, the maximum or a special code; -1 for none or a choice of several.
// The variable must already hold the element's value management (its range).
LONG ElementSkipCode(const CDataItems& data, CVekVar& var);

// Gives a built variable the skip codes its data records and its products
// document: the element's skip code for both kinds of skip, since the
// documentation names no other code for a skip that fills with the alternate.
void SetSkipCodes(const CDataItems& data, CVekVar& var);

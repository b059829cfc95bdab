// The code that the preview's response values and log give a special answer.
#pragma once

#include "platform/Types.h"

#include <optional>

class CVekValue;
class CVekVar;

// The code of a don't-know, refused, not-applicable or skipped value as its
// variable defines it: the code the variable's list designates for that
// special, or the skip code of that kind. Where the variable defines none,
// the code the value was stored with, except that a skip stored without a
// code (a negative one) has none. Any other value has none either.
std::optional<LONG> SpecialCodeOf(const CVekVar& var, const CVekValue& value);

// The entry program's form as its engine sees it, for the author tests that key a built file: one field per
// part of a question, the last part's field running the checks that choose where the form goes on.
#pragma once

#include "dataentry/tests/KetTestSupport.h"

namespace authortest {

using EntryForm = kettest::PartsForm;

} // namespace authortest

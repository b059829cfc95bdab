// The texts of the codebook and the skip report by the numeric ids their messages use.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace prodstr {
// The text of id; empty for an id the table lacks.
QString Get(UINT nId);
} // namespace prodstr

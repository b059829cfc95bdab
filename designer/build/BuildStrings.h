// The texts of validation and the control-file builds by the numeric ids their messages use.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace buildstr {
// The text of a message id; empty for an id the table lacks.
QString Get(UINT nId);
} // namespace buildstr

// The stored placement of a top-level window, taken from the window.
#pragma once

#include "platform/Profile.h"

class QWidget;

namespace platform {

// Show command (1 normal, 2 minimised, 3 maximised), no minimised or maximised
// position (-1), and the normal rectangle, which a maximised or minimised window
// returns to; flags 0.
WindowPlacement PlacementOf(const QWidget& window);

} // namespace platform

// platform::keyboard::LoadLayout, the hook that would load and activate the keyboard layout of a locale.
#pragma once

#include "platform/Types.h"

namespace platform::keyboard {

// Loads and activates the keyboard layout of a locale ("%08X" of the LCID).
// There is no portable way for a program to switch the desktop's keyboard
// layout, so this does nothing and returns false; the person chooses the
// layout in the desktop's own switcher.
bool LoadLayout(DWORD lcid);

} // namespace platform::keyboard

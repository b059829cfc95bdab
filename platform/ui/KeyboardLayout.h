// platform::keyboard::LoadLayout, which makes the keyboard of a locale the one the person types with.
#pragma once

#include "platform/Types.h"

namespace platform::keyboard {

// Activates the keyboard of a locale (the low word of an LCID): the IBus
// engine of a language written with an input method, else the configured
// keyboard group of its layout (platform::im::ActivateLanguage). False when
// the desktop offers neither or has no keyboard for the locale.
bool LoadLayout(DWORD lcid);

} // namespace platform::keyboard

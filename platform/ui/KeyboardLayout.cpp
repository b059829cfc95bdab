// The keyboard-layout hook: a no-op on this platform.
#include "platform/ui/KeyboardLayout.h"

namespace platform::keyboard {

bool LoadLayout(DWORD lcid)
{
    (void)lcid;
    return false;
}

} // namespace platform::keyboard

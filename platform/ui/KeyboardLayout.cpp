// The keyboard-layout hook, over the desktop's input methods.
#include "platform/ui/KeyboardLayout.h"

#include "platform/ui/InputMethod.h"

namespace platform::keyboard {

bool LoadLayout(DWORD lcid)
{
    return platform::im::ActivateLanguage(lcid & 0xFFFF);
}

} // namespace platform::keyboard

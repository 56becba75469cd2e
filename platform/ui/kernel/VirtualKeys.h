#pragma once
// Windows' virtual-key codes of the toolkit's keys, and the keyboard state the Parts ask for.

#include "WindowMessages.h"

/// Bit 15 set while the key is down (VK_SHIFT, VK_CONTROL, VK_MENU and the mouse buttons).
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);

namespace vtui {

/// The virtual-key code of a toolkit key code; 0 for a key Windows has no code for.
UINT VirtualKeyFromToolkitKey(int key);
/// The modifiers (MK_SHIFT, MK_CONTROL, and 0x20 for Alt) of the key event being handled;
/// -1 hands GetKeyState back to the toolkit's own state.
void SetKeyEventModifiers(int modifiers);

}  // namespace vtui

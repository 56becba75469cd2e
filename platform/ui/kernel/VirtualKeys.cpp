/*
 * Answers keyboard-state queries and maps toolkit key codes to Windows virtual-key codes.
 * GetKeyState reads the modifiers of the key event in hand when SetKeyEventModifiers has set them
 * on this thread, and the toolkit's live state otherwise. Mouse buttons always come from the
 * toolkit.
 */
#include "VirtualKeys.h"

#include <QGuiApplication>

namespace {

// -1 means no event modifiers are set. Being thread_local, a value set on one thread never changes
// another thread's answers.
thread_local int t_eventModifiers = -1;
// Alt's bit in the modifier mask sits above MK_SHIFT, MK_CONTROL and MK_MBUTTON, so it clashes
// with none of them.
constexpr int kAlt = 0x20;

int CurrentModifiers() {
  if (t_eventModifiers >= 0) return t_eventModifiers;
  const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
  return ((m & Qt::ShiftModifier) ? MK_SHIFT : 0) | ((m & Qt::ControlModifier) ? MK_CONTROL : 0) |
         ((m & Qt::AltModifier) ? kAlt : 0);
}

}  // namespace

// Only the six keys of the switch can read as down; every other code reports up. Bit 15 makes the
// short negative, so a held VK_SHIFT tests both as < 0 and as & 0x8000.
short GetKeyState(int virtualKey) {
  bool down = false;
  const int m = CurrentModifiers();
  switch (virtualKey) {
    case VK_SHIFT:
      down = m & MK_SHIFT;
      break;
    case VK_CONTROL:
      down = m & MK_CONTROL;
      break;
    case VK_MENU:
      down = m & kAlt;
      break;
    case VK_LBUTTON:
      down = QGuiApplication::mouseButtons() & Qt::LeftButton;
      break;
    case VK_RBUTTON:
      down = QGuiApplication::mouseButtons() & Qt::RightButton;
      break;
    case VK_MBUTTON:
      down = QGuiApplication::mouseButtons() & Qt::MiddleButton;
      break;
    default:
      break;
  }
  return down ? static_cast<short>(0x8000) : 0;
}

// There is no separate asynchronous state: it gives exactly GetKeyState's answer, event modifiers
// included.
short GetAsyncKeyState(int virtualKey) {
  return GetKeyState(virtualKey);
}

namespace vtui {

void SetKeyEventModifiers(int modifiers) {
  t_eventModifiers = modifiers;
}

UINT VirtualKeyFromToolkitKey(int key) {
  // Toolkit letters, digits and F1 to F24 run in unbroken ranges, as the virtual keys do. For
  // example, Key_F5 gives VK_F1 + 4 = 0x74.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab, and is reported as VK_TAB with Shift held.
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_CapsLock:
      return VK_CAPITAL;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Help:
      return VK_HELP;
    case Qt::Key_Asterisk:
      return VK_MULTIPLY;
    case Qt::Key_Plus:
      return VK_ADD;
    case Qt::Key_Minus:
      return VK_SUBTRACT;
    case Qt::Key_Slash:
      return VK_DIVIDE;
    case Qt::Key_NumLock:
      return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
      return VK_SCROLL;
    // The punctuation keys of a US keyboard, as Windows numbers them.
    case Qt::Key_Semicolon:
    // The shifted and unshifted characters of a key share its code: Semicolon and Colon both give
    // 0xBA.
    case Qt::Key_Colon:
      return 0xBA;
    case Qt::Key_Equal:
      return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return 0xBC;
    case Qt::Key_Underscore:
      return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return 0xBE;
    case Qt::Key_Question:
      return 0xBF;
    default:
      return 0;
  }
}

}  // namespace vtui

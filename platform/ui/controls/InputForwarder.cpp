/*
 * Translates between the toolkit's key codes and Windows key values for the forwarding widgets.
 * CharacterOfKey decides which WM_CHAR code, if any, a toolkit key press sends.
 * ToolkitKeyOfVirtualKey goes the other way: it picks the toolkit key used to build a press when a
 * WM_KEYDOWN arrives with no toolkit event behind it.
 */
#include "InputForwarder.h"

namespace vtui {

UINT CharacterOfKey(const QKeyEvent& event) {
  const int key = event.key();
  if (event.modifiers() & Qt::ControlModifier) {
    // Ctrl+letter types its control character (Ctrl+V is 0x16), as TranslateMessage gives.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>(key - Qt::Key_A + 1);
    // Ctrl with anything but a letter types nothing.
    return 0;
  }
  switch (key) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Delete:
      // Delete types nothing: it reaches the widget as its key press through VK_DELETE.
      return 0;
    default:
      break;
  }
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  const char16_t c = text.at(0).unicode();
  // Control codes below 0x20 and DEL (0x7F) give no character.
  return c >= 0x20 && c != 0x7F ? c : 0;
}

int ToolkitKeyOfVirtualKey(UINT key) {
  switch (key) {
    case VK_LEFT:
      return Qt::Key_Left;
    case VK_RIGHT:
      return Qt::Key_Right;
    case VK_UP:
      return Qt::Key_Up;
    case VK_DOWN:
      return Qt::Key_Down;
    case VK_HOME:
      return Qt::Key_Home;
    case VK_END:
      return Qt::Key_End;
    case VK_PRIOR:
      return Qt::Key_PageUp;
    case VK_NEXT:
      return Qt::Key_PageDown;
    case VK_DELETE:
      return Qt::Key_Delete;
    case VK_INSERT:
      return Qt::Key_Insert;
    case VK_SPACE:
      return Qt::Key_Space;
    case VK_F4:
      return Qt::Key_F4;
    default:
      // Any other key gives 0, and no press is made.
      return 0;
  }
}

}  // namespace vtui

#pragma once
// Message boxes of the framework and the system's beep. MessageBoxA (MessageSink.h) shows a
// box as a window when the program has a window on a display, and otherwise writes one line
// to standard error and answers the default button.

#include "MessageSink.h"

/// A box with the application's name as caption; its result (IDOK, IDYES ...).
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
/// The same with string promptId of the resource module.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxA(owner, text, caption, type);
}
/// The desktop's beep when there is a window system; TRUE.
BOOL MessageBeep(UINT type);

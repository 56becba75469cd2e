#pragma once
// The window calls of the playback class, for a source that includes the media interfaces:
// their header and the window layer's GDI types both declare the bitmap header types, so
// such a source cannot see CWnd itself.

#include "WinTypes.h"

class CWnd;

namespace kitplayback {

/// The window's handle; null for no window object or one without a window.
HWND WindowHandle(CWnd* window);
/// Sends the message when the window object has a window; 0 otherwise.
intptr_t SendIfWindow(CWnd* window, UINT message, uintptr_t wParam, intptr_t lParam);
/// The style of a video window inside its owner: WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN.
DWORD ChildWindowStyle();
/// The module the program's strings come from (a language module, or the program).
HINSTANCE ResourceModule();

}  // namespace kitplayback

/*
 * Thin wrappers for a handle, a sent message, the child video window style and the resource
 * module. A null or windowless CWnd yields a null handle or a 0 result instead of a call.
 */
#include "PlaybackWindowCalls.h"

#include "CWinApp.h"
#include "CWnd.h"

namespace kitplayback {

HWND WindowHandle(CWnd* window) { return window ? window->GetSafeHwnd() : nullptr; }

intptr_t SendIfWindow(CWnd* window, UINT message, uintptr_t wParam, intptr_t lParam) {
  if (!window || !window->GetSafeHwnd()) return 0;
  return window->SendMessage(message, wParam, lParam);
}

DWORD ChildWindowStyle() { return WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; }

HINSTANCE ResourceModule() { return AfxGetResourceHandle(); }

}  // namespace kitplayback

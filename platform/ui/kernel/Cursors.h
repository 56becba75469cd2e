#pragma once
// Cursors: the system's standard shapes, set for the window under the mouse.

#include "WindowMessages.h"

// Standard cursors, as LoadCursor(nullptr, IDC_...) takes them.
#define IDC_ARROW reinterpret_cast<LPCSTR>(32512)
#define IDC_IBEAM reinterpret_cast<LPCSTR>(32513)
#define IDC_WAIT reinterpret_cast<LPCSTR>(32514)
#define IDC_CROSS reinterpret_cast<LPCSTR>(32515)
#define IDC_UPARROW reinterpret_cast<LPCSTR>(32516)
#define IDC_SIZENWSE reinterpret_cast<LPCSTR>(32642)
#define IDC_SIZENESW reinterpret_cast<LPCSTR>(32643)
#define IDC_SIZEWE reinterpret_cast<LPCSTR>(32644)
#define IDC_SIZENS reinterpret_cast<LPCSTR>(32645)
#define IDC_SIZEALL reinterpret_cast<LPCSTR>(32646)
#define IDC_NO reinterpret_cast<LPCSTR>(32648)
#define IDC_HAND reinterpret_cast<LPCSTR>(32649)
#define IDC_APPSTARTING reinterpret_cast<LPCSTR>(32650)
#define IDC_HELP reinterpret_cast<LPCSTR>(32651)

/// A standard cursor (module null); null for a module's own cursor, which modules do not carry.
HCURSOR LoadCursor(HINSTANCE module, LPCSTR name);
/// Makes cursor the one shown over the window under the mouse (and the capture's); the
/// previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
/// The standard cursor's IDC_ number, 0 for none.
UINT CursorShapeId(HCURSOR cursor);

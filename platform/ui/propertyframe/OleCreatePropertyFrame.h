#pragma once
// The object model's property frame: the pages of one or more objects in a modal frame.

#include "PropertyPageInterfaces.h"

/// Shows the pages (classes created through the object model) of the objects in a modal frame
/// titled "<caption> Properties" at (x, y) of owner, and returns when it is closed: S_OK after
/// OK or Cancel. E_POINTER for missing arrays, E_INVALIDARG without pages, E_FAIL without a
/// window system (no application, no display); a page that cannot be created or refuses the
/// objects fails the call with its code before anything is shown.
HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objectCount,
                               IUnknown** objects, ULONG pageCount, const CLSID* pages, LCID locale,
                               DWORD reserved, LPVOID reservedPointer);

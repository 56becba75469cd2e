#pragma once
// Bitmap resources: a module's packed DIB turned into a bitmap the DC draws.

#include <memory>

#include "GdiTypes.h"
#include "Surface.h"

/// The bitmap resource name of the module (null: the program) as a bitmap no wrapper owns
/// (DeleteObject, or a CBitmap's Attach, frees it); null when missing or unreadable.
HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name);

namespace vtui {

/// The pixels of a packed DIB block of size bytes (1, 4, 8, 24 or 32 bits, bottom-up or
/// top-down); null when the block is not a whole DIB.
std::shared_ptr<Surface> SurfaceFromPackedDib(const void* block, size_t size);

}  // namespace vtui

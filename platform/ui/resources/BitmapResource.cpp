/*
 * Turns a packed device-independent bitmap (header, palette, rows) into a surface. The header and
 * the block size are checked first, and the rows are then drawn through a device context.
 * LoadBitmap wraps the surface of a bitmap resource in a bitmap handle.
 */
#include "BitmapResource.h"

#include <cstring>

#include "CBitmap.h"
#include "CDC.h"
#include "ModuleResources.h"

namespace vtui {

std::shared_ptr<Surface> SurfaceFromPackedDib(const void* block, size_t size) {
  if (!block || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, block, sizeof h);
  const int bits = h.biBitCount;
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 32768 ||
      h.biHeight > 32768 || h.biHeight < -32768 || h.biCompression != BI_RGB ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return nullptr;
  // Palette size: for 8 bits with biClrUsed 0 it is 256 entries, while 24 and 32 bits carry none.
  const size_t colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (size_t{1} << bits)) : 0;
  if (colours > 256) return nullptr;
  // A negative height is accepted, and only its magnitude sizes the surface.
  const size_t height = static_cast<size_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  // Rows are padded to 4 bytes: width 10 at 4 bits is 40 bits, which rounds up to 64, giving a
  // stride of 8.
  const size_t stride = ((static_cast<size_t>(h.biWidth) * bits + 31) / 32) * 4;
  const size_t offset = h.biSize + 4 * colours;
  // Dividing the remaining bytes by the stride, rather than multiplying stride by height, checks
  // that all rows fit without overflowing.
  if (offset > size || (size - offset) / stride < height) return nullptr;
  auto surface = std::make_shared<Surface>();
  surface->width = h.biWidth;
  surface->height = static_cast<int>(height);
  surface->pixels.assign(static_cast<size_t>(h.biWidth) * height, 0);
  CDC dc;
  if (!dc.AttachSurface(surface)) return nullptr;
  const auto* info = static_cast<const BITMAPINFO*>(block);
  const auto* rows = static_cast<const BYTE*>(block) + offset;
  dc.SetDIBitsToDevice(0, 0, static_cast<DWORD>(h.biWidth), static_cast<DWORD>(height), 0, 0, 0,
                       static_cast<UINT>(height), rows, info, DIB_RGB_COLORS);
  return surface;
}

}  // namespace vtui

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) {
  HRSRC found = FindResourceA(module, name, RT_BITMAP);
  if (!found) return nullptr;
  auto surface =
      vtui::SurfaceFromPackedDib(LockResource(LoadResource(module, found)), SizeofResource(module, found));
  if (!surface) return nullptr;
  CBitmap bitmap;
  if (!bitmap.CreateFromSurface(surface)) return nullptr;
  return static_cast<HBITMAP>(bitmap.Detach());
}

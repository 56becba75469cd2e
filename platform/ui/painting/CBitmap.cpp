/*
 * Makes bitmaps as shared Surfaces holding one 32-bit word per pixel in 0x00RRGGBB order, wrapped
 * in a GdiObjectData the CBitmap attaches. Monochrome bitmaps record 1 bit per pixel but still
 * keep a full word per pixel, black or white. CreateBitmap turns GDI rows of 1, 16, 24 or 32 bits
 * into that form, and GetBitmap reports sizes from the recorded depth.
 */
#include "CBitmap.h"

#include <limits>

#include "CDC.h"
#include "GdiObjectData.h"

namespace {

// Bitmaps are held whole in memory: a side beyond this is refused rather than allocated.
constexpr int kMaxSide = 1 << 15;

bool MakeSurface(CBitmap& bitmap, int width, int height, int bitsPerPixel) {
  // A zero side passes and gives an empty pixel vector, which CreateFromSurface accepts since its
  // size is 0 times the other side.
  if (bitmap.GetSafeHandle() != nullptr || width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
    return false;
  auto surface = std::make_shared<vtui::Surface>();
  surface->width = width;
  surface->height = height;
  surface->bitsPerPixel = bitsPerPixel;
  surface->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return bitmap.CreateFromSurface(surface) != FALSE;
}

}  // namespace

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  int bits = 32;
  // Monochrome only when the DC reports 1 bit per pixel; a null DC gives colour.
  if (dc != nullptr && dc->GetDeviceCaps(BITSPIXEL) == 1) bits = 1;
  return MakeSurface(*this, width, height, bits) ? TRUE : FALSE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
    return FALSE;
  if (!MakeSurface(*this, width, height, bitsPerPixel == 1 ? 1 : 32)) return FALSE;
  if (bits == nullptr) return TRUE;
  vtui::Surface& surface = *m_hObject->surface;
  const auto* data = static_cast<const BYTE*>(bits);
  // Device-dependent rows are padded to 16 bits.
  const size_t stride = ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
  for (int y = 0; y < height; ++y) {
    const BYTE* row = data + stride * static_cast<size_t>(y);
    uint32_t* out = surface.Row(y);
    for (int x = 0; x < width; ++x) {
      switch (bitsPerPixel) {
        case 1:
          // The leftmost pixel is the byte's top bit; a set bit is white, a clear one black.
          out[x] = ((row[x / 8] >> (7 - x % 8)) & 1) != 0 ? 0xFFFFFFu : 0u;
          break;
        case 16: {
          const unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
          const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
          // Five bits per channel, the top bit of the word ignored; each channel widens to 8 bits
          // by repeating its top 3 bits, so 31 becomes 255 and 16 becomes 132.
          out[x] = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
          break;
        }
        case 24:
          // Bytes come blue, green, red; the fourth byte of a 32-bit pixel below is ignored.
          out[x] = (static_cast<uint32_t>(row[x * 3 + 2]) << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
          break;
        default:
          out[x] = (static_cast<uint32_t>(row[x * 4 + 2]) << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
          break;
      }
    }
  }
  return TRUE;
}

BOOL CBitmap::CreateFromSurface(std::shared_ptr<vtui::Surface> surface) {
  // Pixels must number exactly width times height.
  if (m_hObject != nullptr || surface == nullptr ||
      surface->pixels.size() != static_cast<size_t>(surface->width) * static_cast<size_t>(surface->height))
    return FALSE;
  auto* data = new vtui::GdiObjectData;
  data->kind = vtui::GdiKind::Bitmap;
  data->surface = std::move(surface);
  return Attach(data);
}

int CBitmap::GetBitmap(BITMAP* record) const {
  if (m_hObject == nullptr || m_hObject->surface == nullptr || record == nullptr) return 0;
  const vtui::Surface& surface = *m_hObject->surface;
  record->bmType = 0;
  record->bmWidth = surface.width;
  record->bmHeight = surface.height;
  record->bmPlanes = 1;
  record->bmBitsPixel = static_cast<WORD>(surface.bitsPerPixel);
  // Padded to 16 bits from the recorded depth, as CreateBitmap reads rows, so a monochrome bitmap
  // reports its 1-bit row size.
  record->bmWidthBytes = ((surface.width * surface.bitsPerPixel + 15) / 16) * 2;
  record->bmBits = nullptr;
  return static_cast<int>(sizeof(BITMAP));
}

std::shared_ptr<vtui::Surface> CBitmap::GetSurface() const {
  // The caller shares the pixels with the bitmap; null when none is attached.
  return m_hObject == nullptr ? nullptr : m_hObject->surface;
}

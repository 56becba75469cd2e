/*
 * Holds equally sized images cut from bitmaps, each with a per-pixel transparency flag, and draws
 * them into a device context pixel by pixel. Create must come first: it fixes the image size and
 * whether masks are kept, and Add and Draw work to that size. Add slices a bitmap's surface into
 * strips one image wide. Draw leaves masked pixels untouched or paints them in the background
 * colour.
 */
#include "CImageList.h"

#include "CBitmap.h"
#include "CDC.h"

BOOL CImageList::Create(int width, int height, UINT flags, int initial, int) {
  // A second Create fails until DeleteImageList resets m_created; initial only reserves room and
  // adds no images.
  if (m_created || width <= 0 || height <= 0) return FALSE;
  m_created = true;
  // Only this flag lets Add mark pixels transparent; without ILC_MASK no pixel is masked, even one
  // that matches the mask colour.
  m_masked = flags & ILC_MASK;
  m_width = width;
  m_height = height;
  m_images.reserve(static_cast<size_t>(std::max(initial, 0)));
  return TRUE;
}

// Drops every image and allows Create again; the old size stays until that Create.
BOOL CImageList::DeleteImageList() {
  if (!m_created) return FALSE;
  m_created = false;
  m_images.clear();
  return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF maskColour) {
  if (!m_created || !bitmap) return -1;
  const auto surface = bitmap->GetSurface();
  // The bitmap must hold at least one whole image, so a narrower or shorter surface gives -1 and
  // adds nothing.
  if (!surface || surface->width < m_width || surface->height < m_height) return -1;
  // Surfaces hold 0x00RRGGBB; the mask colour is a COLORREF.
  const uint32_t masked = (static_cast<uint32_t>(GetRValue(maskColour)) << 16) |
                          (static_cast<uint32_t>(GetGValue(maskColour)) << 8) | GetBValue(maskColour);
  const int first = GetImageCount();
  // Cuts whole strips only: with width 16 and a 50-pixel-wide surface, images start at 0, 16 and
  // 32, and the last 2 columns are dropped. Rows below m_height are never read.
  for (int left = 0; left + m_width <= surface->width; left += m_width) {
    Image image;
    image.pixels.width = m_width;
    image.pixels.height = m_height;
    image.pixels.pixels.resize(static_cast<size_t>(m_width) * m_height);
    image.transparent.resize(image.pixels.pixels.size());
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) {
        const uint32_t p = surface->Row(y)[left + x];
        const size_t at = static_cast<size_t>(y) * m_width + x;
        image.pixels.pixels[at] = p;
        image.transparent[at] = m_masked && p == masked;
      }
    m_images.push_back(std::move(image));
  }
  // The index of the first new image: with 3 images already held and 3 added, this is 3.
  return first;
}

COLORREF CImageList::SetBkColor(COLORREF colour) {
  const COLORREF previous = m_background;
  m_background = colour;
  return previous;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT style) {
  if (!dc || index < 0 || index >= GetImageCount()) return FALSE;
  const Image& image = m_images[static_cast<size_t>(index)];
  // Masked pixels get the background only when ILD_TRANSPARENT is absent and a colour other than
  // CLR_NONE is set; otherwise they are skipped.
  const bool fillMasked = !(style & ILD_TRANSPARENT) && m_background != CLR_NONE;
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) {
      const size_t at = static_cast<size_t>(y) * m_width + x;
      if (image.transparent[at]) {
        if (fillMasked) dc->SetPixel(point.x + x, point.y + y, m_background);
        continue;
      }
      const uint32_t p = image.pixels.pixels[at];
      // Turns the surface's 0x00RRGGBB back into a COLORREF.
      dc->SetPixel(point.x + x, point.y + y, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
  return TRUE;
}

bool CImageList::GetImage(int index, vtui::Surface* pixels, std::vector<bool>* mask) const {
  if (index < 0 || index >= GetImageCount()) return false;
  if (pixels) *pixels = m_images[static_cast<size_t>(index)].pixels;
  if (mask) *mask = m_images[static_cast<size_t>(index)].transparent;
  return true;
}

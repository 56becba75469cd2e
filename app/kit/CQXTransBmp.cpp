/*
 * Draws a bitmap with one colour transparent. It builds a one-bit mask for that colour, then
 * combines the image, the mask and the target's own pixels in an offscreen bitmap before copying
 * the result back. BuildMask runs lazily on the first draw after SetTransparentColor deleted the
 * mask.
 */
#include "CQXTransBmp.h"

int CQXTransBmp::GetWidth() const {
  BITMAP record{};
  // 0 when the object holds no bitmap, because GetBitmap fails.
  return GetBitmap(&record) != 0 ? record.bmWidth : 0;
}

int CQXTransBmp::GetHeight() const {
  BITMAP record{};
  return GetBitmap(&record) != 0 ? record.bmHeight : 0;
}

void CQXTransBmp::SetTransparentColor(COLORREF colour) {
  if (colour == m_TransparentColour) return;
  m_TransparentColour = colour;
  m_Mask.DeleteObject();  // the mask was made for the old colour
}

void CQXTransBmp::BuildMask(CDC* dc) {
  const int width = GetWidth(), height = GetHeight();
  // One plane with one bit per pixel: a monochrome mask of the image's size.
  m_Mask.CreateBitmap(width, height, 1, 1, nullptr);
  CDC image, mask;
  image.CreateCompatibleDC(dc);
  mask.CreateCompatibleDC(dc);
  CBitmap* oldImage = image.SelectObject(this);
  CBitmap* oldMask = mask.SelectObject(&m_Mask);
  // Pixels of the source's background colour become 1 in the monochrome mask.
  image.SetBkColor(m_TransparentColour);
  mask.BitBlt(0, 0, width, height, &image, 0, 0, SRCCOPY);
  mask.SelectObject(oldMask);
  image.SelectObject(oldImage);
}

void CQXTransBmp::DrawTransparent(CDC* dc, int x, int y) {
  if (dc == nullptr || GetSafeHandle() == nullptr) return;
  const int width = GetWidth(), height = GetHeight();
  // The mask is made once and reused until the transparent colour changes.
  if (m_Mask.GetSafeHandle() == nullptr) BuildMask(dc);
  CDC image, mask, off;
  image.CreateCompatibleDC(dc);
  mask.CreateCompatibleDC(dc);
  off.CreateCompatibleDC(dc);
  CBitmap offBitmap;
  // The offscreen bitmap matches the target's planes and bits per pixel so the target's pixels
  // copy into it unchanged.
  offBitmap.CreateBitmap(width, height, static_cast<UINT>(dc->GetDeviceCaps(PLANES)),
                         static_cast<UINT>(dc->GetDeviceCaps(BITSPIXEL)), nullptr);
  CBitmap* oldImage = image.SelectObject(this);
  CBitmap* oldMask = mask.SelectObject(&m_Mask);
  CBitmap* oldOff = off.SelectObject(&offBitmap);
  // The target area under the bitmap is copied first, so the three raster operations mix it with
  // the image off screen.
  off.BitBlt(0, 0, width, height, dc, x, y, SRCCOPY);
  // Mask 1 bits arrive as white: (D ^ S) & white ^ S = D; 0 bits as black: S.
  off.SetBkColor(RGB(255, 255, 255));
  off.BitBlt(0, 0, width, height, &image, 0, 0, SRCINVERT);
  off.BitBlt(0, 0, width, height, &mask, 0, 0, SRCAND);
  off.BitBlt(0, 0, width, height, &image, 0, 0, SRCINVERT);
  // Only the finished result reaches dc, so the intermediate XOR states are never visible.
  dc->BitBlt(x, y, width, height, &off, 0, 0, SRCCOPY);
  // The previous bitmaps are put back before the DCs are destroyed.
  off.SelectObject(oldOff);
  mask.SelectObject(oldMask);
  image.SelectObject(oldImage);
}

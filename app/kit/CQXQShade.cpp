/*
 * Paints a two-colour linear gradient into a rectangle by drawing it once into a cached bitmap of
 * that rectangle's size and copying the bitmap on later paints of the same size. Paint chooses
 * between a solid fill (equal colours, or a colour depth below 16) and the gradient. Build
 * recomputes the cache only when the width or height differs from the cached one. The colour
 * setters drop the cache, so the next Paint rebuilds it.
 */
#include "CQXQShade.h"

#include <algorithm>
#include <cstdlib>

#include "FillRectSolid.h"

namespace {

// Bits per pixel times planes of the display; 8 when no display DC can be created, which makes
// every Paint a solid fill.
int ScreenColourDepth() {
  CDC screen;
  if (!screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr)) return 8;
  return screen.GetDeviceCaps(BITSPIXEL) * screen.GetDeviceCaps(PLANES);
}

}  // namespace

CQXQShade::CQXQShade(COLORREF start, COLORREF end)
    : m_ColourDepth(ScreenColourDepth()), m_StartColour(start), m_EndColour(end) {}

void CQXQShade::DropCache() {
  m_Cached.DeleteObject();
  m_CachedWidth = 0;
  m_CachedHeight = 0;
}

void CQXQShade::SetStartColor(COLORREF colour) {
  if (colour == m_StartColour) return;
  m_StartColour = colour;
  DropCache();
}

void CQXQShade::SetEndColor(COLORREF colour) {
  if (colour == m_EndColour) return;
  m_EndColour = colour;
  DropCache();
}

void CQXQShade::Paint(CDC* dc, int left, int top, int right, int bottom) {
  if (dc == nullptr || right <= left || bottom <= top) return;
  // A solid fill also drops the cache, so the next gradient paint always rebuilds instead of
  // copying old bands.
  if (m_StartColour == m_EndColour || m_ColourDepth < 16) {
    DropCache();
    FillRectSolid(dc, left, top, right, bottom, m_StartColour);
    return;
  }
  const int width = right - left, height = bottom - top;
  // The cache is keyed on size only.
  if (width != m_CachedWidth || height != m_CachedHeight) Build(dc, width, height);
  CDC source;
  source.CreateCompatibleDC(dc);
  CBitmap* previous = source.SelectObject(&m_Cached);
  // The cached size equals the requested size here, so the copy covers exactly the rectangle.
  dc->BitBlt(left, top, m_CachedWidth, m_CachedHeight, &source, 0, 0, SRCCOPY);
  source.SelectObject(previous);
}

void CQXQShade::Build(CDC* dc, int width, int height) {
  m_CachedWidth = width;
  m_CachedHeight = height;
  m_Cached.DeleteObject();
  m_Cached.CreateCompatibleBitmap(dc, width, height);
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* previous = memory.SelectObject(&m_Cached);
  // Channels are the COLORREF's bytes 0, 1 and 2: red, green, blue.
  int difference[3];
  // steps is the largest per-channel difference, at least 1, so between neighbouring bands no
  // channel changes by more than about one level.
  int steps = 1;
  for (int channel = 0; channel < 3; ++channel) {
    const int start = static_cast<int>((m_StartColour >> (8 * channel)) & 0xFF);
    const int end = static_cast<int>((m_EndColour >> (8 * channel)) & 0xFF);
    difference[channel] = end - start;
    steps = std::max(steps, std::abs(difference[channel]));
  }
  // Example: red 0 to 255 over a height of 510 gives steps 255 and band 2.0, so band i covers rows
  // 2i to 2i+2 with red i.
  const float band = static_cast<float>(m_Horizontal ? width : height) / static_cast<float>(steps);
  float increment[3];
  for (int channel = 0; channel < 3; ++channel)
    increment[channel] = static_cast<float>(difference[channel]) / static_cast<float>(steps);
  // The loop runs steps + 1 times, so the last band holds the end colour (up to truncation) and
  // starts at the far edge.
  for (int i = 0; i <= steps; ++i) {
    const int a = static_cast<int>(static_cast<float>(i) * band);
    const int b = static_cast<int>(static_cast<float>(i + 1) * band);
    COLORREF colour = 0;
    for (int channel = 0; channel < 3; ++channel) {
      const float start = static_cast<float>((m_StartColour >> (8 * channel)) & 0xFF);
      // Each value is the start plus i increments, truncated; the & 0xFF keeps it inside its byte
      // of the COLORREF.
      const int value = static_cast<int>(start + static_cast<float>(i) * increment[channel]);
      colour |= static_cast<COLORREF>(value & 0xFF) << (8 * channel);
    }
    // The band spans the whole other dimension plus one pixel.
    if (m_Horizontal) FillRectSolid(&memory, a, 0, b, height + 1, colour);
    else FillRectSolid(&memory, 0, a, width + 1, b, colour);
  }
  // The bitmap is deselected so it can be selected into the DC that Paint creates.
  memory.SelectObject(previous);
}

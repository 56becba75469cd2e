/*
 * Implements a device context that draws into in-memory pixel surfaces. A CDC either has a Surface
 * attached directly or, as a memory DC, draws into the surface of a selected bitmap, and Pixels
 * prefers the attached one. The selected brush, pen and font handles, the colours, background
 * mode, current position, viewport origin and one rectangular clip live in members that SaveDC
 * pushes onto a stack and RestoreDC pops. Drawing calls map logical coordinates through the
 * viewport origin, clip against Bounds (the surface narrowed to the clip) and write 0x00RRGGBB
 * pixels, reducing colours to black or white on 1-bit surfaces. Block transfers funnel into
 * StretchBlt, most shapes into FillSolidRect, and text into DrawTextImpl or ExtTextOut, which
 * measure and draw through GdiText; selection and saving fail until CreateCompatibleDC, CreateDC
 * or AttachSurface has created the DC.
 */
#include "CDC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "GdiObjectData.h"
#include "GdiText.h"
#include "SystemMetrics.h"

using vtui::GdiKind;
using vtui::Surface;

// One SaveDC snapshot of all the state RestoreDC puts back, including the attached surface and the
// selected bitmap, brush, pen and font handles; handles and the palette pointer are stored as they
// are, not as copies of the objects.
struct CDC::SavedState {
  std::shared_ptr<Surface> attached;
  HGDIOBJ bitmap, brush, pen, font;
  CPalette* palette;
  COLORREF textColour, bkColour;
  int bkMode;
  POINT position, viewportOrg;
  bool clipped;
  RECT clip;
};

namespace {

// All three 8-bit channels of a surface pixel set; also used as the mask that clears the top byte
// after bitwise operations such as ~d.
constexpr uint32_t kWhite = 0xFFFFFFu;

/// COLORREF (0x00BBGGRR) to a surface pixel (0x00RRGGBB).
uint32_t Swap(COLORREF colour) {
  // Exchanges the low and high bytes and keeps the middle one, so the same function converts both
  // ways (ToColour reuses it); pure red as COLORREF 0x000000FF becomes 0x00FF0000.
  return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
COLORREF ToColour(uint32_t pixel) { return Swap(pixel); }

/// The nearer of black and white, for colours drawn onto a monochrome surface.
uint32_t Nearest(uint32_t pixel) {
  // Sums the three channels (0 to 765) and picks white from half upward: (200, 200, 0) sums to 400
  // and turns white, (100, 100, 100) sums to 300 and turns black.
  return ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) >= 384 ? kWhite : 0u;
}

/// A ternary raster operation on 24 bits at once: the minterms of the code's truth table.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  // Common codes are answered by one bitwise expression; every other code falls through to the
  // general minterm sum, which gives the same results for these codes.
  switch (code) {
    case 0xCC: return s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0x55: return ~d & kWhite;
    case 0x00: return 0;
    case 0xFF: return kWhite;
    default: break;
  }
  uint32_t result = 0;
  // Bit i of the code is the output for pattern bit (i & 4), source bit (i & 2) and destination
  // bit (i & 1); each set bit ORs in the pixel bits where p, s and d take those values. Example:
  // 0x88 sets bits 3 (p=0, s=1, d=1) and 7 (p=1, s=1, d=1), whose union is s & d.
  for (int i = 0; i < 8; ++i) {
    if (((code >> i) & 1) == 0) continue;
    const uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    result |= term;
  }
  // The negated inputs set the top byte, so the sum is masked back to 24 bits.
  return result & kWhite;
}

// An operation reads the source when its output changes with the source bit: shifting by 2 lines
// up each truth-table entry with s=1 against the same entry with s=0. Example: 0xF0 gives (0x3C &
// 0x33) = 0x30 and (0xF0 & 0x33) = 0x30, equal, so no source is needed.
bool RopNeedsSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
// The same test for the pattern bit, comparing the four entries with p=1 to the four with p=0;
// 0xCC gives 0xC on both sides, so a plain copy needs no brush.
bool RopNeedsPattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

/// A bit field scaled to 8 bits by repeating its bits, as 5-5-5 pixels are widened.
uint32_t Widen(uint32_t value, int bits) {
  // A zero-width field reads as 0; fields of 8 bits or more keep their top 8 bits.
  if (bits <= 0) return 0;
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  uint32_t out = 0;
  int filled = 0;
  // Repeats the value until at least 8 bits are filled, then keeps the top 8, so a field's maximum
  // maps to 0xFF. With 5 bits, 0x1F becomes 0x3FF over 10 bits and 0xFF after the shift; 0x10
  // becomes 0x210 and then 0x84.
  while (filled < 8) {
    out = (out << bits) | value;
    filled += bits;
  }
  return (out >> (filled - 8)) & 0xFF;
}

// One colour channel of a bit-field pixel: the mask's lowest set bit gives the shift and the run
// of set bits above it the width, so 0x03E0 gives shift 5 and 5 bits. A zero mask leaves both at
// 0, and Take then returns 0.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Field(uint32_t m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1) == 0) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1) != 0) ++bits;
  }
  uint32_t Take(uint32_t v) const { return Widen((v & mask) >> shift, bits); }
};

}  // namespace

CDC::CDC() = default;

// Releases the DC's own bitmap and state through DeleteDC, which returns at once for a DC that was
// never created.
CDC::~CDC() { DeleteDC(); }

// The source DC argument is ignored, so every memory DC starts the same way; fails when this
// object already holds a DC.
BOOL CDC::CreateCompatibleDC(CDC* /*dc*/) {
  if (m_created) return FALSE;
  m_created = true;
  // Only memory DCs accept a bitmap in SelectObject.
  m_memory = true;
  // A new memory DC holds a 1x1 monochrome bitmap of its own until one is selected.
  m_ownBitmap.CreateBitmap(1, 1, 1, 1, nullptr);
  m_bitmap = m_ownBitmap.GetSafeHandle();
  // Stock brush, pen and font are the defaults, so a fresh DC can fill, draw lines and measure
  // text without selecting anything.
  m_brush = GetStockObject(WHITE_BRUSH);
  m_pen = GetStockObject(BLACK_PEN);
  m_font = GetStockObject(SYSTEM_FONT);
  return TRUE;
}

// Only the display driver name is accepted and the other arguments are ignored; no surface comes
// with it, so drawing does nothing until AttachSurface supplies one.
BOOL CDC::CreateDC(const char* driver, const char*, const char*, const void*) {
  if (m_created || driver == nullptr || std::strcmp(driver, "DISPLAY") != 0) return FALSE;
  m_created = true;
  m_brush = GetStockObject(WHITE_BRUSH);
  m_pen = GetStockObject(BLACK_PEN);
  m_font = GetStockObject(SYSTEM_FONT);
  return TRUE;
}

// Returns the object to its uncreated state so it can be created again; the saved-state stack is
// discarded, not restored.
BOOL CDC::DeleteDC() {
  if (!m_created) return FALSE;
  m_ownBitmap.DeleteObject();
  m_saved.clear();
  m_created = false;
  m_memory = false;
  m_attached.reset();
  m_bitmap = m_brush = m_pen = m_font = nullptr;
  m_palette = nullptr;
  m_clipped = false;
  m_viewportOrg = POINT{0, 0};
  m_position = POINT{0, 0};
  return TRUE;
}

// Also creates the DC with stock objects when needed, so a surface can be drawn on without a
// separate create call; once attached it takes precedence over any selected bitmap.
BOOL CDC::AttachSurface(std::shared_ptr<Surface> surface) {
  if (surface == nullptr ||
      surface->pixels.size() != static_cast<size_t>(surface->width) * static_cast<size_t>(surface->height) ||
      surface->width < 0 || surface->height < 0)
    return FALSE;
  if (!m_created) {
    m_created = true;
    m_brush = GetStockObject(WHITE_BRUSH);
    m_pen = GetStockObject(BLACK_PEN);
    m_font = GetStockObject(SYSTEM_FONT);
  }
  m_attached = std::move(surface);
  return TRUE;
}

// The attached surface wins over the selected bitmap's surface; the returned pointer shares
// ownership with the DC.
std::shared_ptr<Surface> CDC::GetSurface() const {
  if (m_attached != nullptr) return m_attached;
  if (m_bitmap != nullptr) return m_bitmap->surface;
  return nullptr;
}

// The handle is this object's own address, and null before the DC is created.
HDC CDC::GetSafeHdc() const { return m_created ? const_cast<CDC*>(this) : nullptr; }

// The same choice as GetSurface without sharing ownership; most drawing calls return early when it
// gives null.
Surface* CDC::Pixels() const {
  if (m_attached != nullptr) return m_attached.get();
  if (m_bitmap != nullptr) return m_bitmap->surface.get();
  return nullptr;
}

// --- Objects ---

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
  // Returns the previously selected handle of that kind, or null when the DC is not created, the
  // handle is null or the object is refused.
  if (!m_created || object == nullptr) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (object->kind) {
    case GdiKind::Bitmap:
      // Bitmaps go only into memory DCs, and only when they carry pixels.
      if (!m_memory || object->surface == nullptr) return nullptr;
      previous = m_bitmap;
      m_bitmap = object;
      break;
    case GdiKind::Brush: previous = m_brush; m_brush = object; break;
    case GdiKind::Pen: previous = m_pen; m_pen = object; break;
    case GdiKind::Font: previous = m_font; m_font = object; break;
    // Palettes are refused here; SelectPalette handles them.
    case GdiKind::Palette: return nullptr;
  }
  return previous;
}

// Maps the previous handle back to its wrapper object, so a caller can reselect it later, as the
// bitmap DrawState does.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (object == nullptr) return nullptr;
  HGDIOBJ previous = SelectObject(object->GetSafeHandle());
  if (previous == nullptr) return nullptr;
  return previous->wrapper;
}

// The typed overloads cast the wrapper back, which relies on each handle kind's wrapper being an
// object of the matching class.
CBitmap* CDC::SelectObject(CBitmap* bitmap) { return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap))); }
CBrush* CDC::SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
CPen* CDC::SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
CFont* CDC::SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }

// Null when the stock object cannot be selected.
CGdiObject* CDC::SelectStockObject(int index) {
  HGDIOBJ previous = SelectObject(GetStockObject(index));
  return previous == nullptr ? nullptr : previous->wrapper;
}

// Only records the pointer; the BOOL argument is ignored.
CPalette* CDC::SelectPalette(CPalette* palette, BOOL) {
  CPalette* previous = m_palette;
  m_palette = palette;
  return previous;
}

CBitmap* CDC::GetCurrentBitmap() const {
  return m_bitmap == nullptr ? nullptr : static_cast<CBitmap*>(m_bitmap->wrapper);
}
CBrush* CDC::GetCurrentBrush() const { return m_brush == nullptr ? nullptr : static_cast<CBrush*>(m_brush->wrapper); }
CPen* CDC::GetCurrentPen() const { return m_pen == nullptr ? nullptr : static_cast<CPen*>(m_pen->wrapper); }
CFont* CDC::GetCurrentFont() const { return m_font == nullptr ? nullptr : static_cast<CFont*>(m_font->wrapper); }

int CDC::GetDeviceCaps(int index) const {
  const Surface* surface = Pixels();
  // A 1-bit surface reports one bit and two colours; any other surface, or none, reports 32 bits
  // and NUMCOLORS of -1.
  const bool mono = surface != nullptr && surface->bitsPerPixel == 1;
  switch (index) {
    case BITSPIXEL: return mono ? 1 : 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    // Resolution comes from an attached surface only; a memory DC drawing into a selected bitmap
    // reports the screen size.
    case HORZRES: return m_attached != nullptr ? m_attached->width : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return m_attached != nullptr ? m_attached->height : GetSystemMetrics(SM_CYSCREEN);
    case NUMCOLORS: return mono ? 2 : -1;
    case RASTERCAPS: return 0;  // no palette device
    default: return 0;
  }
}

// Returns the new stack depth, which is the level to pass to RestoreDC; 0 means the DC is not
// created.
int CDC::SaveDC() {
  if (!m_created) return 0;
  m_saved.push_back(SavedState{m_attached, m_bitmap, m_brush, m_pen, m_font, m_palette, m_textColour, m_bkColour,
                               m_bkMode, m_position, m_viewportOrg, m_clipped, m_clip});
  return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int savedDC) {
  const int count = static_cast<int>(m_saved.size());
  // Negative levels count back from the top: with 3 saved states, -1 means level 3 and -3 level 1;
  // positive levels are absolute.
  const int level = savedDC < 0 ? count + 1 + savedDC : savedDC;
  if (level < 1 || level > count) return FALSE;
  const SavedState state = m_saved[static_cast<size_t>(level - 1)];
  // Restoring level n drops that snapshot and every one above it, so with 3 saved, RestoreDC(2)
  // leaves 1.
  m_saved.resize(static_cast<size_t>(level - 1));
  m_attached = state.attached;
  m_bitmap = state.bitmap;
  m_brush = state.brush;
  m_pen = state.pen;
  m_font = state.font;
  m_palette = state.palette;
  m_textColour = state.textColour;
  m_bkColour = state.bkColour;
  m_bkMode = state.bkMode;
  m_position = state.position;
  m_viewportOrg = state.viewportOrg;
  m_clipped = state.clipped;
  m_clip = state.clip;
  return TRUE;
}

// --- Coordinates and clipping ---

POINT CDC::SetViewportOrg(int x, int y) {
  const POINT previous = m_viewportOrg;
  m_viewportOrg = POINT{x, y};
  return previous;
}

POINT CDC::OffsetViewportOrg(int dx, int dy) { return SetViewportOrg(m_viewportOrg.x + dx, m_viewportOrg.y + dy); }

// The drawable area in device pixels: the surface rectangle, narrowed to the clip when one is set.
// An empty result has right equal to left or bottom equal to top, never inverted, and with no
// surface it has no area.
RECT CDC::Bounds() const {
  const Surface* surface = Pixels();
  RECT bounds{0, 0, 0, 0};
  if (surface != nullptr) bounds = RECT{0, 0, surface->width, surface->height};
  if (m_clipped) {
    bounds.left = std::max(bounds.left, m_clip.left);
    bounds.top = std::max(bounds.top, m_clip.top);
    bounds.right = std::min(bounds.right, m_clip.right);
    bounds.bottom = std::min(bounds.bottom, m_clip.bottom);
  }
  if (bounds.right < bounds.left) bounds.right = bounds.left;
  if (bounds.bottom < bounds.top) bounds.bottom = bounds.top;
  return bounds;
}

// The clip is stored in device coordinates, so later viewport changes do not move it, and each
// call intersects with the current clip, narrowing it until ResetClip or RestoreDC. Returns 1 when
// the result is empty and 2 otherwise.
int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  RECT device{left + m_viewportOrg.x, top + m_viewportOrg.y, right + m_viewportOrg.x, bottom + m_viewportOrg.y};
  if (m_clipped) {
    device.left = std::max(device.left, m_clip.left);
    device.top = std::max(device.top, m_clip.top);
    device.right = std::min(device.right, m_clip.right);
    device.bottom = std::min(device.bottom, m_clip.bottom);
  }
  if (device.right < device.left) device.right = device.left;
  if (device.bottom < device.top) device.bottom = device.top;
  m_clip = device;
  m_clipped = true;
  return (device.left >= device.right || device.top >= device.bottom) ? 1 : 2;
}

void CDC::ResetClip() { m_clipped = false; }

// Gives Bounds back in logical coordinates by subtracting the viewport origin, with the same 1 or
// 2 result as IntersectClipRect.
int CDC::GetClipBox(LPRECT rect) const {
  const RECT bounds = Bounds();
  if (rect != nullptr) {
    *rect = RECT{bounds.left - m_viewportOrg.x, bounds.top - m_viewportOrg.y, bounds.right - m_viewportOrg.x,
                 bounds.bottom - m_viewportOrg.y};
  }
  return (bounds.left >= bounds.right || bounds.top >= bounds.bottom) ? 1 : 2;
}

// Turns a logical rectangle with corners in either order into the clipped device rectangle; 64-bit
// sums keep coordinates near the int limits from wrapping. Returns false and leaves out untouched
// when nothing remains. Example: origin (10, 0) and logical (-20, 0, 5, 5) on a 100x100 surface
// give device (0, 0, 15, 5).
bool CDC::DeviceClipRect(int left, int top, int right, int bottom, RECT* out) const {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const RECT bounds = Bounds();
  const int64_t ox = m_viewportOrg.x, oy = m_viewportOrg.y;
  const int64_t l = std::max<int64_t>(left + ox, bounds.left), t = std::max<int64_t>(top + oy, bounds.top);
  const int64_t r = std::min<int64_t>(right + ox, bounds.right), b = std::min<int64_t>(bottom + oy, bounds.bottom);
  if (l >= r || t >= b) return false;
  *out = RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
  return true;
}

// Converts in place to device coordinates and reports whether that pixel lies inside Bounds; x and
// y stay converted whatever the result.
bool CDC::ToDevice(int& x, int& y) const {
  x += m_viewportOrg.x;
  y += m_viewportOrg.y;
  const RECT bounds = Bounds();
  return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
}

// On a 1-bit surface a colour collapses to black or white with Nearest; otherwise the pixel is the
// channel-swapped colour.
uint32_t CDC::ToPixel(COLORREF colour) const {
  const Surface* surface = Pixels();
  const uint32_t pixel = Swap(colour);
  return surface != nullptr && surface->bitsPerPixel == 1 ? Nearest(pixel) : pixel;
}

// Expects a non-null surface and a rectangle already clipped to Bounds, as DeviceClipRect's
// callers provide; it checks neither.
void CDC::FillDevice(const RECT& device, COLORREF colour) {
  Surface* surface = Pixels();
  const uint32_t pixel = ToPixel(colour);
  for (int y = device.top; y < device.bottom; ++y) std::fill(surface->Row(y) + device.left, surface->Row(y) + device.right, pixel);
}

// Takes device coordinates and drops pixels outside Bounds, so line and mask drawing can plot past
// the edges.
void CDC::PlotDevice(int x, int y, uint32_t pixel) {
  const RECT bounds = Bounds();
  if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom) Pixels()->Row(y)[x] = pixel;
}

// --- Attributes ---

COLORREF CDC::SetTextColor(COLORREF colour) {
  const COLORREF previous = m_textColour;
  // The top byte is cleared so stored colours are plain 0x00BBGGRR values.
  m_textColour = colour & 0xFFFFFF;
  return previous;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
  const COLORREF previous = m_bkColour;
  m_bkColour = colour & 0xFFFFFF;
  return previous;
}

int CDC::SetBkMode(int mode) {
  // Any other mode is refused with 0 and the current mode kept.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  const int previous = m_bkMode;
  m_bkMode = mode;
  return previous;
}

// --- Block transfers ---

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop) {
  // Equal extents on both sides, so StretchBlt takes its unstretched paths.
  return StretchBlt(x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                     int heightSource, DWORD rop) {
  Surface* target = Pixels();
  if (target == nullptr) return FALSE;
  // The operation code sits in bits 16 to 23 of the ROP; the low word is not read.
  const uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  const bool needSource = RopNeedsSource(code);
  const Surface* from = needSource && source != nullptr ? source->Pixels() : nullptr;
  // An operation that reads the source fails without one; after that, zero extents count as
  // success with nothing drawn.
  if (needSource && from == nullptr) return FALSE;
  if (width == 0 || height == 0) return TRUE;
  if (needSource && (widthSource == 0 || heightSource == 0)) return TRUE;
  // Without a source the source extents are forced equal to the destination's, so stretched is
  // false and the loops below never scale.
  if (!needSource) {
    widthSource = width;
    heightSource = height;
  }
  // Mirroring by negative extents is not used; normalise to positive extents.
  if (width < 0) { x += width; width = -width; }
  if (height < 0) { y += height; height = -height; }
  if (widthSource < 0) { xSource += widthSource; widthSource = -widthSource; }
  if (heightSource < 0) { ySource += heightSource; heightSource = -heightSource; }
  RECT device;
  // Nothing visible after clipping is still success.
  if (!DeviceClipRect(x, y, x + width, y + height, &device)) return TRUE;

  const bool targetMono = target->bitsPerPixel == 1;
  // The pattern stays 0 when the operation does not read the brush.
  uint32_t pattern = 0;
  if (RopNeedsPattern(code)) {
    // A hollow brush paints as black, as GDI's null brush does in raster operations.
    pattern = (m_brush == nullptr || m_brush->hollow) ? 0u : ToPixel(m_brush->colour);
  }
  // The colour <-> monochrome rules: a monochrome source's 0 bits take the target's text
  // colour and its 1 bits the target's background colour; a colour source on a monochrome
  // target is 1 where it equals the source's background colour.
  const bool monoToColour = from != nullptr && from->bitsPerPixel == 1 && !targetMono;
  const bool colourToMono = from != nullptr && from->bitsPerPixel != 1 && targetMono;
  // zeroPixel and onePixel are this DC's text and background colours and sourceBackground the
  // source DC's background, all as surface pixels; they matter only for the monochrome
  // conversions.
  const uint32_t zeroPixel = Swap(m_textColour), onePixel = Swap(m_bkColour);
  const uint32_t sourceBackground = source != nullptr ? Swap(source->m_bkColour) : 0;
  // Source and destination origins in device pixels; each destination pixel maps back to the
  // source by its offset from (dx0, dy0).
  const int sx0 = xSource + (source != nullptr ? source->m_viewportOrg.x : 0);
  const int sy0 = ySource + (source != nullptr ? source->m_viewportOrg.y : 0);
  const int dx0 = x + m_viewportOrg.x, dy0 = y + m_viewportOrg.y;
  const bool stretched = widthSource != width || heightSource != height;

  for (int dy = device.top; dy < device.bottom; ++dy) {
    uint32_t* out = target->Row(dy);
    int sy = 0;
    const uint32_t* in = nullptr;
    if (from != nullptr) {
      // Scales the row offset by heightSource / height in 64 bits, rounding down: with height 10
      // and heightSource 5, destination row offset 3 reads source row offset 1. Rows outside the
      // source leave in null.
      sy = sy0 + static_cast<int>(static_cast<int64_t>(dy - dy0) * heightSource / height);
      if (sy >= 0 && sy < from->height) in = from->Row(sy);
    }
    if (code == 0xCC && in != nullptr && !stretched && !monoToColour && !colourToMono) {
      // The common copy: whole runs of one row, the part inside the source only.
      int begin = device.left, end = device.right;
      // shift turns a destination column into a source column, and begin and end keep the source
      // index within 0 to from->width: with sx0 = 5 and dx0 = 0, shift is 5 and columns from
      // from->width - 5 onward are left alone.
      const int shift = sx0 - dx0;
      begin = std::max(begin, -shift);
      end = std::min(end, from->width - shift);
      if (begin < end) std::memcpy(out + begin, in + begin + shift, static_cast<size_t>(end - begin) * 4);
      continue;
    }
    if (in != nullptr && !stretched && !monoToColour && !colourToMono && (code == 0x88 || code == 0x66 || code == 0xEE)) {
      // Masks and inversions of the same size: one operation over the run inside the source.
      const int shift = sx0 - dx0;
      const int begin = std::max<int>(device.left, -shift), end = std::min<int>(device.right, from->width - shift);
      const uint32_t* src = in + shift;
      if (code == 0x88) for (int dx = begin; dx < end; ++dx) out[dx] &= src[dx];
      else if (code == 0x66) for (int dx = begin; dx < end; ++dx) out[dx] ^= src[dx];
      else for (int dx = begin; dx < end; ++dx) out[dx] |= src[dx];
      continue;
    }
    for (int dx = device.left; dx < device.right; ++dx) {
      uint32_t s = 0;
      if (from != nullptr) {
        // Stretched columns scale the same way as rows; unstretched ones are a plain offset.
        const int sx = stretched ? sx0 + static_cast<int>(static_cast<int64_t>(dx - dx0) * widthSource / width)
                                 : sx0 + (dx - dx0);
        // Outside the source nothing is drawn, as GDI clips the source too.
        if (in == nullptr || sx < 0 || sx >= from->width) continue;
        s = in[sx];
        // A nonzero monochrome pixel is a 1 bit and takes the background colour; zero takes the
        // text colour.
        if (monoToColour) s = s != 0 ? onePixel : zeroPixel;
        else if (colourToMono) s = s == sourceBackground ? kWhite : 0u;
      }
      // Without a source, s stays 0 and every clipped pixel goes through the operation.
      out[dx] = Rop3(code, pattern, s, out[dx]);
    }
  }
  return TRUE;
}

// Refuses operations that read a source, then reuses StretchBlt with no source DC.
BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  const uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  if (RopNeedsSource(code)) return FALSE;
  return StretchBlt(x, y, width, height, nullptr, 0, 0, width, height, rop);
}

int CDC::SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int xSource, int ySource, UINT startScan,
                           UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colourUse) {
  Surface* target = Pixels();
  // Only colour tables of RGB entries are accepted.
  if (target == nullptr || bits == nullptr || info == nullptr || colourUse != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int bitCount = header.biBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return 0;
  if (header.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  // Non-positive width, zero height and a height whose negation would overflow are refused; a
  // negative height marks a top-down image.
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return 0;
  if (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32)))
    return 0;
  // Bit-field masks sit at byte 40 of the block: after a 40-byte header, inside a header of 52
  // bytes or more (version 2 to 5). A header between the two has no place for them.
  if (header.biCompression == BI_BITFIELDS && header.biSize != sizeof(BITMAPINFOHEADER) &&
      header.biSize < kMaskedHeaderSize)
    return 0;
  const bool topDown = header.biHeight < 0;
  const int64_t dibWidth = header.biWidth, dibHeight = topDown ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  // Rows are padded to 4 bytes: width 10 at 4 bits takes (40 + 31) / 32 = 2 words, 8 bytes.
  const size_t stride = static_cast<size_t>((dibWidth * bitCount + 31) / 32) * 4;
  // The colour table starts right after the header, at the header's declared size.
  const auto* table = reinterpret_cast<const BYTE*>(info) + header.biSize;
  const BYTE* data = static_cast<const BYTE*>(bits);

  // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8 in the low 24 bits.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (header.biCompression == BI_BITFIELDS)
    std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER), sizeof(masks));
  const Field red(masks[0]), green(masks[1]), blue(masks[2]);
  const bool mono = target->bitsPerPixel == 1;
  // Indices past a short colour table draw black rather than reading beyond the table.
  const uint32_t entries = bitCount <= 8 ? (header.biClrUsed != 0 && header.biClrUsed < (1u << bitCount)
                                               ? header.biClrUsed : (1u << bitCount)) : 0;

  // Rows given: DIB rows [startScan, startScan + scanLines), counted from the bottom for a
  // bottom-up image and from the top for a top-down one.
  int drawn = 0;
  // j walks destination rows from the top; for a bottom-up image the top destination row reads the
  // highest DIB row, ySource + height - 1.
  for (int64_t j = 0; j < static_cast<int64_t>(height); ++j) {
    const int64_t dibRow = topDown ? ySource + j : ySource + static_cast<int64_t>(height) - 1 - j;
    if (dibRow < 0 || dibRow >= dibHeight) continue;
    // Only rows inside the supplied scan band are present in bits, so others are skipped and the
    // row address is taken relative to startScan.
    if (dibRow < static_cast<int64_t>(startScan) || dibRow >= static_cast<int64_t>(startScan) + scanLines) continue;
    const BYTE* row = data + stride * static_cast<size_t>(dibRow - startScan);
    // Rows found in the band count toward the result even when they then fall outside the clip.
    ++drawn;
    const int64_t dy = y + j + m_viewportOrg.y;
    const RECT bounds = Bounds();
    if (dy < bounds.top || dy >= bounds.bottom) continue;
    uint32_t* out = target->Row(static_cast<int>(dy));
    for (int64_t i = 0; i < static_cast<int64_t>(width); ++i) {
      const int64_t sx = xSource + i;
      const int64_t dx = x + i + m_viewportOrg.x;
      if (sx < 0 || sx >= dibWidth || dx < bounds.left || dx >= bounds.right) continue;
      uint32_t pixel = 0;
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          const size_t bitOffset = static_cast<size_t>(sx) * static_cast<size_t>(bitCount);
          // Pixels are packed from the high bits of each byte: at 4 bits, pixel 3 starts at bit
          // 12, so byte 1 shifted right by 8 - 4 - 4 = 0 gives its low nibble.
          const unsigned index = (row[bitOffset / 8] >> (8 - bitCount - bitOffset % 8)) & ((1u << bitCount) - 1);
          if (index < entries) {
            // Table entries hold blue, green, red and a fourth unread byte.
            const BYTE* quad = table + index * 4;
            pixel = (static_cast<uint32_t>(quad[2]) << 16) | (quad[1] << 8) | quad[0];
          }
          break;
        }
        case 16: {
          // 16-bit pixels are little-endian words split by the channel fields and widened to 8
          // bits each.
          const uint32_t v = row[sx * 2] | (row[sx * 2 + 1] << 8);
          pixel = (red.Take(v) << 16) | (green.Take(v) << 8) | blue.Take(v);
          break;
        }
        case 24:
          // 24-bit pixels are stored blue, green, red.
          pixel = (static_cast<uint32_t>(row[sx * 3 + 2]) << 16) | (row[sx * 3 + 1] << 8) | row[sx * 3];
          break;
        default: {
          uint32_t v;
          // memcpy reads the 32-bit value without relying on the row's alignment.
          std::memcpy(&v, row + sx * 4, 4);
          pixel = (red.Take(v) << 16) | (green.Take(v) << 8) | blue.Take(v);
          break;
        }
      }
      // Monochrome targets again take the nearer of black and white.
      out[dx] = mono ? Nearest(pixel) : pixel;
    }
  }
  // The number of DIB rows found in the band, or 0 when the input was refused.
  return drawn;
}

// --- Shapes ---

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
  // Converts to a width and height; corners in reverse order are sorted out later by
  // DeviceClipRect.
  if (rect != nullptr) FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, colour);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour) {
  if (Pixels() == nullptr) return;
  RECT device;
  // Negative extents count back from (x, y), as Draw3dRect's right and bottom sides use them.
  if (DeviceClipRect(x, y, x + width, y + height, &device)) FillDevice(device, colour);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  // A missing or hollow brush fills nothing, and empty or inverted rectangles are skipped rather
  // than reordered, unlike FillSolidRect.
  if (rect == nullptr || brush == nullptr || brush->GetSafeHandle() == nullptr || brush->GetSafeHandle()->hollow) return;
  if (Pixels() == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return;
  RECT device;
  if (DeviceClipRect(rect->left, rect->top, rect->right, rect->bottom, &device))
    FillDevice(device, brush->GetSafeHandle()->colour);
}

// Draws a one-pixel border as four FillRect strips in the brush colour, so a hollow brush draws
// nothing and the corners are filled twice with the same colour.
void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
  if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return;
  const RECT& r = *rect;
  const RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                         {r.left, r.bottom - 1, r.right, r.bottom},
                         {r.left, r.top, r.left + 1, r.bottom},
                         {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& side : sides) FillRect(&side, brush);
}

void CDC::InvertRect(LPCRECT rect) {
  // DSTINVERT reads no source, so the null source DC and zero source extents are accepted and each
  // clipped pixel is inverted.
  if (rect != nullptr)
    StretchBlt(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, nullptr, 0, 0, 0, 0, DSTINVERT);
}

// With a pen the border is one pixel in the pen colour around a fill one pixel inside it; pen
// width and dot style are not used here.
BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  if (Pixels() == nullptr) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const bool pen = m_pen != nullptr && m_pen->penStyle != PS_NULL;
  const bool brush = m_brush != nullptr && !m_brush->hollow;
  // Example without a pen: left 0 and right 10 fill columns 0 to 8 only.
  if (!pen) {
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    if (brush) FillSolidRect(left, top, right - left - 1, bottom - top - 1, m_brush->colour);
    return TRUE;
  }
  // Example with a pen: left 0 and right 10 fill columns 1 to 8 and the pen draws columns 0 and 9.
  if (brush) FillSolidRect(left + 1, top + 1, right - left - 2, bottom - top - 2, m_brush->colour);
  const COLORREF colour = m_pen->colour;
  FillSolidRect(left, top, right - left, 1, colour);
  FillSolidRect(left, bottom - 1, right - left, 1, colour);
  FillSolidRect(left, top, 1, bottom - top, colour);
  FillSolidRect(right - 1, top, 1, bottom - top, colour);
  return TRUE;
}

// Only moves the current position; LineTo draws from it.
POINT CDC::MoveTo(int x, int y) {
  const POINT previous = m_position;
  m_position = POINT{x, y};
  return previous;
}

// Takes logical endpoints; the viewport origin is added to each plotted pixel and PlotDevice clips
// each one.
void CDC::DrawPenLine(int x0, int y0, int x1, int y1) {
  if (Pixels() == nullptr || m_pen == nullptr || m_pen->penStyle == PS_NULL) return;
  const uint32_t pixel = ToPixel(m_pen->colour);
  const int width = m_pen->penWidth;
  const int ox = m_viewportOrg.x, oy = m_viewportOrg.y;
  // Bresenham from the first point, stopping before the last one.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  int x = x0, y = y0;
  int index = 0;
  while (x != x1 || y != y1) {
    // Dotted pens plot every other pixel, counted from the start point.
    if (m_pen->penStyle != PS_DOT || index % 2 == 0) {
      if (width <= 1) {
        PlotDevice(x + ox, y + oy, pixel);
      } else {
        // Wide pens plot a width-by-width square around each point: width 3 gives half 1 and
        // offsets -1 to 1, while width 4 gives offsets -1 to 2, one more pixel right and below.
        const int half = (width - 1) / 2;
        for (int v = 0; v < width; ++v)
          for (int u = 0; u < width; ++u) PlotDevice(x + ox - half + u, y + oy - half + v, pixel);
      }
    }
    ++index;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y += stepY;
    }
  }
}

// The position moves even when nothing is drawn; the result only reports whether there is a
// surface.
BOOL CDC::LineTo(int x, int y) {
  DrawPenLine(m_position.x, m_position.y, x, y);
  m_position = POINT{x, y};
  return Pixels() != nullptr ? TRUE : FALSE;
}

// Returns the colour actually stored, black or white on a 1-bit surface, or -1 outside the clip or
// without a surface.
COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
  if (Pixels() == nullptr || !ToDevice(x, y)) return static_cast<COLORREF>(-1);
  const uint32_t pixel = ToPixel(colour);
  Pixels()->Row(y)[x] = pixel;
  return ToColour(pixel);
}

// Reads through the viewport origin but checks only the surface edges, not the clip; -1 when
// outside or without a surface.
COLORREF CDC::GetPixel(int x, int y) const {
  const Surface* surface = Pixels();
  x += m_viewportOrg.x;
  y += m_viewportOrg.y;
  if (surface == nullptr || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return static_cast<COLORREF>(-1);
  return ToColour(surface->Row(y)[x]);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  if (rect != nullptr)
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight) {
  // Top and left in the first colour, short of the far corners; right and bottom whole.
  FillSolidRect(x, y, width - 1, 1, topLeft);
  FillSolidRect(x, y, 1, height - 1, topLeft);
  // A width of -1 at x + width fills column x + width - 1, because DeviceClipRect reorders the
  // corners; the next line does the same for the bottom row.
  FillSolidRect(x + width, y, -1, height, bottomRight);
  FillSolidRect(x, y + height, width, -1, bottomRight);
}

// Each of the two one-pixel borders is drawn only when edge names its raised or sunken form,
// raised checked first; BF_MONO and BF_FLAT replace both colours of a border with a single one.
BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
  if (rect == nullptr) return FALSE;
  RECT r = *rect;
  // Outer then inner border, each one pixel: (top-left colour, bottom-right colour).
  struct Border {
    UINT raised, sunken;
    COLORREF raisedTL, raisedBR, sunkenTL, sunkenBR;
  };
  const Border borders[2] = {
      {BDR_RAISEDOUTER, BDR_SUNKENOUTER, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW),
       GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)},
      {BDR_RAISEDINNER, BDR_SUNKENINNER, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW),
       GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)},
  };
  for (int level = 0; level < 2; ++level) {
    const Border& border = borders[level];
    COLORREF tl, br;
    if (edge & border.raised) {
      tl = border.raisedTL;
      br = border.raisedBR;
    } else if (edge & border.sunken) {
      tl = border.sunkenTL;
      br = border.sunkenBR;
    } else {
      continue;
    }
    if (flags & BF_MONO) tl = br = level == 0 ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_WINDOW);
    else if (flags & BF_FLAT) tl = br = level == 0 ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A rectangle worn down to nothing stops any further border.
    if (w <= 0 || h <= 0) break;
    // Top and left stop one pixel short so the right and bottom strips own the far corners.
    if (flags & BF_TOP) FillSolidRect(r.left, r.top, w - 1, 1, tl);
    if (flags & BF_LEFT) FillSolidRect(r.left, r.top, 1, h - 1, tl);
    if (flags & BF_RIGHT) FillSolidRect(r.right - 1, r.top, 1, h, br);
    if (flags & BF_BOTTOM) FillSolidRect(r.left, r.bottom - 1, w, 1, br);
    // Each drawn side moves inward, so the inner border and the middle fill land inside the outer
    // one.
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    FillSolidRect(&r, (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
  // BF_ADJUST hands back the rectangle inside the borders, as the check box drawing uses.
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

void CDC::DrawFocusRect(LPCRECT rect) {
  Surface* surface = Pixels();
  if (rect == nullptr || surface == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return;
  const RECT& r = *rect;
  // Every other pixel of the outline, each inverted once, so a second call undoes the first.
  auto flip = [&](int x, int y) {
    // Parity is measured from the rectangle's corner, so the dot pattern does not depend on where
    // the rectangle sits.
    if (((x - r.left) + (y - r.top)) % 2 != 0) return;
    int dx = x, dy = y;
    if (ToDevice(dx, dy)) surface->Row(dy)[dx] ^= kWhite;
  };
  for (int x = r.left; x < r.right; ++x) {
    flip(x, r.top);
    // A one-row or one-column rectangle skips the opposite side so no pixel is flipped twice,
    // which would cancel it.
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
}

// Plots the colour wherever the mask pixel is nonzero, limited to both the requested size and the
// mask; the position is logical and PlotDevice clips.
void CDC::DrawBitmapMask(int x, int y, const Surface& mask, int width, int height, COLORREF colour) {
  const uint32_t pixel = ToPixel(colour);
  for (int v = 0; v < height && v < mask.height; ++v)
    for (int u = 0; u < width && u < mask.width; ++u)
      if (mask.Row(v)[u] != 0) PlotDevice(x + u + m_viewportOrg.x, y + v + m_viewportOrg.y, pixel);
}

// Draws caption buttons, push buttons, check boxes, radio buttons and menu glyphs from strokes;
// FALSE for an empty rectangle, a missing surface or an unknown type.
BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
  if (rect == nullptr || Pixels() == nullptr) return FALSE;
  RECT r = *rect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return FALSE;
  const bool pushed = (state & DFCS_PUSHED) != 0;
  const bool inactive = (state & DFCS_INACTIVE) != 0;
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  // Glyphs are drawn from a small grid of strokes, so they scale with the control.
  auto glyph = [&](const RECT& box, auto&& draw) {
    // Inactive glyphs are drawn twice, in highlight one pixel down and right and then in grey text
    // over it, for an etched look.
    if (inactive) {
      draw(box.left + 1, box.top + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      draw(box.left, box.top, GetSysColor(COLOR_GRAYTEXT));
    } else {
      draw(box.left, box.top, ink);
    }
  };
  if (type == DFC_CAPTION) {
    RECT edge = r;
    // The raised or sunken frame is drawn with its face filled, and edge shrinks to the area
    // inside it.
    DrawEdge(&edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    // The glyph square is 4 pixels smaller than the inner area, at least 1, centred, and moved one
    // pixel down and right when pushed.
    const int side = std::max(1, std::min(edge.right - edge.left, edge.bottom - edge.top) - 4);
    const int offset = pushed ? 1 : 0;
    RECT box{edge.left + (edge.right - edge.left - side) / 2 + offset, edge.top + (edge.bottom - edge.top - side) / 2 + offset,
             0, 0};
    box.right = box.left + side;
    box.bottom = box.top + side;
    const UINT kind = state & 0xFF;
    glyph(box, [&](int gx, int gy, COLORREF colour) {
      // Strokes are 2 pixels thick from a 9-pixel glyph upward.
      const int thick = side >= 9 ? 2 : 1;
      switch (kind) {
        case DFCS_CAPTIONCLOSE:
          // Two diagonals, each thickened sideways; t stops at the square's edge.
          for (int i = 0; i < side; ++i)
            for (int t = 0; t < thick && i + t < side; ++t) {
              FillSolidRect(gx + i + t, gy + i, 1, 1, colour);
              FillSolidRect(gx + side - 1 - i - t, gy + i, 1, 1, colour);
            }
          break;
        case DFCS_CAPTIONMIN:
          FillSolidRect(gx + 1, gy + side - 2, std::max(1, side - 3), thick, colour);
          break;
        case DFCS_CAPTIONMAX:
          FillSolidRect(gx, gy, side, thick, colour);
          Draw3dRect(gx, gy, side, side, colour, colour);
          break;
        case DFCS_CAPTIONRESTORE: {
          // Two overlapping window outlines, each two thirds of the glyph; the lower-left one
          // first blanks its area in the face colour so it hides the part of the upper-right one
          // behind it.
          const int small = std::max(2, side * 2 / 3);
          Draw3dRect(gx + side - small, gy, small, small, colour, colour);
          FillSolidRect(gx + side - small, gy, small, thick, colour);
          FillSolidRect(gx, gy + side - small, small, small, GetSysColor(COLOR_BTNFACE));
          Draw3dRect(gx, gy + side - small, small, small, colour, colour);
          FillSolidRect(gx, gy + side - small, small, thick, colour);
          break;
        }
        default: {  // help: a question mark of strokes
          const int mid = gx + side / 2;
          FillSolidRect(gx + 1, gy, side - 2, 1, colour);
          FillSolidRect(gx + side - 2, gy, 1, side / 2, colour);
          FillSolidRect(mid, gy + side / 2 - 1, side - 2 - side / 2 + 1, 1, colour);
          FillSolidRect(mid, gy + side / 2 - 1, 1, side / 4 + 1, colour);
          FillSolidRect(mid, gy + side - 1, 1, 1, colour);
          break;
        }
      }
    });
    return TRUE;
  }
  if (type == DFC_BUTTON) {
    // The low five bits of state pick the button kind.
    const UINT kind = state & 0x1F;
    const bool checked = (state & DFCS_CHECKED) != 0;
    if (kind == DFCS_BUTTONPUSH) {
      DrawEdge(&r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
      return TRUE;
    }
    // Check and radio boxes are at most 13 pixels square, at the left edge and centred vertically.
    const int side = std::min(std::min(w, h), 13);
    const int bx = r.left, by = r.top + (h - side) / 2;
    // The well turns to the face colour while pushed or inactive.
    const COLORREF well = (pushed || inactive) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
    if (kind == DFCS_BUTTONRADIO) {
      // A disc of the well colour in a sunken ring, with a dot in the middle when checked.
      const double c = (side - 1) / 2.0, outer = side / 2.0;
      for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u) {
          const double d2 = (u - c) * (u - c) + (v - c) * (v - c);
          if (d2 > outer * outer) continue;
          COLORREF colour = well;
          // The outer ring, 1.5 pixels deep, is shadow on the upper-left half (u + v below side -
          // 1) and highlight on the lower-right.
          if (d2 > (outer - 1.5) * (outer - 1.5)) colour = (u + v < side - 1) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT);
          else if (checked && d2 <= (side / 6.0 + 0.5) * (side / 6.0 + 0.5)) colour = inactive ? GetSysColor(COLOR_GRAYTEXT) : ink;
          FillSolidRect(bx + u, by + v, 1, 1, colour);
        }
      return TRUE;
    }
    RECT box{bx, by, bx + side, by + side};
    DrawEdge(&box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillSolidRect(&box, well);
    if (checked) {
      const COLORREF mark = inactive ? GetSysColor(COLOR_GRAYTEXT) : ink;
      // The check mark is 7 columns, each 3 pixels tall: the tops step down over columns 0 to 2
      // (offsets 2, 3, 4) and back up to offset 0 by column 6.
      const int mx = box.left + (box.right - box.left - 7) / 2, my = box.top + (box.bottom - box.top - 7) / 2;
      for (int i = 0; i < 7; ++i) {
        const int yy = i < 2 ? my + 2 + i : my + 4 - (i - 2);
        FillSolidRect(mx + i, yy, 1, 3, mark);
      }
    }
    return TRUE;
  }
  if (type == DFC_MENU) {
    // A mask as the system gives it: a black glyph on white.
    FillSolidRect(&r, RGB(255, 255, 255));
    if ((state & 0xFF) == DFCS_MENUARROW) {
      // The submenu arrow: a triangle pointing right, 4 pixels wide and 7 high.
      const int ax = r.left + (w - 4) / 2, ay = r.top + (h - 7) / 2;
      // Columns shrink by two and move down by one: heights 7, 5, 3 and 1 around the same middle
      // row.
      for (int i = 0; i < 4; ++i) FillSolidRect(ax + i, ay + i, 1, 7 - 2 * i, 0);
      return TRUE;
    }
    // Any other menu glyph is drawn as the check mark.
    const int mx = r.left + (w - 7) / 2, my = r.top + (h - 7) / 2;
    for (int i = 0; i < 7; ++i) {
      const int yy = i < 2 ? my + 2 + i : my + 4 - (i - 2);
      FillSolidRect(mx + i, yy, 1, 3, 0);
    }
    return TRUE;
  }
  return FALSE;
}

// Draws the bitmap, cut to size when its extents are positive, either copied or embossed; the
// brush argument is ignored.
BOOL CDC::DrawState(POINT point, SIZE size, CBitmap* bitmap, UINT flags, CBrush* /*brush*/) {
  if (bitmap == nullptr || bitmap->GetSurface() == nullptr || Pixels() == nullptr) return FALSE;
  const Surface& image = *bitmap->GetSurface();
  const int width = size.cx > 0 ? std::min<int>(size.cx, image.width) : image.width;
  const int height = size.cy > 0 ? std::min<int>(size.cy, image.height) : image.height;
  if (!(flags & DSS_DISABLED)) {
    // A temporary memory DC gives BitBlt a source; its own bitmap is reselected before the DC goes
    // out of scope.
    CDC source;
    source.CreateCompatibleDC(this);
    CBitmap* previous = source.SelectObject(bitmap);
    BitBlt(point.x, point.y, width, height, &source, 0, 0, SRCCOPY);
    source.SelectObject(previous);
    return TRUE;
  }
  // The emboss: the image's dark pixels (luma below one half) form a mask that is drawn
  // once in the highlight colour one pixel down and right, then in the shadow colour in place.
  Surface mask;
  mask.width = width;
  mask.height = height;
  mask.bitsPerPixel = 1;
  mask.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u) {
      const uint32_t p = image.Row(v)[u];
      // Weighted luma in 0 to 255; 0x808080 gives 128, not dark, so mid-grey and lighter pixels
      // stay out of the mask.
      const uint32_t luma = ((p >> 16 & 0xFF) * 299 + (p >> 8 & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
      mask.Row(v)[u] = luma < 128 ? kWhite : 0u;
    }
  DrawBitmapMask(point.x + 1, point.y + 1, mask, width, height, GetSysColor(COLOR_BTNHIGHLIGHT));
  DrawBitmapMask(point.x, point.y, mask, width, height, GetSysColor(COLOR_BTNSHADOW));
  return TRUE;
}

// Draws one line of text in transparent mode with the DC's text colour; disabled text goes first
// in the highlight colour one pixel down and right, then in the shadow colour in place.
BOOL CDC::DrawState(POINT point, SIZE size, const char* text, UINT flags, BOOL prefixText, int textLength,
                    CBrush* /*brush*/) {
  if (text == nullptr || Pixels() == nullptr) return FALSE;
  const std::string line = textLength < 0 ? std::string(text) : std::string(text, static_cast<size_t>(textLength));
  // A non-positive extent leaves the box effectively unbounded; with DT_NOCLIP the box only
  // positions the text.
  RECT box{point.x, point.y, point.x + (size.cx > 0 ? size.cx : 0x3FFFFFFF), point.y + (size.cy > 0 ? size.cy : 0x3FFFFFFF)};
  const UINT format = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP | (prefixText ? 0 : DT_NOPREFIX);
  const int mode = SetBkMode(TRANSPARENT);
  const COLORREF colour = m_textColour;
  if (flags & DSS_DISABLED) {
    RECT shifted{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
    SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextImpl(line, &shifted, format);
    SetTextColor(GetSysColor(COLOR_BTNSHADOW));
  }
  DrawTextImpl(line, &box, format);
  // Text colour and background mode are set back after drawing.
  SetTextColor(colour);
  SetBkMode(mode);
  return TRUE;
}

// --- Text ---

namespace {

// One line after prefix handling, with the position of its first prefixed character in bytes of
// text.
struct PreparedLine {
  std::string text;      ///< what is drawn
  int underline = -1;    ///< byte offset of the prefixed character, -1 when none
  // Length in bytes of the underlined character.
  int underlineLength = 0;
};

/// Removes "&" prefixes ("&&" draws one "&") and expands tabs to 8 average characters.
PreparedLine Prepare(const std::string& line, UINT format) {
  // Example: "&File" gives "File" with underline 0 and length 1, and "A&&B" gives "A&B" with no
  // underline; later single prefixes are dropped without an underline, and a trailing "&"
  // vanishes.
  PreparedLine out;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '&' && !(format & DT_NOPREFIX)) {
      if (i + 1 < line.size() && line[i + 1] == '&') {
        out.text += '&';
        ++i;
        continue;
      }
      if (i + 1 < line.size() && out.underline < 0) {
        out.underline = static_cast<int>(out.text.size());
        // The whole UTF-8 sequence of the next character.
        size_t length = 1;
        // The lead byte fixes the UTF-8 length, which is capped at the bytes that remain.
        const auto lead = static_cast<unsigned char>(line[i + 1]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        out.underlineLength = static_cast<int>(std::min(length, line.size() - i - 1));
      }
      continue;
    }
    out.text += c;
  }
  return out;
}

// DT_SINGLELINE removes every CR and LF; otherwise each CR LF pair, lone CR or lone LF ends a
// line, so "a", CR LF, "b", LF gives "a", "b" and a trailing empty line.
std::vector<std::string> SplitLines(const std::string& text, UINT format) {
  std::vector<std::string> lines;
  if (format & DT_SINGLELINE) {
    std::string single;
    for (char c : text)
      if (c != '\r' && c != '\n') single += c;
    lines.push_back(single);
    return lines;
  }
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is skipped so the pair breaks the line once.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  lines.push_back(current);
  return lines;
}

}  // namespace

int CDC::DrawText(const char* text, int count, LPRECT rect, UINT format) {
  if (text == nullptr) return 0;
  // A negative count takes the text up to its terminator.
  return DrawTextImpl(count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count)), rect, format);
}

int CDC::DrawText(const std::string& text, LPRECT rect, UINT format) { return DrawTextImpl(text, rect, format); }

// Splits, expands tabs, strips prefixes, shortens with an ellipsis and measures; DT_CALCRECT stops
// there, otherwise each line is aligned and drawn lineHeight below the last. Returns the total
// text height, also when nothing is drawn.
int CDC::DrawTextImpl(const std::string& text, LPRECT rect, UINT format) {
  if (rect == nullptr || m_font == nullptr) return 0;
  const LOGFONT& font = m_font->font;
  TEXTMETRIC metrics;
  vtui::GdiText::Metrics(font, &metrics);
  const int lineHeight = metrics.tmHeight;
  const std::vector<std::string> rawLines = SplitLines(text, format);
  std::vector<PreparedLine> lines;
  for (const std::string& raw : rawLines) {
    std::string expanded;
    if (format & DT_EXPANDTABS) {
      // Tab stops every 8 average character widths, measured on the text before the tab.
      for (char c : raw) {
        if (c != '\t') {
          expanded += c;
          continue;
        }
        // Padding is whole spaces until the stop is reached, so a line can pass it by less than
        // one space: at a 7-pixel average width the stop is 56, and text 20 pixels wide with
        // 4-pixel spaces gets 9 spaces.
        const int stop = 8 * std::max<LONG>(1, metrics.tmAveCharWidth);
        // Prefixes are stripped before measuring so an "&" takes no width.
        const int now = vtui::GdiText::Extent(font, Prepare(expanded, format).text).cx;
        const int spaceWidth = std::max<LONG>(1, vtui::GdiText::Extent(font, " ").cx);
        const int target = (now / stop + 1) * stop;
        for (int w = now; w < target; w += spaceWidth) expanded += ' ';
      }
    } else {
      expanded = raw;
    }
    lines.push_back(Prepare(expanded, format));
  }
  const int available = rect->right - rect->left;
  if (format & DT_END_ELLIPSIS) {
    for (PreparedLine& line : lines) {
      if (vtui::GdiText::Extent(font, line.text).cx <= available) continue;
      // Characters go from the end, whole UTF-8 sequences at a time, until "..." fits.
      std::string cut = line.text;
      while (!cut.empty() && vtui::GdiText::Extent(font, cut + "...").cx > available) {
        size_t end = cut.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut.erase(end);
      }
      line.text = cut + "...";
      // An underline at or beyond the cut would sit under the dots, so it is dropped.
      if (line.underline >= static_cast<int>(cut.size())) line.underline = -1;
    }
  }
  int widest = 0;
  std::vector<int> widths;
  for (const PreparedLine& line : lines) {
    widths.push_back(vtui::GdiText::Extent(font, line.text).cx);
    widest = std::max(widest, widths.back());
  }
  // Every line takes the full font height, so the height is the line count times tmHeight.
  const int totalHeight = lineHeight * static_cast<int>(lines.size());
  // DT_CALCRECT only resizes rect to the widest line and the total height, drawing nothing.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + totalHeight;
    return totalHeight;
  }
  int top = rect->top;
  // Vertical alignment applies to single lines only; multi-line text starts at the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
  }
  Surface* surface = Pixels();
  if (surface == nullptr) return totalHeight;
  RECT clip = Bounds();
  // Without DT_NOCLIP, text is clipped to rect as well, and an empty intersection draws nothing.
  if (!(format & DT_NOCLIP)) {
    RECT box;
    if (!DeviceClipRect(rect->left, rect->top, rect->right, rect->bottom, &box)) return totalHeight;
    clip = box;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    int left = rect->left;
    // Alignment uses each line's own width: a 40-pixel line in a 100-pixel rect starts at left +
    // 30 when centred.
    if (format & DT_CENTER) left = rect->left + (available - widths[i]) / 2;
    else if (format & DT_RIGHT) left = rect->right - widths[i];
    const int lineTop = top + static_cast<int>(i) * lineHeight;
    const int x = left + m_viewportOrg.x, y = lineTop + m_viewportOrg.y;
    RECT area{std::max<LONG>(clip.left, x), std::max<LONG>(clip.top, y), std::min<LONG>(clip.right, x + widths[i]),
              std::min<LONG>(clip.bottom, y + lineHeight)};
    // The opaque background covers only the line's measured box, not the whole rect.
    if (m_bkMode == OPAQUE && area.left < area.right && area.top < area.bottom) FillDevice(area, m_bkColour);
    if (area.left < area.right && area.top < area.bottom)
      vtui::GdiText::Draw(*surface, area, font, x, y, lines[i].text, m_textColour);
    if (lines[i].underline >= 0) {
      // The prefixed character's underline: one pixel under the baseline, its advance wide.
      const std::string& t = lines[i].text;
      const int from = vtui::GdiText::Extent(font, t.substr(0, static_cast<size_t>(lines[i].underline))).cx;
      const int to = vtui::GdiText::Extent(
          font, t.substr(0, static_cast<size_t>(lines[i].underline + lines[i].underlineLength))).cx;
      // The baseline is the line top plus the font ascent; from and to are the widths of the text
      // before and through the prefixed character.
      const int uy = y + metrics.tmAscent + 1;
      const uint32_t pixel = ToPixel(m_textColour);
      for (int ux = x + from; ux < x + to; ++ux)
        if (ux >= clip.left && ux < clip.right && uy >= clip.top && uy < clip.bottom) surface->Row(uy)[ux] = pixel;
    }
  }
  return totalHeight;
}

// A negative count means the string runs to its terminator.
BOOL CDC::TextOut(int x, int y, const char* text, int count) {
  if (text == nullptr) return FALSE;
  return ExtTextOut(x, y, 0, nullptr, text, count < 0 ? static_cast<UINT>(std::strlen(text)) : static_cast<UINT>(count),
                    nullptr);
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
  return ExtTextOut(x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
}

// Custom advances are ignored; the text is drawn as one run starting at the logical point (x, y).
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const char* text, UINT count, const int* /*widths*/) {
  Surface* surface = Pixels();
  if (surface == nullptr || m_font == nullptr) return FALSE;
  // ETO_OPAQUE fills rect with the background colour even when the text is empty or ETO_CLIPPED is
  // not set.
  if ((options & ETO_OPAQUE) && rect != nullptr) {
    RECT device;
    if (DeviceClipRect(rect->left, rect->top, rect->right, rect->bottom, &device)) FillDevice(device, m_bkColour);
  }
  if (text == nullptr || count == 0) return TRUE;
  const std::string line(text, count);
  const LOGFONT& font = m_font->font;
  const SIZE extent = vtui::GdiText::Extent(font, line);
  RECT clip;
  const bool clipped = (options & ETO_CLIPPED) && rect != nullptr;
  // The text is clipped to its own measured box, then to rect under ETO_CLIPPED.
  if (!DeviceClipRect(x, y, x + extent.cx, y + extent.cy, &clip)) return TRUE;
  if (clipped) {
    RECT box;
    if (!DeviceClipRect(rect->left, rect->top, rect->right, rect->bottom, &box)) return TRUE;
    clip = RECT{std::max(clip.left, box.left), std::max(clip.top, box.top), std::min(clip.right, box.right),
                std::min(clip.bottom, box.bottom)};
    if (clip.left >= clip.right || clip.top >= clip.bottom) return TRUE;
  }
  // In opaque mode the background fill covers only the clipped text box.
  if (m_bkMode == OPAQUE) FillDevice(clip, m_bkColour);
  vtui::GdiText::Draw(*surface, clip, font, x + m_viewportOrg.x, y + m_viewportOrg.y, line, m_textColour);
  return TRUE;
}

// A null text or a missing font measures as zero.
SIZE CDC::GetTextExtent(const char* text, int count) const {
  if (text == nullptr || m_font == nullptr) return SIZE{0, 0};
  return vtui::GdiText::Extent(m_font->font, count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count)));
}

SIZE CDC::GetTextExtent(const std::string& text) const {
  if (m_font == nullptr) return SIZE{0, 0};
  return vtui::GdiText::Extent(m_font->font, text);
}

// Fails only without an output pointer or a selected font.
BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
  if (metrics == nullptr || m_font == nullptr) return FALSE;
  vtui::GdiText::Metrics(m_font->font, metrics);
  return TRUE;
}

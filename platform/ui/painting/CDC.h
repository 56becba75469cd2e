#pragma once
// The device context: a software drawing context of our own over 32-bit RGB (or monochrome)
// pixels, with GDI's exact raster operations and colour <-> monochrome rules. Only glyphs
// are drawn by the toolkit, onto the same pixels.

#include <memory>
#include <string>
#include <vector>

#include "CBitmap.h"
#include "CBrush.h"
#include "CFont.h"
#include "CObject.h"
#include "CPalette.h"
#include "CPen.h"
#include "GdiTypes.h"
#include "Surface.h"

class CDC : public CObject {
 public:
  CDC();
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // --- Creation and the pixels drawn into ---
  /// A memory DC holding a 1x1 monochrome bitmap until one is selected; the other DC is
  /// only a model (null: the screen).
  BOOL CreateCompatibleDC(CDC* dc);
  /// A DC of the screen ("DISPLAY"): 32 bits, 96 dpi, with nothing to draw into.
  BOOL CreateDC(const char* driver, const char* device, const char* output, const void* initData);
  /// Releases what the DC holds; FALSE when it holds nothing.
  BOOL DeleteDC();
  /// Draws into the given pixels (a window's backing image) from now on, instead of a
  /// selected bitmap; FALSE for a null surface or one whose pixel count does not match.
  BOOL AttachSurface(std::shared_ptr<vtui::Surface> surface);
  /// The pixels drawn into now: the attached surface or the selected bitmap's; may be null.
  std::shared_ptr<vtui::Surface> GetSurface() const;
  /// This DC, or null when it was never created nor given a surface.
  HDC GetSafeHdc() const;
  operator HDC() const { return GetSafeHdc(); }
  static CDC* FromHandle(HDC dc) { return dc; }

  // --- Objects ---
  /// Selects a bitmap (memory DCs only); returns the previous one, null on failure.
  CBitmap* SelectObject(CBitmap* bitmap);
  CBrush* SelectObject(CBrush* brush);
  CPen* SelectObject(CPen* pen);
  CFont* SelectObject(CFont* font);
  CGdiObject* SelectObject(CGdiObject* object);
  /// Selects any handle; returns the previous one of its kind, null on failure.
  HGDIOBJ SelectObject(HGDIOBJ object);
  /// Selects a stock object; returns the previous one of its kind.
  CGdiObject* SelectStockObject(int index);
  CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
  /// Palettes have no effect on 32-bit pixels: nothing is mapped.
  UINT RealizePalette() { return 0; }
  CBitmap* GetCurrentBitmap() const;
  CBrush* GetCurrentBrush() const;
  CPen* GetCurrentPen() const;
  CFont* GetCurrentFont() const;

  /// BITSPIXEL, PLANES, LOGPIXELSX/Y (96), HORZRES, VERTRES, NUMCOLORS, RASTERCAPS.
  int GetDeviceCaps(int index) const;
  /// Saves the selected objects, colours, modes, position, viewport origin and clip; the
  /// level to give RestoreDC, 0 on failure.
  int SaveDC();
  /// Restores a saved level (a negative one counts back from the latest); FALSE for a level
  /// that was never saved.
  BOOL RestoreDC(int savedDC);

  // --- Coordinates and clipping (device = logical + viewport origin) ---
  POINT SetViewportOrg(int x, int y);
  POINT SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
  POINT OffsetViewportOrg(int dx, int dy);
  POINT GetViewportOrg() const { return m_viewportOrg; }
  /// Narrows the clip to a logical rectangle; the region kind (1 empty, 2 simple).
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  /// Lifts the clip set with IntersectClipRect.
  void ResetClip();
  /// The logical rectangle drawing can reach; the region kind.
  int GetClipBox(LPRECT rect) const;

  // --- Attributes ---
  COLORREF SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const { return m_textColour; }
  COLORREF SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const { return m_bkColour; }
  /// TRANSPARENT or OPAQUE; returns the previous mode, 0 for any other value.
  int SetBkMode(int mode);
  int GetBkMode() const { return m_bkMode; }

  // --- Block transfers ---
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                  int heightSource, DWORD rop);
  /// A raster operation with the selected brush and no source.
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
  /// Draws device-independent rows (1, 4, 8, 16, 24 or 32 bits; bottom-up for a positive
  /// height, top-down for a negative one); the number of scan lines drawn.
  int SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int xSource, int ySource, UINT startScan,
                        UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colourUse);

  // --- Shapes ---
  void FillSolidRect(LPCRECT rect, COLORREF colour);
  void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
  void FillRect(LPCRECT rect, CBrush* brush);
  void FrameRect(LPCRECT rect, CBrush* brush);
  void InvertRect(LPCRECT rect);
  /// Outlines with the pen and fills the inside with the brush, right and bottom excluded.
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  POINT MoveTo(int x, int y);
  /// A line with the pen from the current position; its last point is not drawn.
  BOOL LineTo(int x, int y);
  POINT GetCurrentPosition() const { return m_position; }
  /// The colour set, or (COLORREF)-1 outside the surface or clip.
  COLORREF SetPixel(int x, int y, COLORREF colour);
  /// (COLORREF)-1 outside the surface.
  COLORREF GetPixel(int x, int y) const;
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
  /// EDGE_RAISED, EDGE_SUNKEN, EDGE_ETCHED, EDGE_BUMP or single BDR_ edges, with BF_ sides,
  /// BF_MIDDLE, BF_ADJUST, BF_FLAT and BF_MONO.
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
  /// XOR of every other pixel of the outline; drawn twice it leaves nothing.
  void DrawFocusRect(LPCRECT rect);
  /// DFC_CAPTION (close, minimise, maximise, restore, help), DFC_BUTTON (check, radio,
  /// push), DFC_MENU arrow and check (masks: black on white), with DFCS_PUSHED, DFCS_CHECKED,
  /// DFCS_INACTIVE.
  BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state);
  /// Draws a bitmap normally or, with DSS_DISABLED, embossed: its dark pixels as a white
  /// copy one pixel down and right under a button-shadow copy in place.
  BOOL DrawState(POINT point, SIZE size, CBitmap* bitmap, UINT flags, CBrush* brush = nullptr);
  /// Draws a text normally or embossed (DSS_DISABLED).
  BOOL DrawState(POINT point, SIZE size, const char* text, UINT flags, BOOL prefixText = TRUE, int textLength = -1,
                 CBrush* brush = nullptr);

  // --- Text (multibyte text read as UTF-8) ---
  /// DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM, DT_SINGLELINE, DT_CALCRECT, DT_NOPREFIX,
  /// DT_END_ELLIPSIS, DT_EXPANDTABS, DT_NOCLIP; "&x" underlines x and "&&" draws "&". The
  /// height of the text drawn, 0 on failure.
  int DrawText(const char* text, int count, LPRECT rect, UINT format);
  int DrawText(const std::string& text, LPRECT rect, UINT format);
  BOOL TextOut(int x, int y, const char* text, int count);
  BOOL TextOut(int x, int y, const std::string& text);
  /// ETO_OPAQUE fills the rectangle with the background colour, ETO_CLIPPED clips to it.
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const char* text, UINT count, const int* widths);
  SIZE GetTextExtent(const char* text, int count) const;
  SIZE GetTextExtent(const std::string& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

 private:
  struct SavedState;
  struct Clip;

  bool ToDevice(int& x, int& y) const;
  bool DeviceClipRect(int left, int top, int right, int bottom, RECT* out) const;
  vtui::Surface* Pixels() const;
  RECT Bounds() const;
  void FillDevice(const RECT& device, COLORREF colour);
  void PlotDevice(int x, int y, uint32_t pixel);
  uint32_t ToPixel(COLORREF colour) const;
  void DrawPenLine(int x0, int y0, int x1, int y1);
  void DrawBitmapMask(int x, int y, const vtui::Surface& mask, int width, int height, COLORREF colour);
  int DrawTextImpl(const std::string& text, LPRECT rect, UINT format);

  bool m_created = false;
  bool m_memory = false;
  std::shared_ptr<vtui::Surface> m_attached;
  CBitmap m_ownBitmap;  ///< a memory DC's first bitmap, 1x1 monochrome
  HGDIOBJ m_bitmap = nullptr;
  HGDIOBJ m_brush = nullptr;
  HGDIOBJ m_pen = nullptr;
  HGDIOBJ m_font = nullptr;
  CPalette* m_palette = nullptr;
  COLORREF m_textColour = 0x000000;
  COLORREF m_bkColour = 0xFFFFFF;
  int m_bkMode = OPAQUE;
  POINT m_position{0, 0};
  POINT m_viewportOrg{0, 0};
  bool m_clipped = false;
  RECT m_clip{0, 0, 0, 0};  ///< device coordinates, valid when m_clipped
  std::vector<SavedState> m_saved;
};

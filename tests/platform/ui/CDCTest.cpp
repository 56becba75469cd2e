/*
 * Drives CDC against in-memory surfaces from MakeSurface and reads the pixels back. Surface pixels
 * are 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so RGB(1, 2, 3) lands as 0x010203. The tests
 * cover raster operations in BitBlt and PatBlt, colour and monochrome conversion, memory and
 * display DC capabilities, lines, rectangles, edges and focus rectangles. They also cover clipping
 * with a viewport origin and SaveDC, DIB decoding at each depth and header size, font names,
 * object selection and system metric tables.
 */
#include "CDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DcTestSupport.h"
#include "SystemMetrics.h"

using dctest::MakeSurface;

namespace {

// Negated expectations below are masked to 0xFFFFFF because pixels keep their top byte zero.
constexpr uint32_t kS = 0x00F0A05Au, kD = 0x003C96C3u, kP = 0x00AA55CCu;  // surface pixels

struct RopCase {
  const char* name;
  DWORD rop;
  uint32_t expected;
};

class RasterOperation : public testing::TestWithParam<RopCase> {};

// Both surfaces are uniform, so a 2x2 copy from the source's origin to (1,1) must give the same
// value at its corners (1,1) and (2,2), and must leave (0,0) and (3,1) in the destination colour.
TEST_P(RasterOperation, CombinesSourceDestinationAndPatternBitwise) {
  const RopCase& c = GetParam();
  CDC source;
  ASSERT_TRUE(source.AttachSurface(MakeSurface(3, 2, kS)));
  CDC target;
  auto pixels = MakeSurface(4, 3, kD);
  ASSERT_TRUE(target.AttachSurface(pixels));
  // The brush is a COLORREF: 0x00BBGGRR of the pattern pixel.
  CBrush brush(RGB(0xAA, 0x55, 0xCC));
  target.SelectObject(&brush);
  ASSERT_TRUE(target.BitBlt(1, 1, 2, 2, &source, 0, 0, c.rop));
  EXPECT_EQ(pixels->Row(1)[1], c.expected) << c.name;
  EXPECT_EQ(pixels->Row(2)[2], c.expected) << c.name;
  EXPECT_EQ(pixels->Row(0)[0], kD) << "outside the rectangle";
  EXPECT_EQ(pixels->Row(1)[3], kD) << "right of the rectangle";
}

// Each expectation is the operation's boolean function applied to whole pixels; for example,
// SRCERASE is S AND NOT D and MERGEPAINT is NOT S OR D.
INSTANTIATE_TEST_SUITE_P(
    Table, RasterOperation,
    testing::Values(RopCase{"SRCCOPY", SRCCOPY, kS}, RopCase{"SRCAND", SRCAND, kS & kD},
                    RopCase{"SRCINVERT", SRCINVERT, kS ^ kD}, RopCase{"SRCPAINT", SRCPAINT, kS | kD},
                    RopCase{"SRCERASE", SRCERASE, kS & ~kD & 0xFFFFFFu},
                    RopCase{"NOTSRCCOPY", NOTSRCCOPY, ~kS & 0xFFFFFFu},
                    RopCase{"MERGEPAINT", MERGEPAINT, (~kS | kD) & 0xFFFFFFu},
                    RopCase{"MERGECOPY", MERGECOPY, kS & kP}, RopCase{"PATCOPY", PATCOPY, kP},
                    RopCase{"PATINVERT", PATINVERT, kP ^ kD}, RopCase{"DSTINVERT", DSTINVERT, ~kD & 0xFFFFFFu},
                    RopCase{"BLACKNESS", BLACKNESS, 0u}, RopCase{"WHITENESS", WHITENESS, 0xFFFFFFu}),
    [](const testing::TestParamInfo<RopCase>& info) { return std::string(info.param.name); });

TEST(CDC, PatBltUsesTheSelectedBrushAndRefusesASourceOperation) {
  CDC dc;
  auto pixels = MakeSurface(3, 1, 0x123456);
  dc.AttachSurface(pixels);
  CBrush brush(RGB(1, 2, 3));
  dc.SelectObject(&brush);
  // PatBlt fills only the 2x1 rectangle with the brush, so pixel 2 keeps its colour.
  EXPECT_TRUE(dc.PatBlt(0, 0, 2, 1, PATCOPY));
  EXPECT_EQ(pixels->Row(0)[0], 0x010203u);
  EXPECT_EQ(pixels->Row(0)[2], 0x123456u);
  // SRCCOPY needs a source, and PatBlt has none, so the call is refused.
  EXPECT_FALSE(dc.PatBlt(0, 0, 1, 1, SRCCOPY));
}

// Pixels equal to the source DC's background colour become 1 in the mask, stored as 0xFFFFFF, and
// every other pixel becomes 0, white included.
TEST(CDC, ColourToMonochromeMakesTheSourceBackgroundWhite) {
  CDC source;
  auto colour = MakeSurface(3, 1, 0);
  colour->Row(0)[0] = 0xFF0000;  // red, the background colour below
  colour->Row(0)[1] = 0x00FF00;
  colour->Row(0)[2] = 0xFFFFFF;  // white is not the background here
  source.AttachSurface(colour);
  source.SetBkColor(RGB(255, 0, 0));
  CDC mono;
  mono.CreateCompatibleDC(nullptr);
  CBitmap mask;
  ASSERT_TRUE(mask.CreateBitmap(3, 1, 1, 1, nullptr));
  mono.SelectObject(&mask);
  EXPECT_EQ(mono.GetDeviceCaps(BITSPIXEL), 1);
  ASSERT_TRUE(mono.BitBlt(0, 0, 3, 1, &source, 0, 0, SRCCOPY));
  const auto& bits = mask.GetSurface()->pixels;
  EXPECT_EQ(bits, (std::vector<uint32_t>{0xFFFFFF, 0, 0}));
}

TEST(CDC, MonochromeToColourTakesTheTargetsTextAndBackgroundColours) {
  CDC mono;
  mono.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  const BYTE rows[2] = {0x80, 0x00};  // pixel 0 set, pixel 1 clear; rows padded to 16 bits
  ASSERT_TRUE(bitmap.CreateBitmap(2, 1, 1, 1, rows));
  // A new memory DC already holds a bitmap; SelectObject hands it back here, and it goes back in
  // at the end.
  CBitmap* previous = mono.SelectObject(&bitmap);
  ASSERT_NE(previous, nullptr);
  CDC target;
  auto pixels = MakeSurface(2, 1, 0x777777);
  target.AttachSurface(pixels);
  target.SetTextColor(RGB(10, 20, 30));
  target.SetBkColor(RGB(200, 100, 50));
  ASSERT_TRUE(target.BitBlt(0, 0, 2, 1, &mono, 0, 0, SRCCOPY));
  // The 0x80 byte sets pixel 0, which takes RGB(200, 100, 50) and reads as 0xC86432; the clear
  // pixel 1 takes RGB(10, 20, 30).
  EXPECT_EQ(pixels->Row(0)[0], 0xC86432u) << "1 bits take the background colour";
  EXPECT_EQ(pixels->Row(0)[1], 0x0A141Eu) << "0 bits take the text colour";
  EXPECT_EQ(mono.SelectObject(previous), &bitmap);
}

TEST(CDC, ANewMemoryDcHoldsAOnePixelMonochromeBitmap) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  EXPECT_EQ(dc.GetDeviceCaps(BITSPIXEL), 1);
  CBitmap compatible;
  // A bitmap compatible with a memory DC takes that DC's one bit per pixel, while one compatible
  // with the display DC takes 32 bits in one plane.
  ASSERT_TRUE(compatible.CreateCompatibleBitmap(&dc, 4, 4));
  BITMAP record{};
  ASSERT_NE(compatible.GetBitmap(&record), 0);
  EXPECT_EQ(record.bmBitsPixel, 1);
  CDC screen;
  ASSERT_TRUE(screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
  EXPECT_EQ(screen.GetDeviceCaps(BITSPIXEL) * screen.GetDeviceCaps(PLANES), 32);
  EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 96);
  CBitmap colour;
  ASSERT_TRUE(colour.CreateCompatibleBitmap(&screen, 5, 3));
  ASSERT_NE(colour.GetBitmap(&record), 0);
  EXPECT_EQ(record.bmWidth, 5);
  EXPECT_EQ(record.bmHeight, 3);
  EXPECT_EQ(record.bmBitsPixel, 32);
  EXPECT_EQ(record.bmPlanes, 1);
}

struct LineCase {
  int x0, y0, x1, y1;
  std::vector<POINT> drawn;
};

// LineTo paints from the current position up to but not including the end point, so (1,1) to (4,1)
// paints x = 1, 2 and 3, and a zero-length line paints nothing. Counting every red pixel proves no
// extra pixel was drawn, and each case checks that the current position moved to the end point.
TEST(CDC, LinesLeaveTheirLastPointUndrawn) {
  const LineCase cases[] = {
      {1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
      {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {4, 4, 1, 4, {{4, 4}, {3, 4}, {2, 4}}},
      {3, 3, 3, 3, {}},
  };
  for (const LineCase& c : cases) {
    CDC dc;
    auto pixels = MakeSurface(6, 6, 0xFFFFFF);
    dc.AttachSurface(pixels);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    dc.SelectObject(&pen);
    dc.MoveTo(c.x0, c.y0);
    dc.LineTo(c.x1, c.y1);
    int red = 0;
    for (const POINT& p : c.drawn) EXPECT_EQ(pixels->Row(p.y)[p.x], 0xFF0000u) << p.x << "," << p.y;
    for (uint32_t p : pixels->pixels) red += p == 0xFF0000u;
    EXPECT_EQ(red, static_cast<int>(c.drawn.size())) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(dc.GetCurrentPosition().x, c.x1);
  }
}

TEST(CDC, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  CDC dc;
  auto pixels = MakeSurface(5, 5, 0);
  dc.AttachSurface(pixels);
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CBrush brush(RGB(0, 0, 255));
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  // The pen draws the outline on rows and columns 0 and 3 and the brush fills the inside; the
  // right and bottom edges at 4 are left out.
  dc.Rectangle(0, 0, 4, 4);
  EXPECT_EQ(pixels->Row(0)[0], 0xFF0000u);
  EXPECT_EQ(pixels->Row(3)[3], 0xFF0000u);
  EXPECT_EQ(pixels->Row(1)[1], 0x0000FFu);
  EXPECT_EQ(pixels->Row(4)[4], 0u) << "right and bottom are excluded";
}

TEST(CDC, Draw3dRectPutsTheCornersOnTheBottomRightColour) {
  CDC dc;
  auto pixels = MakeSurface(4, 4, 0x555555);
  dc.AttachSurface(pixels);
  // The top-left colour covers the top and left edges, but the top-right and bottom-left corners
  // take the bottom-right colour.
  dc.Draw3dRect(0, 0, 4, 4, RGB(255, 255, 255), RGB(0, 0, 0));
  EXPECT_EQ(pixels->Row(0)[0], 0xFFFFFFu);
  EXPECT_EQ(pixels->Row(0)[2], 0xFFFFFFu);
  EXPECT_EQ(pixels->Row(0)[3], 0u) << "top-right corner";
  EXPECT_EQ(pixels->Row(3)[0], 0u) << "bottom-left corner";
  EXPECT_EQ(pixels->Row(1)[1], 0x555555u);
}

TEST(CDC, DrawEdgeRaisedUsesLightOutsideAndShadowInside) {
  CDC dc;
  auto pixels = MakeSurface(6, 6, 0x123456);
  dc.AttachSurface(pixels);
  RECT rect{0, 0, 6, 6};
  // EDGE_RAISED draws two rings: 3D light on the outer top-left, dark shadow on the outer
  // bottom-right, and highlight and shadow on the inner ring. BF_ADJUST moves the sides inward, so
  // left goes from 0 to 2 and bottom from 6 to 4.
  ASSERT_TRUE(dc.DrawEdge(&rect, EDGE_RAISED, BF_RECT | BF_ADJUST));
  // The lambda turns a COLORREF into the surface's 0x00RRGGBB order.
  auto pixel = [](COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
  EXPECT_EQ(pixels->Row(0)[0], static_cast<uint32_t>(pixel(GetSysColor(COLOR_3DLIGHT))));
  EXPECT_EQ(pixels->Row(5)[5], static_cast<uint32_t>(pixel(GetSysColor(COLOR_3DDKSHADOW))));
  EXPECT_EQ(pixels->Row(1)[1], static_cast<uint32_t>(pixel(GetSysColor(COLOR_BTNHIGHLIGHT))));
  EXPECT_EQ(pixels->Row(4)[4], static_cast<uint32_t>(pixel(GetSysColor(COLOR_BTNSHADOW))));
  EXPECT_EQ(pixels->Row(2)[2], 0x123456u);
  EXPECT_EQ(rect.left, 2);
  EXPECT_EQ(rect.bottom, 4);
}

TEST(CDC, FocusRectangleDrawnTwiceLeavesNothing) {
  CDC dc;
  auto pixels = MakeSurface(7, 5, 0x336699);
  const auto before = pixels->pixels;
  dc.AttachSurface(pixels);
  const RECT rect{1, 1, 6, 4};
  // The focus rectangle XORs a dotted outline with white: (1,1) inverts while (2,1) stays, and a
  // second call restores the surface.
  dc.DrawFocusRect(&rect);
  EXPECT_EQ(pixels->Row(1)[1], 0x336699u ^ 0xFFFFFFu);
  EXPECT_EQ(pixels->Row(1)[2], 0x336699u) << "dotted";
  EXPECT_EQ(pixels->Row(2)[2], 0x336699u) << "inside untouched";
  dc.DrawFocusRect(&rect);
  EXPECT_EQ(pixels->pixels, before);
}

TEST(CDC, ClipAndViewportOriginMoveAndLimitDrawing) {
  CDC dc;
  auto pixels = MakeSurface(6, 6, 0);
  dc.AttachSurface(pixels);
  const int saved = dc.SaveDC();
  // With the origin at (2,1), the logical clip 0..2 becomes device columns 2 and 3 and rows 1 and
  // 2, so the oversized fill paints just those four pixels.
  dc.SetViewportOrg(2, 1);
  EXPECT_EQ(dc.IntersectClipRect(0, 0, 2, 2), 2);
  dc.FillSolidRect(-5, -5, 20, 20, RGB(255, 255, 255));
  int white = 0;
  for (uint32_t p : pixels->pixels) white += p == 0xFFFFFFu;
  EXPECT_EQ(white, 4);
  EXPECT_EQ(pixels->Row(1)[2], 0xFFFFFFu);
  EXPECT_EQ(pixels->Row(2)[3], 0xFFFFFFu);
  RECT box;
  // GetClipBox answers in logical coordinates, so the box is 0..2 again.
  dc.GetClipBox(&box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 2);
  // RestoreDC brings back the origin and clip of the saved level, so (5,5), outside the former
  // clip, can be set again.
  ASSERT_TRUE(dc.RestoreDC(saved));
  EXPECT_EQ(dc.GetViewportOrg().x, 0);
  dc.SetPixel(5, 5, RGB(1, 1, 1));
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(1, 1, 1));
  EXPECT_FALSE(dc.RestoreDC(saved)) << "a level restores once";
}

// One 3x2 image at every depth: colours by pixel, row 0 is the top.
const uint32_t kImage[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x808080}};

struct DibCase {
  const char* name;
  int bits;
  DWORD compression;
  bool topDown;
  DWORD infoSize = 40;  ///< larger headers (version 4: 108, 5: 124) hold the masks at byte 40
};

/// Header, masks (at byte 40: after a 40-byte header, inside a larger one) or colour table
/// (after the header), then rows at *rowsAt; the block ends with the last row.
std::vector<BYTE> MakeDib(const DibCase& c, size_t* rowsAt) {
  // The block starts large enough for the header, a full 256-entry table and spare room; it is
  // later cut to the header plus the table, and the rows are appended.
  std::vector<BYTE> block(c.infoSize + 256 * 4 + 64, 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
  header->biSize = c.infoSize;
  header->biWidth = 3;
  // A negative height marks top-down rows.
  header->biHeight = c.topDown ? -2 : 2;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(c.bits);
  header->biCompression = c.compression;
  BYTE* table = block.data() + c.infoSize;
  const uint32_t palette[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
  size_t tableBytes = 0;
  if (c.bits <= 8) {
    // One-bit images get a black and white table with biClrUsed 0, meaning the full two entries.
    // Four- and eight-bit images get the six colours of kImage in order, each stored as blue,
    // green, red.
    const int entries = c.bits == 1 ? 2 : 6;
    header->biClrUsed = c.bits == 1 ? 0 : 6;
    for (int i = 0; i < entries; ++i) {
      const uint32_t p = c.bits == 1 ? (i == 0 ? 0x000000u : 0xFFFFFFu) : palette[i];
      table[i * 4] = p & 0xFF;
      table[i * 4 + 1] = (p >> 8) & 0xFF;
      table[i * 4 + 2] = (p >> 16) & 0xFF;
    }
    tableBytes = static_cast<size_t>(entries) * 4;
  } else if (c.compression == BI_BITFIELDS) {
    // 5-6-5 for 16 bits; red and blue swapped places for 32 bits.
    const uint32_t masks[3] = {c.bits == 16 ? 0xF800u : 0x000000FFu, c.bits == 16 ? 0x07E0u : 0x0000FF00u,
                               c.bits == 16 ? 0x001Fu : 0x00FF0000u};
    std::memcpy(block.data() + 40, masks, 12);
    // Only a 40-byte header needs 12 bytes after it for the masks; larger headers hold the masks
    // themselves.
    tableBytes = c.infoSize == 40 ? 12 : 0;
  }
  // Rows round up to whole 32-bit words. Three pixels at 24 bits are 72 bits, padded to 96, which
  // is 12 bytes; at 1 or 4 bits a row takes 4 bytes.
  const size_t stride = ((3 * static_cast<size_t>(c.bits) + 31) / 32) * 4;
  std::vector<BYTE> rows(stride * 2, 0);
  for (int y = 0; y < 2; ++y) {
    // Bottom-up images store row 0 of kImage last.
    BYTE* row = rows.data() + stride * static_cast<size_t>(c.topDown ? y : 1 - y);
    for (int x = 0; x < 3; ++x) {
      uint32_t p = kImage[y][x];
      // White and the three pure colours become index 1, which is white in the table; black and
      // grey become 0.
      if (c.bits == 1) p = (p == 0xFFFFFF || p == 0xFF0000 || p == 0x00FF00 || p == 0x0000FF) ? 1 : 0;
      const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      switch (c.bits) {
        case 1: row[x / 8] |= static_cast<BYTE>(p << (7 - x % 8)); break;
        case 4: {
          // Index y * 3 + x is the pixel's place in the table, which lists kImage in order; the
          // first pixel of each pair fills the high nibble.
          const int index = y * 3 + x;
          row[x / 2] |= static_cast<BYTE>(index << (x % 2 == 0 ? 4 : 0));
          break;
        }
        case 8: row[x] = static_cast<BYTE>(y * 3 + x); break;
        case 16: {
          // Red 0xFF gives 0x1F << 11 = 0xF800 with five-six-five fields, and 0x1F << 10 with
          // five-five-five.
          const uint32_t v = c.compression == BI_BITFIELDS ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                                           : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
          row[x * 2] = v & 0xFF;
          row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
          break;
        }
        case 24: row[x * 3] = static_cast<BYTE>(b); row[x * 3 + 1] = static_cast<BYTE>(g); row[x * 3 + 2] = static_cast<BYTE>(r); break;
        default: {
          // Here the red mask is the low byte, so red goes low; BI_RGB stores the 0x00RRGGBB
          // value, which lies in memory as blue, green, red, 0.
          const uint32_t v = c.compression == BI_BITFIELDS ? (b << 16) | (g << 8) | r : p;
          std::memcpy(row + x * 4, &v, 4);
          break;
        }
      }
    }
  }
  *rowsAt = c.infoSize + tableBytes;
  block.resize(*rowsAt);
  block.insert(block.end(), rows.begin(), rows.end());
  return block;
}

class DibDepth : public testing::TestWithParam<DibCase> {};

TEST_P(DibDepth, DrawsEveryPixelInPlace) {
  const DibCase& c = GetParam();
  size_t rowsAt = 0;
  std::vector<BYTE> block = MakeDib(c, &rowsAt);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(block.data());
  const BYTE* bits = block.data() + rowsAt;
  CDC dc;
  auto pixels = MakeSurface(5, 4, 0x111111);
  dc.AttachSurface(pixels);
  // The image lands at (1,1), and the call returns the 2 scan lines it drew.
  EXPECT_EQ(dc.SetDIBitsToDevice(1, 1, 3, 2, 0, 0, 0, 2, bits, info, DIB_RGB_COLORS), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint32_t expected = kImage[y][x];
      if (c.bits == 1) expected = expected == 0x000000 || expected == 0x808080 ? 0u : 0xFFFFFFu;
      if (c.bits == 16) {
        // Five- and six-bit fields widen by repeating their top bits.
        auto widen = [](uint32_t v, int keep) {
          // For grey 0x80 at five bits, top is 0x10, which widens to 0x80 | 0x04 = 0x84.
          const uint32_t top = v >> (8 - keep);
          return keep == 5 ? (top << 3) | (top >> 2) : (top << 2) | (top >> 4);
        };
        const int greenBits = c.compression == BI_BITFIELDS ? 6 : 5;
        expected = (widen(expected >> 16 & 0xFF, 5) << 16) | (widen(expected >> 8 & 0xFF, greenBits) << 8) |
                   widen(expected & 0xFF, 5);
      }
      EXPECT_EQ(pixels->Row(y + 1)[x + 1], expected) << c.name << " at " << x << "," << y;
    }
  // Pixels outside the 3x2 image keep 0x111111.
  EXPECT_EQ(pixels->Row(0)[0], 0x111111u);
  EXPECT_EQ(pixels->Row(3)[4], 0x111111u);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DibDepth,
    testing::Values(DibCase{"mono", 1, BI_RGB, false}, DibCase{"four", 4, BI_RGB, false},
                    DibCase{"eight", 8, BI_RGB, false}, DibCase{"eightTopDown", 8, BI_RGB, true},
                    DibCase{"rgb555", 16, BI_RGB, false}, DibCase{"rgb565fields", 16, BI_BITFIELDS, true},
                    DibCase{"bgr24", 24, BI_RGB, false}, DibCase{"bgr24TopDown", 24, BI_RGB, true},
                    DibCase{"xrgb32", 32, BI_RGB, false}, DibCase{"fields32", 32, BI_BITFIELDS, false},
                    DibCase{"fields16V4HeaderTopDown", 16, BI_BITFIELDS, true, 108},
                    DibCase{"fields32V5Header", 32, BI_BITFIELDS, false, 124},
                    DibCase{"eightV5Header", 8, BI_RGB, false, 124}, DibCase{"bgr24V4Header", 24, BI_RGB, true, 108}),
    [](const testing::TestParamInfo<DibCase>& info) { return std::string(info.param.name); });

TEST(CDC, FontFaceNamesAreCutAt31Characters) {
  LOGFONT logFont{};
  logFont.lfHeight = -11;
  std::memset(logFont.lfFaceName, 'x', LF_FACESIZE);  // no terminator at all
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&logFont));
  LOGFONT back{};
  ASSERT_NE(font.GetLogFont(&back), 0);
  // LF_FACESIZE is 32 bytes, so an unterminated name keeps 31 characters and a terminator.
  EXPECT_EQ(std::strlen(back.lfFaceName), 31u);
  EXPECT_EQ(back.lfHeight, -11);
}

TEST(CDC, SelectingReturnsThePreviousObjectOfTheSameKind) {
  CDC dc;
  dc.AttachSurface(MakeSurface(1, 1, 0));
  CBrush first(RGB(1, 1, 1)), second(RGB(2, 2, 2));
  // A fresh DC holds the stock white brush, and each SelectObject returns the previous object of
  // that kind, so selecting the stock brush back returns second.
  CBrush* stock = dc.SelectObject(&first);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->GetSafeHandle(), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(dc.SelectObject(&second), &first);
  EXPECT_EQ(dc.SelectObject(stock), &second);
  CPen pen(PS_SOLID, 1, 0);
  EXPECT_NE(dc.SelectObject(&pen), nullptr);
  CBitmap bitmap;
  bitmap.CreateBitmap(1, 1, 1, 1, nullptr);
  EXPECT_EQ(dc.SelectObject(&bitmap), nullptr) << "only memory DCs take bitmaps";
}

TEST(SystemMetrics, TablesAnswerTheIndicesTheKitUses) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
  EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
  // An unknown index gives 0.
  EXPECT_EQ(GetSysColor(999), 0u);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(-1), 0);
  // MulDiv rounds 768 / 72 = 10.67 to 11, and rounds negative values the same way to -11; a zero
  // divisor gives -1.
  EXPECT_EQ(MulDiv(8, 96, 72), 11);
  EXPECT_EQ(MulDiv(-8, 96, 72), -11);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace

namespace {

// Indices 2 and 3 lie beyond biClrUsed 2 and draw black. An RGBQUAD holds blue, green, red in that
// order, so colour 0 lands as 0x302010.
TEST(CDC, IndicesPastAShortColourTableDrawBlack) {
  // Two colours in the table, but the row's indices go up to 3.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = 40;
  info.header.biWidth = 4;
  info.header.biHeight = 1;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biClrUsed = 2;
  info.colours[0] = RGBQUAD{0x10, 0x20, 0x30, 0};
  info.colours[1] = RGBQUAD{0x40, 0x50, 0x60, 0};
  const BYTE row[4] = {0, 1, 2, 3};
  CDC dc;
  auto pixels = MakeSurface(4, 1, 0xABCDEF);
  dc.AttachSurface(pixels);
  EXPECT_EQ(dc.SetDIBitsToDevice(0, 0, 4, 1, 0, 0, 0, 1, row, reinterpret_cast<const BITMAPINFO*>(&info),
                                 DIB_RGB_COLORS),
            1);
  EXPECT_EQ(pixels->pixels, (std::vector<uint32_t>{0x302010, 0x605040, 0, 0}));
}

TEST(CDC, HeadersWithoutAPlaceForWhatFollowsThemDrawNothing) {
  // A header shorter than 40 bytes, and bit fields with a header too long for masks after it
  // and too short to hold them.
  struct Case {
    DWORD infoSize, compression;
  };
  // Each case must make the call return 0 and leave the pixel as it was; bit fields need the masks
  // in bytes 40 to 52.
  for (const Case c : {Case{12, BI_RGB}, Case{44, BI_BITFIELDS}, Case{48, BI_BITFIELDS}}) {
    std::vector<BYTE> block(64 + 4, 0xFF);
    BITMAPINFOHEADER header{};
    header.biSize = c.infoSize;
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = c.compression;
    std::memcpy(block.data(), &header, sizeof header);
    CDC dc;
    auto pixels = MakeSurface(1, 1, 0xABCDEF);
    dc.AttachSurface(pixels);
    EXPECT_EQ(dc.SetDIBitsToDevice(0, 0, 1, 1, 0, 0, 0, 1, block.data() + 64,
                                   reinterpret_cast<const BITMAPINFO*>(block.data()), DIB_RGB_COLORS),
              0)
        << c.infoSize;
    EXPECT_EQ(pixels->pixels[0], 0xABCDEFu) << c.infoSize;
  }
}

}  // namespace

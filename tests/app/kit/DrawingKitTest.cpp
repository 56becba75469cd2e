// The drawing kit: gradients, transparent bitmaps, off-screen drawing, fonts and BMP files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "CQXFont.h"
#include "CQXGuiSet.h"
#include "CQXImage.h"
#include "CQXMemDC.h"
#include "CQXQShade.h"
#include "CQXTransBmp.h"
#include "FillRectSolid.h"
#include "SurfaceSnapshot.h"

namespace {

// Builds a shared surface of width × height pixels, every one set to pixel; the sizes are cast to
// size_t first, so the pixel count is multiplied in size_t and not in int.
std::shared_ptr<vtui::Surface> MakeSurface(int width, int height, uint32_t pixel) {
  auto surface = std::make_shared<vtui::Surface>();
  surface->width = width;
  surface->height = height;
  surface->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), pixel);
  return surface;
}

/// A surface pixel (0x00RRGGBB) of a COLORREF.
uint32_t Pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Paint takes left, top, right, bottom with right and bottom excluded: the square 2..8 fills rows
// and columns 2 to 7 and leaves (8, 8) at 0. Equal colours are filled directly, so no bitmap is
// cached and the cached width stays 0.
TEST(CQXQShade, EqualColoursGiveASolidFillAndNoCache) {
  CDC dc;
  auto pixels = MakeSurface(10, 10, 0);
  dc.AttachSurface(pixels);
  CQXQShade shade(0x123456, 0x123456);
  shade.Paint(&dc, 2, 2, 8, 8);
  EXPECT_EQ(shade.GetCachedWidth(), 0);
  EXPECT_EQ(pixels->Row(2)[2], Pixel(0x123456));
  EXPECT_EQ(pixels->Row(7)[7], Pixel(0x123456));
  EXPECT_EQ(pixels->Row(8)[8], 0u);
}

// Below 16 bits of colour depth Paint draws no gradient: every pixel of the 4×4 surface takes the
// start colour and none takes the end colour.
TEST(CQXQShade, FewerThan16BitsGiveASolidFillOfTheStartColour) {
  CDC dc;
  auto pixels = MakeSurface(4, 4, 0);
  dc.AttachSurface(pixels);
  CQXQShade shade(RGB(10, 20, 30), RGB(200, 100, 0));
  shade.SetColourDepth(8);
  shade.Paint(&dc, 0, 0, 4, 4);
  for (uint32_t p : pixels->pixels) EXPECT_EQ(p, Pixel(RGB(10, 20, 30)));
}

// Row y is expected to hold channel value y, from 0 on row 0 to 254 on the last row, so the end
// value 255 itself is never drawn. The first case runs into the low byte (red) and the second into
// the high byte (blue), which checks that channels are not swapped between a COLORREF and a
// surface pixel.
TEST(CQXQShade, OneStepPerRowFromBlackToTheLowByte) {
  // 0x0000FF is the low byte of a COLORREF: red. 255 rows make 255 bands of one row.
  struct Case {
    // The end colour of the gradient; the start is always black.
    COLORREF end;
    // Gives the colour that row y must hold for this end colour.
    COLORREF (*row)(int);
  };
  const Case cases[] = {{0x0000FF, [](int y) { return RGB(static_cast<BYTE>(y), 0, 0); }},
                        {RGB(0, 0, 255), [](int y) { return RGB(0, 0, static_cast<BYTE>(y)); }}};
  for (const Case& c : cases) {
    CDC dc;
    // The grey background would show through on any row the gradient left unpainted.
    auto pixels = MakeSurface(3, 255, 0x777777);
    dc.AttachSurface(pixels);
    CQXQShade shade(0x000000, c.end);
    shade.Paint(&dc, 0, 0, 3, 255);
    // Only the first and last columns are checked, as every column of a vertical band holds the
    // same colour.
    for (int y = 0; y < 255; ++y) {
      ASSERT_EQ(pixels->Row(y)[0], Pixel(c.row(y))) << "row " << y;
      ASSERT_EQ(pixels->Row(y)[2], Pixel(c.row(y))) << "row " << y;
    }
  }
}

// In horizontal mode the colour changes by column and not by row. Green 0 to 4 over four columns
// gives one step per column, so column x holds green x on both rows.
TEST(CQXQShade, HorizontalBandsRunLeftToRight) {
  CDC dc;
  auto pixels = MakeSurface(4, 2, 0);
  dc.AttachSurface(pixels);
  CQXQShade shade(RGB(0, 0, 0), RGB(0, 4, 0));  // 4 steps over 4 columns
  shade.SetHorizontal(true);
  shade.Paint(&dc, 0, 0, 4, 2);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(pixels->Row(0)[x], Pixel(RGB(0, static_cast<BYTE>(x), 0))) << x;
    EXPECT_EQ(pixels->Row(1)[x], Pixel(RGB(0, static_cast<BYTE>(x), 0))) << x;
  }
}

// A bitmap built by Paint is cached at the size of the rectangle and reused by a later Paint of
// the same size. Changing the direction, or setting a colour equal to the current one, keeps the
// cache. A new start colour drops it, and the next Paint rebuilds it.
TEST(CQXQShade, TheCacheIsKeptForTheSameSizeAndDroppedByAColour) {
  CDC dc;
  auto pixels = MakeSurface(20, 20, 0);
  dc.AttachSurface(pixels);
  CQXQShade shade(0x6A51FD, 0x50FAFE);
  shade.Paint(&dc, 0, 0, 10, 20);
  EXPECT_EQ(shade.GetCachedWidth(), 10);
  EXPECT_EQ(shade.GetCachedHeight(), 20);
  // Kept so the second Paint, at x 10 to 20, can be checked against the first.
  const uint32_t top = pixels->Row(0)[0];
  shade.Paint(&dc, 10, 0, 20, 20);
  EXPECT_EQ(pixels->Row(0)[10], top) << "the same bitmap at another place";
  shade.SetHorizontal(true);
  EXPECT_EQ(shade.GetCachedWidth(), 10) << "direction alone keeps the cache";
  shade.SetEndColor(0x50FAFE);
  EXPECT_EQ(shade.GetCachedWidth(), 10) << "the same colour keeps it";
  shade.SetStartColor(0x000000);
  EXPECT_EQ(shade.GetCachedWidth(), 0);
  shade.Paint(&dc, 0, 0, 10, 20);
  EXPECT_EQ(shade.GetCachedWidth(), 10);
  EXPECT_NE(pixels->Row(0)[0], top) << "rebuilt from the new start colour";
}

// A zero-width rectangle (3..3) and a reversed one (5..1) leave every pixel as it was, for a
// gradient shade and for a solid one. The gradient never builds a bitmap for them.
TEST(CQXQShade, AnEmptyOrReversedRectangleDrawsNothing) {
  CDC dc;
  auto pixels = MakeSurface(6, 6, 0x444444);
  dc.AttachSurface(pixels);
  const auto before = pixels->pixels;
  CQXQShade shade(0, RGB(255, 255, 255));
  shade.Paint(&dc, 3, 3, 3, 5);
  shade.Paint(&dc, 5, 5, 1, 1);
  CQXQShade solid(0x101010, 0x101010);
  solid.Paint(&dc, 4, 4, 2, 2);
  EXPECT_EQ(pixels->pixels, before);
  EXPECT_EQ(shade.GetCachedWidth(), 0);
}

// Paints three 20-row strips into a 240×60 surface and writes it as a PNG into the snapshot
// folder: a horizontal caption, then two vertical bars with the accent and completion colours. It
// then checks each strip's two ends against its colours.
TEST(CQXQShade, SnapshotForReview) {
  CDC dc;
  auto pixels = MakeSurface(240, 60, 0);
  dc.AttachSurface(pixels);
  CQXQShade caption(0xC9C0C0, 0xC96060);
  caption.SetHorizontal(true);
  caption.Paint(&dc, 0, 0, 240, 20);
  CQXQShade progress(0x6A51FD, 0x50FAFE);
  progress.Paint(&dc, 0, 20, 240, 40);
  CQXQShade complete(0x56B841, 0xCAF3AB);
  complete.Paint(&dc, 0, 40, 240, 60);
  // The PNG is written to the folder given by VT_SNAPSHOT_DIR at build time; SaveSurfacePng
  // reports whether the file was written.
  EXPECT_TRUE(vtui::SaveSurfacePng(*pixels, std::string(VT_SNAPSHOT_DIR) + "/kit_gradients.png"));
  // Each strip runs from near its start colour (a band thinner than a pixel leaves its last
  // colour there) to within a step of its end colour: the caption from left to right, the two
  // bars from top to bottom.
  const struct {
    // Two end points along the strip's direction: the caption's middle row from column 0 to 239,
    // and each bar's middle column from its first row to its last.
    int x0, y0, x1, y1;
    COLORREF start, end;
  } strips[] = {{0, 10, 239, 10, 0xC9C0C0, 0xC96060}, {120, 20, 120, 39, 0x6A51FD, 0x50FAFE},
                {120, 40, 120, 59, 0x56B841, 0xCAF3AB}};
  for (const auto& strip : strips) {
    // The pixels at the two ends of the strip.
    const uint32_t first = pixels->Row(strip.y0)[strip.x0], last = pixels->Row(strip.y1)[strip.x1];
    const uint32_t start = Pixel(strip.start), end = Pixel(strip.end);
    // Shifts 16, 8 and 0 select red, green and blue of a 0x00RRGGBB pixel; each channel is tested
    // on its own.
    for (int shift : {0, 8, 16}) {
      auto channel = [shift](uint32_t pixel) { return static_cast<int>((pixel >> shift) & 0xFF); };
      // The first pixel must be at least as near the start colour as the end colour in each
      // channel, which allows the band that ends there to differ slightly from the exact start
      // value.
      EXPECT_LE(std::abs(channel(first) - channel(start)), std::abs(channel(first) - channel(end)))
          << strip.y0 << " channel " << shift;
      // The last pixel must be within 3 of the end colour in each channel.
      EXPECT_NEAR(channel(end), channel(last), 3) << strip.y0 << " channel " << shift;
    }
  }
}

// FillRectSolid fills (1,1) to (3,3) with the right and bottom edges excluded, so (3,3) keeps 0.
// Afterwards the brush selected before the call is still the current one.
TEST(FillRectSolid, FillsAndLeavesTheBrushAsItWas) {
  CDC dc;
  auto pixels = MakeSurface(4, 4, 0);
  dc.AttachSurface(pixels);
  CBrush mine(RGB(1, 2, 3));
  dc.SelectObject(&mine);
  FillRectSolid(&dc, 1, 1, 3, 3, RGB(9, 8, 7));
  EXPECT_EQ(pixels->Row(1)[1], Pixel(RGB(9, 8, 7)));
  EXPECT_EQ(pixels->Row(3)[3], 0u);
  EXPECT_EQ(dc.GetCurrentBrush(), &mine);
}

// Only exact white 0xFFFFFF in the source counts as transparent: those pixels leave the target
// untouched, while near-white 0xFFFFFE and every other colour are copied as they are.
TEST(CQXTransBmp, WhiteSourcePixelsLeaveTheTargetBitIdentical) {
  CDC target;
  auto pixels = MakeSurface(6, 5, 0);
  // A different value at each target pixel, kept within 24 bits, so a pixel overwritten with the
  // wrong source pixel would show.
  for (size_t i = 0; i < pixels->pixels.size(); ++i) pixels->pixels[i] = static_cast<uint32_t>(i * 0x0A0B0C) & 0xFFFFFF;
  target.AttachSurface(pixels);
  const auto before = pixels->pixels;
  // 3x2 image: white, red, white / near-white, black, white.
  const BYTE rows[2][12] = {{0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0},
                            {0xFE, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0}};
  CQXTransBmp bitmap;
  // A 3×2 bitmap of one plane at 32 bits, created without initial bits; its pixels are written
  // through GetSurface below.
  ASSERT_TRUE(bitmap.CreateBitmap(3, 2, 1, 32, nullptr));
  auto image = bitmap.GetSurface();
  const uint32_t source[2][3] = {{0xFFFFFF, 0xFF0000, 0xFFFFFF}, {0xFFFFFE, 0x000000, 0xFFFFFF}};
  (void)rows;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image->Row(y)[x] = source[y][x];
  EXPECT_EQ(bitmap.GetWidth(), 3);
  EXPECT_EQ(bitmap.GetHeight(), 2);
  // The image lands at columns 2 to 4 and rows 1 to 2 of the 6×5 target.
  bitmap.DrawTransparent(&target, 2, 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      const uint32_t was = before[static_cast<size_t>(y * 6 + x)];
      // Inside the image, the source pixel at (x − 2, y − 1) unless it is white; everywhere else,
      // and for white, the pixel that was there before.
      const uint32_t expected = inside && source[y - 1][x - 2] != 0xFFFFFF ? source[y - 1][x - 2] : was;
      EXPECT_EQ(pixels->Row(y)[x], expected) << x << "," << y;
    }
}

// Drawing on the memory DC goes to a 32-bit off-screen buffer and reaches the target only when the
// memory DC is destroyed at the end of the block. The whole client rectangle is copied then, so
// unpainted buffer pixels overwrite the target's 0x010101 with 0.
TEST(CQXMemDC, CopiesItsDrawingToTheTargetWhenItGoes) {
  CDC target;
  auto pixels = MakeSurface(5, 4, 0x010101);
  target.AttachSurface(pixels);
  const RECT client{0, 0, 5, 4};
  {
    CQXMemDC memory(&target, client);
    EXPECT_EQ(memory.GetDeviceCaps(BITSPIXEL), 32);
    // Left 1, top 1, width 2, height 2: it covers (1,1) to (2,2).
    memory.FillSolidRect(1, 1, 2, 2, RGB(255, 0, 0));
    EXPECT_EQ(pixels->Row(1)[1], 0x010101u) << "nothing shows before the end";
  }
  EXPECT_EQ(pixels->Row(1)[1], 0xFF0000u);
  EXPECT_EQ(pixels->Row(2)[2], 0xFF0000u);
  EXPECT_EQ(pixels->Row(0)[0], 0u) << "the whole rectangle is copied, background included";
}

// --- Fonts ---

TEST(CQXFont, DefaultsToTheDialogFaceAtEightPoints) {
  // A new font has the default face at weight normal, variable pitch and the default character
  // set. Both heights fit points × 96 / 72 rounded and negated: 8 gives 10.67, so −11; 10 gives
  // 13.33, so −13.
  CQXFont font;
  LOGFONT logFont{};
  // GetLogFont returns nonzero when it fills the structure.
  ASSERT_NE(font.GetLogFont(&logFont), 0);
  EXPECT_STREQ(logFont.lfFaceName, "MS Shell Dlg");
  EXPECT_EQ(logFont.lfHeight, -11);
  EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
  EXPECT_EQ(logFont.lfPitchAndFamily, VARIABLE_PITCH);
  EXPECT_EQ(logFont.lfCharSet, DEFAULT_CHARSET);
  font.SetPointSize(10);
  EXPECT_EQ(font.GetHeight(), -13);
  font.GetLogFont(&logFont);
  EXPECT_EQ(logFont.lfHeight, -13);
}

// Style bit 1 is bold, 2 italic, 4 underline and 8 strike-out, and any nonzero style also sets
// weight 700. Italic alone (2) therefore comes out bold, and only style 0 keeps weight 400.
TEST(CQXFont, AnyStyleBitMakesTheFontBold) {
  struct Case {
    BYTE style;
    LONG weight;
    BYTE italic, underline, strikeOut;
  };
  const Case cases[] = {{0, 400, 0, 0, 0}, {1, 700, 0, 0, 0}, {2, 700, 1, 0, 0}, {4, 700, 0, 1, 0},
                        {8, 700, 0, 0, 1}, {15, 700, 1, 1, 1}};
  for (const Case& c : cases) {
    CQXFont font;
    font.SetStyle(c.style);
    LOGFONT logFont{};
    font.GetLogFont(&logFont);
    EXPECT_EQ(logFont.lfWeight, c.weight) << int(c.style);
    EXPECT_EQ(logFont.lfItalic != 0, c.italic != 0) << int(c.style);
    EXPECT_EQ(logFont.lfUnderline != 0, c.underline != 0) << int(c.style);
    EXPECT_EQ(logFont.lfStrikeOut != 0, c.strikeOut != 0) << int(c.style);
  }
}

// A 40-character face name is stored, returned and copied into the LOGFONT as its first 31
// characters, which leaves room for the terminator in the structure's face-name field.
TEST(CQXFont, FaceNamesAreCutAt31Characters) {
  CQXFont font;
  font.SetFaceName(std::string(40, 'f'));
  EXPECT_EQ(font.GetFaceName(), std::string(31, 'f'));
  LOGFONT logFont{};
  font.GetLogFont(&logFont);
  EXPECT_EQ(std::string(logFont.lfFaceName), std::string(31, 'f'));
}

// Gives each test its own scratch file path plus a ".out" companion, and removes both after the
// test. Load reads a whole file into bytes, and Save writes bytes to a file.
class KitFile : public testing::Test {
 protected:
  void SetUp() override {
    // Parameterised test names hold '/', which is replaced so the name makes one file name and not
    // a folder path.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps test programs running at the same time from sharing a file.
    path = testing::TempDir() + "kit_" + std::to_string(getpid()) + "_" + name;
  }
  void TearDown() override {
    std::remove(path.c_str());
    std::remove((path + ".out").c_str());
  }
  static std::vector<BYTE> Load(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  }
  static void Save(const std::string& name, const std::vector<BYTE>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string path;
};

// A font archive holds a one-byte face length, the face characters, the height as four
// little-endian bytes (−17 is EF FF FF FF), the pitch-and-family byte and the style byte. The
// store happens inside a block, so the archive and file are closed before the bytes are read. The
// italic style loads back as style 2 and, because any style bit makes the font bold, with weight
// FW_BOLD.
TEST_F(KitFile, FontsRoundTripThroughAnArchive) {
  {
    CQXFont font;
    font.SetFaceName("DejaVu Sans");
    font.SetHeight(-17);
    font.SetStyle(CQXFont::styleItalic);
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    CArchive archive(&file, CArchive::store);
    font.Serialize(archive);
    archive.Close();
  }
  // Read only after the block above has closed the file, so every stored byte is in it.
  const std::vector<BYTE> bytes = Load(path);
  const std::vector<BYTE> expected = {11, 'D', 'e', 'j', 'a', 'V', 'u', ' ', 'S', 'a', 'n', 's',
                                      0xEF, 0xFF, 0xFF, 0xFF, VARIABLE_PITCH, 2};
  EXPECT_EQ(bytes, expected);
  CQXFont back;
  CFile file;
  ASSERT_TRUE(file.Open(path, CFile::modeRead));
  CArchive archive(&file, CArchive::load);
  back.Serialize(archive);
  EXPECT_EQ(back.GetFaceName(), "DejaVu Sans");
  EXPECT_EQ(back.GetHeight(), -17);
  EXPECT_EQ(back.GetStyle(), 2);
  LOGFONT logFont{};
  back.GetLogFont(&logFont);
  EXPECT_EQ(logFont.lfWeight, FW_BOLD);
}

// The archive ends after two of the four height bytes. Serialize throws CFileException and the
// font keeps its default face and height, so nothing read before the failure is applied.
TEST_F(KitFile, AShortFontArchiveThrowsAndKeepsTheFont) {
  Save(path, {3, 'A', 'b', 'c', 0xF0, 0xFF});
  CQXFont font;
  CFile file;
  ASSERT_TRUE(file.Open(path, CFile::modeRead));
  CArchive archive(&file, CArchive::load);
  EXPECT_THROW(font.Serialize(archive), CFileException);
  EXPECT_EQ(font.GetFaceName(), "MS Shell Dlg");
  EXPECT_EQ(font.GetHeight(), -11);
}

// Each archive holds face "A", the height's four bytes, variable pitch and style 0. Heights from
// −32768 to 32768 load; −32769, 32769 and both 32-bit limits throw and keep the default face and
// height −11.
TEST_F(KitFile, FontArchivesWithImpossibleHeightsThrowAndKeepTheFont) {
  struct Case {
    LONG height;
    bool loads;
  };
  for (const Case c : {Case{INT32_MIN, false}, Case{INT32_MAX, false}, Case{-32769, false}, Case{32769, false},
                       Case{-32768, true}, Case{32768, true}}) {
    // Cast to unsigned so the shifts below give the two's-complement bytes, low byte first.
    const auto h = static_cast<uint32_t>(c.height);
    Save(path, {1, 'A', static_cast<BYTE>(h), static_cast<BYTE>(h >> 8), static_cast<BYTE>(h >> 16),
                static_cast<BYTE>(h >> 24), VARIABLE_PITCH, 0});
    CQXFont font;
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    if (c.loads) {
      EXPECT_NO_THROW(font.Serialize(archive)) << c.height;
      EXPECT_EQ(font.GetHeight(), c.height);
      EXPECT_EQ(font.GetFaceName(), "A");
    } else {
      EXPECT_THROW(font.Serialize(archive), CFileException) << c.height;
      EXPECT_EQ(font.GetHeight(), -11) << c.height;
      EXPECT_EQ(font.GetFaceName(), "MS Shell Dlg") << c.height;
    }
  }
}

// --- BMP files ---

/// A BMP file: file header, info header (of biSize bytes), masks or colour table, rows (top
/// down for a negative height). Bit-field masks are 5-6-5 for 16 bits and red in the low byte
/// for 32 bits, at byte 40 of the header block: after a 40-byte header, inside a larger one.
std::vector<BYTE> MakeBmp(int width, int height, int bits, DWORD clrUsed = 0, DWORD compression = BI_RGB,
                          DWORD infoSize = 40) {
  // Each row is padded to a multiple of four bytes: 5 pixels at 24 bits take (120 + 31) / 32 × 4 =
  // 16 bytes, and 5 pixels at 1 bit take 4.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // A top-down file stores the same number of rows as a bottom-up one.
  const size_t rows = static_cast<size_t>(std::abs(height));
  // A nonzero clrUsed sets the table size; otherwise 8 bits or fewer get the full 2^bits entries
  // (256 at 8 bits), and deeper kinds get none.
  const size_t entries = clrUsed != 0 ? clrUsed : (bits <= 8 ? (1u << bits) : 0);
  // Twelve mask bytes follow the header only for a 40-byte header; a larger header holds them
  // inside itself.
  const size_t masks = compression == BI_BITFIELDS && infoSize == 40 ? 12 : 0;
  // Pixel data starts after the 14-byte file header, the info header, any masks and the table: 8
  // bits with a 40-byte header gives 14 + 40 + 1024 = 1078.
  const size_t offBits = 14 + infoSize + masks + entries * 4;
  const size_t pixelBytes = stride * rows;
  // Zero-filled, so the reserved fields and every header field not set below are 0.
  std::vector<BYTE> file(offBits + pixelBytes, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  // The file size goes at byte 2 and the pixel offset at byte 10.
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, static_cast<uint32_t>(offBits));
  put32(14, infoSize);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  // One plane at byte 26 and the bit count at byte 28.
  file[26] = 1;
  file[28] = static_cast<BYTE>(bits);
  put32(30, compression);
  // Image size 0 at byte 34; readers then work it out from the width, height and bit count.
  put32(34, 0);
  put32(46, clrUsed);
  // The masks go at file bytes 54 to 65, bytes 40 to 51 of the header block, whether they sit
  // after a 40-byte header or inside a larger one.
  if (compression == BI_BITFIELDS) {
    put32(14 + 40, bits == 16 ? 0xF800 : 0x0000FF);
    put32(14 + 44, bits == 16 ? 0x07E0 : 0x00FF00);
    put32(14 + 48, bits == 16 ? 0x001F : 0xFF0000);
  }
  // Each entry is blue, green, red and a reserved byte; the values wrap at 256, and the reserved
  // byte stays 0.
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = 14 + infoSize + masks + i * 4;
    file[at] = static_cast<BYTE>(i * 3);
    file[at + 1] = static_cast<BYTE>(i * 5);
    file[at + 2] = static_cast<BYTE>(i * 7);
  }
  // Fills the pixel bytes with a pattern that wraps at 256, so a round trip must keep every pixel
  // byte, padding included.
  for (size_t i = offBits; i < file.size(); ++i) file[i] = static_cast<BYTE>(i * 13 + 1);
  return file;
}

// paletteEntries is the colour count the reader must report; height defaults to 3, bottom-up.
struct RoundTripCase {
  const char* name;
  int bits;
  DWORD clrUsed, compression, infoSize;
  int paletteEntries;
  int height = 3;  ///< negative: top-down rows
};

class BmpRoundTrip : public KitFile, public testing::WithParamInterface<RoundTripCase> {};

// Reads a MakeBmp file and writes it back. Success is result 1, and the height is reported as 3
// for top-down files too. The palette pointer is set exactly when the kind has table entries, and
// the written file must match the original byte for byte, so header size, masks, clrUsed and row
// order all survive.
TEST_P(BmpRoundTrip, ReadThenWriteGivesTheSameBytes) {
  const RoundTripCase& c = GetParam();
  const std::vector<BYTE> original = MakeBmp(5, c.height, c.bits, c.clrUsed, c.compression, c.infoSize);
  Save(path, original);
  CQXImage image;
  {
    CFile in;
    ASSERT_TRUE(in.Open(path, CFile::modeRead));
    ASSERT_EQ(image.ReadBmp(in), 1);
  }
  EXPECT_EQ(image.GetWidth(), 5);
  EXPECT_EQ(image.GetHeight(), 3);
  EXPECT_EQ(image.GetColourCount(), c.paletteEntries);
  EXPECT_EQ(image.GetPalette() != nullptr, c.paletteEntries > 0);
  {
    CFile out;
    ASSERT_TRUE(out.Open(path + ".out", CFile::modeCreate | CFile::modeWrite));
    ASSERT_EQ(image.WriteBmp(out), 1);
  }
  EXPECT_EQ(Load(path + ".out"), original);
}

// The 1-, 4- and 8-bit kinds get 2, 16 and 256 entries; "eightUsed" gets 7 from clrUsed; the 16-,
// 24- and 32-bit kinds get none. Header sizes 108 and 124 carry their masks inside the header.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpRoundTrip,
    testing::Values(RoundTripCase{"mono", 1, 0, BI_RGB, 40, 2}, RoundTripCase{"four", 4, 0, BI_RGB, 40, 16},
                    RoundTripCase{"eight", 8, 0, BI_RGB, 40, 256}, RoundTripCase{"eightUsed", 8, 7, BI_RGB, 40, 7},
                    RoundTripCase{"rgb24", 24, 0, BI_RGB, 40, 0}, RoundTripCase{"fields16", 16, 0, BI_BITFIELDS, 40, 0},
                    RoundTripCase{"v4header32", 32, 0, BI_BITFIELDS, 108, 0},
                    RoundTripCase{"v5header16", 16, 0, BI_BITFIELDS, 124, 0},
                    RoundTripCase{"v5header8", 8, 0, BI_RGB, 124, 256},
                    RoundTripCase{"topDown8", 8, 0, BI_RGB, 40, 256, -3},
                    RoundTripCase{"topDownFields32", 32, 0, BI_BITFIELDS, 40, 0, -3}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Loading through an archive reads a whole BMP file. Storing writes the whole file at the
// archive's current position, here after one byte already stored, so the output is that byte
// followed by the original file.
TEST_F(KitFile, SerializedImagesAreWholeBmpFiles) {
  const std::vector<BYTE> original = MakeBmp(4, 2, 24);
  Save(path, original);
  CQXImage image;
  {
    CFile in;
    ASSERT_TRUE(in.Open(path, CFile::modeRead));
    CArchive archive(&in, CArchive::load);
    image.Serialize(archive);
  }
  ASSERT_EQ(image.GetWidth(), 4);
  {
    CFile out;
    ASSERT_TRUE(out.Open(path + ".out", CFile::modeCreate | CFile::modeWrite));
    CArchive archive(&out, CArchive::store);
    archive << static_cast<BYTE>(0x42);  // something before it in the same archive
    image.Serialize(archive);
    archive.Close();
  }
  std::vector<BYTE> expected = {0x42};
  expected.insert(expected.end(), original.begin(), original.end());
  EXPECT_EQ(Load(path + ".out"), expected);
}

// damage changes a 4×4 8-bit MakeBmp file; result is the code ReadBmp must return for it.
struct DamageCase {
  const char* name;
  void (*damage)(std::vector<BYTE>&);
  int result;
};

// Writes v at byte at, low byte first, as the BMP headers store it.
void Put32(std::vector<BYTE>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

class BmpDamage : public KitFile, public testing::WithParamInterface<DamageCase> {};

// The image first holds a good 2×2 picture, so each failed read must also clear what was there
// before: it must be empty and of size 0, and Draw must return 0.
TEST_P(BmpDamage, GivesItsResultAndAnEmptyImage) {
  const DamageCase& c = GetParam();
  std::vector<BYTE> bytes = MakeBmp(4, 4, 8);
  c.damage(bytes);
  Save(path, bytes);
  CQXImage image;
  // Loaded first, so that a failure must also empty it.
  {
    // The good file uses the ".out" path, which TearDown removes.
    const std::vector<BYTE> good = MakeBmp(2, 2, 24);
    Save(path + ".out", good);
    CFile in;
    ASSERT_TRUE(in.Open(path + ".out", CFile::modeRead));
    ASSERT_EQ(image.ReadBmp(in), 1);
  }
  CFile in;
  ASSERT_TRUE(in.Open(path, CFile::modeRead));
  EXPECT_EQ(image.ReadBmp(in), c.result) << c.name;
  EXPECT_TRUE(image.IsEmpty()) << c.name;
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  CDC dc;
  dc.AttachSurface(MakeSurface(2, 2, 0));
  EXPECT_EQ(image.Draw(&dc, 0, 0), 0);
}

// Code 5 is expected wherever the bytes end too soon: an empty or cut file header, an offset or
// image size past the end, or one pixel byte short. Code 4 is expected for values that are out of
// range: not "BM", an offset below 54, a header size below 40 or 0x10000, height 0 or 0x80000000,
// width 0, 0x7FFFFFFF rows of 0x7FFFFFFF pixels, 7 bits, compression 1, 255 entries with only 16
// bytes before the pixels, 300 entries, and an image size of 3 where 16 bytes are needed.
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpDamage,
    testing::Values(
        DamageCase{"empty", [](std::vector<BYTE>& f) { f.clear(); }, 5},
        DamageCase{"shortFileHeader", [](std::vector<BYTE>& f) { f.resize(13); }, 5},
        DamageCase{"notBM", [](std::vector<BYTE>& f) { f[0] = 'P'; }, 4},
        DamageCase{"offsetBelow54", [](std::vector<BYTE>& f) { Put32(f, 10, 53); }, 4},
        DamageCase{"offsetBeyondFile", [](std::vector<BYTE>& f) { Put32(f, 10, 0x7FFFFFF0); }, 5},
        DamageCase{"infoSizeBelow40", [](std::vector<BYTE>& f) { Put32(f, 14, 12); }, 4},
        DamageCase{"infoSizeBeyondBlock", [](std::vector<BYTE>& f) { Put32(f, 14, 0x10000); }, 4},
        DamageCase{"lowestHeight", [](std::vector<BYTE>& f) { Put32(f, 22, 0x80000000u); }, 4},
        DamageCase{"zeroHeight", [](std::vector<BYTE>& f) { Put32(f, 22, 0); }, 4},
        // Bit fields with a header too long for masks after it and too short to hold them.
        DamageCase{"fieldsWithoutTheirMasks",
                   [](std::vector<BYTE>& f) { Put32(f, 14, 44); f[28] = 16; Put32(f, 30, BI_BITFIELDS); }, 4},
        DamageCase{"zeroWidth", [](std::vector<BYTE>& f) { Put32(f, 18, 0); }, 4},
        DamageCase{"overflowingRows", [](std::vector<BYTE>& f) { Put32(f, 18, 0x7FFFFFFF); Put32(f, 22, 0x7FFFFFFF); }, 4},
        DamageCase{"oddBitCount", [](std::vector<BYTE>& f) { f[28] = 7; }, 4},
        DamageCase{"compressed", [](std::vector<BYTE>& f) { Put32(f, 30, 1); }, 4},
        DamageCase{"tableBeyondBlock", [](std::vector<BYTE>& f) { Put32(f, 46, 255); Put32(f, 10, 14 + 40 + 16); }, 4},
        DamageCase{"tooManyColours", [](std::vector<BYTE>& f) { Put32(f, 46, 300); }, 4},
        DamageCase{"sizeImageTooSmall", [](std::vector<BYTE>& f) { Put32(f, 34, 3); }, 4},
        DamageCase{"sizeImageBeyondFile", [](std::vector<BYTE>& f) { Put32(f, 34, 0x7FFFFFF0); }, 5},
        DamageCase{"shortPixels", [](std::vector<BYTE>& f) { f.resize(f.size() - 1); }, 5}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The bottom file row holds red and green as blue-green-red bytes plus two pad bytes, and the top
// holds blue and white. Drawn at (1,1), the top row lands on surface row 1. With the frame on, the
// image's own top-left pixel turns black and its bottom-right white, so the frame lies over the
// image's edge pixels.
TEST_F(KitFile, AnImageDrawsBottomUpRowsInPlaceWithItsFrame) {
  // 2x2, 24 bits, bottom-up: the first row in the file is the bottom one.
  std::vector<BYTE> bytes = MakeBmp(2, 2, 24);
  // A 24-bit file with a 40-byte header has no table, so pixel data starts at 14 + 40 = 54.
  const size_t at = 54;
  const BYTE rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, /* bottom: red, green */ 255, 0, 0, 255, 255, 255, 0, 0};
  std::memcpy(bytes.data() + at, rows, 16);
  Save(path, bytes);
  CQXImage image;
  CFile in;
  ASSERT_TRUE(in.Open(path, CFile::modeRead));
  ASSERT_EQ(image.ReadBmp(in), 1);
  CDC dc;
  auto pixels = MakeSurface(4, 4, 0x333333);
  dc.AttachSurface(pixels);
  EXPECT_EQ(image.Draw(&dc, 1, 1), 1);
  EXPECT_EQ(pixels->Row(1)[1], 0x0000FFu);
  EXPECT_EQ(pixels->Row(1)[2], 0xFFFFFFu);
  EXPECT_EQ(pixels->Row(2)[1], 0xFF0000u);
  EXPECT_EQ(pixels->Row(2)[2], 0x00FF00u);
  image.Set3dFrame(true);
  image.Draw(&dc, 1, 1);
  EXPECT_EQ(pixels->Row(1)[1], 0u) << "black top-left";
  EXPECT_EQ(pixels->Row(2)[2], 0xFFFFFFu) << "white bottom-right";
}

// One kind of BMP file: bit count, compression, info header size and row order.
struct DrawCase {
  const char* name;
  int bits;
  DWORD compression, infoSize;
  bool topDown;
};

class BmpDraw : public KitFile, public testing::WithParamInterface<DrawCase> {};

// Builds each kind by hand. Indexed kinds get a 4-entry table holding the four colours, with pixel
// k set to index k. Direct kinds set the full mask of every channel that is on in the colour,
// which works because each channel here is either 0 or 0xFF. Every kind must then draw the same
// four colours in place.
TEST_P(BmpDraw, ReadImagesDrawTheirColoursInPlace) {
  // 2x2: red and green on top, blue and white below; indexed kinds name them by table entry.
  const DrawCase& c = GetParam();
  const uint32_t picture[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  // Four table entries for the indexed kinds, none for the others.
  std::vector<BYTE> bytes = MakeBmp(2, c.topDown ? -2 : 2, c.bits, c.bits <= 8 ? 4 : 0, c.compression, c.infoSize);
  // The low two bytes of the offset are enough, as these files are small.
  const size_t offBits = bytes[10] | bytes[11] << 8;
  // Two pixels at 4 bits make 8 bits, padded to 4 bytes; at 24 bits they make 48, padded to 8.
  const size_t stride = ((2 * static_cast<size_t>(c.bits) + 31) / 32) * 4;
  // Cleared so the 4-bit case can OR nibbles in and the padding stays 0.
  std::fill(bytes.begin() + static_cast<long>(offBits), bytes.end(), 0);
  // Where each channel goes in a 16- or 32-bit pixel (the masks MakeBmp writes for bit fields).
  const bool fields = c.compression == BI_BITFIELDS;
  // Without bit fields, 16 bits is 5-5-5 (red 0x7C00) and 32 bits keeps red at 0xFF0000. With bit
  // fields these are the masks MakeBmp writes: 5-6-5 for 16 bits, and red in the low byte for 32.
  const uint32_t masks[3] = {c.bits == 16 ? (fields ? 0xF800u : 0x7C00u) : (fields ? 0x0000FFu : 0xFF0000u),
                             c.bits == 16 ? (fields ? 0x07E0u : 0x03E0u) : 0x00FF00u,
                             c.bits == 16 ? 0x001Fu : (fields ? 0xFF0000u : 0x0000FFu)};
  for (int k = 0; k < 4; ++k) {
    const uint32_t colour = picture[k];
    if (c.bits <= 8) {
      // The table sits right after the info header; indexed kinds here use BI_RGB, so no masks
      // come between.
      BYTE* entry = bytes.data() + 14 + c.infoSize + k * 4;
      entry[0] = colour & 0xFF;
      entry[1] = colour >> 8 & 0xFF;
      entry[2] = colour >> 16 & 0xFF;
    }
    const int x = k % 2, y = k / 2;
    // Bottom-up files store the top picture row (y = 0) second.
    BYTE* row = bytes.data() + offBits + stride * static_cast<size_t>(c.topDown ? y : 1 - y);
    uint32_t value = 0;
    for (int channel = 0; channel < 3; ++channel)
      if ((colour >> (16 - 8 * channel) & 0xFF) != 0) value |= masks[channel];
    switch (c.bits) {
      // The first pixel of a 4-bit byte is its high nibble.
      case 4: row[0] |= static_cast<BYTE>(k << (x == 0 ? 4 : 0)); break;
      case 8: row[x] = static_cast<BYTE>(k); break;
      case 16: row[x * 2] = value & 0xFF; row[x * 2 + 1] = static_cast<BYTE>(value >> 8); break;
      // Copies the colour's first three bytes in memory order, which on a little-endian machine
      // are blue, green, red: the BMP order.
      case 24: std::memcpy(row + x * 3, &colour, 3); break;
      default: std::memcpy(row + x * 4, &value, 4); break;
    }
  }
  Save(path, bytes);
  CQXImage image;
  CFile in;
  ASSERT_TRUE(in.Open(path, CFile::modeRead));
  ASSERT_EQ(image.ReadBmp(in), 1);
  EXPECT_EQ(image.GetWidth(), 2);
  EXPECT_EQ(image.GetHeight(), 2);
  CDC dc;
  auto pixels = MakeSurface(4, 4, 0x333333);
  dc.AttachSurface(pixels);
  EXPECT_EQ(image.Draw(&dc, 1, 1), 1);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(pixels->Row(1 + k / 2)[1 + k % 2], picture[k]) << "pixel " << k;
  // Corners outside the image keep the grey background.
  EXPECT_EQ(pixels->Row(0)[0], 0x333333u);
  EXPECT_EQ(pixels->Row(3)[3], 0x333333u);
}

// Covers every header size the reader takes (40, 52, 56, 108, 124), both row orders, and 16 and 32
// bits with and without bit fields.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpDraw,
    testing::Values(DrawCase{"four", 4, BI_RGB, 40, false}, DrawCase{"eightTopDown", 8, BI_RGB, 40, true},
                    DrawCase{"eightV5Header", 8, BI_RGB, 124, false}, DrawCase{"rgb555TopDown", 16, BI_RGB, 40, true},
                    DrawCase{"fields16", 16, BI_BITFIELDS, 40, false},
                    DrawCase{"fields16V2Header", 16, BI_BITFIELDS, 52, false},
                    DrawCase{"fields16V4Header", 16, BI_BITFIELDS, 108, false},
                    DrawCase{"fields16V5HeaderTopDown", 16, BI_BITFIELDS, 124, true},
                    DrawCase{"bgr24TopDown", 24, BI_RGB, 40, true}, DrawCase{"xrgb32V4Header", 32, BI_RGB, 108, false},
                    DrawCase{"fields32TopDown", 32, BI_BITFIELDS, 40, true},
                    DrawCase{"fields32V3Header", 32, BI_BITFIELDS, 56, false},
                    DrawCase{"fields32V4Header", 32, BI_BITFIELDS, 108, false},
                    DrawCase{"fields32V5Header", 32, BI_BITFIELDS, 124, false}),
    [](const testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// A resource id with no bitmap behind it gives code 2 and leaves the image empty.
TEST(CQXImage, AMissingBitmapResourceGivesTwo) {
  CQXImage image;
  EXPECT_EQ(image.LoadBitmapResource(0xFFF0), 2);
  EXPECT_TRUE(image.IsEmpty());
}

// A new set has accent colours equal to the progress strip of the gradient snapshot, and a dialog
// background equal to the caption's start colour. Colour 5 and the window background share that
// value, text and colour 6 are black, and the text, image and font are empty or at their defaults.
TEST(CQXGuiSet, CarriesTheKitsColours) {
  CQXGuiSet look;
  EXPECT_EQ(look.GetAccentColor1(), 0x6A51FDu);
  EXPECT_EQ(look.GetAccentColor2(), 0x50FAFEu);
  EXPECT_EQ(look.GetTextColor(), 0u);
  EXPECT_EQ(look.GetDialogBkColor(), 0xC9C0C0u);
  EXPECT_EQ(look.GetColor5(), 0xC9C0C0u);
  EXPECT_EQ(look.GetColor6(), 0u);
  EXPECT_EQ(look.GetWindowBkColor(), 0xC9C0C0u);
  EXPECT_TRUE(look.GetText().empty());
  EXPECT_TRUE(look.GetImage().IsEmpty());
  EXPECT_EQ(look.GetFont().GetFaceName(), "MS Shell Dlg");
}

}  // namespace

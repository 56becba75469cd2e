// Resources the window layer reads from a module: accelerator tables, dialog templates and
// dialog units.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <cstring>
#include <vector>

#include "AcceleratorTable.h"
#include "BitmapResource.h"
#include "CBitmap.h"
#include "CDC.h"
#include "CImageList.h"
#include "DialogUnits.h"
#include "ModuleResources.h"

// The 6 by 3 bitmap is drawn by its row letters through the COLOR lines; cut 3 wide it gives a red
// diagonal on grey and a blue ring round a grey centre, grey being the mask colour the test
// passes.
VT_MODULE_RESOURCES(g_resourcesTestResources, R"(ACCELERATORS 310
"O" 32771 VIRTKEY CONTROL
VK_F6 57681 VIRTKEY SHIFT
"a" 100
END
DIALOG 310 0 0 186 95
FONT 8 "MS Shell Dlg"
CAPTION "Measure"
CONTROL "&OK" 1 "Button" 0x50010001 7 74 50 14
END
BITMAP 310 6 3
COLOR "." 0xC0C0C0
COLOR "r" 0xFF0000
COLOR "b" 0x0000FF
ROW "r..bbb"
ROW ".r.b.b"
ROW "..rbbb"
END
)");

TEST(Resources, AcceleratorTablesLoadFromTheModule) {
  HACCEL table = LoadAccelerators(nullptr, MAKEINTRESOURCE(310));
  ASSERT_NE(nullptr, table);
  ACCEL entries[4] = {};
  // A null buffer asks only for the entry count; the three entries then fill four slots.
  ASSERT_EQ(3, CopyAcceleratorTable(table, nullptr, 0));
  ASSERT_EQ(3, CopyAcceleratorTable(table, entries, 4));
  EXPECT_EQ(FVIRTKEY | FCONTROL, entries[0].fVirt);
  EXPECT_EQ('O', entries[0].key);
  EXPECT_EQ(32771, entries[0].cmd);
  EXPECT_EQ(FVIRTKEY | FSHIFT, entries[1].fVirt);
  EXPECT_EQ(0x75, entries[1].key);
  EXPECT_EQ(0, entries[2].fVirt);
  EXPECT_EQ('a', entries[2].key);
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  // The handle is already destroyed, so a second destroy fails.
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  EXPECT_EQ(nullptr, LoadAccelerators(nullptr, MAKEINTRESOURCE(311)));
}

TEST(Resources, DialogTemplatesAreFoundById) {
  const vt::DialogTemplate* dialog = vtui::FindDialogTemplate(nullptr, 310);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ("Measure", dialog->caption);
  EXPECT_EQ(186, dialog->cx);
  ASSERT_EQ(1u, dialog->controls.size());
  EXPECT_EQ("&OK", dialog->controls[0].text);
  EXPECT_EQ(nullptr, vtui::FindDialogTemplate(nullptr, 312));
}

TEST(Resources, DialogUnitsFollowTheFontsAverageLetterWidthAndHeight) {
  const SIZE base = vtui::DialogBaseUnits(8, "MS Shell Dlg");
  // The same measure taken directly from the toolkit's metrics of the mapped font.
  QFont font("DejaVu Sans");
  // 8 * 96 / 72 = 10.67, rounded to 11 pixels.
  font.setPixelSize(11);  // 8 points at 96 dpi
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Total width of the 52 letters over 26, plus 1, halved, gives the rounded mean letter width: a
  // total of 364 gives (14 + 1) / 2 = 7; one pixel either way is allowed.
  EXPECT_NEAR((letters / 26 + 1) / 2, base.cx, 1);
  EXPECT_NEAR(metrics.height(), base.cy, 1);
  EXPECT_GT(base.cx, 3);
  EXPECT_GT(base.cy, 8);
  // The conversion itself, exactly: x * base.cx / 4 and y * base.cy / 8, rounded.
  const struct {
    SIZE base;
    RECT units;
    RECT pixels;
  } cases[] = {
      {{6, 13}, {0, 0, 186, 95}, {0, 0, 279, 154}},
      {{7, 16}, {7, 74, 57, 88}, {12, 148, 100, 176}},
      {{5, 13}, {1, 1, 3, 3}, {1, 2, 4, 5}},  // 1.25 -> 1, 1.625 -> 2, 3.75 -> 4, 4.875 -> 5
  };
  // Second case: 7 * 7 / 4 = 12.25 gives 12 and 57 * 7 / 4 = 99.75 gives 100; first case: 95 * 13
  // / 8 = 154.375 gives 154.
  for (const auto& c : cases) {
    RECT r = c.units;
    vtui::DialogUnitsToPixels(c.base, &r);
    EXPECT_EQ(c.pixels.left, r.left);
    EXPECT_EQ(c.pixels.top, r.top);
    EXPECT_EQ(c.pixels.right, r.right);
    EXPECT_EQ(c.pixels.bottom, r.bottom);
  }
  // The same base packed: cx in the low word, cy in the high.
  const LONG packed = GetDialogBaseUnits();
  EXPECT_EQ(base.cx, packed & 0xFFFF);
  EXPECT_EQ(base.cy, (packed >> 16) & 0xFFFF);
}

TEST(Resources, BitmapResourcesFeedAnImageListWithMasks) {
  CBitmap strip;
  ASSERT_TRUE(strip.Attach(LoadBitmap(nullptr, MAKEINTRESOURCE(310))));
  BITMAP record{};
  ASSERT_NE(0, strip.GetBitmap(&record));
  EXPECT_EQ(6, record.bmWidth);
  EXPECT_EQ(3, record.bmHeight);
  EXPECT_EQ(nullptr, LoadBitmap(nullptr, MAKEINTRESOURCE(311)));

  CImageList images;
  ASSERT_TRUE(images.Create(3, 3, ILC_MASK | ILC_COLOR4, 2, 0));
  // Add cuts the 6-wide strip into two 3-wide images and answers the first one's index; grey
  // becomes their mask.
  EXPECT_EQ(0, images.Add(&strip, RGB(0xC0, 0xC0, 0xC0)));
  EXPECT_EQ(2, images.GetImageCount());
  EXPECT_EQ(2, images.Add(&strip, RGB(0xC0, 0xC0, 0xC0)));  // more images go after them

  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap target;
  ASSERT_TRUE(target.CreateBitmap(8, 4, 1, 32, nullptr));
  dc.SelectObject(&target);
  dc.FillSolidRect(0, 0, 8, 4, RGB(0, 255, 0));
  // Transparent: the masked pixels keep the green below.
  EXPECT_TRUE(images.Draw(&dc, 0, POINT{1, 1}, ILD_TRANSPARENT));
  EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(1, 1));
  EXPECT_EQ(RGB(0, 255, 0), dc.GetPixel(2, 1));
  EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(3, 3));
  // Normal with a background colour: the masked pixels take it.
  images.SetBkColor(RGB(9, 9, 9));
  // Image 1 at (4,0): target (4,0) is the ring's blue corner, (5,1) its grey centre.
  EXPECT_TRUE(images.Draw(&dc, 1, POINT{4, 0}, ILD_NORMAL));
  EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(4, 0));
  EXPECT_EQ(RGB(9, 9, 9), dc.GetPixel(5, 1));
  // Only indices 0 to 3 exist after two Adds.
  EXPECT_FALSE(images.Draw(&dc, 4, POINT{0, 0}, ILD_NORMAL));
}

TEST(Resources, DamagedDibBlocksGiveNoPixels) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 4;
  h.biHeight = 4;
  h.biPlanes = 1;
  h.biBitCount = 24;
  // A 24-bit row of 4 pixels is 12 bytes, already a multiple of 4, so 4 rows need 48 bytes after
  // the header.
  std::vector<BYTE> block(sizeof h + 4 * 12 - 1);  // rows of 12 bytes: one byte short
  std::memcpy(block.data(), &h, sizeof h);
  EXPECT_EQ(nullptr, vtui::SurfaceFromPackedDib(block.data(), block.size()));
  block.push_back(0);
  EXPECT_NE(nullptr, vtui::SurfaceFromPackedDib(block.data(), block.size()));
  h.biBitCount = 7;
  std::memcpy(block.data(), &h, sizeof h);
  EXPECT_EQ(nullptr, vtui::SurfaceFromPackedDib(block.data(), block.size()));
  EXPECT_EQ(nullptr, vtui::SurfaceFromPackedDib(block.data(), 10));
}

// Resources the window layer reads from a module: accelerator tables, dialog templates and
// dialog units.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include "AcceleratorTable.h"
#include "DialogUnits.h"
#include "ModuleResources.h"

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
)");

TEST(Resources, AcceleratorTablesLoadFromTheModule) {
  HACCEL table = LoadAccelerators(nullptr, MAKEINTRESOURCE(310));
  ASSERT_NE(nullptr, table);
  ACCEL entries[4] = {};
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
  font.setPixelSize(11);  // 8 points at 96 dpi
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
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
  for (const auto& c : cases) {
    RECT r = c.units;
    vtui::DialogUnitsToPixels(c.base, &r);
    EXPECT_EQ(c.pixels.left, r.left);
    EXPECT_EQ(c.pixels.top, r.top);
    EXPECT_EQ(c.pixels.right, r.right);
    EXPECT_EQ(c.pixels.bottom, r.bottom);
  }
  const LONG packed = GetDialogBaseUnits();
  EXPECT_EQ(base.cx, packed & 0xFFFF);
  EXPECT_EQ(base.cy, (packed >> 16) & 0xFFFF);
}

/*
 * Checks that a COLORREF holds red in its low byte and that surface rows run top-down: at width 3,
 * Row(1)[2] is pixels[1 * 3 + 2].
 */
#include <gtest/gtest.h>

#include "Surface.h"
#include "UiTypes.h"

TEST(UiTypes, ColoursAreWrittenRedFirstInTheLowByte) {
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(GetRValue(0x563412u), 0x12);
  EXPECT_EQ(GetGValue(0x563412u), 0x34);
  EXPECT_EQ(GetBValue(0x563412u), 0x56);
}

TEST(UiTypes, SurfaceRowsAreTopDown) {
  vtui::Surface surface;
  surface.width = 3;
  surface.height = 2;
  surface.pixels.assign(6, 0);
  surface.Row(1)[2] = 0xFFFFFF;
  EXPECT_EQ(surface.pixels[5], 0xFFFFFFu);
}

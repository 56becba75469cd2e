// The video renderer's picture: frames kept as bottom-up DIB rows whatever their order,
// drawn into a window's pixels at the same size unchanged and at other sizes scaled, and
// frames that do not fit refused.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MediaTypes.h"
#include "Surface.h"
#include "VideoPicture.h"

namespace {

struct Size {
  int width, height;
};

/// A frame of distinct colours per pixel, bottom-up rows of stride bytes (padding 0xEE).
std::vector<uint8_t> Frame(int width, int height, int stride) {
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * height, 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = rows.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
      p[0] = static_cast<uint8_t>(x * 7 + y);       // blue
      p[1] = static_cast<uint8_t>(y * 5 + 3);       // green
      p[2] = static_cast<uint8_t>(x * 3 + y * 11);  // red
    }
  return rows;
}

class VideoPictureSizes : public testing::TestWithParam<Size> {};

TEST_P(VideoPictureSizes, KeepsTheFrameAndDrawsItUnchangedAtItsSize) {
  const Size s = GetParam();
  const int stride = static_cast<int>(DibWidthBytes(s.width, 24)) + 8;  // wider than packed
  const std::vector<uint8_t> frame = Frame(s.width, s.height, stride);
  vtui::VideoPicture picture;
  picture.SetTargetSize(s.width, s.height);
  ASSERT_TRUE(picture.Set(frame.data(), s.width, s.height, stride, false));
  EXPECT_EQ(s.width, picture.Width());
  EXPECT_EQ(s.height, picture.Height());
  // The DIB: a 40-byte header, then packed rows with zero padding.
  const std::vector<uint8_t> dib = picture.Dib();
  const int packed = static_cast<int>(DibWidthBytes(s.width, 24));
  ASSERT_EQ(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(packed) * s.height, dib.size());
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib.data(), sizeof header);
  EXPECT_EQ(40u, header.biSize);
  EXPECT_EQ(s.width, header.biWidth);
  EXPECT_EQ(s.height, header.biHeight);
  EXPECT_EQ(24, header.biBitCount);
  for (int y = 0; y < s.height; ++y) {
    const uint8_t* row = dib.data() + sizeof header + static_cast<size_t>(y) * packed;
    ASSERT_EQ(0, std::memcmp(row, frame.data() + static_cast<size_t>(y) * stride, static_cast<size_t>(s.width) * 3)) << y;
    for (int i = s.width * 3; i < packed; ++i) ASSERT_EQ(0, row[i]);
  }
  // Drawn top-down as 0x00RRGGBB, the same colours.
  vtui::Surface surface;
  surface.width = s.width;
  surface.height = s.height;
  surface.pixels.assign(static_cast<size_t>(s.width) * s.height, 0xFFFFFFFF);
  ASSERT_TRUE(picture.DrawInto(surface));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = frame.data() + static_cast<size_t>(s.height - 1 - y) * stride + static_cast<size_t>(x) * 3;
      const uint32_t want = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      ASSERT_EQ(want, surface.Row(y)[x]) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, VideoPictureSizes, testing::Values(Size{1, 1}, Size{3, 2}, Size{17, 9}, Size{321, 241}));

TEST(VideoPicture, TopDownRowsAreStoredBottomUp) {
  const int w = 5, h = 4, stride = 16;
  std::vector<uint8_t> bottomUp = Frame(w, h, stride), topDown(bottomUp.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(topDown.data() + static_cast<size_t>(y) * stride, bottomUp.data() + static_cast<size_t>(h - 1 - y) * stride,
                stride);
  vtui::VideoPicture a, b;
  ASSERT_TRUE(a.Set(bottomUp.data(), w, h, stride, false));
  ASSERT_TRUE(b.Set(topDown.data(), w, h, stride, true));
  EXPECT_EQ(a.Dib(), b.Dib());
}

TEST(VideoPicture, ScalesToAnotherSizeAndRefusesFramesThatDoNotFit) {
  // A picture of one colour stays that colour at any size.
  const int w = 8, h = 6, stride = 24;
  std::vector<uint8_t> frame(static_cast<size_t>(stride) * h);
  for (size_t i = 0; i < frame.size(); i += 3) {
    frame[i] = 0x20;
    frame[i + 1] = 0x80;
    frame[i + 2] = 0xC0;
  }
  vtui::VideoPicture picture;
  vtui::Surface surface;
  surface.width = 20;
  surface.height = 3;
  surface.pixels.assign(60, 0);
  EXPECT_FALSE(picture.HasFrame());
  EXPECT_FALSE(picture.DrawInto(surface));  // nothing yet
  ASSERT_TRUE(picture.Set(frame.data(), w, h, stride, false));
  ASSERT_TRUE(picture.DrawInto(surface));
  for (uint32_t p : surface.pixels) ASSERT_EQ(0xC08020u, p);
  // Rows shorter than the width, no rows, sizes out of range: refused, the frame kept.
  EXPECT_FALSE(picture.Set(frame.data(), w, h, w * 3 - 1, false));
  EXPECT_FALSE(picture.Set(nullptr, w, h, stride, false));
  EXPECT_FALSE(picture.Set(frame.data(), 0, h, stride, false));
  EXPECT_FALSE(picture.Set(frame.data(), 40000, 1, 120000, false));
  EXPECT_EQ(w, picture.Width());
}

}  // namespace

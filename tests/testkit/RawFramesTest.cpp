/*
 * Checks the conversion from packed BGR bytes to an `iXRGB` image and back. The image is resized
 * to the input, its X channel is zeroed, a round trip restores the bytes exactly, and channel
 * values above 255 are clamped on the way out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RawFrames.h"

namespace {

TEST(RawFrames, BgrRoundTripAndWordsAboveByteRangeClamp) {
  const long rows = 3, cols = 5;
  std::vector<unsigned char> bgr(static_cast<size_t>(rows * cols * 3));
  // The bytes are 37*i+11 wrapped to 8 bits, so neighbouring bytes differ and any channel swap
  // would show.
  for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<unsigned char>(37 * i + 11);
  iXRGB img(1, 1, iClear::Yes);  // another size: resized
  synth::BgrToXrgb(bgr.data(), rows, cols, img);
  ASSERT_EQ(rows, img.Getnv());
  ASSERT_EQ(cols, img.Getnh());
  // Pixel (1,1) is number 1*5+1 = 6, so its bytes start at offset 18.
  EXPECT_EQ(bgr[3 * 6 + 0], img.Rows()[1][1].B);
  EXPECT_EQ(bgr[3 * 6 + 2], img.Rows()[1][1].R);
  EXPECT_EQ(0, img.Rows()[2][4].X);
  std::vector<unsigned char> back(bgr.size());
  synth::XrgbToBgr(img, back.data());
  EXPECT_EQ(bgr, back);
  img.Rows()[0][0].G = 300;  // a bicubic overshoot left unclipped
  synth::XrgbToBgr(img, back.data());
  EXPECT_EQ(255, back[1]);
}

}  // namespace

// The bitmap bridge: bottom-up 24-bit bitmaps with padded rows to and from the engine's
// colour images, its refusals, and the version record of the media-support library.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CSample.h"
#include "MediaSupportVersion.h"
#include "iException.h"
#include "iImageR.h"
#include "iRGBWIN.h"
#include "iXRGBWIN.h"

namespace {

// Builds the text an iException reports: a fixed prefix line, then the place and the message
// separated by three spaces.
std::string Err(const std::string& where, const std::string& message) {
  return "iException: ErrExit\n" + where + "   " + message;
}

template <class Call>
std::string ThrownText(Call&& call) {
  try {
    call();
  } catch (const iException& e) {
    return e.what();
  }
  return "no iException thrown";
}

// A positive biHeight marks a bottom-up bitmap. biSizeImage counts padded rows; for example, width
// 3 at 24 bits gives 9 pixel bytes padded to 12, so 24 bytes for 2 rows.
BITMAPINFOHEADER Header(LONG width, LONG height, WORD bits = 24) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biSizeImage = static_cast<DWORD>(DibWidthBytes(width, bits) * height);
  return h;
}

struct Size {
  LONG width, height;
};
// Widths 1, 3, 5 and 33 leave rows that are not a multiple of four bytes, so padding appears;
// width 4 and width 64 give none.
const Size kSizes[] = {{1, 1}, {3, 2}, {2, 3}, {4, 1}, {5, 3}, {33, 7}, {64, 48}};

}  // namespace

TEST(Bridge, ToBgrWritesBottomUpRowsAndLeavesThePadding) {
  iXRGBWIN img(2, 3, iClear::Yes);
  for (long v = 0; v < 2; ++v)
    for (long h = 0; h < 3; ++h)
      img.Rows()[v][h] = XRGBPixel{uint16_t(10 * v + h), uint16_t(100 + h), uint16_t(200 + v), 7};
  // 0xEE marks bytes that ToBGR must not write.
  std::vector<BYTE> dib(24, 0xEE);
  img.ToBGR(dib.data(), 0);
  // Rows of 9 bytes and 3 padding bytes; the first row in the buffer is image row 1.
  const BYTE expected[24] = {10, 100, 201, 11, 101, 201, 12, 102, 201, 0xEE, 0xEE, 0xEE,
                             0,  100, 200, 1,  101, 200, 2,  102, 200, 0xEE, 0xEE, 0xEE};
  // The X value 7 is not written, and each row's last three padding bytes keep 0xEE.
  EXPECT_EQ(std::vector<BYTE>(expected, expected + 24), dib);
}

TEST(Bridge, ToBgrSaturatesWordsAboveAByte) {
  // The low byte of 256 would be 0: white would turn black.
  iXRGBWIN img(1, 3, iClear::Yes);
  img.Rows()[0][0] = XRGBPixel{255, 256, 65535, 0};
  img.Rows()[0][1] = XRGBPixel{300, 0, 1, 0};
  img.Rows()[0][2] = XRGBPixel{511, 254, 257, 0};
  std::vector<BYTE> dib(12, 0);
  img.ToBGR(dib.data(), 1);
  // Each word above 255 is written as 255 rather than its low byte: 256, 300, 511, 257 and 65535
  // all give 255.
  EXPECT_EQ((std::vector<BYTE>{255, 255, 255, 255, 0, 1, 255, 254, 255, 0, 0, 0}), dib);
}

TEST(Bridge, RoundTripOverOddWidthsKeepsPaddingAndSpareWord) {
  for (const Size& s : kSizes) {
    BITMAPINFOHEADER header = Header(s.width, s.height);
    const size_t bytes = header.biSizeImage;
    std::vector<BYTE> in(bytes), out(bytes, 0xA5);
    // A pattern of i·37 + 11 makes neighbouring bytes and rows differ, so a swapped row or channel
    // shows.
    for (size_t i = 0; i < bytes; ++i) in[i] = static_cast<BYTE>(i * 37 + 11);
    CSample source(&header, in.data());
    iXRGBWIN img(s.height, s.width, iClear::No);
    for (long v = 0; v < s.height; ++v)
      for (long h = 0; h < s.width; ++h) img.Rows()[v][h].X = 4321;
    img.ConvertFormatFrom(source);
    // Pixel (v, h) comes from buffer row nv - 1 - v.
    const size_t stride = DibWidthBytes(s.width, 24);
    for (long v = 0; v < s.height; ++v)
      for (long h = 0; h < s.width; ++h) {
        const BYTE* p = &in[(s.height - 1 - v) * stride + 3 * h];
        const XRGBPixel& px = img.Rows()[v][h];
        ASSERT_EQ(p[0], px.B);
        ASSERT_EQ(p[1], px.G);
        ASSERT_EQ(p[2], px.R);
        ASSERT_EQ(4321, px.X);
      }
    CSample target(&header, out.data());
    img.ToCSample(target);
    for (size_t i = 0; i < bytes; ++i) {
      // A byte is padding when its offset within its row reaches 3·width; ToCSample must leave
      // those at 0xA5.
      const bool padding = i % stride >= 3 * static_cast<size_t>(s.width);
      ASSERT_EQ(padding ? 0xA5 : in[i], out[i]) << s.width << "x" << s.height << " byte " << i;
    }
  }
}

TEST(Bridge, RefusalsNameTheirPlaceAndCheckSizeBeforeDepth) {
  BITMAPINFOHEADER header16 = Header(3, 2, 16);
  std::vector<BYTE> bits(64);
  // The constructor checks the depth, so a 16-bit header is refused before any conversion.
  EXPECT_EQ(Err("CSample::CSample", "Input format is not 24 bit"),
            ThrownText([&] { CSample s(&header16, bits.data()); }));

  BITMAPINFOHEADER header = Header(3, 2);
  CSample sample(&header, bits.data());
  EXPECT_EQ(header.biSizeImage, static_cast<DWORD>(sample.GetSize()));
  iXRGBWIN xrgb(2, 3, iClear::Yes), wrong(3, 3, iClear::Yes);
  iRGBWIN rgb(2, 3, iClear::Yes), wrongRgb(2, 2, iClear::Yes);
  // The view checks only its depth: a header changed later reaches the conversions.
  header.biBitCount = 32;
  EXPECT_EQ(Err("iXRGBWIN::ConvertFormatFrom", "bit depth not 24 bit"),
            ThrownText([&] { xrgb.ConvertFormatFrom(sample); }));
  EXPECT_EQ(Err("iXRGBWIN::ToCSample", "bit depth not 24 bit"), ThrownText([&] { xrgb.ToCSample(sample); }));
  EXPECT_EQ(Err("iRGBWIN::ConvertFormatFrom", "bit depth not 24 bit"),
            ThrownText([&] { rgb.ConvertFormatFrom(sample); }));
  EXPECT_EQ(Err("iRGBWIN::ToCSample", "bit depth not 24 bit"), ThrownText([&] { rgb.ToCSample(sample); }));
  // At depth 32 these images of the wrong size still report the size, so the size is checked
  // before the depth.
  EXPECT_EQ(Err("iXRGBWIN::ConvertFormatFrom", "sizes do not match"),
            ThrownText([&] { wrong.ConvertFormatFrom(sample); }));
  EXPECT_EQ(Err("iRGBWIN::ToCSample", "sizes do not match"), ThrownText([&] { wrongRgb.ToCSample(sample); }));
  // Back at 24 bits, the remaining two directions report their size mismatch too.
  header.biBitCount = 24;
  EXPECT_EQ(Err("iXRGBWIN::ToCSample", "sizes do not match"), ThrownText([&] { wrong.ToCSample(sample); }));
  EXPECT_EQ(Err("iRGBWIN::ConvertFormatFrom", "sizes do not match"),
            ThrownText([&] { wrongRgb.ConvertFormatFrom(sample); }));
}

TEST(Bridge, RgbPlanesRoundTripAndSaturateOnOutput) {
  BITMAPINFOHEADER header = Header(5, 3);
  std::vector<BYTE> in(header.biSizeImage), out(header.biSizeImage, 0);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<BYTE>(i * 53 + 1);
  CSample source(&header, in.data());
  iRGBWIN img(3, 5, iClear::Yes);
  img.ConvertFormatFrom(source);
  // Buffer byte 0 belongs to the bottom row, row 2 of a 3-row image.
  EXPECT_EQ(in[0], img.GetB().Rows()[2][0]);
  EXPECT_EQ(in[1], img.GetG().Rows()[2][0]);
  EXPECT_EQ(in[2], img.GetR().Rows()[2][0]);
  CSample target(&header, out.data());
  img.ToCSample(target);
  for (size_t i = 0; i < in.size(); ++i)
    if (i % 16 < 15) {
      ASSERT_EQ(in[i], out[i]) << i;
    }

  // Truncated toward zero and clamped; nothing out of range is ever converted.
  const RealDat values[] = {255.9f,
                            256.0f,
                            -1.5f,
                            0.99f,
                            1e30f,
                            -1e30f,
                            std::numeric_limits<RealDat>::quiet_NaN(),
                            std::numeric_limits<RealDat>::infinity(),
                            127.5f};
  // Expected bytes: values truncate toward zero and then clamp to 0..255, so 255.9 gives 255 and
  // 127.5 gives 127. NaN gives 0 and infinity 255.
  const BYTE expected[] = {255, 255, 0, 0, 255, 0, 0, 255, 127};
  iRGBWIN one(1, 1, iClear::Yes);
  for (size_t k = 0; k < sizeof values / sizeof values[0]; ++k) {
    one.GetR().Rows()[0][0] = values[k];
    one.GetG().Rows()[0][0] = values[k];
    one.GetB().Rows()[0][0] = values[k];
    BYTE dib[4] = {9, 9, 9, 9};
    one.ToBGR(dib, 0);
    EXPECT_EQ(expected[k], dib[0]) << values[k];
    EXPECT_EQ(expected[k], dib[2]) << values[k];
    // A 1-pixel row is 3 bytes plus 1 padding byte, which must keep its 9.
    EXPECT_EQ(9, dib[3]);
  }
}

TEST(Bridge, CopiesStayBitmapImages) {
  iXRGBWIN x(2, 2, iClear::Yes);
  x.Rows()[1][1].G = 77;
  // Clone copies the pixels and keeps the derived type; NewInstance keeps the type but has no
  // rows.
  std::unique_ptr<iImage> clone(x.Clone()), fresh(x.NewInstance());
  ASSERT_NE(nullptr, dynamic_cast<iXRGBWIN*>(clone.get()));
  EXPECT_EQ(77, dynamic_cast<iXRGBWIN*>(clone.get())->Rows()[1][1].G);
  ASSERT_NE(nullptr, dynamic_cast<iXRGBWIN*>(fresh.get()));
  EXPECT_EQ(0, fresh->Getnv());
  iRGBWIN r(2, 2, iClear::Yes);
  std::unique_ptr<iImage> rclone(r.Clone()), rfresh(r.NewInstance());
  EXPECT_NE(nullptr, dynamic_cast<iRGBWIN*>(rclone.get()));
  EXPECT_EQ(2, rclone->Getnh());
  EXPECT_NE(nullptr, dynamic_cast<iRGBWIN*>(rfresh.get()));
}

TEST(Bridge, MediaSupportVersionAndDisplayForm) {
  VersionRecord v;
  GetMediaSupportLibraryVersion(v);
  EXPECT_EQ(4, v.m_major);
  EXPECT_EQ(2, v.m_minor);
  EXPECT_EQ(5, v.m_build);
  EXPECT_EQ(1, v.releaseFlag);
  EXPECT_EQ(0, v.alphaFlag);
  EXPECT_EQ("HEAD", v.m_tag);
  EXPECT_EQ("Jul 12 2001 14:36:03", v.m_date);
  EXPECT_EQ(20u, v.m_date.size());
  // A release build shows a space after the minor number, and a non-release build shows x. A
  // non-alpha build ends in a space, and an alpha build ends in a.
  EXPECT_EQ("4.2 , Build 5 ", VersionDisplayText(v));
  v.releaseFlag = 0;
  v.alphaFlag = 1;
  v.m_build = 12;
  EXPECT_EQ("4.2x, Build 12a", VersionDisplayText(v));
}

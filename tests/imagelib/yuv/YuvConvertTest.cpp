// Colour conversions of the YUV images: RGB to YUV 4:2:0 and back in full and studio range,
// the bitmap writers (real and byte), 4:2:2 to 4:2:0 and back; the packed kernels against
// their scalar twins and the thread counts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "YuvConvert.h"
#include "YuvTestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRGB.h"
#include "iYUV420.h"
#include "iYUV420UC.h"
#include "iYUV422.h"

namespace {

using testsupport::Err;
using testsupport::LcgImage;
using testsupport::ScalarPathsGuard;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;
using yuvtest::PlainYUV;
using yuvtest::RandomYUV;
using yuvtest::SameBits;

iImageR Plane(long nv, long nh, RealDat value) {
  return iImageR(nv, nh, value);
}

struct Colour {
  double r, g, b;
};

// The conversion written out from its decimals, as the reference of the tables.
void Reference(const Colour& c, bool studio, double& y, double& u, double& v) {
  y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  u = 0.5 * c.b - 0.1687 * c.r - 0.3313 * c.g;
  v = 0.5 * c.r - 0.4187 * c.g - 0.0813 * c.b;
  if (studio) {
    y = y * 219.0 / 255.0 + 16.0;
    u *= 224.0 / 255.0;
    v *= 224.0 / 255.0;
  }
}

// ---- RGB to YUV ----

TEST(YuvFromRGB, KnownColoursInBothRanges) {
  const Colour colours[] = {{0, 0, 0},   {255, 255, 255}, {200, 200, 200}, {255, 0, 0},
                            {0, 255, 0}, {0, 0, 255},     {12.5, 99, 240}, {300, -20, 128}};
  for (const bool studio : {false, true}) {
    for (const Colour& c : colours) {
      SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
                   (studio ? " studio" : " full"));
      iYUV420 yuv;
      yuv.FromRGB(Plane(4, 6, c.r), Plane(4, 6, c.g), Plane(4, 6, c.b), studio);
      ASSERT_EQ(yuv.Getnv(), 4);
      ASSERT_EQ(yuv.GetU().Getnv(), 2);
      ASSERT_EQ(yuv.GetU().Getnh(), 3);
      double y, u, v;
      Reference(c, studio, y, u, v);
      // Out-of-range colours convert without clipping.
      EXPECT_TRUE(yuv.GetY().isEqual(static_cast<RealDat>(y), 1e-3f)) << yuv.GetY().Data()[0] << " vs " << y;
      EXPECT_TRUE(yuv.GetU().isEqual(static_cast<RealDat>(u), 1e-3f)) << yuv.GetU().Data()[0] << " vs " << u;
      EXPECT_TRUE(yuv.GetV().isEqual(static_cast<RealDat>(v), 1e-3f)) << yuv.GetV().Data()[0] << " vs " << v;
    }
  }
  // The studio range's end points and its red are exact.
  iYUV420 yuv;
  yuv.FromRGB(Plane(2, 2, 0), Plane(2, 2, 0), Plane(2, 2, 0), true);
  EXPECT_EQ(yuv.GetY().Data()[0], 16.0f);
  yuv.FromRGB(Plane(2, 2, 255), Plane(2, 2, 255), Plane(2, 2, 255), true);
  EXPECT_EQ(yuv.GetY().Data()[0], 235.0f);
  yuv.FromRGB(Plane(2, 2, 255), Plane(2, 2, 0), Plane(2, 2, 0), true);
  EXPECT_EQ(yuv.GetV().Data()[0], 112.0f);
}

TEST(YuvFromRGB, ChromaIsTheMeanOfEachBlock) {
  // Four different reds in one block: V is the mean of their colour differences.
  iImageR R = testsupport::RealImage(2, 2, {0, 40, 80, 120});
  const iImageR zero = Plane(2, 2, 0);
  iYUV420 yuv;
  yuv.FromRGB(R, zero, zero, false);
  EXPECT_NEAR(yuv.GetV().Data()[0], 0.5 * 60.0, 1e-4);
  EXPECT_NEAR(yuv.GetU().Data()[0], -0.1687 * 60.0, 1e-4);
  EXPECT_NEAR(yuv.GetY().Data()[3], 0.299 * 120.0, 1e-4);
}

TEST(YuvFromRGB, SizesAndRefusals) {
  iYUV420 yuv = PlainYUV(2, 2, 1, 2, 3);
  EXPECT_EQ(ThrownText([&] { yuv.FromRGB(Plane(2, 4, 0), Plane(2, 4, 0), Plane(2, 2, 0), false); }),
            Err("iYUV420::FromRGB", "Size of R,G,B images not consistent"));
  EXPECT_EQ(
      ThrownText([&] { yuv.FromRGB(Plane(3, 4, 0), Plane(3, 4, 0), Plane(3, 4, 0), false); }),
      Err("iYUV420::ResizeAndClear", "new size must be even in every direction\nInput size was nv=3, nh=4"));
  EXPECT_TRUE(SameBits(yuv, PlainYUV(2, 2, 1, 2, 3)));
  // An iRGB converts through its planes; its own planes may be handed in any order.
  iRGB rgb(4, 4, iClear::Yes);
  rgb.GetR() = 255.0f;
  yuv.FromRGB(rgb, false);
  EXPECT_EQ(yuv.Getnv(), 4);
  EXPECT_NEAR(yuv.GetV().Data()[0], 127.5, 1e-4);
  iYUV420 self = PlainYUV(2, 2, 100, 0, 0);
  self.FromRGB(self.GetY(), self.GetY(), self.GetY(), false);
  EXPECT_NEAR(self.GetY().Data()[0], 100.0, 1e-4);
  EXPECT_NEAR(self.GetU().Data()[0], 0.0, 1e-4);
}

// ---- YUV to RGB ----

TEST(YuvToRGB, KnownColoursInBothRanges) {
  struct Case {
    double y, u, v;
    bool studio;
    double r, g, b;
  };
  const Case cases[] = {
      {128, 0, 0, false, 128, 128, 128},
      {0, 0, 0, false, 0, 0, 0},
      {255, 0, 127, false, 255 + 1.402 * 127, 255 - 0.7141 * 127, 255},  // not clipped
      {100, -50, 20, false, 100 + 1.402 * 20, 100 + 0.3441 * 50 - 0.7141 * 20, 100 - 1.772 * 50},
      {16, 0, 0, true, 0, 0, 0},
      {235, 0, 0, true, 255, 255, 255},
      {16, 0, 112, true, 1.402 * 127.5, -0.7141 * 127.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "," + std::to_string(c.u) + "," + std::to_string(c.v));
    const iYUV420 yuv =
        PlainYUV(2, 4, static_cast<RealDat>(c.y), static_cast<RealDat>(c.u), static_cast<RealDat>(c.v));
    iImageR R, G, B;
    yuv.ToRGB(R, G, B, c.studio);
    ASSERT_EQ(R.Getnv(), 2);
    ASSERT_EQ(R.Getnh(), 4);
    EXPECT_TRUE(R.isEqual(static_cast<RealDat>(c.r), 2e-3f)) << R.Data()[0];
    EXPECT_TRUE(G.isEqual(static_cast<RealDat>(c.g), 2e-3f)) << G.Data()[0];
    EXPECT_TRUE(B.isEqual(static_cast<RealDat>(c.b), 2e-3f)) << B.Data()[0];
  }
}

TEST(YuvToRGB, RoundTripAndChromaReplication) {
  // Grey 200 goes there and back.
  iYUV420 yuv;
  yuv.FromRGB(Plane(2, 2, 200), Plane(2, 2, 200), Plane(2, 2, 200), false);
  iImageR R, G, B;
  yuv.ToRGB(R, G, B, false);
  EXPECT_TRUE(R.isEqual(200.0f, 1e-3f));
  EXPECT_TRUE(B.isEqual(200.0f, 1e-3f));
  // Each chroma sample serves its 2 x 2 block.
  iYUV420 two = PlainYUV(2, 4, 50, 0, 0);
  two.GetV().Data()[1] = 10;
  two.ToRGB(R, G, B, false);
  EXPECT_NEAR(R.Rows()[1][1], 50.0, 1e-4);
  EXPECT_NEAR(R.Rows()[0][2], 50 + 14.02, 1e-4);
  EXPECT_NEAR(R.Rows()[1][3], 50 + 14.02, 1e-4);
}

TEST(YuvToRGB, MaskedConversionWritesOnlyValidPixels) {
  const iYUV420 yuv = PlainYUV(4, 4, 100, 0, 20);
  iImageR R(4, 4, RealDat(-1));
  iImageR G(4, 4, RealDat(-2));
  iImageR B;  // another size: fresh zeroed storage
  iUcharField S(4, 4, iClear::Yes);
  S.Rows()[0][0] = 1;
  S.Rows()[3][2] = 1;
  yuv.ToRGB(R, G, B, S, false);
  EXPECT_NEAR(R.Rows()[0][0], 100 + 1.402 * 20, 1e-3);
  EXPECT_NEAR(R.Rows()[3][2], 100 + 1.402 * 20, 1e-3);
  EXPECT_EQ(R.Rows()[1][1], -1.0f);
  EXPECT_EQ(G.Rows()[0][1], -2.0f);
  EXPECT_EQ(B.Rows()[2][2], 0.0f);
  EXPECT_NEAR(B.Rows()[0][0], 100.0, 1e-3);
  // The studio form equals the unmasked studio conversion.
  const iUcharField all(4, 4, static_cast<unsigned char>(1));
  iImageR R2, G2, B2;
  yuv.ToRGB(R, G, B, all, true);
  yuv.ToRGB(R2, G2, B2, true);
  EXPECT_NEAR(R.Rows()[2][1], R2.Rows()[2][1], 1e-3);
  EXPECT_NEAR(G.Rows()[2][1], G2.Rows()[2][1], 1e-3);
  // A mask of another size is refused before the planes change.
  iImageR keep(3, 3, RealDat(5));
  EXPECT_EQ(ThrownText([&] { yuv.ToRGB(keep, G, B, iUcharField(2, 4, iClear::Yes), false); }),
            Err("iYUV420::ToRGB", "SField does not match size of Y component"));
  EXPECT_EQ(keep.Getnv(), 3);
}

// ---- Bitmaps ----

TEST(YuvToBGR, BottomUpRowsClampedAndPadded) {
  // A 2 x 2 image: rows of 6 bytes padded to 8, image row 1 first, padding untouched.
  iYUV420 yuv = PlainYUV(2, 2, 255, 0, 127);
  yuv.GetY().Rows()[1][0] = 10;
  yuv.GetY().Rows()[1][1] = std::numeric_limits<RealDat>::quiet_NaN();
  std::vector<unsigned char> dib(16, 0xAA);
  yuv.ToBGR(dib.data(), 0);
  // Row 1: Y 10 with V 127 (R = 188.05), G = 10 - 90.7 clipped to 0; Y NaN gives 0.
  const std::vector<unsigned char> expected = {10,  0,   188, 0,   0,   0,   0xAA, 0xAA,
                                               255, 164, 255, 255, 164, 255, 0xAA, 0xAA};
  EXPECT_EQ(dib, expected);
  // Studio range only when the flag is exactly 1.
  const iYUV420 grey = PlainYUV(2, 2, 235, 0, 0);
  grey.ToBGR(dib.data(), 1);
  EXPECT_EQ(dib[0], 255);
  grey.ToBGR(dib.data(), 2);
  EXPECT_EQ(dib[0], 235);
}

TEST(YuvToBGR, ByteKernelTable) {
  struct Case {
    int y, u, v;
    int b, g, r;
  };
  // Integer arithmetic with shifts that round toward minus infinity, then clamped.
  const Case cases[] = {
      {0, 128, 128, 0, 0, 0},      {255, 128, 128, 255, 255, 255}, {128, 255, 128, 255, 85, 128},
      {128, 0, 128, 0, 173, 128},  {100, 128, 0, 100, 192, 0},     {100, 128, 255, 100, 10, 255},
      {77, 101, 190, 29, 43, 163},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "," + std::to_string(c.u) + "," + std::to_string(c.v));
    iYUV420UC img(2, 2, iClear::No);
    img.GetY() = static_cast<unsigned char>(c.y);
    img.GetU() = static_cast<unsigned char>(c.u);
    img.GetV() = static_cast<unsigned char>(c.v);
    std::vector<unsigned char> dib(16, 0xAA);
    img.ToBGR(dib.data(), 0);
    EXPECT_EQ(dib[0], c.b);
    EXPECT_EQ(dib[1], c.g);
    EXPECT_EQ(dib[2], c.r);
    EXPECT_EQ(dib[6], 0xAA);
  }
  iYUV420UC img(2, 2, iClear::Yes);
  unsigned char dib[16];
  EXPECT_EQ(ThrownText([&] { img.ToBGR(dib, 1); }),
            Err("iYUV420UC::ToBGR", "studio flag equal true not implemented yet"));
}

// ---- 4:2:2 ----

TEST(Yuv422, ProgressiveConversionsKeepUniformChroma) {
  iYUV420 frame = PlainYUV(8, 6, 90, -30, 45);
  // Equal chroma rows come back as the same rows.
  for (long v = 0; v < 4; ++v) frame.GetU().Rows()[v][1] = 7;
  iYUV422 full(8, 6, iClear::No);
  full.ConvertFrom420Progressive(frame);
  ASSERT_EQ(full.GetUPlane().Getnv(), 8);
  ASSERT_EQ(full.GetUPlane().Getnh(), 3);
  EXPECT_TRUE(testsupport::SameBits(full.GetYPlane(), frame.GetY()));
  // The last row lies beyond the last chroma row: the vertical expansion extends the edge
  // with a smoothed copy of it, so only a uniform plane keeps it exactly.
  for (long v = 0; v < 7; ++v) {
    EXPECT_NEAR(full.GetUPlane().Rows()[v][0], -30, 1e-5);
    EXPECT_NEAR(full.GetUPlane().Rows()[v][1], 7, 1e-5);
  }
  for (long v = 0; v < 8; ++v) EXPECT_NEAR(full.GetVPlane().Rows()[v][2], 45, 1e-5);
  iYUV420 back;
  back.ConvertFrom422Progressive(full);
  ASSERT_EQ(back.GetU().Getnv(), 4);
  ASSERT_EQ(back.GetU().Getnh(), 3);
  EXPECT_TRUE(back.GetV().isEqual(45.0f, 1e-4f));
}

TEST(Yuv422, InterlacedConversionsKeepTheFieldsApart) {
  // Chroma rows of the two fields alternate in a 4:2:0 frame: 10 in the even field, 50 in
  // the odd one. Each field's colour stays its own.
  iYUV420 frame = PlainYUV(12, 4, 100, 0, 0);
  for (long v = 0; v < 6; ++v) frame.GetU().Rows()[v][0] = frame.GetU().Rows()[v][1] = v % 2 ? 50 : 10;
  iYUV422 full(12, 4, iClear::No);
  full.ConvertFrom420Interlace(frame);
  for (long v = 0; v < 12; ++v) EXPECT_NEAR(full.GetUPlane().Rows()[v][0], v % 2 ? 50 : 10, 1e-4) << v;
  iYUV420 back;
  back.ConvertFrom422Interlace(full);
  EXPECT_TRUE(back.GetU().isEqual(frame.GetU(), 1e-3f));
  // With rows a multiple of 8 the last odd row repeats the last even-field row above it.
  iYUV420 eight = PlainYUV(8, 4, 100, 0, 0);
  for (long v = 0; v < 4; ++v) eight.GetU().Rows()[v][0] = eight.GetU().Rows()[v][1] = v % 2 ? 50 : 10;
  iYUV422 full8(8, 4, iClear::No);
  full8.ConvertFrom420Interlace(eight);
  EXPECT_NEAR(full8.GetUPlane().Rows()[5][0], 50, 1e-4);
  EXPECT_NEAR(full8.GetUPlane().Rows()[7][0], 10, 1e-4);
}

TEST(Yuv422, Refusals) {
  const iYUV422 odd(3, 4, iClear::Yes);
  iYUV420 yuv = PlainYUV(2, 2, 1, 2, 3);
  EXPECT_EQ(ThrownText([&] { yuv.ConvertFrom422Progressive(odd); }),
            Err("iYUV420::ConvertFrom422Progressive", "Input image must have even size"));
  EXPECT_EQ(ThrownText([&] { yuv.ConvertFrom422Interlace(odd); }),
            Err("iYUV420::ConvertFrom422Interlace", "Input image must have even size"));
  EXPECT_TRUE(SameBits(yuv, PlainYUV(2, 2, 1, 2, 3)));
  EXPECT_EQ(ThrownText([] { iYUV422(2, 3, iClear::Yes); }), Err("iYUV422::Constructor", "nh must be even"));
  EXPECT_EQ(ThrownText([] {
              iYUV422(iImageR(3, 4, iClear::Yes), iImageR(3, 2, iClear::Yes), iImageR(3, 2, iClear::Yes));
            }),
            Err("iYUV422::iYUV422", "sizes of components do not match requirements"));
  EXPECT_EQ(ThrownText([] {
              iYUV422(iImageR(2, 4, iClear::Yes), iImageR(2, 3, iClear::Yes), iImageR(2, 2, iClear::Yes));
            }),
            Err("iYUV422::iYUV422", "sizes of components do not match requirements"));
  // Rows of the form 8m + 2 have no interlaced 4:2:2 form: the field extraction refuses them.
  const iYUV420 ten = PlainYUV(10, 4, 0, 0, 0);
  iYUV422 full(10, 4, iClear::No);
  EXPECT_EQ(ThrownText([&] { full.ConvertFrom420Interlace(ten); }),
            Err("iImageR::GetEvenField", "image sizes do not match: (nv,nh)=(5,2), EvenField=(2,2)"));
  EXPECT_EQ(ThrownText([&] { full.ConvertFrom420Interlace(PlainYUV(6, 4, 0, 0, 0)); }),
            testsupport::kNoThrow);
}

// ---- Packed kernels, scalar twins and threads ----

struct Size {
  long nv, nh;
};
constexpr Size kSizes[] = {{2, 2},   {2, 6},   {4, 10},   {6, 18},   {10, 2},
                           {14, 34}, {36, 50}, {64, 130}, {290, 386}};

TEST(YuvConvertPaths, PackedAndScalarGiveTheSameBytes) {
  testsupport::KernelDefaultsGuard defaults;
  for (const Size& s : kSizes) {
    for (const bool studio : {false, true}) {
      SCOPED_TRACE(std::to_string(s.nv) + "x" + std::to_string(s.nh) + (studio ? " studio" : " full"));
      // Out-of-range samples too: nothing clips.
      const iImageR R = LcgImage(s.nv, s.nh, 1);
      iImageR G = LcgImage(s.nv, s.nh, 2);
      G -= 40.0f;
      const iImageR B = LcgImage(s.nv, s.nh, 3);
      iYUV420 scalar, packed;
      iImageR r1, g1, b1, r2, g2, b2;
      std::vector<unsigned char> dib1(static_cast<size_t>(s.nv) * ((3 * s.nh + 3) & ~3L), 0x5A);
      std::vector<unsigned char> dib2(dib1);
      {
        ScalarPathsGuard guard(true);
        scalar.FromRGB(R, G, B, studio);
        scalar.ToRGB(r1, g1, b1, studio);
        scalar.ToBGR(dib1.data(), studio ? 1 : 0);
      }
      packed.FromRGB(R, G, B, studio);
      packed.ToRGB(r2, g2, b2, studio);
      packed.ToBGR(dib2.data(), studio ? 1 : 0);
      EXPECT_TRUE(SameBits(scalar, packed));
      EXPECT_TRUE(testsupport::SameBits(r1, r2));
      EXPECT_TRUE(testsupport::SameBits(g1, g2));
      EXPECT_TRUE(testsupport::SameBits(b1, b2));
      EXPECT_EQ(dib1, dib2);
    }
    // The byte kernel over every byte value.
    const iYUV420UC bytes = yuvtest::RandomUC(s.nv, s.nh, 7);
    std::vector<unsigned char> dib1(static_cast<size_t>(s.nv) * ((3 * s.nh + 3) & ~3L), 0x5A);
    std::vector<unsigned char> dib2(dib1);
    {
      ScalarPathsGuard guard(true);
      bytes.ToBGR(dib1.data(), 0);
    }
    bytes.ToBGR(dib2.data(), 0);
    EXPECT_EQ(dib1, dib2);
  }
}

TEST(YuvConvertPaths, ByteKernelTwinsAgreeOnEveryChromaPair) {
  // Every (u, v) pair with a sweep of luminance, through both row kernels.
  std::vector<uint8_t> y(16), u(8), v(8), out1(48), out2(48);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 8) {
      for (int k = 0; k < 8; ++k) {
        u[k] = static_cast<uint8_t>(a);
        v[k] = static_cast<uint8_t>(b + k);
        y[2 * k] = static_cast<uint8_t>((a * 7 + k * 31) & 255);
        y[2 * k + 1] = static_cast<uint8_t>((b * 5 + k * 17) & 255);
      }
      yuvconvert::BGRRowScalar(y.data(), u.data(), v.data(), out1.data(), 16);
      yuvconvert::BGRRowSSE2(y.data(), u.data(), v.data(), out2.data(), 16);
      ASSERT_EQ(out1, out2) << a << " " << b;
    }
  }
}

TEST(YuvConvertPaths, ThreadCountsGiveTheSameBytes) {
  testsupport::KernelDefaultsGuard defaults;
  const iImageR R = LcgImage(290, 386, 11);
  const iImageR G = LcgImage(290, 386, 12);
  const iImageR B = LcgImage(290, 386, 13);
  iYUV420 reference;
  iImageR r0, g0, b0;
  {
    ThreadCountGuard one(1);
    reference.FromRGB(R, G, B, true);
    reference.ToRGB(r0, g0, b0, false);
  }
  for (const int threads : {2, 3, 8}) {
    ThreadCountGuard guard(threads);
    iYUV420 yuv;
    iImageR r, g, b;
    yuv.FromRGB(R, G, B, true);
    yuv.ToRGB(r, g, b, false);
    EXPECT_TRUE(SameBits(yuv, reference)) << threads;
    EXPECT_TRUE(testsupport::SameBits(r, r0)) << threads;
    EXPECT_TRUE(testsupport::SameBits(b, b0)) << threads;
  }
}

}  // namespace

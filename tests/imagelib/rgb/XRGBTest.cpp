// The packed colour image iXRGB: storage, conversions and their rounding, the pixel
// kernels and their packed paths, blocks, files, the feature word, the fixed-point
// conversion of motion, and the global warps (MoveBackGlobalBorder, MoveBackGlobalBorderCubic
// and MoveBackGlobal).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CpuDispatch.h"
#include "CpuFeatures.h"
#include "FieldAlloc.h"
#include "FixedPoint.h"
#include "Parallel.h"
#include "RealWarps.h"
#include "TestSupport.h"
#include "XrgbFloatWarp.h"
#include "XrgbPixelOps.h"
#include "XrgbWarps.h"
#include "iException.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iIntCube.h"
#include "iRGB.h"
#include "iRealField.h"
#include "iVectorR.h"
#include "iXRGB.h"

namespace {

using testsupport::Err;
using testsupport::Lcg;
using testsupport::SameBytes;
using testsupport::TempPath;
using testsupport::ThrownText;

// ---------------------------------------------------------------------------------------
// Helpers

XRGBPixel Px(uint16_t b, uint16_t g, uint16_t r, uint16_t x) {
  // Builds a pixel in the order the struct stores its words: blue, green, red, then the spare X
  // word. Every expected pixel below is written in that order.
  return XRGBPixel{b, g, r, x};
}

// Compares all four words, the spare X included. SameBGR below is the variant for results whose X
// word is not under test.
bool SamePixel(const XRGBPixel& a, const XRGBPixel& b) {
  return a.B == b.B && a.G == b.G && a.R == b.R && a.X == b.X;
}

// Reproducible words; limit 256 gives samples, 65536 any word.
iXRGB RandomXRGB(long nv, long nh, uint32_t seed, uint32_t limit = 256) {
  // The image is cleared first, then every word is drawn from one generator in the order B, G, R,
  // X per pixel, so a seed always gives the same image. B, G and R use limit as the modulus: 256
  // keeps them to byte samples and 65536 allows any word. X always spans the full 16 bits, so
  // spare words are not left at zero.
  iXRGB img(nv, nh, iClear::Yes);
  Lcg rng{seed};
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      XRGBPixel& p = img.Rows()[v][h];
      p.B = static_cast<uint16_t>(rng.Next() % limit);
      p.G = static_cast<uint16_t>(rng.Next() % limit);
      p.R = static_cast<uint16_t>(rng.Next() % limit);
      p.X = static_cast<uint16_t>(rng.Next() % 65536);
    }
  return img;
}

// A smooth picture: neighbouring samples differ little, as in video.
iXRGB SmoothXRGB(long nv, long nh) {
  // Each colour sample is 128 plus 100 times a sine or cosine, so it stays within 28..228 and the
  // cast never wraps. X gets v*7+h, a word that varies across the frame.
  iXRGB img(nv, nh, iClear::Yes);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      XRGBPixel& p = img.Rows()[v][h];
      p.B = static_cast<uint16_t>(128 + 100 * std::sin(0.05 * v + 0.03 * h));
      p.G = static_cast<uint16_t>(128 + 100 * std::cos(0.04 * v - 0.02 * h));
      p.R = static_cast<uint16_t>(128 + 100 * std::sin(0.02 * v + 0.04 * h + 1.0));
      p.X = static_cast<uint16_t>(v * 7 + h);
    }
  return img;
}

// Compares raw memory in one memcmp. This works only because rows sit back to back with no
// padding, as the storage test checks. A pair with zero pixels compares equal without Data() being
// read.
bool SameWords(const iXRGB& a, const iXRGB& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) return false;
  const size_t n = static_cast<size_t>(a.Getnv()) * static_cast<size_t>(a.Getnh());
  return n == 0 || std::memcmp(a.Data(), b.Data(), n * sizeof(XRGBPixel)) == 0;
}

// Compares B, G and R per pixel and ignores X. It is used for operations whose handling of the
// spare word is not under test.
bool SameBGR(const iXRGB& a, const iXRGB& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) return false;
  for (long v = 0; v < a.Getnv(); ++v)
    for (long h = 0; h < a.Getnh(); ++h) {
      const XRGBPixel& p = a.Rows()[v][h];
      const XRGBPixel& q = b.Rows()[v][h];
      if (p.B != q.B || p.G != q.G || p.R != q.R) return false;
    }
  return true;
}

// Fills a 3x3 matrix row by row with the lower right element fixed at 1. a02 and a12 are the
// translations Shift uses for rows and columns. a20 and a21 default to 0, so the transform is
// affine unless they are given.
iGlobalTrafo Trafo(double a00, double a01, double a02, double a10, double a11, double a12, double a20 = 0,
                   double a21 = 0) {
  iRealField m(3, 3, iClear::Yes);
  const double e[3][3] = {{a00, a01, a02}, {a10, a11, a12}, {a20, a21, 1}};
  for (long v = 0; v < 3; ++v)
    for (long h = 0; h < 3; ++h) m.SetElement(v, h, static_cast<RealDat>(e[v][h]));
  return iGlobalTrafo(m);
}

// The identity with dv added to the row coordinate and dh added to the column coordinate.
iGlobalTrafo Shift(double dv, double dh) {
  return Trafo(1, 0, dv, 0, 1, dh);
}

// Zoom times a rotation by angle in radians, plus a translation. With zoom 1 and angle 0 it
// reduces to Shift(dv, dh).
iGlobalTrafo Similarity(double zoom, double angle, double dv, double dh) {
  const double c = zoom * std::cos(angle), s = zoom * std::sin(angle);
  return Trafo(c, -s, dv, s, c, dh);
}

// Restores the shared switches whatever a test does to them.
class SwitchGuard {
public:
  // Runs at the end of the scope that declares it, so the kernel path goes back through
  // ResetKernelPath and the thread count back to 0, even when an assertion returns early. Tests
  // that change either switch declare one inside each loop pass.
  ~SwitchGuard() {
    ResetKernelPath();
    SetParallelThreadCount(0);
  }
};

// These non-finite inputs probe how the conversions and Blend treat NaN and infinities.
constexpr RealDat kNaN = std::numeric_limits<RealDat>::quiet_NaN();
constexpr RealDat kInf = std::numeric_limits<RealDat>::infinity();

// ---------------------------------------------------------------------------------------
// Storage

TEST(XRGBStorage, SizesClearAndAlignment) {
  // A default image has no rows and no columns.
  const iXRGB empty;
  EXPECT_EQ(empty.Getnv(), 0);
  EXPECT_EQ(empty.Getnh(), 0);
  // Zero rows with five columns is accepted and keeps nh, while negative sizes are refused below.
  const iXRGB noRows(0, 5, iClear::Yes);
  EXPECT_EQ(noRows.Getnv(), 0);
  EXPECT_EQ(noRows.Getnh(), 5);
  EXPECT_EQ(ThrownText([] { iXRGB bad(-1, 5, iClear::Yes); }),
            Err("iXRGB::iXRGB", "nv, nh (-1, 5) must be > 0"));
  EXPECT_EQ(ThrownText([] { iXRGB bad(3, -2, iClear::No); }),
            Err("iXRGB::iXRGB", "nv, nh (3, -2) must be > 0"));

  const iXRGB img(7, 5, iClear::Yes);
  // One 32-byte aligned run, rows one after another.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(img.Data()) % 32, 0u);
  // Row v begins exactly v*nh pixels after Data(), so the frame is one block without row padding.
  // SameWords depends on this.
  for (long v = 0; v < 7; ++v) EXPECT_EQ(img.Rows()[v], img.Data() + v * 5);
  for (long i = 0; i < 35; ++i) EXPECT_TRUE(SamePixel(img.Data()[i], Px(0, 0, 0, 0)));
}

TEST(XRGBStorage, CopiesKeepEveryWord) {
  // Words are drawn with limit 65536, so copies must carry values above a byte and the spare word
  // too.
  const iXRGB src = RandomXRGB(4, 9, 3, 65536);
  const iXRGB copy(src);
  EXPECT_TRUE(SameWords(copy, src));
  iXRGB assigned(1, 1, iClear::Yes);
  assigned = src;
  EXPECT_TRUE(SameWords(assigned, src));
  iXRGB viaInterface;
  // SetEqual through the base-class pointer must copy the same words as the copy constructor and
  // the assignment.
  viaInterface.SetEqual(static_cast<const iImage*>(&src));
  EXPECT_TRUE(SameWords(viaInterface, src));
  viaInterface.SetEqual(static_cast<const iImage*>(&viaInterface));  // itself: nothing happens
  EXPECT_TRUE(SameWords(viaInterface, src));

  // Clone keeps the dynamic type and the contents, NewInstance gives an empty image of the same
  // type, and GetImage gives a new image of the requested size. All three hand the caller
  // ownership, hence the deletes.
  iImage* clone = src.Clone();
  ASSERT_TRUE(dynamic_cast<iXRGB*>(clone));
  EXPECT_TRUE(SameWords(*dynamic_cast<iXRGB*>(clone), src));
  delete clone;
  iImage* fresh = src.NewInstance();
  EXPECT_EQ(fresh->Getnv(), 0);
  EXPECT_TRUE(src.isSameType(fresh));
  delete fresh;
  iImage* made = src.GetImage(2, 3, iClear::Yes);
  EXPECT_EQ(made->Getnv(), 2);
  EXPECT_EQ(made->Getnh(), 3);
  delete made;
  // GetImage refuses a negative size by throwing, so the delete inside the lambda is never
  // reached.
  EXPECT_EQ(ThrownText([&] { delete src.GetImage(-1, 3, iClear::No); }),
            Err("iXRGB::GetImage", "nv (-1) and nh (3) must be >= 0"));
  const iImageR real(2, 2, iClear::Yes);
  // isSameType is false for another image class and for a null pointer.
  EXPECT_FALSE(src.isSameType(&real));
  EXPECT_FALSE(src.isSameType(nullptr));
}

TEST(XRGBStorage, SwapPixelsExchangesSizesAndBlocks) {
  const iXRGB first = RandomXRGB(4, 9, 5, 65536);
  const iXRGB second = RandomXRGB(7, 3, 6, 65536);
  iXRGB a(first);
  iXRGB b(second);
  // Keeps the addresses of both blocks to show that the swap exchanges storage rather than copying
  // pixels.
  const XRGBPixel* blockA = a.Data();
  const XRGBPixel* blockB = b.Data();
  a.SwapPixels(b);
  EXPECT_TRUE(SameWords(a, second));
  EXPECT_TRUE(SameWords(b, first));
  EXPECT_EQ(blockB, a.Data());
  EXPECT_EQ(blockA, b.Data());
  // a is now 7x3, so its row 1 must start three pixels into the block it received.
  EXPECT_EQ(a.Data() + 3, a.Rows()[1]);  // the row table went along with its block
  iXRGB empty;
  // Swapping with an empty image leaves a empty and moves the 7x3 pixels into the formerly empty
  // image.
  a.SwapPixels(empty);
  EXPECT_EQ(0, a.Getnv());
  EXPECT_TRUE(SameWords(empty, second));
  a.Resize(2, 2);  // a swapped-in empty image still takes a size
  EXPECT_EQ(2, a.Getnh());
}

// A frame of 4 MB or more starts on a huge page; smaller ones keep their 32-byte alignment.
TEST(XRGBStorage, LargeFramesStartOnAHugePage) {
  // The expected alignment is chosen with the same comparison against kHugeBlockBytes, so the
  // check holds whatever threshold is set. At four 16-bit words per pixel, 720x1280 is 7,372,800
  // bytes, 512x1023 is 4,190,208 bytes (just under 4 MiB), and 3x5 is tiny.
  for (const auto& size : {std::pair<long, long>{720, 1280}, {3, 5}, {512, 1023}}) {
    const iXRGB img(size.first, size.second, iClear::Yes);
    const size_t bytes = static_cast<size_t>(size.first * size.second) * sizeof(XRGBPixel);
    const size_t align = bytes >= kHugeBlockBytes ? kHugePageBytes : 32;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(img.Data()) % align) << size.first << "x" << size.second;
    // The last pixel of each frame reads as cleared, so the clear reaches the end of the block
    // however the block was allocated.
    EXPECT_EQ(0, img.Rows()[size.first - 1][size.second - 1].X);
  }
}

TEST(XRGBStorage, ResizeKeepsAndClearClears) {
  // Words up to 65535 in every channel, so a Resize that touched them would show.
  iXRGB img = RandomXRGB(3, 4, 9, 65536);
  const XRGBPixel* before = img.Data();
  const iXRGB copy(img);
  // Resize to the current size must neither reallocate nor change any word.
  img.Resize(3, 4);  // same size: storage and contents kept
  EXPECT_EQ(img.Data(), before);
  EXPECT_TRUE(SameWords(img, copy));
  // ResizeAndClear zeroes every word, X included, both at the same size and at a new size.
  img.ResizeAndClear(3, 4);
  for (long i = 0; i < 12; ++i) EXPECT_TRUE(SamePixel(img.Data()[i], Px(0, 0, 0, 0)));
  img.ResizeAndClear(5, 2);
  EXPECT_EQ(img.Getnv(), 5);
  for (long i = 0; i < 10; ++i) EXPECT_TRUE(SamePixel(img.Data()[i], Px(0, 0, 0, 0)));
  // A 0x0 size is accepted. Negative sizes throw from both calls with their own names.
  img.Resize(0, 0);
  EXPECT_EQ(img.Getnv(), 0);
  EXPECT_EQ(ThrownText([&] { img.Resize(-1, 2); }), Err("iXRGB::Resize", "New size (-1, 2) must be >= 0"));
  EXPECT_EQ(ThrownText([&] { img.ResizeAndClear(2, -3); }),
            Err("iXRGB::ResizeAndClear", "New size (2, -3) must be >= 0"));
}

// ---------------------------------------------------------------------------------------
// Conversions and their rounding

TEST(XRGBConvert, FromRGBRoundsHalfUpAndSaturates) {
  // Each case sets R, G and B of one pixel to in and expects out in all three words. The rule is
  // the value plus 0.5, truncated and limited to 0..65535; NaN and minus infinity give 0 and plus
  // infinity gives 65535. 2.5 gives 3, not 2, so halves go up rather than to even. 65534.5 gives
  // 65535, while 65534.4 gives 65534.
  struct Case {
    RealDat in;
    uint16_t out;
  };
  const Case cases[] = {{-3.0f, 0},        {0.49f, 0},        {0.5f, 1},         {254.5f, 255},
                        {65534.4f, 65534}, {65534.5f, 65535}, {70000.0f, 65535}, {kNaN, 0},
                        {-kInf, 0},        {kInf, 65535},     {1.49999988f, 1},  {2.5f, 3}};
  const long n = static_cast<long>(sizeof(cases) / sizeof(cases[0]));
  iRGB rgb(1, n, iClear::Yes);
  for (long i = 0; i < n; ++i) {
    rgb.GetR().Data()[i] = cases[i].in;
    rgb.GetG().Data()[i] = cases[i].in;
    rgb.GetB().Data()[i] = cases[i].in;
  }
  // Runs once on the scalar path and once on the default path; both must reproduce the same table.
  for (bool scalar : {false, true}) {
    SwitchGuard guard;
    scalar ? SetKernelPath(KernelPath::Scalar) : ResetKernelPath();
    iXRGB img(1, n, iClear::Yes);
    // Distinct spare words set beforehand show that FromRGB leaves X as it was.
    for (long i = 0; i < n; ++i) img.Data()[i].X = static_cast<uint16_t>(1000 + i);
    img.FromRGB(rgb);
    for (long i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "sample " << cases[i].in << (scalar ? " scalar" : " packed"));
      EXPECT_EQ(img.Data()[i].R, cases[i].out);
      EXPECT_EQ(img.Data()[i].G, cases[i].out);
      EXPECT_EQ(img.Data()[i].B, cases[i].out);
      EXPECT_EQ(img.Data()[i].X, 1000 + i);  // the spare word is not written
    }
  }
}

TEST(XRGBConvert, FromRGBTakesTheSizeAndThePlanes) {
  iRGB rgb(2, 3, iClear::Yes);
  // Index 4 of a 2x3 plane is row 1, column 1, which is read back below through Rows().
  rgb.GetR().Data()[4] = 10;
  rgb.GetG().Data()[4] = 20;
  rgb.GetB().Data()[4] = 30;
  // An empty image takes its size from the planes.
  iXRGB img;
  img.FromRGB(rgb);
  ASSERT_EQ(img.Getnv(), 2);
  ASSERT_EQ(img.Getnh(), 3);
  const XRGBPixel& p = img.Rows()[1][1];
  EXPECT_EQ(p.R, 10);
  EXPECT_EQ(p.G, 20);
  EXPECT_EQ(p.B, 30);
}

TEST(XRGBConvert, PackedConversionsMatchScalarOverSizes) {
  // Sizes around the vector widths and their tails, 0 included. For each, the packed and scalar
  // conversions must give byte-identical pixels.
  for (long n : {0L, 1L, 2L, 3L, 4L, 5L, 7L, 8L, 9L, 31L, 33L, 1001L}) {
    SCOPED_TRACE(n);
    std::vector<RealDat> r(n), g(n), b(n);
    Lcg rng{static_cast<uint32_t>(n) + 5};
    for (long i = 0; i < n; ++i) {
      // Fractions near .5, negatives, the top of the range and NaN.
      const RealDat specials[] = {-1.0f, 0.5f, 0.49999997f, 65534.5f, 65534.496f, 1e9f, kNaN, 127.5f};
      const uint32_t k = rng.Next();
      // One draw in five of r takes a special value and the rest are thirds of integers up to
      // 66666. g reaches 34999.5 in halves, and b runs from -100.5 to 410.5, so all three planes
      // meet negatives or exact halves.
      r[i] = (k % 5 == 0) ? specials[k % 8] : static_cast<RealDat>((rng.Next() % 200000) / 3.0);
      g[i] = static_cast<RealDat>((rng.Next() % 70000) / 2.0);
      b[i] = static_cast<RealDat>(rng.Next() % 512) - 100.5f;
    }
    std::vector<XRGBPixel> packed(n), scalar(n);
    // Both outputs start with the same spare words, so the comparison also shows that neither
    // conversion writes X.
    for (long i = 0; i < n; ++i) packed[i] = scalar[i] = Px(1, 2, 3, static_cast<uint16_t>(i * 17));
    xrgbops::FromPlanes(packed.data(), r.data(), g.data(), b.data(), n);
    xrgbops::FromPlanesScalar(scalar.data(), r.data(), g.data(), b.data(), n);
    EXPECT_EQ(0, n == 0 ? 0 : std::memcmp(packed.data(), scalar.data(), n * sizeof(XRGBPixel)));

    std::vector<XRGBPixel> px(n);
    for (long i = 0; i < n; ++i)
      px[i] = Px(static_cast<uint16_t>(rng.Next()), static_cast<uint16_t>(rng.Next()),
                 static_cast<uint16_t>(rng.Next()), static_cast<uint16_t>(rng.Next()));
    for (bool studio : {false, true}) {
      // Each luminance output gets one extra element preset to -1. Comparing n+1 values shows that
      // neither kernel writes past n.
      std::vector<RealDat> y1(n + 1, -1), y2(n + 1, -1);
      xrgbops::Luminance(y1.data(), px.data(), n, studio);
      xrgbops::LuminanceScalar(y2.data(), px.data(), n, studio);
      EXPECT_EQ(0, std::memcmp(y1.data(), y2.data(), (n + 1) * sizeof(RealDat)));
    }
  }
}

TEST(XRGBConvert, AssignmentKeepsTheLowWordOfTheRoundedValue) {
  struct Case {
    RealDat in;
    uint16_t bgr;
    bool clearsX;
  };
  // Values out of range keep the low 16 bits of trunc(x + 0.5); NaN and infinities give 0.
  const Case cases[] = {{0.2f, 0, true},       {7.5f, 8, false}, {65536.0f, 0, true},  {65537.0f, 1, false},
                        {-1.7f, 65535, false}, {-0.7f, 0, true}, {1e30f, 0, true},     {kNaN, 0, true},
                        {kInf, 0, true},       {-kInf, 0, true}, {255.0f, 255, false}, {3e9f, 24064, false}};
  // Each case assigns the scalar to every pixel. B, G and R get the low 16 bits of trunc(in +
  // 0.5): 65537 gives 1, -1.7 gives trunc(-1.2) = -1 and so 65535, and 3e9 leaves 3,000,000,000 -
  // 45,776 * 65536 = 24,064. In every case here, X is zeroed exactly when that word comes out 0
  // and kept otherwise.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // limit 65536 puts random words in X, so a kept X can be told apart from a cleared one.
    iXRGB img = RandomXRGB(3, 5, 1, 65536);
    const iXRGB before(img);
    img = c.in;
    for (long i = 0; i < 15; ++i) {
      EXPECT_EQ(img.Data()[i].B, c.bgr);
      EXPECT_EQ(img.Data()[i].G, c.bgr);
      EXPECT_EQ(img.Data()[i].R, c.bgr);
      EXPECT_EQ(img.Data()[i].X, c.clearsX ? 0 : before.Data()[i].X);
    }
  }
}

TEST(XRGBConvert, LuminanceWeightsAndStudioRange) {
  iXRGB img(1, 3, iClear::Yes);
  img.Data()[0] = Px(0, 0, 255, 9);
  img.Data()[1] = Px(30, 20, 10, 0);
  img.Data()[2] = Px(255, 255, 255, 0);
  iImageR Y;
  img.GetYReal(Y);
  ASSERT_EQ(Y.Getnh(), 3);
  // The weights are float constants widened to double, and the expected sums keep the order (R r +
  // G g) + B b. This lets the test ask GetYReal for exact equality.
  const double r = 0.299f, g = 0.587f, b = 0.114f;
  EXPECT_EQ(Y.Data()[0], static_cast<RealDat>(255 * r));
  EXPECT_EQ(Y.Data()[1], static_cast<RealDat>((10 * r + 20 * g) + 30 * b));
  EXPECT_NEAR(Y.Data()[0], 76.245, 1e-4);
  // The studio range fits 16 + 219 y / 255 in both checks: 76.245 becomes about 81.48 and white,
  // 255, becomes 235.
  img.GetYReal(Y, true);
  EXPECT_NEAR(Y.Data()[0], 81.48, 2e-3);
  EXPECT_NEAR(Y.Data()[2], 235.0, 1e-3);
  img.GetYReal(Y);
  const double y0 = Y.Data()[0], y1 = Y.Data()[1], y2 = Y.Data()[2];
  // GetRMS is checked as the root of the mean square of the three full-range luminance values read
  // back just before.
  EXPECT_FLOAT_EQ(img.GetRMS(), static_cast<RealDat>(std::sqrt((y0 * y0 + y1 * y1 + y2 * y2) / 3.0)));
}

TEST(XRGBConvert, ConvertToYAbsStoresAThirdOfTheLuminance) {
  iXRGB img(1, 2, iClear::Yes);
  img.Data()[0] = Px(90, 60, 30, 5);
  img.Data()[1] = Px(255, 255, 255, 6);
  // Each colour word becomes a third of the pixel's luminance, rounded half up, and X is left
  // alone. White gives 255 / 3 = 85.
  img.ConvertToYAbs(1.0f);
  // (30 0.299 + 60 0.587) + 90 0.114 = 54.45; 54.45 / 3 + 0.5 truncates to 18.
  EXPECT_TRUE(SamePixel(img.Data()[0], Px(18, 18, 18, 5)));
  EXPECT_TRUE(SamePixel(img.Data()[1], Px(85, 85, 85, 6)));
}

// ---------------------------------------------------------------------------------------
// Clip, Sub, Blend

TEST(XRGBPixelOps, ClipLimitsTheColourWordsOnly) {
  iXRGB img(1, 3, iClear::Yes);
  // B of pixel 0 is 256 and its R is 300, just above a byte. Pixel 2 has 32768, the word's top bit
  // set.
  img.Data()[0] = Px(256, 255, 300, 4000);
  img.Data()[1] = Px(0, 65535, 254, 65535);
  img.Data()[2] = Px(32768, 1, 2, 3);
  // Clip limits B, G and R to 255 and leaves X as it is, even at 4000 or 65535. 32768 also becomes
  // 255, so words count as unsigned here, unlike in the warp arithmetic further down, where words
  // are signed.
  img.Clip();
  EXPECT_TRUE(SamePixel(img.Data()[0], Px(255, 255, 255, 4000)));
  EXPECT_TRUE(SamePixel(img.Data()[1], Px(0, 255, 254, 65535)));
  EXPECT_TRUE(SamePixel(img.Data()[2], Px(255, 1, 2, 3)));
}

// The blackening of uncovered pixels with the clipping in one pass gives the words of the
// passes it replaces (invert the mask, ClearWhere, invert back, Clip), and leaves the mask.
TEST(XRGBPixelOps, ClearInvalidAndClipEqualsTheSeparatePasses) {
  // Each case names a mask shape and gives the valid flag (0 or 1) of every pixel. The shapes
  // cover whole, empty, striped, single-pixel, bordered, one-column, one-row and scattered masks.
  struct MaskCase {
    const char* name;
    long nv, nh;
    std::function<unsigned char(long, long)> valid;
  };
  const MaskCase cases[] = {
      {"all valid", 19, 33, [](long, long) { return static_cast<unsigned char>(1); }},
      {"none valid", 19, 33, [](long, long) { return static_cast<unsigned char>(0); }},
      {"row stripes", 40, 17, [](long v, long) { return static_cast<unsigned char>(v % 3 != 0); }},
      {"column stripes", 21, 31, [](long, long h) { return static_cast<unsigned char>(h % 2); }},
      {"single invalid pixel", 9, 11,
       [](long v, long h) { return static_cast<unsigned char>(v != 4 || h != 7); }},
      {"single valid pixel", 9, 11,
       [](long v, long h) { return static_cast<unsigned char>(v == 8 && h == 10); }},
      {"uncovered border", 64, 97,
       [](long v, long h) { return static_cast<unsigned char>(v > 2 && v < 60 && h > 5 && h < 90); }},
      {"one column", 37, 1, [](long v, long) { return static_cast<unsigned char>(v % 2); }},
      {"one row odd width", 1, 13, [](long, long h) { return static_cast<unsigned char>(h < 6); }},
      {"random", 77, 129,
       [](long v, long h) { return static_cast<unsigned char>((v * 7919 + h * 104729) % 5 != 0); }},
  };
  for (const MaskCase& c : cases) {
    iUcharField mask(c.nv, c.nh, iClear::Yes);
    for (long v = 0; v < c.nv; ++v)
      for (long h = 0; h < c.nh; ++h) mask.SetElement(v, h, c.valid(v, h));
    // A copy of the filled mask is kept to prove that the fused call leaves the mask as it found
    // it.
    const iUcharField maskBefore(mask);
    // Words above the samples' range, as the bicubic warp's overshoot gives them.
    const iXRGB warped = RandomXRGB(c.nv, c.nh, static_cast<uint32_t>(c.nv * 31 + c.nh), 65536);
    // The reference runs the separate passes. The inverted mask marks the invalid pixels for
    // ClearWhere, the mask is inverted back, and Clip limits what remains.
    iXRGB expected(warped);
    mask.Not();
    expected.ClearWhere(mask);
    mask.Not();
    expected.Clip();
    // Every kernel path up to AVX2, with every thread count from the support list, must give the
    // reference words and leave the mask bytes untouched.
    for (const KernelPath path : {KernelPath::Scalar, KernelPath::SSE2, KernelPath::AVX2}) {
      for (const int threads : testsupport::kThreadCounts) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " on " << KernelPathName(path) << ", " << threads << " threads");
        SwitchGuard guard;
        SetKernelPath(path);
        SetParallelThreadCount(threads);
        iXRGB fused(warped);
        fused.ClearInvalidAndClip(mask);
        EXPECT_TRUE(SameWords(expected, fused));
        EXPECT_TRUE(SameBytes(maskBefore, mask));
      }
    }
  }
  iXRGB img(2, 3, iClear::Yes);
  const iUcharField wrongSize(3, 2, iClear::Yes);
  // A mask whose size is the transpose of the image's is refused.
  EXPECT_THROW(img.ClearInvalidAndClip(wrongSize), iException);
}

// The bytes the output pass writes are those of the frame after ClearInvalidAndClip (or
// Clip, without a mask), packed: for blocks of the frame, into bottom-up rows with padding
// that stays as it was, on every kernel path and thread count.
TEST(XRGBPixelOps, PackBGRClippedWritesTheBytesOfTheFinishedFrame) {
  struct BlockCase {
    // Each case gives the frame size and the block written from it. The block may be the whole
    // frame, one pixel, an inner window or a single pixel in the last column.
    const char* name;
    long nv, nh;            // the frame
    long v, h, rows, cols;  // the block written
  };
  const BlockCase cases[] = {
      {"whole frame, odd width", 37, 61, 0, 0, 37, 61},
      {"one pixel", 1, 1, 0, 0, 1, 1},
      {"window", 40, 97, 3, 5, 30, 83},
      {"one column of a row", 9, 14, 4, 13, 1, 1},
      {"wide frame", 8, 1031, 1, 2, 6, 1027},
  };
  // The padding bytes at the end of each row start as kPadding and must come back unchanged.
  constexpr unsigned char kPadding = 0xA5;
  for (const BlockCase& c : cases) {
    iUcharField mask(c.nv, c.nh, iClear::Yes);
    for (long v = 0; v < c.nv; ++v)
      for (long h = 0; h < c.nh; ++h)
        mask.SetElement(v, h, static_cast<unsigned char>((v * 7 + h * 13) % 5 != 0 ? 1 + h % 3 : 0));
    const iXRGB warped = RandomXRGB(c.nv, c.nh, static_cast<uint32_t>(c.nv * 17 + c.nh), 65536);
    // cleared is the frame finished with the mask and clipped the frame finished without it;
    // bitmapOf packs either one.
    iXRGB cleared(warped), clipped(warped);
    cleared.ClearInvalidAndClip(mask);
    clipped.Clip();
    // Rows are padded to a multiple of four bytes: 3 * cols + 3 with the low two bits cleared. For
    // 61 columns that is 183 + 3 = 186, cleared to 184; for 1 column it is 6, cleared to 4.
    const size_t stride = (3 * static_cast<size_t>(c.cols) + 3) & ~static_cast<size_t>(3);
    // The bottom-up bitmap of a finished frame's block, its padding left at kPadding.
    const auto bitmapOf = [&](const iXRGB& finished) {
      // Block row r goes to bitmap row rows - 1 - r, so the top block row is stored last,
      // bottom-up. Each pixel takes three bytes in B, G, R order and X is dropped. After clipping
      // every word is at most 255, so the casts lose nothing.
      std::vector<unsigned char> bytes(stride * static_cast<size_t>(c.rows), kPadding);
      for (long r = 0; r < c.rows; ++r)
        for (long k = 0; k < c.cols; ++k) {
          const XRGBPixel& p = finished.Rows()[c.v + r][c.h + k];
          unsigned char* b =
              &bytes[static_cast<size_t>(c.rows - 1 - r) * stride + 3 * static_cast<size_t>(k)];
          b[0] = static_cast<unsigned char>(p.B);
          b[1] = static_cast<unsigned char>(p.G);
          b[2] = static_cast<unsigned char>(p.R);
        }
      return bytes;
    };
    const std::vector<unsigned char> expectCleared = bitmapOf(cleared), expectClipped = bitmapOf(clipped);
    for (const KernelPath path :
         {KernelPath::Scalar, KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
      for (const int threads : testsupport::kThreadCounts) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " on " << KernelPathName(path) << ", " << threads << " threads");
        SwitchGuard guard;
        SetKernelPath(path);
        SetParallelThreadCount(threads);
        for (const bool withMask : {true, false}) {
          std::vector<unsigned char> bytes(stride * static_cast<size_t>(c.rows), kPadding);
          // PackBGRClipped gets the address of the last bitmap row and a negative stride.
          // Successive block rows therefore go upward in memory and end in the same bottom-up
          // layout as bitmapOf.
          unsigned char* top = bytes.data() + stride * static_cast<size_t>(c.rows - 1);
          // A null mask selects the Clip-only finish.
          warped.PackBGRClipped(top, -static_cast<ptrdiff_t>(stride), c.v, c.h, c.rows, c.cols,
                                withMask ? &mask : nullptr);
          EXPECT_TRUE(bytes == (withMask ? expectCleared : expectClipped)) << (withMask ? "mask" : "no mask");
        }
      }
    }
  }
  // The refusals are a mask of the wrong size, and a 4x5 block that starts one row down or one
  // column right in a 4x5 image and so runs past its edge.
  const iXRGB img = RandomXRGB(4, 5, 1);
  std::vector<unsigned char> bytes(64);
  const iUcharField wrongSize(5, 4, iClear::Yes);
  EXPECT_THROW(img.PackBGRClipped(bytes.data(), 15, 0, 0, 4, 5, &wrongSize), iException);
  EXPECT_THROW(img.PackBGRClipped(bytes.data(), 15, 1, 0, 4, 5, nullptr), iException);
  EXPECT_THROW(img.PackBGRClipped(bytes.data(), 15, 0, 1, 4, 5, nullptr), iException);
}

TEST(XRGBPixelOps, PackedKernelsMatchScalarOverSizes) {
  for (long n : {0L, 1L, 2L, 3L, 5L, 8L, 17L, 1023L}) {
    SCOPED_TRACE(n);
    Lcg rng{static_cast<uint32_t>(n) * 3 + 1};
    std::vector<XRGBPixel> a(n), b(n);
    for (long i = 0; i < n; ++i) {
      // G is kept below 600 so that some words clip and some do not, while B, R and X take any
      // word.
      a[i] = Px(static_cast<uint16_t>(rng.Next()), static_cast<uint16_t>(rng.Next() % 600),
                static_cast<uint16_t>(rng.Next()), static_cast<uint16_t>(rng.Next()));
      // The subtrahend's spare word is fixed at 0x8000, while a's spare word is random.
      b[i] = Px(static_cast<uint16_t>(rng.Next()), static_cast<uint16_t>(rng.Next() % 600),
                static_cast<uint16_t>(rng.Next()), 0x8000);
    }
    // Each kernel pair starts from the same copy of a and must give identical bytes.
    std::vector<XRGBPixel> p1 = a, p2 = a;
    xrgbops::Clip(p1.data(), n);
    xrgbops::ClipScalar(p2.data(), n);
    EXPECT_EQ(0, n == 0 ? 0 : std::memcmp(p1.data(), p2.data(), n * sizeof(XRGBPixel)));
    p1 = a;
    p2 = a;
    xrgbops::SubPacked(p1.data(), b.data(), n);
    xrgbops::SubPackedScalar(p2.data(), b.data(), n);
    EXPECT_EQ(0, n == 0 ? 0 : std::memcmp(p1.data(), p2.data(), n * sizeof(XRGBPixel)));
  }
}

TEST(XRGBPixelOps, ByteConversionKernelsMatchScalarOverSizes) {
  // UnpackBGRAVX2 and PackBGRAVX2 are called directly, so the test is skipped when the processor's
  // best path is below AVX2.
  if (ProcessorKernelPath() < KernelPath::AVX2) GTEST_SKIP() << "the processor runs no AVX2";
  for (long n : {0L, 1L, 3L, 7L, 8L, 9L, 10L, 11L, 17L, 18L, 33L, 1001L}) {
    SCOPED_TRACE(n);
    Lcg rng{static_cast<uint32_t>(n) * 7 + 3};
    // Guard bytes after the run show a kernel that writes beyond it.
    std::vector<unsigned char> bgr(3 * n + 8);
    for (unsigned char& c : bgr) c = static_cast<unsigned char>(rng.Next());
    // One pixel beyond n holds the sentinel Px(9, 9, 9, 9). Comparing n + 1 pixels shows an unpack
    // that writes too far.
    std::vector<XRGBPixel> wide(n + 1, Px(9, 9, 9, 9)), scalar(n + 1, Px(9, 9, 9, 9));
    xrgbops::UnpackBGRAVX2(wide.data(), bgr.data(), n);
    xrgbops::UnpackBGRScalar(scalar.data(), bgr.data(), n);
    EXPECT_EQ(0, std::memcmp(wide.data(), scalar.data(), (n + 1) * sizeof(XRGBPixel)));

    // Back to bytes losing nothing, then with one word that does not fit in each place a
    // step of the kernel or its tail can hold it.
    std::vector<unsigned char> out1(3 * n + 8, 0xEE), out2(3 * n + 8, 0xEE);
    // PackBGR returns true when every word fits its byte. It must write exactly the 3n bytes the
    // source came from and leave the eight 0xEE guard bytes.
    EXPECT_TRUE(xrgbops::PackBGRAVX2(out1.data(), wide.data(), n));
    EXPECT_TRUE(xrgbops::PackBGRScalar(out2.data(), wide.data(), n));
    EXPECT_EQ(out1, out2);
    std::vector<unsigned char> expect(bgr.begin(), bgr.begin() + 3 * n);
    expect.resize(3 * n + 8, 0xEE);
    EXPECT_EQ(out1, expect);
    // At up to about five positions across the run, each of the four words of one pixel is set to
    // a value that cannot be packed: 256 or more for B, G or R, and 1 for X. The X case shows that
    // a nonzero spare word also makes the pack fail. Both kernels must return false and still
    // leave identical bytes.
    for (long at = 0; at < n; at += std::max(1L, n / 5)) {
      for (int word = 0; word < 4; ++word) {
        std::vector<XRGBPixel> px(wide.begin(), wide.begin() + n);
        // Indexing from &B reaches G, R and X as words 1 to 3, which relies on the four words
        // being laid out in that order.
        uint16_t* w = &px[static_cast<size_t>(at)].B;
        w[word] = static_cast<uint16_t>(word == 3 ? 1 : 256 + rng.Next() % 1000);
        std::fill(out1.begin(), out1.end(), 0xEE);
        std::fill(out2.begin(), out2.end(), 0xEE);
        EXPECT_FALSE(xrgbops::PackBGRAVX2(out1.data(), px.data(), n)) << at << " " << word;
        EXPECT_FALSE(xrgbops::PackBGRScalar(out2.data(), px.data(), n));
        EXPECT_EQ(out1, out2);
      }
    }
  }
}

TEST(XRGBPixelOps, PackedBytesRoundTripOnEveryPath) {
  for (const KernelPath path : {KernelPath::Scalar, KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
    SCOPED_TRACE(KernelPathName(path));
    // The path is set without a guard; ResetKernelPath after the loops puts it back.
    SetKernelPath(path);
    for (const auto& size : {std::pair<long, long>{1, 1}, {2, 3}, {5, 17}, {1, 33}, {37, 61}}) {
      const long nv = size.first, nh = size.second;
      std::vector<unsigned char> bgr(static_cast<size_t>(3 * nv * nh));
      Lcg rng{static_cast<uint32_t>(nv * 100 + nh)};
      for (unsigned char& c : bgr) c = static_cast<unsigned char>(rng.Next());
      iXRGB img;
      // UnpackBGR sizes the image itself. Each pixel takes B, G and R from three bytes, and X is
      // set to 0.
      img.UnpackBGR(bgr.data(), nv, nh);
      ASSERT_EQ(nv, img.Getnv());
      ASSERT_EQ(nh, img.Getnh());
      for (long v = 0; v < nv; ++v)
        for (long h = 0; h < nh; ++h) {
          const unsigned char* b = &bgr[static_cast<size_t>(3 * (v * nh + h))];
          const XRGBPixel& p = img.Rows()[v][h];
          ASSERT_TRUE(p.B == b[0] && p.G == b[1] && p.R == b[2] && p.X == 0) << v << " " << h;
        }
      std::vector<unsigned char> back(bgr.size());
      // Repacking the unpacked image gives back the original bytes.
      EXPECT_TRUE(img.PackBGR(back.data()));
      EXPECT_EQ(bgr, back);
      // A green word of 300 in the last pixel no longer fits a byte, so PackBGR reports false.
      img.Rows()[nv - 1][nh - 1].G = 300;
      EXPECT_FALSE(img.PackBGR(back.data()));
    }
  }
  ResetKernelPath();
}

TEST(XRGBPixelOps, SubRulesAgreeOnSamplesAndDifferAboveThem) {
  SwitchGuard guard;
  // Four pixel pairs: small values where the two rules agree, and words at or above 32768 where
  // signed and unsigned readings part.
  iXRGB a(1, 4, iClear::Yes), b(1, 4, iClear::Yes);
  a.Data()[0] = Px(10, 200, 0, 7);
  b.Data()[0] = Px(13, 50, 255, 9);
  a.Data()[1] = Px(255, 0, 128, 1);
  b.Data()[1] = Px(0, 255, 128, 1);
  a.Data()[2] = Px(40000, 30000, 65535, 0);  // above 32767 the rules part
  b.Data()[2] = Px(0, 35536, 1, 0);
  a.Data()[3] = Px(32768, 0, 0, 0);
  b.Data()[3] = Px(0, 32768, 32767, 0);

  // The Parts give the two rules different results; the feature word picks one, and on this
  // processor it reports the packed unit, so Sub applies the packed rule on either kernel path.
  const XRGBPixel packedRule[4] = {Px(3, 150, 255, 2), Px(255, 255, 0, 0), Px(25536, 32767, 2, 0),
                                   Px(32767, 32767, 32767, 0)};
  // Portable: B, G, R as the absolute value of the wrapped difference, X unchanged.
  const XRGBPixel portableRule[4] = {Px(3, 150, 255, 7), Px(255, 255, 0, 1), Px(25536, 5536, 2, 0),
                                     Px(32768, 32768, 32767, 0)};
  // The expected packed words fit a signed, saturating difference followed by a saturating
  // absolute value on all four words. For G of pixel 2, 30000 minus 35536 read as -30000 is 60000,
  // which saturates to 32767; the portable rule wraps 30000 - 35536 to -5536 and gives 5536. The
  // packed rule also writes |7 - 9| = 2 into X. The assertion pins the feature word to the packed
  // unit.
  ASSERT_NE(CachedCpuFeatures() & cpufeature::kMmx, 0);
  for (bool scalar : {false, true}) {
    SCOPED_TRACE(scalar ? "scalar" : "packed");
    SwitchGuard guard;
    scalar ? SetKernelPath(KernelPath::Scalar) : ResetKernelPath();
    // Sub picks its rule from the feature word, so the scalar kernel path gives the same words as
    // the default path.
    iXRGB d(a);
    d.Sub(&b);
    iXRGB p(a);
    // SubPortable is called directly, so the portable rule is checked whatever the feature word
    // says.
    xrgbops::SubPortable(p.Data(), b.Data(), 4);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(SamePixel(d.Data()[i], packedRule[i]))
          << d.Data()[i].B << " " << d.Data()[i].G << " " << d.Data()[i].R << " " << d.Data()[i].X;
      EXPECT_TRUE(SamePixel(p.Data()[i], portableRule[i]))
          << p.Data()[i].B << " " << p.Data()[i].G << " " << p.Data()[i].R << " " << p.Data()[i].X;
    }
  }
  // Sub refuses an operand of another image class and one of a different size.
  const iImageR real(1, 4, iClear::Yes);
  const iXRGB small(1, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.Sub(&real); }), Err("iXRGB::Sub", "pI must point to an iXRGB object"));
  EXPECT_EQ(
      ThrownText([&] { a.Sub(&small); }),
      Err("iXRGB::Sub", "Dimensions of images differ: Minuend: (nv, nh)=(1, 4), Subtr: (nv, nh)=(1, 3)"));
}

TEST(XRGBPixelOps, BlendRoundsHalfUpAndKeepsTheFirstSpareWord) {
  iXRGB a(1, 2, iClear::Yes), b(1, 2, iClear::Yes);
  a.Data()[0] = Px(10, 200, 0, 7);
  b.Data()[0] = Px(13, 100, 255, 9);
  a.Data()[1] = Px(65535, 0, 1, 1);
  b.Data()[1] = Px(0, 65535, 2, 2);
  iXRGB out;
  // Each colour word is trunc((I2 - I1) b + I1 + 0.5), with the difference taken signed. For B of
  // pixel 0: (13 - 10) 0.5 + 10 + 0.5 = 12. For G: (100 - 200) 0.5 + 200 + 0.5 = 150.5, truncated
  // to 150. For B of pixel 1: -65535 * 0.5 + 65535.5 = 32768. X is taken from the first image.
  out.Blend(&a, &b, 0.5f);
  // trunc((I2 - I1) b + I1 + 0.5) with a signed difference.
  EXPECT_TRUE(SamePixel(out.Data()[0], Px(12, 150, 128, 7)));
  EXPECT_TRUE(SamePixel(out.Data()[1], Px(32768, 32768, 2, 1)));
  // A factor of 0 reproduces the first image word for word, X included.
  out.Blend(&a, &b, 0.0f);
  EXPECT_TRUE(SameWords(out, a));
  // A factor of 1 gives the second image's colours but still the first image's X word.
  out.Blend(&a, &b, 1.0f);
  EXPECT_TRUE(SameBGR(out, b));
  EXPECT_EQ(out.Data()[0].X, 7);

  // The output may be either input.
  iXRGB expect;
  // The reference blends into a separate image. The two calls after it write into a copy of the
  // first or of the second input and must give the same words.
  expect.Blend(&a, &b, 0.25f);
  iXRGB a2(a), b2(b);
  a2.Blend(&a2, &b, 0.25f);
  EXPECT_TRUE(SameWords(a2, expect));
  b2.Blend(&a, &b2, 0.25f);
  EXPECT_TRUE(SameWords(b2, expect));

  const iXRGB small(1, 1, iClear::Yes);
  const iImageR real(1, 2, iClear::Yes);
  // A factor outside [0, 1] is refused, NaN included, and so are an input of another image class
  // and inputs of different sizes.
  EXPECT_EQ(ThrownText([&] { out.Blend(&a, &b, 1.5f); }),
            Err("iXRGB::Blend", "Blend value (1.5) must be in [0; 1]"));
  EXPECT_EQ(ThrownText([&] { out.Blend(&a, &b, kNaN); }),
            Err("iXRGB::Blend", "Blend value (nan) must be in [0; 1]"));
  EXPECT_EQ(ThrownText([&] { out.Blend(&a, &real, 0.5f); }),
            Err("iXRGB::Blend", "pI1 and pI2 must point to iXRGB objects"));
  EXPECT_EQ(
      ThrownText([&] { out.Blend(&a, &small, 0.5f); }),
      Err("iXRGB::Blend", "Size of input images differ: Image 1: (nv, nh)=(1, 2), Image 2: (nv, nh)=(1, 1)"));
}

// ---------------------------------------------------------------------------------------
// Comparisons

TEST(XRGBCompare, PixelComparisonSumsTheChannels) {
  iXRGB a(1, 3, iClear::Yes), b(1, 3, iClear::Yes);
  a.Data()[0] = Px(1, 1, 1, 0);   // differs by 1, 1, 1: 3 is not below 3
  a.Data()[1] = Px(0, 0, 2, 0);   // differs by 2, 0, 0: equal
  a.Data()[2] = Px(0, 0, 0, 99);  // only X differs: equal
  // S receives 1 where a pixel counts as equal and 0 elsewhere; the return value counts the equal
  // pixels.
  iImageUC S(1, 3, iClear::Yes);
  // With tolerance 1, the per-pixel sum of absolute B, G and R differences is checked against 3: a
  // sum of 3 fails and a sum of 2 passes. A difference in X alone is not counted.
  EXPECT_EQ(a.isEqual(&b, S, 1.0f), 2);
  EXPECT_EQ(S.Data()[0], 0);
  EXPECT_EQ(S.Data()[1], 1);
  EXPECT_EQ(S.Data()[2], 1);

  // The refusals are an image of another class, another size, and a mask of another size.
  const iXRGB small(1, 2, iClear::Yes);
  iImageUC wrongMask(2, 3, iClear::Yes);
  const iImageR real(1, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.isEqual(&real, S, 1.0f); }),
            Err("iXRGB::isEqual", "pImg must point to an iXRGB object"));
  EXPECT_EQ(ThrownText([&] { a.isEqual(&small, S, 1.0f); }),
            Err("iXRGB:: isEqual", "Dimensions of arrays differ: (1,3)!=(1,2)"));
  EXPECT_EQ(ThrownText([&] { a.isEqual(&b, wrongMask, 1.0f); }),
            Err("iXRGB:: isEqual", "Dimensions of this and SEqual differ: (1,3)!=(2,3)"));
  // Two images with no rows compare without error and report 0 equal pixels.
  const iXRGB empty(0, 3, iClear::Yes), empty2(0, 3, iClear::Yes);
  iImageUC emptyMask(0, 3, iClear::Yes);
  EXPECT_EQ(empty.isEqual(&empty2, emptyMask, 1.0f), 0);
}

TEST(XRGBCompare, ColourTestsAgainstAVector) {
  iXRGB img(2, 2, iClear::Yes);
  // Every pixel holds R 10, G 20 and B 30, with different X words that play no part.
  for (long i = 0; i < 4; ++i) img.Data()[i] = Px(30, 20, 10, static_cast<uint16_t>(i));
  // Element 0 of the vector is tested against R, element 1 against G and element 2 against B.
  iVectorR value(3, iClear::Yes);
  value.SetElement(0, 10.9f);  // truncated to 10
  value.SetElement(1, 20.0f);
  value.SetElement(2, 30.0f);
  // Each colour must differ from the vector by less than the tolerance: a green of 21 against 20
  // fails at 1.0 and passes at 1.5.
  EXPECT_TRUE(img.isEqual(value, 0.5f));
  img.Data()[3].G = 21;
  EXPECT_FALSE(img.isEqual(value, 1.0f));
  EXPECT_TRUE(img.isEqual(value, 1.5f));
  value.SetElement(0, kNaN);  // not a number is taken as 0
  // With the NaN element read as 0, red 10 stands 10 away from it: outside tolerance 5, inside
  // tolerance 11.
  EXPECT_FALSE(img.isEqual(value, 5.0f));
  EXPECT_TRUE(img.isEqual(value, 11.0f));

  iVectorR got;
  // isConstant returns the first pixel's colour in R, G, B order even when it answers false. Here
  // it answers false because pixel 3's green is 1 away at tolerance 1.
  EXPECT_FALSE(img.isConstant(got, 1.0f));
  ASSERT_EQ(got.GetLength(), 3);
  EXPECT_EQ(got.GetElement(0), 10);
  EXPECT_EQ(got.GetElement(1), 20);
  EXPECT_EQ(got.GetElement(2), 30);
  EXPECT_TRUE(img.isConstant(got, 1.5f));

  // A vector of length 2 and an empty image are refused. isConstant's refusal carries isEqual's
  // name and message.
  const iVectorR two(2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.isEqual(two, 1.0f); }),
            Err("iXRGB::isEqual", "Input vector must have length 3, but has length 2"));
  const iXRGB empty(0, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { empty.isEqual(value, 1.0f); }),
            Err("iXRGB::isEqual", "nv, nh (0, 4) must be > 0"));
  // An empty image has no first pixel to read: the same refusal.
  EXPECT_EQ(ThrownText([&] { empty.isConstant(got, 1.0f); }),
            Err("iXRGB::isEqual", "nv, nh (0, 4) must be > 0"));
}

// ---------------------------------------------------------------------------------------
// Blocks, borders, fields

TEST(XRGBBlocks, PutBlockClipsAndChecksThePosition) {
  iXRGB img(8, 8, iClear::Yes);
  iXRGB block(4, 4, iClear::Yes);
  // Block pixel i carries i in both B and X, so each placed pixel shows which block pixel landed
  // there.
  for (long i = 0; i < 16; ++i)
    block.Data()[i] = Px(static_cast<uint16_t>(i), 0, 0, static_cast<uint16_t>(i));
  // At (-3, -3) only block pixel 15, the bottom right one, lands inside, at (0, 0). A clipped
  // paste returns false.
  EXPECT_FALSE(img.PutBlock(block, -3, -3));
  EXPECT_TRUE(SamePixel(img.Rows()[0][0], Px(15, 0, 0, 15)));
  EXPECT_TRUE(SamePixel(img.Rows()[0][1], Px(0, 0, 0, 0)));
  // Fully inside at (4, 4), the call returns true, and block pixel (0, 1), which holds 1, lands at
  // (4, 5).
  EXPECT_TRUE(img.PutBlock(static_cast<const iImage*>(&block), 4, 4));
  EXPECT_TRUE(SamePixel(img.Rows()[7][7], Px(15, 0, 0, 15)));
  EXPECT_TRUE(SamePixel(img.Rows()[4][5], Px(1, 0, 0, 1)));
  // At (7, 6) only block row 0, columns 0 and 1, fit, which puts block pixel 1 at (7, 7).
  EXPECT_FALSE(img.PutBlock(block, 7, 6));
  EXPECT_TRUE(SamePixel(img.Rows()[7][7], Px(1, 0, 0, 1)));
  // A block that would lie wholly outside the image, rows -4..-1 or columns 8..11, is refused
  // rather than clipped to nothing.
  EXPECT_EQ(
      ThrownText([&] { img.PutBlock(block, -4, 0); }),
      Err("iXRGB::PutBlock", "v, h (-4, 0) out of range, size of image is (8, 8), size of block is (4, 4)"));
  EXPECT_EQ(
      ThrownText([&] { img.PutBlock(block, 0, 8); }),
      Err("iXRGB::PutBlock", "v, h (0, 8) out of range, size of image is (8, 8), size of block is (4, 4)"));
  // The base-class overload refuses another image class, under the name PutBlockTo.
  const iImageR real(2, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.PutBlock(static_cast<const iImage*>(&real), 0, 0); }),
            Err("iXRGB::PutBlockTo", "pI must point to an iXRGB object"));
  // A block pasted into itself at an offset reads the old pixels.
  iXRGB self = RandomXRGB(5, 6, 11, 65536);
  const iXRGB before(self);
  // Pasting at (1, 2) clips the 5x6 self-copy to 4x4 and returns false. The checked pixels hold
  // the old values, so the overlap of source and target within one image does not feed changed
  // pixels back in.
  EXPECT_FALSE(self.PutBlock(self, 1, 2));
  EXPECT_TRUE(SamePixel(self.Rows()[4][5], before.Rows()[3][3]));
  EXPECT_TRUE(SamePixel(self.Rows()[1][2], before.Rows()[0][0]));
}

TEST(XRGBBlocks, CopyBlockCutsToBothImages) {
  const iXRGB src = RandomXRGB(8, 8, 5, 65536);
  iXRGB dst(8, 8, iClear::Yes);
  // The arguments are source row, source column, rows, columns, target row and target column, as
  // the refusal table names them. A 10x10 block from (0, 0) to (5, 5) is cut to the 3x3 that fits,
  // and a cut copy returns false.
  EXPECT_FALSE(dst.CopyBlock(src, 0, 0, 10, 10, 5, 5));
  for (long v = 0; v < 8; ++v)
    for (long h = 0; h < 8; ++h) {
      const bool inside = v >= 5 && h >= 5;
      EXPECT_TRUE(SamePixel(dst.Rows()[v][h], inside ? src.Rows()[v - 5][h - 5] : Px(0, 0, 0, 0)));
    }
  // Without target coordinates the block goes to its source position, here 2x2 at (2, 3). It fits,
  // so the call returns true.
  EXPECT_TRUE(dst.CopyBlock(src, 2, 3, 2, 2));
  EXPECT_TRUE(SamePixel(dst.Rows()[3][4], src.Rows()[3][4]));

  struct Case {
    long fromV, fromH, nv, nh, toV, toH;
    const char* message;
  };
  // Zero block sizes, a target outside the image and a source outside the image each throw with
  // their own message.
  const Case cases[] = {
      {0, 0, 2, 0, 0, 0, "Block sizes must be >0"},     {0, 0, 0, 2, 0, 0, "Block sizes must be >0"},
      {0, 0, 2, 2, 8, 0, "To-position out of range"},   {0, 0, 2, 2, 0, -1, "To-position out of range"},
      {8, 0, 2, 2, 0, 0, "From-position out of range"}, {0, -1, 2, 2, 0, 0, "From-position out of range"}};
  for (const Case& c : cases)
    EXPECT_EQ(ThrownText([&] { dst.CopyBlock(src, c.fromV, c.fromH, c.nv, c.nh, c.toV, c.toH); }),
              Err("iXRGB::CopyBlock", c.message));
}

TEST(XRGBBlocks, ModifyBordersAddsZerosAndRemovesEdges) {
  iXRGB img(2, 2, iClear::Yes);
  for (long i = 0; i < 4; ++i) img.Data()[i] = Px(static_cast<uint16_t>(i + 1), 0, 0, 9);
  // One zero row or column is added on each side, so the 2x2 centre moves to rows 1..2 and columns
  // 1..2 of a 4x4. The added pixels are zero in every word.
  img.ModifyBorders(1, 1, 1, 1);
  ASSERT_EQ(img.Getnv(), 4);
  ASSERT_EQ(img.Getnh(), 4);
  for (long v = 0; v < 4; ++v)
    for (long h = 0; h < 4; ++h) {
      const bool inner = v >= 1 && v <= 2 && h >= 1 && h <= 2;
      const XRGBPixel expect = inner ? Px(static_cast<uint16_t>((v - 1) * 2 + h), 0, 0, 9) : Px(0, 0, 0, 0);
      EXPECT_TRUE(SamePixel(img.Rows()[v][h], expect)) << v << "," << h;
    }
  // Negative counts remove rows or columns: one row from the top and two columns from the left, by
  // the first and third arguments. This leaves 3x2, whose (0, 0) is the old (1, 2), the pixel with
  // B 2.
  img.ModifyBorders(-1, 0, -2, 0);
  ASSERT_EQ(img.Getnv(), 3);
  ASSERT_EQ(img.Getnh(), 2);
  EXPECT_TRUE(SamePixel(img.Rows()[0][0], Px(2, 0, 0, 9)));
  EXPECT_TRUE(SamePixel(img.Rows()[1][0], Px(4, 0, 0, 9)));
  // A border that removes more than the whole image leaves zeros only.
  img.ModifyBorders(-5, 3, 0, 0);
  // 3 rows - 5 + 3 leaves one row, and all of it is new zeros.
  EXPECT_EQ(img.Getnv(), 1);
  EXPECT_TRUE(SamePixel(img.Rows()[0][0], Px(0, 0, 0, 0)));
  iXRGB two(2, 3, iClear::Yes);
  // Removing one row on each side of a 2-row image would leave 0 rows, so the call is refused and
  // the image keeps its size.
  EXPECT_EQ(ThrownText([&] { two.ModifyBorders(-1, -1, 0, 0); }),
            Err("iXRGB::ModifyBorders", "Number of rows, columns (0, 3) must be > 0"));
  EXPECT_EQ(two.Getnv(), 2);
}

TEST(XRGBBlocks, FieldsMaskedCopyAndUpsampling) {
  const iXRGB src = RandomXRGB(5, 3, 8, 65536);
  iXRGB odd, even;
  // From 5 rows each field gets 2. Odd-field row k is source row 2k + 1 and even-field row k is
  // source row 2k, so source row 4 is in neither.
  src.GetOddField(&odd);
  src.GetEvenField(&even);
  ASSERT_EQ(odd.Getnv(), 2);
  ASSERT_EQ(even.Getnv(), 2);
  for (long h = 0; h < 3; ++h) {
    EXPECT_TRUE(SamePixel(odd.Rows()[1][h], src.Rows()[3][h]));
    EXPECT_TRUE(SamePixel(even.Rows()[1][h], src.Rows()[2][h]));
  }
  iXRGB self(src);
  self.GetOddField(&self);  // the target may be the image itself
  EXPECT_TRUE(SameWords(self, odd));
  // Targets of another image class are refused by both field calls.
  const iImageR real(1, 1, iClear::Yes);
  iImageR realTarget;
  EXPECT_EQ(ThrownText([&] { src.GetOddField(&realTarget); }),
            Err("iXRGB::GetOddField", "OddField must be an iXRGB object"));
  EXPECT_EQ(ThrownText([&] { src.GetEvenField(&realTarget); }),
            Err("iXRGB::GetEvenField", "EvenField must be an iXRGB object"));

  iXRGB masked(5, 3, iClear::Yes);
  iImageUC S(5, 3, iClear::Yes);
  // A nonzero mask value, 7 here, copies that pixel, while pixels whose mask is 0 keep the
  // target's zeros.
  S.Data()[4] = 7;
  masked.SetEqual(static_cast<const iImage*>(&src), S);
  EXPECT_TRUE(SamePixel(masked.Data()[4], src.Data()[4]));
  EXPECT_TRUE(SamePixel(masked.Data()[5], Px(0, 0, 0, 0)));
  // A mask of another size and a source of another class, with or without a mask, are each
  // refused.
  iImageUC wrong(5, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { masked.SetEqual(static_cast<const iImage*>(&src), wrong); }),
            Err("iXRGB::SetEqual", "Dimensions of fields differ"));
  EXPECT_EQ(ThrownText([&] { masked.SetEqual(static_cast<const iImage*>(&real), S); }),
            Err("iXRGB::SetEqual", "pImg must point to an iXRGB object"));
  EXPECT_EQ(ThrownText([&] { masked.SetEqual(static_cast<const iImage*>(&real)); }),
            Err("iXRGB::SetEqual", "pI must point to an iXRGB object"));

  // Two source rows become four. Even output rows copy the source rows, row 1 is their mean
  // rounded half up ((30 + 61) / 2 = 45.5 gives 46), and the last row repeats the last source row.
  iXRGB col(2, 1, iClear::Yes);
  col.Data()[0] = Px(10, 20, 30, 0);
  col.Data()[1] = Px(20, 40, 61, 0);
  iXRGB up;
  col.GetVerticalUpsampledEven(&up);
  ASSERT_EQ(up.Getnv(), 4);
  EXPECT_TRUE(SameBGR(up, [] {
    iXRGB e(4, 1, iClear::Yes);
    e.Data()[0] = Px(10, 20, 30, 0);
    e.Data()[1] = Px(15, 30, 46, 0);  // mean 45.5 rounds half up
    e.Data()[2] = Px(20, 40, 61, 0);
    e.Data()[3] = Px(20, 40, 61, 0);
    return e;
  }()));
  // The image may upsample into itself.
  col.GetVerticalUpsampledEven(&col);
  EXPECT_TRUE(SameBGR(col, up));
  EXPECT_EQ(ThrownText([&] { col.GetVerticalUpsampledEven(&realTarget); }),
            Err("iXRGB::GetVerticalUpsampledEven", "pUpsampledEven must be an iXRGB object"));
}

TEST(XRGBBlocks, HistogramUsesTheColourRuleOnTheWords) {
  iXRGB img(1, 3, iClear::Yes);
  img.Data()[0] = Px(0, 0, 255, 0);      // pure red
  img.Data()[1] = Px(0, 255, 0, 0);      // pure green
  img.Data()[2] = Px(300, 300, 300, 0);  // above 255: outside the V bins, skipped
  long nH = 0, nS = 0, nV = 0;
  // The default bin count is 7 for each of hue, saturation and value.
  img.GetDefaultHistBins(nH, nS, nV);
  EXPECT_EQ(nH, 7);
  EXPECT_EQ(nS, 7);
  EXPECT_EQ(nV, 7);
  iIntCube hist;
  // With step 1 every pixel is visited. Red and green fall in different bins of the first index,
  // and the pixel with words of 300 is counted nowhere, so the sum is 2.
  img.SubHistHSV(hist, 7, 7, 7, 1);
  EXPECT_EQ(hist[5][5][6], 1);
  EXPECT_EQ(hist[1][5][6], 1);
  EXPECT_EQ(hist.Sum(), 2);
  // A step larger than the 1-row image and a step of 0 are each refused.
  EXPECT_EQ(ThrownText([&] { img.SubHistHSV(hist, 7, 7, 7, 2); }),
            Err("iXRGB::SubHistHSV", "Step length (2) can't be larger than image size (1, 3)"));
  EXPECT_EQ(ThrownText([&] { img.SubHistHSV(hist, 7, 7, 7, 0); }),
            Err("iXRGB::SubHistHSV", "Step length (0) must be > 0"));
}

// The histogram and the plainness tests read straight from packed bytes give what the frame
// those bytes widen to gives, at odd sizes, one row or one column, gray and coloured pixels,
// plain frames and colours near the tolerance, on every kernel path and thread count.
TEST(XRGBBlocks, HistogramAndPlainnessOfPackedBytesMatchTheWidenedFrame) {
  // Each case gives a frame size and levels. Levels 0 builds one plain colour, B 40, G 90 and R
  // 140, with every byte whose index is 5 modulo 29 raised by one. Otherwise bytes are random
  // below levels; 3 gives a frame with few distinct values.
  struct PackedCase {
    const char* name;
    long nv;
    long nh;
    int levels;  ///< 0: one plain colour with single bytes off by one; otherwise random in 0..levels-1
  };
  const PackedCase cases[] = {
      {"1x1", 1, 1, 256},        {"one row", 1, 37, 256}, {"one column", 41, 1, 256}, {"odd", 23, 31, 256},
      {"few levels", 17, 13, 3}, {"plain", 9, 11, 0},     {"larger", 120, 161, 256},
  };
  // Step 7 exceeds the side of the 1-row and 1-column cases, so the refusals are tested too.
  const long steps[] = {1, 2, 3, 7};
  // Tolerances 0.5, 1 and 1.5 sit around the one-step differences of the plain case, and 300
  // accepts every byte.
  const RealDat tols[] = {0.5f, 1.0f, 1.5f, 300.0f};
  for (const PackedCase& c : cases) {
    std::vector<unsigned char> bytes(static_cast<size_t>(c.nv * c.nh * 3));
    Lcg rng{static_cast<uint32_t>(c.nv * 131 + c.nh)};
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(c.levels > 0 ? rng.Next() % static_cast<uint32_t>(c.levels)
                                                         : 40 + 50 * (i % 3) + (i % 29 == 5 ? 1 : 0));
    for (const KernelPath path :
         {KernelPath::Scalar, KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
      for (const int threads : testsupport::kThreadCounts) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " on " << KernelPathName(path) << ", " << threads << " threads");
        SwitchGuard guard;
        SetKernelPath(path);
        SetParallelThreadCount(threads);
        iXRGB wide;
        // wide is the reference: the same bytes widened by UnpackBGR and processed by the member
        // functions.
        wide.UnpackBGR(bytes.data(), c.nv, c.nh);
        for (const long step : steps) {
          // Where the step exceeds a side, both forms must throw the same text.
          if (step > c.nv || step > c.nh) {
            EXPECT_EQ(ThrownText([&] {
                        iIntCube h;
                        iXRGB::SubHistHSVOfBGR(bytes.data(), c.nv, c.nh, h, 7, 7, 7, step);
                      }),
                      ThrownText([&] {
                        iIntCube h;
                        wide.SubHistHSV(h, 7, 7, 7, step);
                      }));
            continue;
          }
          // The saturation axis gets one more bin than hue and value, so the three axes have
          // different lengths.
          for (const long bins : {1L, 7L, 9L}) {
            iIntCube expected;
            iIntCube fromBytes;
            wide.SubHistHSV(expected, bins, bins + 1, bins, step);
            iXRGB::SubHistHSVOfBGR(bytes.data(), c.nv, c.nh, fromBytes, bins, bins + 1, bins, step);
            ASSERT_EQ(fromBytes.GetnPlanes(), expected.GetnPlanes());
            ASSERT_EQ(fromBytes.GetnRows(), expected.GetnRows());
            ASSERT_EQ(fromBytes.GetnCols(), expected.GetnCols());
            const long n = expected.GetnPlanes() * expected.GetnRows() * expected.GetnCols();
            EXPECT_TRUE(std::equal(expected.Data(), expected.Data() + n, fromBytes.Data()))
                << "step " << step << ", " << bins << " bins";
            EXPECT_EQ(fromBytes.Sum(), expected.Sum());
          }
        }
        // The byte forms of isConstant and isEqual must give the widened frame's answers, and
        // isConstantOfBGR must report the same colour.
        for (const RealDat tol : tols) {
          iVectorR colour;
          iVectorR colourFromBytes;
          EXPECT_EQ(iXRGB::isConstantOfBGR(bytes.data(), c.nv, c.nh, colourFromBytes, tol),
                    wide.isConstant(colour, tol))
              << "tol " << tol;
          ASSERT_EQ(colourFromBytes.GetLength(), 3);
          for (long k = 0; k < 3; ++k) EXPECT_EQ(colourFromBytes.GetElement(k), colour.GetElement(k));
          // Colours of other frames, beyond a byte and negative among them (kept to a word).
          for (const float shift : {0.0f, 1.0f, -1.0f, 65536.0f, -65536.0f, 0.7f}) {
            iVectorR other(3, iClear::Yes);
            // Each vector element is the frame's colour plus a shift. Shifts of ±65536 and 0.7
            // test how the byte form treats vectors beyond a byte or between integers.
            for (long k = 0; k < 3; ++k) other.SetElement(k, colour.GetElement(k) + shift);
            EXPECT_EQ(iXRGB::isEqualOfBGR(bytes.data(), c.nv, c.nh, other, tol), wide.isEqual(other, tol))
                << "tol " << tol << ", shift " << shift;
          }
        }
      }
    }
  }
  // Bad arguments: the same refusals as on the widened frame.
  const unsigned char pixel[3] = {1, 2, 3};
  iIntCube hist;
  iVectorR two(2, iClear::Yes);
  iVectorR three(3, iClear::Yes);
  iXRGB empty;
  iXRGB one;
  one.UnpackBGR(pixel, 1, 1);
  // Each refusal of a byte form must carry the same text as the widened frame's: no rows, zero
  // bins, a vector of length 2, and empty frames for the plainness tests.
  EXPECT_EQ(ThrownText([&] { iXRGB::SubHistHSVOfBGR(pixel, 0, 0, hist, 7, 7, 7, 1); }),
            ThrownText([&] { empty.SubHistHSV(hist, 7, 7, 7, 1); }));
  EXPECT_EQ(ThrownText([&] { iXRGB::SubHistHSVOfBGR(pixel, 1, 1, hist, 0, 7, 7, 1); }),
            ThrownText([&] { one.SubHistHSV(hist, 0, 7, 7, 1); }));
  EXPECT_EQ(ThrownText([&] { iXRGB::isEqualOfBGR(pixel, 1, 1, two, 1.0f); }),
            ThrownText([&] { one.isEqual(two, 1.0f); }));
  EXPECT_EQ(ThrownText([&] { iXRGB::isEqualOfBGR(pixel, 0, 0, three, 1.0f); }),
            ThrownText([&] { empty.isEqual(three, 1.0f); }));
  EXPECT_EQ(ThrownText([&] { iXRGB::isConstantOfBGR(pixel, 0, 0, three, 1.0f); }),
            ThrownText([&] { empty.isConstant(three, 1.0f); }));
  long nH = 0, nS = 0, nV = 0;
  long wH = 0, wS = 0, wV = 0;
  // The static default bins must equal the member's.
  iXRGB::DefaultHistBins(nH, nS, nV);
  one.GetDefaultHistBins(wH, wS, wV);
  EXPECT_EQ(std::vector<long>({nH, nS, nV}), std::vector<long>({wH, wS, wV}));
}

// The YUV files, the region mover and the merger go through a colour image of real planes: the
// same bytes, pictures and shapes as iRGB's operations on the image's words.
TEST(XRGBBlocks, YuvFilesRegionMovingAndMergingGoThroughRealPlanes) {
  // Samples stay below 256, so files of byte samples hold them exactly.
  const iXRGB img = RandomXRGB(4, 6, 5, 256);
  iRGB rgb;
  // SetFromXRGB gives the reference iRGB, whose real planes hold the same samples.
  rgb.SetFromXRGB(img);
  TempPath mine("xrgb.yuv"), theirs("rgb.yuv");
  // WriteYuv and WriteAbekas from the packed image must write the same bytes as from the iRGB.
  img.WriteYuv(mine.c_str(), 1, 1);
  rgb.WriteYuv(theirs.c_str(), 1, 1);
  EXPECT_EQ(testsupport::ReadBytes(mine.str()), testsupport::ReadBytes(theirs.str()));
  img.WriteAbekas(mine.c_str(), 0, 0);
  rgb.WriteAbekas(theirs.c_str(), 0, 0);
  EXPECT_EQ(testsupport::ReadBytes(mine.str()), testsupport::ReadBytes(theirs.str()));
  iXRGB back(4, 6, iClear::Yes);
  // Reading the Abekas file back must give the colours iRGB reads, converted with FromRGB.
  back.ReadAbekas(mine.c_str(), 0, 0);
  iRGB backRgb(4, 6, iClear::Yes);
  backRgb.ReadAbekas(mine.c_str(), 0, 0);
  iXRGB expected;
  expected.FromRGB(backRgb);
  EXPECT_TRUE(SameBGR(back, expected));
  iXRGB odd(3, 6, iClear::Yes);
  // ReadYuv on a 3-row image is refused by the iRGB code, under iRGB's name.
  EXPECT_EQ(ThrownText([&] { odd.ReadYuv(mine.c_str(), 1, 0); }),
            Err("iRGB::ReadYuv", "Image size of current instance must be devisble by two"));

  // DV is 0.5, DH 0 and Z 1 everywhere, and S marks every pixel.
  const iImageR DV(4, 6, 0.5f), DH(4, 6, 0.0f), Z(4, 6, 1.0f);
  iImageUC S(4, 6, static_cast<unsigned char>(1));
  iImageUC rgbS(S);
  iXRGB moved(img);
  // MoveRegion on the packed image must give iRGB's colours, the same changes to S, and coverage
  // values identical to the bit.
  const iImageR coverage = moved.MoveRegion(S, DV, DH, Z, 4, 6, 0.5f);
  iRGB movedRgb(rgb);
  const iImageR rgbCoverage = movedRgb.MoveRegion(rgbS, DV, DH, Z, 4, 6, 0.5f);
  iXRGB movedExpected;
  movedExpected.FromRGB(movedRgb);
  EXPECT_TRUE(SameBGR(moved, movedExpected));
  EXPECT_TRUE(SameBytes(S, rgbS));
  EXPECT_TRUE(testsupport::SameBits(coverage, rgbCoverage));

  const iXRGB other = RandomXRGB(4, 6, 9, 256);
  iRGB otherRgb;
  otherRgb.SetFromXRGB(other);
  // S1 marks the whole first image and S2 only pixel (1, 2) of the second; the blend weight is 0.5
  // everywhere.
  const iUcharField S1(4, 6, static_cast<unsigned char>(1));
  iUcharField S2(4, 6, static_cast<unsigned char>(0));
  S2.Rows()[1][2] = 1;
  const iImageR blend(4, 6, 0.5f);
  iXRGB merged;
  iImageUC mergedS;
  // Combine must give iRGB's colours and mask. Passing an iRGB as the first input is refused.
  merged.Combine(mergedS, &img, S1, &other, S2, blend);
  iRGB mergedRgb;
  iImageUC mergedRgbS;
  mergedRgb.Combine(mergedRgbS, &rgb, S1, &otherRgb, S2, blend);
  iXRGB mergedExpected;
  mergedExpected.FromRGB(mergedRgb);
  EXPECT_TRUE(SameBGR(merged, mergedExpected));
  EXPECT_TRUE(SameBytes(mergedS, mergedRgbS));
  EXPECT_EQ(ThrownText([&] { merged.Combine(mergedS, &rgb, S1, &other, S2, blend); }),
            Err("iXRGB::Combine", "pI1 and pI2 must point to iXRGB objects"));
}

// ---------------------------------------------------------------------------------------
// Files

TEST(XRGBFiles, PpmRoundTripLowBytesAndShortFiles) {
  TempPath file("round.ppm");
  iXRGB img = RandomXRGB(3, 5, 21, 256);
  // The red word 0x1FF exceeds a byte, so the file holds only its low byte, 0xFF.
  img.Data()[0].R = 0x1FF;  // written as its low byte
  img.WritePPM(file.c_str(), 0);
  // back starts at 1x1 and takes the file's 3x5 size.
  iXRGB back(1, 1, iClear::Yes);
  back.ReadPPM(file.c_str(), 0);
  ASSERT_EQ(back.Getnv(), 3);
  ASSERT_EQ(back.Getnh(), 5);
  EXPECT_EQ(back.Data()[0].R, 0xFF);
  // Restoring the word before comparing shows that every other sample came back exactly.
  back.Data()[0].R = 0x1FF;
  EXPECT_TRUE(SameBGR(back, img));

  // A file that lacks pixels is refused before the image changes.
  {
    // A P6 header for a 4x2 image, which needs 24 bytes of pixels, followed by only 6.
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("P6\n4 2\n255\nabcdef", f);
    std::fclose(f);
  }
  const iXRGB before(back);
  // The short read throws from the byte reader, and back keeps every word it had.
  EXPECT_EQ(ThrownText([&] { back.ReadPPM(file.c_str(), 0); }), Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_TRUE(SameWords(back, before));

  // A path with no file: reading it fails to open, and writing an empty image to it is refused
  // before any file is made.
  TempPath missing("none.ppm");
  EXPECT_EQ(ThrownText([&] { back.ReadPPM(missing.c_str(), 0); }),
            Err("ReadPPM", std::string("Could not open file ") + missing.c_str()));
  const iXRGB empty(0, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { empty.WritePPM(missing.c_str(), 0); }),
            Err("iXRGB::WritePPM", "Size can't be 0"));
  EXPECT_FALSE(missing.Exists());
  // A file in a directory that does not exist cannot be opened for writing.
  EXPECT_EQ(ThrownText([&] { img.WritePPM("/nonexistent-dir/x.ppm", 0); }),
            Err("WritePPM", "Could not open file /nonexistent-dir/x.ppm"));
}

// ---------------------------------------------------------------------------------------
// Feature word and fixed-point motion

TEST(XRGBFeatures, ProbeIsCachedAndIndependentOfTheKernelPath) {
  SwitchGuard guard;
#if defined(__x86_64__)
  EXPECT_EQ(GetCpuFeatures(), 0x3F);
#endif
  // The kAlways bit is set on every platform, and the cached word matches a fresh probe.
  EXPECT_NE(GetCpuFeatures() & cpufeature::kAlways, 0);
  EXPECT_EQ(CachedCpuFeatures(), GetCpuFeatures());
  // The word chooses between rules with different results; the kernel path must not.
  SetKernelPath(KernelPath::Scalar);
  // After the switch to the scalar path, the cached word is still the probe's.
  EXPECT_EQ(CachedCpuFeatures(), GetCpuFeatures());
}

TEST(XRGBFeatures, FloatPairsToInt16TruncatesAndMarksOutOfRange) {
  // Each a[i] and b[i] is scaled by 32, truncated toward zero and written as the pair out[2i],
  // out[2i+1]: 1.99 gives 63, -0.51 gives -16 and -0.01 gives 0. Results outside -32767..32767,
  // NaN and infinity give -32768. So 1024 * 32 = 32768 becomes -32768 rather than 32767, while
  // 1023.99 gives 32767.
  const RealDat a[] = {1.99f, 0.0f, -1023.99f, 1024.0f, kNaN, -1024.03f, 1023.99f};
  const RealDat b[] = {-0.51f, -0.01f, 5.0f, -1024.0f, 1.0f, kInf, 0.03125f};
  int16_t out[14];
  // The 0x55 fill would show any slot left unwritten.
  std::memset(out, 0x55, sizeof(out));
  FloatPairsToInt16(a, b, out, 7, 32.0f);
  const int16_t expect[14] = {63,     -16,    0,  0,      -32767, 160,   -32768,
                              -32768, -32768, 32, -32768, -32768, 32767, 1};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(out[i], expect[i]) << i;
  FloatPairsToInt16(a, b, out, 0, 32.0f);  // nothing
  EXPECT_EQ(out[0], 63);
}

// ---------------------------------------------------------------------------------------
// Fixed-point interpolation and positions

TEST(XRGBWarpKernels, WordArithmeticRoundsTowardMinusInfinity) {
  // IntPolLinearMMX computes P + ((Q - P) f >> 5) per word, with f in 32nds. For X in the first
  // call, (0 - 255) 16 = -4080, and the shift gives -128 because -127.5 floors, so X is 255 - 128
  // = 127. R gives 10 + (-160 >> 5) = 5.
  XRGBPixel out;
  // (Q - P) f >> 5 is an arithmetic shift: -16 >> 5 = -1.
  xrgbwarp::IntPolLinearMMX(out, Px(1, 0, 10, 255), Px(0, 1, 0, 0), 16);
  EXPECT_TRUE(SamePixel(out, Px(0, 0, 5, 127)));
  // Words are signed: 65535 - 0 is -1. Products keep their low 16 bits: 2048 * 31 = 63488
  // reads as -2048, so the weighting gives -64 instead of 1984.
  xrgbwarp::IntPolLinearMMX(out, Px(0, 0, 0, 0), Px(65535, 2048, 0, 0), 31);
  // B: 65535 - 0 reads as -1, and -1 * 31 >> 5 is -1, so B ends at 0 - 1 = 65535. G: 0 + (-2048 >>
  // 5) = -64, stored as 65472.
  EXPECT_TRUE(SamePixel(out, Px(65535, static_cast<uint16_t>(65536 - 64), 0, 0)));
  // Two rows of two pixels, weighted at fraction 16 in both directions, so each weighting halves.
  // Red goes from 0 and 64 to 32 on the second row, then from 0 and 32 to 16 between the rows;
  // green gives 150 on both rows.
  const XRGBPixel a[2] = {Px(0, 100, 0, 0), Px(1, 200, 0, 0)};
  const XRGBPixel b[2] = {Px(0, 100, 0, 0), Px(1, 200, 64, 0)};
  xrgbwarp::IntPolBilinearMMX(out, a, b, 16, 16);
  EXPECT_TRUE(SamePixel(out, Px(0, 150, 16, 0)));
  // A constant neighbourhood stays constant; a ramp is reproduced along the row.
  XRGBPixel rowsData[4][4];
  // A 4x4 neighbourhood of identical rows: B 77 and X 5 throughout, G 0, 32, 64 and 96 along each
  // row.
  const XRGBPixel* rows[4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rowsData[r][c] = Px(77, static_cast<uint16_t>(32 * c), 0, 5);
    rows[r] = rowsData[r];
  }
  // The rows are identical, so only the horizontal weighting counts. The expected 43 is 32 + 32
  // (2/4 - 3/16 + 2/64) = 32 + 32 * 0.34375 = 32 + 11.
  xrgbwarp::IntPolCubicMMX(out, rows, 7, 8);
  EXPECT_TRUE(SamePixel(out, Px(77, 43, 0, 5)));  // 32 + 32 (2t - 3t^2 + 2t^3), t = 1/4
}

TEST(XRGBWarpKernels, PositionsAtTheThirtySecondPixelEdge) {
  // Each case gives a row translation and the quantised row position of pixel (0, 0) in 32nds of a
  // pixel.
  struct Case {
    double dv;
    int32_t qv;
  };
  // Translations quantise to 1/32 pixel, halves away from zero.
  const Case cases[] = {{-1.0 / 32, -2}, {1.0 / 32, 1}, {-1.0, -33},     {0.5, 16},
                        {-0.5, -17},     {1.0 / 64, 1}, {-1.0 / 64, -1}, {0.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dv);
    xrgbwarp::FixedMap map;
    // The column shift 0.25 is 8 thirty-seconds; the map covers rows and columns 0..8 with no
    // borders.
    ASSERT_TRUE(xrgbwarp::MakeFixedMap(Shift(c.dv, 0.25), 0, 8, 0, 8, map));
    int32_t qv[3], qh[3];
    // RowPositions fills the positions of 3 consecutive pixels of row 0 starting at column 0. qh
    // rises by 32 per pixel: 8, 40, 72.
    xrgbwarp::RowPositions(map, 0, 0, 3, qv, qh);
    // Exact negative multiples of 1/32 land one unit below their value (-1/32 at -2, -1 at -33),
    // while +1/32 stays at 1 and -1/64 gives -1.
    EXPECT_EQ(qv[0], c.qv);
    EXPECT_EQ(qh[0], 8);
    EXPECT_EQ(qh[2], 72);
  }
  // Huge or invalid translations count as outside and keep their direction.
  xrgbwarp::FixedMap far;
  // Translations of ±1e12 still produce a map; their positions saturate to the int32 limits with
  // the sign of the translation.
  ASSERT_TRUE(xrgbwarp::MakeFixedMap(Shift(1e12, -1e12), 0, 8, 0, 8, far));
  int32_t qv = 0, qh = 0;
  xrgbwarp::RowPositions(far, 3, 3, 1, &qv, &qh);
  EXPECT_EQ(qv, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(qh, std::numeric_limits<int32_t>::min());
  // A 4096-row shift at row 1023 needs (4096 + 1023) 32 = 163,808, which must come out exact.
  ASSERT_TRUE(xrgbwarp::MakeFixedMap(Shift(4096.0, 0), 0, 1024, 0, 1024, far));
  xrgbwarp::RowPositions(far, 1023, 0, 1, &qv, &qh);
  EXPECT_EQ(qv, (4096 + 1023) * 32);  // beyond the 32-bit term of 2^-19 units, still exact
  // Elements beyond magnitude 2 (or NaN) do not fit.
  EXPECT_FALSE(xrgbwarp::MakeFixedMap(Trafo(2.5, 0, 0, 0, 2.5, 0), 0, 8, 0, 8, far));
  // A magnitude of exactly 2 still fits.
  EXPECT_TRUE(xrgbwarp::MakeFixedMap(Trafo(2.0, 0, 0, 0, 2.0, 0), 0, 8, 0, 8, far));
  EXPECT_FALSE(xrgbwarp::MakeFixedMap(Trafo(1, 0, 0, 0, 1, 0, 2.5, 0), 0, 8, 0, 8, far));
}

TEST(XRGBWarpKernels, RowKernelsGiveTheSameWordsOverSizes) {
  struct Case {
    // Each case gives a frame size and its four border widths.
    long nv, nh, upper, lower, left, right;
  };
  // Odd widths, widths below one register, inner areas without a bicubic interior.
  const Case cases[] = {{1, 1, 0, 0, 0, 0},   {3, 2, 0, 0, 0, 0},   {4, 5, 0, 0, 0, 0},
                        {6, 7, 1, 1, 1, 1},   {9, 9, 0, 0, 0, 0},   {16, 13, 2, 1, 3, 0},
                        {31, 37, 0, 0, 0, 0}, {64, 65, 5, 0, 0, 7}, {101, 203, 0, 0, 0, 0}};
  // A shift, a similarity, a general affine map, and a map with small projective terms.
  const iGlobalTrafo transforms[] = {Shift(0.53, -0.47), Similarity(1.05, 0.2, 0.8, -1.1),
                                     Trafo(0.8, 0.3, 1.0, -0.25, 1.3, -2.0),
                                     Trafo(1.0, 0.02, 0.4, 0.01, 0.97, 0.3, 0.003, -0.002)};
  // The scalar and SSE2 kernels always run. AVX2 joins when the processor has it, so at most three
  // slots of outs and masks are used.
  std::vector<KernelPath> kernels = {KernelPath::Scalar, KernelPath::SSE2};
  if (ProcessorKernelPath() >= KernelPath::AVX2) kernels.push_back(KernelPath::AVX2);
  for (const Case& c : cases) {
    for (uint32_t limit : {256u, 65536u}) {
      const iXRGB src = RandomXRGB(c.nv, c.nh, static_cast<uint32_t>(c.nv + 7 * c.nh), limit);
      for (const iGlobalTrafo& T : transforms) {
        for (bool cubic : {false, true}) {
          SCOPED_TRACE(testing::Message() << c.nv << "x" << c.nh << " limit " << limit << " cubic " << cubic);
          // eV and eH are the row and column just past the inner area.
          const long eV = c.nv - c.lower, eH = c.nh - c.right;
          xrgbwarp::FixedMap map;
          ASSERT_TRUE(xrgbwarp::MakeFixedMap(T, c.upper, eV, c.left, eH, map));
          iXRGB outs[3];
          iImageUC masks[3];
          for (size_t k = 0; k < kernels.size(); ++k) {
            // Each output starts as the same random words and each mask as 9. A pixel or mask byte
            // that one kernel writes and another skips would therefore make them differ.
            outs[k] = RandomXRGB(c.nv, c.nh, 5, 65536);
            masks[k] = iImageUC(c.nv, c.nh, static_cast<unsigned char>(9));
            // The frame hands WarpInner raw pointers to the source, output and mask, the frame
            // size, the inner area's bounds and the interpolation choice. WarpInner runs the given
            // kernel over that area with the shared fixed map.
            xrgbwarp::WarpFrame f;
            f.m_src = src.Data();
            f.m_dst = outs[k].Data();
            f.m_mask = masks[k].Data();
            f.m_nv = c.nv;
            f.m_nh = c.nh;
            f.m_upper = c.upper;
            f.m_eV = eV;
            f.m_left = c.left;
            f.m_eH = eH;
            f.m_cubic = cubic;
            xrgbwarp::WarpInner(f, map, kernels[k]);
          }
          // Every kernel is compared with the first one, the scalar kernel.
          for (size_t k = 1; k < kernels.size(); ++k) {
            EXPECT_TRUE(SameWords(outs[k], outs[0])) << "kernel " << k;
            EXPECT_TRUE(SameBytes(masks[k], masks[0])) << "kernel " << k;
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Warps

TEST(XRGBWarp, TypeAndArgumentChecks) {
  const iXRGB src = RandomXRGB(6, 5, 2);
  iXRGB out = RandomXRGB(3, 3, 4, 65536);
  // The copy lets the test check, after every refusal, that no argument error wrote the output or
  // resized S.
  const iXRGB before(out);
  iImageUC S(1, 1, iClear::Yes);
  const iImageR real(6, 5, iClear::Yes);
  const iGlobalTrafo T = Shift(0.3, 0.2);
  // A source of another class, or a null source, is refused by all three warps.
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobalBorder(S, &real, T, 0, 0, 0, 0); }),
            Err("iXRGB::MoveBackGlobalBorder", "pImage must point to an iXRGB object"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobalBorderCubic(S, nullptr, T, 0, 0, 0, 0); }),
            Err("iXRGB::MoveBackGlobalBorderCubic", "pImage must point to an iXRGB object"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&real, T, 2, 2, 0, 0); }),
            Err("iXRGB::MoveBackGlobal", "pImage must point to an iXRGB object"));

  // Both border warps report under this place name with its trailing star.
  const std::string where = "iXRGB::MoveBackGlobalBorder*";
  const iXRGB empty(0, 5, iClear::Yes);
  const iXRGB tall(1025, 10, iClear::Yes);
  struct Case {
    const iXRGB* src;
    const iGlobalTrafo trafo;
    long upper, lower, left, right;
    std::string message;
    bool cubicToo;
  };
  // Border widths run from 0 to one less than the side. For the 6x5 source, 6 upper rows and 5
  // left columns are refused, as are negative widths.
  const Case cases[] = {
      {&empty, T, 0, 0, 0, 0, Err(where, "Image with size zero not allowed"), true},
      {&src, T, 6, 0, 0, 0, Err(where, "Upper border size (6) must be in [0,5]"), true},
      {&src, T, 0, -1, 0, 0, Err(where, "Lower border size (-1) must be in [0,5]"), true},
      {&src, T, 0, 0, 5, 0, Err(where, "Left border size (5) must be in [0,4]"), true},
      {&src, T, 0, 0, 0, 7, Err(where, "Right border size (7) must be in [0,4]"), true},
      // MoveBackGlobalBorder refuses big sources even for the identity; MoveBackGlobalBorderCubic
      // warps them in floating point.
      {&tall, iGlobalTrafo(), 0, 0, 0, 0, Err(where, "(nv,nh)=(1025,10) may not be larger than 1024"), false},
      {&src, Trafo(2.5, 0, 0, 0, 2.5, 0), 0, 0, 0, 0, Err(where, "Matrix overflow error"), false},
      {&src, Trafo(1, 0, 0, 0, 1, 0, 2.01, 0), 0, 0, 0, 0, Err(where, "Matrix overflow error"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(
        ThrownText([&] { out.MoveBackGlobalBorder(S, c.src, c.trafo, c.upper, c.lower, c.left, c.right); }),
        c.message);
    if (c.cubicToo) {
      EXPECT_EQ(ThrownText([&] {
                  out.MoveBackGlobalBorderCubic(S, c.src, c.trafo, c.upper, c.lower, c.left, c.right);
                }),
                c.message);
    }
    // Each refusal leaves the output words and the size of S as they were.
    EXPECT_TRUE(SameWords(out, before));
    EXPECT_EQ(S.Getnv(), 1);
  }
  // The floating-point road reports under the real-plane class's place.
  EXPECT_EQ(
      ThrownText([&] { out.MoveBackGlobalBorderCubic(S, &src, Trafo(2.5, 0, 0, 0, 2.5, 0), 6, 0, 0, 0); }),
      Err("iRGB::MoveBackGlobalBorder*", "Upper border size (6) must be in [0,5]"));
  // MoveBackGlobal with a negative size cannot create its temporary.
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&src, T, -1, 2, 0, 0); }),
            Err("iRealField::constructor", "number of rows must be >= 0"));
  // MoveBackGlobal with an empty source reports under iRGB's name.
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&empty, T, 2, 2, 0, 0); }),
            Err("iRGB::MoveBackGlobal", "Image with size zero not allowed"));
}

TEST(XRGBWarp, SideStripsWithoutRowsAreSkipped) {
  // Upper and lower strips that meet leave the side strips no rows: the source comes back.
  const iXRGB src = RandomXRGB(6, 5, 3);
  // For both interpolations the 3 upper and 3 lower rows cover all 6, so the result is the source
  // word for word and S is 1 everywhere.
  for (const bool cubic : {false, true}) {
    iXRGB out(2, 2, iClear::Yes);
    iImageUC S;
    if (cubic)
      out.MoveBackGlobalBorderCubic(S, &src, Trafo(1, 0, 0.5, 0, 1, 0.25), 3, 3, 1, 0);
    else
      out.MoveBackGlobalBorder(S, &src, Trafo(1, 0, 0.5, 0, 1, 0.25), 3, 3, 1, 0);
    EXPECT_TRUE(SameWords(out, src));
    EXPECT_TRUE(SameBytes(S, iImageUC(6, 5, static_cast<unsigned char>(1))));
  }
}

TEST(XRGBWarp, IdentityCopiesEveryWordAndWarpKeepsTheSpareWords) {
  const iXRGB src = RandomXRGB(9, 11, 3, 65536);
  for (bool cubic : {false, true}) {
    // The output starts at another size and takes the source's. The identity copies every word, X
    // included, for any borders, and S is full.
    iXRGB out(2, 2, iClear::Yes);
    iImageUC S;
    if (cubic)
      out.MoveBackGlobalBorderCubic(S, &src, iGlobalTrafo(), 2, 1, 3, 0);
    else
      out.MoveBackGlobalBorder(S, &src, iGlobalTrafo(), 2, 1, 3, 0);
    EXPECT_TRUE(SameWords(out, src));
    ASSERT_EQ(S.Getnv(), 9);
    EXPECT_TRUE(S.isFull());

    // Same size: warped inner pixels keep the spare word the output held.
    iXRGB held = RandomXRGB(9, 11, 77, 65536);
    const iXRGB heldBefore(held);
    const iXRGB samples = RandomXRGB(9, 11, 3, 256);
    if (cubic)
      held.MoveBackGlobalBorderCubic(S, &samples, Similarity(1.01, 0.02, 0.3, -0.2), 0, 0, 0, 0);
    else
      held.MoveBackGlobalBorder(S, &samples, Similarity(1.01, 0.02, 0.3, -0.2), 0, 0, 0, 0);
    // Every one of the 99 pixels keeps the X word the output held, whether it was warped or
    // copied.
    for (long i = 0; i < 99; ++i) EXPECT_EQ(held.Data()[i].X, heldBefore.Data()[i].X);
  }
}

TEST(XRGBWarp, HalfPixelShiftRoundsTheMeanDown) {
  // Columns alternate 0 and 1 in every word; the mean of a pair, 0.5, rounds down to 0.
  iXRGB src(6, 8, iClear::Yes);
  // B and G are h % 2, and R is 100 + 2h, which a half-pixel shift turns into 101 + 2h.
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 8; ++h) {
      const uint16_t w = static_cast<uint16_t>(h % 2);
      src.Rows()[v][h] = Px(w, w, static_cast<uint16_t>(100 + 2 * h), 0);
    }
  for (bool cubic : {false, true}) {
    for (bool scalar : {false, true}) {
      SwitchGuard guard;
      scalar ? SetKernelPath(KernelPath::Scalar) : ResetKernelPath();
      iXRGB out;
      iImageUC S;
      if (cubic)
        out.MoveBackGlobalBorderCubic(S, &src, Shift(0.5, 0.5), 0, 0, 0, 0);
      else
        out.MoveBackGlobalBorder(S, &src, Shift(0.5, 0.5), 0, 0, 0, 0);
      for (long v = 0; v < 5; ++v)
        for (long h = 0; h < 7; ++h) {
          SCOPED_TRACE(testing::Message() << v << "," << h << (cubic ? " cubic" : " bilinear"));
          const XRGBPixel& p = out.Rows()[v][h];
          // For the bicubic warp, only pixels on row 0, rows 4 and up, column 0 or columns 6 and
          // up are checked against the means; the mask is checked everywhere.
          if (!cubic || v == 0 || v >= 4 || h == 0 || h >= 6) {
            EXPECT_EQ(p.B, 0);
            EXPECT_EQ(p.R, 101 + 2 * h);
          }
          EXPECT_EQ(S.Rows()[v][h], 1);
        }
      // The last row and column lie less than a pixel beyond the inner area: S stays 1.
      EXPECT_EQ(S.Rows()[5][7], 1);
      // R there is 100 + 2 * 7 = 114, the edge sample itself.
      EXPECT_EQ(out.Rows()[5][7].R, 114);
    }
  }
}

TEST(XRGBWarp, EdgeRuleAtMinusOneThirtySecond) {
  iXRGB src(6, 6, iClear::Yes);
  // B holds 10 v + h, so row 0, column 2 reads 2, and each row down adds 10.
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 6; ++h) src.Rows()[v][h] = Px(static_cast<uint16_t>(10 * v + h), 0, 0, 0);
  struct Case {
    double dv;
    uint16_t row0;  // B of output (0, 2)
    unsigned char s0;
  };
  const Case cases[] = {
      {-1.0 / 32, 2, 1},   // Qv = -2: r = -1, fr = 30, linear along the first row: its own value
      {1.0 / 32, 2, 1},    // Qv = 1: bilinear 2 + (10 * 1 >> 5) = 2
      {0.25, 4, 1},        // Qv = 8: 2 + (10 * 8 >> 5) = 4
      {-1.0, 2, 0},        // Qv = -33: r = -2, outside; the edge value
      {-31.0 / 32, 2, 1},  // Qv = -32: r = -1, fr = 0
  };
  // Each case checks output pixel (0, 2) and its mask byte for both interpolations. The notes
  // beside the cases give the quantised row position and the sample it selects.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dv);
    for (bool cubic : {false, true}) {
      iXRGB out;
      iImageUC S;
      if (cubic)
        out.MoveBackGlobalBorderCubic(S, &src, Shift(c.dv, 0), 0, 0, 0, 0);
      else
        out.MoveBackGlobalBorder(S, &src, Shift(c.dv, 0), 0, 0, 0, 0);
      EXPECT_EQ(out.Rows()[0][2].B, c.row0);
      EXPECT_EQ(S.Rows()[0][2], c.s0);
    }
  }
}

TEST(XRGBWarp, OvershootIsClampedAndFarPositionsTakeTheCorner) {
  // A step edge overshoots in the bicubic interior; the result is clamped to 0..255.
  iXRGB src(8, 8, iClear::Yes);
  // B steps from 0 to 255 at column 4, and G steps the opposite way.
  for (long v = 0; v < 8; ++v)
    for (long h = 0; h < 8; ++h) src.Rows()[v][h] = Px(h < 4 ? 0 : 255, h < 4 ? 255 : 0, 0, 0);
  iXRGB out;
  iImageUC S;
  // A quarter-pixel column shift makes the interpolation span the step.
  out.MoveBackGlobalBorderCubic(S, &src, Shift(0, 0.25), 0, 0, 0, 0);
  // Every B and G word of row 3 stays at 255 or below.
  for (long h = 0; h < 8; ++h) {
    EXPECT_LE(out.Rows()[3][h].B, 255);
    EXPECT_LE(out.Rows()[3][h].G, 255);
  }
  EXPECT_EQ(out.Rows()[3][2].B, 0);  // undershoot clamped to 0

  // A projective transform whose scaled denominator falls in 0..31 sends the pixel far away:
  // the lower right corner sample with S = 0.
  src.Rows()[7][7] = Px(99, 98, 97, 0);
  // D = 2^20 (1 + a20 (i - 3.5)): a20 = -2/7 leaves D = 4 on row 7, so e = floor(D / 32) = 0.
  const iGlobalTrafo P = Trafo(1, 0, 0, 0, 1, 0, -2.0 / 7.0, 0);
  // With only a20 set, row 7 is sent far outside the frame. Output pixel (7, 3) takes the source's
  // lower right sample, and S marks it 0.
  out.MoveBackGlobalBorder(S, &src, P, 0, 0, 0, 0);
  // The comparison goes through 1x1 images with SameBGR, so the X word is left out.
  EXPECT_TRUE(SameBGR(
      [&] {
        iXRGB one(1, 1, iClear::Yes);
        one.Data()[0] = out.Rows()[7][3];
        return one;
      }(),
      [] {
        iXRGB one(1, 1, iClear::Yes);
        one.Data()[0] = Px(99, 98, 97, 0);
        return one;
      }()));
  EXPECT_EQ(S.Rows()[7][3], 0);
}

TEST(XRGBWarp, BorderStripsAreCopiedWithMaskOne) {
  const iXRGB src = RandomXRGB(12, 10, 5, 65536);
  for (bool cubic : {false, true}) {
    iXRGB out;
    iImageUC S;
    const iGlobalTrafo T = Shift(5.0, 5.0);  // sends the inner area far out
    if (cubic)
      out.MoveBackGlobalBorderCubic(S, &src, T, 2, 3, 1, 2);
    else
      out.MoveBackGlobalBorder(S, &src, T, 2, 3, 1, 2);
    for (long v = 0; v < 12; ++v)
      for (long h = 0; h < 10; ++h) {
        // The strips are rows 0..1 and 9..11 (12 - 3), and columns 0 and 8..9 (10 - 2). They are
        // copied word for word with S 1.
        const bool strip = v < 2 || v >= 9 || h < 1 || h >= 8;
        if (strip) {
          EXPECT_TRUE(SamePixel(out.Rows()[v][h], src.Rows()[v][h]));
          EXPECT_EQ(S.Rows()[v][h], 1);
        }
      }
    // A mapped position counts only inside the inner area, rows 2..8 and columns 1..7. (8, 7) maps
    // to (13, 12) and (4, 3) to (9, 8), both outside it, so S is 0 there.
    EXPECT_EQ(S.Rows()[8][7], 0);
    EXPECT_EQ(S.Rows()[4][3], 0);
    EXPECT_EQ(S.Rows()[2][1], 1);  // maps to (7, 6), still inside
  }
  // upper + lower = nv without side strips copies the source whole.
  iXRGB out;
  iImageUC S;
  // upper + lower = 12, the whole height.
  out.MoveBackGlobalBorder(S, &src, Shift(1.5, 0), 6, 6, 0, 0);
  EXPECT_TRUE(SameWords(out, src));
  EXPECT_TRUE(S.isFull());
}

TEST(XRGBWarp, AgreesWithTheRealPlaneWarpUpToQuantisation) {
  // A smooth picture keeps interpolation errors small, so the fixed-point warp can be held to
  // within a few levels of the real-plane warp.
  const iXRGB src = SmoothXRGB(40, 50);
  iRGB planes;
  planes.SetFromXRGB(src);
  const iGlobalTrafo transforms[] = {Shift(0.37, -1.61), Similarity(1.03, 0.05, 0.4, -0.3),
                                     Trafo(0.98, 0.04, 0.6, -0.03, 1.02, -0.2),
                                     Trafo(1.0, 0.01, 0.2, 0.0, 0.99, 0.1, 0.0004, -0.0003)};
  for (const iGlobalTrafo& T : transforms) {
    for (bool cubic : {false, true}) {
      iXRGB fixed;
      iImageUC S1, S2;
      iRGB ref;
      if (cubic) {
        fixed.MoveBackGlobalBorderCubic(S1, &src, T, 0, 0, 0, 0);
        ref.MoveBackGlobalBorderCubic(S2, &planes, T, 0, 0, 0, 0);
      } else {
        fixed.MoveBackGlobalBorder(S1, &src, T, 0, 0, 0, 0);
        ref.MoveBackGlobalBorder(S2, &planes, T, 0, 0, 0, 0);
      }
      // Pixels within two of the edge are left out. The masks may differ on at most 40 of the 36 x
      // 46 = 1656 compared pixels.
      long maskDiffs = 0;
      for (long v = 2; v < 38; ++v)
        for (long h = 2; h < 48; ++h) {
          if (S1.Rows()[v][h] != S2.Rows()[v][h]) ++maskDiffs;
          const XRGBPixel& p = fixed.Rows()[v][h];
          const double expect[3] = {ref.GetB().Rows()[v][h], ref.GetG().Rows()[v][h],
                                    ref.GetR().Rows()[v][h]};
          const double got[3] = {static_cast<double>(p.B), static_cast<double>(p.G),
                                 static_cast<double>(p.R)};
          for (int k = 0; k < 3; ++k) {
            // The real-plane result is clamped to 0..255 before comparing, as the fixed-point warp
            // clamps its overshoot.
            const double clamped = std::min(255.0, std::max(0.0, expect[k]));
            // Every weighting rounds down: the bilinear path loses up to about 2, the
            // bicubic one (three nested weightings per pass) up to about 5.
            EXPECT_NEAR(got[k], clamped, cubic ? 5.0 : 2.5) << v << "," << h << " channel " << k;
          }
        }
      EXPECT_LE(maskDiffs, 40);
    }
  }
}

TEST(XRGBWarp, PackedScalarAndThreadCountsGiveTheSameWords) {
  struct Size {
    long nv, nh;
  };
  // Sizes from one pixel up to 289x385, with odd widths and heights among them.
  const Size sizes[] = {{1, 1}, {2, 3}, {3, 1}, {4, 4}, {5, 7}, {17, 33}, {64, 63}, {97, 131}, {289, 385}};
  // The last transform has elements of magnitude 1.9, still within the limit of 2 the fixed map
  // accepts.
  const iGlobalTrafo transforms[] = {Shift(0.4, -1.3),
                                     Similarity(1.02, 0.03, 1.4, -0.6),
                                     Similarity(0.7, -0.4, -3.2, 2.1),
                                     Trafo(1.1, 0.2, -0.5, -0.1, 0.9, 1.0),
                                     Trafo(1.0, 0.05, 0.3, -0.02, 1.01, -0.4, 0.001, -0.0015),
                                     Trafo(1.9, -1.9, 0.0, 1.9, 1.9, 0.0)};
  struct Borders {
    long upper, lower, left, right;
  };
  const Borders borders[] = {{0, 0, 0, 0}, {1, 2, 3, 0}};
  for (const Size& s : sizes) {
    for (uint32_t limit : {256u, 65536u}) {  // samples, and any words (16-bit wrap)
      const iXRGB src = RandomXRGB(s.nv, s.nh, static_cast<uint32_t>(s.nv * 1000 + s.nh), limit);
      for (const iGlobalTrafo& T : transforms) {
        for (const Borders& b : borders) {
          // Borders that leave no inner row or column are skipped.
          if (b.upper + b.lower >= s.nv || b.left + b.right >= s.nh) continue;
          for (bool cubic : {false, true}) {
            SCOPED_TRACE(testing::Message() << s.nv << "x" << s.nh << " limit " << limit << " borders "
                                            << b.upper << " cubic " << cubic);
            // Scalar on one thread first, then packed on each thread count.
            constexpr int kRuns = 1 + std::size(testsupport::kThreadCounts);
            iXRGB outs[kRuns];
            iImageUC masks[kRuns];
            // Run 0 uses the scalar path on one thread; each later run uses the default path with
            // one of the listed thread counts. Every output starts with the same random words, so
            // the kept spare words must match too.
            for (int run = 0; run < kRuns; ++run) {
              SwitchGuard guard;
              if (run == 0) SetKernelPath(KernelPath::Scalar);
              SetParallelThreadCount(run == 0 ? 1 : testsupport::kThreadCounts[run - 1]);
              outs[run] = RandomXRGB(s.nv, s.nh, 99, 65536);  // the spare words to keep
              if (cubic)
                outs[run].MoveBackGlobalBorderCubic(masks[run], &src, T, b.upper, b.lower, b.left, b.right);
              else
                outs[run].MoveBackGlobalBorder(masks[run], &src, T, b.upper, b.lower, b.left, b.right);
            }
            for (int run = 1; run < kRuns; ++run) {
              EXPECT_TRUE(SameWords(outs[0], outs[run])) << "run " << run;
              EXPECT_TRUE(SameBytes(masks[0], masks[run])) << "run " << run;
            }
          }
        }
      }
    }
  }
}

// Whole-image conversions and the floating-point warp road, on pictures large enough for
// the threads: the words are those of one thread for every thread count.
TEST(XRGBConvert, WholeImagesGiveTheSameWordsForEveryThreadCount) {
  // Every output whose words or bits must not depend on the thread count.
  struct Result {
    iXRGB fromPlanes, blended, warped;
    iImageR luma, studioLuma, red;
    iImageUC mask;
  };
  // 520x640 pictures, large enough for threaded work. src has any words and other has byte
  // samples.
  const iXRGB src = RandomXRGB(520, 640, 41, 65536);
  const iXRGB other = RandomXRGB(520, 640, 42, 256);
  const iXRGB wide = RandomXRGB(260, 1040, 43, 256);  // wider than 1024: the float road
  // run performs every operation with the given thread count, which ThreadCountGuard holds for the
  // lambda's scope.
  auto run = [&](int threads) {
    testsupport::ThreadCountGuard guard(threads);
    Result r;
    iRGB planes;
    planes.SetFromXRGB(src);
    r.red = planes.GetR();
    // Clearing first makes X the same in every run, since FromRGB does not write it.
    r.fromPlanes.ResizeAndClear(520, 640);  // FromRGB keeps the spare words
    r.fromPlanes.FromRGB(planes);
    src.GetYReal(r.luma, false);
    src.GetYReal(r.studioLuma, true);
    r.blended.Blend(&src, &other, 0.3f);
    // The warp output starts as a copy of its source, so its spare words are the same in each run.
    r.warped = wide;
    r.warped.MoveBackGlobalBorderCubic(r.mask, &wide, Similarity(1.01, 0.01, 0.7, -1.2), 0, 0, 0, 0);
    return r;
  };
  // The single-thread result is the reference for every listed count.
  const Result one = run(1);
  for (const int threads : testsupport::kThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const Result r = run(threads);
    EXPECT_TRUE(SameWords(one.fromPlanes, r.fromPlanes));
    EXPECT_TRUE(SameWords(one.blended, r.blended));
    EXPECT_TRUE(SameWords(one.warped, r.warped));
    EXPECT_TRUE(testsupport::SameBits(one.luma, r.luma));
    EXPECT_TRUE(testsupport::SameBits(one.studioLuma, r.studioLuma));
    EXPECT_TRUE(testsupport::SameBits(one.red, r.red));
    EXPECT_TRUE(SameBytes(one.mask, r.mask));
  }
}

TEST(XRGBWarp, OutputMayBeTheSource) {
  const iXRGB src = RandomXRGB(20, 23, 13, 65536);
  const iGlobalTrafo T = Similarity(1.05, 0.1, 0.7, -0.4);
  iXRGB expect;
  iImageUC S1, S2;
  // The reference warps into a separate image. Warping an image into itself with the same
  // transform and borders must give the same colours and mask.
  expect.MoveBackGlobalBorderCubic(S1, &src, T, 1, 1, 2, 2);
  iXRGB self(src);
  self.MoveBackGlobalBorderCubic(S2, &self, T, 1, 1, 2, 2);
  EXPECT_TRUE(SameBGR(self, expect));
  EXPECT_TRUE(SameBytes(S1, S2));
}

TEST(XRGBWarp, FloatRoadEqualsTheRGBWarp) {
  // Large elements and sources beyond 1024 take the floating-point road through iRGB:
  // values above 255 are kept (up to 65535) and the spare words are not written.
  struct Case {
    long nv, nh;
    iGlobalTrafo T;
    long upper, lower, left, right;
  };
  // Elements of 2.5 or 2.0, and sources with more than 1024 rows or columns, including the
  // identity on a tall frame.
  const Case cases[] = {
      {20, 30, Trafo(2.5, 0, 0, 0, 2.5, 0), 0, 0, 0, 0},
      {20, 30, Trafo(1, 2.0, 0.5, 0, 1, 0), 1, 2, 3, 4},
      {1030, 12, Similarity(1.01, 0.02, 0.5, 0.25), 0, 0, 0, 0},
      {9, 1100, Shift(0.5, 0.5), 2, 0, 0, 1},
      {1025, 10, iGlobalTrafo(), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nv << "x" << c.nh);
    iXRGB src = RandomXRGB(c.nv, c.nh, 31, 256);
    // The first pixel has words above a byte: B 1000, G 70000 % 65536 = 4464 and R 65535.
    src.Data()[0] = Px(1000, 70000 % 65536, 65535, 0);
    iRGB planes, warped;
    planes.SetFromXRGB(src);
    iImageUC S1, S2;
    warped.MoveBackGlobalBorderCubic(S1, &planes, c.T, c.upper, c.lower, c.left, c.right);
    // expect and out start from the same random words. FromRGB writes only expect's colours, so
    // out must keep its X words too.
    iXRGB expect = RandomXRGB(c.nv, c.nh, 7, 65536);
    iXRGB out(expect);
    expect.FromRGB(warped);
    out.MoveBackGlobalBorderCubic(S2, &src, c.T, c.upper, c.lower, c.left, c.right);
    EXPECT_TRUE(SameWords(out, expect));
    EXPECT_TRUE(SameBytes(S1, S2));
  }
}

TEST(XRGBWarp, FloatRoadGivesTheRGBWarpsWordsOnEveryPathAndThreadCount) {
  // The road warps the words directly; every kernel path and thread count must give the
  // words (and mask) of the three-plane warp followed by FromRGB, spare words kept. Frames
  // up to 1024 take the road's kernel directly, wider ones go through the image.
  struct Size {
    long nv, nh;
  };
  // The last size is 1031 wide, above kMaxSide; the others stay within it.
  const Size sizes[] = {{1, 1}, {2, 3},   {3, 1},   {4, 4},    {5, 7},    {1, 17},  {2, 33},
                        {5, 17}, {6, 9}, {17, 33}, {64, 63}, {97, 131}, {67, 1031}};
  // The last transform has an element of 2.5, beyond what the fixed map accepts.
  const iGlobalTrafo transforms[] = {
      Shift(0.4, -1.3), Similarity(1.02, 0.01, 1.4, -0.6), Similarity(0.7, -0.4, -3.2, 2.1),
      Trafo(1.0, 0.05, 0.3, -0.02, 1.01, -0.4, 0.001, -0.0015), Trafo(2.5, 0.0, 0.2, 0.0, 0.4, 0.3)};
  const testsupport::Borders borders[] = {{0, 0, 0, 0}, {1, 2, 3, 0}};
  for (const Size& s : sizes) {
    for (uint32_t limit : {256u, 65536u}) {
      const iXRGB src = RandomXRGB(s.nv, s.nh, static_cast<uint32_t>(s.nv * 1000 + s.nh), limit);
      iRGB planes;
      planes.SetFromXRGB(src);
      for (const iGlobalTrafo& T : transforms) {
        for (const testsupport::Borders& b : borders) {
          if (b.upper + b.lower >= s.nv || b.left + b.right >= s.nh) continue;
          SCOPED_TRACE(testing::Message()
                       << s.nv << "x" << s.nh << " limit " << limit << " borders " << b.upper);
          iRGB warped;
          iImageUC expectMask;
          // The reference is the three-plane warp converted with FromRGB onto the same random
          // start words the outputs get.
          warped.MoveBackGlobalBorderCubic(expectMask, &planes, T, b.upper, b.lower, b.left, b.right);
          iXRGB expect = RandomXRGB(s.nv, s.nh, 99, 65536);
          expect.FromRGB(warped);
          for (const KernelPath path :
               {KernelPath::Scalar, KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
            for (const int threads : testsupport::kThreadCounts) {
              SCOPED_TRACE(testing::Message() << KernelPathName(path) << ", " << threads << " threads");
              SwitchGuard guard;
              SetKernelPath(path);
              SetParallelThreadCount(threads);
              iXRGB out = RandomXRGB(s.nv, s.nh, 99, 65536);
              iImageUC mask;
              // Frames wider than kMaxSide go through the member function. The rest call
              // WarpGlobalBorderXrgb directly with the path under test and a BorderMap of the same
              // transform and borders, on a mask sized beforehand.
              if (s.nh > xrgbwarp::kMaxSide) {
                out.MoveBackGlobalBorderCubic(mask, &src, T, b.upper, b.lower, b.left, b.right);
              } else {
                mask.Resize(s.nv, s.nh);
                realwarps::WarpGlobalBorderXrgb(
                    src.Data(), out.Data(), mask.Data(), s.nv, s.nh,
                    realwarps::BorderMap(T, s.nv, s.nh, b.upper, b.lower, b.left, b.right), b.upper, b.lower,
                    b.left, b.right, true, path);
              }
              EXPECT_TRUE(SameWords(out, expect));
              EXPECT_TRUE(SameBytes(mask, expectMask));
            }
          }
        }
      }
    }
  }
}

TEST(XRGBWarpKernels, FloatRoadQuadKernelsGiveTheScalarWords) {
  // Blocks side by side and scattered, any words, fractions from 0 to just below 1.
  constexpr long kNv = 12, kNh = 40;
  // Row starts are drawn below kNv - 3 and column starts below kNh - 3, so three more rows and
  // columns follow each m_at.
  const iXRGB src = RandomXRGB(kNv, kNh, 77, 65536);
  Lcg rng{5};
  std::vector<xrgbfloat::CubicQuad> quads;
  const float fractions[] = {0.0f, 0.5f, 0.99999994f, 0.25f, 1e-7f, 0.7f};
  for (int k = 0; k < 200; ++k) {
    xrgbfloat::CubicQuad q{};
    // Even quads take four neighbouring columns of one row; odd quads take four scattered
    // positions.
    q.m_adjacent = k % 2 == 0;
    const long r0 = static_cast<long>(rng.Next() % (kNv - 3));
    const long c0 = static_cast<long>(rng.Next() % (kNh - 7));
    for (int l = 0; l < 4; ++l) {
      const long r = q.m_adjacent ? r0 : static_cast<long>(rng.Next() % (kNv - 3));
      const long c = q.m_adjacent ? c0 + l : static_cast<long>(rng.Next() % (kNh - 3));
      q.m_at[l] = r * kNh + c;
      // The first 36 quads take fractions from the table, which includes 0, 0.5 and the float just
      // below 1; later quads take multiples of 1/65536.
      q.m_fr[l] = k < 36 ? fractions[(k + l) % 6] : static_cast<float>(rng.Next() % 65536) / 65536.0f;
      q.m_fc[l] = k < 36 ? fractions[(k / 6 + l) % 6] : static_cast<float>(rng.Next() % 65536) / 65536.0f;
    }
    // Each quad writes four output pixels from m_out, here at 0, 4, ..., 36 in a 40-pixel row.
    q.m_out = (k % 10) * 4;
    quads.push_back(q);
  }
  iXRGB expect = RandomXRGB(1, 40, 3, 65536);
  // expect accumulates the scalar results quad by quad. Each packed run replays quads 0..k-1 with
  // the scalar kernel and then runs quad k on its own path, so only quad k's words can differ.
  for (size_t k = 0; k < quads.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "quad " << k);
    xrgbfloat::CubicQuadsScalar(src.Data(), kNh, expect.Data(), &quads[k], 1);
    for (const KernelPath path : {KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
      iXRGB out = RandomXRGB(1, 40, 3, 65536);
      xrgbfloat::CubicQuadsScalar(src.Data(), kNh, out.Data(), quads.data(), k);
      xrgbfloat::CubicQuads(src.Data(), kNh, out.Data(), &quads[k], 1, path);
      EXPECT_TRUE(SameWords(out, expect)) << KernelPathName(path);
    }
  }
}

// Words at the limits 0 and 65535 mixed with any words: bicubic overshoots then clamp at
// both ends.
iXRGB ExtremeXRGB(long nv, long nh, uint32_t seed) {
  iXRGB img = RandomXRGB(nv, nh, seed, 65536);
  Lcg rng{seed * 3 + 1};
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      XRGBPixel& p = img.Rows()[v][h];
      // Each colour word becomes 0 with chance 1/4 or 65535 with chance 1/2, and otherwise keeps
      // its random word; X is untouched.
      for (uint16_t* w : {&p.B, &p.G, &p.R}) {
        const uint32_t pick = rng.Next() % 4;
        if (pick < 3) *w = pick == 0 ? 0 : 65535;
      }
    }
  return img;
}

TEST(XRGBWarpKernels, FloatRoadQuadKernelsGiveTheScalarWordsInBatches) {
  // Every packed kernel on batches of 1 .. 19 quads, side by side and scattered mixed, from a
  // source with an odd row stride and words at the limits; the X words of the output stay.
  struct Kernel {
    // Each packed kernel with the path the processor must offer to run it.
    const char* name;
    KernelPath needs;
    void (*run)(const XRGBPixel*, ptrdiff_t, XRGBPixel*, const xrgbfloat::CubicQuad*, size_t);
  };
  const Kernel kernels[] = {{"sse2", KernelPath::SSE2, &xrgbfloat::CubicQuadsSSE2},
                            {"avx2", KernelPath::AVX2, &xrgbfloat::CubicQuadsAVX2},
                            {"avx512", KernelPath::AVX512, &xrgbfloat::CubicQuadsAVX512}};
  // The source is 37 pixels wide, an odd row stride, and the output row is 83 pixels.
  constexpr long kNv = 13, kNh = 37, kOutNh = 83;
  const iXRGB src = ExtremeXRGB(kNv, kNh, 41);
  Lcg rng{17};
  for (size_t n = 1; n <= 19; ++n) {
    std::vector<xrgbfloat::CubicQuad> quads(n);
    for (size_t k = 0; k < n; ++k) {
      xrgbfloat::CubicQuad& q = quads[k];
      // About two quads in three take neighbouring columns.
      q.m_adjacent = rng.Next() % 3 != 0;
      const long r0 = static_cast<long>(rng.Next() % (kNv - 3));
      const long c0 = static_cast<long>(rng.Next() % (kNh - 7));
      for (int l = 0; l < 4; ++l) {
        const long r = q.m_adjacent ? r0 : static_cast<long>(rng.Next() % (kNv - 3));
        const long c = q.m_adjacent ? c0 + l : static_cast<long>(rng.Next() % (kNh - 3));
        q.m_at[l] = r * kNh + c;
        q.m_fr[l] = static_cast<float>(rng.Next() % 65536) / 65536.0f;
        q.m_fc[l] = static_cast<float>(rng.Next() % 65536) / 65536.0f;
      }
      // Quads land anywhere in the output row, also on odd pixels.
      q.m_out = static_cast<ptrdiff_t>(rng.Next() % (kOutNh - 3));
    }
    // expect and each kernel's output start from the same random row, so X words and pixels no
    // quad writes must match as well.
    iXRGB expect = RandomXRGB(1, kOutNh, static_cast<uint32_t>(n), 65536);
    const iXRGB start(expect);
    xrgbfloat::CubicQuadsScalar(src.Data(), kNh, expect.Data(), quads.data(), n);
    for (const Kernel& kernel : kernels) {
      // Kernels the processor lacks are skipped; the AVX-512 skip is reported after the loop.
      if (ProcessorKernelPath() < kernel.needs) continue;
      SCOPED_TRACE(testing::Message() << kernel.name << ", " << n << " quads");
      iXRGB out(start);
      kernel.run(src.Data(), kNh, out.Data(), quads.data(), n);
      EXPECT_TRUE(SameWords(out, expect));
    }
  }
  if (ProcessorKernelPath() < KernelPath::AVX512)
    GTEST_SKIP() << "the AVX-512 kernel was not run: the processor lacks it";
}

TEST(XRGBWarp, FloatRoadPathsAgreeOnNarrowFramesLargeMotionsAndExtremeWords) {
  // Random rotations of any angle, zooms from 0.3 to 3, shifts and slight perspective, on
  // frames of 1 to 9 columns and a few wider odd ones: every path gives the scalar words and
  // mask, spare words kept.
  Lcg rng{2024};
  std::vector<iGlobalTrafo> transforms;
  for (int k = 0; k < 10; ++k) {
    // Zoom lies in 0.3..3, the angle within about ±3.2 radians, and each shift within ±4.
    const double zoom = 0.3 + 2.7 * rng.Uniform();
    const double angle = (rng.Uniform() - 0.5) * 6.4;
    const double dv = (rng.Uniform() - 0.5) * 8, dh = (rng.Uniform() - 0.5) * 8;
    // Every third transform adds projective terms of up to ±0.005.
    if (k % 3 == 2) {
      const double c = zoom * std::cos(angle), s = zoom * std::sin(angle);
      transforms.push_back(
          Trafo(c, -s, dv, s, c, dh, (rng.Uniform() - 0.5) * 0.01, (rng.Uniform() - 0.5) * 0.01));
    } else {
      transforms.push_back(Similarity(zoom, angle, dv, dh));
    }
  }
  // A near-identity transform is added last.
  transforms.push_back(Similarity(1.001, 0.002, 0.3, -0.4));
  std::vector<std::pair<long, long>> sizes;
  // Widths 1 to 9 with 3 + 2 nh rows each, then three wider odd frames.
  for (long nh = 1; nh <= 9; ++nh) sizes.push_back({3 + 2 * nh, nh});
  for (const auto& size : {std::pair<long, long>{9, 23}, {31, 37}, {16, 61}}) sizes.push_back(size);
  for (const auto& size : sizes) {
    const long nv = size.first, nh = size.second;
    const iXRGB src = ExtremeXRGB(nv, nh, static_cast<uint32_t>(nv * 100 + nh));
    for (size_t t = 0; t < transforms.size(); ++t) {
      // An upper border of 0 or 1 when the frame has more than 4 rows and a left border of 0 or 1
      // when it has more than 4 columns; the lower and right borders stay 0.
      const long upper = nv > 4 ? static_cast<long>(t % 2) : 0;
      const long left = nh > 4 ? static_cast<long>(t % 3 == 1) : 0;
      const realwarps::GlobalMap map = realwarps::BorderMap(transforms[t], nv, nh, upper, 0, left, 0);
      iXRGB expect = RandomXRGB(nv, nh, 5, 65536);
      iImageUC expectMask(nv, nh, iClear::Yes);
      // The scalar path's output and mask are the reference; every packed path must match them
      // from the same random start words.
      realwarps::WarpGlobalBorderXrgb(src.Data(), expect.Data(), expectMask.Data(), nv, nh, map, upper, 0,
                                      left, 0, true, KernelPath::Scalar);
      for (const KernelPath path : {KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
        SCOPED_TRACE(testing::Message()
                     << nv << "x" << nh << " transform " << t << " " << KernelPathName(path));
        iXRGB out = RandomXRGB(nv, nh, 5, 65536);
        iImageUC mask(nv, nh, iClear::Yes);
        realwarps::WarpGlobalBorderXrgb(src.Data(), out.Data(), mask.Data(), nv, nh, map, upper, 0, left, 0,
                                        true, path);
        EXPECT_TRUE(SameWords(out, expect));
        EXPECT_TRUE(SameBytes(mask, expectMask));
      }
    }
  }
}

TEST(XRGBWarp, MoveBackGlobalGoesThroughTheRGBWarp) {
  const iXRGB src = RandomXRGB(15, 17, 41, 256);
  iRGB planes, warped;
  planes.SetFromXRGB(src);
  const iGlobalTrafo T = Similarity(0.9, 0.1, 1.5, -2.0);
  // Arguments 8 and 9 set the output's rows and columns, as the later calls show. The packed image
  // must give the three-plane warp's colours.
  warped.MoveBackGlobal(&planes, T, 8, 9, 3, 4);
  iXRGB expect;
  expect.FromRGB(warped);
  iXRGB out;
  out.MoveBackGlobal(&src, T, 8, 9, 3, 4);
  EXPECT_TRUE(SameBGR(out, expect));
  // The identity with the source's size and no offset reproduces the source.
  out.MoveBackGlobal(&src, iGlobalTrafo(), 15, 17, 0, 0);
  EXPECT_TRUE(SameBGR(out, src));
  // Zero rows gives an empty output.
  out.MoveBackGlobal(&src, T, 0, 5, 0, 0);
  EXPECT_EQ(out.Getnv(), 0);
}

// The luminance of packed bytes, one row widened at a time, is GetYReal's of the widened frame
// to the bit: single rows and columns, widths around the vector widths, frames large enough
// for threaded rows, on every kernel path and thread count.
TEST(XRGBLuminanceOfBGR, SameBitsAsGetYRealOfTheWidenedFrame) {
  // Declared once for the whole test, which sets the kernel path and thread count in its loops
  // without a SwitchGuard.
  testsupport::KernelDefaultsGuard defaults;
  struct Size {
    long rows, cols;
  };
  const Size sizes[] = {{1, 1},  {1, 37}, {29, 1},  {3, 7},    {5, 9},   {2, 15},
                        {4, 16}, {6, 17}, {17, 33}, {40, 101}, {300, 257}};
  for (const KernelPath path : {KernelPath::Scalar, KernelPath::SSE2, KernelPath::AVX2}) {
    // Paths beyond the processor's own are skipped.
    if (path > ProcessorKernelPath()) continue;
    SetKernelPath(path);
    for (const int threads : testsupport::kThreadCounts) {
      SetParallelThreadCount(threads);
      for (const Size& size : sizes) {
        // where collects the case description for failure messages.
        const auto where = testing::Message() << KernelPathName(path) << ", " << threads << " threads, "
                                              << size.rows << "x" << size.cols;
        Lcg rng{static_cast<uint32_t>(size.rows * 131 + size.cols)};
        std::vector<unsigned char> bgr(static_cast<size_t>(size.rows * size.cols * 3));
        for (unsigned char& c : bgr) c = static_cast<unsigned char>(rng.Next());
        iXRGB wide;
        wide.UnpackBGR(bgr.data(), size.rows, size.cols);
        iImageR expected;
        wide.GetYReal(expected);
        // The output starts at 2x3 to show that GetYRealOfBGR resizes it.
        iImageR y(2, 3, iClear::Yes);  // another size first: it is resized
        iXRGB::GetYRealOfBGR(bgr.data(), size.rows, size.cols, y);
        ASSERT_EQ(y.Getnv(), size.rows) << where;
        ASSERT_EQ(y.Getnh(), size.cols) << where;
        // memcmp demands identical bits, not merely close values.
        EXPECT_EQ(0, std::memcmp(y.Data(), expected.Data(), static_cast<size_t>(size.rows * size.cols) *
                                                                 sizeof(RealDat)))
            << where;
      }
    }
  }
}

}  // namespace

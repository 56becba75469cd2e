#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CpuDispatch.h"
#include "HornSchunck.h"
#include "HornSchunckKernels.h"
#include "HornSchunckWork.h"
#include "iException.h"
#include "iImageR.h"
#include "LibUtil.h"
#include "Neigh.h"
#include "Parallel.h"

namespace {

// ---------------------------------------------------------------------------------------
// Helpers

template <class Call>
std::string ThrownText(Call call) {
  try {
    call();
  } catch (const iException& e) {
    return e.what();
  }
  return "no iException thrown";
}

std::string Err(const std::string& where, const std::string& message) {
  return "iException: ErrExit\n" + where + "   " + message;
}

// Restores the thread count and the path choice at the end of a test.
struct PathGuard {
  ~PathGuard() {
    SetParallelThreadCount(0);
    ResetKernelPath();
  }
};

// A smooth texture with a known analytic form, so that shifted copies are exact.
double Texture(double y, double x) {
  return 128.0 + 40.0 * std::sin(0.21 * y + 0.13 * x + 0.7) + 30.0 * std::sin(0.17 * x - 0.11 * y + 2.1) +
         25.0 * std::cos(0.29 * y + 0.4) * std::sin(0.23 * x + 1.3);
}

// Texture sampled at (v - dv, h - dh): the texture moved by (dv, dh).
iImageR Shifted(long nv, long nh, double dv, double dh) {
  iImageR I(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      I.Rows()[v][h] = static_cast<RealDat>(Texture(static_cast<double>(v) - dv, static_cast<double>(h) - dh));
  return I;
}

iImageR RandomImage(long nv, long nh, double lo, double hi, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(lo, hi);
  iImageR I(nv, nh, iClear::No);
  for (size_t i = 0; i < I.Size(); ++i) I.Data()[i] = static_cast<RealDat>(dist(gen));
  return I;
}

// Random texture: noise smoothed a little, values around 0 .. 255.
iImageR NoisyTexture(long nv, long nh, unsigned seed) {
  iImageR I = RandomImage(nv, nh, 0.0, 60.0, seed);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      I.Rows()[v][h] += static_cast<RealDat>(Texture(static_cast<double>(v), static_cast<double>(h)));
  return I;
}

bool SameBytes(const iRealField& a, const iRealField& b) {
  return a.Getnv() == b.Getnv() && a.Getnh() == b.Getnh() &&
         (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size() * sizeof(RealDat)) == 0);
}

double MeanInside(const iImageR& I, long border) {
  double sum = 0.0;
  long n = 0;
  for (long v = border; v < I.Getnv() - border; ++v)
    for (long h = border; h < I.Getnh() - border; ++h) {
      sum += I.Rows()[v][h];
      ++n;
    }
  return sum / static_cast<double>(n);
}

double MaxDeviationInside(const iImageR& I, double value, long border) {
  double worst = 0.0;
  for (long v = border; v < I.Getnv() - border; ++v)
    for (long h = border; h < I.Getnh() - border; ++h)
      worst = std::max(worst, std::fabs(I.Rows()[v][h] - value));
  return worst;
}

bool AllEqual(const iImageR& I, RealDat value) {
  for (size_t i = 0; i < I.Size(); ++i)
    if (I.Data()[i] != value) return false;
  return true;
}

bool AllFinite(const iImageR& I) {
  for (size_t i = 0; i < I.Size(); ++i)
    if (!std::isfinite(I.Data()[i])) return false;
  return true;
}

// One solver call with the estimator's usual settings unless told otherwise.
struct Call {
  float relpos = 0.0f;
  float alpha = 25.0f;
  int32_t maxIter = 100;
  int32_t minIter = 1;
  float stop = 0.1f;
  int32_t blur = -1;
};

int16_t Solve(iImageR& Dv, iImageR& Dh, unsigned char& first, const iImageR& PV, const iImageR& PH, bool reduced,
            const iImageR& I1, const iImageR& I2, const Call& c, HornSchunckWork* work = nullptr) {
  return EstMovHS_inter(Dv, Dh, first, PV, PH, reduced ? 1 : 0, I1, I2, c.relpos, c.alpha, c.maxIter, c.minIter,
                        c.stop, c.blur, work);
}

// ---------------------------------------------------------------------------------------
// Checks

TEST(HornSchunckChecks, MessagesInOrder) {
  // Each case breaks one more check than the one before, so every message must come from
  // the first failing check.
  struct Case {
    std::function<void(iImageR& I2, iImageR& Dv, float& alpha, int32_t& maxIter, int32_t& minIter, float& stop,
                       float& relpos, iImageR& PV)>
        breakIt;
    std::string where;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[](iImageR&, iImageR&, float&, int32_t&, int32_t&, float&, float&, iImageR& PV) { PV = iImageR(3, 3, 0.0f); },
       "EstMovHS_inter", "Size of reduced motion images not correct"},
      {[](iImageR&, iImageR&, float&, int32_t&, int32_t&, float&, float& relpos, iImageR&) { relpos = 1.0001f; },
       "EstMovHS_inter::estMotion", "Relative position (1.0001) must be in [0;1]"},
      {[](iImageR&, iImageR&, float&, int32_t&, int32_t&, float& stop, float&, iImageR&) { stop = 0.0f; },
       "EstMovHS_inter", "stop must be > 0."},
      {[](iImageR&, iImageR&, float&, int32_t& maxIter, int32_t& minIter, float&, float&, iImageR&) {
         maxIter = 5;
         minIter = 6;
       },
       "EstMovHS_inter", "Minimal number of iterations must be <=maximal number of iterations"},
      {[](iImageR&, iImageR&, float&, int32_t&, int32_t& minIter, float&, float&, iImageR&) { minIter = 0; },
       "EstMovHS_inter", "Minimal number of iterations must be > 0"},
      {[](iImageR&, iImageR&, float&, int32_t& maxIter, int32_t&, float&, float&, iImageR&) { maxIter = 0; },
       "EstMovHS_inter", "Maximal number of iterations must be > 0"},
      {[](iImageR&, iImageR&, float& alpha, int32_t&, int32_t&, float&, float&, iImageR&) { alpha = 0.0f; },
       "EstMovHS_inter", "alpha must be > 0."},
      {[](iImageR&, iImageR& Dv, float&, int32_t&, int32_t&, float&, float&, iImageR&) { Dv = iImageR(8, 9, 0.0f); },
       "EstMovHS_inter", "Size of motion images not correct"},
      {[](iImageR& I2, iImageR&, float&, int32_t&, int32_t&, float&, float&, iImageR&) { I2 = iImageR(8, 11, 0.0f); },
       "EstMovHS_inter", "Size of image differs"},
  };
  iImageR I1(8, 10, 1.0f), I2(8, 10, 1.0f), Dv(8, 10, 0.0f), Dh(8, 10, 0.0f), PV(4, 5, 0.0f), PH(4, 5, 0.0f);
  float alpha = 25.0f, stop = 0.1f, relpos = 0.0f;
  int32_t maxIter = 10, minIter = 1;
  for (const Case& c : cases) {
    c.breakIt(I2, Dv, alpha, maxIter, minIter, stop, relpos, PV);
    unsigned char first = 1;
    EXPECT_EQ(ThrownText([&] {
                EstMovHS_inter(Dv, Dh, first, PV, PH, 1, I1, I2, relpos, alpha, maxIter, minIter, stop, -1);
              }),
              Err(c.where, c.message));
  }
}

TEST(HornSchunckChecks, NotANumberAndNegativeValuesFail) {
  iImageR I(8, 8, 1.0f), Dv(8, 8, 0.0f), Dh(8, 8, 0.0f);
  unsigned char first = 1;
  const float nan = std::nanf("");
  EXPECT_EQ(ThrownText([&] { EstMovHS_inter(Dv, Dh, first, Dv, Dh, 0, I, I, 0.0f, nan, 10, 1, 0.1f, -1); }),
            Err("EstMovHS_inter", "alpha must be > 0."));
  EXPECT_EQ(ThrownText([&] { EstMovHS_inter(Dv, Dh, first, Dv, Dh, 0, I, I, 0.0f, -1.0f, 10, 1, 0.1f, -1); }),
            Err("EstMovHS_inter", "alpha must be > 0."));
  EXPECT_EQ(ThrownText([&] { EstMovHS_inter(Dv, Dh, first, Dv, Dh, 0, I, I, 0.0f, 25.0f, 10, 1, nan, -1); }),
            Err("EstMovHS_inter", "stop must be > 0."));
  EXPECT_EQ(ThrownText([&] { EstMovHS_inter(Dv, Dh, first, Dv, Dh, 0, I, I, -0.0001f, 25.0f, 10, 1, 0.1f, -1); }),
            Err("EstMovHS_inter::estMotion", "Relative position (-0.0001) must be in [0;1]"));
  EXPECT_EQ(ThrownText([&] { EstMovHS_inter(Dv, Dh, first, Dv, Dh, 0, I, I, nan, 25.0f, 10, 1, 0.1f, -1); }),
            Err("EstMovHS_inter::estMotion", "Relative position (nan) must be in [0;1]"));
  // Without the reduced flag the prior is read pixel by pixel: it must have the level's size.
  iImageR small(4, 4, 0.0f);
  EXPECT_EQ(ThrownText([&] { EstMovHS_inter(Dv, Dh, first, small, small, 0, I, I, 0.0f, 25.0f, 10, 1, 0.1f, -1); }),
            Err("EstMovHS_inter", "Size of motion images not correct"));
  EXPECT_EQ(first, 1);
}

TEST(HornSchunckChecks, ReducedPriorSizeRoundsUp) {
  // 9 x 7 halves to 5 x 4.
  const iImageR I = Shifted(9, 7, 0.0, 0.0);
  iImageR Dv(9, 7, 0.0f), Dh(9, 7, 0.0f), PV(5, 4, 0.0f), PH(5, 4, 0.0f);
  unsigned char first = 0;
  EXPECT_NO_THROW(Solve(Dv, Dh, first, PV, PH, true, I, I, Call{}));
  iImageR wrong(4, 4, 0.0f);
  EXPECT_EQ(ThrownText([&] { Solve(Dv, Dh, first, wrong, PH, true, I, I, Call{}); }),
            Err("EstMovHS_inter", "Size of reduced motion images not correct"));
}

// ---------------------------------------------------------------------------------------
// Levels too small to solve

TEST(HornSchunckSmall, FewerThanFourRowsOrColumns) {
  struct Case {
    long nv, nh;
  };
  for (const Case& c : {Case{3, 20}, Case{20, 3}, Case{0, 0}, Case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh));
    const iImageR I = RandomImage(c.nv, c.nh, 0, 255, 3);
    iImageR Dv(c.nv, c.nh, 7.0f), Dh(c.nv, c.nh, -2.0f);
    unsigned char first = 1;
    EXPECT_EQ(Solve(Dv, Dh, first, Dv, Dh, false, I, I, Call{}), 0);
    EXPECT_TRUE(AllEqual(Dv, 0.0f));
    EXPECT_TRUE(AllEqual(Dh, 0.0f));
    EXPECT_EQ(first, 1);  // nothing was produced

    // With a prior, the prior stays.
    iImageR Pv(c.nv, c.nh, 7.0f), Ph(c.nv, c.nh, -2.0f);
    first = 0;
    EXPECT_EQ(Solve(Pv, Ph, first, Pv, Ph, false, I, I, Call{}), 0);
    EXPECT_TRUE(AllEqual(Pv, 7.0f));
    EXPECT_TRUE(AllEqual(Ph, -2.0f));
    EXPECT_EQ(first, 0);
  }
}

TEST(HornSchunckSmall, PriorMovingEverythingOutLeavesThePrior) {
  // Every cell of the second image lies more than one pixel below the image.
  const long nv = 24, nh = 30;
  const iImageR I1 = NoisyTexture(nv, nh, 5);
  const iImageR I2 = NoisyTexture(nv, nh, 6);
  iImageR Dv(nv, nh, 40.0f), Dh(nv, nh, 0.5f);
  unsigned char first = 0;
  EXPECT_EQ(Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, Call{}), 0);
  EXPECT_TRUE(AllEqual(Dv, 40.0f));
  EXPECT_TRUE(AllEqual(Dh, 0.5f));
  EXPECT_EQ(first, 0);

  // A valid band of three rows is still too small.
  iImageR Pv(nv, nh, 0.0f), Ph(nv, nh, 0.0f);
  for (long v = 3; v < nv; ++v)
    for (long h = 0; h < nh; ++h) Pv.Rows()[v][h] = 40.0f;
  iImageR Before = Pv;
  EXPECT_EQ(Solve(Pv, Ph, first, Pv, Ph, false, I1, I2, Call{}), 0);
  EXPECT_TRUE(SameBytes(Pv, Before));
}

// ---------------------------------------------------------------------------------------
// Motion

TEST(HornSchunckMotion, IdenticalImagesGiveZeroMotion) {
  const iImageR I = NoisyTexture(40, 52, 11);
  for (int32_t blur : {-1, 0, 3}) {
    SCOPED_TRACE(blur);
    iImageR Dv(40, 52, 5.0f), Dh(40, 52, 5.0f);
    unsigned char first = 1;
    Call c;
    c.blur = blur;
    EXPECT_EQ(Solve(Dv, Dh, first, Dv, Dh, false, I, I, c), 2);  // the first test that may end
    EXPECT_TRUE(AllEqual(Dv, 0.0f));
    EXPECT_TRUE(AllEqual(Dh, 0.0f));
    EXPECT_EQ(first, 0);
  }
}

TEST(HornSchunckMotion, RecoversSubPixelShift) {
  // The texture moves by (dv, dh) from I1 to I2; relpos 0 puts the grid on I1.
  struct Case {
    double dv, dh;
  };
  const long nv = 72, nh = 96;
  for (const Case& c : {Case{0.3, -0.45}, Case{-0.6, 0.2}, Case{0.0, 0.7}}) {
    SCOPED_TRACE(std::to_string(c.dv) + ", " + std::to_string(c.dh));
    const iImageR I1 = Shifted(nv, nh, 0.0, 0.0);
    const iImageR I2 = Shifted(nv, nh, c.dv, c.dh);
    iImageR Dv(nv, nh, iClear::Yes), Dh(nv, nh, iClear::Yes);
    unsigned char first = 1;
    Call call;
    call.maxIter = 2000;
    call.stop = 0.0005f;
    Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, call);
    // Within 0.01 pixel on average away from the edges, 0.05 pixel everywhere there
    // (measured: 0.002 and 0.027 at worst).
    EXPECT_NEAR(MeanInside(Dv, 10), c.dv, 0.01);
    EXPECT_NEAR(MeanInside(Dh, 10), c.dh, 0.01);
    EXPECT_LT(MaxDeviationInside(Dv, c.dv, 10), 0.05);
    EXPECT_LT(MaxDeviationInside(Dh, c.dh, 10), 0.05);
  }
}

TEST(HornSchunckMotion, RefinesAPriorAtEveryRelativePosition) {
  // True motion (2.3, -1.6); the prior (2, -2) leaves a sub-pixel increment. At relpos r
  // the grid lies between the images: I1 is the texture moved by -r D, I2 by (1 - r) D.
  const long nv = 64, nh = 80;
  const double tv = 2.3, th = -1.6;
  for (float relpos : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(relpos);
    const iImageR I1 = Shifted(nv, nh, -relpos * tv, -relpos * th);
    const iImageR I2 = Shifted(nv, nh, (1 - relpos) * tv, (1 - relpos) * th);
    iImageR Dv(nv, nh, 2.0f), Dh(nv, nh, -2.0f);
    unsigned char first = 0;
    Call call;
    call.relpos = relpos;
    call.maxIter = 2000;
    call.stop = 0.0005f;
    Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, call);
    EXPECT_NEAR(MeanInside(Dv, 10), tv, 0.01);
    EXPECT_NEAR(MeanInside(Dh, 10), th, 0.01);
    EXPECT_TRUE(AllFinite(Dv) && AllFinite(Dh));
  }
}

TEST(HornSchunckMotion, MaskedIterationWithPriorLeavingTheImage) {
  // A prior of 3 rows down moves the lowest cells of I2 out of the image: the masked
  // iteration runs on the rest, and the unset rows are filled from their neighbours.
  const long nv = 60, nh = 70;
  const double tv = 3.25, th = 0.4;
  const iImageR I1 = Shifted(nv, nh, 0.0, 0.0);
  const iImageR I2 = Shifted(nv, nh, tv, th);
  iImageR Dv(nv, nh, 3.0f), Dh(nv, nh, 0.0f);
  unsigned char first = 0;
  Call call;
  call.maxIter = 2000;
  call.stop = 0.0005f;
  HornSchunckWork work;
  const int16_t n = Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, call, &work);
  EXPECT_GT(n, 2);
  EXPECT_EQ(first, 0);
  // The cells whose shifted top-left corner lies at or beyond row nv - 1 were invalid.
  EXPECT_FALSE(work.m_list.empty());
  EXPECT_NEAR(MeanInside(Dv, 10), tv, 0.01);
  EXPECT_NEAR(MeanInside(Dh, 10), th, 0.01);
  EXPECT_LT(MaxDeviationInside(Dv, tv, 10), 0.06);
  EXPECT_LT(MaxDeviationInside(Dh, th, 10), 0.06);
  EXPECT_TRUE(AllFinite(Dv) && AllFinite(Dh));
  // The filled rows continue the field.
  for (long h = 10; h < nh - 10; ++h) EXPECT_NEAR(Dv.Rows()[nv - 1][h], tv, 0.3) << h;
}

TEST(HornSchunckMotion, ReducedPriorEqualsExpandedPrior) {
  // The coarse prior doubled into 2 x 2 blocks gives the same bytes as the coarse prior
  // with the reduced flag.
  for (long nv : {31L, 32L}) {
    const long nh = nv + 9;
    const iImageR I1 = NoisyTexture(nv, nh, 21);
    const iImageR I2 = Shifted(nv, nh, 0.8, -0.3);
    const iImageR PV = RandomImage(ReducedSize(nv, 1), ReducedSize(nh, 1), -1.5, 1.5, 22);
    const iImageR PH = RandomImage(ReducedSize(nv, 1), ReducedSize(nh, 1), -1.5, 1.5, 23);
    iImageR Ev(nv, nh, iClear::No), Eh(nv, nh, iClear::No);
    Ev.ExpandMotionHaarTo(PV, nv, nh);
    Eh.ExpandMotionHaarTo(PH, nv, nh);
    for (float relpos : {0.0f, 0.25f, 1.0f}) {
      SCOPED_TRACE(std::to_string(nv) + " " + std::to_string(relpos));
      Call call;
      call.relpos = relpos;
      call.blur = 3;
      iImageR Av = Ev, Ah = Eh, Bv = Ev, Bh = Eh;
      unsigned char firstA = 0, firstB = 0;
      const int16_t na = Solve(Av, Ah, firstA, PV, PH, true, I1, I2, call);
      const int16_t nb = Solve(Bv, Bh, firstB, Bv, Bh, false, I1, I2, call);
      EXPECT_EQ(na, nb);
      EXPECT_TRUE(SameBytes(Av, Bv));
      EXPECT_TRUE(SameBytes(Ah, Bh));
    }
  }
}

TEST(HornSchunckMotion, NearlyOnGridPositionsUseTheCornerImage) {
  // With a zero prior, relpos 0.0000005 behaves as 0 and 0.9999995 as 1.
  const long nv = 30, nh = 34;
  const iImageR I1 = NoisyTexture(nv, nh, 31);
  const iImageR I2 = Shifted(nv, nh, 0.4, 0.1);
  auto result = [&](float relpos, iImageR& Dv, iImageR& Dh) {
    Dv = iImageR(nv, nh, 0.0f);
    Dh = iImageR(nv, nh, 0.0f);
    unsigned char first = 0;
    Call call;
    call.relpos = relpos;
    return Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, call);
  };
  iImageR av, ah, bv, bh;
  EXPECT_EQ(result(0.0f, av, ah), result(0.0000005f, bv, bh));
  EXPECT_TRUE(SameBytes(av, bv) && SameBytes(ah, bh));
  EXPECT_EQ(result(1.0f, av, ah), result(0.9999995f, bv, bh));
  EXPECT_TRUE(SameBytes(av, bv) && SameBytes(ah, bh));
}

TEST(HornSchunckMotion, IterationLimits) {
  const iImageR I1 = NoisyTexture(40, 40, 41);
  const iImageR I2 = Shifted(40, 40, 0.5, 0.5);
  iImageR Dv(40, 40, 0.0f), Dh(40, 40, 0.0f);
  unsigned char first = 1;
  Call call;
  call.maxIter = 7;
  call.stop = 1e-9f;
  EXPECT_EQ(Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, call), 7);  // no test ends it
  first = 1;
  call.maxIter = 400;
  call.minIter = 6;
  call.stop = 1e9f;
  EXPECT_EQ(Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, call), 8);  // the first even U above minIter
  first = 1;
  call.minIter = 1;
  EXPECT_EQ(Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, call), 2);
}

// ---------------------------------------------------------------------------------------
// Blur ranges

TEST(HornSchunckBlur, FlatImagesGiveTheFullRange) {
  const iImageR I(20, 24, 100.0f);
  iImageR Dv(20, 24, 0.0f), Dh(20, 24, 0.0f);
  unsigned char first = 1;
  Call call;
  call.blur = 3;
  HornSchunckWork work;
  Solve(Dv, Dh, first, Dv, Dh, false, I, I, call, &work);
  ASSERT_EQ(work.m_mapV.Getnv(), 20);
  ASSERT_EQ(work.m_mapH.Getnh(), 24);
  for (size_t i = 0; i < work.m_mapV.Size(); ++i) {
    EXPECT_EQ(work.m_mapV.Data()[i], 3);
    EXPECT_EQ(work.m_mapH.Data()[i], 3);
  }
}

TEST(HornSchunckBlur, MapsFollowTheGradientsAndSmoothTheField) {
  const long nv = 40, nh = 48;
  const iImageR I1 = NoisyTexture(nv, nh, 51);
  const iImageR I2 = Shifted(nv, nh, 0.3, 0.3);
  HornSchunckWork work;
  Call call;
  call.blur = 5;
  iImageR Dv(nv, nh, 0.0f), Dh(nv, nh, 0.0f);
  unsigned char first = 1;
  Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, call, &work);
  // 0 at the strongest gradient of each direction, never above the range, and each map
  // changes by at most 1 between neighbours along its direction.
  int lowV = 255, lowH = 255, highV = 0, highH = 0;
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      const int mv = work.m_mapV.Rows()[v][h], mh = work.m_mapH.Rows()[v][h];
      lowV = std::min(lowV, mv);
      lowH = std::min(lowH, mh);
      highV = std::max(highV, mv);
      highH = std::max(highH, mh);
      if (v > 0) {
        EXPECT_LE(std::abs(mv - work.m_mapV.Rows()[v - 1][h]), 1);
      }
      if (h > 0) {
        EXPECT_LE(std::abs(mh - work.m_mapH.Rows()[v][h - 1]), 1);
      }
    }
  EXPECT_EQ(lowV, 0);
  EXPECT_EQ(lowH, 0);
  EXPECT_LE(highV, 5);
  EXPECT_LE(highH, 5);

  // Without blur ranges the same solve is followed by no smoothing: the results differ,
  // and the smoothed field is the unsmoothed one filtered with the maps.
  iImageR Uv(nv, nh, 0.0f), Uh(nv, nh, 0.0f);
  first = 1;
  call.blur = 0;
  Solve(Uv, Uh, first, Uv, Uh, false, I1, I2, call);
  EXPECT_FALSE(SameBytes(Uv, Dv));
  Uv.FiltLocal(work.m_mapV, work.m_mapH, false, 5);
  Uh.FiltLocal(work.m_mapV, work.m_mapH, false, 5);
  EXPECT_TRUE(SameBytes(Uv, Dv));
  EXPECT_TRUE(SameBytes(Uh, Dh));
}

// ---------------------------------------------------------------------------------------
// Boundary elements

TEST(HornSchunckNeigh, ConstructorChecksTheCount) {
  RealDat t1 = 0, t2 = 0, s[4] = {1, 2, 3, 4};
  RealDat* src[4] = {&s[0], &s[1], &s[2], &s[3]};
  auto make = [&](int n) { Neigh e(n, &t1, src, &t2, src); };
  for (int n : {0, -1, -128}) EXPECT_EQ(ThrownText([&] { make(n); }), Err("Neigh::Constructor", "n must be > 0"));
  for (int n : {5, 127, 300}) EXPECT_EQ(ThrownText([&] { make(n); }), Err("Neigh::Constructor", "n must be < 5"));
  for (int n = 1; n <= 4; ++n) {
    const Neigh e(n, &t1, src, &t2, src);
    EXPECT_EQ(e.count, n);
    EXPECT_EQ(e.weight, static_cast<RealDat>(1.0 / n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(e.sources1[i], src[i]);
  }
}

TEST(HornSchunckNeigh, RelaxMovesTowardsTheMean) {
  RealDat a[3] = {1.0f, 2.0f, 6.0f}, b[3] = {-3.0f, 0.0f, 0.0f};
  RealDat* sa[3] = {&a[0], &a[1], &a[2]};
  RealDat* sb[3] = {&b[0], &b[1], &b[2]};
  RealDat t1 = 10.0f, t2 = 10.0f;
  Neigh e(3, &t1, sa, &t2, sb);
  e.Relax(true, 1.75);  // omega times the mean, whatever the target held
  EXPECT_FLOAT_EQ(t1, 1.75f * 3.0f);
  EXPECT_FLOAT_EQ(t2, -1.75f);
  t1 = 1.0f;
  t2 = 0.0f;
  e.Relax(false, 1.75);  // t + omega (mean - t)
  EXPECT_FLOAT_EQ(t1, 1.0f + 1.75f * 2.0f);
  EXPECT_FLOAT_EQ(t2, -1.75f);
}

// Mask with margin (nv+2) x (nh+2) from rows of '#' (set) and '.' (unset) for the inner part.
iImageUC MaskWithMargin(const std::vector<std::string>& rows) {
  const long nv = static_cast<long>(rows.size()), nh = static_cast<long>(rows[0].size());
  iImageUC S(nv + 2, nh + 2, iClear::Yes);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) S.Rows()[v + 1][h + 1] = rows[v][h] == '#' ? 1 : 0;
  return S;
}

struct Entry {
  long v, h;
  std::vector<std::pair<long, long>> sources;
};

std::vector<Entry> Entries(const std::vector<Neigh>& list, RealDat* const* dV, RealDat* const* dH, long nh2) {
  std::vector<Entry> out;
  const RealDat* base = dV[0];
  for (const Neigh& e : list) {
    const long t = e.target1 - base;
    Entry x{t / nh2, t % nh2, {}};
    EXPECT_EQ(e.target2, &dH[x.v][x.h]);
    for (int i = 0; i < e.count; ++i) {
      const long s = e.sources1[i] - base;
      x.sources.push_back({s / nh2, s % nh2});
      EXPECT_EQ(e.sources2[i], &dH[s / nh2][s % nh2]);
    }
    out.push_back(x);
  }
  return out;
}

TEST(HornSchunckNeigh, BorderListOfABoxInTheMiddle) {
  // Inner 5 x 6; the set area is rows 2..4, columns 2..5 of the margin coordinates with a
  // hole at (3, 3). The box does not touch the edges, so no margin row or column gets
  // entries; the corners' diagonal inner neighbours are unset.
  const iImageUC S = MaskWithMargin({"......", ".####.", ".#.##.", ".####.", "......"});
  iImageR dV(7, 8, 9.0f), dH(7, 8, 9.0f);
  std::vector<Neigh> list;
  long vFirst, vLast, hFirst, hLast;
  S.GetBoundingBox(vFirst, vLast, hFirst, hLast);
  ASSERT_EQ(vFirst, 2);
  ASSERT_EQ(hLast, 5);
  createBorderArr(list, dV.Rows(), dH.Rows(), S.Rows(), 6, 7, vFirst, vLast + 1, hFirst, hLast + 1);
  const std::vector<Entry> got = Entries(list, dV.Rows(), dH.Rows(), 8);
  // Search area rows 1..5, columns 1..6, in raster order.
  const std::vector<Entry> want = {
      {1, 1, {{2, 2}}},                          // diagonal only
      {1, 2, {{2, 2}}},          {1, 3, {{2, 3}}}, {1, 4, {{2, 4}}}, {1, 5, {{2, 5}}},
      {1, 6, {{2, 5}}},                          // diagonal only
      {2, 1, {{2, 2}}},          {2, 6, {{2, 5}}},
      {3, 1, {{3, 2}}},
      {3, 3, {{3, 2}, {3, 4}, {2, 3}, {4, 3}}},  // left, right, above, below
      {3, 6, {{3, 5}}},
      {4, 1, {{4, 2}}},          {4, 6, {{4, 5}}},
      {5, 1, {{4, 2}}},          {5, 2, {{4, 2}}}, {5, 3, {{4, 3}}}, {5, 4, {{4, 4}}}, {5, 5, {{4, 5}}},
      {5, 6, {{4, 5}}},
  };
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].v, want[i].v) << i;
    EXPECT_EQ(got[i].h, want[i].h) << i;
    EXPECT_EQ(got[i].sources, want[i].sources) << i;
  }
  // Targets are zeroed, everything else untouched.
  for (const Entry& e : want) {
    EXPECT_EQ(dV.Rows()[e.v][e.h], 0.0f);
    EXPECT_EQ(dH.Rows()[e.v][e.h], 0.0f);
  }
  EXPECT_EQ(dV.Rows()[2][2], 9.0f);
  EXPECT_EQ(dV.Rows()[0][0], 9.0f);
}

TEST(HornSchunckNeigh, BorderListOfABoxAtTheEdges) {
  // The set area touches the top and left edges: margin row 0 and column 0 get entries;
  // (1, 2) is unset, so margin (0, 2) takes its valid neighbours (1, 1) and (1, 3).
  const iImageUC S = MaskWithMargin({"#.##", "####", "####", "...."});
  iImageR dV(6, 6, 1.0f), dH(6, 6, 1.0f);
  std::vector<Neigh> list;
  long vFirst, vLast, hFirst, hLast;
  S.GetBoundingBox(vFirst, vLast, hFirst, hLast);
  createBorderArr(list, dV.Rows(), dH.Rows(), S.Rows(), 5, 5, vFirst, vLast + 1, hFirst, hLast + 1);
  const std::vector<Entry> got = Entries(list, dV.Rows(), dH.Rows(), 6);
  const std::vector<Entry> want = {
      // margin row 0 over the search columns 1..4
      {0, 1, {{1, 1}}}, {0, 2, {{1, 1}, {1, 3}}}, {0, 3, {{1, 3}}}, {0, 4, {{1, 4}}},
      // the box ends at column 4 = nh: right margin column over the search rows 1..4
      {1, 5, {{1, 4}}}, {2, 5, {{2, 4}}}, {3, 5, {{3, 4}}}, {4, 5, {{3, 4}}},
      // margin column 0 over the search rows 1..4
      {1, 0, {{1, 1}}}, {2, 0, {{2, 1}}}, {3, 0, {{3, 1}}}, {4, 0, {{3, 1}}},
      // corners: only (0, 0) and (0, 5) have a valid diagonal neighbour
      {0, 0, {{1, 1}}}, {0, 5, {{1, 4}}},
      // inner unset positions
      {1, 2, {{1, 1}, {1, 3}, {2, 2}}},
      {4, 1, {{3, 1}}}, {4, 2, {{3, 2}}}, {4, 3, {{3, 3}}}, {4, 4, {{3, 4}}},
  };
  ASSERT_EQ(got.size(), want.size());
  // The margin columns come after the margin rows; compare as sets of entries per target.
  for (const Entry& w : want) {
    auto it = std::find_if(got.begin(), got.end(), [&](const Entry& g) { return g.v == w.v && g.h == w.h; });
    ASSERT_NE(it, got.end()) << w.v << "," << w.h;
    EXPECT_EQ(it->sources, w.sources) << w.v << "," << w.h;
  }
}

// ---------------------------------------------------------------------------------------
// Scalar, packed and threaded forms give the same bytes

struct SizeCase {
  long nv, nh;
};
// The wide ones give the wavefront several lanes.
const SizeCase kSizes[] = {{4, 4},    {5, 7},     {9, 13},   {17, 33},  {33, 31},
                           {40, 70},  {97, 129},  {130, 181}, {67, 300}, {41, 1001}};

TEST(HornSchunckIdentity, SweepKernelsMatch) {
  PathGuard guard;
  for (const SizeCase& c : kSizes) {
    for (int variant = 0; variant < 4; ++variant) {
      const bool firstSweep = variant & 1;
      const bool masked = variant & 2;
      SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh) + " variant " + std::to_string(variant));
      const iImageR CV = RandomImage(c.nv + 2, c.nh + 2, -1, 1, 1);
      const iImageR CH = RandomImage(c.nv + 2, c.nh + 2, -1, 1, 2);
      const iImageR CT = RandomImage(c.nv + 2, c.nh + 2, -50, 50, 3);
      const iImageR V0 = RandomImage(c.nv + 2, c.nh + 2, -2, 2, 4);
      const iImageR H0 = RandomImage(c.nv + 2, c.nh + 2, -2, 2, 5);
      iImageUC M(c.nv + 2, c.nh + 2, iClear::No);
      std::mt19937 gen(6);
      for (size_t i = 0; i < M.Size(); ++i) M.Data()[i] = (gen() % 5) != 0;
      auto sweep = [&](int threads, bool scalar, iImageR& V, iImageR& H) {
        V = V0;
        H = H0;
        SetParallelThreadCount(threads);
        // The sub-rectangle leaves some rows and columns out in the masked variant.
        HSSweepArgs a{V.Rows(), H.Rows(), CV.Rows(), CH.Rows(), CT.Rows(), masked ? M.Rows() : nullptr,
                      1, c.nv + 1, 1, c.nh + 1};
        if (masked && c.nv > 6) {
          a.r0 = 2;
          a.c0 = 3;
          a.r1 = c.nv;
        }
        std::vector<std::atomic<long>> progress(static_cast<size_t>(HSProgressCount(c.nv)));
        for (int rep = 0; rep < 3; ++rep) {
          if (scalar)
            HSSweepScalar(a, firstSweep && rep == 0);
          else
            HSSweepWavefront(a, firstSweep && rep == 0, progress.data());
        }
      };
      iImageR Vs, Hs, V1, H1, Vn, Hn;
      sweep(1, true, Vs, Hs);
      sweep(1, false, V1, H1);
      sweep(8, false, Vn, Hn);
      EXPECT_TRUE(SameBytes(Vs, V1) && SameBytes(Hs, H1));
      EXPECT_TRUE(SameBytes(Vs, Vn) && SameBytes(Hs, Hn));
    }
  }
}

TEST(HornSchunckIdentity, CoefficientKernelsMatch) {
  for (long n : {0L, 1L, 2L, 3L, 17L, 128L}) {
    std::vector<std::vector<double>> arrays(8);
    std::mt19937 gen(static_cast<unsigned>(n) + 7);
    std::uniform_real_distribution<double> dist(0.0, 255.0);
    for (auto& a : arrays) {
      a.resize(static_cast<size_t>(n) + 1);
      for (double& x : a) x = dist(gen);
    }
    const double* A[4] = {arrays[0].data(), arrays[1].data(), arrays[2].data(), arrays[3].data()};
    const double* B[4] = {arrays[4].data(), arrays[5].data(), arrays[6].data(), arrays[7].data()};
    std::vector<RealDat> s(3 * (n + 1), 9.0f), p(3 * (n + 1), 9.0f);
    HSCoeffRowScalar(A, B, n, 625.0, s.data(), s.data() + n + 1, s.data() + 2 * (n + 1));
    HSCoeffRowSSE2(A, B, n, 625.0, p.data(), p.data() + n + 1, p.data() + 2 * (n + 1));
    EXPECT_EQ(0, std::memcmp(s.data(), p.data(), s.size() * sizeof(RealDat))) << n;
  }
}

TEST(HornSchunckIdentity, SolverGivesTheSameBytesOnEveryPath) {
  PathGuard guard;
  for (const SizeCase& c : kSizes) {
    const iImageR I1 = NoisyTexture(c.nv, c.nh, 61);
    const iImageR I2 = RandomImage(c.nv, c.nh, 0, 255, 62);
    const iImageR PV = RandomImage(ReducedSize(c.nv, 1), ReducedSize(c.nh, 1), -1.2, 1.2, 63);
    const iImageR PH = RandomImage(ReducedSize(c.nv, 1), ReducedSize(c.nh, 1), -1.2, 1.2, 64);
    iImageR Ev(c.nv, c.nh, iClear::No), Eh(c.nv, c.nh, iClear::No);
    Ev.ExpandMotionHaarTo(PV, c.nv, c.nh);
    Eh.ExpandMotionHaarTo(PH, c.nv, c.nh);
    // No prior; an expanded prior at relpos 0 and 0.5 (masked near the edges); a reduced prior.
    for (int mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh) + " mode " + std::to_string(mode));
      auto solve = [&](int threads, bool scalar, iImageR& Dv, iImageR& Dh) {
        SetParallelThreadCount(threads);
        scalar ? SetKernelPath(KernelPath::Scalar) : ResetKernelPath();
        Dv = Ev;
        Dh = Eh;
        unsigned char first = mode == 0;
        Call call;
        call.relpos = mode == 2 ? 0.5f : 0.0f;
        call.blur = (c.nv + c.nh) % 2 ? 3 : -1;
        call.maxIter = 30;
        call.stop = 0.001f;
        return Solve(Dv, Dh, first, mode == 3 ? PV : Dv, mode == 3 ? PH : Dh, mode == 3, I1, I2, call);
      };
      iImageR sv, sh, av, ah, bv, bh, cv, ch;
      const int16_t ns = solve(1, true, sv, sh);
      const int16_t na = solve(1, false, av, ah);
      const int16_t nb = solve(0, false, bv, bh);
      const int16_t nc = solve(3, false, cv, ch);
      EXPECT_EQ(ns, na);
      EXPECT_EQ(ns, nb);
      EXPECT_EQ(ns, nc);
      EXPECT_TRUE(SameBytes(sv, av) && SameBytes(sh, ah));
      EXPECT_TRUE(SameBytes(sv, bv) && SameBytes(sh, bh));
      EXPECT_TRUE(SameBytes(sv, cv) && SameBytes(sh, ch));
    }
  }
}

TEST(HornSchunckIdentity, ReusedStorageGivesTheSameResult) {
  // A caller's workspace, the thread's cache and a workspace used for another size first
  // all give the same bytes.
  const iImageR I1 = NoisyTexture(45, 61, 71);
  const iImageR I2 = Shifted(45, 61, 0.7, -0.2);
  auto solve = [&](HornSchunckWork* work, iImageR& Dv, iImageR& Dh) {
    Dv = iImageR(45, 61, 1.0f);
    Dh = iImageR(45, 61, -1.0f);
    unsigned char first = 0;
    return Solve(Dv, Dh, first, Dv, Dh, false, I1, I2, Call{}, work);
  };
  iImageR av, ah, bv, bh, cv, ch;
  const int16_t na = solve(nullptr, av, ah);
  HornSchunckWork work;
  const iImageR other = NoisyTexture(20, 30, 72);
  iImageR ov(20, 30, 0.0f), oh(20, 30, 0.0f);
  unsigned char first = 1;
  Solve(ov, oh, first, ov, oh, false, other, other, Call{}, &work);
  const int16_t nb = solve(&work, bv, bh);
  const int16_t nc = solve(&work, cv, ch);
  EXPECT_EQ(na, nb);
  EXPECT_EQ(na, nc);
  EXPECT_TRUE(SameBytes(av, bv) && SameBytes(ah, bh));
  EXPECT_TRUE(SameBytes(av, cv) && SameBytes(ah, ch));
  FreeHornSchunckCache();
  iImageR dv, dh;
  EXPECT_EQ(solve(nullptr, dv, dh), na);
  EXPECT_TRUE(SameBytes(av, dv) && SameBytes(ah, dh));
}

}  // namespace

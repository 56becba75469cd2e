// Forward splat of the YUV 4:2:0 image (TrueMoveRegionNoF): zero motion at both field sizes and
// the fraction tolerance, half-pixel shifts and the edges, the fraction array's hand-over, the
// checks, and the result for every thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "YuvTestSupport.h"
#include "iImageR.h"
#include "iImgArrI.h"
#include "iImgArrR.h"
#include "iYUV420.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Motion;
using motiontest::RandomMotion;
using testsupport::Err;
using testsupport::kThreadCounts;
using testsupport::SameBits;
using testsupport::Samples;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;
using yuvtest::RandomYUV;

struct Splat {
  iYUV420 out;
  iImgArrR frac;
  Splat(const iYUV420& src, const Motion& m, long nv, long nh, RealDat tol, bool normalise) {
    out.TrueMoveRegionNoF(frac, src, m.DV, m.DH, nv, nh, tol, normalise);
  }
};

bool All(const iRealField& f, RealDat value) {
  for (RealDat x : Samples(f))
    if (x != value) return false;
  return true;
}

TEST(YuvSplat, ZeroMotionAndTheFractionTolerance) {
  const iYUV420 src = RandomYUV(6, 8, 1);
  struct Case {
    bool half;
    RealDat tol;
    bool reproduces;  // the output is the source, every fraction 1
  };
  const Case cases[] = {{false, 0.5f, true}, {false, 1.0f, false}, {true, 0.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.half);
    SCOPED_TRACE(c.tol);
    const Splat s(src, c.half ? Motion(3, 4) : Motion(6, 8), 6, 8, c.tol, true);
    ASSERT_EQ(s.frac.GetLength(), 2);
    if (c.reproduces) {
      EXPECT_TRUE(SameBits(s.out.GetY(), src.GetY()));
      EXPECT_TRUE(All(*s.frac(0), 1));
      if (!c.half) {
        EXPECT_TRUE(SameBits(s.out.GetU(), src.GetU()));
        EXPECT_TRUE(SameBits(s.out.GetV(), src.GetV()));
        EXPECT_TRUE(All(*s.frac(1), 1));
      }
    } else {
      // Every weight is exactly 1 and none is greater: nothing lands.
      EXPECT_TRUE(All(s.out.GetY(), 0));
      EXPECT_TRUE(All(s.out.GetU(), 0));
      EXPECT_TRUE(All(*s.frac(0), 0));
      EXPECT_TRUE(All(*s.frac(1), 0));
    }
  }
  // Half-size fields with the tolerance 1: only the never-tested centre of each block lands,
  // the block's bottom-right pixel with its own value.
  const Splat s(src, Motion(3, 4), 6, 8, 1.0f, false);
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 8; ++h) {
      const bool centre = v % 2 == 1 && h % 2 == 1;
      EXPECT_EQ(s.frac(0)->Rows()[v][h], centre ? 1.0f : 0.0f);
      EXPECT_EQ(s.out.GetY().Rows()[v][h], centre ? src.GetY().Rows()[v][h] : 0.0f);
    }
}

TEST(YuvSplat, HalfPixelShiftMixesTheBlockAboveLeft) {
  const iYUV420 src = RandomYUV(6, 8, 2);
  const Splat s(src, Motion(6, 8, 0.5f, 0.5f), 6, 8, 0, true);
  const RealDat* const* y = src.GetY().Rows();
  for (long v = 1; v < 6; ++v)
    for (long h = 1; h < 8; ++h) {
      EXPECT_FLOAT_EQ(s.frac(0)->Rows()[v][h], 1.0f);
      const double mean = (double(y[v - 1][h - 1]) + y[v - 1][h] + y[v][h - 1] + y[v][h]) / 4;
      EXPECT_NEAR(s.out.GetY().Rows()[v][h], mean, 1e-3) << v << "," << h;
    }
  EXPECT_FLOAT_EQ(s.frac(0)->Rows()[0][0], 0.25f);
  EXPECT_FLOAT_EQ(s.frac(0)->Rows()[0][3], 0.5f);
  // The chroma moves by a quarter chroma pixel: weights 9/16, 3/16, 3/16, 1/16.
  EXPECT_FLOAT_EQ(s.frac(1)->Rows()[0][0], 0.5625f);
  EXPECT_FLOAT_EQ(s.frac(1)->Rows()[2][3], 1.0f);
}

TEST(YuvSplat, EdgesKeepThePartsInside) {
  const iYUV420 src = RandomYUV(6, 8, 3);
  // A quarter row up: the last row receives only its own source row's 0.75.
  const Splat up(src, Motion(6, 8, -0.25f, 0), 6, 8, 0, false);
  EXPECT_FLOAT_EQ(up.frac(0)->Rows()[0][2], 1.0f);
  EXPECT_FLOAT_EQ(up.frac(0)->Rows()[5][2], 0.75f);
  EXPECT_FLOAT_EQ(up.out.GetY().Rows()[5][2], 0.75f * src.GetY().Rows()[5][2]);
  // Vectors to the last row plus one, or more than a pixel above the first, land nowhere.
  Motion far(6, 8);
  for (long h = 0; h < 8; ++h) {
    far.Set(0, h, 6.0f, 0);
    far.Set(1, h, -2.01f, 0);
  }
  far.Set(2, 0, std::numeric_limits<RealDat>::quiet_NaN(), 0);
  const Splat gone(src, far, 6, 8, 0, false);
  double total = 0;
  for (RealDat f : Samples(*gone.frac(0))) total += f;
  EXPECT_NEAR(total, 48 - 17, 1e-4);
  // Blocks: more than two pixels above the first row land nowhere.
  const Splat blocks(src, Motion(3, 4, -2.01f, 0), 6, 8, 0, false);
  total = 0;
  for (RealDat f : Samples(*blocks.frac(0))) total += f;
  EXPECT_NEAR(total, 4 * (2 * 1.99) + 16, 1e-3);  // block rows 0 none, 1 its rows 0 and 1, 2 all
}

TEST(YuvSplat, EmptySourceAndTheFractionArrayHandover) {
  const iYUV420 empty;
  const Motion none(0, 0);
  iYUV420 out(2, 2, iClear::No);
  iImgArr* frac = nullptr;
  out.TrueMoveRegionNoF(&frac, &empty, none.DV, none.DH, 4, 6, 0, true);
  iImgArrR* real = dynamic_cast<iImgArrR*>(frac);
  ASSERT_NE(real, nullptr);
  ASSERT_EQ(real->GetLength(), 2);
  EXPECT_EQ(real->Getnv(0), 4);
  EXPECT_EQ(real->Getnh(1), 3);
  EXPECT_TRUE(All(out.GetY(), 0));
  EXPECT_TRUE(All(*(*real)(1), 0));
  delete frac;
  // An array of another class is replaced; a refused call hands the caller's array back.
  frac = new iImgArrI();
  const iYUV420 src = RandomYUV(4, 4, 1);
  const Motion zero(4, 4);
  out.TrueMoveRegionNoF(&frac, &src, zero.DV, zero.DH, 4, 4, 0, true);
  ASSERT_NE(dynamic_cast<iImgArrR*>(frac), nullptr);
  iImgArr* held = frac;
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, zero.DV, zero.DH, 3, 4, 0, true); }),
            Err("iYUV420::TrueMoveRegionNoF", "Output (3,4) size must be devisble by two"));
  EXPECT_EQ(frac, held);
  delete frac;
}

TEST(YuvSplat, Checks) {
  const iYUV420 src = RandomYUV(8, 8, 1);
  iYUV420 out;
  iImgArrR frac;
  const Motion full(8, 8), quarter(2, 2), eighth(1, 1);
  const iRealField other(8, 4, iClear::Yes);
  const char* where = "iYUV420::TrueMoveRegionNoF";
  struct Case {
    std::string expected;
    std::function<void()> call;
  };
  const Case cases[] = {
      {Err(where, "Size of motion images differ"),
       [&] { out.TrueMoveRegionNoF(frac, src, full.DV, other, 8, 8, 0, true); }},
      {Err(where, "Output (-2,8) size must be >= 0"),
       [&] { out.TrueMoveRegionNoF(frac, src, full.DV, full.DH, -2, 8, 0, true); }},
      {Err(where, "Output (8,5) size must be devisble by two"),
       [&] { out.TrueMoveRegionNoF(frac, src, full.DV, full.DH, 8, 5, 0, true); }},
      {Err(where, "FracTolerance (nan) must be >= 0."),
       [&] {
         out.TrueMoveRegionNoF(frac, src, full.DV, full.DH, 8, 8, std::numeric_limits<RealDat>::quiet_NaN(),
                               true);
       }},
      {Err(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)"),
       [&] { out.TrueMoveRegionNoF(frac, src, quarter.DV, quarter.DH, 8, 8, 0, true); }},
      {Err(where, "Not supported reduce factor (3) of motion fields"),
       [&] { out.TrueMoveRegionNoF(frac, src, eighth.DV, eighth.DH, 8, 8, 0, true); }},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), c.expected);
}

TEST(YuvSplat, ThreadCountsGiveTheSameBytes) {
  const iYUV420 src = RandomYUV(70, 40, 6);
  for (const bool half : {false, true}) {
    const Motion m = half ? RandomMotion(35, 20, 6.0, 2) : RandomMotion(70, 40, 6.0, 2);
    std::unique_ptr<Splat> reference;
    {
      ThreadCountGuard one(1);
      reference.reset(new Splat(src, m, 70, 40, 0.01f, true));
    }
    for (const int threads : kThreadCounts) {
      ThreadCountGuard guard(threads);
      const Splat s(src, m, 70, 40, 0.01f, true);
      EXPECT_TRUE(yuvtest::SameBits(s.out, reference->out)) << threads;
      EXPECT_TRUE(SameBits(*s.frac(0), *reference->frac(0)));
      EXPECT_TRUE(SameBits(*s.frac(1), *reference->frac(1)));
    }
  }
}

}  // namespace

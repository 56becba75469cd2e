/*
 * Tests for the iEstMovInter motion estimator, run on flat frames and on frames rendered from one
 * synthetic texture with a known camera motion. The tests cover level counts, the quality-mode
 * tables and flags, error messages, accuracy against the true pan, zoom and rotation, the grid the
 * motion field is delivered on, pyramid reuse, bit-exact determinism across thread counts,
 * black-border cropping and still-area masks. EstimatePair wraps estMotion into an Estimate, and
 * Pan, Zoom and RotationDeg read the recovered similarity matrix. The state getters read 0 after
 * freeing, 1 after invalidation or nextPair, and 2 after an estimation.
 */
#include "iEstMovInter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "LibUtil.h"
#include "Parallel.h"
#include "SyntheticScene.h"
#include "TestSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

/// Result of one estMotion.
struct Estimate {
  // Each estimate starts as a similarity transform; Pan reads its column 2, while Zoom and
  // RotationDeg read its column 0.
  iGlobalTrafo T{iTrafoType::kSimilarity};
  // Vertical component of the motion field; its size is the grid of the output level, not
  // necessarily the frame size.
  iImageR Dv;
  iImageR Dh;
  // Return value of estMotion; the tests expect 0 on empty or tiny frames and more than 0 on
  // textured ones.
  long iterations = 0;
};

// relpos 0 and reduce 2 are the defaults most tests use; each call fills a new Estimate, so
// nothing carries over from an earlier result.
Estimate EstimatePair(iEstMovInter& est, const iImageR& I1, const iImageR& I2, float relpos = 0.0f, int8_t reduce = 2) {
  Estimate e;
  e.iterations = est.estMotion(e.Dv, e.Dh, e.T, I1, I2, relpos, reduce);
  return e;
}

// Row 0 of column 2 is the vertical pan and row 1 the horizontal one, compared against Motion::tv
// and Motion::th.
double Pan(const iGlobalTrafo& T, int axis) { return T.GetElement(axis, 2); }
// Treats column 0 as zoom times (cos, sin) of the rotation, so its length is the zoom; e.g. (1.0,
// 0.0175) gives about 1.00015.
double Zoom(const iGlobalTrafo& T) { return std::hypot(T.GetElement(0, 0), T.GetElement(1, 0)); }
// Angle of that same column; e.g. (0.99978, 0.02094) gives about 1.2 degrees.
double RotationDeg(const iGlobalTrafo& T) {
  return std::atan2(T.GetElement(1, 0), T.GetElement(0, 0)) * 180.0 / synth::kPi;
}

/// True when both results agree to the last bit.
void ExpectSameResult(const Estimate& a, const Estimate& b) {
  // EXPECT_EQ on the doubles means no tolerance at all: reused pyramids, other thread counts and
  // restarts must match to the bit.
  for (long v = 0; v < 3; ++v)
    for (long h = 0; h < 3; ++h) EXPECT_EQ(a.T.GetElement(v, h), b.T.GetElement(v, h)) << v << "," << h;
  // Sizes are asserted first, because the memcmp below takes its length from a alone and would
  // read past a smaller b.
  ASSERT_EQ(a.Dv.Getnv(), b.Dv.Getnv());
  ASSERT_EQ(a.Dv.Getnh(), b.Dv.Getnh());
  ASSERT_EQ(a.Dh.Getnv(), b.Dh.Getnv());
  ASSERT_EQ(a.Dh.Getnh(), b.Dh.Getnh());
  // memcmp compares raw bits, so even +0 against -0 counts as a difference.
  EXPECT_EQ(0, std::memcmp(a.Dv.Data(), b.Dv.Data(), a.Dv.Size() * sizeof(RealDat)));
  EXPECT_EQ(0, std::memcmp(a.Dh.Data(), b.Dh.Data(), a.Dh.Size() * sizeof(RealDat)));
  EXPECT_EQ(a.iterations, b.iterations);
}

// Uniform frame; level and table tests only need its size, and the value gives the estimator no
// structure to follow.
iImageR Flat(long nv, long nh, RealDat value) { return iImageR(nv, nh, value); }

/// Textured frame after the camera motion m, from the shared texture.
iImageR Frame(long nv, long nh, const synth::Motion& m, uint32_t noiseSeed) {
  // Built once with a fixed seed, so every Frame in the process samples the same scene and only
  // the motion and noise seed differ; the 2.0 matches the noise sigma the tolerances assume.
  static const synth::Texture tex(4242);
  return synth::RenderFrame(tex, nv, nh, m, 2.0, noiseSeed);
}

// Translation only; every other field keeps its synth::Motion default, the same default the tests
// use as the identity frame.
synth::Motion Shift(double tv, double th) {
  synth::Motion m;
  m.tv = tv;
  m.th = th;
  return m;
}

synth::Motion Similarity(double tv, double th, double zoom, double rotDeg) {
  synth::Motion m = Shift(tv, th);
  m.zoom = zoom;
  m.rotDeg = rotDeg;
  return m;
}

/// Black bars of the given height at the top and bottom (the picture between them).
void Letterbox(iImageR& I, long bar) {
  // Top bar rows 0 to bar-1; with nv 240 and bar 24 the bottom call below clears rows 216 to 239,
  // which the letterbox test checks at both edges.
  I.SetSubField(0, 0, bar, I.Getnh(), RealDat(0));
  I.SetSubField(I.Getnv() - bar, 0, bar, I.Getnh(), RealDat(0));
}

// Tolerances of the recovered motion against the truth at 320 x 240 with noise sigma 2; the
// estimates measured lie well inside them (pan below 0.12 px, zoom below 0.001, rotation
// below 0.04 degrees in every mode).
constexpr double kPanTol = 0.25;
// Zoom is a ratio, so 0.002 allows 1.013 to 1.017 for a true 1.015.
constexpr double kZoomTol = 0.002;
constexpr double kRotTolDeg = 0.1;

// ---------------------------------------------------------------------------------------
// Levels and the quality modes' tables

struct LevelCase {
  long nv, nh;
  long levels;
};

// The table fits halving the shorter side until it drops below 4, where the number of steps is the
// level count; e.g. 240 gives 120, 60, 30, 15, 7 and then 3, so 6 levels, and 7 gives 3 at once,
// so 1.
TEST(EstMovInterLevels, LevelCountFollowsTheShorterSide) {
  const LevelCase cases[] = {
      {576, 720, 8}, {720, 576, 8}, {288, 360, 7}, {240, 320, 6}, {120, 160, 5},
      {16, 200, 3},  {8, 8, 2},     {7, 100, 1},   {6, 50, 1},    {1, 1, 1},
  };
  for (const LevelCase& c : cases) {
    // Arguments are the algorithm id (only 0 accepted), 1 for direct mode (0 is rejected by
    // estMotion) and the quality id; the level count stays 0 until the first estMotion sees a
    // frame.
    iEstMovInter est(0, 1, 7);
    EXPECT_EQ(0, est.getLevels());
    const iImageR I = Flat(c.nv, c.nh, 100.0f);
    EstimatePair(est, I, I);
    EXPECT_EQ(c.levels, est.getLevels()) << c.nv << " x " << c.nh;
    // Both per-level tables are sized by the level count of that frame.
    EXPECT_EQ(c.levels, est.getLevelActive().GetLength());
    EXPECT_EQ(c.levels, est.getMaxBlurRange().GetLength());
  }
}

TEST(EstMovInterLevels, TenLevelsAtMost) {
  // 1024 halves below 4 at the 9th step, 2048 at the 10th; 4096 never does and keeps 10.
  const LevelCase cases[] = {{1024, 1100, 9}, {2047, 2047, 9}, {2048, 2048, 10}, {4096, 4096, 10}};
  for (const LevelCase& c : cases) {
    iEstMovInter est(0, 1, 7);
    const iImageR I = Flat(c.nv, c.nh, 50.0f);
    EstimatePair(est, I, I);
    EXPECT_EQ(c.levels, est.getLevels()) << c.nv << " x " << c.nh;
  }
}
struct QualityCase {
  int quality;
  long nv, nh;
  const char* active;  // one digit per level, finest first
  bool blur, still, borders;
};

// The table shows the pattern: quality 3 and 4 skip the two finest of 8 levels, quality 7 the
// three finest, fewer on smaller frames, and a single level always stays active. Blur ranges are
// used only by 5 and 6, still areas only by 4 and 6, and border detection only by 6.
TEST(EstMovInterQuality, SkippedLevelsAndFlags) {
  const QualityCase cases[] = {
      {3, 576, 720, "00111111", false, false, false}, {4, 576, 720, "00111111", false, true, false},
      {5, 576, 720, "11111111", true, false, false},  {6, 576, 720, "11111111", true, true, true},
      {7, 576, 720, "00011111", false, false, false}, {3, 288, 360, "0111111", false, false, false},
      {7, 288, 360, "0011111", false, false, false},  {3, 16, 200, "011", false, false, false},
      {7, 16, 200, "001", false, false, false},       {7, 8, 8, "01", false, false, false},
      {3, 6, 50, "1", false, false, false},           {7, 6, 50, "1", false, false, false},
      {5, 6, 50, "1", true, false, false},
  };
  for (const QualityCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "quality " << c.quality << ", " << c.nv << " x " << c.nh);
    iEstMovInter est(0, 1, c.quality);
    const iImageR I = Flat(c.nv, c.nh, 128.0f);
    EstimatePair(est, I, I);
    const long L = est.getLevels();
    ASSERT_EQ(static_cast<long>(std::strlen(c.active)), L);
    // Turns the digit character into 0 or 1 to compare with the active flag of level i.
    for (long i = 0; i < L; ++i) EXPECT_EQ(c.active[i] - '0', est.getLevelActive().GetElement(i)) << "level " << i;
    EXPECT_EQ(c.blur, est.usesBlurRange());
    EXPECT_EQ(c.still, est.usesStillArea());
    EXPECT_EQ(c.borders, est.detectsBorders());
    EXPECT_EQ(c.quality, est.getQualityId());
  }
}

TEST(EstMovInterQuality, LevelTablesFromTheFirstActiveLevel) {
  // 576 x 720 has 8 levels; quality 3 starts at level 2.
  iEstMovInter est(0, 1, 3);
  const iImageR I = Flat(576, 720, 128.0f);
  EstimatePair(est, I, I);
  ASSERT_EQ(8, est.getLevels());
  // The first active level anchors the per-level tables: index k counts from it, not from level 0.
  const long f = est.getLevelActive().FirstNonZero();
  ASSERT_EQ(2, f);
  const long blur[] = {3, 4, 5, 6, 6, 6};
  const double stops[] = {0.1, 0.09, 0.08, 0.07, 0.06, 0.06};
  for (long j = f; j < 8; ++j) {
    const long k = j - f;
    const iEstMovInter::LevelParams& p = est.getLevelParams(j);
    EXPECT_EQ(blur[k], est.getMaxBlurRange().GetElement(j)) << j;
    // maxIter grows by 100 per active level, so level 7 gets 600 with the start at 2, and 800
    // under quality 5 where k reaches 7.
    EXPECT_EQ(100 * (k + 1), p.maxIter) << j;
    EXPECT_EQ(1, p.minIter);
    EXPECT_FLOAT_EQ(25.0f, p.alpha);
    EXPECT_FLOAT_EQ(static_cast<float>(stops[k]), p.stop) << j;
    // The still thresholds follow the absolute level j rather than k: level 2 gives 2.5*5/8 =
    // 1.5625 and level 7 gives 0.
    EXPECT_FLOAT_EQ(static_cast<float>(2.5 * (7 - j) / 8.0), p.stillThreshold1) << j;
    EXPECT_FLOAT_EQ(4.0f * p.stillThreshold1, p.stillThreshold2) << j;
  }

  // Quality 5 uses every level; a single level gets only the first blur range.
  est.setQualityMode(5);
  EXPECT_EQ(0, est.getLevelActive().FirstNonZero());
  EXPECT_EQ(3, est.getMaxBlurRange().GetElement(0));
  EXPECT_EQ(4, est.getMaxBlurRange().GetElement(1));
  EXPECT_EQ(5, est.getMaxBlurRange().GetElement(2));
  EXPECT_EQ(800, est.getLevelParams(7).maxIter);
  EXPECT_FLOAT_EQ(0.06f, est.getLevelParams(7).stop);
  // With a single level, only the first entry of each table is used: blur 3 and 100 iterations.
  iEstMovInter one(0, 1, 5);
  const iImageR S = Flat(6, 50, 10.0f);
  EstimatePair(one, S, S);
  EXPECT_EQ(3, one.getMaxBlurRange().GetElement(0));
  EXPECT_EQ(100, one.getLevelParams(0).maxIter);
}

// State 2 for the images and the still masks is what an estimation leaves behind under quality 4.
TEST(EstMovInterQuality, ChangeOfIdReappliesTablesAndMarksPyramidsStale) {
  iEstMovInter est(0, 1, 4);
  const iImageR A = Frame(120, 160, synth::Motion(), 1);
  const iImageR B = Frame(120, 160, Shift(1.0, 2.0), 2);
  EstimatePair(est, A, B);
  EXPECT_EQ(2, est.getStateImg1());
  EXPECT_EQ(2, est.getStateImg2());
  EXPECT_EQ(2, est.getStateStill());

  est.setQualityMode(4);  // the same id: nothing happens
  EXPECT_EQ(2, est.getStateImg1());
  EXPECT_EQ(2, est.getStateStill());

  est.setQualityMode(3);  // no still areas: their masks go, the pyramids become stale
  EXPECT_EQ(1, est.getStateImg1());
  EXPECT_EQ(1, est.getStateImg2());
  EXPECT_EQ(0, est.getStateStill());
  EXPECT_FALSE(est.usesStillArea());
  // The tables stay set after the switch; only the pyramids lose their current state.
  EXPECT_TRUE(est.areParamsSet());
}

// ---------------------------------------------------------------------------------------
// Messages and failures

TEST(EstMovInterErrors, Messages) {
  // An unknown algorithm id is rejected at construction and again by setAlgorithm, both with the
  // same message.
  EXPECT_EQ(Err("Enum2String", "Unknown EstMovAlgId"), ThrownText([] { iEstMovInter est(1, 1, 3); }));
  EXPECT_EQ(Err("Enum2String", "Unknown EstMovAlgId"), ThrownText([] {
              iEstMovInter est(0, 1, 3);
              est.setAlgorithm(-1);
            }));

  const iImageR I = Flat(40, 60, 90.0f);
  {
    iEstMovInter est(0, 0, 3);
    EXPECT_EQ(Err("iEstMovInter::estMotion", "Instance is not in direct mode"),
              ThrownText([&] { EstimatePair(est, I, I); }));
  }
  // Unknown quality ids pass the constructor; the first estimation runs setQualityMode, which
  // throws and leaves the parameters unset.
  for (int bad : {8, 2, 100}) {
    // An unknown id is accepted at construction and reported at the first estimation.
    iEstMovInter est(0, 1, bad);
    EXPECT_EQ(bad, est.getQualityId());
    EXPECT_EQ(Err("iEstMovInter::setQualityMode", "unknown quality ID " + std::to_string(bad)),
              ThrownText([&] { EstimatePair(est, I, I); }));
    EXPECT_FALSE(est.areParamsSet());
  }
}

// The check comes before any state changes: after each rejection the parameters are still set and
// both pyramids are still at state 2.
TEST(EstMovInterErrors, RelativePositionOutsideTheRangeLeavesTheEstimatorAsItWas) {
  const iImageR A = Frame(60, 80, synth::Motion(), 1);
  const iImageR B = Frame(60, 80, Shift(0.5, 0.5), 2);
  iEstMovInter est(0, 1, 3);
  EstimatePair(est, A, B);
  const struct {
    float relpos;
    const char* text;
  } cases[] = {{-0.0001f, "-0.0001"}, {1.0001f, "1.0001"}, {std::numeric_limits<float>::quiet_NaN(), "nan"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Err("iEstMovInter::estMotion",
                  std::string("Relative position (") + c.text + ") must be in [0;1]"),
              ThrownText([&] { EstimatePair(est, A, B, c.relpos); }));
    EXPECT_TRUE(est.areParamsSet());
    EXPECT_EQ(2, est.getStateImg1());
    EXPECT_EQ(2, est.getStateImg2());
  }
  // The ends of the range are accepted.
  EstimatePair(est, A, B, 0.0f);
  EstimatePair(est, A, B, 1.0f);
}

// A size mismatch found in estMotionPre frees the parameters, pyramids and level images, so
// getImgLevel returns null.
TEST(EstMovInterErrors, FailureInsideAnEstimationFreesEverything) {
  const iImageR A = Frame(60, 80, synth::Motion(), 1);
  const iImageR B = Frame(60, 80, Shift(0.5, 0.5), 2);
  // One column narrower than A and B, which is enough to trigger the mismatch.
  const iImageR small = Frame(60, 79, synth::Motion(), 3);
  iEstMovInter est(0, 1, 5);
  const Estimate before = EstimatePair(est, A, B);
  EXPECT_EQ(Err("iEstMovInter::estMotionPre", "Images must have same size"),
            ThrownText([&] { EstimatePair(est, A, small); }));
  EXPECT_FALSE(est.areParamsSet());
  EXPECT_FALSE(est.areMotionPyramidsBuilt());
  EXPECT_EQ(0, est.getStateImg1());
  EXPECT_EQ(0, est.getStateImg2());
  EXPECT_EQ(nullptr, est.getImgLevel(1, 1));
  // And it starts again from scratch with the same result.
  ExpectSameResult(before, EstimatePair(est, A, B));
}

// A rejected id is reported on each call and leaves quality 7 and the current pyramids untouched.
TEST(EstMovInterErrors, RejectedQualityIdKeepsTheTablesInForce) {
  const iImageR A = Frame(60, 80, synth::Motion(), 1);
  const iImageR B = Frame(60, 80, Shift(0.5, 0.5), 2);
  iEstMovInter est(0, 1, 7);
  const Estimate before = EstimatePair(est, A, B);
  for (int k = 0; k < 2; ++k) {
    // Reported every time it is given, and nothing changes.
    EXPECT_EQ(Err("iEstMovInter::setQualityMode", "unknown quality ID 9"),
              ThrownText([&] { est.setQualityMode(9); }));
    EXPECT_EQ(7, est.getQualityId());
    EXPECT_EQ(2, est.getStateImg1());
  }
  // Forces the pyramids to be rebuilt, so an identical result shows the tables in force are still
  // those of quality 7.
  est.invalidate();
  ExpectSameResult(before, EstimatePair(est, A, B));
}

// ---------------------------------------------------------------------------------------
// Accuracy on synthetic ground truth

TEST(EstMovInterAccuracy, RecoversPanZoomAndRotationInEveryQualityMode) {
  const long nv = 240;
  const long nh = 320;
  const synth::Motion motions[] = {
      Shift(4.3, -6.1),
      Similarity(-2.2, 3.7, 1.015, 0.0),
      Similarity(1.1, 2.4, 1.0, 1.2),
      Similarity(-5.0, -3.0, 0.985, -0.8),
  };
  const iImageR A = Frame(nv, nh, synth::Motion(), 100);
  // Each mode has its own estimator, reused across the four motions; the seed changes per frame so
  // each B gets its own noise.
  for (int q = 3; q <= 7; ++q) {
    iEstMovInter est(0, 1, q);
    uint32_t seed = 200;
    for (const synth::Motion& m : motions) {
      SCOPED_TRACE(testing::Message() << "quality " << q << ", motion (" << m.tv << ", " << m.th << ", " << m.zoom
                                      << ", " << m.rotDeg << ")");
      const iImageR B = Frame(nv, nh, m, seed++);
      // Marks both pyramids stale (state 1) before each new B, so every pair is built from its own
      // frames.
      est.invalidate();
      const Estimate e = EstimatePair(est, A, B);
      EXPECT_NEAR(m.tv, Pan(e.T, 0), kPanTol);
      EXPECT_NEAR(m.th, Pan(e.T, 1), kPanTol);
      EXPECT_NEAR(m.zoom, Zoom(e.T), kZoomTol);
      EXPECT_NEAR(m.rotDeg, RotationDeg(e.T), kRotTolDeg);
      EXPECT_GT(e.iterations, 0);
    }
  }
}

TEST(EstMovInterAccuracy, IdenticalFramesGiveNoMotion) {
  const iImageR A = Frame(120, 160, synth::Motion(), 5);
  for (int q = 3; q <= 7; ++q) {
    SCOPED_TRACE(testing::Message() << "quality " << q);
    iEstMovInter est(0, 1, q);
    const Estimate e = EstimatePair(est, A, A);
    // The transform must be the identity within 1e-6 in every mode.
    EXPECT_TRUE(e.T.isIdentity(1e-6f));
    // Finer levels interpolate the second image at the zero prior, which may differ from its
    // corner means in the last bit: the field is zero up to rounding, the vote exactly.
    EXPECT_TRUE(e.Dv.isEqual(RealDat(0), 1e-5f));
    EXPECT_TRUE(e.Dh.isEqual(RealDat(0), 1e-5f));
  }
}

TEST(EstMovInterAccuracy, RelativePositionChoosesTheGrid) {
  // A pure pan is the same on every grid; 0.5 fits every vector, 0 and 1 the structured ones.
  const iImageR A = Frame(120, 160, synth::Motion(), 6);
  // A pure pan, so every grid choice should give the same transform.
  const iImageR B = Frame(120, 160, Shift(2.5, -3.5), 7);
  for (float relpos : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "relpos " << relpos);
    iEstMovInter est(0, 1, 5);
    const Estimate e = EstimatePair(est, A, B, relpos);
    EXPECT_NEAR(2.5, Pan(e.T, 0), kPanTol);
    EXPECT_NEAR(-3.5, Pan(e.T, 1), kPanTol);
    EXPECT_NEAR(1.0, Zoom(e.T), kZoomTol);
  }
}

// ---------------------------------------------------------------------------------------
// Output level (grid step of the delivered motion)

struct GridCase {
  int quality;
  int8_t reduce;
  long level;  // level the motion is delivered at
};

// The table fits the output level being reduce clamped to between 0 and the first active level:
// quality 3 (first active 1) maps 0 to 0, 2 and 5 to 1, and -1 to 0; quality 7 (first active 2)
// maps 3 to 2.
TEST(EstMovInterGrid, MotionIsDeliveredOnTheGridOfTheOutputLevel) {
  // 240 x 320 has 6 levels: quality 3 and 4 skip level 0, quality 7 levels 0 and 1.
  const GridCase cases[] = {
      {3, 0, 0}, {3, 1, 1}, {3, 2, 1}, {3, 5, 1}, {3, -1, 0}, {4, 2, 1},
      {7, 1, 1}, {7, 2, 2}, {7, 3, 2}, {5, 2, 0}, {6, 2, 0},
  };
  const long nv = 240;
  const long nh = 320;
  const iImageR A = Frame(nv, nh, synth::Motion(), 8);
  const iImageR B = Frame(nv, nh, Shift(3.0, -2.0), 9);
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "quality " << c.quality << ", ReduceFact " << int(c.reduce));
    iEstMovInter est(0, 1, c.quality);
    const Estimate e = EstimatePair(est, A, B, 0.0f, c.reduce);
    // The field takes the size of the frame reduced to the output level.
    ASSERT_EQ(ReducedSize(nv, c.level), e.Dv.Getnv());
    ASSERT_EQ(ReducedSize(nh, c.level), e.Dv.Getnh());
    ASSERT_EQ(e.Dv.Getnv(), e.Dh.Getnv());
    ASSERT_EQ(e.Dv.Getnh(), e.Dh.Getnh());
    // The field holds the pan in pixels of its level; T holds it at full resolution.
    const double step = static_cast<double>(1L << c.level);
    double sv = 0.0;
    double sh = 0.0;
    long n = 0;
    // Only the central half of the rows and columns is averaged, keeping the frame edges out of
    // the mean.
    for (long v = e.Dv.Getnv() / 4; v < 3 * e.Dv.Getnv() / 4; ++v)
      for (long h = e.Dv.Getnh() / 4; h < 3 * e.Dv.Getnh() / 4; ++h, ++n) {
        sv += e.Dv.Rows()[v][h];
        sh += e.Dh.Rows()[v][h];
      }
    EXPECT_NEAR(3.0 / step, sv / n, 0.1 / step);
    EXPECT_NEAR(-2.0 / step, sh / n, 0.1 / step);
    // T is always in full-resolution pixels, whatever level the field comes from.
    EXPECT_NEAR(3.0, Pan(e.T, 0), kPanTol);
    EXPECT_NEAR(-2.0, Pan(e.T, 1), kPanTol);
  }
}

// 6 rows is below the 8 that give two levels, so quality 7 cannot skip anything and the field
// stays at 6 x 50.
TEST(EstMovInterGrid, SingleLevelDeliversAtLevelZero) {
  // A shorter side below 8 gives one level, which stays active in every mode.
  const iImageR A = Frame(6, 50, synth::Motion(), 15);
  const iImageR B = Frame(6, 50, Shift(0.0, 1.0), 16);
  for (int q : {3, 7}) {
    iEstMovInter est(0, 1, q);
    const Estimate e = EstimatePair(est, A, B, 0.0f, 2);
    EXPECT_EQ(1, est.getLevels());
    EXPECT_EQ(6, e.Dv.Getnv());
    EXPECT_EQ(50, e.Dv.Getnh());
  }
}

TEST(EstMovInterGrid, TinyAndEmptyFramesGiveNoMotion) {
  const struct {
    long nv, nh;
  } sizes[] = {{0, 0}, {0, 5}, {5, 0}, {1, 1}, {3, 3}};
  for (const auto& s : sizes) {
    for (int q = 3; q <= 7; ++q) {
      SCOPED_TRACE(testing::Message() << s.nv << " x " << s.nh << ", quality " << q);
      iEstMovInter est(0, 1, q);
      // The two flats differ in brightness only; no estimation runs, so the result is 0
      // iterations, the identity and a field of the input size, including 0 x 0.
      const Estimate e = EstimatePair(est, Flat(s.nv, s.nh, 7.0f), Flat(s.nv, s.nh, 9.0f));
      EXPECT_EQ(0, e.iterations);
      EXPECT_TRUE(e.T.isIdentity(1e-6f));
      EXPECT_EQ(s.nv, e.Dv.Getnv());
      EXPECT_EQ(s.nh, e.Dv.Getnh());
    }
  }
}

// ---------------------------------------------------------------------------------------
// Pyramid reuse, determinism and working storage

TEST(EstMovInterReuse, ReusedPyramidGivesTheSameEstimateAsAFreshOne) {
  const long nv = 120;
  const long nh = 160;
  const synth::Motion m1 = Similarity(2.0, -1.5, 1.01, 0.5);
  const synth::Motion m2 = Similarity(-1.2, 2.8, 0.995, -0.7);
  const iImageR A = Frame(nv, nh, synth::Motion(), 10);
  const iImageR B = Frame(nv, nh, m1, 11);
  const iImageR C = Frame(nv, nh, synth::Compose(m1, m2), 12);
  for (int q = 3; q <= 7; ++q) {
    SCOPED_TRACE(testing::Message() << "quality " << q);
    iEstMovInter chained(0, 1, q);
    EstimatePair(chained, A, B);
    // nextPair hands the second pyramid to the first slot, which stays current (2), while the
    // second waits stale (1) for the next frame.
    chained.nextPair();
    EXPECT_EQ(2, chained.getStateImg1());
    EXPECT_EQ(1, chained.getStateImg2());
    const Estimate reused = EstimatePair(chained, B, C);
    iEstMovInter fresh(0, 1, q);
    const Estimate once = EstimatePair(fresh, B, C);
    // Starting from the handed-over pyramid of B must match building it from scratch bit for bit.
    ExpectSameResult(once, reused);
    EXPECT_NEAR(m2.tv, Pan(reused.T, 0), kPanTol);
    EXPECT_NEAR(m2.th, Pan(reused.T, 1), kPanTol);
  }
}

TEST(EstMovInterReuse, SameInputSameOutputForAnyThreadCount) {
  const iImageR A = Frame(120, 160, synth::Motion(), 13);
  const iImageR B = Frame(120, 160, Similarity(1.5, 2.5, 1.01, 0.6), 14);
  for (int q = 3; q <= 7; ++q) {
    SCOPED_TRACE(testing::Message() << "quality " << q);
    // The single-thread estimate is the reference every other thread count must match exactly.
    SetParallelThreadCount(1);
    iEstMovInter single(0, 1, q);
    const Estimate one = EstimatePair(single, A, B);
    for (const int threads : testsupport::kThreadCounts) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      SetParallelThreadCount(threads);
      iEstMovInter est(0, 1, q);
      const Estimate first = EstimatePair(est, A, B);
      // Rebuilding on the same estimator at the same count must also repeat the result.
      est.invalidate();
      ExpectSameResult(first, EstimatePair(est, A, B));
      ExpectSameResult(one, first);
    }
    // Reset to 0 before the next mode, so no later test runs with the last count from
    // kThreadCounts.
    SetParallelThreadCount(0);
  }
}

TEST(EstMovInterReuse, PairsExchangePyramidsWithoutNewStorage) {
  const long nv = 120;
  const long nh = 160;
  std::vector<iImageR> frames;
  for (int k = 0; k < 4; ++k) frames.push_back(Frame(nv, nh, Shift(0.7 * k, -0.4 * k), 20 + k));
  iEstMovInter est(0, 1, 4);
  Estimate e;
  e.iterations = est.estMotion(e.Dv, e.Dh, e.T, frames[0], frames[1], 0.0f, 2);
  est.nextPair();
  // getImgLevel takes the image (1 or 2) and the level; these pointers and their buffers are
  // tracked through the later pairs.
  const iImageR* first1 = est.getImgLevel(1, 1);
  const iImageR* second1 = est.getImgLevel(2, 1);
  ASSERT_NE(nullptr, first1);
  ASSERT_NE(nullptr, second1);
  const RealDat* firstData = first1->Data();
  const RealDat* secondData = second1->Data();
  const RealDat* dvData = e.Dv.Data();
  for (int k = 1; k < 3; ++k) {
    est.estMotion(e.Dv, e.Dh, e.T, frames[k], frames[k + 1], 0.0f, 2);
    est.nextPair();
    // The second pyramid became the first: the two swap, nothing is allocated.
    const bool odd = k % 2 == 0;
    EXPECT_EQ(odd ? first1 : second1, est.getImgLevel(1, 1));
    EXPECT_EQ(odd ? second1 : first1, est.getImgLevel(2, 1));
    EXPECT_EQ(odd ? firstData : secondData, est.getImgLevel(1, 1)->Data());
    EXPECT_EQ(odd ? secondData : firstData, est.getImgLevel(2, 1)->Data());
    // The output field keeps its buffer across pairs of the same size.
    EXPECT_EQ(dvData, e.Dv.Data());
    // After each nextPair the still masks are marked stale, as the still test checks.
    EXPECT_EQ(1, est.getStateStill());
  }
}

TEST(EstMovInterReuse, PairProtocolStates) {
  const iImageR A = Frame(60, 80, synth::Motion(), 30);
  const iImageR B = Frame(60, 80, Shift(1.0, 0.0), 31);
  iEstMovInter est(0, 1, 3);
  // Without an estimation nextPair does nothing, and the parameters remain unset.
  est.nextPair();  // nothing estimated yet: stays freed
  EXPECT_EQ(0, est.getStateImg1());
  EXPECT_FALSE(est.areParamsSet());
  EstimatePair(est, A, B);
  est.invalidate();
  EXPECT_EQ(1, est.getStateImg1());
  EXPECT_EQ(1, est.getStateImg2());
  // With the second pyramid stale, nextPair cannot hand over a current one, so both stay at 1.
  est.nextPair();  // the second pyramid is stale: both stay stale
  EXPECT_EQ(1, est.getStateImg1());
  EXPECT_EQ(1, est.getStateImg2());
  EstimatePair(est, A, B);
  est.freeAll();
  EXPECT_EQ(0, est.getStateImg1());
  EXPECT_EQ(0, est.getStateImg2());
  EXPECT_FALSE(est.areParamsSet());
  EXPECT_FALSE(est.areMotionPyramidsBuilt());
  // freeAll drops the state and storage but keeps the quality id.
  EXPECT_EQ(3, est.getQualityId());
  EXPECT_EQ(nullptr, est.getImgLevel(1, 1));
}

TEST(EstMovInterReuse, AnotherFrameSizeStartsAgain) {
  const iImageR A = Frame(120, 160, synth::Motion(), 40);
  const iImageR B = Frame(120, 160, Shift(1.0, -1.0), 41);
  const iImageR C = Frame(240, 320, synth::Motion(), 42);
  const iImageR D = Frame(240, 320, Shift(-2.0, 1.5), 43);
  iEstMovInter est(0, 1, 3);
  EstimatePair(est, A, B);
  EXPECT_EQ(5, est.getLevels());
  // A new frame size recomputes the levels (5 for 120 rows, 6 for 240) and must match a fresh
  // estimator exactly.
  const Estimate e = EstimatePair(est, C, D);
  EXPECT_EQ(6, est.getLevels());
  iEstMovInter fresh(0, 1, 3);
  ExpectSameResult(EstimatePair(fresh, C, D), e);
}

// ---------------------------------------------------------------------------------------
// Black borders (quality 6) and still areas

TEST(EstMovInterBorders, LetterboxIsCroppedAndItsMotionIsZero) {
  const long nv = 240;
  const long nh = 320;
  const synth::Motion m = Similarity(2.5, -3.0, 1.008, 0.4);
  iImageR A = Frame(nv, nh, synth::Motion(), 50);
  iImageR B = Frame(nv, nh, m, 51);
  Letterbox(A, 24);
  Letterbox(B, 24);
  iEstMovInter est(0, 1, 6);
  // Quality 6 has level 0 active, so reduce 2 still delivers at full size.
  const Estimate e = EstimatePair(est, A, B, 0.0f, 2);
  ASSERT_NE(nullptr, est.getBorders());
  EXPECT_EQ(24, est.getBorders()->up);
  EXPECT_EQ(24, est.getBorders()->low);
  EXPECT_EQ(0, est.getBorders()->left);
  EXPECT_EQ(0, est.getBorders()->right);
  EXPECT_TRUE(est.areBordersKnown());
  // Level 0 of each pyramid is the owned inner block.
  ASSERT_NE(nullptr, est.getImgLevel(1, 0));
  // The pyramid starts from the picture inside the bars: 240 - 2*24 = 192 rows, with the full 320
  // columns since the bars have no side part.
  EXPECT_EQ(nv - 48, est.getImgLevel(1, 0)->Getnv());
  EXPECT_EQ(nh, est.getImgLevel(1, 0)->Getnh());
  EXPECT_EQ((nv - 48) / 2, est.getImgLevel(1, 1)->Getnv());
  // Full-size motion with zero bands.
  ASSERT_EQ(nv, e.Dv.Getnv());
  ASSERT_EQ(nh, e.Dv.Getnh());
  // The first and last rows of each bar (0, 23, 216 and 239) must carry zero motion, not
  // extrapolated values.
  for (long v : {0L, 23L, nv - 24, nv - 1})
    for (long h = 0; h < nh; ++h) {
      ASSERT_EQ(0.0f, e.Dv.Rows()[v][h]) << v << "," << h;
      ASSERT_EQ(0.0f, e.Dh.Rows()[v][h]) << v << "," << h;
    }
  EXPECT_NEAR(m.tv, Pan(e.T, 0), kPanTol);
  EXPECT_NEAR(m.th, Pan(e.T, 1), kPanTol);
  EXPECT_NEAR(m.zoom, Zoom(e.T), kZoomTol);
  EXPECT_NEAR(m.rotDeg, RotationDeg(e.T), kRotTolDeg);
}

TEST(EstMovInterBorders, ChangedBordersRebuildTheStorage) {
  const long nv = 240;
  const long nh = 320;
  iImageR A = Frame(nv, nh, synth::Motion(), 52);
  iImageR B = Frame(nv, nh, Shift(1.0, 2.0), 53);
  iImageR C = A;
  iImageR D = B;
  Letterbox(A, 24);
  Letterbox(B, 24);
  Letterbox(C, 32);
  Letterbox(D, 32);
  iEstMovInter est(0, 1, 6);
  EstimatePair(est, A, B);
  const iImageR* level1 = est.getImgLevel(1, 1);

  // After a cut, equal borders keep the storage.
  est.invalidate();
  EXPECT_FALSE(est.areBordersKnown());
  EstimatePair(est, A, B);
  EXPECT_TRUE(est.areBordersKnown());
  EXPECT_EQ(level1, est.getImgLevel(1, 1));
  EXPECT_EQ(24, est.getBorders()->up);

  // Other borders: everything is rebuilt for the new crop, with the same result as a fresh start.
  est.invalidate();
  const Estimate e = EstimatePair(est, C, D);
  EXPECT_EQ(32, est.getBorders()->up);
  EXPECT_EQ(32, est.getBorders()->low);
  // The new crop gives (240 - 64)/2 = 88 rows at level 1.
  EXPECT_EQ((nv - 64) / 2, est.getImgLevel(1, 1)->Getnv());
  iEstMovInter fresh(0, 1, 6);
  ExpectSameResult(EstimatePair(fresh, C, D), e);

  // Within a sequence the borders are rechecked on each second image: narrower bars restart.
  est.nextPair();
  iImageR E = Frame(nv, nh, Shift(2.0, 4.0), 54);
  Letterbox(E, 16);
  EstimatePair(est, D, E);
  EXPECT_EQ(16, est.getBorders()->up);
  EXPECT_EQ(16, est.getBorders()->low);
}

TEST(EstMovInterBorders, QualityChangesBetweenCroppingAndFullFrames) {
  iImageR A = Frame(240, 320, synth::Motion(), 55);
  iImageR B = Frame(240, 320, Shift(-1.5, 2.5), 56);
  Letterbox(A, 20);
  Letterbox(B, 20);
  iEstMovInter est(0, 1, 5);
  EstimatePair(est, A, B);
  // Each switch turns cropping on or off; each result must equal a fresh estimator of that mode.
  for (int q : {6, 5, 6, 3}) {
    SCOPED_TRACE(testing::Message() << "quality " << q);
    est.setQualityMode(q);
    const Estimate changed = EstimatePair(est, A, B);
    iEstMovInter fresh(0, 1, q);
    ExpectSameResult(EstimatePair(fresh, A, B), changed);
  }
}

// Each border stops at a fifth of its side: 100/5 = 20 rows and 130/5 = 26 columns each, leaving
// 60 x 78.
TEST(EstMovInterBorders, BlackFramesAreCroppedToTheLimit) {
  // Every line is dark: each border stops at a fifth of its side.
  iEstMovInter est(0, 1, 6);
  const iImageR black = Flat(100, 130, 0.0f);
  const Estimate e = EstimatePair(est, black, black);
  ASSERT_NE(nullptr, est.getBorders());
  EXPECT_EQ(20, est.getBorders()->up);
  EXPECT_EQ(20, est.getBorders()->low);
  EXPECT_EQ(26, est.getBorders()->left);
  EXPECT_EQ(26, est.getBorders()->right);
  EXPECT_EQ(60, est.getImgLevel(1, 0)->Getnv());
  EXPECT_EQ(78, est.getImgLevel(1, 0)->Getnh());
  EXPECT_TRUE(e.T.isIdentity(1e-6f));
  // A tolerance of 1e-30 demands an exactly zero field.
  EXPECT_TRUE(e.Dv.isEqual(RealDat(0), 1e-30f));
}

// The still masks go to 2 after an estimation and to 1 after nextPair; invalidate leaves them at
// 1, and quality 5 never creates them.
TEST(EstMovInterStill, StillMasksFollowThePairs) {
  const iImageR A = Frame(120, 160, synth::Motion(), 60);
  const iImageR B = Frame(120, 160, Shift(0.8, 1.6), 61);
  for (int q : {4, 6}) {
    iEstMovInter est(0, 1, q);
    EXPECT_EQ(0, est.getStateStill());
    EstimatePair(est, A, B);
    EXPECT_EQ(2, est.getStateStill());
    est.nextPair();
    EXPECT_EQ(1, est.getStateStill());
    est.invalidate();
    EXPECT_EQ(1, est.getStateStill());
  }
  iEstMovInter none(0, 1, 5);
  EstimatePair(none, A, B);
  EXPECT_EQ(0, none.getStateStill());
}

TEST(EstMovInterStill, StaticOverlayDoesNotHoldThePanBack) {
  // A still logo with strong edges over a panning scene: its pixels leave the fit.
  const synth::Motion m = Shift(3.2, -2.4);
  iImageR A = Frame(240, 320, synth::Motion(), 62);
  iImageR B = Frame(240, 320, m, 63);
  // Rows 10 to 109 and columns 10 to 149 get a 6-pixel checkerboard of 230 and 20, the same in
  // both frames, so it has zero motion while the scene around it pans.
  for (iImageR* I : {&A, &B})
    for (long v = 10; v < 110; ++v)
      for (long h = 10; h < 150; ++h) I->Rows()[v][h] = ((v / 6 + h / 6) % 2) ? 230.0f : 20.0f;
  for (int q : {4, 6}) {
    SCOPED_TRACE(testing::Message() << "quality " << q);
    iEstMovInter est(0, 1, q);
    const Estimate e = EstimatePair(est, A, B);
    EXPECT_NEAR(m.tv, Pan(e.T, 0), kPanTol);
    EXPECT_NEAR(m.th, Pan(e.T, 1), kPanTol);
  }
}

}  // namespace

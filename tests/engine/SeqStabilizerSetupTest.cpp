/*
 * Tests the stabilizer's set-up checks, the similarity helpers that turn a four-parameter motion
 * (v, h, zoom, rotation) into a 3x3 matrix and back, the smoothing of pair motions into per-frame
 * corrections, the limiting of a correction to a visibility window, and the polygon, rectangle and
 * window arithmetic behind the best window and zoom-up. Small builders give the inputs in the
 * constructor's order. PairRun keeps the pair tables and chains corrections the way the per-frame
 * step does. StabilizerProbe writes the engine's protected state directly, so the best window and
 * zoom-up are checked without any frames. Failures are compared as full thrown texts built with
 * Err.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CorrectionSmoothing.h"
#include "Point2D.h"
#include "TestSupport.h"
#include "VisibilityPolygon.h"
#include "VisibilityWindow.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iRandom.h"
#include "iRealField.h"
#include "iSeqStabilizer.h"
#include "iVectorR.h"
#include "iVectorUC.h"

// Printed by failed checks (found by argument lookup, hence outside the unnamed namespace).
static std::ostream& operator<<(std::ostream& os, const VisibilityWindow& w) {
  // Prints all six fields, so a failed SameWindow check shows which border differs; it is
  // file-static and lives outside the unnamed namespace so that gtest's streaming finds it.
  return os << "(left " << w.left << ", right " << w.right << ", up " << w.up << ", down " << w.down << ", width "
            << w.width << ", height " << w.height << ")";
}

namespace {

using testsupport::Err;
using testsupport::ThrownText;

using Korvane::iSeqStabilizer;

// Rotation parameters throughout are in radians, so the quarter and half turns below are written
// with this constant.
constexpr double kPi = 3.14159265358979323846;

// Element order v, h, zoom, rotation is the parameter order the stabilizer reads its four filter
// lengths in; the vector always has four entries, the size the constructor requires.
iVectorUC Lengths(unsigned char v, unsigned char h, unsigned char zoom, unsigned char rot) {
  iVectorUC l(4, iClear::Yes);
  l.SetElement(0, v);
  l.SetElement(1, h);
  l.SetElement(2, zoom);
  l.SetElement(3, rot);
  return l;
}

iVectorR Params(double v, double h, double zoom, double rot) {
  iVectorR p(4, iClear::Yes);
  p.SetElement(0, static_cast<RealDat>(v));
  p.SetElement(1, static_cast<RealDat>(h));
  p.SetElement(2, static_cast<RealDat>(zoom));
  p.SetElement(3, static_cast<RealDat>(rot));
  return p;
}

// Borders are pixel counts cut from each side of a width x height frame; arguments follow the
// field order left, right, up, down, width, height.
VisibilityWindow Window(int32_t left, int32_t right, int32_t up, int32_t down, int32_t width, int32_t height) {
  VisibilityWindow w;
  w.left = left;
  w.right = right;
  w.up = up;
  w.down = down;
  w.width = width;
  w.height = height;
  return w;
}

// Field-by-field comparison of all six members, used instead of any equality on VisibilityWindow.
bool SameWindow(const VisibilityWindow& a, const VisibilityWindow& b) {
  return a.left == b.left && a.right == b.right && a.up == b.up && a.down == b.down && a.width == b.width &&
         a.height == b.height;
}

// Flags of the constructor in its order, all off.
struct Flags {
  // Every flag starts at 0; the set-up tests show that a flag only takes effect when it is exactly
  // 1.
  long limitToWindow = 0, crop = 0, fill = 0, zeroRotation = 0, integerPan = 0, zoomUp = 0, keepAspect = 0,
       fields = 0, sideBySide = 0;
};

// Passes the flags in the constructor's order, so a test only sets the fields it needs; quality
// defaults to 3, the same value the header's Settings uses.
std::unique_ptr<iSeqStabilizer> Make(const iVectorUC& lengths, const Flags& f, long quality = 3) {
  return std::make_unique<iSeqStabilizer>(lengths, f.limitToWindow, f.crop, f.fill, f.zeroRotation, f.integerPan,
                                          f.zoomUp, f.keepAspect, f.fields, f.sideBySide, quality);
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

TEST(SeqStabilizerSetup, StartsEmptyWithTheGivenLengths) {
  const auto s = Make(Lengths(4, 5, 6, 7), Flags());
  const iVectorUC& l = s->getFilterLengths();
  ASSERT_EQ(l.GetLength(), 4);
  EXPECT_EQ(l.GetElement(0), 4);
  EXPECT_EQ(l.GetElement(1), 5);
  EXPECT_EQ(l.GetElement(2), 6);
  EXPECT_EQ(l.GetElement(3), 7);
  // Rows and columns of -1 mean no frame has been seen yet. Operations that need a frame size
  // refuse to run in this state, as the test at 900 shows.
  EXPECT_EQ(s->getFrameRows(), -1);
  EXPECT_EQ(s->getFrameCols(), -1);
  EXPECT_EQ(s->getPairCount(), 0);
  EXPECT_EQ(s->getCorrectionCount(), 0);
  EXPECT_FALSE(s->isWindowSet());
  EXPECT_TRUE(SameWindow(s->getWindow(), VisibilityWindow()));
  EXPECT_EQ(s->getExtentUp(), 0);
  EXPECT_EQ(s->getExtentDown(), 0);
  EXPECT_EQ(s->getExtentLeft(), 0);
  EXPECT_EQ(s->getExtentRight(), 0);
  EXPECT_TRUE(s->getPolygon().empty());
}

// With integer pan set, zoom and rotation lengths of 4 are stored as 0, so only the two pans are
// ever smoothed.
TEST(SeqStabilizerSetup, IntegerPanDropsZoomAndRotationLengths) {
  Flags f;
  f.integerPan = 1;
  const auto s = Make(Lengths(4, 4, 4, 4), f);
  const iVectorUC& l = s->getFilterLengths();
  EXPECT_EQ(l.GetElement(0), 4);
  EXPECT_EQ(l.GetElement(1), 4);
  EXPECT_EQ(l.GetElement(2), 0);
  EXPECT_EQ(l.GetElement(3), 0);
}

TEST(SeqStabilizerSetup, LengthVectorMustHaveFourEntries) {
  // Sizes 0, 3 and 5 are all refused, and the message carries the size that was given.
  for (long n : {0L, 3L, 5L}) {
    iVectorUC l(n, static_cast<unsigned char>(4));
    EXPECT_EQ(ThrownText([&] { Make(l, Flags()); }),
              Err("iSeqStabilizer::initialize",
                  "filter length vector has not the correct size: " + std::to_string(n) + "<>N_GLOBAL_PARAMETERS"));
  }
}

// Each row sets two or more conflicting flags. The engine checks the pairs in a fixed order
// (zoom-up with fill, crop with fill, zoom-up with integer pan, zoom-up with crop) and reports
// only the first pair that matches.
TEST(SeqStabilizerSetup, RefusesCombinationsInOrder) {
  struct Case {
    long zoomUp, crop, fill, integerPan;
    const char* message;
  };
  const Case cases[] = {
      {1, 0, 1, 0, "zooming up together with filling makes no sense"},
      {0, 1, 1, 0, "cropping together with filling is waste of time"},
      {1, 0, 0, 1, "zooming up together with integer pan looses quality"},
      {1, 1, 0, 0, "zooming up together with cropping makes no sense"},
      // Several at once: the first in the order wins.
      {1, 1, 1, 1, "zooming up together with filling makes no sense"},
      {0, 1, 1, 1, "cropping together with filling is waste of time"},
      {1, 1, 0, 1, "zooming up together with integer pan looses quality"},
  };
  for (const Case& c : cases) {
    Flags f;
    f.zoomUp = c.zoomUp;
    f.crop = c.crop;
    f.fill = c.fill;
    f.integerPan = c.integerPan;
    EXPECT_EQ(ThrownText([&] { Make(Lengths(3, 3, 3, 3), f); }), Err("iSeqStabilizer::initialize", c.message))
        << "zoomUp " << c.zoomUp << " crop " << c.crop << " fill " << c.fill << " integerPan " << c.integerPan;
  }
}

// zoomUp 2 and crop -1 do not count as set, so fill = 1 meets no conflicting flag and the
// constructor does not throw.
TEST(SeqStabilizerSetup, OnlyAFlagOfExactlyOneCounts) {
  Flags f;
  f.zoomUp = 2;
  f.fill = 1;
  f.crop = -1;
  EXPECT_NO_THROW(Make(Lengths(3, 3, 3, 3), f));
}

TEST(SeqStabilizerSetup, ReinitializeResetsAndAFailureLeavesNoEstimator) {
  auto s = Make(Lengths(3, 3, 3, 3), Flags());
  ASSERT_NO_THROW(s->setVisibilityWindow(Window(2, 2, 2, 2, 64, 48)));
  // Re-initializing drops a window that was set earlier and takes the new lengths.
  s->initialize(Lengths(2, 2, 0, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_FALSE(s->isWindowSet());
  EXPECT_EQ(s->getFilterLengths().GetElement(0), 2);
  // A refused re-initialization still throws the same set-up message; the reset after it checks
  // that the object can then be destroyed.
  EXPECT_EQ(ThrownText([&] { s->initialize(Lengths(2, 2, 0, 0), 0, 1, 1, 0, 0, 0, 0, 0, 0, 3); }),
            Err("iSeqStabilizer::initialize", "cropping together with filling is waste of time"));
  // Destroying the object after the failure must be safe.
  s.reset();
}

// ---------------------------------------------------------------------------
// Parameter vector and matrix helpers
// ---------------------------------------------------------------------------

TEST(SmoothingGeometry, Vector2TrafoBuildsTheSimilarity) {
  // Scale is 1 + zoom = 1.5. The upper-left 2x2 block is scale times the rotation by 0.3, the last
  // column holds the unscaled pans (3, -4), and the bottom row is (0, 0, 1).
  const iRealField T = Vector2Trafo(Params(3, -4, 0.5, 0.3));
  ASSERT_EQ(T.Getnv(), 3);
  ASSERT_EQ(T.Getnh(), 3);
  const double s = 1.5;
  EXPECT_NEAR(T.GetElement(0, 0), s * std::cos(0.3), 1e-6);
  EXPECT_NEAR(T.GetElement(0, 1), -s * std::sin(0.3), 1e-6);
  EXPECT_NEAR(T.GetElement(1, 0), s * std::sin(0.3), 1e-6);
  EXPECT_NEAR(T.GetElement(1, 1), s * std::cos(0.3), 1e-6);
  EXPECT_EQ(T.GetElement(0, 2), 3.0f);
  EXPECT_EQ(T.GetElement(1, 2), -4.0f);
  EXPECT_EQ(T.GetElement(2, 0), 0.0f);
  EXPECT_EQ(T.GetElement(2, 1), 0.0f);
  EXPECT_EQ(T.GetElement(2, 2), 1.0f);
}

TEST(SmoothingGeometry, Trafo2VectorInvertsVector2Trafo) {
  // The cases cover a negative zoom (scale 0.7), a rotation of 3.0 close to pi, and mixed motions;
  // each must survive the round trip to within 1e-5.
  const double cases[][4] = {
      {0, 0, 0, 0}, {10, -7.5, 0, 0}, {0, 0, 0.2, 0}, {0, 0, -0.3, 0}, {1, 2, 0.05, -0.4}, {-3, 4, 1.0, 3.0},
  };
  for (const auto& c : cases) {
    const iVectorR p = Trafo2Vector(Vector2Trafo(Params(c[0], c[1], c[2], c[3])));
    ASSERT_EQ(p.GetLength(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.GetElement(i), c[i], 1e-5) << "parameter " << i;
  }
}

// Only a00, a10 and the last column are read: scale = hypot(0, 2) = 2, so zoom is 1, and the angle
// is atan2(2, 0) = pi/2. The 99s in a01 and a11 are ignored.
TEST(SmoothingGeometry, Trafo2VectorReadsOnlyTheSimilarityElements) {
  iRealField T(3, 3, iClear::Yes);
  T.SetElement(0, 0, 0.0f);
  T.SetElement(1, 0, 2.0f);  // scale 2, rotation pi/2
  T.SetElement(0, 1, 99.0f);
  T.SetElement(1, 1, 99.0f);
  T.SetElement(0, 2, 5.0f);
  T.SetElement(1, 2, 6.0f);
  const iVectorR p = Trafo2Vector(T);
  EXPECT_FLOAT_EQ(p.GetElement(0), 5.0f);
  EXPECT_FLOAT_EQ(p.GetElement(1), 6.0f);
  EXPECT_FLOAT_EQ(p.GetElement(2), 1.0f);
  EXPECT_FLOAT_EQ(p.GetElement(3), static_cast<float>(kPi / 2));
}

// Each helper checks its input shape first; the message names the function and either the size it
// needs or the size it got.
TEST(SmoothingGeometry, SizesAreChecked) {
  EXPECT_EQ(ThrownText([] { Trafo2Vector(iRealField(2, 3, iClear::Yes)); }),
            Err("Trafo2Vector", "transformation matrix must be 3x3"));
  EXPECT_EQ(ThrownText([] { Vector2Trafo(iVectorR(3, iClear::Yes)); }),
            Err("Vector2Trafo", "vector has not correct size: 3<>4"));
  EXPECT_EQ(ThrownText([] { InvertSimilarityTrafo(iRealField(3, 2, iClear::Yes)); }),
            Err("InvertSimilarityTrafo", "transformation matrix must be 3x3"));
  iVectorR five(5, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { CorrectPan(five); }), Err("CorrectPan", "vector has not correct size: 5<>4"));
  iRealField T(2, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { ScaleGlobalMotion(T, 0.5f, 0); }), Err("ScaleGlobalMotion", "Size of T 2x3 must be 3x3"));
}

// T times its similarity inverse must give the identity to within 1e-5 in all nine entries.
TEST(SmoothingGeometry, InvertSimilarityGivesTheInverse) {
  const iRealField T = Vector2Trafo(Params(7, -3, 0.2, 0.15));
  const iRealField product = T * InvertSimilarityTrafo(T);
  for (int v = 0; v < 3; ++v) {
    for (int h = 0; h < 3; ++h) EXPECT_NEAR(product.GetElement(v, h), v == h ? 1.0 : 0.0, 1e-5) << v << "," << h;
  }
}

// In order, the cases are a zero scale, a scale of 1e-4, a NaN scale, an infinite a10 and a NaN
// pan. Only the message prefix is compared, because the engine appends the offending values.
TEST(SmoothingGeometry, InvertSimilarityRefusesDegenerateAndNonFiniteScales) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const float cases[][4] = {
      // a00, a10, a02, a12
      {0, 0, 1, 1},
      {1e-4f, 0, 0, 0},
      {nan, 0, 0, 0},
      {1, inf, 0, 0},
      {1, 0, nan, 0},
  };
  for (const auto& c : cases) {
    iRealField T(3, 3, iClear::Yes);
    T.SetElement(0, 0, c[0]);
    T.SetElement(1, 1, c[0]);
    T.SetElement(1, 0, c[1]);
    T.SetElement(0, 1, -c[1]);
    T.SetElement(0, 2, c[2]);
    T.SetElement(1, 2, c[3]);
    T.SetElement(2, 2, 1);
    const std::string text = ThrownText([&] { InvertSimilarityTrafo(T); });
    EXPECT_EQ(text.rfind(Err("InvertSimilarityTrafo", "similarity is not invertible: "), 0), 0u) << text;
  }
}

// Zoom 1 means scale 2. Taking half of it moves the reciprocal scale from 1 halfway toward 1/2, to
// 3/4, so the scale becomes 4/3 and the zoom 1/3.
TEST(SmoothingGeometry, ScaleGlobalMotionTakesAFraction) {
  // Half of a zoom by 2: the reciprocal scale goes halfway from 1 to 1/2.
  iRealField T = Vector2Trafo(Params(0, 0, 1, 0));
  ScaleGlobalMotion(T, 0.5f, 0);
  EXPECT_NEAR(Trafo2Vector(T).GetElement(2), 1.0 / 3.0, 1e-6);

  // Fraction 1 keeps the motion, fraction 0 leaves the identity.
  const iVectorR p = Params(4, -6, 0.1, 0.2);
  // The last argument 1 selects pan correction. Fraction 1 keeps all four parameters and fraction
  // 0 clears them all, within the tolerances used here.
  iRealField whole = Vector2Trafo(p);
  ScaleGlobalMotion(whole, 1.0f, 1);
  iRealField none = Vector2Trafo(p);
  ScaleGlobalMotion(none, 0.0f, 1);
  const iVectorR w = Trafo2Vector(whole);
  const iVectorR n = Trafo2Vector(none);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(w.GetElement(i), p.GetElement(i), 1e-5) << i;
    EXPECT_NEAR(n.GetElement(i), 0.0, 1e-6) << i;
  }

  // Without pan correction the pan is the one without rotation and zoom, scaled.
  iRealField half = Vector2Trafo(Params(0, 2.2, 0.1, kPi / 2));
  ScaleGlobalMotion(half, 0.5f, 0);
  const iVectorR hv = Trafo2Vector(half);
  EXPECT_NEAR(hv.GetElement(0), 1.0, 1e-5);  // (0, 2.2) turned back by pi/2 and divided by 1.1: (2, 0)
  EXPECT_NEAR(hv.GetElement(1), 0.0, 1e-5);
  EXPECT_NEAR(hv.GetElement(3), kPi / 4, 1e-6);
}

TEST(SmoothingGeometry, ScaleGlobalMotionChecksTheFraction) {
  // Values below 0, above 1 and NaN are refused. The expected text is built with the same %g
  // format as the message, so it matches however NaN happens to print.
  for (float c : {-0.1f, 1.5f, std::nanf("")}) {
    iRealField T = Vector2Trafo(Params(1, 1, 0, 0));
    char text[64];
    std::snprintf(text, sizeof text, "scale %g should be in [0,1]", static_cast<double>(c));
    EXPECT_EQ(ThrownText([&] { ScaleGlobalMotion(T, c, 0); }), Err("ScaleGlobalMotion", text));
  }
}

// Scale here is 2 and the angle pi/2. Only the two pans change; zoom and rotation stay as they
// were.
TEST(SmoothingGeometry, CorrectPanTurnsAndScalesThePan) {
  iVectorR p = Params(1, 2, 1, kPi / 2);
  CorrectPan(p);
  // s = 2: (cos p0 - sin p1, cos p1 + sin p0) = (-2, 1), times 2.
  EXPECT_NEAR(p.GetElement(0), -4.0, 1e-5);
  EXPECT_NEAR(p.GetElement(1), 2.0, 1e-5);
  EXPECT_FLOAT_EQ(p.GetElement(2), 1.0f);
  EXPECT_FLOAT_EQ(p.GetElement(3), static_cast<float>(kPi / 2));
}

// ---------------------------------------------------------------------------
// Smoothing
// ---------------------------------------------------------------------------

// Pair tables of a run, filled by the tests, and the loop of the per-frame step that chains
// each frame's correction into the next frame's motion.
struct PairRun {
  // One row per pair of consecutive frames, with columns v, h, zoom, rotation. Row r is the motion
  // from frame r + 1 to frame r + 2.
  iImageR pairMotion;
  // One flag per pair: 1 means the two frames belong to the same shot, 0 means there is a scene
  // cut between them.
  iVectorUC pairContinuous;
  long pairCount;
  iVectorUC lengths;
  bool zeroRotation = false;
  bool integerPan = false;
  // Collects the largest shifts the corrections make. SmoothCorrection updates it on every call,
  // so it grows over a chain and is not reset between calls.
  CorrectionExtents extents;

  // Pair motions start at zero and every pair starts continuous; tests then set single rows or
  // cuts.
  PairRun(long pairs, const iVectorUC& l)
      : pairMotion(pairs, 4, iClear::Yes), pairContinuous(pairs, static_cast<unsigned char>(1)), pairCount(pairs),
        lengths(l) {}

  void SetPair(long r, double v, double h, double zoom, double rot) {
    pairMotion.SetElement(r, 0, static_cast<RealDat>(v));
    pairMotion.SetElement(r, 1, static_cast<RealDat>(h));
    pairMotion.SetElement(r, 2, static_cast<RealDat>(zoom));
    pairMotion.SetElement(r, 3, static_cast<RealDat>(rot));
  }

  SmoothingInput Input() const { return {pairMotion, pairContinuous, pairCount, lengths, zeroRotation, integerPan}; }

  // k is the 0-based pair index of the frame and p is that frame's own motion. The correction
  // comes back as a 3x3 similarity matrix.
  iRealField Correct(long k, const iVectorR& p) { return SmoothCorrection(Input(), k, p, extents); }

  // Corrections of frames 1 .. frames: frame 1 keeps the identity; frame n gets its motion
  // from row n - 2 with the previous correction taken out.
  std::vector<iVectorR> Chain(long frames) {
    std::vector<iVectorR> out;
    iRealField previous = Vector2Trafo(Params(0, 0, 0, 0));
    out.push_back(Trafo2Vector(previous));
    for (long n = 2; n <= frames; ++n) {
      iVectorR row(4, iClear::Yes);
      pairMotion.GetRow(n - 2, row);
      const iVectorR p = Trafo2Vector(Vector2Trafo(row) * InvertSimilarityTrafo(previous));
      previous = Correct(n - 1, p);
      out.push_back(Trafo2Vector(previous));
    }
    return out;
  }
};

// Lengths 1 and 0 are both below two. The identity comes back even for k = 0, which the index
// check at 730 would otherwise refuse.
TEST(Smoothing, LengthsBelowTwoGiveTheIdentity) {
  PairRun run(10, Lengths(1, 0, 1, 0));
  run.SetPair(0, 5, 5, 0.1, 0.1);
  // The motion is not looked at, not even the frame index.
  const iRealField C = run.Correct(0, Params(3, -2, 0.1, 0.05));
  for (int v = 0; v < 3; ++v) {
    for (int h = 0; h < 3; ++h) EXPECT_EQ(C.GetElement(v, h), v == h ? 1.0f : 0.0f);
  }
}

// A steady pan of 2 columns per frame averages to itself, so every correction in a chain of 15
// frames stays at zero.
TEST(Smoothing, ConstantPanNeedsNoCorrection) {
  PairRun run(20, Lengths(5, 5, 0, 0));
  for (long r = 0; r < 20; ++r) run.SetPair(r, 0, 2, 0, 0);
  const std::vector<iVectorR> c = run.Chain(15);
  for (size_t n = 0; n < c.size(); ++n) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[n].GetElement(i), 0.0, 1e-5) << "frame " << n + 1 << " param " << i;
  }
}

TEST(Smoothing, JumpIsSpreadOverTheFilterLength) {
  // The camera jumps by 10 rows between frames 1 and 2 and then stays still.
  PairRun run(30, Lengths(5, 5, 0, 0));
  run.SetPair(0, 10, 0, 0, 0);
  const std::vector<iVectorR> c = run.Chain(20);
  // With length 5 the average motion is (10 + 0 + 0 + 0 + 0) / 5 = 2, and the correction is that
  // average minus the actual motion: 2 - 10 = -8.
  EXPECT_NEAR(c[1].GetElement(0), -8.0, 1e-4);  // frame 2 moves by 2 instead of 10
  EXPECT_NEAR(c[2].GetElement(0), -6.4, 1e-4);
  double previous = c[2].GetElement(0);
  for (size_t n = 3; n < c.size(); ++n) {
    const double v = c[n].GetElement(0);
    EXPECT_LT(v, 0.0) << "frame " << n + 1;
    EXPECT_GT(v, previous) << "frame " << n + 1;  // shrinking toward 0
    EXPECT_NEAR(c[n].GetElement(1), 0.0, 1e-6);
    previous = v;
  }
  // The extents saw the largest downward shift.
  EXPECT_NEAR(run.extents.down, -8.0, 1e-4);
  EXPECT_EQ(run.extents.up, 0.0f);
}

TEST(Smoothing, SceneCutEndsTheAverage) {
  PairRun run(10, Lengths(3, 3, 3, 3));
  for (long r = 0; r < 10; ++r) run.SetPair(r, 4, -3, 0.02, 0.01);
  // Entry 4 marks the pair between frames 5 and 6, so the average for frame 5 cannot reach past
  // it.
  run.pairContinuous.SetElement(4, 0);  // cut between frames 5 and 6
  // Frame 5 (k = 4) averages only the motion into it: no correction.
  const iVectorR q = Trafo2Vector(run.Correct(4, Params(1, 2, 0.03, 0.02)));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q.GetElement(i), 0.0, 1e-5) << i;
}

TEST(Smoothing, LengthsBeyondThePairsAverageWhatThereIs) {
  // Five pairs, lengths 40: frame 4 averages its own motion and the two pairs after it.
  PairRun run(5, Lengths(40, 40, 0, 0));
  run.SetPair(3, 0, 6, 0, 0);
  const iVectorR q = Trafo2Vector(run.Correct(3, Params(0, 2, 0, 0)));
  EXPECT_NEAR(q.GetElement(1), (2.0 + 6.0 + 0.0) / 3.0 - 2.0, 1e-5);
}

// Half-pixel pans are rounded away from zero before they are returned and before they enter the
// extents; a positive column shift goes to extents.left.
TEST(Smoothing, IntegerPanRoundsHalvesAwayFromZero) {
  PairRun run(10, Lengths(2, 2, 0, 0));
  run.integerPan = true;
  // S = (5 + 0) / 2 = 2.5, so the correction is 2.5 - 5 = -2.5; and +2.5 the other way.
  const iVectorR down = Trafo2Vector(run.Correct(3, Params(5, -5, 0, 0)));
  EXPECT_EQ(down.GetElement(0), -3.0f);
  EXPECT_EQ(down.GetElement(1), 3.0f);
  EXPECT_EQ(run.extents.down, -3.0f);
  EXPECT_EQ(run.extents.left, 3.0f);
}

// The smoothed rotation is forced to 0, so the correction undoes the whole 0.1 rotation of the
// frame.
TEST(Smoothing, ZeroRotationForcesTheSmoothedRotationToZero) {
  PairRun run(10, Lengths(2, 2, 2, 2));
  run.zeroRotation = true;
  run.SetPair(3, 0, 0, 0, 0.1);
  const iVectorR q = Trafo2Vector(run.Correct(3, Params(0, 0, 0, 0.1)));
  EXPECT_NEAR(q.GetElement(3), -0.1, 1e-6);
}

TEST(Smoothing, FrameIndexIsChecked) {
  PairRun run(6, Lengths(3, 3, 0, 0));
  // The valid range is [1, pairCount), here [1, 6), so 0, 6 and -1 are all refused, and the
  // message reports the index that was given.
  for (long k : {0L, 6L, -1L}) {
    EXPECT_EQ(ThrownText([&] { run.Correct(k, Params(0, 0, 0, 0)); }),
              Err("iSeqStabilizer::getCorrection", "frame " + std::to_string(k) + " must be in [1,6)"));
  }
}

// ---------------------------------------------------------------------------
// Limiting to a window
// ---------------------------------------------------------------------------

// True when every corner of the window lies inside (or on) the R x K frame moved by C.
bool WindowCovered(const iGlobalTrafo& C, const VisibilityWindow& w, long R, long K) {
  // Frame corners are centred on the origin, with x as the row and y as the column, listed
  // top-left, top-right, bottom-right, bottom-left. Window corners are taken from the window's own
  // width and height, not from R and K.
  const RealDat R2 = static_cast<RealDat>(R / 2.0);
  const RealDat K2 = static_cast<RealDat>(K / 2.0);
  const Point2D frame[4] = {{-R2, -K2}, {-R2, K2}, {R2, K2}, {R2, -K2}};
  const double H2 = w.height / 2.0;
  const double W2 = w.width / 2.0;
  const Point2D corners[4] = {
      {static_cast<RealDat>(w.up - H2), static_cast<RealDat>(w.left - W2)},
      {static_cast<RealDat>(w.up - H2), static_cast<RealDat>(W2 - w.right)},
      {static_cast<RealDat>(H2 - w.down), static_cast<RealDat>(W2 - w.right)},
      {static_cast<RealDat>(H2 - w.down), static_cast<RealDat>(w.left - W2)},
  };
  const iRealField M = C.GetTrafoMatrix();
  Point2D t[4];
  for (int i = 0; i < 4; ++i) t[i] = Point2D::GlobalTrafo(frame[i], M);
  for (int i = 0; i < 4; ++i) {
    const Point2D& a = t[i];
    const Point2D& b = t[(i + 1) % 4];
    for (const Point2D& p : corners) {
      const double s = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
                       (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
      // A window corner passes an edge when the cross product is at most 0. A NaN product fails
      // this test, so a non-finite correction never counts as covering.
      if (!(s <= 0)) return false;
    }
  }
  return true;
}

TEST(Smoothing, LimitClampsPansToTheBorders) {
  const VisibilityWindow w = Window(3, 4, 10, 6, 160, 100);
  struct Case {
    double v, h, wantV, wantH;
  };
  const Case cases[] = {
      {-9, 0, -6, 0}, {12, 0, 10, 0}, {5, -2, 5, -2}, {0, 7, 0, 3}, {0, -7, 0, -4}, {-20, 20, -6, 3},
  };
  for (const Case& c : cases) {
    iGlobalTrafo C(Vector2Trafo(Params(c.v, c.h, 0, 0)));
    LimitCorrectionToWindow(C, w, Lengths(5, 5, 0, 1), 100, 160);
    const iVectorR q = Trafo2Vector(C.GetTrafoMatrix());
    EXPECT_FLOAT_EQ(q.GetElement(0), static_cast<float>(c.wantV)) << c.v << "," << c.h;
    EXPECT_FLOAT_EQ(q.GetElement(1), static_cast<float>(c.wantH)) << c.v << "," << c.h;
  }
}

TEST(Smoothing, LimitWithoutWindowSizeChangesNothing) {
  iGlobalTrafo C(Vector2Trafo(Params(-30, 40, 0.2, 0.3)));
  const iGlobalTrafo before = C;
  // A window of width 0 means none is set, so even a large correction with zoom and rotation comes
  // back unchanged.
  LimitCorrectionToWindow(C, Window(0, 0, 0, 0, 0, 100), Lengths(5, 5, 5, 5), 100, 160);
  EXPECT_TRUE(C.GetTrafoMatrix().isEqual(before.GetTrafoMatrix(), 1e-9f));
}

TEST(Smoothing, LimitedCorrectionNeverUncoversTheWindow) {
  const long R = 100;
  const long K = 160;
  const VisibilityWindow w = Window(16, 16, 10, 10, K, R);
  iRandom rng(5);
  // u scales each draw of the fixed-seed generator by 32767. The 200 corrections use pans within
  // ±20 and zoom and rotation within ±0.1.
  const auto u = [&rng] { return rng.Next() / 32767.0; };
  int changed = 0;
  for (int i = 0; i < 200; ++i) {
    const iVectorR p = Params(40 * u() - 20, 40 * u() - 20, 0.2 * u() - 0.1, 0.2 * u() - 0.1);
    iGlobalTrafo C(Vector2Trafo(p));
    const bool coveredBefore = WindowCovered(C, w, R, K);
    const iRealField before = C.GetTrafoMatrix();
    LimitCorrectionToWindow(C, w, Lengths(5, 5, 5, 5), R, K);
    EXPECT_TRUE(WindowCovered(C, w, R, K)) << "case " << i;
    // A correction that already covers the window must pass through unchanged, within 1e-6; only
    // the uncovered ones are counted as changed.
    if (coveredBefore) {
      EXPECT_TRUE(C.GetTrafoMatrix().isEqual(before, 1e-6f)) << "case " << i << " was covered already";
    } else {
      ++changed;
    }
  }
  EXPECT_GT(changed, 20);  // the table must exercise the limit
}

TEST(Smoothing, LimitStopsAfterFiftyScalings) {
  // A shrinking frame never covers a window as large as the frame, however far it is scaled:
  // the limit ends with the motion scaled by 0.9 fifty times, not with the identity.
  const VisibilityWindow w = Window(0, 0, 0, 0, 160, 100);
  const iVectorR p = Params(0, 0, -0.1, 0.05);
  iGlobalTrafo C(Vector2Trafo(p));
  LimitCorrectionToWindow(C, w, Lengths(5, 5, 5, 5), 100, 160);
  iRealField expected = Vector2Trafo(p);
  // 0.9 to the power 50 is about 0.0052, so the rotation of 0.05 ends near 2.6e-4: small, but not
  // the identity.
  for (int i = 0; i < 50; ++i) ScaleGlobalMotion(expected, 0.9f, 1);
  EXPECT_TRUE(C.GetTrafoMatrix().isEqual(expected, 1e-6f));
  EXPECT_FALSE(C.isIdentity(1e-6f));
  EXPECT_NEAR(Trafo2Vector(C.GetTrafoMatrix()).GetElement(3), 0.05 * std::pow(0.9, 50), 1e-7);
  EXPECT_FALSE(WindowCovered(C, w, 100, 160));
}

TEST(Smoothing, LimitScalesTowardTheIdentityUntilCovered) {
  // A zoom-in with a small rotation: scaled down, never past what is needed.
  const VisibilityWindow w = Window(16, 16, 10, 10, 160, 100);
  iGlobalTrafo C(Vector2Trafo(Params(0, 0, 0.0, 0.2)));
  LimitCorrectionToWindow(C, w, Lengths(5, 5, 5, 5), 100, 160);
  EXPECT_TRUE(WindowCovered(C, w, 100, 160));
  const double rot = Trafo2Vector(C.GetTrafoMatrix()).GetElement(3);
  EXPECT_GT(rot, 0.0);
  EXPECT_LT(rot, 0.2);
  // One step of 0.9 less would uncover it.
  const iVectorR q = Trafo2Vector(C.GetTrafoMatrix());
  // Dividing by 0.9 undoes one scaling step; the test expects that step to leave the window
  // uncovered, so the limit took no more steps than it needed.
  EXPECT_FALSE(WindowCovered(iGlobalTrafo(Vector2Trafo(Params(0, 0, 0, q.GetElement(3) / 0.9))), w, 100, 160));
}

// ---------------------------------------------------------------------------
// Visibility window
// ---------------------------------------------------------------------------

TEST(VisibilityWindow, SetWindowChecksInOrder) {
  struct Case {
    VisibilityWindow w;
    const char* message;
  };
  // Each row breaks only the first check it is meant to trigger; earlier fields are valid and
  // later ones may be invalid too. This shows the order: width, height, the four borders, then
  // whether any column or row is left (5 + 5 leaves nothing of 10).
  const Case cases[] = {
      {Window(-1, -1, -1, -1, 0, 0), "width needs to be nonzero"},
      {Window(0, 0, 0, 0, -4, 10), "width needs to be positive: -4"},
      {Window(-1, 0, 0, 0, 10, 0), "height needs to be nonzero"},
      {Window(0, 0, 0, 0, 10, -2), "height needs to be positive: -2"},
      {Window(-1, -1, 0, 0, 10, 10), "left border needs to be non-negative"},
      {Window(0, -1, -1, 0, 10, 10), "right border needs to be non-negative"},
      {Window(0, 0, -1, -1, 10, 10), "up border needs to be non-negative"},
      {Window(0, 0, 0, -1, 10, 10), "down border needs to be non-negative"},
      {Window(5, 5, 0, 0, 10, 10), "left and right borders (5 + 5) leave no column of width 10"},
      {Window(0, 0, 7, 4, 10, 10), "up and down borders (7 + 4) leave no row of height 10"},
  };
  // A valid window is set first, so the loop can check that no refused window replaces it.
  const auto s = Make(Lengths(3, 3, 0, 0), Flags());
  const VisibilityWindow good = Window(1, 2, 3, 4, 64, 48);
  ASSERT_EQ(s->setVisibilityWindow(good), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownText([&] { s->setVisibilityWindow(c.w); }), Err("iSeqStabilizer::setVisibilityWindow", c.message))
        << c.w;
    // A refused window changes neither window.
    EXPECT_TRUE(SameWindow(s->getWindow(), good));
    EXPECT_TRUE(SameWindow(s->getRequestedWindow(), good));
  }
  EXPECT_TRUE(s->isWindowSet());
}

TEST(VisibilityWindow, FieldModeHalvesColumnsAndReportsThemWhole) {
  Flags f;
  f.fields = 1;
  const auto s = Make(Lengths(6, 6, 0, 0), f);
  const VisibilityWindow given = Window(20, 20, 10, 10, 720, 288);
  s->setVisibilityWindow(given);
  // Field mode halves all column values (left, right, width: 20, 20, 720 become 10, 10, 360) and
  // keeps row values; the requested window and the best window are reported in whole columns.
  EXPECT_TRUE(SameWindow(s->getWindow(), Window(10, 10, 10, 10, 360, 288))) << s->getWindow();
  EXPECT_TRUE(SameWindow(s->getRequestedWindow(), given));
  VisibilityWindow best;
  s->getBestVisibilityWindow(best);
  EXPECT_TRUE(SameWindow(best, given)) << best;
}

TEST(VisibilityWindow, BestWindowBeforeAnyFrameIsTheWorkingWindow) {
  const auto s = Make(Lengths(3, 3, 0, 0), Flags());
  // The sentinel values must be overwritten: before any frame, the best window is the working
  // window, which is still the default here.
  VisibilityWindow best = Window(9, 9, 9, 9, 9, 9);
  s->getBestVisibilityWindow(best);
  EXPECT_TRUE(SameWindow(best, VisibilityWindow())) << best;
}

TEST(VisibilityWindow, OperationsThatNeedAFrameSizeFailBeforeTheFirstFrame) {
  const auto s = Make(Lengths(3, 3, 3, 3), Flags());
  EXPECT_EQ(ThrownText([&] { s->convertPolygon2Rectangle(); }),
            Err("iSeqStabilizer::convertPolygon2Rectangle", "have no info about image size"));
  iGlobalTrafo Z;
  EXPECT_EQ(ThrownText([&] { s->getZoomingUpTrafo(Z); }),
            Err("iSeqStabilizer::getZoomingUpTrafo", "have no info about image size"));
  // No correction is stored yet, so the valid range of n is [0, 0) and even n = 0 is refused.
  EXPECT_EQ(ThrownText([&] { s->updateIntersectionPolygon(0); }),
            Err("iSeqStabilizer::updateIntersectionPolygon", "n=0 outsided valid range of [0,0)"));
  // With pans alone the polygon is never needed, so nothing is checked.
  const auto pans = Make(Lengths(3, 3, 1, 0), Flags());
  EXPECT_NO_THROW(pans->updateIntersectionPolygon(7));
  // Without zoom-up nothing happens at the end of a segment.
  EXPECT_NO_THROW(s->finishZoomUp());
}

TEST(VisibilityWindow, IterateOnPolygonWrapsAndRefusesTheEnd) {
  const auto s = Make(Lengths(3, 3, 3, 3), Flags());
  // The outline has four points, so three steps from the start reach the last point and a fourth
  // step wraps back to the first.
  const iSeqStabilizer::PointList list = FrameOutline(10, 20);
  auto it = list.cbegin();
  for (int i = 0; i < 3; ++i) s->iterateOnPolygon(it, list);
  EXPECT_EQ(it, list.cbegin() + 3);
  s->iterateOnPolygon(it, list);
  EXPECT_EQ(it, list.cbegin());
  auto end = list.cend();
  // An iterator already at end() is refused rather than wrapped.
  EXPECT_EQ(ThrownText([&] { s->iterateOnPolygon(end, list); }),
            Err("iSeqStabilizer::iterateOnPolygon", "iterator beyond list"));
}

// ---------------------------------------------------------------------------
// Intersection polygon and rectangle search
// ---------------------------------------------------------------------------

bool InsidePolygon(const VisibilityPolygon& polygon, const Point2D& p) {
  // A point is inside when it lies inside or on every edge, with the vertices taken in outline
  // order; the edge from the last vertex back to the first is included.
  for (size_t i = 0; i < polygon.size(); ++i) {
    if (!InsideEdge(polygon[i], polygon[(i + 1) % polygon.size()], p)) return false;
  }
  return true;
}

// Inside up to the rounding of a computed intersection point.
bool NearlyInside(const VisibilityPolygon& polygon, const Point2D& p, double tol) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point2D& a = polygon[i];
    const Point2D& b = polygon[(i + 1) % polygon.size()];
    const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    const double s = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
                     (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
    // s / len is the signed distance from the edge. A negative tol therefore requires the point to
    // be at least |tol| inside the edge, and edges of zero length are skipped.
    if (len > 0 && s / len < -tol) return false;
  }
  return true;
}

// Maps each vertex with the transform's matrix and keeps the vertex order.
VisibilityPolygon Mapped(const VisibilityPolygon& poly, const iGlobalTrafo& M) {
  VisibilityPolygon out;
  for (const Point2D& p : poly) out.push_back(Point2D::GlobalTrafo(p, M.GetTrafoMatrix()));
  return out;
}

TEST(VisibilityWindow, FrameOutlineRunsTopLeftBottomLeftBottomRightTopRight) {
  // An odd column count gives half-pixel corners: 161 / 2 = 80.5.
  const VisibilityPolygon o = FrameOutline(100, 161);
  ASSERT_EQ(o.size(), 4u);
  EXPECT_FLOAT_EQ(o[0].x, -50.0f);
  EXPECT_FLOAT_EQ(o[0].y, -80.5f);
  EXPECT_FLOAT_EQ(o[1].x, 50.0f);
  EXPECT_FLOAT_EQ(o[1].y, -80.5f);
  EXPECT_FLOAT_EQ(o[2].x, 50.0f);
  EXPECT_FLOAT_EQ(o[2].y, 80.5f);
  EXPECT_FLOAT_EQ(o[3].x, -50.0f);
  EXPECT_FLOAT_EQ(o[3].y, 80.5f);
  EXPECT_TRUE(InsidePolygon(o, Point2D(0, 0)));
  EXPECT_TRUE(InsidePolygon(o, Point2D(50, 80.5f)));  // on the outline counts as inside
  EXPECT_FALSE(InsidePolygon(o, Point2D(51, 0)));
}

TEST(VisibilityWindow, ClippingKeepsTheIntersection) {
  const long R = 100;
  const long K = 160;
  struct Case {
    double v, h, zoom, rot;
  };
  const Case cases[] = {{3, -5, 0, 0}, {0, 0, 0, 0.08}, {4, 2, -0.05, -0.03}, {-6, 9, 0.04, 0.1}};
  for (const Case& c : cases) {
    VisibilityPolygon polygon = FrameOutline(R, K);
    const iGlobalTrafo M(Vector2Trafo(Params(c.v, c.h, c.zoom, c.rot)));
    // The moved frame is clipped against the frame outline in place. Every point of the result
    // must lie within 1e-3 of the inside of both the frame and its moved copy.
    ClipPolygonByFrame(polygon, M, R, K);
    ASSERT_GE(polygon.size(), 3u);
    const VisibilityPolygon frame = FrameOutline(R, K);
    const VisibilityPolygon moved = Mapped(frame, M);
    for (const Point2D& p : polygon) {
      EXPECT_TRUE(NearlyInside(frame, p, 1e-3)) << p.x << "," << p.y;
      EXPECT_TRUE(NearlyInside(moved, p, 1e-3)) << p.x << "," << p.y;
    }
    // Points well inside both are inside the result.
    for (double v = -45; v <= 45; v += 9) {
      for (double h = -75; h <= 75; h += 15) {
        const Point2D p(static_cast<RealDat>(v), static_cast<RealDat>(h));
        // Only grid points at least 0.5 inside both shapes are tested, so rounding at the clipped
        // corners cannot fail the check.
        if (NearlyInside(frame, p, -0.5) && NearlyInside(moved, p, -0.5)) {
          EXPECT_TRUE(InsidePolygon(polygon, p)) << v << "," << h;
        }
      }
    }
  }
}

TEST(VisibilityWindow, ClippingAShiftGivesTheOverlapRectangle) {
  VisibilityPolygon polygon = FrameOutline(100, 160);
  // The moved frame covers rows -48..52 and columns -83..77. Its overlap with -50..50 by -80..80
  // is rows -48..50 and columns -80..77.
  ClipPolygonByFrame(polygon, iGlobalTrafo(Vector2Trafo(Params(2, -3, 0, 0))), 100, 160);
  float minV = 1e9f, maxV = -1e9f, minH = 1e9f, maxH = -1e9f;
  for (const Point2D& p : polygon) {
    minV = std::min(minV, p.x);
    maxV = std::max(maxV, p.x);
    minH = std::min(minH, p.y);
    maxH = std::max(maxH, p.y);
  }
  EXPECT_FLOAT_EQ(minV, -48.0f);
  EXPECT_FLOAT_EQ(maxV, 50.0f);
  EXPECT_FLOAT_EQ(minH, -80.0f);
  EXPECT_FLOAT_EQ(maxH, 77.0f);
}

TEST(VisibilityWindow, ClippingByADisjointFrameEmptiesThePolygon) {
  VisibilityPolygon polygon = FrameOutline(100, 160);
  // A shift of 500 rows leaves no overlap, so the polygon becomes empty; clipping an empty polygon
  // again leaves it empty.
  ClipPolygonByFrame(polygon, iGlobalTrafo(Vector2Trafo(Params(500, 0, 0, 0))), 100, 160);
  EXPECT_TRUE(polygon.empty());
  ClipPolygonByFrame(polygon, iGlobalTrafo(Vector2Trafo(Params(1, 0, 0, 0.1))), 100, 160);
  EXPECT_TRUE(polygon.empty());
}

// The intersection of the frame with a rotated and zoomed copy: more than four corners.
VisibilityPolygon RotatedOverlap(long R, long K, double rot, double zoom) {
  // A pan of (2, -3) combined with the rotation and zoom tilts the copy, so its overlap with the
  // frame gets cut corners.
  VisibilityPolygon polygon = FrameOutline(R, K);
  ClipPolygonByFrame(polygon, iGlobalTrafo(Vector2Trafo(Params(2, -3, zoom, rot))), R, K);
  return polygon;
}

// Expects the corners in the order top-left, bottom-left, bottom-right, top-right, with shared
// rows and columns on opposite sides, and every corner inside the polygon.
void ExpectRectangleInside(const VisibilityPolygon& rect, const VisibilityPolygon& polygon) {
  ASSERT_EQ(rect.size(), 4u);
  // TL, BL, BR, TR of an axis-parallel rectangle.
  EXPECT_EQ(rect[0].y, rect[1].y);
  EXPECT_EQ(rect[1].x, rect[2].x);
  EXPECT_EQ(rect[2].y, rect[3].y);
  EXPECT_EQ(rect[3].x, rect[0].x);
  EXPECT_LE(rect[0].x, rect[1].x);
  EXPECT_LE(rect[1].y, rect[2].y);
  for (const Point2D& p : rect) EXPECT_TRUE(InsidePolygon(polygon, p)) << p.x << "," << p.y;
}

TEST(VisibilityWindow, RectangleSearchStaysInsideAndIsDeterministic) {
  const long R = 100;
  const long K = 160;
  const VisibilityPolygon polygon = RotatedOverlap(R, K, 0.06, 0.01);
  ASSERT_GT(polygon.size(), 4u);
  for (bool keepAspect : {false, true}) {
    // Two calls on the same polygon must give identical corners, as compared exactly just below.
    const VisibilityPolygon a = SearchRectangle(polygon, R, K, keepAspect);
    const VisibilityPolygon b = SearchRectangle(polygon, R, K, keepAspect);
    ExpectRectangleInside(a, polygon);
    ASSERT_EQ(b.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(a[i].x, b[i].x);
      EXPECT_EQ(a[i].y, b[i].y);
    }
    const double height = static_cast<double>(a[1].x) - a[0].x;
    const double width = static_cast<double>(a[2].y) - a[1].y;
    // A rotation of 0.06 loses at most about 0.06 * 160 rows and 0.06 * 100 columns per side.
    EXPECT_GT(height, 60.0) << "keepAspect " << keepAspect;
    EXPECT_GT(width, 110.0) << "keepAspect " << keepAspect;
    if (keepAspect) {
      // With the aspect kept, height over width must match R / K = 0.625.
      EXPECT_NEAR(height / width, static_cast<double>(R) / K, 1e-3);
    }
  }
}

TEST(VisibilityWindow, RectangleSearchShrinksAStartThatIsNotCovered) {
  // A thin sliver along the diagonal: its corners are far from the centre in both directions,
  // so the first rectangle reaches far outside it.
  VisibilityPolygon sliver = {{-90, -100}, {5, -5}, {100, 90}, {90, 100}, {-100, -90}};
  ASSERT_TRUE(InsidePolygon(sliver, Point2D(0, 0)));
  ASSERT_FALSE(InsidePolygon(sliver, Point2D(20, -20)));
  const VisibilityPolygon rect = SearchRectangle(sliver, 100, 100, false);
  ExpectRectangleInside(rect, sliver);
  // A degenerate polygon (a line) has no inside point apart from the line itself.
  const VisibilityPolygon line = {{0, 0}, {10, 10}, {20, 20}};
  const VisibilityPolygon onLine = SearchRectangle(line, 100, 100, false);
  // With all three points on one line, InsidePolygon accepts only points on that line, since every
  // cross product there is zero.
  for (const Point2D& p : onLine) EXPECT_TRUE(InsidePolygon(line, p));
}

TEST(VisibilityWindow, PolygonToRectangleCases) {
  const long R = 100;
  const long K = 160;
  // Fewer than 3 points: nothing is covered.
  {
    VisibilityPolygon two = {{0, 0}, {1, 1}};
    CorrectionExtents e;
    PolygonToRectangle(two, R, K, false, e);
    EXPECT_TRUE(two.empty());
    // An emptied polygon yields extents that cover nothing: the window's borders use up the whole
    // frame (left 0, right K, up 0, down R).
    const VisibilityWindow w = BordersToWindow(e, R, K, false, false);
    EXPECT_TRUE(SameWindow(w, Window(0, K, 0, R, K, R))) << w;
  }
  // Four points of a slightly tilted quadrilateral: the axis-parallel rectangle inside.
  {
    VisibilityPolygon quad = {{-48, -78}, {49, -79}, {50, 77}, {-47, 78}};
    CorrectionExtents e;
    PolygonToRectangle(quad, R, K, false, e);
    // Each extent is the inner coordinate of the two corners on that side, measured from the frame
    // edge. Left is max(-78, -79) + 80 = 2, down is min(49, 50) - 50 = -1, right is min(77, 78) -
    // 80 = -3, up is max(-48, -47) + 50 = 3.
    EXPECT_FLOAT_EQ(e.left, -78.0f + 80.0f);
    EXPECT_FLOAT_EQ(e.down, 49.0f - 50.0f);
    EXPECT_FLOAT_EQ(e.right, 77.0f - 80.0f);
    EXPECT_FLOAT_EQ(e.up, -47.0f + 50.0f);
    ASSERT_EQ(quad.size(), 4u);
    ExpectRectangleInside(quad, {{-48, -78}, {49, -79}, {50, 77}, {-47, 78}});
  }
  // Four points whose sides cross after squaring: nothing is covered.
  {
    // The inner coordinates give a left edge of max(-60, 20) = 20 and a right edge of min(40, -40)
    // = -40. Left lies past right, so no rectangle exists, and down and right become -R and -K.
    VisibilityPolygon slim = {{-50, -60}, {50, 20}, {50, 40}, {-50, -40}};
    CorrectionExtents e;
    PolygonToRectangle(slim, R, K, false, e);
    EXPECT_TRUE(slim.empty());
    EXPECT_EQ(e.down, -static_cast<RealDat>(R));
    EXPECT_EQ(e.right, -static_cast<RealDat>(K));
  }
  // More points: the search, whose rectangle becomes the polygon and the extents.
  {
    VisibilityPolygon polygon = RotatedOverlap(R, K, 0.05, 0.0);
    const VisibilityPolygon original = polygon;
    CorrectionExtents e;
    PolygonToRectangle(polygon, R, K, false, e);
    ExpectRectangleInside(polygon, original);
    // Extents are read from the rectangle's corners and measured from the frame edges at ±50 rows
    // and ±80 columns.
    EXPECT_FLOAT_EQ(e.left, 80.0f + polygon[0].y);
    EXPECT_FLOAT_EQ(e.down, polygon[1].x - 50.0f);
    EXPECT_FLOAT_EQ(e.right, polygon[2].y - 80.0f);
    EXPECT_FLOAT_EQ(e.up, 50.0f + polygon[3].x);
    // The window from these extents lies inside the rectangle.
    const VisibilityWindow w = BordersToWindow(e, R, K, false, false);
    EXPECT_GE(w.left - 80.0, polygon[0].y);
    EXPECT_LE(80.0 - w.right, polygon[2].y);
    EXPECT_GE(w.up - 50.0, polygon[0].x);
    EXPECT_LE(50.0 - w.down, polygon[1].x);
  }
}

TEST(VisibilityWindow, BordersToWindowRoundsOutward) {
  // Pans from -3.5 to 6.2 along v and from -1 to 0 along h.
  CorrectionExtents e;
  e.up = 6.2f;
  e.down = -3.5f;
  e.left = 0.0f;
  e.right = -1.0f;
  const VisibilityWindow w = BordersToWindow(e, 288, 720, false, false);
  // Every border is rounded outward to a whole pixel: up 6.2 becomes 7, down -3.5 becomes 4, left
  // 0 stays 0 and right -1 becomes 1.
  EXPECT_TRUE(SameWindow(w, Window(0, 1, 7, 4, 720, 288))) << w;
}

TEST(VisibilityWindow, BordersToWindowKeepsTheAspect) {
  // 600 columns by 288 rows covered in a 720 x 288 frame: rows shrink by 24 on each side.
  CorrectionExtents e;
  e.left = 60;
  e.right = -60;
  const VisibilityWindow w = BordersToWindow(e, 288, 720, true, false);
  // 600 columns at 720:288 need 600 * 288 / 720 = 240 rows, so 48 rows go, 24 on each side; the
  // extents are rewritten to match.
  EXPECT_TRUE(SameWindow(w, Window(60, 60, 24, 24, 720, 288))) << w;
  EXPECT_FLOAT_EQ(e.up, 24.0f);
  EXPECT_FLOAT_EQ(e.down, -24.0f);
  // Too few columns for the rows: the columns shrink instead.
  CorrectionExtents f;
  f.up = 44;
  f.down = -44;
  const VisibilityWindow v = BordersToWindow(f, 288, 720, true, false);
  // 200 rows need 200 * 720 / 288 = 500 columns, so 220 columns go, 110 on each side.
  EXPECT_TRUE(SameWindow(v, Window(110, 110, 44, 44, 720, 288))) << v;
}

TEST(VisibilityWindow, BordersToWindowEvenForYuvAndClampedToTheFrame) {
  CorrectionExtents e;
  e.up = 4.2f;   // 5 -> 6
  e.down = -2;   // stays 2
  e.left = 1;    // 1 -> 2
  e.right = -3;  // 3 -> 4
  // The last argument asks for even values: each border is first rounded outward and then raised
  // to the next even number.
  EXPECT_TRUE(SameWindow(BordersToWindow(e, 100, 160, false, true), Window(2, 4, 6, 2, 160, 100)));
  CorrectionExtents wild;
  wild.up = 1e9f;
  wild.down = std::nanf("");
  wild.left = -3;
  wild.right = 0;
  // Huge and NaN extents are clamped to the frame height, and the negative left extent gives no
  // left border.
  EXPECT_TRUE(SameWindow(BordersToWindow(wild, 100, 160, false, false), Window(0, 0, 100, 100, 160, 100)));
}

// Maps (v, h) with an affine transform.
Point2D Apply(const iGlobalTrafo& Z, double v, double h) {
  // The point is given as (row, column) in centred coordinates, matching how the outlines are laid
  // out.
  return Point2D::GlobalTrafo(Point2D(static_cast<RealDat>(v), static_cast<RealDat>(h)), Z.GetTrafoMatrix());
}

TEST(VisibilityWindow, ZoomUpMapsTheWindowOntoTheFrame) {
  const long R = 576;
  const long K = 720;
  // Already of the frame's aspect: 8 border rows and 10 border columns on every side.
  iGlobalTrafo Z;
  ZoomingUpTrafo(Z, Window(10, 10, 8, 8, K, R), R, K);
  EXPECT_EQ(Z.GetType(), iTrafoType::kAffine);
  // The window corners (-280, -350) and (280, 350) must land on the frame corners, which gives row
  // scale 576 / 560 and column scale 720 / 700.
  const Point2D tl = Apply(Z, 8 - 288.0, 10 - 360.0);
  const Point2D br = Apply(Z, 288.0 - 8, 360.0 - 10);
  EXPECT_NEAR(tl.x, -288.0, 1e-3);
  EXPECT_NEAR(tl.y, -360.0, 1e-3);
  EXPECT_NEAR(br.x, 288.0, 1e-3);
  EXPECT_NEAR(br.y, 360.0, 1e-3);
  EXPECT_NEAR(Z.GetElement(0, 0), 576.0 / 560.0, 1e-5);
  EXPECT_NEAR(Z.GetElement(1, 1), 720.0 / 700.0, 1e-5);

  // A window of another aspect is cut to the frame's aspect first: the zoom is uniform.
  ZoomingUpTrafo(Z, Window(8, 8, 4, 4, K, R), R, K);
  EXPECT_NEAR(Z.GetElement(0, 0), Z.GetElement(1, 1), 1e-5);
  // The window has 704 columns and 568 rows. At the frame's 576:720 aspect, 704 columns need only
  // 563.2 rows, so the rows are cut and both axes scale by 720 / 704.
  EXPECT_NEAR(Z.GetElement(1, 1), 720.0 / 704.0, 1e-5);
  EXPECT_NEAR(Z.GetElement(0, 2), 0.0, 1e-3);  // symmetric borders: centred
  EXPECT_NEAR(Z.GetElement(1, 2), 0.0, 1e-3);

  // Off-centre window: its centre goes to the frame centre.
  ZoomingUpTrafo(Z, Window(40, 0, 32, 0, K, R), R, K);
  // Borders of 32 rows at the top and 40 columns at the left put the window's centre at (16, 20)
  // in centred coordinates.
  const Point2D c = Apply(Z, 16.0, 20.0);
  EXPECT_NEAR(c.x, 0.0, 1e-3);
  EXPECT_NEAR(c.y, 0.0, 1e-3);
}

TEST(VisibilityWindow, ZoomUpOfAnEmptyWindowIsTheIdentity) {
  iGlobalTrafo Z;
  // The first window leaves no rows or columns, and the second has borders wider than the frame;
  // both must give the identity, still of affine type.
  for (const VisibilityWindow& w : {Window(0, 160, 0, 100, 160, 100), Window(100, 100, 0, 0, 160, 100)}) {
    ZoomingUpTrafo(Z, w, 100, 160);
    EXPECT_TRUE(Z.isIdentity(1e-6f)) << w;
    EXPECT_EQ(Z.GetType(), iTrafoType::kAffine);
  }
}

// ---------------------------------------------------------------------------
// Best window and zoom-up over a faked run
// ---------------------------------------------------------------------------

// A stabilizer whose run is faked: frame size, pair motions and corrections are set directly,
// as the per-frame step would leave them.
class StabilizerProbe : public iSeqStabilizer {
public:
  using iSeqStabilizer::iSeqStabilizer;

  // Sets the fields the per-frame step would leave behind. The pair table has at least 100 rows;
  // rows past the given pairs stay zero and are marked as cuts. The polygon is reset to the full
  // frame, every correction is the identity, and the current frame number is frames + 1.
  void FakeRun(long R, long K, const std::vector<std::array<double, 4>>& pairs, long frames) {
    frameRows = static_cast<int32_t>(R);
    frameCols = static_cast<int32_t>(K);
    const long rows = std::max(100L, static_cast<long>(pairs.size()));
    pairMotion.ResizeAndClear(rows, 4);
    pairContinuous = iVectorUC(rows, static_cast<unsigned char>(0));
    for (size_t r = 0; r < pairs.size(); ++r) {
      for (int i = 0; i < 4; ++i) pairMotion.SetElement(static_cast<long>(r), i, static_cast<RealDat>(pairs[r][i]));
      pairContinuous.SetElement(static_cast<long>(r), 1);
    }
    pairCount = static_cast<int32_t>(pairs.size());
    polygon = FrameOutline(R, K);
    // One identity correction per faked frame, so getStoredCorrection(k) is defined for k in [0,
    // frames).
    corrections.assign(static_cast<size_t>(frames), iGlobalTrafo());
    correctionCount = static_cast<int32_t>(frames);
    currentFrameNumber = frames + 1;
  }
  void SetCorrection(long k, const iGlobalTrafo& C) { corrections[static_cast<size_t>(k)] = C; }
  void SetExtents(RealDat up, RealDat down, RealDat right, RealDat left) {
    extentUp = up;
    extentDown = down;
    extentRight = right;
    extentLeft = left;
  }
  void SetFrameNumber(long n) { currentFrameNumber = n; }
  void Cut(long r) { pairContinuous.SetElement(r, 0); }
  void SetYuvInput() { yuvInput = 1; }
  // The frame index at which the current zoom-up segment starts, as finishZoomUp leaves it.
  long ZoomSegmentStart() const { return zoomSegmentStart; }
};

std::unique_ptr<StabilizerProbe> MakeProbe(const iVectorUC& lengths, const Flags& f) {
  return std::make_unique<StabilizerProbe>(lengths, f.limitToWindow, f.crop, f.fill, f.zeroRotation, f.integerPan,
                                           f.zoomUp, f.keepAspect, f.fields, f.sideBySide, 3);
}

// A shaky camera: a slow drift plus a fixed pseudo-random shake in every parameter.
std::vector<std::array<double, 4>> ShakyPairs(long n, double rotation, double zoom) {
  iRandom rng(11);
  // Draws are scaled by 32767 and shifted by 0.5 so that they centre on zero; the fixed seed gives
  // the same pairs on every run.
  const auto u = [&rng] { return rng.Next() / 32767.0 - 0.5; };
  std::vector<std::array<double, 4>> pairs;
  // Each pan has a drift (0.3 rows, -0.2 columns) plus a shake scaled by 6. Zoom and rotation get
  // the same kind of noise scaled by the given amplitudes.
  for (long r = 0; r < n; ++r) pairs.push_back({0.3 + 6 * u(), -0.2 + 6 * u(), zoom * u(), rotation * u()});
  return pairs;
}

// The corrections the recomputation of the best window makes: the chain without limits.
std::vector<iGlobalTrafo> ChainCorrections(const std::vector<std::array<double, 4>>& pairs, const iVectorUC& lengths,
                                           long frames) {
  // Uses the same pair table and lengths as the probe but no window or limit, so these are the
  // unlimited corrections the best-window search should see.
  PairRun run(static_cast<long>(pairs.size()), lengths);
  for (size_t r = 0; r < pairs.size(); ++r) {
    run.SetPair(static_cast<long>(r), pairs[r][0], pairs[r][1], pairs[r][2], pairs[r][3]);
  }
  std::vector<iGlobalTrafo> out;
  for (const iVectorR& q : run.Chain(frames)) out.emplace_back(Vector2Trafo(q));
  return out;
}

// Like WindowCovered, allowing the window to stick out by tol pixels (float rounding).
bool WindowCoveredWithin(const iGlobalTrafo& C, const VisibilityWindow& w, long R, long K, double tol) {
  const RealDat R2 = static_cast<RealDat>(R / 2.0);
  const RealDat K2 = static_cast<RealDat>(K / 2.0);
  const Point2D frame[4] = {{-R2, -K2}, {-R2, K2}, {R2, K2}, {R2, -K2}};
  // Unlike WindowCovered, the corners come from R and K, and the allowed outside distance is
  // measured per edge as s / len against tol.
  const double top = w.up - R / 2.0, bottom = R / 2.0 - w.down, left = w.left - K / 2.0, right = K / 2.0 - w.right;
  const double corners[4][2] = {{top, left}, {top, right}, {bottom, right}, {bottom, left}};
  const iRealField M = C.GetTrafoMatrix();
  Point2D t[4];
  for (int i = 0; i < 4; ++i) t[i] = Point2D::GlobalTrafo(frame[i], M);
  for (int i = 0; i < 4; ++i) {
    const Point2D& a = t[i];
    const Point2D& b = t[(i + 1) % 4];
    const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    for (const auto& p : corners) {
      const double s = (static_cast<double>(b.x) - a.x) * (p[1] - a.y) - (static_cast<double>(b.y) - a.y) * (p[0] - a.x);
      if (s / len > tol) return false;
    }
  }
  return true;
}

TEST(VisibilityWindowBest, PansOnlyWindowComesFromTheLargestShifts) {
  const iVectorUC lengths = Lengths(5, 5, 0, 0);
  const auto s = MakeProbe(lengths, Flags());
  const auto pairs = ShakyPairs(30, 0, 0);
  s->FakeRun(100, 160, pairs, 25);
  // Extents and window of the engine before: they must be put back.
  s->SetExtents(1, -2, -3, 4);
  VisibilityWindow best;
  s->getBestVisibilityWindow(best);

  double up = 0, down = 0, left = 0, right = 0;
  for (const iGlobalTrafo& C : ChainCorrections(pairs, lengths, 25)) {
    // Positive row pans need a top border and negative ones a bottom border; positive column pans
    // need a left border and negative ones a right border.
    up = std::max(up, static_cast<double>(C.GetElement(0, 2)));
    down = std::max(down, -static_cast<double>(C.GetElement(0, 2)));
    left = std::max(left, static_cast<double>(C.GetElement(1, 2)));
    right = std::max(right, -static_cast<double>(C.GetElement(1, 2)));
  }
  ASSERT_GT(up + down + left + right, 4.0);  // the shake must move the frames
  // ceil of a value minus 1e-4 rounds outward while ignoring float noise, so a shift of 3.00001
  // still needs only 3 border pixels.
  const VisibilityWindow want = Window(static_cast<int32_t>(std::ceil(left - 1e-4)),
                                       static_cast<int32_t>(std::ceil(right - 1e-4)),
                                       static_cast<int32_t>(std::ceil(up - 1e-4)),
                                       static_cast<int32_t>(std::ceil(down - 1e-4)), 160, 100);
  EXPECT_TRUE(SameWindow(best, want)) << best << " want " << want;

  // The engine's state is unchanged.
  EXPECT_EQ(s->getExtentUp(), 1.0f);
  EXPECT_EQ(s->getExtentDown(), -2.0f);
  EXPECT_EQ(s->getExtentRight(), -3.0f);
  EXPECT_EQ(s->getExtentLeft(), 4.0f);
  // The search must leave the working window, every stored correction and the four-point polygon
  // as they were before the call.
  EXPECT_TRUE(SameWindow(s->getWindow(), VisibilityWindow()));
  for (long k = 0; k < 25; ++k) EXPECT_TRUE(s->getStoredCorrection(k).isIdentity(1e-9f)) << k;
  EXPECT_EQ(s->getPolygon().size(), 4u);
}

TEST(VisibilityWindowBest, EveryCorrectedFrameCoversTheBestWindow) {
  for (bool keepAspect : {false, true}) {
    const iVectorUC lengths = Lengths(6, 6, 6, 6);
    Flags f;
    f.keepAspect = keepAspect ? 1 : 0;
    const auto s = MakeProbe(lengths, f);
    const auto pairs = ShakyPairs(40, 0.02, 0.01);
    s->FakeRun(120, 160, pairs, 34);
    VisibilityWindow best;
    s->getBestVisibilityWindow(best);
    EXPECT_EQ(best.width, 160);
    EXPECT_EQ(best.height, 120);
    // Rows and columns left inside the best window must stay above half the frame, so the shake in
    // all four parameters is not allowed to consume the picture.
    const long rows = best.height - best.up - best.down;
    const long cols = best.width - best.left - best.right;
    EXPECT_GT(rows, 60) << best;
    EXPECT_GT(cols, 80) << best;
    if (keepAspect) {
      EXPECT_NEAR(static_cast<double>(rows) / cols, 120.0 / 160.0, 0.03) << best;
    }
    const std::vector<iGlobalTrafo> chain = ChainCorrections(pairs, lengths, 34);
    for (size_t k = 0; k < chain.size(); ++k) {
      EXPECT_TRUE(WindowCoveredWithin(chain[k], best, 120, 160, 1e-3)) << "frame " << k + 1 << " window " << best;
    }
    // Asked again, the same window (the search is seeded the same way every time).
    VisibilityWindow again;
    s->getBestVisibilityWindow(again);
    EXPECT_TRUE(SameWindow(best, again));
  }
}

TEST(VisibilityWindowBest, SceneCutRestartsTheHistory) {
  const iVectorUC lengths = Lengths(5, 5, 0, 0);
  std::vector<std::array<double, 4>> pairs(20, {0, 0, 0, 0});
  // Row 9 holds a jump of 40 rows between frames 10 and 11, and all other pairs are still.
  pairs[9] = {40, 0, 0, 0};
  VisibilityWindow best;
  // Without a cut the jump shifts the frames around it.
  const auto s = MakeProbe(lengths, Flags());
  s->FakeRun(100, 160, pairs, 15);
  s->getBestVisibilityWindow(best);
  EXPECT_GT(best.up + best.down, 20) << best;
  // A jump across a cut is no motion: nothing is shifted.
  const auto cut = MakeProbe(lengths, Flags());
  cut->FakeRun(100, 160, pairs, 15);
  // Marking pair 9 as a cut turns the jump into a scene change, so no frame is shifted and the
  // window has no borders.
  cut->Cut(9);
  cut->getBestVisibilityWindow(best);
  EXPECT_TRUE(SameWindow(best, Window(0, 0, 0, 0, 160, 100))) << best;
}

TEST(VisibilityWindowBest, FieldModeReportsWholeColumnsAfterTheRecomputation) {
  Flags f;
  f.fields = 1;
  const iVectorUC lengths = Lengths(5, 5, 0, 0);
  const auto s = MakeProbe(lengths, f);
  std::vector<std::array<double, 4>> pairs(20, {0, 0, 0, 0});
  // Length 5 gives an average of 2 half columns, so frame 2 is corrected by 2 - 10 = -8 half
  // columns.
  pairs[0] = {0, 10, 0, 0};  // 10 half columns to the right between frames 1 and 2
  s->FakeRun(288, 360, pairs, 15);
  VisibilityWindow best;
  s->getBestVisibilityWindow(best);
  // Frame 2 is moved back by 8 half columns: 8 border half columns on the right.
  EXPECT_TRUE(SameWindow(best, Window(0, 16, 0, 0, 720, 288))) << best;
}

TEST(VisibilityWindowBest, YuvFramesNeedEvenWindowValues) {
  struct Case {
    VisibilityWindow w;
    const char* message;
  };
  // For YUV input each value must be even. The values are checked in the order width, height,
  // left, right, up, down, and each row fixes the one before it, so the next check is the one that
  // fails.
  const Case cases[] = {
      {Window(1, 1, 1, 1, 63, 47), "width needs to be even"},
      {Window(1, 1, 1, 1, 64, 47), "height needs to be even"},
      {Window(1, 1, 1, 1, 64, 48), "left needs to be even"},
      {Window(2, 1, 1, 1, 64, 48), "right needs to be even"},
      {Window(2, 2, 1, 1, 64, 48), "up needs to be even"},
      {Window(2, 2, 2, 1, 64, 48), "down needs to be even"},
  };
  const auto s = MakeProbe(Lengths(3, 3, 0, 0), Flags());
  s->SetYuvInput();
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownText([&] { s->setVisibilityWindow(c.w); }), Err("iSeqStabilizer::setVisibilityWindow", c.message))
        << c.w;
  }
  // None of the refused windows was stored, so no window is set until the all-even one is given.
  EXPECT_FALSE(s->isWindowSet());
  EXPECT_EQ(s->setVisibilityWindow(Window(2, 2, 2, 2, 64, 48)), 0);
  EXPECT_TRUE(s->isWindowSet());
}

TEST(VisibilityWindowBest, LimitCorrectionUsesTheWorkingWindow) {
  const auto s = MakeProbe(Lengths(5, 5, 0, 0), Flags());
  s->FakeRun(100, 160, std::vector<std::array<double, 4>>(10, {0, 0, 0, 0}), 3);
  iGlobalTrafo C(Vector2Trafo(Params(-9, 9, 0, 0)));
  // No window is set yet, so the correction passes unchanged.
  s->limitCorrection(C);  // no window yet: unchanged
  EXPECT_FLOAT_EQ(C.GetElement(0, 2), -9.0f);
  s->setVisibilityWindow(Window(4, 4, 10, 6, 160, 100));
  // The working window has down border 6 and left border 4, so the row pan -9 becomes -6 and the
  // column pan 9 becomes 4.
  s->limitCorrection(C);
  EXPECT_FLOAT_EQ(C.GetElement(0, 2), -6.0f);
  EXPECT_FLOAT_EQ(C.GetElement(1, 2), 4.0f);
}

TEST(VisibilityWindowBest, ZoomUpSegmentRewritesItsCorrections) {
  Flags f;
  f.zoomUp = 1;
  const auto s = MakeProbe(Lengths(5, 5, 0, 0), f);
  s->FakeRun(100, 160, std::vector<std::array<double, 4>>(10, {0, 0, 0, 0}), 6);
  for (long k = 0; k < 6; ++k) s->SetCorrection(k, iGlobalTrafo(Vector2Trafo(Params(k - 2.0, 0, 0, 0))));
  // The argument order is up, down, right, left. Rounded outward, the extents give a window with
  // up 4, down 2 and 8 columns on each side.
  s->SetExtents(4, -2, -8, 8);
  s->SetFrameNumber(6);  // frames 1 to 5 are done
  s->finishZoomUp();
  // The window of the extents, and the zoom that maps it onto the frame.
  EXPECT_TRUE(SameWindow(s->getWindow(), Window(8, 8, 4, 2, 160, 100))) << s->getWindow();
  iGlobalTrafo Z;
  ZoomingUpTrafo(Z, s->getWindow(), 100, 160);
  for (long k = 0; k < 6; ++k) {
    iGlobalTrafo want(Vector2Trafo(Params(k - 2.0, 0, 0, 0)));
    // With frame number 6, the segment covers corrections 0 to 4, and only those get Z applied
    // from the left; correction 5 must stay untouched.
    if (k <= 4) want.MultLeft(Z);  // frames 1 to 5 of the segment
    EXPECT_TRUE(s->getStoredCorrection(k).GetTrafoMatrix().isEqual(want.GetTrafoMatrix(), 1e-5f)) << k;
  }
  // The next segment starts at index 5. The extents are cleared and the polygon is reset to the
  // full frame for it.
  EXPECT_EQ(s->ZoomSegmentStart(), 5);
  EXPECT_EQ(s->getExtentUp(), 0.0f);
  EXPECT_EQ(s->getExtentDown(), 0.0f);
  EXPECT_EQ(s->getPolygon().size(), 4u);

  // A frame number beyond the corrections is refused.
  s->SetFrameNumber(8);
  EXPECT_EQ(ThrownText([&] { s->setZoomUp(); }),
            Err("iSeqStabilizer::setZoomUp", "nImg=8 is larger than number of estimated corrections 6"));
}

TEST(VisibilityWindowBest, UpdateIntersectionPolygonClipsByTheStoredCorrection) {
  const auto s = MakeProbe(Lengths(5, 5, 5, 5), Flags());
  s->FakeRun(100, 160, std::vector<std::array<double, 4>>(10, {0, 0, 0, 0}), 3);
  // Clipping by the identity correction leaves the outline with its four points.
  s->updateIntersectionPolygon(1);  // the identity leaves it alone
  EXPECT_EQ(s->getPolygon().size(), 4u);
  const iGlobalTrafo C(Vector2Trafo(Params(2, -3, 0, 0.05)));
  s->SetCorrection(2, C);
  // The engine clips by the stored correction 2, and the result must match ClipPolygonByFrame on a
  // fresh outline exactly, point for point.
  s->updateIntersectionPolygon(2);
  VisibilityPolygon want = FrameOutline(100, 160);
  ClipPolygonByFrame(want, C, 100, 160);
  ASSERT_EQ(s->getPolygon().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(s->getPolygon()[i].x, want[i].x);
    EXPECT_EQ(s->getPolygon()[i].y, want[i].y);
  }
  // Only indices below the 3 stored corrections are valid.
  EXPECT_EQ(ThrownText([&] { s->updateIntersectionPolygon(3); }),
            Err("iSeqStabilizer::updateIntersectionPolygon", "n=3 outsided valid range of [0,3)"));
}

}  // namespace

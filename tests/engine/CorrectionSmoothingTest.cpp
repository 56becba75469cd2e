/*
 * Tests the geometry helpers of correction smoothing, then the smoothing and window limiting built
 * on them. A similarity is held either as a 3x3 matrix or as a four-element vector: two pans, zoom
 * (scale minus one) and rotation. Vector2Trafo and Trafo2Vector convert between the two forms, and
 * the inversion, fraction-scaling and pan-correction tests all work through that pair. The
 * smoothing tests set per-pair motions on a PairRun from the support header and read back
 * corrections. The limit tests check that LimitCorrectionToWindow clamps pans, or scales the
 * motion, until the visibility window is covered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CorrectionSmoothing.h"
#include "SeqStabilizerSupport.h"
#include "TestSupport.h"
#include "iGlobalTrafo.h"
#include "iRandom.h"
#include "iRealField.h"
#include "iVectorR.h"
#include "iVectorUC.h"

namespace {

using namespace seqtest;
using testsupport::Err;
using testsupport::ThrownText;

// ---------------------------------------------------------------------------
// Parameter vector and matrix helpers
// ---------------------------------------------------------------------------

TEST(SmoothingGeometry, Vector2TrafoBuildsTheSimilarity) {
  // Params(3, -4, 0.5, 0.3) gives scale 1 + 0.5 = 1.5 and angle 0.3. The upper-left block is the
  // scale times a rotation, the last column holds the pans and the last row is 0 0 1.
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
  // Pure pans, zoom in and out, and mixed cases. A rotation of 3.0, just below pi, must also come
  // back unchanged.
  const double cases[][4] = {
      {0, 0, 0, 0}, {10, -7.5, 0, 0}, {0, 0, 0.2, 0}, {0, 0, -0.3, 0}, {1, 2, 0.05, -0.4}, {-3, 4, 1.0, 3.0},
  };
  for (const auto& c : cases) {
    const iVectorR p = Trafo2Vector(Vector2Trafo(Params(c[0], c[1], c[2], c[3])));
    ASSERT_EQ(p.GetLength(), 4);
    // Tolerance 1e-5 because the matrix holds floats.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.GetElement(i), c[i], 1e-5) << "parameter " << i;
  }
}

TEST(SmoothingGeometry, Trafo2VectorReadsOnlyTheSimilarityElements) {
  iRealField T(3, 3, iClear::Yes);
  T.SetElement(0, 0, 0.0f);
  // Only column 0 and the translation column are read: (0,0) = 0 and (1,0) = 2 give zoom 2 - 1 = 1
  // and angle pi/2, and the 99s in column 1 change nothing.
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

TEST(SmoothingGeometry, SizesAreChecked) {
  // Each helper names itself and the wrong size. Vector2Trafo and CorrectPan report the length
  // found against 4.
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

TEST(SmoothingGeometry, InvertSimilarityGivesTheInverse) {
  const iRealField T = Vector2Trafo(Params(7, -3, 0.2, 0.15));
  // T times its inverse must equal the identity to within 1e-5.
  const iRealField product = T * InvertSimilarityTrafo(T);
  for (int v = 0; v < 3; ++v) {
    for (int h = 0; h < 3; ++h) EXPECT_NEAR(product.GetElement(v, h), v == h ? 1.0 : 0.0, 1e-5) << v << "," << h;
  }
}

TEST(SmoothingGeometry, InvertSimilarityRefusesDegenerateAndNonFiniteScales) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  // Each row sets a00 = a11 and a01 = -a10, plus the pans. The cases are zero scale, scale 1e-4,
  // NaN or infinity in the rotation part, and NaN in a pan.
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
    // rfind(prefix, 0) == 0 holds only when the text starts with the prefix; the values after it
    // are not compared.
    EXPECT_EQ(text.rfind(Err("InvertSimilarityTrafo", "similarity is not invertible: "), 0), 0u) << text;
  }
}

TEST(SmoothingGeometry, ScaleGlobalMotionTakesAFraction) {
  // Half of a zoom by 2: the reciprocal scale goes halfway from 1 to 1/2.
  iRealField T = Vector2Trafo(Params(0, 0, 1, 0));
  ScaleGlobalMotion(T, 0.5f, 0);
  // A reciprocal scale of 3/4 is a scale of 4/3, so the zoom parameter is 1/3.
  EXPECT_NEAR(Trafo2Vector(T).GetElement(2), 1.0 / 3.0, 1e-6);

  // Fraction 1 keeps the motion, fraction 0 leaves the identity.
  const iVectorR p = Params(4, -6, 0.1, 0.2);
  iRealField whole = Vector2Trafo(p);
  ScaleGlobalMotion(whole, 1.0f, 1);
  iRealField none = Vector2Trafo(p);
  // Fraction 0 must bring every parameter back to 0, including the pans, with the last argument 1.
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
  // The rotation is halved as well: pi/2 becomes pi/4.
  EXPECT_NEAR(hv.GetElement(3), kPi / 4, 1e-6);
}

TEST(SmoothingGeometry, ScaleGlobalMotionChecksTheFraction) {
  // -0.1 and 1.5 lie outside [0,1], and NaN fails any comparison. The expected text uses %g for
  // every case, NaN included.
  for (float c : {-0.1f, 1.5f, std::nanf("")}) {
    iRealField T = Vector2Trafo(Params(1, 1, 0, 0));
    char text[64];
    std::snprintf(text, sizeof text, "scale %g should be in [0,1]", static_cast<double>(c));
    EXPECT_EQ(ThrownText([&] { ScaleGlobalMotion(T, c, 0); }), Err("ScaleGlobalMotion", text));
  }
}

TEST(SmoothingGeometry, CorrectPanTurnsAndScalesThePan) {
  // Scale 1 + 1 = 2 and rotation pi/2.
  iVectorR p = Params(1, 2, 1, kPi / 2);
  CorrectPan(p);
  // s = 2: (cos p0 - sin p1, cos p1 + sin p0) = (-2, 1), times 2.
  EXPECT_NEAR(p.GetElement(0), -4.0, 1e-5);
  EXPECT_NEAR(p.GetElement(1), 2.0, 1e-5);
  // Zoom and rotation are untouched; only the pans are rewritten.
  EXPECT_FLOAT_EQ(p.GetElement(2), 1.0f);
  EXPECT_FLOAT_EQ(p.GetElement(3), static_cast<float>(kPi / 2));
}


// ---------------------------------------------------------------------------
// Smoothing
// ---------------------------------------------------------------------------

TEST(Smoothing, LengthsBelowTwoGiveTheIdentity) {
  // Every length is below two. The large pair motion shows that nothing is averaged.
  PairRun run(10, Lengths(1, 0, 1, 0));
  run.SetPair(0, 5, 5, 0.1, 0.1);
  // The motion is not looked at, not even the frame index.
  const iRealField C = run.Correct(0, Params(3, -2, 0.1, 0.05));
  for (int v = 0; v < 3; ++v) {
    // Exact equality, with no tolerance.
    for (int h = 0; h < 3; ++h) EXPECT_EQ(C.GetElement(v, h), v == h ? 1.0f : 0.0f);
  }
}

TEST(Smoothing, ConstantPanNeedsNoCorrection) {
  PairRun run(20, Lengths(5, 5, 0, 0));
  // Every pair pans by 2 in the second parameter, so the smoothed path equals the real one and
  // every correction from Chain(15) is zero to within 1e-5.
  for (long r = 0; r < 20; ++r) run.SetPair(r, 0, 2, 0, 0);
  const std::vector<iVectorR> c = run.Chain(15);
  for (size_t n = 0; n < c.size(); ++n) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[n].GetElement(i), 0.0, 1e-5) << "frame " << n + 1 << " param " << i;
  }
}

TEST(Smoothing, JumpIsSpreadOverTheFilterLength) {
  // The camera jumps by 10 rows between frames 1 and 2 and then stays still.
  PairRun run(30, Lengths(5, 5, 0, 0));
  // Only pair 0 moves: 10 in the first parameter.
  run.SetPair(0, 10, 0, 0, 0);
  const std::vector<iVectorR> c = run.Chain(20);
  EXPECT_NEAR(c[1].GetElement(0), -8.0, 1e-4);  // frame 2 moves by 2 instead of 10
  // -6.4 is four fifths of -8.
  EXPECT_NEAR(c[2].GetElement(0), -6.4, 1e-4);
  double previous = c[2].GetElement(0);
  // From frame 4 on, each correction stays negative, rises strictly toward 0, and the second
  // parameter stays 0.
  for (size_t n = 3; n < c.size(); ++n) {
    const double v = c[n].GetElement(0);
    EXPECT_LT(v, 0.0) << "frame " << n + 1;
    EXPECT_GT(v, previous) << "frame " << n + 1;  // shrinking toward 0
    EXPECT_NEAR(c[n].GetElement(1), 0.0, 1e-6);
    previous = v;
  }
  // The extents saw the largest downward shift.
  EXPECT_NEAR(run.extents.down, -8.0, 1e-4);
  // No correction was positive, so up stays exactly 0.
  EXPECT_EQ(run.extents.up, 0.0f);
}

TEST(Smoothing, SceneCutEndsTheAverage) {
  PairRun run(10, Lengths(3, 3, 3, 3));
  for (long r = 0; r < 10; ++r) run.SetPair(r, 4, -3, 0.02, 0.01);
  // A 0 in pairContinuous at index 4 marks the cut. Every pair has the same motion, so only the
  // cut can explain a zero correction.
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
  // (2 + 6 + 0) / 3 - 2 = 2/3.
  EXPECT_NEAR(q.GetElement(1), (2.0 + 6.0 + 0.0) / 3.0 - 2.0, 1e-5);
}

TEST(Smoothing, IntegerPanRoundsHalvesAwayFromZero) {
  PairRun run(10, Lengths(2, 2, 0, 0));
  // Pan corrections are rounded to whole numbers.
  run.integerPan = true;
  // S = (5 + 0) / 2 = 2.5, so the correction is 2.5 - 5 = -2.5; and +2.5 the other way.
  const iVectorR down = Trafo2Vector(run.Correct(3, Params(5, -5, 0, 0)));
  // -2.5 gives -3 and +2.5 gives 3, away from zero; rounding to even would give ±2.
  EXPECT_EQ(down.GetElement(0), -3.0f);
  EXPECT_EQ(down.GetElement(1), 3.0f);
  // The extents record the rounded values, not the raw ±2.5.
  EXPECT_EQ(run.extents.down, -3.0f);
  EXPECT_EQ(run.extents.left, 3.0f);
}

TEST(Smoothing, ZeroRotationForcesTheSmoothedRotationToZero) {
  PairRun run(10, Lengths(2, 2, 2, 2));
  // The smoothed rotation is forced to 0, so the correction is minus the frame's rotation,
  // although pair 3 also rotates by 0.1.
  run.zeroRotation = true;
  run.SetPair(3, 0, 0, 0, 0.1);
  const iVectorR q = Trafo2Vector(run.Correct(3, Params(0, 0, 0, 0.1)));
  EXPECT_NEAR(q.GetElement(3), -0.1, 1e-6);
}

TEST(Smoothing, FrameIndexIsChecked) {
  PairRun run(6, Lengths(3, 3, 0, 0));
  // A run of 6 frames accepts k from 1 to 5. Each of 0, 6 and -1 is refused with its own value in
  // the message.
  for (long k : {0L, 6L, -1L}) {
    EXPECT_EQ(ThrownText([&] { run.Correct(k, Params(0, 0, 0, 0)); }),
              Err("iSeqStabilizer::getCorrection", "frame " + std::to_string(k) + " must be in [1,6)"));
  }
}


// ---------------------------------------------------------------------------
// Limiting to a window
// ---------------------------------------------------------------------------

TEST(Smoothing, LimitClampsPansToTheBorders) {
  // A window for a 100-row, 160-column frame. The cases show the first pan clamped to [-6, 10] and
  // the second to [-4, 3], with (-20, 20) clamped on both axes to (-6, 3).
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
  // A window of zero size gives no limit: the matrix is unchanged to within 1e-9.
  LimitCorrectionToWindow(C, Window(0, 0, 0, 0, 0, 100), Lengths(5, 5, 5, 5), 100, 160);
  EXPECT_TRUE(C.GetTrafoMatrix().isEqual(before.GetTrafoMatrix(), 1e-9f));
}

TEST(Smoothing, LimitedCorrectionNeverUncoversTheWindow) {
  const long R = 100;
  const long K = 160;
  const VisibilityWindow w = Window(16, 16, 10, 10, K, R);
  // The fixed seed 5 makes the 200 cases repeatable: pans of about ±20, zoom and rotation of about
  // ±0.1.
  iRandom rng(5);
  const auto u = [&rng] { return rng.Next() / 32767.0; };
  int changed = 0;
  for (int i = 0; i < 200; ++i) {
    const iVectorR p = Params(40 * u() - 20, 40 * u() - 20, 0.2 * u() - 0.1, 0.2 * u() - 0.1);
    iGlobalTrafo C(Vector2Trafo(p));
    // Checked before limiting, because a correction that already covers the window must be left
    // exactly as it was.
    const bool coveredBefore = WindowCovered(C, w, R, K);
    const iRealField before = C.GetTrafoMatrix();
    LimitCorrectionToWindow(C, w, Lengths(5, 5, 5, 5), R, K);
    EXPECT_TRUE(WindowCovered(C, w, R, K)) << "case " << i;
    if (coveredBefore) {
      EXPECT_TRUE(C.GetTrafoMatrix().isEqual(before, 1e-6f)) << "case " << i << " was covered already";
    } else {
      ++changed;
    }
  }
  // More than 20 of the 200 cases must have needed limiting.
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
  // The expectation is built by the same fifty steps of 0.9 with the last argument 1.
  for (int i = 0; i < 50; ++i) ScaleGlobalMotion(expected, 0.9f, 1);
  EXPECT_TRUE(C.GetTrafoMatrix().isEqual(expected, 1e-6f));
  EXPECT_FALSE(C.isIdentity(1e-6f));
  // 0.05 * 0.9^50 is about 0.00026: small, but not zero.
  EXPECT_NEAR(Trafo2Vector(C.GetTrafoMatrix()).GetElement(3), 0.05 * std::pow(0.9, 50), 1e-7);
  // Still uncovered after fifty steps, yet the limit stops.
  EXPECT_FALSE(WindowCovered(C, w, 100, 160));
}

TEST(Smoothing, LimitScalesTowardTheIdentityUntilCovered) {
  // A zoom-in with a small rotation: scaled down, never past what is needed.
  const VisibilityWindow w = Window(16, 16, 10, 10, 160, 100);
  // A rotation of 0.2 alone, with no pan and no zoom.
  iGlobalTrafo C(Vector2Trafo(Params(0, 0, 0.0, 0.2)));
  LimitCorrectionToWindow(C, w, Lengths(5, 5, 5, 5), 100, 160);
  EXPECT_TRUE(WindowCovered(C, w, 100, 160));
  const double rot = Trafo2Vector(C.GetTrafoMatrix()).GetElement(3);
  EXPECT_GT(rot, 0.0);
  EXPECT_LT(rot, 0.2);
  // One step of 0.9 less would uncover it.
  const iVectorR q = Trafo2Vector(C.GetTrafoMatrix());
  // A rotation of q / 0.9 is the motion one step of 0.9 earlier. It must leave the window
  // uncovered, so the limit stopped at the first step that covers it.
  EXPECT_FALSE(WindowCovered(iGlobalTrafo(Vector2Trafo(Params(0, 0, 0, q.GetElement(3) / 0.9))), w, 100, 160));
}

}  // namespace

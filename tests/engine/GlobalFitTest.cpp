#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "GlobalFit.h"
#include "TestSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iVectorR.h"

namespace {

using testsupport::Err;
using testsupport::kNoThrow;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

// Fixed-seed source of test data (splitmix64), independent of the fit's own generator.
class TestRng {
public:
  explicit TestRng(uint64_t seed) : m_state(seed) {}
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  /// Uniform in [-r, r).
  double Sym(double r) { return (2.0 * Unit() - 1.0) * r; }

private:
  uint64_t m_state;
};

// A 3x3 transform in centred (v, h) coordinates, in double.
struct Model {
  double a[3][3];

  void Map(double x, double y, double& xo, double& yo) const {
    const double w = a[2][0] * x + a[2][1] * y + a[2][2];
    xo = (a[0][0] * x + a[0][1] * y + a[0][2]) / w;
    yo = (a[1][0] * x + a[1][1] * y + a[1][2]) / w;
  }
};

// Similarity from (tv, th, a, b): the parameters the pairs method returns.
Model Similarity(double tv, double th, double a, double b) {
  return Model{{{1 + a, -b, tv}, {b, 1 + a, th}, {0, 0, 1}}};
}

// Pan, zoom z and rotation by deg degrees.
Model PanZoomRot(double tv, double th, double z, double deg) {
  const double t = deg * 3.14159265358979323846 / 180.0;
  return Similarity(tv, th, z * std::cos(t) - 1, z * std::sin(t));
}

Model Matrix(const iGlobalTrafo& T) {
  Model m{};
  for (long v = 0; v < 3; ++v) {
    for (long h = 0; h < 3; ++h) m.a[v][h] = T.GetElement(v, h);
  }
  return m;
}

// What to put on which pixels.
struct FieldSpec {
  long nv = 144;
  long nh = 180;
  Model truth = Similarity(0, 0, 0, 0);
  double noise = 0;         // uniform noise of this half-width on every vector
  double outlierShare = 0;  // share of pixels with random vectors of up to outlierRange
  double outlierRange = 15;
  bool outlierMotion = false;  // outliers follow outlierModel instead of random vectors
  Model outlierModel = Similarity(0, 0, 0, 0);
  double validShare = 1;  // share of valid pixels
  uint64_t seed = 1;
};

struct Field {
  iImageR Dv;
  iImageR Dh;
  iImageUC valid;
};

Field MakeField(const FieldSpec& s) {
  Field f{iImageR(s.nv, s.nh, iClear::Yes), iImageR(s.nv, s.nh, iClear::Yes), iImageUC()};
  f.valid.ResizeAndClear(s.nv, s.nh);
  TestRng rng(s.seed);
  for (long i = 0; i < s.nv; ++i) {
    for (long j = 0; j < s.nh; ++j) {
      const double x = static_cast<double>(i) - (s.nv - 1) * 0.5;
      const double y = static_cast<double>(j) - (s.nh - 1) * 0.5;
      double xo = 0;
      double yo = 0;
      double dv = 0;
      double dh = 0;
      if (s.outlierShare > 0 && rng.Unit() < s.outlierShare) {
        if (s.outlierMotion) {
          s.outlierModel.Map(x, y, xo, yo);
          dv = xo - x;
          dh = yo - y;
        } else {
          dv = rng.Sym(s.outlierRange);
          dh = rng.Sym(s.outlierRange);
        }
      } else {
        s.truth.Map(x, y, xo, yo);
        dv = xo - x;
        dh = yo - y;
      }
      if (s.noise > 0) {
        dv += rng.Sym(s.noise);
        dh += rng.Sym(s.noise);
      }
      f.Dv.Rows()[i][j] = static_cast<RealDat>(dv);
      f.Dh.Rows()[i][j] = static_cast<RealDat>(dh);
      f.valid.Rows()[i][j] = (s.validShare >= 1 || rng.Unit() < s.validShare) ? 1 : 0;
    }
  }
  return f;
}

// Largest distance between where the fit and the truth take the image corners.
double CornerError(const Model& fit, const Model& truth, long nv, long nh) {
  double worst = 0;
  for (int c = 0; c < 4; ++c) {
    const double x = (c & 1 ? 1 : -1) * (nv - 1) * 0.5;
    const double y = (c & 2 ? 1 : -1) * (nh - 1) * 0.5;
    double xf = 0, yf = 0, xt = 0, yt = 0;
    fit.Map(x, y, xf, yf);
    truth.Map(x, y, xt, yt);
    worst = std::max(worst, std::hypot(xf - xt, yf - yt));
  }
  return worst;
}

iGlobalTrafo Fit(long type, const Field& f, RealDat areaRatio = 0.2f) {
  iGlobalTrafo T(type);
  EstPanZoomRotwPolygon(T, f.Dv, f.Dh, f.valid, areaRatio);
  return T;
}

// Bytes of the nine matrix elements and the type: equal only when the fits are identical.
std::vector<RealDat> Bits(const iGlobalTrafo& T) {
  std::vector<RealDat> out;
  for (long v = 0; v < 3; ++v) {
    for (long h = 0; h < 3; ++h) out.push_back(T.GetElement(v, h));
  }
  out.push_back(static_cast<RealDat>(T.GetType()));
  return out;
}

bool SameBits(const std::vector<RealDat>& a, const std::vector<RealDat>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(RealDat)) == 0;
}

// Largest allowed corner error (pixels) of a fit at 144 x 180 with vector noise of +-0.1:
// the projective model votes over a fixed wide range and is the least precise.
double CornerTolerance(long type) {
  return type == 0 ? 0.15 : type == 1 ? 0.3 : 0.8;
}

struct RecoveryCase {
  const char* name;
  long type;
  Model truth;
};

const RecoveryCase kRecoveryCases[] = {
    {"pan", 0, PanZoomRot(3.0, -2.0, 1.0, 0.0)},
    {"zoom", 0, PanZoomRot(0.0, 0.0, 1.02, 0.0)},
    {"rotation", 0, PanZoomRot(0.0, 0.0, 1.0, 1.0)},
    {"pan zoom rotation", 0, PanZoomRot(-4.5, 2.25, 0.985, -0.7)},
    {"affine pan", 1, PanZoomRot(1.5, 2.5, 1.0, 0.0)},
    {"affine zoom rotation", 1, PanZoomRot(1.0, -1.0, 1.015, 0.8)},
    {"affine shear", 1, Model{{{1.01, 0.02, 1.5}, {-0.01, 0.99, -2.0}, {0, 0, 1}}}},
    {"projective pan", 2, PanZoomRot(-2.0, 1.0, 1.0, 0.0)},
    {"projective zoom rotation", 2, PanZoomRot(0.5, 0.5, 0.99, -0.5)},
    {"projective", 2, Model{{{1.01, 0.01, 2.0}, {-0.005, 1.0, -1.0}, {1e-5, -2e-5, 1}}}},
};

// ---- Recovery of known motions ----

TEST(GlobalFitRecovery, KnownMotionsWithNoise) {
  for (const RecoveryCase& c : kRecoveryCases) {
    FieldSpec s;
    s.truth = c.truth;
    s.noise = 0.1;
    const Field f = MakeField(s);
    const iGlobalTrafo T = Fit(c.type, f);
    EXPECT_EQ(T.GetType(), c.type) << c.name;
    EXPECT_LT(CornerError(Matrix(T), c.truth, s.nv, s.nh), CornerTolerance(c.type)) << c.name;
  }
}

TEST(GlobalFitRecovery, PairsGiveTheParametersOfTheSimilarity) {
  for (const RecoveryCase& c : kRecoveryCases) {
    if (c.type != 0) continue;
    FieldSpec s;
    s.truth = c.truth;
    s.noise = 0.1;
    const Field f = MakeField(s);
    const iVectorR p = EstPanZoomRotwPairs(f.Dv, f.Dh, f.valid, 0.2f);
    ASSERT_EQ(p.GetLength(), 4);
    EXPECT_NEAR(p.GetElement(0), c.truth.a[0][2], 0.1) << c.name;
    EXPECT_NEAR(p.GetElement(1), c.truth.a[1][2], 0.1) << c.name;
    EXPECT_NEAR(p.GetElement(2), c.truth.a[0][0] - 1, 1e-3) << c.name;
    EXPECT_NEAR(p.GetElement(3), c.truth.a[1][0], 1e-3) << c.name;
    // The type-0 fit is the same vector as a matrix.
    const iGlobalTrafo T = Fit(0, f);
    EXPECT_EQ(T.GetElement(0, 0), static_cast<RealDat>(1.0 + p.GetElement(2))) << c.name;
    EXPECT_EQ(T.GetElement(1, 0), p.GetElement(3)) << c.name;
    EXPECT_EQ(T.GetElement(0, 2), p.GetElement(0)) << c.name;
    EXPECT_EQ(T.GetElement(1, 2), p.GetElement(1)) << c.name;
  }
}

TEST(GlobalFitTrialsTest, GrowWithTheSideSumExceptForLongThinFields) {
  struct Case {
    long nv, nh, trials;
  };
  const Case cases[] = {
      {288, 352, 50000},   // nv + nh = 640
      {360, 640, 122070},  // 1280x720 frames at half size
      {144, 180, 12814},
      {20, 520, 35595},    // an aspect of 26: not capped yet
      {1, 8192, 32000},    // 8 times a square field of 8192 pixels
      {2, 16384, 128000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.trials, GlobalFitTrials(c.nv, c.nh)) << c.nv << "x" << c.nh;
    EXPECT_EQ(c.trials, GlobalFitTrials(c.nh, c.nv)) << c.nh << "x" << c.nv;
  }
  // Linear in the length of a thin field, not quadratic.
  EXPECT_EQ(2 * GlobalFitTrials(1, 8192), GlobalFitTrials(1, 16384));
}

TEST(GlobalFitRecovery, LongThinFieldStillGivesTheShift) {
  FieldSpec s;
  s.nv = 1;
  s.nh = 8192;
  s.truth = PanZoomRot(0.0, 2.5, 1.0, 0.0);
  s.noise = 0.1;
  const Field f = MakeField(s);
  const iVectorR p = EstPanZoomRotwPairs(f.Dv, f.Dh, f.valid, 0.2f);
  EXPECT_NEAR(p.GetElement(1), 2.5, 0.1);
}

TEST(GlobalFitRecovery, QuarterOfOutliers) {
  // Random vectors of up to 15 pixels, or an independent motion, on 25% of the pixels.
  for (const bool independentMotion : {false, true}) {
    for (const RecoveryCase& c : kRecoveryCases) {
      FieldSpec s;
      s.truth = c.truth;
      s.noise = 0.1;
      s.outlierShare = 0.25;
      s.outlierMotion = independentMotion;
      s.outlierModel = PanZoomRot(-6.0, 5.0, 1.01, 0.5);
      s.seed = 7;
      const Field f = MakeField(s);
      const iGlobalTrafo T = Fit(c.type, f);
      EXPECT_LT(CornerError(Matrix(T), c.truth, s.nv, s.nh), CornerTolerance(c.type))
          << c.name << (independentMotion ? " (independent motion)" : " (random vectors)");
    }
  }
}

TEST(GlobalFitRecovery, ScatteredVectorsAroundAShift) {
  // A few thousand valid pixels (F about 17), vectors scattered by +-0.5 around (3, -2),
  // alone and with a quarter of them following another motion or random.
  for (int outliers = 0; outliers < 3; ++outliers) {
    for (uint64_t seed : {1u, 2u, 3u}) {
      FieldSpec s;
      s.truth = Similarity(3.0, -2.0, 0.0, 0.0);
      s.noise = 0.5;
      s.validShare = 0.1;
      s.outlierShare = outliers > 0 ? 0.25 : 0.0;
      s.outlierMotion = outliers == 1;
      s.outlierModel = Similarity(-5.0, 4.0, 0.0, 0.0);
      s.seed = seed;
      const Field f = MakeField(s);
      const iVectorR p = EstPanZoomRotwPairs(f.Dv, f.Dh, f.valid, 0.2f);
      const std::string what = "outliers " + std::to_string(outliers) + " seed " + std::to_string(seed);
      EXPECT_NEAR(p.GetElement(0), 3.0, 0.35) << what;
      EXPECT_NEAR(p.GetElement(1), -2.0, 0.35) << what;
      EXPECT_NEAR(p.GetElement(2), 0.0, 3e-3) << what;
      EXPECT_NEAR(p.GetElement(3), 0.0, 3e-3) << what;
    }
  }
}

// ---- Uniform motion, no motion, too few pixels ----

TEST(GlobalFitPairs, UniformShiftIsVoted) {
  // All valid (F = 173): every trial gives the same corners. Sparse (F < 10): the median.
  struct Shift {
    double tv;
    double th;
  };
  for (const Shift sh : {Shift{3.0, -2.0}, Shift{0.3, -7.25}, Shift{-12.5, 0.0}}) {
    for (const double validShare : {1.0, 0.02}) {
      FieldSpec s;
      s.truth = Similarity(sh.tv, sh.th, 0, 0);
      s.validShare = validShare;
      const Field f = MakeField(s);
      const iVectorR p = EstPanZoomRotwPairs(f.Dv, f.Dh, f.valid, 0.2f);
      const std::string what =
          std::to_string(sh.tv) + ", " + std::to_string(sh.th) + " valid " + std::to_string(f.valid.Sum());
      EXPECT_NEAR(p.GetElement(0), sh.tv, 1e-5) << what;
      EXPECT_NEAR(p.GetElement(1), sh.th, 1e-5) << what;
      EXPECT_NEAR(p.GetElement(2), 0.0, 1e-7) << what;
      EXPECT_NEAR(p.GetElement(3), 0.0, 1e-7) << what;
      const iGlobalTrafo T = Fit(0, f);
      EXPECT_TRUE(T.isTranslation(1e-6f)) << what;
      EXPECT_NEAR(T.GetElement(0, 2), sh.tv, 1e-5) << what;
      EXPECT_NEAR(T.GetElement(1, 2), sh.th, 1e-5) << what;
    }
  }
}

TEST(GlobalFitPolygon, ProjectiveUniformShiftIsVoted) {
  // The projective votes range over a fixed interval, so a shift lies inside it.
  FieldSpec s;
  s.truth = Similarity(3.0, -2.0, 0, 0);
  const Field f = MakeField(s);
  const iGlobalTrafo T = Fit(2, f);
  EXPECT_LT(CornerError(Matrix(T), s.truth, s.nv, s.nh), 0.01);
}

TEST(GlobalFitPairs, NoMotionGivesZero) {
  for (const double validShare : {1.0, 0.02}) {
    FieldSpec s;
    s.validShare = validShare;
    const Field f = MakeField(s);
    const iVectorR p = EstPanZoomRotwPairs(f.Dv, f.Dh, f.valid, 0.2f);
    for (long i = 0; i < 4; ++i) EXPECT_EQ(p.GetElement(i), 0.0f) << "element " << i;
    for (long type : {0L, 1L, 2L}) {
      EXPECT_TRUE(Fit(type, f).isIdentity(1e-4f)) << "type " << type << " valid share " << validShare;
    }
  }
}

// A 20 x 30 field shifted by (3, -2) with n valid pixels spread over it.
Field FewValid(long n, unsigned char maskValue = 1) {
  FieldSpec s;
  s.nv = 20;
  s.nh = 30;
  s.truth = Similarity(3.0, -2.0, 0, 0);
  Field f = MakeField(s);
  f.valid = static_cast<unsigned char>(0);
  const long at[][2] = {{1, 2}, {17, 4}, {5, 25}, {15, 20}, {9, 11}, {3, 14}};
  for (long i = 0; i < n; ++i) f.valid.Rows()[at[i][0]][at[i][1]] = maskValue;
  return f;
}

TEST(GlobalFitPairs, TooFewValidPixelsGiveNoMotion) {
  for (long n = 0; n <= 4; ++n) {
    const Field f = FewValid(n);
    const iVectorR p = EstPanZoomRotwPairs(f.Dv, f.Dh, f.valid, 0.2f);
    ASSERT_EQ(p.GetLength(), 4);
    for (long i = 0; i < 4; ++i) EXPECT_EQ(p.GetElement(i), 0.0f) << n << " valid, element " << i;

    // The transform becomes the identity of its own type.
    for (long type : {0L, 1L, 2L}) {
      iGlobalTrafo T(type);
      T.SetElement(0, 2, 4.0f);
      T.SetElement(1, 1, 1.5f);
      EstPanZoomRotwPolygon(T, f.Dv, f.Dh, f.valid, 0.2f);
      EXPECT_EQ(T.GetType(), type) << n << " valid";
      EXPECT_TRUE(T.isIdentity(1e-7f)) << n << " valid, type " << type;
    }
  }
  // Five are enough: every pair sees the same shift, and the median takes it.
  const Field f = FewValid(5);
  const iVectorR p = EstPanZoomRotwPairs(f.Dv, f.Dh, f.valid, 0.2f);
  EXPECT_NEAR(p.GetElement(0), 3.0, 1e-5);
  EXPECT_NEAR(p.GetElement(1), -2.0, 1e-5);
}

TEST(GlobalFitPairs, MaskValuesAboveOneCountOnce) {
  // Three pixels marked 255 are three valid pixels, not 765.
  const Field three = FewValid(3, 255);
  const iVectorR p = EstPanZoomRotwPairs(three.Dv, three.Dh, three.valid, 0.2f);
  for (long i = 0; i < 4; ++i) EXPECT_EQ(p.GetElement(i), 0.0f) << "element " << i;

  // Any nonzero value marks a valid pixel: 255 gives the fit of 1.
  FieldSpec s;
  s.truth = PanZoomRot(1.0, 2.0, 1.01, 0.3);
  s.noise = 0.1;
  s.validShare = 0.5;
  Field f = MakeField(s);
  for (long type : {0L, 1L, 2L}) {
    const std::vector<RealDat> ones = Bits(Fit(type, f));
    Field marked = f;
    for (long i = 0; i < s.nv; ++i) {
      for (long j = 0; j < s.nh; ++j) marked.valid.Rows()[i][j] *= 255;
    }
    EXPECT_TRUE(SameBits(ones, Bits(Fit(type, marked)))) << "type " << type;
  }
}

// ---- The vote of one coordinate ----

// Entries of a vote: accepted values and rejected ones parked far away.
struct Votes {
  iVectorR values;
  std::vector<unsigned char> accepted;

  explicit Votes(const std::vector<double>& kept, long parked = 10) {
    values = iVectorR(static_cast<long>(kept.size()) + parked, iClear::Yes);
    long k = 0;
    for (long i = 0; i < parked; ++i) {
      values.SetElement(k++, 1e5f);
      accepted.push_back(0);
    }
    for (double v : kept) {
      values.SetElement(k++, static_cast<RealDat>(v));
      accepted.push_back(1);
    }
  }
  double Vote(double start, double lo, double hi, long nBins, RealDat areaRatio = 0.2f) const {
    GlobalFitVoteWork work;
    return VoteCoordinate(values, accepted.data(), start, lo, hi, nBins, areaRatio, work);
  }
};

// n copies of value, then spread values evenly over [from, to].
std::vector<double> Peak(double value, long n, double from, double to, long spread) {
  std::vector<double> v(static_cast<size_t>(n), value);
  for (long i = 0; i < spread; ++i) v.push_back(from + (to - from) * i / (spread - 1));
  return v;
}

TEST(GlobalFitVote, FewBinsTakeTheMedianOfTheAccepted) {
  const Votes votes({5, 1, 4, 2, 3});
  EXPECT_EQ(votes.Vote(0.0, 0.0, 10.0, 9), 3.0);
  EXPECT_EQ(votes.Vote(0.0, 0.0, 10.0, 1), 3.0);
}

TEST(GlobalFitVote, NoAcceptedTrialKeepsTheStart) {
  const Votes votes({}, 20);
  EXPECT_EQ(votes.Vote(-7.5, 0.0, 10.0, 11), -7.5);
  EXPECT_EQ(votes.Vote(-7.5, 0.0, 10.0, 5), -7.5);
}

TEST(GlobalFitVote, PeakInTheTwoBinsAtEitherEndKeepsTheStart) {
  // 11 bins of width 1 centred on 0..10; the peak must lie in bins 2..8.
  struct Case {
    double peak;
    bool voted;
  };
  const Case cases[] = {{0, false}, {1, false}, {2, true}, {5, true}, {8, true}, {9, false}, {10, false}};
  for (const Case& c : cases) {
    const Votes votes(Peak(c.peak, 200, 0.0, 10.0, 23));
    const double g = votes.Vote(-3.0, 0.0, 10.0, 11);
    if (c.voted) {
      EXPECT_NEAR(g, c.peak, 0.005) << "peak at " << c.peak;
    } else {
      EXPECT_EQ(g, -3.0) << "peak at " << c.peak;
    }
  }
}

TEST(GlobalFitVote, ZoomRefinesThePeak) {
  // Pass 0 finds bin 6; the zoomed passes move to 6.3 until the bins are narrower than 0.001.
  const Votes votes(Peak(6.3, 200, 0.0, 10.0, 23));
  EXPECT_NEAR(votes.Vote(0.0, 0.0, 10.0, 11), 6.3, 0.005);
  // A peak holding no more than AreaRatio fails the zoomed passes: the pass-0 bin centre stays.
  EXPECT_EQ(votes.Vote(0.0, 0.0, 10.0, 11, 1.0f), 6.0);
}

TEST(GlobalFitVote, EqualVotesAreTheVote) {
  // All accepted votes within 1e-6: that value, although it lies at the end of the range.
  EXPECT_EQ(Votes({9.25, 9.25, 9.25}).Vote(0.0, 0.0, 9.25, 11), 9.25);
  EXPECT_NEAR(Votes({9.25, 9.2500005, 9.25}).Vote(0.0, 0.0, 9.2500005, 11), 9.25, 1e-6);
  // A cluster 1e-5 wide at the end of the range is a distribution: the end bins refuse it.
  EXPECT_EQ(Votes({9.25, 9.25001, 9.25}).Vote(0.0, 0.0, 9.25001, 11), 0.0);
}

TEST(GlobalFitVote, NarrowRangeKeepsTheStart) {
  // Bins narrower than 0.001 stop before the first pass.
  EXPECT_EQ(Votes({0.001, 0.002, 0.003, 0.004}).Vote(1.5, 0.0, 0.005, 11), 1.5);
}

TEST(GlobalFitVote, EmptyHistogramKeepsTheStart) {
  // No accepted vote inside the range: the peak search reports an empty histogram.
  EXPECT_EQ(Votes({50, 60, 70}).Vote(2.5, 0.0, 10.0, 11), 2.5);
}

TEST(GlobalFitVote, CountsMatchTheHistogramRoutine) {
  // Bin fractions bit for bit as iVectorR::Hist gives them, over sizes (odd ones, fewer
  // than the four interleaved counters) and bin layouts, the unit-width rule included,
  // with values on and beside the bin edges and values that are not finite.
  struct Layout {
    float min;
    float max;
    float width;
  };
  const Layout layouts[] = {
      {-0.5f, 9.5f, 1.0f},         // unit width
      {-0.5f, 9.5f, 1.00000012f},  // within 1e-6 of 1: also counted without scaling
      {-73.0f, -71.2f, 0.018f},      {101.9375f, 102.0625f, 0.00125f},
      {-560.0f, 560.0f, 6.5116279f}, {3.0f, 3.0f, 0.5f},  // one bin
  };
  const RealDat inf = std::numeric_limits<RealDat>::infinity();
  TestRng rng(5);
  GlobalFitVoteWork work;
  for (const Layout& l : layouts) {
    for (const long n : {1L, 3L, 4L, 5L, 17L, 1000L, 40001L}) {
      iVectorR values(n, iClear::Yes);
      const double span = static_cast<double>(l.max) - l.min + l.width;
      for (long i = 0; i < n; ++i) {
        double x = l.min + rng.Unit() * span * 1.2 - span * 0.1;
        if (i % 5 == 1) {  // on a bin edge, or one float step beside it
          const RealDat edge = static_cast<RealDat>(l.min + std::floor(rng.Unit() * 12) * l.width);
          x = std::nextafter(edge, i % 3 == 0 ? -inf : i % 3 == 1 ? inf : edge);
        }
        values.SetElement(i, static_cast<RealDat>(x));
      }
      if (n > 7) {
        values.SetElement(2, inf);
        values.SetElement(4, -inf);
        values.SetElement(6, std::numeric_limits<RealDat>::quiet_NaN());
      }
      const long total = n + 13;  // entries parked outside count in the divisor only
      iVectorR all(total, 1e9f);
      std::memcpy(all.Data(), values.Data(), sizeof(RealDat) * n);
      iVectorR counts;
      iVectorR bins;
      all.Hist(counts, bins, l.min, l.max, l.width);

      const double keepLo = l.min + span * 0.3;
      const double keepHi = l.min + span * 0.6;
      work.m_keep.assign(values.Data(), values.Data() + n);  // counted in place
      const long kept =
          CountVoteBins(work.m_keep.data(), n, total, l.min, l.max, l.width, keepLo, keepHi, work);
      const std::string what = "layout " + std::to_string(l.min) + ".." + std::to_string(l.max) + " by " +
                               std::to_string(l.width) + ", n " + std::to_string(n);
      ASSERT_EQ(work.m_counts.GetLength(), counts.GetLength()) << what;
      EXPECT_EQ(std::memcmp(work.m_counts.Data(), counts.Data(), sizeof(RealDat) * counts.GetLength()), 0)
          << what;
      std::vector<RealDat> expectKept;
      for (long i = 0; i < n; ++i) {
        const RealDat x = values.GetElement(i);
        if (x >= keepLo && x <= keepHi) expectKept.push_back(x);
      }
      ASSERT_EQ(kept, static_cast<long>(expectKept.size())) << what;
      EXPECT_TRUE(std::equal(expectKept.begin(), expectKept.end(), work.m_keep.begin())) << what;
    }
  }
}

// The vote as the histogram routine of the vectors gives it, pass by pass over the whole
// vector: the reference that the counting of VoteCoordinate must match bit for bit.
double ReferenceVote(const Votes& votes, double start, double lo, double hi, long nBins, RealDat areaRatio) {
  const iVectorR& values = votes.values;
  double accMin = std::numeric_limits<double>::infinity();
  double accMax = -accMin;
  std::vector<double> kept;
  for (long k = 0; k < values.GetLength(); ++k) {
    if (!votes.accepted[k]) continue;
    kept.push_back(values.GetElement(k));
    accMin = std::min<double>(accMin, values.GetElement(k));
    accMax = std::max<double>(accMax, values.GetElement(k));
  }
  if (kept.empty()) return start;
  if (nBins < 10) {
    iVectorR cut(static_cast<long>(kept.size()), iClear::Yes);
    for (size_t i = 0; i < kept.size(); ++i)
      cut.SetElement(static_cast<long>(i), static_cast<RealDat>(kept[i]));
    return cut.Median();
  }
  if (accMin <= accMax && accMax - accMin <= 1e-6) return accMin;
  const long halfWidth = static_cast<long>(std::trunc((nBins - 1) * 0.05 + 0.5));
  double g = start;
  iVectorR counts;
  iVectorR bins;
  for (int pass = 0; pass <= 10; ++pass) {
    const double w = (hi - lo) / (nBins - 1);
    if (!(w >= 0.001) || !std::isfinite(w)) break;
    values.Hist(counts, bins, static_cast<RealDat>(lo - w / 2), static_cast<RealDat>(hi - w / 2),
                static_cast<RealDat>(w));
    bool ok = false;
    if (counts.GetLength() >= 10) {
      long lower = 0, peak = 0, upper = 0;
      RealDat mass = 0;
      const unsigned char status = counts.MainPeakOfHist(lower, peak, upper, mass, halfWidth);
      const double p = lo + peak * w;
      ok = (pass == 0 || mass > areaRatio) && status < 128 && lo + w < p && p < hi - w;
      if (ok) g = p;
    }
    const double d = (hi - lo) / 8;
    lo = g - d;
    hi = g + d;
    if (!ok || std::fabs(d) < 1e-6) break;
  }
  return g;
}

TEST(GlobalFitVote, CountingMatchesTheHistogramOfTheWholeVector) {
  TestRng rng(99);
  const RealDat inf = std::numeric_limits<RealDat>::infinity();
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  GlobalFitVoteWork work;  // one work for all: storage reused between sizes
  for (int round = 0; round < 300; ++round) {
    const long n = 20 + static_cast<long>(rng.Unit() * 4000);
    const double centre = rng.Sym(500);
    const double spread = std::pow(10.0, rng.Sym(3));
    const double background = spread * (1 + rng.Unit() * 50);
    std::vector<double> kept;
    for (long i = 0; i < n; ++i) {
      const double u = rng.Unit();
      kept.push_back(u < 0.6 ? centre + rng.Sym(1) * rng.Unit() * spread : centre + rng.Sym(background));
    }
    Votes votes(kept, static_cast<long>(rng.Unit() * 200));
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (double x : kept) {
      lo = std::min(lo, static_cast<double>(static_cast<RealDat>(x)));
      hi = std::max(hi, static_cast<double>(static_cast<RealDat>(x)));
    }
    const int rangeKind = round % 3;
    if (rangeKind == 1) {  // a fixed range wider than the votes, as the projective fit uses
      lo = centre - background * 3;
      hi = centre + background * 3;
    }
    const long nBins = 11 + 2 * static_cast<long>(rng.Unit() * 100);
    // Values on the first pass's bin edges, parked values inside the range, and values
    // that are not finite.
    const double w = (hi - lo) / (nBins - 1);
    for (long k = 0; k < 8; ++k)
      votes.values.SetElement(k % votes.values.GetLength(),
                              static_cast<RealDat>(lo - w / 2 + w * static_cast<double>(k)));
    if (rangeKind == 2 && votes.values.GetLength() > 12) {
      votes.values.SetElement(9, inf);
      votes.values.SetElement(10, -inf);
      votes.values.SetElement(11, nan);
    }
    const double start = lo + (hi - lo) * rng.Unit();
    for (const RealDat areaRatio : {0.0f, 0.2f, 0.6f}) {
      const double fast =
          VoteCoordinate(votes.values, votes.accepted.data(), start, lo, hi, nBins, areaRatio, work);
      const double ref = ReferenceVote(votes, start, lo, hi, nBins, areaRatio);
      ASSERT_EQ(std::memcmp(&fast, &ref, sizeof fast), 0)
          << "round " << round << " area ratio " << areaRatio << ": " << fast << " vs " << ref;
    }
  }
}

// ---- Determinism ----

TEST(GlobalFitDeterminism, SameInputSameOutput) {
  FieldSpec s;
  s.truth = PanZoomRot(2.0, -1.0, 1.01, 0.4);
  s.noise = 0.2;
  s.outlierShare = 0.25;
  const Field f = MakeField(s);
  FieldSpec other;
  other.nv = 60;
  other.nh = 90;
  other.truth = PanZoomRot(-3.0, 3.0, 0.99, -1.0);
  other.validShare = 0.3;
  const Field g = MakeField(other);
  for (long type : {0L, 1L, 2L}) {
    const std::vector<RealDat> first = Bits(Fit(type, f));
    Fit(type, g);  // a fit of another size in between reuses the working storage
    EXPECT_TRUE(SameBits(first, Bits(Fit(type, f)))) << "type " << type;
  }
}

TEST(GlobalFitDeterminism, ThreadCountDoesNotChangeTheFit) {
  FieldSpec s;
  s.truth = PanZoomRot(2.0, -1.0, 1.01, 0.4);
  s.noise = 0.2;
  s.outlierShare = 0.25;
  const Field f = MakeField(s);
  for (long type : {0L, 1L, 2L}) {
    std::vector<RealDat> one;
    {
      ThreadCountGuard threads(1);
      one = Bits(Fit(type, f));
    }
    for (int n : {2, 3, 8}) {
      ThreadCountGuard threads(n);
      EXPECT_TRUE(SameBits(one, Bits(Fit(type, f)))) << "type " << type << ", " << n << " threads";
    }
    EXPECT_TRUE(SameBits(one, Bits(Fit(type, f)))) << "type " << type << ", default threads";
  }
}

// ---- Messages ----

TEST(GlobalFitErrors, Messages) {
  const iImageR ok(6, 7, iClear::Yes);
  const iImageR wrongRows(5, 7, iClear::Yes);
  const iImageR wrongCols(6, 8, iClear::Yes);
  const iImageUC mask(6, 7, static_cast<unsigned char>(1));
  const iImageUC wrongMask(6, 6, static_cast<unsigned char>(1));
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  struct Case {
    const char* what;
    const iImageR& dh;
    const iImageUC& valid;
    RealDat areaRatio;
    const char* message;
  };
  const Case cases[] = {
      {"Dh rows", wrongRows, mask, 0.2f, "Dv and Dh must have the same size"},
      {"Dh columns", wrongCols, mask, 0.2f, "Dv and Dh must have the same size"},
      {"Dh before SValid", wrongCols, wrongMask, 0.2f, "Dv and Dh must have the same size"},
      {"SValid", ok, wrongMask, 0.2f, "Size of SValid does not match"},
      {"SValid before AreaRatio", ok, wrongMask, 1.5f, "Size of SValid does not match"},
      {"AreaRatio above", ok, mask, 1.5f, "AreaRatio (1.5) must be in [0;1]"},
      {"AreaRatio below", ok, mask, -0.25f, "AreaRatio (-0.25) must be in [0;1]"},
      {"AreaRatio NaN", ok, mask, nan, "AreaRatio (nan) must be in [0;1]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownText([&] { EstPanZoomRotwPairs(ok, c.dh, c.valid, c.areaRatio); }),
              Err("EstPanZoomRotwPairs", c.message))
        << c.what;
    // Type 0 goes through the pairs method and its place; types 1 and 2 check under their own.
    for (long type : {0L, 1L, 2L}) {
      iGlobalTrafo T(type);
      EXPECT_EQ(ThrownText([&] { EstPanZoomRotwPolygon(T, ok, c.dh, c.valid, c.areaRatio); }),
                Err(type == 0 ? "EstPanZoomRotwPairs" : "EstPanZoomRotwPolygon", c.message))
          << c.what << ", type " << type;
    }
  }
  // The ends of [0;1] are allowed.
  for (const RealDat areaRatio : {0.0f, 1.0f}) {
    EXPECT_EQ(ThrownText([&] { EstPanZoomRotwPairs(ok, ok, mask, areaRatio); }), kNoThrow) << areaRatio;
    iGlobalTrafo T(2);
    EXPECT_EQ(ThrownText([&] { EstPanZoomRotwPolygon(T, ok, ok, mask, areaRatio); }), kNoThrow) << areaRatio;
  }
}

}  // namespace

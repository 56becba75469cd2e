#include "GlobalFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Parallel.h"
#include "iException.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iVectorR.h"

namespace {

std::string ErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const iException& e) {
    return e.what();
  }
  return "";
}

std::string Expected(const std::string& where, const std::string& message) {
  return "iException: ErrExit\n" + where + "   " + message;
}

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
  double noise = 0;           // uniform noise of this half-width on every vector
  double outlierShare = 0;    // share of pixels with random vectors of up to outlierRange
  double outlierRange = 15;
  bool outlierMotion = false; // outliers follow outlierModel instead of random vectors
  Model outlierModel = Similarity(0, 0, 0, 0);
  double validShare = 1;      // share of valid pixels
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

// ---- Recovery of known motions ----

struct RecoveryCase {
  const char* name;
  long type;
  Model truth;
};

TEST(GlobalFitRecovery, KnownMotionsWithNoise) {
  const RecoveryCase cases[] = {
      {"pan", 0, PanZoomRot(3.0, -2.0, 1.0, 0.0)},
      {"zoom", 0, PanZoomRot(0.0, 0.0, 1.02, 0.0)},
      {"rotation", 0, PanZoomRot(0.0, 0.0, 1.0, 1.0)},
      {"pan zoom rotation", 0, PanZoomRot(-4.5, 2.25, 0.985, -0.7)},
      {"affine pan", 1, PanZoomRot(1.5, 2.5, 1.0, 0.0)},
      {"affine shear", 1, Model{{{1.01, 0.02, 1.5}, {-0.01, 0.99, -2.0}, {0, 0, 1}}}},
      {"projective pan", 2, PanZoomRot(-2.0, 1.0, 1.0, 0.0)},
      {"projective", 2, Model{{{1.01, 0.01, 2.0}, {-0.005, 1.0, -1.0}, {1e-5, -2e-5, 1}}}},
  };
  for (const RecoveryCase& c : cases) {
    FieldSpec s;
    s.truth = c.truth;
    s.noise = 0.1;
    const Field f = MakeField(s);
    const iGlobalTrafo T = Fit(c.type, f);
    EXPECT_EQ(T.GetType(), c.type) << c.name;
    const double err = CornerError(Matrix(T), c.truth, s.nv, s.nh);
    std::printf("%s: %g\n", c.name, err);
    EXPECT_LT(err, 0.5) << c.name;
  }
}

}  // namespace
namespace {
TEST(GlobalFitScratch, Explore) {
  const RecoveryCase cases[] = {
      {"pan", 0, PanZoomRot(3.0, -2.0, 1.0, 0.0)},
      {"zoom", 0, PanZoomRot(0.0, 0.0, 1.02, 0.0)},
      {"pan zoom rotation", 0, PanZoomRot(-4.5, 2.25, 0.985, -0.7)},
      {"affine pan", 1, PanZoomRot(1.5, 2.5, 1.0, 0.0)},
      {"affine shear", 1, Model{{{1.01, 0.02, 1.5}, {-0.01, 0.99, -2.0}, {0, 0, 1}}}},
      {"projective pan", 2, PanZoomRot(-2.0, 1.0, 1.0, 0.0)},
      {"projective", 2, Model{{{1.01, 0.01, 2.0}, {-0.005, 1.0, -1.0}, {1e-5, -2e-5, 1}}}},
  };
  for (double noise : {0.0, 0.02, 0.1, 0.3}) {
    for (double out : {0.0, 0.25}) {
      for (int om = 0; om < 2; ++om) {
        if (out == 0 && om) continue;
        for (const RecoveryCase& c : cases) {
          for (uint64_t seed : {1, 2, 3}) {
            FieldSpec s;
            s.truth = c.truth;
            s.noise = noise;
            s.outlierShare = out;
            s.outlierMotion = om;
            s.outlierModel = PanZoomRot(-6, 5, 1.0, 0);
            s.seed = seed;
            const Field f = MakeField(s);
            const iGlobalTrafo T = Fit(c.type, f);
            const double err = CornerError(Matrix(T), c.truth, s.nv, s.nh);
            std::printf("noise %.2f out %.2f om %d %-20s seed %d: %g\n", noise, out, om, c.name, (int)seed, err);
          }
        }
      }
    }
  }
}
}

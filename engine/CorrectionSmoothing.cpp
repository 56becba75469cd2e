// Smoothing and limiting of the corrections: the free routines first, then the members of
// the sequence stabilizer that apply them to its own tables.

#include "CorrectionSmoothing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ErrExit.h"
#include "iGlobalTrafo.h"
#include "iSeqStabilizer.h"
#include "iImageR.h"
#include "iRealField.h"
#include "iVectorR.h"
#include "iVectorUC.h"

namespace {

using Params = std::array<double, 4>;
using Mat3 = std::array<std::array<double, 3>, 3>;

// Below this squared scale a similarity counts as degenerate: its inverse would blow up.
constexpr double kMinSquaredScale = 1e-6;
// Fraction kept by each step of the window limit, and the number of such steps.
constexpr double kLimitFraction = 0.9;
constexpr long kLimitSteps = 50;

void Check3x3(const char* where, const iRealField& T) {
  if (T.Getnv() != 3 || T.Getnh() != 3) ErrExit(where, "transformation matrix must be 3x3");
}

void CheckLength(const char* where, const iVectorR& p) {
  if (p.GetLength() != N_GLOBAL_PARAMETERS) {
    ErrExit(where, "vector has not correct size: %ld<>%ld", p.GetLength(), N_GLOBAL_PARAMETERS);
  }
}

Params Load(const iVectorR& p) {
  const RealDat* d = p.Data();
  return {d[0], d[1], d[2], d[3]};
}

Mat3 Load(const iRealField& T) {
  const RealDat* const* a = T.Rows();
  Mat3 m;
  for (int v = 0; v < 3; ++v) {
    for (int h = 0; h < 3; ++h) m[v][h] = a[v][h];
  }
  return m;
}

iRealField StoreMatrix(const Mat3& m) {
  iRealField T(3, 3, iClear::Yes);
  RealDat** a = T.Rows();
  for (int v = 0; v < 3; ++v) {
    for (int h = 0; h < 3; ++h) a[v][h] = static_cast<RealDat>(m[v][h]);
  }
  return T;
}

Mat3 ToMatrix(const Params& p) {
  const double s = 1.0 + p[2];
  const double c = std::cos(p[3]);
  const double sn = std::sin(p[3]);
  Mat3 m{};
  m[0] = {s * c, -s * sn, p[0]};
  m[1] = {s * sn, s * c, p[1]};
  m[2] = {0.0, 0.0, 1.0};
  return m;
}

Params ToParams(const Mat3& m) {
  return {m[0][2], m[1][2], std::sqrt(m[1][0] * m[1][0] + m[0][0] * m[0][0]) - 1.0, std::atan2(m[1][0], m[0][0])};
}

Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int v = 0; v < 3; ++v) {
    for (int h = 0; h < 3; ++h) r[v][h] = a[v][0] * b[0][h] + a[v][1] * b[1][h] + a[v][2] * b[2][h];
  }
  return r;
}

// Reads a00, a10, a02 and a12 only, as the similarity constraints allow.
Mat3 InvertSimilarity(const Mat3& a) {
  const double d = a[0][0] * a[0][0] + a[1][0] * a[1][0];
  // Written so that NaN and infinity fail: they would spread into every later correction.
  if (!(d >= kMinSquaredScale) || !std::isfinite(d) || !std::isfinite(a[0][2]) || !std::isfinite(a[1][2])) {
    ErrExit("InvertSimilarityTrafo", "similarity is not invertible: a00=%g a10=%g a02=%g a12=%g", a[0][0], a[1][0],
            a[0][2], a[1][2]);
  }
  Mat3 r{};
  r[0] = {a[0][0] / d, a[1][0] / d, -(a[0][2] * a[0][0] + a[1][2] * a[1][0]) / d};
  r[1] = {-a[1][0] / d, a[0][0] / d, (a[1][0] * a[0][2] - a[0][0] * a[1][2]) / d};
  r[2] = {0.0, 0.0, 1.0};
  return r;
}

void CorrectPanParams(Params& p) {
  const double s = 1.0 + p[2];
  const double c = std::cos(p[3]);
  const double sn = std::sin(p[3]);
  const double p0 = p[0];
  const double p1 = p[1];
  p[0] = s * (c * p0 - sn * p1);
  p[1] = s * (c * p1 + sn * p0);
}

// The fraction c of the motion m as parameters: the pan taken out of the rotation and zoom
// and scaled, the reciprocal scale moved linearly from 1 toward 1 / (z + 1), the angle scaled.
Params ScaleMotion(const Mat3& m, double c, bool panCorrection) {
  const Params p = ToParams(m);
  const double scale = p[2] + 1.0;
  if (!(scale > 0) || !std::isfinite(scale)) {
    ErrExit("ScaleGlobalMotion", "transformation is degenerate: scale %g", scale);
  }
  const double k = 1.0 / scale;
  const double a = k * std::cos(-p[3]);
  const double b = k * std::sin(-p[3]);
  const double q0 = a * p[0] - b * p[1];
  const double q1 = a * p[1] + b * p[0];
  Params s = {c * q0, c * q1, scale / (c + (1.0 - c) * scale) - 1.0, c * p[3]};
  if (panCorrection) CorrectPanParams(s);
  return s;
}

void CheckScale(const iRealField& T, RealDat c) {
  if (T.Getnv() != 3 || T.Getnh() != 3) {
    ErrExit("ScaleGlobalMotion", "Size of T %ldx%ld must be 3x3", T.Getnv(), T.Getnh());
  }
  if (!(c >= 0 && c <= 1)) ErrExit("ScaleGlobalMotion", "scale %g should be in [0,1]", static_cast<double>(c));
}

RealDat RoundHalfAway(double x) { return static_cast<RealDat>(std::trunc(x + (x > 0 ? 0.5 : -0.5))); }

}  // namespace

iRealField Vector2Trafo(const iVectorR& p) {
  CheckLength("Vector2Trafo", p);
  return StoreMatrix(ToMatrix(Load(p)));
}

iVectorR Trafo2Vector(const iRealField& T) {
  Check3x3("Trafo2Vector", T);
  const Params p = ToParams(Load(T));
  iVectorR out(N_GLOBAL_PARAMETERS, iClear::Yes);
  for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) out.Data()[i] = static_cast<RealDat>(p[i]);
  return out;
}

iRealField InvertSimilarityTrafo(const iRealField& T) {
  Check3x3("InvertSimilarityTrafo", T);
  return StoreMatrix(InvertSimilarity(Load(T)));
}

void ScaleGlobalMotion(iRealField& T, RealDat c, long panCorrection) {
  CheckScale(T, c);
  const Params s = ScaleMotion(Load(T), c, panCorrection == 1);
  T = StoreMatrix(ToMatrix(s));
}

void CorrectPan(iVectorR& p) {
  if (p.GetLength() != N_GLOBAL_PARAMETERS) {
    ErrExit("CorrectPan", "vector has not correct size: %ld<>%ld", p.GetLength(), N_GLOBAL_PARAMETERS);
  }
  Params q = Load(p);
  CorrectPanParams(q);
  p.Data()[0] = static_cast<RealDat>(q[0]);
  p.Data()[1] = static_cast<RealDat>(q[1]);
}

iRealField SmoothCorrection(const SmoothingInput& in, long k, const iVectorR& p, CorrectionExtents& extents) {
  constexpr const char* kWhere = "iSeqStabilizer::getCorrection";
  const iVectorUC& lengths = in.filterLengths;
  if (lengths.GetLength() != N_GLOBAL_PARAMETERS) {
    ErrExit(kWhere, "filter length vector has not the correct size: %ld<>N_GLOBAL_PARAMETERS", lengths.GetLength());
  }
  const long L = lengths.GetMax();
  if (L < 2) return StoreMatrix(ToMatrix({0.0, 0.0, 0.0, 0.0}));
  if (k < 1 || k >= in.pairCount) ErrExit(kWhere, "frame %ld must be in [1,%ld)", k, in.pairCount);
  if (in.pairMotion.Getnv() < in.pairCount || in.pairMotion.Getnh() != N_GLOBAL_PARAMETERS ||
      in.pairContinuous.GetLength() < in.pairCount) {
    ErrExit(kWhere, "pair tables hold fewer than %ld pairs", in.pairCount);
  }
  CheckLength(kWhere, p);

  const Params motion = Load(p);
  const long e = std::min(in.pairCount, k + L);
  Params S = {0.0, 0.0, 0.0, 0.0};
  std::array<bool, 4> chosen = {false, false, false, false};
  // A length of 0 or 1 keeps that parameter of the motion itself.
  for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) {
    if (lengths.GetElement(i) <= 1) {
      chosen[i] = true;
      S[i] = motion[i];
    }
  }

  Mat3 A = ToMatrix(motion);
  long count = 1;
  const RealDat* const* rows = in.pairMotion.Rows();
  for (long r = k; r < e; ++r) {
    if (in.pairContinuous.GetElement(r) == 0) break;  // a scene cut ends the average
    const Params row = {rows[r][0], rows[r][1], rows[r][2], rows[r][3]};
    A = Multiply(ToMatrix(row), A);
    ++count;
    bool due = false;
    for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) due = due || (!chosen[i] && lengths.GetElement(i) == count);
    if (!due) continue;
    const Params mean = ScaleMotion(A, 1.0 / static_cast<double>(count), false);
    for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) {
      if (!chosen[i] && lengths.GetElement(i) == count) {
        chosen[i] = true;
        S[i] = mean[i];
      }
    }
  }
  // Lengths beyond the motions available before a cut or the end average what there is.
  if (!(chosen[0] && chosen[1] && chosen[2] && chosen[3])) {
    const Params mean = ScaleMotion(A, 1.0 / static_cast<double>(count), false);
    for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) {
      if (!chosen[i]) S[i] = mean[i];
    }
  }
  if (in.zeroRotation) S[3] = 0.0;
  // The averaged pans are free of rotation and zoom; express them in the averaged ones.
  CorrectPanParams(S);

  const Mat3 C = Multiply(ToMatrix(S), InvertSimilarity(ToMatrix(motion)));
  Params q = ToParams(C);
  if (in.integerPan) {
    q[0] = RoundHalfAway(q[0]);
    q[1] = RoundHalfAway(q[1]);
  }
  // Stored as RealDat before it is compared, as the extents are RealDat.
  const RealDat q0 = static_cast<RealDat>(q[0]);
  const RealDat q1 = static_cast<RealDat>(q[1]);
  if (q0 >= 0) {
    extents.up = std::max(extents.up, q0);
  } else {
    extents.down = std::min(extents.down, q0);
  }
  if (q1 >= 0) {
    extents.left = std::max(extents.left, q1);
  } else {
    extents.right = std::min(extents.right, q1);
  }
  return StoreMatrix(ToMatrix(q));
}

void LimitCorrectionToWindow(iGlobalTrafo& C, const VisibilityWindow& window, const iVectorUC& filterLengths,
                             long frameRows, long frameCols) {
  if (window.width < 1 || window.height < 1) return;
  if (filterLengths.GetLength() != N_GLOBAL_PARAMETERS) {
    ErrExit("iSeqStabilizer::limitCorrection", "filter length vector has not the correct size: %ld<>N_GLOBAL_PARAMETERS",
            filterLengths.GetLength());
  }
  Mat3 M;
  for (int v = 0; v < 3; ++v) {
    for (int h = 0; h < 3; ++h) M[v][h] = C.GetElement(v, h);
  }
  if (filterLengths.GetElement(2) <= 1 && filterLengths.GetElement(3) <= 1) {
    // A pan of the frame by at most the border on that side keeps the window covered.
    Params v = ToParams(M);
    v[0] = std::clamp(v[0], -static_cast<double>(window.down), static_cast<double>(window.up));
    v[1] = std::clamp(v[1], -static_cast<double>(window.right), static_cast<double>(window.left));
    C.SetTrafoMatrix(StoreMatrix(ToMatrix(v)));
    return;
  }
  if (frameRows < 1 || frameCols < 1) ErrExit("iSeqStabilizer::limitCorrection", "have no info about image size");

  const double R2 = static_cast<RealDat>(frameRows / 2.0);
  const double K2 = static_cast<RealDat>(frameCols / 2.0);
  const double frame[4][2] = {{-R2, -K2}, {-R2, K2}, {R2, K2}, {R2, -K2}};
  const double H2 = window.height / 2.0;
  const double W2 = window.width / 2.0;
  const double top = static_cast<RealDat>(window.up - H2);
  const double bottom = static_cast<RealDat>(H2 - window.down);
  const double leftEdge = static_cast<RealDat>(window.left - W2);
  const double rightEdge = static_cast<RealDat>(W2 - window.right);
  const double corners[4][2] = {{top, leftEdge}, {top, rightEdge}, {bottom, rightEdge}, {bottom, leftEdge}};

  // M holds RealDat values throughout, as a stored matrix would; the moved corners too.
  const auto covers = [&](const Mat3& m) {
    double t[4][2];
    for (int i = 0; i < 4; ++i) {
      t[i][0] = static_cast<RealDat>(m[0][0] * frame[i][0] + m[0][1] * frame[i][1] + m[0][2]);
      t[i][1] = static_cast<RealDat>(m[1][0] * frame[i][0] + m[1][1] * frame[i][1] + m[1][2]);
    }
    for (int i = 0; i < 4; ++i) {
      const double* a = t[i];
      const double* b = t[(i + 1) % 4];
      for (const auto& w : corners) {
        const double s = (b[0] - a[0]) * (w[1] - a[1]) - (b[1] - a[1]) * (w[0] - a[0]);
        if (!(s <= 0)) return false;
      }
    }
    return true;
  };
  const auto stored = [](const Mat3& m) {
    Mat3 r;
    for (int v = 0; v < 3; ++v) {
      for (int h = 0; h < 3; ++h) r[v][h] = static_cast<RealDat>(m[v][h]);
    }
    return r;
  };

  // The limit gives up after fifty scalings: what is left (0.9^50, about 0.5 % of the motion)
  // may still uncover a sliver of the window, and it stays so.
  long steps = 0;
  for (; steps < kLimitSteps && !covers(M); ++steps) M = stored(ToMatrix(ScaleMotion(M, kLimitFraction, true)));
  if (steps > 0) C.SetTrafoMatrix(StoreMatrix(M));
}

void PairRow(const iImageR& pairMotion, long r, iVectorR& params) {
  if (params.GetLength() != N_GLOBAL_PARAMETERS) params.Resize(N_GLOBAL_PARAMETERS);
  const RealDat* row = pairMotion.Rows()[r];
  for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) params.SetElement(i, row[i]);
}

// ==== Korvane::iSeqStabilizer: smoothing and limiting ====

namespace Korvane {

iRealField iSeqStabilizer::getCorrection(long k, const iVectorR& p) {
  const SmoothingInput in{pairMotion, pairContinuous, pairCount, filterLengths, zeroRotation == 1, integerPan == 1};
  CorrectionExtents extents{extentUp, extentDown, extentRight, extentLeft};
  iRealField C = SmoothCorrection(in, k, p, extents);
  extentUp = extents.up;
  extentDown = extents.down;
  extentRight = extents.right;
  extentLeft = extents.left;
  return C;
}

void iSeqStabilizer::limitCorrection(iGlobalTrafo& C) {
  LimitCorrectionToWindow(C, window, filterLengths, frameRows, frameCols);
}

}  // namespace Korvane

#include "GlobalFit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "ErrExit.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iRandom.h"
#include "iUcharField.h"

namespace GlobalFitConst {
/// Trials: 50000 at nv + nh = 640, growing with the square of nv + nh.
constexpr double kTrialsPerSize = 0.0015625;
constexpr double kTrialsAt640 = 50000.0;
/// Most trials of a long thin field, as a multiple of those of a square field of its area.
constexpr double kThinFieldCap = 8.0;
/// Histogram bins per valid pixel, and the peak's largest half-width as a share of the bins.
constexpr double kBinsPerValid = 0.006666667;
constexpr double kPeakHalfWidthShare = 0.05;
/// Below this many bins the median of the votes replaces the histogram.
constexpr long kMinHistBins = 10;
/// The zoom stops at this bin width, at this zoom step, or after this pass.
constexpr double kMinBinWidth = 0.001;
constexpr double kMinZoomStep = 1e-6;
constexpr int kLastPass = 10;
/// Accepted votes this close together are one value.
constexpr double kSameValueTol = 1e-6;
/// Fewer valid pixels than this give no motion.
constexpr long kMinValid = 5;
/// Side of the reference square of the affine and projective fits.
constexpr long kRefSide = 100;
/// Reach of the acceptance tests: pairs 100 / (nv + nh), polygons 10 / (nv + nh).
constexpr double kPairReach = 100.0;
constexpr double kPolygonReach = 10.0;
/// Parking values of rejected trials: this times max(nv, nh), plus the offset for polygons.
constexpr double kParkFactor = 200.0;
constexpr double kPolygonParkOffset = 20000.0;
/// Range of the projective votes: this times max(nv, nh) plus the margin, either side of 0.
constexpr double kProjectiveRangeFactor = 2.0;
constexpr double kProjectiveRangeMargin = 200.0;
/// Trials per work chunk: enough to outweigh a thread hand-over.
constexpr long kTrialChunk = 2048;
/// Largest number of recorded coordinates (four corners of a quadrilateral).
constexpr int kMaxCoords = 8;
constexpr double kPi = 3.14159265358979323846;
/// Below this exponent e^x is under 2^-54, so that 1 - e^x is 1 exactly.
constexpr double kExpNegligible = -40.0;
/// Relative float margin of the values a vote pass keeps for the next.
constexpr double kKeepSlack = 1e-6;
/// More bins than any vote uses; a float count cannot pass 2^24.
constexpr double kMaxBins = 1e7;
constexpr uint32_t kFloatCountLimit = 16777216u;
}  // namespace GlobalFitConst

namespace {

using namespace GlobalFitConst;

// One valid pixel: centred position and motion vector.
struct ValidPixel {
  double x;
  double y;
  RealDat dv;
  RealDat dh;
};

// Working storage of the fits, kept per thread so that every frame reuses it.
struct FitWork {
  std::vector<ValidPixel> m_pixels;
  std::vector<RealDat> m_r;   // the random number that chose each trial's first pixel
  std::vector<long> m_picks;  // the pixels of each trial, m per trial
  std::vector<unsigned char> m_accepted;
  iVectorR m_values[kMaxCoords];  // the recorded coordinates, one entry per trial
  GlobalFitVoteWork m_vote[kMaxCoords];
};

FitWork& Work() {
  thread_local FitWork work;
  return work;
}

// 1 - e^x, with the same value as the formula. Most trials of a large field lie far out, where
// exp takes its slow underflow path; there the result is 1 without it.
double OneMinusExp(double x) {
  return x < kExpNegligible ? 1.0 : 1.0 - std::exp(x);
}

double RoundHalfAway(double x) {
  return std::trunc(x + std::copysign(0.5, x));
}

void CheckInputs(const char* where, const iImageR& Dv, const iImageR& Dh, const iUcharField& SValid,
                 RealDat AreaRatio) {
  if (Dh.Getnv() != Dv.Getnv() || Dh.Getnh() != Dv.Getnh())
    ErrExit(where, "Dv and Dh must have the same size");
  if (SValid.Getnv() != Dv.Getnv() || SValid.Getnh() != Dv.Getnh())
    ErrExit(where, "Size of SValid does not match");
  if (!(AreaRatio >= 0 && AreaRatio <= 1)) {
    ErrExit(where, "AreaRatio (%g) must be in [0;1]", static_cast<double>(AreaRatio));
  }
}

// Valid pixels in row-major order. Any nonzero mask value counts once, so the count and
// the list always agree (a byte sum would overcount masks holding values above 1).
void ListValid(const iImageR& Dv, const iImageR& Dh, const iUcharField& SValid,
               std::vector<ValidPixel>& out) {
  const long nv = Dv.Getnv();
  const long nh = Dv.Getnh();
  out.clear();
  for (long i = 0; i < nv; ++i) {
    const unsigned char* s = SValid.Rows()[i];
    const RealDat* dv = Dv.Rows()[i];
    const RealDat* dh = Dh.Rows()[i];
    const double x = static_cast<double>(i) - static_cast<double>(nv - 1) * 0.5;
    for (long j = 0; j < nh; ++j) {
      if (s[j] == 0) continue;
      out.push_back({x, static_cast<double>(j) - static_cast<double>(nh - 1) * 0.5, dv[j], dh[j]});
    }
  }
}

long TrialsOf(long nv, long nh) {
  const double s = static_cast<double>(nv + nh) * kTrialsPerSize;
  double trials = s * s * kTrialsAt640;
  // (nv + nh)^2 follows the pixel count only while the field is not far from square; for a
  // long thin field (16384 x 2) it would grow with the square of its length while its pixels
  // grow linearly. The count is capped at kThinFieldCap times what a square field of the same
  // area gets, which leaves every field up to an aspect of about 30:1 as it was.
  const double square = 4.0 * static_cast<double>(nv) * static_cast<double>(nh) * kTrialsPerSize * kTrialsPerSize *
                        kTrialsAt640;
  trials = std::min(trials, kThinFieldCap * square);
  // Far beyond any vector length; the vectors' allocation check then reports it.
  return static_cast<long>(std::min(std::trunc(trials), 1e18));
}

// Odd number of histogram bins for n valid pixels.
long NumBins(long n) {
  long f = static_cast<long>(RoundHalfAway(static_cast<double>(n) * kBinsPerValid));
  if (f % 2 == 0) --f;
  return f;
}

long PickIndex(RealDat r, long n) {
  // r lies in [0, 1], so the index lies in [0, n - 1].
  return static_cast<long>(static_cast<double>(r) * static_cast<double>(n - 1));
}

// Draws every trial's pixels in the generator's order: the first from r, the others with
// fresh numbers until they differ from all before. Drawing first lets the trials run in
// any order, on any number of threads, with the same outcome.
void DrawTrials(long K, long n, int m, std::vector<RealDat>& r, std::vector<long>& picks) {
  iRandom rng(1);
  r.resize(static_cast<size_t>(K));
  picks.resize(static_cast<size_t>(K) * static_cast<size_t>(m));
  for (long k = 0; k < K; ++k) {
    long* p = picks.data() + k * m;
    r[k] = Random01(rng);
    p[0] = PickIndex(r[k], n);
    for (int i = 1; i < m; ++i) {
      long c;
      do {
        c = PickIndex(Random01(rng), n);
      } while (std::find(p, p + i, c) != p + i);
      p[i] = c;
    }
  }
}

// Smallest and largest accepted value of each coordinate, merged over chunks. Merging
// extremes does not depend on the order, so neither does the result.
struct Extremes {
  RealDat m_lo[kMaxCoords] = {};
  RealDat m_hi[kMaxCoords] = {};
  long m_accepted = 0;

  void Update(const RealDat* v, int nCoord) {
    for (int c = 0; c < nCoord; ++c) {
      if (v[c] < m_lo[c]) m_lo[c] = v[c];
      if (v[c] > m_hi[c]) m_hi[c] = v[c];
    }
    ++m_accepted;
  }
  void Merge(const Extremes& o, int nCoord) {
    for (int c = 0; c < nCoord; ++c) {
      if (o.m_lo[c] < m_lo[c]) m_lo[c] = o.m_lo[c];
      if (o.m_hi[c] > m_hi[c]) m_hi[c] = o.m_hi[c];
    }
    m_accepted += o.m_accepted;
  }
};

// Votes every coordinate; the coordinates are independent and run side by side.
void VoteAll(FitWork& w, int nCoord, const double* start, const double* lo, const double* hi, long F,
             RealDat AreaRatio, double* voted) {
  ParallelRows(nCoord, 1, [&](long b, long e) {
    for (long c = b; c < e; ++c) {
      voted[c] = VoteCoordinate(w.m_values[c], w.m_accepted.data(), start[c], lo[c], hi[c], F, AreaRatio,
                                w.m_vote[c]);
    }
  });
}

// The polygon's vertices 0..m-1 in order: the one with the smallest first coordinate
// (the first such) first, the others by angle around it, so that no edges cross.
void OrderPolygon(int m, const double* x, const double* y, int* order) {
  int first = 0;
  for (int i = 1; i < m; ++i) {
    if (x[i] < x[first]) first = i;
  }
  order[0] = first;
  int k = 1;
  for (int i = 0; i < m; ++i) {
    if (i != first) order[k++] = i;
  }
  const double x0 = x[first];
  const double y0 = y[first];
  for (int i = 2; i < m; ++i) {
    for (int j = i; j > 1; --j) {
      const int a = order[j - 1];
      const int b = order[j];
      const double cross = (x[a] - x0) * (y[b] - y0) - (y[a] - y0) * (x[b] - x0);
      if (!(cross < 0)) break;
      order[j - 1] = b;
      order[j] = a;
    }
  }
}

// The counting pass of CountVoteBins: the bin of each value (x - lo, times inverse unless the
// bins are one wide) counted in one of four counters, and the values within [keepLo, keepHi]
// copied to keep (which may be src itself: a value is read before its place is written). The
// counters take the values in turn, so that runs of equal values count without waiting on
// each other; which counter takes which value does not change their sums.
template <bool kUnitWidth>
long CountAndKeep(const RealDat* src, long n, double lo, double inverse, long nb, uint32_t* sub, double keepLo,
                  double keepHi, RealDat* keep) {
  // nb is at most kMaxBins, below 2^24, so the float holds it exactly and t < top is the
  // comparison of t with nb.
  const RealDat top = static_cast<RealDat>(nb);
  uint32_t* const counter[4] = {sub, sub + nb, sub + 2 * nb, sub + 3 * nb};
  long kept = 0;
  auto one = [&](long i, uint32_t* count) {
    const RealDat x = src[i];
    const double offset = static_cast<double>(x) - lo;
    const RealDat t = static_cast<RealDat>(kUnitWidth ? offset : offset * inverse);
    // NaN fails both tests, so it is neither counted nor kept.
    if (t >= 0 && t < top) ++count[static_cast<long>(t)];
    keep[kept] = x;
    kept += (x >= keepLo && x <= keepHi) ? 1 : 0;
  };
  long i = 0;
  for (; i + 4 <= n; i += 4) {
    one(i, counter[0]);
    one(i + 1, counter[1]);
    one(i + 2, counter[2]);
    one(i + 3, counter[3]);
  }
  for (; i < n; ++i) one(i, counter[i & 3]);
  return kept;
}

}  // namespace

long CountVoteBins(const RealDat* src, long n, long total, RealDat min, RealDat max, RealDat width,
                   double keepLo, double keepHi, GlobalFitVoteWork& work) {
  const double bins = std::floor((static_cast<double>(max) - min) / width + 1e-6) + 1.0;
  // Callers pass some ten to some thousand bins; anything else counts as no histogram.
  const long nb = bins >= 1 && bins <= kMaxBins ? static_cast<long>(bins) : 0;
  work.m_sub.assign(static_cast<size_t>(4 * nb), 0u);
  uint32_t* sub = work.m_sub.data();
  const double lo = min;
  const bool unitWidth = std::fabs(static_cast<double>(width) - 1.0) <= 1e-6;
  const RealDat inverse = static_cast<RealDat>(1.0 / width);
  // src may be work.m_keep itself, which then holds n already and does not move.
  if (work.m_keep.size() < static_cast<size_t>(n)) work.m_keep.resize(static_cast<size_t>(n));
  RealDat* keep = work.m_keep.data();
  const long kept = unitWidth ? CountAndKeep<true>(src, n, lo, inverse, nb, sub, keepLo, keepHi, keep)
                              : CountAndKeep<false>(src, n, lo, inverse, nb, sub, keepLo, keepHi, keep);
  work.m_counts.Resize(nb);
  RealDat* counts = work.m_counts.Data();
  // A float counter stops at 2^24; the scale is that of the whole vector.
  const RealDat scale = static_cast<RealDat>(1.0 / static_cast<double>(total));
  for (long b = 0; b < nb; ++b) {
    const uint32_t c =
        std::min<uint32_t>(sub[b] + sub[nb + b] + sub[2 * nb + b] + sub[3 * nb + b], kFloatCountLimit);
    counts[b] = static_cast<RealDat>(c) * scale;
  }
  return kept;
}

double VoteCoordinate(const iVectorR& values, const unsigned char* accepted, double start, double lo,
                      double hi, long nBins, RealDat AreaRatio, GlobalFitVoteWork& work) {
  const long K = values.GetLength();
  const RealDat* v = values.Data();
  long nAccepted = 0;
  double accMin = std::numeric_limits<double>::infinity();
  double accMax = -std::numeric_limits<double>::infinity();
  for (long k = 0; k < K; ++k) {
    if (!accepted[k]) continue;
    ++nAccepted;
    if (v[k] < accMin) accMin = v[k];
    if (v[k] > accMax) accMax = v[k];
  }
  if (nAccepted == 0) return start;

  if (nBins < kMinHistBins) {
    iVectorR& cut = work.m_counts;
    cut.Resize(nAccepted);
    RealDat* out = cut.Data();
    for (long k = 0; k < K; ++k) {
      if (accepted[k]) *out++ = v[k];
    }
    return cut.Median();
  }

  // A uniform motion puts every vote on one value at the end of the range, where the
  // histogram search below would refuse it; that value is the vote.
  if (accMin <= accMax && accMax - accMin <= kSameValueTol) return accMin;

  // At least 1, which every odd count of 11 or more bins gives anyway.
  const long halfWidth =
      std::max(1L, static_cast<long>(RoundHalfAway(static_cast<double>(nBins - 1) * kPeakHalfWidthShare)));
  // The first pass counts every entry; each pass keeps for the next only the entries that
  // a later, zoomed pass can still count. Counts stay fractions of all K entries.
  work.m_keep.resize(static_cast<size_t>(K));
  const RealDat* src = v;
  long nSrc = K;
  double g = start;
  for (int pass = 0; pass <= kLastPass; ++pass) {
    const double w = (hi - lo) / static_cast<double>(nBins - 1);
    // Not finite (votes out of float range) stops as a bin too narrow does.
    if (!(w >= kMinBinWidth) || !std::isfinite(w)) break;
    const double d = (hi - lo) / 8;
    // Each zoom centres a range a quarter as wide inside this one, so every later pass
    // counts only values within 1.5 d of it; 2.5 d and a float margin keep them all.
    const double slack = kKeepSlack * (std::fabs(lo) + std::fabs(hi));
    // nBins bins centred on lo, lo + w, ..., hi.
    nSrc = CountVoteBins(src, nSrc, K, static_cast<RealDat>(lo - w / 2), static_cast<RealDat>(hi - w / 2),
                         static_cast<RealDat>(w), lo - 2.5 * d - slack, hi + 2.5 * d + slack, work);
    src = work.m_keep.data();
    bool ok = false;
    // The float edges may cost a bin; never fewer than the peak search needs.
    if (work.m_counts.GetLength() >= kMinHistBins) {
      long lower = 0;
      long peak = 0;
      long upper = 0;
      RealDat mass = 0;
      const unsigned char status = work.m_counts.MainPeakOfHist(lower, peak, upper, mass, halfWidth);
      const double p = lo + static_cast<double>(peak) * w;
      // A negative status as a signed byte (255) marks an empty histogram.
      ok = (pass == 0 || mass > AreaRatio) && (status & 0x80) == 0 && lo + w < p && p < hi - w;
      if (ok) g = p;
    }
    lo = g - d;
    hi = g + d;
    if (!ok || std::fabs(d) < kMinZoomStep) break;
  }
  return g;
}

iVectorR EstPanZoomRotwPairs(const iImageR& Dv, const iImageR& Dh, const iUcharField& SValid,
                             RealDat AreaRatio) {
  CheckInputs("EstPanZoomRotwPairs", Dv, Dh, SValid, AreaRatio);
  const long nv = Dv.Getnv();
  const long nh = Dv.Getnh();
  iVectorR result(4, iClear::Yes);

  FitWork& w = Work();
  ListValid(Dv, Dh, SValid, w.m_pixels);
  const long n = static_cast<long>(w.m_pixels.size());
  if (n < kMinValid) return result;

  // Reference points: two opposite corners, (v, h) of each.
  const double x0 = -static_cast<double>(nv / 2);
  const double y0 = -static_cast<double>(nh / 2);
  const double x1 = static_cast<double>(nv / 2);
  const double y1 = static_cast<double>(nh / 2);
  const double start[4] = {x0, y0, x1, y1};
  constexpr int nCoord = 4;

  const long K = GlobalFitTrials(nv, nh);
  for (int c = 0; c < nCoord; ++c) w.m_values[c].Resize(K);
  w.m_accepted.resize(static_cast<size_t>(K));
  DrawTrials(K, n, 2, w.m_r, w.m_picks);

  const RealDat park = static_cast<RealDat>(kParkFactor * static_cast<double>(std::max(nv, nh)));
  const double reach = kPairReach / static_cast<double>(nv + nh);
  const double reach2 = reach * reach;
  Extremes all;
  for (int c = 0; c < nCoord; ++c) {
    all.m_lo[c] = static_cast<RealDat>(start[c]);
    all.m_hi[c] = static_cast<RealDat>(start[c]);
  }
  const Extremes initial = all;
  std::mutex merge;
  ParallelRows(K, kTrialChunk, [&](long b, long e) {
    Extremes local = initial;
    RealDat* out[nCoord];
    for (int c = 0; c < nCoord; ++c) out[c] = w.m_values[c].Data();
    const ValidPixel* px = w.m_pixels.data();
    for (long k = b; k < e; ++k) {
      const ValidPixel& A = px[w.m_picks[2 * k]];
      const ValidPixel& B = px[w.m_picks[2 * k + 1]];
      const double dx = B.x - A.x;
      const double dy = B.y - A.y;
      const double d2 = dx * dx + dy * dy;
      // Distant pairs fix zoom and rotation better and are accepted more often.
      if (!(OneMinusExp(-d2 * reach2) > static_cast<double>(w.m_r[k]))) {
        w.m_accepted[k] = 0;
        for (int c = 0; c < nCoord; ++c) out[c][k] = park;
        continue;
      }
      const double ddv = static_cast<double>(B.dv) - A.dv;
      const double ddh = static_cast<double>(B.dh) - A.dh;
      const double a = (ddv * dx + ddh * dy) / d2;
      const double bb = (ddh * dx - ddv * dy) / d2;
      const double tv = A.dv - a * A.x + bb * A.y;
      const double th = A.dh - bb * A.x - a * A.y;
      RealDat moved[nCoord];
      moved[0] = static_cast<RealDat>((1 + a) * x0 - bb * y0 + tv);
      moved[1] = static_cast<RealDat>(bb * x0 + (1 + a) * y0 + th);
      moved[2] = static_cast<RealDat>((1 + a) * x1 - bb * y1 + tv);
      moved[3] = static_cast<RealDat>(bb * x1 + (1 + a) * y1 + th);
      w.m_accepted[k] = 1;
      for (int c = 0; c < nCoord; ++c) out[c][k] = moved[c];
      local.Update(moved, nCoord);
    }
    std::lock_guard<std::mutex> lock(merge);
    all.Merge(local, nCoord);
  });

  double voted[nCoord] = {x0, y0, x1, y1};
  if (all.m_accepted > 0) {
    double lo[nCoord];
    double hi[nCoord];
    for (int c = 0; c < nCoord; ++c) {
      lo[c] = all.m_lo[c];
      hi[c] = all.m_hi[c];
    }
    VoteAll(w, nCoord, start, lo, hi, NumBins(n), AreaRatio, voted);
  }

  // The similarity through the two voted corners.
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double u0 = voted[0] - x0;
  const double v0 = voted[1] - y0;
  const double u1 = voted[2] - x1;
  const double v1 = voted[3] - y1;
  const double ddx = u1 - u0;
  const double ddy = v1 - v0;
  const double D = dx * dx + dy * dy;
  const double q = y1 * x0 - y0 * x1;
  RealDat* p = result.Data();
  p[0] = static_cast<RealDat>((dy * (y1 * u0 - y0 * u1) + dx * (x1 * u0 - x0 * u1) - q * ddy) / D);
  p[1] = static_cast<RealDat>((dy * (y1 * v0 - y0 * v1) + dx * (x1 * v0 - x0 * v1) + q * ddx) / D);
  p[2] = static_cast<RealDat>((dy * ddy + dx * ddx) / D);
  p[3] = static_cast<RealDat>((dx * ddy - dy * ddx) / D);
  return result;
}

void EstPanZoomRotwPolygon(iGlobalTrafo& T, const iImageR& Dv, const iImageR& Dh, const iUcharField& SValid,
                           RealDat AreaRatio) {
  constexpr const char* where = "EstPanZoomRotwPolygon";
  const long type = T.GetType();
  if (type < iTrafoType::kSimilarity || type > iTrafoType::kProjective) {
    ErrExit(where, "invalid transformation type %d", static_cast<int>(type));
  }
  if (type == iTrafoType::kSimilarity) {
    T.FromVector(EstPanZoomRotwPairs(Dv, Dh, SValid, AreaRatio));
    return;
  }
  CheckInputs(where, Dv, Dh, SValid, AreaRatio);
  const long nv = Dv.Getnv();
  const long nh = Dv.Getnh();

  FitWork& w = Work();
  ListValid(Dv, Dh, SValid, w.m_pixels);
  const long n = static_cast<long>(w.m_pixels.size());
  if (n < kMinValid) {
    T.SetIdentity();
    return;
  }

  // Triangles map onto the corners (0,0), (100,0), (0,100); quadrilaterals onto the
  // corners of the square 0..100, in (v, h) pairs.
  const int m = type == iTrafoType::kAffine ? 3 : 4;
  const int nCoord = 2 * m;
  static constexpr double kTriangle[6] = {0, 0, kRefSide, 0, 0, kRefSide};
  static constexpr double kSquare[8] = {0, 0, kRefSide, 0, kRefSide, kRefSide, 0, kRefSide};
  const double* start = m == 3 ? kTriangle : kSquare;

  const long K = GlobalFitTrials(nv, nh);
  for (int c = 0; c < nCoord; ++c) w.m_values[c].Resize(K);
  w.m_accepted.resize(static_cast<size_t>(K));
  DrawTrials(K, n, m, w.m_r, w.m_picks);

  const RealDat park =
      static_cast<RealDat>(kParkFactor * static_cast<double>(std::max(nv, nh)) + kPolygonParkOffset);
  const double reach = kPolygonReach / static_cast<double>(nv + nh);
  // Angles below pi/7 or above 6 pi/7 make a polygon too flat to fix the transform.
  const double cos2Limit = std::cos(kPi / 7) * std::cos(kPi / 7);
  Extremes all;
  for (int c = 0; c < nCoord; ++c) {
    all.m_lo[c] = FLT_MAX;
    all.m_hi[c] = -FLT_MAX;
  }
  const Extremes initial = all;
  std::mutex merge;
  ParallelRows(K, kTrialChunk, [&](long b, long e) {
    Extremes local = initial;
    iGlobalTrafo E(type);
    iGlobalTrafo M(type);
    iVectorR corners(nCoord, iClear::Yes);
    iVectorR moved(nCoord, iClear::Yes);
    iVectorR images(nCoord, iClear::Yes);
    const ValidPixel* px = w.m_pixels.data();
    for (long k = b; k < e; ++k) {
      const long* pick = w.m_picks.data() + k * m;
      double x[4];
      double y[4];
      for (int i = 0; i < m; ++i) {
        x[i] = px[pick[i]].x;
        y[i] = px[pick[i]].y;
      }
      int order[4];
      OrderPolygon(m, x, y, order);

      bool ok = true;
      double minCross = std::numeric_limits<double>::infinity();
      for (int i = 0; i < m && ok; ++i) {
        const int at = order[i];
        const int prev = order[(i + m - 1) % m];
        const int next = order[(i + 1) % m];
        const double e1x = x[prev] - x[at];
        const double e1y = y[prev] - y[at];
        const double e2x = x[next] - x[at];
        const double e2y = y[next] - y[at];
        const double dot = e1x * e2x + e1y * e2y;
        const double cos2 = dot * dot / ((e1x * e1x + e1y * e1y) * (e2x * e2x + e2y * e2y));
        if (cos2 > cos2Limit) ok = false;
        minCross = std::min(minCross, std::fabs(e1x * e2y - e1y * e2x));
      }
      // Large polygons fix the transform better and are accepted more often.
      ok = ok && OneMinusExp(-minCross * reach) > static_cast<double>(w.m_r[k]);
      if (ok) {
        RealDat* c = corners.Data();
        RealDat* mv = moved.Data();
        for (int i = 0; i < m; ++i) {
          const ValidPixel& P = px[pick[order[i]]];
          c[2 * i] = static_cast<RealDat>(P.x);
          c[2 * i + 1] = static_cast<RealDat>(P.y);
          mv[2 * i] = static_cast<RealDat>(P.x + P.dv);
          mv[2 * i + 1] = static_cast<RealDat>(P.y + P.dh);
        }
        // E takes the reference corners to the polygon, M to the moved polygon; M E^-1
        // is this polygon's motion from the first image to the second.
        E.ExtractGlobalTrafoFromCoordinates(corners, kRefSide, kRefSide);
        ok = E.TryInvert() != 0;
        if (ok) {
          M.ExtractGlobalTrafoFromCoordinates(moved, kRefSide, kRefSide);
          ok = (M *= E);
        }
      }
      if (!ok) {
        w.m_accepted[k] = 0;
        for (int c = 0; c < nCoord; ++c) w.m_values[c].Data()[k] = park;
        continue;
      }
      M.WarpQuadrilateral(images, kRefSide, kRefSide);
      w.m_accepted[k] = 1;
      for (int c = 0; c < nCoord; ++c) w.m_values[c].Data()[k] = images.Data()[c];
      local.Update(images.Data(), nCoord);
    }
    std::lock_guard<std::mutex> lock(merge);
    all.Merge(local, nCoord);
  });

  double voted[kMaxCoords];
  std::copy(start, start + nCoord, voted);
  if (all.m_accepted > 0) {
    double lo[kMaxCoords];
    double hi[kMaxCoords];
    const double R = kProjectiveRangeFactor * static_cast<double>(std::max(nv, nh)) + kProjectiveRangeMargin;
    for (int c = 0; c < nCoord; ++c) {
      lo[c] = m == 4 ? -R : all.m_lo[c];
      hi[c] = m == 4 ? R : all.m_hi[c];
    }
    VoteAll(w, nCoord, start, lo, hi, NumBins(n), AreaRatio, voted);
  }
  iVectorR q(nCoord, iClear::Yes);
  for (int c = 0; c < nCoord; ++c) q.Data()[c] = static_cast<RealDat>(voted[c]);
  T.ExtractGlobalTrafoFromCoordinates(q, kRefSide, kRefSide);
}

long GlobalFitTrials(long nv, long nh) { return TrialsOf(nv, nh); }

#include "HornSchunck.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "HornSchunckKernels.h"
#include "HornSchunckWork.h"
#include "iImageUC.h"
#include "LibUtil.h"
#include "Parallel.h"

namespace {

// Relative positions this close to 0 or 1 leave that image on the grid.
constexpr double kOnGridTolerance = 1e-6;
// Factor of the convergence measure when no sample was taken.
constexpr double kNoSampleFactor = 3.4e38;
// Sampling step of the convergence test in rows and columns.
constexpr long kSampleStep = 4;
// Largest blur range a byte map holds.
constexpr long kMaxBlurMap = 255;
// Passes of the fill of the unset mask positions after the masked iteration.
constexpr short kFillPasses = 9999;
// Columns of one chunk of the coefficient building (even, so 2 x 2 blocks never straddle).
constexpr long kCoeffChunk = 128;
// Rough cost of one pixel's coefficients (shifted bilinear corners, a square root and three
// divisions) in simple sample operations: decides whether a level is worth the threads.
constexpr long kCoeffWorkPerPixel = 32;
// Working storage of the solver kept per thread: one entry per level size.
constexpr size_t kCachedSizes = 12;

// ---- Per-thread cache of working storage ----

struct CachedWork {
  long nv;
  long nh;
  unsigned long lastUse;
  std::unique_ptr<HornSchunckWork> work;
};

thread_local std::vector<CachedWork> t_cache;
thread_local unsigned long t_clock = 0;

HornSchunckWork& CachedWorkFor(long nv, long nh) {
  ++t_clock;
  for (CachedWork& c : t_cache) {
    if (c.nv == nv && c.nh == nh) {
      c.lastUse = t_clock;
      return *c.work;
    }
  }
  if (t_cache.size() >= kCachedSizes) {
    auto oldest = std::min_element(t_cache.begin(), t_cache.end(),
                                   [](const CachedWork& a, const CachedWork& b) { return a.lastUse < b.lastUse; });
    t_cache.erase(oldest);
  }
  t_cache.push_back(CachedWork{nv, nh, t_clock, std::make_unique<HornSchunckWork>()});
  return *t_cache.back().work;
}

void DropCachedWork(const HornSchunckWork* w) {
  t_cache.erase(std::remove_if(t_cache.begin(), t_cache.end(), [w](const CachedWork& c) { return c.work.get() == w; }),
                t_cache.end());
}

// ---- Coefficients ----

// One coordinate of a bilinear sample: the position clamped to [0, n-1] (a position that
// is not a number counts as 0), the two sample indices and the weight of the second.
struct Tap {
  long i0;
  long i1;
  double f;
};

inline Tap ClampedTap(double y, long n) {
  const double yMax = static_cast<double>(n - 1);
  y = y > 0.0 ? y : 0.0;
  y = y < yMax ? y : yMax;
  const long i = static_cast<long>(y);
  return Tap{i, i + 1 < n ? i + 1 : i, y - static_cast<double>(i)};
}

// Bilinear value of I at the taps (row ty, column tx).
inline double Bilinear(const RealDat* const* I, const Tap& ty, const Tap& tx) {
  const RealDat* r0 = I[ty.i0];
  const RealDat* r1 = I[ty.i1];
  const double top = r0[tx.i0] + tx.f * (static_cast<double>(r0[tx.i1]) - r0[tx.i0]);
  const double bottom = r1[tx.i0] + tx.f * (static_cast<double>(r1[tx.i1]) - r1[tx.i0]);
  return top + ty.f * (bottom - top);
}

// A cell whose top-left corner lies at (g, k) is inside the image (NaN fails).
inline bool CellValid(double g, double k, long nv, long nh) {
  return g >= -1.0 && k >= -1.0 && g < static_cast<double>(nv - 1) && k < static_cast<double>(nh - 1);
}

// Corner image ((nv+1) x (nh+1)) of I: the value at (i - 0.5, j - 0.5), the mean of the
// samples around it that exist.
void BuildCornerImage(const RealDat* const* I, long nv, long nh, RealDat* const* C) {
  ParallelRowsIfWorth(nv + 1, 32, nh + 1, [&](long i0, long i1) {
    for (long i = i0; i < i1; ++i) {
      const RealDat* ra = I[std::max(i - 1, 0L)];
      const RealDat* rb = I[std::min(i, nv - 1)];
      const bool twoRows = i > 0 && i < nv;
      RealDat* out = C[i];
      for (long j = 0; j <= nh; ++j) {
        const long ca = std::max(j - 1, 0L);
        const long cb = std::min(j, nh - 1);
        const bool twoCols = j > 0 && j < nh;
        double value;
        if (twoRows && twoCols)
          value = (((static_cast<double>(ra[ca]) + ra[cb]) + rb[ca]) + rb[cb]) / 4.0;
        else if (twoRows)
          value = (static_cast<double>(ra[ca]) + rb[ca]) / 2.0;
        else if (twoCols)
          value = (static_cast<double>(ra[ca]) + ra[cb]) / 2.0;
        else
          value = ra[ca];
        out[j] = static_cast<RealDat>(value);
      }
    }
  });
}

// Everything the coefficient building reads and writes.
struct CoeffSetup {
  const RealDat* const* I1;
  const RealDat* const* I2;
  long nv;
  long nh;
  const RealDat* const* C1;  // corner image of I1, or null when I1 is shifted
  const RealDat* const* C2;  // corner image of I2, or null when I2 is shifted
  const RealDat* const* PV;  // prior, or null when there is none
  const RealDat* const* PH;
  bool reduced;      // the prior is the coarser level's motion
  double relpos;     // I1 corners move by -relpos * D
  double rest;       // I2 corners move by (1 - relpos) * D
  double alpha2;
  RealDat* const* CV;
  RealDat* const* CH;
  RealDat* const* CT;
  unsigned char* const* M;  // validity of the cells (with prior only)
};

// Corner values of one chunk of up to two pixel rows.
struct CornerRows {
  double A[2][4][kCoeffChunk];
  double B[2][4][kCoeffChunk];
};

// Corner values and validity of pixel (v, h) in the shifted images, for the motion (dv, dh).
// Each corner's position depends only on its own grid index and the motion, so pixels that
// share a motion also share their corner values exactly.
struct ShiftedCorners {
  double a[3][3];
  double b[3][3];
  bool validA[2][2];
  bool validB[2][2];
};

// Corners at rows v .. v + n and columns h .. h + n (n = 1 for one pixel, 2 for a 2 x 2 block).
// A corner at grid row i lies at i - 0.5 - relpos dv in I1 and i - 0.5 + (1 - relpos) dv in I2.
void ShiftCorners(const CoeffSetup& s, long v, long h, int n, double dv, double dh, ShiftedCorners& c) {
  const double t1v = s.relpos * dv;
  const double t1h = s.relpos * dh;
  const double t2v = s.rest * dv;
  const double t2h = s.rest * dh;
  auto image = [&](const RealDat* const* I, double tv, double th, double (*out)[3], bool (*valid)[2]) {
    double ys[3], xs[3];
    Tap ty[3], tx[3];
    for (int p = 0; p <= n; ++p) {
      ys[p] = (static_cast<double>(v + p) - 0.5) + tv;
      xs[p] = (static_cast<double>(h + p) - 0.5) + th;
      ty[p] = ClampedTap(ys[p], s.nv);
      tx[p] = ClampedTap(xs[p], s.nh);
    }
    for (int p = 0; p <= n; ++p)
      for (int q = 0; q <= n; ++q) out[p][q] = Bilinear(I, ty[p], tx[q]);
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) valid[p][q] = CellValid(ys[p], xs[q], s.nv, s.nh);
  };
  if (!s.C1) image(s.I1, -t1v, -t1h, c.a, c.validA);
  if (!s.C2) image(s.I2, t2v, t2h, c.b, c.validB);
}

// The four corner rows of I1 (A) and of I2 (B) of one chunk row.
struct ChunkRow {
  double* A[4];
  double* B[4];
};

// Fills pixel (v, h) of a chunk row at index idx from the corner images or from the shifted
// corners (its own corner (pp, qq) of the grid c).
inline void StorePixel(const CoeffSetup& s, const ChunkRow& row, long idx, long v, long h, const ShiftedCorners* c,
                       int pp, int qq, unsigned char* mask) {
  double* const* A = row.A;
  double* const* B = row.B;
  bool valid = true;
  if (s.C1) {
    A[0][idx] = s.C1[v][h];
    A[1][idx] = s.C1[v][h + 1];
    A[2][idx] = s.C1[v + 1][h];
    A[3][idx] = s.C1[v + 1][h + 1];
  } else {
    A[0][idx] = c->a[pp][qq];
    A[1][idx] = c->a[pp][qq + 1];
    A[2][idx] = c->a[pp + 1][qq];
    A[3][idx] = c->a[pp + 1][qq + 1];
    valid = c->validA[pp][qq];
  }
  if (s.C2) {
    B[0][idx] = s.C2[v][h];
    B[1][idx] = s.C2[v][h + 1];
    B[2][idx] = s.C2[v + 1][h];
    B[3][idx] = s.C2[v + 1][h + 1];
  } else {
    B[0][idx] = c->b[pp][qq];
    B[1][idx] = c->b[pp][qq + 1];
    B[2][idx] = c->b[pp + 1][qq];
    B[3][idx] = c->b[pp + 1][qq + 1];
    valid = valid && c->validB[pp][qq];
  }
  if (mask) mask[h + 1] = valid ? 1 : 0;
}

// Coefficients (and mask) of the pixel rows of units [u0, u1): a unit is one row, or a
// pair of rows when the prior is the coarser level's motion.
void BuildCoeffUnits(const CoeffSetup& s, long u0, long u1, bool scalar) {
  CornerRows rows;
  ChunkRow chunk[2];
  for (int p = 0; p < 2; ++p) {
    for (int k = 0; k < 4; ++k) {
      chunk[p].A[k] = rows.A[p][k];
      chunk[p].B[k] = rows.B[p][k];
    }
  }
  const long rowsPerUnit = s.reduced ? 2 : 1;
  for (long u = u0; u < u1; ++u) {
    const long vBegin = u * rowsPerUnit;
    const int nRows = static_cast<int>(std::min(rowsPerUnit, s.nv - vBegin));
    for (long h0 = 0; h0 < s.nh; h0 += kCoeffChunk) {
      const long len = std::min(kCoeffChunk, s.nh - h0);
      if (!s.PV) {
        for (long i = 0; i < len; ++i) StorePixel(s, chunk[0], i, vBegin, h0 + i, nullptr, 0, 0, nullptr);
      } else if (s.reduced) {
        ShiftedCorners c;
        for (long h = h0; h < h0 + len; h += 2) {
          const double dv = 2.0 * s.PV[u][h / 2];
          const double dh = 2.0 * s.PH[u][h / 2];
          ShiftCorners(s, vBegin, h, 2, dv, dh, c);
          for (int p = 0; p < nRows; ++p)
            for (int q = 0; q < 2 && h + q < s.nh; ++q)
              StorePixel(s, chunk[p], h + q - h0, vBegin + p, h + q, &c, p, q, s.M[vBegin + p + 1]);
        }
      } else {
        ShiftedCorners c;
        for (long i = 0; i < len; ++i) {
          const long h = h0 + i;
          ShiftCorners(s, vBegin, h, 1, s.PV[vBegin][h], s.PH[vBegin][h], c);
          StorePixel(s, chunk[0], i, vBegin, h, &c, 0, 0, s.M[vBegin + 1]);
        }
      }
      for (int p = 0; p < nRows; ++p) {
        const double* A[4] = {rows.A[p][0], rows.A[p][1], rows.A[p][2], rows.A[p][3]};
        const double* B[4] = {rows.B[p][0], rows.B[p][1], rows.B[p][2], rows.B[p][3]};
        const long r = vBegin + p + 1;
        if (scalar)
          HSCoeffRowScalar(A, B, len, s.alpha2, s.CV[r] + h0 + 1, s.CH[r] + h0 + 1, s.CT[r] + h0 + 1);
        else
          HSCoeffRowSSE2(A, B, len, s.alpha2, s.CV[r] + h0 + 1, s.CH[r] + h0 + 1, s.CT[r] + h0 + 1);
      }
    }
  }
}

// ---- Iteration ----

// Margin rule of the rectangular case: every margin element follows its inner neighbour.
void RelaxMargin(RealDat* const* F, long nv, long nh, bool firstPass) {
  auto relax = [firstPass](RealDat& p, RealDat inner) {
    if (firstPass) {
      p = static_cast<RealDat>(kHSOmega * inner);
    } else {
      const double old = p;
      p = static_cast<RealDat>(old + kHSOmega * (inner - old));
    }
  };
  for (long c = 1; c <= nh; ++c) {
    relax(F[0][c], F[1][c]);
    relax(F[nv + 1][c], F[nv][c]);
  }
  for (long r = 1; r <= nv; ++r) {
    relax(F[r][0], F[r][1]);
    relax(F[r][nh + 1], F[r][nh]);
  }
  relax(F[0][0], F[1][1]);
  relax(F[0][nh + 1], F[1][nh]);
  relax(F[nv + 1][0], F[nv][1]);
  relax(F[nv + 1][nh + 1], F[nv][nh]);
}

// The convergence grid: every kSampleStep-th row and column of the sweep rectangle,
// where the mask (if any) is set.
template <class Visit>
void ForEachSample(const HSSweepArgs& a, Visit visit) {
  for (long r = a.r0; r < a.r1; r += kSampleStep) {
    const unsigned char* m = a.mask ? a.mask[r] : nullptr;
    for (long c = a.c0; c < a.c1; c += kSampleStep)
      if (!m || m[c]) visit(r, c);
  }
}

// The iteration of steps U = 0 .. maxIter-1; returns the count. list is null in the
// rectangular case (the margin rule applies).
long Iterate(HornSchunckWork& w, const HSSweepArgs& a, std::vector<Neigh>* list, long maxIter, long minIter,
             double stop) {
  RealDat* const* V = w.m_dV.Rows();
  RealDat* const* H = w.m_dH.Rows();
  const long nv = w.Getnv();
  const long nh = w.Getnh();
  const bool scalar = UseScalarPaths();
  std::atomic<long>* counters = scalar ? nullptr : w.WavefrontCounters(HSWavefrontCounters(a.r1 - a.r0, a.c1 - a.c0));
  for (long U = 0; U < maxIter; ++U) {
    if (U >= 1) {
      const bool firstPass = U == 1;
      if (list) {
        for (Neigh& n : *list) n.Relax(firstPass, kHSOmega);
      } else {
        RelaxMargin(V, nv, nh, firstPass);
        RelaxMargin(H, nv, nh, firstPass);
      }
    }
    // U = 0 can never end the iteration (minIter >= 1), so its test is not made.
    const bool test = U % 2 == 0 && U > 0;
    if (test) {
      w.m_savedV.clear();
      w.m_savedH.clear();
      ForEachSample(a, [&](long r, long c) {
        w.m_savedV.push_back(V[r][c]);
        w.m_savedH.push_back(H[r][c]);
      });
    }
    if (scalar)
      HSSweepScalar(a, U == 0);
    else
      HSSweepWavefront(a, U == 0, counters, w.m_sweepTasks);
    if (test) {
      double sum = 0.0;
      size_t k = 0;
      ForEachSample(a, [&](long r, long c) {
        const double dv = static_cast<double>(w.m_savedV[k]) - V[r][c];
        const double dh = static_cast<double>(w.m_savedH[k]) - H[r][c];
        sum += dv * dv + dh * dh;
        ++k;
      });
      const double factor = k > 0 ? 1.0 / static_cast<double>(k) : kNoSampleFactor;
      const double E = std::sqrt(sum * factor);
      if (E < stop && U > minIter) return U;
    }
  }
  return maxIter;
}

// Blur map of one direction from the coefficient field C (with margin): m where C vanishes,
// 0 at the largest |C|.
void BlurMap(const RealDat* const* C, long nv, long nh, long m, iImageUC& map, bool alongColumns,
             std::vector<RealDat>& rowMax) {
  map.Resize(nv, nh);
  // The largest magnitude does not depend on the order of the rows' maxima.
  rowMax.resize(static_cast<size_t>(nv));
  ParallelRowsIfWorth(nv, 16, nh, [&](long v0, long v1) {
    for (long v = v0; v < v1; ++v) {
      RealDat largest = 0;
      for (long h = 1; h <= nh; ++h) largest = std::max(largest, std::fabs(C[v + 1][h]));
      rowMax[static_cast<size_t>(v)] = largest;
    }
  });
  const double largest = *std::max_element(rowMax.begin(), rowMax.end());
  if (!(largest > 0.001)) {
    map = static_cast<unsigned char>(m);
    return;
  }
  unsigned char* const* out = map.Rows();
  const double top = static_cast<double>(m) + 0.001;
  const double mm = static_cast<double>(m);
  ParallelRowsIfWorth(nv, 16, nh, [&](long v0, long v1) {
    for (long v = v0; v < v1; ++v) {
      for (long h = 0; h < nh; ++h) {
        const double x = top - (mm * std::fabs(C[v + 1][h + 1])) / largest;
        // x lies in [0.001, m + 0.001] for finite coefficients; anything else gets no blur.
        out[v][h] = x >= 0.0 ? static_cast<unsigned char>(static_cast<long>(std::min(x, mm))) : 0;
      }
    }
  });
  if (alongColumns)
    map.DistanceTransformColumns();
  else
    map.DistanceTransformRows();
}

int16_t CountAsShort(long count) { return static_cast<int16_t>(static_cast<uint16_t>(count & 0xFFFF)); }

int16_t Solve(HornSchunckWork& w, iImageR& Dv, iImageR& Dh, unsigned char& first, const iImageR& priorV,
              const iImageR& priorH, bool reduced, const iImageR& I1, const iImageR& I2, double relpos, double alpha,
              long maxIter, long minIter, double stop, long maxBlurRange) {
  const long nv = I1.Getnv();
  const long nh = I1.Getnh();
  w.Prepare(nv, nh);
  std::fill(w.m_dV.Data(), w.m_dV.Data() + w.m_dV.Size(), RealDat(0));
  std::fill(w.m_dH.Data(), w.m_dH.Data() + w.m_dH.Size(), RealDat(0));
  const bool scalar = UseScalarPaths();

  // Coefficients.
  const bool hasPrior = !first;
  const bool grid1 = !hasPrior || relpos < kOnGridTolerance;
  const bool grid2 = !hasPrior || relpos > 1.0 - kOnGridTolerance;
  if (grid1) {
    w.m_corner1.Resize(nv + 1, nh + 1);
    BuildCornerImage(I1.Rows(), nv, nh, w.m_corner1.Rows());
  }
  if (grid2) {
    w.m_corner2.Resize(nv + 1, nh + 1);
    BuildCornerImage(I2.Rows(), nv, nh, w.m_corner2.Rows());
  }
  CoeffSetup s{I1.Rows(),
               I2.Rows(),
               nv,
               nh,
               grid1 ? w.m_corner1.Rows() : nullptr,
               grid2 ? w.m_corner2.Rows() : nullptr,
               hasPrior ? priorV.Rows() : nullptr,
               hasPrior ? priorH.Rows() : nullptr,
               hasPrior && reduced,
               relpos,
               1.0 - relpos,
               alpha * alpha,
               w.m_CV.Rows(),
               w.m_CH.Rows(),
               w.m_CT.Rows(),
               w.m_mask.Rows()};
  const long units = s.reduced ? (nv + 1) / 2 : nv;
  const long unitWork = (s.reduced ? 2 : 1) * nh * kCoeffWorkPerPixel;
  ParallelRowsIfWorth(units, s.reduced ? 4 : 8, unitWork,
                      [&](long u0, long u1) { BuildCoeffUnits(s, u0, u1, scalar); });

  bool masked = false;
  if (hasPrior) {
    unsigned char* const* M = w.m_mask.Rows();
    for (long v = 1; v <= nv && !masked; ++v)
      for (long h = 1; h <= nh; ++h)
        if (!M[v][h]) {
          masked = true;
          break;
        }
  }

  // Iteration.
  HSSweepArgs a{w.m_dV.Rows(), w.m_dH.Rows(), w.m_CV.Rows(), w.m_CH.Rows(), w.m_CT.Rows(), nullptr, 1, nv + 1, 1,
                nh + 1};
  long count;
  if (!masked) {
    count = Iterate(w, a, nullptr, maxIter, minIter, stop);
  } else {
    unsigned char* const* M = w.m_mask.Rows();
    for (long h = 0; h < nh + 2; ++h) M[0][h] = M[nv + 1][h] = 0;
    for (long v = 0; v < nv + 2; ++v) M[v][0] = M[v][nh + 1] = 0;
    long vFirst, vLast, hFirst, hLast;
    w.m_mask.GetBoundingBox(vFirst, vLast, hFirst, hLast);
    if (vLast - vFirst + 1 < 4 || hLast - hFirst + 1 < 4) {
      if (first) {
        Dv = RealDat(0);
        Dh = RealDat(0);
      }
      return 0;
    }
    createBorderArr(w.m_list, w.m_dV.Rows(), w.m_dH.Rows(), M, nv + 1, nh + 1, vFirst, vLast + 1, hFirst, hLast + 1);
    a.mask = M;
    a.r0 = vFirst;
    a.r1 = vLast + 1;
    a.c0 = hFirst;
    a.c1 = hLast + 1;
    count = Iterate(w, a, &w.m_list, maxIter, minIter, stop);
    Dilate8(w.m_dV, w.m_dH, w.m_mask, kFillPasses, false);
  }

  // Blur maps, from the coefficients.
  const long m = std::min(maxBlurRange, kMaxBlurMap);
  if (m >= 1) {
    BlurMap(w.m_CV.Rows(), nv, nh, m, w.m_mapV, true, w.m_rowMax);
    BlurMap(w.m_CH.Rows(), nv, nh, m, w.m_mapH, false, w.m_rowMax);
  }

  // Output.
  const RealDat* const* V = w.m_dV.Rows();
  const RealDat* const* H = w.m_dH.Rows();
  RealDat* const* outV = Dv.Rows();
  RealDat* const* outH = Dh.Rows();
  for (long v = 0; v < nv; ++v) {
    if (first) {
      std::memcpy(outV[v], V[v + 1] + 1, static_cast<size_t>(nh) * sizeof(RealDat));
      std::memcpy(outH[v], H[v + 1] + 1, static_cast<size_t>(nh) * sizeof(RealDat));
    } else {
      for (long h = 0; h < nh; ++h) {
        outV[v][h] = static_cast<RealDat>(static_cast<double>(outV[v][h]) + V[v + 1][h + 1]);
        outH[v][h] = static_cast<RealDat>(static_cast<double>(outH[v][h]) + H[v + 1][h + 1]);
      }
    }
  }
  if (m >= 1) {
    Dv.FiltLocal(w.m_mapV, w.m_mapH, false, m);
    Dh.FiltLocal(w.m_mapV, w.m_mapH, false, m);
  }
  first = 0;
  return CountAsShort(count);
}

}  // namespace

int16_t EstMovHS_inter(iImageR& Dv, iImageR& Dh, unsigned char& first, const iImageR& priorV, const iImageR& priorH,
                       unsigned char reduced, const iImageR& I1, const iImageR& I2, float relpos, float alpha,
                       int32_t maxIter, int32_t minIter, float stop, int32_t MaxBlurRange, HornSchunckWork* work) {
  constexpr const char* where = "EstMovHS_inter";
  const long nv = I1.Getnv();
  const long nh = I1.Getnh();
  if (I2.Getnv() != nv || I2.Getnh() != nh) ErrExit(where, "Size of image differs");
  if (Dv.Getnv() != nv || Dv.Getnh() != nh || Dh.Getnv() != nv || Dh.Getnh() != nh)
    ErrExit(where, "Size of motion images not correct");
  if (!(alpha > 0)) ErrExit(where, "alpha must be > 0.");
  if (maxIter < 1) ErrExit(where, "Maximal number of iterations must be > 0");
  if (minIter < 1) ErrExit(where, "Minimal number of iterations must be > 0");
  if (minIter > maxIter) ErrExit(where, "Minimal number of iterations must be <=maximal number of iterations");
  if (!(stop > 0)) ErrExit(where, "stop must be > 0.");
  if (!(relpos >= 0 && relpos <= 1))
    ErrExit("EstMovHS_inter::estMotion", "Relative position (%g) must be in [0;1]", static_cast<double>(relpos));
  if (reduced) {
    const long nvr = ReducedSize(nv, 1);
    const long nhr = ReducedSize(nh, 1);
    if (priorV.Getnv() != nvr || priorV.Getnh() != nhr || priorH.Getnv() != nvr || priorH.Getnh() != nhr)
      ErrExit(where, "Size of reduced motion images not correct");
  } else if (priorV.Getnv() != nv || priorV.Getnh() != nh || priorH.Getnv() != nv || priorH.Getnh() != nh) {
    // The prior is read pixel by pixel, so it must have the level's size.
    ErrExit(where, "Size of motion images not correct");
  }
  if (nv < 4 || nh < 4) {
    if (first) {
      Dv = RealDat(0);
      Dh = RealDat(0);
    }
    return 0;
  }
  HornSchunckWork& w = work ? *work : CachedWorkFor(nv, nh);
  try {
    return Solve(w, Dv, Dh, first, priorV, priorH, reduced != 0, I1, I2, relpos, alpha, maxIter, minIter, stop,
                 MaxBlurRange);
  } catch (...) {
    // A failed call keeps nothing of the thread's cache.
    if (!work) DropCachedWork(&w);
    throw;
  }
}

void createBorderArr(std::vector<Neigh>& list, RealDat* const* dV, RealDat* const* dH, const unsigned char* const* S,
                     long nvLast, long nhLast, long vFirst, long vEnd, long hFirst, long hEnd) {
  const long nv = nvLast - 1;
  const long nh = nhLast - 1;
  list.clear();
  const size_t room = static_cast<size_t>(std::trunc(2.2 * static_cast<double>(nvLast + nhLast) + 0.5));
  if (list.capacity() < room) list.reserve(room);

  // The search area: the box widened by one, clipped to the inner rows and columns.
  const long sv0 = std::max(vFirst - 1, 1L);
  const long sv1 = std::min(vEnd, nv);
  const long sh0 = std::max(hFirst - 1, 1L);
  const long sh1 = std::min(hEnd, nh);

  long pos[Neigh::kMaxSources][2];
  int n = 0;
  auto addSource = [&](long v, long h) {
    if (S[v][h]) {
      pos[n][0] = v;
      pos[n][1] = h;
      ++n;
    }
  };
  auto emit = [&](long v, long h) {
    if (n == 0) return;
    RealDat* s1[Neigh::kMaxSources];
    RealDat* s2[Neigh::kMaxSources];
    for (int i = 0; i < n; ++i) {
      s1[i] = &dV[pos[i][0]][pos[i][1]];
      s2[i] = &dH[pos[i][0]][pos[i][1]];
    }
    list.emplace_back(n, &dV[v][h], s1, &dH[v][h], s2);
  };
  // A margin element takes its inner neighbour, or else the valid ones beside that.
  auto marginEntry = [&](long v, long h, long iv, long ih, long sideV, long sideH) {
    n = 0;
    addSource(iv, ih);
    if (n == 0) {
      addSource(iv - sideV, ih - sideH);
      addSource(iv + sideV, ih + sideH);
    }
    emit(v, h);
  };

  if (vFirst == 1)
    for (long h = sh0; h <= sh1; ++h) marginEntry(0, h, 1, h, 0, 1);
  if (vEnd - 1 == nv)
    for (long h = sh0; h <= sh1; ++h) marginEntry(nvLast, h, nv, h, 0, 1);
  if (hFirst == 1)
    for (long v = sv0; v <= sv1; ++v) marginEntry(v, 0, v, 1, 1, 0);
  if (hEnd - 1 == nh)
    for (long v = sv0; v <= sv1; ++v) marginEntry(v, nhLast, v, nh, 1, 0);
  const long corners[4][4] = {{0, 0, 1, 1}, {0, nhLast, 1, nh}, {nvLast, 0, nv, 1}, {nvLast, nhLast, nv, nh}};
  for (const auto& c : corners) {
    n = 0;
    addSource(c[2], c[3]);
    emit(c[0], c[1]);
  }

  for (long v = sv0; v <= sv1; ++v) {
    for (long h = sh0; h <= sh1; ++h) {
      if (S[v][h]) continue;
      n = 0;
      addSource(v, h - 1);
      addSource(v, h + 1);
      addSource(v - 1, h);
      addSource(v + 1, h);
      if (n == 0) {
        addSource(v - 1, h - 1);
        addSource(v - 1, h + 1);
        addSource(v + 1, h - 1);
        addSource(v + 1, h + 1);
      }
      emit(v, h);
    }
  }

  for (Neigh& e : list) {
    *e.target1 = 0;
    *e.target2 = 0;
  }
}

void FreeHornSchunckCache() {
  t_cache.clear();
  t_cache.shrink_to_fit();
}

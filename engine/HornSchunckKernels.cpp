#include "HornSchunckKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "Parallel.h"

namespace {

// Columns per wavefront block, and rows per group whose serial loops are interleaved so
// that their independent recurrences overlap in the pipeline.
constexpr long kBlock = 16;
constexpr int kGroupRows = 8;
// Blocks per row below which a sweep runs on one thread: narrower ones (320 columns, say)
// gain no time from the tasks (measured with bench/HornSchunckBench), only processor time.
constexpr long kMinBlocksForLanes = 32;
// Diagonals per task of the threaded sweep.
constexpr long kSegment = 4;

// ---- The per-pixel arithmetic shared by both forms ----

// Terms of pixel h without its left neighbour: s = (up + down) + right, the diagonal part
// p = (up-left + down-left) + down-right, o = 0.75 * old. The up-right neighbour is added
// to p last (g = (p + up-right) / 12), so a wavefront may supply it late. In the first
// sweep only the visited neighbours count.
template <bool First>
inline void PrepOne(const RealDat* up, const RealDat* cur, const RealDat* dn, long h, double& s, double& p,
                    double& o) {
  if (First) {
    s = up[h];
    p = up[h - 1];
    o = 0.0;
  } else {
    s = (static_cast<double>(up[h]) + dn[h]) + cur[h + 1];
    p = (static_cast<double>(up[h - 1]) + dn[h - 1]) + dn[h + 1];
    o = 0.75 * cur[h];
  }
}

inline double DiagonalTerm(double p, RealDat upRight) { return (p + upRight) / 12.0; }

// The recurrence: the left neighbours lfV, lfH (new values) complete the local means;
// the new values are stored and become the next pixel's left neighbours.
template <bool First>
inline void UpdatePixel(double sV, double gV, double oV, double sH, double gH, double oH, RealDat cvf, RealDat chf,
                        RealDat ctf, double& lfV, double& lfH, RealDat* pV, RealDat* pH) {
  const double cv = cvf;
  const double ch = chf;
  const double avV = (sV + lfV) / 6.0 + gV;
  const double avH = (sH + lfH) / 6.0 + gH;
  const double P = (static_cast<double>(ctf) + (cv * kHSOmega) * avV) + (ch * kHSOmega) * avH;
  double nV = kHSOmega * avV - P * cv;
  double nH = kHSOmega * avH - P * ch;
  if (!First) {
    nV -= oV;
    nH -= oH;
  }
  const RealDat fV = static_cast<RealDat>(nV);
  const RealDat fH = static_cast<RealDat>(nH);
  *pV = fV;
  *pH = fH;
  lfV = fV;
  lfH = fH;
}

template <bool First>
void SweepScalarT(const HSSweepArgs& a) {
  for (long r = a.r0; r < a.r1; ++r) {
    RealDat* v = a.V[r];
    RealDat* hh = a.H[r];
    const RealDat* vu = a.V[r - 1];
    const RealDat* vd = a.V[r + 1];
    const RealDat* hu = a.H[r - 1];
    const RealDat* hd = a.H[r + 1];
    const unsigned char* m = a.mask ? a.mask[r] : nullptr;
    double lfV = v[a.c0 - 1];
    double lfH = hh[a.c0 - 1];
    for (long h = a.c0; h < a.c1; ++h) {
      if (m && !m[h]) {
        lfV = v[h];
        lfH = hh[h];
        continue;
      }
      double sV, pV, oV, sH, pH, oH;
      PrepOne<First>(vu, v, vd, h, sV, pV, oV);
      PrepOne<First>(hu, hh, hd, h, sH, pH, oH);
      UpdatePixel<First>(sV, DiagonalTerm(pV, vu[h + 1]), oV, sH, DiagonalTerm(pH, hu[h + 1]), oH, a.CV[r][h],
                         a.CH[r][h], a.CT[r][h], lfV, lfH, v + h, hh + h);
    }
  }
}

// ---- Fast form ----
//
// A row block is prepared (every term but the left neighbour, in SSE2) and then run
// through the recurrence. Row k of a group works on block d - k at diagonal d, so the row
// above has finished the block before and started the block after: every term is ready
// except the up-right neighbour of the block's last pixel, which is pixel 0 of the row
// above's next block. The serial loops of all rows of a diagonal run interleaved (their
// recurrences are independent), and each last pixel takes its up-right neighbour when
// the loop reaches it, after the row above has passed its pixel 0.

struct BlockTerms {
  alignas(16) double sV[kBlock];
  alignas(16) double gV[kBlock];
  alignas(16) double oV[kBlock];
  alignas(16) double sH[kBlock];
  alignas(16) double gH[kBlock];
  alignas(16) double oH[kBlock];
  double lastPartV;  // diagonal part of the last pixel, still without its up-right neighbour
  double lastPartH;
};

inline void Load4(const RealDat* p, __m128d& lo, __m128d& hi) {
  const __m128 x = _mm_loadu_ps(p);
  lo = _mm_cvtps_pd(x);
  hi = _mm_cvtps_pd(_mm_movehl_ps(x, x));
}

// Terms of columns [c, c + len) of one field into s, g, o (indices from 0), four at a
// time; g of the last column is replaced when its up-right neighbour is ready.
template <bool First>
void PrepBlockSSE2(const RealDat* up, const RealDat* cur, const RealDat* dn, long c, long len, double* s, double* g,
                   double* o, double& lastPart) {
  const __m128d twelve = _mm_set1_pd(12.0);
  const __m128d threeQuarters = _mm_set1_pd(0.75);
  long i = 0;
  for (; i + 4 <= len; i += 4) {
    const long h = c + i;
    __m128d ul0, ul1, u0, u1, ur0, ur1;
    Load4(up + h - 1, ul0, ul1);
    Load4(up + h, u0, u1);
    Load4(up + h + 1, ur0, ur1);
    if (First) {
      _mm_store_pd(s + i, u0);
      _mm_store_pd(s + i + 2, u1);
      _mm_store_pd(g + i, _mm_div_pd(_mm_add_pd(ul0, ur0), twelve));
      _mm_store_pd(g + i + 2, _mm_div_pd(_mm_add_pd(ul1, ur1), twelve));
      _mm_store_pd(o + i, _mm_setzero_pd());
      _mm_store_pd(o + i + 2, _mm_setzero_pd());
    } else {
      __m128d dl0, dl1, d0, d1, dr0, dr1, c0, c1, r0, r1;
      Load4(dn + h - 1, dl0, dl1);
      Load4(dn + h, d0, d1);
      Load4(dn + h + 1, dr0, dr1);
      Load4(cur + h, c0, c1);
      Load4(cur + h + 1, r0, r1);
      _mm_store_pd(s + i, _mm_add_pd(_mm_add_pd(u0, d0), r0));
      _mm_store_pd(s + i + 2, _mm_add_pd(_mm_add_pd(u1, d1), r1));
      const __m128d p0 = _mm_add_pd(_mm_add_pd(ul0, dl0), dr0);
      const __m128d p1 = _mm_add_pd(_mm_add_pd(ul1, dl1), dr1);
      _mm_store_pd(g + i, _mm_div_pd(_mm_add_pd(p0, ur0), twelve));
      _mm_store_pd(g + i + 2, _mm_div_pd(_mm_add_pd(p1, ur1), twelve));
      _mm_store_pd(o + i, _mm_mul_pd(threeQuarters, c0));
      _mm_store_pd(o + i + 2, _mm_mul_pd(threeQuarters, c1));
    }
  }
  for (; i < len; ++i) {
    double p;
    PrepOne<First>(up, cur, dn, c + i, s[i], p, o[i]);
    g[i] = DiagonalTerm(p, up[c + i + 1]);
  }
  double sLast, oLast;
  PrepOne<First>(up, cur, dn, c + len - 1, sLast, lastPart, oLast);
}

template <bool First>
void PrepBlock(const HSSweepArgs& a, long r, long c, long len, BlockTerms& t) {
  PrepBlockSSE2<First>(a.V[r - 1], a.V[r], a.V[r + 1], c, len, t.sV, t.gV, t.oV, t.lastPartV);
  PrepBlockSSE2<First>(a.H[r - 1], a.H[r], a.H[r + 1], c, len, t.sH, t.gH, t.oH, t.lastPartH);
}

// Serial loops of N row blocks of len pixels at once (rows, cols: where each block
// starts). The rows must be in order from top to bottom.
template <bool First, bool Masked, int N>
void SerialBlocks(const HSSweepArgs& a, long len, const long* rows, const long* cols, BlockTerms* const* t) {
  RealDat* v[N];
  RealDat* hh[N];
  const RealDat* cv[N];
  const RealDat* ch[N];
  const RealDat* ct[N];
  const unsigned char* m[N];
  double lfV[N];
  double lfH[N];
  for (int k = 0; k < N; ++k) {
    v[k] = a.V[rows[k]] + cols[k];
    hh[k] = a.H[rows[k]] + cols[k];
    cv[k] = a.CV[rows[k]] + cols[k];
    ch[k] = a.CH[rows[k]] + cols[k];
    ct[k] = a.CT[rows[k]] + cols[k];
    m[k] = Masked ? a.mask[rows[k]] + cols[k] : nullptr;
    lfV[k] = v[k][-1];
    lfH[k] = hh[k][-1];
  }
  for (long i = 0; i <= len - 1; ++i) {
    if (i == len - 1) {
      // Every row above has passed its pixel 0 by now: the up-right neighbours are ready.
      for (int k = 0; k < N; ++k) {
        t[k]->gV[i] = DiagonalTerm(t[k]->lastPartV, a.V[rows[k] - 1][cols[k] + len]);
        t[k]->gH[i] = DiagonalTerm(t[k]->lastPartH, a.H[rows[k] - 1][cols[k] + len]);
      }
    }
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k) {
      if (Masked && !m[k][i]) {
        lfV[k] = v[k][i];
        lfH[k] = hh[k][i];
        continue;
      }
      UpdatePixel<First>(t[k]->sV[i], t[k]->gV[i], t[k]->oV[i], t[k]->sH[i], t[k]->gH[i], t[k]->oH[i], cv[k][i],
                         ch[k][i], ct[k][i], lfV[k], lfH[k], v[k] + i, hh[k] + i);
    }
  }
}

template <bool First, bool Masked>
void SerialFullBlocks(const HSSweepArgs& a, int n, const long* rows, const long* cols, BlockTerms* const* t) {
  static_assert(kGroupRows <= 8, "one case per row count");
  switch (n) {
    case 1: SerialBlocks<First, Masked, 1>(a, kBlock, rows, cols, t); break;
    case 2: SerialBlocks<First, Masked, 2>(a, kBlock, rows, cols, t); break;
    case 3: SerialBlocks<First, Masked, 3>(a, kBlock, rows, cols, t); break;
    case 4: SerialBlocks<First, Masked, 4>(a, kBlock, rows, cols, t); break;
    case 5: SerialBlocks<First, Masked, 5>(a, kBlock, rows, cols, t); break;
    case 6: SerialBlocks<First, Masked, 6>(a, kBlock, rows, cols, t); break;
    case 7: SerialBlocks<First, Masked, 7>(a, kBlock, rows, cols, t); break;
    case 8: SerialBlocks<First, Masked, 8>(a, kBlock, rows, cols, t); break;
    default: break;
  }
}

// Diagonals [dBegin, dEnd) of one group of up to kGroupRows rows. Row k of the group works
// on block d - k at diagonal d. The group's first row needs the row above it (the last row
// of the previous group) to have finished blocks 0 .. d+1 (see NeededAbove).
template <bool First, bool Masked>
void SweepGroup(const HSSweepArgs& a, long group, long nBlocks, long dBegin, long dEnd) {
  constexpr int R = kGroupRows;
  const long rBegin = a.r0 + group * R;
  const int nRows = static_cast<int>(std::min<long>(R, a.r1 - rBegin));
  const long width = a.c1 - a.c0;
  const long lastLen = width - (nBlocks - 1) * kBlock;
  BlockTerms terms[R];
  long rows[R];
  long cols[R];
  BlockTerms* full[R];
  for (long d = dBegin; d < dEnd; ++d) {
    const int kFirst = static_cast<int>(std::max(0L, d - (nBlocks - 1)));
    const int kEnd = static_cast<int>(std::min<long>(nRows, d + 1));
    for (int k = kFirst; k < kEnd; ++k) {
      const long b = d - k;
      PrepBlock<First>(a, rBegin + k, a.c0 + b * kBlock, b == nBlocks - 1 ? lastLen : kBlock, terms[k]);
    }
    // The short last block belongs to the topmost active row: it runs first, so that its
    // pixel 0 is ready for the last pixel of the row below.
    int k0 = kFirst;
    if (lastLen != kBlock && d - kFirst == nBlocks - 1) {
      const long r = rBegin + kFirst;
      const long c = a.c0 + (nBlocks - 1) * kBlock;
      BlockTerms* t = &terms[kFirst];
      SerialBlocks<First, Masked, 1>(a, lastLen, &r, &c, &t);
      ++k0;
    }
    int n = 0;
    for (int k = k0; k < kEnd; ++k) {
      rows[n] = rBegin + k;
      cols[n] = a.c0 + (d - k) * kBlock;
      full[n] = &terms[k];
      ++n;
    }
    if (n > 0) SerialFullBlocks<First, Masked>(a, n, rows, cols, full);
  }
}

// The sweep as a graph of tasks: task (g, s) runs diagonals [s * kSegment, (s + 1) *
// kSegment) of group g once group g has run segment s - 1 and the group above has run
// every diagonal that this segment's first row needs. A counter per task holds the number
// of such predecessors still running; the predecessor that brings it to 0 starts it. No
// task waits, so any number of threads finishes the sweep, and every pixel sees the same
// neighbours as in raster order.
struct Wavefront {
  const HSSweepArgs* a;
  long nBlocks;
  long nGroups;
  long segments;  ///< segments of a full group: the stride of the task numbers
  std::atomic<long>* pending;
};

long GroupRows(const Wavefront& w, long g) { return std::min<long>(kGroupRows, w.a->r1 - (w.a->r0 + g * kGroupRows)); }
long GroupDiagonals(const Wavefront& w, long g) { return w.nBlocks + GroupRows(w, g) - 1; }
long GroupSegments(const Wavefront& w, long g) { return (GroupDiagonals(w, g) + kSegment - 1) / kSegment; }

// The last diagonal of the (full) group above that must be done before the first row of a
// group works on block d < nBlocks: the group's last row, kGroupRows - 1 diagonals behind
// its first, must have finished blocks 0 .. min(d + 2, nBlocks) - 1.
long NeededAbove(const Wavefront& w, long d) { return std::min(d + 2, w.nBlocks) + kGroupRows - 2; }

// The segment of group g - 1 that segment s of group g waits for, or -1 when the segment
// starts after its first row has finished (or g is the first group).
long SegmentAbove(const Wavefront& w, long g, long s) {
  const long d0 = s * kSegment;
  if (g == 0 || d0 > w.nBlocks - 1) return -1;
  const long d1 = std::min(d0 + kSegment, GroupDiagonals(w, g));
  return NeededAbove(w, std::min(d1 - 1, w.nBlocks - 1)) / kSegment;
}

// SegmentAbove(g, s) is s at least (NeededAbove(d) > d + kGroupRows - 2) and at most
// s + 1 + kGroupRows / kSegment, so the segments waiting for segment s of the group above
// lie in this many segments before s, and s itself.
constexpr long kDependentSpan = 2 + kGroupRows / kSegment;

template <bool First, bool Masked>
void WavefrontTask(ParallelTasks& tasks, void* context, long task) {
  const Wavefront& w = *static_cast<const Wavefront*>(context);
  while (task >= 0) {
    // What the predecessors wrote is published through this counter.
    (void)w.pending[task].load(std::memory_order_acquire);
    const long g = task / w.segments;
    const long s = task % w.segments;
    const long d0 = s * kSegment;
    SweepGroup<First, Masked>(*w.a, g, w.nBlocks, d0, std::min(d0 + kSegment, GroupDiagonals(w, g)));
    // Successors whose last predecessor this was: the next segment continues on this
    // thread, any other is started.
    long next = -1;
    auto done = [&](long t) {
      if (w.pending[t].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
      if (next < 0)
        next = t;
      else
        tasks.Spawn(t);
    };
    if (s + 1 < GroupSegments(w, g)) done(task + 1);
    if (g + 1 < w.nGroups) {
      const long below = GroupSegments(w, g + 1);
      for (long t = std::max(0L, s - kDependentSpan); t <= s && t < below; ++t)
        if (SegmentAbove(w, g + 1, t) == s) done((g + 1) * w.segments + t);
    }
    task = next;
  }
}

template <bool First, bool Masked>
void SweepWavefrontT(const HSSweepArgs& a, std::atomic<long>* pending, ParallelTasks& tasks) {
  const long nRowsTotal = a.r1 - a.r0;
  const long nBlocks = (a.c1 - a.c0 + kBlock - 1) / kBlock;
  const long nGroups = (nRowsTotal + kGroupRows - 1) / kGroupRows;
  const Wavefront w{&a, nBlocks, nGroups, (nBlocks + kGroupRows - 1 + kSegment - 1) / kSegment, pending};
  // Groups of narrow sweeps overlap too little to pay for handing them between threads;
  // one thread runs the groups in order.
  if (nBlocks < kMinBlocksForLanes || nGroups == 1 || ParallelThreadCount() <= 1) {
    for (long g = 0; g < nGroups; ++g) SweepGroup<First, Masked>(a, g, nBlocks, 0, GroupDiagonals(w, g));
    return;
  }
  for (long g = 0; g < nGroups; ++g)
    for (long s = 0; s < GroupSegments(w, g); ++s)
      pending[g * w.segments + s].store((s > 0 ? 1 : 0) + (SegmentAbove(w, g, s) >= 0 ? 1 : 0),
                                        std::memory_order_relaxed);
  tasks.Run(&WavefrontTask<First, Masked>, const_cast<Wavefront*>(&w), 0);
}

// ---- Coefficients ----

inline void CoeffOne(double a00, double a01, double a10, double a11, double b00, double b01, double b10, double b11,
                     double alpha2, RealDat* CV, RealDat* CH, RealDat* CT) {
  const double Iv = ((((a10 + a11) - a00) - a01) + (((b10 + b11) - b00) - b01)) / 4.0;
  const double Ih = ((((a01 + a11) - a00) - a10) + (((b01 + b11) - b00) - b10)) / 4.0;
  const double It = (((((((b00 + b01) + b10) + b11) - a00) - a01) - a10) - a11) / 4.0;
  const double N = std::sqrt((alpha2 + Iv * Iv) + Ih * Ih);
  *CV = static_cast<RealDat>(Iv / N);
  *CH = static_cast<RealDat>(Ih / N);
  *CT = static_cast<RealDat>((kHSOmega * It) / N);
}

}  // namespace

long HSWavefrontCounters(long rows, long cols) {
  const long nBlocks = (cols + kBlock - 1) / kBlock;
  return ((rows + kGroupRows - 1) / kGroupRows) * ((nBlocks + kGroupRows - 1 + kSegment - 1) / kSegment);
}

void HSSweepScalar(const HSSweepArgs& a, bool firstSweep) {
  if (a.r1 <= a.r0 || a.c1 <= a.c0) return;
  if (firstSweep)
    SweepScalarT<true>(a);
  else
    SweepScalarT<false>(a);
}

void HSSweepWavefront(const HSSweepArgs& a, bool firstSweep, std::atomic<long>* counters, ParallelTasks& tasks) {
  if (a.r1 <= a.r0 || a.c1 <= a.c0) return;
  if (firstSweep) {
    if (a.mask)
      SweepWavefrontT<true, true>(a, counters, tasks);
    else
      SweepWavefrontT<true, false>(a, counters, tasks);
  } else {
    if (a.mask)
      SweepWavefrontT<false, true>(a, counters, tasks);
    else
      SweepWavefrontT<false, false>(a, counters, tasks);
  }
}

void HSCoeffRowScalar(const double* const A[4], const double* const B[4], long n, double alpha2, RealDat* CV,
                      RealDat* CH, RealDat* CT) {
  for (long i = 0; i < n; ++i)
    CoeffOne(A[0][i], A[1][i], A[2][i], A[3][i], B[0][i], B[1][i], B[2][i], B[3][i], alpha2, CV + i, CH + i, CT + i);
}

void HSCoeffRowSSE2(const double* const A[4], const double* const B[4], long n, double alpha2, RealDat* CV,
                    RealDat* CH, RealDat* CT) {
  const __m128d four = _mm_set1_pd(4.0);
  const __m128d a2 = _mm_set1_pd(alpha2);
  const __m128d omega = _mm_set1_pd(kHSOmega);
  long i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d a00 = _mm_loadu_pd(A[0] + i);
    const __m128d a01 = _mm_loadu_pd(A[1] + i);
    const __m128d a10 = _mm_loadu_pd(A[2] + i);
    const __m128d a11 = _mm_loadu_pd(A[3] + i);
    const __m128d b00 = _mm_loadu_pd(B[0] + i);
    const __m128d b01 = _mm_loadu_pd(B[1] + i);
    const __m128d b10 = _mm_loadu_pd(B[2] + i);
    const __m128d b11 = _mm_loadu_pd(B[3] + i);
    const __m128d iv = _mm_div_pd(_mm_add_pd(_mm_sub_pd(_mm_sub_pd(_mm_add_pd(a10, a11), a00), a01),
                                             _mm_sub_pd(_mm_sub_pd(_mm_add_pd(b10, b11), b00), b01)),
                                  four);
    const __m128d ih = _mm_div_pd(_mm_add_pd(_mm_sub_pd(_mm_sub_pd(_mm_add_pd(a01, a11), a00), a10),
                                             _mm_sub_pd(_mm_sub_pd(_mm_add_pd(b01, b11), b00), b10)),
                                  four);
    __m128d it = _mm_add_pd(_mm_add_pd(_mm_add_pd(b00, b01), b10), b11);
    it = _mm_div_pd(_mm_sub_pd(_mm_sub_pd(_mm_sub_pd(_mm_sub_pd(it, a00), a01), a10), a11), four);
    const __m128d N = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(a2, _mm_mul_pd(iv, iv)), _mm_mul_pd(ih, ih)));
    const __m128 cv = _mm_cvtpd_ps(_mm_div_pd(iv, N));
    const __m128 ch = _mm_cvtpd_ps(_mm_div_pd(ih, N));
    const __m128 ct = _mm_cvtpd_ps(_mm_div_pd(_mm_mul_pd(omega, it), N));
    _mm_storel_pi(reinterpret_cast<__m64*>(CV + i), cv);
    _mm_storel_pi(reinterpret_cast<__m64*>(CH + i), ch);
    _mm_storel_pi(reinterpret_cast<__m64*>(CT + i), ct);
  }
  for (; i < n; ++i)
    CoeffOne(A[0][i], A[1][i], A[2][i], A[3][i], B[0][i], B[1][i], B[2][i], B[3][i], alpha2, CV + i, CH + i, CT + i);
}

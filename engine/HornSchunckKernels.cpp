#include "HornSchunckKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "Parallel.h"

namespace {

// Columns per wavefront block, and rows per group whose serial loops are interleaved so
// that their independent recurrences overlap in the pipeline.
constexpr long kBlock = 32;
constexpr int kGroupRows = 4;
// Spins before a waiting lane gives its time slice away.
constexpr int kSpinsBeforeYield = 256;

// ---- The per-pixel arithmetic shared by both forms ----

// Terms of pixel h without its left neighbour: s = (up + down) + right, g = the diagonal
// sum / 12, o = 0.75 * old. In the first sweep only the visited neighbours count.
template <bool First>
inline void PrepOne(const RealDat* up, const RealDat* cur, const RealDat* dn, long h, double& s, double& g,
                    double& o) {
  if (First) {
    s = up[h];
    g = (static_cast<double>(up[h - 1]) + up[h + 1]) / 12.0;
    o = 0.0;
  } else {
    s = (static_cast<double>(up[h]) + dn[h]) + cur[h + 1];
    g = (((static_cast<double>(up[h - 1]) + up[h + 1]) + dn[h - 1]) + dn[h + 1]) / 12.0;
    o = 0.75 * cur[h];
  }
}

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
      double sV, gV, oV, sH, gH, oH;
      PrepOne<First>(vu, v, vd, h, sV, gV, oV);
      PrepOne<First>(hu, hh, hd, h, sH, gH, oH);
      UpdatePixel<First>(sV, gV, oV, sH, gH, oH, a.CV[r][h], a.CH[r][h], a.CT[r][h], lfV, lfH, v + h, hh + h);
    }
  }
}

// ---- Fast form ----

// Terms of one row block, computed before its serial loop.
struct BlockTerms {
  alignas(16) double sV[kBlock];
  alignas(16) double gV[kBlock];
  alignas(16) double oV[kBlock];
  alignas(16) double sH[kBlock];
  alignas(16) double gH[kBlock];
  alignas(16) double oH[kBlock];
};

inline void Load4(const RealDat* p, __m128d& lo, __m128d& hi) {
  const __m128 x = _mm_loadu_ps(p);
  lo = _mm_cvtps_pd(x);
  hi = _mm_cvtps_pd(_mm_movehl_ps(x, x));
}

// PrepOne for columns [c, c + len) of one field into s, g, o (indices from 0), four at a time.
template <bool First>
void PrepBlockSSE2(const RealDat* up, const RealDat* cur, const RealDat* dn, long c, long len, double* s, double* g,
                   double* o) {
  const __m128d twelve = _mm_set1_pd(12.0);
  const __m128d threeQuarters = _mm_set1_pd(0.75);
  long i = 0;
  for (; i + 4 <= len; i += 4) {
    const long h = c + i;
    __m128d ul0, ul1, u0, u1, ur0, ur1;
    Load4(up + h - 1, ul0, ul1);
    Load4(up + h + 1, ur0, ur1);
    if (First) {
      Load4(up + h, u0, u1);
      _mm_store_pd(s + i, u0);
      _mm_store_pd(s + i + 2, u1);
      _mm_store_pd(g + i, _mm_div_pd(_mm_add_pd(ul0, ur0), twelve));
      _mm_store_pd(g + i + 2, _mm_div_pd(_mm_add_pd(ul1, ur1), twelve));
      _mm_store_pd(o + i, _mm_setzero_pd());
      _mm_store_pd(o + i + 2, _mm_setzero_pd());
    } else {
      __m128d dl0, dl1, d0, d1, dr0, dr1, c0, c1, r0, r1;
      Load4(up + h, u0, u1);
      Load4(dn + h - 1, dl0, dl1);
      Load4(dn + h, d0, d1);
      Load4(dn + h + 1, dr0, dr1);
      Load4(cur + h, c0, c1);
      Load4(cur + h + 1, r0, r1);
      _mm_store_pd(s + i, _mm_add_pd(_mm_add_pd(u0, d0), r0));
      _mm_store_pd(s + i + 2, _mm_add_pd(_mm_add_pd(u1, d1), r1));
      _mm_store_pd(g + i, _mm_div_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(ul0, ur0), dl0), dr0), twelve));
      _mm_store_pd(g + i + 2, _mm_div_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(ul1, ur1), dl1), dr1), twelve));
      _mm_store_pd(o + i, _mm_mul_pd(threeQuarters, c0));
      _mm_store_pd(o + i + 2, _mm_mul_pd(threeQuarters, c1));
    }
  }
  for (; i < len; ++i) PrepOne<First>(up, cur, dn, c + i, s[i], g[i], o[i]);
}

template <bool First>
void PrepBlock(const HSSweepArgs& a, long r, long c, long len, BlockTerms& t) {
  PrepBlockSSE2<First>(a.V[r - 1], a.V[r], a.V[r + 1], c, len, t.sV, t.gV, t.oV);
  PrepBlockSSE2<First>(a.H[r - 1], a.H[r], a.H[r + 1], c, len, t.sH, t.gH, t.oH);
}

// Serial loop of one row block.
template <bool First, bool Masked>
void SerialBlock(const HSSweepArgs& a, long r, long c, long len, const BlockTerms& t) {
  RealDat* v = a.V[r] + c;
  RealDat* hh = a.H[r] + c;
  const RealDat* cv = a.CV[r] + c;
  const RealDat* ch = a.CH[r] + c;
  const RealDat* ct = a.CT[r] + c;
  const unsigned char* m = Masked ? a.mask[r] + c : nullptr;
  double lfV = v[-1];
  double lfH = hh[-1];
  for (long i = 0; i < len; ++i) {
    if (Masked && !m[i]) {
      lfV = v[i];
      lfH = hh[i];
      continue;
    }
    UpdatePixel<First>(t.sV[i], t.gV[i], t.oV[i], t.sH[i], t.gH[i], t.oH[i], cv[i], ch[i], ct[i], lfV, lfH, v + i,
                       hh + i);
  }
}

// Serial loops of n (1 .. kGroupRows) full row blocks at once; the rows' recurrences are
// independent here (each row is two blocks behind the one above), so their latencies overlap.
template <bool First, bool Masked, int N>
void SerialBlocksInterleaved(const HSSweepArgs& a, const long* rows, const long* cols, const BlockTerms* const* t) {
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
  for (long i = 0; i < kBlock; ++i) {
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
void SerialFullBlocks(const HSSweepArgs& a, int n, const long* rows, const long* cols, const BlockTerms* const* t) {
  static_assert(kGroupRows <= 8, "one case per row count");
  switch (n) {
    case 1: SerialBlocksInterleaved<First, Masked, 1>(a, rows, cols, t); break;
    case 2: SerialBlocksInterleaved<First, Masked, 2>(a, rows, cols, t); break;
    case 3: SerialBlocksInterleaved<First, Masked, 3>(a, rows, cols, t); break;
    case 4: SerialBlocksInterleaved<First, Masked, 4>(a, rows, cols, t); break;
    case 5: SerialBlocksInterleaved<First, Masked, 5>(a, rows, cols, t); break;
    case 6: SerialBlocksInterleaved<First, Masked, 6>(a, rows, cols, t); break;
    case 7: SerialBlocksInterleaved<First, Masked, 7>(a, rows, cols, t); break;
    case 8: SerialBlocksInterleaved<First, Masked, 8>(a, rows, cols, t); break;
    default: break;
  }
}

inline void WaitFor(const std::atomic<long>& p, long target) {
  int spins = 0;
  while (p.load(std::memory_order_acquire) < target) {
    _mm_pause();
    if (++spins >= kSpinsBeforeYield) {
      std::this_thread::yield();
      spins = 0;
    }
  }
}

// One group of up to kGroupRows rows, in diagonals: row k of the group works on block
// d - 2k at diagonal d, so every block it reads above is finished and every block it
// reads below is still old. The group's first row waits for the row above it (the last
// row of the previous group) to have finished blocks 0 .. b+1.
template <bool First, bool Masked>
void SweepGroup(const HSSweepArgs& a, long group, long nBlocks, std::atomic<long>* progress) {
  constexpr int R = kGroupRows;
  const long rBegin = a.r0 + group * R;
  const int nRows = static_cast<int>(std::min<long>(R, a.r1 - rBegin));
  const long width = a.c1 - a.c0;
  BlockTerms terms[R];
  // Rows of the diagonal with a full block, and the one with the short last block.
  long rows[R];
  long cols[R];
  const BlockTerms* fullTerms[R];
  const long nDiagonals = nBlocks + 2 * (nRows - 1);
  for (long d = 0; d < nDiagonals; ++d) {
    int nFull = 0;
    long shortRow = -1;
    long shortCol = 0;
    long shortLen = 0;
    long shortTerms = 0;
    for (int k = 0; k < nRows; ++k) {
      const long b = d - 2 * k;
      if (b < 0 || b >= nBlocks) continue;
      if (k == 0 && group > 0) WaitFor(progress[(group - 1) * kHSProgressStride], std::min(b + 2, nBlocks));
      const long r = rBegin + k;
      const long c = a.c0 + b * kBlock;
      const long len = std::min(kBlock, width - b * kBlock);
      PrepBlock<First>(a, r, c, len, terms[k]);
      if (len == kBlock) {
        rows[nFull] = r;
        cols[nFull] = c;
        fullTerms[nFull] = &terms[k];
        ++nFull;
      } else {
        shortRow = r;
        shortCol = c;
        shortLen = len;
        shortTerms = k;
      }
    }
    if (nFull > 0) SerialFullBlocks<First, Masked>(a, nFull, rows, cols, fullTerms);
    if (shortRow >= 0) SerialBlock<First, Masked>(a, shortRow, shortCol, shortLen, terms[shortTerms]);
    // Only the next group reads the progress, and only that of this group's last row.
    const long bLast = d - 2 * (nRows - 1);
    if (bLast >= 0 && bLast < nBlocks) progress[group * kHSProgressStride].store(bLast + 1, std::memory_order_release);
  }
}

template <bool First, bool Masked>
void SweepWavefrontT(const HSSweepArgs& a, std::atomic<long>* progress) {
  const long nRowsTotal = a.r1 - a.r0;
  const long nBlocks = (a.c1 - a.c0 + kBlock - 1) / kBlock;
  const long nGroups = (nRowsTotal + kGroupRows - 1) / kGroupRows;
  for (long g = 0; g < nGroups; ++g) progress[g * kHSProgressStride].store(0, std::memory_order_relaxed);
  // Groups are claimed in order, and a group waits only for the one before it, which its
  // claimer is already working on: no schedule of the lanes can deadlock, and one lane
  // alone simply runs the groups in order.
  std::atomic<long> nextGroup{0};
  auto lane = [&]() {
    for (;;) {
      const long g = nextGroup.fetch_add(1, std::memory_order_relaxed);
      if (g >= nGroups) return;
      SweepGroup<First, Masked>(a, g, nBlocks, progress);
    }
  };
  // A group starts about 2 * kGroupRows blocks behind the one before it; more lanes than
  // the rows allow in flight would only wait.
  const long inFlight = std::max(1L, (nBlocks + 2 * kGroupRows) / (2 * kGroupRows));
  const long lanes = std::min<long>({static_cast<long>(ParallelThreadCount()), nGroups, inFlight});
  if (lanes <= 1) {
    lane();
    return;
  }
  ParallelRows(lanes, 1, [&](long begin, long end) {
    for (long l = begin; l < end; ++l) lane();
  });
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

long HSProgressCount(long rows) { return ((rows + kGroupRows - 1) / kGroupRows) * kHSProgressStride; }

void HSSweepScalar(const HSSweepArgs& a, bool firstSweep) {
  if (a.r1 <= a.r0 || a.c1 <= a.c0) return;
  if (firstSweep)
    SweepScalarT<true>(a);
  else
    SweepScalarT<false>(a);
}

void HSSweepWavefront(const HSSweepArgs& a, bool firstSweep, std::atomic<long>* progress) {
  if (a.r1 <= a.r0 || a.c1 <= a.c0) return;
  if (firstSweep) {
    if (a.mask)
      SweepWavefrontT<true, true>(a, progress);
    else
      SweepWavefrontT<true, false>(a, progress);
  } else {
    if (a.mask)
      SweepWavefrontT<false, true>(a, progress);
    else
      SweepWavefrontT<false, false>(a, progress);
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

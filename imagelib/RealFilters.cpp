// Filters and pyramids of iImageR: the kernels first, then the members, which check their
// arguments and hand the rows to the kernels.

#include "RealFilters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "FieldAlloc.h"
#include "Parallel.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iUcharField.h"
#include "iVectorR.h"

namespace realfilters {

namespace {

/// Rows per ParallelRows chunk: about this many samples, so small pictures run inline.
constexpr long kChunkSamples = 1L << 14;

// Work units per chunk are about 16384, so the row count shrinks as the per-row work grows: nh =
// 1000 gives 16 rows, and any per-row work above 16384 gives one row. Callers pass nh times the
// taps per sample, so the count follows the work rather than the samples.
long RowChunk(long nh) { return std::max(1L, kChunkSamples / std::max(1L, nh)); }

/// Zeroed work picture from the field allocator, released on every path.
class RealPlane {
public:
  // The rows come zeroed from AllocRealField, and the destructor hands them back to FreeRealField.
  RealPlane(long nv, long nh) : m_rows(AllocRealField(nv, nh, iClear::Yes)) {}
  ~RealPlane() { FreeRealField(m_rows); }
  // Copying is deleted so that the one row table is freed exactly once.
  RealPlane(const RealPlane&) = delete;
  RealPlane& operator=(const RealPlane&) = delete;
  RealDat* const* Rows() const { return m_rows; }

private:
  RealDat** m_rows;
};

/// Reusable per-thread work picture of the per-frame kernels: it only grows, so a
/// sequence of frames of one size allocates once. Contents are undefined.
class ScratchPlane {
public:
  // Grows the sample and pointer storage only when the request is larger than any earlier one, so
  // storage is never released between calls. Rows are laid out back to back with stride nh.
  RealDat* const* Rows(long nv, long nh) {
    const size_t count = static_cast<size_t>(nv) * static_cast<size_t>(nh);
    try {
      if (m_data.size() < count) m_data.resize(count);
      if (m_rows.size() < static_cast<size_t>(nv)) m_rows.resize(static_cast<size_t>(nv));
    } catch (const std::bad_alloc&) {
      ErrExit("RealFilters", "Allocation error");
    }
    // The pointers are rebuilt on every call because a resize may move the samples and because nh
    // may differ from the previous call.
    for (long v = 0; v < nv; ++v) m_rows[static_cast<size_t>(v)] = m_data.data() + static_cast<size_t>(v) * nh;
    return m_rows.data();
  }

private:
  std::vector<RealDat> m_data;
  std::vector<RealDat*> m_rows;
};

// Copies an nv x nh block of src into dst at row v0, column h0; dst must have that much room.
void CopyInto(RealDat* const* dst, long v0, long h0, const RealDat* const* src, long nv, long nh) {
  for (long v = 0; v < nv; ++v) std::memcpy(dst[v0 + v] + h0, src[v], static_cast<size_t>(nh) * sizeof(RealDat));
}

// Mirror without repeating the edge sample: with n = 5, index -2 maps to 2 and index 6 to 2. It
// folds only once, so it is exact only for offsets up to n - 1, which FiltFast ensures by
// requiring the picture to be at least as large as the mask.
inline long Reflect(long i, long n) {
  if (i < 0) return -i;
  if (i > n - 1) return 2 * (n - 1) - i;
  return i;
}

/// One output of the FiltFast row pass; the packed loop repeats exactly these operations.
inline double FastTap(const RealDat* x, long nh, long h, const double* w, long n) {
  // The centre weight comes first, then each symmetric pair is summed before it is weighted, all
  // in double.
  double acc = w[0] * static_cast<double>(x[h]);
  for (long k = 1; k <= n; ++k)
    acc += w[k] * (static_cast<double>(x[Reflect(h - k, nh)]) + static_cast<double>(x[Reflect(h + k, nh)]));
  return acc;
}

/// Tent weights of Range2Mask(k) for every half-width a map byte can hold, built once;
/// each weight is also kept twice in a row, ready for a packed register.
class TentTable {
public:
  // Reads the entries k .. 2k of Range2Mask(k), that is the centre and the right half, as the
  // weights d = 0 .. k.
  TentTable() {
    iVectorR mask;
    size_t start[kMaxLocalHalfWidth + 1];
    for (long k = 0; k <= kMaxLocalHalfWidth; ++k) {
      mask.Range2Mask(k);
      // Only offsets are recorded here: push_back may move the vectors, so addresses taken now
      // could dangle.
      start[k] = m_weights.size();
      for (long d = 0; d <= k; ++d) {
        const double w = static_cast<double>(mask.Data()[k + d]);
        m_weights.push_back(w);
        m_pairs.push_back(w);
        m_pairs.push_back(w);
      }
    }
    // The pointers are taken only after the last push_back, once the vectors no longer move.
    for (long k = 0; k <= kMaxLocalHalfWidth; ++k) {
      m_rows[k] = m_weights.data() + start[k];
      m_pairRows[k] = m_pairs.data() + 2 * start[k];
    }
  }
  /// Weights d = 0 .. k of the tent of half-width k.
  const double* const* Rows() const { return m_rows; }
  /// The same weights, each one twice: element 2d and 2d + 1 hold weight d.
  const double* const* PairRows() const { return m_pairRows; }

private:
  std::vector<double> m_weights;
  std::vector<double> m_pairs;
  const double* m_rows[kMaxLocalHalfWidth + 1] = {};
  const double* m_pairRows[kMaxLocalHalfWidth + 1] = {};
};

// A function-local static is built once, on first use, and the language makes that first
// construction thread-safe.
const TentTable& Tents() {
  static const TentTable table;
  return table;
}

const double* const* TentRows() { return Tents().Rows(); }

/// Rows v - d and v + d (d = 1 .. kMax) of a picture of nv rows, folded into the picture.
void LocalRowPointers(const RealDat* const* P, long nv, long v, long kMax, bool mirror, const RealDat** up,
                      const RealDat** down) {
  // Index 0 of up and down is left unset; entries 1 .. kMax are folded into the picture by
  // LocalIndex, so they are clamped or mirrored at the top and bottom.
  for (long d = 1; d <= kMax; ++d) {
    up[d] = P[LocalIndex(v - d, nv, mirror)];
    down[d] = P[LocalIndex(v + d, nv, mirror)];
  }
}

// Vertical tap of FiltLocal: the centre first, then the rows at distance d above and below summed
// before weighting, in the same order as the packed lanes.
inline double LocalColumnTap(const RealDat* centre, const RealDat* const* up, const RealDat* const* down, long h,
                             const double* w, long k) {
  double acc = w[0] * static_cast<double>(centre[h]);
  for (long d = 1; d <= k; ++d)
    acc += w[d] * (static_cast<double>(up[d][h]) + static_cast<double>(down[d][h]));
  return acc;
}

// Horizontal twin of the column tap: every tap index is folded by LocalIndex, so it works at any
// column.
inline double LocalRowTap(const RealDat* t, long nh, long h, const double* w, long k, bool mirror) {
  double acc = w[0] * static_cast<double>(t[h]);
  for (long d = 1; d <= k; ++d)
    acc += w[d] * (static_cast<double>(t[LocalIndex(h - d, nh, mirror)]) +
                   static_cast<double>(t[LocalIndex(h + d, nh, mirror)]));
  return acc;
}

// Structure means that the absolute differences to the pixel below and to the right sum to more
// than 15: a centre of 100 with 108 below and 93 to the right gives 8 + 7 = 15, which is not
// structure.
inline bool StructureAt(const RealDat* r, const RealDat* below, long h) {
  const double c = static_cast<double>(r[h]);
  return std::fabs(static_cast<double>(below[h]) - c) + std::fabs(static_cast<double>(r[h + 1]) - c) > 15.0;
}

/// Stored-after-each-term step of the padded filters: acc + m * x in double, kept as RealDat.
inline RealDat AddTerm(RealDat acc, RealDat m, double x) {
  // The accumulator is rounded back to RealDat after every term, so the order of terms in the
  // callers fixes the result; an accumulation in double would give different numbers.
  return static_cast<RealDat>(static_cast<double>(acc) + static_cast<double>(m) * x);
}

#if defined(__SSE2__)
// Widens lanes 0 and 1 of four floats to two doubles.
inline __m128d Lo(__m128 x) { return _mm_cvtps_pd(x); }
// Widens lanes 2 and 3 by moving them down first.
inline __m128d Hi(__m128 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }
// Narrows both pairs and joins them: lo fills lanes 0 and 1, hi fills lanes 2 and 3.
inline __m128 Pack(__m128d lo, __m128d hi) { return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)); }

/// Four adjacent outputs of FiltLocal with half-widths k[0..3]: centre samples at c, the
/// tap pairs of distance d at taps(d).first and taps(d).second. Each lane performs the
/// operations of the scalar tap in its order; a lane with a wider tent than the others
/// finishes alone.
template <class Taps>
inline void LocalGroupSSE2(const RealDat* c, const unsigned char* kb, const TentTable& tents, Taps taps,
                           RealDat* out) {
  // Lane j holds the centre sample of output j, and k[j] is its half-width from the map byte.
  const __m128 x = _mm_loadu_ps(c);
  const long k[4] = {kb[0], kb[1], kb[2], kb[3]};
  if (k[0] == k[1] && k[0] == k[2] && k[0] == k[3]) {
    // One tent for all four: the usual case in smooth blur maps.
    const double* wp = tents.PairRows()[k[0]];
    // The pair row holds each weight twice, so one load gives the weight of distance d in both
    // double lanes.
    __m128d w = _mm_loadu_pd(wp);
    __m128d lo = _mm_mul_pd(w, Lo(x));
    __m128d hi = _mm_mul_pd(w, Hi(x));
    for (long d = 1; d <= k[0]; ++d) {
      const auto ab = taps(d);
      const __m128 a = _mm_loadu_ps(ab.first);
      const __m128 b = _mm_loadu_ps(ab.second);
      w = _mm_loadu_pd(wp + 2 * d);
      lo = _mm_add_pd(lo, _mm_mul_pd(w, _mm_add_pd(Lo(a), Lo(b))));
      hi = _mm_add_pd(hi, _mm_mul_pd(w, _mm_add_pd(Hi(a), Hi(b))));
    }
    _mm_storeu_ps(out, Pack(lo, hi));
    return;
  }
  const double* const* rows = tents.Rows();
  const double* w[4] = {rows[k[0]], rows[k[1]], rows[k[2]], rows[k[3]]};
  // All four lanes run packed up to the smallest half-width, kc; beyond it, each lane finishes
  // alone.
  const long kc = std::min(std::min(k[0], k[1]), std::min(k[2], k[3]));
  // _mm_set_pd takes the high lane first, so the weight of output 0 goes to lane 0, beside its own
  // sample.
  __m128d lo = _mm_mul_pd(_mm_set_pd(w[1][0], w[0][0]), Lo(x));
  __m128d hi = _mm_mul_pd(_mm_set_pd(w[3][0], w[2][0]), Hi(x));
  for (long d = 1; d <= kc; ++d) {
    const auto ab = taps(d);
    const __m128 a = _mm_loadu_ps(ab.first);
    const __m128 b = _mm_loadu_ps(ab.second);
    lo = _mm_add_pd(lo, _mm_mul_pd(_mm_set_pd(w[1][d], w[0][d]), _mm_add_pd(Lo(a), Lo(b))));
    hi = _mm_add_pd(hi, _mm_mul_pd(_mm_set_pd(w[3][d], w[2][d]), _mm_add_pd(Hi(a), Hi(b))));
  }
  // The accumulators are spilled so that each lane can go on in scalar code with the same order of
  // operations; a lane whose half-width equals kc skips its loop.
  double acc[4];
  _mm_storeu_pd(acc, lo);
  _mm_storeu_pd(acc + 2, hi);
  for (long j = 0; j < 4; ++j) {
    for (long d = kc + 1; d <= k[j]; ++d) {
      const auto ab = taps(d);
      acc[j] += w[j][d] * (static_cast<double>(ab.first[j]) + static_cast<double>(ab.second[j]));
    }
    out[j] = static_cast<RealDat>(acc[j]);
  }
}
#endif

}  // namespace

// ---------------------------------------------------------------- padding

void MirrorPadRows(RealDat* const* P, long cols, long first, long last, long n) {
  // Row first - 1 - i takes row first + 1 + i, so the edge row itself is not repeated: with first
  // = 2 and n = 2, row 1 gets row 3 and row 0 gets row 4. Whole rows of cols samples are copied.
  const size_t bytes = static_cast<size_t>(cols) * sizeof(RealDat);
  for (long i = 0; i < n; ++i) {
    std::memcpy(P[first - 1 - i], P[first + 1 + i], bytes);
    std::memcpy(P[last + 1 + i], P[last - 1 - i], bytes);
  }
}

// The same reflection along the columns of each row: column first - 1 - i takes column first + 1 +
// i.
void MirrorPadColumns(RealDat* const* P, long rows, long first, long last, long n) {
  for (long r = 0; r < rows; ++r) {
    RealDat* p = P[r];
    for (long i = 0; i < n; ++i) {
      p[first - 1 - i] = p[first + 1 + i];
      p[last + 1 + i] = p[last - 1 - i];
    }
  }
}

// This padding repeats the edge row: with first = 2, row 1 gets row 2 and row 0 gets row 3. The
// even-length reduction needs it, because its centre lies between two rows.
void MirrorRepeatPadRows(RealDat* const* P, long cols, long first, long last, long n) {
  const size_t bytes = static_cast<size_t>(cols) * sizeof(RealDat);
  for (long i = 0; i < n; ++i) {
    std::memcpy(P[first - 1 - i], P[first + i], bytes);
    std::memcpy(P[last + 1 + i], P[last - i], bytes);
  }
}

// ---------------------------------------------------------------- padded filters

void Filt2D(RealDat* const* I, long nv, long nh, const RealDat* const* M, long mnv, long mnh) {
  // Half sizes of the mask; the member Filt has already rejected even sizes.
  const long mv = (mnv - 1) / 2;
  const long mh = (mnh - 1) / 2;
  RealPlane P(nv + 2 * mv, nh + 2 * mh);
  RealDat* const* p = P.Rows();
  CopyInto(p, mv, mh, I, nv, nh);
  // Rows are padded first over the full padded width; the column pass then runs over every padded
  // row, and that fills the corners as well.
  MirrorPadRows(p, nh + 2 * mh, mv, mv + nv - 1, mv);
  MirrorPadColumns(p, nv + 2 * mv, mh, mh + nh - 1, mh);
  ParallelRows(nv, RowChunk(nh * mnv * mnh), [&](long v0, long v1) {
    for (long v = v0; v < v1; ++v) {
      for (long h = 0; h < nh; ++h) {
        RealDat acc = 0;
        // Columns of the mask are the outer loop and rows the inner loop. Because AddTerm rounds
        // after every term, swapping the loops would change the result. M[k][j] is applied without
        // flipping.
        for (long j = 0; j < mnh; ++j)
          for (long k = 0; k < mnv; ++k) acc = AddTerm(acc, M[k][j], static_cast<double>(p[v + k][h + j]));
        I[v][h] = acc;
      }
    }
  });
}

// The row pass runs over all nv + 2n padded rows, so the column pass finds its mirrored rows
// already filtered.
void FiltSeparablePadded(RealDat* const* I, long nv, long nh, const RealDat* m, long len) {
  const long n = (len - 1) / 2;
  const long pv = nv + 2 * n;
  RealPlane P(pv, nh + 2 * n);
  RealDat* const* p = P.Rows();
  CopyInto(p, n, n, I, nv, nh);
  MirrorPadRows(p, nh + 2 * n, n, n + nv - 1, n);
  MirrorPadColumns(p, pv, n, n + nh - 1, n);

  RealPlane T(pv, nh);
  RealDat* const* t = T.Rows();
  ParallelRows(pv, RowChunk(nh * len), [&](long i0, long i1) {
    for (long i = i0; i < i1; ++i) {
      const RealDat* row = p[i];
      for (long j = 0; j < nh; ++j) {
        // Only m[k] is used for both members of a pair, so the mask must be symmetric, which the
        // member Filt checks. The centre m[n] is applied first.
        RealDat acc = static_cast<RealDat>(static_cast<double>(m[n]) * static_cast<double>(row[j + n]));
        for (long k = 0; k < n; ++k)
          acc = AddTerm(acc, m[k], static_cast<double>(row[j + k]) + static_cast<double>(row[j + 2 * n - k]));
        t[i][j] = acc;
      }
    }
  });
  ParallelRows(nv, RowChunk(nh * len), [&](long v0, long v1) {
    for (long v = v0; v < v1; ++v) {
      for (long h = 0; h < nh; ++h) {
        RealDat acc = static_cast<RealDat>(static_cast<double>(m[n]) * static_cast<double>(t[v + n][h]));
        for (long k = 0; k < n; ++k)
          acc = AddTerm(acc, m[k], static_cast<double>(t[v + 2 * n - k][h]) + static_cast<double>(t[v + k][h]));
        I[v][h] = acc;
      }
    }
  });
}

// ---------------------------------------------------------------- FiltFast

void FiltFastRowsScalar(const RealDat* const* src, RealDat* const* dst, long nh, const double* w, long n, long v0,
                        long v1) {
  // There is no padding here: each tap index is reflected by FastTap. The pass reads src and
  // writes dst, so they must not be the same rows.
  for (long v = v0; v < v1; ++v) {
    const RealDat* x = src[v];
    RealDat* y = dst[v];
    for (long h = 0; h < nh; ++h) y[h] = static_cast<RealDat>(FastTap(x, nh, h, w, n));
  }
}

void FiltFastRowsSSE2(const RealDat* const* src, RealDat* const* dst, long nh, const double* w, long n, long v0,
                      long v1) {
#if defined(__SSE2__)
  const __m128d w0 = _mm_set1_pd(w[0]);
  for (long v = v0; v < v1; ++v) {
    const RealDat* x = src[v];
    RealDat* y = dst[v];
    long h = 0;
    // Packed where no tap needs reflection; the ends go to the scalar tap.
    for (; h < std::min(n, nh); ++h) y[h] = static_cast<RealDat>(FastTap(x, nh, h, w, n));
    // A group runs packed only while the rightmost tap of its last lane, h + 3 + n, lies inside.
    // With nh = 20 and n = 2 the groups start at 2, 6, 10 and 14, and columns 18 and 19 go to the
    // scalar tap.
    for (; h + 3 + n <= nh - 1; h += 4) {
      const __m128 c = _mm_loadu_ps(x + h);
      __m128d lo = _mm_mul_pd(w0, Lo(c));
      __m128d hi = _mm_mul_pd(w0, Hi(c));
      // Each lane repeats FastTap exactly: the centre product, then acc + w[k] * (a + b) in
      // double. The packed columns therefore equal the scalar ones.
      for (long k = 1; k <= n; ++k) {
        const __m128 a = _mm_loadu_ps(x + h - k);
        const __m128 b = _mm_loadu_ps(x + h + k);
        const __m128d wk = _mm_set1_pd(w[k]);
        lo = _mm_add_pd(lo, _mm_mul_pd(wk, _mm_add_pd(Lo(a), Lo(b))));
        hi = _mm_add_pd(hi, _mm_mul_pd(wk, _mm_add_pd(Hi(a), Hi(b))));
      }
      _mm_storeu_ps(y + h, Pack(lo, hi));
    }
    for (; h < nh; ++h) y[h] = static_cast<RealDat>(FastTap(x, nh, h, w, n));
  }
#else
  // Without SSE2 at compile time, this falls back to the scalar pass.
  FiltFastRowsScalar(src, dst, nh, w, n, v0, v1);
#endif
}

void FiltFastColumnsScalar(const RealDat* const* src, RealDat* const* dst, long nv, long nh, const double* w, long n,
                           long v0, long v1) {
  for (long v = v0; v < v1; ++v) {
    RealDat* y = dst[v];
    for (long h = 0; h < nh; ++h) {
      double acc = w[0] * static_cast<double>(src[v][h]);
      for (long k = 1; k <= n; ++k)
        acc += w[k] * (static_cast<double>(src[Reflect(v - k, nv)][h]) + static_cast<double>(src[Reflect(v + k, nv)][h]));
      y[h] = static_cast<RealDat>(acc);
    }
  }
}

void FiltFastColumnsSSE2(const RealDat* const* src, RealDat* const* dst, long nv, long nh, const double* w, long n,
                         long v0, long v1) {
#if defined(__SSE2__)
  // The pointer tables belong to the thread and are kept between calls; they only grow, to n + 1
  // entries.
  thread_local std::vector<const RealDat*> up, down;
  if (up.size() < static_cast<size_t>(n + 1)) {
    up.resize(static_cast<size_t>(n + 1));
    down.resize(static_cast<size_t>(n + 1));
  }
  const __m128d w0 = _mm_set1_pd(w[0]);
  for (long v = v0; v < v1; ++v) {
    // The reflected row addresses are worked out once per output row rather than once per sample.
    for (long k = 1; k <= n; ++k) {
      up[k] = src[Reflect(v - k, nv)];
      down[k] = src[Reflect(v + k, nv)];
    }
    const RealDat* c = src[v];
    RealDat* y = dst[v];
    long h = 0;
    // Vertical taps never leave the row, so every column can run packed; only the last nh % 4
    // columns are left for the scalar tail.
    for (; h + 3 < nh; h += 4) {
      const __m128 x = _mm_loadu_ps(c + h);
      __m128d lo = _mm_mul_pd(w0, Lo(x));
      __m128d hi = _mm_mul_pd(w0, Hi(x));
      for (long k = 1; k <= n; ++k) {
        const __m128 a = _mm_loadu_ps(up[k] + h);
        const __m128 b = _mm_loadu_ps(down[k] + h);
        const __m128d wk = _mm_set1_pd(w[k]);
        lo = _mm_add_pd(lo, _mm_mul_pd(wk, _mm_add_pd(Lo(a), Lo(b))));
        hi = _mm_add_pd(hi, _mm_mul_pd(wk, _mm_add_pd(Hi(a), Hi(b))));
      }
      _mm_storeu_ps(y + h, Pack(lo, hi));
    }
    for (; h < nh; ++h) {
      double acc = w[0] * static_cast<double>(c[h]);
      for (long k = 1; k <= n; ++k) acc += w[k] * (static_cast<double>(up[k][h]) + static_cast<double>(down[k][h]));
      y[h] = static_cast<RealDat>(acc);
    }
  }
#else
  FiltFastColumnsScalar(src, dst, nv, nh, w, n, v0, v1);
#endif
}

void FiltFast(RealDat* const* I, long nv, long nh, const RealDat* m, long len) {
  // A half-width of n taps on each side; the member has checked that the length is odd and that
  // the mask is symmetric.
  const long n = (len - 1) / 2;
  // Half mask in double: centre first, then the pairs outward.
  thread_local std::vector<double> half;
  half.resize(static_cast<size_t>(n + 1));
  // Only the centre and the right half are kept, because symmetry makes the left half equal.
  for (long k = 0; k <= n; ++k) half[static_cast<size_t>(k)] = static_cast<double>(m[n + k]);
  const double* w = half.data();

  // The row pass writes every sample of T, so leftovers from earlier calls are never read.
  thread_local ScratchPlane scratch;
  RealDat* const* T = scratch.Rows(nv, nh);
  // The dispatch is decided once, so both passes take the same path.
  const bool scalar = UseScalarPaths();
  const long chunk = RowChunk(nh * (n + 1));
  ParallelRows(nv, chunk, [&](long v0, long v1) {
    if (scalar)
      FiltFastRowsScalar(I, T, nh, w, n, v0, v1);
    else
      FiltFastRowsSSE2(I, T, nh, w, n, v0, v1);
  });
  // Each output of the column pass reads rows v - n .. v + n of T, and other chunks write those
  // rows, so this pass is a second call after the row pass.
  ParallelRows(nv, chunk, [&](long v0, long v1) {
    if (scalar)
      FiltFastColumnsScalar(T, I, nv, nh, w, n, v0, v1);
    else
      FiltFastColumnsSSE2(T, I, nv, nh, w, n, v0, v1);
  });
}

// ---------------------------------------------------------------- masked filters

void MaskedFiltSeparable(RealDat* const* I, const unsigned char* const* S, long nv, long nh, const RealDat* m,
                         long len) {
  // The length is odd, so g is the half-width; the member has rejected even lengths.
  const long g = len / 2;
  const long pnh = nh + 2 * g;
  // The padded validity field starts all zero, so the g-wide frame counts as invalid and is filled
  // by the dilation, just as holes inside the picture are.
  iImageR P(nv + 2 * g, pnh, iClear::Yes);
  iUcharField Q(nv + 2 * g, pnh, iClear::Yes);
  RealDat* const* p = P.Rows();
  unsigned char* const* q = Q.Rows();
  CopyInto(p, g, g, I, nv, nh);
  for (long v = 0; v < nv; ++v) std::memcpy(q[v + g] + g, S[v], static_cast<size_t>(nh));
  // One pass per tap of the half mask fills every pixel the filter can reach; the pass
  // count is a short, and more passes than that could never be needed.
  Dilate8(P, Q, static_cast<short>(std::min<long>(g, SHRT_MAX)));

  RealPlane T(nv, pnh);
  RealDat* const* t = T.Rows();
  // The vertical pass covers every padded column, so the horizontal pass has its side taps. Output
  // row v uses padded rows v .. v + len - 1, centred on image row v.
  ParallelRows(nv, RowChunk(pnh * len), [&](long v0, long v1) {
    for (long v = v0; v < v1; ++v) {
      const unsigned char* valid = q[v + g];
      for (long j = 0; j < pnh; ++j) {
        // Columns that stayed invalid after the dilation are skipped and keep the zeros of the
        // fresh RealPlane.
        if (!valid[j]) continue;
        double acc = 0.0;
        // The sum is kept in double and rounded once, unlike the padded filters, which round after
        // every term.
        for (long k = 0; k < len; ++k) acc += static_cast<double>(m[k]) * static_cast<double>(p[v + k][j]);
        t[v][j] = static_cast<RealDat>(acc);
      }
    }
  });
  ParallelRows(nv, RowChunk(nh * len), [&](long v0, long v1) {
    for (long v = v0; v < v1; ++v) {
      const RealDat* row = t[v];
      for (long h = 0; h < nh; ++h) {
        if (!S[v][h]) continue;
        double acc = 0.0;
        for (long k = 0; k < len; ++k) acc += static_cast<double>(m[k]) * static_cast<double>(row[h + k]);
        I[v][h] = static_cast<RealDat>(acc);
      }
    }
  });
}

void MaskedFilt2D(RealDat* const* I, const unsigned char* const* S, long nv, long nh, const RealDat* const* M,
                  long mnv, long mnh) {
  // Half sizes of the mask; w, the larger one, sets the frame width and the number of dilation
  // passes.
  const long mv = mnv / 2;
  const long mh = mnh / 2;
  const long w = std::max(mv, mh);
  // The frame is 2w wide. The farthest row read, y + 2w + mv, is at most nv - 1 + 3w, so every
  // read stays inside the padded picture.
  iImageR P(nv + 4 * w, nh + 4 * w, iClear::Yes);
  iUcharField Q(nv + 4 * w, nh + 4 * w, iClear::Yes);
  RealDat* const* p = P.Rows();
  unsigned char* const* q = Q.Rows();
  CopyInto(p, 2 * w, 2 * w, I, nv, nh);
  for (long v = 0; v < nv; ++v) std::memcpy(q[v + 2 * w] + 2 * w, S[v], static_cast<size_t>(nh));
  Dilate8(P, Q, static_cast<short>(std::min<long>(w, SHRT_MAX)));

  // With these offsets the mask window is centred on padded pixel (y + 2w, x + 2w), which is image
  // pixel (y, x).
  const long top = 2 * w - mv;
  const long left = 2 * w - mh;
  ParallelRows(nv, RowChunk(nh * mnv * mnh), [&](long v0, long v1) {
    for (long y = v0; y < v1; ++y) {
      for (long x = 0; x < nh; ++x) {
        // As in the separable masked filter, pixels invalid in S are not written.
        if (!S[y][x]) continue;
        double acc = 0.0;
        for (long k = 0; k < mnv; ++k) {
          const RealDat* row = p[y + top + k] + x + left;
          for (long j = 0; j < mnh; ++j) acc += static_cast<double>(M[k][j]) * static_cast<double>(row[j]);
        }
        I[y][x] = static_cast<RealDat>(acc);
      }
    }
  });
}

// ---------------------------------------------------------------- FiltLocal

double LocalTentWeight(long k, long d) { return TentRows()[k][d]; }

// Starts from start, so a partial result from the packed path can be carried on over the tail.
unsigned char LargestByteScalar(const unsigned char* p, size_t count, unsigned char start) {
  unsigned char m = start;
  for (size_t i = 0; i < count; ++i) m = std::max(m, p[i]);
  return m;
}

// Takes 16 bytes at a time with the unsigned byte maximum, then reduces the 16 lanes. Without
// SSE2, i stays 0 and the whole field goes to the scalar twin.
unsigned char LargestByteSSE2(const unsigned char* p, size_t count) {
  size_t i = 0;
  unsigned char m = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16)
    acc = _mm_max_epu8(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  unsigned char lanes[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), acc);
  m = LargestByteScalar(lanes, sizeof lanes, 0);
#endif
  // The tail goes to the scalar twin.
  return LargestByteScalar(p + i, count - i, m);
}

unsigned char LargestByte(const unsigned char* p, size_t count) {
  return UseScalarPaths() ? LargestByteScalar(p, count, 0) : LargestByteSSE2(p, count);
}

// Without mirror, the index is clamped to the edge. With mirror, n = 4 gives a period of 6: index
// -1 becomes 5 and then 6 - 5 = 1, and index 7 becomes 1. The n == 1 case avoids a period of zero.
long LocalIndex(long i, long n, bool mirror) {
  if (i >= 0 && i < n) return i;
  if (!mirror) return i < 0 ? 0 : n - 1;
  if (n == 1) return 0;
  // Reflection about both ends, repeated for pictures narrower than the filter.
  const long period = 2 * (n - 1);
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - i;
}

// Each pixel uses its own half-width map[h] and that tent. The row pointers reach kMax, the
// largest map byte, which must not exceed kMaxLocalHalfWidth, the size of the pointer arrays.
void FiltLocalColumnsScalar(const RealDat* const* I, RealDat* const* T, long nv, long nh,
                            const unsigned char* const* Map, long kMax, bool mirror, long v0, long v1) {
  const double* const* tent = TentRows();
  const RealDat* up[kMaxLocalHalfWidth + 1];
  const RealDat* down[kMaxLocalHalfWidth + 1];
  for (long v = v0; v < v1; ++v) {
    LocalRowPointers(I, nv, v, kMax, mirror, up, down);
    const unsigned char* map = Map[v];
    for (long h = 0; h < nh; ++h)
      T[v][h] = static_cast<RealDat>(LocalColumnTap(I[v], up, down, h, tent[map[h]], map[h]));
  }
}

void FiltLocalColumnsSSE2(const RealDat* const* I, RealDat* const* T, long nv, long nh,
                          const unsigned char* const* Map, long kMax, bool mirror, long v0, long v1) {
#if defined(__SSE2__)
  const TentTable& tents = Tents();
  const double* const* tent = tents.Rows();
  const RealDat* up[kMaxLocalHalfWidth + 1];
  const RealDat* down[kMaxLocalHalfWidth + 1];
  for (long v = v0; v < v1; ++v) {
    LocalRowPointers(I, nv, v, kMax, mirror, up, down);
    const unsigned char* map = Map[v];
    const RealDat* c = I[v];
    RealDat* t = T[v];
    long h = 0;
    // The lambda hands LocalGroupSSE2 the rows at distance d, offset to column h. They are already
    // folded, so a group needs no column edge handling.
    for (; h + 3 < nh; h += 4)
      LocalGroupSSE2(c + h, map + h, tents, [&](long d) { return std::make_pair(up[d] + h, down[d] + h); }, t + h);
    for (; h < nh; ++h) t[h] = static_cast<RealDat>(LocalColumnTap(c, up, down, h, tent[map[h]], map[h]));
  }
#else
  FiltLocalColumnsScalar(I, T, nv, nh, Map, kMax, mirror, v0, v1);
#endif
}

// kMax is not needed here, because LocalRowTap folds every tap.
void FiltLocalRowsScalar(const RealDat* const* T, RealDat* const* I, long nh, const unsigned char* const* Map,
                         long kMax, bool mirror, long v0, long v1) {
  (void)kMax;
  const double* const* tent = TentRows();
  for (long v = v0; v < v1; ++v) {
    const unsigned char* map = Map[v];
    for (long h = 0; h < nh; ++h)
      I[v][h] = static_cast<RealDat>(LocalRowTap(T[v], nh, h, tent[map[h]], map[h], mirror));
  }
}

void FiltLocalRowsSSE2(const RealDat* const* T, RealDat* const* I, long nh, const unsigned char* const* Map,
                       long kMax, bool mirror, long v0, long v1) {
#if defined(__SSE2__)
  const TentTable& tents = Tents();
  const double* const* tent = tents.Rows();
  for (long v = v0; v < v1; ++v) {
    const unsigned char* map = Map[v];
    const RealDat* t = T[v];
    RealDat* y = I[v];
    long h = 0;
    // Packed where no tap of any pixel leaves the row; the ends go to the scalar tap.
    for (; h < std::min(kMax, nh); ++h) y[h] = static_cast<RealDat>(LocalRowTap(t, nh, h, tent[map[h]], map[h], mirror));
    // A group runs packed only while every tap of its last lane, up to distance kMax, stays inside
    // the row.
    for (; h + 3 + kMax <= nh - 1; h += 4)
      LocalGroupSSE2(t + h, map + h, tents, [&](long d) { return std::make_pair(t + h - d, t + h + d); }, y + h);
    for (; h < nh; ++h) y[h] = static_cast<RealDat>(LocalRowTap(t, nh, h, tent[map[h]], map[h], mirror));
  }
#else
  FiltLocalRowsScalar(T, I, nh, Map, kMax, mirror, v0, v1);
#endif
}

void FiltLocal(RealDat* const* I, long nv, long nh, const unsigned char* const* MapV,
               const unsigned char* const* MapH, long kV, long kH, bool mirror) {
  thread_local ScratchPlane scratch;
  RealDat* const* T = scratch.Rows(nv, nh);
  const bool scalar = UseScalarPaths();
  ParallelRows(nv, RowChunk(nh * (kV + 1)), [&](long v0, long v1) {
    if (scalar)
      FiltLocalColumnsScalar(I, T, nv, nh, MapV, kV, mirror, v0, v1);
    else
      FiltLocalColumnsSSE2(I, T, nv, nh, MapV, kV, mirror, v0, v1);
  });
  ParallelRows(nv, RowChunk(nh * (kH + 1)), [&](long v0, long v1) {
    if (scalar)
      FiltLocalRowsScalar(T, I, nh, MapH, kH, mirror, v0, v1);
    else
      FiltLocalRowsSSE2(T, I, nh, MapH, kH, mirror, v0, v1);
  });
}

// ---------------------------------------------------------------- blur range

RealDat BlurActivityH(const RealDat* const* I, long nv, long nh, RealDat* A) {
  // Gradients the formula leaves unwritten (a width of 2) count as 0.
  std::vector<RealDat> G(static_cast<size_t>(nv) * static_cast<size_t>(nh), 0.0f);
  // Central differences x[h + 1] - x[h - 1]; the edge columns copy their inner neighbours. The
  // caller sends only pictures with at least two rows and two columns here.
  for (long v = 0; v < nv; ++v) {
    const RealDat* x = I[v];
    RealDat* g = G.data() + static_cast<size_t>(v) * nh;
    for (long h = 1; h <= nh - 2; ++h) g[h] = static_cast<RealDat>(static_cast<double>(x[h + 1]) - x[h - 1]);
    if (nh >= 3) {
      g[0] = g[1];
      g[nh - 1] = g[nh - 2];
    }
  }
  // Reads the gradient in double for the vertical smoothing.
  auto at = [&](long v, long h) { return static_cast<double>(G[static_cast<size_t>(v) * nh + h]); };
  RealDat mx = 0;
  for (long v = 0; v < nv; ++v) {
    for (long h = 0; h < nh; ++h) {
      double s;
      // The gradients are smoothed down the columns with the weights 1, 2, 1. At the top row the
      // missing row above counts as row 0: 2 g0 + g1 + g0 = 3 g0 + g1.
      if (v == 0)
        s = 3.0 * at(0, h) + at(1, h);
      else if (v == nv - 1)
        s = 3.0 * at(nv - 2, h) + at(nv - 1, h);
      else
        s = 2.0 * at(v, h) + at(v + 1, h) + at(v - 1, h);
      // The activity is the absolute smoothed gradient; the largest value is returned for scaling.
      const RealDat a = static_cast<RealDat>(std::fabs(s));
      A[static_cast<size_t>(v) * nh + h] = a;
      if (a > mx) mx = a;
    }
  }
  return mx;
}

RealDat BlurActivityV(const RealDat* const* I, long nv, long nh, RealDat* B) {
  std::vector<RealDat> G(static_cast<size_t>(nv) * static_cast<size_t>(nh), 0.0f);
  auto row = [&](long v) { return G.data() + static_cast<size_t>(v) * nh; };
  // Vertical twin: differences between the rows below and above, then smoothing along the row.
  for (long v = 1; v <= nv - 2; ++v)
    for (long h = 0; h < nh; ++h) row(v)[h] = static_cast<RealDat>(static_cast<double>(I[v + 1][h]) - I[v - 1][h]);
  if (nv >= 3) {
    std::memcpy(row(0), row(1), static_cast<size_t>(nh) * sizeof(RealDat));
    std::memcpy(row(nv - 1), row(nv - 2), static_cast<size_t>(nh) * sizeof(RealDat));
  }
  RealDat mx = 0;
  for (long v = 0; v < nv; ++v) {
    const RealDat* g = row(v);
    for (long h = 0; h < nh; ++h) {
      double s;
      if (h == 0)
        s = 3.0 * g[0] + g[1];
      else if (h == nh - 1)
        s = 2.0 * g[nh - 1] + g[nh - 2];
      else
        s = 2.0 * g[h] + g[h - 1] + g[h + 1];
      const RealDat b = static_cast<RealDat>(std::fabs(s));
      B[static_cast<size_t>(v) * nh + h] = b;
      if (b > mx) mx = b;
    }
  }
  return mx;
}

void BlurMapFromActivity(const RealDat* A, size_t count, RealDat mx, long maxRange, unsigned char* map) {
  // The map is maxRange - maxRange * A / mx + 0.001, truncated. With maxRange = 8, mx = 40 and A =
  // 10: -2 + 8.001 gives 6. The strongest activity gives 0 and no activity gives maxRange. The
  // caller only comes here with mx >= 0.001.
  const RealDat f = static_cast<RealDat>(-static_cast<double>(maxRange) / static_cast<double>(mx));
  const RealDat c = static_cast<RealDat>(static_cast<double>(maxRange) + 0.001);
  for (size_t i = 0; i < count; ++i) {
    const double y = static_cast<double>(f) * static_cast<double>(A[i]) + static_cast<double>(c);
    // In range for every finite activity; a sample that is not a number counts as structure.
    map[i] = !(y >= 0.0) ? 0 : y >= 255.0 ? 255 : static_cast<unsigned char>(y);
  }
}

// ---------------------------------------------------------------- structure mask

void StructureMaskRowsScalar(const RealDat* const* I, long nh, unsigned char* const* S, long v0, long v1) {
  // Rows 0 .. nv - 2 and columns 0 .. nh - 2; the last row and column have no neighbour below or
  // to the right and keep the zeros of the cleared mask.
  for (long v = v0; v < v1; ++v) {
    const RealDat* r = I[v];
    const RealDat* below = I[v + 1];
    unsigned char* s = S[v];
    for (long h = 0; h + 1 < nh; ++h) s[h] = StructureAt(r, below, h) ? 1 : 0;
  }
}

void StructureMaskRowsSSE2(const RealDat* const* I, long nh, unsigned char* const* S, long v0, long v1) {
#if defined(__SSE2__)
  // Clearing the sign bit with andnot gives the absolute value of each double.
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d limit = _mm_set1_pd(15.0);
  for (long v = v0; v < v1; ++v) {
    const RealDat* r = I[v];
    const RealDat* below = I[v + 1];
    unsigned char* s = S[v];
    long h = 0;
    // The loop stops where r[h + 4], the right neighbour of lane 3, would pass column nh - 1.
    for (; h + 4 <= nh - 1; h += 4) {
      const __m128 c = _mm_loadu_ps(r + h);
      const __m128 d = _mm_loadu_ps(below + h);
      const __m128 e = _mm_loadu_ps(r + h + 1);
      const __m128d cLo = Lo(c), cHi = Hi(c);
      const __m128d sLo = _mm_add_pd(_mm_andnot_pd(sign, _mm_sub_pd(Lo(d), cLo)), _mm_andnot_pd(sign, _mm_sub_pd(Lo(e), cLo)));
      const __m128d sHi = _mm_add_pd(_mm_andnot_pd(sign, _mm_sub_pd(Hi(d), cHi)), _mm_andnot_pd(sign, _mm_sub_pd(Hi(e), cHi)));
      // A NaN compares false here, as it does for the scalar >, so both paths mark it as no
      // structure. Bit j of the movemask belongs to column h + j.
      const int bits = _mm_movemask_pd(_mm_cmpgt_pd(sLo, limit)) | (_mm_movemask_pd(_mm_cmpgt_pd(sHi, limit)) << 2);
      for (long j = 0; j < 4; ++j) s[h + j] = static_cast<unsigned char>((bits >> j) & 1);
    }
    for (; h + 1 < nh; ++h) s[h] = StructureAt(r, below, h) ? 1 : 0;
  }
#else
  StructureMaskRowsScalar(I, nh, S, v0, v1);
#endif
}

// A picture with fewer than two rows or columns has no pair to compare, so its mask stays all
// zero.
void StructureMask(const RealDat* const* I, long nv, long nh, unsigned char* const* S) {
  if (nv < 2 || nh < 2) return;
  const bool scalar = UseScalarPaths();
  ParallelRows(nv - 1, RowChunk(nh), [&](long v0, long v1) {
    if (scalar)
      StructureMaskRowsScalar(I, nh, S, v0, v1);
    else
      StructureMaskRowsSSE2(I, nh, S, v0, v1);
  });
}

// ---------------------------------------------------------------- reductions

void ReduceMask2D(const RealDat* const* big, long nvB, long nhB, const RealDat* const* M, long mnv, long mnh,
                  RealDat* const* out) {
  // ceil(n / 2) on each side: 5 big rows give 3 small ones.
  const long nvS = nvB / 2 + nvB % 2;
  const long nhS = nhB / 2 + nhB % 2;
  const long mv = (mnv - 1) / 2;
  const long mh = (mnh - 1) / 2;
  const long rows = 2 * mv + 2 * nvS;
  const long cols = 2 * mh + 2 * nhS;
  RealPlane P(rows, cols);
  RealDat* const* p = P.Rows();
  CopyInto(p, mv, mh, big, nvB, nhB);
  // An odd side first repeats its last row or column, so the picture has even sides.
  if (nvB % 2) std::memcpy(p[mv + nvB], p[mv + nvB - 1], static_cast<size_t>(cols) * sizeof(RealDat));
  if (nhB % 2)
    for (long r = 0; r < rows; ++r) p[r][mh + nhB] = p[r][mh + nhB - 1];
  MirrorPadRows(p, cols, mv, mv + 2 * nvS - 1, mv);
  MirrorPadColumns(p, rows, mh, mh + 2 * nhS - 1, mh);
  // Output (o, u) is the mask window whose top left is padded (2o, 2u), so it is centred on big
  // pixel (2o, 2u).
  ParallelRows(nvS, RowChunk(nhS * mnv * mnh), [&](long o0, long o1) {
    for (long o = o0; o < o1; ++o) {
      for (long u = 0; u < nhS; ++u) {
        RealDat acc = 0;
        // The loop order and per-term rounding are the same as in Filt2D: mask columns outer, rows
        // inner.
        for (long i = 0; i < mnh; ++i)
          for (long j = 0; j < mnv; ++j) acc = AddTerm(acc, M[j][i], static_cast<double>(p[2 * o + j][2 * u + i]));
        out[o][u] = acc;
      }
    }
  });
}

void ReduceVerticalSym(const RealDat* const* big, long nvB, long nh, const RealDat* m, long len,
                       RealDat* const* out) {
  const long nvS = nvB / 2 + nvB % 2;
  const long g = len / 2;
  const bool odd = len % 2 != 0;
  // With an odd length, the centre of output r is big row 2r. With an even length, top = g - 1
  // puts the centre between big rows 2r and 2r + 1. For len = 4, output r uses big rows 2r - 1 ..
  // 2r + 2, with m[0] on the outer pair and m[1] on the inner pair.
  const long top = odd ? g : g - 1;
  const long rows = 2 * top + 2 * nvS;
  RealPlane P(rows, nh);
  RealDat* const* p = P.Rows();
  CopyInto(p, top, 0, big, nvB, nh);
  if (nvB % 2) std::memcpy(p[top + nvB], p[top + nvB - 1], static_cast<size_t>(nh) * sizeof(RealDat));
  // The odd mask has a centre row, so it mirrors without repeating the edge; the half-sample
  // centre of the even mask goes with the repeated edge.
  if (odd)
    MirrorPadRows(p, nh, top, top + 2 * nvS - 1, top);
  else
    MirrorRepeatPadRows(p, nh, top, top + 2 * nvS - 1, top);
  ParallelRows(nvS, RowChunk(nh * len), [&](long r0, long r1) {
    for (long r = r0; r < r1; ++r) {
      for (long h = 0; h < nh; ++h) {
        RealDat acc;
        if (odd) {
          const long c = 2 * r + g;
          acc = static_cast<RealDat>(static_cast<double>(m[g]) * static_cast<double>(p[c][h]));
          // m[g + k] weighs both rows at distance k, so the mask must be symmetric, which the
          // member checks.
          for (long k = 1; k <= g; ++k)
            acc = AddTerm(acc, m[g + k], static_cast<double>(p[c + k][h]) + static_cast<double>(p[c - k][h]));
        } else {
          acc = 0;
          for (long k = 0; k < g; ++k)
            acc = AddTerm(acc, m[k], static_cast<double>(p[2 * r + 2 * g - 1 - k][h]) + static_cast<double>(p[2 * r + k][h]));
        }
        out[r][h] = acc;
      }
    }
  });
}

void ReduceHorizontal(const RealDat* const* big, long nv, long nhB, const RealDat* m, long len, RealDat* const* out) {
  const long nhS = nhB / 2 + nhB % 2;
  const long mh = (len - 1) / 2;
  // The window of output u starts at padded column 2u and ends at 2u + len - 1. For the last u
  // this is at most cols - 1 for both odd and even widths.
  const long cols = nhB + 2 * mh;
  ParallelRows(nv, RowChunk(nhS * len), [&](long r0, long r1) {
    thread_local std::vector<RealDat> padded;
    // The buffer belongs to the thread, so it is resized to this call's width at the start of each
    // chunk.
    padded.assign(static_cast<size_t>(cols), 0.0f);
    RealDat* row[1] = {padded.data()};
    for (long r = r0; r < r1; ++r) {
      std::fill(padded.begin(), padded.end(), 0.0f);
      std::memcpy(row[0] + mh, big[r], static_cast<size_t>(nhB) * sizeof(RealDat));
      MirrorPadColumns(row, 1, mh, mh + nhB - 1, mh);
      for (long u = 0; u < nhS; ++u) {
        RealDat acc = 0;
        for (long j = 0; j < len; ++j) acc = AddTerm(acc, m[j], static_cast<double>(row[0][2 * u + j]));
        out[r][u] = acc;
      }
    }
  });
}

void ReduceHaarRowsScalar(const RealDat* const* I, long nv, long nh, RealDat* const* out, long i0, long i1) {
  // For each 2 x 2 block the four samples are summed in a fixed order and quartered: 1, 2 over 3,
  // 4 gives (3 + 2 + 4 + 1) / 4 = 2.5. An odd last column averages its two rows, and an odd last
  // row averages horizontal pairs.
  const long kFull = nh / 2;
  const bool oddH = nh % 2 != 0;
  for (long i = i0; i < i1; ++i) {
    RealDat* o = out[i];
    if (2 * i + 1 < nv) {
      const RealDat* r0 = I[2 * i];
      const RealDat* r1 = I[2 * i + 1];
      for (long k = 0; k < kFull; ++k)
        o[k] = static_cast<RealDat>((((static_cast<double>(r1[2 * k]) + static_cast<double>(r0[2 * k + 1])) +
                                      static_cast<double>(r1[2 * k + 1])) +
                                     static_cast<double>(r0[2 * k])) *
                                    0.25);
      if (oddH) o[kFull] = static_cast<RealDat>((static_cast<double>(r0[nh - 1]) + static_cast<double>(r1[nh - 1])) * 0.5);
    } else {
      const RealDat* r = I[nv - 1];
      for (long k = 0; k < kFull; ++k)
        o[k] = static_cast<RealDat>((static_cast<double>(r[2 * k]) + static_cast<double>(r[2 * k + 1])) * 0.5);
      // The lone corner of an odd width and odd height is copied unchanged.
      if (oddH) o[kFull] = r[nh - 1];
    }
  }
}

void ReduceHaarRowsSSE2(const RealDat* const* I, long nv, long nh, RealDat* const* out, long i0, long i1) {
#if defined(__SSE2__)
  const long kFull = nh / 2;
  const __m128d quarter = _mm_set1_pd(0.25);
  const __m128d half = _mm_set1_pd(0.5);
  for (long i = i0; i < i1; ++i) {
    RealDat* o = out[i];
    long k = 0;
    if (2 * i + 1 < nv) {
      const RealDat* r0 = I[2 * i];
      const RealDat* r1 = I[2 * i + 1];
      for (; k + 4 <= kFull; k += 4) {
        const __m128 a0 = _mm_loadu_ps(r0 + 2 * k), a1 = _mm_loadu_ps(r0 + 2 * k + 4);
        const __m128 b0 = _mm_loadu_ps(r1 + 2 * k), b1 = _mm_loadu_ps(r1 + 2 * k + 4);
        // Shuffle (2, 0, 2, 0) picks columns 2k, 2k + 2, 2k + 4 and 2k + 6 from the two loads; (3,
        // 1, 3, 1) picks the odd columns.
        const __m128 even0 = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 odd0 = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 even1 = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 odd1 = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1));
        // The additions follow the scalar order (even1, odd0, odd1, even0), so the packed and
        // scalar results agree.
        const __m128d lo =
            _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(Lo(even1), Lo(odd0)), Lo(odd1)), Lo(even0)), quarter);
        const __m128d hi =
            _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(Hi(even1), Hi(odd0)), Hi(odd1)), Hi(even0)), quarter);
        _mm_storeu_ps(o + k, Pack(lo, hi));
      }
    } else {
      const RealDat* r = I[nv - 1];
      for (; k + 4 <= kFull; k += 4) {
        const __m128 a0 = _mm_loadu_ps(r + 2 * k), a1 = _mm_loadu_ps(r + 2 * k + 4);
        const __m128 even = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 odd = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128d lo = _mm_mul_pd(_mm_add_pd(Lo(even), Lo(odd)), half);
        const __m128d hi = _mm_mul_pd(_mm_add_pd(Hi(even), Hi(odd)), half);
        _mm_storeu_ps(o + k, Pack(lo, hi));
      }
    }
    // The remaining columns of this row (and the odd last one) go to the scalar twin.
    const bool pair = 2 * i + 1 < nv;
    // The remaining columns are rebased at 2k and handed on as a one-row job. Passing nv = 2 or nv
    // = 1 makes the scalar twin choose the block branch or the lone-row branch; in the lone case
    // it reads rest[0] as I[nv - 1].
    const RealDat* rest[2] = {I[2 * i] + 2 * k, pair ? I[2 * i + 1] + 2 * k : nullptr};
    RealDat* restOut[1] = {o + k};
    ReduceHaarRowsScalar(rest, pair ? 2 : 1, nh - 2 * k, restOut, 0, 1);
  }
#else
  ReduceHaarRowsScalar(I, nv, nh, out, i0, i1);
#endif
}

void ReduceHaar(const RealDat* const* I, long nv, long nh, RealDat* const* out) {
  const long nvS = nv / 2 + nv % 2;
  const long nhS = nh / 2 + nh % 2;
  const bool scalar = UseScalarPaths();
  // Four loads, three additions and a product a sample: the memory traffic dominates.
  ParallelRowsIfWorth(nvS, RowChunk(nhS), nhS / 2, [&](long i0, long i1) {
    if (scalar)
      ReduceHaarRowsScalar(I, nv, nh, out, i0, i1);
    else
      ReduceHaarRowsSSE2(I, nv, nh, out, i0, i1);
  });
}

// ---------------------------------------------------------------- result storage

ResultRows::ResultRows(iRealField& target, long nv, long nh, bool targetIsSource)
    : m_target(target), m_nv(nv), m_nh(nh), m_rows(nullptr), m_fresh(nullptr) {
  // The result goes straight into the target when its size already matches and it is not also an
  // input. Otherwise it goes to fresh zeroed rows, so no input is overwritten while it is still
  // being read.
  if (!targetIsSource && target.Getnv() == nv && target.Getnh() == nh) {
    m_rows = target.Rows();
  } else {
    m_fresh = AllocRealField(nv, nh, iClear::Yes);
    m_rows = m_fresh;
  }
}

// Frees the fresh rows when Commit did not hand them over; Commit sets m_fresh to null after doing
// so.
ResultRows::~ResultRows() { FreeRealField(m_fresh); }

void ResultRows::Commit() {
  if (!m_fresh) return;
  // The target takes the rows, and m_fresh is cleared so that the destructor does not free them.
  m_target.SetData(m_nv, m_nh, m_fresh);
  m_fresh = nullptr;
}

}  // namespace realfilters

// ==== iImageR: filters and pyramids ====

namespace {
namespace filtpyr {

/// ceil(n / 2) without overflow.
inline long HalfUp(long n) { return n / 2 + n % 2; }

/// Largest byte of a field.
long LargestByte(const iUcharField& S) { return realfilters::LargestByte(S.Data(), S.Size()); }

/// One map of the single-row-or-column blur range: the image filtered with the 3 x 3
/// derivative mask (transposed for the vertical map), scaled so that the strongest
/// response gives 0 and a flat picture maxRange, then spread by the distance transform.
void BlurMapByMask(iImageUC& map, const iImageR& I, long maxRange, bool vertical) {
  // The horizontal derivative weights centre row 2 and rows 1 and 3 with 1; the vertical map uses
  // the transpose.
  static constexpr RealDat kDerivative[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
  iRealField mask(3, 3, iClear::No);
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j < 3; ++j) mask.Rows()[i][j] = vertical ? kDerivative[j][i] : kDerivative[i][j];
  iImageR G(I);
  G.Filt(mask);
  G.Abs();
  const RealDat m = G.GetMax();
  // Below 0.001 the picture counts as flat, which also keeps the scale finite.
  if (m >= 0.001) {
    // Scaling maps the strongest response to 0 and no response to maxRange, before FromRealClip
    // turns the field into bytes.
    G *= static_cast<RealDat>(-static_cast<double>(maxRange) / static_cast<double>(m));
    G += static_cast<RealDat>(maxRange);
    map.FromRealClip(G);
    map.DistanceTransform(false);
  } else {
    // A flat picture sets every byte the map has and leaves its size alone; the member
    // EstBlurRange has sized the maps before it comes here.
    map = static_cast<unsigned char>(maxRange);
  }
}

void CheckBlurRange(long maxRange) {
  // The range must fit in a map byte.
  if (maxRange < 0 || maxRange > 255) ErrExit("EstBlurRange", "MaxBlurRange (%ld) must be in [0,%d]", maxRange, 255);
}

}  // namespace filtpyr
}  // namespace

void iImageR::Filt(const iRealField& Mask) {
  // The odd sizes are checked before the empty case, so an even mask fails even on an empty image.
  if (Mask.Getnv() % 2 == 0 || Mask.Getnh() % 2 == 0) ErrExit("iImageR::Filt", "Mask must have odd dimensions");
  if (nv == 0 || nh == 0) return;
  // A mask that is this image is read from a copy: the image is overwritten.
  const iRealField mask(Mask);
  realfilters::Filt2D(F, nv, nh, mask.Rows(), mask.Getnv(), mask.Getnh());
}

void iImageR::Filt(const iVectorR& OneDMask) {
  // The separable padded filter uses one weight for both members of each pair, so it needs a
  // symmetric odd mask.
  if (!OneDMask.isSymmetricAndOdd()) ErrExit("iImageR::Filt", "Filter must be symmetric");
  if (nv == 0 || nh == 0) return;
  realfilters::FiltSeparablePadded(F, nv, nh, OneDMask.Data(), OneDMask.GetLength());
}

void iImageR::FiltFast(const iVectorR& OneDMask) {
  if (!OneDMask.isSymmetricAndOdd()) ErrExit("iImageR::FiltFast", "Filter must be symmetric");
  const long len = OneDMask.GetLength();
  // Index reflection needs a picture at least as large as the mask.
  if (nv == 1 || nh == 1 || nv < len || nh < len) {
    // The fallback rounds to RealDat after every term, while FiltFast sums in double, so the two
    // can differ slightly in the last bits.
    Filt(OneDMask);
    return;
  }
  realfilters::FiltFast(F, nv, nh, OneDMask.Data(), len);
}

void iImageR::Filt(const iUcharField& SField, const iRealField& Mask) {
  constexpr const char* where = "iImageR::Filt";
  if (SField.Getnv() != nv || SField.Getnh() != nh) ErrExit(where, "Dimensions of IField and SField must be equal");
  if (nv == 0 || nh == 0) return;
  const long mnv = Mask.Getnv();
  const long mnh = Mask.Getnh();
  // The two-dimensional path is taken only when both sides are longer than 1.
  if (mnv > 1 && mnh > 1) {
    if (mnv % 2 == 0 || mnh % 2 == 0) ErrExit(where, "Only symmetric filters are allowed");
    const iRealField mask(Mask);  // Mask may be this image
    realfilters::MaskedFilt2D(F, SField.Rows(), nv, nh, mask.Rows(), mnv, mnh);
    return;
  }
  // A 1 x 1 mask holds a tent radius; a single row or column is the 1-D mask itself.
  iVectorR line;
  if (mnv == 1 && mnh == 1) {
    // The 1 x 1 value is taken as a tent radius and expanded by Range2Mask.
    line.Range2Mask(Mask.Rows()[0][0]);
  } else {
    // A single row or column is copied as it is into the one-dimensional mask.
    line.Resize(mnv * mnh);
    if (mnv * mnh > 0) std::copy(Mask.Data(), Mask.Data() + mnv * mnh, line.Data());
  }
  // An even length has no centre tap, so it is rejected, whichever path produced it.
  if (line.GetLength() % 2 == 0) ErrExit(where, "Only symmetric filters are allowed");
  realfilters::MaskedFiltSeparable(F, SField.Rows(), nv, nh, line.Data(), line.GetLength());
}

void iImageR::FiltLocal(const iUcharField& MapV, const iUcharField& MapH, bool mirror, long bound) {
  constexpr const char* where = "iImageR::FiltLocal";
  if (MapV.Getnv() != nv || MapV.Getnh() != nh || MapH.Getnv() != nv || MapH.Getnh() != nh)
    ErrExit(where, "nv or nh of all input fields must be equal");
  if (nv == 0 || nh == 0) return;
  // The passes need row pointers up to the largest half-width in each map.
  const long kV = filtpyr::LargestByte(MapV);
  const long kH = filtpyr::LargestByte(MapH);
  // The tent weights stop at the bound: a wider half-width would have none.
  if (bound >= 1 && std::max(kV, kH) > bound)
    ErrExit(where, "map value (%ld) exceeds the bound (%ld)", std::max(kV, kH), bound);
  realfilters::FiltLocal(F, nv, nh, MapV.Rows(), MapH.Rows(), kV, kH, mirror);
}

void iImageR::EstBlurRange(iImageUC& MapV, iImageUC& MapH, long MaxBlurRange) const {
  if (nv == 0 || nh == 0) ErrExit("iImageR::EstBlurRange", "image must be at least of size 1x1");
  filtpyr::CheckBlurRange(MaxBlurRange);
  // The maps are resized only when their size differs, which clears them.
  if (MapV.Getnv() != nv || MapV.Getnh() != nh) MapV.ResizeAndClear(nv, nh);
  if (MapH.Getnv() != nv || MapH.Getnh() != nh) MapH.ResizeAndClear(nv, nh);
  // A single row or column has no central difference across it, so it goes to the mask-based free
  // function.
  if (nv == 1 || nh == 1) {
    ::EstBlurRange(MapV, MapH, *this, MaxBlurRange);
    return;
  }
  // One activity buffer serves both maps in turn.
  std::vector<RealDat> activity(Size());
  RealDat mx = realfilters::BlurActivityH(F, nv, nh, activity.data());
  if (mx >= 0.001) {
    realfilters::BlurMapFromActivity(activity.data(), Size(), mx, MaxBlurRange, MapH.Data());
    // The horizontal map is spread along the rows; the vertical map further down is spread along
    // the columns.
    MapH.DistanceTransformRows();
  } else {
    MapH = static_cast<unsigned char>(MaxBlurRange);
  }
  mx = realfilters::BlurActivityV(F, nv, nh, activity.data());
  if (mx >= 0.001) {
    realfilters::BlurMapFromActivity(activity.data(), Size(), mx, MaxBlurRange, MapV.Data());
    MapV.DistanceTransformColumns();
  } else {
    MapV = static_cast<unsigned char>(MaxBlurRange);
  }
}

void EstBlurRange(iImageUC& MapV, iImageUC& MapH, const iImageR& I, long MaxBlurRange) {
  if (I.Getnv() == 0 || I.Getnh() == 0) ErrExit("EstBlurRange", "image must be at least of size 1x1");
  filtpyr::CheckBlurRange(MaxBlurRange);
  // The horizontal map uses the derivative across columns, and the vertical map its transpose.
  filtpyr::BlurMapByMask(MapH, I, MaxBlurRange, false);
  filtpyr::BlurMapByMask(MapV, I, MaxBlurRange, true);
}

void iImageR::GetStructureMask(iImageUC& S) const {
  // Clearing first leaves the last row, the last column and small pictures marked as no structure.
  S.ResizeAndClear(nv, nh);
  realfilters::StructureMask(F, nv, nh, S.Rows());
}

void iImageR::ReduceTo(const iImageR& IBig, const iRealField& Mask) {
  const long mnv = Mask.Getnv();
  const long mnh = Mask.Getnh();
  // The per-axis odd checks come before isSymmetricAndOdd.
  if (mnv % 2 == 0 || mnh % 2 == 0 || !Mask.isSymmetricAndOdd())
    ErrExit("iImageR::ReduceTo", "Filter must be symmetric");
  const long nvS = filtpyr::HalfUp(IBig.nv);
  const long nhS = filtpyr::HalfUp(IBig.nh);
  if (nvS == 0 || nhS == 0) {
    // An empty result is still given the requested empty size.
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  // When IBig or Mask is this image, the result is built in fresh rows and committed only after
  // the kernel.
  const bool readsThis = &IBig == this || &Mask == static_cast<const iRealField*>(this);
  realfilters::ResultRows out(*this, nvS, nhS, readsThis);
  realfilters::ReduceMask2D(IBig.F, IBig.nv, IBig.nh, Mask.Rows(), mnv, mnh, out.Rows());
  out.Commit();
}

void iImageR::ReduceTo(const iImageR& IBig, const iUcharField& SBig, const iUcharField& SSmall,
                       const iRealField& Mask) {
  constexpr const char* where = "iImageR::ReduceTo";
  if (SBig.Getnv() != IBig.nv || SBig.Getnh() != IBig.nh) ErrExit(where, "IBig and SBig must have the same size");
  const long nvS = filtpyr::HalfUp(IBig.nv);
  const long nhS = filtpyr::HalfUp(IBig.nh);
  if (SSmall.Getnv() != nvS || SSmall.Getnh() != nhS) ErrExit(where, "SSmall does not match output requirements in size");
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  // The copy is filtered before this image changes, so a failing mask leaves it intact
  // (and IBig or Mask may be this image).
  iImageR big(IBig);
  // The filter runs on the copy, so an invalid mask fails before this image changes.
  big.Filt(SBig, Mask);
  big.Dilate8(SBig, 1);
  // The resize comes only after the filtering, because IBig may be this image.
  if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
  // The result keeps the filtered even rows and even columns: small pixel (o, u) comes from big
  // pixel (2o, 2u).
  for (long o = 0; o < nvS; ++o)
    for (long u = 0; u < nhS; ++u) F[o][u] = big.F[2 * o][2 * u];
  ClearInvalidArea(SSmall);
}

void iImageR::ReduceVerticalSymTo(const iImageR& IBig, const iVectorR& OneDMask) {
  const long len = OneDMask.GetLength();
  // An empty mask would have no centre: it counts as not symmetric.
  if (len == 0 || !(OneDMask.isSymmetricAndOdd() || OneDMask.isSymmetricAndEven()))
    ErrExit("iImageR::ReduceVerticalSymTo", "OneDMask must be symmetric");
  const long nvS = filtpyr::HalfUp(IBig.nv);
  const long nhS = IBig.nh;
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  realfilters::ResultRows out(*this, nvS, nhS, &IBig == this);
  realfilters::ReduceVerticalSym(IBig.F, IBig.nv, nhS, OneDMask.Data(), len, out.Rows());
  out.Commit();
}

void iImageR::ReduceHorizontalTo(const iImageR& IBig, const iVectorR& OneDMask) {
  const long len = OneDMask.GetLength();
  // Only odd lengths are accepted: the window of output u is centred on big column 2u.
  if (len % 2 == 0) ErrExit("iImageR::ReduceHorizontalTo", "OneDMask must be odd in size ");
  const long nvS = IBig.nv;
  const long nhS = filtpyr::HalfUp(IBig.nh);
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  realfilters::ResultRows out(*this, nvS, nhS, &IBig == this);
  realfilters::ReduceHorizontal(IBig.F, nvS, IBig.nh, OneDMask.Data(), len, out.Rows());
  out.Commit();
}

// Reduction in place: ReduceHorizontalTo sees the alias, so the result goes to fresh rows.
void iImageR::ReduceHorizontal(const iVectorR& OneDMask) { ReduceHorizontalTo(*this, OneDMask); }

void iImageR::ReduceHaar(const iImageR& I) {
  // The small image has ceil(nv / 2) x ceil(nh / 2) samples, and an odd side keeps its last row or
  // column through the pair and lone branches.
  const long nvS = filtpyr::HalfUp(I.nv);
  const long nhS = filtpyr::HalfUp(I.nh);
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  realfilters::ResultRows out(*this, nvS, nhS, &I == this);
  realfilters::ReduceHaar(I.F, I.nv, I.nh, out.Rows());
  out.Commit();
}

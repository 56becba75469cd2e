// Colour conversions: the row kernels (scalar and SSE2 twins) and their threaded drivers
// first, then the members of iYUV420 and iYUV422 that check their arguments and hand the
// planes over.

#include "YuvConvert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "Parallel.h"
#include "YuvMasks.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRGB.h"
#include "iRealField.h"
#include "iUcharField.h"
#include "iVectorR.h"
#include "iYUV420.h"
#include "iYUV422.h"

namespace yuvconvert {
namespace {

/// Fewest rows per thread chunk.
constexpr long kMinRowsPerChunk = 8;

// Widens a float constant to double, so every pixel formula here and in the SSE2 twins computes in
// double from the same float-rounded coefficients.
constexpr double D(float x) {
  return static_cast<double>(x);
}

// ---- RGB to YUV, one pixel ----

inline double Luma(double R, double G, double B, bool studio) {
  // The order of the additions is fixed (B, G, R in studio range; R, G, B in full range) because
  // floating-point addition is not associative; LumaPacked repeats each order, so both paths round
  // the same way.
  if (studio) return ((D(kLumaB) * B + D(kLumaG) * G) + D(kLumaR) * R) * D(kStudioLuma) + kStudioOffset;
  return (D(kLumaR) * R + D(kLumaG) * G) + D(kLumaB) * B;
}

inline double Cb(double R, double G, double B, bool studio) {
  // The studio form subtracts the G term plus the R term, the full-range form the R term plus the
  // G term; CbPacked keeps both orders.
  if (studio) return (0.5 * B - (D(kCbG) * G + D(kCbR) * R)) * D(kStudioChroma);
  return 0.5 * B - (D(kCbR) * R + D(kCbG) * G);
}

inline double Cr(double R, double G, double B, bool studio) {
  // Computed once in full range and only then scaled for studio range, the same sequence CrPacked
  // uses.
  const double cr = (0.5 * R - D(kCrG) * G) - D(kCrB) * B;
  return studio ? cr * D(kStudioChroma) : cr;
}

/// Mean of a 2 x 2 block of colour differences (stored as RealDat), summed in the order of
/// the Haar reduction so that the result is that of reducing full-size planes.
inline RealDat BlockMean(RealDat top0, RealDat top1, RealDat bottom0, RealDat bottom1) {
  // Widened to double and added as bottom0 + top1, then bottom1, then top0. E.g. top0 = 1, top1 =
  // 2, bottom0 = 3, bottom1 = 4 gives ((3 + 2) + 4 + 1) * 0.25 = 2.5, narrowed to RealDat on
  // return.
  return static_cast<RealDat>(
      (((static_cast<double>(bottom0) + static_cast<double>(top1)) + static_cast<double>(bottom1)) +
       static_cast<double>(top0)) *
      0.25);
}

// ---- YUV to RGB, one pixel ----

inline void Rgb(double y, double u, double v, bool studio, RealDat& r, RealDat& g, RealDat& b) {
  // Studio values are mapped back to full range first: the offset is taken from y and y and both
  // chroma values are scaled by the inverse factors. The same matrix then serves both ranges.
  if (studio) {
    y = (y - kStudioOffset) * D(kStudioLumaInv);
    u *= D(kStudioChromaInv);
    v *= D(kStudioChromaInv);
  }
  r = static_cast<RealDat>(y + D(kRV) * v);
  // The u term is subtracted before the v term; ToRGBPacked keeps this order.
  g = static_cast<RealDat>((y - D(kGU) * u) - D(kGV) * v);
  b = static_cast<RealDat>(y + D(kBU) * u);
}

/// A bitmap byte: below 0 or not a number gives 0, above 255 gives 255, else truncation.
inline uint8_t BitmapByte(RealDat x) {
  // Written as a negated comparison so that NaN, for which every comparison is false, takes this
  // branch. The final cast is reached only for 0..255, where float-to-byte conversion is defined;
  // e.g. 12.9 gives 12.
  if (!(x >= 0)) return 0;
  if (x > 255) return 255;
  return static_cast<uint8_t>(x);
}

// ---- The byte kernel ----

/// floor(x / 2^n): an arithmetic shift, written so that it is defined for negative x.
inline int32_t FloorShift(int32_t x, int n) {
  // Right-shifting a negative value was implementation-defined before C++20, so negatives are
  // negated, rounded up by adding 2^n - 1 and negated back. E.g. x = -5, n = 2 gives -((5 + 3) >>
  // 2) = -2 = floor(-1.25).
  return x >= 0 ? (x >> n) : -((-x + (int32_t{1} << n) - 1) >> n);
}

inline uint8_t ClampByte(int32_t x) {
  // Clamps in int32 before narrowing; e.g. -7 gives 0 and 300 gives 255.
  return static_cast<uint8_t>(std::min(255, std::max(0, x)));
}

#if defined(__SSE2__)

// Widens lanes 0 and 1 of four floats to doubles. HighPair moves lanes 2 and 3 down first, and
// Pack narrows two such pairs back into one register in lane order.
inline __m128d LowPair(__m128 x) {
  return _mm_cvtps_pd(x);
}
inline __m128d HighPair(__m128 x) {
  return _mm_cvtps_pd(_mm_movehl_ps(x, x));
}
inline __m128 Pack(__m128d lo, __m128d hi) {
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
/// x stored as RealDat and read back.
inline __m128d AsStored(__m128d x) {
  // Rounds to float and back, so the block mean sees exactly the RealDat values that
  // FromRGBRowsScalar stores in its cb and cr arrays before BlockMean widens them.
  return _mm_cvtps_pd(_mm_cvtpd_ps(x));
}

/// Packed twins of Luma, Cb and Cr on two pixels.
template <bool kStudio>
inline __m128d LumaPacked(__m128d R, __m128d G, __m128d B) {
  // Each branch follows the association of the scalar Luma term by term, so each lane's operations
  // match the scalar function's.
  if constexpr (kStudio) {
    const __m128d s =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(D(kLumaB)), B), _mm_mul_pd(_mm_set1_pd(D(kLumaG)), G)),
                   _mm_mul_pd(_mm_set1_pd(D(kLumaR)), R));
    return _mm_add_pd(_mm_mul_pd(s, _mm_set1_pd(D(kStudioLuma))), _mm_set1_pd(kStudioOffset));
  } else {
    return _mm_add_pd(
        _mm_add_pd(_mm_mul_pd(_mm_set1_pd(D(kLumaR)), R), _mm_mul_pd(_mm_set1_pd(D(kLumaG)), G)),
        _mm_mul_pd(_mm_set1_pd(D(kLumaB)), B));
  }
}

template <bool kStudio>
inline __m128d CbPacked(__m128d R, __m128d G, __m128d B) {
  const __m128d half = _mm_set1_pd(0.5);
  if constexpr (kStudio) {
    // Studio range adds the G product and then the R product; full range adds R and then G, as in
    // Cb.
    const __m128d s = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(D(kCbG)), G), _mm_mul_pd(_mm_set1_pd(D(kCbR)), R));
    return _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(half, B), s), _mm_set1_pd(D(kStudioChroma)));
  } else {
    const __m128d s = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(D(kCbR)), R), _mm_mul_pd(_mm_set1_pd(D(kCbG)), G));
    return _mm_sub_pd(_mm_mul_pd(half, B), s);
  }
}

template <bool kStudio>
inline __m128d CrPacked(__m128d R, __m128d G, __m128d B) {
  const __m128d cr =
      _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(0.5), R), _mm_mul_pd(_mm_set1_pd(D(kCrG)), G)),
                 _mm_mul_pd(_mm_set1_pd(D(kCrB)), B));
  // The chroma factor is applied after the full-range difference, as in the scalar Cr.
  if constexpr (kStudio) return _mm_mul_pd(cr, _mm_set1_pd(D(kStudioChroma)));
  return cr;
}

/// Packed twin of BlockMean for the blocks of columns (0, 1) and (2, 3): top and bottom hold
/// the stored colour differences of one row, lanes (0, 1) and (2, 3).
inline __m128d BlockMeansPacked(__m128d topLo, __m128d topHi, __m128d bottomLo, __m128d bottomHi) {
  // The unpacks regroup lanes by column parity: top0 holds columns 0 and 2, top1 columns 1 and 3,
  // and likewise for the bottom row. Each result lane is therefore one 2 x 2 block, summed in
  // BlockMean's order.
  const __m128d top0 = _mm_unpacklo_pd(topLo, topHi);
  const __m128d top1 = _mm_unpackhi_pd(topLo, topHi);
  const __m128d bottom0 = _mm_unpacklo_pd(bottomLo, bottomHi);
  const __m128d bottom1 = _mm_unpackhi_pd(bottomLo, bottomHi);
  return _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(bottom0, top1), bottom1), top0), _mm_set1_pd(0.25));
}

/// Stores the two RealDat values of x at p.
inline void StorePair(RealDat* p, __m128d x) {
  // Narrows to float and writes only the low 64 bits, so exactly two RealDat slots at p are
  // written.
  _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(x));
}

template <bool kStudio>
long FromRGBPacked(const FromRGBRows& rows, long nh) {
  // Each step covers four columns of both rows, that is, two chroma blocks. The function returns
  // the first column not done, for the scalar tail; e.g. nh = 10 does columns 0..7 and returns 8.
  long j = 0;
  for (; j + 4 <= nh; j += 4) {
    __m128d cbLo[2], cbHi[2], crLo[2], crHi[2];
    for (int k = 0; k < 2; ++k) {
      // Unaligned loads: row pointers plus j carry no alignment guarantee.
      const __m128 r = _mm_loadu_ps(rows.r[k] + j);
      const __m128 g = _mm_loadu_ps(rows.g[k] + j);
      const __m128 b = _mm_loadu_ps(rows.b[k] + j);
      const __m128d rl = LowPair(r), rh = HighPair(r);
      const __m128d gl = LowPair(g), gh = HighPair(g);
      const __m128d bl = LowPair(b), bh = HighPair(b);
      _mm_storeu_ps(rows.y[k] + j, Pack(LumaPacked<kStudio>(rl, gl, bl), LumaPacked<kStudio>(rh, gh, bh)));
      // Chroma is rounded to stored precision before averaging, as in the scalar kernel, whose cb
      // and cr arrays are RealDat.
      cbLo[k] = AsStored(CbPacked<kStudio>(rl, gl, bl));
      cbHi[k] = AsStored(CbPacked<kStudio>(rh, gh, bh));
      crLo[k] = AsStored(CrPacked<kStudio>(rl, gl, bl));
      crHi[k] = AsStored(CrPacked<kStudio>(rh, gh, bh));
    }
    // j is a multiple of 4, so j / 2 is the first of the two chroma samples these blocks produce.
    StorePair(rows.u + j / 2, BlockMeansPacked(cbLo[0], cbHi[0], cbLo[1], cbHi[1]));
    StorePair(rows.v + j / 2, BlockMeansPacked(crLo[0], crHi[0], crLo[1], crHi[1]));
  }
  return j;
}

template <bool kStudio>
long ToRGBPacked(const ToRGBRow& row, long nh) {
  // Constants are built once outside the loop. Each step converts four pixels, and the return
  // value is the first column left for the scalar tail.
  long j = 0;
  const __m128d offset = _mm_set1_pd(kStudioOffset);
  const __m128d lumaInv = _mm_set1_pd(D(kStudioLumaInv));
  const __m128d chromaInv = _mm_set1_pd(D(kStudioChromaInv));
  const __m128d rv = _mm_set1_pd(D(kRV));
  const __m128d gu = _mm_set1_pd(D(kGU));
  const __m128d gv = _mm_set1_pd(D(kGV));
  const __m128d bu = _mm_set1_pd(D(kBU));
  for (; j + 4 <= nh; j += 4) {
    const __m128 y = _mm_loadu_ps(row.y + j);
    // Two chroma samples, each serving two pixels.
    const __m128d u2 =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.u + j / 2))));
    const __m128d v2 =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.v + j / 2))));
    __m128d yy[2] = {LowPair(y), HighPair(y)};
    // Each chroma value is duplicated into both lanes, so chroma j / 2 pairs with pixels j and j +
    // 1, and j / 2 + 1 with j + 2 and j + 3, as row.u[j / 2] does in the scalar loop.
    __m128d uu[2] = {_mm_unpacklo_pd(u2, u2), _mm_unpackhi_pd(u2, u2)};
    __m128d vv[2] = {_mm_unpacklo_pd(v2, v2), _mm_unpackhi_pd(v2, v2)};
    __m128d r[2], g[2], b[2];
    for (int k = 0; k < 2; ++k) {
      if constexpr (kStudio) {
        // Same mapping and order as the studio branch of Rgb: the offset is subtracted, then the
        // result is multiplied by the inverse scale.
        yy[k] = _mm_mul_pd(_mm_sub_pd(yy[k], offset), lumaInv);
        uu[k] = _mm_mul_pd(uu[k], chromaInv);
        vv[k] = _mm_mul_pd(vv[k], chromaInv);
      }
      r[k] = _mm_add_pd(yy[k], _mm_mul_pd(rv, vv[k]));
      g[k] = _mm_sub_pd(_mm_sub_pd(yy[k], _mm_mul_pd(gu, uu[k])), _mm_mul_pd(gv, vv[k]));
      b[k] = _mm_add_pd(yy[k], _mm_mul_pd(bu, uu[k]));
    }
    _mm_storeu_ps(row.r + j, Pack(r[0], r[1]));
    _mm_storeu_ps(row.g + j, Pack(g[0], g[1]));
    _mm_storeu_ps(row.b + j, Pack(b[0], b[1]));
  }
  return j;
}

#endif  // __SSE2__

/// Per-thread rows of RGB samples for the bitmap writer, kept between calls.
std::vector<RealDat>& BitmapScratch(size_t n) {
  // thread_local gives each worker thread of ParallelRowsIfWorth its own buffer, so chunks never
  // share scratch. The buffer only grows and is reused by later calls on the same thread.
  thread_local std::vector<RealDat> t_scratch;
  if (t_scratch.size() < n) t_scratch.resize(n);
  return t_scratch;
}

}  // namespace

// Works on column pairs over two rows. With odd nh the loop stops before the last column, which is
// not written; e.g. nh = 5 converts columns 0..3 and writes chroma 0 and 1.
void FromRGBRowsScalar(const FromRGBRows& rows, long nh, bool studio) {
  for (long j = 0; j + 1 < nh; j += 2) {
    RealDat cb[2][2];
    RealDat cr[2][2];
    for (int k = 0; k < 2; ++k) {
      for (int l = 0; l < 2; ++l) {
        const double R = rows.r[k][j + l];
        const double G = rows.g[k][j + l];
        const double B = rows.b[k][j + l];
        rows.y[k][j + l] = static_cast<RealDat>(Luma(R, G, B, studio));
        cb[k][l] = static_cast<RealDat>(Cb(R, G, B, studio));
        cr[k][l] = static_cast<RealDat>(Cr(R, G, B, studio));
      }
    }
    // A block whose left column is j writes chroma column j / 2.
    rows.u[j / 2] = BlockMean(cb[0][0], cb[0][1], cb[1][0], cb[1][1]);
    rows.v[j / 2] = BlockMean(cr[0][0], cr[0][1], cr[1][0], cr[1][1]);
  }
}

// Without SSE2 at compile time j stays 0 and the whole row goes to the scalar kernel. Otherwise
// only the columns from j on do, through pointers shifted by j and, for chroma, by j / 2; since j
// is a multiple of 4, that offset is exact.
void FromRGBRowsSSE2(const FromRGBRows& rows, long nh, bool studio) {
  long j = 0;
#if defined(__SSE2__)
  j = studio ? FromRGBPacked<true>(rows, nh) : FromRGBPacked<false>(rows, nh);
#endif
  const FromRGBRows rest = {{rows.r[0] + j, rows.r[1] + j},
                            {rows.g[0] + j, rows.g[1] + j},
                            {rows.b[0] + j, rows.b[1] + j},
                            {rows.y[0] + j, rows.y[1] + j},
                            rows.u + j / 2,
                            rows.v + j / 2};
  FromRGBRowsScalar(rest, nh - j, studio);
}

// Columns 2k and 2k + 1 share chroma k; with odd nh the last pixel uses chroma (nh - 1) / 2.
void ToRGBRowScalar(const ToRGBRow& row, long nh, bool studio) {
  for (long j = 0; j < nh; ++j)
    Rgb(row.y[j], row.u[j / 2], row.v[j / 2], studio, row.r[j], row.g[j], row.b[j]);
}

// Same split as FromRGBRowsSSE2: packed steps of four pixels, then the scalar kernel from the
// returned column on.
void ToRGBRowSSE2(const ToRGBRow& row, long nh, bool studio) {
  long j = 0;
#if defined(__SSE2__)
  j = studio ? ToRGBPacked<true>(row, nh) : ToRGBPacked<false>(row, nh);
#endif
  const ToRGBRow rest = {row.y + j, row.u + j / 2, row.v + j / 2, row.r + j, row.g + j, row.b + j};
  ToRGBRowScalar(rest, nh - j, studio);
}

// Work is split by chroma row: chunk row i reads luminance rows 2i and 2i + 1 and writes chroma
// row i, so no two chunks write the same row. Pictures smaller than 2 x 2 are left untouched, and
// with odd nv the last row is not converted, because nv / 2 rounds down.
void FromRGB(const RealDat* const* R, const RealDat* const* G, const RealDat* const* B, long nv, long nh,
             RealDat* const* Y, RealDat* const* U, RealDat* const* V, bool studio) {
  if (nv < 2 || nh < 2) return;
  // The kernel is chosen once, before the threads start, so every chunk uses the same one.
  const auto kernel = UseScalarPaths() ? FromRGBRowsScalar : FromRGBRowsSSE2;
  // About fifty operations a pixel pair of rows.
  ParallelRowsIfWorth(nv / 2, kMinRowsPerChunk, nh * 25, [&](long begin, long end) {
    for (long i = begin; i < end; ++i) {
      const long r0 = 2 * i;
      const long r1 = 2 * i + 1;
      const FromRGBRows rows = {{R[r0], R[r1]}, {G[r0], G[r1]}, {B[r0], B[r1]}, {Y[r0], Y[r1]}, U[i], V[i]};
      kernel(rows, nh, studio);
    }
  });
}

// Split by luminance row: row i reads chroma row i / 2, so rows 2k and 2k + 1 share one chroma
// row, and each thread writes only its own output rows.
void ToRGB(const RealDat* const* Y, const RealDat* const* U, const RealDat* const* V, long nv, long nh,
           RealDat* const* R, RealDat* const* G, RealDat* const* B, bool studio) {
  if (nv < 1 || nh < 1) return;
  const auto kernel = UseScalarPaths() ? ToRGBRowScalar : ToRGBRowSSE2;
  ParallelRowsIfWorth(nv, kMinRowsPerChunk, nh * 10, [&](long begin, long end) {
    for (long i = begin; i < end; ++i) kernel({Y[i], U[i / 2], V[i / 2], R[i], G[i], B[i]}, nh, studio);
  });
}

// Each row is converted into scratch planes and then written as bytes bottom-up: row i lands at
// bitmap row nv - 1 - i, in B, G, R order per 3-byte pixel. stride is the caller's byte distance
// between bitmap rows.
void ToBGR(const RealDat* const* Y, const RealDat* const* U, const RealDat* const* V, long nv, long nh,
           unsigned char* dib, long stride, bool studio) {
  if (nv < 1 || nh < 1) return;
  const auto kernel = UseScalarPaths() ? ToRGBRowScalar : ToRGBRowSSE2;
  const size_t width = static_cast<size_t>(nh);
  ParallelRowsIfWorth(nv, kMinRowsPerChunk, nh * 12, [&](long begin, long end) {
    // Requested inside the chunk, so each thread gets its own buffer; 3 * width holds r, g and b
    // one after another.
    std::vector<RealDat>& scratch = BitmapScratch(3 * width);
    RealDat* r = scratch.data();
    RealDat* g = r + width;
    RealDat* b = g + width;
    for (long i = begin; i < end; ++i) {
      kernel({Y[i], U[i / 2], V[i / 2], r, g, b}, nh, studio);
      unsigned char* p = dib + static_cast<size_t>(nv - 1 - i) * static_cast<size_t>(stride);
      for (size_t j = 0; j < width; ++j, p += 3) {
        p[0] = BitmapByte(b[j]);
        p[1] = BitmapByte(g[j]);
        p[2] = BitmapByte(r[j]);
      }
    }
  });
}

// Integer conversion of 8-bit samples: chroma is centred by subtracting 128, each term is a
// fixed-point product floored by FloorShift, and the sums are clamped. E.g. y = 100 with u = v =
// 128 gives 100 for all three bytes.
void BGRRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, long nh) {
  for (long c = 0; c < nh; ++c, bgr += 3) {
    const int32_t yy = y[c];
    const int32_t uu = static_cast<int32_t>(u[c / 2]) - 128;
    const int32_t vv = static_cast<int32_t>(v[c / 2]) - 128;
    bgr[0] = ClampByte(yy + FloorShift(29032 * uu, 14));
    bgr[1] = ClampByte(yy - FloorShift(11700 * vv + 5638 * uu, 14));
    bgr[2] = ClampByte(yy + FloorShift(11485 * vv, 13));
  }
}

// Each step converts eight pixels from eight luminance bytes and four bytes of each chroma plane.
// memcpy reads the four chroma bytes without an unaligned 32-bit access, and the columns from c on
// go to BGRRowScalar.
void BGRRowSSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, long nh) {
  long c = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i offset = _mm_set1_epi16(128);
  // Coefficient pairs for _mm_madd_epi16 on (v, 0), (v, u) and (u, 0) lanes.
  const __m128i kR = _mm_set1_epi32(11485);
  // 11700 sits in the low 16 bits and 5638 in the high 16 bits of each lane, so madd on (v, u)
  // pairs gives 11700 v + 5638 u, the scalar g term. kR and kB have a zero high word and pair with
  // (v, 0) and (u, 0).
  const __m128i kG = _mm_set1_epi32((5638 << 16) | 11700);
  const __m128i kB = _mm_set1_epi32(29032);
  // The three colours are packed into separate 16-byte rows, of which only the first eight bytes
  // are used; the byte loop below interleaves them into B, G, R.
  alignas(16) uint8_t out[3][16];
  for (; c + 8 <= nh; c += 8) {
    int32_t u4;
    int32_t v4;
    std::memcpy(&u4, u + c / 2, 4);
    std::memcpy(&v4, v + c / 2, 4);
    const __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + c)), zero);
    // Bytes are widened to 16 bits and centred, so u16 and v16 hold -128..127 in their first four
    // lanes.
    const __m128i u16 = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(u4), zero), offset);
    const __m128i v16 = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v4), zero), offset);
    // Each chroma sample serves two pixels.
    const __m128i uu = _mm_unpacklo_epi16(u16, u16);
    const __m128i vv = _mm_unpacklo_epi16(v16, v16);
    __m128i r[2], g[2], b[2];
    for (int half = 0; half < 2; ++half) {
      // Each half takes four pixels. Interleaving with zero makes 32-bit lanes for y, and (value,
      // 0) pairs for madd, which reads its 16-bit halves as signed, so negative chroma stays
      // negative without sign extension.
      const __m128i ys = half == 0 ? _mm_unpacklo_epi16(y16, zero) : _mm_unpackhi_epi16(y16, zero);
      const __m128i us = half == 0 ? _mm_unpacklo_epi16(uu, zero) : _mm_unpackhi_epi16(uu, zero);
      const __m128i vs = half == 0 ? _mm_unpacklo_epi16(vv, zero) : _mm_unpackhi_epi16(vv, zero);
      const __m128i vu = half == 0 ? _mm_unpacklo_epi16(vv, uu) : _mm_unpackhi_epi16(vv, uu);
      // The shifts are arithmetic: rounding toward minus infinity, as the scalar twin.
      r[half] = _mm_add_epi32(ys, _mm_srai_epi32(_mm_madd_epi16(vs, kR), 13));
      g[half] = _mm_sub_epi32(ys, _mm_srai_epi32(_mm_madd_epi16(vu, kG), 14));
      b[half] = _mm_add_epi32(ys, _mm_srai_epi32(_mm_madd_epi16(us, kB), 14));
    }
    // Saturating packs clamp to 0 .. 255.
    _mm_store_si128(reinterpret_cast<__m128i*>(out[0]), _mm_packus_epi16(_mm_packs_epi32(b[0], b[1]), zero));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[1]), _mm_packus_epi16(_mm_packs_epi32(g[0], g[1]), zero));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[2]), _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), zero));
    uint8_t* p = bgr + 3 * c;
    for (int k = 0; k < 8; ++k, p += 3) {
      p[0] = out[0][k];
      p[1] = out[1][k];
      p[2] = out[2][k];
    }
  }
#endif
  // The scalar tail starts at c, a multiple of 8, so chroma offset c / 2 is exact.
  BGRRowScalar(y + c, u + c / 2, v + c / 2, bgr + 3 * c, nh - c);
}

}  // namespace yuvconvert

// Converts 8-bit planes to a bottom-up BGR bitmap whose rows are 3 nh bytes plus pad. Row r reads
// chroma row r / 2 and lands at bitmap row nv - 1 - r; e.g. nh = 5 and pad = 1 give a stride of
// 16.
void YUV420ToBGRKernel(const unsigned char* const* Y, const unsigned char* const* U,
                       const unsigned char* const* V, unsigned char* dib, long pad, long nv, long nh) {
  if (nv < 1 || nh < 1) return;
  const auto kernel = UseScalarPaths() ? yuvconvert::BGRRowScalar : yuvconvert::BGRRowSSE2;
  const size_t stride = 3 * static_cast<size_t>(nh) + static_cast<size_t>(pad);
  ParallelRowsIfWorth(nv, 16, nh * 6, [&](long begin, long end) {
    for (long r = begin; r < end; ++r)
      kernel(Y[r], U[r / 2], V[r / 2], dib + static_cast<size_t>(nv - 1 - r) * stride, nh);
  });
}

// ==== iYUV420 and iYUV422: colour conversions ====

namespace {

/// The interpolation filter of the masked conversion and of the vertical chroma expansion.
constexpr const char* kTentMask = "0.25,0.5,0.25";
/// 4:2:2 to 4:2:0: the frame's chroma mask, and the two fields' masks.
constexpr const char* kProgressiveMask = "2,0,-4,-3,5,19,26,19,5,-3,-4,0,2";
constexpr RealDat kProgressiveSum = 64;
constexpr const char* kEvenFieldMask = "-29,0,88,138,88,0,-29";
constexpr RealDat kEvenFieldSum = 256;
constexpr const char* kOddFieldMask = "1,7,7,1";
constexpr RealDat kOddFieldSum = 16;
/// The masked conversion's studio scales: 1/219 and 1/224, times 255 at the end.
constexpr float kStudioLumaUnit = 0.0045662099f;
constexpr float kStudioChromaUnit = 0.0044642859f;

// n % 2 is -1 for negative odd n, hence the != 0 test.
bool IsOdd(long n) {
  return n % 2 != 0;
}

/// A mask given as text, divided by the sum of its taps.
iVectorR Mask(const char* text, RealDat sum) {
  // The text is parsed into a vector and every tap is scaled by 1 / sum.
  iVectorR m(text);
  m /= sum;
  return m;
}

}  // namespace

void iYUV420::FromRGB(const iImageR& R, const iImageR& G, const iImageR& B, bool studio) {
  if (R.Getnv() != G.Getnv() || R.Getnh() != G.Getnh() || R.Getnv() != B.Getnv() || R.Getnh() != B.Getnh())
    ErrExit("iYUV420::FromRGB", "Size of R,G,B images not consistent");
  const iImageR* in[3] = {&R, &G, &B};
  // Inputs that are this image's own planes are read from copies: sizing and writing the
  // planes would change them under the conversion.
  std::unique_ptr<iImageR> copies[3];
  for (int k = 0; k < 3; ++k) {
    if (in[k] == Y || in[k] == U || in[k] == V) {
      copies[k].reset(new iImageR(*in[k]));
      in[k] = copies[k].get();
    }
  }
  // The planes keep their storage when the size already matches; otherwise they are sized and
  // cleared before the conversion writes them.
  if (R.Getnv() != Getnv() || R.Getnh() != Getnh()) ResizeAndClear(R.Getnv(), R.Getnh());
  // Reads the copies wherever they were made; the sizes are this image's after the resize, which
  // equal those of R.
  yuvconvert::FromRGB(in[0]->Rows(), in[1]->Rows(), in[2]->Rows(), Getnv(), Getnh(), Y->Rows(), U->Rows(),
                      V->Rows(), studio);
}

void iYUV420::FromRGB(const iRGB& rgb, bool studio) {
  FromRGB(rgb.GetR(), rgb.GetG(), rgb.GetB(), studio);
}

void iYUV420::ToRGB(iImageR& R, iImageR& G, iImageR& B, bool studio) const {
  // Outputs that are this image's own planes would be sized under the conversion.
  const bool ownPlane =
      &R == Y || &R == U || &R == V || &G == Y || &G == U || &G == V || &B == Y || &B == U || &B == V;
  // The copy has its own planes, so the recursive call takes the non-aliasing path. The return
  // comes before R, G and B are resized here.
  if (ownPlane) {
    const iYUV420 copy(*this);
    copy.ToRGB(R, G, B, studio);
    return;
  }
  R.Resize(Getnv(), Getnh());
  G.Resize(Getnv(), Getnh());
  B.Resize(Getnv(), Getnh());
  yuvconvert::ToRGB(Y->Rows(), U->Rows(), V->Rows(), Getnv(), Getnh(), R.Rows(), G.Rows(), B.Rows(), studio);
}

void iYUV420::ToRGB(iImageR& R, iImageR& G, iImageR& B, const iUcharField& SField, bool studio) const {
  const long nv = Getnv();
  const long nh = Getnh();
  // Checked before the planes are sized, so a refused mask changes nothing.
  if (SField.Getnv() != nv || SField.Getnh() != nh)
    ErrExit("iYUV420::ToRGB", "SField does not match size of Y component");
  // Everything is computed from this image before an output plane is touched.
  iImageUC chromaMask;
  // ReduceOr derives a chroma-size mask from SField. ExpandTo then brings U and V to full size
  // with the tent filter, guided by both masks.
  yuvmasks::ReduceOr(SField, chromaMask);
  const iRealField tent(kTentMask);
  iImageR u;
  iImageR v;
  u.ExpandTo(*U, chromaMask, SField, tent);
  v.ExpandTo(*V, chromaMask, SField, tent);
  iImageR y(*Y);
  // E.g. y = 235 with u = v = 0 becomes (235 - 16) / 219 = 1.0 here, and 255 after the final
  // scaling.
  if (studio) {
    y -= RealDat(16);
    y *= kStudioLumaUnit;
    u *= kStudioChromaUnit;
    v *= kStudioChromaUnit;
  }
  // Outputs are resized only on a size change. Only pixels with SField set are written, so the
  // others keep what the planes held.
  for (iImageR* plane : {&R, &G, &B})
    if (plane->Getnv() != nv || plane->Getnh() != nh) plane->ResizeAndClear(nv, nh);
  const unsigned char* s = SField.Data();
  const RealDat* py = y.Data();
  const RealDat* pu = u.Data();
  const RealDat* pv = v.Data();
  RealDat* pr = R.Data();
  RealDat* pg = G.Data();
  RealDat* pb = B.Data();
  const size_t n = y.Size();
  for (size_t i = 0; i < n; ++i) {
    if (!s[i]) continue;
    const double l = py[i];
    const double cu = pu[i];
    const double cv = pv[i];
    // The same matrix as Rgb, from the same float constants widened to double.
    double r = l + static_cast<double>(yuvconvert::kRV) * cv;
    double g = (l - static_cast<double>(yuvconvert::kGU) * cu) - static_cast<double>(yuvconvert::kGV) * cv;
    double b = l + static_cast<double>(yuvconvert::kBU) * cu;
    if (studio) {
      r *= 255.0;
      g *= 255.0;
      b *= 255.0;
    }
    pr[i] = static_cast<RealDat>(r);
    pg[i] = static_cast<RealDat>(g);
    pb[i] = static_cast<RealDat>(b);
  }
}

void iYUV420::ToBGR(unsigned char* dib, int studio) const {
  const long nh = Getnh();
  // The row size is rounded up to a multiple of 4 bytes; e.g. nh = 5 gives (15 + 3) & ~3 = 16, and
  // nh = 4 gives 12. Studio range applies only when studio is exactly 1.
  const long stride = (3 * nh + 3) & ~3L;
  yuvconvert::ToBGR(Y->Rows(), U->Rows(), V->Rows(), Getnv(), nh, dib, stride, studio == 1);
}

void iYUV420::ConvertFrom422Progressive(const iYUV422& src) {
  if (IsOdd(src.Getnv()) || IsOdd(src.Getnh()))
    ErrExit("iYUV420::ConvertFrom422Progressive", "Input image must have even size");
  // Y is copied unchanged; U and V are reduced vertically with the normalised mask. Nothing of
  // this image is touched until AdoptPlanes takes all three planes.
  const iVectorR mask = Mask(kProgressiveMask, kProgressiveSum);
  // The new planes are made aside and adopted together.
  std::unique_ptr<iImageR> y(new iImageR(src.GetYPlane()));
  std::unique_ptr<iImageR> u(new iImageR());
  std::unique_ptr<iImageR> v(new iImageR());
  u->ReduceVerticalSymTo(src.GetUPlane(), mask);
  v->ReduceVerticalSymTo(src.GetVPlane(), mask);
  AdoptPlanes(y, u, v);
}

void iYUV420::ConvertFrom422Interlace(const iYUV422& src) {
  const long nv = src.Getnv();
  const long nh = src.Getnh();
  if (IsOdd(nv) || IsOdd(nh)) ErrExit("iYUV420::ConvertFrom422Interlace", "Input image must have even size");
  const iVectorR evenMask = Mask(kEvenFieldMask, kEvenFieldSum);
  const iVectorR oddMask = Mask(kOddFieldMask, kOddFieldSum);
  std::unique_ptr<iImageR> y(new iImageR(src.GetYPlane()));
  // The planes are made cleared at the 4:2:0 chroma size, nv / 2 x nh / 2, and each field's
  // reduced rows are put back into the same field.
  std::unique_ptr<iImageR> planes[2] = {std::unique_ptr<iImageR>(new iImageR(nv / 2, nh / 2, iClear::Yes)),
                                        std::unique_ptr<iImageR>(new iImageR(nv / 2, nh / 2, iClear::Yes))};
  const iImageR* from[2] = {&src.GetUPlane(), &src.GetVPlane()};
  // Each field's colour is reduced by itself, so colour never mixes between the fields.
  for (int k = 0; k < 2; ++k) {
    // One field of a 4:2:2 chroma plane has nv / 2 rows and nh / 2 columns; the buffer is reused
    // for the even and the odd field.
    iImageR field(nv / 2, nh / 2, iClear::No);
    iImageR reduced;
    from[k]->GetEvenField(field);
    reduced.ReduceVerticalSymTo(field, evenMask);
    planes[k]->PutEvenField(reduced);
    from[k]->GetOddField(field);
    reduced.ReduceVerticalSymTo(field, oddMask);
    planes[k]->PutOddField(reduced);
  }
  AdoptPlanes(y, planes[0], planes[1]);
}

void iYUV422::ConvertFrom420Progressive(const iYUV420& src) {
  // The tent taps are given already weighted, so there is no division by a sum as Mask applies.
  const iVectorR tent(kTentMask);
  // Source rows land on the even rows, the rows between are interpolated: the chroma
  // planes get the frame's rows and keep half its columns.
  std::unique_ptr<iImageR> y(new iImageR(src.GetY()));
  std::unique_ptr<iImageR> u(new iImageR());
  std::unique_ptr<iImageR> v(new iImageR());
  u->ExpandVerticalTo(src.GetU(), tent);
  v->ExpandVerticalTo(src.GetV(), tent);
  AdoptPlanes(y, u, v);
}

void iYUV422::ConvertFrom420Interlace(const iYUV420& src) {
  const long nv = src.Getnv();
  const long nh = src.Getnh();
  if (IsOdd(nv) || IsOdd(nh))
    ErrExit("iYUV422::ConvertFrom420Interlace", "size must be divisible by 2: nv = %ld; nh = %ld", nv, nh);
  const iVectorR tent(kTentMask);
  // F holds one field of a chroma plane: nv/4 rows, one more when that is odd.
  long k = nv / 4;
  // E.g. nv = 12 gives k = 3, raised to 4; nv = 16 gives k = 4.
  if (IsOdd(k)) ++k;
  std::unique_ptr<iImageR> y(new iImageR(src.GetY()));
  std::unique_ptr<iImageR> planes[2] = {std::unique_ptr<iImageR>(new iImageR(nv, nh / 2, iClear::Yes)),
                                        std::unique_ptr<iImageR>(new iImageR(nv, nh / 2, iClear::Yes))};
  const iImageR* from[2] = {&src.GetU(), &src.GetV()};
  for (int p = 0; p < 2; ++p) {
    iImageR F(k, nh / 2, iClear::No);
    iImageR T;
    iImageR E(nv / 2, nh / 2, iClear::No);
    from[p]->GetEvenField(F);
    T.ExpandVerticalTo(F, tent);
    const iImageR* rows = &T;
    // When the expanded field's row count is not nv / 2, E (nv / 2 x nh / 2) takes T's block at
    // (0, 0) and is put instead.
    if (T.Getnv() != nv / 2) {
      T.GetBlock(E, 0, 0);
      rows = &E;
    }
    planes[p]->PutEvenField(*rows);
    from[p]->GetOddField(F);
    // Every row but the last is computed here; the last keeps what the even field left.
    T.ExpandIntermedGrid(F);
    rows = &T;
    if (T.Getnv() != nv / 2) {
      T.GetBlock(E, 0, 0);
      rows = &E;
    }
    planes[p]->PutOddField(*rows);
  }
  AdoptPlanes(y, planes[0], planes[1]);
}

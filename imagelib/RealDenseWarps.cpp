// Dense backward warps of real planes (iImageR's and iRGB's): the kernels first, then
// iImageR's members, which check their arguments and hand the planes to the kernels.

#include "RealDenseWarps.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "iImageR.h"
#include "iImageUC.h"

namespace densewarp {
namespace {

/// Positions in [kInt32Low, kInt32High) truncate to a signed 32-bit value.
constexpr float kInt32Low = -2147483648.0f;
constexpr float kInt32High = 2147483648.0f;
/// Fewest output rows per thread chunk.
constexpr long kMinRowsPerChunk = 8;
/// Sample operations per output pixel and plane, for the threads' size test.
constexpr long kWorkPerSample = 12;
/// Below this size the packed loop's 32-bit lanes and float(x) are exact.
constexpr long kMaxPackedSize = 1L << 24;

// True when x truncates to a signed 32-bit value; NaN and infinities do not.
inline bool Fits32(float x) {
  return x >= kInt32Low && x < kInt32High;
}

// x >= n, exact for every long n.
inline bool AtLeast(float x, long n) {
  return static_cast<double>(x) >= static_cast<double>(n);
}

// a + t (b - a), formed in double and stored as RealDat.
inline float Lerp(float a, float b, float t) {
  return static_cast<float>(a + static_cast<double>(t) * (static_cast<double>(b) - a));
}

// Cubic convolution (a = -1) through p0..p3 at t from p1, formed in double, stored as RealDat.
inline float Cubic(float p0, float p1, float p2, float p3, float t) {
  const double d = static_cast<double>(p1) - p0;
  const double c1 = static_cast<double>(p2) - p0;
  const double c2 = (static_cast<double>(p2) - p3) - (d + d);
  const double c3 = (d + p3) - p2;
  const double dt = t;
  return static_cast<float>(p1 + dt * (c1 + dt * (c2 + dt * c3)));
}

struct Source {
  const realwarps::PlaneSet* m_planes;
  long m_nv;
  long m_nh;
};

// Samples position (row, col) into output element out of every plane and returns the mask
// value: bicubic inside (kCubic), bilinear inside, else linear along the nearest edge row or
// column, or the nearest corner. A position whose truncation leaves 32 bits is outside.
template <bool kCubic>
inline unsigned char SampleAt(const Source& s, float row, float col, ptrdiff_t out) {
  const realwarps::PlaneSet& p = *s.m_planes;
  const long nv = s.m_nv;
  const long nh = s.m_nh;
  const ptrdiff_t stride = nh;
  const bool rOk = Fits32(row);
  const bool cOk = Fits32(col);
  const long r = rOk ? static_cast<long>(row) : 0;
  const long c = cOk ? static_cast<long>(col) : 0;
  const float fr = row - static_cast<float>(r);
  const float fc = col - static_cast<float>(c);
  if constexpr (kCubic) {
    if (rOk && cOk && r >= 1 && r <= nv - 3 && c >= 1 && c <= nh - 3) {
      const ptrdiff_t at = (r - 1) * stride + (c - 1);
      for (int k = 0; k < p.m_count; ++k) {
        const RealDat* q = p.m_src[k] + at;
        float w[4];
        for (int m = 0; m < 4; ++m, q += stride) w[m] = Cubic(q[0], q[1], q[2], q[3], fc);
        p.m_dst[k][out] = Cubic(w[0], w[1], w[2], w[3], fr);
      }
      return 1;
    }
  }
  const bool rowsExist = row >= 0 && rOk && r <= nv - 2;
  const bool colsExist = col >= 0 && cOk && c <= nh - 2;
  if (rowsExist && colsExist) {
    const ptrdiff_t at = r * stride + c;
    for (int k = 0; k < p.m_count; ++k) {
      const RealDat* q = p.m_src[k] + at;
      p.m_dst[k][out] = Lerp(Lerp(q[0], q[1], fc), Lerp(q[stride], q[stride + 1], fc), fr);
    }
    return 1;
  }
  // Valid up to one pixel before the first and less than one beyond the last row or column.
  const bool valid = AtLeast(row, -1) && rOk && r <= nv - 1 && AtLeast(col, -1) && cOk && c <= nh - 1;
  if (rowsExist) {
    const ptrdiff_t at = r * stride + (col >= 0 ? nh - 1 : 0);
    for (int k = 0; k < p.m_count; ++k) p.m_dst[k][out] = Lerp(p.m_src[k][at], p.m_src[k][at + stride], fr);
  } else if (colsExist) {
    const ptrdiff_t at = (row >= 0 ? nv - 1 : 0) * stride + c;
    for (int k = 0; k < p.m_count; ++k) p.m_dst[k][out] = Lerp(p.m_src[k][at], p.m_src[k][at + 1], fc);
  } else {
    const ptrdiff_t at = (row >= 0 ? nv - 1 : 0) * stride + (col >= 0 ? nh - 1 : 0);
    for (int k = 0; k < p.m_count; ++k) p.m_dst[k][out] = p.m_src[k][at];
  }
  return valid ? 1 : 0;
}

// Output rows [begin, end) of nh columns; the vector of pixel (y, x) is element
// (y >> shift, x >> shift) of the field.
template <bool kCubic>
void WarpRows(const Source& s, unsigned char* mask, long nh, const MotionField& field, int shift, long begin,
              long end) {
  for (long y = begin; y < end; ++y) {
    const ptrdiff_t fieldRow = (y >> shift) * field.m_nh;
    const RealDat* dv = field.m_dv + fieldRow;
    const RealDat* dh = field.m_dh + fieldRow;
    const float fy = static_cast<float>(y);
    const ptrdiff_t out = y * nh;
    for (long x = 0; x < nh; ++x) {
      const long k = x >> shift;
      mask[out + x] = SampleAt<kCubic>(s, fy + dv[k], static_cast<float>(x) + dh[k], out + x);
    }
  }
}

// ---- Packed bicubic rows (SSE2): four output pixels at a time ----

// Cubic on two lanes in double: the operations of Cubic in the same order.
inline __m128d CubicPackedDouble(__m128d p0, __m128d p1, __m128d p2, __m128d p3, __m128d t) {
  const __m128d d = _mm_sub_pd(p1, p0);
  const __m128d c1 = _mm_sub_pd(p2, p0);
  const __m128d c2 = _mm_sub_pd(_mm_sub_pd(p2, p3), _mm_add_pd(d, d));
  const __m128d c3 = _mm_sub_pd(_mm_add_pd(d, p3), p2);
  return _mm_add_pd(p1, _mm_mul_pd(t, _mm_add_pd(c1, _mm_mul_pd(t, _mm_add_pd(c2, _mm_mul_pd(t, c3))))));
}

inline __m128 CubicPacked(__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128 t) {
  const auto lo = [](__m128 x) { return _mm_cvtps_pd(x); };
  const auto hi = [](__m128 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); };
  const __m128d a = CubicPackedDouble(lo(p0), lo(p1), lo(p2), lo(p3), lo(t));
  const __m128d b = CubicPackedDouble(hi(p0), hi(p1), hi(p2), hi(p3), hi(t));
  return _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b));
}

// Bicubic rows with four pixels per register where all four lie in the bicubic area; other
// groups and the tail take the scalar rule. The same bytes as WarpRows<true>.
void CubicRowsPacked(const Source& s, unsigned char* mask, long nh, const MotionField& field, long begin,
                     long end) {
  const realwarps::PlaneSet& p = *s.m_planes;
  const ptrdiff_t stride = s.m_nh;
  const __m128 lowLimit = _mm_set1_ps(kInt32Low);
  const __m128 highLimit = _mm_set1_ps(kInt32High);
  // r >= 1 and r <= nv - 3 as strict 32-bit comparisons; likewise c.
  const __m128i zero = _mm_setzero_si128();
  const __m128i rHigh = _mm_set1_epi32(static_cast<int32_t>(s.m_nv - 2));
  const __m128i cHigh = _mm_set1_epi32(static_cast<int32_t>(s.m_nh - 2));
  const uint32_t ones = 0x01010101u;
  alignas(16) int32_t rr[4], cc[4];
  for (long y = begin; y < end; ++y) {
    const RealDat* dv = field.m_dv + y * field.m_nh;
    const RealDat* dh = field.m_dh + y * field.m_nh;
    const float yf = static_cast<float>(y);
    const __m128 fy = _mm_set1_ps(yf);
    const ptrdiff_t out = y * nh;
    long x = 0;
    for (; x + 4 <= nh; x += 4) {
      const __m128 fx =
          _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(x)), _mm_setr_epi32(0, 1, 2, 3)));
      const __m128 row = _mm_add_ps(fy, _mm_loadu_ps(dv + x));
      const __m128 col = _mm_add_ps(fx, _mm_loadu_ps(dh + x));
      const __m128 fits = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(row, lowLimit), _mm_cmplt_ps(row, highLimit)),
                                     _mm_and_ps(_mm_cmpge_ps(col, lowLimit), _mm_cmplt_ps(col, highLimit)));
      const __m128i r = _mm_cvttps_epi32(row);
      const __m128i c = _mm_cvttps_epi32(col);
      __m128i inside = _mm_and_si128(_mm_castps_si128(fits), _mm_cmpgt_epi32(r, zero));
      inside = _mm_and_si128(inside, _mm_cmplt_epi32(r, rHigh));
      inside = _mm_and_si128(inside, _mm_cmpgt_epi32(c, zero));
      inside = _mm_and_si128(inside, _mm_cmplt_epi32(c, cHigh));
      if (_mm_movemask_epi8(inside) != 0xFFFF) {
        for (long k = x; k < x + 4; ++k)
          mask[out + k] = SampleAt<true>(s, yf + dv[k], static_cast<float>(k) + dh[k], out + k);
        continue;
      }
      const __m128 fr = _mm_sub_ps(row, _mm_cvtepi32_ps(r));
      const __m128 fc = _mm_sub_ps(col, _mm_cvtepi32_ps(c));
      _mm_store_si128(reinterpret_cast<__m128i*>(rr), r);
      _mm_store_si128(reinterpret_cast<__m128i*>(cc), c);
      ptrdiff_t at[4];
      for (int l = 0; l < 4; ++l) at[l] = (static_cast<ptrdiff_t>(rr[l]) - 1) * stride + (cc[l] - 1);
      for (int n = 0; n < p.m_count; ++n) {
        const RealDat* src = p.m_src[n];
        __m128 w[4];
        for (int k = 0; k < 4; ++k) {
          // Row k of the four neighbourhoods, then p0..p3 of that row across the four pixels.
          const ptrdiff_t rowOff = k * stride;
          __m128 x0 = _mm_loadu_ps(src + at[0] + rowOff);
          __m128 x1 = _mm_loadu_ps(src + at[1] + rowOff);
          __m128 x2 = _mm_loadu_ps(src + at[2] + rowOff);
          __m128 x3 = _mm_loadu_ps(src + at[3] + rowOff);
          _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
          w[k] = CubicPacked(x0, x1, x2, x3, fc);
        }
        _mm_storeu_ps(p.m_dst[n] + out + x, CubicPacked(w[0], w[1], w[2], w[3], fr));
      }
      std::memcpy(mask + out + x, &ones, sizeof ones);
    }
    for (; x < nh; ++x) mask[out + x] = SampleAt<true>(s, yf + dv[x], static_cast<float>(x) + dh[x], out + x);
  }
}

template <bool kCubic>
void Run(const realwarps::PlaneSet& planes, unsigned char* mask, long srcNv, long srcNh, long nv, long nh,
         const MotionField& field, int shift) {
  if (nv <= 0 || nh <= 0) return;
  const Source s{&planes, srcNv, srcNh};
  // The packed loop converts positions and limits through 32-bit lanes and needs float(x) exact.
  const bool packed =
      kCubic && !UseScalarPaths() && srcNv < kMaxPackedSize && srcNh < kMaxPackedSize && nh < kMaxPackedSize;
  ParallelRowsIfWorth(nv, kMinRowsPerChunk, nh * kWorkPerSample * planes.m_count, [&](long begin, long end) {
    if (packed)
      CubicRowsPacked(s, mask, nh, field, begin, end);
    else
      WarpRows<kCubic>(s, mask, nh, field, shift, begin, end);
  });
}

}  // namespace

void WarpBilinear(const realwarps::PlaneSet& planes, unsigned char* mask, long srcNv, long srcNh, long nv,
                  long nh, const MotionField& field, bool halfSize) {
  // Positions are formed per pixel (y + dv in single precision), so a block of a half-size
  // field gives exactly the pixel-by-pixel values.
  Run<false>(planes, mask, srcNv, srcNh, nv, nh, field, halfSize ? 1 : 0);
}

void WarpCubic(const realwarps::PlaneSet& planes, unsigned char* mask, long srcNv, long srcNh,
               const MotionField& field) {
  Run<true>(planes, mask, srcNv, srcNh, field.m_nv, field.m_nh, field, 0);
}

const RealDat* KeepIfAliased(const RealDat* data, size_t n, bool aliased, std::vector<RealDat>& keep) {
  if (!aliased) return data;
  keep.assign(data, data + n);
  return keep.data();
}

}  // namespace densewarp

// ==== iImageR: dense warps ====

namespace {

// The field's samples, or nothing for a field without them.
densewarp::MotionField FieldOf(const iRealField& DV, const iRealField& DH) {
  densewarp::MotionField f;
  f.m_nv = DV.Getnv();
  f.m_nh = DV.Getnh();
  if (DV.Size() > 0) {
    f.m_dv = DV.Data();
    f.m_dh = DH.Data();
  }
  return f;
}

// The working inputs of a warp into out: the source plane and the field, copied aside where
// out is one of them, since sizing out would destroy them.
struct RealInputs {
  realwarps::PlaneSet m_planes;
  densewarp::MotionField m_field;
  std::vector<RealDat> m_keep[3];

  RealInputs(const iImageR& out, const iImageR& src, const iRealField& DV, const iRealField& DH) {
    m_field = FieldOf(DV, DH);
    const iRealField* self = &out;
    m_planes.m_count = 1;
    m_planes.m_src[0] = densewarp::KeepIfAliased(src.Data(), src.Size(), &src == &out, m_keep[0]);
    if (m_field.m_dv) {
      m_field.m_dv = densewarp::KeepIfAliased(m_field.m_dv, DV.Size(), &DV == self, m_keep[1]);
      m_field.m_dh = densewarp::KeepIfAliased(m_field.m_dh, DH.Size(), &DH == self, m_keep[2]);
    }
  }
};

}  // namespace

void iImageR::MoveBackRegion(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH,
                             long outNv, long outNh) {
  const char* where = "iImageR::MoveBackRegion";
  const iImageR* src = iImageAs<iImageR>(pI);
  if (!src) ErrExit(where, "pI must point to iImageR object");
  if (outNv == 0 || outNh == 0 || src->nv == 0 || src->nh == 0 || DV.Getnv() == 0 || DV.Getnh() == 0)
    ErrExit(where, "Image with size zero not allowed");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "DV and DH must have same size");
  // Every refusal comes before the output or the mask is touched.
  const long f = CalcRedFact(outNv, outNh, DV.Getnv(), DV.Getnh());
  if (f == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (f > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", f);
  const long srcNv = src->nv;
  const long srcNh = src->nh;
  const RealInputs in(*this, *src, DV, DH);
  Resize(outNv, outNh);
  S.Resize(outNv, outNh);
  realwarps::PlaneSet planes = in.m_planes;
  planes.m_dst[0] = Data();
  densewarp::WarpBilinear(planes, S.Data(), srcNv, srcNh, outNv, outNh, in.m_field, f == 1);
}

void iImageR::MoveBackCubic(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH) {
  const char* where = "iImageR::MoveBackCubic";
  const iImageR* src = iImageAs<iImageR>(pI);
  if (!src) ErrExit(where, "pI must point to iImageR object");
  if (src->nv == 0 || src->nh == 0) ErrExit(where, "Image with size zero not allowed");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh())
    ErrExit(where,
            "Vertical motion image (%ld,%ld) and horizontal motion image (%ld,%ld) must have same size",
            DV.Getnv(), DV.Getnh(), DH.Getnv(), DH.Getnh());
  const long fieldNv = DV.Getnv();
  const long fieldNh = DV.Getnh();
  const long srcNv = src->nv;
  const long srcNh = src->nh;
  const RealInputs in(*this, *src, DV, DH);
  Resize(fieldNv, fieldNh);
  S.Resize(fieldNv, fieldNh);
  if (Size() == 0) return;
  realwarps::PlaneSet planes = in.m_planes;
  planes.m_dst[0] = Data();
  densewarp::WarpCubic(planes, S.Data(), srcNv, srcNh, in.m_field);
}

// The AVX2 kernel of the fixed-point YUV warps' sampling: eight positions per register, one
// 32-bit lane each, gathering the neighbours of each position and interpolating with the same
// integer operations as the scalar rule (32 bits hold every intermediate inside the zones).
// Groups of positions that do not all lie in one zone take the scalar rule. Only the functions
// marked for AVX2 use it; the dispatcher calls them after a run-time check.

#include <immintrin.h>

#include <cstring>

#include "YuvFixedWarps.h"

namespace yuvfixed {
namespace {

constexpr int kLanes = 8;

// x / 256 truncated toward zero, as the scalar rule divides.
[[gnu::target("avx2")]] inline __m256i Div256(__m256i x) {
  const __m256i bias = _mm256_and_si256(_mm256_srai_epi32(x, 31), _mm256_set1_epi32(255));
  return _mm256_srai_epi32(_mm256_add_epi32(x, bias), 8);
}

[[gnu::target("avx2")]] inline __m256i Byte(__m256i x, int k) {
  return _mm256_and_si256(_mm256_srli_epi32(x, 8 * k), _mm256_set1_epi32(255));
}

// One row of the bicubic over the eight gathered words (bytes p0 .. p3 of each lane).
[[gnu::target("avx2")]] inline __m256i CubicRow(__m256i x, __m256i fh) {
  const __m256i p0 = Byte(x, 0), p1 = Byte(x, 1), p2 = Byte(x, 2), p3 = Byte(x, 3);
  const __m256i c3 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(p1, p0), p2), p3);
  const __m256i c2 =
      _mm256_sub_epi32(_mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(p0, p1), 1), p2), p3);
  const __m256i c1 = _mm256_sub_epi32(p2, p0);
  const __m256i h1 = _mm256_add_epi32(_mm256_slli_epi32(c2, 8), _mm256_mullo_epi32(c3, fh));
  const __m256i h2 = _mm256_add_epi32(_mm256_slli_epi32(c1, 8), Div256(_mm256_mullo_epi32(h1, fh)));
  return _mm256_add_epi32(_mm256_slli_epi32(p1, 8), Div256(_mm256_mullo_epi32(h2, fh)));
}

// The four bytes at base + index[l] + offset of each lane. Eight plain loads: on some processors
// they are faster than the gather instruction, and give the same words.
[[gnu::target("avx2")]] inline __m256i Gather(const unsigned char* base, const int32_t* index,
                                              ptrdiff_t offset) {
  int32_t w[kLanes];
  for (int l = 0; l < kLanes; ++l) std::memcpy(&w[l], base + index[l] + offset, sizeof w[l]);
  return _mm256_setr_epi32(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// Eight bicubic samples: index points at each neighbourhood's top-left sample.
[[gnu::target("avx2")]] __m256i CubicGroup(const Plane& P, const int32_t* index, __m256i fv, __m256i fh) {
  __m256i R[4];
  for (int k = 0; k < 4; ++k) R[k] = CubicRow(Gather(P.m_base, index, k * P.m_stride), fh);
  const __m256i d3 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(R[1], R[0]), R[2]), R[3]);
  const __m256i d2 =
      _mm256_sub_epi32(_mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(R[0], R[1]), 1), R[2]), R[3]);
  const __m256i d1 = _mm256_sub_epi32(R[2], R[0]);
  const __m256i v1 = _mm256_add_epi32(d2, Div256(_mm256_mullo_epi32(d3, fv)));
  const __m256i v2 = _mm256_add_epi32(d1, Div256(_mm256_mullo_epi32(v1, fv)));
  const __m256i v = _mm256_add_epi32(R[1], Div256(_mm256_mullo_epi32(v2, fv)));
  // RS(v, 8) clamped to 0..255: every negative v ends at 0 either way.
  const __m256i r = _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(128)), 8);
  return _mm256_min_epi32(_mm256_max_epi32(r, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Eight bilinear samples: index points at each top-left neighbour.
[[gnu::target("avx2")]] __m256i BilinearGroup(const Plane& P, const int32_t* index, __m256i fv, __m256i fh) {
  const __m256i top = Gather(P.m_base, index, 0);
  const __m256i bottom = Gather(P.m_base, index, P.m_stride);
  const __m256i a = Byte(top, 0), b = Byte(top, 1), c = Byte(bottom, 0), d = Byte(bottom, 1);
  const __m256i t = _mm256_add_epi32(_mm256_slli_epi32(a, 8), _mm256_mullo_epi32(_mm256_sub_epi32(b, a), fh));
  const __m256i u = _mm256_add_epi32(_mm256_slli_epi32(c, 8), _mm256_mullo_epi32(_mm256_sub_epi32(d, c), fh));
  return Div256(_mm256_add_epi32(t, Div256(_mm256_mullo_epi32(_mm256_sub_epi32(u, t), fv))));
}

}  // namespace

[[gnu::target("avx2")]] void SampleRunAVX2(const Plane& P, const int64_t* pv, const int64_t* ph, long n,
                                           bool cubic, unsigned char* out, unsigned char* valid) {
  // Each lane reads four bytes from its index: they must stay inside the plane and the indices
  // inside 32 bits.
  const bool small = P.m_size < (int64_t{1} << 31) - 4;
  long i = 0;
  for (; small && i + kLanes <= n; i += kLanes) {
    alignas(32) int32_t index[kLanes], fv[kLanes], fh[kLanes];
    bool allCubic = cubic, allBilinear = true;
    for (int l = 0; l < kLanes && (allCubic || allBilinear); ++l) {
      const int64_t v = pv[i + l], h = ph[i + l];
      const bool inCubic = cubic && InCubicZone(P, v, h);
      // The bilinear loads read two bytes beyond the neighbours too: they must exist.
      const bool inBilinear =
          !inCubic && InBilinearZone(P, v, h) && (v / 256 + 1) * P.m_stride + h / 256 + 4 <= P.m_size;
      allCubic = allCubic && inCubic;
      allBilinear = allBilinear && inBilinear;
      if (!inCubic && !inBilinear) break;
      const int64_t iv = v / 256, ih = h / 256;
      fv[l] = static_cast<int32_t>(v - 256 * iv);
      fh[l] = static_cast<int32_t>(h - 256 * ih);
      index[l] = static_cast<int32_t>(inCubic ? (iv - 1) * P.m_stride + ih - 1 : iv * P.m_stride + ih);
    }
    if (!allCubic && !allBilinear) {
      for (int l = 0; l < kLanes; ++l) {
        const unsigned char s = Sample(P, pv[i + l], ph[i + l], cubic, out[i + l]);
        if (valid) valid[i + l] = s;
      }
      continue;
    }
    const __m256i wv = _mm256_load_si256(reinterpret_cast<const __m256i*>(fv));
    const __m256i wh = _mm256_load_si256(reinterpret_cast<const __m256i*>(fh));
    alignas(32) int32_t result[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(result),
                       allCubic ? CubicGroup(P, index, wv, wh) : BilinearGroup(P, index, wv, wh));
    for (int l = 0; l < kLanes; ++l) out[i + l] = static_cast<unsigned char>(result[l]);
    if (valid)
      for (int l = 0; l < kLanes; ++l) valid[i + l] = 1;
  }
  for (; i < n; ++i) {
    const unsigned char s = Sample(P, pv[i], ph[i], cubic, out[i]);
    if (valid) valid[i] = s;
  }
}

}  // namespace yuvfixed

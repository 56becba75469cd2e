// The AVX2 kernels of the packed colour image's byte conversions: eight pixels per step,
// moved by byte shuffles, with the words of the scalar twins. Only the functions marked for
// AVX2 use it; the dispatcher calls them after a run-time check.

#include <immintrin.h>

#include "XrgbPixelOps.h"

namespace xrgbops {

namespace {

// Each step reads (writes) 28 bytes for its 24: the last one must leave room for the 4
// more, which two more pixels' bytes give.
constexpr size_t kStepPixels = 8;
constexpr size_t kSlackPixels = 2;

}  // namespace

[[gnu::target("avx2")]] void UnpackBGRAVX2(XRGBPixel* dst, const unsigned char* bgr, size_t n) {
  // Pixels 0, 1 (and 4, 5 in the high lane) and pixels 2, 3 (6, 7) of the twelve bytes of a lane.
  const __m256i first = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1,  //
                                         0, -1, 1, -1, 2, -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1);
  const __m256i second = _mm256_setr_epi8(6, -1, 7, -1, 8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1,  //
                                          6, -1, 7, -1, 8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1);
  size_t i = 0;
  for (; i + kStepPixels + kSlackPixels <= n; i += kStepPixels) {
    const unsigned char* b = bgr + 3 * i;
    const __m256i bytes =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(b + 12), reinterpret_cast<const __m128i*>(b));
    const __m256i p0145 = _mm256_shuffle_epi8(bytes, first);
    const __m256i p2367 = _mm256_shuffle_epi8(bytes, second);
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(p0145, p2367, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(p0145, p2367, 0x31));
  }
  UnpackBGRScalar(dst + i, bgr + 3 * i, n - i);
}

[[gnu::target("avx2")]] bool PackBGRAVX2(unsigned char* out, const XRGBPixel* src, size_t n) {
  // Bits that must be 0 for the bytes to lose nothing: the high byte of B, G and R, all of X.
  const __m256i lost = _mm256_set1_epi64x(static_cast<long long>(0xFFFFFF00FF00FF00ULL));
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  // B G R of four pixels of B G R X bytes, to the first twelve bytes of a lane.
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  __m256i wide = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + kStepPixels + kSlackPixels <= n; i += kStepPixels) {
    const __m256i* in = reinterpret_cast<const __m256i*>(src + i);
    const __m256i a = _mm256_loadu_si256(in);      // pixels 0 1 | 2 3
    const __m256i b = _mm256_loadu_si256(in + 1);  // pixels 4 5 | 6 7
    wide = _mm256_or_si256(wide, _mm256_and_si256(_mm256_or_si256(a, b), lost));
    // Bytes of pixels 0 1 4 5 | 2 3 6 7, then in order, then squeezed to 12 bytes a lane.
    const __m256i packed = _mm256_packus_epi16(_mm256_and_si256(a, lowBytes), _mm256_and_si256(b, lowBytes));
    const __m256i ordered = _mm256_permute4x64_epi64(packed, 0xD8);
    const __m256i bgr = _mm256_shuffle_epi8(ordered, squeeze);
    unsigned char* o = out + 3 * i;
    // The second store overwrites the four spare bytes of the first.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bgr));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_extracti128_si256(bgr, 1));
  }
  const bool fits = _mm256_testz_si256(wide, wide) != 0;
  return PackBGRScalar(out + 3 * i, src + i, n - i) && fits;
}

[[gnu::target("avx2")]] void PackBGRClippedAVX2(unsigned char* out, const XRGBPixel* src,
                                                const unsigned char* valid, size_t n) {
  const __m256i limit = _mm256_set1_epi16(255);
  // As in PackBGRAVX2.
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + kStepPixels + kSlackPixels <= n; i += kStepPixels) {
    const __m256i* in = reinterpret_cast<const __m256i*>(src + i);
    __m256i a = _mm256_loadu_si256(in);      // pixels 0 1 | 2 3
    __m256i b = _mm256_loadu_si256(in + 1);  // pixels 4 5 | 6 7
    // min(v, 255) = v - max(v - 255, 0), on unsigned words.
    a = _mm256_sub_epi16(a, _mm256_subs_epu16(a, limit));
    b = _mm256_sub_epi16(b, _mm256_subs_epu16(b, limit));
    if (valid != nullptr) {
      // Each pixel's mask byte spread over its 64-bit lane; a 0 there clears the pixel.
      const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(valid + i));
      const __m256i maskA = _mm256_cvtepu8_epi64(eight);
      const __m256i maskB = _mm256_cvtepu8_epi64(_mm_srli_si128(eight, 4));
      a = _mm256_andnot_si256(_mm256_cmpeq_epi64(maskA, zero), a);
      b = _mm256_andnot_si256(_mm256_cmpeq_epi64(maskB, zero), b);
    }
    const __m256i packed = _mm256_packus_epi16(a, b);
    const __m256i ordered = _mm256_permute4x64_epi64(packed, 0xD8);
    const __m256i bgr = _mm256_shuffle_epi8(ordered, squeeze);
    unsigned char* o = out + 3 * i;
    // The second store overwrites the four spare bytes of the first.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bgr));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_extracti128_si256(bgr, 1));
  }
  PackBGRClippedScalar(out + 3 * i, src + i, valid != nullptr ? valid + i : nullptr, n - i);
}

}  // namespace xrgbops

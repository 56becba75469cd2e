/*
 * Converts packed pixels of four 16-bit words (B, G, R, X) to and from float planes and 8-bit BGR
 * bytes, and computes luminance, clipping, absolute differences and blends on them. Each
 * dispatched function has a scalar twin, and its SSE2 or AVX2 path gives the twin's results.
 * UseScalarPaths() chooses the twin. The vector loops take two or four pixels a step and pass the
 * leftover pixels to the twin.
 */
#include "XrgbPixelOps.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "CpuDispatch.h"

namespace xrgbops {

namespace {

// Luma weights; IsWholeMultiple below checks that each one times a 16-bit sample is exact in
// double.
constexpr float kRedWeight = 0.299f;
constexpr float kGreenWeight = 0.587f;
constexpr float kBlueWeight = 0.114f;
/// 219/255 in single precision: full range to studio range.
constexpr float kStudioScale = 0.85882354f;
// Added after kStudioScale in studio mode: a white sample 255 gives about 255 * 0.8588 + 16 = 235.
constexpr double kStudioOffset = 16.0;
/// 2^27: the three weights are whole multiples of 2^-27 (0.114f has the finest step).
constexpr double kWeightScale = 134217728.0;
// True when w * 2^27 has no fraction, so truncating it to int64 and back changes nothing. This is
// evaluated at compile time.
constexpr bool IsWholeMultiple(float w) {
  return static_cast<double>(static_cast<int64_t>(static_cast<double>(w) * kWeightScale)) ==
         static_cast<double>(w) * kWeightScale;
}
static_assert(IsWholeMultiple(kRedWeight) && IsWholeMultiple(kGreenWeight) && IsWholeMultiple(kBlueWeight),
              "the packed luminance relies on exact integer weights");
// Largest byte value; the clip and pack functions cap B, G and R here.
constexpr uint16_t kMaxSample = 255;

// Words 0..3 of the pixel as one 64-bit lane each; X occupies the top word.
inline __m128i XMask() {
  // And-ing two loaded pixels with this keeps only their X words, which FromPlanes then ors back
  // under the new B, G and R.
  return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
}

// 0..65535 in 32-bit lanes to 16-bit lanes (SSE2 has only the signed pack).
inline __m128i PackWords(__m128i lo, __m128i hi) {
  // Subtracting 32768 moves 0..65535 into the signed range, so the signed pack cannot saturate.
  // The xor moves it back: 65535 becomes 32767, packs to 0x7FFF and xors to 0xFFFF, while 0
  // becomes 0x8000 and xors to 0.
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i p = _mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias));
  return _mm_xor_si128(p, _mm_set1_epi16(static_cast<short>(0x8000)));
}

}  // namespace

// Rounds each channel with RoundToWord and leaves X as the destination held it.
void FromPlanesScalar(XRGBPixel* dst, const RealDat* r, const RealDat* g, const RealDat* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    dst[i].B = RoundToWord(b[i]);
    dst[i].G = RoundToWord(g[i]);
    dst[i].R = RoundToWord(r[i]);
  }
}

void FromPlanes(XRGBPixel* dst, const RealDat* r, const RealDat* g, const RealDat* b, size_t n) {
  if (UseScalarPaths()) return FromPlanesScalar(dst, r, g, b, n);
  const __m128i xMask = XMask();
  size_t i = 0;
  // Four floats per channel each step, giving two 128-bit stores of two pixels each.
  for (; i + 4 <= n; i += 4) {
    const __m128i bi = RoundToWords32(_mm_loadu_ps(b + i));
    const __m128i gi = RoundToWords32(_mm_loadu_ps(g + i));
    const __m128i ri = RoundToWords32(_mm_loadu_ps(r + i));
    const __m128i br = PackWords(bi, ri);                            // B0..B3 R0..R3
    const __m128i gg = PackWords(gi, gi);                            // G0..G3 G0..G3
    const __m128i bg = _mm_unpacklo_epi16(br, gg);                   // B0 G0 B1 G1 ...
    // Zero words sit in the X slots so that or-ing old0 and old1 restores X.
    const __m128i r0 = _mm_unpackhi_epi16(br, _mm_setzero_si128());  // R0 0 R1 0 ...
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    const __m128i old0 = _mm_and_si128(_mm_loadu_si128(out), xMask);
    const __m128i old1 = _mm_and_si128(_mm_loadu_si128(out + 1), xMask);
    _mm_storeu_si128(out, _mm_or_si128(_mm_unpacklo_epi32(bg, r0), old0));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_unpackhi_epi32(bg, r0), old1));
  }
  // The zero to three pixels left over.
  FromPlanesScalar(dst + i, r + i, g + i, b + i, n - i);
}

void LuminanceScalar(RealDat* y, const XRGBPixel* src, size_t n, bool studio) {
  const double cr = kRedWeight, cg = kGreenWeight, cb = kBlueWeight, cs = kStudioScale;
  for (size_t i = 0; i < n; ++i) {
    // The sum in double, with one rounding to RealDat at the store; the vector path reproduces
    // this value exactly.
    double s = (static_cast<double>(src[i].R) * cr + static_cast<double>(src[i].G) * cg) +
               static_cast<double>(src[i].B) * cb;
    if (studio) s = s * cs + kStudioOffset;
    y[i] = static_cast<RealDat>(s);
  }
}

void Luminance(RealDat* y, const XRGBPixel* src, size_t n, bool studio) {
  if (UseScalarPaths()) return LuminanceScalar(y, src, n, studio);
  // The weights are multiples of 2^-27, so every product and sum of the scalar twin is exact
  // in double: the same sum is formed here as an exact 64-bit integer N (below 2^44) times
  // 2^-27, which needs no int-to-double conversions. N becomes a double through the
  // 2^52 bias (N | bits of 2^52, minus 2^52), also exact.
  const __m128i wr = _mm_set1_epi64x(static_cast<int64_t>(static_cast<double>(kRedWeight) * kWeightScale));
  const __m128i wg = _mm_set1_epi64x(static_cast<int64_t>(static_cast<double>(kGreenWeight) * kWeightScale));
  const __m128i wb = _mm_set1_epi64x(static_cast<int64_t>(static_cast<double>(kBlueWeight) * kWeightScale));
  const __m128i low = _mm_set1_epi64x(0xFFFF);
  // Or-ing N (below 2^52) into the mantissa of 2^52 gives the double 2^52 + N; subtracting bias
  // leaves N exactly.
  const __m128i biasBits = _mm_set1_epi64x(0x4330000000000000LL);
  const __m128d bias = _mm_set1_pd(4503599627370496.0);  // 2^52
  const __m128d unscale = _mm_set1_pd(1.0 / kWeightScale);
  const __m128d cs = _mm_set1_pd(kStudioScale), co = _mm_set1_pd(kStudioOffset);
  // Two pixels, one per 64-bit lane: masks isolate B, G and R, and _mm_mul_epu32 forms 64-bit
  // products of their low 32 bits.
  const auto sum2 = [&](__m128i p) {
    const __m128i b = _mm_and_si128(p, low);
    const __m128i g = _mm_and_si128(_mm_srli_epi64(p, 16), low);
    const __m128i r = _mm_and_si128(_mm_srli_epi64(p, 32), low);
    const __m128i n =
        _mm_add_epi64(_mm_add_epi64(_mm_mul_epu32(r, wr), _mm_mul_epu32(g, wg)), _mm_mul_epu32(b, wb));
    __m128d s = _mm_mul_pd(_mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(n, biasBits)), bias), unscale);
    if (studio) s = _mm_add_pd(_mm_mul_pd(s, cs), co);
    return _mm_cvtpd_ps(s);
  };
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i* in = reinterpret_cast<const __m128i*>(src + i);
    // Each sum2 yields two floats in its low half; movelh joins them into the four outputs.
    _mm_storeu_ps(y + i, _mm_movelh_ps(sum2(_mm_loadu_si128(in)), sum2(_mm_loadu_si128(in + 1))));
  }
  LuminanceScalar(y + i, src + i, n - i, studio);
}

void UnpackBGRScalar(XRGBPixel* dst, const unsigned char* bgr, size_t n) {
  // X of each unpacked pixel is 0.
  for (size_t i = 0; i < n; ++i, bgr += 3) dst[i] = XRGBPixel{bgr[0], bgr[1], bgr[2], 0};
}

void UnpackBGR(XRGBPixel* dst, const unsigned char* bgr, size_t n) {
  if (ActiveKernelPath() >= KernelPath::AVX2) return UnpackBGRAVX2(dst, bgr, n);
  UnpackBGRScalar(dst, bgr, n);
}

// Writes the low byte of each of B, G and R. Returns true only if no B, G or R exceeds 255 and
// every X is 0.
bool PackBGRScalar(unsigned char* out, const XRGBPixel* src, size_t n) {
  unsigned wide = 0;
  for (size_t i = 0; i < n; ++i, out += 3) {
    const XRGBPixel& px = src[i];
    // For example B = 300 gives 300 >> 8 = 1, so the result is false.
    wide |= static_cast<unsigned>(px.B | px.G | px.R) >> 8 | px.X;
    out[0] = static_cast<unsigned char>(px.B);
    out[1] = static_cast<unsigned char>(px.G);
    out[2] = static_cast<unsigned char>(px.R);
  }
  return wide == 0;
}

bool PackBGR(unsigned char* out, const XRGBPixel* src, size_t n) {
  if (ActiveKernelPath() >= KernelPath::AVX2) return PackBGRAVX2(out, src, n);
  return PackBGRScalar(out, src, n);
}

void PackBGRClippedScalar(unsigned char* out, const XRGBPixel* src, const unsigned char* valid, size_t n) {
  const auto byte = [](uint16_t w) { return static_cast<unsigned char>(w > kMaxSample ? kMaxSample : w); };
  for (size_t i = 0; i < n; ++i, out += 3) {
    // A null mask counts every pixel valid; a 0 byte writes black.
    if (valid != nullptr && valid[i] == 0) {
      out[0] = out[1] = out[2] = 0;
      continue;
    }
    out[0] = byte(src[i].B);
    out[1] = byte(src[i].G);
    out[2] = byte(src[i].R);
  }
}

void PackBGRClipped(unsigned char* out, const XRGBPixel* src, const unsigned char* valid, size_t n) {
  if (ActiveKernelPath() >= KernelPath::AVX2) return PackBGRClippedAVX2(out, src, valid, n);
  PackBGRClippedScalar(out, src, valid, n);
}

void ClipScalar(XRGBPixel* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i].B > kMaxSample) p[i].B = kMaxSample;
    if (p[i].G > kMaxSample) p[i].G = kMaxSample;
    if (p[i].R > kMaxSample) p[i].R = kMaxSample;
  }
}

void Clip(XRGBPixel* p, size_t n) {
  if (UseScalarPaths()) return ClipScalar(p, n);
  // min(v, limit) = v - max(v - limit, 0); the limit 65535 leaves X as it is.
  const __m128i limit = _mm_set_epi16(-1, 255, 255, 255, -1, 255, 255, 255);
  size_t i = 0;
  // Two pixels per 128-bit register.
  for (; i + 2 <= n; i += 2) {
    __m128i* q = reinterpret_cast<__m128i*>(p + i);
    const __m128i v = _mm_loadu_si128(q);
    _mm_storeu_si128(q, _mm_sub_epi16(v, _mm_subs_epu16(v, limit)));
  }
  ClipScalar(p + i, n - i);
}

void ClearInvalidAndClipScalar(XRGBPixel* p, const unsigned char* valid, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (valid[i] == 0) {
      // An invalid pixel loses X too.
      p[i] = XRGBPixel{0, 0, 0, 0};
    } else {
      if (p[i].B > kMaxSample) p[i].B = kMaxSample;
      if (p[i].G > kMaxSample) p[i].G = kMaxSample;
      if (p[i].R > kMaxSample) p[i].R = kMaxSample;
    }
  }
}

void ClearInvalidAndClip(XRGBPixel* p, const unsigned char* valid, size_t n) {
  if (UseScalarPaths()) return ClearInvalidAndClipScalar(p, valid, n);
  // As Clip, then the words of a pixel whose mask byte is 0 are and-ed with 0.
  const __m128i limit = _mm_set_epi16(-1, 255, 255, 255, -1, 255, 255, 255);
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    __m128i* q = reinterpret_cast<__m128i*>(p + i);
    const __m128i v = _mm_loadu_si128(q);
    const __m128i clipped = _mm_sub_epi16(v, _mm_subs_epu16(v, limit));
    // Each mask byte spread over its pixel's eight bytes; a 0 there clears the pixel.
    uint16_t two;
    // memcpy reads the two mask bytes without an unaligned access.
    std::memcpy(&two, valid + i, sizeof(two));
    __m128i spread = _mm_cvtsi32_si128(two);
    // The three unpacks double the copies each time: b0 b0 b1 b1, then four each, then eight each,
    // one pixel per 64-bit half.
    spread = _mm_unpacklo_epi8(spread, spread);
    spread = _mm_unpacklo_epi16(spread, spread);
    spread = _mm_unpacklo_epi32(spread, spread);
    // cmpeq gives 0xFF where the mask byte is 0, and andnot clears those bytes.
    _mm_storeu_si128(q, _mm_andnot_si128(_mm_cmpeq_epi8(spread, zero), clipped));
  }
  ClearInvalidAndClipScalar(p + i, valid + i, n - i);
}

namespace {

// Reads both words as signed 16-bit, then saturates the difference and its absolute value, as the
// vector subs and max do. For a = 0x8000 and b = 1: d = -32769 saturates to -32768, and the
// absolute value 32768 caps at 32767.
inline uint16_t SubSaturatedAbs(uint16_t a, uint16_t b) {
  int d = static_cast<int>(static_cast<int16_t>(a)) - static_cast<int>(static_cast<int16_t>(b));
  if (d > 32767) d = 32767;
  if (d < -32768) d = -32768;
  if (d < 0) d = -d;
  if (d > 32767) d = 32767;
  return static_cast<uint16_t>(d);
}

// Wraps modulo 2^16 and reads the difference as signed: a = 1 and b = 3 give 0xFFFE, which is -2,
// so the result is 2.
inline uint16_t SubWrappedAbs(uint16_t a, uint16_t b) {
  const uint16_t d = static_cast<uint16_t>(a - b);
  // Negation in 16 bits: -32768 stays 0x8000.
  return static_cast<int16_t>(d) < 0 ? static_cast<uint16_t>(0u - d) : d;
}

}  // namespace

void SubPackedScalar(XRGBPixel* a, const XRGBPixel* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    a[i].B = SubSaturatedAbs(a[i].B, b[i].B);
    a[i].G = SubSaturatedAbs(a[i].G, b[i].G);
    a[i].R = SubSaturatedAbs(a[i].R, b[i].R);
    // X is differenced as well, like every word of the vector path.
    a[i].X = SubSaturatedAbs(a[i].X, b[i].X);
  }
}

void SubPacked(XRGBPixel* a, const XRGBPixel* b, size_t n) {
  if (UseScalarPaths()) return SubPackedScalar(a, b, n);
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    __m128i* q = reinterpret_cast<__m128i*>(a + i);
    const __m128i d =
        _mm_subs_epi16(_mm_loadu_si128(q), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    // max(d, 0 - d) with saturation: d = -32768 gives 32767, as the twin does.
    _mm_storeu_si128(q, _mm_max_epi16(d, _mm_subs_epi16(zero, d)));
  }
  SubPackedScalar(a + i, b + i, n - i);
}

// Scalar only; X stays untouched.
void SubPortable(XRGBPixel* a, const XRGBPixel* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    a[i].B = SubWrappedAbs(a[i].B, b[i].B);
    a[i].G = SubWrappedAbs(a[i].G, b[i].G);
    a[i].R = SubWrappedAbs(a[i].R, b[i].R);
  }
}

namespace {

// Within [i1, i2] + 0.5 for b in [0, 1], so the result fits a word.
inline uint16_t BlendWord(uint16_t w1, uint16_t w2, double b) {
  // With b in [0, 1] the sum is at least 0, so trunc rounds half up: w1 = 100, w2 = 201 and b =
  // 0.5 give 50.5 + 100 + 0.5 = 151.
  const double d = static_cast<double>(static_cast<int>(w2) - static_cast<int>(w1));
  return static_cast<uint16_t>(std::trunc(d * b + static_cast<double>(w1) + 0.5));
}

}  // namespace

void Blend(XRGBPixel* out, const XRGBPixel* i1, const XRGBPixel* i2, size_t n, RealDat b) {
  const double bd = b;
  for (size_t i = 0; i < n; ++i) {
    const XRGBPixel p = i1[i];
    const XRGBPixel q = i2[i];
    XRGBPixel o;
    o.B = BlendWord(p.B, q.B, bd);
    o.G = BlendWord(p.G, q.G, bd);
    o.R = BlendWord(p.R, q.R, bd);
    // X is taken from i1 and never blended.
    o.X = p.X;
    out[i] = o;
  }
}

}  // namespace xrgbops

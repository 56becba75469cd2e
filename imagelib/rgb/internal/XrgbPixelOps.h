#pragma once
// Pixel-run kernels of the packed colour image: conversion from and to real planes,
// clipping and the two subtraction rules. Each packed (SSE2) kernel has a scalar twin
// that gives the same words; the packed one hands its tail to the twin. Kernels work on
// a run of n pixels and keep no state, so callers may split a run across threads.

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "iTypes.h"
#include "iXRGB.h"

namespace xrgbops {

/// A real sample as a word: below 0.5 (or not a number) 0, from 65534.5 on 65535, else
/// trunc(v + 0.5). Every conversion of real samples to words rounds this way.
inline uint16_t RoundToWord(RealDat v) {
  if (!(v >= 0.5f)) return 0;
  if (v >= 65534.5f) return 65535;
  return static_cast<uint16_t>(std::trunc(static_cast<double>(v) + 0.5));
}

/// RoundToWord of four lanes, as 32-bit lanes. trunc(v) and v - trunc(v) are exact in single
/// precision, so the rounding step adds no error.
inline __m128i RoundToWords32(__m128 v) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128i t = _mm_cvttps_epi32(v);
  const __m128 frac = _mm_sub_ps(v, _mm_cvtepi32_ps(t));
  const __m128i up = _mm_castps_si128(_mm_cmpge_ps(frac, half));
  __m128i r = _mm_sub_epi32(t, up);
  const __m128i inRange = _mm_castps_si128(_mm_cmpge_ps(v, half));
  const __m128i top = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(65534.5f)));
  r = _mm_and_si128(r, inRange);
  r = _mm_or_si128(_mm_andnot_si128(top, r), _mm_and_si128(top, _mm_set1_epi32(65535)));
  return r;
}

/// B, G and R of dst[i] from b[i], g[i], r[i]: below 0.5 (or not a number) 0, from 65534.5
/// on 65535, else trunc(v + 0.5). X is not written.
void FromPlanes(XRGBPixel* dst, const RealDat* r, const RealDat* g, const RealDat* b, size_t n);
void FromPlanesScalar(XRGBPixel* dst, const RealDat* r, const RealDat* g, const RealDat* b, size_t n);

/// y[i] = (R 0.299 + G 0.587) + B 0.114 with single-precision constants, summed in double;
/// with studio then times 0.85882354 plus 16.
void Luminance(RealDat* y, const XRGBPixel* src, size_t n, bool studio);
void LuminanceScalar(RealDat* y, const XRGBPixel* src, size_t n, bool studio);

/// dst[i] gets B, G, R from the bytes bgr[3i], bgr[3i + 1], bgr[3i + 2] and X 0. The AVX2
/// kernel (on the AVX2 path; the narrower paths take the scalar twin) gives the same words.
void UnpackBGR(XRGBPixel* dst, const unsigned char* bgr, size_t n);
void UnpackBGRScalar(XRGBPixel* dst, const unsigned char* bgr, size_t n);
/// Only on a processor that runs AVX2.
void UnpackBGRAVX2(XRGBPixel* dst, const unsigned char* bgr, size_t n);

/// Writes the low bytes of B, G and R of src[i] to out[3i] .. out[3i + 2]; true when that
/// loses nothing (every B, G, R at most 255 and every X 0).
bool PackBGR(unsigned char* out, const XRGBPixel* src, size_t n);
bool PackBGRScalar(unsigned char* out, const XRGBPixel* src, size_t n);
/// Only on a processor that runs AVX2.
bool PackBGRAVX2(unsigned char* out, const XRGBPixel* src, size_t n);

/// out[3i] .. out[3i + 2] get B, G and R of src[i], each above 255 as 255 (the bytes of Clip's
/// words); with valid, a pixel whose valid[i] is 0 gives three 0 bytes (those of
/// ClearInvalidAndClip's). The AVX2 kernel (on the AVX2 path) gives the same bytes.
void PackBGRClipped(unsigned char* out, const XRGBPixel* src, const unsigned char* valid, size_t n);
void PackBGRClippedScalar(unsigned char* out, const XRGBPixel* src, const unsigned char* valid, size_t n);
/// Only on a processor that runs AVX2.
void PackBGRClippedAVX2(unsigned char* out, const XRGBPixel* src, const unsigned char* valid, size_t n);

/// B, G and R above 255 become 255; X is unchanged.
void Clip(XRGBPixel* p, size_t n);
void ClipScalar(XRGBPixel* p, size_t n);

/// Where valid[i] is 0 every word of p[i] (X too) becomes 0; elsewhere B, G and R above 255
/// become 255 and X stays: the clearing of uncovered pixels and Clip in one pass.
void ClearInvalidAndClip(XRGBPixel* p, const unsigned char* valid, size_t n);
void ClearInvalidAndClipScalar(XRGBPixel* p, const unsigned char* valid, size_t n);

/// Packed rule: every word (X included) becomes |a - b| on signed 16-bit values, the
/// difference saturated to -32768..32767 and the absolute value to 32767.
void SubPacked(XRGBPixel* a, const XRGBPixel* b, size_t n);
void SubPackedScalar(XRGBPixel* a, const XRGBPixel* b, size_t n);
/// Portable rule: B, G and R become the 16-bit difference a - b, negated (in 16 bits) when
/// negative as a signed value; X is unchanged.
void SubPortable(XRGBPixel* a, const XRGBPixel* b, size_t n);

/// out = i1 with B, G, R = trunc((i2 - i1) b + i1 + 0.5), the difference signed; b in [0, 1].
/// out may be i1 or i2.
void Blend(XRGBPixel* out, const XRGBPixel* i1, const XRGBPixel* i2, size_t n, RealDat b);

}  // namespace xrgbops

#include "RgbConvert.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "CpuDispatch.h"
#include "Parallel.h"
#include "iXRGB.h"

namespace rgbconvert {
namespace {

/// Fewest rows per thread chunk.
constexpr long kMinRowsPerChunk = 16;

}  // namespace

void UnpackXRGBScalar(const XRGBPixel* px, size_t n, RealDat* r, RealDat* g, RealDat* b) {
  for (size_t i = 0; i < n; ++i) {
    r[i] = px[i].R;
    g[i] = px[i].G;
    b[i] = px[i].B;
  }
}

void UnpackXRGBSSE2(const XRGBPixel* px, size_t n, RealDat* r, RealDat* g, RealDat* b) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    // Two pixels per load; widening each to four 32-bit lanes gives (B, G, R, X) per
    // register, and the transpose turns four pixels into four words of each kind.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i + 2));
    __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(a, zero));
    __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(a, zero));
    __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(c, zero));
    __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(c, zero));
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    _mm_storeu_ps(b + i, p0);
    _mm_storeu_ps(g + i, p1);
    _mm_storeu_ps(r + i, p2);
  }
#endif
  UnpackXRGBScalar(px + i, n - i, r + i, g + i, b + i);
}

void UnpackXRGB(const XRGBPixel* px, long nv, long nh, RealDat* r, RealDat* g, RealDat* b) {
  if (nv <= 0 || nh <= 0) return;
  const bool scalar = UseScalarPaths();
  const size_t width = static_cast<size_t>(nh);
  ParallelRows(nv, kMinRowsPerChunk, [=](long begin, long end) {
    const size_t at = static_cast<size_t>(begin) * width;
    const size_t n = static_cast<size_t>(end - begin) * width;
    if (scalar)
      UnpackXRGBScalar(px + at, n, r + at, g + at, b + at);
    else
      UnpackXRGBSSE2(px + at, n, r + at, g + at, b + at);
  });
}

}  // namespace rgbconvert

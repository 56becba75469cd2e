#pragma once
// BT.601 conversions between RGB planes and YUV 4:2:0 planes, and from byte YUV 4:2:0 to a
// 24-bit bitmap. The filter's fill road converts every frame both ways, so each row kernel
// has an SSE2 twin beside its scalar reference; the twins repeat the reference's operations
// in the same order (products and sums in double, one rounding to RealDat at the end), so
// both give the same bytes, and rows are split over threads without changing them.

#include <cstdint>

#include "iTypes.h"

namespace yuvconvert {

/// Luminance weights.
constexpr float kLumaR = 0.299f;
constexpr float kLumaG = 0.587f;
constexpr float kLumaB = 0.114f;
/// Colour differences: Cb = 0.5 B - (kCbR R + kCbG G), Cr = 0.5 R - kCrG G - kCrB B.
constexpr float kCbR = 0.1687f;
constexpr float kCbG = 0.3313f;
constexpr float kCrG = 0.4187f;
constexpr float kCrB = 0.0813f;
/// Studio range: 219/255 and 224/255 of the full range, luminance lifted by 16.
constexpr float kStudioLuma = 0.85882354f;
constexpr float kStudioChroma = 0.8784314f;
constexpr double kStudioOffset = 16.0;
/// Back to RGB: R = Y + kRV v, G = Y - kGU u - kGV v, B = Y + kBU u.
constexpr float kRV = 1.402f;
constexpr float kGU = 0.3441f;
constexpr float kGV = 0.7141f;
constexpr float kBU = 1.772f;
/// Studio range back to full: 255/219 and 255/224.
constexpr float kStudioLumaInv = 1.1643835f;
constexpr float kStudioChromaInv = 1.1383928f;

/// Two RGB rows (0 and 1) of nh pixels, nh even, to two luminance rows and one row of
/// nh/2 U and V samples, each the mean of the colour differences of its 2 x 2 block.
struct FromRGBRows {
  const RealDat* r[2];
  const RealDat* g[2];
  const RealDat* b[2];
  RealDat* y[2];
  RealDat* u;
  RealDat* v;
};
void FromRGBRowsScalar(const FromRGBRows& rows, long nh, bool studio);
/// The same four pixels of each row at a time; the tail goes to the scalar twin.
void FromRGBRowsSSE2(const FromRGBRows& rows, long nh, bool studio);

/// One luminance row of nh pixels with its chroma row (nh/2 samples, each serving two
/// pixels) to one row of each RGB plane.
struct ToRGBRow {
  const RealDat* y;
  const RealDat* u;
  const RealDat* v;
  RealDat* r;
  RealDat* g;
  RealDat* b;
};
void ToRGBRowScalar(const ToRGBRow& row, long nh, bool studio);
/// The same four pixels at a time; the tail goes to the scalar twin.
void ToRGBRowSSE2(const ToRGBRow& row, long nh, bool studio);

/// Planes of nv x nh (even) RGB to Y (nv x nh) and U, V (nv/2 x nh/2), over row-range threads,
/// packed unless the scalar paths are forced.
void FromRGB(const RealDat* const* R, const RealDat* const* G, const RealDat* const* B, long nv, long nh,
             RealDat* const* Y, RealDat* const* U, RealDat* const* V, bool studio);
/// Y (nv x nh), U, V (nv/2 x nh/2) to RGB planes of nv x nh, likewise.
void ToRGB(const RealDat* const* Y, const RealDat* const* U, const RealDat* const* V, long nv, long nh,
           RealDat* const* R, RealDat* const* G, RealDat* const* B, bool studio);
/// The same into a 24-bit bottom-up bitmap: bytes B, G, R of the samples clamped to [0, 255]
/// (not a number gives 0) and truncated; rows of stride bytes, padding left as it is.
void ToBGR(const RealDat* const* Y, const RealDat* const* U, const RealDat* const* V, long nv, long nh,
           unsigned char* dib, long stride, bool studio);

/// One row of the byte kernel: nh pixels of y with nh/2 (rounded up) samples of u and v
/// (stored with the offset 128) to nh pixels of B, G, R bytes, full range in integers.
void BGRRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, long nh);
/// The same eight pixels at a time; the tail goes to the scalar twin.
void BGRRowSSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, long nh);

}  // namespace yuvconvert

/// Byte YUV 4:2:0 planes (rows of Y, U, V) to a 24-bit bottom-up bitmap: image row nv - 1
/// first, three bytes B, G, R per pixel, pad bytes skipped after each row. Row-range threads,
/// packed unless the scalar paths are forced.
void YUV420ToBGRKernel(const unsigned char* const* Y, const unsigned char* const* U,
                       const unsigned char* const* V, unsigned char* dib, long pad, long nv, long nh);

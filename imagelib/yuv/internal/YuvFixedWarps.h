#pragma once
// Sampling of the byte planes in the fixed-point global warps of the byte YUV 4:2:0 image:
// positions in 1/256 pixel, bilinear interpolation with truncations inside the zone, the area's
// edge continued in the one-pixel ring around it (which counts as valid) and beyond, and Keys'
// cubic convolution (a = -1) in Horner form with truncations where the 4 x 4 neighbours lie
// inside. Positions come as 64-bit numbers, so far ones stay far; the interpolation itself stays
// inside 32 bits. Runs of positions have an AVX2 kernel (eight positions per register) beside
// the scalar one; both give the same bytes.

#include <cstddef>
#include <cstdint>

#include "CpuDispatch.h"

namespace yuvfixed {

/// A byte plane (contiguous rows of m_stride bytes, m_size bytes in all) and the rows
/// m_top .. m_bot - 1, columns m_lft .. m_rgt - 1 that interpolation may read.
struct Plane {
  const unsigned char* m_base = nullptr;
  ptrdiff_t m_stride = 0;
  int64_t m_size = 0;
  int64_t m_top = 0, m_bot = 0, m_lft = 0, m_rgt = 0;

  const unsigned char* Row(int64_t r) const { return m_base + r * m_stride; }
};

/// x / 2^n rounded half away from zero.
inline int64_t RS(int64_t x, int n) {
  const int64_t half = int64_t{1} << (n - 1);
  return x >= 0 ? (x + half) >> n : (x - half) >> n;
}

/// True inside the bilinear zone: the four neighbours lie in the area.
inline bool InBilinearZone(const Plane& P, int64_t pv, int64_t ph) {
  return pv >= 256 * P.m_top && pv / 256 < P.m_bot - 1 && ph >= 256 * P.m_lft && ph / 256 < P.m_rgt - 1;
}

/// True inside the bicubic zone: the 4 x 4 neighbours lie in the area.
inline bool InCubicZone(const Plane& P, int64_t pv, int64_t ph) {
  return pv >= 256 * (P.m_top + 1) && pv / 256 < P.m_bot - 2 && ph >= 256 * (P.m_lft + 1) &&
         ph / 256 < P.m_rgt - 2;
}

/// Bilinear sample at (pv, ph); returns the validity.
inline unsigned char Bilinear(const Plane& P, int64_t pv, int64_t ph, unsigned char& out) {
  const int64_t iv = pv / 256, ih = ph / 256;
  const int64_t fv = pv - 256 * iv, fh = ph - 256 * ih;
  const bool rows = pv >= 256 * P.m_top && iv < P.m_bot - 1;
  const bool cols = ph >= 256 * P.m_lft && ih < P.m_rgt - 1;
  if (rows && cols) {
    const unsigned char* r0 = P.Row(iv) + ih;
    const unsigned char* r1 = P.Row(iv + 1) + ih;
    const int64_t t = 256 * r0[0] + (r0[1] - r0[0]) * fh;
    const int64_t u = 256 * r1[0] + (r1[1] - r1[0]) * fh;
    out = static_cast<unsigned char>((t + ((u - t) * fv) / 256) / 256);
    return 1;
  }
  // The ring and beyond: the area's edge row or column continued, or its corner.
  const bool valid = pv >= 256 * (P.m_top - 1) && iv < P.m_bot && ph >= 256 * (P.m_lft - 1) && ih < P.m_rgt;
  const int64_t k = ph < 256 * P.m_lft ? P.m_lft : P.m_rgt - 1;
  const int64_t r = pv < 256 * P.m_top ? P.m_top : P.m_bot - 1;
  if (rows) {
    const int64_t a = P.Row(iv)[k], c = P.Row(iv + 1)[k];
    out = static_cast<unsigned char>((256 * a + (c - a) * fv) / 256);
  } else if (cols) {
    const int64_t a = P.Row(r)[ih], b = P.Row(r)[ih + 1];
    out = static_cast<unsigned char>((256 * a + (b - a) * fh) / 256);
  } else {
    out = P.Row(r)[k];
  }
  return valid ? 1 : 0;
}

/// One row of the bicubic: four samples p[0..3] at the weight fh, in 1/256.
inline int64_t CubicRow(const unsigned char* p, int64_t fh) {
  const int64_t p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
  const int64_t c3 = p1 - p0 - p2 + p3;
  const int64_t c2 = 2 * p0 - 2 * p1 + p2 - p3;
  const int64_t c1 = p2 - p0;
  const int64_t h1 = 256 * c2 + c3 * fh;
  const int64_t h2 = 256 * c1 + (h1 * fh) / 256;
  return 256 * p1 + (h2 * fh) / 256;
}

/// Bicubic sample inside the bicubic zone.
inline unsigned char Cubic(const Plane& P, int64_t pv, int64_t ph) {
  const int64_t iv = pv / 256, ih = ph / 256;
  const int64_t fv = pv - 256 * iv, fh = ph - 256 * ih;
  int64_t R[4];
  for (int k = 0; k < 4; ++k) R[k] = CubicRow(P.Row(iv - 1 + k) + ih - 1, fh);
  const int64_t d3 = R[1] - R[0] - R[2] + R[3];
  const int64_t d2 = 2 * R[0] - 2 * R[1] + R[2] - R[3];
  const int64_t d1 = R[2] - R[0];
  const int64_t v1 = d2 + (d3 * fv) / 256;
  const int64_t v2 = d1 + (v1 * fv) / 256;
  const int64_t v = RS(R[1] + (v2 * fv) / 256, 8);
  return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

/// One sample by the rules of the bilinear (cubic false) or bicubic warp; returns the validity.
inline unsigned char Sample(const Plane& P, int64_t pv, int64_t ph, bool cubic, unsigned char& out) {
  if (cubic && InCubicZone(P, pv, ph)) {
    out = Cubic(P, pv, ph);
    return 1;
  }
  return Bilinear(P, pv, ph, out);
}

/// n samples of P at (pv[i], ph[i]) into out[i], their validity into valid[i] (valid may be
/// null), on the kernel path given (AVX2 when asked for and run by the processor, else scalar).
void SampleRun(const Plane& P, const int64_t* pv, const int64_t* ph, long n, bool cubic, unsigned char* out,
               unsigned char* valid, KernelPath path);

/// The AVX2 kernel of SampleRun; only on a processor that runs AVX2.
void SampleRunAVX2(const Plane& P, const int64_t* pv, const int64_t* ph, long n, bool cubic,
                   unsigned char* out, unsigned char* valid);

}  // namespace yuvfixed

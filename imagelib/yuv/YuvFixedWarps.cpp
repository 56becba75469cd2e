// Fixed-point global warps of iYUV420UC (MoveBackGlobalBorder, MoveBackGlobalBorderCubic,
// MoveBackGlobal). Transform elements carry 19 fraction bits, sample positions 8 (1/256 pixel),
// and the byte samples are interpolated in integers. Positions are stepped per 2 x 2 block and
// the chroma position is derived from the block's four luminance positions. Every intermediate
// is formed in 64 bits, which gives the 32-bit results wherever those are exact and keeps far
// positions far outside instead of wrapping. Rows run on several threads; the bytes do not
// depend on their number.

#include "YuvFixedWarps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "Parallel.h"
#include "RealWarps.h"
#include "iGlobalTrafo.h"
#include "iGlobalTrafoHW.h"
#include "iImageUC.h"
#include "iYUV420UC.h"

namespace {

using yuvfixed::Plane;
using yuvfixed::RS;
using yuvfixed::SampleRun;

/// Fraction bits of the transform elements.
constexpr int kElementBits = 19;
constexpr double kElementScale = static_cast<double>(int64_t{1} << kElementBits);
/// The linear and projective elements stay below 2.0 in magnitude.
constexpr int64_t kElementLimit = (int64_t{1} << 20) - 1;
/// Translations beyond this (and positions that are not a number) are far outside any image;
/// bounding them keeps every 64-bit sum exact.
constexpr int64_t kFarTerm = int64_t{1} << 40;
constexpr long kFarOffset = 1L << 31;
/// Position given to a pixel whose projective denominator vanishes.
constexpr int64_t kVanishedPosition = 2147483632;
/// The doubled a22 of the projective denominator.
constexpr int64_t kTwiceOne = int64_t{1} << 20;
/// A quarter chroma pixel in 1/256: the chroma siting below and right of the block's centre.
constexpr int64_t kQuarterChroma = 64;
/// Largest side of a border warp: keeps the 32-bit products of the original arithmetic exact.
constexpr long kMaxSide = 1024;
/// Tolerance of the identity and translation tests.
constexpr RealDat kTol = 1e-6f;
/// Fewest rows per thread chunk; sample operations per pixel.
constexpr long kMinChunkRows = 8;
constexpr long kWorkPerPixel = 16;

// T x 2^19 truncated, for a linear or projective element: clamped below 2.0; not a number: 0.
int64_t FixElement(double t) {
  const double y = std::trunc(t * kElementScale);
  if (!(y == y)) return 0;
  if (y >= static_cast<double>(kElementLimit)) return kElementLimit;
  if (y <= -static_cast<double>(kElementLimit)) return -kElementLimit;
  return static_cast<int64_t>(y);
}

// t x 2^19 truncated, for a translation: bounded far outside; not a number: far down and right.
int64_t FixTerm(double t) {
  const double y = std::trunc(t * kElementScale);
  if (!(y > -static_cast<double>(kFarTerm))) return y == y ? -kFarTerm : kFarTerm;
  if (y > static_cast<double>(kFarTerm)) return kFarTerm;
  return static_cast<int64_t>(y);
}

long ClampOffset(long x) {
  return std::max(-kFarOffset, std::min(kFarOffset, x));
}

// The transform as the fixed-point warps read it (elements in 2^-19, not yet doubled).
struct FixedMap {
  enum class Kind { Translation, General, Projective } m_kind = Kind::Translation;
  int64_t m_a00 = 0, m_a01 = 0, m_a10 = 0, m_a11 = 0, m_a20 = 0, m_a21 = 0;
  /// Translation and projective: a02, a12. General: with the centre included.
  int64_t m_a02 = 0, m_a12 = 0;
  /// Output (v, h) lies at dv = 2v - m_cV, dh = 2h - m_cH from the centre (in half pixels).
  int64_t m_cV = 0, m_cH = 0;
  /// Twice the centre in source coordinates, added after the projective division (in 1/2 pixel).
  int64_t m_mV = 0, m_mH = 0;
};

// One warp: source and output planes, the output rows and columns warped, the sampling areas.
struct Job {
  Plane m_y, m_u, m_v;
  unsigned char* const* m_outY;
  unsigned char* const* m_outU;
  unsigned char* const* m_outV;
  unsigned char* const* m_mask;  // null: no mask
  /// Luminance rows and columns of the translation path, chroma rows and columns of all paths.
  long m_rowBegin, m_rowEnd, m_colBegin, m_colEnd;
  long m_cRowBegin, m_cRowEnd, m_cColBegin, m_cColEnd;
  FixedMap m_map;
  /// Translation path: output (v, h) samples at (v << 19) + m_tv; chroma at (c << 19) + m_tvc.
  int64_t m_tv = 0, m_th = 0, m_tvc = 0, m_thc = 0;
  bool m_cubic = false;
  KernelPath m_path = KernelPath::Scalar;
};

// Positions of one run of samples, reused by the calling thread.
struct RunPositions {
  std::vector<int64_t> m_v, m_h;
  void Size(long n) {
    if (m_v.size() < static_cast<size_t>(n)) {
      m_v.resize(static_cast<size_t>(n));
      m_h.resize(static_cast<size_t>(n));
    }
  }
};

RunPositions& Scratch(int k) {
  thread_local RunPositions t_runs[3];
  return t_runs[k];
}

void TranslationRows(const Job& j, long begin, long end) {
  const long n = j.m_colEnd - j.m_colBegin;
  if (n <= 0) return;
  RunPositions& pos = Scratch(0);
  pos.Size(n);
  for (long h = j.m_colBegin; h < j.m_colEnd; ++h)
    pos.m_h[h - j.m_colBegin] = RS((int64_t{h} << kElementBits) + j.m_th, 11);
  for (long v = begin; v < end; ++v) {
    std::fill(pos.m_v.begin(), pos.m_v.begin() + n, RS((int64_t{v} << kElementBits) + j.m_tv, 11));
    SampleRun(j.m_y, pos.m_v.data(), pos.m_h.data(), n, j.m_cubic, j.m_outY[v] + j.m_colBegin,
              j.m_mask ? j.m_mask[v] + j.m_colBegin : nullptr, j.m_path);
  }
}

void TranslationChromaRows(const Job& j, long begin, long end) {
  const long n = j.m_cColEnd - j.m_cColBegin;
  if (n <= 0) return;
  RunPositions& pos = Scratch(0);
  pos.Size(n);
  for (long k = j.m_cColBegin; k < j.m_cColEnd; ++k)
    pos.m_h[k - j.m_cColBegin] = RS((int64_t{k} << kElementBits) + j.m_thc, 11);
  for (long c = begin; c < end; ++c) {
    std::fill(pos.m_v.begin(), pos.m_v.begin() + n, RS((int64_t{c} << kElementBits) + j.m_tvc, 11));
    SampleRun(j.m_u, pos.m_v.data(), pos.m_h.data(), n, j.m_cubic, j.m_outU[c] + j.m_cColBegin, nullptr,
              j.m_path);
    SampleRun(j.m_v, pos.m_v.data(), pos.m_h.data(), n, j.m_cubic, j.m_outV[c] + j.m_cColBegin, nullptr,
              j.m_path);
  }
}

// Chroma rows [begin, end) of the general (kProjective false) or projective path: the positions
// of each block's four luminance pixels, stepped from its top-left one, and of its chroma
// sample from their sum; then the two luminance rows and the chroma row are sampled, and a
// chroma sample outside its band clears its block's mask.
template <bool kProjective>
void BlockRows(const Job& j, long begin, long end) {
  const FixedMap& m = j.m_map;
  const long blocks = j.m_cColEnd - j.m_cColBegin;
  if (blocks <= 0) return;
  RunPositions& top = Scratch(0);
  RunPositions& bottom = Scratch(1);
  RunPositions& chroma = Scratch(2);
  top.Size(2 * blocks);
  bottom.Size(2 * blocks);
  chroma.Size(blocks);
  thread_local std::vector<unsigned char> t_valid;
  if (t_valid.size() < static_cast<size_t>(blocks)) t_valid.resize(static_cast<size_t>(blocks));
  const long h0 = 2 * j.m_cColBegin;
  for (long c = begin; c < end; ++c) {
    const long v = 2 * c;
    const int64_t dv = 2 * int64_t{v} - m.m_cV;
    for (long b = 0; b < blocks; ++b) {
      const int64_t dh = 2 * (h0 + 2 * b) - m.m_cH;
      const int64_t PV = m.m_a00 * dv + m.m_a01 * dh + 2 * m.m_a02;
      const int64_t PH = m.m_a10 * dv + m.m_a11 * dh + 2 * m.m_a12;
      const int64_t W = m.m_a20 * dv + m.m_a21 * dh + kTwiceOne;
      int64_t sumV = 0, sumH = 0;
      for (int a = 0; a < 2; ++a) {
        RunPositions& row = a == 0 ? top : bottom;
        for (int e = 0; e < 2; ++e) {
          const int64_t pV = PV + 2 * (a * m.m_a00 + e * m.m_a01);
          const int64_t pH = PH + 2 * (a * m.m_a10 + e * m.m_a11);
          int64_t pv, ph;
          if constexpr (kProjective) {
            const int64_t d = (W + 2 * (a * m.m_a20 + e * m.m_a21)) / 256;
            if (d == 0) {
              pv = ph = kVanishedPosition;
            } else {
              pv = pV / d + 128 * m.m_mV;
              ph = pH / d + 128 * m.m_mH;
            }
          } else {
            pv = RS(pV, 12);
            ph = RS(pH, 12);
          }
          row.m_v[2 * b + e] = pv;
          row.m_h[2 * b + e] = ph;
          sumV += pv;
          sumH += ph;
        }
      }
      chroma.m_v[b] = sumV / 8 - kQuarterChroma;
      chroma.m_h[b] = sumH / 8 - kQuarterChroma;
    }
    for (int a = 0; a < 2; ++a) {
      const RunPositions& row = a == 0 ? top : bottom;
      SampleRun(j.m_y, row.m_v.data(), row.m_h.data(), 2 * blocks, j.m_cubic, j.m_outY[v + a] + h0,
                j.m_mask ? j.m_mask[v + a] + h0 : nullptr, j.m_path);
    }
    unsigned char* valid = t_valid.data();
    SampleRun(j.m_u, chroma.m_v.data(), chroma.m_h.data(), blocks, j.m_cubic, j.m_outU[c] + j.m_cColBegin,
              valid, j.m_path);
    SampleRun(j.m_v, chroma.m_v.data(), chroma.m_h.data(), blocks, j.m_cubic, j.m_outV[c] + j.m_cColBegin,
              nullptr, j.m_path);
    if (!j.m_mask) continue;
    for (long b = 0; b < blocks; ++b) {
      if (valid[b]) continue;
      j.m_mask[v][h0 + 2 * b] = j.m_mask[v][h0 + 2 * b + 1] = 0;
      j.m_mask[v + 1][h0 + 2 * b] = j.m_mask[v + 1][h0 + 2 * b + 1] = 0;
    }
  }
}

void Run(const Job& j) {
  const long width = std::max(1L, j.m_colEnd - j.m_colBegin);
  if (j.m_map.m_kind == FixedMap::Kind::Translation) {
    ParallelRowsIfWorth(j.m_rowEnd - j.m_rowBegin, kMinChunkRows, width * kWorkPerPixel,
                        [&](long b, long e) { TranslationRows(j, j.m_rowBegin + b, j.m_rowBegin + e); });
    ParallelRowsIfWorth(
        j.m_cRowEnd - j.m_cRowBegin, kMinChunkRows, width * kWorkPerPixel,
        [&](long b, long e) { TranslationChromaRows(j, j.m_cRowBegin + b, j.m_cRowBegin + e); });
    return;
  }
  const bool projective = j.m_map.m_kind == FixedMap::Kind::Projective;
  ParallelRowsIfWorth(j.m_cRowEnd - j.m_cRowBegin, kMinChunkRows, 3 * width * kWorkPerPixel,
                      [&](long b, long e) {
                        if (projective)
                          BlockRows<true>(j, j.m_cRowBegin + b, j.m_cRowBegin + e);
                        else
                          BlockRows<false>(j, j.m_cRowBegin + b, j.m_cRowBegin + e);
                      });
}

Plane PlaneOf(const iImageUC& p, long top, long bot, long lft, long rgt) {
  Plane P;
  P.m_base = p.Data();
  P.m_stride = p.Getnh();
  P.m_size = static_cast<int64_t>(p.Size());
  P.m_top = top;
  P.m_bot = bot;
  P.m_lft = lft;
  P.m_rgt = rgt;
  return P;
}

}  // namespace

void yuvfixed::SampleRun(const Plane& P, const int64_t* pv, const int64_t* ph, long n, bool cubic,
                         unsigned char* out, unsigned char* valid, KernelPath path) {
  if (path >= KernelPath::AVX2 && ProcessorKernelPath() >= KernelPath::AVX2) {
    SampleRunAVX2(P, pv, ph, n, cubic, out, valid);
    return;
  }
  for (long i = 0; i < n; ++i) {
    const unsigned char s = Sample(P, pv[i], ph[i], cubic, out[i]);
    if (valid) valid[i] = s;
  }
}

void iYUV420UC::WarpBorderFixed(iImageUC& S, const iYUV420UC& source, const iGlobalTrafo& T, long upper,
                                long lower, long left, long right, bool cubic) {
  const long nv = source.Getnv();
  const long nh = source.Getnh();
  // Both warps report under this one place.
  const char* where = "iYUV420UC::MoveBackGlobal*";
  realwarps::CheckBorderWarp(where, nv, nh, upper, lower, left, right);
  if (nv > kMaxSide || nh > kMaxSide)
    ErrExit(where, "(nv,nh)=(%ld,%ld) may not be larger than %ld", nv, nh, kMaxSide);
  if (T.isIdentity(kTol)) {
    if (&source != this) *this = source;
    S.Resize(nv, nh);
    S = static_cast<unsigned char>(1);
    return;
  }
  // A source that is this image is read from a copy: the output is cleared first.
  iYUV420UC copy;
  const iYUV420UC& src = &source == this ? (copy = source) : source;
  ResizeAndClear(nv, nh);
  S.Resize(nv, nh);

  const long endV = nv - lower, endH = nh - right;
  const long cTop = upper / 2, cEndV = (endV + 1) / 2, cLeft = left / 2, cEndH = (endH + 1) / 2;
  const long cLower = lower / 2, cRight = right / 2;
  Job j;
  j.m_y = PlaneOf(*src.Y, upper, endV, left, endH);
  j.m_u = PlaneOf(*src.U, cTop, cEndV, cLeft, cEndH);
  j.m_v = PlaneOf(*src.V, cTop, cEndV, cLeft, cEndH);
  j.m_outY = Y->Rows();
  j.m_outU = U->Rows();
  j.m_outV = V->Rows();
  j.m_mask = S.Rows();
  j.m_rowBegin = upper;
  j.m_rowEnd = endV;
  j.m_colBegin = left;
  j.m_colEnd = endH;
  j.m_cRowBegin = cTop;
  j.m_cRowEnd = cEndV;
  j.m_cColBegin = cLeft;
  j.m_cColEnd = cEndH;
  FixedMap& m = j.m_map;
  m.m_mV = m.m_cV = upper + endV - 1;
  m.m_mH = m.m_cH = left + endH - 1;
  const auto e = [&](long r, long c) { return static_cast<double>(T.GetElement(r, c)); };
  if (T.isTranslation(kTol)) {
    m.m_kind = FixedMap::Kind::Translation;
    j.m_tv = FixTerm(e(0, 2));
    j.m_th = FixTerm(e(1, 2));
    j.m_tvc = j.m_tv / 2;
    j.m_thc = j.m_th / 2;
  } else {
    m.m_a00 = FixElement(e(0, 0));
    m.m_a01 = FixElement(e(0, 1));
    m.m_a10 = FixElement(e(1, 0));
    m.m_a11 = FixElement(e(1, 1));
    if (T.GetType() == 2) {
      m.m_kind = FixedMap::Kind::Projective;
      m.m_a20 = FixElement(e(2, 0));
      m.m_a21 = FixElement(e(2, 1));
      m.m_a02 = FixTerm(e(0, 2));
      m.m_a12 = FixTerm(e(1, 2));
    } else {
      // The centre joins the translation before the conversion (exact in double).
      m.m_kind = FixedMap::Kind::General;
      m.m_a02 = FixTerm(e(0, 2) + static_cast<double>(m.m_mV) / 2);
      m.m_a12 = FixTerm(e(1, 2) + static_cast<double>(m.m_mH) / 2);
    }
  }
  j.m_cubic = cubic;
  j.m_path = ActiveKernelPath();
  Run(j);

  // The strips keep the source's pixels, valid; strips without rows or columns are skipped.
  const auto strip = [&](long v, long h, long rows, long cols, long cv, long ch, long cRows, long cCols) {
    if (rows <= 0 || cols <= 0) return;
    Y->CopyBlock(*src.Y, v, h, rows, cols);
    if (cRows > 0 && cCols > 0) {
      U->CopyBlock(*src.U, cv, ch, cRows, cCols);
      V->CopyBlock(*src.V, cv, ch, cRows, cCols);
    }
    S.SetSubField(v, h, rows, cols, 1);
  };
  const long cnh = nh / 2;
  if (upper > 0) strip(0, 0, upper, nh, 0, 0, cTop, cnh);
  if (lower > 0) strip(endV, 0, nv - endV, nh, cEndV, 0, cLower, cnh);
  if (left > 0) strip(upper, 0, endV - upper, left, cTop, 0, cEndV - cTop, cLeft);
  if (right > 0) strip(upper, endH, endV - upper, nh - endH, cTop, cEndH, cEndV - cTop, cRight);
}

void iYUV420UC::MoveBackGlobalBorder(iImageUC& S, const iYUV420UC* src, const iGlobalTrafo& T, long upper,
                                     long lower, long left, long right) {
  WarpBorderFixed(S, *src, T, upper, lower, left, right, false);
}

void iYUV420UC::MoveBackGlobalBorderCubic(iImageUC& S, const iYUV420UC* src, const iGlobalTrafo& T,
                                          long upper, long lower, long left, long right) {
  WarpBorderFixed(S, *src, T, upper, lower, left, right, true);
}

void iYUV420UC::MoveBackGlobal(const iYUV420UC* source, const iGlobalTrafoHW& T, long nv, long nh, long offV,
                               long offH) {
  const char* where = "iYUV420UC::MoveBackGlobal";
  if (source->Getnv() == 0 || source->Getnh() == 0) ErrExit(where, "Image with size zero not allowed");
  if (nv < 0 || nh < 0) ErrExit(where, "Output (%ld,%ld) image size must be >= 0", nv, nh);
  if (nv % 2 != 0 || nh % 2 != 0) ErrExit(where, "Output (%ld,%ld) image size must even", nv, nh);
  iYUV420UC copy;
  const iYUV420UC& src = source == this ? (copy = *source) : *source;
  Resize(nv, nh);

  // Elements brought to 19 fraction bits from the matrix's own.
  const int bits = T.GetFracBits();
  const auto e = [&](long r, long c) {
    const int64_t x = T.GetElement(r, c);
    return bits <= kElementBits ? x * (int64_t{1} << (kElementBits - bits))
                                : x / (int64_t{1} << (bits - kElementBits));
  };
  const auto clampElement = [](int64_t x) { return std::max(-kElementLimit, std::min(kElementLimit, x)); };
  offV = ClampOffset(offV);
  offH = ClampOffset(offH);
  Job j;
  const long snv = src.Getnv(), snh = src.Getnh();
  j.m_y = PlaneOf(*src.Y, 0, snv, 0, snh);
  j.m_u = PlaneOf(*src.U, 0, snv / 2, 0, snh / 2);
  j.m_v = PlaneOf(*src.V, 0, snv / 2, 0, snh / 2);
  j.m_outY = Y->Rows();
  j.m_outU = U->Rows();
  j.m_outV = V->Rows();
  j.m_mask = nullptr;
  j.m_rowBegin = 0;
  j.m_rowEnd = nv;
  j.m_colBegin = 0;
  j.m_colEnd = nh;
  j.m_cRowBegin = 0;
  j.m_cRowEnd = nv / 2;
  j.m_cColBegin = 0;
  j.m_cColEnd = nh / 2;
  FixedMap& m = j.m_map;
  if (T.isTranslation()) {
    m.m_kind = FixedMap::Kind::Translation;
    const int64_t baseV = int64_t{offV} * (int64_t{1} << kElementBits) + e(0, 2);
    const int64_t baseH = int64_t{offH} * (int64_t{1} << kElementBits) + e(1, 2);
    j.m_tv = baseV;
    j.m_th = baseH;
    j.m_tvc = baseV / 2;
    j.m_thc = baseH / 2;
  } else {
    m.m_a00 = clampElement(e(0, 0));
    m.m_a01 = clampElement(e(0, 1));
    m.m_a10 = clampElement(e(1, 0));
    m.m_a11 = clampElement(e(1, 1));
    // Distances from the centre of the output window; that centre in the source, doubled.
    m.m_cV = int64_t{nv} - 1;
    m.m_cH = int64_t{nh} - 1;
    m.m_mV = m.m_cV + 2 * int64_t{offV};
    m.m_mH = m.m_cH + 2 * int64_t{offH};
    m.m_a02 = e(0, 2);
    m.m_a12 = e(1, 2);
    if (T.GetType() == 2) {
      m.m_kind = FixedMap::Kind::Projective;
      m.m_a20 = clampElement(e(2, 0));
      m.m_a21 = clampElement(e(2, 1));
    } else {
      m.m_kind = FixedMap::Kind::General;
      m.m_a02 += m.m_mV * (int64_t{1} << (kElementBits - 1));
      m.m_a12 += m.m_mH * (int64_t{1} << (kElementBits - 1));
    }
  }
  j.m_path = ActiveKernelPath();
  Run(j);
}

void iYUV420UC::MoveBackGlobalBorder(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                     long lower, long left, long right) {
  const iYUV420UC* src = iImageAs<iYUV420UC>(pImage);
  if (!src) ErrExit("iYUV420UC::MoveBackGlobalBorder", "pImage must point to an iYUV420UC object");
  MoveBackGlobalBorder(S, src, T, upper, lower, left, right);
}

void iYUV420UC::MoveBackGlobalBorderCubic(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T,
                                          long upper, long lower, long left, long right) {
  const iYUV420UC* src = iImageAs<iYUV420UC>(pImage);
  if (!src) ErrExit("iYUV420UC::MoveBackGlobalBorderCubic", "pImage must point to an iYUV420UC object");
  MoveBackGlobalBorderCubic(S, src, T, upper, lower, left, right);
}

void iYUV420UC::MoveBackGlobal(const iImage* pImage, const iGlobalTrafo& T, long nv, long nh, long offV,
                               long offH) {
  const iYUV420UC* src = iImageAs<iYUV420UC>(pImage);
  if (!src) ErrExit("iYUV420UC::MoveBackGlobal", "pImage must point to an iYUV420UC object");
  iGlobalTrafoHW fixed(0);
  fixed.SetFromTrafo(T);
  MoveBackGlobal(src, fixed, nv, nh, offV, offH);
}

// Combination of two splatted packed colour images by their fraction arrays: the pixel passes
// first, then the hole filling, then iXRGB's member, which checks its arguments and picks the
// pass.

#include "XrgbCombine.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "CpuFeatures.h"
#include "ErrExit.h"
#include "HoleFilling.h"
#include "Parallel.h"
#include "RealCombine.h"
#include "iImageI.h"
#include "iImgArrI.h"
#include "iXRGB.h"

namespace xrgbcombine {
namespace {

/// Fewest rows per thread chunk.
constexpr long kMinRowsPerChunk = 16;
/// Sample operations per pixel, for the threads' size test.
constexpr long kWorkPerPixel = 24;
/// Thresholds of a weight of 0: no fraction reaches them.
constexpr uint64_t kNoThresholdPortable = 1073741824;
// No fraction can pass either constant: a weight read as unsigned is at most 4294967295, so (w +
// 8) >> 4 is at most 268435456. The test is fraction > threshold, so even that maximum fails
// against this packed constant, and the portable one is larger still.
constexpr uint64_t kNoThresholdPacked = 268435456;

// Maps k = 0, 1, 2 to B, G, R, and any other k to X. This read version widens the word to int64,
// so differences such as other minus out can go negative without wrapping.
inline int64_t Word(const XRGBPixel& p, int k) {
  return k == 0 ? p.B : k == 1 ? p.G : k == 2 ? p.R : p.X;
}
inline uint16_t& Word(XRGBPixel& p, int k) {
  return k == 0 ? p.B : k == 1 ? p.G : k == 2 ? p.R : p.X;
}

// The weight sum read as unsigned.
inline uint64_t Unsigned(int32_t w) {
  // Reinterprets the int32 bit pattern: -1 becomes 4294967295, not a negative weight.
  return static_cast<uint32_t>(w);
}

// T: the largest deviation a channel sum s could have.
inline int64_t Range(int64_t s) {
  // Example: s = 100 gives 665 and s = 500 gives 500. The larger of s and 765 - s is returned.
  return s > 382 ? s : 765 - s;
}

// Runs pass(first, last) over pixel ranges of whole rows and sums the counts it returns.
template <class PixelRange>
size_t CountRows(const Pass& p, PixelRange pass) {
  std::atomic<size_t> total{0};
  // Each chunk gets the pixel indices begin * cols up to end * cols, so a pass always sees whole
  // rows. The work estimate is cols times kWorkPerPixel per row.
  ParallelRowsIfWorth(p.m_rows, kMinRowsPerChunk, p.m_cols * kWorkPerPixel, [&](long begin, long end) {
    total.fetch_add(pass(static_cast<size_t>(begin) * p.m_cols, static_cast<size_t>(end) * p.m_cols),
                    std::memory_order_relaxed);
  });
  return total.load();
}

// ---- The packed rule's 16-bit word arithmetic ----

inline uint16_t MulLow(uint32_t a, uint32_t b) {
  // Keeps only the low 16 bits of the product, as the packed 16-bit multiply does: 300 * 300 =
  // 90000 becomes 24464.
  return static_cast<uint16_t>(a * b);
}
inline uint16_t AddUnsignedSaturate(uint32_t a, uint32_t b) {
  // Unsigned saturating add, capped at 65535, matching the SSE2 twin's _mm_adds_epu16.
  return static_cast<uint16_t>(std::min(a + b, 65535u));
}
inline int16_t AddSignedSaturate(int32_t a, int32_t b) {
  // Signed saturating add into -32768..32767, matching _mm_adds_epi16.
  return static_cast<int16_t>(std::clamp(a + b, -32768, 32767));
}

// The decision of a pixel of the packed rule where both are valid, from the normalised base
// words n and the differences (1/16 level): the far weight w, and whether to count and keep.
struct PackedDecision {
  // The far side's weight on a 0..256 scale; 128 means an even blend.
  int64_t m_w;
  bool m_counted;
  bool m_keep;
};

inline PackedDecision DecidePacked(const int16_t n[4], const int16_t diff[4], uint64_t fb, uint64_t ro,
                                   const Params& p) {
  // Sums the B, G and R differences, saturating after each add as the packed adds do. X's
  // difference is left out.
  const int16_t sum = AddSignedSaturate(AddSignedSaturate(diff[0], diff[1]), diff[2]);
  // -32768 has no positive 16-bit counterpart, so its magnitude becomes 32767.
  const int32_t magnitude = sum == -32768 ? 32767 : std::abs(static_cast<int32_t>(sum));
  // The magnitude in sixteenths of a level is capped at 2047 and turned into 256ths. Example:
  // |sum| = 40 (2.5 levels) gives D = 640, and later (640 + 128) >> 8 = 3.
  const int64_t D = std::min(magnitude, 2047) * 16;
  PackedDecision d;
  // m_wOther is nonzero here: with a weight of 0 its threshold cannot be passed, so otherValid
  // would be false. Example: wBase = wOther = 128, fb = 16, ro = 4095 gives a denominator of 2 *
  // 64 + 128 = 256, so w = 128.
  d.m_w = (256 * p.m_wOther) /
          static_cast<int64_t>(((static_cast<uint64_t>(p.m_wBase) * fb + 512) >> 10) * ((ro + 32) >> 6) +
                               static_cast<uint64_t>(p.m_wOther));
  // Rounded level difference times the nearer of w and 256 - w. Example: D = 640, w = 128 gives 3
  // * 128 = 384.
  const int64_t e = ((D + 128) >> 8) * (d.m_w <= 128 ? d.m_w : 256 - d.m_w);
  const int64_t T = Range(static_cast<int64_t>(n[0]) + n[1] + n[2]);
  // A pixel counts when e exceeds the normalised base sum's Range times d2. It keeps the base
  // alone when e exceeds d1.
  d.m_counted = e > T * p.m_d2;
  d.m_keep = e > p.m_d1;
  return d;
}

// Packed pixel, scalar twin. Returns whether it counted; sets the mask.
inline bool PackedPixelScalar(const Pass& pass, const Params& p, uint64_t tb, uint64_t to, size_t i) {
  // Rounds each weight to sixteenths: 256 becomes (256 + 8) >> 4 = 16. The comparisons are strict,
  // so a fraction equal to its threshold is invalid.
  const uint64_t fb = (Unsigned(pass.m_baseWeights[i]) + 8) >> 4;
  const uint64_t fo = (Unsigned(pass.m_otherWeights[i]) + 8) >> 4;
  const bool baseValid = fb > tb;
  const bool otherValid = fo > to;
  if (!baseValid && !otherValid) {
    // Mask 0 marks a hole for FillHoles; mask 1 marks a pixel that got a value.
    pass.m_mask[i] = 0;
    return false;
  }
  pass.m_mask[i] = 1;
  XRGBPixel& out = pass.m_out[i];
  // Copied before out is written, because base and out are the same pixel.
  const XRGBPixel base = out;
  const XRGBPixel& other = pass.m_other[i];
  // A reciprocal is used only for a valid side. Example: fb = 16 gives 4095.
  const uint32_t rb = baseValid ? static_cast<uint32_t>(65535 / fb) : 0;
  const uint32_t ro = otherValid ? static_cast<uint32_t>(65535 / fo) : 0;
  if (!baseValid) {
    for (int k = 0; k < 4; ++k)
      Word(out, k) = AddUnsignedSaturate(MulLow(static_cast<uint32_t>(Word(other, k)), ro), 128) >> 8;
    return false;
  }
  int16_t n[4];
  // Normalises all four words of the base, X included, rounding to whole levels.
  for (int k = 0; k < 4; ++k)
    n[k] =
        static_cast<int16_t>(AddUnsignedSaturate(MulLow(static_cast<uint32_t>(Word(base, k)), rb), 128) >> 8);
  if (!otherValid) {
    for (int k = 0; k < 4; ++k) Word(out, k) = static_cast<uint16_t>(n[k]);
    return false;
  }
  int16_t diff[4];
  for (int k = 0; k < 4; ++k) {
    // Both products are shifted to sixteenths of a level before subtracting. The 16-bit wrap read
    // back as signed gives the same lanes as _mm_sub_epi16.
    const uint16_t o = MulLow(static_cast<uint32_t>(Word(other, k)), ro) >> 4;
    const uint16_t b = MulLow(static_cast<uint32_t>(Word(base, k)), rb) >> 4;
    diff[k] = static_cast<int16_t>(static_cast<uint16_t>(o - b));
  }
  const PackedDecision d = DecidePacked(n, diff, fb, ro, p);
  if (d.m_keep) {
    for (int k = 0; k < 4; ++k) Word(out, k) = static_cast<uint16_t>(n[k]);
  } else {
    // Half the weight, rounded: w = 128 gives 64.
    const int16_t half = static_cast<int16_t>((d.m_w + 1) >> 1);
    for (int k = 0; k < 4; ++k) {
      // Rounds the difference to whole levels with an arithmetic shift. The low 16-bit product
      // then stands for step * w / 2.
      const int16_t step = static_cast<int16_t>(AddSignedSaturate(diff[k], 8) >> 4);
      const int16_t product =
          static_cast<int16_t>(MulLow(static_cast<uint16_t>(step), static_cast<uint16_t>(half)));
      // (128 n + product + 64) >> 7 gives about n + step * w / 256. Example: n = 100, step = 4, w
      // = 128 gives 13120 >> 7 = 102.
      const int16_t total = AddSignedSaturate(AddSignedSaturate(128 * n[k], product), 64);
      Word(out, k) = static_cast<uint16_t>(static_cast<int16_t>(total >> 7));
    }
  }
  return d.m_counted;
}

// Packed pixel on SSE2: the same words, four at a time.
inline bool PackedPixelSSE2(const Pass& pass, const Params& p, uint64_t tb, uint64_t to, size_t i) {
  const uint64_t fb = (Unsigned(pass.m_baseWeights[i]) + 8) >> 4;
  const uint64_t fo = (Unsigned(pass.m_otherWeights[i]) + 8) >> 4;
  const bool baseValid = fb > tb;
  const bool otherValid = fo > to;
  if (!baseValid && !otherValid) {
    pass.m_mask[i] = 0;
    return false;
  }
  pass.m_mask[i] = 1;
  // Each pixel is 64 bits, so loadl and storel read and write just its four words.
  __m128i* out = reinterpret_cast<__m128i*>(pass.m_out + i);
  const __m128i base = _mm_loadl_epi64(out);
  const __m128i other = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pass.m_other + i));
  const __m128i round = _mm_set1_epi16(128);
  // Reciprocals above 32767 become negative shorts. The low 16 bits of _mm_mullo_epi16 are
  // unchanged, so the result still matches MulLow.
  const __m128i rb = _mm_set1_epi16(static_cast<short>(baseValid ? 65535 / fb : 0));
  const __m128i ro = _mm_set1_epi16(static_cast<short>(otherValid ? 65535 / fo : 0));
  // Both products are made once and reused for n and for the differences; the scalar twin
  // recomputes them.
  const __m128i baseScaled = _mm_mullo_epi16(base, rb);
  const __m128i otherScaled = _mm_mullo_epi16(other, ro);
  if (!baseValid) {
    _mm_storel_epi64(out, _mm_srli_epi16(_mm_adds_epu16(otherScaled, round), 8));
    return false;
  }
  const __m128i n = _mm_srli_epi16(_mm_adds_epu16(baseScaled, round), 8);
  if (!otherValid) {
    _mm_storel_epi64(out, n);
    return false;
  }
  const __m128i diff = _mm_sub_epi16(_mm_srli_epi16(otherScaled, 4), _mm_srli_epi16(baseScaled, 4));
  // The lanes are spilled so that DecidePacked reads the same words as the scalar twin.
  alignas(16) int16_t nw[8], dw[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(nw), n);
  _mm_store_si128(reinterpret_cast<__m128i*>(dw), diff);
  // otherValid holds here, so 65535 / fo is the same ro the scalar twin passes.
  const PackedDecision d = DecidePacked(nw, dw, fb, 65535 / fo, p);
  if (d.m_keep) {
    _mm_storel_epi64(out, n);
  } else {
    // _mm_srai_epi16 is the arithmetic shift that matches the scalar int16 >> 4.
    const __m128i step = _mm_srai_epi16(_mm_adds_epi16(diff, _mm_set1_epi16(8)), 4);
    const __m128i product = _mm_mullo_epi16(step, _mm_set1_epi16(static_cast<short>((d.m_w + 1) >> 1)));
    const __m128i total = _mm_adds_epi16(_mm_adds_epi16(_mm_slli_epi16(n, 7), product), _mm_set1_epi16(64));
    _mm_storel_epi64(out, _mm_srai_epi16(total, 7));
  }
  return d.m_counted;
}

// The weight threshold (256 t) / w, or noThreshold for a weight of 0.
inline uint64_t Threshold(int64_t t, int64_t w, uint64_t noThreshold) {
  // Example: t = 64 and w = 128 give a fraction threshold of 128, so a side with a smaller weight
  // needs a larger fraction.
  return w == 0 ? noThreshold : static_cast<uint64_t>((256 * t) / w);
}

}  // namespace

size_t PassNormalised(const Pass& pass, const Params& p) {
  return CountRows(pass, [&](size_t first, size_t last) {
    size_t counted = 0;
    for (size_t i = first; i < last; ++i) {
      // The weight is folded into the fraction here, so both sides are compared with m_t itself.
      // Example: wBase 128 and weight 512 give ((65536 + 128) >> 8 + 8) >> 4 = 16.
      const uint64_t fb =
          (((static_cast<uint64_t>(p.m_wBase) * Unsigned(pass.m_baseWeights[i]) + 128) >> 8) + 8) >> 4;
      const uint64_t fo =
          (((static_cast<uint64_t>(p.m_wOther) * Unsigned(pass.m_otherWeights[i]) + 128) >> 8) + 8) >> 4;
      const bool baseValid = fb > static_cast<uint64_t>(p.m_t);
      const bool otherValid = fo > static_cast<uint64_t>(p.m_t);
      pass.m_mask[i] = baseValid || otherValid ? 1 : 0;
      XRGBPixel& out = pass.m_out[i];
      const XRGBPixel& other = pass.m_other[i];
      // Out already holds the base copy. Whether the pixel is a hole was set in the mask above.
      if (!otherValid) continue;  // the base stays, or a hole
      if (!baseValid) {
        // X is not copied and keeps the base's word.
        out.B = other.B;
        out.G = other.G;
        out.R = other.R;
        continue;
      }
      int64_t d[3];
      for (int k = 0; k < 3; ++k) d[k] = Word(other, k) - Word(out, k);
      const int64_t D = std::llabs(d[0] + d[1] + d[2]);
      // fo > m_t >= 0 here, so the divisor is at least 1. Example: fo = 16, fb = 48 gives w = 64.
      const int64_t w = static_cast<int64_t>((256 * fo) / (fo + fb));
      const int64_t e = D * (w >= 128 ? 256 - w : w);
      // Counting comes before the keep test, so a pixel that keeps its base can still count.
      if (e > Range(Word(out, 0) + Word(out, 1) + Word(out, 2)) * p.m_d2) ++counted;
      if (e > p.m_d1) continue;
      // Division truncates toward zero: w = 64, d = 10 adds 2.
      for (int k = 0; k < 3; ++k) Word(out, k) = static_cast<uint16_t>(Word(out, k) + (w * d[k]) / 256);
    }
    return counted;
  });
}

size_t PassPortable(const Pass& pass, const Params& p) {
  const uint64_t tb = Threshold(p.m_t, p.m_wBase, kNoThresholdPortable);
  const uint64_t to = Threshold(p.m_t, p.m_wOther, kNoThresholdPortable);
  // Clamps only from above, at 255.
  const auto capped = [](int64_t x) { return static_cast<uint16_t>(std::min<int64_t>(255, x)); };
  return CountRows(pass, [&](size_t first, size_t last) {
    size_t counted = 0;
    for (size_t i = first; i < last; ++i) {
      const uint64_t fb = (Unsigned(pass.m_baseWeights[i]) + 8) >> 4;
      const uint64_t fo = (Unsigned(pass.m_otherWeights[i]) + 8) >> 4;
      const bool baseValid = fb > tb;
      const bool otherValid = fo > to;
      pass.m_mask[i] = baseValid || otherValid ? 1 : 0;
      XRGBPixel& out = pass.m_out[i];
      const XRGBPixel& other = pass.m_other[i];
      if (!baseValid) {
        if (!otherValid) continue;  // a hole
        // Example: fo = 16 gives ro = 4096, so out = word * 16, rounded and capped at 255.
        const int64_t ro = static_cast<int64_t>(65536 / fo);
        for (int k = 0; k < 3; ++k) Word(out, k) = capped((Word(other, k) * ro + 128) >> 8);
        continue;
      }
      const int64_t rb = static_cast<int64_t>(65536 / fb);
      int64_t n[3];
      for (int k = 0; k < 3; ++k) n[k] = std::min<int64_t>(255, (Word(out, k) * rb + 128) >> 8);
      bool keep = true;
      int64_t d[3] = {0, 0, 0};
      int64_t w = 0;
      if (otherValid) {
        const int64_t ro = static_cast<int64_t>(65536 / fo);
        // Differences in 256ths of a level: the reweighted other minus 256 times the normalised
        // base.
        for (int k = 0; k < 3; ++k) d[k] = Word(other, k) * ro - 256 * n[k];
        const int64_t D = std::llabs(d[0] + d[1] + d[2]);
        // Example: fb = fo = 16 and wBase = wOther = 128 give 32 * 64 + 2048 = 4096, so w = 4096 *
        // 128 / 4096 = 128.
        w = (4096 * p.m_wOther) / static_cast<int64_t>(((fb * static_cast<uint64_t>(p.m_wBase) + 32) >> 6) *
                                                           ((static_cast<uint64_t>(ro) + 32) >> 6) +
                                                       16 * static_cast<uint64_t>(p.m_wOther));
        const int64_t e = ((D + 128) >> 8) * (w < 128 ? w : 256 - w);
        if (e > Range(n[0] + n[1] + n[2]) * p.m_d2) ++counted;
        // When the other side is invalid, keep stays true and the output is n.
        keep = e > p.m_d1;
      }
      for (int k = 0; k < 3; ++k)
        Word(out, k) = keep ? static_cast<uint16_t>(n[k]) : capped(n[k] + (w * (d[k] / 256)) / 256);
    }
    return counted;
  });
}

size_t XRGBCombineKernelMMX(const Pass& pass, const Params& p, KernelPath path) {
  const uint64_t tb = Threshold(p.m_t, p.m_wBase, kNoThresholdPacked);
  const uint64_t to = Threshold(p.m_t, p.m_wOther, kNoThresholdPacked);
  // The requested path is limited to what the processor supports. Any path other than Scalar runs
  // the SSE2 pixel; both give the same words.
  const bool packed = std::min(path, ProcessorKernelPath()) != KernelPath::Scalar;
  return CountRows(pass, [&](size_t first, size_t last) {
    size_t counted = 0;
    if (packed) {
      for (size_t i = first; i < last; ++i) counted += PackedPixelSSE2(pass, p, tb, to, i) ? 1 : 0;
    } else {
      for (size_t i = first; i < last; ++i) counted += PackedPixelScalar(pass, p, tb, to, i) ? 1 : 0;
    }
    return counted;
  });
}

namespace {

// Integer means of B, G and R over the valid neighbours of a hole.
struct PixelMeans {
  using Sum = std::array<int64_t, 3>;
  XRGBPixel* m_out;
  void Add(Sum& sum, size_t at) const {
    for (int k = 0; k < 3; ++k) sum[k] += Word(m_out[at], k);
  }
  void SetMean(size_t at, const Sum& sum, int count) const {
    // The mean uses the reciprocal 256 / count, truncated, then rounded. Example: count 3 gives q
    // = 85, and a sum of 300 gives (25500 + 128) >> 8 = 100.
    const int64_t q = 256 / count;
    for (int k = 0; k < 3; ++k) Word(m_out[at], k) = static_cast<uint16_t>((sum[k] * q + 128) >> 8);
  }
};

}  // namespace

void FillHoles(const Pass& pass) {
  // The mask picks the holes. PixelMeans writes neighbour means straight into the output, and the
  // name is passed for holefilling::Fill's messages.
  holefilling::Fill(pass.m_rows, pass.m_cols, pass.m_mask, PixelMeans{pass.m_out}, "XRGBCombineKernel");
}

}  // namespace xrgbcombine

// ==== iXRGB: combination by fraction arrays ====

namespace {

/// Integer parameters saturate here, far beyond any value they are compared with.
constexpr double kMaxParameter = 1099511627776.0;  // 2^40

// trunc(x scale + 0.5) of a non-negative x, saturated (classified in floating point first).
int64_t Scaled(RealDat x, double scale) {
  // Rounds half up for non-negative x. Any result that is not below 2^40 becomes 2^40. Example:
  // alpha 0.3 gives trunc(77.3) = 77.
  const double r = std::trunc(static_cast<double>(x) * scale + 0.5);
  if (!(r < kMaxParameter)) return static_cast<int64_t>(kMaxParameter);
  return static_cast<int64_t>(r);
}

}  // namespace

bool iXRGB::Combine(const iImage* pI1, const iImgArr* pFrac1, const iImage* pI2, const iImgArr* pFrac2,
                    RealDat FracTolerance, bool normalised, RealDat alpha, RealDat diffTol1, RealDat diffTol2,
                    RealDat maxMeanDiff) {
  const char* where = "iXRGB::Combine";
  const iXRGB* I1 = iImageAs<iXRGB>(pI1);
  const iXRGB* I2 = iImageAs<iXRGB>(pI2);
  if (!I1 || !I2) ErrExit(where, "pI1 and pI2 must point to iXRGB objects");
  const iImgArrI* A1 = dynamic_cast<const iImgArrI*>(pFrac1);
  const iImgArrI* A2 = dynamic_cast<const iImgArrI*>(pFrac2);
  if (!A1 || !A2) ErrExit(where, "pFrac1 and pFrac2 must point to iImgArrI objects");
  const long rows = pI1->Getnv();
  const long cols = pI1->Getnh();
  if (pI2->Getnv() != rows || pI2->Getnh() != cols)
    ErrExit(where, "Size of input images differ: Image 1: (nv, nh)=(%ld, %ld), Image 2: (nv, nh)=(%ld, %ld)",
            rows, cols, pI2->Getnv(), pI2->Getnh());
  if (A1->GetLength() != 1 || A2->GetLength() != 1)
    ErrExit(where, "Fraction arrays must have length 1, but have %ld and %ld", A1->GetLength(),
            A2->GetLength());
  const iImageI& F1 = *(*A1)(0);
  const iImageI& F2 = *(*A2)(0);
  if (F1.Getnv() != rows || F1.Getnh() != cols)
    ErrExit(where, "Size of Frac1(0) (%ld, %ld) does not match, size of images is (%ld, %ld)", F1.Getnv(),
            F1.Getnh(), rows, cols);
  if (F2.Getnv() != rows || F2.Getnh() != cols)
    ErrExit(where, "Size of Frac2(0) (%ld, %ld) does not match, size of images is (%ld, %ld)", F2.Getnv(),
            F2.Getnh(), rows, cols);
  // The negated tests also reject NaN.
  if (!(FracTolerance >= 0 && FracTolerance <= 1))
    ErrExit(where, "FracTolerance (%g) must be in [0; 1]", static_cast<double>(FracTolerance));
  if (!(alpha >= 0 && alpha <= 1)) ErrExit(where, "alpha (%g) must be in [0; 1]", static_cast<double>(alpha));
  if (!(diffTol1 >= 0)) ErrExit(where, "diffTol1 (%g) must be >= 0", static_cast<double>(diffTol1));
  if (!(diffTol2 >= 0)) ErrExit(where, "diffTol2 must (%g) be >= 0", static_cast<double>(diffTol2));
  if (!(maxMeanDiff >= 0)) ErrExit(where, "maxMeanDiff (%g) must be >= 0", static_cast<double>(maxMeanDiff));

  const int64_t a = Scaled(alpha, 256);
  xrgbcombine::Params p;
  p.m_t = Scaled(FracTolerance, 256);
  // d1 is scaled by 768 while d2 and the tolerance use 256.
  p.m_d1 = Scaled(diffTol1, 768);
  p.m_d2 = Scaled(diffTol2, 256);
  const int64_t m = Scaled(maxMeanDiff, 65536);
  // Swapping keeps the far weight at 128 or below and the base at 128 or above. Example: alpha
  // 0.75 gives a = 192, so wOther = 64 and wBase = 192.
  const bool swap = a > 128;
  const iXRGB& base = swap ? *I2 : *I1;
  const iXRGB& other = swap ? *I1 : *I2;
  p.m_wOther = swap ? 256 - a : a;
  p.m_wBase = 256 - p.m_wOther;
  const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  // The output becomes a copy of the base: an other picture that is this image is kept aside.
  std::vector<XRGBPixel> keep;
  // If the other image is this one, it is copied aside before Resize and SetEqual overwrite it. If
  // the base is this one, the output already holds it.
  if (&other == this && n > 0) keep.assign(other.Data(), other.Data() + n);
  // Empty images are resized and then return false.
  Resize(rows, cols);
  if (n == 0) return false;
  if (&base != this) SetEqual(base);

  xrgbcombine::Pass pass;
  pass.m_other = keep.empty() ? other.Data() : keep.data();
  pass.m_out = Data();
  pass.m_baseWeights = (swap ? F2 : F1).Data();
  pass.m_otherWeights = (swap ? F1 : F2).Data();
  pass.m_mask = realcombine::ScratchMask(n);
  pass.m_rows = rows;
  pass.m_cols = cols;
  size_t counted;
  // Normalised mode has its own pass. Otherwise the kMmx bit picks the packed rule over the
  // portable one, and the two rules give different results.
  if (normalised)
    counted = xrgbcombine::PassNormalised(pass, p);
  else if (CachedCpuFeatures() & cpufeature::kMmx)
    counted = xrgbcombine::XRGBCombineKernelMMX(pass, p, ActiveKernelPath());
  else
    counted = xrgbcombine::PassPortable(pass, p);
  using Wide = unsigned __int128;
  // Tests counted / n > m / 65536 without dividing, in 128 bits. Example: n = 1000, m = 655,
  // counted = 10 gives 655360 > 655000, so true.
  const bool flag = static_cast<Wide>(counted) * 65536 > static_cast<Wide>(n) * static_cast<Wide>(m);
  // Holes are filled only when the flag stays false; the flag is returned either way.
  if (!flag) xrgbcombine::FillHoles(pass);
  return flag;
}

/*
 * Forward-splats each source pixel of an XRGB picture along its motion vector into a destination
 * of accumulated channel sums and a parallel array of int32 weights, which Normalise then divides
 * back into channel values. Position turns a vector in 1/64 pixel plus the pixel's coordinates
 * into a whole target and a 12-bit fraction, and the fractions give bilinear weights over a 2x2
 * footprint, or over a 3x3 footprint when SplatBlocks moves a 2x2 source block by one vector. The
 * portable rules add wrapping shares of B, G, R, while the packed rules add saturating shares of
 * all four words, scalar or with SSE2, word for word alike. The walks hand splatbands::Run the
 * destination rows each source unit can reach, and every write stays inside the band rows [begin,
 * end) it is given. Sums and weights add onto what the arrays already hold, so Normalise comes
 * after all splats.
 */
#include "XrgbSplat.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "Parallel.h"
#include "SplatBands.h"

namespace xrgbsplat {
namespace {

/// Half a weight unit: the rounding of products of fractions.
constexpr int32_t kHalf = kOne / 2;
/// Positions: motion in 1/64 pixel, times 64 again gives 1/4096.
constexpr int64_t kMotionUnit = 64;
/// Sample operations per source pixel, for the threads' size test.
constexpr long kWorkPerPixel = 24;
/// Pixels per chunk of the normalisation.
constexpr long kNormaliseChunk = 4096;

// Position of coordinate c moved by q (1/64 pixel) in 1/4096 pixel: whole part and fraction.
// 64-bit, so no coordinate of any picture can overflow.
inline void Position(int16_t q, long c, int64_t& whole, int32_t& fraction) {
  // Example: q = -32 (half a pixel back) at c = 5 gives p = 288 x 64 = 18432, so whole = 4 and
  // fraction = 2048, half a pixel past 4.
  const int64_t p = (static_cast<int64_t>(q) + kMotionUnit * c) * kMotionUnit;
  whole = p >> kFractionBits;  // arithmetic: floor
  // whole is a floor, so the fraction always lies in [0, kOne), also for negative positions.
  fraction = static_cast<int32_t>(p - whole * kOne);
}

// True when a footprint of extent + 1 rows from y0 touches rows 0 .. n - 1.
inline bool Touches(int64_t y0, long n, int extent) {
  // The footprint covers y0 .. y0 + extent; it misses only when it ends above row 0 or starts
  // below the last row.
  return y0 >= -extent && y0 <= n - 1;
}

inline void AddWeight(int32_t& sum, int32_t g) {
  // Summed through uint32 so that a wrapping total never becomes signed overflow.
  sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(g));
}

inline uint16_t AddWrap(uint16_t a, int32_t b) {
  // The sum is kept modulo 65536; the portable rules never saturate.
  return static_cast<uint16_t>(a + b);
}

inline uint16_t AddSaturate(uint16_t a, uint16_t b) {
  const uint32_t s = static_cast<uint32_t>(a) + b;
  // Clamps at 65535 like _mm_adds_epu16, so the scalar and SSE2 packed paths give the same words.
  return static_cast<uint16_t>(s > 65535u ? 65535u : s);
}

// (g x word + 2048) >> 12: a weighted share of a channel.
inline int32_t Share(int32_t g, int32_t word) {
  // Example: g = 2048 (half weight), word = 200 gives (409600 + 2048) >> 12 = 100.
  return (g * word + kHalf) >> kFractionBits;
}

// Index of target (y, x) when it lies on rows [begin, end) and inside the columns.
inline bool Target(const Job& j, int64_t y, int64_t x, long begin, long end, size_t& at) {
  // Rows are tested only against the band, so rows outside the picture are excluded only when the
  // band lies inside it.
  if (y < begin || y >= end || x < 0 || x >= j.m_nh) return false;
  at = static_cast<size_t>(y) * static_cast<size_t>(j.m_nh) + static_cast<size_t>(x);
  return true;
}

// ---- Portable rule ----

inline void AddPortable(const Job& j, int64_t y, int64_t x, int32_t g, const XRGBPixel& s, long begin,
                        long end) {
  size_t at;
  // Weights at or below m_tolerance, zero and negative ones included, add nothing to either the
  // weight or the channels.
  if (!Target(j, y, x, begin, end, at) || !(g > j.m_tolerance)) return;
  AddWeight(j.m_weights[at], g);
  XRGBPixel& d = j.m_dst[at];
  d.B = AddWrap(d.B, Share(g, s.B));
  d.G = AddWrap(d.G, Share(g, s.G));
  d.R = AddWrap(d.R, Share(g, s.R));
}

void PixelPortable(const Job& j, const XRGBPixel& s, const int16_t* q, long r, long c, long begin, long end) {
  int64_t y0, x0;
  int32_t a, b;
  Position(q[0], r, y0, a);
  Position(q[1], c, x0, b);
  // Drops the pixel when its 2x2 footprint misses the picture or the band altogether; Target still
  // checks each corner.
  if (!Touches(y0, j.m_nv, 1) || !Touches(x0, j.m_nh, 1) || y0 + 1 < begin || y0 >= end) return;
  // Example: a = 2048, b = 1024 gives ab = 512 and corner weights 1536, 512, 1536, 512; the four
  // always sum to exactly kOne.
  const int32_t ab = (a * b + kHalf) >> kFractionBits;
  AddPortable(j, y0, x0, kOne - a - b + ab, s, begin, end);
  AddPortable(j, y0, x0 + 1, b - ab, s, begin, end);
  AddPortable(j, y0 + 1, x0, a - ab, s, begin, end);
  AddPortable(j, y0 + 1, x0 + 1, ab, s, begin, end);
}

// ---- Packed rule ----

inline void PackedWeights(int32_t a, int32_t b, int32_t g[4]) {
  // The product is truncated to a multiple of 16 rather than rounded as in the portable rule; a =
  // 2048, b = 1024 still gives 512. Weights run clockwise from top-left so g[0], g[1] are the top
  // pair and g[3], g[2] the bottom pair, each left to right.
  const int32_t ab = ((a * b) >> 16) * 16;
  g[0] = kOne - a - b + ab;  // (y0, x0)
  g[1] = b - ab;             // (y0, x0 + 1)
  g[2] = ab;                 // (y0 + 1, x0 + 1)
  g[3] = a - ab;             // (y0 + 1, x0)
}

inline void AddPackedScalar(const Job& j, int64_t y, int64_t x, int32_t g, const XRGBPixel& s, long begin,
                            long end) {
  size_t at;
  // Unlike AddPortable, the X word is added too and each add saturates.
  if (!Target(j, y, x, begin, end, at) || !(g > j.m_tolerance)) return;
  AddWeight(j.m_weights[at], g);
  XRGBPixel& d = j.m_dst[at];
  d.B = AddSaturate(d.B, PackedContribution(s.B, g));
  d.G = AddSaturate(d.G, PackedContribution(s.G, g));
  d.R = AddSaturate(d.R, PackedContribution(s.R, g));
  d.X = AddSaturate(d.X, PackedContribution(s.X, g));
}

void PixelPackedScalar(const Job& j, const XRGBPixel& s, const int16_t* q, long r, long c, long begin,
                       long end) {
  int64_t y0, x0;
  int32_t a, b;
  Position(q[0], r, y0, a);
  Position(q[1], c, x0, b);
  if (!Touches(y0, j.m_nv, 1) || !Touches(x0, j.m_nh, 1) || y0 + 1 < begin || y0 >= end) return;
  int32_t g[4];
  PackedWeights(a, b, g);
  AddPackedScalar(j, y0, x0, g[0], s, begin, end);
  AddPackedScalar(j, y0, x0 + 1, g[1], s, begin, end);
  AddPackedScalar(j, y0 + 1, x0 + 1, g[2], s, begin, end);
  AddPackedScalar(j, y0 + 1, x0, g[3], s, begin, end);
}

// Adds the contribution c (one pixel in the low 64 bits) at target (y, x) with weight g.
inline void AddPackedLane(const Job& j, int64_t y, int64_t x, int32_t g, __m128i c, long begin, long end) {
  size_t at;
  // A pixel is 64 bits, so the low half of c holds all four of its words.
  if (!Target(j, y, x, begin, end, at) || !(g > j.m_tolerance)) return;
  AddWeight(j.m_weights[at], g);
  __m128i* d = reinterpret_cast<__m128i*>(j.m_dst + at);
  _mm_storel_epi64(d, _mm_adds_epu16(_mm_loadl_epi64(d), c));
}

// Two targets side by side on row y from column x: one 128-bit add when both are taken.
inline void AddPackedPair(const Job& j, int64_t y, int64_t x, int32_t gLeft, int32_t gRight, __m128i c,
                          long begin, long end) {
  // The single 128-bit add needs both targets to pass every test; otherwise each side goes through
  // its own checks, so a pair on the right edge or with one weak weight writes only its valid
  // side.
  if (y >= begin && y < end && x >= 0 && x + 1 < j.m_nh && gLeft > j.m_tolerance && gRight > j.m_tolerance) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(j.m_nh) + static_cast<size_t>(x);
    AddWeight(j.m_weights[at], gLeft);
    AddWeight(j.m_weights[at + 1], gRight);
    __m128i* d = reinterpret_cast<__m128i*>(j.m_dst + at);
    _mm_storeu_si128(d, _mm_adds_epu16(_mm_loadu_si128(d), c));
    return;
  }
  AddPackedLane(j, y, x, gLeft, c, begin, end);
  // The right target's words sit in the high 64 bits and are moved down for the single-lane add.
  AddPackedLane(j, y, x + 1, gRight, _mm_srli_si128(c, 8), begin, end);
}

void PixelPackedSSE2(const Job& j, const XRGBPixel& s, const int16_t* q, long r, long c, long begin,
                     long end) {
  int64_t y0, x0;
  int32_t a, b;
  Position(q[0], r, y0, a);
  Position(q[1], c, x0, b);
  if (!Touches(y0, j.m_nv, 1) || !Touches(x0, j.m_nh, 1) || y0 + 1 < begin || y0 >= end) return;
  int32_t g[4];
  PackedWeights(a, b, g);
  const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&s));
  // Both 64-bit lanes hold the same pixel, each word shifted left 7 as in PackedContribution.
  const __m128i scaled = _mm_slli_epi16(_mm_unpacklo_epi64(px, px), 7);
  const __m128i four = _mm_set1_epi16(4);
  const auto weights = [](int32_t left, int32_t right) {
    return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(left)),
                              _mm_set1_epi16(static_cast<short>(right)));
  };
  // _mm_mulhi_epi16 keeps the high 16 bits of each signed product, then +4 saturating and a
  // logical >> 3, so each word equals PackedContribution(word, g); the low lane takes the left
  // weight, the high lane the right one.
  const __m128i top = _mm_srli_epi16(_mm_adds_epu16(_mm_mulhi_epi16(scaled, weights(g[0], g[1])), four), 3);
  const __m128i bottom =
      _mm_srli_epi16(_mm_adds_epu16(_mm_mulhi_epi16(scaled, weights(g[3], g[2])), four), 3);
  AddPackedPair(j, y0, x0, g[0], g[1], top, begin, end);
  AddPackedPair(j, y0 + 1, x0, g[3], g[2], bottom, begin, end);
}

// ---- Walks over the source on row bands ----

using PixelFn = void (*)(const Job&, const XRGBPixel&, const int16_t*, long, long, long, long);

// Rows a single-pixel footprint of row r moved by q can touch, widened into [lo, hi].
inline void Widen(const Job& j, int16_t q, long r, int extent, long& lo, long& hi) {
  int64_t y0;
  int32_t a;
  Position(q, r, y0, a);
  // Only the vertical motion matters here; a footprint off the picture leaves lo and hi alone, so
  // a row whose pixels all miss keeps the empty range lo = m_nv, hi = -1.
  if (!Touches(y0, j.m_nv, extent)) return;
  lo = std::min<long>(lo, static_cast<long>(y0));
  hi = std::max<long>(hi, static_cast<long>(y0) + extent);
}

void WalkSameSize(const Job& j, PixelFn pixel) {
  const long nh = j.m_srcNh;
  const auto reach = [&](long i, long& lo, long& hi) {
    lo = j.m_nv;
    hi = -1;
    // Each source row has its own row of vectors, two int16 per pixel with a stride of m_fieldNh
    // pixels; the even entry is the vertical motion.
    const int16_t* q = j.m_motion + 2 * i * j.m_fieldNh;
    for (long x = 0; x < nh; ++x) Widen(j, q[2 * x], i, 1, lo, hi);
  };
  const auto walk = [&](long i, long begin, long end) {
    const XRGBPixel* s = j.m_src + i * nh;
    const int16_t* q = j.m_motion + 2 * i * j.m_fieldNh;
    for (long x = 0; x < nh; ++x) pixel(j, s[x], q + 2 * x, i, x, begin, end);
  };
  // Source rows are the units: reach gives each row's destination rows, walk splats it into a
  // band, and nh x kWorkPerPixel estimates the work per row.
  splatbands::Run(j.m_nv, j.m_srcNv, nh * kWorkPerPixel, reach, walk);
}

// s00 + (f (s10 - s00)) / 4096 toward s10, truncated toward zero: a mix of two channel values.
inline int32_t Mix(int32_t toward, int32_t from, int32_t f) {
  // Example: Mix(100, 200, 1024) = 200 + (1024 x -100) / 4096 = 175; the division truncates toward
  // zero, so Mix(0, 10, 1000) = 10 - 2 = 8.
  return from + (f * (toward - from)) / kOne;
}

void BlockPortable(const Job& j, const XRGBPixel* s00, const int16_t* q, long r, long c, long begin,
                   long end) {
  int64_t y0, x0;
  int32_t a, b;
  Position(q[0], r, y0, a);
  Position(q[1], c, x0, b);
  // The 3x3 footprint covers rows y0 .. y0 + 2 and columns x0 .. x0 + 2.
  if (!Touches(y0, j.m_nv, 2) || !Touches(x0, j.m_nh, 2) || y0 + 2 < begin || y0 >= end) return;
  const XRGBPixel* s10 = s00 + j.m_srcNh;
  // Each triple sums to 2 x kOne, so the nine products sum to 4 x kOne.
  const int32_t R[3] = {kOne - a, kOne, a};
  const int32_t C[3] = {kOne - b, kOne, b};
  // The mixed value of each target and channel: each block row mixed along the columns, then
  // the rows mixed.
  int32_t mix[3][3][3];
  const XRGBPixel* blockRow[2] = {s00, s10};
  for (int k = 0; k < 3; ++k) {
    int32_t rows[2][3];
    for (int p = 0; p < 2; ++p) {
      const int32_t left = k == 0 ? blockRow[p][0].B : k == 1 ? blockRow[p][0].G : blockRow[p][0].R;
      const int32_t right = k == 0 ? blockRow[p][1].B : k == 1 ? blockRow[p][1].G : blockRow[p][1].R;
      rows[p][0] = left;
      // The middle column takes right + b (left - right) / kOne.
      rows[p][1] = Mix(left, right, b);
      rows[p][2] = right;
    }
    for (int n = 0; n < 3; ++n) {
      mix[0][n][k] = rows[0][n];
      // Likewise the middle row takes rows[1] + a (rows[0] - rows[1]) / kOne.
      mix[1][n][k] = Mix(rows[0][n], rows[1][n], a);
      mix[2][n][k] = rows[1][n];
    }
  }
  for (int m = 0; m < 3; ++m) {
    for (int n = 0; n < 3; ++n) {
      size_t at;
      if (!Target(j, y0 + m, x0 + n, begin, end, at)) continue;
      const bool centre = m == 1 && n == 1;
      // The centre always gets the full weight kOne and the unscaled mixed value, bypassing the
      // tolerance; the other eight get R[m] C[n] rounded, e.g. a = b = 2048 gives 1024 at the
      // corners and 2048 at the edge middles.
      const int32_t g = centre ? kOne : (R[m] * C[n] + kHalf) >> kFractionBits;
      if (!centre && !(g > j.m_tolerance)) continue;
      AddWeight(j.m_weights[at], g);
      XRGBPixel& d = j.m_dst[at];
      const int32_t* v = mix[m][n];
      d.B = AddWrap(d.B, centre ? v[0] : Share(g, v[0]));
      d.G = AddWrap(d.G, centre ? v[1] : Share(g, v[1]));
      d.R = AddWrap(d.R, centre ? v[2] : Share(g, v[2]));
    }
  }
}

}  // namespace

uint16_t PackedContribution(uint16_t word, int32_t g) {
  // Channel values up to 255 give at most 32640, so the signed word stays positive; g is read as
  // int16.
  const int16_t scaled = static_cast<int16_t>(static_cast<uint16_t>(word << 7));
  const int32_t product = static_cast<int32_t>(scaled) * static_cast<int16_t>(g);
  const uint16_t high = static_cast<uint16_t>(product >> 16);
  // Example: word = 200, g = 2048: 25600 x 2048 >> 16 = 800, then (800 + 4) >> 3 = 100, i.e. 200 x
  // 2048 / 4096.
  return static_cast<uint16_t>(AddSaturate(high, 4) >> 3);
}

int32_t Tolerance(RealDat fracTolerance) {
  // Classified in floating point: nothing beyond the largest weight can pass anyway.
  const double t = std::trunc(static_cast<double>(fracTolerance) * kOne);
  // NaN and anything at or above 4 x kOne become 4 x kOne, which keeps the int32 conversion in
  // range.
  if (!(t < static_cast<double>(4 * kOne))) return 4 * kOne;
  return static_cast<int32_t>(t);
}

void SplatPortable(const Job& job) {
  WalkSameSize(job, &PixelPortable);
}

void XRGBSplatKernelMMX(const Job& job, KernelPath path) {
  // The requested path is capped by what the processor reports, and any result above Scalar takes
  // the SSE2 packed rule; both rules give the same words.
  const bool packed = std::min(path, ProcessorKernelPath()) != KernelPath::Scalar;
  WalkSameSize(job, packed ? &PixelPackedSSE2 : &PixelPackedScalar);
}

void SplatBlocks(const Job& j) {
  const long nh = j.m_srcNh;
  // The source is taken in 2x2 blocks, each moved by the one vector at block row i, block column k
  // of the motion field.
  const long blockRows = j.m_srcNv / 2;
  const long blockCols = nh / 2;
  const bool oddCols = (nh & 1) != 0;
  const bool oddRows = (j.m_srcNv & 1) != 0;
  // Units: blockRows full block rows, then blockRows units for the pixel pairs of a leftover odd
  // column, then one unit for a leftover odd last row.
  const long nUnits = 2 * blockRows + (oddRows ? 1 : 0);
  const auto vector = [&](long i, long k) { return j.m_motion + 2 * (i * j.m_fieldNh + k); };
  const auto reach = [&](long u, long& lo, long& hi) {
    lo = j.m_nv;
    hi = -1;
    if (u < blockRows) {
      // Extent 2: a block footprint spans three destination rows.
      for (long k = 0; k < blockCols; ++k) Widen(j, vector(u, k)[0], 2 * u, 2, lo, hi);
    } else if (u < 2 * blockRows) {
      if (!oddCols) return;
      const long i = u - blockRows;
      // A leftover column pixel uses the vector in slot blockCols of its block row and is splatted
      // alone with the 2x2 rule.
      for (long r = 2 * i; r <= 2 * i + 1; ++r) Widen(j, vector(i, blockCols)[0], r, 1, lo, hi);
    } else {
      // The odd last row uses the vectors of block row blockRows, column c / 2; when the columns
      // are odd too, its last pixel is covered here, since the column units stop at row 2 x
      // blockRows - 1.
      for (long c = 0; c < nh; ++c) Widen(j, vector(blockRows, c / 2)[0], j.m_srcNv - 1, 1, lo, hi);
    }
  };
  const auto walk = [&](long u, long begin, long end) {
    if (u < blockRows) {
      for (long k = 0; k < blockCols; ++k)
        BlockPortable(j, j.m_src + 2 * u * nh + 2 * k, vector(u, k), 2 * u, 2 * k, begin, end);
    } else if (u < 2 * blockRows) {
      const long i = u - blockRows;
      for (long r = 2 * i; r <= 2 * i + 1; ++r)
        PixelPortable(j, j.m_src[r * nh + nh - 1], vector(i, blockCols), r, nh - 1, begin, end);
    } else {
      const long r = j.m_srcNv - 1;
      for (long c = 0; c < nh; ++c)
        PixelPortable(j, j.m_src[r * nh + c], vector(blockRows, c / 2), r, c, begin, end);
    }
  };
  splatbands::Run(j.m_nv, nUnits, nh * kWorkPerPixel, reach, walk);
}

void Normalise(XRGBPixel* pixels, const int32_t* weights, size_t n) {
  // Rounded up, so a partial last chunk still counts.
  const long chunks = static_cast<long>((n + kNormaliseChunk - 1) / kNormaliseChunk);
  ParallelRowsIfWorth(chunks, 4, kNormaliseChunk, [&](long begin, long end) {
    const size_t first = static_cast<size_t>(begin) * kNormaliseChunk;
    // A range [begin, end) of chunks covers pixels [begin x chunk, end x chunk), cut at n.
    const size_t last = std::min(n, static_cast<size_t>(end) * kNormaliseChunk);
    for (size_t i = first; i < last; ++i) {
      const uint32_t w = static_cast<uint32_t>(weights[i]);
      // Zero total weight leaves the pixel as it is and avoids a division by zero.
      if (w == 0) continue;
      // q = 2^24 / w is 4096 x 4096 / w, so p x q >> 12 rescales the sum to full weight: w = 2048
      // gives q = 8192, and a sum of 100 becomes (819200 + 2048) >> 12 = 200. X is not touched.
      const uint32_t q = (uint32_t{1} << 24) / w;
      XRGBPixel& p = pixels[i];
      p.B = static_cast<uint16_t>((static_cast<uint32_t>(p.B) * q + 2048u) >> 12);
      p.G = static_cast<uint16_t>((static_cast<uint32_t>(p.G) * q + 2048u) >> 12);
      p.R = static_cast<uint16_t>((static_cast<uint32_t>(p.R) * q + 2048u) >> 12);
    }
  });
}

}  // namespace xrgbsplat

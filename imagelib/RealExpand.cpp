#include "RealExpand.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "CpuDispatch.h"
#include "Parallel.h"

namespace realexpand {

namespace {

constexpr long kHaarRowsPerChunk = 32;
constexpr long kVerticalRowsPerChunk = 16;

/// Copies one row; the copy of a row onto itself is skipped (memcpy forbids it).
void CopyRow(const RealDat* src, RealDat* dst, long nh) {
  if (src != dst && nh > 0) std::memcpy(dst, src, static_cast<size_t>(nh) * sizeof(RealDat));
}

/// Scalar replication of small samples k0 .. pairs - 1 and of the odd last column.
void HaarRowTail(const RealDat* s, long nhS, RealDat* b, long nhB, bool twice, long k0) {
  const long pairs = nhB / 2;
  if (twice) {
    for (long k = k0; k < pairs; ++k) {
      const RealDat x = s[k] * 2.0f;
      b[2 * k] = x;
      b[2 * k + 1] = x;
    }
    if (nhB % 2 != 0) b[nhB - 1] = s[nhS - 1] * 2.0f;
  } else {
    for (long k = k0; k < pairs; ++k) {
      b[2 * k] = s[k];
      b[2 * k + 1] = s[k];
    }
    if (nhB % 2 != 0) b[nhB - 1] = s[nhS - 1];
  }
}

/// Everything one ExpandHaar call hands to its row chunks; the chunks capture only its
/// address, so the callable needs no heap storage.
struct HaarJob {
  const RealDat* const* S;
  long nvS;
  long nhS;
  RealDat* const* out;
  long nhB;
  bool twice;
  void (*row)(const RealDat*, long, RealDat*, long, bool);
};

void HaarRows(const HaarJob& job, long r0, long r1) {
  for (long r = r0; r < r1; ++r) {
    const long sr = std::min(r / 2, job.nvS - 1);
    // The second row of a pair repeats the first when the first is in this chunk.
    if (r > r0 && std::min((r - 1) / 2, job.nvS - 1) == sr)
      CopyRow(job.out[r - 1], job.out[r], job.nhB);
    else
      job.row(job.S[sr], job.nhS, job.out[r], job.nhB, job.twice);
  }
}

}  // namespace

// ---------------------------------------------------------------- fields

void CopyRowsFromFrame(const RealDat* const* src, long first, long count, RealDat* const* dst, long nh) {
  for (long i = 0; i < count; ++i) CopyRow(src[first + 2 * i], dst[i], nh);
}

void CopyRowsToFrame(const RealDat* const* field, long count, RealDat* const* frame, long first, long nh) {
  for (long i = 0; i < count; ++i) CopyRow(field[i], frame[first + 2 * i], nh);
}

void InterpolateOddField(const RealDat* const* in, RealDat* const* out, long nv, long nh) {
  // Rising rows: row i + 1 of in is still unwritten when out is in.
  for (long i = 0; i + 1 < nv; ++i) {
    const RealDat* a = in[i];
    const RealDat* b = in[i + 1];
    RealDat* o = out[i];
    for (long h = 0; h < nh; ++h)
      o[h] = static_cast<RealDat>((static_cast<double>(a[h]) + static_cast<double>(b[h])) * 0.5);
  }
  if (nv > 0) CopyRow(in[nv - 1], out[nv - 1], nh);
}

// ---------------------------------------------------------------- Haar expansion

void HaarRowScalar(const RealDat* s, long nhS, RealDat* b, long nhB, bool twice) {
  HaarRowTail(s, nhS, b, nhB, twice, 0);
}

void HaarRowSSE2(const RealDat* s, long nhS, RealDat* b, long nhB, bool twice) {
  const long pairs = nhB / 2;
  const __m128 two = _mm_set1_ps(2.0f);
  long k = 0;
  // Four small samples give eight big ones; when s and b are one 1 x 1 sample the loop
  // does not run.
  for (; k + 4 <= pairs; k += 4) {
    __m128 x = _mm_loadu_ps(s + k);
    if (twice) x = _mm_mul_ps(x, two);
    _mm_storeu_ps(b + 2 * k, _mm_unpacklo_ps(x, x));
    _mm_storeu_ps(b + 2 * k + 4, _mm_unpackhi_ps(x, x));
  }
  HaarRowTail(s, nhS, b, nhB, twice, k);
}

void ExpandHaar(const RealDat* const* S, long nvS, long nhS, RealDat* const* out, long nvB, long nhB, bool twice) {
  const HaarJob job{S, nvS, nhS, out, nhB, twice, UseScalarPaths() ? HaarRowScalar : HaarRowSSE2};
  // Copying is a fraction of a sample operation: only large pictures are worth the threads.
  ParallelRowsIfWorth(nvB, kHaarRowsPerChunk, nhB / 8, [j = &job](long r0, long r1) { HaarRows(*j, r0, r1); });
}

// ---------------------------------------------------------------- vertical expansion

void SmoothRowBelow(const RealDat* above, RealDat* below, long nh) {
  // The same sums as the fill pass: neighbours left to right in double, times 1 / count.
  for (long h = 0; h < nh; ++h) {
    const long lo = std::max(h - 1, 0L);
    const long hi = std::min(h + 1, nh - 1);
    double sum = 0.0;
    for (long k = lo; k <= hi; ++k) sum += above[k];
    below[h] = static_cast<RealDat>(sum * (1.0 / static_cast<double>(hi - lo + 1)));
  }
}

void ExpandVertical(const RealDat* const* S, long nvS, long nhS, const RealDat* f, long L, RealDat* const* out) {
  const long g = L / 2;
  const long nP = 2 * nvS + L - 1;
  const size_t width = static_cast<size_t>(nhS);
  // The padded picture as a row table: inserted rows point into S, the odd offsets to one
  // shared zero row, and the replicas of the edge rows to rows of their own.
  std::vector<RealDat> zero(width, 0.0f);
  std::vector<RealDat> replicas(static_cast<size_t>(g) * width);
  std::vector<const RealDat*> P(static_cast<size_t>(nP), zero.data());
  for (long i = 0; i < nvS; ++i) P[static_cast<size_t>(g + 2 * i)] = S[i];
  for (long i = 0; i < g; ++i) {
    RealDat* replica = replicas.data() + static_cast<size_t>(i) * width;
    const long to = (i % 2 != 0) ? g - 1 - i : g + 2 * nvS + i;
    const long from = (i % 2 != 0) ? to + 2 : to - 2;
    SmoothRowBelow(P[static_cast<size_t>(from)], replica, nhS);
    P[static_cast<size_t>(to)] = replica;
  }
  const RealDat* const* rows = P.data();
  ParallelRowsIfWorth(2 * nvS, kVerticalRowsPerChunk, nhS * L, [&](long r0, long r1) {
    for (long r = r0; r < r1; ++r) {
      RealDat* o = out[r];
      for (long h = 0; h < nhS; ++h) {
        double sum = 0.0;
        for (long j = 0; j < L; ++j) sum += static_cast<double>(rows[r + j][h]) * static_cast<double>(f[j]);
        o[h] = static_cast<RealDat>(sum);
      }
    }
  });
}

// ---------------------------------------------------------------- intermediate grid

void ExpandIntermedGrid(const RealDat* const* S, long nvS, long nh, RealDat* const* out) {
  CopyRow(S[0], out[0], nh);
  for (long c = 1; c < nvS; ++c) {
    const RealDat* a = S[c - 1];
    const RealDat* b = S[c];
    RealDat* upper = out[2 * c - 1];
    RealDat* lower = out[2 * c];
    for (long h = 0; h < nh; ++h) {
      const double x = a[h];
      const double y = b[h];
      upper[h] = static_cast<RealDat>(0.75 * x + 0.25 * y);
      lower[h] = static_cast<RealDat>(0.25 * x + 0.75 * y);
    }
  }
}

// ---------------------------------------------------------------- zero insertion

void InsertSamples(const RealDat* const* small, const unsigned char* const* smallMask, RealDat* const* big,
                   const unsigned char* const* bigMask, long nvB, long nhB) {
  const long nt = (nvB + 1) / 2;
  const long nu = (nhB + 1) / 2;
  for (long t = 0; t < nt; ++t) {
    const RealDat* s = small[t];
    const unsigned char* sm = smallMask[t];
    RealDat* b = big[2 * t];
    const unsigned char* bm = bigMask[2 * t];
    for (long u = 0; u < nu; ++u)
      if (bm[2 * u] && sm[u]) b[2 * u] = s[u];
  }
}

}  // namespace realexpand

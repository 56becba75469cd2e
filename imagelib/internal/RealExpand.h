#pragma once
// Kernels of the real-image field operations and expansions: the loops behind iImageR's
// field get and put, the interpolated odd field, ExpandVerticalTo, ExpandHaarTo,
// ExpandMotionHaarTo, ExpandIntermedGrid and the zero insertion of ExpandTo. They work on
// row tables and trust their arguments: the iImageR members check everything first.
//
// ExpandMotionHaarTo runs for every level of every frame of the motion estimator, so the
// pixel replication works over row ranges on the threads of ParallelRows and has an SSE2
// row loop beside the scalar one. Both only copy or double samples, so they give the same
// bytes for every thread count.

#include "iTypes.h"

namespace realexpand {

// ---- Fields ----

/// dst row i = src row first + 2 i for i = 0 .. count - 1 (nh samples each). dst may be
/// the frame itself: row i is never read again once written.
void CopyRowsFromFrame(const RealDat* const* src, long first, long count, RealDat* const* dst, long nh);
/// frame row first + 2 i = field row i for i = 0 .. count - 1.
void CopyRowsToFrame(const RealDat* const* field, long count, RealDat* const* frame, long first, long nh);
/// out row i = (in row i + in row i + 1) * 0.5 for i < nv - 1, last row copied; out may be in.
void InterpolateOddField(const RealDat* const* in, RealDat* const* out, long nv, long nh);

// ---- Expansions ----

/// out (nvB x nhB) = S (nvS x nhS) replicated into 2 x 2 blocks, doubled when twice is set;
/// an odd last row or column repeats the last small row or column. nvB must be 2 nvS or
/// 2 nvS +- 1, likewise nhB, and nvS, nhS > 0. out may be S when both are 1 x 1.
void ExpandHaar(const RealDat* const* S, long nvS, long nhS, RealDat* const* out, long nvB, long nhB, bool twice);
/// One big row of ExpandHaar: b[c] = s[min(c / 2, nhS - 1)] (times 2 when twice) for c < nhB.
void HaarRowScalar(const RealDat* s, long nhS, RealDat* b, long nhB, bool twice);
void HaarRowSSE2(const RealDat* s, long nhS, RealDat* b, long nhB, bool twice);

/// out (2 nvS x nhS, nvS and nhS > 0) = S with zeros inserted between its rows, extended
/// outward by smoothed replicas of the edge rows, filtered along columns by f (odd length
/// L, already normalised), sums in double stored once. out must not be S.
void ExpandVertical(const RealDat* const* S, long nvS, long nhS, const RealDat* f, long L, RealDat* const* out);
/// The smoothed replica of a row: each sample the mean of the samples above-left, above and
/// above-right that exist, as one pass of the 8-neighbour fill gives it below a valid row.
void SmoothRowBelow(const RealDat* above, RealDat* below, long nh);

/// out row 0 = S row 0; for c = 1 .. nvS - 1, rows 2c - 1 and 2c are S rows c - 1 and c
/// mixed 3:1 and 1:3. Row 2 nvS - 1 is not written. nvS > 0; out must not be S.
void ExpandIntermedGrid(const RealDat* const* S, long nvS, long nh, RealDat* const* out);

/// Zero insertion of ExpandTo in the grown coordinates: big(2t, 2u) = small(t, u) for
/// t < ceil(nvB / 2), u < ceil(nhB / 2) where bigMask(2t, 2u) and smallMask(t, u) are set.
void InsertSamples(const RealDat* const* small, const unsigned char* const* smallMask, RealDat* const* big,
                   const unsigned char* const* bigMask, long nvB, long nhB);

}  // namespace realexpand

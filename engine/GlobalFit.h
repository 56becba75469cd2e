#pragma once
// Global motion fit: reduces a dense motion field to one transform by robust voting.
// Many random small sets of valid pixels each give an exact transform; each is recorded
// as the positions to which it moves a few reference points, and every coordinate of
// those takes its most frequent value. Moving objects and bad vectors lose the vote as
// long as the dominant motion holds a fair share of it.
//
// Coordinates are centred: pixel (i, j) of an nv x nh field lies at
// (i - (nv - 1) / 2, j - (nh - 1) / 2). The generator is reseeded at every fit, so equal
// inputs give equal results, whatever the number of threads.

#include <cstdint>
#include <vector>

#include "iTypes.h"
#include "iVectorR.h"

class iGlobalTrafo;
class iImageR;
class iUcharField;

/// Fits the model of T's type (0 pan/zoom/rotation, 1 affine, 2 projective) to the motion
/// (Dv, Dh) of the pixels where SValid is nonzero and stores it in T; the identity when
/// fewer than 5 pixels are valid. AreaRatio (0..1) is the share of the votes a peak must hold.
void EstPanZoomRotwPolygon(iGlobalTrafo& T, const iImageR& Dv, const iImageR& Dh, const iUcharField& SValid,
                           RealDat AreaRatio);

/// Pan along v and h, zoom and rotation (tv, th, a, b), voted from random pairs of valid
/// pixels: x' = x + tv + a x - b y, y' = y + th + b x + a y. (0, 0, 0, 0) when fewer than 5
/// pixels are valid.
iVectorR EstPanZoomRotwPairs(const iImageR& Dv, const iImageR& Dh, const iUcharField& SValid,
                             RealDat AreaRatio);

/// Number of trials of a fit on an nv x nh field: 50000 at nv + nh = 640, growing with the
/// square of nv + nh, but never more than 8 times what a square field of the same area gets
/// (so a long thin field costs in proportion to its pixels).
long GlobalFitTrials(long nv, long nh);

/// Working vectors of one coordinate's vote; kept by the caller so their storage is reused.
struct GlobalFitVoteWork {
  iVectorR m_counts;            ///< bin fractions, or the accepted votes for a median
  std::vector<uint32_t> m_sub;  ///< interleaved bin counters
  std::vector<RealDat> m_keep;  ///< the votes a later pass can still count
};

/// The voted value of one recorded coordinate. values holds one entry per trial; entries
/// whose accepted flag is 0 hold a parking value far outside [lo, hi]. With fewer than 10
/// bins it is the median of the accepted entries; otherwise the main histogram peak over
/// [lo, hi], zoomed in up to 10 times, start when the first pass fails. When all accepted
/// entries agree within 1e-6 that value is the vote. nBins is odd; no accepted entry gives start.
double VoteCoordinate(const iVectorR& values, const unsigned char* accepted, double start, double lo,
                      double hi, long nBins, RealDat AreaRatio, GlobalFitVoteWork& work);

/// Bin fractions of src[0..n) into work.m_counts exactly as iVectorR::Hist(counts, bins,
/// min, max, width) forms them on a vector of total entries of which these are the ones
/// inside its bins (the same bins, positions and float fractions of total). The values
/// within [keepLo, keepHi] are copied in order to the front of work.m_keep (grown to n
/// when shorter; src may be its data); returns how many.
long CountVoteBins(const RealDat* src, long n, long total, RealDat min, RealDat max, RealDat width,
                   double keepLo, double keepHi, GlobalFitVoteWork& work);

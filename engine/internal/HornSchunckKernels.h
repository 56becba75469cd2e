#pragma once
// Kernels of the Horn & Schunck solver: the coefficient formula and the over-relaxation
// sweep. They trust their arguments; EstMovHS_inter checks everything first.
//
// Each kernel has a scalar reference and a fast form (SSE2, and for the sweep a wavefront
// over rows on the threads of ParallelRows). Both perform the same double-precision
// operations in the same order per sample, so they give the same bytes for any thread count.

#include <atomic>

#include "iTypes.h"

/// Over-relaxation factor of the solver.
constexpr double kHSOmega = 1.75;

/// Fields and rectangle of one sweep. The fields have a margin: rows r0-1 .. r1 and columns
/// c0-1 .. c1 must exist. The rectangle is [r0, r1) x [c0, c1).
struct HSSweepArgs {
  RealDat* const* V;               ///< vertical increment, updated in place
  RealDat* const* H;               ///< horizontal increment, updated in place
  const RealDat* const* CV;        ///< vertical coefficient
  const RealDat* const* CH;        ///< horizontal coefficient
  const RealDat* const* CT;        ///< temporal coefficient
  const unsigned char* const* mask;  ///< null: every pixel is updated; else only where set
  long r0, r1, c0, c1;
};

/// One sweep in raster order, pixel by pixel: the reference. firstSweep leaves out the
/// neighbours not yet visited and the old values (all known to be 0).
void HSSweepScalar(const HSSweepArgs& a, bool firstSweep);

/// Counters of the wavefront sweep sit this many apart (a cache line), so lanes do not
/// contend for one line.
constexpr long kHSProgressStride = 8;

/// Number of progress counters HSSweepWavefront needs for a sweep over `rows` rows.
long HSProgressCount(long rows);

/// The same sweep as a wavefront: rows in groups, row r's block b after row r-1's block
/// b+1, the terms without the left neighbour in SSE2. progress holds HSProgressCount(r1 - r0)
/// counters.
void HSSweepWavefront(const HSSweepArgs& a, bool firstSweep, std::atomic<long>* progress);

/// Coefficients of n pixels from the corner values of the first (A) and second (B) image,
/// each given as four arrays 00, 01, 10, 11 (row, then column; 0 = upper or left).
/// alpha2 is the squared smoothness weight.
void HSCoeffRowScalar(const double* const A[4], const double* const B[4], long n, double alpha2, RealDat* CV,
                      RealDat* CH, RealDat* CT);
void HSCoeffRowSSE2(const double* const A[4], const double* const B[4], long n, double alpha2, RealDat* CV,
                    RealDat* CH, RealDat* CT);

#pragma once
// Kernels of the real-image filters and pyramids: the loops behind iImageR's Filt,
// FiltFast, FiltLocal, EstBlurRange, GetStructureMask and the reductions. They work on
// row tables and trust their arguments: the iImageR members check everything first.
//
// The per-frame kernels (FiltFast, FiltLocal, ReduceHaar, StructureMask) run over row
// ranges on the threads of ParallelRows and have an SSE2 form beside the scalar one;
// both forms perform the same double-precision operations in the same order per
// sample, so they give the same bytes.

#include <cstddef>
#include <cstdint>

#include "iTypes.h"

class iRealField;

namespace realfilters {

// ---- Padding ----

/// Mirror padding by n rows about picture rows first and last (edge not repeated), each
/// copy `cols` wide, i rising and top before bottom, from the picture as it stands.
void MirrorPadRows(RealDat* const* P, long cols, long first, long last, long n);
/// The same for columns, over `rows` rows.
void MirrorPadColumns(RealDat* const* P, long rows, long first, long last, long n);
/// Mirror padding with the edge repeated: row first-1-i gets row first+i, last+1+i gets last-i.
void MirrorRepeatPadRows(RealDat* const* P, long cols, long first, long last, long n);

// ---- Filters ----

/// I (nv x nh, nonempty) correlated in place with M (mnv x mnh, both odd), mirror-padded;
/// every sum is stored as RealDat after each term.
void Filt2D(RealDat* const* I, long nv, long nh, const RealDat* const* M, long mnv, long mnh);
/// I (nonempty) filtered in place by the symmetric odd mask m (len), along rows, then columns,
/// from a mirror-padded copy; sums stored after each term.
void FiltSeparablePadded(RealDat* const* I, long nv, long nh, const RealDat* m, long len);
/// The same filter without a padded copy, sums in double stored once; needs nv, nh >= len.
void FiltFast(RealDat* const* I, long nv, long nh, const RealDat* m, long len);

/// Row pass of FiltFast over rows [v0, v1): dst row = src row filtered with the half mask
/// w (w[0] centre, w[k] the k-th pair), reflected at the ends; needs nh > n.
void FiltFastRowsScalar(const RealDat* const* src, RealDat* const* dst, long nh, const double* w, long n, long v0,
                        long v1);
void FiltFastRowsSSE2(const RealDat* const* src, RealDat* const* dst, long nh, const double* w, long n, long v0,
                      long v1);
/// Column pass of FiltFast over output rows [v0, v1) of nv; needs nv > n.
void FiltFastColumnsScalar(const RealDat* const* src, RealDat* const* dst, long nv, long nh, const double* w, long n,
                           long v0, long v1);
void FiltFastColumnsSSE2(const RealDat* const* src, RealDat* const* dst, long nv, long nh, const double* w, long n,
                         long v0, long v1);

/// Separable form of the masked filter: I (nonempty) where S is set becomes the filtered
/// picture after the invalid pixels were filled from valid ones (len odd).
void MaskedFiltSeparable(RealDat* const* I, const unsigned char* const* S, long nv, long nh, const RealDat* m,
                         long len);
/// Two-dimensional form of the masked filter (mnv, mnh odd and > 1).
void MaskedFilt2D(RealDat* const* I, const unsigned char* const* S, long nv, long nh, const RealDat* const* M,
                  long mnv, long mnh);

/// Largest half-width the tent weights of FiltLocal cover (a map byte).
constexpr long kMaxLocalHalfWidth = 255;
/// Weight d (0..k) of the tent of half-width k (0..kMaxLocalHalfWidth), as in Range2Mask(k).
double LocalTentWeight(long k, long d);
/// Per-pixel tent filter of I (nonempty) in place: vertical half-widths from MapV, then
/// horizontal ones from MapH (all <= kMaxLocalHalfWidth); kV, kH are the maps' maxima.
/// Outside the image: reflected (mirror) or the edge repeated.
void FiltLocal(RealDat* const* I, long nv, long nh, const unsigned char* const* MapV,
               const unsigned char* const* MapH, long kV, long kH, bool mirror);
/// Largest of count bytes (0 for none), on the dispatcher's path.
unsigned char LargestByte(const unsigned char* p, size_t count);
/// The scalar twin: the largest of start and the count bytes.
unsigned char LargestByteScalar(const unsigned char* p, size_t count, unsigned char start);
/// Sixteen bytes per step, the tail through the scalar twin.
unsigned char LargestByteSSE2(const unsigned char* p, size_t count);
/// Index i folded into 0..n-1: reflected without repeating the edge (mirror) or clamped.
long LocalIndex(long i, long n, bool mirror);
/// Column pass of FiltLocal into T, output rows [v0, v1).
void FiltLocalColumnsScalar(const RealDat* const* I, RealDat* const* T, long nv, long nh,
                            const unsigned char* const* Map, long kMax, bool mirror, long v0, long v1);
void FiltLocalColumnsSSE2(const RealDat* const* I, RealDat* const* T, long nv, long nh,
                          const unsigned char* const* Map, long kMax, bool mirror, long v0, long v1);
/// Row pass of FiltLocal from T into I, rows [v0, v1).
void FiltLocalRowsScalar(const RealDat* const* T, RealDat* const* I, long nh, const unsigned char* const* Map,
                         long kMax, bool mirror, long v0, long v1);
void FiltLocalRowsSSE2(const RealDat* const* T, RealDat* const* I, long nh, const unsigned char* const* Map,
                       long kMax, bool mirror, long v0, long v1);

// ---- Blur range and structure ----

/// Horizontal activity A of EstBlurRange into A (nv x nh, row-major; nv, nh >= 2); returns its maximum.
RealDat BlurActivityH(const RealDat* const* I, long nv, long nh, RealDat* A);
/// Vertical activity B of EstBlurRange; returns its maximum.
RealDat BlurActivityV(const RealDat* const* I, long nv, long nh, RealDat* B);
/// Map bytes trunc(f A + c) with f = -maxRange / mx and c = maxRange + 0.001 (mx >= 0.001).
void BlurMapFromActivity(const RealDat* A, size_t count, RealDat mx, long maxRange, unsigned char* map);

/// S (cleared, nv x nh) gets 1 where the right and lower differences of I sum above 15.
void StructureMask(const RealDat* const* I, long nv, long nh, unsigned char* const* S);
void StructureMaskRowsScalar(const RealDat* const* I, long nh, unsigned char* const* S, long v0, long v1);
void StructureMaskRowsSSE2(const RealDat* const* I, long nh, unsigned char* const* S, long v0, long v1);

// ---- Reductions ----

/// out (ceil(nvB/2) x ceil(nhB/2)) = big correlated with M (odd sizes) at the even pixels,
/// with the padding of the pyramid reduction.
void ReduceMask2D(const RealDat* const* big, long nvB, long nhB, const RealDat* const* M, long mnv, long mnh,
                  RealDat* const* out);
/// out (ceil(nvB/2) x nh) = big reduced along columns with the symmetric mask m, odd or even len.
void ReduceVerticalSym(const RealDat* const* big, long nvB, long nh, const RealDat* m, long len,
                       RealDat* const* out);
/// out (nv x ceil(nhB/2)) = big correlated along rows with m (odd len), mirror-padded, at even columns.
void ReduceHorizontal(const RealDat* const* big, long nv, long nhB, const RealDat* m, long len, RealDat* const* out);
/// out (ceil(nv/2) x ceil(nh/2)) = means of the 2 x 2 blocks of I (pairs and the corner at odd ends).
void ReduceHaar(const RealDat* const* I, long nv, long nh, RealDat* const* out);
void ReduceHaarRowsScalar(const RealDat* const* I, long nv, long nh, RealDat* const* out, long i0, long i1);
void ReduceHaarRowsSSE2(const RealDat* const* I, long nv, long nh, RealDat* const* out, long i0, long i1);

// ---- Result storage ----

/// Rows for a result of nv x nh written into target: the target's own rows when it keeps
/// its size and is not read as a source, else fresh zeroed rows that the target adopts on
/// Commit, so a source that is the target stays readable until the result is complete.
class ResultRows {
public:
  ResultRows(iRealField& target, long nv, long nh, bool targetIsSource);
  ~ResultRows();
  ResultRows(const ResultRows&) = delete;
  ResultRows& operator=(const ResultRows&) = delete;

  RealDat* const* Rows() const { return m_rows; }
  /// Hands fresh rows over to the target (nothing when its own rows were used).
  void Commit();

private:
  iRealField& m_target;
  long m_nv;
  long m_nh;
  RealDat** m_rows;
  RealDat** m_fresh;
};

}  // namespace realfilters

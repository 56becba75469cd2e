#include "StillArea.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "ErrExit.h"
#include "Parallel.h"
#include "iImageR.h"
#include "iImageUC.h"

namespace {
namespace stillarea {

constexpr long kMinRowsPerChunk = 16;
/// Change thresholds below this (or not a number) give empty masks.
constexpr float kMinChange = 0.1f;

/// The masks before the vote, reused between calls on the same thread.
struct Marks {
  std::vector<unsigned char> m_tv;
  std::vector<unsigned char> m_th;
};

Marks& ScratchMarks(size_t n) {
  thread_local Marks marks;
  if (marks.m_tv.size() < n) {
    marks.m_tv.resize(n);
    marks.m_th.resize(n);
  }
  return marks;
}

/// |x - y| > limit, in double.
inline bool Strong(RealDat x, RealDat y, double limit) {
  return std::fabs(static_cast<double>(x) - static_cast<double>(y)) > limit;
}

/// First pass over rows v0..v1-1 (nv, nh >= 2): TV and TH are 1 where the pixel is
/// unchanged and both images have a strong vertical (TV) or horizontal (TH) difference,
/// central inside the image and one-sided on its first and last row or column.
void MarkRows(const RealDat* const* R, const RealDat* const* N, long nv, long nh, double a, double b,
              unsigned char* tv, unsigned char* th, long v0, long v1) {
  const double b2 = 2.0 * b;
  for (long v = v0; v < v1; ++v) {
    const bool firstRow = v == 0;
    const bool lastRow = v == nv - 1;
    const long va = firstRow ? 0 : (lastRow ? nv - 2 : v - 1);
    const long vb = firstRow ? 1 : (lastRow ? nv - 1 : v + 1);
    const double limV = (firstRow || lastRow) ? b : b2;
    const RealDat* r = R[v];
    const RealDat* n = N[v];
    const RealDat* ra = R[va];
    const RealDat* rb = R[vb];
    const RealDat* na = N[va];
    const RealDat* nb = N[vb];
    unsigned char* tvRow = tv + static_cast<size_t>(v) * static_cast<size_t>(nh);
    unsigned char* thRow = th + static_cast<size_t>(v) * static_cast<size_t>(nh);
    auto mark = [&](long h, long ha, long hb, double limH) {
      if (std::fabs(static_cast<double>(n[h]) - static_cast<double>(r[h])) >= a) {
        tvRow[h] = thRow[h] = 0;
        return;
      }
      tvRow[h] = Strong(rb[h], ra[h], limV) && Strong(nb[h], na[h], limV);
      thRow[h] = Strong(r[hb], r[ha], limH) && Strong(n[hb], n[ha], limH);
    };
    mark(0, 0, 1, b);
    for (long h = 1; h < nh - 1; ++h) mark(h, h - 1, h + 1, b2);
    mark(nh - 1, nh - 2, nh - 1, b);
  }
}

/// Second pass over rows v0..v1-1 (nv, nh >= 2): the weighted 3 x 3 vote of T into M.
/// Inner pixels need 7 of centre 4, direct neighbours 2, diagonal 1; the first row and
/// the side columns need 4 of the pixel and its inner neighbour 2, the rest 1; the last
/// row takes the pixel or the one above; corners need 4 of corner 3, edge neighbours 2,
/// diagonal 1.
void VoteRows(const unsigned char* T, long nv, long nh, unsigned char* const* M, long v0, long v1) {
  const size_t stride = static_cast<size_t>(nh);
  const long e = nh - 1;
  for (long v = v0; v < v1; ++v) {
    const unsigned char* c = T + static_cast<size_t>(v) * stride;
    unsigned char* m = M[v];
    if (v == 0) {
      const unsigned char* d = c + stride;
      m[0] = 3 * c[0] + 2 * (c[1] + d[0]) + d[1] >= 4;
      for (long h = 1; h < e; ++h) m[h] = 2 * (c[h] + d[h]) + c[h - 1] + c[h + 1] + d[h - 1] + d[h + 1] >= 4;
      m[e] = 3 * c[e] + 2 * (c[e - 1] + d[e]) + d[e - 1] >= 4;
    } else if (v == nv - 1) {
      const unsigned char* u = c - stride;
      m[0] = 3 * c[0] + 2 * (c[1] + u[0]) + u[1] >= 4;
      for (long h = 1; h < e; ++h) m[h] = (c[h] | u[h]) != 0;
      m[e] = 3 * c[e] + 2 * (c[e - 1] + u[e]) + u[e - 1] >= 4;
    } else {
      const unsigned char* u = c - stride;
      const unsigned char* d = c + stride;
      m[0] = 2 * (c[0] + c[1]) + u[0] + d[0] + u[1] + d[1] >= 4;
      for (long h = 1; h < e; ++h) {
        const int direct = u[h] + d[h] + c[h - 1] + c[h + 1];
        const int diagonal = u[h - 1] + u[h + 1] + d[h - 1] + d[h + 1];
        m[h] = 4 * c[h] + 2 * direct + diagonal >= 7;
      }
      m[e] = 2 * (c[e] + c[e - 1]) + u[e] + d[e] + u[e - 1] + d[e - 1] >= 4;
    }
  }
}

}  // namespace stillarea
}  // namespace

void GetStillArea(iImageUC& MV, iImageUC& MH, const iImageR& Ir, const iImageR& In, float a, float b) {
  const long nv = Ir.Getnv();
  const long nh = Ir.Getnh();
  if (In.Getnv() != nv || In.Getnh() != nh)
    ErrExit("GetStillArea", "sizes do not match: Ir(%ld,%ld) In(%ld,%ld)", nv, nh, In.Getnv(), In.Getnh());
  MV.Resize(nv, nh);
  MH.Resize(nv, nh);
  // Without two rows and two columns no pixel has the neighbours of the vote.
  if (!(a >= stillarea::kMinChange) || nv < 2 || nh < 2) {
    MV = static_cast<unsigned char>(0);
    MH = static_cast<unsigned char>(0);
    return;
  }
  const size_t n = static_cast<size_t>(nv) * static_cast<size_t>(nh);
  stillarea::Marks& marks = stillarea::ScratchMarks(n);
  unsigned char* tv = marks.m_tv.data();
  unsigned char* th = marks.m_th.data();
  const RealDat* const* R = Ir.Rows();
  const RealDat* const* N = In.Rows();
  const double da = a;
  const double db = b;
  ParallelRows(nv, stillarea::kMinRowsPerChunk,
               [&](long v0, long v1) { stillarea::MarkRows(R, N, nv, nh, da, db, tv, th, v0, v1); });
  unsigned char* const* rowsV = MV.Rows();
  unsigned char* const* rowsH = MH.Rows();
  ParallelRows(nv, stillarea::kMinRowsPerChunk, [&](long v0, long v1) {
    stillarea::VoteRows(tv, nv, nh, rowsV, v0, v1);
    stillarea::VoteRows(th, nv, nh, rowsH, v0, v1);
  });
}

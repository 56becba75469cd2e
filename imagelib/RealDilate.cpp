// Filling of invalid pixels of real images from their valid 8-neighbours: the fill of
// uncovered areas after a warp, and the base of the YUV fill.

#include <algorithm>
#include <cstring>
#include <vector>

#include "ErrExit.h"
#include "Parallel.h"
#include "iImageR.h"
#include "iUcharField.h"

namespace {

constexpr long kMinRowsPerChunk = 32;

/// Work mask of one pass, reused between calls on the same thread.
std::vector<unsigned char>& WorkMask(size_t n) {
  thread_local std::vector<unsigned char> w;
  if (w.size() < n) w.resize(n);
  return w;
}

/// True when some pixel of rows v0..v1-1, columns h0..h1-1 is invalid in S.
bool AnyInvalid(const iUcharField& S, long v0, long v1, long h0, long h1) {
  if (h1 <= h0) return false;
  const size_t width = static_cast<size_t>(h1 - h0);
  for (long v = v0; v < v1; ++v)
    if (std::memchr(S.Rows()[v] + h0, 0, width)) return true;
  return false;
}

/// One pass over rows v0..v1-1, columns h0..h1-1 of nImages images. A pixel invalid in
/// the work mask W takes the mean of its valid existing neighbours in W, in a fixed
/// order, and becomes valid in S. Only pixels invalid in W are written and only pixels
/// valid in W are read, so rows are independent and the result does not depend on how
/// they are shared among threads.
template <int nImages>
void Pass(iImageR* const* images, iUcharField& S, const unsigned char* W, long v0, long v1, long h0, long h1) {
  const long nv = S.Getnv();
  const long nh = S.Getnh();
  // Most pixels are valid and only tested, a fraction of a sample operation each.
  ParallelRowsIfWorth(v1 - v0, kMinRowsPerChunk, (h1 - h0) / 4, [&](long b, long e) {
    for (long v = v0 + b; v < v0 + e; ++v) {
      const unsigned char* w = W + static_cast<size_t>(v) * static_cast<size_t>(nh);
      const long vlo = std::max(v - 1, 0L);
      const long vhi = std::min(v + 1, nv - 1);
      for (long h = h0; h < h1; ++h) {
        if (w[h]) continue;
        const long hlo = std::max(h - 1, 0L);
        const long hhi = std::min(h + 1, nh - 1);
        long count = 0;
        // The first image sums in double, the second one in RealDat.
        double sum0 = 0.0;
        RealDat sum1 = 0;
        for (long vv = vlo; vv <= vhi; ++vv) {
          const unsigned char* wr = W + static_cast<size_t>(vv) * static_cast<size_t>(nh);
          for (long hh = hlo; hh <= hhi; ++hh) {
            if (!wr[hh] || (vv == v && hh == h)) continue;
            ++count;
            sum0 += images[0]->Rows()[vv][hh];
            if (nImages == 2) sum1 += images[1]->Rows()[vv][hh];
          }
        }
        if (count == 0) continue;
        const double inv = 1.0 / static_cast<double>(count);
        images[0]->Rows()[v][h] = static_cast<RealDat>(sum0 * inv);
        if (nImages == 2) images[1]->Rows()[v][h] = static_cast<RealDat>(static_cast<double>(sum1) * inv);
        S.Rows()[v][h] = 1;
      }
    }
  });
}

/// Passes over the region until n passes are made (at least one) or a pass would start
/// with no invalid pixel in the region.
template <int nImages>
void Passes(iImageR* const* images, iUcharField& S, short n, long v0, long v1, long h0, long h1) {
  const size_t size = S.Size();
  std::vector<unsigned char>& W = WorkMask(size);
  for (long pass = 0;;) {
    if (!AnyInvalid(S, v0, v1, h0, h1)) return;
    std::memcpy(W.data(), S.Data(), size);
    Pass<nImages>(images, S, W.data(), v0, v1, h0, h1);
    ++pass;
    if (pass >= n) return;
  }
}

}  // namespace

void Dilate8(iImageR& I, iUcharField& S, short n) {
  if (I.Getnv() != S.Getnv() || I.Getnh() != S.Getnh())
    ErrExit("Dilate8", "nv,nh of I and S field are not consistent");
  if (S.isEmpty()) return;
  if (S.Getnv() == 1 && S.Getnh() == 1) return;
  iImageR* images[1] = {&I};
  Passes<1>(images, S, n, 0, S.Getnv(), 0, S.Getnh());
}

void Dilate8(iImageR& I1, iImageR& I2, iUcharField& S, short n, bool borders) {
  if (I1.Getnv() != S.Getnv() || I1.Getnh() != S.Getnh() || I2.Getnv() != S.Getnv() || I2.Getnh() != S.Getnh())
    ErrExit("Dilate8", "nv,nh of I1, I2 and S field are not consistent");
  if (S.isEmpty()) return;
  if (S.Getnv() == 1 && S.Getnh() == 1) return;
  iImageR* images[2] = {&I1, &I2};
  const long nv = S.Getnv();
  const long nh = S.Getnh();
  if (borders)
    Passes<2>(images, S, n, 0, nv, 0, nh);
  else
    Passes<2>(images, S, n, 1, nv - 1, 1, nh - 1);
}

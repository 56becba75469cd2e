// Dense backward warps of iYUV420 (MoveBackRegion, MoveBackCubic). The luminance is warped as a
// real plane along the field; the chroma follows at half size, each chroma sample moved by half
// the mean vector of its 2 x 2 block (or by half the shared vector of a half-size field), and a
// chroma sample outside its validity band clears the mask of its block. Both go through the
// dense kernels of the real planes (packed and threaded, the same bytes on every path).

#include <algorithm>
#include <vector>

#include "ErrExit.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "RealDenseWarps.h"
#include "YuvMotion.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iYUV420.h"

namespace {

/// Fewest chroma rows per thread chunk of the mask pass.
constexpr long kMinChromaRows = 16;

// The luminance field as the kernels read it: a copy when it is a plane of the output.
densewarp::MotionField LumaField(const iYUV420& out, const iRealField& DV, const iRealField& DH,
                                 std::vector<RealDat>& keepV, std::vector<RealDat>& keepH) {
  const auto isOutput = [&](const iRealField& f) {
    return &f == &out.GetY() || &f == &out.GetU() || &f == &out.GetV();
  };
  densewarp::MotionField f;
  f.m_nv = DV.Getnv();
  f.m_nh = DV.Getnh();
  if (DV.Size() == 0) return f;
  f.m_dv = densewarp::KeepIfAliased(DV.Data(), DV.Size(), isOutput(DV), keepV);
  f.m_dh = densewarp::KeepIfAliased(DH.Data(), DH.Size(), isOutput(DH), keepH);
  return f;
}

// The checks both warps share, in their order, under the place "MoveBackRegion".
void CheckDense(const iYUV420& src, const iRealField& DV, const iRealField& DH, long nv, long nh) {
  const char* where = "MoveBackRegion";
  if (src.Getnv() == 0 || src.Getnh() == 0) ErrExit(where, "Image with size zero not allowed");
  if (nv % 2 != 0 || nh % 2 != 0) ErrExit(where, "Size of output image must be even");
  if (nv == 0 || nh == 0) ErrExit(where, "Output image with size zero not allowed");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "DV and DH must have same size");
}

// A block's mask bytes stay set only where its chroma sample was valid too.
void ClearByChroma(unsigned char* mask, const unsigned char* chroma, long nv, long nh) {
  const long cnv = nv / 2;
  const long cnh = nh / 2;
  ParallelRowsIfWorth(cnv, kMinChromaRows, nh, [&](long begin, long end) {
    for (long i = begin; i < end; ++i) {
      const unsigned char* c = chroma + i * cnh;
      unsigned char* m0 = mask + 2 * i * nh;
      unsigned char* m1 = m0 + nh;
      for (long j = 0; j < cnh; ++j) {
        if (c[j]) continue;
        m0[2 * j] = m0[2 * j + 1] = 0;
        m1[2 * j] = m1[2 * j + 1] = 0;
      }
    }
  });
}

}  // namespace

// Shared body of the two members once the sizes are known: halfSize only for MoveBackRegion.
void iYUV420::WarpDense(iImageUC& S, const iYUV420& source, const iRealField& DV, const iRealField& DH,
                        long nv, long nh, bool halfSize, bool cubic) {
  // A source that is this image is read from a copy: sizing the output would destroy it.
  iYUV420 copy;
  const iYUV420& src = &source == this ? (copy = source) : source;
  std::vector<RealDat> keepV, keepH;
  const densewarp::MotionField luma = LumaField(*this, DV, DH, keepV, keepH);
  yuvmotion::ChromaField chroma;
  yuvmotion::MakeChromaField(DV, DH, halfSize, chroma);
  Resize(nv, nh);
  S.Resize(nv, nh);

  const realwarps::PlaneSet y = yuvmotion::LumaPlanes(src, *this);
  const realwarps::PlaneSet uv = yuvmotion::ChromaPlanes(src, *this);
  const long srcNv = src.Getnv();
  const long srcNh = src.Getnh();
  std::vector<unsigned char> chromaMask(static_cast<size_t>(nv / 2) * static_cast<size_t>(nh / 2));
  if (cubic) {
    densewarp::WarpCubic(y, S.Data(), srcNv, srcNh, luma);
    densewarp::WarpCubic(uv, chromaMask.data(), srcNv / 2, srcNh / 2, chroma.View());
  } else {
    densewarp::WarpBilinear(y, S.Data(), srcNv, srcNh, nv, nh, luma, halfSize);
    densewarp::WarpBilinear(uv, chromaMask.data(), srcNv / 2, srcNh / 2, nv / 2, nh / 2, chroma.View(),
                            false);
  }
  ClearByChroma(S.Data(), chromaMask.data(), nv, nh);
}

void iYUV420::MoveBackRegion(iImageUC& S, const iYUV420* src, const iRealField& DV, const iRealField& DH,
                             long nv, long nh) {
  CheckDense(*src, DV, DH, nv, nh);
  if (DV.Getnv() > nv || DV.Getnh() > nh)
    ErrExit("MoveBackRegion", "Size of motion field larger than size of output image");
  const long f = CalcRedFact(nv, nh, DV.Getnv(), DV.Getnh());
  if (f > 1) {
    // A field of a quarter size or less is refused only after the output has been sized.
    Resize(nv, nh);
    S.Resize(nv, nh);
    if (f == 2) ErrExit("MoveBackKernel", "Two times reduced motion images disabled __NOWARPR2YUV420__)");
    ErrExit("MoveBackKernel", "Not supported reduce factor: %ld", f);
  }
  WarpDense(S, *src, DV, DH, nv, nh, f == 1, false);
}

void iYUV420::MoveBackCubic(iImageUC& S, const iYUV420* src, const iRealField& DV, const iRealField& DH) {
  const long nv = DV.Getnv();
  const long nh = DV.Getnh();
  CheckDense(*src, DV, DH, nv, nh);
  WarpDense(S, *src, DV, DH, nv, nh, false, true);
}

void iYUV420::MoveBackRegion(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH,
                             long nv, long nh) {
  const iYUV420* src = iImageAs<iYUV420>(pI);
  if (!src) ErrExit("iYUV420::MoveBackRegion", "pI must point to iYUV420 object");
  MoveBackRegion(S, src, DV, DH, nv, nh);
}

void iYUV420::MoveBackCubic(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH) {
  const iYUV420* src = iImageAs<iYUV420>(pI);
  if (!src) ErrExit("iYUV420::MoveBackCubic", "pI must point to iYUV420 object");
  MoveBackCubic(S, src, DV, DH);
}

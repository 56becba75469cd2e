// Forward splat of iYUV420 (TrueMoveRegionNoF): the luminance is splatted at full resolution
// with its own fraction map, the two chroma planes at half resolution with one shared map,
// each chroma sample moved by the chroma motion of its block. Both go through the splat
// kernels of the real planes (threaded, the same bytes for any thread count).

#include <vector>

#include "ErrExit.h"
#include "FracHandover.h"
#include "LibUtil.h"
#include "RealSplat.h"
#include "YuvMotion.h"
#include "iImageR.h"
#include "iImgArrR.h"
#include "iRealField.h"
#include "iYUV420.h"

void iYUV420::TrueMoveRegionNoF(iImgArrR& Frac, const iYUV420& source, const iRealField& DV,
                                const iRealField& DH, long nv, long nh, RealDat FracTolerance,
                                bool normalise) {
  const char* where = "iYUV420::TrueMoveRegionNoF";
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "Size of motion images differ");
  if (nv < 0 || nh < 0) ErrExit(where, "Output (%ld,%ld) size must be >= 0", nv, nh);
  if (nv % 2 != 0 || nh % 2 != 0) ErrExit(where, "Output (%ld,%ld) size must be devisble by two", nv, nh);
  if (!(FracTolerance >= 0))
    ErrExit(where, "FracTolerance (%g) must be >= 0.", static_cast<double>(FracTolerance));

  // Inputs that sizing the outputs would destroy (this image, its planes or a fraction map)
  // are read from copies.
  const auto isOutput = [&](const iRealField& f) {
    if (&f == Y || &f == U || &f == V) return true;
    for (long k = 0; k < Frac.GetLength(); ++k)
      if (&f == static_cast<const iRealField*>(Frac(k))) return true;
    return false;
  };
  iYUV420 sourceCopy;
  const bool sourceIsOutput =
      &source == this || isOutput(*source.Y) || isOutput(*source.U) || isOutput(*source.V);
  const iYUV420& src = sourceIsOutput ? (sourceCopy = source) : source;
  std::vector<RealDat> keepV, keepH;
  densewarp::MotionField luma;
  luma.m_nv = DV.Getnv();
  luma.m_nh = DV.Getnh();
  if (DV.Size() > 0) {
    luma.m_dv = densewarp::KeepIfAliased(DV.Data(), DV.Size(), isOutput(DV), keepV);
    luma.m_dh = densewarp::KeepIfAliased(DH.Data(), DH.Size(), isOutput(DH), keepH);
  }

  ResizeAndClear(nv, nh);
  Frac.Resize(2);
  iImageR& lumaFrac = *Frac(0);
  iImageR& chromaFrac = *Frac(1);
  lumaFrac.ResizeAndClear(nv, nh);
  chromaFrac.ResizeAndClear(nv / 2, nh / 2);
  const long srcNv = src.Getnv();
  const long srcNh = src.Getnh();
  if (srcNv == 0 || srcNh == 0) return;
  const long f = CalcRedFact(srcNv, srcNh, luma.m_nv, luma.m_nh);
  if (f == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (f > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", f);
  if (nv == 0 || nh == 0) return;

  // The chroma motion comes from the luminance field as the kernels read it (a copy where the
  // field was a plane of this image, which has just been cleared).
  iRealField fieldV(luma.m_nv, luma.m_nh, iClear::No);
  iRealField fieldH(luma.m_nv, luma.m_nh, iClear::No);
  std::copy(luma.m_dv, luma.m_dv + fieldV.Size(), fieldV.Data());
  std::copy(luma.m_dh, luma.m_dh + fieldH.Size(), fieldH.Data());
  yuvmotion::ChromaField chroma;
  yuvmotion::MakeChromaField(fieldV, fieldH, f == 1, chroma);

  const realwarps::PlaneSet y = yuvmotion::LumaPlanes(src, *this);
  realsplat::Splat(y, lumaFrac.Data(), srcNv, srcNh, nv, nh, luma, f == 1, FracTolerance);
  const realwarps::PlaneSet uv = yuvmotion::ChromaPlanes(src, *this);
  realsplat::Splat(uv, chromaFrac.Data(), srcNv / 2, srcNh / 2, nv / 2, nh / 2, chroma.View(), false,
                   FracTolerance);
  if (!normalise) return;
  realsplat::Normalise(y, lumaFrac.Data(), Y->Size(), false);
  realsplat::Normalise(uv, chromaFrac.Data(), U->Size(), true);
}

void iYUV420::TrueMoveRegionNoF(iImgArr** pFrac, const iImage* pI, const iRealField& DV, const iRealField& DH,
                                long nv, long nh, RealDat FracTolerance, bool normalise) {
  const char* where = "iYUV420::TrueMoveRegionNoF";
  const iYUV420* src = iImageAs<iYUV420>(pI);
  if (!src) ErrExit(where, "pI must point to iYUV420 object");
  frachandover::WithFractionArray<iImgArrR>(pFrac, where, [&](iImgArrR& frac) {
    TrueMoveRegionNoF(frac, *src, DV, DH, nv, nh, FracTolerance, normalise);
  });
}

// Dense backward warps of the colour images: iRGB runs the real planes' kernels on its three
// planes with one position per pixel; iXRGB samples its packed pixels in fixed point, positions
// in 1/32 pixel, with the interpolation routines of its global warps.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "RealDenseWarps.h"
#include "XrgbMotion.h"
#include "XrgbWarps.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRGB.h"
#include "iXRGB.h"

namespace {

/// Fewest output rows per thread chunk of the fixed-point warps.
constexpr long kMinRowsPerChunk = 8;
/// Sample operations per output pixel, for the threads' size test.
constexpr long kWorkPerPixel = 24;
/// Positions of the fixed-point warps are in 1/32 pixel.
constexpr RealDat kFixedScale = 32.0f;

// ---- iRGB ----

// The planes of src and the field as warp inputs; those that sizing out would destroy (src
// is out, or the field is one of out's planes) are copies.
struct RgbInputs {
  realwarps::PlaneSet m_planes;
  densewarp::MotionField m_field;
  std::vector<RealDat> m_keep[5];

  RgbInputs(const iRGB& out, const iRGB& src, const iRealField& DV, const iRealField& DH) {
    const iImageR* from[3] = {&src.GetR(), &src.GetG(), &src.GetB()};
    m_planes.m_count = 3;
    for (int k = 0; k < 3; ++k)
      m_planes.m_src[k] = densewarp::KeepIfAliased(from[k]->Data(), from[k]->Size(), &src == &out, m_keep[k]);
    const auto isOutPlane = [&out](const iRealField& f) {
      return &f == static_cast<const iRealField*>(&out.GetR()) ||
             &f == static_cast<const iRealField*>(&out.GetG()) ||
             &f == static_cast<const iRealField*>(&out.GetB());
    };
    m_field.m_nv = DV.Getnv();
    m_field.m_nh = DV.Getnh();
    if (DV.Size() > 0) {
      m_field.m_dv = densewarp::KeepIfAliased(DV.Data(), DV.Size(), isOutPlane(DV), m_keep[3]);
      m_field.m_dh = densewarp::KeepIfAliased(DH.Data(), DH.Size(), isOutPlane(DH), m_keep[4]);
    }
  }

  realwarps::PlaneSet Into(iRGB& out) const {
    realwarps::PlaneSet p = m_planes;
    p.m_dst[0] = out.GetR().Data();
    p.m_dst[1] = out.GetG().Data();
    p.m_dst[2] = out.GetB().Data();
    return p;
  }
};

// ---- iXRGB ----

// Fixed-point warp of srcNv x srcNh pixels into nv x nh: pixel (y, x) takes the vector
// (y >> shift, x >> shift) of pairs (1/32 pixel, fieldNh vectors a row). Bicubic results are
// clamped to 0..255, bilinear ones stored as computed; the spare word is never written.
void WarpFixed(const XRGBPixel* src, long srcNv, long srcNh, XRGBPixel* dst, unsigned char* mask, long nv,
               long nh, const int16_t* pairs, long fieldNh, int shift, bool cubic) {
  xrgbwarp::WarpFrame f;
  f.m_src = src;
  f.m_nv = srcNv;
  f.m_nh = srcNh;
  f.m_upper = 0;
  f.m_eV = srcNv;
  f.m_left = 0;
  f.m_eH = srcNh;
  f.m_cubic = cubic;
  // The bicubic warp clamps as the global warps do, so it takes their packed row kernels; their
  // whole-row form needs an output as wide as the source. The bilinear one stores its words
  // unclamped and stays on the scalar rule.
  const KernelPath path = cubic ? std::min(ActiveKernelPath(), ProcessorKernelPath()) : KernelPath::Scalar;
  ParallelRowsIfWorth(nv, kMinRowsPerChunk, nh * kWorkPerPixel, [&](long begin, long end) {
    thread_local std::vector<int32_t> t_positions;
    if (t_positions.size() < static_cast<size_t>(2 * nh)) t_positions.resize(static_cast<size_t>(2 * nh));
    int32_t* qv = t_positions.data();
    int32_t* qh = qv + nh;
    for (long y = begin; y < end; ++y) {
      const int16_t* row = pairs + 2 * (y >> shift) * fieldNh;
      const int64_t baseV = 32 * static_cast<int64_t>(y);
      for (long x = 0; x < nh; ++x) {
        const int16_t* v = row + 2 * (x >> shift);
        // Within 32 bits for every picture the library can hold (sides below 2^26).
        qv[x] = static_cast<int32_t>(std::clamp<int64_t>(baseV + v[0], INT32_MIN, INT32_MAX));
        qh[x] = static_cast<int32_t>(
            std::clamp<int64_t>(32 * static_cast<int64_t>(x) + v[1], INT32_MIN, INT32_MAX));
      }
      XRGBPixel* out = dst + y * nh;
      unsigned char* m = mask + y * nh;
      // The row kernels write row 0 of their frame: this output row.
      xrgbwarp::WarpFrame rowFrame = f;
      rowFrame.m_dst = out;
      rowFrame.m_mask = m;
      if (path >= KernelPath::AVX2 && nh == srcNh) {
        xrgbwarp::SampleRow(rowFrame, 0, qv, qh, KernelPath::AVX2);
      } else if (path != KernelPath::Scalar) {
        xrgbwarp::SampleSpanSSE2(rowFrame, 0, 0, nh, qv, qh);
      } else {
        for (long x = 0; x < nh; ++x) {
          XRGBPixel p;
          m[x] = xrgbwarp::SamplePixel(f, qv[x], qh[x], p);
          if (cubic) {
            xrgbwarp::StorePixel(out[x], p);
          } else {
            out[x].B = p.B;
            out[x].G = p.G;
            out[x].R = p.R;
          }
        }
      }
    }
  });
}

// The source pixels, or a copy when the output is the source itself.
const XRGBPixel* SourcePixels(const iXRGB& src, const iXRGB& out, std::vector<XRGBPixel>& keep) {
  const size_t n = static_cast<size_t>(src.Getnv()) * static_cast<size_t>(src.Getnh());
  if (&src != &out) return src.Data();
  keep.assign(src.Data(), src.Data() + n);
  return keep.data();
}

}  // namespace

// ==== iRGB ====

void iRGB::MoveBackRegion(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH,
                          long outNv, long outNh) {
  const char* where = "iRGB::MoveBackRegion";
  const iRGB* src = iImageAs<iRGB>(pI);
  if (!src) ErrExit(where, "pI must point to iRGB object");
  const long srcNv = src->GetR().Getnv();
  const long srcNh = src->GetR().Getnh();
  if (outNv == 0 || outNh == 0 || srcNv == 0 || srcNh == 0 || DV.Getnv() == 0 || DV.Getnh() == 0)
    ErrExit(where, "Image with size zero not allowed");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "DV and DH must have same size");
  // Every refusal comes before the output or the mask is touched.
  const long f = CalcRedFact(outNv, outNh, DV.Getnv(), DV.Getnh());
  if (f == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (f > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", f);
  const RgbInputs in(*this, *src, DV, DH);
  Resize(outNv, outNh);
  S.Resize(outNv, outNh);
  densewarp::WarpBilinear(in.Into(*this), S.Data(), srcNv, srcNh, outNv, outNh, in.m_field, f == 1);
}

void iRGB::MoveBackCubic(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH) {
  const char* where = "iRGB::MoveBackCubic";
  const iRGB* src = iImageAs<iRGB>(pI);
  if (!src) ErrExit(where, "pI must point to iRGB object");
  if (DV.Getnv() == 0 || DV.Getnh() == 0 || DH.Getnv() == 0 || DH.Getnh() == 0)
    ErrExit(where, "DV or DH with size zero not allowed");
  const long srcNv = src->GetR().Getnv();
  const long srcNh = src->GetR().Getnh();
  if (srcNv == 0 || srcNh == 0) ErrExit(where, "Image with size zero not allowed");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "DV and DH must have same size");
  const long fieldNv = DV.Getnv();
  const long fieldNh = DV.Getnh();
  const RgbInputs in(*this, *src, DV, DH);
  Resize(fieldNv, fieldNh);
  S.Resize(fieldNv, fieldNh);
  densewarp::WarpCubic(in.Into(*this), S.Data(), srcNv, srcNh, in.m_field);
}

// ==== iXRGB ====

void iXRGB::MoveBackRegion(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH,
                           long outNv, long outNh) {
  const char* where = "iXRGB::MoveBackRegion";
  const iXRGB* src = iImageAs<iXRGB>(pI);
  if (!src) ErrExit(where, "pI must point to iXRGB object");
  if (outNv == 0 || outNh == 0) ErrExit(where, "Output image with size zero not allowed");
  if (src->nv == 0 || src->nh == 0) ErrExit(where, "Input image with size zero not allowed");
  if (DV.Getnv() == 0 || DV.Getnh() == 0) ErrExit(where, "Image with size zero not allowed");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "DV and DH must have same size");
  // Every refusal comes before the output or the mask is touched.
  const long f = CalcRedFact(outNv, outNh, DV.Getnv(), DV.Getnh());
  if (f == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (f > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", f);
  const long srcNv = src->nv;
  const long srcNh = src->nh;
  std::vector<XRGBPixel> keep;
  const XRGBPixel* from = SourcePixels(*src, *this, keep);
  const int16_t* pairs = xrgbmotion::Quantise(DV, DH, kFixedScale);
  Resize(outNv, outNh);
  S.Resize(outNv, outNh);
  WarpFixed(from, srcNv, srcNh, Data(), S.Data(), outNv, outNh, pairs, DV.Getnh(), f == 1 ? 1 : 0, false);
}

void iXRGB::MoveBackCubic(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH) {
  const char* where = "iXRGB::MoveBackCubic";
  const iXRGB* src = iImageAs<iXRGB>(pI);
  if (!src) ErrExit(where, "pI must point to iXRGB object");
  if (src->nv == 0 || src->nh == 0) ErrExit(where, "Input image with size zero not allowed");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "DV and DH must have same size");
  if (DV.Getnv() == 0 || DV.Getnh() == 0) ErrExit(where, "Image with size zero not allowed");
  const long srcNv = src->nv;
  const long srcNh = src->nh;
  std::vector<XRGBPixel> keep;
  const XRGBPixel* from = SourcePixels(*src, *this, keep);
  Resize(DV.Getnv(), DV.Getnh());
  S.Resize(DV.Getnv(), DV.Getnh());
  const int16_t* pairs = xrgbmotion::Quantise(DV, DH, kFixedScale);
  WarpFixed(from, srcNv, srcNh, Data(), S.Data(), nv, nh, pairs, DV.Getnh(), 0, true);
}

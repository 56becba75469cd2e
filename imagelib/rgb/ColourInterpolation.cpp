// In-between interpolation of the colour images: iRGB runs the real planes' kernel on its three
// planes (single precision, decisions on the channel sums); iXRGB interpolates its packed
// pixels in integers, positions and values in 1/256.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ErrExit.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "RealInterpolation.h"
#include "XrgbMotion.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iXRGB.h"

namespace {

/// Above this relative position the second frame is the near one (real planes, compared in
/// single precision for iRGB).
constexpr float kSwapAbove = 0.500001f;
/// Within this of 0.5 both frames are equally near: the first is taken, with k = -1 exactly.
constexpr float kHalfTolerance = 1e-6f;

// ---- iXRGB kernel ----

/// Motion of the copy in 1/64 pixel.
constexpr RealDat kMotionScale = 64.0f;
/// Integer parameters saturate here, far beyond any value they are compared with.
constexpr double kMaxParameter = 1099511627776.0;  // 2^40
/// Fewest rows per thread chunk.
constexpr long kMinRowsPerChunk = 8;
/// Sample operations per output pixel, for the threads' size test.
constexpr long kWorkPerPixel = 48;

// floor(x + 0.5) of a non-negative x, saturated (classified in floating point first).
int64_t RoundedParameter(double x) {
  const double r = std::floor(x + 0.5);
  if (!(r < kMaxParameter)) return static_cast<int64_t>(kMaxParameter);
  return static_cast<int64_t>(r);
}

// <x>: x / 256 rounded by a sign-dependent offset and an arithmetic shift (floor).
inline int64_t Round256(int64_t x) {
  return x >= 0 ? (x + 128) >> 8 : (x - 128) >> 8;
}

struct XFrames {
  const XRGBPixel* m_near;
  const XRGBPixel* m_far;
  XRGBPixel* m_out;
  long m_nv, m_nh;
};

struct XParams {
  int64_t m_w, m_s, m_k;  // far weight, far factor, near factor (1/256)
  int64_t m_t1, m_t2;     // the tolerances in 1/256
  bool m_halfSize;
};

struct XFetch {
  bool m_valid;
  size_t m_a, m_b, m_c, m_d;  // (r0, c0), (r0, c1), (r1, c0), (r1, c1)
  int64_t m_fy, m_fx;
};

// Rows (or columns) of a fetch at Q (1/256 pixel) in a frame of n.
inline void Locate(int64_t q, long n, long& i0, long& i1, int64_t& f) {
  const int64_t i = q >> 8;  // floor
  f = q - 256 * i;
  if (q >= 0 && i < n - 1) {
    i0 = static_cast<long>(i);
    i1 = i0 + 1;
  } else {
    i0 = i1 = q < 0 ? 0 : n - 1;
  }
}

inline XFetch Place(int64_t y, int64_t x, long nv, long nh) {
  XFetch f;
  f.m_valid =
      y >= -256 && y < 256 * static_cast<int64_t>(nv) && x >= -256 && x < 256 * static_cast<int64_t>(nh);
  long r0, r1, c0, c1;
  Locate(y, nv, r0, r1, f.m_fy);
  Locate(x, nh, c0, c1, f.m_fx);
  const size_t w = static_cast<size_t>(nh);
  f.m_a = static_cast<size_t>(r0) * w + static_cast<size_t>(c0);
  f.m_b = static_cast<size_t>(r0) * w + static_cast<size_t>(c1);
  f.m_c = static_cast<size_t>(r1) * w + static_cast<size_t>(c0);
  f.m_d = static_cast<size_t>(r1) * w + static_cast<size_t>(c1);
  return f;
}

// The fetched values of B, G and R in 1/256 of a level. Where the two rows (or columns) are
// one, their difference is 0 and that direction adds nothing.
inline void Values(const XRGBPixel* I, const XFetch& f, int64_t v[3]) {
  const XRGBPixel& a = I[f.m_a];
  const XRGBPixel& b = I[f.m_b];
  const XRGBPixel& c = I[f.m_c];
  const XRGBPixel& d = I[f.m_d];
  const int64_t fx = f.m_fx, fy = f.m_fy;
  const auto one = [&](int64_t pa, int64_t pb, int64_t pc, int64_t pd) {
    const int64_t top = 256 * pa + fx * (pb - pa);
    const int64_t bottom = 256 * pc + fx * (pd - pc);
    return top + Round256(fy * (bottom - top));
  };
  v[0] = one(a.B, b.B, c.B, d.B);
  v[1] = one(a.G, b.G, c.G, d.G);
  v[2] = one(a.R, b.R, c.R, d.R);
}

inline void Store(XRGBPixel& out, const int64_t v[3]) {
  out.B = static_cast<uint16_t>(Round256(v[0]));
  out.G = static_cast<uint16_t>(Round256(v[1]));
  out.R = static_cast<uint16_t>(Round256(v[2]));
}

// Output pixel at index out from the near and far fetches; true when counted.
inline bool Decide(const XFrames& fr, const XParams& p, const XFetch& nf, const XFetch& ff, size_t out) {
  int64_t n[3], f[3];
  Values(fr.m_near, nf, n);
  Values(fr.m_far, ff, f);
  bool counted = false;
  bool keepNear = false;
  if (nf.m_valid && ff.m_valid) {
    const int64_t sn = n[0] + n[1] + n[2];
    const int64_t sf = f[0] + f[1] + f[2];
    const int64_t d = (p.m_w * std::llabs(sn - sf) + 128) >> 8;
    // T2 saturates far above 32 bits and words beyond 255 make large sums: 128-bit product.
    counted = static_cast<__int128>(256 * d) >
              static_cast<__int128>(p.m_t2) * std::max<int64_t>(sn, 765 * 256 - sn);
    keepNear = d > p.m_t1;
  } else if (nf.m_valid) {
    keepNear = true;
  } else if (ff.m_valid) {
    Store(fr.m_out[out], f);
    return false;
  }
  if (keepNear) {
    Store(fr.m_out[out], n);
  } else {
    int64_t blend[3];
    for (int k = 0; k < 3; ++k) blend[k] = n[k] + Round256(p.m_w * (f[k] - n[k]));
    Store(fr.m_out[out], blend);
  }
  return counted;
}

size_t XRowsFull(const XFrames& fr, const int16_t* pairs, const XParams& p, long begin, long end) {
  size_t counted = 0;
  for (long y = begin; y < end; ++y) {
    const int16_t* q = pairs + 2 * static_cast<size_t>(y) * static_cast<size_t>(fr.m_nh);
    for (long x = 0; x < fr.m_nh; ++x) {
      const int64_t ev = Round256(4 * q[2 * x] * p.m_s);
      const int64_t eh = Round256(4 * q[2 * x + 1] * p.m_s);
      const int64_t y256 = 256 * static_cast<int64_t>(y), x256 = 256 * static_cast<int64_t>(x);
      const XFetch farF = Place(y256 + ev, x256 + eh, fr.m_nv, fr.m_nh);
      const XFetch nearF = Place(y256 + Round256(ev * p.m_k), x256 + Round256(eh * p.m_k), fr.m_nv, fr.m_nh);
      counted += Decide(fr, p, nearF, farF, static_cast<size_t>(y) * fr.m_nh + x) ? 1 : 0;
    }
  }
  return counted;
}

size_t XRowsHalf(const XFrames& fr, const int16_t* pairs, long fieldNh, const XParams& p, long begin,
                 long end) {
  size_t counted = 0;
  for (long i = begin; i < end; ++i) {
    for (long j = 0; j < fieldNh; ++j) {
      const int16_t* q = pairs + 2 * (static_cast<size_t>(i) * fieldNh + j);
      const int64_t ev = Round256(4 * q[0] * p.m_s);
      const int64_t eh = Round256(4 * q[1] * p.m_s);
      const int64_t by = 512 * static_cast<int64_t>(i), bx = 512 * static_cast<int64_t>(j);
      const int64_t nearV = Round256(ev * p.m_k), nearH = Round256(eh * p.m_k);
      for (long a = 0; a < 2 && 2 * i + a < fr.m_nv; ++a) {
        for (long b = 0; b < 2 && 2 * j + b < fr.m_nh; ++b) {
          const XFetch farF = Place(by + ev + 256 * a, bx + eh + 256 * b, fr.m_nv, fr.m_nh);
          const XFetch nearF = Place(by + nearV + 256 * a, bx + nearH + 256 * b, fr.m_nv, fr.m_nh);
          counted += Decide(fr, p, nearF, farF, static_cast<size_t>(2 * i + a) * fr.m_nh + 2 * j + b) ? 1 : 0;
        }
      }
    }
  }
  return counted;
}

size_t XInterpolate(const XFrames& fr, const int16_t* pairs, long fieldNv, long fieldNh, const XParams& p) {
  if (fr.m_nv <= 0 || fr.m_nh <= 0) return 0;
  std::atomic<size_t> total{0};
  const long rows = p.m_halfSize ? fieldNv : fr.m_nv;
  ParallelRowsIfWorth(
      rows, kMinRowsPerChunk, fr.m_nh * kWorkPerPixel * (p.m_halfSize ? 2 : 1), [&](long begin, long end) {
        const size_t n =
            p.m_halfSize ? XRowsHalf(fr, pairs, fieldNh, p, begin, end) : XRowsFull(fr, pairs, p, begin, end);
        total.fetch_add(n, std::memory_order_relaxed);
      });
  return total.load();
}

}  // namespace

// ==== iRGB ====

bool iRGB::DirectIntPolB(const iImage* pI1, const iImage* pI2, const iRealField& DV, const iRealField& DH,
                         RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const char* where = "iRGB::DirectIntPolB";
  const iRGB* I1 = iImageAs<iRGB>(pI1);
  const iRGB* I2 = iImageAs<iRGB>(pI2);
  if (!I1 || !I2) ErrExit(where, "pI1 and pI2 must point to iRGB objects");
  const long nvIn = I1->Getnv();
  const long nhIn = I1->Getnh();
  if (I2->Getnv() != nvIn || I2->Getnh() != nhIn) ErrExit(where, "Size of input images differ");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "Size of motion images differ");
  if (!(diffTol1 >= 0)) ErrExit(where, "diffTol1 must be >= 0");
  if (!(diffTol2 >= 0)) ErrExit(where, "diffTol2 must be >= 0");
  if (!(maxMeanDiff >= 0)) ErrExit(where, "maxMeanDiff must be >= 0");
  if (!(relpos >= 0) || relpos > 1)
    ErrExit(where, "relpos (%g) must be in [0;1]", static_cast<double>(relpos));
  const long r = CalcRedFact(nvIn, nhIn, DV.Getnv(), DV.Getnh());

  // An input that is this image would be read while it is written, and fields that are its
  // planes would be resized: such inputs are read from copies.
  const auto isOutput = [this](const iRealField& f) { return &f == R || &f == G || &f == B; };
  std::vector<RealDat> keep[8];
  const iImageR* first[3] = {&I1->GetR(), &I1->GetG(), &I1->GetB()};
  const iImageR* second[3] = {&I2->GetR(), &I2->GetG(), &I2->GetB()};
  realinterp::Frames fr;
  fr.m_count = 3;
  const RealDat* a[3];
  const RealDat* b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = densewarp::KeepIfAliased(first[k]->Data(), first[k]->Size(), I1 == this, keep[k]);
    b[k] = densewarp::KeepIfAliased(second[k]->Data(), second[k]->Size(), I2 == this, keep[3 + k]);
  }
  densewarp::MotionField field;
  field.m_nv = DV.Getnv();
  field.m_nh = DV.Getnh();
  if (DV.Size() > 0) {
    field.m_dv = densewarp::KeepIfAliased(DV.Data(), DV.Size(), isOutput(DV), keep[6]);
    field.m_dh = densewarp::KeepIfAliased(DH.Data(), DH.Size(), isOutput(DH), keep[7]);
  }
  Resize(nvIn, nhIn);
  if (r == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (r > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", r);

  realinterp::Params p;
  const bool swap = relpos > kSwapAbove;
  for (int k = 0; k < 3; ++k) {
    fr.m_near[k] = swap ? b[k] : a[k];
    fr.m_far[k] = swap ? a[k] : b[k];
  }
  fr.m_out[0] = R->Data();
  fr.m_out[1] = G->Data();
  fr.m_out[2] = B->Data();
  fr.m_nv = nvIn;
  fr.m_nh = nhIn;
  if (swap) {
    p.m_w = static_cast<RealDat>(1.0 - relpos);
    p.m_s = -relpos;
    p.m_k = static_cast<RealDat>((1.0 - relpos) / -static_cast<double>(relpos));
  } else {
    p.m_w = relpos;
    if (std::fabs(relpos - 0.5f) < kHalfTolerance) {
      p.m_s = 0.5f;
      p.m_k = -1.0f;
    } else {
      p.m_s = static_cast<RealDat>(1.0 - relpos);
      p.m_k = static_cast<RealDat>(-static_cast<double>(relpos) / (1.0 - relpos));
    }
  }
  p.m_halfSize = r == 1;
  if (p.m_halfSize) p.m_s = static_cast<RealDat>(2.0 * p.m_s);
  p.m_keepNear = static_cast<RealDat>(3.0 * diffTol1);
  p.m_relative = diffTol2;
  const size_t counted = realinterp::Interpolate(fr, field, p);
  const double pixels = static_cast<double>(nvIn) * static_cast<double>(nhIn);
  return pixels > 0 && static_cast<double>(counted) / pixels > maxMeanDiff;
}

// ==== iXRGB ====

bool iXRGB::DirectIntPolB(const iImage* pI1, const iImage* pI2, const iRealField& DV, const iRealField& DH,
                          RealDat relPos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const char* where = "iXRGB::DirectIntPolB";
  const iXRGB* I1 = iImageAs<iXRGB>(pI1);
  const iXRGB* I2 = iImageAs<iXRGB>(pI2);
  if (!I1 || !I2) ErrExit(where, "pImg1 and pImg2 must point to iXRGB objects");
  const long rows = pI1->Getnv();
  const long cols = pI1->Getnh();
  if (pI2->Getnv() != rows || pI2->Getnh() != cols)
    ErrExit(where, "Sizes of input images differ: Image 1: (nv, nh)=(%ld, %ld), Image 2: (nv, nh)=(%ld, %ld)",
            rows, cols, pI2->Getnv(), pI2->Getnh());
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh())
    ErrExit(where, "Sizes of motion images differ: DV: (nv, nh)=(%ld, %ld), DH: (nv, nh)=(%ld, %ld)",
            DV.Getnv(), DV.Getnh(), DH.Getnv(), DH.Getnh());
  if (!(diffTol1 >= 0)) ErrExit(where, "diffTol1 (%g) must be >= 0", static_cast<double>(diffTol1));
  if (!(diffTol2 >= 0)) ErrExit(where, "diffTol2 (%g) must be >= 0", static_cast<double>(diffTol2));
  if (!(maxMeanDiff >= 0)) ErrExit(where, "maxMeanDiff (%g) must be >= 0", static_cast<double>(maxMeanDiff));
  if (!(relPos >= 0) || relPos > 1)
    ErrExit(where, "relPos (%g) must be in [0; 1]", static_cast<double>(relPos));
  const int64_t W = RoundedParameter(256.0 * relPos);
  XParams p;
  p.m_t1 = RoundedParameter(3.0 * diffTol1 * 256.0);
  p.m_t2 = RoundedParameter(256.0 * diffTol2);
  const int64_t M = RoundedParameter(256.0 * maxMeanDiff);

  // An input that is this image would be read while it is written: it is read from a copy.
  const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  std::vector<XRGBPixel> keep;
  const XRGBPixel* first = n > 0 ? I1->Data() : nullptr;
  const XRGBPixel* second = n > 0 ? I2->Data() : nullptr;
  if (n > 0 && (I1 == this || I2 == this)) {
    keep.assign(Data(), Data() + n);
    if (I1 == this) first = keep.data();
    if (I2 == this) second = keep.data();
  }
  const int16_t* pairs = xrgbmotion::Quantise(DV, DH, kMotionScale);
  Resize(rows, cols);
  const long r = CalcRedFact(rows, cols, DV.Getnv(), DV.Getnh());
  if (r == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (r > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", r);

  XFrames fr;
  if (W <= 128) {
    fr.m_near = first;
    fr.m_far = second;
    p.m_w = W;
    p.m_s = 256 - W;
    p.m_k = -(256 * W / (256 - W));
  } else {
    fr.m_near = second;
    fr.m_far = first;
    p.m_w = 256 - W;
    p.m_s = -W;
    p.m_k = (256 * (256 - W)) / -W;
  }
  p.m_halfSize = r == 1;
  if (p.m_halfSize) p.m_s *= 2;
  fr.m_out = n > 0 ? Data() : nullptr;
  fr.m_nv = rows;
  fr.m_nh = cols;
  const size_t counted = XInterpolate(fr, pairs, DV.Getnv(), DV.Getnh(), p);
  using Wide = unsigned __int128;
  return static_cast<Wide>(counted) * 256 >
         static_cast<Wide>(M) * static_cast<Wide>(rows) * static_cast<Wide>(cols);
}

// In-between interpolation of real planes (iImageR's and iRGB's): the kernel first, then
// iImageR's DirectIntPolB, which checks its arguments and hands the planes over.

#include "RealInterpolation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "ErrExit.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "iImageR.h"

namespace realinterp {
namespace {

/// Largest value of one channel.
constexpr RealDat kFullScale = 255.0f;
/// Fewest output rows per thread chunk.
constexpr long kMinRowsPerChunk = 8;
/// Sample operations per output pixel and plane, for the threads' size test.
constexpr long kWorkPerSample = 16;

struct Fetch {
  bool m_valid;
  ptrdiff_t m_a, m_b, m_c, m_d;  // (r0, c0), (r0, c1), (r1, c0), (r1, c1)
  bool m_twoRows, m_twoCols;
  float m_fy, m_fx;
};

inline Fetch Place(float py, float px, long nv, long nh) {
  Fetch f;
  f.m_valid = Inside(py, nv) && Inside(px, nh);
  long r0, r1, c0, c1;
  Locate(py, nv, r0, r1, f.m_fy);
  Locate(px, nh, c0, c1, f.m_fx);
  f.m_twoRows = r0 != r1;
  f.m_twoCols = c0 != c1;
  f.m_a = r0 * nh + c0;
  f.m_b = r0 * nh + c1;
  f.m_c = r1 * nh + c0;
  f.m_d = r1 * nh + c1;
  return f;
}

inline float Value(const RealDat* I, const Fetch& f) {
  const float top = f.m_twoCols ? I[f.m_a] + f.m_fx * (I[f.m_b] - I[f.m_a]) : I[f.m_a];
  if (!f.m_twoRows) return top;
  const float bottom = f.m_twoCols ? I[f.m_c] + f.m_fx * (I[f.m_d] - I[f.m_c]) : I[f.m_c];
  return top + f.m_fy * (bottom - top);
}

// Decides output pixel `out` from the fetches of the near and far frame; true when counted.
inline bool Decide(const Frames& fr, const Params& p, const Fetch& nf, const Fetch& ff, ptrdiff_t out) {
  const int count = fr.m_count;
  float n[realwarps::kMaxPlanes];
  float f[realwarps::kMaxPlanes];
  for (int k = 0; k < count; ++k) {
    n[k] = Value(fr.m_near[k], nf);
    f[k] = Value(fr.m_far[k], ff);
  }
  bool counted = false;
  bool keepNear = false;
  if (nf.m_valid && ff.m_valid) {
    float diff = 0;
    float sum = 0;
    for (int k = 0; k < count; ++k) {
      diff += n[k] - f[k];
      sum += n[k];
    }
    const float d = p.m_w * std::fabs(diff);
    const float full = kFullScale * static_cast<float>(count);
    counted = d > p.m_relative * std::max(sum, full - sum);
    keepNear = d > p.m_keepNear;
  } else if (nf.m_valid) {
    keepNear = true;
  } else if (ff.m_valid) {
    for (int k = 0; k < count; ++k) fr.m_out[k][out] = f[k];
    return false;
  }
  for (int k = 0; k < count; ++k) fr.m_out[k][out] = keepNear ? n[k] : n[k] + p.m_w * (f[k] - n[k]);
  return counted;
}

// Output pixel (y, x) from the far position (fy, fx): the near one is k times the offset.
size_t RowsFullSize(const Frames& fr, const densewarp::MotionField& m, const Params& p, long begin,
                    long end) {
  size_t counted = 0;
  for (long y = begin; y < end; ++y) {
    const float fyPos = static_cast<float>(y);
    const RealDat* dv = m.m_dv + y * m.m_nh;
    const RealDat* dh = m.m_dh + y * m.m_nh;
    for (long x = 0; x < fr.m_nh; ++x) {
      const float ev = p.m_s * dv[x];
      const float eh = p.m_s * dh[x];
      const float fxPos = static_cast<float>(x);
      const Fetch farF = Place(fyPos + ev, fxPos + eh, fr.m_nv, fr.m_nh);
      const Fetch nearF = Place(fyPos + p.m_k * ev, fxPos + p.m_k * eh, fr.m_nv, fr.m_nh);
      counted += Decide(fr, p, nearF, farF, y * fr.m_nh + x) ? 1 : 0;
    }
  }
  return counted;
}

// Field rows [begin, end): each vector serves the pixels (2i + a, 2j + b) inside the picture,
// at the block's positions moved by a rows and b columns.
size_t RowsHalfSize(const Frames& fr, const densewarp::MotionField& m, const Params& p, long begin,
                    long end) {
  size_t counted = 0;
  for (long i = begin; i < end; ++i) {
    for (long j = 0; j < m.m_nh; ++j) {
      const float ev = p.m_s * m.m_dv[i * m.m_nh + j];
      const float eh = p.m_s * m.m_dh[i * m.m_nh + j];
      const float by = static_cast<float>(2 * i);
      const float bx = static_cast<float>(2 * j);
      const float farY = by + ev, farX = bx + eh;
      const float nearY = by + p.m_k * ev, nearX = bx + p.m_k * eh;
      for (long a = 0; a < 2 && 2 * i + a < fr.m_nv; ++a) {
        for (long b = 0; b < 2 && 2 * j + b < fr.m_nh; ++b) {
          const float fa = static_cast<float>(a), fb = static_cast<float>(b);
          const Fetch farF = Place(farY + fa, farX + fb, fr.m_nv, fr.m_nh);
          const Fetch nearF = Place(nearY + fa, nearX + fb, fr.m_nv, fr.m_nh);
          counted += Decide(fr, p, nearF, farF, (2 * i + a) * fr.m_nh + 2 * j + b) ? 1 : 0;
        }
      }
    }
  }
  return counted;
}

}  // namespace

size_t Interpolate(const Frames& frames, const densewarp::MotionField& field, const Params& params) {
  if (frames.m_nv <= 0 || frames.m_nh <= 0) return 0;
  std::atomic<size_t> total{0};
  const long rows = params.m_halfSize ? field.m_nv : frames.m_nv;
  const long work = frames.m_nh * kWorkPerSample * frames.m_count * (params.m_halfSize ? 2 : 1);
  ParallelRowsIfWorth(rows, kMinRowsPerChunk, work, [&](long begin, long end) {
    const size_t n = params.m_halfSize ? RowsHalfSize(frames, field, params, begin, end)
                                       : RowsFullSize(frames, field, params, begin, end);
    total.fetch_add(n, std::memory_order_relaxed);
  });
  return total.load();
}

}  // namespace realinterp

// ==== iImageR: in-between interpolation ====

namespace {

/// Above this relative position the second frame is the near one.
constexpr double kSwapAbove = 0.500001;
/// Within this of 0.5 both frames are equally near: the first is taken, with k = -1 exactly.
constexpr float kHalfTolerance = 1e-6f;
constexpr double kCountShare = 0.85;

}  // namespace

bool iImageR::DirectIntPolB(const iImage* pI1, const iImage* pI2, const iRealField& DV, const iRealField& DH,
                            RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const char* where = "iImageR::DirectIntPolB";
  const iImageR* I1 = iImageAs<iImageR>(pI1);
  const iImageR* I2 = iImageAs<iImageR>(pI2);
  if (!I1 || !I2) ErrExit(where, "pI1 and pI2 must point to iImageR objects");
  if (I1->nv != I2->nv || I1->nh != I2->nh) ErrExit(where, "Size of input images differ");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "Size of motion images differ");
  if (!(diffTol1 >= 0)) ErrExit(where, "diffTol1 must be >= 0");
  if (!(diffTol2 >= 0)) ErrExit(where, "diffTol2 must be >= 0");
  if (!(maxMeanDiff >= 0)) ErrExit(where, "maxMeanDiff must be >= 0");
  if (!(relpos >= 0) || relpos > 1)
    ErrExit(where, "relpos (%g) must be in [0;1]", static_cast<double>(relpos));
  const long nvIn = I1->nv;
  const long nhIn = I1->nh;
  const long r = CalcRedFact(nvIn, nhIn, DV.Getnv(), DV.Getnh());

  // Inputs that resizing this image would destroy are read from copies.
  std::vector<RealDat> keep[4];
  const auto kept = [&](const iRealField& f, int slot) {
    return densewarp::KeepIfAliased(f.Data(), f.Size(), &f == static_cast<const iRealField*>(this),
                                    keep[slot]);
  };
  const RealDat* first = kept(*I1, 0);
  const RealDat* second = kept(*I2, 1);
  densewarp::MotionField field;
  field.m_nv = DV.Getnv();
  field.m_nh = DV.Getnh();
  if (DV.Size() > 0) {
    field.m_dv = kept(DV, 2);
    field.m_dh = kept(DH, 3);
  }
  Resize(nvIn, nhIn);
  const RealDat threshold = static_cast<RealDat>(kCountShare * maxMeanDiff);
  if (r == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (r > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", r);

  realinterp::Params p;
  realinterp::Frames fr;
  fr.m_nv = nv;
  fr.m_nh = nh;
  fr.m_out[0] = Data();
  if (relpos > kSwapAbove) {
    fr.m_near[0] = second;
    fr.m_far[0] = first;
    p.m_w = static_cast<RealDat>(1.0 - relpos);
    p.m_s = -relpos;
    p.m_k = static_cast<RealDat>((1.0 - relpos) / -static_cast<double>(relpos));
  } else {
    fr.m_near[0] = first;
    fr.m_far[0] = second;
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
  p.m_keepNear = diffTol1;
  p.m_relative = diffTol2;
  const size_t counted = realinterp::Interpolate(fr, field, p);
  const double pixels = static_cast<double>(nv) * static_cast<double>(nh);
  return pixels > 0 && static_cast<double>(counted) / pixels > threshold;
}

// Motion of the chroma planes of a YUV 4:2:0 image, derived from the luminance field.

#include "YuvMotion.h"

#include "Parallel.h"
#include "iImageR.h"
#include "iRealField.h"
#include "iYUV420.h"

namespace yuvmotion {
namespace {

/// Fewest chroma rows per thread chunk.
constexpr long kMinChromaRows = 16;
/// Share of the block's summed vector that moves its chroma sample (half the mean).
constexpr RealDat kChromaOfSum = 0.125f;
/// Share of a half-size vector that moves the chroma sample (chroma pixels are twice as large).
constexpr RealDat kChromaOfVector = 0.5f;

}  // namespace

densewarp::MotionField ChromaField::View() const {
  densewarp::MotionField f;
  f.m_nv = m_nv;
  f.m_nh = m_nh;
  if (!m_dv.empty()) {
    f.m_dv = m_dv.data();
    f.m_dh = m_dh.data();
  }
  return f;
}

void MakeChromaField(const iRealField& DV, const iRealField& DH, bool halfSize, ChromaField& out) {
  out.m_nv = halfSize ? DV.Getnv() : DV.Getnv() / 2;
  out.m_nh = halfSize ? DV.Getnh() : DV.Getnh() / 2;
  const size_t n = static_cast<size_t>(out.m_nv) * static_cast<size_t>(out.m_nh);
  out.m_dv.resize(n);
  out.m_dh.resize(n);
  if (n == 0) return;
  const RealDat* const* dv = DV.Rows();
  const RealDat* const* dh = DH.Rows();
  const long cnh = out.m_nh;
  ParallelRowsIfWorth(out.m_nv, kMinChromaRows, cnh * 4, [&](long begin, long end) {
    for (long i = begin; i < end; ++i) {
      RealDat* ov = out.m_dv.data() + i * cnh;
      RealDat* oh = out.m_dh.data() + i * cnh;
      if (halfSize) {
        for (long j = 0; j < cnh; ++j) {
          ov[j] = dv[i][j] * kChromaOfVector;
          oh[j] = dh[i][j] * kChromaOfVector;
        }
        continue;
      }
      const RealDat* v0 = dv[2 * i];
      const RealDat* v1 = dv[2 * i + 1];
      const RealDat* h0 = dh[2 * i];
      const RealDat* h1 = dh[2 * i + 1];
      for (long j = 0; j < cnh; ++j) {
        const long c = 2 * j;
        ov[j] = (((v0[c] + v0[c + 1]) + v1[c]) + v1[c + 1]) * kChromaOfSum;
        oh[j] = (((h0[c] + h0[c + 1]) + h1[c]) + h1[c + 1]) * kChromaOfSum;
      }
    }
  });
}

realwarps::PlaneSet LumaPlanes(const iYUV420& src, iYUV420& dst) {
  realwarps::PlaneSet y;
  y.m_count = 1;
  y.m_src[0] = src.GetY().Data();
  y.m_dst[0] = dst.GetY().Data();
  return y;
}

realwarps::PlaneSet ChromaPlanes(const iYUV420& src, iYUV420& dst) {
  realwarps::PlaneSet uv;
  uv.m_count = 2;
  uv.m_src[0] = src.GetU().Data();
  uv.m_src[1] = src.GetV().Data();
  uv.m_dst[0] = dst.GetU().Data();
  uv.m_dst[1] = dst.GetV().Data();
  return uv;
}

}  // namespace yuvmotion

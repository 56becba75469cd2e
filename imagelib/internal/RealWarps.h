#pragma once
// Global backward warps of real planes: every output pixel takes the source value at the
// position one 3x3 transform gives it. The stabilizer warps every frame through here, so
// the bicubic interior has a packed (SSE2) loop beside the scalar reference; both give the
// same bytes, as do all thread counts.

#include <cstddef>

#include "CpuDispatch.h"
#include "iTypes.h"

class iGlobalTrafo;
struct XRGBPixel;

namespace realwarps {

/// Cubic convolution (a = -1) through p0..p3 at t in [0, 1) from p1, formed in double and
/// stored as RealDat. Every bicubic warp of real samples interpolates with exactly these
/// double operations in this order, packed kernels included.
inline RealDat Cubic(RealDat p0, RealDat p1, RealDat p2, RealDat p3, RealDat t) {
  const double d = static_cast<double>(p1) - p0;
  const double c1 = static_cast<double>(p2) - p0;
  const double c2 = (static_cast<double>(p2) - p3) - (d + d);
  const double c3 = (d + p3) - p2;
  const double dt = t;
  return static_cast<RealDat>(p1 + dt * (c1 + dt * (c2 + dt * c3)));
}

/// Most planes one call warps together (three for the colour image).
constexpr int kMaxPlanes = 3;

/// Planes warped together: they share the positions and the mask. Each plane is one
/// contiguous row-major block; all sources have one size and all outputs another.
struct PlaneSet {
  int m_count = 0;
  const RealDat* m_src[kMaxPlanes] = {};
  RealDat* m_dst[kMaxPlanes] = {};
};

/// How output pixel (i, j) finds its source position, chosen once per call.
enum class MapKind { Translation, Linear, Projective };

/// The transform as the warps read it: elements, centre of the linear part and output offset.
struct GlobalMap {
  MapKind m_kind = MapKind::Translation;
  RealDat m_a00 = 1, m_a01 = 0, m_a02 = 0;
  RealDat m_a10 = 0, m_a11 = 1, m_a12 = 0;
  RealDat m_a20 = 0, m_a21 = 0;
  /// Centre about which the linear part acts (row, column).
  RealDat m_vc = 0, m_hc = 0;
  /// Position of the output's top-left pixel in the source before warping.
  long m_offV = 0, m_offH = 0;
};

/// Reads T once: translation within 1e-6 first, then the projective model, else linear.
GlobalMap MakeGlobalMap(const iGlobalTrafo& T, RealDat vc, RealDat hc, long offV, long offH);

/// The argument checks of every border warp of an nv x nh source (real planes and packed
/// pixels alike), failing under where: the source is not empty and each border lies in
/// 0 .. side - 1.
void CheckBorderWarp(const char* where, long nv, long nh, long upper, long lower, long left, long right);

/// T read for a border warp of nv x nh planes: its linear part acts about the centre of
/// the inner area.
GlobalMap BorderMap(const iGlobalTrafo& T, long nv, long nh, long upper, long lower, long left, long right);

/// Border warp of nv x nh planes: the inner area (rows upper .. nv - lower - 1, columns
/// left .. nh - right - 1) is warped, bicubic where the 4x4 neighbourhood lies inside it
/// when cubic is set, and the strips around it are copied; mask (nv x nh) gets 1 where the
/// pixel has a valid source. Sizes and borders are checked by the caller; strips without
/// rows or columns are skipped. Sources must not overlap the outputs.
void WarpGlobalBorder(const PlaneSet& planes, unsigned char* mask, long nv, long nh, const GlobalMap& map,
                      long upper, long lower, long left, long right, bool cubic);

/// WarpGlobalBorder of a packed colour frame: B, G and R of every output pixel are those the
/// three planes of its words would get, rounded to words as iXRGB::FromRGB rounds (X is not
/// written); kernel chooses the bicubic interior's kernel. src must not overlap dst.
void WarpGlobalBorderXrgb(const XRGBPixel* src, XRGBPixel* dst, unsigned char* mask, long nv, long nh,
                          const GlobalMap& map, long upper, long lower, long left, long right, bool cubic,
                          KernelPath kernel);

/// Bilinear warp of srcNv x srcNh planes into nv x nh planes, edges clamped, no mask.
/// srcNv and srcNh are at least 1; sources must not overlap the outputs.
void WarpGlobal(const PlaneSet& planes, long srcNv, long srcNh, long nv, long nh, const GlobalMap& map);

/// Copies n samples into reusable storage of the calling thread (plane 0 .. kMaxPlanes - 1)
/// and returns it: the source of a warp whose output is the source itself.
const RealDat* CopyToScratch(const RealDat* data, size_t n, int plane);

}  // namespace realwarps

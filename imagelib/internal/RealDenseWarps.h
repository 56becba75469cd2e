#pragma once
// Dense backward warps of real planes: every output pixel takes the source value at its own
// position plus its motion vector, bilinear (bicubic in the cubic warp where the 4x4
// neighbourhood lies inside) with the edge rules of the global warps and the whole source as
// inner area. One call warps one plane (iImageR) or three with one position per pixel (iRGB);
// rows run on several threads and give the same bytes for any thread count.

#include <cstddef>
#include <vector>

#include "RealWarps.h"
#include "iTypes.h"

namespace densewarp {

/// A motion field: vertical and horizontal displacement, two contiguous nv x nh blocks.
struct MotionField {
  const RealDat* m_dv = nullptr;
  const RealDat* m_dh = nullptr;
  long m_nv = 0;
  long m_nh = 0;
};

/// Bilinear warp of srcNv x srcNh planes (both at least 1) into nv x nh planes; with
/// halfSize each vector serves the 2 x 2 block of output pixels (2i .. 2i + 1, 2j .. 2j + 1),
/// else the field has the output's size. mask (nv x nh) gets 1 where the position is valid.
void WarpBilinear(const realwarps::PlaneSet& planes, unsigned char* mask, long srcNv, long srcNh, long nv,
                  long nh, const MotionField& field, bool halfSize);

/// Bicubic warp into planes and mask of the field's size.
void WarpCubic(const realwarps::PlaneSet& planes, unsigned char* mask, long srcNv, long srcNh,
               const MotionField& field);

/// data itself, or a copy of its n samples held in keep when the output is about to be
/// resized over it.
const RealDat* KeepIfAliased(const RealDat* data, size_t n, bool aliased, std::vector<RealDat>& keep);

}  // namespace densewarp

#pragma once
// Motion of the chroma planes of a YUV 4:2:0 image: chroma sample (i, j) stands for the 2 x 2
// luminance block of rows 2i, 2i+1 and columns 2j, 2j+1 and moves, in chroma pixels, by half
// the mean vector of that block (a full-size field) or by half the block's own vector (a
// half-size field).

#include <vector>

#include "RealDenseWarps.h"
#include "RealWarps.h"
#include "iTypes.h"

class iRealField;
class iYUV420;

namespace yuvmotion {

/// A chroma displacement field, one vector per chroma sample.
struct ChromaField {
  std::vector<RealDat> m_dv;
  std::vector<RealDat> m_dh;
  long m_nv = 0;
  long m_nh = 0;

  /// The field as the dense kernels read it.
  densewarp::MotionField View() const;
};

/// out becomes the chroma motion of the luminance field DV, DH: halfSize, each vector times 0.5;
/// otherwise the four vectors of each block summed in the order of its pixels, times 0.125.
void MakeChromaField(const iRealField& DV, const iRealField& DH, bool halfSize, ChromaField& out);

/// The luminance of src read and of dst written, as the real kernels take a plane set.
realwarps::PlaneSet LumaPlanes(const iYUV420& src, iYUV420& dst);
/// The two chroma planes (U, then V) of src read and of dst written.
realwarps::PlaneSet ChromaPlanes(const iYUV420& src, iYUV420& dst);

}  // namespace yuvmotion

#pragma once
// Global backward warps of the chroma planes of a YUV 4:2:0 image. The luminance is warped
// as a real plane (RealWarps.h); the two chroma planes follow at half size, each chroma
// sample sited at the centre of its 2 x 2 luminance block: in the translation model it moves
// by half the pan, otherwise its position is half the mean position of its block's four
// luminance pixels. Both planes share the positions. The bicubic interior has a packed
// (SSE2) loop beside the scalar reference; both give the same bytes, as do all thread counts.

#include <cstddef>

#include "RealWarps.h"
#include "iTypes.h"

namespace yuvwarps {

/// Rows top .. bot - 1 and columns lft .. rgt - 1 of a plane with row stride stride: the
/// samples an interpolation may read.
struct Area {
  long m_top = 0;
  long m_bot = 0;
  long m_lft = 0;
  long m_rgt = 0;
  ptrdiff_t m_stride = 0;
};

/// One chroma warp: the two source and output planes, the output rectangle that is warped,
/// the area sampled, and the luminance mask that a chroma sample outside its validity band
/// clears (none for the translation model and for MoveBackGlobal).
struct ChromaJob {
  const RealDat* m_src[2] = {};
  RealDat* m_dst[2] = {};
  ptrdiff_t m_dstStride = 0;
  /// Output chroma rows m_rowBegin .. m_rowEnd - 1, columns m_colBegin .. m_colEnd - 1.
  long m_rowBegin = 0;
  long m_rowEnd = 0;
  long m_colBegin = 0;
  long m_colEnd = 0;
  Area m_area;
  realwarps::GlobalMap m_map;
  bool m_cubic = false;
  /// Luminance mask (row stride 2 m_dstStride) and the luminance inner area whose bytes a
  /// chroma sample outside its band clears; null for no mask.
  unsigned char* m_mask = nullptr;
  Area m_lumaArea;
};

/// Warps the chroma of job over row-range threads, packed unless the scalar paths are forced.
void WarpChroma(const ChromaJob& job);
/// The same with the packed loop on or off, for tests and benchmarks.
void WarpChroma(const ChromaJob& job, bool packed);

}  // namespace yuvwarps

#pragma once
// Conversions between the packed colour pixel and the three real planes of the colour
// image. The wide-frame warp converts every frame this way, so the unpacking has an SSE2
// loop beside the scalar one; the conversion is exact, so both give the same bytes.

#include <cstddef>

#include "iTypes.h"

struct XRGBPixel;

namespace rgbconvert {

/// r[i], g[i], b[i] = words R, G, B of px[i] as floats for i < n; word X is not read.
void UnpackXRGBScalar(const XRGBPixel* px, size_t n, RealDat* r, RealDat* g, RealDat* b);
/// The same four pixels at a time; the tail goes to the scalar twin.
void UnpackXRGBSSE2(const XRGBPixel* px, size_t n, RealDat* r, RealDat* g, RealDat* b);
/// UnpackXRGB of nv contiguous rows of nh pixels over row-range threads, packed unless the
/// scalar paths are forced.
void UnpackXRGB(const XRGBPixel* px, long nv, long nh, RealDat* r, RealDat* g, RealDat* b);

}  // namespace rgbconvert

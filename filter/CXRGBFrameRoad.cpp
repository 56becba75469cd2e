#include "CXRGBFrameRoad.h"

#include <cstddef>

#include "BitmapRows.h"
#include "CSample.h"
#include "ErrExit.h"
#include "iStabilizer.h"
#include "iXRGBWIN.h"

namespace {

/// The bitmap's top row (its last in memory) and the step from a row to the one below it.
unsigned char* TopRow(const CSample& sample, ptrdiff_t& rowStride) {
  const BITMAPINFOHEADER* header = sample.GetHeader();
  const size_t stride = bitmaprows::Stride(header->biWidth);
  rowStride = -static_cast<ptrdiff_t>(stride);
  return sample.GetBits() + static_cast<size_t>(header->biHeight - 1) * stride;
}

}  // namespace

void CXRGBFrameRoad::PutFrame(Korvane::iStabilizer& engine, const CSample& in) {
  const BITMAPINFOHEADER* header = in.GetHeader();
  if (header->biWidth <= 0 || header->biHeight <= 0)
    ErrExit("CXRGBFrameRoad::PutFrame", "bitmap of %ldx%ld pixels", static_cast<long>(header->biWidth),
            static_cast<long>(header->biHeight));
  // The engine keeps frames as 24-bit bytes: the bitmap's rows go in as they are, without
  // being widened to a colour image and packed back.
  ptrdiff_t rowStride = 0;
  const unsigned char* top = TopRow(in, rowStride);
  engine.putNextBGR(top, header->biHeight, header->biWidth, rowStride);
}

long CXRGBFrameRoad::GetFrame(Korvane::iStabilizer& engine, iXRGBWIN& out) {
  return engine.getNextImage(out);
}

long CXRGBFrameRoad::GetFrame(Korvane::iStabilizer& engine, CSample& out) {
  const BITMAPINFOHEADER* header = out.GetHeader();
  if (header->biWidth <= 0 || header->biHeight <= 0)
    ErrExit("CXRGBFrameRoad::GetFrame", "bitmap of %ldx%ld pixels", static_cast<long>(header->biWidth),
            static_cast<long>(header->biHeight));
  ptrdiff_t rowStride = 0;
  unsigned char* top = TopRow(out, rowStride);
  return engine.getNextBGR(top, header->biHeight, header->biWidth, rowStride);
}

/*
 * Converts between the three real-valued planes of an iRGB image and 24-bit bottom-up BGR bitmaps.
 * ConvertFormatFrom and ToCSample first check the sample's size and depth, exiting through ErrExit
 * on a mismatch. They then walk the buffer rows from the image's bottom row upward, stepping by
 * the row stride. ToBGR writes the bitmap and saturates each sample through SampleByte. Clone and
 * NewInstance return heap-allocated images.
 */
#include "iRGBWIN.h"

#include "BitmapRows.h"
#include "CSample.h"
#include "ErrExit.h"
#include "iImageR.h"

namespace {

/// Truncation toward zero, saturated to a byte; the comparisons come first so that no value
/// outside the byte range (nor a NaN) is ever converted.
unsigned char SampleByte(RealDat s) {
  // Values below 1, including negatives and NaN (every comparison with NaN is false), give 0. For
  // example, 0.7 gives 0, 254.9 gives 254, and 300 gives 255.
  if (!(s >= 1)) return 0;
  if (s >= 255) return 255;
  return static_cast<unsigned char>(s);
}

}  // namespace

iRGBWIN::iRGBWIN() = default;

iRGBWIN::iRGBWIN(long nvIn, long nhIn, iClear clear) : iRGB(nvIn, nhIn, clear) {}

iRGBWIN::iRGBWIN(const iRGB& other) : iRGB(other) {}

iRGBWIN::~iRGBWIN() = default;

void iRGBWIN::ConvertFormatFrom(const CSample& sample) {
  const BITMAPINFOHEADER* header = sample.GetHeader();
  const long nv = Getnv(), nh = Getnh();
  if (nh != header->biWidth || nv != header->biHeight)
    ErrExit("iRGBWIN::ConvertFormatFrom", "sizes do not match");
  if (header->biBitCount != 24) ErrExit("iRGBWIN::ConvertFormatFrom", "bit depth not 24 bit");
  // Each buffer row takes Stride(nh) bytes, of which the pixels use the first 3 * nh.
  const size_t stride = bitmaprows::Stride(nh);
  const unsigned char* row = sample.GetBits();
  RealDat* const* r = GetR().Rows();
  RealDat* const* g = GetG().Rows();
  RealDat* const* b = GetB().Rows();
  // Buffer row 0 is image row nv - 1, so v counts down while the buffer pointer steps forward.
  for (long v = nv - 1; v >= 0; --v, row += stride) {
    const unsigned char* in = row;
    for (long h = 0; h < nh; ++h, in += 3) {
      b[v][h] = in[0];
      g[v][h] = in[1];
      r[v][h] = in[2];
    }
  }
}

void iRGBWIN::ToCSample(CSample& sample) const {
  const BITMAPINFOHEADER* header = sample.GetHeader();
  if (Getnh() != header->biWidth || Getnv() != header->biHeight)
    ErrExit("iRGBWIN::ToCSample", "sizes do not match");
  if (header->biBitCount != 24) ErrExit("iRGBWIN::ToCSample", "bit depth not 24 bit");
  // The size and depth checks come first, because ToBGR trusts the buffer to hold nv rows of the
  // stride.
  ToBGR(sample.GetBits(), 0);
}

void iRGBWIN::ToBGR(unsigned char* dib, int) const {
  const long nv = Getnv(), nh = Getnh();
  const size_t stride = bitmaprows::Stride(nh);
  const RealDat* const* r = GetR().Rows();
  const RealDat* const* g = GetG().Rows();
  const RealDat* const* b = GetB().Rows();
  unsigned char* row = dib;
  for (long v = nv - 1; v >= 0; --v, row += stride) {
    unsigned char* out = row;
    for (long h = 0; h < nh; ++h, out += 3) {
      out[0] = SampleByte(b[v][h]);
      out[1] = SampleByte(g[v][h]);
      out[2] = SampleByte(r[v][h]);
    }
  }
}

iImage* iRGBWIN::Clone() const {
  return new iRGBWIN(*this);
}

iImage* iRGBWIN::NewInstance() const {
  return new iRGBWIN();
}

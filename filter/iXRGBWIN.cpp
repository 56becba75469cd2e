/*
 * Converts between iXRGB images, whose pixels hold word-sized B, G and R values, and 24-bit
 * bottom-up BGR bitmaps. Both directions first check the sample's size and depth through ErrExit.
 * They then hand row ranges to ParallelRowsIfWorth in chunks of kRowsPerChunk. Each row reads and
 * writes its own memory, so chunks never overlap. Clone and NewInstance return heap-allocated
 * images.
 */
#include "iXRGBWIN.h"

#include "BitmapRows.h"
#include "CSample.h"
#include "ErrExit.h"
#include "Parallel.h"

namespace {

/// Rows per chunk of the threaded conversions, and the work of one pixel of them.
constexpr long kRowsPerChunk = 8;
// kWorkPerPixel times the width is passed to ParallelRowsIfWorth as the work of one row.
constexpr long kWorkPerPixel = 2;

}  // namespace

iXRGBWIN::iXRGBWIN() = default;

iXRGBWIN::iXRGBWIN(long nvIn, long nhIn, iClear clear) : iXRGB(nvIn, nhIn, clear) {}

iXRGBWIN::iXRGBWIN(const iXRGB& other) : iXRGB(other) {}

iXRGBWIN::~iXRGBWIN() = default;

void iXRGBWIN::ConvertFormatFrom(const CSample& sample) {
  const BITMAPINFOHEADER* header = sample.GetHeader();
  if (nh != header->biWidth || nv != header->biHeight)
    ErrExit("iXRGBWIN::ConvertFormatFrom", "sizes do not match");
  if (header->biBitCount != 24) ErrExit("iXRGBWIN::ConvertFormatFrom", "bit depth not 24 bit");
  const size_t stride = bitmaprows::Stride(nh);
  const unsigned char* bits = sample.GetBits();
  // The first row in the buffer is the bottom row of the image; rows are independent.
  ParallelRowsIfWorth(nv, kRowsPerChunk, kWorkPerPixel * nh, [&](long begin, long end) {
    for (long v = begin; v < end; ++v) {
      XRGBPixel* out = rows[v];
      // Image row v reads buffer row nv - 1 - v: with nv = 480, image row 0 comes from buffer row
      // 479.
      const unsigned char* in = bits + static_cast<size_t>(nv - 1 - v) * stride;
      for (long h = 0; h < nh; ++h, in += 3) {
        out[h].B = in[0];
        out[h].G = in[1];
        out[h].R = in[2];
      }
    }
  });
}

void iXRGBWIN::ToCSample(CSample& sample) const {
  const BITMAPINFOHEADER* header = sample.GetHeader();
  if (nh != header->biWidth || nv != header->biHeight) ErrExit("iXRGBWIN::ToCSample", "sizes do not match");
  if (header->biBitCount != 24) ErrExit("iXRGBWIN::ToCSample", "bit depth not 24 bit");
  // The size and depth checks come first, because ToBGR trusts the buffer to hold nv rows of the
  // stride.
  ToBGR(sample.GetBits(), 0);
}

void iXRGBWIN::ToBGR(unsigned char* dib, int) const {
  const size_t stride = bitmaprows::Stride(nh);
  // Words above 255 saturate: keeping the low byte would turn white into black.
  auto byte = [](uint16_t w) { return static_cast<unsigned char>(w > 255 ? 255 : w); };
  ParallelRowsIfWorth(nv, kRowsPerChunk, kWorkPerPixel * nh, [&](long begin, long end) {
    for (long v = begin; v < end; ++v) {
      const XRGBPixel* in = rows[v];
      // Rows are written in reverse order, as in ConvertFormatFrom, and each row's padding bytes
      // are left untouched.
      unsigned char* out = dib + static_cast<size_t>(nv - 1 - v) * stride;
      for (long h = 0; h < nh; ++h, out += 3) {
        out[0] = byte(in[h].B);
        out[1] = byte(in[h].G);
        out[2] = byte(in[h].R);
      }
    }
  });
}

iImage* iXRGBWIN::Clone() const {
  // The caller owns the returned copy.
  return new iXRGBWIN(*this);
}

iImage* iXRGBWIN::NewInstance() const {
  return new iXRGBWIN();
}

#include "RawFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace synth {

void BgrToXrgb(const unsigned char* bgr, long rows, long cols, iXRGB& img) {
  if (img.Getnv() != rows || img.Getnh() != cols) img.Resize(rows, cols);
  for (long i = 0; i < rows; ++i) {
    XRGBPixel* out = img.Rows()[i];
    const unsigned char* in = bgr + static_cast<size_t>(i) * static_cast<size_t>(cols) * 3;
    for (long j = 0; j < cols; ++j) {
      out[j].B = in[3 * j];
      out[j].G = in[3 * j + 1];
      out[j].R = in[3 * j + 2];
      out[j].X = 0;
    }
  }
}

void XrgbToBgr(const iXRGB& img, unsigned char* bgr) {
  const long rows = img.Getnv();
  const long cols = img.Getnh();
  for (long i = 0; i < rows; ++i) {
    const XRGBPixel* in = img.Rows()[i];
    unsigned char* out = bgr + static_cast<size_t>(i) * static_cast<size_t>(cols) * 3;
    for (long j = 0; j < cols; ++j) {
      out[3 * j] = static_cast<unsigned char>(std::min<uint16_t>(in[j].B, 255));
      out[3 * j + 1] = static_cast<unsigned char>(std::min<uint16_t>(in[j].G, 255));
      out[3 * j + 2] = static_cast<unsigned char>(std::min<uint16_t>(in[j].R, 255));
    }
  }
}

}  // namespace synth

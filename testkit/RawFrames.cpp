#include "RawFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Parallel.h"

namespace synth {

namespace {
// Rows per chunk of the conversions. A frame is a few milliseconds of work that the tools
// would otherwise do on their one thread between the engine's calls; each chunk writes only
// its own rows, so the bytes do not depend on the threads.
constexpr long kRowChunk = 16;
}  // namespace

void BgrToXrgb(const unsigned char* bgr, long rows, long cols, iXRGB& img) {
  // The image's own unpacking: the same words, with the packed kernels and its threads.
  img.UnpackBGR(bgr, rows, cols);
}

void XrgbToBgr(const iXRGB& img, unsigned char* bgr) {
  // Frames whose words fit in bytes, as the engine's are, take the image's packing; the
  // others are written again with the words clamped.
  if (img.PackBGR(bgr)) return;
  const long rows = img.Getnv();
  const long cols = img.Getnh();
  const XRGBPixel* const* inRows = img.Rows();
  ParallelRowsIfWorth(rows, kRowChunk, cols, [&](long i0, long i1) {
    for (long i = i0; i < i1; ++i) {
      const XRGBPixel* in = inRows[i];
      unsigned char* out = bgr + static_cast<size_t>(i) * static_cast<size_t>(cols) * 3;
      for (long j = 0; j < cols; ++j) {
        out[3 * j] = static_cast<unsigned char>(std::min<uint16_t>(in[j].B, 255));
        out[3 * j + 1] = static_cast<unsigned char>(std::min<uint16_t>(in[j].G, 255));
        out[3 * j + 2] = static_cast<unsigned char>(std::min<uint16_t>(in[j].R, 255));
      }
    }
  });
}

}  // namespace synth

#pragma once
// The engine's colour frame (iXRGB) with input from and output to the 24-bit bottom-up
// bitmaps of media samples: the frame format of the filter's main road.

#include "iXRGB.h"

class CSample;

class iXRGBWIN : public iXRGB {
public:
  iXRGBWIN();
  iXRGBWIN(long nv, long nh, iClear clear);
  explicit iXRGBWIN(const iXRGB& other);
  ~iXRGBWIN() override;

  /// Fills the image from the bitmap, which must have the image's size and 24 bits per pixel;
  /// the spare word X is left as it is.
  void ConvertFormatFrom(const CSample& sample);
  /// Writes the image into the bitmap, which must have the image's size and 24 bits per pixel.
  void ToCSample(CSample& sample) const;

  /// Rows bottom-up, B, G, R bytes per pixel, each word clamped to 0..255; the padding bytes
  /// of each row keep what the buffer held. The flag is not used.
  void ToBGR(unsigned char* dib, int studio) const override;
  /// A copy of the same class, so the engine's buffered frames stay bitmap frames.
  iImage* Clone() const override;
  iImage* NewInstance() const override;
};

#pragma once
// The three-plane colour image (iRGB) with input from and output to the 24-bit bottom-up
// bitmaps of media samples: the frame format of the fill-mode road.

#include "iRGB.h"

class CSample;

class iRGBWIN : public iRGB {
public:
  iRGBWIN();
  iRGBWIN(long nv, long nh, iClear clear);
  explicit iRGBWIN(const iRGB& other);
  ~iRGBWIN() override;

  /// Fills the planes from the bitmap, which must have the image's size and 24 bits per pixel.
  void ConvertFormatFrom(const CSample& sample);
  /// Writes the planes into the bitmap, which must have the image's size and 24 bits per pixel.
  void ToCSample(CSample& sample) const;

  /// Rows bottom-up, B, G, R bytes per pixel, each sample truncated toward zero and clamped to
  /// 0..255 (not a number gives 0); the padding bytes keep what the buffer held. The flag is
  /// not used.
  void ToBGR(unsigned char* dib, int studio) const override;
  iImage* Clone() const override;
  iImage* NewInstance() const override;
};

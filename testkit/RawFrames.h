#pragma once
// Raw 24-bit BGR frames (rows x cols x 3 bytes, top row first, as decoders and encoders hand
// them over) to and from the packed colour image the engine stabilizes.

#include "iXRGB.h"

namespace synth {

/// A 24-bit BGR frame as a packed colour image (resized to rows x cols when it differs).
void BgrToXrgb(const unsigned char* bgr, long rows, long cols, iXRGB& img);

/// The packed colour image as 24-bit BGR (Getnv() * Getnh() * 3 bytes); words above 255 clamp.
void XrgbToBgr(const iXRGB& img, unsigned char* bgr);

}  // namespace synth

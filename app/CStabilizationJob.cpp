#include "CStabilizationJob.h"

#include <cstdint>

namespace {

// An even value becomes a multiple of four, an odd one does not: the remainder modulo 4 is
// added, as the presets always did.
int Adjusted(int value) {
  const int remainder = value % 4;
  return remainder != 0 ? value + remainder : value;
}

// w * num / den in 64 bits, so that no input size overflows.
int Scaled(int w, int num, int den) { return static_cast<int>(static_cast<int64_t>(w) * num / den); }

}  // namespace

void CStabilizationJob::ApplyPreset(int inset, int size, int range) {
  const int w = inputWidth, h = inputHeight;
  targetLeft = Scaled(w, inset, 200);
  targetTop = Scaled(h, inset, 200);
  targetWidth = Adjusted(Scaled(w, size, 100));
  targetHeight = Adjusted(Scaled(h, size, 100));
  rangeHorizontalPan = rangeVerticalPan = rangeZoom = rangeRotation = range;
  useAspectRatio = 1;
}

void CStabilizationJob::ApplyNormalPreset() { ApplyPreset(10, 90, 20); }

void CStabilizationJob::ApplyStrongPreset() { ApplyPreset(15, 85, 40); }

#pragma once
// The pixels a device context draws into: a bitmap's, or a window's backing image.

#include <cstdint>
#include <vector>

namespace vtui {

/// Top-down rows of 0x00RRGGBB pixels. A monochrome surface (bitsPerPixel 1) holds only
/// 0x000000 and 0xFFFFFF, so the colour <-> monochrome rules work on one pixel format.
struct Surface {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  std::vector<uint32_t> pixels;

  uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

}  // namespace vtui

#pragma once
// Small DCs over known pixels for the device context's tests.

#include <memory>
#include <string>

#include "CDC.h"
#include "Surface.h"

namespace dctest {

/// A surface of one colour (0x00RRGGBB).
inline std::shared_ptr<vtui::Surface> MakeSurface(int width, int height, uint32_t pixel, int bits = 32) {
  auto surface = std::make_shared<vtui::Surface>();
  surface->width = width;
  surface->height = height;
  surface->bitsPerPixel = bits;
  surface->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), pixel);
  return surface;
}

/// Writes a surface as a PNG under the build folder for a person to look at.
void SaveSnapshot(const vtui::Surface& surface, const std::string& name);

}  // namespace dctest

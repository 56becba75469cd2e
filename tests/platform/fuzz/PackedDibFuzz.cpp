// libFuzzer target: a packed DIB block of any bytes (a module's bitmap resource) turned into
// pixels through the device context.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "BitmapResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto surface = vtui::SurfaceFromPackedDib(data, size);
  if (surface &&
      surface->pixels.size() != static_cast<size_t>(surface->width) * static_cast<size_t>(surface->height))
    std::abort();
  return 0;
}

// Fuzz target: the DVINFO reader of DV frames (outside bytes of DV files and streams).

#include <cstddef>
#include <cstdint>

#include "DvFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DVINFO info;
  vt::dv::DvInfoFromFrame(data, size, &info);
  return 0;
}

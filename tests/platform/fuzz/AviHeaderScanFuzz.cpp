// Fuzz target: the AVI header reader of the source filter (outside bytes of any file).

#include <cstddef>
#include <cstdint>

#include "AviHeaderScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::AviHeaderFacts facts;
  vt::ScanAviHeader(data, size, &facts);
  return 0;
}

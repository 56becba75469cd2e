// Fuzz target: the Matroska header reader of the source filter (outside bytes of any file).

#include <cstddef>
#include <cstdint>

#include "MatroskaHeaderScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t end = 0;
  vt::ScanMatroskaSegmentEnd(data, size, &end);
  return 0;
}

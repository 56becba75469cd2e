#pragma once
// A reader of the first bytes of an AVI file: the RIFF size it declares and the kinds of
// its streams, enough to tell a type-1 DV file (one interleaved 'iavs' stream) from the
// others and a truncated file from a whole one. Reads outside bytes: every size is
// checked against what is there.

#include <cstddef>
#include <cstdint>

namespace vt {

struct AviHeaderFacts {
  bool isAvi = false;
  /// Size of the first RIFF chunk's body as declared; the whole chunk is this plus 8.
  uint32_t riffSize = 0;
  int streams = 0;
  /// A stream whose header names the type 'iavs'.
  bool interleavedDv = false;
};

/// Scans the header list of an AVI file held in data (its first bytes); false when the
/// bytes do not start an AVI file.
bool ScanAviHeader(const uint8_t* data, size_t size, AviHeaderFacts* facts);

}  // namespace vt

#include "AviHeaderScan.h"

#include <cstring>

namespace vt {

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

/// Walks the chunks of [begin, end); lists are entered up to a small depth.
void Walk(const uint8_t* begin, const uint8_t* end, int depth, AviHeaderFacts* facts) {
  const uint8_t* p = begin;
  while (end - p >= 8) {
    const uint32_t size = Le32(p + 4);
    const uint8_t* body = p + 8;
    const size_t left = static_cast<size_t>(end - body);
    const size_t have = size < left ? size : left;
    if (Is(p, "LIST") && have >= 4) {
      // The movie data holds no headers: stop there.
      if (Is(body, "movi")) return;
      if (depth < 4) Walk(body + 4, body + have, depth + 1, facts);
    } else if (Is(p, "strh") && have >= 4) {
      ++facts->streams;
      if (Is(body, "iavs")) facts->interleavedDv = true;
    }
    // Chunks are padded to an even size.
    const size_t step = size_t(size) + (size & 1);
    if (step >= left) return;
    p = body + step;
  }
}

}  // namespace

bool ScanAviHeader(const uint8_t* data, size_t size, AviHeaderFacts* facts) {
  AviHeaderFacts result;
  if (!data || size < 12 || !Is(data, "RIFF") || !Is(data + 8, "AVI ")) {
    if (facts) *facts = result;
    return false;
  }
  result.isAvi = true;
  result.riffSize = Le32(data + 4);
  Walk(data + 12, data + size, 0, &result);
  if (facts) *facts = result;
  return true;
}

}  // namespace vt

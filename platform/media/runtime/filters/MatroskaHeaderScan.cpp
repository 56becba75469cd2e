#include "MatroskaHeaderScan.h"

namespace vt {

namespace {

constexpr uint32_t kEbmlId = 0x1A45DFA3;
constexpr uint32_t kSegmentId = 0x18538067;
constexpr uint32_t kVoidId = 0xEC;

/// Length of a variable-size integer from its first byte (the count of leading zero bits
/// plus one), 0 when the byte starts none of at most max bytes.
size_t VintLength(uint8_t first, size_t max) {
  for (size_t n = 1; n <= max; ++n)
    if (first & (0x80u >> (n - 1))) return n;
  return 0;
}

/// An element's identifier (its marker bits kept) at p; false when it does not fit.
bool ReadId(const uint8_t* data, size_t size, size_t* at, uint32_t* id) {
  if (*at >= size) return false;
  const size_t n = VintLength(data[*at], 4);
  if (n == 0 || size - *at < n) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | data[*at + i];
  *id = v;
  *at += n;
  return true;
}

/// An element's data size (marker removed); unknown (all value bits set) gives false.
bool ReadSize(const uint8_t* data, size_t size, size_t* at, uint64_t* value) {
  if (*at >= size) return false;
  const size_t n = VintLength(data[*at], 8);
  if (n == 0 || size - *at < n) return false;
  uint64_t v = data[*at] & (0xFFu >> n);
  uint64_t all = 0xFFu >> n;
  for (size_t i = 1; i < n; ++i) {
    v = (v << 8) | data[*at + i];
    all = (all << 8) | 0xFF;
  }
  if (v == all) return false;
  *value = v;
  *at += n;
  return true;
}

}  // namespace

bool ScanMatroskaSegmentEnd(const uint8_t* data, size_t size, uint64_t* segmentEnd) {
  if (!data || !segmentEnd) return false;
  size_t at = 0;
  uint32_t id = 0;
  uint64_t length = 0;
  if (!ReadId(data, size, &at, &id) || id != kEbmlId || !ReadSize(data, size, &at, &length)) return false;
  if (length > size - at) return false;
  at += static_cast<size_t>(length);
  // Void elements may stand between the EBML header and the segment.
  for (;;) {
    if (!ReadId(data, size, &at, &id) || !ReadSize(data, size, &at, &length)) return false;
    if (id == kSegmentId) break;
    if (id != kVoidId || length > size - at) return false;
    at += static_cast<size_t>(length);
  }
  // Sizes are below 2^56: the sum does not wrap.
  *segmentEnd = static_cast<uint64_t>(at) + length;
  return true;
}

}  // namespace vt

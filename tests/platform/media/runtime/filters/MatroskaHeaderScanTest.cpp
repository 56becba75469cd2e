// The Matroska header reader: where a segment ends, when its header says so.

#include <gtest/gtest.h>

#include <string>

#include "filters/MatroskaHeaderScan.h"

namespace {

// The declared end is where the segment's data starts plus its size: for "\x85", the first byte's
// marker bit gives a one-byte size of 5, so the end is 9 + 3 + 4 + 1 + 5 = 22. An all-ones size
// means unknown, and nothing is found.
TEST(MatroskaHeaderScan, FindsTheDeclaredEndOfTheSegmentOnly) {
  // EBML header of 4 bytes ("webm"), a Void element of 1 byte, then the segment.
  const std::string ebml("\x1A\x45\xDF\xA3\x84webm", 9), voidElement("\xEC\x81\x00", 3);
  const std::string segment("\x18\x53\x80\x67", 4);
  const struct {
    const char* name;
    std::string bytes;
    bool found;
    // Byte offset just past the segment's data, counted from the first byte, and checked only when
    // found is true.
    uint64_t end;
  } kCases[] = {
      {"8-byte size", ebml + segment + std::string("\x01\x00\x00\x00\x00\x00\x10\x00", 8), true, 9 + 4 + 8 + 0x1000},
      {"1-byte size after a Void", ebml + voidElement + segment + "\x85", true, 9 + 3 + 4 + 1 + 5},
      {"size unknown (written as a stream)", ebml + segment + "\xFF", false, 0},
      {"cut inside the size", ebml + segment + std::string("\x01\x00", 2), false, 0},
      {"EBML header longer than the bytes", std::string("\x1A\x45\xDF\xA3\x88webm", 9), false, 0},
      {"no EBML header", "RIFF\x10\x00\x00\x00" "AVI ", false, 0},
      {"another element before the segment", ebml + std::string("\x42\x86\x81\x01", 4) + segment + "\x85", false, 0},
      {"nothing", "", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    uint64_t end = 0;
    // The reader gets the bytes and their count, so the empty case passes a size of zero.
    EXPECT_EQ(c.found, vt::ScanMatroskaSegmentEnd(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &end));
    if (c.found) {
      EXPECT_EQ(c.end, end);
    }
  }
}

}  // namespace

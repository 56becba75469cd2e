// Golden checksums of the stabilized bytes of small fixed clips. Work on speed or structure
// must not change a single output byte; a mismatch prints the value the engine gives now.
// Change a golden value only together with a deliberate change of the engine's results, and
// say so in the commit.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ClipRenderer.h"
#include "RawFrames.h"
#include "VisibilityWindow.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "rgb/iXRGB.h"

namespace {

/// FNV-1a, 64 bits.
class Fnv1a64 {
public:
  void Add(const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
      m_hash ^= p[i];
      m_hash *= 0x100000001b3ull;
    }
  }
  void Add(int64_t value) {
    // Little-endian bytes, whatever the machine.
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i));
    Add(b, sizeof b);
  }
  uint64_t Value() const { return m_hash; }

private:
  uint64_t m_hash = 0xcbf29ce484222325ull;
};

struct ChecksumCase {
  const char* name;
  long cols, rows, frames;
  long quality;
  long length;  ///< all four filter lengths
  long limit, crop, fill, zoomUp;
  long border;      ///< target window: this many pixels off every side (0: the whole frame)
  uint64_t golden;  ///< FNV-1a 64 of every output frame as BGR, then the best window
};

// Settings as the stabilization filter derives them: cropping to the whole frame needs no
// limit; zooming up limits to the window; filling neither crops nor limits.
const ChecksumCase kCases[] = {
    {"160x120, mode 3, cropped to the whole frame", 160, 120, 14, 3, 5, 0, 1, 0, 0, 0, 0x4acc9fc9e3b02a77ull},
    {"160x120, mode 7, cropped to the whole frame", 160, 120, 14, 7, 5, 0, 1, 0, 0, 0, 0x45a7ed1823a18bc7ull},
    {"160x120, mode 7, filled", 160, 120, 14, 7, 4, 0, 0, 1, 0, 0, 0x04ae6c3ab6d706d5ull},
    {"160x120, mode 3, window zoomed up", 160, 120, 14, 3, 5, 1, 0, 0, 1, 10, 0x3c507a08e6373366ull},
    // Frames wider than 1024 take the floating-point road of the colour warp.
    {"1040x40, mode 3, cropped to the whole frame", 1040, 40, 8, 3, 3, 0, 1, 0, 0, 0, 0xbd9d9ce7384449c3ull},
};

uint64_t StabilizedChecksum(const ChecksumCase& c, long lookAhead = 0) {
  synth::ClipSettings s;
  s.cols = c.cols;
  s.rows = c.rows;
  s.frames = c.frames;
  s.shakeSeed = 5;
  s.shakeRotDeg = 0.5;
  const synth::ClipRenderer renderer(s);

  iVectorUC lengths(4, static_cast<unsigned char>(c.length));
  Korvane::iStabilizer engine(lengths, c.limit, c.crop, c.fill, 0, 0, c.zoomUp, 0, 0, c.quality);
  engine.setLookAhead(lookAhead);
  VisibilityWindow target;
  target.left = target.right = target.up = target.down = static_cast<int32_t>(c.border);
  target.width = static_cast<int32_t>(c.cols);
  target.height = static_cast<int32_t>(c.rows);
  engine.setVisibilityWindow(target);

  Fnv1a64 hash;
  std::vector<unsigned char> bytes(static_cast<size_t>(c.cols * c.rows * 3));
  iXRGB frame;
  iXRGB out;
  long written = 0;
  const auto take = [&]() {
    hash.Add(out.Getnv());
    hash.Add(out.Getnh());
    std::vector<unsigned char> outBytes(static_cast<size_t>(out.Getnv() * out.Getnh() * 3));
    synth::XrgbToBgr(out, outBytes.data());
    hash.Add(outBytes.data(), outBytes.size());
    ++written;
  };
  for (long k = 0; k < c.frames; ++k) {
    renderer.RenderBGR(k, true, bytes.data());
    synth::BgrToXrgb(bytes.data(), c.rows, c.cols, frame);
    engine.putNextImage(frame);
    if (engine.getNextImage(out) == 1) take();
  }
  engine.setLastImage();
  while (engine.getNextImage(out) == 1) take();
  EXPECT_EQ(c.frames, written);
  VisibilityWindow best;
  engine.getBestVisibilityWindow(best);
  for (const int32_t v : {best.left, best.right, best.up, best.down, best.width, best.height}) hash.Add(v);
  return hash.Value();
}

std::string Hex(uint64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
  return text;
}

TEST(StabilizerChecksum, StabilizedBytesOfFixedClipsAreUnchanged) {
  for (const ChecksumCase& c : kCases) {
    const uint64_t actual = StabilizedChecksum(c);
    EXPECT_EQ(Hex(c.golden), Hex(actual)) << c.name;
  }
}

// The look-ahead only moves work in time: the same golden values.
TEST(StabilizerChecksum, LookAheadGivesTheSameBytes) {
  for (const ChecksumCase& c : kCases) {
    const uint64_t actual = StabilizedChecksum(c, 1);
    EXPECT_EQ(Hex(c.golden), Hex(actual)) << c.name;
  }
}

}  // namespace

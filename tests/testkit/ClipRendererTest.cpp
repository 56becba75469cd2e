/*
 * Checks that `synth::ClipRenderer` draws the same BGR bytes for the same settings, that shaking
 * and the shake seed change the frame, and that settings it cannot render throw
 * `std::invalid_argument` when the renderer is built.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "ClipRenderer.h"

namespace {

// The buffer is sized from the renderer's own settings as rows*cols*3, so it always matches what
// `RenderBGR` writes.
std::vector<unsigned char> Frame(const synth::ClipRenderer& r, long k, bool shaken) {
  const synth::ClipSettings& s = r.Settings();
  std::vector<unsigned char> bytes(static_cast<size_t>(s.rows * s.cols * 3));
  r.RenderBGR(k, shaken, bytes.data());
  return bytes;
}

TEST(ClipRenderer, SameSettingsSameBytesAndTheShakeMovesTheFrame) {
  synth::ClipSettings s;
  s.rows = 24;
  s.cols = 40;
  s.frames = 3;
  const synth::ClipRenderer a(s);
  const synth::ClipRenderer b(s);
  EXPECT_EQ(Frame(a, 2, true), Frame(b, 2, true));
  EXPECT_NE(Frame(a, 2, true), Frame(a, 2, false));
  // Renderer `a` was built before this change, so only the newly built renderer uses seed 2.
  s.shakeSeed = 2;
  EXPECT_NE(Frame(a, 2, true), Frame(synth::ClipRenderer(s), 2, true));
}

TEST(ClipRenderer, ImpossibleSettingsAreRefused) {
  // Returns true only when construction throws `invalid_argument`, and any other exception escapes
  // the lambda. Each case makes one change to a valid 16x16, two-frame setup.
  const auto refused = [](void (*change)(synth::ClipSettings&)) {
    synth::ClipSettings s;
    s.rows = 16;
    s.cols = 16;
    s.frames = 2;
    change(s);
    try {
      synth::ClipRenderer r(s);
    } catch (const std::invalid_argument&) {
      return true;
    }
    return false;
  };
  EXPECT_TRUE(refused([](synth::ClipSettings& s) { s.rows = 7; }));
  EXPECT_TRUE(refused([](synth::ClipSettings& s) { s.cols = synth::ClipRenderer::kMaxSide + 1; }));
  EXPECT_TRUE(refused([](synth::ClipSettings& s) { s.frames = 0; }));
  EXPECT_TRUE(refused([](synth::ClipSettings& s) { s.shakeCorrelation = 1.0; }));
  EXPECT_TRUE(refused([](synth::ClipSettings& s) { s.panH = 21.0; }));
  // The unchanged setup must be accepted, so each refusal above comes from its single change.
  EXPECT_FALSE(refused([](synth::ClipSettings&) {}));
}

}  // namespace

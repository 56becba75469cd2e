// The engine's look-ahead: the motion of the pairs into the newest frames is estimated beside
// the warp of an older one, several pairs at once. It delays the output by its frames and must
// not change a single byte, for any thread count and depth, across scene cuts and with black
// borders (quality 6 detects them).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ClipRenderer.h"
#include "RawFrames.h"
#include "TestSupport.h"
#include "VisibilityWindow.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "rgb/iXRGB.h"

namespace {

constexpr long kCols = 96;
constexpr long kRows = 72;
constexpr long kFrames = 24;
constexpr long kLength = 4;

/// Output of one run: every frame's BGR bytes, the puts before the first frame came out,
/// and the best window.
struct RunResult {
  std::vector<std::vector<unsigned char>> frames;
  long putsBeforeFirst = -1;
  VisibilityWindow best;
};

/// A shaky clip with a cut at frame 7 and black bars (rows at the top and bottom, columns
/// on the left) that the camera's shake does not move.
std::vector<std::vector<unsigned char>> CutClipWithBlackBorders() {
  synth::ClipSettings s;
  s.cols = kCols;
  s.rows = kRows;
  s.frames = kFrames;
  s.shakeSeed = 9;
  s.cutFrame = 7;
  const synth::ClipRenderer renderer(s);
  std::vector<std::vector<unsigned char>> clip;
  for (long k = 0; k < kFrames; ++k) {
    std::vector<unsigned char> bytes(static_cast<size_t>(kCols * kRows * 3));
    renderer.RenderBGR(k, true, bytes.data());
    for (long v = 0; v < kRows; ++v)
      for (long h = 0; h < kCols; ++h)
        if (v < 6 || v >= kRows - 6 || h < 5)
          for (long c = 0; c < 3; ++c) bytes[static_cast<size_t>((v * kCols + h) * 3 + c)] = 0;
    clip.push_back(std::move(bytes));
  }
  return clip;
}

RunResult RunClip(const std::vector<std::vector<unsigned char>>& clip, long quality, long lookAhead, long threads,
              long zoomUp) {
  iVectorUC lengths(4, static_cast<unsigned char>(kLength));
  Korvane::iStabilizer engine(lengths, zoomUp, zoomUp == 1 ? 0 : 1, 0, 0, 0, zoomUp, 0, 0, quality);
  engine.setThreadCount(threads);
  engine.setLookAhead(lookAhead);
  VisibilityWindow target;
  target.left = target.right = target.up = target.down = zoomUp == 1 ? 8 : 0;
  target.width = static_cast<int32_t>(kCols);
  target.height = static_cast<int32_t>(kRows);
  engine.setVisibilityWindow(target);
  RunResult r;
  iXRGB frame;
  iXRGB out;
  const auto take = [&] {
    std::vector<unsigned char> bytes(static_cast<size_t>(out.Getnv() * out.Getnh() * 3));
    synth::XrgbToBgr(out, bytes.data());
    r.frames.push_back(std::move(bytes));
  };
  long puts = 0;
  for (const std::vector<unsigned char>& bytes : clip) {
    synth::BgrToXrgb(bytes.data(), kRows, kCols, frame);
    engine.putNextImage(frame);
    ++puts;
    if (engine.getNextImage(out) == 1) {
      if (r.putsBeforeFirst < 0) r.putsBeforeFirst = puts;
      take();
    }
  }
  engine.setLastImage();
  while (engine.getNextImage(out) == 1) take();
  engine.getBestVisibilityWindow(r.best);
  return r;
}

void ExpectSameWindow(const VisibilityWindow& a, const VisibilityWindow& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.up, b.up);
  EXPECT_EQ(a.down, b.down);
}

// Every quality's own road (6 detects the black borders and crops them), cropped and zoomed
// up, at every thread count and look-ahead depth (pairs in flight at once, the deepest
// reaching over the cut): the same frames as one thread without the look-ahead.
TEST(StabilizerLookAheadThreads, SameBytesAsWithoutForEveryThreadCountAndDepth) {
  const std::vector<std::vector<unsigned char>> clip = CutClipWithBlackBorders();
  for (const long quality : {3L, 6L, 7L}) {
    for (const long zoomUp : {0L, 1L}) {
      const RunResult reference = RunClip(clip, quality, 0, 1, zoomUp);
      ASSERT_EQ(reference.frames.size(), static_cast<size_t>(kFrames));
      EXPECT_EQ(reference.putsBeforeFirst, kLength + 2);
      for (const long depth : {1L, 3L, 8L}) {
        for (const int threads : testsupport::kThreadCounts) {
          const RunResult r = RunClip(clip, quality, depth, threads, zoomUp);
          const auto where = testing::Message() << "quality " << quality << ", zoom up " << zoomUp << ", depth "
                                                << depth << ", " << threads << " threads";
          EXPECT_EQ(r.putsBeforeFirst, kLength + 2 + depth) << where;
          ASSERT_EQ(r.frames.size(), reference.frames.size()) << where;
          for (size_t k = 0; k < r.frames.size(); ++k)
            EXPECT_TRUE(r.frames[k] == reference.frames[k]) << where << ", frame " << k;
          ExpectSameWindow(r.best, reference.best);
        }
      }
    }
  }
}

TEST(StabilizerLookAhead, PendingCountAndCapacityGrowByTheLookAheadFrames) {
  iVectorUC lengths(4, static_cast<unsigned char>(kLength));
  Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, 3);
  const long capacity = engine.getInputCapacity();
  EXPECT_EQ(engine.getPendingImageCount(), kLength + 2);
  engine.setLookAhead(1);
  EXPECT_EQ(engine.getLookAhead(), 1);
  EXPECT_EQ(engine.getPendingImageCount(), kLength + 3);
  EXPECT_EQ(engine.getInputCapacity(), capacity + 1);
  engine.setLookAhead(Korvane::iStabilizer::kMaxLookAhead);
  EXPECT_EQ(engine.getPendingImageCount(), kLength + 2 + Korvane::iStabilizer::kMaxLookAhead);
  EXPECT_EQ(engine.getInputCapacity(), capacity + Korvane::iStabilizer::kMaxLookAhead);
  engine.setLookAhead(0);
  EXPECT_EQ(engine.getPendingImageCount(), kLength + 2);
  EXPECT_EQ(engine.getInputCapacity(), capacity);
}

TEST(StabilizerLookAhead, RefusedAfterTheFirstFrameOrOutOfRangeAndOffWhenFilling) {
  iVectorUC lengths(4, static_cast<unsigned char>(kLength));
  Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(testsupport::ThrownText([&] { engine.setLookAhead(9); }),
            testsupport::Err("iStabilizer::setLookAhead", "look-ahead (9) must be 0 to 8 frames"));
  EXPECT_EQ(testsupport::ThrownText([&] { engine.setLookAhead(-1); }),
            testsupport::Err("iStabilizer::setLookAhead", "look-ahead (-1) must be 0 to 8 frames"));
  engine.putNextImage(iXRGB(kRows, kCols, iClear::Yes));
  EXPECT_EQ(testsupport::ThrownText([&] { engine.setLookAhead(1); }),
            testsupport::Err("iStabilizer::setLookAhead", "the look-ahead can only be set before the first frame"));
  EXPECT_EQ(engine.getLookAhead(), 0);

  Korvane::iStabilizer filling(lengths, 0, 0, 1, 0, 0, 0, 0, 0, 7);
  const long capacity = filling.getInputCapacity();
  filling.setLookAhead(1);
  EXPECT_EQ(filling.getLookAhead(), 0);
  EXPECT_EQ(filling.getInputCapacity(), capacity);
  EXPECT_EQ(filling.getPendingImageCount(), kLength + 2);
}

// A pair on each thread but the one that warps, within 1 and the most, and fewer pairs of
// large frames.
TEST(StabilizerLookAhead, DepthForThreadsLeavesOneThreadToTheWarpAndLimitsLargeFrames) {
  struct Case {
    long threads, rows, cols, depth;
  };
  const Case cases[] = {{1, 360, 480, 1},     {2, 360, 480, 1},    {3, 360, 480, 2},     {8, 360, 480, 7},
                        {9, 360, 480, 8},     {64, 360, 480, 8},   {8, 720, 1280, 3},    {8, 1080, 1920, 1},
                        {8, 100000, 100000, 1}, {8, 0, 0, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(Korvane::iStabilizer::LookAheadFor(c.threads, c.rows, c.cols), c.depth)
        << c.threads << " threads, " << c.cols << "x" << c.rows;
  }
}

}  // namespace

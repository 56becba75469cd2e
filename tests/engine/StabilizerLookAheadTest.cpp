// The engine's look-ahead: the motion of the pairs into the newest frames is estimated on tasks
// that keep running between the calls, several pairs at once. It delays the output by its
// frames and must not change a single byte, for any thread count and depth, however the frames
// are put and fetched, across scene cuts and with black borders (quality 6 detects them).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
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

/// How a run puts and fetches the frames.
enum class Schedule {
  /// A colour image put, then a frame asked for, frame by frame.
  Alternate,
  /// BGR bytes put; no frame asked for until the engine says none is pending any more
  /// (the pairs pile up, those beyond the depth waiting to start), then one request per put,
  /// every third put followed by a second one that finds no frame and a change of the
  /// thread cap (the running tasks end in the arena they started in).
  Irregular,
};

RunResult RunClip(const std::vector<std::vector<unsigned char>>& clip, long quality, long lookAhead, long threads,
                  long zoomUp, Schedule schedule = Schedule::Alternate) {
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
    if (schedule == Schedule::Alternate) {
      synth::BgrToXrgb(bytes.data(), kRows, kCols, frame);
      engine.putNextImage(frame);
    } else {
      engine.putNextBGR(bytes.data(), kRows, kCols);
    }
    ++puts;
    if (schedule == Schedule::Irregular && engine.getPendingImageCount() > 0) continue;
    if (engine.getNextImage(out) == 1) {
      if (r.putsBeforeFirst < 0) r.putsBeforeFirst = puts;
      take();
    }
    if (schedule == Schedule::Irregular && puts % 3 == 0) {
      EXPECT_EQ(engine.getNextImage(out), 0) << "put " << puts;
      engine.setThreadCount(puts % 2 == 0 ? threads : 1 + threads / 2);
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
// reaching over the cut), frames put and fetched one by one or irregularly: the same frames
// as one thread without the look-ahead.
TEST(StabilizerLookAheadThreads, SameBytesAsWithoutForEveryThreadCountAndDepth) {
  const std::vector<std::vector<unsigned char>> clip = CutClipWithBlackBorders();
  for (const long quality : {3L, 6L, 7L}) {
    for (const long zoomUp : {0L, 1L}) {
      const RunResult reference = RunClip(clip, quality, 0, 1, zoomUp);
      ASSERT_EQ(reference.frames.size(), static_cast<size_t>(kFrames));
      EXPECT_EQ(reference.putsBeforeFirst, kLength + 2);
      for (const Schedule schedule : {Schedule::Alternate, Schedule::Irregular}) {
        for (const long depth : {0L, 1L, 3L, 8L}) {
          // Without look-ahead and one at a time: the reference itself.
          if (depth == 0 && schedule == Schedule::Alternate) continue;
          for (const int threads : testsupport::kThreadCounts) {
            const RunResult r = RunClip(clip, quality, depth, threads, zoomUp, schedule);
            const auto where = testing::Message()
                               << "quality " << quality << ", zoom up " << zoomUp << ", depth " << depth
                               << ", " << threads << " threads, schedule " << static_cast<int>(schedule);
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
}

// A frame of another size than the one before it (same scene, so no cut) makes the estimation
// of its pairs fail on a task. The failure reaches the request that needs the first of those
// pairs, as it is, and again at the next request; the puts before never see it.
TEST(StabilizerLookAheadThreads, PairFailureReachesTheRequestThatNeedsThePair) {
  constexpr long kOdd = 2;  // 0-based: the third frame, in pairs 1 and 2
  const std::vector<std::vector<unsigned char>> clip = CutClipWithBlackBorders();
  synth::ClipSettings s;
  s.cols = kCols + 8;
  s.rows = kRows;
  s.frames = kFrames;
  s.shakeSeed = 9;
  s.cutFrame = 7;
  std::vector<unsigned char> odd(static_cast<size_t>((kCols + 8) * kRows * 3));
  synth::ClipRenderer(s).RenderBGR(kOdd, true, odd.data());
  const std::string expected = testsupport::Err("iEstMovInter::estMotionPre", "Images must have same size");
  for (const long depth : {0L, 1L, 3L, 8L}) {
    for (const int threads : testsupport::kThreadCounts) {
      const auto where = testing::Message() << "depth " << depth << ", " << threads << " threads";
      iVectorUC lengths(4, static_cast<unsigned char>(1));
      Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, 7);
      engine.setThreadCount(threads);
      engine.setLookAhead(depth);
      iXRGB out;
      long failedAt = -1;
      std::string text;
      for (long k = 0; k < kFrames && failedAt < 0; ++k) {
        if (k == kOdd) {
          engine.putNextBGR(odd.data(), kRows, kCols + 8);
        } else {
          engine.putNextBGR(clip[static_cast<size_t>(k)].data(), kRows, kCols);
        }
        text = testsupport::ThrownText([&] { engine.getNextImage(out); });
        if (text != testsupport::kNoThrow) failedAt = k + 1;
      }
      // The second frame's correction needs the pairs up to frames 3 and 4 (length 1).
      EXPECT_EQ(failedAt, 4 + depth) << where;
      EXPECT_EQ(text, expected) << where;
      EXPECT_EQ(testsupport::ThrownText([&] { engine.getNextImage(out); }), expected) << where;
    }
  }
}

// Engines destroyed, and capped anew, while the pairs of the frames put last are still being
// estimated: every task ends before what it reads goes.
TEST(StabilizerLookAheadThreads, DestroyedOrRecappedWithPairsInFlight) {
  const std::vector<std::vector<unsigned char>> clip = CutClipWithBlackBorders();
  for (const long depth : {1L, 3L, 8L}) {
    for (const int threads : testsupport::kThreadCounts) {
      for (const long puts : {2L, 3L, 9L, 17L}) {
        iVectorUC lengths(4, static_cast<unsigned char>(kLength));
        auto engine = std::make_unique<Korvane::iStabilizer>(lengths, 0, 1, 0, 0, 0, 0, 0, 0, 3);
        engine->setThreadCount(threads);
        engine->setLookAhead(depth);
        iXRGB out;
        for (long k = 0; k < puts; ++k) {
          engine->putNextBGR(clip[static_cast<size_t>(k)].data(), kRows, kCols);
          engine->getNextImage(out);
        }
        engine->setThreadCount(threads == 1 ? 8 : 1);
        engine->putNextBGR(clip[static_cast<size_t>(puts)].data(), kRows, kCols);
        EXPECT_NO_THROW(engine.reset()) << depth << ", " << threads << ", " << puts;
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
  const Case cases[] = {{1, 360, 480, 1},       {2, 360, 480, 1},    {3, 360, 480, 2},    {8, 360, 480, 7},
                        {9, 360, 480, 8},       {64, 360, 480, 8},   {8, 360, 640, 7},    {8, 576, 720, 7},
                        {8, 720, 1280, 3},      {3, 720, 1280, 2},   {8, 1080, 1920, 3},  {8, 1440, 2560, 1},
                        {8, 2160, 3840, 1},     {8, 100000, 100000, 1}, {8, 0, 0, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(Korvane::iStabilizer::LookAheadFor(c.threads, c.rows, c.cols), c.depth)
        << c.threads << " threads, " << c.cols << "x" << c.rows;
  }
}

}  // namespace

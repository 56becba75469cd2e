#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClipRenderer.h"
#include "CpuDispatch.h"
#include "Parallel.h"
#include "PathDistance.h"
#include "RawFrames.h"
#include "TestSupport.h"
#include "VisibilityWindow.h"
#include "iException.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "rgb/iXRGB.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

iVectorUC Lengths(long v, long h, long z, long r) {
  iVectorUC l(4, iClear::Yes);
  l.SetElement(0, static_cast<unsigned char>(v));
  l.SetElement(1, static_cast<unsigned char>(h));
  l.SetElement(2, static_cast<unsigned char>(z));
  l.SetElement(3, static_cast<unsigned char>(r));
  return l;
}

/// Every frame of a clip, shaky and on the smooth path.
struct Clip {
  std::vector<iXRGB> shaky;
  std::vector<iXRGB> smooth;
};

Clip Render(const synth::ClipSettings& s) {
  const synth::ClipRenderer renderer(s);
  std::vector<unsigned char> bytes(static_cast<size_t>(s.rows * s.cols * 3));
  Clip clip;
  for (long k = 0; k < s.frames; ++k) {
    for (bool shaken : {true, false}) {
      renderer.RenderBGR(k, shaken, bytes.data());
      iXRGB img(s.rows, s.cols, iClear::No);
      synth::BgrToXrgb(bytes.data(), s.rows, s.cols, img);
      (shaken ? clip.shaky : clip.smooth).push_back(img);
    }
  }
  return clip;
}

/// Engine settings of one run; the defaults are those the filter uses for cropping to the
/// whole frame.
struct Settings {
  long length = 10;  // all four filter lengths
  long fill = 0;
  long crop = 1;
  long limit = 0;
  long quality = 7;
  long threads = 0;  // the engine's thread cap; 0 leaves the default
  bool bgr = false;  // frames go in as 24-bit BGR bytes (putNextBGR)
};

/// What came out of a run, and how the facade behaved on the way.
struct RunResult {
  std::vector<iXRGB> out;
  long putsBeforeFirst = -1;    // frames put when the first frame came out
  long streamedPerPut = 0;      // puts after the first output that gave no frame
  long drained = 0;             // frames that came out after setLastImage
  long secondGetGaveFrame = 0;  // a second getNextImage without a put gave a frame
  long pendingMismatches = 0;   // getPendingImageCount differed from m + 2 - puts
  long framesAfterEnd = 0;      // frames given once everything had come out
  long capacity = 0;
  VisibilityWindow best;
};

/// The filter's calling order: window first, then per frame one put and one get, at the end
/// setLastImage and gets until 0, then the best window.
RunResult RunEngine(const std::vector<iXRGB>& frames, const Settings& s) {
  Korvane::iStabilizer engine(Lengths(s.length, s.length, s.length, s.length), s.limit, s.crop, s.fill, 0, 0,
                              0, 0, 0, s.quality);
  if (s.threads > 0) engine.setThreadCount(s.threads);
  RunResult r;
  r.capacity = engine.getInputCapacity();
  VisibilityWindow whole;
  whole.width = static_cast<int32_t>(frames.front().Getnh());
  whole.height = static_cast<int32_t>(frames.front().Getnv());
  engine.setVisibilityWindow(whole);

  iXRGB out;
  long puts = 0;
  std::vector<unsigned char> bytes;
  for (const iXRGB& frame : frames) {
    if (engine.getPendingImageCount() != std::max(0L, s.length + 2 - puts)) ++r.pendingMismatches;
    if (s.bgr) {
      bytes.resize(static_cast<size_t>(frame.Getnv() * frame.Getnh() * 3));
      synth::XrgbToBgr(frame, bytes.data());
      engine.putNextBGR(bytes.data(), frame.Getnv(), frame.Getnh());
    } else {
      engine.putNextImage(frame);
    }
    ++puts;
    if (engine.getNextImage(out) == 1) {
      r.out.push_back(out);
      if (r.putsBeforeFirst < 0) r.putsBeforeFirst = puts;
      if (engine.getNextImage(out) == 1) ++r.secondGetGaveFrame;
    } else if (r.putsBeforeFirst >= 0) {
      ++r.streamedPerPut;
    }
  }
  engine.setLastImage();
  while (engine.getNextImage(out) == 1) {
    r.out.push_back(out);
    ++r.drained;
  }
  // Once everything has come out it stays that way.
  r.framesAfterEnd = engine.getNextImage(out);
  engine.getBestVisibilityWindow(r.best);
  return r;
}

bool SameBytes(const iXRGB& a, const iXRGB& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) return false;
  for (long i = 0; i < a.Getnv(); ++i) {
    for (long j = 0; j < a.Getnh(); ++j) {
      const XRGBPixel& p = a.Rows()[i][j];
      const XRGBPixel& q = b.Rows()[i][j];
      if (p.B != q.B || p.G != q.G || p.R != q.R) return false;
    }
  }
  return true;
}

/// Mean absolute difference of the colour words over the central half of both frames.
double CentralDifference(const iXRGB& a, const iXRGB& b) {
  const long nv = a.Getnv();
  const long nh = a.Getnh();
  double sum = 0.0;
  long count = 0;
  for (long i = nv / 4; i < nv - nv / 4; ++i) {
    for (long j = nh / 4; j < nh - nh / 4; ++j) {
      const XRGBPixel& p = a.Rows()[i][j];
      const XRGBPixel& q = b.Rows()[i][j];
      sum += std::abs(p.B - q.B) + std::abs(p.G - q.G) + std::abs(p.R - q.R);
      count += 3;
    }
  }
  return sum / static_cast<double>(count);
}

/// RMS over frames [from, to) of the corner displacement of frames against the smooth ones.
double RmsCorners(synth::PathDistance& measure, const std::vector<iXRGB>& frames,
                  const std::vector<iXRGB>& smooth, long from, long to) {
  synth::DistanceRms rms;
  for (long k = from; k < to; ++k)
    rms.Add(measure.Measure(smooth[static_cast<size_t>(k)], frames[static_cast<size_t>(k)]));
  return rms.Corners();
}

// ---- A shaky clip end to end ----

constexpr long kRows = 240;
constexpr long kCols = 320;
constexpr long kFrames = 60;
constexpr long kLength = 10;

// One clip, stabilized once for all the tests of the suite.
class StabilizerEndToEnd : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    synth::ClipSettings s;
    s.rows = kRows;
    s.cols = kCols;
    s.frames = kFrames;
    s_clip = std::make_unique<Clip>(Render(s));
    Settings e;
    e.length = kLength;
    s_run = std::make_unique<RunResult>(RunEngine(s_clip->shaky, e));
  }
  static void TearDownTestSuite() {
    s_clip.reset();
    s_run.reset();
  }
  void SetUp() override { ASSERT_TRUE(s_clip && s_run) << "the clip could not be stabilized"; }

  inline static std::unique_ptr<Clip> s_clip;
  inline static std::unique_ptr<RunResult> s_run;
};

TEST_F(StabilizerEndToEnd, EveryFrameComesOutAfterTheLatency) {
  const RunResult& r = *s_run;
  ASSERT_EQ(kFrames, static_cast<long>(r.out.size()));
  // Output lags the input by L + 1: the first frame comes with the (L + 2)-th put.
  EXPECT_EQ(kLength + 2, r.putsBeforeFirst);
  EXPECT_EQ(0, r.streamedPerPut) << "a put after the first output gave no frame";
  EXPECT_EQ(kLength + 1, r.drained);
  EXPECT_EQ(0, r.secondGetGaveFrame);
  EXPECT_EQ(0, r.pendingMismatches);
  EXPECT_EQ(0, r.framesAfterEnd);
  EXPECT_EQ(kLength + 3, r.capacity);
  for (const iXRGB& f : r.out) {
    ASSERT_EQ(kRows, f.Getnv());
    ASSERT_EQ(kCols, f.Getnh());
  }
}

TEST_F(StabilizerEndToEnd, FirstAndLastFramesComeOutUnchanged) {
  const RunResult& r = *s_run;
  ASSERT_EQ(kFrames, static_cast<long>(r.out.size()));
  EXPECT_TRUE(SameBytes(s_clip->shaky.front(), r.out.front()));
  EXPECT_TRUE(SameBytes(s_clip->shaky.back(), r.out.back()));
  // The frames in between are moved.
  EXPECT_FALSE(SameBytes(s_clip->shaky[1], r.out[1]));
  EXPECT_FALSE(SameBytes(s_clip->shaky[kFrames / 2], r.out[kFrames / 2]));
}

TEST_F(StabilizerEndToEnd, StabilizedClipLiesCloserToTheSmoothPath) {
  const RunResult& r = *s_run;
  ASSERT_EQ(kFrames, static_cast<long>(r.out.size()));
  synth::PathDistance measure(kRows, kCols);
  // The first and the last frame are left as they are, and the average shortens towards the
  // ends, so the shake fades out over the first L + 1 frames and in over the last L + 1. In
  // between the stabilized frames must lie less than 0.4 times as far from the smooth path
  // as the shaky ones; over the whole clip less than 0.7 times.
  const long from = kLength + 1;
  const long to = kFrames - kLength - 1;
  const double beforeInner = RmsCorners(measure, s_clip->shaky, s_clip->smooth, from, to);
  const double afterInner = RmsCorners(measure, r.out, s_clip->smooth, from, to);
  const double beforeAll = RmsCorners(measure, s_clip->shaky, s_clip->smooth, 0, kFrames);
  const double afterAll = RmsCorners(measure, r.out, s_clip->smooth, 0, kFrames);
  EXPECT_LT(afterInner, 0.4 * beforeInner)
      << "frames " << from + 1 << " to " << to << ": RMS corner distance " << beforeInner << " px shaky, "
      << afterInner << " px stabilized";
  EXPECT_LT(afterAll, 0.7 * beforeAll)
      << "all frames: RMS corner distance " << beforeAll << " px shaky, " << afterAll << " px stabilized";
  // The shake really is there to remove.
  EXPECT_GT(beforeInner, 2.0);
}

TEST_F(StabilizerEndToEnd, BestWindowLiesInsideTheFrame) {
  const VisibilityWindow& w = s_run->best;
  EXPECT_EQ(kCols, w.width);
  EXPECT_EQ(kRows, w.height);
  EXPECT_GE(w.left, 0);
  EXPECT_GE(w.right, 0);
  EXPECT_GE(w.up, 0);
  EXPECT_GE(w.down, 0);
  // Corrections of a few pixels leave most of the frame covered.
  EXPECT_GT(w.width - w.left - w.right, kCols / 2);
  EXPECT_GT(w.height - w.up - w.down, kRows / 2);
}

// ---- Order: frames that are easy to tell apart ----

TEST(StabilizerOrder, EveryFrameComesOutOnceAndInOrder) {
  // No shake and a fast steady pan: the corrections stay near the identity while every frame
  // differs clearly from its neighbours.
  synth::ClipSettings s;
  s.rows = 120;
  s.cols = 160;
  s.frames = 24;
  s.shakePan = 0.0;
  s.shakeZoom = 0.0;
  s.shakeRotDeg = 0.0;
  s.panV = 1.0;
  s.panH = 5.0;
  s.zoomRate = 0.0;
  const Clip clip = Render(s);
  Settings e;
  e.length = 4;
  const RunResult r = RunEngine(clip.shaky, e);
  ASSERT_EQ(s.frames, static_cast<long>(r.out.size()));
  EXPECT_EQ(e.length + 2, r.putsBeforeFirst);
  EXPECT_EQ(e.length + 1, r.drained);
  for (long k = 0; k < s.frames; ++k) {
    const size_t i = static_cast<size_t>(k);
    const double own = CentralDifference(r.out[i], clip.shaky[i]);
    EXPECT_LT(own, 3.0) << "frame " << k + 1;
    if (k > 0) {
      EXPECT_GT(CentralDifference(r.out[i], clip.shaky[i - 1]), 4.0 * own + 5.0) << "frame " << k + 1;
    }
    if (k + 1 < s.frames) {
      EXPECT_GT(CentralDifference(r.out[i], clip.shaky[i + 1]), 4.0 * own + 5.0) << "frame " << k + 1;
    }
  }
}

// ---- Determinism ----

/// Whether two runs gave the same frames, byte for byte.
::testing::AssertionResult SameFrames(const RunResult& a, const RunResult& b) {
  if (a.out.size() != b.out.size())
    return ::testing::AssertionFailure() << a.out.size() << " frames against " << b.out.size();
  for (size_t k = 0; k < a.out.size(); ++k)
    if (!SameBytes(a.out[k], b.out[k]))
      return ::testing::AssertionFailure() << "frame " << k + 1 << " differs";
  return ::testing::AssertionSuccess();
}

Clip DeterminismClip() {
  synth::ClipSettings s;
  s.rows = 120;
  s.cols = 160;
  s.frames = 16;
  return Render(s);
}

// The scalar paths on one thread are the reference; every thread count of the engine's own
// cap and of the process default, on either path, gives the same bytes.
TEST(StabilizerDeterminism, SameFramesForAnyThreadCountAndKernelPath) {
  testsupport::KernelDefaultsGuard restore;
  const Clip clip = DeterminismClip();
  for (long quality : {3L, 7L}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    Settings e;
    e.length = 5;
    e.quality = quality;
    e.threads = 1;
    SetKernelPath(KernelPath::Scalar);
    const RunResult reference = RunEngine(clip.shaky, e);
    ASSERT_EQ(clip.shaky.size(), reference.out.size());
    for (const bool scalar : {true, false}) {
      if (scalar)
        SetKernelPath(KernelPath::Scalar);
      else
        ResetKernelPath();
      for (const int threads : testsupport::kThreadCounts) {
        e.threads = threads;
        EXPECT_TRUE(SameFrames(reference, RunEngine(clip.shaky, e)))
            << (scalar ? "scalar, " : "packed, ") << threads << " threads";
      }
    }
    ResetKernelPath();
    e.threads = 0;
    for (const int threads : testsupport::kThreadCounts) {
      testsupport::ThreadCountGuard processDefault(threads);
      EXPECT_TRUE(SameFrames(reference, RunEngine(clip.shaky, e))) << "process default of " << threads;
    }
  }
}

// A caller that keeps one frame for every get receives the engine's storage instead of a
// copy: its frame changes blocks between corrected frames, only two blocks take turns (no
// allocation per frame), and the bytes are those of a caller with a fresh frame for each get,
// which is always copied into. Cropping hands over the cropped frame the same way.
TEST(StabilizerOutput, KeptCallerFrameTakesTheEngineStorageAndTheSameBytes) {
  const Clip clip = DeterminismClip();
  for (const int32_t border : {0, 6}) {
    SCOPED_TRACE("window border " + std::to_string(border));
    auto run = [&](bool keep, std::vector<const XRGBPixel*>* blocks) {
      Korvane::iStabilizer engine(Lengths(3, 3, 3, 3), 1, 1, 0, 0, 0, 0, 0, 0, 3);
      VisibilityWindow window;
      window.width = static_cast<int32_t>(clip.shaky.front().Getnh());
      window.height = static_cast<int32_t>(clip.shaky.front().Getnv());
      window.left = window.right = window.up = window.down = border;
      engine.setVisibilityWindow(window);
      std::vector<iXRGB> frames;
      iXRGB kept;
      auto get = [&] {
        iXRGB fresh;
        iXRGB& out = keep ? kept : fresh;
        if (engine.getNextImage(out) != 1) return false;
        frames.push_back(out);
        if (blocks != nullptr) blocks->push_back(out.Data());
        return true;
      };
      for (const iXRGB& frame : clip.shaky) {
        engine.putNextImage(frame);
        get();
      }
      engine.setLastImage();
      while (get()) {
      }
      return frames;
    };
    std::vector<const XRGBPixel*> blocks;
    const std::vector<iXRGB> kept = run(true, &blocks);
    const std::vector<iXRGB> fresh = run(false, nullptr);
    ASSERT_EQ(clip.shaky.size(), kept.size());
    ASSERT_EQ(fresh.size(), kept.size());
    for (size_t k = 0; k < kept.size(); ++k) EXPECT_TRUE(SameBytes(fresh[k], kept[k])) << "frame " << k + 1;
    // Frames 2 to the last but one are corrected: each comes in the other block.
    for (size_t k = 2; k + 1 < blocks.size(); ++k) {
      EXPECT_NE(blocks[k - 1], blocks[k]) << "frame " << k + 1;
      if (k >= 3) {
        EXPECT_EQ(blocks[k - 2], blocks[k]) << "frame " << k + 1;
      }
    }
  }
}

// Engines on several threads at once, each with its own cap (and one following the process
// default), all give the frames of one engine alone.
TEST(StabilizerDeterminism, EnginesOnSeveralThreadsAtOnceGiveTheSameFrames) {
  const Clip clip = DeterminismClip();
  Settings e;
  e.length = 5;
  e.quality = 3;
  e.threads = 1;
  const RunResult reference = RunEngine(clip.shaky, e);
  const long caps[] = {1, 2, 3, 8, 0};
  std::vector<RunResult> results(std::size(caps));
  std::vector<std::thread> callers;
  for (size_t i = 0; i < std::size(caps); ++i) {
    callers.emplace_back([&, i] {
      Settings mine = e;
      mine.threads = caps[i];
      results[i] = RunEngine(clip.shaky, mine);
    });
  }
  for (std::thread& t : callers) t.join();
  for (size_t i = 0; i < std::size(caps); ++i)
    EXPECT_TRUE(SameFrames(reference, results[i])) << "cap " << caps[i];
}

TEST(StabilizerThreads, CapFollowsTheProcessDefaultUntilSet) {
  testsupport::ThreadCountGuard processDefault(3);
  Korvane::iStabilizer engine(Lengths(5, 5, 5, 5), 0, 1, 0, 0, 0, 0, 0, 0, 7);
  EXPECT_EQ(engine.getThreadCount(), 3);
  engine.setThreadCount(2);
  EXPECT_EQ(engine.getThreadCount(), 2);
  SetParallelThreadCount(5);
  EXPECT_EQ(engine.getThreadCount(), 2);
  engine.setThreadCount(0);
  EXPECT_EQ(engine.getThreadCount(), 5);
  engine.setThreadCount(1000);
  EXPECT_EQ(engine.getThreadCount(), 64);
  EXPECT_EQ(ThrownText([&] { engine.setThreadCount(-1); }),
            Err("iStabilizer::setThreadCount", "thread count (-1) must be 0 or more"));
  EXPECT_EQ(engine.getThreadCount(), 64);
}

// ---- Scene cut ----

TEST(StabilizerSceneCut, CutRestartsTheCorrection) {
  synth::ClipSettings s;
  s.rows = kRows;
  s.cols = kCols;
  s.frames = 36;
  s.cutFrame = 18;  // 0-based: frame 19 is the first of the second scene
  const Clip clip = Render(s);
  Settings e;
  e.length = 8;
  const RunResult r = RunEngine(clip.shaky, e);
  ASSERT_EQ(s.frames, static_cast<long>(r.out.size()));
  const size_t cut = static_cast<size_t>(s.cutFrame);
  // The frame after the cut keeps the identity: the motion history starts again there. The
  // frame before it has no motion to average with beyond the cut, so it keeps its own
  // motion: its correction is the identity up to rounding.
  EXPECT_TRUE(SameBytes(clip.shaky[cut], r.out[cut]));
  EXPECT_LT(CentralDifference(clip.shaky[cut - 1], r.out[cut - 1]), 0.5);
  // The frames around them are corrected.
  EXPECT_FALSE(SameBytes(clip.shaky[cut - 2], r.out[cut - 2]));
  EXPECT_FALSE(SameBytes(clip.shaky[cut + 1], r.out[cut + 1]));
  // The frames after the cut are corrected from the new scene's motion alone: by no more than
  // the shake (a motion measured across the cut between unrelated pictures would be anything).
  synth::PathDistance measure(kRows, kCols);
  for (size_t k = cut + 1; k < cut + 6; ++k) {
    const synth::Distance d = measure.Measure(clip.shaky[k], r.out[k]);
    EXPECT_LT(d.corners, 12.0) << "frame " << k + 1;
  }
  // And they move towards the smooth path of the new scene.
  const double before =
      RmsCorners(measure, clip.shaky, clip.smooth, static_cast<long>(cut) + 4, s.frames - 9);
  const double after = RmsCorners(measure, r.out, clip.smooth, static_cast<long>(cut) + 4, s.frames - 9);
  EXPECT_LT(after, 0.7 * before) << "shaky " << before << " px, stabilized " << after << " px";
}

// ---- Buffering ----

std::vector<iXRGB> SmallClip(long frames, long rows = 72, long cols = 96) {
  synth::ClipSettings s;
  s.rows = rows;
  s.cols = cols;
  s.frames = frames;
  s.shakePan = 1.5;
  return Render(s).shaky;
}

TEST(StabilizerBuffering, FirstFrameAfterLongestLengthPlusTwo) {
  struct Case {
    long length;
    long fill;
    long capacity;
  };
  // With filling the input holds 2m frames, but never fewer than m + 3.
  const Case cases[] = {{0, 0, 3}, {1, 0, 4}, {3, 0, 6}, {0, 1, 3},
                        {1, 1, 4}, {2, 1, 5}, {3, 1, 6}, {5, 1, 10}};
  const std::vector<iXRGB> frames = SmallClip(12);
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + ", fill " + std::to_string(c.fill));
    Settings e;
    e.length = c.length;
    e.fill = c.fill;
    e.crop = c.fill == 1 ? 0 : 1;
    const RunResult r = RunEngine(frames, e);
    EXPECT_EQ(c.capacity, r.capacity);
    EXPECT_EQ(c.length + 2, r.putsBeforeFirst);
    EXPECT_EQ(0, r.streamedPerPut);
    EXPECT_EQ(c.length + 1, r.drained);
    EXPECT_EQ(0, r.secondGetGaveFrame);
    EXPECT_EQ(0, r.pendingMismatches);
    EXPECT_EQ(0, r.framesAfterEnd);
    ASSERT_EQ(frames.size(), r.out.size());
    EXPECT_TRUE(SameBytes(frames.front(), r.out.front()));
    EXPECT_TRUE(SameBytes(frames.back(), r.out.back()));
  }
}

// Frames put as BGR bytes are kept as they are and come out as the colour images' frames, on
// every road of the buffer (cropping, filling) and both quality ends.
TEST(StabilizerBuffering, BgrFramesGiveTheFramesOfColourImages) {
  struct Case {
    long length, fill, quality;
  };
  const Case cases[] = {{5, 0, 3}, {3, 0, 7}, {3, 1, 3}, {0, 0, 3}};
  const Clip clip = DeterminismClip();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << ", fill " << c.fill << ", quality " << c.quality);
    Settings e;
    e.length = c.length;
    e.fill = c.fill;
    e.crop = c.fill == 1 ? 0 : 1;
    e.quality = c.quality;
    const RunResult images = RunEngine(clip.shaky, e);
    e.bgr = true;
    const RunResult bytes = RunEngine(clip.shaky, e);
    ASSERT_EQ(clip.shaky.size(), bytes.out.size());
    EXPECT_TRUE(SameFrames(images, bytes));
    EXPECT_EQ(images.putsBeforeFirst, bytes.putsBeforeFirst);
    EXPECT_EQ(images.capacity, bytes.capacity);
  }
}

// A bitmap's bottom-up rows with padding go in as they are (putNextBGR with a negative
// stride) and the frames come out packed into such rows (getNextBGR), blackened and clipped
// in that pass: the bytes are those of colour images put and taken, each word above 255 as
// 255, and the padding keeps what it held. Cropped to the whole frame and to a window, zoomed
// up (clipped, not blackened), with and without the look-ahead.
TEST(StabilizerBuffering, BitmapRowsInAndOutGiveTheBytesOfColourImages) {
  struct Case {
    const char* name;
    long limit, crop, zoomUp, border, quality, lookAhead;
  };
  const Case cases[] = {
      {"cropped to the whole frame", 0, 1, 0, 0, 3, 0},
      {"cropped to a window, look-ahead", 1, 1, 0, 6, 3, 2},
      {"zoomed up", 1, 0, 1, 6, 7, 0},
      {"zoomed up, look-ahead", 1, 0, 1, 4, 3, 3},
  };
  synth::ClipSettings settings;
  settings.rows = 70;
  settings.cols = 94;  // rows of 282 bytes, padded to 284
  settings.frames = 14;
  const Clip clip = Render(settings);
  const long rows = settings.rows, cols = settings.cols;
  const size_t inStride = (3 * static_cast<size_t>(cols) + 3) & ~static_cast<size_t>(3);
  constexpr unsigned char kPadding = 0xA5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto makeEngine = [&] {
      auto engine = std::make_unique<Korvane::iStabilizer>(Lengths(4, 4, 4, 4), c.limit, c.crop, 0, 0, 0,
                                                           c.zoomUp, 0, 0, c.quality);
      engine->setLookAhead(c.lookAhead);
      VisibilityWindow window;
      window.left = window.right = window.up = window.down = static_cast<int32_t>(c.border);
      window.width = static_cast<int32_t>(cols);
      window.height = static_cast<int32_t>(rows);
      engine->setVisibilityWindow(window);
      return engine;
    };
    // Colour images in and out, their words packed with saturation into bottom-up rows.
    std::vector<std::vector<unsigned char>> expected;
    long outRows = 0, outCols = 0;
    {
      auto engine = makeEngine();
      iXRGB out;
      const auto take = [&] {
        outRows = out.Getnv();
        outCols = out.Getnh();
        const size_t stride = (3 * static_cast<size_t>(outCols) + 3) & ~static_cast<size_t>(3);
        std::vector<unsigned char> bytes(stride * static_cast<size_t>(outRows), kPadding);
        for (long v = 0; v < outRows; ++v)
          for (long h = 0; h < outCols; ++h) {
            const XRGBPixel& p = out.Rows()[v][h];
            unsigned char* b =
                &bytes[static_cast<size_t>(outRows - 1 - v) * stride + 3 * static_cast<size_t>(h)];
            b[0] = static_cast<unsigned char>(std::min<uint16_t>(p.B, 255));
            b[1] = static_cast<unsigned char>(std::min<uint16_t>(p.G, 255));
            b[2] = static_cast<unsigned char>(std::min<uint16_t>(p.R, 255));
          }
        expected.push_back(bytes);
      };
      for (const iXRGB& frame : clip.shaky) {
        engine->putNextImage(frame);
        if (engine->getNextImage(out) == 1) take();
      }
      engine->setLastImage();
      while (engine->getNextImage(out) == 1) take();
    }
    ASSERT_EQ(clip.shaky.size(), expected.size());
    ASSERT_EQ(c.zoomUp == 1 ? cols : cols - 2 * c.border, outCols);

    // Bitmap rows in and out.
    auto engine = makeEngine();
    const size_t outStride = (3 * static_cast<size_t>(outCols) + 3) & ~static_cast<size_t>(3);
    std::vector<unsigned char> in(inStride * static_cast<size_t>(rows), kPadding);
    std::vector<unsigned char> out(outStride * static_cast<size_t>(outRows), kPadding);
    const ptrdiff_t inStep = -static_cast<ptrdiff_t>(inStride), outStep = -static_cast<ptrdiff_t>(outStride);
    unsigned char* inTop = in.data() + inStride * static_cast<size_t>(rows - 1);
    unsigned char* outTop = out.data() + outStride * static_cast<size_t>(outRows - 1);
    size_t got = 0;
    const auto check = [&] {
      ASSERT_LT(got, expected.size());
      EXPECT_TRUE(out == expected[got]) << "frame " << got;
      ++got;
      std::fill(out.begin(), out.end(), kPadding);
    };
    for (const iXRGB& frame : clip.shaky) {
      for (long v = 0; v < rows; ++v)
        for (long h = 0; h < cols; ++h) {
          const XRGBPixel& p = frame.Rows()[v][h];
          unsigned char* b = inTop + v * inStep + 3 * h;
          b[0] = static_cast<unsigned char>(p.B);
          b[1] = static_cast<unsigned char>(p.G);
          b[2] = static_cast<unsigned char>(p.R);
        }
      engine->putNextBGR(inTop, rows, cols, inStep);
      if (engine->getNextBGR(outTop, outRows, outCols, outStep) == 1) check();
    }
    engine->setLastImage();
    while (engine->getNextBGR(outTop, outRows, outCols, outStep) == 1) check();
    EXPECT_EQ(expected.size(), got);
  }
}

// A frame of another size than the engine writes is refused; rows closer than a row's bytes
// are refused before anything is read.
TEST(StabilizerBuffering, BitmapRowsOfTheWrongSizeAreRefused) {
  const std::vector<iXRGB> frames = SmallClip(4);
  const long rows = frames.front().Getnv(), cols = frames.front().Getnh();
  Korvane::iStabilizer engine(Lengths(1, 1, 1, 1), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  VisibilityWindow whole;
  whole.width = static_cast<int32_t>(cols);
  whole.height = static_cast<int32_t>(rows);
  engine.setVisibilityWindow(whole);
  std::vector<unsigned char> bytes(static_cast<size_t>(rows * cols * 3));
  EXPECT_NE(std::string::npos,
            ThrownText([&] { engine.putNextBGR(bytes.data(), rows, cols, 3 * cols - 1); }).find("overlap"));
  for (const iXRGB& f : frames) {
    f.PackBGR(bytes.data());
    engine.putNextBGR(bytes.data(), rows, cols, 3 * cols);
  }
  engine.setLastImage();
  std::vector<unsigned char> out(static_cast<size_t>(rows * cols * 3));
  const std::string text = ThrownText([&] { engine.getNextBGR(out.data(), rows, cols - 1, 3 * cols); });
  EXPECT_NE(std::string::npos, text.find("the frame written is 96x72, not 95x72")) << text;
}

TEST(StabilizerBuffering, BgrFramesAreCheckedLikeImages) {
  Korvane::iStabilizer engine(Lengths(2, 2, 2, 2), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_THROW(engine.putNextBGR(nullptr, 4, 4), iException);
  const unsigned char byte = 0;
  EXPECT_THROW(engine.putNextBGR(&byte, -1, 4), iException);
  engine.setAvailableMemory(1);
  std::vector<unsigned char> frame(64 * 48 * 3, 7);
  EXPECT_THROW(engine.putNextBGR(frame.data(), 48, 64), iException);
}

TEST(StabilizerBuffering, FewerFramesThanTheLatencyAllComeOutWhileDraining) {
  const std::vector<iXRGB> frames = SmallClip(3);
  Korvane::iStabilizer engine(Lengths(3, 3, 3, 3), 0, 1, 0, 0, 0, 0, 0, 0, 7);
  iXRGB out;
  for (const iXRGB& f : frames) {
    engine.putNextImage(f);
    EXPECT_EQ(0, engine.getNextImage(out));
  }
  EXPECT_EQ(2, engine.getPendingImageCount());
  engine.setLastImage();
  EXPECT_EQ(0, engine.getPendingImageCount());
  std::vector<iXRGB> drained;
  while (engine.getNextImage(out) == 1) drained.push_back(out);
  ASSERT_EQ(3u, drained.size());
  // The first and the last frame keep the identity; the middle one is corrected.
  EXPECT_TRUE(SameBytes(frames[0], drained[0]));
  EXPECT_FALSE(SameBytes(frames[1], drained[1]));
  EXPECT_TRUE(SameBytes(frames[2], drained[2]));
  EXPECT_EQ(0, engine.getNextImage(out));
}

TEST(StabilizerBuffering, EndMarkedBeforeAnyFrame) {
  Korvane::iStabilizer engine(Lengths(3, 3, 3, 3), 0, 1, 0, 0, 0, 0, 0, 0, 7);
  iXRGB out;
  EXPECT_EQ(0, engine.getNextImage(out));
  EXPECT_EQ(5, engine.getPendingImageCount());
  engine.setLastImage();
  EXPECT_EQ(0, engine.getPendingImageCount());
  EXPECT_EQ(0, engine.getNextImage(out));
}

TEST(StabilizerBuffering, DestroyedWhileHoldingFrames) {
  // Frames still held and a frame half way through: the destructor closes the buffers and
  // frees everything without complaint.
  const std::vector<iXRGB> frames = SmallClip(8);
  for (long fill : {0L, 1L}) {
    auto engine = std::make_unique<Korvane::iStabilizer>(Lengths(4, 4, 4, 4), 0, fill == 1 ? 0 : 1, fill, 0,
                                                         0, 0, 0, 0, 7);
    iXRGB out;
    for (const iXRGB& f : frames) {
      engine->putNextImage(f);
      engine->getNextImage(out);
    }
    EXPECT_NO_THROW(engine.reset());
  }
}

// ---- Errors ----

TEST(StabilizerErrors, SetUpFailuresReachTheCaller) {
  EXPECT_EQ(Err("iSeqStabilizer::initialize",
                "filter length vector has not the correct size: 3<>N_GLOBAL_PARAMETERS"),
            ThrownText([] {
              iVectorUC three(3, iClear::Yes);
              Korvane::iStabilizer engine(three, 0, 1, 0, 0, 0, 0, 0, 0, 7);
            }));
  EXPECT_EQ(Err("iSeqStabilizer::initialize", "zooming up together with filling makes no sense"),
            ThrownText([] { Korvane::iStabilizer engine(Lengths(4, 4, 4, 4), 0, 0, 1, 0, 0, 1, 0, 0, 7); }));
  EXPECT_EQ(Err("iSeqStabilizer::initialize", "cropping together with filling is waste of time"),
            ThrownText([] { Korvane::iStabilizer engine(Lengths(4, 4, 4, 4), 0, 1, 1, 0, 0, 0, 0, 0, 7); }));
}

TEST(StabilizerErrors, WindowFailuresReachTheCaller) {
  Korvane::iStabilizer engine(Lengths(4, 4, 4, 4), 1, 1, 0, 0, 0, 0, 0, 0, 7);
  VisibilityWindow w;
  w.height = 240;
  EXPECT_EQ(Err("iSeqStabilizer::setVisibilityWindow", "width needs to be nonzero"),
            ThrownText([&] { engine.setVisibilityWindow(w); }));
  w.width = 320;
  w.left = -1;
  EXPECT_EQ(Err("iSeqStabilizer::setVisibilityWindow", "left border needs to be non-negative"),
            ThrownText([&] { engine.setVisibilityWindow(w); }));
  w.left = 8;
  EXPECT_EQ(0, engine.setVisibilityWindow(w));
}

TEST(StabilizerErrors, EngineFailuresOtherThanNotBufferedPassThrough) {
  // A frame of another size than the one before it, showing the same scene (so that it is no
  // scene cut), cannot be compared with it: the engine's failure reaches the caller as it is,
  // not as "no frame yet".
  const std::vector<iXRGB> frames = SmallClip(3);
  Korvane::iStabilizer engine(Lengths(1, 1, 1, 1), 0, 1, 0, 0, 0, 0, 0, 0, 7);
  iXRGB out;
  engine.putNextImage(frames[0]);
  engine.putNextImage(frames[1]);
  engine.putNextImage(SmallClip(1, 64, 88).front());
  ASSERT_EQ(1, engine.getNextImage(out));  // the first frame needs no motion
  engine.putNextImage(frames[2]);
  const std::string text = ThrownText([&] { engine.getNextImage(out); });
  EXPECT_EQ(Err("iEstMovInter::estMotionPre", "Images must have same size"), text);
}

}  // namespace

// The engine on YUV 4:2:0 frames: a shaky clip stabilized as iYUV420 frames lies as much
// closer to its smooth path as the colour clip does, and the windows of a YUV sequence stay
// even.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClipRenderer.h"
#include "PathDistance.h"
#include "RawFrames.h"
#include "TestSupport.h"
#include "VisibilityWindow.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "iXRGB.h"
#include "iYUV420.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

constexpr long kRows = 240;
constexpr long kCols = 320;
constexpr long kFrames = 60;
constexpr long kLength = 10;

iVectorUC Lengths(long length) {
  iVectorUC l(4, iClear::Yes);
  for (long k = 0; k < 4; ++k) l.SetElement(k, static_cast<unsigned char>(length));
  return l;
}

bool SameYuv(const iYUV420& a, const iYUV420& b) {
  return testsupport::SameBits(a.GetY(), b.GetY()) && testsupport::SameBits(a.GetU(), b.GetU()) &&
         testsupport::SameBits(a.GetV(), b.GetV());
}

iXRGB ToXrgb(const iYUV420& yuv) {
  iImageR R, G, B;
  yuv.ToRGB(R, G, B, false);
  iRGB rgb;
  rgb.SetRGB(R, G, B);
  iXRGB x;
  x.FromRGB(rgb);
  x.Clip();
  return x;
}

/// The clip's frames, shaky as YUV 4:2:0 and on the smooth path as packed colour.
struct YuvClip {
  std::vector<iYUV420> shaky;
  std::vector<iXRGB> smooth;
};

YuvClip Render() {
  synth::ClipSettings s;
  s.rows = kRows;
  s.cols = kCols;
  s.frames = kFrames;
  const synth::ClipRenderer renderer(s);
  std::vector<unsigned char> bytes(static_cast<size_t>(kRows * kCols * 3));
  YuvClip clip;
  for (long k = 0; k < kFrames; ++k) {
    iXRGB frame;
    renderer.RenderBGR(k, true, bytes.data());
    synth::BgrToXrgb(bytes.data(), kRows, kCols, frame);
    iRGB rgb;
    rgb.SetFromXRGB(frame);
    iYUV420 yuv;
    yuv.FromRGB(rgb, false);
    clip.shaky.push_back(yuv);
    renderer.RenderBGR(k, false, bytes.data());
    synth::BgrToXrgb(bytes.data(), kRows, kCols, frame);
    clip.smooth.push_back(frame);
  }
  return clip;
}

struct YuvRun {
  std::vector<iYUV420> out;
  VisibilityWindow best;
};

YuvRun Stabilize(const std::vector<iYUV420>& frames, long threads = 0, long lookAhead = 0,
                long length = kLength) {
  Korvane::iStabilizer engine(Lengths(length), 0, 1, 0, 0, 0, 0, 0, 0, 7);
  engine.setThreadCount(threads);
  engine.setLookAhead(lookAhead);
  VisibilityWindow whole;
  whole.width = kCols;
  whole.height = kRows;
  engine.setVisibilityWindow(whole);
  YuvRun run;
  iYUV420 out;
  for (const iYUV420& frame : frames) {
    engine.putNextImage(frame);
    if (engine.getNextImage(out) == 1) run.out.push_back(out);
  }
  engine.setLastImage();
  while (engine.getNextImage(out) == 1) run.out.push_back(out);
  engine.getBestVisibilityWindow(run.best);
  return run;
}

double RmsCorners(synth::PathDistance& measure, const std::vector<iXRGB>& frames,
                  const std::vector<iXRGB>& smooth, long from, long to) {
  synth::DistanceRms rms;
  for (long k = from; k < to; ++k)
    rms.Add(measure.Measure(smooth[static_cast<size_t>(k)], frames[static_cast<size_t>(k)]));
  return rms.Corners();
}

// YUV frames are buffered as they are, and the pair tasks take their luminance from the
// buffered frames while the calling thread reads them too: the same frames for every thread
// count and look-ahead.
TEST(StabilizerYuvThreads, SameFramesForEveryThreadCountAndLookAhead) {
  constexpr long kShortLength = 4;
  const YuvClip clip = Render();
  const std::vector<iYUV420> frames(clip.shaky.begin(), clip.shaky.begin() + 20);
  const YuvRun reference = Stabilize(frames, 1, 0, kShortLength);
  ASSERT_EQ(reference.out.size(), frames.size());
  for (const long depth : {0L, 1L, 3L, 8L}) {
    for (const int threads : testsupport::kThreadCounts) {
      const YuvRun run = Stabilize(frames, threads, depth, kShortLength);
      ASSERT_EQ(run.out.size(), reference.out.size()) << depth << ", " << threads;
      for (size_t k = 0; k < run.out.size(); ++k)
        EXPECT_TRUE(SameYuv(run.out[k], reference.out[k]))
            << "depth " << depth << ", " << threads << " threads, frame " << k;
    }
  }
}

TEST(StabilizerYuv, StabilizedClipLiesCloserToTheSmoothPath) {
  const YuvClip clip = Render();
  const YuvRun run = Stabilize(clip.shaky);
  ASSERT_EQ(kFrames, static_cast<long>(run.out.size()));
  std::vector<iXRGB> shaky;
  std::vector<iXRGB> stabilized;
  for (long k = 0; k < kFrames; ++k) {
    ASSERT_EQ(run.out[static_cast<size_t>(k)].Getnv(), kRows);
    ASSERT_EQ(run.out[static_cast<size_t>(k)].Getnh(), kCols);
    shaky.push_back(ToXrgb(clip.shaky[static_cast<size_t>(k)]));
    stabilized.push_back(ToXrgb(run.out[static_cast<size_t>(k)]));
  }
  // The first and the last frame come out as they went in.
  EXPECT_TRUE(SameYuv(run.out.front(), clip.shaky.front()));
  EXPECT_TRUE(SameYuv(run.out.back(), clip.shaky.back()));

  // The rule of the colour clip: between the frames whose correction fades in and out, less
  // than 0.4 times as far from the smooth path as the shaky frames; over the clip 0.7 times.
  synth::PathDistance measure(kRows, kCols);
  const long from = kLength + 1;
  const long to = kFrames - kLength - 1;
  const double beforeInner = RmsCorners(measure, shaky, clip.smooth, from, to);
  const double afterInner = RmsCorners(measure, stabilized, clip.smooth, from, to);
  const double beforeAll = RmsCorners(measure, shaky, clip.smooth, 0, kFrames);
  const double afterAll = RmsCorners(measure, stabilized, clip.smooth, 0, kFrames);
  EXPECT_LT(afterInner, 0.4 * beforeInner)
      << "frames " << from + 1 << " to " << to << ": RMS corner distance " << beforeInner << " px shaky, "
      << afterInner << " px stabilized";
  EXPECT_LT(afterAll, 0.7 * beforeAll)
      << "all frames: RMS corner distance " << beforeAll << " px shaky, " << afterAll << " px stabilized";
  EXPECT_GT(beforeInner, 2.0);
  RecordProperty("inner_ratio", std::to_string(afterInner / beforeInner));
  RecordProperty("all_ratio", std::to_string(afterAll / beforeAll));
  // The window that stayed visible has even borders.
  const VisibilityWindow& w = run.best;
  EXPECT_EQ(w.width, kCols);
  EXPECT_EQ(w.height, kRows);
  for (const long border : {w.left, w.right, w.up, w.down}) EXPECT_EQ(border % 2, 0) << border;
}

TEST(StabilizerYuv, FillingTakesUncoveredPixelsFromNeighbours) {
  // The fill road of the filter runs the engine on YUV frames with fill 1 and no cropping.
  synth::ClipSettings s;
  s.rows = 48;
  s.cols = 64;
  s.frames = 16;
  s.shakePan = 4.0;
  const synth::ClipRenderer renderer(s);
  std::vector<unsigned char> bytes(static_cast<size_t>(s.rows * s.cols * 3));
  std::vector<iYUV420> frames;
  for (long k = 0; k < s.frames; ++k) {
    renderer.RenderBGR(k, true, bytes.data());
    iXRGB frame;
    synth::BgrToXrgb(bytes.data(), s.rows, s.cols, frame);
    iRGB rgb;
    rgb.SetFromXRGB(frame);
    iYUV420 yuv;
    yuv.FromRGB(rgb, false);
    // No black in the picture itself: black in the output is an uncovered pixel.
    yuv.GetY() += 20.0f;
    frames.push_back(yuv);
  }
  auto run = [&](long fill) {
    Korvane::iStabilizer engine(Lengths(3), 0, 0, fill, 0, 0, 0, 0, 0, 7);
    std::vector<iYUV420> out;
    iYUV420 frame;
    for (const iYUV420& f : frames) {
      engine.putNextImage(f);
      if (engine.getNextImage(frame) == 1) out.push_back(frame);
    }
    engine.setLastImage();
    while (engine.getNextImage(frame) == 1) out.push_back(frame);
    return out;
  };
  const std::vector<iYUV420> filled = run(1);
  const std::vector<iYUV420> blackened = run(0);
  ASSERT_EQ(filled.size(), frames.size());
  ASSERT_EQ(blackened.size(), frames.size());
  long blackFilled = 0;
  long blackBlackened = 0;
  for (size_t k = 1; k + 1 < frames.size(); ++k) {
    ASSERT_EQ(filled[k].Getnv(), s.rows);
    ASSERT_EQ(filled[k].Getnh(), s.cols);
    const iImageR& a = filled[k].GetY();
    const iImageR& b = blackened[k].GetY();
    for (size_t i = 0; i < a.Size(); ++i) {
      blackFilled += a.Data()[i] == 0.0f ? 1 : 0;
      blackBlackened += b.Data()[i] == 0.0f ? 1 : 0;
    }
  }
  EXPECT_GT(blackBlackened, 0);
  EXPECT_EQ(blackFilled, 0);
  EXPECT_TRUE(SameYuv(filled.front(), frames.front()));
}

TEST(StabilizerYuv, WindowsOfAYuvSequenceMustBeEven) {
  // Once the engine has seen a YUV frame, a window with an odd border is refused; the same
  // window is taken for colour frames.
  Korvane::iStabilizer engine(Lengths(2), 0, 1, 0, 0, 0, 0, 0, 0, 7);
  const iYUV420 frame(16, 16, iClear::Yes);
  iYUV420 out;
  long produced = 0;
  for (int k = 0; k < 6 && produced == 0; ++k) {
    engine.putNextImage(frame);
    produced = engine.getNextImage(out);
  }
  ASSERT_EQ(produced, 1);
  VisibilityWindow odd;
  odd.width = 16;
  odd.height = 16;
  odd.left = 3;
  const std::string place = "iSeqStabilizer::setVisibilityWindow";
  EXPECT_EQ(ThrownText([&] { engine.setVisibilityWindow(odd); }), Err(place, "left needs to be even"));
  odd.left = 2;
  odd.width = 15;
  EXPECT_EQ(ThrownText([&] { engine.setVisibilityWindow(odd); }), Err(place, "width needs to be even"));
  odd.width = 16;
  odd.down = 1;
  EXPECT_EQ(ThrownText([&] { engine.setVisibilityWindow(odd); }), Err(place, "down needs to be even"));

  Korvane::iStabilizer colour(Lengths(2), 0, 1, 0, 0, 0, 0, 0, 0, 7);
  const iXRGB xframe(16, 16, iClear::Yes);
  iXRGB xout;
  produced = 0;
  for (int k = 0; k < 6 && produced == 0; ++k) {
    colour.putNextImage(xframe);
    produced = colour.getNextImage(xout);
  }
  ASSERT_EQ(produced, 1);
  odd.left = 3;
  EXPECT_EQ(ThrownText([&] { colour.setVisibilityWindow(odd); }), testsupport::kNoThrow);
}

}  // namespace

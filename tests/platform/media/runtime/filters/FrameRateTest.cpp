// Frame rates on their way through the graphs: an NTSC or PAL source comes out with the
// exact rate of its system in every kind of AVI output (type-1 and type-2 DV, compressed),
// and its frames keep their times over the clip.

extern "C" {
#include <libavutil/mathematics.h>
}

#include "FilterTestSupport.h"
#include "filters/FfmpegTypes.h"

namespace filtertest {
namespace {

constexpr int kFrames = 30;

struct RateSource {
  const char* name;
  int height;
  AVRational rate;
};
constexpr RateSource kRateSources[] = {{"NTSC", 480, {30000, 1001}}, {"PAL", 576, {25, 1}}};

struct RateOutput {
  const char* name;
  int dvType;              ///< 1 or 2 through the DV encoder, 0 through the compressor
  const char* compressor;  ///< for dvType 0
};
constexpr RateOutput kRateOutputs[] = {
    {"type-1 DV", 1, ""}, {"type-2 DV", 2, ""}, {"MPEG-4", 0, "MPEG-4 Part 2"}, {"FFV1", 0, "FFV1 Lossless"}};

bool SameRate(AVRational a, AVRational b) { return av_cmp_q(a, b) == 0 && a.den != 0 && b.den != 0; }

TEST(FrameRate, TheSourceRateReachesEveryKindOfAviOutputExactly) {
  ComScope com;
  TempDir dir;
  for (const RateSource& s : kRateSources) {
    cliptest::ClipSpec spec;
    spec.width = 720;
    spec.height = s.height;
    spec.rate = s.rate;
    spec.frames = kFrames;
    spec.shake = 0;
    spec.audio = true;
    const std::string source = dir.file(std::string(s.name) + ".avi");
    ASSERT_TRUE(cliptest::MakeClip(source, spec));
    for (const RateOutput& o : kRateOutputs) {
      SCOPED_TRACE(std::string(s.name) + " to " + o.name);
      const std::string destination = dir.file(std::string(s.name) + "-" + o.name + ".avi");
      FileGraph graph;
      ASSERT_EQ(S_OK, o.dvType ? BuildDvAvi(graph, source, destination, o.dvType, false)
                               : BuildAvi(graph, source, destination, o.compressor));
      RunToCompletion(graph);
      const cliptest::FileFacts facts = cliptest::ReadFile(destination, false);
      ASSERT_TRUE(facts.opened);
      ASSERT_GE(facts.videoIndex, 0);
      const cliptest::StreamFacts& video = facts.streams[static_cast<size_t>(facts.videoIndex)];
      EXPECT_TRUE(SameRate(av_inv_q(s.rate), video.timeBase)) << video.timeBase.num << "/" << video.timeBase.den;
      EXPECT_TRUE(SameRate(s.rate, video.averageRate)) << video.averageRate.num << "/" << video.averageRate.den;
      EXPECT_TRUE(SameRate(s.rate, video.baseRate)) << video.baseRate.num << "/" << video.baseRate.den;
      // Frame n starts at n frame times of the exact rate, to the 100 ns unit, to the end.
      ASSERT_EQ(static_cast<size_t>(kFrames), video.packetStamps.size());
      for (size_t n = 0; n < video.packetStamps.size(); ++n) {
        const int64_t time = av_rescale_q(video.packetStamps[n], video.timeBase, vt::ff::kRefTimeBase);
        const int64_t exact = av_rescale_q(static_cast<int64_t>(n), av_inv_q(s.rate), vt::ff::kRefTimeBase);
        EXPECT_NEAR(exact, time, 1) << "frame " << n;
      }
    }
  }
}

TEST(FrameRate, FrameTimesOfCommonRatesGiveTheirExactRational) {
  const struct {
    REFERENCE_TIME frameTime;
    AVRational rate;
  } kCases[] = {
      // Rounded, truncated and rounded up: writers differ.
      {417083, {24000, 1001}}, {417084, {24000, 1001}}, {333667, {30000, 1001}}, {333666, {30000, 1001}},
      {166833, {60000, 1001}}, {166834, {60000, 1001}}, {400000, {25, 1}},       {333333, {30, 1}},
      {333334, {30, 1}},       {200000, {50, 1}},       {416667, {24, 1}},       {166667, {60, 1}},
      {10000000, {1, 1}},      {800000, {25, 2}},       {0, {25, 1}},            {-5, {25, 1}},
      // No rate of either family: the nearest small fraction, as before.
      {333000, {991, 33}},
  };
  for (const auto& c : kCases) {
    const AVRational r = vt::ff::FrameRateOf(c.frameTime);
    EXPECT_TRUE(SameRate(c.rate, r)) << c.frameTime << " gave " << r.num << "/" << r.den;
    EXPECT_LT(r.den, 65536);
    EXPECT_LT(r.num, 65536);
  }
}

}  // namespace
}  // namespace filtertest

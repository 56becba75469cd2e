// The processing graphs with the stabilization filter module itself in place of the
// pass-through: shake reduced (by the tests' own measure of the motion from frame to
// frame), the crop window and zoom frames as output sizes, and the interlaced route with
// the filter in field mode. Built when the filter module is part of the build.

#ifdef VT_BELVANTIS_PATH

#include "BelvantisInterfaces.h"
#include "FilterTestSupport.h"
#include "filters/SystemFilters.h"

namespace filtertest {
namespace {

using apptest::AppGraph;
using apptest::Job;

/// The application's configuration of the filter before it is connected.
void ConfigureBelvantis(IBaseFilter* filter, const Job& job) {
  // If the filter lacks the parameter interface, the assertion ends this function before any
  // setting is made, and the test is marked failed.
  ComPtr<II_BV_Params> params;
  ASSERT_EQ(S_OK, filter->QueryInterface(IID_II_BV_Params, params.putVoid()));
  // The target window is passed only in crop or zoom mode; otherwise no window is set.
  if (job.cropMode || job.zoomMode) params->SetTargetWindow(job.targetLeft, job.targetTop, job.targetWidth, job.targetHeight);
  params->SetInterpolationMode(job.motionEstimationMode);
  params->SetZoomFrames(job.zoomMode ? 1 : 0);
  params->SetFieldMode(job.interlaced ? 1 : 0);
  // In field mode each frame carries two fields, so every filter length is doubled: the default
  // ranges of 20 become 40 each.
  const int f = job.interlaced ? 2 : 1;
  params->SetFilterLengths(job.ranges[0] * f, job.ranges[1] * f, job.ranges[2] * f, job.ranges[3] * f);
}

// A job for the real stabilization filter, with motion estimation mode 3 in place of the default 7
// and an input height of 240, the height the tests expect in the output.
Job BelvantisJob(const std::string& source, const std::string& destination, const char* compressor) {
  Job job;
  job.source = source;
  job.destination = destination;
  job.compressorName = compressor;
  job.stabilizer = CLSID_Belvantis;
  job.inputHeight = 240;
  job.motionEstimationMode = 3;
  return job;
}

// The build uses EXPECT rather than ASSERT, so a failed build still reaches the run and the read,
// and its failure also shows in the caller's checks on the file. The run may take up to 120
// seconds. Its own result is not checked; the ending event is checked instead, with the event's
// parameter printed on failure.
cliptest::FileFacts RunJob(Job& job, DWORD fourcc) {
  AppGraph graph;
  graph.configure = &ConfigureBelvantis;
  EXPECT_EQ(S_OK, graph.BuildAvi(job, fourcc)) << std::hex << graph.Cause();
  LONG event = 0;
  LONG_PTR parameter = 0;
  graph.Run(120000, &event, &parameter);
  EXPECT_EQ(EC_COMPLETE, event) << std::hex << parameter;
  return cliptest::ReadFile(job.destination, true);
}

// Three sources through five compressors make fifteen runs. Each run must cut the measured shake
// below 60 percent of the input's: an input measure of 10 needs an output under 6.
TEST(BelvantisGraph, EverySourceThroughEveryCompressorComesOutSteadier) {
  ComScope com;
  TempDir dir;
  const struct {
    const char* file;
    const char* format;
    AVCodecID codec;
    DWORD fourcc;
  } kSources[] = {{"s.avi", "avi", AV_CODEC_ID_MPEG4, MakeFourcc('F', 'M', 'P', '4')},
                  {"s.mkv", "matroska", AV_CODEC_ID_FFV1, MakeFourcc('F', 'F', 'V', '1')},
                  {"s.mp4", "mp4", AV_CODEC_ID_H264, MakeFourcc('A', 'V', 'C', '1')}};
  const char* kCompressors[] = {"MPEG-4 Part 2", "Motion JPEG", "FFV1 Lossless", "HuffYUV Lossless", "H.264 (x264)"};
  for (const auto& s : kSources) {
    cliptest::ClipSpec spec;
    spec.format = s.format;
    spec.video = s.codec;
    const std::string source = dir.file(s.file);
    ASSERT_TRUE(cliptest::MakeClip(source, spec));
    const cliptest::FileFacts in = cliptest::ReadFile(source, true);
    const double shakeIn = cliptest::MeasureShake(in.pictures, in.width, in.height);
    for (const char* compressor : kCompressors) {
      SCOPED_TRACE(std::string(s.file) + " -> " + compressor);
      Job job = BelvantisJob(source, dir.file(std::string("b-") + compressor + ".avi"), compressor);
      const cliptest::FileFacts out = RunJob(job, s.fourcc);
      ASSERT_EQ(48u, out.pictures.size());
      EXPECT_EQ(320, out.width);
      EXPECT_EQ(240, out.height);
      // Frame k must be stamped k times 400000, so frame 3 is at 1200000; a dropped, repeated or
      // shifted frame breaks the sequence.
      for (size_t k = 0; k < out.times.size(); ++k) EXPECT_EQ(static_cast<int64_t>(k) * 400000, out.times[k]);
      const double shakeOut = cliptest::MeasureShake(out.pictures, out.width, out.height);
      EXPECT_LT(shakeOut, 0.6 * shakeIn) << "shake " << shakeIn << " -> " << shakeOut;
    }
  }
}

// The window at 16,12 with size 288 by 216 leaves 16 columns and 12 rows on each side of a 320 by
// 240 picture. Crop mode gives the window's size as the output. Zoom mode gets the same window but
// keeps the full 320 by 240.
TEST(BelvantisGraph, CropWindowAndZoomFramesSizeTheOutput) {
  ComScope com;
  TempDir dir;
  const std::string source = MakeMpeg4Avi(dir);
  const struct {
    const char* name;
    bool crop, zoom;
    int width, height;
  } kCases[] = {{"crop window", true, false, 288, 216}, {"zoom frames", false, true, 320, 240}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Job job = BelvantisJob(source, dir.file(std::string(c.name) + ".avi"), "FFV1 Lossless");
    job.cropMode = c.crop;
    job.zoomMode = c.zoom;
    job.targetLeft = 16;
    job.targetTop = 12;
    job.targetWidth = 288;
    job.targetHeight = 216;
    const cliptest::FileFacts out = RunJob(job, MakeFourcc('F', 'M', 'P', '4'));
    EXPECT_EQ(48u, out.pictures.size());
    EXPECT_EQ(c.width, out.width);
    EXPECT_EQ(c.height, out.height);
  }
}

// With the lengths doubled for fields, the output still has 48 pictures of 320 by 240, so field
// mode returns whole frames.
TEST(BelvantisGraph, InterlacedRouteWithTheFilterInFieldMode) {
  ComScope com;
  TempDir dir;
  const std::string source = MakeMpeg4Avi(dir);
  Job job = BelvantisJob(source, dir.file("fields.avi"), "HuffYUV Lossless");
  job.interlaced = true;
  const cliptest::FileFacts out = RunJob(job, MakeFourcc('F', 'M', 'P', '4'));
  EXPECT_EQ(48u, out.pictures.size());
  EXPECT_EQ(320, out.width);
  EXPECT_EQ(240, out.height);
}

}  // namespace
}  // namespace filtertest

#endif  // VT_BELVANTIS_PATH

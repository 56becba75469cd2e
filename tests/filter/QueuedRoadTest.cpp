// The filter delivering through its output queue, as it does in the program: the same frames
// with the same times as the direct road, the end of stream behind the last of them, a stop
// while frames wait, and a refusal downstream. The rest of this program runs the direct road.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "CBelvantisFilter.h"
#include "FilterTestSupport.h"

using namespace filtertest;

namespace {

class QueuedRoadThreads : public testing::Test {
protected:
  void SetUp() override { setenv("VT_OUTPUT_QUEUES", "1", 1); }
  void TearDown() override { setenv("VT_OUTPUT_QUEUES", "0", 1); }
  platformtest::ComScope m_com;
};

/// Every record of a whole run of frames (33x20) through the filter.
std::vector<TestSampleRecord> WholeRun(LONG frames) {
  FilterGraph g;
  g.Create();
  EXPECT_EQ(S_OK, g.sourceControl->SetVideo(33, 20, frames, kFrameTime, 24));
  g.Connect();
  EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(frames, g.filter.Delivered());
  EXPECT_EQ(0, g.filter.Warning()) << g.filter.WarningText();
  std::vector<TestSampleRecord> records;
  for (LONG k = 0; k < g.Records(); ++k) records.push_back(g.Record(k));
  EXPECT_EQ(S_OK, g.control->Stop());
  return records;
}

}  // namespace

TEST_F(QueuedRoadThreads, TheSameFramesAndTimesAsTheDirectRoadWithTheEndBehindThem) {
  for (LONG frames : {30, 5}) {
    const std::vector<TestSampleRecord> queued = WholeRun(frames);
    setenv("VT_OUTPUT_QUEUES", "0", 1);
    const std::vector<TestSampleRecord> direct = WholeRun(frames);
    setenv("VT_OUTPUT_QUEUES", "1", 1);
    ASSERT_EQ(static_cast<size_t>(frames), queued.size());
    ASSERT_EQ(direct.size(), queued.size());
    for (size_t k = 0; k < queued.size(); ++k) {
      EXPECT_EQ(direct[k].start, queued[k].start) << k;
      EXPECT_EQ(direct[k].stop, queued[k].stop) << k;
      EXPECT_EQ(direct[k].length, queued[k].length) << k;
      EXPECT_EQ(direct[k].checksum, queued[k].checksum) << k;
      EXPECT_EQ(direct[k].sync, queued[k].sync) << k;
    }
  }
}

TEST_F(QueuedRoadThreads, StopWhileFramesWaitEndsCleanlyAndTheNextRunIsWhole) {
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 24, 30, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(2, 2, 2, 2));
  g.Connect();
  // The sink keeps what it gets: the filter's buffers run out, the queue and the engine
  // fill up behind them, and the stop must still get through.
  ASSERT_EQ(S_OK, g.sinkRecord->SetHoldSamples(TRUE));
  ASSERT_EQ(S_OK, g.control->Run());
  ASSERT_TRUE(WaitUntil([&] { return g.filter.Delivered() >= 3 && g.filter.Received() >= 7; }));
  ASSERT_EQ(S_OK, g.control->Stop());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(111, g.filter.Warning());
  EXPECT_EQ(0, g.EndsOfStream());
  EXPECT_LE(g.Records(), g.filter.Delivered());

  ASSERT_EQ(S_OK, g.sinkRecord->SetHoldSamples(FALSE));
  ASSERT_EQ(S_OK, g.sinkRecord->Clear());
  EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
  ASSERT_EQ(30, g.Records());
  for (LONG k = 0; k < 30; ++k) EXPECT_EQ(k * kFrameTime, g.Record(k).start) << k;
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(0, g.filter.Warning()) << g.filter.WarningText();
  EXPECT_EQ(S_OK, g.control->Stop());
}

TEST_F(QueuedRoadThreads, ARefusalDownstreamReachesTheFilterWithItsNextFrame) {
  FilterGraph g;
  g.Create();
  Feeder feed;
  feed.Start(g, 24, 16);
  const LONG lookAhead = ModuleLookAhead(24, 16);
  for (LONG n = 0; n < 3 + lookAhead; ++n) ASSERT_EQ(S_OK, feed.Push(n));
  // A stopped sink refuses every frame (its allocator is committed again, so that the filter
  // gets its buffers). The queue answers the refusal to a later delivery: at the latest when
  // the filter needs a buffer back that the refused frame held.
  ASSERT_NO_FATAL_FAILURE(g.StopSinkKeepingItsBuffers());
  HRESULT hr = S_OK;
  LONG n = 3 + lookAhead;
  for (; n < 12 + lookAhead && hr == S_OK; ++n) hr = feed.Push(n);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_LE(n, 3 + lookAhead + CBelvantisFilter::kOutputQueueDepth + 2);
  EXPECT_EQ(101, g.filter.Warning());
  char text[240] = {};
  AMGetErrorTextA(hr, text, sizeof text);
  EXPECT_EQ(text, g.filter.WarningText());
  EXPECT_EQ(0, g.Records());
}

// The filter's engine runs with a look-ahead of a frame for each of its threads but the one
// that warps, kept to the memory available: the frames that leave the filter are the same,
// byte for byte and with the same times, as without it, for one thread and eight.

#include <gtest/gtest.h>

#include <vector>

#include "ClipRenderer.h"
#include "FilterTestSupport.h"
#include "FrameKeeper.h"
#include "LookAheadFilter.h"
#include "Parallel.h"
#include "iStabilizer.h"

using namespace filtertest;

namespace {

constexpr LONG kWidth = 96, kHeight = 64, kFrames = 30;
constexpr LONG kLength = 5;

class FilterLookAheadThreads : public testing::Test {
protected:
  void TearDown() override { SetParallelThreadCount(0); }
  platformtest::ComScope m_com;
};

/// A shaky clip as the bottom-up 24-bit samples a decoder hands the filter.
const std::vector<std::vector<BYTE>>& ShakyClip() {
  static const std::vector<std::vector<BYTE>> clip = [] {
    synth::ClipSettings s;
    s.rows = kHeight;
    s.cols = kWidth;
    s.frames = kFrames;
    const synth::ClipRenderer renderer(s);
    const size_t row = static_cast<size_t>(kWidth) * 3;  // a multiple of 4: no padding
    std::vector<BYTE> topDown(row * kHeight);
    std::vector<std::vector<BYTE>> frames;
    for (LONG k = 0; k < kFrames; ++k) {
      renderer.RenderBGR(k, true, topDown.data());
      std::vector<BYTE>& frame = frames.emplace_back(topDown.size());
      for (LONG v = 0; v < kHeight; ++v)
        std::copy_n(topDown.data() + row * static_cast<size_t>(kHeight - 1 - v), row, frame.data() + row * v);
    }
    return frames;
  }();
  return clip;
}

/// What one run of the clip through the filter gave.
struct Result {
  std::vector<std::vector<BYTE>> frames;
  std::vector<REFERENCE_TIME> starts;
  int endsOfStream = 0;
  long lookAhead = -1;
};

/// The clip through the filter (test source for the type -> filter -> frame keeper), its
/// samples handed to the filter's input by the test, with the process's threads capped at
/// threads. depth and fitting as CLookAheadFilter::Make takes them.
Result Stabilize(int threads, long depth, long fitting = -1) {
  SetParallelThreadCount(threads);
  Result result;
  FilterGraph g;
  CLookAheadFilter* filter = nullptr;
  g.Create(CLookAheadFilter::Make(depth, fitting, &filter));
  CFrameKeeper* keeper = nullptr;
  ComPtr<IBaseFilter> keeperBase = CFrameKeeper::Make(&keeper);
  EXPECT_EQ(S_OK, g.graph->AddFilter(keeperBase.get(), u"Keeper"));
  EXPECT_EQ(S_OK, g.sourceControl->SetVideo(kWidth, kHeight, 1, kFrameTime, 24));
  EXPECT_EQ(S_OK, g.filter.params->SetFilterLengths(kLength, kLength, kLength, kLength));
  EXPECT_EQ(S_OK, g.ConnectInput());
  EXPECT_EQ(S_OK, g.graph->ConnectDirect(Pin(g.filter.base.get(), PINDIR_OUTPUT).get(),
                                         Pin(keeperBase.get(), PINDIR_INPUT).get(), nullptr));

  const LONG bytes = BitmapBytes(kWidth, kHeight);
  ComPtr<IMemInputPin> input;
  EXPECT_EQ(S_OK, Pin(g.filter.base.get(), PINDIR_INPUT)->QueryInterface(IID_IMemInputPin, input.putVoid()));
  ComPtr<IMemAllocator> allocator = ComPtr<IMemAllocator>::Adopt(CMemAllocator::Create());
  ALLOCATOR_PROPERTIES request{2, bytes, 1, 0}, actual{};
  EXPECT_EQ(S_OK, allocator->SetProperties(&request, &actual));
  EXPECT_EQ(S_OK, allocator->Commit());
  EXPECT_EQ(S_OK, keeperBase->Run(0));
  EXPECT_EQ(S_OK, g.filter.base->Run(0));
  for (LONG n = 0; n < kFrames; ++n) {
    IMediaSample* s = nullptr;
    EXPECT_EQ(S_OK, allocator->GetBuffer(&s, nullptr, nullptr, 0));
    ComPtr<IMediaSample> sample = ComPtr<IMediaSample>::Adopt(s);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const std::vector<BYTE>& frame = ShakyClip()[static_cast<size_t>(n)];
    std::copy(frame.begin(), frame.end(), data);
    sample->SetActualDataLength(bytes);
    REFERENCE_TIME start = n * kFrameTime, stop = (n + 1) * kFrameTime;
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    EXPECT_EQ(S_OK, input->Receive(sample.get())) << n;
  }
  EXPECT_EQ(S_OK, Pin(g.filter.base.get(), PINDIR_INPUT)->EndOfStream());
  EXPECT_EQ(0, g.filter.Warning()) << g.filter.WarningText();
  keeperBase->Stop();
  g.filter.base->Stop();
  allocator->Decommit();
  result.frames = keeper->Frames();
  result.starts = keeper->Starts();
  result.endsOfStream = keeper->EndsOfStream();
  result.lookAhead = filter->LookAhead();
  EXPECT_EQ(S_OK, g.graph->RemoveFilter(keeperBase.get()));
  return result;
}

void ExpectSameFrames(const Result& expected, const Result& actual) {
  ASSERT_EQ(static_cast<size_t>(kFrames), actual.frames.size());
  ASSERT_EQ(expected.frames.size(), actual.frames.size());
  EXPECT_EQ(1, actual.endsOfStream);
  for (size_t k = 0; k < actual.frames.size(); ++k) {
    EXPECT_EQ(static_cast<REFERENCE_TIME>(k) * kFrameTime, actual.starts[k]) << k;
    EXPECT_TRUE(expected.frames[k] == actual.frames[k]) << "frame " << k;
  }
}

}  // namespace

TEST_F(FilterLookAheadThreads, TheFilterTakesAFrameForEachThreadButTheOneThatWarps) {
  for (int threads : {1, 8}) {
    const Result own = Stabilize(threads, -1);
    EXPECT_EQ(Korvane::iStabilizer::LookAheadFor(threads, kHeight, kWidth), own.lookAhead) << threads;
    EXPECT_GE(own.lookAhead, 1) << threads;
  }
}

TEST_F(FilterLookAheadThreads, TheFramesAreTheSameWithAndWithoutItForOneThreadAndEight) {
  const Result reference = Stabilize(1, 0);
  // The engine moved the frames: the comparison is not between copies of the input.
  size_t moved = 0;
  for (size_t k = 0; k < reference.frames.size(); ++k) moved += reference.frames[k] != ShakyClip()[k];
  EXPECT_GT(moved, reference.frames.size() / 2);
  struct Case {
    int threads;
    long depth;  // -1: the filter's own choice
  };
  for (const Case c : {Case{1, -1}, Case{8, 0}, Case{8, -1}, Case{8, 3}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, look-ahead " << c.depth);
    const Result run = Stabilize(c.threads, c.depth);
    if (c.depth < 0) {
      EXPECT_GE(run.lookAhead, 1);
    }
    ExpectSameFrames(reference, run);
  }
}

TEST_F(FilterLookAheadThreads, TheLookAheadKeepsToTheMemoryAvailable) {
  const Result reference = Stabilize(8, 0);
  // The memory that a look-ahead of 2 needs: 2 frames; that of none: none, since even one
  // frame takes an input slot more. Both runs go on with the same frames.
  for (long fitting : {2L, 0L}) {
    SCOPED_TRACE(testing::Message() << "memory for a look-ahead of " << fitting);
    const Result run = Stabilize(8, -1, fitting);
    EXPECT_EQ(fitting, run.lookAhead);
    ExpectSameFrames(reference, run);
  }
}

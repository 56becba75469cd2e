// The filter's engine runs with a look-ahead of a frame for each of its threads but the one
// that warps, kept to the memory available: the frames that leave the filter are the same,
// byte for byte and with the same times, as without it, for one thread and eight. The
// bitmaps go in and come out as bytes: the frames are those of the engine fed and read
// through colour images.

#include <gtest/gtest.h>

#include <vector>

#include "CSample.h"
#include "ClipRenderer.h"
#include "FilterTestSupport.h"
#include "FrameKeeper.h"
#include "LookAheadFilter.h"
#include "Parallel.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "iXRGBWIN.h"

using namespace filtertest;

namespace {

constexpr LONG kWidth = 96, kHeight = 64, kFrames = 30;
constexpr LONG kLength = 5;

class FilterLookAheadThreads : public testing::Test {
protected:
  void TearDown() override { SetParallelThreadCount(0); }
  platformtest::ComScope m_com;
};

/// Frames of this width have rows padded to a multiple of 4 bytes.
constexpr LONG kPaddedWidth = 94;

/// A shaky clip as the bottom-up 24-bit samples a decoder hands the filter, kHeight rows of
/// width (kWidth or kPaddedWidth) pixels; the padding bytes are not 0.
const std::vector<std::vector<BYTE>>& ShakyClip(LONG width = kWidth) {
  const auto make = [](LONG cols) {
    synth::ClipSettings s;
    s.rows = kHeight;
    s.cols = cols;
    s.frames = kFrames;
    const synth::ClipRenderer renderer(s);
    const size_t row = static_cast<size_t>(cols) * 3;
    const size_t stride = static_cast<size_t>(BitmapBytes(cols, kHeight) / kHeight);
    std::vector<BYTE> topDown(row * kHeight);
    std::vector<std::vector<BYTE>> frames;
    for (LONG k = 0; k < kFrames; ++k) {
      renderer.RenderBGR(k, true, topDown.data());
      std::vector<BYTE>& frame = frames.emplace_back(stride * kHeight, BYTE{0x5A});
      for (LONG v = 0; v < kHeight; ++v)
        std::copy_n(topDown.data() + row * static_cast<size_t>(kHeight - 1 - v), row,
                    frame.data() + stride * v);
    }
    return frames;
  };
  static const std::vector<std::vector<BYTE>> clip = make(kWidth);
  static const std::vector<std::vector<BYTE>> padded = make(kPaddedWidth);
  return width == kPaddedWidth ? padded : clip;
}

/// The target window of a run; width 0: the whole frame.
struct Window {
  int x = 0, y = 0, width = 0, height = 0;
};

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
Result Stabilize(int threads, long depth, long fitting = -1, LONG width = kWidth, Window window = {}) {
  SetParallelThreadCount(threads);
  Result result;
  FilterGraph g;
  CLookAheadFilter* filter = nullptr;
  g.Create(CLookAheadFilter::Make(depth, fitting, &filter));
  CFrameKeeper* keeper = nullptr;
  ComPtr<IBaseFilter> keeperBase = CFrameKeeper::Make(&keeper);
  EXPECT_EQ(S_OK, g.graph->AddFilter(keeperBase.get(), u"Keeper"));
  EXPECT_EQ(S_OK, g.sourceControl->SetVideo(width, kHeight, 1, kFrameTime, 24));
  EXPECT_EQ(S_OK, g.filter.params->SetFilterLengths(kLength, kLength, kLength, kLength));
  EXPECT_EQ(S_OK, g.ConnectInput());
  if (window.width > 0) {
    EXPECT_EQ(S_OK, g.filter.params->SetTargetWindow(window.x, window.y, window.width, window.height));
  }
  EXPECT_EQ(S_OK, g.graph->ConnectDirect(Pin(g.filter.base.get(), PINDIR_OUTPUT).get(),
                                         Pin(keeperBase.get(), PINDIR_INPUT).get(), nullptr));

  const LONG bytes = BitmapBytes(width, kHeight);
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
    const std::vector<BYTE>& frame = ShakyClip(width)[static_cast<size_t>(n)];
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

/// The clip through the engine alone as the filter sets it up, each sample converted to a
/// colour image (ConvertFormatFrom), each frame taken as one (getNextImage) and written into a
/// bitmap (ToCSample) whose padding bytes start as the filter's output buffers do, at 0.
Result EngineFedColourImages(LONG width, Window window) {
  const bool whole = window.width == 0;
  if (whole) window = Window{0, 0, static_cast<int>(width), static_cast<int>(kHeight)};
  iVectorUC lengths(4, static_cast<unsigned char>(kLength));
  // Cropping to the whole frame needs no limit; the filter's default mode runs quality 7.
  Korvane::iStabilizer engine(lengths, whole ? 0 : 1, 1, 0, 0, 0, 0, 0, 0, 7);
  VisibilityWindow borders;
  borders.left = window.x;
  borders.right = static_cast<int32_t>(width) - window.x - window.width;
  borders.up = window.y;
  borders.down = static_cast<int32_t>(kHeight) - window.y - window.height;
  borders.width = static_cast<int32_t>(width);
  borders.height = static_cast<int32_t>(kHeight);
  engine.setVisibilityWindow(borders);
  BITMAPINFOHEADER inHeader{}, outHeader{};
  inHeader.biWidth = width;
  inHeader.biHeight = kHeight;
  inHeader.biBitCount = 24;
  outHeader.biWidth = window.width;
  outHeader.biHeight = window.height;
  outHeader.biBitCount = 24;
  iXRGBWIN in(kHeight, width, iClear::Yes), out;
  Result result;
  const auto take = [&] {
    std::vector<BYTE> bytes(static_cast<size_t>(BitmapBytes(window.width, window.height)), 0);
    CSample view(&outHeader, bytes.data());
    out.ToCSample(view);
    result.frames.push_back(bytes);
  };
  for (const std::vector<BYTE>& frame : ShakyClip(width)) {
    std::vector<BYTE> copy(frame);
    const CSample view(&inHeader, copy.data());
    in.ConvertFormatFrom(view);
    engine.putNextImage(in);
    if (engine.getNextImage(out) == 1) take();
  }
  engine.setLastImage();
  while (engine.getNextImage(out) == 1) take();
  return result;
}

}  // namespace

TEST_F(FilterLookAheadThreads, TheFramesAreThoseOfTheEngineFedAndReadThroughColourImages) {
  struct Case {
    const char* name;
    LONG width;
    Window window;
  };
  const Case cases[] = {
      {"whole frame", kWidth, {}},
      {"whole frame, padded rows", kPaddedWidth, {}},
      {"window, padded rows", kPaddedWidth, {7, 5, 78, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result expected = EngineFedColourImages(c.width, c.window);
    for (int threads : {1, 8}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      ExpectSameFrames(expected, Stabilize(threads, -1, -1, c.width, c.window));
    }
  }
}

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

// The fill-mode road through a real graph: a filter with fill mode on hands the engine YUV
// 4:2:0 frames and delivers what comes back through RGB planes, rounded and clipped to a
// byte, every frame once with its times; odd frame sizes and a wrong output size fail the
// run and end the stream; the target window stays the whole frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CSample.h"
#include "FillModeFilter.h"
#include "FilterTestSupport.h"
#include "ProcessingMode.h"
#include "iImageR.h"
#include "iRGBWIN.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "iXRGBWIN.h"
#include "iYUV420.h"

using namespace filtertest;

namespace {

class FillMode : public testing::Test {
protected:
  platformtest::ComScope m_com;
};

/// A 24-bit bitmap header of width x height.
BITMAPINFOHEADER Header(LONG width, LONG height) {
  BITMAPINFOHEADER header{};
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = 24;
  return header;
}

/// An engine frame as the filter delivers it on the fill road: full-range RGB planes, rounded
/// to words, clipped to a byte, written bottom-up.
void FillFrameBytes(const iYUV420& frame, std::vector<BYTE>& bytes) {
  iImageR r, g, b;
  frame.ToRGB(r, g, b, false);
  iRGBWIN rgb;
  rgb.SetRGB(r, g, b);
  iXRGBWIN out;
  out.FromRGB(rgb);
  out.Clip();
  out.ToBGR(bytes.data(), 0);
}

/// The sink's checksums of the frames the engine alone gives, filling, for the test source's
/// frames made YUV 4:2:0.
std::vector<DWORD> FillingEngineAlone(LONG width, LONG height, LONG frames, int length) {
  iVectorUC lengths(4, static_cast<unsigned char>(length));
  Korvane::iStabilizer engine(lengths, 0, 0, 1, 0, 0, 0, 0, 0, 7);
  VisibilityWindow window;
  window.width = width;
  window.height = height;
  engine.setVisibilityWindow(window);
  const LONG bytes = BitmapBytes(width, height);
  BITMAPINFOHEADER header = Header(width, height);
  std::vector<BYTE> in(static_cast<size_t>(bytes)), out(static_cast<size_t>(bytes));
  CSample inView(&header, in.data());
  iRGBWIN rgb(height, width, iClear::Yes);
  iYUV420 frame(height, width, iClear::Yes), stabilized;
  std::vector<DWORD> sums;
  auto take = [&] {
    FillFrameBytes(stabilized, out);
    sums.push_back(TestChecksum(out.data(), bytes));
  };
  for (LONG n = 0; n < frames; ++n) {
    for (LONG i = 0; i < bytes; ++i) in[static_cast<size_t>(i)] = TestPixel(n, i);
    rgb.ConvertFormatFrom(inView);
    frame.FromRGB(rgb, false);
    engine.putNextImage(frame);
    if (engine.getNextImage(stabilized)) take();
  }
  engine.setLastImage();
  while (engine.getNextImage(stabilized)) take();
  return sums;
}

/// Columns alternately white and red: 4:2:0 chroma mixes the two, so the white pixels come
/// back with red above 255 (clipped) and less green and blue.
void PaintWhiteAndRed(BYTE* data, LONG width, LONG height) {
  const LONG stride = DibWidthBytes(width, 24);
  for (LONG row = 0; row < height; ++row)
    for (LONG h = 0; h < width; ++h) {
      BYTE* p = data + row * stride + 3 * h;
      p[0] = h % 2 ? 0 : 255;  // B
      p[1] = h % 2 ? 0 : 255;  // G
      p[2] = 255;              // R
    }
}

}  // namespace

TEST_F(FillMode, DeliversEveryFrameOnceFromYuvFramesWithItsTimes) {
  constexpr LONG kWidth = 32, kHeight = 24;
  constexpr int kLength = 5;
  // More frames than the engine holds, and fewer (all of them leave at the end of stream).
  for (LONG frames : {20, 4}) {
    CFillModeFilter* object = nullptr;
    FilterGraph g;
    g.Create(CFillModeFilter::Make(&object));
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(kWidth, kHeight, frames, kFrameTime, 24));
    ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(kLength, kLength, kLength, kLength));
    g.Connect();
    EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
    const std::vector<DWORD> expected = FillingEngineAlone(kWidth, kHeight, frames, kLength);
    ASSERT_EQ(static_cast<size_t>(frames), expected.size());
    ASSERT_EQ(frames, g.Records());
    for (LONG k = 0; k < frames; ++k) {
      const TestSampleRecord r = g.Record(k);
      EXPECT_TRUE(r.timeValid && r.stopValid) << k;
      EXPECT_EQ(k * kFrameTime, r.start) << k;
      EXPECT_EQ((k + 1) * kFrameTime, r.stop) << k;
      EXPECT_EQ(BitmapBytes(kWidth, kHeight), r.length) << k;
      EXPECT_TRUE(r.sync) << k;
      EXPECT_EQ(expected[static_cast<size_t>(k)], r.checksum) << k;
    }
    EXPECT_EQ(1, g.EndsOfStream());
    EXPECT_EQ(kProcessingComplete, g.filter.State());
    EXPECT_EQ(frames, g.filter.Received());
    EXPECT_EQ(frames, g.filter.Delivered());
    EXPECT_EQ(0, g.filter.Warning()) << g.filter.WarningText();

    // Filling: no cropping, no window to keep, and an input buffer of twice the longest length.
    EXPECT_EQ(1, object->m_args.fill);
    EXPECT_EQ(0, object->m_args.crop);
    EXPECT_EQ(0, object->m_args.limitToWindow);
    EXPECT_EQ(0, object->m_args.zoomUp);
    EXPECT_EQ(7, object->m_args.quality);
    EXPECT_EQ(2 * kLength, object->m_args.capacity);
    EXPECT_EQ(S_OK, g.control->Stop());
  }
}

TEST_F(FillMode, ColoursComeBackThroughFourTwoZeroClippedToAByte) {
  constexpr LONG kWidth = 32, kHeight = 16;
  FilterGraph g;
  g.Create(CFillModeFilter::Make());
  Feeder feed;
  feed.Start(g, kWidth, kHeight);
  const LONG bytes = BitmapBytes(kWidth, kHeight);

  // What one still frame becomes on the way through YUV 4:2:0 and back.
  std::vector<BYTE> painted(static_cast<size_t>(bytes)), expected(static_cast<size_t>(bytes));
  PaintWhiteAndRed(painted.data(), kWidth, kHeight);
  BITMAPINFOHEADER header = Header(kWidth, kHeight);
  iRGBWIN rgb(kHeight, kWidth, iClear::Yes);
  rgb.ConvertFormatFrom(CSample(&header, painted.data()));
  iYUV420 yuv(kHeight, kWidth, iClear::Yes);
  yuv.FromRGB(rgb, false);
  iImageR r, g2, b;
  yuv.ToRGB(r, g2, b, false);
  ASSERT_GT(r.GetElement(0, 0), 300) << "the frame does not reach above a byte";
  FillFrameBytes(yuv, expected);
  // A white pixel: red clipped, green and blue pulled down by the red beside it.
  EXPECT_EQ(255, expected[2]);
  EXPECT_LT(expected[0], 230);
  EXPECT_LT(expected[1], 230);

  constexpr LONG kFrames = 6;
  for (LONG n = 0; n < kFrames; ++n) {
    ComPtr<IMediaSample> sample = feed.Sample(n);
    BYTE* data = nullptr;
    ASSERT_EQ(S_OK, sample->GetPointer(&data));
    PaintWhiteAndRed(data, kWidth, kHeight);
    ASSERT_EQ(S_OK, feed.Receive(sample.get()));
  }
  ASSERT_EQ(S_OK, feed.EndOfStream());
  ASSERT_EQ(kFrames, g.Records());
  for (LONG k = 0; k < kFrames; ++k) {
    EXPECT_EQ(TestChecksum(expected.data(), bytes), g.Record(k).checksum) << k;
    EXPECT_EQ(k * kFrameTime, g.Record(k).start) << k;
  }
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(0, g.filter.Warning()) << g.filter.WarningText();
}

TEST_F(FillMode, OddFrameSizesFailTheRunWithWarning120) {
  struct Case {
    const char* what;
    LONG width, height;
  };
  const Case cases[] = {{"odd width", 33, 24}, {"odd height", 32, 23}, {"both odd", 321, 3}};
  for (const Case& c : cases) {
    FilterGraph g;
    g.Create(CFillModeFilter::Make());
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(c.width, c.height, 10, kFrameTime, 24));
    g.Connect();
    EXPECT_EQ(EC_ERRORABORT, g.RunToFailure()) << c.what;
    EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, g.AbortResults()) << c.what;
    EXPECT_EQ(0, g.Records()) << c.what;
    EXPECT_EQ(1, g.EndsOfStream()) << c.what;
    EXPECT_EQ(kProcessingComplete, g.filter.State()) << c.what;
    EXPECT_EQ(120, g.filter.Warning()) << c.what;
    EXPECT_NE(std::string::npos, g.filter.WarningText().find("nv,nh must be even"))
        << c.what << ": " << g.filter.WarningText();
    // The sample that failed counts; the next one is refused, which stops the source.
    EXPECT_EQ(1, g.filter.Received()) << c.what;
    EXPECT_EQ(S_OK, g.control->Stop());
    LONG sent = -1;
    g.sourceControl->GetFramesSent(&sent);
    EXPECT_LE(sent, 2) << c.what;
  }
}

TEST_F(FillMode, WrongOutputSizeFailsTheRunAtOnce) {
  FilterGraph g;
  g.Create(CFillModeFilter::Make());
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(40, 30, 12, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(2, 2, 2, 2));
  ASSERT_EQ(S_OK, g.ConnectInput());
  const CMediaType other = Rgb24Type(20, 30);
  ASSERT_EQ(S_OK, g.ConnectOutput(&other));
  EXPECT_EQ(EC_ERRORABORT, g.RunToFailure());
  EXPECT_EQ(std::vector<HRESULT>{VFW_E_TYPE_NOT_ACCEPTED}, g.AbortResults());
  EXPECT_EQ(0, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(100, g.filter.Warning());
  EXPECT_EQ("Filter graph contains illegal data; Please reconstruct graph from scratch.",
            g.filter.WarningText());
  // Unlike the main road, the first sample ends the run.
  EXPECT_EQ(1, g.filter.Received());
  EXPECT_EQ(0, g.filter.Delivered());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(S_OK, g.control->Stop());
  LONG sent = -1;
  g.sourceControl->GetFramesSent(&sent);
  EXPECT_LE(sent, 2);
}

TEST_F(FillMode, StopThrowsAwayTheFramesTheEngineHolds) {
  FilterGraph g;
  g.Create(CFillModeFilter::Make());
  Feeder feed;
  feed.Start(g, 24, 16);
  for (LONG n = 0; n < 8; ++n) ASSERT_EQ(S_OK, feed.Push(n));
  const LONG delivered = g.Records();
  EXPECT_GT(delivered, 0);
  EXPECT_LT(delivered, 8);
  EXPECT_EQ(kReadWritingImages, g.filter.State());
  feed.Stop();
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(111, g.filter.Warning());
  EXPECT_EQ(delivered, g.Records());
  EXPECT_EQ(0, g.EndsOfStream());
}

TEST_F(FillMode, TargetWindowStaysTheWholeFrame) {
  FilterGraph g;
  g.Create(CFillModeFilter::Make());
  int fill = -1;
  ASSERT_EQ(S_OK, g.filter.params->GetFillMode(&fill));
  EXPECT_EQ(1, fill);
  // Fill mode cannot be changed, not even to what it is.
  EXPECT_EQ(E_NOTIMPL, g.filter.params->SetFillMode(0));
  EXPECT_EQ(E_NOTIMPL, g.filter.params->SetFillMode(1));
  ASSERT_EQ(S_OK, g.filter.params->GetFillMode(&fill));
  EXPECT_EQ(1, fill);

  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetTargetWindow(0, 0, 16, 16));
  EXPECT_EQ(84, g.filter.Error());
  int code = 0;
  BSTR text = nullptr;
  ASSERT_EQ(S_OK, g.filter.params->GetParameterError(&code, &text));
  EXPECT_EQ("Target window can not be set when fill pixel mode is on.", TakeText(text));

  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 24, 6, kFrameTime, 24));
  g.Connect();
  int fw, fh, x = -1, y = -1, w = -1, h = -1;
  ASSERT_EQ(S_OK, g.filter.params->GetTargetWindow(&fw, &fh, &x, &y, &w, &h));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  EXPECT_EQ(32, w);
  EXPECT_EQ(24, h);
  // The window held is no change; any other is refused.
  EXPECT_EQ(S_OK, g.filter.params->SetTargetWindow(0, 0, 32, 24));
  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetTargetWindow(2, 2, 16, 16));
  EXPECT_EQ(84, g.filter.Error());
  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetTargetWindow(-1, 0, 16, 16));
  EXPECT_EQ(79, g.filter.Error());
}

TEST_F(FillMode, ZoomingUpIsRefusedByTheEngine) {
  CFillModeFilter* object = nullptr;
  FilterGraph g;
  g.Create(CFillModeFilter::Make(&object));
  ASSERT_EQ(S_OK, g.filter.params->SetZoomFrames(1));
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 24, 6, kFrameTime, 24));
  g.Connect();
  EXPECT_EQ(EC_ERRORABORT, g.RunToFailure());
  EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, g.AbortResults());
  EXPECT_EQ(0, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(120, g.filter.Warning());
  EXPECT_NE(std::string::npos, g.filter.WarningText().find("zooming up together with filling makes no sense"))
      << g.filter.WarningText();
  EXPECT_EQ(1, object->m_args.fill);
  EXPECT_EQ(1, object->m_args.zoomUp);
  EXPECT_EQ(0, object->m_args.crop);
  EXPECT_EQ(S_OK, g.control->Stop());
}

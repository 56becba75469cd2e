// Media types and connection: the types the filter takes and gives, the output size that
// follows from the frame, the target window and zooming, and the states of the pins.

#include <gtest/gtest.h>

#include <cstdint>

#include "CBelvantisFilter.h"
#include "FilterTestSupport.h"

using namespace filtertest;

namespace {

// Each test gets a COM scope for its whole run, so every filter and graph the test makes lives
// inside it.
class Connection : public testing::Test {
protected:
  platformtest::ComScope m_com;
};

/// A filter object of the class itself, for calls the pins make.
struct DirectFilter {
  // The class pointer lets the tests call pin-facing methods such as CheckInputType and
  // GetMediaType directly, while base holds the IBaseFilter reference taken from the same object.
  CBelvantisFilter* object = nullptr;
  ComPtr<IBaseFilter> base;
  DirectFilter() {
    HRESULT hr = S_OK;
    object = dynamic_cast<CBelvantisFilter*>(CBelvantisFilter::CreateInstance(nullptr, &hr));
    IBaseFilter* filter = nullptr;
    // The filter is queried for IBaseFilter on its non-delegating side, and Adopt takes over the
    // reference returned in filter without adding another.
    object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    base = ComPtr<IBaseFilter>::Adopt(filter);
  }
};

// Reads the format block of a media type as a VIDEOINFOHEADER; callers must first know the block
// is at least that large.
const VIDEOINFOHEADER& VideoInfo(const CMediaType& type) {
  return *reinterpret_cast<const VIDEOINFOHEADER*>(type.Format());
}

}  // namespace

TEST_F(Connection, InputTypesTakenAndRefused) {
  DirectFilter f;
  struct Case {
    const char* what;
    LONG width, height;
    WORD bits;
    GUID major, subtype, format;
    ULONG formatLength;
    HRESULT expected;
  };
  // kFull is the length a valid type reports; kFull - 1 and 0 below test a format block that is
  // too short and one that is absent.
  constexpr ULONG kFull = sizeof(VIDEOINFOHEADER);
  // Each case changes one field of a valid 24-bit type. For "largest", a 1-pixel 24-bit row pads
  // to 4 bytes, so 536870911 rows take 2147483644 bytes, just under INT32_MAX. One more row in
  // "beyond 32 bits" passes that limit and is refused.
  const Case cases[] = {
      {"RGB24", 64, 48, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, S_OK},
      {"odd width", 321, 7, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, S_OK},
      {"largest", 1, 536870911, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, S_OK},
      {"video info 2", 64, 48, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo2, kFull,
       E_INVALIDARG},
      {"RGB32", 64, 48, 32, MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, kFull, E_FAIL},
      {"16 bits", 64, 48, 16, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, E_FAIL},
      {"audio", 64, 48, 24, MEDIATYPE_Audio, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, E_FAIL},
      {"no width", 0, 48, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, E_FAIL},
      {"no height", 64, 0, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, E_FAIL},
      {"top-down", 64, -48, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, E_FAIL},
      {"negative width", -64, 48, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull, E_FAIL},
      {"beyond 32 bits", 1, 536870912, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull,
       E_FAIL},
      {"huge", INT32_MAX, INT32_MAX, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull,
       E_FAIL},
      {"short block", 64, 48, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, kFull - 1, E_FAIL},
      {"no block", 64, 48, 24, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 0, E_FAIL},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh, valid 8x8 RGB24 type, so only the fields the case sets can
    // be the cause of a refusal.
    CMediaType type = Rgb24Type(8, 8);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.Format());
    vih->bmiHeader.biWidth = c.width;
    vih->bmiHeader.biHeight = c.height;
    vih->bmiHeader.biBitCount = c.bits;
    type.SetType(&c.major);
    type.SetSubtype(&c.subtype);
    type.SetFormatType(&c.format);
    // A length of 0 frees the format block, while any other length only overwrites cbFormat, so
    // the block can claim to be shorter than it is.
    if (c.formatLength == 0)
      type.ResetFormatBuffer();
    else
      type.cbFormat = c.formatLength;
    // The case name is streamed into the failure message, which shows which row of the table
    // failed.
    EXPECT_EQ(c.expected, f.object->CheckInputType(&type)) << c.what;
  }
}

// The output is 20x10 against a 64x48 input and is still accepted, so CheckTransform ignores size
// but checks subtype, temporal compression and the presence of a format block.
TEST_F(Connection, OutputTypeMatchesInTypeAndFlagsButNotInSize) {
  DirectFilter f;
  const CMediaType in = Rgb24Type(64, 48);
  CMediaType out = Rgb24Type(20, 10);
  EXPECT_EQ(S_OK, f.object->CheckTransform(&in, &out));
  out.SetSubtype(&MEDIASUBTYPE_RGB32);
  EXPECT_EQ(E_FAIL, f.object->CheckTransform(&in, &out));
  out.SetSubtype(&MEDIASUBTYPE_RGB24);
  out.SetTemporalCompression(TRUE);
  EXPECT_EQ(E_FAIL, f.object->CheckTransform(&in, &out));
  out.SetTemporalCompression(FALSE);
  // Every frame is written through the output's header: a type without one is refused.
  out.ResetFormatBuffer();
  EXPECT_EQ(E_FAIL, f.object->CheckTransform(&in, &out));
  CMediaType badIn = Rgb24Type(64, 48);
  reinterpret_cast<VIDEOINFOHEADER*>(badIn.Format())->bmiHeader.biBitCount = 32;
  // The input side is checked as well: a 32-bit header on the input is refused even though the
  // output is a valid RGB24 type.
  EXPECT_EQ(E_FAIL, f.object->CheckTransform(&badIn, &in));
}

TEST_F(Connection, MediaTypePositionsAndBuffersNeedTheInput) {
  // The graph is built around the directly created filter, so the pins can be connected while the
  // calls still go straight to the class object.
  FilterGraph g;
  DirectFilter f;
  g.Create(f.base);
  CMediaType type;
  // Before the input connects there is no frame to describe, so both the type query and the buffer
  // sizing return E_UNEXPECTED.
  EXPECT_EQ(E_UNEXPECTED, f.object->GetMediaType(0, &type));
  ComPtr<IMemAllocator> allocator = ComPtr<IMemAllocator>::Adopt(CMemAllocator::Create());
  ALLOCATOR_PROPERTIES request{};
  EXPECT_EQ(E_UNEXPECTED, f.object->DecideBufferSize(allocator.get(), &request));
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(64, 48, 1, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.ConnectInput());
  // Once the input is connected the filter offers a single output type: position 0. A negative
  // position is an invalid argument, and position 1 is past the end.
  EXPECT_EQ(E_INVALIDARG, f.object->GetMediaType(-1, &type));
  EXPECT_EQ(VFW_S_NO_MORE_ITEMS, f.object->GetMediaType(1, &type));
  ASSERT_EQ(S_OK, f.object->GetMediaType(0, &type));
  EXPECT_EQ(64, VideoInfo(type).bmiHeader.biWidth);
}

TEST_F(Connection, OutputSizeFollowsFrameWindowAndZoom) {
  struct Case {
    const char* what;
    LONG width, height;
    // Windows are set before any frame size is known, so even windows that will not fit the later
    // frame are accepted here.
    int x, y, w, h;  ///< window set before the input connects; w < 0: none
    int zoom;
    LONG outWidth, outHeight;
    int keptX, keptY, keptW, keptH;
  };
  // Some worked rows follow. "Crop window" 10,10,100,80 gives a 100x80 output. "Zoom frames" keeps
  // that window but sends the whole 320x240 frame. In "window outside", 300 + 100 exceeds 320, and
  // in "window without width" the width is 0; in both cases the window becomes 0,0,320,240 when
  // the input connects.
  const Case cases[] = {
      {"whole frame", 320, 240, 0, 0, -1, -1, 0, 320, 240, 0, 0, 320, 240},
      {"odd width", 321, 10, 0, 0, -1, -1, 0, 321, 10, 0, 0, 321, 10},
      {"crop window", 320, 240, 10, 10, 100, 80, 0, 100, 80, 10, 10, 100, 80},
      {"zoom frames", 320, 240, 10, 10, 100, 80, 1, 320, 240, 10, 10, 100, 80},
      {"negative zoom counts as off", 64, 48, 4, 4, 20, 10, -1, 20, 10, 4, 4, 20, 10},
      {"lowest zoom counts as off", 64, 48, 4, 4, 20, 10, INT32_MIN, 20, 10, 4, 4, 20, 10},
      {"odd window", 64, 48, 3, 5, 33, 7, 0, 33, 7, 3, 5, 33, 7},
      {"window outside", 320, 240, 300, 0, 100, 80, 0, 320, 240, 0, 0, 320, 240},
      {"window without width", 320, 240, 10, 10, 0, 50, 0, 320, 240, 0, 0, 320, 240},
  };
  for (const Case& c : cases) {
    FilterGraph g;
    g.Create();
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(c.width, c.height, 1, kFrameTime, 24));
    if (c.w >= 0) {
      ASSERT_EQ(S_OK, g.filter.params->SetTargetWindow(c.x, c.y, c.w, c.h)) << c.what;
    }
    // Zoom 0 is left at its default rather than set, so the rows that do not zoom also cover a
    // filter whose zoom was never touched.
    if (c.zoom) {
      ASSERT_EQ(S_OK, g.filter.params->SetZoomFrames(c.zoom)) << c.what;
    }
    // The states step from kNotConnected to kConnectedToInput to kReadyForProcessing as each pin
    // connects.
    EXPECT_EQ(kNotConnected, g.filter.State());
    ASSERT_EQ(S_OK, g.ConnectInput()) << c.what;
    EXPECT_EQ(kConnectedToInput, g.filter.State());
    ASSERT_EQ(S_OK, g.ConnectOutput()) << c.what;
    EXPECT_EQ(kReadyForProcessing, g.filter.State());
    const CMediaType out = g.OutputType();
    // Guards the cast in VideoInfo: the header is read only when the block is long enough to hold
    // it.
    ASSERT_GE(out.FormatLength(), sizeof(VIDEOINFOHEADER));
    const VIDEOINFOHEADER& vih = VideoInfo(out);
    // The expected image size comes from the output dimensions. It must agree with biSizeImage and
    // with the type's sample size.
    const LONG bytes = BitmapBytes(c.outWidth, c.outHeight);
    EXPECT_EQ(c.outWidth, vih.bmiHeader.biWidth) << c.what;
    EXPECT_EQ(c.outHeight, vih.bmiHeader.biHeight) << c.what;
    EXPECT_EQ(static_cast<DWORD>(bytes), vih.bmiHeader.biSizeImage) << c.what;
    EXPECT_EQ(static_cast<ULONG>(bytes), out.lSampleSize) << c.what;
    // Both rectangles start at the origin and span the output size, not the input frame.
    EXPECT_EQ(0, vih.rcSource.left);
    EXPECT_EQ(c.outWidth, vih.rcSource.right) << c.what;
    EXPECT_EQ(c.outHeight, vih.rcTarget.bottom) << c.what;
    int fw, fh, x, y, w, h;
    // The getter reports the input frame size first and then the window as the filter holds it
    // after connection.
    ASSERT_EQ(S_OK, g.filter.params->GetTargetWindow(&fw, &fh, &x, &y, &w, &h));
    EXPECT_EQ(c.width, fw);
    EXPECT_EQ(c.height, fh);
    EXPECT_EQ(c.keptX, x) << c.what;
    EXPECT_EQ(c.keptY, y) << c.what;
    EXPECT_EQ(c.keptW, w) << c.what;
    EXPECT_EQ(c.keptH, h) << c.what;
  }
}

TEST_F(Connection, FramesLeaveAtTheOutputSize) {
  // Zooming is on only for values above 0, for the output size as for the engine: a
  // negative value crops to the window like 0.
  struct Case {
    LONG width;
    int x, y, w, h, zoom;
    LONG outWidth, outHeight;
  };
  // The third row zooms with window 40x30 in a 65x48 frame, so frames leave at 65x48. With zoom -1
  // the same window crops to 40x30, and zoom -5 with the whole-frame window stays at 64x48.
  const Case cases[] = {{64, 0, 0, 64, 48, 0, 64, 48},  {64, 3, 5, 33, 7, 0, 33, 7},
                        {65, 8, 6, 40, 30, 1, 65, 48},  {65, 8, 6, 40, 30, 7, 65, 48},
                        {65, 8, 6, 40, 30, -1, 40, 30}, {64, 3, 5, 33, 7, INT32_MIN, 33, 7},
                        {64, 0, 0, 64, 48, -5, 64, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.w << "x" << c.h << " zoom " << c.zoom);
    FilterGraph g;
    g.Create();
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(c.width, 48, 6, kFrameTime, 24));
    ASSERT_EQ(S_OK, g.filter.params->SetTargetWindow(c.x, c.y, c.w, c.h));
    ASSERT_EQ(S_OK, g.filter.params->SetZoomFrames(c.zoom));
    ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(2, 2, 2, 2));
    // Connect joins both pins at the size the window and zoom give, so every delivered sample is
    // measured against that size.
    g.Connect();
    EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
    ASSERT_EQ(6, g.Records());
    // All six frames must have arrived, and each one must carry exactly the bitmap byte count of
    // the output size.
    for (LONG k = 0; k < 6; ++k) EXPECT_EQ(BitmapBytes(c.outWidth, c.outHeight), g.Record(k).length) << k;
    EXPECT_EQ(0, g.filter.Warning()) << g.filter.WarningText();
    EXPECT_EQ(S_OK, g.control->Stop());
  }
}

TEST_F(Connection, StatesFollowThePinsAndTheFrameSizeIsLearntAgain) {
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(64, 48, 1, kFrameTime, 24));
  g.Connect();
  EXPECT_EQ(kReadyForProcessing, g.filter.State());
  // The pins are fetched once, and the same pointers are used for disconnecting and later for
  // checking peers.
  ComPtr<IPin> out = Pin(g.filter.base.get(), PINDIR_OUTPUT), in = Pin(g.filter.base.get(), PINDIR_INPUT);
  // Both ends of the output link are disconnected, which leaves only the input connected.
  ASSERT_EQ(S_OK, g.graph->Disconnect(out.get()));
  ASSERT_EQ(S_OK, g.graph->Disconnect(Pin(g.sink.get(), PINDIR_INPUT).get()));
  EXPECT_EQ(kConnectedToInput, g.filter.State());
  ASSERT_EQ(S_OK, g.ConnectOutput());
  EXPECT_EQ(kReadyForProcessing, g.filter.State());

  // A smaller input while the output stays connected: the window no longer fits and becomes
  // the whole new frame, and the output is connected again at the size that follows.
  ASSERT_EQ(S_OK, g.graph->Disconnect(in.get()));
  // With both ends of the input link disconnected, the filter reports no frame size (0x0) but
  // still holds the old 64-wide window.
  ASSERT_EQ(S_OK, g.graph->Disconnect(Pin(g.source.get(), PINDIR_OUTPUT).get()));
  EXPECT_EQ(kNotConnected, g.filter.State());
  // fw and fh start at -1, so the checks prove the getter wrote 0 and did not just leave them
  // untouched.
  int fw = -1, fh = -1, x, y, w, h;
  ASSERT_EQ(S_OK, g.filter.params->GetTargetWindow(&fw, &fh, &x, &y, &w, &h));
  EXPECT_EQ(0, fw);
  EXPECT_EQ(0, fh);
  EXPECT_EQ(64, w);
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 24, 1, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.ConnectInput());
  // Connecting the smaller input alone brings the filter back to ready, because the
  // still-connected output is joined again at 32x24.
  EXPECT_EQ(kReadyForProcessing, g.filter.State());
  EXPECT_EQ(0, g.filter.Error());
  ASSERT_EQ(S_OK, g.filter.params->GetTargetWindow(&fw, &fh, &x, &y, &w, &h));
  EXPECT_EQ(32, fw);
  EXPECT_EQ(24, fh);
  EXPECT_EQ(32, w);
  EXPECT_EQ(24, h);
  // The output pin still has a peer, and the type it carries now has the new frame's size.
  EXPECT_TRUE(platformtest::PeerOf(out.get()));
  EXPECT_EQ(32, VideoInfo(g.OutputType()).bmiHeader.biWidth);
  EXPECT_EQ(24, VideoInfo(g.OutputType()).bmiHeader.biHeight);
}

TEST_F(Connection, InputReconnectedAtAnotherSizeRunsAtTheOutputSizeThatFollows) {
  // The first input is 64x48 with the whole frame as window; a window that still fits the
  // new frame is kept and crops it, one that does not becomes the whole new frame.
  struct Case {
    LONG width, height;
    LONG outWidth, outHeight;
  };
  // In these rows, the 64x48 window cannot fit a 32x24 or a 31x48 frame, so it becomes that whole
  // frame. It does fit 80x60 and is kept there, cropping the output to 64x48.
  const Case cases[] = {{32, 24, 32, 24}, {31, 48, 31, 48}, {80, 60, 64, 48}, {64, 48, 64, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.width << "x" << c.height);
    FilterGraph g;
    g.Create();
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(64, 48, 6, kFrameTime, 24));
    ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(2, 2, 2, 2));
    g.Connect();
    // Only the input link is broken, so the output stays connected and must follow the new input
    // size.
    ASSERT_EQ(S_OK, g.graph->Disconnect(Pin(g.filter.base.get(), PINDIR_INPUT).get()));
    ASSERT_EQ(S_OK, g.graph->Disconnect(Pin(g.source.get(), PINDIR_OUTPUT).get()));
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(c.width, c.height, 6, kFrameTime, 24));
    ASSERT_EQ(S_OK, g.ConnectInput());
    EXPECT_EQ(kReadyForProcessing, g.filter.State());
    EXPECT_EQ(0, g.filter.Error());
    const CMediaType type = g.OutputType();
    ASSERT_GE(type.FormatLength(), sizeof(VIDEOINFOHEADER));
    EXPECT_EQ(c.outWidth, VideoInfo(type).bmiHeader.biWidth);
    EXPECT_EQ(c.outHeight, VideoInfo(type).bmiHeader.biHeight);

    // Running confirms that the frames processed after reconnection are delivered at the new
    // output size.
    EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
    ASSERT_EQ(6, g.Records());
    for (LONG k = 0; k < 6; ++k) EXPECT_EQ(BitmapBytes(c.outWidth, c.outHeight), g.Record(k).length) << k;
    EXPECT_EQ(0, g.filter.Warning()) << g.filter.WarningText();
    EXPECT_EQ(S_OK, g.control->Stop());
  }
}

TEST_F(Connection, InputReconnectionFailsWhenTheOutputCannotFollow) {
  // The sink no longer takes video: the output cannot be connected again for the new input,
  // so the input's connection fails and no pin is left connected with a size that cannot
  // match.
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(64, 48, 6, kFrameTime, 24));
  g.Connect();
  // From here on the sink accepts only audio, so no video output type can be connected again.
  ASSERT_EQ(S_OK, g.sinkRecord->SetAccept(&MEDIATYPE_Audio, &GUID_NULL));
  ComPtr<IPin> in = Pin(g.filter.base.get(), PINDIR_INPUT), out = Pin(g.filter.base.get(), PINDIR_OUTPUT);
  ASSERT_EQ(S_OK, g.graph->Disconnect(in.get()));
  ASSERT_EQ(S_OK, g.graph->Disconnect(Pin(g.source.get(), PINDIR_OUTPUT).get()));
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 24, 6, kFrameTime, 24));
  // The connection has to fail as a whole, and the checks below show that neither side of the
  // input link nor the output pin is left with a peer.
  const HRESULT hr = g.ConnectInput();
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_FALSE(platformtest::PeerOf(in.get()));
  EXPECT_FALSE(platformtest::PeerOf(Pin(g.source.get(), PINDIR_OUTPUT).get()));
  EXPECT_FALSE(platformtest::PeerOf(out.get()));
  EXPECT_EQ(kNotConnected, g.filter.State());
}

// The control interfaces: every setter's checks, errors and state gate, the getters, null
// pointers, and the texts handed out as BSTRs.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "ProcessingMode.h"

using namespace filtertest;

namespace {

class Control : public testing::Test {
protected:
  // Each test gets a COM scope for its whole run, so every filter and graph the test makes lives
  // inside it.
  platformtest::ComScope m_com;
};

// The four filter lengths, in the order GetFilterLengths returns them; the equality operator lets
// EXPECT_EQ compare them as one value.
struct Lengths {
  int h, v, z, r;
  bool operator==(const Lengths& o) const { return h == o.h && v == o.v && z == o.z && r == o.r; }
};

Lengths GetLengths(const Filter& f) {
  // Starting at -1 makes a getter that writes nothing show up as a mismatch.
  Lengths l{-1, -1, -1, -1};
  EXPECT_EQ(S_OK, f.params->GetFilterLengths(&l.h, &l.v, &l.z, &l.r));
  return l;
}

// Fetches both the error code and its text. The code is written out only when a pointer is given,
// and the BSTR is turned into a std::string through TakeText.
std::string ErrorText(const Filter& f, int* code = nullptr) {
  int c = -1;
  BSTR text = nullptr;
  EXPECT_EQ(S_OK, f.params->GetParameterError(&c, &text));
  if (code) *code = c;
  return TakeText(text);
}

/// Every setter once, with a value that would change the filter.
std::vector<std::pair<const char*, std::function<HRESULT(II_BV_Params*)>>> AllSetters() {
  // Each setter is called with a value that differs from what the filter holds, so a refusal
  // cannot be mistaken for a no-op on an unchanged value.
  return {{"SetInterpolationMode", [](II_BV_Params* p) { return p->SetInterpolationMode(4); }},
          {"SetTargetWindow", [](II_BV_Params* p) { return p->SetTargetWindow(2, 2, 10, 10); }},
          {"SetZoomFrames", [](II_BV_Params* p) { return p->SetZoomFrames(1); }},
          {"SetFilterLengths", [](II_BV_Params* p) { return p->SetFilterLengths(5, 5, 5, 5); }},
          {"SetFieldMode", [](II_BV_Params* p) { return p->SetFieldMode(1); }}};
}

}  // namespace

TEST_F(Control, SettersCheckTheirValues) {
  Filter f = Filter::Create();
  struct Step {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT hr;
    int error;  ///< parameter error code afterwards
  };
  II_BV_Params* p = f.params.get();
  // These steps run in order and share one filter, so each expected error depends on the steps
  // before it. Lengths 50,0,0,1 are accepted and held as 40. Lengths 1,1,0,0 fail with 82 because
  // no value is above 1. Window x = INT32_MAX fails with 80 because x + w does not fit in 32 bits.
  const Step steps[] = {
      {"mode 0", [&] { return p->SetInterpolationMode(0); }, E_INVALIDARG, 78},
      {"mode 7", [&] { return p->SetInterpolationMode(7); }, E_INVALIDARG, 78},
      {"mode 3", [&] { return p->SetInterpolationMode(3); }, S_OK, 0},
      {"mode -5", [&] { return p->SetInterpolationMode(-5); }, E_INVALIDARG, 78},
      // The value held: nothing changes, not even the last error.
      {"mode 3 again", [&] { return p->SetInterpolationMode(3); }, S_OK, 78},
      {"fill mode", [&] { return p->SetFillMode(1); }, E_NOTIMPL, 78},
      {"lengths 50,0,0,1", [&] { return p->SetFilterLengths(50, 0, 0, 1); }, S_OK, 0},
      {"lengths 1,1,0,0", [&] { return p->SetFilterLengths(1, 1, 0, 0); }, E_INVALIDARG, 82},
      {"lengths negative", [&] { return p->SetFilterLengths(20, -1, 20, 20); }, E_INVALIDARG, 81},
      {"window negative", [&] { return p->SetTargetWindow(0, -1, 10, 10); }, E_INVALIDARG, 79},
      {"window 10,10,100,80", [&] { return p->SetTargetWindow(10, 10, 100, 80); }, S_OK, 0},
      {"window beyond 32 bits", [&] { return p->SetTargetWindow(INT32_MAX, 0, 10, 10); }, E_INVALIDARG, 80},
      {"window no frame holds", [&] { return p->SetTargetWindow(0, 0, 60000, 60000); }, E_INVALIDARG, 80},
      {"window held", [&] { return p->SetTargetWindow(10, 10, 100, 80); }, S_OK, 80},
      {"zoom 1", [&] { return p->SetZoomFrames(1); }, S_OK, 0},
      {"field mode 1", [&] { return p->SetFieldMode(1); }, S_OK, 0},
  };
  // After each step the test checks both the returned HRESULT and the error code left behind; an
  // error remains in place until a later change clears it.
  for (const Step& s : steps) {
    EXPECT_EQ(s.hr, s.call()) << s.what;
    EXPECT_EQ(s.error, f.Error()) << s.what;
  }
  int mode = -1, fill = -1, zoom = -1, fields = -1;
  EXPECT_EQ(S_OK, p->GetInterpolationMode(&mode));
  EXPECT_EQ(3, mode);
  EXPECT_EQ(S_OK, p->GetFillMode(&fill));
  EXPECT_EQ(0, fill);
  EXPECT_EQ(S_OK, p->GetZoomFrames(&zoom));
  EXPECT_EQ(1, zoom);
  EXPECT_EQ(S_OK, p->GetFieldMode(&fields));
  EXPECT_EQ(1, fields);
  // The 50 from "lengths 50,0,0,1" is read back as 40, the limit, and field mode set afterwards
  // leaves it as it was.
  EXPECT_EQ((Lengths{40, 0, 0, 1}), GetLengths(f));  // field mode does not rescale what is held
  int fw, fh, x, y, w, h;
  EXPECT_EQ(S_OK, p->GetTargetWindow(&fw, &fh, &x, &y, &w, &h));
  // No input is connected, so the frame size is reported as 0x0 while the window is kept as set.
  EXPECT_EQ(0, fw);
  EXPECT_EQ(0, fh);
  EXPECT_EQ(10, x);
  EXPECT_EQ(10, y);
  EXPECT_EQ(100, w);
  EXPECT_EQ(80, h);

  // In field mode lengths count fields: doubled after the limit of 40.
  EXPECT_EQ(S_OK, p->SetFilterLengths(20, 20, 20, 20));
  // With field mode on, 20 is doubled to 40, 60 is first held to 40 and then doubled to 80, and 1
  // becomes 2.
  EXPECT_EQ((Lengths{40, 40, 40, 40}), GetLengths(f));
  EXPECT_EQ(S_OK, p->SetFilterLengths(60, 1, 1, 1));
  EXPECT_EQ((Lengths{80, 2, 2, 2}), GetLengths(f));
  EXPECT_EQ(S_OK, p->SetFilterLengths(1, 0, 0, 0));
  EXPECT_EQ((Lengths{2, 0, 0, 0}), GetLengths(f));
}

TEST_F(Control, ErrorsCarryTheirTexts) {
  Filter f = Filter::Create();
  struct Case {
    std::function<HRESULT()> call;
    int code;
    const char* text;
  };
  II_BV_Params* p = f.params.get();
  // Each failing call replaces the previous code and text, so every row checks the text of its own
  // call.
  const Case cases[] = {
      {[&] { return p->GetZoomFrames(nullptr); }, 76, "Null Pointer is used as a function parameter"},
      {[&] { return p->SetInterpolationMode(9); }, 78, "Interpolation Mode must be in the range [1,6]"},
      {[&] { return p->SetTargetWindow(-1, 0, 0, 0); }, 79, "All target window values must be non-negative."},
      {[&] { return p->SetTargetWindow(0, 0, 70000, 70000); }, 80,
       "Target window must be within current frame size."},
      {[&] { return p->SetFilterLengths(-1, 0, 0, 0); }, 81, "All frame values must be non-negative."},
      {[&] { return p->SetFilterLengths(0, 1, 0, 0); }, 82,
       "At least one frame value must be greater than 1."},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(FAILED(c.call()));
    int code = -1;
    EXPECT_EQ(c.text, ErrorText(f, &code));
    EXPECT_EQ(c.code, code);
  }
}

TEST_F(Control, NullPointersAnswerEPointer) {
  Filter f = Filter::Create();
  II_BV_Params* p = f.params.get();
  II_BV_Processing* q = f.processing.get();
  int i = 0;
  BSTR text = nullptr;
  REFERENCE_TIME t = 0;
  // The parameter getters record error 76; the processing getters record nothing.
  const std::vector<std::function<HRESULT()>> params = {
      [&] { return p->GetInterpolationMode(nullptr); },
      [&] { return p->GetFillMode(nullptr); },
      [&] { return p->GetTargetWindow(&i, &i, &i, &i, &i, nullptr); },
      [&] { return p->GetTargetWindow(nullptr, &i, &i, &i, &i, &i); },
      [&] { return p->GetZoomFrames(nullptr); },
      [&] { return p->GetFilterLengths(&i, &i, nullptr, &i); },
      [&] { return p->GetFieldMode(nullptr); },
      [&] { return p->GetParameterError(nullptr, &text); },
      [&] { return p->GetParameterError(&i, nullptr); },
      [&] { return p->GetParameterErrorCode(nullptr); },
  };
  for (size_t k = 0; k < params.size(); ++k) {
    // The lengths are set before each call, and the check after it shows the code 76 recorded by
    // that call.
    ASSERT_EQ(S_OK, p->SetFilterLengths(20, 20, 20, 20));  // clears the error
    EXPECT_EQ(E_POINTER, params[k]()) << k;
    EXPECT_EQ(76, f.Error()) << k;
  }
  const std::vector<std::function<HRESULT()>> processing = {
      [&] { return q->GetProcessingMode(nullptr); },
      [&] { return q->GetImagesReceived(nullptr); },
      [&] { return q->GetImagesDelivered(nullptr); },
      [&] { return q->GetOutputFrameTime(nullptr, &t); },
      [&] { return q->GetOutputFrameTime(&t, nullptr); },
      [&] { return q->GetVisibilityWindow(&i, &i, nullptr, &i); },
      [&] { return q->GetWarning(nullptr, &text); },
      [&] { return q->GetWarning(&i, nullptr); },
      [&] { return q->GetWarningCode(nullptr); },
      [&] { return f.version->GetModulePath(nullptr, &text); },
      [&] { return f.version->GetFilterVersion(&text, nullptr); },
      [&] { return f.version->GetEngineVersion(nullptr, &text); },
      [&] { return f.version->GetMediaSupportVersion(&text, nullptr); },
      [&] { return f.persist->GetClassID(nullptr); },
  };
  // After this setter the error reads 0, so the check after each processing or version call shows
  // that none of them recorded an error.
  ASSERT_EQ(S_OK, p->SetFilterLengths(20, 20, 20, 20));
  for (size_t k = 0; k < processing.size(); ++k) {
    EXPECT_EQ(E_POINTER, processing[k]()) << k;
    EXPECT_EQ(0, f.Error()) << k;
  }
  // None of the failing calls wrote a BSTR into text, even though some of them received its
  // address.
  EXPECT_EQ(nullptr, text);
}

TEST_F(Control, TextsFreeWhatIsPassedInAndAreEmptyAfterAReset) {
  Filter f = Filter::Create();
  ASSERT_EQ(E_INVALIDARG, f.params->SetInterpolationMode(0));
  int code = -1;
  // A text the caller already owns is passed in, and the getter must replace it with the error
  // text.
  BSTR text = SysAllocString(u"the caller's old text");
  ASSERT_EQ(S_OK, f.params->GetParameterError(&code, &text));
  EXPECT_EQ("Interpolation Mode must be in the range [1,6]", TakeText(text));
  // Accepting a changed value clears the error, so the next read returns code 0.
  ASSERT_EQ(S_OK, f.params->SetInterpolationMode(5));  // a change resets
  text = SysAllocString(u"another old text");
  ASSERT_EQ(S_OK, f.params->GetParameterError(&code, &text));
  EXPECT_EQ(0, code);
  // After a reset the text is an allocated empty BSTR, not null, so the caller always gets
  // something to free.
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(0u, SysStringLen(text));
  SysFreeString(text);
  text = SysAllocString(u"old warning");
  ASSERT_EQ(S_OK, f.processing->GetWarning(&code, &text));
  EXPECT_EQ(0, code);
  ASSERT_NE(nullptr, text);
  EXPECT_EQ("", TakeText(text));
}

TEST_F(Control, SettersAreRefusedWhileImagesAreProcessed) {
  FilterGraph g;
  g.Create();
  Feeder feed;
  // The feeder pushes 24x16 frames by hand, so the test can stop the stream at an exact frame
  // count.
  feed.Start(g, 24, 16);
  const LONG lookAhead = ModuleLookAhead(24, 16);
  ASSERT_EQ(S_OK, feed.Push(0));
  EXPECT_EQ(kReadingImages, g.filter.State());
  // After frame 0 the filter is only reading; after 4 + lookAhead more frames it is reading and
  // writing.
  for (LONG n = 1; n <= 4 + lookAhead; ++n) {
    ASSERT_EQ(S_OK, feed.Push(n));
  }
  EXPECT_EQ(kReadWritingImages, g.filter.State());
  for (auto& setter : AllSetters()) {
    // Error 76 is recorded first, so the 77 seen afterwards must have been set by the refused
    // setter.
    ASSERT_EQ(E_POINTER, g.filter.params->GetZoomFrames(nullptr));  // error 76 in between
    EXPECT_EQ(E_POINTER, setter.second(g.filter.params.get())) << setter.first;
    EXPECT_EQ(77, g.filter.Error()) << setter.first;
  }
  // SetFillMode still returns E_NOTIMPL and leaves the 77 from the last refused setter, whose text
  // is then read.
  EXPECT_EQ(E_NOTIMPL, g.filter.params->SetFillMode(1));
  EXPECT_EQ("Stabilization Engine attribute can not be set in current processing mode", ErrorText(g.filter));
  EXPECT_EQ((Lengths{2, 2, 2, 2}), GetLengths(g.filter));
  // Frames 0 through 4 + lookAhead make 5 + lookAhead received frames, of which 2 have been
  // delivered so far.
  EXPECT_EQ(5 + lookAhead, g.filter.Received());
  EXPECT_EQ(2, g.filter.Delivered());

  // After the end of stream parameters may change again: a change returns the filter to
  // state 2 with cleared counters, warning and error. The output size stays fixed.
  ASSERT_EQ(S_OK, feed.EndOfStream());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(5 + lookAhead, g.filter.Delivered());
  // After the end of stream, a 10x10 window would change the size of the connected output, so it
  // fails with 85 and the state stays complete.
  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetTargetWindow(0, 0, 10, 10));
  EXPECT_EQ(85, g.filter.Error());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  // A length change does not touch the output size, so it is accepted and the filter returns to
  // ready with counters and error cleared.
  ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(3, 3, 3, 3));
  EXPECT_EQ(kReadyForProcessing, g.filter.State());
  EXPECT_EQ(0, g.filter.Received());
  EXPECT_EQ(0, g.filter.Delivered());
  EXPECT_EQ(0, g.filter.Error());
  int x = -1, y = -1, w = -1, h = -1;
  // The visibility window is also reset: it reads 0x0 until frames are processed again.
  ASSERT_EQ(S_OK, g.filter.processing->GetVisibilityWindow(&x, &y, &w, &h));
  EXPECT_EQ(0, w);
  EXPECT_EQ(0, h);
}

TEST_F(Control, WindowIsCheckedAgainstTheFrameOnceTheInputConnects) {
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(320, 240, 1, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.ConnectInput());
  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetTargetWindow(0, 0, 400, 300));
  EXPECT_EQ(80, g.filter.Error());
  // The check uses x + w against the frame width: 300 + 21 = 321 exceeds 320, while 300 + 20 = 320
  // below fits exactly.
  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetTargetWindow(300, 0, 21, 10));
  EXPECT_EQ(80, g.filter.Error());
  // Before the output connects the output size may still change.
  ASSERT_EQ(S_OK, g.filter.params->SetTargetWindow(300, 0, 20, 10));
  ASSERT_EQ(S_OK, g.filter.params->SetTargetWindow(10, 10, 100, 80));
  ASSERT_EQ(S_OK, g.ConnectOutput());
  // Once the output is connected, any change in output size is refused with 85. That covers a
  // 50x50 window and zoom 1, which would switch to the whole frame, and zoom 2 later on.
  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetTargetWindow(0, 0, 50, 50));
  EXPECT_EQ(85, g.filter.Error());
  EXPECT_EQ(
      "Attribute setting will affect output size. Output size cannot be changed when output pin is "
      "connected.",
      ErrorText(g.filter));
  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetZoomFrames(1));
  EXPECT_EQ(85, g.filter.Error());
  // Another window of the same size moves the crop without touching the output size.
  EXPECT_EQ(S_OK, g.filter.params->SetTargetWindow(20, 30, 100, 80));
  EXPECT_EQ(0, g.filter.Error());
  // A negative zoom value is off, as 0 is: the output size stays the window's.
  EXPECT_EQ(S_OK, g.filter.params->SetZoomFrames(-1));
  EXPECT_EQ(0, g.filter.Error());
  // The output type still has the window's width of 100, so zoom -1 did not change the output
  // size.
  EXPECT_EQ(100, reinterpret_cast<const VIDEOINFOHEADER*>(g.OutputType().Format())->bmiHeader.biWidth);
  EXPECT_EQ(E_INVALIDARG, g.filter.params->SetZoomFrames(2));
  EXPECT_EQ(85, g.filter.Error());
}

// Playback of one file for an owner window: the messages the owner gets (state changes, the
// finished open, failures with their texts), the frame rate taken from the video, and when a
// file name opens again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "CDirectShow.h"
#include "KitTestLoop.h"
#include "MediaErrors.h"
#include "PlayerTestSupport.h"

namespace {

/// A top-level window that records the playback messages it is sent.
class RecordingOwner : public CWnd {
 public:
  // One recorded message. Equality compares all three fields, so a whole received sequence can be
  // checked with one EXPECT_EQ, and PrintTo makes gtest print a mismatch as message(state,
  // "text").
  struct Message {
    UINT message;
    WPARAM state;      ///< of WM_DIRECTSHOW_STATE
    std::string text;  ///< of WM_DIRECTSHOW_ERROR, copied
    bool operator==(const Message& o) const { return message == o.message && state == o.state && text == o.text; }
    friend void PrintTo(const Message& m, std::ostream* out) {
      *out << m.message << "(" << m.state << (m.text.empty() ? "" : ", \"" + m.text + "\"") << ")";
    }
  };
  // Every state, opened and error message in arrival order; WM_DIRECTSHOW_EVENT is only counted in
  // events and never lands here.
  std::vector<Message> received;
  int events = 0;

  RecordingOwner() {
    // A real top-level window with no parent, 320 x 240; a failed create fails the test at once
    // instead of leaving the recorder without a handle.
    EXPECT_TRUE(CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr));
    ShowWindow(SW_SHOW);
  }
  ~RecordingOwner() override { DestroyWindow(); }
  // Only the error texts, in order, for tests that check failures without caring about the state
  // messages around them.
  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const Message& m : received)
      if (m.message == WM_DIRECTSHOW_ERROR) texts.push_back(m.text);
    return texts;
  }

 protected:
  DECLARE_MESSAGE_MAP()
  LRESULT OnState(WPARAM wParam, LPARAM) {
    received.push_back({WM_DIRECTSHOW_STATE, wParam, ""});
    return 1;
  }
  LRESULT OnOpened(WPARAM, LPARAM) {
    received.push_back({WM_DIRECTSHOW_OPENED, 0, ""});
    return 1;
  }
  LRESULT OnError(WPARAM wParam, LPARAM) {
    // The error text arrives as a C string pointer in wParam and is turned into a std::string at
    // once, so later checks never read through that pointer.
    received.push_back({WM_DIRECTSHOW_ERROR, 0, reinterpret_cast<const char*>(wParam)});
    return 1;
  }
  LRESULT OnEvent(WPARAM, LPARAM) {
    ++events;
    return 1;
  }
};

BEGIN_MESSAGE_MAP(RecordingOwner, CWnd)
  ON_MESSAGE(WM_DIRECTSHOW_STATE, OnState)
  ON_MESSAGE(WM_DIRECTSHOW_OPENED, OnOpened)
  ON_MESSAGE(WM_DIRECTSHOW_ERROR, OnError)
  ON_MESSAGE(WM_DIRECTSHOW_EVENT, OnEvent)
END_MESSAGE_MAP()

using Message = RecordingOwner::Message;
// Expected messages: a state message carries the state in wParam and no text, and the opened
// message carries neither.
const Message kClosedState{WM_DIRECTSHOW_STATE, CDirectShow::kClosed, ""};
const Message kOpenState{WM_DIRECTSHOW_STATE, CDirectShow::kOpen, ""};
const Message kOpened{WM_DIRECTSHOW_OPENED, 0, ""};

TEST(CDirectShow, AFrameTimeThatGivesNoPositiveRateCountsAs25FramesPerSecond) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    HRESULT hr;
    double frameTime;
    double rate;
  } cases[] = {
      {"25 frames per second", S_OK, 0.04, 25.0},
      {"30 frames per second", S_OK, 1.0 / 30.0, 30.0},
      {"one frame a second", S_OK, 1.0, 1.0},
      {"zero", S_OK, 0.0, 25.0},
      {"negative", S_OK, -0.04, 25.0},
      {"not a number", S_OK, nan, 25.0},
      {"infinite", S_OK, infinity, 25.0},
      {"so small that the rate overflows", S_OK, 1e-320, 25.0},
      {"unreadable", VFW_E_NOT_CONNECTED, 0.04, 25.0},
      {"unreadable, left at one second", E_FAIL, 1.0, 25.0},
  };
  // The rate is 1 / frameTime only when hr succeeds and the result is positive and finite, else
  // 25. For 1e-320, 1 / 1e-320 overflows to infinity and gives 25; for E_FAIL with 1.0 the
  // readable 1.0 is ignored and 25 results.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.rate, CDirectShow::RateFromFrameTime(c.hr, c.frameTime)) << c.name;
}

TEST(CDirectShow, BeforeAnyFileNothingIsAnsweredAndNothingSent) {
  RecordingOwner owner;
  CDirectShow show;
  EXPECT_EQ(CDirectShow::kClosed, show.GetState());
  EXPECT_DOUBLE_EQ(25.0, show.GetFrameRate());
  EXPECT_DOUBLE_EQ(1.0, show.GetFrameTime());
  EXPECT_DOUBLE_EQ(-1.0, show.GetPosition());
  EXPECT_DOUBLE_EQ(-1.0, show.GetDuration());
  EXPECT_EQ(-1, show.GetVideoWidth());
  EXPECT_EQ(-1, show.GetVideoHeight());
  EXPECT_EQ(0, show.GetEventCode());
  // With nothing open, every control call answers S_FALSE rather than an error code.
  EXPECT_EQ(S_FALSE, show.Play());
  EXPECT_EQ(S_FALSE, show.Pause());
  EXPECT_EQ(S_FALSE, show.SetPosition(1.0));
  EXPECT_EQ(S_FALSE, show.SetVideoWindowSize(100, 80));
  show.EnableAudio(false);
  EXPECT_EQ(CDirectShow::kClosed, show.GetState());
  // A rate set by hand follows the same rule as the video's.
  show.SetFrameRate(30.0);
  EXPECT_DOUBLE_EQ(30.0, show.GetFrameRate());
  // A rate set to zero falls back to 25, the same rule RateFromFrameTime applies.
  show.SetFrameRate(0.0);
  EXPECT_DOUBLE_EQ(25.0, show.GetFrameRate());
  EXPECT_TRUE(owner.received.empty());
}

TEST(CDirectShow, AFailedOpenOfAFileNameIsTriedAgainWhenTheNameComesBack) {
  RecordingOwner owner;
  CDirectShow show;
  EXPECT_FALSE(show.Open(kittest::Clips().missing.c_str(), &owner));
  const std::vector<Message> first = owner.received;
  ASSERT_FALSE(owner.Errors().empty());
  EXPECT_EQ(CDirectShow::kClosed, show.GetState());
  owner.received.clear();
  EXPECT_FALSE(show.Open(kittest::Clips().missing.c_str(), &owner));
  // Identical messages on the second try show that a failed name is not remembered, so it is
  // opened again rather than skipped.
  EXPECT_EQ(first, owner.received);
}

TEST(CDirectShow, WithoutAnOwnerWindowAFailureSendsNothing) {
  RecordingOwner bystander;
  CDirectShow show;
  EXPECT_FALSE(show.Open(kittest::Clips().missing.c_str(), nullptr));
  EXPECT_EQ(CDirectShow::kClosed, show.GetState());
  // Posted messages are delivered first, so even a stray post to any window would show up in the
  // bystander's list.
  kittest::DeliverPosted();
  EXPECT_TRUE(bystander.received.empty());
}

TEST(CDirectShow, OpenSendsTheOpenStateThenOpenedBeforeItReturnsAndTheSameNameOpensOnce) {
  RecordingOwner owner;
  CDirectShow show;
  ASSERT_TRUE(show.Open(kittest::Clips().numbered.c_str(), &owner));
  // Opening closes what was open first, which reports the closed state.
  EXPECT_EQ((std::vector<Message>{kClosedState, kOpenState, kOpened}), owner.received);
  EXPECT_EQ(CDirectShow::kOpen, show.GetState());
  EXPECT_DOUBLE_EQ(25.0, show.GetFrameRate());
  // 0.04 s is 1 / 25, the clip's frame time.
  EXPECT_NEAR(0.04, show.GetFrameTime(), 1e-9);
  EXPECT_EQ(kittest::kClipWidth, show.GetVideoWidth());
  EXPECT_EQ(kittest::kClipHeight, show.GetVideoHeight());
  EXPECT_NEAR(4.0, show.GetDuration(), 1e-6);
  EXPECT_DOUBLE_EQ(0.0, show.GetPosition());

  owner.received.clear();
  // The same name while it is open returns true without reopening and sends nothing, not even the
  // closed state.
  EXPECT_TRUE(show.Open(kittest::Clips().numbered.c_str(), &owner));
  EXPECT_TRUE(owner.received.empty());

  // Closed, the same name opens for real again.
  show.Close();
  EXPECT_EQ((std::vector<Message>{kClosedState}), owner.received);
  EXPECT_DOUBLE_EQ(-1.0, show.GetDuration());
  owner.received.clear();
  ASSERT_TRUE(show.Open(kittest::Clips().numbered.c_str(), &owner));
  EXPECT_EQ((std::vector<Message>{kClosedState, kOpenState, kOpened}), owner.received);
  EXPECT_NEAR(4.0, show.GetDuration(), 1e-6);
}

TEST(CDirectShow, APathLongerThan260CharactersOpensWhole) {
  namespace fs = std::filesystem;
  // The pid keeps concurrent runs apart; the 200-character folder plus the 120-character name
  // pushes the path past 260.
  const fs::path folder = fs::path(::testing::TempDir()) / ("vgkit_" + std::to_string(getpid()) + std::string(200, 'd'));
  const fs::path clip = folder / (std::string(120, 'c') + ".avi");
  ASSERT_GT(clip.string().size(), 260u);
  fs::create_directories(folder);
  fs::copy_file(kittest::Clips().numbered, clip, fs::copy_options::overwrite_existing);
  {
    RecordingOwner owner;
    CDirectShow show;
    EXPECT_TRUE(show.Open(clip.string().c_str(), &owner));
    EXPECT_TRUE(owner.Errors().empty());
    // The stored name is the full path, not one cut at 260 characters.
    EXPECT_EQ(clip.string(), show.GetFileName());
  }
  fs::remove_all(folder);
}

TEST(CDirectShow, FilesThatCannotBeShownAreReportedWithTheirTexts) {
  const struct {
    const char* name;
    std::string path;
    const char* text;
  } cases[] = {
      {"a codec no decoder knows", kittest::Clips().unknownCodec, "No appropriate video decompressor installed!"},
      {"sound without video", kittest::Clips().soundOnly, "Cannot render video stream!"},
      {"no file", kittest::Clips().missing, "DirectShow problem: Could not playback video file!"},
  };
  for (const auto& c : cases) {
    RecordingOwner owner;
    CDirectShow show;
    EXPECT_FALSE(show.Open(c.path.c_str(), &owner)) << c.name;
    EXPECT_EQ(std::vector<std::string>{c.text}, owner.Errors()) << c.name;
    EXPECT_EQ(CDirectShow::kClosed, show.GetState()) << c.name;
    // Whatever the failure, the owner never gets the opened message.
    for (const Message& m : owner.received) EXPECT_NE(WM_DIRECTSHOW_OPENED, m.message) << c.name;
  }
}

}  // namespace

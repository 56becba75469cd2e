// The media player window: frame and time conversions, steps and seeks, the playback
// messages it turns into listener calls, clicks in the video, and real clips played, sought
// and paused at their own pace.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CQXDirectShowPlayer.h"
#include "KitTestLoop.h"
#include "NumberedClip.h"
#include "PlayerTestSupport.h"

namespace {

using kittest::RecordingListener;

/// A player whose position and duration the test sets, recording the seeks it makes.
class StubPlayer : public CQXDirectShowPlayer {
 public:
  double position = 0.0;
  double duration = 4.0;
  std::vector<double> seeks;
  double GetPosition(BOOL) override { return position; }
  double GetDuration() override { return duration; }
  BOOL SetPosition(double seconds, BOOL) override {
    seeks.push_back(seconds);
    return TRUE;
  }
};

/// A player window inside a shown parent, told to report to a recording listener.
struct PlayerWindow {
  explicit PlayerWindow(CQXDirectShowPlayer* p = new CQXDirectShowPlayer) : player(p) {
    EXPECT_TRUE(player->Create(nullptr, "Player", WS_CHILD | WS_VISIBLE, CRect(10, 10, 330, 250), &parent.window, 5000));
    player->SetListener(&listener);
  }
  ~PlayerWindow() {
    player->DestroyWindow();
    delete player;
  }
  kittest::PlayerParent parent;
  CQXDirectShowPlayer* player;
  RecordingListener listener;
};

TEST(CQXDirectShowPlayer, FramesAndTimesConvertOverTheDurationAndAnswer0WithoutOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double duration;
    long frames;
    long frameAt2s;
    double timeOfFrame50;
  } cases[] = {
      {"4 s", 4.0, 100, 50, 2.0},
      {"10 s", 10.0, 250, 50, 2.0},
      {"0.1 s", 0.1, 2, 40, 2.5},  // beyond the end, as the formula gives
      {"no duration", 0.0, 0, 0, 0.0},
      {"no graph", -1.0, 0, 0, 0.0},
      {"not a number", nan, 0, 0, 0.0},
  };
  for (const auto& c : cases) {
    StubPlayer player;
    player.duration = c.duration;
    EXPECT_EQ(c.frames, player.GetFrameCount()) << c.name;
    EXPECT_EQ(c.frameAt2s, player.FrameFromTime(2.0)) << c.name;
    EXPECT_DOUBLE_EQ(c.timeOfFrame50, player.TimeFromFrame(50)) << c.name;
  }
}

TEST(CQXDirectShowPlayer, WithoutAVideoTheConversionsAnswer0) {
  CQXDirectShowPlayer player;
  EXPECT_FALSE(player.IsOpen());
  EXPECT_DOUBLE_EQ(-1.0, player.GetPosition(TRUE));
  EXPECT_DOUBLE_EQ(-1.0, player.GetDuration());
  EXPECT_EQ(0, player.GetFrameCount());
  EXPECT_EQ(0, player.FrameFromTime(2.0));
  EXPECT_DOUBLE_EQ(0.0, player.TimeFromFrame(50));
}

TEST(CQXDirectShowPlayer, WithoutAVideoTheTimeCodeShowsZeroAtEveryRate) {
  CQXDirectShowPlayer player;
  const struct {
    double rate;
    const char* shown;
  } cases[] = {{25.0, "00:00:00:00"}, {30.0, "00:00:00.00"}, {29.97, "00:00:00,00"}, {24.0, "00:00:00:00"}};
  for (const auto& c : cases) {
    player.SetFrameRate(c.rate);
    const CQXTimeCode code = player.GetTimeCode();
    EXPECT_DOUBLE_EQ(0.0, code.m_Time) << c.rate;
    EXPECT_EQ(c.shown, code.Format(0)) << c.rate;
  }
}

TEST(CQXDirectShowPlayer, StepsMoveOneFrameAndDoNothingAtEitherEnd) {
  const struct {
    const char* name;
    double position;
    bool forward;
    BOOL moved;
    double target;
  } cases[] = {
      {"forward from the start", 0.0, true, TRUE, 0.04},
      {"forward within", 2.0, true, TRUE, 2.04},
      {"forward to the end", 3.99, true, TRUE, 4.0},
      {"forward at the end", 4.0, true, FALSE, 0.0},
      {"back within", 2.0, false, TRUE, 1.96},
      {"back to the start", 0.01, false, TRUE, 0.0},
      {"back at the start", 0.0, false, FALSE, 0.0},
  };
  for (const auto& c : cases) {
    StubPlayer player;
    player.position = c.position;
    EXPECT_EQ(c.moved, c.forward ? player.StepForward() : player.StepBackward()) << c.name;
    if (c.moved) {
      ASSERT_EQ(1u, player.seeks.size()) << c.name;
      EXPECT_NEAR(c.target, player.seeks[0], 1e-12) << c.name;
    } else {
      EXPECT_TRUE(player.seeks.empty()) << c.name;
    }
  }
}

TEST(CQXDirectShowPlayer, SeekToEndAnswers0AndSeekToStart1) {
  StubPlayer player;
  player.position = 1.0;
  EXPECT_FALSE(player.SeekToEnd());
  EXPECT_TRUE(player.SeekToStart());
  EXPECT_EQ((std::vector<double>{4.0, 0.0}), player.seeks);
}

TEST(CQXDirectShowPlayer, TheBaseKeepsUserDataAudioAndOptions) {
  CQXDirectShowPlayer player;
  EXPECT_TRUE(player.IsAudioEnabled());
  EXPECT_TRUE(player.GetOptionA());
  EXPECT_TRUE(player.GetOptionB());
  EXPECT_EQ(nullptr, player.GetUserData());
  int data = 0;
  player.SetUserData(&data);
  player.EnableAudio(false);
  player.SetOptionA(false);
  player.SetOptionB(false);
  EXPECT_EQ(&data, player.GetUserData());
  EXPECT_FALSE(player.IsAudioEnabled());
  EXPECT_FALSE(player.GetOptionA());
  EXPECT_FALSE(player.GetOptionB());
  EXPECT_TRUE(player.SetStartTime(1.5));
  EXPECT_TRUE(player.SetStopTime(2.5));
  EXPECT_DOUBLE_EQ(1.5, player.GetDirectShow().GetStartTime());
  EXPECT_DOUBLE_EQ(2.5, player.GetDirectShow().GetStopTime());
  EXPECT_DOUBLE_EQ(0.0, player.GetStartTime());
}

TEST(CQXDirectShowPlayer, PlaybackMessagesBecomeListenerCalls) {
  PlayerWindow w;
  CQXDirectShowPlayer* player = w.player;
  const struct {
    UINT message;
    WPARAM wParam;
    const char* call;  // null: none
  } cases[] = {
      {WM_DIRECTSHOW_STATE, CDirectShow::kClosed, nullptr},
      {WM_DIRECTSHOW_STATE, CDirectShow::kOpen, "stopped"},
      {WM_DIRECTSHOW_STATE, CDirectShow::kPaused, "stopped"},
      {WM_DIRECTSHOW_STATE, CDirectShow::kPlaying, "started"},
      {WM_DIRECTSHOW_OPENED, 0, "opened"},
      {WM_DIRECTSHOW_ERROR, reinterpret_cast<WPARAM>("Failed!"), "error"},
      {WM_DIRECTSHOW_EVENT, 0, nullptr},  // no graph: no event
      {WM_DIRECTSHOW_IGNORED_1, 0, nullptr},
      {WM_DIRECTSHOW_IGNORED_2, 0, nullptr},
      {WM_DIRECTSHOW_IGNORED_3, 0, nullptr},
  };
  for (const auto& c : cases) {
    w.listener.calls.clear();
    EXPECT_EQ(1, player->SendMessage(c.message, c.wParam, 0)) << c.message;
    if (!c.call) {
      EXPECT_TRUE(w.listener.calls.empty()) << c.message;
      continue;
    }
    ASSERT_EQ(1u, w.listener.calls.size()) << c.message;
    EXPECT_EQ(c.call, w.listener.calls[0].what) << c.message;
  }
  EXPECT_EQ("Failed!", (player->SendMessage(WM_DIRECTSHOW_ERROR, reinterpret_cast<WPARAM>("Failed!"), 0),
                        w.listener.calls.back().text));

  // Without a listener every message is taken and nothing called.
  player->SetListener(nullptr);
  w.listener.calls.clear();
  for (const auto& c : cases) EXPECT_EQ(1, player->SendMessage(c.message, c.wParam, 0)) << c.message;
  player->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  EXPECT_TRUE(w.listener.calls.empty());
}

TEST(CQXDirectShowPlayer, AClickReachesTheListenerWithItsClientPosition) {
  PlayerWindow w;
  w.player->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  ASSERT_EQ(1u, w.listener.calls.size());
  const RecordingListener::Call& c = w.listener.calls[0];
  EXPECT_EQ("clicked", c.what);
  EXPECT_EQ(1u, c.kind);
  EXPECT_EQ(0u, c.flags);
  EXPECT_EQ(30, c.x);
  EXPECT_EQ(40, c.y);
}

TEST(CQXDirectShowPlayer, AFailureTextStaysForTheListenerWhenItsSenderReusesItsBuffer) {
  PlayerWindow w;
  // A sender that reports a second failure from the same buffer while the listener handles the
  // first, as a warning box's message loop lets it.
  char buffer[64] = "First failure";
  bool nested = false;
  w.listener.onError = [&](LPCSTR) {
    if (nested) return;
    nested = true;
    std::snprintf(buffer, sizeof buffer, "%s", "Second failure");
    w.player->SendMessage(WM_DIRECTSHOW_ERROR, reinterpret_cast<WPARAM>(buffer), 0);
  };
  w.player->SendMessage(WM_DIRECTSHOW_ERROR, reinterpret_cast<WPARAM>(buffer), 0);
  ASSERT_EQ(2u, w.listener.calls.size());
  EXPECT_EQ("Second failure", w.listener.calls[0].text);  // the nested one ends first
  EXPECT_EQ("First failure", w.listener.calls[1].text);
}

}  // namespace

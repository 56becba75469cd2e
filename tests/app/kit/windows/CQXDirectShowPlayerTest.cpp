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
#include "PlayerTestSupport.h"

namespace {

using kittest::RecordingListener;

/// A player whose position and duration the test sets, recording the seeks it makes.
class StubPlayer : public CQXDirectShowPlayer {
 public:
  // GetPosition answers this value whatever its argument, and a recorded seek does not change it,
  // so each case sets the position the step or seek starts from.
  double position = 0.0;
  // 4 s at the default rate gives the 100 frames the conversions expect: each frame is 4.0 / 100 =
  // 0.04 s, the step size the step cases check.
  double duration = 4.0;
  // Every SetPosition call is appended here in call order, so a test can check both the targets
  // and that no seek happened.
  std::vector<double> seeks;
  double GetPosition(BOOL) override { return position; }
  double GetDuration() override { return duration; }
  // Records the target and reports success without moving the position, so a later step still
  // starts from the position the test set.
  BOOL SetPosition(double seconds, BOOL) override {
    seeks.push_back(seconds);
    return TRUE;
  }
};

/// A player window inside a shown parent, told to report to a recording listener.
struct PlayerWindow {
  // The struct owns the player, whether it was passed in or made by the default argument, and
  // deletes it in the destructor; EXPECT rather than ASSERT because a constructor cannot return
  // early from the test.
  explicit PlayerWindow(CQXDirectShowPlayer* p = new CQXDirectShowPlayer) : player(p) {
    EXPECT_TRUE(player->Create(nullptr, "Player", WS_CHILD | WS_VISIBLE, CRect(10, 10, 330, 250), &parent.window, 5000));
    player->SetListener(&listener);
  }
  ~PlayerWindow() {
    // The window is destroyed while the parent window still exists, because the destructor body
    // runs before the parent member is destroyed; the object is deleted only afterwards.
    player->DestroyWindow();
    delete player;
  }
  kittest::PlayerParent parent;
  CQXDirectShowPlayer* player;
  RecordingListener listener;
};

// Frame count and conversions all go through the truncated frame count over the duration, and any
// duration that is not positive answers 0.
TEST(CQXDirectShowPlayer, FramesAndTimesConvertOverTheDurationAndAnswer0WithoutOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double duration;
    long frames;
    // For 0.1 s the count is 0.1 × 25 = 2.5, truncated to 2; so frame = 2.0 / 0.1 × 2 = 40 and
    // time = 50 / 2 × 0.1 = 2.5.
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
    // A fresh stub per case, so no duration carries over between cases.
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
  // A player with no graph answers -1 for position and duration, the same value the "no graph"
  // case above feeds the conversions.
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

// At 25 frames per second a step moves 0.04 s, clamped to 0 and the duration; a step from the very
// end or start returns FALSE and seeks nothing.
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
      // ASSERT here ends the whole test on the first case that seeks a wrong number of times,
      // before seeks[0] is read.
      ASSERT_EQ(1u, player.seeks.size()) << c.name;
      // A tolerance rather than equality, because sums such as 2.0 + 0.04 are not exact in
      // floating point.
      EXPECT_NEAR(c.target, player.seeks[0], 1e-12) << c.name;
    } else {
      EXPECT_TRUE(player.seeks.empty()) << c.name;
    }
  }
}

TEST(CQXDirectShowPlayer, SeekToEndAnswers0AndSeekToStart1) {
  StubPlayer player;
  player.position = 1.0;
  // SeekToEnd answers FALSE yet still seeks to the duration, as the recorded 4.0 shows;
  // SeekToStart answers TRUE and seeks to 0.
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
  // Start and stop times are stored in the DirectShow object; the player's own GetStartTime still
  // answers 0.0 after SetStartTime(1.5).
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
    // Each case is handled (SendMessage returns 1) and makes at most one listener call, named
    // here.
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
    // Every message, including those that call nothing, must answer 1.
    EXPECT_EQ(1, player->SendMessage(c.message, c.wParam, 0)) << c.message;
    if (!c.call) {
      EXPECT_TRUE(w.listener.calls.empty()) << c.message;
      continue;
    }
    ASSERT_EQ(1u, w.listener.calls.size()) << c.message;
    EXPECT_EQ(c.call, w.listener.calls[0].what) << c.message;
  }
  // The comma operator sends the error first and then reads the text of the last recorded call,
  // which must equal the text passed in wParam.
  EXPECT_EQ("Failed!", (player->SendMessage(WM_DIRECTSHOW_ERROR, reinterpret_cast<WPARAM>("Failed!"), 0),
                        w.listener.calls.back().text));

  // Without a listener every message is taken and nothing called.
  player->SetListener(nullptr);
  w.listener.calls.clear();
  // With no listener, each message must still answer 1.
  for (const auto& c : cases) EXPECT_EQ(1, player->SendMessage(c.message, c.wParam, 0)) << c.message;
  // A click with no listener must not be recorded either.
  player->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
  EXPECT_TRUE(w.listener.calls.empty());
}

TEST(CQXDirectShowPlayer, AClickReachesTheListenerWithItsClientPosition) {
  PlayerWindow w;
  w.player->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  ASSERT_EQ(1u, w.listener.calls.size());
  const RecordingListener::Call& c = w.listener.calls[0];
  EXPECT_EQ("clicked", c.what);
  // The click arrives as kind 1 with flags 0, even though MK_LBUTTON was sent in wParam.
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
  // Lets the handler send one nested failure only, so the handler does not recurse endlessly.
  bool nested = false;
  w.listener.onError = [&](LPCSTR) {
    if (nested) return;
    nested = true;
    // Overwrites the buffer the outer message still points to before sending the nested one.
    std::snprintf(buffer, sizeof buffer, "%s", "Second failure");
    w.player->SendMessage(WM_DIRECTSHOW_ERROR, reinterpret_cast<WPARAM>(buffer), 0);
  };
  w.player->SendMessage(WM_DIRECTSHOW_ERROR, reinterpret_cast<WPARAM>(buffer), 0);
  ASSERT_EQ(2u, w.listener.calls.size());
  // Each call is recorded once its handler returns, so the nested call is recorded first.
  EXPECT_EQ("Second failure", w.listener.calls[0].text);  // the nested one ends first
  // Still "First failure" although the buffer now holds "Second failure": the player must have
  // taken the text before calling the listener.
  EXPECT_EQ("First failure", w.listener.calls[1].text);
}

// ---------------------------------------------------------------------------------------
// Real clips: the window renderer draws the frames into a child window of the player.

constexpr UINT kFirstChild = 5;  // GetWindow's GW_CHILD

/// A player window with a clip opened in it.
struct OpenPlayer : PlayerWindow {
  // The PlayerWindow base is built before the opened member, so player exists when Open runs;
  // opened keeps Open's result for the test to check.
  explicit OpenPlayer(const std::string& path = kittest::Clips().numbered) : opened(player->Open(path.c_str())) {}
  CWnd* Video() const { return player->GetWindow(kFirstChild); }
  /// The number of the frame the video window shows; -1 when unreadable, -2 without a window.
  int ShownFrame() const { return kittest::ShownFrame(Video()); }
  /// Delivers messages until frame n shows; the frame shown then.
  int WaitForFrame(int n) const {
    // The wait ends after 10 s at most, and its result is ignored; returning the frame actually
    // shown makes a mismatch appear in the failure message.
    kittest::DeliverUntil([&] { return ShownFrame() == n; }, 10.0);
    return ShownFrame();
  }
  bool opened;
};

TEST(CQXDirectShowPlayer, OpenReportsTheOpenedVideoBeforeItReturnsAndShowsItsFirstFrame) {
  OpenPlayer w;
  ASSERT_TRUE(w.opened);
  // Open must report both calls before it returns.
  EXPECT_EQ((std::vector<std::string>{"stopped", "opened"}), w.listener.Names());
  CQXDirectShowPlayer* player = w.player;
  EXPECT_TRUE(player->IsOpen());
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_DOUBLE_EQ(25.0, player->GetFrameRate());
  EXPECT_EQ(kittest::kClipWidth, player->GetVideoWidth());
  EXPECT_EQ(kittest::kClipHeight, player->GetVideoHeight());
  // 4 s at 25 frames per second.
  EXPECT_NEAR(4.0, player->GetDuration(), 1e-6);
  // 4 s × 25 frames per second = 100 frames; frame 50 is at 50 × 0.04 = 2.0 s.
  EXPECT_EQ(100, player->GetFrameCount());
  EXPECT_EQ(50, player->FrameFromTime(2.0));
  EXPECT_NEAR(2.0, player->TimeFromFrame(50), 1e-9);
  EXPECT_EQ("00:00:00:00", player->GetTimeCode().Format(0));
  EXPECT_EQ(0, w.WaitForFrame(0));
  // The same file again is the open one: nothing is reported.
  w.listener.calls.clear();
  // Same path through the std::string overload: it answers TRUE with no listener calls.
  EXPECT_TRUE(player->Open(std::string(kittest::Clips().numbered)));
  EXPECT_TRUE(w.listener.calls.empty());
}

TEST(CQXDirectShowPlayer, FilesItCannotShowReachTheListenerAsErrors) {
  const struct {
    const char* name;
    std::string path;
    const char* text;
  } cases[] = {
      {"a codec no decoder knows", kittest::Clips().unknownCodec, "No appropriate video decompressor installed!"},
      {"sound without video", kittest::Clips().soundOnly, "Cannot render video stream!"},
  };
  for (const auto& c : cases) {
    OpenPlayer w(c.path);
    EXPECT_FALSE(w.opened) << c.name;
    EXPECT_FALSE(w.player->IsOpen()) << c.name;
    // ASSERT stops the test if the error count is not exactly one, before the text is checked.
    ASSERT_EQ(1, w.listener.Count("error")) << c.name;
    EXPECT_EQ(0, w.listener.Count("opened")) << c.name;
    for (const RecordingListener::Call& call : w.listener.calls) {
      if (call.what == "error") {
        EXPECT_EQ(c.text, call.text) << c.name;
      }
    }
  }
}

TEST(CQXDirectShowPlayer, ASeekShowsTheFrameAskedFor) {
  OpenPlayer w;
  ASSERT_TRUE(w.opened);
  // Paused, as its owner leaves an opened video: a stopped graph shows no new frame.
  w.player->Pause();
  // Key frames every 12 frames: the first, the last, key frames and frames between them.
  for (int n : {50, 0, 1, 11, 12, 13, 37, 98, 99, 5}) {
    w.player->SetPosition(w.player->TimeFromFrame(n), TRUE);
    EXPECT_EQ(n, w.WaitForFrame(n)) << n;
    // The position after a seek to frame n is n × 0.04 s, for example 37 × 0.04 = 1.48.
    EXPECT_NEAR(n * 0.04, w.player->GetPosition(TRUE), 1e-6) << n;
    EXPECT_EQ(n, w.player->FrameFromTime(w.player->GetPosition(TRUE))) << n;
  }
  // Seeks report nothing: the player stays paused.
  EXPECT_EQ((std::vector<std::string>{"stopped", "opened", "stopped"}), w.listener.Names());
  EXPECT_EQ(CDirectShow::kPaused, w.player->GetDirectShow().GetState());
}

TEST(CQXDirectShowPlayer, StepsOnAClipMoveAFrameAndStopAtEitherEnd) {
  OpenPlayer w;
  ASSERT_TRUE(w.opened);
  CQXDirectShowPlayer* player = w.player;
  EXPECT_TRUE(player->SeekToStart());
  // At position 0 a backward step answers FALSE and the position stays at 0.
  EXPECT_FALSE(player->StepBackward());
  EXPECT_DOUBLE_EQ(0.0, player->GetPosition(TRUE));
  EXPECT_TRUE(player->StepForward());
  EXPECT_EQ(1, w.WaitForFrame(1));
  EXPECT_TRUE(player->StepForward());
  EXPECT_EQ(2, w.WaitForFrame(2));
  EXPECT_TRUE(player->StepBackward());
  EXPECT_EQ(1, w.WaitForFrame(1));
  // Like the stub, SeekToEnd answers FALSE while it moves to the duration.
  EXPECT_FALSE(player->SeekToEnd());
  EXPECT_DOUBLE_EQ(player->GetDuration(), player->GetPosition(TRUE));
  EXPECT_FALSE(player->StepForward());
  EXPECT_DOUBLE_EQ(player->GetDuration(), player->GetPosition(TRUE));
  EXPECT_TRUE(player->StepBackward());
  // One step back from the duration is 4.0 − 0.04 = 3.96 s, the last frame, 99.
  EXPECT_EQ(99, w.WaitForFrame(99));
}

TEST(CQXDirectShowPlayer, AtTheEndPlaybackStopsTwiceAndStandsAtTheDuration) {
  OpenPlayer w;
  ASSERT_TRUE(w.opened);
  CQXDirectShowPlayer* player = w.player;
  // 3.6 s is frame 90, leaving 0.4 s to play before the end.
  player->SetPosition(3.6, TRUE);
  w.listener.calls.clear();
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_TRUE(kittest::DeliverUntil([&] { return w.listener.Count("stopped") >= 2; }));
  // Gives any further calls time to arrive, so the list below checks that exactly two "stopped"
  // came.
  kittest::DeliverFor(0.2);
  EXPECT_EQ((std::vector<std::string>{"started", "stopped", "stopped"}), w.listener.Names());
  EXPECT_FALSE(player->IsPlaying());
  // At the end the graph is paused, not closed, and stands on the last frame.
  EXPECT_EQ(CDirectShow::kPaused, player->GetDirectShow().GetState());
  EXPECT_DOUBLE_EQ(player->GetDuration(), player->GetPosition(TRUE));
  EXPECT_EQ(99, w.WaitForFrame(99));
  // Play at the end starts again from the beginning.
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  // Play from the end restarts, so the position is back under 1 s.
  EXPECT_LT(player->GetPosition(TRUE), 1.0);
  player->Pause();
}

TEST(CQXDirectShowPlayer, ADamagedFileStopsWithAFailureWhereItsStreamBreaks) {
  OpenPlayer w(kittest::Clips().damaged);
  ASSERT_TRUE(w.opened);  // its first frames are whole
  CQXDirectShowPlayer* player = w.player;
  player->SetPosition(1.0, TRUE);
  w.listener.calls.clear();
  player->Play();
  // Waits until the one error arrives, then lets any further calls come before the list is
  // compared.
  EXPECT_TRUE(kittest::DeliverUntil([&] { return w.listener.Count("error") == 1; }));
  kittest::DeliverFor(0.2);
  EXPECT_EQ((std::vector<std::string>{"started", "stopped", "error"}), w.listener.Names());
  // The listener receives the failure text with the "DirectShow problem: " prefix.
  EXPECT_EQ("DirectShow problem: Could not playback video file!", w.listener.calls.back().text);
  EXPECT_EQ(CDirectShow::kPaused, player->GetDirectShow().GetState());
  // It plays again from where it stopped.
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  player->Pause();
}

TEST(CQXDirectShowPlayer, APlayerDestroyedWhilePlayingTakesItsGraphAlong) {
  // The player is destroyed both by destroying its window first and by deleting it directly.
  for (bool windowFirst : {true, false}) {
    kittest::PlayerParent parent;
    auto* player = new CQXDirectShowPlayer;
    ASSERT_TRUE(player->Create(nullptr, "Player", WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 120), &parent.window, 1));
    RecordingListener listener;
    player->SetListener(&listener);
    ASSERT_TRUE(player->Open(kittest::Clips().withSound.c_str()));
    player->Play();
    // Plays long enough for the graph to be running when the player goes.
    kittest::DeliverFor(0.3);
    if (windowFirst) player->DestroyWindow();
    delete player;
    kittest::DeliverFor(0.2);  // nothing of it may still arrive
    // Only the one "started" from Play may be recorded in each pass.
    EXPECT_EQ(1, listener.Count("started")) << windowFirst;
  }
}

TEST(CQXDirectShowPlayer, PlaybackKeepsRealTimeAndPauseHoldsTheFrame) {
  // A silent clip and one with sound must both keep real time.
  for (const std::string& path : {kittest::Clips().numbered, kittest::Clips().withSound}) {
    OpenPlayer w(path);
    ASSERT_TRUE(w.opened) << path;
    CQXDirectShowPlayer* player = w.player;
    // 50 frames take 2 s; the bounds leave room for a slow, loaded machine.
    const auto start = std::chrono::steady_clock::now();
    player->Play();
    // 2 s of position at 25 frames per second is 50 frames.
    EXPECT_TRUE(kittest::DeliverUntil([&] { return player->GetPosition(TRUE) >= 2.0; })) << path;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(elapsed, 1.5) << path;
    EXPECT_LT(elapsed, 6.0) << path;

    player->Pause();
    // A paused renderer still shows the one sample it receives after the pause; on a slow,
    // loaded machine that can take longer than a tenth of a second.
    kittest::DeliverFor(0.5);
    // The position and shown frame after the settling wait must stay the same through another half
    // second.
    const double held = player->GetPosition(TRUE);
    const int frame = w.ShownFrame();
    kittest::DeliverFor(0.5);
    EXPECT_DOUBLE_EQ(held, player->GetPosition(TRUE)) << path;
    EXPECT_EQ(frame, w.ShownFrame()) << path;

    player->Play();
    // After a new Play the position must pass the held one by 0.2 s, and a later frame must show.
    EXPECT_TRUE(kittest::DeliverUntil([&] { return player->GetPosition(TRUE) > held + 0.2; })) << path;
    EXPECT_GT(w.ShownFrame(), frame) << path;
    player->Pause();
  }
}

TEST(CQXDirectShowPlayer, TheOwnerSizesTheVideoAndAClickInItReachesTheListener) {
  OpenPlayer w;
  ASSERT_TRUE(w.opened);
  CWnd* video = w.Video();
  ASSERT_NE(nullptr, video);
  // The owner sizes the video: with its own size, or one it chooses.
  auto videoSize = [&] {
    CRect rect;
    video->GetClientRect(&rect);
    return std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom};
  };
  // The video window follows the player's size, here 200 × 150.
  w.player->MoveWindow(0, 0, 200, 150);
  EXPECT_EQ((std::vector<LONG>{0, 0, 200, 150}), videoSize());
  // ResizeVideo sets the video's client size directly, independent of the player's 200 × 150.
  w.player->ResizeVideo(100, 80);
  EXPECT_EQ((std::vector<LONG>{0, 0, 100, 80}), videoSize());

  w.listener.calls.clear();
  video->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  // The click goes to the video window, not the player, and may reach the listener only later, so
  // messages are delivered until it does.
  EXPECT_TRUE(kittest::DeliverUntil([&] { return w.listener.Count("clicked") == 1; }, 5.0));
  ASSERT_EQ(1u, w.listener.calls.size());
  const RecordingListener::Call& c = w.listener.calls[0];
  EXPECT_EQ("clicked", c.what);
  EXPECT_EQ(1u, c.kind);
  // The position is the video window's client position, 30, 40.
  EXPECT_EQ(30, c.x);
  EXPECT_EQ(40, c.y);
}

}  // namespace

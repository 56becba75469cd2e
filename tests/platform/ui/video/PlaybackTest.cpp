// Playback through the window layer's renderers without a window: the graph's clock, pause,
// seeking to exact frames, the end of the clip, sound without a device, files a player
// cannot show.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PlaybackTestSupport.h"

namespace playbacktest {
namespace {

TEST(Playback, RenderingAFilePicksTheWindowRenderers) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().withSound));
  ComPtr<IBaseFilter> video = p.FilterOf(CLSID_VideoRenderer), audio = p.FilterOf(CLSID_DSoundRender);
  ASSERT_TRUE(video && audio);
  ComPtr<IVideoWindow> window;
  EXPECT_EQ(S_OK, video->QueryInterface(IID_IVideoWindow, window.putVoid()));
  LONG width = 0, height = 0;
  EXPECT_EQ(S_OK, p.video->GetVideoSize(&width, &height));
  EXPECT_EQ(320, width);
  EXPECT_EQ(240, height);
  REFTIME frameTime = 0;
  EXPECT_EQ(S_OK, p.video->get_AvgTimePerFrame(&frameTime));
  EXPECT_DOUBLE_EQ(0.04, frameTime);
  // The sound renderer's clock is the graph's once the graph has started.
  ASSERT_EQ(S_OK, p.control->StopWhenReady());
  ComPtr<IMediaFilter> graphFilter;
  ASSERT_EQ(S_OK, p.graph->QueryInterface(IID_IMediaFilter, graphFilter.putVoid()));
  ComPtr<IReferenceClock> clock, audioClock;
  ASSERT_EQ(S_OK, graphFilter->GetSyncSource(clock.put()));
  ASSERT_EQ(S_OK, audio->QueryInterface(IID_IReferenceClock, audioClock.putVoid()));
  EXPECT_EQ(audioClock.get(), clock.get());
  // The volume reaches the sound renderer: silent, then full.
  ComPtr<IBasicAudio> rendererVolume;
  ASSERT_EQ(S_OK, audio->QueryInterface(IID_IBasicAudio, rendererVolume.putVoid()));
  LONG volume = 1;
  EXPECT_EQ(S_OK, p.audio->put_Volume(-10000));
  EXPECT_EQ(S_OK, rendererVolume->get_Volume(&volume));
  EXPECT_EQ(-10000, volume);
  EXPECT_EQ(S_OK, p.audio->put_Volume(0));
  EXPECT_EQ(S_OK, rendererVolume->get_Volume(&volume));
  EXPECT_EQ(0, volume);
  EXPECT_EQ(E_INVALIDARG, p.audio->put_Volume(1));
}

TEST(Playback, StopWhenReadyShowsTheFirstFrameAndStops) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().coded));
  ASSERT_EQ(S_OK, p.control->StopWhenReady());
  OAFilterState state = -1;
  EXPECT_EQ(S_OK, p.control->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
  EXPECT_EQ(0, p.ShownFrame());
  REFTIME at = -1;
  EXPECT_EQ(S_OK, p.position->get_CurrentPosition(&at));
  EXPECT_EQ(0.0, at);
}

/// Frames to seek to: the first, key frames (every 12th), frames just before and after
/// them, frames far between (41 and 57 among them, whose times a player's frame-to-time
/// sum gives 100 ns short), and the last.
const int kSeekFrames[] = {0, 1, 11, 12, 13, 30, 41, 50, 57, 71, 98, 99};

TEST(Playback, SeekingWhilePausedShowsExactlyTheFrameAskedFor) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().coded));
  ASSERT_TRUE(SUCCEEDED(p.control->Pause()));
  ASSERT_TRUE(p.WaitReady());
  for (int n : kSeekFrames) {
    SCOPED_TRACE(n);
    // As a player turns a frame into a time: duration x frame / frame count.
    ASSERT_EQ(S_OK, p.position->put_CurrentPosition(4.0 * n / 100));
    ASSERT_TRUE(p.WaitReady());
    EXPECT_EQ(n, p.ShownFrame());
    LONGLONG current = -1;
    EXPECT_EQ(S_OK, p.seeking->GetCurrentPosition(&current));
    EXPECT_EQ(n * kFrameTime, current);
  }
  // Backwards again, through the key frame before.
  ASSERT_EQ(S_OK, p.position->put_CurrentPosition(23 * 0.04));
  ASSERT_TRUE(p.WaitReady());
  EXPECT_EQ(23, p.ShownFrame());
  p.control->Stop();
}

TEST(Playback, SeekingWhileStoppedShowsTheFrameOnTheNextPause) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().coded));
  ASSERT_EQ(S_OK, p.control->StopWhenReady());
  ASSERT_EQ(S_OK, p.position->put_CurrentPosition(37 * 0.04));
  ASSERT_TRUE(SUCCEEDED(p.control->Pause()));
  ASSERT_TRUE(p.WaitReady());
  EXPECT_EQ(37, p.ShownFrame());
  p.control->Stop();
}

TEST(Playback, SeekingWhileRunningGoesOnFromTheNewFrame) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().coded));
  ASSERT_EQ(S_OK, p.control->Run());
  ASSERT_TRUE(p.WaitForFrame([](int n) { return n >= 1; }));
  ASSERT_EQ(S_OK, p.position->put_CurrentPosition(80 * 0.04));
  OAFilterState state = -1;
  EXPECT_EQ(S_OK, p.control->GetState(0, &state));
  EXPECT_EQ(State_Running, state);
  // Stream time starts again at the new position: frames from 80 on, to the last.
  EXPECT_TRUE(p.WaitForFrame([](int n) { return n >= 80; }));
  LONGLONG current = 0;
  ASSERT_EQ(S_OK, p.seeking->GetCurrentPosition(&current));
  EXPECT_GE(current, 80 * kFrameTime);
  ASSERT_TRUE(p.WaitForEvent(EC_COMPLETE));
  EXPECT_EQ(99, p.ShownFrame());
  p.control->Stop();
}

TEST(Playback, PauseHoldsTheFrameAndRunContinuesFromIt) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().coded));
  ASSERT_EQ(S_OK, p.control->Run());
  ASSERT_TRUE(p.WaitForFrame([](int n) { return n >= 5; }));
  ASSERT_TRUE(SUCCEEDED(p.control->Pause()));
  ASSERT_TRUE(p.WaitReady());
  const int held = p.ShownFrame();
  REFTIME at = 0;
  ASSERT_EQ(S_OK, p.position->get_CurrentPosition(&at));
  EXPECT_GE(held, 5);
  EXPECT_LT(held, 99);
  // A frame is shown once the clock has reached it, never before.
  EXPECT_LE(held * 0.04, at + 1e-9);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(held, p.ShownFrame());
  REFTIME still = 0;
  ASSERT_EQ(S_OK, p.position->get_CurrentPosition(&still));
  EXPECT_EQ(at, still);
  ASSERT_EQ(S_OK, p.control->Run());
  EXPECT_TRUE(p.WaitForFrame([&](int n) { return n > held; }));
  REFTIME later = 0;
  ASSERT_EQ(S_OK, p.position->get_CurrentPosition(&later));
  EXPECT_GT(later, at);
  p.control->Stop();
}

TEST(Playback, TheEndOfTheClipIsItsDurationExactly) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().coded));
  REFTIME duration = 0;
  ASSERT_EQ(S_OK, p.position->get_Duration(&duration));
  EXPECT_DOUBLE_EQ(4.0, duration);
  ASSERT_EQ(S_OK, p.position->put_CurrentPosition(3.6));
  ASSERT_EQ(S_OK, p.control->Run());
  ASSERT_TRUE(p.WaitForEvent(EC_COMPLETE));
  REFTIME at = 0;
  ASSERT_EQ(S_OK, p.position->get_CurrentPosition(&at));
  EXPECT_EQ(duration, at);
  EXPECT_EQ(99, p.ShownFrame());
  // A player then pauses on the last frame: the position stays at the end.
  ASSERT_TRUE(SUCCEEDED(p.control->Pause()));
  ASSERT_EQ(S_OK, p.position->get_CurrentPosition(&at));
  EXPECT_EQ(duration, at);
  // Playing again from a position before the end ends again, once.
  ASSERT_EQ(S_OK, p.position->put_CurrentPosition(3.8));
  ASSERT_TRUE(p.WaitReady());
  EXPECT_EQ(95, p.ShownFrame());
  ASSERT_EQ(S_OK, p.control->Run());
  ASSERT_TRUE(p.WaitForEvent(EC_COMPLETE));
  EXPECT_FALSE(p.WaitForEvent(EC_COMPLETE, 300));
  ASSERT_EQ(S_OK, p.position->get_CurrentPosition(&at));
  EXPECT_EQ(duration, at);
  EXPECT_EQ(99, p.ShownFrame());
  p.control->Stop();
}

TEST(Playback, AClockPacesTheFramesAndAGraphWithoutOneRunsAhead) {
  // 50 frames: 2 s at 25 frames per second. The bounds are loose: a loaded machine under a
  // sanitizer starts late and shows late, but never early.
  {
    Player p;
    ASSERT_EQ(S_OK, p.Open(TestClips().coded));
    ASSERT_EQ(S_OK, p.position->put_CurrentPosition(2.0));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, p.control->Run());
    ASSERT_TRUE(p.WaitForEvent(EC_COMPLETE));
    const double seconds = SecondsSince(start);
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(seconds, 6.0);
    p.control->Stop();
  }
  {
    Player p;
    ASSERT_EQ(S_OK, p.Open(TestClips().coded));
    ComPtr<IMediaFilter> graphFilter;
    ASSERT_EQ(S_OK, p.graph->QueryInterface(IID_IMediaFilter, graphFilter.putVoid()));
    ASSERT_EQ(S_OK, graphFilter->SetSyncSource(nullptr));
    ASSERT_EQ(S_OK, p.position->put_CurrentPosition(2.0));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, p.control->Run());
    ASSERT_TRUE(p.WaitForEvent(EC_COMPLETE));
    EXPECT_LT(SecondsSince(start), 1.5);
    EXPECT_EQ(99, p.ShownFrame());
    p.control->Stop();
  }
}

TEST(Playback, SoundWithoutADeviceKeepsTime) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().soundOnly));
  ASSERT_TRUE(p.FilterOf(CLSID_DSoundRender));
  EXPECT_FALSE(p.FilterOf(CLSID_VideoRenderer));
  REFTIME duration = 0;
  ASSERT_EQ(S_OK, p.position->get_Duration(&duration));
  EXPECT_NEAR(2.0, duration, 0.05);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(S_OK, p.control->Run());
  ASSERT_TRUE(p.WaitForEvent(EC_COMPLETE));
  const double seconds = SecondsSince(start);
  EXPECT_GT(seconds, 1.5);
  EXPECT_LT(seconds, 6.0);
  REFTIME at = 0;
  ASSERT_EQ(S_OK, p.position->get_CurrentPosition(&at));
  EXPECT_EQ(duration, at);
  // No video: the video window and picture calls have nobody to answer them.
  EXPECT_EQ(E_NOINTERFACE, p.window->put_Visible(OATRUE));
  LONG bytes = 0;
  EXPECT_TRUE(FAILED(p.video->GetCurrentImage(&bytes, nullptr)));
  p.control->Stop();
}

TEST(Playback, VideoWithSoundPlaysOnTheSoundClock) {
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().withSound));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(S_OK, p.control->Run());
  ASSERT_TRUE(p.WaitForEvent(EC_COMPLETE));
  const double seconds = SecondsSince(start);
  EXPECT_GT(seconds, 1.5);
  EXPECT_LT(seconds, 6.0);
  EXPECT_EQ(49, p.ShownFrame());
  p.control->Stop();
}

TEST(Playback, AClipWithoutADecoderIsRefusedAsAPlayerExpects) {
  Player p;
  const HRESULT hr = p.Open(TestClips().unknown);
  // The video stream stays unrendered: a failure, or success with the video left out.
  EXPECT_TRUE(FAILED(hr) || hr == VFW_S_VIDEO_NOT_RENDERED) << std::hex << hr;
  EXPECT_FALSE(p.FilterOf(CLSID_VideoRenderer));
}

}  // namespace
}  // namespace playbacktest

#pragma once
// Helpers of the playback tests: clips whose frames carry their numbers (made once per test
// program), and a graph opened on a clip with the interfaces a player uses.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ClipMaker.h"
#include "MediaInterfaces.h"
#include "PlatformTestSupport.h"
#include "Automation.h"

namespace playbacktest {

using vt::ComPtr;

constexpr REFERENCE_TIME kFrameTime = 400000;  ///< 25 frames per second

/// The clips, made once in a folder of the test program.
struct Clips {
  std::string coded;      ///< 100 frames of 320x240 MPEG-4, a key frame every 12, numbered
  std::string withSound;  ///< 50 numbered frames and a tone
  std::string soundOnly;  ///< 2 s of a tone, no video
  std::string unknown;    ///< the coded clip with a codec no decoder knows
};

/// Made on first use; the folder lives as long as the program.
const Clips& TestClips();

/// A filter graph opened on a clip, with a player's interfaces.
struct Player {
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEventEx> events;
  ComPtr<IMediaPosition> position;
  ComPtr<IMediaSeeking> seeking;
  ComPtr<IBasicVideo> video;
  ComPtr<IVideoWindow> window;
  ComPtr<IBasicAudio> audio;

  Player();
  /// RenderFile's result.
  HRESULT Open(const std::string& path);
  /// The number the shown frame carries; -1 without a picture or a readable code.
  int ShownFrame();
  /// Waits until the frame shown satisfies done (limits far above what a loaded machine
  /// needs: nothing is timed); false when it did not.
  bool WaitForFrame(const std::function<bool(int)>& done, int limitMs = 30000);
  /// Waits until a pause (or StopWhenReady) completed: the renderers hold their frame.
  bool WaitReady();
  /// Waits for an event of that code, taking (and freeing) the others; false when none came.
  bool WaitForEvent(LONG code, int limitMs = 30000);
  /// The filter of the graph with that class, or null.
  ComPtr<IBaseFilter> FilterOf(REFCLSID clsid);
};

/// Wall time in seconds since start.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace playbacktest

#pragma once
// What the player's tests share: a listener that records what it is told, a top-level
// window for the players, the clips made once per run, and a loop that delivers messages
// until something has happened.

#include <functional>
#include <string>
#include <vector>

#include "CQXAbstractMediaPlayerListener.h"
#include "CWnd.h"

namespace kittest {

/// The size of the clips' frames.
constexpr int kClipWidth = 160;
constexpr int kClipHeight = 120;

/// The number of the clip frame the window shows over its whole client area (the frame code
/// the clips carry); -1 when unreadable, -2 without a window or picture.
int ShownFrame(CWnd* window);

/// Records every call with its arguments (texts copied).
class RecordingListener : public CQXAbstractMediaPlayerListener {
 public:
  struct Call {
    std::string what;  ///< "mouse", "clicked", "warning", "error", "opened", "stopped", "started", "idle"
    std::string text;
    UINT kind = 0;
    UINT flags = 0;
    int x = 0;
    int y = 0;
  };
  std::vector<Call> calls;
  /// Runs inside OnPlayerError before the call is recorded (null: nothing).
  std::function<void(LPCSTR)> onError;

  int Count(const std::string& what) const;
  std::vector<std::string> Names() const;

  void OnPlayerMouse(UINT kind, UINT flags, int x, int y) override { Add("mouse", "", kind, flags, x, y); }
  void OnPlayerClicked(UINT kind, UINT flags, int x, int y) override { Add("clicked", "", kind, flags, x, y); }
  void OnPlayerWarning(LPCSTR text) override { Add("warning", text); }
  void OnPlayerError(LPCSTR text) override;
  void OnVideoOpened() override { Add("opened"); }
  void OnPlaybackStopped() override { Add("stopped"); }
  void OnPlaybackStarted() override { Add("started"); }
  void OnPlayerIdle() override { Add("idle"); }

 private:
  void Add(const char* what, LPCSTR text = "", UINT kind = 0, UINT flags = 0, int x = 0, int y = 0) {
    calls.push_back(Call{what, text ? text : "", kind, flags, x, y});
  }
};

/// A shown top-level window that the players are children of.
struct PlayerParent {
  PlayerParent();
  ~PlayerParent();
  CWnd window;
};

/// Delivers messages until done answers true or about seconds have passed (slow machines
/// under the sanitizers get their time); answers done's last answer.
bool DeliverUntil(const std::function<bool()>& done, double seconds = 20.0);
/// Delivers messages for that long.
void DeliverFor(double seconds);

/// Clips made once per run in the test directory, their frames numbered by a frame code.
struct PlayerClips {
  std::string numbered;       ///< 100 frames at 25 frames per second (4 s), a key frame every 12, no sound
  std::string withSound;      ///< the same with a tone
  std::string soundOnly;      ///< a tone without video
  std::string unknownCodec;   ///< the numbered clip with a codec no decoder knows
  std::string damaged;        ///< the numbered clip cut off at 70 % of its bytes
  std::string missing;        ///< a path where no file is
};
const PlayerClips& Clips();

}  // namespace kittest

#pragma once
// What a media player window tells the window that owns it: mouse clicks, failures, an
// opened video, and playback that started or stopped.

#include "UiTypes.h"

class CQXAbstractMediaPlayerListener {
 public:
  virtual ~CQXAbstractMediaPlayerListener();

  /// A mouse message in the video (kind in the low 16 bits).
  virtual void OnPlayerMouse(UINT kind, UINT flags, int x, int y) = 0;
  /// A click in the video at that client position of the player.
  virtual void OnPlayerClicked(UINT kind, UINT flags, int x, int y) = 0;
  /// A warning; the text is valid during the call only.
  virtual void OnPlayerWarning(LPCSTR text) = 0;
  /// A failed step; the text is valid during the call only.
  virtual void OnPlayerError(LPCSTR text) = 0;
  /// A video was opened and shows its first frame.
  virtual void OnVideoOpened() = 0;
  virtual void OnPlaybackStopped() = 0;
  virtual void OnPlaybackStarted() = 0;
  virtual void OnPlayerIdle() = 0;
};

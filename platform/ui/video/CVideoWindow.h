#pragma once
// The child window a video renderer draws into: it shows the renderer's latest picture
// over its client area and passes mouse and key messages on to the message drain, as a
// player's owner window wants its clicks in the video.

#include <memory>

#include "CWnd.h"

namespace vtui {
class VideoPicture;
}

class CVideoWindow : public CWnd {
 public:
  /// Posted by the renderer (from its streaming thread) when a new picture waits; one at a
  /// time (VideoPicture::TakeNotifyTurn).
  static constexpr UINT kNewPictureMessage = 0x8000 + 0x0170;

  explicit CVideoWindow(std::shared_ptr<vtui::VideoPicture> picture);
  ~CVideoWindow() override;

  /// The window that gets the mouse and key messages (null: this window keeps them).
  void SetDrain(HWND drain) { m_drain = drain; }
  HWND Drain() const { return m_drain; }
  /// Shows no cursor over the video while hide is set.
  void HideCursor(bool hide);
  bool CursorHidden() const { return m_hideCursor; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::shared_ptr<vtui::VideoPicture> m_picture;
  HWND m_drain = nullptr;
  bool m_hideCursor = false;
};

#pragma once
// The timeline pane: the scrolling track view beside two buttons that zoom it in and out (also
// on its context menu). Its ranges live only in memory.

#include "CImgBaseFrameWnd.h"
#include "CQXHoverButton.h"

class CTimeLineScrollView;

class CTimeLineFrameWnd : public CImgBaseFrameWnd {
 public:
  static constexpr UINT kZoomInCommand = 101;
  static constexpr UINT kZoomOutCommand = 102;
  /// The zoomed track is at most this wide.
  static constexpr int kMaxWidth = 0x8000;
  static constexpr int kButtonSize = 32;

  CTimeLineFrameWnd();
  ~CTimeLineFrameWnd() override;

  CTimeLineScrollView* GetView() const { return m_view; }
  CQXHoverButton& GetZoomInButton() { return m_zoomIn; }
  CQXHoverButton& GetZoomOutButton() { return m_zoomOut; }

 protected:
  DECLARE_MESSAGE_MAP()

  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  /// Twice as wide, items with it, unless the track would pass kMaxWidth.
  void OnZoomIn();
  /// Half as wide, items with it, while zoomed in.
  void OnZoomOut();

  CTimeLineScrollView* m_view = nullptr;
  CQXHoverButton m_zoomIn;
  CQXHoverButton m_zoomOut;
};

#pragma once
// The timeline pane's view: the track on a two-part gradient, scrolled sideways. The user
// draws a new range by dragging over free track, drags an item's edges or body, and every
// edit ends with the track cleaned up. Zooming widens the scrolled area, which the scroll bar,
// WM_HSCROLL and the mouse wheel move along.

#include "CQXQShade.h"
#include "CTimeLineTrack.h"
#include "CScrollView.h"

class CTimeLineScrollView : public CScrollView {
 public:
  static constexpr COLORREF kEdgeColour = 0xB4A0A0;
  static constexpr COLORREF kRangeColour = 0x0000FF;
  /// A new range lies this far below the view's top, and is this high (drawn as it grows
  /// down to the preview's bottom).
  static constexpr int kRangeTop = 16;
  static constexpr int kRangeBottom = 78;
  static constexpr int kPreviewBottom = 64;

  CTimeLineScrollView();
  ~CTimeLineScrollView() override = default;

  /// The track's and the scrolled area's size at the start: 800 x 64.
  void OnInitialUpdate() override;
  /// The track, then the range being drawn; dc is prepared for logical coordinates.
  void OnDraw(CDC* dc) override;
  /// Hands the window's messages to an item's drag first.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  /// A client point in logical coordinates.
  CPoint ClientToLogical(CPoint point) const;

  int GetZoomFactor() const { return m_zoomFactor; }
  void SetZoomFactor(int factor) { m_zoomFactor = factor; }
  CTimeLineTrack& GetTrack() { return m_track; }
  CPoint GetDragPoint() const { return m_dragPoint; }
  CPoint GetStartPoint() const { return m_startPoint; }

 protected:
  DECLARE_MESSAGE_MAP()

  int OnCreate(LPCREATESTRUCT cs);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
  void OnVScroll(UINT code, UINT position, CWnd* scrollBar);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  /// The tiled gradients move with the content: everything is painted again.
  void InvalidateWhenScrolling();

  int m_zoomFactor = 1;
  CPoint m_dragPoint;
  CPoint m_startPoint;
  CQXQShade m_upperShade;
  CQXQShade m_lowerShade;
  CTimeLineTrack m_track;
};

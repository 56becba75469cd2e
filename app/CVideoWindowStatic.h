#pragma once
// The target window editor's video field: a grey area of one pixel per video pixel with a
// tracker for the target window. Every change (mouse, keys, SetTargetRect) is clipped to
// the field and told to the parent with WM_TARGET_RECT_CHANGED.

#include "CRectTracker.h"
#include "CWnd.h"

/// Sent (wParam and lParam 0) by the video field to its parent after its rectangle changed.
constexpr UINT WM_TARGET_RECT_CHANGED = 2026;

class CVideoWindowStatic : public CWnd {
public:
  CVideoWindowStatic() = default;
  ~CVideoWindowStatic() override = default;

  /// Sets, clips, repaints and tells the parent.
  void SetTargetRect(const CRect& rect);
  CRect GetTargetRect() const { return m_Tracker.m_rect; }
  /// Shrinks the rectangle about its centre to the frame's aspect ratio (an empty one becomes
  /// the whole field), repaints and tells the parent.
  void FitToAspectRatio();
  /// Sends WM_TARGET_RECT_CHANGED to the parent, when there is one.
  void NotifyParent();

  /// rect inside client; a rectangle that misses it (or is empty) becomes the whole client.
  static CRect ClipToClient(const CRect& rect, const CRect& client);
  /// rect shrunk evenly to the aspect frameWidth : frameHeight (halves rounded up; an odd
  /// surplus moves the top or left edge one pixel in); an empty rectangle becomes the frame.
  static CRect FitAspect(const CRect& rect, int frameWidth, int frameHeight);

  const CRectTracker& GetTracker() const { return m_Tracker; }

protected:
  DECLARE_MESSAGE_MAP()

  int OnCreate(LPCREATESTRUCT cs);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  UINT OnGetDlgCode();

private:
  /// Clips the tracker's rectangle, repaints and tells the parent.
  void Changed();

  CRectTracker m_Tracker;
};

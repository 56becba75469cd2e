#pragma once
// A rectangle the user moves and resizes with the mouse, drawn with a dotted outline and
// resize handles. It follows the mouse between a press (BeginTrack), the moves (TrackTo)
// and the release (EndTrack) of the window that holds it.

#include "CDC.h"
#include "CRect.h"

class CWnd;

class CRectTracker {
public:
  enum StyleFlags { solidLine = 1, dottedLine = 2, hatchedBorder = 4, resizeInside = 8, resizeOutside = 16 };
  enum TrackerHit {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight = 1,
    hitBottomRight = 2,
    hitBottomLeft = 3,
    hitTop = 4,
    hitRight = 5,
    hitBottom = 6,
    hitLeft = 7,
    hitMiddle = 8
  };

  CRectTracker() = default;
  CRectTracker(LPCRECT rect, UINT style) : m_rect(*rect), m_nStyle(style) {}

  /// The outline (dotted or solid) and, with a resize style, the eight handles.
  void Draw(CDC* dc) const;
  /// The part of the rectangle under point (client coordinates); hitNothing when outside.
  int HitTest(CPoint point) const;
  /// Sets the cursor of the part under the window's mouse; FALSE when it is outside.
  BOOL SetCursor(CWnd* window, UINT hitTest) const;

  /// Starts following the mouse from a press at point; FALSE when point misses the rectangle.
  BOOL BeginTrack(CPoint point);
  /// Moves the part that was hit with the mouse at point; nothing when not tracking.
  void TrackTo(CPoint point);
  /// Stops following the mouse; TRUE when the rectangle changed since BeginTrack.
  BOOL EndTrack();
  bool IsTracking() const { return m_hit != hitNothing; }

  CRect m_rect;
  UINT m_nStyle = 0;
  /// Side of a resize handle in pixels.
  int m_nHandleSize = 6;

private:
  /// The handle's square inside (or outside) the rectangle.
  CRect HandleRect(int hit) const;

  int m_hit = hitNothing;
  CPoint m_start;
  CRect m_startRect;
};

#pragma once
// One range of the timeline's track, in the view's logical coordinates: drawn as an orange
// bar with grab bars at its ends, its edges resized and its body moved by a drag.

#include "CRect.h"
#include "WinTypes.h"

class CDC;
class CWnd;

class CTimeLineTrackItem : public CRect {
 public:
  /// An edge is grabbed within this many pixels of the item's left or right side.
  static constexpr int kEdgeWidth = 6;
  static constexpr COLORREF kFillColour = 0x0096FF;
  static constexpr COLORREF kLightColour = 0x00FFFF;
  static constexpr COLORREF kShadowColour = 0x005FB9;

  CTimeLineTrackItem() = default;
  explicit CTimeLineTrackItem(const RECT& rect) : CRect(rect) {}
  virtual ~CTimeLineTrackItem() = default;

  void Draw(CDC* dc) const;
  /// The sizing cursor over an edge, the hand over the body: TRUE when the point (logical)
  /// is inside and hitTest is HTCLIENT, else FALSE and nothing set.
  BOOL SetCursor(CWnd* window, UINT hitTest, int x, int y) const;
  /// Drags an edge or the whole item until the button goes up (Escape or the right button
  /// keep where it got to); TRUE when the item changed. Only x changes.
  BOOL TrackMouse(CWnd* window, int x, int y);

  /// Hands a message of the dragging window to the drag that runs on it; TRUE when the drag
  /// took it. Windows that let their items be dragged call it first in their procedure.
  static BOOL FilterDragMessage(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam);
  /// Whether a drag runs on this thread.
  static bool IsDragging();
};

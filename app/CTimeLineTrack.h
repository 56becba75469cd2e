#pragma once
// The timeline's track: a ruler and the ranges the user draws on it, which never overlap once
// an edit has been cleaned up and are joined where they touch.

#include "CTimeLineTrackItemArray.h"

class CDC;
class CWnd;

class CTimeLineTrack {
 public:
  CTimeLineTrack() = default;
  virtual ~CTimeLineTrack() = default;

  void SetSize(int width, int height);
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  /// The ruler's ticks every 10 pixels, then the items, the dragged one again on top.
  void Draw(CDC* dc) const;
  /// Offers the point (logical) to each item's drag in turn; TRUE when one changed.
  BOOL TrackItems(CWnd* window, int x, int y);
  /// Overlaps cut off, empty items removed, sorted by left edge, touching items joined.
  void CleanUpItems();
  /// Appends a range as it is.
  void AddItem(const RECT& rect);
  /// The item whose drag runs, -1 when none.
  int GetDraggedItem() const { return m_draggedItem; }
  CTimeLineTrackItemArray& GetItems() { return m_items; }
  const CTimeLineTrackItemArray& GetItems() const { return m_items; }

 private:
  int m_draggedItem = -1;
  int m_width = 0;
  int m_height = 0;
  CTimeLineTrackItemArray m_items;
};

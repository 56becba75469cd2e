/*
 * Keeps the ruler size and the ranges of the timeline and enforces their layout. TrackItems hands
 * a click to each item's drag in turn, recording which item runs so Draw paints it again on top.
 * CleanUpItems then cuts overlaps with SubtractRect, drops emptied items, sorts the rest and
 * merges neighbours that touch.
 */
#include "CTimeLineTrack.h"

#include "CDC.h"

namespace {

constexpr int kTickStep = 10;
constexpr int kTickHeight = 10;

/// a without b, when b covers a whole side of a (reaches across it from top to bottom or
/// from left to right); else a as it is. A b that covers a entirely leaves nothing.
CRect SubtractRect(const CRect& a, const CRect& b) {
  CRect common;
  // Disjoint rectangles leave a unchanged.
  if (!common.IntersectRect(&a, &b)) return a;
  if (common == a) return CRect();
  CRect rest = a;
  // A b spanning a's full height trims a from the side b covers: a (0,0,100,10) with b
  // (60,0,150,10) becomes (0,0,60,10). A b that reaches no side of a leaves a whole.
  if (b.top <= a.top && b.bottom >= a.bottom) {
    if (b.left <= a.left)
      rest.left = b.right;
    else if (b.right >= a.right)
      rest.right = b.left;
  } else if (b.left <= a.left && b.right >= a.right) {
    if (b.top <= a.top)
      rest.top = b.bottom;
    else if (b.bottom >= a.bottom)
      rest.bottom = b.top;
  }
  return rest;
}

}  // namespace

void CTimeLineTrack::SetSize(int width, int height) {
  m_width = width;
  m_height = height;
}

void CTimeLineTrack::Draw(CDC* dc) const {
  // Ticks start at 10, not 0, and stop before the width: an 800-wide track gets ticks from 10 to
  // 790.
  for (int x = kTickStep; x < m_width; x += kTickStep) {
    dc->MoveTo(x, 0);
    dc->LineTo(x, kTickHeight);
  }
  for (int i = 0; i < m_items.GetSize(); ++i) m_items[i].Draw(dc);
  if (m_draggedItem >= 0 && m_draggedItem < m_items.GetSize()) m_items[m_draggedItem].Draw(dc);
}

BOOL CTimeLineTrack::TrackItems(CWnd* window, int x, int y) {
  for (int i = 0; i < m_items.GetSize(); ++i) {
    // Set before the call so Draw can paint this item on top while its drag loop runs; it is reset
    // once an item reports a change.
    m_draggedItem = i;
    if (m_items[i].TrackMouse(window, x, y)) {
      m_draggedItem = -1;
      return TRUE;
    }
  }
  return FALSE;
}

void CTimeLineTrack::CleanUpItems() {
  for (int i = 0; i < m_items.GetSize(); ++i)
    for (int j = 0; j < m_items.GetSize(); ++j)
      if (j != i) static_cast<CRect&>(m_items[i]) = SubtractRect(m_items[i], m_items[j]);
  // Removing from the back keeps the indices still to be visited valid.
  for (int i = m_items.GetSize() - 1; i >= 0; --i)
    if (m_items[i].IsRectEmpty()) m_items.RemoveAt(i);
  m_items.SortByLeft();
  for (int i = 1; i < m_items.GetSize();) {
    // Only exactly touching edges join, so a one-pixel gap keeps two items apart. i does not
    // advance after a join, so the grown item is checked against the next one.
    if (m_items[i].left == m_items[i - 1].right) {
      CRect joined;
      joined.UnionRect(&m_items[i - 1], &m_items[i]);
      static_cast<CRect&>(m_items[i - 1]) = joined;
      m_items.RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void CTimeLineTrack::AddItem(const RECT& rect) { m_items.Add(CTimeLineTrackItem(rect)); }

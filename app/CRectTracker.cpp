/*
 * Keeps a rectangle that the mouse moves or resizes, with eight handle squares that HandleRect
 * derives from it. Draw and HitTest both take their handles from HandleRect, so what is drawn is
 * exactly what can be grabbed. SetCursor turns the part that was hit into a sizing cursor.
 * BeginTrack records the part, the start point and the start rectangle; TrackTo rebuilds the
 * rectangle from these on each move; EndTrack stops tracking and reports whether anything changed.
 */
#include "CRectTracker.h"

#include "CBrush.h"
#include "CPen.h"
#include "CWnd.h"
#include "Cursors.h"

// With m_rect (10,10,110,60) and size 6, inside handles put hitTopLeft at (10,10,16,16) and
// hitBottomRight at (104,54,110,60). Outside handles move to (4,4,10,10) and (110,60,116,66).
// hitTop's x is 10+(100-6)/2 = 57, so it is centred.
CRect CRectTracker::HandleRect(int hit) const {
  CRect r = m_rect;
  r.NormalizeRect();
  const int s = m_nHandleSize;
  const bool inside = (m_nStyle & resizeOutside) == 0;
  const int left = inside ? r.left : r.left - s;
  const int right = inside ? r.right - s : r.right;
  const int top = inside ? r.top : r.top - s;
  const int bottom = inside ? r.bottom - s : r.bottom;
  const int midX = r.left + (r.Width() - s) / 2;
  const int midY = r.top + (r.Height() - s) / 2;
  int x = 0, y = 0;
  switch (hit) {
    case hitTopLeft:
      x = left;
      y = top;
      break;
    case hitTopRight:
      x = right;
      y = top;
      break;
    case hitBottomRight:
      x = right;
      y = bottom;
      break;
    case hitBottomLeft:
      x = left;
      y = bottom;
      break;
    case hitTop:
      x = midX;
      y = top;
      break;
    case hitRight:
      x = right;
      y = midY;
      break;
    case hitBottom:
      x = midX;
      y = bottom;
      break;
    case hitLeft:
      x = left;
      y = midY;
      break;
    default:
      // hitMiddle and hitNothing have no handle and get an empty rectangle.
      return CRect();
  }
  return CRect(x, y, x + s, y + s);
}

void CRectTracker::Draw(CDC* dc) const {
  CRect r = m_rect;
  r.NormalizeRect();
  if ((m_nStyle & (solidLine | dottedLine)) != 0) {
    CPen pen(m_nStyle & dottedLine ? PS_DOT : PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(r.left, r.top, r.right, r.bottom);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }
  // Handles are drawn only with a resize style, as filled black squares.
  if ((m_nStyle & (resizeInside | resizeOutside)) != 0)
    for (int hit = hitTopLeft; hit <= hitLeft; ++hit) {
      const CRect handle = HandleRect(hit);
      dc->FillSolidRect(&handle, RGB(0, 0, 0));
    }
}

int CRectTracker::HitTest(CPoint point) const {
  // Handles are tested before the body, so a press on an inside handle resizes instead of moving.
  // Outside handles are hit even though they lie off the rectangle.
  if ((m_nStyle & (resizeInside | resizeOutside)) != 0)
    for (int hit = hitTopLeft; hit <= hitLeft; ++hit)
      if (HandleRect(hit).PtInRect(point)) return hit;
  CRect r = m_rect;
  r.NormalizeRect();
  return r.PtInRect(point) ? hitMiddle : hitNothing;
}

BOOL CRectTracker::SetCursor(CWnd* window, UINT hitTest) const {
  // Only a mouse over the client area is handled; FALSE leaves the cursor to the caller.
  if (window == nullptr || hitTest != HTCLIENT) return FALSE;
  CPoint point;
  GetCursorPos(&point);
  window->ScreenToClient(&point);
  LPCSTR cursor = nullptr;
  switch (HitTest(point)) {
    case hitTopLeft:
    case hitBottomRight:
      cursor = IDC_SIZENWSE;
      break;
    case hitTopRight:
    case hitBottomLeft:
      cursor = IDC_SIZENESW;
      break;
    case hitTop:
    case hitBottom:
      cursor = IDC_SIZENS;
      break;
    case hitLeft:
    case hitRight:
      cursor = IDC_SIZEWE;
      break;
    case hitMiddle:
      cursor = IDC_SIZEALL;
      break;
    default:
      return FALSE;
  }
  ::SetCursor(LoadCursor(nullptr, cursor));
  return TRUE;
}

BOOL CRectTracker::BeginTrack(CPoint point) {
  m_hit = HitTest(point);
  if (m_hit == hitNothing) return FALSE;
  m_start = point;
  m_startRect = m_rect;
  return TRUE;
}

void CRectTracker::TrackTo(CPoint point) {
  if (m_hit == hitNothing) return;
  const int dx = point.x - m_start.x;
  const int dy = point.y - m_start.y;
  // Each move starts again from the start rectangle and the total offset, so the result depends
  // only on the press and the current point, not on the moves in between.
  CRect r = m_startRect;
  const bool left = m_hit == hitTopLeft || m_hit == hitBottomLeft || m_hit == hitLeft;
  const bool right = m_hit == hitTopRight || m_hit == hitBottomRight || m_hit == hitRight;
  const bool top = m_hit == hitTopLeft || m_hit == hitTopRight || m_hit == hitTop;
  const bool bottom = m_hit == hitBottomLeft || m_hit == hitBottomRight || m_hit == hitBottom;
  if (m_hit == hitMiddle) {
    r.OffsetRect(dx, dy);
  } else {
    if (left) r.left += dx;
    if (right) r.right += dx;
    if (top) r.top += dy;
    if (bottom) r.bottom += dy;
  }
  // Dragging an edge past its opposite flips the rectangle, and normalizing keeps left <= right:
  // dragging the left edge of (10,10,110,60) by 150 gives (110,10,160,60).
  r.NormalizeRect();
  m_rect = r;
}

BOOL CRectTracker::EndTrack() {
  if (m_hit == hitNothing) return FALSE;
  m_hit = hitNothing;
  // Returns FALSE for a press and release with no net change.
  return m_rect != m_startRect;
}

/*
 * Paints a two-part gradient behind the track and turns mouse input into range edits. A left click
 * goes first to the track's items, whose drag runs its own loop with messages routed through
 * WindowProc; the track is cleaned up if an item changed. A click on no item captures the mouse
 * and records the start point. Moves under capture update the drag point and repaint the preview,
 * and releasing adds the range to the track. Both points are logical, with the scroll position
 * added, and (0, 0) means unset.
 */
#include "CTimeLineScrollView.h"

#include "CClientDC.h"
#include "CPaintDC.h"
#include "ControlMessages.h"

namespace {
constexpr int kInitialWidth = 800;
constexpr int kInitialHeight = 64;
}  // namespace

BEGIN_MESSAGE_MAP(CTimeLineScrollView, CScrollView)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CTimeLineScrollView::CTimeLineScrollView()
    : m_upperShade(kEdgeColour, 0xFFFFFF), m_lowerShade(0xFFFFFF, kEdgeColour) {}

LRESULT CTimeLineScrollView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // While an item's drag runs, the messages it consumes never reach the scroll view's handlers.
  if (CTimeLineTrackItem::FilterDragMessage(this, message, wParam, lParam)) return 0;
  return CScrollView::WindowProc(message, wParam, lParam);
}

int CTimeLineScrollView::OnCreate(LPCREATESTRUCT cs) {
  if (CScrollView::OnCreate(cs) == -1) return -1;
  // When no scroll size has been set yet, the starting size is applied here.
  if (GetTotalSize() == CSize(0, 0)) OnInitialUpdate();
  return 0;
}

void CTimeLineScrollView::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, CSize(kInitialWidth, kInitialHeight));
  m_track.SetSize(kInitialWidth, kInitialHeight);
}

CPoint CTimeLineScrollView::ClientToLogical(CPoint point) const {
  const CPoint scroll = GetScrollPosition();
  // Scrolled 200 to the right, a click at client x 50 is logical x 250.
  return CPoint(point.x + scroll.x, point.y + scroll.y);
}

BOOL CTimeLineScrollView::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  // The height splits into two equal halves: with a height of 65, half is 32 and the halves cover
  // 64 rows.
  const int half = client.Height() / 2;
  m_upperShade.Paint(dc, client.left, client.top, client.right, client.top + half);
  m_lowerShade.Paint(dc, client.left, client.top + half, client.right, client.top + 2 * half);
  // An odd height leaves one row under the two halves: it takes the lower edge's colour
  // rather than whatever was there.
  if (client.Height() % 2 != 0)
    dc->FillSolidRect(client.left, client.top + 2 * half, client.Width(), 1, kEdgeColour);
  return TRUE;
}

void CTimeLineScrollView::OnDraw(CDC* dc) {
  m_track.Draw(dc);
  // The preview shows only once both points are set, that is, not (0, 0).
  if (m_startPoint != CPoint(0, 0) && m_dragPoint != CPoint(0, 0)) {
    CRect client;
    GetClientRect(&client);
    // The preview stops at kPreviewBottom, while the range that is finally added reaches
    // kRangeBottom.
    CRect range(m_startPoint.x, client.top + kRangeTop, m_dragPoint.x, client.top + kPreviewBottom);
    range.NormalizeRect();
    dc->FillSolidRect(&range, kRangeColour);
  }
}

void CTimeLineScrollView::OnLButtonDown(UINT flags, CPoint point) {
  // Escape reaches an item's drag through the focus.
  SetFocus();
  const CPoint logical = ClientToLogical(point);
  // TrackItems returns only after an item's drag loop ends; the cleanup runs only when an item
  // changed.
  if (m_track.TrackItems(this, logical.x, logical.y)) {
    m_track.CleanUpItems();
  } else {
    bool onItem = false;
    // A click on an item that did not change it starts no new range, so ranges are drawn only over
    // free track.
    for (int i = 0; i < m_track.GetItems().GetSize(); ++i) onItem = onItem || m_track.GetItems()[i].PtInRect(logical);
    if (!onItem) {
      m_startPoint = logical;
      SetCapture();
    }
  }
  CScrollView::OnLButtonDown(flags, point);
}

void CTimeLineScrollView::OnMouseMove(UINT flags, CPoint point) {
  // Moves count only while the mouse is captured, between a button down on free track and its
  // release.
  if (CWnd::GetCapture() != nullptr) {
    m_dragPoint = ClientToLogical(point);
    Invalidate();
  }
  CScrollView::OnMouseMove(flags, point);
}

void CTimeLineScrollView::OnLButtonUp(UINT flags, CPoint point) {
  if (CWnd::GetCapture() != nullptr) {
    ReleaseCapture();
    // A click that drew no width adds no range: an empty item could be neither seen nor
    // grabbed.
    if (m_startPoint != CPoint(0, 0) && m_dragPoint != CPoint(0, 0) && m_startPoint.x != m_dragPoint.x) {
      CRect client;
      GetClientRect(&client);
      // The vertical span is fixed and only x comes from the drag; normalizing makes a leftward
      // drag work the same way.
      CRect range(m_startPoint.x, client.top + kRangeTop, m_dragPoint.x, client.top + kRangeBottom);
      range.NormalizeRect();
      // AddItem appends without cleanup, so a new range can overlap others until an item drag next
      // cleans the track.
      m_track.AddItem(range);
    }
    // Resetting both points to (0, 0) tells OnDraw that no range is in progress.
    m_startPoint = CPoint(0, 0);
    m_dragPoint = CPoint(0, 0);
    Invalidate();
  }
  CScrollView::OnLButtonUp(flags, point);
}

BOOL CTimeLineScrollView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  if (window == this) {
    CPoint cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const CPoint logical = ClientToLogical(cursor);
    const CTimeLineTrackItemArray& items = m_track.GetItems();
    // The first item under the cursor sets the cursor; with no item there, the scroll view's
    // handler decides.
    for (int i = 0; i < items.GetSize(); ++i)
      if (items[i].SetCursor(this, hitTest, logical.x, logical.y)) return TRUE;
  }
  return CScrollView::OnSetCursor(window, hitTest, message);
}

void CTimeLineScrollView::InvalidateWhenScrolling() {
  CRect client;
  GetClientRect(&client);
  const CSize total = GetTotalSize();
  // When the content is at least as large as the client area in either direction, the view can
  // scroll. The whole client area is then repainted, so the gradient is drawn again rather than
  // shifted.
  if (total.cx >= client.Width() || total.cy >= client.Height()) Invalidate();
}

void CTimeLineScrollView::OnHScroll(UINT code, UINT position, CWnd* scrollBar) {
  InvalidateWhenScrolling();
  CScrollView::OnHScroll(code, position, scrollBar);
}

void CTimeLineScrollView::OnVScroll(UINT code, UINT position, CWnd* scrollBar) {
  InvalidateWhenScrolling();
  CScrollView::OnVScroll(code, position, scrollBar);
}

BOOL CTimeLineScrollView::OnMouseWheel(UINT flags, short delta, CPoint point) {
  InvalidateWhenScrolling();
  return CScrollView::OnMouseWheel(flags, delta, point);
}

#include "CTimeLineScrollView.h"

#include <algorithm>

#include "CClientDC.h"
#include "CPaintDC.h"
#include "ControlMessages.h"

namespace {
constexpr int kInitialWidth = 800;
constexpr int kInitialHeight = 64;
constexpr int kWheelDelta = 120;
}  // namespace

BEGIN_MESSAGE_MAP(CTimeLineScrollView, CWnd)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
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
  if (CTimeLineTrackItem::FilterDragMessage(this, message, wParam, lParam)) return 0;
  return CWnd::WindowProc(message, wParam, lParam);
}

int CTimeLineScrollView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (m_totalSize.cx == 0 && m_totalSize.cy == 0) OnInitialUpdate();
  return 0;
}

void CTimeLineScrollView::OnInitialUpdate() {
  SetScrollSizes(CSize(kInitialWidth, kInitialHeight));
  m_track.SetSize(kInitialWidth, kInitialHeight);
}

void CTimeLineScrollView::SetScrollSizes(CSize total) {
  m_totalSize = total;
  ScrollToPosition(m_scroll);
}

void CTimeLineScrollView::ScrollToPosition(CPoint position) {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  const int maxX = std::max(0, m_totalSize.cx - client.Width());
  const int maxY = std::max(0, m_totalSize.cy - client.Height());
  const CPoint clamped(std::clamp(static_cast<int>(position.x), 0, maxX),
                       std::clamp(static_cast<int>(position.y), 0, maxY));
  if (clamped == m_scroll) return;
  m_scroll = clamped;
  if (m_hWnd) Invalidate();
}

CPoint CTimeLineScrollView::ClientToLogical(CPoint point) const {
  return CPoint(point.x + m_scroll.x, point.y + m_scroll.y);
}

void CTimeLineScrollView::OnPrepareDC(CDC* dc) { dc->SetViewportOrg(-m_scroll.x, -m_scroll.y); }

BOOL CTimeLineScrollView::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  const int half = client.Height() / 2;
  m_upperShade.Paint(dc, client.left, client.top, client.right, client.top + half);
  m_lowerShade.Paint(dc, client.left, client.top + half, client.right, client.top + 2 * half);
  // An odd height leaves one row under the two halves: it takes the lower edge's colour
  // rather than whatever was there.
  if (client.Height() % 2 != 0)
    dc->FillSolidRect(client.left, client.top + 2 * half, client.Width(), 1, kEdgeColour);
  return TRUE;
}

void CTimeLineScrollView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CTimeLineScrollView::OnDraw(CDC* dc) {
  m_track.Draw(dc);
  if (m_startPoint != CPoint(0, 0) && m_dragPoint != CPoint(0, 0)) {
    CRect client;
    GetClientRect(&client);
    CRect range(m_startPoint.x, client.top + kRangeTop, m_dragPoint.x, client.top + kPreviewBottom);
    range.NormalizeRect();
    dc->FillSolidRect(&range, kRangeColour);
  }
}

void CTimeLineScrollView::OnLButtonDown(UINT flags, CPoint point) {
  // Escape reaches an item's drag through the focus.
  SetFocus();
  const CPoint logical = ClientToLogical(point);
  if (m_track.TrackItems(this, logical.x, logical.y)) {
    m_track.CleanUpItems();
  } else {
    bool onItem = false;
    for (int i = 0; i < m_track.GetItems().GetSize(); ++i) onItem = onItem || m_track.GetItems()[i].PtInRect(logical);
    if (!onItem) {
      m_startPoint = logical;
      SetCapture();
    }
  }
  CWnd::OnLButtonDown(flags, point);
}

void CTimeLineScrollView::OnMouseMove(UINT flags, CPoint point) {
  if (CWnd::GetCapture() != nullptr) {
    m_dragPoint = ClientToLogical(point);
    Invalidate();
  }
  CWnd::OnMouseMove(flags, point);
}

void CTimeLineScrollView::OnLButtonUp(UINT flags, CPoint point) {
  if (CWnd::GetCapture() != nullptr) {
    ReleaseCapture();
    // A click that drew no width adds no range: an empty item could be neither seen nor
    // grabbed.
    if (m_startPoint != CPoint(0, 0) && m_dragPoint != CPoint(0, 0) && m_startPoint.x != m_dragPoint.x) {
      CRect client;
      GetClientRect(&client);
      CRect range(m_startPoint.x, client.top + kRangeTop, m_dragPoint.x, client.top + kRangeBottom);
      range.NormalizeRect();
      m_track.AddItem(range);
    }
    m_startPoint = CPoint(0, 0);
    m_dragPoint = CPoint(0, 0);
    Invalidate();
  }
  CWnd::OnLButtonUp(flags, point);
}

BOOL CTimeLineScrollView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  if (window == this) {
    CPoint cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const CPoint logical = ClientToLogical(cursor);
    const CTimeLineTrackItemArray& items = m_track.GetItems();
    for (int i = 0; i < items.GetSize(); ++i)
      if (items[i].SetCursor(this, hitTest, logical.x, logical.y)) return TRUE;
  }
  return CWnd::OnSetCursor(window, hitTest, message);
}

void CTimeLineScrollView::InvalidateWhenScrolling() {
  CRect client;
  GetClientRect(&client);
  if (m_totalSize.cx >= client.Width() || m_totalSize.cy >= client.Height()) Invalidate();
}

void CTimeLineScrollView::OnHScroll(UINT code, UINT position, CWnd* scrollBar) {
  InvalidateWhenScrolling();
  CRect client;
  GetClientRect(&client);
  // The framework's steps: a page is a tenth of the area, a line a tenth of a page.
  const int page = std::max(1, m_totalSize.cx / 10);
  const int line = std::max(1, page / 10);
  CPoint to = m_scroll;
  switch (code) {
    case SB_LINELEFT: to.x -= line; break;
    case SB_LINERIGHT: to.x += line; break;
    case SB_PAGEUP: to.x -= page; break;
    case SB_PAGEDOWN: to.x += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: to.x = static_cast<int>(position); break;
    case SB_TOP: to.x = 0; break;
    case SB_BOTTOM: to.x = m_totalSize.cx; break;
    default: break;
  }
  ScrollToPosition(to);
  CWnd::OnHScroll(code, position, scrollBar);
}

void CTimeLineScrollView::OnVScroll(UINT code, UINT position, CWnd* scrollBar) {
  InvalidateWhenScrolling();
  CWnd::OnVScroll(code, position, scrollBar);
}

BOOL CTimeLineScrollView::OnMouseWheel(UINT flags, short delta, CPoint point) {
  InvalidateWhenScrolling();
  // The track only scrolls sideways: the wheel moves it a line per notch.
  const int line = std::max(1, m_totalSize.cx / 100);
  ScrollToPosition(CPoint(m_scroll.x - delta / kWheelDelta * line, m_scroll.y));
  (void)flags;
  (void)point;
  return TRUE;
}

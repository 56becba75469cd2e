#include "CTimeLineTrackItem.h"

#include "CDC.h"
#include "CScrollView.h"
#include "CWnd.h"
#include "Cursors.h"

namespace {

constexpr int kGrabInset = 4;
constexpr int kGrabWidth = 2;

/// What a drag moves.
enum class DragMode { kLeftEdge, kRightEdge, kMove };

/// The drag that runs on the window thread, while its loop runs.
struct Drag {
  CTimeLineTrackItem* item;
  CWnd* window;
  DragMode mode;
  int lastX;
};
thread_local Drag* t_drag = nullptr;

void RaisedRect(CDC* dc, const CRect& rect) {
  dc->Draw3dRect(&rect, CTimeLineTrackItem::kLightColour, CTimeLineTrackItem::kShadowColour);
}

}  // namespace

void CTimeLineTrackItem::Draw(CDC* dc) const {
  CRect rect = *this;
  dc->FillSolidRect(&rect, kFillColour);
  dc->Draw3dRect(&rect, 0x000000, 0x000000);
  rect.DeflateRect(1, 1);
  RaisedRect(dc, rect);
  rect.DeflateRect(kGrabInset, kGrabInset);
  const CRect bars[] = {CRect(rect.left, rect.top, rect.left + kGrabWidth, rect.bottom),
                        CRect(rect.right - kGrabWidth, rect.top, rect.right, rect.bottom)};
  for (const CRect& bar : bars) {
    CRect inside;
    // Only a bar wholly inside the item: a narrow item shows none.
    if (!bar.IsRectEmpty() && inside.IntersectRect(&bar, this) && inside == bar) RaisedRect(dc, bar);
  }
}

BOOL CTimeLineTrackItem::SetCursor(CWnd* window, UINT hitTest, int x, int y) const {
  (void)window;
  if (hitTest != HTCLIENT || !PtInRect(CPoint(x, y))) return FALSE;
  const bool edge = x < left + kEdgeWidth || x > right - kEdgeWidth;
  ::SetCursor(LoadCursor(nullptr, edge ? IDC_SIZEWE : IDC_HAND));
  return TRUE;
}

BOOL CTimeLineTrackItem::TrackMouse(CWnd* window, int x, int y) {
  if (!window || !window->m_hWnd || t_drag != nullptr || !PtInRect(CPoint(x, y))) return FALSE;
  CWnd* capture = CWnd::GetCapture();
  if (capture != nullptr && capture != window) return FALSE;
  Drag drag{this, window,
            x < left + kEdgeWidth    ? DragMode::kLeftEdge
            : x > right - kEdgeWidth ? DragMode::kRightEdge
                                     : DragMode::kMove,
            x};
  const CRect start = *this;
  window->SetCapture();
  window->UpdateWindow();
  t_drag = &drag;
  // The window's own messages come to FilterDragMessage until the loop ends; the others are
  // delivered as usual.
  window->RunModalLoop(MLF_NOKICKIDLE);
  t_drag = nullptr;
  if (CWnd::GetCapture() == window) ReleaseCapture();
  return *this != start ? TRUE : FALSE;
}

bool CTimeLineTrackItem::IsDragging() { return t_drag != nullptr; }

BOOL CTimeLineTrackItem::FilterDragMessage(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam) {
  Drag* drag = t_drag;
  if (drag == nullptr || drag->window != window) return FALSE;
  switch (message) {
    case WM_CAPTURECHANGED:
      window->EndModalLoop(0);
      return FALSE;
    case WM_KEYDOWN:
      // Escape keeps the range where the drag got it to; other keys are dropped.
      if (wParam == VK_ESCAPE) window->EndModalLoop(0);
      return TRUE;
    case WM_KEYUP:
    case WM_CHAR:
      return TRUE;
    case WM_RBUTTONDOWN:
      window->EndModalLoop(0);
      return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      // A scroll view's items lie in logical coordinates: the scroll position is added.
      if (auto* view = dynamic_cast<CScrollView*>(window)) point += view->GetScrollPosition();
      CTimeLineTrackItem& item = *drag->item;
      switch (drag->mode) {
        case DragMode::kLeftEdge:
          item.left = point.x;
          break;
        case DragMode::kRightEdge:
          item.right = point.x;
          break;
        case DragMode::kMove:
          item.OffsetRect(point.x - drag->lastX, 0);
          break;
      }
      drag->lastX = point.x;
      window->Invalidate();
      if (message == WM_LBUTTONUP) {
        if (item.right < item.left) std::swap(item.left, item.right);
        window->EndModalLoop(0);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

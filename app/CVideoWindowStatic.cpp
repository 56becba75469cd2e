/*
 * Shows a target rectangle over a grey field, edited through a CRectTracker. It is dragged with
 * the left button, moved or sized by arrow keys, reset to the whole client by a double click and
 * fitted to the client's aspect on request. Committed changes go through Changed, which clips the
 * rectangle to the client, repaints and sends WM_TARGET_RECT_CHANGED to the parent; a live drag
 * only repaints.
 */
#include "CVideoWindowStatic.h"

#include <cmath>

#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "ControlMessages.h"
#include "VirtualKeys.h"

namespace {
constexpr COLORREF kFieldColour = 0xB4B4B4;
constexpr COLORREF kWindowColour = 0xC8C8C8;
constexpr UINT kTrackerStyle = CRectTracker::dottedLine | CRectTracker::resizeInside;

int RoundHalfUp(double value) {
  return static_cast<int>(std::floor(value + 0.5));
}
}  // namespace

BEGIN_MESSAGE_MAP(CVideoWindowStatic, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_SETCURSOR()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CRect CVideoWindowStatic::ClipToClient(const CRect& rect, const CRect& client) {
  // NormalizeRect comes first so a rectangle dragged up or left still intersects. If nothing of it
  // lies inside, the whole client is returned; (-10,5,50,40) in a 100 by 80 client becomes
  // (0,5,50,40).
  CRect ordered = rect;
  ordered.NormalizeRect();
  CRect clipped;
  if (!clipped.IntersectRect(&ordered, &client)) return client;
  return clipped;
}

CRect CVideoWindowStatic::FitAspect(const CRect& rect, int frameWidth, int frameHeight) {
  const CRect frame(0, 0, frameWidth, frameHeight);
  if (rect.IsRectEmpty()) return frame;  // no aspect of its own (and no division by 0)
  if (frameWidth <= 0 || frameHeight <= 0) return rect;
  // f is the frame's width-to-height ratio and g the rectangle's. The side that is too long is
  // trimmed equally at both ends, with the odd pixel taken from the top or left. A 200 by 100 rect
  // in a 400 by 300 frame has g 2 against f 1.33, so the width loses 200 - 133 = 67 pixels: left
  // 34, right 167.
  const double f = static_cast<double>(frameWidth) / frameHeight;
  const double g = static_cast<double>(rect.Width()) / rect.Height();
  CRect fitted = rect;
  if (f > g) {
    const int m = rect.Height() - RoundHalfUp(rect.Height() * g / f);
    if (m % 2 != 0) fitted.top += 1;
    fitted.top += m / 2;
    fitted.bottom -= m / 2;
  } else if (f < g) {
    const int m = rect.Width() - RoundHalfUp(rect.Width() * f / g);
    if (m % 2 != 0) fitted.left += 1;
    fitted.left += m / 2;
    fitted.right -= m / 2;
  }
  return fitted;
}

int CVideoWindowStatic::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  // The tracker starts out covering the whole client.
  m_Tracker = CRectTracker(&client, kTrackerStyle);
  return 0;
}

void CVideoWindowStatic::NotifyParent() {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_TARGET_RECT_CHANGED, 0, 0);
}

void CVideoWindowStatic::Changed() {
  CRect client;
  GetClientRect(&client);
  m_Tracker.m_rect = ClipToClient(m_Tracker.m_rect, client);
  Invalidate();
  NotifyParent();
}

void CVideoWindowStatic::SetTargetRect(const CRect& rect) {
  m_Tracker.m_rect = rect;
  Changed();
}

// Fits to the client's own ratio and, unlike Changed, does not clip.
void CVideoWindowStatic::FitToAspectRatio() {
  CRect client;
  GetClientRect(&client);
  m_Tracker.m_rect = FitAspect(m_Tracker.m_rect, client.Width(), client.Height());
  Invalidate();
  NotifyParent();
}

// Painting covers the whole client, so background erasing is skipped.
BOOL CVideoWindowStatic::OnEraseBkgnd(CDC* /*dc*/) {
  return TRUE;
}

void CVideoWindowStatic::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  // Draws through a memory DC over the client: the field first, then the normalized target, then
  // the tracker on top.
  CQXMemDC dc(&paint, client);
  dc.FillSolidRect(&client, kFieldColour);
  CRect target = m_Tracker.m_rect;
  target.NormalizeRect();
  dc.FillSolidRect(&target, kWindowColour);
  m_Tracker.Draw(&dc);
}

void CVideoWindowStatic::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  // Capture is taken only when the tracker starts a drag, so moves and the release outside the
  // window still arrive here.
  if (m_Tracker.BeginTrack(point)) SetCapture();
  CWnd::OnLButtonDown(flags, point);
}

void CVideoWindowStatic::OnMouseMove(UINT flags, CPoint point) {
  if (m_Tracker.IsTracking()) {
    m_Tracker.TrackTo(point);
    Invalidate();
  }
  CWnd::OnMouseMove(flags, point);
}

void CVideoWindowStatic::OnLButtonUp(UINT flags, CPoint point) {
  if (m_Tracker.IsTracking()) {
    m_Tracker.TrackTo(point);
    ReleaseCapture();
    // The parent hears of a drag only when EndTrack reports a change.
    if (m_Tracker.EndTrack()) Changed();
  }
  CWnd::OnLButtonUp(flags, point);
}

void CVideoWindowStatic::OnLButtonDblClk(UINT flags, CPoint point) {
  // Resets the target to the whole client, which needs no clipping.
  GetClientRect(&m_Tracker.m_rect);
  Invalidate();
  NotifyParent();
  CWnd::OnLButtonDblClk(flags, point);
}

BOOL CVideoWindowStatic::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  // The tracker's cursor is used only for this window's own messages; otherwise default handling.
  if (window == this && m_Tracker.SetCursor(this, hitTest)) return TRUE;
  return CWnd::OnSetCursor(window, hitTest, message);
}

// Asks the dialog to pass arrow keys here instead of using them to move focus.
UINT CVideoWindowStatic::OnGetDlgCode() {
  return DLGC_WANTARROWS;
}

void CVideoWindowStatic::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/) {
  CRect& r = m_Tracker.m_rect;
  // With Shift held (high bit of GetKeyState), only the right or bottom edge moves by one pixel;
  // otherwise the rectangle moves one pixel. Each step goes through Changed, so the result is
  // clipped to the client.
  const bool resize = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (key) {
    case VK_LEFT:
      resize ? void(r.right -= 1) : r.OffsetRect(-1, 0);
      break;
    case VK_RIGHT:
      resize ? void(r.right += 1) : r.OffsetRect(1, 0);
      break;
    case VK_UP:
      resize ? void(r.bottom -= 1) : r.OffsetRect(0, -1);
      break;
    case VK_DOWN:
      resize ? void(r.bottom += 1) : r.OffsetRect(0, 1);
      break;
    default:
      return;  // other keys are not the field's
  }
  Changed();
}

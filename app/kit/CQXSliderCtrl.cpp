/*
 * Implements a self-drawn horizontal slider whose state is an offset from the range minimum, kept
 * between 0 and the span. Clicks and drags turn the x position into an offset through
 * SliderGeometry, and keys step it. Each change the user makes goes through Changed, which sends
 * WM_SLIDER_CHANGED to the parent and redraws. OnPaint draws everything from the current offset
 * and records the thumb centre. SetRange and SetPos change the offset without telling the parent.
 */
#include "CQXSliderCtrl.h"

#include <stdio.h>

#include <algorithm>

#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "SliderGeometry.h"
#include "SystemMetrics.h"

namespace {
// COLORREF values hold red in the lowest byte.
constexpr COLORREF kFace = 0x9CCE9C;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kThumb = 0x00AAF0;
constexpr COLORREF kThumbLight = 0x00EBFF;
constexpr COLORREF kThumbDark = 0x0180C6;
constexpr UINT kWantAllKeys = 0x0004;  // DLGC_WANTALLKEYS
// Offset change for Page Up and Page Down.
constexpr long kPageStep = 10;
}  // namespace

BEGIN_MESSAGE_MAP(CQXSliderCtrl, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_NCHITTEST()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

BOOL CQXSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, "", style | WS_CHILD, rect, parent, id);
}

void CQXSliderCtrl::SetRange(int minimum, int maximum) {
  m_Minimum = minimum;
  m_Maximum = maximum;
  // The span is at least 1, so minimum 5 and maximum 5 still allow offsets 0 and 1.
  m_Span = std::max(m_Maximum - m_Minimum, 1L);
  // GetPos must stay within the range a caller just set.
  m_Offset = std::clamp(m_Offset, 0L, m_Span);
}

void CQXSliderCtrl::SetPos(int position) {
  const long offset = static_cast<long>(position) - m_Minimum;
  // An unchanged offset skips the repaint. Otherwise the offset is clamped: with range 0..100,
  // SetPos(150) gives offset 100.
  if (offset == m_Offset) return;
  m_Offset = std::clamp(offset, 0L, m_Span);
  Repaint();
}

int CQXSliderCtrl::GetPos() const { return static_cast<int>(m_Minimum + m_Offset); }

void CQXSliderCtrl::Repaint() {
  // Before Create there is no window, so setters may be called early without redrawing.
  if (m_hWnd != nullptr) RedrawWindow();
}

void CQXSliderCtrl::Changed() {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_SLIDER_CHANGED, 0, 0);
  Repaint();
}

// The geometry is computed from the current client size on each call, so a resized control maps
// points to its new layout.
bool CQXSliderCtrl::TrackTo(CPoint point) {
  CRect client;
  GetClientRect(&client);
  const SliderGeometry g = SliderGeometry::Of(client, m_ValueBox, m_ValueBoxWidth);
  const long offset = g.OffsetAt(point.x, m_Span, m_Offset);
  if (offset == m_Offset) return false;
  m_Offset = offset;
  return true;
}

// Erasing is suppressed because OnPaint fills the whole client area itself.
BOOL CQXSliderCtrl::OnEraseBkgnd(CDC* /*dc*/) { return TRUE; }

void CQXSliderCtrl::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CQXMemDC dc(&paint, client);
  CFont* oldFont = dc.SelectObject(&m_Font);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  dc.FillSolidRect(&client, kFace);
  if (IsWindowEnabled()) {
    const SliderGeometry g = SliderGeometry::Of(client, m_ValueBox, m_ValueBoxWidth);
    CRect track = g.track;
    // The track is filled black; its 3D border is then drawn one pixel outside it.
    dc.FillSolidRect(&track, 0);
    track.InflateRect(1, 1);
    dc.Draw3dRect(&track, shadow, kWhite);
    dc.Draw3dRect(&g.body, shadow, kWhite);
    if (m_ValueBox) {
      dc.Draw3dRect(&g.valueBox, kWhite, shadow);
      CRect inside = g.valueBox;
      inside.DeflateRect(1, 1);
      std::string text = m_ValueBoxText;
      if (text.empty()) {
        char number[32];
        // Without custom text the box shows the offset, not GetPos: with range 10..20 at position
        // 15 it shows 5.
        snprintf(number, sizeof number, "%ld", m_Offset);
        text = number;
      }
      dc.SetBkMode(TRANSPARENT);
      dc.DrawText(text, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.Draw3dRect(&client, shadow, kWhite);
    // A disabled control skips this, so GetThumbX keeps the value from the last enabled paint.
    m_ThumbX = g.ThumbCentre(m_Offset, m_Span);
    const CRect thumb = g.Thumb(m_Offset, m_Span);
    dc.FillSolidRect(&thumb, kThumb);
    // The thumb is split into bands of a third of its height, rounded up, each with its own 3D
    // edge; a 10-pixel thumb gives bands of 4, 4 and 2.
    const int band = (thumb.Height() + 2) / 3;
    for (int top = thumb.top; top < thumb.bottom; top += band) {
      const CRect part(thumb.left, top, thumb.right, std::min(top + band, static_cast<int>(thumb.bottom)));
      dc.Draw3dRect(&part, kThumbLight, kThumbDark);
    }
  } else {
    dc.Draw3dRect(&client, shadow, kWhite);
  }
  dc.SelectObject(oldFont);
}

void CQXSliderCtrl::OnLButtonDown(UINT flags, CPoint point) {
  // Focus lets key steps reach the control; capture keeps a drag tracking outside the window until
  // the button is released.
  CWnd::OnLButtonDown(flags, point);
  SetFocus();
  SetCapture();
  if (TrackTo(point)) Changed();
}

void CQXSliderCtrl::OnMouseMove(UINT flags, CPoint point) {
  // Only a drag with the left button alone tracks; holding Shift or another button as well makes
  // flags differ from MK_LBUTTON.
  if (flags == MK_LBUTTON && TrackTo(point)) Changed();
  CWnd::OnMouseMove(flags, point);
}

void CQXSliderCtrl::OnLButtonUp(UINT flags, CPoint point) {
  // Ends the capture taken in OnLButtonDown.
  ReleaseCapture();
  CWnd::OnLButtonUp(flags, point);
}

// The whole window counts as client area, so clicks anywhere in it reach the mouse handlers.
LRESULT CQXSliderCtrl::OnNcHitTest(CPoint /*point*/) { return HTCLIENT; }

void CQXSliderCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  CWnd::OnKeyDown(key, repeat, flags);
  // The change is found by comparing with the offset before the key, so Home and End, whose SetPos
  // repaints but sends nothing, still notify the parent here.
  const long before = m_Offset;
  long step = 0;
  switch (key) {
    // Page Up and Right/Up raise the offset; Page Down and Left/Down lower it.
    case VK_PRIOR: step = kPageStep; break;
    case VK_NEXT: step = -kPageStep; break;
    case VK_RIGHT:
    case VK_UP: step = 1; break;
    case VK_LEFT:
    case VK_DOWN: step = -1; break;
    case VK_HOME: SetPos(GetRangeMin()); break;
    case VK_END: SetPos(GetRangeMax()); break;
    default: break;
  }
  // Clamped to 0..span: Page Down at offset 4 gives 0.
  if (step != 0) m_Offset = std::clamp(m_Offset + step, 0L, m_Span);
  if (m_Offset != before) Changed();
}

// Asks the dialog manager to pass every key, arrows included, to OnKeyDown.
UINT CQXSliderCtrl::OnGetDlgCode() { return kWantAllKeys; }

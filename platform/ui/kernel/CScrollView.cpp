/*
 * Keeps a scroll position for a text-mapped view and mirrors it in toolkit scroll bars laid over
 * the window's widget. SetScrollSizes, OnSize and a moving ScrollToPosition all end in UpdateBars.
 * UpdateBars clamps the position, sets WS_HSCROLL and WS_VSCROLL, and creates, places and loads
 * each bar that is needed. A user's action on a bar is sent back as WM_HSCROLL or WM_VSCROLL,
 * where ScrolledTo turns the code into a new position. The bar is then moved quietly to wherever
 * that left the position. OnPaint shifts the viewport origin by the position before OnDraw.
 */
#include "CScrollView.h"

#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "CPaintDC.h"
#include "ControlMessages.h"
#include "GdiTypes.h"
#include "SystemMetrics.h"
#include "WindowWidget.h"

namespace {
// One wheel notch of 120 is turned into kWheelLines line steps.
constexpr int kWheelDelta = 120;
constexpr int kWheelLines = 3;

/// The scroll code a user's action on a bar stands for.
UINT CodeOfAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return SB_LINELEFT;
    case QAbstractSlider::SliderSingleStepAdd:
      return SB_LINERIGHT;
    case QAbstractSlider::SliderPageStepSub:
      return SB_PAGELEFT;
    case QAbstractSlider::SliderPageStepAdd:
      return SB_PAGERIGHT;
    case QAbstractSlider::SliderToMinimum:
      return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
      return SB_BOTTOM;
    default:
      // Every other action, such as dragging the thumb, is reported as SB_THUMBTRACK together with
      // the slider's position.
      return SB_THUMBTRACK;
  }
}

/// Moves the bar's thumb to where the window's handler put the position, quietly: the move
/// must not come back as another scroll message.
void ShowPosition(QScrollBar* bar, int position) {
  // The blocker silences the bar's signals until it goes out of scope.
  const QSignalBlocker quiet(bar);
  bar->setSliderPosition(position);
}
}  // namespace

/// The toolkit's scroll bars over the window's widget; made when first needed.
struct CScrollView::Bars {
  // QPointer turns null if a bar is destroyed elsewhere, so UpdateBars makes a new one and the
  // destructor deletes nothing for it.
  QPointer<QScrollBar> bar[2];
};

// A zero step on either axis tells SetScrollSizes to derive that step from the total.
const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CScrollView::CScrollView() : m_bars(std::make_unique<Bars>()) {}

CScrollView::~CScrollView() {
  // The bars call back into this object: they go with it, even while the window stays.
  for (QPointer<QScrollBar>& bar : m_bars->bar) delete bar.data();
}

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
  if (mapMode != MM_TEXT) return;
  m_mapMode = mapMode;
  // A negative total becomes 0, so nothing scrolls on that side.
  m_total = CSize(std::max(0, static_cast<int>(total.cx)), std::max(0, static_cast<int>(total.cy)));
  m_page = page;
  if (m_page.cx == 0) m_page.cx = m_total.cx / 10;
  if (m_page.cy == 0) m_page.cy = m_total.cy / 10;
  m_line = line;
  if (m_line.cx == 0) m_line.cx = m_page.cx / 10;
  if (m_line.cy == 0) m_line.cy = m_page.cy / 10;
  // A step of nothing would leave the arrows without effect.
  m_page.cx = std::max(1, static_cast<int>(m_page.cx));
  m_page.cy = std::max(1, static_cast<int>(m_page.cy));
  m_line.cx = std::max(1, static_cast<int>(m_line.cx));
  m_line.cy = std::max(1, static_cast<int>(m_line.cy));
  UpdateBars();
  if (m_hWnd) Invalidate();
}

CSize CScrollView::ClientSize() const {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  return CSize(client.Width(), client.Height());
}

int CScrollView::GetScrollLimit(int bar) const {
  const CSize client = ClientSize();
  // Example: total height 1000, client height 300 gives 700; a client taller than the total gives
  // 0.
  return bar == SB_VERT ? std::max(0, m_total.cy - client.cy) : std::max(0, m_total.cx - client.cx);
}

void CScrollView::ScrollToPosition(POINT position) {
  const CPoint clamped(std::clamp(static_cast<int>(position.x), 0, GetScrollLimit(SB_HORZ)),
                       std::clamp(static_cast<int>(position.y), 0, GetScrollLimit(SB_VERT)));
  // An unchanged position skips both the bar update and the repaint.
  if (clamped == m_position) return;
  m_position = clamped;
  UpdateBars();
  if (m_hWnd) Invalidate();
}

int CScrollView::GetScrollPos(int bar) const {
  return bar == SB_VERT ? m_position.y : m_position.x;
}

int CScrollView::SetScrollPos(int bar, int position, BOOL redraw) {
  const int before = GetScrollPos(bar);
  ScrollToPosition(bar == SB_VERT ? CPoint(m_position.x, position) : CPoint(position, m_position.y));
  (void)redraw;
  return before;
}

void CScrollView::GetScrollRange(int bar, int* minPos, int* maxPos) const {
  const int total = bar == SB_VERT ? m_total.cy : m_total.cx;
  if (minPos) *minPos = 0;
  // Example: total 1000 gives 0..999, and total 0 gives 0..0; the bars themselves use
  // GetScrollLimit instead.
  if (maxPos) *maxPos = std::max(0, total - 1);
}

void CScrollView::UpdateBars() {
  const CSize client = ClientSize();
  // The array is indexed by SB_HORZ (0) and SB_VERT (1). Each side is judged against the whole
  // client, not the client less a bar.
  const bool need[2] = {m_total.cx > client.cx, m_total.cy > client.cy};
  // A larger client leaves less to scroll: the position stays inside what is left.
  m_position.x = std::clamp(static_cast<int>(m_position.x), 0, GetScrollLimit(SB_HORZ));
  m_position.y = std::clamp(static_cast<int>(m_position.y), 0, GetScrollLimit(SB_VERT));
  // ModifyStyle removes the first set of bits and adds the second, so each scroll style follows
  // need.
  ModifyStyle(need[SB_HORZ] ? 0 : WS_HSCROLL, need[SB_HORZ] ? WS_HSCROLL : 0);
  ModifyStyle(need[SB_VERT] ? 0 : WS_VSCROLL, need[SB_VERT] ? WS_VSCROLL : 0);
  // Without a window, only the position and styles are updated; the bars are made on a later call.
  vtui::WindowWidget* widget = m_hWnd ? Widget() : nullptr;
  if (!widget) return;
  // Indexed by side: the horizontal bar's height and the vertical bar's width.
  const int thickness[2] = {GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CXVSCROLL)};
  for (int side = SB_HORZ; side <= SB_VERT; ++side) {
    QPointer<QScrollBar>& bar = m_bars->bar[side];
    if (!need[side]) {
      if (bar) bar->hide();
      continue;
    }
    if (!bar) {
      bar = new QScrollBar(side == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
      QScrollBar* made = bar.data();
      const UINT message = side == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
      // The user's action goes to the window as the scroll message; the bar then shows where
      // the window's handler put the position.
      QObject::connect(made, &QAbstractSlider::actionTriggered, made,
                       [this, made, side, message](int action) {
                         // SliderNoAction carries no scroll code and is dropped.
                         if (action == QAbstractSlider::SliderNoAction) return;
                         const UINT code = CodeOfAction(action);
                         // The low word is the code and the high word the slider's proposed value,
                         // which only the thumb codes use.
                         SendMessage(message, MAKEWPARAM(code, made->sliderPosition()), 0);
                         // A click on an arrow or the trough is over at once; a dragged thumb ends on
                         // release.
                         if (code != SB_THUMBTRACK) SendMessage(message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
                         // The handler may clamp or ignore the move; the bar shows the position it
                         // actually kept.
                         ShowPosition(made, GetScrollPos(side));
                       });
      QObject::connect(made, &QAbstractSlider::sliderReleased, made, [this, made, side, message] {
        // On release, the final value goes out as SB_THUMBPOSITION, followed by SB_ENDSCROLL.
        SendMessage(message, MAKEWPARAM(SB_THUMBPOSITION, made->sliderPosition()), 0);
        SendMessage(message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        ShowPosition(made, GetScrollPos(side));
      });
    }
    // When both bars show, each is shortened by the other's thickness, leaving the corner free.
    const bool both = need[SB_HORZ] && need[SB_VERT];
    // Example: client 400x300 and thickness 16 for both: the horizontal bar sits at (0,284), 384
    // wide and 16 high; the vertical bar sits at (384,0), 16 wide and 284 high.
    if (side == SB_HORZ)
      bar->setGeometry(0, client.cy - thickness[side], client.cx - (both ? thickness[SB_VERT] : 0),
                       thickness[side]);
    else
      bar->setGeometry(client.cx - thickness[side], 0, thickness[side],
                       client.cy - (both ? thickness[SB_HORZ] : 0));
    // The setup below runs with the bar's signals blocked, so it sends no scroll message back.
    const QSignalBlocker quiet(bar.data());
    bar->setRange(0, GetScrollLimit(side));
    bar->setSingleStep(side == SB_HORZ ? m_line.cx : m_line.cy);
    // The bar's page step is the client's extent, while page codes in ScrolledTo move by m_page.
    bar->setPageStep(side == SB_HORZ ? client.cx : client.cy);
    bar->setValue(GetScrollPos(side));
    bar->show();
  }
}

void CScrollView::OnPrepareDC(CDC* dc) {
  // Example: position (0,120) gives origin (0,-120), so logical y 120 lands at the client's top.
  dc->SetViewportOrg(-m_position.x, -m_position.y);
}

void CScrollView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // Runs after the base handler, so the bars, their layout and the clamped position follow the new
  // client size.
  UpdateBars();
}

int CScrollView::ScrolledTo(int bar, UINT code, UINT position) const {
  const int at = GetScrollPos(bar);
  const int line = bar == SB_VERT ? m_line.cy : m_line.cx;
  const int page = bar == SB_VERT ? m_page.cy : m_page.cx;
  switch (code) {
    case SB_LINELEFT:
      return at - line;
    case SB_LINERIGHT:
      return at + line;
    case SB_PAGELEFT:
      return at - page;
    case SB_PAGERIGHT:
      return at + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      return static_cast<int>(position);
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      // INT_MAX is brought down to the scroll limit by ScrollToPosition's clamp.
      return INT_MAX;
    default:
      // Codes such as SB_ENDSCROLL keep the position, so ScrollToPosition returns without
      // repainting.
      return at;
  }
}

void CScrollView::OnHScroll(UINT code, UINT position, CWnd* scrollBar) {
  ScrollToPosition(CPoint(ScrolledTo(SB_HORZ, code, position), m_position.y));
  CWnd::OnHScroll(code, position, scrollBar);
}

void CScrollView::OnVScroll(UINT code, UINT position, CWnd* scrollBar) {
  ScrollToPosition(CPoint(m_position.x, ScrolledTo(SB_VERT, code, position)));
  CWnd::OnVScroll(code, position, scrollBar);
}

BOOL CScrollView::OnMouseWheel(UINT flags, short delta, CPoint point) {
  (void)flags;
  (void)point;
  // The vertical side wins whenever it can scroll; the wheel goes sideways only when it cannot.
  const bool vertical = GetScrollLimit(SB_VERT) > 0;
  const bool sideways = !vertical && GetScrollLimit(SB_HORZ) > 0;
  if (!vertical && !sideways) return FALSE;
  // Example: delta 120 gives -3 lines (up), delta -120 gives 3, and delta 30 gives -90/120, which
  // truncates to 0: no move.
  const int lines = -delta * kWheelLines / kWheelDelta;
  if (vertical)
    ScrollToPosition(CPoint(m_position.x, m_position.y + lines * m_line.cy));
  else
    ScrollToPosition(CPoint(m_position.x + lines * m_line.cx, m_position.y));
  // TRUE whenever some side can scroll, even when the position is already at its limit.
  return TRUE;
}

/*
 * Paints a pane frame that has no system border. Erasing is skipped and WM_PAINT draws through a
 * memory DC: first DrawBackground (a tiled image or a plain colour, the caption bar and the
 * border), then the subclass's DrawExtras. Two brushes, made in OnCreate and freed by the
 * destructor, answer the colour requests of child controls. The mouse handlers track the caption
 * button: m_captionButton is 0 while a press on it holds the capture, and a release over it flips
 * m_captionState and reports the new state to the parent. Mouse messages are relayed to m_toolTip,
 * and tip texts are answered through AnswerToolTipText.
 */
#include "CMediaFrameBaseWnd.h"

#include <cstring>

#include "CBrush.h"
#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "CWinApp.h"
#include "SystemMetrics.h"
#include "ToolTipText.h"

namespace {
// This colour fills the solid brush and starts the caption gradient.
constexpr COLORREF kPaneColour = 0xC9C0C0;
constexpr COLORREF kWhite = 0xFFFFFF;
// GetWindow's commands.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
}  // namespace

BEGIN_MESSAGE_MAP(CMediaFrameBaseWnd, CSpawnFrameWnd)
  ON_WM_CTLCOLOR()
  ON_WM_ERASEBKGND()
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_CONTEXTMENU()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CMediaFrameBaseWnd* GetMediaMainFrame() { return dynamic_cast<CMediaFrameBaseWnd*>(AfxGetMainWnd()); }

// The caption gradient runs from the pane colour to a second colour and is laid out horizontally.
CMediaFrameBaseWnd::CMediaFrameBaseWnd() : m_captionShade(kPaneColour, 0xC96060) {
  m_captionShade.SetHorizontal(true);
}

CMediaFrameBaseWnd::~CMediaFrameBaseWnd() {
  delete m_hollowBrush;
  delete m_solidBrush;
}

// The border and the sunken edge are removed before creation, and OnCreate removes them again from
// the created window.
BOOL CMediaFrameBaseWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style &= ~WS_BORDER;
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMediaFrameBaseWnd::PreTranslateMessage(MSG* message) {
  // The relay starts only once the tooltip window exists, and it lets the tooltip see mouse moves
  // over its tools before dispatch.
  if (m_toolTip.IsCreated()) m_toolTip.RelayEvent(message);
  return CFrameWnd::PreTranslateMessage(message);
}

BOOL CMediaFrameBaseWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A tool named by its window carries the window's handle as its id, which lies outside
  // every id range of the map: its tip is answered here.
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (IsToolTipRequestByWindow(header) && OnToolTipText(0, header, result)) return TRUE;
  return CSpawnFrameWnd::OnNotify(wParam, lParam, result);
}

BOOL CMediaFrameBaseWnd::OnToolTipText(UINT /*id*/, NMHDR* header, LRESULT* result) {
  return AnswerToolTipText(this, header, result);
}

// The brushes are made here rather than in the constructor, so OnCtlColor returns the standard
// brush to any control that asks before creation has run.
int CMediaFrameBaseWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CSpawnFrameWnd::OnCreate(cs) == -1) return -1;
  m_hollowBrush = new CBrush;
  m_hollowBrush->CreateStockObject(NULL_BRUSH);
  m_solidBrush = new CBrush(kPaneColour);
  ModifyStyle(WS_BORDER, 0);
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  return 0;
}

HBRUSH CMediaFrameBaseWnd::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  const HBRUSH standard = CSpawnFrameWnd::OnCtlColor(dc, window, kind);
  // Before WM_CREATE made the brushes there is nothing of ours to give.
  if (!dc || !m_hollowBrush || !m_solidBrush) return standard;
  if (kind == CTLCOLOR_STATIC && window) {
    // Trackbars paint their own channel and thumb: a hollow brush would leave trails.
    char className[64] = "";
    GetClassName(window->GetSafeHwnd(), className, sizeof className);
    if (std::strcmp(className, "msctls_trackbar32") == 0) return standard;
  }
  // Buttons and statics get a transparent background and the hollow brush, so the painted pane
  // shows behind their text. Every other kind of control gets black text on the pane colour.
  if (kind == CTLCOLOR_BTN || kind == CTLCOLOR_STATIC) {
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(m_hollowBrush->GetSafeHandle());
  }
  dc->SetTextColor(0);
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(m_solidBrush->GetSafeHandle());
}

void CMediaFrameBaseWnd::EnableFrame(bool disable) {
  EnableWindow(disable ? FALSE : TRUE);
  // Only direct children are visited, from the first child through each next sibling. Each one is
  // invalidated so its enabled look repaints, and the frame itself is repainted last.
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    child->EnableWindow(disable ? FALSE : TRUE);
    child->Invalidate();
  }
  Invalidate();
}

void CMediaFrameBaseWnd::OnCaptionToggled() {
  // The parent receives the pane in wParam and the new state in lParam: 1 after a toggle to
  // restore, 0 to maximise.
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_PANE_CAPTION_TOGGLE, reinterpret_cast<WPARAM>(this), m_captionState ? 1 : 0);
}

// Example: with a 200x100 client, the inset gives (2,2,198,98) and the bottom becomes 20, so the
// bar is 18 pixels high.
CRect CMediaFrameBaseWnd::GetCaptionRect() const {
  CRect rect;
  GetClientRect(&rect);
  rect.InflateRect(-2, -2);
  rect.bottom = rect.top + 18;
  return rect;
}

// Example: from the caption (2,2,198,20), the inset gives (4,4,196,18), left becomes 196-14=182,
// and the final inset gives (183,5,195,17), a 12-pixel square.
CRect CMediaFrameBaseWnd::GetCaptionButtonRect() const {
  CRect rect = GetCaptionRect();
  rect.InflateRect(-2, -2);
  rect.left = rect.right - rect.Height();
  rect.InflateRect(-1, -1);
  return rect;
}

CRect CMediaFrameBaseWnd::GetContentRect() const {
  CRect rect;
  GetClientRect(&rect);
  rect.InflateRect(-2, -2);
  // The offset of 20 is the 18-pixel bar plus a 2-pixel gap, so content starts at 22.
  if (m_caption) rect.top += 20;
  return rect;
}

void CMediaFrameBaseWnd::DrawBackground(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  // A disabled pane (not the main window) shows the plain colour: its image would look live.
  const bool plain = AfxGetMainWnd() != this && !IsWindowEnabled();
  // The image is tiled from the client's top-left corner in steps of its size, and the last column
  // and row may overhang the edges. A zero-sized image would never advance, which is why its size
  // is tested first.
  if (!plain && m_backgroundImage != nullptr && m_backgroundImage->GetWidth() > 0 && m_backgroundImage->GetHeight() > 0) {
    const int w = static_cast<int>(m_backgroundImage->GetWidth());
    const int h = static_cast<int>(m_backgroundImage->GetHeight());
    for (int y = client.top; y < client.bottom; y += h)
      for (int x = client.left; x < client.right; x += w) m_backgroundImage->Draw(dc, x, y);
  } else {
    dc->FillSolidRect(&client, m_guiSet.GetWindowBkColor());
  }
  if (m_caption) {
    CRect caption = GetCaptionRect();
    m_captionShade.Paint(dc, caption.left, caption.top, caption.right, caption.bottom);
    dc->Draw3dRect(&caption, GetSysColor(COLOR_BTNSHADOW), kWhite);
    caption.InflateRect(-2, -2);
    dc->DrawText(m_title, &caption, DT_VCENTER | DT_SINGLELINE);
    CRect button = GetCaptionButtonRect();
    // The glyph shows restore while m_captionState is set and maximise otherwise. It is drawn
    // pushed while m_captionButton is 0.
    dc->DrawFrameControl(&button, DFC_CAPTION,
                         (m_captionState ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) | (m_captionButton == 0 ? DFCS_PUSHED : 0));
  }
  // The border is drawn last so it lies over the image and the caption: white at the top-left and
  // shadow at the bottom-right, giving a raised look.
  if (m_border) dc->Draw3dRect(&client, kWhite, GetSysColor(COLOR_BTNSHADOW));
}

void CMediaFrameBaseWnd::PaintPane(bool /*buttons*/) {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CQXMemDC dc(&paint, client);
  dc.SetBkMode(TRANSPARENT);
  CFont* oldFont = dc.SelectObject(&m_guiSet.GetFont());
  DrawBackground(&dc);
  DrawExtras(&dc);
  dc.SelectObject(oldFont);
}

void CMediaFrameBaseWnd::OnPaint() { PaintPane(false); }

// Erasing is skipped because PaintPane covers the whole client, so an erase would only cause
// flicker.
BOOL CMediaFrameBaseWnd::OnEraseBkgnd(CDC* /*dc*/) { return TRUE; }

void CMediaFrameBaseWnd::OnSize(UINT type, int cx, int cy) { CWnd::OnSize(type, cx, cy); }

void CMediaFrameBaseWnd::OnContextMenu(CWnd* /*window*/, CPoint /*point*/) {
  // An id of 0 means no context menu was set.
  if (m_contextMenuId == 0) return;
  // The main frame shows it, so the commands go there.
  if (CMediaFrameBaseWnd* main = GetMediaMainFrame()) main->ShowContextMenu(m_contextMenuId, m_contextToolBarId);
}

void CMediaFrameBaseWnd::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  if (m_caption) {
    // A press outside the button clears the pushed state. A press on it with nothing pending
    // captures the mouse, so the release is seen even off the pane.
    if (!GetCaptionButtonRect().PtInRect(point)) {
      m_captionButton = -1;
    } else if (m_captionButton == -1) {
      SetCapture();
      m_captionButton = 0;
      Invalidate();
    }
  }
  CWnd::OnLButtonDown(flags, point);
}

void CMediaFrameBaseWnd::OnLButtonUp(UINT flags, CPoint point) {
  if (m_caption) {
    // Any release over the button toggles the state. The capture is released only if a press was
    // pending.
    if (GetCaptionButtonRect().PtInRect(point)) {
      m_captionState = !m_captionState;
      OnCaptionToggled();
    }
    if (m_captionButton == 0) {
      m_captionButton = -1;
      Invalidate();
      ReleaseCapture();
    }
  }
  CWnd::OnLButtonUp(flags, point);
}

void CMediaFrameBaseWnd::OnLButtonDblClk(UINT flags, CPoint point) {
  // A double click anywhere on the bar, the button included, also toggles the state.
  if (m_caption && GetCaptionRect().PtInRect(point)) {
    m_captionState = !m_captionState;
    OnCaptionToggled();
  }
  CWnd::OnLButtonDblClk(flags, point);
}

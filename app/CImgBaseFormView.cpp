/*
 * Paints the form itself and tells its controls how to paint over it. OnPaint draws into a memory
 * DC, tiling the background image from the client's top-left or filling with the look set's window
 * colour, and OnEraseBkgnd does nothing because that paint covers the whole client. OnCtlColor
 * gives buttons and statics a hollow brush so the tiles show through, and other controls the solid
 * form colour.
 */
#include "CImgBaseFormView.h"

#include <cstring>

#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "FillRectSolid.h"

namespace {
constexpr COLORREF kFormColour = 0xC9C0C0;
// GetWindow's commands.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
}  // namespace

BEGIN_MESSAGE_MAP(CImgBaseFormView, CDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
  ON_WM_MOUSEWHEEL()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_ENABLE()
END_MESSAGE_MAP()

CImgBaseFormView::CImgBaseFormView(UINT templateId) : m_solidBrush(kFormColour), m_templateId(templateId) {
  m_hollowBrush.CreateStockObject(NULL_BRUSH);
}

CImgBaseFormView::~CImgBaseFormView() = default;

BOOL CImgBaseFormView::Create(LPCSTR /*className*/, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                              UINT id, void* /*context*/) {
  // The class name and the context are ignored: the window comes from the constructor's template.
  if (!CDialog::Create(m_templateId, parent)) return FALSE;
  CRect made;
  GetWindowRect(&made);
  // Read right after creation and before the move below, so it stays the template's size.
  m_totalSize = CSize(made.Width(), made.Height());
  SetDlgCtrlID(static_cast<int>(id));
  if (windowName != nullptr) SetWindowText(windowName);
  const CRect place(rect);
  if (!place.IsRectEmpty()) MoveWindow(&place, FALSE);
  ShowWindow((style & WS_VISIBLE) != 0 ? SW_SHOW : SW_HIDE);
  return TRUE;
}

void CImgBaseFormView::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CQXMemDC dc(&paint, client);
  const bool tiled = IsWindowEnabled() && m_backgroundImage != nullptr && m_backgroundImage->GetWidth() > 0 &&
                     m_backgroundImage->GetHeight() > 0;
  if (tiled) {
    const int w = static_cast<int>(m_backgroundImage->GetWidth());
    const int h = static_cast<int>(m_backgroundImage->GetHeight());
    for (int y = client.top; y < client.bottom; y += h)
      for (int x = client.left; x < client.right; x += w) m_backgroundImage->Draw(&dc, x, y);
  } else {
    FillRectSolid(&dc, client.left, client.top, client.right, client.bottom, m_guiSet.GetWindowBkColor());
  }
  dc.SetBkMode(TRANSPARENT);
}

BOOL CImgBaseFormView::OnEraseBkgnd(CDC* /*dc*/) { return TRUE; }

HBRUSH CImgBaseFormView::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  const HBRUSH standard = CDialog::OnCtlColor(dc, window, kind);
  if (dc == nullptr) return standard;
  if (kind == CTLCOLOR_STATIC && window != nullptr) {
    // Trackbars paint their own channel and thumb: a hollow brush would leave trails.
    char className[64] = "";
    GetClassName(window->GetSafeHwnd(), className, sizeof className);
    if (std::strcmp(className, "msctls_trackbar32") == 0) return standard;
  }
  if (kind == CTLCOLOR_BTN || kind == CTLCOLOR_STATIC) {
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(m_hollowBrush.GetSafeHandle());
  }
  // Edits and the other kinds get black text on the solid form-colour brush.
  dc->SetTextColor(0);
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(m_solidBrush.GetSafeHandle());
}

void CImgBaseFormView::InvalidateWhenScrolling() {
  CRect client;
  GetClientRect(&client);
  // For example, a 400x300 form in a 400x500 window still repaints, since the widths are equal.
  if (m_totalSize.cx >= client.Width() || m_totalSize.cy >= client.Height()) Invalidate();
}

BOOL CImgBaseFormView::OnMouseWheel(UINT flags, short delta, CPoint point) {
  InvalidateWhenScrolling();
  return CDialog::OnMouseWheel(flags, delta, point);
}

void CImgBaseFormView::OnHScroll(UINT code, UINT position, CWnd* scrollBar) {
  InvalidateWhenScrolling();
  CDialog::OnHScroll(code, position, scrollBar);
}

void CImgBaseFormView::OnVScroll(UINT code, UINT position, CWnd* scrollBar) {
  InvalidateWhenScrolling();
  CDialog::OnVScroll(code, position, scrollBar);
}

void CImgBaseFormView::OnEnable(BOOL enable) {
  CDialog::OnEnable(enable);
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    child->EnableWindow(enable);
    // Hiding as well as disabling leaves a disabled form showing only its background; each child
    // is invalidated to repaint in its new state.
    child->ShowWindow(enable ? SW_SHOW : SW_HIDE);
    child->Invalidate();
  }
}

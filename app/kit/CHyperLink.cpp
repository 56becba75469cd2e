/*
 * Turns a static control into a link. When it is subclassed it takes its URL from its text or its
 * text from its URL, underlines its font as the style asks, sizes itself to the text and adds a
 * tooltip showing the URL. Mouse, focus and key handlers keep hover and focus flags that pick the
 * text colour in CtlColor. A click or the space key follows the link through the desktop's
 * handler, with a browser command as a second try: success marks the link visited, an immediate
 * failure shows a message, and a later failure of the handler is posted back to the window's
 * thread.
 */
#include "CHyperLink.h"

#include "CDC.h"
#include "CGdiObject.h"
#include "Cursors.h"
#include "HyperLinkOpening.h"
#include "MessageBoxes.h"
#include "MessageQueue.h"
#include "ShellCommands.h"

namespace {
// The one tool id under which the tooltip knows this control, used both when the tool is added and
// when its text is updated.
constexpr UINT_PTR kToolId = 1;
}  // namespace

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_NCHITTEST()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

HCURSOR CHyperLink::HandCursor() {
  // Loaded once, on the first call, and shared by every link.
  static const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  return hand;
}

void CHyperLink::PreSubclassWindow() {
  // Either side may be empty in the resource: the URL falls back to the text, then the text to the
  // URL.
  if (m_Url.empty()) m_Url = GetWindowText();
  if (GetWindowText().empty()) SetWindowText(m_Url.c_str());
  if (CFont* font = GetFont()) {
    LOGFONT logFont{};
    font->GetLogFont(&logFont);
    // The control's font is copied with only the underline changed; DeleteObject drops a font made
    // by an earlier call before the new one is created.
    logFont.lfUnderline = (m_Style & StyleUnderline) != 0 ? 1 : 0;
    m_UnderlineFont.DeleteObject();
    if (m_UnderlineFont.CreateFontIndirect(&logFont)) SetFont(&m_UnderlineFont, TRUE);
    AdjustWindow();
  } else {
    // Without a font there is nothing to measure the text with, so auto-size is switched off and
    // AdjustWindow returns early.
    m_Style &= ~static_cast<DWORD>(StyleAutoSize);
  }
  // Called only so that the shared hand cursor is loaded before the first WM_SETCURSOR.
  if ((m_Style & StyleNoHandCursor) == 0) HandCursor();
  CRect client;
  GetClientRect(&client);
  m_ToolTip.Create(this);
  // The tool's area is the client rectangle as it stands after AdjustWindow.
  m_ToolTip.AddTool(this, m_Url, &client, kToolId);
  CStatic::PreSubclassWindow();
}

BOOL CHyperLink::PreTranslateMessage(MSG* message) {
  // Mouse messages are relayed so that the tooltip can see hovering over the control.
  if (m_ToolTip.IsCreated()) m_ToolTip.RelayEvent(message);
  return CStatic::PreTranslateMessage(message);
}

void CHyperLink::SetLinkUrl(const std::string& url) {
  m_Url = url;
  if (m_hWnd == nullptr) return;
  // The link's own visibility, not its parents': a dialog sets its links before it is shown.
  const bool visible = (GetStyle() & WS_VISIBLE) != 0;
  if (visible) ShowWindow(SW_HIDE);
  AdjustWindow();
  // The tooltip exists only once the control has been subclassed.
  if (m_ToolTip.IsCreated()) m_ToolTip.UpdateTipText(url, this, kToolId);
  if (visible) ShowWindow(SW_SHOW);
}

void CHyperLink::SetLinkText(const std::string& text) {
  if (m_hWnd == nullptr) return;
  const bool visible = (GetStyle() & WS_VISIBLE) != 0;
  if (visible) ShowWindow(SW_HIDE);
  SetWindowText(text.c_str());
  AdjustWindow();
  if (visible) ShowWindow(SW_SHOW);
}

COLORREF CHyperLink::GetCurrentColour() const {
  // Hover wins (only with StyleUseHover), then focus (unless StyleNoActiveColor), then visited or
  // plain.
  if (m_Hover && (m_Style & StyleUseHover) != 0) return kHoverColour;
  if (m_Focus && (m_Style & StyleNoActiveColor) == 0) return kFocusedColour;
  return m_Visited ? kVisitedColour : kLinkColour;
}

HBRUSH CHyperLink::CtlColor(CDC* dc, UINT /*kind*/) {
  dc->SetTextColor(GetCurrentColour());
  dc->SetBkMode(TRANSPARENT);
  // A transparent background with a null brush lets the parent's background show behind the text.
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

BOOL CHyperLink::OnSetCursor(CWnd* /*window*/, UINT /*hitTest*/, UINT /*message*/) {
  // A link that keeps the standard cursor does so even when another link loaded the hand.
  if ((m_Style & StyleNoHandCursor) != 0 || HandCursor() == nullptr) return FALSE;
  ::SetCursor(HandCursor());
  return TRUE;
}

void CHyperLink::OnMouseMove(UINT /*flags*/, CPoint point) {
  // The first move sets hover and captures the mouse, so moves outside the control still arrive.
  // The next move outside the client rectangle then clears hover and releases the capture.
  if (!m_Hover) {
    m_Hover = true;
    RedrawWindow();
    SetCapture();
    return;
  }
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(point)) {
    m_Hover = false;
    ReleaseCapture();
    RedrawWindow();
  }
}

void CHyperLink::OnLButtonDown(UINT /*flags*/, CPoint /*point*/) {
  if ((m_Style & StyleGetFocusOnClick) != 0) SetFocus();
  if ((m_Style & StyleDownClick) != 0) FollowLink();
  // With StyleDownClick the link opens on the press; otherwise it opens on the release while this
  // flag is set.
  m_Focus = true;
}

void CHyperLink::OnLButtonUp(UINT /*flags*/, CPoint /*point*/) {
  if (m_Focus && (m_Style & StyleDownClick) == 0) FollowLink();
}

void CHyperLink::OnSetFocus(CWnd* /*old*/) {
  m_Focus = true;
  Invalidate();
}

void CHyperLink::OnKillFocus(CWnd* /*next*/) {
  m_Focus = false;
  m_Hover = false;
  Invalidate();
}

void CHyperLink::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_SPACE)
    FollowLink();
  else
    CStatic::OnKeyDown(key, repeat, flags);
}

// Answering HTCLIENT everywhere makes the control receive mouse messages over its whole window.
LRESULT CHyperLink::OnNcHitTest(CPoint /*point*/) { return HTCLIENT; }

int CHyperLink::OpenUrl(const std::string& url, int show, std::string* reason) {
  // The shell's "open"; a desktop handler that fails once started is reported when it ends.
  const HWND handle = m_hWnd;
  // The handle and the URL are captured by value, since the link may be gone when the handler
  // fails; OnOpenFailedLater looks the window up again on its own thread.
  int result = vtui::OpenWithDesktop(url, "", reason, [handle, url](const std::string& later) {
    vtui::PostToWindowThread([handle, url, later] { OnOpenFailedLater(handle, url, later); });
  });
  // As with WinExec, values above 32 mean success; below that, a browser command built for the URL
  // is tried, and its result is returned instead.
  if (result > 32) return result;
  std::string command, line;
  if (HyperLinkHtmCommand(&command) && HyperLinkBrowserCommand(command, url, &line))
    result = static_cast<int>(WinExec(line.c_str(), static_cast<UINT>(show)));
  return result;
}

void CHyperLink::OnOpenFailedLater(HWND handle, const std::string& url, const std::string& reason) {
  // The link, while it is still there, was not opened after all.
  if (auto* link = dynamic_cast<CHyperLink*>(CWnd::FromHandle(handle)); link != nullptr && link->m_Url == url) {
    link->m_Visited = false;
    link->Invalidate();
  }
  MessageBeep(MB_ICONWARNING);
  AfxMessageBox(HyperLinkLaterErrorText(url, reason).c_str(), MB_ICONWARNING);
}

void CHyperLink::FollowLink() {
  std::string reason;
  const int result = OpenUrl(m_Url, SW_SHOW, &reason);
  if (result > 32) {
    m_Visited = true;
    Invalidate();
    return;
  }
  MessageBeep(MB_ICONWARNING);
  AfxMessageBox(HyperLinkErrorText(result, m_Url, reason).c_str(), MB_ICONWARNING);
}

void CHyperLink::AdjustWindow() {
  if ((m_Style & StyleAutoSize) == 0 || m_hWnd == nullptr) return;
  CRect window;
  GetWindowRect(&window);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&window);
  CRect client;
  GetClientRect(&client);
  CDC* dc = GetDC();
  CFont* oldFont = dc->SelectObject(&m_UnderlineFont);
  CSize extent = dc->GetTextExtent(GetWindowText());
  dc->SelectObject(oldFont);
  ReleaseDC(dc);
  // The border is added back: a window 104 wide with a client 100 wide and text 60 wide gives an
  // extent of 64.
  extent.cx += window.Width() - client.Width();
  extent.cy += window.Height() - client.Height();

  const DWORD style = GetStyle();
  // With SS_CENTERIMAGE the height is centred: a window 30 high and an extent of 20 lose 5 pixels
  // at the top and at the bottom. Otherwise the top edge stays where it is.
  if ((style & SS_CENTERIMAGE) != 0)
    window.DeflateRect(0, (window.Height() - extent.cy) / 2);
  else
    window.bottom = window.top + extent.cy;
  const DWORD alignment = style & SS_TYPEMASK;
  // Centred text shrinks both sides evenly, right-aligned text keeps the right edge, and
  // everything else keeps the left edge.
  if (alignment == SS_CENTER)
    window.DeflateRect((window.Width() - extent.cx) / 2, 0);
  else if (alignment == SS_RIGHT)
    window.left = window.right - extent.cx;
  else
    window.right = window.left + extent.cx;
  // After ScreenToClient the rectangle is in the parent's client coordinates, which is what
  // SetWindowPos takes for a child window.
  SetWindowPos(nullptr, window.left, window.top, window.Width(), window.Height(), SWP_NOZORDER);
  RedrawWindow();
}

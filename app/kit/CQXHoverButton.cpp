/*
 * Draws an owner-drawn button off-screen: a tiled image or the look set's window colour, the image
 * for the current state, text beside it, a focus rectangle and an optional 3D frame. Mouse
 * handlers move m_State between normal, hover and pressed, and they redraw after each change.
 * DrawItem and ImageFor read that state, but a disabled item state from the system overrides it.
 * Hover ends either through a requested WM_MOUSELEAVE or through a move reported outside the
 * client area.
 */
#include "CQXHoverButton.h"

#include "CQXMemDC.h"
#include "SystemMetrics.h"

namespace {
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kImageLeft = 2;
}  // namespace

BEGIN_MESSAGE_MAP(CQXHoverButton, CBitmapButton)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

int CQXHoverButton::SetImages(UINT normalId, UINT pressedId, UINT hoverId, UINT disabledId) {
  // Each image loads on its own; a missing resource leaves that image empty, and the result is 1
  // regardless.
  m_NormalImage.LoadBitmapResource(normalId);
  m_PressedImage.LoadBitmapResource(pressedId);
  m_HoverImage.LoadBitmapResource(hoverId);
  m_DisabledImage.LoadBitmapResource(disabledId);
  return 1;
}

bool CQXHoverButton::SetBackground(CQXImage* image, bool frame3d) {
  m_BackgroundImage = image;
  m_Frame3d = frame3d;
  return true;
}

int CQXHoverButton::SetState(int state) {
  // Read before any change, so the caller gets the check state as it was.
  const int check = static_cast<int>(SendMessage(BM_GETCHECK, 0, 0));
  switch (state) {
    case kPressed:
      EnableWindow(TRUE);
      SendMessage(BM_SETSTATE, TRUE, 0);
      m_State = kPressed;
      break;
    case kHover:
      EnableWindow(TRUE);
      SendMessage(BM_SETSTATE, 2, 0);
      m_State = kHover;
      break;
    // Disabling sends no BM_SETSTATE; the other three cases enable the window first.
    case kDisabled:
      EnableWindow(FALSE);
      m_State = kDisabled;
      break;
    default:
      EnableWindow(TRUE);
      SendMessage(BM_SETSTATE, FALSE, 0);
      m_State = kNormal;
      break;
  }
  return check;
}

void CQXHoverButton::OnMouseMove(UINT flags, CPoint point) {
  CBitmapButton::OnMouseMove(flags, point);
  if (m_State == kDisabled) return;
  // The first move over a normal button enters hover and requests one WM_MOUSELEAVE; m_Tracking
  // stops later moves from requesting again until leave or exit resets it.
  if (!m_Tracking && m_State == kNormal) {
    m_State = kHover;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&track);
    m_Tracking = true;
    RedrawWindow();
    return;
  }
  CRect client;
  GetClientRect(&client);
  // A move reported outside the client rectangle, as while the mouse is captured, also ends hover.
  if (m_State == kHover && !client.PtInRect(point)) {
    m_State = kNormal;
    m_Tracking = false;
    RedrawWindow();
  }
}

void CQXHoverButton::OnMouseLeave() {
  m_State = kNormal;
  m_Tracking = false;
  RedrawWindow();
}

void CQXHoverButton::OnLButtonDown(UINT flags, CPoint point) {
  // Takes the focus first so the redrawn face shows the focus rectangle.
  SetFocus();
  CBitmapButton::OnLButtonDown(flags, point);
  if (m_State == kDisabled) return;
  SetState(kPressed);
  RedrawWindow();
}

void CQXHoverButton::OnLButtonUp(UINT flags, CPoint point) {
  SetState(kPressed);
  CBitmapButton::OnLButtonUp(flags, point);  // the button sends its click
  SetState(kNormal);
  RedrawWindow();
}

void CQXHoverButton::OnLButtonDblClk(UINT flags, CPoint point) { CBitmapButton::OnLButtonDblClk(flags, point); }

BOOL CQXHoverButton::OnEraseBkgnd(CDC* /*dc*/) { return TRUE; }

void CQXHoverButton::DrawBackground(CDC* dc, const CRect& client) {
  // Tiling needs a positive width and height, otherwise the loops below would never advance.
  if (m_BackgroundImage != nullptr && !m_BackgroundImage->IsEmpty() && m_BackgroundImage->GetWidth() > 0 &&
      m_BackgroundImage->GetHeight() > 0) {
    const int w = static_cast<int>(m_BackgroundImage->GetWidth());
    const int h = static_cast<int>(m_BackgroundImage->GetHeight());
    // Tiles start at the client's top-left and step by the image size: a 100x30 client with a
    // 40x16 image draws at x 0, 40, 80 and y 0, 16, six times, with the edge tiles clipped by the
    // off-screen bitmap.
    for (int y = client.top; y < client.bottom; y += h)
      for (int x = client.left; x < client.right; x += w) m_BackgroundImage->Draw(dc, x, y);
  } else {
    dc->FillSolidRect(&client, m_GuiSet.GetWindowBkColor());
  }
}

CQXImage& CQXHoverButton::ImageFor(UINT itemState) {
  // A disabled item state outranks the button's own state.
  if ((itemState & ODS_DISABLED) != 0) return m_DisabledImage;
  switch (m_State) {
    case kPressed: return m_PressedImage;
    case kHover: return m_HoverImage;
    case kDisabled: return m_DisabledImage;
    default: return m_NormalImage;
  }
}

void CQXHoverButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CRect client;
  GetClientRect(&client);
  CQXMemDC dc(CDC::FromHandle(item->hDC), client);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_GuiSet.GetTextColor());
  CFont* oldFont = dc.SelectObject(&m_GuiSet.GetFont());
  DrawBackground(&dc, client);

  const CRect itemRect(item->rcItem);
  CQXImage& image = ImageFor(item->itemState);
  if (!image.IsEmpty())
    image.Draw(&dc, kImageLeft, itemRect.top + (itemRect.Height() - static_cast<int>(image.GetHeight())) / 2);

  const bool disabled = (item->itemState & ODS_DISABLED) != 0 || m_State == kDisabled;
  const std::string text = GetWindowText();
  if (!text.empty()) {
    CRect textRect = client;
    // Text starts past the image and its left margin.
    if (!image.IsEmpty()) textRect.left += static_cast<int>(image.GetWidth()) + kImageLeft;
    if (m_Frame3d) textRect.DeflateRect(2, 2);
    // Shifted one pixel down and right while pressed so the text looks pushed in.
    if (m_State == kPressed) textRect.OffsetRect(1, 1);
    const UINT format = DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP;
    // Disabled text is embossed: a highlight copy one pixel down and right, then the main text in
    // the shadow colour.
    if (disabled) {
      CRect raised = textRect;
      raised.OffsetRect(1, 1);
      dc.SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
      dc.DrawText(text, &raised, format);
      dc.SetTextColor(GetSysColor(COLOR_BTNSHADOW));
    }
    dc.DrawText(text, &textRect, format);
  }

  // Only a button that has the focus shows it: the whole face is drawn anew each time, so a
  // rectangle drawn when the focus went would stay behind.
  if (!disabled && (item->itemState & ODS_FOCUS) != 0) {
    CRect focus = client;
    if (m_Frame3d) focus.DeflateRect(2, 2);
    dc.DrawFocusRect(&focus);
  }
  // A raised frame has white top-left and shadow bottom-right; pressed swaps them so it looks
  // sunken.
  if (m_Frame3d) {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    if (m_State == kPressed)
      dc.Draw3dRect(&client, shadow, kWhite);
    else
      dc.Draw3dRect(&client, kWhite, shadow);
  }
  dc.SelectObject(oldFont);
  m_LastItemAction = item->itemAction;
  m_LastItemState = item->itemState;
}

/*
 * Registers the "Static" class and implements its procedure. Handle answers the text, image and
 * mouse messages and sends WM_PAINT to Paint, which chooses a drawing from the style's type.
 * Rectangles, frames and etched lines are drawn in system colours without asking the parent.
 * Owner-drawn statics hand the whole drawing to the parent through WM_DRAWITEM. Text and bitmaps
 * are drawn over the background brush the parent answers to WM_CTLCOLORSTATIC. The bitmap handle
 * set by STM_SETIMAGE is kept across paints, and the procedure frees it only when the sender
 * handed it over.
 */
#include "StaticProcedure.h"

#include "CBitmap.h"
#include "CBrush.h"
#include "CDC.h"
#include "CPaintDC.h"
#include "CStatic.h"
#include "CWnd.h"
#include "SystemMetrics.h"
#include "WindowState.h"

namespace vtui {

namespace {

// The style is passed along but not used by the constructor, because Paint reads the window's
// current style each time it runs.
std::unique_ptr<ClassProcedure> MakeStatic(CWnd* window, const CREATESTRUCT& cs) {
  return std::make_unique<StaticProcedure>(window, static_cast<DWORD>(cs.style));
}

// Runs during this file's static initialisation, so the class name is known before any window of
// it is created; the second function makes the CWnd object a new window of this class is attached
// to.
const bool g_registered = [] {
  RegisterClassProcedure("Static", &MakeStatic, [] { return static_cast<CWnd*>(new LayerOwned<CStatic>); });
  return true;
}();

}  // namespace

StaticProcedure::StaticProcedure(CWnd* window, DWORD) : ControlProcedure(window) {}

// Deletes the bitmap only when STM_SETIMAGE was told, through kStaticOwnsImage, that the static
// owns it; otherwise the sender still owns it.
StaticProcedure::~StaticProcedure() {
  if (m_ownsBitmap && m_bitmap) DeleteObject(m_bitmap);
}

void StaticProcedure::Paint(CWnd* window) {
  CPaintDC dc(window);
  CRect client;
  window->GetClientRect(&client);
  const DWORD style = window->GetStyle();
  // The masked type is a single value, not a set of flags, so the cases below compare it as a
  // whole rather than testing bits.
  const DWORD type = style & SS_TYPEMASK;
  switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      dc.FillSolidRect(&client, GetSysColor(type == SS_BLACKRECT  ? COLOR_3DDKSHADOW
                                            : type == SS_GRAYRECT ? COLOR_3DSHADOW
                                                                  : COLOR_3DHILIGHT));
      return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
      const COLORREF c = GetSysColor(type == SS_BLACKFRAME  ? COLOR_3DDKSHADOW
                                     : type == SS_GRAYFRAME ? COLOR_3DSHADOW
                                                            : COLOR_3DHILIGHT);
      dc.Draw3dRect(&client, c, c);
      return;
    }
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME: {
      const COLORREF shadow = GetSysColor(COLOR_3DSHADOW), light = GetSysColor(COLOR_3DHILIGHT);
      if (type == SS_ETCHEDHORZ) {
        dc.FillSolidRect(0, 0, client.Width(), 1, shadow);
        dc.FillSolidRect(0, 1, client.Width(), 1, light);
      } else if (type == SS_ETCHEDVERT) {
        dc.FillSolidRect(0, 0, 1, client.Height(), shadow);
        dc.FillSolidRect(1, 0, 1, client.Height(), light);
      } else {
        dc.Draw3dRect(&client, shadow, light);
      }
      return;
    }
    case SS_OWNERDRAW: {
      CWnd* parent = window->GetParent();
      if (!parent) return;
      // ODS_DISABLED is the only state passed; the parent draws into this paint DC across the
      // whole client rectangle.
      DRAWITEMSTRUCT item{ODT_STATIC, Id(), 0, ODA_DRAWENTIRE, window->IsWindowEnabled() ? 0u : ODS_DISABLED,
                          m_hwnd, &dc, client, 0};
      parent->SendMessage(WM_DRAWITEM, Id(), reinterpret_cast<LPARAM>(&item));
      return;
    }
    default:
      break;
  }
  // The parent may do anything in its colour answer, including destroying this window, so painting
  // stops once the handle is gone.
  HBRUSH brush = AskColours(dc, WM_CTLCOLORSTATIC);
  if (!IsWindow(m_hwnd)) return;
  PaintBackground(dc, brush);
  if (type == SS_BITMAP) {
    CBitmap* bitmap = CBitmap::FromHandle(m_bitmap);
    BITMAP info{};
    if (!bitmap || !bitmap->GetBitmap(&info)) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(bitmap);
    // Centring example: a client 100 wide and a bitmap 40 wide give x = 30; a bitmap wider than
    // the client gives a negative offset and is cut evenly on both sides.
    const int x = (style & SS_CENTERIMAGE) ? (client.Width() - info.bmWidth) / 2 : 0;
    const int y = (style & SS_CENTERIMAGE) ? (client.Height() - info.bmHeight) / 2 : 0;
    dc.BitBlt(x, y, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    return;
  }
  // Icons get only the background.
  if (type == SS_ICON) return;
  if (CFont* font = window->GetFont())
    dc.SelectObject(font);
  else
    dc.SelectStockObject(DEFAULT_GUI_FONT);
  if (!window->IsWindowEnabled()) dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) format |= DT_WORDBREAK;
  if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
  // DT_VCENTER works only on a single line, so SS_CENTERIMAGE text drops word wrapping and is
  // centred vertically on one line.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  format |= DT_EXPANDTABS;
  dc.DrawText(window->State().text, &client, format);
}

bool StaticProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return true;
    // Paint fills its own background, so the erase is reported as done and skipped.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_SETTEXT:
      // A null lParam clears the text.
      window->State().text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      window->Invalidate(FALSE);
      *result = TRUE;
      return true;
    case STM_SETIMAGE: {
      // Only bitmaps are kept; any other image type is ignored and the result is left unchanged.
      if ((wParam & 0xFF) != IMAGE_BITMAP) return true;
      HBITMAP previous = m_bitmap;
      // An owned previous bitmap is deleted here and answered as null, so the caller gets no
      // handle to a deleted object; a borrowed one is answered so the caller can free it.
      if (m_ownsBitmap && previous) DeleteObject(previous), previous = nullptr;
      m_bitmap = reinterpret_cast<HBITMAP>(lParam);
      m_ownsBitmap = (wParam & kStaticOwnsImage) != 0;
      window->Invalidate(FALSE);
      *result = reinterpret_cast<LRESULT>(previous);
      return true;
    }
    case STM_GETIMAGE:
      *result = reinterpret_cast<LRESULT>(m_bitmap);
      return true;
    case WM_GETDLGCODE:
      *result = DLGC_STATIC;
      return true;
    case WM_LBUTTONDOWN:
      // A static with SS_NOTIFY tells its parent of the press, as Windows' static does.
      if (window->GetStyle() & SS_NOTIFY) NotifyParent(STN_CLICKED);
      return true;
    case WM_LBUTTONDBLCLK:
      if (window->GetStyle() & SS_NOTIFY) NotifyParent(STN_DBLCLK);
      return true;
    default:
      return HandleCommon(window, message, wParam, lParam, result);
  }
}

}  // namespace vtui

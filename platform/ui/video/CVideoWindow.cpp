/*
 * Shows a shared VideoPicture in a child window and passes input on. WM_SIZE gives the picture its
 * target size. The new-picture message lets the renderer notify again and invalidates the window,
 * and WM_PAINT draws the picture into the backing surface. Key and mouse messages go to the drain
 * window when one is set; otherwise CWnd handles them.
 */
#include "CVideoWindow.h"

#include <QCursor>

#include "CPaintDC.h"
#include "VideoPicture.h"
#include "WindowMessages.h"
#include "WindowWidget.h"

namespace {

bool IsInputMessage(UINT message) {
  // Both ranges are inclusive: keys from WM_KEYDOWN and mouse messages from WM_MOUSEMOVE, each up
  // to the bound given.
  return (message >= WM_KEYDOWN && message <= 0x0109) || (message >= WM_MOUSEMOVE && message <= 0x020D);
}

}  // namespace

CVideoWindow::CVideoWindow(std::shared_ptr<vtui::VideoPicture> picture) : m_picture(std::move(picture)) {}

CVideoWindow::~CVideoWindow() {
  if (m_hWnd) DestroyWindow();
}

void CVideoWindow::HideCursor(bool hide) {
  m_hideCursor = hide;
  if (vtui::WindowWidget* widget = Widget()) {
    if (hide)
      widget->setCursor(Qt::BlankCursor);
    else
      widget->unsetCursor();
  }
}

LRESULT CVideoWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      m_picture->SetTargetSize(LOWORD(lParam), HIWORD(lParam));
      break;
    case kNewPictureMessage:
      // The flag is cleared before the repaint, so the streaming thread may post again for the
      // next picture; the paint still shows the latest frame, because DrawInto reads whatever was
      // stored last.
      m_picture->NotifyDone();
      Invalidate(FALSE);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // the picture covers the whole window
    case WM_PAINT: {
      CPaintDC dc(this);
      auto surface = BackingSurface();
      // Black until the first picture arrives.
      if (!m_picture->DrawInto(*surface)) std::fill(surface->pixels.begin(), surface->pixels.end(), 0u);
      return 0;
    }
    case WM_SETCURSOR:
      if (m_hideCursor) return TRUE;
      break;
    default:
      break;
  }
  if (IsInputMessage(message)) {
    // The message is posted rather than handled here, and this window answers 0, so CWnd never
    // sees it.
    if (const HWND drain = m_drain) {
      ::PostMessage(drain, message, wParam, lParam);
      return 0;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

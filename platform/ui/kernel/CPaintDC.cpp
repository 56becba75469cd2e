/*
 * Takes the window's pending invalid area and erase flag into m_ps, clears both so the area counts
 * as painted, and clips to it. It erases only when WM_ERASEBKGND answers 0.
 */
#include "CPaintDC.h"

#include "CWnd.h"
#include "WindowState.h"

CPaintDC::CPaintDC(CWnd* window) : m_pWnd(window) {
  if (!window || !window->m_hWnd) return;
  AttachSurface(window->BackingSurface());
  vtui::WindowState& state = window->State();
  m_ps.hdc = this;
  m_ps.rcPaint = state.invalid;
  const bool erase = state.eraseNeeded;
  state.invalid.SetRectEmpty();
  state.eraseNeeded = false;
  IntersectClipRect(&m_ps.rcPaint);
  m_ps.fErase = erase && window->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(this), 0) == 0;
}

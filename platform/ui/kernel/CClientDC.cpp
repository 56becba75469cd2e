/*
 * Binds a DC to a window's backing surface when the window exists.
 */
#include "CClientDC.h"

#include "CWnd.h"

CClientDC::CClientDC(CWnd* window) : m_pWnd(window) {
  if (window && window->m_hWnd) AttachSurface(window->BackingSurface());
}

#include "CWindowDC.h"

#include "CWnd.h"

CWindowDC::CWindowDC(CWnd* window) : m_pWnd(window) {
  if (!window || !window->m_hWnd) return;
  AttachSurface(window->BackingSurface());
  // Window coordinates start at the window's corner, which lies above and left of the client.
  CRect whole, client;
  window->GetWindowRect(&whole);
  window->GetClientRect(&client);
  window->ClientToScreen(&client);
  SetViewportOrg(whole.left - client.left, whole.top - client.top);
}

/*
 * Records what a running folder dialog's callback sends its window: the selection as a path, the
 * status text, and whether OK is enabled. It passes the first two to the hooks a toolkit dialog
 * sets, and sends other messages to CWnd.
 */
#include "FolderBrowserWindow.h"

#include "FolderBrowser.h"

namespace vtui {

LRESULT FolderBrowserWindow::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BFFM_SETSELECTIONA: {
      // wParam TRUE: lParam is a path; FALSE: an item list.
      std::string path;
      if (wParam) {
        if (lParam) path = reinterpret_cast<LPCSTR>(lParam);
      } else {
        // An item without a path leaves the selection empty.
        char buffer[MAX_PATH] = "";
        if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), buffer)) path = buffer;
      }
      m_selection = path;
      if (m_onSelection) m_onSelection(path);
      return 0;
    }
    case BFFM_SETSTATUSTEXTA:
      m_statusText = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (m_onStatusText) m_onStatusText(m_statusText);
      return 0;
    case BFFM_ENABLEOK:
      m_okEnabled = lParam != 0;
      return 0;
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

}  // namespace vtui

#pragma once
// The window of a running folder dialog, as its callback sees it: it takes BFFM_SETSELECTIONA,
// BFFM_SETSTATUSTEXTA and BFFM_ENABLEOK and hands them to the toolkit's dialog, if any.

#include <functional>
#include <string>

#include "CWnd.h"

namespace vtui {

class FolderBrowserWindow : public CWnd {
public:
  /// The selection and status text the callback last set.
  std::string m_selection;
  std::string m_statusText;
  BOOL m_okEnabled = TRUE;
  /// Called with each new selection and status text while a toolkit dialog shows them.
  std::function<void(const std::string&)> m_onSelection;
  std::function<void(const std::string&)> m_onStatusText;

  /// Answers the BFFM_ messages of the callback.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace vtui

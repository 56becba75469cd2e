/*
 * Folder browser that selects a preset folder when it opens and keeps the status text in step with
 * the selection.
 */
#include "CSBDestination.h"

CSBDestination::CSBDestination(HWND owner, int titleId) : CBrowseForFolder(owner, nullptr, titleId) {}

CSBDestination::~CSBDestination() = default;

void CSBDestination::OnInit() const {
  // The selection and the status text both come from the preset path.
  SetSelection(m_InitialSelection);
  SetStatusText(m_InitialSelection);
}

void CSBDestination::OnSelChanged(LPCITEMIDLIST item) const {
  char path[MAX_PATH] = {};
  SetStatusText(SHGetPathFromIDList(item, path) ? path : "");
}

/*
 * Wraps the system's folder dialog. The constructor fills one BROWSEINFO that points at this
 * object's title and display-name buffers and at a static callback. The setters edit that
 * BROWSEINFO only while no dialog window is known. SelectFolder runs the dialog and turns the
 * returned item into a path, and the callback records the dialog window so that SetSelection and
 * SetStatusText can send to it.
 */
#include "CBrowseForFolder.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "ModuleResources.h"

CBrowseForFolder::CBrowseForFolder(HWND owner, LPCITEMIDLIST root, int titleId) {
  m_BrowseInfo.hwndOwner = owner;
  m_BrowseInfo.pidlRoot = root;
  m_BrowseInfo.pszDisplayName = m_DisplayName;
  m_BrowseInfo.lpszTitle = nullptr;
  m_BrowseInfo.ulFlags = 0;
  m_BrowseInfo.lpfn = &CBrowseForFolder::BrowseCallback;
  // The object's address travels as lParam so that the static callback can reach this instance's
  // handlers.
  m_BrowseInfo.lParam = reinterpret_cast<LPARAM>(this);
  SetTitle(titleId);
}

CBrowseForFolder::~CBrowseForFolder() = default;

void CBrowseForFolder::SetOwner(HWND owner) {
  if (!IsDialogOpen()) m_BrowseInfo.hwndOwner = owner;
}

void CBrowseForFolder::SetRoot(LPCITEMIDLIST root) {
  if (!IsDialogOpen()) m_BrowseInfo.pidlRoot = root;
}

void CBrowseForFolder::SetTitle(const std::string& title) {
  if (IsDialogOpen()) return;
  m_Title = title;
  // lpszTitle points into m_Title, so it stays valid until the title is set again.
  m_BrowseInfo.lpszTitle = m_Title.c_str();
}

bool CBrowseForFolder::SetTitle(int titleId) {
  if (IsDialogOpen() || titleId <= 0) return false;
  char text[MAX_PATH] = {};
  if (LoadString(AfxGetResourceHandle(), static_cast<UINT>(titleId), text, static_cast<int>(sizeof text)) <= 0)
    return false;
  SetTitle(std::string(text));
  return true;
}

void CBrowseForFolder::SetFlags(UINT flags) {
  if (!IsDialogOpen()) m_BrowseInfo.ulFlags = flags;
}

bool CBrowseForFolder::SelectFolder() {
  LPITEMIDLIST item = SHBrowseForFolder(&m_BrowseInfo);
  bool chosen = false;
  if (item != nullptr) {
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDList(item, path)) {
      m_SelectedPath = path;
      chosen = true;
    }
    // The returned item list is freed through the shell's allocator whether or not it had a path.
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator != nullptr) {
      allocator->Free(item);
      allocator->Release();
    }
  }
  // Forgetting the window once the dialog has returned reopens the setters and turns SetSelection
  // and SetStatusText into no-ops.
  m_DialogWindow = nullptr;
  return chosen;
}

std::string CBrowseForFolder::GetSelectedFolder() const {
  if (m_SelectedPath.empty()) return std::string();
  // Callers append file names directly, so the folder ends in exactly one separator.
  const size_t last = m_SelectedPath.find_last_not_of('/');
  if (last == std::string::npos) return "/";
  return m_SelectedPath.substr(0, last + 1) + "/";
}

void CBrowseForFolder::SetSelection(const std::string& path) const {
  if (m_DialogWindow != nullptr)
    ::SendMessage(m_DialogWindow, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
}

void CBrowseForFolder::SetStatusText(const std::string& text) const {
  if (m_DialogWindow != nullptr)
    ::SendMessage(m_DialogWindow, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int CBrowseForFolder::BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data) {
  auto* self = reinterpret_cast<CBrowseForFolder*>(data);
  // Every callback message stores the window, not only BFFM_INITIALIZED, so OnInit and
  // OnSelChanged can already send to the dialog.
  self->m_DialogWindow = window;
  if (message == BFFM_INITIALIZED)
    self->OnInit();
  else if (message == BFFM_SELCHANGED)
    self->OnSelChanged(reinterpret_cast<LPCITEMIDLIST>(lParam));
  return 0;
}

#include "FolderBrowser.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstring>

#include "DialogHooks.h"
#include "FolderBrowserWindow.h"
#include "MessageQueue.h"
#include "WindowWidget.h"

/// One item: its size, whether it has a file-system path, the path and its NUL; a size of 0
/// ends the list, as the shell's lists end.
struct ITEMIDLIST {
  WORD cb;
  BYTE hasPath;
  char path[1];
};

namespace {

constexpr size_t kHeader = offsetof(ITEMIDLIST, path);

vtui::FolderBrowserWindow* g_running = nullptr;
std::string g_lastSelection;
std::string g_lastStatusText;

/// The running dialog's window while the hook or the toolkit's dialog runs; it goes after.
class RunningDialog {
public:
  explicit RunningDialog(HWND owner) : m_previous(g_running) {
    m_window.CreateEx(0, "#32770", "", WS_POPUP, 0, 0, 0, 0, owner, nullptr);
    g_running = &m_window;
  }
  ~RunningDialog() {
    g_lastSelection = m_window.m_selection;
    g_lastStatusText = m_window.m_statusText;
    g_running = m_previous;
    if (m_window.m_hWnd) m_window.DestroyWindow();
  }
  vtui::FolderBrowserWindow& Window() { return m_window; }

private:
  vtui::FolderBrowserWindow m_window;
  vtui::FolderBrowserWindow* m_previous;
};

/// The last part of a path, as the dialog's display name.
std::string DisplayName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos || p.size() == 1 ? p : p.substr(slash + 1);
}

/// The toolkit's folder chooser with the callback's messages; false when cancelled.
bool RunToolkitDialog(const BROWSEINFOA& info, RunningDialog& running, std::string* chosen) {
  // Without a display nobody could answer: the dialog counts as cancelled.
  if (!vtui::HasDisplay() || !vtui::OnWindowThread()) return false;
  CWnd* owner = CWnd::FromHandle(info.hwndOwner);
  QWidget* parent = owner && owner->Widget() ? owner->Widget()->window() : nullptr;
  QFileDialog dialog(parent, QString::fromUtf8(info.lpszTitle ? info.lpszTitle : ""));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, !(info.ulFlags & BIF_BROWSEINCLUDEFILES));
  const QString title = dialog.windowTitle();
  HWND handle = running.Window().m_hWnd;
  running.Window().m_onSelection = [&dialog](const std::string& path) {
    dialog.setDirectory(QString::fromStdString(path));
  };
  running.Window().m_onStatusText = [&dialog, title](const std::string& text) {
    // The toolkit's chooser has no status line: the text follows the title.
    dialog.setWindowTitle(text.empty() ? title : title + " - " + QString::fromStdString(text));
  };
  if (info.lpfn) {
    QObject::connect(&dialog, &QFileDialog::currentChanged, [&info, handle](const QString& path) {
      LPITEMIDLIST item = ILCreateFromPathA(path.toUtf8().constData());
      info.lpfn(handle, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item), info.lParam);
      ILFree(item);
    });
    QTimer::singleShot(0, &dialog, [&info, handle] { info.lpfn(handle, BFFM_INITIALIZED, 0, info.lParam); });
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *chosen = dialog.selectedFiles().first().toStdString();
  return true;
}

}  // namespace

namespace vtui {

HWND FolderDialogWindow() {
  return g_running ? g_running->m_hWnd : nullptr;
}
std::string FolderDialogSelection() {
  return g_running ? g_running->m_selection : g_lastSelection;
}
std::string FolderDialogStatusText() {
  return g_running ? g_running->m_statusText : g_lastStatusText;
}

}  // namespace vtui

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
  if (!info) return nullptr;
  if (info->pszDisplayName) info->pszDisplayName[0] = '\0';
  std::string chosen;
  bool ok = false;
  {
    RunningDialog running(info->hwndOwner);
    if (auto hook = vtui::FolderDialogHook())
      ok = hook(*info, &chosen);
    else
      ok = RunToolkitDialog(*info, running, &chosen);
  }
  if (!ok) return nullptr;
  LPITEMIDLIST item = ILCreateFromPathA(chosen.c_str());
  if (item && info->pszDisplayName) {
    const std::string name = DisplayName(chosen);
    const size_t n = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(info->pszDisplayName, name.data(), n);
    info->pszDisplayName[n] = '\0';
  }
  return item;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path) {
  if (!path) return FALSE;
  path[0] = '\0';
  if (!item || item->cb < kHeader + 1 || !item->hasPath) return FALSE;
  const size_t length = std::strlen(item->path);
  // A path longer than the caller's MAX_PATH bytes is refused, not cut.
  if (length >= static_cast<size_t>(MAX_PATH)) return FALSE;
  std::memcpy(path, item->path, length + 1);
  return TRUE;
}

HRESULT SHGetMalloc(IMalloc** allocator) {
  return CoGetMalloc(1, allocator);
}

LPITEMIDLIST ILCreateFromPathA(LPCSTR path) {
  const std::string text = path ? path : "";
  const size_t size = kHeader + text.size() + 1;
  if (size > 0xFFFF) return nullptr;
  // The item and the list's closing size of 0 in one block of the shell allocator.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(size + sizeof(WORD)));
  if (!block) return nullptr;
  auto* item = reinterpret_cast<ITEMIDLIST*>(block);
  item->cb = static_cast<WORD>(size);
  item->hasPath = text.empty() ? 0 : 1;
  std::memcpy(item->path, text.c_str(), text.size() + 1);
  const WORD end = 0;
  std::memcpy(block + size, &end, sizeof end);
  return item;
}

void ILFree(LPITEMIDLIST item) {
  CoTaskMemFree(item);
}

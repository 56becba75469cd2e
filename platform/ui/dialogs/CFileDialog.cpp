#include "CFileDialog.h"

#include <QFileDialog>
#include <QStringList>
#include <cstring>
#include <mutex>

#include "DialogHooks.h"
#include "FileFilter.h"
#include "MessageQueue.h"
#include "WindowWidget.h"

namespace {

thread_local DWORD t_dialogError = 0;
std::mutex g_filtersLock;
std::vector<vtui::FileFilter> g_lastFilters;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The extension's dot in a name; npos without one (a leading dot names a hidden file).
size_t ExtensionDot(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string::npos : dot;
}

/// The longest type name the type list shows, in characters: the list and the dialog stay
/// that wide, however many patterns a type has.
constexpr int kTypeNameLength = 48;

/// A type's name as the list shows it: a longer one cut, its pattern list "(*.a;*.b;...)" after
/// a whole pattern, with an ellipsis. Only the name is cut: the type matches all its patterns.
QString ShownTypeName(const QString& description) {
  if (description.size() <= kTypeNameLength) return description;
  const QString ellipsis(QChar(0x2026));
  const qsizetype open = description.lastIndexOf('(');
  if (open >= 0 && description.endsWith(')')) {
    // Room for the ellipsis and the closing bracket.
    for (qsizetype end = kTypeNameLength - 2; end > open + 1; --end) {
      const QChar c = description[end - 1];
      if (c == ';' || c == ',' || c == ' ') return description.left(end) + ellipsis + ")";
    }
  }
  qsizetype end = kTypeNameLength - 1;
  if (description[end - 1].isHighSurrogate()) --end;
  return description.left(end) + ellipsis;
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : m_bOpenFileDialog(openFileDialog),
      m_filterText(filter ? filter : ""),
      m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_fileBuffer(MAX_PATH, '\0') {
  m_pParentWnd = parent;
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
  if (fileName) std::strncpy(m_fileBuffer.data(), fileName, m_fileBuffer.size() - 1);
  m_ofn.lpstrFile = m_fileBuffer.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_fileBuffer.size());
  m_ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
  // The system's form of the filter: each text ending in a NUL, the list in two.
  for (const vtui::FileFilter& f : vtui::ParseFileFilter(m_filterText)) {
    std::string patterns;
    for (const std::string& p : f.patterns) patterns += (patterns.empty() ? "" : ";") + p;
    m_filterBlock += f.description + '\0' + patterns + '\0';
  }
  m_filterBlock += '\0';
  m_ofn.lpstrFilter = m_filterBlock.size() > 1 ? m_filterBlock.c_str() : nullptr;
}

CFileDialog::~CFileDialog() = default;

DWORD CommDlgExtendedError() { return t_dialogError; }

std::vector<vtui::FileFilter> vtui::FileDialogFilters() {
  std::lock_guard<std::mutex> hold(g_filtersLock);
  return g_lastFilters;
}

INT_PTR CFileDialog::DoModal() {
  m_chosen.clear();
  t_dialogError = 0;
  {
    std::lock_guard<std::mutex> hold(g_filtersLock);
    g_lastFilters = vtui::ParseFileFilter(m_filterText);
  }
  const bool multiple = m_bOpenFileDialog && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
  std::vector<std::string> chosen;
  bool ok = false;
  if (auto hook = vtui::FileDialogHook()) {
    ok = hook(m_bOpenFileDialog != FALSE, &chosen);
  } else if (vtui::HasDisplay() && vtui::OnWindowThread()) {
    CWnd* owner = m_pParentWnd ? m_pParentWnd : CWnd::FromHandle(m_ofn.hwndOwner);
    QWidget* parent = owner && owner->Widget() ? owner->Widget()->window() : nullptr;
    QFileDialog dialog(parent);
    PrepareToolkitDialog(dialog);
    if (dialog.exec() == QDialog::Accepted) {
      for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
      ok = !chosen.empty();
      const int filter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
      if (filter >= 0) m_ofn.nFilterIndex = static_cast<DWORD>(filter + 1);
    }
  } else {
    t_dialogError = CDERR_DIALOGFAILURE;
  }
  if (!ok || chosen.empty()) return IDCANCEL;
  if (!multiple) chosen.resize(1);
  if (!m_bOpenFileDialog && !m_defaultExtension.empty()) {
    // A name typed without an extension gets the default one, as the system's dialog adds it.
    std::string& path = chosen[0];
    if (ExtensionDot(NameOf(path)) == std::string::npos) path += "." + m_defaultExtension;
  }
  m_chosen = chosen;
  FillFileBuffer();
  return IDOK;
}

void CFileDialog::PrepareToolkitDialog(QFileDialog& dialog) const {
  const bool multiple = m_bOpenFileDialog && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
  dialog.setWindowTitle(QString::fromUtf8(m_ofn.lpstrTitle ? m_ofn.lpstrTitle : ""));
  dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(!m_bOpenFileDialog ? QFileDialog::AnyFile
                     : multiple         ? QFileDialog::ExistingFiles
                                        : QFileDialog::ExistingFile);
  if (!m_bOpenFileDialog && !(m_ofn.Flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // The toolkit reads a type's patterns from the brackets that end its filter and shows the
  // filter whole unless told to hide them; the description shows its own patterns already.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  QStringList filters;
  for (const vtui::FileFilter& f : vtui::ParseFileFilter(m_filterText)) {
    QString patterns;
    for (const std::string& p : f.patterns) patterns += (patterns.isEmpty() ? "" : " ") + QString::fromStdString(p);
    filters << ShownTypeName(QString::fromStdString(f.description)) + " (" + patterns + ")";
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = m_ofn.nFilterIndex > 0 ? static_cast<int>(m_ofn.nFilterIndex) - 1 : 0;
    if (index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!m_defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(m_defaultExtension));
  if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) dialog.setDirectory(QString::fromUtf8(m_ofn.lpstrInitialDir));
  if (m_ofn.lpstrFile && *m_ofn.lpstrFile) dialog.selectFile(QString::fromUtf8(m_ofn.lpstrFile));
}

bool CFileDialog::FillFileBuffer() {
  if (!m_ofn.lpstrFile || m_ofn.nMaxFile == 0 || m_chosen.empty()) return false;
  std::string block;
  if (m_chosen.size() == 1) {
    block = m_chosen[0];
    block += '\0';
  } else {
    // Several files: the folder, then each name, as the explorer-style dialog writes them.
    block = FolderOf(m_chosen[0]);
    block += '\0';
    for (const std::string& path : m_chosen) {
      block += NameOf(path);
      block += '\0';
    }
  }
  block += '\0';
  const std::string& first = m_chosen[0];
  if (block.size() > m_ofn.nMaxFile) {
    // Too small a buffer keeps the first file when it fits; the walk still has them all.
    if (first.size() + 1 <= m_ofn.nMaxFile)
      std::memcpy(m_ofn.lpstrFile, first.c_str(), first.size() + 1);
    else
      m_ofn.lpstrFile[0] = '\0';
    return false;
  }
  std::memcpy(m_ofn.lpstrFile, block.data(), block.size());
  const size_t slash = first.rfind('/');
  m_ofn.nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : std::min<size_t>(slash + 1, 0xFFFF));
  const size_t dot = ExtensionDot(NameOf(first));
  m_ofn.nFileExtension =
      static_cast<WORD>(dot == std::string::npos ? 0 : std::min<size_t>(m_ofn.nFileOffset + dot + 1, 0xFFFF));
  return true;
}

std::string CFileDialog::GetPathName() const {
  return m_chosen.empty() ? std::string() : m_chosen[0];
}

std::string CFileDialog::GetFileName() const {
  return NameOf(GetPathName());
}

std::string CFileDialog::GetFileExt() const {
  const std::string name = GetFileName();
  const size_t dot = ExtensionDot(name);
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialog::GetFileTitle() const {
  const std::string name = GetFileName();
  const size_t dot = ExtensionDot(name);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileDialog::GetFolderPath() const {
  return FolderOf(GetPathName());
}

POSITION CFileDialog::GetStartPosition() const {
  return m_chosen.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

std::string CFileDialog::GetNextPathName(POSITION& position) const {
  const uintptr_t at = reinterpret_cast<uintptr_t>(position);
  if (at == 0 || at > m_chosen.size()) {
    position = nullptr;
    return std::string();
  }
  position = at < m_chosen.size() ? reinterpret_cast<POSITION>(at + 1) : nullptr;
  return m_chosen[at - 1];
}

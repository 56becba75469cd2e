/*
 * Keeps a path with the stat facts of its directory entry, splits paths into folder, name and
 * extension, and archives text and path. SetPath and Refresh fill the entry; a load clears it, so
 * Refresh must follow to look the new path up.
 */
#include "CQXFileInfo.h"

#include <sys/stat.h>

#include <utility>

#include "CArchive.h"

CQXFileInfo::CQXFileInfo(const std::string& path) { SetPath(path); }

int CQXFileInfo::SetPath(const std::string& path) {
  m_Path = path;
  // A failed lookup resets the entry, so facts of a previous path do not remain; Refresh alone
  // would leave them.
  if (Refresh()) return 1;
  m_Entry = Entry();
  return 0;
}

int CQXFileInfo::Refresh() {
  struct stat st;
  // An empty path never reaches stat and counts as not found.
  if (m_Path.empty() || stat(m_Path.c_str(), &st) != 0) return 0;
  m_Entry.found = true;
  m_Entry.directory = S_ISDIR(st.st_mode);
  m_Entry.size = static_cast<uint64_t>(st.st_size);
  m_Entry.modified = static_cast<int64_t>(st.st_mtime);
  m_Entry.device = st.st_dev;
  m_Entry.inode = st.st_ino;
  return 1;
}

void CQXFileInfo::SplitPath(const std::string& path, std::string* folder, std::string* name, std::string* extension) {
  // Windows paths ("C:\Video\clip.avi"), as older settings and batch lists hold them, split too.
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  const size_t separator = path.find_last_of("/\\");
  size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  // The drive stays in the folder: for "C:clip.avi" the name starts at 2, giving folder "C:", name
  // "clip".
  if (drive && nameStart < 2) nameStart = 2;
  const size_t dot = path.rfind('.');
  // A point before the name belongs to a folder: "dir.v/clip" gives name "clip" and no extension.
  const size_t nameEnd = (dot == std::string::npos || dot < nameStart) ? path.size() : dot;
  if (folder) *folder = path.substr(0, nameStart);
  if (name) *name = path.substr(nameStart, nameEnd - nameStart);
  if (extension) *extension = path.substr(nameEnd);
}

std::string CQXFileInfo::GetBaseName() const {
  std::string name;
  SplitPath(m_Path, nullptr, &name, nullptr);
  return name;
}

std::string CQXFileInfo::GetExtension() const {
  std::string extension;
  SplitPath(m_Path, nullptr, nullptr, &extension);
  return extension;
}

void CQXFileInfo::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << m_Text << m_Path;
    return;
  }
  std::string text, path;
  archive >> text >> path;
  m_Text = std::move(text);
  m_Path = std::move(path);
  m_Entry = Entry();
}

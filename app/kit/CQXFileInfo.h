#pragma once
// A file path with the file's directory entry and its name parts.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "CObject.h"

class CQXFileInfo : public CObject {
 public:
  /// What the directory lookup found: all zero when nothing was found.
  struct Entry {
    bool found = false;
    bool directory = false;
    uint64_t size = 0;
    int64_t modified = 0;  ///< seconds since 1970
    dev_t device = 0;
    ino_t inode = 0;
  };

  CQXFileInfo() = default;
  explicit CQXFileInfo(const std::string& path);
  ~CQXFileInfo() override = default;

  /// Stores the path and looks it up; 1 when found, else 0 (the entry is zeroed).
  int SetPath(const std::string& path);
  /// Looks the stored path up again; 1 when found (the entry is replaced), else 0 (the
  /// entry stays as it was).
  int Refresh();
  /// The file name without folder and extension.
  std::string GetBaseName() const;
  /// The extension with its point, or empty.
  std::string GetExtension() const;

  /// The text, then the path, as two archive texts. A load takes both or, when the archive
  /// ends early (CFileException), neither; the directory entry is not archived, so a load
  /// zeroes it rather than keep facts of another file (Refresh looks the new path up).
  void Serialize(CArchive& archive) override;

  const std::string& GetPath() const { return m_Path; }
  const Entry& GetEntry() const { return m_Entry; }
  bool IsDirectory() const { return m_Entry.found && m_Entry.directory; }

  /// Splits a path as the C runtime does: folder (a leading drive such as "C:" and the
  /// folders up to the last '/' or '\\'), name, extension (from the last point of the name).
  static void SplitPath(const std::string& path, std::string* folder, std::string* name, std::string* extension);

 private:
  Entry m_Entry;
  std::string m_Text;
  std::string m_Path;
};

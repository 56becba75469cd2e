#pragma once
// A binary file, opened for reading or writing, as the framework's archive and the kit's
// image reader use it. Failures throw CFileException; a short read is not a failure.

#include <cstdint>
#include <cstdio>
#include <string>

#include "CFileException.h"
#include "WinTypes.h"

class CFile {
 public:
  enum OpenFlags : UINT { modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002, modeCreate = 0x1000 };
  enum SeekPosition { begin = SEEK_SET, current = SEEK_CUR, end = SEEK_END };

  CFile() = default;
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  /// Opens a path; FALSE when it cannot be opened (modeCreate truncates or creates).
  BOOL Open(const std::string& path, UINT flags);
  /// Reads up to count bytes; the number read, 0 at the end.
  UINT Read(void* buffer, UINT count);
  /// Writes all bytes or throws.
  void Write(const void* buffer, UINT count);
  /// Moves the position; the new position. Throws for a position before the start.
  uint64_t Seek(int64_t offset, SeekPosition from);
  uint64_t GetPosition() const;
  uint64_t GetLength() const;
  void Flush();
  void Close();
  bool IsOpen() const { return m_file != nullptr; }
  const std::string& GetFilePath() const { return m_path; }

 private:
  std::FILE* m_file = nullptr;
  std::string m_path;
};

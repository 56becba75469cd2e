#pragma once
// The framework's archive over a file: numbers little-endian, texts length-prefixed. It keeps
// no buffer of its own, so the file's position is always the archive's and a class may read
// or write the file directly after Flush.

#include <string>

#include "CFile.h"
#include "WinTypes.h"

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode) : m_file(file), m_loading((mode & load) != 0) {}

  bool IsLoading() const { return m_loading; }
  bool IsStoring() const { return !m_loading; }
  CFile* GetFile() const { return m_file; }
  /// Hands written bytes to the file.
  void Flush();
  void Close() { Flush(); }

  CArchive& operator<<(BYTE value);
  CArchive& operator<<(WORD value);
  CArchive& operator<<(LONG value);
  CArchive& operator<<(DWORD value);
  /// The 8 bytes of the IEEE double, little-endian.
  CArchive& operator<<(double value);
  /// A byte length below 255; else 0xFF and a 16-bit length below 0xFFFE; else 0xFF,
  /// 0xFFFF and a 32-bit length; then the bytes. (A 16-bit 0xFFFE marks a Unicode text to
  /// other readers of the format; reading still takes it as that length, as older files hold it.)
  CArchive& operator<<(const std::string& text);
  /// Each read throws CFileException (endOfFile) when the file ends first.
  CArchive& operator>>(BYTE& value);
  CArchive& operator>>(WORD& value);
  CArchive& operator>>(LONG& value);
  CArchive& operator>>(DWORD& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(std::string& text);

  void Write(const void* buffer, UINT count);
  /// Reads exactly count bytes or throws.
  void ReadExactly(void* buffer, UINT count);

 private:
  CFile* m_file;
  bool m_loading;
};

/*
 * Wraps a stdio FILE opened in binary mode, throwing CFileException for failed reads, writes,
 * seeks, flushes and closes, while a short read just returns fewer bytes. GetLength flushes
 * pending writes before asking the system for the size, so the length includes bytes still in the
 * stdio buffer.
 */
#include "CFile.h"

#include <sys/stat.h>

CFile::~CFile() {
  if (m_file != nullptr) std::fclose(m_file);
}

BOOL CFile::Open(const std::string& path, UINT flags) {
  // An open CFile cannot be opened again until Close.
  if (m_file != nullptr) return FALSE;
  const char* mode = "rb";
  // modeCreate creates or truncates; modeWrite and modeReadWrite without it both use "r+b", which
  // needs an existing file; no flags opens for reading only.
  if (flags & modeCreate) mode = (flags & modeReadWrite) ? "w+b" : "wb";
  else if (flags & modeReadWrite) mode = "r+b";
  else if (flags & modeWrite) mode = "r+b";
  m_file = std::fopen(path.c_str(), mode);
  if (m_file == nullptr) return FALSE;
  m_path = path;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (m_file == nullptr) throw CFileException(CFileException::genericException, "file not open");
  const size_t read = std::fread(buffer, 1, count, m_file);
  // ferror tells a failure from the end of the file, where the smaller count is simply returned.
  if (read < count && std::ferror(m_file)) throw CFileException(CFileException::genericException, "read failed: " + m_path);
  return static_cast<UINT>(read);
}

void CFile::Write(const void* buffer, UINT count) {
  if (m_file == nullptr) throw CFileException(CFileException::genericException, "file not open");
  if (count != 0 && std::fwrite(buffer, 1, count, m_file) != count)
    throw CFileException(CFileException::diskFull, "write failed: " + m_path);
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from) {
  // from is given to fseeko as its whence, since the SeekPosition values are SEEK_SET, SEEK_CUR
  // and SEEK_END.
  if (m_file == nullptr || fseeko(m_file, static_cast<off_t>(offset), from) != 0)
    throw CFileException(CFileException::genericException, "seek failed: " + m_path);
  return GetPosition();
}

uint64_t CFile::GetPosition() const {
  if (m_file == nullptr) return 0;
  const off_t position = ftello(m_file);
  // A failed ftello reports position 0.
  return position < 0 ? 0 : static_cast<uint64_t>(position);
}

uint64_t CFile::GetLength() const {
  if (m_file == nullptr) return 0;
  std::fflush(m_file);
  struct stat info {};
  if (fstat(fileno(m_file), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

void CFile::Flush() {
  if (m_file != nullptr && std::fflush(m_file) != 0) throw CFileException(CFileException::diskFull, "flush failed: " + m_path);
}

void CFile::Close() {
  if (m_file == nullptr) return;
  const int result = std::fclose(m_file);
  // The handle is dropped before the throw, so the destructor does not close it again.
  m_file = nullptr;
  if (result != 0) throw CFileException(CFileException::diskFull, "close failed: " + m_path);
}

/*
 * Implements IStream over a POSIX file descriptor that the object owns and closes when its last
 * reference is released. Each call that touches the descriptor holds m_lock, so the shared file
 * offset is moved by one call at a time; CopyTo reuses Read chunk by chunk and writes each chunk
 * to the target stream. CreateFileStream maps the STGM access and create bits to open flags and
 * hands the new object to the caller without calling AddRef.
 */
#include "FileStream.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Streams.h"

CFileStream::~CFileStream() { close(m_fd); }

HRESULT CFileStream::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CFileStream::AddRef() { return ++m_refs; }

ULONG CFileStream::Release() {
  const ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

HRESULT CFileStream::Read(void* buffer, ULONG bytes, ULONG* read) {
  if (read) *read = 0;
  if (!buffer && bytes) return STG_E_INVALIDPOINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  ULONG done = 0;
  // A read interrupted by a signal is retried and end of file (0) stops the loop, so a short read
  // answers S_FALSE with the count actually read.
  while (done < bytes) {
    const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return STG_E_READFAULT;
    if (n == 0) break;
    done += static_cast<ULONG>(n);
  }
  if (read) *read = done;
  return done == bytes ? S_OK : S_FALSE;
}

HRESULT CFileStream::Write(const void* buffer, ULONG bytes, ULONG* written) {
  if (written) *written = 0;
  if (!buffer && bytes) return STG_E_INVALIDPOINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  ULONG done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk maps to STG_E_MEDIUMFULL and every other write error to STG_E_WRITEFAULT; on
    // these returns *written keeps the 0 set at entry.
    if (n < 0) return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    done += static_cast<ULONG>(n);
  }
  if (written) *written = done;
  return S_OK;
}

HRESULT CFileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  int whence;
  // The stream origins are translated case by case, so their values need not equal the SEEK_
  // constants.
  switch (origin) {
    case STREAM_SEEK_SET: whence = SEEK_SET; break;
    case STREAM_SEEK_CUR: whence = SEEK_CUR; break;
    case STREAM_SEEK_END: whence = SEEK_END; break;
    default: return STG_E_INVALIDFUNCTION;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  const off_t at = lseek(m_fd, static_cast<off_t>(move.QuadPart), whence);
  if (at < 0) return STG_E_INVALIDFUNCTION;
  if (newPosition) newPosition->QuadPart = static_cast<ULONGLONG>(at);
  return S_OK;
}

HRESULT CFileStream::SetSize(ULARGE_INTEGER size) {
  // off_t is signed, so sizes above INT64_MAX are refused before the cast; any ftruncate failure
  // is answered as STG_E_MEDIUMFULL.
  if (size.QuadPart > static_cast<ULONGLONG>(INT64_MAX)) return STG_E_INVALIDFUNCTION;
  std::lock_guard<std::mutex> guard(m_lock);
  return ftruncate(m_fd, static_cast<off_t>(size.QuadPart)) == 0 ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT CFileStream::CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  if (!target) return STG_E_INVALIDPOINTER;
  ULONGLONG totalRead = 0, totalWritten = 0;
  std::vector<BYTE> chunk(64 * 1024);
  HRESULT hr = S_OK;
  // Copies in 64 KiB chunks until bytes have been read or Read yields nothing; Read takes the lock
  // itself, so none is held here. Example: bytes 100000 reads 65536, then 34464.
  while (totalRead < bytes.QuadPart) {
    const ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(chunk.size(), bytes.QuadPart - totalRead));
    ULONG got = 0;
    hr = Read(chunk.data(), want, &got);
    if (FAILED(hr) || got == 0) break;
    totalRead += got;
    ULONG put = 0;
    hr = target->Write(chunk.data(), got, &put);
    totalWritten += put;
    if (FAILED(hr)) break;
  }
  if (read) read->QuadPart = totalRead;
  if (written) written->QuadPart = totalWritten;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CFileStream::Commit(DWORD) {
  std::lock_guard<std::mutex> guard(m_lock);
  // fsync fails with EINVAL on descriptors that cannot be synchronized, such as pipes, and that
  // counts as success.
  return fsync(m_fd) == 0 || errno == EINVAL ? S_OK : STG_E_WRITEFAULT;
}

HRESULT CFileStream::Revert() { return S_OK; }
HRESULT CFileStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT CFileStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT CFileStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDPOINTER;
  struct stat st;
  std::lock_guard<std::mutex> guard(m_lock);
  if (fstat(m_fd, &st) != 0) return STG_E_ACCESSDENIED;
  std::memset(stat, 0, sizeof *stat);
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = static_cast<ULONGLONG>(st.st_size);
  return S_OK;
}

HRESULT CFileStream::Clone(IStream** copy) {
  if (!copy) return STG_E_INVALIDPOINTER;
  *copy = nullptr;
  return E_NOTIMPL;
}

namespace vt {

HRESULT CreateFileStream(const std::string& path, DWORD mode, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  int flags = O_CLOEXEC;
  // Only the low two bits of mode choose the access, matched against STGM_READ, STGM_WRITE and
  // STGM_READWRITE; any other pattern in them gives E_INVALIDARG. STGM_CREATE adds O_CREAT and
  // O_TRUNC, so an existing file is emptied.
  switch (mode & 0x3) {
    case STGM_READ: flags |= O_RDONLY; break;
    case STGM_WRITE: flags |= O_WRONLY; break;
    case STGM_READWRITE: flags |= O_RDWR; break;
    default: return E_INVALIDARG;
  }
  if (mode & STGM_CREATE) flags |= O_CREAT | O_TRUNC;
  const int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return HresultFromErrno(errno);
  *stream = new (std::nothrow) CFileStream(fd);
  // The descriptor is closed here because no object exists to own it.
  if (!*stream) {
    close(fd);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace vt

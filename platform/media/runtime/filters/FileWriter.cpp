#include "FileWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "FfmpegTypes.h"
#include "GraphRunState.h"
#include "TemporaryOutput.h"

namespace {

/// The mode a new file gets: what the process's mask leaves of read and write for all.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) {
      const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
      return static_cast<mode_t>(0666 & ~mask);
    }
  }
  return 0644;
}

/// The path writes go to: a symbolic link to a regular file is followed, so the link stays.
HRESULT ResolveDestination(const std::string& path, std::string* target, struct stat* existing, bool* exists) {
  *exists = false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return vt::HresultFromErrno(errno);
    *target = path;
    return S_OK;
  }
  if (!S_ISREG(st.st_mode)) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
  *exists = true;
  *existing = st;
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return vt::HresultFromErrno(errno);
    *target = resolved;
  } else {
    *target = path;
  }
  return S_OK;
}

}  // namespace

HRESULT CFileWriter::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    auto* writer = new CFileWriter(outer, &hr);
    writer->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = writer->NonDelegatingQueryInterface(riid, object);
    writer->NonDelegatingRelease();
    return hr;
  });
}

CFileWriter::CFileWriter(IUnknown* outer, HRESULT* phr)
    : CBaseFilter("file writer", outer, &m_lock, CLSID_FileWriter, phr), m_input(this, phr) {
  // The coarse clock is the one file times are taken from.
  clock_gettime(CLOCK_REALTIME_COARSE, &m_createdAt);
}

CFileWriter::~CFileWriter() {
  std::lock_guard<std::mutex> guard(m_fileLock);
  Discard();
}

HRESULT CFileWriter::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IFileSinkFilter) return GetInterface(static_cast<IFileSinkFilter*>(this), object);
  if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
  return CBaseFilter::NonDelegatingQueryInterface(riid, object);
}

HRESULT CFileWriter::SetFileName(LPCOLESTR file, const AM_MEDIA_TYPE*) {
  if (!file) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_lock);
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    const std::u16string wide = vt::WideString(file);
    const std::string path = vt::Utf16ToUtf8(wide);
    if (path.empty() || path.back() == '/') return E_INVALIDARG;
    std::string target;
    struct stat existing {};
    bool exists = false;
    const HRESULT hr = ResolveDestination(path, &target, &existing, &exists);
    if (FAILED(hr)) return hr;
    m_file = wide;
    m_destination = path;
    return S_OK;
  });
}

HRESULT CFileWriter::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) {
  if (!file) return E_POINTER;
  *file = nullptr;
  if (type) std::memset(type, 0, sizeof *type);
  CAutoLock lock(&m_lock);
  if (m_file.empty()) return E_FAIL;
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((m_file.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, m_file.c_str(), (m_file.size() + 1) * sizeof(OLECHAR));
  *file = copy;
  if (type) {
    type->majortype = MEDIATYPE_Stream;
    type->subtype = MEDIASUBTYPE_Avi;
  }
  return S_OK;
}

HRESULT CFileWriter::OpenTemporary() {
  if (m_destination.empty()) return E_UNEXPECTED;
  std::string target;
  struct stat existing {};
  bool exists = false;
  HRESULT hr = ResolveDestination(m_destination, &target, &existing, &exists);
  if (FAILED(hr)) return hr;
  // What a run of this destination that was killed outright left behind.
  vt::RemoveStaleTemporaryOutputs(target, m_createdAt);
  // Beside the destination, so the rename stays on one file system; never a finished name.
  std::vector<char> name(target.begin(), target.end());
  const char suffix[] = ".XXXXXX.part";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int fd = mkostemps(name.data(), 5, O_CLOEXEC);
  // The file is being created: a missing entry is its folder.
  if (fd < 0) return errno == ENOENT ? HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) : vt::HresultFromErrno(errno);
  // The lock tells a later run that this file is alive. It is held through a second
  // descriptor until the file is renamed or removed, after the writing one is closed. A
  // file system without locks loses only the clean-up of stale files.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) m_lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fchmod(fd, exists ? (existing.st_mode & 07777) : NewFileMode()) != 0) {
    // The file works without its final mode; it keeps the creation mode then.
  }
  m_fd = fd;
  m_temporary = name.data();
  // A program ended at once by a signal removes it from its handler.
  m_record = vt::RecordTemporaryOutput(m_temporary.c_str());
  m_appendAt = 0;
  m_endPending = false;
  m_finished = false;
  m_error = S_OK;
  return S_OK;
}

void CFileWriter::Discard() {
  if (m_fd >= 0) {
    close(m_fd);
    m_fd = -1;
  }
  if (!m_temporary.empty()) {
    unlink(m_temporary.c_str());
    m_temporary.clear();
  }
  ForgetRecord();
  ReleaseLock();
}

void CFileWriter::ForgetRecord() {
  vt::ForgetTemporaryOutput(m_record);
  m_record = -1;
}

void CFileWriter::ReleaseLock() {
  if (m_lockFd >= 0) close(m_lockFd);
  m_lockFd = -1;
}

HRESULT CFileWriter::Pause() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_lock);
    if (m_State == State_Stopped) {
      std::lock_guard<std::mutex> guard(m_fileLock);
      Discard();
      const HRESULT hr = OpenTemporary();
      if (FAILED(hr)) return hr;
    }
    const HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr)) {
      std::lock_guard<std::mutex> guard(m_fileLock);
      Discard();
    }
    return hr;
  });
}

HRESULT CFileWriter::Run(REFERENCE_TIME start) {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_lock);
    const HRESULT hr = CBaseFilter::Run(start);
    if (FAILED(hr)) return hr;
    bool finish = false;
    {
      std::lock_guard<std::mutex> guard(m_fileLock);
      finish = m_endPending && !m_finished;
    }
    if (finish) Finish();
    return S_OK;
  });
}

HRESULT CFileWriter::Stop() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_lock);
    const HRESULT hr = CBaseFilter::Stop();
    // A run that did not finish leaves nothing behind.
    std::lock_guard<std::mutex> guard(m_fileLock);
    Discard();
    return hr;
  });
}

HRESULT CFileWriter::Write(IMediaSample* sample) {
  std::lock_guard<std::mutex> guard(m_fileLock);
  if (m_fd < 0 || m_finished) return VFW_E_WRONG_STATE;
  if (FAILED(m_error)) return m_error;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const LONG length = sample->GetActualDataLength();
  if (length <= 0) return S_OK;
  LONGLONG start = 0, stop = 0;
  int64_t offset = m_appendAt;
  if (sample->GetMediaTime(&start, &stop) == S_OK) {
    if (start < 0) return E_INVALIDARG;
    offset = start;
  }
  size_t done = 0;
  while (done < static_cast<size_t>(length)) {
    const ssize_t n = pwrite(m_fd, data + done, static_cast<size_t>(length) - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_error = vt::ff::HresultOfWriteErrno(n < 0 ? errno : ENOSPC);
      NotifyEvent(EC_ERRORABORT, m_error, 0);
      return m_error;
    }
    done += static_cast<size_t>(n);
  }
  if (offset + length > m_appendAt) m_appendAt = offset + length;
  return S_OK;
}

HRESULT CFileWriter::EndOfStream() {
  {
    std::lock_guard<std::mutex> guard(m_fileLock);
    if (m_fd < 0 || m_finished || m_endPending) return S_OK;
    m_endPending = true;
  }
  if (m_State == State_Running) Finish();
  return S_OK;
}

void CFileWriter::Finish() {
  HRESULT failure = S_OK;
  {
    std::lock_guard<std::mutex> guard(m_fileLock);
    if (m_fd < 0 || m_finished) return;
    m_finished = true;
    // An error anywhere in the run (another branch, a truncated source) voids the file.
    HRESULT runError = S_OK;
    vt::ComPtr<IGraphRunState> state;
    if (m_pGraph && SUCCEEDED(m_pGraph->QueryInterface(IID_IGraphRunState, state.putVoid())) && state)
      state->GetRunError(&runError);
    if (FAILED(m_error) || FAILED(runError)) {
      Discard();
      return;
    }
    if (fdatasync(m_fd) != 0) failure = vt::ff::HresultOfWriteErrno(errno);
    if (close(m_fd) != 0 && SUCCEEDED(failure)) failure = vt::ff::HresultOfWriteErrno(errno);
    m_fd = -1;
    if (SUCCEEDED(failure)) {
      std::string target;
      struct stat existing {};
      bool exists = false;
      failure = ResolveDestination(m_destination, &target, &existing, &exists);
      if (SUCCEEDED(failure) && rename(m_temporary.c_str(), target.c_str()) != 0) failure = vt::HresultFromErrno(errno);
      if (SUCCEEDED(failure)) {
        m_temporary.clear();
        ForgetRecord();
        ReleaseLock();
      }
    }
    if (FAILED(failure)) {
      m_error = failure;
      Discard();
    }
    // Sent before a stop can take the lock: once Stop returns, a graph stopped at the same
    // moment knows whether the file was put in place.
    if (FAILED(failure))
      NotifyEvent(EC_ERRORABORT, failure, 0);
    else
      NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  }
}

/*
 * Implements IStream over a byte vector held in the object, with m_position as the cursor. Each
 * method that reads or changes the data or the cursor holds m_lock; sizes and positions are capped
 * at kMaxMemoryStream, and an allocation failure is answered as STG_E_MEDIUMFULL instead of
 * escaping as an exception. CreateMemoryStream hands out the object's first reference.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Streams.h"

namespace {

/// Streams in memory stay below this size, so positions fit every index type.
constexpr uint64_t kMaxMemoryStream = uint64_t{1} << 40;

}  // namespace

HRESULT CMemoryStream::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CMemoryStream::AddRef() { return ++m_refs; }

ULONG CMemoryStream::Release() {
  const ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

HRESULT CMemoryStream::Read(void* buffer, ULONG bytes, ULONG* read) {
  if (read) *read = 0;
  if (!buffer && bytes) return STG_E_INVALIDPOINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  // A position past the end, as Seek or SetSize can leave, has nothing to read, so the call
  // answers S_FALSE with 0 bytes.
  const uint64_t available = m_position < m_data.size() ? m_data.size() - m_position : 0;
  const ULONG n = static_cast<ULONG>(std::min<uint64_t>(bytes, available));
  if (n) std::memcpy(buffer, m_data.data() + m_position, n);
  m_position += n;
  if (read) *read = n;
  return n == bytes ? S_OK : S_FALSE;
}

HRESULT CMemoryStream::Write(const void* buffer, ULONG bytes, ULONG* written) {
  if (written) *written = 0;
  if (!buffer && bytes) return STG_E_INVALIDPOINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_position + bytes > kMaxMemoryStream) return STG_E_MEDIUMFULL;
  try {
    // Writing past the end grows the vector and a gap left by Seek fills with zeros: size 10,
    // position 20, 5 bytes gives size 25 with bytes 10 to 19 zero.
    if (m_position + bytes > m_data.size()) m_data.resize(m_position + bytes);
  } catch (const std::bad_alloc&) {
    return STG_E_MEDIUMFULL;
  }
  if (bytes) std::memcpy(m_data.data() + m_position, buffer, bytes);
  m_position += bytes;
  if (written) *written = bytes;
  return S_OK;
}

HRESULT CMemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  std::lock_guard<std::mutex> guard(m_lock);
  int64_t base;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<int64_t>(m_position); break;
    case STREAM_SEEK_END: base = static_cast<int64_t>(m_data.size()); break;
    default: return STG_E_INVALIDFUNCTION;
  }
  // A target below zero or above kMaxMemoryStream is refused, while one beyond the data is
  // allowed. Example: size 10, STREAM_SEEK_END with -4 gives position 6.
  const int64_t target = base + move.QuadPart;
  if ((move.QuadPart < 0 && target > base) || target < 0 || uint64_t(target) > kMaxMemoryStream)
    return STG_E_INVALIDFUNCTION;
  m_position = static_cast<uint64_t>(target);
  if (newPosition) newPosition->QuadPart = m_position;
  return S_OK;
}

HRESULT CMemoryStream::SetSize(ULARGE_INTEGER size) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (size.QuadPart > kMaxMemoryStream) return STG_E_MEDIUMFULL;
  try {
    // Shrinking below the position leaves the position as it is, so later reads find nothing
    // there.
    m_data.resize(size.QuadPart);
  } catch (const std::bad_alloc&) {
    return STG_E_MEDIUMFULL;
  }
  return S_OK;
}

HRESULT CMemoryStream::CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                              ULARGE_INTEGER* written) {
  if (!target) return STG_E_INVALIDPOINTER;
  // The bytes are copied out under the lock and passed to the target after it is released, in one
  // Write capped at 0xFFFFFFFF bytes to fit its ULONG count; read reports the bytes taken and
  // written what the target accepted.
  std::vector<BYTE> chunk;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    const uint64_t available = m_position < m_data.size() ? m_data.size() - m_position : 0;
    const uint64_t n = std::min<uint64_t>(std::min<uint64_t>(bytes.QuadPart, available), 0xFFFFFFFFu);
    chunk.assign(m_data.begin() + static_cast<ptrdiff_t>(m_position),
                 m_data.begin() + static_cast<ptrdiff_t>(m_position + n));
    m_position += n;
  }
  ULONG out = 0;
  const HRESULT hr = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &out);
  if (read) read->QuadPart = chunk.size();
  if (written) written->QuadPart = out;
  return hr;
}

HRESULT CMemoryStream::Commit(DWORD) { return S_OK; }
HRESULT CMemoryStream::Revert() { return S_OK; }
HRESULT CMemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT CMemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT CMemoryStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDPOINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  std::memset(stat, 0, sizeof *stat);
  stat->type = STGTY_STREAM;
  // Only the type and size are filled; the name pointer stays null whatever the flags.
  stat->cbSize.QuadPart = m_data.size();
  return S_OK;
}

HRESULT CMemoryStream::Clone(IStream** copy) {
  if (!copy) return STG_E_INVALIDPOINTER;
  *copy = nullptr;
  return E_NOTIMPL;
}

namespace vt {

HRESULT CreateMemoryStream(IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = new (std::nothrow) CMemoryStream;
  return *stream ? S_OK : E_OUTOFMEMORY;
}

}  // namespace vt

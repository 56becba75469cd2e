/*
 * Declares CMemoryStream, a reference-counted IStream whose data and cursor live in memory.
 */
#pragma once
// A growable byte stream in memory.

#include <atomic>
#include <mutex>
#include <vector>

#include "ComInterfaces.h"

class CMemoryStream final : public IStream {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override;
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
  HRESULT SetSize(ULARGE_INTEGER size) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD type) override;
  HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD type) override;
  HRESULT Stat(STATSTG* stat, DWORD flags) override;
  HRESULT Clone(IStream** copy) override;

 private:
  // A private destructor leaves Release as the only way the object is deleted.
  ~CMemoryStream() = default;
  // Starts at 1, so the creator owns the first reference.
  std::atomic<ULONG> m_refs{1};
  // Guards m_data and m_position.
  std::mutex m_lock;
  std::vector<BYTE> m_data;
  // May lie beyond m_data.size() after Seek or SetSize.
  uint64_t m_position = 0;
};

/*
 * Lends a fixed set of samples under m_lock: m_all holds every sample made and m_free those not
 * lent out, so the two sizes match exactly when all are back. SetProperties only records sizes and
 * marks them changed; Commit builds the samples through Alloc when none exist or the sizes
 * changed. GetBuffer takes from m_free and waits on m_freed when it is empty; ReleaseBuffer puts a
 * sample back and wakes one waiter. Decommit frees at once when all samples are back, or leaves
 * the Free to the last ReleaseBuffer.
 */
#include "CBaseAllocator.h"

#include "CMediaSample.h"

CBaseAllocator::CBaseAllocator(const char* name, IUnknown* outer, HRESULT* phr) : CUnknown(name, outer, phr) {}

CBaseAllocator::~CBaseAllocator() = default;

HRESULT CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  // Sizes can't change while committed or while any sample is lent out.
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  if (m_free.size() != m_all.size()) return VFW_E_BUFFERS_OUTSTANDING;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0 || request->cbAlign < 0)
    return E_INVALIDARG;
  m_lCount = request->cBuffers;
  m_lSize = request->cbBuffer;
  m_lAlignment = request->cbAlign;
  m_lPrefix = request->cbPrefix;
  // Makes the next Commit rebuild the samples even though some already exist.
  m_bChanged = true;
  *actual = *request;
  return S_OK;
}

HRESULT CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  properties->cBuffers = m_lCount;
  properties->cbBuffer = m_lSize;
  properties->cbAlign = m_lAlignment;
  properties->cbPrefix = m_lPrefix;
  return S_OK;
}

HRESULT CBaseAllocator::Commit() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_bCommitted) return S_OK;
  // A count or size of zero, the state after construction, can't be committed.
  if (m_lCount <= 0 || m_lSize <= 0) return VFW_E_SIZENOTSET;
  // Recommitting during a pending decommit cancels it, so the lent samples come back into the kept
  // set instead of freeing it.
  m_bDecommitInProgress = false;
  if (m_all.empty() || m_bChanged) {
    if (m_free.size() != m_all.size()) return VFW_E_BUFFERS_OUTSTANDING;
    const HRESULT hr = vt::Guarded([&] { return Alloc(); });
    if (FAILED(hr)) return hr;
    m_bChanged = false;
  }
  m_bCommitted = true;
  return S_OK;
}

HRESULT CBaseAllocator::Decommit() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_bCommitted) return S_OK;
  m_bCommitted = false;
  if (m_free.size() == m_all.size())
    Free();
  else
    m_bDecommitInProgress = true;
  // Every waiter in GetBuffer wakes, sees the allocator uncommitted and returns
  // VFW_E_NOT_COMMITTED.
  m_freed.notify_all();
  return S_OK;
}

HRESULT CBaseAllocator::GetBuffer(IMediaSample** out, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CMediaSample* sample = nullptr;
  {
    std::unique_lock<std::mutex> guard(m_lock);
    // Rechecked after each wake, since the wake may come from Decommit or be spurious.
    for (;;) {
      if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
      if (!m_free.empty()) break;
      if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
      m_freed.wait(guard);
    }
    sample = m_free.back();
    m_free.pop_back();
    sample->Reset();
    sample->m_cRef = 1;
  }
  // One owner reference per lent sample keeps the allocator alive while any sample is out.
  GetOwner()->AddRef();  // released with the sample in ReleaseBuffer
  sample->SetTime(start, start ? stop : nullptr);
  *out = sample;
  return S_OK;
}

HRESULT CBaseAllocator::ReleaseBuffer(IMediaSample* released) {
  if (!released) return E_POINTER;
  auto* sample = static_cast<CMediaSample*>(released);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_free.push_back(sample);
    // The last sample back during a pending decommit frees the set.
    if (m_bDecommitInProgress && m_free.size() == m_all.size()) {
      m_bDecommitInProgress = false;
      Free();
    }
    m_freed.notify_one();
  }
  GetOwner()->Release();  // may destroy the allocator: nothing follows
  return S_OK;
}

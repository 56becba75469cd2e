#pragma once
// Allocator of a fixed set of samples. GetBuffer blocks until a sample is free; Decommit
// wakes every waiter (they fail with VFW_E_NOT_COMMITTED), so stopping a graph never
// leaves a streaming thread blocked here. The memory goes once decommitted and every
// sample is back. Each sample given out holds a reference to its allocator.

#include <condition_variable>
#include <mutex>
#include <vector>

#include "CUnknown.h"
#include "MediaInterfaces.h"

class CMediaSample;

class CBaseAllocator : public CUnknown, public IMemAllocator {
 public:
  CBaseAllocator(const char* name, IUnknown* outer, HRESULT* phr);
  ~CBaseAllocator() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
  HRESULT ReleaseBuffer(IMediaSample* sample) override;

 protected:
  /// Creates the samples and their memory (called by Commit when none exist).
  virtual HRESULT Alloc() = 0;
  /// Frees the samples and their memory (every sample is back).
  virtual void Free() = 0;

  std::mutex m_lock;
  std::condition_variable m_freed;
  std::vector<CMediaSample*> m_free;
  /// Every sample the allocator made.
  std::vector<CMediaSample*> m_all;
  LONG m_lCount = 0;
  LONG m_lSize = 0;
  LONG m_lAlignment = 0;
  LONG m_lPrefix = 0;
  bool m_bCommitted = false;
  bool m_bDecommitInProgress = false;
  bool m_bChanged = false;
};

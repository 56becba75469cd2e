#pragma once
// An input pin that receives samples through IMemInputPin on the upstream streaming thread.

#include <atomic>

#include "CBasePin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);
  ~CBaseInputPin() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // IMemInputPin
  HRESULT GetAllocator(IMemAllocator** allocator) override;
  HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  /// Checks the state and takes the sample's properties; derived pins process the sample.
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  HRESULT ReceiveCanBlock() override;

  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT BreakConnect() override;
  /// Decommits the allocator, which wakes an upstream thread waiting for a buffer.
  HRESULT Inactive() override;

  /// VFW_E_WRONG_STATE when stopped, S_FALSE while flushing, VFW_E_RUNTIME_ERROR after a
  /// run-time error, else S_OK.
  virtual HRESULT CheckStreaming();

  /// Properties of the sample being received (valid during Receive).
  AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }
  bool IsFlushing() const { return m_bFlushing; }
  bool IsReadOnly() const { return m_bReadOnly; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;
  bool m_bReadOnly = false;
  std::atomic<bool> m_bFlushing{false};
  AM_SAMPLE2_PROPERTIES m_SampleProps{};
};

/*
 * Base input pin: agrees on an allocator with the upstream pin, checks each delivered sample
 * against the filter's state and gathers its properties into m_SampleProps for the derived pin.
 * GetAllocator makes a default allocator when none is held; NotifyAllocator replaces it with the
 * one chosen upstream. BeginFlush, EndFlush and a rejected media type set the flags that
 * CheckStreaming reads on every Receive. Inactive and BreakConnect decommit the allocator, which
 * wakes any thread blocked in its GetBuffer.
 */
#include "CBaseInputPin.h"

#include <cstring>

#include "CBaseFilter.h"
#include "CMemAllocator.h"

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                             LPCWSTR name)
    : CBasePin(objectName, filter, lock, phr, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (m_pAllocator) m_pAllocator->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), object);
  return CBasePin::NonDelegatingQueryInterface(riid, object);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_pAllocator) {
    // Made on first request and kept, so later calls return the same allocator until
    // NotifyAllocator replaces it.
    m_pAllocator = CMemAllocator::Create();
    if (!m_pAllocator) {
      *allocator = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  *allocator = m_pAllocator;
  m_pAllocator->AddRef();
  return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Counted before the old one is released, so the same allocator passed again survives.
  allocator->AddRef();
  if (m_pAllocator) m_pAllocator->Release();
  m_pAllocator = allocator;
  m_bReadOnly = readOnly != FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  // A null pointer gives E_POINTER before E_NOTIMPL.
  return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() {
  // Order matters: stopped wins over flushing, and flushing over an earlier error; S_FALSE makes
  // upstream stop delivering without an error.
  if (IsStopped()) return VFW_E_WRONG_STATE;
  if (m_bFlushing) return S_FALSE;
  if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  vt::ComPtr<IMediaSample2> sample2;
  if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, sample2.putVoid())) && sample2) {
    // IMediaSample2 fills the whole structure, type pointer included.
    hr = sample2->GetProperties(sizeof m_SampleProps, reinterpret_cast<BYTE*>(&m_SampleProps));
    if (FAILED(hr)) return hr;
  } else {
    // A sample with the basic interface only: rebuild its properties.
    std::memset(&m_SampleProps, 0, sizeof m_SampleProps);
    m_SampleProps.cbData = sizeof m_SampleProps;
    hr = sample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
    if (SUCCEEDED(hr)) {
      m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
      // GetTime returns S_OK when both times are set; another success code marks only the start as
      // valid.
      if (hr == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
    }
    if (sample->GetMediaType(&m_SampleProps.pMediaType) == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
    if (sample->IsDiscontinuity() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
    if (sample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
    if (sample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
    sample->GetPointer(&m_SampleProps.pbBuffer);
    m_SampleProps.lActual = sample->GetActualDataLength();
    m_SampleProps.cbBuffer = sample->GetSize();
    if (m_SampleProps.pMediaType) {
      // Only the flag is kept: this type is not owned by the sample.
      DeleteMediaType(m_SampleProps.pMediaType);
      m_SampleProps.pMediaType = nullptr;
      m_SampleProps.dwSampleFlags &= ~AM_SAMPLE_TYPECHANGED;
    }
  }
  if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
    CMediaType mt(*m_SampleProps.pMediaType);
    if (CheckMediaType(&mt) != S_OK) {
      // Later Receive calls fail with VFW_E_RUNTIME_ERROR until EndFlush or Inactive clears the
      // flag.
      m_bRunTimeError = true;
      EndOfStream();
      m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
      return VFW_E_INVALIDMEDIATYPE;
    }
  }
  return S_OK;
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (count-- > 0) {
    // processed counts the accepted samples: with five samples and the third rejected it is 2, and
    // the third's result is returned.
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

HRESULT CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT CBaseInputPin::BeginFlush() {
  m_bFlushing = true;
  return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
  m_bFlushing = false;
  // Ending a flush also clears a runtime error.
  m_bRunTimeError = false;
  return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  if (m_pAllocator) {
    // Decommit comes before Release so any thread waiting in the allocator's GetBuffer is woken.
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  m_bRunTimeError = false;
  m_bFlushing = false;
  // The decommit result becomes the pin's result.
  if (m_pAllocator) return m_pAllocator->Decommit();
  return S_OK;
}

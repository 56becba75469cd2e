/*
 * Connects an output pin to a downstream IMemInputPin and delivers samples and stream
 * notifications to it. CheckConnect keeps the peer's IMemInputPin, CompleteConnect then agrees on
 * an allocator through DecideAllocator, and BreakConnect drops the queue, the allocator and that
 * input pin. Active commits the allocator and, with a positive queue depth, creates a COutputQueue
 * through which the Deliver methods route their calls. Inactive aborts the queue and decommits,
 * after which LiveQueue yields null and delivery goes straight to the peer on the calling thread
 * again.
 */
#include "CBaseOutputPin.h"

#include <new>

#include "CBaseFilter.h"
#include "CMemAllocator.h"

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                               LPCWSTR name)
    : CBasePin(objectName, filter, lock, phr, name, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  m_pOutputQueue.reset();
  if (m_pAllocator) m_pAllocator->Release();
  if (m_pInputPin) m_pInputPin->Release();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  IMemInputPin* input = nullptr;
  // QueryInterface adds the reference that m_pInputPin then owns; an input pin kept from an
  // earlier attempt is released first, so repeated connection attempts hold only one.
  hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  if (FAILED(hr) || !input) return E_NOINTERFACE;
  if (m_pInputPin) m_pInputPin->Release();
  m_pInputPin = input;
  return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
  // Without a CheckConnect that succeeded there is no input pin to negotiate an allocator with.
  if (!m_pInputPin) return E_UNEXPECTED;
  return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::BreakConnect() {
  m_pOutputQueue.reset();
  if (m_pAllocator) {
    // Decommit comes before Release, which wakes a streaming thread blocked in GetBuffer on this
    // allocator.
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  if (m_pInputPin) {
    m_pInputPin->Release();
    m_pInputPin = nullptr;
  }
  return S_OK;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  if (!pin || !allocator) return E_POINTER;
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  ALLOCATOR_PROPERTIES request{};
  pin->GetAllocatorRequirements(&request);
  // The request starts zeroed and the result of GetAllocatorRequirements is ignored, so an input
  // pin that states nothing leaves cbAlign at 0, which becomes 1.
  if (request.cbAlign == 0) request.cbAlign = 1;
  // The input pin's allocator first, else one of our own.
  HRESULT hr = pin->GetAllocator(allocator);
  // The input pin's allocator is kept only when both DecideBufferSize and the pin's
  // NotifyAllocator (not read-only) accept it; any failure falls through to an allocator of this
  // pin.
  if (SUCCEEDED(hr) && *allocator) {
    hr = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr)) {
      hr = pin->NotifyAllocator(*allocator, FALSE);
      if (SUCCEEDED(hr)) return S_OK;
    }
  }
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  // The own allocator goes through the same sizing and notification; on failure it is released and
  // the out pointer nulled, and the last failure code is returned.
  hr = InitAllocator(allocator);
  if (FAILED(hr)) return hr;
  hr = DecideBufferSize(*allocator, &request);
  if (SUCCEEDED(hr)) {
    hr = pin->NotifyAllocator(*allocator, FALSE);
    if (SUCCEEDED(hr)) return S_OK;
  }
  (*allocator)->Release();
  *allocator = nullptr;
  return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  CMemAllocator* created = CMemAllocator::Create();
  if (!created) return E_OUTOFMEMORY;
  *allocator = created;
  return S_OK;
}

HRESULT CBaseOutputPin::Active() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  // An aborted queue left by the previous Inactive is destroyed here, before a new one may be
  // built.
  m_pOutputQueue.reset();
  HRESULT hr = m_pAllocator->Commit();
  if (FAILED(hr)) return hr;
  // A queue is built only for a positive depth, a connected peer and COutputQueue::Allowed();
  // otherwise delivery stays direct.
  if (m_lQueueDepth > 0 && m_Connected && COutputQueue::Allowed()) {
    hr = S_OK;
    m_pOutputQueue.reset(new (std::nothrow) COutputQueue(m_Connected, m_lQueueDepth, &hr));
    // A failed queue leaves the pin as if inactive: the allocator is decommitted again, and a null
    // from the nothrow new, with hr still S_OK, becomes E_OUTOFMEMORY.
    if (!m_pOutputQueue || FAILED(hr)) {
      m_pOutputQueue.reset();
      m_pAllocator->Decommit();
      return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

HRESULT CBaseOutputPin::Inactive() {
  m_bRunTimeError = false;
  // Aborting first releases a streaming thread that waits for room in the queue before WaitIdle
  // waits for the queue's thread.
  AbortQueue();
  // The sample the queue's thread is handing on finishes first: the filters downstream are
  // stopped before this one, so it returns at once. Left running, it could reach a renderer
  // paused again by the next activation and be held there while that activation waits for
  // the thread.
  if (m_pOutputQueue) m_pOutputQueue->WaitIdle();
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

COutputQueue* CBaseOutputPin::LiveQueue() const {
  return m_pOutputQueue && !m_pOutputQueue->Aborted() ? m_pOutputQueue.get() : nullptr;
}

void CBaseOutputPin::AbortQueue() {
  if (m_pOutputQueue) m_pOutputQueue->Abort();
}

// These IPin calls travel downstream only, so an output pin refuses them.
HRESULT CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }
HRESULT CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }
HRESULT CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  IMemAllocator* allocator = m_pAllocator;
  if (!allocator) return VFW_E_NO_ALLOCATOR;
  return allocator->GetBuffer(sample, start, stop, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  // A live queue takes the sample on its own thread; otherwise the input pin's Receive runs on the
  // calling thread.
  if (COutputQueue* queue = LiveQueue()) return queue->Receive(sample);
  IMemInputPin* input = m_pInputPin;
  if (!input) return VFW_E_NOT_CONNECTED;
  return input->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  // As in Deliver, the end of stream goes through a live queue, else straight to the connected
  // pin.
  if (COutputQueue* queue = LiveQueue()) return queue->EOS();
  IPin* peer = m_Connected;
  if (!peer) return VFW_E_NOT_CONNECTED;
  return peer->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  if (COutputQueue* queue = LiveQueue()) return queue->BeginFlush();
  IPin* peer = m_Connected;
  if (!peer) return VFW_E_NOT_CONNECTED;
  return peer->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  if (COutputQueue* queue = LiveQueue()) return queue->EndFlush();
  IPin* peer = m_Connected;
  if (!peer) return VFW_E_NOT_CONNECTED;
  return peer->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (COutputQueue* queue = LiveQueue()) return queue->NewSegment(start, stop, rate);
  IPin* peer = m_Connected;
  if (!peer) return VFW_E_NOT_CONNECTED;
  return peer->NewSegment(start, stop, rate);
}

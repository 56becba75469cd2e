/*
 * Implements a filter with one input and one output pin, made on first use by MakePins. Pause
 * calls StartStreaming under the receive lock when leaving Stopped with both pins connected. Stop
 * makes the input inactive and aborts the output queue, then takes the receive lock so no Receive
 * is running before the output goes inactive and StopStreaming runs. Receive stamps a delivery
 * buffer with the input's times and flags through InitializeOutputSample, calls Transform and
 * delivers; m_bSampleSkipped carries a dropped frame to the next output sample. End of stream,
 * flushes and new segments go straight to the output pin.
 */
#include "CTransformFilter.h"

#include <cstddef>
#include <new>

CTransformFilter::CTransformFilter(const char* objectName, IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(objectName, outer, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
  delete m_pInput;
  delete m_pOutput;
}

bool CTransformFilter::MakePins() {
  // Each pin is made only while missing, so one failed allocation is tried again on the next call.
  if (m_pInput && m_pOutput) return true;
  HRESULT hr = S_OK;
  if (!m_pInput) m_pInput = new (std::nothrow) CTransformInputPin("transform input pin", this, &hr, u"XForm In");
  if (!m_pOutput) m_pOutput = new (std::nothrow) CTransformOutputPin("transform output pin", this, &hr, u"XForm Out");
  return m_pInput && m_pOutput;
}

int CTransformFilter::GetPinCount() { return 2; }

CBasePin* CTransformFilter::GetPin(int n) {
  if (!MakePins()) return nullptr;
  if (n == 0) return m_pInput;
  if (n == 1) return m_pOutput;
  return nullptr;
}

HRESULT CTransformFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  const std::u16string name = vt::WideString(id);
  // A pin that could not be made is reported as E_OUTOFMEMORY.
  if (name == u"In" || name == u"Out") {
    *pin = GetPin(name == u"In" ? 0 : 1);
    if (!*pin) return E_OUTOFMEMORY;
    (*pin)->AddRef();
    return S_OK;
  }
  return CBaseFilter::FindPin(id, pin);
}

HRESULT CTransformFilter::Stop() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) return S_OK;
    // Pause starts streaming only with both pins connected, so without them there is nothing to
    // stop.
    if (!MakePins() || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
      m_State = State_Stopped;
      m_bEOSDelivered = false;
      return S_OK;
    }
    // Stop taking samples, then wait for a Receive in progress before the output goes; a
    // Receive waiting for room in the output queue is let go first.
    m_pInput->Inactive();
    m_pOutput->AbortQueue();
    CAutoLock receive(&m_csReceive);
    m_pOutput->Inactive();
    const HRESULT hr = StopStreaming();
    // When StopStreaming fails the state is left as it was.
    if (SUCCEEDED(hr)) {
      m_State = State_Stopped;
      m_bEOSDelivered = false;
    }
    return hr;
  });
}

HRESULT CTransformFilter::Pause() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) return S_OK;
    if (!MakePins()) return E_OUTOFMEMORY;
    if (!m_pInput->IsConnected()) {
      // Nothing will arrive: the downstream side gets its end of stream at once.
      if (m_pOutput->IsConnected() && !m_bEOSDelivered) {
        m_pOutput->DeliverEndOfStream();
        m_bEOSDelivered = true;
      }
      m_State = State_Paused;
      return S_OK;
    }
    if (!m_pOutput->IsConnected()) {
      m_State = State_Paused;
      return S_OK;
    }
    // StartStreaming runs only when leaving Stopped, not when pausing from Running.
    if (m_State == State_Stopped) {
      CAutoLock receive(&m_csReceive);
      hr = StartStreaming();
      if (FAILED(hr)) return hr;
    }
    return CBaseFilter::Pause();
  });
}

HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }
HRESULT CTransformFilter::StartStreaming() { return S_OK; }
HRESULT CTransformFilter::StopStreaming() { return S_OK; }
HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin*) { return S_OK; }
HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION) { return S_OK; }
HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }
HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* sample, IMediaSample** out) {
  if (!sample || !out) return E_POINTER;
  *out = nullptr;
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  // A dropped previous frame becomes AM_GBF_PREVFRAMESKIPPED; an input that is not a splice point
  // becomes AM_GBF_NOTASYNCPOINT.
  DWORD flags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
  if (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) flags |= AM_GBF_NOTASYNCPOINT;
  REFERENCE_TIME start = props->tStart, stop = props->tStop;
  const bool timeValid = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
  const bool stopValid = (props->dwSampleFlags & AM_SAMPLE_STOPVALID) != 0;
  IMediaSample* result = nullptr;
  // Times are passed only when the input marks them valid.
  HRESULT hr = m_pOutput->GetDeliveryBuffer(&result, timeValid ? &start : nullptr, stopValid ? &stop : nullptr, flags);
  if (FAILED(hr)) return hr;
  if (!result) return E_UNEXPECTED;
  vt::ComPtr<IMediaSample2> result2;
  if (SUCCEEDED(result->QueryInterface(IID_IMediaSample2, result2.putVoid())) && result2) {
    AM_SAMPLE2_PROPERTIES outProps{};
    result2->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer), reinterpret_cast<BYTE*>(&outProps));
    outProps.dwTypeSpecificFlags = props->dwTypeSpecificFlags;
    // The output keeps its own AM_SAMPLE_TYPECHANGED bit and takes every other flag from the
    // input.
    outProps.dwSampleFlags = (outProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) |
                             (props->dwSampleFlags & ~AM_SAMPLE_TYPECHANGED);
    outProps.tStart = props->tStart;
    outProps.tStop = props->tStop;
    // cbData and the size given to SetProperties both stop at dwStreamId, so the stream id and
    // buffer fields are not written.
    outProps.cbData = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
    hr = result2->SetProperties(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId), reinterpret_cast<BYTE*>(&outProps));
    // In this branch the skip flag is cleared only by an input discontinuity; the other branch
    // marks the output discontinuous instead.
    if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) m_bSampleSkipped = false;
  } else {
    if (timeValid) result->SetTime(&start, stopValid ? &stop : nullptr);
    result->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) ? TRUE : FALSE);
    if ((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) || m_bSampleSkipped) result->SetDiscontinuity(TRUE);
    result->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) ? TRUE : FALSE);
  }
  LONGLONG mediaStart, mediaStop;
  // Media times are copied before the SetProperties result is checked; on failure the buffer is
  // released and nothing is returned.
  if (sample->GetMediaTime(&mediaStart, &mediaStop) == S_OK) result->SetMediaTime(&mediaStart, &mediaStop);
  if (FAILED(hr)) {
    result->Release();
    return hr;
  }
  *out = result;
  return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  // A sample of a stream other than AM_STREAM_MEDIA passes through unchanged.
  if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(sample);
  IMediaSample* out = nullptr;
  HRESULT hr = InitializeOutputSample(sample, &out);
  if (FAILED(hr)) return hr;
  hr = Transform(sample, out);
  // The skip flag is cleared once a frame is delivered, whatever Deliver answered; any other
  // failure from Transform is returned with the flag unchanged.
  if (hr == S_OK) {
    hr = m_pOutput->Deliver(out);
    m_bSampleSkipped = false;
  } else if (hr == S_FALSE) {
    // The subclass dropped this frame: the next one says so.
    m_bSampleSkipped = true;
    hr = S_OK;
  }
  // The reference from InitializeOutputSample is dropped on every path.
  out->Release();
  return hr;
}

HRESULT CTransformFilter::EndOfStream() {
  if (!m_pOutput) return VFW_E_NOT_CONNECTED;
  return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
  if (!m_pOutput) return VFW_E_NOT_CONNECTED;
  return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
  if (!m_pOutput) return VFW_E_NOT_CONNECTED;
  return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  // Without a connected output the segment is dropped and S_OK returned.
  if (m_pOutput && m_pOutput->IsConnected()) return m_pOutput->DeliverNewSegment(start, stop, rate);
  return S_OK;
}

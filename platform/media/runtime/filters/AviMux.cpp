/*
 * Writes the streams arriving on its input pins to an AVI file through its output pin. It starts
 * with one input pin and adds another each time all of them are connected. Pause records the
 * connected pins of a run. The first sample, or the last end of stream, then picks the writer:
 * CDvAviWriter when the only stream is interleaved DV, otherwise CLavfAviWriter with one stream
 * per pin. Receive and EndOfStream run under m_muxLock, and the m_progress condition holds back a
 * stream that runs too far ahead; once every stream has ended, the file is finished and end of
 * stream goes downstream.
 */
#include "AviMux.h"

#include <algorithm>
#include <cstdio>

#include "FfmpegTypes.h"

namespace {

/// How far beyond the interleaving time a stream may run ahead of the others.
constexpr REFERENCE_TIME kAheadMargin = 10000000;

// Interleaved DV, the single stream of a type-1 DV file.
bool IsInterleavedDv(const AM_MEDIA_TYPE& type) {
  return type.majortype == MEDIATYPE_Interleaved && type.subtype == MEDIASUBTYPE_dvsd;
}

std::u16string InputName(size_t n) {
  char name[16];
  // n = 3 gives "Input 03".
  std::snprintf(name, sizeof name, "Input %02zu", n);
  return vt::Utf8ToUtf16(name);
}

}  // namespace

HRESULT CAviMux::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    auto* mux = new CAviMux(outer, &hr);
    mux->NonDelegatingAddRef();
    // A constructor failure reported through hr skips the query, so the release then frees the
    // object.
    if (SUCCEEDED(hr)) hr = mux->NonDelegatingQueryInterface(riid, object);
    mux->NonDelegatingRelease();
    return hr;
  });
}

CAviMux::CAviMux(IUnknown* outer, HRESULT* phr) : CBaseFilter("AVI mux", outer, &m_lock, CLSID_AviDest, phr) {
  vt::ff::InitLogging();
  m_output = std::make_unique<CAviMuxOutputPin>(this, phr);
  m_inputs.push_back(std::make_unique<CAviMuxInputPin>(this, phr, InputName(1).c_str()));
}

CAviMux::~CAviMux() = default;

HRESULT CAviMux::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IConfigInterleaving) return GetInterface(static_cast<IConfigInterleaving*>(this), object);
  return CBaseFilter::NonDelegatingQueryInterface(riid, object);
}

int CAviMux::GetPinCount() {
  CAutoLock lock(&m_lock);
  // The output pin is pin 0, followed by the inputs in creation order.
  return static_cast<int>(1 + m_inputs.size());
}

CBasePin* CAviMux::GetPin(int n) {
  CAutoLock lock(&m_lock);
  if (n == 0) return m_output.get();
  if (n < 1 || static_cast<size_t>(n) > m_inputs.size()) return nullptr;
  return m_inputs[static_cast<size_t>(n - 1)].get();
}

void CAviMux::OnInputConnected() {
  CAutoLock lock(&m_lock);
  // A new input is added only when every existing one is connected.
  for (auto& pin : m_inputs)
    if (!pin->IsConnected()) return;
  // Pins stay for the filter's life (callers may hold them): a new one only when none is free.
  HRESULT hr = S_OK;
  m_inputs.push_back(std::make_unique<CAviMuxInputPin>(this, &hr, InputName(m_inputs.size() + 1).c_str()));
}

HRESULT CAviMux::CheckInput(CAviMuxInputPin* pin, const CMediaType* type) {
  CAutoLock lock(&m_lock);
  // The pin being checked is left out, so a pin that reconnects is not judged against its own old
  // type.
  bool othersConnected = false, otherInterleaved = false;
  for (auto& p : m_inputs) {
    if (p.get() == pin || !p->IsConnected()) continue;
    othersConnected = true;
    if (IsInterleavedDv(p->CurrentMediaType())) otherInterleaved = true;
  }
  // A type-1 DV file holds its one interleaved stream and nothing else.
  if (IsInterleavedDv(*type)) return othersConnected ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
  // While another pin carries interleaved DV, no other type is accepted.
  if (otherInterleaved) return VFW_E_TYPE_NOT_ACCEPTED;
  return CLavfAviWriter::Carries(*type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Clears both writers and every pin's run state; both callers hold m_muxLock.
void CAviMux::ResetRun() {
  m_lavf.reset();
  m_dv.reset();
  m_started = false;
  m_done = false;
  m_failed = S_OK;
  m_active.clear();
  for (auto& p : m_inputs) {
    p->m_stream = -1;
    p->m_ended = false;
    p->m_started = false;
    p->m_last = 0;
  }
}

HRESULT CAviMux::Pause() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_lock);
    // Only the change from stopped starts a new run; pausing from running keeps the writer and
    // streams.
    if (m_State == State_Stopped) {
      // Connections do not change until the next stop: the streams of this run.
      std::lock_guard<std::mutex> guard(m_muxLock);
      ResetRun();
      for (auto& p : m_inputs)
        if (p->IsConnected()) m_active.push_back(p.get());
    }
    return CBaseFilter::Pause();
  });
}

HRESULT CAviMux::Stop() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_lock);
    const HRESULT hr = CBaseFilter::Stop();
    // Waits for a sample being written, then drops the writer (the file writer removes
    // an unfinished file on its own stop); a stream held back gives up.
    std::lock_guard<std::mutex> guard(m_muxLock);
    // Wakes any Receive waiting in HoldBack so that it sees the stop and returns.
    m_progress.notify_all();
    ResetRun();
    return hr;
  });
}

HRESULT CAviMux::Fail(HRESULT hr) {
  // Only the first failure is kept. The notify wakes held-back streams so they return it, and
  // EC_ERRORABORT is sent only when the filter is not stopped.
  if (SUCCEEDED(m_failed)) {
    m_failed = hr;
    m_progress.notify_all();
    if (!IsStopped()) NotifyEvent(EC_ERRORABORT, hr, 0);
  }
  return hr;
}

// Runs under m_muxLock, either on the first sample or when every stream ends without one.
HRESULT CAviMux::Begin() {
  const std::vector<CAviMuxInputPin*>& connected = m_active;
  if (connected.empty()) return VFW_E_NOT_CONNECTED;
  if (connected.size() == 1 && IsInterleavedDv(connected[0]->CurrentMediaType())) {
    const CMediaType& mt = connected[0]->CurrentMediaType();
    // The DV format block is used only when its type and size match; otherwise the writer gets
    // null.
    const DVINFO* info = mt.formattype == FORMAT_DvInfo && mt.cbFormat >= sizeof(DVINFO)
                             ? reinterpret_cast<const DVINFO*>(mt.pbFormat)
                             : nullptr;
    m_dv = std::make_unique<CDvAviWriter>(m_output.get(), info, m_mode, m_leaving);
    connected[0]->m_stream = 0;
  } else {
    m_lavf = std::make_unique<CLavfAviWriter>(m_output.get());
    for (CAviMuxInputPin* p : connected) {
      const HRESULT hr = m_lavf->AddStream(p->CurrentMediaType(), &p->m_stream);
      if (FAILED(hr)) return hr;
    }
    const HRESULT hr = m_lavf->Start(m_mode);
    if (FAILED(hr)) return hr;
    // Streams that ended before the writer existed are ended now, since EndOfStream had no writer
    // to tell.
    for (CAviMuxInputPin* p : connected)
      if (p->m_ended) {
        const HRESULT ended = m_lavf->EndStream(p->m_stream);
        if (FAILED(ended)) return ended;
      }
  }
  m_started = true;
  return S_OK;
}

void CAviMux::HoldBack(CAviMuxInputPin* pin, REFERENCE_TIME start, std::unique_lock<std::mutex>& lock) {
  // No holding back when interleaving is off or when the run has a single stream.
  if (m_mode == INTERLEAVE_NONE || m_active.size() < 2) return;
  // With an interleaving time of 5,000,000 the limit is 15,000,000, so a sample at 20 s waits
  // while another unended stream last started before 18.5 s.
  const REFERENCE_TIME limit = std::max<REFERENCE_TIME>(m_leaving, 0) + kAheadMargin;
  // The slowest stream that has not ended (one without samples yet counts from 0).
  auto behind = [&] {
    for (CAviMuxInputPin* p : m_active)
      if (p != pin && !p->m_ended && (p->m_started ? p->m_last : 0) + limit < start) return true;
    return false;
  };
  // The wait releases m_muxLock so other pins can write. It also ends on stop, on failure, or when
  // the file is done.
  m_progress.wait(lock, [&] { return !behind() || IsStopped() || FAILED(m_failed) || m_done; });
}

HRESULT CAviMux::Receive(CAviMuxInputPin* pin, IMediaSample* sample) {
  std::unique_lock<std::mutex> guard(m_muxLock);
  REFERENCE_TIME start = 0, stop = 0;
  const bool timeValid = SUCCEEDED(sample->GetTime(&start, &stop));
  if (timeValid) HoldBack(pin, start, guard);
  // The state is checked only after the wait because it may have changed during it.
  if (FAILED(m_failed)) return m_failed;
  if (m_done || IsStopped()) return VFW_E_WRONG_STATE;
  if (pin->m_ended) return VFW_E_SAMPLE_REJECTED_EOS;
  // The first sample opens the writer, which fixes the streams for the run.
  if (!m_started) {
    const HRESULT hr = Begin();
    if (FAILED(hr)) return Fail(hr);
  }
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const LONG length = sample->GetActualDataLength();
  if (length < 0 || !data) return Fail(E_POINTER);
  HRESULT hr;
  if (m_dv)
    hr = m_dv->WriteFrame(data, static_cast<size_t>(length));
  else
    hr = m_lavf->Write(pin->m_stream, data, static_cast<size_t>(length), timeValid, start, sample->IsSyncPoint() == S_OK);
  if (FAILED(hr)) return Fail(hr);
  // Only timed samples move the pin's position; the notify lets held-back streams check again.
  if (timeValid) {
    pin->m_started = true;
    pin->m_last = start;
    m_progress.notify_all();
  }
  return S_OK;
}

HRESULT CAviMux::EndOfStream(CAviMuxInputPin* pin) {
  {
    std::lock_guard<std::mutex> guard(m_muxLock);
    // End of stream after a failure, after completion or while stopped is ignored.
    if (FAILED(m_failed) || m_done || IsStopped()) return S_OK;
    pin->m_ended = true;
    m_progress.notify_all();
    // The stream is closed in the writer at once if one exists; otherwise Begin closes it.
    if (m_started && m_lavf) {
      const HRESULT hr = m_lavf->EndStream(pin->m_stream);
      if (FAILED(hr)) return Fail(hr);
    }
    for (CAviMuxInputPin* p : m_active)
      if (!p->m_ended) return S_OK;
    // When no sample arrived at all, Begin opens the writer so that a file can still be finished.
    HRESULT hr = m_started ? S_OK : Begin();
    if (SUCCEEDED(hr)) hr = m_dv ? m_dv->Finish() : m_lavf->Finish();
    if (FAILED(hr)) return Fail(hr);
    // From here on, Receive refuses samples and EndOfStream ignores further calls.
    m_done = true;
  }
  // Every stream has ended and the file is complete: the writer may present it.
  return m_output->DeliverEndOfStream();
}

HRESULT CAviMux::put_Mode(InterleavingMode mode) {
  // The mode must lie between INTERLEAVE_NONE and INTERLEAVE_NONE_BUFFERED.
  if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_muxLock);
  // HoldBack reads the new mode at once, but a writer that has already started keeps the mode it
  // was given.
  m_mode = mode;
  return S_OK;
}

HRESULT CAviMux::get_Mode(InterleavingMode* mode) {
  if (!mode) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_muxLock);
  *mode = m_mode;
  return S_OK;
}

HRESULT CAviMux::put_Interleaving(const REFERENCE_TIME* leaving, const REFERENCE_TIME* preroll) {
  // Negative times are rejected; a null pointer leaves that value unchanged.
  if ((leaving && *leaving < 0) || (preroll && *preroll < 0)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_muxLock);
  if (leaving) m_leaving = *leaving;
  if (preroll) m_preroll = *preroll;
  return S_OK;
}

HRESULT CAviMux::get_Interleaving(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll) {
  // Either pointer may be null, but not both.
  if (!leaving && !preroll) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_muxLock);
  if (leaving) *leaving = m_leaving;
  if (preroll) *preroll = m_preroll;
  return S_OK;
}

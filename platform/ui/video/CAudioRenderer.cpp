/*
 * Plays 16-bit PCM samples through an AudioOutput opened when streaming starts, and serves as a
 * reference clock built from the system clock plus an offset. While the graph runs, each rendered
 * sample nudges that offset toward the position the device reports as played, so timing follows
 * the sound card. Stop and BeginFlush abort a Write blocked on the streaming thread before the
 * base class acts; Run and EndFlush resume the device. Advise requests go to a private system
 * clock, with their times shifted back by the current offset.
 */
#include "CAudioRenderer.h"

#include <algorithm>
#include <cmath>

#include "AudioOutput.h"
#include "CSystemClock.h"

namespace {

constexpr WORD kWaveFormatPcm = 1;

const WAVEFORMATEX* WaveOf(const CMediaType& type) {
  if (type.majortype != MEDIATYPE_Audio || type.formattype != FORMAT_WaveFormatEx || !type.pbFormat ||
      type.cbFormat < sizeof(WAVEFORMATEX))
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

/// The sink's gain of a volume in hundredths of a decibel (0 full, -10000 silent).
double LinearOf(LONG volume) { return volume <= -10000 ? 0.0 : std::pow(10.0, volume / 2000.0); }

}  // namespace

HRESULT CAudioRenderer::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    auto* renderer = new CAudioRenderer(outer, &hr);
    // The added reference keeps the object alive through the query; the Release then frees it when
    // the constructor or the query failed, or leaves only the caller's reference.
    renderer->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = renderer->NonDelegatingQueryInterface(riid, object);
    renderer->NonDelegatingRelease();
    return hr;
  });
}

CAudioRenderer::CAudioRenderer(IUnknown* outer, HRESULT* phr)
    : CBaseRenderer(CLSID_DSoundRender, "audio renderer", outer, phr) {
  // Without a device the samples keep time by waiting for it.
  m_bWaitForClock = true;
  // A system clock that serves AdviseTime, AdvisePeriodic and Unadvise; a failure here is reported
  // through phr, so CreateInstance hands out no object.
  const HRESULT hr = CSystemClock::CreateInstance(nullptr, IID_IReferenceClock, reinterpret_cast<void**>(&m_adviser));
  if (FAILED(hr) && phr) *phr = hr;
}

CAudioRenderer::~CAudioRenderer() {
  m_output.reset();
  if (m_adviser) m_adviser->Release();
}

HRESULT CAudioRenderer::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), object);
  if (riid == IID_IReferenceClock) return GetInterface(static_cast<IReferenceClock*>(this), object);
  return CBaseRenderer::NonDelegatingQueryInterface(riid, object);
}

HRESULT CAudioRenderer::CheckMediaType(const CMediaType* type) {
  const WAVEFORMATEX* wf = WaveOf(*type);
  if (!wf || wf->wFormatTag != kWaveFormatPcm || wf->wBitsPerSample != 16) return VFW_E_TYPE_NOT_ACCEPTED;
  // Block alignment must be two bytes per channel, the size of one 16-bit frame: 2 channels need
  // 4.
  if (wf->nChannels < 1 || wf->nChannels > 8 || wf->nSamplesPerSec < 1000 || wf->nSamplesPerSec > 384000 ||
      wf->nBlockAlign != wf->nChannels * 2)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CAudioRenderer::SetMediaType(const CMediaType* type) {
  const WAVEFORMATEX* wf = WaveOf(*type);
  if (!wf) return VFW_E_TYPE_NOT_ACCEPTED;
  m_sampleRate = static_cast<int>(wf->nSamplesPerSec);
  m_channels = wf->nChannels;
  m_blockAlign = wf->nBlockAlign;
  return S_OK;
}

bool CAudioRenderer::HasDevice() {
  CAutoLock lock(&m_InterfaceLock);
  return m_output != nullptr;
}

HRESULT CAudioRenderer::OnStartStreaming() {
  // A null output (no device, or none wanted) leaves the renderer silent but still timed.
  m_output = vtui::AudioOutput::Open(m_sampleRate, m_channels);
  if (m_output) {
    m_output->SetVolume(LinearOf(m_volume));
    m_output->Suspend();  // until the graph runs
  }
  std::lock_guard<std::mutex> guard(m_RendererLock);
  // The device paces the samples; without one they wait for their time.
  m_bWaitForClock = m_output == nullptr;
  return S_OK;
}

HRESULT CAudioRenderer::OnStopStreaming() {
  m_output.reset();
  std::lock_guard<std::mutex> guard(m_RendererLock);
  m_bWaitForClock = true;
  return S_OK;
}

HRESULT CAudioRenderer::Stop() {
  // Abort first, so a Write waiting for room on the streaming thread returns and DoRenderSample
  // gives S_FALSE instead of blocking the stop.
  if (m_output) m_output->Abort();
  const HRESULT hr = CBaseRenderer::Stop();
  std::lock_guard<std::mutex> guard(m_clockLock);
  // The next run takes the first stream time again from its first sample.
  m_firstStart = -1;
  return hr;
}

HRESULT CAudioRenderer::Pause() {
  // Only a move out of Running suspends; the device was already suspended when streaming started.
  const bool wasRunning = m_State == State_Running;
  const HRESULT hr = CBaseRenderer::Pause();
  if (SUCCEEDED(hr) && wasRunning && m_output) m_output->Suspend();
  return hr;
}

HRESULT CAudioRenderer::Run(REFERENCE_TIME start) {
  const HRESULT hr = CBaseRenderer::Run(start);
  // Resume also clears the abort flag set by a Stop or flush.
  if (SUCCEEDED(hr) && m_output) m_output->Resume();
  return hr;
}

HRESULT CAudioRenderer::BeginFlush() {
  if (m_output) m_output->Abort();
  return CBaseRenderer::BeginFlush();
}

HRESULT CAudioRenderer::EndFlush() {
  const HRESULT hr = CBaseRenderer::EndFlush();
  if (m_output) {
    // Reset drops queued sound and restarts played time at 0, which matches m_firstStart going
    // back to -1 below.
    m_output->Reset();
    if (m_State == State_Running) m_output->Resume();
  }
  std::lock_guard<std::mutex> guard(m_clockLock);
  m_firstStart = -1;
  return hr;
}

HRESULT CAudioRenderer::DoRenderSample(IMediaSample* sample) {
  vtui::AudioOutput* output = m_output.get();
  if (!output) return S_OK;  // silent: the base waited for the sample's time
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
  LONG bytes = sample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  if (SUCCEEDED(sample->GetTime(&start, &stop)) && start < 0 && m_blockAlign > 0 && m_sampleRate > 0) {
    // Sound before a seek's new start is not played.
    if (stop <= 0) return S_OK;
    // Dividing before multiplying keeps whole frames: start -2,000,000 (0.2 s) at 48000 Hz with
    // 4-byte blocks gives 9600 frames, so 38400 bytes are skipped.
    const int64_t skip = (-start) * m_sampleRate / 10000000 * m_blockAlign;
    if (skip >= bytes) return S_OK;
    data += skip;
    bytes -= static_cast<LONG>(skip);
    start = 0;
  }
  REFERENCE_TIME runStart;
  bool running;
  {
    // The renderer lock before the clock's, as a sample's wait for the clock takes them.
    std::lock_guard<std::mutex> guard(m_RendererLock);
    runStart = m_tStart;
    running = m_State == State_Running;
  }
  {
    std::lock_guard<std::mutex> guard(m_clockLock);
    // Only the first sample since a run or flush sets it, and a negative start counts as 0.
    if (m_firstStart < 0) m_firstStart = std::max<REFERENCE_TIME>(0, start);
    if (running) FollowDeviceLocked(runStart);
  }
  // S_FALSE when Abort interrupted the write.
  if (bytes > 0 && !output->Write(data, static_cast<size_t>(bytes))) return S_FALSE;
  return S_OK;
}

void CAudioRenderer::FollowDeviceLocked(REFERENCE_TIME runStart) {
  if (!m_output || m_firstStart < 0) return;
  const int64_t played = m_output->PlayedMicroseconds();
  // Nothing played yet, so the clock keeps its offset.
  if (played <= 0) return;
  // Played microseconds times 10 gives 100-ns units: the clock should show the run's start, plus
  // the first sound's stream time, plus what has been played.
  const REFERENCE_TIME want = runStart + m_firstStart + played * 10;
  // For example, a target 35000 above an offset of 0 moves the offset 10000 (1 ms) per sample,
  // reaching 35000 on the fourth sample.
  const REFERENCE_TIME target = want - CSystemClock::Now();
  // Small steps, so that the clock never jumps under a waiting renderer.
  m_offset += std::clamp<REFERENCE_TIME>(target - m_offset, -10000, 10000);
}

HRESULT CAudioRenderer::put_Volume(LONG volume) {
  // Accepts 0 down to -10000; the value is stored even without a device and applied when
  // OnStartStreaming opens one.
  if (volume > 0 || volume < -10000) return E_INVALIDARG;
  m_volume = volume;
  if (m_output) m_output->SetVolume(LinearOf(volume));
  return S_OK;
}

HRESULT CAudioRenderer::get_Volume(LONG* volume) {
  if (!volume) return E_POINTER;
  *volume = m_volume;
  return S_OK;
}

HRESULT CAudioRenderer::GetTime(REFERENCE_TIME* time) {
  if (!time) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_clockLock);
  // Never backwards, whatever the device reports.
  m_lastTime = std::max(m_lastTime, CSystemClock::Now() + m_offset);
  *time = m_lastTime;
  return S_OK;
}

HRESULT CAudioRenderer::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event,
                                   DWORD_PTR* cookie) {
  if (!m_adviser) return E_UNEXPECTED;
  REFERENCE_TIME offset;
  {
    std::lock_guard<std::mutex> guard(m_clockLock);
    // The offset is read once, so a later step of the offset does not move a request already
    // passed on.
    offset = m_offset;
  }
  // Signalled on the system clock at the time this clock shows then.
  return m_adviser->AdviseTime(std::max<REFERENCE_TIME>(0, baseTime - offset), streamTime, event, cookie);
}

HRESULT CAudioRenderer::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                       DWORD_PTR* cookie) {
  if (!m_adviser) return E_UNEXPECTED;
  REFERENCE_TIME offset;
  {
    std::lock_guard<std::mutex> guard(m_clockLock);
    offset = m_offset;
  }
  return m_adviser->AdvisePeriodic(std::max<REFERENCE_TIME>(0, startTime - offset), period, semaphore, cookie);
}

HRESULT CAudioRenderer::Unadvise(DWORD_PTR cookie) { return m_adviser ? m_adviser->Unadvise(cookie) : E_UNEXPECTED; }

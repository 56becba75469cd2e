#pragma once
// A renderer: one input pin ("In"), the end of every branch of a graph. While paused it
// shows the first sample (OnReceiveFirstSample) and holds it until the graph runs (the
// pause completes when a sample or the end of stream has arrived); a pause while running
// holds the next sample the same way. While running, a renderer that presents in real time
// (m_bWaitForClock) renders each sample when the graph's clock reaches its start time
// (stream time = clock time - the run's start), woken early by stop, pause and flush; the
// others, and every renderer of a graph without a clock, render each sample at once, so
// processing graphs run as fast as their filters. It sends EC_COMPLETE once per run, when
// the end of stream has arrived (for a renderer that waits: its last sample's end time
// has passed) and the graph runs.

#include <condition_variable>
#include <mutex>

#include "CBaseFilter.h"
#include "CRendererInputPin.h"

class CBaseRenderer : public CBaseFilter, public IAMFilterMiscFlags {
 public:
  CBaseRenderer(REFCLSID clsid, const char* objectName, IUnknown* outer, HRESULT* phr);
  ~CBaseRenderer() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;
  ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  /// VFW_S_STATE_INTERMEDIATE while a pause waits for its first sample.
  HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;

  // What subclasses provide
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  virtual HRESULT SetMediaType(const CMediaType* type);
  virtual HRESULT CompleteConnect(IPin* receivePin);
  virtual HRESULT BreakConnect();
  virtual HRESULT OnStartStreaming() { return S_OK; }
  virtual HRESULT OnStopStreaming() { return S_OK; }
  /// Called on the streaming thread when the end of stream arrives, once per run, before
  /// EC_COMPLETE (the renderer lock is held).
  virtual HRESULT OnEndOfStream() { return S_OK; }
  /// Called on the streaming thread with the sample a pause holds, before the pause
  /// completes (a video renderer shows it); no lock is held.
  virtual void OnReceiveFirstSample(IMediaSample*) {}

  // Called by the input pin
  virtual HRESULT Receive(IMediaSample* sample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();

 protected:
  /// Sends EC_COMPLETE when the stream has ended and the graph runs; lock held.
  void SendCompleteIfDue();
  /// Wakes the streaming thread from a wait for the clock or the run; lock held.
  void Wake();
  /// Waits (lock held through guard) until the clock reaches stream time t or a state
  /// change, pause or flush wakes the thread: true when t was reached.
  bool WaitForStreamTime(std::unique_lock<std::mutex>& guard, REFERENCE_TIME t);

  CCritSec m_InterfaceLock;
  /// Serialises rendering with state changes.
  std::mutex m_RendererLock;
  std::condition_variable m_StateChanged;
  CRendererInputPin* m_pInputPin = nullptr;
  bool m_bEOS = false;
  bool m_bCompleteSent = false;
  bool m_bReady = false;
  bool m_bFlushing = false;
  bool m_bStreaming = false;
  /// Set by renderers that present in real time: samples wait for their time on the clock.
  bool m_bWaitForClock = false;
  /// The graph's clock as the streaming thread sees it (guarded by m_RendererLock).
  IReferenceClock* m_pRenderClock = nullptr;
  /// The end time of the last sample rendered in this run (for a delayed EC_COMPLETE).
  REFERENCE_TIME m_tLastStop = 0;
  /// Counts wake-ups: a waiting thread returns when it changes.
  uint64_t m_wakeCount = 0;
};

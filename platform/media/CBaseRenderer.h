#pragma once
// A renderer: one input pin ("In"), the end of every branch of a graph. While paused it
// holds the first sample until the graph runs (the pause completes when a sample or the
// end of stream has arrived); while running it renders each sample at once (there is no
// clock: graphs here run as fast as their filters). It sends EC_COMPLETE once per run,
// when the end of stream has arrived and the graph runs.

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

  // Called by the input pin
  virtual HRESULT Receive(IMediaSample* sample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();

 protected:
  /// Sends EC_COMPLETE when the stream has ended and the graph runs; lock held.
  void SendCompleteIfDue();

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
};

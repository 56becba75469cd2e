#pragma once
// An output pin that pushes samples from a thread of its own: the thread starts when the
// filter pauses from stopped, asks FillBuffer for each sample and delivers it, and ends
// at the end of the stream (S_FALSE from FillBuffer: end of stream goes downstream), on an
// error (EC_ERRORABORT, then end of stream), or when the filter stops (the allocator's
// decommit releases a thread waiting for a buffer; Inactive joins the thread).

#include <atomic>
#include <thread>

#include "CBaseOutputPin.h"

class CSource;

class CSourceStream : public CBaseOutputPin {
 public:
  CSourceStream(const char* objectName, HRESULT* phr, CSource* filter, LPCWSTR name);
  ~CSourceStream() override;

  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;

 protected:
  /// Fills a sample: S_OK to deliver it, S_FALSE at the end of the stream, a failure to stop.
  virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
  /// The one type of a pin that offers a single type (used when GetMediaType(int) is not overridden).
  virtual HRESULT GetMediaType(CMediaType* type);
  virtual HRESULT OnThreadCreate() { return S_OK; }
  virtual HRESULT OnThreadDestroy() { return S_OK; }
  /// Runs on the thread before the first sample; the default sends a new segment from 0.
  virtual HRESULT OnThreadStartPlay();
  virtual HRESULT DoBufferProcessingLoop();
  /// True once the filter asked the thread to end.
  bool StopRequested() const { return m_stop; }

  CSource* m_pFilter;

 private:
  void ThreadProc();
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

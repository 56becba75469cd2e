/*
 * Declares the recording renderer. CBaseRenderer drives the streaming callbacks, and ITestSink
 * exposes the records and settings to tests. Every private member below is read and written under
 * m_recordLock.
 */
#pragma once
// The test sink: a renderer that records every sample with its times and flags, and
// counts the ends of stream.

#include <mutex>
#include <vector>

#include "CBaseRenderer.h"
#include "TestFilters.h"

class CTestSink : public CBaseRenderer, public ITestSink {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CTestSink(IUnknown* outer, HRESULT* phr);
  ~CTestSink() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT OnStartStreaming() override;
  HRESULT OnStopStreaming() override;
  HRESULT OnEndOfStream() override;

  HRESULT GetRecordCount(LONG* count) override;
  HRESULT GetRecord(LONG index, TestSampleRecord* record) override;
  HRESULT GetEndOfStreamCount(LONG* count) override;
  HRESULT Clear() override;
  HRESULT SetAccept(const GUID* major, const GUID* subtype) override;
  HRESULT SetHoldSamples(BOOL hold) override;
  HRESULT SetLight(BOOL light) override;

 private:
  void ReleaseHeld();
  std::mutex m_recordLock;
  std::vector<TestSampleRecord> m_records;
  // Holds one added reference per held sample.
  std::vector<IMediaSample*> m_held;
  // Counts ends of stream across runs until Clear.
  LONG m_eos = 0;
  // Counts streaming starts and is never reset, so run numbers keep rising.
  LONG m_run = 0;
  GUID m_major = GUID_NULL;
  GUID m_subtype = GUID_NULL;
  bool m_hold = false;
  bool m_light = false;
};

/*
 * Records one TestSampleRecord per rendered sample, and counts ends of stream and streaming runs,
 * for tests to read through ITestSink. All records, counters and settings sit behind m_recordLock,
 * because rendering callbacks and test calls can arrive on different threads. In hold mode, each
 * rendered sample gets an extra reference that is released when streaming stops or the sink is
 * destroyed.
 */
#include "TestSink.h"

#include <new>

CUnknown* CTestSink::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* sink = new (std::nothrow) CTestSink(outer, phr);
  if (!sink && phr) *phr = E_OUTOFMEMORY;
  return sink;
}

CTestSink::CTestSink(IUnknown* outer, HRESULT* phr) : CBaseRenderer(CLSID_TestSink, "test sink", outer, phr) {}

CTestSink::~CTestSink() { ReleaseHeld(); }

HRESULT CTestSink::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_ITestSink) return GetInterface(static_cast<ITestSink*>(this), object);
  return CBaseRenderer::NonDelegatingQueryInterface(riid, object);
}

HRESULT CTestSink::CheckMediaType(const CMediaType* type) {
  std::lock_guard<std::mutex> guard(m_recordLock);
  // The major type and subtype filters apply independently, and GUID_NULL in either one matches
  // anything.
  if (m_major != GUID_NULL && type->majortype != m_major) return E_FAIL;
  if (m_subtype != GUID_NULL && type->subtype != m_subtype) return E_FAIL;
  return S_OK;
}

HRESULT CTestSink::DoRenderSample(IMediaSample* sample) {
  TestSampleRecord r{};
  // Any success from GetTime counts as a valid time, but only S_OK marks the stop time valid.
  const HRESULT times = sample->GetTime(&r.start, &r.stop);
  r.timeValid = SUCCEEDED(times);
  r.stopValid = times == S_OK;
  r.sync = sample->IsSyncPoint() == S_OK;
  r.discontinuity = sample->IsDiscontinuity() == S_OK;
  r.preroll = sample->IsPreroll() == S_OK;
  r.length = sample->GetActualDataLength();
  // The sample is queried before the lock is taken; the lock covers the settings and vectors read
  // and changed below.
  std::lock_guard<std::mutex> guard(m_recordLock);
  if (!m_light) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The checksum covers at most 256 bytes, and a null data pointer records 0. In light mode the
    // checksum stays 0 from the zeroed record.
    r.checksum = data ? TestChecksum(data, r.length) : 0;
  }
  // A sample that arrives before any OnStartStreaming records run 0.
  r.run = m_run;
  m_records.push_back(r);
  if (m_hold) {
    // The extra reference keeps the sample from going back to its allocator until ReleaseHeld.
    sample->AddRef();
    m_held.push_back(sample);
  }
  return S_OK;
}

HRESULT CTestSink::OnStartStreaming() {
  std::lock_guard<std::mutex> guard(m_recordLock);
  ++m_run;
  return S_OK;
}

void CTestSink::ReleaseHeld() {
  std::vector<IMediaSample*> held;
  {
    std::lock_guard<std::mutex> guard(m_recordLock);
    // The list is taken under the lock but released outside it, so no Release runs while the lock
    // is held.
    held.swap(m_held);
  }
  for (IMediaSample* s : held) s->Release();
}

HRESULT CTestSink::OnStopStreaming() {
  ReleaseHeld();
  return S_OK;
}

HRESULT CTestSink::OnEndOfStream() {
  std::lock_guard<std::mutex> guard(m_recordLock);
  ++m_eos;
  return S_OK;
}

HRESULT CTestSink::GetRecordCount(LONG* count) {
  if (!count) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_recordLock);
  *count = static_cast<LONG>(m_records.size());
  return S_OK;
}

HRESULT CTestSink::GetRecord(LONG index, TestSampleRecord* record) {
  if (!record) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_recordLock);
  // Negative indexes and indexes past the end are rejected before indexing.
  if (index < 0 || static_cast<size_t>(index) >= m_records.size()) return E_INVALIDARG;
  *record = m_records[static_cast<size_t>(index)];
  return S_OK;
}

HRESULT CTestSink::GetEndOfStreamCount(LONG* count) {
  if (!count) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_recordLock);
  *count = m_eos;
  return S_OK;
}

HRESULT CTestSink::Clear() {
  std::lock_guard<std::mutex> guard(m_recordLock);
  // Only the records and the end-of-stream count are reset; the run number, held samples and
  // accept filters are kept.
  m_records.clear();
  m_eos = 0;
  return S_OK;
}

HRESULT CTestSink::SetAccept(const GUID* major, const GUID* subtype) {
  std::lock_guard<std::mutex> guard(m_recordLock);
  // A null pointer sets GUID_NULL, which accepts any type.
  m_major = major ? *major : GUID_NULL;
  m_subtype = subtype ? *subtype : GUID_NULL;
  return S_OK;
}

HRESULT CTestSink::SetHoldSamples(BOOL hold) {
  std::lock_guard<std::mutex> guard(m_recordLock);
  m_hold = hold != FALSE;
  return S_OK;
}

HRESULT CTestSink::SetLight(BOOL light) {
  std::lock_guard<std::mutex> guard(m_recordLock);
  m_light = light != FALSE;
  return S_OK;
}

#pragma once
// A renderer that keeps a copy of every frame it gets, whole, for tests that compare frames
// byte for byte (the test sink keeps a checksum of the first bytes only).

#include <mutex>
#include <vector>

#include "CBaseRenderer.h"
#include "FilterTestSupport.h"

namespace filtertest {

class CFrameKeeper : public CBaseRenderer {
public:
  /// A new renderer with one reference for the caller; self (when given) points at the object.
  static ComPtr<IBaseFilter> Make(CFrameKeeper** self = nullptr) {
    HRESULT hr = S_OK;
    auto* keeper = new CFrameKeeper(&hr);
    IBaseFilter* base = nullptr;
    keeper->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base));
    if (self) *self = keeper;
    return ComPtr<IBaseFilter>::Adopt(base);
  }

  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames.emplace_back(data, data + sample->GetActualDataLength());
    m_starts.push_back(-1);
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop))) m_starts.back() = start;
    return S_OK;
  }
  HRESULT OnEndOfStream() override {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_endsOfStream;
    return S_OK;
  }

  /// The frames so far, in the order they came.
  std::vector<std::vector<BYTE>> Frames() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
  }
  /// The start time of each frame (-1 for a frame without times).
  std::vector<REFERENCE_TIME> Starts() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_starts;
  }
  int EndsOfStream() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_endsOfStream;
  }

private:
  explicit CFrameKeeper(HRESULT* phr) : CBaseRenderer(CLSID_TestSink, "frame keeper", nullptr, phr) {}

  std::mutex m_lock;
  std::vector<std::vector<BYTE>> m_frames;
  std::vector<REFERENCE_TIME> m_starts;
  int m_endsOfStream = 0;
};

}  // namespace filtertest

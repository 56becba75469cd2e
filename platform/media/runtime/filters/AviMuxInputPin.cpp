/*
 * Routes each input pin's type check, connection, samples and end of stream to the owning CAviMux,
 * which does all checking and writing; the pin holds only the per-run state the multiplexer reads
 * and sets.
 */
#include "AviMuxInputPin.h"

#include "AviMux.h"

CAviMuxInputPin::CAviMuxInputPin(CAviMux* mux, HRESULT* phr, LPCWSTR name)
    : CBaseInputPin("AVI mux input", mux, mux->FilterLock(), phr, name), m_mux(mux) {}

HRESULT CAviMuxInputPin::CheckMediaType(const CMediaType* type) { return m_mux->CheckInput(this, type); }

HRESULT CAviMuxInputPin::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
  if (SUCCEEDED(hr)) m_mux->OnInputConnected();
  return hr;
}

// Only an S_OK from the base class's checks reaches the multiplexer; any other result, S_FALSE
// included, goes back upstream and the sample is not written.
HRESULT CAviMuxInputPin::Receive(IMediaSample* sample) {
  return vt::Guarded([&]() -> HRESULT {
    const HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    return m_mux->Receive(this, sample);
  });
}

HRESULT CAviMuxInputPin::EndOfStream() {
  return vt::Guarded([&]() -> HRESULT {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_mux->EndOfStream(this);
  });
}

/*
 * Accepts only stream-type media and hands each sample, and the end of the stream, to the owning
 * writer once the base pin's own state checks pass.
 */
#include "FileWriterInputPin.h"

#include "FileWriter.h"

CFileWriterInputPin::CFileWriterInputPin(CFileWriter* writer, HRESULT* phr)
    : CBaseInputPin("file writer input", writer, writer->FilterLock(), phr, u"in"), m_writer(writer) {}

HRESULT CFileWriterInputPin::CheckMediaType(const CMediaType* type) {
  return type->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFileWriterInputPin::Receive(IMediaSample* sample) {
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Any result but S_OK from the base check, such as a flush or a stopped pin, is returned
    // without writing the sample.
    if (hr != S_OK) return hr;
    return m_writer->Write(sample);
  });
}

HRESULT CFileWriterInputPin::EndOfStream() {
  return vt::Guarded([&]() -> HRESULT {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_writer->EndOfStream();
  });
}

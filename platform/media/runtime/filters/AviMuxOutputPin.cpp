/*
 * Turns the AVI writers' offset-addressed writes into samples on a byte-stream connection. The pin
 * offers and accepts only stream types and sizes its allocator. WriteAt copies each write into as
 * many buffers as it needs and stamps each with the byte range it covers, so downstream can place
 * it, including later rewrites of earlier offsets.
 */
#include "AviMuxOutputPin.h"

#include <algorithm>
#include <cstring>

#include "AviMux.h"

namespace {

constexpr LONG kBufferBytes = 256 * 1024;

}  // namespace

CAviMuxOutputPin::CAviMuxOutputPin(CAviMux* mux, HRESULT* phr)
    : CBaseOutputPin("AVI mux output", mux, mux->FilterLock(), phr, u"AVI Out") {}

HRESULT CAviMuxOutputPin::CheckMediaType(const CMediaType* type) {
  return type->majortype == MEDIATYPE_Stream && (type->subtype == MEDIASUBTYPE_Avi || type->subtype == GUID_NULL)
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAviMuxOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  type->InitMediaType();
  type->SetType(&MEDIATYPE_Stream);
  type->SetSubtype(&MEDIASUBTYPE_Avi);
  type->SetFormatType(&FORMAT_None);
  type->SetSampleSize(1);
  return S_OK;
}

HRESULT CAviMuxOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 4;
  request->cbBuffer = kBufferBytes;
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // Any nonzero buffer size is enough, since WriteAt splits every write to whatever size the
  // allocator gave.
  return actual.cBuffers < 1 || actual.cbBuffer < 1 ? E_FAIL : S_OK;
}

HRESULT CAviMuxOutputPin::WriteAt(int64_t offset, const BYTE* data, size_t size) {
  while (size > 0) {
    IMediaSample* sample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    vt::ComPtr<IMediaSample> owner = vt::ComPtr<IMediaSample>::Adopt(sample);
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    // For example, a 600,000-byte write with 262,144-byte buffers goes out as three samples at
    // offsets 0, 262,144 and 524,288; a buffer of size zero would never advance, hence the
    // overflow return.
    const size_t take = std::min(size, static_cast<size_t>(std::max<LONG>(0, sample->GetSize())));
    if (take == 0) return VFW_E_BUFFER_OVERFLOW;
    std::memcpy(buffer, data, take);
    sample->SetActualDataLength(static_cast<LONG>(take));
    LONGLONG start = offset, stop = offset + static_cast<LONGLONG>(take);
    sample->SetMediaTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    hr = Deliver(sample);
    // S_FALSE from Deliver means downstream takes no more data; it is turned into a failure so the
    // writer stops.
    if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_RUNTIME_ERROR;
    data += take;
    size -= take;
    offset += static_cast<int64_t>(take);
  }
  return S_OK;
}

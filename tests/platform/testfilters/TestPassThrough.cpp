/*
 * Copies each 24-bit RGB video sample unchanged into a single output buffer. Input is admitted
 * only as RGB24 VideoInfo with a bit count of 24. The output type is a copy of the current input
 * type, and the buffer size comes from the input's dimensions. GetMediaType and DecideBufferSize
 * therefore return E_UNEXPECTED until the input is connected.
 */
#include "TestPassThrough.h"

#include <cstring>
#include <new>

#include "TestFilters.h"

namespace {

// cbFormat is checked before biBitCount is read, so a short format block is rejected without being
// read past its end.
bool IsRgb24Video(const CMediaType* t) {
  return t->majortype == MEDIATYPE_Video && t->subtype == MEDIASUBTYPE_RGB24 && t->formattype == FORMAT_VideoInfo &&
         t->cbFormat >= sizeof(VIDEOINFOHEADER) &&
         reinterpret_cast<const VIDEOINFOHEADER*>(t->pbFormat)->bmiHeader.biBitCount == 24;
}

}  // namespace

CUnknown* CTestPassThrough::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* filter = new (std::nothrow) CTestPassThrough(outer, phr);
  if (!filter && phr) *phr = E_OUTOFMEMORY;
  return filter;
}

CTestPassThrough::CTestPassThrough(IUnknown* outer, HRESULT*)
    : CTransformFilter("test pass-through", outer, CLSID_TestPassThrough) {}

HRESULT CTestPassThrough::CheckInputType(const CMediaType* type) {
  // A non-VideoInfo format gets E_INVALIDARG, while any other mismatch gets E_FAIL, so callers can
  // tell the two apart.
  if (type->formattype != FORMAT_VideoInfo) return E_INVALIDARG;
  return IsRgb24Video(type) ? S_OK : E_FAIL;
}

HRESULT CTestPassThrough::CheckTransform(const CMediaType* in, const CMediaType* out) {
  if (!IsRgb24Video(in)) return E_FAIL;
  // Output format blocks are not compared; only the major type, subtype and temporal compression
  // flag must agree.
  return in->majortype == out->majortype && in->subtype == out->subtype &&
                 in->bTemporalCompression == out->bTemporalCompression
             ? S_OK
             : E_FAIL;
}

HRESULT CTestPassThrough::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!m_pInput->IsConnected()) return E_UNEXPECTED;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().pbFormat);
  request->cBuffers = 1;
  request->cbBuffer = DibWidthBytes(vih->bmiHeader.biWidth, 24) * vih->bmiHeader.biHeight;
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // At least one buffer of a full 24-bit frame is required.
  return actual.cBuffers < 1 || actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CTestPassThrough::GetMediaType(int position, CMediaType* type) {
  if (!m_pInput->IsConnected()) return E_UNEXPECTED;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = m_pInput->CurrentMediaType();
  return S_OK;
}

HRESULT CTestPassThrough::Transform(IMediaSample* in, IMediaSample* out) {
  BYTE *src = nullptr, *dst = nullptr;
  in->GetPointer(&src);
  out->GetPointer(&dst);
  const LONG n = in->GetActualDataLength();
  // The output is never overrun; a sample larger than the output buffer fails the transform
  // instead.
  if (n > out->GetSize()) return VFW_E_BUFFER_OVERFLOW;
  std::memcpy(dst, src, static_cast<size_t>(n));
  out->SetActualDataLength(n);
  return S_OK;
}

/*
 * Converts 32-bit RGB video to 24-bit by dropping the fourth byte of every pixel. CheckInputType
 * admits only RGB32 VideoInfo types. GetMediaType derives the single output type from the
 * connected input type, changing only the bit count, image size and subtype. DecideBufferSize and
 * Transform read width and height from the current input type, so both rely on a connected input.
 */
#include "TestConverter.h"

#include <new>

#include "TestFilters.h"

CUnknown* CTestConverter::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* filter = new (std::nothrow) CTestConverter(outer, phr);
  if (!filter && phr) *phr = E_OUTOFMEMORY;
  return filter;
}

CTestConverter::CTestConverter(IUnknown* outer, HRESULT*)
    : CTransformFilter("test converter", outer, CLSID_TestConverter) {}

HRESULT CTestConverter::CheckInputType(const CMediaType* t) {
  // The cbFormat check guarantees a full VIDEOINFOHEADER before later code reads pbFormat as one.
  return t->majortype == MEDIATYPE_Video && t->subtype == MEDIASUBTYPE_RGB32 && t->formattype == FORMAT_VideoInfo &&
                 t->cbFormat >= sizeof(VIDEOINFOHEADER)
             ? S_OK
             : E_FAIL;
}

HRESULT CTestConverter::CheckTransform(const CMediaType* in, const CMediaType* out) {
  // Beyond the input checks, only the output subtype is compared; the output format block is not
  // examined.
  return CheckInputType(in) == S_OK && out->subtype == MEDIASUBTYPE_RGB24 ? S_OK : E_FAIL;
}

HRESULT CTestConverter::GetMediaType(int position, CMediaType* type) {
  // The output type is a modified copy of the input type, so none exists before the input
  // connects.
  if (!m_pInput->IsConnected()) return E_UNEXPECTED;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = m_pInput->CurrentMediaType();
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
  vih->bmiHeader.biBitCount = 24;
  // Rows are padded to a multiple of 4 bytes; for 64x48, DibWidthBytes(64, 24) = 192 and 192 * 48
  // = 9216.
  vih->bmiHeader.biSizeImage = static_cast<DWORD>(DibWidthBytes(vih->bmiHeader.biWidth, 24) * vih->bmiHeader.biHeight);
  type->SetSubtype(&MEDIASUBTYPE_RGB24);
  type->SetSampleSize(vih->bmiHeader.biSizeImage);
  return S_OK;
}

HRESULT CTestConverter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().pbFormat);
  // A single buffer holding one 24-bit frame is enough, since Transform fills one output per
  // input.
  request->cBuffers = 1;
  request->cbBuffer = DibWidthBytes(vih->bmiHeader.biWidth, 24) * vih->bmiHeader.biHeight;
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CTestConverter::Transform(IMediaSample* in, IMediaSample* out) {
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().pbFormat);
  const LONG w = vih->bmiHeader.biWidth, h = vih->bmiHeader.biHeight;
  BYTE *src = nullptr, *dst = nullptr;
  in->GetPointer(&src);
  out->GetPointer(&dst);
  // Source rows are 4 bytes per pixel with no padding, while destination rows are padded; for a
  // width of 3, that is 12 bytes in and 12 bytes out (9 padded to 12).
  const LONG srcStride = w * 4, dstStride = DibWidthBytes(w, 24);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) dst[y * dstStride + x * 3 + c] = src[y * srcStride + x * 4 + c];
  out->SetActualDataLength(dstStride * h);
  return S_OK;
}

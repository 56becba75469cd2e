/*
 * Converts any uncompressed picture the raw-layout helper can describe into bottom-up RGB24 of the
 * same size, as a transform filter. The input check refuses what already is the target, the one
 * output type is built from the input's size and frame time, and each sample is copied into a
 * padded libavutil frame that the picture converter turns into the output buffer.
 */
#include "ColorConverter.h"

#include "SystemFilters.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// The only layout produced; both the input check and the transform check use it.
bool IsTarget(const vt::ff::RawLayout& l) { return l.format == AV_PIX_FMT_BGR24 && l.bottomUp; }

}  // namespace

HRESULT CColorConverter::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An outer object may aggregate the filter only by asking for IUnknown, as COM requires.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    // The temporary reference keeps the filter alive through the query; when the query fails, the
    // final release deletes it.
    auto* filter = new CColorConverter(outer);
    filter->NonDelegatingAddRef();
    const HRESULT hr = filter->NonDelegatingQueryInterface(riid, object);
    filter->NonDelegatingRelease();
    return hr;
  });
}

CColorConverter::CColorConverter(IUnknown* outer)
    : CTransformFilter("colour converter", outer, CLSID_ColorConverterFilter) {}

HRESULT CColorConverter::CheckInputType(const CMediaType* type) {
  vt::ff::RawLayout l;
  // Bottom-up RGB24 already is what comes out: nothing to convert.
  if (!vt::ff::RawLayoutOf(*type, &l) || IsTarget(l)) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CColorConverter::CheckTransform(const CMediaType* in, const CMediaType* out) {
  vt::ff::RawLayout a, b;
  if (CheckInputType(in) != S_OK || !vt::ff::RawLayoutOf(*in, &a) || !vt::ff::RawLayoutOf(*out, &b))
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Width and height must match: the converter changes only the pixel layout and never scales.
  return IsTarget(b) && a.width == b.width && a.height == b.height ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CColorConverter::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  vt::ff::RawLayout l;
  if (!vt::ff::RawLayoutOf(m_pInput->CurrentMediaType(), &l)) return E_UNEXPECTED;
  return vt::ff::MakeRgb24Type(l.width, l.height, vt::ff::FrameTimeOf(m_pInput->CurrentMediaType()), type);
}

HRESULT CColorConverter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  vt::ff::RawLayout l;
  if (!vt::ff::RawLayoutOf(m_pOutput->CurrentMediaType(), &l)) return E_UNEXPECTED;
  request->cBuffers = 1;
  request->cbBuffer = static_cast<LONG>(l.frameBytes);
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // One buffer of one whole frame; an allocator that grants less is refused, since Transform
  // writes full frames.
  return actual.cBuffers < 1 || actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CColorConverter::Transform(IMediaSample* in, IMediaSample* out) {
  vt::ff::RawLayout a, b;
  if (!vt::ff::RawLayoutOf(m_pInput->CurrentMediaType(), &a) || !vt::ff::RawLayoutOf(m_pOutput->CurrentMediaType(), &b))
    return E_UNEXPECTED;
  BYTE *src = nullptr, *dst = nullptr;
  in->GetPointer(&src);
  out->GetPointer(&dst);
  // A short input or a small output buffer is refused rather than read or written past its end.
  if (in->GetActualDataLength() < static_cast<LONG>(a.frameBytes) || out->GetSize() < static_cast<LONG>(b.frameBytes))
    return VFW_E_BUFFER_OVERFLOW;
  uint8_t* planes[4];
  int strides[4];
  vt::ff::RawPlanes(a, src, planes, strides);
  // libswscale may read beyond a row's end: the picture goes through a padded frame.
  if (!m_input || m_input->width != a.width || m_input->height != a.height || m_input->format != a.format) {
    m_input.reset(av_frame_alloc());
    if (!m_input) return E_OUTOFMEMORY;
    m_input->format = a.format;
    m_input->width = a.width;
    m_input->height = a.height;
    // The 64-byte alignment gives every row the padding the converter may read into.
    if (av_frame_get_buffer(m_input.get(), 64) < 0) {
      m_input.reset();
      return E_OUTOFMEMORY;
    }
  }
  av_image_copy(m_input->data, m_input->linesize, const_cast<const uint8_t**>(planes), strides, a.format, a.width,
                a.height);
  const HRESULT hr = m_converter.ToRgb24(m_input.get(), dst, b.width, b.height);
  if (FAILED(hr)) {
    // The stream stops here: the graph learns why (the filters upstream only see a refusal).
    NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
  }
  out->SetActualDataLength(static_cast<LONG>(b.frameBytes));
  return S_OK;
}

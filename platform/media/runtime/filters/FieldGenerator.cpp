/*
 * Splits each bottom-up RGB24 frame of even height into its two fields, delivered as two samples
 * half as high, each with half of the frame's time. Receive uses m_fieldOrder to choose whether
 * the first field sent takes the even rows counted from the top or the odd ones. It copies those
 * rows into an output buffer, times the buffer and delivers it before building the second field.
 * The output type and buffer sizes follow from the input type, and the field order can change only
 * while the filter is stopped.
 */
#include "FieldGenerator.h"

#include <cstring>

#include "FfmpegTypes.h"

namespace {

/// Row y (0 at the top) of a bottom-up bitmap of that height.
inline BYTE* Row(BYTE* bitmap, int row, int height, int y) { return bitmap + size_t(row) * (height - 1 - y); }
// Example: with a height of 4, y 0 sits 3 rows from the start, and y 3 is at the start.
inline const BYTE* Row(const BYTE* bitmap, int row, int height, int y) {
  return bitmap + size_t(row) * (height - 1 - y);
}

}  // namespace

// Aggregation is allowed only when IUnknown is asked for. The release after the query destroys the
// filter if the query failed, and otherwise leaves the caller's reference.
HRESULT CFieldGenerator::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    auto* filter = new CFieldGenerator(outer);
    filter->NonDelegatingAddRef();
    const HRESULT hr = filter->NonDelegatingQueryInterface(riid, object);
    filter->NonDelegatingRelease();
    return hr;
  });
}

CFieldGenerator::CFieldGenerator(IUnknown* outer) : CTransformFilter("field generator", outer, CLSID_TarvelleGenerator) {}

HRESULT CFieldGenerator::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_ITarvelleGenerator) return GetInterface(static_cast<ITarvelleGenerator*>(this), object);
  return CTransformFilter::NonDelegatingQueryInterface(riid, object);
}

HRESULT CFieldGenerator::CheckInputType(const CMediaType* type) {
  int w = 0, h = 0;
  // Two fields of equal height: the frame's height is even.
  return vt::ff::IsBottomUpRgb24(*type, &w, &h) && h % 2 == 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFieldGenerator::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  int w = 0, h = 0;
  if (!vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h)) return E_UNEXPECTED;
  // Half the height and half the frame time: a 720x480 frame 400000 long gives 720x240 fields
  // 200000 long.
  return vt::ff::MakeRgb24Type(w, h / 2, vt::ff::FrameTimeOf(m_pInput->CurrentMediaType()) / 2, type);
}

HRESULT CFieldGenerator::CheckTransform(const CMediaType* in, const CMediaType* out) {
  int w = 0, h = 0, fw = 0, fh = 0;
  if (CheckInputType(in) != S_OK || !vt::ff::IsBottomUpRgb24(*in, &w, &h) || !vt::ff::IsBottomUpRgb24(*out, &fw, &fh))
    return VFW_E_TYPE_NOT_ACCEPTED;
  return fw == w && fh == h / 2 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFieldGenerator::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  int w = 0, h = 0;
  if (!vt::ff::IsBottomUpRgb24(m_pOutput->CurrentMediaType(), &w, &h)) return E_UNEXPECTED;
  // Two buffers, each holding one field.
  return vt::ff::DecideBuffers(allocator, request, 2, DibWidthBytes(w, 24) * h);
}

HRESULT CFieldGenerator::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  if (props->dwStreamId != AM_STREAM_MEDIA) return S_OK;
  int w = 0, h = 0;
  vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h);
  // CheckInputType requires an even height, so h / 2 loses no row.
  const int row = DibWidthBytes(w, 24), fieldHeight = h / 2;
  BYTE* frame = nullptr;
  sample->GetPointer(&frame);
  if (!frame || sample->GetActualDataLength() < row * h) return VFW_E_BUFFER_UNDERFLOW;
  const bool timeValid = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
  const REFERENCE_TIME start = props->tStart;
  REFERENCE_TIME length = (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? props->tStop - props->tStart
                                                                         : vt::ff::FrameTimeOf(m_pInput->CurrentMediaType());
  // The length is clamped so that each half is at least 1. With a length of 2, the fields span
  // start to start+1 and start+1 to start+2.
  if (length < 2) length = 2;
  for (int k = 0; k < 2; ++k) {
    // The first field in time holds the top rows when the top field comes first.
    const int parity = (k == 0) == (m_fieldOrder == kTopFieldFirst) ? 0 : 1;
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    vt::ComPtr<IMediaSample> owner = vt::ComPtr<IMediaSample>::Adopt(out);
    BYTE* field = nullptr;
    out->GetPointer(&field);
    if (out->GetSize() < row * fieldHeight) return VFW_E_BUFFER_OVERFLOW;
    for (int j = 0; j < fieldHeight; ++j)
      std::memcpy(Row(field, row, fieldHeight, j), Row(frame, row, h, 2 * j + parity), static_cast<size_t>(row));
    out->SetActualDataLength(row * fieldHeight);
    if (timeValid) {
      // The first field runs from start to start plus half the length, and the second runs on to
      // the frame's end. An odd length therefore puts the extra unit in the second field: a length
      // of 5 gives 0 to 2 and 2 to 5.
      REFERENCE_TIME a = start + k * (length / 2), b = k == 0 ? start + length / 2 : start + length;
      out->SetTime(&a, &b);
    }
    out->SetSyncPoint(TRUE);
    // A discontinuity on the frame marks only its first field.
    out->SetDiscontinuity(k == 0 && (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) ? TRUE : FALSE);
    hr = m_pOutput->Deliver(out);
    // Any result other than S_OK, S_FALSE included, ends the frame without its second field.
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

HRESULT CFieldGenerator::GetFieldSettings(int* fieldOrder, int* reserved) {
  if (!fieldOrder || !reserved) return E_POINTER;
  *fieldOrder = m_fieldOrder;
  *reserved = 0;
  return S_OK;
}

HRESULT CFieldGenerator::SetFieldSettings(int fieldOrder, int reserved) {
  // Only the two known orders are accepted, and reserved must be 0. The order changes only while
  // the filter is stopped, under the filter lock.
  if ((fieldOrder != kTopFieldFirst && fieldOrder != kBottomFieldFirst) || reserved != 0) return E_INVALIDARG;
  CAutoLock lock(&m_csFilter);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  m_fieldOrder = fieldOrder;
  return S_OK;
}


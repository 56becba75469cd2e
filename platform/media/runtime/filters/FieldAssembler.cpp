/*
 * Pairs consecutive bottom-up RGB24 fields into frames twice as high. Receive keeps the first
 * field of a pair in m_held along with its times. The next field goes with it to DeliverFrame,
 * which interleaves the rows of both into an output buffer and delivers it. StartStreaming sizes
 * m_held to one field, and EndFlush drops a held field so that pairs start afresh. EndOfStream
 * turns a field still held into a frame by using it for both halves. CompleteConnect reconnects
 * the output when new fields change the frame size.
 */
#include "FieldAssembler.h"

#include <cstring>

#include "FfmpegTypes.h"

namespace {

/// Row y (0 at the top) of a bottom-up bitmap of that height.
inline BYTE* Row(BYTE* bitmap, int row, int height, int y) { return bitmap + size_t(row) * (height - 1 - y); }
// Example: with a height of 4, y 0 sits 3 rows from the start, the last row in memory, and y 3 is
// the first row in memory.
inline const BYTE* Row(const BYTE* bitmap, int row, int height, int y) {
  return bitmap + size_t(row) * (height - 1 - y);
}

}  // namespace

// Aggregation is allowed only when IUnknown is asked for. The temporary reference keeps the filter
// alive through the query: if the query fails, the release destroys the filter, and if it
// succeeds, the caller's reference remains.
HRESULT CFieldAssembler::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    auto* filter = new CFieldAssembler(outer);
    filter->NonDelegatingAddRef();
    const HRESULT hr = filter->NonDelegatingQueryInterface(riid, object);
    filter->NonDelegatingRelease();
    return hr;
  });
}

CFieldAssembler::CFieldAssembler(IUnknown* outer) : CTransformFilter("field assembler", outer, CLSID_TarvelleAssembler) {}

HRESULT CFieldAssembler::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_ITarvelleAssembler) return GetInterface(static_cast<ITarvelleAssembler*>(this), object);
  return CTransformFilter::NonDelegatingQueryInterface(riid, object);
}

HRESULT CFieldAssembler::CheckInputType(const CMediaType* type) {
  int w = 0, h = 0;
  // Fields may be at most 8192 rows high, so the frames made from them are at most 16384 rows
  // high.
  return vt::ff::IsBottomUpRgb24(*type, &w, &h) && h <= 8192 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFieldAssembler::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  int w = 0, h = 0;
  if (!vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h)) return E_UNEXPECTED;
  // There is a single output type: the field's width, twice its height and twice its frame time.
  // For example, 720x240 fields 200000 apart make 720x480 frames 400000 apart.
  return vt::ff::MakeRgb24Type(w, h * 2, vt::ff::FrameTimeOf(m_pInput->CurrentMediaType()) * 2, type);
}

HRESULT CFieldAssembler::CheckTransform(const CMediaType* in, const CMediaType* out) {
  int w = 0, h = 0, fw = 0, fh = 0;
  if (CheckInputType(in) != S_OK || !vt::ff::IsBottomUpRgb24(*in, &w, &h) || !vt::ff::IsBottomUpRgb24(*out, &fw, &fh))
    return VFW_E_TYPE_NOT_ACCEPTED;
  // New fields in front of a connected output: the output follows (CompleteConnect).
  if (m_pOutput && m_pOutput->IsConnected() && out == &m_pOutput->CurrentMediaType()) return S_OK;
  return fw == w && fh == h * 2 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFieldAssembler::CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) {
  if (direction != PINDIR_INPUT || !m_pOutput || !m_pOutput->IsConnected()) return S_OK;
  // The application puts the assembler in first and the fields in front of it later: the
  // frames it makes change size then, and its output connects again with the new size.
  int w = 0, h = 0, fw = 0, fh = 0;
  vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h);
  vt::ff::IsBottomUpRgb24(m_pOutput->CurrentMediaType(), &fw, &fh);
  // Only a change of size reconnects: when the output is already the field's width and twice its
  // height, the connection stands.
  if (fw == w && fh == 2 * h) return S_OK;
  (void)receivePin;
  // No type is given here, so the output reconnects and is offered GetMediaType's type for the new
  // size.
  return ReconnectPin(m_pOutput, nullptr);
}

HRESULT CFieldAssembler::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  int w = 0, h = 0;
  if (!vt::ff::IsBottomUpRgb24(m_pOutput->CurrentMediaType(), &w, &h)) return E_UNEXPECTED;
  // Two output buffers, each holding a padded row times the output's height, which is one whole
  // frame.
  return vt::ff::DecideBuffers(allocator, request, 2, DibWidthBytes(w, 24) * h);
}

HRESULT CFieldAssembler::StartStreaming() {
  int w = 0, h = 0;
  if (!vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h)) return E_UNEXPECTED;
  // The buffer holds one field's bytes, and Receive rejects shorter samples. Each run starts with
  // no field held.
  m_held.assign(static_cast<size_t>(DibWidthBytes(w, 24)) * static_cast<size_t>(h), 0);
  m_haveHeld = false;
  return S_OK;
}

HRESULT CFieldAssembler::DeliverFrame(const BYTE* second, REFERENCE_TIME stop) {
  int w = 0, h = 0;
  vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h);
  const int row = DibWidthBytes(w, 24), frameHeight = 2 * h;
  IMediaSample* out = nullptr;
  HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  vt::ComPtr<IMediaSample> owner = vt::ComPtr<IMediaSample>::Adopt(out);
  BYTE* frame = nullptr;
  out->GetPointer(&frame);
  if (out->GetSize() < row * frameHeight) return VFW_E_BUFFER_OVERFLOW;
  // The first field of the pair holds the top rows when the top field comes first.
  const BYTE* top = m_fieldOrder == kTopFieldFirst ? m_held.data() : second;
  const BYTE* bottom = m_fieldOrder == kTopFieldFirst ? second : m_held.data();
  for (int j = 0; j < h; ++j) {
    // Top-field row j becomes frame row 2j, and bottom-field row j becomes frame row 2j+1, counted
    // from the top. With h at 240, frame row 0 lies 479 rows in and takes the top field's row 0
    // from 239 rows in.
    std::memcpy(Row(frame, row, frameHeight, 2 * j), Row(top, row, h, j), static_cast<size_t>(row));
    std::memcpy(Row(frame, row, frameHeight, 2 * j + 1), Row(bottom, row, h, j), static_cast<size_t>(row));
  }
  out->SetActualDataLength(row * frameHeight);
  // The frame starts where its first field started, and it is left untimed when that field had no
  // time.
  if (m_heldTimeValid) {
    REFERENCE_TIME start = m_heldStart;
    out->SetTime(&start, &stop);
  }
  out->SetSyncPoint(TRUE);
  // This is cleared before delivery, so the next field received always starts a new pair, whatever
  // Deliver returns.
  m_haveHeld = false;
  return m_pOutput->Deliver(out);
}

HRESULT CFieldAssembler::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  // Only media samples are paired; any other sample is dropped with success.
  if (props->dwStreamId != AM_STREAM_MEDIA) return S_OK;
  BYTE* field = nullptr;
  sample->GetPointer(&field);
  if (!field || sample->GetActualDataLength() < static_cast<LONG>(m_held.size())) return VFW_E_BUFFER_UNDERFLOW;
  const bool timeValid = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
  const bool stopValid = (props->dwSampleFlags & AM_SAMPLE_STOPVALID) != 0;
  // This is the first field of a pair, so it is kept with its times. A missing stop is taken as
  // the start, which makes the held length 0.
  if (!m_haveHeld) {
    std::memcpy(m_held.data(), field, m_held.size());
    m_haveHeld = true;
    m_heldTimeValid = timeValid;
    m_heldStart = props->tStart;
    m_heldStop = stopValid ? props->tStop : props->tStart;
    return S_OK;
  }
  // The frame ends at the second field's stop when it has one, or else one held length past the
  // held stop. A held field from 0 to 200000 gives 400000.
  return DeliverFrame(field, stopValid ? props->tStop : m_heldStop + (m_heldStop - m_heldStart));
}

HRESULT CFieldAssembler::EndOfStream() {
  if (m_haveHeld) {
    // A lone last field: its rows stand for both fields, so the frame is not lost.
    const HRESULT hr = DeliverFrame(m_held.data(), m_heldStop + (m_heldStop - m_heldStart));
    if (FAILED(hr)) return hr;
  }
  return CTransformFilter::EndOfStream();
}

HRESULT CFieldAssembler::EndFlush() {
  // Without this, a field held from before the flush would be paired with the first field after
  // it.
  m_haveHeld = false;
  return CTransformFilter::EndFlush();
}

HRESULT CFieldAssembler::GetFieldSettings(int* fieldOrder, int* reserved) {
  if (!fieldOrder || !reserved) return E_POINTER;
  *fieldOrder = m_fieldOrder;
  *reserved = 0;
  return S_OK;
}

HRESULT CFieldAssembler::SetFieldSettings(int fieldOrder, int reserved) {
  // Only the two known orders are accepted, and reserved must be 0. The order changes only while
  // the filter is stopped, under the filter lock, so a running stream keeps a single order.
  if ((fieldOrder != kTopFieldFirst && fieldOrder != kBottomFieldFirst) || reserved != 0) return E_INVALIDARG;
  CAutoLock lock(&m_csFilter);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  m_fieldOrder = fieldOrder;
  return S_OK;
}

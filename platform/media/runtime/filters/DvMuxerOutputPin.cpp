/*
 * Offers and accepts a single media type, interleaved dvsd with a DVINFO format block, and only
 * once the muxer's video input is connected. Buffers are sized to hold a whole frame.
 */
#include "DvMuxerOutputPin.h"

#include <algorithm>

#include "DvFrame.h"
#include "DvMuxer.h"

CDvMuxerOutputPin::CDvMuxerOutputPin(CDvMuxer* muxer, HRESULT* phr)
    : CBaseOutputPin("DV muxer output", muxer, muxer->FilterLock(), phr, u"AV Out"), m_muxer(muxer) {}

HRESULT CDvMuxerOutputPin::CheckMediaType(const CMediaType* type) {
  return type->majortype == MEDIATYPE_Interleaved && type->subtype == MEDIASUBTYPE_dvsd && m_muxer->FrameBytes() > 0
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDvMuxerOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0 || m_muxer->FrameBytes() == 0) return VFW_S_NO_MORE_ITEMS;
  type->InitMediaType();
  if (!type->AllocFormatBuffer(sizeof(DVINFO))) return E_OUTOFMEMORY;
  type->SetType(&MEDIATYPE_Interleaved);
  type->SetSubtype(&MEDIASUBTYPE_dvsd);
  type->SetFormatType(&FORMAT_DvInfo);
  type->SetTemporalCompression(FALSE);
  // Codec data, not pictures: variable-size samples, as every codec's packets.
  type->SetVariableSize();
  type->lSampleSize = 0;
  return S_OK;
}

HRESULT CDvMuxerOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 4;
  // Each buffer gets at least 144000 bytes, which also fits a 120000-byte NTSC frame.
  request->cbBuffer = static_cast<LONG>(std::max<size_t>(m_muxer->FrameBytes(), vt::dv::kPalFrameBytes));
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator that grants no buffers or smaller ones is refused, because Pump copies a whole
  // frame into every sample.
  return actual.cBuffers < 1 || actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

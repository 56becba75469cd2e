/*
 * Restricts the shared video decoder to DV and adds IIPDVDec. The chosen display resolution
 * becomes the low-resolution level the decoder offers.
 */
#include "DvVideoDecoder.h"

HRESULT CDvVideoDecoder::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    auto* filter = new CDvVideoDecoder(outer);
    filter->NonDelegatingAddRef();
    const HRESULT hr = filter->NonDelegatingQueryInterface(riid, object);
    filter->NonDelegatingRelease();
    return hr;
  });
}

CDvVideoDecoder::CDvVideoDecoder(IUnknown* outer) : CVideoDecoder("DV video decoder", outer, CLSID_DVVideoCodec) {}

HRESULT CDvVideoDecoder::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IIPDVDec) return GetInterface(static_cast<IIPDVDec*>(this), object);
  return CVideoDecoder::NonDelegatingQueryInterface(riid, object);
}

bool CDvVideoDecoder::AcceptsCodec(AVCodecID codec) const { return codec == AV_CODEC_ID_DVVIDEO; }

// Returns the offset from DVRESOLUTION_FULL, so full resolution gives level 0.
int CDvVideoDecoder::OfferedLowres() const { return m_resolution - DVRESOLUTION_FULL; }

HRESULT CDvVideoDecoder::get_IPDisplay(int* resolution) {
  if (!resolution) return E_POINTER;
  *resolution = m_resolution;
  return S_OK;
}

HRESULT CDvVideoDecoder::put_IPDisplay(int resolution) {
  // Values outside FULL to DC are refused and the old setting is kept. The new value is only
  // stored here.
  if (resolution < DVRESOLUTION_FULL || resolution > DVRESOLUTION_DC) return E_INVALIDARG;
  m_resolution = resolution;
  return S_OK;
}

#pragma once
// The DV video decoder: the video decoder for DV only, under the published identity, with
// the four display resolutions of IIPDVDec (full, half, quarter and DC, through the
// decoder's low-resolution modes). A new resolution applies to the next connection of the
// output pin, as the application reconnects after setting it.

#include "VideoDecoder.h"

class CDvVideoDecoder : public CVideoDecoder, public IIPDVDec {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  explicit CDvVideoDecoder(IUnknown* outer);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT get_IPDisplay(int* resolution) override;
  HRESULT put_IPDisplay(int resolution) override;

 protected:
  bool AcceptsCodec(AVCodecID codec) const override;
  int OfferedLowres() const override;

 private:
  std::atomic<int> m_resolution{DVRESOLUTION_FULL};
};

#pragma once
// The colour converter: uncompressed pictures of another layout (32- and 16-bit RGB,
// top-down RGB, packed and planar YUV) in, bottom-up 24-bit RGB of the same size out.

#include "CTransformFilter.h"
#include "FfmpegTypes.h"
#include "PictureConverter.h"

class CColorConverter : public CTransformFilter {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  explicit CColorConverter(IUnknown* outer);

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

 private:
  CPictureConverter m_converter;
  vt::ff::FramePtr m_input;
};

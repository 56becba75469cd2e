#pragma once
// The codec parameters of a stream of packets, carried as the object of its media type
// (AM_MEDIA_TYPE::pUnk), so that a decoder or the multiplexer downstream of our own
// filters gets exactly what the demuxer or encoder knew (extra data, pixel format,
// channel layout). Types from other filters have none; they are read from their format
// blocks instead. Video also carries the turn its pictures need to be shown upright, which
// codec parameters cannot hold. The object never changes once made.

#include <atomic>

#include "FfmpegTypes.h"

/// Our own interface for the parameters (not published).
constexpr IID IID_ICodecParameters = {0x5E0C7A31, 0x92D4, 0x4B8F, {0xA6, 0x1E, 0x3C, 0x70, 0x0D, 0x52, 0x8B, 0x11}};

struct ICodecParameters : IUnknown {
  /// The parameters, owned by the object; valid while a reference is held.
  virtual const AVCodecParameters* Parameters() = 0;
  /// The turn (vt::ff::kOrient... bits) the pictures need to be shown upright.
  virtual int Orientation() = 0;
};

class CCodecParameters final : public ICodecParameters {
 public:
  /// A new object holding a copy of parameters and the pictures' turn (one reference), or null.
  static CCodecParameters* Create(const AVCodecParameters* parameters, int orientation = 0);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  const AVCodecParameters* Parameters() override { return m_parameters.get(); }
  int Orientation() override { return m_orientation; }

 private:
  CCodecParameters() = default;
  ~CCodecParameters() = default;
  std::atomic<ULONG> m_refs{1};
  vt::ff::ParametersPtr m_parameters;
  int m_orientation = 0;
};

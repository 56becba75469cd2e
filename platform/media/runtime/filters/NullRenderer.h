#pragma once
// The renderers of graphs that only read information or play without a screen: they take
// uncompressed video (the video renderer) or PCM audio (the audio renderer), end the
// branch, report its end to the graph and show or play nothing.

#include "CBaseRenderer.h"

class CNullRenderer : public CBaseRenderer {
 public:
  static HRESULT CreateVideoRenderer(IUnknown* outer, REFIID riid, void** object);
  static HRESULT CreateAudioRenderer(IUnknown* outer, REFIID riid, void** object);
  CNullRenderer(REFCLSID clsid, bool video, IUnknown* outer, HRESULT* phr);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;

 private:
  static HRESULT Create(REFCLSID clsid, bool video, IUnknown* outer, REFIID riid, void** object);
  bool m_video;
};

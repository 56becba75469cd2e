/*
 * Makes renderers that end a branch of a graph and discard every sample: the video one accepts any
 * media type RawLayoutOf recognises, the audio one only uncompressed PCM or IEEE float audio. Both
 * factory functions go through Create, which enforces COM's aggregation rule and hands the caller
 * a single reference.
 */
#include "NullRenderer.h"

#include "FfmpegTypes.h"

HRESULT CNullRenderer::Create(REFCLSID clsid, bool video, IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregating outer object may only ask for IUnknown, as COM aggregation requires.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    auto* renderer = new CNullRenderer(clsid, video, outer, &hr);
    // The temporary reference keeps the object alive across QueryInterface; the Release below
    // frees it when construction or the query failed, and otherwise leaves the caller holding only
    // the reference QueryInterface added.
    renderer->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = renderer->NonDelegatingQueryInterface(riid, object);
    renderer->NonDelegatingRelease();
    return hr;
  });
}

HRESULT CNullRenderer::CreateVideoRenderer(IUnknown* outer, REFIID riid, void** object) {
  return Create(CLSID_VideoRenderer, true, outer, riid, object);
}

HRESULT CNullRenderer::CreateAudioRenderer(IUnknown* outer, REFIID riid, void** object) {
  return Create(CLSID_DSoundRender, false, outer, riid, object);
}

CNullRenderer::CNullRenderer(REFCLSID clsid, bool video, IUnknown* outer, HRESULT* phr)
    : CBaseRenderer(clsid, video ? "video renderer" : "audio renderer", outer, phr), m_video(video) {}

HRESULT CNullRenderer::CheckMediaType(const CMediaType* type) {
  if (m_video) return vt::ff::RawLayoutOf(*type, nullptr) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  const WAVEFORMATEX* wf = vt::ff::WaveFormatOf(*type);
  if (type->majortype != MEDIATYPE_Audio || !wf || !vt::ff::IsUncompressed(*type)) return VFW_E_TYPE_NOT_ACCEPTED;
  // Any other wave format tag, such as an extensible header, is refused even when uncompressed.
  return wf->wFormatTag == WAVE_FORMAT_PCM || wf->wFormatTag == vt::ff::WAVE_FORMAT_IEEE_FLOAT ? S_OK
                                                                                              : VFW_E_TYPE_NOT_ACCEPTED;
}

// Accepting without touching the sample is the whole rendering; end of stream still reaches the
// graph through the base class.
HRESULT CNullRenderer::DoRenderSample(IMediaSample*) { return S_OK; }

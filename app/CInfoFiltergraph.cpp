/*
 * Asks a rendered but never-run graph of a source file about its video. Open builds the graph with
 * RenderFile and sets a DV decoder, if any, to full resolution. Every read then starts at the
 * input pin of the video renderer the graph holds. GetBitmapInfoHeader and GetVideoInfo (and
 * GetFrameTime through it) read that pin's connection and then disconnect it, so a second such
 * read on the same graph fails with VFW_E_NOT_CONNECTED. GetFourcc leaves the connection in place.
 */
#include "CInfoFiltergraph.h"

#include <cstring>

using vt::ComPtr;

HRESULT CInfoFiltergraph::Open(LPCWSTR path) {
  m_pGraph.reset();
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, m_pGraph.putVoid());
  if (FAILED(hr)) return hr;
  // A graph that renders only part of the file still serves.
  m_pGraph->RenderFile(path, nullptr);
  return SetDvDecoderFullResolution();
}

HRESULT CInfoFiltergraph::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  *duration = 0;
  ComPtr<IMediaSeeking> seeking;
  if (!m_pGraph || FAILED(m_pGraph->QueryInterface(IID_IMediaSeeking, seeking.putVoid()))) return E_FAIL;
  // Only S_OK counts: any other result, a success code included, clears the duration and gives
  // E_FAIL.
  if (seeking->GetDuration(duration) == S_OK) return S_OK;
  *duration = 0;
  return E_FAIL;
}

HRESULT CInfoFiltergraph::RendererPin(IPin** pin) {
  *pin = nullptr;
  // The first renderer class found decides alone. Its first connected input pin is returned, or
  // VFW_E_NOT_CONNECTED when it has none, without trying the others.
  for (const CLSID* renderer : {&CLSID_VideoRenderer, &CLSID_VideoMixingRenderer, &CLSID_VideoRendererDefault}) {
    ComPtr<IBaseFilter> filter;
    if (FindFilterByClsid(*renderer, filter.put()) == S_OK) {
      const HRESULT hr = GetPin(filter.get(), PINDIR_INPUT, 0, 1, pin);
      return hr == S_OK ? S_OK : (FAILED(hr) ? hr : VFW_E_NOT_CONNECTED);
    }
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CInfoFiltergraph::GetFourcc(DWORD* fourcc) {
  if (!fourcc) return E_POINTER;
  ComPtr<IPin> pin;
  HRESULT hr = RendererPin(pin.put());
  if (FAILED(hr)) return hr;
  AM_MEDIA_TYPE mt{};
  hr = FindCompressedTypeUpstream(&mt, pin.get());
  if (hr != S_OK) {
    FreeMediaType(mt);
    return hr;
  }
  DWORD code = 0;
  hr = GetFourccFromMediaType(&code, &mt);
  FreeMediaType(mt);
  // E_INVALIDARG means the found type is not video, or its format block is too short to hold a
  // bitmap header.
  if (hr == E_INVALIDARG) {
    // An interleaved DV stream is not video: the DV splitter says what it carries.
    ComPtr<IBaseFilter> splitter;
    if (FindFilterByClsid(CLSID_DVSplitter, splitter.put()) == S_OK) {
      *fourcc = MakeFourcc('D', 'V', 'S', 'D');
      return S_OK;
    }
    // S_FALSE leaves *fourcc as the caller set it.
    return S_FALSE;
  }
  if (FAILED(hr)) return hr;
  *fourcc = code;
  return S_OK;
}

HRESULT CInfoFiltergraph::GetBitmapInfoHeader(BITMAPINFOHEADER* header) {
  if (!header) return E_POINTER;
  ComPtr<IPin> pin;
  HRESULT hr = RendererPin(pin.put());
  if (FAILED(hr)) return hr;
  AM_MEDIA_TYPE mt{};
  hr = pin->ConnectionMediaType(&mt);
  if (FAILED(hr)) return hr;
  if (mt.majortype == MEDIATYPE_Video && mt.pbFormat) {
    // Other format types leave *header untouched; the result is then still that of the disconnect.
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
      std::memcpy(header, &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader, sizeof *header);
    else if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
      std::memcpy(header, &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader, sizeof *header);
  }
  FreeMediaType(mt);
  return m_pGraph->Disconnect(pin.get());
}

HRESULT CInfoFiltergraph::GetVideoInfo(VIDEOINFOHEADER* info, VIDEOINFOHEADER2* info2, int* kind) {
  if (!info || !info2 || !kind) return E_POINTER;
  ComPtr<IPin> pin;
  HRESULT hr = RendererPin(pin.put());
  if (FAILED(hr)) return hr;
  AM_MEDIA_TYPE mt{};
  hr = pin->ConnectionMediaType(&mt);
  if (FAILED(hr)) return hr;
  if (mt.majortype == MEDIATYPE_Video && mt.pbFormat) {
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
      // The whole format block is copied; for other formats *kind keeps the caller's value, which
      // GetFrameTime sets to 0.
      std::memcpy(info, mt.pbFormat, sizeof *info);
      *kind = 1;
    } else if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
      std::memcpy(info2, mt.pbFormat, sizeof *info2);
      *kind = 2;
    }
  }
  FreeMediaType(mt);
  return m_pGraph->Disconnect(pin.get());
}

HRESULT CInfoFiltergraph::GetFrameTime(REFERENCE_TIME* frameTime) {
  if (!frameTime) return E_POINTER;
  *frameTime = 0;
  VIDEOINFOHEADER info{};
  VIDEOINFOHEADER2 info2{};
  int kind = 0;
  const HRESULT hr = GetVideoInfo(&info, &info2, &kind);
  if (FAILED(hr)) return hr;
  if (kind == 1) *frameTime = info.AvgTimePerFrame;
  if (kind == 2) *frameTime = info2.AvgTimePerFrame;
  // Negative times are clamped to 0. For example, AvgTimePerFrame 400000 (25 frames a second)
  // gives S_OK, and 0 gives S_FALSE.
  if (*frameTime < 0) *frameTime = 0;
  return *frameTime > 0 ? S_OK : S_FALSE;
}

#pragma once
// The common base of the application's filter graphs: the graph's builder and the pin and
// filter operations the graph builders need. Every operation that hands out a filter or
// a pin gives the caller one reference.

#include <string>

#include "Com.h"
#include "MediaInterfaces.h"
#include "MediaTypes.h"

class CKVFiltergraph {
 public:
  CKVFiltergraph() = default;
  virtual ~CKVFiltergraph();
  CKVFiltergraph(const CKVFiltergraph&) = delete;
  CKVFiltergraph& operator=(const CKVFiltergraph&) = delete;

  /// Creates the object, asks it for IBaseFilter and adds it to the graph under name.
  HRESULT AddFilterByClsid(REFCLSID clsid, IBaseFilter** filter, LPCWSTR name);
  /// S_OK with the first filter of that class, S_FALSE when none.
  HRESULT FindFilterByClsid(REFCLSID clsid, IBaseFilter** filter);
  /// The index-th pin of that direction whose connection state matches connected; E_FAIL
  /// without a filter, S_FALSE when the pins run out.
  HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, int connected, IPin** pin);
  /// As GetPin, counting only pins whose connection has that major type.
  HRESULT GetPinByMajorType(IBaseFilter* filter, PIN_DIRECTION direction, int index, int connected, IPin** pin,
                            REFGUID major);
  /// Splices filter into the connection of input (a connected input pin).
  HRESULT InsertFilterBeforePin(IPin* input, IBaseFilter* filter);
  /// Splices filter in front of downstream's first connected input of that major type
  /// that takes it.
  HRESULT InsertFilterBefore(IBaseFilter* downstream, IBaseFilter* filter, REFGUID major);
  /// Walks upstream from start to the first compressed media type: S_OK with it.
  HRESULT FindCompressedTypeUpstream(AM_MEDIA_TYPE* type, IPin* start);
  /// The upper-cased compression code of a video type; E_INVALIDARG for other types.
  HRESULT GetFourccFromMediaType(DWORD* fourcc, const AM_MEDIA_TYPE* type);
  /// The compressor list's name of the compressor that made the video reaching input.
  HRESULT FindSourceCompressorName(IPin* input, std::string* name);
  /// The compressor of that list name, bound from its moniker; none for "<Uncompressed>".
  HRESULT CreateCompressorFilter(IBaseFilter** filter, const std::string& name);
  /// S_OK when a DV decoder of the graph was set to full resolution, else S_FALSE.
  HRESULT SetDvDecoderFullResolution();
  /// The video format of the AVI splitter's first connected output (then disconnected).
  HRESULT GetAviSplitterVideoInfo(VIDEOINFOHEADER* info);

  IGraphBuilder* Graph() const { return m_pGraph.get(); }

 protected:
  vt::ComPtr<IGraphBuilder> m_pGraph;
};

#pragma once
// The graphs the application builds, step by step as it builds them, for the tests of the
// system filters: the information graph's reads and the three processing graphs (AVI
// with a compressor, DV type one through the DV muxer, DV type two), with the
// stabilization filter given by its class (the test pass-through until the filter module
// is there). A failing step answers the application's own step code; the HRESULT of the
// call that failed is kept beside it.

#include <string>

#include "Com.h"
#include "MediaInterfaces.h"

namespace apptest {

using vt::ComPtr;

struct Job {
  std::string source;
  std::string destination;
  std::string compressorName = "<Uncompressed>";
  bool bitrateValid = false;
  LONG bitrate = 1000000;
  bool qualityValid = true;
  LONG quality = 75;
  bool keyframeValid = false;
  LONG keyframe = 8;
  bool interlaced = false;
  int fieldOrder = 0;
  int dvResolution = 2012;
  int dvVideoFormat = DVENCODERVIDEOFORMAT_PAL;
  LONG inputHeight = 0;
  CLSID stabilizer = GUID_NULL;
  // What the application passes to the stabilization filter (through `configure`).
  bool cropMode = false;
  bool zoomMode = false;
  int targetLeft = 0, targetTop = 0, targetWidth = 0, targetHeight = 0;
  int motionEstimationMode = 7;
  int ranges[4] = {20, 20, 20, 20};
};

/// Called after the stabilization filter is added and before it is connected.
using Configure = void (*)(IBaseFilter* stabilizer, const Job& job);

class AppGraph {
 public:
  HRESULT BuildAvi(Job& job, DWORD fourcc);
  HRESULT BuildDvType1(Job& job, DWORD fourcc);
  HRESULT BuildDvType2(Job& job, DWORD fourcc);
  /// Runs to the graph's end: the event that ended it and its parameter.
  HRESULT Run(LONG timeoutMs, LONG* event, LONG_PTR* parameter);
  void Stop();

  IGraphBuilder* Graph() const { return m_graph.get(); }
  IBaseFilter* Mux() const { return m_mux.get(); }
  /// The HRESULT of the call behind the last failing step.
  HRESULT Cause() const { return m_cause; }
  Configure configure = nullptr;

 private:
  HRESULT Step(HRESULT hr, HRESULT code);
  HRESULT AddFilter(REFCLSID clsid, ComPtr<IBaseFilter>* filter, LPCWSTR name);
  HRESULT InsertBefore(IBaseFilter* downstream, IBaseFilter* filter);
  HRESULT SetDecoderResolution(IBaseFilter* decoder, Job& job);
  HRESULT AddFieldFilters(Job& job, HRESULT base);

  ComPtr<ICaptureGraphBuilder> m_builder;
  ComPtr<IGraphBuilder> m_graph;
  ComPtr<IBaseFilter> m_mux, m_source, m_stabilizer, m_generator, m_assembler;
  HRESULT m_cause = S_OK;
};

// The application's pin and filter tools (the graph base).
ComPtr<IPin> GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, bool connected);
ComPtr<IPin> GetPinByMajorType(IBaseFilter* filter, PIN_DIRECTION direction, int index, bool connected, REFGUID major);
HRESULT InsertFilterBeforePin(IGraphBuilder* graph, IPin* input, IBaseFilter* filter);
HRESULT InsertFilterBefore(IGraphBuilder* graph, IBaseFilter* downstream, IBaseFilter* filter, REFGUID major);
/// The first compressed type upstream of a pin; S_OK with it, else a failure or S_FALSE.
HRESULT FindCompressedTypeUpstream(IPin* start, AM_MEDIA_TYPE* type);
ComPtr<IBaseFilter> FindFilterByClsid(IGraphBuilder* graph, REFCLSID clsid);
/// A compressor of the category by its friendly name (case ignored), bound through the
/// display name of its moniker parsed back, as the application does.
HRESULT CreateCompressorFilter(const std::string& name, ComPtr<IBaseFilter>* filter);

/// The information graph: a rendered graph of the source, never run.
class InfoGraph {
 public:
  HRESULT Open(const std::string& path);
  HRESULT GetDuration(LONGLONG* duration);
  HRESULT GetFourcc(DWORD* fourcc);
  HRESULT GetBitmapInfoHeader(BITMAPINFOHEADER* header);
  HRESULT GetAviSplitterVideoInfo(VIDEOINFOHEADER* info);
  IGraphBuilder* Graph() const { return m_graph.get(); }

 private:
  ComPtr<IPin> RendererPin();
  ComPtr<IGraphBuilder> m_graph;
};

std::string FourccText(DWORD fourcc);

}  // namespace apptest

/*
 * Implements ICaptureGraphBuilder over one filter graph, either given through SetFiltergraph or
 * created by EnsureGraph on first need, with the builder holding one reference to it.
 * SetOutputFileName adds an AVI multiplexer and a file writer joined directly. FindInterface
 * searches a filter, its pins, then filters reachable downstream and then upstream. RenderStream
 * picks an unconnected output and routes it through an optional compressor to a renderer or to the
 * graph's own rendering. SetFiltergraph must come before any call that creates a graph; once a
 * graph exists it returns E_UNEXPECTED.
 */
#include "CaptureGraphBuilder.h"

#include <algorithm>
#include <set>

#include "GraphUtil.h"

using vt::ComPtr;

HRESULT CCaptureGraphBuilder::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Aggregation is allowed only when the caller asks for IUnknown.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  auto* builder = new CCaptureGraphBuilder(outer, nullptr);
  // AddRef before and Release after the query: a failed query deletes the object, and a successful
  // one leaves just the caller's reference.
  builder->NonDelegatingAddRef();
  const HRESULT hr = builder->NonDelegatingQueryInterface(riid, object);
  builder->NonDelegatingRelease();
  return hr;
}

CCaptureGraphBuilder::CCaptureGraphBuilder(IUnknown* outer, HRESULT* phr) : CUnknown("capture graph builder", outer, phr) {}

CCaptureGraphBuilder::~CCaptureGraphBuilder() {
  if (m_graph) m_graph->Release();
}

HRESULT CCaptureGraphBuilder::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_ICaptureGraphBuilder) return GetInterface(static_cast<ICaptureGraphBuilder*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT CCaptureGraphBuilder::EnsureGraph() {
  // If creation fails m_graph stays null, and the next call tries again.
  if (m_graph) return S_OK;
  return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(&m_graph));
}

HRESULT CCaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph) {
  if (!graph) return E_POINTER;
  // Refused once any graph is held, including one EnsureGraph created earlier.
  if (m_graph) return E_UNEXPECTED;
  graph->AddRef();
  m_graph = graph;
  return S_OK;
}

HRESULT CCaptureGraphBuilder::GetFiltergraph(IGraphBuilder** graph) {
  if (!graph) return E_POINTER;
  *graph = nullptr;
  const HRESULT hr = EnsureGraph();
  if (FAILED(hr)) return hr;
  *graph = m_graph;
  // The caller receives its own reference; the builder keeps its one.
  m_graph->AddRef();
  return S_OK;
}

HRESULT CCaptureGraphBuilder::SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                                                IFileSinkFilter** sink) {
  // Outputs are cleared first, so every failing path leaves them null.
  if (multiplexer) *multiplexer = nullptr;
  if (sink) *sink = nullptr;
  if (!type || !file || !multiplexer) return E_POINTER;
  // Only the AVI subtype is accepted.
  if (*type != MEDIASUBTYPE_Avi) return E_INVALIDARG;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = EnsureGraph();
    if (FAILED(hr)) return hr;
    ComPtr<IBaseFilter> mux, writer;
    hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, mux.putVoid());
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, writer.putVoid());
    if (FAILED(hr)) return hr;
    ComPtr<IFileSinkFilter> fileSink;
    hr = writer->QueryInterface(IID_IFileSinkFilter, fileSink.putVoid());
    if (FAILED(hr)) return hr;
    hr = fileSink->SetFileName(file, nullptr);
    if (FAILED(hr)) return hr;
    // The multiplexer is named "Mux" in the graph and the writer after the file.
    hr = m_graph->AddFilter(mux.get(), u"Mux");
    if (FAILED(hr)) return hr;
    hr = m_graph->AddFilter(writer.get(), file);
    if (SUCCEEDED(hr)) {
      std::vector<ComPtr<IPin>> outs = vt::PinsOf(mux.get(), PINDIR_OUTPUT, false);
      std::vector<ComPtr<IPin>> ins = vt::PinsOf(writer.get(), PINDIR_INPUT, false);
      // Joins the multiplexer's first unconnected output to the writer's first unconnected input
      // with no media type; missing pins give VFW_E_NOT_FOUND.
      hr = outs.empty() || ins.empty() ? VFW_E_NOT_FOUND : m_graph->ConnectDirect(outs[0].get(), ins[0].get(), nullptr);
      // A failed join takes the writer back out; any failure after the multiplexer was added takes
      // it out too, so the graph is left as before.
      if (FAILED(hr)) m_graph->RemoveFilter(writer.get());
    }
    if (FAILED(hr)) {
      m_graph->RemoveFilter(mux.get());
      return hr;
    }
    *multiplexer = mux.detach();
    if (sink) *sink = fileSink.detach();
    return S_OK;
  });
}

namespace {

HRESULT QueryFilterAndPins(IBaseFilter* filter, REFIID riid, void** object) {
  // The filter itself is asked first, then each of its pins; on failure *object is null.
  if (SUCCEEDED(filter->QueryInterface(riid, object)) && *object) return S_OK;
  for (auto& pin : vt::PinsOf(filter))
    if (SUCCEEDED(pin->QueryInterface(riid, object)) && *object) return S_OK;
  *object = nullptr;
  return E_NOINTERFACE;
}

/// Filters reached from start through connections in one direction, nearest first.
std::vector<ComPtr<IBaseFilter>> Reach(IBaseFilter* start, PIN_DIRECTION through) {
  // The start seeds the breadth-first walk and the seen set, so it is never revisited.
  std::vector<ComPtr<IBaseFilter>> found{start};
  std::set<IBaseFilter*> seen{start};
  // Expands at most 256 filters, following each listed pin to its peer's filter; a pin with no
  // peer adds nothing.
  for (size_t i = 0; i < found.size() && i < 256; ++i)
    for (auto& pin : vt::PinsOf(found[i].get(), through, true))
      if (ComPtr<IBaseFilter> next = vt::FilterOf(vt::PeerOf(pin.get()).get()))
        if (seen.insert(next.get()).second) found.push_back(next);
  // The start is removed, so only other filters are returned.
  found.erase(found.begin());
  return found;
}

}  // namespace

// The category is ignored.
HRESULT CCaptureGraphBuilder::FindInterface(const GUID*, IBaseFilter* filter, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!filter) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    if (SUCCEEDED(QueryFilterAndPins(filter, riid, object))) return S_OK;
    // Downstream filters are searched before upstream ones, nearest first in each direction.
    for (auto& f : Reach(filter, PINDIR_OUTPUT))
      if (SUCCEEDED(QueryFilterAndPins(f.get(), riid, object))) return S_OK;
    for (auto& f : Reach(filter, PINDIR_INPUT))
      if (SUCCEEDED(QueryFilterAndPins(f.get(), riid, object))) return S_OK;
    return E_NOINTERFACE;
  });
}

// The category is ignored.
HRESULT CCaptureGraphBuilder::RenderStream(const GUID*, IUnknown* source, IBaseFilter* compressor,
                                           IBaseFilter* renderer) {
  if (!source) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = EnsureGraph();
    if (FAILED(hr)) return hr;
    // The stream: the pin given, or the next unconnected output reached from the filter
    // (through what is already connected below it), video first.
    ComPtr<IPin> stream;
    ComPtr<IPin> asPin;
    if (SUCCEEDED(source->QueryInterface(IID_IPin, asPin.putVoid())) && asPin) {
      // A pin given directly must be an unconnected output.
      if (!vt::DirectionIs(asPin.get(), PINDIR_OUTPUT)) return VFW_E_INVALID_DIRECTION;
      if (vt::PeerOf(asPin.get())) return VFW_E_ALREADY_CONNECTED;
      stream = asPin;
    } else {
      ComPtr<IBaseFilter> start;
      hr = source->QueryInterface(IID_IBaseFilter, start.putVoid());
      // A source that is neither a pin nor a filter gives E_NOINTERFACE.
      if (FAILED(hr)) return E_NOINTERFACE;
      std::vector<ComPtr<IBaseFilter>> chain{start};
      // The compressor and renderer are kept out of the chain, so their own outputs are never
      // picked as the stream.
      for (auto& f : Reach(start.get(), PINDIR_OUTPUT))
        if (f.get() != compressor && f.get() != renderer) chain.push_back(f);
      ComPtr<IPin> other;
      for (auto& f : chain) {
        for (auto& pin : vt::PinsOf(f.get(), PINDIR_OUTPUT, false)) {
          // The first video output in chain order wins; otherwise the first non-video unconnected
          // output seen is used.
          if (vt::StreamType(pin.get()).majortype == MEDIATYPE_Video) {
            stream = pin;
            break;
          }
          if (!other) other = pin;
        }
        if (stream) break;
      }
      if (!stream) stream = other;
      if (!stream) return E_FAIL;  // every stream is rendered
    }
    // A filter's first unconnected input, or null when it has none.
    auto freeInput = [](IBaseFilter* f) -> ComPtr<IPin> {
      std::vector<ComPtr<IPin>> ins = vt::PinsOf(f, PINDIR_INPUT, false);
      return ins.empty() ? ComPtr<IPin>() : ins.front();
    };
    auto toRenderer = [&](IPin* pin) -> HRESULT {
      // Without a renderer, the graph's Render builds the rest of the path; with one, an
      // intelligent Connect reaches its first free input.
      if (!renderer) return m_graph->Render(pin);
      ComPtr<IPin> in = freeInput(renderer);
      if (!in) return VFW_E_NOT_FOUND;
      return m_graph->Connect(pin, in.get());
    };
    if (compressor) {
      ComPtr<IPin> in = freeInput(compressor);
      // If the compressor has no free input or the connection fails, the stream goes to the
      // renderer directly below.
      if (in && SUCCEEDED(m_graph->Connect(stream.get(), in.get()))) {
        std::vector<ComPtr<IPin>> outs = vt::PinsOf(compressor, PINDIR_OUTPUT, false);
        if (!outs.empty()) {
          hr = toRenderer(outs.front().get());
          // Any success other than S_OK counts as a partial render.
          if (SUCCEEDED(hr)) return hr == S_OK ? S_OK : VFW_S_PARTIAL_RENDER;
        }
        // Rendering the compressor's output failed, so the compressor's input, the stream pin and
        // their peers are disconnected to free the stream again.
        m_graph->Disconnect(in.get());
        // The stream's own pin may lie behind a filter intelligent connect inserted.
        if (ComPtr<IPin> up = vt::PeerOf(in.get())) m_graph->Disconnect(up.get());
        m_graph->Disconnect(stream.get());
        if (ComPtr<IPin> peer = vt::PeerOf(stream.get())) m_graph->Disconnect(peer.get());
      }
      // The stream still reaches the renderer, without the compressor.
      hr = toRenderer(stream.get());
      // Even a full render reports VFW_S_PARTIAL_RENDER, because the compressor was left out.
      return SUCCEEDED(hr) ? VFW_S_PARTIAL_RENDER : hr;
    }
    hr = toRenderer(stream.get());
    if (FAILED(hr)) return hr;
    // A success code other than S_OK from the renderer step is reported as partial.
    return hr == S_OK ? S_OK : VFW_S_PARTIAL_RENDER;
  });
}

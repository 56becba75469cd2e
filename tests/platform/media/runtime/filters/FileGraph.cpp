/*
 * Builds and runs file-to-AVI graphs for the filter tests on a capture graph builder. Open must
 * come first: it makes the builder, sets the AVI destination, which gives the multiplexer, takes
 * the builder's graph and adds the source file. Add and the Render methods then insert filters and
 * connect hops from the source or a given filter into the multiplexer or a given filter. Run then
 * plays the graph to completion, and CompressorNamed and FindFilter look filters up by friendly
 * name or by class.
 */
#include "FileGraph.h"

#include "Automation.h"

namespace filtertest {

namespace {

// Allows two minutes for WaitForCompletion in Run.
constexpr LONG kRunTimeoutMs = 120000;

}  // namespace

HRESULT FileGraph::Open(const std::string& source, const std::string& destination) {
  HRESULT hr = CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                                m_builder.putVoid());
  if (FAILED(hr)) return hr;
  const std::u16string out = vt::Utf8ToUtf16(destination), in = vt::Utf8ToUtf16(source);
  hr = m_builder->SetOutputFileName(&MEDIASUBTYPE_Avi, out.c_str(), m_mux.put(), nullptr);
  if (FAILED(hr)) return hr;
  hr = m_builder->GetFiltergraph(m_graph.put());
  if (FAILED(hr)) return hr;
  return m_graph->AddSourceFilter(in.c_str(), u"Source", m_source.put());
}

HRESULT FileGraph::Add(REFCLSID clsid, ComPtr<IBaseFilter>* filter) {
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter->putVoid());
  // The created filter goes into the graph made by Open.
  return FAILED(hr) ? hr : Add(filter->get());
}

HRESULT FileGraph::Add(IBaseFilter* filter) {
  // A second filter of a class gets a name of its own: still a success.
  const HRESULT hr = m_graph->AddFilter(filter, nullptr);
  // Any success code, such as VFW_S_DUPLICATE_NAME, becomes S_OK so callers can compare with S_OK.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT FileGraph::RenderNext(IBaseFilter* from, IBaseFilter* into) {
  // A null from means the source, and a null into means the multiplexer.
  const HRESULT hr = m_builder->RenderStream(nullptr, from ? from : m_source.get(), nullptr, into ? into : m_mux.get());
  // A partial render leaves the stream short of where it should go.
  return hr == S_OK || FAILED(hr) ? hr : E_FAIL;
}

HRESULT FileGraph::RenderVideo(std::initializer_list<IBaseFilter*> path, IBaseFilter* into) {
  IBaseFilter* from = m_source.get();
  for (IBaseFilter* next : path) {
    const HRESULT hr = RenderNext(from, next);
    // Stops at the first hop that is not exactly S_OK. Each hop starts from the filter just
    // reached.
    if (hr != S_OK) return hr;
    from = next;
  }
  return RenderNext(from, into);
}

HRESULT FileGraph::Run(LONG* event, HRESULT* error) {
  *event = 0;
  *error = S_OK;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  m_graph->QueryInterface(IID_IMediaControl, control.putVoid());
  m_graph->QueryInterface(IID_IMediaEvent, events.putVoid());
  HRESULT hr = control->Run();
  // If Run fails, the event stays 0 and the graph is not stopped.
  if (FAILED(hr)) return hr;
  hr = events->WaitForCompletion(kRunTimeoutMs, event);
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  // Events still queued are drained with no wait. Only the first error-abort's code is kept in
  // error.
  while (events->GetEvent(&code, &p1, &p2, 0) == S_OK)
    if (code == EC_ERRORABORT && *error == S_OK) *error = static_cast<HRESULT>(p1);
  // The graph is stopped even after a timeout; the wait's result is what Run returns.
  control->Stop();
  return hr;
}

ComPtr<IBaseFilter> CompressorNamed(const std::string& name) {
  ComPtr<ICreateDevEnum> devices;
  ComPtr<IEnumMoniker> monikers;
  // S_FALSE from CreateClassEnumerator means an empty category and is treated as no match.
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              devices.putVoid())) ||
      devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0) != S_OK)
    return {};
  IMoniker* raw = nullptr;
  ULONG n = 0;
  while (monikers->Next(1, &raw, &n) == S_OK) {
    ComPtr<IMoniker> moniker = ComPtr<IMoniker>::Adopt(raw);
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid()))) continue;
    VARIANT friendly;
    VariantInit(&friendly);
    // Names are matched exactly on the UTF-8 friendly name. The first matching moniker that binds
    // to a filter is returned.
    const bool same =
        SUCCEEDED(bag->Read(u"FriendlyName", &friendly, nullptr)) && vt::Utf16ToUtf8(vt::WideString(friendly.bstrVal)) == name;
    VariantClear(&friendly);
    ComPtr<IBaseFilter> filter;
    if (same && SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.putVoid()))) return filter;
  }
  return {};
}

ComPtr<IBaseFilter> FindFilter(IGraphBuilder* graph, REFCLSID clsid) {
  ComPtr<IEnumFilters> filters;
  if (!graph || FAILED(graph->EnumFilters(filters.put()))) return {};
  IBaseFilter* raw = nullptr;
  ULONG n = 0;
  while (filters->Next(1, &raw, &n) == S_OK) {
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(raw);
    CLSID id = GUID_NULL;
    // The GetClassID result is not checked; on failure id stays GUID_NULL.
    filter->GetClassID(&id);
    if (id == clsid) return filter;
  }
  return {};
}

}  // namespace filtertest

// Intelligent connect and rendering of the filter graph manager: a connection goes
// directly when the two pins agree, else through filters already in the graph, else
// through registered and built-in filters in merit order above MERIT_DO_NOT_USE. Every
// filter added on a path that fails is taken out again.

#include <algorithm>

#include "FilterGraph.h"
#include "GraphUtil.h"
#include "MediaBuiltins.h"

using vt::ComPtr;

namespace {

/// Longest chain of filters inserted between two pins.
constexpr int kMaxDepth = 5;

// A registered pair matches when each half is GUID_NULL or equal, so {MEDIATYPE_Video, GUID_NULL}
// takes any video subtype.
bool TypeMatches(const std::pair<GUID, GUID>& registered, const CMediaType& offered) {
  return (registered.first == GUID_NULL || registered.first == offered.majortype) &&
         (registered.second == GUID_NULL || registered.second == offered.subtype);
}

/// Video pins first, so one pass renders the video stream before the others.
void VideoFirst(std::vector<ComPtr<IPin>>& pins) {
  // stable_sort keeps the enumeration order within each group, and an unconnected pin is judged by
  // its first proposed type, as StreamType reads it.
  std::stable_sort(pins.begin(), pins.end(), [](const ComPtr<IPin>& a, const ComPtr<IPin>& b) {
    return vt::StreamType(a.get()).majortype == MEDIATYPE_Video && vt::StreamType(b.get()).majortype != MEDIATYPE_Video;
  });
}

}  // namespace

// The candidates are the registered filters of the legacy category plus the built-ins with mapper
// data, kept when above MERIT_DO_NOT_USE with an input pin that accepts one of the output's
// proposed types; a pin proposing nothing is taken by any input pin.
std::vector<vt::RegisteredFilter> CFilterGraph::Candidates(IPin* output) const {
  const std::vector<CMediaType> offered = vt::ProposedTypes(output);
  std::vector<vt::RegisteredFilter> all = vt::ReadRegisteredFilters(CLSID_LegacyAmFilterCategory);
  size_t count = 0;
  const vt::MediaBuiltin* builtins = vt::MediaBuiltins(&count);
  for (size_t i = 0; i < count; ++i)
    if (builtins[i].setup) all.push_back(vt::FilterFromSetup(*builtins[i].setup));
  std::vector<vt::RegisteredFilter> result;
  for (auto& f : all) {
    if (f.merit <= MERIT_DO_NOT_USE) continue;
    bool accepts = false;
    for (const auto& pin : f.pins) {
      if (pin.output) continue;
      if (offered.empty()) accepts = true;
      for (const auto& type : pin.types)
        for (const auto& mt : offered)
          if (TypeMatches(type, mt)) accepts = true;
    }
    if (accepts) result.push_back(std::move(f));
  }
  // At equal merit the stable sort keeps registry entries before built-ins, and built-ins in table
  // order, so a dvsd stream meets the DV decoder (MERIT_NORMAL + 1) before the general video
  // decoder.
  std::stable_sort(result.begin(), result.end(),
                   [](const vt::RegisteredFilter& a, const vt::RegisteredFilter& b) { return a.merit > b.merit; });
  return result;
}

// When AddFilter fails, the new object is released and *filter is null, so the caller never holds
// a filter that is outside the graph.
HRESULT CFilterGraph::AddRegisteredFilter(const vt::RegisteredFilter& f, IBaseFilter** filter) {
  HRESULT hr = CoCreateInstance(f.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(filter));
  if (FAILED(hr)) return hr;
  hr = AddFilter(*filter, f.name.c_str());
  if (FAILED(hr)) {
    (*filter)->Release();
    *filter = nullptr;
  }
  return hr;
}

bool CFilterGraph::IsUpstreamOf(IBaseFilter* candidate, IPin* output) const {
  // Walks upstream from the output pin's filter; a candidate found there would close a loop.
  std::vector<ComPtr<IBaseFilter>> frontier{vt::FilterOf(output)};
  // A filter reached by two routes is queued twice, and the cap of 256 visits bounds the walk.
  for (size_t i = 0; i < frontier.size() && i < 256; ++i) {
    if (frontier[i].get() == candidate) return true;
    for (auto& pin : vt::PinsOf(frontier[i].get(), PINDIR_INPUT, true))
      if (ComPtr<IBaseFilter> up = vt::FilterOf(vt::PeerOf(pin.get()).get())) frontier.push_back(up);
  }
  return false;
}

HRESULT CFilterGraph::TryFilterForConnect(IBaseFilter* filter, IPin* output, IPin* input, int depth,
                                          std::vector<CLSID>* path) {
  // Only free input pins are tried, and each free output is then routed toward input one level
  // deeper; the first route that arrives wins.
  for (auto& in : vt::PinsOf(filter, PINDIR_INPUT, false)) {
    if (FAILED(output->Connect(in.get(), nullptr))) continue;
    std::vector<ComPtr<IPin>> outs = vt::PinsOf(filter, PINDIR_OUTPUT, false);
    VideoFirst(outs);
    for (auto& out : outs)
      if (SUCCEEDED(ConnectVia(out.get(), input, depth + 1, path))) return S_OK;
    output->Disconnect();
    in->Disconnect();
  }
  return VFW_E_CANNOT_CONNECT;
}

HRESULT CFilterGraph::ConnectVia(IPin* output, IPin* input, int depth, std::vector<CLSID>* path) {
  // Each inserted filter adds one to depth, so at most kMaxDepth (5) filters stand between the
  // pins; at the limit, the direct attempt's failure is returned.
  const HRESULT direct = output->Connect(input, nullptr);
  if (SUCCEEDED(direct) || depth >= kMaxDepth) return direct;
  ComPtr<IBaseFilter> outFilter = vt::FilterOf(output), inFilter = vt::FilterOf(input);
  // Filters already in the graph.
  std::vector<IBaseFilter*> present;
  // This is a copy, because the attempts below can add and remove filters while the list is
  // walked.
  for (const Entry& e : m_filters) present.push_back(e.filter);
  for (IBaseFilter* f : present) {
    // The pins' own filters and anything upstream of output are skipped, since using them would
    // close a loop.
    if (f == outFilter.get() || f == inFilter.get() || IsUpstreamOf(f, output)) continue;
    if (SUCCEEDED(TryFilterForConnect(f, output, input, depth, path))) return S_OK;
  }
  // Registered and built-in filters, best merit first.
  for (const vt::RegisteredFilter& f : Candidates(output)) {
    // path holds the classes inserted on the current chain, so one chain never holds two filters
    // of one class.
    if (std::find(path->begin(), path->end(), f.clsid) != path->end()) continue;
    ComPtr<IBaseFilter> added;
    if (FAILED(AddRegisteredFilter(f, added.put()))) continue;
    path->push_back(f.clsid);
    const HRESULT hr = TryFilterForConnect(added.get(), output, input, depth, path);
    path->pop_back();
    if (SUCCEEDED(hr)) return S_OK;
    // A candidate that led nowhere leaves the graph again.
    RemoveFilter(added.get());
  }
  return direct;
}

HRESULT CFilterGraph::Connect(IPin* output, IPin* input) {
  // The checks run in this order: pointers, graph membership, stopped state, directions, already
  // connected.
  if (!output || !input) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!PinInGraph(output) || !PinInGraph(input)) return VFW_E_NOT_IN_GRAPH;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!vt::DirectionIs(output, PINDIR_OUTPUT) || !vt::DirectionIs(input, PINDIR_INPUT))
      return VFW_E_INVALID_DIRECTION;
    if (vt::PeerOf(output) || vt::PeerOf(input)) return VFW_E_ALREADY_CONNECTED;
    std::vector<CLSID> path;
    return ConnectVia(output, input, 0, &path);
  });
}

HRESULT CFilterGraph::RenderPin(IPin* output, int depth, bool existingOnly, std::vector<CLSID>* path,
                                RenderOutcome* outcome) {
  const GUID major = vt::StreamType(output).majortype;
  // Counts one failed stream and flags it as video or audio by major type; other types only raise
  // the count.
  auto fail = [&] {
    ++outcome->failed;
    if (major == MEDIATYPE_Video) outcome->videoFailed = true;
    if (major == MEDIATYPE_Audio) outcome->audioFailed = true;
    return VFW_E_CANNOT_RENDER;
  };
  if (depth >= kMaxDepth) return fail();
  // A candidate is kept when it ends the stream or renders at least one of its outputs.
  auto tryFilter = [&](IBaseFilter* f) -> bool {
    for (auto& in : vt::PinsOf(f, PINDIR_INPUT, false)) {
      if (FAILED(output->Connect(in.get(), nullptr))) continue;
      std::vector<ComPtr<IPin>> outs = vt::PinsOf(f, PINDIR_OUTPUT, false);
      // A filter with no free output ends the stream and counts as one rendered stream.
      if (outs.empty()) {
        ++outcome->rendered;
        return true;
      }
      VideoFirst(outs);
      RenderOutcome inner;
      for (auto& out : outs) RenderPin(out.get(), depth + 1, existingOnly, path, &inner);
      // With its video rendered and its audio failed, inner holds rendered 1, failed 1 and
      // audioFailed; all of it is carried up, and RenderResult makes that
      // VFW_S_AUDIO_NOT_RENDERED.
      if (inner.rendered > 0) {
        outcome->rendered += inner.rendered;
        outcome->failed += inner.failed;
        outcome->videoFailed |= inner.videoFailed;
        outcome->audioFailed |= inner.audioFailed;
        return true;
      }
      // Nothing downstream took it: undo what this attempt connected.
      for (auto& out : vt::PinsOf(f, PINDIR_OUTPUT, true)) {
        if (ComPtr<IPin> peer = vt::PeerOf(out.get())) peer->Disconnect();
        out->Disconnect();
      }
      output->Disconnect();
      in->Disconnect();
    }
    return false;
  };
  ComPtr<IBaseFilter> own = vt::FilterOf(output);
  std::vector<IBaseFilter*> present;
  for (const Entry& e : m_filters) present.push_back(e.filter);
  for (IBaseFilter* f : present) {
    if (f == own.get() || IsUpstreamOf(f, output)) continue;
    if (tryFilter(f)) return S_OK;
  }
  // With the existing-only flag, only filters already in the graph may take the stream.
  if (!existingOnly) {
    for (const vt::RegisteredFilter& f : Candidates(output)) {
      if (std::find(path->begin(), path->end(), f.clsid) != path->end()) continue;
      ComPtr<IBaseFilter> added;
      if (FAILED(AddRegisteredFilter(f, added.put()))) continue;
      path->push_back(f.clsid);
      const bool ok = tryFilter(added.get());
      path->pop_back();
      if (ok) return S_OK;
      RemoveFilter(added.get());
    }
  }
  return fail();
}

// A video failure is reported before an audio one, so rendered 2 and failed 2 with both flags
// gives VFW_S_VIDEO_NOT_RENDERED.
HRESULT CFilterGraph::RenderResult(const RenderOutcome& outcome) {
  if (outcome.rendered == 0) return outcome.videoFailed ? VFW_E_NO_DECOMPRESSOR : VFW_E_CANNOT_RENDER;
  if (outcome.failed == 0) return S_OK;
  if (outcome.videoFailed) return VFW_S_VIDEO_NOT_RENDERED;
  if (outcome.audioFailed) return VFW_S_AUDIO_NOT_RENDERED;
  return VFW_S_PARTIAL_RENDER;
}

HRESULT CFilterGraph::Render(IPin* output) { return RenderEx(output, 0, nullptr); }

// The third argument is unused.
HRESULT CFilterGraph::RenderEx(IPin* output, DWORD flags, DWORD*) {
  if (!output) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!PinInGraph(output)) return VFW_E_NOT_IN_GRAPH;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!vt::DirectionIs(output, PINDIR_OUTPUT)) return VFW_E_INVALID_DIRECTION;
    if (vt::PeerOf(output)) return VFW_E_ALREADY_CONNECTED;
    constexpr DWORD kExistingRenderersOnly = 1;
    std::vector<CLSID> path;
    RenderOutcome outcome;
    RenderPin(output, 0, (flags & kExistingRenderersOnly) != 0, &path, &outcome);
    const HRESULT hr = RenderResult(outcome);
    // A single stream that found nothing is reported as not renderable.
    return hr == VFW_E_NO_DECOMPRESSOR ? VFW_E_CANNOT_RENDER : hr;
  });
}

HRESULT CFilterGraph::RenderFile(LPCWSTR file, LPCWSTR) {
  if (!file) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    ComPtr<IBaseFilter> source;
    // The file name also names the source filter, which stays in the graph whatever the rendering
    // does.
    HRESULT hr = AddSourceFilter(file, file, source.put());
    if (FAILED(hr)) return hr;
    RenderOutcome outcome;
    std::vector<ComPtr<IPin>> outs = vt::PinsOf(source.get(), PINDIR_OUTPUT, false);
    VideoFirst(outs);
    for (auto& out : outs) {
      // Each output gets its own path, while one outcome gathers all of them; unlike RenderEx,
      // VFW_E_NO_DECOMPRESSOR is returned as is.
      std::vector<CLSID> path;
      RenderPin(out.get(), 0, false, &path, &outcome);
    }
    return RenderResult(outcome);
  });
}

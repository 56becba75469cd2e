/*
 * Implements a filter graph object. It keeps the added filters under unique names, connects their
 * pins, and drives them together through stop, pause and run, calling them downstream first. It
 * chooses a reference clock and hands it to every filter, and it measures stream time from that
 * clock and the run start. The sinks' EC_COMPLETE events become one completion per run, reported
 * through WaitForCompletion and an event queue whose eventfd is readable while events wait.
 * Seeking calls go to the IMediaSeeking objects found upstream of the sinks, volume goes to every
 * IBasicAudio filter, and video-window and image calls go to the first filter that answers; the
 * recursive m_lock guards filters, state and clock, while m_eventLock guards the queue and the
 * completion bookkeeping and is taken after m_lock where both are held.
 */
#include "FilterGraph.h"

#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include "CSystemClock.h"
#include "GraphUtil.h"
#include "MediaBuiltins.h"
#include "Registry.h"

using vt::ComPtr;

namespace {

// CSystemClock::Now counts in 100-ns units, so dividing by 10000 gives milliseconds; only
// GetState's deadline uses it.
int64_t NowMs() { return CSystemClock::Now() / 10000; }

// Reference time counts 100-ns units, 10,000,000 per second; REFTIME seconds are converted to and
// from units with this.
constexpr double kUnitsPerSecond = 1e7;

/// The filter's interface riid, or null.
template <class T>
ComPtr<T> Answering(IBaseFilter* filter, REFIID riid) {
  ComPtr<T> result;
  // A failed query gives an empty pointer, so callers can test the result directly in an if.
  if (FAILED(filter->QueryInterface(riid, result.putVoid()))) return ComPtr<T>();
  return result;
}

}  // namespace

HRESULT CFilterGraph::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregating outer object may ask only for IUnknown, as COM aggregation requires.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  HRESULT hr = S_OK;
  auto* graph = new CFilterGraph(outer, &hr);
  // The object holds a reference of its own during the query, so the reference the caller gets
  // comes from NonDelegatingQueryInterface. When the constructor reported a failure through hr,
  // the query is skipped and the object is only released.
  graph->NonDelegatingAddRef();
  if (SUCCEEDED(hr)) hr = graph->NonDelegatingQueryInterface(riid, object);
  graph->NonDelegatingRelease();
  return hr;
}

CFilterGraph::CFilterGraph(IUnknown* outer, HRESULT* phr) : CUnknown("filter graph", outer, phr) {
  // Non-blocking and close-on-exec. GetEventHandle hands out this descriptor, and PostEvent and
  // GetEvent keep it readable exactly while events wait.
  m_eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The failure goes back through phr, and CreateInstance then skips the interface query.
  if (m_eventFd < 0 && phr) *phr = E_OUTOFMEMORY;
}

CFilterGraph::~CFilterGraph() {
  std::vector<Entry> filters;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    StopLocked();
    // A renderer that is the clock would keep itself alive through it.
    for (Entry& e : m_filters) e.filter->SetSyncSource(nullptr);
    // Connections hold references both ways: break them, then let the filters go.
    for (Entry& e : m_filters)
      for (auto& pin : vt::PinsOf(e.filter)) pin->Disconnect();
    // The filters leave the list while the lock is held; their JoinFilterGraph(nullptr) and last
    // Release happen after the lock is released.
    filters.swap(m_filters);
  }
  for (Entry& e : filters) {
    e.filter->JoinFilterGraph(nullptr, nullptr);
    e.filter->Release();
  }
  // m_clock and m_systemClock hold separate references (ChooseClockLocked adds one when it picks
  // the system clock), so each is released.
  if (m_clock) m_clock->Release();
  if (m_systemClock) m_systemClock->Release();
  if (m_eventFd >= 0) close(m_eventFd);
}

// IFilterGraph, IGraphBuilder and IFilterGraph2 share one pointer, as do IMediaEvent and
// IMediaEventEx; any other interface goes to CUnknown.
HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IFilterGraph || riid == IID_IGraphBuilder || riid == IID_IFilterGraph2)
    return GetInterface(static_cast<IFilterGraph2*>(this), object);
  if (riid == IID_IMediaControl) return GetInterface(static_cast<IMediaControl*>(this), object);
  if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx) return GetInterface(static_cast<IMediaEventEx*>(this), object);
  if (riid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), object);
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  if (riid == IID_IMediaPosition) return GetInterface(static_cast<IMediaPosition*>(this), object);
  if (riid == IID_IBasicVideo) return GetInterface(static_cast<IBasicVideo*>(this), object);
  if (riid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), object);
  if (riid == IID_IVideoWindow) return GetInterface(static_cast<IVideoWindow*>(this), object);
  if (riid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), object);
  if (riid == IID_IGraphRunState) return GetInterface(static_cast<IGraphRunState*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// ---------------------------------------------------------------------------------------
// Filters and connections

bool CFilterGraph::Contains(IBaseFilter* filter) const {
  for (const Entry& e : m_filters)
    if (e.filter == filter) return true;
  return false;
}

// A pin counts as in the graph when vt::FilterOf finds its filter and that filter was added here;
// a pin without a filter does not count.
bool CFilterGraph::PinInGraph(IPin* pin) const {
  ComPtr<IBaseFilter> f = vt::FilterOf(pin);
  return f && Contains(f.get());
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
  if (!filter) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A filter already in the graph is refused, so each filter has at most one entry and one
    // reference held by the graph.
    if (Contains(filter)) return E_INVALIDARG;
    std::u16string base = vt::WideString(name);
    // With no name given, the filter's own name is used, and the graph pointer that
    // QueryFilterInfo fills in is released.
    if (base.empty()) {
      FILTER_INFO info{};
      if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
        base = vt::WideString(info.achName);
        if (info.pGraph) info.pGraph->Release();
      }
    }
    // Leaves room for a five-character suffix such as " 0001" plus the terminator within
    // MAX_FILTER_NAME.
    if (base.size() > MAX_FILTER_NAME - 6) base.resize(MAX_FILTER_NAME - 6);
    auto taken = [&](const std::u16string& n) {
      for (const Entry& e : m_filters)
        if (e.name == n) return true;
      return false;
    };
    std::u16string unique = base;
    HRESULT result = S_OK;
    // Tries the base name, then the base plus " 0001", " 0002" and so on. If "Renderer" and
    // "Renderer 0001" are both taken, the filter becomes "Renderer 0002" and the result is
    // VFW_S_DUPLICATE_NAME. After 9999 attempts it gives up.
    for (int n = 1; taken(unique); ++n) {
      if (n > 9999) return VFW_E_DUPLICATE_NAME;
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, " %04d", n);
      unique = base + vt::Utf8ToUtf16(suffix);
      result = VFW_S_DUPLICATE_NAME;
    }
    // JoinFilterGraph runs first; if the filter refuses, nothing is added and no reference is
    // kept.
    HRESULT hr = filter->JoinFilterGraph(static_cast<IFilterGraph*>(this), unique.c_str());
    if (FAILED(hr)) return hr;
    filter->AddRef();
    // A filter added after a clock was chosen receives that clock at once.
    if (m_clock) filter->SetSyncSource(m_clock);
    m_filters.insert(m_filters.begin(), Entry{filter, unique});  // newest first, as enumerated
    return result;
  });
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter) {
  if (!filter) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter == filter; });
    // The filter is looked up before the state is checked, so a filter that is not in the graph
    // gets VFW_E_NOT_FOUND even while the graph runs.
    if (it == m_filters.end()) return VFW_E_NOT_FOUND;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    for (auto& pin : vt::PinsOf(filter)) {
      // Each connection is dropped at both ends, the peer first, so neither side keeps it.
      if (ComPtr<IPin> peer = vt::PeerOf(pin.get())) peer->Disconnect();
      pin->Disconnect();
    }
    IBaseFilter* f = it->filter;
    m_filters.erase(it);
    f->SetSyncSource(nullptr);
    IReferenceClock* own = nullptr;
    // QueryInterface gives own a counted reference, and it is released below whether or not it was
    // the graph's clock.
    if (m_clock && SUCCEEDED(f->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&own))) && own) {
      if (own == m_clock) {
        // The clock leaves with its filter.
        m_clock->Release();
        m_clock = nullptr;
        // Every remaining filter is given the null clock. m_clockSetByUser is left unchanged, so
        // the next pause from stopped chooses a new clock only when that flag is false.
        DistributeClockLocked();
      }
      own->Release();
    }
    f->JoinFilterGraph(nullptr, nullptr);
    f->Release();
    return S_OK;
  });
}

// The enumerator gets a snapshot of the list, newest first.
HRESULT CFilterGraph::EnumFilters(IEnumFilters** filters) {
  if (!filters) return E_POINTER;
  *filters = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<IBaseFilter*> list;
    for (const Entry& e : m_filters) list.push_back(e.filter);
    return vt::CreateFilterEnumerator(list, filters);
  });
}

// Matches the exact unique name AddFilter gave, including any " 0001" suffix; the caller receives
// its own reference.
HRESULT CFilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
  if (!name || !filter) return E_POINTER;
  *filter = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const std::u16string wanted = vt::WideString(name);
    for (const Entry& e : m_filters) {
      if (e.name == wanted) {
        *filter = e.filter;
        e.filter->AddRef();
        return S_OK;
      }
    }
    return VFW_E_NOT_FOUND;
  });
}

// The checks run in order: both pins in the graph, graph stopped, pin directions, then two
// different filters. The pins negotiate the media type themselves, and type may be null.
HRESULT CFilterGraph::ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) {
  if (!output || !input) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!PinInGraph(output) || !PinInGraph(input)) return VFW_E_NOT_IN_GRAPH;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!vt::DirectionIs(output, PINDIR_OUTPUT) || !vt::DirectionIs(input, PINDIR_INPUT))
      return VFW_E_INVALID_DIRECTION;
    ComPtr<IBaseFilter> a = vt::FilterOf(output), b = vt::FilterOf(input);
    // A filter connected to itself is refused as circular; longer cycles are not checked here, and
    // DownstreamFirst still orders them.
    if (a.get() == b.get()) return VFW_E_CIRCULAR_GRAPH;
    return output->Connect(input, type);
  });
}

HRESULT CFilterGraph::Reconnect(IPin* pin) { return ReconnectEx(pin, nullptr); }

// Works from either end of a connection: the output side is found from the pin's direction, both
// ends are disconnected, and the output connects again with type, which may be null.
HRESULT CFilterGraph::ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* type) {
  if (!pin) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!PinInGraph(pin)) return VFW_E_NOT_IN_GRAPH;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    ComPtr<IPin> peer = vt::PeerOf(pin);
    if (!peer) return VFW_E_NOT_CONNECTED;
    const bool isOutput = vt::DirectionIs(pin, PINDIR_OUTPUT);
    IPin* output = isOutput ? pin : peer.get();
    IPin* input = isOutput ? peer.get() : pin;
    output->Disconnect();
    input->Disconnect();
    return output->Connect(input, type);
  });
}

// Only the given end is disconnected; the peer's side is left as it is.
HRESULT CFilterGraph::Disconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!PinInGraph(pin)) return VFW_E_NOT_IN_GRAPH;
    return pin->Disconnect();
  });
}

// Forgets a clock the user set and picks one the way a pause from stopped does.
HRESULT CFilterGraph::SetDefaultSyncSource() {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    m_clockSetByUser = false;
    ChooseClockLocked();
    return S_OK;
  });
}
// SetLogFile, Abort and ShouldOperationContinue do nothing and report success.
HRESULT CFilterGraph::SetLogFile(DWORD_PTR) { return S_OK; }
HRESULT CFilterGraph::Abort() { return S_OK; }
HRESULT CFilterGraph::ShouldOperationContinue() { return S_OK; }

// Opens a file as a source filter: checks that the path exists, picks a class, creates the filter,
// loads the file and adds the filter under name, or under the file path when no name is given.
HRESULT CFilterGraph::AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) {
  if (!file || !filter) return E_POINTER;
  *filter = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    const std::string path = vt::Utf16ToUtf8(vt::WideString(file));
    struct stat st;
    // A missing or unreadable path fails here with an errno-based code, before any class is
    // considered.
    if (stat(path.c_str(), &st) != 0) return vt::HresultFromErrno(errno);
    // The source class: one registered for the extension, else the built-in that reads
    // the file best.
    CLSID source = GUID_NULL;
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot counts only when it comes after the last slash: "/a.b/movie" has no extension, and
    // "/a/movie.mp4" gives ".mp4".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      HKEY key = nullptr;
      // The extension keeps its dot, giving a key such as "Media Type\Extensions\.mp4".
      const std::string keyPath = "Media Type\\Extensions\\" + path.substr(dot);
      if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char text[64] = {};
        // One byte less than the buffer is offered, so the zeroed last byte ends the string
        // whatever the registry returns.
        DWORD type = 0, size = sizeof text - 1;
        if (RegQueryValueExA(key, "Source Filter", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
          vt::GuidFromString(text, &source);
        RegCloseKey(key);
      }
    }
    // Each built-in that has a probe scores the file. The highest score wins, an earlier built-in
    // keeps a tie, and a score of 0 or below picks nothing.
    if (source == GUID_NULL) {
      size_t count = 0;
      const vt::MediaBuiltin* builtins = vt::MediaBuiltins(&count);
      int best = 0;
      for (size_t i = 0; i < count; ++i) {
        if (!builtins[i].probe) continue;
        const int score = builtins[i].probe(path.c_str());
        if (score > best) {
          best = score;
          source = builtins[i].clsid;
        }
      }
    }
    if (source == GUID_NULL) return VFW_E_UNKNOWN_FILE_TYPE;
    ComPtr<IBaseFilter> created;
    HRESULT hr = CoCreateInstance(source, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, created.putVoid());
    // Failure to create the filter or to get its file interface becomes
    // VFW_E_CANNOT_LOAD_SOURCE_FILTER, while a failure from Load is passed on unchanged.
    if (FAILED(hr)) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    ComPtr<IFileSourceFilter> loader;
    hr = created->QueryInterface(IID_IFileSourceFilter, loader.putVoid());
    if (FAILED(hr)) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    hr = loader->Load(file, nullptr);
    if (FAILED(hr)) return hr;
    // AddFilter takes the graph lock itself; if adding fails, the ComPtr releases the new filter.
    hr = AddFilter(created.get(), name ? name : file);
    if (FAILED(hr)) return hr;
    *filter = created.detach();
    return S_OK;
  });
}

HRESULT CFilterGraph::AddSourceFilterForMoniker(IMoniker* moniker, IBindCtx* context, LPCWSTR name,
                                                IBaseFilter** filter) {
  if (!moniker || !filter) return E_POINTER;
  *filter = nullptr;
  ComPtr<IBaseFilter> created;
  // The moniker creates the filter. name may be null here, in which case AddFilter uses the
  // filter's own name.
  HRESULT hr = moniker->BindToObject(context, nullptr, IID_IBaseFilter, created.putVoid());
  if (FAILED(hr)) return hr;
  hr = AddFilter(created.get(), name);
  if (FAILED(hr)) return hr;
  *filter = created.detach();
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// State

std::vector<IBaseFilter*> CFilterGraph::DownstreamFirst() const {
  // A filter is placed once every filter downstream of it is placed.
  std::map<IBaseFilter*, std::vector<IBaseFilter*>> downstream;
  // First maps each filter to the filters that its output pins lead to.
  for (const Entry& e : m_filters) {
    auto& list = downstream[e.filter];
    for (auto& pin : vt::PinsOf(e.filter, PINDIR_OUTPUT, true))
      if (ComPtr<IBaseFilter> next = vt::FilterOf(vt::PeerOf(pin.get()).get())) list.push_back(next.get());
  }
  std::vector<IBaseFilter*> order;
  std::set<IBaseFilter*> placed;
  // Each pass places every filter whose in-graph downstream filters are already placed. For source
  // → decoder → renderer, the order is renderer, decoder, source.
  while (order.size() < m_filters.size()) {
    bool progress = false;
    for (const Entry& e : m_filters) {
      if (placed.count(e.filter)) continue;
      bool ready = true;
      for (IBaseFilter* d : downstream[e.filter])
        if (Contains(d) && !placed.count(d)) ready = false;
      if (ready) {
        order.push_back(e.filter);
        placed.insert(e.filter);
        progress = true;
      }
    }
    if (!progress) {  // a cycle: place the rest as they come
      for (const Entry& e : m_filters)
        if (!placed.count(e.filter)) order.push_back(e.filter), placed.insert(e.filter);
    }
  }
  return order;
}

std::vector<IBaseFilter*> CFilterGraph::Sinks() const {
  std::vector<IBaseFilter*> sinks;
  for (const Entry& e : m_filters) {
    // A sink has input pins and either reports itself a renderer through IAMFilterMiscFlags or has
    // no output pins; a filter with no input pins is never a sink.
    if (vt::PinsOf(e.filter, PINDIR_INPUT, true).empty()) continue;
    ComPtr<IAMFilterMiscFlags> flags;
    const bool renderer = SUCCEEDED(e.filter->QueryInterface(IID_IAMFilterMiscFlags, flags.putVoid())) && flags &&
                          (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER);
    if (renderer || vt::PinsOf(e.filter, PINDIR_OUTPUT, true).empty()) sinks.push_back(e.filter);
  }
  return sinks;
}

void CFilterGraph::StartRun() {
  // The sinks are counted before the event lock is taken: counting takes each filter's lock,
  // and streaming threads post events while they hold their filters' locks.
  const size_t sinks = Sinks().size();
  std::lock_guard<std::mutex> guard(m_eventLock);
  // Starts a run's completion bookkeeping afresh: no sink has completed yet, there is no graph
  // completion and no run error.
  m_completed.clear();
  m_completion = 0;
  m_runError = S_OK;
  // Notify compares the number of distinct completed sinks with this count.
  m_sinkCount = sinks;
  m_running = true;
}

void CFilterGraph::DistributeClockLocked() {
  for (const Entry& e : m_filters) e.filter->SetSyncSource(m_clock);
}

void CFilterGraph::ChooseClockLocked() {
  if (!m_clockSetByUser) {
    // A renderer's clock (the sound device's) first, else the system clock.
    IReferenceClock* chosen = nullptr;
    for (IBaseFilter* f : Sinks())
      if (SUCCEEDED(f->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&chosen))) && chosen) break;
    if (!chosen) {
      // The system clock is created once and kept in m_systemClock for later choices.
      if (!m_systemClock &&
          FAILED(CSystemClock::CreateInstance(nullptr, IID_IReferenceClock, reinterpret_cast<void**>(&m_systemClock))))
        m_systemClock = nullptr;
      chosen = m_systemClock;
      if (chosen) chosen->AddRef();
    }
    if (m_clock) m_clock->Release();
    m_clock = chosen;
  }
  // This runs even when the user set the clock, so filters added since then also receive it.
  DistributeClockLocked();
}

REFERENCE_TIME CFilterGraph::ClockTimeLocked() const {
  REFERENCE_TIME now = 0;
  // When there is no clock or GetTime fails, the system clock's time is used instead.
  if (m_clock && SUCCEEDED(m_clock->GetTime(&now))) return now;
  return CSystemClock::Now();
}

REFERENCE_TIME CFilterGraph::StreamTimeLocked() const {
  // Outside a run, stream time is the value frozen at the last pause; while running, it is the
  // time on the clock since m_runStart, never below 0.
  if (m_state != State_Running) return m_pausedStreamTime;
  return std::max<REFERENCE_TIME>(0, ClockTimeLocked() - m_runStart);
}

HRESULT CFilterGraph::PauseLocked() {
  if (m_state == State_Paused) return S_OK;
  // From stopped, a clock is picked, the completion state is reset and stream time starts at 0.
  if (m_state == State_Stopped) {
    ChooseClockLocked();
    StartRun();
    m_pausedStreamTime = 0;
  }
  // Stream time stands still from here (a pause keeps it; the next run continues it).
  if (m_state == State_Running) m_pausedStreamTime = StreamTimeLocked();
  HRESULT result = S_OK;
  // Downstream first, so a filter is paused only after every filter it feeds has been.
  for (IBaseFilter* f : DownstreamFirst()) {
    const HRESULT hr = f->Pause();
    if (FAILED(hr)) {
      // One failing filter stops the whole graph, and that filter's code is returned.
      StopLocked();
      return hr;
    }
    // S_FALSE from any filter means its transition is not finished, and the graph reports the
    // same.
    if (hr == S_FALSE) result = S_FALSE;
  }
  m_state = State_Paused;
  return result;
}

HRESULT CFilterGraph::StopLocked() {
  HRESULT result = S_OK;
  for (IBaseFilter* f : DownstreamFirst()) {
    const HRESULT hr = f->Stop();
    // Every filter is asked to stop even after a failure, and the first failure is the one
    // returned.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  m_state = State_Stopped;
  // The streams start again from the segment's start.
  m_pausedStreamTime = 0;
  {
    std::lock_guard<std::mutex> guard(m_eventLock);
    // Clearing m_running wakes WaitForCompletion, and later sink EC_COMPLETE events are then
    // ignored by Notify.
    m_running = false;
    m_eventChanged.notify_all();
  }
  return result;
}

HRESULT CFilterGraph::RunLocked(REFERENCE_TIME start) {
  if (m_state == State_Running) return S_OK;
  // Renderers run at once, without waiting for a pause to complete: once every filter
  // runs the transition is complete (S_OK).
  if (m_state == State_Stopped) {
    const HRESULT hr = PauseLocked();
    if (FAILED(hr)) return hr;
  }
  // A start that is given is used as it is. Otherwise the run start is set so that stream time
  // continues from where the pause left it: paused at 3 s with the clock at 100 s gives m_runStart
  // 97 s.
  m_runStart = start != 0 ? start : ClockTimeLocked() - m_pausedStreamTime;
  for (IBaseFilter* f : DownstreamFirst()) {
    // Every filter receives the same m_runStart.
    const HRESULT hr = f->Run(m_runStart);
    if (FAILED(hr)) {
      StopLocked();
      return hr;
    }
  }
  m_state = State_Running;
  std::lock_guard<std::mutex> events(m_eventLock);
  // m_completion == 0 keeps a run from posting this EC_COMPLETE twice.
  if (m_sinkCount == 0 && m_completion == 0) {
    // Nothing will send EC_COMPLETE: the run is complete at once.
    m_completion = EC_COMPLETE;
    PostEvent(EC_COMPLETE, S_OK, 0);
  }
  return S_OK;
}

HRESULT CFilterGraph::Run() {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return RunLocked(0);
  });
}

HRESULT CFilterGraph::Run(REFERENCE_TIME start) {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return RunLocked(start);
  });
}

HRESULT CFilterGraph::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_FilterGraph;
  return S_OK;
}

HRESULT CFilterGraph::GetState(DWORD timeoutMs, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  OAFilterState s = State_Stopped;
  // INFINITE becomes the LONG value -1, which the other overload reads as waiting without limit;
  // any other timeout is capped at LONG's maximum so it cannot turn negative.
  const HRESULT hr = GetState(timeoutMs == INFINITE ? static_cast<LONG>(INFINITE) : static_cast<LONG>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF)), &s);
  *state = static_cast<FILTER_STATE>(s);
  return hr;
}

HRESULT CFilterGraph::SetSyncSource(IReferenceClock* clock) {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    // AddRef comes before Release, so setting the same clock again cannot free it; a null clock is
    // accepted.
    if (clock) clock->AddRef();
    if (m_clock) m_clock->Release();
    m_clock = clock;
    // Marks the clock as user-set, so ChooseClockLocked keeps it instead of choosing one.
    m_clockSetByUser = true;
    DistributeClockLocked();
    return S_OK;
  });
}

HRESULT CFilterGraph::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  *clock = m_clock;
  if (m_clock) m_clock->AddRef();
  return S_OK;
}

HRESULT CFilterGraph::Pause() {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return PauseLocked();
  });
}

HRESULT CFilterGraph::Stop() {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const HRESULT hr = StopLocked();
    return hr;
  });
}

HRESULT CFilterGraph::GetState(LONG timeoutMs, OAFilterState* state) {
  if (!state) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    *state = m_state;
    HRESULT result = S_OK;
    // One deadline is shared by all filters: with 100 ms, a filter that takes 60 ms leaves 40 ms
    // for the rest. A negative timeout other than INFINITE means no waiting.
    const int64_t deadline = NowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (IBaseFilter* f : DownstreamFirst()) {
      FILTER_STATE s;
      const int64_t left = std::max<int64_t>(0, deadline - NowMs());
      const HRESULT hr = f->GetState(timeoutMs == static_cast<LONG>(INFINITE) ? INFINITE : DWORD(left), &s);
      // A failing filter's code is returned at once, and the filters after it are not asked.
      if (FAILED(hr)) return hr;
      if (hr == VFW_S_STATE_INTERMEDIATE) result = VFW_S_STATE_INTERMEDIATE;
    }
    return result;
  });
}

HRESULT CFilterGraph::StopWhenReady() {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    HRESULT hr = PauseLocked();
    if (FAILED(hr)) return hr;
    OAFilterState state;
    // Waits up to 10 s for the filters to finish pausing; the result is not used, and the graph is
    // stopped either way.
    GetState(10000, &state);
    return StopLocked();
  });
}

// ---------------------------------------------------------------------------------------
// Events

void CFilterGraph::PostEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  // m_eventLock held.
  const bool wasEmpty = m_events.empty();
  m_events.push_back(Event{code, param1, param2});
  // The eventfd counter is raised only when the queue goes from empty to non-empty, and GetEvent
  // clears it when the queue empties again.
  if (wasEmpty && m_eventFd >= 0) {
    uint64_t one = 1;
    if (write(m_eventFd, &one, sizeof one) < 0) {
      // The counter cannot overflow with one write per empty-to-full change.
    }
  }
  // Wakes GetEvent and WaitForCompletion.
  m_eventChanged.notify_all();
  // One message per event; the window takes the events with GetEvent.
  if (m_notifyWindow)
    if (vt::NotifyWindowPoster poster = vt::GetNotifyWindowPoster())
      poster(m_notifyWindow, static_cast<UINT>(m_notifyMessage), 0, m_notifyInstance);
}

HRESULT CFilterGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2) {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::mutex> guard(m_eventLock);
    // With default handling on, sink EC_COMPLETE events are gathered instead of queued. They are
    // keyed by param2, so repeats with the same param2 count once.
    if (code == EC_COMPLETE && m_defaultCompleteHandling) {
      // One EC_COMPLETE for the graph, once every sink of the run has sent its own.
      if (!m_running) return S_OK;
      m_completed.insert(param2);
      // With two sinks, the graph posts its own EC_COMPLETE when the second distinct one arrives;
      // m_completion limits that to one per run.
      if (m_completed.size() >= m_sinkCount && m_completion == 0) {
        m_completion = EC_COMPLETE;
        PostEvent(EC_COMPLETE, S_OK, 0);
      }
      return S_OK;
    }
    // The first ending event of a run decides what WaitForCompletion reports.
    if ((code == EC_ERRORABORT || code == EC_USERABORT || code == EC_COMPLETE) && m_running && m_completion == 0)
      m_completion = code;
    if (code == EC_ERRORABORT && m_running && m_runError == S_OK)
      m_runError = FAILED(static_cast<HRESULT>(param1)) ? static_cast<HRESULT>(param1) : E_FAIL;
    PostEvent(code, param1, param2);
    return S_OK;
  });
}

HRESULT CFilterGraph::GetEventHandle(OAEVENT* handle) {
  if (!handle) return E_POINTER;
  *handle = m_eventFd;
  return m_eventFd >= 0 ? S_OK : E_UNEXPECTED;
}

HRESULT CFilterGraph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) {
  if (!code || !param1 || !param2) return E_POINTER;
  std::unique_lock<std::mutex> guard(m_eventLock);
  auto ready = [&] { return !m_events.empty(); };
  // INFINITE or any negative timeout waits without limit, and 0 only checks the queue.
  if (timeoutMs == static_cast<LONG>(INFINITE) || timeoutMs < 0)
    m_eventChanged.wait(guard, ready);
  else
    m_eventChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
  if (m_events.empty()) {
    *code = 0;
    *param1 = *param2 = 0;
    // When nothing arrived in time, the outputs are zeroed and E_ABORT is returned.
    return E_ABORT;
  }
  const Event e = m_events.front();
  m_events.pop_front();
  // Taking the last event reads the eventfd, which resets its counter; the descriptor is
  // non-blocking, so a counter that is already clear just makes the read fail.
  if (m_events.empty() && m_eventFd >= 0) {
    uint64_t value;
    if (read(m_eventFd, &value, sizeof value) < 0) {
      // Already clear.
    }
  }
  *code = e.code;
  *param1 = e.param1;
  *param2 = e.param2;
  return S_OK;
}

HRESULT CFilterGraph::WaitForCompletion(LONG timeoutMs, LONG* code) {
  if (!code) return E_POINTER;
  *code = 0;
  std::unique_lock<std::mutex> guard(m_eventLock);
  // Valid only during a run, that is, from a pause out of stopped until the next stop.
  if (!m_running) return VFW_E_WRONG_STATE;
  auto done = [&] { return m_completion != 0 || !m_running; };
  if (timeoutMs == static_cast<LONG>(INFINITE) || timeoutMs < 0)
    m_eventChanged.wait(guard, done);
  else
    m_eventChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), done);
  // A timeout while running gives E_ABORT, and a stop during the wait gives VFW_E_WRONG_STATE.
  if (m_completion == 0) return m_running ? E_ABORT : VFW_E_WRONG_STATE;
  *code = m_completion;
  return S_OK;
}

HRESULT CFilterGraph::CancelDefaultHandling(LONG code) {
  // Only EC_COMPLETE's handling can be switched; with it off, each sink's EC_COMPLETE is queued as
  // it arrives.
  if (code != EC_COMPLETE) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_eventLock);
  m_defaultCompleteHandling = false;
  return S_OK;
}

HRESULT CFilterGraph::RestoreDefaultHandling(LONG code) {
  if (code != EC_COMPLETE) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_eventLock);
  m_defaultCompleteHandling = true;
  return S_OK;
}

// The queued parameters own nothing, so there is nothing to free.
HRESULT CFilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) { return S_OK; }

HRESULT CFilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) {
  // Without a window layer there is nothing to post with.
  if (window != 0 && !vt::GetNotifyWindowPoster()) return E_NOTIMPL;
  std::lock_guard<std::mutex> guard(m_eventLock);
  m_notifyWindow = window;
  m_notifyMessage = message;
  // Setting a window replays one message for each event already queued.
  m_notifyInstance = instance;
  // Events already waiting are announced as they would have been.
  if (window)
    for (size_t i = 0; i < m_events.size(); ++i)
      vt::GetNotifyWindowPoster()(window, static_cast<UINT>(message), 0, instance);
  return S_OK;
}

HRESULT CFilterGraph::SetNotifyFlags(LONG flags) {
  // Only 0 and 1 are accepted; the value is stored and returned as given.
  if (flags != 0 && flags != 1) return E_INVALIDARG;
  m_notifyFlags = flags;
  return S_OK;
}

HRESULT CFilterGraph::GetNotifyFlags(LONG* flags) {
  if (!flags) return E_POINTER;
  *flags = m_notifyFlags;
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// Seeking: the graph asks the output pins (or filters) that stream into its sinks.

std::vector<IMediaSeeking*> CFilterGraph::SeekingTargets() const {
  std::vector<IMediaSeeking*> targets;
  std::set<IUnknown*> seen;
  std::vector<ComPtr<IPin>> frontier;
  // The search starts from every listed input pin of every sink and walks upstream, breadth-first.
  for (IBaseFilter* sink : Sinks())
    for (auto& pin : vt::PinsOf(sink, PINDIR_INPUT, true)) frontier.push_back(pin);
  // Each pin's peer is the output that feeds it. The frontier is capped at 1024 entries, which
  // also ends the walk in a cyclic graph.
  for (size_t i = 0; i < frontier.size() && i < 1024; ++i) {
    ComPtr<IPin> output = vt::PeerOf(frontier[i].get());
    if (!output) continue;
    IMediaSeeking* seeking = nullptr;
    // An output pin that answers IMediaSeeking is taken first, then its filter; if neither
    // answers, the walk continues through that filter's input pins.
    if (SUCCEEDED(output->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) && seeking) {
      // seen keeps each object once, and a second route to the same object releases the extra
      // reference. Each returned pointer then holds one reference, which the caller drops with
      // ReleaseAll.
      if (seen.insert(seeking).second)
        targets.push_back(seeking);
      else
        seeking->Release();
      continue;
    }
    ComPtr<IBaseFilter> upstream = vt::FilterOf(output.get());
    if (upstream && SUCCEEDED(upstream->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) &&
        seeking) {
      if (seen.insert(seeking).second)
        targets.push_back(seeking);
      else
        seeking->Release();
      continue;
    }
    for (auto& pin : vt::PinsOf(upstream.get(), PINDIR_INPUT, true)) frontier.push_back(pin);
  }
  return targets;
}

namespace {

void ReleaseAll(std::vector<IMediaSeeking*>& list) {
  // Drops the reference SeekingTargets gave each entry and empties the list.
  for (IMediaSeeking* s : list) s->Release();
  list.clear();
}

}  // namespace

HRESULT CFilterGraph::GetCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::vector<IMediaSeeking*> targets = SeekingTargets();
  if (targets.empty()) {
    *capabilities = 0;
    // With no seekable stream, capabilities is 0 and the result is E_NOTIMPL.
    return E_NOTIMPL;
  }
  // Starts with every bit set and keeps only the bits every target has; a target whose call fails
  // does not narrow the set.
  DWORD all = ~DWORD{0};
  for (IMediaSeeking* s : targets) {
    DWORD c = 0;
    if (SUCCEEDED(s->GetCapabilities(&c))) all &= c;
  }
  ReleaseAll(targets);
  *capabilities = all | AM_SEEKING_CanGetCurrentPos;
  return S_OK;
}

HRESULT CFilterGraph::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  DWORD have = 0;
  const HRESULT hr = GetCapabilities(&have);
  if (FAILED(hr)) return hr;
  const DWORD wanted = *capabilities;
  *capabilities &= have;
  // Asking for 0x5 with 0x4 available leaves 0x4 and gives S_FALSE; with only 0x2 available it
  // leaves 0 and gives E_FAIL.
  if (*capabilities == wanted) return S_OK;
  return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT CFilterGraph::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  // Only media time, in 100-ns units, is supported. Queries about another format answer S_FALSE,
  // and SetTimeFormat refuses one with E_INVALIDARG.
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CFilterGraph::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CFilterGraph::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

HRESULT CFilterGraph::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CFilterGraph::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CFilterGraph::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  *duration = 0;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<IMediaSeeking*> targets = SeekingTargets();
    if (targets.empty()) return E_NOTIMPL;
    // The longest duration among the targets wins; the result stays E_NOTIMPL unless at least one
    // target answers.
    HRESULT result = E_NOTIMPL;
    for (IMediaSeeking* s : targets) {
      LONGLONG d = 0;
      if (SUCCEEDED(s->GetDuration(&d))) {
        *duration = std::max(*duration, d);
        result = S_OK;
      }
    }
    ReleaseAll(targets);
    return result;
  });
}

HRESULT CFilterGraph::GetStopPosition(LONGLONG* stop) {
  if (!stop) return E_POINTER;
  *stop = 0;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<IMediaSeeking*> targets = SeekingTargets();
    // The latest stop among the targets wins; with no target answering, *stop stays 0 and the
    // result is E_NOTIMPL.
    HRESULT result = E_NOTIMPL;
    for (IMediaSeeking* s : targets) {
      LONGLONG v = 0;
      if (SUCCEEDED(s->GetStopPosition(&v))) {
        *stop = std::max(*stop, v);
        result = S_OK;
      }
    }
    ReleaseAll(targets);
    return result;
  });
}

// The position is where the last seek started plus the stream time since then: a seek to 10 s
// followed by 2 s of running gives 12 s.
LONGLONG CFilterGraph::CurrentPositionLocked() const { return m_startPosition + StreamTimeLocked(); }

HRESULT CFilterGraph::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    LONGLONG position = CurrentPositionLocked();
    LONGLONG stop = 0;
    bool complete;
    {
      std::lock_guard<std::mutex> events(m_eventLock);
      // Read under m_eventLock while m_lock is held, the same order used everywhere both locks are
      // taken.
      complete = m_completion == EC_COMPLETE;
    }
    // Without a clock the streams run ahead of real time: the end is known only at completion.
    if (SUCCEEDED(GetStopPosition(&stop)) && stop > 0 && (position > stop || complete)) position = stop;
    *current = position;
    return S_OK;
  });
}

HRESULT CFilterGraph::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                        const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  // A null format means media time; only media time to media time is accepted, and the value comes
  // back unchanged.
  const GUID to = targetFormat ? *targetFormat : TIME_FORMAT_MEDIA_TIME;
  const GUID from = sourceFormat ? *sourceFormat : TIME_FORMAT_MEDIA_TIME;
  if (to != TIME_FORMAT_MEDIA_TIME || from != TIME_FORMAT_MEDIA_TIME) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

HRESULT CFilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    // A pointer is required only for a side that is actually being positioned.
    if ((currentMode != AM_SEEKING_NoPositioning && !current) || (stopMode != AM_SEEKING_NoPositioning && !stop))
      return E_POINTER;
    std::vector<IMediaSeeking*> targets = SeekingTargets();
    if (targets.empty()) return E_NOTIMPL;
    // A running graph pauses while its streams are flushed and restarted from the new
    // position, then runs again with stream time from 0.
    const FILTER_STATE old = m_state;
    if (old == State_Running) PauseLocked();
    HRESULT result = S_OK;
    for (IMediaSeeking* s : targets) {
      // Each target gets its own copies, so a target that writes a value back cannot change what
      // the next target is given.
      LONGLONG c = current ? *current : 0, e = stop ? *stop : 0;
      const HRESULT hr = s->SetPositions(current ? &c : nullptr, currentFlags, stop ? &e : nullptr, stopFlags);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    ReleaseAll(targets);
    if (SUCCEEDED(result) && currentMode != AM_SEEKING_NoPositioning) {
      // The graph's own start uses the caller's original value: absolute positioning replaces it
      // and relative positioning adds to it, so a start of 10 s with a relative 5 s gives 15 s.
      if (currentMode == AM_SEEKING_AbsolutePositioning) m_startPosition = *current;
      else if (currentMode == AM_SEEKING_RelativePositioning) m_startPosition += *current;
      // The sources stop at their end: so does the position.
      LONGLONG duration = 0;
      // Clamped to the duration: a seek to 90 s in a 60 s stream sets the start to 60 s.
      if (SUCCEEDED(GetDuration(&duration)) && m_startPosition > duration) m_startPosition = duration;
      // Stream time restarts at 0 from the new start.
      m_pausedStreamTime = 0;
      if (old != State_Stopped) {
        // The renderers end the new segment afresh.
        std::lock_guard<std::mutex> events(m_eventLock);
        m_completed.clear();
        m_completion = 0;
      }
    }
    // RunLocked(0) runs with m_pausedStreamTime at 0, so the run start is the clock's current time
    // and the position counts on from the new start.
    if (old == State_Running) RunLocked(0);
    return result;
  });
}

HRESULT CFilterGraph::GetPositions(LONGLONG* current, LONGLONG* stop) {
  HRESULT hr = S_OK;
  // Either pointer may be null; the stop is read only if reading the current position succeeded.
  if (current) hr = GetCurrentPosition(current);
  if (stop && SUCCEEDED(hr)) hr = GetStopPosition(stop);
  return hr;
}

HRESULT CFilterGraph::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  // Everything from 0 to the duration counts as available.
  if (earliest) *earliest = 0;
  if (latest) return GetDuration(latest);
  return S_OK;
}

// Only normal speed is accepted.
HRESULT CFilterGraph::SetRate(double rate) { return rate == 1.0 ? S_OK : E_NOTIMPL; }

HRESULT CFilterGraph::GetRate(double* rate) {
  if (!rate) return E_POINTER;
  *rate = 1.0;
  return S_OK;
}

HRESULT CFilterGraph::GetPreroll(LONGLONG* preroll) {
  if (!preroll) return E_POINTER;
  *preroll = 0;
  return S_OK;
}

HRESULT CFilterGraph::get_Duration(REFTIME* seconds) {
  if (!seconds) return E_POINTER;
  LONGLONG d = 0;
  const HRESULT hr = GetDuration(&d);
  *seconds = SUCCEEDED(hr) ? d / kUnitsPerSecond : 0.0;
  return hr;
}

HRESULT CFilterGraph::put_CurrentPosition(REFTIME seconds) {
  // !(seconds >= 0) rejects NaN as well as negatives, and 9.2e11 s times 1e7 stays below the
  // largest LONGLONG.
  if (!(seconds >= 0) || seconds > 9.2e11) return E_INVALIDARG;
  // To the nearest unit: 0.52 s is frame 13 at 25 frames per second, not 100 ns before it.
  LONGLONG position = std::llround(seconds * kUnitsPerSecond);
  return SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

HRESULT CFilterGraph::get_CurrentPosition(REFTIME* seconds) {
  if (!seconds) return E_POINTER;
  LONGLONG p = 0;
  const HRESULT hr = GetCurrentPosition(&p);
  *seconds = SUCCEEDED(hr) ? p / kUnitsPerSecond : 0.0;
  return hr;
}

HRESULT CFilterGraph::get_StopTime(REFTIME* seconds) {
  if (!seconds) return E_POINTER;
  LONGLONG p = 0;
  const HRESULT hr = GetStopPosition(&p);
  *seconds = SUCCEEDED(hr) ? p / kUnitsPerSecond : 0.0;
  return hr;
}

HRESULT CFilterGraph::put_StopTime(REFTIME seconds) {
  if (!(seconds >= 0) || seconds > 9.2e11) return E_INVALIDARG;
  // Converted by truncation toward zero.
  LONGLONG position = static_cast<LONGLONG>(seconds * kUnitsPerSecond);
  return SetPositions(nullptr, AM_SEEKING_NoPositioning, &position, AM_SEEKING_AbsolutePositioning);
}

// ---------------------------------------------------------------------------------------
// Video facts and volume

bool CFilterGraph::VideoFormat(CMediaType* type) const {
  // Takes the first video input of a sink whose format block is at least as large as its header;
  // the size check keeps the casts in the callers inside pbFormat.
  for (IBaseFilter* sink : Sinks()) {
    for (auto& pin : vt::PinsOf(sink, PINDIR_INPUT, true)) {
      CMediaType mt = vt::StreamType(pin.get());
      if (mt.majortype != MEDIATYPE_Video) continue;
      if ((mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) ||
          (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2))) {
        *type = mt;
        return true;
      }
    }
  }
  return false;
}

HRESULT CFilterGraph::get_AvgTimePerFrame(REFTIME* seconds) {
  if (!seconds) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CMediaType mt;
  if (!VideoFormat(&mt)) return VFW_E_NOT_CONNECTED;
  REFERENCE_TIME t;
  if (mt.formattype == FORMAT_VideoInfo)
    t = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame;
  else
    t = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->AvgTimePerFrame;
  *seconds = t / kUnitsPerSecond;
  return S_OK;
}

HRESULT CFilterGraph::get_SourceWidth(LONG* width) {
  if (!width) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CMediaType mt;
  if (!VideoFormat(&mt)) return VFW_E_NOT_CONNECTED;
  const BITMAPINFOHEADER& b = mt.formattype == FORMAT_VideoInfo
                                  ? reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader
                                  : reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
  *width = b.biWidth;
  return S_OK;
}

HRESULT CFilterGraph::get_SourceHeight(LONG* height) {
  if (!height) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CMediaType mt;
  if (!VideoFormat(&mt)) return VFW_E_NOT_CONNECTED;
  const BITMAPINFOHEADER& b = mt.formattype == FORMAT_VideoInfo
                                  ? reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader
                                  : reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
  *height = b.biHeight < 0 ? -b.biHeight : b.biHeight;
  return S_OK;
}

HRESULT CFilterGraph::put_Volume(LONG volume) {
  // Hundredths of a decibel, from -10000 up to 0. The value is stored for get_Volume even when no
  // filter answers.
  if (volume > 0 || volume < -10000) return E_INVALIDARG;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_volume = volume;
    // Every audio renderer that has a volume takes it; renderers without one keep silent anyway.
    for (IBaseFilter* f : FiltersLocked())
      if (ComPtr<IBasicAudio> audio = Answering<IBasicAudio>(f, IID_IBasicAudio)) audio->put_Volume(volume);
    return S_OK;
  });
}

HRESULT CFilterGraph::get_Volume(LONG* volume) {
  if (!volume) return E_POINTER;
  *volume = m_volume;
  return S_OK;
}

// A copy of the raw pointers, newest first, with no references added, so m_lock must stay held
// while the list is in use.
std::vector<IBaseFilter*> CFilterGraph::FiltersLocked() const {
  std::vector<IBaseFilter*> list;
  for (const Entry& e : m_filters) list.push_back(e.filter);
  return list;
}

// ---------------------------------------------------------------------------------------
// The video window: the renderer that has one answers.

#define VT_FORWARD_VIDEO_WINDOW(call)                                          \
  return vt::Guarded([&]() -> HRESULT {                                        \
    std::lock_guard<std::recursive_mutex> guard(m_lock);                        \
    for (IBaseFilter* f : FiltersLocked())                                      \
      if (ComPtr<IVideoWindow> w = Answering<IVideoWindow>(f, IID_IVideoWindow)) \
        return w->call;                                                         \
    return E_NOINTERFACE;                                                       \
  })

// Each forwarder calls the first filter, newest first, that answers IVideoWindow and returns that
// call's result; with no such filter it returns E_NOINTERFACE.
HRESULT CFilterGraph::put_WindowStyle(LONG style) { VT_FORWARD_VIDEO_WINDOW(put_WindowStyle(style)); }
HRESULT CFilterGraph::get_WindowStyle(LONG* style) { VT_FORWARD_VIDEO_WINDOW(get_WindowStyle(style)); }
HRESULT CFilterGraph::put_AutoShow(LONG autoShow) { VT_FORWARD_VIDEO_WINDOW(put_AutoShow(autoShow)); }
HRESULT CFilterGraph::get_AutoShow(LONG* autoShow) { VT_FORWARD_VIDEO_WINDOW(get_AutoShow(autoShow)); }
HRESULT CFilterGraph::put_Visible(LONG visible) { VT_FORWARD_VIDEO_WINDOW(put_Visible(visible)); }
HRESULT CFilterGraph::get_Visible(LONG* visible) { VT_FORWARD_VIDEO_WINDOW(get_Visible(visible)); }
HRESULT CFilterGraph::put_Owner(OAHWND owner) { VT_FORWARD_VIDEO_WINDOW(put_Owner(owner)); }
HRESULT CFilterGraph::get_Owner(OAHWND* owner) { VT_FORWARD_VIDEO_WINDOW(get_Owner(owner)); }
HRESULT CFilterGraph::put_MessageDrain(OAHWND drain) { VT_FORWARD_VIDEO_WINDOW(put_MessageDrain(drain)); }
HRESULT CFilterGraph::get_MessageDrain(OAHWND* drain) { VT_FORWARD_VIDEO_WINDOW(get_MessageDrain(drain)); }
HRESULT CFilterGraph::SetWindowForeground(LONG focus) { VT_FORWARD_VIDEO_WINDOW(SetWindowForeground(focus)); }
HRESULT CFilterGraph::NotifyOwnerMessage(OAHWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam) {
  VT_FORWARD_VIDEO_WINDOW(NotifyOwnerMessage(window, message, wParam, lParam));
}
HRESULT CFilterGraph::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
  VT_FORWARD_VIDEO_WINDOW(SetWindowPosition(left, top, width, height));
}
HRESULT CFilterGraph::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) {
  VT_FORWARD_VIDEO_WINDOW(GetWindowPosition(left, top, width, height));
}
HRESULT CFilterGraph::HideCursor(LONG hide) { VT_FORWARD_VIDEO_WINDOW(HideCursor(hide)); }

#undef VT_FORWARD_VIDEO_WINDOW

HRESULT CFilterGraph::GetVideoSize(LONG* width, LONG* height) {
  if (!width || !height) return E_POINTER;
  HRESULT hr = get_SourceWidth(width);
  // The height is read only if reading the width succeeded.
  if (SUCCEEDED(hr)) hr = get_SourceHeight(height);
  return hr;
}

HRESULT CFilterGraph::GetCurrentImage(LONG* bytes, LONG* image) {
  if (!bytes) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Only a renderer that shows pictures keeps one.
    for (IBaseFilter* f : FiltersLocked())
      if (ComPtr<IBasicVideo> video = Answering<IBasicVideo>(f, IID_IBasicVideo))
        return video->GetCurrentImage(bytes, image);
    return E_NOTIMPL;
  });
}

HRESULT CFilterGraph::GetRunError(HRESULT* error) {
  if (!error) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_eventLock);
  *error = m_runError;
  // Gives S_FALSE with *error S_OK when nothing in the run failed, and S_OK with the first
  // error-abort code otherwise; StartRun clears it at each run that begins from stopped.
  return m_runError == S_OK ? S_FALSE : S_OK;
}

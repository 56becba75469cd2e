#pragma once
// Stands in for the graph a filter reports its events to, and notes with each event what the
// filter's warning and the sink's count of ends of stream were at that moment: what a host
// that waits for the graph would find when the event reaches it.

#include <vector>

#include "FilterTestSupport.h"

namespace filtertest {

class EventWitness : public IFilterGraph, public IMediaEventSink {
public:
  /// One event as it arrived.
  struct Seen {
    LONG code;
    HRESULT result;
    int warning;
    LONG endsOfStream;
  };

  /// The filter of g reports to the witness until it leaves.
  explicit EventWitness(FilterGraph& g) : m_graph(g) {
    EXPECT_EQ(S_OK, m_graph.filter.base->JoinFilterGraph(this, u"Stabilizer"));
  }
  ~EventWitness() { m_graph.filter.base->JoinFilterGraph(m_graph.graph.get(), u"Stabilizer"); }
  EventWitness(const EventWitness&) = delete;
  EventWitness& operator=(const EventWitness&) = delete;

  const std::vector<Seen>& Events() const { return m_seen; }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IFilterGraph) {
      *object = static_cast<IFilterGraph*>(this);
    } else if (riid == IID_IMediaEventSink) {
      *object = static_cast<IMediaEventSink*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // Lives on the test's stack: no counting.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR) override {
    m_seen.push_back(
        Seen{code, static_cast<HRESULT>(param1), m_graph.filter.Warning(), m_graph.EndsOfStream()});
    return S_OK;
  }

  HRESULT AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
  HRESULT EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
  HRESULT FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
  HRESULT ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT Disconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT SetDefaultSyncSource() override { return E_NOTIMPL; }

private:
  FilterGraph& m_graph;
  std::vector<Seen> m_seen;
};

}  // namespace filtertest

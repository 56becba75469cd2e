#pragma once
// A graph that writes one AVI file from one source file, for the tests of the system
// filters: the capture graph builder's multiplexer and writer, the source, and a video
// path through the filters a test names, each stream connected by intelligent connect.
// Every call answers the HRESULT of the runtime's call that failed, so a test can check
// the system's own codes.

#include <initializer_list>
#include <string>

#include "Com.h"
#include "MediaInterfaces.h"

namespace filtertest {

using vt::ComPtr;

class FileGraph {
 public:
  /// The AVI multiplexer and file writer for destination, then the source filter.
  HRESULT Open(const std::string& source, const std::string& destination);
  /// Adds a new filter of that class.
  HRESULT Add(REFCLSID clsid, ComPtr<IBaseFilter>* filter);
  HRESULT Add(IBaseFilter* filter);
  /// Connects the source's first free video stream through each filter of path in turn
  /// into `into` (the multiplexer when null); S_OK only when every link was made.
  HRESULT RenderVideo(std::initializer_list<IBaseFilter*> path, IBaseFilter* into = nullptr);
  /// Connects the next free stream reached from `from` (the source when null) into `into`.
  HRESULT RenderNext(IBaseFilter* from = nullptr, IBaseFilter* into = nullptr);
  /// Runs to the end: the event that ended the run and the error it carried (S_OK when it
  /// completed). A failure of starting the run is the answer itself.
  HRESULT Run(LONG* event, HRESULT* error);

  IGraphBuilder* Graph() const { return m_graph.get(); }
  IBaseFilter* Mux() const { return m_mux.get(); }
  IBaseFilter* Source() const { return m_source.get(); }

 private:
  ComPtr<ICaptureGraphBuilder> m_builder;
  ComPtr<IGraphBuilder> m_graph;
  ComPtr<IBaseFilter> m_mux, m_source;
};

/// The compressor of the video compressor category with that friendly name, or null.
ComPtr<IBaseFilter> CompressorNamed(const std::string& name);
/// The first filter of that class in the graph, or null.
ComPtr<IBaseFilter> FindFilter(IGraphBuilder* graph, REFCLSID clsid);

}  // namespace filtertest

#pragma once
// The capture graph builder (first version): a graph of its own or one it is given, the
// AVI output (multiplexer and file writer), stream rendering and interface search.

#include "CUnknown.h"
#include "MediaInterfaces.h"

class CCaptureGraphBuilder : public CUnknown, public ICaptureGraphBuilder {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  CCaptureGraphBuilder(IUnknown* outer, HRESULT* phr);
  ~CCaptureGraphBuilder() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT SetFiltergraph(IGraphBuilder* graph) override;
  HRESULT GetFiltergraph(IGraphBuilder** graph) override;
  /// Adds the AVI multiplexer and, behind it, a file writer for file (the file opens when
  /// the graph runs). Only MEDIASUBTYPE_Avi.
  HRESULT SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                            IFileSinkFilter** sink) override;
  /// Looks on the filter, its pins, then the filters downstream and upstream of it.
  HRESULT FindInterface(const GUID* category, IBaseFilter* filter, REFIID riid, void** object) override;
  HRESULT RenderStream(const GUID* category, IUnknown* source, IBaseFilter* compressor,
                       IBaseFilter* renderer) override;

 private:
  HRESULT EnsureGraph();
  IGraphBuilder* m_graph = nullptr;
};

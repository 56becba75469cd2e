// A child process that writes one AVI file through a graph under a file-size limit (as a
// full disk would stop it) and reports how the run ended: "event <code> <hr> <text>".
// Usage: graph_child SOURCE DESTINATION LIMIT_BYTES

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Automation.h"
#include "Com.h"
#include "MediaInterfaces.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  // Writes beyond the limit fail with EFBIG instead of ending the process.
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = std::strtoull(argv[3], nullptr, 10);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
  CoInitialize(nullptr);
  int status = 1;
  {
    vt::ComPtr<ICaptureGraphBuilder> builder;
    vt::ComPtr<IBaseFilter> mux, source;
    vt::ComPtr<IGraphBuilder> graph;
    const std::u16string in = vt::Utf8ToUtf16(argv[1]), out = vt::Utf8ToUtf16(argv[2]);
    HRESULT hr = CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                                  builder.putVoid());
    if (SUCCEEDED(hr)) hr = builder->SetOutputFileName(&MEDIASUBTYPE_Avi, out.c_str(), mux.put(), nullptr);
    if (SUCCEEDED(hr)) hr = builder->GetFiltergraph(graph.put());
    if (SUCCEEDED(hr)) hr = graph->AddSourceFilter(in.c_str(), u"Source Filter", source.put());
    if (SUCCEEDED(hr)) hr = builder->RenderStream(nullptr, source.get(), nullptr, mux.get());
    vt::ComPtr<IMediaControl> control;
    vt::ComPtr<IMediaEvent> events;
    if (SUCCEEDED(hr)) {
      graph->QueryInterface(IID_IMediaControl, control.putVoid());
      graph->QueryInterface(IID_IMediaEvent, events.putVoid());
      hr = control->Run();
    }
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (SUCCEEDED(hr)) {
      events->WaitForCompletion(120000, &code);
      LONG c;
      while (events->GetEvent(&c, &p1, &p2, 0) == S_OK)
        if (c == code) break;
      hr = static_cast<HRESULT>(p1);
      control->Stop();
    }
    char text[256] = {};
    AMGetErrorTextA(hr, text, sizeof text);
    std::printf("event %ld %08x %s\n", static_cast<long>(code), static_cast<unsigned>(hr), text);
    status = 0;
  }
  CoUninitialize();
  return status;
}

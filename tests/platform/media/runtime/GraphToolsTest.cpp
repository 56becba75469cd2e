// The capture graph builder, the system device enumerator and regsvr.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "FilterSetup.h"
#include "PlatformTestSupport.h"

using namespace platformtest;

namespace {

// m_com lives as long as each test, so every test body runs inside its scope.
class GraphToolsTest : public testing::Test {
 protected:
  ComScope m_com;
};

}  // namespace

TEST_F(GraphToolsTest, RenderStreamRendersOneStreamPerCallVideoFirst) {
  // The builder makes its own graph on GetFiltergraph, and once it has one SetFiltergraph is
  // refused with E_UNEXPECTED.
  ComPtr<ICaptureGraphBuilder> builder = Create<ICaptureGraphBuilder>(CLSID_CaptureGraphBuilder, IID_ICaptureGraphBuilder);
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, builder->GetFiltergraph(graph.put()));
  ASSERT_TRUE(graph);
  ComPtr<IGraphBuilder> other = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  EXPECT_EQ(E_UNEXPECTED, builder->SetFiltergraph(other.get()));
  ComPtr<IBaseFilter> source = Create<IBaseFilter>(CLSID_TestSource, IID_IBaseFilter);
  ComPtr<IBaseFilter> pass = Create<IBaseFilter>(CLSID_TestPassThrough, IID_IBaseFilter);
  ComPtr<IBaseFilter> videoSink = Create<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
  ComPtr<IBaseFilter> audioSink = Create<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
  ComPtr<ITestSource> config;
  source->QueryInterface(IID_ITestSource, config.putVoid());
  // Although the audio pin is listed first, the first RenderStream below still takes video.
  ASSERT_EQ(S_OK, config->SetAudio(3, 200000));  // the audio pin comes first in the pin list
  ASSERT_EQ(S_OK, config->SetVideo(16, 16, 3, 400000, 24));
  for (auto* f : {source.get(), pass.get(), videoSink.get(), audioSink.get()}) ASSERT_TRUE(SUCCEEDED(graph->AddFilter(f, nullptr)));
  // The first call takes the video stream, through the pass-through given as compressor.
  EXPECT_EQ(S_OK, builder->RenderStream(nullptr, source.get(), pass.get(), videoSink.get()));
  // A connected pass-through output shows the video went through the filter given as compressor.
  EXPECT_TRUE(PeerOf(Pin(pass.get(), PINDIR_OUTPUT).get()));
  // The second the audio stream; then nothing is left.
  EXPECT_EQ(S_OK, builder->RenderStream(nullptr, source.get(), nullptr, audioSink.get()));
  // With both streams rendered, a third call finds nothing left and gives E_FAIL.
  EXPECT_EQ(E_FAIL, builder->RenderStream(nullptr, source.get(), nullptr, audioSink.get()));
  // Interfaces are found on the filter, its pins, downstream and upstream.
  ComPtr<ITestSource> found;
  // The test source's interface is reached from the video sink by searching upstream.
  EXPECT_EQ(S_OK, builder->FindInterface(nullptr, videoSink.get(), IID_ITestSource, found.putVoid()));
  ComPtr<IMediaSeeking> seeking;
  EXPECT_EQ(S_OK, builder->FindInterface(nullptr, source.get(), IID_IMediaSeeking, seeking.putVoid()));
  ComPtr<IStream> none;
  EXPECT_EQ(E_NOINTERFACE, builder->FindInterface(nullptr, source.get(), IID_IStream, none.putVoid()));
  // A null filter gives E_POINTER even though the interface doesn't exist either.
  EXPECT_EQ(E_POINTER, builder->FindInterface(nullptr, nullptr, IID_IStream, none.putVoid()));
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  graph->QueryInterface(IID_IMediaControl, control.putVoid());
  graph->QueryInterface(IID_IMediaEvent, events.putVoid());
  ASSERT_EQ(S_OK, control->Run());
  LONG code = 0;
  // The run must reach EC_COMPLETE within 120000 ms.
  EXPECT_EQ(S_OK, events->WaitForCompletion(120000, &code));
  EXPECT_EQ(EC_COMPLETE, code);
  control->Stop();
}

TEST_F(GraphToolsTest, RenderStreamWithAnUnusableCompressorIsAPartialSuccess) {
  ComPtr<ICaptureGraphBuilder> builder = Create<ICaptureGraphBuilder>(CLSID_CaptureGraphBuilder, IID_ICaptureGraphBuilder);
  ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  // A fresh builder accepts an external graph.
  ASSERT_EQ(S_OK, builder->SetFiltergraph(graph.get()));
  ComPtr<IBaseFilter> source = Create<IBaseFilter>(CLSID_TestSource, IID_IBaseFilter);
  ComPtr<IBaseFilter> pass = Create<IBaseFilter>(CLSID_TestPassThrough, IID_IBaseFilter);
  ComPtr<IBaseFilter> sink = Create<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
  ComPtr<ITestSource> config;
  source->QueryInterface(IID_ITestSource, config.putVoid());
  ASSERT_EQ(S_OK, config->SetAudio(2, 200000));
  ASSERT_EQ(S_OK, config->SetVideo(16, 16, 0, 400000, 24));
  for (auto* f : {source.get(), pass.get(), sink.get()}) ASSERT_TRUE(SUCCEEDED(graph->AddFilter(f, nullptr)));
  ComPtr<IPin> audio = Pin(source.get(), PINDIR_OUTPUT, 1);
  // The pass-through takes no audio: the stream goes to the sink without it.
  EXPECT_EQ(VFW_S_PARTIAL_RENDER, builder->RenderStream(nullptr, audio.get(), pass.get(), sink.get()));
  EXPECT_TRUE(PeerOf(audio.get()));
  // Rendering an already connected pin again is refused.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, builder->RenderStream(nullptr, audio.get(), nullptr, sink.get()));
  EXPECT_EQ(E_POINTER, builder->RenderStream(nullptr, nullptr, nullptr, sink.get()));
}

TEST_F(GraphToolsTest, OutputFileNeedsTheAviClassesAndRefusesOtherTypes) {
  ComPtr<ICaptureGraphBuilder> builder = Create<ICaptureGraphBuilder>(CLSID_CaptureGraphBuilder, IID_ICaptureGraphBuilder);
  // mux is preset to a non-null value so the test can see that the failing call clears it.
  IBaseFilter* mux = reinterpret_cast<IBaseFilter*>(1);
  IFileSinkFilter* sink = nullptr;
  // Only the AVI subtype is accepted; any other type gives E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, builder->SetOutputFileName(&MEDIASUBTYPE_RGB24, u"/tmp/out.avi", &mux, &sink));
  EXPECT_EQ(nullptr, mux);
  EXPECT_EQ(E_POINTER, builder->SetOutputFileName(&MEDIASUBTYPE_Avi, nullptr, &mux, &sink));
  // Until the AVI multiplexer and file writer are built in, the class is not there.
  const HRESULT hr = builder->SetOutputFileName(&MEDIASUBTYPE_Avi, u"/tmp/out.avi", &mux, &sink);
  // Without the built-in AviDest class the call must report REGDB_E_CLASSNOTREG; when it succeeds
  // both returned filters are released.
  if (!vt::FindBuiltinClass(CLSID_AviDest)) {
    EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
  }
  if (SUCCEEDED(hr)) {
    mux->Release();
    sink->Release();
  }
}

TEST_F(GraphToolsTest, DeviceEnumeratorListsACategoryWithMonikersAndPropertyBags) {
  ComPtr<ICreateDevEnum> devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum, IID_ICreateDevEnum);
  // A category id that nothing is registered under.
  constexpr CLSID kEmpty = {0x0BADCAFE, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  IEnumMoniker* none = reinterpret_cast<IEnumMoniker*>(1);
  // An empty category gives S_FALSE with a null enumerator, not an enumerator that yields nothing.
  EXPECT_EQ(S_FALSE, devices->CreateClassEnumerator(kEmpty, &none, 0));
  EXPECT_EQ(nullptr, none);
  // A compressor registered under the video compressor category, with its FOURCC.
  const AMOVIESETUP_PIN pins[] = {{u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 0, nullptr}};
  const AMOVIESETUP_FILTER setup = {&CLSID_TestPassThrough, u"Test Compressor", MERIT_DO_NOT_USE, 1, pins};
  ASSERT_EQ(S_OK, vt::RegisterFilter(setup, CLSID_VideoCompressorCategory));
  HKEY key = nullptr;
  const std::string path = "CLSID\\" + vt::GuidToString(CLSID_VideoCompressorCategory) + "\\Instance\\" +
                           vt::GuidToString(CLSID_TestPassThrough);
  // FccHandler is written straight into the instance key that RegisterFilter created; the length 5
  // includes the terminating NUL.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, &key));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "FccHandler", 0, REG_SZ, reinterpret_cast<const BYTE*>("tpas"), 5));
  RegCloseKey(key);
  ComPtr<IEnumMoniker> list;
  ASSERT_EQ(S_OK, devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, list.put(), 0));
  ComPtr<IMoniker> moniker;
  ULONG fetched = 0;
  ComPtr<IPropertyBag> bag;
  VARIANT v;
  VariantInit(&v);
  // The runtime's own compressors come first; the registered one follows them.
  for (;;) {
    // The loop fails through ASSERT when the enumeration ends before the test compressor is found.
    ASSERT_EQ(S_OK, list->Next(1, moniker.put(), &fetched));
    ASSERT_EQ(S_OK, moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid()));
    ASSERT_EQ(S_OK, bag->Read(u"FriendlyName", &v, nullptr));
    const std::u16string name = vt::WideString(v.bstrVal);
    VariantClear(&v);
    if (name == u"Test Compressor") break;
  }
  ASSERT_EQ(S_OK, bag->Read(u"FccHandler", &v, nullptr));
  EXPECT_EQ(u"tpas", vt::WideString(v.bstrVal));
  VariantClear(&v);
  // A missing property reads as the Win32 file-not-found error.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), bag->Read(u"Missing", &v, nullptr));
  // The display name parses back into a moniker that binds to the filter.
  LPOLESTR name = nullptr;
  ASSERT_EQ(S_OK, moniker->GetDisplayName(nullptr, nullptr, &name));
  ComPtr<IBindCtx> context;
  CreateBindCtx(0, context.put());
  ComPtr<IMoniker> parsed;
  ULONG eaten = 0;
  ASSERT_EQ(S_OK, MkParseDisplayName(context.get(), name, &eaten, parsed.put()));
  // Parsing must consume the whole display name.
  EXPECT_EQ(vt::WideLength(name), eaten);
  CoTaskMemFree(name);
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(S_OK, parsed->BindToObject(context.get(), nullptr, IID_IBaseFilter, filter.putVoid()));
  CLSID clsid;
  filter->GetClassID(&clsid);
  EXPECT_EQ(CLSID_TestPassThrough, clsid);
  // The registered compressor is the last entry in the category.
  EXPECT_EQ(S_FALSE, list->Next(1, moniker.put(), &fetched));
  // A well-formed name for an instance that is not registered gives MK_E_NOOBJECT, while a
  // malformed name gives MK_E_SYNTAX.
  EXPECT_EQ(MK_E_NOOBJECT, MkParseDisplayName(context.get(), u"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\none",
                                              &eaten, parsed.put()));
  EXPECT_EQ(MK_E_SYNTAX, MkParseDisplayName(context.get(), u"@device:sw:garbage", &eaten, parsed.put()));
  // Removes the registration so later tests don't enumerate it.
  vt::UnregisterFilter(CLSID_TestPassThrough, CLSID_VideoCompressorCategory);
}

namespace {

// Runs the regsvr tool through the shell with VT_REGISTRY pointing at store, -s and stderr
// discarded. arguments is inserted as is, so callers quote paths themselves. Returns the exit
// status, or -1 when the process did not exit normally.
int RunRegsvr(const std::string& store, const std::string& arguments) {
  const std::string command = "VT_REGISTRY='" + store + "' '" VT_REGSVR_PATH "' -s " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Regsvr, RegistersAndUnregistersAModule) {
  TempDir dir;
  const std::string store = dir.file("regsvr.sqlite3");
  ASSERT_EQ(0, RunRegsvr(store, "'" VT_TEST_FILTERS_PATH "'"));
  {
    // ScopedStore makes the registry readers use this store until the block ends.
    ScopedStore scoped(store);
    // The recorded module path is the resolved path, compared against VT_TEST_FILTERS_PATH_REAL.
    EXPECT_EQ(VT_TEST_FILTERS_PATH_REAL, vt::RegisteredModulePath(CLSID_TestSink));
    bool sinkListed = false;
    for (const vt::RegisteredFilter& f : vt::ReadRegisteredFilters(CLSID_LegacyAmFilterCategory)) {
      if (f.clsid != CLSID_TestSink) continue;
      sinkListed = true;
      EXPECT_EQ(u"Test Sink", f.name);
      EXPECT_EQ(MERIT_NORMAL, f.merit);
      ASSERT_EQ(1u, f.pins.size());
      EXPECT_TRUE(f.pins[0].rendered);
      EXPECT_EQ(2u, f.pins[0].types.size());
    }
    EXPECT_TRUE(sinkListed);
  }
  ASSERT_EQ(0, RunRegsvr(store, "-u '" VT_TEST_FILTERS_PATH "'"));
  {
    ScopedStore scoped(store);
    EXPECT_EQ("", vt::RegisteredModulePath(CLSID_TestSink));
    // Unregistering the only module leaves the legacy filter category empty.
    EXPECT_TRUE(vt::ReadRegisteredFilters(CLSID_LegacyAmFilterCategory).empty());
  }
  // An unloadable path and a bad module both exit with 1; no module argument exits with 2.
  EXPECT_EQ(1, RunRegsvr(store, "/nonexistent/module.so"));
  EXPECT_EQ(1, RunRegsvr(store, "'" VT_BAD_MODULE_PATH "'"));
  EXPECT_EQ(2, RunRegsvr(store, ""));
}

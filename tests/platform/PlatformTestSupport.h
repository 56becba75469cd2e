#pragma once
// Helpers of the platform tests: a registry store of the test process's own, the test
// filter module registered in it, graphs of test filters and a count of the process's
// threads.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <string>
#include <thread>

#include "Com.h"
#include "MediaInterfaces.h"
#include "Module.h"
#include "Registry.h"
#include "TestFilters.h"

namespace platformtest {

using vt::ComPtr;

/// A scratch folder removed with its files at the end of the scope.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vtplatformXXXXXX";
    // Without a directory of its own the test fails: falling back to /tmp would remove
    // everyone's files there at the end.
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed for " + std::string(pattern));
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

/// Gives the test process a registry store of its own (tests run in parallel processes), in
/// which `setUp` registers what the tests need.
class StoreEnvironment : public testing::Environment {
 public:
  explicit StoreEnvironment(std::function<void()> setUp) : m_setUp(std::move(setUp)) {}
  void SetUp() override {
    m_dir = std::make_unique<TempDir>();
    setenv("VT_REGISTRY", m_dir->file("registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
    m_setUp();
  }
  void TearDown() override {
    vt::ReopenRegistryStore();
    m_dir.reset();
  }

 private:
  std::function<void()> m_setUp;
  std::unique_ptr<TempDir> m_dir;
};

/// Points the registry at a store of its own for the scope, then back.
class ScopedStore {
 public:
  explicit ScopedStore(const std::string& path) {
    const char* old = getenv("VT_REGISTRY");
    m_old = old ? old : "";
    setenv("VT_REGISTRY", path.c_str(), 1);
    vt::ReopenRegistryStore();
  }
  ~ScopedStore() {
    setenv("VT_REGISTRY", m_old.c_str(), 1);
    vt::ReopenRegistryStore();
  }
  ScopedStore(const ScopedStore&) = delete;
  ScopedStore& operator=(const ScopedStore&) = delete;

 private:
  std::string m_old;
};

/// Initialises the object model for the scope.
struct ComScope {
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
};

/// Calls an entry point of a module; E_FAIL when the module or the entry is missing.
inline HRESULT CallModuleEntry(const std::string& path, const char* entry) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, entry));
  const HRESULT hr = fn ? fn() : E_FAIL;
  FreeLibrary(module);
  return hr;
}

/// Threads of this process.
inline int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

/// Waits up to two seconds for the thread count to come down to n (threads end
/// asynchronously after a join on some C libraries).
inline int ThreadCountSettled(int n) {
  for (int i = 0; i < 200 && ThreadCount() > n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ThreadCount();
}

template <class T>
ComPtr<T> Create(REFCLSID clsid, REFIID iid) {
  ComPtr<T> p;
  EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, p.putVoid()));
  return p;
}

inline ComPtr<IPin> Pin(IBaseFilter* filter, PIN_DIRECTION direction, int index = 0) {
  ComPtr<IEnumPins> e;
  if (!filter || FAILED(filter->EnumPins(e.put()))) return {};
  for (;;) {
    IPin* p = nullptr;
    ULONG n = 0;
    if (e->Next(1, &p, &n) != S_OK) return {};
    ComPtr<IPin> pin = ComPtr<IPin>::Adopt(p);
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    if (d == direction && index-- == 0) return pin;
  }
}

/// The pin connected to pin, or null.
inline ComPtr<IPin> PeerOf(IPin* pin) {
  IPin* peer = nullptr;
  if (!pin || FAILED(pin->ConnectedTo(&peer))) return {};
  return ComPtr<IPin>::Adopt(peer);
}

/// Source -> pass-through -> sink, added and connected.
struct TestGraph {
  ComPtr<IGraphBuilder> graph;
  ComPtr<IBaseFilter> source, pass, sink;
  ComPtr<ITestSource> sourceControl;
  ComPtr<ITestSink> sinkRecord;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;

  /// Creates the filters; the caller configures the source, then calls Connect.
  void Create() {
    graph = platformtest::Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    source = platformtest::Create<IBaseFilter>(CLSID_TestSource, IID_IBaseFilter);
    pass = platformtest::Create<IBaseFilter>(CLSID_TestPassThrough, IID_IBaseFilter);
    sink = platformtest::Create<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
    ASSERT_TRUE(graph && source && pass && sink);
    ASSERT_EQ(S_OK, source->QueryInterface(IID_ITestSource, sourceControl.putVoid()));
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_ITestSink, sinkRecord.putVoid()));
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, control.putVoid()));
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEvent, events.putVoid()));
    ASSERT_EQ(S_OK, graph->AddFilter(source.get(), u"Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(pass.get(), u"Pass"));
    ASSERT_EQ(S_OK, graph->AddFilter(sink.get(), u"Sink"));
  }
  void Connect() {
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source.get(), PINDIR_OUTPUT).get(), Pin(pass.get(), PINDIR_INPUT).get(),
                                         nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(pass.get(), PINDIR_OUTPUT).get(), Pin(sink.get(), PINDIR_INPUT).get(),
                                         nullptr));
  }
  LONG Records() {
    LONG n = -1;
    sinkRecord->GetRecordCount(&n);
    return n;
  }
  LONG EndsOfStream() {
    LONG n = -1;
    sinkRecord->GetEndOfStreamCount(&n);
    return n;
  }
  TestSampleRecord Record(LONG i) {
    TestSampleRecord r{};
    sinkRecord->GetRecord(i, &r);
    return r;
  }
};

}  // namespace platformtest

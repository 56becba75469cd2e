// libFuzzer target: a saved graph's stream for the stabilization filter (outside bytes), read
// by a real filter object: the version header, the block and the setters it goes through.
// Whatever is loaded must save again as a block that loads to the same bytes.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CBelvantisFilter.h"
#include "Streams.h"

namespace {

IStream* StreamOf(const uint8_t* data, size_t size) {
  IStream* stream = nullptr;
  if (FAILED(vt::CreateMemoryStream(&stream))) abort();
  if (size) stream->Write(data, static_cast<ULONG>(size), nullptr);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

std::vector<uint8_t> Saved(IPersistStream* persist) {
  IStream* stream = StreamOf(nullptr, 0);
  if (FAILED(persist->Save(stream, TRUE))) abort();
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  stream->Seek(zero, STREAM_SEEK_END, &end);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::vector<uint8_t> bytes(static_cast<size_t>(end.QuadPart));
  ULONG read = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  stream->Release();
  return bytes;
}

HRESULT Load(IPersistStream* persist, const uint8_t* data, size_t size) {
  IStream* stream = StreamOf(data, size);
  const HRESULT hr = persist->Load(stream);
  stream->Release();
  return hr;
}

IPersistStream* g_persist = nullptr;
std::vector<uint8_t> g_defaults;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The filter reads and writes its switches: in a registry store of the fuzzer's own.
  const char* tmp = getenv("TMPDIR");
  static std::string store =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/vtfilterfuzz-" + std::to_string(getpid()) + ".sqlite3";
  setenv("VT_REGISTRY", store.c_str(), 1);
  // The store's connection stays open to the end, so its journal files are left too.
  atexit([] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((store + suffix).c_str());
  });
  HRESULT hr = S_OK;
  CUnknown* filter = CBelvantisFilter::CreateInstance(nullptr, &hr);
  if (!filter ||
      FAILED(filter->NonDelegatingQueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&g_persist))))
    abort();
  g_defaults = Saved(g_persist);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input starts from a new filter's values.
  if (FAILED(Load(g_persist, g_defaults.data(), g_defaults.size()))) abort();
  if (FAILED(Load(g_persist, data, size))) {
    // A stream that fails applies nothing.
    if (Saved(g_persist) != g_defaults) abort();
    return 0;
  }
  const std::vector<uint8_t> once = Saved(g_persist);
  if (FAILED(Load(g_persist, once.data(), once.size())) || Saved(g_persist) != once) abort();
  return 0;
}

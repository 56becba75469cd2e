// libFuzzer target: loading a filter's persisted stream from a saved graph (outside bytes).

#include <cstddef>
#include <cstdint>

#include "CPersistStream.h"
#include "Streams.h"

namespace {

// Reference counting is stubbed, so the object can live on the stack. ReadFromStream asks for 56
// bytes (14 int32 values) after the header that Load reads first, so short or odd input reaches
// both the header check and a body read.
class Persisted : public CPersistStream {
 public:
  Persisted() : CPersistStream(nullptr, nullptr) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = GUID_NULL;
    return S_OK;
  }

 protected:
  HRESULT ReadFromStream(IStream* stream) override {
    int32_t values[14];
    return stream->Read(values, sizeof values, nullptr);
  }
};

}  // namespace

// The input becomes a memory stream that is rewound to offset zero, so Load reads the fuzz bytes
// from their start; without the Seek, reading would begin at the end of what Write put there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IStream* stream = nullptr;
  if (FAILED(vt::CreateMemoryStream(&stream))) return 0;
  stream->Write(data, static_cast<ULONG>(size), nullptr);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  Persisted object;
  object.Load(stream);
  stream->Release();
  return 0;
}

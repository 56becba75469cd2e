// A child process for the object-model tests, linked against the COM layer alone: creates
// the class named on its command line, which comes from a registered module that brings the
// media runtime with it, and releases it. Exit 0 when the object was made.

#include <cstdio>

#include "Com.h"

int main(int argc, char** argv) {
  CLSID clsid;
  if (argc != 2 || !vt::GuidFromString(argv[1], &clsid)) return 2;
  CoInitialize(nullptr);
  IUnknown* object = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&object));
  if (object) object->Release();
  CoUninitialize();
  std::printf("0x%08X\n", static_cast<unsigned>(hr));
  return hr == S_OK ? 0 : 1;
}

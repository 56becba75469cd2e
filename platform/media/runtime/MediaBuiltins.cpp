#include "MediaBuiltins.h"

#include "CaptureGraphBuilder.h"
#include "DeviceMoniker.h"
#include "FilterGraph.h"
#include "SystemDeviceEnum.h"

namespace vt {

namespace {

// The system filters (source and splitter, decoders, compressors, DV, AVI mux and file
// writer, field filters, null renderers) join this table with their setup data,
// categories and probes.
const MediaBuiltin kBuiltins[] = {
    {CLSID_FilterGraph, "Filter Graph", &CFilterGraph::CreateInstance, nullptr, nullptr, nullptr, nullptr},
    {CLSID_CaptureGraphBuilder, "Capture Graph Builder", &CCaptureGraphBuilder::CreateInstance, nullptr, nullptr,
     nullptr, nullptr},
    {CLSID_SystemDeviceEnum, "System Device Enumerator", &CSystemDeviceEnum::CreateInstance, nullptr, nullptr,
     nullptr, nullptr},
};

BuiltinClass g_classes[sizeof kBuiltins / sizeof kBuiltins[0]];

/// Registers the table with the object model when the library loads.
struct Registration {
  Registration() {
    for (size_t i = 0; i < sizeof kBuiltins / sizeof kBuiltins[0]; ++i)
      g_classes[i] = BuiltinClass{kBuiltins[i].clsid, kBuiltins[i].name, kBuiltins[i].create};
    RegisterBuiltinClasses(g_classes, sizeof kBuiltins / sizeof kBuiltins[0]);
    RegisterMonikerParser("@device:", &ParseDeviceDisplayName);
  }
} g_registration;

}  // namespace

const MediaBuiltin* MediaBuiltins(size_t* count) {
  *count = sizeof kBuiltins / sizeof kBuiltins[0];
  return kBuiltins;
}

}  // namespace vt

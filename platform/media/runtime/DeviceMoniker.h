#pragma once
// A device of the system device enumerator: a filter class listed under a category, named
// "@device:sw:{category}\<instance>", with a property bag (FriendlyName, FccHandler,
// CLSID). Binding creates the filter and hands it the bag when it takes one
// (IPersistPropertyBag), so one class can serve several devices.

#include <atomic>
#include <string>
#include <vector>

#include "MediaInterfaces.h"

namespace vt {

struct DeviceEntry {
  CLSID category = GUID_NULL;
  CLSID clsid = GUID_NULL;
  std::string instance;
  std::string friendlyName;
  std::string fccHandler;
};

/// Every device of the category: the built-in ones, then the registered ones.
std::vector<DeviceEntry> DevicesOf(REFCLSID category);

/// The moniker parser for "@device:" names.
HRESULT ParseDeviceDisplayName(LPCOLESTR name, ULONG* eaten, IMoniker** moniker);

}  // namespace vt

class CDeviceMoniker final : public IMoniker {
 public:
  explicit CDeviceMoniker(const vt::DeviceEntry& entry) : m_entry(entry) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT BindToObject(IBindCtx* context, IMoniker* left, REFIID riid, void** object) override;
  HRESULT BindToStorage(IBindCtx* context, IMoniker* left, REFIID riid, void** object) override;
  HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) override;

 private:
  ~CDeviceMoniker() = default;
  std::atomic<ULONG> m_refs{1};
  vt::DeviceEntry m_entry;
};

/*
 * Lists the devices of a category, turns "@device:sw:" display names into monikers, and implements
 * binding for those monikers. Built-in entries come first, skipping those whose availability check
 * fails, then registered filters, whose FccHandler is read from the registry. The instance text is
 * a built-in's FccHandler when it has one, otherwise the class GUID string. A moniker's count
 * starts at 1, so a new CDeviceMoniker handed out directly carries the caller's reference.
 */
#include "DeviceMoniker.h"

#include <cstring>

#include "CUnknown.h"
#include "DevicePropertyBag.h"
#include "FilterSetup.h"
#include "MediaBuiltins.h"
#include "Registry.h"

namespace vt {

namespace {

constexpr char kPrefix[] = "@device:sw:";

// The prefix, the braced category GUID, a backslash and the instance text.
std::string DisplayName(const DeviceEntry& e) { return kPrefix + GuidToString(e.category) + "\\" + e.instance; }

std::string RegistryText(HKEY key, const char* name) {
  char text[512] = {};
  // One byte less than the buffer is offered, so the zero-filled last byte always ends the text;
  // errors and non-REG_SZ values give an empty string.
  DWORD type = 0, size = sizeof text - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return text;
}

}  // namespace

std::vector<DeviceEntry> DevicesOf(REFCLSID category) {
  std::vector<DeviceEntry> devices;
  size_t count = 0;
  const MediaBuiltin* builtins = MediaBuiltins(&count);
  for (size_t i = 0; i < count; ++i) {
    // Built-ins with no category are skipped.
    if (!builtins[i].category || *builtins[i].category != category) continue;
    // A built-in without an availability check is always listed.
    if (builtins[i].available && !builtins[i].available()) continue;
    DeviceEntry e;
    e.category = category;
    e.clsid = builtins[i].clsid;
    e.friendlyName = builtins[i].name;
    e.fccHandler = builtins[i].fccHandler ? builtins[i].fccHandler : "";
    e.instance = e.fccHandler.empty() ? GuidToString(e.clsid) : e.fccHandler;
    devices.push_back(std::move(e));
  }
  for (const RegisteredFilter& f : ReadRegisteredFilters(category)) {
    DeviceEntry e;
    e.category = category;
    e.clsid = f.clsid;
    e.friendlyName = Utf16ToUtf8(f.name);
    e.instance = GuidToString(f.clsid);
    HKEY key = nullptr;
    // Registered filters keep their FccHandler under CLSID\{category}\Instance\{clsid}; a missing
    // key leaves it empty.
    const std::string path = "CLSID\\" + GuidToString(category) + "\\Instance\\" + e.instance;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      e.fccHandler = RegistryText(key, "FccHandler");
      RegCloseKey(key);
    }
    devices.push_back(std::move(e));
  }
  return devices;
}

HRESULT ParseDeviceDisplayName(LPCOLESTR name, ULONG* eaten, IMoniker** moniker) {
  if (!name || !eaten || !moniker) return E_POINTER;
  *moniker = nullptr;
  const std::u16string wide = WideString(name);
  const std::string text = Utf16ToUtf8(wide);
  // The prefix length without the terminator: 11 characters.
  const size_t prefix = sizeof kPrefix - 1;
  // After the prefix come 38 GUID characters, a backslash at offset 49 and at least one instance
  // character, starting at offset 50.
  if (text.compare(0, prefix, kPrefix) != 0 || text.size() < prefix + 40 || text[prefix + 38] != '\\')
    return MK_E_SYNTAX;
  GUID category;
  if (!GuidFromString(text.substr(prefix, 38).c_str(), &category)) return MK_E_SYNTAX;
  const std::string instance = text.substr(prefix + 39);
  // The first device of the category whose instance matches exactly wins; none gives
  // MK_E_NOOBJECT.
  for (const DeviceEntry& e : DevicesOf(category)) {
    if (e.instance != instance) continue;
    *moniker = new CDeviceMoniker(e);
    *eaten = static_cast<ULONG>(wide.size());
    return S_OK;
  }
  return MK_E_NOOBJECT;
}

}  // namespace vt

HRESULT CDeviceMoniker::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  // Only IUnknown and IMoniker are offered.
  if (riid == IID_IUnknown || riid == IID_IMoniker) {
    *object = static_cast<IMoniker*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CDeviceMoniker::AddRef() { return ++m_refs; }

ULONG CDeviceMoniker::Release() {
  const ULONG n = --m_refs;
  // The destructor is private, so only the last Release frees the moniker.
  if (n == 0) delete this;
  return n;
}

HRESULT CDeviceMoniker::BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // A new bag is made on each call, with a count of 1 that the caller owns; FccHandler is included
  // only when it is not empty.
  if (riid != IID_IPropertyBag && riid != IID_IUnknown) return E_NOINTERFACE;
  return vt::Guarded([&]() -> HRESULT {
    std::map<std::u16string, std::u16string> values;
    values[u"FriendlyName"] = vt::Utf8ToUtf16(m_entry.friendlyName);
    values[u"CLSID"] = vt::Utf8ToUtf16(vt::GuidToString(m_entry.clsid));
    if (!m_entry.fccHandler.empty()) values[u"FccHandler"] = vt::Utf8ToUtf16(m_entry.fccHandler);
    *object = static_cast<IPropertyBag*>(new CDevicePropertyBag(std::move(values)));
    return S_OK;
  });
}

HRESULT CDeviceMoniker::BindToObject(IBindCtx* context, IMoniker*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    vt::ComPtr<IUnknown> created;
    HRESULT hr = CoCreateInstance(m_entry.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, created.putVoid());
    if (FAILED(hr)) return hr;
    vt::ComPtr<IPersistPropertyBag> persist;
    // Filters that take a property bag load this device's values, so one class can serve several
    // devices.
    if (SUCCEEDED(created->QueryInterface(IID_IPersistPropertyBag, persist.putVoid())) && persist) {
      vt::ComPtr<IPropertyBag> bag;
      hr = BindToStorage(context, nullptr, IID_IPropertyBag, bag.putVoid());
      if (FAILED(hr)) return hr;
      hr = persist->Load(bag.get(), nullptr);
      if (FAILED(hr)) return hr;
    }
    // The local reference drops on return, leaving the caller only what this query added.
    return created->QueryInterface(riid, object);
  });
}

HRESULT CDeviceMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  const std::u16string text = vt::Utf8ToUtf16(vt::DisplayName(m_entry));
  // The caller frees the text with CoTaskMemFree; the copy includes the terminator.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  *name = copy;
  return S_OK;
}


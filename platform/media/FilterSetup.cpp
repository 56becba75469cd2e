/*
 * Writes, removes and reads the registry entries that describe filters and in-process servers,
 * using the Win32 registry API. RegisterFilter turns a module's AMOVIESETUP_FILTER into a
 * RegisteredFilter and writes it level by level: the instance, Pins, each pin, Types and each
 * type. At each level it prunes whatever an earlier registration left that the new data lacks.
 * ReadRegisteredFilters walks the same layout back, skipping entries it cannot open or parse. The
 * Key helper closes each handle when its scope ends, so every early return leaves no handle open.
 */
#include "FilterSetup.h"

#include <strings.h>

#include <cstring>

#include "Registry.h"

namespace vt {

namespace {

/// A key opened or created for one scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (m_key) RegCloseKey(m_key);
  }
  // With copies deleted, each handle is closed exactly once, by the destructor.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Creates the key, or opens it when it already exists, with full access so it can be both
  // written and pruned.
  LONG Create(HKEY parent, const std::string& path) {
    return RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &m_key, nullptr);
  }
  // Opens read-only, as used on the read path.
  LONG Open(HKEY parent, const std::string& path) { return RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &m_key); }
  HKEY get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

LONG SetText(HKEY key, const char* name, const std::string& text) {
  // The stored size counts the terminating NUL; for example, "abc" is written as 4 bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

LONG SetNumber(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool GetText(HKEY key, const char* name, std::string* text) {
  DWORD type = 0, size = 0;
  // The first call only asks for type and size, and values that are not text or are empty count as
  // absent.
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0)
    return false;
  std::vector<char> buffer(size);
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return false;
  // strnlen stops at the first NUL, so the terminator, or anything after an embedded NUL, is
  // dropped even when the stored data has no terminator.
  text->assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return true;
}

bool GetNumber(HKEY key, const char* name, DWORD* value) {
  DWORD type = 0, size = sizeof *value;
  // Succeeds only for a REG_DWORD of exactly four bytes.
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof *value;
}

std::string InstancePath(REFCLSID clsid, REFCLSID category) {
  // For example, CLSID\{category}\Instance\{clsid}, with both GUIDs in GuidToString form.
  return "CLSID\\" + GuidToString(category) + "\\Instance\\" + GuidToString(clsid);
}

/// Key names cannot hold a backslash.
std::string KeyName(const std::u16string& name) {
  // A backslash would nest keys, so "L\R" becomes "L/R", and an empty name becomes "pin". Pins
  // whose names map to the same key, the registry ignoring case, share it, and the later pin's
  // values win.
  std::string text = Utf16ToUtf8(name);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text.empty() ? std::string("pin") : text;
}

HRESULT Result(LONG error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

std::vector<std::string> SubKeys(HKEY key) {
  std::vector<std::string> names;
  // Enumeration stops at the first error, ERROR_NO_MORE_ITEMS included.
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

bool SameName(const std::string& a, const std::string& b) {
  // Length is compared first, so strncasecmp decides case-insensitive equality of the whole name,
  // as the registry compares names.
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (SameName(n, name)) return true;
  return false;
}

/// Removes the subkeys and values of key that are not listed (names without regard to case).
/// Something another process removed first is no failure.
LONG Prune(HKEY key, const std::vector<std::string>& keys, const std::vector<std::string>& values) {
  // Deleting from a list taken before the loop keeps enumeration indices from shifting under it.
  for (const std::string& name : SubKeys(key)) {
    if (Listed(keys, name)) continue;
    const LONG e = RegDeleteTreeA(key, name.c_str());
    if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return e;
  }
  // Stale values are collected first and deleted after the enumeration, because deleting during it
  // would shift indices and skip values.
  std::vector<std::string> stale;
  for (DWORD i = 0;; ++i) {
    // 16384 characters cover the registry's longest value name plus its NUL.
    char name[16384];
    DWORD size = sizeof name;
    const LONG e = RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS) return e;
    if (!Listed(values, std::string(name, size))) stale.emplace_back(name, size);
  }
  for (const std::string& name : stale) {
    const LONG e = RegDeleteValueA(key, name.c_str());
    if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return e;
  }
  return ERROR_SUCCESS;
}

}  // namespace

// Null pointers in the setup are tolerated. A null clsID leaves GUID_NULL, a null lpPin or
// lpMediaType gives no pins or types, and a null type GUID becomes GUID_NULL. The ConnectsTo
// fields are not carried over.
RegisteredFilter FilterFromSetup(const AMOVIESETUP_FILTER& setup) {
  RegisteredFilter f;
  if (setup.clsID) f.clsid = *setup.clsID;
  f.name = WideString(setup.strName);
  f.merit = setup.dwMerit;
  for (UINT i = 0; i < setup.nPins && setup.lpPin; ++i) {
    const AMOVIESETUP_PIN& p = setup.lpPin[i];
    RegisteredPin pin;
    pin.name = WideString(p.strName);
    pin.output = p.bOutput != FALSE;
    pin.rendered = p.bRendered != FALSE;
    pin.zero = p.bZero != FALSE;
    pin.many = p.bMany != FALSE;
    for (UINT k = 0; k < p.nMediaTypes && p.lpMediaType; ++k)
      pin.types.emplace_back(p.lpMediaType[k].clsMajorType ? *p.lpMediaType[k].clsMajorType : GUID_NULL,
                             p.lpMediaType[k].clsMinorType ? *p.lpMediaType[k].clsMinorType : GUID_NULL);
    f.pins.push_back(std::move(pin));
  }
  return f;
}

HRESULT RegisterFilter(const AMOVIESETUP_FILTER& setup, REFCLSID category) {
  // A filter without a CLSID has no instance path, so nothing is written.
  if (!setup.clsID) return E_POINTER;
  const RegisteredFilter f = FilterFromSetup(setup);
  // Written in place, never deleted and made again: other processes may register the same
  // module at the same time, and a key deleted under their open handles fails their writes.
  // What an earlier registration left and this one lacks is removed afterwards.
  Key instance;
  LONG e = instance.Create(HKEY_CLASSES_ROOT, InstancePath(f.clsid, category));
  if (e != ERROR_SUCCESS) return Result(e);
  // The first failing write stops registration and leaves what was written so far.
  if ((e = SetText(instance.get(), "FriendlyName", Utf16ToUtf8(f.name))) != ERROR_SUCCESS ||
      (e = SetText(instance.get(), "CLSID", GuidToString(f.clsid))) != ERROR_SUCCESS ||
      (e = SetNumber(instance.get(), "Merit", f.merit)) != ERROR_SUCCESS)
    return Result(e);
  std::vector<std::string> pinNames;
  if (!f.pins.empty()) {
    Key pins;
    if ((e = pins.Create(instance.get(), "Pins")) != ERROR_SUCCESS) return Result(e);
    for (const RegisteredPin& p : f.pins) {
      // Each name is recorded as its key is made, so the prune of Pins below keeps exactly the
      // keys this registration wrote.
      pinNames.push_back(KeyName(p.name));
      Key pin;
      if ((e = pin.Create(pins.get(), pinNames.back())) != ERROR_SUCCESS) return Result(e);
      // The flags are stored as DWORD 0 or 1.
      if ((e = SetNumber(pin.get(), "Output", p.output)) != ERROR_SUCCESS ||
          (e = SetNumber(pin.get(), "Rendered", p.rendered)) != ERROR_SUCCESS ||
          (e = SetNumber(pin.get(), "Zero", p.zero)) != ERROR_SUCCESS ||
          (e = SetNumber(pin.get(), "Many", p.many)) != ERROR_SUCCESS)
        return Result(e);
      std::vector<std::string> typeNames;
      if (!p.types.empty()) {
        Key types;
        if ((e = types.Create(pin.get(), "Types")) != ERROR_SUCCESS) return Result(e);
        for (size_t k = 0; k < p.types.size(); ++k) {
          // Types are numbered from 0 in declaration order. With two types now and three before,
          // the leftover "2" key is removed by the prune after the loop.
          typeNames.push_back(std::to_string(k));
          Key type;
          if ((e = type.Create(types.get(), typeNames.back())) != ERROR_SUCCESS ||
              (e = SetText(type.get(), "MajorType", GuidToString(p.types[k].first))) != ERROR_SUCCESS ||
              (e = SetText(type.get(), "MinorType", GuidToString(p.types[k].second))) != ERROR_SUCCESS)
            return Result(e);
          // Each type key keeps only its two values.
          if ((e = Prune(type.get(), {}, {"MajorType", "MinorType"})) != ERROR_SUCCESS) return Result(e);
        }
        if ((e = Prune(types.get(), typeNames, {})) != ERROR_SUCCESS) return Result(e);
      }
      // An old Types key is removed when the pin now declares no types.
      const std::vector<std::string> pinKeys = p.types.empty() ? std::vector<std::string>{}
                                                                : std::vector<std::string>{"Types"};
      if ((e = Prune(pin.get(), pinKeys, {"Output", "Rendered", "Zero", "Many"})) != ERROR_SUCCESS)
        return Result(e);
    }
    if ((e = Prune(pins.get(), pinNames, {})) != ERROR_SUCCESS) return Result(e);
  }
  // In the same way, an old Pins key is removed when the filter now has no pins, and only the
  // three instance values stay.
  const std::vector<std::string> instanceKeys = f.pins.empty() ? std::vector<std::string>{}
                                                               : std::vector<std::string>{"Pins"};
  return Result(Prune(instance.get(), instanceKeys, {"FriendlyName", "CLSID", "Merit"}));
}

HRESULT UnregisterFilter(REFCLSID clsid, REFCLSID category) {
  // Removes the instance key with all its pins and types; an absent key gives S_FALSE rather than
  // an error.
  const LONG e = RegDeleteTreeA(HKEY_CLASSES_ROOT, InstancePath(clsid, category).c_str());
  return e == ERROR_FILE_NOT_FOUND ? S_FALSE : Result(e);
}

std::vector<RegisteredFilter> ReadRegisteredFilters(REFCLSID category) {
  std::vector<RegisteredFilter> filters;
  Key instances;
  // When the category has no Instance key, the result is an empty list.
  if (instances.Open(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(category) + "\\Instance") != ERROR_SUCCESS)
    return filters;
  for (const std::string& name : SubKeys(instances.get())) {
    Key instance;
    if (instance.Open(instances.get(), name) != ERROR_SUCCESS) continue;
    RegisteredFilter f;
    std::string text;
    // An instance needs a CLSID value that reads and parses, or it is skipped, while FriendlyName
    // and Merit are optional.
    if (!GetText(instance.get(), "CLSID", &text) || !GuidFromString(text.c_str(), &f.clsid)) continue;
    if (GetText(instance.get(), "FriendlyName", &text)) f.name = Utf8ToUtf16(text);
    GetNumber(instance.get(), "Merit", &f.merit);
    Key pins;
    if (pins.Open(instance.get(), "Pins") == ERROR_SUCCESS) {
      for (const std::string& pinName : SubKeys(pins.get())) {
        Key pinKey;
        if (pinKey.Open(pins.get(), pinName) != ERROR_SUCCESS) continue;
        RegisteredPin p;
        // The name comes from the key, so a pin registered as "L\R" reads back as "L/R", and an
        // empty name reads back as "pin".
        p.name = Utf8ToUtf16(pinName);
        DWORD v = 0;
        // A missing or non-DWORD flag reads as false.
        p.output = GetNumber(pinKey.get(), "Output", &v) && v;
        p.rendered = GetNumber(pinKey.get(), "Rendered", &v) && v;
        p.zero = GetNumber(pinKey.get(), "Zero", &v) && v;
        p.many = GetNumber(pinKey.get(), "Many", &v) && v;
        Key types;
        if (types.Open(pinKey.get(), "Types") == ERROR_SUCCESS) {
          for (const std::string& typeName : SubKeys(types.get())) {
            Key type;
            GUID major = GUID_NULL, minor = GUID_NULL;
            if (type.Open(types.get(), typeName) != ERROR_SUCCESS) continue;
            // A missing or unparseable GUID stays GUID_NULL, which matches any type, and the entry
            // is still added.
            if (GetText(type.get(), "MajorType", &text)) GuidFromString(text.c_str(), &major);
            if (GetText(type.get(), "MinorType", &text)) GuidFromString(text.c_str(), &minor);
            p.types.emplace_back(major, minor);
          }
        }
        f.pins.push_back(std::move(p));
      }
    }
    filters.push_back(std::move(f));
  }
  return filters;
}

HRESULT RegisterServer(REFCLSID clsid, const std::u16string& name, const std::string& modulePath) {
  const std::string path = "CLSID\\" + GuidToString(clsid);
  Key cls;
  LONG e = cls.Create(HKEY_CLASSES_ROOT, path);
  if (e != ERROR_SUCCESS) return Result(e);
  // The empty value name sets the key's default value, here the class name; the InprocServer32
  // default holds the module path.
  if ((e = SetText(cls.get(), "", Utf16ToUtf8(name))) != ERROR_SUCCESS) return Result(e);
  Key server;
  if ((e = server.Create(cls.get(), "InprocServer32")) != ERROR_SUCCESS) return Result(e);
  if ((e = SetText(server.get(), "", modulePath)) != ERROR_SUCCESS ||
      (e = SetText(server.get(), "ThreadingModel", "Both")) != ERROR_SUCCESS)
    return Result(e);
  return S_OK;
}

HRESULT UnregisterServer(REFCLSID clsid) {
  const LONG e = RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + GuidToString(clsid)).c_str());
  return e == ERROR_FILE_NOT_FOUND ? S_FALSE : Result(e);
}

HRESULT RegisterSourceExtension(const std::string& extension, REFCLSID clsid) {
  // The extension needs a leading dot, at least one more character and no backslash: "." and
  // ".a\b" are rejected, and ".xyz" is accepted.
  if (extension.size() < 2 || extension[0] != '.' || extension.find('\\') != std::string::npos) return E_INVALIDARG;
  Key key;
  LONG e = key.Create(HKEY_CLASSES_ROOT, "Media Type\\Extensions\\" + extension);
  if (e != ERROR_SUCCESS) return Result(e);
  return Result(SetText(key.get(), "Source Filter", GuidToString(clsid)));
}

HRESULT UnregisterSourceExtension(const std::string& extension) {
  if (extension.size() < 2 || extension[0] != '.' || extension.find('\\') != std::string::npos) return E_INVALIDARG;
  // The same checks run before the whole extension key is deleted, and an absent key gives
  // S_FALSE.
  const LONG e = RegDeleteTreeA(HKEY_CLASSES_ROOT, ("Media Type\\Extensions\\" + extension).c_str());
  return e == ERROR_FILE_NOT_FOUND ? S_FALSE : Result(e);
}

}  // namespace vt

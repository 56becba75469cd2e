/*
 * Implements class lookup and creation, per-thread initialisation counts, task memory and
 * display-name parsing. CoCreateInstance asks CoGetClassObject for a factory. A built-in table
 * entry gets a BuiltinFactory around its creation function; otherwise the registered
 * InprocServer32 module is dlopen'd once, cached and asked through its DllGetClassObject. The
 * built-in tables, moniker parsers and open modules share one mutex. The initialisation state is
 * thread_local, so each thread must call CoInitializeEx before it looks up classes.
 */
#include "Com.h"

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Module.h"
#include "Registry.h"

namespace {

// count is the nesting depth of CoInitializeEx calls on this thread; model is fixed by the first
// call.
struct ThreadInit {
  int count = 0;
  DWORD model = 0;
};
thread_local ThreadInit t_init;

struct ClassTables {
  std::mutex lock;
  std::vector<std::pair<const vt::BuiltinClass*, size_t>> builtins;
  std::vector<std::pair<std::string, vt::MonikerParser>> parsers;
  /// Modules opened for classes, by path; never closed while the process lives.
  std::map<std::string, void*> modules;
};

ClassTables& Tables() {
  static ClassTables* tables = new ClassTables;  // outlives every static destructor
  return *tables;
}

/// Class factory over a built-in creation function.
class BuiltinFactory final : public IClassFactory {
 public:
  explicit BuiltinFactory(vt::CreateInstanceFunction create) : m_create(create) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // The added reference is what the caller of CoGetClassObject keeps once the creator drops the
    // initial one.
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    try {
      // Exceptions from the creation function are turned into HRESULTs, so none passes back
      // through the interface.
      return m_create(outer, riid, object);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  // No lock count is kept, since modules are never unloaded.
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> m_refs{1};
  vt::CreateInstanceFunction m_create;
};

class TaskAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMalloc) {
      *object = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // One allocator for the process: its count is not kept.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
  void* Realloc(void* block, SIZE_T bytes) override { return CoTaskMemRealloc(block, bytes); }
  void Free(void* block) override { CoTaskMemFree(block); }
  // malloc_usable_size can exceed the size that was asked for; a null block answers SIZE_T(-1).
  SIZE_T GetSize(void* block) override { return block ? malloc_usable_size(block) : SIZE_T(-1); }
  // -1 means the allocator cannot tell whether it made the block.
  int DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};

// The bind context carries only its reference count; MkParseDisplayName ignores the context it is
// given.
class BindContext final : public IBindCtx {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IBindCtx) {
      *object = static_cast<IBindCtx*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

HRESULT GetModuleClassObject(REFCLSID clsid, REFIID riid, void** object) {
  const std::string path = vt::RegisteredModulePath(clsid);
  // An empty path means no InprocServer32 value was found, which is reported as an unregistered
  // class.
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  ClassTables& t = Tables();
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.modules.find(path);
    if (it != t.modules.end()) handle = it->second;
  }
  // A handle cached by an earlier call skips dlopen entirely.
  if (!handle) {
    // Opened without the lock: the module's start-up code (and the libraries it brings,
    // such as the media runtime registering its built-in classes) calls back into this layer.
    void* opened = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!opened) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    std::lock_guard<std::mutex> guard(t.lock);
    const auto [it, added] = t.modules.emplace(path, opened);
    // Another thread opened it meanwhile: the loader counted both opens, one reference is kept.
    if (!added) dlclose(opened);
    handle = it->second;
  }
  // The entry point is looked up again on every call; only the module handle is cached.
  auto entry = reinterpret_cast<GetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
  if (!entry) return CO_E_ERRORINDLL;
  return entry(clsid, riid, object);
}

}  // namespace

namespace vt {

void RegisterBuiltinClasses(const BuiltinClass* table, size_t count) {
  ClassTables& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  // The table is stored by pointer and not copied, which is why it must outlive every lookup.
  t.builtins.emplace_back(table, count);
}

const BuiltinClass* FindBuiltinClass(REFCLSID clsid) {
  ClassTables& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  // Tables are searched in the order they were registered, and the first matching identifier wins.
  for (const auto& [table, count] : t.builtins)
    for (size_t i = 0; i < count; ++i)
      if (table[i].clsid == clsid) return &table[i];
  return nullptr;
}

void RegisterMonikerParser(const char* prefix, MonikerParser parser) {
  ClassTables& t = Tables();
  std::lock_guard<std::mutex> guard(t.lock);
  t.parsers.emplace_back(prefix, parser);
}

bool IsComInitialized() { return t_init.count > 0; }

std::string RegisteredModulePath(REFCLSID clsid) {
  // The key has the form CLSID\<GuidToString of the class>\InprocServer32, and its default value
  // is the module path.
  const std::string keyPath = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::string path;
  DWORD type = 0, size = 0;
  // The first query only fetches the size. A size of 1 or less means an empty value and leaves the
  // path empty.
  if (RegQueryValueExA(key, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size > 1) {
    std::vector<char> text(size);
    if (RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS)
      path.assign(text.data(), strnlen(text.data(), text.size()));
  }
  RegCloseKey(key);
  return path;
}

}  // namespace vt

HRESULT CoInitializeEx(void*, DWORD model) {
  if (t_init.count > 0) {
    // A different model fails and leaves the count unchanged, so the caller must not balance this
    // call with CoUninitialize.
    if (t_init.model != model) return RPC_E_CHANGED_MODE;
    ++t_init.count;
    // S_FALSE still adds to the count and needs its own CoUninitialize.
    return S_FALSE;
  }
  t_init.model = model;
  t_init.count = 1;
  return S_OK;
}

void CoUninitialize() {
  // Unbalanced calls stop at 0, so the count never goes negative.
  if (t_init.count > 0) --t_init.count;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!vt::IsComInitialized()) return CO_E_NOTINITIALIZED;
  try {
    if (const vt::BuiltinClass* builtin = vt::FindBuiltinClass(clsid)) {
      // The factory starts with one reference and QueryInterface adds one. Release then leaves the
      // caller the only owner; if QueryInterface failed, Release deletes the factory.
      auto* factory = new BuiltinFactory(builtin->create);
      const HRESULT hr = factory->QueryInterface(riid, object);
      factory->Release();
      return hr;
    }
    return GetModuleClassObject(clsid, riid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregated object can only be asked for IUnknown.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  // Whatever the factory left in the out pointer is cleared, so callers see null on every failure.
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

// Zero bytes still allocate one byte, so a success is never a null pointer.
void* CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }
// A size of 0 is raised to 1, so the call returns a live block instead of relying on realloc's
// handling of 0.
void* CoTaskMemRealloc(void* block, SIZE_T bytes) { return std::realloc(block, bytes ? bytes : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

HRESULT CoGetMalloc(DWORD context, IMalloc** allocator) {
  if (!allocator) return E_POINTER;
  *allocator = nullptr;
  // Only context 1 is accepted, and every caller shares the one static allocator.
  if (context != 1) return E_INVALIDARG;
  static TaskAllocator instance;
  *allocator = &instance;
  return S_OK;
}

HRESULT CreateBindCtx(DWORD, IBindCtx** context) {
  if (!context) return E_POINTER;
  *context = new (std::nothrow) BindContext;
  return *context ? S_OK : E_OUTOFMEMORY;
}

HRESULT MkParseDisplayName(IBindCtx*, LPCOLESTR name, ULONG* eaten, IMoniker** moniker) {
  if (!name || !eaten || !moniker) return E_POINTER;
  *moniker = nullptr;
  *eaten = 0;
  // The name is converted to UTF-8 only to compare prefixes; the parser receives the original
  // UTF-16 name.
  const std::string text = vt::Utf16ToUtf8(vt::WideString(name));
  vt::MonikerParser parser = nullptr;
  {
    ClassTables& t = Tables();
    std::lock_guard<std::mutex> guard(t.lock);
    for (const auto& [prefix, fn] : t.parsers)
      if (text.compare(0, prefix.size(), prefix) == 0) parser = fn;
  }
  if (!parser) return MK_E_SYNTAX;
  try {
    // The parser runs outside the lock, and any exception it throws becomes E_UNEXPECTED.
    return parser(name, eaten, moniker);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

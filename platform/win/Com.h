#pragma once
// Object creation and the per-thread initialisation count. A class is looked up first in
// the built-in tables that the runtime libraries register at load, then in the registry
// under HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, whose module is opened with dlopen,
// kept loaded for the life of the process and asked through its DllGetClassObject.

#include <cstddef>
#include <string>

#include "ComInterfaces.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

/// Counts per thread: S_OK the first time, S_FALSE when already initialised,
/// RPC_E_CHANGED_MODE when an earlier call chose the other threading model.
HRESULT CoInitializeEx(void* reserved, DWORD model);
inline HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void CoUninitialize();

/// REGDB_E_CLASSNOTREG for a class nobody knows, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)
/// when its module file cannot be opened, CO_E_ERRORINDLL when the module lacks
/// DllGetClassObject, CO_E_NOTINITIALIZED on a thread that did not initialise.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

void* CoTaskMemAlloc(SIZE_T bytes);
void* CoTaskMemRealloc(void* block, SIZE_T bytes);
void CoTaskMemFree(void* block);
/// The task allocator; context must be 1.
HRESULT CoGetMalloc(DWORD context, IMalloc** allocator);

HRESULT CreateBindCtx(DWORD reserved, IBindCtx** context);
/// Parses a display name through the parser registered for its prefix (the media
/// runtime registers "@device:"); MK_E_SYNTAX when no parser knows it.
HRESULT MkParseDisplayName(IBindCtx* context, LPCOLESTR name, ULONG* eaten, IMoniker** moniker);

namespace vt {

using CreateInstanceFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

/// One class that a library of the layer creates itself, without any registration.
struct BuiltinClass {
  CLSID clsid;
  const char* name;
  CreateInstanceFunction create;
};

/// Adds a table of built-in classes; the table must live as long as the process.
/// Libraries call this from a static initialiser, so their classes exist from start-up.
void RegisterBuiltinClasses(const BuiltinClass* table, size_t count);

/// The built-in class of that identifier, or null.
const BuiltinClass* FindBuiltinClass(REFCLSID clsid);

using MonikerParser = HRESULT (*)(LPCOLESTR name, ULONG* eaten, IMoniker** moniker);

/// Makes MkParseDisplayName hand names beginning with prefix (ASCII) to parser.
void RegisterMonikerParser(const char* prefix, MonikerParser parser);

/// True while the calling thread has initialised the object model.
bool IsComInitialized();

/// Module path registered for a class (InprocServer32's default value), empty when none.
std::string RegisteredModulePath(REFCLSID clsid);

}  // namespace vt

#pragma once
// Modules: the program itself and the shared modules it opens (filter modules, language
// modules). A module handle is the dynamic loader's handle. Paths have no length limit
// here; GetModuleFileNameA keeps the original's bounded form for callers that want it.

#include <string>

#include "WinTypes.h"

using FARPROC = void (*)();

/// What a module's DllGetVersion fills in; cbSize is set by the caller (20).
struct DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
using DLLGETVERSIONPROC = HRESULT (*)(DLLVERSIONINFO* info);

/// Opens a shared module (dlopen, symbols kept local); null when it cannot be opened.
HMODULE LoadLibraryA(LPCSTR path);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
/// Null name: the program. Otherwise a module already loaded under that path, or null.
HMODULE GetModuleHandleA(LPCSTR name);
/// Copies the module's path (null: the program); truncates to size - 1 characters and
/// answers size when the buffer is too small, else the length.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

inline HMODULE LoadLibrary(LPCSTR path) { return LoadLibraryA(path); }
inline HMODULE GetModuleHandle(LPCSTR name) { return GetModuleHandleA(name); }
inline DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
  return GetModuleFileNameA(module, buffer, size);
}

namespace vt {

/// Absolute path of the module (null: the program); empty when unknown.
std::string ModuleFileName(HMODULE module);

/// The module whose code or data holds address (the program for its own addresses).
HMODULE ModuleOfAddress(const void* address);

/// The loader's text for the last failed LoadLibraryA on this thread.
std::string LastLoadError();

}  // namespace vt

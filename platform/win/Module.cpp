/*
 * Maps module calls onto the dynamic loader, so a module handle is a dlopen handle. LoadLibraryA
 * opens a module and then registers its resources through KeepLoadedModuleResources, and
 * FreeLibrary drops that registration before dlclose. The program's own handle comes from
 * dlopen(nullptr) once and is never closed. File names come from the loader's link map, or from
 * /proc/self/exe for the program. Load errors are kept per thread for LastLoadError.
 */
#include "Module.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "ModuleResources.h"

namespace {

// Thread-local, so LastLoadError on one thread never reports another thread's failed load.
thread_local std::string t_loadError;

std::string ReadLink(const char* link) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink(link, buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink neither terminates nor reports truncation, so a result that fills the buffer may be
    // cut short and is retried with a doubled buffer (256, 512, ...).
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string Absolute(const char* path) {
  if (!path || !*path) return {};
  if (char* real = realpath(path, nullptr)) {
    std::string result(real);
    free(real);
    return result;
  }
  // When realpath fails, the path is answered exactly as given.
  return path;
}

link_map* LinkMapOf(HMODULE module) {
  link_map* map = nullptr;
  if (!module || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

HMODULE ProgramHandle() {
  // Opened once on first use and never closed; FreeLibrary refuses this handle so its reference is
  // never dropped.
  static HMODULE program = static_cast<HMODULE>(dlopen(nullptr, RTLD_NOW));
  return program;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR path) {
  if (!path || !*path) {
    t_loadError = "no module path";
    return nullptr;
  }
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    t_loadError = error ? error : "cannot open module";
    return nullptr;
  }
  // Its resources are read now and kept while it is loaded, as its image holds them.
  vt::KeepLoadedModuleResources(static_cast<HMODULE>(handle));
  return static_cast<HMODULE>(handle);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || module == ProgramHandle()) return FALSE;
  vt::ReleaseLoadedModuleResources(module);
  return dlclose(module) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return ProgramHandle();
  void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);  // the module stays loaded: only the count taken here goes
  return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const std::string path = vt::ModuleFileName(module);
  if (path.empty()) {
    buffer[0] = '\0';
    return 0;
  }
  // Truncation example: with size 10 and a 15-character path, 9 characters and a terminator are
  // written and 10 is answered.
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

namespace vt {

std::string ModuleFileName(HMODULE module) {
  link_map* map = LinkMapOf(module ? module : ProgramHandle());
  // The program's own link map entry gives no usable name, so its path is read from
  // /proc/self/exe.
  if (!map || !map->l_name || !*map->l_name || map == LinkMapOf(ProgramHandle())) return ReadLink("/proc/self/exe");
  return Absolute(map->l_name);
}

HMODULE ModuleOfAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
    return nullptr;
  if (!map->l_name || !*map->l_name || map == LinkMapOf(ProgramHandle())) return ProgramHandle();
  // The RTLD_NOLOAD probe in GetModuleHandleA turns the link map name back into the existing
  // handle.
  return GetModuleHandleA(map->l_name);
}

std::string LastLoadError() { return t_loadError; }

}  // namespace vt

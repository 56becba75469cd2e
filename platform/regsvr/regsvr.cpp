// regsvr: registers or unregisters modules, as an installer would, by calling their
// DllRegisterServer or DllUnregisterServer.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Com.h"
#include "MessageSink.h"
#include "Module.h"

namespace {

constexpr const char* kUsage =
    "usage: regsvr [-u] [-s] MODULE...\n"
    "  Registers each module by calling its DllRegisterServer.\n"
    "  -u  unregister (DllUnregisterServer) instead\n"
    "  -s  print nothing on success\n"
    "The registry store is $VT_REGISTRY, else $XDG_CONFIG_HOME/korvane/registry.sqlite3.\n";

using EntryPoint = HRESULT (*)();

// Loads one module, calls its register or unregister entry point and frees it; any failure is
// reported and answers 1, so main goes on with the next module.
int Run(const std::string& path, bool unregister, bool silent) {
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    vt::ShowMessage("cannot load " + path + ": " + vt::LastLoadError());
    return 1;
  }
  auto entry = reinterpret_cast<EntryPoint>(GetProcAddress(module, entryName));
  if (!entry) {
    vt::ShowMessage(path + " has no entry point " + entryName);
    FreeLibrary(module);
    return 1;
  }
  // The module stays loaded through the call and is freed right after it, before the result is
  // reported.
  const HRESULT hr = entry();
  FreeLibrary(module);
  char code[16];
  // The HRESULT's bits as eight hex digits with leading zeros, for the failure message.
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  if (FAILED(hr)) {
    vt::ShowMessage(std::string(entryName) + " of " + path + " failed with " + code);
    return 1;
  }
  // -s silences only success; failures still reach ShowMessage.
  if (!silent) std::printf("%s of %s succeeded.\n", entryName, path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  std::vector<std::string> modules;
  // Options and module paths may be mixed; -u and -s apply to every module wherever they stand,
  // and any other word starting with '-' is a usage error with status 2.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (std::strcmp(argv[i], "-s") == 0) {
      silent = true;
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (argv[i][0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      modules.push_back(argv[i]);
    }
  }
  if (modules.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // COM is initialized once for all modules and uninitialized after the last.
  CoInitialize(nullptr);
  int result = 0;
  for (const std::string& m : modules)
    if (Run(m, unregister, silent) != 0) result = 1;
  CoUninitialize();
  return result;
}

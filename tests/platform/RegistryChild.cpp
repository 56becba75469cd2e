// A child process for the registry tests: writes one value of HKEY_CURRENT_USER\Test, or
// writes it and stops inside the write transaction (printing "ready") until it is killed.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Registry.h"
#include "RegistryStore.h"

namespace {

void PauseForever() {
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const DWORD value = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 1;
  if (mode == "hang") RegistryStore::SetCommitPauseForTest(&PauseForever);
  const LONG e = RegSetValueExA(key, argv[2], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
  return e == ERROR_SUCCESS ? 0 : 1;
}

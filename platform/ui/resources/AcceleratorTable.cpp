/*
 * Keeps accelerator tables in a process-wide map keyed by handles made up here. A table is built
 * from an entry array or from a module's resource block. TranslateAccelerator scans one table and
 * turns the first matching key message into a WM_COMMAND sent to the window. After destruction the
 * map entry is erased, so every function here then treats the handle as unknown.
 */
#include "AcceleratorTable.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "CWnd.h"
#include "ModuleResources.h"
#include "VirtualKeys.h"

namespace {

std::map<HACCEL, std::vector<ACCEL>>& Tables() {
  static auto* tables = new std::map<HACCEL, std::vector<ACCEL>>;
  return *tables;
}
// Handles start at 0x30000 and only grow by 16, so each created table gets a handle that no
// earlier table had.
uintptr_t g_nextTable = 0x30000;

}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  const HACCEL handle = reinterpret_cast<HACCEL>(g_nextTable);
  g_nextTable += 16;
  Tables()[handle].assign(entries, entries + count);
  return handle;
}

HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name) {
  HRSRC found = FindResourceA(module, name, RT_ACCELERATOR);
  if (!found) return nullptr;
  // 8-byte entries: flags, key, command, padding; 0x80 marks the last.
  const auto* block = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  std::vector<ACCEL> entries;
  // Only whole 8-byte entries are read, so a trailing partial entry is ignored. The loop stops
  // after the entry whose flag word has 0x80, and that marker bit is masked off before storing.
  for (DWORD at = 0; at + 8 <= size; at += 8) {
    WORD words[4];
    std::memcpy(words, block + at, sizeof words);
    entries.push_back(ACCEL{static_cast<BYTE>(words[0] & 0x7F), words[1], words[2]});
    if (words[0] & 0x80) break;
  }
  // An empty block yields no entries, so CreateAcceleratorTable returns null for it.
  return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  return Tables().erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count) {
  auto it = Tables().find(table);
  if (it == Tables().end()) return 0;
  const int n = static_cast<int>(it->second.size());
  if (!entries) return n;
  // Example: copying a 5-entry table into a buffer sized for 3 returns 3, while a null buffer
  // returns 5 whatever count is.
  const int copied = std::min(n, count);
  std::copy_n(it->second.begin(), copied, entries);
  return copied;
}

int TranslateAccelerator(HWND window, HACCEL table, MSG* message) {
  auto it = Tables().find(table);
  if (it == Tables().end() || !message || !IsWindow(window)) return 0;
  const bool keyDown = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
  const bool character = message->message == WM_CHAR || message->message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  // System key messages count as Alt held even when GetKeyState says otherwise.
  const bool alt =
      GetKeyState(VK_MENU) < 0 || message->message == WM_SYSKEYDOWN || message->message == WM_SYSCHAR;
  // Entries are tried in table order, so when two entries match, the earlier one wins.
  for (const ACCEL& a : it->second) {
    bool match = false;
    if ((a.fVirt & FVIRTKEY) && keyDown) {
      match = a.key == message->wParam && shift == ((a.fVirt & FSHIFT) != 0) &&
              control == ((a.fVirt & FCONTROL) != 0) && alt == ((a.fVirt & FALT) != 0);
    } else if (!(a.fVirt & FVIRTKEY) && character) {
      // A character already carries Shift and Ctrl; only Alt is told apart.
      match = a.key == message->wParam && alt == ((a.fVirt & FALT) != 0);
    }
    if (!match) continue;
    ::SendMessage(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

#pragma once
// The registry: keys and typed values under two hives, kept in one SQLite store per user
// ($XDG_CONFIG_HOME/korvane/registry.sqlite3, ~/.config/... when unset; VT_REGISTRY names
// another file). Names compare without regard to ASCII case; every write is one
// transaction, so a process killed at any moment leaves the earlier state and several
// processes can share the store. The calls answer the system error codes (ERROR_...).

#include <string>

#include "WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

/// The class registrations.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000});
/// The settings of the user.
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001});

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

/// Opens or creates subKey (levels separated by backslashes) below key.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                     LPDWORD disposition);
/// Opens subKey below key (null or empty: key itself); ERROR_FILE_NOT_FOUND when missing.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
/// Reads a value (null or empty name: the key's default value). With null data it answers
/// type and size only; a buffer too small gives ERROR_MORE_DATA and the size needed. Texts
/// come with their terminator counted in the size.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
/// Writes a value: REG_DWORD needs 4 bytes; REG_SZ is stored up to its terminator.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
/// Deletes a key that has no subkeys, with its values.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
/// Deletes a key with everything below it (null or empty subKey: everything below key).
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
LONG RegCloseKey(HKEY key);
/// Name of the index-th subkey in name order; ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPSTR keyClass, LPDWORD classSize, FILETIME* lastWrite);
/// The index-th value in name order: its name (nameSize in characters with the terminator,
/// answered without it), type and data as RegQueryValueExA gives them; ERROR_MORE_DATA when
/// the name or the data does not fit, ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);

inline LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                           REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                           LPDWORD disposition) {
  return RegCreateKeyExA(key, subKey, reserved, keyClass, options, access, security, result, disposition);
}
inline LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  return RegOpenKeyExA(key, subKey, options, access, result);
}
inline LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  return RegQueryValueExA(key, name, reserved, type, data, size);
}
inline LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  return RegSetValueExA(key, name, reserved, type, data, size);
}
inline LONG RegDeleteKey(HKEY key, LPCSTR subKey) { return RegDeleteKeyA(key, subKey); }
inline LONG RegDeleteTree(HKEY key, LPCSTR subKey) { return RegDeleteTreeA(key, subKey); }
inline LONG RegDeleteValue(HKEY key, LPCSTR name) { return RegDeleteValueA(key, name); }
inline LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                         LPSTR keyClass, LPDWORD classSize, FILETIME* lastWrite) {
  return RegEnumKeyExA(key, index, name, nameSize, reserved, keyClass, classSize, lastWrite);
}
inline LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                         LPBYTE data, LPDWORD dataSize) {
  return RegEnumValueA(key, index, name, nameSize, reserved, type, data, dataSize);
}

namespace vt {

/// The store file the registry uses now (VT_REGISTRY, else the per-user default).
std::string RegistryStorePath();

/// Closes the store; the next call opens the file RegistryStorePath names then. Handles
/// opened before stay valid as key identities in the new store only by chance: close
/// them first. For programs and tests that switch stores.
void ReopenRegistryStore();

}  // namespace vt

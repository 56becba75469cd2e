/*
 * Maps the registry calls onto the RegistryStore singleton. Each call turns its handle into a key
 * id and the access it was opened with, checks its arguments and that access, then passes the work
 * to the store and copies the answer into the caller's buffers. A handle is a heap object listed
 * in a process-wide set under a mutex, so it is accepted only between the open or create that made
 * it and its RegCloseKey. The two hive constants never enter the set and always resolve with full
 * access. Key paths are split into levels here, and the store walks them level by level.
 */
#include "Registry.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "RegistryStore.h"

/// An open key: its identity in the store and the access it was opened with.
struct HKEY__ {
  // Row id of the key in the store. The store answers ERROR_KEY_DELETED when the key has been
  // removed since this handle was made, whether through another handle or by another process.
  int64_t id;
  // The access asked for at open or create. It is tested per call against KEY_QUERY_VALUE,
  // KEY_SET_VALUE or KEY_ENUMERATE_SUB_KEYS.
  REGSAM access;
};

namespace {

// Longest single level of a key path, in bytes.
constexpr size_t kMaxKeyName = 255;
// Longest value name RegSetValueExA accepts, in bytes.
constexpr size_t kMaxValueName = 16383;

std::mutex g_handlesLock;
// Every handle handed out and not yet closed. Resolve looks a pointer up here before it reads
// through it, so a closed or unknown pointer gives ERROR_INVALID_HANDLE.
std::set<HKEY> g_handles;

/// Resolves a handle: the two hives, or a key that this process opened and has not closed.
bool Resolve(HKEY key, int64_t* id, REGSAM* access) {
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) {
    *id = key == HKEY_CLASSES_ROOT ? RegistryStore::kClassesRoot : RegistryStore::kCurrentUser;
    *access = KEY_ALL_ACCESS;
    return true;
  }
  std::lock_guard<std::mutex> guard(g_handlesLock);
  // The lookup comes before key->id is read: a pointer not in the set is never dereferenced.
  if (!key || !g_handles.count(key)) return false;
  *id = key->id;
  *access = key->access;
  return true;
}

/// Splits "a\b\c" into its levels; false for empty levels or over-long names.
bool SplitPath(LPCSTR path, std::vector<std::string>* levels) {
  levels->clear();
  // A null or empty path gives no levels, meaning the key itself.
  if (!path || !*path) return true;
  std::string current;
  for (const char* p = path;; ++p) {
    if (*p == '\\' || *p == '\0') {
      // "a\b" gives a and b. "a\\b", "\a" or "a\" each produce an empty level and fail.
      if (current.empty() || current.size() > kMaxKeyName) return false;
      levels->push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current.push_back(*p);
    }
  }
  return true;
}

LONG NewHandle(int64_t id, REGSAM access, PHKEY result) {
  // With nothrow, a failed allocation becomes an error code instead of an exception crossing the
  // C-style call.
  HKEY handle = new (std::nothrow) HKEY__{id, access};
  if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
  std::lock_guard<std::mutex> guard(g_handlesLock);
  // Registered before it is returned, so the caller's first call already resolves.
  g_handles.insert(handle);
  *result = handle;
  return ERROR_SUCCESS;
}

// A null name becomes the empty name, which is the key's default value.
std::string ValueName(LPCSTR name) { return name ? name : ""; }

}  // namespace

// The reserved, class, options and security arguments are not used. The new handle carries the
// access asked for here, not the parent's.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, const SECURITY_ATTRIBUTES*,
                     PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  int64_t parent;
  REGSAM parentAccess;
  if (!Resolve(key, &parent, &parentAccess)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> levels;
  if (!SplitPath(subKey, &levels)) return ERROR_INVALID_PARAMETER;
  int64_t id = 0;
  // Stays REG_OPENED_EXISTING_KEY unless the store had to insert at least one level.
  DWORD made = REG_OPENED_EXISTING_KEY;
  const LONG e = RegistryStore::Instance().FindKey(parent, levels, true, &id, &made);
  if (e != ERROR_SUCCESS) return e;
  if (disposition) *disposition = made;
  return NewHandle(id, access, result);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  int64_t parent;
  REGSAM parentAccess;
  if (!Resolve(key, &parent, &parentAccess)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> levels;
  if (!SplitPath(subKey, &levels)) return ERROR_INVALID_PARAMETER;
  int64_t id = 0;
  const LONG e = RegistryStore::Instance().FindKey(parent, levels, false, &id, nullptr);
  if (e != ERROR_SUCCESS) return e;
  return NewHandle(id, access, result);
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  int64_t id;
  REGSAM access;
  if (!Resolve(key, &id, &access)) return ERROR_INVALID_HANDLE;
  // Data without a size has nowhere to learn how much it may write.
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  DWORD storedType = REG_NONE;
  std::vector<BYTE> bytes;
  const LONG e = RegistryStore::Instance().QueryValue(id, ValueName(name), &storedType, &bytes);
  if (e != ERROR_SUCCESS) return e;
  if (type) *type = storedType;
  // With no size pointer, only the type was wanted.
  if (!size) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(bytes.size());
  if (data) {
    // A REG_SZ "abc" reads back as 4 bytes with its terminator. A 3-byte buffer gets
    // ERROR_MORE_DATA and *size 4, and nothing is copied.
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, bytes.data(), needed);
  }
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  int64_t id;
  REGSAM access;
  if (!Resolve(key, &id, &access)) return ERROR_INVALID_HANDLE;
  if (reserved || (size && !data) || ValueName(name).size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  // These fixed widths let the store copy exactly 4 or 8 bytes out of data.
  if ((type == REG_DWORD && size != 4) || (type == REG_QWORD && size != 8)) return ERROR_INVALID_PARAMETER;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return RegistryStore::Instance().SetValue(id, ValueName(name), type, data, size);
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  int64_t id;
  REGSAM access;
  if (!Resolve(key, &id, &access)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> levels;
  // RegDeleteKeyA must name a key below key. RegDeleteTreeA below accepts an empty path and clears
  // everything under key.
  if (!SplitPath(subKey, &levels) || levels.empty()) return ERROR_INVALID_PARAMETER;
  return RegistryStore::Instance().DeleteKey(id, levels, false);
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) {
  int64_t id;
  REGSAM access;
  if (!Resolve(key, &id, &access)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> levels;
  if (!SplitPath(subKey, &levels)) return ERROR_INVALID_PARAMETER;
  return RegistryStore::Instance().DeleteKey(id, levels, true);
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
  int64_t id;
  REGSAM access;
  if (!Resolve(key, &id, &access)) return ERROR_INVALID_HANDLE;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return RegistryStore::Instance().DeleteValue(id, ValueName(name));
}

LONG RegCloseKey(HKEY key) {
  // The hives are never allocated, so closing them has nothing to do.
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> guard(g_handlesLock);
    // The handle is erased under the lock before it is deleted, so a concurrent Resolve can never
    // reach freed memory.
    if (!key || !g_handles.erase(key)) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWrite) {
  int64_t id;
  REGSAM access;
  if (!Resolve(key, &id, &access)) return ERROR_INVALID_HANDLE;
  if (!name || !nameSize || reserved) return ERROR_INVALID_PARAMETER;
  if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  std::string found;
  const LONG e = RegistryStore::Instance().EnumKey(id, index, &found);
  if (e != ERROR_SUCCESS) return e;
  // *nameSize counts the terminator. The name "Run" needs 4, so a *nameSize of 3 gives
  // ERROR_MORE_DATA.
  if (found.size() + 1 > *nameSize) return ERROR_MORE_DATA;
  std::memcpy(name, found.c_str(), found.size() + 1);
  *nameSize = static_cast<DWORD>(found.size());
  // The store keeps no classes or write times: the class comes back empty and the time zero.
  if (keyClass && classSize && *classSize) keyClass[0] = '\0';
  if (classSize) *classSize = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
  int64_t id;
  REGSAM access;
  if (!Resolve(key, &id, &access)) return ERROR_INVALID_HANDLE;
  if (!name || !nameSize || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::string found;
  DWORD storedType = REG_NONE;
  std::vector<BYTE> bytes;
  const LONG e = RegistryStore::Instance().EnumValue(id, index, &found, &storedType, &bytes);
  if (e != ERROR_SUCCESS) return e;
  // Both the name and the data are checked before anything is copied, so on ERROR_MORE_DATA
  // neither buffer has been written.
  if (found.size() + 1 > *nameSize) return ERROR_MORE_DATA;
  const DWORD needed = static_cast<DWORD>(bytes.size());
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, found.c_str(), found.size() + 1);
  *nameSize = static_cast<DWORD>(found.size());
  if (type) *type = storedType;
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  if (dataSize) *dataSize = needed;
  return ERROR_SUCCESS;
}

namespace vt {

std::string RegistryStorePath() { return RegistryStore::Path(); }

// Close also clears the store's unusable and reported flags, so the next call tries the file again
// and may report again.
void ReopenRegistryStore() { RegistryStore::Instance().Close(); }

}  // namespace vt

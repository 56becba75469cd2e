#pragma once
// The SQLite file behind the registry. Two tables, keys (id, parent, name) and vals (key,
// name, type, data), names with NOCASE collation; a view named registry lists every value
// with its full key path for people inspecting the store with the sqlite3 program.
// One connection per process, serialised by a mutex and closed at the exit; write-ahead
// logging lets readers of other processes go on while one writes, and the last process to
// close the store folds the log back into it. A file that is not a database, or fails the
// integrity check, is moved aside (".damaged", then ".damaged.1", ...) and reported once;
// the program goes on with a new, empty store.

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "WinTypes.h"

class RegistryStore {
 public:
  /// Root key identities of the two hives.
  static constexpr int64_t kClassesRoot = 1;
  static constexpr int64_t kCurrentUser = 2;

  static RegistryStore& Instance();

  /// Key below parent along the given levels; creates missing levels when create is set.
  LONG FindKey(int64_t parent, const std::vector<std::string>& levels, bool create, int64_t* id,
               DWORD* disposition);
  /// ERROR_KEY_DELETED when the key no longer exists.
  LONG KeyExists(int64_t id);
  LONG QueryValue(int64_t key, const std::string& name, DWORD* type, std::vector<BYTE>* data);
  LONG SetValue(int64_t key, const std::string& name, DWORD type, const BYTE* data, DWORD size);
  LONG DeleteValue(int64_t key, const std::string& name);
  /// Deletes the key below parent; without recursive, a key with subkeys is refused with
  /// ERROR_ACCESS_DENIED. With an empty level list and recursive, deletes what lies below.
  LONG DeleteKey(int64_t parent, const std::vector<std::string>& levels, bool recursive);
  LONG EnumKey(int64_t key, DWORD index, std::string* name);
  /// The index-th value of the key in name order; ERROR_NO_MORE_ITEMS past the last.
  LONG EnumValue(int64_t key, DWORD index, std::string* name, DWORD* type, std::vector<BYTE>* data);

  /// Closes the connection; the next call reopens (possibly another file).
  void Close();
  /// The file the next open uses.
  static std::string Path();

  /// Called inside every write transaction just before its commit. Lets a test kill a
  /// process in the middle of a transaction.
  static void SetCommitPauseForTest(void (*pause)());

 private:
  RegistryStore() = default;
  /// Closes the connection at the process's exit (registered at the first open).
  static void CloseAtExit();
  /// Opens the store when needed; false when it cannot be used (reported once).
  bool EnsureOpen();
  bool OpenFile(const std::string& path, std::string* damage, std::string* failure);
  void ReportOnce(const std::string& text);
  LONG Begin(bool write);
  LONG Commit();
  void Rollback();
  LONG ChildKey(int64_t parent, const std::string& name, int64_t* id);

  std::mutex m_lock;
  sqlite3* m_db = nullptr;
  bool m_unusable = false;
  bool m_reported = false;
  bool m_closesAtExit = false;
  std::string m_openPath;
};

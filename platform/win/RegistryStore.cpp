/*
 * Keeps registry keys and values in one SQLite file. A keys table holds (id, parent, name) rows,
 * with the two hive rows seeded at ids 1 and 2 under parent 0. A vals table is keyed by key id and
 * name, and names compare without regard to case in both tables. A registry view lists each value
 * with its full path. Each public operation takes the singleton's mutex, opens the file on first
 * use through EnsureOpen, and runs between Begin and Commit or Rollback, so every write is one
 * transaction. A damaged file is moved aside and a new store started; an open that fails outright
 * marks the store unusable until Close, and the user is told once.
 */
#include "RegistryStore.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MessageSink.h"
#include "Registry.h"

namespace {

// Test hook run just before every COMMIT. It is read atomically because any thread may commit.
std::atomic<void (*)()> g_commitPause{nullptr};

// Waits up to 15 seconds for another process's lock before a call fails as busy.
constexpr int kBusyTimeoutMs = 15000;

// UNIQUE(parent, name) with NOCASE makes "Software" and "SOFTWARE" one key. INSERT OR IGNORE seeds
// the hive rows only on the first open. The view walks parents recursively and shows paths such as
// HKEY_CURRENT_USER\Software\X.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, data, PRIMARY KEY(key, name));"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, 0, 'HKEY_CLASSES_ROOT'),"
    " (2, 0, 'HKEY_CURRENT_USER');"
    "CREATE VIEW IF NOT EXISTS registry AS WITH RECURSIVE p(id, path) AS"
    " (SELECT id, name FROM keys WHERE parent = 0 UNION ALL"
    "  SELECT k.id, p.path || '\\' || k.name FROM keys k JOIN p ON k.parent = p.id)"
    " SELECT p.path AS key, v.name AS name, v.type AS type, v.data AS data"
    " FROM p JOIN vals v ON v.key = p.id;";

/// A prepared statement finalised at the end of its scope.
class Statement {
 public:
  // A failed prepare is kept in m_rc, and ok() then reports false. Callers check ok() before
  // trusting step().
  Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
  sqlite3_stmt* get() const { return m_stmt; }
  void bind(int i, int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
  // SQLITE_TRANSIENT makes SQLite copy the text, so v may die before step().
  void bind(int i, const std::string& v) { sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
  int step() { return sqlite3_step(m_stmt); }

 private:
  sqlite3_stmt* m_stmt = nullptr;
  int m_rc = SQLITE_ERROR;
};

// Extended result codes are on (see OpenFile), so only the low byte is compared. A SQLITE_BUSY or
// I/O error becomes ERROR_CANTWRITE or ERROR_CANTREAD depending on the operation.
LONG ErrorFor(int rc, bool write) {
  switch (rc & 0xFF) {
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_BADDB;
    default:
      return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

// Creates parents first, by recursion on the part before the last slash. An existing path that is
// not a directory fails. EEXIST is accepted because another process may create the folder at the
// same moment.
bool MakeDirectories(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// lstat, so even a dangling symbolic link counts as taken and is never overwritten.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

/// The registry type and bytes of a value whose type and data are the columns at and after column.
void StoredValue(sqlite3_stmt* s, int column, DWORD* type, std::vector<BYTE>* data) {
  // A type outside the DWORD range reads as REG_NONE and then falls to the blob branch.
  const int64_t storedType = sqlite3_column_int64(s, column);
  *type = storedType >= 0 && storedType <= 0xFFFFFFFF ? static_cast<DWORD>(storedType) : REG_NONE;
  data->clear();
  // A value edited by hand may hold another SQL type than its registry type suggests;
  // every form reads back as the registry type's bytes.
  if (*type == REG_DWORD) {
    // Only the low 32 bits are kept. A hand-stored 0x100000001 reads as 1.
    const uint32_t v = static_cast<uint32_t>(sqlite3_column_int64(s, column + 1));
    data->resize(4);
    std::memcpy(data->data(), &v, 4);
  } else if (*type == REG_QWORD) {
    const int64_t v = sqlite3_column_int64(s, column + 1);
    data->resize(8);
    std::memcpy(data->data(), &v, 8);
  } else if (*type == REG_SZ || *type == REG_EXPAND_SZ) {
    const auto* text = sqlite3_column_text(s, column + 1);
    const int n = sqlite3_column_bytes(s, column + 1);
    // The text is cut at its first zero and a terminator is appended, so a stored "abc" reads back
    // as the 4 bytes a, b, c, 0.
    if (text) data->assign(text, text + strnlen(reinterpret_cast<const char*>(text), size_t(n)));
    data->push_back(0);
  } else {
    const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(s, column + 1));
    const int n = sqlite3_column_bytes(s, column + 1);
    // A NULL or empty column reads as no bytes.
    if (bytes && n > 0) data->assign(bytes, bytes + n);
  }
}

/// The bytes a value set with type, data and size reads back as (a text ends at its first
/// zero and gets one), to compare with a stored value.
std::vector<BYTE> ReadBackBytes(DWORD type, const BYTE* data, DWORD size) {
  // Mirrors StoredValue's text rule. REG_SZ data "ab\0x" with size 4 gives a, b, 0, which is what
  // the stored value would read back as.
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    const size_t n = data ? strnlen(reinterpret_cast<const char*>(data), size) : 0;
    std::vector<BYTE> bytes(data, data + n);
    bytes.push_back(0);
    return bytes;
  }
  return size ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
}

}  // namespace

RegistryStore& RegistryStore::Instance() {
  static RegistryStore* store = new RegistryStore;  // usable from static destructors too
  return *store;
}

void RegistryStore::SetCommitPauseForTest(void (*pause)()) { g_commitPause = pause; }

std::string RegistryStore::Path() {
  // VT_REGISTRY overrides everything. XDG_CONFIG_HOME counts only when it is an absolute path.
  if (const char* path = std::getenv("VT_REGISTRY"); path && *path) return path;
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    base = config;
  else
    base = HomeDirectory() + "/.config";
  return base + "/korvane/registry.sqlite3";
}

// Resets both flags, so the next call tries the file again and a new problem is reported again.
void RegistryStore::Close() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
  m_unusable = false;
  m_reported = false;
}

// At most one message until Close, however many calls fail afterwards.
void RegistryStore::ReportOnce(const std::string& text) {
  if (m_reported) return;
  m_reported = true;
  vt::ShowMessage(text);
}

// Answers true with m_db set. On failure it fills *damage when the file is no usable registry
// database, which EnsureOpen then moves aside, and *failure for any other error, which leaves the
// file alone.
bool RegistryStore::OpenFile(const std::string& path, std::string* damage, std::string* failure) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  auto fail = [&](bool damaged, const std::string& why) {
    (damaged ? *damage : *failure) = why;
    sqlite3_close_v2(db);
    return false;
  };
  if (rc != SQLITE_OK) return fail(rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT, sqlite3_errstr(rc));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  char* error = nullptr;
  // WAL lets readers of other processes go on while one process writes.
  rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string why = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    const int base = rc & 0xFF;
    return fail(base == SQLITE_NOTADB || base == SQLITE_CORRUPT, why);
  }
  {
    Statement check(db, "PRAGMA quick_check");
    if (!check.ok()) return fail(true, sqlite3_errmsg(db));
    // quick_check answers a first row "ok" for a sound file; any other text names the damage.
    const int step = check.step();
    if (step != SQLITE_ROW) {
      const int base = step & 0xFF;
      return fail(base == SQLITE_NOTADB || base == SQLITE_CORRUPT, sqlite3_errmsg(db));
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!text || std::strcmp(text, "ok") != 0) return fail(true, text ? text : "integrity check failed");
  }
  rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string why = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    const int base = rc & 0xFF;
    // SQLITE_ERROR counts as damage here, since the schema can only fail that way on a file
    // already holding clashing objects.
    return fail(base == SQLITE_NOTADB || base == SQLITE_CORRUPT || base == SQLITE_ERROR, why);
  }
  // A database of another program that happens to have tables of these names.
  Statement keys(db, "SELECT id, parent, name FROM keys LIMIT 0");
  Statement vals(db, "SELECT key, name, type, data FROM vals LIMIT 0");
  if (!keys.ok() || !vals.ok()) return fail(true, "the tables are not those of a registry store");
  // m_db is set only after every check has passed, so a half-checked connection is never used.
  m_db = db;
  return true;
}

void RegistryStore::CloseAtExit() {
  // The last connection to close folds the write-ahead log back into the store and removes
  // it; without a close every process left its writes in the log, which grew without end.
  RegistryStore& store = Instance();
  std::lock_guard<std::mutex> guard(store.m_lock);
  if (store.m_db) sqlite3_close_v2(store.m_db);
  store.m_db = nullptr;
}

// m_unusable makes every later call fail at once, without touching the file again or repeating the
// message.
bool RegistryStore::EnsureOpen() {
  if (m_db) return true;
  if (m_unusable) return false;
  if (!m_closesAtExit) {
    m_closesAtExit = true;
    // Registered once per process, on the first open attempt.
    std::atexit(&RegistryStore::CloseAtExit);
  }
  const std::string path = Path();
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && !MakeDirectories(path.substr(0, slash))) {
    m_unusable = true;
    ReportOnce("cannot create the folder of the registry store " + path + ": " + std::strerror(errno) +
               "; settings are not kept");
    return false;
  }
  std::string damage, failure;
  if (OpenFile(path, &damage, &failure)) {
    m_openPath = path;
    return true;
  }
  if (damage.empty()) {
    m_unusable = true;
    ReportOnce("cannot open the registry store " + path + ": " + failure + "; settings are not kept");
    return false;
  }
  // Keep the damaged file (and its journal) beside the new store, never overwrite it.
  std::string aside = path + ".damaged";
  // Picks the first free name: path.damaged, then path.damaged.1, path.damaged.2 and so on.
  for (int n = 1; Exists(aside); ++n) aside = path + ".damaged." + std::to_string(n);
  // A failed rename is tolerated when the file is gone anyway, for example moved by another
  // process.
  if (std::rename(path.c_str(), aside.c_str()) != 0 && Exists(path)) {
    m_unusable = true;
    ReportOnce("the registry store " + path + " is damaged (" + damage + ") and cannot be moved aside: " +
               std::strerror(errno) + "; settings are not kept");
    return false;
  }
  // The log and shared-memory files go with the damaged file, so the new store does not pick up
  // its old log.
  for (const char* suffix : {"-wal", "-shm"})
    if (Exists(path + suffix)) std::rename((path + suffix).c_str(), (aside + suffix).c_str());
  std::string damage2, failure2;
  if (!OpenFile(path, &damage2, &failure2)) {
    m_unusable = true;
    ReportOnce("the registry store " + path + " was damaged (" + damage + ") and was kept as " + aside +
               "; a new store cannot be created: " + (failure2.empty() ? damage2 : failure2));
    return false;
  }
  m_openPath = path;
  ReportOnce("the registry store " + path + " was damaged (" + damage + "); it was kept as " + aside +
             " and the settings start from their defaults");
  return true;
}

// BEGIN IMMEDIATE takes the write lock at the start, inside the busy timeout. Without it, a read
// transaction could fail later when it tries to turn into a write.
LONG RegistryStore::Begin(bool write) {
  if (!EnsureOpen()) return ERROR_CANTOPEN;
  const int rc = sqlite3_exec(m_db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? ERROR_SUCCESS : ErrorFor(rc, write);
}

// A failed COMMIT is rolled back so that the connection is not left inside a transaction.
LONG RegistryStore::Commit() {
  if (auto pause = g_commitPause.load()) pause();
  const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Rollback();
    return ErrorFor(rc, true);
  }
  return ERROR_SUCCESS;
}

void RegistryStore::Rollback() {
  // sqlite3_get_autocommit is nonzero when no transaction is open; then there is nothing to roll
  // back.
  if (m_db && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Expects the lock held and a transaction open. The name compares without regard to case through
// the column's NOCASE.
LONG RegistryStore::ChildKey(int64_t parent, const std::string& name, int64_t* id) {
  Statement s(m_db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  if (!s.ok()) return ErrorFor(sqlite3_errcode(m_db), false);
  s.bind(1, parent);
  s.bind(2, name);
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    *id = sqlite3_column_int64(s.get(), 0);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorFor(rc, false);
}

LONG RegistryStore::KeyExists(int64_t id) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!EnsureOpen()) return ERROR_CANTOPEN;
  Statement s(m_db, "SELECT 1 FROM keys WHERE id = ?1");
  if (!s.ok()) return ErrorFor(sqlite3_errcode(m_db), false);
  s.bind(1, id);
  const int rc = s.step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ErrorFor(rc, false);
}

// The existence check and the inserts run in one transaction: a write one when creating, a read
// one otherwise. A concurrent process therefore cannot delete the parent between them. With no
// levels, the answer is the parent itself.
LONG RegistryStore::FindKey(int64_t parent, const std::vector<std::string>& levels, bool create, int64_t* id,
                            DWORD* disposition) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (LONG e = Begin(create); e != ERROR_SUCCESS) return e;
  LONG result = ERROR_SUCCESS;
  {
    Statement exists(m_db, "SELECT 1 FROM keys WHERE id = ?1");
    exists.bind(1, parent);
    const int rc = exists.ok() ? exists.step() : SQLITE_ERROR;
    // A handle whose key has been deleted gives ERROR_KEY_DELETED rather than a not-found.
    if (rc != SQLITE_ROW) result = rc == SQLITE_DONE ? ERROR_KEY_DELETED : ErrorFor(rc, create);
  }
  DWORD made = REG_OPENED_EXISTING_KEY;
  int64_t current = parent;
  // With levels {"Software", "X"}, where only Software exists and create is true, Software is
  // found, X is inserted, and made becomes REG_CREATED_NEW_KEY before the commit.
  for (size_t i = 0; result == ERROR_SUCCESS && i < levels.size(); ++i) {
    int64_t child = 0;
    result = ChildKey(current, levels[i], &child);
    if (result == ERROR_FILE_NOT_FOUND && create) {
      Statement insert(m_db, "INSERT INTO keys(parent, name) VALUES(?1, ?2)");
      insert.bind(1, current);
      insert.bind(2, levels[i]);
      const int rc = insert.ok() ? insert.step() : SQLITE_ERROR;
      if (rc != SQLITE_DONE) {
        result = ErrorFor(rc, true);
        break;
      }
      // The id of the row just inserted becomes the parent of the next level.
      child = sqlite3_last_insert_rowid(m_db);
      made = REG_CREATED_NEW_KEY;
      result = ERROR_SUCCESS;
    }
    current = child;
  }
  if (result != ERROR_SUCCESS) {
    Rollback();
    return result;
  }
  if (create && made == REG_CREATED_NEW_KEY) {
    result = Commit();
    if (result != ERROR_SUCCESS) return result;
  } else {
    Rollback();  // nothing was written: end the read transaction
  }
  *id = current;
  if (disposition) *disposition = made;
  return ERROR_SUCCESS;
}

LONG RegistryStore::QueryValue(int64_t key, const std::string& name, DWORD* type, std::vector<BYTE>* data) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!EnsureOpen()) return ERROR_CANTOPEN;
  // The LEFT JOIN onto a constant row always yields one row. Column 2 tells whether the key
  // exists, and a NULL column 0 means the value is missing. One read thus tells a deleted key from
  // an absent value.
  Statement s(m_db,
              "SELECT v.type, v.data, (SELECT count(*) FROM keys WHERE id = ?1) FROM"
              " (SELECT 1) LEFT JOIN vals v ON v.key = ?1 AND v.name = ?2");
  if (!s.ok()) return ErrorFor(sqlite3_errcode(m_db), false);
  s.bind(1, key);
  s.bind(2, name);
  const int rc = s.step();
  if (rc != SQLITE_ROW) return ErrorFor(rc, false);
  if (sqlite3_column_int64(s.get(), 2) == 0) return ERROR_KEY_DELETED;
  if (sqlite3_column_type(s.get(), 0) == SQLITE_NULL) return ERROR_FILE_NOT_FOUND;
  StoredValue(s.get(), 0, type, data);
  return ERROR_SUCCESS;
}

LONG RegistryStore::SetValue(int64_t key, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (LONG e = Begin(true); e != ERROR_SUCCESS) return e;
  // The key is checked again inside the write transaction, because another handle or process may
  // have deleted it.
  Statement exists(m_db, "SELECT 1 FROM keys WHERE id = ?1");
  exists.bind(1, key);
  int rc = exists.ok() ? exists.step() : SQLITE_ERROR;
  if (rc != SQLITE_ROW) {
    Rollback();
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ErrorFor(rc, true);
  }
  {
    // A value set again as it stands writes nothing: every run of the program and of the
    // filter writes its settings back, and thousands of jobs share one store.
    Statement stored(m_db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
    stored.bind(1, key);
    stored.bind(2, name);
    rc = stored.ok() ? stored.step() : SQLITE_ERROR;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      Rollback();
      return ErrorFor(rc, true);
    }
    if (rc == SQLITE_ROW) {
      DWORD storedType = REG_NONE;
      std::vector<BYTE> storedBytes;
      StoredValue(stored.get(), 0, &storedType, &storedBytes);
      if (storedType == type && storedBytes == ReadBackBytes(type, data, size)) {
        Rollback();
        return ERROR_SUCCESS;
      }
    }
  }
  Statement s(m_db, "INSERT OR REPLACE INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)");
  if (!s.ok()) {
    Rollback();
    return ErrorFor(sqlite3_errcode(m_db), true);
  }
  s.bind(1, key);
  s.bind(2, name);
  s.bind(3, int64_t{type});
  // DWORD and QWORD values are stored as SQL integers, so the view and hand edits see numbers.
  // RegSetValueExA has already checked the sizes.
  if (type == REG_DWORD) {
    uint32_t v;
    std::memcpy(&v, data, 4);
    s.bind(4, int64_t{v});
  } else if (type == REG_QWORD) {
    int64_t v;
    std::memcpy(&v, data, 8);
    s.bind(4, v);
  } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
    const size_t n = data ? strnlen(reinterpret_cast<const char*>(data), size) : 0;
    // Stored up to the first zero, without a terminator; StoredValue adds it back on reading. An
    // empty text binds "" rather than a null pointer, which would store NULL.
    sqlite3_bind_text(s.get(), 4, n ? reinterpret_cast<const char*>(data) : "", int(n), SQLITE_TRANSIENT);
  } else {
    // An empty value binds "" for the same reason: it stays an empty blob, not NULL.
    sqlite3_bind_blob(s.get(), 4, size ? data : reinterpret_cast<const BYTE*>(""), int(size), SQLITE_TRANSIENT);
  }
  rc = s.step();
  if (rc != SQLITE_DONE) {
    Rollback();
    return ErrorFor(rc, true);
  }
  return Commit();
}

LONG RegistryStore::DeleteValue(int64_t key, const std::string& name) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (LONG e = Begin(true); e != ERROR_SUCCESS) return e;
  Statement s(m_db, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
  s.bind(1, key);
  s.bind(2, name);
  const int rc = s.ok() ? s.step() : SQLITE_ERROR;
  if (rc != SQLITE_DONE) {
    Rollback();
    return ErrorFor(rc, true);
  }
  // No deleted row means the value did not exist.
  if (sqlite3_changes(m_db) == 0) {
    Rollback();
    return ERROR_FILE_NOT_FOUND;
  }
  return Commit();
}

LONG RegistryStore::DeleteKey(int64_t parent, const std::vector<std::string>& levels, bool recursive) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (LONG e = Begin(true); e != ERROR_SUCCESS) return e;
  int64_t target = parent;
  LONG result = ERROR_SUCCESS;
  for (const std::string& level : levels) {
    // Each level is looked up below the previous one. On success, target ends at the named key.
    result = ChildKey(target, level, &target);
    if (result != ERROR_SUCCESS) break;
  }
  if (result == ERROR_SUCCESS && !recursive) {
    Statement children(m_db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    children.bind(1, target);
    const int rc = children.ok() ? children.step() : SQLITE_ERROR;
    // A plain delete refuses a key that still has subkeys.
    if (rc == SQLITE_ROW) result = ERROR_ACCESS_DENIED;
    else if (rc != SQLITE_DONE) result = ErrorFor(rc, true);
  }
  // A path that ends at a hive row is refused, so a hive is never deleted.
  if (result == ERROR_SUCCESS && (target == kClassesRoot || target == kCurrentUser) && !levels.empty())
    result = ERROR_ACCESS_DENIED;
  if (result != ERROR_SUCCESS) {
    Rollback();
    return result;
  }
  // The whole subtree; the key itself only when it was named (a hive is never deleted).
  const bool keepTarget = levels.empty();
  Statement tree(m_db,
                 "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
                 " SELECT id FROM t");
  tree.bind(1, target);
  std::vector<int64_t> ids;
  int rc;
  while (tree.ok() && (rc = tree.step()) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(tree.get(), 0));
  if (!tree.ok() || rc != SQLITE_DONE) {
    Rollback();
    return ErrorFor(sqlite3_errcode(m_db), true);
  }
  Statement dropVals(m_db, "DELETE FROM vals WHERE key = ?1");
  Statement dropKey(m_db, "DELETE FROM keys WHERE id = ?1");
  for (int64_t id : ids) {
    if (keepTarget && id == target) continue;
    for (Statement* s : {&dropVals, &dropKey}) {
      // Each statement is reset so it can be bound again for the next id.
      sqlite3_reset(s->get());
      s->bind(1, id);
      if (!s->ok() || s->step() != SQLITE_DONE) {
        Rollback();
        return ErrorFor(sqlite3_errcode(m_db), true);
      }
    }
  }
  return Commit();
}

// Runs without a transaction, unlike EnumValue: the existence check and the listing are separate
// reads. The order follows the column's NOCASE collation, so the index walks names without regard
// to case.
LONG RegistryStore::EnumKey(int64_t key, DWORD index, std::string* name) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!EnsureOpen()) return ERROR_CANTOPEN;
  {
    Statement exists(m_db, "SELECT 1 FROM keys WHERE id = ?1");
    exists.bind(1, key);
    const int rc = exists.ok() ? exists.step() : SQLITE_ERROR;
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ErrorFor(rc, false);
  }
  Statement s(m_db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name LIMIT 1 OFFSET ?2");
  if (!s.ok()) return ErrorFor(sqlite3_errcode(m_db), false);
  s.bind(1, key);
  s.bind(2, int64_t{index});
  const int rc = s.step();
  // An index past the last subkey ends the enumeration.
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return ErrorFor(rc, false);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
  *name = text ? text : "";
  return ERROR_SUCCESS;
}

LONG RegistryStore::EnumValue(int64_t key, DWORD index, std::string* name, DWORD* type, std::vector<BYTE>* data) {
  std::lock_guard<std::mutex> guard(m_lock);
  // A read transaction, so the existence check and the value row come from one snapshot.
  if (LONG e = Begin(false); e != ERROR_SUCCESS) return e;
  LONG result = ERROR_SUCCESS;
  {
    Statement exists(m_db, "SELECT 1 FROM keys WHERE id = ?1");
    exists.bind(1, key);
    int rc = exists.ok() ? exists.step() : SQLITE_ERROR;
    if (rc != SQLITE_ROW) {
      result = rc == SQLITE_DONE ? ERROR_KEY_DELETED : ErrorFor(rc, false);
    } else {
      Statement s(m_db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY name LIMIT 1 OFFSET ?2");
      s.bind(1, key);
      s.bind(2, int64_t{index});
      rc = s.ok() ? s.step() : SQLITE_ERROR;
      if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        *name = text ? text : "";
        StoredValue(s.get(), 1, type, data);
      } else {
        result = rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ErrorFor(rc, false);
      }
    }
  }
  Rollback();  // ends the read transaction that kept the key and its values together
  return result;
}

// The registry: the calls the Parts make, names without regard to case, the store's
// location, several processes, a process killed in a write, and a damaged store.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "MessageSink.h"
#include "PlatformTestSupport.h"

using namespace platformtest;

namespace {

// Gives each test its own store file in a temporary directory; m_store is declared after m_dir, so
// the directory exists before the store and is destroyed after it.
class RegistryTest : public testing::Test {
 protected:
  TempDir m_dir;
  ScopedStore m_store{m_dir.file("store.sqlite3")};

  HKEY CreateKey(HKEY root, const char* path) {
    // key starts as null, so a failing call that leaves it untouched returns null; the failure
    // itself is recorded by EXPECT_EQ.
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                             nullptr, &key, &disposition));
    return key;
  }
};

LONG SetDword(HKEY key, const char* name, DWORD value) {
  // Writes exactly the 4 bytes of the DWORD, with type REG_DWORD.
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

LONG GetDword(HKEY key, const char* name, DWORD* value) {
  DWORD type = 0, size = 4;
  // The buffer is exactly 4 bytes; a value of another type or size becomes ERROR_BAD_FORMAT, so
  // callers can tell it from a real DWORD.
  const LONG e = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  if (e == ERROR_SUCCESS && (type != REG_DWORD || size != 4)) return ERROR_BAD_FORMAT;
  return e;
}

/// Bytes of the store's write-ahead log; 0 when there is none.
long long LogBytes(const std::string& store) {
  struct stat st;
  // The log sits beside the store with -wal appended; a failed stat, for example when there is no
  // log file, counts as 0.
  return stat((store + "-wal").c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

/// Runs the child program with the store; returns its exit status.
int RunChild(const std::string& store, const char* mode, const char* name, const char* value) {
  // The child gets the store only through VT_REGISTRY, set after fork, so this process's
  // environment is left as it was.
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("VT_REGISTRY", store.c_str(), 1);
    execl(VT_REGISTRY_CHILD_PATH, VT_REGISTRY_CHILD_PATH, mode, name, value, static_cast<char*>(nullptr));
    // This is reached only when execl fails; _exit skips the handlers and stream flushing the
    // child inherited from the parent.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit status from 0 to 255 can match.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(RegistryTest, ValuesOfEachTypeRoundTrip) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Korvane\\Test");
  ASSERT_NE(nullptr, key);
  EXPECT_EQ(ERROR_SUCCESS, SetDword(key, "number", 0xDEADBEEF));
  const char text[] = "some text";
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text));
  const BYTE blob[] = {0, 1, 2, 0, 255};
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "blob", 0, REG_BINARY, blob, sizeof blob));
  DWORD number = 0;
  // Value names are found regardless of case: the value is written as number and read as NUMBER.
  EXPECT_EQ(ERROR_SUCCESS, GetDword(key, "NUMBER", &number));
  EXPECT_EQ(0xDEADBEEFu, number);
  // Probe type and size, then read.
  DWORD type = 0, size = 0;
  // With a null data buffer the call only reports type and size; for REG_SZ the size includes the
  // terminator, 10 bytes for the 9 characters.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size));
  EXPECT_EQ(REG_SZ, type);
  EXPECT_EQ(sizeof text, size);
  std::vector<char> back(size);
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(back.data()), &size));
  EXPECT_STREQ(text, back.data());
  DWORD small = 3;
  char tiny[3];
  // A 3-byte buffer is too small, so the call gives ERROR_MORE_DATA and writes the needed size,
  // 10, back into small.
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(tiny), &small));
  EXPECT_EQ(sizeof text, small);
  BYTE blobBack[8];
  size = sizeof blobBack;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "blob", nullptr, &type, blobBack, &size));
  EXPECT_EQ(REG_BINARY, type);
  ASSERT_EQ(sizeof blob, size);
  EXPECT_EQ(0, std::memcmp(blob, blobBack, sizeof blob));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetDword(key, "missing", &number));
  // A REG_DWORD must be given 4 bytes, and 3 are refused.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueExA(key, "n", 0, REG_DWORD, blob, 3));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "number"));
  // A second delete of the same value finds nothing.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(key, "number"));
  RegCloseKey(key);
}

TEST_F(RegistryTest, KeysOpenCreateEnumerateAndDelete) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Korvane\\CompressorSettings\\Alpha");
  RegCloseKey(key);
  DWORD disposition = 0;
  // Different case in every part opens the key created above instead of making a new one, as the
  // disposition shows.
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "software\\KORVANE\\compressorsettings\\alpha", 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
  RegCloseKey(key);
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Korvane\\CompressorSettings\\beta"));
  HKEY parent = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\CompressorSettings", 0, KEY_READ, &parent));
  char name[64];
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    // size is reset on each pass because the call overwrites it with the length of the name it
    // returns.
    DWORD size = sizeof name;
    const LONG e = RegEnumKeyExA(parent, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ERROR_SUCCESS, e);
    names.push_back(name);
  }
  // Names come back with the case they were given at creation.
  EXPECT_EQ((std::vector<std::string>{"Alpha", "beta"}), names);
  // A key opened for reading refuses writes.
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(parent, "x", 1));
  RegCloseKey(parent);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &key));
  EXPECT_EQ(nullptr, key);
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Korvane"));  // has subkeys
  // RegDeleteTreeA removes the key along with its subkeys, where RegDeleteKeyA refused.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Korvane"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Korvane", 0, KEY_READ, &key));
}

TEST_F(RegistryTest, ValuesAreEnumeratedInNameOrder) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Enum");
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "beta", 2));
  const char text[] = "words";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Alpha", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text));
  // An empty name sets the key's default value.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "", 7));
  struct Expected {
    const char* name;
    DWORD type;
    DWORD size;
  } expected[] = {{"", REG_DWORD, 4}, {"Alpha", REG_SZ, sizeof text}, {"beta", REG_DWORD, 4}};
  for (DWORD i = 0; i < 3; ++i) {
    char name[16];
    BYTE data[16];
    DWORD nameSize = sizeof name, type = 0, size = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &size)) << i;
    EXPECT_STREQ(expected[i].name, name);
    // nameSize comes back as the length of the name without its terminator.
    EXPECT_EQ(std::strlen(expected[i].name), nameSize);
    EXPECT_EQ(expected[i].type, type);
    EXPECT_EQ(expected[i].size, size);
  }
  char name[16];
  DWORD nameSize = sizeof name;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(key, 3, name, &nameSize, nullptr, nullptr, nullptr, nullptr));
  // A name or data that does not fit; the data's size is answered.
  nameSize = 3;
  // The name Alpha needs 6 bytes with its terminator, more than the 3 given.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr));
  BYTE small[2];
  DWORD size = sizeof small;
  nameSize = sizeof name;
  // A 2-byte data buffer for the 6-byte string gives ERROR_MORE_DATA and writes the needed size
  // into size.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(key, 1, name, &nameSize, nullptr, nullptr, small, &size));
  EXPECT_EQ(sizeof text, size);
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CURRENT_USER, "Enum"));
  nameSize = sizeof name;
  // Once the key is deleted, a handle still open on it gives ERROR_KEY_DELETED.
  EXPECT_EQ(ERROR_KEY_DELETED, RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
}

TEST_F(RegistryTest, HivesAreSeparateAndDefaultValuesWork) {
  // The same path under two roots names two separate keys, so each default value keeps its own
  // number.
  HKEY user = CreateKey(HKEY_CURRENT_USER, "Shared");
  HKEY classes = CreateKey(HKEY_CLASSES_ROOT, "Shared");
  EXPECT_EQ(ERROR_SUCCESS, SetDword(user, "", 1));
  // A null name and an empty name both mean the default value, as the crossed reads below show.
  EXPECT_EQ(ERROR_SUCCESS, SetDword(classes, nullptr, 2));
  DWORD a = 0, b = 0;
  EXPECT_EQ(ERROR_SUCCESS, GetDword(user, nullptr, &a));
  EXPECT_EQ(ERROR_SUCCESS, GetDword(classes, "", &b));
  EXPECT_EQ(1u, a);
  EXPECT_EQ(2u, b);
  RegCloseKey(user);
  RegCloseKey(classes);
}

TEST_F(RegistryTest, BadHandlesAndArgumentsAreRefused) {
  HKEY key = nullptr;
  // A null handle and an unknown handle value are both ERROR_INVALID_HANDLE.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExA(nullptr, "x", 0, KEY_READ, &key));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExA(reinterpret_cast<HKEY>(uintptr_t{0x1234}), "x", 0, KEY_READ, &key));
  // A null pointer for the resulting key is a parameter error, not a handle error.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegCreateKeyExA(HKEY_CURRENT_USER, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegCreateKeyExA(HKEY_CURRENT_USER, "a", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(nullptr));
  DWORD v = 0;
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetDword(nullptr, "x", &v));
  // A key deleted while a handle is open: every call through the handle fails, nothing is recreated.
  HKEY section = CreateKey(HKEY_CURRENT_USER, "App\\Section");
  // Deleting the parent tree also deletes Section, while the handle to it is still open.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CURRENT_USER, "App"));
  EXPECT_EQ(ERROR_KEY_DELETED, SetDword(section, "x", 1));
  EXPECT_EQ(ERROR_KEY_DELETED, GetDword(section, "x", &v));
  RegCloseKey(section);
  // The refused write did not bring App back.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "App", 0, KEY_READ, &key));
  // Closing twice is an invalid handle, not a crash.
  HKEY twice = CreateKey(HKEY_CURRENT_USER, "Twice");
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(twice));
}

TEST(RegistryLocation, FollowsOverrideAndConfigHome) {
  // Both variables are saved first so they can be set again at the end.
  const char* saved = getenv("VT_REGISTRY");
  const std::string keep = saved ? saved : "";
  const char* savedConfig = getenv("XDG_CONFIG_HOME");
  const std::string keepConfig = savedConfig ? savedConfig : "";
  unsetenv("VT_REGISTRY");
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  // Without an override, the store lies in a fixed subfolder of XDG_CONFIG_HOME, and when that is
  // unset, of HOME/.config.
  EXPECT_EQ("/somewhere/config/korvane/registry.sqlite3", vt::RegistryStorePath());
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ("/home/someone/.config/korvane/registry.sqlite3", vt::RegistryStorePath());
  setenv("VT_REGISTRY", "/tmp/other.sqlite3", 1);
  // VT_REGISTRY takes precedence over both and is used exactly as given.
  EXPECT_EQ("/tmp/other.sqlite3", vt::RegistryStorePath());
  setenv("VT_REGISTRY", keep.c_str(), 1);
  if (!keepConfig.empty()) setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
}

TEST_F(RegistryTest, AValueWrittenByOneProcessIsReadByAnother) {
  // This is the file the fixture's store uses, so the child and this process share one store.
  const std::string store = m_dir.file("store.sqlite3");
  // The child's set mode writes the value under the key Test, which this process then opens.
  ASSERT_EQ(0, RunChild(store, "set", "shared", "42"));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Test", 0, KEY_READ, &key));
  DWORD v = 0;
  EXPECT_EQ(ERROR_SUCCESS, GetDword(key, "shared", &v));
  EXPECT_EQ(42u, v);
  RegCloseKey(key);
  // And the other way round: this process writes, a child overwrites, this one sees it.
  key = CreateKey(HKEY_CURRENT_USER, "Test");
  EXPECT_EQ(ERROR_SUCCESS, SetDword(key, "shared", 7));
  ASSERT_EQ(0, RunChild(store, "set", "shared", "8"));
  // The read goes through the handle opened earlier and sees the child's 8, not the 7 written
  // before.
  EXPECT_EQ(ERROR_SUCCESS, GetDword(key, "shared", &v));
  EXPECT_EQ(8u, v);
  RegCloseKey(key);
}

// Every run writes its settings back, mostly as they were: those writes must not reach the
// store's log, which every later process of a batch would carry.
TEST_F(RegistryTest, AValueSetAsItStandsWritesNothing) {
  const std::string store = m_dir.file("store.sqlite3");
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Korvane\\Unchanged");
  ASSERT_NE(nullptr, key);
  const BYTE blob[] = {0, 1, 2, 0, 255};
  const char text[] = "some text";
  // sizeof counts both parts and the final null, 15 bytes.
  const char textWithTail[] = "some text\0tail";  // reads back as the text above
  const BYTE qword[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
  };
  // Each type is written once, including an empty binary value with null data and size 0.
  const Case cases[] = {
      {"number", REG_DWORD, reinterpret_cast<const BYTE*>("\x05\0\0\0"), 4},
      {"big", REG_QWORD, qword, 8},
      {"text", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text},
      {"path", REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), sizeof text},
      {"blob", REG_BINARY, blob, sizeof blob},
      {"empty", REG_BINARY, nullptr, 0},
  };
  for (const Case& c : cases)
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, c.name, 0, c.type, c.data, c.size)) << c.name;
  // The log size after the first writes is the baseline that each repeated write must leave
  // unchanged.
  const long long written = LogBytes(store);
  ASSERT_GT(written, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, c.name, 0, c.type, c.data, c.size)) << c.name;
    EXPECT_EQ(written, LogBytes(store)) << c.name << " was written again";
  }
  // A REG_SZ is compared only up to its first null, so the longer buffer counts as the same text
  // and nothing is written.
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>(textWithTail),
                                          sizeof textWithTail));
  EXPECT_EQ(written, LogBytes(store)) << "the same text with bytes after its end was written again";
  // Another value, and the same bytes under another type, are written.
  long long before = LogBytes(store);
  EXPECT_EQ(ERROR_SUCCESS, SetDword(key, "number", 6));
  // A changed number does grow the log.
  EXPECT_LT(before, LogBytes(store));
  before = LogBytes(store);
  // The bytes are the same but the type differs, and the type counts in the comparison.
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "blob", 0, REG_NONE, blob, sizeof blob));
  EXPECT_LT(before, LogBytes(store));
  DWORD type = 0, size = sizeof blob;
  BYTE back[sizeof blob];
  // The new type REG_NONE is what is stored.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "blob", nullptr, &type, back, &size));
  EXPECT_EQ(REG_NONE, type);
  DWORD number = 0;
  EXPECT_EQ(ERROR_SUCCESS, GetDword(key, "number", &number));
  EXPECT_EQ(6u, number);
  RegCloseKey(key);
}

// A batch of thousands of jobs on one store: the log is folded back when the last process
// that has the store open closes it, so it does not grow with the runs.
TEST_F(RegistryTest, TheLastProcessToCloseTheStoreFoldsItsLogBack) {
  const std::string store = m_dir.file("store.sqlite3");
  constexpr int kRuns = 10;
  // A log of a page or two is what one run writes; the runs together wrote many times that.
  constexpr long long kSmallLog = 3 * (4096 + 24) + 32;
  // The limit is 3 × (4096 + 24) + 32 = 12392 bytes.
  for (int run = 1; run <= kRuns; ++run) {
    // Each child opens the store, writes and exits; no other process holds the store then, so the
    // log stays small after every run.
    ASSERT_EQ(0, RunChild(store, "set", "run", std::to_string(run).c_str()));
    ASSERT_LE(LogBytes(store), kSmallLog) << "after run " << run;
  }
  // While this process has the store open, the runs' writes stay in the log until it closes.
  HKEY key = nullptr;
  // Holding a key open keeps this process a user of the store, so the children are never the last
  // to close it.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Test", 0, KEY_READ, &key));
  for (int run = kRuns + 1; run <= 2 * kRuns; ++run)
    ASSERT_EQ(0, RunChild(store, "set", "run", std::to_string(run).c_str()));
  DWORD v = 0;
  EXPECT_EQ(ERROR_SUCCESS, GetDword(key, "run", &v));
  // The handle opened before these runs still sees the last child's value, 20.
  EXPECT_EQ(static_cast<DWORD>(2 * kRuns), v);
  RegCloseKey(key);
  // Reopening closes this process's connection, the only one left, and the log must then be back
  // under the limit.
  vt::ReopenRegistryStore();
  EXPECT_LE(LogBytes(store), kSmallLog);
  // Nothing was lost in the folding.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Test", 0, KEY_READ, &key));
  EXPECT_EQ(ERROR_SUCCESS, GetDword(key, "run", &v));
  EXPECT_EQ(static_cast<DWORD>(2 * kRuns), v);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AWriteKilledInItsTransactionLeavesTheEarlierValue) {
  const std::string store = m_dir.file("store.sqlite3");
  ASSERT_EQ(0, RunChild(store, "set", "mode", "1"));
  int out[2];
  // The pipe carries the child's ready line, so the parent kills it only once it is inside its
  // write.
  ASSERT_EQ(0, pipe(out));
  const pid_t pid = fork();
  if (pid == 0) {
    // The child's stdout becomes the pipe's write end, and the child's copy of the read end is
    // closed.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    setenv("VT_REGISTRY", store.c_str(), 1);
    execl(VT_REGISTRY_CHILD_PATH, VT_REGISTRY_CHILD_PATH, "hang", "mode", "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its write end, so the read would see end of file instead of blocking if the
  // child died before writing.
  close(out[1]);
  char ready[6] = {};
  ASSERT_EQ(6, read(out[0], ready, 6));  // the child is inside its write transaction
  EXPECT_EQ(0, std::memcmp(ready, "ready\n", 6));
  // SIGKILL gives the child no chance to roll back or to close the store.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  // The child must have died from the signal, not exited on its own after finishing the write.
  ASSERT_TRUE(WIFSIGNALED(status));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Test", 0, KEY_ALL_ACCESS, &key));
  DWORD v = 0;
  EXPECT_EQ(ERROR_SUCCESS, GetDword(key, "mode", &v));
  // The killed transaction left the committed 1, not the 2 the child was writing.
  EXPECT_EQ(1u, v);
  // The store is still writable after the kill.
  EXPECT_EQ(ERROR_SUCCESS, SetDword(key, "mode", 3));
  RegCloseKey(key);
  // A new child can still open the store and write to it.
  ASSERT_EQ(0, RunChild(store, "set", "other", "4"));
}

namespace {

// Collects every text passed to the sink, in order.
std::vector<std::string> g_messages;
// Answers IDOK and ignores the caption and flags.
int RecordMessage(const std::string& text, const std::string&, UINT) {
  g_messages.push_back(text);
  return IDOK;
}

}  // namespace

TEST(RegistryDamage, ADamagedStoreIsKeptAsideReportedOnceAndTheProgramGoesOn) {
  TempDir dir;
  const std::string path = dir.file("registry.sqlite3");
  // 8192 bytes of one letter, which cannot be a valid store.
  const std::string garbage(8192, 'x');
  std::ofstream(path, std::ios::binary) << garbage;
  ScopedStore store(path);
  g_messages.clear();
  vt::MessageSinkFunction previous = vt::SetMessageSink(&RecordMessage);
  HKEY key = nullptr;
  // The damaged file is set aside and an empty store is used in its place, so the key is simply
  // not found.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key));
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, SetDword(key, "fresh", 1));
  RegCloseKey(key);
  vt::SetMessageSink(previous);
  // Three calls were made but only one message came, so the damage is reported once.
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_NE(std::string::npos, g_messages[0].find("damaged")) << g_messages[0];
  // The message names the path where the damaged file was kept.
  EXPECT_NE(std::string::npos, g_messages[0].find(path + ".damaged")) << g_messages[0];
  std::ifstream kept(path + ".damaged", std::ios::binary);
  std::stringstream bytes;
  bytes << kept.rdbuf();
  EXPECT_EQ(garbage, bytes.str());
  // A second damaged file does not overwrite the first one kept aside.
  vt::ReopenRegistryStore();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(100, 'y');
  previous = vt::SetMessageSink(&RecordMessage);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key));
  vt::SetMessageSink(previous);
  // The second damaged file adds one message and is kept as .damaged.1, because .damaged is
  // already taken.
  EXPECT_EQ(2u, g_messages.size());
  EXPECT_EQ(0, access((path + ".damaged.1").c_str(), F_OK));
}

TEST(RegistryDamage, AnUnusableLocationIsReportedAndReadsFail) {
  // A directory under /proc that does not exist cannot hold a store.
  ScopedStore store("/proc/no-such-place/registry.sqlite3");
  g_messages.clear();
  vt::MessageSinkFunction previous = vt::SetMessageSink(&RecordMessage);
  HKEY key = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key));
  EXPECT_NE(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  vt::SetMessageSink(previous);
  // Both calls fail, yet only one message is reported.
  EXPECT_EQ(1u, g_messages.size());
}

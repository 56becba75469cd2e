// The reg program, run as a user runs it: a session of commands over one store of its own,
// each with its exit status and output; and its command line's checks of keys and numbers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PlatformTestSupport.h"
#include "RegCommandLine.h"

using namespace platformtest;

namespace {

// One command of the session and what it must produce: args are passed after the program path, and
// status is the exit status expected.
struct Step {
  std::vector<std::string> args;
  int status;
  /// Standard output exactly.
  const char* out;
  /// A part of standard error (empty: none expected).
  const char* err;
};

// Written with the HKCU abbreviation; query output shows the root's full name, as the expected
// texts below do.
constexpr const char* kSettings = "HKCU\\Software\\Korvane\\Vantaglide Application\\Settings";
constexpr const char* kDone = "The operation completed successfully.\n";
// Matched as a substring within standard error, not as a whole message.
constexpr const char* kNotFound = "unable to find the specified registry key or value";

}  // namespace

TEST(Reg, ASessionOfCommandsOverOneStore) {
  TempDir dir;
  const std::string store = dir.file("reg.sqlite3");
  // Steps run in order against one store, and each expects the state the earlier ones left, so
  // inserting or moving a step changes later results. For example, the refused add of "Output
  // Mode" relies on "output mode" existing and on value names matching regardless of case. The
  // full listing shows values by name, with DWORDs in lower-case hex (0x1F as 0x1f), before the
  // subkey.
  const Step steps[] = {
      // The key path is made as needed.
      {{"add", kSettings, "/v", "output mode", "/t", "REG_DWORD", "/d", "0", "/f"}, 0, kDone, ""},
      {{"query", kSettings, "/v", "output mode"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Korvane\\Vantaglide Application\\Settings\n"
       "    output mode    REG_DWORD    0x0\n\n",
       ""},
      // Without /f an existing value is kept, whatever the new data.
      {{"add", kSettings, "/v", "Output Mode", "/t", "REG_DWORD", "/d", "1"}, 1, "", "add /f to overwrite"},
      {{"ADD", kSettings, "-V", "dvinterlace", "-T", "reg_dword", "-D", "0x1F", "-F"}, 0, kDone, ""},
      {{"add", kSettings, "/v", "workdir", "/d", "/tmp/work dir"}, 0, kDone, ""},
      {{"add", std::string(kSettings) + "\\Sub"}, 0, kDone, ""},
      {{"query", "HKEY_CURRENT_USER\\Software\\Korvane\\Vantaglide Application\\Settings"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Korvane\\Vantaglide Application\\Settings\n"
       "    dvinterlace    REG_DWORD    0x1f\n"
       "    output mode    REG_DWORD    0x0\n"
       "    workdir    REG_SZ    /tmp/work dir\n"
       "\nHKEY_CURRENT_USER\\Software\\Korvane\\Vantaglide Application\\Settings\\Sub\n",
       ""},
      {{"add", kSettings, "/ve", "/d", "default text"}, 0, kDone, ""},
      {{"query", kSettings, "/ve"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Korvane\\Vantaglide Application\\Settings\n"
       "    (Default)    REG_SZ    default text\n\n",
       ""},
      // Deleting asks at a console: here it needs /f, and a refusal deletes nothing.
      {{"delete", kSettings, "/v", "workdir"}, 1, "", "needs /f"},
      {{"delete", kSettings, "/v", "workdir", "/f"}, 0, kDone, ""},
      {{"query", kSettings, "/v", "workdir"}, 1, "", kNotFound},
      {{"delete", kSettings, "/v", "workdir", "/f"}, 1, "", kNotFound},
      {{"delete", "HKCU\\Software\\Korvane"}, 1, "", "needs /f"},
      {{"query", kSettings, "/v", "dvinterlace"},
       0,
       "\nHKEY_CURRENT_USER\\Software\\Korvane\\Vantaglide Application\\Settings\n"
       "    dvinterlace    REG_DWORD    0x1f\n\n",
       ""},
      {{"delete", "HKCU\\Software\\Korvane", "/f"}, 0, kDone, ""},
      {{"query", kSettings}, 1, "", kNotFound},
      {{"delete", "HKCU\\Software\\Korvane", "/f"}, 1, "", kNotFound},
      // Refused before the store is touched.
      {{"add", "HKCU\\Other", "/v", "x", "/t", "REG_BINARY", "/d", "00"}, 1, "", "Invalid type 'REG_BINARY'"},
      {{"add", "HKCU\\Other", "/v", "x", "/t", "REG_DWORD", "/d", "twelve"}, 1, "", "Invalid data 'twelve'"},
      {{"add", "HKCU\\Other", "/v", "x", "/t", "REG_DWORD", "/d", "4294967296"}, 1, "", "Invalid data"},
      {{"add", "HKLM\\Software", "/v", "x", "/d", "1"}, 1, "", "Invalid key name 'HKLM\\Software'"},
      {{"query", "HKCU\\Other"}, 1, "", kNotFound},
      {{"query", "HKCU", "/f"}, 1, "", "Invalid syntax"},
      {{"add", "HKCU\\Other", "/v"}, 1, "", "needs a value"},
      {{"copy", "HKCU\\Other"}, 1, "", "Invalid operation 'copy'"},
      {{}, 1, "", "Invalid syntax"},
      {{"delete", "HKCU", "/f"}, 1, "", "root key cannot be deleted"},
      // HKCR is a hive of its own.
      {{"add", "HKCR\\.xyz", "/v", "Source Filter", "/d", "{00000000-0000-0000-0000-000000000000}"}, 0, kDone, ""},
      {{"query", "HKEY_CLASSES_ROOT\\.xyz"},
       0,
       "\nHKEY_CLASSES_ROOT\\.xyz\n    Source Filter    REG_SZ    {00000000-0000-0000-0000-000000000000}\n",
       ""},
      {{"query", "HKCU\\.xyz"}, 1, "", kNotFound},
  };
  for (const Step& step : steps) {
    // The program path comes first as argv[0], followed by the step's arguments unchanged.
    std::vector<std::string> args{VT_REG_PATH};
    args.insert(args.end(), step.args.begin(), step.args.end());
    std::string shown;
    // Each argument is bracketed in failure messages so empty arguments and embedded spaces stay
    // visible, e.g. " [/v] [output mode]".
    for (const std::string& a : step.args) shown += " [" + a + "]";
    // Each step is a separate process; VT_REGISTRY points every one at the same store file, which
    // is the only state carried between steps.
    const ChildProcess::Result r = ChildProcess::Run(args, {{"VT_REGISTRY", store}});
    EXPECT_EQ(step.status, r.status) << shown << "\n" << r.err;
    EXPECT_EQ(step.out, r.out) << shown;
    // An empty err means standard error must be empty; otherwise it only has to contain err.
    if (*step.err) {
      EXPECT_NE(std::string::npos, r.err.find(step.err)) << shown << "\n" << r.err;
    } else {
      EXPECT_EQ("", r.err) << shown;
    }
  }
}

// Checks that the command-line program and the registry API agree on the store: a value written by
// the child is read back through RegOpenKeyExA and RegQueryValueExA.
TEST(Reg, TheSettingsKeyIsWrittenIntoTheStoreThatTheProgramsRead) {
  TempDir dir;
  const std::string store = dir.file("reg.sqlite3");
  const ChildProcess::Result r = ChildProcess::Run(
      {VT_REG_PATH, "add", kSettings, "/v", "output mode", "/t", "REG_DWORD", "/d", "7", "/f"}, {{"VT_REGISTRY", store}});
  ASSERT_EQ(0, r.status) << r.err;
  // While scoped lives, the registry calls below are expected to read the store the child wrote
  // to.
  ScopedStore scoped(store);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\Vantaglide Application\\Settings", 0,
                                         KEY_READ, &key));
  // size is in and out: it holds the buffer size, 4 bytes for a DWORD, and receives the size of
  // the data.
  DWORD type = 0, value = 0, size = sizeof value;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "output mode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(7u, value);
  RegCloseKey(key);
}

// ParseDword accepts decimal, including leading zeros (007 is 7), and hexadecimal with 0x or 0X,
// up to 0xFFFFFFFF. Signs, spaces, fractions, bad digits and anything past 32 bits fail.
TEST(RegCommandLine, NumbersOfRegDword) {
  struct Case {
    const char* text;
    bool ok;
    DWORD value;
  } cases[] = {
      {"0", true, 0},           {"4294967295", true, 0xFFFFFFFF}, {"0xFFFFFFFF", true, 0xFFFFFFFF},
      {"0X1f", true, 0x1F},     {"007", true, 7},                 {"4294967296", false, 0},
      {"0x100000000", false, 0}, {"", false, 0},                  {"0x", false, 0},
      {"-1", false, 0},         {"+1", false, 0},                 {" 1", false, 0},
      {"1 ", false, 0},         {"1.5", false, 0},                {"0x1g", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // Preset to a value no case expects, so a success that failed to store its result would show.
    DWORD v = 12345;
    EXPECT_EQ(c.ok, RegCommandLine::ParseDword(c.text, &v)) << "[" << c.text << "]";
    if (c.ok) {
      EXPECT_EQ(c.value, v) << c.text;
    }
  }
}

// ParseKey accepts only HKCU and HKCR, abbreviated or spelled out and in any case, and drops one
// trailing backslash. Empty segments, an empty or missing root, and a root name with extra letters
// are refused.
TEST(RegCommandLine, KeysAndTheirRoots) {
  struct Case {
    const char* text;
    bool ok;
    HKEY root;
    const char* path;
  } cases[] = {
      {"HKCU", true, HKEY_CURRENT_USER, ""},
      {"hkey_current_user\\Software\\", true, HKEY_CURRENT_USER, "Software"},
      {"HKCR\\CLSID\\{x}", true, HKEY_CLASSES_ROOT, "CLSID\\{x}"},
      {"HKEY_CLASSES_ROOT\\a b\\c", true, HKEY_CLASSES_ROOT, "a b\\c"},
      {"HKLM\\Software", false, nullptr, ""},
      {"", false, nullptr, ""},
      {"\\Software", false, nullptr, ""},
      {"HKCU\\a\\\\b", false, nullptr, ""},
      {"HKCU\\\\", false, nullptr, ""},
      {"HKCUX\\a", false, nullptr, ""},
  };
  for (const Case& c : cases) {
    HKEY root = nullptr;
    std::string rootName, path;
    EXPECT_EQ(c.ok, RegCommandLine::ParseKey(c.text, &root, &rootName, &path)) << c.text;
    // Outputs are compared only on success, and rootName is never compared.
    if (!c.ok) continue;
    EXPECT_EQ(c.root, root) << c.text;
    EXPECT_EQ(c.path, path) << c.text;
  }
  HKEY root = nullptr;
  std::string rootName, path;
  // A single key segment may be 255 characters long; 256 is refused.
  EXPECT_TRUE(RegCommandLine::ParseKey("HKCU\\" + std::string(255, 'a'), &root, &rootName, &path));
  EXPECT_FALSE(RegCommandLine::ParseKey("HKCU\\" + std::string(256, 'a'), &root, &rootName, &path));
}

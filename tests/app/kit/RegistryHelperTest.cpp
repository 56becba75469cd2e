// The registry helper: root and section keys, typed reads that leave the caller's value
// alone on any failure, and writes that never create keys.

#include <cstring>
#include <string>

#include "AppTestSupport.h"
#include "CRQRegistry.h"

namespace apptest {
namespace {

constexpr const char* kRoot = "Software\\Korvane\\Vantaglide Application";

TEST(RegistryHelper, RootAndSectionKeysAreCreatedAndWritesGoToTheCurrentOne) {
  FreshStore store;
  CRQRegistry registry;
  ASSERT_EQ(1, registry.SetRoot("Korvane", "Vantaglide Application", nullptr));
  EXPECT_EQ(kRoot, registry.CurrentKeyPath());
  // Before any section the values land in the root key itself.
  EXPECT_EQ(0, registry.WriteDword("early", 7));
  DWORD v = 0;
  EXPECT_TRUE(ReadDwordValue(kRoot, "early", &v));
  EXPECT_EQ(7u, v);
  registry.SetSection("Settings");
  EXPECT_EQ(std::string(kRoot) + "\\Settings", registry.CurrentKeyPath());
  EXPECT_EQ(0, registry.WriteString("workdir", "/tmp/out/"));
  char text[CRQRegistry::kMaxText] = {};
  ASSERT_EQ(S_OK, registry.ReadString("workdir", text));
  EXPECT_STREQ("/tmp/out/", text);
  // No section text keeps the previous current key.
  registry.SetSection(nullptr);
  EXPECT_EQ(std::string(kRoot) + "\\Settings", registry.CurrentKeyPath());
  EXPECT_EQ(S_OK, registry.ReadString("workdir", text));
}

TEST(RegistryHelper, FailedReadsLeaveTheCallersValue) {
  FreshStore store;
  CRQRegistry registry;
  registry.SetRoot("Korvane", "Vantaglide Application", nullptr);
  registry.SetSection("Settings");
  const std::string key = std::string(kRoot) + "\\Settings";
  WriteStringValue(key, "text", "12");
  WriteDwordValue(key, "number", 12);
  WriteStringValue(key, "long", std::string(259, 'x'));  // 260 bytes with the terminator
  WriteStringValue(key, "toolong", std::string(260, 'y'));
  WriteStringValue(key, "empty", "");

  DWORD number = 99;
  EXPECT_EQ(E_FAIL, registry.ReadDword("text", &number));     // a text read as a number
  EXPECT_EQ(E_FAIL, registry.ReadDword("missing", &number));  // no such value
  EXPECT_EQ(E_INVALIDARG, registry.ReadDword(nullptr, &number));
  EXPECT_EQ(E_INVALIDARG, registry.ReadDword("number", nullptr));
  EXPECT_EQ(99u, number);
  EXPECT_EQ(S_OK, registry.ReadDword("number", &number));
  EXPECT_EQ(12u, number);

  char text[CRQRegistry::kMaxText];
  std::strcpy(text, "kept");
  EXPECT_EQ(E_FAIL, registry.ReadString("number", text));  // a number read as text
  EXPECT_EQ(E_FAIL, registry.ReadString("toolong", text));
  EXPECT_STREQ("kept", text);
  EXPECT_EQ(S_OK, registry.ReadString("long", text));
  EXPECT_EQ(259u, std::strlen(text));
  EXPECT_EQ(S_OK, registry.ReadString("empty", text));
  EXPECT_STREQ("", text);
}

TEST(RegistryHelper, AWriteIntoADeletedSectionWritesNothingAndCreatesNothing) {
  FreshStore store;
  CRQRegistry registry;
  registry.SetRoot("Korvane", "Vantaglide Application", nullptr);
  registry.SetSection("Gone");
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Gone").c_str()));
  EXPECT_NE(0, registry.WriteDword("value", 1));
  EXPECT_NE(0, registry.WriteString("text", "x"));
  HKEY key = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Gone").c_str(), 0, KEY_READ, &key));
  DWORD v = 5;
  EXPECT_EQ(E_FAIL, registry.ReadDword("value", &v));
  EXPECT_EQ(5u, v);
}

TEST(RegistryHelper, WithoutAnApplicationNameTheModulesFileNameIsTheKey) {
  FreshStore store;
  CRQRegistry registry;
  HMODULE self = vt::ModuleOfAddress(reinterpret_cast<const void*>(&ReadDwordValue));
  ASSERT_EQ(1, registry.SetRoot("Korvane", nullptr, self));
  EXPECT_EQ("Software\\Korvane\\" + vt::ModuleFileName(self), registry.CurrentKeyPath());
  // Without either an empty key name results, which cannot be created: the path is kept
  // all the same, and reads then fail.
  EXPECT_EQ(0, registry.SetRoot("Korvane", nullptr, nullptr));
  EXPECT_EQ("Software\\Korvane\\", registry.CurrentKeyPath());
  DWORD v = 3;
  EXPECT_EQ(E_FAIL, registry.ReadDword("any", &v));
  EXPECT_EQ(3u, v);
}

}  // namespace
}  // namespace apptest

// Registration of filters: written in place, so registering again leaves the same store,
// what an earlier registration had and this one lacks goes, and several processes may
// register the same module into one store at once.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FilterSetup.h"
#include "PlatformTestSupport.h"

using namespace platformtest;

namespace {

/// Every key and value below root, one line each, in the store's name order.
void Walk(HKEY key, const std::string& path, std::vector<std::string>* lines) {
  lines->push_back(path);
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameSize = sizeof name, type = 0, size = 0;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::vector<BYTE> data(size);
    DWORD again = sizeof name;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValueA(key, i, name, &again, nullptr, &type, data.data(), &size));
    std::string line = path + " | " + std::string(name, nameSize) + " | " + std::to_string(type) + " |";
    for (BYTE b : data) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", b);
      line += hex;
    }
    lines->push_back(line);
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key, name, 0, KEY_READ, &child));
    Walk(child, path + "\\" + name, lines);
    RegCloseKey(child);
  }
}

/// The whole content of a store file.
std::vector<std::string> StoreContents(const std::string& store) {
  ScopedStore scoped(store);
  std::vector<std::string> lines;
  Walk(HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", &lines);
  Walk(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", &lines);
  return lines;
}

int Regsvr(const std::string& store) {
  const ChildProcess::Result r =
      ChildProcess::Run({VT_REGSVR_PATH, "-s", VT_TEST_FILTERS_PATH}, {{"VT_REGISTRY", store}});
  EXPECT_EQ("", r.err);
  return r.status;
}

constexpr CLSID kFilter = {0x5B0D4C2E, 0x0A11, 0x4C3B, {0x8E, 0x21, 0x44, 0x10, 0x2A, 0x7C, 0x00, 0x01}};
constexpr CLSID kCategory = {0x5B0D4C2E, 0x0A11, 0x4C3B, {0x8E, 0x21, 0x44, 0x10, 0x2A, 0x7C, 0x00, 0x02}};
const AMOVIESETUP_MEDIATYPE kTwoTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}, {&MEDIATYPE_Audio, &GUID_NULL}};
const AMOVIESETUP_PIN kOldPins[] = {{u"In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, kTwoTypes},
                                    {u"Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTwoTypes}};
const AMOVIESETUP_PIN kNewPins[] = {{u"In", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTwoTypes}};
const AMOVIESETUP_FILTER kOld = {&kFilter, u"Old name", MERIT_NORMAL, 2, kOldPins};
const AMOVIESETUP_FILTER kNew = {&kFilter, u"New name", MERIT_DO_NOT_USE, 1, kNewPins};

}  // namespace

TEST(FilterRegistration, RegisteringAgainLeavesTheSameStoreAsOnce) {
  TempDir dir;
  const std::string once = dir.file("once.sqlite3"), twice = dir.file("twice.sqlite3");
  ASSERT_EQ(0, Regsvr(once));
  ASSERT_EQ(0, Regsvr(twice));
  ASSERT_EQ(0, Regsvr(twice));
  const std::vector<std::string> expected = StoreContents(once);
  EXPECT_GT(expected.size(), 40u);  // the four filters with their pins and types
  EXPECT_EQ(expected, StoreContents(twice));
}

TEST(FilterRegistration, WhatAnEarlierRegistrationHadAndThisOneLacksGoes) {
  TempDir dir;
  const std::string fresh = dir.file("fresh.sqlite3"), updated = dir.file("updated.sqlite3");
  {
    ScopedStore scoped(fresh);
    ASSERT_EQ(S_OK, vt::RegisterFilter(kNew, kCategory));
  }
  {
    ScopedStore scoped(updated);
    ASSERT_EQ(S_OK, vt::RegisterFilter(kOld, kCategory));
    // A value and a key of nobody's registration below the filter's entry.
    const std::string instance = "CLSID\\" + vt::GuidToString(kCategory) + "\\Instance\\" + vt::GuidToString(kFilter);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, (instance + "\\Extra").c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, instance.c_str(), 0, KEY_ALL_ACCESS, &key));
    const DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Stale", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
    RegCloseKey(key);
    ASSERT_EQ(S_OK, vt::RegisterFilter(kNew, kCategory));
    const std::vector<vt::RegisteredFilter> filters = vt::ReadRegisteredFilters(kCategory);
    ASSERT_EQ(1u, filters.size());
    EXPECT_EQ(u"New name", filters[0].name);
    ASSERT_EQ(1u, filters[0].pins.size());
    EXPECT_TRUE(filters[0].pins[0].rendered);
    EXPECT_EQ(1u, filters[0].pins[0].types.size());
  }
  EXPECT_EQ(StoreContents(fresh), StoreContents(updated));
}

// Registration used to delete the filter's entry and write it again, so a process whose open
// key another one had just deleted failed with ERROR_KEY_DELETED now and then.
TEST(FilterRegistration, ProcessesRegisteringTheSameModuleAtOnceAllSucceed) {
  constexpr int kProcesses = 8;
  constexpr int kRounds = 4;
  TempDir dir;
  const std::string reference = dir.file("reference.sqlite3"), shared = dir.file("shared.sqlite3");
  ASSERT_EQ(0, Regsvr(reference));
  const std::vector<std::string> expected = StoreContents(reference);
  // The first round also creates the store.
  for (int round = 0; round < kRounds; ++round) {
    std::vector<ChildProcess> children(kProcesses);
    for (ChildProcess& c : children)
      ASSERT_TRUE(c.Start({VT_REGSVR_PATH, "-s", VT_TEST_FILTERS_PATH}, {{"VT_REGISTRY", shared}}));
    for (int i = 0; i < kProcesses; ++i) {
      const ChildProcess::Result r = children[i].Wait();
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(0, r.status) << "round " << round << ", process " << i << ": " << r.err;
    }
    EXPECT_EQ(expected, StoreContents(shared)) << "round " << round;
  }
}

// The module: registration with regsvr, creation by class identifier, what it exports, its
// interfaces answered by one object, and the version texts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "FilterSetup.h"
#include "FilterTestSupport.h"
#include "ModuleResources.h"
#include "Registry.h"
#include "StubFilter.h"

using namespace filtertest;

namespace {

// Tests the built filter module against a registry store private to each test. regsvr registers
// and unregisters the module, and COM creates the filter and its property pages by class
// identifier. The tests also check that nm finds only the four COM entry points among its dynamic
// exports, read back the version resource and the II_BV_Version texts, and check that every
// interface comes from one COM identity. The Module fixture gives each test a temporary folder, a
// store inside it and a COM scope, so one test's registrations never reach the next. In kClasses
// the filter comes first and its property pages follow.
const CLSID kClasses[] = {CLSID_Belvantis,
                          CLSID_BelvantisModesPage,
                          CLSID_BelvantisMotionPage,
                          CLSID_BelvantisSmoothingPage,
                          CLSID_BelvantisResultsPage,
                          CLSID_BelvantisVersionPage};

/// A registry store of the test's own, empty.
class Module : public testing::Test {
protected:
  // Declared before m_store because the store's file lives in this folder; members are destroyed
  // in reverse, so the COM scope ends first and the folder goes last.
  platformtest::TempDir m_dir;
  platformtest::ScopedStore m_store{m_dir.file("registry.sqlite3")};
  platformtest::ComScope m_com;
};

// Runs regsvr with -s and all output discarded, and returns the raw status from std::system, so 0
// means the command ran and exited with 0.
int Regsvr(const std::string& arguments) {
  return std::system((std::string(VT_REGSVR_PATH) + " -s " + arguments + " >/dev/null 2>&1").c_str());
}

// Everything before the last slash, so "/a/b/Belvantis.ax" gives "/a/b"; with no slash
// find_last_of yields npos and the whole path comes back.
std::string Folder(const std::string& path) {
  return path.substr(0, path.find_last_of('/'));
}

// The ThreadingModel value under the class's InprocServer32 key, or "" when the key cannot be
// opened.
std::string ThreadingModel(REFCLSID clsid) {
  HKEY key = nullptr;
  const std::string path = "CLSID\\" + vt::GuidToString(clsid) + "\\InprocServer32";
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char text[32] = {};
  // One byte is held back from the zeroed buffer so the text stays terminated; if the query fails
  // the buffer stays empty and "" is returned.
  DWORD type = 0, size = sizeof text - 1;
  RegQueryValueExA(key, "ThreadingModel", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return text;
}

/// "Sept 03, 2002" for the local date of the file's last write.
std::string DateOf(const std::string& path) {
  // Indexed by tm_mon (0 to 11); the ninth entry has four letters, unlike the others.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
  struct stat st;
  // "?" can never equal a formatted date, so a missing file makes the comparison fail.
  if (stat(path.c_str(), &st) != 0) return "?";
  std::tm local{};
  const time_t t = st.st_mtime;
  localtime_r(&t, &local);
  char text[32];
  // %02d pads the day to two digits and %04d prints the year, which tm_year counts from 1900.
  std::snprintf(text, sizeof text, "%s %02d, %04d", kMonths[local.tm_mon], local.tm_mday,
                local.tm_year + 1900);
  return text;
}

// Takes a pointer to a member of II_BV_Version, so one helper serves all four two-string getters;
// both outputs are pre-filled so the test also covers the method freeing them.
std::pair<std::string, std::string> Texts(HRESULT (II_BV_Version::*method)(BSTR*, BSTR*), II_BV_Version* v) {
  // Whatever is passed in is freed by the method.
  BSTR a = SysAllocString(u"old"), b = SysAllocString(u"old too");
  EXPECT_EQ(S_OK, (v->*method)(&a, &b));
  return {TakeText(a), TakeText(b)};
}

}  // namespace

TEST_F(Module, RegisterCreateAndUnregister) {
  ComPtr<IBaseFilter> none;
  // The store is new, so the class is not yet known and creation must fail with
  // REGDB_E_CLASSNOTREG.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_Belvantis, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IBaseFilter, none.putVoid()));
  ASSERT_EQ(0, Regsvr(BELVANTIS_PATH));
  for (const CLSID& clsid : kClasses) {
    EXPECT_EQ(BELVANTIS_PATH, vt::RegisteredModulePath(clsid)) << vt::GuidToString(clsid);
    // Every class, the pages included, must point at the module file and be registered with the
    // "Both" threading model.
    EXPECT_EQ("Both", ThreadingModel(clsid));
  }
  bool found = false;
  for (const vt::RegisteredFilter& f : vt::ReadRegisteredFilters(CLSID_LegacyAmFilterCategory)) {
    if (f.clsid != CLSID_Belvantis) continue;
    found = true;
    EXPECT_EQ(u"Korvane Belvantis", f.name);
    EXPECT_EQ(0x200000u, f.merit);
    // Exactly two pins, one input and one output, each with a single media type.
    ASSERT_EQ(2u, f.pins.size());
    for (const vt::RegisteredPin& pin : f.pins) {
      // Only the pin named Output may be flagged as an output, so the input pin must not be.
      EXPECT_EQ(pin.name == u"Output", pin.output);
      EXPECT_TRUE(pin.name == u"Input" || pin.name == u"Output");
      EXPECT_FALSE(pin.rendered || pin.zero || pin.many);
      ASSERT_EQ(1u, pin.types.size());
      EXPECT_EQ(MEDIATYPE_Video, pin.types[0].first);
      // Major type video with a GUID_NULL subtype.
      EXPECT_EQ(GUID_NULL, pin.types[0].second);
    }
  }
  // Without this the loop would pass unnoticed if the filter were missing from the category.
  EXPECT_TRUE(found);

  Filter f = Filter::Create();
  ASSERT_TRUE(f.base);
  EXPECT_EQ(kNotConnected, f.State());
  // Each page is an object of its own class (its window needs the window layer, whose tests
  // show it).
  for (size_t i = 1; i < sizeof kClasses / sizeof kClasses[0]; ++i) {
    ComPtr<IUnknown> page;
    EXPECT_EQ(S_OK, CoCreateInstance(kClasses[i], nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, page.putVoid()));
    EXPECT_TRUE(page);
  }

  // After unregistering, no class keeps a module path, the category no longer lists the filter,
  // and creation fails again.
  ASSERT_EQ(0, Regsvr(std::string("-u ") + BELVANTIS_PATH));
  for (const CLSID& clsid : kClasses) EXPECT_EQ("", vt::RegisteredModulePath(clsid));
  for (const vt::RegisteredFilter& r : vt::ReadRegisteredFilters(CLSID_LegacyAmFilterCategory))
    EXPECT_NE(CLSID_Belvantis, r.clsid);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_Belvantis, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IBaseFilter, none.putVoid()));
}

TEST_F(Module, ExportsOnlyItsFourEntryPoints) {
  // nm prints one dynamic symbol defined by the module per line, ending in the symbol name; its
  // error output is discarded.
  FILE* nm = popen((std::string("nm -D --defined-only ") + BELVANTIS_PATH + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(nullptr, nm);
  std::set<std::string> names;
  char line[1024];
  while (std::fgets(line, sizeof line, nm)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // The text after the last space is the symbol name; the set drops duplicates.
    names.insert(s.substr(s.find_last_of(' ') + 1));
  }
  // pclose returns nm's exit status, so a missing or failing nm fails here rather than leaving an
  // empty set.
  ASSERT_EQ(0, pclose(nm)) << "nm failed";
  // Exact set equality, so any extra exported symbol fails the test.
  EXPECT_EQ((std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                   "DllUnregisterServer"}),
            names);
}

TEST_F(Module, VersionBlockAndVersionTexts) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(BELVANTIS_PATH, &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(BELVANTIS_PATH, handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // The root path "\\" yields the fixed VS_FIXEDFILEINFO block.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(0x00020002u, fixed->dwFileVersionMS);
  EXPECT_EQ(0x00000002u, fixed->dwFileVersionLS);
  EXPECT_EQ(0x00020002u, fixed->dwProductVersionMS);
  const std::pair<const char*, const char*> values[] = {{"FileVersion", "2, 2, 0, 2"},
                                                        {"ProductVersion", "2, 2, 0, 2"},
                                                        {"FileDescription", "Belvantis Filter"},
                                                        {"InternalName", "Belvantis.ax"},
                                                        {"OriginalFilename", "Belvantis.ax"},
                                                        {"ProductName", "Belvantis Transform Filter"},
                                                        {"ActiveMovie", "Filter dll"},
                                                        {"OLESelfRegister", "AM20"},
                                                        {"Comments", ""},
                                                        {"PrivateBuild", ""},
                                                        {"SpecialBuild", ""},
                                                        {"CompanyName", "Korvane"}};
  for (const auto& v : values) {
    // Every string is looked up in the 040904E4 string table.
    const std::string name = std::string("\\StringFileInfo\\040904E4\\") + v.first;
    value = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), name.c_str(), &value, &length)) << v.first;
    // Values expected to be empty must still exist, because the ASSERT above requires
    // VerQueryValueA to find each name.
    EXPECT_EQ(v.second, std::string(static_cast<const char*>(value))) << v.first;
  }

  // Registered first, since the filter is created here by class identifier.
  ASSERT_EQ(0, Regsvr(BELVANTIS_PATH));
  Filter f = Filter::Create();
  II_BV_Version* v = f.version.get();
  // The module path comes as two texts: the folder without its trailing slash, and the file name.
  EXPECT_EQ(std::make_pair(Folder(BELVANTIS_PATH), std::string("Belvantis.ax")),
            Texts(&II_BV_Version::GetModulePath, v));
  // The filter version text is paired with the module file's last-write date, formatted by DateOf.
  EXPECT_EQ(std::make_pair(std::string("2, 2, 0, 2"), DateOf(BELVANTIS_PATH)),
            Texts(&II_BV_Version::GetFilterVersion, v));
  // The engine and media support texts are fixed and do not depend on the module file.
  EXPECT_EQ(std::make_pair(std::string("4.2 , Build 5 "), std::string("Jul 17 2001 15:47:01")),
            Texts(&II_BV_Version::GetEngineVersion, v));
  EXPECT_EQ(std::make_pair(std::string("4.2 , Build 5 "), std::string("Jul 12 2001 14:36:03")),
            Texts(&II_BV_Version::GetMediaSupportVersion, v));
}

TEST_F(Module, LongPathsAndMissingFilesAndNoVersionBlock) {
  // A module deeper than any fixed path buffer, whose file is gone once it is loaded.
  std::string folder = m_dir.path();
  // Nests folders until the path is at least 400 characters long; each mkdir must create a new
  // folder.
  while (folder.size() < 400) {
    folder += "/a-folder-with-a-rather-long-name";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  }
  const std::string copy = folder + "/Belvantis.ax";
  ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
  {
    std::ifstream in(BELVANTIS_PATH, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  // Registering the copy points the filter's class at the long path, as the next line checks.
  ASSERT_EQ(S_OK, platformtest::CallModuleEntry(copy, "DllRegisterServer"));
  EXPECT_EQ(copy, vt::RegisteredModulePath(CLSID_Belvantis));
  Filter f = Filter::Create();
  ASSERT_TRUE(f.base);
  // The whole long folder comes back intact, not cut to a fixed buffer.
  EXPECT_EQ(std::make_pair(folder, std::string("Belvantis.ax")),
            Texts(&II_BV_Version::GetModulePath, f.version.get()));
  ASSERT_EQ(0, std::remove(copy.c_str()));
  // Once the file is removed, the version text remains but the date text is empty.
  EXPECT_EQ(std::make_pair(std::string("2, 2, 0, 2"), std::string("")),
            Texts(&II_BV_Version::GetFilterVersion, f.version.get()));

  // The filter class linked into this test program: no version block, the default version.
  FilterGraph g;
  // The stub filter is linked into the test program, which has no version block, so the version
  // falls back to the default and the file name is the test program's own.
  g.Create(CStubFilter::Make(EngineFailure::AtCreation));
  EXPECT_EQ("2, 2, 0, 2", Texts(&II_BV_Version::GetFilterVersion, g.filter.version.get()).first);
  EXPECT_EQ("filter_tests", Texts(&II_BV_Version::GetModulePath, g.filter.version.get()).second);
}

TEST_F(Module, InterfacesAreAnsweredByOneObject) {
  ASSERT_EQ(0, Regsvr(BELVANTIS_PATH));
  Filter f = Filter::Create();
  ComPtr<IUnknown> identity, again;
  // By the COM identity rule, IUnknown must yield the same pointer whichever interface it is asked
  // from.
  ASSERT_EQ(S_OK, f.base->QueryInterface(IID_IUnknown, identity.putVoid()));
  ASSERT_EQ(S_OK, f.params->QueryInterface(IID_IUnknown, again.putVoid()));
  EXPECT_EQ(identity.get(), again.get());
  ComPtr<II_BV_Params> params;
  // Each cross query must return the very pointer Filter already holds, not a second object.
  ASSERT_EQ(S_OK, f.processing->QueryInterface(IID_II_BV_Params, params.putVoid()));
  EXPECT_EQ(f.params.get(), params.get());
  ComPtr<II_BV_Version> version;
  ASSERT_EQ(S_OK, f.persist->QueryInterface(IID_II_BV_Version, version.putVoid()));
  EXPECT_EQ(f.version.get(), version.get());
  const IID others[] = {IID_IPersist, IID_IMediaFilter, IID_IBaseFilter, IID_ISpecifyPropertyPages};
  for (const IID& iid : others) {
    ComPtr<IUnknown> p;
    // Every other interface must also be reachable from the version interface.
    EXPECT_EQ(S_OK, f.version->QueryInterface(iid, p.putVoid())) << vt::GuidToString(iid);
  }
  ComPtr<IUnknown> none;
  EXPECT_EQ(E_NOINTERFACE, f.base->QueryInterface(IID_IStream, none.putVoid()));
  // A failed query must leave the output null.
  EXPECT_FALSE(none);
  // A null output pointer gives E_POINTER instead of a write through null.
  EXPECT_EQ(E_POINTER, f.base->QueryInterface(IID_II_BV_Params, nullptr));
  CLSID clsid{};
  ASSERT_EQ(S_OK, f.base->GetClassID(&clsid));
  EXPECT_EQ(CLSID_Belvantis, clsid);
}

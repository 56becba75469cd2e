// The system filters' tests run in a registry store of their own with the test filter
// module registered (its pass-through stands in for the stabilization filter where the
// filter module is not built) but its sink and converter kept out of intelligent connect,
// so that graphs pick the system filters as the application's graphs do.

#include <gtest/gtest.h>

#include "FilterSetup.h"
#include "PlatformTestSupport.h"

namespace {

class MediaFilterEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    m_dir = std::make_unique<platformtest::TempDir>();
    setenv("VT_REGISTRY", m_dir->file("registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
    vt::UnregisterFilter(CLSID_TestSink, CLSID_LegacyAmFilterCategory);
    vt::UnregisterFilter(CLSID_TestConverter, CLSID_LegacyAmFilterCategory);
#ifdef VT_BELVANTIS_PATH
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_BELVANTIS_PATH, "DllRegisterServer"));
#endif
  }
  void TearDown() override {
    vt::ReopenRegistryStore();
    m_dir.reset();
  }

 private:
  std::unique_ptr<platformtest::TempDir> m_dir;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new MediaFilterEnvironment);
  return RUN_ALL_TESTS();
}

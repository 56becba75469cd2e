// Every test process gets a registry store of its own (tests run in parallel processes)
// with the test filter module registered in it.

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"

namespace {

class PlatformEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    m_dir = std::make_unique<platformtest::TempDir>();
    setenv("VT_REGISTRY", m_dir->file("registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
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
  testing::AddGlobalTestEnvironment(new PlatformEnvironment);
  return RUN_ALL_TESTS();
}

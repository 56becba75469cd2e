// Every test process gets a registry store of its own (tests run in parallel processes)
// with the test filters and the stabilization filter module registered in it.

#include <gtest/gtest.h>

#include "FilterTestSupport.h"

namespace {

class FilterEnvironment : public testing::Environment {
public:
  void SetUp() override {
    m_dir = std::make_unique<platformtest::TempDir>();
    setenv("VT_REGISTRY", m_dir->file("registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(BELVANTIS_PATH, "DllRegisterServer"));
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
  testing::AddGlobalTestEnvironment(new FilterEnvironment);
  return RUN_ALL_TESTS();
}

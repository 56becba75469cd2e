// The application's tests run in a registry store of their own with the filter module
// registered, as an installation leaves it.

#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace {

class AppEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    m_dir = std::make_unique<platformtest::TempDir>();
    setenv("VT_REGISTRY", m_dir->file("registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
    ASSERT_EQ(S_OK, apptest::RegisterFilterModule());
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
  testing::AddGlobalTestEnvironment(new AppEnvironment);
  return RUN_ALL_TESTS();
}

// Every test process gets a registry store of its own with the test filter module
// registered in it.

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new platformtest::StoreEnvironment([] {
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
  }));
  return RUN_ALL_TESTS();
}

// Every test process gets a registry store of its own with the test filters and the
// stabilization filter module registered in it.

#include <gtest/gtest.h>

#include "FilterTestSupport.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new platformtest::StoreEnvironment([] {
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(BELVANTIS_PATH, "DllRegisterServer"));
  }));
  return RUN_ALL_TESTS();
}

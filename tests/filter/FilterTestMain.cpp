// Every test process gets a registry store of its own with the test filters and the
// stabilization filter module registered in it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "FilterTestSupport.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The filter's own tests watch each frame leave as Receive returns, through its one output
  // buffer: the direct road. The queued road has tests of its own that turn queues back on.
  setenv("VT_OUTPUT_QUEUES", "0", 1);
  testing::AddGlobalTestEnvironment(new platformtest::StoreEnvironment([] {
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(BELVANTIS_PATH, "DllRegisterServer"));
  }));
  return RUN_ALL_TESTS();
}

// The system filters' tests run in a registry store of their own with the test filter
// module registered (its pass-through stands in for the stabilization filter) but its sink
// and converter kept out of intelligent connect, so that graphs pick the system filters.

#include <gtest/gtest.h>

#include "FilterSetup.h"
#include "PlatformTestSupport.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new platformtest::StoreEnvironment([] {
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
    vt::UnregisterFilter(CLSID_TestSink, CLSID_LegacyAmFilterCategory);
    vt::UnregisterFilter(CLSID_TestConverter, CLSID_LegacyAmFilterCategory);
  }));
  return RUN_ALL_TESTS();
}

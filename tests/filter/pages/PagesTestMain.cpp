// The property pages' tests run without a display, at 96 dpi, on Qt's offscreen platform,
// with a registry store of their own in which the test filters and the stabilization filter
// module are registered.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "FilterTestSupport.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_FONT_DPI", "96", 1);
  // Frames leave the filter as Receive returns: the Modes page reads counts that follow.
  setenv("VT_OUTPUT_QUEUES", "0", 1);
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new platformtest::StoreEnvironment([] {
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(VT_TEST_FILTERS_PATH, "DllRegisterServer"));
    ASSERT_EQ(S_OK, platformtest::CallModuleEntry(BELVANTIS_PATH, "DllRegisterServer"));
  }));
  return RUN_ALL_TESTS();
}

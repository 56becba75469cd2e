// The application's tests run in a registry store of their own with the filter module
// registered, as an installation leaves it.

#include <gtest/gtest.h>

#include "AppTestSupport.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new platformtest::StoreEnvironment([] {
    ASSERT_EQ(S_OK, apptest::RegisterFilterModule());
  }));
  return RUN_ALL_TESTS();
}

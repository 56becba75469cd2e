// What the layer tells of the display and of itself: the screen's mode, and the version it
// answers in the place of the common controls.

#include <gtest/gtest.h>

#include "DisplaySettings.h"
#include "Module.h"
#include "UiVersion.h"

namespace {

TEST(DisplaySettings, TheCurrentModeIsTheScreensDepthAndSize) {
  DEVMODEA mode;
  ASSERT_TRUE(EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_GE(mode.dmBitsPerPel, 16u);
  EXPECT_GT(mode.dmPelsWidth, 0u);
  EXPECT_GT(mode.dmPelsHeight, 0u);
  EXPECT_NE(0u, mode.dmFields & DM_BITSPERPEL);
  // Only the current mode of the one screen is known.
  EXPECT_FALSE(EnumDisplaySettings(nullptr, 0, &mode));
  EXPECT_FALSE(EnumDisplaySettings("\\\\.\\DISPLAY2", ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_FALSE(EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, nullptr));
}

TEST(DisplaySettings, TheLayerAnswersItsVersionThroughItsLibrary) {
  HMODULE layer = LoadLibraryA(vtui::LayerModulePath().c_str());
  ASSERT_NE(nullptr, layer) << vtui::LayerModulePath();
  auto get = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(layer, "DllGetVersion"));
  ASSERT_NE(nullptr, get);
  DLLVERSIONINFO info{};
  info.cbSize = sizeof info;
  ASSERT_EQ(S_OK, get(&info));
  EXPECT_EQ(vtui::kCommonControlsMajor, info.dwMajorVersion);
  EXPECT_EQ(vtui::kCommonControlsMinor, info.dwMinorVersion);
  // A record too small for the answer is refused untouched.
  DLLVERSIONINFO small{};
  small.cbSize = 8;
  EXPECT_EQ(E_INVALIDARG, get(&small));
  EXPECT_EQ(0u, small.dwMajorVersion);
  EXPECT_EQ(E_INVALIDARG, get(nullptr));
  FreeLibrary(layer);
}

}  // namespace

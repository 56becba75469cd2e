// The playback tests run on Qt's offscreen platform (one test more under xvfb-run), in a
// registry store of their own, with the window layer's renderers in place and without
// sound (the path of a machine without a sound device, as here and in CI).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "PlatformTestSupport.h"
#include "PlaybackRenderers.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_FONT_DPI", "96", 1);
  setenv("VT_AUDIO_OUTPUT", "none", 1);
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  vtui::RegisterVideoRenderers();
  // The window thread is the players' thread: the object model is set up once on it.
  CoInitialize(nullptr);
  testing::AddGlobalTestEnvironment(new platformtest::StoreEnvironment([] {}));
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}

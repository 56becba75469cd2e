// The window kit's window tests run without a display, at 96 dpi, on Qt's offscreen platform.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "Com.h"
#include "KitTestLoop.h"
#include "PlaybackRenderers.h"

void kittest::DeliverPosted() {
  for (int pass = 0; pass < 5; ++pass) QApplication::processEvents(QEventLoop::AllEvents);
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The layer's metrics assume 96 dpi; the offscreen platform's screen gives it.
  setenv("QT_FONT_DPI", "96", 1);
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  // The players build their graphs through the object model, with the renderers of a program
  // with a window.
  CoInitialize(nullptr);
  vtui::RegisterVideoRenderers();
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}

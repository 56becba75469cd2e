#pragma once
// Helpers of the window layer's tests: waiting for the toolkit's events with generous limits.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace uitest {

/// Runs the event loop until done() holds; false when it did not within limitMs (a limit far
/// above what a loaded machine needs: the tests measure no time).
/// The loop waits for events as the program's loop does, so idle processing runs; a ticking
/// timer wakes it to look at done() again.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  QTimer tick;
  tick.start(10);
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

/// Runs the event loop for a while, for checks that something does not happen.
inline void Pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace uitest

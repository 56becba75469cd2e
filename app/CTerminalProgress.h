#pragma once
// The progress of a run without a window: one line on standard error with the percentage,
// the frame and the time elapsed, rewritten in place on a terminal and written line by
// line (at each new whole percent, or each new total) otherwise.

#include <chrono>
#include <cstdio>
#include <string>

#include "ProcessMessages.h"

class CTerminalProgress : public CProcessObserver {
 public:
  /// frames: the source's frames as its duration and frame rate count them (0 when unknown).
  CTerminalProgress(std::FILE* out, bool inPlace, long long frames);
  /// Takes WM_PROCESS_PROGRESS with the frames delivered so far in lparam, and WM_PROCESS_DONE.
  void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  /// The frames of a duration at a frame time, rounded (both in 100 ns units); 0 when either
  /// is unknown.
  static long long FramesOf(long long duration, long long frameTime);
  /// The total to show: the estimate, grown to what was delivered; at the run's end
  /// (ended) what was delivered. 0 when no estimate is known and the run goes on.
  static long long TotalFrames(long long estimate, long long delivered, bool ended);
  /// The line for a progress in hundredths of a percent, done of total frames, after that
  /// many seconds; without a total, the frame counter alone (and the percentage once it
  /// moves).
  static std::string Line(int hundredths, long long done, long long total, double seconds);

 private:
  std::FILE* m_Out;
  bool m_InPlace;
  long long m_Frames;
  long long m_Delivered = 0;
  int m_LastPercent = -1;
  long long m_LastTotal = -1;
  long long m_LastDone = -1;
  bool m_LineOpen = false;
  std::chrono::steady_clock::time_point m_Start;
};

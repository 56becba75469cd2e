#pragma once
// The progress of a run without a window: one line on standard error with the percentage,
// the frame and the time elapsed, rewritten in place on a terminal and written line by
// line (at each new whole percent) otherwise.

#include <chrono>
#include <cstdio>
#include <string>

#include "ProcessMessages.h"

class CTerminalProgress : public CProcessObserver {
 public:
  /// frames: the number of frames of the source (0 when unknown).
  CTerminalProgress(std::FILE* out, bool inPlace, long long frames);
  void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  /// The line for a progress in hundredths of a percent after that many seconds.
  static std::string Line(int hundredths, long long frames, double seconds);

 private:
  std::FILE* m_Out;
  bool m_InPlace;
  long long m_Frames;
  int m_LastPercent = -1;
  bool m_LineOpen = false;
  std::chrono::steady_clock::time_point m_Start;
};

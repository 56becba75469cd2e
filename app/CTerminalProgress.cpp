/*
 * Turns the run's progress messages into text lines on a stream. PostMessage takes each
 * WM_PROCESS_PROGRESS and keeps the highest frame count delivered so far. It picks the total to
 * show with TotalFrames and formats the line with Line. In place, it rewrites one line with a
 * carriage return and an erase-to-end sequence. Otherwise it prints a new line only when the whole
 * percent, the total or (without a total) the counter changed. WM_PROCESS_DONE closes an open
 * in-place line, and the m_Last* fields remember what was last shown for the change test and the
 * final-zero filter.
 */
#include "CTerminalProgress.h"

#include <algorithm>

CTerminalProgress::CTerminalProgress(std::FILE* out, bool inPlace, long long frames)
    : m_Out(out), m_InPlace(inPlace), m_Frames(frames > 0 ? frames : 0), m_Start(std::chrono::steady_clock::now()) {}

// Rounds half up. A duration of 1,000,000 at a frame time of 400,000 gives 2 whole frames with
// 200,000 left over. That reaches (400,000 + 1) / 2 = 200,000, so the result is 3. Non-positive
// inputs return 0 before any division.
long long CTerminalProgress::FramesOf(long long duration, long long frameTime) {
  if (duration <= 0 || frameTime <= 0) return 0;
  return duration / frameTime + (duration % frameTime >= (frameTime + 1) / 2 ? 1 : 0);
}

long long CTerminalProgress::TotalFrames(long long estimate, long long delivered, bool ended) {
  if (delivered < 0) delivered = 0;
  // A header may count a frame more or less than the stream holds: at the end the frames
  // that came are the count.
  if (ended && delivered > 0) return delivered;
  if (estimate <= 0) return 0;
  // While the run goes on, the total is never shown below what already came: an estimate of 100
  // with 105 delivered shows 105.
  return std::max(estimate, delivered);
}

// hundredths is in hundredths of a percent, so 4567 prints as 45.67 %. Clamping keeps the line at
// 100 % or below and done at or below total. Elapsed time is truncated to whole seconds and shown
// as minutes:seconds, so 125.9 s gives 2:05.
std::string CTerminalProgress::Line(int hundredths, long long done, long long total, double seconds) {
  if (hundredths < 0) hundredths = 0;
  if (hundredths > 10000) hundredths = 10000;
  if (done < 0) done = 0;
  if (total > 0 && done > total) done = total;
  const long elapsed = seconds > 0 ? static_cast<long>(seconds) : 0;
  char text[160];
  if (total > 0) {
    std::snprintf(text, sizeof text, "%3d.%02d %%  frame %lld of %lld  %ld:%02ld elapsed", hundredths / 100,
                  hundredths % 100, done, total, elapsed / 60, elapsed % 60);
  } else if (hundredths > 0) {
    std::snprintf(text, sizeof text, "%3d.%02d %%  frame %lld  %ld:%02ld elapsed", hundredths / 100,
                  hundredths % 100, done, elapsed / 60, elapsed % 60);
  } else {
    std::snprintf(text, sizeof text, "frame %lld  %ld:%02ld elapsed", done, elapsed / 60, elapsed % 60);
  }
  return text;
}

void CTerminalProgress::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PROCESS_DONE) {
    // An in-place line has no newline of its own; ending it here keeps later output off that line.
    if (m_LineOpen) std::fputc('\n', m_Out);
    m_LineOpen = false;
    std::fflush(m_Out);
    return;
  }
  if (message != WM_PROCESS_PROGRESS) return;
  // WPARAM is unsigned, so only the upper bound needs a clamp.
  const int hundredths = static_cast<int>(wparam > 10000 ? 10000 : wparam);
  const long long delivered = lparam > 0 ? static_cast<long long>(lparam) : 0;
  // The run posts 0 once more when the graph has stopped: that is no progress to show.
  if (hundredths == 0 && delivered == 0 && (m_LastPercent > 0 || m_Delivered > 0)) return;
  // The shown counter only grows, so a later, smaller lparam does not move it back.
  m_Delivered = std::max(m_Delivered, delivered);
  // Reaching 10000 hundredths counts as the end, and the total then becomes the frames delivered.
  const long long total = TotalFrames(m_Frames, m_Delivered, hundredths >= 10000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
  const std::string line = Line(hundredths, m_Delivered, total, seconds);
  if (m_InPlace) {
    std::fprintf(m_Out, "\r%s\033[K", line.c_str());
    m_LineOpen = true;
  } else {
    // Without a total the counter is what moves.
    const bool moved = hundredths / 100 != m_LastPercent || total != m_LastTotal ||
                       (total == 0 && m_Delivered != m_LastDone);
    if (!moved) return;
    std::fprintf(m_Out, "%s\n", line.c_str());
  }
  // Recorded only after a line was actually written, so a skipped line leaves the comparison
  // against the last printed one.
  m_LastPercent = hundredths / 100;
  m_LastTotal = total;
  m_LastDone = m_Delivered;
  std::fflush(m_Out);
}

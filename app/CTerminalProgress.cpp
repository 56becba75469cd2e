#include "CTerminalProgress.h"

CTerminalProgress::CTerminalProgress(std::FILE* out, bool inPlace, long long frames)
    : m_Out(out), m_InPlace(inPlace), m_Frames(frames), m_Start(std::chrono::steady_clock::now()) {}

std::string CTerminalProgress::Line(int hundredths, long long frames, double seconds) {
  if (hundredths < 0) hundredths = 0;
  if (hundredths > 10000) hundredths = 10000;
  const long total = seconds > 0 ? static_cast<long>(seconds) : 0;
  char text[160];
  if (frames > 0) {
    const long long done = (frames * hundredths + 5000) / 10000;
    std::snprintf(text, sizeof text, "%3d.%02d %%  frame %lld of %lld  %ld:%02ld elapsed", hundredths / 100,
                  hundredths % 100, done, frames, total / 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%3d.%02d %%  %ld:%02ld elapsed", hundredths / 100, hundredths % 100,
                  total / 60, total % 60);
  }
  return text;
}

void CTerminalProgress::PostMessage(UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (message == WM_PROCESS_DONE) {
    if (m_LineOpen) std::fputc('\n', m_Out);
    m_LineOpen = false;
    std::fflush(m_Out);
    return;
  }
  if (message != WM_PROCESS_PROGRESS) return;
  const int hundredths = static_cast<int>(wparam > 10000 ? 10000 : wparam);
  // The run posts 0 once more when the graph has stopped: that is no progress to show.
  if (hundredths == 0 && m_LastPercent > 0) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
  const std::string line = Line(hundredths, m_Frames, seconds);
  if (m_InPlace) {
    std::fprintf(m_Out, "\r%s\033[K", line.c_str());
    m_LineOpen = true;
  } else {
    if (hundredths / 100 == m_LastPercent) return;
    std::fprintf(m_Out, "%s\n", line.c_str());
  }
  m_LastPercent = hundredths / 100;
  std::fflush(m_Out);
}

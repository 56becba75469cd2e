#include "FfmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

/// FFmpeg writes no longer line in one call; a longer one is cut there.
constexpr size_t kLineSize = 1024;

/// What FFmpeg logged on one thread: the line being put together (FFmpeg may write one in
/// several calls), the component that began it, and the last whole line.
struct ThreadLog {
  std::string component;
  std::string pending;
  std::string last;
};

thread_local ThreadLog t_log;

std::string ComponentOf(void* context) {
  if (!context) return {};
  const AVClass* c = *static_cast<AVClass* const*>(context);
  if (!c) return {};
  const char* name = c->item_name ? c->item_name(context) : c->class_name;
  return name ? name : "";
}

/// Ends the pending line: kept as the last one unless it is blank. Control characters (a
/// file's own texts may carry them) become '?', as in FFmpeg's printing.
void FinishLine(ThreadLog& log) {
  std::string line;
  for (const char ch : log.pending) {
    const auto c = static_cast<unsigned char>(ch);
    line += c == '\t' || c == '\n' || c == '\r' ? ' ' : (c < 0x20 || c == 0x7F ? '?' : ch);
  }
  log.pending.clear();
  const size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) return;
  line = line.substr(begin, line.find_last_not_of(' ') + 1 - begin);
  log.last = "FFmpeg" + (log.component.empty() ? std::string() : " (" + log.component + ")") + ": " + line;
}

void Callback(void* context, int level, const char* format, va_list args) {
  // The high bits carry colour hints, not the level.
  if (level >= 0) level &= 0xFF;
  if (level > av_log_get_level()) return;
  try {
    char text[kLineSize];
    if (std::vsnprintf(text, sizeof text, format, args) < 0) return;
    ThreadLog& log = t_log;
    if (log.pending.empty()) log.component = ComponentOf(context);
    log.pending += text;
    if (log.pending.size() >= kLineSize || (!log.pending.empty() && log.pending.back() == '\n')) FinishLine(log);
  } catch (...) {
    // Out of memory: the line is lost, as it would be in FFmpeg's own printing.
  }
}

}  // namespace

void CFfmpegLog::Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(Callback);
  });
}

std::string CFfmpegLog::TakeLastLine() {
  ThreadLog& log = t_log;
  std::string line;
  try {
    if (!log.pending.empty()) FinishLine(log);
  } catch (...) {
    log.pending.clear();
  }
  line.swap(log.last);
  return line;
}

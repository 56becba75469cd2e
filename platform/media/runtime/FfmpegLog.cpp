#include "FfmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

/// FFmpeg writes no longer line; a longer one is cut there.
constexpr size_t kLineSize = 1024;

/// What FFmpeg logged on one thread: the line being put together (FFmpeg may write one in
/// several calls), the component that began it, and the last whole line. Plain arrays: the
/// callback allocates nothing, and the record outlives every logging call of its thread (no
/// destructor), even one from a destructor at the program's end.
struct ThreadLog {
  char component[64];
  char pending[kLineSize];
  size_t pendingSize;
  char last[kLineSize + sizeof component + 16];
};

thread_local ThreadLog t_log;

const char* ComponentOf(void* context) {
  if (!context) return "";
  const AVClass* c = *static_cast<AVClass* const*>(context);
  if (!c) return "";
  const char* name = c->item_name ? c->item_name(context) : c->class_name;
  return name ? name : "";
}

/// Ends the pending line: kept as the last one unless it is blank. Control characters (a
/// file's own texts may carry them) become '?', as in FFmpeg's printing.
void FinishLine(ThreadLog& log) {
  char* const text = log.pending;
  size_t begin = 0, end = log.pendingSize;
  log.pendingSize = 0;
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || c == '\n' || c == '\r')
      text[i] = ' ';
    else if (c < 0x20 || c == 0x7F)
      text[i] = '?';
  }
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  if (begin == end) return;
  const int length = static_cast<int>(end - begin);
  if (log.component[0])
    std::snprintf(log.last, sizeof log.last, "FFmpeg (%s): %.*s", log.component, length, text + begin);
  else
    std::snprintf(log.last, sizeof log.last, "FFmpeg: %.*s", length, text + begin);
}

void Callback(void* context, int level, const char* format, va_list args) {
  // The high bits carry colour hints, not the level.
  if (level >= 0) level &= 0xFF;
  if (level > av_log_get_level()) return;
  ThreadLog& log = t_log;
  if (log.pendingSize == 0) std::snprintf(log.component, sizeof log.component, "%s", ComponentOf(context));
  const size_t room = sizeof log.pending - log.pendingSize;
  const int written = std::vsnprintf(log.pending + log.pendingSize, room, format, args);
  if (written < 0) return;
  log.pendingSize += static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room - 1;
  if (log.pendingSize + 1 >= sizeof log.pending || (log.pendingSize > 0 && log.pending[log.pendingSize - 1] == '\n'))
    FinishLine(log);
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
  if (log.pendingSize > 0) FinishLine(log);
  std::string line;
  try {
    line = log.last;
  } catch (...) {
    // Out of memory: the line is lost, as it would be in FFmpeg's own printing.
  }
  log.last[0] = '\0';
  return line;
}

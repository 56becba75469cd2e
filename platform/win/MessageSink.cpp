#include "MessageSink.h"

#include <errno.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

int StandardErrorSink(const std::string& text, const std::string& caption, UINT type) {
  // One write per message, so messages of parallel threads do not interleave.
  std::string line = vt::ProgramName() + ": ";
  if (!caption.empty()) line += caption + ": ";
  line += text;
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // Nobody can answer: the box's default button stands.
  return vt::DefaultButtonResult(type);
}

std::atomic<vt::MessageSinkFunction> g_sink{nullptr};
std::atomic<vt::MessageBoxWindowFunction> g_boxes{nullptr};

}  // namespace

namespace vt {

MessageSinkFunction SetMessageSink(MessageSinkFunction sink) { return g_sink.exchange(sink); }

MessageBoxWindowFunction SetMessageBoxWindow(MessageBoxWindowFunction boxes) { return g_boxes.exchange(boxes); }

int DefaultButtonResult(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, 0, 0},                 // MB_OK
      {IDOK, IDCANCEL, 0},          // MB_OKCANCEL
      {3, 4, 5},                    // MB_ABORTRETRYIGNORE: IDABORT, IDRETRY, IDIGNORE
      {IDYES, IDNO, IDCANCEL},      // MB_YESNOCANCEL
      {IDYES, IDNO, 0},             // MB_YESNO
      {4, IDCANCEL, 0},             // MB_RETRYCANCEL: IDRETRY, IDCANCEL
  };
  const UINT kind = type & MB_TYPEMASK;
  if (kind >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
  const UINT index = (type & MB_DEFMASK) >> 8;
  // A default beyond the box's buttons falls back to the first, as the system's boxes do.
  const int result = index < 3 ? kButtons[kind][index] : 0;
  return result ? result : kButtons[kind][0];
}

std::string ProgramName() { return program_invocation_short_name ? program_invocation_short_name : "program"; }

void ShowMessage(const std::string& text, UINT type) { MessageBoxA(nullptr, text.c_str(), nullptr, type); }

}  // namespace vt

int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type) {
  if (vt::MessageBoxWindowFunction boxes = g_boxes.load()) {
    try {
      if (const int answer = boxes(window, text ? text : "", caption ? caption : "", type)) return answer;
    } catch (...) {
      return vt::DefaultButtonResult(type);
    }
  }
  vt::MessageSinkFunction sink = g_sink.load();
  if (!sink) sink = StandardErrorSink;
  try {
    return sink(text ? text : "", caption ? caption : "", type);
  } catch (...) {
    return IDOK;
  }
}

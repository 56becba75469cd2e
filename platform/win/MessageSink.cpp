#include "MessageSink.h"

#include <errno.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

int StandardErrorSink(const std::string& text, const std::string& caption, UINT) {
  // One write per message, so messages of parallel threads do not interleave.
  std::string line = vt::ProgramName() + ": ";
  if (!caption.empty()) line += caption + ": ";
  line += text;
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return IDOK;
}

std::atomic<vt::MessageSinkFunction> g_sink{nullptr};

}  // namespace

namespace vt {

MessageSinkFunction SetMessageSink(MessageSinkFunction sink) { return g_sink.exchange(sink); }

std::string ProgramName() { return program_invocation_short_name ? program_invocation_short_name : "program"; }

void ShowMessage(const std::string& text, UINT type) { MessageBoxA(nullptr, text.c_str(), nullptr, type); }

}  // namespace vt

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  vt::MessageSinkFunction sink = g_sink.load();
  if (!sink) sink = StandardErrorSink;
  try {
    return sink(text ? text : "", caption ? caption : "", type);
  } catch (...) {
    return IDOK;
  }
}

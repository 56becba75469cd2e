#pragma once
// FFmpeg's log, kept off standard error: the program reports a failure itself, its cause
// first, and FFmpeg's lines (once per open of a file, before that message) buried it. The
// errors FFmpeg logs are remembered per thread instead, so that whoever opened a file can add
// the last one to a message where it tells more.

#include <string>

class CFfmpegLog {
 public:
  /// Puts the runtime's callback in place of FFmpeg's printing and keeps its level at errors;
  /// once per process, from any thread.
  static void Install();
  /// The last error FFmpeg logged on this thread since the previous call, as "FFmpeg
  /// (component): text", e.g. "FFmpeg (mov,mp4,m4a,3gp,3g2,mj2): moov atom not found";
  /// empty when there was none. It is forgotten.
  static std::string TakeLastLine();
};

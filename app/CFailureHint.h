#pragma once
// The line shown after a failure's message: what actually failed and what to do, from the
// facts of the source, the destination, the settings and the registry store.

#include <string>
#include <vector>

#include "WinTypes.h"

class CFailureHint {
 public:
  /// What a job's failure is looked at with.
  struct Context {
    std::string source;
    std::string destination;
    std::string compressorName;
    int outputMode = 1;
    /// The source's frame size as the job has it (0 when unknown).
    int width = 0;
    int height = 0;
    /// The compressor list's names, in the order vantaglide -? prints them.
    std::vector<std::string> compressors;
    /// The program's own path, to find the module and the tools beside it.
    std::string programPath;
    /// The failure is shown in the window: the advice names its menus and pages instead of
    /// the command line's options and the settings store (which the window overwrites at exit).
    bool inWindow = false;
  };

  /// What is wrong with the source file; empty when nothing is seen. A file FFmpeg does not
  /// read is followed by FFmpeg's last error about it, on a line of its own.
  static std::string ForSource(const std::string& path);
  /// The same for a video to be shown: the source, or the destination (which the job writes,
  /// so a missing one is not written yet).
  static std::string ForVideo(const std::string& path, bool destination);
  /// A failure's message with its cause first, the line users read, and the system's text
  /// (with its code) on the lines after; either alone when the other is empty.
  static std::string CauseFirst(const std::string& cause, const std::string& message);
  /// What keeps the destination from being written; empty when nothing is seen.
  static std::string ForDestination(const std::string& path);
  /// The cause of a failed build or run with code; empty when nothing more is known.
  static std::string ForFailure(HRESULT code, const Context& context);
  /// Why the stabilization filter cannot be made, with the command that registers it.
  static std::string ForFilterModule(const std::string& programPath);
  /// True for the frame sizes the DV encoder takes (PAL and NTSC, full to one eighth).
  static bool IsDvSize(int width, int height);
};

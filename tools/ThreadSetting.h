#pragma once
// The thread setting of the harness programs that run the engine: VG_THREADS in the
// environment caps the engine's threads at a whole number from 1 to 64. Unset or empty, the
// engine takes one thread per processor the program may run on (its affinity mask, so
// `taskset -c 0,1` means two). Any other value is refused, never ignored.

#include <cstdlib>

#include "Parallel.h"
#include "RawVideo.h"

namespace rawvideo {

/// The lines the programs' --help gives for the setting.
constexpr const char* kThreadSettingHelp =
    "Environment:\n"
    "  VG_THREADS=N          at most N threads, 1 to 64 (default: one per processor the\n"
    "                        program may run on); the output does not depend on it\n";

/// Applies VG_THREADS as the process's default thread count; UsageError on a bad value.
inline void ApplyThreadSetting() {
  const char* text = std::getenv("VG_THREADS");
  if (!text || !*text) return;
  SetParallelThreadCount(static_cast<int>(ParseLong(text, 1, parallel::kMaxThreads, "VG_THREADS")));
}

}  // namespace rawvideo

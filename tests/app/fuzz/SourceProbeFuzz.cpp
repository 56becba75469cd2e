// Source files of any bytes, looked at as the program does after a failure: the bytes are
// written to a file and probed (file facts, then the kind the opener takes from the first
// bytes, libavformat's container and stream facts).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CSourceProbe.h"
#include "../../imagelib/fuzz/FuzzInput.h"

namespace {

/// The file of this process, removed when the process ends (without an extension, which
/// libavformat would take for a hint of the format).
struct ProbedFile {
  std::string path;
  ProbedFile() {
    path = fuzzinput::Directory() + "/SourceProbeFuzz.XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
  }
  ~ProbedFile() { std::remove(path.c_str()); }
} probed;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = probed.path;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  const CSourceProbe probe(path);
  if (!probe.Exists() || !probe.IsRegular() || probe.Size() != size) __builtin_trap();
  if (probe.HasVideo() && (!probe.IsMedia() || probe.VideoCodec().empty())) __builtin_trap();
  // A kind refused for naming other files is never read as a video of its own.
  if (!probe.Refusal().empty() && probe.IsMedia()) __builtin_trap();
  return 0;
}

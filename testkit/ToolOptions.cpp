/*
 * Parses the harness programs' option values and checks the environment settings they share. Every
 * rejection is a UsageError whose text quotes the input as given and names the accepted form or
 * range.
 */
#include "ToolOptions.h"

#include <cerrno>
#include <cstdlib>

#include "CpuDispatch.h"
#include "Parallel.h"

namespace rawvideo {

// A first strtol reads the columns up to the x, and a second reads the rows and must reach the
// end. "720x576" gives 720 and 576, while "720x", "x576" and "720x576p" are refused. errno is
// cleared once and checked after each number, so overflow in either is caught.
void ParseSize(const std::string& text, long& cols, long& rows) {
  char* end = nullptr;
  errno = 0;
  const long c = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || (*end != 'x' && *end != 'X') || errno != 0)
    throw UsageError("size '" + text + "' must look like 720x576 (columns x rows)");
  const char* second = end + 1;
  const long r = std::strtol(second, &end, 10);
  if (end == second || *end != '\0' || errno != 0)
    throw UsageError("size '" + text + "' must look like 720x576 (columns x rows)");
  // Sign and limits are checked last, so "-5x3" parses and is then refused here with the limits in
  // the message.
  if (c < 1 || r < 1 || c > kMaxSide || r > kMaxSide)
    throw UsageError("size '" + text + "' is impossible: columns and rows must be 1 to " +
                     std::to_string(kMaxSide));
  cols = c;
  rows = r;
}

long ParseLong(const std::string& text, long low, long high, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Empty text is tested first: strtol on "" leaves end at the start with *end == '\0', which
  // would otherwise pass as 0.
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
    throw UsageError(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'");
  return v;
}

double ParseDouble(const std::string& text, double low, double high, const char* what) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The negated range test also refuses NaN, which compares false with both bounds. strtod sets
  // errno on overflow such as "1e999". The bounds appear in the message with std::to_string's six
  // decimals.
  if (text.empty() || *end != '\0' || errno != 0 || !(v >= low && v <= high))
    throw UsageError(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'");
  return v;
}

std::vector<long> ParseList(const std::string& text, long low, long high, const char* what) {
  std::vector<long> out;
  size_t start = 0;
  while (true) {
    // Each piece between commas goes through ParseLong, so an empty piece ("3,,4" or a trailing
    // comma) is refused. Text without a comma yields one value.
    const size_t comma = text.find(',', start);
    out.push_back(ParseLong(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), low, high, what));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

size_t FrameBytes(long cols, long rows) {
  // Three bytes per pixel, multiplied in size_t. The largest size gives 16384 x 16384 x 3 =
  // 805306368.
  return static_cast<size_t>(cols) * static_cast<size_t>(rows) * 3;
}

const char* const kEnvironmentHelp =
    "Environment:\n"
    "  VG_KERNELS=scalar|sse2|avx2|avx512\n"
    "                        the widest kernel path the engine may take (default: the widest\n"
    "                        this processor runs); every path gives the same bytes, scalar is\n"
    "                        the reference. Any other value is an error.\n"
    "  VG_THREADS=N          at most N threads, 1 to 64 (default: one per processor the\n"
    "                        program may run on, as its affinity mask says); the output does\n"
    "                        not depend on it. Any other value is an error.\n";

void CheckEnvironment() {
  // The kernel setting is checked before the thread count. An unset or empty VG_THREADS leaves the
  // default count untouched.
  const std::string problem = KernelPathEnvironmentError();
  if (!problem.empty()) throw UsageError(problem);
  const char* threads = std::getenv("VG_THREADS");
  if (threads && *threads)
    SetParallelThreadCount(static_cast<int>(ParseLong(threads, 1, parallel::kMaxThreads, "VG_THREADS")));
}

}  // namespace rawvideo

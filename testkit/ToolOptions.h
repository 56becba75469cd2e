#pragma once
// Option parsing and failures shared by the harness programs in tools/: every failure the
// user can mend is a UsageError whose text says what is wrong and what to do.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace rawvideo {

/// Largest frame side the programs accept.
constexpr long kMaxSide = 16384;

/// A failure to report to the user: the text says what is wrong and what to do.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// "720x576" -> cols 720, rows 576; each side 1 to kMaxSide.
void ParseSize(const std::string& text, long& cols, long& rows);

/// A whole number in [low, high]; what names the option in the message.
long ParseLong(const std::string& text, long low, long high, const char* what);

/// A number in [low, high].
double ParseDouble(const std::string& text, double low, double high, const char* what);

/// Comma-separated whole numbers, each in [low, high].
std::vector<long> ParseList(const std::string& text, long low, long high, const char* what);

/// Bytes of one 24-bit frame of cols x rows (both at most kMaxSide, so it cannot overflow).
size_t FrameBytes(long cols, long rows);

/// The environment settings the programs share, as --help describes them.
extern const char* const kEnvironmentHelp;

/// UsageError when an environment setting of the engine holds a value it does not know, so
/// that a misspelt setting is reported before any work instead of being ignored.
void CheckEnvironment();

}  // namespace rawvideo

#pragma once
// Raw 24-bit BGR video for the harness programs: frames of rows x columns x 3 bytes, top row
// first, one after the other with no header, as decoders and encoders read and write them
// (ffmpeg's "-f rawvideo -pix_fmt bgr24"). Also the option parsing the programs share.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/// "720x576" -> cols 720, rows 576.
inline void ParseSize(const std::string& text, long& cols, long& rows) {
  char* end = nullptr;
  errno = 0;
  const long c = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || (*end != 'x' && *end != 'X') || errno != 0)
    throw UsageError("size '" + text + "' must look like 720x576 (columns x rows)");
  const char* second = end + 1;
  const long r = std::strtol(second, &end, 10);
  if (end == second || *end != '\0' || errno != 0)
    throw UsageError("size '" + text + "' must look like 720x576 (columns x rows)");
  if (c < 1 || r < 1 || c > kMaxSide || r > kMaxSide)
    throw UsageError("size '" + text + "' is impossible: columns and rows must be 1 to " + std::to_string(kMaxSide));
  cols = c;
  rows = r;
}

/// A whole number in [low, high]; what names the option in the message.
inline long ParseLong(const std::string& text, long low, long high, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
    throw UsageError(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'");
  return v;
}

/// A number in [low, high].
inline double ParseDouble(const std::string& text, double low, double high, const char* what) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(v >= low && v <= high))
    throw UsageError(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'");
  return v;
}

/// Comma-separated whole numbers, each in [low, high].
inline std::vector<long> ParseList(const std::string& text, long low, long high, const char* what) {
  std::vector<long> out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    out.push_back(ParseLong(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), low,
                            high, what));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

/// Bytes of one frame, or UsageError when they do not fit in memory at all.
inline size_t FrameBytes(long cols, long rows) {
  return static_cast<size_t>(cols) * static_cast<size_t>(rows) * 3;  // both sides are bounded by kMaxSide
}

/// A raw video read from a file or from standard input ("-").
class Input {
public:
  Input(const std::string& path, size_t frameBytes) : m_path(path), m_frameBytes(frameBytes) {
    if (path == "-") {
      m_file = stdin;
      m_path = "standard input";
    } else {
      m_file = std::fopen(path.c_str(), "rb");
      if (m_file == nullptr) throw UsageError("cannot open '" + path + "': " + std::strerror(errno));
      m_owned = true;
    }
  }
  ~Input() {
    if (m_owned) std::fclose(m_file);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  /// Reads the next frame into frame (frameBytes); false at the clean end of the input. A
  /// frame cut short is an error: the input is not the size it was said to be.
  bool Read(unsigned char* frame) {
    const size_t got = std::fread(frame, 1, m_frameBytes, m_file);
    if (got == m_frameBytes) {
      ++m_frames;
      return true;
    }
    if (std::ferror(m_file)) throw UsageError("reading " + m_path + " failed: " + std::strerror(errno));
    if (got == 0) return false;
    throw UsageError(m_path + " ends inside frame " + std::to_string(m_frames + 1) + " (" + std::to_string(got) +
                     " of " + std::to_string(m_frameBytes) +
                     " bytes): the frame size given does not match the input, or the input was cut short");
  }
  /// Whole frames read so far.
  long Frames() const { return m_frames; }
  const std::string& Name() const { return m_path; }

private:
  std::string m_path;
  size_t m_frameBytes;
  FILE* m_file = nullptr;
  bool m_owned = false;
  long m_frames = 0;
};

/// An output to a file or to standard output ("-"). A file is written under a temporary name
/// beside it and renamed only by Commit, so a run that fails never leaves a half-written
/// file under the name asked for; without Commit the temporary file is removed.
class Output {
public:
  explicit Output(const std::string& path) : m_path(path) {
    if (path == "-") {
      m_file = stdout;
      return;
    }
    m_temp = path + ".partial." + std::to_string(static_cast<long>(getpid()));
    m_file = std::fopen(m_temp.c_str(), "wb");
    if (m_file == nullptr) throw UsageError("cannot create '" + m_temp + "': " + std::strerror(errno));
  }
  ~Output() {
    if (m_temp.empty() || m_committed) return;
    std::fclose(m_file);
    std::remove(m_temp.c_str());
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(const void* data, size_t bytes) {
    if (std::fwrite(data, 1, bytes, m_file) != bytes)
      throw UsageError("writing " + Name() + " failed: " + std::strerror(errno));
  }
  void Print(const std::string& text) { Write(text.data(), text.size()); }

  /// Flushes and, for a file, gives it its name.
  void Commit() {
    if (m_temp.empty()) {
      if (std::fflush(m_file) != 0) throw UsageError("writing " + Name() + " failed: " + std::strerror(errno));
      return;
    }
    const int closed = std::fclose(m_file);
    m_committed = true;  // the handle is gone either way
    if (closed != 0) {
      std::remove(m_temp.c_str());
      throw UsageError("writing '" + m_path + "' failed: " + std::strerror(errno));
    }
    if (std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      std::remove(m_temp.c_str());
      throw UsageError("cannot rename '" + m_temp + "' to '" + m_path + "': " + why);
    }
  }
  std::string Name() const { return m_temp.empty() ? std::string("standard output") : "'" + m_path + "'"; }
  bool IsStdout() const { return m_temp.empty(); }

private:
  std::string m_path;
  std::string m_temp;
  FILE* m_file = nullptr;
  bool m_committed = false;
};

}  // namespace rawvideo

#pragma once
// An output of the harness programs: raw frames, a table or a CSV, to a file or to standard
// output.

#include <cstddef>
#include <cstdio>
#include <string>

namespace rawvideo {

/// An output to a file or to standard output ("-"). A file is written under a temporary name
/// beside it and renamed only by Commit, so a run that fails never leaves a half-written
/// file under the name asked for; without Commit the temporary file is removed.
class RawOutput {
public:
  explicit RawOutput(const std::string& path);
  ~RawOutput();
  RawOutput(const RawOutput&) = delete;
  RawOutput& operator=(const RawOutput&) = delete;

  void Write(const void* data, size_t bytes);
  void Print(const std::string& text) { Write(text.data(), text.size()); }

  /// Flushes and, for a file, gives it its name.
  void Commit();
  /// The output as messages name it.
  std::string Name() const;
  bool IsStdout() const { return m_temp.empty(); }

private:
  std::string m_path;
  std::string m_temp;
  FILE* m_file = nullptr;
  bool m_committed = false;
};

}  // namespace rawvideo

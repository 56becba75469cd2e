#pragma once
// An output of the harness programs: raw frames, a table or a CSV, to a file or to standard
// output.

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace rawvideo {

/// An output to a path or to standard output ("-"), written the way a user expects of it:
/// - a new or existing regular file is written under a temporary name beside it and renamed
///   only by Commit, so a run that fails, or is interrupted by SIGINT, SIGTERM, SIGHUP or
///   SIGPIPE, never leaves a half-written file under the name asked for; a file that is
///   replaced keeps its permissions and its owner;
/// - an existing file that the caller may not write by its permissions (root included) is
///   refused, never replaced, and so is one whose owner the replacement could not keep;
/// - anything else that exists (/dev/null, a FIFO, a terminal, a device) is written directly
///   and never replaced;
/// - a symbolic link is followed: its target is written (or created), the link stays.
/// Every message names the path as the user gave it.
class RawOutput {
public:
  /// Opens path for writing; UsageError with the reason when it cannot be written.
  explicit RawOutput(const std::string& path);
  /// Without Commit the temporary file is removed.
  ~RawOutput();
  RawOutput(const RawOutput&) = delete;
  RawOutput& operator=(const RawOutput&) = delete;

  void Write(const void* data, size_t bytes);
  void Print(const std::string& text) { Write(text.data(), text.size()); }

  /// Flushes and, for a file written under a temporary name, gives it its name.
  void Commit();
  /// The output as messages name it: the path as given in quotes, or "standard output".
  std::string Name() const;
  bool IsStdout() const { return m_kind == Kind::Stdout; }
  /// True when the output is written in place (not a regular file, or standard output).
  bool IsDirect() const { return m_kind != Kind::Replace; }

private:
  enum class Kind { Stdout, Direct, Replace };

  /// Opens a temporary file beside target with the permissions and owner of the file it
  /// will replace (when one exists).
  void OpenTemporary(const std::string& target, bool exists, mode_t mode, uid_t owner, gid_t group);

  std::string m_path;    ///< as the user gave it
  std::string m_target;  ///< the file finally written: m_path with its links followed
  std::string m_temp;    ///< the temporary file, while there is one
  Kind m_kind = Kind::Stdout;
  FILE* m_file = nullptr;
  bool m_done = false;
};

/// The path that path names after following every symbolic link (also a last one whose
/// target does not exist yet); path itself when it is no link. UsageError for a loop.
std::string FollowLinks(const std::string& path);

/// True when the permission bits of a file with this mode, owner and group let the calling
/// process write it: the owner's bits for its owner, the group's for its groups, the others'
/// for anyone else. Unlike access(2) this holds for root too, so that root does not replace a
/// file that its owner made read-only.
bool PermissionsAllowWriting(mode_t mode, uid_t owner, gid_t group);

}  // namespace rawvideo

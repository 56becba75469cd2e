#include "TemporaryOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vt {

namespace {

constexpr size_t kUniqueLength = 6;  // the XXXXXX that mkostemps fills in
constexpr char kSuffix[] = ".part";
constexpr size_t kSuffixLength = sizeof kSuffix - 1;

bool IsUniqueCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool Before(const timespec& a, const timespec& b) { return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec); }

}  // namespace

bool IsTemporaryOutputOf(const std::string& entry, const std::string& destinationName) {
  const size_t base = destinationName.size();
  if (base == 0 || entry.size() != base + 1 + kUniqueLength + kSuffixLength) return false;
  if (entry.compare(0, base, destinationName) != 0 || entry[base] != '.') return false;
  for (size_t i = base + 1; i < base + 1 + kUniqueLength; ++i)
    if (!IsUniqueCharacter(entry[i])) return false;
  return entry.compare(base + 1 + kUniqueLength, kSuffixLength, kSuffix) == 0;
}

void RemoveStaleTemporaryOutputs(const std::string& target, const timespec& startedBefore) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  DIR* listing = fdopendir(folderFd);
  if (!listing) {
    close(folderFd);
    return;
  }
  std::vector<std::string> candidates;
  while (const dirent* e = readdir(listing))
    if (IsTemporaryOutputOf(e->d_name, name)) candidates.emplace_back(e->d_name);
  for (const std::string& candidate : candidates) {
    // Not following links, and not waiting on a FIFO that happens to have such a name.
    const int fd = openat(folderFd, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A running writer holds its lock from the file's creation until it renames or removes
    // it; a file changed after this run began may belong to a run that has just begun.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && Before(st.st_mtim, startedBefore) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat named {};
      if (fstatat(folderFd, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
          named.st_ino == st.st_ino)
        unlinkat(folderFd, candidate.c_str(), 0);
    }
    close(fd);
  }
  closedir(listing);
}

}  // namespace vt

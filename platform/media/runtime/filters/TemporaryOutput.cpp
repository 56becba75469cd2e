#include "TemporaryOutput.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

namespace vt {

namespace {

constexpr size_t kUniqueLength = 6;  // the XXXXXX that mkostemps fills in
constexpr char kSuffix[] = ".part";
constexpr size_t kSuffixLength = sizeof kSuffix - 1;

bool IsUniqueCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool Before(const timespec& a, const timespec& b) { return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec); }

// A record's path is written only between kClaimed and kRecorded, and read only by the
// remover that moved it from kRecorded to kRemoving, so a signal handler never reads a path
// being written, whichever thread it interrupts.
enum RecordState : int { kFree, kClaimed, kRecorded, kRemoving, kRemoved };

struct Record {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

// Fixed storage: a signal handler can neither allocate nor take a lock. One slot a running
// file writer; a window runs one job at a time.
constexpr int kRecords = 16;
Record g_records[kRecords];

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the records' states");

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

int RecordTemporaryOutput(const char* path) noexcept {
  const size_t length = path ? std::strlen(path) : sizeof g_records[0].path;
  if (length >= sizeof g_records[0].path) return -1;
  for (int slot = 0; slot < kRecords; ++slot) {
    int expected = kFree;
    if (!g_records[slot].state.compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(g_records[slot].path, path, length + 1);
    g_records[slot].state.store(kRecorded);
    return slot;
  }
  return -1;
}

void ForgetTemporaryOutput(int slot) noexcept {
  if (slot < 0 || slot >= kRecords) return;
  std::atomic<int>& state = g_records[slot].state;
  for (;;) {
    int now = state.load();
    // A remover on another thread is still reading the path.
    if (now == kRemoving) continue;
    if (now != kRecorded && now != kRemoved) return;
    if (state.compare_exchange_weak(now, kFree)) return;
  }
}

void RemoveRecordedTemporaryOutputs() noexcept {
  for (Record& record : g_records) {
    int expected = kRecorded;
    if (!record.state.compare_exchange_strong(expected, kRemoving)) continue;
    const int saved = errno;
    unlink(record.path);
    errno = saved;
    record.state.store(kRemoved);
  }
}

}  // namespace vt

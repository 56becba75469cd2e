/*
 * Tests `rawvideo::RawOutput`. An ordinary file is written under a temporary name and appears,
 * keeping its permissions and owner, only on `Commit`. Devices, fifos and symbolic-link targets
 * are written in place. Write permission is judged from the mode bits, refusals come as
 * `UsageError` text naming the given path, and a run stopped by SIGINT or SIGTERM leaves no
 * temporary file. Each test works in a `ScratchDir`, whose `Listing` proves which names remain.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "RawOutput.h"
#include "ToolOptions.h"

namespace {

using rawvideo::RawOutput;

// A fresh directory for one test, removed with everything in it at the end.
class ScratchDir {
public:
  // `mkdtemp` fills in the X's in place. When it fails, `m_path` stays empty, the destructor does
  // nothing, and tests detect the failure through `Path()`.
  ScratchDir() {
    std::string pattern = ::testing::TempDir() + "vgout_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~ScratchDir() {
    if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }
  /// Names in the directory, sorted, "." and ".." left out.
  std::string Listing() const {
    std::string out;
    // `ls -A` prints sorted names one per line without "." and "..", so listings compare against
    // text such as "out.bgr\n". A `popen` failure returns "?", which no expectation matches.
    FILE* p = popen(("ls -A '" + m_path + "'").c_str(), "r");
    if (p == nullptr) return "?";
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    pclose(p);
    return out;
  }

private:
  std::string m_path;
};

// A file that cannot be opened reads as "".
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Store(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The text of the UsageError the call threw, or "" when it threw none.
template <class Call>
std::string UsageText(Call&& call) {
  // Only `UsageError` is caught, so any other exception still fails the test.
  try {
    call();
  } catch (const rawvideo::UsageError& e) {
    return e.what();
  }
  return "";
}

struct stat Stat(const std::string& path) {
  // A failed `stat` is recorded as a non-fatal failure, and the zeroed struct is returned.
  struct stat st {};
  EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
  return st;
}

TEST(RawOutput, AFileAppearsWholeOnlyOnCommit) {
  ScratchDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string path = dir / "out.bgr";
  {
    RawOutput out(path);
    out.Print("frames");
    EXPECT_FALSE(out.IsDirect());
    // Before `Commit`, nothing exists under the requested name.
    EXPECT_NE(0, access(path.c_str(), F_OK)) << "visible before the run finished";
    out.Commit();
  }
  EXPECT_EQ("frames", Contents(path));
  // The listing holds only the final name, so the temporary file was renamed, not copied.
  EXPECT_EQ("out.bgr\n", dir.Listing());
  // A run that fails leaves neither its output nor a temporary file.
  {
    // This output is destroyed without `Commit`, standing in for a failed run.
    RawOutput out(dir / "failed.bgr");
    out.Print("half");
  }
  EXPECT_EQ("out.bgr\n", dir.Listing());
}

TEST(RawOutput, AReplacedFileKeepsItsPermissions) {
  ScratchDir dir;
  const std::string path = dir / "out.csv";
  Store(path, "old");
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  RawOutput out(path);
  out.Print("new");
  out.Commit();
  EXPECT_EQ("new", Contents(path));
  // The replacement must carry over the 0640 permissions of the file it replaced.
  EXPECT_EQ(0640u, Stat(path).st_mode & 07777);
}

TEST(RawOutput, DevicesAndFifosAreWrittenInPlaceNeverReplaced) {
  ScratchDir dir;
  // A private node of the null device: a fault here must not replace the system's /dev/null.
  const std::string null = dir / "null";
  // Major 1, minor 3 are Linux's null-device numbers. `mknod` usually needs privilege, so this
  // part is skipped when the node cannot be made.
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    RawOutput out(null);
    EXPECT_TRUE(out.IsDirect());
    out.Print("discarded");
    out.Commit();
    EXPECT_TRUE(S_ISCHR(Stat(null).st_mode));
    ASSERT_EQ(0, unlink(null.c_str()));
  }
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string read;
  // Opening a fifo for writing blocks until a reader opens it. Without this thread, the
  // `RawOutput` constructor would wait forever.
  std::thread reader([&] { read = Contents(fifo); });
  {
    RawOutput out(fifo);
    EXPECT_TRUE(out.IsDirect());
    out.Print("through the pipe");
    out.Commit();
  }
  // The join follows the end of the output's scope, which closes the write end and lets the reader
  // see end of file.
  reader.join();
  EXPECT_EQ("through the pipe", read);
  EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
  EXPECT_EQ("pipe\n", dir.Listing());
}

TEST(RawOutput, ASymbolicLinkIsWrittenThroughAndStays) {
  ScratchDir dir;
  ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0700));
  Store(dir / "sub/target.bgr", "old");
  ASSERT_EQ(0, symlink("sub/target.bgr", (dir / "link.bgr").c_str()));
  // A link to a file that does not exist yet creates that file.
  ASSERT_EQ(0, symlink("sub/new.bgr", (dir / "dangling.bgr").c_str()));
  // Both links must be written through: the one to an existing file and the dangling one, which
  // creates its target.
  for (const char* name : {"link.bgr", "dangling.bgr"}) {
    RawOutput out(dir / name);
    out.Print(name);
    out.Commit();
  }
  struct stat st {};
  ASSERT_EQ(0, lstat((dir / "link.bgr").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ("link.bgr", Contents(dir / "sub/target.bgr"));
  EXPECT_EQ("dangling.bgr", Contents(dir / "sub/new.bgr"));
  // A link to itself cannot be resolved, and the refusal must explain why.
  ASSERT_EQ(0, symlink("loop", (dir / "loop").c_str()));
  EXPECT_EQ("cannot write '" + (dir / "loop") + "': too many levels of symbolic links",
            UsageText([&] { RawOutput out(dir / "loop"); }));
}

TEST(RawOutput, WritePermissionIsReadFromTheModeBitsEvenForRoot) {
  const uid_t me = geteuid();
  const gid_t myGroup = getegid();
  // Ids offset by 4242 stand for a user and a group that are not the caller's.
  const uid_t other = me + 4242;
  const gid_t otherGroup = myGroup + 4242;
  struct Case {
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool allowed;
  };
  // Owner bits apply when the owner is the caller, group bits when only the group matches, and
  // other bits otherwise. For example, 0464 for another owner in my group reads the group's 6 and
  // allows writing, while 0664 for a stranger reads the others' 4 and refuses.
  const Case cases[] = {
      {0644, me, otherGroup, true},  {0444, me, otherGroup, false},   {0464, other, myGroup, true},
      {0644, other, myGroup, false}, {0446, other, otherGroup, true}, {0664, other, otherGroup, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.allowed, rawvideo::PermissionsAllowWriting(c.mode, c.owner, c.group))
        << std::oct << c.mode << " owner " << std::dec << c.owner << " group " << c.group;
  }
}

TEST(RawOutput, AReadOnlyFileIsRefusedNotReplaced) {
  ScratchDir dir;
  const std::string path = dir / "kept.bgr";
  Store(path, "precious");
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  EXPECT_EQ("will not replace '" + path +
                "': its permissions do not allow writing it; make it writable or choose another name",
            UsageText([&] { RawOutput out(path); }));
  EXPECT_EQ("precious", Contents(path));
  EXPECT_EQ("kept.bgr\n", dir.Listing());
}

TEST(RawOutput, AFileOfAnotherUserIsRefusedWhenReadOnlyAndKeepsItsOwnerOtherwise) {
  // Only root can give a file to another user.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  ScratchDir dir;
  const uid_t other = 4242;
  const std::string readOnly = dir / "theirs.bgr";
  Store(readOnly, "theirs");
  ASSERT_EQ(0, chown(readOnly.c_str(), other, other));
  ASSERT_EQ(0, chmod(readOnly.c_str(), 0644));  // writable by its owner only
  // Writing needs the others' bits here, and 0644 gives them only read.
  EXPECT_NE("", UsageText([&] { RawOutput out(readOnly); }));
  EXPECT_EQ("theirs", Contents(readOnly));

  const std::string shared = dir / "shared.bgr";
  Store(shared, "old");
  ASSERT_EQ(0, chown(shared.c_str(), other, other));
  ASSERT_EQ(0, chmod(shared.c_str(), 0666));
  RawOutput out(shared);
  out.Print("new");
  out.Commit();
  EXPECT_EQ("new", Contents(shared));
  // The replaced file keeps its other owner and its 0666 mode.
  EXPECT_EQ(other, Stat(shared).st_uid);
  EXPECT_EQ(0666u, Stat(shared).st_mode & 07777);
}

TEST(RawOutput, MessagesNameThePathAsGiven) {
  ScratchDir dir;
  // A missing parent directory, a directory and an empty path each get their own message.
  const std::string missing = dir / "no-such-dir/out.bgr";
  EXPECT_EQ("cannot create '" + missing + "': No such file or directory",
            UsageText([&] { RawOutput out(missing); }));
  EXPECT_EQ("cannot write '" + dir.Path() + "': it is a directory",
            UsageText([&] { RawOutput out(dir.Path()); }));
  EXPECT_EQ("an output path must not be empty", UsageText([] { RawOutput out(""); }));
}

TEST(RawOutput, AnInterruptedRunRemovesItsTemporaryFiles) {
  ScratchDir dir;
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    // The outputs are made in a child process so that the signal kills only the child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child writes two outputs half-way and is stopped by the signal.
      RawOutput first(dir / "first.bgr");
      RawOutput second(dir / "second.csv");
      first.Print("half");
      second.Print("half");
      std::raise(sig);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(sig, WTERMSIG(status));
    // An empty listing after each signal shows that both uncommitted temporary files were removed.
    EXPECT_EQ("", dir.Listing());
  }
}

}  // namespace

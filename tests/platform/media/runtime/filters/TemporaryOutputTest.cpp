// The file writer's temporary files: which names are a destination's, which of them a
// later run removes, and the record a signal's handler removes them by.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "FilterTestSupport.h"
#include "filters/TemporaryOutput.h"

namespace {

TEST(TemporaryOutput, NamesOfTheDestinationOnly) {
  const struct {
    const char* entry;
    bool ours;
  } kCases[] = {
      {"out.avi.aZ09xY.part", true},
      {"out.avi.aZ09x.part", false},      // five characters
      {"out.avi.aZ09xYz.part", false},    // seven
      {"out.avi.aZ-9xY.part", false},     // not one mkostemps makes
      {"out.avi.aZ09xY.partx", false},
      {"out.avi.aZ09xY.PART", false},
      {"out.avi.aZ09xYppart", false},
      {"xout.avi.aZ09xY.part", false},    // another destination
      {"out.avi", false},
      {"out.avi.aZ09xY.part.aZ09xY.part", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.ours, vt::IsTemporaryOutputOf(c.entry, "out.avi")) << c.entry;
  EXPECT_FALSE(vt::IsTemporaryOutputOf(".aZ09xY.part", ""));
}

TEST(TemporaryOutput, OnlyUnlockedOlderFilesGo) {
  platformtest::TempDir dir;
  const std::string stale = dir.file("out.avi.Stale1.part");
  const std::string held = dir.file("out.avi.Held11.part");
  const std::string other = dir.file("other.avi.Stale1.part");
  for (const std::string& path : {stale, held, other}) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const int lockFd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(lockFd, LOCK_EX));
  timespec later{};
  clock_gettime(CLOCK_REALTIME, &later);
  later.tv_sec += 10;
  // Started before the files were changed: none of them is old enough.
  vt::RemoveStaleTemporaryOutputs(dir.file("out.avi"), timespec{1, 0});
  EXPECT_EQ(0, access(stale.c_str(), F_OK));
  vt::RemoveStaleTemporaryOutputs(dir.file("out.avi"), later);
  EXPECT_NE(0, access(stale.c_str(), F_OK));
  EXPECT_EQ(0, access(held.c_str(), F_OK));
  EXPECT_EQ(0, access(other.c_str(), F_OK));
  close(lockFd);
  vt::RemoveStaleTemporaryOutputs(dir.file("out.avi"), later);
  EXPECT_NE(0, access(held.c_str(), F_OK));
  // A folder that cannot be read is no error.
  vt::RemoveStaleTemporaryOutputs(dir.file("missing/out.avi"), later);
}

TEST(TemporaryOutput, TheRecordRemovesWhatIsRecordedUntilItIsForgotten) {
  platformtest::TempDir dir;
  const std::string written = dir.file("out.avi.Write1.part");
  const std::string renamed = dir.file("out.avi.Renam1.part");
  for (const std::string& path : {written, renamed}) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const int writing = vt::RecordTemporaryOutput(written.c_str());
  const int done = vt::RecordTemporaryOutput(renamed.c_str());
  ASSERT_GE(writing, 0);
  ASSERT_GE(done, 0);
  EXPECT_NE(writing, done);
  vt::ForgetTemporaryOutput(done);
  EXPECT_EQ(-1, vt::RecordTemporaryOutput(std::string(PATH_MAX, 'a').c_str()));
  vt::RemoveRecordedTemporaryOutputs();
  EXPECT_NE(0, access(written.c_str(), F_OK));
  EXPECT_EQ(0, access(renamed.c_str(), F_OK));
  // The writer forgets its removed file as it would a renamed one; the slot serves again.
  vt::ForgetTemporaryOutput(writing);
  const int again = vt::RecordTemporaryOutput(renamed.c_str());
  ASSERT_GE(again, 0);
  vt::ForgetTemporaryOutput(again);
  vt::RemoveRecordedTemporaryOutputs();
  EXPECT_EQ(0, access(renamed.c_str(), F_OK));
}

}  // namespace

/*
 * Checks how AvailableMemory turns a process-info folder and a cgroup folder into a byte figure,
 * and how iStabilizer estimates and guards its own memory need. FakeRoot builds such folders in a
 * per-process temporary directory and writes each case's files under it. It then reads them back
 * through AvailableMemory::FromFiles, and kRootCases lists the files and the bytes each case must
 * give. The stabilizer tests check four things about the estimate: it scales with pixels, filter
 * length and look-ahead; it saturates instead of wrapping; it covers the measured peaks in kPeaks
 * within a factor of two; and checkMemoryFor and putNextImage refuse a frame whose estimate
 * exceeds what setAvailableMemory allowed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AvailableMemory.h"
#include "TestSupport.h"
#include "iException.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "rgb/iXRGB.h"

namespace {

// 1048576 bytes; 512 * kMB below is the 512 MB that the refusal message must name.
constexpr uint64_t kMB = 1024 * 1024;

/// A folder standing for the root of a system's files: /proc and /sys/fs/cgroup below it.
class FakeRoot {
public:
  // The folder name carries the process id, so test processes running at the same time under one
  // TempDir get separate roots.
  FakeRoot()
      : m_path(std::filesystem::path(::testing::TempDir()) /
               ("vgtest_" + std::to_string(getpid()) + "_root")) {
    // Clears whatever an earlier run with the same id left behind, so a case reads only the files
    // it wrote itself.
    std::filesystem::remove_all(m_path);
  }
  ~FakeRoot() {
    // The error_code overload is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  // Copying is deleted because every copy's destructor would remove the same folder.
  FakeRoot(const FakeRoot&) = delete;
  FakeRoot& operator=(const FakeRoot&) = delete;

  // relative is a path below the root such as "proc/meminfo". Its parent folders are created
  // first, so a case can name a cgroup file at any depth.
  void Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    testsupport::WriteBytes(file.string(), text);
  }
  // Passes the reader the two folders it would otherwise take from the live system: proc and
  // sys/fs/cgroup under this root. Files a case did not write are simply absent.
  AvailableMemory Read() const {
    return AvailableMemory::FromFiles((m_path / "proc").string(), (m_path / "sys/fs/cgroup").string());
  }

private:
  std::filesystem::path m_path;
};

struct FileText {
  std::string path;  ///< below the root
  std::string text;
};

// A named case: the files to write and the exact byte figure that AvailableMemory must give for
// them.
struct RootCase {
  const char* name;
  std::vector<FileText> files;
  // UINT64_MAX where nothing usable was read, so no limit is known.
  uint64_t bytes;
};

constexpr char kMeminfo[] = "proc/meminfo";
constexpr char kOwn[] = "proc/self/cgroup";
// MemAvailable of 4096 kB is 4194304 bytes, far above every cgroup room in the cases, so in those
// cases the cgroup figure decides.
constexpr char kFourMB[] = "MemTotal: 8000 kB\nMemAvailable: 4096 kB\n";
// The figure of a cgroup v1 limit that was never set.
constexpr char kNoV1Limit[] = "9223372036854771712\n";
// A Slurm task's cgroup v2 path: the job's limit is set two levels above the process.
constexpr char kSlurmV2[] = "0::/system.slice/slurmstepd.scope/job_42/step_0/user/task_0\n";
// The job's and the task's folders below the mount, for the path named in kSlurmV2. Each ends in a
// slash so that a file name can be appended.
constexpr char kSlurmJobV2[] = "sys/fs/cgroup/system.slice/slurmstepd.scope/job_42/";
constexpr char kSlurmTaskV2[] = "sys/fs/cgroup/system.slice/slurmstepd.scope/job_42/step_0/user/task_0/";

// Each figure is the smallest of MemAvailable (kB times 1024) and, for every cgroup with a limit,
// that limit minus its usage, where usage is first reduced by inactive file cache and never goes
// below zero. Examples: 3000 - 1000 = 2000. A usage of 5000 over a limit of 3000 gives 0, not a
// wrapped value. 3000 - (2900 - 1700) = 1800. v1's total_inactive_file gives 4000 - (3900 - 2000)
// = 2100, not the 200 its inactive_file would give. On the job path, 5000 - 4500 = 500 wins over
// the task's unset limit.
const RootCase kRootCases[] = {
    // MemAvailable and the mount's own cgroup v2 files.
    {"MemAvailable alone",
     {{kMeminfo, "MemTotal:  8000 kB\nMemFree:   100 kB\nMemAvailable:    2048 kB\n"}},
     2048 * 1024},
    {"no cgroup limit",
     {{kMeminfo, "MemAvailable: 4 kB\n"},
      {"sys/fs/cgroup/memory.max", "max\n"},
      {"sys/fs/cgroup/memory.current", "123\n"}},
     4096},
    {"a cgroup limit below it",
     {{kMeminfo, kFourMB},
      {"sys/fs/cgroup/memory.max", "3000\n"},
      {"sys/fs/cgroup/memory.current", "1000\n"}},
     2000},
    {"a cgroup limit already used up",
     {{kMeminfo, kFourMB},
      {"sys/fs/cgroup/memory.max", "3000\n"},
      {"sys/fs/cgroup/memory.current", "5000\n"}},
     0},
    {"a cgroup limit without its usage", {{kMeminfo, kFourMB}, {"sys/fs/cgroup/memory.max", "3000\n"}}, 3000},
    {"nothing readable", {}, UINT64_MAX},
    {"a damaged line", {{kMeminfo, "MemAvailable: lots kB\n"}}, UINT64_MAX},
    {"a line without its unit", {{kMeminfo, "MemAvailable: 12\n"}}, UINT64_MAX},
    {"a number beyond 64 bits", {{kMeminfo, "MemAvailable: 99999999999999999999999 kB\n"}}, UINT64_MAX},
    {"kilobytes beyond 64 bits of bytes",
     {{kMeminfo, "MemAvailable: 18446744073709551615 kB\n"}},
     UINT64_MAX},
    {"a damaged cgroup limit",
     {{kMeminfo, "MemAvailable: 1 kB\n"}, {"sys/fs/cgroup/memory.max", "12x\n"}},
     1024},
    // The process's own cgroup v2 and the levels above it.
    {"a limit on the process's own cgroup (systemd-run -p MemoryMax)",
     {{kMeminfo, kFourMB},
      {kOwn, "0::/user.slice/run-r1.scope\n"},
      {"sys/fs/cgroup/user.slice/run-r1.scope/memory.max", "3000\n"},
      {"sys/fs/cgroup/user.slice/run-r1.scope/memory.current", "1000\n"}},
     2000},
    {"a Slurm job's limit above the task",
     {{kMeminfo, kFourMB},
      {kOwn, kSlurmV2},
      {std::string(kSlurmJobV2) + "memory.max", "5000\n"},
      {std::string(kSlurmJobV2) + "memory.current", "4500\n"},
      {std::string(kSlurmTaskV2) + "memory.max", "max\n"},
      {std::string(kSlurmTaskV2) + "memory.current", "100\n"}},
     500},
    {"the smallest room of several limits on the path",
     {{kMeminfo, kFourMB},
      {kOwn, "0::/a/b\n"},
      {"sys/fs/cgroup/a/memory.max", "9000\n"},
      {"sys/fs/cgroup/a/memory.current", "2000\n"},
      {"sys/fs/cgroup/a/b/memory.max", "3000\n"},
      {"sys/fs/cgroup/a/b/memory.current", "1000\n"}},
     2000},
    {"inactive file cache counts as free",
     {{kMeminfo, kFourMB},
      {kOwn, "0::/job\n"},
      {"sys/fs/cgroup/job/memory.max", "3000\n"},
      {"sys/fs/cgroup/job/memory.current", "2900\n"},
      {"sys/fs/cgroup/job/memory.stat", "anon 700\nfile 2200\nactive_file 500\ninactive_file 1700\n"}},
     1800},
    {"more inactive cache than usage",
     {{kMeminfo, kFourMB},
      {kOwn, "0::/job\n"},
      {"sys/fs/cgroup/job/memory.max", "3000\n"},
      {"sys/fs/cgroup/job/memory.current", "100\n"},
      {"sys/fs/cgroup/job/memory.stat", "inactive_file 1700\n"}},
     3000},
    {"a path out of the mount is not followed",
     {{kMeminfo, kFourMB},
      {kOwn, "0::/../outside\n"},
      {"sys/fs/outside/memory.max", "10\n"},
      {"sys/fs/cgroup/memory.max", "3000\n"}},
     3000},
    {"a damaged own cgroup text leaves the mount's limit",
     {{kMeminfo, kFourMB}, {kOwn, "0:/job\ngarbage"}, {"sys/fs/cgroup/memory.max", "3000\n"}},
     3000},
    {"the unified hierarchy of a hybrid system",
     {{kMeminfo, kFourMB},
      {kOwn, "4:memory:/\n0::/job\n"},
      {"sys/fs/cgroup/unified/job/memory.max", "2500\n"}},
     2500},
    // cgroup v1's memory controller.
    {"a v1 limit on the job above the step",
     {{kMeminfo, kFourMB},
      {kOwn,
       "5:cpu,cpuacct:/slurm/uid_1000/job_42/step_batch\n4:memory:/slurm/uid_1000/job_42/step_batch\n0::/\n"},
      {"sys/fs/cgroup/memory/memory.limit_in_bytes", kNoV1Limit},
      {"sys/fs/cgroup/memory/slurm/uid_1000/job_42/memory.limit_in_bytes", "4000\n"},
      {"sys/fs/cgroup/memory/slurm/uid_1000/job_42/memory.usage_in_bytes", "1500\n"},
      {"sys/fs/cgroup/memory/slurm/uid_1000/job_42/step_batch/memory.limit_in_bytes", kNoV1Limit},
      {"sys/fs/cgroup/memory/slurm/uid_1000/job_42/step_batch/memory.usage_in_bytes", "1000\n"}},
     2500},
    {"v1's inactive cache of the cgroup and those below it",
     {{kMeminfo, kFourMB},
      {kOwn, "4:memory:/job\n"},
      {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "4000\n"},
      {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", "3900\n"},
      {"sys/fs/cgroup/memory/job/memory.stat", "inactive_file 100\ntotal_inactive_file 2000\n"}},
     2100},
    {"a v1 controller named among others",
     {{kMeminfo, kFourMB},
      {kOwn, "4:memory_x:/other\n3:cpu,memory:/job\n"},
      {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "1234\n"},
      {"sys/fs/cgroup/memory/other/memory.limit_in_bytes", "10\n"}},
     1234},
    {"a container's v1 mount that is its own cgroup",
     {{kMeminfo, kFourMB},
      {kOwn, "4:memory:/docker/0123abcd\n"},
      {"sys/fs/cgroup/memory/memory.limit_in_bytes", "3000\n"},
      {"sys/fs/cgroup/memory/memory.usage_in_bytes", "500\n"}},
     2500},
    {"no v1 limit set",
     {{kMeminfo, kFourMB},
      {kOwn, "4:memory:/\n"},
      {"sys/fs/cgroup/memory/memory.limit_in_bytes", kNoV1Limit}},
     4096 * 1024},
};

// Each case gets its own FakeRoot inside the loop, so the destructor clears the folder before the
// next case and no file carries over. A damaged, unit-less or overflowing MemAvailable line with
// no cgroup limit leaves UINT64_MAX. An own-cgroup text that cannot be parsed, or a path climbing
// out with "..", falls back to the mount's own limit of 3000.
TEST(AvailableMemory, TakesTheSmallestRoomOfMemAvailableAndTheLimitsOnTheProcesssCgroups) {
  for (const RootCase& c : kRootCases) {
    const FakeRoot root;
    for (const FileText& f : c.files) root.Write(f.path, f.text);
    // The case name goes into the failure message, so a failing row can be found in the table.
    EXPECT_EQ(c.bytes, root.Read().Bytes()) << c.name;
  }
}

TEST(AvailableMemory, TheSystemGivesAFigure) {
  // Reads the live system. Since the machine is unknown, only a positive figure is required.
  EXPECT_GT(AvailableMemory::FromSystem().Bytes(), 0u);
}

// The first argument gives four equal filter lengths and the last is the quality, as in the kPeaks
// loop below.
TEST(StabilizerMemory, EstimateGrowsWithThePixelsAndTheBufferedFrames) {
  Korvane::iStabilizer shortEngine(iVectorUC(4, static_cast<unsigned char>(2)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  Korvane::iStabilizer longEngine(iVectorUC(4, static_cast<unsigned char>(20)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  // Doubling rows and columns quadruples the pixels, and an exact factor of 4 means the estimate
  // here is proportional to the pixel count.
  EXPECT_EQ(4 * shortEngine.estimateMemory(100, 100), shortEngine.estimateMemory(200, 200));
  // Filter lengths 20 against 2 on the same frame size: the longer filters must give the larger
  // estimate.
  EXPECT_LT(shortEngine.estimateMemory(1080, 1920), longEngine.estimateMemory(1080, 1920));
  // Zero rows give zero, not a fixed overhead.
  EXPECT_EQ(0u, shortEngine.estimateMemory(0, 10));
  // Far beyond any memory: saturated, never wrapped round to a small figure.
  EXPECT_EQ(UINT64_MAX, longEngine.estimateMemory(LONG_MAX, LONG_MAX));
}

// Each frame of look-ahead holds a frame more, and beyond the first a pair estimator of its own.
TEST(StabilizerMemory, EstimateGrowsWithTheLookAhead) {
  Korvane::iStabilizer engine(iVectorUC(4, static_cast<unsigned char>(20)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  // The thread count is set before all three readings, so only the look-ahead differs between
  // them.
  engine.setThreadCount(8);
  const uint64_t without = engine.estimateMemory(720, 1280);
  engine.setLookAhead(1);
  const uint64_t one = engine.estimateMemory(720, 1280);
  // From one to eight adds seven frames and seven pair estimators: at least 7 * 18 * 921600 =
  // 116121600 bytes.
  engine.setLookAhead(8);
  const uint64_t eight = engine.estimateMemory(720, 1280);
  // One frame of look-ahead adds at least a frame of 3 bytes a pixel: 3 * 921600 = 2764800 bytes.
  EXPECT_GE(one - without, 3u * 720 * 1280);
  // A pair estimator of quality 3 took 15 bytes a pixel on one thread.
  EXPECT_GE(eight - one, 7u * (3 + 15) * 720 * 1280);
}

struct PeakCase {
  long quality;
  long cols;
  long rows;
  long length;  ///< of every filter
  // Frames of look-ahead, passed to setLookAhead.
  long lookAhead;
  long threads;
  double peakMB;  ///< the largest peak measured, in 10^6 bytes
};

// The peaks that MemoryBench measured (on 8 processors) over the engine's own growth.
const PeakCase kPeaks[] = {
    {3, 1280, 720, 5, 0, 8, 111},   {3, 1280, 720, 5, 1, 8, 113},    {3, 1280, 720, 5, 2, 8, 133},
    {3, 1280, 720, 5, 3, 8, 147},   {3, 1280, 720, 5, 8, 8, 226},    {4, 1280, 720, 5, 0, 8, 109},
    {4, 1280, 720, 5, 1, 8, 110},   {4, 1280, 720, 5, 2, 8, 135},    {4, 1280, 720, 5, 3, 8, 148},
    {4, 1280, 720, 5, 8, 8, 235},   {5, 1280, 720, 5, 0, 8, 428},    {5, 1280, 720, 5, 1, 8, 465},
    {5, 1280, 720, 5, 2, 8, 570},   {5, 1280, 720, 5, 3, 8, 637},    {5, 1280, 720, 5, 8, 8, 899},
    {6, 1280, 720, 5, 0, 8, 175},   {6, 1280, 720, 5, 1, 8, 450},    {6, 1280, 720, 5, 2, 8, 516},
    {6, 1280, 720, 5, 3, 8, 580},   {6, 1280, 720, 5, 8, 8, 912},    {7, 1280, 720, 5, 0, 8, 109},
    {7, 1280, 720, 5, 1, 8, 112},   {7, 1280, 720, 5, 2, 8, 125},    {7, 1280, 720, 5, 3, 8, 143},
    {7, 1280, 720, 5, 8, 8, 206},   {3, 1920, 1080, 5, 0, 8, 230},   {3, 1920, 1080, 5, 1, 8, 253},
    {3, 1920, 1080, 5, 3, 8, 332},  {3, 1920, 1080, 20, 0, 8, 331},  {3, 1920, 1080, 20, 3, 8, 428},
    {4, 1920, 1080, 5, 0, 8, 248},  {4, 1920, 1080, 5, 1, 8, 247},   {4, 1920, 1080, 5, 3, 8, 330},
    {5, 1920, 1080, 5, 0, 8, 1013}, {5, 1920, 1080, 5, 1, 8, 1016},  {5, 1920, 1080, 5, 3, 8, 1421},
    {6, 1920, 1080, 5, 0, 8, 392},  {6, 1920, 1080, 5, 1, 8, 907},   {6, 1920, 1080, 5, 3, 8, 1290},
    {6, 1920, 1080, 20, 0, 8, 486}, {6, 1920, 1080, 20, 3, 8, 1384}, {7, 1920, 1080, 5, 0, 8, 234},
    {7, 1920, 1080, 5, 1, 8, 229},  {7, 1920, 1080, 5, 3, 8, 301},   {3, 3840, 2160, 5, 0, 8, 852},
    {3, 3840, 2160, 5, 1, 8, 905},  {3, 3840, 2160, 5, 3, 8, 1088},  {5, 3840, 2160, 5, 0, 8, 3294},
    {5, 3840, 2160, 5, 1, 8, 3631}, {5, 3840, 2160, 5, 3, 8, 4656},  {6, 3840, 2160, 5, 0, 8, 1540},
    {6, 3840, 2160, 5, 1, 8, 2920}, {6, 3840, 2160, 5, 3, 8, 4759},  {3, 1280, 720, 5, 0, 16, 120},
    {3, 1280, 720, 5, 1, 16, 132},  {3, 1280, 720, 5, 3, 16, 171},   {3, 1280, 720, 5, 8, 16, 259},
    {5, 1280, 720, 5, 0, 16, 603},  {5, 1280, 720, 5, 1, 16, 722},   {5, 1280, 720, 5, 3, 16, 971},
    {5, 1280, 720, 5, 8, 16, 1296}, {6, 1280, 720, 5, 0, 16, 176},   {6, 1280, 720, 5, 1, 16, 682},
    {6, 1280, 720, 5, 3, 16, 815},  {6, 1280, 720, 5, 8, 16, 1221},  {7, 1280, 720, 5, 0, 16, 115},
    {7, 1280, 720, 5, 1, 16, 127},  {7, 1280, 720, 5, 3, 16, 164},   {7, 1280, 720, 5, 8, 16, 231},
    {3, 1280, 720, 5, 0, 32, 141},  {3, 1280, 720, 5, 1, 32, 169},   {3, 1280, 720, 5, 3, 32, 200},
    {3, 1280, 720, 5, 8, 32, 307},  {5, 1280, 720, 5, 0, 32, 979},   {5, 1280, 720, 5, 1, 32, 1016},
    {5, 1280, 720, 5, 3, 32, 1181}, {5, 1280, 720, 5, 8, 32, 1724},  {6, 1280, 720, 5, 0, 32, 177},
    {6, 1280, 720, 5, 1, 32, 993},  {6, 1280, 720, 5, 3, 32, 1164},  {6, 1280, 720, 5, 8, 32, 1529},
    {7, 1280, 720, 5, 0, 32, 147},  {7, 1280, 720, 5, 1, 32, 155},   {7, 1280, 720, 5, 3, 32, 184},
    {7, 1280, 720, 5, 8, 32, 270},
};

// A frame size that the guard accepts must fit: the estimate covers every peak measured, for
// every quality, look-ahead and thread count; and it stays below twice the peak, so that sizes
// that fit are not refused.
TEST(StabilizerMemory, TheEstimateCoversThePeaksMeasuredForEveryQualityLookAheadAndThreads) {
  // The engine is built with the case's filter length and quality and then given its look-ahead
  // and thread count, all before the estimate is taken.
  for (const PeakCase& c : kPeaks) {
    Korvane::iStabilizer engine(iVectorUC(4, static_cast<unsigned char>(c.length)), 0, 1, 0, 0, 0, 0, 0, 0,
                                c.quality);
    engine.setLookAhead(c.lookAhead);
    engine.setThreadCount(c.threads);
    // Bytes divided by 1e6 to match peakMB. For the first row (quality 3, 1280x720, no look-ahead,
    // 8 threads, peak 111) the estimate must lie in [111, 222).
    const double estimate = static_cast<double>(engine.estimateMemory(c.rows, c.cols)) / 1e6;
    const std::string name = "quality " + std::to_string(c.quality) + ", " + std::to_string(c.cols) + "x" +
                             std::to_string(c.rows) + ", lengths " + std::to_string(c.length) +
                             ", look-ahead " + std::to_string(c.lookAhead) + ", " +
                             std::to_string(c.threads) + " threads";
    EXPECT_GE(estimate, c.peakMB) << name;
    EXPECT_LT(estimate, 2 * c.peakMB) << name;
  }
}

TEST(StabilizerMemory, AHugeFrameSizeIsRefusedClearlyAndANormalOnePasses) {
  Korvane::iStabilizer engine(iVectorUC(4, static_cast<unsigned char>(20)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  // Available memory is set explicitly, so the outcome does not depend on the machine running the
  // test.
  engine.setAvailableMemory(512 * kMB);
  try {
    // Must throw iException. The FAIL line runs only if it does not.
    engine.checkMemoryFor(8000, 8000);
    FAIL() << "an 8000x8000 frame fitted in 512 MB";
  } catch (const iException& e) {
    // The message must name the function, the frame size and the available figure in MB.
    const std::string text = e.what();
    EXPECT_NE(std::string::npos, text.find("iStabilizer::checkMemoryFor")) << text;
    EXPECT_NE(std::string::npos, text.find("frames of 8000x8000 pixels need about")) << text;
    EXPECT_NE(std::string::npos, text.find("but only 512 MB are available")) << text;
  }
  // A 576x720 frame must fit in the same 512 MB.
  EXPECT_NO_THROW(engine.checkMemoryFor(576, 720));
}

TEST(StabilizerMemory, TheFirstFrameIsRefusedBeforeItIsBuffered) {
  Korvane::iStabilizer engine(iVectorUC(4, static_cast<unsigned char>(3)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  const iXRGB frame(64, 80, iClear::Yes);
  // Just below the need of this size: refused, and nothing was taken in.
  engine.setAvailableMemory(engine.estimateMemory(64, 80) - 1);
  // Recorded to show that a refused frame leaves the pending count unchanged.
  const long pending = engine.getPendingImageCount();
  EXPECT_THROW(engine.putNextImage(frame), iException);
  EXPECT_EQ(pending, engine.getPendingImageCount());
  iXRGB out;
  // A return of 0 shows that no output frame exists after the refusal.
  EXPECT_EQ(0, engine.getNextImage(out));
  // Exactly the need: accepted.
  engine.setAvailableMemory(engine.estimateMemory(64, 80));
  EXPECT_NO_THROW(engine.putNextImage(frame));
  // An accepted frame lowers the pending count by one.
  EXPECT_EQ(pending - 1, engine.getPendingImageCount());
}

}  // namespace

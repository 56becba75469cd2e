#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "Parallel.h"
#include "TestSupport.h"

namespace {

// Back-to-back jobs of changing sizes: a worker that wakes late for one job must never
// take part of the next one twice (that once left the pool waiting forever).
TEST(ParallelRows, EveryRowRunsExactlyOnceAcrossManyJobs) {
  std::vector<std::atomic<int>> hits(4096);
  for (int job = 0; job < 3000; ++job) {
    // Alternate many-chunk and few-chunk jobs: the pattern that exposed the race.
    const long n = (job % 2 == 0) ? 64 + (job * 37) % 4000 : 2;
    const long minChunk = (job % 3 == 0) ? 1 : 2;
    for (long i = 0; i < n; ++i) hits[i].store(0);
    ParallelRows(n, minChunk, [&](long b, long e) {
      for (long i = b; i < e; ++i) hits[i].fetch_add(1);
    });
    for (long i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << "job " << job << " row " << i;
  }
}

TEST(ParallelRows, ChunksDoNotDependOnTheThreadCount) {
  auto chunks = [](int threads) {
    SetParallelThreadCount(threads);
    std::vector<std::pair<long, long>> seen(64, {-1, -1});
    std::atomic<int> count{0};
    ParallelRows(1000, 3, [&](long b, long e) { seen[count.fetch_add(1)] = {b, e}; });
    SetParallelThreadCount(0);
    seen.resize(count.load());
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  EXPECT_EQ(chunks(1), chunks(8));
}

TEST(ParallelRows, ExceptionInABodyReachesTheCaller) {
  EXPECT_THROW(ParallelRows(100, 1, [](long b, long) {
                 if (b == 0) throw std::runtime_error("boom");
               }),
               std::runtime_error);
  // The pool stays usable afterwards.
  std::atomic<long> sum{0};
  ParallelRows(100, 1, [&](long b, long e) { sum += e - b; });
  EXPECT_EQ(sum.load(), 100);
}

// The chunks one call hands to its body, sorted, and whether every chunk ran on the calling
// thread in ascending order.
struct ChunkLog {
  std::vector<std::pair<long, long>> chunks;
  bool inlineInOrder = true;
};

template <class Call>
ChunkLog LogChunks(Call call) {
  ChunkLog log;
  std::mutex m;
  const std::thread::id caller = std::this_thread::get_id();
  call([&](long b, long e) {
    std::lock_guard<std::mutex> lock(m);
    if (std::this_thread::get_id() != caller || (!log.chunks.empty() && log.chunks.back().second != b))
      log.inlineInOrder = false;
    log.chunks.emplace_back(b, e);
  });
  std::sort(log.chunks.begin(), log.chunks.end());
  return log;
}

TEST(ParallelRowsIfWorth, SameChunksAsParallelRowsAndSmallJobsRunInline) {
  struct Case {
    long n, minChunk, workPerRow;
    bool small;  // n * workPerRow below parallel::kMinWork
  };
  const long k = parallel::kMinWork;
  const Case cases[] = {
      {1, 1, 1, true},           {100, 3, 10, true},          {k / 64 - 1, 1, 64, true},
      {k / 64, 1, 64, false},    {1000, 7, k, false},         {5000, 16, 0, true},
      {5000, 16, -3, true},      {3, 1, LONG_MAX, false},     {k, 1, 1, false},
      {k - 1, 1, 1, true},       {640, 32, k / 640 + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " rows of " + std::to_string(c.workPerRow));
    for (int threads : {1, 3, 8}) {
      testsupport::ThreadCountGuard guard(threads);
      const ChunkLog plain = LogChunks([&](auto body) { ParallelRows(c.n, c.minChunk, body); });
      const ChunkLog worth =
          LogChunks([&](auto body) { ParallelRowsIfWorth(c.n, c.minChunk, c.workPerRow, body); });
      EXPECT_EQ(worth.chunks, plain.chunks);
      if (c.small || threads == 1) {
        EXPECT_TRUE(worth.inlineInOrder);
      }
    }
  }
}

TEST(ParallelRowsIfWorth, ExceptionOfAnInlineJobReachesTheCaller) {
  EXPECT_THROW(ParallelRowsIfWorth(10, 1, 1, [](long b, long) {
                 if (b == 5) throw std::runtime_error("boom");
               }),
               std::runtime_error);
}

// Jobs far apart let the workers fall asleep, so each job has to wake them again; the
// thread count changes between jobs. No row may be lost or run twice.
TEST(ParallelRows, EveryRowRunsExactlyOnceWhenWorkersSleepBetweenJobs) {
  std::vector<std::atomic<int>> hits(640);
  const int threadCounts[] = {0, 2, 8, 3, 0, 1, 5};
  for (int job = 0; job < 21; ++job) {
    testsupport::ThreadCountGuard guard(threadCounts[job % 7]);
    const long n = 64 + (job * 97) % 577;
    for (long i = 0; i < n; ++i) hits[i].store(0);
    ParallelRows(n, 1 + job % 5, [&](long b, long e) {
      for (long i = b; i < e; ++i) hits[i].fetch_add(1);
    });
    for (long i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << "job " << job << " row " << i;
    if (job % 3 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

TEST(ParallelRows, NestedCallsRunInlineOnTheCallingThread) {
  std::atomic<int> outsideCaller{0};
  std::atomic<long> rows{0};
  ParallelRows(64, 1, [&](long, long) {
    const std::thread::id me = std::this_thread::get_id();
    ParallelRows(100, 1, [&](long b, long e) {
      if (std::this_thread::get_id() != me) ++outsideCaller;
      rows += e - b;
    });
  });
  EXPECT_EQ(outsideCaller.load(), 0);
  EXPECT_EQ(rows.load(), 6400);
}

}  // namespace

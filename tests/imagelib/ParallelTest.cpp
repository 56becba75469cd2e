#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "Parallel.h"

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

}  // namespace

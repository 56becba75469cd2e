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

#include <sched.h>

#include <set>

#include "Parallel.h"
#include "TestSupport.h"
#include "ErrExit.h"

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
    testsupport::ThreadCountGuard guard(threads);
    std::vector<std::pair<long, long>> seen(64, {-1, -1});
    std::atomic<int> count{0};
    ParallelRows(1000, 3, [&](long b, long e) { seen[count.fetch_add(1)] = {b, e}; });
    seen.resize(count.load());
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  const auto one = chunks(1);
  EXPECT_EQ(one.size(), 64u);
  for (const int threads : testsupport::kThreadCounts) EXPECT_EQ(chunks(threads), one) << threads << " threads";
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

// ---- Several callers, arenas and caps ----

/// The threads that ran the chunks of some jobs, collected under a lock.
/// The threads that ran chunks, and how many ran at once at most. A cap bounds the second
/// only: a worker may leave the arena between chunks and another take its place.
class ThreadSet {
public:
  void Enter() {
    const int now = ++m_inside;
    int most = m_most.load();
    while (now > most && !m_most.compare_exchange_weak(most, now)) {
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ids.insert(std::this_thread::get_id());
  }
  void Leave() { --m_inside; }
  std::set<std::thread::id> Ids() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ids;
  }
  int MostAtOnce() const { return m_most.load(); }

private:
  mutable std::mutex m_mutex;
  std::set<std::thread::id> m_ids;
  std::atomic<int> m_inside{0};
  std::atomic<int> m_most{0};
};

/// A job whose chunks each take a little while, so that every thread that can join does.
void SlowJob(ThreadSet& threads, std::atomic<long>& rows) {
  ParallelRows(64, 1, [&](long b, long e) {
    threads.Enter();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    rows += e - b;
    threads.Leave();
  });
}

// Callers on several threads at once, some inside arenas of their own with different caps:
// every row runs once, and no caller's chunks run on another caller's thread (each works
// in its own arena, so per-thread scratch of one caller is never touched by another's).
TEST(ParallelRows, SeveralCallersAtOnce) {
  constexpr int kCallers = 6;
  const int caps[kCallers] = {0, 1, 2, 3, 8, 0};
  // Threads are told apart by a mark of their own, not by their ids: the id of a caller that
  // has ended may be given to a worker started later.
  static thread_local int t_caller = -1;
  std::vector<std::atomic<int>> crossed(kCallers * kCallers);
  std::atomic<int> lostOrTwice{0};
  std::atomic<int> started{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      t_caller = i;
      ++started;
      while (started.load() < kCallers) std::this_thread::yield();
      std::vector<std::atomic<int>> hits(3000);
      auto jobs = [&] {
        for (int job = 0; job < 200; ++job) {
          const long n = 1 + (job * 131 + i * 17) % 3000;
          for (long r = 0; r < n; ++r) hits[static_cast<size_t>(r)].store(0);
          ParallelRows(n, 1 + job % 4, [&](long b, long e) {
            if (t_caller >= 0 && t_caller != i) ++crossed[static_cast<size_t>(i * kCallers + t_caller)];
            for (long r = b; r < e; ++r) hits[static_cast<size_t>(r)].fetch_add(1);
          });
          for (long r = 0; r < n; ++r)
            if (hits[static_cast<size_t>(r)].load() != 1) ++lostOrTwice;
        }
      };
      if (i % 2 == 0) {
        jobs();  // in the thread's own arena
      } else {
        ParallelArena arena(caps[i]);
        arena.Run(jobs);
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(lostOrTwice.load(), 0);
  for (int i = 0; i < kCallers; ++i)
    for (int j = 0; j < kCallers; ++j)
      EXPECT_EQ(crossed[static_cast<size_t>(i * kCallers + j)].load(), 0) << "caller " << i << " ran on caller " << j;
}

TEST(ParallelArena, CapsTheThreadsOfItsJobs) {
  for (const int cap : {1, 2, 3}) {
    ParallelArena arena(cap);
    EXPECT_EQ(arena.Threads(), cap);
    ThreadSet threads;
    std::atomic<long> rows{0};
    int inside = 0;
    int inChunk = 0;
    arena.Run([&] {
      inside = ParallelThreadCount();
      ParallelRows(4, 1, [&](long b, long) {
        if (b == 0) inChunk = ParallelThreadCount();
      });
      for (int job = 0; job < 8; ++job) SlowJob(threads, rows);
    });
    EXPECT_EQ(inside, cap);
    EXPECT_EQ(inChunk, 1);
    EXPECT_EQ(rows.load(), 8 * 64);
    EXPECT_LE(threads.MostAtOnce(), cap);
    if (cap == 1) {
      EXPECT_EQ(threads.Ids(), std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
}

TEST(ParallelArena, FollowsTheProcessDefaultUntilCapped) {
  testsupport::ThreadCountGuard guard(3);
  ParallelArena arena;
  EXPECT_EQ(arena.RequestedThreads(), 0);
  EXPECT_EQ(arena.Threads(), 3);
  SetParallelThreadCount(2);
  int inside = 0;
  arena.Run([&] { inside = ParallelThreadCount(); });
  EXPECT_EQ(inside, 2);
  arena.SetThreads(5);
  arena.Run([&] { inside = ParallelThreadCount(); });
  EXPECT_EQ(inside, 5);
  arena.SetThreads(1000);
  EXPECT_EQ(arena.Threads(), parallel::kMaxThreads);
  SetParallelThreadCount(0);
  EXPECT_EQ(ParallelThreadCount(), std::min(parallel::ProcessorCount(), parallel::kMaxThreads));
}

TEST(ParallelArena, ExceptionsKeepTheirTypeAndNestedRunsWork) {
  ParallelArena arena(3);
  EXPECT_EQ(testsupport::ThrownText([&] { arena.Run([] { ErrExit("test", "boom"); }); }),
            testsupport::Err("test", "boom"));
  EXPECT_THROW(arena.Run([] {
                 ParallelRows(64, 1, [](long b, long) {
                   if (b == 5) throw std::out_of_range("chunk");
                 });
               }),
               std::out_of_range);
  long rows = 0;
  arena.Run([&] {
    arena.Run([&] {
      std::atomic<long> sum{0};
      ParallelRows(100, 1, [&](long b, long e) { sum += e - b; });
      rows = sum.load();
    });
  });
  EXPECT_EQ(rows, 100);
}

// A grid of tasks in which (i, j) may start once (i - 1, j) and (i, j - 1) are done, as in a
// wavefront: every task runs once and after its predecessors, for any thread count.
struct Grid {
  static constexpr long kSide = 24;
  std::vector<std::atomic<long>> pending = std::vector<std::atomic<long>>(kSide * kSide);
  std::vector<std::atomic<int>> done = std::vector<std::atomic<int>>(kSide * kSide);
  std::atomic<int> outOfOrder{0};
  long throwAt = -1;

  void Reset() {
    for (long i = 0; i < kSide; ++i)
      for (long j = 0; j < kSide; ++j) {
        pending[static_cast<size_t>(i * kSide + j)].store((i > 0) + (j > 0));
        done[static_cast<size_t>(i * kSide + j)].store(0);
      }
  }

  static void Task(ParallelTasks& tasks, void* context, long t) {
    Grid& g = *static_cast<Grid*>(context);
    (void)g.pending[static_cast<size_t>(t)].load(std::memory_order_acquire);
    if (t == g.throwAt) throw std::runtime_error("task");
    const long i = t / kSide;
    const long j = t % kSide;
    const bool aboveDone = i == 0 || g.done[static_cast<size_t>(t - kSide)].load();
    const bool leftDone = j == 0 || g.done[static_cast<size_t>(t - 1)].load();
    if (!aboveDone || !leftDone) ++g.outOfOrder;
    g.done[static_cast<size_t>(t)].fetch_add(1);
    for (const long next : {j + 1 < kSide ? t + 1 : -1L, i + 1 < kSide ? t + kSide : -1L})
      if (next >= 0 && g.pending[static_cast<size_t>(next)].fetch_sub(1, std::memory_order_acq_rel) == 1)
        tasks.Spawn(next);
  }
};

TEST(ParallelTasks, EveryTaskRunsOnceAfterItsPredecessors) {
  ParallelTasks tasks;
  Grid grid;
  for (const int threads : testsupport::kThreadCounts) {
    testsupport::ThreadCountGuard guard(threads);
    for (int rep = 0; rep < 5; ++rep) {
      grid.Reset();
      tasks.Run(&Grid::Task, &grid, 0);
      for (const std::atomic<int>& d : grid.done) ASSERT_EQ(d.load(), 1) << threads << " threads";
    }
  }
  EXPECT_EQ(grid.outOfOrder.load(), 0);
}

TEST(ParallelTasks, ExceptionOfATaskReachesTheCallerAndTheRunnerStaysUsable) {
  ParallelTasks tasks;
  Grid grid;
  for (const int threads : {1, 3}) {
    testsupport::ThreadCountGuard guard(threads);
    grid.Reset();
    grid.throwAt = Grid::kSide + 3;
    EXPECT_THROW(tasks.Run(&Grid::Task, &grid, 0), std::runtime_error) << threads << " threads";
    grid.Reset();
    grid.throwAt = -1;
    tasks.Run(&Grid::Task, &grid, 0);
    for (const std::atomic<int>& d : grid.done) ASSERT_EQ(d.load(), 1) << threads << " threads";
  }
}

// The processor count comes from the affinity mask, not from the machine's size.
// Two jobs side by side, each with parallel jobs of its own: every row of both runs once,
// the jobs inside see the arena's count (and inline counts inside their chunks), and with
// one thread the side job runs first on the calling thread.
TEST(ParallelBesideThreads, BothJobsAndTheirInnerJobsRunOnceWithTheArenasCount) {
  for (const int cap : {1, 2, 3, 8}) {
    ParallelArena arena(cap);
    std::vector<std::atomic<int>> sideRows(5000);
    std::vector<std::atomic<int>> mainRows(5000);
    int sideCount = 0;
    int mainCount = 0;
    int sideChunkCount = 0;
    std::vector<int> order;
    std::mutex orderMutex;
    auto record = [&](int who) {
      std::lock_guard<std::mutex> lock(orderMutex);
      if (order.empty() || order.back() != who) order.push_back(who);
    };
    for (int rep = 0; rep < 20; ++rep) {
      for (auto& r : sideRows) r.store(0);
      for (auto& r : mainRows) r.store(0);
      order.clear();
      arena.Run([&] {
        ParallelBeside(
            [&] {
              record(1);
              sideCount = ParallelThreadCount();
              ParallelRows(5000, 7, [&](long b, long e) {
                if (b == 0) sideChunkCount = ParallelThreadCount();
                for (long i = b; i < e; ++i) sideRows[static_cast<size_t>(i)].fetch_add(1);
              });
            },
            [&] {
              record(2);
              mainCount = ParallelThreadCount();
              ParallelRows(5000, 11, [&](long b, long e) {
                for (long i = b; i < e; ++i) mainRows[static_cast<size_t>(i)].fetch_add(1);
              });
            });
      });
      for (size_t i = 0; i < sideRows.size(); ++i) {
        ASSERT_EQ(sideRows[i].load(), 1) << cap << " threads, side row " << i;
        ASSERT_EQ(mainRows[i].load(), 1) << cap << " threads, main row " << i;
      }
      EXPECT_EQ(sideCount, cap);
      EXPECT_EQ(mainCount, cap);
      EXPECT_EQ(sideChunkCount, 1);
      if (cap == 1) {
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
      }
    }
  }
}

TEST(ParallelBesideThreads, BothJobsEndAndTheSideJobsExceptionWins) {
  for (const int cap : {1, 3}) {
    ParallelArena arena(cap);
    std::atomic<int> ended{0};
    auto run = [&](bool sideThrows, bool mainThrows) {
      arena.Run([&] {
        ParallelBeside(
            [&] {
              ParallelRows(64, 1, [](long, long) {});
              ++ended;
              if (sideThrows) throw std::out_of_range("side");
            },
            [&] {
              ++ended;
              if (mainThrows) ErrExit("main", "boom");
            });
      });
    };
    ended = 0;
    EXPECT_THROW(run(true, true), std::out_of_range) << cap;
    EXPECT_EQ(ended.load(), 2);
    ended = 0;
    EXPECT_EQ(testsupport::ThrownText([&] { run(false, true); }), testsupport::Err("main", "boom")) << cap;
    EXPECT_EQ(ended.load(), 2);
    ended = 0;
    EXPECT_NO_THROW(run(false, false));
    EXPECT_EQ(ended.load(), 2);
  }
}

TEST(ParallelCounts, ProcessorCountFollowsTheAffinityMask) {
  EXPECT_EQ(parallel::ProcessorCount(), parallel::AffinityProcessorCount());
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  ASSERT_FALSE(cpus.empty());
  for (const size_t want : {size_t{1}, size_t{2}}) {
    if (cpus.size() < want) continue;
    int seen = 0;
    std::thread pinned([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (size_t k = 0; k < want; ++k) CPU_SET(cpus[k], &set);
      if (sched_setaffinity(0, sizeof set, &set) == 0) seen = parallel::AffinityProcessorCount();
    });
    pinned.join();
    EXPECT_EQ(seen, static_cast<int>(want));
  }
}

}  // namespace

// Tasks that run on after the call that started them: every task runs once, its parallel
// loops use the arena's threads (none with `alone`), failures reach Wait, a waiter runs its
// own group's untaken tasks and nothing else, and nothing outlives the group or stops a new
// thread cap.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ErrExit.h"
#include "Parallel.h"
#include "ParallelGroup.h"
#include "TestSupport.h"

namespace {

constexpr long kRows = 4000;

/// Rows counted by the tasks of one round, and the thread counts their loops saw.
struct Round {
  std::vector<std::atomic<int>> rows = std::vector<std::atomic<int>>(kRows);
  std::atomic<int> tasks{0};
  std::atomic<int> widest{0};
};

/// A task: one parallel loop over the rows, counting each, noting its thread count.
void CountRows(Round& round) {
  const int threads = ParallelThreadCount();
  int seen = round.widest.load();
  while (threads > seen && !round.widest.compare_exchange_weak(seen, threads)) {
  }
  ParallelRows(kRows, 7, [&](long b, long e) {
    for (long i = b; i < e; ++i) round.rows[static_cast<size_t>(i)].fetch_add(1);
  });
  round.tasks.fetch_add(1);
}

TEST(ParallelGroupThreads, TasksStartedInOneCallAreAllDoneAfterWaitInTheNext) {
  for (const int cap : testsupport::kThreadCounts) {
    for (const bool alone : {false, true}) {
      ParallelArena arena(cap);
      ParallelGroup group;
      Round round;
      constexpr int kTasks = 6;
      arena.Run([&] {
        for (int t = 0; t < kTasks; ++t) group.Start([&] { CountRows(round); }, alone);
      });
      arena.Run([&] { group.Wait(); });
      EXPECT_EQ(round.tasks.load(), kTasks) << cap;
      for (long i = 0; i < kRows; ++i) ASSERT_EQ(round.rows[static_cast<size_t>(i)].load(), kTasks) << cap;
      EXPECT_EQ(round.widest.load(), alone ? 1 : cap) << cap << (alone ? ", alone" : "");
    }
  }
}

// A chain of tasks, each starting the next on another group, as a pair's stages do: waiting
// for the groups in the order of the chain finds every task done.
TEST(ParallelGroupThreads, TasksStartTasksOfOtherGroupsAndWaitsInOrderSeeThemAll) {
  for (const int cap : testsupport::kThreadCounts) {
    ParallelArena arena(cap);
    constexpr int kGroups = 5;
    std::vector<std::unique_ptr<ParallelGroup>> groups;
    for (int g = 0; g < kGroups; ++g) groups.push_back(std::make_unique<ParallelGroup>());
    std::vector<int> done(kGroups, 0);
    std::function<void(int)> step = [&](int g) {
      ParallelRows(256, 1, [](long, long) {});
      done[static_cast<size_t>(g)] = 1;
      if (g + 1 < kGroups) groups[static_cast<size_t>(g + 1)]->Start([&step, g] { step(g + 1); });
    };
    arena.Run([&] { groups[0]->Start([&] { step(0); }); });
    arena.Run([&] {
      for (auto& g : groups) g->Wait();
    });
    for (int g = 0; g < kGroups; ++g) EXPECT_EQ(done[static_cast<size_t>(g)], 1) << cap << ", group " << g;
  }
}

// The arena's one thread besides the caller's is held by a task of another group: Wait runs
// its group's task itself instead of waiting for that thread, and leaves a third group's
// task alone (a waiter that ran other work could be held up by it for as long as it ran).
// The waited group goes before its ticket comes up; the held thread then finds the task
// taken.
TEST(ParallelGroupThreads, WaitRunsItsOwnUntakenTasksAndNothingElse) {
  ParallelArena arena(2);
  ParallelGroup busy, other;
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, release = false;
  arena.Run([&] {
    busy.Start([&] {
      std::unique_lock<std::mutex> lock(mutex);
      held = true;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return held; });
  }
  std::thread::id ranOn;
  std::atomic<bool> otherRan{false};
  {
    ParallelGroup mine;
    arena.Run([&] {
      mine.Start([&] { ranOn = std::this_thread::get_id(); });
      other.Start([&] { otherRan = true; });
      mine.Wait();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(otherRan.load());
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  arena.Run([&] {
    busy.Wait();
    other.Wait();
  });
  EXPECT_TRUE(otherRan.load());
}

// A thread that waits for a task running elsewhere takes chunks of that task's parallel loop
// (with two threads, the loop had no other thread to share it): the task's own thread holds
// its first chunk until the waiter has taken one.
TEST(ParallelGroupThreads, AWaiterTakesChunksOfTheLoopOfTheTaskItWaitsFor) {
  ParallelArena arena(2);
  ParallelGroup group;
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false, waiterTookAChunk = false, gaveUp = false;
  const std::thread::id waiter = std::this_thread::get_id();
  arena.Run([&] {
    group.Start([&] {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        started = true;
      }
      changed.notify_all();
      ParallelRows(64, 1, [&](long, long) {
        std::unique_lock<std::mutex> lock(mutex);
        if (std::this_thread::get_id() == waiter) {
          waiterTookAChunk = true;
          changed.notify_all();
          return;
        }
        if (gaveUp) return;
        if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return waiterTookAChunk; }))
          gaveUp = true;
      });
    });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return started; });
  }
  arena.Run([&] { group.Wait(); });
  EXPECT_TRUE(waiterTookAChunk);
  EXPECT_FALSE(gaveUp);
}

TEST(ParallelGroupThreads, FailureReachesWaitOnceAndTheGroupStaysUsable) {
  for (const int cap : {1, 3}) {
    ParallelArena arena(cap);
    ParallelGroup group;
    std::atomic<int> ran{0};
    arena.Run([&] {
      group.Start([&] {
        ++ran;
        ErrExit("task", "boom");
      });
      group.Start([&] { ++ran; });
    });
    EXPECT_EQ(testsupport::ThrownText([&] { arena.Run([&] { group.Wait(); }); }),
              testsupport::Err("task", "boom"))
        << cap;
    EXPECT_EQ(ran.load(), 2) << cap;
    EXPECT_NO_THROW(arena.Run([&] { group.Wait(); })) << cap;
    arena.Run([&] { group.Start([&] { ++ran; }); });
    EXPECT_NO_THROW(arena.Run([&] { group.Wait(); })) << cap;
    EXPECT_EQ(ran.load(), 3) << cap;
  }
}

// A new cap while tasks run: they end on the arena they started in, and the jobs after them
// take the new cap.
TEST(ParallelGroupThreads, NewCapWaitsForTheRunningTasksAndDestructorWaitsToo) {
  ParallelArena arena(3);
  Round round;
  {
    ParallelGroup group;
    arena.Run([&] {
      for (int t = 0; t < 4; ++t) group.Start([&] { CountRows(round); });
    });
    arena.SetThreads(2);
    int inside = 0;
    arena.Run([&] { inside = ParallelThreadCount(); });
    EXPECT_TRUE(inside == 2 || inside == 3) << inside;
  }
  // The group's destructor waited.
  EXPECT_EQ(round.tasks.load(), 4);
  for (long i = 0; i < kRows; ++i) ASSERT_EQ(round.rows[static_cast<size_t>(i)].load(), 4);
  int after = 0;
  arena.Run([&] { after = ParallelThreadCount(); });
  EXPECT_EQ(after, 2);
}

}  // namespace

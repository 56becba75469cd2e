#pragma once
// The threads of one arena that wait for work without spinning: each member is a task of
// the arena's scheduler that runs the work handed to it and, when there is none, sleeps on a
// condition until work comes or it has been idle for a while (then its thread goes back to
// the scheduler, which puts it to sleep after a short search). Work goes straight to an idle
// member, else into a queue that the members empty; up to `members` of them run at once.
// The scheduler's own idle threads search for work by spinning and yielding before they
// sleep, for every job that ends; between a video frame's calls that cost more than the work.

#include <oneapi/tbb/task_arena.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ParallelContext.h"

namespace parallel_internal {

class ParallelCrew : public std::enable_shared_from_this<ParallelCrew> {
public:
  /// How long a member without work waits before its thread goes back to the scheduler.
  static constexpr std::chrono::milliseconds kLinger{50};

  /// Members are tasks of arena, at most `members` at once.
  ParallelCrew(tbb::task_arena& arena, int members);
  ParallelCrew(const ParallelCrew&) = delete;
  ParallelCrew& operator=(const ParallelCrew&) = delete;

  /// Hands work to an idle member, or queues it and starts a member when fewer than the most
  /// run; false once the crew is stopped (the caller then runs the work itself). Work must not
  /// throw. Short work that a thread waits for (a loop's chunks: `first`) goes ahead of the
  /// rest, and a thread in HelpUntil takes it too.
  bool Post(std::function<void()> work, bool first);
  /// The calling thread, which is no member, runs the short work posted `first` until done()
  /// holds, and sleeps while there is none; done() is asked under the crew's lock, again
  /// after every Poke.
  void HelpUntil(const std::function<bool()>& done);
  /// The threads in HelpUntil ask their done() again.
  void Poke();
  /// The idle members leave, so that their threads take the scheduler's own tasks.
  void Dismiss();
  /// No member is started any more and the idle ones leave; the busy ones leave after their
  /// work and the queue. The arena may go then: members only touch the crew.
  void Stop();

private:
  /// An idle member, waiting for work or to be told to leave.
  struct Idle {
    std::condition_variable wake;
    std::function<void()> work;
    enum class State { Waiting, Given, Leave } state = State::Waiting;
    bool helper = false;  ///< a thread in HelpUntil: takes the first work only
  };
  /// An idle thread that takes work posted first or not; null when there is none.
  Idle* TakeIdle(bool first);
  /// The idle threads in HelpUntil (helpers) or the idle members stop waiting.
  void Release(bool helpers);
  /// A member's life: runs queued or given work until it is idle too long or told to leave.
  void Serve();
  /// A started member's entry on a scheduler thread.
  static void Member(ParallelCrew* crew);

  tbb::task_arena& m_arena;
  const int m_limit;
  std::mutex m_mutex;  ///< guards everything below
  std::deque<std::function<void()>> m_first;  ///< short work that a thread waits for
  std::deque<std::function<void()>> m_queue;
  std::vector<Idle*> m_idle;  ///< the last to wait is given work first (its caches are warm)
  int m_members = 0;          ///< started and not left
  bool m_stopped = false;
  HandOver m_sync;  ///< a member's start
};

}  // namespace parallel_internal

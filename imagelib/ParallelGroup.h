#pragma once

#include <exception>
#include <functional>
#include <memory>

/// Tasks that keep running on the threads of the current arena after the call that started
/// them has returned, such as work on a frame that the next call needs. Wait, from inside
/// the same arena (ParallelArena::Run), waits for every task of the group started so far:
/// it runs those of them that no thread has taken yet itself, in the order they were
/// started, and while the others run it takes chunks of parallel loops that are waited for
/// (such as those of the tasks it waits for) or sleeps; it runs no other task meanwhile, so
/// a thread that waits for one group is not held up by another's work. A task may start tasks
/// of any group of the same arena, but must never wait for one (a waiting task could hold up
/// the task it waits for beneath it on its own thread).
///
/// Outside every arena, with one thread, or inside a chunk or task of a parallel loop, a
/// task runs at once on the calling thread. A task's parallel loops use the arena's threads
/// as the starting call's would.
class ParallelGroup {
public:
  ParallelGroup();
  /// Waits for the tasks still running; their failures are dropped.
  ~ParallelGroup();
  ParallelGroup(const ParallelGroup&) = delete;
  ParallelGroup& operator=(const ParallelGroup&) = delete;

  /// Starts body on a task of this group (see above). alone: the task's parallel jobs run
  /// inline on its own thread, so that it never waits and never runs another task in the
  /// middle of its own; work that keeps per-thread scratch across its jobs needs that when
  /// several such tasks may run at once.
  void Start(std::function<void()> body, bool alone = false);
  /// Waits for every task started so far (see above); then the first failure of a task since
  /// the last Wait, if any, reaches the caller.
  void Wait();

private:
  struct Impl;
  struct Task;
  /// Runs a task that the calling thread has taken, on it, then marks it ended.
  void RunTaken(Task& task);
  /// A scheduler thread's ticket for task: takes and runs it unless a thread took it first.
  static void Ticket(Task* task);
  /// The ticket's work, on a thread whose checks are on.
  static void RunTicket(Task* task);
  /// True when a task of the group waits for a thread (under the group's lock).
  bool HasUntaken() const;
  std::unique_ptr<Impl> m_impl;
};

#pragma once
// What the row helper's sources share: the thread sanitizer's hand-overs around the
// scheduler, and the calling thread's place (arena, thread count, inside a chunk or task).

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include <functional>
#include <memory>

#include "Parallel.h"

namespace parallel_internal {

// ---- What the thread sanitizer must be told ----
//
// Debian's oneTBB is not built for the thread sanitizer, so it cannot see the order the
// scheduler guarantees (a job's start before its chunks, the chunks before the job's end),
// and the scheduler's own code inlined from its headers would be reported against stale
// shadow memory. Under the sanitizer the scheduler's code therefore runs with memory checks
// off (on workers from the moment they join an arena), our bodies run with them on, and the
// hand-overs are announced as acquire/release pairs on the job's own sync bytes. A body
// reads the scheduler's objects (its range, its closure) only before the checks go on.
#if defined(__SANITIZE_THREAD__)
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
namespace tsan {
inline void Acquire(void* p) { __tsan_acquire(p); }
inline void Release(void* p) { __tsan_release(p); }
/// Ignores this thread has begun. A worker can leave an arena without being told (its
/// observer went first), so the count is ours, kept to at most one from the observer, and
/// whatever is left is ended when the thread ends.
struct IgnoreDepth {
  int depth = 0;
  ~IgnoreDepth() {
    for (; depth > 0; --depth) {
      AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
      AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    }
  }
};
inline thread_local IgnoreDepth t_ignores;
inline void IgnoreBegin() {
  AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
  AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
  ++t_ignores.depth;
}
inline void IgnoreEnd() {
  if (t_ignores.depth == 0) return;
  AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
  AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
  --t_ignores.depth;
}
/// Ends every ignore of the thread; returns how many to begin again afterwards.
inline int Suspend() {
  const int depth = t_ignores.depth;
  for (int i = 0; i < depth; ++i) IgnoreEnd();
  return depth;
}
inline void Resume(int depth) {
  for (int i = 0; i < depth; ++i) IgnoreBegin();
}
/// Checks off on the arena's workers while they are in it.
class WorkerObserver : public tbb::task_scheduler_observer {
public:
  explicit WorkerObserver(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) { observe(true); }
  ~WorkerObserver() override { observe(false); }
  void on_scheduler_entry(bool worker) override {
    if (worker && t_ignores.depth == 0) IgnoreBegin();
  }
  void on_scheduler_exit(bool worker) override {
    if (worker) IgnoreEnd();
  }
};
}  // namespace tsan
#else
namespace tsan {
inline void Acquire(void*) {}
inline void Release(void*) {}
inline void IgnoreBegin() {}
inline void IgnoreEnd() {}
inline int Suspend() { return 0; }
inline void Resume(int) {}
}  // namespace tsan
#endif

/// Sync bytes of one hand-over: the caller releases start before the scheduler runs
/// anything, every piece of work acquires it; every piece releases done, the caller
/// acquires it afterwards.
struct HandOver {
  char start = 0;
  char done = 0;
};

/// The caller's side, around a call into the scheduler.
class SchedulerCall {
public:
  explicit SchedulerCall(HandOver& h) : m_h(h) {
    tsan::Release(&m_h.start);
    tsan::IgnoreBegin();
  }
  ~SchedulerCall() {
    tsan::IgnoreEnd();
    tsan::Acquire(&m_h.done);
  }
  SchedulerCall(const SchedulerCall&) = delete;
  SchedulerCall& operator=(const SchedulerCall&) = delete;

private:
  HandOver& m_h;
};

extern thread_local bool t_inParallel;

/// A piece of work's side, around our code inside the scheduler: checks on, and for a
/// chunk or task (nested) the jobs it starts inline.
class OurCode {
public:
  OurCode(HandOver& h, bool nested) : m_h(h), m_wasInParallel(t_inParallel), m_ignores(tsan::Suspend()) {
    tsan::Acquire(&m_h.start);
    if (nested) t_inParallel = true;
  }
  ~OurCode() {
    t_inParallel = m_wasInParallel;
    tsan::Release(&m_h.done);
    tsan::Resume(m_ignores);
  }
  OurCode(const OurCode&) = delete;
  OurCode& operator=(const OurCode&) = delete;

private:
  HandOver& m_h;
  bool m_wasInParallel;
  int m_ignores;
};

// The arena the calling thread is running in (inside ParallelArena::Run), and its count.
extern thread_local ParallelArena* t_arena;
extern thread_local int t_arenaThreads;

/// Hands work to the crew of the arena the calling thread runs in (ParallelCrew::Post);
/// false when there is none (outside every arena, with one thread, or while the arena is
/// rebuilt): the caller then runs the work itself. Work must not throw.
bool PostToCrew(std::function<void()> work, bool first);
/// ParallelCrew::HelpUntil with the crew of the arena the calling thread runs in; false,
/// with nothing done, when there is none.
bool HelpCrewUntil(const std::function<bool()>& done);
class ParallelCrew;
/// The crew of arena (null when it has none), held: it may outlive the arena or its rebuild.
/// Only while the arena's Run or one of its tasks is under way is the arena certain to exist.
std::shared_ptr<ParallelCrew> CrewOf(ParallelArena& arena);

}  // namespace parallel_internal

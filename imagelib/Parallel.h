#pragma once
// Row-range parallelism for the per-frame kernels, on oneTBB. Work is cut into fixed chunks
// that do not depend on the thread count, and each chunk writes only its own rows, so the
// bytes produced are the same for any number of threads (a setting of 1 included).
//
// Threads come from arenas: an engine owns a ParallelArena and runs its per-frame work in
// it, so a host can cap that engine's threads; work started outside every arena runs in a
// private arena of the calling thread with the process's default count. An arena's threads
// wait for the next work asleep on a condition, and a thread that waits for the end of work
// sleeps too; nothing here polls.

#include <memory>
#include <type_traits>
#include <utility>

namespace parallel {
/// Work, in simple sample operations, below which handing a job to other threads costs
/// more than it saves: ParallelRowsIfWorth runs smaller jobs inline.
constexpr long kMinWork = 1L << 15;
/// Most threads one arena uses, and most chunks of one job.
constexpr int kMaxThreads = 64;

/// Processors this process may run on: the size of its affinity mask when first asked
/// (at least 1). The default thread count.
int ProcessorCount();
/// The size of the calling thread's affinity mask now (at least 1), not cached.
int AffinityProcessorCount();
}  // namespace parallel

/// Threads a parallel job started here may use: 1 inside a chunk or task of a running job
/// (nested jobs run inline), the arena's count inside ParallelArena::Run, else the process
/// default.
int ParallelThreadCount();
/// Sets the process default: the threads of work outside every arena, and of arenas that
/// follow the default. 0 restores parallel::ProcessorCount(); counts above
/// parallel::kMaxThreads are capped.
void SetParallelThreadCount(int n);

namespace parallel_internal {
struct CrewAccess;
}

/// The threads one user of the helper (an engine) may use. Parallel jobs started inside Run
/// take at most Threads() threads, the calling one included, and only this arena's, so
/// that several engines in one process neither share nor exceed their caps.
class ParallelArena {
public:
  /// threads: the cap; 0 follows the process default (SetParallelThreadCount).
  explicit ParallelArena(int threads = 0);
  ~ParallelArena();
  ParallelArena(const ParallelArena&) = delete;
  ParallelArena& operator=(const ParallelArena&) = delete;

  /// Changes the cap (0: the process default) from the next Run on.
  void SetThreads(int threads);
  /// The cap as set: 0 when following the process default.
  int RequestedThreads() const;
  /// The threads a Run starting now would use.
  int Threads() const;

  /// Calls f() on the calling thread inside the arena; its exceptions reach the caller.
  /// Runs of one arena from several threads take turns; a Run inside a Run of the same
  /// arena calls f directly.
  template <class F>
  void Run(F&& f) {
    using Fn = std::remove_reference_t<F>;
    RunCall([](void* object) { (*static_cast<Fn*>(object))(); },
            const_cast<void*>(static_cast<const void*>(std::addressof(f))));
  }

private:
  friend class ParallelGroup;
  friend struct parallel_internal::CrewAccess;
  void RunCall(void (*call)(void*), void* object);
  /// Tasks of groups started in this arena and not finished: while there are any, the
  /// arena is kept as it was built (a new cap waits for them to end).
  void TaskStarted();
  void TaskEnded();

  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

/// A borrowed body(begin, end) for ParallelRows: no copy, no allocation. It must outlive
/// the call it is passed to (a lambda written in the call does).
class RowBody {
public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RowBody>>>
  RowBody(F&& f) noexcept  // NOLINT: converts from any callable, as std::function does
      : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        m_call([](void* object, long begin, long end) {
          (*static_cast<std::remove_reference_t<F>*>(object))(begin, end);
        }) {}
  void operator()(long begin, long end) const { m_call(m_object, begin, end); }

private:
  void* m_object;
  void (*m_call)(void*, long, long);
};

/// Calls body(begin, end) over [0, n) in chunks of at least minChunk rows, possibly on
/// several threads; returns when all chunks are done. The chunks depend only on n and
/// minChunk. Small n runs inline; the first exception of a body reaches the caller.
void ParallelRows(long n, long minChunk, RowBody body);

/// ParallelRows for rows of about workPerRow simple sample operations each (a copy counts
/// less, a long formula more): the same chunks, run inline in order when the whole job
/// (n * workPerRow) is too small for the threads (see parallel::kMinWork).
void ParallelRowsIfWorth(long n, long minChunk, long workPerRow, RowBody body);

/// A borrowed callable without arguments for ParallelBeside: no copy, no allocation.
class TaskBody {
public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TaskBody>>>
  TaskBody(F&& f) noexcept  // NOLINT: converts from any callable, as std::function does
      : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        m_call([](void* object) { (*static_cast<std::remove_reference_t<F>*>(object))(); }) {}
  void operator()() const { m_call(m_object); }

private:
  void* m_object;
  void (*m_call)(void*);
};

/// Runs side() on a task of the current arena and main() on the calling thread at the same
/// time; returns when both are done. Each may start parallel jobs of its own, which use the
/// arena's threads as they would alone (a nested call runs inline as everywhere). With one
/// thread, or inside a chunk or task, side() runs first and then main(). Both always run to
/// their end; then side's exception, else main's, reaches the caller.
void ParallelBeside(TaskBody side, TaskBody main);

/// Tasks that start one another as their inputs become ready, such as the blocks of a
/// wavefront: no task ever waits for another, so any number of threads (one included)
/// finishes them. Reusable; one Run at a time.
class ParallelTasks {
public:
  using TaskFn = void (*)(ParallelTasks& tasks, void* context, long task);

  ParallelTasks();
  ~ParallelTasks();
  ParallelTasks(const ParallelTasks&) = delete;
  ParallelTasks& operator=(const ParallelTasks&) = delete;

  /// Runs fn(*this, context, first), and every task the running tasks Spawn, on the threads
  /// of the current arena (the calling thread alone when ParallelThreadCount() is 1: then
  /// spawned tasks run one after the other, latest first). Returns when all are done; the
  /// first exception of a task reaches the caller. The thread sanitizer does not see a
  /// spawn: a task must read what its spawner wrote after an acquiring load of an atomic
  /// that the spawner released (the counter that made the task ready).
  void Run(TaskFn fn, void* context, long first);
  /// From inside a task of the running Run: starts task.
  void Spawn(long task);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

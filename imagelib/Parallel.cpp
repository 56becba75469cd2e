#include "Parallel.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <oneapi/tbb/task_scheduler_observer.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ParallelContext.h"
#include "ParallelCrew.h"

namespace parallel_internal {
thread_local bool t_inParallel = false;
thread_local ParallelArena* t_arena = nullptr;
thread_local int t_arenaThreads = 1;
}  // namespace parallel_internal

using namespace parallel_internal;  // NOLINT: the helpers of this file

namespace {

// ---- Thread counts ----

std::atomic<int> g_override{0};

int DefaultThreadCount() {
  const int o = g_override.load(std::memory_order_relaxed);
  return o > 0 ? o : std::min(parallel::ProcessorCount(), parallel::kMaxThreads);
}

/// Lets the scheduler start enough workers for an arena of `threads`: its own limit is the
/// processor count it saw at start. A host's lower limit still holds (the lowest wins).
void AllowThreads(int threads) {
  static std::mutex mutex;
  static std::unique_ptr<tbb::global_control> raised;
  static int raisedTo = 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (threads <= raisedTo || threads <= tbb::info::default_concurrency()) return;
  raised = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                 static_cast<size_t>(threads));
  raisedTo = threads;
}

/// The arena of work that a thread starts outside every arena: its own, so that callers on
/// several threads never run (or wait for) each other's chunks.
ParallelArena& ThreadDefaultArena() {
  thread_local ParallelArena arena;
  return arena;
}

/// Runs job() inside the current arena, entering the thread's own when outside every arena.
/// job checks t_arenaThreads: the count may have changed since the caller looked.
template <class Job>
void InArena(Job&& job) {
  if (t_arena)
    job();
  else
    ThreadDefaultArena().Run(job);
}

/// The calling thread's place while it runs inside an arena; the outer one comes back at
/// the end.
class ArenaScope {
public:
  ArenaScope(ParallelArena* arena, int threads) : m_arena(arena), m_threads(threads) {}
  ~ArenaScope() {
    t_arena = m_outer;
    t_arenaThreads = m_outerThreads;
  }
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;
  void Enter() const {
    t_arena = m_arena;
    t_arenaThreads = m_threads;
  }

private:
  ParallelArena* m_arena;
  int m_threads;
  ParallelArena* m_outer = t_arena;
  int m_outerThreads = t_arenaThreads;
};

// Kept out of line so that the closure is read while the checks are still off.
[[gnu::noinline]] void RunInArena(const ArenaScope* scope, HandOver* sync, void (*call)(void*), void* object) {
  OurCode ours(*sync, false);
  scope->Enter();
  call(object);
}

// ---- Chunks ----

struct ChunkJob {
  RowBody body;
  long n;
  long nChunks;
  HandOver sync;
};

void RunChunkInline(const ChunkJob& job, long c) {
  const long b = job.n * c / job.nChunks;
  const long e = job.n * (c + 1) / job.nChunks;
  if (b < e) job.body(b, e);
}

// Kept out of line so that the range is read while the checks are still off.
[[gnu::noinline]] void RunChunks(ChunkJob* job, long cBegin, long cEnd) {
  OurCode ours(job->sync, true);
  for (long c = cBegin; c < cEnd; ++c) RunChunkInline(*job, c);
}

/// A job whose chunks the calling thread and the crew's members take one by one: they
/// may come late (the job's end does not wait for them), so the job is shared, and one that
/// finds every chunk taken leaves without touching the body (which is gone by then).
struct CrewChunks {
  RowBody body;
  long n;
  long nChunks;
  std::atomic<long> next{0};
  std::atomic<long> unfinished;
  std::mutex mutex;
  std::condition_variable ended;
  std::exception_ptr failure;  ///< the first failure; under mutex

  CrewChunks(RowBody b, long rows, long chunks) : body(b), n(rows), nChunks(chunks), unfinished(chunks) {}

  /// Runs chunks until none is left to take; nested jobs run inline.
  void Take() {
    const bool wasInParallel = t_inParallel;
    t_inParallel = true;
    for (long c = next.fetch_add(1); c < nChunks; c = next.fetch_add(1)) {
      try {
        const long b = n * c / nChunks;
        const long e = n * (c + 1) / nChunks;
        if (b < e) body(b, e);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
      }
      if (unfinished.fetch_sub(1) == 1) {
        const std::lock_guard<std::mutex> lock(mutex);
        ended.notify_all();
      }
    }
    t_inParallel = wasInParallel;
  }
};

/// The chunks of job with the crew's help: members take chunks beside the calling thread,
/// which then sleeps until the last chunk taken elsewhere has ended. False when the arena
/// has no crew.
bool CrewRunChunks(const ChunkJob& job) {
  auto shared = std::make_shared<CrewChunks>(job.body, job.n, job.nChunks);
  const long helpers = std::min(job.nChunks - 1, static_cast<long>(t_arenaThreads) - 1);
  for (long h = 0; h < helpers; ++h) {
    if (!PostToCrew([shared] { shared->Take(); }, true)) {
      if (h == 0) return false;
      break;
    }
  }
  shared->Take();
  std::unique_lock<std::mutex> lock(shared->mutex);
  shared->ended.wait(lock, [&] { return shared->unfinished.load() == 0; });
  if (shared->failure) std::rethrow_exception(shared->failure);
  return true;
}

void Chunks(long n, long minChunk, bool worth, RowBody body) {
  if (n <= 0) return;
  if (minChunk < 1) minChunk = 1;
  // Chunking depends only on n and minChunk, never on the thread count.
  ChunkJob job{body, n, std::max(1L, std::min(n / minChunk, static_cast<long>(parallel::kMaxThreads))), {}};
  // Small jobs, single-threaded settings and nested calls run inline, in chunk order.
  if (!worth || job.nChunks == 1 || ParallelThreadCount() <= 1) {
    for (long c = 0; c < job.nChunks; ++c) RunChunkInline(job, c);
    return;
  }
  InArena([&job] {
    if (t_arenaThreads <= 1) {
      for (long c = 0; c < job.nChunks; ++c) RunChunkInline(job, c);
      return;
    }
    if (CrewRunChunks(job)) return;
    SchedulerCall call(job.sync);
    // One chunk per task, whatever the thread count: the simple partitioner splits the
    // range down to the grain of 1. Isolated: while the chunks end, this thread runs no other
    // work (a pair's task started earlier would hold it up until that task's end).
    tbb::this_task_arena::isolate([&job] {
      tbb::parallel_for(
          tbb::blocked_range<long>(0, job.nChunks, 1),
          [&job](const tbb::blocked_range<long>& r) { RunChunks(&job, r.begin(), r.end()); },
          tbb::simple_partitioner());
    });
  });
}

}  // namespace

// ---- Processor and thread counts ----

namespace parallel {

int AffinityProcessorCount() {
  // The mask is as large as the kernel's CPU numbering: grow it until it fits.
  for (int cpus = 1024; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    const int rc = sched_getaffinity(0, size, set);
    const int err = errno;
    const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (rc == 0) return std::max(1, count);
    if (err != EINVAL) break;
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(hw);
}

int ProcessorCount() {
  static const int count = AffinityProcessorCount();
  return count;
}

}  // namespace parallel

int ParallelThreadCount() {
  if (t_inParallel) return 1;
  if (t_arena) return t_arenaThreads;
  return DefaultThreadCount();
}

void SetParallelThreadCount(int n) {
  g_override.store(n > 0 ? std::min(n, parallel::kMaxThreads) : 0, std::memory_order_relaxed);
}

// ---- Arenas ----

/// Keeps a stopped crew until the members the scheduler has not started yet have run: each
/// holds the crew, and on a busy machine (or at the process's end) the scheduler may still
/// hold such a member when its arena goes. Crews that nothing else holds any more are let go
/// here, so the list stays as short as the members still queued.
void RetireCrew(std::shared_ptr<ParallelCrew> crew) {
  if (!crew) return;
  crew->Stop();
  // Never destroyed: an arena of a thread that ends during the process's exit still retires.
  static std::mutex* const mutex = new std::mutex;
  static auto* const retired = new std::vector<std::shared_ptr<ParallelCrew>>;
  std::lock_guard<std::mutex> lock(*mutex);
  retired->erase(std::remove_if(retired->begin(), retired->end(),
                                [](const std::shared_ptr<ParallelCrew>& c) { return c.use_count() == 1; }),
                 retired->end());
  if (crew.use_count() > 1) retired->push_back(std::move(crew));
}

struct ParallelArena::Impl {
  std::atomic<int> requested{0};
  std::mutex runMutex;  ///< Runs from several threads take turns
  int built = 0;        ///< the count `arena` was made for
  std::unique_ptr<tbb::task_arena> arena;
  std::shared_ptr<ParallelCrew> crew;  ///< the arena's waiting threads; null with one thread
  std::atomic<long> tasksRunning{0};  ///< ParallelGroup tasks started and not ended
#if defined(__SANITIZE_THREAD__)
  std::unique_ptr<tsan::WorkerObserver> observer;
#endif
  HandOver sync;
};

ParallelArena::ParallelArena(int threads) : m_impl(std::make_unique<Impl>()) { SetThreads(threads); }

ParallelArena::~ParallelArena() {
  // Members only touch the crew: the arena may go while they leave.
  RetireCrew(std::move(m_impl->crew));
#if defined(__SANITIZE_THREAD__)
  m_impl->observer.reset();
#endif
}

void ParallelArena::SetThreads(int threads) {
  m_impl->requested.store(threads > 0 ? std::min(threads, parallel::kMaxThreads) : 0, std::memory_order_relaxed);
}

int ParallelArena::RequestedThreads() const { return m_impl->requested.load(std::memory_order_relaxed); }

int ParallelArena::Threads() const {
  const int r = RequestedThreads();
  return r > 0 ? r : DefaultThreadCount();
}

void ParallelArena::RunCall(void (*call)(void*), void* object) {
  // Inside a chunk or task everything runs inline; inside this arena's own Run, f is
  // simply called.
  if (t_inParallel || t_arena == this) {
    call(object);
    return;
  }
  std::lock_guard<std::mutex> lock(m_impl->runMutex);
  const int threads = Threads();
  const ArenaScope scope(this, threads);
  if (threads <= 1 && m_impl->tasksRunning.load() == 0) {
    scope.Enter();
    call(object);
    return;
  }
  Impl& impl = *m_impl;
  // Tasks still running belong to the arena as built: it stays until they end.
  if (impl.built != threads && impl.arena && impl.tasksRunning.load() > 0) {
    const int kept = impl.built;
    const ArenaScope keptScope(this, kept);
    SchedulerCall scheduler(impl.sync);
    const ArenaScope* s = &keptScope;
    HandOver* sync = &impl.sync;
    impl.arena->execute([s, sync, call, object] { RunInArena(s, sync, call, object); });
    return;
  }
  if (impl.built != threads) {
    RetireCrew(std::move(impl.crew));
#if defined(__SANITIZE_THREAD__)
    impl.observer.reset();
#endif
    impl.arena.reset();
    AllowThreads(threads);
    impl.arena = std::make_unique<tbb::task_arena>(threads, 1);
    impl.arena->initialize();
    impl.crew = std::make_shared<ParallelCrew>(*impl.arena, threads - 1);
#if defined(__SANITIZE_THREAD__)
    impl.observer = std::make_unique<tsan::WorkerObserver>(*impl.arena);
#endif
    impl.built = threads;
  }
  SchedulerCall scheduler(impl.sync);
  const ArenaScope* s = &scope;
  HandOver* sync = &impl.sync;
  impl.arena->execute([s, sync, call, object] { RunInArena(s, sync, call, object); });
}

namespace parallel_internal {

struct CrewAccess {
  static ParallelCrew* Of(ParallelArena& arena) { return arena.m_impl->crew.get(); }
  static std::shared_ptr<ParallelCrew> Held(ParallelArena& arena) { return arena.m_impl->crew; }
};

bool PostToCrew(std::function<void()> work, bool first) {
  if (t_arena == nullptr || t_arenaThreads <= 1) return false;
  ParallelCrew* const crew = CrewAccess::Of(*t_arena);
  return crew != nullptr && crew->Post(std::move(work), first);
}

bool HelpCrewUntil(const std::function<bool()>& done) {
  if (t_arena == nullptr || t_arenaThreads <= 1) return false;
  ParallelCrew* const crew = CrewAccess::Of(*t_arena);
  if (crew == nullptr) return false;
  crew->HelpUntil(done);
  return true;
}

std::shared_ptr<ParallelCrew> CrewOf(ParallelArena& arena) {
  return CrewAccess::Held(arena);
}

/// The idle members of the calling thread's arena leave, for work that the scheduler
/// hands out itself.
void DismissCrew() {
  if (t_arena == nullptr) return;
  if (ParallelCrew* const crew = CrewAccess::Of(*t_arena)) crew->Dismiss();
}

}  // namespace parallel_internal

void ParallelArena::TaskStarted() { m_impl->tasksRunning.fetch_add(1); }

void ParallelArena::TaskEnded() { m_impl->tasksRunning.fetch_sub(1); }

// ---- Row ranges ----

void ParallelRows(long n, long minChunk, RowBody body) { Chunks(n, minChunk, true, body); }

void ParallelRowsIfWorth(long n, long minChunk, long workPerRow, RowBody body) {
  // n * workPerRow >= kMinWork, without overflow.
  const long w = std::max(1L, workPerRow);
  const long rowsNeeded = parallel::kMinWork / w + (parallel::kMinWork % w != 0);
  Chunks(n, minChunk, n >= rowsNeeded, body);
}

// ---- Tasks ----

struct ParallelTasks::Impl {
  tbb::task_group group;
  TaskFn fn = nullptr;
  void* context = nullptr;
  bool inlineRun = false;
  std::vector<long> pending;  ///< tasks spawned in an inline run, not yet started
  HandOver sync;
};

namespace {

// Kept out of line so that the task's number is read while the checks are still off.
[[gnu::noinline]] void RunTask(ParallelTasks* tasks, ParallelTasks::TaskFn fn, void* context, HandOver* sync,
                               long task) {
  OurCode ours(*sync, true);
  fn(*tasks, context, task);
}

}  // namespace

ParallelTasks::ParallelTasks() : m_impl(std::make_unique<Impl>()) {}

ParallelTasks::~ParallelTasks() = default;

void ParallelTasks::Run(TaskFn fn, void* context, long first) {
  Impl& impl = *m_impl;
  impl.fn = fn;
  impl.context = context;
  InArena([this, &impl, first] {
    impl.inlineRun = t_inParallel || t_arenaThreads <= 1;
    if (impl.inlineRun) {
      impl.pending.clear();
      impl.pending.push_back(first);
      const bool wasInParallel = t_inParallel;
      struct Restore {
        bool was;
        ~Restore() { t_inParallel = was; }
      } restore{wasInParallel};
      t_inParallel = true;
      while (!impl.pending.empty()) {
        const long task = impl.pending.back();
        impl.pending.pop_back();
        impl.fn(*this, impl.context, task);
      }
      return;
    }
    // The scheduler hands these tasks out itself: idle members give their threads back.
    DismissCrew();
    SchedulerCall call(impl.sync);
    // Isolated as the chunks are: the wait runs these tasks alone.
    tbb::this_task_arena::isolate([this, &impl, first] {
      impl.group.run([this, &impl, first] { RunTask(this, impl.fn, impl.context, &impl.sync, first); });
      impl.group.wait();
    });
  });
}

void ParallelTasks::Spawn(long task) {
  Impl& impl = *m_impl;
  if (impl.inlineRun) {
    impl.pending.push_back(task);
    return;
  }
  tsan::IgnoreBegin();
  struct End {
    ~End() { tsan::IgnoreEnd(); }
  } end;
  impl.group.run([this, &impl, task] { RunTask(this, impl.fn, impl.context, &impl.sync, task); });
}

// ---- Two jobs side by side ----

namespace {

/// The side job's thread takes the arena and count of the thread that started it, so that
/// its own parallel jobs run in that arena with that count, and gives its own back after.
struct SideJob {
  TaskBody body;
  ParallelArena* arena;
  int threads;
  std::exception_ptr error;
  HandOver sync;
};

// Kept out of line so that the job is read while the checks are still off.
[[gnu::noinline]] void RunSide(SideJob* job) {
  OurCode ours(job->sync, false);
  ParallelArena* const outerArena = t_arena;
  const int outerThreads = t_arenaThreads;
  const bool outerInParallel = t_inParallel;
  t_arena = job->arena;
  t_arenaThreads = job->threads;
  t_inParallel = false;
  try {
    job->body();
  } catch (...) {
    job->error = std::current_exception();
  }
  t_arena = outerArena;
  t_arenaThreads = outerThreads;
  t_inParallel = outerInParallel;
}

void RunBoth(TaskBody side, TaskBody main) {
  std::exception_ptr sideError;
  try {
    side();
  } catch (...) {
    sideError = std::current_exception();
  }
  try {
    main();
  } catch (...) {
    if (!sideError) throw;
  }
  if (sideError) std::rethrow_exception(sideError);
}

}  // namespace

void ParallelBeside(TaskBody side, TaskBody main) {
  if (ParallelThreadCount() <= 1) {
    RunBoth(side, main);
    return;
  }
  InArena([side, main] {
    if (t_arenaThreads <= 1) {
      RunBoth(side, main);
      return;
    }
    SideJob job{side, t_arena, t_arenaThreads, nullptr, {}};
    // The scheduler hands the side job out itself: idle members give their threads back.
    DismissCrew();
    tbb::task_group group;
    std::exception_ptr mainError;
    // Isolated as the chunks are: the wait runs the side job or nothing.
    tbb::this_task_arena::isolate([&] {
      {
        SchedulerCall call(job.sync);
        group.run([&job] { RunSide(&job); });
      }
      try {
        main();
      } catch (...) {
        mainError = std::current_exception();
      }
      SchedulerCall call(job.sync);
      group.wait();
    });
    if (job.error) std::rethrow_exception(job.error);
    if (mainError) std::rethrow_exception(mainError);
  });
}

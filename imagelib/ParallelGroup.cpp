#include "ParallelGroup.h"

#include <mutex>
#include <utility>

#include <oneapi/tbb/task_group.h>

#include "Parallel.h"
#include "ParallelContext.h"

using namespace parallel_internal;  // NOLINT: the row helper's shared state

namespace {

/// A task's state: the body and the place of the thread that started it.
struct GroupTask {
  std::function<void()> body;
  ParallelArena* arena;
  int threads;
  bool alone;
};

}  // namespace

struct ParallelGroup::Impl {
  tbb::task_group group;
  std::mutex mutex;            ///< guards failure
  std::exception_ptr failure;  ///< the first failure since the last Wait
  HandOver sync;

  void Fail(std::exception_ptr e) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::move(e);
  }

  static void RunTask(Impl* impl, GroupTask* task);
};

// Kept out of line so that the task is read while the checks are still off.
[[gnu::noinline]] void ParallelGroup::Impl::RunTask(Impl* impl, GroupTask* task) {
  {
    OurCode ours(impl->sync, false);
    ParallelArena* const outerArena = t_arena;
    const int outerThreads = t_arenaThreads;
    const bool outerInParallel = t_inParallel;
    t_arena = task->arena;
    t_arenaThreads = task->threads;
    t_inParallel = task->alone;
    try {
      task->body();
    } catch (...) {
      impl->Fail(std::current_exception());
    }
    t_arena = outerArena;
    t_arenaThreads = outerThreads;
    t_inParallel = outerInParallel;
  }
  ParallelArena* arena = task->arena;
  delete task;
  arena->TaskEnded();
}

ParallelGroup::ParallelGroup() : m_impl(std::make_unique<Impl>()) {}

ParallelGroup::~ParallelGroup() {
  try {
    Wait();
  } catch (...) {
    // Dropped, as documented: a destructor does not throw.
  }
}

void ParallelGroup::Start(std::function<void()> body, bool alone) {
  if (t_inParallel || t_arena == nullptr || t_arenaThreads <= 1) {
    try {
      body();
    } catch (...) {
      m_impl->Fail(std::current_exception());
    }
    return;
  }
  auto* task = new GroupTask{std::move(body), t_arena, t_arenaThreads, alone};
  task->arena->TaskStarted();
  Impl* impl = m_impl.get();
  SchedulerCall call(impl->sync);
  impl->group.run([impl, task] { Impl::RunTask(impl, task); });
}

void ParallelGroup::Wait() {
  {
    SchedulerCall call(m_impl->sync);
    m_impl->group.wait();
  }
  std::exception_ptr failure;
  {
    const std::lock_guard<std::mutex> lock(m_impl->mutex);
    std::swap(failure, m_impl->failure);
  }
  if (failure) std::rethrow_exception(failure);
}

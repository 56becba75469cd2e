#include "ParallelGroup.h"

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "Parallel.h"
#include "ParallelContext.h"
#include "ParallelCrew.h"

using namespace parallel_internal;  // NOLINT: the row helper's shared state

// A task's body and the place of the thread that started it. The arena's crew (or the
// scheduler) gets a ticket that holds the task alone: whichever takes the task first, a
// thread with the ticket or a thread in Wait, runs it; a ticket that comes late finds it
// taken and does nothing, touching only the task (the group may be gone by then).
struct ParallelGroup::Task {
  std::function<void()> body;
  ParallelArena* arena = nullptr;
  int threads = 1;
  bool alone = false;
  ParallelGroup* group = nullptr;
  std::atomic<bool> taken{false};
  HandOver sync;  ///< the ticket's hand-over
};

struct ParallelGroup::Impl {
  std::mutex mutex;                          ///< guards everything below
  std::condition_variable ended;             ///< a task has ended
  std::deque<std::shared_ptr<Task>> queued;  ///< started and maybe not taken, in start order
  long unfinished = 0;                       ///< started and not ended
  std::exception_ptr failure;                ///< the first failure since the last Wait
};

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
      const std::lock_guard<std::mutex> lock(m_impl->mutex);
      if (!m_impl->failure) m_impl->failure = std::current_exception();
    }
    return;
  }
  auto task = std::make_shared<Task>();
  task->body = std::move(body);
  task->arena = t_arena;
  task->threads = t_arenaThreads;
  task->alone = alone;
  task->group = this;
  {
    const std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->queued.push_back(task);
    ++m_impl->unfinished;
  }
  task->arena->TaskStarted();
  // The crew's queue is first in, first out: the oldest tasks are taken first. A thread
  // waiting for the group hears of the task. Without a crew the scheduler's queue takes the
  // ticket.
  if (PostToCrew([task] { RunTicket(task.get()); }, false)) {
    if (const std::shared_ptr<ParallelCrew> crew = CrewOf(*task->arena)) crew->Poke();
    return;
  }
  SchedulerCall call(task->sync);
  tbb::this_task_arena::enqueue([task] { Ticket(task.get()); });
}

// Kept out of line so that the ticket's closure is read while the checks are still off.
[[gnu::noinline]] void ParallelGroup::Ticket(Task* task) {
  OurCode ours(task->sync, false);
  RunTicket(task);
}

void ParallelGroup::RunTicket(Task* task) {
  if (task->taken.exchange(true)) return;
  ParallelGroup* const group = task->group;
  {
    const std::lock_guard<std::mutex> lock(group->m_impl->mutex);
    // Wait lets go of the tasks it finds taken.
    auto& queued = group->m_impl->queued;
    const auto at =
        std::find_if(queued.begin(), queued.end(), [task](const auto& q) { return q.get() == task; });
    if (at != queued.end()) queued.erase(at);
  }
  group->RunTaken(*task);
}

void ParallelGroup::RunTaken(Task& task) {
  // In the place of the thread that started it.
  ParallelArena* const outerArena = t_arena;
  const int outerThreads = t_arenaThreads;
  const bool outerInParallel = t_inParallel;
  t_arena = task.arena;
  t_arenaThreads = task.threads;
  t_inParallel = task.alone;
  std::exception_ptr failure;
  try {
    task.body();
  } catch (...) {
    failure = std::current_exception();
  }
  t_arena = outerArena;
  t_arenaThreads = outerThreads;
  t_inParallel = outerInParallel;
  // The body's captures go before the task counts as ended (they may refer to what the
  // waiter frees next), and so does the arena's count (the arena may go after the group, or
  // be built anew); its crew is held to tell a waiter in it of the end.
  task.body = nullptr;
  const std::shared_ptr<ParallelCrew> crew = CrewOf(*task.arena);
  task.arena->TaskEnded();
  {
    const std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (failure && !m_impl->failure) m_impl->failure = std::move(failure);
    --m_impl->unfinished;
    // Notified under the lock: once it is released, a waiter may destroy the group, which
    // is not touched any more.
    m_impl->ended.notify_all();
  }
  if (crew) crew->Poke();
}

bool ParallelGroup::HasUntaken() const {
  return std::any_of(m_impl->queued.begin(), m_impl->queued.end(),
                     [](const std::shared_ptr<Task>& task) { return !task->taken.load(); });
}

void ParallelGroup::Wait() {
  std::unique_lock<std::mutex> lock(m_impl->mutex);
  while (m_impl->unfinished > 0) {
    // The group's own tasks that no thread has taken run here, the oldest first.
    std::shared_ptr<Task> task;
    while (!m_impl->queued.empty() && !task) {
      std::shared_ptr<Task> next = std::move(m_impl->queued.front());
      m_impl->queued.pop_front();
      if (!next->taken.exchange(true)) task = std::move(next);
    }
    if (task) {
      lock.unlock();
      RunTaken(*task);
      lock.lock();
      continue;
    }
    // While the others run elsewhere, this thread takes chunks of the crew's loops (such as
    // those of the tasks it waits for) until one ends or a task of the group is started.
    lock.unlock();
    const bool helped = HelpCrewUntil([this] {
      const std::lock_guard<std::mutex> inner(m_impl->mutex);
      return m_impl->unfinished == 0 || HasUntaken();
    });
    lock.lock();
    if (!helped) m_impl->ended.wait(lock, [this] { return m_impl->unfinished == 0 || HasUntaken(); });
  }
  std::exception_ptr failure;
  std::swap(failure, m_impl->failure);
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

#include "ParallelCrew.h"

#include <algorithm>
#include <utility>

namespace parallel_internal {

ParallelCrew::ParallelCrew(tbb::task_arena& arena, int members)
    : m_arena(arena), m_limit(std::max(members, 0)) {}

bool ParallelCrew::Post(std::function<void()> work, bool first) {
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped) return false;
    if (!m_idle.empty()) {
      Idle* member = m_idle.back();
      m_idle.pop_back();
      member->work = std::move(work);
      member->state = Idle::State::Given;
      member->wake.notify_one();
      return true;
    }
    if (first) {
      m_queue.push_front(std::move(work));
    } else {
      m_queue.push_back(std::move(work));
    }
    if (m_members < m_limit) {
      ++m_members;
      start = true;
    }
  }
  if (start) {
    std::shared_ptr<ParallelCrew> self = shared_from_this();
    SchedulerCall call(m_sync);
    m_arena.enqueue([self] { Member(self.get()); });
  }
  return true;
}

// Kept out of line so that the member's closure is read while the checks are still off.
[[gnu::noinline]] void ParallelCrew::Member(ParallelCrew* crew) {
  OurCode ours(crew->m_sync, false);
  crew->Serve();
}

void ParallelCrew::Serve() {
  // Work runs in the place of whoever handed it over; a member itself is in no arena.
  ParallelArena* const outerArena = t_arena;
  const int outerThreads = t_arenaThreads;
  const bool outerInParallel = t_inParallel;
  t_arena = nullptr;
  t_arenaThreads = 1;
  t_inParallel = false;
  const auto run = [](std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      // Work reports its own failures; nothing may end a member.
    }
    work = nullptr;
  };
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (!m_queue.empty()) {
      std::function<void()> work = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      run(work);
      lock.lock();
      continue;
    }
    if (m_stopped) break;
    Idle me;
    m_idle.push_back(&me);
    me.wake.wait_for(lock, kLinger, [&me] { return me.state != Idle::State::Waiting; });
    if (me.state == Idle::State::Given) {
      lock.unlock();
      run(me.work);
      lock.lock();
      continue;
    }
    if (me.state == Idle::State::Waiting) m_idle.erase(std::find(m_idle.begin(), m_idle.end(), &me));
    // Work queued meanwhile is still served; else the thread goes back to the scheduler.
    if (!m_queue.empty()) continue;
    break;
  }
  --m_members;
  lock.unlock();
  t_arena = outerArena;
  t_arenaThreads = outerThreads;
  t_inParallel = outerInParallel;
}

void ParallelCrew::Dismiss() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (Idle* member : m_idle) {
    member->state = Idle::State::Leave;
    member->wake.notify_one();
  }
  m_idle.clear();
}

void ParallelCrew::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
  }
  Dismiss();
}

}  // namespace parallel_internal

/*
 * Runs posted work on a capped number of member threads enqueued into a tbb arena, and on threads
 * waiting in HelpUntil. Post hands work straight to the newest idle waiter, or else queues it and
 * starts another member while fewer than the limit are running. Work posted with first goes to
 * m_first, which members drain before m_queue; it is the only queue helpers run. Members linger
 * for kLinger, then give their thread back to the scheduler. Poke wakes helpers to recheck their
 * condition, Dismiss wakes idle members, and Stop makes Post refuse work.
 */
#include "ParallelCrew.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace parallel_internal {

ParallelCrew::ParallelCrew(tbb::task_arena& arena, int members)
    : m_arena(arena), m_limit(std::max(members, 0)) {}

// Scans newest waiter first and gives helpers only first work, the only kind HelpUntil runs;
// erasing here leaves the entry owned by whoever fills it.
ParallelCrew::Idle* ParallelCrew::TakeIdle(bool first) {
  for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
    if ((*it)->helper && !first) continue;
    Idle* idle = *it;
    m_idle.erase(std::next(it).base());
    return idle;
  }
  return nullptr;
}

bool ParallelCrew::Post(std::function<void()> work, bool first) {
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped) return false;
    if (Idle* idle = TakeIdle(first)) {
      idle->work = std::move(work);
      idle->state = Idle::State::Given;
      idle->wake.notify_one();
      return true;
    }
    (first ? m_first : m_queue).push_back(std::move(work));
    // Reached only when no waiter took the work; m_members counts members from here until Serve
    // decrements it on exit.
    if (m_members < m_limit) {
      ++m_members;
      start = true;
    }
  }
  if (start) {
    // The closure owns a shared_ptr, so the crew lives as long as any member still serving it.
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
    // m_first is drained before m_queue.
    std::deque<std::function<void()>>& queue = m_first.empty() ? m_queue : m_first;
    if (!queue.empty()) {
      std::function<void()> work = std::move(queue.front());
      queue.pop_front();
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
    // Only a timeout leaves the entry listed and still Waiting; TakeIdle and Release erase the
    // entries they change.
    if (me.state == Idle::State::Waiting) m_idle.erase(std::find(m_idle.begin(), m_idle.end(), &me));
    // Work queued meanwhile is still served; else the thread goes back to the scheduler.
    if (!m_first.empty() || !m_queue.empty()) continue;
    break;
  }
  // Dropped under the lock, so a later Post starts a new member instead of counting on this one.
  --m_members;
  lock.unlock();
  t_arena = outerArena;
  t_arenaThreads = outerThreads;
  t_inParallel = outerInParallel;
}

void ParallelCrew::HelpUntil(const std::function<bool()>& done) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!done()) {
    if (!m_first.empty()) {
      std::function<void()> work = std::move(m_first.front());
      m_first.pop_front();
      lock.unlock();
      work();
      work = nullptr;
      lock.lock();
      continue;
    }
    Idle me;
    me.helper = true;
    m_idle.push_back(&me);
    // No timeout: a helper wakes only for first work or a Poke, then rechecks done.
    me.wake.wait(lock, [&me] { return me.state != Idle::State::Waiting; });
    if (me.state == Idle::State::Given) {
      lock.unlock();
      me.work();
      me.work = nullptr;
      lock.lock();
    }
  }
}

void ParallelCrew::Poke() {
  Release(true);
}

// Threads in HelpUntil are no members: dismissing leaves them waiting.
void ParallelCrew::Dismiss() {
  Release(false);
}

void ParallelCrew::Release(bool helpers) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_idle.begin(); it != m_idle.end();) {
    if ((*it)->helper != helpers) {
      ++it;
      continue;
    }
    (*it)->state = Idle::State::Leave;
    (*it)->wake.notify_one();
    it = m_idle.erase(it);
  }
}

void ParallelCrew::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Members still drain both queues before leaving, since Serve breaks on m_stopped only when
    // they are empty.
    m_stopped = true;
  }
  Dismiss();
}

}  // namespace parallel_internal

#pragma once
// The filter and receive locks: recursive, as the filters take them again from callbacks.

#include <mutex>

class CCritSec {
 public:
  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  std::recursive_mutex& Mutex() { return m_mutex; }

 private:
  std::recursive_mutex m_mutex;
};

/// Holds a CCritSec for the life of the scope.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : m_lock(lock) { m_lock->Lock(); }
  ~CAutoLock() { m_lock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* m_lock;
};

#include "CpuDispatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<int> g_scalar{-1};  // -1: not read yet
}

bool UseScalarPaths() {
  int s = g_scalar.load(std::memory_order_relaxed);
  if (s < 0) {
    const char* env = std::getenv("VG_SCALAR");
    s = (env && std::strcmp(env, "1") == 0) ? 1 : 0;
    g_scalar.store(s, std::memory_order_relaxed);
  }
  return s == 1;
}

void SetScalarPaths(bool scalar) { g_scalar.store(scalar ? 1 : 0, std::memory_order_relaxed); }

#include "CpuFeatures.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {
// Two threads that fill it at once store the same value, so a relaxed store is enough.
std::atomic<int32_t> g_featureWord{0};
}  // namespace

int32_t GetCpuFeatures() {
  int32_t word = cpufeature::kAlways;
#if defined(__x86_64__) || defined(__i386__)
  // Every x86-64 processor has CPUID; the 32-bit build still asks the compiler's probe.
  unsigned int maxLeaf = __get_cpuid_max(0, nullptr);
  if (maxLeaf == 0) return word;
  word |= cpufeature::kCpuid;
  if (maxLeaf < 1) return word;
  word |= cpufeature::kStdFunction1;
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(1, eax, ebx, ecx, edx);
  if (edx & (1u << 0)) word |= cpufeature::kFpu;
  if (edx & (1u << 23)) word |= cpufeature::kMmx;
  if (edx & (1u << 25)) word |= cpufeature::kSse;
#endif
  return word;
}

int32_t CachedCpuFeatures() {
  int32_t word = g_featureWord.load(std::memory_order_relaxed);
  if (word == 0) {
    word = GetCpuFeatures();
    g_featureWord.store(word, std::memory_order_relaxed);
  }
  return word;
}


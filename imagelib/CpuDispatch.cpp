/*
 * Picks the kernel path: the processor is probed once for its widest instruction set, and the
 * active path is the narrower of that and a cap. A cap from SetKernelPath wins. Otherwise
 * VG_KERNELS is read on first use and cached in an atomic, and a value that names no path makes
 * ActiveKernelPath fail through ErrExit. ResetKernelPath clears both caps, so the variable is read
 * again. Parsing matches text against KernelPathName, so names and parsing cannot drift apart.
 */
#include "CpuDispatch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "ErrExit.h"

namespace {

// -1 until the environment has been read; kBadSetting when VG_KERNELS names no path.
constexpr int kNotRead = -1;
// Cached like a valid cap, so every later ActiveKernelPath call fails again rather than only the
// first.
constexpr int kBadSetting = -2;
std::atomic<int> g_environmentCap{kNotRead};
// -1: no override; else the KernelPath a test or benchmark set.
std::atomic<int> g_override{-1};

KernelPath Probe() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // The AVX512 path needs all five features; lacking any one drops the choice to the AVX2 test.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx2"))
    return KernelPath::AVX512;
  if (__builtin_cpu_supports("avx2")) return KernelPath::AVX2;
  if (__builtin_cpu_supports("sse2")) return KernelPath::SSE2;
#endif
  return KernelPath::Scalar;
}

int ReadEnvironment() {
  const char* text = std::getenv(kernelpath::kEnvironmentVariable);
  // An unset or empty variable caps at the widest path, which imposes no limit.
  if (text == nullptr || *text == '\0') return static_cast<int>(KernelPath::AVX512);
  KernelPath path;
  return ParseKernelPath(text, path) ? static_cast<int>(path) : kBadSetting;
}

KernelPath Narrower(KernelPath a, int b) {
  // The enum runs narrowest first, so the minimum is the narrower path: processor AVX2 (2) with
  // cap avx512 (3) gives AVX2.
  return static_cast<KernelPath>(std::min(static_cast<int>(a), b));
}

}  // namespace

KernelPath ProcessorKernelPath() {
  static const KernelPath probed = Probe();
  return probed;
}

KernelPath ActiveKernelPath() {
  const int forced = g_override.load(std::memory_order_relaxed);
  // An override is used without reading the environment at all.
  if (forced >= 0) return Narrower(ProcessorKernelPath(), forced);
  int cap = g_environmentCap.load(std::memory_order_relaxed);
  if (cap == kNotRead) {
    cap = ReadEnvironment();
    g_environmentCap.store(cap, std::memory_order_relaxed);
  }
  if (cap == kBadSetting) {
    // Read again only to quote the bad text in the message.
    const char* text = std::getenv(kernelpath::kEnvironmentVariable);
    ErrExit("ActiveKernelPath", "%s must be scalar, sse2, avx2 or avx512, not '%s'",
            kernelpath::kEnvironmentVariable, text ? text : "");
  }
  return Narrower(ProcessorKernelPath(), cap);
}

void SetKernelPath(KernelPath path) {
  g_override.store(static_cast<int>(path), std::memory_order_relaxed);
}

void ResetKernelPath() {
  g_override.store(-1, std::memory_order_relaxed);
  // Back to kNotRead so the next ActiveKernelPath reads the variable afresh.
  g_environmentCap.store(kNotRead, std::memory_order_relaxed);
}

bool ParseKernelPath(const std::string& text, KernelPath& path) {
  for (const KernelPath p : {KernelPath::Scalar, KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
    if (text == KernelPathName(p)) {
      path = p;
      return true;
    }
  }
  return false;
}

const char* KernelPathName(KernelPath path) {
  switch (path) {
    case KernelPath::Scalar:
      return "scalar";
    case KernelPath::SSE2:
      return "sse2";
    case KernelPath::AVX2:
      return "avx2";
    case KernelPath::AVX512:
      break;
  }
  // AVX512, and any value outside the enum's cases, gets this name.
  return "avx512";
}

std::string KernelPathEnvironmentError() {
  const char* text = std::getenv(kernelpath::kEnvironmentVariable);
  KernelPath path;
  if (text == nullptr || *text == '\0' || ParseKernelPath(text, path)) return "";
  return std::string(kernelpath::kEnvironmentVariable) +
         " must be scalar, sse2, avx2 or avx512 (the widest kernel path allowed), not '" + text + "'";
}

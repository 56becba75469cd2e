#pragma once
// The one choice of kernel path. Every packed kernel (SSE2, and AVX2 where it has one) has a
// scalar twin that gives the same bytes; this dispatcher picks the widest path the processor
// runs, once, and the kernels ask it which to take. The environment variable VG_KERNELS caps
// the path (scalar, sse2, avx2 or avx512); tests and benchmarks cap it with SetKernelPath.
// Kernels without an AVX-512 form take their AVX2 form on the AVX512 path.

#include <string>

/// Kernel paths, narrowest first.
enum class KernelPath { Scalar = 0, SSE2 = 1, AVX2 = 2, AVX512 = 3 };

namespace kernelpath {
/// The environment variable that caps the path.
constexpr const char* kEnvironmentVariable = "VG_KERNELS";
}  // namespace kernelpath

/// The widest path this processor runs (probed once).
KernelPath ProcessorKernelPath();

/// The path the kernels take: the processor's widest, capped by SetKernelPath or else by
/// VG_KERNELS. A VG_KERNELS value that names no path fails through ErrExit.
KernelPath ActiveKernelPath();

/// True when the kernels take their scalar twins.
inline bool UseScalarPaths() {
  return ActiveKernelPath() == KernelPath::Scalar;
}

/// Caps the path (never above the processor's) until ResetKernelPath; for tests and
/// benchmarks.
void SetKernelPath(KernelPath path);
/// Back to the processor's widest path capped by VG_KERNELS, which is read again.
void ResetKernelPath();

/// The path a VG_KERNELS value names ("scalar", "sse2", "avx2" or "avx512"); false for any
/// other text.
bool ParseKernelPath(const std::string& text, KernelPath& path);
/// The name of a path as VG_KERNELS spells it.
const char* KernelPathName(KernelPath path);
/// What is wrong with VG_KERNELS as the environment holds it now, or "" when it is unset or
/// names a path; programs check it at start so that a bad value is reported before any work.
std::string KernelPathEnvironmentError();

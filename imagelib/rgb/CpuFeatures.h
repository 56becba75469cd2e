#pragma once
// The processor-feature word. Where the Parts give a kernel a packed rule and a portable rule
// with different results (iXRGB::Sub), the word picks the rule; which instructions then carry
// it out (its scalar or SSE2 twin) is the kernel dispatcher's choice (CpuDispatch.h).

#include <cstdint>

namespace cpufeature {
/// Always set: the word is never 0, so 0 can mean "not probed yet".
constexpr int32_t kAlways = 0x01;
/// The processor has the CPUID instruction.
constexpr int32_t kCpuid = 0x02;
/// CPUID's highest standard function is at least 1.
constexpr int32_t kStdFunction1 = 0x04;
/// Floating-point unit.
constexpr int32_t kFpu = 0x08;
/// Packed 4 x 16-bit integer unit: selects the packed paths of Sub, splat and combination.
constexpr int32_t kMmx = 0x10;
/// Streaming SIMD extensions.
constexpr int32_t kSse = 0x20;
}  // namespace cpufeature

/// Probes the processor: kAlways, plus the cpufeature bits it has.
int32_t GetCpuFeatures();

/// The process-wide word: probed on first use and kept.
int32_t CachedCpuFeatures();

/*
 * Checks how the kernel path is chosen. Names must map to KernelPath values and back. The
 * VG_KERNELS variable and a SetKernelPath override each cap the result at ProcessorKernelPath(),
 * and a name that matches no path becomes an error. KernelsVariable changes the variable for one
 * braced scope and calls ResetKernelPath, so the next ActiveKernelPath call reads it again. The
 * earlier value is back before the next block starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "CpuDispatch.h"
#include "TestSupport.h"

namespace {

using testsupport::Err;
using testsupport::KernelDefaultsGuard;
using testsupport::ThrownText;

// Sets VG_KERNELS for the scope (unset for nullptr) and lets the dispatcher read it again;
// the value the process had comes back afterwards.
class KernelsVariable {
public:
  // Records whether the variable existed and, if so, its text, before Set overwrites it. The
  // destructor can then restore that exact state, including the variable being absent.
  explicit KernelsVariable(const char* value) {
    const char* before = std::getenv(kernelpath::kEnvironmentVariable);
    m_had = before != nullptr;
    if (m_had) m_before = before;
    Set(value);
  }
  // Restores the earlier text, or unsets the variable when the process had none. Going through Set
  // re-runs ResetKernelPath, so later reads see the restored state.
  ~KernelsVariable() { Set(m_had ? m_before.c_str() : nullptr); }
  KernelsVariable(const KernelsVariable&) = delete;
  KernelsVariable& operator=(const KernelsVariable&) = delete;

private:
  static void Set(const char* value) {
    if (value) {
      setenv(kernelpath::kEnvironmentVariable, value, 1);
    } else {
      unsetenv(kernelpath::kEnvironmentVariable);
    }
    // Runs after both branches, so an unset takes effect on the next read just as a new value
    // does.
    ResetKernelPath();
  }

  bool m_had = false;
  std::string m_before;
};

TEST(CpuDispatch, NamesParseBothWays) {
  for (const KernelPath p : {KernelPath::Scalar, KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
    KernelPath parsed = KernelPath::Scalar;
    ASSERT_TRUE(ParseKernelPath(KernelPathName(p), parsed));
    EXPECT_EQ(p, parsed);
  }
  KernelPath parsed = KernelPath::AVX2;
  // Names match only in exact lower case. Upper case, a trailing blank, other spellings and the
  // empty string all fail, and a failed parse leaves the output argument at its earlier value,
  // AVX2.
  for (const char* bad : {"", "1", "SSE2", "avx", "scalar ", "avx-512", "AVX512", "avx512f"}) {
    EXPECT_FALSE(ParseKernelPath(bad, parsed)) << "'" << bad << "'";
    EXPECT_EQ(KernelPath::AVX2, parsed);
  }
}

TEST(CpuDispatch, TheVariableAndTheOverrideCapTheProcessorsPath) {
  KernelDefaultsGuard guard;
#if defined(__x86_64__)
  // Every x86-64 processor has SSE2, so detection never reports less there.
  EXPECT_GE(ProcessorKernelPath(), KernelPath::SSE2);
#endif
  {
    KernelsVariable unset(nullptr);
    EXPECT_EQ(ProcessorKernelPath(), ActiveKernelPath());
    EXPECT_EQ("", KernelPathEnvironmentError());
  }
  {
    KernelsVariable scalar("scalar");
    EXPECT_EQ(KernelPath::Scalar, ActiveKernelPath());
    EXPECT_TRUE(UseScalarPaths());
  }
  {
    KernelsVariable sse2("sse2");
    // std::min applies because KernelPath values are ordered from Scalar up to AVX512. "sse2" on
    // an AVX2 processor gives SSE2, and on a scalar-only one gives Scalar.
    EXPECT_EQ(std::min(KernelPath::SSE2, ProcessorKernelPath()), ActiveKernelPath());
    // The override wins over the variable, and never goes above the processor.
    SetKernelPath(KernelPath::Scalar);
    EXPECT_EQ(KernelPath::Scalar, ActiveKernelPath());
    SetKernelPath(KernelPath::AVX512);
    EXPECT_EQ(ProcessorKernelPath(), ActiveKernelPath());
    SetKernelPath(KernelPath::AVX2);
    EXPECT_EQ(std::min(KernelPath::AVX2, ProcessorKernelPath()), ActiveKernelPath());
  }
  {
    // avx2 keeps a processor that runs AVX-512 on the AVX2 kernels.
    KernelsVariable avx2("avx2");
    EXPECT_EQ(std::min(KernelPath::AVX2, ProcessorKernelPath()), ActiveKernelPath());
  }
}

TEST(CpuDispatch, AVariableNamingNoPathIsAnError) {
  KernelDefaultsGuard guard;
  KernelsVariable bad("fast");
  // The environment error text explains what the value means. The text thrown by ActiveKernelPath
  // is shorter and carries its place.
  EXPECT_EQ("VG_KERNELS must be scalar, sse2, avx2 or avx512 (the widest kernel path allowed), not 'fast'",
            KernelPathEnvironmentError());
  EXPECT_EQ(Err("ActiveKernelPath", "VG_KERNELS must be scalar, sse2, avx2 or avx512, not 'fast'"),
            ThrownText([] { ActiveKernelPath(); }));
  // A test's override needs no variable.
  SetKernelPath(KernelPath::Scalar);
  EXPECT_EQ(KernelPath::Scalar, ActiveKernelPath());
}

}  // namespace

#pragma once
// Helpers shared by the test programs: the text of a failed check, reproducible pictures,
// bit-for-bit comparisons, switches put back at the end of a scope, and scratch files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "iException.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iUcharField.h"

namespace testsupport {

// ---------------------------------------------------------------------------------------
// Failed checks

/// What ThrownText gives when the call threw nothing.
inline constexpr char kNoThrow[] = "no iException thrown";

/// The what() text of the iException thrown by call, or kNoThrow when none was thrown.
template <class Call>
std::string ThrownText(Call&& call) {
  try {
    call();
  } catch (const iException& e) {
    return e.what();
  }
  return kNoThrow;
}

/// The what() text of the iException that ErrExit(where, "%s", message) throws.
inline std::string Err(const std::string& where, const std::string& message) {
  return "iException: ErrExit\n" + where + "   " + message;
}

// ---------------------------------------------------------------------------------------
// Reproducible numbers and pictures

/// Small linear congruential generator: the same words with every compiler and library.
struct Lcg {
  uint32_t m_state;
  /// The next 24-bit word.
  uint32_t Next() {
    m_state = m_state * 1664525u + 1013904223u;
    return m_state >> 8;
  }
  /// Uniform in [0, 1) in steps of 2^-16.
  double Uniform() { return (Next() & 0xFFFF) / 65536.0; }
};

/// A real image from its samples in storage order; values must fill it exactly.
inline iImageR RealImage(long nv, long nh, const std::vector<RealDat>& values) {
  iImageR img(nv, nh, iClear::Yes);
  EXPECT_EQ(values.size(), img.Size());
  for (size_t i = 0; i < values.size() && i < img.Size(); ++i) img.Data()[i] = values[i];
  return img;
}

/// A byte field or image from its values in storage order; values must fill it exactly.
template <class Bytes>
Bytes FilledBytes(long nv, long nh, const std::vector<int>& values) {
  Bytes f(nv, nh, iClear::Yes);
  EXPECT_EQ(values.size(), f.Size());
  for (size_t i = 0; i < values.size() && i < f.Size(); ++i)
    f.Data()[i] = static_cast<unsigned char>(values[i]);
  return f;
}

/// A byte field from its values in storage order.
inline iUcharField ByteField(long nv, long nh, const std::vector<int>& values) {
  return FilledBytes<iUcharField>(nv, nh, values);
}

/// A byte image from its values in storage order.
inline iImageUC ByteImage(long nv, long nh, const std::vector<int>& values) {
  return FilledBytes<iImageUC>(nv, nh, values);
}

/// Samples of a real field in storage order.
inline std::vector<RealDat> Samples(const iRealField& f) {
  return {f.Data(), f.Data() + f.Size()};
}

/// Values of a byte field in storage order.
inline std::vector<int> ByteValues(const iUcharField& f) {
  return {f.Data(), f.Data() + f.Size()};
}

/// I(v, h) = a v + b h, so that every sample tells its position.
inline iImageR Ramp(long nv, long nh, RealDat a, RealDat b) {
  iImageR img(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      img.Rows()[v][h] = a * static_cast<RealDat>(v) + b * static_cast<RealDat>(h);
  return img;
}

/// Samples drawn uniformly from [lo, hi) in storage order by std::mt19937 from seed.
inline iImageR RandomRealImage(long nv, long nh, float lo, float hi, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(lo, hi);
  iImageR img(nv, nh, iClear::No);
  for (size_t i = 0; i < img.Size(); ++i) img.Data()[i] = dist(gen);
  return img;
}

/// Bytes drawn uniformly from 0..maxValue in storage order by std::mt19937 from seed.
inline iImageUC RandomByteImage(long nv, long nh, int maxValue, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(0, maxValue);
  iImageUC img(nv, nh, iClear::No);
  for (size_t i = 0; i < img.Size(); ++i) img.Data()[i] = static_cast<unsigned char>(dist(gen));
  return img;
}

/// Samples in [0, 256) with fractions from Lcg(seed), in storage order.
inline iImageR LcgImage(long nv, long nh, uint32_t seed) {
  iImageR img(nv, nh, iClear::No);
  Lcg rng{seed};
  for (size_t i = 0; i < img.Size(); ++i)
    img.Data()[i] = static_cast<RealDat>(static_cast<double>(rng.Next()) / 65536.0);
  return img;
}

// ---------------------------------------------------------------------------------------
// Bit-for-bit comparisons

/// Same size and the same bits in every sample (NaN payloads and signed zeros included).
inline bool SameBits(const iRealField& a, const iRealField& b) {
  return a.Getnv() == b.Getnv() && a.Getnh() == b.Getnh() &&
         (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size() * sizeof(RealDat)) == 0);
}

/// Same size and the same bytes.
inline bool SameBytes(const iUcharField& a, const iUcharField& b) {
  return a.Getnv() == b.Getnv() && a.Getnh() == b.Getnh() &&
         (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

// ---------------------------------------------------------------------------------------
// Global transforms for the warps

/// A 3x3 field from its nine elements, row by row.
inline iRealField TrafoMatrix(std::initializer_list<double> e) {
  iRealField m(3, 3, iClear::Yes);
  long i = 0;
  for (double x : e) {
    m.Rows()[i / 3][i % 3] = static_cast<RealDat>(x);
    ++i;
  }
  return m;
}

/// A transform from its nine elements, row by row.
inline iGlobalTrafo FromMatrix(std::initializer_list<double> e) {
  iGlobalTrafo t;
  t.SetTrafoMatrix(TrafoMatrix(e));
  return t;
}

/// A pan by (v, h) of type 0.
inline iGlobalTrafo Shift(double v, double h) {
  iGlobalTrafo t(0);
  t.SetElement(0, 2, static_cast<RealDat>(v));
  t.SetElement(1, 2, static_cast<RealDat>(h));
  return t;
}

/// Rotation by degrees and zoom, then a pan by (v, h).
inline iGlobalTrafo RotZoom(double degrees, double zoom, double v, double h) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  return FromMatrix(
      {zoom * std::cos(a), -zoom * std::sin(a), v, zoom * std::sin(a), zoom * std::cos(a), h, 0, 0, 1});
}

/// A mild affine motion with shear, as between two frames.
inline iGlobalTrafo Affine() {
  return FromMatrix({1.02, 0.03, 0.4, -0.05, 0.97, -1.3, 0, 0, 1});
}

/// A mild projective motion, as between two frames.
inline iGlobalTrafo Projective() {
  return FromMatrix({1.01, 0.02, 0.7, -0.01, 0.99, 0.2, 0.0004, -0.0003, 1});
}

/// Border widths handed to the bordered warps.
struct Borders {
  long upper, lower, left, right;
};

// ---------------------------------------------------------------------------------------
// Switches put back at the end of a scope

/// Caps the kernel path (the scalar twins when scalar is set); the dispatcher's own choice
/// holds again afterwards.
class ScalarPathsGuard {
public:
  explicit ScalarPathsGuard(bool scalar) { scalar ? SetKernelPath(KernelPath::Scalar) : ResetKernelPath(); }
  ~ScalarPathsGuard() { ResetKernelPath(); }
  ScalarPathsGuard(const ScalarPathsGuard&) = delete;
  ScalarPathsGuard& operator=(const ScalarPathsGuard&) = delete;
};

/// Fixes the worker count; the default count holds again afterwards.
class ThreadCountGuard {
public:
  explicit ThreadCountGuard(int n) { SetParallelThreadCount(n); }
  ~ThreadCountGuard() { SetParallelThreadCount(0); }
  ThreadCountGuard(const ThreadCountGuard&) = delete;
  ThreadCountGuard& operator=(const ThreadCountGuard&) = delete;
};

/// Puts back the default worker count and the packed paths, whatever the scope set.
class KernelDefaultsGuard {
public:
  KernelDefaultsGuard() = default;
  ~KernelDefaultsGuard() {
    SetParallelThreadCount(0);
    ResetKernelPath();
  }
  KernelDefaultsGuard(const KernelDefaultsGuard&) = delete;
  KernelDefaultsGuard& operator=(const KernelDefaultsGuard&) = delete;
};

// ---------------------------------------------------------------------------------------
// Scratch files

/// A file path in the test directory, unique to this process; the file goes with it.
class TempPath {
public:
  explicit TempPath(const std::string& name)
      : m_path(::testing::TempDir() + "vgtest_" + std::to_string(getpid()) + "_" + name) {}
  ~TempPath() { std::remove(m_path.c_str()); }
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;

  /// The path for C interfaces.
  const char* c_str() const { return m_path.c_str(); }
  /// The path.
  const std::string& str() const { return m_path; }
  /// True when a file of that name can be opened for reading.
  bool Exists() const {
    FILE* f = std::fopen(m_path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  }

private:
  std::string m_path;
};

/// Replaces the file at path by bytes.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

/// The whole file at path, or "" when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport

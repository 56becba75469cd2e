#include "LibUtil.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <cstdint>

#include "ErrExit.h"

namespace {

constexpr long kMaxExponent = 31;

// Shared by ToPowerOf2 and ReducedSize, which report a bad exponent alike.
void CheckExponent(long n) {
  if (n < 0 || n > kMaxExponent) ErrExit("::ToPowerOf2", " Input >= 0 required!!!");
}

const char* PathText(const char* path) { return path ? path : "(null)"; }

}  // namespace

long FileSize(const char* path) {
  static_assert(sizeof(off_t) <= sizeof(long), "file sizes must fit a long");
  UniqueFile file(OpenFile(path, "rb"));
  struct stat info;
  // A directory opens for reading on Linux but has no byte size; treat it like a missing file.
  if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
    ErrExit("FileSize", "File %s not existing", PathText(path));
  }
  return static_cast<long>(info.st_size);
}

long GetLastFrameYuv420(const char* path, long nv, long nh) {
  if (nv < 1 || nh < 1) {
    ErrExit("GetLastFrameYuv420", "Frame size (%ld,%ld) must be positive", nv, nh);
  }
  long pixels = 0;
  if (__builtin_mul_overflow(nv, nh, &pixels) || pixels > (LONG_MAX / 3) * 2) {
    ErrExit("GetLastFrameYuv420", "Frame size (%ld,%ld) too large", nv, nh);
  }
  // Luma plane plus two chroma planes of a quarter each.
  const long frameBytes = pixels + pixels / 2;
  const long bytes = FileSize(path);
  if (bytes % frameBytes != 0) {
    ErrExit("GetLastFrameYuv420", "FileSize does not match Frame Size");
  }
  return bytes / frameBytes;
}

long ToPowerOf2(long n) {
  CheckExponent(n);
  // Doubling into the top bit wraps in 32 bits; the shift is done unsigned to stay defined.
  const uint32_t power = uint32_t{1} << n;
  return static_cast<long>(static_cast<int32_t>(power));
}

RealDat Random01(iRandom& rng) {
  return static_cast<RealDat>(static_cast<double>(rng.Next()) / iRandom::kMax);
}

long CalcRedFact(long nvBig, long nhBig, long nvSmall, long nhSmall) {
  if (nvBig < nvSmall || nhBig < nhSmall) {
    ErrExit("CalcRedFact", "Big smaller than Small not allowed");
  }
  if (nvBig == nvSmall && nhBig == nhSmall) return 0;
  for (long r = 1; r <= kMaxExponent; ++r) {
    if (ReducedSize(nvBig, r) == nvSmall && ReducedSize(nhBig, r) == nhSmall) return r;
  }
  ErrExit("CalcRedFact", "Sizes does not match");
}

long ReducedSize(long n, long r) {
  CheckExponent(r);
  // ceil(n / 2^r) for either sign: the floor from the arithmetic shift, plus one when
  // bits were dropped. Exact also for r = 31, where the signed power is negative.
  const long dropped = n & ((1L << r) - 1);
  return (n >> r) + (dropped != 0 ? 1 : 0);
}

FILE* OpenFile(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  return std::fopen(path, mode);
}

void GetLibraryVersion(VersionRecord& v) {
  v.m_major = 4;
  v.m_minor = 2;
  v.m_build = 5;
  v.releaseFlag = 1;
  v.alphaFlag = 0;
  v.m_tag = "HEAD";
  v.m_date = "Jul 17 2001 15:47:01";
}

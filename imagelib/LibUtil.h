#pragma once
// Free routines of the image library that need no image class: file sizes and
// frame counts, reduction factors, powers of two, random numbers, file opening
// and the library version.

#include <cstdio>
#include <memory>

#include "iRandom.h"
#include "iTypes.h"
#include "VersionRecord.h"

/// Closes a FILE* owned by a UniqueFile.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
/// A FILE* closed on every path out of its scope.
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

/// Size of the file in bytes; fails when it cannot be opened for reading.
long FileSize(const char* path);

/// Number of whole YUV 4:2:0 frames of nv x nh in a raw file (0 for an empty file).
long GetLastFrameYuv420(const char* path, long nv, long nh);

/// 2 to the power n for n in 0..31, as a signed 32-bit value: n = 31 gives the
/// value with only the top bit set, -2147483648. Callers use it as a count for small n.
long ToPowerOf2(long n);

/// Next value of rng divided by 32767: uniform in [0, 1], both ends included.
RealDat Random01(iRandom& rng);

/// The exponent r in 0..31 with ceil(nvBig / 2^r) = nvSmall and ceil(nhBig / 2^r) = nhSmall
/// (the smallest such r); tells a full-size from a reduced motion field.
long CalcRedFact(long nvBig, long nhBig, long nvSmall, long nhSmall);

/// ceil(n / 2^r) for r in 0..31: the size after r halvings of a pyramid.
long ReducedSize(long n, long r);

/// fopen of the path as given; null when the file cannot be opened.
FILE* OpenFile(const char* path, const char* mode);

/// Fills v with the version of this library.
void GetLibraryVersion(VersionRecord& v);

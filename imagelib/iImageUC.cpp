#include "iImageUC.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "ErrExit.h"
#include "FieldAlloc.h"
#include "LibUtil.h"
#include "NetpbmHeader.h"

namespace {

/// Owns a row table from AllocField until it is handed to a field.
class RowsGuard {
public:
  explicit RowsGuard(unsigned char** rows) : m_rows(rows) {}
  RowsGuard(const RowsGuard&) = delete;
  RowsGuard& operator=(const RowsGuard&) = delete;
  ~RowsGuard() { FreeField<uint8_t>(m_rows); }
  unsigned char** Get() const { return m_rows; }
  unsigned char** Release() {
    unsigned char** rows = m_rows;
    m_rows = nullptr;
    return rows;
  }

private:
  unsigned char** m_rows;
};

void ReadBytes(FILE* f, unsigned char* dst, size_t count) {
  if (count == 0) return;
  if (!f || std::fread(dst, 1, count, f) != count) ErrExit("iImageUC::ReadCharData", "Read Error");
}

/// n + a + b, exact; a size below zero or beyond long is reported by the caller.
__int128 SumOfSizes(long n, long a, long b) {
  return static_cast<__int128>(n) + static_cast<__int128>(a) + static_cast<__int128>(b);
}

/// A new size that went through SumOfSizes; beyond long it cannot be allocated.
long CheckedNewSize(__int128 size) {
  if (size > std::numeric_limits<long>::max()) ErrExit("AllocField", "Allocation error");
  return static_cast<long>(size);
}

/// Indices s of an old line of n whose place s + shift lies inside a new line of newN.
void Overlap(long n, long newN, long shift, long& begin, long& count) {
  const __int128 first = std::max<__int128>(0, -static_cast<__int128>(shift));
  const __int128 last = std::min<__int128>(n, static_cast<__int128>(newN) - shift);
  begin = static_cast<long>(std::min<__int128>(first, n));
  count = last > first ? static_cast<long>(last - first) : 0;
}

bool AnyNonZero(const unsigned char* data, size_t count) {
  return std::any_of(data, data + count, [](unsigned char b) { return b != 0; });
}

/// Lowers x to candidate when smaller; candidates are formed in int, so 255 + 1 never wraps.
inline void Lower(unsigned char& x, int candidate) {
  if (candidate < x) x = static_cast<unsigned char>(candidate);
}

/// Output row of the 2:1 reduction from source rows r0 and r1 (equal for an odd last row).
template <bool isOr>
void ReduceRow(const unsigned char* r0, const unsigned char* r1, long srcNh, unsigned char* out) {
  const long pairs = srcNh / 2;
  for (long j = 0; j < pairs; ++j) {
    const long h = 2 * j;
    if (isOr)
      out[j] = (r0[h] | r0[h + 1] | r1[h] | r1[h + 1]) != 0;
    else
      out[j] = r0[h] != 0 && r0[h + 1] != 0 && r1[h] != 0 && r1[h + 1] != 0;
  }
  if (srcNh % 2 != 0) {
    const long h = srcNh - 1;
    out[pairs] = isOr ? (r0[h] | r1[h]) != 0 : (r0[h] != 0 && r1[h] != 0);
  }
}

}  // namespace

iImageUC::iImageUC() = default;

iImageUC::iImageUC(long nv, long nh, iClear clear) : iUcharField(nv, nh, clear) {}

iImageUC::iImageUC(long nv, long nh, unsigned char value) : iUcharField(nv, nh, value) {}

iImageUC::iImageUC(const iImageUC& other) : iField(other), iUcharField(other) {}

iImageUC::iImageUC(iImageUC&& other) : iField(other), iUcharField(std::move(other)) {}

iImageUC::iImageUC(const char* kind, const char* path) {
  if (!kind || std::strcmp(kind, "PGM") != 0) ErrExit("iImageUC::constructor", "First parameter must be 'PGM'");
  LoadPGM(path, "iImageUC::constructor");
}

iImageUC::~iImageUC() = default;

iImageUC& iImageUC::operator=(const iImageUC& other) {
  iUcharField::operator=(other);
  return *this;
}

iImageUC& iImageUC::operator=(iImageUC&& other) {
  iUcharField::operator=(std::move(other));
  return *this;
}

iImageUC& iImageUC::operator=(unsigned char value) {
  iUcharField::operator=(value);
  return *this;
}

void iImageUC::ReadCharData(FILE* f) { ReadBytes(f, Data(), Size()); }

void iImageUC::WriteCharData(FILE* f) const {
  const size_t count = Size();
  if (count == 0) return;
  // The flush makes a full disk show up here rather than as a silent loss at fclose.
  if (!f || std::fwrite(Data(), 1, count, f) != count || std::fflush(f) != 0)
    ErrExit("iImageUC::WriteCharData", "Write Error");
}

void iImageUC::ReadPGMheader(FILE* f, long* nvOut, long* nhOut) {
  static constexpr netpbm::HeaderKind kPgm = {"P5", "iImageUC::ReadPGMheader",
                                              "File is not a PGMheader with header P5 (0-255)",
                                              "Range must be within 0 .. 255 for p5"};
  netpbm::ReadHeader(f, kPgm, nvOut, nhOut);
}

void iImageUC::LoadPGM(const char* path, const char* where) {
  UniqueFile file(path ? OpenFile(path, "rb") : nullptr);
  if (!file) ErrExit(where, "Could not open file: %s", path ? path : "");
  long newNv = 0;
  long newNh = 0;
  ReadPGMheader(file.get(), &newNv, &newNh);
  const size_t count = CheckedElementCount(newNv, newNh, 1, "AllocField");
  netpbm::CheckRemaining(file.get(), count);
  // Read into new storage so that a short file leaves this image as it was.
  RowsGuard rows(AllocField<uint8_t>(newNv, newNh, iClear::No));
  ReadBytes(file.get(), rows.Get()[0], count);
  SetData(newNv, newNh, rows.Release());
}

void iImageUC::ReadPGM(const char* path) { LoadPGM(path, "iImageUC::ReadPGM"); }

void iImageUC::WritePGM(const char* path) const {
  constexpr const char* kWhere = "iImageUC::WritePGM";
  if (nv == 0 || nh == 0) ErrExit(kWhere, "nv,nh must be > 0");
  UniqueFile file(path ? OpenFile(path, "wb") : nullptr);
  if (!file) ErrExit(kWhere, "File creation error");
  if (std::fprintf(file.get(), "P5\n%ld %ld\n255\n", nh, nv) < 0) ErrExit(kWhere, "Write Error");
  WriteCharData(file.get());
  if (std::fclose(file.release()) != 0) ErrExit(kWhere, "Write Error");
}

void iImageUC::Dilate8(short n) {
  if (n < 0) ErrExit("Dilate8", "Number of iterations must be >=0");
  if (n == 0 || nv == 0 || nh == 0 || (nv == 1 && nh == 1)) return;
  unsigned char* data = Data();
  const size_t count = Size();
  if (!AnyNonZero(data, count)) return;

  const size_t width = static_cast<size_t>(nh);
  // One work copy and one line buffer serve every iteration. colOr holds, per column,
  // whether any of the rows v-1, v, v+1 of the copy is set, with a zero column on each side.
  std::vector<unsigned char> work(count);
  std::vector<unsigned char> colOr(width + 2, 0);
  const std::vector<unsigned char> zeroRow(width, 0);

  for (short iter = 0; iter < n; ++iter) {
    if (!std::memchr(data, 0, count)) break;  // full: nothing more can change
    std::memcpy(work.data(), data, count);
    for (long v = 0; v < nv; ++v) {
      const unsigned char* mid = work.data() + static_cast<size_t>(v) * width;
      const unsigned char* up = v > 0 ? mid - width : zeroRow.data();
      const unsigned char* down = v + 1 < nv ? mid + width : zeroRow.data();
      for (size_t h = 0; h < width; ++h) colOr[h + 1] = up[h] | mid[h] | down[h];
      unsigned char* row = data + static_cast<size_t>(v) * width;
      for (size_t h = 0; h < width; ++h) {
        if (row[h] == 0) row[h] = (colOr[h] | colOr[h + 1] | colOr[h + 2]) != 0;
      }
    }
  }
}

void iImageUC::MoveIntoNewStorage(long newNv, long newNh, long top, long left) {
  long vBegin = 0;
  long vCount = 0;
  long hBegin = 0;
  long hCount = 0;
  Overlap(nv, newNv, top, vBegin, vCount);
  Overlap(nh, newNh, left, hBegin, hCount);
  RowsGuard rows(AllocField<uint8_t>(newNv, newNh, iClear::Yes));
  if (hCount > 0) {
    for (long v = vBegin; v < vBegin + vCount; ++v)
      std::memcpy(rows.Get()[v + top] + hBegin + left, F[v] + hBegin, static_cast<size_t>(hCount));
  }
  SetData(newNv, newNh, rows.Release());
}

void iImageUC::ChangeBorder(long dv, long dh) {
  if (dv == 0 && dh == 0) return;
  const __int128 newNv = SumOfSizes(nv, dv, dv);
  const __int128 newNh = SumOfSizes(nh, dh, dh);
  if (newNv < 0 || newNh < 0) ErrExit("iImageUC::ChangeBorder", "number of rows/columns must be >= 0");
  MoveIntoNewStorage(CheckedNewSize(newNv), CheckedNewSize(newNh), dv, dh);
}

void iImageUC::ModifyBorders(long top, long bottom, long left, long right) {
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return;
  const __int128 newNv = SumOfSizes(nv, top, bottom);
  const __int128 newNh = SumOfSizes(nh, left, right);
  // An empty result is refused too, under the same message.
  if (newNv < 1 || newNh < 1) ErrExit("iImageUC::ModifyBorders", "number of rows/columns must be >= 0");
  MoveIntoNewStorage(CheckedNewSize(newNv), CheckedNewSize(newNh), top, left);
}

void iImageUC::ResizeAndClear(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iImageUC::ResizeAndClear", " new size must be >= 0");
  if (newNv == nv && newNh == nh)
    iUcharField::operator=(static_cast<unsigned char>(0));
  else
    Reallocate(newNv, newNh, iClear::Yes);
}

void iImageUC::Resize(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iImageUC::Resize", " new size must be >= 0");
  if (newNv == nv && newNh == nh) return;
  Reallocate(newNv, newNh, iClear::No);
}

void iImageUC::GetBoundingBox(long& vFirst, long& vLast, long& hFirst, long& hLast) const {
  if (nv == 0 || nh == 0) {
    vFirst = vLast = hFirst = hLast = 0;
    return;
  }
  vFirst = nv;
  vLast = -1;
  hFirst = nh;
  hLast = -1;
  for (long v = 0; v < nv; ++v) {
    const unsigned char* row = F[v];
    long left = 0;
    while (left < nh && row[left] == 0) ++left;
    if (left == nh) continue;
    if (vFirst == nv) vFirst = v;
    vLast = v;
    hFirst = std::min(hFirst, left);
    // Only columns right of the present hLast can move it.
    for (long h = nh - 1; h > hLast && h >= left; --h) {
      if (row[h] != 0) {
        hLast = h;
        break;
      }
    }
  }
}

void iImageUC::Reduce(const iImageUC& src, bool isOr) {
  const long srcNv = src.Getnv();
  const long srcNh = src.Getnh();
  const long outNv = (srcNv + 1) / 2;
  const long outNh = (srcNh + 1) / 2;
  // New storage when the size changes; src may be this image, so it is read before the swap.
  RowsGuard fresh(outNv != nv || outNh != nh ? AllocField<uint8_t>(outNv, outNh, iClear::Yes) : nullptr);
  unsigned char** out = fresh.Get() ? fresh.Get() : F;
  const unsigned char* const* in = src.Rows();
  if (outNh > 0) {
    for (long i = 0; i < outNv; ++i) {
      const unsigned char* r0 = in[2 * i];
      const unsigned char* r1 = in[std::min(2 * i + 1, srcNv - 1)];
      if (isOr)
        ReduceRow<true>(r0, r1, srcNh, out[i]);
      else
        ReduceRow<false>(r0, r1, srcNh, out[i]);
    }
  }
  if (fresh.Get()) SetData(outNv, outNh, fresh.Release());
}

void iImageUC::ReduceOr(const iImageUC& src) { Reduce(src, true); }

void iImageUC::ReduceOr() { Reduce(*this, true); }

void iImageUC::ReduceAnd(const iImageUC& src) { Reduce(src, false); }

// The propagations below repeat "x = min(x, smallest neighbour + 1)" until nothing
// changes. Its end state is unique: each pixel becomes the smallest (start value +
// distance) over all pixels, distance counted in steps of the neighbourhood. One
// forward and one backward sweep reach exactly that state, whatever the start values.

void iImageUC::DistanceTransformRows() {
  if (nh <= 1) return;
  for (long v = 0; v < nv; ++v) {
    unsigned char* row = F[v];
    for (long h = 1; h < nh; ++h) Lower(row[h], row[h - 1] + 1);
    for (long h = nh - 2; h >= 0; --h) Lower(row[h], row[h + 1] + 1);
  }
}

void iImageUC::DistanceTransformColumns() {
  if (nv <= 1) return;
  for (long v = 1; v < nv; ++v) {
    const unsigned char* prev = F[v - 1];
    unsigned char* row = F[v];
    for (long h = 0; h < nh; ++h) Lower(row[h], prev[h] + 1);
  }
  for (long v = nv - 2; v >= 0; --v) {
    const unsigned char* next = F[v + 1];
    unsigned char* row = F[v];
    for (long h = 0; h < nh; ++h) Lower(row[h], next[h] + 1);
  }
}

void iImageUC::DistanceTransform(bool trackSettled) {
  // Settled-pixel tracking only saves work in the repeated passes; the sweeps need none.
  (void)trackSettled;
  if (nv == 0 || nh == 0) return;
  if (nv == 1) {
    DistanceTransformRows();
    return;
  }
  if (nh == 1) {
    DistanceTransformColumns();
    return;
  }
  // Forward sweep: neighbours left, upper left, above, upper right (already final for it).
  for (long v = 0; v < nv; ++v) {
    unsigned char* row = F[v];
    const unsigned char* up = v > 0 ? F[v - 1] : nullptr;
    for (long h = 0; h < nh; ++h) {
      int m = 256;
      if (h > 0) m = std::min<int>(m, row[h - 1]);
      if (up) {
        m = std::min<int>(m, up[h]);
        if (h > 0) m = std::min<int>(m, up[h - 1]);
        if (h + 1 < nh) m = std::min<int>(m, up[h + 1]);
      }
      Lower(row[h], m + 1);
    }
  }
  // Backward sweep: neighbours right, lower right, below, lower left.
  for (long v = nv - 1; v >= 0; --v) {
    unsigned char* row = F[v];
    const unsigned char* down = v + 1 < nv ? F[v + 1] : nullptr;
    for (long h = nh - 1; h >= 0; --h) {
      int m = 256;
      if (h + 1 < nh) m = std::min<int>(m, row[h + 1]);
      if (down) {
        m = std::min<int>(m, down[h]);
        if (h + 1 < nh) m = std::min<int>(m, down[h + 1]);
        if (h > 0) m = std::min<int>(m, down[h - 1]);
      }
      Lower(row[h], m + 1);
    }
  }
}

void iImageUC::SetEqual(const iImageUC& src, const iImageUC& mask) {
  if (src.Getnv() != nv || src.Getnh() != nh || mask.Getnv() != nv || mask.Getnh() != nh)
    ErrExit("iImageUC::SetEqual", "Dimensions of fields differ");
  const size_t count = Size();
  unsigned char* dst = Data();
  const unsigned char* s = src.Data();
  const unsigned char* m = mask.Data();
  for (size_t i = 0; i < count; ++i) {
    if (m[i] != 0) dst[i] = s[i];
  }
}

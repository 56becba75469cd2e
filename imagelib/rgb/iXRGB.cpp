/*
 * Holds an image of XRGBPixel values (R, G, B and a fourth member) in one 32-byte-aligned block,
 * with a table of row pointers into it. Reallocate builds the table and block together and only
 * then replaces the old storage; the constructors, Resize and ResizeAndClear go through it, and
 * ModifyBorders swaps in another image's storage. Bulk pixel work goes through ForPixelRows, which
 * splits the contiguous run into row ranges, possibly on several threads, and hands each range to
 * an xrgbops kernel. Operations without a packed kernel convert to a three-plane iRGB, call its
 * method and return through FromRGB. The global warps choose between a fixed-point road and a
 * floating-point road.
 */
#include "iXRGB.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "CpuFeatures.h"
#include "ErrExit.h"
#include "FieldAlloc.h"
#include "HsvHistogram.h"
#include "LibUtil.h"
#include "NetpbmHeader.h"
#include "Parallel.h"
#include "PpmFile.h"
#include "RealWarps.h"
#include "XrgbPixelOps.h"
#include "XrgbWarps.h"
#include "iGlobalTrafo.h"
#include "iImageUC.h"
#include "iIntCube.h"
#include "iRGB.h"
#include "iUcharField.h"
#include "iVectorR.h"

namespace {

/// Alignment of the pixel block: whole 32-byte vectors of pixels from row 0 on.
constexpr size_t kBlockAlign = 32;
/// Rows per chunk of the threaded pixel-run kernels.
constexpr long kMinChunkRows = 16;
/// Tolerance of the warps' identity shortcut.
constexpr RealDat kIdentityTol = 1e-6f;
/// Elements of this magnitude or more send MoveBackGlobalBorderCubic down the floating-point
/// road.
constexpr double kFixedElementLimit = 2.0;
/// Default bins of the colour histogram.
constexpr long kColourHistBins = 7;

// The low 16 bits of the integer t (two's complement); t not finite gives 0.
uint16_t LowWord(double t) {
  // NaN and infinities give 0 here, so no undefined float-to-integer conversion follows.
  if (!std::isfinite(t)) return 0;
  // fmod keeps the sign of t. For t = -1, m is -1 and becomes 65535, which is the two's-complement
  // low word; t = 70000 gives 4464.
  double m = std::fmod(t, 65536.0);  // exact
  if (m < 0) m += 65536.0;
  return static_cast<uint16_t>(m);
}

// Runs kernel(firstPixel, count) over the nv x nh pixel run, row ranges on several threads.
template <class Kernel>
void ForPixelRows(long nv, long nh, Kernel&& kernel) {
  // Empty runs return at once, so a kernel never gets a zero count or the pointer of an empty
  // image.
  if (nv <= 0 || nh <= 0) return;
  // The pixel kernels stream through memory at a fraction of a sample operation a pixel.
  ParallelRowsIfWorth(nv, kMinChunkRows, nh / 8, [&](long begin, long end) {
    // Turns a row range into a pixel offset and count. With nh = 640, rows 16..32 give first =
    // 10240 and n = 10240. This relies on the rows lying back to back with stride nh, as
    // Reallocate lays them out.
    kernel(static_cast<size_t>(begin) * static_cast<size_t>(nh), static_cast<size_t>(end - begin) * nh);
  });
}

// Copies the nv x nh pixel run from to to, row ranges on several threads: frames are copied
// several times per video frame, and one thread alone does not reach the memory's speed.
void CopyPixelRun(XRGBPixel* to, const XRGBPixel* from, long nv, long nh) {
  // The ranges are disjoint, so threads write separate parts of to. The two runs must not overlap,
  // because memcpy is used.
  ForPixelRows(nv, nh,
               [&](size_t first, size_t n) { std::memcpy(to + first, from + first, n * sizeof(XRGBPixel)); });
}

// True when every one of the nv x nh pixels has R, G and B (colourAt(i, r, g, b) gives those of
// pixel i) within tol of value's, each truncated toward zero and kept to 16 bits as a word (not
// a number gives 0): isEqual of a frame and of packed bytes.
template <class ColourAt>
bool AllColoursNear(long nv, long nh, const iVectorR& value, RealDat tol, ColourAt colourAt) {
  // An empty image is an error rather than a match, so an answer of true always means at least one
  // pixel was checked.
  if (value.GetLength() != 3)
    ErrExit("iXRGB::isEqual", "Input vector must have length 3, but has length %ld", value.GetLength());
  if (nv <= 0 || nh <= 0) ErrExit("iXRGB::isEqual", "nv, nh (%ld, %ld) must be > 0", nv, nh);
  // For example, 255.9 truncates to 255, and -1.5 truncates to -1, which becomes 65535. A negative
  // target is therefore compared as a large word.
  const int r = LowWord(std::trunc(static_cast<double>(value.GetElement(0))));
  const int g = LowWord(std::trunc(static_cast<double>(value.GetElement(1))));
  const int b = LowWord(std::trunc(static_cast<double>(value.GetElement(2))));
  const size_t n = static_cast<size_t>(nv) * static_cast<size_t>(nh);
  for (size_t i = 0; i < n; ++i) {
    int pr = 0, pg = 0, pb = 0;
    colourAt(i, pr, pg, pb);
    // The comparison is strict and written with !, so tol = 1 demands exact equality, tol = 0
    // never matches, and a NaN tol fails every pixel.
    if (!(static_cast<float>(std::abs(pr - r)) < tol) || !(static_cast<float>(std::abs(pg - g)) < tol) ||
        !(static_cast<float>(std::abs(pb - b)) < tol))
      return false;
  }
  return true;
}

// The HSV histogram of the nv x nh pixels on the grid of step (colourAt(v, h, r, g, b) gives
// the pixel's R, G and B): SubHistHSV of a frame and of packed bytes.
template <class ColourAt>
void SubHistHSVOf(long nv, long nh, iIntCube& hist, long nH, long nS, long nV, long step, ColourAt colourAt) {
  const char* where = "iXRGB::SubHistHSV";
  hsvhist::CheckArguments(where, nv, nh, nH, nS, nV, step);
  // The step may not exceed either side of the image. The other argument rules are left to
  // hsvhist::CheckArguments.
  if (step > nv || step > nh)
    ErrExit(where, "Step length (%ld) can't be larger than image size (%ld, %ld)", step, nv, nh);
  const hsvhist::Binning bins = hsvhist::MakeBinning(nH, nS, nV);
  // The cube is resized to nH x nS x nV and zeroed before any colour is added, so counts from an
  // earlier call never carry over.
  hist.ResizeAndClear(nH, nS, nV);
  hsvhist::VisitGrid(nv, nh, step, [&](long v, long h) {
    int r = 0, g = 0, b = 0;
    colourAt(v, h, r, g, b);
    hsvhist::AddColour(hist, bins, r, g, b);
  });
}

// MoveBackGlobalBorderCubic leaves the fixed-point road for elements of magnitude 2 or more (NaN included)
// and for sources beyond its size limit.
bool NeedsFloatRoad(const iGlobalTrafo& T, long srcNv, long srcNh) {
  // Sources larger than kMaxSide on either side would make WarpFixedPoint stop with an error, so
  // the cubic warp routes them to the float road instead.
  if (srcNv > xrgbwarp::kMaxSide || srcNh > xrgbwarp::kMaxSide) return true;
  // Only these six matrix elements are tested; any other element of T does not affect the choice
  // of road.
  static const int kElements[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
  for (const auto& e : kElements)
    if (!(std::fabs(static_cast<double>(T.GetElement(e[0], e[1]))) < kFixedElementLimit)) return true;
  return false;
}

}  // namespace

// ==== Storage ====

void iXRGB::BlockFree::operator()(unsigned char* p) const {
  // Deleter of the pixel block, handing back what AllocBlock gave.
  FreeBlock(p);
}

void iXRGB::Reallocate(long newNv, long newNh, iClear clear) {
  const char* where = "iXRGB::AllocField";
  const size_t count = CheckedElementCount(newNv, newNh, sizeof(XRGBPixel), where);
  // At least one row pointer is allocated, so the table exists even for nv = 0.
  const size_t nRows = newNv > 0 ? static_cast<size_t>(newNv) : 1;
  // The nothrow form is used so that a failed allocation ends in ErrExit with a message instead of
  // an exception.
  std::unique_ptr<XRGBPixel*[]> table(new (std::nothrow) XRGBPixel*[nRows]);
  if (!table) ErrExit(where, "Allocation error");
  size_t bytes = count * sizeof(XRGBPixel);
  // Even a 0 x 0 image gets a real 32-byte aligned block, so Data() is never null.
  if (bytes < kBlockAlign) bytes = kBlockAlign;
  // Frames of 4 MB and more get huge pages (see AllocBlock).
  Block block(static_cast<unsigned char*>(AllocBlock(bytes, kBlockAlign, clear)));
  if (!block) ErrExit(where, "Allocation error");
  XRGBPixel* first = reinterpret_cast<XRGBPixel*>(block.get());
  // With nh = 0 every row pointer equals first. Otherwise row v starts at first + v*nh, which
  // makes all pixels one contiguous run; ForPixelRows and memset over RunBytes() depend on that.
  const size_t stride = newNh > 0 ? static_cast<size_t>(newNh) : 0;
  for (size_t v = 0; v < nRows; ++v) table[v] = first + v * stride;
  // The new storage is complete: only now is the old one given up.
  m_rowTable = std::move(table);
  m_block = std::move(block);
  // rows is a raw copy of the table pointer and must be updated whenever m_rowTable changes, as
  // SwapPixels and ModifyBorders also do.
  rows = m_rowTable.get();
  nv = newNv;
  nh = newNh;
}

size_t iXRGB::RunBytes() const {
  // Returns 0 whenever either side is 0 or less. Callers use this to skip work on empty images.
  if (nv <= 0 || nh <= 0) return 0;
  return static_cast<size_t>(nv) * static_cast<size_t>(nh) * sizeof(XRGBPixel);
}

iXRGB::iXRGB() {
  // The default image is 0 x 0, backed by the minimal block.
  Reallocate(0, 0, iClear::No);
}

iXRGB::iXRGB(long nvIn, long nhIn, iClear clear) {
  // Negative sizes end the program; a size of 0 goes through to Reallocate.
  if (nvIn < 0 || nhIn < 0) ErrExit("iXRGB::iXRGB", "nv, nh (%ld, %ld) must be > 0", nvIn, nhIn);
  Reallocate(nvIn, nhIn, clear);
}

iXRGB::iXRGB(const iXRGB& other) : iImage(other) {
  // The storage is left uncleared because every pixel is copied over right after.
  Reallocate(other.Getnv(), other.Getnh(), iClear::No);
  if (RunBytes() > 0) CopyPixelRun(Data(), other.Data(), nv, nh);
}

iXRGB& iXRGB::operator=(const iXRGB& other) {
  // SetEqual handles self-assignment and resizes this image when sizes differ.
  SetEqual(other);
  return *this;
}

iXRGB::~iXRGB() = default;

// ==== Non-virtual members ====

void iXRGB::FromRGB(const iRGB& rgb) {
  const long newNv = rgb.Getnv();
  const long newNh = rgb.Getnh();
  // Storage is reallocated only on a size change. Resize leaves pixels uncleared, which is fine
  // since FromPlanes writes all of them.
  if (newNv != nv || newNh != nh) Resize(newNv, newNh);
  const RealDat* r = rgb.GetR().Data();
  const RealDat* g = rgb.GetG().Data();
  const RealDat* b = rgb.GetB().Data();
  XRGBPixel* out = Data();
  ForPixelRows(nv, nh, [&](size_t first, size_t n) {
    // The three planes are indexed like the pixel run, so the same first offset serves all four
    // arrays.
    xrgbops::FromPlanes(out + first, r + first, g + first, b + first, n);
  });
}

void iXRGB::GetYReal(iImageR& Y, bool studio) const {
  // Y is reshaped to this image's size. Each pixel's luminance goes to the same index, with studio
  // passed to the kernel.
  if (Y.Getnv() != nv || Y.Getnh() != nh) Y.Resize(nv, nh);
  RealDat* y = Y.Data();
  const XRGBPixel* in = Data();
  ForPixelRows(nv, nh, [&](size_t first, size_t n) { xrgbops::Luminance(y + first, in + first, n, studio); });
}

// Computes the luminance of a packed buffer of newNv x newNh pixels, three bytes each in B, G, R
// order, without building a frame. Luminance is always computed with studio set to false.
void iXRGB::GetYRealOfBGR(const unsigned char* bgr, long newNv, long newNh, iImageR& Y) {
  if (Y.Getnv() != newNv || Y.Getnh() != newNh) Y.Resize(newNv, newNh);
  if (newNv <= 0 || newNh <= 0) return;
  RealDat* y = Y.Data();
  const size_t cols = static_cast<size_t>(newNh);
  // The same kernels as UnpackBGR and GetYReal, one row at a time.
  ParallelRowsIfWorth(newNv, kMinChunkRows, newNh / 8, [&](long begin, long end) {
    // Each chunk owns its one-row buffer, so threads share nothing but the input and Y.
    std::vector<XRGBPixel> row(cols);
    for (long v = begin; v < end; ++v) {
      const size_t first = static_cast<size_t>(v) * cols;
      xrgbops::UnpackBGR(row.data(), bgr + first * 3, cols);
      xrgbops::Luminance(y + first, row.data(), cols, false);
    }
  });
}

// Copies a block clipped to both images and returns true only if the whole block fitted. For
// example, with nh = 100, toH = 90 and nhBlock = 20, the width becomes 10 and the result is false.
bool iXRGB::CopyBlock(const iXRGB& src, long fromV, long fromH, long nvBlock, long nhBlock, long toV,
                      long toH) {
  const char* where = "iXRGB::CopyBlock";
  // Sizes must be positive and both corners must lie inside their images; anything beyond the
  // edges is clipped, not refused.
  if (nvBlock < 1 || nhBlock < 1) ErrExit(where, "Block sizes must be >0");
  if (toV < 0 || toV > nv - 1 || toH < 0 || toH > nh - 1) ErrExit(where, "To-position out of range");
  if (fromV < 0 || fromV > src.nv - 1 || fromH < 0 || fromH > src.nh - 1)
    ErrExit(where, "From-position out of range");
  long width = nhBlock;
  if (width > nh - toH) width = nh - toH;
  if (width > src.nh - fromH) width = src.nh - fromH;
  long height = nvBlock;
  if (height > nv - toV) height = nv - toV;
  if (height > src.nv - fromV) height = src.nv - fromV;
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(XRGBPixel);
  if (&src == this) {
    // Copying an image onto itself at the same place changes nothing, so it is skipped.
    if (fromV != toV || fromH != toH) {
      // Rows of one image may overlap: copy the block out first.
      std::vector<XRGBPixel> block(static_cast<size_t>(width) * static_cast<size_t>(height));
      // The block goes through a buffer because memcpy on overlapping rows of one block is
      // undefined.
      for (long v = 0; v < height; ++v) std::memcpy(&block[v * width], rows[fromV + v] + fromH, rowBytes);
      for (long v = 0; v < height; ++v) std::memcpy(rows[toV + v] + toH, &block[v * width], rowBytes);
    }
  } else {
    for (long v = 0; v < height; ++v) std::memcpy(rows[toV + v] + toH, src.rows[fromV + v] + fromH, rowBytes);
  }
  return width == nhBlock && height == nvBlock;
}

// Copies from and to the same position of both images.
bool iXRGB::CopyBlock(const iXRGB& src, long v, long h, long nvBlock, long nhBlock) {
  return CopyBlock(src, v, h, nvBlock, nhBlock, v, h);
}

bool iXRGB::PutBlock(const iXRGB& block, long v, long h) {
  const long bnv = block.nv, bnh = block.nh;
  // The block may stick out on any side but must overlap the image. With a 4-row block, v may go
  // down to -3, in which case only the block's last row lands on image row 0.
  if (v < 1 - bnv || v > nv - 1 || h < 1 - bnh || h > nh - 1) {
    ErrExit("iXRGB::PutBlock",
            "v, h (%ld, %ld) out of range, size of image is (%ld, %ld), size of block is (%ld, %ld)", v, h,
            nv, nh, bnv, bnh);
  }
  if (&block == this) {
    // When the block is this image, a copy is placed instead, because its rows would otherwise be
    // overwritten while being read.
    const iXRGB copy(block);
    return PutBlock(copy, v, h);
  }
  // v0..v1 and h0..h1 are the image rows and columns the block covers after clipping.
  const long v0 = v < 0 ? 0 : v, v1 = v + bnv < nv ? v + bnv : nv;
  const long h0 = h < 0 ? 0 : h, h1 = h + bnh < nh ? h + bnh : nh;
  if (h1 > h0) {
    const size_t rowBytes = static_cast<size_t>(h1 - h0) * sizeof(XRGBPixel);
    // Image row i takes block row i - v, starting at block column h0 - h.
    for (long i = v0; i < v1; ++i) std::memcpy(rows[i] + h0, block.rows[i - v] + (h0 - h), rowBytes);
  }
  // Returns true only if the block lay entirely inside the image.
  return v >= 0 && h >= 0 && v + bnv <= nv && h + bnh <= nh;
}

void iXRGB::SetEqual(const iXRGB& other) {
  // Self-assignment returns at once; the Resize below would otherwise free the rows being read.
  if (&other == this) return;
  if (other.nv != nv || other.nh != nh) Resize(other.nv, other.nh);
  if (RunBytes() > 0) CopyPixelRun(Data(), other.Data(), nv, nh);
}

// Exchanges only the pixel storage and the sizes; the iImage base part is untouched. It allocates
// nothing, so it cannot fail.
void iXRGB::SwapPixels(iXRGB& other) noexcept {
  std::swap(m_rowTable, other.m_rowTable);
  std::swap(m_block, other.m_block);
  std::swap(rows, other.rows);
  std::swap(nv, other.nv);
  std::swap(nh, other.nh);
}

// Writes three bytes per pixel into out, which must hold nv*nh*3 bytes. The result is true only if
// every chunk's kernel returned true, and an empty image gives true.
bool iXRGB::PackBGR(unsigned char* out) const {
  if (RunBytes() == 0) return true;
  const XRGBPixel* p = Data();
  // Each chunk reports for its own pixels; the answer does not depend on the threads.
  std::atomic<bool> fits{true};
  ForPixelRows(nv, nh, [&](size_t first, size_t n) {
    // The flag is only ever set to false, so relaxed order is enough.
    if (!xrgbops::PackBGR(out + first * 3, p + first, n)) fits.store(false, std::memory_order_relaxed);
  });
  return fits.load();
}

void iXRGB::UnpackBGR(const unsigned char* in, long newNv, long newNh) {
  // The input must hold newNv*newNh*3 bytes in B, G, R order.
  Resize(newNv, newNh);
  if (RunBytes() == 0) return;
  XRGBPixel* p = Data();
  ForPixelRows(nv, nh, [&](size_t first, size_t n) { xrgbops::UnpackBGR(p + first, in + first * 3, n); });
}

void iXRGB::PackBGRClipped(unsigned char* top, ptrdiff_t rowStride, long v, long h, long blockRows,
                           long blockCols, const iUcharField* valid) const {
  constexpr const char* kWhere = "iXRGB::PackBGRClipped";
  // The block must lie wholly inside the image; no clipping happens here despite the method's
  // name.
  if (blockRows < 0 || blockCols < 0 || v < 0 || h < 0 || blockRows > nv - v || blockCols > nh - h)
    ErrExit(kWhere, "block %ldx%ld at (%ld,%ld) does not fit a %ldx%ld image", blockRows, blockCols, v, h, nv,
            nh);
  if (valid != nullptr && (valid->Getnv() != nv || valid->Getnh() != nh))
    ErrExit(kWhere, "Dimensions of fields differ");
  if (blockRows == 0 || blockCols == 0) return;
  const XRGBPixel* pixels = Data();
  const unsigned char* mask = valid != nullptr ? valid->Data() : nullptr;
  // Block row r is written to top + r*rowStride. The mask, when given, has the image's size and is
  // read at the same pixel index.
  ParallelRowsIfWorth(blockRows, kMinChunkRows, blockCols / 8, [&](long begin, long end) {
    for (long r = begin; r < end; ++r) {
      // Index of pixel (v + r, h) in the contiguous run.
      const size_t first = static_cast<size_t>(v + r) * static_cast<size_t>(nh) + static_cast<size_t>(h);
      xrgbops::PackBGRClipped(top + r * rowStride, pixels + first, mask != nullptr ? mask + first : nullptr,
                              static_cast<size_t>(blockCols));
    }
  });
}

void iXRGB::ClearWhere(const iUcharField& S) {
  // The mask must match this image's size; every pixel where S is non-zero has all four members
  // set to 0.
  if (S.Getnv() != nv || S.Getnh() != nh) ErrExit("iXRGB::ClearWhere", "Dimensions of fields differ");
  if (RunBytes() == 0) return;
  const unsigned char* s = S.Data();
  XRGBPixel* a = Data();
  ForPixelRows(nv, nh, [&](size_t first, size_t n) {
    for (size_t i = first; i < first + n; ++i)
      if (s[i] != 0) a[i] = XRGBPixel{0, 0, 0, 0};
  });
}

void iXRGB::ClearInvalidAndClip(const iUcharField& valid) {
  // The valid field must match this image's size.
  if (valid.Getnv() != nv || valid.Getnh() != nh)
    ErrExit("iXRGB::ClearInvalidAndClip", "Dimensions of fields differ");
  if (RunBytes() == 0) return;
  const unsigned char* s = valid.Data();
  XRGBPixel* a = Data();
  ForPixelRows(nv, nh,
               [&](size_t first, size_t n) { xrgbops::ClearInvalidAndClip(a + first, s + first, n); });
}

// ==== Operations of the image interface ====

iXRGB& iXRGB::operator=(RealDat value) {
  // trunc(x + 0.5) keeps only its low 16 bits; NaN and infinities count as 0.
  const uint16_t v = LowWord(std::trunc(static_cast<double>(value) + 0.5));
  if (RunBytes() == 0) return *this;
  // A zero word is written with memset, which also clears the fourth member; other values set only
  // B, G and R. For example, 3.4 gives trunc(3.9) = 3, -0.4 gives 0, and 65536.2 wraps to 0.
  if (v == 0) {
    std::memset(Data(), 0, RunBytes());
    return *this;
  }
  XRGBPixel* p = Data();
  ForPixelRows(nv, nh, [&](size_t first, size_t n) {
    for (size_t i = first; i < first + n; ++i) {
      p[i].B = v;
      p[i].G = v;
      p[i].R = v;
    }
  });
  return *this;
}

void iXRGB::GetYReal(iImageR& Y) const {
  // The image-interface form always uses the non-studio luminance.
  GetYReal(Y, false);
}

void iXRGB::GetOddField(iImage* field) const {
  iXRGB* target = iImageAs<iXRGB>(field);
  if (!target) ErrExit("iXRGB::GetOddField", "OddField must be an iXRGB object");
  if (target == this) {
    // Resizing the target would free the rows being read.
    const iXRGB copy(*this);
    // The copy is a different object, so this call takes the ordinary path below.
    copy.GetOddField(field);
    return;
  }
  // The odd field holds rows 1, 3, 5 and so on, nv/2 rows in all. For nv = 5 that is rows 1 and 3.
  target->Resize(nv / 2, nh);
  for (long i = 0; i < nv / 2; ++i) std::memcpy(target->rows[i], rows[2 * i + 1], nh * sizeof(XRGBPixel));
}

void iXRGB::GetEvenField(iImage* field) const {
  iXRGB* target = iImageAs<iXRGB>(field);
  if (!target) ErrExit("iXRGB::GetEvenField", "EvenField must be an iXRGB object");
  if (target == this) {
    const iXRGB copy(*this);
    copy.GetEvenField(field);
    return;
  }
  target->Resize(nv / 2, nh);
  // The even field holds rows 0, 2 and so on, but only nv/2 of them, so for nv = 5 row 4 is left
  // out.
  for (long i = 0; i < nv / 2; ++i) std::memcpy(target->rows[i], rows[2 * i], nh * sizeof(XRGBPixel));
}

void iXRGB::Show(const char* title) {
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  tmp.Show(title);
}

long iXRGB::isEqual(const iImage* pImg, iUcharField& SEqual, RealDat tol) const {
  const iXRGB* other = iImageAs<iXRGB>(pImg);
  if (!other) ErrExit("iXRGB::isEqual", "pImg must point to an iXRGB object");
  if (other->nv != nv || other->nh != nh)
    ErrExit("iXRGB:: isEqual", "Dimensions of arrays differ: (%ld,%ld)!=(%ld,%ld)", nv, nh, other->nv,
            other->nh);
  if (SEqual.Getnv() != nv || SEqual.Getnh() != nh) {
    ErrExit("iXRGB:: isEqual", "Dimensions of this and SEqual differ: (%ld,%ld)!=(%ld,%ld)", nv, nh,
            SEqual.Getnv(), SEqual.Getnh());
  }
  // An empty image returns 0 and leaves SEqual untouched.
  if (nv == 0 || nh == 0) return 0;
  // The three channels are summed, so the tolerance is tripled (in single precision).
  const float limit = static_cast<float>(static_cast<double>(tol) * 3.0);
  const XRGBPixel* a = Data();
  const XRGBPixel* b = other->Data();
  unsigned char* s = SEqual.Data();
  const size_t n = static_cast<size_t>(nv) * static_cast<size_t>(nh);
  long count = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = std::abs(static_cast<int>(a[i].R) - b[i].R) + std::abs(static_cast<int>(a[i].G) - b[i].G) +
                  std::abs(static_cast<int>(a[i].B) - b[i].B);
    // A pixel counts as equal when its summed difference is below 3*tol. With tol = 2 the limit is
    // 6, so differences of 1, 2, 2 (sum 5) are equal and 2, 2, 2 (sum 6) are not.
    const bool equal = static_cast<float>(d) < limit;
    s[i] = equal ? 1 : 0;
    count += equal ? 1 : 0;
  }
  return count;
}

bool iXRGB::isEqual(const iVectorR& value, RealDat tol) const {
  const XRGBPixel* p = Data();
  // Unlike the image form, each channel is compared against tol separately, with no tripling.
  return AllColoursNear(nv, nh, value, tol, [p](size_t i, int& r, int& g, int& b) {
    r = p[i].R;
    g = p[i].G;
    b = p[i].B;
  });
}

bool iXRGB::isEqualOfBGR(const unsigned char* bgr, long newNv, long newNh, const iVectorR& value,
                         RealDat tol) {
  // Bytes in the order B, G, R, as UnpackBGR reads them.
  return AllColoursNear(newNv, newNh, value, tol, [bgr](size_t i, int& r, int& g, int& b) {
    r = bgr[3 * i + 2];
    g = bgr[3 * i + 1];
    b = bgr[3 * i];
  });
}

// Takes the first pixel's R, G, B as the reference (zeros for an empty buffer) and tests every
// pixel against it. An empty size still ends in the ErrExit of AllColoursNear.
bool iXRGB::isConstantOfBGR(const unsigned char* bgr, long newNv, long newNh, iVectorR& value, RealDat tol) {
  value.Resize(3);
  const bool any = newNv > 0 && newNh > 0;
  value.SetElement(0, any ? bgr[2] : 0);
  value.SetElement(1, any ? bgr[1] : 0);
  value.SetElement(2, any ? bgr[0] : 0);
  return isEqualOfBGR(bgr, newNv, newNh, value, tol);
}

bool iXRGB::isConstant(iVectorR& value, RealDat tol) const {
  value.Resize(3);
  // An empty image has no first pixel: isEqual(value, tol) below refuses it.
  const XRGBPixel first = (nv > 0 && nh > 0) ? rows[0][0] : XRGBPixel{0, 0, 0, 0};
  value.SetElement(0, first.R);
  value.SetElement(1, first.G);
  value.SetElement(2, first.B);
  return isEqual(value, tol);
}

bool iXRGB::isSameType(const iImage* p) const {
  return iImageAs<iXRGB>(p) != nullptr;
}

// The raw YUV, 4:2:2 and Abekas files go through a colour image of real planes.
void iXRGB::ReadYuv(FILE* file, int studio) {
  // The temporary starts at this image's size; FromRGB then takes whatever size it ends with.
  iRGB tmp(nv, nh, iClear::No);
  tmp.ReadYuv(file, studio);
  FromRGB(tmp);
}
void iXRGB::ReadYuv(const char* path, long frame, int studio) {
  iRGB tmp(nv, nh, iClear::No);
  tmp.ReadYuv(path, frame, studio);
  FromRGB(tmp);
}
void iXRGB::WriteYuv(const char* path, long frame, int studio) const {
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  tmp.WriteYuv(path, frame, studio);
}
void iXRGB::WriteYuv(FILE* file, int studio) const {
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  tmp.WriteYuv(file, studio);
}

void iXRGB::ReadPPM(const char* path, int /*studio*/) {
  // Reads a P6 file with byte samples. The studio argument is ignored.
  UniqueFile file(OpenFile(path, "rb"));
  if (!file) ErrExit("ReadPPM", "Could not open file %s", path ? path : "");
  long newNv = 0, newNh = 0;
  ReadPPMheader(file.get(), &newNv, &newNh);
  // The header reader bounds the sizes; the file must also hold every pixel before this
  // image is resized for them.
  const size_t pixels = static_cast<size_t>(newNv) * static_cast<size_t>(newNh);
  const size_t count = pixels * 3;
  if (count > 0) netpbm::CheckRemaining(file.get(), count);
  // The size of this image is changed only after the header and the remaining byte count have been
  // checked.
  if (newNv != nv || newNh != nh) Resize(newNv, newNh);
  if (count == 0) return;
  std::vector<unsigned char> row(static_cast<size_t>(nh) * 3);
  for (long v = 0; v < nv; ++v) {
    // A short read ends the program, leaving the rows read so far in place.
    if (std::fread(row.data(), 1, row.size(), file.get()) != row.size())
      ErrExit("iImageUC::ReadCharData", "Read Error");
    XRGBPixel* p = rows[v];
    for (long h = 0; h < nh; ++h) {
      // The file stores R first in each pixel, unlike the packed BGR buffers.
      p[h].R = row[3 * h];
      p[h].G = row[3 * h + 1];
      p[h].B = row[3 * h + 2];
    }
  }
}

void iXRGB::WritePPM(const char* path, int /*studio*/) const {
  // Writes the header with width before height and a maximum of 255.
  if (nv == 0 || nh == 0) ErrExit("iXRGB::WritePPM", "Size can't be 0");
  UniqueFile file(OpenFile(path, "wb"));
  if (!file) ErrExit("WritePPM", "Could not open file %s", path ? path : "");
  if (std::fprintf(file.get(), "P6\n%ld %ld\n255\n", nh, nv) < 0)
    ErrExit("iImageUC::WriteCharData", "Write Error");
  std::vector<unsigned char> row(static_cast<size_t>(nh) * 3);
  for (long v = 0; v < nv; ++v) {
    const XRGBPixel* p = rows[v];
    for (long h = 0; h < nh; ++h) {
      // Only the low 8 bits are written: 256 becomes 0 and 300 becomes 44, so a caller wanting
      // saturation should call Clip first.
      row[3 * h] = static_cast<unsigned char>(p[h].R & 0xFF);
      row[3 * h + 1] = static_cast<unsigned char>(p[h].G & 0xFF);
      row[3 * h + 2] = static_cast<unsigned char>(p[h].B & 0xFF);
    }
    if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size())
      ErrExit("iImageUC::WriteCharData", "Write Error");
  }
  // A full disk may only show when the buffered bytes go out.
  if (std::fflush(file.get()) != 0) ErrExit("iImageUC::WriteCharData", "Write Error");
  // release hands the stream to fclose, so UniqueFile does not close it a second time, and
  // fclose's result is checked.
  if (std::fclose(file.release()) != 0) ErrExit("iImageUC::WriteCharData", "Write Error");
}

void iXRGB::ReadPGM(const char* path, int studio) {
  iRGB tmp;
  tmp.ReadPGM(path, studio);
  FromRGB(tmp);
}

void iXRGB::WritePGM(const char* path, int studio) const {
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  tmp.WritePGM(path, studio);
}

void iXRGB::ReadYuv422(FILE* file, int progressive, int studio) {
  iRGB tmp(nv, nh, iClear::No);
  tmp.ReadYuv422(file, progressive, studio);
  FromRGB(tmp);
}
void iXRGB::WriteYuv422(FILE* file, int progressive, int studio) const {
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  tmp.WriteYuv422(file, progressive, studio);
}
void iXRGB::ReadAbekas(const char* path, int progressive, int studio) {
  iRGB tmp(nv, nh, iClear::No);
  tmp.ReadAbekas(path, progressive, studio);
  FromRGB(tmp);
}
void iXRGB::WriteAbekas(const char* path, int progressive, int studio) const {
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  tmp.WriteAbekas(path, progressive, studio);
}

void iXRGB::ResizeAndClear(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0)
    ErrExit("iXRGB::ResizeAndClear", "New size (%ld, %ld) must be >= 0", newNv, newNh);
  // At the same size the pixels are zeroed in place; any other size gets a new cleared block.
  if (newNv == nv && newNh == nh) {
    if (RunBytes() > 0) std::memset(Data(), 0, RunBytes());
    return;
  }
  Reallocate(newNv, newNh, iClear::Yes);
}

void iXRGB::Resize(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iXRGB::Resize", "New size (%ld, %ld) must be >= 0", newNv, newNh);
  // At the same size the pixels are kept. Any other size loses them and leaves the new pixels
  // uncleared.
  if (newNv == nv && newNh == nh) return;
  Reallocate(newNv, newNh, iClear::No);
}

void iXRGB::Dilate8(const iUcharField& S, long n) {
  // This and the other temporary-iRGB wrappers write back all four members through FromRGB.
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  tmp.Dilate8(S, n);
  FromRGB(tmp);
}

void iXRGB::GetVerticalUpsampledEven(iImage* target) const {
  iXRGB* out = iImageAs<iXRGB>(target);
  if (!out) ErrExit("iXRGB::GetVerticalUpsampledEven", "pUpsampledEven must be an iXRGB object");
  // The temporaries are made before the target is resized, so the target may be this image.
  iRGB even(nv, nh, iClear::Yes);
  even.SetFromXRGB(*this);
  // The result has 2*nv rows of nh pixels.
  iRGB up(2 * nv, nh, iClear::Yes);
  even.GetVerticalUpsampledEven(&up);
  out->Resize(2 * nv, nh);
  out->FromRGB(up);
}

void iXRGB::Clip() {
  XRGBPixel* p = Data();
  // For an empty image ForPixelRows returns before any kernel runs.
  ForPixelRows(nv, nh, [&](size_t first, size_t n) { xrgbops::Clip(p + first, n); });
}

iImageR iXRGB::MoveRegion(iImageUC& S, const iImageR& DV, const iImageR& DH, const iImageR& Z, long outNv,
                          long outNh, RealDat threshold) {
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  // This image takes the moved pixels from tmp; the returned field is tmp's coverage result.
  iImageR coverage = tmp.MoveRegion(S, DV, DH, Z, outNv, outNh, threshold);
  FromRGB(tmp);
  return coverage;
}

// ==== Global warps ====

void iXRGB::WarpFixedPoint(const char* where, iImageUC& S, const iXRGB& src, const iGlobalTrafo& T,
                           long upper, long lower, long left, long right, bool cubic) {
  // Warps the inner region, rows upper..eV and columns left..eH, through a fixed-point map. The
  // four border strips are copied from src unchanged, and S is set to 1 wherever a strip lies.
  const long snv = src.nv;
  const long snh = src.nh;
  realwarps::CheckBorderWarp(where, snv, snh, upper, lower, left, right);
  if (snv > xrgbwarp::kMaxSide || snh > xrgbwarp::kMaxSide)
    ErrExit(where, "(nv,nh)=(%ld,%ld) may not be larger than %ld", snv, snh, xrgbwarp::kMaxSide);
  // A transform within 1e-6 of the identity becomes a plain copy with S all ones.
  if (T.isIdentity(kIdentityTol)) {
    SetEqual(src);
    S.Resize(snv, snh);
    S = static_cast<unsigned char>(1);
    return;
  }
  // Every check that can fail runs before this image or S is touched: the transform must
  // fit the fixed-point road.
  const long eV = snv - lower;
  const long eH = snh - right;
  xrgbwarp::FixedMap map;
  // A map that cannot be built stops the program before any output changes.
  if (!xrgbwarp::MakeFixedMap(T, upper, eV, left, eH, map)) ErrExit(where, "Matrix overflow error");

  const XRGBPixel* from = src.Data();
  if (&src == this) {
    // When src is this image, the warp would write into pixels it still reads, so the source is
    // first copied into a per-thread buffer that is reused across calls.
    thread_local std::vector<XRGBPixel> scratch;
    scratch.assign(from, from + static_cast<size_t>(snv) * static_cast<size_t>(snh));
    from = scratch.data();
  }
  if (nv != snv || nh != snh) Resize(snv, snh);
  S.Resize(snv, snh);

  xrgbwarp::WarpFrame f;
  f.m_src = from;
  f.m_dst = Data();
  f.m_mask = S.Data();
  f.m_nv = snv;
  f.m_nh = snh;
  f.m_upper = upper;
  f.m_eV = eV;
  f.m_left = left;
  f.m_eH = eH;
  f.m_cubic = cubic;
  // WarpInner fills the inner region of the pixels and of S.
  xrgbwarp::WarpInner(f, map);

  const unsigned char one = 1;
  if (upper > 0) {
    // When src is this image, CopyBlock at the same position does nothing, which leaves the border
    // pixels as they were.
    CopyBlock(src, 0, 0, upper, snh);
    S.SetSubField(0, 0, upper, snh, one);
  }
  if (lower > 0) {
    CopyBlock(src, eV, 0, lower, snh);
    S.SetSubField(eV, 0, lower, snh, one);
  }
  // Side strips without rows (the upper and lower strips meet) are skipped.
  if (left > 0 && eV > upper) {
    // With snv = 10, upper = 6 and lower = 4, eV equals upper, so neither side strip is copied.
    CopyBlock(src, upper, 0, eV - upper, left);
    S.SetSubField(upper, 0, eV - upper, left, one);
  }
  if (right > 0 && eV > upper) {
    CopyBlock(src, upper, eH, eV - upper, right);
    S.SetSubField(upper, eH, eV - upper, right, one);
  }
}

void iXRGB::WarpFloatRoad(iImageUC& S, const iXRGB& src, const iGlobalTrafo& T, long upper, long lower,
                          long left, long right) {
  // The words this gives are those of the three-plane warp of iRGB followed by FromRGB, whose
  // checks, messages and places it keeps; it only skips the planes.
  const long snv = src.nv;
  const long snh = src.nh;
  // The check runs under the iRGB routine's name, so its messages match the three-plane warp.
  realwarps::CheckBorderWarp("iRGB::MoveBackGlobalBorder*", snv, snh, upper, lower, left, right);
  if (T.isIdentity(kIdentityTol)) {
    if (nv != snv || nh != snh) Resize(snv, snh);
    // Only B, G and R are copied; the fourth member keeps this image's values. When src is this
    // image nothing needs copying.
    if (&src != this) {
      const XRGBPixel* from = src.Data();
      XRGBPixel* to = Data();
      ForPixelRows(snv, snh, [&](size_t first, size_t n) {
        for (size_t i = first; i < first + n; ++i) {
          to[i].B = from[i].B;
          to[i].G = from[i].G;
          to[i].R = from[i].R;
        }
      });
    }
    S.Resize(snv, snh);
    S = static_cast<unsigned char>(1);
    return;
  }
  // Side strips need at least one row between the upper and lower strips; otherwise the program
  // stops with the message the plane copy would give.
  if ((left != 0 || right != 0) && upper + lower >= snv)
    ErrExit("iRealField::CopyBlock", "Block sizes must be >0");
  const XRGBPixel* from = src.Data();
  if (&src == this) {
    thread_local std::vector<XRGBPixel> scratch;
    scratch.assign(from, from + static_cast<size_t>(snv) * static_cast<size_t>(snh));
    from = scratch.data();
  }
  // As in WarpFixedPoint, resizing happens only after every check and after the self-copy of the
  // source.
  if (nv != snv || nh != snh) Resize(snv, snh);
  S.Resize(snv, snh);
  const realwarps::GlobalMap map = realwarps::BorderMap(T, snv, snh, upper, lower, left, right);
  realwarps::WarpGlobalBorderXrgb(from, Data(), S.Data(), snv, snh, map, upper, lower, left, right, true,
                                  ActiveKernelPath());
}

void iXRGB::MoveBackGlobalBorder(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                 long lower, long left, long right) {
  const iXRGB* src = iImageAs<iXRGB>(pImage);
  if (!src) ErrExit("iXRGB::MoveBackGlobalBorder", "pImage must point to an iXRGB object");
  // The non-cubic warp always takes the fixed-point road.
  WarpFixedPoint("iXRGB::MoveBackGlobalBorder*", S, *src, T, upper, lower, left, right, false);
}

void iXRGB::MoveBackGlobalBorderCubic(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                      long lower, long left, long right) {
  const iXRGB* src = iImageAs<iXRGB>(pImage);
  if (!src) ErrExit("iXRGB::MoveBackGlobalBorderCubic", "pImage must point to an iXRGB object");
  // A large source or large or NaN matrix elements send the cubic warp down the float road.
  if (NeedsFloatRoad(T, src->nv, src->nh)) {
    WarpFloatRoad(S, *src, T, upper, lower, left, right);
    return;
  }
  WarpFixedPoint("iXRGB::MoveBackGlobalBorder*", S, *src, T, upper, lower, left, right, true);
}

void iXRGB::MoveBackGlobal(const iImage* pImage, const iGlobalTrafo& T, long outNv, long outNh, long offV,
                           long offH) {
  const iXRGB* src = iImageAs<iXRGB>(pImage);
  if (!src) ErrExit("iXRGB::MoveBackGlobal", "pImage must point to an iXRGB object");
  // The result is outNv x outNh, computed on real planes and converted back.
  iRGB from(src->nv, src->nh, iClear::No);
  from.SetFromXRGB(*src);
  iRGB to(outNv, outNh, iClear::No);
  to.MoveBackGlobal(&from, T, outNv, outNh, offV, offH);
  FromRGB(to);
}

// ==== Merging, copies, arithmetic ====

void iXRGB::Combine(iImageUC& S, const iImage* pI1, const iUcharField& S1, const iImage* pI2,
                    const iUcharField& S2, const iImageR& Bf) {
  const iXRGB* I1 = iImageAs<iXRGB>(pI1);
  const iXRGB* I2 = iImageAs<iXRGB>(pI2);
  if (!I1 || !I2) ErrExit("iXRGB::Combine", "pI1 and pI2 must point to iXRGB objects");
  iRGB rgb1;
  rgb1.SetFromXRGB(*I1);
  iRGB rgb2;
  rgb2.SetFromXRGB(*I2);
  // The merge target starts cleared at the size of the first input.
  iRGB merged(I1->nv, I1->nh, iClear::Yes);
  merged.Combine(S, &rgb1, S1, &rgb2, S2, Bf);
  FromRGB(merged);
}

iImage* iXRGB::Clone() const {
  // The caller owns the returned object.
  return new iXRGB(*this);
}

iImage* iXRGB::NewInstance() const {
  return new iXRGB();
}

iImage* iXRGB::GetImage(long newNv, long newNh, iClear clear) const {
  // Negative sizes stop the program; the caller owns the new image.
  if (newNv < 0 || newNh < 0) ErrExit("iXRGB::GetImage", "nv (%ld) and nh (%ld) must be >= 0", newNv, newNh);
  return new iXRGB(newNv, newNh, clear);
}

void iXRGB::Sub(const iImage* pI) {
  const iXRGB* other = iImageAs<iXRGB>(pI);
  if (!other) ErrExit("iXRGB::Sub", "pI must point to an iXRGB object");
  // Subtracts pI from this image in place; both must have the same size.
  if (other->nv != nv || other->nh != nh) {
    ErrExit("iXRGB::Sub",
            "Dimensions of images differ: Minuend: (nv, nh)=(%ld, %ld), Subtr: (nv, nh)=(%ld, %ld)", nv, nh,
            other->nv, other->nh);
  }
  XRGBPixel* a = Data();
  const XRGBPixel* b = other->Data();
  // The two rules agree on samples 0..255; the feature word picks one.
  if (CachedCpuFeatures() & cpufeature::kMmx)
    ForPixelRows(nv, nh, [&](size_t first, size_t n) { xrgbops::SubPacked(a + first, b + first, n); });
  else
    ForPixelRows(nv, nh, [&](size_t first, size_t n) { xrgbops::SubPortable(a + first, b + first, n); });
}

// Rebuilds all three channels from a third of the processed luminance, rounded. For example, y =
// 200 gives trunc(66.67 + 0.5) = 67.
void iXRGB::ConvertToYAbs(RealDat factor) {
  iImageR Y;
  GetYReal(Y, false);
  Y.ConvertToYAbs(factor);
  const RealDat* y = Y.Data();
  XRGBPixel* p = Data();
  // RunBytes() is 0 for an empty image, so the loop is skipped.
  const size_t n = RunBytes() / sizeof(XRGBPixel);
  for (size_t i = 0; i < n; ++i) {
    // y is clipped to 0..255; the guards only keep a stray value from an undefined conversion.
    double w = std::trunc(static_cast<double>(y[i]) * (1.0 / 3.0) + 0.5);
    if (!(w >= 0)) w = 0;
    if (w > 65535) w = 65535;
    const uint16_t v = static_cast<uint16_t>(w);
    p[i].B = v;
    p[i].G = v;
    p[i].R = v;
  }
}

bool iXRGB::PutBlock(const iImage* pI, long v, long h) {
  const iXRGB* block = iImageAs<iXRGB>(pI);
  if (!block) ErrExit("iXRGB::PutBlockTo", "pI must point to an iXRGB object");
  // The block may also be this image; PutBlock then places a copy.
  return PutBlock(*block, v, h);
}

void iXRGB::SetEqual(const iImage* pI) {
  const iXRGB* other = iImageAs<iXRGB>(pI);
  if (!other) ErrExit("iXRGB::SetEqual", "pI must point to an iXRGB object");
  SetEqual(*other);
}

void iXRGB::SetEqual(const iImage* pImg, const iUcharField& S) {
  const iXRGB* other = iImageAs<iXRGB>(pImg);
  if (!other) ErrExit("iXRGB::SetEqual", "pImg must point to an iXRGB object");
  // Copies only the pixels where S is non-zero. All three sizes must agree, and copying from
  // itself or into an empty image does nothing.
  if (other->nv != nv || other->nh != nh || S.Getnv() != nv || S.Getnh() != nh)
    ErrExit("iXRGB::SetEqual", "Dimensions of fields differ");
  if (other == this || RunBytes() == 0) return;
  const unsigned char* s = S.Data();
  XRGBPixel* a = Data();
  const XRGBPixel* b = other->Data();
  ForPixelRows(nv, nh, [&](size_t first, size_t n) {
    for (size_t i = first; i < first + n; ++i)
      if (s[i] != 0) a[i] = b[i];
  });
}

// Positive values add zeroed rows or columns on that side and negative values cut them off. For
// example, nv = 10, top = -2, bottom = 3 gives newNv = 11; old rows 2..9 land on rows 0..7 and
// rows 8..10 are zero.
void iXRGB::ModifyBorders(long top, long bottom, long left, long right) {
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return;
  long newNv = 0, newNh = 0;
  // The sums are overflow-checked before any size is used.
  if (__builtin_add_overflow(nv, top, &newNv) || __builtin_add_overflow(newNv, bottom, &newNv) ||
      __builtin_add_overflow(nh, left, &newNh) || __builtin_add_overflow(newNh, right, &newNh))
    ErrExit("iXRGB::AllocField", "Allocation error");
  if (newNv < 1 || newNh < 1)
    ErrExit("iXRGB::ModifyBorders", "Number of rows, columns (%ld, %ld) must be > 0", newNv, newNh);
  iXRGB out(newNv, newNh, iClear::Yes);
  // Old pixel (r, c) lands on (r + top, c + left) wherever that lies in the new image.
  const long r0 = top < 0 ? -top : 0;
  const long r1 = nv < newNv - top ? nv : newNv - top;
  const long c0 = left < 0 ? -left : 0;
  const long c1 = nh < newNh - left ? nh : newNh - left;
  if (c1 > c0) {
    for (long r = r0; r < r1; ++r)
      std::memcpy(out.rows[r + top] + (c0 + left), rows[r] + c0,
                  static_cast<size_t>(c1 - c0) * sizeof(XRGBPixel));
  }
  // This image takes over out's storage; out keeps no rows, and what it still frees on destruction
  // is not this image's block.
  m_rowTable = std::move(out.m_rowTable);
  m_block = std::move(out.m_block);
  rows = m_rowTable.get();
  nv = newNv;
  nh = newNh;
  out.rows = nullptr;
}

void iXRGB::Blend(const iImage* pI1, const iImage* pI2, RealDat b) {
  const iXRGB* i1 = iImageAs<iXRGB>(pI1);
  const iXRGB* i2 = iImageAs<iXRGB>(pI2);
  if (!i1 || !i2) ErrExit("iXRGB::Blend", "pI1 and pI2 must point to iXRGB objects");
  if (i1->nv != i2->nv || i1->nh != i2->nh) {
    ErrExit("iXRGB::Blend",
            "Size of input images differ: Image 1: (nv, nh)=(%ld, %ld), Image 2: (nv, nh)=(%ld, %ld)", i1->nv,
            i1->nh, i2->nv, i2->nh);
  }
  // b must lie in [0, 1]; the ! form also rejects NaN.
  if (!(b >= 0 && b <= 1))
    ErrExit("iXRGB::Blend", "Blend value (%g) must be in [0; 1]", static_cast<double>(b));
  // This image may be either input: it has their size then, and every pixel is read before
  // it is written.
  if (nv != i1->nv || nh != i1->nh) Resize(i1->nv, i1->nh);
  XRGBPixel* out = Data();
  const XRGBPixel* a = i1->Data();
  const XRGBPixel* c = i2->Data();
  ForPixelRows(nv, nh,
               [&](size_t first, size_t n) { xrgbops::Blend(out + first, a + first, c + first, n, b); });
}

RealDat iXRGB::GetRMS() const {
  iImageR Y;
  GetYReal(Y, false);
  // The RMS is taken over the non-studio luminance, not over the separate channels.
  return Y.GetRMS();
}

void iXRGB::GetDefaultHistBins(long& nH, long& nS, long& nV) const { DefaultHistBins(nH, nS, nV); }

void iXRGB::DefaultHistBins(long& nH, long& nS, long& nV) {
  // Seven bins on each axis, for both the member and the static form.
  nH = kColourHistBins;
  nS = kColourHistBins;
  nV = kColourHistBins;
}

// The buffer holds newNv x newNh pixels, three bytes each in B, G, R order.
void iXRGB::SubHistHSVOfBGR(const unsigned char* bgr, long newNv, long newNh, iIntCube& hist, long nH,
                            long nS, long nV, long step) {
  const size_t cols = static_cast<size_t>(newNh);
  SubHistHSVOf(newNv, newNh, hist, nH, nS, nV, step, [bgr, cols](long v, long h, int& r, int& g, int& b) {
    const unsigned char* p = bgr + (static_cast<size_t>(v) * cols + static_cast<size_t>(h)) * 3;
    r = p[2];
    g = p[1];
    b = p[0];
  });
}

void iXRGB::SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const {
  SubHistHSVOf(nv, nh, hist, nH, nS, nV, step, [this](long v, long h, int& r, int& g, int& b) {
    // Reads pixels through the row table, at the grid points chosen by VisitGrid.
    const XRGBPixel& p = rows[v][h];
    r = p.R;
    g = p.G;
    b = p.B;
  });
}

void iXRGB::PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b,
                     RealDat scale, long grid) {
  iRGB tmp;
  tmp.SetFromXRGB(*this);
  // The flow is drawn on real planes and copied back, all four members through FromRGB.
  tmp.PlotFlow(DV, DH, r, g, b, scale, grid);
  FromRGB(tmp);
}

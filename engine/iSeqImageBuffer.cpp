#include "iSeqImageBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

#include "ErrExit.h"
#include "FieldAlloc.h"
#include "Parallel.h"
#include "iImage.h"
#include "iImgPtrArr.h"
#include "iVectorI.h"
#include "iVectorUC.h"
#include "iXRGB.h"

namespace seqbuffer {
/// Largest image number: the numbers are stored as signed 32-bit values.
constexpr long kMaxIntDat = 2147483647L;
}  // namespace seqbuffer

namespace {

/// Rows per chunk of the threaded copy of a frame's bytes into its slot.
constexpr long kCopyChunkRows = 16;

void CheckImgNo(const char* where, long imgNo) {
  // Numbers above the 32-bit range would be cut when stored; refuse them like negative ones.
  if (imgNo < 0 || imgNo > seqbuffer::kMaxIntDat)
    ErrExit(where, "ImgNo (%ld) exceeds MAX_INT_DAT (%ld)", imgNo, seqbuffer::kMaxIntDat);
}

}  // namespace

iSeqImageBuffer::iSeqImageBuffer(long capacity, char mode, long opt) : iSequence(mode, opt) {
  setCapacity(capacity);
}

iSeqImageBuffer::~iSeqImageBuffer() { releaseImages(); }

void iSeqImageBuffer::releaseImages() noexcept {
  if (!images) return;
  const long n = images->GetCount();
  for (long i = 0; i < n; ++i) {
    delete (*images)(i);
    images->setElement(nullptr, i);
  }
}

void iSeqImageBuffer::setCapacity(long n) {
  if (n < 0 || n > seqbuffer::kMaxIntDat)
    ErrExit("iSeqImageBuffer::setCapacity", "Capacity (%ld) must be in [0,%ld]", n, seqbuffer::kMaxIntDat);
  // The new containers are built before the old ones go, so a failed allocation leaves
  // the buffer as it was. The pointer array needs a positive growth step even for 0 slots.
  auto freshImages = std::make_unique<iImgPtrArr>(std::max(n, 1L));
  for (long i = 0; i < n; ++i) freshImages->addElement(nullptr);
  auto freshNumbers = std::make_unique<iVectorI>(n, -1L);
  auto freshFlags = std::make_unique<iVectorUC>(n, static_cast<unsigned char>(0));

  std::vector<PackedFrame> freshPacked(static_cast<size_t>(n));

  releaseImages();
  m_packed = std::move(freshPacked);
  images = std::move(freshImages);
  numbers = std::move(freshNumbers);
  lastFlags = std::move(freshFlags);
  capacity = n;
  maxFill = 0;
}

long iSeqImageBuffer::findSlot(long imgNo) const {
  const int32_t* num = numbers->Data();
  for (long i = 0; i < capacity; ++i) {
    if (num[i] == imgNo) return i;
  }
  return -1;
}

bool iSeqImageBuffer::isFull() const {
  const int32_t* num = numbers->Data();
  return std::find(num, num + capacity, -1) == num + capacity;
}

bool iSeqImageBuffer::isLastImageFlagged() const {
  const unsigned char* flag = lastFlags->Data();
  return std::any_of(flag, flag + capacity, [](unsigned char f) { return f != 0; });
}

long iSeqImageBuffer::slotFor(const char* where, long imgNo) const {
  CheckImgNo(where, imgNo);
  long slot = findSlot(imgNo);
  if (slot < 0) slot = findSlot(-1);
  if (slot < 0) ErrExit(where, "Buffer is already full");
  return slot;
}

void iSeqImageBuffer::occupySlot(long slot, long imgNo, unsigned char lastFlag) {
  numbers->Data()[slot] = static_cast<int32_t>(imgNo);
  lastFlags->Data()[slot] = lastFlag;

  const int32_t* num = numbers->Data();
  const long filled = std::count_if(num, num + capacity, [](int32_t v) { return v >= 0; });
  maxFill = std::max(maxFill, filled);
}

void iSeqImageBuffer::putImageToBuffer(const iImage& img, unsigned char lastFlag, long imgNo) {
  const long slot = slotFor("iSeqImageBuffer::putImageToBuffer", imgNo);

  // A freed slot keeps its image object (and its packed bytes), so a running buffer copies
  // instead of allocating.
  if (!packIntoSlot(img, slot)) {
    iImage* held = (*images)(slot);
    if (held != nullptr) {
      if (held != &img) held->SetEqual(&img);
    } else {
      images->setElement(img.Clone(), slot);
    }
    PackedFrame& packed = m_packed[static_cast<size_t>(slot)];
    packed.held = false;
    Bytes().swap(packed.bytes);
  }
  occupySlot(slot, imgNo, lastFlag);
}

void iSeqImageBuffer::putBGRToBuffer(const unsigned char* bgr, long rows, long cols, unsigned char lastFlag,
                                     long imgNo, ptrdiff_t rowStride) {
  constexpr const char* kWhere = "iSeqImageBuffer::putBGRToBuffer";
  if (rows < 0 || cols < 0) ErrExit(kWhere, "frame size (%ld, %ld) must be >= 0", rows, cols);
  if (bgr == nullptr && rows > 0 && cols > 0) ErrExit(kWhere, "no bytes for a %ldx%ld frame", cols, rows);
  if (!m_packing && rowStride == 0) {
    iXRGB frame;
    frame.UnpackBGR(bgr, rows, cols);
    putImageToBuffer(frame, lastFlag, imgNo);
    return;
  }
  // The frame is widened to 8 bytes a pixel when read: the checks are those of that allocation.
  const size_t bytes = CheckedElementCount(rows, cols, sizeof(XRGBPixel), kWhere) * 3;
  const size_t rowBytes = static_cast<size_t>(cols) * 3;
  if (rowStride == 0) rowStride = static_cast<ptrdiff_t>(rowBytes);
  if (static_cast<size_t>(rowStride < 0 ? -rowStride : rowStride) < rowBytes)
    ErrExit(kWhere, "rows %td bytes apart overlap rows of %zu bytes", rowStride, rowBytes);
  const bool contiguous = rowStride > 0 && static_cast<size_t>(rowStride) == rowBytes;
  // Row by row into dst, which holds the frame's bytes one row after the other; large frames
  // on several threads, as one thread alone does not reach the memory's speed.
  const auto copyRows = [&](unsigned char* dst) {
    if (bytes == 0) return;
    ParallelRowsIfWorth(rows, kCopyChunkRows, cols / 8, [&](long begin, long end) {
      if (contiguous) {
        std::memcpy(dst + static_cast<size_t>(begin) * rowBytes, bgr + begin * rowStride,
                    static_cast<size_t>(end - begin) * rowBytes);
        return;
      }
      for (long v = begin; v < end; ++v)
        std::memcpy(dst + static_cast<size_t>(v) * rowBytes, bgr + v * rowStride, rowBytes);
    });
  };
  if (!m_packing) {
    Bytes gathered(bytes);
    copyRows(gathered.data());
    iXRGB frame;
    frame.UnpackBGR(gathered.data(), rows, cols);
    putImageToBuffer(frame, lastFlag, imgNo);
    return;
  }
  const long slot = slotFor(kWhere, imgNo);
  PackedFrame& packed = m_packed[static_cast<size_t>(slot)];
  try {
    packed.bytes.resize(bytes);
  } catch (const std::bad_alloc&) {
    ErrExit(kWhere, "Allocation error");
  }
  iImage* held = (*images)(slot);
  if (held != nullptr && typeid(*held) == typeid(iXRGB)) {
    // The slot's image object only keeps the frames' class; its pixels go.
    held->Resize(0, 0);
  } else {
    std::unique_ptr<iImage> empty(new iXRGB());
    delete held;
    images->setElement(empty.release(), slot);
  }
  copyRows(packed.bytes.data());
  packed.rows = rows;
  packed.cols = cols;
  packed.held = true;
  occupySlot(slot, imgNo, lastFlag);
}

bool iSeqImageBuffer::packIntoSlot(const iImage& img, long slot) {
  const auto* colour = dynamic_cast<const iXRGB*>(&img);
  iImage* held = (*images)(slot);
  if (!m_packing || colour == nullptr || held == &img) return false;
  PackedFrame& packed = m_packed[static_cast<size_t>(slot)];
  // The colour frame exists, so its 8 bytes a pixel fit in memory and 3 fit in size_t.
  const size_t bytes = static_cast<size_t>(colour->Getnv()) * static_cast<size_t>(colour->Getnh()) * 3;
  try {
    packed.bytes.resize(bytes);
  } catch (const std::bad_alloc&) {
    ErrExit("iSeqImageBuffer::putImageToBuffer", "Allocation error");
  }
  if (!colour->PackBGR(packed.bytes.data())) return false;
  // The slot's image object only keeps the frames' class; its pixels go.
  if (held != nullptr && typeid(*held) == typeid(img)) {
    held->Resize(0, 0);
  } else {
    std::unique_ptr<iImage> empty(img.NewInstance());
    delete held;
    images->setElement(empty.release(), slot);
  }
  packed.rows = colour->Getnv();
  packed.cols = colour->Getnh();
  packed.held = true;
  return true;
}

iImage* iSeqImageBuffer::wideImage(long slot) {
  iImage* held = (*images)(slot);
  PackedFrame& packed = m_packed[static_cast<size_t>(slot)];
  if (packed.held) {
    // Only colour frames are packed, so the slot's object is one.
    static_cast<iXRGB*>(held)->UnpackBGR(packed.bytes.data(), packed.rows, packed.cols);
    // The bytes' storage stays (and is counted by getPixelBytes): the slot's next packed
    // frame goes into it without allocating and faulting in fresh pages.
    packed.held = false;
  }
  return held;
}

bool iSeqImageBuffer::viewFrame(long imgNo, FrameView& view) const {
  const long slot = findSlot(imgNo);
  if (slot < 0) return false;
  const PackedFrame& packed = m_packed[static_cast<size_t>(slot)];
  view = FrameView();
  if (packed.held) {
    view.bgr = packed.bytes.data();
    view.rows = packed.rows;
    view.cols = packed.cols;
  } else {
    view.image = (*images)(slot);
  }
  return view.bgr != nullptr || view.image != nullptr || packed.held;
}

size_t iSeqImageBuffer::getPixelBytes() const {
  size_t total = 0;
  for (long i = 0; i < capacity; ++i) {
    const PackedFrame& packed = m_packed[static_cast<size_t>(i)];
    const iImage* held = (*images)(i);
    total += packed.bytes.capacity();
    if (const auto* colour = dynamic_cast<const iXRGB*>(held))
      total += static_cast<size_t>(colour->Getnv()) * static_cast<size_t>(colour->Getnh()) * sizeof(XRGBPixel);
  }
  return total;
}

bool iSeqImageBuffer::getImage(iImage*& img, unsigned char& lastFlag, long imgNo) {
  constexpr const char* kWhere = "iSeqImageBuffer::getImage";
  CheckImgNo(kWhere, imgNo);
  const long slot = findSlot(imgNo);
  if (slot < 0) {
    if (isLastImageFlagged()) return false;
    // Callers recognise this text: it means "not yet", not "never".
    ErrExit(kWhere, "image not buffered and last image flag not set");
  }
  img = wideImage(slot);
  lastFlag = lastFlags->Data()[slot];
  return true;
}

bool iSeqImageBuffer::removeImage(long imgNo) {
  CheckImgNo("iSeqImageBuffer::removeImage", imgNo);
  const long slot = findSlot(imgNo);
  if (slot < 0) return false;
  numbers->Data()[slot] = -1;
  lastFlags->Data()[slot] = 0;
  return true;
}

void iSeqImageBuffer::clear() {
  std::fill(numbers->Data(), numbers->Data() + capacity, -1);
  std::fill(lastFlags->Data(), lastFlags->Data() + capacity, static_cast<unsigned char>(0));
  maxFill = 0;
}

void iSeqImageBuffer::setLastImageFlag() {
  if (capacity <= 0) return;
  const int32_t* num = numbers->Data();
  // The first slot of the highest number; on an empty buffer that is slot 0.
  const long slot = std::max_element(num, num + capacity) - num;
  lastFlags->Data()[slot] = 1;
}

bool iSeqImageBuffer::readImage(iYUV420& /*target*/) {
  ErrExit("iSeqImageBuffer::readImage(iYUV420)", "not implemented");
}

bool iSeqImageBuffer::readImage(iImage*& img) {
  // A packed frame is widened straight into a colour image of the caller's.
  CheckImgNo("iSeqImageBuffer::getImage", currentImageNumber);
  const long slot = findSlot(currentImageNumber);
  if (slot >= 0 && m_packed[static_cast<size_t>(slot)].held && (img == nullptr || iImageAs<iXRGB>(img))) {
    const PackedFrame& packed = m_packed[static_cast<size_t>(slot)];
    std::unique_ptr<iImage> made(img == nullptr ? (*images)(slot)->NewInstance() : nullptr);
    iXRGB* target = iImageAs<iXRGB>(made ? made.get() : img);
    target->UnpackBGR(packed.bytes.data(), packed.rows, packed.cols);
    if (made) img = made.release();
    ++currentImageNumber;
    return true;
  }
  iImage* buffered = nullptr;
  unsigned char flag = 0;
  if (!getImage(buffered, flag, currentImageNumber)) return false;
  if (img != nullptr) {
    if (img != buffered) img->SetEqual(buffered);
  } else {
    img = buffered->Clone();
  }
  ++currentImageNumber;
  return true;
}

iImage* iSeqImageBuffer::takeImage() {
  iImage* buffered = nullptr;
  unsigned char flag = 0;
  if (!getImage(buffered, flag, currentImageNumber)) return nullptr;
  ++currentImageNumber;
  return buffered;
}

void iSeqImageBuffer::skipImage() { skipImages(1); }

void iSeqImageBuffer::skipImages(long n) {
  constexpr const char* kWhere = "iSeqImageBuffer::skipImages";
  // Compared without forming the sum, which could overflow for extreme n.
  if (n < 1 - currentImageNumber) ErrExit(kWhere, "you may not skip in front of the first image");
  if (n > 0 && n > seqbuffer::kMaxIntDat - currentImageNumber)
    ErrExit(kWhere, "you may not skip beyond image MAX_INT_DAT (%ld)", seqbuffer::kMaxIntDat);
  currentImageNumber += n;
}

bool iSeqImageBuffer::writeImage(const iImage& img) {
  if (isReadMode()) ErrExit("iSeqImageBuffer::writeImage", "Sequence is not in write mode");
  putImageToBuffer(img, 0, currentImageNumber);
  ++currentImageNumber;
  return true;
}

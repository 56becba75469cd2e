#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "FieldAlloc.h"
#include "iSequence.h"

class iImgPtrArr;
class iVectorI;
class iVectorUC;

/// A sequence held in memory: a fixed number of slots, each holding one image under its
/// image number with a last-image flag. The stabilizer's input and output both live here.
///
/// An image that is asked for but not buffered is an error until the end of the input has
/// been flagged, and a plain "no image" (false or null) afterwards; callers recognise the
/// error by its place "iSeqImageBuffer::getImage" and the text "last image flag not set".
///
/// With packing on, a colour frame (iXRGB or a class derived from it) whose words all fit in
/// a byte (X 0) is kept as 3 bytes a pixel instead of 8 and widened again when it is read:
/// readImage widens into the caller's image, getImage and takeImage widen the slot itself.
class iSeqImageBuffer : public iSequence {
public:
  /// A closed buffer of capacity empty slots, mode 'r' or 'w'.
  iSeqImageBuffer(long capacity, char mode, long opt);
  /// Deletes every image object of the slots.
  ~iSeqImageBuffer() override;

  using iSequence::readImage;
  using iSequence::takeImage;
  using iSequence::writeImage;

  /// Not available for this buffer: always fails.
  bool readImage(iYUV420& target) override;
  /// Copies the image at the current number into img (a new clone owned by the caller
  /// when img is null) and advances; false, without moving, once the end is flagged.
  bool readImage(iImage*& img) override;
  /// The buffered image at the current number itself (the buffer keeps it) and advances;
  /// null once the end is flagged.
  iImage* takeImage() override;
  /// skipImages(1).
  void skipImage() override;
  /// Moves the current number by n; it may not go below 1.
  void skipImages(long n) override;
  /// Stores a copy of img under the current number and advances; write mode only.
  bool writeImage(const iImage& img) override;

  /// img receives the buffered image numbered imgNo (still owned by the buffer) and
  /// lastFlag its flag; false when it is absent and the end is flagged.
  virtual bool getImage(iImage*& img, unsigned char& lastFlag, long imgNo);
  /// Frees the slot of imgNo, keeping its image object for reuse; false when absent.
  virtual bool removeImage(long imgNo);
  /// Frees every slot and forgets the largest fill.
  virtual void clear();
  /// Flags the image with the highest number as the last one (slot 0 of an empty buffer).
  virtual void setLastImageFlag();
  /// Deletes every image object and starts over with n empty slots.
  virtual void setCapacity(long n);

  /// Stores a copy of img under imgNo with the given last-image flag, in the slot that
  /// already holds imgNo or else the first free one; fails when the buffer is full.
  void putImageToBuffer(const iImage& img, unsigned char lastFlag, long imgNo);

  /// The same for a colour frame given as rows x cols pixels of B, G, R bytes (row by row, as
  /// PackBGR writes them): with packing the bytes are copied as they are, else they are widened
  /// into a colour image first. The frame reads back as a colour image with X 0. rowStride:
  /// the bytes from one row's start to the next's (negative for rows stored bottom-up, bgr then
  /// pointing at the top row); 0 when the rows follow one another.
  void putBGRToBuffer(const unsigned char* bgr, long rows, long cols, unsigned char lastFlag, long imgNo,
                      ptrdiff_t rowStride = 0);

  /// Frame imgNo as another thread may read it while this one goes on using the buffer:
  /// packed B, G, R bytes (bgr) or else the buffered image itself (image). Nothing is
  /// widened or moved; the view holds until that frame is removed or its slot is put to.
  struct FrameView {
    const unsigned char* bgr = nullptr;
    long rows = 0;
    long cols = 0;
    const iImage* image = nullptr;
  };
  /// The view of frame imgNo; false when it is not buffered.
  bool viewFrame(long imgNo, FrameView& view) const;
  /// True when frame imgNo is buffered.
  bool holds(long imgNo) const { return findSlot(imgNo) >= 0; }

  /// Packs the colour frames put from now on (see above); frames already held stay as they are.
  void setPacking(bool on) { m_packing = on; }
  /// True when colour frames are packed.
  bool isPacking() const { return m_packing; }
  /// Bytes of pixels the slots hold now, packed or wide (for the memory estimates).
  size_t getPixelBytes() const;

  /// Number of slots.
  long getCapacity() const { return capacity; }
  /// No slot is free.
  bool isFull() const;
  /// Some slot carries the last-image flag.
  bool isLastImageFlagged() const;
  /// Most slots occupied at once since the last setCapacity or clear.
  long getMaxFill() const { return maxFill; }

private:
  /// Slot holding imgNo, or -1.
  long findSlot(long imgNo) const;
  /// The slot that receives imgNo: the one holding it, else the first free one.
  long slotFor(const char* where, long imgNo) const;
  /// Gives slot the number imgNo and its flag, and counts the fill.
  void occupySlot(long slot, long imgNo, unsigned char lastFlag);
  /// Deletes every image object of the slots.
  void releaseImages() noexcept;
  /// Packs img into slot; false (slot unchanged) when img is no colour frame or would lose words.
  bool packIntoSlot(const iImage& img, long slot);
  /// The slot's image, widened first when the slot holds it packed.
  iImage* wideImage(long slot);

  /// Leaves new elements uninitialised: every packed byte is written before it is read, and
  /// zeroing a slot's fresh pages first cost as much as packing the frame into them. Storage
  /// comes from AllocBlock, with huge pages from one huge page on: a slot is written whole
  /// and kept for the next frames, so even a 720p frame's 2.8 MB is worth its huge page.
  template <class T>
  struct NoInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = NoInitAllocator<U>;
    };
    NoInitAllocator() = default;
    template <class U>
    NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    T* allocate(size_t n) {
      if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
      void* block = AllocBlock(n * sizeof(T), alignof(T), iClear::No, kHugePageBytes);
      if (block == nullptr) throw std::bad_alloc();
      return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t) noexcept { FreeBlock(p); }
  };
  using Bytes = std::vector<unsigned char, NoInitAllocator<unsigned char>>;

  /// A packed frame: B, G, R bytes row by row, of rows x cols pixels.
  struct PackedFrame {
    Bytes bytes;
    long rows = 0;
    long cols = 0;
    bool held = false;  ///< the slot's frame is these bytes; its image object is then empty
  };

  std::unique_ptr<iImgPtrArr> images;  // slot i's image object or null; the buffer owns them
  std::unique_ptr<iVectorI> numbers;   // slot i's image number, -1 when free
  std::unique_ptr<iVectorUC> lastFlags;
  std::vector<PackedFrame> m_packed;   // slot i's packed frame
  long capacity = 0;
  long maxFill = 0;
  bool m_packing = false;
};

#include "iStabilizer.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "AvailableMemory.h"
#include "ErrExit.h"
#include "FrameReading.h"
#include "Parallel.h"
#include "iEstMovInter.h"
#include "iException.h"
#include "iImage.h"
#include "iSeqStabilizer.h"
#include "iVectorUC.h"

namespace Korvane {

namespace {

constexpr long kLengthCount = 4;
// Frames held beyond the longest filter length m: while frame n is produced the input holds
// frames n - 1 to n + m + 1.
constexpr long kExtraFrames = 3;

/// Largest of the filter lengths (the engine has checked that there are four).
long LongestLength(const iVectorUC& lengths) {
  long m = 0;
  const long n = std::min(lengths.GetLength(), kLengthCount);
  for (long i = 0; i < n; ++i) m = std::max(m, static_cast<long>(lengths.GetElement(i)));
  return m;
}

/// Input slots for the longest length m. Filling reads back up to m frames, so it keeps 2m;
/// 2m alone is too few for short lengths (none at all for m = 0), hence at least m + 3.
long InputCapacity(long m, long fill) {
  return fill == 1 ? std::max(2 * m, m + kExtraFrames) : m + kExtraFrames;
}

// Bytes a buffered frame takes a pixel: colour frames of bytes are packed into 3; the fill
// road's YUV frames and colour frames with wider words are counted at the wide 8.
constexpr uint64_t kPackedFrameBytesPerPixel = 3;
constexpr uint64_t kWideFrameBytesPerPixel = 8;

// Peak bytes a frame pixel costs besides the buffered frames, by the estimator's quality (5
// and 6 work on the whole frame, the others from half its size on): without the look-ahead
// (working, the caller's two frames included); what its first frame adds by moving the motion
// beside the warp (beside); each further frame, a pair estimator (perPair); and each thread
// beyond kMeasuredThreads where pairs run on threads, whose allocator pool keeps the planes
// it freed (perThread). The largest peaks MemoryBench measured, and a tenth more.
struct PixelCosts {
  uint64_t working;
  uint64_t beside;
  uint64_t perPair;
  uint64_t perThread;
};
constexpr long kFirstQuality = 3;
constexpr PixelCosts kPixelCosts[] = {
    {110, 5, 16, 6},     // 3
    {110, 5, 16, 6},     // 4
    {510, 10, 100, 60},  // 5
    {185, 325, 76, 42},  // 6
    {110, 5, 16, 6},     // 7
};
constexpr long kQualities = static_cast<long>(sizeof kPixelCosts / sizeof kPixelCosts[0]);
constexpr long kMeasuredThreads = 8;

/// The costs of a quality (the engine was built with a known one).
PixelCosts CostsOf(long quality) {
  return kPixelCosts[std::clamp(quality, kFirstQuality, kFirstQuality + kQualities - 1) - kFirstQuality];
}

constexpr uint64_t kMegabyte = 1024 * 1024;

void CloseQuietly(iSequence& seq) noexcept {
  if (!seq.isOpen()) return;
  try {
    seq.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

}  // namespace

iStabilizer::iStabilizer(const iVectorUC& filterLengths, long limitToWindow, long crop, long fill,
                         long zeroRotation, long integerPan, long zoomUp, long keepAspect, long fields,
                         long quality)
    : m_threads(std::make_unique<ParallelArena>()),
      m_engine(std::make_unique<iSeqStabilizer>(filterLengths, limitToWindow, crop, fill, zeroRotation, integerPan,
                                                zoomUp, keepAspect, fields, 0L, quality)),
      inputBuffer(InputCapacity(LongestLength(filterLengths), fill), 'r', 0),
      outputBuffer(1, 'w', 0),
      m_longest(LongestLength(filterLengths)),
      m_fill(fill),
      m_quality(quality) {
  // The buffered frames are the engine's largest store; colour frames are kept in 3 bytes a
  // pixel and widened only when the engine reads them.
  inputBuffer.setPacking(true);
  try {
    m_engine->connectToInput(&inputBuffer);
    m_engine->connectToOutput(&outputBuffer);
    m_engine->setPairSource(&inputBuffer);
  } catch (...) {
    // The members go in reverse order; the engine must not outlive the buffers it points to.
    CloseQuietly(inputBuffer);
    CloseQuietly(outputBuffer);
    m_engine.reset();
    throw;
  }
}

iStabilizer::~iStabilizer() {
  // No task may outlive the frames it reads; the tasks are waited for in their arena.
  try {
    m_threads->Run([&] { m_engine->stopPairs(); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  CloseQuietly(inputBuffer);
  CloseQuietly(outputBuffer);
  m_engine.reset();
}

void iStabilizer::putNextImage(const iImage& img) {
  m_threads->Run([&] { putNextImageHere(img); });
}

long iStabilizer::getNextImage(iImage& out) {
  long produced = 0;
  // The frame goes straight into out: one copy instead of two through the output buffer.
  m_threads->Run([&] { produced = getNextImageHere([&] { return m_engine->writeNextImageTo(out); }); });
  return produced;
}

long iStabilizer::getNextBGR(unsigned char* top, long nv, long nh, ptrdiff_t rowStride) {
  long produced = 0;
  m_threads->Run(
      [&] { produced = getNextImageHere([&] { return m_engine->writeNextBGRTo(top, nv, nh, rowStride); }); });
  return produced;
}

void iStabilizer::setThreadCount(long n) {
  if (n < 0) ErrExit("iStabilizer::setThreadCount", "thread count (%ld) must be 0 or more", n);
  // The running tasks end in the arena as it is; the next call builds it for the new cap.
  m_threads->Run([&] { m_engine->waitForPairs(); });
  m_threads->SetThreads(static_cast<int>(std::min<long>(n, parallel::kMaxThreads)));
}

long iStabilizer::getThreadCount() const { return m_threads->Threads(); }

void iStabilizer::setLookAhead(long frames) {
  if (frames < 0 || frames > kMaxLookAhead)
    ErrExit("iStabilizer::setLookAhead", "look-ahead (%ld) must be 0 to %ld frames", frames, kMaxLookAhead);
  if (nextImageNumber != 1)
    ErrExit("iStabilizer::setLookAhead", "the look-ahead can only be set before the first frame");
  // Filling reads the pair tables for its neighbours, which the look-ahead would change.
  const long lookAhead = m_fill == 1 ? 0 : frames;
  if (lookAhead == m_lookAhead) return;
  // The buffer holds one frame more: the one whose motion is estimated beside the warp.
  inputBuffer.setCapacity(InputCapacity(m_longest, m_fill) + lookAhead);
  m_lookAhead = lookAhead;
  m_engine->setLookAhead(lookAhead);
}

long iStabilizer::LookAheadFor(long threads, long nv, long nh) {
  long depth = std::min(threads - 1, kMaxLookAhead);
  if (nv > 0 && nh > 0) {
    // Compared through a division: nv * nh of a huge frame would not fit.
    const long fitting = nv > kPixelsInFlight / nh ? 1 : kPixelsInFlight / (nv * nh);
    depth = std::min(depth, fitting);
    if (nv > kLargeFramePixels / nh) depth = std::min(depth, kLargeFrameLookAhead);
  }
  return std::max(depth, 1L);
}

uint64_t iStabilizer::estimateMemory(long nv, long nh) const {
  if (nv <= 0 || nh <= 0) return 0;
  const PixelCosts costs = CostsOf(m_quality);
  const uint64_t frameBytes = m_fill == 1 ? kWideFrameBytesPerPixel : kPackedFrameBytesPerPixel;
  const uint64_t pairsAhead = m_lookAhead > 1 ? static_cast<uint64_t>(m_lookAhead - 1) : 0;
  // Quality 6 without the look-ahead estimates its pairs on the calling thread.
  const bool pairsOnThreads =
      m_lookAhead > 0 || !iEstMovInter::QualityDetectsBorders(static_cast<int>(m_quality));
  const uint64_t threadsBeyond =
      pairsOnThreads ? static_cast<uint64_t>(std::max(getThreadCount() - kMeasuredThreads, 0L)) : 0;
  const uint64_t perPixel = costs.working + frameBytes * static_cast<uint64_t>(getInputCapacity()) +
                            (m_lookAhead > 0 ? costs.beside : 0) + costs.perPair * pairsAhead +
                            costs.perThread * threadsBeyond;
  // Saturates instead of wrapping: any size that far out is refused anyway.
  const uint64_t rows = static_cast<uint64_t>(nv);
  const uint64_t cols = static_cast<uint64_t>(nh);
  if (cols > UINT64_MAX / rows) return UINT64_MAX;
  const uint64_t pixels = rows * cols;
  return pixels > UINT64_MAX / perPixel ? UINT64_MAX : pixels * perPixel;
}

void iStabilizer::checkMemoryFor(long nv, long nh) const {
  const uint64_t need = estimateMemory(nv, nh);
  const uint64_t available = m_availableMemory != 0 ? m_availableMemory : AvailableMemory::FromSystem().Bytes();
  if (need <= available) return;
  ErrExit("iStabilizer::checkMemoryFor",
          "frames of %ldx%ld pixels need about %llu MB of memory, but only %llu MB are available", nh, nv,
          static_cast<unsigned long long>((need + kMegabyte - 1) / kMegabyte),
          static_cast<unsigned long long>(available / kMegabyte));
}

void iStabilizer::putNextBGR(const unsigned char* bgr, long nv, long nh) {
  m_threads->Run([&] { putNextBGRHere(bgr, nv, nh, 0); });
}

void iStabilizer::putNextBGR(const unsigned char* top, long nv, long nh, ptrdiff_t rowStride) {
  m_threads->Run([&] { putNextBGRHere(top, nv, nh, rowStride); });
}

void iStabilizer::makeRoomFor(long nv, long nh) {
  // The first frame fixes the size of everything the engine allocates.
  if (nextImageNumber == 1) checkMemoryFor(nv, nh);
  if (inputBuffer.isFull()) {
    const long oldest = nextImageNumber - inputBuffer.getCapacity();
    if (oldest >= 0) m_engine->waitForFrame(oldest);
    if (oldest < 0 || !inputBuffer.removeImage(oldest)) {
      ErrExit("iSeqStabilizer::putNextImage", "Couldn't remove image %ld from buffer", oldest);
    }
  }
}

void iStabilizer::putNextImageHere(const iImage& img) {
  makeRoomFor(img.Getnv(), img.Getnh());
  inputBuffer.putImageToBuffer(img, 0, nextImageNumber);
  ++nextImageNumber;
  newImagePending = 1;
  m_engine->startPairs();
}

void iStabilizer::putNextBGRHere(const unsigned char* bgr, long nv, long nh, ptrdiff_t rowStride) {
  makeRoomFor(nv, nh);
  inputBuffer.putBGRToBuffer(bgr, nv, nh, 0, nextImageNumber, rowStride);
  ++nextImageNumber;
  newImagePending = 1;
  m_engine->startPairs();
}

template <class Write>
long iStabilizer::getNextImageHere(Write&& write) {
  if (!inputBuffer.isLastImageFlagged()) {
    if (newImagePending != 1) return 0;
    if (getPendingImageCount() > 0) return 0;
  }
  try {
    if (!write()) return 0;
    newImagePending = 0;
    return 1;
  } catch (const iException& e) {
    // Not buffered yet only means that no frame is ready.
    if (IsNotBufferedError(e)) return 0;
    throw;
  }
}

void iStabilizer::setLastImage() { inputBuffer.setLastImageFlag(); }

long iStabilizer::getPendingImageCount() const {
  if (inputBuffer.isLastImageFlagged()) return 0;
  // m + 2 frames are needed before the first frame comes out. The capacity is m + 3 without
  // filling, so this is capacity - 1 - maxFill; with filling the capacity may be 2m, and the
  // count is written from m directly so that short lengths wait for as many frames.
  const long pending = m_longest + 2 + m_lookAhead - inputBuffer.getMaxFill();
  return pending > 0 ? pending : 0;
}

long iStabilizer::setVisibilityWindow(const VisibilityWindow& w) { return m_engine->setVisibilityWindow(w); }

void iStabilizer::getBestVisibilityWindow(VisibilityWindow& w) { m_engine->getBestVisibilityWindow(w); }

}  // namespace Korvane

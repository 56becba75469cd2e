// Frame output: the block copies first, then the members of the sequence stabilizer that
// warp, blacken or fill, crop and write every frame.

#include "FrameOutput.h"

#include <algorithm>
#include <typeinfo>

#include "CorrectionSmoothing.h"
#include "ErrExit.h"
#include "FrameReading.h"
#include "Parallel.h"
#include "iException.h"
#include "iGlobalTrafo.h"
#include "iImage.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iSeqStabilizer.h"
#include "iSequence.h"
#include "iXRGB.h"
#include "iYUV420.h"

namespace {

// Every caller of the block copy hands it a block that fits; a block that does not is a
// fault of the caller, reported instead of cut silently.
void CheckBlock(const iImage& src, long fromV, long fromH, long rows, long cols, const iImage& dst, long toV,
                long toH) {
  const bool inside = rows > 0 && cols > 0 && fromV >= 0 && fromH >= 0 && toV >= 0 && toH >= 0 &&
                      rows <= src.Getnv() - fromV && cols <= src.Getnh() - fromH &&
                      rows <= dst.Getnv() - toV && cols <= dst.Getnh() - toH;
  if (!inside) {
    ErrExit("CopyImageBlock", "block %ldx%ld from (%ld,%ld) of %ldx%ld to (%ld,%ld) of %ldx%ld does not fit",
            rows, cols, fromV, fromH, src.Getnv(), src.Getnh(), toV, toH, dst.Getnv(), dst.Getnh());
  }
}

void CopyPlane(const iRealField& src, long fromV, long fromH, long rows, long cols, iRealField& dst, long toV,
               long toH) {
  dst.CopyBlock(src, fromV, fromH, rows, cols, toV, toH);
}

}  // namespace

void EnsureImageLike(std::unique_ptr<iImage>& img, const iImage& like) {
  if (img) {
    // Through a reference: typeid of a call's result (operator*) is evaluated, and clang warns.
    const iImage& mine = *img;
    if (typeid(mine) == typeid(like)) return;
  }
  img.reset(like.NewInstance());
}

void CopyImageBlock(const iImage& src, long fromV, long fromH, long rows, long cols, iImage& dst, long toV,
                    long toH) {
  CheckBlock(src, fromV, fromH, rows, cols, dst, toV, toH);
  if (typeid(src) != typeid(dst)) ErrExit("CopyImageBlock", "source and target must be images of one class");
  // Exact classes only: a derived class may carry more than its base's pixels.
  if (typeid(src) == typeid(iXRGB)) {
    static_cast<iXRGB&>(dst).CopyBlock(static_cast<const iXRGB&>(src), fromV, fromH, rows, cols, toV, toH);
  } else if (typeid(src) == typeid(iRGB)) {
    const auto& s = static_cast<const iRGB&>(src);
    auto& d = static_cast<iRGB&>(dst);
    CopyPlane(s.GetR(), fromV, fromH, rows, cols, d.GetR(), toV, toH);
    CopyPlane(s.GetG(), fromV, fromH, rows, cols, d.GetG(), toV, toH);
    CopyPlane(s.GetB(), fromV, fromH, rows, cols, d.GetB(), toV, toH);
  } else if (typeid(src) == typeid(iImageR)) {
    CopyPlane(static_cast<const iImageR&>(src), fromV, fromH, rows, cols, static_cast<iImageR&>(dst), toV,
              toH);
  } else if (typeid(src) == typeid(iYUV420) && (fromV | fromH | rows | cols | toV | toH) % 2 == 0) {
    // YUV windows are even (the window rules see to it), so the chroma moves at half size.
    const auto& s = static_cast<const iYUV420&>(src);
    auto& d = static_cast<iYUV420&>(dst);
    CopyPlane(s.GetY(), fromV, fromH, rows, cols, d.GetY(), toV, toH);
    CopyPlane(s.GetU(), fromV / 2, fromH / 2, rows / 2, cols / 2, d.GetU(), toV / 2, toH / 2);
    CopyPlane(s.GetV(), fromV / 2, fromH / 2, rows / 2, cols / 2, d.GetV(), toV / 2, toH / 2);
  } else {
    CopyImageBlockGeneric(src, fromV, fromH, rows, cols, dst, toV, toH);
  }
}

void CopyImageBlockGeneric(const iImage& src, long fromV, long fromH, long rows, long cols, iImage& dst,
                           long toV, long toH) {
  CheckBlock(src, fromV, fromH, rows, cols, dst, toV, toH);
  const std::unique_ptr<iImage> block(src.Clone());
  block->ModifyBorders(-fromV, -(src.Getnv() - fromV - rows), -fromH, -(src.Getnh() - fromH - cols));
  dst.PutBlock(block.get(), toV, toH);
}

// ==== Korvane::iSeqStabilizer: frame output ====

namespace Korvane {

namespace {

constexpr const char* kWriteWhere = "iSeqStabilizer::writeNextImage";
// Neighbours on each side that the filling looks at, at most.
constexpr long kMaxFillNeighbours = 100;
// Dilation passes that fill what no neighbour covers.
constexpr long kFillDilatePasses = 50;

// Exchanges the pixels of own and target when composed is own and both are colour frames
// of one class and size; false, with nothing changed, otherwise. (The classes derived from
// iXRGB add no state of their own to the pixels.)
bool SwapIntoTarget(const iImage& composed, std::unique_ptr<iImage>& own, iImage& target) {
  if (!own || own.get() != &composed || typeid(composed) != typeid(target)) return false;
  auto* mineColour = dynamic_cast<iXRGB*>(own.get());
  auto* theirsColour = dynamic_cast<iXRGB*>(&target);
  if (mineColour == nullptr || theirsColour == nullptr) return false;
  iXRGB& mine = *mineColour;
  iXRGB& theirs = *theirsColour;
  if (&mine == &theirs || mine.Getnv() != theirs.Getnv() || mine.Getnh() != theirs.Getnh()) return false;
  mine.SwapPixels(theirs);
  return true;
}

}  // namespace

void iSeqStabilizer::applyCorrection(iGlobalTrafo& T) {
  constexpr const char* where = "iSeqStabilizer::applyCorrection";
  if (!stabilized) ErrExit(where, "inconsistency with pIstabilized");
  const long k = currentFrameNumber - 1;
  if (currentImage == nullptr || k < 0 || k >= correctionCount) {
    ErrExit(where, "frame %ld has no correction (%ld computed)", currentFrameNumber,
            static_cast<long>(correctionCount));
  }
  T = corrections[static_cast<size_t>(k)];
  if (zoomUp == 1 && windowSet == 1) {
    iGlobalTrafo Z(iTrafoType::kAffine);
    getZoomingUpTrafo(Z);
    T.MultLeft(Z);
  }
  if (fields == 1) {
    // From the engine's half columns to the frame's columns: T = A x T x B.
    iGlobalTrafo A(iTrafoType::kAffine);
    A.SetElement(1, 1, 2.0f);
    iGlobalTrafo B(iTrafoType::kAffine);
    B.SetElement(1, 1, 0.5f);
    T.MultLeft(A);
    T.MultRight(B);
  }
  // The warp needs output positions to source positions.
  T.Invert();
  stabilized->MoveBackGlobalBorderCubic(validMask, currentImage, T, 0, 0, 0, 0);
}

uint8_t iSeqStabilizer::getNextImage(iImage*& out) {
  const uint8_t status = estNextCorr();
  out = produceImage(status);
  return status;
}

iImage* iSeqStabilizer::produceImage(uint8_t status, bool* clearDeferred) {
  if (clearDeferred != nullptr) *clearDeferred = false;
  const long n = currentFrameNumber;
  iImage* out = nullptr;
  if (status != 0) {
    const long nv = currentImage->Getnv();
    const long nh = currentImage->Getnh();
    if (n == 1) {
      out = currentImage;
      if (stabilized) {
        stabilized->Resize(nv, nh);
      } else {
        stabilized.reset(currentImage->Clone());
      }
      validMask.Resize(nv, nh);
      validMask = 1;
    } else if (status == 1) {
      iGlobalTrafo T(iTrafoType::kSimilarity);
      applyCorrection(T);
      if (zoomUp == 0) {
        if (fill == 1) {
          fillUncovered(T);
        } else if (fill == 0 && iImageAs<iXRGB>(stabilized.get()) == nullptr) {
          // Colour frames are blackened in the clipping pass below.
          blackenUncovered();
        }
      }
      out = stabilized.get();
    } else {
      // The last frame goes out as it came in.
      out = currentImage;
      validMask.Resize(nv, nh);
      validMask = 1;
      if (stabilized) {
        stabilized->SetEqual(currentImage);
      } else {
        stabilized.reset(currentImage->Clone());
      }
    }
    if (zoomUp == 1 && status == 2) {
      // The first and the last frame are zoomed too, with their identity corrections.
      iGlobalTrafo T(iTrafoType::kSimilarity);
      applyCorrection(T);
      out = stabilized.get();
    } else if (auto* colour = status == 1 ? iImageAs<iXRGB>(stabilized.get()) : nullptr) {
      // The bicubic warp may overshoot the source's range; the uncovered pixels go black in
      // the same pass. A caller that packs the frame into bytes does both as it packs.
      const bool clear = zoomUp == 0 && fill == 0;
      if (clearDeferred != nullptr) {
        *clearDeferred = clear;
      } else if (clear) {
        colour->ClearInvalidAndClip(validMask);
      } else {
        colour->Clip();
      }
    }
    ++currentFrameNumber;
  }
  return out;
}

void iSeqStabilizer::blackenUncovered() {
  if (validMask.isFull()) return;
  // Zeros of the frame's own class and size are copied in (in field mode: full columns);
  // colour frames do not come here, they are cleared in produceImage's clipping pass.
  const long nv = stabilized->Getnv();
  const long nh = stabilized->Getnh();
  EnsureImageLike(m_black, *stabilized);
  if (m_black->Getnv() != nv || m_black->Getnh() != nh) m_black->ResizeAndClear(nv, nh);
  validMask.Not();
  try {
    stabilized->SetEqual(m_black.get(), validMask);
  } catch (...) {
    validMask.Not();
    throw;
  }
  validMask.Not();
}

void iSeqStabilizer::fillUncovered(const iGlobalTrafo& T) {
  if (fields == 1) ErrExit("iSeqStabilizer::getNextImage", "filling for fields not implemented yet");
  fillMask.Resize(frameRows, frameCols);
  const long n = currentFrameNumber;
  const long longest = static_cast<long>(filterLengths.GetMax());
  const long N = std::max(std::min(longest, kMaxFillNeighbours), std::min(n - 1, kMaxFillNeighbours));
  iGlobalTrafo forward(T);
  iGlobalTrafo backward(T);
  bool forwardOn = true;
  bool backwardOn = true;
  EnsureImageLike(m_fillWork, *stabilized);
  // While filling, validMask marks the pixels still to be filled.
  validMask.Not();
  try {
    for (long j = 1; j < N && !validMask.isEmpty(); ++j) {
      // Frame n + j, while no cut lies between it and frame n and its motion is known.
      if (forwardOn && n + j - 2 < pairCount) {
        if (pairContinuous.GetElement(n + j - 2) == 0) {
          forwardOn = false;
        } else {
          PairRow(pairMotion, n + j - 2, motionParams);
          forward.MultLeft(iGlobalTrafo(Vector2Trafo(motionParams)));
          if (fillFromNeighbour(n + j, forward) == NeighbourRead::NotBuffered) forwardOn = false;
        }
      }
      // Frame n - j, while no cut lies between it and frame n and it is still buffered.
      if (n - j - 1 >= 0) {
        if (!backwardOn || pairContinuous.GetElement(n - j - 1) == 0) {
          backwardOn = false;
        } else {
          PairRow(pairMotion, n - j - 1, motionParams);
          backward.MultLeft(iGlobalTrafo(InvertSimilarityTrafo(Vector2Trafo(motionParams))));
          if (fillFromNeighbour(n - j, backward) == NeighbourRead::NotBuffered) backwardOn = false;
        }
      }
    }
  } catch (...) {
    validMask.Not();
    throw;
  }
  validMask.Not();
  // What no neighbour covers comes from the valid pixels around it.
  if (!validMask.isFull()) stabilized->Dilate8(validMask, kFillDilatePasses);
}

iSeqStabilizer::NeighbourRead iSeqStabilizer::fillFromNeighbour(long frameNo, const iGlobalTrafo& Tn) {
  // The main reads stand at frame n + 2; the input goes back there whatever the read gives.
  long moved = frameNo - (currentFrameNumber + 2);
  input->skipImages(moved);
  const iImage* neighbour = nullptr;
  try {
    neighbour = NextFrame(*input, m_fillFrame);
  } catch (const iException& e) {
    input->skipImages(-moved);
    if (!IsNotBufferedError(e)) throw;
    return NeighbourRead::NotBuffered;
  }
  if (neighbour != nullptr) ++moved;
  input->skipImages(-moved);
  if (neighbour == nullptr) return NeighbourRead::NoImage;

  m_fillWork->MoveBackGlobalBorderCubic(fillMask, neighbour, Tn, 0, 0, 0, 0);
  // Only pixels at least one pixel inside the neighbour's valid area are taken.
  fillMask.Not();
  fillMask.Dilate8(1);
  fillMask.Not();
  fillMask.And(validMask);
  stabilized->SetEqual(m_fillWork.get(), fillMask);
  // Those pixels are filled now.
  fillMask.Not();
  validMask.And(fillMask);
  return NeighbourRead::Used;
}

bool iSeqStabilizer::writeNextImage() {
  if (input == nullptr || output == nullptr) {
    ErrExit(kWriteWhere, "Connection to input and/or output not established");
  }
  if (!output->isOpen()) output->open();
  iImage* out = nullptr;
  if (getNextImage(out) == 0 || out == nullptr) return false;
  if (!output->writeImage(composeOutput(*out))) {
    --currentFrameNumber;
    return false;
  }
  return true;
}

template <class HandOver>
bool iSeqStabilizer::writeNextFrame(HandOver&& handOver) {
  if (input == nullptr || output == nullptr) {
    ErrExit(kWriteWhere, "Connection to input and/or output not established");
  }
  if (!output->isOpen()) output->open();
  const uint8_t status = estNextCorr();
  if (status == 0) return false;
  // When the pairs known would run out at the next frame, the pairs of the look-ahead whose
  // frames are buffered are estimated while this frame is warped; they are read first, since
  // only this thread may move the input, which stands two frames on after a corrected frame.
  const long n = currentFrameNumber;
  const long needed = n + 1 + static_cast<long>(filterLengths.GetMax());
  bool notBuffered = false;
  // Pairs on tasks are under way already.
  const bool ahead = m_lookAhead > 0 && fill != 1 && status == 1 && pairCount < needed && !pairsOnTasks() &&
                     readNextPairs(needed - 1 + m_lookAhead - pairCount, notBuffered) > 0;
  bool produced = false;
  const auto produce = [&] { produced = handOver(status); };
  if (!ahead) {
    produce();
    return produced;
  }
  ParallelBeside([&] { estimateReadPairs(); }, produce);
  return produced;
}

bool iSeqStabilizer::writeNextImageTo(iImage& target) {
  return writeNextFrame([&](uint8_t status) {
    iImage* out = produceImage(status);
    if (out == nullptr) return false;
    const iImage& composed = composeOutput(*out);
    // The engine's own frame of the caller's class and size is handed over instead of
    // copied: what it held is written again in full before it is read.
    if (!SwapIntoTarget(composed, stabilized, target) && !SwapIntoTarget(composed, m_written, target))
      target.SetEqual(&composed);
    return true;
  });
}

bool iSeqStabilizer::writeNextBGRTo(unsigned char* top, long rows, long cols, ptrdiff_t rowStride) {
  return writeNextFrame([&](uint8_t status) {
    if (iImageAs<iXRGB>(currentImage) == nullptr)
      ErrExit(kWriteWhere, "only colour frames can be written as BGR bytes");
    bool clearInvalid = false;
    iImage* out = produceImage(status, &clearInvalid);
    if (out == nullptr) return false;
    long v = 0, h = 0, blockRows = 0, blockCols = 0;
    const iXRGB* written = iImageAs<iXRGB>(out);
    const iUcharField* valid = clearInvalid ? &validMask : nullptr;
    if (written == nullptr || !outputBlock(*out, v, h, blockRows, blockCols)) {
      // The frame beside the incoming one (or a frame of another class) is composed first.
      if (clearInvalid) iImageAs<iXRGB>(out)->ClearInvalidAndClip(validMask);
      written = iImageAs<iXRGB>(&composeOutput(*out));
      if (written == nullptr) ErrExit(kWriteWhere, "only colour frames can be written as BGR bytes");
      blockRows = written->Getnv();
      blockCols = written->Getnh();
      valid = nullptr;
    }
    if (blockRows != rows || blockCols != cols)
      ErrExit(kWriteWhere, "the frame written is %ldx%ld, not %ldx%ld", blockCols, blockRows, cols, rows);
    // Clipping, blackening and packing in one pass over the frame, straight into the rows.
    written->PackBGRClipped(top, rowStride, v, h, blockRows, blockCols, valid);
    return true;
  });
}

bool iSeqStabilizer::outputBlock(const iImage& out, long& v, long& h, long& rows, long& cols) const {
  const bool cropped = crop == 1 && (sideBySide == 0 || sideBySide == 1);
  const bool besides = sideBySide == 1 && (crop == 0 || crop == 1);
  if (besides) return false;
  v = 0;
  h = 0;
  rows = out.Getnv();
  cols = out.Getnh();
  if (cropped) croppedWindow(out, v, h, rows, cols);
  return true;
}

void iSeqStabilizer::croppedWindow(const iImage& out, long& v, long& h, long& rows, long& cols) const {
  const long up = requestedWindow.up;
  const long down = requestedWindow.down;
  const long left = requestedWindow.left;
  const long right = requestedWindow.right;
  rows = out.Getnv() - up - down;
  cols = out.Getnh() - left - right;
  if (rows < 1 || cols < 1) {
    ErrExit(kWriteWhere,
            "window borders (up %ld, down %ld, left %ld, right %ld) leave nothing of a %ldx%ld frame", up,
            down, left, right, out.Getnv(), out.Getnh());
  }
  v = up;
  h = left;
}

const iImage& iSeqStabilizer::composeOutput(const iImage& out) {
  long v = 0, h = 0, rows = 0, cols = 0;
  if (outputBlock(out, v, h, rows, cols)) {
    // Cropping to the whole frame leaves the frame as it is.
    if (v == 0 && h == 0 && rows == out.Getnv() && cols == out.Getnh()) return out;
    EnsureImageLike(m_written, out);
    m_written->Resize(rows, cols);
    CopyImageBlock(out, v, h, rows, cols, *m_written, 0, 0);
    return *m_written;
  }
  const iImage& incoming = *currentImage;
  if (crop != 1) {
    // The incoming frame on the left, the stabilized one on the right.
    const long nv = incoming.Getnv();
    const long nh = incoming.Getnh();
    EnsureImageLike(m_written, incoming);
    m_written->Resize(nv, 2 * nh);
    CopyImageBlock(incoming, 0, 0, nv, nh, *m_written, 0, 0);
    CopyImageBlock(out, 0, 0, nv, nh, *m_written, 0, nh);
    return *m_written;
  }
  // The incoming frame's window on the left, the stabilized frame's window on the right.
  croppedWindow(out, v, h, rows, cols);
  EnsureImageLike(m_written, out);
  m_written->Resize(rows, 2 * cols);
  CopyImageBlock(incoming, v, h, rows, cols, *m_written, 0, 0);
  CopyImageBlock(out, v, h, rows, cols, *m_written, 0, cols);
  return *m_written;
}

}  // namespace Korvane

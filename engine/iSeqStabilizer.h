#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "Point2D.h"
#include "VisibilityWindow.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iSeqMend.h"
#include "iTypes.h"
#include "iVectorR.h"
#include "iVectorUC.h"

class iBorderSize;
class iEstMovInter;
class iImage;
class iSceneCutDetector;
class iSeqImageBuffer;
class PairEstimator;
class PairPipeline;

namespace Korvane {

/// The stabilization engine: reads the frames of its input sequence, estimates the global
/// motion between consecutive frames ahead of the current frame, detects scene cuts, and
/// writes every frame moved from its shaky position to a smoothed one.
///
/// Positions are (v, h) = (row, column) pairs relative to the frame centre; a correction maps
/// a position of the input frame to its position in the stabilized frame. Motion parameters
/// are, in this order: pan along v, pan along h, zoom (scale - 1), rotation (radians). In field
/// mode the engine works in half columns and converts back just before the warp.
class iSeqStabilizer : public iSeqMend {
public:
  /// The intersection polygon: corners in order top-left, bottom-left, bottom-right, top-right.
  using PointList = std::vector<Point2D>;

  /// Builds empty members and runs initialize with the same arguments.
  iSeqStabilizer(const iVectorUC& filterLengths, long limitToWindow, long crop, long fill, long zeroRotation,
                 long integerPan, long zoomUp, long keepAspect, long fields, long sideBySide, long quality);
  /// Deletes the stabilized image, the estimator and the detector; never throws.
  ~iSeqStabilizer() override;

  /// Starts again at frame 1 (iSeqMend::reset) and forgets the luminance kept for the next pair
  /// and the pairs in flight.
  void reset() override;
  /// With frames > 0 the motion is estimated up to that many pairs beyond what the current
  /// frame needs: when the pairs known run out, a frame produced also estimates the pairs
  /// whose frames are buffered (up to frames of them, several at once) at the same time as
  /// the warp; the output is the same. The fill road keeps it at 0 (its neighbours read the
  /// pair tables).
  void setLookAhead(long frames) { m_lookAhead = frames > 0 ? frames : 0; }
  /// The look-ahead in frames; 0 when off.
  long getLookAhead() const { return m_lookAhead; }

  /// With buffer (the input, in read mode) the motion of each pair is estimated on tasks of
  /// the calling arena from the moment its frames are buffered (startPairs), up to
  /// max(look-ahead, 1) pairs in flight, and the frame that needs a pair waits for it alone;
  /// the scene cuts are still decided in order, and quality 6, whose black borders are
  /// followed in order before its pairs are estimated, keeps estimating when a frame needs
  /// the pairs. Null: off (the start). The output is the same.
  void setPairSource(iSeqImageBuffer* buffer);
  /// Starts the pairs whose frames are buffered, as far as the depth allows; after every
  /// frame put, inside the arena of the engine's calls.
  void startPairs();
  /// Waits until no task reads frame `frame` of the pair source: before the buffer lets it go.
  void waitForFrame(long frame);
  /// Waits for every running task; the pairs stay in flight.
  void waitForPairs();
  /// Waits for every running task and forgets the pairs in flight.
  void stopPairs();

  /// Checks the lengths (4 of them) and the flag combinations, stores them and creates the
  /// estimator and the scene-cut detector; on failure nothing is left allocated.
  void initialize(const iVectorUC& filterLengths, long limitToWindow, long crop, long fill, long zeroRotation,
                  long integerPan, long zoomUp, long keepAspect, long fields, long sideBySide, long quality);

  // ---- Frame output ----
  /// Produces the next stabilized frame and writes it to the output; false when there is none.
  bool writeNextImage() override;
  /// writeNextImage for a host that takes each frame itself: the frame is copied into target
  /// (of the frames' class) instead of being written to the output sequence.
  bool writeNextImageTo(iImage& target);
  /// writeNextImage for a host that takes each frame as 24-bit bytes: the colour frame written
  /// (rows x cols, else ErrExit) goes as B, G, R bytes into the rows at top, rowStride bytes
  /// apart (negative for bottom-up rows), clipped and blackened as it is packed; the padding
  /// between rows is left as it is. The bytes are those of writeNextImageTo's frame packed with
  /// each word above 255 as 255.
  bool writeNextBGRTo(unsigned char* top, long rows, long cols, ptrdiff_t rowStride);
  /// Produces the next frame into out (a frame owned by this object or by the input); the
  /// result is estNextCorr's status (0: none, 1: corrected, 2: first or last frame).
  uint8_t getNextImage(iImage*& out);
  /// Warps currentImage with the current frame's correction into stabilized; T receives the
  /// transform used (output positions to source positions).
  void applyCorrection(iGlobalTrafo& T);

  // ---- Per-frame motion ----
  /// Reads the next frame and computes its correction. 0: no frame; 1: the correction is
  /// ready; 2: first or last frame (identity correction).
  uint8_t estNextCorr();
  /// Motion from frame A to frame B (lumA, lumB their luminance): params receives the four
  /// parameters (zeros at a cut); the result is true at a scene cut.
  bool estimatePairMotion(const iImage* A, const iImage* B, const iImageR& lumA, const iImageR& lumB,
                          iVectorR& params);

  // ---- Smoothing and limiting ----
  /// The correction of frame k + 1 from the motion p into it (previous correction taken
  /// out) and the smoothed motion of the pairs that follow; raises the extents.
  iRealField getCorrection(long k, const iVectorR& p);
  /// Reduces C until the working window stays covered (only when a window is known).
  void limitCorrection(iGlobalTrafo& C);

  // ---- Visibility window ----
  /// Checks and stores the window the output must keep covered; result 0.
  long setVisibilityWindow(const VisibilityWindow& w);
  /// The window that every corrected frame covers, in the caller's columns.
  void getBestVisibilityWindow(VisibilityWindow& w);
  /// Clips the polygon by the outline of frame n + 1 under corrections[n].
  void updateIntersectionPolygon(long n);
  /// Finds a rectangle inside the polygon, stores it as the extents and sets window.
  void convertPolygon2Rectangle();
  /// Turns the extents into window.
  void bordersToWindow();
  /// Z becomes the zoom that maps window onto the whole frame.
  void getZoomingUpTrafo(iGlobalTrafo& Z);
  /// Applies the zoom-up to the corrections of the finished segment.
  void setZoomUp();
  /// Ends a zoom-up segment (only when zooming up without a given window).
  void finishZoomUp();
  /// Advances pos to the next point, from the last one back to the first; pos at the end fails.
  void iterateOnPolygon(PointList::const_iterator& pos, const PointList& list) const;

  // ---- Observers ----
  /// The lengths in force ([2] and [3] are 0 with integer pans).
  const iVectorUC& getFilterLengths() const { return filterLengths; }
  /// The working window (half columns in field mode).
  const VisibilityWindow& getWindow() const { return window; }
  /// The window as it was given.
  const VisibilityWindow& getRequestedWindow() const { return requestedWindow; }
  /// True once setVisibilityWindow has accepted a window.
  bool isWindowSet() const { return windowSet == 1; }
  /// Top border of the area every corrected frame covers (>= 0).
  RealDat getExtentUp() const { return extentUp; }
  /// Bottom border of that area, negated (<= 0).
  RealDat getExtentDown() const { return extentDown; }
  /// Right border of that area, negated (<= 0).
  RealDat getExtentRight() const { return extentRight; }
  /// Left border of that area (>= 0).
  RealDat getExtentLeft() const { return extentLeft; }
  /// The intersection polygon.
  const PointList& getPolygon() const { return polygon; }
  /// Rows of the frames; -1 before the first.
  long getFrameRows() const { return frameRows; }
  /// Columns of the frames (halved in field mode); -1 before the first.
  long getFrameCols() const { return frameCols; }
  /// Number of frame pairs whose motion is known.
  long getPairCount() const { return pairCount; }
  /// Number of corrections computed.
  long getCorrectionCount() const { return correctionCount; }
  /// Correction of frame k + 1 (k below getCorrectionCount()).
  const iGlobalTrafo& getStoredCorrection(long k) const;
  /// Motion parameter i (0..3) of pair row r (frames r + 1 and r + 2).
  RealDat getPairMotion(long r, long i) const;
  /// 1 when frames r + 1 and r + 2 belong to one scene.
  unsigned char getPairContinuous(long r) const;

protected:
  std::unique_ptr<iEstMovInter> estimator;
  std::unique_ptr<iSceneCutDetector> sceneCutDetector;
  iVectorUC filterLengths;
  iImageR pairMotion;        ///< row r: motion from frame r + 1 to r + 2, 4 columns
  iVectorUC pairContinuous;  ///< entry r: 0 at a scene cut between frames r + 1 and r + 2
  int32_t frameRows = -1;
  int32_t frameCols = -1;
  VisibilityWindow window;
  VisibilityWindow requestedWindow;
  RealDat extentUp = 0;
  RealDat extentDown = 0;
  RealDat extentRight = 0;
  RealDat extentLeft = 0;
  int32_t pairCount = 0;
  std::vector<iGlobalTrafo> corrections;  ///< element k: correction of frame k + 1
  int32_t correctionCount = 0;
  int32_t limitToWindow = 0;
  int32_t windowSet = 0;
  int32_t crop = 0;
  int32_t fill = 0;
  int32_t zeroRotation = 0;
  int32_t integerPan = 0;
  int32_t zoomUp = 0;
  int32_t keepAspect = 0;
  int32_t fields = 0;
  int32_t yuvInput = 0;
  int32_t zoomSegmentStart = 0;
  int32_t sideBySide = 0;
  std::unique_ptr<iImage> stabilized;
  iImageUC validMask;
  PointList polygon;
  iImageR motionV;
  iImageR motionH;
  iImageUC fillMask;
  iVectorR motionParams;

  // Working storage of the per-frame motion and the frame output, kept from frame to frame
  // so that nothing is allocated per frame once the sizes have settled.
  // The pairs being estimated: frames pairCount + 1 on, read by readNextPairs. Element 0 of
  // the frames and of their luminance may still hold the later frame of the last pair.
  std::vector<std::unique_ptr<iImage>> m_frameHolders;  ///< frames read as copies
  std::vector<const iImage*> m_readFrames;              ///< the frames, in the holders or the input
  std::vector<std::unique_ptr<iImageR>> m_frameLum;     ///< their luminance
  std::vector<std::unique_ptr<iImageR>> m_frameLumFull; ///< full-width luminance in field mode
  std::vector<unsigned char> m_readCut;                 ///< per pair: 1 at a scene cut
  std::vector<const iBorderSize*> m_readBorders;        ///< per pair: the borders it crops
  std::vector<std::unique_ptr<iBorderSize>> m_borderStore;  ///< their values
  std::vector<iVectorR> m_readParams;                   ///< per pair: its motion
  std::vector<std::exception_ptr> m_readFailure;        ///< per pair: its estimation's failure
  /// One per pair estimated at once; element 0 holds the last pair estimated.
  std::vector<std::unique_ptr<PairEstimator>> m_pairEstimators;
  long m_readPairs = 0;    ///< pairs read for estimateReadPairs
  /// Frame whose luminance m_frameLum[0] holds for the next pair; -1: none.
  long m_lumFrame = -1;
  /// Frame that m_frameHolders[0] holds as the earlier frame of the next pair; -1: none.
  long m_heldFrame = -1;
  iVectorR m_pairParams;   ///< motion of the pair being estimated
  long m_lookAhead = 0;    ///< pairs estimated ahead beside the frame output
  iSeqImageBuffer* m_pairSource = nullptr;  ///< the input whose pairs run on tasks; null: off
  std::unique_ptr<PairPipeline> m_pipeline;  ///< the pairs in flight on tasks
  std::unique_ptr<iImage> m_black;      ///< zeros of the stabilized frame's class and size
  std::unique_ptr<iImage> m_written;    ///< the cropped or side-by-side frame written
  std::unique_ptr<iImage> m_fillFrame;  ///< neighbour frame read while filling, when read as a copy
  std::unique_ptr<iImage> m_fillWork;   ///< neighbour frame warped while filling

private:
  /// What reading a neighbour frame for the filling gave.
  enum class NeighbourRead { Used, NoImage, NotBuffered };

  /// What reading the frames of the next pair gave.
  enum class PairRead { Read, End, NotBuffered };

  /// Estimates the pairs up to index target - 1 (fewer at the end of the input), and up to
  /// the look-ahead's more when their frames are buffered, leaving the input where it was;
  /// false when a frame was not buffered yet.
  bool estimatePairsUpTo(long target);
  /// Reads the frames of up to maxPairs pairs from pair pairCount on for estimateReadPairs,
  /// leaving the input where it was; the pairs read.
  /// notBuffered tells whether the reading stopped at a frame not buffered yet.
  long readNextPairs(long maxPairs, bool& notBuffered);
  /// True when the pairs run on tasks (see setPairSource).
  bool pairsOnTasks() const;
  /// estimatePairsUpTo with the pairs on tasks: each pair is waited for and decided in order.
  bool finishPairsUpTo(long target);
  /// Estimates the pairs readNextPairs read, several at once, and stores them; scene cuts
  /// and black borders are followed in order first. Touches neither the input nor anything
  /// the frame output uses, so it may run beside producing a frame.
  void estimateReadPairs();
  /// Makes room in the pair tables for pairs more beyond the pairs known.
  void growPairTables(long pairs);
  /// Stores the motion params of pair r (zeros at a cut) and whether its frames are one scene.
  void storePair(long r, bool cut, const iVectorR& params);
  /// The frame of the current correction, warped or as it is (status of estNextCorr). With
  /// clearDeferred a colour frame is neither clipped nor blackened: *clearDeferred tells
  /// whether its pixels outside validMask must still go black (clipping is left in any case).
  iImage* produceImage(uint8_t status, bool* clearDeferred = nullptr);
  /// The next frame through estNextCorr and handOver(status), which produces it and hands it
  /// on (true when it did); the pairs of the look-ahead are estimated beside it when due.
  template <class HandOver>
  bool writeNextFrame(HandOver&& handOver);
  /// The block of out that is written: the window when cropping, else all of it; false when
  /// the incoming frame goes beside it (composeOutput builds that frame).
  bool outputBlock(const iImage& out, long& v, long& h, long& rows, long& cols) const;
  /// The block of out inside the requested window's borders; ErrExit when they leave nothing.
  void croppedWindow(const iImage& out, long& v, long& h, long& rows, long& cols) const;
  /// Luminance of frame into lum, reduced to half its columns in field mode (through full).
  void takeLuminance(const iImage& frame, iImageR& lum, iImageR& full) const;
  /// Blackens the pixels of stabilized without a valid source.
  void blackenUncovered();
  /// Fills the pixels of stabilized without a valid source from neighbouring frames; T maps
  /// output positions to positions in the current frame.
  void fillUncovered(const iGlobalTrafo& T);
  /// Reads frame frameNo (the input stands at the current frame + 2 and is put back there)
  /// and fills the pixels still to be filled that it covers under Tn.
  NeighbourRead fillFromNeighbour(long frameNo, const iGlobalTrafo& Tn);
  /// The frame to write for out: out itself, or out cropped and/or beside the incoming frame.
  const iImage& composeOutput(const iImage& out);
};

}  // namespace Korvane

#include "PairPipeline.h"

#include <utility>

#include "PairEstimator.h"
#include "ParallelGroup.h"
#include "iHSVSceCutDet.h"
#include "iImage.h"
#include "iImageR.h"
#include "iIntCube.h"
#include "iVectorR.h"
#include "iXRGB.h"

namespace {

// Low-pass of the field mode's reduction to half the columns (the engine's own).
const iVectorR& FieldReductionMask() {
  static const iVectorR mask("0.25, 0.5, 0.25");
  return mask;
}

}  // namespace

struct PairPipeline::Slot {
  explicit Slot(int quality) : estimator(quality) {}
  PairEstimator estimator;
  ParallelGroup group;  ///< the pair's tasks: its later frame's luminance and its estimation
  long pair = -1;       ///< the pair in flight here; -1: none
  bool estimating = false;
  bool done = false;
  iVectorR params{4, iClear::Yes};
  std::exception_ptr lumFailure;
  std::exception_ptr failure;
};

struct PairPipeline::Lum {
  long frame = -1;  ///< the frame whose luminance this is (or is being taken)
  long owner = -1;  ///< the pair whose group runs the task
  bool done = false;
  iSeqImageBuffer::FrameView view;
  iImageR lum;
  iImageR full;  ///< full columns in field mode
  iIntCube hist;      ///< scene-cut histogram of a packed frame
  long histStep = 0;  ///< its grid step; 0: none
  std::exception_ptr failure;
};

PairPipeline::PairPipeline(int quality, long depth, bool fieldMode, long firstPair, long histSamples)
    : m_depth(depth > 0 ? depth : 1),
      m_fieldMode(fieldMode),
      m_histSamples(histSamples),
      m_first(firstPair),
      m_next(firstPair),
      m_nextLum(firstPair + 1) {
  for (long i = 0; i < m_depth; ++i) m_slots.push_back(std::make_unique<Slot>(quality));
  for (long i = 0; i <= m_depth; ++i) m_lums.push_back(std::make_unique<Lum>());
}

PairPipeline::~PairPipeline() {
  try {
    waitAll();
  } catch (...) {
    // The failures of pairs nobody asked for any more are dropped.
  }
}

void PairPipeline::waitAll() {
  // In pair order: a pair's tasks are all started once the groups of the pairs before it
  // are done.
  for (long r = m_first; r < m_next; ++r) slotOf(r).group.Wait();
}

void PairPipeline::start(const iSeqImageBuffer::FrameView& earlier, const iSeqImageBuffer::FrameView& later) {
  const long r = m_next;
  Slot& slot = slotOf(r);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    slot.pair = r;
    slot.estimating = false;
    slot.done = false;
    slot.lumFailure = nullptr;
    slot.failure = nullptr;
  }
  ++m_next;
  if (m_nextLum == r + 1) startLuminance(r + 1, r, earlier);
  startLuminance(r + 2, r, later);
}

void PairPipeline::startLuminance(long frame, long owner, const iSeqImageBuffer::FrameView& view) {
  Lum& entry = lumOf(frame);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    entry.frame = frame;
    entry.owner = owner;
    entry.done = false;
    entry.view = view;
    entry.failure = nullptr;
    entry.histStep = 0;
  }
  m_nextLum = frame + 1;
  slotOf(owner).group.Start([this, frame] { takeLuminance(frame); });
}

void PairPipeline::takeLuminance(long frame) {
  Lum& entry = lumOf(frame);
  iSeqImageBuffer::FrameView view;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    view = entry.view;
  }
  try {
    iImageR& target = m_fieldMode ? entry.full : entry.lum;
    if (view.image == nullptr) {
      iXRGB::GetYRealOfBGR(view.bgr, view.rows, view.cols, target);
    } else {
      view.image->GetYReal(target);
    }
    if (m_fieldMode) entry.lum.ReduceHorizontalTo(entry.full, FieldReductionMask());
  } catch (...) {
    entry.failure = std::current_exception();
  }
  if (m_histSamples > 0) {
    // The in-order cut decision then only compares histograms; a frame the histogram refuses
    // is left to that decision, which reports it.
    try {
      long nH = 0, nS = 0, nV = 0;
      if (view.image == nullptr) {
        const long step = iHSVSceCutDet::GridStep(view.rows, view.cols, m_histSamples);
        iXRGB::DefaultHistBins(nH, nS, nV);
        iXRGB::SubHistHSVOfBGR(view.bgr, view.rows, view.cols, entry.hist, nH, nS, nV, step);
        entry.histStep = step;
      } else {
        const long step = iHSVSceCutDet::GridStep(view.image->Getnv(), view.image->Getnh(), m_histSamples);
        view.image->GetDefaultHistBins(nH, nS, nV);
        view.image->SubHistHSV(entry.hist, nH, nS, nV, step);
        entry.histStep = step;
      }
    } catch (...) {
      entry.histStep = 0;
    }
  }
  // The pairs this frame completes: the one ending here and the one starting here.
  long ready[2];
  int count = 0;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    entry.done = true;
    entry.view = iSeqImageBuffer::FrameView();
    for (long r = frame - 2; r <= frame - 1; ++r) {
      if (r < 0) continue;
      Slot& slot = slotOf(r);
      if (slot.pair != r || slot.estimating || !lumsReady(r)) continue;
      slot.estimating = true;
      ready[count++] = r;
    }
  }
  // The estimation keeps per-thread scratch across its parallel loops: with several pairs
  // in flight each runs on one thread, as a task that never waits (and so never runs
  // another pair's estimation in the middle of its own).
  for (int i = 0; i < count; ++i) {
    const long r = ready[i];
    slotOf(r).group.Start([this, r] { estimate(r); }, m_depth > 1);
  }
}

bool PairPipeline::lumsReady(long pair) {
  const Lum& a = lumOf(pair + 1);
  const Lum& b = lumOf(pair + 2);
  return a.frame == pair + 1 && a.done && b.frame == pair + 2 && b.done;
}

void PairPipeline::estimate(long pair) {
  Slot& slot = slotOf(pair);
  Lum& earlier = lumOf(pair + 1);
  Lum& later = lumOf(pair + 2);
  std::exception_ptr lumFailure;
  std::exception_ptr failure;
  {
    // The luminance tasks' results, seen through the lock they were marked under.
    const std::lock_guard<std::mutex> lock(m_mutex);
    lumFailure = earlier.failure ? earlier.failure : later.failure;
  }
  if (!lumFailure) {
    try {
      slot.estimator.estimate(pair, earlier.lum, later.lum, nullptr, slot.params);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  const std::lock_guard<std::mutex> lock(m_mutex);
  slot.lumFailure = lumFailure;
  slot.failure = failure;
  slot.done = true;
}

void PairPipeline::finish(iVectorR& params, std::exception_ptr& lumFailure, std::exception_ptr& failure) {
  const long r = m_first;
  Slot& slot = slotOf(r);
  // Every task of this pair started before the groups of the pairs before it ended, and
  // they were waited for when those pairs finished.
  slot.group.Wait();
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    params = slot.params;
    lumFailure = slot.lumFailure;
    failure = slot.failure;
    slot.pair = -1;
  }
  ++m_first;
}

const iIntCube* PairPipeline::histogramOf(long frame, long& step) {
  const Lum& entry = lumOf(frame);
  const std::lock_guard<std::mutex> lock(m_mutex);
  step = entry.histStep;
  if (entry.frame != frame || !entry.done || step <= 0) return nullptr;
  return &entry.hist;
}

void PairPipeline::waitForFrame(long frame) {
  Lum& entry = lumOf(frame);
  long owner = -1;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (entry.frame == frame && !entry.done) owner = entry.owner;
  }
  // The task runs on its pair's group from its start on.
  if (owner >= 0) slotOf(owner).group.Wait();
}

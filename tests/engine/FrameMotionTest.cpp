// The per-frame motion of the sequence stabilizer: every frame once and in order with the
// correction its motion asks for, scene cuts, and frames that are not buffered yet.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Parallel.h"
#include "SeqStabilizerRunner.h"
#include "TestSupport.h"
#include "iGlobalTrafo.h"
#include "iImageUC.h"
#include "iSeqImageBuffer.h"
#include "iSeqStabilizer.h"
#include "iVectorR.h"
#include "iVectorUC.h"
#include "iXRGB.h"

namespace {

using namespace seqtest;
using testsupport::Err;
using testsupport::ThrownText;

// ---------------------------------------------------------------- streaming

struct StreamCase {
  const char* name;
  Format format;
  std::array<unsigned char, 4> lengths;
  long frames;
};

const StreamCase kStreamCases[] = {
    {"packed, pans", Format::Packed, {{4, 4, 0, 0}}, 14},
    {"RGB, pans", Format::Rgb, {{3, 3, 0, 0}}, 9},
    {"packed, all four", Format::Packed, {{5, 5, 5, 5}}, 12},
    {"packed, lengths differ", Format::Packed, {{2, 6, 0, 3}}, 11},
};

TEST(SeqStabilizerFrameStream, EveryFrameOnceInOrderAsItsCorrectionSays) {
  for (const StreamCase& c : kStreamCases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.lengths = c.lengths;
    const auto clip = ShakyClip(c.frames, 3.0, 11);
    const auto frames = MakeFrames(clip, c.format);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(frames.size(), out.size());
    iSeqStabilizer& stab = run.stab();
    ASSERT_EQ(c.frames, stab.getCorrectionCount());
    EXPECT_TRUE(stab.getStoredCorrection(0).isIdentity(1e-6f));
    EXPECT_TRUE(stab.getStoredCorrection(c.frames - 1).isIdentity(1e-6f));
    EXPECT_TRUE(SameColours(*frames.front(), *out.front()));
    EXPECT_TRUE(SameColours(*frames.back(), *out.back()));
    long corrected = 0;
    for (long k = 0; k < c.frames; ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k + 1);
      const iGlobalTrafo& C = stab.getStoredCorrection(k);
      if (!C.isIdentity(1e-3f)) ++corrected;
      EXPECT_TRUE(SameColours(*Corrected(*frames[static_cast<size_t>(k)], C), *out[static_cast<size_t>(k)]));
    }
    // The shake is corrected, not left alone.
    EXPECT_GE(corrected, c.frames / 2);
  }
}

TEST(SeqStabilizerFrameStream, ShortClipsComeOutWhole) {
  // Fewer frames than the look-ahead: they all come out while draining, first and last as they were.
  for (long n = 1; n <= 4; ++n) {
    SCOPED_TRACE(testing::Message() << n << " frames");
    Settings s;
    s.lengths = {{6, 6, 0, 0}};
    const auto frames = MakeFrames(ShakyClip(n, 2.0, 5), Format::Packed);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(frames.size(), out.size());
    for (long k = 0; k < n; ++k) {
      EXPECT_TRUE(SameColours(*Corrected(*frames[static_cast<size_t>(k)], run.stab().getStoredCorrection(k)),
                              *out[static_cast<size_t>(k)]));
    }
    EXPECT_TRUE(SameColours(*frames.front(), *out.front()));
    EXPECT_TRUE(SameColours(*frames.back(), *out.back()));
  }
}

TEST(SeqStabilizerFrameStream, CorrectedPathIsSmootherThanTheShake) {
  Settings s;
  s.lengths = {{6, 6, 0, 0}};
  const long n = 30;
  const auto clip = ShakyClip(n, 3.0, 23);
  const auto frames = MakeFrames(clip, Format::Packed);
  Runner run(s);
  ASSERT_EQ(static_cast<size_t>(n), run.run(frames).size());
  // Where each frame's content ends up: its shake plus its correction's pan.
  double shakeSq = 0.0, correctedSq = 0.0;
  for (long k = 1; k < n; ++k) {
    const iGlobalTrafo& C0 = run.stab().getStoredCorrection(k - 1);
    const iGlobalTrafo& C1 = run.stab().getStoredCorrection(k);
    for (int axis = 0; axis < 2; ++axis) {
      const double s0 = axis == 0 ? clip[static_cast<size_t>(k - 1)].tv : clip[static_cast<size_t>(k - 1)].th;
      const double s1 = axis == 0 ? clip[static_cast<size_t>(k)].tv : clip[static_cast<size_t>(k)].th;
      shakeSq += (s1 - s0) * (s1 - s0);
      const double p0 = s0 + PanOf(C0, axis);
      const double p1 = s1 + PanOf(C1, axis);
      correctedSq += (p1 - p0) * (p1 - p0);
    }
  }
  const double shake = std::sqrt(shakeSq / (n - 1));
  const double corrected = std::sqrt(correctedSq / (n - 1));
  EXPECT_LT(corrected, 0.25 * shake) << "frame-to-frame motion " << corrected << " vs shake " << shake;
}

TEST(SeqStabilizerFrameStream, MoreThanOneHundredFramesGrowTheTables) {
  Settings s;
  s.lengths = {{3, 3, 0, 0}};
  const long n = 125;
  const auto frames = MakeFrames(ShakyClip(n, 2.0, 3), Format::Packed, 48, 64);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(static_cast<size_t>(n), out.size());
  EXPECT_EQ(n - 1, run.stab().getPairCount());
  EXPECT_EQ(n, run.stab().getCorrectionCount());
  for (long k : {0L, 1L, 98L, 99L, 100L, 101L, 123L, 124L}) {
    SCOPED_TRACE(testing::Message() << "frame " << k + 1);
    EXPECT_TRUE(SameColours(*Corrected(*frames[static_cast<size_t>(k)], run.stab().getStoredCorrection(k)),
                            *out[static_cast<size_t>(k)]));
  }
}

// ---------------------------------------------------------------- scene cuts

TEST(SeqStabilizerFrameCut, CutRestartsTheCorrection) {
  Settings s;
  s.lengths = {{4, 4, 4, 4}};
  const long n = 16;
  const long cutAt = 8;
  const auto clip = ShakyClip(n, 3.0, 7, cutAt);
  const auto frames = MakeFrames(clip, Format::Packed);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(static_cast<size_t>(n), out.size());
  iSeqStabilizer& stab = run.stab();
  for (long r = 0; r < n - 1; ++r)
    EXPECT_EQ(r == cutAt - 2 ? 0 : 1, stab.getPairContinuous(r)) << "pair " << r;
  // The first frame after the cut keeps the identity and comes out as it came in.
  EXPECT_TRUE(stab.getStoredCorrection(cutAt - 1).isIdentity(1e-6f));
  EXPECT_TRUE(SameColours(*frames[static_cast<size_t>(cutAt - 1)], *out[static_cast<size_t>(cutAt - 1)]));
  // The last frame before the cut has no motion after it to average with: identity too.
  EXPECT_TRUE(stab.getStoredCorrection(cutAt - 2).isIdentity(1e-5f));
  // The frames around them are corrected.
  EXPECT_FALSE(stab.getStoredCorrection(cutAt - 3).isIdentity(1e-3f));
  EXPECT_FALSE(stab.getStoredCorrection(cutAt).isIdentity(1e-3f));
  for (long k = 0; k < n; ++k) {
    EXPECT_TRUE(SameColours(*Corrected(*frames[static_cast<size_t>(k)], stab.getStoredCorrection(k)),
                            *out[static_cast<size_t>(k)]))
        << "frame " << k + 1;
  }
}

// With the pairs on tasks the cut is decided from the buffered frames where they lie, packed
// bytes or images, and the histograms the pairs' tasks took of them: the same decisions and
// frames as the pairs estimated in order, on one thread and on three.
TEST(SeqStabilizerFrameCut, PairsOnTasksDecideTheCutFromTheBufferedFrames) {
  const long n = 16;
  const long cutAt = 8;
  const auto clip = ShakyClip(n, 3.0, 7, cutAt);
  for (const Format format : {Format::Packed, Format::Rgb}) {
    const auto frames = MakeFrames(clip, format);
    Settings s;
    s.lengths = {{4, 4, 4, 4}};
    Runner inOrder(s);
    const auto expected = inOrder.run(frames);
    ASSERT_EQ(static_cast<size_t>(n), expected.size());
    for (const int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message()
                   << (format == Format::Packed ? "packed" : "RGB") << ", " << threads << " threads");
      s.pairsOnTasks = true;
      ParallelArena arena(threads);
      std::vector<std::unique_ptr<iImage>> out;
      arena.Run([&] {
        Runner onTasks(s);
        out = onTasks.run(frames);
        for (long r = 0; r < n - 1; ++r)
          EXPECT_EQ(r == cutAt - 2 ? 0 : 1, onTasks.stab().getPairContinuous(r)) << "pair " << r;
      });
      ASSERT_EQ(expected.size(), out.size());
      for (size_t k = 0; k < out.size(); ++k)
        EXPECT_TRUE(SameColours(*expected[k], *out[k])) << "frame " << k + 1;
    }
  }
}

// ---------------------------------------------------------------- frames not buffered yet

/// Outputs of a run whose input holds every frame and the end mark from the start.
std::vector<std::unique_ptr<iImage>> ReferenceRun(const Settings& s,
                                                  const std::vector<std::unique_ptr<iImage>>& frames) {
  Settings big = s;
  big.capacity = static_cast<long>(frames.size());
  Runner run(big);
  for (const auto& f : frames) run.put(*f);
  run.input().setLastImageFlag();
  std::vector<std::unique_ptr<iImage>> out;
  while (auto o = run.get()) out.push_back(std::move(o));
  return out;
}

TEST(SeqStabilizerFrameNotBuffered, FrameWaitsAndNothingIsConsumed) {
  // The engine asked early, against the facade's discipline: every frame that needs a frame
  // not buffered yet gets status 0 and comes out unchanged once that frame is there.
  Settings s;
  s.lengths = {{3, 3, 3, 3}};
  const long n = 10;
  const auto frames = MakeFrames(ShakyClip(n, 3.0, 43), Format::Packed);
  const auto reference = ReferenceRun(s, frames);
  ASSERT_EQ(static_cast<size_t>(n), reference.size());

  iSeqImageBuffer in(n, 'r', 0);
  iSeqImageBuffer out(n + 1, 'w', 0);
  iSeqStabilizer stab(Lengths(s), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  stab.connectToInput(&in);
  stab.connectToOutput(&out);

  long put = 0;
  long written = 0;
  std::vector<long> waits;
  while (written < n) {
    long tries = 0;
    bool wrote = false;
    // Ask twice before each new frame: the second ask must change nothing either.
    for (; tries < 2 && !wrote; ++tries) wrote = stab.writeNextImage();
    if (wrote) {
      ++written;
      waits.push_back(put);
      continue;
    }
    ASSERT_LT(put, n) << "no frame came out although every frame is in";
    in.putImageToBuffer(*frames[static_cast<size_t>(put)], 0, put + 1);
    ++put;
    if (put == n) in.setLastImageFlag();
  }
  EXPECT_FALSE(stab.writeNextImage());
  // Frame 1 needs frame 2; frame k > 1 needs frame k + L + 1 (or the end).
  EXPECT_EQ(2, waits[0]);
  for (long k = 2; k <= n; ++k)
    EXPECT_EQ(std::min(k + 4, n), waits[static_cast<size_t>(k - 1)]) << "frame " << k;
  for (long k = 1; k <= n; ++k) {
    iImage* img = nullptr;
    unsigned char flag = 0;
    ASSERT_TRUE(out.getImage(img, flag, k));
    EXPECT_TRUE(SameColours(*reference[static_cast<size_t>(k - 1)], *img)) << "frame " << k;
  }
}

TEST(SeqStabilizerFrameNotBuffered, StatusesOfAShortClip) {
  // Three frames with L = 3: first, corrected, last, then nothing.
  Settings s;
  s.lengths = {{3, 3, 0, 0}};
  const auto frames = MakeFrames(ShakyClip(3, 2.0, 47), Format::Packed);
  iSeqImageBuffer in(3, 'r', 0);
  iSeqImageBuffer out(3, 'w', 0);
  for (long k = 0; k < 3; ++k) in.putImageToBuffer(*frames[static_cast<size_t>(k)], 0, k + 1);
  in.setLastImageFlag();
  iSeqStabilizer stab(Lengths(s), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  stab.connectToInput(&in);
  stab.connectToOutput(&out);
  std::vector<int> statuses;
  for (int i = 0; i < 5; ++i) {
    iImage* img = nullptr;
    statuses.push_back(stab.getNextImage(img));
    EXPECT_EQ(statuses.back() == 0, img == nullptr);
  }
  EXPECT_EQ((std::vector<int>{2, 1, 2, 0, 0}), statuses);
  EXPECT_EQ(2, stab.getPairCount());
  EXPECT_EQ(3, stab.getCorrectionCount());
}

// ---------------------------------------------------------------- how frames are read

// An input that is not the in-memory buffer: it reads as a reader of files would, every
// taken image refilled in one object, so the engine must copy what it keeps.
class RefillingSequence : public iSequence {
public:
  explicit RefillingSequence(iSeqImageBuffer& inner) : iSequence('r', 0), m_inner(inner) {}
  ~RefillingSequence() override {
    if (isOpen()) close();
  }
  bool readImage(iYUV420& target) override { return m_inner.readImage(target); }
  bool readImage(iImage*& img) override { return m_inner.readImage(img); }
  iImage* takeImage() override {
    iImage* held = m_held.get();
    if (!m_inner.readImage(held)) return nullptr;
    if (held != m_held.get()) m_held.reset(held);
    return held;
  }
  void skipImage() override { m_inner.skipImage(); }
  void skipImages(long n) override { m_inner.skipImages(n); }
  bool writeImage(const iImage& img) override { return m_inner.writeImage(img); }
  long open() override {
    iSequence::open();
    if (!m_inner.isOpen()) m_inner.open();
    return 0;
  }
  void close() override {
    iSequence::close();
    if (m_inner.isOpen()) m_inner.close();
  }

private:
  iSeqImageBuffer& m_inner;
  std::unique_ptr<iImage> m_held;
};

TEST(SeqStabilizerFrameReading, BorrowedAndCopiedFramesGiveTheSameResults) {
  // Frames are borrowed from the buffer and the luminance of a pair's later frame serves the
  // next pair: the motion must be that of every pair estimated afresh, and reading copies
  // from another kind of input must give the same motion, corrections and frames, across a
  // scene cut and while filling from neighbours.
  struct Case {
    const char* name;
    long fill;
  };
  for (const Case& c : {Case{"cropping", 0}, Case{"filling", 1}}) {
    SCOPED_TRACE(c.name);
    const long n = 16;
    const auto frames = MakeFrames(ShakyClip(n, 3.0, 7, 8), Format::Packed);
    struct Result {
      std::vector<std::unique_ptr<iImage>> frames;
      std::vector<RealDat> motion;
      std::vector<RealDat> corrections;
    };
    const auto run = [&](bool borrowed) {
      iSeqImageBuffer in(n, 'r', 0);
      for (long k = 0; k < n; ++k) in.putImageToBuffer(*frames[static_cast<size_t>(k)], 0, k + 1);
      in.setLastImageFlag();
      RefillingSequence refilling(in);
      iSeqImageBuffer out(n + 1, 'w', 0);
      Settings s;
      s.lengths = {{4, 4, 4, 4}};
      iSeqStabilizer stab(Lengths(s), 0, 0, c.fill, 0, 0, 0, 0, 0, 0, 3);
      stab.connectToInput(borrowed ? static_cast<iSequence*>(&in) : &refilling);
      stab.connectToOutput(&out);
      Result r;
      while (stab.writeNextImage()) {
        iImage* img = nullptr;
        unsigned char flag = 0;
        const long number = out.getCurrentImageNumber() - 1;
        EXPECT_TRUE(out.getImage(img, flag, number));
        r.frames.emplace_back(img->Clone());
      }
      for (long p = 0; p < stab.getPairCount(); ++p)
        for (long i = 0; i < 4; ++i) r.motion.push_back(stab.getPairMotion(p, i));
      for (long k = 0; k < stab.getCorrectionCount(); ++k)
        for (long v = 0; v < 3; ++v)
          for (long h = 0; h < 3; ++h) r.corrections.push_back(stab.getStoredCorrection(k).GetElement(v, h));
      return r;
    };
    const Result borrowed = run(true);
    const Result copied = run(false);
    // Every pair estimated from both frames' luminance afresh, as one stream of pairs.
    std::vector<RealDat> fresh;
    {
      Settings s;
      s.lengths = {{4, 4, 4, 4}};
      iSeqStabilizer reference(Lengths(s), 0, 0, c.fill, 0, 0, 0, 0, 0, 0, 3);
      iVectorR params(4, iClear::Yes);
      for (long k = 0; k + 1 < n; ++k) {
        iImageR lumA, lumB;
        frames[static_cast<size_t>(k)]->GetYReal(lumA);
        frames[static_cast<size_t>(k + 1)]->GetYReal(lumB);
        reference.estimatePairMotion(frames[static_cast<size_t>(k)].get(),
                                     frames[static_cast<size_t>(k + 1)].get(), lumA, lumB, params);
        for (long i = 0; i < 4; ++i) fresh.push_back(params.GetElement(i));
      }
    }
    EXPECT_EQ(fresh, borrowed.motion);
    ASSERT_EQ(static_cast<size_t>(n), borrowed.frames.size());
    ASSERT_EQ(borrowed.frames.size(), copied.frames.size());
    EXPECT_EQ(borrowed.motion, copied.motion);
    EXPECT_EQ(borrowed.corrections, copied.corrections);
    for (size_t k = 0; k < borrowed.frames.size(); ++k)
      EXPECT_TRUE(SameColours(*borrowed.frames[k], *copied.frames[k])) << "frame " << k + 1;
  }
}

}  // namespace

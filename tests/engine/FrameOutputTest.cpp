#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FrameOutput.h"
#include "SeqStabilizerRunner.h"
#include "TestSupport.h"
#include "iException.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRGB.h"
#include "iSeqImageBuffer.h"
#include "iSeqStabilizer.h"
#include "iUcharField.h"
#include "iVectorUC.h"
#include "iXRGB.h"

namespace {

using testsupport::ThrownText;

// Every sample distinct, so that a block from the wrong place shows.
void Fill(iImageR& p, long nv, long nh, float base) {
  p.Resize(nv, nh);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) p.Rows()[v][h] = base + static_cast<float>(v * 1000 + h);
}

std::unique_ptr<iImage> Make(int kind, long nv, long nh, float base) {
  if (kind == 0) {
    auto r = std::make_unique<iImageR>();
    Fill(*r, nv, nh, base);
    return r;
  }
  iImageR R, G, B;
  Fill(R, nv, nh, base);
  Fill(G, nv, nh, base + 7);
  Fill(B, nv, nh, base + 13);
  iRGB rgb;
  rgb.SetRGB(R, G, B);
  if (kind == 1) return std::make_unique<iRGB>(rgb);
  auto x = std::make_unique<iXRGB>(nv, nh, iClear::Yes);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      x->Rows()[v][h] =
          XRGBPixel{static_cast<uint16_t>((v * 31 + h) & 0xFFFF), static_cast<uint16_t>(v + 3 * h),
                    static_cast<uint16_t>(base + h), static_cast<uint16_t>(v)};
  return x;
}

bool SameImage(const iImage& a, const iImage& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) return false;
  iUcharField eq(a.Getnv(), a.Getnh(), iClear::No);
  // Samples are whole numbers: agreeing within 0.01 is equality.
  return a.isEqual(&b, eq, 0.01f) == a.Getnv() * a.Getnh();
}

struct BlockCase {
  long srcV, srcH;    // source size
  long fromV, fromH;  // block origin in the source
  long rows, cols;    // block size
  long dstV, dstH;    // target size
  long toV, toH;      // block origin in the target
};

const BlockCase kBlocks[] = {
    {1, 1, 0, 0, 1, 1, 1, 1, 0, 0},         // a single pixel
    {5, 7, 0, 0, 5, 7, 5, 7, 0, 0},         // whole image
    {9, 13, 2, 3, 4, 5, 4, 5, 0, 0},        // a crop
    {9, 13, 4, 8, 5, 5, 7, 26, 1, 20},      // reaching the source's corner, into the right half
    {31, 17, 0, 16, 31, 1, 31, 34, 0, 33},  // last column into the last column
};

TEST(FrameOutputBlock, DirectCopyEqualsTheGenericOne) {
  const char* kinds[] = {"iImageR", "iRGB", "iXRGB"};
  for (int kind = 0; kind < 3; ++kind) {
    for (const BlockCase& b : kBlocks) {
      SCOPED_TRACE(testing::Message() << kinds[kind] << ", block " << b.rows << "x" << b.cols << " from ("
                                      << b.fromV << "," << b.fromH << ") of " << b.srcV << "x" << b.srcH);
      const auto src = Make(kind, b.srcV, b.srcH, 10.0f);
      const auto direct = Make(kind, b.dstV, b.dstH, 500.0f);
      const auto generic = Make(kind, b.dstV, b.dstH, 500.0f);
      CopyImageBlock(*src, b.fromV, b.fromH, b.rows, b.cols, *direct, b.toV, b.toH);
      CopyImageBlockGeneric(*src, b.fromV, b.fromH, b.rows, b.cols, *generic, b.toV, b.toH);
      EXPECT_TRUE(SameImage(*direct, *generic));
      // The block moved, the rest stayed.
      const auto block = Make(kind, b.rows, b.cols, 0.0f);
      CopyImageBlockGeneric(*src, b.fromV, b.fromH, b.rows, b.cols, *block, 0, 0);
      const auto before = Make(kind, b.dstV, b.dstH, 500.0f);
      EXPECT_FALSE(SameImage(*before, *direct));
      before->PutBlock(block.get(), b.toV, b.toH);
      EXPECT_TRUE(SameImage(*before, *direct));
    }
  }
}

TEST(FrameOutputBlock, BlocksThatDoNotFitAndMixedClassesFail) {
  const auto src = Make(2, 6, 8, 0.0f);
  const auto dst = Make(2, 4, 4, 0.0f);
  const auto other = Make(1, 4, 4, 0.0f);
  const std::string misfit =
      "iException: ErrExit\nCopyImageBlock   block 2x5 from (0,0) of 6x8 to (0,0) of 4x4 does not fit";
  EXPECT_EQ(misfit, ThrownText([&] { CopyImageBlock(*src, 0, 0, 2, 5, *dst, 0, 0); }));
  EXPECT_EQ(misfit, ThrownText([&] { CopyImageBlockGeneric(*src, 0, 0, 2, 5, *dst, 0, 0); }));
  EXPECT_EQ("iException: ErrExit\nCopyImageBlock   block 1x1 from (6,0) of 6x8 to (0,0) of 4x4 does not fit",
            ThrownText([&] { CopyImageBlock(*src, 6, 0, 1, 1, *dst, 0, 0); }));
  EXPECT_EQ("iException: ErrExit\nCopyImageBlock   block 0x3 from (0,0) of 6x8 to (0,0) of 4x4 does not fit",
            ThrownText([&] { CopyImageBlock(*src, 0, 0, 0, 3, *dst, 0, 0); }));
  EXPECT_EQ("iException: ErrExit\nCopyImageBlock   block 2x2 from (0,0) of 6x8 to (-1,0) of 4x4 does not fit",
            ThrownText([&] { CopyImageBlock(*src, 0, 0, 2, 2, *dst, -1, 0); }));
  EXPECT_EQ("iException: ErrExit\nCopyImageBlock   source and target must be images of one class",
            ThrownText([&] { CopyImageBlock(*src, 0, 0, 2, 2, *other, 0, 0); }));
}

TEST(FrameOutputBlock, EnsureImageLikeKeepsAnImageOfTheSameClass) {
  std::unique_ptr<iImage> held;
  const auto x = Make(2, 3, 4, 0.0f);
  EnsureImageLike(held, *x);
  ASSERT_NE(nullptr, iImageAs<iXRGB>(held.get()));
  EXPECT_EQ(0, held->Getnv());
  held->Resize(3, 4);
  const iImage* kept = held.get();
  EnsureImageLike(held, *x);
  EXPECT_EQ(kept, held.get());
  EXPECT_EQ(3, held->Getnv());
  // Another class replaces it.
  const auto rgb = Make(1, 3, 4, 0.0f);
  EnsureImageLike(held, *rgb);
  EXPECT_NE(nullptr, iImageAs<iRGB>(held.get()));
  EXPECT_EQ(nullptr, iImageAs<iXRGB>(held.get()));
}

// ---------------------------------------------------------------- the sequence stabilizer's frame output

using namespace seqtest;
using testsupport::Err;

// ---------------------------------------------------------------- crop, side by side, zoom-up

TEST(SeqStabilizerFrameCrop, CroppedFramesAreTheWindowOfTheFullOnes) {
  const auto frames = MakeFrames(ShakyClip(10, 3.0, 19), Format::Packed);
  Settings full;
  full.setWindow = true;
  full.window = FrameWindow(8, 6, 4, 2);
  Settings cropped = full;
  cropped.crop = 1;
  Settings beside = cropped;
  beside.sideBySide = 1;
  Settings besideFull = full;
  besideFull.sideBySide = 1;

  Runner runFull(full), runCropped(cropped), runBeside(beside), runBesideFull(besideFull);
  const auto outFull = runFull.run(frames);
  const auto outCropped = runCropped.run(frames);
  const auto outBeside = runBeside.run(frames);
  const auto outBesideFull = runBesideFull.run(frames);
  ASSERT_EQ(frames.size(), outFull.size());
  ASSERT_EQ(frames.size(), outCropped.size());
  ASSERT_EQ(frames.size(), outBeside.size());
  ASSERT_EQ(frames.size(), outBesideFull.size());
  const long rows = kRows - 4 - 2;
  const long cols = kCols - 8 - 6;
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k + 1);
    EXPECT_EQ(rows, outCropped[k]->Getnv());
    EXPECT_EQ(cols, outCropped[k]->Getnh());
    EXPECT_TRUE(SameColours(*Block(*outFull[k], 4, 8, rows, cols), *outCropped[k]));
    // The incoming window on the left, the stabilized one on the right.
    EXPECT_EQ(rows, outBeside[k]->Getnv());
    EXPECT_EQ(2 * cols, outBeside[k]->Getnh());
    EXPECT_TRUE(SameColours(*Block(*frames[k], 4, 8, rows, cols), *Block(*outBeside[k], 0, 0, rows, cols)));
    EXPECT_TRUE(SameColours(*outCropped[k], *Block(*outBeside[k], 0, cols, rows, cols)));
    // Without cropping: the whole incoming and stabilized frames side by side.
    EXPECT_EQ(kRows, outBesideFull[k]->Getnv());
    EXPECT_EQ(2 * kCols, outBesideFull[k]->Getnh());
    EXPECT_TRUE(SameColours(*frames[k], *Block(*outBesideFull[k], 0, 0, kRows, kCols)));
    EXPECT_TRUE(SameColours(*outFull[k], *Block(*outBesideFull[k], 0, kCols, kRows, kCols)));
  }
}

TEST(SeqStabilizerFrameCrop, FlagsOtherThanZeroAndOneAreKeptAsGiven) {
  // Each step asks for the value it means: cropping and the side-by-side view for 1 (with the
  // other 0 or 1), blackening for fill 0 and zoom-up 0. A 2 is neither 0 nor 1.
  struct Case {
    const char* name;
    long crop, sideBySide, fill, zoomUp;
    bool blackened;
  };
  const Case cases[] = {
      {"crop 2 beside 1: the frame alone", 2, 1, 0, 0, true},
      {"crop 1 beside 2: the frame alone, not cropped", 1, 2, 0, 0, true},
      {"fill 2: neither filled nor blackened", 0, 0, 2, 0, false},
      {"zoom-up 2: neither zoomed nor blackened", 0, 0, 0, 2, false},
  };
  const auto frames = MakeFrames(ShakyClip(8, 3.0, 29), Format::Packed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.crop = c.crop;
    s.sideBySide = c.sideBySide;
    s.fill = c.fill;
    s.zoomUp = c.zoomUp;
    s.setWindow = true;
    s.window = FrameWindow(8, 6, 4, 2);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(frames.size(), out.size());
    long uncovered = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k + 1);
      const iGlobalTrafo& C = run.stab().getStoredCorrection(static_cast<long>(k));
      iImageUC valid;
      const auto expected = Corrected(*frames[k], C, false, &valid, c.blackened);
      if (k > 0 && k + 1 < frames.size() && !valid.isFull()) ++uncovered;
      EXPECT_TRUE(SameColours(*expected, *out[k]));
    }
    EXPECT_GT(uncovered, 0);  // the clip must uncover pixels for the blackening to show
  }
}

TEST(SeqStabilizerFrameCrop, WindowLeavingNothingFailsClearly) {
  Settings s;
  s.crop = 1;
  s.setWindow = true;
  // Fine for the 200 columns it was given for, too wide for the frames.
  s.window = FrameWindow(70, 60, 0, 0, kRows, 200);
  const auto frames = MakeFrames(ShakyClip(3, 1.0, 2), Format::Packed);
  Runner run(s);
  EXPECT_EQ(Err("iSeqStabilizer::writeNextImage",
                "window borders (up 0, down 0, left 70, right 60) leave nothing of a 96x128 frame"),
            ThrownText([&] { run.run(frames); }));
}

TEST(SeqStabilizerFrameZoom, EveryFrameIsZoomedToTheWindow) {
  Settings s;
  s.zoomUp = 1;
  s.setWindow = true;
  s.window = FrameWindow(12, 12, 9, 9);
  const auto frames = MakeFrames(ShakyClip(8, 2.0, 29), Format::Packed);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(frames.size(), out.size());
  iGlobalTrafo Z(iTrafoType::kAffine);
  run.stab().getZoomingUpTrafo(Z);
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k + 1);
    EXPECT_EQ(kRows, out[k]->Getnv());
    EXPECT_EQ(kCols, out[k]->Getnh());
    iGlobalTrafo T(run.stab().getStoredCorrection(static_cast<long>(k)));
    T.MultLeft(Z);
    EXPECT_TRUE(SameColours(*Corrected(*frames[k], T), *out[k]));
  }
  // The first and the last frame are zoomed too.
  EXPECT_FALSE(SameColours(*frames.front(), *out.front()));
  EXPECT_FALSE(SameColours(*frames.back(), *out.back()));
}

// ---------------------------------------------------------------- field mode

TEST(SeqStabilizerFrameFields, HalfColumnsInsideFullColumnsOutside) {
  // An odd width too: the blackening works on the stabilized frame's own size.
  for (long nh : {kCols, kCols - 1}) {
    SCOPED_TRACE(testing::Message() << nh << " columns");
    Settings s;
    s.fields = 1;
    s.lengths = {{4, 4, 0, 0}};
    const long n = 9;
    const auto frames = MakeFrames(ShakyClip(n, 2.0, 31), Format::Packed, kRows, nh);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(static_cast<size_t>(n), out.size());
    EXPECT_EQ(nh / 2, run.stab().getFrameCols());
    EXPECT_EQ(kRows, run.stab().getFrameRows());
    long corrected = 0;
    for (long k = 0; k < n; ++k) {
      const iGlobalTrafo& C = run.stab().getStoredCorrection(k);
      if (!C.isIdentity(1e-3f)) ++corrected;
      EXPECT_EQ(nh, out[static_cast<size_t>(k)]->Getnh());
      EXPECT_TRUE(
          SameColours(*Corrected(*frames[static_cast<size_t>(k)], C, true), *out[static_cast<size_t>(k)]))
          << "frame " << k + 1;
    }
    EXPECT_GE(corrected, n / 2);
    EXPECT_TRUE(SameColours(*frames.front(), *out.front()));
    EXPECT_TRUE(SameColours(*frames.back(), *out.back()));
  }
}

// ---------------------------------------------------------------- filling

struct FillCase {
  unsigned char longest;
  long expectedCapacity;
};

// The input holds max(2m, m + 3) frames: with 2m alone, m = 1 would lose every frame and
// m = 2 would fail at frame 2, since frame n + m + 1 is read while frame n - 1 is held.
const FillCase kFillCases[] = {{1, 4}, {2, 5}, {3, 6}, {5, 10}};

TEST(SeqStabilizerFrameFill, EveryFrameComesOutFilledWithTheBufferSize) {
  for (const FillCase& c : kFillCases) {
    SCOPED_TRACE(testing::Message() << "longest length " << static_cast<int>(c.longest));
    Settings s;
    s.fill = 1;
    s.lengths = {{c.longest, c.longest, 0, 0}};
    ASSERT_EQ(c.expectedCapacity, Capacity(s));
    const long n = 12;
    const auto frames = MakeFrames(ShakyClip(n, 3.0, 37), Format::Packed);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(static_cast<size_t>(n), out.size());
    ASSERT_EQ(c.expectedCapacity, run.input().getCapacity());

    // The neighbour reads leave the main reads alone: the corrections are those of a run without
    // filling.
    Settings plain = s;
    plain.fill = 0;
    Runner runPlain(plain);
    ASSERT_EQ(static_cast<size_t>(n), runPlain.run(frames).size());

    EXPECT_TRUE(SameColours(*frames.front(), *out.front()));
    EXPECT_TRUE(SameColours(*frames.back(), *out.back()));
    for (long k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k + 1);
      const iGlobalTrafo& C = run.stab().getStoredCorrection(k);
      const iGlobalTrafo& Cplain = runPlain.stab().getStoredCorrection(k);
      for (long v = 0; v < 3; ++v)
        for (long h = 0; h < 3; ++h) EXPECT_EQ(Cplain.GetElement(v, h), C.GetElement(v, h));
      // Pixels with a source in the frame itself are its warp; the others are filled, not black.
      iImageUC valid;
      const auto expected = Corrected(*frames[static_cast<size_t>(k)], C, false, &valid);
      const iImage& got = *out[static_cast<size_t>(k)];
      long blackLeft = 0, wrong = 0;
      for (long v = 0; v < kRows; ++v) {
        for (long h = 0; h < kCols; ++h) {
          if (valid.Rows()[v][h] != 0) {
            for (int c2 = 0; c2 < 3; ++c2) wrong += Sample(got, v, h, c2) != Sample(*expected, v, h, c2);
          } else if (Sample(got, v, h, 0) == 0 && Sample(got, v, h, 1) == 0 && Sample(got, v, h, 2) == 0) {
            ++blackLeft;
          }
        }
      }
      EXPECT_EQ(0, wrong);
      EXPECT_EQ(0, blackLeft);
    }
  }
}

TEST(SeqStabilizerFrameFill, NextFrameFillsBeforeThePreviousOne) {
  // A still camera with one jolt at frame 6: its correction undoes the jolt and uncovers a
  // strip that frames 5 and 7 both cover; frame 7 comes first. Each frame's blue is tinted by
  // its number, which the filled pixels carry along.
  Settings s;
  s.fill = 1;
  s.lengths = {{4, 4, 0, 0}};
  std::vector<FrameSpec> clip(12);
  for (size_t k = 0; k < clip.size(); ++k) clip[k].tint = static_cast<int>(k + 1);
  clip[5].tv = 4.0;
  clip[5].th = 3.0;
  const auto frames = MakeFrames(clip, Format::Packed);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(clip.size(), out.size());
  const iGlobalTrafo& C = run.stab().getStoredCorrection(5);
  EXPECT_NEAR(-4.0, PanOf(C, 0), 0.5);
  EXPECT_NEAR(-3.0, PanOf(C, 1), 0.5);
  iImageUC valid;
  Corrected(*frames[5], C, false, &valid);
  long fromNext = 0, fromOther = 0;
  for (long v = 0; v < kRows; ++v) {
    for (long h = 0; h < kCols; ++h) {
      if (valid.Rows()[v][h] != 0) continue;
      // Blue less its share of the texture (red) is the tint.
      const double tint = (Sample(*out[5], v, h, 0) - 0.4 * Sample(*out[5], v, h, 2) - 40.0) / kTintStep;
      const long tag = std::lround(tint);
      (tag == 7 ? fromNext : fromOther)++;
    }
  }
  EXPECT_GT(fromNext, 3 * kCols);
  EXPECT_EQ(0, fromOther);
}

TEST(SeqStabilizerFrameFill, WhatNoNeighbourCoversIsDilated) {
  // Frame 2 between frame 1 at (0, 4) and frame 3 at (4, 0) is moved to (2, 2): its last rows
  // and columns are uncovered; frame 1 covers those rows, frame 3 those columns, and the
  // bottom-right corner is covered by neither (with L = 2 they are the only neighbours).
  Settings s;
  s.fill = 1;
  s.lengths = {{2, 2, 0, 0}};
  std::vector<FrameSpec> clip(6);
  clip[0].th = 4.0;
  clip[1].tv = 6.0;
  clip[1].th = 6.0;
  for (size_t k = 2; k < clip.size(); ++k) clip[k].tv = 4.0;
  const auto frames = MakeFrames(clip, Format::Packed);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(clip.size(), out.size());
  const iGlobalTrafo& C = run.stab().getStoredCorrection(1);
  EXPECT_NEAR(-4.0, PanOf(C, 0), 0.5);
  EXPECT_NEAR(-4.0, PanOf(C, 1), 0.5);
  // Unfilled, the corner would keep the warp's edge values.
  iGlobalTrafo T(C);
  T.Invert();
  iXRGB raw;
  iImageUC valid;
  raw.MoveBackGlobalBorderCubic(valid, frames[1].get(), T, 0, 0, 0, 0);
  long changed = 0;
  for (long v = kRows - 2; v < kRows; ++v) {
    for (long h = kCols - 2; h < kCols; ++h) {
      EXPECT_EQ(0, valid.Rows()[v][h]);
      for (int c = 0; c < 3; ++c) changed += Sample(raw, v, h, c) != Sample(*out[1], v, h, c);
    }
  }
  EXPECT_GT(changed, 0);
}

TEST(SeqStabilizerFrameFill, FieldsCannotBeFilled) {
  Settings s;
  s.fill = 1;
  s.fields = 1;
  const auto frames = MakeFrames(ShakyClip(8, 2.0, 41), Format::Packed);
  Runner run(s);
  EXPECT_EQ(Err("iSeqStabilizer::getNextImage", "filling for fields not implemented yet"),
            ThrownText([&] { run.run(frames); }));
}

// ---------------------------------------------------------------- errors

TEST(SeqStabilizerFrameErrors, MissingConnectionsAndState) {
  iSeqImageBuffer in(2, 'r', 0);
  iSeqImageBuffer out(1, 'w', 0);
  iVectorUC lengths(4, static_cast<unsigned char>(3));
  iSeqStabilizer stab(lengths, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(Err("iSeqStabilizer::writeNextImage", "Connection to input and/or output not established"),
            ThrownText([&] { stab.writeNextImage(); }));
  EXPECT_EQ(Err("iSeqStabilizer::estNextCorr", "Connection to input sequence not established"),
            ThrownText([&] { stab.estNextCorr(); }));
  iGlobalTrafo T;
  EXPECT_EQ(Err("iSeqStabilizer::applyCorrection", "inconsistency with pIstabilized"),
            ThrownText([&] { stab.applyCorrection(T); }));

  // Input only: the output is still missing.
  stab.connectToInput(&in);
  EXPECT_EQ(Err("iSeqStabilizer::writeNextImage", "Connection to input and/or output not established"),
            ThrownText([&] { stab.writeNextImage(); }));
  // An empty input whose end is marked: no frame, no failure.
  in.setLastImageFlag();
  stab.connectToOutput(&out);
  EXPECT_FALSE(stab.writeNextImage());
  EXPECT_FALSE(stab.writeNextImage());
}

}  // namespace

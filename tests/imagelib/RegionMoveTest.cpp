// Region moving and reconstruction merging, for the real image and the YUV 4:2:0 image:
// forward moves of a segment with coverage and depth, the refusals that leave everything as
// it was, and the merges by shapes and a blend field.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RegionMove.h"
#include "TestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"

namespace {

using testsupport::ByteField;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::kNoThrow;
using testsupport::Ramp;
using testsupport::RealImage;
using testsupport::SameBits;
using testsupport::SameBytes;
using testsupport::Samples;
using testsupport::ThrownText;

// Exact refusal text reported from MoveLight when the shape has no set pixel; both image types
// share it, and the trailing newline is part of what Err compares.
const std::string kHolon = "Holon without pels (a king without land) is not allowed\n";

// ---- The real image ----

TEST(RegionMove, StillSegmentComesBackWhole) {
  // A still segment has every shape pixel set, zero displacement in both directions, depth 3 and
  // threshold 0.5, so the moved image must match the original bit for bit, the returned field must
  // be 1 everywhere and the shape must stay all ones.
  const iImageR original = testsupport::LcgImage(5, 6, 1);
  iImageR img(original);
  iImageUC S(5, 6, static_cast<unsigned char>(1));
  const iImageR zero(5, 6, iClear::Yes);
  const iImageR Z(5, 6, RealDat(3));
  // The member form rewrites img and S in place and returns the field A; the two numbers after Z
  // are the target rows and columns.
  const iImageR A = img.MoveRegion(S, zero, zero, Z, 5, 6, 0.5f);
  // Every target pixel is written once, by its own grid corner.
  EXPECT_TRUE(SameBits(img, original));
  EXPECT_TRUE(A.isEqual(1.0f, 1e-5f));
  EXPECT_EQ(ByteValues(S), std::vector<int>(30, 1));
}

TEST(RegionMove, HalfRowShiftInterpolatesAndCoversTheEdgesPartly) {
  iImageR img = Ramp(6, 6, 10, 1);
  iImageUC S(6, 6, static_cast<unsigned char>(1));
  const iImageR DV(6, 6, RealDat(0.5));
  const iImageR DH(6, 6, iClear::Yes);
  const iImageR Z(6, 6, RealDat(1));
  // The free function takes the image first and otherwise the same arguments; DV of 0.5 moves
  // every pixel half a row down while DH stays zero.
  const iImageR A = MoveRegion(img, S, DV, DH, Z, 6, 6, 0.1f);
  // Target row r takes the mean of source rows r - 1 and r.
  EXPECT_NEAR(img.Rows()[3][2], 27.0, 1e-3);
  EXPECT_NEAR(A.Rows()[3][2], 1.0, 1e-5);
  // The segment's top edge covers half of the first row.
  EXPECT_GT(A.Rows()[0][2], 0.4f);
  EXPECT_LT(A.Rows()[0][2], 0.6f);
  EXPECT_EQ(S.Rows()[0][2], 1);
  // A threshold above 1 keeps nothing.
  iImageR again = Ramp(6, 6, 10, 1);
  iImageUC S2(6, 6, static_cast<unsigned char>(1));
  MoveRegion(again, S2, DV, DH, Z, 6, 6, 1.5f);
  // With a threshold of 1.5 no pixel is kept: the image is cleared to zero and every shape byte is
  // reset, not only those on the edge rows.
  EXPECT_TRUE(again.isEqual(0.0f, 1e-9f));
  EXPECT_EQ(ByteValues(S2), std::vector<int>(36, 0));
}

TEST(RegionMove, TheNearerPartStaysWhereTwoMeet) {
  // Segment A (columns 1 and 2, value 100) moves 6 columns onto segment B (columns 7 and 8,
  // value 200, not moving).
  auto run = [](RealDat zA, RealDat zB) {
    // Both segments are set in S, so they compete for the same target pixels and the depths
    // decide; row 3, column 7 is where A's column 1 lands after the shift of 6, and B's DH stays
    // zero so it is drawn where it stands.
    iImageR img(6, 12, iClear::Yes);
    iImageUC S(6, 12, iClear::Yes);
    iImageR DH(6, 12, iClear::Yes);
    iImageR Z(6, 12, iClear::Yes);
    for (long v = 0; v < 6; ++v) {
      for (long h : {1L, 2L}) {
        img.Rows()[v][h] = 100;
        S.Rows()[v][h] = 1;
        DH.Rows()[v][h] = 6;
        Z.Rows()[v][h] = zA;
      }
      for (long h : {7L, 8L}) {
        img.Rows()[v][h] = 200;
        S.Rows()[v][h] = 1;
        Z.Rows()[v][h] = zB;
      }
    }
    const iImageR DV(6, 12, iClear::Yes);
    MoveRegion(img, S, DV, DH, Z, 6, 12, 0.5f);
    return img.Rows()[3][7];
  };
  // The larger depth value wins: zA 5 against zB 1 keeps A's 100, and swapping the depths keeps
  // B's 200.
  EXPECT_EQ(run(5, 1), 100.0f);
  EXPECT_EQ(run(1, 5), 200.0f);
  // Equal depth keeps the first drawn.
  EXPECT_EQ(run(2, 2), 100.0f);
}

TEST(RegionMove, RefusalsChangeNothing) {
  const iImageR original = testsupport::LcgImage(4, 4, 2);
  iImageR img(original);
  iImageUC empty(4, 4, iClear::Yes);
  const iImageR zero(4, 4, iClear::Yes);
  // A shape without pixels is refused before the image is bordered or filled.
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(empty, zero, zero, zero, 4, 4, 0.5f); }),
            Err("MoveLight", kHolon));
  EXPECT_TRUE(SameBits(img, original));
  // The refused call leaves the shape with its 4 rows and all bytes zero, so no border was added
  // to it either.
  EXPECT_EQ(empty.Getnv(), 4);
  EXPECT_EQ(ByteValues(empty), std::vector<int>(16, 0));
  iImageUC S(4, 4, static_cast<unsigned char>(1));
  // A DV of 4 by 2 against a 4 by 4 image is refused as inconsistent, and a negative row count is
  // refused with both sizes in the message; neither call touches img.
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(S, iImageR(4, 2, iClear::Yes), zero, zero, 4, 4, 0.5f); }),
            Err("MoveRegion", "Dimensions of fields are not consistent"));
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(S, zero, zero, zero, -1, 4, 0.5f); }),
            Err("MoveRegion", "Output size (-1,4) must be >= 0"));
  EXPECT_TRUE(SameBits(img, original));
  // Nothing to move: a zeroed picture of the target size.
  const iImageR A = img.MoveRegion(S, zero, zero, zero, 0, 3, 0.5f);
  // A target of 0 rows is allowed and still resizes img and S to the 3 columns asked for.
  EXPECT_EQ(A.Getnv(), 0);
  EXPECT_EQ(img.Getnh(), 3);
  EXPECT_EQ(S.Getnh(), 3);
}

TEST(RegionMove, DisplacementsBeyondTheMoversRangeAreNotDrawn) {
  // Displacements of 1000 rows or NaN are not drawn, so no pixel is kept and A, the image and the
  // shape all end up zero.
  for (const RealDat bad : {RealDat(1000), std::numeric_limits<RealDat>::quiet_NaN()}) {
    iImageR img = testsupport::LcgImage(4, 4, 3);
    iImageUC S(4, 4, static_cast<unsigned char>(1));
    const iImageR DV(4, 4, bad);
    const iImageR zero(4, 4, iClear::Yes);
    const iImageR A = img.MoveRegion(S, DV, zero, zero, 4, 4, 0.5f);
    EXPECT_TRUE(A.isEqual(0.0f, 1e-9f));
    EXPECT_TRUE(img.isEqual(0.0f, 1e-9f));
    EXPECT_EQ(ByteValues(S), std::vector<int>(16, 0));
  }
}

TEST(RegionMerge, ShapesDecide) {
  const iImageR R1 = RealImage(1, 4, {10, 20, 30, 40});
  const iImageR R2 = RealImage(1, 4, {50, 60, 70, 80});
  const iUcharField S1 = ByteField(1, 4, {1, 1, 0, 0});
  const iUcharField S2 = ByteField(1, 4, {1, 0, 1, 0});
  const iImageR B(1, 4, RealDat(0.25));
  iImageR R(1, 4, iClear::Yes);
  iImageUC S(1, 4, iClear::Yes);
  // With B = 0.25 as R2's share: pixel 0 has both shapes, 0.75 * 10 + 0.25 * 50 = 20; pixel 1 has
  // only S1, so R1's 20; pixel 2 has only S2, so R2's 70; pixel 3 has neither, so 0. The output
  // shape is set wherever either input shape is.
  CombRecs(R, S, R1, S1, R2, S2, B);
  EXPECT_EQ(Samples(R), std::vector<RealDat>({20, 20, 70, 0}));
  EXPECT_EQ(ByteValues(S), std::vector<int>({1, 1, 1, 0}));
  // Through the interface: sized to the first image, after every check.
  iImageR out;
  iImageUC So;
  out.Combine(So, &R1, S1, &R2, S2, B);
  EXPECT_TRUE(SameBits(out, R));
  EXPECT_TRUE(SameBytes(So, S));
  // keep is 2 by 2 and filled with 7; each refused Combine below must leave it so, which the check
  // after the refusals confirms.
  iImageR keep(2, 2, RealDat(7));
  const iImageR wrongB(1, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { keep.Combine(So, &R1, S1, &R2, S2, wrongB); }),
            Err("CombRecs", "Size of B-Field not consistent"));
  EXPECT_EQ(ThrownText([&] { keep.Combine(So, &R1, iUcharField(1, 2, iClear::Yes), &R2, S2, B); }),
            Err("CombRecs", "Size of input shapes not consistent"));
  EXPECT_EQ(ThrownText([&] { keep.Combine(So, &R1, S1, &keep, S2, B); }),
            Err("CombRecs", "Size of input images not consistent"));
  const iYUV420 yuv(2, 2, iClear::Yes);
  // The real-image Combine accepts only real-image operands, so a YUV frame is refused.
  EXPECT_EQ(ThrownText([&] { keep.Combine(So, &R1, S1, &yuv, S2, B); }),
            Err("iImageR::Combine", "pI1 and pI2 must point to iImageR objects"));
  EXPECT_TRUE(keep.isEqual(7.0f, 1e-9f));
  // Unlike Combine, CombRecs does not size its output: a 2 by 2 result for 1 by 4 inputs is
  // refused.
  EXPECT_EQ(ThrownText([&] { CombRecs(keep, So, R1, S1, R2, S2, B); }),
            Err("CombRecs", "Size of input images not consistent"));
}

// ---- The YUV 4:2:0 image ----

iYUV420 Yuv(long nv, long nh, RealDat y, RealDat u, RealDat v) {
  // Each plane is assigned one scalar, which fills all its samples, so no sample keeps the
  // contents left uncleared at construction.
  iYUV420 img(nv, nh, iClear::No);
  img.GetY() = y;
  img.GetU() = u;
  img.GetV() = v;
  return img;
}

TEST(RegionMoveYuv, StillSegmentComesBackWhole) {
  iYUV420 img(6, 8, iClear::No);
  // The chroma planes are half the luma size in each direction: 3 by 4 for a 6 by 8 frame.
  img.GetY() = testsupport::LcgImage(6, 8, 4);
  img.GetU() = testsupport::LcgImage(3, 4, 5);
  img.GetV() = testsupport::LcgImage(3, 4, 6);
  const iYUV420 original(img);
  iImageUC S(6, 8, static_cast<unsigned char>(1));
  const iImageR zero(6, 8, iClear::Yes);
  const iImageR A = img.MoveRegion(S, zero, zero, iImageR(6, 8, RealDat(1)), 6, 8, 0.5f);
  EXPECT_TRUE(SameBits(img.GetY(), original.GetY()));
  EXPECT_TRUE(SameBits(img.GetU(), original.GetU()));
  EXPECT_TRUE(SameBits(img.GetV(), original.GetV()));
  EXPECT_TRUE(A.isEqual(1.0f, 1e-5f));
  EXPECT_EQ(ByteValues(S), std::vector<int>(48, 1));
}

TEST(RegionMoveYuv, PartOfTheFrameMovesWithItsColour) {
  // The left half (luminance 100, colour 20) moves two columns right; what it leaves is cleared.
  iYUV420 img = Yuv(8, 8, 100, 20, -20);
  iImageUC S(8, 8, iClear::Yes);
  for (long v = 0; v < 8; ++v)
    for (long h = 0; h < 4; ++h) S.Rows()[v][h] = 1;
  const iImageR DV(8, 8, iClear::Yes);
  const iImageR DH(8, 8, RealDat(2));
  const iImageR Z(8, 8, RealDat(1));
  // Columns 0 to 3 shifted by 2 land on columns 2 to 5, so columns 0 and 1 receive nothing and
  // their shape and luma drop to 0, while column 3 is still covered. Chroma column 0 spans luma
  // columns 0 and 1 and is cleared; chroma column 2 spans luma columns 4 and 5 and carries the
  // colour.
  MoveRegion(img, S, DV, DH, Z, 8, 8, 0.5f);
  EXPECT_EQ(S.Rows()[4][0], 0);
  EXPECT_EQ(S.Rows()[4][3], 1);
  EXPECT_EQ(img.GetY().Rows()[4][0], 0.0f);
  EXPECT_NEAR(img.GetY().Rows()[4][4], 100.0, 1e-3);
  EXPECT_EQ(img.GetU().Rows()[2][0], 0.0f);
  EXPECT_NEAR(img.GetU().Rows()[2][2], 20.0, 1e-3);
  EXPECT_NEAR(img.GetV().Rows()[2][2], -20.0, 1e-3);
}

TEST(RegionMoveYuv, RefusalsChangeNothing) {
  const iYUV420 original = Yuv(4, 4, 1, 2, 3);
  iYUV420 img(original);
  const iImageR zero(4, 4, iClear::Yes);
  iImageUC S(4, 4, static_cast<unsigned char>(1));
  const std::string place = "iYUV420::MoveRegion";
  // Target sizes must be even because the chroma planes are half size; each field is then checked
  // against the frame and named in the message.
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(S, zero, zero, zero, 3, 4, 0.5f); }),
            Err(place, "size of output image must be devisible by 2"));
  iImageUC small(2, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(small, zero, zero, zero, 4, 4, 0.5f); }),
            Err(place, "SField size does not match iYUV420 instance"));
  const iImageR narrow(4, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(S, narrow, zero, zero, 4, 4, 0.5f); }),
            Err(place, "DV size does not match iYUV420 instance"));
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(S, zero, narrow, zero, 4, 4, 0.5f); }),
            Err(place, "DH size does not match iYUV420 instance"));
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(S, zero, zero, narrow, 4, 4, 0.5f); }),
            Err(place, "Z size does not match iYUV420 instance"));
  iImageUC empty(4, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.MoveRegion(empty, zero, zero, zero, 4, 4, 0.5f); }),
            Err("MoveLight", kHolon));
  EXPECT_TRUE(SameBits(img.GetY(), original.GetY()));
  EXPECT_TRUE(SameBits(img.GetU(), original.GetU()));
  // A target of 0 rows passes since 0 is even; A is 0 by 2 and the frame is left with no rows.
  const iImageR A = img.MoveRegion(S, zero, zero, zero, 0, 2, 0.5f);
  EXPECT_EQ(A.Getnh(), 2);
  EXPECT_EQ(img.Getnv(), 0);
}

TEST(RegionMergeYuv, BlendFieldsAtEverySize) {
  const iYUV420 R1 = Yuv(4, 4, 10, 0, 40);
  const iYUV420 R2 = Yuv(4, 4, 50, 80, 0);
  const iUcharField all(4, 4, static_cast<unsigned char>(1));
  // The blend field may be 4 by 4, 2 by 2 or 1 by 1 here; with both shapes full each size gives
  // luma 0.75 * 10 + 0.25 * 50 = 20, U 0.25 * 80 = 20 and V 0.75 * 40 = 30.
  for (const long side : {4L, 2L, 1L}) {
    const iImageR B(side, side, RealDat(0.25));
    iYUV420 out;
    iImageUC S;
    out.Combine(S, &R1, all, &R2, all, B);
    EXPECT_TRUE(out.isEqual(20, 20, 30, 1e-4f)) << side;
    EXPECT_EQ(ByteValues(S), std::vector<int>(16, 1));
  }
  // Neither shape set: R1's values stay, with shape 0. Only S2 set: R2's values, and the
  // colour follows by the share of its block's weights.
  const iUcharField none(4, 4, iClear::Yes);
  const iUcharField corner = ByteField(4, 4, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  iYUV420 out;
  iImageUC S;
  // The top-left chroma sample's 2 by 2 luma block has one pixel from R2 with weight 1 and three
  // with weight 0, a share of 1/4, so U is 0.25 * 80 = 20 and V is 0.75 * 40 = 30.
  out.Combine(S, &R1, none, &R2, corner, iImageR(4, 4, RealDat(0.5)));
  EXPECT_EQ(out.GetY().Rows()[0][0], 50.0f);
  EXPECT_EQ(out.GetY().Rows()[0][1], 10.0f);
  EXPECT_EQ(ByteValues(S), std::vector<int>({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_NEAR(out.GetU().Rows()[0][0], 20.0, 1e-4);
  EXPECT_NEAR(out.GetV().Rows()[0][0], 30.0, 1e-4);
  EXPECT_EQ(out.GetU().Rows()[1][1], 0.0f);
}

TEST(RegionMergeYuv, QuarterBlocksAndRefusals) {
  // 6 x 6 with a quarter-size blend field: blocks of 4 x 4, cut to 2 at the last rows and columns.
  const iYUV420 R1 = Yuv(6, 6, 0, 0, 0);
  const iYUV420 R2 = Yuv(6, 6, 100, 100, 100);
  iUcharField S2(6, 6, iClear::Yes);
  S2.Rows()[4][4] = 1;
  const iUcharField none(6, 6, iClear::Yes);
  iYUV420 out;
  iImageUC S;
  out.Combine(S, &R1, none, &R2, S2, iImageR(2, 2, RealDat(0.5)));
  // The corner block of 2 x 2 holds one pixel of weight 1: a quarter of R2's colour.
  EXPECT_NEAR(out.GetU().Rows()[2][2], 25.0, 1e-4);
  // Chroma (1, 1) spans luma rows and columns 2 and 3, a block without R2 pixels, so it keeps R1's
  // 0.
  EXPECT_EQ(out.GetU().Rows()[1][1], 0.0f);

  const iYUV420 big1 = Yuv(20, 20, 0, 0, 0);
  const iYUV420 big2 = Yuv(20, 20, 1, 1, 1);
  const iUcharField s(20, 20, iClear::Yes);
  iYUV420 keep = Yuv(2, 2, 7, 7, 7);
  // For 20 by 20 frames a 5 by 5 blend field is accepted while 3 by 3 and 4 by 4 are refused; keep
  // is rebuilt after the accepted call because that call overwrote it.
  EXPECT_EQ(ThrownText([&] { keep.Combine(S, &big1, s, &big2, s, iImageR(5, 5, iClear::Yes)); }), kNoThrow);
  keep = Yuv(2, 2, 7, 7, 7);
  EXPECT_EQ(ThrownText([&] { keep.Combine(S, &big1, s, &big2, s, iImageR(3, 3, iClear::Yes)); }),
            Err("CombRecs", "Reduce factor (3) larger than two not implemented"));
  EXPECT_EQ(ThrownText([&] { keep.Combine(S, &big1, s, &big2, s, iImageR(4, 4, iClear::Yes)); }),
            Err("CalcRedFact", "Sizes does not match"));
  EXPECT_EQ(ThrownText([&] { keep.Combine(S, &big1, s, &R2, s, iImageR(5, 5, iClear::Yes)); }),
            Err("CombRecs", "Size of input images not consistent"));
  EXPECT_EQ(ThrownText([&] { keep.Combine(S, &big1, s, &big2, none, iImageR(5, 5, iClear::Yes)); }),
            Err("CombRecs", "Size of input shapes not consistent"));
  EXPECT_EQ(ThrownText([&] { keep.Combine(S, &big1, s, &big1.GetY(), s, iImageR(5, 5, iClear::Yes)); }),
            Err("iYUV420::Combine", "pI1 and pI2 must point to YUV420 objects"));
  EXPECT_TRUE(keep.isEqual(7, 7, 7, 1e-9f));
}

}  // namespace

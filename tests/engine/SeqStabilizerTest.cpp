/*
 * Tests the setup of the sequence stabilizer that Make builds from four filter lengths and a set
 * of flags. A fresh object keeps the given lengths and reports no frame size, pair count or
 * correction count, and no window. Its extents are zero and its polygon is empty. Setting integer
 * pan clears the zoom and rotation lengths. initialize refuses a length vector that does not have
 * four entries, and it refuses conflicting flags in a fixed order. A second initialize starts the
 * object over, and a failed one still leaves it destructible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SeqStabilizerSupport.h"
#include "TestSupport.h"
#include "iSeqStabilizer.h"
#include "iVectorUC.h"

namespace {

using namespace seqtest;
using testsupport::Err;
using testsupport::ThrownText;

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

TEST(SeqStabilizerSetup, StartsEmptyWithTheGivenLengths) {
  const auto s = Make(Lengths(4, 5, 6, 7), Flags());
  const iVectorUC& l = s->getFilterLengths();
  ASSERT_EQ(l.GetLength(), 4);
  EXPECT_EQ(l.GetElement(0), 4);
  EXPECT_EQ(l.GetElement(1), 5);
  EXPECT_EQ(l.GetElement(2), 6);
  EXPECT_EQ(l.GetElement(3), 7);
  // Before any frame has been put, rows and columns read -1, not 0.
  EXPECT_EQ(s->getFrameRows(), -1);
  EXPECT_EQ(s->getFrameCols(), -1);
  EXPECT_EQ(s->getPairCount(), 0);
  EXPECT_EQ(s->getCorrectionCount(), 0);
  EXPECT_FALSE(s->isWindowSet());
  EXPECT_TRUE(SameWindow(s->getWindow(), VisibilityWindow()));
  EXPECT_EQ(s->getExtentUp(), 0);
  EXPECT_EQ(s->getExtentDown(), 0);
  EXPECT_EQ(s->getExtentLeft(), 0);
  EXPECT_EQ(s->getExtentRight(), 0);
  EXPECT_TRUE(s->getPolygon().empty());
}

TEST(SeqStabilizerSetup, IntegerPanDropsZoomAndRotationLengths) {
  Flags f;
  f.integerPan = 1;
  const auto s = Make(Lengths(4, 4, 4, 4), f);
  const iVectorUC& l = s->getFilterLengths();
  EXPECT_EQ(l.GetElement(0), 4);
  EXPECT_EQ(l.GetElement(1), 4);
  // With integer pan the first two lengths stay as asked (4, 4) and the last two become 0.
  EXPECT_EQ(l.GetElement(2), 0);
  EXPECT_EQ(l.GetElement(3), 0);
}

TEST(SeqStabilizerSetup, LengthVectorMustHaveFourEntries) {
  // Sizes both below and above four are refused, and the message carries the size given, e.g. 5
  // gives "5<>N_GLOBAL_PARAMETERS".
  for (long n : {0L, 3L, 5L}) {
    iVectorUC l(n, static_cast<unsigned char>(4));
    EXPECT_EQ(ThrownText([&] { Make(l, Flags()); }),
              Err("iSeqStabilizer::initialize",
                  "filter length vector has not the correct size: " + std::to_string(n) + "<>N_GLOBAL_PARAMETERS"));
  }
}

TEST(SeqStabilizerSetup, RefusesCombinationsInOrder) {
  struct Case {
    long zoomUp, crop, fill, integerPan;
    const char* message;
  };
  // The checks run zoom up with fill, crop with fill, zoom up with integer pan, then zoom up with
  // crop. With several flags set, the earliest failing pair names the message, e.g. all four set
  // gives the zoom-up-with-filling text.
  const Case cases[] = {
      {1, 0, 1, 0, "zooming up together with filling makes no sense"},
      {0, 1, 1, 0, "cropping together with filling is waste of time"},
      {1, 0, 0, 1, "zooming up together with integer pan looses quality"},
      {1, 1, 0, 0, "zooming up together with cropping makes no sense"},
      // Several at once: the first in the order wins.
      {1, 1, 1, 1, "zooming up together with filling makes no sense"},
      {0, 1, 1, 1, "cropping together with filling is waste of time"},
      {1, 1, 0, 1, "zooming up together with integer pan looses quality"},
  };
  for (const Case& c : cases) {
    Flags f;
    f.zoomUp = c.zoomUp;
    f.crop = c.crop;
    f.fill = c.fill;
    f.integerPan = c.integerPan;
    EXPECT_EQ(ThrownText([&] { Make(Lengths(3, 3, 3, 3), f); }), Err("iSeqStabilizer::initialize", c.message))
        << "zoomUp " << c.zoomUp << " crop " << c.crop << " fill " << c.fill << " integerPan " << c.integerPan;
  }
}

TEST(SeqStabilizerSetup, OnlyAFlagOfExactlyOneCounts) {
  Flags f;
  f.zoomUp = 2;
  f.fill = 1;
  f.crop = -1;
  // 2 and -1 are not 1, so only fill counts as set and no pair conflicts.
  EXPECT_NO_THROW(Make(Lengths(3, 3, 3, 3), f));
}

TEST(SeqStabilizerSetup, ReinitializeResetsAndAFailureLeavesNoEstimator) {
  auto s = Make(Lengths(3, 3, 3, 3), Flags());
  ASSERT_NO_THROW(s->setVisibilityWindow(Window(2, 2, 2, 2, 64, 48)));
  // The window set just before is dropped and the new lengths replace the old ones.
  s->initialize(Lengths(2, 2, 0, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_FALSE(s->isWindowSet());
  EXPECT_EQ(s->getFilterLengths().GetElement(0), 2);
  // Crop and fill both 1 fail here, after a successful initialize on the same object.
  EXPECT_EQ(ThrownText([&] { s->initialize(Lengths(2, 2, 0, 0), 0, 1, 1, 0, 0, 0, 0, 0, 0, 3); }),
            Err("iSeqStabilizer::initialize", "cropping together with filling is waste of time"));
  // Destroying the object after the failure must be safe.
  s.reset();
}

}  // namespace

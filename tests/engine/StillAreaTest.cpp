/*
 * Tests GetStillArea, which fills the byte masks MV and MH from a reference image Ir and a new
 * image In, a change threshold a and a structure threshold b. A pixel is first marked when it
 * barely changes and both images have a strong step along one direction; a weighted vote over its
 * neighbourhood then decides the final mask. The helpers turn masks into int patterns, build
 * picture pairs whose marks before the vote equal a chosen pattern, and give a plain reference
 * version of the rules that serves as an oracle on random pictures. The cases cover size checks,
 * thresholds below 0.1, strict comparisons, every voting region, pictures under two rows or
 * columns, and matching output for any thread count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Parallel.h"
#include "StillArea.h"
#include "TestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"

namespace {

using testsupport::Err;
using testsupport::Lcg;
using testsupport::ThrownText;

using Pattern = std::vector<std::vector<int>>;

// Copies a mask into nested int vectors, Getnv rows of Getnh values, so that EXPECT_EQ compares
// whole masks and prints them on failure; a 0x0 mask gives an empty pattern.
Pattern ToPattern(const iImageUC& M) {
  Pattern p(M.Getnv(), std::vector<int>(M.Getnh()));
  for (long v = 0; v < M.Getnv(); ++v)
    for (long h = 0; h < M.Getnh(); ++h) p[v][h] = M.Rows()[v][h];
  return p;
}

Pattern Zeros(long nv, long nh) {
  return Pattern(nv, std::vector<int>(nh, 0));
}

// Each row starts with a newline and each value becomes the character '0' plus that value, so
// masks of 0 and 1 print as grids of digits under the failure message.
std::string Show(const Pattern& p) {
  std::string s;
  for (const auto& row : p) {
    s += "\n";
    for (int x : row) s += static_cast<char>('0' + x);
  }
  return s;
}

// The rules written out plainly: the marks before the vote, then the vote with a weight
// table per region of the image.
struct Reference {
  // tv and th hold the marks before the vote for vertical and horizontal structure; mv and mh hold
  // the masks after the vote.
  Pattern tv, th, mv, mh;
};

Reference ReferenceStillArea(const iImageR& Ir, const iImageR& In, float a, float b) {
  const long nv = Ir.Getnv();
  const long nh = Ir.Getnh();
  Reference r{Zeros(nv, nh), Zeros(nv, nh), Zeros(nv, nh), Zeros(nv, nh)};
  auto at = [](const iImageR& I, long v, long h) { return static_cast<double>(I.Rows()[v][h]); };
  auto vertical = [&](const iImageR& I, long v, long h) {
    // The first and last rows have only a one-sided difference, which is compared with b, not 2b.
    if (v == 0) return std::fabs(at(I, 1, h) - at(I, 0, h)) > b;
    if (v == nv - 1) return std::fabs(at(I, nv - 1, h) - at(I, nv - 2, h)) > b;
    // An inner row compares the difference across two rows with 2b, so the slope limit per row is
    // b everywhere. For example, a ramp stepping by 5 gives 10, which is not above 2 * 5 but is
    // above 2 * 4.99.
    return std::fabs(at(I, v + 1, h) - at(I, v - 1, h)) > 2.0 * b;
  };
  auto horizontal = [&](const iImageR& I, long v, long h) {
    if (h == 0) return std::fabs(at(I, v, 1) - at(I, v, 0)) > b;
    if (h == nh - 1) return std::fabs(at(I, v, nh - 1) - at(I, v, nh - 2)) > b;
    return std::fabs(at(I, v, h + 1) - at(I, v, h - 1)) > 2.0 * b;
  };
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      // A change of exactly a already counts as moving, so the pixel keeps both marks at 0.
      if (std::fabs(at(In, v, h) - at(Ir, v, h)) >= a) continue;
      // Structure must show in both images; a step in only one of them leaves no mark.
      r.tv[v][h] = vertical(Ir, v, h) && vertical(In, v, h);
      r.th[v][h] = horizontal(Ir, v, h) && horizontal(In, v, h);
    }
  struct W {
    long dv, dh;
    int w;
  };
  // Each entry is a (row offset, column offset, weight). On the top row the pixel and the one
  // below weigh 2, and the side and lower diagonal neighbours weigh 1, for 8 in all against a
  // threshold of 4. kInner sums to 16 against a threshold of 7.
  static const W kTop[] = {{0, 0, 2}, {1, 0, 2}, {0, -1, 1}, {0, 1, 1}, {1, -1, 1}, {1, 1, 1}};
  static const W kLeft[] = {{0, 0, 2}, {0, 1, 2}, {-1, 0, 1}, {1, 0, 1}, {-1, 1, 1}, {1, 1, 1}};
  static const W kRight[] = {{0, 0, 2}, {0, -1, 2}, {-1, 0, 1}, {1, 0, 1}, {-1, -1, 1}, {1, -1, 1}};
  static const W kInner[] = {{-1, -1, 1}, {-1, 0, 2}, {-1, 1, 1}, {0, -1, 2}, {0, 0, 4},
                             {0, 1, 2},   {1, -1, 1}, {1, 0, 2},  {1, 1, 1}};
  auto weighted = [](const Pattern& t, long v, long h, const W* w, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += w[i].w * t[v + w[i].dv][h + w[i].dh];
    return sum;
  };
  auto vote = [&](const Pattern& t, long v, long h) {
    const bool top = v == 0, bottom = v == nv - 1, lft = h == 0, rgt = h == nh - 1;
    // Corner score: 3 for the pixel, 2 for each edge neighbour and 1 for the diagonal, with a
    // threshold of 4. For example, the pixel alone gives 3 and fails, while both edge neighbours
    // without the pixel give 4 and pass.
    if ((top || bottom) && (lft || rgt)) {
      const long iv = top ? 1 : -1;
      const long ih = lft ? 1 : -1;
      return 3 * t[v][h] + 2 * (t[v + iv][h] + t[v][h + ih]) + t[v + iv][h + ih] >= 4;
    }
    // Corners are handled before this test. The remaining last-row pixels use only themselves and
    // the pixel above, not the side tables, and either mark is enough.
    if (bottom) return t[v][h] + t[v - 1][h] >= 1;
    if (top) return weighted(t, v, h, kTop, 6) >= 4;
    if (lft) return weighted(t, v, h, kLeft, 6) >= 4;
    if (rgt) return weighted(t, v, h, kRight, 6) >= 4;
    // Inner pixels need 7. The centre with three diagonals gives 4 + 3 and passes; four diagonals
    // without the centre give 4 and fail.
    return weighted(t, v, h, kInner, 9) >= 7;
  };
  // The negated comparison also rejects NaN. Below the threshold, or with fewer than two rows or
  // columns, mv and mh stay all zero whatever the marks are.
  if (!(a >= 0.1f) || nv < 2 || nh < 2) return r;
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      r.mv[v][h] = vote(r.tv, v, h);
      r.mh[v][h] = vote(r.th, v, h);
    }
  return r;
}

// Pictures whose marks before the vote are exactly P: a strong ramp along one direction in
// both images, and In pushed far away from Ir wherever P is 0. The other mask stays empty.
void PicturesWithMarks(const Pattern& P, bool vertical, iImageR& Ir, iImageR& In) {
  // P must have at least one row. A ramp of 20 per step gives one-sided differences of 20 and
  // central ones of 40, far above b = 5 and 2b = 10. The offset of 1000 keeps In's differences
  // above those limits too.
  const long nv = static_cast<long>(P.size());
  const long nh = static_cast<long>(P[0].size());
  Ir.ResizeAndClear(nv, nh);
  In.ResizeAndClear(nv, nh);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      // Ir is constant along the other direction, so its differences there are 0 and that
      // direction gets no marks in either image.
      Ir.Rows()[v][h] = static_cast<RealDat>(20 * (vertical ? v : h));
      // A difference of 1000 is far above a = 1, so the pixels where P is 0 are never still.
      In.Rows()[v][h] = Ir.Rows()[v][h] + (P[v][h] ? 0 : 1000);
    }
}

// The masks after the vote for marks P, checked along both directions.
void ExpectVote(const Pattern& P, const Pattern& expected) {
  // Each pattern is checked once as vertical marks and once as horizontal marks; the mask for the
  // other direction must stay all zero.
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    iImageR Ir, In;
    PicturesWithMarks(P, vertical, Ir, In);
    iImageUC MV, MH;
    GetStillArea(MV, MH, Ir, In, 1, 5);
    const Pattern zeros = Zeros(static_cast<long>(P.size()), static_cast<long>(P[0].size()));
    EXPECT_EQ(ToPattern(vertical ? MV : MH), expected) << Show(ToPattern(vertical ? MV : MH));
    EXPECT_EQ(ToPattern(vertical ? MH : MV), zeros);
  }
}

// ---------------------------------------------------------------------------------------

TEST(StillAreaChecks, SizesMustMatchAndTheMasksStayUntouched) {
  // Both masks start with the wrong size and known contents, so the test can show that a throw
  // leaves them untouched.
  iImageUC MV(2, 2, static_cast<unsigned char>(7));
  iImageUC MH(3, 1, static_cast<unsigned char>(9));
  const iImageR Ir(4, 5, RealDat(0));
  const iImageR In(4, 6, RealDat(0));
  EXPECT_EQ(ThrownText([&] { GetStillArea(MV, MH, Ir, In, 1, 5); }),
            Err("GetStillArea", "sizes do not match: Ir(4,5) In(4,6)"));
  EXPECT_EQ(ToPattern(MV), Pattern(2, std::vector<int>(2, 7)));
  EXPECT_EQ(ToPattern(MH), Pattern(3, std::vector<int>(1, 9)));
  // The message names Ir's size first and In's second.
  EXPECT_EQ(ThrownText([&] { GetStillArea(MV, MH, iImageR(3, 5, RealDat(0)), Ir, 1, 5); }),
            Err("GetStillArea", "sizes do not match: Ir(3,5) In(4,5)"));
}

TEST(StillAreaChecks, SmallChangeThresholdGivesEmptyMasksOfTheImageSize) {
  // A steady ramp would be still everywhere with any usable threshold.
  iImageR I(6, 9, iClear::No);
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 9; ++h) I.Rows()[v][h] = static_cast<RealDat>(20 * v + 20 * h);
  // Thresholds below 0.1 give zeros of the image size, including negative values and NaN. MV
  // starts as a 2x2 mask of 7s and MH as a mask of 1s, so both are resized and cleared.
  for (float a : {0.05f, 0.0999f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(a);
    iImageUC MV(2, 2, static_cast<unsigned char>(7));
    iImageUC MH(6, 9, static_cast<unsigned char>(1));
    GetStillArea(MV, MH, I, I, a, 5);
    EXPECT_EQ(ToPattern(MV), Zeros(6, 9));
    EXPECT_EQ(ToPattern(MH), Zeros(6, 9));
  }
  iImageUC MV, MH;
  // At exactly 0.1 both images are equal, so the change of 0 is below a. Differences of 20 and 40
  // mark every pixel in both directions, and the vote keeps them all.
  GetStillArea(MV, MH, I, I, 0.1f, 5);
  EXPECT_EQ(ToPattern(MV), Pattern(6, std::vector<int>(9, 1)));
  EXPECT_EQ(ToPattern(MH), Pattern(6, std::vector<int>(9, 1)));
}

TEST(StillAreaMarks, ChangeOfExactlyAIsNotStill) {
  // Both ramps are strong everywhere; only the change decides.
  iImageR Ir(5, 7, iClear::No);
  for (long v = 0; v < 5; ++v)
    for (long h = 0; h < 7; ++h) Ir.Rows()[v][h] = static_cast<RealDat>(20 * v + 30 * h);
  struct Case {
    RealDat change;
    int expected;
  };
  // A change of plus or minus 1 equals a and is not still; 0.5 and -0.999 are still.
  for (const Case& c : {Case{1.0f, 0}, Case{-1.0f, 0}, Case{0.5f, 1}, Case{-0.999f, 1}}) {
    SCOPED_TRACE(c.change);
    iImageR In(Ir);
    In += c.change;
    iImageUC MV, MH;
    GetStillArea(MV, MH, Ir, In, 1, 5);
    EXPECT_EQ(ToPattern(MV), Pattern(5, std::vector<int>(7, c.expected)));
    EXPECT_EQ(ToPattern(MH), Pattern(5, std::vector<int>(7, c.expected)));
  }
}

TEST(StillAreaMarks, StructureComparisonsAreStrictAndNeedBothImages) {
  // Steps of 5 per row: central differences 10 and one-sided 5, against b = 5 (2b = 10).
  iImageR ramp(6, 8, iClear::No);
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 8; ++h) ramp.Rows()[v][h] = static_cast<RealDat>(5 * v);
  iImageUC MV, MH;
  GetStillArea(MV, MH, ramp, ramp, 1, 5);
  EXPECT_EQ(ToPattern(MV), Zeros(6, 8));
  // With b = 4.99 the central differences of 10 exceed 9.98 and the one-sided differences of 5
  // exceed 4.99, so every row is marked.
  GetStillArea(MV, MH, ramp, ramp, 1, 4.99f);
  EXPECT_EQ(ToPattern(MV), Pattern(6, std::vector<int>(8, 1)));
  EXPECT_EQ(ToPattern(MH), Zeros(6, 8));

  // Only the first (or last) row steps by 5: the one-sided limit there is b, not 2b, and
  // the vote keeps the whole edge row.
  for (long row : {0L, 5L}) {
    SCOPED_TRACE(row);
    iImageR edge(6, 8, RealDat(5));
    // Only the edge row differs by 5. The neighbouring row sees a central difference of 5, below
    // 2b, so only the edge row is marked. The vote there gives 2 + 1 + 1 on the top row, 3 + 2 at
    // the corners, and the pixel itself on the last row.
    for (long h = 0; h < 8; ++h) edge.Rows()[row][h] = row == 0 ? 0 : 10;
    Pattern expected = Zeros(6, 8);
    expected[row] = std::vector<int>(8, 1);
    GetStillArea(MV, MH, edge, edge, 1, 4.99f);
    EXPECT_EQ(ToPattern(MV), expected) << Show(ToPattern(MV));
    EXPECT_EQ(ToPattern(MH), Zeros(6, 8));
    GetStillArea(MV, MH, edge, edge, 1, 5);
    EXPECT_EQ(ToPattern(MV), Zeros(6, 8));
  }
  // The same for the first and last column; the vote keeps the whole edge column.
  for (long column : {0L, 7L}) {
    SCOPED_TRACE(column);
    iImageR edge(6, 8, RealDat(5));
    // In the edge column kLeft and kRight give 2 for the pixel plus 1 for each of the pixels above
    // and below, which reaches 4.
    for (long v = 0; v < 6; ++v) edge.Rows()[v][column] = column == 0 ? 0 : 10;
    Pattern expected = Zeros(6, 8);
    for (long v = 0; v < 6; ++v) expected[v][column] = 1;
    GetStillArea(MV, MH, edge, edge, 1, 4.99f);
    EXPECT_EQ(ToPattern(MH), expected) << Show(ToPattern(MH));
    EXPECT_EQ(ToPattern(MV), Zeros(6, 8));
    GetStillArea(MV, MH, edge, edge, 1, 5);
    EXPECT_EQ(ToPattern(MH), Zeros(6, 8));
  }

  // A strong structure in one image only proves nothing: the flat image has no edge.
  const iImageR flat(6, 8, RealDat(10));
  // With a = 1e6 every pixel is still, so only the missing edge in the flat image keeps both masks
  // empty.
  GetStillArea(MV, MH, ramp, flat, 1e6f, 1);
  EXPECT_EQ(ToPattern(MV), Zeros(6, 8));
  GetStillArea(MV, MH, flat, ramp, 1e6f, 1);
  EXPECT_EQ(ToPattern(MV), Zeros(6, 8));
}

TEST(StillAreaVote, InnerPixelsNeedSevenOfTheWeightedNeighbourhood) {
  Pattern single = Zeros(7, 7);
  single[3][3] = 1;
  ExpectVote(single, Zeros(7, 7));  // 4

  Pattern pair = Zeros(7, 7);
  pair[3][3] = pair[3][4] = 1;
  ExpectVote(pair, Zeros(7, 7));  // 4 + 2

  Pattern line = Zeros(7, 7);
  line[3][2] = line[3][3] = line[3][4] = 1;
  Pattern middle = Zeros(7, 7);
  middle[3][3] = 1;
  ExpectVote(line, middle);  // 4 + 2 + 2 in the middle, 4 + 2 at the ends

  Pattern diagonalOnly = Zeros(7, 7);
  diagonalOnly[2][2] = diagonalOnly[2][4] = diagonalOnly[4][2] = diagonalOnly[4][4] = 1;
  Pattern centre = Zeros(7, 7);
  centre[3][3] = 1;
  ExpectVote(diagonalOnly, Zeros(7, 7));  // 4 diagonal neighbours alone: 4

  // The centre scores 4 + 3 = 7. Each diagonal mark scores only its own 4 plus 1 for the centre.
  Pattern oneAndThreeDiagonals = Zeros(7, 7);
  oneAndThreeDiagonals[3][3] = oneAndThreeDiagonals[2][2] = oneAndThreeDiagonals[2][4] =
      oneAndThreeDiagonals[4][4] = 1;
  ExpectVote(oneAndThreeDiagonals, centre);  // 4 + 3
}

TEST(StillAreaVote, FirstRowVotesButLastRowTakesThePixelOrTheOneAbove) {
  // One mark in the second row, one in the second-last row, nothing else.
  Pattern marks = Zeros(6, 7);
  marks[1][3] = 1;
  marks[4][3] = 1;
  Pattern expected = Zeros(6, 7);
  expected[5][3] = 1;  // last row: the pixel above is set
  ExpectVote(marks, expected);

  // The first row needs 4: the pixel and its inner neighbour (2 + 2) suffice, a pixel with
  // both edge neighbours (2 + 1 + 1) too, the inner neighbour alone (2) does not.
  Pattern column = Zeros(6, 7);
  // At (0, 3) the pixel and the pixel below give 2 + 2 = 4. At (1, 3), an inner pixel, the score
  // is 4 + 2 = 6, below 7.
  column[0][3] = column[1][3] = 1;
  Pattern top = Zeros(6, 7);
  top[0][3] = 1;
  ExpectVote(column, top);
  Pattern row = Zeros(6, 7);
  // The middle pixel scores 2 + 1 + 1 = 4. Each end pixel has only 2 + 1 = 3.
  row[0][2] = row[0][3] = row[0][4] = 1;
  ExpectVote(row, top);
  Pattern last = Zeros(6, 7);
  last[5][3] = 1;
  Pattern lastExpected = Zeros(6, 7);
  lastExpected[5][3] = 1;
  ExpectVote(last, lastExpected);  // alone in the last row it stays
}

TEST(StillAreaVote, SideColumnsAndCorners) {
  // First and last column: pixel and inner neighbour (2 + 2).
  Pattern sides = Zeros(6, 7);
  // At (2, 0) the pixel and its inner neighbour give 2 + 2 = 4. The inner neighbour itself scores
  // 4 + 2 = 6, below 7, so it is dropped.
  sides[2][0] = sides[2][1] = 1;
  sides[3][6] = sides[3][5] = 1;
  Pattern sidesExpected = Zeros(6, 7);
  sidesExpected[2][0] = 1;
  sidesExpected[3][6] = 1;
  ExpectVote(sides, sidesExpected);

  // Corners need 4 of corner 3, edge neighbours 2, diagonal 1.
  using Cells = std::vector<std::pair<long, long>>;
  struct Case {
    Cells marks;
    Cells set;
  };
  // In the last case (1, 6) is set without a mark: kRight gives 2 for (1, 5), 1 for (0, 6) above
  // and 1 for the diagonal (0, 5), which makes 4. (1, 5) scores 4 + 2 + 1 = 7 and (0, 5) scores 2
  // + 2 + 1 = 5.
  const Case cases[] = {
      {{{0, 0}}, {}},                        // 3
      {{{1, 1}}, {}},                        // 1
      {{{0, 0}, {0, 1}}, {{0, 0}}},          // 3 + 2; (0, 1) has 2 + 1
      {{{0, 1}, {1, 0}}, {{0, 0}}},          // 2 + 2
      {{{5, 6}, {4, 6}}, {{5, 6}}},          // 3 + 2; (4, 6) has 2 + 1
      {{{5, 0}, {5, 1}}, {{5, 0}, {5, 1}}},  // 3 + 2; (5, 1) is a last-row mark
      {{{0, 6}, {1, 5}, {0, 5}}, {{0, 6}, {0, 5}, {1, 5}, {1, 6}}},
  };
  for (const Case& c : cases) {
    Pattern marks = Zeros(6, 7);
    for (auto [v, h] : c.marks) marks[v][h] = 1;
    Pattern expected = Zeros(6, 7);
    for (auto [v, h] : c.set) expected[v][h] = 1;
    SCOPED_TRACE(Show(marks));
    ExpectVote(marks, expected);
  }
}

TEST(StillAreaVote, MatchesThePlainRulesOnRandomPictures) {
  const long sizes[][2] = {{2, 2}, {2, 7}, {7, 2}, {3, 3}, {5, 9}, {33, 17}, {64, 48}, {121, 97}};
  Lcg rng{12345};
  for (const auto& s : sizes) {
    const long nv = s[0];
    const long nh = s[1];
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    iImageR Ir(nv, nh, iClear::No), In(nv, nh, iClear::No);
    // Blocky pictures with strong edges; In changes by a little or a lot here and there.
    for (long v = 0; v < nv; ++v)
      for (long h = 0; h < nh; ++h) {
        // Blocks of 3 rows by 2 columns with jumps of 37 and 53 and a jitter of up to 24 give
        // strong edges in both directions.
        Ir.Rows()[v][h] = static_cast<RealDat>(((v / 3) * 37 + (h / 2) * 53 + rng.Next() % 25) % 200);
        const uint32_t k = rng.Next() % 10;
        // One pixel in ten moves by 30 and one in ten by 3, both at least a = 2. The rest move by
        // 0, 0.5 or 1 and stay still.
        In.Rows()[v][h] = Ir.Rows()[v][h] + (k == 0   ? 30.0f
                                             : k == 1 ? 3.0f
                                                      : static_cast<RealDat>(k % 3) * 0.5f);
      }
    const Reference r = ReferenceStillArea(Ir, In, 2, 6);
    // MV starts as a 1x1 mask and MH as an empty one; both must take the picture's size.
    iImageUC MV(1, 1, iClear::Yes), MH;
    GetStillArea(MV, MH, Ir, In, 2, 6);
    EXPECT_EQ(ToPattern(MV), r.mv);
    EXPECT_EQ(ToPattern(MH), r.mh);
    // On the larger pictures the masks must be non-empty, so the comparison is not just zeros
    // against zeros.
    if (nv * nh > 1000) {
      EXPECT_GT(MV.Sum(), 0);
      EXPECT_GT(MH.Sum(), 0);
    }
  }
}

TEST(StillAreaVote, FewerThanTwoRowsOrColumnsGiveEmptyMasks) {
  const long sizes[][2] = {{0, 0}, {0, 5}, {5, 0}, {1, 1}, {1, 9}, {9, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    iImageR Ir(s[0], s[1], iClear::No);
    for (long v = 0; v < s[0]; ++v)
      for (long h = 0; h < s[1]; ++h) Ir.Rows()[v][h] = static_cast<RealDat>(50 * (v + h));
    // MV starts as a 3x3 mask of 1s; it must still end up with the picture's size, even 0 rows or
    // 0 columns.
    iImageUC MV(3, 3, static_cast<unsigned char>(1)), MH;
    GetStillArea(MV, MH, Ir, Ir, 1, 5);
    EXPECT_EQ(MV.Getnv(), s[0]);
    EXPECT_EQ(MV.Getnh(), s[1]);
    EXPECT_EQ(MH.Getnv(), s[0]);
    EXPECT_EQ(MH.Getnh(), s[1]);
    EXPECT_EQ(ToPattern(MV), Zeros(s[0], s[1]));
    EXPECT_EQ(ToPattern(MH), Zeros(s[0], s[1]));
  }
}

TEST(StillAreaVote, SameBytesForAnyThreadCount) {
  const long nv = 300;
  const long nh = 411;
  Lcg rng{99};
  iImageR Ir(nv, nh, iClear::No), In(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      Ir.Rows()[v][h] = static_cast<RealDat>(((v / 5) * 41 + (h / 3) * 29) % 230 + rng.Next() % 4);
      // About one pixel in twenty moves by 25, which is above a = 4, so those pixels are not
      // still.
      In.Rows()[v][h] = Ir.Rows()[v][h] + static_cast<RealDat>(rng.Next() % 20 == 0 ? 25 : 0);
    }
  iImageUC MV1, MH1, MV, MH;
  SetParallelThreadCount(1);
  // The single-thread result is the baseline for every count in kThreadCounts.
  GetStillArea(MV1, MH1, Ir, In, 4, 8);
  for (const int threads : testsupport::kThreadCounts) {
    SetParallelThreadCount(threads);
    GetStillArea(MV, MH, Ir, In, 4, 8);
    EXPECT_EQ(ToPattern(MV), ToPattern(MV1)) << threads << " threads";
    EXPECT_EQ(ToPattern(MH), ToPattern(MH1)) << threads << " threads";
  }
  // The count goes back to 0 so that later tests do not run with the last count from the loop.
  SetParallelThreadCount(0);
  EXPECT_GT(MV.Sum(), 0);
  // Masks of the right size are reused; a call on a smaller picture shrinks them.
  GetStillArea(MV, MH, iImageR(4, 4, RealDat(0)), iImageR(4, 4, RealDat(0)), 4, 8);
  EXPECT_EQ(ToPattern(MV), Zeros(4, 4));
}

}  // namespace

/*
 * Tests the stabilizer's visibility window: validating a requested window, the free geometry
 * functions that clip, square and zoom the frame overlap, and the best-window recomputation over a
 * run. Point2D x is the row coordinate v and y the column coordinate h, both measured from the
 * frame centre, so FrameOutline(R, K) spans ±R/2 by ±K/2. InsidePolygon and NearlyInside test a
 * point against every directed edge, and Mapped moves a polygon by a transform. StabilizerProbe
 * writes the state a processed run would leave: frame size, pair motions, continuity flags,
 * corrections and frame number. This lets getBestVisibilityWindow, finishZoomUp, limitCorrection
 * and updateIntersectionPolygon run without any images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CorrectionSmoothing.h"
#include "Point2D.h"
#include "SeqStabilizerSupport.h"
#include "TestSupport.h"
#include "VisibilityPolygon.h"
#include "VisibilityWindow.h"
#include "iGlobalTrafo.h"
#include "iRandom.h"
#include "iSeqStabilizer.h"
#include "iVectorUC.h"

namespace {

using namespace seqtest;
using testsupport::Err;
using testsupport::ThrownText;

// ---------------------------------------------------------------------------
// Visibility window
// ---------------------------------------------------------------------------

TEST(VisibilityWindow, SetWindowChecksInOrder) {
  // Pairs a bad window, built with Window(left, right, up, down, width, height), with the exact
  // message its refusal must carry.
  struct Case {
    VisibilityWindow w;
    const char* message;
  };
  // Each case also breaks checks further down the list: the first has negative borders and a zero
  // height besides its zero width. The expected message therefore pins the order of the checks:
  // nonzero then positive width and height, then left, right, up and down, then the two border
  // sums.
  const Case cases[] = {
      {Window(-1, -1, -1, -1, 0, 0), "width needs to be nonzero"},
      {Window(0, 0, 0, 0, -4, 10), "width needs to be positive: -4"},
      {Window(-1, 0, 0, 0, 10, 0), "height needs to be nonzero"},
      {Window(0, 0, 0, 0, 10, -2), "height needs to be positive: -2"},
      {Window(-1, -1, 0, 0, 10, 10), "left border needs to be non-negative"},
      {Window(0, -1, -1, 0, 10, 10), "right border needs to be non-negative"},
      {Window(0, 0, -1, -1, 10, 10), "up border needs to be non-negative"},
      {Window(0, 0, 0, -1, 10, 10), "down border needs to be non-negative"},
      {Window(5, 5, 0, 0, 10, 10), "left and right borders (5 + 5) leave no column of width 10"},
      {Window(0, 0, 7, 4, 10, 10), "up and down borders (7 + 4) leave no row of height 10"},
  };
  const auto s = Make(Lengths(3, 3, 0, 0), Flags());
  const VisibilityWindow good = Window(1, 2, 3, 4, 64, 48);
  // A good window is set first so that each refusal can be shown to keep it; a successful set
  // returns 0.
  ASSERT_EQ(s->setVisibilityWindow(good), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownText([&] { s->setVisibilityWindow(c.w); }), Err("iSeqStabilizer::setVisibilityWindow", c.message))
        << c.w;
    // A refused window changes neither window.
    EXPECT_TRUE(SameWindow(s->getWindow(), good));
    // The requested window is also kept, not only the working one.
    EXPECT_TRUE(SameWindow(s->getRequestedWindow(), good));
  }
  // The refusals do not clear the set state left by the good window.
  EXPECT_TRUE(s->isWindowSet());
}

// In field mode the working window holds half columns: left and right 20 become 10 and width 720
// becomes 360, while the rows are unchanged. The requested window and the best window still report
// whole columns.
TEST(VisibilityWindow, FieldModeHalvesColumnsAndReportsThemWhole) {
  Flags f;
  f.fields = 1;
  const auto s = Make(Lengths(6, 6, 0, 0), f);
  const VisibilityWindow given = Window(20, 20, 10, 10, 720, 288);
  s->setVisibilityWindow(given);
  EXPECT_TRUE(SameWindow(s->getWindow(), Window(10, 10, 10, 10, 360, 288))) << s->getWindow();
  EXPECT_TRUE(SameWindow(s->getRequestedWindow(), given));
  VisibilityWindow best;
  s->getBestVisibilityWindow(best);
  EXPECT_TRUE(SameWindow(best, given)) << best;
}

// With no frame seen, the best window is the working window, which is still default-built, so the
// preset 9s are overwritten.
TEST(VisibilityWindow, BestWindowBeforeAnyFrameIsTheWorkingWindow) {
  const auto s = Make(Lengths(3, 3, 0, 0), Flags());
  VisibilityWindow best = Window(9, 9, 9, 9, 9, 9);
  s->getBestVisibilityWindow(best);
  EXPECT_TRUE(SameWindow(best, VisibilityWindow())) << best;
}

// Converting the polygon and building the zoom-up transform both need the frame size.
// updateIntersectionPolygon reports the range [0,0) because no correction is stored yet.
TEST(VisibilityWindow, OperationsThatNeedAFrameSizeFailBeforeTheFirstFrame) {
  const auto s = Make(Lengths(3, 3, 3, 3), Flags());
  EXPECT_EQ(ThrownText([&] { s->convertPolygon2Rectangle(); }),
            Err("iSeqStabilizer::convertPolygon2Rectangle", "have no info about image size"));
  iGlobalTrafo Z;
  EXPECT_EQ(ThrownText([&] { s->getZoomingUpTrafo(Z); }),
            Err("iSeqStabilizer::getZoomingUpTrafo", "have no info about image size"));
  EXPECT_EQ(ThrownText([&] { s->updateIntersectionPolygon(0); }),
            Err("iSeqStabilizer::updateIntersectionPolygon", "n=0 outsided valid range of [0,0)"));
  // With pans alone the polygon is never needed, so nothing is checked.
  const auto pans = Make(Lengths(3, 3, 1, 0), Flags());
  EXPECT_NO_THROW(pans->updateIntersectionPolygon(7));
  // Without zoom-up nothing happens at the end of a segment.
  EXPECT_NO_THROW(s->finishZoomUp());
}

// iterateOnPolygon moves the iterator one step and wraps from the last of the four corners back to
// begin; given end it throws instead of wrapping.
TEST(VisibilityWindow, IterateOnPolygonWrapsAndRefusesTheEnd) {
  const auto s = Make(Lengths(3, 3, 3, 3), Flags());
  const iSeqStabilizer::PointList list = FrameOutline(10, 20);
  auto it = list.cbegin();
  for (int i = 0; i < 3; ++i) s->iterateOnPolygon(it, list);
  EXPECT_EQ(it, list.cbegin() + 3);
  s->iterateOnPolygon(it, list);
  EXPECT_EQ(it, list.cbegin());
  auto end = list.cend();
  EXPECT_EQ(ThrownText([&] { s->iterateOnPolygon(end, list); }),
            Err("iSeqStabilizer::iterateOnPolygon", "iterator beyond list"));
}

// ---------------------------------------------------------------------------
// Intersection polygon and rectangle search
// ---------------------------------------------------------------------------

bool InsidePolygon(const VisibilityPolygon& polygon, const Point2D& p) {
  // A point passes only if InsideEdge holds for every edge, the last edge closing back to vertex
  // 0. An empty polygon has no edges, so every point counts as inside.
  for (size_t i = 0; i < polygon.size(); ++i) {
    if (!InsideEdge(polygon[i], polygon[(i + 1) % polygon.size()], p)) return false;
  }
  return true;
}

// Inside up to the rounding of a computed intersection point.
bool NearlyInside(const VisibilityPolygon& polygon, const Point2D& p, double tol) {
  // Uses the same edge walk as InsidePolygon, but with a signed distance instead of a yes or no.
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point2D& a = polygon[i];
    const Point2D& b = polygon[(i + 1) % polygon.size()];
    // Zero-length edges (repeated vertices) are skipped by the len > 0 test below instead of
    // dividing by zero.
    const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    // Cross product of the edge a→b with a→p, positive on the inside for the outline's order. For
    // the edge (-50,-80.5)→(50,-80.5) and p = (0,0): s = 100·80.5 = 8050, so p is inside. A
    // negative tol, as used with -0.5 below, demands that much margin inside every edge.
    const double s = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
                     (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
    if (len > 0 && s / len < -tol) return false;
  }
  return true;
}

// Applies M's matrix to each vertex in turn, so the result keeps the vertex order of poly.
VisibilityPolygon Mapped(const VisibilityPolygon& poly, const iGlobalTrafo& M) {
  VisibilityPolygon out;
  for (const Point2D& p : poly) out.push_back(Point2D::GlobalTrafo(p, M.GetTrafoMatrix()));
  return out;
}

// With 161 columns the half width is 80.5, so the corners fall on half pixels. The order is
// top-left, bottom-left, bottom-right, top-right.
TEST(VisibilityWindow, FrameOutlineRunsTopLeftBottomLeftBottomRightTopRight) {
  const VisibilityPolygon o = FrameOutline(100, 161);
  ASSERT_EQ(o.size(), 4u);
  EXPECT_FLOAT_EQ(o[0].x, -50.0f);
  EXPECT_FLOAT_EQ(o[0].y, -80.5f);
  EXPECT_FLOAT_EQ(o[1].x, 50.0f);
  EXPECT_FLOAT_EQ(o[1].y, -80.5f);
  EXPECT_FLOAT_EQ(o[2].x, 50.0f);
  EXPECT_FLOAT_EQ(o[2].y, 80.5f);
  EXPECT_FLOAT_EQ(o[3].x, -50.0f);
  EXPECT_FLOAT_EQ(o[3].y, 80.5f);
  EXPECT_TRUE(InsidePolygon(o, Point2D(0, 0)));
  EXPECT_TRUE(InsidePolygon(o, Point2D(50, 80.5f)));  // on the outline counts as inside
  EXPECT_FALSE(InsidePolygon(o, Point2D(51, 0)));
}

// For each motion, every clipped vertex must lie in both the frame and the moved frame, up to the
// rounding of computed intersections. Points well inside both must lie in the result.
TEST(VisibilityWindow, ClippingKeepsTheIntersection) {
  const long R = 100;
  const long K = 160;
  struct Case {
    double v, h, zoom, rot;
  };
  // Each case is (v, h, zoom, rot) as passed to Params; all are small enough for the frames to
  // overlap.
  const Case cases[] = {{3, -5, 0, 0}, {0, 0, 0, 0.08}, {4, 2, -0.05, -0.03}, {-6, 9, 0.04, 0.1}};
  for (const Case& c : cases) {
    VisibilityPolygon polygon = FrameOutline(R, K);
    const iGlobalTrafo M(Vector2Trafo(Params(c.v, c.h, c.zoom, c.rot)));
    ClipPolygonByFrame(polygon, M, R, K);
    // The overlap must stay a real polygon, not collapse below three corners.
    ASSERT_GE(polygon.size(), 3u);
    const VisibilityPolygon frame = FrameOutline(R, K);
    const VisibilityPolygon moved = Mapped(frame, M);
    for (const Point2D& p : polygon) {
      EXPECT_TRUE(NearlyInside(frame, p, 1e-3)) << p.x << "," << p.y;
      EXPECT_TRUE(NearlyInside(moved, p, 1e-3)) << p.x << "," << p.y;
    }
    // Points well inside both are inside the result.
    for (double v = -45; v <= 45; v += 9) {
      for (double h = -75; h <= 75; h += 15) {
        const Point2D p(static_cast<RealDat>(v), static_cast<RealDat>(h));
        // The tolerance of -0.5 keeps points within half a pixel of either border out of the
        // check, where rounding could decide either way.
        if (NearlyInside(frame, p, -0.5) && NearlyInside(moved, p, -0.5)) {
          EXPECT_TRUE(InsidePolygon(polygon, p)) << v << "," << h;
        }
      }
    }
  }
}

// The frame spans [-50,50] by [-80,80], and the copy shifted by (2,-3) spans [-48,52] by [-83,77].
// Their overlap is [-48,50] by [-80,77], the four bounds expected below.
TEST(VisibilityWindow, ClippingAShiftGivesTheOverlapRectangle) {
  VisibilityPolygon polygon = FrameOutline(100, 160);
  ClipPolygonByFrame(polygon, iGlobalTrafo(Vector2Trafo(Params(2, -3, 0, 0))), 100, 160);
  float minV = 1e9f, maxV = -1e9f, minH = 1e9f, maxH = -1e9f;
  for (const Point2D& p : polygon) {
    minV = std::min(minV, p.x);
    maxV = std::max(maxV, p.x);
    minH = std::min(minH, p.y);
    maxH = std::max(maxH, p.y);
  }
  EXPECT_FLOAT_EQ(minV, -48.0f);
  EXPECT_FLOAT_EQ(maxV, 50.0f);
  EXPECT_FLOAT_EQ(minH, -80.0f);
  EXPECT_FLOAT_EQ(maxH, 77.0f);
}

// A 500-row shift moves the copy wholly off a 100-row frame, so nothing remains. Clipping the
// empty polygon again leaves it empty.
TEST(VisibilityWindow, ClippingByADisjointFrameEmptiesThePolygon) {
  VisibilityPolygon polygon = FrameOutline(100, 160);
  ClipPolygonByFrame(polygon, iGlobalTrafo(Vector2Trafo(Params(500, 0, 0, 0))), 100, 160);
  EXPECT_TRUE(polygon.empty());
  ClipPolygonByFrame(polygon, iGlobalTrafo(Vector2Trafo(Params(1, 0, 0, 0.1))), 100, 160);
  EXPECT_TRUE(polygon.empty());
}

// The intersection of the frame with a rotated and zoomed copy: more than four corners.
VisibilityPolygon RotatedOverlap(long R, long K, double rot, double zoom) {
  // The shift (2,-3) combined with a rotation cuts the corners at angles, so the overlap has more
  // than four vertices.
  VisibilityPolygon polygon = FrameOutline(R, K);
  ClipPolygonByFrame(polygon, iGlobalTrafo(Vector2Trafo(Params(2, -3, zoom, rot))), R, K);
  return polygon;
}

// An ASSERT here ends only this helper; the calling test goes on.
void ExpectRectangleInside(const VisibilityPolygon& rect, const VisibilityPolygon& polygon) {
  ASSERT_EQ(rect.size(), 4u);
  // TL, BL, BR, TR of an axis-parallel rectangle.
  EXPECT_EQ(rect[0].y, rect[1].y);
  EXPECT_EQ(rect[1].x, rect[2].x);
  EXPECT_EQ(rect[2].y, rect[3].y);
  EXPECT_EQ(rect[3].x, rect[0].x);
  EXPECT_LE(rect[0].x, rect[1].x);
  EXPECT_LE(rect[1].y, rect[2].y);
  for (const Point2D& p : rect) EXPECT_TRUE(InsidePolygon(polygon, p)) << p.x << "," << p.y;
}

// Two searches on the same polygon must give bit-identical rectangles, for both aspect modes. Each
// rectangle must also stay inside the polygon and keep most of the frame.
TEST(VisibilityWindow, RectangleSearchStaysInsideAndIsDeterministic) {
  const long R = 100;
  const long K = 160;
  const VisibilityPolygon polygon = RotatedOverlap(R, K, 0.06, 0.01);
  ASSERT_GT(polygon.size(), 4u);
  for (bool keepAspect : {false, true}) {
    const VisibilityPolygon a = SearchRectangle(polygon, R, K, keepAspect);
    const VisibilityPolygon b = SearchRectangle(polygon, R, K, keepAspect);
    ExpectRectangleInside(a, polygon);
    ASSERT_EQ(b.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(a[i].x, b[i].x);
      EXPECT_EQ(a[i].y, b[i].y);
    }
    // Height runs along x from the top-left to the bottom-left corner, and width along y from the
    // bottom-left to the bottom-right corner.
    const double height = static_cast<double>(a[1].x) - a[0].x;
    const double width = static_cast<double>(a[2].y) - a[1].y;
    // A rotation of 0.06 loses at most about 0.06 * 160 rows and 0.06 * 100 columns per side.
    EXPECT_GT(height, 60.0) << "keepAspect " << keepAspect;
    EXPECT_GT(width, 110.0) << "keepAspect " << keepAspect;
    if (keepAspect) {
      // Keeping the aspect means height / width ≈ R / K = 100 / 160 = 0.625.
      EXPECT_NEAR(height / width, static_cast<double>(R) / K, 1e-3);
    }
  }
}

TEST(VisibilityWindow, RectangleSearchShrinksAStartThatIsNotCovered) {
  // A thin sliver along the diagonal: its corners are far from the centre in both directions,
  // so the first rectangle reaches far outside it.
  VisibilityPolygon sliver = {{-90, -100}, {5, -5}, {100, 90}, {90, 100}, {-100, -90}};
  ASSERT_TRUE(InsidePolygon(sliver, Point2D(0, 0)));
  ASSERT_FALSE(InsidePolygon(sliver, Point2D(20, -20)));
  // The search must shrink its start until all four corners lie inside the sliver.
  const VisibilityPolygon rect = SearchRectangle(sliver, 100, 100, false);
  ExpectRectangleInside(rect, sliver);
  // A degenerate polygon (a line) has no inside point apart from the line itself.
  const VisibilityPolygon line = {{0, 0}, {10, 10}, {20, 20}};
  const VisibilityPolygon onLine = SearchRectangle(line, 100, 100, false);
  // Only the returned points are checked, so an empty result also passes.
  for (const Point2D& p : onLine) EXPECT_TRUE(InsidePolygon(line, p));
}

// Extents are signed offsets from the frame edges. For left and up, the rectangle's left column
// plus K/2 and its top row plus R/2. For right and down, its right column minus K/2 and its bottom
// row minus R/2.
TEST(VisibilityWindow, PolygonToRectangleCases) {
  const long R = 100;
  const long K = 160;
  // Fewer than 3 points: nothing is covered.
  {
    VisibilityPolygon two = {{0, 0}, {1, 1}};
    CorrectionExtents e;
    PolygonToRectangle(two, R, K, false, e);
    EXPECT_TRUE(two.empty());
    const VisibilityWindow w = BordersToWindow(e, R, K, false, false);
    // Fewer than three points leave no covered area. The extents then turn into a window whose
    // right border is all K columns and whose down border is all R rows.
    EXPECT_TRUE(SameWindow(w, Window(0, K, 0, R, K, R))) << w;
  }
  // Four points of a slightly tilted quadrilateral: the axis-parallel rectangle inside.
  {
    // Squaring takes the inner bounds. Top is max(-48,-47) = -47, bottom is min(49,50) = 49, left
    // is max(-78,-79) = -78 and right is min(77,78) = 77. This gives left 2, down -1, right -3 and
    // up 3.
    VisibilityPolygon quad = {{-48, -78}, {49, -79}, {50, 77}, {-47, 78}};
    CorrectionExtents e;
    PolygonToRectangle(quad, R, K, false, e);
    EXPECT_FLOAT_EQ(e.left, -78.0f + 80.0f);
    EXPECT_FLOAT_EQ(e.down, 49.0f - 50.0f);
    EXPECT_FLOAT_EQ(e.right, 77.0f - 80.0f);
    EXPECT_FLOAT_EQ(e.up, -47.0f + 50.0f);
    ASSERT_EQ(quad.size(), 4u);
    ExpectRectangleInside(quad, {{-48, -78}, {49, -79}, {50, 77}, {-47, 78}});
  }
  // Four points whose sides cross after squaring: nothing is covered.
  {
    // After squaring, the left side is max(-60,20) = 20 and the right side is min(40,-40) = -40.
    // With left beyond right the rectangle is empty, and down and right take the full -R and -K.
    VisibilityPolygon slim = {{-50, -60}, {50, 20}, {50, 40}, {-50, -40}};
    CorrectionExtents e;
    PolygonToRectangle(slim, R, K, false, e);
    EXPECT_TRUE(slim.empty());
    EXPECT_EQ(e.down, -static_cast<RealDat>(R));
    EXPECT_EQ(e.right, -static_cast<RealDat>(K));
  }
  // More points: the search, whose rectangle becomes the polygon and the extents.
  {
    // With more than four vertices PolygonToRectangle runs the rectangle search. The search result
    // replaces the polygon, and its corners give the extents.
    VisibilityPolygon polygon = RotatedOverlap(R, K, 0.05, 0.0);
    const VisibilityPolygon original = polygon;
    CorrectionExtents e;
    PolygonToRectangle(polygon, R, K, false, e);
    ExpectRectangleInside(polygon, original);
    EXPECT_FLOAT_EQ(e.left, 80.0f + polygon[0].y);
    EXPECT_FLOAT_EQ(e.down, polygon[1].x - 50.0f);
    EXPECT_FLOAT_EQ(e.right, polygon[2].y - 80.0f);
    EXPECT_FLOAT_EQ(e.up, 50.0f + polygon[3].x);
    // The window from these extents lies inside the rectangle.
    const VisibilityWindow w = BordersToWindow(e, R, K, false, false);
    // w.left - 80 is the column of the window's left edge; rounding outward may only move it
    // inward from the rectangle. The next three checks do the same for the right, top and bottom
    // edges.
    EXPECT_GE(w.left - 80.0, polygon[0].y);
    EXPECT_LE(80.0 - w.right, polygon[2].y);
    EXPECT_GE(w.up - 50.0, polygon[0].x);
    EXPECT_LE(50.0 - w.down, polygon[1].x);
  }
}

TEST(VisibilityWindow, BordersToWindowRoundsOutward) {
  // Pans from -3.5 to 6.2 along v and from -1 to 0 along h.
  CorrectionExtents e;
  e.up = 6.2f;
  e.down = -3.5f;
  e.left = 0.0f;
  e.right = -1.0f;
  const VisibilityWindow w = BordersToWindow(e, 288, 720, false, false);
  EXPECT_TRUE(SameWindow(w, Window(0, 1, 7, 4, 720, 288))) << w;
}

TEST(VisibilityWindow, BordersToWindowKeepsTheAspect) {
  // 600 columns by 288 rows covered in a 720 x 288 frame: rows shrink by 24 on each side.
  CorrectionExtents e;
  e.left = 60;
  e.right = -60;
  // 600 columns at the frame aspect 288/720 allow 240 rows, so 48 rows go, 24 from each side. The
  // new up and down extents are written back into e.
  const VisibilityWindow w = BordersToWindow(e, 288, 720, true, false);
  EXPECT_TRUE(SameWindow(w, Window(60, 60, 24, 24, 720, 288))) << w;
  EXPECT_FLOAT_EQ(e.up, 24.0f);
  EXPECT_FLOAT_EQ(e.down, -24.0f);
  // Too few columns for the rows: the columns shrink instead.
  CorrectionExtents f;
  f.up = 44;
  f.down = -44;
  // 200 rows at the frame aspect need 500 columns, so 220 columns go, 110 from each side.
  const VisibilityWindow v = BordersToWindow(f, 288, 720, true, false);
  EXPECT_TRUE(SameWindow(v, Window(110, 110, 44, 44, 720, 288))) << v;
}

TEST(VisibilityWindow, BordersToWindowEvenForYuvAndClampedToTheFrame) {
  CorrectionExtents e;
  e.up = 4.2f;   // 5 -> 6
  e.down = -2;   // stays 2
  e.left = 1;    // 1 -> 2
  e.right = -3;  // 3 -> 4
  // In YUV mode each border is rounded up and then raised to the next even number.
  EXPECT_TRUE(SameWindow(BordersToWindow(e, 100, 160, false, true), Window(2, 4, 6, 2, 160, 100)));
  CorrectionExtents wild;
  wild.up = 1e9f;
  wild.down = std::nanf("");
  wild.left = -3;
  wild.right = 0;
  // An up extent of 1e9 is clamped to the full 100 rows, and a NaN down extent also gives the full
  // 100. A left extent of -3 points the wrong way and gives no border.
  EXPECT_TRUE(SameWindow(BordersToWindow(wild, 100, 160, false, false), Window(0, 0, 100, 100, 160, 100)));
}

// Maps (v, h) with an affine transform.
Point2D Apply(const iGlobalTrafo& Z, double v, double h) {
  return Point2D::GlobalTrafo(Point2D(static_cast<RealDat>(v), static_cast<RealDat>(h)), Z.GetTrafoMatrix());
}

// The first window has 560 rows by 700 columns, already 0.8 like 576 by 720. Its corners map onto
// the frame corners with the scales 576/560 and 720/700.
TEST(VisibilityWindow, ZoomUpMapsTheWindowOntoTheFrame) {
  const long R = 576;
  const long K = 720;
  // Already of the frame's aspect: 8 border rows and 10 border columns on every side.
  iGlobalTrafo Z;
  ZoomingUpTrafo(Z, Window(10, 10, 8, 8, K, R), R, K);
  EXPECT_EQ(Z.GetType(), iTrafoType::kAffine);
  const Point2D tl = Apply(Z, 8 - 288.0, 10 - 360.0);
  const Point2D br = Apply(Z, 288.0 - 8, 360.0 - 10);
  EXPECT_NEAR(tl.x, -288.0, 1e-3);
  EXPECT_NEAR(tl.y, -360.0, 1e-3);
  EXPECT_NEAR(br.x, 288.0, 1e-3);
  EXPECT_NEAR(br.y, 360.0, 1e-3);
  EXPECT_NEAR(Z.GetElement(0, 0), 576.0 / 560.0, 1e-5);
  EXPECT_NEAR(Z.GetElement(1, 1), 720.0 / 700.0, 1e-5);

  // A window of another aspect is cut to the frame's aspect first: the zoom is uniform.
  ZoomingUpTrafo(Z, Window(8, 8, 4, 4, K, R), R, K);
  EXPECT_NEAR(Z.GetElement(0, 0), Z.GetElement(1, 1), 1e-5);
  EXPECT_NEAR(Z.GetElement(1, 1), 720.0 / 704.0, 1e-5);
  EXPECT_NEAR(Z.GetElement(0, 2), 0.0, 1e-3);  // symmetric borders: centred
  EXPECT_NEAR(Z.GetElement(1, 2), 0.0, 1e-3);

  // Off-centre window: its centre goes to the frame centre.
  ZoomingUpTrafo(Z, Window(40, 0, 32, 0, K, R), R, K);
  const Point2D c = Apply(Z, 16.0, 20.0);
  EXPECT_NEAR(c.x, 0.0, 1e-3);
  EXPECT_NEAR(c.y, 0.0, 1e-3);
}

// The first window has no rows or columns left, and the second has 160 - 200 columns. Both yield
// the identity, still typed affine.
TEST(VisibilityWindow, ZoomUpOfAnEmptyWindowIsTheIdentity) {
  iGlobalTrafo Z;
  for (const VisibilityWindow& w : {Window(0, 160, 0, 100, 160, 100), Window(100, 100, 0, 0, 160, 100)}) {
    ZoomingUpTrafo(Z, w, 100, 160);
    EXPECT_TRUE(Z.isIdentity(1e-6f)) << w;
    EXPECT_EQ(Z.GetType(), iTrafoType::kAffine);
  }
}

// ---------------------------------------------------------------------------
// Best window and zoom-up over a faked run
// ---------------------------------------------------------------------------

// A stabilizer whose run is faked: frame size, pair motions and corrections are set directly,
// as the per-frame step would leave them.
class StabilizerProbe : public iSeqStabilizer {
public:
  using iSeqStabilizer::iSeqStabilizer;

  // Fills the protected members directly. pairMotion gets four parameters per pair in at least 100
  // rows, and each given pair is marked continuous. The polygon is reset to the frame outline and
  // frames identity corrections are stored. The frame number is set one past the last frame, as if
  // all were processed.
  void FakeRun(long R, long K, const std::vector<std::array<double, 4>>& pairs, long frames) {
    frameRows = static_cast<int32_t>(R);
    frameCols = static_cast<int32_t>(K);
    const long rows = std::max(100L, static_cast<long>(pairs.size()));
    pairMotion.ResizeAndClear(rows, 4);
    pairContinuous = iVectorUC(rows, static_cast<unsigned char>(0));
    for (size_t r = 0; r < pairs.size(); ++r) {
      for (int i = 0; i < 4; ++i) pairMotion.SetElement(static_cast<long>(r), i, static_cast<RealDat>(pairs[r][i]));
      pairContinuous.SetElement(static_cast<long>(r), 1);
    }
    pairCount = static_cast<int32_t>(pairs.size());
    polygon = FrameOutline(R, K);
    corrections.assign(static_cast<size_t>(frames), iGlobalTrafo());
    correctionCount = static_cast<int32_t>(frames);
    currentFrameNumber = frames + 1;
  }
  void SetCorrection(long k, const iGlobalTrafo& C) { corrections[static_cast<size_t>(k)] = C; }
  void SetExtents(RealDat up, RealDat down, RealDat right, RealDat left) {
    extentUp = up;
    extentDown = down;
    extentRight = right;
    extentLeft = left;
  }
  void SetFrameNumber(long n) { currentFrameNumber = n; }
  // Marks pair r as a scene cut: its motion is not continuous.
  void Cut(long r) { pairContinuous.SetElement(r, 0); }
  void SetYuvInput() { yuvInput = 1; }
  // Exposes the start of the current zoom-up segment, set by finishZoomUp.
  long ZoomSegmentStart() const { return zoomSegmentStart; }
};

// Passes the flags in the order the iSeqStabilizer constructor takes them.
std::unique_ptr<StabilizerProbe> MakeProbe(const iVectorUC& lengths, const Flags& f) {
  return std::make_unique<StabilizerProbe>(lengths, f.limitToWindow, f.crop, f.fill, f.zeroRotation, f.integerPan,
                                           f.zoomUp, f.keepAspect, f.fields, f.sideBySide, 3);
}

// A shaky camera: a slow drift plus a fixed pseudo-random shake in every parameter.
std::vector<std::array<double, 4>> ShakyPairs(long n, double rotation, double zoom) {
  // The fixed seed makes every call return the same pairs, so the expected chain can be recomputed
  // from them. Each pair is a drift of 0.3 rows and -0.2 columns plus shake, with zoom and
  // rotation scaled by the given amplitudes; zero amplitudes give pure pans.
  iRandom rng(11);
  const auto u = [&rng] { return rng.Next() / 32767.0 - 0.5; };
  std::vector<std::array<double, 4>> pairs;
  for (long r = 0; r < n; ++r) pairs.push_back({0.3 + 6 * u(), -0.2 + 6 * u(), zoom * u(), rotation * u()});
  return pairs;
}

// The corrections the recomputation of the best window makes: the chain without limits.
std::vector<iGlobalTrafo> ChainCorrections(const std::vector<std::array<double, 4>>& pairs, const iVectorUC& lengths,
                                           long frames) {
  // PairRun is built over the same pairs and lengths as the probe, and each vector of its chain
  // becomes a transform.
  PairRun run(static_cast<long>(pairs.size()), lengths);
  for (size_t r = 0; r < pairs.size(); ++r) {
    run.SetPair(static_cast<long>(r), pairs[r][0], pairs[r][1], pairs[r][2], pairs[r][3]);
  }
  std::vector<iGlobalTrafo> out;
  for (const iVectorR& q : run.Chain(frames)) out.emplace_back(Vector2Trafo(q));
  return out;
}

// Like WindowCovered, allowing the window to stick out by tol pixels (float rounding).
bool WindowCoveredWithin(const iGlobalTrafo& C, const VisibilityWindow& w, long R, long K, double tol) {
  const RealDat R2 = static_cast<RealDat>(R / 2.0);
  const RealDat K2 = static_cast<RealDat>(K / 2.0);
  // The frame corners are listed top-left, top-right, bottom-right, bottom-left, the reverse of
  // FrameOutline. So s is negative on the inside here, and a window corner beyond tol on the
  // positive side is outside.
  const Point2D frame[4] = {{-R2, -K2}, {-R2, K2}, {R2, K2}, {R2, -K2}};
  // The window's edges in centred coordinates: for example, up 8 in 100 rows gives top = -42.
  const double top = w.up - R / 2.0, bottom = R / 2.0 - w.down, left = w.left - K / 2.0, right = K / 2.0 - w.right;
  const double corners[4][2] = {{top, left}, {top, right}, {bottom, right}, {bottom, left}};
  const iRealField M = C.GetTrafoMatrix();
  Point2D t[4];
  for (int i = 0; i < 4; ++i) t[i] = Point2D::GlobalTrafo(frame[i], M);
  for (int i = 0; i < 4; ++i) {
    const Point2D& a = t[i];
    const Point2D& b = t[(i + 1) % 4];
    const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    for (const auto& p : corners) {
      const double s = (static_cast<double>(b.x) - a.x) * (p[1] - a.y) - (static_cast<double>(b.y) - a.y) * (p[0] - a.x);
      if (s / len > tol) return false;
    }
  }
  return true;
}

// For pans only, the best window comes from the largest translation of any chained correction in
// each direction. A positive column shift needs a left border and a negative one a right border;
// likewise for rows with up and down.
TEST(VisibilityWindowBest, PansOnlyWindowComesFromTheLargestShifts) {
  const iVectorUC lengths = Lengths(5, 5, 0, 0);
  const auto s = MakeProbe(lengths, Flags());
  const auto pairs = ShakyPairs(30, 0, 0);
  s->FakeRun(100, 160, pairs, 25);
  // Extents and window of the engine before: they must be put back.
  s->SetExtents(1, -2, -3, 4);
  VisibilityWindow best;
  s->getBestVisibilityWindow(best);

  double up = 0, down = 0, left = 0, right = 0;
  for (const iGlobalTrafo& C : ChainCorrections(pairs, lengths, 25)) {
    up = std::max(up, static_cast<double>(C.GetElement(0, 2)));
    down = std::max(down, -static_cast<double>(C.GetElement(0, 2)));
    left = std::max(left, static_cast<double>(C.GetElement(1, 2)));
    right = std::max(right, -static_cast<double>(C.GetElement(1, 2)));
  }
  ASSERT_GT(up + down + left + right, 4.0);  // the shake must move the frames
  // 1e-4 is taken off before ceil so that a float landing just above a whole number is not rounded
  // up a pixel.
  const VisibilityWindow want = Window(static_cast<int32_t>(std::ceil(left - 1e-4)),
                                       static_cast<int32_t>(std::ceil(right - 1e-4)),
                                       static_cast<int32_t>(std::ceil(up - 1e-4)),
                                       static_cast<int32_t>(std::ceil(down - 1e-4)), 160, 100);
  EXPECT_TRUE(SameWindow(best, want)) << best << " want " << want;

  // The engine's state is unchanged.
  EXPECT_EQ(s->getExtentUp(), 1.0f);
  EXPECT_EQ(s->getExtentDown(), -2.0f);
  EXPECT_EQ(s->getExtentRight(), -3.0f);
  EXPECT_EQ(s->getExtentLeft(), 4.0f);
  EXPECT_TRUE(SameWindow(s->getWindow(), VisibilityWindow()));
  // The recomputation does not write its corrections back; the stored ones stay the identities
  // FakeRun set.
  for (long k = 0; k < 25; ++k) EXPECT_TRUE(s->getStoredCorrection(k).isIdentity(1e-9f)) << k;
  EXPECT_EQ(s->getPolygon().size(), 4u);
}

// With rotation and zoom in the shake, every unlimited chain correction must still cover the best
// window, within 1e-3 pixels for float rounding. This holds with and without keeping the aspect.
TEST(VisibilityWindowBest, EveryCorrectedFrameCoversTheBestWindow) {
  for (bool keepAspect : {false, true}) {
    const iVectorUC lengths = Lengths(6, 6, 6, 6);
    Flags f;
    f.keepAspect = keepAspect ? 1 : 0;
    const auto s = MakeProbe(lengths, f);
    const auto pairs = ShakyPairs(40, 0.02, 0.01);
    s->FakeRun(120, 160, pairs, 34);
    VisibilityWindow best;
    s->getBestVisibilityWindow(best);
    EXPECT_EQ(best.width, 160);
    EXPECT_EQ(best.height, 120);
    const long rows = best.height - best.up - best.down;
    const long cols = best.width - best.left - best.right;
    EXPECT_GT(rows, 60) << best;
    EXPECT_GT(cols, 80) << best;
    if (keepAspect) {
      // The 0.03 margin leaves room for rounding the borders to whole pixels.
      EXPECT_NEAR(static_cast<double>(rows) / cols, 120.0 / 160.0, 0.03) << best;
    }
    const std::vector<iGlobalTrafo> chain = ChainCorrections(pairs, lengths, 34);
    for (size_t k = 0; k < chain.size(); ++k) {
      EXPECT_TRUE(WindowCoveredWithin(chain[k], best, 120, 160, 1e-3)) << "frame " << k + 1 << " window " << best;
    }
    // Asked again, the same window (the search is seeded the same way every time).
    VisibilityWindow again;
    s->getBestVisibilityWindow(again);
    EXPECT_TRUE(SameWindow(best, again));
  }
}

// Pair 9 jumps 40 rows while all other pairs are still. Without a cut the frames around the jump
// shift, and the window needs more than 20 border rows.
TEST(VisibilityWindowBest, SceneCutRestartsTheHistory) {
  const iVectorUC lengths = Lengths(5, 5, 0, 0);
  std::vector<std::array<double, 4>> pairs(20, {0, 0, 0, 0});
  pairs[9] = {40, 0, 0, 0};
  VisibilityWindow best;
  // Without a cut the jump shifts the frames around it.
  const auto s = MakeProbe(lengths, Flags());
  s->FakeRun(100, 160, pairs, 15);
  s->getBestVisibilityWindow(best);
  EXPECT_GT(best.up + best.down, 20) << best;
  // A jump across a cut is no motion: nothing is shifted.
  const auto cut = MakeProbe(lengths, Flags());
  cut->FakeRun(100, 160, pairs, 15);
  // With pair 9 cut, its jump is not treated as motion, so no frame shifts and the window has no
  // borders.
  cut->Cut(9);
  cut->getBestVisibilityWindow(best);
  EXPECT_TRUE(SameWindow(best, Window(0, 0, 0, 0, 160, 100))) << best;
}

TEST(VisibilityWindowBest, FieldModeReportsWholeColumnsAfterTheRecomputation) {
  Flags f;
  f.fields = 1;
  const iVectorUC lengths = Lengths(5, 5, 0, 0);
  const auto s = MakeProbe(lengths, f);
  std::vector<std::array<double, 4>> pairs(20, {0, 0, 0, 0});
  pairs[0] = {0, 10, 0, 0};  // 10 half columns to the right between frames 1 and 2
  s->FakeRun(288, 360, pairs, 15);
  VisibilityWindow best;
  s->getBestVisibilityWindow(best);
  // Frame 2 is moved back by 8 half columns: 8 border half columns on the right.
  EXPECT_TRUE(SameWindow(best, Window(0, 16, 0, 0, 720, 288))) << best;
}

TEST(VisibilityWindowBest, YuvFramesNeedEvenWindowValues) {
  struct Case {
    VisibilityWindow w;
    const char* message;
  };
  // With YUV input every value must be even, checked in order: width, height, left, right, up,
  // down. Each case fixes the fault of the one before, so each message names the next check.
  const Case cases[] = {
      {Window(1, 1, 1, 1, 63, 47), "width needs to be even"},
      {Window(1, 1, 1, 1, 64, 47), "height needs to be even"},
      {Window(1, 1, 1, 1, 64, 48), "left needs to be even"},
      {Window(2, 1, 1, 1, 64, 48), "right needs to be even"},
      {Window(2, 2, 1, 1, 64, 48), "up needs to be even"},
      {Window(2, 2, 2, 1, 64, 48), "down needs to be even"},
  };
  const auto s = MakeProbe(Lengths(3, 3, 0, 0), Flags());
  s->SetYuvInput();
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownText([&] { s->setVisibilityWindow(c.w); }), Err("iSeqStabilizer::setVisibilityWindow", c.message))
        << c.w;
  }
  // None of the refused windows counts as set.
  EXPECT_FALSE(s->isWindowSet());
  EXPECT_EQ(s->setVisibilityWindow(Window(2, 2, 2, 2, 64, 48)), 0);
  EXPECT_TRUE(s->isWindowSet());
}

// limitCorrection clamps a correction's shift to the working window's borders. With down 6, the
// row shift -9 becomes -6; with left and right 4, the column shift 9 becomes 4.
TEST(VisibilityWindowBest, LimitCorrectionUsesTheWorkingWindow) {
  const auto s = MakeProbe(Lengths(5, 5, 0, 0), Flags());
  s->FakeRun(100, 160, std::vector<std::array<double, 4>>(10, {0, 0, 0, 0}), 3);
  iGlobalTrafo C(Vector2Trafo(Params(-9, 9, 0, 0)));
  s->limitCorrection(C);  // no window yet: unchanged
  EXPECT_FLOAT_EQ(C.GetElement(0, 2), -9.0f);
  s->setVisibilityWindow(Window(4, 4, 10, 6, 160, 100));
  s->limitCorrection(C);
  EXPECT_FLOAT_EQ(C.GetElement(0, 2), -6.0f);
  EXPECT_FLOAT_EQ(C.GetElement(1, 2), 4.0f);
}

// Correction k is a shift of k - 2 rows. The extents up 4, down -2, right -8 and left 8 give the
// window (8, 8, 4, 2). Frame number 6 means frames 1 to 5 are done, so corrections 0 to 4 get the
// zoom applied on the left and correction 5 is untouched.
TEST(VisibilityWindowBest, ZoomUpSegmentRewritesItsCorrections) {
  Flags f;
  f.zoomUp = 1;
  const auto s = MakeProbe(Lengths(5, 5, 0, 0), f);
  s->FakeRun(100, 160, std::vector<std::array<double, 4>>(10, {0, 0, 0, 0}), 6);
  for (long k = 0; k < 6; ++k) s->SetCorrection(k, iGlobalTrafo(Vector2Trafo(Params(k - 2.0, 0, 0, 0))));
  s->SetExtents(4, -2, -8, 8);
  s->SetFrameNumber(6);  // frames 1 to 5 are done
  s->finishZoomUp();
  // The window of the extents, and the zoom that maps it onto the frame.
  EXPECT_TRUE(SameWindow(s->getWindow(), Window(8, 8, 4, 2, 160, 100))) << s->getWindow();
  iGlobalTrafo Z;
  ZoomingUpTrafo(Z, s->getWindow(), 100, 160);
  for (long k = 0; k < 6; ++k) {
    iGlobalTrafo want(Vector2Trafo(Params(k - 2.0, 0, 0, 0)));
    if (k <= 4) want.MultLeft(Z);  // frames 1 to 5 of the segment
    EXPECT_TRUE(s->getStoredCorrection(k).GetTrafoMatrix().isEqual(want.GetTrafoMatrix(), 1e-5f)) << k;
  }
  // The next segment starts at correction 5, and the extents and polygon are reset for it.
  EXPECT_EQ(s->ZoomSegmentStart(), 5);
  EXPECT_EQ(s->getExtentUp(), 0.0f);
  EXPECT_EQ(s->getExtentDown(), 0.0f);
  EXPECT_EQ(s->getPolygon().size(), 4u);

  // A frame number beyond the corrections is refused.
  s->SetFrameNumber(8);
  EXPECT_EQ(ThrownText([&] { s->setZoomUp(); }),
            Err("iSeqStabilizer::setZoomUp", "nImg=8 is larger than number of estimated corrections 6"));
}

// updateIntersectionPolygon clips the polygon by the stored correction n. The identity at n = 1
// keeps four corners; the rotated shift at n = 2 must match a direct clip exactly; n = 3 is past
// the three stored corrections.
TEST(VisibilityWindowBest, UpdateIntersectionPolygonClipsByTheStoredCorrection) {
  const auto s = MakeProbe(Lengths(5, 5, 5, 5), Flags());
  s->FakeRun(100, 160, std::vector<std::array<double, 4>>(10, {0, 0, 0, 0}), 3);
  s->updateIntersectionPolygon(1);  // the identity leaves it alone
  EXPECT_EQ(s->getPolygon().size(), 4u);
  const iGlobalTrafo C(Vector2Trafo(Params(2, -3, 0, 0.05)));
  s->SetCorrection(2, C);
  s->updateIntersectionPolygon(2);
  VisibilityPolygon want = FrameOutline(100, 160);
  ClipPolygonByFrame(want, C, 100, 160);
  ASSERT_EQ(s->getPolygon().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(s->getPolygon()[i].x, want[i].x);
    EXPECT_EQ(s->getPolygon()[i].y, want[i].y);
  }
  EXPECT_EQ(ThrownText([&] { s->updateIntersectionPolygon(3); }),
            Err("iSeqStabilizer::updateIntersectionPolygon", "n=3 outsided valid range of [0,3)"));
}

}  // namespace

// The visibility window, the intersection polygon and the zoom-up: the free routines first,
// then the members of the sequence stabilizer that keep its window and polygon.

#include "VisibilityPolygon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ErrExit.h"
#include "iGlobalTrafo.h"
#include "iRandom.h"
#include "iSeqStabilizer.h"
#include "iVectorR.h"

namespace {

// Caller name passed to ErrExit when the quadrilateral case of PolygonToRectangle finds no upper
// left corner.
constexpr const char* kConvertWhere = "iSeqStabilizer::convertPolygon2Rectangle";
// Segments more parallel to a clip edge than this are not intersected with it.
constexpr double kParallelTol = 0.001;
// The starting rectangle of the search is a little smaller than the distance to the nearest corner.
constexpr double kStartFraction = 0.95;
// Shrinking of a starting rectangle that is not yet inside the polygon, and how often.
constexpr double kShrinkFactor = 0.9;
// After 400 shrinks by 0.9 the half sizes are about 5e-19 of their start, so a start that is still
// outside falls back to the centre point.
constexpr int kMaxShrinks = 400;
// Temperature of the search: an area loss of 1 % of the starting area is accepted with e^-1.
constexpr double kTemperatureScale = 100.0;
// Largest outward move of a search step is kMoveRange - kMoveOffset, the largest inward kMoveOffset.
constexpr double kMoveRange = 5.0;
constexpr double kMoveOffset = 1.0;

// The edge test of InsideEdge on a precomputed edge, in the same order of operations so that
// both always agree.
struct Edge {
  // Start (av, ah) and direction (dv, dh) of one polygon edge; a Point2D's x is the vertical
  // coordinate and its y the horizontal one.
  double av, ah, dv, dh;
  bool Inside(const Point2D& p) const {
    // Cross product of the edge direction and the vector to p: for the edge (0,0) to (1,0), p =
    // (0.5, 1) gives 1 and is inside; points on the edge's line count as inside too.
    return dv * (static_cast<double>(p.y) - ah) - dh * (static_cast<double>(p.x) - av) >= 0;
  }
};

// Axis-parallel rectangle as its four edges; corners TL (top, left), BL, BR, TR.
struct Rect {
  RealDat top, bottom, left, right;
};

// Each corner is tested against every edge; for a convex polygon this puts the whole rectangle
// inside.
bool RectInside(const Rect& r, const std::vector<Edge>& edges) {
  const Point2D corners[4] = {{r.top, r.left}, {r.bottom, r.left}, {r.bottom, r.right}, {r.top, r.right}};
  for (const Point2D& p : corners) {
    for (const Edge& e : edges) {
      if (!e.Inside(p)) return false;
    }
  }
  return true;
}

// Half height a and half width b around (cv, ch): with cv 0, ch 0, a 10 and b 20 this gives top
// -10, bottom 10, left -20, right 20.
Rect Centred(double cv, double ch, double a, double b) {
  return {static_cast<RealDat>(cv - a), static_cast<RealDat>(cv + a), static_cast<RealDat>(ch - b),
          static_cast<RealDat>(ch + b)};
}

// Down -R and right -K become borders of R rows and K columns in BordersToWindow, so the window
// keeps no pixel.
void NothingCovered(VisibilityPolygon& polygon, long R, long K, CorrectionExtents& extents) {
  polygon.clear();
  extents.left = 0;
  extents.up = 0;
  extents.down = static_cast<RealDat>(-R);
  extents.right = static_cast<RealDat>(-K);
}

// Border in whole pixels from an extent: rounded outward, never negative, never beyond the
// frame (an unknown value covers nothing).
int32_t Border(double extent, long size) {
  // With size 100: 3.2 gives 4, 120 gives 100, -0.5 gives 0 and NaN gives 100.
  const double b = std::ceil(extent);
  if (std::isnan(b) || b > static_cast<double>(size)) return static_cast<int32_t>(size);
  if (b < 0) return 0;
  return static_cast<int32_t>(b);
}

}  // namespace

// Corners around the frame centre in the order top-left, bottom-left, bottom-right, top-right,
// which gives every edge the interior on its Edge::Inside side; R 480 and K 640 give x of ±240 and
// y of ±320.
VisibilityPolygon FrameOutline(long R, long K) {
  const RealDat v = static_cast<RealDat>(R / 2.0);
  const RealDat h = static_cast<RealDat>(K / 2.0);
  return {{-v, -h}, {v, -h}, {v, h}, {-v, h}};
}

bool InsideEdge(const Point2D& a, const Point2D& b, const Point2D& p) {
  const Edge e{a.x, a.y, static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y};
  return e.Inside(p);
}

// Clips the polygon against each of the four edges of the frame outline mapped by M. Vertices on
// the inner side are kept, and a point is added where a polygon side crosses the edge's line. An
// empty polygon stays empty.
void ClipPolygonByFrame(VisibilityPolygon& polygon, const iGlobalTrafo& M, long R, long K) {
  const double a00 = M.GetElement(0, 0), a01 = M.GetElement(0, 1), a02 = M.GetElement(0, 2);
  const double a10 = M.GetElement(1, 0), a11 = M.GetElement(1, 1), a12 = M.GetElement(1, 2);
  const RealDat R2 = static_cast<RealDat>(R / 2.0);
  const RealDat K2 = static_cast<RealDat>(K / 2.0);
  const Point2D outline[4] = {{-R2, -K2}, {R2, -K2}, {R2, K2}, {-R2, K2}};
  Point2D clip[4];
  for (int i = 0; i < 4; ++i) {
    const double v = outline[i].x;
    const double h = outline[i].y;
    // Only the affine part of M is used: an identity with a02 = 5 moves the corner (-240, -320) to
    // (-235, -320).
    clip[i] = Point2D(static_cast<RealDat>(a00 * v + a01 * h + a02), static_cast<RealDat>(a10 * v + a11 * h + a12));
  }
  // Reused between frames: the polygon is clipped once per corrected frame.
  thread_local VisibilityPolygon next;
  for (int i = 0; i < 4; ++i) {
    const Point2D& a = clip[i];
    const Point2D& b = clip[(i + 1) % 4];
    const double dv = static_cast<double>(b.x) - a.x;
    const double dh = static_cast<double>(b.y) - a.y;
    next.clear();
    const size_t n = polygon.size();
    for (size_t j = 0; j < n; ++j) {
      const Point2D& p = polygon[j];
      const Point2D& q = polygon[(j + 1) % n];
      if (InsideEdge(a, b, p)) next.push_back(p);
      const double sv = static_cast<double>(q.x) - p.x;
      const double sh = static_cast<double>(q.y) - p.y;
      const double d = dv * sh - dh * sv;
      // The negated test also skips a NaN d; the vertex p was already kept if it was inside.
      if (!(std::fabs(d) > kParallelTol)) continue;
      // t is where the side from p to q meets the clip line, 0 at p and 1 at q; outside 0..1 the
      // side does not reach the line.
      const double t = (dv * (static_cast<double>(a.y) - p.y) - dh * (static_cast<double>(a.x) - p.x)) / d;
      if (t >= 0 && t <= 1) {
        next.push_back(Point2D(static_cast<RealDat>(p.x + t * sv), static_cast<RealDat>(p.y + t * sh)));
      }
    }
    polygon.swap(next);
  }
}

// Looks for an axis-parallel rectangle inside the polygon. It starts centred on the mean of the
// vertices, then moves one random corner per step, always accepting a larger area and accepting a
// smaller one with a falling probability. The fixed seed gives the same rectangle for the same
// polygon. The result is TL, BL, BR, TR, or empty when nothing fits.
VisibilityPolygon SearchRectangle(const VisibilityPolygon& polygon, long R, long K, bool keepAspect) {
  const size_t n = polygon.size();
  // An empty result tells PolygonToRectangle that nothing is covered.
  if (n < 3 || R <= 0 || K <= 0) return {};
  std::vector<Edge> edges;
  edges.reserve(n);
  double cv = 0.0;
  double ch = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Point2D& a = polygon[i];
    const Point2D& b = polygon[(i + 1) % n];
    edges.push_back({a.x, a.y, static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y});
    cv += a.x;
    ch += a.y;
  }
  cv /= static_cast<double>(n);
  ch /= static_cast<double>(n);
  double dV = 3.4e38;
  double dH = 3.4e38;
  for (const Point2D& p : polygon) {
    dV = std::min(dV, std::fabs(cv - p.x));
    dH = std::min(dH, std::fabs(ch - p.y));
  }
  const double r = static_cast<double>(R) / static_cast<double>(K);
  double a = kStartFraction * dV;
  double b = kStartFraction * dH;
  if (keepAspect) {
    // The larger half size is cut so that a = b * r: a 100, b 100 and r 0.75 give a 75; a 60 and b
    // 100 give b 80.
    if (a > b * r) {
      a = b * r;
    } else {
      b = std::min(b, a / r);
    }
  }
  // The nearest corner does not bound the distance to the nearest edge: shrink until the
  // start lies inside, so that only covered rectangles are ever reported.
  Rect X = Centred(cv, ch, a, b);
  for (int i = 0; i < kMaxShrinks && !RectInside(X, edges); ++i) {
    a *= kShrinkFactor;
    b *= kShrinkFactor;
    X = Centred(cv, ch, a, b);
  }
  // A point at the centre is the last try; if even that is outside, no rectangle is returned.
  if (!RectInside(X, edges)) {
    a = 0.0;
    b = 0.0;
    X = Centred(cv, ch, a, b);
    if (!RectInside(X, edges)) return {};
  }

  double t = 4.0 * a * b;
  // A point start makes k infinite: larger areas still pass S >= t, and every loss gets
  // probability 0.
  const double k = t > 0 ? kTemperatureScale / t : std::numeric_limits<double>::infinity();
  iRandom rng(VisibilityPolygonConst::kSearchSeed);
  const auto uniform = [&rng]() { return rng.Next() / static_cast<double>(iRandom::kMax); };
  for (long step = 0; step < VisibilityPolygonConst::kSearchSteps; ++step) {
    // Side picks a corner: 0 moves top and left, 1 bottom and left, 2 bottom and right, 3 top and
    // right; positive moves grow the rectangle.
    const int side = rng.Next() % 4;
    const double m = kMoveRange * uniform() - kMoveOffset;
    // With the aspect kept, the vertical move follows the horizontal one: m = 2 and r = 0.75 give
    // e = 1.5.
    const double e = keepAspect ? m * r : kMoveRange * uniform() - kMoveOffset;
    Rect Y = X;
    if (side == 0 || side == 3) Y.top = static_cast<RealDat>(Y.top - e);
    if (side == 1 || side == 2) Y.bottom = static_cast<RealDat>(Y.bottom + e);
    if (side == 0 || side == 1) Y.left = static_cast<RealDat>(Y.left - m);
    if (side == 2 || side == 3) Y.right = static_cast<RealDat>(Y.right + m);
    // Edges moved across each other would turn the rectangle inside out.
    if (Y.right < Y.left || Y.bottom < Y.top) continue;
    if (!RectInside(Y, edges)) continue;
    const double S = (static_cast<double>(Y.right) - Y.left) * (static_cast<double>(Y.bottom) - Y.top);
    // With t = 10000 the factor k is 0.01, and an area of 9900 is accepted with probability e^-1,
    // about 0.37.
    if (S >= t || uniform() < std::exp((S - t) * k)) {
      X = Y;
      t = S;
    }
  }
  return {{X.top, X.left}, {X.bottom, X.left}, {X.bottom, X.right}, {X.top, X.right}};
}

// Left and up extents measure from the frame's left and top edges; right and down are negative
// distances from its right and bottom edges. A quadrilateral is squared off directly, and any
// other polygon goes through SearchRectangle.
void PolygonToRectangle(VisibilityPolygon& polygon, long R, long K, bool keepAspect, CorrectionExtents& extents) {
  const double R2 = R / 2.0;
  const double K2 = K / 2.0;
  if (polygon.size() < 3) {
    NothingCovered(polygon, R, K, extents);
    return;
  }
  if (polygon.size() == 4) {
    double cv = 0.0;
    double ch = 0.0;
    for (const Point2D& p : polygon) {
      cv += p.x;
      ch += p.y;
    }
    cv /= 4.0;
    ch /= 4.0;
    size_t first = 4;
    // The walk starts at the first vertex in list order that lies above and left of the vertex
    // mean.
    for (size_t i = 0; i < 4 && first == 4; ++i) {
      if (polygon[i].y <= ch && polygon[i].x <= cv) first = i;
    }
    if (first == 4) ErrExit(kConvertWhere, "no upper left corner found");
    // Each side is pulled in to the inner of its two vertices and written back into the polygon:
    // left = max(-300, -310) = -300 with K 640 gives a left extent of 20.
    Point2D& p1 = polygon[first];
    Point2D& p2 = polygon[(first + 1) % 4];
    Point2D& p3 = polygon[(first + 2) % 4];
    Point2D& p4 = polygon[(first + 3) % 4];
    CorrectionExtents found;
    const RealDat left = std::max(p1.y, p2.y);
    p1.y = p2.y = left;
    found.left = static_cast<RealDat>(left + K2);
    const RealDat bottom = std::min(p2.x, p3.x);
    p2.x = p3.x = bottom;
    found.down = static_cast<RealDat>(bottom - R2);
    const RealDat right = std::min(p3.y, p4.y);
    p3.y = p4.y = right;
    found.right = static_cast<RealDat>(right - K2);
    const RealDat top = std::max(p4.x, p1.x);
    p4.x = p1.x = top;
    found.up = static_cast<RealDat>(top + R2);
    // A quadrilateral far from axis-parallel can leave its sides crossed: nothing is covered.
    if (right < left || bottom < top) {
      NothingCovered(polygon, R, K, extents);
      return;
    }
    // The incoming extents are replaced only when the squared sides do not cross.
    extents = found;
    return;
  }
  const VisibilityPolygon rect = SearchRectangle(polygon, R, K, keepAspect);
  if (rect.size() != 4) {
    NothingCovered(polygon, R, K, extents);
    return;
  }
  polygon = rect;
  // rect holds TL, BL, BR, TR, so [0].y is the left edge, [1].x the bottom, [2].y the right and
  // [3].x the top.
  extents.left = static_cast<RealDat>(K2 + rect[0].y);
  extents.down = static_cast<RealDat>(rect[1].x - R2);
  extents.right = static_cast<RealDat>(rect[2].y - K2);
  extents.up = static_cast<RealDat>(R2 + rect[3].x);
}

// With the aspect kept, the covered area is cut symmetrically to the frame's ratio and the cut is
// written back into extents. Each border is then rounded outward by Border and made even for YUV
// input.
VisibilityWindow BordersToWindow(CorrectionExtents& extents, long R, long K, bool keepAspect, bool yuvInput) {
  if (keepAspect && R > 0 && K > 0) {
    const double r = static_cast<double>(R) / static_cast<double>(K);
    // With K 640, left 20 and right -20, W is 600; with R 480, up 10 and down -10, H is 460. Since
    // r W = 450 < 460, d = 5, giving up 15 and down -15, so H becomes 450.
    const double W = K - static_cast<double>(extents.left) + extents.right;
    const double H = R - static_cast<double>(extents.up) + extents.down;
    // Compared as products: an area without columns has no aspect ratio to divide by.
    if (W > 0 && H > 0) {
      if (r * W > H) {
        const double d = (W - H / r) / 2.0;
        extents.left = static_cast<RealDat>(extents.left + d);
        extents.right = static_cast<RealDat>(extents.right - d);
      } else if (r * W < H) {
        const double d = (H - W * r) / 2.0;
        extents.up = static_cast<RealDat>(extents.up + d);
        extents.down = static_cast<RealDat>(extents.down - d);
      }
    }
  }
  VisibilityWindow w;
  w.up = Border(extents.up, R);
  w.left = Border(extents.left, K);
  // The down and right extents are negative distances, so they are negated to become borders.
  w.down = Border(-static_cast<double>(extents.down), R);
  w.right = Border(-static_cast<double>(extents.right), K);
  w.height = static_cast<int32_t>(R);
  w.width = static_cast<int32_t>(K);
  if (yuvInput) {
    // YUV 4:2:0 windows must start and end on whole chroma samples.
    for (int32_t* b : {&w.up, &w.left, &w.down, &w.right}) {
      // Rounding up to even crops one more pixel: a border of 5 becomes 6.
      if (*b % 2 != 0) ++*b;
    }
  }
  return w;
}

// Builds the affine map that enlarges the window to the full frame. The window is first cut to the
// frame's ratio. Three window corners and the matching frame corners then each give a transform,
// and the frame's transform times the inverse of the window's is the result.
void ZoomingUpTrafo(iGlobalTrafo& Z, const VisibilityWindow& window, long R, long K) {
  Z.SetIdentity(iTrafoType::kAffine);
  if (R <= 0 || K <= 0) return;
  double up = window.up;
  double down = window.down;
  double left = window.left;
  double right = window.right;
  const double dR = static_cast<double>(R);
  const double dK = static_cast<double>(K);
  // A window without rows or columns has nothing to zoom up (and a crossed one would mirror).
  if (!(dR - up - down > 0) || !(dK - left - right > 0)) return;
  const double H = std::max(dR - up - down, 2.0);
  const double W = std::max(dK - left - right, 2.0);
  const double r = dR / dK;
  // The long side is cut on both ends: R 480, K 640, H 460 and W 600 give H / W of 0.767 > 0.75
  // and d = 5, so H becomes 450.
  if (H / W > r) {
    const double d = (H - W * r) / 2.0;
    up += d;
    down += d;
  } else {
    const double d = (W - H / r) / 2.0;
    left += d;
    right += d;
  }
  const double R2 = dR / 2.0;
  const double K2 = dK / 2.0;
  // Top-left, bottom-left and top-right corners as (vertical, horizontal) pairs; win holds the
  // same corners of the window.
  const double frame[6] = {-R2, -K2, R2, -K2, -R2, K2};
  const double win[6] = {up - R2, left - K2, R2 - down, left - K2, up - R2, K2 - right};
  iVectorR q(6, iClear::Yes);
  for (int i = 0; i < 6; ++i) q.Data()[i] = static_cast<RealDat>(win[i]);
  iGlobalTrafo P(iTrafoType::kAffine);
  P.ExtractGlobalTrafoFromCoordinates(q, 100, 100);
  iGlobalTrafo Pinv(iTrafoType::kAffine);
  // A singular window transform leaves Z as the identity set above.
  if (!P.CalcInverse(Pinv)) return;
  for (int i = 0; i < 6; ++i) q.Data()[i] = static_cast<RealDat>(frame[i]);
  iGlobalTrafo F(iTrafoType::kAffine);
  F.ExtractGlobalTrafoFromCoordinates(q, 100, 100);
  F.MultRight(Pinv);
  Z = F;
}

// ==== Korvane::iSeqStabilizer: visibility window, intersection polygon and zoom-up ====

namespace Korvane {

namespace {

constexpr const char* kWindowWhere = "iSeqStabilizer::setVisibilityWindow";
// Tolerance below which a correction leaves the intersection polygon as it is.
constexpr RealDat kIdentityTol = 1e-6f;

}  // namespace

// Checks the window, stores it both as requestedWindow and as the working window, and marks it
// set.
long iSeqStabilizer::setVisibilityWindow(const VisibilityWindow& w) {
  if (w.width == 0) ErrExit(kWindowWhere, "width needs to be nonzero");
  if (w.width < 0) ErrExit(kWindowWhere, "width needs to be positive: %ld", static_cast<long>(w.width));
  if (w.height == 0) ErrExit(kWindowWhere, "height needs to be nonzero");
  if (w.height < 0) ErrExit(kWindowWhere, "height needs to be positive: %ld", static_cast<long>(w.height));
  if (w.left < 0) ErrExit(kWindowWhere, "left border needs to be non-negative");
  if (w.right < 0) ErrExit(kWindowWhere, "right border needs to be non-negative");
  if (w.up < 0) ErrExit(kWindowWhere, "up border needs to be non-negative");
  if (w.down < 0) ErrExit(kWindowWhere, "down border needs to be non-negative");
  // Borders that meet leave a window without pixels: nothing could be kept covered or cropped.
  if (static_cast<long>(w.left) + w.right >= w.width) {
    ErrExit(kWindowWhere, "left and right borders (%ld + %ld) leave no column of width %ld", static_cast<long>(w.left),
            static_cast<long>(w.right), static_cast<long>(w.width));
  }
  if (static_cast<long>(w.up) + w.down >= w.height) {
    ErrExit(kWindowWhere, "up and down borders (%ld + %ld) leave no row of height %ld", static_cast<long>(w.up),
            static_cast<long>(w.down), static_cast<long>(w.height));
  }
  if (yuvInput == 1) {
    if (w.width % 2 != 0) ErrExit(kWindowWhere, "width needs to be even");
    if (w.height % 2 != 0) ErrExit(kWindowWhere, "height needs to be even");
    if (w.left % 2 != 0) ErrExit(kWindowWhere, "left needs to be even");
    if (w.right % 2 != 0) ErrExit(kWindowWhere, "right needs to be even");
    if (w.up % 2 != 0) ErrExit(kWindowWhere, "up needs to be even");
    if (w.down % 2 != 0) ErrExit(kWindowWhere, "down needs to be even");
  }
  requestedWindow = w;
  window = w;
  windowSet = 1;
  // Only the working window is halved: width 720 and left 10 become 360 and 5, while
  // requestedWindow keeps the caller's values.
  if (fields == 1) {
    // The engine works in half columns.
    window.width /= 2;
    window.left /= 2;
    window.right /= 2;
  }
  return 0;
}

// The stored window is given when no correction exists yet, or when no window was set, zoom-up is
// off and the window has pixels. Otherwise every correction is replayed from the stored pair
// motion to get the window.
void iSeqStabilizer::getBestVisibilityWindow(VisibilityWindow& w) {
  if (correctionCount == 0) {
    w = window;
  } else if (windowSet == 0 && zoomUp == 0 && window.width > 0 && window.height > 0) {
    w = window;
  } else {
    if (frameRows < 1 || frameCols < 1) {
      ErrExit("iSeqStabilizer::getBestVisibilityWindow", "have no info about image size");
    }
    // The run is recomputed without limits and zoom-up; the engine's state is put back after.
    const RealDat savedUp = extentUp, savedDown = extentDown, savedRight = extentRight, savedLeft = extentLeft;
    PointList savedPolygon = polygon;
    const VisibilityWindow savedWindow = window;
    std::vector<iGlobalTrafo> savedCorrections = corrections;
    // The swaps hand back the saved polygon and corrections on both the normal path and the
    // exception path.
    const auto restore = [&]() {
      extentUp = savedUp;
      extentDown = savedDown;
      extentRight = savedRight;
      extentLeft = savedLeft;
      polygon.swap(savedPolygon);
      window = savedWindow;
      corrections.swap(savedCorrections);
    };
    try {
      extentUp = extentDown = extentRight = extentLeft = 0;
      polygon = FrameOutline(frameRows, frameCols);
      corrections[0].SetIdentity(iTrafoType::kSimilarity);
      iVectorR row(N_GLOBAL_PARAMETERS, iClear::Yes);
      for (long i = 1; i < correctionCount; ++i) {
        // Only a continuous pair chains on: its motion times the inverse of the previous
        // correction goes to getCorrection, and the new correction clips the polygon.
        if (i < pairCount && pairContinuous.GetElement(i - 1) == 1) {
          pairMotion.GetRow(i - 1, row);
          iGlobalTrafo P(Vector2Trafo(row));
          iGlobalTrafo previousInverse;
          corrections[static_cast<size_t>(i - 1)].GetInverse(previousInverse);
          P.MultRight(previousInverse);
          const iVectorR p = Trafo2Vector(P.GetTrafoMatrix());
          corrections[static_cast<size_t>(i)] = iGlobalTrafo(getCorrection(i, p));
          updateIntersectionPolygon(i);
        } else {
          // A break resets the correction to the identity and leaves the polygon unclipped.
          corrections[static_cast<size_t>(i)].SetIdentity(iTrafoType::kSimilarity);
        }
      }
      convertPolygon2Rectangle();
      w = window;
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }
  if (fields == 1) {
    // Back to the caller's columns.
    w.left *= 2;
    w.right *= 2;
    w.width *= 2;
  }
}

void iSeqStabilizer::updateIntersectionPolygon(long n) {
  // With pans alone the covered area is the rectangle of the extents.
  if (filterLengths.GetElement(2) < 2 && filterLengths.GetElement(3) < 2) return;
  if (n < 0 || n >= correctionCount) {
    ErrExit("iSeqStabilizer::updateIntersectionPolygon", "n=%ld outsided valid range of [0,%ld)", n,
            static_cast<long>(correctionCount));
  }
  const iGlobalTrafo& C = corrections[static_cast<size_t>(n)];
  // A correction that is near the identity, or a polygon with fewer than three vertices, leaves
  // the polygon unchanged.
  if (C.isIdentity(kIdentityTol) || polygon.size() < 3) return;
  ClipPolygonByFrame(polygon, C, frameRows, frameCols);
}

// The polygon replaces the extents only when filterLengths element 2 or 3 exceeds 1; the window is
// always rebuilt from the extents.
void iSeqStabilizer::convertPolygon2Rectangle() {
  if (frameRows < 0 || frameCols < 0) {
    ErrExit("iSeqStabilizer::convertPolygon2Rectangle", "have no info about image size");
  }
  if (filterLengths.GetElement(2) > 1 || filterLengths.GetElement(3) > 1) {
    CorrectionExtents extents{extentUp, extentDown, extentRight, extentLeft};
    PolygonToRectangle(polygon, frameRows, frameCols, keepAspect == 1, extents);
    extentUp = extents.up;
    extentDown = extents.down;
    extentRight = extents.right;
    extentLeft = extents.left;
  }
  bordersToWindow();
}

// The extents are written back because the aspect cut in BordersToWindow may move them.
void iSeqStabilizer::bordersToWindow() {
  CorrectionExtents extents{extentUp, extentDown, extentRight, extentLeft};
  window = BordersToWindow(extents, frameRows, frameCols, keepAspect == 1, yuvInput == 1);
  extentUp = extents.up;
  extentDown = extents.down;
  extentRight = extents.right;
  extentLeft = extents.left;
}

void iSeqStabilizer::getZoomingUpTrafo(iGlobalTrafo& Z) {
  if (frameRows <= 0 || frameCols <= 0) ErrExit("iSeqStabilizer::getZoomingUpTrafo", "have no info about image size");
  ZoomingUpTrafo(Z, window, frameRows, frameCols);
}

void iSeqStabilizer::setZoomUp() {
  iGlobalTrafo Z(iTrafoType::kAffine);
  getZoomingUpTrafo(Z);
  if (currentFrameNumber - 1 > correctionCount) {
    ErrExit("iSeqStabilizer::setZoomUp", "nImg=%ld is larger than number of estimated corrections %ld",
            currentFrameNumber, static_cast<long>(correctionCount));
  }
  // Zoom applies up to index currentFrameNumber - 2, within the stored corrections: frame 10 with
  // 20 corrections gives 8.
  const long last = std::min(currentFrameNumber - 2, static_cast<long>(corrections.size()) - 1);
  for (long i = zoomSegmentStart; i <= last; ++i) corrections[static_cast<size_t>(i)].MultLeft(Z);
}

// When zoom-up is on and no window was set, this closes a segment: the polygon's window zooms the
// segment's corrections, then extents and polygon restart from the full frame at
// currentFrameNumber - 1. convertPolygon2Rectangle must run first because setZoomUp reads the
// window it writes.
void iSeqStabilizer::finishZoomUp() {
  if (zoomUp != 1 || windowSet != 0) return;
  convertPolygon2Rectangle();
  setZoomUp();
  extentUp = extentDown = extentRight = extentLeft = 0;
  zoomSegmentStart = static_cast<int32_t>(currentFrameNumber - 1);
  polygon = FrameOutline(frameRows, frameCols);
}

// Advances pos cyclically, wrapping from the last vertex to the first; a pos already at end is
// reported through ErrExit.
void iSeqStabilizer::iterateOnPolygon(PointList::const_iterator& pos, const PointList& list) const {
  if (pos == list.end()) ErrExit("iSeqStabilizer::iterateOnPolygon", "iterator beyond list");
  ++pos;
  if (pos == list.end()) pos = list.begin();
}

}  // namespace Korvane

#pragma once
// The area that every corrected frame covers: the intersection polygon of the corrected
// frame outlines, a large axis-parallel rectangle inside it, the window it gives and the
// zoom that scales a window up to the frame.

#include <vector>

#include "CorrectionSmoothing.h"
#include "Point2D.h"
#include "VisibilityWindow.h"

class iGlobalTrafo;

/// Corners of a convex polygon, centre-relative (v, h), in the order of the frame outline:
/// top-left, bottom-left, bottom-right, top-right.
using VisibilityPolygon = std::vector<Point2D>;

namespace VisibilityPolygonConst {
/// Steps of the random rectangle search.
constexpr long kSearchSteps = 100000;
/// Seed of the rectangle search at every call, so that it gives the same rectangle again.
constexpr unsigned kSearchSeed = 17;
}  // namespace VisibilityPolygonConst

/// The outline of a frame of R rows and K columns.
VisibilityPolygon FrameOutline(long R, long K);
/// True when p lies inside or on the edge from a to b (for the outline's orientation).
bool InsideEdge(const Point2D& a, const Point2D& b, const Point2D& p);
/// Clips polygon by the outline of an R x K frame mapped by the first two rows of M.
void ClipPolygonByFrame(VisibilityPolygon& polygon, const iGlobalTrafo& M, long R, long K);

/// Finds a large axis-parallel rectangle inside polygon for an R x K frame, replaces polygon
/// by it and sets extents from it. Fewer than 3 points: nothing is covered. 4 points: the
/// rectangle inside the quadrilateral. Otherwise a seeded random search, whose rectangle
/// always lies inside the polygon. Only for rotated or zoomed corrections.
void PolygonToRectangle(VisibilityPolygon& polygon, long R, long K, bool keepAspect, CorrectionExtents& extents);
/// The random search of PolygonToRectangle for polygons of 3 or more points: the corners
/// TL, BL, BR, TR of the rectangle found. An empty result means that no rectangle of positive
/// size lies inside.
VisibilityPolygon SearchRectangle(const VisibilityPolygon& polygon, long R, long K, bool keepAspect);

/// The window of an R x K frame with the given covered area (extents are widened to the
/// frame's aspect first when keepAspect); with yuvInput the borders are made even.
VisibilityWindow BordersToWindow(CorrectionExtents& extents, long R, long K, bool keepAspect, bool yuvInput);

/// Z becomes the affine zoom that maps the window, brought to the frame's aspect, onto the
/// whole R x K frame (the identity when the window is degenerate).
void ZoomingUpTrafo(iGlobalTrafo& Z, const VisibilityWindow& window, long R, long K);

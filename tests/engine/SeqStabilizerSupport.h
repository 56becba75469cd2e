#pragma once
// Helpers of the sequence stabilizer's tests: lengths, parameter vectors, windows, the
// constructor's flags, a run of pair tables through the smoothing, and the coverage test of a
// window.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "CorrectionSmoothing.h"
#include "Point2D.h"
#include "VisibilityWindow.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iRealField.h"
#include "iSeqStabilizer.h"
#include "iVectorR.h"
#include "iVectorUC.h"

inline std::ostream& operator<<(std::ostream& os, const VisibilityWindow& w) {
  return os << "(left " << w.left << ", right " << w.right << ", up " << w.up << ", down " << w.down
            << ", width " << w.width << ", height " << w.height << ")";
}

namespace seqtest {

using Korvane::iSeqStabilizer;

inline constexpr double kPi = 3.14159265358979323846;

inline iVectorUC Lengths(unsigned char v, unsigned char h, unsigned char zoom, unsigned char rot) {
  iVectorUC l(4, iClear::Yes);
  l.SetElement(0, v);
  l.SetElement(1, h);
  l.SetElement(2, zoom);
  l.SetElement(3, rot);
  return l;
}

inline iVectorR Params(double v, double h, double zoom, double rot) {
  iVectorR p(4, iClear::Yes);
  p.SetElement(0, static_cast<RealDat>(v));
  p.SetElement(1, static_cast<RealDat>(h));
  p.SetElement(2, static_cast<RealDat>(zoom));
  p.SetElement(3, static_cast<RealDat>(rot));
  return p;
}

inline VisibilityWindow Window(int32_t left, int32_t right, int32_t up, int32_t down, int32_t width,
                               int32_t height) {
  VisibilityWindow w;
  w.left = left;
  w.right = right;
  w.up = up;
  w.down = down;
  w.width = width;
  w.height = height;
  return w;
}

inline bool SameWindow(const VisibilityWindow& a, const VisibilityWindow& b) {
  return a.left == b.left && a.right == b.right && a.up == b.up && a.down == b.down && a.width == b.width &&
         a.height == b.height;
}

// Flags of the constructor in its order, all off.
struct Flags {
  long limitToWindow = 0, crop = 0, fill = 0, zeroRotation = 0, integerPan = 0, zoomUp = 0, keepAspect = 0,
       fields = 0, sideBySide = 0;
};

inline std::unique_ptr<iSeqStabilizer> Make(const iVectorUC& lengths, const Flags& f, long quality = 3) {
  return std::make_unique<iSeqStabilizer>(lengths, f.limitToWindow, f.crop, f.fill, f.zeroRotation,
                                          f.integerPan, f.zoomUp, f.keepAspect, f.fields, f.sideBySide,
                                          quality);
}

// Pair tables of a run, filled by the tests, and the loop of the per-frame step that chains
// each frame's correction into the next frame's motion.
struct PairRun {
  iImageR pairMotion;
  iVectorUC pairContinuous;
  long pairCount;
  iVectorUC lengths;
  bool zeroRotation = false;
  bool integerPan = false;
  CorrectionExtents extents;

  PairRun(long pairs, const iVectorUC& l)
      : pairMotion(pairs, 4, iClear::Yes),
        pairContinuous(pairs, static_cast<unsigned char>(1)),
        pairCount(pairs),
        lengths(l) {}

  void SetPair(long r, double v, double h, double zoom, double rot) {
    pairMotion.SetElement(r, 0, static_cast<RealDat>(v));
    pairMotion.SetElement(r, 1, static_cast<RealDat>(h));
    pairMotion.SetElement(r, 2, static_cast<RealDat>(zoom));
    pairMotion.SetElement(r, 3, static_cast<RealDat>(rot));
  }

  SmoothingInput Input() const {
    return {pairMotion, pairContinuous, pairCount, lengths, zeroRotation, integerPan};
  }

  iRealField Correct(long k, const iVectorR& p) { return SmoothCorrection(Input(), k, p, extents); }

  // Corrections of frames 1 .. frames: frame 1 keeps the identity; frame n gets its motion
  // from row n - 2 with the previous correction taken out.
  std::vector<iVectorR> Chain(long frames) {
    std::vector<iVectorR> out;
    iRealField previous = Vector2Trafo(Params(0, 0, 0, 0));
    out.push_back(Trafo2Vector(previous));
    for (long n = 2; n <= frames; ++n) {
      iVectorR row(4, iClear::Yes);
      pairMotion.GetRow(n - 2, row);
      const iVectorR p = Trafo2Vector(Vector2Trafo(row) * InvertSimilarityTrafo(previous));
      previous = Correct(n - 1, p);
      out.push_back(Trafo2Vector(previous));
    }
    return out;
  }
};

// True when every corner of the window lies inside (or on) the R x K frame moved by C.
inline bool WindowCovered(const iGlobalTrafo& C, const VisibilityWindow& w, long R, long K) {
  const RealDat R2 = static_cast<RealDat>(R / 2.0);
  const RealDat K2 = static_cast<RealDat>(K / 2.0);
  const Point2D frame[4] = {{-R2, -K2}, {-R2, K2}, {R2, K2}, {R2, -K2}};
  const double H2 = w.height / 2.0;
  const double W2 = w.width / 2.0;
  const Point2D corners[4] = {
      {static_cast<RealDat>(w.up - H2), static_cast<RealDat>(w.left - W2)},
      {static_cast<RealDat>(w.up - H2), static_cast<RealDat>(W2 - w.right)},
      {static_cast<RealDat>(H2 - w.down), static_cast<RealDat>(W2 - w.right)},
      {static_cast<RealDat>(H2 - w.down), static_cast<RealDat>(w.left - W2)},
  };
  const iRealField M = C.GetTrafoMatrix();
  Point2D t[4];
  for (int i = 0; i < 4; ++i) t[i] = Point2D::GlobalTrafo(frame[i], M);
  for (int i = 0; i < 4; ++i) {
    const Point2D& a = t[i];
    const Point2D& b = t[(i + 1) % 4];
    for (const Point2D& p : corners) {
      const double s = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
                       (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
      if (!(s <= 0)) return false;
    }
  }
  return true;
}

}  // namespace seqtest

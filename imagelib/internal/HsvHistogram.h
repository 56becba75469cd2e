#pragma once
// Hue-saturation-value histograms of images, shared by every image class: the argument
// checks, the bin scales, the sampling grid, the gray rule of the real image and the
// colour rule that the colour and YUV classes apply to every sampled pixel.
//
// The scales and the dark threshold are single-precision numbers and every product and
// quotient is formed in double, so the bins are the same on every build (-ffp-contract=off).
// No value becomes a bin index unless it is known to lie inside the histogram.

#include "iTypes.h"

class iIntCube;

namespace hsvhist {

/// Nearest single-precision number to 1/255: scale of the value bins.
constexpr float kValueScale = 0.00392156886f;
/// Single-precision number just below 1/6: scale of the hue bins (hue runs over 0..6).
constexpr float kHueScale = 0.166666642f;
/// Single-precision number just below 1: scale of the saturation bins.
constexpr float kSatScale = 0.999999046f;
/// A pixel whose maximum (or, for the last colour case, whose G - R) is not above this has
/// no hue and no saturation.
constexpr float kDarkLimit = 1e-6f;

/// Bin counts of a histogram and the factors that map samples onto them.
struct Binning {
  long m_nH = 1;
  long m_nS = 1;
  long m_nV = 1;
  float m_hF = 0;
  float m_sF = 0;
  float m_vF = 0;
};

/// Bin counts nH, nS, nV (each >= 1) with their scales, each product kept in single precision.
Binning MakeBinning(long nH, long nS, long nV);

/// The checks every SubHistHSV makes first, in order, under the class's place: an empty
/// image, bin counts below 1 and a step below 1. The class checks the step against the
/// image size itself afterwards, with its own message.
void CheckArguments(const char* place, long nv, long nh, long nH, long nS, long nV, long step);

/// First row (or column) of the sampling grid over n rows (columns): half of the remainder
/// of n by step, or half of step when there is none.
long GridStart(long n, long step);

/// Calls visit(v, h) for every grid pixel of an nv x nh image, row by row.
template <class Visit>
void VisitGrid(long nv, long nh, long step, Visit&& visit) {
  const long h0 = GridStart(nh, step);
  for (long v = GridStart(nv, step); v < nv; v += step)
    for (long h = h0; h < nh; h += step) visit(v, h);
}

/// Bin index trunc(x) when it lies in 0 .. n - 1; false otherwise (NaN included), with
/// nothing converted.
bool BinIndex(double x, long n, long& index);

/// Gray rule: the V bin of sample I (H and S are 0); false when outside the histogram.
bool GrayBin(const Binning& bins, double I, long& V);

/// Colour rule: the H, S and V bins of one pixel with samples R, G, B; false when any of
/// them is outside the histogram (the pixel is then not counted).
bool ColourBin(const Binning& bins, double R, double G, double B, long& H, long& S, long& V);

/// Counts the pixel R, G, B into hist (sized by bins) when its bins are inside.
void AddColour(iIntCube& hist, const Binning& bins, double R, double G, double B);

/// Gray histogram of the nv x nh plane I on the grid of step (arguments checked) into hist,
/// which must already have bins' sizes.
void GrayHistogram(const RealDat* const* I, long nv, long nh, long step, const Binning& bins, iIntCube& hist);

}  // namespace hsvhist

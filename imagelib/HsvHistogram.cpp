// HSV histograms: the rule that every image class counts by, then iImageR's members.

#include "HsvHistogram.h"

#include "ErrExit.h"
#include "iImageR.h"
#include "iIntCube.h"

namespace hsvhist {

namespace {

/// (n - 1) times the scale, formed in double and kept in single precision.
float Scale(long n, float scale) {
  return static_cast<float>(static_cast<double>(n - 1) * static_cast<double>(scale));
}

}  // namespace

Binning MakeBinning(long nH, long nS, long nV) {
  Binning b;
  b.m_nH = nH;
  b.m_nS = nS;
  b.m_nV = nV;
  b.m_hF = Scale(nH, kHueScale);
  b.m_sF = Scale(nS, kSatScale);
  b.m_vF = Scale(nV, kValueScale);
  return b;
}

void CheckArguments(const char* place, long nv, long nh, long nH, long nS, long nV, long step) {
  if (nv == 0 || nh == 0) ErrExit(place, "No histogram on empty image");
  if (nH < 1) ErrExit(place, "Number of H bins (%ld) must be > 0", nH);
  if (nS < 1) ErrExit(place, "Number of S bins (%ld) must be > 0", nS);
  if (nV < 1) ErrExit(place, "Number of V bins (%ld) must be > 0", nV);
  if (step < 1) ErrExit(place, "Step length (%ld) must be > 0", step);
}

long GridStart(long n, long step) {
  const long rest = n % step;
  return (rest != 0 ? rest : step) / 2;
}

bool BinIndex(double x, long n, long& index) {
  // trunc(x) is in 0 .. n - 1 exactly when -1 < x < n; NaN fails both tests.
  if (!(x > -1.0) || !(x < static_cast<double>(n))) return false;
  index = static_cast<long>(x);
  return true;
}

bool GrayBin(const Binning& bins, double I, long& V) {
  return BinIndex(static_cast<double>(bins.m_vF) * I, bins.m_nV, V);
}

bool ColourBin(const Binning& bins, double R, double G, double B, long& H, long& S, long& V) {
  // The cases in their order; the first that holds decides the maximum and the formulas.
  enum Case { RGB, RBG, BRG, GRB, BGR, GBR };
  Case c;
  double max;
  if (R > G && G > B) {
    c = RGB;
    max = R;
  } else if (R > G && R > B) {
    c = RBG;
    max = R;
  } else if (R > G) {
    c = BRG;
    max = B;
  } else if (R > B) {
    c = GRB;
    max = G;
  } else if (B > G) {
    c = BGR;
    max = B;
  } else {
    c = GBR;
    max = G;
  }
  if (!BinIndex(static_cast<double>(bins.m_vF) * max, bins.m_nV, V)) return false;

  const double dark = kDarkLimit;
  // Without hue and saturation no quotient is formed, so no divisor is ever 0.
  if (max <= dark || (c == GBR && G - R <= dark)) {
    H = 0;
    S = 0;
    return true;
  }
  double h;
  double s;
  switch (c) {
    case RGB:
      h = (G - B) / (R - B);
      s = 1.0 - B / R;
      break;
    case RBG:
      h = 4.99999 + (R - B) / (R - G);
      s = 1.0 - G / R;
      break;
    case BRG:
      h = 5.0 - (B - R) / (B - G);
      s = 1.0 - G / B;
      break;
    case GRB:
      h = 1.0 + (G - R) / (G - B);
      s = 1.0 - B / G;
      break;
    case BGR:
      h = 3.0 + (B - G) / (B - R);
      s = 1.0 - R / B;
      break;
    default:  // GBR
      h = 3.0 - (G - B) / (G - R);
      s = 0.99999 - R / G;
      break;
  }
  return BinIndex(static_cast<double>(bins.m_hF) * h, bins.m_nH, H) &&
         BinIndex(static_cast<double>(bins.m_sF) * s, bins.m_nS, S);
}

void AddColour(iIntCube& hist, const Binning& bins, double R, double G, double B) {
  long H, S, V;
  if (ColourBin(bins, R, G, B, H, S, V)) ++hist[H][S][V];
}

void GrayHistogram(const RealDat* const* I, long nv, long nh, long step, const Binning& bins, iIntCube& hist) {
  int32_t* counts = hist[0][0];
  VisitGrid(nv, nh, step, [&](long v, long h) {
    long V;
    if (GrayBin(bins, I[v][h], V)) ++counts[V];
  });
}

}  // namespace hsvhist

// ==== iImageR: HSV histogram ====

void iImageR::GetDefaultHistBins(long& nH, long& nS, long& nV) const {
  // A gray sample has no hue and no saturation: one bin each, 16 gray values.
  nH = 1;
  nS = 1;
  nV = 16;
}

void iImageR::SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const {
  hsvhist::CheckArguments("iImageR::SubHistHSV", nv, nh, nH, nS, nV, step);
  if (step > nv || step > nh)
    ErrExit("iImageR::SubHist", "Step length (%ld)  than image size (%ld x %ld)", step, nv, nh);
  hist.ResizeAndClear(nH, nS, nV);
  hsvhist::GrayHistogram(F, nv, nh, step, hsvhist::MakeBinning(nH, nS, nV), hist);
}

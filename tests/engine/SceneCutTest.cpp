#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iHSVSceCutDet.h"
#include "iImageR.h"
#include "iIntCube.h"
#include "iSceneCutDetector.h"
#include "iXRGB.h"

namespace {

using testsupport::Err;
using testsupport::Lcg;
using testsupport::ThrownText;

std::vector<float> History(const iHSVSceCutDet& d) {
  const iVectorR& h = d.GetDiffHistory();
  return std::vector<float>(h.Data(), h.Data() + h.GetLength());
}

// The engine's settings.
iHSVSceCutDet EngineDetector() {
  return iHSVSceCutDet(0.25f, 4, 1.5f, 25344);
}

// A textured grey scene: a smooth pattern around a mean brightness with an amplitude,
// shifted by (dv, dh) pixels, with noise from seed.
iImageR GreyScene(long nv, long nh, double mean, double amplitude, long dv, long dh, uint32_t seed) {
  iImageR I(nv, nh, iClear::No);
  Lcg rng{seed};
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      const double x = 0.5 * std::sin(0.05 * static_cast<double>(v + dv)) +
                       0.5 * std::cos(0.031 * static_cast<double>(h + dh));
      I.Rows()[v][h] = static_cast<RealDat>(mean + amplitude * x + 4.0 * (rng.Uniform() - 0.5));
    }
  return I;
}

// A textured colour scene: a base colour modulated by the same pattern, with noise.
iXRGB ColourScene(long nv, long nh, double r, double g, double b, long dh, uint32_t seed) {
  iXRGB X(nv, nh, iClear::Yes);
  Lcg rng{seed};
  auto word = [](double x) { return static_cast<uint16_t>(std::fmin(255.0, std::fmax(0.0, std::round(x)))); };
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      const double f =
          0.6 + 0.4 * std::sin(0.05 * static_cast<double>(v)) * std::cos(0.031 * static_cast<double>(h + dh));
      XRGBPixel& p = X.Rows()[v][h];
      p.R = word(r * f + 6.0 * (rng.Uniform() - 0.5));
      p.G = word(g * f + 6.0 * (rng.Uniform() - 0.5));
      p.B = word(b * f + 6.0 * (rng.Uniform() - 0.5));
    }
  return X;
}

// A grey image that reports a histogram chosen by the test (sized as its default bins),
// to test the distance on any cube. It counts the histograms it was asked for.
class HistImage : public iImageR {
 public:
  explicit HistImage(const iIntCube& hist) : iImageR(2, 2, RealDat(0)), m_hist(hist) {
    Rows()[0][0] = 100;  // not plain
  }
  void GetDefaultHistBins(long& nH, long& nS, long& nV) const override {
    nH = m_hist.GetnPlanes();
    nS = m_hist.GetnRows();
    nV = m_hist.GetnCols();
  }
  void SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long) const override {
    EXPECT_EQ(nH, m_hist.GetnPlanes());
    EXPECT_EQ(nS, m_hist.GetnRows());
    EXPECT_EQ(nV, m_hist.GetnCols());
    hist = m_hist;
    ++m_calls;
  }
  iIntCube m_hist;
  mutable int m_calls = 0;
};

iIntCube Cube(long nH, long nS, long nV, const std::vector<int32_t>& counts) {
  iIntCube c;
  c.ResizeAndClear(nH, nS, nV);
  for (size_t i = 0; i < counts.size() && i < c.Size(); ++i) c.Data()[i] = counts[i];
  return c;
}

// The distance written out from its definition.
float ReferenceDistance(const iIntCube& P, const iIntCube& C) {
  const long total1 = P.Sum();
  const long total2 = C.Sum();
  if (total1 == 0 || total2 == 0) return 2.0f;
  const float c1 = static_cast<float>(1.0 / static_cast<double>(total1));
  const float c2 = static_cast<float>(1.0 / static_cast<double>(total2));
  const long n[3] = {P.GetnPlanes(), P.GetnRows(), P.GetnCols()};
  // Shift k moves axis k / 2 by -1 (even k) or +1 (odd k); sums[6] is the same bin.
  double sums[7] = {};
  for (long h = 0; h < n[0]; ++h)
    for (long s = 0; s < n[1]; ++s)
      for (long v = 0; v < n[2]; ++v) {
        const float w = static_cast<float>(static_cast<double>(c1) * P[h][s][v]);
        for (int k = 0; k < 7; ++k) {
          long at[3] = {h, s, v};
          if (k < 6) at[k / 2] += (k % 2) ? 1 : -1;
          if (k < 6 && (at[k / 2] < 0 || at[k / 2] >= n[k / 2])) continue;
          const float e =
              static_cast<float>(static_cast<double>(w) - static_cast<double>(c2) * C[at[0]][at[1]][at[2]]);
          sums[k] += std::fabs(static_cast<double>(e));
        }
      }
  const double same = sums[6];
  const double aH = n[0] > 1 ? 0.2 * (sums[0] + sums[1]) + 0.6 * same : same;
  const double aS = n[1] > 1 ? 0.2 * (sums[2] + sums[3]) + 0.6 * same : same;
  const double aV = n[2] > 1 ? 0.25 * (sums[4] + sums[5]) + 0.5 * same : same;
  return static_cast<float>((aH + aS + aV) / 3.0);
}

// 16 x 16 grey frames sampled whole (NToBeUsed 256 gives step 1; 256 samples make every
// normalised count exact). HalfAndHalf: half the samples in value bin 0, half in bin 5.
// AllTop: every sample in bin 15, and not plain.
iImageR HalfAndHalf() {
  iImageR I(16, 16, iClear::No);
  for (long v = 0; v < 16; ++v)
    for (long h = 0; h < 16; ++h) I.Rows()[v][h] = h < 8 ? 0 : 90;
  return I;
}
iImageR AllTop() {
  iImageR I(16, 16, iClear::No);
  for (long v = 0; v < 16; ++v)
    for (long h = 0; h < 16; ++h) I.Rows()[v][h] = (v + h) % 2 ? 255 : 270;
  return I;
}

// ---------------------------------------------------------------------------------------
// Settings

TEST(SceneCutSettings, ConstructedWithTheEngineValues) {
  const iHSVSceCutDet d = EngineDetector();
  EXPECT_EQ(d.GetCritVal(), 0.25f);
  EXPECT_EQ(d.GetDiffVecLength(), 4);
  EXPECT_EQ(d.GetPlaneTol(), 1.5f);
  EXPECT_EQ(d.GetNToBeUsed(), 25344);
  EXPECT_EQ(History(d), std::vector<float>(4, 2.0f));
  // Another length starts as a full history of 2.0 too.
  EXPECT_EQ(History(iHSVSceCutDet(0.25f, 7, 1.5f, 100)), std::vector<float>(7, 2.0f));
}

TEST(SceneCutSettings, SettersCheckTheirValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  iHSVSceCutDet d = EngineDetector();
  struct Case {
    std::function<void()> call;
    std::string where, message;
  };
  const Case cases[] = {
      {[&] { d.setCritVal(0); }, "iHSVSceCutDet::setCritVal", "CritVal (0) must be > 0"},
      {[&] { d.setCritVal(-0.5f); }, "iHSVSceCutDet::setCritVal", "CritVal (-0.5) must be > 0"},
      {[&] { d.setCritVal(nan); }, "iHSVSceCutDet::setCritVal", "CritVal (nan) must be > 0"},
      {[&] { d.setDiffVecLength(0); }, "iHSVSceCutDet::setDiffVecLength", "DiffLevLength (0) must be > 0"},
      {[&] { d.setDiffVecLength(-3); }, "iHSVSceCutDet::setDiffVecLength", "DiffLevLength (-3) must be > 0"},
      {[&] { d.setPlaneTol(0); }, "iHSVSceCutDet::setPlaneTol", "PlaneTol (0) must be > 0"},
      {[&] { d.setPlaneTol(nan); }, "iHSVSceCutDet::setPlaneTol", "PlaneTol (nan) must be > 0"},
      {[&] { d.setNToBeUsed(0); }, "iHSVSceCutDet::setNToBeUsed", "NToBeUsed (0) must be > 0"},
      // The constructor runs the setters in the order CritVal, length, tolerance, count.
      {[] { iHSVSceCutDet(0, 0, 0, 0); }, "iHSVSceCutDet::setCritVal", "CritVal (0) must be > 0"},
      {[] { iHSVSceCutDet(1, 0, 0, 0); }, "iHSVSceCutDet::setDiffVecLength", "DiffLevLength (0) must be > 0"},
      {[] { iHSVSceCutDet(1, 1, 0, 0); }, "iHSVSceCutDet::setPlaneTol", "PlaneTol (0) must be > 0"},
      {[] { iHSVSceCutDet(1, 1, 1, 0); }, "iHSVSceCutDet::setNToBeUsed", "NToBeUsed (0) must be > 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), Err(c.where, c.message));
  // Failed setters change nothing.
  EXPECT_EQ(d.GetCritVal(), 0.25f);
  EXPECT_EQ(d.GetDiffVecLength(), 4);
  EXPECT_EQ(d.GetPlaneTol(), 1.5f);
  EXPECT_EQ(d.GetNToBeUsed(), 25344);
}

TEST(SceneCutSettings, NewHistoryLengthTakesTheMeanOfTheOldHistory) {
  // History (0.25, 0.25, 0.25, 1.875): see ExactThresholdIsACut for the distances.
  iHSVSceCutDet d(0.25f, 4, 1.5f, 256);
  const iImageR P = HalfAndHalf();
  const iImageR C = AllTop();
  EXPECT_FALSE(d.isSceneCut(&P, &P));
  d.setCritVal(std::nextafter(1.625f, 2.0f));
  EXPECT_FALSE(d.isSceneCut(&P, &C));
  ASSERT_EQ(History(d), (std::vector<float>{0.25f, 0.25f, 0.25f, 1.875f}));
  d.setDiffVecLength(4);  // the same length: nothing
  EXPECT_EQ(History(d), (std::vector<float>{0.25f, 0.25f, 0.25f, 1.875f}));
  d.setDiffVecLength(2);
  EXPECT_EQ(History(d), (std::vector<float>{0.65625f, 0.65625f}));
  d.setDiffVecLength(3);
  EXPECT_EQ(History(d), std::vector<float>(3, 0.65625f));
}

TEST(SceneCutSettings, SensitivitySetsThresholdAndHistoryLength) {
  struct Case {
    float sensitivity;
    float critVal;
    long length;
  };
  const Case cases[] = {
      {1, 0.25f, 4},       {2, 0.25f, 4},
      {0, 0.25f, 4},       {-1, 0.25f, 4},
      {3, 0.2625f, 3},     {-2, 0.2625f, 3},
      {2.5f, 0.25625f, 3}, {4, 0.275f, 2},
      {5, 0.2875f, 1},     {12, 0.375f, 1},
      {1000, 0.375f, 1},   {-11, 0.375f, 1},
      {1.5f, 0.25f, 4},    {std::numeric_limits<float>::quiet_NaN(), 0.25f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensitivity);
    iHSVSceCutDet d = EngineDetector();
    d.setSensitivity(c.sensitivity);
    EXPECT_EQ(d.GetCritVal(), c.critVal);
    EXPECT_EQ(d.GetDiffVecLength(), c.length);
  }
}

TEST(SceneCutSettings, GridStepFromTheFirstImageSize) {
  struct Case {
    long nv, nh, n, step;
  };
  const Case cases[] = {
      {576, 720, 25344, 4}, {240, 320, 25344, 2}, {1080, 1920, 25344, 9}, {100, 100, 25344, 1},
      {10, 10, 25344, 1},   {16, 16, 256, 1},     {100, 100, 1, 100},     {18, 18, 36, 3},
      {1, 1, 1, 1},         {0, 5, 10, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(iHSVSceCutDet::GridStep(c.nv, c.nh, c.n), c.step) << c.nv << "x" << c.nh << " / " << c.n;

  // The step comes from the first image: a second image smaller than it fails in its
  // histogram, and that failure reaches the caller.
  iHSVSceCutDet d(0.25f, 4, 1.5f, 1);
  const iImageR first = GreyScene(100, 100, 128, 80, 0, 0, 1);
  const iImageR second = GreyScene(50, 50, 128, 80, 0, 0, 2);
  EXPECT_EQ(ThrownText([&] { d.isSceneCut(&first, &second); }),
            Err("iImageR::SubHist", "Step length (100)  than image size (50 x 50)"));
  EXPECT_EQ(ThrownText([&] { d.isSceneCut(nullptr, &second); }),
            Err("iHSVSceCutDet::isSceneCut", "first and second must point to images"));
}

// ---------------------------------------------------------------------------------------
// Plain frames

TEST(SceneCutPlain, BlackAndPictureFrames) {
  iHSVSceCutDet d = EngineDetector();
  const iImageR black(60, 80, RealDat(0));
  const iImageR picture = GreyScene(60, 80, 128, 80, 0, 0, 1);
  EXPECT_FALSE(d.isSceneCut(&black, &black));
  EXPECT_FALSE(d.isSceneCut(&black, &black));
  EXPECT_EQ(History(d), std::vector<float>(4, 2.0f));  // state left as it was
  EXPECT_TRUE(d.isSceneCut(&black, &picture));
  EXPECT_FALSE(d.isSceneCut(&picture, &picture));  // first pair after the cut
  EXPECT_TRUE(d.isSceneCut(&picture, &black));
  EXPECT_EQ(History(d), std::vector<float>(4, 2.0f));
  EXPECT_FALSE(d.isSceneCut(&black, &black));
  // Two plain frames of different colours.
  const iImageR gray(60, 80, RealDat(128));
  EXPECT_TRUE(d.isSceneCut(&black, &gray));
}

TEST(SceneCutPlain, PlainWithinTheTolerance) {
  iHSVSceCutDet d = EngineDetector();
  // Pixels within 1 of the first pixel: plain with tolerance 1.5; a pixel 2 away: not.
  iImageR nearly(30, 40, RealDat(100));
  nearly.Rows()[3][4] = 101;
  nearly.Rows()[10][20] = 99;
  const iImageR flat(30, 40, RealDat(100));
  EXPECT_FALSE(d.isSceneCut(&nearly, &flat));
  EXPECT_FALSE(d.isSceneCut(&flat, &nearly));
  iImageR notPlain(flat);
  notPlain.Rows()[7][7] = 102;
  EXPECT_TRUE(d.isSceneCut(&notPlain, &flat));  // a picture followed by a plain frame
  EXPECT_TRUE(d.isSceneCut(&flat, &notPlain));  // a plain frame followed by a picture
}

TEST(SceneCutPlain, ColourFrames) {
  iHSVSceCutDet d = EngineDetector();
  const iXRGB black(72, 90, iClear::Yes);
  const iXRGB red = ColourScene(72, 90, 220, 60, 40, 0, 1);
  EXPECT_FALSE(d.isSceneCut(&black, &black));
  EXPECT_TRUE(d.isSceneCut(&black, &red));
  EXPECT_FALSE(d.isSceneCut(&red, &red));
  EXPECT_TRUE(d.isSceneCut(&red, &black));
}

// ---------------------------------------------------------------------------------------
// Histogram decisions

TEST(SceneCutHistogram, FirstPairFillsTheHistoryAndIdenticalPairsAreNoCut) {
  iHSVSceCutDet d = EngineDetector();
  const iImageR A = GreyScene(120, 160, 128, 80, 0, 0, 1);
  const iImageR B = GreyScene(120, 160, 128, 80, 2, 3, 2);
  EXPECT_FALSE(d.isSceneCut(&A, &B));
  const std::vector<float> h = History(d);
  ASSERT_EQ(h.size(), 4u);
  EXPECT_LT(h[0], 2.0f);
  EXPECT_GT(h[0], 0.0f);
  EXPECT_EQ(h, std::vector<float>(4, h[0]));
  // Identical frames still have a distance above 0 (the shifted sums).
  iHSVSceCutDet e = EngineDetector();
  EXPECT_FALSE(e.isSceneCut(&A, &A));
  const float same = History(e)[0];
  EXPECT_GT(same, 0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(e.isSceneCut(&A, &A));
  EXPECT_EQ(History(e), std::vector<float>(4, same));
}

TEST(SceneCutHistogram, ExactThresholdIsACut) {
  // HalfAndHalf against itself: D0 = 0, DV- = DV+ = 1.5, distance 0.75 / 3 = 0.25.
  // HalfAndHalf against AllTop: D0 = 2, DV- = 0.5, DV+ = 2, AV = 1.625, distance
  // (2 + 2 + 1.625) / 3 = 1.875; above the mean 0.25 by exactly 1.625.
  for (bool atThreshold : {true, false}) {
    SCOPED_TRACE(atThreshold);
    iHSVSceCutDet d(0.25f, 4, 1.5f, 256);
    const iImageR P = HalfAndHalf();
    const iImageR C = AllTop();
    EXPECT_FALSE(d.isSceneCut(&P, &P));
    EXPECT_EQ(History(d), std::vector<float>(4, 0.25f));
    d.setCritVal(atThreshold ? 1.625f : std::nextafter(1.625f, 2.0f));
    EXPECT_EQ(d.isSceneCut(&P, &C), atThreshold);
    if (atThreshold)
      EXPECT_EQ(History(d), std::vector<float>(4, 2.0f));
    else
      EXPECT_EQ(History(d), (std::vector<float>{0.25f, 0.25f, 0.25f, 1.875f}));
  }
}

TEST(SceneCutHistogram, CutsBetweenScenesOnlyAtEngineSize) {
  // 576 x 720 frames, the engine's settings (grid step 4): a moving textured scene, a cut
  // to a dark scene, then the dark scene moving.
  iHSVSceCutDet d = EngineDetector();
  std::vector<iImageR> frames;
  for (long k = 0; k < 4; ++k) frames.push_back(GreyScene(576, 720, 140, 90, 2 * k, 3 * k, 10 + k));
  for (long k = 0; k < 4; ++k) frames.push_back(GreyScene(576, 720, 60, 40, k, -k, 20 + k));
  std::vector<bool> cuts;
  for (size_t i = 1; i < frames.size(); ++i) cuts.push_back(d.isSceneCut(&frames[i - 1], &frames[i]));
  EXPECT_EQ(cuts, (std::vector<bool>{false, false, false, true, false, false, false}));
}

TEST(SceneCutHistogram, ColourScenes) {
  iHSVSceCutDet d = EngineDetector();
  std::vector<iXRGB> frames;
  for (long k = 0; k < 3; ++k) frames.push_back(ColourScene(144, 180, 200, 80, 40, 2 * k, 30 + k));
  for (long k = 0; k < 3; ++k) frames.push_back(ColourScene(144, 180, 40, 90, 210, 2 * k, 40 + k));
  std::vector<bool> cuts;
  for (size_t i = 1; i < frames.size(); ++i) cuts.push_back(d.isSceneCut(&frames[i - 1], &frames[i]));
  EXPECT_EQ(cuts, (std::vector<bool>{false, false, true, false, false}));
}

// A sequence with every road of the decision: coloured scenes moving, a cut, plain frames of
// one colour, the same colour within the tolerance, another plain colour, and back. Judged
// from packed bytes (with or without histograms taken beforehand), from the frames they widen
// to, or from either in turn: the same decisions, distances and history after every pair.
TEST(SceneCutHistogram, PackedBytesGiveTheSameDecisionsAsTheWidenedFrames) {
  const long nv = 73;
  const long nh = 91;
  std::vector<iXRGB> frames;
  frames.reserve(16);  // copies of earlier frames are appended below
  for (long k = 0; k < 3; ++k) frames.push_back(ColourScene(nv, nh, 200, 80, 40, 2 * k, 30 + k));
  for (long k = 0; k < 3; ++k) frames.push_back(ColourScene(nv, nh, 40, 90, 210, 2 * k, 40 + k));
  iXRGB grey(nv, nh, iClear::Yes);
  grey = 90;
  iXRGB nearGrey(grey);
  nearGrey.Rows()[nv - 1][nh - 1].G = 91;
  iXRGB black(nv, nh, iClear::Yes);
  for (const iXRGB* f : {&grey, &grey, &nearGrey, &black, &black, &frames[0], &grey, &frames[1], &frames[2]})
    frames.push_back(*f);
  std::vector<std::vector<unsigned char>> bytes;
  for (const iXRGB& f : frames) {
    bytes.emplace_back(static_cast<size_t>(nv * nh * 3));
    ASSERT_TRUE(f.PackBGR(bytes.back().data()));
  }
  const auto packed = [&](size_t i) { return iHSVSceCutDet::PackedFrame{bytes[i].data(), nv, nh}; };
  // Histograms taken beforehand, as the pair tasks take them; those of another grid step are
  // wrong on purpose and must be passed over.
  const long step = iHSVSceCutDet::GridStep(nv, nh, EngineDetector().GetNToBeUsed());
  std::vector<iIntCube> hists(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) frames[i].SubHistHSV(hists[i], 7, 7, 7, step);
  const auto withHist = [&](size_t i) {
    iHSVSceCutDet::PackedFrame f = packed(i);
    f.hist = &hists[i % 3 == 2 ? (i + 5) % hists.size() : i];
    f.histStep = i % 3 == 2 ? step + 1 : step;
    return f;
  };
  iHSVSceCutDet fromFrames = EngineDetector();
  iHSVSceCutDet fromBytes = EngineDetector();
  iHSVSceCutDet fromHists = EngineDetector();
  iHSVSceCutDet mixed = EngineDetector();
  std::vector<bool> cuts;
  for (size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const bool cut = fromFrames.isSceneCut(&frames[i - 1], &frames[i]);
    cuts.push_back(cut);
    EXPECT_EQ(fromBytes.isSceneCut(packed(i - 1), packed(i)), cut);
    EXPECT_EQ(i % 2 == 0 ? mixed.isSceneCut(packed(i - 1), packed(i))
                         : mixed.isSceneCut(&frames[i - 1], &frames[i]),
              cut);
    EXPECT_EQ(fromHists.isSceneCut(withHist(i - 1), withHist(i)), cut);
    EXPECT_EQ(History(fromHists), History(fromFrames));
    EXPECT_EQ(History(fromBytes), History(fromFrames));
    EXPECT_EQ(History(mixed), History(fromFrames));
    EXPECT_EQ(fromBytes.histDistance(), fromFrames.histDistance());
    EXPECT_EQ(mixed.histDistance(), fromFrames.histDistance());
  }
  EXPECT_EQ(cuts, (std::vector<bool>{false, false, true, false, false, true, false, false, true, false, true,
                                     true, true, false}));
  // A histogram of the right step is taken as it is: another scene's makes the pair a cut.
  iHSVSceCutDet trusting = EngineDetector();
  iHSVSceCutDet::PackedFrame foreign = packed(2);
  foreign.hist = &hists[4];
  foreign.histStep = step;
  EXPECT_FALSE(trusting.isSceneCut(packed(0), packed(1)));
  EXPECT_TRUE(trusting.isSceneCut(packed(1), foreign));
  const unsigned char pixel[3] = {0, 0, 0};
  EXPECT_EQ(ThrownText([&] {
              fromBytes.isSceneCut(iHSVSceCutDet::PackedFrame{}, iHSVSceCutDet::PackedFrame{pixel, 1, 1});
            }),
            Err("iHSVSceCutDet::isSceneCut", "first and second must point to images"));
}

TEST(SceneCutHistogram, DistanceMatchesItsDefinitionOnAnyCube) {
  struct Shape {
    long nH, nS, nV;
  };
  const Shape shapes[] = {{1, 1, 1}, {1, 1, 16}, {7, 7, 7}, {3, 1, 5}, {2, 4, 1}, {1, 3, 1}, {4, 2, 3}};
  Lcg rng{7};
  for (const Shape& s : shapes) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(std::to_string(s.nH) + "x" + std::to_string(s.nS) + "x" + std::to_string(s.nV) + " #" +
                   std::to_string(trial));
      std::vector<int32_t> a(s.nH * s.nS * s.nV), b(a.size());
      for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<int32_t>(rng.Next() % 4 == 0 ? rng.Next() % 50 : 0);
        b[i] = static_cast<int32_t>(rng.Next() % 3 == 0 ? rng.Next() % 70 : 0);
      }
      if (trial == 3) b = a;
      const HistImage first(Cube(s.nH, s.nS, s.nV, a));
      const HistImage second(Cube(s.nH, s.nS, s.nV, b));
      iHSVSceCutDet d = EngineDetector();
      EXPECT_FALSE(d.isSceneCut(&first, &second));  // first pair after a reset: never a cut
      const float expected = ReferenceDistance(first.m_hist, second.m_hist);
      EXPECT_EQ(History(d), std::vector<float>(4, expected));
      EXPECT_GE(expected, 0.0f);
      EXPECT_LE(expected, 2.0f);
    }
  }
  // Hand-worked: with one bin along an axis that axis contributes D0. One V bin, two H
  // bins: P = (1, 0), C = (0, 1) gives D0 = 2, DH- = DH+ = 0, AH = 1.2, distance 5.2 / 3.
  const HistImage p(Cube(2, 1, 1, {4, 0}));
  const HistImage c(Cube(2, 1, 1, {0, 8}));
  iHSVSceCutDet d = EngineDetector();
  d.isSceneCut(&p, &c);
  EXPECT_EQ(History(d)[0], static_cast<float>((0.6 * 2 + 2 + 2) / 3.0));
}

TEST(SceneCutHistogram, SecondHistogramServesAsTheFirstOfTheNextPair) {
  const HistImage X(Cube(1, 1, 4, {4, 1, 0, 3}));
  const HistImage Y(Cube(1, 1, 4, {0, 5, 2, 1}));
  const HistImage Z(Cube(1, 1, 4, {6, 1, 0, 1}));
  iHSVSceCutDet d(10, 4, 1.5f, 1);  // no histogram cuts
  EXPECT_FALSE(d.isSceneCut(&X, &Y));
  EXPECT_FALSE(d.isSceneCut(&Y, &Z));
  const float dXY = ReferenceDistance(X.m_hist, Y.m_hist);
  const float dYZ = ReferenceDistance(Y.m_hist, Z.m_hist);
  ASSERT_NE(dYZ, ReferenceDistance(X.m_hist, Z.m_hist));
  EXPECT_EQ(History(d), (std::vector<float>{dXY, dXY, dXY, dYZ}));
  // X once; Y once (as second, then reused as first); Z once.
  EXPECT_EQ(X.m_calls, 1);
  EXPECT_EQ(Y.m_calls, 1);
  EXPECT_EQ(Z.m_calls, 1);
}

TEST(SceneCutHistogram, EmptyHistogramGivesDistanceTwo) {
  // Samples above 272 fall beyond the 16 grey bins: nothing is counted.
  iImageR bright(40, 40, iClear::No);
  for (long v = 0; v < 40; ++v)
    for (long h = 0; h < 40; ++h) bright.Rows()[v][h] = (v + h) % 2 ? 300 : 310;
  const iImageR A = GreyScene(40, 40, 128, 80, 0, 0, 1);
  iHSVSceCutDet d(5, 4, 1.5f, 1600);
  EXPECT_FALSE(d.isSceneCut(&A, &A));
  const float same = History(d)[0];
  EXPECT_FALSE(d.isSceneCut(&A, &bright));
  EXPECT_FALSE(d.isSceneCut(&bright, &A));
  EXPECT_EQ(History(d), (std::vector<float>{same, same, 2.0f, 2.0f}));
  // Nothing compared yet: both histograms empty.
  iHSVSceCutDet fresh = EngineDetector();
  EXPECT_EQ(fresh.histDistance(), 2.0f);
}

TEST(SceneCutHistogram, ResetRestartAndResetAndTest) {
  const iImageR A = GreyScene(120, 160, 150, 80, 0, 0, 1);
  const iImageR B = GreyScene(120, 160, 150, 80, 1, 1, 2);
  const iImageR dark = GreyScene(120, 160, 50, 30, 0, 0, 3);
  iHSVSceCutDet d = EngineDetector();
  EXPECT_FALSE(d.isSceneCut(&A, &B));
  iHSVSceCutDet copy(d);
  EXPECT_TRUE(copy.isSceneCut(&B, &dark));
  // After a reset the first pair is never a cut on histogram grounds.
  EXPECT_FALSE(d.resetAndTest(&B, &dark));
  EXPECT_EQ(History(d), std::vector<float>(4, History(d)[0]));
  d.restart();
  EXPECT_EQ(History(d), std::vector<float>(4, 2.0f));
}

TEST(SceneCutHistogram, CloneCarriesTheStateAndIsIndependent) {
  const iImageR A = GreyScene(120, 160, 150, 80, 0, 0, 1);
  const iImageR B = GreyScene(120, 160, 150, 80, 1, 1, 2);
  const iImageR C = GreyScene(120, 160, 150, 80, 2, 2, 3);
  const iImageR dark = GreyScene(120, 160, 50, 30, 0, 0, 4);
  iHSVSceCutDet d = EngineDetector();
  d.setSensitivity(3);
  EXPECT_FALSE(d.isSceneCut(&A, &B));
  std::unique_ptr<iSceneCutDetector> clone(d.clone());
  auto* c = dynamic_cast<iHSVSceCutDet*>(clone.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetCritVal(), d.GetCritVal());
  EXPECT_EQ(History(*c), History(d));
  // The clone cuts to the dark scene; the original goes on with the same scene.
  EXPECT_TRUE(c->isSceneCut(&B, &dark));
  EXPECT_FALSE(d.isSceneCut(&B, &C));
  iHSVSceCutDet reference = EngineDetector();
  reference.setSensitivity(3);
  reference.isSceneCut(&A, &B);
  reference.isSceneCut(&B, &C);
  EXPECT_EQ(History(d), History(reference));
}

// The base class's own behaviour, through a minimal detector.
class CountingDetector : public iSceneCutDetector {
 public:
  bool isSceneCut(const iImage*, const iImage*) override { return true; }
  void reset() override { ++m_resets; }
  iSceneCutDetector* clone() const override { return new CountingDetector(*this); }
  int m_resets = 0;
};

TEST(SceneCutBase, DefaultsDoNothingAndRestartResets) {
  CountingDetector d;
  const iImageR I(4, 4, RealDat(0));
  EXPECT_FALSE(d.iSceneCutDetector::resetAndTest(&I, &I));
  EXPECT_EQ(d.m_resets, 0);
  d.setSensitivity(5);
  d.restart();
  EXPECT_EQ(d.m_resets, 1);
}

}  // namespace

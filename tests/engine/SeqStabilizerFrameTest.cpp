#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SyntheticScene.h"
#include "TestSupport.h"
#include "VisibilityWindow.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRGB.h"
#include "iSeqImageBuffer.h"
#include "iSeqStabilizer.h"
#include "iVectorUC.h"
#include "iXRGB.h"

using Korvane::iSeqStabilizer;

namespace {

using testsupport::Err;
using testsupport::ThrownText;

constexpr long kRows = 96;
constexpr long kCols = 128;

// ---------------------------------------------------------------- synthetic clips

/// One frame of a clip: the shot it belongs to and where the camera shook its content to.
struct FrameSpec {
  int shot = 0;
  double tv = 0.0;
  double th = 0.0;
  int tint = 0;  ///< shot 0: blue raised by kTintStep per unit, so that a pixel tells its frame
};

constexpr double kTintStep = 6.0;

/// Colour frame of shot 0 or 1 (different textures and colours, both with a textured
/// luminance, so that the switch is a scene cut), its content moved by (tv, th).
iRGB ColourFrame(const FrameSpec& f, long nv, long nh) {
  static const synth::Texture kTextures[2] = {synth::Texture(4242), synth::Texture(977)};
  synth::Motion m;
  m.tv = f.tv;
  m.th = f.th;
  const iImageR grey = synth::RenderFrame(kTextures[f.shot], nv, nh, m, 0.0, 0);
  iImageR r(nv, nh, iClear::No), g(nv, nh, iClear::No), b(nv, nh, iClear::No);
  for (size_t i = 0; i < grey.Size(); ++i) {
    const RealDat y = grey.Data()[i];
    if (f.shot == 0) {
      r.Data()[i] = y;
      g.Data()[i] = 0.75f * y + 30.0f;
      b.Data()[i] = 0.4f * y + 40.0f + static_cast<RealDat>(kTintStep * f.tint);
    } else {
      r.Data()[i] = 0.9f * y + 20.0f;
      g.Data()[i] = 0.3f * y + 40.0f;
      b.Data()[i] = 255.0f - 0.8f * y;
    }
  }
  iRGB out;
  out.SetRGB(r, g, b);
  return out;
}

/// The frame in the filter's packed format.
std::unique_ptr<iImage> PackedFrame(const FrameSpec& f, long nv = kRows, long nh = kCols) {
  auto x = std::make_unique<iXRGB>(nv, nh, iClear::Yes);
  x->FromRGB(ColourFrame(f, nv, nh));
  return x;
}

std::unique_ptr<iImage> RgbFrame(const FrameSpec& f, long nv = kRows, long nh = kCols) {
  return std::make_unique<iRGB>(ColourFrame(f, nv, nh));
}

/// A still camera shaken by up to maxShake pixels per axis, from a fixed seed; the shot
/// switches to 1 at frame cutAt (1-based; 0: never).
std::vector<FrameSpec> ShakyClip(long frames, double maxShake, uint32_t seed, long cutAt = 0) {
  std::mt19937 gen(seed);
  std::vector<FrameSpec> clip;
  for (long k = 1; k <= frames; ++k) {
    FrameSpec f;
    f.shot = cutAt > 0 && k >= cutAt ? 1 : 0;
    // Quarter pixels from raw 32-bit draws: the same clip with every library.
    f.tv = maxShake * (static_cast<double>(gen() % 9) - 4.0) / 4.0;
    f.th = maxShake * (static_cast<double>(gen() % 9) - 4.0) / 4.0;
    clip.push_back(f);
  }
  return clip;
}

enum class Format { Packed, Rgb };

std::vector<std::unique_ptr<iImage>> MakeFrames(const std::vector<FrameSpec>& clip, Format format,
                                                long nv = kRows, long nh = kCols) {
  std::vector<std::unique_ptr<iImage>> frames;
  for (size_t k = 0; k < clip.size(); ++k) {
    frames.push_back(format == Format::Packed ? PackedFrame(clip[k], nv, nh) : RgbFrame(clip[k], nv, nh));
  }
  return frames;
}

// ---------------------------------------------------------------- pixel access

/// Sample c (0 B, 1 G, 2 R) of pixel (v, h) of a packed or RGB frame.
double Sample(const iImage& img, long v, long h, int c) {
  if (const auto* x = iImageAs<iXRGB>(&img)) {
    const XRGBPixel& p = x->Rows()[v][h];
    return c == 0 ? p.B : c == 1 ? p.G : p.R;
  }
  const auto& rgb = *iImageAs<iRGB>(&img);
  const iImageR& plane = c == 0 ? rgb.GetB() : c == 1 ? rgb.GetG() : rgb.GetR();
  return plane.Rows()[v][h];
}

/// True when both frames have one size and equal colour samples (the spare word aside).
::testing::AssertionResult SameColours(const iImage& a, const iImage& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) {
    return ::testing::AssertionFailure()
           << "sizes " << a.Getnv() << "x" << a.Getnh() << " and " << b.Getnv() << "x" << b.Getnh();
  }
  for (long v = 0; v < a.Getnv(); ++v)
    for (long h = 0; h < a.Getnh(); ++h)
      for (int c = 0; c < 3; ++c)
        if (Sample(a, v, h, c) != Sample(b, v, h, c))
          return ::testing::AssertionFailure() << "pixel (" << v << ", " << h << ") channel " << c << ": "
                                               << Sample(a, v, h, c) << " vs " << Sample(b, v, h, c);
  return ::testing::AssertionSuccess();
}

/// The block of img at (v, h) of rows x cols as a new image of its class.
std::unique_ptr<iImage> Block(const iImage& img, long v, long h, long rows, long cols) {
  std::unique_ptr<iImage> b(img.Clone());
  b->ModifyBorders(-v, -(img.Getnv() - v - rows), -h, -(img.Getnh() - h - cols));
  return b;
}

/// What frame `in` must look like after the correction C: warped bicubically, pixels
/// without a valid source black, packed samples clamped. In field mode C is in half columns.
std::unique_ptr<iImage> Corrected(const iImage& in, const iGlobalTrafo& C, bool fields = false,
                                  iImageUC* validOut = nullptr, bool blacken = true) {
  iGlobalTrafo T(C);
  if (fields) {
    iGlobalTrafo A(iTrafoType::kAffine), B(iTrafoType::kAffine);
    A.SetElement(1, 1, 2.0f);
    B.SetElement(1, 1, 0.5f);
    T.MultLeft(A);
    T.MultRight(B);
  }
  T.Invert();
  std::unique_ptr<iImage> out(in.NewInstance());
  iImageUC valid;
  out->MoveBackGlobalBorderCubic(valid, &in, T, 0, 0, 0, 0);
  if (validOut != nullptr) *validOut = valid;
  if (blacken) {
    std::unique_ptr<iImage> black(in.GetImage(in.Getnv(), in.Getnh(), iClear::Yes));
    valid.Not();
    out->SetEqual(black.get(), valid);
  }
  if (iImageAs<iXRGB>(out.get()) != nullptr) out->Clip();
  return out;
}

// ---------------------------------------------------------------- driving the engine

/// Settings of one run; the flags are those of the constructor.
struct Settings {
  std::array<unsigned char, 4> lengths{{4, 4, 0, 0}};
  long limitToWindow = 0;
  long crop = 0;
  long fill = 0;
  long zoomUp = 0;
  long fields = 0;
  long sideBySide = 0;
  long quality = 3;
  bool setWindow = false;
  VisibilityWindow window;
  long capacity = 0;  ///< input buffer slots; 0: max(2m, m + 3) with filling, else m + 3
};

long Longest(const Settings& s) {
  return *std::max_element(s.lengths.begin(), s.lengths.end());
}

iVectorUC Lengths(const Settings& s) {
  iVectorUC v(4, iClear::Yes);
  for (long i = 0; i < 4; ++i) v.SetElement(i, s.lengths[static_cast<size_t>(i)]);
  return v;
}

long Capacity(const Settings& s) {
  if (s.capacity > 0) return s.capacity;
  const long m = Longest(s);
  return s.fill == 1 ? std::max(2 * m, m + 3) : m + 3;
}

/// The engine between an input and an output buffer, fed frame by frame as the facade does:
/// the oldest frame leaves a full input buffer, and no frame is asked for before m + 2 frames
/// are in, nor twice without a new frame until the end is marked.
class Runner {
public:
  explicit Runner(const Settings& s)
      : m_in(Capacity(s), 'r', 0),
        m_out(1, 'w', 0),
        m_stab(Lengths(s), s.limitToWindow, s.crop, s.fill, 0, 0, s.zoomUp, 0, s.fields, s.sideBySide,
               s.quality),
        m_longest(Longest(s)) {
    m_in.open();
    m_stab.connectToInput(&m_in);
    m_out.open();
    m_stab.connectToOutput(&m_out);
    if (s.setWindow) m_stab.setVisibilityWindow(s.window);
  }

  void put(const iImage& img) {
    if (m_in.isFull()) {
      ASSERT_TRUE(m_in.removeImage(m_next - m_in.getCapacity())) << "frame " << m_next;
    }
    m_in.putImageToBuffer(img, 0, m_next++);
    m_pending = true;
  }

  /// The next output frame, or null when none is ready.
  std::unique_ptr<iImage> get() {
    if (!m_in.isLastImageFlagged() && (!m_pending || m_longest + 2 - m_in.getMaxFill() > 0)) return nullptr;
    if (!m_stab.writeNextImage()) return nullptr;
    m_pending = false;
    iImage* img = nullptr;
    unsigned char flag = 0;
    const long number = m_out.getCurrentImageNumber() - 1;
    if (!m_out.getImage(img, flag, number)) return nullptr;
    std::unique_ptr<iImage> copy(img->Clone());
    m_out.removeImage(number);
    return copy;
  }

  /// Every frame in, then the end marked and the rest drained.
  std::vector<std::unique_ptr<iImage>> run(const std::vector<std::unique_ptr<iImage>>& frames) {
    std::vector<std::unique_ptr<iImage>> out;
    for (const auto& f : frames) {
      put(*f);
      if (auto o = get()) out.push_back(std::move(o));
    }
    m_in.setLastImageFlag();
    while (auto o = get()) out.push_back(std::move(o));
    return out;
  }

  iSeqStabilizer& stab() { return m_stab; }
  iSeqImageBuffer& input() { return m_in; }
  iSeqImageBuffer& output() { return m_out; }

private:
  iSeqImageBuffer m_in;
  iSeqImageBuffer m_out;
  iSeqStabilizer m_stab;  // last: it closes the buffers before they go
  long m_longest;
  long m_next = 1;
  bool m_pending = false;
};

double PanOf(const iGlobalTrafo& T, int axis) {
  return T.GetElement(axis, 2);
}

// ---------------------------------------------------------------- streaming

struct StreamCase {
  const char* name;
  Format format;
  std::array<unsigned char, 4> lengths;
  long frames;
};

const StreamCase kStreamCases[] = {
    {"packed, pans", Format::Packed, {{4, 4, 0, 0}}, 14},
    {"RGB, pans", Format::Rgb, {{3, 3, 0, 0}}, 9},
    {"packed, all four", Format::Packed, {{5, 5, 5, 5}}, 12},
    {"packed, lengths differ", Format::Packed, {{2, 6, 0, 3}}, 11},
};

TEST(SeqStabilizerFrameStream, EveryFrameOnceInOrderAsItsCorrectionSays) {
  for (const StreamCase& c : kStreamCases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.lengths = c.lengths;
    const auto clip = ShakyClip(c.frames, 3.0, 11);
    const auto frames = MakeFrames(clip, c.format);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(frames.size(), out.size());
    iSeqStabilizer& stab = run.stab();
    ASSERT_EQ(c.frames, stab.getCorrectionCount());
    EXPECT_TRUE(stab.getStoredCorrection(0).isIdentity(1e-6f));
    EXPECT_TRUE(stab.getStoredCorrection(c.frames - 1).isIdentity(1e-6f));
    EXPECT_TRUE(SameColours(*frames.front(), *out.front()));
    EXPECT_TRUE(SameColours(*frames.back(), *out.back()));
    long corrected = 0;
    for (long k = 0; k < c.frames; ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k + 1);
      const iGlobalTrafo& C = stab.getStoredCorrection(k);
      if (!C.isIdentity(1e-3f)) ++corrected;
      EXPECT_TRUE(SameColours(*Corrected(*frames[static_cast<size_t>(k)], C), *out[static_cast<size_t>(k)]));
    }
    // The shake is corrected, not left alone.
    EXPECT_GE(corrected, c.frames / 2);
  }
}

TEST(SeqStabilizerFrameStream, ShortClipsComeOutWhole) {
  // Fewer frames than the look-ahead: they all come out while draining, first and last as they were.
  for (long n = 1; n <= 4; ++n) {
    SCOPED_TRACE(testing::Message() << n << " frames");
    Settings s;
    s.lengths = {{6, 6, 0, 0}};
    const auto frames = MakeFrames(ShakyClip(n, 2.0, 5), Format::Packed);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(frames.size(), out.size());
    for (long k = 0; k < n; ++k) {
      EXPECT_TRUE(SameColours(*Corrected(*frames[static_cast<size_t>(k)], run.stab().getStoredCorrection(k)),
                              *out[static_cast<size_t>(k)]));
    }
    EXPECT_TRUE(SameColours(*frames.front(), *out.front()));
    EXPECT_TRUE(SameColours(*frames.back(), *out.back()));
  }
}

TEST(SeqStabilizerFrameStream, CorrectedPathIsSmootherThanTheShake) {
  Settings s;
  s.lengths = {{6, 6, 0, 0}};
  const long n = 30;
  const auto clip = ShakyClip(n, 3.0, 23);
  const auto frames = MakeFrames(clip, Format::Packed);
  Runner run(s);
  ASSERT_EQ(static_cast<size_t>(n), run.run(frames).size());
  // Where each frame's content ends up: its shake plus its correction's pan.
  double shakeSq = 0.0, correctedSq = 0.0;
  for (long k = 1; k < n; ++k) {
    const iGlobalTrafo& C0 = run.stab().getStoredCorrection(k - 1);
    const iGlobalTrafo& C1 = run.stab().getStoredCorrection(k);
    for (int axis = 0; axis < 2; ++axis) {
      const double s0 = axis == 0 ? clip[static_cast<size_t>(k - 1)].tv : clip[static_cast<size_t>(k - 1)].th;
      const double s1 = axis == 0 ? clip[static_cast<size_t>(k)].tv : clip[static_cast<size_t>(k)].th;
      shakeSq += (s1 - s0) * (s1 - s0);
      const double p0 = s0 + PanOf(C0, axis);
      const double p1 = s1 + PanOf(C1, axis);
      correctedSq += (p1 - p0) * (p1 - p0);
    }
  }
  const double shake = std::sqrt(shakeSq / (n - 1));
  const double corrected = std::sqrt(correctedSq / (n - 1));
  EXPECT_LT(corrected, 0.25 * shake) << "frame-to-frame motion " << corrected << " vs shake " << shake;
}

TEST(SeqStabilizerFrameStream, MoreThanOneHundredFramesGrowTheTables) {
  Settings s;
  s.lengths = {{3, 3, 0, 0}};
  const long n = 125;
  const auto frames = MakeFrames(ShakyClip(n, 2.0, 3), Format::Packed, 48, 64);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(static_cast<size_t>(n), out.size());
  EXPECT_EQ(n - 1, run.stab().getPairCount());
  EXPECT_EQ(n, run.stab().getCorrectionCount());
  for (long k : {0L, 1L, 98L, 99L, 100L, 101L, 123L, 124L}) {
    SCOPED_TRACE(testing::Message() << "frame " << k + 1);
    EXPECT_TRUE(SameColours(*Corrected(*frames[static_cast<size_t>(k)], run.stab().getStoredCorrection(k)),
                            *out[static_cast<size_t>(k)]));
  }
}

// ---------------------------------------------------------------- scene cuts

TEST(SeqStabilizerFrameCut, CutRestartsTheCorrection) {
  Settings s;
  s.lengths = {{4, 4, 4, 4}};
  const long n = 16;
  const long cutAt = 8;
  const auto clip = ShakyClip(n, 3.0, 7, cutAt);
  const auto frames = MakeFrames(clip, Format::Packed);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(static_cast<size_t>(n), out.size());
  iSeqStabilizer& stab = run.stab();
  for (long r = 0; r < n - 1; ++r)
    EXPECT_EQ(r == cutAt - 2 ? 0 : 1, stab.getPairContinuous(r)) << "pair " << r;
  // The first frame after the cut keeps the identity and comes out as it came in.
  EXPECT_TRUE(stab.getStoredCorrection(cutAt - 1).isIdentity(1e-6f));
  EXPECT_TRUE(SameColours(*frames[static_cast<size_t>(cutAt - 1)], *out[static_cast<size_t>(cutAt - 1)]));
  // The last frame before the cut has no motion after it to average with: identity too.
  EXPECT_TRUE(stab.getStoredCorrection(cutAt - 2).isIdentity(1e-5f));
  // The frames around them are corrected.
  EXPECT_FALSE(stab.getStoredCorrection(cutAt - 3).isIdentity(1e-3f));
  EXPECT_FALSE(stab.getStoredCorrection(cutAt).isIdentity(1e-3f));
  for (long k = 0; k < n; ++k) {
    EXPECT_TRUE(SameColours(*Corrected(*frames[static_cast<size_t>(k)], stab.getStoredCorrection(k)),
                            *out[static_cast<size_t>(k)]))
        << "frame " << k + 1;
  }
}

// ---------------------------------------------------------------- crop, side by side, zoom-up

VisibilityWindow Window(int32_t left, int32_t right, int32_t up, int32_t down, long nv = kRows,
                        long nh = kCols) {
  VisibilityWindow w;
  w.left = left;
  w.right = right;
  w.up = up;
  w.down = down;
  w.width = static_cast<int32_t>(nh);
  w.height = static_cast<int32_t>(nv);
  return w;
}

TEST(SeqStabilizerFrameCrop, CroppedFramesAreTheWindowOfTheFullOnes) {
  const auto frames = MakeFrames(ShakyClip(10, 3.0, 19), Format::Packed);
  Settings full;
  full.setWindow = true;
  full.window = Window(8, 6, 4, 2);
  Settings cropped = full;
  cropped.crop = 1;
  Settings beside = cropped;
  beside.sideBySide = 1;
  Settings besideFull = full;
  besideFull.sideBySide = 1;

  Runner runFull(full), runCropped(cropped), runBeside(beside), runBesideFull(besideFull);
  const auto outFull = runFull.run(frames);
  const auto outCropped = runCropped.run(frames);
  const auto outBeside = runBeside.run(frames);
  const auto outBesideFull = runBesideFull.run(frames);
  ASSERT_EQ(frames.size(), outFull.size());
  ASSERT_EQ(frames.size(), outCropped.size());
  ASSERT_EQ(frames.size(), outBeside.size());
  ASSERT_EQ(frames.size(), outBesideFull.size());
  const long rows = kRows - 4 - 2;
  const long cols = kCols - 8 - 6;
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k + 1);
    EXPECT_EQ(rows, outCropped[k]->Getnv());
    EXPECT_EQ(cols, outCropped[k]->Getnh());
    EXPECT_TRUE(SameColours(*Block(*outFull[k], 4, 8, rows, cols), *outCropped[k]));
    // The incoming window on the left, the stabilized one on the right.
    EXPECT_EQ(rows, outBeside[k]->Getnv());
    EXPECT_EQ(2 * cols, outBeside[k]->Getnh());
    EXPECT_TRUE(SameColours(*Block(*frames[k], 4, 8, rows, cols), *Block(*outBeside[k], 0, 0, rows, cols)));
    EXPECT_TRUE(SameColours(*outCropped[k], *Block(*outBeside[k], 0, cols, rows, cols)));
    // Without cropping: the whole incoming and stabilized frames side by side.
    EXPECT_EQ(kRows, outBesideFull[k]->Getnv());
    EXPECT_EQ(2 * kCols, outBesideFull[k]->Getnh());
    EXPECT_TRUE(SameColours(*frames[k], *Block(*outBesideFull[k], 0, 0, kRows, kCols)));
    EXPECT_TRUE(SameColours(*outFull[k], *Block(*outBesideFull[k], 0, kCols, kRows, kCols)));
  }
}

TEST(SeqStabilizerFrameCrop, FlagsOtherThanZeroAndOneAreKeptAsGiven) {
  // Each step asks for the value it means: cropping and the side-by-side view for 1 (with the
  // other 0 or 1), blackening for fill 0 and zoom-up 0. A 2 is neither 0 nor 1.
  struct Case {
    const char* name;
    long crop, sideBySide, fill, zoomUp;
    bool blackened;
  };
  const Case cases[] = {
      {"crop 2 beside 1: the frame alone", 2, 1, 0, 0, true},
      {"crop 1 beside 2: the frame alone, not cropped", 1, 2, 0, 0, true},
      {"fill 2: neither filled nor blackened", 0, 0, 2, 0, false},
      {"zoom-up 2: neither zoomed nor blackened", 0, 0, 0, 2, false},
  };
  const auto frames = MakeFrames(ShakyClip(8, 3.0, 29), Format::Packed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.crop = c.crop;
    s.sideBySide = c.sideBySide;
    s.fill = c.fill;
    s.zoomUp = c.zoomUp;
    s.setWindow = true;
    s.window = Window(8, 6, 4, 2);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(frames.size(), out.size());
    long uncovered = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k + 1);
      const iGlobalTrafo& C = run.stab().getStoredCorrection(static_cast<long>(k));
      iImageUC valid;
      const auto expected = Corrected(*frames[k], C, false, &valid, c.blackened);
      if (k > 0 && k + 1 < frames.size() && !valid.isFull()) ++uncovered;
      EXPECT_TRUE(SameColours(*expected, *out[k]));
    }
    EXPECT_GT(uncovered, 0);  // the clip must uncover pixels for the blackening to show
  }
}

TEST(SeqStabilizerFrameCrop, WindowLeavingNothingFailsClearly) {
  Settings s;
  s.crop = 1;
  s.setWindow = true;
  // Fine for the 200 columns it was given for, too wide for the frames.
  s.window = Window(70, 60, 0, 0, kRows, 200);
  const auto frames = MakeFrames(ShakyClip(3, 1.0, 2), Format::Packed);
  Runner run(s);
  EXPECT_EQ(Err("iSeqStabilizer::writeNextImage",
                "window borders (up 0, down 0, left 70, right 60) leave nothing of a 96x128 frame"),
            ThrownText([&] { run.run(frames); }));
}

TEST(SeqStabilizerFrameZoom, EveryFrameIsZoomedToTheWindow) {
  Settings s;
  s.zoomUp = 1;
  s.setWindow = true;
  s.window = Window(12, 12, 9, 9);
  const auto frames = MakeFrames(ShakyClip(8, 2.0, 29), Format::Packed);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(frames.size(), out.size());
  iGlobalTrafo Z(iTrafoType::kAffine);
  run.stab().getZoomingUpTrafo(Z);
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k + 1);
    EXPECT_EQ(kRows, out[k]->Getnv());
    EXPECT_EQ(kCols, out[k]->Getnh());
    iGlobalTrafo T(run.stab().getStoredCorrection(static_cast<long>(k)));
    T.MultLeft(Z);
    EXPECT_TRUE(SameColours(*Corrected(*frames[k], T), *out[k]));
  }
  // The first and the last frame are zoomed too.
  EXPECT_FALSE(SameColours(*frames.front(), *out.front()));
  EXPECT_FALSE(SameColours(*frames.back(), *out.back()));
}

// ---------------------------------------------------------------- field mode

TEST(SeqStabilizerFrameFields, HalfColumnsInsideFullColumnsOutside) {
  // An odd width too: the blackening works on the stabilized frame's own size.
  for (long nh : {kCols, kCols - 1}) {
    SCOPED_TRACE(testing::Message() << nh << " columns");
    Settings s;
    s.fields = 1;
    s.lengths = {{4, 4, 0, 0}};
    const long n = 9;
    const auto frames = MakeFrames(ShakyClip(n, 2.0, 31), Format::Packed, kRows, nh);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(static_cast<size_t>(n), out.size());
    EXPECT_EQ(nh / 2, run.stab().getFrameCols());
    EXPECT_EQ(kRows, run.stab().getFrameRows());
    long corrected = 0;
    for (long k = 0; k < n; ++k) {
      const iGlobalTrafo& C = run.stab().getStoredCorrection(k);
      if (!C.isIdentity(1e-3f)) ++corrected;
      EXPECT_EQ(nh, out[static_cast<size_t>(k)]->Getnh());
      EXPECT_TRUE(
          SameColours(*Corrected(*frames[static_cast<size_t>(k)], C, true), *out[static_cast<size_t>(k)]))
          << "frame " << k + 1;
    }
    EXPECT_GE(corrected, n / 2);
    EXPECT_TRUE(SameColours(*frames.front(), *out.front()));
    EXPECT_TRUE(SameColours(*frames.back(), *out.back()));
  }
}

// ---------------------------------------------------------------- filling

struct FillCase {
  unsigned char longest;
  long expectedCapacity;
};

// The input holds max(2m, m + 3) frames: with 2m alone, m = 1 would lose every frame and
// m = 2 would fail at frame 2, since frame n + m + 1 is read while frame n - 1 is held.
const FillCase kFillCases[] = {{1, 4}, {2, 5}, {3, 6}, {5, 10}};

TEST(SeqStabilizerFrameFill, EveryFrameComesOutFilledWithTheBufferSize) {
  for (const FillCase& c : kFillCases) {
    SCOPED_TRACE(testing::Message() << "longest length " << static_cast<int>(c.longest));
    Settings s;
    s.fill = 1;
    s.lengths = {{c.longest, c.longest, 0, 0}};
    ASSERT_EQ(c.expectedCapacity, Capacity(s));
    const long n = 12;
    const auto frames = MakeFrames(ShakyClip(n, 3.0, 37), Format::Packed);
    Runner run(s);
    const auto out = run.run(frames);
    ASSERT_EQ(static_cast<size_t>(n), out.size());
    ASSERT_EQ(c.expectedCapacity, run.input().getCapacity());

    // The neighbour reads leave the main reads alone: the corrections are those of a run without
    // filling.
    Settings plain = s;
    plain.fill = 0;
    Runner runPlain(plain);
    ASSERT_EQ(static_cast<size_t>(n), runPlain.run(frames).size());

    EXPECT_TRUE(SameColours(*frames.front(), *out.front()));
    EXPECT_TRUE(SameColours(*frames.back(), *out.back()));
    for (long k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k + 1);
      const iGlobalTrafo& C = run.stab().getStoredCorrection(k);
      const iGlobalTrafo& Cplain = runPlain.stab().getStoredCorrection(k);
      for (long v = 0; v < 3; ++v)
        for (long h = 0; h < 3; ++h) EXPECT_EQ(Cplain.GetElement(v, h), C.GetElement(v, h));
      // Pixels with a source in the frame itself are its warp; the others are filled, not black.
      iImageUC valid;
      const auto expected = Corrected(*frames[static_cast<size_t>(k)], C, false, &valid);
      const iImage& got = *out[static_cast<size_t>(k)];
      long blackLeft = 0, wrong = 0;
      for (long v = 0; v < kRows; ++v) {
        for (long h = 0; h < kCols; ++h) {
          if (valid.Rows()[v][h] != 0) {
            for (int c2 = 0; c2 < 3; ++c2) wrong += Sample(got, v, h, c2) != Sample(*expected, v, h, c2);
          } else if (Sample(got, v, h, 0) == 0 && Sample(got, v, h, 1) == 0 && Sample(got, v, h, 2) == 0) {
            ++blackLeft;
          }
        }
      }
      EXPECT_EQ(0, wrong);
      EXPECT_EQ(0, blackLeft);
    }
  }
}

TEST(SeqStabilizerFrameFill, NextFrameFillsBeforeThePreviousOne) {
  // A still camera with one jolt at frame 6: its correction undoes the jolt and uncovers a
  // strip that frames 5 and 7 both cover; frame 7 comes first. Each frame's blue is tinted by
  // its number, which the filled pixels carry along.
  Settings s;
  s.fill = 1;
  s.lengths = {{4, 4, 0, 0}};
  std::vector<FrameSpec> clip(12);
  for (size_t k = 0; k < clip.size(); ++k) clip[k].tint = static_cast<int>(k + 1);
  clip[5].tv = 4.0;
  clip[5].th = 3.0;
  const auto frames = MakeFrames(clip, Format::Packed);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(clip.size(), out.size());
  const iGlobalTrafo& C = run.stab().getStoredCorrection(5);
  EXPECT_NEAR(-4.0, PanOf(C, 0), 0.5);
  EXPECT_NEAR(-3.0, PanOf(C, 1), 0.5);
  iImageUC valid;
  Corrected(*frames[5], C, false, &valid);
  long fromNext = 0, fromOther = 0;
  for (long v = 0; v < kRows; ++v) {
    for (long h = 0; h < kCols; ++h) {
      if (valid.Rows()[v][h] != 0) continue;
      // Blue less its share of the texture (red) is the tint.
      const double tint = (Sample(*out[5], v, h, 0) - 0.4 * Sample(*out[5], v, h, 2) - 40.0) / kTintStep;
      const long tag = std::lround(tint);
      (tag == 7 ? fromNext : fromOther)++;
    }
  }
  EXPECT_GT(fromNext, 3 * kCols);
  EXPECT_EQ(0, fromOther);
}

TEST(SeqStabilizerFrameFill, WhatNoNeighbourCoversIsDilated) {
  // Frame 2 between frame 1 at (0, 4) and frame 3 at (4, 0) is moved to (2, 2): its last rows
  // and columns are uncovered; frame 1 covers those rows, frame 3 those columns, and the
  // bottom-right corner is covered by neither (with L = 2 they are the only neighbours).
  Settings s;
  s.fill = 1;
  s.lengths = {{2, 2, 0, 0}};
  std::vector<FrameSpec> clip(6);
  clip[0].th = 4.0;
  clip[1].tv = 6.0;
  clip[1].th = 6.0;
  for (size_t k = 2; k < clip.size(); ++k) clip[k].tv = 4.0;
  const auto frames = MakeFrames(clip, Format::Packed);
  Runner run(s);
  const auto out = run.run(frames);
  ASSERT_EQ(clip.size(), out.size());
  const iGlobalTrafo& C = run.stab().getStoredCorrection(1);
  EXPECT_NEAR(-4.0, PanOf(C, 0), 0.5);
  EXPECT_NEAR(-4.0, PanOf(C, 1), 0.5);
  // Unfilled, the corner would keep the warp's edge values.
  iGlobalTrafo T(C);
  T.Invert();
  iXRGB raw;
  iImageUC valid;
  raw.MoveBackGlobalBorderCubic(valid, frames[1].get(), T, 0, 0, 0, 0);
  long changed = 0;
  for (long v = kRows - 2; v < kRows; ++v) {
    for (long h = kCols - 2; h < kCols; ++h) {
      EXPECT_EQ(0, valid.Rows()[v][h]);
      for (int c = 0; c < 3; ++c) changed += Sample(raw, v, h, c) != Sample(*out[1], v, h, c);
    }
  }
  EXPECT_GT(changed, 0);
}

TEST(SeqStabilizerFrameFill, FieldsCannotBeFilled) {
  Settings s;
  s.fill = 1;
  s.fields = 1;
  const auto frames = MakeFrames(ShakyClip(8, 2.0, 41), Format::Packed);
  Runner run(s);
  EXPECT_EQ(Err("iSeqStabilizer::getNextImage", "filling for fields not implemented yet"),
            ThrownText([&] { run.run(frames); }));
}

// ---------------------------------------------------------------- frames not buffered yet

/// Outputs of a run whose input holds every frame and the end mark from the start.
std::vector<std::unique_ptr<iImage>> ReferenceRun(const Settings& s,
                                                  const std::vector<std::unique_ptr<iImage>>& frames) {
  Settings big = s;
  big.capacity = static_cast<long>(frames.size());
  Runner run(big);
  for (const auto& f : frames) run.put(*f);
  run.input().setLastImageFlag();
  std::vector<std::unique_ptr<iImage>> out;
  while (auto o = run.get()) out.push_back(std::move(o));
  return out;
}

TEST(SeqStabilizerFrameNotBuffered, FrameWaitsAndNothingIsConsumed) {
  // The engine asked early, against the facade's discipline: every frame that needs a frame
  // not buffered yet gets status 0 and comes out unchanged once that frame is there.
  Settings s;
  s.lengths = {{3, 3, 3, 3}};
  const long n = 10;
  const auto frames = MakeFrames(ShakyClip(n, 3.0, 43), Format::Packed);
  const auto reference = ReferenceRun(s, frames);
  ASSERT_EQ(static_cast<size_t>(n), reference.size());

  iSeqImageBuffer in(n, 'r', 0);
  iSeqImageBuffer out(n + 1, 'w', 0);
  iSeqStabilizer stab(Lengths(s), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  stab.connectToInput(&in);
  stab.connectToOutput(&out);

  long put = 0;
  long written = 0;
  std::vector<long> waits;
  while (written < n) {
    long tries = 0;
    bool wrote = false;
    // Ask twice before each new frame: the second ask must change nothing either.
    for (; tries < 2 && !wrote; ++tries) wrote = stab.writeNextImage();
    if (wrote) {
      ++written;
      waits.push_back(put);
      continue;
    }
    ASSERT_LT(put, n) << "no frame came out although every frame is in";
    in.putImageToBuffer(*frames[static_cast<size_t>(put)], 0, put + 1);
    ++put;
    if (put == n) in.setLastImageFlag();
  }
  EXPECT_FALSE(stab.writeNextImage());
  // Frame 1 needs frame 2; frame k > 1 needs frame k + L + 1 (or the end).
  EXPECT_EQ(2, waits[0]);
  for (long k = 2; k <= n; ++k)
    EXPECT_EQ(std::min(k + 4, n), waits[static_cast<size_t>(k - 1)]) << "frame " << k;
  for (long k = 1; k <= n; ++k) {
    iImage* img = nullptr;
    unsigned char flag = 0;
    ASSERT_TRUE(out.getImage(img, flag, k));
    EXPECT_TRUE(SameColours(*reference[static_cast<size_t>(k - 1)], *img)) << "frame " << k;
  }
}

TEST(SeqStabilizerFrameNotBuffered, StatusesOfAShortClip) {
  // Three frames with L = 3: first, corrected, last, then nothing.
  Settings s;
  s.lengths = {{3, 3, 0, 0}};
  const auto frames = MakeFrames(ShakyClip(3, 2.0, 47), Format::Packed);
  iSeqImageBuffer in(3, 'r', 0);
  iSeqImageBuffer out(3, 'w', 0);
  for (long k = 0; k < 3; ++k) in.putImageToBuffer(*frames[static_cast<size_t>(k)], 0, k + 1);
  in.setLastImageFlag();
  iSeqStabilizer stab(Lengths(s), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  stab.connectToInput(&in);
  stab.connectToOutput(&out);
  std::vector<int> statuses;
  for (int i = 0; i < 5; ++i) {
    iImage* img = nullptr;
    statuses.push_back(stab.getNextImage(img));
    EXPECT_EQ(statuses.back() == 0, img == nullptr);
  }
  EXPECT_EQ((std::vector<int>{2, 1, 2, 0, 0}), statuses);
  EXPECT_EQ(2, stab.getPairCount());
  EXPECT_EQ(3, stab.getCorrectionCount());
}

// ---------------------------------------------------------------- errors

TEST(SeqStabilizerFrameErrors, MissingConnectionsAndState) {
  iSeqImageBuffer in(2, 'r', 0);
  iSeqImageBuffer out(1, 'w', 0);
  iVectorUC lengths(4, static_cast<unsigned char>(3));
  iSeqStabilizer stab(lengths, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(Err("iSeqStabilizer::writeNextImage", "Connection to input and/or output not established"),
            ThrownText([&] { stab.writeNextImage(); }));
  EXPECT_EQ(Err("iSeqStabilizer::estNextCorr", "Connection to input sequence not established"),
            ThrownText([&] { stab.estNextCorr(); }));
  iGlobalTrafo T;
  EXPECT_EQ(Err("iSeqStabilizer::applyCorrection", "inconsistency with pIstabilized"),
            ThrownText([&] { stab.applyCorrection(T); }));

  // Input only: the output is still missing.
  stab.connectToInput(&in);
  EXPECT_EQ(Err("iSeqStabilizer::writeNextImage", "Connection to input and/or output not established"),
            ThrownText([&] { stab.writeNextImage(); }));
  // An empty input whose end is marked: no frame, no failure.
  in.setLastImageFlag();
  stab.connectToOutput(&out);
  EXPECT_FALSE(stab.writeNextImage());
  EXPECT_FALSE(stab.writeNextImage());
}

}  // namespace

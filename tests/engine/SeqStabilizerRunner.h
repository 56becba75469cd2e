#pragma once
// The sequence stabilizer driven frame by frame as the facade drives it, for the tests of its
// per-frame motion and its frame output: small colour clips with a known shake, the frame a
// correction must give, and a runner between an input and an output buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "SyntheticScene.h"
#include "VisibilityWindow.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRGB.h"
#include "iSeqImageBuffer.h"
#include "iSeqStabilizer.h"
#include "iVectorUC.h"
#include "iXRGB.h"

namespace seqtest {

using Korvane::iSeqStabilizer;

inline constexpr long kRows = 96;
inline constexpr long kCols = 128;

// ---------------------------------------------------------------- synthetic clips

/// One frame of a clip: the shot it belongs to and where the camera shook its content to.
struct FrameSpec {
  int shot = 0;
  double tv = 0.0;
  double th = 0.0;
  int tint = 0;  ///< shot 0: blue raised by kTintStep per unit, so that a pixel tells its frame
};

inline constexpr double kTintStep = 6.0;

/// Colour frame of shot 0 or 1 (different textures and colours, both with a textured
/// luminance, so that the switch is a scene cut), its content moved by (tv, th).
inline iRGB ColourFrame(const FrameSpec& f, long nv, long nh) {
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
inline std::unique_ptr<iImage> PackedFrame(const FrameSpec& f, long nv = kRows, long nh = kCols) {
  auto x = std::make_unique<iXRGB>(nv, nh, iClear::Yes);
  x->FromRGB(ColourFrame(f, nv, nh));
  return x;
}

inline std::unique_ptr<iImage> RgbFrame(const FrameSpec& f, long nv = kRows, long nh = kCols) {
  return std::make_unique<iRGB>(ColourFrame(f, nv, nh));
}

/// A still camera shaken by up to maxShake pixels per axis, from a fixed seed; the shot
/// switches to 1 at frame cutAt (1-based; 0: never).
inline std::vector<FrameSpec> ShakyClip(long frames, double maxShake, uint32_t seed, long cutAt = 0) {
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

inline std::vector<std::unique_ptr<iImage>> MakeFrames(const std::vector<FrameSpec>& clip, Format format,
                                                       long nv = kRows, long nh = kCols) {
  std::vector<std::unique_ptr<iImage>> frames;
  for (size_t k = 0; k < clip.size(); ++k) {
    frames.push_back(format == Format::Packed ? PackedFrame(clip[k], nv, nh) : RgbFrame(clip[k], nv, nh));
  }
  return frames;
}

// ---------------------------------------------------------------- pixel access

/// Sample c (0 B, 1 G, 2 R) of pixel (v, h) of a packed or RGB frame.
inline double Sample(const iImage& img, long v, long h, int c) {
  if (const auto* x = iImageAs<iXRGB>(&img)) {
    const XRGBPixel& p = x->Rows()[v][h];
    return c == 0 ? p.B : c == 1 ? p.G : p.R;
  }
  const auto& rgb = *iImageAs<iRGB>(&img);
  const iImageR& plane = c == 0 ? rgb.GetB() : c == 1 ? rgb.GetG() : rgb.GetR();
  return plane.Rows()[v][h];
}

/// True when both frames have one size and equal colour samples (the spare word aside).
inline ::testing::AssertionResult SameColours(const iImage& a, const iImage& b) {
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
inline std::unique_ptr<iImage> Block(const iImage& img, long v, long h, long rows, long cols) {
  std::unique_ptr<iImage> b(img.Clone());
  b->ModifyBorders(-v, -(img.Getnv() - v - rows), -h, -(img.Getnh() - h - cols));
  return b;
}

/// What frame `in` must look like after the correction C: warped bicubically, pixels
/// without a valid source black, packed samples clamped. In field mode C is in half columns.
inline std::unique_ptr<iImage> Corrected(const iImage& in, const iGlobalTrafo& C, bool fields = false,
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
  bool pairsOnTasks = false;  ///< the pairs run on tasks from the input (as the facade has them)
};

inline long Longest(const Settings& s) {
  return *std::max_element(s.lengths.begin(), s.lengths.end());
}

inline iVectorUC Lengths(const Settings& s) {
  iVectorUC v(4, iClear::Yes);
  for (long i = 0; i < 4; ++i) v.SetElement(i, s.lengths[static_cast<size_t>(i)]);
  return v;
}

inline long Capacity(const Settings& s) {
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
    if (s.pairsOnTasks) m_stab.setPairSource(&m_in);
  }
  /// The tasks end before the buffers they read go.
  ~Runner() { m_stab.stopPairs(); }

  void put(const iImage& img) {
    if (m_in.isFull()) {
      m_stab.waitForFrame(m_next - m_in.getCapacity());
      ASSERT_TRUE(m_in.removeImage(m_next - m_in.getCapacity())) << "frame " << m_next;
    }
    m_in.putImageToBuffer(img, 0, m_next++);
    m_pending = true;
    m_stab.startPairs();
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

inline double PanOf(const iGlobalTrafo& T, int axis) {
  return T.GetElement(axis, 2);
}

inline VisibilityWindow FrameWindow(int32_t left, int32_t right, int32_t up, int32_t down, long nv = kRows,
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

}  // namespace seqtest

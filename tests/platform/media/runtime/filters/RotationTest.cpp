// Videos tagged with a display rotation (a phone held upright) are decoded upright: the
// decoder turns each picture as the stream's display matrix says, and its output has the
// turned size.

extern "C" {
#include <libavutil/display.h>
}

#include "FilterTestSupport.h"
#include "filters/FfmpegTypes.h"

namespace filtertest {
namespace {

constexpr int kWidth = 128, kHeight = 64, kFrames = 6;

/// The mean grey of a block of a quarter of the shorter side at a corner of a top-down BGR24 picture.
double CornerGrey(const std::vector<uint8_t>& picture, int width, int height, bool right, bool bottom) {
  const int side = std::min(width, height) / 4, margin = 3;
  double sum = 0;
  int count = 0;
  for (int y = margin; y < side - margin; ++y)
    for (int x = margin; x < side - margin; ++x) {
      const int px = right ? width - 1 - x : x, py = bottom ? height - 1 - y : y;
      for (int c = 0; c < 3; ++c) sum += picture[(static_cast<size_t>(py) * width + px) * 3 + c];
      count += 3;
    }
  return count ? sum / count : 0;
}

struct Turn {
  double matrixAngle;  ///< clockwise, as av_display_rotation_set takes it
  bool swapped;
  // Where the white (top-left) and grey (top-right) blocks of the coded picture are seen.
  bool whiteRight, whiteBottom, greyRight, greyBottom;
};
constexpr Turn kTurns[] = {
    {0, false, false, false, true, false},   // no matrix: as coded
    {90, true, true, false, true, true},     // a quarter turn clockwise
    {180, false, true, true, false, true},   // upside down
    {270, true, false, true, false, false},  // a quarter turn counter-clockwise
    {-90, true, false, true, false, false},  // the same, as some writers store it
};

TEST(DisplayRotation, TheDecoderTurnsPicturesAsTheDisplayMatrixSays) {
  ComScope com;
  TempDir dir;
  int clip = 0;
  for (const Turn& t : kTurns) {
    SCOPED_TRACE("matrix angle " + std::to_string(t.matrixAngle));
    cliptest::ClipSpec spec;
    spec.format = "mp4";
    spec.width = kWidth;
    spec.height = kHeight;
    spec.frames = kFrames;
    spec.shake = 0;
    spec.cornerMarks = true;
    spec.displayRotation = t.matrixAngle;
    const std::string source = dir.file("turned" + std::to_string(++clip) + ".mp4");
    ASSERT_TRUE(cliptest::MakeClip(source, spec));
    // Uncompressed output: the decoder's pictures as they are.
    const std::string destination = source + ".avi";
    FileGraph graph;
    ASSERT_EQ(S_OK, BuildAvi(graph, source, destination, ""));
    RunToCompletion(graph);
    const cliptest::FileFacts facts = cliptest::ReadFile(destination, true);
    ASSERT_EQ(static_cast<size_t>(kFrames), facts.pictures.size());
    const int w = t.swapped ? kHeight : kWidth, h = t.swapped ? kWidth : kHeight;
    ASSERT_EQ(w, facts.width);
    ASSERT_EQ(h, facts.height);
    for (const auto& picture : facts.pictures) {
      EXPECT_GT(CornerGrey(picture, w, h, t.whiteRight, t.whiteBottom), 200);
      const double grey = CornerGrey(picture, w, h, t.greyRight, t.greyBottom);
      EXPECT_GT(grey, 100);
      EXPECT_LT(grey, 160);
      // The other corners stay dark.
      for (int corner = 0; corner < 4; ++corner) {
        const bool right = corner & 1, bottom = corner & 2;
        if ((right == t.whiteRight && bottom == t.whiteBottom) || (right == t.greyRight && bottom == t.greyBottom))
          continue;
        EXPECT_LT(CornerGrey(picture, w, h, right, bottom), 60) << "corner " << corner;
      }
    }
  }
}

TEST(DisplayRotation, MatricesGiveTheTurnThatShowsThePictureUpright) {
  const struct {
    double angle;  ///< clockwise, as av_display_rotation_set takes it
    int orientation;
  } kCases[] = {
      {0, 0},
      {90, vt::ff::kOrientSwapAxes | vt::ff::kOrientReverseY},
      {180, vt::ff::kOrientReverseX | vt::ff::kOrientReverseY},
      {270, vt::ff::kOrientSwapAxes | vt::ff::kOrientReverseX},
      {-90, vt::ff::kOrientSwapAxes | vt::ff::kOrientReverseX},
      {-270, vt::ff::kOrientSwapAxes | vt::ff::kOrientReverseY},
      {90.4, vt::ff::kOrientSwapAxes | vt::ff::kOrientReverseY},
      {45, 0},  // between quarter turns: left as coded
  };
  for (const auto& c : kCases) {
    int32_t matrix[9];
    av_display_rotation_set(matrix, c.angle);
    EXPECT_EQ(c.orientation, vt::ff::OrientationOfMatrix(matrix)) << c.angle;
  }
  const int32_t singular[9] = {};
  EXPECT_EQ(0, vt::ff::OrientationOfMatrix(singular));
  EXPECT_EQ(0, vt::ff::OrientationOfMatrix(nullptr));
}

}  // namespace
}  // namespace filtertest

#pragma once
// Clips for the player's tests: every frame carries its own number as a row of black and
// white blocks (one bit each, most significant first) that survives compression and can be
// read back from what a window shows.

#include <cstdint>
#include <string>

namespace kittest {

struct NumberedClipSpec {
  int frames = 100;  ///< 4 s at 25 frames per second
  int rate = 25;
  bool audio = false;  ///< a 440 Hz tone beside the video
};

constexpr int kClipWidth = 160;
constexpr int kClipHeight = 120;

/// Writes an MPEG-4 AVI file; false (with the test's failure) when it could not.
bool MakeNumberedClip(const std::string& path, const NumberedClipSpec& spec);

/// The number drawn into a picture of any size showing the whole frame: pixel (x, y) of the
/// picture is at pixels + y * stride + x * 4 (blue, green, red, unused); -1 when the blocks
/// are not clearly black or white.
int ReadFrameNumber(const uint8_t* pixels, int width, int height, int stride);

}  // namespace kittest

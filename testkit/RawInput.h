#pragma once
// Raw 24-bit BGR video read by the harness programs: frames of rows x columns x 3 bytes, top
// row first, one after the other with no header, as decoders write them (ffmpeg's
// "-f rawvideo -pix_fmt bgr24").

#include <cstddef>
#include <cstdio>
#include <string>

namespace rawvideo {

/// A raw video read from a file or from standard input ("-").
class RawInput {
public:
  /// Opens path; UsageError when it cannot be opened.
  RawInput(const std::string& path, size_t frameBytes);
  ~RawInput();
  RawInput(const RawInput&) = delete;
  RawInput& operator=(const RawInput&) = delete;

  /// Reads the next frame into frame (frameBytes); false at the clean end of the input. A
  /// frame cut short is an error: the input is not the size it was said to be.
  bool Read(unsigned char* frame);
  /// Whole frames read so far.
  long Frames() const { return m_frames; }
  /// The input as messages name it: the path as given, or "standard input".
  const std::string& Name() const { return m_name; }

private:
  std::string m_name;
  size_t m_frameBytes;
  FILE* m_file = nullptr;
  bool m_owned = false;
  long m_frames = 0;
};

}  // namespace rawvideo

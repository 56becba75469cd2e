#pragma once
// Clips made at test time with libavcodec and libavformat: a textured scene that pans
// slowly while the camera shakes (a known offset per frame from a fixed seed), in any
// container and codec, with an optional tone as audio; raw DV frames; type-1 DV AVI files
// through the runtime's own RIFF writer. And the way back: a file read with libavformat
// into its streams, packets and decoded pictures.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace cliptest {

struct ClipSpec {
  std::string format = "avi";  ///< libavformat muxer name ("avi", "matroska", "mp4", "dv")
  AVCodecID video = AV_CODEC_ID_MPEG4;  ///< AV_CODEC_ID_NONE: audio only
  AVPixelFormat pixels = AV_PIX_FMT_YUV420P;
  int width = 320;
  int height = 240;
  int frames = 48;
  AVRational rate{25, 1};
  /// Peak shake in pixels (0: a smooth pan only).
  double shake = 4.0;
  bool audio = false;
  AVCodecID audioCodec = AV_CODEC_ID_PCM_S16LE;
  int sampleRate = 48000;
  int channels = 2;
  /// Counter-clockwise rotation (degrees) a player applies to show the picture upright,
  /// stored as the stream's display matrix (0: none).
  double displayRotation = 0;
  /// A dark picture with a white block in its top-left corner and a grey one in its
  /// top-right corner in place of the scene, so that its orientation can be read back.
  bool cornerMarks = false;
  /// The frame's number drawn over the scene as a row of black and white blocks (see
  /// ReadFrameCode), so that a player's picture tells which frame it is.
  bool frameCode = false;
  /// A key frame every gop frames.
  int gop = 12;
};

/// Bits of the frame code: frames 0 to 1023.
constexpr int kFrameCodeBits = 10;

/// The frame number a picture of width x height (bottom-up 24-bit rows of stride bytes, as
/// a video renderer keeps it) carries in its frame code; -1 when a block is neither black
/// nor white. codedHeight: the clip's height when the picture was scaled (0: not scaled).
int ReadFrameCode(const uint8_t* rows, int width, int height, int stride, int codedHeight = 0);

/// The camera's offset of each frame: the smooth pan plus the shake.
struct CameraPath {
  std::vector<double> x, y;
};

/// Writes the clip; false (with a message from the test's expectations) on failure.
bool MakeClip(const std::string& path, const ClipSpec& spec, CameraPath* camera = nullptr);

/// The scene as the camera sees it in frame n, as top-down RGB24 rows.
std::vector<uint8_t> SceneFrame(const ClipSpec& spec, int n, const CameraPath& path);
CameraPath MakeCameraPath(const ClipSpec& spec);

/// Raw DV frames (720x576 PAL with 48 kHz stereo audio) as the DV muxer of libavformat
/// writes them, one vector per frame.
std::vector<std::vector<uint8_t>> MakeDvFrames(int frames, bool audio);

/// A type-1 DV AVI file of those frames, written by the runtime's RIFF writer.
bool WriteType1DvAvi(const std::string& path, const std::vector<std::vector<uint8_t>>& frames,
                     uint64_t riffLimit = 1ull << 30);

/// Copies an AVI file with a FOURCC of its headers (ahead of the data) replaced by another
/// of four characters, as a codec no decoder knows; the number of places replaced.
int CopyWithFourcc(const std::string& from, const std::string& to, const std::string& fourcc,
                   const std::string& replacement);

struct StreamFacts {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVCodecID codec = AV_CODEC_ID_NONE;
  uint32_t codecTag = 0;
  int width = 0;
  int height = 0;
  int sampleRate = 0;
  int channels = 0;
  std::vector<int> packetSizes;
  int keyPackets = 0;
  AVRational timeBase{0, 1};
  AVRational averageRate{0, 1};
  AVRational baseRate{0, 1};  ///< r_frame_rate
  /// Time stamps of the packets in the stream's time base (pts, else dts; -1 for none).
  std::vector<int64_t> packetStamps;
};

struct FileFacts {
  bool opened = false;
  std::string format;
  std::vector<StreamFacts> streams;
  /// Decoded pictures of the first video stream as top-down BGR24, and their times in
  /// 100 ns units.
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<int64_t> times;
  int width = 0;
  int height = 0;
  int videoIndex = -1;
  int audioIndex = -1;
};

/// Reads a file back; keepPictures also decodes every picture of its first video stream.
FileFacts ReadFile(const std::string& path, bool keepPictures);

/// Where a packet lies in a file, its stream and its time (100 ns units).
struct PacketPlace {
  int64_t position = 0;
  int stream = 0;
  int64_t time = 0;
};
/// The packets of a file in the order they lie in it.
std::vector<PacketPlace> PacketsInFileOrder(const std::string& path);

/// The frame-to-frame shake of a picture sequence: the global shift between neighbours
/// (searched to +-radius pixels on a reduced gray image), summed into a path, and the mean
/// distance of that path from its own moving average (in pixels).
double MeasureShake(const std::vector<std::vector<uint8_t>>& pictures, int width, int height);

}  // namespace cliptest

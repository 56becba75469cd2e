#pragma once
// The meeting point of the media types and FFmpeg: codec identifiers and FOURCC codes,
// media types built from and read back into codec parameters, the layouts of the
// uncompressed video types, times between 100 ns units and stream time bases, and FFmpeg
// error codes as HRESULTs. Every system filter uses these routines.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
}

#include <memory>

#include "CMediaType.h"

namespace vt::ff {

/// The time base of REFERENCE_TIME.
constexpr AVRational kRefTimeBase = {1, 10000000};

/// Subtypes of the uncompressed RGB types (published identifiers).
constexpr GUID MEDIASUBTYPE_RGB565 = {0xE436EB7B, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIASUBTYPE_RGB555 = {0xE436EB7C, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr GUID MEDIASUBTYPE_IEEE_FLOAT = FourccGuid(WAVE_FORMAT_IEEE_FLOAT);

/// Subtype of a codec that has no FOURCC or wave tag: the codec identifier in the first
/// field of a family of our own. Its bitmap header or wave format carries code 0.
GUID CodecGuid(AVCodecID codec);
/// The codec of a CodecGuid subtype, or AV_CODEC_ID_NONE.
AVCodecID CodecOfGuid(REFGUID subtype);

/// FOURCC upper-cased character by character, as the application compares them.
DWORD UpperFourcc(DWORD fourcc);
/// The AVI FOURCC of a video codec (0 when AVI has none).
DWORD AviVideoTag(AVCodecID codec);
/// The AVI wave format tag of an audio codec (0 when AVI has none).
WORD AviAudioTag(AVCodecID codec);
/// The video codec a FOURCC names in AVI or QuickTime files (either case), or NONE.
AVCodecID VideoCodecOfFourcc(DWORD fourcc);
AVCodecID AudioCodecOfTag(WORD tag);

/// The layout of an uncompressed video type: its pixel format, whether its rows run
/// bottom-up, and the bytes of a whole frame.
struct RawLayout {
  AVPixelFormat format = AV_PIX_FMT_NONE;
  bool bottomUp = false;
  /// YV12: the V plane comes before the U plane.
  bool swapChroma = false;
  int width = 0;
  int height = 0;
  size_t frameBytes = 0;
};
/// The layout of an uncompressed video media type (RGB with 4-byte rows, packed and
/// planar YUV by FOURCC); false for every other type.
bool RawLayoutOf(const AM_MEDIA_TYPE& type, RawLayout* layout);
/// Plane pointers and strides of a frame in that layout; a bottom-up frame gets its last
/// row first and a negative stride, so that row 0 is the top of the picture.
void RawPlanes(const RawLayout& layout, BYTE* frame, uint8_t* planes[4], int strides[4]);
/// Bottom-up 24-bit RGB (the type between the filters of a processing graph), with its size.
bool IsBottomUpRgb24(const AM_MEDIA_TYPE& type, int* width, int* height);
/// Asks an allocator for count buffers of bytes each; fails unless it gives them.
HRESULT DecideBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request, LONG count, LONG bytes);
/// True for a type whose samples are fixed-size and not temporally compressed.
inline bool IsUncompressed(const AM_MEDIA_TYPE& type) {
  return type.bFixedSizeSamples && !type.bTemporalCompression;
}

/// Bottom-up 24-bit RGB of that size, rows padded to 4 bytes (the type the stabilization
/// filter takes), with the frame time given.
HRESULT MakeRgb24Type(int width, int height, REFERENCE_TIME frameTime, CMediaType* type);
/// The VIDEOINFOHEADER (or VIDEOINFOHEADER2) of a video type, or null.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& type);
REFERENCE_TIME FrameTimeOf(const AM_MEDIA_TYPE& type);
/// The WAVEFORMATEX of an audio type, or null.
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& type);

/// How a decoded picture is turned to be shown upright, as bits: the picture's axes swap
/// (a quarter turn), then its x and y run backwards. Pixel (X, Y) of the turned picture
/// is pixel (x, y) of the coded one, where (x, y) is (Y, X) when the axes swap and (X, Y)
/// otherwise, each then counted from the far side when its bit says so.
constexpr int kOrientSwapAxes = 1;
constexpr int kOrientReverseX = 2;
constexpr int kOrientReverseY = 4;
/// The turn a stream's display matrix asks for, as FFmpeg's own tool applies it: quarter
/// turns and their mirrored forms; 0 for none, and for an angle between quarter turns.
int OrientationOfMatrix(const int32_t matrix[9]);
/// The turn a video stream's display matrix asks for (0 when it has none).
int OrientationOfStream(const AVStream* stream);
/// The turn a type of packets carries with its parameters (0 when none).
int OrientationOf(const AM_MEDIA_TYPE& type);

/// A media type for a stream of codec packets: video with a VIDEOINFOHEADER, audio with a
/// WAVEFORMATEX, each followed by the codec's extra data; the parameters travel along as
/// the type's object (CCodecParameters), with the turn the pictures need to be upright.
/// fourcc 0 takes the AVI tag of the codec.
HRESULT MakeCompressedType(const AVCodecParameters* parameters, DWORD fourcc, REFERENCE_TIME frameTime,
                           CMediaType* type, int orientation = 0);
/// PCM of that layout (16-bit unless bits says otherwise), fixed-size samples.
HRESULT MakePcmType(int sampleRate, int channels, int bits, CMediaType* type);

/// The codec parameters of a media type: taken from its object when it carries one, else
/// rebuilt from the subtype, the format block and its extra data. Uncompressed video
/// comes back as raw video of its pixel format. AVERROR(EINVAL) for a type it cannot
/// describe.
int ParametersOfType(const AM_MEDIA_TYPE& type, AVCodecParameters* parameters);

/// A frame rate for a frame time (25 frames per second when there is none): the exact
/// rational of a whole or NTSC (n*1000/1001) rate within one unit of it, else the nearest
/// small fraction; both terms below 65536 as every encoder accepts.
AVRational FrameRateOf(REFERENCE_TIME frameTime);
REFERENCE_TIME ToRefTime(int64_t timestamp, AVRational timeBase);
int64_t FromRefTime(REFERENCE_TIME time, AVRational timeBase);

/// An FFmpeg error code as an HRESULT (file not found, invalid data, no memory, ...).
HRESULT HresultOf(int averror);
/// An errno value met while writing (EFBIG and ENOSPC read as a full disk).
HRESULT HresultOfWriteErrno(int err);

/// Owners of FFmpeg objects that free them on every path.
struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ParametersDeleter {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersDeleter>;

/// Keeps FFmpeg's log, at errors, off standard error (CFfmpegLog), once per process.
void InitLogging();

}  // namespace vt::ff

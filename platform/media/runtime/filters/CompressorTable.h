#pragma once
// The compressors of the video compressor category: a fixed list, in a fixed order, of
// libavcodec encoders whose streams AVI carries, each with the friendly name the
// application stores its settings under and the FOURCC it writes. A compressor whose
// encoder the libraries lack is not listed. The DV encoder has a class of its own and
// appears in the category under its own row.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstddef>

#include "FfmpegTypes.h"

namespace vt {

/// How the quality (0..1) reaches an encoder.
enum class QualityScale {
  None,          ///< lossless: quality and data rate do not apply
  Quantiser,     ///< a fixed quantiser from 31 (quality 0) to 1 (quality 1)
  RateFactor,    ///< x264's constant rate factor from 45 (quality 0) to 10 (quality 1)
};

struct CompressorEntry {
  const char* friendlyName;
  const char* fccHandler;  ///< the FOURCC as text, as the device's property bag has it
  const char* encoder;     ///< libavcodec's name of the encoder
  AVPixelFormat format;    ///< the picture format the encoder gets
  QualityScale quality;
  bool keyFrames;          ///< has a key-frame interval
  bool evenSize;           ///< takes only even widths and heights
};

/// The list and its length.
const CompressorEntry* CompressorEntries(size_t* count);
/// The entry of a FOURCC (any case), or null.
const CompressorEntry* FindCompressor(const char* fccHandler);
/// Whether the libraries have the entry's encoder.
bool CompressorAvailable(const CompressorEntry& entry);
DWORD FourccOf(const CompressorEntry& entry);

/// Settings of a compressor; values at or below zero mean the encoder's default (the
/// quality then defaults to 0.75).
struct CompressorSettings {
  int64_t bitRate = 0;
  double quality = -1;
  LONG keyFrameRate = -1;
};
constexpr double kDefaultQuality = 0.75;

/// Opens the entry's encoder for pictures of that size and frame time with the settings.
HRESULT OpenCompressor(const CompressorEntry& entry, int width, int height, REFERENCE_TIME frameTime,
                       const CompressorSettings& settings, ff::CodecContextPtr* codec);

}  // namespace vt

/*
 * Holds the fixed table of AVI video compressors and opens a libavcodec encoder for one entry.
 * Lookups go by FOURCC text in any case, availability asks libavcodec for the named encoder, and
 * OpenCompressor sets size, rate, pixel format, tag and key-frame interval, then either a data
 * rate or a quality mapped onto the entry's scale.
 */
#include "CompressorTable.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <strings.h>

#include <algorithm>

namespace vt {

namespace {

const CompressorEntry kEntries[] = {
    {"MPEG-4 Part 2", "FMP4", "mpeg4", AV_PIX_FMT_YUV420P, QualityScale::Quantiser, true, false},
    {"Motion JPEG", "MJPG", "mjpeg", AV_PIX_FMT_YUVJ420P, QualityScale::Quantiser, false, false},
    {"FFV1 Lossless", "FFV1", "ffv1", AV_PIX_FMT_BGR0, QualityScale::None, true, false},
    {"HuffYUV Lossless", "HFYU", "huffyuv", AV_PIX_FMT_RGB24, QualityScale::None, false, false},
    {"H.264 (x264)", "H264", "libx264", AV_PIX_FMT_YUV420P, QualityScale::RateFactor, true, true},
};

}  // namespace

const CompressorEntry* CompressorEntries(size_t* count) {
  *count = sizeof kEntries / sizeof kEntries[0];
  return kEntries;
}

const CompressorEntry* FindCompressor(const char* fccHandler) {
  if (!fccHandler) return nullptr;
  for (const CompressorEntry& e : kEntries)
    if (strcasecmp(e.fccHandler, fccHandler) == 0) return &e;
  return nullptr;
}

bool CompressorAvailable(const CompressorEntry& entry) { return avcodec_find_encoder_by_name(entry.encoder) != nullptr; }

DWORD FourccOf(const CompressorEntry& entry) {
  const char* f = entry.fccHandler;
  return MakeFourcc(f[0], f[1], f[2], f[3]);
}

HRESULT OpenCompressor(const CompressorEntry& entry, int width, int height, REFERENCE_TIME frameTime,
                       const CompressorSettings& settings, ff::CodecContextPtr* codec) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(entry.encoder);
  if (!encoder) return REGDB_E_CLASSNOTREG;
  ff::CodecContextPtr c(avcodec_alloc_context3(encoder));
  if (!c) return E_OUTOFMEMORY;
  // The time base is the inverse of the frame rate, so each frame advances the timestamp by one.
  const AVRational rate = ff::FrameRateOf(frameTime);
  c->width = width;
  c->height = height;
  c->pix_fmt = entry.format;
  c->time_base = av_inv_q(rate);
  c->framerate = rate;
  c->sample_aspect_ratio = AVRational{1, 1};
  c->codec_tag = FourccOf(entry);
  c->thread_count = 0;
  // Motion JPEG's YUVJ format is full range, and the context is told so.
  if (entry.format == AV_PIX_FMT_YUVJ420P) c->color_range = AVCOL_RANGE_JPEG;
  // AVI keeps no presentation times: frames go in the order they are shown.
  c->max_b_frames = 0;
  // Only entries with a key-frame interval take the setting; zero or below keeps the encoder's
  // default.
  if (entry.keyFrames && settings.keyFrameRate > 0) c->gop_size = settings.keyFrameRate;
  if (entry.quality != QualityScale::None) {
    // A data rate above zero wins over quality; lossless entries take neither.
    if (settings.bitRate > 0) {
      c->bit_rate = settings.bitRate;
    } else {
      const double q = std::clamp(settings.quality >= 0 ? settings.quality : kDefaultQuality, 0.0, 1.0);
      if (entry.quality == QualityScale::Quantiser) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // Quality q becomes a quantiser of 1 + (1 - q) * 30, scaled to lambda: the default 0.75
        // gives 8.5, quality 1 gives 1 and quality 0 gives 31.
        c->global_quality = static_cast<int>(FF_QP2LAMBDA * (1.0 + (1.0 - q) * 30.0) + 0.5);
      } else {
        // The rate factor falls linearly with quality: 0.75 gives 45 - 26.25 = 18.75.
        av_opt_set_double(c->priv_data, "crf", 45.0 - 35.0 * q, 0);
      }
    }
  }
  const int e = avcodec_open2(c.get(), encoder, nullptr);
  // An invalid-argument failure, such as a size or format the encoder refuses, is reported as a
  // type refusal; other errors go through HresultOf.
  if (e < 0) return e == AVERROR(EINVAL) ? VFW_E_TYPE_NOT_ACCEPTED : ff::HresultOf(e);
  *codec = std::move(c);
  return S_OK;
}

}  // namespace vt

/*
 * Converts between FFmpeg pictures and bottom-up BGR24 bitmaps through libswscale, with a top-down
 * BGR24 scratch frame between them. ToRgb24 scales into the scratch frame, at the axis-swapped
 * size when the orientation swaps axes, then copies rows into the bitmap upside down, pixel by
 * pixel when it must turn. FromRgb24 runs the other way: bitmap rows go into the scratch frame
 * top-down, then get scaled into the caller's frame. sws_getCachedContext keeps the scaling
 * context while sizes and formats stay, and Scratch keeps the frame while its size stays.
 */
#include "PictureConverter.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

CPictureConverter::~CPictureConverter() {
  sws_freeContext(m_context);
  av_frame_free(&m_scratch);
}

// Only the size is compared because the scratch format is always BGR24. A failed allocation leaves
// m_scratch null, so the next call starts over.
AVFrame* CPictureConverter::Scratch(int width, int height) {
  if (m_scratch && m_scratch->width == width && m_scratch->height == height) return m_scratch;
  av_frame_free(&m_scratch);
  m_scratch = av_frame_alloc();
  if (!m_scratch) return nullptr;
  m_scratch->format = AV_PIX_FMT_BGR24;
  m_scratch->width = width;
  m_scratch->height = height;
  if (av_frame_get_buffer(m_scratch, 64) < 0) av_frame_free(&m_scratch);
  return m_scratch;
}

namespace {

constexpr int kScaleFlags = SWS_BICUBIC;

// Gray formats have fewer than three components and so get no colour-space setup.
bool IsYuv(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}

/// Formats whose name says they are full range (the deprecated JPEG formats).
bool IsFullRangeFormat(AVPixelFormat format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// Unspecified or unlisted spaces fall back to BT.601.
int SwsSpace(AVColorSpace space) {
  switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
  }
}

}  // namespace

HRESULT CPictureConverter::ToRgb24(const uint8_t* const planes[], const int strides[], int width, int height,
                                   AVPixelFormat format, AVColorSpace space, AVColorRange range, BYTE* bitmap,
                                   int outWidth, int outHeight, int orientation) {
  if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0 || !bitmap) return E_INVALIDARG;
  const bool swap = (orientation & vt::ff::kOrientSwapAxes) != 0;
  // For example, a 480x640 output with axes swapped is scaled to 640x480, then turned.
  const int scaledWidth = swap ? outHeight : outWidth, scaledHeight = swap ? outWidth : outHeight;
  m_context = sws_getCachedContext(m_context, width, height, format, scaledWidth, scaledHeight, AV_PIX_FMT_BGR24,
                                   kScaleFlags, nullptr, nullptr, nullptr);
  if (!m_context) return VFW_E_UNSUPPORTED_VIDEO;
  if (IsYuv(format)) {
    const int full = (range == AVCOL_RANGE_JPEG || IsFullRangeFormat(format)) ? 1 : 0;
    const int* coefficients = sws_getCoefficients(SwsSpace(space));
    // The source uses the frame's matrix and range, the destination is full-range RGB, and 1 << 16
    // means unit contrast and saturation in 16.16 fixed point.
    sws_setColorspaceDetails(m_context, coefficients, full, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
  }
  AVFrame* scratch = Scratch(scaledWidth, scaledHeight);
  if (!scratch) return E_OUTOFMEMORY;
  const int done = sws_scale(m_context, planes, strides, 0, height, scratch->data, scratch->linesize);
  // sws_scale answers the number of output rows written; anything short of the whole height is a
  // failure.
  if (done != scaledHeight) return E_FAIL;
  // Row 0 of the picture is the last row of a bottom-up bitmap.
  const size_t row = static_cast<size_t>(DibWidthBytes(outWidth, 24)), used = static_cast<size_t>(outWidth) * 3;
  const bool reverseX = (orientation & vt::ff::kOrientReverseX) != 0;
  const bool reverseY = (orientation & vt::ff::kOrientReverseY) != 0;
  for (int y = 0; y < outHeight; ++y) {
    BYTE* to = bitmap + row * static_cast<size_t>(outHeight - 1 - y);
    if (!orientation) {
      std::memcpy(to, scratch->data[0] + static_cast<size_t>(y) * scratch->linesize[0], used);
    } else {
      for (int x = 0; x < outWidth; ++x) {
        // With axes swapped, output pixel (x, y) reads scaled pixel (y, x) before any reversal.
        // With reverseX and a scaled width of 640, output (0, 0) reads column 639.
        int sx = swap ? y : x, sy = swap ? x : y;
        if (reverseX) sx = scaledWidth - 1 - sx;
        if (reverseY) sy = scaledHeight - 1 - sy;
        std::memcpy(to + static_cast<size_t>(x) * 3,
                    scratch->data[0] + static_cast<size_t>(sy) * scratch->linesize[0] + static_cast<size_t>(sx) * 3, 3);
      }
    }
    // Zeroes the row's padding bytes so that no uninitialised bytes reach the bitmap.
    std::memset(to + used, 0, row - used);
  }
  return S_OK;
}

HRESULT CPictureConverter::ToRgb24(const AVFrame* frame, BYTE* bitmap, int outWidth, int outHeight, int orientation) {
  return ToRgb24(frame->data, frame->linesize, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                 frame->colorspace, frame->color_range, bitmap, outWidth, outHeight, orientation);
}

HRESULT CPictureConverter::FromRgb24(const BYTE* bitmap, int width, int height, AVFrame* frame) {
  if (!bitmap || width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0) return E_INVALIDARG;
  // A frame without buffers gets them at its set size and format; one with buffers is made
  // writable before libswscale writes into it.
  if (!frame->data[0]) {
    const int e = av_frame_get_buffer(frame, 0);
    if (e < 0) return vt::ff::HresultOf(e);
  } else {
    const int e = av_frame_make_writable(frame);
    if (e < 0) return vt::ff::HresultOf(e);
  }
  const AVPixelFormat target = static_cast<AVPixelFormat>(frame->format);
  m_context = sws_getCachedContext(m_context, width, height, AV_PIX_FMT_BGR24, frame->width, frame->height, target,
                                   kScaleFlags, nullptr, nullptr, nullptr);
  if (!m_context) return VFW_E_UNSUPPORTED_VIDEO;
  if (IsYuv(target)) {
    const int full = (frame->color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(target)) ? 1 : 0;
    // The output matrix is always BT.601, whatever the frame's colorspace says; only the range
    // follows the frame.
    sws_setColorspaceDetails(m_context, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU601),
                             full, 0, 1 << 16, 1 << 16);
  }
  AVFrame* scratch = Scratch(width, height);
  if (!scratch) return E_OUTOFMEMORY;
  const size_t row = static_cast<size_t>(DibWidthBytes(width, 24)), used = static_cast<size_t>(width) * 3;
  // Reverses the row order: the bitmap's last row becomes scratch row 0.
  for (int y = 0; y < height; ++y)
    std::memcpy(scratch->data[0] + static_cast<size_t>(y) * scratch->linesize[0],
                bitmap + row * static_cast<size_t>(height - 1 - y), used);
  const int done = sws_scale(m_context, scratch->data, scratch->linesize, 0, height, frame->data, frame->linesize);
  return done == frame->height ? S_OK : E_FAIL;
}

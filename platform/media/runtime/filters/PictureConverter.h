#pragma once
// Conversions of pictures between FFmpeg frames and the bottom-up 24-bit RGB bitmaps that
// travel between filters (rows padded to 4 bytes), through libswscale. libswscale may read
// and write a little beyond the end of a row, so bitmaps pass through an aligned frame of
// the converter's own, whose rows are then copied into place (bottom-up). A converter
// keeps its scaling context and that frame while sizes and formats stay.

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "FfmpegTypes.h"

class CPictureConverter {
 public:
  CPictureConverter() = default;
  ~CPictureConverter();
  CPictureConverter(const CPictureConverter&) = delete;
  CPictureConverter& operator=(const CPictureConverter&) = delete;

  /// Converts (and scales) planes of a picture into a bottom-up RGB24 bitmap of
  /// outWidth x outHeight, turned as orientation says (vt::ff::kOrient... bits; with the
  /// axes swapped the picture is scaled to outHeight x outWidth before it turns). The
  /// colour space and range of YUV pictures follow the frame (BT.601 studio range when it
  /// says nothing).
  HRESULT ToRgb24(const uint8_t* const planes[], const int strides[], int width, int height, AVPixelFormat format,
                  AVColorSpace space, AVColorRange range, BYTE* bitmap, int outWidth, int outHeight,
                  int orientation = 0);
  HRESULT ToRgb24(const AVFrame* frame, BYTE* bitmap, int outWidth, int outHeight, int orientation = 0);

  /// Converts (and scales) a bottom-up RGB24 bitmap into frame, whose size and format are
  /// set; the frame's buffers are allocated here when it has none.
  HRESULT FromRgb24(const BYTE* bitmap, int width, int height, AVFrame* frame);

 private:
  /// The converter's own top-down RGB24 frame of that size (kept while the size stays).
  AVFrame* Scratch(int width, int height);

  SwsContext* m_context = nullptr;
  AVFrame* m_scratch = nullptr;
};

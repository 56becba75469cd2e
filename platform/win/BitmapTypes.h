#pragma once
// The header of a device-independent bitmap, shared by the window layer's drawing (DIBs,
// BMP files) and the media runtime's video formats, so that code using both sees one type.

#include "WinTypes.h"

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;  ///< BI_RGB or a FOURCC
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "info header is 40 bytes on disk");

// Compression of device-independent bitmaps.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_BITFIELDS = 3;

// Bit-field masks (red, green, blue: 12 bytes) sit at byte 40 of a DIB's header block: right
// after a 40-byte header, or inside a header of at least this size, which holds them there.
constexpr DWORD kMaskedHeaderSize = 52;

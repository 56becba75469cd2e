/*
 * Wraps a media sample's bitmap header and pixel pointer, checking at construction that a header
 * exists and describes 24 bits per pixel.
 */
#include "CSample.h"

#include "ErrExit.h"

CSample::CSample(BITMAPINFOHEADER* header, unsigned char* bits)
    : m_pHeader(header), m_pBits(bits), m_Size(0) {
  if (!header) ErrExit("CSample::CSample", "no bitmap header");
  if (header->biBitCount != 24) ErrExit("CSample::CSample", "Input format is not 24 bit");
  m_Size = static_cast<long>(header->biSizeImage);
}

CSample::~CSample() = default;

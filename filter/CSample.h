#pragma once
// A view of the 24-bit bitmap inside one media sample: its header and its pixels, neither
// owned.

#include "MediaTypes.h"

class CSample {
public:
  /// Keeps header, pixels and the header's image size; fails through ErrExit when the header
  /// does not describe 24 bits per pixel.
  CSample(BITMAPINFOHEADER* header, unsigned char* bits);
  virtual ~CSample();

  BITMAPINFOHEADER* GetHeader() const { return m_pHeader; }
  unsigned char* GetBits() const { return m_pBits; }
  /// The header's image size field, in bytes.
  long GetSize() const { return m_Size; }

private:
  BITMAPINFOHEADER* m_pHeader;
  unsigned char* m_pBits;
  long m_Size;
};

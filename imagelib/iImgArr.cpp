/*
 * Constructs an image array by checking and storing its length.
 */
#include "iImgArr.h"

#include "ErrExit.h"

iImgArr::iImgArr(long n) {
  if (n < 0) ErrExit("iImgArr::Constructor", "Length of array must be >= 0");
  m_length = n;
}

iImgArr::~iImgArr() = default;

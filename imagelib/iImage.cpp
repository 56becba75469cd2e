/*
 * The base destructor, and a ToBGR default that reports through ErrExit.
 */
#include "iImage.h"

#include "ErrExit.h"

iImage::~iImage() = default;

void iImage::ToBGR(unsigned char*, int) const { ErrExit("iImage::ToBGR", "Not implemented"); }

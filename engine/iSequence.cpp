/*
 * Implements the mode check and the open/close bookkeeping that every sequence shares. The
 * count-taking and pointer overloads forward to the pure virtual single-image readImage, takeImage
 * and writeImage. open puts the position at image 1 and close puts it back to 0; each calls
 * ErrExit when used in the wrong state.
 */
#include "iSequence.h"

#include <cstdio>

#include "ErrExit.h"

iSequence::iSequence(char mode, long opt) : ioMode(mode), option(opt) {
  if (mode != 'r' && mode != 'w') ErrExit("iSequence::Constructor", "IO-mode (%c) must be 'r' or 'w'", mode);
}

iSequence::~iSequence() {
  if (openFlag != 0) {
    openFlag = 0;
    currentImageNumber = 0;
    // A destructor must not throw: the error goes to standard error in the library's format.
    std::fputs("iException: ErrExit\niSequence::Destructor   An open sequence cannot be destructed\n", stderr);
  }
}

bool iSequence::readImage(iImage*& img, long& count) {
  // The single-image path always yields one image, so count is fixed before forwarding.
  count = 1;
  return readImage(img);
}

iImage* iSequence::takeImage(long& count) {
  count = 1;
  return takeImage();
}

void iSequence::writeImage(const iImage* img) {
  if (img == nullptr) ErrExit("iSequence::writeImage", "img is a null pointer");
  writeImage(*img);
}

long iSequence::open() {
  if (openFlag != 0) ErrExit("iSequence::open", "Sequence is already open");
  openFlag = 1;
  currentImageNumber = 1;
  return 0;
}

void iSequence::close() {
  if (openFlag == 0) ErrExit("iSequence::close", "Sequence is not open");
  openFlag = 0;
  currentImageNumber = 0;
}

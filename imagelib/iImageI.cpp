/*
 * Thin integer image over iIntField: the constructors and assignments forward to iIntField.
 * ResizeAndClear zeroes the pixels in place when the size is unchanged and gets new zeroed storage
 * otherwise.
 */
#include "iImageI.h"

#include <utility>

#include "ErrExit.h"

iImageI::iImageI() = default;

iImageI::iImageI(long nv, long nh, iClear clear) : iIntField(nv, nh, clear) {}

// iField can be named here only because it is a virtual base, so it is initialized from other
// directly.
iImageI::iImageI(const iImageI& other) : iField(other), iIntField(other) {}

// iField is initialized from other before iIntField takes over other's storage.
iImageI::iImageI(iImageI&& other) : iField(other), iIntField(std::move(other)) {}

iImageI::~iImageI() = default;

iImageI& iImageI::operator=(const iImageI& other) {
  iIntField::operator=(other);
  return *this;
}

iImageI& iImageI::operator=(iImageI&& other) {
  iIntField::operator=(std::move(other));
  return *this;
}

iImageI& iImageI::operator=(long value) {
  iIntField::operator=(value);
  return *this;
}

void iImageI::ResizeAndClear(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iImageI::ResizeAndClear", " new size must be >= 0");
  // An unchanged size keeps the storage and only writes 0 into every element.
  if (newNv == nv && newNh == nh)
    iIntField::operator=(0L);
  else
    Reallocate(newNv, newNh, iClear::Yes);
}

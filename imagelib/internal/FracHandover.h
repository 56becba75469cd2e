#pragma once
// The fraction array of a forward splat: the splat takes the caller's array over, replaces it
// by an empty one of its own class when it is of another class (or absent), fills it, and
// gives it back through the caller's pointer on every path, failures included.

#include "ErrExit.h"
#include "iImgArr.h"

namespace frachandover {

/// Runs splat(array) with the array *pFrac holds, as Array.
template <class Array, class Splat>
void WithFractionArray(iImgArr** pFrac, const char* where, Splat splat) {
  if (!pFrac) ErrExit(where, "pFrac must point to an array pointer");
  iImgArr* taken = *pFrac;
  *pFrac = nullptr;
  Array* array = dynamic_cast<Array*>(taken);
  if (!array) {
    delete taken;
    array = new Array();
  }
  try {
    splat(*array);
  } catch (...) {
    *pFrac = array;
    throw;
  }
  *pFrac = array;
}

}  // namespace frachandover

#pragma once
// Element types and flags shared by every class of the image library.

#include <cstdint>

/// The library's real element: every real field, vector and image stores it.
typedef float RealDat;

/// Clear flag of the constructors and resizers: new storage is zero-filled only for Yes.
/// A distinct type keeps iRealField(2, 3, 0.0) on the value constructor.
enum class iClear : int { No = 0, Yes = 1 };

#pragma once
// Element types and flags shared by every class of the image library.

#include <cstdint>
#include <type_traits>

/// The library's real element: every real field, vector and image stores it.
typedef float RealDat;

/// Clear flag of the constructors and resizers: new storage is zero-filled only for Yes.
/// A distinct type keeps iRealField(2, 3, 0.0) on the value constructor.
enum class iClear : int { No = 0, Yes = 1 };

/// Enables a constructor template for bool only: the classes with a value constructor delete
/// that overload, so that a bool meant as a clear flag (iImageR(2, 3, true)) does not compile
/// instead of becoming the value 1.
template <class T>
using iIfBool = std::enable_if_t<std::is_same_v<T, bool>, int>;

#pragma once

#include <cstdint>

/// A rectangle of the output given by its borders: the window spans columns left to
/// width - right - 1 and rows up to height - down - 1. width and height are the size of
/// the frame itself, not of the window.
struct VisibilityWindow {
  int32_t left = 0;    ///< columns between the frame's left edge and the window
  int32_t right = 0;   ///< columns between the window and the frame's right edge
  int32_t up = 0;      ///< rows between the frame's top edge and the window
  int32_t down = 0;    ///< rows between the window and the frame's bottom edge
  int32_t width = 0;   ///< columns of the frame
  int32_t height = 0;  ///< rows of the frame
};

/*
 * Computes the progress bar's filled width and its percentage label from the position and the
 * upper bound; the lower bound only decides whether the position is shown.
 */
#include "ProgressBarLayout.h"

#include <stdio.h>

#include <algorithm>
#include <cmath>

bool ProgressShowsPosition(int position, int lower, int upper) { return position >= lower && position <= upper; }

int ProgressBarWidth(int position, int upper, int width) {
  if (upper <= 0 || position <= 0 || width <= 0) return 0;
  // Example: position 50 of 200 over 120 pixels gives 30. A position past the upper bound is held
  // to the full width.
  const double bar = std::trunc(static_cast<double>(position) / upper * width);
  return static_cast<int>(std::min(bar, static_cast<double>(width)));
}

std::string ProgressText(int position, int upper, bool showCount) {
  if (upper < 1) upper = 1;
  // Not clamped, so a position above the bound reads above 100%. "%.0f" rounds, so 1 of 3 shows
  // 33%.
  const double percent = static_cast<double>(position) * 100.0 / upper;
  char text[64];
  if (showCount)
    snprintf(text, sizeof text, "%.0f%% (%d)", percent, upper);
  else
    snprintf(text, sizeof text, "%.0f%%", percent);
  return text;
}

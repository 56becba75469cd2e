#pragma once
// What the kit's gradient progress bar shows for its bounds and position.

#include <string>

/// Whether the position lies within [lower, upper]; outside only the face is drawn.
bool ProgressShowsPosition(int position, int lower, int upper);
/// The bar's width from the left edge: trunc(position / upper * width); 0 for an upper
/// bound of 0 or less or a negative position.
int ProgressBarWidth(int position, int upper, int width);
/// "25%", or "25% (200)" with the count (the upper bound); an upper bound below 1 counts as 1.
std::string ProgressText(int position, int upper, bool showCount);

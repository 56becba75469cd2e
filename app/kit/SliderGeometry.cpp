/*
 * Derives the slider's rectangles from its client area once in Of, then maps between track offsets
 * and x coordinates through the track's width. The value box, when present, takes boxWidth from
 * the right and shortens both body and track.
 */
#include "SliderGeometry.h"

#include <algorithm>

namespace {
constexpr int kTrackInset = 6;
constexpr int kThumbHalfWidth = 4;
constexpr int kThumbHalfHeight = 7;
}  // namespace

SliderGeometry SliderGeometry::Of(const RECT& client, bool valueBox, int boxWidth) {
  SliderGeometry g;
  g.client = client;
  g.middle = (client.top + client.bottom) / 2;
  int end = client.right;
  if (valueBox) {
    g.valueBox = CRect(client.right - boxWidth, client.top, client.right, client.bottom);
    end = g.valueBox.left;
  }
  // The track is a 2-pixel line on the middle, inset 6 pixels from each end of the area left of
  // the box.
  g.track = CRect(client.left + kTrackInset, g.middle - 1, end - kTrackInset, g.middle + 1);
  g.body = CRect(client.left, client.top, end, client.bottom);
  return g;
}

int SliderGeometry::ThumbCentre(long offset, long span) const {
  const long width = TrackWidth();
  if (width <= 0 || span <= 0) return track.left;
  // Example: a 100-pixel track with offset 50 of 200 gives 100 * 50 / 200 + 4 = 29, which is then
  // held between track.left and track.right.
  const long x = width * offset / span + kThumbHalfWidth;
  return static_cast<int>(std::clamp<long>(x, track.left, track.right));
}

CRect SliderGeometry::Thumb(long offset, long span) const {
  const int x = ThumbCentre(offset, span);
  return CRect(x - kThumbHalfWidth, middle - kThumbHalfHeight, x + kThumbHalfWidth, middle + kThumbHalfHeight);
}

long SliderGeometry::OffsetAt(int x, long span, long current) const {
  const long width = TrackWidth();
  if (width <= 0) return current;
  // Example: x 50 on a 100-pixel track with span 200 gives 100. Points left of 0 or past the width
  // clamp to 0 or to span.
  const long offset = static_cast<long>(x) * span / width;
  return std::clamp<long>(offset, 0, span);
}

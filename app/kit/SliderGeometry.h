#pragma once
// Where the kit's slider draws its parts and which position a point of its track means.
// Offsets and spans are 64-bit, so a range of the whole int scale neither overflows nor
// divides by zero.

#include "CRect.h"

struct SliderGeometry {
  /// The parts over a client rectangle, with or without the value box at the right end.
  static SliderGeometry Of(const RECT& client, bool valueBox, int boxWidth);

  /// The thumb's centre for an offset of the span, kept on the track; the track's left end
  /// when the track has no width.
  int ThumbCentre(long offset, long span) const;
  /// The thumb (8 x 14 around its centre on the middle line).
  CRect Thumb(long offset, long span) const;
  /// The offset a point at client x means (x * span / track width, within [0, span]); the
  /// current offset when the track has no width, so nothing changes.
  long OffsetAt(int x, long span, long current) const;
  int TrackWidth() const { return track.right - track.left; }

  CRect client;
  CRect valueBox;  ///< empty without the box
  CRect track;
  CRect body;
  int middle = 0;
};

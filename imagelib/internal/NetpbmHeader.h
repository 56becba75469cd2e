#pragma once
// Headers of the binary Netpbm files: a magic line ("P5" grey, "P6" colour), any comment
// lines starting with '#', a size line "nh nv" and a maxval line. The pixels follow.

#include <cstddef>
#include <cstdio>

namespace netpbm {

/// Largest number of rows or columns accepted from a header.
constexpr long kMaxSide = 1L << 20;
/// Largest number of pixels accepted from a header (1 GiB of grey bytes).
constexpr long kMaxPixels = 1L << 30;

/// What tells one kind of binary Netpbm file from another: its magic and the place and
/// messages its reader reports under.
struct HeaderKind {
  /// First two characters of the magic line.
  const char* m_magic;
  /// Place of every failure.
  const char* m_where;
  /// Message when the magic line is missing or wrong.
  const char* m_badMagic;
  /// Message when maxval is outside 0 .. 255.
  const char* m_badRange;
};

/// Parses a header of kind from f and leaves f at the first pixel; nv and nh are set only on
/// success. Sizes beyond kMaxSide or kMaxPixels are refused before anything is allocated.
/// The caller owns f and closes it.
void ReadHeader(FILE* f, const HeaderKind& kind, long* nv, long* nh);

/// Fails as a short read ("iImageUC::ReadCharData", "Read Error") when a seekable f holds
/// fewer than count bytes after its position, so that a truncated or lying file is refused
/// before its pixel buffer is allocated. A stream that cannot seek is left to the read.
void CheckRemaining(FILE* f, size_t count);

}  // namespace netpbm

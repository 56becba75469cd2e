#pragma once
// Binary PPM (P6) files for three real planes, shared by the colour image classes.
// The header is a magic line "P6", any comment lines starting with '#', a size line
// "nh nv" and a maxval line; the pixels follow as R, G, B bytes, row by row.

#include <cstdio>

class iImageR;

/// Parses a P6 header and leaves f at the first pixel; nv and nh are set only on success.
/// Sizes beyond the limits of netpbm::ReadHeader are refused. The caller owns f and closes it.
void ReadPPMheader(FILE* f, long* nv, long* nh);

/// Reads the P6 file at path into three planes of its size; samples are the bytes 0..255.
/// A file that cannot be read whole leaves the planes as they were.
void ReadPPM(const char* path, iImageR& R, iImageR& G, iImageR& B);

/// Writes three planes of one size (at least 1 x 1) as a P6 file; samples are clamped to
/// 0..255 (not a number gives 0) and truncated.
void WritePPM(const char* path, const iImageR& R, const iImageR& G, const iImageR& B);

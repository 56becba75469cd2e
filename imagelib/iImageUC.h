#pragma once

#include <cstdio>

#include "iTypes.h"
#include "iUcharField.h"

/// Byte image: validity masks (0 invalid, 1 valid), 8-bit grey pictures in binary PGM
/// files and small per-pixel byte maps. Operations that test masks treat any nonzero
/// byte as set; operations that produce masks write exactly 0 and 1.
class iImageUC : public iUcharField {
public:
  /// 0 x 0.
  iImageUC();
  /// nv x nh, zeroed when clear is iClear::Yes.
  iImageUC(long nv, long nh, iClear clear);
  /// nv x nh, every byte = value.
  iImageUC(long nv, long nh, unsigned char value);
  /// A bool is no clear flag (iClear is): refused at compile time.
  template <class T, iIfBool<T> = 0>
  iImageUC(long nv, long nh, T) = delete;
  iImageUC(const iImageUC& other);
  /// Takes other's storage; other is left 0 x 0.
  iImageUC(iImageUC&& other);
  /// Reads the binary PGM file at path; kind must be exactly "PGM".
  iImageUC(const char* kind, const char* path);
  ~iImageUC() override;

  iImageUC& operator=(const iImageUC& other);
  iImageUC& operator=(iImageUC&& other);
  /// Every byte = value.
  iImageUC& operator=(unsigned char value);

  /// Reads nv * nh bytes from f into the block.
  void ReadCharData(FILE* f);
  /// Writes the nv * nh bytes of the block to f.
  void WriteCharData(FILE* f) const;
  /// Parses a P5 header and leaves f at the first sample; nv and nh are set only on success.
  static void ReadPGMheader(FILE* f, long* nv, long* nh);
  /// Replaces this image by the binary PGM file at path; unchanged when reading fails.
  void ReadPGM(const char* path);
  /// Writes this image as a binary PGM file with maxval 255.
  void WritePGM(const char* path) const;

  /// n iterations of 8-neighbour dilation of the mask.
  void Dilate8(short n);
  /// Adds (negative: removes) dv rows at top and bottom and dh columns at left and right.
  void ChangeBorder(long dv, long dh);
  /// Adds (negative: removes) rows and columns on each side; added pixels are 0.
  void ModifyBorders(long top, long bottom, long left, long right);
  /// nv x nh, all 0.
  void ResizeAndClear(long nv, long nh);
  /// nv x nh, contents undefined unless the size is unchanged.
  void Resize(long nv, long nh);

  /// First and last row and column holding a set pixel; nv, -1, nh, -1 when none is set.
  void GetBoundingBox(long& vFirst, long& vLast, long& hFirst, long& hLast) const;
  /// This = src reduced 2:1 both ways; a pixel is set when any pixel of its block is set.
  void ReduceOr(const iImageUC& src);
  /// ReduceOr of this image in place.
  void ReduceOr();
  /// This = src reduced 2:1 both ways; a pixel is set when all pixels of its block are set.
  void ReduceAnd(const iImageUC& src);

  /// Chessboard distance propagation: each pixel becomes the smallest value of
  /// (source value + distance), never above its own value. trackSettled does not change
  /// the result.
  void DistanceTransform(bool trackSettled);
  /// Distance propagation along every row.
  void DistanceTransformRows();
  /// Distance propagation along every column.
  void DistanceTransformColumns();

  /// This = src wherever mask is nonzero; other pixels keep their value.
  void SetEqual(const iImageUC& src, const iImageUC& mask);

private:
  /// Reads the PGM file at path into new storage and adopts it; where names the caller
  /// in the message for a file that cannot be opened.
  void LoadPGM(const char* path, const char* where);
  /// Adopts new zeroed storage holding the old image moved by top rows and left columns.
  void MoveIntoNewStorage(long newNv, long newNh, long top, long left);
  /// ReduceOr (isOr) or ReduceAnd of src into this image.
  void Reduce(const iImageUC& src, bool isOr);
};

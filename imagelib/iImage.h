#pragma once
// The abstract image: 55 operations, filled by every image class. The engine and the image
// classes handle every picture through it without knowing its pixel layout.
//
// The operations keep the order in which they are declared here, and every class declares
// its overrides in the same order. Callers and the bitmap bridge classes of the filter
// (iXRGBWIN, iRGBWIN) are written against this interface's order, so the order is part of the
// interface and stays as it is. Comments, tests and messages name an operation by its name
// (with its arguments where two share a name), never by its place in the order.

#include <cstdio>

#include "iTypes.h"

class iImageR;
class iImageUC;
class iUcharField;
class iRealField;
class iVectorR;
class iGlobalTrafo;
class iImgArr;
class iIntCube;

class iImage {
public:
  /// Destroys the picture and its planes.
  virtual ~iImage();
  /// Every sample of every plane becomes value.
  virtual iImage& operator=(RealDat value) = 0;
  /// Rows and columns (of the luminance or first plane).
  virtual long Getnv() const = 0;
  virtual long Getnh() const = 0;
  /// Y receives the grey picture.
  virtual void GetYReal(iImageR& Y) const = 0;
  /// Rows 1, 3, 5, ... or 0, 2, 4, ... into field, resized to floor(nv/2) x nh.
  virtual void GetOddField(iImage* field) const = 0;
  virtual void GetEvenField(iImage* field) const = 0;
  /// Display; no display exists in this system.
  virtual void Show(const char* title) = 0;
  /// 24-bit bottom-up bitmap, rows padded to 4 bytes; the default is not implemented.
  virtual void ToBGR(unsigned char* dib, int studio) const;
  /// SEqual is 1 where the images agree within tol; returns their number.
  virtual long isEqual(const iImage* pImg, iUcharField& SEqual, RealDat tol) const = 0;
  /// Every sample of every channel within tol of that channel's value.
  virtual bool isEqual(const iVectorR& value, RealDat tol) const = 0;
  /// value receives the first pixel; the result is isEqual(value, tol) with it.
  virtual bool isConstant(iVectorR& value, RealDat tol) const = 0;
  /// p points to an object of this class or one derived from it.
  virtual bool isSameType(const iImage* p) const = 0;
  /// Raw YUV 4:2:0, PPM, PGM, planar 4:2:2 and Abekas files.
  virtual void ReadYuv(FILE* file, int studio) = 0;
  virtual void ReadYuv(const char* path, long frame, int studio) = 0;
  virtual void WriteYuv(const char* path, long frame, int studio) const = 0;
  virtual void WriteYuv(FILE* file, int studio) const = 0;
  virtual void ReadPPM(const char* path, int studio) = 0;
  virtual void WritePPM(const char* path, int studio) const = 0;
  virtual void ReadPGM(const char* path, int studio) = 0;
  virtual void WritePGM(const char* path, int studio) const = 0;
  virtual void ReadYuv422(FILE* file, int progressive, int studio) = 0;
  virtual void WriteYuv422(FILE* file, int progressive, int studio) const = 0;
  virtual void ReadAbekas(const char* path, int progressive, int studio) = 0;
  virtual void WriteAbekas(const char* path, int progressive, int studio) const = 0;
  /// ResizeAndClear: new size, all 0 (same size: cleared). Resize: new size, contents undefined.
  virtual void ResizeAndClear(long nv, long nh) = 0;
  virtual void Resize(long nv, long nh) = 0;
  /// Fills pixels where S is 0 from valid 8-neighbours in n passes; S is not changed.
  virtual void Dilate8(const iUcharField& S, long n) = 0;
  /// Target gets 2 nv rows, this image as even field and interpolated odd rows.
  virtual void GetVerticalUpsampledEven(iImage* target) const = 0;
  /// Clamps samples to the class's range.
  virtual void Clip() = 0;
  /// Moves the segment S forward along DV, DH into an nv x nh picture.
  virtual iImageR MoveRegion(iImageUC& S, const iImageR& DV, const iImageR& DH, const iImageR& Z, long nv,
                             long nh, RealDat threshold) = 0;
  /// Backward bilinear warp by dense motion fields.
  virtual void MoveBackRegion(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH,
                              long nv, long nh) = 0;
  /// Backward bilinear warp by a global transform, border strips copied.
  virtual void MoveBackGlobalBorder(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                    long lower, long left, long right) = 0;
  /// Backward bicubic warp by dense motion fields.
  virtual void MoveBackCubic(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH) = 0;
  /// Backward bicubic warp by a global transform: the stabilizer's warp of every frame.
  virtual void MoveBackGlobalBorderCubic(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                         long lower, long left, long right) = 0;
  /// Warped output of a given size and offset.
  virtual void MoveBackGlobal(const iImage* pImage, const iGlobalTrafo& T, long nv, long nh, long offV,
                              long offH) = 0;
  /// Forward splat along dense motion with fraction maps.
  virtual void TrueMoveRegionNoF(iImgArr** pFrac, const iImage* pI, const iRealField& DV, const iRealField& DH,
                                 long nv, long nh, RealDat FracTolerance, bool normalise) = 0;
  /// Merges two motion-compensated images by their masks; true when too many disagree.
  virtual bool Combine(const iImage* pI1, const iUcharField& S1, const iImage* pI2, const iUcharField& S2,
                       RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) = 0;
  /// Merges two splatted images by their fraction maps; true when too many disagree.
  virtual bool Combine(const iImage* pI1, const iImgArr* pFrac1, const iImage* pI2, const iImgArr* pFrac2,
                       RealDat FracTolerance, bool normalised, RealDat alpha, RealDat diffTol1,
                       RealDat diffTol2, RealDat maxMeanDiff) = 0;
  /// Merges two reconstructions by their shapes and a blend field.
  virtual void Combine(iImageUC& S, const iImage* pI1, const iUcharField& S1, const iImage* pI2,
                       const iUcharField& S2, const iImageR& B) = 0;
  /// New images of the same class, owned by the caller.
  virtual iImage* Clone() const = 0;
  virtual iImage* NewInstance() const = 0;
  virtual iImage* GetImage(long nv, long nh, iClear clear) const = 0;
  /// This minus pI, sample by sample.
  virtual void Sub(const iImage* pI) = 0;
  /// Grey picture of min(255, abs(factor * luminance)).
  virtual void ConvertToYAbs(RealDat factor) = 0;
  /// Pastes pI at (v, h), clipped; true when it fitted whole.
  virtual bool PutBlock(const iImage* pI, long v, long h) = 0;
  /// SetEqual(pI): copy of pI, taking its size. SetEqual(pImg, S): copies the pixels of pImg
  /// where S is not 0.
  virtual void SetEqual(const iImage* pI) = 0;
  virtual void SetEqual(const iImage* pImg, const iUcharField& S) = 0;
  /// Adds (positive) or removes (negative) rows and columns on each side.
  virtual void ModifyBorders(long top, long bottom, long left, long right) = 0;
  /// Motion-compensated in-between picture at relpos.
  virtual bool DirectIntPolB(const iImage* pI1, const iImage* pI2, const iRealField& DV, const iRealField& DH,
                             RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) = 0;
  /// This = (1 - b) I1 + b I2.
  virtual void Blend(const iImage* pI1, const iImage* pI2, RealDat b) = 0;
  /// Root mean square of the luminance.
  virtual RealDat GetRMS() const = 0;
  /// Hue-saturation-value histogram.
  virtual void GetDefaultHistBins(long& nH, long& nS, long& nV) const = 0;
  virtual void SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const = 0;
  /// Draws the motion vectors as arrows.
  virtual void PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b,
                        RealDat scale, long grid) = 0;

protected:
  iImage() = default;
  iImage(const iImage&) = default;
  iImage& operator=(const iImage&) = default;
};

/// The type test of the image interface: p is a T or derived from it (null fails).
template <class T>
const T* iImageAs(const iImage* p) {
  return dynamic_cast<const T*>(p);
}
template <class T>
T* iImageAs(iImage* p) {
  return dynamic_cast<T*>(p);
}

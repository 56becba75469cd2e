#pragma once

#include <memory>

#include "iImage.h"

class iImageR;
class iXRGB;

/// Colour image of three real planes R, G and B of one size, samples nominally 0..255.
/// The floating-point companion of the packed iXRGB, many of whose operations run here.
class iRGB : public iImage {
 public:
  /// Three empty planes.
  iRGB();
  /// Three nv x nh planes, zero-filled when clear is Yes.
  iRGB(long nv, long nh, iClear clear);
  /// Three plane copies.
  iRGB(const iRGB& other);
  ~iRGB() override;

  /// Plane-wise copy, taking other's size.
  iRGB& operator=(const iRGB& other);
  iRGB& operator=(RealDat value) override;

  /// The three inputs must have one size; each plane becomes a copy of its input.
  void SetRGB(const iImageR& r, const iImageR& g, const iImageR& b);
  /// Words R, G and B of every pixel of x as unscaled floats; the spare word is ignored.
  void SetFromXRGB(const iXRGB& x);
  /// Luminance 0.299 R + 0.114 B + 0.587 G, mapped to 16..235 when studio is set.
  void GetYReal(iImageR& Y, bool studio) const;

  /// The planes; they always exist and have one size.
  iImageR& GetR() { return *R; }
  iImageR& GetG() { return *G; }
  iImageR& GetB() { return *B; }
  const iImageR& GetR() const { return *R; }
  const iImageR& GetG() const { return *G; }
  const iImageR& GetB() const { return *B; }

  // ---- Operations of the image interface, in its order ----
  long Getnv() const override;
  long Getnh() const override;
  void GetYReal(iImageR& Y) const override;
  void GetOddField(iImage* field) const override;
  void GetEvenField(iImage* field) const override;
  void Show(const char* title) override;
  long isEqual(const iImage* pImg, iUcharField& SEqual, RealDat tol) const override;
  bool isEqual(const iVectorR& value, RealDat tol) const override;
  bool isConstant(iVectorR& value, RealDat tol) const override;
  bool isSameType(const iImage* p) const override;
  void ReadYuv(FILE* file, int studio) override;
  void ReadYuv(const char* path, long frame, int studio) override;
  void WriteYuv(const char* path, long frame, int studio) const override;
  void WriteYuv(FILE* file, int studio) const override;
  void ReadPPM(const char* path, int studio) override;
  void WritePPM(const char* path, int studio) const override;
  void ReadPGM(const char* path, int studio) override;
  void WritePGM(const char* path, int studio) const override;
  void ReadYuv422(FILE* file, int progressive, int studio) override;
  void WriteYuv422(FILE* file, int progressive, int studio) const override;
  void ReadAbekas(const char* path, int progressive, int studio) override;
  void WriteAbekas(const char* path, int progressive, int studio) const override;
  void ResizeAndClear(long nv, long nh) override;
  void Resize(long nv, long nh) override;
  void Dilate8(const iUcharField& S, long n) override;
  void GetVerticalUpsampledEven(iImage* target) const override;
  void Clip() override;
  iImageR MoveRegion(iImageUC& S, const iImageR& DV, const iImageR& DH, const iImageR& Z, long nv, long nh,
                     RealDat threshold) override;
  void MoveBackRegion(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH, long nv,
                      long nh) override;
  void MoveBackGlobalBorder(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper, long lower,
                            long left, long right) override;
  void MoveBackCubic(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH) override;
  void MoveBackGlobalBorderCubic(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                 long lower, long left, long right) override;
  void MoveBackGlobal(const iImage* pImage, const iGlobalTrafo& T, long nv, long nh, long offV,
                      long offH) override;
  void TrueMoveRegionNoF(iImgArr** pFrac, const iImage* pI, const iRealField& DV, const iRealField& DH,
                         long nv, long nh, RealDat FracTolerance, bool normalise) override;
  bool Combine(const iImage* pI1, const iUcharField& S1, const iImage* pI2, const iUcharField& S2,
               RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) override;
  bool Combine(const iImage* pI1, const iImgArr* pFrac1, const iImage* pI2, const iImgArr* pFrac2,
               RealDat FracTolerance, bool normalised, RealDat alpha, RealDat diffTol1, RealDat diffTol2,
               RealDat maxMeanDiff) override;
  void Combine(iImageUC& S, const iImage* pI1, const iUcharField& S1, const iImage* pI2,
               const iUcharField& S2, const iImageR& Bf) override;
  iImage* Clone() const override;
  iImage* NewInstance() const override;
  iImage* GetImage(long nv, long nh, iClear clear) const override;
  void Sub(const iImage* pI) override;
  void ConvertToYAbs(RealDat factor) override;
  bool PutBlock(const iImage* pI, long v, long h) override;
  void SetEqual(const iImage* pI) override;
  void SetEqual(const iImage* pImg, const iUcharField& S) override;
  void ModifyBorders(long top, long bottom, long left, long right) override;
  bool DirectIntPolB(const iImage* pI1, const iImage* pI2, const iRealField& DV, const iRealField& DH,
                     RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) override;
  void Blend(const iImage* pI1, const iImage* pI2, RealDat b) override;
  RealDat GetRMS() const override;
  void GetDefaultHistBins(long& nH, long& nS, long& nV) const override;
  void SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const override;
  void PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b, RealDat scale,
                long grid) override;

 protected:
  iImageR* R;  ///< red plane (owned)
  iImageR* G;  ///< green plane (owned)
  iImageR* B;  ///< blue plane (owned)

 private:
  /// Puts r, g and b in place of the planes; the old planes go to the caller's pointers.
  void AdoptPlanes(std::unique_ptr<iImageR>& r, std::unique_ptr<iImageR>& g, std::unique_ptr<iImageR>& b);
  /// Three new nv x nh planes at once, so a failed allocation leaves the image as it was.
  void NewPlanes(long nv, long nh, iClear clear);
  /// Copies of r, g and b in place of the planes, all made before any is adopted.
  void CopyPlanes(const iImageR& r, const iImageR& g, const iImageR& b);
  /// NewPlanes(nv, nh, iClear::No) unless the planes already have that size.
  void SizePlanes(long nv, long nh);
  /// MoveBackGlobalBorder (cubic false) and MoveBackGlobalBorderCubic (cubic true) after the
  /// type test.
  void WarpBorder(iImageUC& S, const iRGB& src, const iGlobalTrafo& T, long upper, long lower, long left,
                  long right, bool cubic);
};

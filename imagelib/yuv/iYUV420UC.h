#pragma once

#include <memory>

#include "iImage.h"

class iGlobalTrafoHW;
class iImageUC;
class iYUV420;

/// YUV 4:2:0 image of byte samples: Y (nv x nh, 0..255) and U, V (nv/2 x nh/2) stored with the
/// offset 128, so 128 is neutral colour and a cleared image is black. The form in which raw
/// 4:2:0 frames are read and written. Many operations of the real-valued iYUV420 are not
/// provided for bytes and fail with "not implemented yet"; several work on a temporary iYUV420.
class iYUV420UC : public iImage {
public:
  /// Three empty planes.
  iYUV420UC();
  /// nv x nh (even, not negative); when init is Yes, Y is 0 and U, V are 128.
  iYUV420UC(long nv, long nh, iClear init);
  iYUV420UC(const iYUV420UC& other);
  ~iYUV420UC() override;

  /// Plane-wise copy, taking other's size.
  iYUV420UC& operator=(const iYUV420UC& other);
  iYUV420UC& operator=(RealDat value) override;

  /// The planes; they always exist.
  iImageUC& GetY() { return *Y; }
  iImageUC& GetU() { return *U; }
  iImageUC& GetV() { return *V; }
  const iImageUC& GetY() const { return *Y; }
  const iImageUC& GetU() const { return *U; }
  const iImageUC& GetV() const { return *V; }

  /// out becomes this image as reals: Y as is, U and V minus 128.
  void ToReal(iYUV420& out) const;
  /// This image becomes in rounded half away from zero, chroma plus 128, clamped to 0..255.
  void FromReal(const iYUV420& in);
  /// Reads one raw 4:2:0 frame of nv x nh from f into new planes, adopted once all arrived.
  void ReadYuvFrame(FILE* f, long nv, long nh);

  // ---- Fixed-point global warps of another iYUV420UC into this one ----
  /// This image becomes src warped by T (bilinear) inside the borders, the strips copied; S gets
  /// the validity of every luminance pixel. Sources of at most 1024 x 1024.
  void MoveBackGlobalBorder(iImageUC& S, const iYUV420UC* src, const iGlobalTrafo& T, long upper, long lower,
                            long left, long right);
  /// The same with the bicubic interpolation where the 4 x 4 neighbours lie inside.
  void MoveBackGlobalBorderCubic(iImageUC& S, const iYUV420UC* src, const iGlobalTrafo& T, long upper,
                                 long lower, long left, long right);
  /// This image becomes nv x nh, pixel (v, h) the bilinear warp of src at (offV + v, offH + h).
  void MoveBackGlobal(const iYUV420UC* src, const iGlobalTrafoHW& T, long nv, long nh, long offV, long offH);

  // ---- Operations of the image interface, in its order ----
  long Getnv() const override;
  long Getnh() const override;
  void GetYReal(iImageR& Y) const override;
  void GetOddField(iImage* field) const override;
  void GetEvenField(iImage* field) const override;
  void Show(const char* title) override;
  void ToBGR(unsigned char* dib, int studio) const override;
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
               const iUcharField& S2, const iImageR& B) override;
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
  iImageUC* Y;  ///< luminance (owned)
  iImageUC* U;  ///< Cb + 128 (owned)
  iImageUC* V;  ///< Cr + 128 (owned)

private:
  /// Puts y, u and v in place of the planes; the old planes go to the caller's pointers.
  void AdoptPlanes(std::unique_ptr<iImageUC>& y, std::unique_ptr<iImageUC>& u, std::unique_ptr<iImageUC>& v);
  /// Three new planes for an nv x nh image at once; cleared (Y 0, U and V 128) when clear is Yes.
  void NewPlanes(long nv, long nh, iClear clear);
  /// The two border warps.
  void WarpBorderFixed(iImageUC& S, const iYUV420UC& source, const iGlobalTrafo& T, long upper, long lower,
                       long left, long right, bool cubic);
};

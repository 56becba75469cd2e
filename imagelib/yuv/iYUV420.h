#pragma once

#include <memory>

#include "iImage.h"

class iImageR;
class iImgArrR;
class iRGB;
class iYUV422;

/// Colour image in YUV 4:2:0: a luminance plane Y of nv x nh and two colour-difference
/// planes U (Cb) and V (Cr) of nv/2 x nh/2, all of real samples. Y is nominally 0..255, U and
/// V are centred at 0. nv and nh are even, and chroma sample (i, j) belongs to the 2 x 2
/// luminance block of rows 2i, 2i+1 and columns 2j, 2j+1. The three planes always exist and
/// change size together.
class iYUV420 : public iImage {
public:
  /// Three empty planes.
  iYUV420();
  /// Y of nv x nh, U and V of nv/2 x nh/2, zero-filled when init is Yes; nv and nh must be even.
  iYUV420(long nv, long nh, iClear init);
  /// Three plane copies.
  iYUV420(const iYUV420& other);
  ~iYUV420() override;

  /// Plane-wise copy, taking other's size.
  iYUV420& operator=(const iYUV420& other);
  iYUV420& operator=(RealDat value) override;

  /// The planes; they always exist.
  iImageR& GetY() { return *Y; }
  iImageR& GetU() { return *U; }
  iImageR& GetV() { return *V; }
  const iImageR& GetY() const { return *Y; }
  const iImageR& GetU() const { return *U; }
  const iImageR& GetV() const { return *V; }

  /// Y = y, which must have this image's size.
  void SetYReal(const iImageR& y);
  /// Copies of U and V.
  void GetUReal(iImageR& u) const;
  void GetVReal(iImageR& v) const;
  /// Each plane minus the other's.
  void Sub(const iYUV420& other);
  /// Every Y sample within tol of y, every U sample of u and every V sample of v.
  bool isEqual(RealDat y, RealDat u, RealDat v, RealDat tol) const;
  /// SEqual gets 1 where luminance and the block's chroma agree within tol; returns their count.
  long isEqual(const iYUV420& other, iUcharField& SEqual, RealDat tol) const;
  /// Pastes block with its top-left luminance pixel at the even position (v, h), clipped;
  /// true when all three planes fitted whole.
  bool PutBlock(const iYUV420& block, long v, long h);

  /// Field operations: the field of a 4:2:0 frame is again a 4:2:0 image of half the rows.
  void GetOddField(iYUV420& field) const;
  void GetEvenField(iYUV420& field) const;
  void PutOddField(const iYUV420& field);
  void PutEvenField(const iYUV420& field);
  /// out (of this size) gets the rows that lie between the rows of this image.
  void GetInterpolatedOddField(iYUV420& out) const;

  /// Sets every sample that S (of this size) marks invalid to 0; chroma by S reduced with OR.
  void ClearInvalidArea(const iUcharField& S);
  /// Draws the motion vectors in the colour (y, u, v); grid must be at least 4. The core of
  /// PlotFlow, whose colour is given in RGB (the two take the same arguments, hence the name).
  void PlotFlowYuv(const iRealField& DV, const iRealField& DH, RealDat y, RealDat u, RealDat v, RealDat scale,
                   long grid);

  // ---- Colour conversions ----
  /// This image becomes the conversion of three RGB planes of one size (studio: 16..235).
  void FromRGB(const iImageR& R, const iImageR& G, const iImageR& B, bool studio);
  void FromRGB(const iRGB& rgb, bool studio);
  /// Three nv x nh planes converted from this image, not clipped.
  void ToRGB(iImageR& R, iImageR& G, iImageR& B, bool studio) const;
  /// The same where SField (of this size) is set, chroma interpolated from valid samples.
  void ToRGB(iImageR& R, iImageR& G, iImageR& B, const iUcharField& SField, bool studio) const;
  /// 4:2:2 to 4:2:0: chroma reduced over the frame, or over each field by itself.
  void ConvertFrom422Progressive(const iYUV422& src);
  void ConvertFrom422Interlace(const iYUV422& src);

  // ---- Global warps of another iYUV420 into this one ----
  void MoveBackGlobalBorder(iImageUC& S, const iYUV420* src, const iGlobalTrafo& T, long upper, long lower,
                            long left, long right);
  void MoveBackGlobalBorderCubic(iImageUC& S, const iYUV420* src, const iGlobalTrafo& T, long upper,
                                 long lower, long left, long right);
  void MoveBackGlobal(const iYUV420* src, const iGlobalTrafo& T, long nv, long nh, long offV, long offH);

  // ---- Dense warps of another iYUV420 along a motion field into this one ----
  /// This image becomes nv x nh, each luminance pixel taken at its position plus its vector
  /// (DV, DH of nv x nh, or nv/2 x nh/2 shared by each 2 x 2 block); S gets the validity.
  void MoveBackRegion(iImageUC& S, const iYUV420* src, const iRealField& DV, const iRealField& DH, long nv,
                      long nh);
  /// The bicubic form at the field's size (full-size fields only).
  void MoveBackCubic(iImageUC& S, const iYUV420* src, const iRealField& DV, const iRealField& DH);

  // ---- Forward splat, combinations and in-between interpolation ----
  /// This image becomes nv x nh, the source I splatted forward along DV, DH (I's size or half
  /// of it); Frac gets two fraction maps, luminance size and chroma size.
  void TrueMoveRegionNoF(iImgArrR& Frac, const iYUV420& I, const iRealField& DV, const iRealField& DH,
                         long nv, long nh, RealDat FracTolerance, bool normalise);
  /// This image becomes the merge of two splatted predictions I1 (at 0) and I2 (at 1) of the
  /// instant alpha, with their fraction arrays; holes are filled from neighbours. True when the
  /// two disagree too often (then U and V are 0 and the luminance holes stay unfilled).
  bool Combine(const iYUV420& I1, const iImgArrR& Frac1, const iYUV420& I2, const iImgArrR& Frac2,
               RealDat FracTolerance, bool normalised, RealDat alpha, RealDat diffTol1, RealDat diffTol2,
               RealDat maxMeanDiff);
  /// The merge of two predictions with validity masks S1, S2, block by block.
  bool Combine(const iYUV420& I1, const iUcharField& S1, const iYUV420& I2, const iUcharField& S2,
               RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff);
  /// This image becomes the picture at relpos between I1 (0) and I2 (1) along the motion DV, DH
  /// from I1 to I2 (full or half size); true when too many pixels of the two disagreed.
  bool DirectIntPolB(const iYUV420& I1, const iYUV420& I2, const iRealField& DV, const iRealField& DH,
                     RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff);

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
  iImageR* Y;  ///< luminance (owned)
  iImageR* U;  ///< Cb, centred at 0 (owned)
  iImageR* V;  ///< Cr, centred at 0 (owned)

private:
  /// Puts y, u and v in place of the planes; the old planes go to the caller's pointers.
  void AdoptPlanes(std::unique_ptr<iImageR>& y, std::unique_ptr<iImageR>& u, std::unique_ptr<iImageR>& v);
  /// Three new planes for an nv x nh image at once, so a failed allocation leaves the image
  /// as it was.
  void NewPlanes(long nv, long nh, iClear clear);
  /// NewPlanes(nv, nh, iClear::No) unless the planes already have that size.
  void SizePlanes(long nv, long nh);
  /// The two dense warps after their checks.
  void WarpDense(iImageUC& S, const iYUV420& source, const iRealField& DV, const iRealField& DH, long nv,
                 long nh, bool halfSize, bool cubic);
  /// The two border warps after the type test.
  void WarpBorder(iImageUC& S, const iYUV420& src, const iGlobalTrafo& T, long upper, long lower, long left,
                  long right, bool cubic);
};

/// Fills the pixels of yuv where S is 0 from valid 8-neighbours in n passes, chroma with S
/// reduced 2 x 2, and updates S; what stays invalid is set to 0.
void Dilate8(iYUV420& yuv, iUcharField& S, short n);

/// Forward move of the segment S of image along DV, DH (luminance size) into an nv x nh
/// picture: image becomes the moved picture, S its shape, the result its coverage.
iImageR MoveRegion(iYUV420& image, iImageUC& S, const iImageR& DV, const iImageR& DH, const iImageR& Z,
                   long nv, long nh, RealDat threshold);

/// Merges two reconstructions R1, R2 (masks S1, S2) with the blend field B (full, half or
/// quarter size) into image and its mask S.
void CombRecs(iYUV420& image, iImageUC& S, const iYUV420& R1, const iUcharField& S1, const iYUV420& R2,
              const iUcharField& S2, const iImageR& B);

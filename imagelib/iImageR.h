/*
 * Declares the single-plane real-valued image, which joins the generic image interface iImage with
 * the real sample field iRealField through multiple inheritance. The overriding members take
 * iImage pointers, so code holding only the interface reaches them through virtual calls. A second
 * group of members takes iImageR or field references and reuses several interface names, such as
 * GetOddField, SetEqual and Blend. For those names the argument type decides at compile time which
 * form runs: an iImage pointer selects the interface form, and an iImageR reference selects the
 * concrete one.
 */
#pragma once

#include "iImage.h"
#include "iRealField.h"

// These types are only declared here because this header uses them solely as references, so their
// full definitions are needed only where the members are implemented.
class iImageUC;
class iUcharField;
class iVectorR;

/// Single-plane image of RealDat samples: the grey picture of the engine, each plane of
/// the colour and YUV images, motion fields and intermediate pictures.
class iImageR : public iImage, public iRealField {
public:
  iImageR();
  iImageR(long nv, long nh, iClear clear);
  iImageR(long nv, long nh, RealDat value);
  /// A bool is no clear flag (iClear is): refused at compile time.
  template <class T, iIfBool<T> = 0>
  iImageR(long nv, long nh, T) = delete;
  iImageR(const iImageR& other);
  // Marked explicit so that an iUcharField passed where an iImageR is expected is never converted
  // silently into a new real image; the assignment from iUcharField below still allows a plain I =
  // field.
  explicit iImageR(const iUcharField& other);
  // Declared override, so a base has a virtual destructor, and deleting an image through a pointer
  // to that base reaches this destructor.
  ~iImageR() override;

  iImageR& operator=(const iImageR& other);
  iImageR& operator=(const iUcharField& other);
  // Virtual in a base, so filling with one value through a base reference also lands here.
  iImageR& operator=(RealDat value) override;

  // Field operations stay reachable beside the interface operations of the same name.
  using iRealField::Clip;
  using iRealField::isEqual;
  using iRealField::PutBlock;

  // ---- Operations of the image interface, in its order ----
  long Getnv() const override { return nv; }
  long Getnh() const override { return nh; }
  void GetYReal(iImageR& Y) const override;
  // This is the interface form taking an iImage pointer; a caller holding an iImageR gets the
  // reference overload in the field group instead.
  void GetOddField(iImage* field) const override;
  void GetEvenField(iImage* field) const override;
  void Show(const char* title) override;
  void ToBGR(unsigned char* dib, int studio) const override;
  // Declaring isEqual in this class would hide every isEqual of iRealField. The using declaration
  // above keeps those overloads callable alongside this one, the vector form and the value form
  // further down. Clip and PutBlock rely on the same using declarations.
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
  // This is the member form required by the interface; the free Dilate8 functions after the class
  // take the image and the mask separately, and one of them fills two images at once.
  void Dilate8(const iUcharField& S, long n) override;
  void GetVerticalUpsampledEven(iImage* target) const override;
  void Clip() override;
  // Returns the result as a new iImageR by value, and S is taken by non-const reference, so it may
  // be written.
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
  void TrueMoveRegionNoF(iImgArr** pFrac, const iImage* pI, const iRealField& DV, const iRealField& DH, long nv,
                         long nh, RealDat FracTolerance, bool normalise) override;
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
  // Returns bool, and it sits in one overload set with the iRealField PutBlock made visible by the
  // using declaration.
  bool PutBlock(const iImage* pI, long v, long h) override;
  void SetEqual(const iImage* pI) override;
  // A caller passing an iImageR by reference selects the overload in the mask group, which returns
  // a long, instead of this pointer form.
  void SetEqual(const iImage* pImg, const iUcharField& S) override;
  void ModifyBorders(long top, long bottom, long left, long right) override;
  bool DirectIntPolB(const iImage* pI1, const iImage* pI2, const iRealField& DV, const iRealField& DH,
                     RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) override;
  // Pointer form; with two iImageR operands passed by reference, the non-virtual Blend further
  // down is chosen at compile time.
  void Blend(const iImage* pI1, const iImage* pI2, RealDat b) override;
  RealDat GetRMS() const override;
  void GetDefaultHistBins(long& nH, long& nS, long& nV) const override;
  void SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const override;
  void PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b, RealDat scale,
                long grid) override;

  // ---- Other members: sizes, masks, display ----
  void ChangeBorder(long rows, long cols);
  long ClearInvalidArea(const iUcharField& S);
  // These mask-limited SetEqual forms return long, unlike the void interface forms, and are
  // reached only through an iImageR, not through an iImage pointer.
  long SetEqual(RealDat value, const iUcharField& S);
  long SetEqual(const iImageR& I, const iUcharField& S);
  // Not virtual; it joins the isEqual overloads, so a RealDat first argument selects it.
  bool isEqual(RealDat value, RealDat tol) const;
  void Blend(const iImageR& I1, const iImageR& I2, RealDat b);
  void Abs();
  void ScaleWithClip2uchar(unsigned char& flags, RealDat rmin, RealDat rmax);
  // Chosen over the interface Show by its extra range arguments; it is not virtual, so it is
  // reached only through an iImageR.
  void Show(const char* title, RealDat rmin, RealDat rmax);
  // Draws with one value instead of the r, g, b triple of the interface form, which matches a
  // single plane.
  void PlotFlow(const iRealField& DV, const iRealField& DH, RealDat value, RealDat scale, long grid);
  void DrawLine(long va, long ha, long vb, long hb, RealDat value);

  // ---- Filters and pyramids ----
  void Filt(const iRealField& Mask);
  void Filt(const iVectorR& OneDMask);
  void FiltFast(const iVectorR& OneDMask);
  void Filt(const iUcharField& SField, const iRealField& Mask);
  void FiltLocal(const iUcharField& MapV, const iUcharField& MapH, bool mirror, long bound);
  void EstBlurRange(iImageUC& MapV, iImageUC& MapH, long MaxBlurRange) const;
  void GetStructureMask(iImageUC& S) const;
  void ReduceTo(const iImageR& IBig, const iRealField& Mask);
  void ReduceTo(const iImageR& IBig, const iUcharField& SBig, const iUcharField& SSmall, const iRealField& Mask);
  void ReduceVerticalSymTo(const iImageR& IBig, const iVectorR& OneDMask);
  void ReduceHorizontalTo(const iImageR& IBig, const iVectorR& OneDMask);
  void ReduceHorizontal(const iVectorR& OneDMask);
  void ReduceHaar(const iImageR& I);

  // ---- Fields and expansion ----
  void GetOddField(iImageR& OddField) const;
  void GetEvenField(iImageR& EvenField) const;
  void PutOddField(const iImageR& OddField);
  void PutEvenField(const iImageR& EvenField);
  void GetInterpolatedOddField(iImageR& OddSpatInter) const;
  void ExpandTo(const iImageR& IField, const iImageUC& SField, const iUcharField& SBig, const iRealField& Mask);
  void ExpandVerticalTo(const iImageR& ISmall, const iVectorR& filter);
  void ExpandHaarTo(const iImageR& ISmall, long nvBig, long nhBig);
  void ExpandMotionHaarTo(const iImageR& ISmall, long nvBig, long nhBig);
  void ExpandIntermedGrid(const iImageR& ISmall);
};

/// Fills invalid pixels of I (S == 0) from valid 8-neighbours, marking them valid in S.
void Dilate8(iImageR& I, iUcharField& S, short n);
/// The same for two images at once; border pixels are filled only when borders is set.
void Dilate8(iImageR& I1, iImageR& I2, iUcharField& S, short n, bool borders);
/// Blur range of an image of one row or one column.
void EstBlurRange(iImageUC& MapV, iImageUC& MapH, const iImageR& I, long MaxBlurRange);

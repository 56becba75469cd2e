#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "iImage.h"
#include "iImageR.h"
#include "iTypes.h"

class iRGB;
class iImageUC;
class iUcharField;
class iVectorR;

/// One packed colour pixel: four unsigned 16-bit words in memory order B, G, R, X.
/// X is a spare word carried along with the pixel and interpreted by nothing.
struct XRGBPixel {
  uint16_t B;
  uint16_t G;
  uint16_t R;
  uint16_t X;
};
static_assert(sizeof(XRGBPixel) == 8, "a pixel must move as one 8-byte unit");

/// Packed colour image: the frame format the filter hands to the engine. Rows are
/// contiguous and the block starts on a 32-byte boundary, so the whole image is copied or
/// cleared as one run and SIMD kernels can load whole pixels.
class iXRGB : public iImage {
 public:
  /// 0 x 0.
  iXRGB();
  /// nv x nh; every word 0 when clear is iClear::Yes, else undefined. 0 rows or columns allowed.
  iXRGB(long nv, long nh, iClear clear);
  /// Copy of every word (X included).
  iXRGB(const iXRGB& other);
  /// Copy core (SetEqual).
  iXRGB& operator=(const iXRGB& other);
  ~iXRGB() override;

  /// Row table: Rows()[v][h] is pixel (v, h); all rows lie in one contiguous run.
  XRGBPixel* const* Rows() { return rows; }
  const XRGBPixel* const* Rows() const { return rows; }
  /// First pixel of the contiguous run (nv * nh pixels); only valid with nv, nh > 0.
  XRGBPixel* Data() { return rows[0]; }
  const XRGBPixel* Data() const { return rows[0]; }

  /// Takes rgb's size and its planes rounded to 0..65535 (half up); X is not written.
  void FromRGB(const iRGB& rgb);
  /// Luminance (R 0.299 + G 0.587) + B 0.114, optionally mapped to studio range.
  void GetYReal(iImageR& Y, bool studio) const;
  /// Y receives what GetYReal(Y) gives for the frame UnpackBGR(bgr, nv, nh) would make, to the
  /// bit, without making it: each row is widened alone into a small buffer.
  static void GetYRealOfBGR(const unsigned char* bgr, long nv, long nh, iImageR& Y);
  /// hist receives what SubHistHSV gives for the frame UnpackBGR(bgr, nv, nh) would make,
  /// read straight from the bytes (same checks and messages).
  static void SubHistHSVOfBGR(const unsigned char* bgr, long nv, long nh, iIntCube& hist, long nH, long nS,
                              long nV, long step);
  /// isEqual(value, tol) of the frame UnpackBGR(bgr, nv, nh) would make, read from the bytes.
  static bool isEqualOfBGR(const unsigned char* bgr, long nv, long nh, const iVectorR& value, RealDat tol);
  /// isConstant(value, tol) of the frame UnpackBGR(bgr, nv, nh) would make, read from the bytes.
  static bool isConstantOfBGR(const unsigned char* bgr, long nv, long nh, iVectorR& value, RealDat tol);
  /// The bin counts GetDefaultHistBins gives for every iXRGB.
  static void DefaultHistBins(long& nH, long& nS, long& nV);
  /// Copies an nv x nh block of whole pixels from src (fromV, fromH) to (toV, toH), cut to fit;
  /// true when nothing was cut.
  bool CopyBlock(const iXRGB& src, long fromV, long fromH, long nv, long nh, long toV, long toH);
  /// Same-position block copy from src.
  bool CopyBlock(const iXRGB& src, long v, long h, long nv, long nh);
  /// Pastes block with its top-left pixel at (v, h) (may be partly outside); true when it fitted.
  bool PutBlock(const iXRGB& block, long v, long h);
  /// Copy of other, taking its size.
  void SetEqual(const iXRGB& other);
  /// Exchanges size and pixel storage with other: a hand-over without copying a pixel.
  void SwapPixels(iXRGB& other) noexcept;
  /// Writes B, G, R of every pixel as one byte each (nv * nh * 3 bytes, row by row) and
  /// answers true when that loses nothing: every B, G, R at most 255 and every X 0. On false
  /// the bytes are unspecified and the image should be kept as it is.
  bool PackBGR(unsigned char* out) const;
  /// Takes the size nv x nh and the pixels from the bytes PackBGR wrote; X becomes 0.
  void UnpackBGR(const unsigned char* in, long nv, long nh);
  /// Writes the block of blockRows x blockCols pixels from (v, h) as B, G, R bytes, its row r at
  /// top + r * rowStride (negative for bottom-up rows), every word above 255 as 255: the bytes
  /// of the block after Clip. With valid (of the image's size) the pixels whose entry is 0
  /// give 0 bytes: the bytes after ClearInvalidAndClip. The image itself is not changed.
  void PackBGRClipped(unsigned char* top, ptrdiff_t rowStride, long v, long h, long blockRows, long blockCols,
                      const iUcharField* valid) const;
  /// Sets every word of the pixels whose S entry is not 0 to 0 (S of the image's size): the
  /// masked copy of a black image, without the black image.
  void ClearWhere(const iUcharField& S);
  /// Sets every word of the pixels whose valid entry is 0 to 0 and clips the others as Clip
  /// does (valid of the image's size): ClearWhere on the inverted mask and Clip in one pass.
  void ClearInvalidAndClip(const iUcharField& valid);

  // ---- Operations of the image interface, in its order ----
  iXRGB& operator=(RealDat value) override;
  long Getnv() const override { return nv; }
  long Getnh() const override { return nh; }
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
  /// Owns the pixel block; frees it on destruction.
  struct BlockFree {
    void operator()(unsigned char* p) const;
  };
  using Block = std::unique_ptr<unsigned char[], BlockFree>;

  /// New storage of nv x nh (zeroed for iClear::Yes); replaces the old one only when complete.
  void Reallocate(long nv, long nh, iClear clear);
  /// The bytes of the whole pixel run (nv * nh * 8).
  size_t RunBytes() const;

  long nv = 0;
  long nh = 0;
  /// Row table: entry i is the first pixel of row i (never followed when nh is 0).
  XRGBPixel** rows = nullptr;

 private:
  /// Fixed-point road of MoveBackGlobalBorder (cubic false) and MoveBackGlobalBorderCubic
  /// (cubic true).
  void WarpFixedPoint(const char* where, iImageUC& S, const iXRGB& src, const iGlobalTrafo& T, long upper,
                      long lower, long left, long right, bool cubic);
  /// Floating-point road of MoveBackGlobalBorderCubic: the words of the iRGB warp of this
  /// frame's planes rounded back to words, computed from and into the pixels directly.
  void WarpFloatRoad(iImageUC& S, const iXRGB& src, const iGlobalTrafo& T, long upper, long lower, long left,
                     long right);

  std::unique_ptr<XRGBPixel*[]> m_rowTable;
  Block m_block;
};

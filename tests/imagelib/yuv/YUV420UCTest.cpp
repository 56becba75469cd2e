// The byte YUV 4:2:0 image: construction, value checks, conversions to and from the real
// image, borders, and the operations that bytes do not provide.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "YuvTestSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iImgArrR.h"
#include "iIntCube.h"
#include "iVectorR.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

namespace {

using testsupport::ByteField;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::kNoThrow;
using testsupport::ThrownText;
using yuvtest::PlainYUV;
using yuvtest::RandomUC;
using yuvtest::SameBytes;

std::vector<int> Filled(size_t n, int value) {
  return std::vector<int>(n, value);
}

// A cleared byte image is black: luminance bytes are 0 and chroma bytes sit at the neutral 128.
// The test checks this for construction, for ResizeAndClear after the planes were filled, and for
// copies.
TEST(YUV420UCImage, ClearedImagesAreBlack) {
  iYUV420UC img(4, 4, iClear::Yes);
  // A 4 x 4 image has 2 x 2 chroma planes, so U and V hold 4 bytes each against 16 luminance
  // bytes.
  EXPECT_EQ(img.GetU().Getnv(), 2);
  EXPECT_EQ(ByteValues(img.GetY()), Filled(16, 0));
  EXPECT_EQ(ByteValues(img.GetU()), Filled(4, 128));
  EXPECT_EQ(ByteValues(img.GetV()), Filled(4, 128));
  // Filling every plane with 9 first shows that the following ResizeAndClear overwrites the old
  // content even when the size stays the same.
  img = RealDat(9);
  img.ResizeAndClear(4, 4);
  EXPECT_TRUE(SameBytes(img, iYUV420UC(4, 4, iClear::Yes)));
  // A 2 x 6 image has a 1 x 3 chroma plane, hence three neutral bytes in V.
  img.ResizeAndClear(2, 6);
  EXPECT_EQ(ByteValues(img.GetV()), Filled(3, 128));
  const iYUV420UC copy(img);
  EXPECT_TRUE(SameBytes(copy, img));

  // Each refused size is matched against the exact thrown text, so the function names in these Err
  // calls must stay spelled exactly as the class throws them.
  EXPECT_EQ(ThrownText([] { iYUV420UC(3, 4, iClear::Yes); }),
            Err("iYUV420UC::Constructor", "nv,nh must be even"));
  EXPECT_EQ(ThrownText([] { iYUV420UC(-2, 4, iClear::Yes); }),
            Err("iYUV420UC::constructor", "number of rows must be >= 0"));
  EXPECT_EQ(ThrownText([] { iYUV420UC(2, -4, iClear::Yes); }),
            Err("iYUV420UC::constructor", "number of columns must be >= 0"));
  EXPECT_EQ(ThrownText([&] { img.ResizeAndClear(0, 4); }),
            Err("iYUV420UC::ResizeAndClear", " new size must be larger than 0"));
  EXPECT_EQ(ThrownText([&] { img.Resize(4, 3); }),
            Err("iYUV420UC::Resize", "new size must be even in every direction\nInput size was nv=4, nh=3"));
  // Resizing to the size the image already has leaves the cleared chroma at 128, even after the
  // refused odd Resize above.
  img.Resize(2, 6);
  EXPECT_EQ(ByteValues(img.GetV()), Filled(3, 128));
}

TEST(YUV420UCImage, ValuesAreCheckedBeforeAnyConversion) {
  iYUV420UC img(2, 2, iClear::Yes);
  // 255.9 is inside the accepted range [0,256) and is stored as 255 in every plane, chroma
  // included, rather than wrapping.
  img = RealDat(255.9);
  EXPECT_EQ(ByteValues(img.GetY()), Filled(4, 255));
  EXPECT_EQ(ByteValues(img.GetU()), Filled(1, 255));
  const struct {
    RealDat value;
    const char* text;
  } refused[] = {{256, "256"},
                 {-0.5f, "-0.5"},
                 {std::numeric_limits<RealDat>::quiet_NaN(), "nan"},
                 {std::numeric_limits<RealDat>::infinity(), "inf"}};
  // Each refused value (256, a negative, NaN, infinity) throws with its printed form in the
  // message. The luminance check afterwards still finds 255, so the range test runs before any
  // sample is written.
  for (const auto& r : refused)
    EXPECT_EQ(
        ThrownText([&] { img = r.value; }),
        Err("iYUV420UC::operator=(RealDat)", std::string("value (") + r.text + ") outside range [0,256)"));
  EXPECT_EQ(ByteValues(img.GetY()), Filled(4, 255));
}

TEST(YUV420UCImage, ConversionsToAndFromReal) {
  // Traced through FromReal: Y samples -3.6, 254.5, 300, -3.6 round half away from zero and clamp
  // to 0, 255, 255, 0. U 0.4 plus 128 gives 128.4, stored as 128. V -128 plus 128 gives 0.
  iYUV420 real = PlainYUV(2, 2, -3.6f, 130, -128);
  real.GetY().Data()[1] = 254.5f;
  real.GetY().Data()[2] = 300;
  real.GetU().Data()[0] = 0.4f;
  iYUV420UC bytes;
  bytes.FromReal(real);
  // Rounded half away from zero and clamped; chroma with the offset 128.
  EXPECT_EQ(ByteValues(bytes.GetY()), std::vector<int>({0, 255, 255, 0}));
  EXPECT_EQ(bytes.GetU().Data()[0], 128);
  EXPECT_EQ(bytes.GetV().Data()[0], 0);
  iYUV420 back;
  // ToReal removes the chroma offset again: U byte 128 becomes 0.0 and V byte 0 becomes -128.0.
  bytes.ToReal(back);
  EXPECT_EQ(back.GetU().Data()[0], 0.0f);
  EXPECT_EQ(back.GetV().Data()[0], -128.0f);
  // U 130 plus the offset 128 is 258, which clamps to 255.
  real.GetU() = RealDat(130);
  bytes.FromReal(real);
  EXPECT_EQ(bytes.GetU().Data()[0], 255);
  iImageR y;
  // GetYReal copies only the luminance plane into a real image, with no offset, so byte 255 reads
  // as 255.0.
  bytes.GetYReal(y);
  EXPECT_EQ(y.Data()[1], 255.0f);
  // By this point bytes holds U 255 while back still holds U 0.0. The two RMS values are still
  // expected to agree.
  EXPECT_FLOAT_EQ(bytes.GetRMS(), back.GetRMS());
}

TEST(YUV420UCImage, ComparisonsOfStoredBytes) {
  iYUV420UC img(2, 4, iClear::Yes);
  // Only luminance is set to 40. Chroma keeps the cleared 128, so isConstant reports one value per
  // plane: element 0 is 40 and element 1 is 128.
  img.GetY() = static_cast<unsigned char>(40);
  iVectorR value;
  EXPECT_TRUE(img.isConstant(value, 0.5f));
  EXPECT_EQ(value.GetElement(0), 40.0f);
  EXPECT_EQ(value.GetElement(1), 128.0f);
  // One V byte 129 differs from 128 by exactly 1. Tolerance 1.0 rejects it and 1.5 accepts it, so
  // a difference equal to the tolerance counts as unequal.
  img.GetV().Data()[1] = 129;
  EXPECT_FALSE(img.isEqual(value, 1.0f));
  EXPECT_TRUE(img.isEqual(value, 1.5f));
  // The comparison vector must hold exactly three values, one per plane; length 4 is refused
  // before any sample is read.
  EXPECT_EQ(ThrownText([&] { img.isEqual(iVectorR(4, iClear::Yes), 1); }),
            Err("iYUV420UC::isEqual", "Input vector must have length 3, but has length 4"));
  // With the length fixed at 3, the next two calls get past the length check and reach the
  // empty-image refusals. The isConstant refusal is raised as iRealField::isEqual.
  value.Resize(3);
  EXPECT_EQ(ThrownText([&] { iYUV420UC().isEqual(value, 1); }),
            Err("iYUV420UC::isEqual", "nv, nh (0, 0) must be > 0"));
  EXPECT_EQ(ThrownText([&] { iYUV420UC().isConstant(value, 1); }),
            Err("iRealField::isEqual", "nv nh must be > 0"));
}

TEST(YUV420UCImage, AddedBordersAreBlack) {
  iYUV420UC img = RandomUC(4, 4, 3);
  const iYUV420UC before(img);
  // Two luminance samples on every side grow 4 x 4 to 8 x 8 and the chroma planes from 2 x 2 to 4
  // x 4. Old luminance (0,0) moves to (2,2) and old chroma (0,0) moves to (1,1).
  img.ModifyBorders(2, 2, 2, 2);
  ASSERT_EQ(img.Getnv(), 8);
  ASSERT_EQ(img.GetU().Getnv(), 4);
  EXPECT_EQ(img.GetY().Rows()[0][0], 0);
  EXPECT_EQ(img.GetY().Rows()[2][2], before.GetY().Rows()[0][0]);
  EXPECT_EQ(img.GetY().Rows()[5][7], 0);
  // The positions sampled lie in the one-sample chroma ring added around each plane, and every one
  // of them must hold the neutral 128.
  const std::vector<int> border = {img.GetU().Rows()[0][0], img.GetU().Rows()[0][3], img.GetU().Rows()[1][0],
                                   img.GetV().Rows()[3][3], img.GetV().Rows()[2][3], img.GetV().Rows()[3][1]};
  EXPECT_EQ(border, Filled(6, 128));
  EXPECT_EQ(img.GetU().Rows()[1][1], before.GetU().Rows()[0][0]);
  EXPECT_EQ(img.GetV().Rows()[2][2], before.GetV().Rows()[1][1]);
  // Negative amounts strip the border again and must give back exactly the original bytes.
  img.ModifyBorders(-2, -2, -2, -2);
  EXPECT_TRUE(SameBytes(img, before));
  // Border amounts must be even so each added or removed chroma sample covers whole 2 x 2
  // luminance blocks; 3 is refused.
  EXPECT_EQ(ThrownText([&] { img.ModifyBorders(0, 0, 3, 0); }),
            Err("iYUV420UC::ModifyBorders", " must be done in even steps , i.e 0, 2,4,.."));
}

TEST(YUV420UCImage, CopiesDilationPlotsAndHistograms) {
  const iYUV420UC src = RandomUC(4, 4, 5);
  iYUV420UC img(4, 4, iClear::Yes);
  // The mask has only pixel (3,3) set, so only that luminance sample is copied. Chroma sample
  // (1,1), whose block holds that pixel, is copied as well, while chroma (0,0) stays 128.
  img.SetEqual(&src, ByteField(4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(img.GetY().Rows()[3][3], src.GetY().Rows()[3][3]);
  EXPECT_EQ(img.GetY().Rows()[3][2], 0);
  EXPECT_EQ(img.GetU().Rows()[1][1], src.GetU().Rows()[1][1]);
  EXPECT_EQ(img.GetU().Rows()[0][0], 128);
  // A mask of another size is refused by the luminance plane's own SetEqual, hence the iImageUC
  // message.
  EXPECT_EQ(ThrownText([&] { img.SetEqual(&src, iUcharField(2, 2, iClear::Yes)); }),
            Err("iImageUC::SetEqual", "Dimensions of fields differ"));
  img.SetEqual(&src);
  EXPECT_TRUE(SameBytes(img, src));

  // Dilation goes through the real image.
  iYUV420UC holes(4, 4, iClear::No);
  holes.GetY() = static_cast<unsigned char>(60);
  holes.GetU() = static_cast<unsigned char>(100);
  holes.GetV() = static_cast<unsigned char>(150);
  // S is 0 only at (0,3), marking that pixel as a hole. Dilate8 replaces its value 7 with the
  // surrounding 60, and the chroma next to it keeps 150.
  holes.GetY().Rows()[0][3] = 7;
  const iUcharField S = ByteField(4, 4, {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  holes.Dilate8(S, 1);
  EXPECT_EQ(holes.GetY().Rows()[0][3], 60);
  EXPECT_EQ(holes.GetV().Rows()[0][1], 150);
  // A 4 x 2 mask does not match the 4 x 4 image and is refused.
  EXPECT_EQ(ThrownText([&] { holes.Dilate8(iUcharField(4, 2, iClear::Yes), 1); }),
            Err("iYUV420UC::Dilate8", "Size of Yuv and S differ"));

  // The flow field has vertical component 0 and horizontal component 2. Plotting it in colour
  // (255, 255, 255) must give luminance 235 at (2,2) and leave chroma (1,1) at 128.
  iImageR DV(4, 4, iClear::Yes);
  iImageR DH(4, 4, RealDat(2));
  iYUV420UC plot(4, 4, iClear::Yes);
  plot.PlotFlow(DV, DH, 255, 255, 255, 1, 4);
  EXPECT_EQ(plot.GetY().Rows()[2][2], 235);
  EXPECT_EQ(plot.GetU().Rows()[1][1], 128);
  // A colour component of 300 is outside [0,255] and is refused with the iYUV420::PlotFlow text.
  EXPECT_EQ(ThrownText([&] { plot.PlotFlow(DV, DH, 300, 0, 0, 1, 4); }),
            Err("iYUV420::PlotFlow", "r (300) must be in [0;255]"));

  // The histogram of the bytes equals that of the same picture as reals.
  iYUV420 real;
  // The byte source is converted to reals, and both forms are histogrammed with 7 x 7 x 7 bins and
  // step 1. Their bin counts must match exactly.
  src.ToReal(real);
  iIntCube a, b;
  src.SubHistHSV(a, 7, 7, 7, 1);
  real.SubHistHSV(b, 7, 7, 7, 1);
  EXPECT_EQ(std::vector<int32_t>(a.Data(), a.Data() + a.Size()),
            std::vector<int32_t>(b.Data(), b.Data() + b.Size()));
  // Step 5 exceeds the 4 x 4 image and step 0 is not positive; each is refused with its own
  // message.
  EXPECT_EQ(ThrownText([&] { src.SubHistHSV(a, 7, 7, 7, 5); }),
            Err("iYUV420UC::SubHist", "Step length (5)  than image size (4 x 4)"));
  EXPECT_EQ(ThrownText([&] { src.SubHistHSV(a, 7, 7, 7, 0); }),
            Err("iYUV420UC::SubHistHSV", "Step length (0) must be > 0"));
}

TEST(YUV420UCInterface, FactoriesTypeTestsAndOperationsNotProvided) {
  iYUV420UC img(2, 2, iClear::Yes);
  const iYUV420 real(2, 2, iClear::Yes);
  iImageUC S;
  const iRealField field(2, 2, iClear::Yes);
  // A null iImgArr pointer, used to show that the Combine overload taking fraction arrays refuses
  // anything that is not an iImgArrR.
  iImgArr* frac = nullptr;
  iImgArrR fracR;
  const iImageR B(2, 2, iClear::Yes);
  const iGlobalTrafo T(0);
  EXPECT_TRUE(img.isSameType(&img));
  EXPECT_FALSE(img.isSameType(&real));
  // Clone returns an owned iImage pointer. A non-null iImageAs result shows that the clone is an
  // iYUV420UC.
  std::unique_ptr<iImage> clone(img.Clone());
  EXPECT_TRUE(iImageAs<iYUV420UC>(clone.get()));
  std::unique_ptr<iImage> fresh(img.NewInstance());
  EXPECT_EQ(fresh->Getnv(), 0);
  // GetImage returns a new image of the requested 2 x 4 size, cleared, so its first chroma byte is
  // the neutral 128.
  std::unique_ptr<iImage> sized(img.GetImage(2, 4, iClear::Yes));
  EXPECT_EQ(iImageAs<iYUV420UC>(sized.get())->GetU().Data()[0], 128);
  // Clip runs before the snapshot taken below, so the loop compares against the clipped image.
  img.Clip();
  struct Case {
    std::string expected;
    std::function<void()> call;
  };
  const std::string notYet = "not implemented yet";
  // Each case pairs an expected thrown text with a call. For most operations a wrong-typed
  // argument is tried first and refused with its own message, and then a correctly typed call
  // reaches the not-implemented refusal.
  const Case cases[] = {
      {Err("iYUV420UC::GetImage", "nv (-2) and nh (2) must be >= 0"),
       [&] { delete img.GetImage(-2, 2, iClear::Yes); }},
      {Err("iYUV420UC::GetImage", "nv (1) and nh (2) must be even"),
       [&] { delete img.GetImage(1, 2, iClear::Yes); }},
      {Err("iYUV420UC::GetOddField", notYet), [&] { img.GetOddField(&img); }},
      {Err("iYUV420UC::GetEvenField", notYet), [&] { img.GetEvenField(&img); }},
      {Err("iYUV420UC::isEqual", notYet),
       [&] {
         iUcharField e(2, 2, iClear::Yes);
         img.isEqual(&img, e, 1);
       }},
      {Err("iYUV420UC::GetVerticalUpsampledEven", notYet), [&] { img.GetVerticalUpsampledEven(&img); }},
      {Err("iYUV420UC::MoveRegion", notYet), [&] { img.MoveRegion(S, B, B, B, 2, 2, 1); }},
      {Err("iYUV420UC::MoveBackRegion", "pI must point to iYUV420UC object"),
       [&] { img.MoveBackRegion(S, &real, field, field, 2, 2); }},
      {Err("iYUV420UC::MoveBackRegion", "output size needs to be input size"),
       [&] { img.MoveBackRegion(S, &img, field, field, 2, 4); }},
      {Err("iYUV420UC::MoveBackRegion", notYet), [&] { img.MoveBackRegion(S, &img, field, field, 2, 2); }},
      {Err("iYUV420UC::MoveBackCubic", "pI must point to an iYUV420UC object"),
       [&] { img.MoveBackCubic(S, &real, field, field); }},
      {Err("iYUV420UC::MoveBackRegion", notYet), [&] { img.MoveBackCubic(S, &img, field, field); }},
      {Err("iYUV420UC::MoveBackGlobalBorder", "pImage must point to an iYUV420UC object"),
       [&] { img.MoveBackGlobalBorder(S, &real, T, 0, 0, 0, 0); }},
      {Err("iYUV420UC::MoveBackGlobalBorderCubic", "pImage must point to an iYUV420UC object"),
       [&] { img.MoveBackGlobalBorderCubic(S, &real, T, 0, 0, 0, 0); }},
      {Err("iYUV420UC::MoveBackGlobal", "pImage must point to an iYUV420UC object"),
       [&] { img.MoveBackGlobal(&real, T, 2, 2, 0, 0); }},
      {Err("iYUV420UC::TrueMoveRegionNoF", "pI must point to iYUV420UC object"),
       [&] { img.TrueMoveRegionNoF(&frac, &real, field, field, 2, 2, 1, true); }},
      {Err("iYUV420UC::TrueMoveRegionNoF", notYet),
       [&] { img.TrueMoveRegionNoF(&frac, &img, field, field, 2, 2, 1, true); }},
      {Err("iYUV420UC::Combine", "pI1 and pI2 must point to iYUV420UC objects"),
       [&] { img.Combine(&img, S, &real, S, 0, 1, 1, 1); }},
      {Err("iYUV420UC::Combine", notYet), [&] { img.Combine(&img, S, &img, S, 0, 1, 1, 1); }},
      {Err("iYUV420UC::Combine", "pI1 and pI2 must point to iYUV420UC objects"),
       [&] { img.Combine(&real, &fracR, &img, &fracR, 1, true, 0, 1, 1, 1); }},
      {Err("iYUV420UC::Combine", "pFrac1 and pFrac2 must point to iImgArrR objects"),
       [&] { img.Combine(&img, frac, &img, &fracR, 1, true, 0, 1, 1, 1); }},
      {Err("iYUV420UCUC::Combine", notYet),
       [&] { img.Combine(&img, &fracR, &img, &fracR, 1, true, 0, 1, 1, 1); }},
      {Err("iYUV420UC::Combine", "pI1 and pI2 must point to YUV420UC objects"),
       [&] { img.Combine(S, &img, S, nullptr, S, B); }},
      {Err("iYUV420UC::Combine", notYet), [&] { img.Combine(S, &img, S, &img, S, B); }},
      {Err("iYUV420UC::Sub", "pI must point to an iYUV420UC object"), [&] { img.Sub(&real); }},
      {Err("iYUV420UC::Sub", notYet), [&] { img.Sub(&img); }},
      {Err("iYUV420UC::ConvertToYAbs", notYet), [&] { img.ConvertToYAbs(1); }},
      {Err("iYUV420UC::PutBlock", "pI must point to an iYUV420UC object"),
       [&] { img.PutBlock(&real, 0, 0); }},
      {Err("iYUV420UC::PutBlock", notYet), [&] { img.PutBlock(&img, 0, 0); }},
      {Err("iYUV420UC::SetEqual", "pI must point to an iYUV420UC object"), [&] { img.SetEqual(&real); }},
      {Err("iYUV420UC::SetEqual", "pImg must point to an iYUV420UC object"), [&] { img.SetEqual(&real, S); }},
      {Err("iYUV420UC::DirectIntPolB", "pI1 and pI2 must point to iYUV420UC objects"),
       [&] { img.DirectIntPolB(&img, &real, field, field, 0, 1, 1, 1); }},
      {Err("iYUV420UCUC::DirectIntPolB", notYet),
       [&] { img.DirectIntPolB(&img, &img, field, field, 0, 1, 1, 1); }},
      {Err("iYUV420UC::Blend", "pI1 and pI2 must point to iYUV420UC objects"),
       [&] { img.Blend(&real, &img, 0); }},
      {Err("iYUV420UCUC::Blend", notYet), [&] { img.Blend(&img, &img, 0); }},
      {Err("iShowImage::iShowImage", "Not implemented"), [&] { img.Show("title"); }},
  };
  // The snapshot is taken after all setup, so each refused call is shown to leave img's bytes
  // unchanged.
  const iYUV420UC before(img);
  for (const Case& c : cases) {
    // SCOPED_TRACE labels any failure with the expected text of the case that caused it.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ThrownText(c.call), c.expected);
    EXPECT_TRUE(SameBytes(img, before));
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "FrameOutput.h"
#include "TestSupport.h"
#include "iException.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iUcharField.h"
#include "iXRGB.h"

namespace {

using testsupport::ThrownText;

// Every sample distinct, so that a block from the wrong place shows.
void Fill(iImageR& p, long nv, long nh, float base) {
  p.Resize(nv, nh);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) p.Rows()[v][h] = base + static_cast<float>(v * 1000 + h);
}

std::unique_ptr<iImage> Make(int kind, long nv, long nh, float base) {
  if (kind == 0) {
    auto r = std::make_unique<iImageR>();
    Fill(*r, nv, nh, base);
    return r;
  }
  iImageR R, G, B;
  Fill(R, nv, nh, base);
  Fill(G, nv, nh, base + 7);
  Fill(B, nv, nh, base + 13);
  iRGB rgb;
  rgb.SetRGB(R, G, B);
  if (kind == 1) return std::make_unique<iRGB>(rgb);
  auto x = std::make_unique<iXRGB>(nv, nh, iClear::Yes);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      x->Rows()[v][h] =
          XRGBPixel{static_cast<uint16_t>((v * 31 + h) & 0xFFFF), static_cast<uint16_t>(v + 3 * h),
                    static_cast<uint16_t>(base + h), static_cast<uint16_t>(v)};
  return x;
}

bool SameImage(const iImage& a, const iImage& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) return false;
  iUcharField eq(a.Getnv(), a.Getnh(), iClear::No);
  // Samples are whole numbers: agreeing within 0.01 is equality.
  return a.isEqual(&b, eq, 0.01f) == a.Getnv() * a.Getnh();
}

struct BlockCase {
  long srcV, srcH;    // source size
  long fromV, fromH;  // block origin in the source
  long rows, cols;    // block size
  long dstV, dstH;    // target size
  long toV, toH;      // block origin in the target
};

const BlockCase kBlocks[] = {
    {1, 1, 0, 0, 1, 1, 1, 1, 0, 0},         // a single pixel
    {5, 7, 0, 0, 5, 7, 5, 7, 0, 0},         // whole image
    {9, 13, 2, 3, 4, 5, 4, 5, 0, 0},        // a crop
    {9, 13, 4, 8, 5, 5, 7, 26, 1, 20},      // reaching the source's corner, into the right half
    {31, 17, 0, 16, 31, 1, 31, 34, 0, 33},  // last column into the last column
};

TEST(FrameOutputBlock, DirectCopyEqualsTheGenericOne) {
  const char* kinds[] = {"iImageR", "iRGB", "iXRGB"};
  for (int kind = 0; kind < 3; ++kind) {
    for (const BlockCase& b : kBlocks) {
      SCOPED_TRACE(testing::Message() << kinds[kind] << ", block " << b.rows << "x" << b.cols << " from ("
                                      << b.fromV << "," << b.fromH << ") of " << b.srcV << "x" << b.srcH);
      const auto src = Make(kind, b.srcV, b.srcH, 10.0f);
      const auto direct = Make(kind, b.dstV, b.dstH, 500.0f);
      const auto generic = Make(kind, b.dstV, b.dstH, 500.0f);
      CopyImageBlock(*src, b.fromV, b.fromH, b.rows, b.cols, *direct, b.toV, b.toH);
      CopyImageBlockGeneric(*src, b.fromV, b.fromH, b.rows, b.cols, *generic, b.toV, b.toH);
      EXPECT_TRUE(SameImage(*direct, *generic));
      // The block moved, the rest stayed.
      const auto block = Make(kind, b.rows, b.cols, 0.0f);
      CopyImageBlockGeneric(*src, b.fromV, b.fromH, b.rows, b.cols, *block, 0, 0);
      const auto before = Make(kind, b.dstV, b.dstH, 500.0f);
      EXPECT_FALSE(SameImage(*before, *direct));
      before->PutBlock(block.get(), b.toV, b.toH);
      EXPECT_TRUE(SameImage(*before, *direct));
    }
  }
}

TEST(FrameOutputBlock, BlocksThatDoNotFitAndMixedClassesFail) {
  const auto src = Make(2, 6, 8, 0.0f);
  const auto dst = Make(2, 4, 4, 0.0f);
  const auto other = Make(1, 4, 4, 0.0f);
  const std::string misfit =
      "iException: ErrExit\nCopyImageBlock   block 2x5 from (0,0) of 6x8 to (0,0) of 4x4 does not fit";
  EXPECT_EQ(misfit, ThrownText([&] { CopyImageBlock(*src, 0, 0, 2, 5, *dst, 0, 0); }));
  EXPECT_EQ(misfit, ThrownText([&] { CopyImageBlockGeneric(*src, 0, 0, 2, 5, *dst, 0, 0); }));
  EXPECT_EQ("iException: ErrExit\nCopyImageBlock   block 1x1 from (6,0) of 6x8 to (0,0) of 4x4 does not fit",
            ThrownText([&] { CopyImageBlock(*src, 6, 0, 1, 1, *dst, 0, 0); }));
  EXPECT_EQ("iException: ErrExit\nCopyImageBlock   block 0x3 from (0,0) of 6x8 to (0,0) of 4x4 does not fit",
            ThrownText([&] { CopyImageBlock(*src, 0, 0, 0, 3, *dst, 0, 0); }));
  EXPECT_EQ("iException: ErrExit\nCopyImageBlock   block 2x2 from (0,0) of 6x8 to (-1,0) of 4x4 does not fit",
            ThrownText([&] { CopyImageBlock(*src, 0, 0, 2, 2, *dst, -1, 0); }));
  EXPECT_EQ("iException: ErrExit\nCopyImageBlock   source and target must be images of one class",
            ThrownText([&] { CopyImageBlock(*src, 0, 0, 2, 2, *other, 0, 0); }));
}

TEST(FrameOutputBlock, EnsureImageLikeKeepsAnImageOfTheSameClass) {
  std::unique_ptr<iImage> held;
  const auto x = Make(2, 3, 4, 0.0f);
  EnsureImageLike(held, *x);
  ASSERT_NE(nullptr, iImageAs<iXRGB>(held.get()));
  EXPECT_EQ(0, held->Getnv());
  held->Resize(3, 4);
  const iImage* kept = held.get();
  EnsureImageLike(held, *x);
  EXPECT_EQ(kept, held.get());
  EXPECT_EQ(3, held->Getnv());
  // Another class replaces it.
  const auto rgb = Make(1, 3, 4, 0.0f);
  EnsureImageLike(held, *rgb);
  EXPECT_NE(nullptr, iImageAs<iRGB>(held.get()));
  EXPECT_EQ(nullptr, iImageAs<iXRGB>(held.get()));
}

}  // namespace

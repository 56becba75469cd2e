/*
 * Tests the filtering and reduction members of iImageR: the Haar pyramid, the 2-D and 1-D Filt,
 * FiltFast, the masked Filt, FiltLocal, EstBlurRange, GetStructureMask and the ReduceTo family.
 * Each test builds a small picture through the helpers below and checks it against hand-worked
 * numbers, against the other filter, or against a reference loop written here in double precision.
 * Raw turns results into bytes, so most comparisons are bit-for-bit. The RealFiltersPaths fixture
 * guards the process-wide kernel path and thread count; its test reruns every kernel under each
 * setting and expects the bytes of the scalar single-thread run. The RealFiltersTwins tests call
 * the realfilters row kernels directly on partial row ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "RealFilters.h"
#include "TestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iUcharField.h"
#include "iVectorR.h"

namespace {

using testsupport::ByteField;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::KernelDefaultsGuard;
using testsupport::kNoThrow;
using testsupport::Ramp;
using testsupport::RandomByteImage;
using testsupport::RandomRealImage;
using testsupport::RealImage;
using testsupport::Samples;
using testsupport::ThrownText;

// Reproducible picture with fractional grey values, some negative, so that rounding shows.
iImageR Noise(long nv, long nh, unsigned seed) {
  // The range -20 to 280 reaches beyond the byte range 0..255 on both sides, so clamping and
  // rounding of fractional values both show. A fixed seed gives the same picture on every call,
  // which the path test relies on when it compares runs.
  return RandomRealImage(nv, nh, -20.0f, 280.0f, seed);
}

// Half the samples +-2^60, the others small: in double, 2^60 + x - 2^60 is 0 or x
// depending on the order, so any change in the order of summation shows.
iImageR WideNoise(long nv, long nh, unsigned seed) {
  // Seeded per call, so each kernel run in the path test sees the same wide-range picture.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> small(-100.0f, 100.0f);
  // Values 0 and 1 select +2^60 and -2^60, and 2 or 3 select a small value, so about half the
  // samples are huge. small(gen) is drawn only in the small case, so the seed fixes both the
  // pattern and the values.
  std::uniform_int_distribution<int> pick(0, 3);
  // No clearing is needed, because the loop below writes every sample.
  iImageR image(nv, nh, iClear::No);
  for (size_t i = 0; i < image.Size(); ++i) {
    const int p = pick(gen);
    // 2^60 is a power of two and exact in float. In double the spacing near 2^60 is 256, so 2^60 +
    // 50 rounds back to 2^60 and the small value is lost unless it is added after the two huge
    // values cancel.
    image.Data()[i] = p == 0 ? std::ldexp(1.0f, 60) : p == 1 ? -std::ldexp(1.0f, 60) : small(gen);
  }
  return image;
}

// Values fill the field in row-major order; any samples past the end of the list stay at the zero
// set by iClear::Yes.
iRealField Field(long nv, long nh, const std::vector<RealDat>& values) {
  iRealField f(nv, nh, iClear::Yes);
  for (size_t i = 0; i < values.size(); ++i) f.Data()[i] = values[i];
  return f;
}

// An empty list gives a vector of length 0, which the error tests use as a mask that is neither
// odd nor symmetric.
iVectorR Vec(const std::vector<RealDat>& values) {
  iVectorR v(static_cast<long>(values.size()), iClear::Yes);
  for (size_t i = 0; i < values.size(); ++i) v.Data()[i] = values[i];
  return v;
}

// The raw bytes of a field, for bit-for-bit comparisons.
std::string Raw(const iRealField& f) {
  // Comparing bytes rather than float values makes -0 differ from 0 and holds NaN results to
  // exactly the same bits, which EXPECT_EQ on floats would not.
  return std::string(reinterpret_cast<const char*>(f.Data()), f.Size() * sizeof(RealDat));
}
std::string Raw(const iUcharField& f) { return std::string(reinterpret_cast<const char*>(f.Data()), f.Size()); }

// The size as a (rows, columns) pair, so that a wrong result prints both dimensions at once.
std::pair<long, long> SizeOf(const iImageR& f) { return {f.Getnv(), f.Getnh()}; }

// Restores the default paths and thread count after each test.
class RealFiltersPaths : public ::testing::Test {
private:
  // The only member; having the guard live in the fixture lets a TEST_F change the kernel path and
  // thread count freely.
  KernelDefaultsGuard m_defaults;
};

// ---------------------------------------------------------------- Haar pyramid

TEST(RealFiltersHaar, PyramidSizesHalveRoundingUp) {
  // levels lists the expected size after each successive reduction, starting from nv x nh.
  struct Case {
    long nv, nh;
    std::vector<std::pair<long, long>> levels;
  };
  // Each dimension halves rounding up: 1080 runs 540, 270, 135, 68, 34, 17, 9, 5, 3, 2, 1, 1, and
  // 45 becomes 23. A 1 x 1 picture stays 1 x 1, and a picture with no rows stays at 0 rows while
  // its columns still halve, 4 to 2 to 1.
  const std::vector<Case> cases = {
      {1080, 1920, {{540, 960}, {270, 480}, {135, 240}, {68, 120}, {34, 60}, {17, 30}, {9, 15}, {5, 8}, {3, 4}, {2, 2}, {1, 1}, {1, 1}}},
      {576, 720, {{288, 360}, {144, 180}, {72, 90}, {36, 45}, {18, 23}, {9, 12}, {5, 6}, {3, 3}, {2, 2}, {1, 1}}},
      {7, 5, {{4, 3}, {2, 2}, {1, 1}}},
      {3, 1, {{2, 1}, {1, 1}}},
      {1, 3, {{1, 2}, {1, 1}}},
      {1, 1, {{1, 1}}},
      {0, 4, {{0, 2}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh));
    iImageR level = Noise(c.nv, c.nh, 3);
    for (const auto& expected : c.levels) {
      iImageR next;
      // next starts empty each round, so ReduceHaar has to size its target itself; the copy into
      // level then feeds the next round.
      next.ReduceHaar(level);
      EXPECT_EQ(SizeOf(next), expected);
      level = next;
    }
  }
}

TEST(RealFiltersHaar, BlockMeansPairsAndCorner) {
  struct Case {
    long nv, nh;
    std::vector<RealDat> in, out;
  };
  // Worked 3 x 3 case: the block (1, 2, 4, 5) averages 3, the lone last column gives the pair (3,
  // 6) = 4.5, the last row gives (7, 8) = 7.5, and the corner 9 is kept. In 2 x 2, (1 + 2 + 3 + 5)
  // / 4 = 2.75. In 3 x 11 the first block of the output is (0 + 1 + 11 + 12) / 4 = 6 and the row's
  // last column pairs (10, 21) into 15.5.
  const std::vector<Case> cases = {
      // Full block, odd column (pair), odd row (pair), corner.
      {3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 4.5, 7.5, 9}},
      {2, 2, {1, 2, 3, 5}, {2.75}},
      {1, 3, {2, 4, 7}, {3, 7}},
      {3, 1, {2, 4, 7}, {3, 7}},
      {1, 1, {5}, {5}},
      {2, 4, {0, 4, 8, 12, 4, 8, 12, 16}, {4, 12}},
      // More than one packed block per row, with a tail and an odd last row and column.
      {3, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
               22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
       {6, 8, 10, 12, 14, 15.5, 22.5, 24.5, 26.5, 28.5, 30.5, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh));
    iImageR out;
    out.ReduceHaar(RealImage(c.nv, c.nh, c.in));
    EXPECT_EQ(Samples(out), c.out);
  }
}

TEST(RealFiltersHaar, SourceMayBeTheTarget) {
  // The sizes cover a single sample, a single row, odd sizes, and a picture large enough to span
  // more than one block of work.
  for (const auto& size : std::vector<std::pair<long, long>>{{1, 1}, {1, 2}, {7, 5}, {40, 33}}) {
    const iImageR source = Noise(size.first, size.second, 11);
    iImageR expected;
    expected.ReduceHaar(source);
    iImageR self(source);
    // The source is the target: the result must be bit-equal to a reduction into a separate image.
    self.ReduceHaar(self);
    EXPECT_EQ(SizeOf(self), SizeOf(expected));
    EXPECT_EQ(Raw(self), Raw(expected));
  }
}

// out already has half the size of 64 x 48, so an unchanged data pointer shows that ReduceHaar
// reuses storage that already fits instead of reallocating.
TEST(RealFiltersHaar, KeepsStorageOfTheRightSize) {
  const iImageR source = Noise(64, 48, 5);
  iImageR out(32, 24, iClear::Yes);
  const RealDat* before = out.Data();
  out.ReduceHaar(source);
  EXPECT_EQ(out.Data(), before);
}

// ---------------------------------------------------------------- two-dimensional Filt

TEST(RealFiltersFilt2D, MirrorPaddedCorrelation) {
  struct Case {
    const char* name;
    long nv, nh;
    std::vector<RealDat> in;
    long mnv, mnh;
    std::vector<RealDat> mask, out;
  };
  // The 2 x 2 box shows that mirroring does not repeat the edge: row and column -1 read index 1.
  // Around (0, 0) the rows are 1, 0, 1 and the columns 1, 0, 1, giving 11 + 5 + 11 = 27; around
  // (1, 1) the sum is 4 + 10 = 18. In the shift case, column 3 mirrors to column 1, so the last
  // output is 2.
  const std::vector<Case> cases = {
      {"box on 2x2", 2, 2, {1, 2, 3, 4}, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {27, 24, 21, 18}},
      // The mask is not flipped: a right-hand tap moves the picture left; mirrored at the end.
      {"shift", 1, 3, {1, 2, 3}, 3, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0}, {2, 3, 2}},
      // A one-row picture takes zeros above and below from the empty padding.
      {"rows of one-row picture", 1, 3, {1, 2, 3}, 3, 1, {1, 1, 1}, {1, 2, 3}},
      {"identity", 2, 3, {1, -2, 3, 4, 5, 6}, 1, 1, {1}, {1, -2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageR image = RealImage(c.nv, c.nh, c.in);
    image.Filt(Field(c.mnv, c.mnh, c.mask));
    EXPECT_EQ(Samples(image), c.out);
  }
}

// An empty iRealField is 0 x 0, and 0 counts as even, so it is refused with the same message.
TEST(RealFiltersFilt2D, OddDimensionsRequired) {
  iImageR image = Noise(4, 4, 1);
  const std::string expected = Err("iImageR::Filt", "Mask must have odd dimensions");
  EXPECT_EQ(ThrownText([&] { image.Filt(iRealField(3, 2, iClear::Yes)); }), expected);
  EXPECT_EQ(ThrownText([&] { image.Filt(iRealField(2, 3, iClear::Yes)); }), expected);
  EXPECT_EQ(ThrownText([&] { image.Filt(iRealField()); }), expected);
}

// Filtering with itself must behave like filtering with a copy taken beforehand, so the mask may
// not be read after the picture has been overwritten.
TEST(RealFiltersFilt2D, MaskMayBeTheImage) {
  iImageR image = RealImage(3, 3, {0, 0, 0, 0, 2, 0, 0, 0, 0});
  const iRealField mask(image);
  iImageR expected(image);
  expected.Filt(mask);
  image.Filt(image);
  EXPECT_EQ(Raw(image), Raw(expected));
}

// ---------------------------------------------------------------- one-dimensional Filt and FiltFast

// FiltFast as written: the half mask summed in double, stored once, reflection at the ends.
iImageR FiltFastReference(const iImageR& in, const iVectorR& mask) {
  // n is the half-width, so a 5-tap mask gives n = 2 and m[n] is its centre tap.
  const long nv = in.Getnv(), nh = in.Getnh(), n = (mask.GetLength() - 1) / 2;
  const RealDat* m = mask.Data();
  // The index is reflected once, without repeating the edge: with size 7, -2 maps to 2 and 8 maps
  // to 12 - 8 = 4. A single reflection is enough only while n < size, which holds for the masks
  // and sizes this reference is used with.
  auto reflect = [](long i, long size) { return i < 0 ? -i : i > size - 1 ? 2 * (size - 1) - i : i; };
  iImageR tmp(nv, nh, iClear::Yes), out(nv, nh, iClear::Yes);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      // Accumulating in double and starting from the centre tap fixes the order of summation that
      // FiltFast has to reproduce bit for bit.
      double acc = static_cast<double>(m[n]) * in.Rows()[v][h];
      for (long k = 1; k <= n; ++k)
        acc += static_cast<double>(m[n + k]) *
               (static_cast<double>(in.Rows()[v][reflect(h - k, nh)]) + in.Rows()[v][reflect(h + k, nh)]);
      // The row pass is rounded to float here, before the column pass reads it; keeping the double
      // would change the final bits.
      tmp.Rows()[v][h] = static_cast<RealDat>(acc);
    }
  // The column pass runs second, on the rounded row results, with the same half-mask summation.
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      double acc = static_cast<double>(m[n]) * tmp.Rows()[v][h];
      for (long k = 1; k <= n; ++k)
        acc += static_cast<double>(m[n + k]) *
               (static_cast<double>(tmp.Rows()[reflect(v - k, nv)][h]) + tmp.Rows()[reflect(v + k, nv)][h]);
      out.Rows()[v][h] = static_cast<RealDat>(acc);
    }
  return out;
}

// The row pass mirrors: 0, 4, 8, 4 becomes 2, 4, 6, 6, with the last sample reading column 4
// mirrored to column 2 (value 8). The column pass on one row then adds zeros above and below, so
// only the centre weight 0.5 remains, which halves each value to 1, 2, 3, 3.
TEST(RealFiltersFilt1D, OneRowPictureIsHalvedByEmptyPadding) {
  iImageR image = RealImage(1, 4, {0, 4, 8, 4});
  image.Filt(Vec({0.25f, 0.5f, 0.25f}));
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{1, 2, 3, 3}));
}

// Ramp(6, 7, 3, 5) holds 3 v + 5 h, which the checks below use. A symmetric tent leaves a linear
// ramp unchanged wherever both neighbours are real samples.
TEST(RealFiltersFilt1D, InteriorOfARampIsKept) {
  iImageR image = Ramp(6, 7, 3, 5);
  image.Filt(Vec({0.25f, 0.5f, 0.25f}));
  // Mirroring keeps a ramp inside; the edge samples move toward their neighbours.
  for (long v = 1; v < 5; ++v)
    for (long h = 1; h < 6; ++h) EXPECT_EQ(image.Rows()[v][h], 3.0f * v + 5.0f * h);
  // The corner becomes the mean of its 2 x 2 block: (0 + 5 + 3 + 8) / 4.
  EXPECT_EQ(image.Rows()[0][0], 4.0f);
}

TEST(RealFiltersFilt1D, MaskMustBeSymmetricAndOdd) {
  iImageR image = Noise(5, 5, 2);
  // {1, 2} is even, {1, 2, 3} is odd but not symmetric, and {} is empty; Filt and FiltFast refuse
  // each of them, each under its own function name.
  for (const iVectorR& mask : {Vec({1, 2}), Vec({1, 2, 3}), Vec({})}) {
    EXPECT_EQ(ThrownText([&] { image.Filt(mask); }), Err("iImageR::Filt", "Filter must be symmetric"));
    EXPECT_EQ(ThrownText([&] { image.FiltFast(mask); }),
              Err("iImageR::FiltFast", "Filter must be symmetric"));
  }
}

// Every size is at least 7 in each direction, so the single reflection in FiltFastReference stays
// in range for masks of up to 7 taps.
TEST(RealFiltersFiltFast, MatchesItsDefinitionAndThePaddedFilter) {
  const std::vector<iVectorR> masks = {Vec({0.25f, 0.5f, 0.25f}), Vec({0.1f, 0.2f, 0.4f, 0.2f, 0.1f}),
                                       Vec({0.05f, 0.1f, 0.15f, 0.4f, 0.15f, 0.1f, 0.05f})};
  const std::vector<std::pair<long, long>> sizes = {{7, 7}, {7, 9}, {12, 7}, {33, 41}, {100, 37}};
  for (const iVectorR& mask : masks)
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::to_string(mask.GetLength()) + " taps, " + std::to_string(size.first) + "x" +
                   std::to_string(size.second));
      const iImageR source = Noise(size.first, size.second, 7);
      iImageR fast(source), padded(source);
      fast.FiltFast(mask);
      padded.Filt(mask);
      // FiltFast must equal the reference exactly. It is compared with the padded Filt only to
      // within 1e-3, because that filter sums in a different order.
      EXPECT_EQ(Raw(fast), Raw(FiltFastReference(source, mask)));
      // ASSERT stops at the first differing sample and prints its index, instead of flooding the
      // output for a large picture.
      for (size_t i = 0; i < fast.Size(); ++i) ASSERT_NEAR(fast.Data()[i], padded.Data()[i], 1e-3) << i;
    }
}

// For these sizes, including a 0 x 3 picture with no samples, FiltFast is expected to give exactly
// the padded Filt's bytes rather than just nearly the same values.
TEST(RealFiltersFiltFast, SmallPicturesUseThePaddedFilter) {
  const iVectorR mask = Vec({0.1f, 0.2f, 0.4f, 0.2f, 0.1f});
  for (const auto& size : std::vector<std::pair<long, long>>{{1, 1}, {1, 9}, {9, 1}, {4, 9}, {9, 4}, {0, 3}}) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    const iImageR source = Noise(size.first, size.second, 9);
    iImageR fast(source), padded(source);
    fast.FiltFast(mask);
    padded.Filt(mask);
    EXPECT_EQ(Raw(fast), Raw(padded));
  }
}

// ---------------------------------------------------------------- masked Filt

TEST(RealFiltersMasked, InvalidPixelsAreFilledThenValidOnesFiltered) {
  // The tent of radius 1 is (0.25, 0.5, 0.25); the hole is filled with 20 before filtering.
  iImageR image = RealImage(1, 3, {10, 99, 30});
  // The 1 x 1 mask {1} stands for a tent of radius 1. The results fit the edge sample repeated
  // past the end: 0.25 * 10 + 0.5 * 10 + 0.25 * 20 = 12.5 and 0.25 * 20 + 0.5 * 30 + 0.25 * 30 =
  // 27.5. The invalid middle sample keeps its 99.
  image.Filt(ByteField(1, 3, {1, 0, 1}), Field(1, 1, {1}));
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{12.5f, 99, 27.5f}));
}

TEST(RealFiltersMasked, PixelsOutsideTheMaskKeepTheirValues) {
  struct Case {
    const char* name;
    iRealField mask;
  };
  // The four cases give the mask as a tent radius in a 1 x 1 field, as a single row, as a single
  // column, and as an unnormalised 3 x 3 kernel.
  const std::vector<Case> cases = {
      {"tent radius", Field(1, 1, {1.5f})},
      {"row", Field(1, 3, {0.25f, 0.5f, 0.25f})},
      {"column", Field(5, 1, {0.1f, 0.2f, 0.4f, 0.2f, 0.1f})},
      {"two-dimensional", Field(3, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1})},
  };
  const iImageR source = Noise(9, 11, 4);
  // Validity is random 0 or 1 from a fixed seed, so both kinds of pixel occur.
  const iImageUC valid = RandomByteImage(9, 11, 1, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageR image(source);
    image.Filt(valid, c.mask);
    bool changed = false;
    for (size_t i = 0; i < image.Size(); ++i) {
      if (!valid.Data()[i])
        EXPECT_EQ(image.Data()[i], source.Data()[i]) << i;
      else
        changed = changed || image.Data()[i] != source.Data()[i];
    }
    // Checks that at least one valid pixel changed, so the test cannot pass merely because the
    // filter did nothing.
    EXPECT_TRUE(changed);
  }
}

TEST(RealFiltersMasked, FullyValidConstantPictureStaysConstant) {
  // The second mask's weights sum to 1 (four times 0.125 plus 0.5). The 1e-5 tolerance allows for
  // rounding in the sums.
  for (const iRealField& mask : {Field(1, 1, {2}), Field(3, 3, {0, 0.125f, 0, 0.125f, 0.5f, 0.125f, 0, 0.125f, 0})}) {
    iImageR image(6, 5, RealDat(8));
    image.Filt(iUcharField(6, 5, static_cast<unsigned char>(1)), mask);
    for (RealDat x : Samples(image)) EXPECT_NEAR(x, 8.0f, 1e-5);
  }
}

TEST(RealFiltersMasked, MaskMayBeTheImage) {
  iImageR image = RealImage(3, 3, {0, 0.125f, 0, 0.125f, 0.5f, 0.125f, 0, 0.125f, 0});
  const iUcharField valid = ByteField(3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1});
  const iRealField mask(image);
  iImageR expected(image);
  expected.Filt(valid, mask);
  // The masked form must also use the mask as it was before the picture changed.
  image.Filt(valid, image);
  EXPECT_EQ(Raw(image), Raw(expected));
}

TEST(RealFiltersMasked, Errors) {
  iImageR image = Noise(4, 5, 1);
  // Validity here has the picture's 4 x 5 size, so only the mask causes the errors that follow.
  const iUcharField valid(4, 5, static_cast<unsigned char>(1));
  EXPECT_EQ(ThrownText([&] { image.Filt(iUcharField(4, 4, iClear::Yes), Field(1, 1, {1})); }),
            Err("iImageR::Filt", "Dimensions of IField and SField must be equal"));
  const std::string notSymmetric = Err("iImageR::Filt", "Only symmetric filters are allowed");
  // 3 x 2, 1 x 2 and 4 x 1 each have an even dimension, and all three are refused with the same
  // message.
  EXPECT_EQ(ThrownText([&] { image.Filt(valid, iRealField(3, 2, iClear::Yes)); }), notSymmetric);
  EXPECT_EQ(ThrownText([&] { image.Filt(valid, iRealField(1, 2, iClear::Yes)); }), notSymmetric);
  EXPECT_EQ(ThrownText([&] { image.Filt(valid, iRealField(4, 1, iClear::Yes)); }), notSymmetric);
  // An empty picture is left alone before the mask is looked at.
  iImageR empty;
  // The empty picture passes even though its validity field and mask would fail every check above.
  EXPECT_EQ(ThrownText([&] { empty.Filt(iUcharField(), iRealField(3, 2, iClear::Yes)); }), kNoThrow);
}

// ---------------------------------------------------------------- FiltLocal

// FiltLocal as written, with an independent fold of the indices.
iImageR FiltLocalReference(const iImageR& in, const iUcharField& mapV, const iUcharField& mapH, bool mirror) {
  // Written separately from LocalIndex so that the test does not share any index logic with the
  // code it checks.
  const long nv = in.Getnv(), nh = in.Getnh();
  auto fold = [mirror](long i, long n) {
    // Clamping repeats the end sample: -3 maps to 0 and 7 in 5 maps to 4.
    if (!mirror) return i < 0 ? 0 : i > n - 1 ? n - 1 : i;
    // Mirroring repeats until the index is inside, because tents can be wider than the picture.
    // With n = 2, index 3 goes to 2 - 3 = -1 and then to 1. With n = 5, -5 goes to 5 and then to 8
    // - 5 = 3. A single sample has nowhere to mirror to, so it maps to 0.
    while (i < 0 || i > n - 1) {
      if (n == 1) return 0L;
      i = i < 0 ? -i : 2 * (n - 1) - i;
    }
    return i;
  };
  // The weights come from Range2Mask(k), whose centre is entry k; that is why entries are read as
  // k and k + d.
  auto weights = [](long k) {
    iVectorR tent;
    tent.Range2Mask(k);
    return tent;
  };
  iImageR tmp(nv, nh, iClear::Yes), out(nv, nh, iClear::Yes);
  // This reference runs the vertical pass with mapV first, the reverse of FiltFastReference's
  // order. Each pixel takes its own half-width from the map byte at that position.
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      const long k = mapV.Rows()[v][h];
      const iVectorR w = weights(k);
      double acc = static_cast<double>(w.Data()[k]) * in.Rows()[v][h];
      for (long d = 1; d <= k; ++d)
        acc += static_cast<double>(w.Data()[k + d]) *
               (static_cast<double>(in.Rows()[fold(v - d, nv)][h]) + in.Rows()[fold(v + d, nv)][h]);
      tmp.Rows()[v][h] = static_cast<RealDat>(acc);
    }
  // The horizontal pass reads the rounded vertical result tmp, with half-widths from mapH.
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      const long k = mapH.Rows()[v][h];
      const iVectorR w = weights(k);
      double acc = static_cast<double>(w.Data()[k]) * tmp.Rows()[v][h];
      for (long d = 1; d <= k; ++d)
        acc += static_cast<double>(w.Data()[k + d]) *
               (static_cast<double>(tmp.Rows()[v][fold(h - d, nh)]) + tmp.Rows()[v][fold(h + d, nh)]);
      out.Rows()[v][h] = static_cast<RealDat>(acc);
    }
  return out;
}

TEST(RealFiltersLocal, ZeroMapsLeaveThePictureUnchanged) {
  // The sizes include pictures of one row and one column, where every neighbour folds back onto
  // the sample itself.
  for (const auto& size : std::vector<std::pair<long, long>>{{1, 1}, {3, 1}, {1, 3}, {7, 5}, {40, 61}}) {
    const iImageR source = Noise(size.first, size.second, 6);
    const iImageUC zero(size.first, size.second, iClear::Yes);
    for (bool mirror : {false, true}) {
      iImageR image(source);
      // With every half-width 0, the result must be bit-for-bit unchanged under both edge rules;
      // the bound 6 is never reached.
      image.FiltLocal(zero, zero, mirror, 6);
      EXPECT_EQ(Raw(image), Raw(source));
    }
  }
}

// Clamped, column 5 repeats column 4: 0.25 * 0 + 0.5 * 10 + 0.25 * 10 = 7.5. Mirrored, column 5
// folds to column 3: 0.5 * 10 + 0.25 * 0 + 0.25 * 0 = 5.
TEST(RealFiltersLocal, EdgeRepeatedOrReflected) {
  // Half-width 1 at the last column only: the tent (0.25, 0.5, 0.25) reaches one past the end.
  const iImageR source = RealImage(1, 5, {0, 0, 0, 0, 10});
  const iImageUC mapV(1, 5, iClear::Yes);
  const iUcharField mapH = ByteField(1, 5, {0, 0, 0, 0, 1});
  iImageR clamped(source), mirrored(source);
  clamped.FiltLocal(mapV, mapH, false, 1);
  mirrored.FiltLocal(mapV, mapH, true, 1);
  EXPECT_EQ(Samples(clamped), (std::vector<RealDat>{0, 0, 0, 0, 7.5f}));
  EXPECT_EQ(Samples(mirrored), (std::vector<RealDat>{0, 0, 0, 0, 5}));
}

TEST(RealFiltersLocal, MatchesItsDefinition) {
  struct Case {
    long nv, nh;
    int maxV, maxH;
  };
  // Includes pictures narrower than the tents, where indices fold more than once.
  const std::vector<Case> cases = {{1, 1, 3, 3}, {3, 1, 4, 2}, {1, 3, 2, 5}, {7, 5, 6, 6}, {2, 9, 6, 3},
                                   {31, 47, 6, 6}, {64, 70, 12, 1}};
  for (const Case& c : cases)
    for (bool mirror : {false, true}) {
      SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh) + (mirror ? " mirror" : " clamp"));
      const iImageR source = Noise(c.nv, c.nh, 12);
      const iImageUC mapV = RandomByteImage(c.nv, c.nh, c.maxV, 13);
      const iImageUC mapH = RandomByteImage(c.nv, c.nh, c.maxH, 14);
      iImageR image(source);
      // A bound of 0 means no bound, so map values up to maxV must be accepted here.
      image.FiltLocal(mapV, mapH, mirror, 0);
      EXPECT_EQ(Raw(image), Raw(FiltLocalReference(source, mapV, mapH, mirror)));
    }
}

TEST(RealFiltersLocal, Errors) {
  iImageR image = Noise(4, 5, 1);
  const iImageUC map(4, 5, static_cast<unsigned char>(2));
  const std::string sizes = Err("iImageR::FiltLocal", "nv or nh of all input fields must be equal");
  EXPECT_EQ(ThrownText([&] { image.FiltLocal(iImageUC(4, 4, iClear::Yes), map, false, 6); }), sizes);
  EXPECT_EQ(ThrownText([&] { image.FiltLocal(map, iImageUC(5, 5, iClear::Yes), false, 6); }), sizes);
  // A half-width above the bound has no weights: refused before anything is written.
  iImageUC wide(map);
  // One byte above the bound 6, placed in the horizontal map at the last sample, must be found
  // before any sample is written.
  wide.Rows()[3][4] = 7;
  const iImageR before(image);
  EXPECT_EQ(ThrownText([&] { image.FiltLocal(map, wide, false, 6); }),
            Err("iImageR::FiltLocal", "map value (7) exceeds the bound (6)"));
  EXPECT_EQ(Raw(image), Raw(before));
  // Without a bound the largest map value sets the table.
  EXPECT_EQ(ThrownText([&] { image.FiltLocal(map, wide, false, 0); }), kNoThrow);
  iImageR empty;
  // An empty picture with empty maps is accepted with no work to do.
  EXPECT_EQ(ThrownText([&] { empty.FiltLocal(iImageUC(), iImageUC(), false, 1); }), kNoThrow);
}

// ---------------------------------------------------------------- blur range

TEST(RealFiltersBlurRange, ConstantPictureGivesTheLargestRange) {
  // Covers both ends of the allowed range, 0 and 255, as well as a value in between.
  for (long range : {0L, 3L, 255L})
    for (const auto& size : std::vector<std::pair<long, long>>{{1, 1}, {1, 6}, {6, 1}, {2, 2}, {6, 7}}) {
      SCOPED_TRACE(std::to_string(range) + " at " + std::to_string(size.first) + "x" + std::to_string(size.second));
      const iImageR image(size.first, size.second, RealDat(42));
      // Empty maps must be resized to the picture; the size checks below confirm it.
      iImageUC mapV, mapH;  // wrong sizes: resized
      image.EstBlurRange(mapV, mapH, range);
      const std::vector<int> expected(image.Size(), static_cast<int>(range));
      EXPECT_EQ(ByteValues(mapV), expected);
      EXPECT_EQ(ByteValues(mapH), expected);
      EXPECT_EQ(mapV.Getnv(), size.first);
      EXPECT_EQ(mapH.Getnh(), size.second);
    }
}

TEST(RealFiltersBlurRange, StepGivesZeroAtTheEdgeGrowingAway) {
  std::vector<RealDat> row = {0, 0, 0, 0, 100, 100, 100, 100};
  struct Case {
    long range;
    std::vector<int> across;
  };
  // On each side of the step between columns 3 and 4, the range is the distance to the edge,
  // capped at the given maximum: 3, 2, 1, 0 for a maximum of 6, and 2, 2, 1, 0 for a maximum of 2.
  // With no vertical change, the vertical map gets the full range everywhere.
  for (const Case& c : std::vector<Case>{{6, {3, 2, 1, 0, 0, 1, 2, 3}}, {2, {2, 2, 1, 0, 0, 1, 2, 2}}}) {
    SCOPED_TRACE(c.range);
    // A vertical edge in a 5 x 8 picture: the horizontal map sees it, the vertical one does not.
    std::vector<RealDat> values;
    for (int v = 0; v < 5; ++v) values.insert(values.end(), row.begin(), row.end());
    iImageUC mapV, mapH;
    RealImage(5, 8, values).EstBlurRange(mapV, mapH, c.range);
    std::vector<int> acrossAll;
    for (int v = 0; v < 5; ++v) acrossAll.insert(acrossAll.end(), c.across.begin(), c.across.end());
    EXPECT_EQ(ByteValues(mapH), acrossAll);
    EXPECT_EQ(ByteValues(mapV), std::vector<int>(40, static_cast<int>(c.range)));
    // The same edge along a single row goes through the 3 x 3 derivative filter.
    iImageUC rowV, rowH;
    RealImage(1, 8, row).EstBlurRange(rowV, rowH, c.range);
    EXPECT_EQ(ByteValues(rowH), c.across);
    EXPECT_EQ(ByteValues(rowV), std::vector<int>(8, static_cast<int>(c.range)));
    // And transposed, along a single column.
    RealImage(8, 1, row).EstBlurRange(rowV, rowH, c.range);
    EXPECT_EQ(ByteValues(rowV), c.across);
    EXPECT_EQ(ByteValues(rowH), std::vector<int>(8, static_cast<int>(c.range)));
  }
}

TEST(RealFiltersBlurRange, SideOfTwoCountsMissingGradientsAsZero) {
  // Two columns: no horizontal gradient is formed, so the horizontal map is flat. The
  // vertical activity weighs the first column 3 + 1 and the last 2 + 1 (200 and 150 here).
  iImageUC mapV, mapH;
  RealImage(4, 2, {0, 0, 0, 0, 0, 0, 50, 50}).EstBlurRange(mapV, mapH, 5);
  EXPECT_EQ(ByteValues(mapH), std::vector<int>(8, 5));
  // 4 x 2 in row-major order: the first column reads 2, 1, 0, 0 and the second 3, 2, 1, 1, falling
  // toward the change between rows 2 and 3.
  EXPECT_EQ(ByteValues(mapV), (std::vector<int>{2, 3, 1, 2, 0, 1, 0, 1}));
  // Two rows: the vertical map is flat; the horizontal one spreads along the rows.
  RealImage(2, 5, {0, 0, 0, 50, 50, 0, 0, 0, 50, 50}).EstBlurRange(mapV, mapH, 5);
  EXPECT_EQ(ByteValues(mapV), std::vector<int>(10, 5));
  EXPECT_EQ(ByteValues(mapH), (std::vector<int>{2, 1, 0, 0, 0, 2, 1, 0, 0, 0}));
}

// The empty picture is reported under iImageR::EstBlurRange when called as a member and under
// EstBlurRange when called as the free function. The range check is reported under EstBlurRange in
// both forms.
TEST(RealFiltersBlurRange, Errors) {
  iImageUC mapV, mapH;
  EXPECT_EQ(ThrownText([&] { iImageR().EstBlurRange(mapV, mapH, 3); }),
            Err("iImageR::EstBlurRange", "image must be at least of size 1x1"));
  EXPECT_EQ(ThrownText([&] { EstBlurRange(mapV, mapH, iImageR(0, 3, iClear::Yes), 3); }),
            Err("EstBlurRange", "image must be at least of size 1x1"));
  const iImageR image(3, 3, RealDat(1));
  EXPECT_EQ(ThrownText([&] { image.EstBlurRange(mapV, mapH, -1); }),
            Err("EstBlurRange", "MaxBlurRange (-1) must be in [0,255]"));
  EXPECT_EQ(ThrownText([&] { image.EstBlurRange(mapV, mapH, 256); }),
            Err("EstBlurRange", "MaxBlurRange (256) must be in [0,255]"));
  EXPECT_EQ(ThrownText([&] { EstBlurRange(mapV, mapH, iImageR(1, 3, iClear::Yes), 300); }),
            Err("EstBlurRange", "MaxBlurRange (300) must be in [0,255]"));
  // mapV is still empty after all these failures, so no check resizes the maps before it throws.
  EXPECT_EQ(mapV.Getnv(), 0);  // nothing resized before the checks
}

TEST(RealFiltersBlurRange, FlatRowLeavesTheMapSizeAlone) {
  // The single-row routine on its own: a flat picture sets every byte of the maps it is
  // given, whatever their size; a picture with structure gives the maps its own size.
  iImageUC mapV(2, 2, iClear::Yes), mapH(2, 2, iClear::Yes);
  // The one-row picture with no structure leaves the 2 x 2 maps at 2 x 2 and fills all four bytes
  // with the range 4.
  EstBlurRange(mapV, mapH, iImageR(1, 5, RealDat(3)), 4);
  EXPECT_EQ(mapV.Getnv(), 2);
  EXPECT_EQ(mapH.Getnh(), 2);
  EXPECT_EQ(ByteValues(mapV), std::vector<int>(4, 4));
  EXPECT_EQ(ByteValues(mapH), std::vector<int>(4, 4));
  EstBlurRange(mapV, mapH, RealImage(1, 5, {0, 0, 9, 0, 0}), 4);
  EXPECT_EQ(mapH.Getnv(), 1);
  EXPECT_EQ(mapH.Getnh(), 5);
}

// ---------------------------------------------------------------- structure mask

TEST(RealFiltersStructure, ThresholdAndLastRowAndColumn) {
  // Lower difference + right difference must exceed 15: 15 at (0, 0) is not enough; the
  // last row and column stay 0 whatever their differences.
  const iImageR image = RealImage(3, 3, {0, 10, 16, 5, 0, 0, 30, 15.5f, 0});
  // Filling S with 7 beforehand shows that every byte is written, including those of the last row
  // and column.
  iImageUC S(3, 3, static_cast<unsigned char>(7));  // right size: cleared all the same
  image.GetStructureMask(S);
  // With the differences taken as magnitudes: at (0, 0) 5 + 10 = 15, which does not exceed 15, so
  // it gives 0; (0, 1) gives 10 + 6 = 16, so 1; (1, 0) gives 25 + 5, so 1; (1, 1) gives 15.5 + 0,
  // so 1.
  EXPECT_EQ(ByteValues(S), (std::vector<int>{0, 1, 0, 1, 1, 0, 0, 0, 0}));
}

TEST(RealFiltersStructure, SingleColumnOrRowIsAllZero) {
  // The 0 x 0 case checks that S is still given the picture's size with no samples.
  for (const auto& size : std::vector<std::pair<long, long>>{{5, 1}, {1, 5}, {1, 1}, {0, 0}}) {
    iImageUC S;
    Noise(size.first, size.second, 3).GetStructureMask(S);
    EXPECT_EQ(S.Getnv(), size.first);
    EXPECT_EQ(S.Getnh(), size.second);
    EXPECT_EQ(ByteValues(S), std::vector<int>(S.Size(), 0));
  }
}

// ---------------------------------------------------------------- reductions

TEST(RealFiltersReduce, FiveByFourRepeatsTheLastRowBeforeMirroring) {
  // Ramp(5, 4, 10, 1) holds 10 v + h. The 3 x 1 mask filters only vertically while the picture is
  // halved to 3 x 2, rounding up. Row 0 reads row 1 mirrored above it: 0.25 * 10 + 0.5 * 0 + 0.25
  // * 10 = 5. Row 1, centred on row 2, gives 20.
  const iImageR big = Ramp(5, 4, 10, 1);
  iImageR small;
  small.ReduceTo(big, Field(3, 1, {0.25f, 0.5f, 0.25f}));
  EXPECT_EQ(SizeOf(small), (std::pair<long, long>(3, 2)));
  // Row 2 is centred on row 4, whose lower neighbour is its own copy: 0.25*30 + 0.75*40.
  EXPECT_EQ(Samples(small), (std::vector<RealDat>{5, 7, 20, 22, 37.5f, 39.5f}));
}

TEST(RealFiltersReduce, CentredOnEvenPixels) {
  const iImageR big = Ramp(4, 7, 8, 1);
  iImageR small;
  // Ramp(4, 7, 8, 1) holds 8 v + h. The identity mask keeps rows 0 and 2 and columns 0, 2, 4 and
  // 6, giving 0, 2, 4, 6, 16, 18, 20, 22.
  small.ReduceTo(big, Field(3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Samples(small), (std::vector<RealDat>{0, 2, 4, 6, 16, 18, 20, 22}));
  // A source that is the target, and a mask that is the target.
  iImageR self(big);
  self.ReduceTo(self, Field(3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Raw(self), Raw(small));
  iImageR one = RealImage(1, 1, {1});
  iImageR expected;
  expected.ReduceTo(big, iRealField(one));
  // The mask is the target, so the 1 x 1 mask must be read before the target is overwritten with
  // the reduced picture.
  one.ReduceTo(big, one);
  EXPECT_EQ(Raw(one), Raw(expected));
}

TEST(RealFiltersReduce, MaskMustBeSymmetricWithOddSizes) {
  iImageR small(2, 2, RealDat(1));
  const std::string expected = Err("iImageR::ReduceTo", "Filter must be symmetric");
  // 1 x 3 is odd but not symmetric; 1 x 2 and 2 x 1 have an even side; an empty field has no
  // centre. All four are refused.
  for (const iRealField& mask : {Field(1, 3, {1, 2, 3}), Field(1, 2, {1, 1}), Field(2, 1, {1, 1}), iRealField()})
    EXPECT_EQ(ThrownText([&] { small.ReduceTo(Noise(4, 4, 1), mask); }), expected);
  // After the failures, small keeps its 2 x 2 samples of 1.
  EXPECT_EQ(Samples(small), std::vector<RealDat>(4, 1));
}

TEST(RealFiltersReduce, ValidityFormSamplesTheFilledPicture) {
  // The tent of radius 0 keeps the samples; the hole at (0, 0) is filled by one dilation
  // pass with the mean of its three valid neighbours (1 + 3 + 4) / 3.
  const iImageR big = Ramp(3, 3, 3, 1);
  const iUcharField sBig = ByteField(3, 3, {0, 1, 1, 1, 1, 1, 1, 1, 1});
  iImageR small;
  // Ramp(3, 3, 3, 1) holds 0 to 8. The small samples come from the even positions: the filled (0,
  // 0) = 8/3, then 2 and 6. The last one reads 0 because SSmall marks it invalid, although the
  // source holds 8 there.
  small.ReduceTo(big, sBig, ByteField(2, 2, {1, 1, 1, 0}), Field(1, 1, {0}));
  EXPECT_EQ(Samples(small), (std::vector<RealDat>{static_cast<RealDat>(8.0f / 3.0f), 2, 6, 0}));
}

TEST(RealFiltersReduce, ValidityFormSourceMayBeTheTarget) {
  const iImageR big = Noise(7, 6, 15);
  const iImageUC sBig = RandomByteImage(7, 6, 1, 16);
  const iUcharField sSmall(4, 3, static_cast<unsigned char>(1));
  const iRealField mask = Field(3, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1});
  iImageR expected, self(big);
  expected.ReduceTo(big, sBig, sSmall, mask);
  // The source is the target, with validity and mask given separately.
  self.ReduceTo(self, sBig, sSmall, mask);
  EXPECT_EQ(Raw(self), Raw(expected));
}

TEST(RealFiltersReduce, ValidityFormErrorsComeBeforeAnyChange) {
  iImageR small(1, 1, RealDat(5));
  const iImageR big = Noise(3, 4, 1);
  const iUcharField sBig(3, 4, static_cast<unsigned char>(1));
  EXPECT_EQ(ThrownText([&] {
              small.ReduceTo(big, iUcharField(3, 3, iClear::Yes), iUcharField(2, 2, iClear::Yes),
                             Field(1, 1, {1}));
            }),
            Err("iImageR::ReduceTo", "IBig and SBig must have the same size"));
  // SSmall must be 2 x 2, half of 3 x 4 rounded up, so 2 x 3 is refused.
  EXPECT_EQ(ThrownText([&] { small.ReduceTo(big, sBig, iUcharField(2, 3, iClear::Yes), Field(1, 1, {1})); }),
            Err("iImageR::ReduceTo", "SSmall does not match output requirements in size"));
  // The asymmetric mask is reported under iImageR::Filt, so this form passes its mask to the
  // masked Filt.
  EXPECT_EQ(ThrownText([&] {
              small.ReduceTo(big, sBig, iUcharField(2, 2, iClear::Yes), iRealField(3, 2, iClear::Yes));
            }),
            Err("iImageR::Filt", "Only symmetric filters are allowed"));
  // small still holds its single sample 5, so none of the failures above changed it.
  EXPECT_EQ(Samples(small), std::vector<RealDat>{5});
}

TEST(RealFiltersReduce, VerticalSymmetricOddAndEvenMasks) {
  struct Case {
    const char* name;
    std::vector<RealDat> mask, out;
  };
  // I(v) = 8 v over five rows; the odd row count repeats row 4 below the picture.
  const std::vector<Case> cases = {
      {"single tap", {1}, {0, 16, 32}},
      {"three taps", {0.25f, 0.5f, 0.25f}, {4, 16, 30}},
      {"two taps", {0.5f, 0.5f}, {4, 20, 32}},
      {"four taps", {0.125f, 0.375f, 0.375f, 0.125f}, {5, 20, 31}},
  };
  // Ramp(5, 2, 8, 0) holds 8 v in both columns, so each output row must hold equal values.
  const iImageR big = Ramp(5, 2, 8, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageR small;
    small.ReduceVerticalSymTo(big, Vec(c.mask));
    ASSERT_EQ(SizeOf(small), (std::pair<long, long>(3, 2)));
    for (long r = 0; r < 3; ++r) {
      EXPECT_EQ(small.Rows()[r][0], c.out[r]) << r;
      EXPECT_EQ(small.Rows()[r][1], c.out[r]) << r;
    }
    iImageR self(big);
    // Reducing in place must give the same bytes as reducing into a separate image.
    self.ReduceVerticalSymTo(self, Vec(c.mask));
    EXPECT_EQ(Raw(self), Raw(small));
  }
  iImageR small;
  // {1, 2} is even, {1, 2, 3} is odd but not symmetric, and {} is empty; all three are refused.
  for (const iVectorR& mask : {Vec({1, 2}), Vec({1, 2, 3}), Vec({})})
    EXPECT_EQ(ThrownText([&] { small.ReduceVerticalSymTo(big, mask); }),
              Err("iImageR::ReduceVerticalSymTo", "OneDMask must be symmetric"));
}

TEST(RealFiltersReduce, HorizontalHalvesTheColumns) {
  const iImageR big = RealImage(1, 5, {0, 4, 8, 12, 16});
  iImageR small;
  // Centred on the even columns 0, 2 and 4: 0.25 * 4 + 0.5 * 0 + 0.25 * 4 = 2, then 8, and at
  // column 4 the missing column 5 mirrors to column 3, giving 0.25 * 12 + 0.5 * 16 + 0.25 * 12 =
  // 14.
  small.ReduceHorizontalTo(big, Vec({0.25f, 0.5f, 0.25f}));
  EXPECT_EQ(Samples(small), (std::vector<RealDat>{2, 8, 14}));
  // No symmetry is needed: a right-hand tap samples the odd columns, mirrored at the end.
  small.ReduceHorizontalTo(big, Vec({0, 0, 1}));
  EXPECT_EQ(Samples(small), (std::vector<RealDat>{4, 12, 12}));
  // In place on a picture of several rows.
  const iImageR many = Noise(6, 9, 4);
  iImageR expected, self(many);
  expected.ReduceHorizontalTo(many, Vec({0.25f, 0.5f, 0.25f}));
  // ReduceHorizontal works on the picture itself and must match ReduceHorizontalTo: 9 columns
  // become 5, rounding up, and the rows are left alone.
  self.ReduceHorizontal(Vec({0.25f, 0.5f, 0.25f}));
  EXPECT_EQ(SizeOf(self), (std::pair<long, long>(6, 5)));
  EXPECT_EQ(Raw(self), Raw(expected));
  // The message ends in a space, and Err must match it exactly.
  EXPECT_EQ(ThrownText([&] { small.ReduceHorizontalTo(big, Vec({0.5f, 0.5f})); }),
            Err("iImageR::ReduceHorizontalTo", "OneDMask must be odd in size "));
}

TEST(RealFiltersReduce, EmptySourceGivesEmptyResult) {
  iImageR target(3, 3, RealDat(1));
  // The sizes still halve rounding up around the empty side: 0 x 5 gives 0 x 3, 4 x 0 gives 2 x 0,
  // and 0 x 0 stays 0 x 0.
  target.ReduceHaar(iImageR(0, 5, iClear::Yes));
  EXPECT_EQ(SizeOf(target), (std::pair<long, long>(0, 3)));
  target.ReduceTo(iImageR(4, 0, iClear::Yes), Field(1, 1, {1}));
  EXPECT_EQ(SizeOf(target), (std::pair<long, long>(2, 0)));
  target.ReduceVerticalSymTo(iImageR(), Vec({1}));
  EXPECT_EQ(SizeOf(target), (std::pair<long, long>(0, 0)));
}

// ---------------------------------------------------------------- paths and threads

struct Kernel {
  // Label shown in SCOPED_TRACE, so that a failure names the kernel that produced it.
  const char* name;
  // Runs the operation on a picture of the given size and returns the result's bytes.
  std::function<std::string(long nv, long nh)> run;
};

// Each lambda makes its picture and maps from fixed seeds, so two runs at the same size differ
// only in the path and thread count set around them.
std::vector<Kernel> Kernels() {
  // Captured by value in the lambdas below, so each vector outlives the function that made it.
  const iVectorR smooth = Vec({0.25f, 0.5f, 0.25f});
  const iVectorR wide = Vec({0.05f, 0.1f, 0.15f, 0.4f, 0.15f, 0.1f, 0.05f});
  return {
      {"ReduceHaar",
       [](long nv, long nh) {
         iImageR out;
         out.ReduceHaar(Noise(nv, nh, 21));
         return Raw(out);
       }},
      {"ReduceHaar wide range",
       [](long nv, long nh) {
         iImageR out;
         out.ReduceHaar(WideNoise(nv, nh, 35));
         return Raw(out);
       }},
      {"FiltFast 3",
       [smooth](long nv, long nh) {
         iImageR image = Noise(nv, nh, 22);
         image.FiltFast(smooth);
         return Raw(image);
       }},
      {"FiltFast 7",
       [wide](long nv, long nh) {
         iImageR image = Noise(nv, nh, 23);
         image.FiltFast(wide);
         return Raw(image);
       }},
      {"FiltLocal clamp",
       [](long nv, long nh) {
         iImageR image = Noise(nv, nh, 24);
         image.FiltLocal(RandomByteImage(nv, nh, 6, 25), RandomByteImage(nv, nh, 6, 26), false, 6);
         return Raw(image);
       }},
      {"FiltLocal wide range",
       [](long nv, long nh) {
         iImageR image = WideNoise(nv, nh, 36);
         image.FiltLocal(RandomByteImage(nv, nh, 4, 37), RandomByteImage(nv, nh, 4, 38), false, 4);
         return Raw(image);
       }},
      {"FiltLocal mirror",
       [](long nv, long nh) {
         iImageR image = Noise(nv, nh, 27);
         image.FiltLocal(RandomByteImage(nv, nh, 3, 28), RandomByteImage(nv, nh, 5, 29), true, 0);
         return Raw(image);
       }},
      {"GetStructureMask",
       [](long nv, long nh) {
         iImageR image = Noise(nv, nh, 30);
         // Noise spans about 300, so a tenth spans about 30, which puts the sums of neighbouring
         // differences close to the structure threshold of 15.
         image *= 0.1f;  // differences around the threshold
         iImageUC S;
         image.GetStructureMask(S);
         return Raw(S);
       }},
      {"Filt 1-D",
       [wide](long nv, long nh) {
         iImageR image = Noise(nv, nh, 31);
         image.Filt(wide);
         return Raw(image);
       }},
      {"masked Filt",
       [](long nv, long nh) {
         iImageR image = Noise(nv, nh, 32);
         image.Filt(RandomByteImage(nv, nh, 1, 33), Field(3, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}));
         return Raw(image);
       }},
      {"ReduceVerticalSymTo",
       [](long nv, long nh) {
         iImageR out;
         out.ReduceVerticalSymTo(Noise(nv, nh, 34), Vec({0.125f, 0.375f, 0.375f, 0.125f}));
         return Raw(out);
       }},
  };
}

// Sizes run from 1 x 1 up to 385 x 289, with odd widths that leave partial blocks at the ends of
// rows.
const std::vector<std::pair<long, long>> kPathSizes = {{1, 1}, {3, 1},  {1, 3},   {7, 5},   {2, 9},
                                                       {8, 8}, {17, 33}, {64, 3}, {385, 289}};

// The scalar path on one thread serves as the reference. Scalar on four threads, then the default
// path set by ResetKernelPath on one and on four threads, must each give exactly the same bytes.
// The fixture restores the defaults afterwards.
TEST_F(RealFiltersPaths, PackedAndThreadedPathsGiveTheScalarBytes) {
  for (const Kernel& kernel : Kernels())
    for (const auto& size : kPathSizes) {
      SCOPED_TRACE(std::string(kernel.name) + " at " + std::to_string(size.first) + "x" + std::to_string(size.second));
      SetKernelPath(KernelPath::Scalar);
      SetParallelThreadCount(1);
      const std::string reference = kernel.run(size.first, size.second);
      SetParallelThreadCount(4);
      EXPECT_EQ(kernel.run(size.first, size.second), reference) << "scalar, 4 threads";
      ResetKernelPath();
      SetParallelThreadCount(1);
      EXPECT_EQ(kernel.run(size.first, size.second), reference) << "packed, 1 thread";
      SetParallelThreadCount(4);
      EXPECT_EQ(kernel.run(size.first, size.second), reference) << "packed, 4 threads";
    }
}

TEST(RealFiltersTwins, RowKernelsAgreeOnEveryRange) {
  // The twins called directly on partial row ranges, as the thread chunks call them.
  const iImageR source = Noise(13, 29, 40);
  const iImageUC mapV = RandomByteImage(13, 29, 6, 41), mapH = RandomByteImage(13, 29, 6, 42);
  // The half mask of a 5-tap filter, centre first, with half-width 2.
  const double half[3] = {0.5, 0.2, 0.05};
  // Chunks of rows [0, 5), [5, 10) and [10, 13): the last one is shorter, as the final chunk of a
  // split can be.
  for (long v0 = 0; v0 < 13; v0 += 5) {
    const long v1 = std::min(13L, v0 + 5);
    // a and b start cleared, and each pair of twins writes only rows v0 to v1, so the whole-image
    // byte comparison also catches any write outside that range.
    iImageR a(13, 29, iClear::Yes), b(13, 29, iClear::Yes);
    realfilters::FiltFastRowsScalar(source.Rows(), a.Rows(), 29, half, 2, v0, v1);
    realfilters::FiltFastRowsSSE2(source.Rows(), b.Rows(), 29, half, 2, v0, v1);
    EXPECT_EQ(Raw(a), Raw(b));
    realfilters::FiltFastColumnsScalar(source.Rows(), a.Rows(), 13, 29, half, 2, v0, v1);
    realfilters::FiltFastColumnsSSE2(source.Rows(), b.Rows(), 13, 29, half, 2, v0, v1);
    EXPECT_EQ(Raw(a), Raw(b));
    // The local twins get the bound 6, which matches the largest value the random maps can hold.
    // The column pair clamps at the ends and the row pair mirrors.
    realfilters::FiltLocalColumnsScalar(source.Rows(), a.Rows(), 13, 29, mapV.Rows(), 6, false, v0, v1);
    realfilters::FiltLocalColumnsSSE2(source.Rows(), b.Rows(), 13, 29, mapV.Rows(), 6, false, v0, v1);
    EXPECT_EQ(Raw(a), Raw(b));
    realfilters::FiltLocalRowsScalar(source.Rows(), a.Rows(), 29, mapH.Rows(), 6, true, v0, v1);
    realfilters::FiltLocalRowsSSE2(source.Rows(), b.Rows(), 29, mapH.Rows(), 6, true, v0, v1);
    EXPECT_EQ(Raw(a), Raw(b));
  }
}

TEST(RealFiltersTwins, LargestByteTwinsAgreeOnEveryLengthAndPlace) {
  // Lengths around the sixteen-byte step, the largest byte in the packed part, in the tail,
  // and at 255.
  std::vector<unsigned char> bytes(70);
  for (size_t count : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{32}, size_t{70}}) {
    // For a count of 0 the loop still runs once, but nothing is placed and the largest byte must
    // be 0.
    for (size_t at = 0; at < std::max<size_t>(count, 1); at += 3) {
      for (unsigned char top : {static_cast<unsigned char>(7), static_cast<unsigned char>(255)}) {
        // (i * 5) % 7 gives only 0 to 6, so the 7 or 255 placed at position at is the single
        // largest byte. The pattern is refilled for every case.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 5) % 7);
        if (count > 0) bytes[at] = top;
        const unsigned char scalar = realfilters::LargestByteScalar(bytes.data(), count, 0);
        EXPECT_EQ(scalar, realfilters::LargestByteSSE2(bytes.data(), count)) << count << " bytes, top at " << at;
        EXPECT_EQ(scalar, count == 0 ? 0 : top) << count << " bytes, top at " << at;
      }
    }
  }
}

TEST(RealFiltersTwins, LocalIndexFolds) {
  struct Case {
    long i, n;
    bool mirror;
    long expected;
  };
  // Worked folds: -4 in 5 mirrors to 4; 9 in 5 goes to 8 - 9 = -1 and then to 1; -2 in 2 goes to 2
  // and then to 0. When clamping, -3 gives 0 and 7 in 5 gives 4.
  const std::vector<Case> cases = {{-1, 5, true, 1},  {5, 5, true, 3},  {-4, 5, true, 4}, {-5, 5, true, 3},
                                   {9, 5, true, 1},   {-3, 1, true, 0}, {3, 2, true, 1},  {-2, 2, true, 0},
                                   {-3, 5, false, 0}, {7, 5, false, 4}, {2, 5, true, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(realfilters::LocalIndex(c.i, c.n, c.mirror), c.expected) << c.i << " in " << c.n;
}

TEST(RealFiltersTwins, TentWeightsAreThoseOfRange2Mask) {
  // Covers k = 0, a single weight, and k = 255, the largest half-width a map byte can hold.
  for (long k : {0L, 1L, 6L, 255L}) {
    iVectorR tent;
    tent.Range2Mask(k);
    for (long d = 0; d <= k; ++d)
      EXPECT_EQ(realfilters::LocalTentWeight(k, d), static_cast<double>(tent.Data()[k + d])) << k << "," << d;
  }
  EXPECT_EQ(realfilters::LocalTentWeight(1, 0), 0.5);
  EXPECT_EQ(realfilters::LocalTentWeight(1, 1), 0.25);
}

}  // namespace

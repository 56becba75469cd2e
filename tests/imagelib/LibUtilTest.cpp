/*
 * Checks the small helpers of the image library: powers of two and sizes halved with rounding up,
 * the reduction exponent between two picture sizes, file sizes and YUV 4:2:0 frame counts, opening
 * files, the version record, and the 15-bit random generator with its [0, 1] scaling. The fixture
 * gives each file test its own temporary directory. File sizes are written, then measured or
 * counted through the library. Each failure is compared as full error text built by Err, so both
 * the reporting function and the message must match.
 */
#include "LibUtil.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iRandom.h"
#include "VersionRecord.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

// A fresh directory per test, removed afterwards.
class LibUtilFiles : public ::testing::Test {
protected:
  // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy of
  // the pattern; std::string::data is not used for that.
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "libutil_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    m_dir = buffer.data();
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  // Only the length of the file matters to the tests; every byte is 0x5A. A zero length skips
  // fwrite and leaves an empty file.
  std::string WriteFile(const std::string& name, size_t bytes) {
    const std::string path = m_dir + "/" + name;
    UniqueFile f(std::fopen(path.c_str(), "wb"));
    EXPECT_TRUE(f);
    const std::vector<unsigned char> data(bytes, 0x5A);
    if (bytes > 0) {
      EXPECT_EQ(std::fwrite(data.data(), 1, bytes, f.get()), bytes);
    }
    return path;
  }

  std::string m_dir;
};

}  // namespace

TEST(LibUtilPowers, ToPowerOf2) {
  const struct {
    long n;
    long expected;
  } cases[] = {{0, 1}, {1, 2}, {10, 1024}, {30, 1073741824L}, {31, -2147483648L}};
  for (const auto& c : cases) EXPECT_EQ(ToPowerOf2(c.n), c.expected) << "n = " << c.n;
}

TEST(LibUtilPowers, ExponentOutOfRangeFails) {
  const std::string expected = Err("::ToPowerOf2", " Input >= 0 required!!!");
  // 32 fails like -1 even though the message only names the lower bound. ReducedSize gives the
  // same text, naming ToPowerOf2, for an out-of-range r.
  for (long n : {-1L, 32L, 1000L}) {
    EXPECT_EQ(ThrownText([n] { ToPowerOf2(n); }), expected) << "n = " << n;
    EXPECT_EQ(ThrownText([n] { ReducedSize(100, n); }), expected) << "r = " << n;
  }
}

TEST(LibUtilPowers, ReducedSizeRoundsUp) {
  const struct {
    long n, r, expected;
  } cases[] = {
      {481, 1, 241}, {480, 1, 240}, {481, 2, 121}, {1, 1, 1},     {0, 5, 0},
      {7, 0, 7},     {1, 31, 1},    {2147483648L, 31, 1},         {2147483649L, 31, 2},
      {-3, 1, -1},   {-4, 1, -2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReducedSize(c.n, c.r), c.expected) << "n = " << c.n << ", r = " << c.r;
  }
}

TEST(LibUtilRedFact, FindsExponent) {
  const struct {
    long nvBig, nhBig, nvSmall, nhSmall, expected;
  } cases[] = {
      {480, 640, 240, 320, 1},
      {481, 641, 241, 321, 1},
      {480, 640, 480, 640, 0},
      {480, 640, 120, 160, 2},
      {576, 720, 144, 180, 2},
      // Small sizes where the smallest integer divisor is not a power of two.
      {3, 3, 1, 1, 2},
      {5, 5, 2, 2, 2},
      {2, 1, 1, 1, 1},
      {0, 8, 0, 4, 1},
      {2147483648L, 2147483648L, 1, 1, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalcRedFact(c.nvBig, c.nhBig, c.nvSmall, c.nhSmall), c.expected)
        << c.nvBig << "x" << c.nhBig << " -> " << c.nvSmall << "x" << c.nhSmall;
  }
}

TEST(LibUtilRedFact, Failures) {
  const std::string mismatch = Err("CalcRedFact", "Sizes does not match");
  const std::string smaller = Err("CalcRedFact", "Big smaller than Small not allowed");
  const struct {
    long nvBig, nhBig, nvSmall, nhSmall;
    const std::string& expected;
  } cases[] = {
      {480, 640, 160, 214, mismatch},  // one third
      {480, 640, 241, 320, mismatch},
      {480, 640, 240, 640, mismatch},  // directions reduced differently
      {480, 640, 0, 0, mismatch},      // no reduction reaches 0
      {480, 640, 0, 320, mismatch},
      {240, 320, 480, 640, smaller},
      {480, 320, 240, 640, smaller},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ThrownText([&c] { CalcRedFact(c.nvBig, c.nhBig, c.nvSmall, c.nhSmall); }), c.expected)
        << c.nvBig << "x" << c.nhBig << " -> " << c.nvSmall << "x" << c.nhSmall;
  }
}

TEST_F(LibUtilFiles, FileSizeOfFiles) {
  EXPECT_EQ(FileSize(WriteFile("empty", 0).c_str()), 0);
  EXPECT_EQ(FileSize(WriteFile("some", 123).c_str()), 123);
}

TEST_F(LibUtilFiles, FileSizeFailures) {
  // The path is message text, never a format: '%' must come through unchanged.
  const std::string missing = m_dir + "/no%sfile%d";
  EXPECT_EQ(ThrownText([&] { FileSize(missing.c_str()); }),
            Err("FileSize", "File " + missing + " not existing"));
  // A directory is reported with the same "not existing" text as a missing path.
  EXPECT_EQ(ThrownText([&] { FileSize(m_dir.c_str()); }), Err("FileSize", "File " + m_dir + " not existing"));
}

TEST_F(LibUtilFiles, FrameCount) {
  // One 576x720 frame is 576 * 720 luma bytes plus half as many chroma bytes, which is 622080
  // bytes.
  const long frame576 = 576 * 720 * 3 / 2;
  EXPECT_EQ(GetLastFrameYuv420(WriteFile("two", 2 * frame576).c_str(), 576, 720), 2);
  EXPECT_EQ(GetLastFrameYuv420(WriteFile("empty", 0).c_str(), 576, 720), 0);
  // Odd sizes: 3 x 3 luma and 9 / 2 = 4 chroma bytes per frame.
  EXPECT_EQ(GetLastFrameYuv420(WriteFile("odd", 3 * 13).c_str(), 3, 3), 3);
}

TEST_F(LibUtilFiles, FrameCountFailures) {
  const long frame576 = 576 * 720 * 3 / 2;
  // One byte past two whole frames must be rejected rather than rounded down.
  const std::string path = WriteFile("twoplus", 2 * frame576 + 1);
  EXPECT_EQ(ThrownText([&] { GetLastFrameYuv420(path.c_str(), 576, 720); }),
            Err("GetLastFrameYuv420", "FileSize does not match Frame Size"));
  EXPECT_EQ(ThrownText([&] { GetLastFrameYuv420(path.c_str(), 0, 720); }),
            Err("GetLastFrameYuv420", "Frame size (0,720) must be positive"));
  EXPECT_EQ(ThrownText([&] { GetLastFrameYuv420(path.c_str(), 576, -2); }),
            Err("GetLastFrameYuv420", "Frame size (576,-2) must be positive"));
  // 2^40 * 2^40 = 2^80 bytes does not fit in a long, so the size check has to come before any file
  // is read.
  EXPECT_EQ(ThrownText([&] { GetLastFrameYuv420(path.c_str(), 1L << 40, 1L << 40); }),
            Err("GetLastFrameYuv420", "Frame size (1099511627776,1099511627776) too large"));
  const std::string missing = m_dir + "/missing.yuv";
  EXPECT_EQ(ThrownText([&] { GetLastFrameYuv420(missing.c_str(), 576, 720); }),
            Err("FileSize", "File " + missing + " not existing"));
}

TEST_F(LibUtilFiles, OpenFileUsesPathAsGiven) {
  std::filesystem::create_directory(m_dir + "/sub");
  const std::string path = m_dir + "/sub/frame.raw";
  {
    UniqueFile out(OpenFile(path.c_str(), "wb"));
    ASSERT_TRUE(out);
    EXPECT_EQ(std::fputs("abc", out.get()), 1);
  }
  UniqueFile in(OpenFile(path.c_str(), "rb"));
  ASSERT_TRUE(in);
  char text[4] = {};
  EXPECT_EQ(std::fread(text, 1, 3, in.get()), 3u);
  EXPECT_STREQ(text, "abc");

  EXPECT_EQ(OpenFile((m_dir + "/sub/none.raw").c_str(), "rb"), nullptr);
  // A null path yields a null handle rather than an error text.
  EXPECT_EQ(OpenFile(nullptr, "rb"), nullptr);
}

TEST(LibUtilVersion, RecordAndDisplay) {
  VersionRecord v;
  GetLibraryVersion(v);
  EXPECT_EQ(v.m_major, 4);
  EXPECT_EQ(v.m_minor, 2);
  EXPECT_EQ(v.m_build, 5);
  EXPECT_EQ(v.releaseFlag, 1);
  EXPECT_EQ(v.alphaFlag, 0);
  EXPECT_EQ(v.m_tag, "HEAD");
  EXPECT_EQ(v.m_date, "Jul 17 2001 15:47:01");

  // The filter's display of the record.
  char text[64];
  // The release flag prints a space (x when clear) and the alpha flag prints a space (a when set),
  // giving "4.2 , Build 5 ".
  std::snprintf(text, sizeof text, "%d.%d%c, Build %d%c", v.m_major, v.m_minor, v.releaseFlag ? ' ' : 'x', v.m_build,
                v.alphaFlag ? 'a' : ' ');
  EXPECT_STREQ(text, "4.2 , Build 5 ");
}

TEST(RandomGenerator, KnownSequenceOfSeedOne) {
  // The classic 15-bit sequence of this generator for seed 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  iRandom seeded;
  seeded.Seed(1);
  // A generator that is never seeded must give the same sequence as Seed(1).
  iRandom fresh;
  for (int value : expected) {
    EXPECT_EQ(seeded.Next(), value);
    EXPECT_EQ(fresh.Next(), value);
  }
}

TEST(RandomGenerator, ReseedRestartsAndGeneratorsAreIndependent) {
  iRandom a(17);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(a.Next());
  iRandom b(17);
  // Reseeding an already used generator must restart it exactly where a new one with that seed
  // begins.
  a.Seed(17);
  for (int i = 0; i < 20; ++i) {
    // Interleaved draws from b do not disturb a.
    EXPECT_EQ(b.Next(), first[i]);
    EXPECT_EQ(a.Next(), first[i]);
  }
  iRandom other(2);
  EXPECT_NE(other.Next(), first[0]);
}

TEST(RandomGenerator, ValuesStayInRange) {
  iRandom rng(12345);
  int lowest = iRandom::kMax;
  int highest = 0;
  // 200000 draws are enough for both ends of the range to appear.
  for (int i = 0; i < 200000; ++i) {
    const int value = rng.Next();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, iRandom::kMax);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  // The whole 15-bit range is used, not a narrower one.
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, iRandom::kMax);
}

TEST(RandomGenerator, Random01IsNextOver32767) {
  iRandom rng(1);
  iRandom twin(1);
  for (int i = 0; i < 1000; ++i) {
    const RealDat r = Random01(rng);
    // The division is done in double and then narrowed, so the comparison is exact, bit for bit.
    EXPECT_EQ(r, static_cast<RealDat>(twin.Next() / 32767.0));
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
  }
  iRandom first(1);
  EXPECT_EQ(Random01(first), static_cast<RealDat>(41.0 / 32767.0));
}

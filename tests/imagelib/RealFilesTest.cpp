// The real image's files: its grey picture as the luminance of raw 4:2:0, planar 4:2:2 and
// Abekas frames, as a grey PPM and as a PGM, with the studio conversion on the way.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "LibUtil.h"
#include "TestSupport.h"
#include "iImageR.h"

namespace {

using testsupport::Err;
using testsupport::kNoThrow;
using testsupport::ReadBytes;
using testsupport::RealImage;
using testsupport::SameBits;
using testsupport::Samples;
using testsupport::TempPath;
using testsupport::ThrownText;
using testsupport::WriteBytes;

std::string Repeat(int value, size_t n) {
  return std::string(n, static_cast<char>(value));
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(RealFiles, SizeRulesBeforeAnyFileIsTouched) {
  iImageR odd(3, 4, RealDat(1));
  TempPath path("never.yuv");
  const std::string even = "Image size of current instance must be devisble by two";
  EXPECT_EQ(ThrownText([&] { odd.ReadYuv(path.c_str(), 1, 0); }), Err("iImageR::ReadYuv", even));
  EXPECT_EQ(ThrownText([&] { odd.ReadYuv(static_cast<FILE*>(nullptr), 0); }), Err("iImageR::ReadYuv", even));
  EXPECT_EQ(ThrownText([&] { odd.WriteYuv(path.c_str(), 1, 0); }), Err("iImageR::WriteYuv", even));
  EXPECT_EQ(ThrownText([&] { odd.WriteYuv(static_cast<FILE*>(nullptr), 0); }),
            Err("iImageR::WriteYuv", even));
  EXPECT_FALSE(path.Exists());
  // Three rows pass the width check of the 4:2:2 forms, and the writers then fail in the
  // 4:2:2 image.
  const std::string components = "sizes of components do not match requirements";
  EXPECT_EQ(ThrownText([&] { odd.WriteAbekas(path.c_str(), 1, 0); }), Err("iYUV422::iYUV422", components));
  EXPECT_EQ(ThrownText([&] { odd.WriteYuv422(static_cast<FILE*>(nullptr), 1, 0); }),
            Err("iYUV422::iYUV422", components));
  EXPECT_FALSE(path.Exists());
  iImageR narrow(2, 3, RealDat(1));
  const std::string width = "Horizontal size of current instance must be devisble by two";
  EXPECT_EQ(ThrownText([&] { narrow.ReadYuv422(nullptr, 1, 0); }), Err("iImageR::ReadYuv422", width));
  EXPECT_EQ(ThrownText([&] { narrow.WriteYuv422(nullptr, 1, 0); }), Err("iImageR::WriteYuv422", width));
  EXPECT_EQ(ThrownText([&] { narrow.ReadAbekas(path.c_str(), 1, 0); }), Err("iImageR::ReadAbekas", width));
  EXPECT_EQ(ThrownText([&] { narrow.WriteAbekas(path.c_str(), 1, 0); }), Err("iImageR::WriteAbekas", width));
}

TEST(RealFiles, GreyRawFramesWithNeutralChroma) {
  TempPath path("grey.yuv");
  const iImageR img = RealImage(2, 4, {0, 1.5f, 254.5f, 300, -2, 16, 128, 235});
  img.WriteYuv(path.c_str(), 1, 0);
  img.WriteYuv(path.c_str(), 2, 1);
  // Frame 1 as it is, frame 2 in studio range; the chroma bytes are all 128.
  EXPECT_EQ(ReadBytes(path.str()), Bytes({0, 2, 255, 255, 0, 16, 128, 235, 128, 128, 128, 128}) +
                                       Bytes({16, 17, 235, 255, 14, 30, 126, 218, 128, 128, 128, 128}));
  iImageR back(2, 4, iClear::Yes);
  back.ReadYuv(path.c_str(), 1, 0);
  EXPECT_EQ(Samples(back), std::vector<RealDat>({0, 2, 255, 255, 0, 16, 128, 235}));
  back.ReadYuv(path.c_str(), 2, 1);
  // Studio input: byte 16 reads as 0, 235 as 255 (up to float rounding).
  EXPECT_EQ(back.Data()[0], 0.0f);
  EXPECT_NEAR(back.Data()[2], 255.0, 1e-3);
  // Only the value 1 selects studio range.
  back.ReadYuv(path.c_str(), 2, 2);
  EXPECT_EQ(back.Data()[0], 16.0f);
  // A failed read keeps the picture.
  EXPECT_EQ(ThrownText([&] { back.ReadYuv(path.c_str(), 3, 0); }),
            Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_EQ(back.Data()[0], 16.0f);
}

TEST(RealFiles, Grey422AndAbekas) {
  TempPath path("grey.abk");
  const iImageR img = RealImage(2, 2, {10, 20.9f, 30, 255});
  img.WriteAbekas(path.c_str(), 1, 0);
  EXPECT_EQ(ReadBytes(path.str()), Bytes({128, 10, 128, 20, 128, 30, 128, 255}));
  iImageR back(2, 2, iClear::Yes);
  back.ReadAbekas(path.c_str(), 0, 1);
  EXPECT_NEAR(back.Data()[0], (10 - 16) * 1.1643835, 1e-4);
  TempPath planar("grey.422");
  {
    UniqueFile f(std::fopen(planar.c_str(), "wb"));
    img.WriteYuv422(f.get(), 0, 1);
  }
  EXPECT_EQ(ReadBytes(planar.str()), Bytes({25, 34, 42, 235, 128, 128, 128, 128}));
  UniqueFile f(std::fopen(planar.c_str(), "rb"));
  back.ReadYuv422(f.get(), 1, 0);
  EXPECT_EQ(Samples(back), std::vector<RealDat>({25, 34, 42, 235}));
}

TEST(RealFiles, PgmRangeCheckAndRoundTrip) {
  TempPath path("grey.pgm");
  const iImageR img = RealImage(1, 4, {0, 255.49f, -0.49f, 17.5f});
  img.WritePGM(path.c_str(), 0);
  EXPECT_EQ(ReadBytes(path.str()), "P5\n4 1\n255\n" + Bytes({0, 255, 0, 18}));
  iImageR back;
  back.ReadPGM(path.c_str(), 0);
  EXPECT_EQ(Samples(back), std::vector<RealDat>({0, 255, 0, 18}));
  // Every sample is checked before anything is written; not a number is refused too.
  for (const RealDat bad : {255.5f, -0.5f, std::numeric_limits<RealDat>::quiet_NaN()}) {
    const iImageR out = RealImage(1, 2, {7, bad});
    EXPECT_EQ(ThrownText([&] { out.WritePGM(path.c_str(), 0); }),
              Err("iImageR:: WritePGM", "Range check error"));
  }
  EXPECT_EQ(ReadBytes(path.str()), "P5\n4 1\n255\n" + Bytes({0, 255, 0, 18}));
  EXPECT_EQ(ThrownText([&] { iImageR(0, 3, iClear::Yes).WritePGM(path.c_str(), 0); }),
            Err("iImageR::WritePGM", "nv, nh must be > 0"));
  // A damaged file leaves the picture as it was.
  WriteBytes(path.str(), "P5\n4 1\n255\n" + Repeat(3, 2));
  EXPECT_EQ(ThrownText([&] { back.ReadPGM(path.c_str(), 0); }), Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_EQ(Samples(back), std::vector<RealDat>({0, 255, 0, 18}));
}

TEST(RealFiles, PpmMeanOfTheColours) {
  TempPath path("colour.ppm");
  WriteBytes(path.str(), "P6\n2 1\n255\n" + Bytes({30, 60, 90, 255, 0, 0}));
  iImageR img;
  img.ReadPPM(path.c_str(), 0);
  ASSERT_EQ(img.Getnh(), 2);
  EXPECT_NEAR(img.Data()[0], 60.0, 1e-4);
  EXPECT_NEAR(img.Data()[1], 85.0, 1e-4);
  // Written as grey, clamped; read back as the same grey.
  const iImageR grey = RealImage(1, 3, {-5, 99.9f, 400});
  grey.WritePPM(path.c_str(), 0);
  EXPECT_EQ(ReadBytes(path.str()), "P6\n3 1\n255\n" + Bytes({0, 0, 0, 99, 99, 99, 255, 255, 255}));
  img.ReadPPM(path.c_str(), 0);
  EXPECT_NEAR(img.Data()[1], 99.0, 1e-4);
  WriteBytes(path.str(), "P6\n2 1\n255\n" + Repeat(1, 5));
  const iImageR before(img);
  EXPECT_EQ(ThrownText([&] { img.ReadPPM(path.c_str(), 0); }), Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_TRUE(SameBits(img, before));
}

}  // namespace

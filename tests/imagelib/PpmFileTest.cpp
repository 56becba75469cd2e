// Binary PPM files of three real planes: ReadPPMheader, ReadPPM and WritePPM.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "PpmFile.h"
#include "TestSupport.h"
#include "iImageR.h"

namespace {

using testsupport::Err;
using testsupport::ReadBytes;
using testsupport::TempPath;
using testsupport::ThrownText;
using testsupport::WriteBytes;

// Copies the listed values into a zero-cleared nv x nh plane in storage order, so a list shorter
// than the plane leaves the remaining samples at 0.
iImageR Plane(long nv, long nh, std::initializer_list<double> values) {
  iImageR img(nv, nh, iClear::Yes);
  long i = 0;
  for (double x : values) {
    img.Data()[i] = static_cast<RealDat>(x);
    ++i;
  }
  return img;
}

TEST(PpmFiles, WriteClampsAndTruncatesThenReadsBack) {
  TempPath path("clamp.ppm");
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  iImageR R = Plane(1, 3, {-3.5, 17.9, 300});
  iImageR G = Plane(1, 3, {0.99, 255, 254.999});
  iImageR B = Plane(1, 3, {0, 1e30, 0});
  B.Data()[2] = nan;
  WritePPM(path.c_str(), R, G, B);
  // The file must be the three-line header for 3 columns and 1 row, then exactly nine pixel bytes,
  // three per pixel, with nothing after them.
  EXPECT_EQ(ReadBytes(path.str()),
            std::string("P6\n3 1\n255\n") + std::string("\x00\x00\x00\x11\xff\xff\xff\xfe\x00", 9));

  iImageR r;
  iImageR g;
  iImageR b;
  ReadPPM(path.c_str(), r, g, b);
  ASSERT_EQ(r.Getnv(), 1);
  ASSERT_EQ(r.Getnh(), 3);
  const float expR[] = {0, 17, 255};
  const float expG[] = {0, 255, 254};
  const float expB[] = {0, 255, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.Data()[i], expR[i]) << i;
    EXPECT_EQ(g.Data()[i], expG[i]) << i;
    EXPECT_EQ(b.Data()[i], expB[i]) << i;
  }
}

TEST(PpmFiles, RoundTripOfAllByteValuesKeepsRowOrder) {
  TempPath path("bytes.ppm");
  const long nv = 7;
  const long nh = 13;
  iImageR R(nv, nh, iClear::No);
  iImageR G(nv, nh, iClear::No);
  iImageR B(nv, nh, iClear::No);
  // Index i runs in storage order, so each plane gets a distinct pattern; with 91 pixels the red
  // values run 0..90 and the blue ones run from 255 down to 165.
  for (long i = 0; i < nv * nh; ++i) {
    R.Data()[i] = static_cast<RealDat>(i % 256);
    G.Data()[i] = static_cast<RealDat>((i * 7) % 256);
    B.Data()[i] = static_cast<RealDat>(255 - i % 256);
  }
  WritePPM(path.c_str(), R, G, B);
  // Planes of another size are resized; the file's size wins.
  iImageR r(2, 2, iClear::Yes);
  iImageR g;
  iImageR b(nv, nh, iClear::Yes);
  ReadPPM(path.c_str(), r, g, b);
  // The planes hold whole numbers, so with a tolerance of 0.5 a sample only matches when its byte
  // came back unchanged.
  EXPECT_TRUE(r.isEqual(R, 0.5f));
  EXPECT_TRUE(g.isEqual(G, 0.5f));
  EXPECT_TRUE(b.isEqual(B, 0.5f));
  // Row 1 starts at index nh = 13, so this reads 13 only if rows were written and read in the same
  // order and with the same length.
  EXPECT_EQ(r.Rows()[1][0], 13);
  EXPECT_EQ(b.Rows()[nv - 1][nh - 1], 255 - (nv * nh - 1));
}

TEST(PpmFiles, HeaderWithCommentsLongLinesAndCarriageReturns) {
  TempPath path("comments.ppm");
  // A comment far longer than any line buffer must not turn into a size line.
  const std::string longComment = "#" + std::string(600, 'x') + " 9 9\n";
  // The header puts text after the magic on the same line, has two comment lines, several spaces
  // between the numbers and CRLF line ends; the size line gives the width 2 first and the height 1
  // second.
  WriteBytes(path.str(), "P6 trailing text\n# first\n" + longComment + "2   1\r\n255\r\n" +
                             std::string("\x01\x02\x03\x04\x05\x06", 6));
  iImageR r;
  iImageR g;
  iImageR b;
  ReadPPM(path.c_str(), r, g, b);
  ASSERT_EQ(r.Getnv(), 1);
  ASSERT_EQ(r.Getnh(), 2);
  // Pixel bytes are interleaved per pixel, so the second pixel takes the fourth to sixth bytes, 4,
  // 5 and 6.
  EXPECT_EQ(r.Data()[1], 4);
  EXPECT_EQ(g.Data()[1], 5);
  EXPECT_EQ(b.Data()[1], 6);
}

TEST(PpmFiles, HeaderLeavesFileAtFirstPixel) {
  TempPath path("header.ppm");
  // Maxval 200 is accepted; the size line is width 4 then height 3, which ReadPPMheader reports as
  // nv = 3 rows and nh = 4 columns.
  WriteBytes(path.str(), std::string("P6\n4 3\n200\nXYZ", 14));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  long nv = -1;
  long nh = -1;
  ReadPPMheader(f, &nv, &nh);
  EXPECT_EQ(nv, 3);
  EXPECT_EQ(nh, 4);
  // After the header the stream must sit on the first pixel byte: the one newline after the maxval
  // is consumed and nothing more.
  EXPECT_EQ(std::fgetc(f), 'X');
  std::fclose(f);
}

TEST(PpmFiles, BadHeadersFailAndLeaveThePlanes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string where;
    std::string message;
  };
  const std::string notPpm = "File is not a PPMheader with header P6 (0-255)";
  // The size cases bracket the limits: a side of 1048577 fails, 1048576 columns by 1025 rows fails
  // the header, while 1048576 by 1024 passes it and fails only on the short pixel data. A width
  // beyond the range of long shows as 9223372036854775807, the largest 64-bit long. A blank size
  // line fails on nh, so the width is read first.
  const std::vector<Case> cases = {
      {"empty file", "", "ReadPPMheader", notPpm},
      {"grey magic", "P5\n2 2\n255\n", "ReadPPMheader", notPpm},
      {"ascii magic", "P3\n2 2\n255\n", "ReadPPMheader", notPpm},
      {"no size line", "P6\n# only a comment\n", "ReadPPMheader", "Could not read nh"},
      {"blank size line", "P6\n   \n255\n", "ReadPPMheader", "Could not read nh"},
      {"one number", "P6\n2\n255\n", "ReadPPMheader", "Could not read nv"},
      {"maxval 256", "P6\n1 1\n256\n", "ReadPPMheader", "Range must be within 0 .. 255 for P6"},
      {"maxval -1", "P6\n1 1\n-1\n", "ReadPPMheader", "Range must be within 0 .. 255 for P6"},
      {"negative columns", "P6\n-2 2\n255\n", "ReadPPMheader", "Image size out of range: nh = -2, nv = 2"},
      {"side too large", "P6\n1048577 1\n255\n", "ReadPPMheader",
       "Image size out of range: nh = 1048577, nv = 1"},
      {"too many pixels", "P6\n1048576 1025\n255\n", "ReadPPMheader",
       "Image size out of range: nh = 1048576, nv = 1025"},
      {"beyond long", "P6\n99999999999999999999999 1\n255\n", "ReadPPMheader",
       "Image size out of range: nh = 9223372036854775807, nv = 1"},
      {"short pixel data", std::string("P6\n2 2\n255\n\x01\x02\x03", 14), "iImageUC::ReadCharData",
       "Read Error"},
      // A header that claims a large picture over a few bytes is refused before the
      // pixel buffer is sized.
      {"truncated large picture", "P6\n1048576 1024\n255\nabc", "iImageUC::ReadCharData", "Read Error"},
  };
  // Each case reads into 1 x 2 planes prefilled with 7, 8 and 9. The planes must keep size and
  // values on every failure, including the read errors raised after a valid header, so ReadPPM
  // must not resize or fill them before its pixel data is in.
  for (const Case& c : cases) {
    TempPath path("bad.ppm");
    WriteBytes(path.str(), c.bytes);
    iImageR r(1, 2, RealDat(7));
    iImageR g(1, 2, RealDat(8));
    iImageR b(1, 2, RealDat(9));
    EXPECT_EQ(ThrownText([&] { ReadPPM(path.c_str(), r, g, b); }), Err(c.where, c.message)) << c.name;
    EXPECT_EQ(r.Getnv(), 1) << c.name;
    EXPECT_EQ(r.Getnh(), 2) << c.name;
    EXPECT_EQ(r.Data()[0], 7) << c.name;
    EXPECT_EQ(g.Data()[1], 8) << c.name;
    EXPECT_EQ(b.Data()[0], 9) << c.name;
  }
}

TEST(PpmFiles, EmptyPictureReadsAsEmptyPlanes) {
  TempPath path("empty.ppm");
  // A 0 x 0 picture is a valid header with no pixel bytes, and reading it empties planes that were
  // 2 x 2.
  WriteBytes(path.str(), "P6\n0 0\n255\n");
  iImageR r(2, 2, iClear::Yes);
  iImageR g(2, 2, iClear::Yes);
  iImageR b(2, 2, iClear::Yes);
  ReadPPM(path.c_str(), r, g, b);
  EXPECT_EQ(r.Getnv(), 0);
  EXPECT_EQ(g.Getnh(), 0);
  EXPECT_EQ(b.Size(), 0u);
}

TEST(PpmFiles, OpenFailuresNameThePathAsText) {
  // The path holds printf conversion characters, which the message must carry verbatim; a null
  // path gives the message with nothing after it.
  const std::string missing = testing::TempDir() + "no_such_dir_%s%d/x.ppm";
  iImageR r;
  iImageR g;
  iImageR b;
  EXPECT_EQ(ThrownText([&] { ReadPPM(missing.c_str(), r, g, b); }),
            Err("ReadPPM", "could not open file " + missing));
  EXPECT_EQ(ThrownText([&] { ReadPPM(nullptr, r, g, b); }), Err("ReadPPM", "could not open file "));
  iImageR one(1, 1, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { WritePPM(missing.c_str(), one, one, one); }),
            Err("WritePPM", "could not open file " + missing));
}

TEST(PpmFiles, WriteChecksSizesBeforeOpening) {
  TempPath path("sizes.ppm");
  iImageR a(2, 3, iClear::Yes);
  iImageR wide(2, 4, iClear::Yes);
  iImageR tall(3, 3, iClear::Yes);
  iImageR empty(0, 3, iClear::Yes);
  const std::string inconsistent = Err("WritePPM", "Size of R, G, B not consistent");
  // Mismatched plane sizes and a picture with no rows are refused before the file is opened, so
  // the path still reads back empty at the end.
  EXPECT_EQ(ThrownText([&] { WritePPM(path.c_str(), a, wide, a); }), inconsistent);
  EXPECT_EQ(ThrownText([&] { WritePPM(path.c_str(), a, a, tall); }), inconsistent);
  EXPECT_EQ(ThrownText([&] { WritePPM(path.c_str(), empty, empty, empty); }),
            Err("WritePPM", "Size must be at least 1x1"));
  EXPECT_TRUE(ReadBytes(path.str()).empty());
}

TEST(PpmFiles, WriteFailureIsReported) {
  // /dev/full accepts the open and fails every write that reaches it.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Both the 300 x 300 picture and the single pixel must report the write error, so a failure is
  // caught even when the payload is only three bytes.
  iImageR big(300, 300, RealDat(5));
  EXPECT_EQ(ThrownText([&] { WritePPM("/dev/full", big, big, big); }),
            Err("iImageUC::WriteCharData", "Write Error"));
  iImageR one(1, 1, RealDat(5));
  EXPECT_EQ(ThrownText([&] { WritePPM("/dev/full", one, one, one); }),
            Err("iImageUC::WriteCharData", "Write Error"));
}

}  // namespace

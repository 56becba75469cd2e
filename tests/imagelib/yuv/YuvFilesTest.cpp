// The raw YUV file formats as exact bytes of small images: numbered raw 4:2:0 frames, planar
// 4:2:2 frames, Abekas files, and PGM and PPM through the YUV images; the frame-number rules
// and the messages; every failed read leaving the image as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LibUtil.h"
#include "TestSupport.h"
#include "YuvTestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"
#include "iYUV420UC.h"
#include "iYUV422.h"

namespace {

using testsupport::Err;
using testsupport::kNoThrow;
using testsupport::ReadBytes;
using testsupport::RealImage;
using testsupport::TempPath;
using testsupport::ThrownText;
using testsupport::WriteBytes;
using yuvtest::PlainYUV;
using yuvtest::RandomUC;
using yuvtest::RandomYUV;
using yuvtest::SameBits;
using yuvtest::SameBytes;

// Each value from 0 to 255 becomes one char, so the result compares byte for byte with file
// contents read by ReadBytes.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Repeat(int value, size_t n) {
  return std::string(n, static_cast<char>(value));
}

/// A 4 x 4 frame whose samples show the rounding and clamping of the raw writers.
iYUV420 RoundingFrame() {
  // Luma shows rounding half up (1.4 to 1, 1.5 to 2, 254.5 to 255) and clamping (255.6 to 255, -3
  // to 0). The chroma values are written with 128 added: -128.4 gives 0, 127.6 gives 255, -0.5
  // gives 128, and -200 clamps to 0.
  iYUV420 img(4, 4, iClear::No);
  img.GetY() = RealImage(4, 4, {0, 1.4f, 1.5f, 254.5f, 255.6f, -3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  img.GetU() = RealImage(2, 2, {-128.4f, 127.6f, 0, -0.5f});
  img.GetV() = RealImage(2, 2, {1, 2, 3, -200});
  return img;
}

// Traced from RoundingFrame: V values 1, 2 and 3 become 129, 130 and 131, and -200 becomes -72,
// which clamps to 0.
const std::string kRoundingBytes =
    Bytes({0,   1,   2,   255, 255, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,  // Y
           0,   255, 128, 128,                                               // Cb + 128
           129, 130, 131, 0});                                               // Cr + 128

// ---- Raw 4:2:0 frames ----

TEST(YuvRawFile, FrameBytesRoundedAndClamped) {
  TempPath path("raw420.yuv");
  RoundingFrame().WriteYuv(path.c_str(), 1, 0);
  // 16 bytes of Y, 4 of Cb, 4 of Cr.
  EXPECT_EQ(ReadBytes(path.str()), kRoundingBytes);
  // Reading back removes the 128 offset, so the Cb byte 0 and the Cr byte 0 both return as -128,
  // and the luma byte 255 returns unchanged.
  iYUV420 back(4, 4, iClear::Yes);
  back.ReadYuv(path.c_str(), 1, 0);
  EXPECT_EQ(back.GetY().Data()[3], 255.0f);
  EXPECT_EQ(back.GetU().Data()[0], -128.0f);
  EXPECT_EQ(back.GetV().Data()[3], -128.0f);
  // The byte image writes its bytes as they stand.
  iYUV420UC bytes;
  // The byte image converted from the read-back frame must write the very same 24 bytes, and
  // reading them again must give identical bytes.
  bytes.FromReal(back);
  TempPath other("raw420uc.yuv");
  bytes.WriteYuv(other.c_str(), 1, 0);
  EXPECT_EQ(ReadBytes(other.str()), kRoundingBytes);
  iYUV420UC read(4, 4, iClear::Yes);
  read.ReadYuv(other.c_str(), 1, 0);
  EXPECT_TRUE(SameBytes(read, bytes));
}

// A 2 x 2 frame is 4 Y bytes, 1 Cb and 1 Cr, which is 6 bytes. Writing frame n + 1 appends,
// writing frame n or lower overwrites in place, and frame 1 starts the file afresh.
TEST(YuvRawFile, FramesAreNumberedFromOne) {
  TempPath path("frames.yuv");
  const iYUV420 f1 = PlainYUV(2, 2, 1, 0, 0);
  const iYUV420 f2 = PlainYUV(2, 2, 2, 0, 0);
  const iYUV420 f3 = PlainYUV(2, 2, 3, 0, 0);
  const std::string one = Bytes({1, 1, 1, 1, 128, 128});
  const std::string two = Bytes({2, 2, 2, 2, 128, 128});
  const std::string three = Bytes({3, 3, 3, 3, 128, 128});
  f1.WriteYuv(path.c_str(), 1, 0);
  f2.WriteYuv(path.c_str(), 2, 0);  // appended
  f3.WriteYuv(path.c_str(), 3, 0);
  EXPECT_EQ(ReadBytes(path.str()), one + two + three);
  f1.WriteYuv(path.c_str(), 2, 0);  // overwritten in place
  EXPECT_EQ(ReadBytes(path.str()), one + one + three);
  iYUV420 read(2, 2, iClear::Yes);
  read.ReadYuv(path.c_str(), 3, 0);
  EXPECT_EQ(read.GetY().Data()[0], 3.0f);
  // A frame number more than one past the last frame, or a frame number of 0, throws and leaves
  // the file as it was, as the next check shows.
  const std::string place = "iYUV420::WriteYuv";
  EXPECT_EQ(ThrownText([&] { f1.WriteYuv(path.c_str(), 5, 0); }),
            Err(place, "FrameNumber exceed LastFrame by more than one"));
  EXPECT_EQ(ThrownText([&] { f1.WriteYuv(path.c_str(), 0, 0); }), Err(place, "FrameNumber must be > 0"));
  EXPECT_EQ(ReadBytes(path.str()), one + one + three);
  EXPECT_EQ(ThrownText([&] { read.ReadYuv(path.c_str(), 0, 0); }),
            Err("iYUV420::ReadYuv", "Frame number must be at least 1"));
  // Beyond the last frame the read itself fails, and the image keeps its picture.
  EXPECT_EQ(ThrownText([&] { read.ReadYuv(path.c_str(), 4, 0); }),
            Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_EQ(read.GetY().Data()[0], 3.0f);
  // Frame 1 starts a new file.
  f2.WriteYuv(path.c_str(), 1, 0);
  EXPECT_EQ(ReadBytes(path.str()), two);
}

// A 4 x 4 frame takes 16 + 4 + 4 = 24 bytes, so 36 bytes is one and a half frames. Reading refuses
// the size, and writing frame 2 fails while it counts the frames. Neither the image nor the file
// changes.
TEST(YuvRawFile, FileSizesAndPaths) {
  TempPath path("half.yuv");
  // One and a half frames of a 4 x 4 picture.
  WriteBytes(path.str(), Repeat(9, 36));
  iYUV420 img = PlainYUV(4, 4, 5, 6, 7);
  EXPECT_EQ(ThrownText([&] { img.ReadYuv(path.c_str(), 1, 0); }),
            Err("iYUV420::ReadYuv", "File does not match size of iYuv420"));
  EXPECT_EQ(ThrownText([&] { img.WriteYuv(path.c_str(), 2, 0); }),
            Err("GetLastFrameYuv420", "FileSize does not match Frame Size"));
  EXPECT_TRUE(SameBits(img, PlainYUV(4, 4, 5, 6, 7)));
  EXPECT_EQ(ReadBytes(path.str()), Repeat(9, 36));
  // Paths are arguments of the messages, never formats.
  const std::string odd = testing::TempDir() + "no%s%n%d.yuv";
  // A missing file is reported by FileSize both for a read and for a write beyond frame 1, since
  // that write needs the file's length first.
  EXPECT_EQ(ThrownText([&] { img.ReadYuv(odd.c_str(), 1, 0); }),
            Err("FileSize", "File " + odd + " not existing"));
  EXPECT_EQ(ThrownText([&] { img.WriteYuv(odd.c_str(), 2, 0); }),
            Err("FileSize", "File " + odd + " not existing"));
  const std::string noDir = testing::TempDir() + "missing%s/dir/x.yuv";
  // Writing frame 1 opens the file directly, so a missing directory is reported by the writer
  // itself, for the real image and the byte image alike.
  EXPECT_EQ(ThrownText([&] { img.WriteYuv(noDir.c_str(), 1, 0); }),
            Err("iYUV420::WriteYuv", "Could not open file " + noDir));
  EXPECT_EQ(ThrownText([&] { iYUV420UC(2, 2, iClear::Yes).WriteYuv(noDir.c_str(), 1, 0); }),
            Err("iYUV420UC::WriteYuv", "Could not open file " + noDir));
}

// The real and byte images both refuse to read an empty image, and both refuse to write a frame
// other than 1 of one.
TEST(YuvRawFile, ImagesOfSizeZero) {
  TempPath path("zero.yuv");
  const iYUV420 empty;
  // Frame 1 of nothing is an empty file; any later frame has no place in it.
  empty.WriteYuv(path.c_str(), 1, 0);
  EXPECT_EQ(ReadBytes(path.str()), "");
  EXPECT_EQ(ThrownText([&] { empty.WriteYuv(path.c_str(), 2, 0); }),
            Err("iYUV420::WriteYuv", "Image with size zero not allowed"));
  iYUV420 img;
  EXPECT_EQ(ThrownText([&] { img.ReadYuv(path.c_str(), 1, 0); }),
            Err("iYUV420::ReadYuv", "Image with size zero not allowed"));
  iYUV420UC bytes;
  EXPECT_EQ(ThrownText([&] { bytes.ReadYuv(path.c_str(), 1, 0); }),
            Err("iYUV420UC::ReadYuv", "Image with size zero not allowed"));
  EXPECT_EQ(ThrownText([&] { bytes.WriteYuv(path.c_str(), 3, 0); }),
            Err("iYUV420UC::WriteYuv", "Image with size zero not allowed"));
}

// Stream calls read and write at the current file position: two 4 x 6 frames of 24 + 6 + 6 bytes
// give 72 bytes. The second read is compared through byte images, since b holds real values that
// the file stores rounded.
TEST(YuvRawFile, StreamsReadAndWriteFrameAfterFrame) {
  TempPath path("stream.yuv");
  const iYUV420 a = RandomYUV(4, 6, 1);
  const iYUV420 b = RandomYUV(4, 6, 2);
  {
    UniqueFile f(std::fopen(path.c_str(), "wb"));
    a.WriteYuv(f.get(), 0);
    b.WriteYuv(f.get(), 1);
  }
  EXPECT_EQ(ReadBytes(path.str()).size(), 72u);
  UniqueFile f(std::fopen(path.c_str(), "rb"));
  iYUV420 first(4, 6, iClear::Yes);
  iYUV420 second(4, 6, iClear::Yes);
  first.ReadYuv(f.get(), 0);
  second.ReadYuv(f.get(), 0);
  iYUV420UC expected;
  expected.FromReal(b);
  iYUV420UC got;
  got.FromReal(second);
  EXPECT_TRUE(SameBytes(got, expected));
  // A third frame is not there: nothing changes.
  const iYUV420 before(second);
  EXPECT_EQ(ThrownText([&] { second.ReadYuv(f.get(), 0); }), Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_TRUE(SameBits(second, before));
  iYUV420UC bytes = RandomUC(4, 6, 3);
  const iYUV420UC keep(bytes);
  EXPECT_EQ(ThrownText([&] { bytes.ReadYuv(f.get(), 0); }), Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_TRUE(SameBytes(bytes, keep));
}

// A null stream makes every read and write, in 4:2:0 or 4:2:2 form, throw the low-level read or
// write error, and neither image changes.
TEST(YuvRawFile, NoStreamIsAReadOrWriteErrorAndChangesNothing) {
  FILE* none = nullptr;
  iYUV420 real = RandomYUV(4, 6, 4);
  const iYUV420 realBefore(real);
  iYUV420UC bytes = RandomUC(4, 6, 5);
  const iYUV420UC bytesBefore(bytes);
  const std::string read = Err("iImageUC::ReadCharData", "Read Error");
  const std::string write = Err("iImageUC::WriteCharData", "Write Error");
  EXPECT_EQ(ThrownText([&] { real.ReadYuv(none, 0); }), read);
  EXPECT_EQ(ThrownText([&] { real.WriteYuv(none, 0); }), write);
  EXPECT_EQ(ThrownText([&] { real.ReadYuv422(none, 1, 0); }), read);
  EXPECT_EQ(ThrownText([&] { real.WriteYuv422(none, 0, 0); }), write);
  EXPECT_EQ(ThrownText([&] { bytes.ReadYuv(none, 0); }), read);
  EXPECT_EQ(ThrownText([&] { bytes.WriteYuv(none, 0); }), write);
  EXPECT_EQ(ThrownText([&] { bytes.ReadYuv422(none, 0, 0); }), read);
  EXPECT_EQ(ThrownText([&] { bytes.WriteYuv422(none, 1, 0); }), write);
  EXPECT_TRUE(SameBits(real, realBefore));
  EXPECT_TRUE(SameBytes(bytes, bytesBefore));
}

// ---- Planar 4:2:2 and Abekas ----

TEST(Yuv422File, PlanarFrameBytes) {
  // A 2 x 4 planar 4:2:2 frame is 8 Y bytes, then 2 x 2 Cb and 2 x 2 Cr, 16 bytes in all.
  TempPath path("planar.422");
  iYUV422 frame(2, 4, iClear::No);
  {
    // Y, then two rows of two Cb, then two rows of two Cr; chroma with the offset 128.
    WriteBytes(path.str(), Bytes({10, 20, 30, 40, 50, 60, 70, 80, 0, 128, 255, 129, 1, 2, 3, 4}));
    UniqueFile f(std::fopen(path.c_str(), "rb"));
    frame.ReadYuv422(f.get());
  }
  // Chroma bytes lose the 128 offset: Cb 0 and 255 become -128 and 127, and Cr byte 4 becomes
  // -124. Writing the frame back must reproduce the input file exactly.
  EXPECT_EQ(frame.GetYPlane().Data()[7], 80.0f);
  EXPECT_EQ(frame.GetUPlane().Data()[0], -128.0f);
  EXPECT_EQ(frame.GetUPlane().Data()[2], 127.0f);
  EXPECT_EQ(frame.GetVPlane().Data()[3], -124.0f);
  TempPath out("planar_out.422");
  {
    UniqueFile f(std::fopen(out.c_str(), "wb"));
    frame.WriteYuv422(f.get());
  }
  EXPECT_EQ(ReadBytes(out.str()), ReadBytes(path.str()));
  // A short file leaves the frame as it was.
  WriteBytes(path.str(), Repeat(1, 15));
  UniqueFile f(std::fopen(path.c_str(), "rb"));
  EXPECT_EQ(ThrownText([&] { frame.ReadYuv422(f.get()); }), Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_EQ(frame.GetYPlane().Data()[7], 80.0f);
}

// Each 4:2:0 frame written as 4:2:2 takes 16 Y bytes, 8 Cb and 8 Cr. The chroma is -28 + 128 = 100
// and 50 + 128 = 178. The file holds two such frames, one for each flag value.
TEST(Yuv422File, FromAndTo420Images) {
  TempPath path("frame.422");
  // A uniform colour keeps its bytes through 4:2:2 and back.
  const iYUV420 img = PlainYUV(4, 4, 77, -28, 50);
  {
    UniqueFile f(std::fopen(path.c_str(), "wb"));
    img.WriteYuv422(f.get(), 1, 0);
    img.WriteYuv422(f.get(), 0, 0);
  }
  EXPECT_EQ(ReadBytes(path.str()), Repeat(77, 16) + Repeat(100, 8) + Repeat(178, 8) + Repeat(77, 16) +
                                       Repeat(100, 8) + Repeat(178, 8));
  UniqueFile f(std::fopen(path.c_str(), "rb"));
  iYUV420 progressive(4, 4, iClear::Yes);
  iYUV420 interlaced(4, 4, iClear::Yes);
  progressive.ReadYuv422(f.get(), 1, 0);
  interlaced.ReadYuv422(f.get(), 0, 0);
  EXPECT_TRUE(progressive.isEqual(77, -28, 50, 1e-4f));
  EXPECT_TRUE(interlaced.isEqual(77, -28, 50, 1e-4f));
  // Both frames have been read, so the byte image's read reaches the end of the stream and the
  // image stays cleared.
  iYUV420UC bytes(4, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { bytes.ReadYuv422(f.get(), 1, 0); }),
            Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_TRUE(SameBytes(bytes, iYUV420UC(4, 4, iClear::Yes)));
}

// Abekas samples are cut toward zero before the 128 offset, then clamped. Cb -0.5 gives 0 and then
// 128, -1.9 gives -1 and then 127, 127.9 gives 255, and -200 clamps to 0. Luma 300 clamps to 255
// and -2 to 0.
TEST(YuvAbekasFile, InterleavedBytesTruncated) {
  TempPath path("frame.abk");
  iImageR y = RealImage(2, 4, {254.9f, 1.9f, -2, 300, 5, 6, 7, 8});
  iImageR u = RealImage(2, 2, {-0.5f, -1.9f, 127.9f, -200});
  iImageR v = RealImage(2, 2, {0, 1, 2, 3});
  const iYUV422 frame(y, u, v);
  frame.WriteAbekas(path.c_str());
  // Per pixel pair: Cb + 128, Y left, Cr + 128, Y right; every sample truncated.
  EXPECT_EQ(ReadBytes(path.str()), Bytes({128, 254, 128, 1, 127, 0, 129, 255,  //
                                          255, 5, 130, 6, 0, 7, 131, 8}));
  iYUV422 read(2, 4, iClear::Yes);
  read.ReadAbekas(path.c_str());
  // Reading restores the cut values: luma 254.9 was stored as 254, and Cb byte 127 returns as -1.
  EXPECT_EQ(read.GetYPlane().Data()[0], 254.0f);
  EXPECT_EQ(read.GetUPlane().Data()[1], -1.0f);
  EXPECT_EQ(read.GetVPlane().Data()[3], 3.0f);
  // One byte too long, or missing: refused, the frame keeps its picture.
  WriteBytes(path.str(), ReadBytes(path.str()) + "x");
  EXPECT_EQ(ThrownText([&] { read.ReadAbekas(path.c_str()); }),
            Err("iYUV422:: ReadAbekas", " sizes of field 16=2*2*4 and file 17 do not match"));
  const std::string missing = testing::TempDir() + "none%s.abk";
  EXPECT_EQ(ThrownText([&] { read.ReadAbekas(missing.c_str()); }),
            Err("iYUV422::ReadAbekas", "could not open file " + missing));
  EXPECT_EQ(read.GetYPlane().Data()[0], 254.0f);
  const std::string noDir = testing::TempDir() + "missing/x.abk";
  EXPECT_EQ(ThrownText([&] { frame.WriteAbekas(noDir.c_str()); }),
            Err("iYUV422::WriteAbekas", "could not open file"));

  // Through the 4:2:0 images.
  const iYUV420 img = PlainYUV(4, 4, 90, 10, -10);
  img.WriteAbekas(path.c_str(), 1, 0);
  EXPECT_EQ(ReadBytes(path.str()).substr(0, 8), Bytes({138, 90, 118, 90, 138, 90, 118, 90}));
  iYUV420UC bytes(4, 4, iClear::Yes);
  bytes.ReadAbekas(path.c_str(), 0, 0);
  EXPECT_EQ(bytes.GetU().Data()[0], 138);
  EXPECT_EQ(bytes.GetV().Data()[3], 118);
  TempPath again("again.abk");
  bytes.WriteAbekas(again.c_str(), 1, 0);
  EXPECT_EQ(ReadBytes(again.str()), ReadBytes(path.str()));
}

// ---- PGM and PPM ----

TEST(YuvPgmFile, LuminanceOnly) {
  // The 4 x 2 PGM resizes the 2 x 2 image and clears its chroma. With flag 1 the luma is mapped
  // into 16 to 235: 0 becomes 16 and 255 becomes 235. The byte image's chroma stays at 128.
  TempPath path("luma.pgm");
  WriteBytes(path.str(), "P5\n4 2\n255\n" + Bytes({0, 16, 128, 235, 255, 1, 2, 3}));
  iYUV420 img = PlainYUV(2, 2, 5, 6, 7);
  img.ReadPGM(path.c_str(), 0);
  ASSERT_EQ(img.Getnh(), 4);
  EXPECT_EQ(img.GetY().Data()[3], 235.0f);
  EXPECT_TRUE(img.GetU().isEqual(0.0f, 1e-9f));
  img.ReadPGM(path.c_str(), 1);
  EXPECT_NEAR(img.GetY().Data()[0], 16.0, 1e-4);
  EXPECT_NEAR(img.GetY().Data()[4], 235.0, 1e-3);
  iYUV420UC bytes(2, 2, iClear::Yes);
  bytes.ReadPGM(path.c_str(), 0);
  EXPECT_EQ(bytes.GetY().Data()[2], 128);
  EXPECT_EQ(bytes.GetU().Data()[1], 128);
  bytes.ReadPGM(path.c_str(), 1);
  // 128 * 219/255 + 16 = 125.93, truncated.
  EXPECT_EQ(bytes.GetY().Data()[2], 125);

  TempPath out("luma_out.pgm");
  // The writer rounds 200.4 to 200. With flag 1 it maps luma 16 back to 0, while 255 maps above
  // 255 and raises the range error.
  PlainYUV(2, 2, 200.4f, 9, 9).WritePGM(out.c_str(), 0);
  EXPECT_EQ(ReadBytes(out.str()), "P5\n2 2\n255\n" + Repeat(200, 4));
  PlainYUV(2, 2, 16, 9, 9).WritePGM(out.c_str(), 1);
  EXPECT_EQ(ReadBytes(out.str()), "P5\n2 2\n255\n" + Repeat(0, 4));
  EXPECT_EQ(ThrownText([&] { PlainYUV(2, 2, 255, 0, 0).WritePGM(out.c_str(), 1); }),
            Err("iImageR:: WritePGM", "Range check error"));
  // A cleared byte image writes zeros with flag 0. With flag 1 its zeros map below 0, so the write
  // fails with the same range message.
  iYUV420UC(2, 2, iClear::Yes).WritePGM(out.c_str(), 0);
  EXPECT_EQ(ReadBytes(out.str()), "P5\n2 2\n255\n" + Repeat(0, 4));
  EXPECT_EQ(ThrownText([&] { iYUV420UC(2, 2, iClear::Yes).WritePGM(out.c_str(), 1); }),
            Err("iImageR:: WritePGM", "Range check error"));
}

// A 3-pixel width cannot form 4:2:0 chroma, so both image types refuse it, each with its own
// spelling, and keep their pictures.
TEST(YuvPgmFile, OddSizesLeaveTheImageAsItWas) {
  TempPath path("odd.pgm");
  WriteBytes(path.str(), "P5\n3 2\n255\n" + Repeat(50, 6));
  iYUV420 img = PlainYUV(2, 2, 5, 6, 7);
  EXPECT_EQ(ThrownText([&] { img.ReadPGM(path.c_str(), 0); }),
            Err("iYUV420::ReadPGM", "Vertical and horizontal size must be devisble by two"));
  EXPECT_TRUE(SameBits(img, PlainYUV(2, 2, 5, 6, 7)));
  iYUV420UC bytes = RandomUC(2, 2, 1);
  const iYUV420UC keep(bytes);
  EXPECT_EQ(ThrownText([&] { bytes.ReadPGM(path.c_str(), 0); }),
            Err("iYUV420UC::ReadPGM", "Vertical and horizontal size must be devisable by two"));
  EXPECT_TRUE(SameBytes(bytes, keep));
  // A damaged file too.
  WriteBytes(path.str(), "P5\n4 2\n255\n" + Repeat(50, 7));
  EXPECT_EQ(ThrownText([&] { img.ReadPGM(path.c_str(), 0); }), Err("iImageUC::ReadCharData", "Read Error"));
  EXPECT_TRUE(SameBits(img, PlainYUV(2, 2, 5, 6, 7)));
}

TEST(YuvPpmFile, ThroughRGB) {
  TempPath path("colour.ppm");
  // Pure grey pixels come back grey with neutral colour.
  WriteBytes(path.str(), "P6\n2 2\n255\n" + Repeat(100, 12));
  iYUV420 img;
  img.ReadPPM(path.c_str(), 0);
  ASSERT_EQ(img.Getnv(), 2);
  EXPECT_TRUE(img.isEqual(100, 0, 0, 1e-3f));
  iYUV420UC bytes;
  bytes.ReadPPM(path.c_str(), 1);
  // Studio grey: 100 * 219/255 + 16 = 101.88, rounded.
  EXPECT_EQ(bytes.GetY().Data()[0], 102);
  EXPECT_EQ(bytes.GetU().Data()[0], 128);
  TempPath out("colour_out.ppm");
  // Luma 255 with Cb 0 and Cr 127 must write the same RGB triplet for each of the four pixels.
  PlainYUV(2, 2, 255, 0, 127).WritePPM(out.c_str(), 0);
  EXPECT_EQ(
      ReadBytes(out.str()), "P6\n2 2\n255\n" + Repeat(0, 0) + [] {
        std::string px;
        for (int i = 0; i < 4; ++i) px += Bytes({255, 164, 255});
        return px;
      }());
  // An odd picture cannot be a 4:2:0 image: refused, nothing changes.
  WriteBytes(path.str(), "P6\n3 2\n255\n" + Repeat(100, 18));
  EXPECT_EQ(
      ThrownText([&] { img.ReadPPM(path.c_str(), 0); }),
      Err("iYUV420::ResizeAndClear", "new size must be even in every direction\nInput size was nv=2, nh=3"));
  EXPECT_TRUE(img.isEqual(100, 0, 0, 1e-3f));
}

}  // namespace

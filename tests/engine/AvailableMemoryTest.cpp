#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "AvailableMemory.h"
#include "TestSupport.h"
#include "iException.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "rgb/iXRGB.h"

namespace {

constexpr uint64_t kMB = 1024 * 1024;

struct TextsCase {
  const char* name;
  const char* meminfo;
  const char* cgroupMax;
  const char* cgroupCurrent;
  uint64_t bytes;
};

const TextsCase kTextsCases[] = {
    {"MemAvailable alone", "MemTotal:  8000 kB\nMemFree:   100 kB\nMemAvailable:    2048 kB\n", "", "", 2048 * 1024},
    {"no cgroup limit", "MemAvailable: 4 kB\n", "max\n", "123\n", 4096},
    {"a cgroup limit below it", "MemAvailable: 4096 kB\n", "3000\n", "1000\n", 2000},
    {"a cgroup limit already used up", "MemAvailable: 4096 kB\n", "3000\n", "5000\n", 0},
    {"a cgroup limit without its usage", "MemAvailable: 4096 kB\n", "3000\n", "", 3000},
    {"nothing readable", "", "", "", UINT64_MAX},
    {"a damaged line", "MemAvailable: lots kB\n", "", "", UINT64_MAX},
    {"a line without its unit", "MemAvailable: 12\n", "", "", UINT64_MAX},
    {"a number beyond 64 bits", "MemAvailable: 99999999999999999999999 kB\n", "", "", UINT64_MAX},
    {"kilobytes beyond 64 bits of bytes", "MemAvailable: 18446744073709551615 kB\n", "", "", UINT64_MAX},
    {"a damaged cgroup limit", "MemAvailable: 1 kB\n", "12x\n", "", 1024},
};

TEST(AvailableMemory, TakesTheLowerOfMemAvailableAndTheCgroupRoom) {
  for (const TextsCase& c : kTextsCases) {
    EXPECT_EQ(c.bytes, AvailableMemory::FromTexts(c.meminfo, c.cgroupMax, c.cgroupCurrent).Bytes()) << c.name;
  }
}

TEST(AvailableMemory, TheSystemGivesAFigure) {
  EXPECT_GT(AvailableMemory::FromSystem().Bytes(), 0u);
}


TEST(StabilizerMemory, EstimateGrowsWithThePixelsAndTheBufferedFrames) {
  Korvane::iStabilizer shortEngine(iVectorUC(4, static_cast<unsigned char>(2)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  Korvane::iStabilizer longEngine(iVectorUC(4, static_cast<unsigned char>(20)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(4 * shortEngine.estimateMemory(100, 100), shortEngine.estimateMemory(200, 200));
  EXPECT_LT(shortEngine.estimateMemory(1080, 1920), longEngine.estimateMemory(1080, 1920));
  EXPECT_EQ(0u, shortEngine.estimateMemory(0, 10));
  // Far beyond any memory: saturated, never wrapped round to a small figure.
  EXPECT_EQ(UINT64_MAX, longEngine.estimateMemory(LONG_MAX, LONG_MAX));
}

// Each frame of look-ahead holds a frame more, and beyond the first a pair estimator of its own.
TEST(StabilizerMemory, EstimateGrowsWithTheLookAhead) {
  Korvane::iStabilizer engine(iVectorUC(4, static_cast<unsigned char>(20)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  const uint64_t without = engine.estimateMemory(720, 1280);
  engine.setLookAhead(1);
  const uint64_t one = engine.estimateMemory(720, 1280);
  engine.setLookAhead(8);
  const uint64_t eight = engine.estimateMemory(720, 1280);
  EXPECT_EQ(without + 3 * 720 * 1280, one);
  EXPECT_GE(eight - one, 7u * (3 + 60) * 720 * 1280);
}

TEST(StabilizerMemory, AHugeFrameSizeIsRefusedClearlyAndANormalOnePasses) {
  Korvane::iStabilizer engine(iVectorUC(4, static_cast<unsigned char>(20)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  engine.setAvailableMemory(512 * kMB);
  try {
    engine.checkMemoryFor(8000, 8000);
    FAIL() << "an 8000x8000 frame fitted in 512 MB";
  } catch (const iException& e) {
    const std::string text = e.what();
    EXPECT_NE(std::string::npos, text.find("iStabilizer::checkMemoryFor")) << text;
    EXPECT_NE(std::string::npos, text.find("frames of 8000x8000 pixels need about")) << text;
    EXPECT_NE(std::string::npos, text.find("but only 512 MB are available")) << text;
  }
  EXPECT_NO_THROW(engine.checkMemoryFor(576, 720));
}

TEST(StabilizerMemory, TheFirstFrameIsRefusedBeforeItIsBuffered) {
  Korvane::iStabilizer engine(iVectorUC(4, static_cast<unsigned char>(3)), 0, 1, 0, 0, 0, 0, 0, 0, 3);
  const iXRGB frame(64, 80, iClear::Yes);
  // Just below the need of this size: refused, and nothing was taken in.
  engine.setAvailableMemory(engine.estimateMemory(64, 80) - 1);
  const long pending = engine.getPendingImageCount();
  EXPECT_THROW(engine.putNextImage(frame), iException);
  EXPECT_EQ(pending, engine.getPendingImageCount());
  iXRGB out;
  EXPECT_EQ(0, engine.getNextImage(out));
  // Exactly the need: accepted.
  engine.setAvailableMemory(engine.estimateMemory(64, 80));
  EXPECT_NO_THROW(engine.putNextImage(frame));
  EXPECT_EQ(pending - 1, engine.getPendingImageCount());
}

}  // namespace

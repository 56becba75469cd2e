// The type-1 DV AVI writer: files of one interleaved stream that libavformat reads whole,
// with OpenDML indexes once the file passes the RIFF limit (made small here), with or
// without 'rec ' lists, and write failures reported.

#include <fstream>
#include <iterator>

#include "FilterTestSupport.h"
#include "filters/AviHeaderScan.h"
#include "filters/ByteSink.h"
#include "filters/DvAviWriter.h"

namespace filtertest {
namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts each place the four-character id appears anywhere in the bytes, chunk headers and frame
// data alike. After a hit the search resumes four bytes on, so ids are taken as four characters
// long.
size_t Count(const std::string& bytes, const char* id) {
  size_t n = 0;
  for (size_t at = bytes.find(id); at != std::string::npos; at = bytes.find(id, at + 4)) ++n;
  return n;
}

// Writes each block at its absolute offset with seekp, so the writer may go back over bytes it
// wrote earlier. The ofstream's failure state sticks: after one failed write, every later WriteAt
// returns E_FAIL.
class FileSink : public CByteSink {
 public:
  explicit FileSink(const std::string& path) : m_out(path, std::ios::binary) {}
  HRESULT WriteAt(int64_t offset, const BYTE* data, size_t size) override {
    m_out.seekp(offset);
    m_out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return m_out ? S_OK : E_FAIL;
  }

 private:
  std::ofstream m_out;
};

TEST(DvAviWriter, WritesOneInterleavedStreamThatReadsBackWholeWithOrWithoutOpenDml) {
  TempDir dir;
  const auto frames = cliptest::MakeDvFrames(20, true);
  ASSERT_EQ(20u, frames.size());
  // limit is the RIFF size the writer is given. Only the two cases with the 1 MB limit are
  // expected to turn to OpenDML.
  const struct {
    const char* name;
    uint64_t limit;
    InterleavingMode mode;
    bool openDml;
  } kCases[] = {
      {"one RIFF", CDvAviWriter::kDefaultRiffLimit, INTERLEAVE_NONE, false},
      {"one RIFF, interleaved", CDvAviWriter::kDefaultRiffLimit, INTERLEAVE_FULL, false},
      {"OpenDML beyond a 1 MB limit", 1 << 20, INTERLEAVE_NONE, true},
      {"OpenDML, interleaved", 1 << 20, INTERLEAVE_CAPTURE, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".avi");
    {
      FileSink sink(path);
      // 2,500,000 units of 100 ns are a quarter second. At 40 ms a frame that is six frames per
      // 'rec ' list, so 20 frames give lists of 6, 6, 6 and 2, the four counted below.
      const REFERENCE_TIME quarterSecond = 2500000;
      CDvAviWriter writer(&sink, nullptr, c.mode, quarterSecond, c.limit);
      for (const auto& f : frames) ASSERT_EQ(S_OK, writer.WriteFrame(f.data(), f.size()));
      ASSERT_EQ(S_OK, writer.Finish());
      EXPECT_EQ(c.openDml, writer.UsesOpenDml());
      EXPECT_EQ(20u, writer.Frames());
    }
    const std::string bytes = Bytes(path);
    vt::AviHeaderFacts header;
    ASSERT_TRUE(vt::ScanAviHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &header));
    EXPECT_EQ(1, header.streams);
    EXPECT_TRUE(header.interleavedDv);
    // The legacy idx1 index is written exactly once, with or without OpenDML.
    EXPECT_EQ(1u, Count(bytes, "idx1"));
    if (c.openDml) {
      // Each RIFF holds about 7 frames of the 1 MB: three RIFFs, each with its index.
      EXPECT_EQ(2u, Count(bytes, "AVIX"));
      EXPECT_EQ(3u, Count(bytes, "ix00"));
      EXPECT_EQ(1u, Count(bytes, "indx"));
      EXPECT_EQ(1u, Count(bytes, "dmlh"));
    } else {
      EXPECT_EQ(0u, Count(bytes, "AVIX"));
      EXPECT_EQ(0u, Count(bytes, "indx"));
      // With one RIFF, its size field covers the whole file less the eight bytes of its own id and
      // size.
      EXPECT_EQ(static_cast<uint32_t>(bytes.size() - 8), header.riffSize);
    }
    // Frames of a quarter second (six of 40 ms) per 'rec ' list when interleaved; a new
    // RIFF starts a new list.
    if (c.mode == INTERLEAVE_NONE)
      EXPECT_EQ(0u, Count(bytes, "rec "));
    else if (!c.openDml)
      EXPECT_EQ(4u, Count(bytes, "rec "));
    else
      EXPECT_GE(Count(bytes, "rec "), 4u);
    const cliptest::FileFacts facts = cliptest::ReadFile(path, true);
    ASSERT_GE(facts.videoIndex, 0);
    EXPECT_EQ(20u, facts.streams[static_cast<size_t>(facts.videoIndex)].packetSizes.size());
    EXPECT_EQ(20u, facts.pictures.size());
    // The header declares one stream, yet the demuxer finds audio: it is carried inside the DV
    // frames.
    EXPECT_GE(facts.audioIndex, 0);
  }
}

TEST(DvAviWriter, RefusesFramesOfOtherSizesAndReportsWriteFailures) {
  class FailingSink : public CByteSink {
   public:
    HRESULT WriteAt(int64_t offset, const BYTE*, size_t) override {
      return offset > 100000 ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : S_OK;
    }
  } sink;
  const auto frames = cliptest::MakeDvFrames(3, false);
  ASSERT_EQ(3u, frames.size());
  // No interleaving and no quarter-second spacing, and no RIFF limit argument.
  CDvAviWriter writer(&sink, nullptr, INTERLEAVE_NONE, 0);
  std::vector<uint8_t> odd(1000, 0);
  // A 1000-byte frame is no DV frame size, and it is refused both before and after a real frame
  // has been taken.
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, writer.WriteFrame(odd.data(), odd.size()));
  ASSERT_EQ(S_OK, writer.WriteFrame(frames[0].data(), frames[0].size()));
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, writer.WriteFrame(odd.data(), odd.size()));
  // By now the writing has passed offset 100000, where the sink starts failing, so this frame's
  // write reports the disk-full code.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), writer.WriteFrame(frames[1].data(), frames[1].size()));
  // Once failed, it stays failed.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), writer.Finish());
}

}  // namespace
}  // namespace filtertest

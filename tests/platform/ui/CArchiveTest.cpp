/*
 * Checks CArchive's byte format by storing values through a CFile into a temporary file, comparing
 * the raw bytes, and loading them back. Integers and doubles are little-endian, and a text carries
 * a length prefix of one, three or seven bytes. A load that runs past the end of the file throws
 * CFileException and leaves its target unchanged.
 */
#include "CArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Each process writes its own file under TempDir, named with its process id, and TearDown deletes
// it; Bytes and WriteBytes read or replace the whole file.
class ArchiveFile : public testing::Test {
 protected:
  void SetUp() override { path = testing::TempDir() + "archive_" + std::to_string(getpid()) + ".bin"; }
  void TearDown() override { std::remove(path.c_str()); }
  std::vector<unsigned char> Bytes() const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
  void WriteBytes(const std::vector<unsigned char>& bytes) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string path;
};

TEST_F(ArchiveFile, NumbersAreLittleEndian) {
  {
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    CArchive archive(&file, CArchive::store);
    archive << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<LONG>(-2)
            << static_cast<DWORD>(0x789ABCDE);
    archive.Close();
  }
  // The LONG -2 is two's complement, so its four bytes are FE FF FF FF.
  EXPECT_EQ(Bytes(), (std::vector<unsigned char>{0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xDE, 0xBC, 0x9A, 0x78}));
  CFile file;
  ASSERT_TRUE(file.Open(path, CFile::modeRead));
  CArchive archive(&file, CArchive::load);
  BYTE b;
  WORD w;
  LONG l;
  DWORD d;
  archive >> b >> w >> l >> d;
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(w, 0x3456);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(d, 0x789ABCDEu);
  // The file holds exactly 11 bytes, so a further read throws.
  EXPECT_THROW(archive >> b, CFileException);
}

TEST_F(ArchiveFile, TextLengthsTakeOneThreeOrSevenBytes) {
  struct Case {
    size_t length;
    std::vector<unsigned char> prefix;
  };
  // A length under 255 takes one byte; otherwise it takes 0xFF and a WORD, and when the WORD would
  // be 0xFFFE or more it takes 0xFF, 0xFFFF and a DWORD. For 0x10000 that gives FF, FF FF, then 00
  // 00 01 00.
  const Case cases[] = {{0, {0x00}},
                        {254, {0xFE}},
                        {255, {0xFF, 0xFF, 0x00}},
                        {0xFFFD, {0xFF, 0xFD, 0xFF}},
                        // 0xFF, 0xFFFE would mark a Unicode text to other readers of archives.
                        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
                        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}}};
  for (const Case& c : cases) {
    const std::string text(c.length, 'q');
    {
      CFile file;
      ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
      CArchive archive(&file, CArchive::store);
      archive << text;
      archive.Flush();
    }
    const auto bytes = Bytes();
    // The size check proves that nothing besides the prefix and the characters is written.
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix)
        << c.length;
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    std::string back;
    archive >> back;
    EXPECT_EQ(back, text);
  }
}

TEST_F(ArchiveFile, ATextOf0xFFFEBytesInTheWordFormStillReads) {
  // As texts of that length were written before.
  std::vector<unsigned char> bytes = {0xFF, 0xFE, 0xFF};
  bytes.resize(3 + 0xFFFE, 'w');
  // The trailing 0x2A shows that the reader takes exactly 0xFFFE characters after the three-byte
  // prefix.
  bytes.push_back(0x2A);
  WriteBytes(bytes);
  CFile file;
  ASSERT_TRUE(file.Open(path, CFile::modeRead));
  CArchive archive(&file, CArchive::load);
  std::string text;
  BYTE after = 0;
  archive >> text >> after;
  EXPECT_EQ(text, std::string(0xFFFE, 'w'));
  EXPECT_EQ(after, 0x2A);
}

TEST_F(ArchiveFile, ATextLongerThanTheFileThrowsWithoutReadingIt) {
  // The prefix escapes to a DWORD of 0x7FFFFFFF, while only two bytes follow it.
  WriteBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'});
  CFile file;
  ASSERT_TRUE(file.Open(path, CFile::modeRead));
  CArchive archive(&file, CArchive::load);
  std::string text = "kept";
  EXPECT_THROW(archive >> text, CFileException);
  EXPECT_EQ(text, "kept");
}

TEST_F(ArchiveFile, DoublesAreTheirEightBytesLittleEndian) {
  {
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    CArchive archive(&file, CArchive::store);
    archive << 1.5 << -0.0 << 29.97;
    archive.Close();
  }
  const std::vector<unsigned char> bytes = Bytes();
  ASSERT_EQ(bytes.size(), 24u);
  // 1.5 is 0x3FF8000000000000 and -0.0 is only the sign bit, and each lies low byte first; 29.97
  // is checked only by reading it back.
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 16),
            (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x80}));
  CFile file;
  ASSERT_TRUE(file.Open(path, CFile::modeRead));
  CArchive archive(&file, CArchive::load);
  double a = 0, b = 0, c = 0;
  archive >> a >> b >> c;
  EXPECT_EQ(a, 1.5);
  EXPECT_TRUE(b == 0.0 && std::signbit(b));
  EXPECT_EQ(c, 29.97);
  double kept = 7.0;
  EXPECT_THROW(archive >> kept, CFileException);
  EXPECT_EQ(kept, 7.0);
}

}  // namespace

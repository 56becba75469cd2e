// Time codes, file facts and the version reader.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AppTestSupport.h"
#include "CArchive.h"
#include "CQXFileInfo.h"
#include "CQXTimeCode.h"
#include "CQXVersionInfo.h"

namespace apptest {
namespace {

// Full forms separate frames with ':' for PAL and custom rates, '.' for 30 fps and ',' for drop
// frame; short forms leave frames out, and hours too when they are 0. For example, 3661.52 s is 1
// h 1 min 1 s plus 0.52 × 25 = 13 frames. At 29.97 fps, 60 s is 1798 frames, which drop-frame
// numbering shows as 59 s and frame 28; 600 s is 17982 frames, exactly ten minutes.
TEST(TimeCode, FormatsEachTypeInFullAndShortForm) {
  const struct {
    double seconds;
    int type;
    double rate;
    const char* full;
    const char* brief;
  } kCases[] = {
      {3661.52, CQXTimeCode::kPal, 25.0, "01:01:01:13", "01:01:01"},  // fraction >= 0.5 adds a millisecond
      {59.0, CQXTimeCode::kPal, 25.0, "00:00:59:00", "00:59"},
      {0.0, CQXTimeCode::kPal, 25.0, "00:00:00:00", "00:00"},
      {1.0, CQXTimeCode::kNtsc30, 30.0, "00:00:01.00", "00:01"},
      {60.0, CQXTimeCode::kNtscDrop, 29.97, "00:00:59,28", "00:59"},  // a dropped frame number
      {600.0, CQXTimeCode::kNtscDrop, 29.97, "00:10:00,00", "10:00"},  // every tenth minute keeps it
      {10.5, CQXTimeCode::kCustom, 24.0, "00:00:10:12", "00:10"},
      {3725.0, 3, 25.0, "00:00:00:00", "00:00"},  // type 3 has no format
      {3725.0, 9, 25.0, "00:00:00:00", "00:00"},
  };
  // The time is set directly, then SetType picks the format and rate.
  for (const auto& c : kCases) {
    CQXTimeCode code;
    code.m_Time = c.seconds;
    code.SetType(c.type, c.rate);
    SCOPED_TRACE(c.full);
    // Format(0) gives the full form and Format(1) the short one.
    EXPECT_EQ(c.full, code.Format(0));
    EXPECT_EQ(c.brief, code.Format(1));
  }
}

// The constructor picks the type from the rate: 25 gives PAL, 30 the 30-fps type, 29.97 drop
// frame, and any other rate the custom type, which keeps that rate.
TEST(TimeCode, TheRateChoosesTheType) {
  EXPECT_EQ(CQXTimeCode::kPal, CQXTimeCode(1.0, 25.0).m_Type);
  EXPECT_EQ(CQXTimeCode::kNtsc30, CQXTimeCode(1.0, 30.0).m_Type);
  EXPECT_EQ(CQXTimeCode::kNtscDrop, CQXTimeCode(1.0, 29.97).m_Type);
  const CQXTimeCode film(1.0, 24.0);
  EXPECT_EQ(CQXTimeCode::kCustom, film.m_Type);
  EXPECT_EQ(24.0, film.m_FrameRate);
  EXPECT_EQ("00:00:01.00", CQXTimeCode(1.0, 30.0).Format(0));
  CQXTimeCode fixed;
  fixed.SetType(CQXTimeCode::kNtsc30, 12.0);  // the fixed types keep their own rate
  EXPECT_EQ(30.0, fixed.m_FrameRate);
  // Times no code can show do not break the formatting.
  CQXTimeCode huge(1e300, 25.0);
  EXPECT_FALSE(huge.Format(0).empty());
}

// SetPath looks the path up, returns 1 when it is found and splits the name. The extension starts
// at the last dot after the last separator, so a dot in a folder name doesn't count, and a name
// that starts with a dot is all extension.
TEST(FileInfo, FindsFilesAndFoldersAndSplitsNames) {
  TempDir dir;
  const std::string file = dir.file("clip.avi");
  std::fclose(std::fopen(file.c_str(), "w"));
  CQXFileInfo info;
  EXPECT_EQ(1, info.SetPath(file));
  EXPECT_TRUE(info.GetEntry().found);
  EXPECT_FALSE(info.IsDirectory());
  EXPECT_EQ("clip", info.GetBaseName());
  EXPECT_EQ(".avi", info.GetExtension());
  EXPECT_EQ(1, CQXFileInfo(dir.path()).IsDirectory() ? 1 : 0);

  // A lookup that fails: SetPath zeroes the entry, Refresh keeps it.
  EXPECT_EQ(1, info.SetPath(file));
  // The file is removed so the next lookups fail.
  std::remove(file.c_str());
  EXPECT_EQ(0, info.Refresh());
  EXPECT_TRUE(info.GetEntry().found);
  EXPECT_EQ(0, info.SetPath(file));
  EXPECT_FALSE(info.GetEntry().found);

  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } kSplits[] = {{"/dir/clip.avi", "/dir/", "clip", ".avi"},
                 {"clip", "", "clip", ""},
                 {"/a.b/clip", "/a.b/", "clip", ""},
                 {"/dir/archive.tar.gz", "/dir/", "archive.tar", ".gz"},
                 {"/dir/.hidden", "/dir/", "", ".hidden"}};
  for (const auto& s : kSplits) {
    std::string folder, name, extension;
    CQXFileInfo::SplitPath(s.path, &folder, &name, &extension);
    EXPECT_EQ(s.folder, folder) << s.path;
    EXPECT_EQ(s.name, name) << s.path;
    EXPECT_EQ(s.extension, extension) << s.path;
  }
}

// Either slash ends the folder, mixed freely. A single letter followed by a colon at the start is
// a drive and goes to the folder even when no separator follows; a digit or two letters before the
// colon make it part of the name.
TEST(FileInfo, SplitsAtEitherSeparatorAfterADriveLetter) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } kSplits[] = {
      {"/home/me/clip.avi", "/home/me/", "clip", ".avi"},
      {"C:\\dir\\clip.avi", "C:\\dir\\", "clip", ".avi"},
      {"c:clip.avi", "c:", "clip", ".avi"},  // a drive without a folder
      {"\\dir\\sub\\clip.avi", "\\dir\\sub\\", "clip", ".avi"},
      {"dir\\clip.avi", "dir\\", "clip", ".avi"},
      {"C:/dir\\sub/clip.avi", "C:/dir\\sub/", "clip", ".avi"},
      {"/home/me\\clip.avi", "/home/me\\", "clip", ".avi"},
      {"C:\\dir\\clip", "C:\\dir\\", "clip", ""},
      {"C:\\a.b\\clip", "C:\\a.b\\", "clip", ""},
      {"C:\\a.b\\clip.tar.gz", "C:\\a.b\\", "clip.tar", ".gz"},
      {"C:\\dir\\", "C:\\dir\\", "", ""},
      {"/dir.d/", "/dir.d/", "", ""},
      {"C:", "C:", "", ""},
      {"C:.avi", "C:", "", ".avi"},
      {"1:clip.avi", "", "1:clip", ".avi"},  // no drive: a letter must come first
      {"ab:clip.avi", "", "ab:clip", ".avi"},
      {"", "", "", ""},
  };
  for (const auto& s : kSplits) {
    // Set to "x" first, so every output must be written, even when it comes out empty.
    std::string folder = "x", name = "x", extension = "x";
    CQXFileInfo::SplitPath(s.path, &folder, &name, &extension);
    EXPECT_EQ(s.folder, folder) << s.path;
    EXPECT_EQ(s.name, name) << s.path;
    EXPECT_EQ(s.extension, extension) << s.path;
  }
  // The instance accessors split backslash paths the same way.
  CQXFileInfo info;
  info.SetPath("C:\\dir\\clip.avi");
  EXPECT_EQ("clip", info.GetBaseName());
  EXPECT_EQ(".avi", info.GetExtension());
}

// --- Archives of time codes and file facts ---

/// An archive file in a scratch folder: objects stored into it, its bytes, objects loaded
/// from bytes.
class KitArchive : public testing::Test {
 protected:
  // Serializes the object, then closes the archive and the file before reading, so every stored
  // byte is on disk.
  std::vector<unsigned char> Store(CObject& object) {
    CFile file;
    EXPECT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    CArchive archive(&file, CArchive::store);
    object.Serialize(archive);
    archive.Close();
    file.Close();
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
  /// Loads the object from the bytes; false when the load threw CFileException.
  bool Load(CObject& object, const std::vector<unsigned char>& bytes) {
    {
      // The stream closes at the end of this block, before the file is opened for loading.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CFile file;
    EXPECT_TRUE(file.Open(path, CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    try {
      object.Serialize(archive);
    } catch (const CFileException&) {
      return false;
    }
    return true;
  }
  // The double's bits as eight bytes, low byte first: the order the archive uses.
  static std::vector<unsigned char> Double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    return bytes;
  }
  // dir must stay declared before path, as path is built from it when the fixture is constructed.
  TempDir dir;
  std::string path = dir.file("archive.bin");
};

// An archive holds the time and the rate as eight-byte doubles, then the type as four
// little-endian bytes, so type −1 is FF FF FF FF. The expected bytes use m_FrameRate after
// SetType, as the fixed types replace the given rate.
TEST_F(KitArchive, TimeCodesArchiveTimeRateAndTypeInTwentyBytes) {
  const struct {
    double seconds;
    int type;
    double rate;
  } kCases[] = {{3661.52, CQXTimeCode::kPal, 25.0},
                {60.0, CQXTimeCode::kNtscDrop, 29.97},
                {10.5, CQXTimeCode::kCustom, 24.0},
                {-2.25, 3, 12.5},  // a type without a format is carried as it is
                {0.0, -1, 0.0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    CQXTimeCode code;
    code.m_Time = c.seconds;
    code.SetType(c.type, c.rate);
    std::vector<unsigned char> expected = Double(code.m_Time);
    const std::vector<unsigned char> rate = Double(code.m_FrameRate);
    expected.insert(expected.end(), rate.begin(), rate.end());
    const uint32_t type = static_cast<uint32_t>(c.type);
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<unsigned char>(type >> (8 * i)));
    const std::vector<unsigned char> bytes = Store(code);
    EXPECT_EQ(expected, bytes);
    CQXTimeCode back;
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(code.m_Time, back.m_Time);
    EXPECT_EQ(code.m_FrameRate, back.m_FrameRate);
    EXPECT_EQ(code.m_Type, back.m_Type);
    EXPECT_EQ(code.Format(0), back.Format(0));
  }
}

// A 20-byte archive cut after 0, 7, 8, 16 or 19 bytes throws, and the time code keeps its earlier
// time, rate and type, so no field is assigned before all of them are read.
TEST_F(KitArchive, AShortTimeCodeArchiveThrowsAndKeepsTheTimeCode) {
  CQXTimeCode source(59.0, 30.0);
  const std::vector<unsigned char> whole = Store(source);
  ASSERT_EQ(20u, whole.size());
  for (size_t length : {0u, 7u, 8u, 16u, 19u}) {
    SCOPED_TRACE(length);
    CQXTimeCode code(12.0, 24.0);
    EXPECT_FALSE(Load(code, std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(length))));
    EXPECT_EQ(12.0, code.m_Time);
    EXPECT_EQ(24.0, code.m_FrameRate);
    EXPECT_EQ(CQXTimeCode::kCustom, code.m_Type);
  }
}

// An archive holds a text and then the path, each with a one-byte length here: empty text 0, then
// 15 path characters. Loading replaces the path, splits it again and clears the entry without
// looking the path up.
TEST_F(KitArchive, FileFactsArchiveTheTextAndThePathButNotTheEntry) {
  CQXFileInfo info;
  info.SetPath("C:\\dir\\clip.avi");
  const std::vector<unsigned char> bytes = Store(info);
  std::vector<unsigned char> expected = {0, 15};
  for (char c : std::string("C:\\dir\\clip.avi")) expected.push_back(static_cast<unsigned char>(c));
  EXPECT_EQ(expected, bytes);

  // Loaded over facts of a file that exists: the path is the archive's and nothing is known
  // of it until it is looked up.
  const std::string file = dir.file("here.avi");
  std::fclose(std::fopen(file.c_str(), "w"));
  CQXFileInfo back(file);
  ASSERT_TRUE(back.GetEntry().found);
  ASSERT_TRUE(Load(back, bytes));
  EXPECT_EQ("C:\\dir\\clip.avi", back.GetPath());
  EXPECT_EQ("clip", back.GetBaseName());
  EXPECT_EQ(".avi", back.GetExtension());
  EXPECT_FALSE(back.GetEntry().found);

  // The text travels with the path, though nothing else reads it.
  std::vector<unsigned char> withText = {4, 'n', 'o', 't', 'e', 0};
  CQXFileInfo noted;
  ASSERT_TRUE(Load(noted, withText));
  EXPECT_EQ("", noted.GetPath());
  EXPECT_EQ(withText, Store(noted));
}

// The cut archives end before or inside the text, before the path's length, inside the path, and
// inside lengths that begin with 0xFF. Each load throws and keeps the earlier path and found
// entry.
TEST_F(KitArchive, AShortFileFactsArchiveThrowsAndKeepsTheFacts) {
  const std::string file = dir.file("kept.avi");
  std::fclose(std::fopen(file.c_str(), "w"));
  const std::vector<std::vector<unsigned char>> kShort = {
      {}, {3, 'a', 'b'}, {0}, {0, 9, '/', 'x'}, {0, 0xFF, 0x10}, {0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01}};
  for (const auto& bytes : kShort) {
    SCOPED_TRACE(bytes.size());
    CQXFileInfo info(file);
    EXPECT_FALSE(Load(info, bytes));
    EXPECT_EQ(file, info.GetPath());
    EXPECT_TRUE(info.GetEntry().found);
  }
}

// Version texts come from this test program's own version resource. An unknown value name gives an
// empty text, and so does every text of a file without a version resource.
TEST(VersionInfo, ReadsTheProgramsVersionTextsAndNothingFromAFileWithoutThem) {
  const CQXVersionInfo self;  // this test program carries the application's resources
  EXPECT_EQ("Vantaglide", self.GetProductName());
  EXPECT_EQ("Korvane", self.GetCompanyName());
  EXPECT_EQ("4, 2, 5, 0", self.GetFileVersion());
  EXPECT_EQ("4, 2, 5, 0", self.GetProductVersion());
  EXPECT_FALSE(self.GetLegalCopyright().empty());
  EXPECT_EQ("", self.GetValue("NoSuchValue"));
  const CQXVersionInfo none("/bin/true");
  EXPECT_EQ("", none.GetProductName());
}

}  // namespace
}  // namespace apptest

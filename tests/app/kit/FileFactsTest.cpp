// Time codes, file facts and the version reader.

#include <sys/stat.h>

#include <cstdio>

#include "AppTestSupport.h"
#include "CQXFileInfo.h"
#include "CQXTimeCode.h"
#include "CQXVersionInfo.h"

namespace apptest {
namespace {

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
  for (const auto& c : kCases) {
    CQXTimeCode code;
    code.m_Time = c.seconds;
    code.SetType(c.type, c.rate);
    SCOPED_TRACE(c.full);
    EXPECT_EQ(c.full, code.Format(0));
    EXPECT_EQ(c.brief, code.Format(1));
  }
}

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
    std::string folder = "x", name = "x", extension = "x";
    CQXFileInfo::SplitPath(s.path, &folder, &name, &extension);
    EXPECT_EQ(s.folder, folder) << s.path;
    EXPECT_EQ(s.name, name) << s.path;
    EXPECT_EQ(s.extension, extension) << s.path;
  }
  CQXFileInfo info;
  info.SetPath("C:\\dir\\clip.avi");
  EXPECT_EQ("clip", info.GetBaseName());
  EXPECT_EQ(".avi", info.GetExtension());
}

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

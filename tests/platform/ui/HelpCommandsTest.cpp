// Help files: the HTML guide that stands for a help file's name, and WinHelp opening it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "DialogTestHooks.h"
#include "HelpCommands.h"

namespace {

class HelpGuides : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/vg help XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_dir = pattern;
  }
  void TearDown() override {
    vtui::SetShellOpenHook(nullptr);
    for (const std::string& f : m_files) unlink(f.c_str());
    rmdir((m_dir + "/folder.html").c_str());
    rmdir(m_dir.c_str());
  }
  std::string Write(const std::string& name) {
    const std::string path = m_dir + "/" + name;
    std::ofstream(path) << "<html></html>\n";
    m_files.push_back(path);
    return path;
  }
  std::string m_dir;
  std::vector<std::string> m_files;
};

TEST_F(HelpGuides, AHelpFileNameLeadsToItsGuideOrTheProgramsOwn) {
  const std::string english = Write("vantaglide.html");
  mkdir((m_dir + "/folder.html").c_str(), 0755);
  const struct {
    std::string helpFile;
    std::string guide;
  } kCases[] = {
      {m_dir + "/vantaglide.HLP", english},
      {m_dir + "/vantaglide.hlp", english},
      {m_dir + "/vantaglideGER.HLP", english},  // no German guide: the English one
      {m_dir + "/vantaglideFRA.HLP", english},
      {m_dir + "/vantaglideger.HLP", ""},       // not a language's tag
      {m_dir + "/other.HLP", ""},
      {m_dir + "/folder.HLP", ""},               // a folder is no guide
      {m_dir + "/GER.HLP", ""},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.guide, vtui::HelpGuidePath(c.helpFile)) << c.helpFile;
  // A guide of the language's own wins.
  const std::string german = Write("vantaglideGER.html");
  EXPECT_EQ(german, vtui::HelpGuidePath(m_dir + "/vantaglideGER.HLP"));
  EXPECT_EQ(english, vtui::HelpGuidePath(m_dir + "/vantaglide.HLP"));
}

TEST_F(HelpGuides, TheFinderAndTheContentsOpenTheGuideAndQuitOpensNothing) {
  const std::string english = Write("vantaglide.html");
  std::vector<std::string> opened;
  vtui::SetShellOpenHook([&](const std::string& target) {
    opened.push_back(target);
    return 42;
  });
  const std::string helpFile = m_dir + "/vantaglideGER.HLP";
  EXPECT_TRUE(WinHelp(nullptr, helpFile.c_str(), HELP_FINDER, 0));
  EXPECT_TRUE(WinHelp(nullptr, helpFile.c_str(), HELP_CONTENTS, 0));
  EXPECT_TRUE(WinHelp(nullptr, helpFile.c_str(), HELP_QUIT, 0));
  EXPECT_EQ((std::vector<std::string>{english, english}), opened);
  // No guide, or a browser that cannot be started: FALSE.
  EXPECT_FALSE(WinHelp(nullptr, (m_dir + "/missing.HLP").c_str(), HELP_FINDER, 0));
  EXPECT_FALSE(WinHelp(nullptr, nullptr, HELP_FINDER, 0));
  vtui::SetShellOpenHook([](const std::string&) { return 31; });
  EXPECT_FALSE(WinHelp(nullptr, helpFile.c_str(), HELP_FINDER, 0));
  EXPECT_EQ(2u, opened.size());
}

}  // namespace

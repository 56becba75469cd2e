// Help files: the HTML guide that stands for a help file's name, and WinHelp opening it or
// saying in a box why it could not.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DialogTestHooks.h"
#include "HelpCommands.h"
#include "MessageSink.h"
#include "StandInPrograms.h"
#include "UiTestSupport.h"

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
    vtui::SetMessageBoxHook(nullptr);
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
  /// The boxes shown from now on, their texts in order.
  void RecordBoxes() {
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
      m_boxes.push_back(text);
      return IDOK;
    });
  }
  std::string m_dir;
  std::vector<std::string> m_files;
  std::vector<std::string> m_boxes;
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
  RecordBoxes();
  const std::string helpFile = m_dir + "/vantaglideGER.HLP";
  EXPECT_TRUE(WinHelp(nullptr, helpFile.c_str(), HELP_FINDER, 0));
  EXPECT_TRUE(WinHelp(nullptr, helpFile.c_str(), HELP_CONTENTS, 0));
  EXPECT_TRUE(WinHelp(nullptr, helpFile.c_str(), HELP_QUIT, 0));
  EXPECT_EQ((std::vector<std::string>{english, english}), opened);
  EXPECT_TRUE(m_boxes.empty());
  // No guide, or a browser that cannot be started: FALSE.
  EXPECT_FALSE(WinHelp(nullptr, (m_dir + "/missing.HLP").c_str(), HELP_FINDER, 0));
  EXPECT_FALSE(WinHelp(nullptr, nullptr, HELP_FINDER, 0));
  vtui::SetShellOpenHook([](const std::string&) { return 31; });
  EXPECT_FALSE(WinHelp(nullptr, helpFile.c_str(), HELP_FINDER, 0));
  EXPECT_EQ(2u, opened.size());
}

TEST_F(HelpGuides, AGuideThatCannotBeShownIsNamedInABoxWithTheReason) {
  const std::string english = Write("vantaglide.html");
  const std::string helpFile = m_dir + "/vantaglideGER.HLP";
  RecordBoxes();
  const struct {
    const char* what;
    int status;
    BOOL result;
    const char* reason;
  } cases[] = {
      {"no xdg-open", -1, FALSE, "xdg-open could not be started (No such file or directory)"},
      // Started, it fails afterwards: the box comes when it has ended.
      {"no browser set up", 1, TRUE, "xdg-open ended with status 1 (an error in its command line)"},
      {"no opener found", 3, TRUE, "xdg-open ended with status 3 (a required tool could not be found)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StandInPrograms programs(m_dir + "/bin", c.status);
    m_boxes.clear();
    EXPECT_EQ(c.result, WinHelp(nullptr, helpFile.c_str(), HELP_FINDER, 0));
    ASSERT_TRUE(uitest::WaitUntil([&] { return !m_boxes.empty(); }, 60000));
    EXPECT_EQ(std::vector<std::string>{"The help guide " + english + " could not be shown: " + c.reason +
                                       ". Open it in a browser yourself."},
              m_boxes);
  }
  // No guide at all: the box names the program's own guide, which every language falls back to.
  unlink(english.c_str());
  m_boxes.clear();
  EXPECT_FALSE(WinHelp(nullptr, helpFile.c_str(), HELP_FINDER, 0));
  EXPECT_EQ(std::vector<std::string>{"The help guide could not be shown: there is no file " + english + "."},
            m_boxes);
}

}  // namespace

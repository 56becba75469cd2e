// Opening addresses and starting programs: command lines split by the Windows rules, and the
// text never read by a shell (an address holding shell syntax reaches the handler whole).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DialogTestHooks.h"
#include "ShellCommands.h"
#include "UiTestSupport.h"

namespace {

/// A folder (its name holds a space) with a program that writes its arguments, one a line,
/// to args.txt beside it; PATH leads there while the fixture lives.
class FakePrograms : public testing::Test {
protected:
  // mkdtemp replaces the XXXXXX in place; the space in the name checks that paths are never split.
  void SetUp() override {
    char pattern[] = "/tmp/vg shell XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_dir = pattern;
    Write("xdg-open");
    // One script under the name xdg-open, found through PATH by ShellExecute below, and one whose
    // name holds a space, for WinExec.
    Write("record args");
    m_oldPath = getenv("PATH") ? getenv("PATH") : "";
    // Prepended so these scripts are found before any others of the same name.
    setenv("PATH", (m_dir + ":" + m_oldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", m_oldPath.c_str(), 1);
    vtui::SetShellOpenHook(nullptr);
    // x goes too: a test writes it, and text run by a shell would create it.
    for (const char* name : {"xdg-open", "record args", "args.txt", "x"}) unlink((m_dir + "/" + name).c_str());
    rmdir(m_dir.c_str());
  }

  void Write(const std::string& name) {
    const std::string path = m_dir + "/" + name;
    // Writes args.tmp and then renames it, so args.txt appears only once complete and
    // RecordedArguments never reads half a file.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << m_dir
                        << "/args.tmp\"\nmv \"" << m_dir << "/args.tmp\" \"" << m_dir << "/args.txt\"\n";
    chmod(path.c_str(), 0755);
  }

  /// The arguments the program wrote, once it has written them.
  std::vector<std::string> RecordedArguments() {
    const std::string path = m_dir + "/args.txt";
    // The program runs apart from the caller, so the file is awaited; it is removed after reading
    // so the next call waits for fresh output.
    EXPECT_TRUE(uitest::WaitUntil([&] { return access(path.c_str(), F_OK) == 0; }));
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    unlink(path.c_str());
    return lines;
  }

  std::string m_dir;
  std::string m_oldPath;
};

// The result travels in the handle: above 32 means started, smaller values are the SE_ERR codes.
int Code(HINSTANCE result) {
  return static_cast<int>(reinterpret_cast<intptr_t>(result));
}

}  // namespace

// Backslashes are literal except before a quote: 2n then a quote give n and a quote that opens or
// closes, 2n+1 give n and a literal quote, so a\\"b c" gives a\b c; the program name keeps its
// backslashes and ends at its closing quote.
TEST(CommandLine, SplitsAsTheWindowsRuntimeDoes) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog   a\tb  ", {"prog", "a", "b"}},
      {R"("C:\Program Files\Browser\browser.exe" -nohome http://x/)",
       {R"(C:\Program Files\Browser\browser.exe)", "-nohome", "http://x/"}},
      {R"(prog "a b" c)", {"prog", "a b", "c"}},
      {R"(prog a\\b c\d)", {"prog", R"(a\\b)", R"(c\d)"}},
      {R"(prog a\"b)", {"prog", "a\"b"}},
      {R"(prog a\\"b c")", {"prog", R"(a\b c)"}},
      {R"(prog a\\\"b)", {"prog", R"(a\"b)"}},
      {R"(prog "a""b")", {"prog", "a\"b"}},
      {R"(prog "" x)", {"prog", "", "x"}},
      {R"(prog "unclosed arg)", {"prog", "unclosed arg"}},
      {R"("C:\dir\"x y)", {R"(C:\dir\x)", "y"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.words, vtui::SplitCommandLine(c.line)) << c.line;
}

TEST_F(FakePrograms, ShellExecuteHandsTheAddressToTheDesktopWhole) {
  // The address holds a space, a semicolon, an ampersand and $( ); it must arrive as one argument,
  // and x must not exist, as it would if a shell had run the text after the semicolon.
  const std::string address = "http://example.invalid/a b?q=1;touch " + m_dir + "/x&y=$(id)";
  EXPECT_GT(Code(ShellExecute(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW)), 32);
  EXPECT_EQ(std::vector<std::string>{address}, RecordedArguments());
  EXPECT_NE(0, access((m_dir + "/x").c_str(), F_OK));
}

TEST_F(FakePrograms, ShellExecuteAnswersWin32Errors) {
  EXPECT_EQ(SE_ERR_FNF, Code(ShellExecute(nullptr, "open", (m_dir + "/missing.txt").c_str(), nullptr, nullptr, SW_SHOW)));
  EXPECT_EQ(SE_ERR_FNF, Code(ShellExecute(nullptr, "open", "", nullptr, nullptr, SW_SHOW)));
  EXPECT_EQ(SE_ERR_NOASSOC, Code(ShellExecute(nullptr, "print", "http://x/", nullptr, nullptr, SW_SHOW)));
  // No desktop handler to start: no association.
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(SE_ERR_NOASSOC, Code(ShellExecute(nullptr, "open", "http://x/", nullptr, nullptr, SW_SHOW)));
}

TEST_F(FakePrograms, ShellExecuteAsksTheHookInPlaceOfTheDesktop) {
  std::string seen;
  vtui::SetShellOpenHook([&](const std::string& target) {
    seen = target;
    // The hook's answer, 2, is passed back as the result though it is not above 32.
    return 2;
  });
  EXPECT_EQ(2, Code(ShellExecute(nullptr, nullptr, "mailto:someone@example.invalid", nullptr, nullptr, SW_SHOW)));
  EXPECT_EQ("mailto:someone@example.invalid", seen);
}

TEST_F(FakePrograms, WinExecStartsAQuotedProgramPathWithSpacesAndItsArguments) {
  // The third argument holds an escaped quote and a semicolon; it arrives whole as a"b;touch
  // followed by the path, and x is never created.
  const std::string line = "\"" + m_dir + "/record args\" first \"second word\" \"a\\\"b;touch " + m_dir + "/x\"";
  EXPECT_GT(WinExec(line.c_str(), SW_SHOW), 31u);
  const std::vector<std::string> expected = {"first", "second word", "a\"b;touch " + m_dir + "/x"};
  EXPECT_EQ(expected, RecordedArguments());
  EXPECT_NE(0, access((m_dir + "/x").c_str(), F_OK));
  // Found through PATH too, as the original's search path finds programs.
  EXPECT_GT(WinExec("\"record args\" z", SW_SHOW), 31u);
  EXPECT_EQ(std::vector<std::string>{"z"}, RecordedArguments());
}

TEST_F(FakePrograms, WinExecAnswersWin32Errors) {
  EXPECT_EQ(static_cast<UINT>(SE_ERR_FNF), WinExec("\"/no such/program\" x", SW_SHOW));
  EXPECT_EQ(0u, WinExec("", SW_SHOW));
  EXPECT_EQ(0u, WinExec(nullptr, SW_SHOW));
  // A file that is no program cannot run.
  const std::string plain = m_dir + "/x";
  std::ofstream(plain) << "text";
  // The file holds plain text, so starting it answers ERROR_BAD_FORMAT rather than file-not-found.
  EXPECT_EQ(static_cast<UINT>(ERROR_BAD_FORMAT), WinExec(("\"" + plain + "\"").c_str(), SW_SHOW));
}

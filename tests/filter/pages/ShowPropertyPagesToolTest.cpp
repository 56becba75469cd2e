// The developer program show_property_pages: what it says and answers when there is nothing
// to show or nowhere to show it. (Showing the frame needs a person to close it.)

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

/// Runs the program with arguments (shell words) in an environment without a display;
/// standard error and output together.
Outcome RunWords(const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(SHOW_PROPERTY_PAGES_PATH) + " " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) outcome.output.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

Outcome RunTool(const std::string& argument) { return RunWords("'" + argument + "'"); }

}  // namespace

TEST(ShowPropertyPagesTool, SaysWhyItShowsNothing) {
  struct Case {
    const char* argument;
    const char* says;
  };
  const Case cases[] = {
      {"{12345678-0000-0000-0000-000000000001}", "the class is not registered"},
      {"No Such Filter", "is neither a class identifier nor a registered filter's name"},
      {"{not a clsid", "is neither a class identifier nor a registered filter's name"},
      // The test source is registered and has no pages.
      {"{6A1F0C01-3B7D-4E52-9A10-5C2E70110001}", "offers no property pages"},
      {"korvane belvantis", "no display is available"},
      {"{1EBAAFC3-60D1-46D0-A64F-CD224D2193DD}", "no display is available"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunTool(c.argument);
    EXPECT_EQ(1, o.status) << c.argument << ": " << o.output;
    EXPECT_NE(std::string::npos, o.output.find(c.says)) << c.argument << ": " << o.output;
    EXPECT_EQ(0u, o.output.rfind("show_property_pages: ", 0)) << o.output;
  }
}

TEST(ShowPropertyPagesTool, AWrongCommandLineShowsTheUsage) {
  for (const char* words : {"", "a b"}) {
    const Outcome o = RunWords(words);
    EXPECT_EQ(2, o.status) << o.output;
    EXPECT_NE(std::string::npos, o.output.find("usage: show_property_pages")) << o.output;
  }
  const Outcome help = RunWords("--help");
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.output.find("usage: show_property_pages"));
}

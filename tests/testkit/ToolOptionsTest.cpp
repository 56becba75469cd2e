/*
 * Checks the shared option parsers `ParseSize`, `ParseLong`, `ParseList` and `ParseDouble`. Each
 * either returns a value or throws a `UsageError` whose text quotes the input and names the option
 * or the expected form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolOptions.h"

namespace {

using rawvideo::UsageError;

// The text of the UsageError the call threw, or "" when it threw none.
template <class Call>
std::string UsageText(Call&& call) {
  try {
    call();
  } catch (const UsageError& e) {
    return e.what();
  }
  return "";
}

// 'X' is accepted as the separator, and 16384 is the largest side. A number too long for `long` is
// reported as a malformed size, not as an out-of-range one.
TEST(ToolOptions, SizesAreColumnsByRowsWithinTheLimit) {
  struct Case {
    const char* text;
    long cols, rows;
    const char* error;  // "" when accepted
  };
  const Case cases[] = {
      {"720x576", 720, 576, ""},
      {"16384X2", 16384, 2, ""},
      {"1x1", 1, 1, ""},
      {"16385x2", 0, 0, "size '16385x2' is impossible: columns and rows must be 1 to 16384"},
      {"0x10", 0, 0, "size '0x10' is impossible: columns and rows must be 1 to 16384"},
      {"720", 0, 0, "size '720' must look like 720x576 (columns x rows)"},
      {"720x", 0, 0, "size '720x' must look like 720x576 (columns x rows)"},
      {"720x576x3", 0, 0, "size '720x576x3' must look like 720x576 (columns x rows)"},
      {"99999999999999999999x2", 0, 0,
       "size '99999999999999999999x2' must look like 720x576 (columns x rows)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    long cols = 0, rows = 0;
    EXPECT_EQ(c.error, UsageText([&] { rawvideo::ParseSize(c.text, cols, rows); }));
    // An empty expected error marks an accepted size, and only then are the parsed values
    // compared.
    if (c.error[0] == '\0') {
      EXPECT_EQ(c.cols, cols);
      EXPECT_EQ(c.rows, rows);
    }
  }
}

TEST(ToolOptions, NumbersAndListsAreCheckedWhole) {
  // The input must be entirely a number and lie in range: "8" is too high, "5x" has trailing text,
  // and "" is refused.
  EXPECT_EQ(7, rawvideo::ParseLong("7", 3, 7, "--quality"));
  EXPECT_EQ("--quality must be a whole number from 3 to 7, not '8'",
            UsageText([] { rawvideo::ParseLong("8", 3, 7, "--quality"); }));
  EXPECT_EQ("--quality must be a whole number from 3 to 7, not '5x'",
            UsageText([] { rawvideo::ParseLong("5x", 3, 7, "--quality"); }));
  EXPECT_EQ("--quality must be a whole number from 3 to 7, not ''",
            UsageText([] { rawvideo::ParseLong("", 3, 7, "--quality"); }));
  // Each comma-separated element goes through the same check, so the empty element in "1,,2" is
  // reported as ''.
  EXPECT_EQ((std::vector<long>{1, 20, 0}), rawvideo::ParseList("1,20,0", 0, 80, "--lengths"));
  EXPECT_EQ("--lengths must be a whole number from 0 to 80, not ''",
            UsageText([] { rawvideo::ParseList("1,,2", 0, 80, "--lengths"); }));
  EXPECT_DOUBLE_EQ(0.25, rawvideo::ParseDouble("0.25", 0, 1, "--margin"));
  // "nan" is refused even though `strtod` can read it.
  EXPECT_NE("", UsageText([] { rawvideo::ParseDouble("nan", 0, 1, "--margin"); }));
}

}  // namespace

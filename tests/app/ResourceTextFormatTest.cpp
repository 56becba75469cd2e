// Texts with a blank from a language module: the conversions the window texts use are
// filled in, anything else in the text stays as it stands.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ResourceTextFormat.h"

namespace {

// Checks FormatResourceText, which fills a format text with one string and one number. The first
// test covers the conversions that get filled. The second covers conversions and lone percent
// signs that must come out unchanged. The third covers numbers that are not finite or are very
// large.
TEST(ResourceTextFormat, FillsTheConversionsTheWindowTextsUse) {
  const struct {
    const char* format;
    const char* text;
    double number;
    // "%.0f" of 2.5 gives "2", not "3". Every "%s" takes the same string, so "%s and %s" with "x"
    // gives "x and x".
    const char* filled;
  } cases[] = {
      {"%.2f%% Completed of ", "", 33.33, "33.33% Completed of "},
      {"%.2f%% erledigt von ", "", 100.0, "100.00% erledigt von "},
      {"The File %s already exists.\nDo you want to replace it?", "clip_vantal.avi", 0,
       "The File clip_vantal.avi already exists.\nDo you want to replace it?"},
      {"%f", "", 1.5, "1.500000"},
      {"%.0f left", "", 2.5, "2 left"},
      {"%s and %s", "x", 0, "x and x"},
      {"no blank", "x", 1, "no blank"},
  };
  // The format is streamed on failure so the failing row is named.
  for (const auto& c : cases) EXPECT_EQ(c.filled, FormatResourceText(c.format, c.text, c.number)) << c.format;
}

TEST(ResourceTextFormat, AnyOtherConversionIsTextAndReadsNothing) {
  // A precision or flag outside the filled forms, as in "%.12f" or "%-5s", leaves the conversion
  // as text; "%%" still becomes one percent sign.
  const struct {
    const char* format;
    const char* filled;
  } cases[] = {
      {"%d%n%p%x", "%d%n%p%x"},
      {"%", "%"},
      {"100%", "100%"},
      {"%.2", "%.2"},
      {"%.12f", "%.12f"},
      {"%-5s", "%-5s"},
      {"%%s", "%s"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.filled, FormatResourceText(c.format, "T", 1.0)) << c.format;
}

TEST(ResourceTextFormat, ANumberThatIsNoneOrHugeShowsAsZero) {
  // NaN, infinity and 1e300 all print as "0.00", while an ordinary negative keeps its sign.
  EXPECT_EQ("0.00", FormatResourceText("%.2f", "", std::nan("")));
  EXPECT_EQ("0.00", FormatResourceText("%.2f", "", std::numeric_limits<double>::infinity()));
  EXPECT_EQ("0.00", FormatResourceText("%.2f", "", 1e300));
  EXPECT_EQ("-1.25", FormatResourceText("%.2f", "", -1.25));
}

}  // namespace

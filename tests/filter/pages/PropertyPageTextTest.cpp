// Numbers typed into the pages' edits: leading digits only, wrapping past 32 bits.

#include <gtest/gtest.h>

#include <climits>

#include "PropertyPageText.h"

TEST(PropertyPageText, ParseDecimalTakesTheLeadingDigits) {
  struct Case {
    const char* text;
    int value;
  };
  // Parsing stops at the first non-digit, and a leading sign or blank yields 0. Larger values wrap
  // modulo 2^32, so 4294967297 gives 1 and 2147483648 gives INT_MIN.
  const Case cases[] = {{"", 0},          {"0", 0},          {"12", 12},       {"007", 7},
                        {"12ab3", 12},    {"6x", 6},         {"-5", 0},        {"+5", 0},
                        {" 7", 0},        {"7 ", 7},         {"3.9", 3},       {"2147483647", INT_MAX},
                        {"2147483648", INT_MIN},            {"4294967297", 1}, {"99999999999", 1215752191}};
  for (const Case& c : cases) EXPECT_EQ(c.value, pagetext::ParseDecimal(c.text)) << '"' << c.text << '"';
}

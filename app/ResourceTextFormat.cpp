/*
 * Fills a text's blanks in one pass from left to right. Ordinary characters and a '%' at the very
 * end are copied, "%%" and "%s" are replaced at once, and only "%f" or "%.Nf" reach the number
 * formatting, where a worked case is "%.2f%%" with 42.5 giving "42.50%".
 */
#include "ResourceTextFormat.h"

#include <cmath>
#include <cstdio>

std::string FormatResourceText(const std::string& format, const std::string& text, double number) {
  std::string out;
  out.reserve(format.size() + text.size());
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const char next = format[i + 1];
    if (next == '%' || next == 's') {
      out += next == '%' ? std::string("%") : text;
      ++i;
      continue;
    }
    int decimals = 6;
    size_t end = i + 1;
    if (next == '.' && i + 3 < format.size() && format[i + 2] >= '0' && format[i + 2] <= '9' &&
        format[i + 3] == 'f') {
      decimals = format[i + 2] - '0';
      end = i + 3;
    } else if (next != 'f') {
      out += '%';
      continue;
    }
    // A number that is none would print as "nan": it shows as 0.
    if (!std::isfinite(number)) number = 0.0;
    char digits[64];
    // Magnitudes of 1e15 or more print as 0, which keeps the text well inside the 64-byte buffer.
    std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(number) < 1e15 ? number : 0.0);
    out += digits;
    i = end;
  }
  return out;
}

/*
 * Checks each typed character of a number edit against the current text and caret. Converts
 * between the text and a double in the C locale, so the decimal mark does not depend on the
 * process locale.
 */
#include "NumberEditRules.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace {

constexpr UINT kBackspace = 0x08;

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

/// A decimal mark may stand once and never in the exponent.
bool AcceptsDecimalMark(char mark, const std::string& text, int caret) {
  if (Contains(text, mark)) return false;
  const size_t before = std::min(static_cast<size_t>(std::max(caret, 0)), text.size());
  // find_first_of gives npos when there is no exponent, and npos is never below the caret.
  // Example: in "1e5" a mark at caret 1, before the e, is taken; at caret 3 it is refused.
  return text.find_first_of("eE") >= before;
}

/// The C locale, whatever the toolkit set for the process.
locale_t CLocale() {
  // Created once on first use and kept for the rest of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

bool NumberEditAccepts(UINT character, const std::string& text, int caret) {
  if (character == kBackspace) return true;
  if (character >= '0' && character <= '9') return true;
  switch (character) {
    case 'e':
    case 'E':
      if (caret == 0) return false;
      if (caret == 1 && !text.empty() && text[0] == '-') return false;
      return !Contains(text, 'e') && !Contains(text, 'E');
    case '.':
      return AcceptsDecimalMark('.', text, caret);
    case ',':
      return AcceptsDecimalMark(',', text, caret);
    default:
      return false;
  }
}

double NumberEditValue(const std::string& text) {
  std::string readable = text;
  // Example: "3,5" reads as 3.5. "1,2,3", or a text holding both marks, is left unchanged, and
  // strtod stops at the first comma.
  if (std::count(text.begin(), text.end(), ',') == 1 && !Contains(text, '.'))
    readable[text.find(',')] = '.';
  return strtod_l(readable.c_str(), nullptr, CLocale());
}

std::string NumberEditText(double value) {
  char text[64];
  // The thread's locale is switched only around the formatting and then restored; 1e7 prints as
  // 1E+07.
  const locale_t previous = uselocale(CLocale());
  snprintf(text, sizeof text, "%G", value);
  uselocale(previous);
  return text;
}

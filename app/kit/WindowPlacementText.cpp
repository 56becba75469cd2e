/*
 * Turns a WINDOWPLACEMENT into ten comma-separated decimal numbers and reads that text back, with
 * ReadNumber as the reader of each number. The parser gathers every number into locals and writes
 * placement only once the whole text has matched, so a failed parse leaves it unchanged.
 */
#include "WindowPlacementText.h"

#include <stdio.h>

#include <charconv>
#include <cstdint>

namespace {

/// Reads one number at text[at...] into value; false when none stands there or it does
/// not fit. Leading blanks are skipped, as the stored form's reader always allowed.
template <typename T>
bool ReadNumber(const std::string& text, size_t* at, T* value) {
  while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t')) ++*at;
  const char* first = text.data() + *at;
  const char* last = text.data() + text.size();
  // std::from_chars refuses a leading '+', so one is stepped over here: "+5" reads as 5.
  if (first != last && *first == '+') ++first;
  const auto result = std::from_chars(first, last, *value);
  // A number too large for T, such as 4294967296 for the uint32_t flags, gives result_out_of_range
  // and so false.
  if (result.ec != std::errc() || result.ptr == first) return false;
  *at = static_cast<size_t>(result.ptr - text.data());
  return true;
}

}  // namespace

std::string FormatWindowPlacement(const WINDOWPLACEMENT& p) {
  // Ten 32-bit numbers take at most 11 characters each, plus nine commas and the terminator: 120
  // of the 160 bytes.
  char text[160];
  snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, static_cast<int>(p.ptMinPosition.x),
           static_cast<int>(p.ptMinPosition.y), static_cast<int>(p.ptMaxPosition.x),
           static_cast<int>(p.ptMaxPosition.y), static_cast<int>(p.rcNormalPosition.left),
           static_cast<int>(p.rcNormalPosition.top), static_cast<int>(p.rcNormalPosition.right),
           static_cast<int>(p.rcNormalPosition.bottom));
  return text;
}

bool ParseWindowPlacement(const std::string& text, WINDOWPLACEMENT* placement) {
  uint32_t flags = 0, show = 0;
  // In order: minimised x and y, maximised x and y, then normal left, top, right and bottom.
  int32_t numbers[8];
  size_t at = 0;
  const auto separator = [&]() {
    if (at >= text.size() || text[at] != ',') return false;
    ++at;
    return true;
  };
  if (!ReadNumber(text, &at, &flags) || !separator() || !ReadNumber(text, &at, &show)) return false;
  for (int32_t& n : numbers)
    if (!separator() || !ReadNumber(text, &at, &n)) return false;
  // Blanks are skipped only before a number, so trailing text, even a single space, refuses the
  // whole string.
  if (at != text.size()) return false;
  placement->flags = flags;
  placement->showCmd = show;
  placement->ptMinPosition = {numbers[0], numbers[1]};
  placement->ptMaxPosition = {numbers[2], numbers[3]};
  placement->rcNormalPosition = {numbers[4], numbers[5], numbers[6], numbers[7]};
  return true;
}

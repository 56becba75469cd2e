/*
 * Compares combo and list box strings without regard to case: SortedIndex walks the list for the
 * insertion point, and FindItem scans round from a start for a prefix or a whole match.
 */
#include "StringListRules.h"

#include <cctype>

namespace vtui {

namespace {

// Past the end of a string a character counts as -1, so a prefix sorts before its longer strings
// ("ab" before "abc"), and two strings that end together compare equal.
int CompareNoCase(const std::string& a, const std::string& b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const int ca = i < a.size() ? std::tolower(static_cast<unsigned char>(a[i])) : -1;
    const int cb = i < b.size() ? std::tolower(static_cast<unsigned char>(b[i])) : -1;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == -1) return 0;
  }
  return 0;
}

}  // namespace

int SortedIndex(const std::vector<std::string>& items, const std::string& text) {
  const size_t length = text.size() + 1;
  int at = 0;
  for (const std::string& item : items) {
    // Example: with items apple, Banana, cherry and the text banana, apple is smaller, Banana is
    // equal (not smaller) and cherry is larger, so the result is 2, after its equals.
    if (CompareNoCase(text, item, std::max(length, item.size() + 1)) < 0) break;
    ++at;
  }
  return at;
}

int FindItem(const std::vector<std::string>& items, int start, const std::string& text, bool exact) {
  const int count = static_cast<int>(items.size());
  if (count == 0) return -1;
  // With start 2 and 3 items, the scan wraps to begin at 0 and ends at 2.
  const int first = start < 0 || start >= count ? 0 : start + 1;
  for (int k = 0; k < count; ++k) {
    const int i = (first + k) % count;
    const std::string& item = items[static_cast<size_t>(i)];
    if (exact ? (item.size() == text.size() && CompareNoCase(item, text, text.size()) == 0)
              : (item.size() >= text.size() && CompareNoCase(item, text, text.size()) == 0))
      return i;
  }
  return -1;
}

}  // namespace vtui

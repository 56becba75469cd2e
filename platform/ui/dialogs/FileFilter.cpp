#include "FileFilter.h"

namespace vtui {

std::vector<FileFilter> ParseFileFilter(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);

  std::vector<FileFilter> filters;
  for (size_t i = 0; i < parts.size(); i += 2) {
    // "||" ends the list: nothing after an empty description counts.
    if (parts[i].empty()) break;
    FileFilter filter;
    filter.description = parts[i];
    const std::string patterns = i + 1 < parts.size() ? parts[i + 1] : std::string();
    std::string pattern;
    for (char c : patterns + ";") {
      if (c == ';') {
        // Blanks around a pattern are the text's layout, not part of the pattern.
        const size_t first = pattern.find_first_not_of(' ');
        const size_t last = pattern.find_last_not_of(' ');
        if (first != std::string::npos) filter.patterns.push_back(pattern.substr(first, last - first + 1));
        pattern.clear();
      } else {
        pattern += c;
      }
    }
    if (filter.patterns.empty()) filter.patterns.push_back("*");
    filters.push_back(filter);
  }
  return filters;
}

}  // namespace vtui

#pragma once
// The file dialogs' filter texts in the Windows form "Text Files (*.txt)|*.txt|All Files|*.*||".

#include <string>
#include <vector>

namespace vtui {

struct FileFilter {
  /// What the user sees, e.g. "Text Files (*.txt)".
  std::string description;
  /// The patterns, e.g. "*.txt" and "*.text" from "*.txt;*.text".
  std::vector<std::string> patterns;
};

/// The filters of a text; '|' separates description and patterns, an empty description ends
/// the list. A description without patterns matches every file. Any bytes are accepted.
std::vector<FileFilter> ParseFileFilter(const std::string& text);

}  // namespace vtui

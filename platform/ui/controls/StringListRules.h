#pragma once
// The rules combo boxes and list boxes share for their strings: sorted insertion and the
// searches, comparing without regard to case as Windows does. Toolkit-free.

#include <string>
#include <vector>

namespace vtui {

/// Where a string goes in a sorted list (after its equals).
int SortedIndex(const std::vector<std::string>& items, const std::string& text);
/// The first item after start (-1 or out of range: from the top, wrapping round) that begins
/// with text (exact: equals it), ignoring case; -1 when none.
int FindItem(const std::vector<std::string>& items, int start, const std::string& text, bool exact);

}  // namespace vtui

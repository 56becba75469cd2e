#pragma once
// A Windows command line split into its words as the C runtime of the original platform
// splits it: blanks separate words, double quotes group, and backslashes escape quotes only.

#include <string>
#include <vector>

namespace vtui {

/// The words of a command line. The program's name (the first word) takes quotes without
/// escapes; the arguments follow the runtime's rules: 2n backslashes and a quote give n
/// backslashes and toggle quoting, 2n+1 give n and a literal quote, "" inside quotes a
/// literal quote. Any bytes are accepted.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace vtui

#pragma once
// The command line as a table of options: a word beginning with "-" is an option, and so
// is a word beginning with "/" when the rest is a known option name (so that absolute
// paths stay values). The word after an option is its value.

#include <string>
#include <utility>
#include <vector>

class CCommandLineInfoEx {
 public:
  CCommandLineInfoEx() = default;
  virtual ~CCommandLineInfoEx() = default;

  /// One word: an option (without its prefix) when isFlag, else a value for the pending
  /// option, if any.
  virtual void ParseParam(const char* word, bool isFlag, bool isLast);
  /// Parses every word after the program's name.
  void ParseCommandLine(int argc, const char* const* argv);

  /// The value of the first option of that name, ignoring case; false when not given.
  bool GetOption(const char* name, std::string* value) const;
  /// The same with the exact name.
  bool GetOptionExact(const char* name, std::string* value) const;
  bool Empty() const { return m_Options.empty(); }
  /// Words that were neither options nor values.
  const std::vector<std::string>& Others() const { return m_Others; }
  /// Every option as given (without its prefix) with its value, in the table's order.
  const std::vector<std::pair<std::string, std::string>>& Options() const { return m_Options; }
  /// True when a word after the option (exact name) became its value; "TRUE" alone is no
  /// value.
  bool HasValue(const std::string& name) const;

  /// True for the option names the program knows (any case).
  static bool IsKnownOption(const std::string& name);

 private:
  std::string m_Pending;
  bool m_HasPending = false;
  std::vector<std::pair<std::string, std::string>> m_Options;
  std::vector<std::string> m_Others;
  std::vector<std::string> m_Valued;
};

/*
 * Turns argv into an ordered table of options and their values, a list of the names that took a
 * value, and a list of stray words, handling one word at a time through ParseParam.
 */
#include "CCommandLineInfoEx.h"

#include <strings.h>

namespace {

// Only words beginning with "/" are checked against these names, ignoring case; words beginning
// with "-" need no match.
constexpr const char* kKnownOptions[] = {"?",  "in", "out", "compindex", "compr", "cbitr", "cqual",
                                         "ckey", "me", "zm", "cm",        "x",     "y",     "dx",
                                         "dy", "ka", "fvpan", "fhpan",    "fzoom", "frot"};

}  // namespace

bool CCommandLineInfoEx::IsKnownOption(const std::string& name) {
  for (const char* known : kKnownOptions)
    if (strcasecmp(known, name.c_str()) == 0) return true;
  return false;
}

void CCommandLineInfoEx::ParseParam(const char* word, bool isFlag, bool /*isLast*/) {
  const std::string text = word ? word : "";
  if (isFlag) {
    bool replaced = false;
    for (auto& option : m_Options) {
      // A repeat of the exact name resets its value to "TRUE". "-IN" and "-in" are kept as two
      // entries, and GetOption finds the first.
      if (option.first == text) {
        option.second = "TRUE";
        replaced = true;
        break;
      }
    }
    if (!replaced) m_Options.emplace_back(text, "TRUE");
    // A repeated option starts without a value again.
    for (auto it = m_Valued.begin(); it != m_Valued.end(); ++it)
      if (*it == text) {
        m_Valued.erase(it);
        break;
      }
    m_Pending = text;
    m_HasPending = true;
    return;
  }
  // The next plain word becomes the pending option's value: "-in a.avi -x" gives in = a.avi
  // (valued) and x = TRUE (not valued).
  if (m_HasPending) {
    for (auto& option : m_Options)
      if (option.first == m_Pending) option.second = text;
    if (!HasValue(m_Pending)) m_Valued.push_back(m_Pending);
    m_HasPending = false;
    m_Pending.clear();
    return;
  }
  // Words with no pending option, such as a second plain word after a value, go to Others.
  m_Others.push_back(text);
}

void CCommandLineInfoEx::ParseCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i] ? argv[i] : "";
    const bool last = i == argc - 1;
    // A lone "-" is a plain word. "/in" becomes option in, while "/tmp/a.avi" stays a plain word
    // because "tmp/a.avi" is not a known name.
    if (word[0] == '-' && word[1] != '\0') {
      ParseParam(word + 1, true, last);
    } else if (word[0] == '/' && IsKnownOption(word + 1)) {
      ParseParam(word + 1, true, last);
    } else {
      ParseParam(word, false, last);
    }
  }
}

bool CCommandLineInfoEx::GetOption(const char* name, std::string* value) const {
  for (const auto& option : m_Options) {
    if (strcasecmp(option.first.c_str(), name) == 0) {
      if (value) *value = option.second;
      return true;
    }
  }
  return false;
}

bool CCommandLineInfoEx::GetOptionExact(const char* name, std::string* value) const {
  for (const auto& option : m_Options) {
    if (option.first == name) {
      if (value) *value = option.second;
      return true;
    }
  }
  return false;
}

bool CCommandLineInfoEx::HasValue(const std::string& name) const {
  for (const std::string& valued : m_Valued)
    if (valued == name) return true;
  return false;
}

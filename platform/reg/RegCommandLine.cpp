/*
 * Turns reg's argument words into an operation, a hive and path, a value name and, for add, the
 * value's type and bytes. Parse reads words[0] as the operation and hands words[1] to ParseKey. It
 * then walks the options, and only for add converts /t and /d into the bytes that data() returns,
 * through ParseDword for a number.
 */
#include "RegCommandLine.h"

#include <strings.h>

#include <cstdint>
#include <cstring>

namespace {

// Case-insensitive, so "hkcu", "ADD" and "/V" all match.
bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

/// The option's name without its '/' or '-', or empty when the word is not an option.
std::string OptionName(const std::string& word) {
  // A lone "/" or "-" is too short to be an option and comes back empty, which matches no option
  // name below.
  if (word.size() < 2 || (word[0] != '/' && word[0] != '-')) return {};
  return word.substr(1);
}

}  // namespace

bool RegCommandLine::ParseKey(const std::string& text, HKEY* root, std::string* rootName, std::string* path) {
  // Without a backslash, slash is npos and substr takes the whole text as the root.
  const size_t slash = text.find('\\');
  const std::string head = text.substr(0, slash);
  if (Same(head, "HKCU") || Same(head, "HKEY_CURRENT_USER")) {
    *root = HKEY_CURRENT_USER;
    *rootName = "HKEY_CURRENT_USER";
  } else if (Same(head, "HKCR") || Same(head, "HKEY_CLASSES_ROOT")) {
    *root = HKEY_CLASSES_ROOT;
    *rootName = "HKEY_CLASSES_ROOT";
  } else {
    return false;
  }
  // Cleared first so a bare root such as "HKCU", or "HKCU\" whose rest is empty, leaves the path
  // empty, which keyName and Delete take as the hive itself.
  path->clear();
  if (slash == std::string::npos) return true;
  *path = text.substr(slash + 1);
  // Only one trailing backslash is dropped; "HKCU\a\\" keeps one and then fails the empty-level
  // check below.
  if (path->size() > 1 && path->back() == '\\') path->pop_back();  // "HKCU\Software\" names Software
  // Every level has a name of 1 to 255 characters.
  size_t start = 0;
  while (!path->empty()) {
    const size_t end = path->find('\\', start);
    // Example: for "a\bc" the first level ends at 1 with length 1, the next starts at 2 and runs
    // to the end with length 2.
    const size_t length = (end == std::string::npos ? path->size() : end) - start;
    if (length == 0 || length > 255) return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

bool RegCommandLine::ParseDword(const std::string& text, DWORD* value) {
  size_t i = 0;
  unsigned base = 10;
  // The prefix counts only when at least one character follows it, so "0x" alone is read as
  // decimal and fails at 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
    else return false;
    v = v * base + digit;
    // Checked after every digit, so the 64-bit value never exceeds 0xFFFFFFFF * 16 + 15 and cannot
    // wrap; "4294967296" fails on its last digit.
    if (v > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<DWORD>(v);
  return true;
}

bool RegCommandLine::Parse(const std::vector<std::string>& words, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = "ERROR: " + why;
    return false;
  };
  if (words.empty()) return fail("Invalid syntax. Type \"reg /?\" for usage.");
  const std::string& op = words[0];
  // Help accepts /?, -?, /h, -h and --help in any case; any words after it are ignored.
  if (Same(OptionName(op), "?") || Same(OptionName(op), "h") || Same(op, "--help")) {
    m_operation = Operation::Help;
    return true;
  }
  if (Same(op, "query")) m_operation = Operation::Query;
  else if (Same(op, "add")) m_operation = Operation::Add;
  else if (Same(op, "delete")) m_operation = Operation::Delete;
  else return fail("Invalid operation '" + op + "'. Type \"reg /?\" for usage.");
  if (words.size() < 2) return fail("Invalid syntax: the key is missing. Type \"reg /?\" for usage.");
  if (!ParseKey(words[1], &m_root, &m_rootName, &m_path)) return fail("Invalid key name '" + words[1] +
                "': a key begins with HKCU, HKEY_CURRENT_USER, HKCR or HKEY_CLASSES_ROOT and its levels are"
                " separated by single backslashes.");

  // Each option may appear once; these flags catch a repeat, and m_force serves as the flag for
  // /f.
  bool seenV = false, seenVe = false, seenT = false, seenD = false;
  std::string typeName, dataText;
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string name = OptionName(words[i]);
    const bool adds = m_operation == Operation::Add;
    // Takes the next word as this option's value by advancing i, so the loop skips it; false when
    // the option is the last word.
    auto argument = [&](std::string* out) {
      if (i + 1 >= words.size()) return false;
      *out = words[++i];
      return true;
    };
    bool* seen = nullptr;
    // /t and /d are accepted only for add, /f only for add and delete; anywhere else they get the
    // unexpected-word error.
    if (Same(name, "v")) seen = &seenV;
    else if (Same(name, "ve")) seen = &seenVe;
    else if (Same(name, "t") && adds) seen = &seenT;
    else if (Same(name, "d") && adds) seen = &seenD;
    else if (Same(name, "f") && m_operation != Operation::Query) seen = &m_force;
    else return fail("Invalid syntax: unexpected '" + words[i] + "'. Type \"reg /?\" for usage.");
    if (*seen) return fail("Invalid syntax: '" + words[i] + "' is given twice.");
    *seen = true;
    // Only /v, /t and /d take a value; /ve and /f leave target null and consume no word.
    std::string* target = seen == &seenV ? &m_valueName : seen == &seenT ? &typeName : seen == &seenD ? &dataText
                                                                                                       : nullptr;
    if (target && !argument(target)) return fail("Invalid syntax: '" + words[i] + "' needs a value after it.");
  }
  if (seenV && seenVe) return fail("Invalid syntax: /v and /ve cannot be given together.");
  // For add, /t or /d alone also mean a value: the default one, since m_valueName stays empty.
  m_hasValue = seenV || seenVe || seenT || seenD;
  if (m_operation != Operation::Add) return true;

  if (seenT) {
    if (Same(typeName, "REG_SZ")) m_type = REG_SZ;
    else if (Same(typeName, "REG_DWORD")) m_type = REG_DWORD;
    else return fail("Invalid type '" + typeName + "': reg writes REG_SZ or REG_DWORD.");
  }
  // m_type is REG_SZ unless /t chose otherwise. Without /d a REG_DWORD stores 0; "/d 0x10" stores
  // 16 in the machine's byte order.
  if (m_type == REG_DWORD) {
    DWORD v = 0;
    if (seenD && !ParseDword(dataText, &v))
      return fail("Invalid data '" + dataText + "' for REG_DWORD: give a number from 0 to 4294967295, or 0x0 to "
                  "0xFFFFFFFF.");
    m_data.resize(4);
    std::memcpy(m_data.data(), &v, 4);
  } else {
    // A text ends at its first zero character, as the registry stores it.
    m_data.assign(dataText.c_str(), dataText.c_str() + std::strlen(dataText.c_str()) + 1);
  }
  return true;
}

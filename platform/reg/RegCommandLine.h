#pragma once
// The command line of reg: an operation (query, add, delete), a key given as ROOT\path, and
// the options /v NAME, /ve, /t TYPE, /d DATA and /f, in any case and also with '-'. Parsing
// checks everything that needs no registry: the root, the key's levels, the type name and a
// number's text, so that the program touches the store only for a well-formed command.

#include <string>
#include <vector>

#include "Registry.h"

class RegCommandLine {
 public:
  enum class Operation { Help, Query, Add, Delete };

  /// Parses the words after the program's name; false with a message for the user.
  bool Parse(const std::vector<std::string>& words, std::string* error);

  /// Splits "HKCU\a\b" into its hive, the hive's full name and the path below it; false for
  /// an unknown root or an empty level.
  static bool ParseKey(const std::string& text, HKEY* root, std::string* rootName, std::string* path);
  /// A REG_DWORD's text: decimal, or hexadecimal after 0x, up to 0xFFFFFFFF.
  static bool ParseDword(const std::string& text, DWORD* value);

  Operation operation() const { return m_operation; }
  HKEY root() const { return m_root; }
  /// The key as the output names it: the hive's full name, then the path as given.
  std::string keyName() const { return m_path.empty() ? m_rootName : m_rootName + "\\" + m_path; }
  /// The path below the hive (empty for the hive itself).
  const std::string& path() const { return m_path; }
  /// True when a value is meant (/v, /ve, or for add /t or /d: the default value without /v).
  bool hasValue() const { return m_hasValue; }
  /// The value's name; empty for the default value.
  const std::string& valueName() const { return m_valueName; }
  DWORD type() const { return m_type; }
  /// The value's bytes for add: a text with its terminator, or a REG_DWORD's four bytes.
  const std::vector<BYTE>& data() const { return m_data; }
  bool force() const { return m_force; }

 private:
  Operation m_operation = Operation::Help;
  HKEY m_root = nullptr;
  std::string m_rootName;
  std::string m_path;
  bool m_hasValue = false;
  std::string m_valueName;
  DWORD m_type = REG_SZ;
  std::vector<BYTE> m_data;
  bool m_force = false;
};

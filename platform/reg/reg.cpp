// reg: reads and writes the registry store from the command line, in the manner of the
// Windows command of that name. A question it would ask at a console (overwrite? delete?)
// is refused instead, with the hint to add /f, since scripts have nobody to answer.

#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RegCommandLine.h"
#include "Registry.h"
#include "SystemMessages.h"

namespace {

// Printed by main on stdout for the Help operation.
constexpr const char* kUsage =
    "usage: reg query KEY [/v NAME | /ve]\n"
    "       reg add KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD] [/d DATA] [/f]\n"
    "       reg delete KEY [/v NAME | /ve] [/f]\n"
    "  KEY    ROOT\\path, ROOT one of HKCU (HKEY_CURRENT_USER), HKCR (HKEY_CLASSES_ROOT)\n"
    "  /v     the value NAME; /ve the key's default value; without either, the whole key\n"
    "  /t     the type of an added value (default REG_SZ)\n"
    "  /d     the data: a text, or for REG_DWORD a number in decimal or 0x hexadecimal\n"
    "  /f     overwrite an existing value, or delete, without asking (required: reg never asks)\n"
    "Options may begin with '-' too and ignore case. Exit status 0 on success, 1 on failure.\n"
    "The registry store is $VT_REGISTRY, else $XDG_CONFIG_HOME/korvane/registry.sqlite3.\n";

// Shared by every step that reports ERROR_FILE_NOT_FOUND, so a missing key and a missing value
// give the same message.
constexpr const char* kNotFound = "ERROR: The system was unable to find the specified registry key or value.";

int Fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

// Not-found gets the fixed text; any other code gets the system's text for it, or "registry error"
// and the number when SystemErrorText returns null.
int Fail(LONG error) {
  if (error == ERROR_FILE_NOT_FOUND) return Fail(kNotFound);
  const char* text = vt::SystemErrorText(static_cast<DWORD>(error));
  return Fail(std::string("ERROR: ") + (text ? text : "registry error " + std::to_string(error)));
}

int Succeed() {
  std::printf("The operation completed successfully.\n");
  return 0;
}

/// A key opened for the scope.
class OpenKey {
 public:
  // Closes only a key that an open or create call filled in through put(); after a failed open it
  // is null.
  ~OpenKey() {
    if (m_key) RegCloseKey(m_key);
  }
  // Gives the Reg* open and create functions the member's address to write the opened handle into.
  HKEY* put() { return &m_key; }
  HKEY get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    // Any other type shows its number, e.g. type 42 prints as REG_42.
    default: return "REG_" + std::to_string(type);
  }
}

std::string DataText(DWORD type, const std::vector<BYTE>& data) {
  char buffer[32];
  // A REG_DWORD or REG_QWORD of any other length falls through to the hex dump at the end.
  if (type == REG_DWORD && data.size() == 4) {
    // Assembles the stored bytes least significant first, so bytes 10 00 00 00 print as 0x10.
    const DWORD v = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(v));
    return buffer;
  }
  if (type == REG_QWORD && data.size() == 8) {
    unsigned long long v = 0;
    // Walks from the last byte down, so byte 0 ends as the least significant.
    for (int i = 7; i >= 0; --i) v = v << 8 | data[size_t(i)];
    std::snprintf(buffer, sizeof buffer, "0x%llx", v);
    return buffer;
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    std::string text(data.begin(), data.end());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    // The strings of a REG_MULTI_SZ are shown joined by \0, as the Windows command shows them.
    std::string shown;
    // Trailing zeros are gone by now, so the bytes of "ab", zero, "cd", zero, zero print as
    // ab\0cd, the inner zero shown as a backslash and a 0.
    for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
  }
  // Every other type, and the wrong-sized numbers above, print as uppercase hex pairs without
  // separators, e.g. bytes 01 AB as 01AB.
  std::string hex;
  for (BYTE b : data) {
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    hex += buffer;
  }
  return hex;
}

/// A value's name in a message.
std::string Shown(const std::string& name) { return name.empty() ? "(Default)" : "'" + name + "'"; }

void PrintValue(const std::string& name, DWORD type, const std::vector<BYTE>& data) {
  std::printf("    %s    %s    %s\n", name.empty() ? "(Default)" : name.c_str(), TypeName(type).c_str(),
              DataText(type, data).c_str());
}

/// Reads a value whole; the error of RegQueryValueExA otherwise.
LONG ReadValue(HKEY key, const std::string& name, DWORD* type, std::vector<BYTE>* data) {
  for (;;) {
    DWORD size = 0;
    // This first call passes no buffer and only asks for the size.
    LONG e = RegQueryValueExA(key, name.c_str(), nullptr, type, nullptr, &size);
    if (e != ERROR_SUCCESS) return e;
    data->resize(size);
    e = RegQueryValueExA(key, name.c_str(), nullptr, type, data->data(), &size);
    // The value grew between the two calls, so the loop asks for the size again.
    if (e == ERROR_MORE_DATA) continue;  // grew in between
    // The second call may report fewer bytes than the buffer holds; trimming keeps only what was
    // written.
    if (e == ERROR_SUCCESS) data->resize(size);
    return e;
  }
}

/// The name as the store spells it (names compare without regard to case).
std::string StoredName(HKEY key, const std::string& name) {
  // One buffer of 16384 characters is reused for each enumerated value name.
  std::vector<char> found(16384);
  for (DWORD i = 0;; ++i) {
    DWORD size = DWORD(found.size());
    // Any failure, including running out of values, ends the search with the name as the user
    // typed it.
    if (RegEnumValueA(key, i, found.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return name;
    // Lengths are compared first so strncasecmp never matches a mere prefix: "Ab" matches "aB" but
    // not "abc".
    if (size == name.size() && strncasecmp(found.data(), name.c_str(), size) == 0) return std::string(found.data(), size);
  }
}

// Opens the key for reading and prints either the one value asked for, or all its values followed
// by the full names of its subkeys.
int Query(const RegCommandLine& c) {
  OpenKey key;
  LONG e = RegOpenKeyExA(c.root(), c.path().c_str(), 0, KEY_READ, key.put());
  if (e != ERROR_SUCCESS) return Fail(e);
  DWORD type = 0;
  std::vector<BYTE> data;
  if (c.hasValue()) {
    if ((e = ReadValue(key.get(), c.valueName(), &type, &data)) != ERROR_SUCCESS) return Fail(e);
    std::printf("\n%s\n", c.keyName().c_str());
    // The key's value names are searched again for the stored spelling, which is printed in place
    // of the typed one.
    PrintValue(StoredName(key.get(), c.valueName()), type, data);
    std::printf("\n");
    return 0;
  }
  // Values and subkeys are all collected before anything is printed, so an error midway prints
  // only the error.
  std::vector<std::pair<std::string, std::pair<DWORD, std::vector<BYTE>>>> values;
  for (DWORD i = 0;; ++i) {
    std::vector<char> name(16384);
    DWORD nameSize = DWORD(name.size()), size = 0;
    // Only the name comes from the enumeration; the data are then read by that name through
    // ReadValue, which sizes the buffer itself.
    e = RegEnumValueA(key.get(), i, name.data(), &nameSize, nullptr, &type, nullptr, &size);
    // ERROR_NO_MORE_ITEMS is the normal end; any other error aborts the whole query.
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS) return Fail(e);
    const std::string valueName(name.data(), nameSize);
    if ((e = ReadValue(key.get(), valueName, &type, &data)) != ERROR_SUCCESS) return Fail(e);
    values.push_back({valueName, {type, data}});
  }
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    // 256 bytes hold a key name of up to 255 characters, the limit ParseKey also keeps, with its
    // terminator.
    char name[256];
    DWORD size = sizeof name;
    e = RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS) return Fail(e);
    subkeys.emplace_back(name, size);
  }
  std::printf("\n%s\n", c.keyName().c_str());
  for (const auto& [name, value] : values) PrintValue(name, value.first, value.second);
  if (!subkeys.empty()) {
    std::printf("\n");
    for (const std::string& s : subkeys) std::printf("%s\\%s\n", c.keyName().c_str(), s.c_str());
  }
  return 0;
}

// Creates the key with any missing levels above it, or opens it if present; with no value named,
// that alone is the command.
int Add(const RegCommandLine& c) {
  OpenKey key;
  LONG e = RegCreateKeyExA(c.root(), c.path().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           key.put(), nullptr);
  if (e != ERROR_SUCCESS) return Fail(e);
  if (!c.hasValue()) return Succeed();
  DWORD type = 0, size = 0;
  // Only existence is probed; an existing value of any type blocks the write unless /f is given.
  e = RegQueryValueExA(key.get(), c.valueName().c_str(), nullptr, &type, nullptr, &size);
  if (e == ERROR_SUCCESS && !c.force())
    return Fail("ERROR: The value " + Shown(c.valueName()) + " exists already in " + c.keyName() +
                "; add /f to overwrite it.");
  // Not-found means a new value; any other error stops before writing.
  if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return Fail(e);
  // With /f the old value is replaced whatever its type was.
  e = RegSetValueExA(key.get(), c.valueName().c_str(), 0, c.type(), c.data().data(), DWORD(c.data().size()));
  return e == ERROR_SUCCESS ? Succeed() : Fail(e);
}

// Removes one value or, without /v and /ve, the key with everything below it; both need /f.
int Delete(const RegCommandLine& c) {
  OpenKey key;
  LONG e = RegOpenKeyExA(c.root(), c.path().c_str(), 0, KEY_ALL_ACCESS, key.put());
  if (e != ERROR_SUCCESS) return Fail(e);
  if (c.hasValue()) {
    DWORD type = 0, size = 0;
    // Existence is checked before /f, so a missing value reports not-found even without /f.
    if ((e = RegQueryValueExA(key.get(), c.valueName().c_str(), nullptr, &type, nullptr, &size)) != ERROR_SUCCESS)
      return Fail(e);
    if (!c.force())
      return Fail("ERROR: Deleting the value " + Shown(c.valueName()) + " of " + c.keyName() +
                  " needs /f (reg does not ask).");
    e = RegDeleteValueA(key.get(), c.valueName().c_str());
    return e == ERROR_SUCCESS ? Succeed() : Fail(e);
  }
  // An empty path means the hive itself.
  if (c.path().empty()) return Fail("ERROR: A root key cannot be deleted.");
  if (!c.force()) return Fail("ERROR: Deleting the key " + c.keyName() + " needs /f (reg does not ask).");
  // Deletes by root and path, not through the opened handle; opening first only serves to report a
  // missing key.
  e = RegDeleteTreeA(c.root(), c.path().c_str());
  return e == ERROR_SUCCESS ? Succeed() : Fail(e);
}

}  // namespace

int main(int argc, char** argv) {
  // The words after the program's name; an empty list makes Parse fail with its syntax message.
  const std::vector<std::string> words(argv + 1, argv + argc);
  RegCommandLine command;
  std::string error;
  if (!command.Parse(words, &error)) return Fail(error);
  switch (command.operation()) {
    case RegCommandLine::Operation::Help:
      std::fputs(kUsage, stdout);
      return 0;
    case RegCommandLine::Operation::Query:
      return Query(command);
    case RegCommandLine::Operation::Add:
      return Add(command);
    case RegCommandLine::Operation::Delete:
      return Delete(command);
  }
  // Reached only for an operation value outside the enum.
  return 1;
}

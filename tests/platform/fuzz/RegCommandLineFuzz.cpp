// reg's command lines of any words: the data is split at zero bytes into words and parsed;
// a command that parses has a root, a key name that begins with the root's name, and a
// REG_DWORD of exactly four bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RegCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size) words.push_back(word);
  RegCommandLine command;
  std::string error;
  if (command.Parse(words, &error)) {
    if (command.operation() != RegCommandLine::Operation::Help) {
      if (command.root() != HKEY_CURRENT_USER && command.root() != HKEY_CLASSES_ROOT) __builtin_trap();
      if (command.keyName().compare(0, 5, "HKEY_") != 0) __builtin_trap();
      if (command.type() == REG_DWORD && command.data().size() != 4) __builtin_trap();
    }
  } else if (error.compare(0, 7, "ERROR: ") != 0) {
    __builtin_trap();
  }
  for (const std::string& w : words) {
    DWORD v;
    RegCommandLine::ParseDword(w, &v);
  }
  return 0;
}

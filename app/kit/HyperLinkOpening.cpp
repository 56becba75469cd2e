/*
 * Builds the texts for opening a hyperlink. A two-step HKEY_CLASSES_ROOT lookup finds the command
 * registered for .htm files, HyperLinkBrowserCommand splices an address into it within
 * kHyperLinkMaxCommand characters, and the error-text functions turn a numeric open result and an
 * optional reason into the warning.
 */
#include "HyperLinkOpening.h"

#include <stdio.h>

#include "Registry.h"

namespace {

/// The default value of a key of HKEY_CLASSES_ROOT, as text of at most kHyperLinkMaxCommand
/// characters with its terminator.
bool ClassesDefaultValue(const std::string& key, std::string* text) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
  char buffer[kHyperLinkMaxCommand] = {};
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  // A value longer than the buffer makes the query fail rather than be cut, so such a command is
  // rejected.
  const LONG read = RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(opened);
  if (read != ERROR_SUCCESS || type != REG_SZ) return false;
  // A string stored without a terminator can fill the buffer, so the last byte is forced to end
  // it.
  buffer[sizeof buffer - 1] = '\0';
  *text = buffer;
  return true;
}

}  // namespace

bool HyperLinkHtmCommand(std::string* command) {
  std::string fileType;
  if (!ClassesDefaultValue(".htm", &fileType) || fileType.empty()) return false;
  // The first value is a file type name; its shell\open\command subkey holds the command line.
  return ClassesDefaultValue(fileType + "\\shell\\open\\command", command);
}

bool HyperLinkBrowserCommand(const std::string& command, const std::string& url, std::string* line) {
  std::string result = command;
  size_t cut = result.find("\"%1\"");
  if (cut == std::string::npos) cut = result.find("%1");
  // Everything from the placeholder on is dropped, including any arguments after it. Example: prog
  // "%1" -x becomes "prog " and then a second space and the address. A command without a
  // placeholder keeps all its arguments and gets the address appended.
  if (cut != std::string::npos) result.erase(cut);
  result += ' ';
  result += url;
  // The +1 counts the terminator, so a 259-character line fits and a 260-character one is refused.
  if (result.size() + 1 > kHyperLinkMaxCommand) return false;
  *line = result;
  return true;
}

std::string HyperLinkErrorText(int result) {
  const char* text = nullptr;
  switch (result) {
    case 0: text = "The operating system is out\nof memory or resources."; break;
    case 2: text = "The specified file was not found."; break;
    case 3: text = "The specified path was not found."; break;
    case 5: text = "The operating system denied\naccess to the specified file."; break;
    case 8: text = "There was not enough memory to complete the operation."; break;
    case 11: text = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case 26: text = "A sharing violation occurred. "; break;
    case 27: text = "The filename association is\nincomplete or invalid."; break;
    case 28: text = "The DDE transaction could not\nbe completed because the request timed out."; break;
    case 29: text = "The DDE transaction failed."; break;
    case 30:
      text = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
      break;
    case 31: text = "There is no application associated\nwith the given filename extension."; break;
    case 32: text = "The specified dynamic-link library was not found."; break;
    default: break;
  }
  std::string message = "Can't open link:\n\n";
  if (text != nullptr) return message + text;
  // A result with no text of its own is shown by number: 99 gives "Unknown Error (99) occurred.".
  char unknown[64];
  snprintf(unknown, sizeof unknown, "Unknown Error (%d) occurred.", result);
  return message + unknown;
}

namespace {

std::string AddressNotOpened(const std::string& url, const std::string& reason) {
  return url + " could not be opened" + (reason.empty() ? std::string() : ": " + reason) + ".";
}

}  // namespace

std::string HyperLinkErrorText(int result, const std::string& url, const std::string& reason) {
  return HyperLinkErrorText(result) + "\n\n" + AddressNotOpened(url, reason);
}

std::string HyperLinkLaterErrorText(const std::string& url, const std::string& reason) {
  return "Can't open link:\n\n" + AddressNotOpened(url, reason);
}

#pragma once
// Resources of a module: its version block and its string table. A module carries them as
// a resource script in the ELF section ".vt_resources" (VT_MODULE_RESOURCES below), so
// they are read from the file without loading or running it, like the original's
// resource section. Script lines, '#' starting a comment line, commas optional:
//
//   FILEVERSION 2,2,0,2
//   PRODUCTVERSION 2,2,0,2
//   LANGUAGE 1033 1252              language of the strings, code page of the version texts
//   VALUE "FileVersion" "2, 2, 0, 2"
//   STRING 152 "Insertion of the filter failed! \nPlease ..."
//
// Texts are UTF-8 in double quotes with the escapes \n \t \r \\ \" and \xHH.

#include <cstdint>
#include <map>
#include <string>

#include "WinTypes.h"

/// Places the script text in the module's resource section. Use once per source file;
/// the parts of several files are read as one script.
#define VT_MODULE_RESOURCES(name, text) \
  extern "C" __attribute__((section(".vt_resources"), used)) const char name[] = text

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;

/// Size of the version block of the file, 0 when it has none. handle is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle);
/// Copies the version block into data (size from GetFileVersionInfoSizeA).
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
/// Looks into a block: "\" gives VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language
/// and code page words, "\StringFileInfo\040904E4\FileVersion" a text (any case).
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length);
/// Copies string id of the module (null: the program) into buffer, at most size - 1
/// bytes; answers the bytes copied, 0 when there is no such string.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

inline DWORD GetFileVersionInfoSize(LPCSTR path, LPDWORD handle) { return GetFileVersionInfoSizeA(path, handle); }
inline BOOL GetFileVersionInfo(LPCSTR path, DWORD handle, DWORD size, LPVOID data) {
  return GetFileVersionInfoA(path, handle, size, data);
}
inline BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length) {
  return VerQueryValueA(block, subBlock, value, length);
}
inline int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  return LoadStringA(module, id, buffer, size);
}

namespace vt {

/// A parsed resource script.
struct ModuleResources {
  WORD fileVersion[4] = {0, 0, 0, 0};
  WORD productVersion[4] = {0, 0, 0, 0};
  WORD language = 1033;
  WORD codePage = 1252;
  bool hasVersion = false;
  /// Version texts by name (compared without regard to case).
  std::map<std::string, std::string> values;
  std::map<UINT, std::string> strings;
};

/// Parses a script; false with a line number and reason in error when it is malformed.
bool ParseResourceScript(const std::string& text, ModuleResources* out, std::string* error);

/// Reads and parses the resources of a module file; false when it has none or they are
/// unreadable. Results are cached per file and refreshed when the file changes.
bool ReadModuleResources(const std::string& path, ModuleResources* out);

/// A string of the module's table without length limit; false when missing.
bool LoadModuleString(HINSTANCE module, UINT id, std::string* text);

}  // namespace vt

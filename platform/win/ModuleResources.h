#pragma once
// Resources of a module: its version block, string table, dialog templates, menus,
// accelerator tables, bitmaps and tool bars. A module carries them as a resource script in
// the ELF section ".vt_resources" (VT_MODULE_RESOURCES below), so they are read from the
// file without loading or running it, like the original's resource section. Script lines,
// '#' starting a comment line, commas optional, keywords in any case:
//
//   FILEVERSION 2,2,0,2
//   PRODUCTVERSION 2,2,0,2
//   LANGUAGE 1033 1252              language of the strings, code page of the version texts
//   VALUE "FileVersion" "2, 2, 0, 2"
//   STRING 152 "Insertion of the filter failed! \nPlease ..."
//
// Blocks run to their END line:
//
//   DIALOG 145 0 0 186 95           id, then x y width height in dialog units
//   STYLE 0x80C80880                optional lines: STYLE, EXSTYLE, CAPTION "...", FONT 8 "MS Shell Dlg"
//   CONTROL "&OK" 1 "Button" 0x50010001 7 74 50 14 [exstyle]
//   CONTROL 173 -1 "Static" 0x5000000E 0 0 10 10     an unquoted text is a resource number
//   END
//
//   MENU 128
//   POPUP "&File" [flags]           flags: CHECKED GRAYED INACTIVE MENUBREAK MENUBARBREAK HELP
//   MENUITEM "&Open\tCtrl+O" 32771 [flags]
//   MENUITEM SEPARATOR
//   END                             ends the popup; one more END ends the menu
//   END
//
//   ACCELERATORS 128
//   "O" 32771 VIRTKEY CONTROL       key: a quoted character, a number or VK_ name; flags:
//   VK_F1 32773 VIRTKEY             VIRTKEY ASCII SHIFT CONTROL ALT NOINVERT
//   END
//
//   BITMAP 128 48 16                id, width, height; our own art as text rows
//   COLOR "." 0xC0C0C0              one byte per pixel names a colour, 0xRRGGBB
//   ROW "......##......"            rows top-down, each exactly width bytes
//   END
//
//   TOOLBAR 128 16 15               id, button width, button height
//   BUTTON 32771
//   SEPARATOR
//   END
//
// Texts are UTF-8 in double quotes with the escapes \n \t \r \\ \" and \xHH.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Resource types (MAKEINTRESOURCE numbers) and the lookup of a resource's data block.
using HRSRC = struct HRSRC__*;
using HGLOBAL = void*;

inline LPCSTR MAKEINTRESOURCE(UINT id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id & 0xFFFF)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_TOOLBAR MAKEINTRESOURCE(241)

/// Finds resource name (a MAKEINTRESOURCE number or "#123") of type in the module (null: the
/// program); null when missing. A bitmap's block is a packed DIB (BITMAPINFOHEADER, colour
/// table, bottom-up rows); a tool bar's the words version 1, width, height, count, command
/// ids; an accelerator table's 8-byte entries (flags, key, command, 0; flag 0x80 on the
/// last); a menu's a vt::MenuTemplate and a dialog's a vt::DialogTemplate.
HRSRC FindResourceA(HINSTANCE module, LPCSTR name, LPCSTR type);
/// The resource's block; it stays valid as long as the process runs.
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
LPVOID LockResource(HGLOBAL block);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);
inline HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type) { return FindResourceA(module, name, type); }

namespace vt {

// Menu item flags as the menu functions take them.
constexpr UINT kMenuGrayed = 0x0001;
constexpr UINT kMenuDisabled = 0x0002;
constexpr UINT kMenuChecked = 0x0008;
constexpr UINT kMenuPopup = 0x0010;
constexpr UINT kMenuBarBreak = 0x0020;
constexpr UINT kMenuBreak = 0x0040;
constexpr UINT kMenuSeparator = 0x0800;
constexpr UINT kMenuHelp = 0x4000;

/// One item of a menu template: a command, a separator or a popup with its own items.
struct MenuTemplateItem {
  std::string text;
  UINT id = 0;
  /// kMenu* flags; kMenuPopup for a popup, kMenuSeparator for a separator.
  UINT flags = 0;
  std::vector<MenuTemplateItem> items;
};

/// A menu resource: the items of its bar (or of the popup it is loaded as).
struct MenuTemplate {
  std::vector<MenuTemplateItem> items;
};

/// One control of a dialog template; rectangle in dialog units.
struct DialogControlTemplate {
  std::string text;
  /// A resource number in place of the text (a picture control's bitmap), 0 when none.
  WORD textResource = 0;
  WORD id = 0;
  std::string className;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
};

/// A dialog resource; rectangle in dialog units of its font.
struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  /// Point size and face name; 0 and empty without a FONT line (the system font).
  WORD pointSize = 0;
  std::string faceName;
  std::vector<DialogControlTemplate> controls;
};

// Accelerator flags, as the ACCEL record holds them.
constexpr BYTE kAccelVirtKey = 0x01;
constexpr BYTE kAccelNoInvert = 0x02;
constexpr BYTE kAccelShift = 0x04;
constexpr BYTE kAccelControl = 0x08;
constexpr BYTE kAccelAlt = 0x10;

/// One accelerator: key (virtual-key code with kAccelVirtKey, else a character) and command.
struct AcceleratorEntry {
  BYTE flags = 0;
  WORD key = 0;
  WORD command = 0;
};

/// A tool bar resource: button size and command ids, 0 for a separator.
struct ToolBarTemplate {
  WORD width = 0;
  WORD height = 0;
  std::vector<WORD> commands;
};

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
  std::map<UINT, DialogTemplate> dialogs;
  std::map<UINT, MenuTemplate> menus;
  std::map<UINT, std::vector<AcceleratorEntry>> accelerators;
  /// Packed DIBs: 4 bits per pixel up to 16 colours, else 8.
  std::map<UINT, std::vector<BYTE>> bitmaps;
  std::map<UINT, ToolBarTemplate> toolBars;
};

/// Parses a script; false with a line number and reason in error when it is malformed.
bool ParseResourceScript(const std::string& text, ModuleResources* out, std::string* error);

/// Reads and parses the resources of a module file; false when it has none or they are
/// unreadable. Results are cached per file and refreshed when the file changes.
bool ReadModuleResources(const std::string& path, ModuleResources* out);

/// The parsed resources of a module (null: the program), shared and never freed while the
/// process runs, so pointers into them stay valid; null when the module has none. A module
/// loaded by LoadLibraryA answers with the resources its file held when it was loaded, as a
/// loaded module's image holds them: its file may be removed or replaced meanwhile.
std::shared_ptr<const ModuleResources> ResourcesOfModule(HINSTANCE module);

/// LoadLibraryA's part: the resources of the module it opened are kept in memory until
/// FreeLibrary has matched each of its loads (ReleaseLoadedModuleResources).
void KeepLoadedModuleResources(HMODULE module);
void ReleaseLoadedModuleResources(HMODULE module);

/// A string of the module's table without length limit; false when missing.
bool LoadModuleString(HINSTANCE module, UINT id, std::string* text);

}  // namespace vt

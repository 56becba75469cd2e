#pragma once
// Accelerator tables: keys that become commands before their window sees them.

#include "WindowMessages.h"

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

/// One accelerator: key (a virtual key with FVIRTKEY, else a character) and command.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

/// The table resource name of the module (null: the program); null when missing.
HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
/// Copies up to count entries (null entries: answers the count).
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);
/// A key message that matches an entry (modifiers as GetKeyState tells) becomes WM_COMMAND
/// (high word 1) sent to window; TRUE then.
int TranslateAccelerator(HWND window, HACCEL table, MSG* message);

#pragma once
// The display's mode as EnumDisplaySettings reports it: the screen's size, colour depth and
// refresh rate, read from the window system.

#include "WinTypes.h"

constexpr DWORD ENUM_CURRENT_SETTINGS = static_cast<DWORD>(-1);
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

/// The fields of a display mode the layer fills in.
struct DEVMODEA {
  WORD dmSize = sizeof(DEVMODEA);
  DWORD dmFields = 0;
  DWORD dmBitsPerPel = 0;
  DWORD dmPelsWidth = 0;
  DWORD dmPelsHeight = 0;
  DWORD dmDisplayFrequency = 0;
};

/// Mode ENUM_CURRENT_SETTINGS of the primary screen (device null): its depth in bits per
/// pixel, size and refresh rate. FALSE without a window system or for any other mode.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* devMode);
inline BOOL EnumDisplaySettings(LPCSTR device, DWORD mode, DEVMODEA* devMode) {
  return EnumDisplaySettingsA(device, mode, devMode);
}

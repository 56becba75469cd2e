/*
 * Fills a DEVMODEA with the primary screen's depth, size and refresh rate, only for the current
 * settings of the default device.
 */
#include "DisplaySettings.h"

#include <QGuiApplication>
#include <QScreen>

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* devMode) {
  if (!devMode || device || mode != ENUM_CURRENT_SETTINGS) return FALSE;
  // Without a GUI application object there are no screens to read, so the call fails.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return FALSE;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return FALSE;
  const QSize size = screen->size();
  devMode->dmBitsPerPel = static_cast<DWORD>(screen->depth());
  devMode->dmPelsWidth = static_cast<DWORD>(size.width());
  devMode->dmPelsHeight = static_cast<DWORD>(size.height());
  // Adding 0.5 before truncating rounds the rate, so 59.94 Hz becomes 60.
  devMode->dmDisplayFrequency = static_cast<DWORD>(screen->refreshRate() + 0.5);
  devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  return TRUE;
}

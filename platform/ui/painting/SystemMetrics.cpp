#include "SystemMetrics.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The size of the screen on a real display; the offscreen platform (the tests) and a program
// without a window system keep a fixed 1920 x 1080, so their layouts do not depend on it.
bool RealScreenSize(int* width, int* height) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return false;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  *width = screen->size().width();
  *height = screen->size().height();
  return *width > 0 && *height > 0;
}

/// The font the toolkit gives the widgets of a class (the desktop's for menus, status bars,
/// title bars and message boxes), as a LOGFONT at the layer's 96 dpi; the dialog face of
/// 8 points without a toolkit.
LOGFONT DesktopFont(const char* widgetClass) {
  LOGFONT font{};
  font.lfHeight = -11;
  font.lfWeight = FW_NORMAL;
  std::strcpy(font.lfFaceName, "MS Shell Dlg");
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return font;
  const QFont desktop = QApplication::font(widgetClass);
  const int pixels = desktop.pixelSize() > 0 ? desktop.pixelSize()
                                              : static_cast<int>(std::lround(desktop.pointSizeF() * 96.0 / 72.0));
  if (pixels > 0) font.lfHeight = -pixels;
  font.lfWeight = static_cast<LONG>(desktop.weight());
  font.lfItalic = desktop.italic() ? 1 : 0;
  const QByteArray family = desktop.family().toUtf8();
  if (!family.isEmpty()) {
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::strncpy(font.lfFaceName, family.constData(), LF_FACESIZE - 1);
  }
  return font;
}

}  // namespace

COLORREF GetSysColor(int index) {
  // The classic desktop's colours.
  static const COLORREF kColours[] = {
      RGB(192, 192, 192),  // COLOR_SCROLLBAR
      RGB(0, 128, 128),    // COLOR_BACKGROUND
      RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
      RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
      RGB(192, 192, 192),  // COLOR_MENU
      RGB(255, 255, 255),  // COLOR_WINDOW
      RGB(0, 0, 0),        // COLOR_WINDOWFRAME
      RGB(0, 0, 0),        // COLOR_MENUTEXT
      RGB(0, 0, 0),        // COLOR_WINDOWTEXT
      RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
      RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
      RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
      RGB(128, 128, 128),  // COLOR_APPWORKSPACE
      RGB(0, 0, 128),      // COLOR_HIGHLIGHT
      RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
      RGB(192, 192, 192),  // COLOR_BTNFACE
      RGB(128, 128, 128),  // COLOR_BTNSHADOW
      RGB(128, 128, 128),  // COLOR_GRAYTEXT
      RGB(0, 0, 0),        // COLOR_BTNTEXT
      RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
      RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
      RGB(0, 0, 0),        // COLOR_3DDKSHADOW
      RGB(223, 223, 223),  // COLOR_3DLIGHT
      RGB(0, 0, 0),        // COLOR_INFOTEXT
      RGB(255, 255, 225),  // COLOR_INFOBK
  };
  if (index < 0 || index >= static_cast<int>(sizeof(kColours) / sizeof(kColours[0]))) return 0;
  return kColours[index];
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      int width = 1920, height = 1080;
      RealScreenSize(&width, &height);
      return index == SM_CXSCREEN ? width : height;
    }
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXICON: case SM_CYICON: return 32;
    case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return 1920;
    case SM_CYFULLSCREEN: return 1080 - 19;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    default: return 0;
  }
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  // Half away from zero, in integers so that no value is lost to floating point.
  const int64_t magnitude = (std::llabs(product) + std::llabs(static_cast<int64_t>(denominator)) / 2) /
                            std::llabs(static_cast<int64_t>(denominator));
  const int64_t result = ((product < 0) != (denominator < 0)) ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}

BOOL SystemParametersInfo(UINT action, UINT /*param*/, void* data, UINT /*winIni*/) {
  if (action != SPI_GETNONCLIENTMETRICS || data == nullptr) return FALSE;
  auto* metrics = static_cast<NONCLIENTMETRICS*>(data);
  if (metrics->cbSize != sizeof(NONCLIENTMETRICS)) return FALSE;
  metrics->iBorderWidth = GetSystemMetrics(SM_CXBORDER);
  metrics->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  metrics->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  metrics->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
  metrics->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
  metrics->lfCaptionFont = DesktopFont("QMdiSubWindowTitleBar");
  metrics->iSmCaptionWidth = GetSystemMetrics(SM_CYSMCAPTION);
  metrics->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
  metrics->lfSmCaptionFont = metrics->lfCaptionFont;
  metrics->iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
  metrics->iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
  metrics->lfMenuFont = DesktopFont("QMenu");
  metrics->lfStatusFont = DesktopFont("QStatusBar");
  metrics->lfMessageFont = DesktopFont("QMessageBox");
  metrics->iPaddedBorderWidth = 0;
  return TRUE;
}

#pragma once
// Helpers of the kit controls' tests: a parent window that records what its controls tell
// it, real mouse and key events through a window's widget, its surface's pixels, and which
// controls a picture of their window shows drawn.

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "CWnd.h"
#include "Registry.h"
#include "Surface.h"
#include "WindowWidget.h"

namespace kittest {

/// A registry store of the test's own in a scratch folder for the scope (tests run in
/// parallel processes), then the previous one again.
class ScopedStore {
 public:
  ScopedStore() {
    char pattern[] = "/tmp/vtkitXXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    const char* old = getenv("VT_REGISTRY");
    m_old = old != nullptr ? old : "";
    setenv("VT_REGISTRY", (m_dir + "/registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
  }
  ~ScopedStore() {
    setenv("VT_REGISTRY", m_old.c_str(), 1);
    vt::ReopenRegistryStore();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  ScopedStore(const ScopedStore&) = delete;
  ScopedStore& operator=(const ScopedStore&) = delete;

 private:
  std::string m_dir;
  std::string m_old;
};

/// Writes a text as the default value (empty name) or a named value of a key of the hive.
inline void WriteText(HKEY hive, const std::string& key, const char* name, const std::string& text) {
  HKEY opened = nullptr;
  RegCreateKeyExA(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr);
  RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(opened);
}

/// A surface pixel (0x00RRGGBB) of a COLORREF.
inline uint32_t Pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

/// The pixel at (x, y) of the window's client surface.
inline uint32_t PixelAt(const CWnd& wnd, int x, int y) {
  const auto surface = wnd.BackingSurface();
  return surface->pixels[static_cast<size_t>(y) * static_cast<size_t>(surface->width) + static_cast<size_t>(x)];
}

/// A top-level window that counts the messages a test names.
class RecordingParent : public CWnd {
 public:
  RecordingParent() {
    CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr);
    ShowWindow(SW_SHOW);  // hidden windows are not painted
  }
  ~RecordingParent() override { DestroyWindow(); }
  /// Messages of these numbers are recorded.
  std::vector<UINT> watched;
  std::vector<MSG> received;
  int Count(UINT message) const {
    int n = 0;
    for (const MSG& m : received) n += m.message == message ? 1 : 0;
    return n;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    for (UINT w : watched)
      if (w == message) received.push_back({m_hWnd, message, wParam, lParam, 0, {0, 0}});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

inline void Mouse(CWnd& wnd, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::NoButton,
                  Qt::MouseButtons buttons = Qt::NoButton) {
  QWidget* widget = static_cast<QWidget*>(wnd.Widget());
  const QPoint at(x, y);
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

/// A left click (press and release) at a client point.
inline void Click(CWnd& wnd, int x, int y) {
  Mouse(wnd, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
  Mouse(wnd, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

/// A key press (with its text, when it types one) to the window's widget.
inline void Key(QWidget* widget, int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

inline void Key(CWnd& wnd, int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Key(static_cast<QWidget*>(wnd.Widget()), key, text, modifiers);
}

/// A pixel (0x00RRGGBB) of text drawn in black: glyphs' edges are smoothed towards the
/// background, their strokes stay dark.
inline bool IsInk(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
}

/// The ids of the shown child controls of container that drew nothing of their own in a
/// picture of it (whose client origin lies at offset): inside each one's rectangle the picture
/// shows only the container's own pixels. Statics without text or image are left out.
inline std::vector<int> ControlsThatDrewNothing(const QImage& picture, CWnd& container, QPoint offset = QPoint()) {
  std::vector<int> blank;
  const auto own = container.BackingSurface();
  for (CWnd* child = container.GetWindow(5); child != nullptr; child = child->GetWindow(2)) {
    if (!child->IsWindowVisible()) continue;
    // A static without text or image has nothing to show.
    char name[32] = {};
    GetClassName(child->m_hWnd, name, sizeof name);
    const DWORD kind = child->GetStyle() & 0x1F;  // SS_TYPEMASK
    if (std::string(name) == "Static" && child->GetWindowText().empty() && kind != 0x03 && kind != 0x0E) continue;
    CRect rect;
    child->GetWindowRect(&rect);
    container.ScreenToClient(&rect);
    rect.IntersectRect(&rect, CRect(0, 0, own->width, own->height));
    if (rect.IsRectEmpty()) continue;
    bool drew = false;
    for (int y = rect.top; y < rect.bottom && !drew; ++y)
      for (int x = rect.left; x < rect.right && !drew; ++x)
        drew = (picture.pixel(offset.x() + x, offset.y() + y) & 0xFFFFFF) != (own->Row(y)[x] & 0xFFFFFF);
    if (!drew) blank.push_back(child->GetDlgCtrlID());
  }
  return blank;
}

}  // namespace kittest

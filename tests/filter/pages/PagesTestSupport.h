#pragma once
// Helpers of the property pages' tests: a page of the real module shown in a host window
// with a site that records what the page reports, the message boxes the pages show, and
// typing into their edits as a user does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "CWnd.h"
#include "ControlMessages.h"
#include "DialogManager.h"
#include "DialogTestHooks.h"
#include "FilterTestSupport.h"
#include "PropertyPageInterfaces.h"
#include "WindowWidget.h"

namespace pagetest {

using filtertest::ComPtr;

/// A page site that counts the page's reports.
class RecordingSite : public IPropertyPageSite {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IPropertyPageSite) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return --m_refs; }
  HRESULT OnStatusChange(DWORD flags) override {
    if (flags & PROPPAGESTATUS_DIRTY) ++dirtyReports;
    return S_OK;
  }
  HRESULT GetLocaleID(LCID* locale) override {
    *locale = 0x409;
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
  /// References the page still holds (the test's object lives on the stack).
  ULONG References() const { return m_refs; }

  int dirtyReports = 0;

 private:
  ULONG m_refs = 0;
};

/// An object with the filter's parameter interface alone, holding values the real filter
/// cannot reach together, and recording what a page sets.
class StubParams : public II_BV_Params {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_II_BV_Params) return E_NOINTERFACE;
    *object = static_cast<II_BV_Params*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return --m_refs; }
  HRESULT GetInterpolationMode(int* mode) override { *mode = interpolationMode; return S_OK; }
  HRESULT SetInterpolationMode(int mode) override { interpolationMode = mode; return S_OK; }
  HRESULT GetFillMode(int* fill) override { *fill = 0; return S_OK; }
  HRESULT SetFillMode(int) override { return E_NOTIMPL; }
  HRESULT GetTargetWindow(int* fw, int* fh, int* x, int* y, int* w, int* h) override {
    *fw = frameWidth; *fh = frameHeight; *x = windowX; *y = windowY; *w = windowWidth; *h = windowHeight;
    return S_OK;
  }
  HRESULT SetTargetWindow(int x, int y, int w, int h) override {
    windowX = x; windowY = y; windowWidth = w; windowHeight = h;
    return S_OK;
  }
  HRESULT GetZoomFrames(int* zoom) override { *zoom = zoomFrames; return S_OK; }
  HRESULT SetZoomFrames(int zoom) override { zoomFrames = zoom; return S_OK; }
  HRESULT GetFilterLengths(int* h, int* v, int* z, int* r) override {
    *h = lengths[0]; *v = lengths[1]; *z = lengths[2]; *r = lengths[3];
    return S_OK;
  }
  HRESULT SetFilterLengths(int h, int v, int z, int r) override {
    lengths[0] = h; lengths[1] = v; lengths[2] = z; lengths[3] = r;
    return S_OK;
  }
  HRESULT GetParameterError(int* code, BSTR* text) override {
    *code = 0;
    SysFreeString(*text);
    *text = SysAllocString(u"");
    return S_OK;
  }
  HRESULT GetParameterErrorCode(int* code) override { *code = 0; return S_OK; }
  HRESULT GetFieldMode(int* fields) override { *fields = 0; return S_OK; }
  HRESULT SetFieldMode(int) override { return S_OK; }
  ULONG References() const { return m_refs; }

  int interpolationMode = 7;
  int frameWidth = 0, frameHeight = 0, windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
  int zoomFrames = 0;
  int lengths[4] = {20, 20, 20, 20};

 private:
  ULONG m_refs = 0;
};

/// One message box the pages asked for.
struct Box {
  std::string text;
  std::string caption;
  UINT type;
};

/// Records every message box (answered with OK) for the scope.
class BoxRecorder {
 public:
  BoxRecorder() {
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT type) {
      boxes.push_back(Box{text, caption, type});
      return IDOK;
    });
  }
  ~BoxRecorder() { vtui::SetMessageBoxHook(nullptr); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<Box> boxes;
};

/// A top-level window to hold a page, as a frame does.
class HostWindow : public CWnd {
 public:
  HostWindow() { CreateEx(0, "PageHost", "Page host", WS_POPUP | WS_VISIBLE, 0, 0, 520, 360, nullptr, nullptr); }
  ~HostWindow() override {
    if (m_hWnd) DestroyWindow();
  }
};

/// A page of the real module connected to an object and shown in a host window.
class ShownPage {
 public:
  /// Creates the page of clsid and connects object; Show() activates it.
  ShownPage(REFCLSID clsid, IUnknown* object) {
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.putVoid()));
    if (!page) return;
    EXPECT_EQ(S_OK, page->SetPageSite(&site));
    if (object) {
      IUnknown* objects[] = {object};
      connectResult = page->SetObjects(1, objects);
    }
  }
  ~ShownPage() {
    if (!page) return;
    if (dialog) page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
  }
  ShownPage(const ShownPage&) = delete;
  ShownPage& operator=(const ShownPage&) = delete;

  /// Activates the page in the host; its dialog is the host's child.
  HWND Show() {
    if (!page) return nullptr;
    RECT rect{4, 4, 500, 340};
    EXPECT_EQ(S_OK, page->Activate(host.GetSafeHwnd(), &rect, TRUE));
    CWnd* child = host.GetWindow(5);
    dialog = child ? child->GetSafeHwnd() : nullptr;
    return dialog;
  }
  bool Dirty() { return page && page->IsPageDirty() == S_OK; }
  std::string Text(int id) const {
    char text[512] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  /// Types text into an edit and leaves it, as the focus moving on does.
  void Type(int id, const std::string& text) {
    SetDlgItemText(dialog, id, text.c_str());
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  /// An up-down's notification with its delta (-1: the up arrow of the default range).
  void Spin(int id, int delta) {
    NMUPDOWN note{};
    note.hdr.hwndFrom = GetDlgItem(dialog, id);
    note.hdr.idFrom = static_cast<UINT_PTR>(id);
    note.hdr.code = static_cast<UINT>(UDN_DELTAPOS);
    note.iDelta = delta;
    SendMessage(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&note));
  }
  /// A click on a check box: its check state turns, then the dialog hears of it.
  void Click(int id) {
    const UINT checked = IsDlgButtonChecked(dialog, id);
    CheckDlgButton(dialog, id, checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  bool Checked(int id) const { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  bool Enabled(int id) const {
    CWnd* control = CWnd::FromHandle(GetDlgItem(dialog, id));
    return control && control->IsWindowEnabled();
  }
  bool Visible(int id) const {
    CWnd* control = CWnd::FromHandle(GetDlgItem(dialog, id));
    return control && control->IsWindowVisible();
  }

  HostWindow host;
  RecordingSite site;
  ComPtr<IPropertyPage> page;
  HRESULT connectResult = E_FAIL;
  HWND dialog = nullptr;
};

/// Writes what a window shows, its child controls included, as a PNG for review.
inline void Snapshot(HWND window, const std::string& name) {
  CWnd* w = CWnd::FromHandle(window);
  if (!w || !w->Widget()) return;
  QWidget* top = w->Widget()->window();
  // Layouts settle (a tab bar takes its height) once the queued events are handled.
  QApplication::processEvents();
  QDir().mkpath(VT_SNAPSHOT_DIR);
  top->grab().save(QString::fromStdString(std::string(VT_SNAPSHOT_DIR) + "/" + name + ".png"));
}

}  // namespace pagetest

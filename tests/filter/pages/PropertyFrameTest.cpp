// The property frame with the filter's pages: the pages GetPages offers as its tabs, Apply
// enabled while a page has changes, OK applying them and closing unless a page refuses,
// Cancel leaving the filter as it was, and the frame's own refusals.

#include <gtest/gtest.h>

#include <functional>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTabBar>
#include <string>
#include <vector>

#include "BelvantisInterfaces.h"
#include "CPropertyFrame.h"
#include "OleCreatePropertyFrame.h"
#include "PagesTestSupport.h"
#include "ProcessingMode.h"
#include "PropertyFrameTestHooks.h"
#include "Registry.h"

using namespace pagetest;
using filtertest::Filter;

namespace {

// The per-user registry key whose DWORD switches decide which pages GetPages lists; SetSwitch
// creates it if it is missing.
constexpr const char* kSwitchKey = "Software\\Korvane\\Belvantis DirectShow Filter\\2, 2, 0, 2";
// The edit on the first page whose value reaches SetInterpolationMode when the page is applied, as
// the Apply and OK tests show.
constexpr int kModeEdit = 1004;
// The up-down on the Smoothing page whose notification makes that page dirty.
constexpr int kHPanSpin = 1026;
// The edit on the second default page whose value becomes the target window's width on apply.
constexpr int kWidthEdit = 1053;

class PropertyFrame : public testing::Test {
 protected:
  // The hook is cleared after every test, including one that set it without ShowFrame, so a later
  // frame runs no stale callback.
  void TearDown() override { vtui::SetPropertyFrameHook(nullptr); }
  platformtest::ComScope m_com;
};

void SetSwitch(const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  // The value is written as a 4-byte REG_DWORD, the size of DWORD.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
  RegCloseKey(key);
}

/// A switch turned on for the scope; off again once the filters made meanwhile (which write
/// their switches back when they go) are gone.
class SwitchOn {
 public:
  // The switch is set to 1 on construction and back to 0 on destruction, so it must be declared
  // before any filter it should outlive.
  explicit SwitchOn(const char* name) : m_name(name) { SetSwitch(name, 1); }
  ~SwitchOn() { SetSwitch(m_name, 0); }
  SwitchOn(const SwitchOn&) = delete;
  SwitchOn& operator=(const SwitchOn&) = delete;

 private:
  const char* m_name;
};

/// Runs the event loop until done() holds; false when it did not within a generous limit.
bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // The limit is 20000 ms of polling, each round handling events for at most 10 ms.
    if (clock.elapsed() > 20000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

/// The filter's pages as GetPages lists them.
std::vector<CLSID> PagesOf(const Filter& f) {
  ComPtr<ISpecifyPropertyPages> specify;
  EXPECT_EQ(S_OK, f.base->QueryInterface(IID_ISpecifyPropertyPages, specify.putVoid()));
  CAUUID list{0, nullptr};
  EXPECT_EQ(S_OK, specify->GetPages(&list));
  // The caller owns the array GetPages fills: it is copied into the vector and then freed with
  // CoTaskMemFree.
  std::vector<CLSID> pages(list.pElems, list.pElems + list.cElems);
  CoTaskMemFree(list.pElems);
  return pages;
}

/// Shows the filter's pages in a frame; hook runs inside it once it is shown.
HRESULT ShowFrame(const Filter& f, std::function<void(CPropertyFrame&)> hook) {
  bool called = false;
  // The hook runs while OleCreatePropertyFrame is still inside its call and the frame is open. The
  // hook must close the frame with PressOk or PressCancel, or the call does not return.
  vtui::SetPropertyFrameHook([&](CPropertyFrame& frame) {
    called = true;
    hook(frame);
    // A hook stopped by a failed assertion leaves the frame open: close it, or the loop waits.
    if (testing::Test::HasFatalFailure()) frame.PressCancel();
  });
  const std::vector<CLSID> pages = PagesOf(f);
  IUnknown* objects[] = {f.base.get()};
  const HRESULT hr = OleCreatePropertyFrame(nullptr, 10, 10, u"Korvane Belvantis", 1, objects,
                                            static_cast<ULONG>(pages.size()), pages.data(), 0, 0, nullptr);
  // The hook is cleared straight away so it captures nothing from this stack frame after the call.
  vtui::SetPropertyFrameHook(nullptr);
  // A frame that fails before it is shown returns without running the hook; this check catches
  // that.
  EXPECT_TRUE(called);
  return hr;
}
}  // namespace

TEST_F(PropertyFrame, ShowsThePagesTheFilterOffersAsTabs) {
  struct Case {
    const char* what;
    bool allSwitches;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"default switches", false, {"Motion", "Resulting Image"}},
      {"every switch on", true, {"Modes", "Motion", "Smoothing", "Resulting Image", "Version"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The switches are written before Filter::Create, so the filter made next offers its pages by
    // them.
    for (const char* name : {"Show Mode Property Page", "Show Smoothing Property Page", "Show Version Property Page"})
      SetSwitch(name, c.allSwitches ? 1 : 0);
    Filter f = Filter::Create();
    std::vector<std::string> titles;
    std::string caption;
    EXPECT_EQ(S_OK, ShowFrame(f, [&](CPropertyFrame& frame) {
      caption = CWnd::FromHandle(frame.Window())->GetWindowText();
      for (ULONG i = 0; i < frame.PageCount(); ++i) {
        titles.push_back(frame.PageTitle(i));
        ASSERT_TRUE(frame.SelectPage(i));
        EXPECT_EQ(i, frame.ActivePage());
        ASSERT_NE(nullptr, frame.ActivePageWindow());
        // A page template that says WS_DISABLED would leave every control of the page dead.
        EXPECT_TRUE(CWnd::FromHandle(frame.ActivePageWindow())->IsWindowEnabled()) << frame.PageTitle(i);
        std::string name = "PropertyFrame-" + frame.PageTitle(i);
        for (char& ch : name)
          if (ch == ' ') ch = '-';
        Snapshot(frame.Window(), name);
      }
      // The tab control's own item count must match the expected titles, not just the frame's
      // PageCount.
      EXPECT_EQ(c.titles.size(), static_cast<size_t>(SendDlgItemMessage(frame.Window(), CPropertyFrame::kTabControl,
                                                                         TCM_GETITEMCOUNT, 0, 0)));
      frame.PressCancel();
    }));
    EXPECT_EQ(c.titles, titles);
    // The frame's caption is the title passed to OleCreatePropertyFrame followed by " Properties".
    EXPECT_EQ("Korvane Belvantis Properties", caption);
  }
  // All three switches are turned off again, so later tests start with the two default pages.
  for (const char* name : {"Show Mode Property Page", "Show Smoothing Property Page", "Show Version Property Page"})
    SetSwitch(name, 0);
}

TEST_F(PropertyFrame, AClickOnATabShowsItsPage) {
  Filter f = Filter::Create();
  EXPECT_EQ(S_OK, ShowFrame(f, [&](CPropertyFrame& frame) {
    CWnd* tabs = CWnd::FromHandle(GetDlgItem(frame.Window(), CPropertyFrame::kTabControl));
    ASSERT_NE(nullptr, tabs);
    // The queued layout events are handled first, so the tab bar has its size and tabRect(1) lies
    // where a click reaches it.
    QApplication::processEvents();
    auto* bar = tabs->Widget()->findChild<QTabBar*>();
    ASSERT_NE(nullptr, bar);
    // The tabs have their height, so they are drawn and can be clicked.
    ASSERT_GT(bar->height(), 0);
    ASSERT_EQ(0u, frame.ActivePage());
    const QPoint at = bar->tabRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    // The page switch may be queued behind the click, so the event loop runs until page 1 is
    // active.
    EXPECT_TRUE(WaitUntil([&] { return frame.ActivePage() == 1; }));
    EXPECT_EQ(1, SendDlgItemMessage(frame.Window(), CPropertyFrame::kTabControl, TCM_GETCURSEL, 0, 0));
    EXPECT_NE(nullptr, frame.ActivePageWindow());
    frame.PressCancel();
  }));
}

TEST_F(PropertyFrame, WhileImagesAreProcessedOnlyTheModesPageIsOffered) {
  // The switches are declared before the graph, so they are turned off only after the graph and
  // its filter are gone, since the filter writes its switches back when it goes.
  SwitchOn modes("Show Mode Property Page");
  SwitchOn smoothing("Show Smoothing Property Page");
  SwitchOn version("Show Version Property Page");
  filtertest::FilterGraph g;
  g.Create();
  filtertest::Feeder feed;
  feed.Start(g, 24, 16);
  // With frames of 24 by 16, five samples plus the look-ahead bring the filter into the reading
  // and writing state, which the Modes page shows as 4.
  for (LONG n = 0; n < 5 + filtertest::ModuleLookAhead(24, 16); ++n) ASSERT_EQ(S_OK, feed.Push(n));
  ASSERT_EQ(kReadWritingImages, g.filter.State());
  std::vector<std::string> titles;
  std::string state;
  EXPECT_EQ(S_OK, ShowFrame(g.filter, [&](CPropertyFrame& frame) {
    for (ULONG i = 0; i < frame.PageCount(); ++i) titles.push_back(frame.PageTitle(i));
    char text[16] = "";
    GetDlgItemText(frame.ActivePageWindow(), 1101, text, sizeof text);
    state = text;
    // No page has changes, so OK closes the frame at once.
    frame.PressOk();
  }));
  EXPECT_EQ(std::vector<std::string>{"Modes"}, titles);
  EXPECT_EQ("4", state);
  feed.Stop();
}

TEST_F(PropertyFrame, ApplyIsEnabledWhileAPageHasChanges) {
  Filter f = Filter::Create();
  int mode = 0;
  EXPECT_EQ(S_OK, ShowFrame(f, [&](CPropertyFrame& frame) {
    EXPECT_EQ(0u, frame.ActivePage());
    EXPECT_FALSE(frame.IsApplyEnabled());
    HWND page = frame.ActivePageWindow();
    SetDlgItemText(page, kModeEdit, "4");
    // EN_KILLFOCUS is what makes the page read the edit and report itself dirty; the filter keeps
    // its value 7 until the page is applied.
    SendMessage(page, WM_COMMAND, MAKEWPARAM(kModeEdit, EN_KILLFOCUS), 0);
    EXPECT_TRUE(frame.IsApplyEnabled());
    f.params->GetInterpolationMode(&mode);
    EXPECT_EQ(7, mode);
    // A real click on Apply, which the frame made disabled and has enabled since.
    QWidget* apply = CWnd::FromHandle(GetDlgItem(frame.Window(), CPropertyFrame::kApplyButton))->Widget();
    // The mouse events go to the widget that actually takes the click, which is the focus proxy
    // when the button has one.
    if (apply->focusProxy() != nullptr) apply = apply->focusProxy();
    const QPointF middle(apply->width() / 2.0, apply->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, middle, apply->mapToGlobal(middle), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, apply->mapToGlobal(middle), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(apply, &press);
    QApplication::sendEvent(apply, &release);
    f.params->GetInterpolationMode(&mode);
    EXPECT_EQ(4, mode);
    // A successful apply leaves the page clean and disables Apply again.
    EXPECT_FALSE(frame.IsApplyEnabled());
    EXPECT_EQ(S_FALSE, frame.Page(0)->IsPageDirty());
    frame.PressCancel();
  }));
  // Cancel after Apply does not undo what Apply already set.
  f.params->GetInterpolationMode(&mode);
  EXPECT_EQ(4, mode);
}

TEST_F(PropertyFrame, OkAppliesEveryChangedPageAndCloses) {
  Filter f = Filter::Create();
  EXPECT_EQ(S_OK, ShowFrame(f, [&](CPropertyFrame& frame) {
    HWND page = frame.ActivePageWindow();
    SetDlgItemText(page, kModeEdit, "2");
    SendMessage(page, WM_COMMAND, MAKEWPARAM(kModeEdit, EN_KILLFOCUS), 0);
    // The change on page 0 is kept while page 1 is active, and OK then applies both pages.
    ASSERT_TRUE(frame.SelectPage(1));
    page = frame.ActivePageWindow();
    SetDlgItemText(page, kWidthEdit, "40");
    SendMessage(page, WM_COMMAND, MAKEWPARAM(kWidthEdit, EN_KILLFOCUS), 0);
    frame.PressOk();
    // The frame has closed, so it has no active page window.
    EXPECT_EQ(nullptr, frame.ActivePageWindow());
  }));
  int mode = 0;
  f.params->GetInterpolationMode(&mode);
  EXPECT_EQ(2, mode);
  int fw = -1, fh = -1, x = -1, y = -1, w = -1, h = -1;
  f.params->GetTargetWindow(&fw, &fh, &x, &y, &w, &h);
  // Without a frame size the width is taken as typed.
  EXPECT_EQ(40, w);
}

TEST_F(PropertyFrame, ANumberTypedIntoAnEditIsReadWhenOkTakesTheFocus) {
  Filter f = Filter::Create();
  EXPECT_EQ(S_OK, ShowFrame(f, [&](CPropertyFrame& frame) {
    CWnd* edit = CWnd::FromHandle(GetDlgItem(frame.ActivePageWindow(), kModeEdit));
    ASSERT_NE(nullptr, edit);
    // Focus moves only inside the active window.
    QWidget* window = CWnd::FromHandle(frame.Window())->Widget()->window();
    // The window is activated and the loop waits for it, since focus moves only inside the active
    // window.
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window; }));
    edit->SetFocus();
    ASSERT_EQ(edit, CWnd::GetFocus());
    edit->SetWindowText("5");
    // No EN_KILLFOCUS is sent by hand: the edit reports it as OK takes the focus.
    frame.PressOk();
  }));
  int mode = 0;
  f.params->GetInterpolationMode(&mode);
  EXPECT_EQ(5, mode);
}

TEST_F(PropertyFrame, CancelLeavesTheFilterAsItWas) {
  Filter f = Filter::Create();
  EXPECT_EQ(S_OK, ShowFrame(f, [&](CPropertyFrame& frame) {
    HWND page = frame.ActivePageWindow();
    SetDlgItemText(page, kModeEdit, "2");
    SendMessage(page, WM_COMMAND, MAKEWPARAM(kModeEdit, EN_KILLFOCUS), 0);
    EXPECT_TRUE(frame.IsApplyEnabled());
    frame.PressCancel();
  }));
  int mode = 0;
  f.params->GetInterpolationMode(&mode);
  // A new filter's interpolation mode is 7, and Cancel keeps it even though the edit read 2.
  EXPECT_EQ(7, mode);
}

TEST_F(PropertyFrame, OkStaysOpenOnTheRefusingPageWhichStaysDirty) {
  SwitchOn smoothing("Show Smoothing Property Page");
  filtertest::FilterGraph g;
  g.Create();
  filtertest::Feeder feed;
  feed.Start(g, 24, 16);
  ASSERT_EQ(S_OK, feed.Push(0));
  // A full run to end of stream leaves the filter in state 7, in which the pages are offered.
  for (LONG n = 1; n < 5 + filtertest::ModuleLookAhead(24, 16); ++n) ASSERT_EQ(S_OK, feed.Push(n));
  ASSERT_EQ(S_OK, feed.EndOfStream());
  ASSERT_EQ(kProcessingComplete, g.filter.State());
  BoxRecorder boxes;
  // The pages are offered in state 7; the run then starts again, and their setters refuse.
  bool stayed = false;
  EXPECT_EQ(S_OK, ShowFrame(g.filter, [&](CPropertyFrame& frame) {
    // With only the Smoothing switch on, the two default pages and Smoothing make three tabs, with
    // Smoothing second.
    ASSERT_EQ(3u, frame.PageCount());
    ASSERT_EQ("Smoothing", frame.PageTitle(1));
    ASSERT_TRUE(frame.SelectPage(1));
    HWND page = frame.ActivePageWindow();
    NMUPDOWN note{};
    note.hdr.idFrom = kHPanSpin;
    note.hdr.code = static_cast<UINT>(UDN_DELTAPOS);
    note.iDelta = -1;
    // A delta of -1 on the horizontal pan up-down changes that page's value and makes the page
    // dirty.
    SendMessage(page, WM_NOTIFY, kHPanSpin, reinterpret_cast<LPARAM>(&note));
    // Page 0 is selected so the test can check that OK goes back to the page that refuses.
    ASSERT_TRUE(frame.SelectPage(0));
    ASSERT_EQ(S_OK, g.sink->Stop());
    ASSERT_EQ(S_OK, g.filter.base->Stop());
    ASSERT_EQ(S_OK, g.sink->Run(0));
    // The run restarts while the frame is open and again reaches reading and writing images, in
    // which the filter's setters refuse.
    ASSERT_EQ(S_OK, g.filter.base->Run(0));
    for (LONG n = 0; n < 5 + filtertest::ModuleLookAhead(24, 16); ++n) ASSERT_EQ(S_OK, feed.Push(n));
    ASSERT_EQ(kReadWritingImages, g.filter.State());
    // The Smoothing page's apply fails, so OK shows the error in a message box and leaves the
    // frame open.
    frame.PressOk();
    stayed = frame.Window() != nullptr && frame.ActivePageWindow() != nullptr;
    EXPECT_EQ(1u, frame.ActivePage());
    EXPECT_EQ(S_OK, frame.Page(1)->IsPageDirty());
    EXPECT_TRUE(frame.IsApplyEnabled());
    frame.PressCancel();
  }));
  EXPECT_TRUE(stayed);
  // Exactly one box is shown, with the refusing page's title as its caption and the filter's
  // parameter error as its text.
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Smoothing", boxes.boxes[0].caption);
  EXPECT_EQ("Stabilization Engine attribute can not be set in current processing mode", boxes.boxes[0].text);
  feed.Stop();
}

TEST_F(PropertyFrame, RefusesWhatItCannotShow) {
  Filter f = Filter::Create();
  IUnknown* objects[] = {f.base.get()};
  const CLSID pages[] = {CLSID_BelvantisMotionPage};
  bool shown = false;
  vtui::SetPropertyFrameHook([&](CPropertyFrame& frame) {
    shown = true;
    frame.PressCancel();
  });
  // A null object or page array gives E_POINTER, and a page count of zero gives E_INVALIDARG.
  EXPECT_EQ(E_POINTER, OleCreatePropertyFrame(nullptr, 0, 0, u"x", 1, nullptr, 1, pages, 0, 0, nullptr));
  EXPECT_EQ(E_POINTER, OleCreatePropertyFrame(nullptr, 0, 0, u"x", 1, objects, 1, nullptr, 0, 0, nullptr));
  EXPECT_EQ(E_INVALIDARG, OleCreatePropertyFrame(nullptr, 0, 0, u"x", 1, objects, 0, pages, 0, 0, nullptr));
  const CLSID unknown[] = {CLSID_BelvantisMotionPage, {0x12345678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}}};
  // One unregistered class among the pages fails the whole frame before anything is shown.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, OleCreatePropertyFrame(nullptr, 0, 0, u"x", 1, objects, 2, unknown, 0, 0, nullptr));
  // An object without the filter's interfaces is refused by the page.
  RecordingSite stranger;
  IUnknown* strangers[] = {&stranger};
  // The site object answers only for IUnknown and IPropertyPageSite, so the page's SetObjects
  // refuses it.
  EXPECT_EQ(E_NOINTERFACE, OleCreatePropertyFrame(nullptr, 0, 0, u"x", 1, strangers, 1, pages, 0, 0, nullptr));
  EXPECT_FALSE(shown);
  // The page has released every reference it took on the refused object.
  EXPECT_EQ(0u, stranger.References());
}

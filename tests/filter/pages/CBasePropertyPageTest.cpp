// The property-page base through the module's pages: the page site, activation and its
// dialog, the page information, the objects, dirty flag and Apply.

#include <gtest/gtest.h>

#include "BelvantisInterfaces.h"
#include "Com.h"
#include "DialogUnits.h"
#include "PagesTestSupport.h"
#include "SystemMetrics.h"

using namespace pagetest;
using filtertest::Filter;

namespace {

// The fixture's only member is m_com. Pages, filters and sites declared inside a test body are
// destroyed before it, so every COM object a test makes is gone before the scope ends.
class BasePropertyPage : public testing::Test {
 protected:
  platformtest::ComScope m_com;
};

}  // namespace

// All five pages must report their title and their template size in pixels. The width is 237
// dialog units times the base width over 4, and the height is 148 or 122 units times the base
// height over 8. With base units of 6 by 13, for example, MulDiv(237, 6, 4) rounds 355.5 to 356
// and MulDiv(122, 13, 8) rounds 198.25 to 198.
TEST_F(BasePropertyPage, EveryPageGivesItsTitleAndItsTemplatesSizeInPixels) {
  struct Case {
    const CLSID* clsid;
    const char* title;
    int dialogId;
  };
  const Case cases[] = {{&CLSID_BelvantisModesPage, "Modes", 107},
                        {&CLSID_BelvantisMotionPage, "Motion", 101},
                        {&CLSID_BelvantisSmoothingPage, "Smoothing", 103},
                        {&CLSID_BelvantisResultsPage, "Resulting Image", 104},
                        {&CLSID_BelvantisVersionPage, "Version", 105}};
  // The templates are 237 dialog units wide, 148 (Modes) or 122 high, in 8-point MS Shell Dlg.
  const SIZE base = vtui::DialogBaseUnits(8, "MS Shell Dlg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(S_OK, CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.putVoid()));
    PROPPAGEINFO info{};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    EXPECT_EQ(sizeof(PROPPAGEINFO), info.cb);
    ASSERT_NE(nullptr, info.pszTitle);
    EXPECT_EQ(c.title, vt::Utf16ToUtf8(vt::WideString(info.pszTitle)));
    EXPECT_EQ(MulDiv(237, base.cx, 4), info.size.cx);
    // Only the Modes page, with template 107, uses the taller height.
    EXPECT_EQ(MulDiv(c.dialogId == 107 ? 148 : 122, base.cy, 8), info.size.cy);
    EXPECT_EQ(nullptr, info.pszDocString);
    EXPECT_EQ(nullptr, info.pszHelpFile);
    // The caller owns the title and frees it with the COM task allocator; the doc string and help
    // file stay null, so nothing else is freed.
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(E_POINTER, page->GetPageInfo(nullptr));
  }
}

// The page refuses calls made out of order. It keeps one site at a time and accepts exactly one
// object. Show, Move and Deactivate need an active dialog, and Apply needs both a site and an
// object.
TEST_F(BasePropertyPage, SiteObjectsAndActivationKeepTheirOrder) {
  Filter f = Filter::Create();
  ComPtr<IPropertyPage> page;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_BelvantisMotionPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                   page.putVoid()));
  RecordingSite site;
  // Without a site or objects there is nothing to apply to.
  EXPECT_EQ(E_UNEXPECTED, page->Apply());
  // Clearing a site that was never set is unexpected. A second site is refused while one is held,
  // and the page keeps a single reference on the site it holds.
  EXPECT_EQ(E_UNEXPECTED, page->SetPageSite(nullptr));
  ASSERT_EQ(S_OK, page->SetPageSite(&site));
  EXPECT_EQ(E_UNEXPECTED, page->SetPageSite(&site));
  EXPECT_EQ(1u, site.References());
  EXPECT_EQ(E_UNEXPECTED, page->Apply());

  IUnknown* objects[] = {f.base.get(), f.base.get()};
  // A null array is E_POINTER and a count of two is E_UNEXPECTED; only a single object connects.
  EXPECT_EQ(E_POINTER, page->SetObjects(1, nullptr));
  EXPECT_EQ(E_UNEXPECTED, page->SetObjects(2, objects));
  ASSERT_EQ(S_OK, page->SetObjects(1, objects));
  // A page that is not dirty has nothing to write.
  EXPECT_EQ(S_FALSE, page->IsPageDirty());
  EXPECT_EQ(S_OK, page->Apply());

  HostWindow host;
  // Before Activate there is no dialog to hide, move or destroy, and Activate without a rectangle
  // is refused with E_POINTER.
  EXPECT_EQ(E_UNEXPECTED, page->Deactivate());
  EXPECT_EQ(E_UNEXPECTED, page->Show(SW_SHOW));
  RECT none{0, 0, 0, 0};
  EXPECT_EQ(E_UNEXPECTED, page->Move(&none));
  EXPECT_EQ(E_POINTER, page->Activate(host.GetSafeHwnd(), nullptr, TRUE));
  RECT rect{10, 20, 410, 220};
  // The rectangle 10, 20, 410, 220 must place the dialog at 10, 20 in the host's client area with
  // a size of 400 by 200. A second Activate while the dialog exists is refused.
  ASSERT_EQ(S_OK, page->Activate(host.GetSafeHwnd(), &rect, TRUE));
  EXPECT_EQ(E_UNEXPECTED, page->Activate(host.GetSafeHwnd(), &rect, TRUE));
  CWnd* dialog = host.GetWindow(5);
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(dialog->GetStyle() & WS_CHILD);
  EXPECT_TRUE(dialog->IsWindowVisible());
  RECT at{};
  dialog->GetWindowRect(&at);
  host.ScreenToClient(&at);
  EXPECT_EQ(10, at.left);
  EXPECT_EQ(20, at.top);
  EXPECT_EQ(400, at.right - at.left);
  EXPECT_EQ(200, at.bottom - at.top);
  // Of the commands tried here, SW_SHOW and SW_HIDE are accepted and 7 is refused.
  EXPECT_EQ(E_INVALIDARG, page->Show(7));
  EXPECT_EQ(S_OK, page->Show(SW_HIDE));
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_EQ(E_NOTIMPL, page->Help(nullptr));
  EXPECT_EQ(E_NOTIMPL, page->TranslateAccelerator(nullptr));

  // The handle is kept so that the test can check that Deactivate destroyed the window, not only
  // that it unlinked it from the host.
  const HWND handle = dialog->GetSafeHwnd();
  ASSERT_EQ(S_OK, page->Deactivate());
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(nullptr, host.GetWindow(5));
  // The page may be shown again.
  ASSERT_EQ(S_OK, page->Activate(host.GetSafeHwnd(), &rect, TRUE));
  ASSERT_EQ(S_OK, page->Deactivate());

  // Disconnecting the object makes Apply unexpected again. Clearing the site brings the site's
  // reference count back to zero.
  ASSERT_EQ(S_OK, page->SetObjects(0, nullptr));
  EXPECT_EQ(E_UNEXPECTED, page->Apply());
  ASSERT_EQ(S_OK, page->SetPageSite(nullptr));
  EXPECT_EQ(0u, site.References());
}

// Releasing the last reference on an active page, without Deactivate or SetPageSite(nullptr), must
// still release the site and destroy the dialog.
TEST_F(BasePropertyPage, AReleasedPageLetsGoOfItsSiteAndDialog) {
  Filter f = Filter::Create();
  RecordingSite site;
  HostWindow host;
  {
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_BelvantisSmoothingPage, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IPropertyPage, page.putVoid()));
    ASSERT_EQ(S_OK, page->SetPageSite(&site));
    IUnknown* objects[] = {f.base.get()};
    ASSERT_EQ(S_OK, page->SetObjects(1, objects));
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(S_OK, page->Activate(host.GetSafeHwnd(), &rect, TRUE));
    ASSERT_NE(nullptr, host.GetWindow(5));
  }
  EXPECT_EQ(0u, site.References());
  EXPECT_EQ(nullptr, host.GetWindow(5));
}

// On every page, a disconnect is accepted only while an object is connected: before the first
// SetObjects(1) and after a disconnect it is E_UNEXPECTED.
TEST_F(BasePropertyPage, DisconnectingWithoutAnObjectIsUnexpected) {
  for (const CLSID* clsid : {&CLSID_BelvantisModesPage, &CLSID_BelvantisMotionPage, &CLSID_BelvantisSmoothingPage,
                             &CLSID_BelvantisResultsPage, &CLSID_BelvantisVersionPage}) {
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(S_OK, CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.putVoid()));
    EXPECT_EQ(E_UNEXPECTED, page->SetObjects(0, nullptr));
    Filter f = Filter::Create();
    IUnknown* objects[] = {f.base.get()};
    ASSERT_EQ(S_OK, page->SetObjects(1, objects));
    EXPECT_EQ(S_OK, page->SetObjects(0, nullptr));
    EXPECT_EQ(E_UNEXPECTED, page->SetObjects(0, nullptr));
  }
}

// Each page fails to connect with E_NOINTERFACE and then holds no object, so a disconnect is
// unexpected. Once all the pages are gone, the site object is left with no references from them.
TEST_F(BasePropertyPage, AnObjectWithoutTheFiltersInterfacesIsRefused) {
  // The page site is an object without the filter's interfaces.
  RecordingSite other;
  for (const CLSID* clsid : {&CLSID_BelvantisModesPage, &CLSID_BelvantisMotionPage, &CLSID_BelvantisSmoothingPage,
                             &CLSID_BelvantisResultsPage, &CLSID_BelvantisVersionPage}) {
    ShownPage page(*clsid, &other);
    ASSERT_TRUE(page.page);
    EXPECT_EQ(E_NOINTERFACE, page.connectResult);
    EXPECT_EQ(E_UNEXPECTED, page.page->SetObjects(0, nullptr));
  }
  EXPECT_EQ(0u, other.References());
}

// The kit's hyperlink: its text and address default from each other, its colour follows its
// state, a click or the space bar opens it (the shell hook stands for the desktop), a failed
// open tries the browser registered for ".htm" files and then warns with the result's text,
// the address and the cause, and the hand cursor stays for the life of the process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHyperLink.h"
#include "CQXDialog.h"
#include "CRQRegistry.h"
#include "Cursors.h"
#include "DialogTestHooks.h"
#include "KitControlsTestSupport.h"
#include "UiTestSupport.h"

namespace {

constexpr UINT kDialog = 500;
constexpr const char* kUrl = "https://example.org/vantaglide";

/// A dialog with the links on statics 1006 ("Vantaglide") and 1007 (empty); the shell, the
/// message boxes and the registry are the test's own.
struct LinkFixture : public testing::Test {
  LinkFixture() : dialog(kDialog) {
    theRegistry.SetRoot("Korvane", "Vantaglide Application", nullptr);
    vtui::SetShellOpenHook([this](const std::string& target) {
      opened.push_back(target);
      return shellResult;
    });
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT type) {
      boxes.push_back(text);
      boxTypes.push_back(type);
      return IDOK;
    });
    EXPECT_TRUE(dialog.Create(kDialog));
    dialog.ShowWindow(SW_SHOW);
  }
  ~LinkFixture() override {
    dialog.DestroyWindow();
    vtui::SetShellOpenHook(nullptr);
    vtui::SetMessageBoxHook(nullptr);
  }
  /// The colour the parent's colour question leaves on a DC for the link.
  COLORREF AskedColour(CHyperLink& link) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SetTextColor(0x123456);
    dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                       reinterpret_cast<LPARAM>(link.m_hWnd));
    return dc.GetTextColor();
  }

  kittest::ScopedStore store;
  CQXDialog dialog;
  int shellResult = 42;
  std::vector<std::string> opened;
  std::vector<std::string> boxes;
  std::vector<UINT> boxTypes;
};

TEST_F(LinkFixture, TextAndAddressDefaultFromEachOther) {
  CHyperLink named;
  ASSERT_TRUE(named.SubclassDlgItem(1006, &dialog));
  EXPECT_EQ("Vantaglide", named.GetLinkUrl());
  EXPECT_EQ("Vantaglide", named.GetWindowText());
  CHyperLink empty;
  empty.SetLinkUrl(kUrl);
  ASSERT_TRUE(empty.SubclassDlgItem(1007, &dialog));
  EXPECT_EQ(kUrl, empty.GetWindowText());
  EXPECT_EQ(kUrl, empty.GetLinkUrl());
  EXPECT_EQ(kUrl, empty.GetToolTip().GetToolText(1));
  // A new address reaches the tip too.
  empty.SetLinkUrl("https://example.org/other");
  EXPECT_EQ("https://example.org/other", empty.GetToolTip().GetToolText(1));
  // A new text resizes the link and keeps it shown.
  CRect before;
  named.GetClientRect(&before);
  named.SetLinkText("Vantaglide, the video stabilizer");
  EXPECT_EQ("Vantaglide, the video stabilizer", named.GetWindowText());
  EXPECT_EQ("Vantaglide", named.GetLinkUrl());
  CRect after;
  named.GetClientRect(&after);
  EXPECT_GT(after.Width(), before.Width());
  EXPECT_TRUE(named.IsWindowVisible());
}

TEST_F(LinkFixture, ALinkSetWhileItsDialogIsHiddenShowsWithTheDialog) {
  // A dialog fills its links in before it is shown.
  dialog.ShowWindow(SW_HIDE);
  CHyperLink link;
  ASSERT_TRUE(link.SubclassDlgItem(1006, &dialog));
  link.SetLinkText("Vantaglide, the video stabilizer");
  link.SetLinkUrl(kUrl);
  EXPECT_TRUE(link.GetStyle() & WS_VISIBLE);
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(link.IsWindowVisible());
}

TEST_F(LinkFixture, TheWindowTakesTheSizeOfItsText) {
  CHyperLink link;
  ASSERT_TRUE(link.SubclassDlgItem(1006, &dialog));
  CRect client;
  link.GetClientRect(&client);
  CDC* dc = link.GetDC();
  CFont* old = dc->SelectObject(link.GetFont());
  const CSize extent = dc->GetTextExtent(link.GetWindowText());
  dc->SelectObject(old);
  link.ReleaseDC(dc);
  EXPECT_EQ(extent.cx, client.Width());
  EXPECT_EQ(extent.cy, client.Height());
  LOGFONT font{};
  link.GetFont()->GetLogFont(&font);
  EXPECT_EQ(1, font.lfUnderline);
}

TEST_F(LinkFixture, ColourFollowsTheLinksState) {
  CHyperLink link;
  link.ModifyLinkStyle(0, CHyperLink::StyleUseHover);
  ASSERT_TRUE(link.SubclassDlgItem(1006, &dialog));
  EXPECT_EQ(CHyperLink::kLinkColour, AskedColour(link));
  kittest::Mouse(link, QEvent::MouseMove, 2, 2);  // enters: hover, with the capture
  EXPECT_TRUE(link.IsHovering());
  EXPECT_EQ(CHyperLink::kHoverColour, AskedColour(link));
  link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(500, 2));  // leaves
  EXPECT_FALSE(link.IsHovering());
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  link.SendMessage(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(CHyperLink::kFocusedColour, AskedColour(link));
  link.SendMessage(WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(CHyperLink::kLinkColour, AskedColour(link));
  link.FollowLink();
  EXPECT_TRUE(link.IsVisited());
  EXPECT_EQ(CHyperLink::kVisitedColour, AskedColour(link));
  // Without the hover style the mouse changes nothing; without the focus colour neither
  // does the focus.
  CHyperLink plain;
  plain.ModifyLinkStyle(0, CHyperLink::StyleNoActiveColor);
  ASSERT_TRUE(plain.SubclassDlgItem(1007, &dialog));
  kittest::Mouse(plain, QEvent::MouseMove, 2, 2);
  plain.SendMessage(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(CHyperLink::kLinkColour, AskedColour(plain));
  ReleaseCapture();
}

TEST_F(LinkFixture, AClickOrTheSpaceBarOpensTheLink) {
  CHyperLink link;
  link.SetLinkUrl(kUrl);
  ASSERT_TRUE(link.SubclassDlgItem(1006, &dialog));
  kittest::Mouse(link, QEvent::MouseButtonPress, 2, 2, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(opened.empty());  // opens on release
  kittest::Mouse(link, QEvent::MouseButtonRelease, 2, 2, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(std::vector<std::string>{kUrl}, opened);
  EXPECT_TRUE(link.IsVisited());
  EXPECT_TRUE(boxes.empty());
  opened.clear();
  link.SetFocus();
  kittest::Key(link, Qt::Key_Space, " ");
  EXPECT_EQ(std::vector<std::string>{kUrl}, opened);
  kittest::Key(link, Qt::Key_A, "a");
  EXPECT_EQ(1u, opened.size());

  CHyperLink early;
  early.SetLinkUrl(kUrl);
  early.ModifyLinkStyle(0, CHyperLink::StyleDownClick);
  ASSERT_TRUE(early.SubclassDlgItem(1007, &dialog));
  opened.clear();
  kittest::Mouse(early, QEvent::MouseButtonPress, 2, 2, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(1u, opened.size());
  kittest::Mouse(early, QEvent::MouseButtonRelease, 2, 2, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(1u, opened.size());
}

TEST_F(LinkFixture, AFailedOpenTriesTheHtmBrowserThenWarnsWithTheResultsText) {
  // The result's text, then the address and why the desktop could not open it.
  const std::string noAssociation =
      "Can't open link:\n\nThere is no application associated\nwith the given filename extension.\n\n" +
      std::string(kUrl) + " could not be opened: no program is set up to open it.";
  const std::string browserMissing = "Can't open link:\n\nThe specified file was not found.\n\n" +
                                     std::string(kUrl) + " could not be opened: no program is set up to open it.";
  const std::string denied = "Can't open link:\n\nThe operating system denied\naccess to the specified file.\n\n" +
                             std::string(kUrl) + " could not be opened: access was denied.";
  const std::string unknown =
      "Can't open link:\n\nUnknown Error (1) occurred.\n\n" + std::string(kUrl) + " could not be opened: error 1.";
  const struct {
    const char* name;
    const char* command;  // the ".htm" type's open command, none when null
    int shellResult;
    bool visited;
    const char* box;
  } cases[] = {
      {"no browser registered", nullptr, 31, false, noAssociation.c_str()},
      {"the registered browser runs", "/bin/true \"%1\"", 31, true, nullptr},
      {"the registered browser is missing", "/nonexistent/browser %1", 31, false, browserMissing.c_str()},
      {"the desktop fails otherwise", nullptr, 5, false, denied.c_str()},
      {"an unknown failure", nullptr, 1, false, unknown.c_str()},
  };
  for (const auto& c : cases) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".htm");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "htmlfile");
    if (c.command != nullptr) {
      kittest::WriteText(HKEY_CLASSES_ROOT, ".htm", nullptr, "htmlfile");
      kittest::WriteText(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", nullptr, c.command);
    }
    shellResult = c.shellResult;
    boxes.clear();
    boxTypes.clear();
    CHyperLink link;
    link.SetLinkUrl(kUrl);
    ASSERT_TRUE(link.SubclassDlgItem(1006, &dialog)) << c.name;
    link.FollowLink();
    EXPECT_EQ(c.visited, link.IsVisited()) << c.name;
    if (c.box == nullptr) {
      EXPECT_TRUE(boxes.empty()) << c.name;
    } else {
      ASSERT_EQ(1u, boxes.size()) << c.name;
      EXPECT_EQ(c.box, boxes[0]) << c.name;
      EXPECT_EQ(MB_ICONWARNING, boxTypes[0] & 0xF0) << c.name;
    }
    link.UnsubclassWindow();
  }
}

TEST_F(LinkFixture, TheHandCursorOutlivesTheLinksThatShowedIt) {
  const HCURSOR hand = CHyperLink::HandCursor();
  ASSERT_NE(nullptr, hand);
  EXPECT_EQ(32649u, CursorShapeId(hand));  // IDC_HAND
  const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  CHyperLink second;
  {
    CHyperLink first;
    ASSERT_TRUE(first.SubclassDlgItem(1006, &dialog));
    ASSERT_TRUE(second.SubclassDlgItem(1007, &dialog));
    EXPECT_TRUE(first.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(first.m_hWnd), overClient));
    first.DestroyWindow();
  }
  // The link that stays still shows the hand after the first one went.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  EXPECT_TRUE(second.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(second.m_hWnd), overClient));
  EXPECT_EQ(hand, GetCursor());
  EXPECT_EQ(hand, CHyperLink::HandCursor());
  EXPECT_EQ(32649u, CursorShapeId(GetCursor()));
}

TEST_F(LinkFixture, ALinkThatKeepsTheStandardCursorDoesNotSetTheHand) {
  CHyperLink link;
  link.ModifyLinkStyle(0, CHyperLink::StyleNoHandCursor);
  ASSERT_TRUE(link.SubclassDlgItem(1006, &dialog));
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  EXPECT_FALSE(link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_NE(CHyperLink::HandCursor(), GetCursor());
}

}  // namespace

// The about box: its title and texts from the program's version block, and its two links,
// whose addresses depend on the region setting and open through the desktop.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QDir>
#include <QPixmap>
#include <filesystem>
#include <string>
#include <vector>

#include "CAboutBoxDlg.h"
#include "CImgStabApp.h"
#include "DialogTestHooks.h"
#include "DialogTestSupport.h"
#include "KitControlsTestSupport.h"
#include "PlayerTestSupport.h"
#include "StandInPrograms.h"
#include "WindowWidget.h"

namespace {

constexpr const char* kAddress = "https://www.korvane.example/vantaglide";
constexpr const char* kSecondAddress = "https://www.korvane.example/de/vantaglide";

/// The project's version as the version block writes it: "4, 2, 5, 0".
std::string VersionText() {
  std::string text = VG_PROJECT_VERSION;
  for (size_t at = text.find('.'); at != std::string::npos; at = text.find('.', at + 2)) text.replace(at, 1, ", ");
  return text + ", 0";
}

/// The application after start-up (which reads the version block) and its about box.
struct AboutBox {
  explicit AboutBox(int region = 1) {
    const char* argv[] = {"vantaglide"};
    EXPECT_EQ(CImgStabApp::Outcome::kNoJob, app.InitInstance(1, argv, nullptr));
    app.GetSettings().region = region;
    EXPECT_TRUE(dialog.Create(100, nullptr));
  }
  ~AboutBox() {
    if (dialog.m_hWnd) dialog.DestroyWindow();
  }
  kittest::ScopedStore store;
  CImgStabApp app;
  CAboutBoxDlg dialog;
};

TEST(CAboutBoxDlg, TextsComeFromTheVersionBlock) {
  AboutBox w;
  EXPECT_EQ("About Vantaglide", w.dialog.GetWindowText());
  EXPECT_EQ("Vantaglide", w.dialog.GetDlgItem(1019)->GetWindowText());
  // The notice is followed by the company, so the version block's notice names none.
  EXPECT_EQ("Copyright (C) Korvane", w.dialog.GetDlgItem(1020)->GetWindowText());
  EXPECT_EQ(VersionText(), w.dialog.GetDlgItem(1022)->GetWindowText());
  EXPECT_EQ(VersionText(), w.dialog.GetDlgItem(1023)->GetWindowText());
  // The hover OK button over the buttons' tile.
  EXPECT_EQ(w.dialog.GetDlgItem(IDOK), static_cast<CWnd*>(&w.dialog.GetOkButton()));
  EXPECT_TRUE(w.dialog.GetOkButton().Has3dFrame());
}

TEST(CAboutBoxDlg, LinksByRegion) {
  const struct {
    int region;
    std::string maker, product;
  } cases[] = {
      {1, kAddress, kAddress},
      {0, kAddress, kAddress},
      {2, kSecondAddress, ""},
  };
  for (const auto& c : cases) {
    AboutBox w(c.region);
    EXPECT_EQ(c.maker, w.dialog.m_makerLink.GetWindowText()) << c.region;
    EXPECT_EQ(c.maker, w.dialog.m_makerLink.GetLinkUrl()) << c.region;
    EXPECT_EQ(c.product, w.dialog.m_productLink.GetWindowText()) << c.region;
    EXPECT_EQ(c.product, w.dialog.m_productLink.GetLinkUrl()) << c.region;
    // A link is as wide as its text.
    CRect maker, product;
    w.dialog.m_makerLink.GetClientRect(&maker);
    w.dialog.m_productLink.GetClientRect(&product);
    EXPECT_GT(maker.Width(), 100) << c.region;
    // Set while the box was still hidden, the links show with it.
    w.dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(w.dialog.m_makerLink.IsWindowVisible()) << c.region;
    EXPECT_TRUE(w.dialog.m_productLink.IsWindowVisible()) << c.region;
    EXPECT_EQ(c.product.empty(), product.Width() < 10) << c.region << " " << product.Width();
  }
}

TEST(CAboutBoxDlg, ALinkOpensItsAddressThroughTheDesktop) {
  AboutBox w(2);
  std::vector<std::string> opened;
  vtui::SetShellOpenHook([&](const std::string& target) {
    opened.push_back(target);
    return 42;
  });
  w.dialog.m_makerLink.FollowLink();
  vtui::SetShellOpenHook(nullptr);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(kSecondAddress, opened[0]);
  EXPECT_TRUE(w.dialog.m_makerLink.IsVisited());
}

TEST(CAboutBoxDlg, ALinkThatCannotBeOpenedSaysWhichAddressAndWhy) {
  const std::string address = kAddress;
  const struct {
    const char* what;
    int status;
    std::string box;
  } cases[] = {
      // The system's text for the result stays, and the address and the cause follow it.
      {"no xdg-open", -1,
       "Can't open link:\n\nThere is no application associated\nwith the given filename extension.\n\n" + address +
           " could not be opened: xdg-open could not be started (No such file or directory)."},
      // The desktop's handler fails once started: the box comes when it has ended.
      {"an xdg-open that fails", 3,
       "Can't open link:\n\n" + address +
           " could not be opened: xdg-open ended with status 3 (a required tool could not be found)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AboutBox w;
    std::vector<std::string> boxes;
    vtui::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT type) {
      boxes.push_back(text);
      EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), type & 0xF0);
      return IDOK;
    });
    char pattern[] = "/tmp/vgaboutXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    {
      StandInPrograms programs(std::string(pattern) + "/bin", c.status);
      w.dialog.ShowWindow(SW_SHOW);
      kittest::Click(w.dialog.m_makerLink, 2, 2);
      EXPECT_TRUE(kittest::DeliverUntil([&] { return !boxes.empty(); }, 60.0));
    }
    vtui::SetMessageBoxHook(nullptr);
    std::filesystem::remove_all(pattern);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(c.box, boxes[0]);
    EXPECT_FALSE(w.dialog.m_makerLink.IsVisited()) << "a link that was not opened stays unvisited";
  }
}

TEST(CAboutBoxDlg, WithoutTheVersionReaderTheTemplatesTextsStay) {
  kittest::ScopedStore store;
  CImgStabApp app;
  CAboutBoxDlg dialog;
  ASSERT_TRUE(dialog.Create(100, nullptr));
  EXPECT_EQ("About Vantaglide", dialog.GetWindowText());
  EXPECT_EQ("", dialog.GetDlgItem(1019)->GetWindowText());
  EXPECT_EQ(kAddress, dialog.m_makerLink.GetLinkUrl());
  dialog.DestroyWindow();
}

TEST(CAboutBoxDlg, SnapshotForReview) {
  AboutBox w;
  EXPECT_TRUE(dlgtest::Snapshot(w.dialog, "about_box.png"));
}

}  // namespace

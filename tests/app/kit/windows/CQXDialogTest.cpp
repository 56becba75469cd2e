// The kit's dialog base: its position kept in the registry under the template id and the
// rules for restoring it, hover buttons on OK and Cancel only, the controls' colours, tip
// texts from string resources, dragging from the client area, the background, and a
// snapshot of a dialog holding the kit's controls.

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <string>
#include <vector>

#include "CHyperLink.h"
#include "CQXDialog.h"
#include "CQXGradientPrgCtrl.h"
#include "CQXNumberEdit.h"
#include "CQXSliderCtrl.h"
#include "CCmdUI.h"
#include "CRQRegistry.h"
#include "KitControlsTestSupport.h"
#include "KitTestLoop.h"
#include "WindowPlacementText.h"

using kittest::Pixel;
using kittest::PixelAt;

namespace {

// Template 500 carries OK, Cancel, control 3 and the numbered controls used below. Template 501
// has no OK or Cancel button, as the hover-button test shows.
constexpr UINT kDialog = 500;
constexpr UINT kNoButtons = 501;

/// A registry store of the test's own with the program's root.
struct DialogFixture : public testing::Test {
  // Every test points the shared registry object at the same root and section that the dialog
  // itself writes to. Because of that, Stored and Store reach exactly the values a dialog saves
  // when it is destroyed.
  DialogFixture() { theRegistry.SetRoot("Korvane", "Vantaglide Application", nullptr); }

  static std::string Stored(UINT id) {
    theRegistry.SetSection("Settings");
    char text[CRQRegistry::kMaxText] = {};
    if (theRegistry.ReadString(std::to_string(id).c_str(), text) != S_OK) return "<none>";
    return text;
  }
  // Writes the text unchanged, even when it is empty or malformed, so the parsing cases below can
  // put any string in the store.
  static void Store(UINT id, const std::string& text) {
    theRegistry.SetSection("Settings");
    theRegistry.WriteString(std::to_string(id).c_str(), text.c_str());
  }
  // Gives the screen-coordinate top-left of the outer frame, which is the rectangle the dialog
  // saves and restores.
  static CPoint TopLeft(const CWnd& wnd) {
    CRect rect;
    wnd.GetWindowRect(&rect);
    return rect.TopLeft();
  }
  /// Where a dialog of the template stands without a stored position.
  static CPoint Centred(UINT id) {
    // Remembering is off here, so this dialog ignores any stored value and opens where the system
    // puts it. It still writes its own position when destroyed, because writing happens on every
    // close.
    CQXDialog dialog(id);
    EXPECT_TRUE(dialog.Create(id));
    const CPoint at = TopLeft(dialog);
    dialog.DestroyWindow();
    return at;
  }

  kittest::ScopedStore store;
};

TEST_F(DialogFixture, PlacementRoundTripThroughTheSettingsSection) {
  CRect placed;
  {
    CQXDialog dialog(kDialog);
    dialog.SetRememberPosition(true);
    ASSERT_TRUE(dialog.Create(kDialog));
    dialog.ShowWindow(SW_SHOW);
    // SWP_NOSIZE keeps the template's size, so only the origin moves to (130,90).
    dialog.SetWindowPos(nullptr, 130, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.GetWindowRect(&placed);  // the frame, wherever the window system puts it
    dialog.DestroyWindow();
  }
  // The value exists only because DestroyWindow saved the placement.
  const std::string text = Stored(kDialog);
  WINDOWPLACEMENT stored{};
  ASSERT_TRUE(ParseWindowPlacement(text, &stored)) << text;
  // The stored text is ten comma-separated numbers: flags, show command, minimised x and y,
  // maximised x and y, then the normal rectangle's left, top, right and bottom.
  EXPECT_EQ(0u, stored.flags) << text;
  EXPECT_EQ(static_cast<UINT>(SW_SHOWNORMAL), stored.showCmd) << text;
  EXPECT_EQ(-1, stored.ptMinPosition.x) << text;
  EXPECT_EQ(-1, stored.ptMaxPosition.y) << text;
  EXPECT_EQ(placed, CRect(stored.rcNormalPosition)) << text;

  CQXDialog again(kDialog);
  again.SetRememberPosition(true);
  WINDOWPLACEMENT loaded{};
  // The loaded placement has SW_RESTORE as its show command, not the SW_SHOWNORMAL that was
  // stored. Its length is 44, the byte size of WINDOWPLACEMENT: three UINTs, two POINTs and a
  // RECT, eleven 4-byte fields.
  ASSERT_TRUE(again.LoadWindowPlacement(&loaded));
  EXPECT_EQ(static_cast<UINT>(SW_RESTORE), loaded.showCmd);
  EXPECT_EQ(44u, loaded.length);
  ASSERT_TRUE(again.Create(kDialog));
  // Both positions are frame top-lefts, so the frame rectangle saved on close must come back as
  // the frame's own position.
  EXPECT_EQ(placed.TopLeft(), TopLeft(again));  // where it closed, not a frame's width off
  again.DestroyWindow();
}

TEST_F(DialogFixture, OnlyASoundStoredPositionMovesTheDialogElseItIsCentred) {
  const CPoint centred = Centred(kDialog);
  // If the centred position happened to be (130,90), every "moved" row would pass without proving
  // anything.
  ASSERT_NE(CPoint(130, 90), centred);
  const struct {
    const char* text;
    bool loaded;
    bool moved;
  } cases[] = {
      {"0,1,-1,-1,-1,-1,130,90,530,390", true, true},
      {"2,3,-1,-1,-1,-1,130,90,530,390", true, true},
      {"0,1,-1,-1,-1,-1,130,90,0,0", true, true},
      {"0,1,-1,-1,-1,-1,0,0,0,0", true, false},       // all zeros: not the screen's corner
      {"0,1,-1,-1,-1,-1,0,90,0,390", true, false},    // left and right zero
      {"0,1,-1,-1,-1,-1,130,0,530,0", true, false},   // top and bottom zero
      {"", false, false},
      {"garbage", false, false},
      {"0,1,-1,-1,-1,-1,130,90,530", false, false},        // nine numbers
      {"0,1,-1,-1,-1,-1,130,90,530,390,7", false, false},  // eleven
      {"0,1,-1,-1,-1,-1,130,90,530,390x", false, false},   // trailing garbage
  };
  // A row is loaded but not moved when left and right are both zero, or when top and bottom are
  // both zero. The row ending 130,90,0,0 still moves, because each pair keeps one non-zero value.
  // Nine numbers, eleven numbers or trailing text fail to load at all.
  for (const auto& c : cases) {
    Store(kDialog, c.text);
    CQXDialog dialog(kDialog);
    dialog.SetRememberPosition(true);
    // The sentinel rectangle {1,2,3,4} shows that a failed load leaves the caller's structure
    // unwritten.
    WINDOWPLACEMENT untouched{};
    untouched.rcNormalPosition = {1, 2, 3, 4};
    EXPECT_EQ(c.loaded, dialog.LoadWindowPlacement(&untouched) != FALSE) << c.text;
    if (!c.loaded) {
      EXPECT_EQ(CRect(1, 2, 3, 4), CRect(untouched.rcNormalPosition)) << c.text;
    }
    ASSERT_TRUE(dialog.Create(kDialog)) << c.text;
    EXPECT_EQ(c.moved ? CPoint(130, 90) : centred, TopLeft(dialog)) << c.text;
    dialog.DestroyWindow();
  }
}

TEST_F(DialogFixture, AModalDialogOpensWhereItWasAndIsStoredWhenItCloses) {
  Store(kDialog, "0,1,-1,-1,-1,-1,150,110,450,305");
  CQXDialog dialog(kDialog);
  dialog.SetRememberPosition(true);
  CPoint seen(-1, -1);
  bool visible = false;
  CRect closing;
  // A zero-delay timer fires only once DoModal's loop is handling events, so the lambda sees the
  // dialog as the modal run shows it.
  QTimer::singleShot(0, [&] {
    seen = TopLeft(dialog);
    visible = dialog.IsWindowVisible() != FALSE;
    // Moving to (170,120) before EndDialog shows that closing saves the final position, not the
    // one it opened at (150,110).
    dialog.SetWindowPos(nullptr, 170, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.GetWindowRect(&closing);
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_EQ(CPoint(150, 110), seen);
  EXPECT_TRUE(visible);
  WINDOWPLACEMENT stored{};
  ASSERT_TRUE(ParseWindowPlacement(Stored(kDialog), &stored)) << Stored(kDialog);
  EXPECT_EQ(closing, CRect(stored.rcNormalPosition));  // where it closed
}

TEST_F(DialogFixture, PositionIsWrittenOnEveryCloseButReadOnlyWhenRemembered) {
  const CPoint centred = Centred(kDialog);
  {
    CQXDialog dialog(kDialog);  // remembering off
    ASSERT_TRUE(dialog.Create(kDialog));
    dialog.SetWindowPos(nullptr, 140, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect frame;
    dialog.GetWindowRect(&frame);
    dialog.DestroyWindow();
    // find returning 0 means the stored text starts with this prefix. Only the frame's left and
    // top are checked; right and bottom depend on the window system.
    EXPECT_EQ(0u, Stored(kDialog).find("0,1,-1,-1,-1,-1," + std::to_string(frame.left) + "," +
                                       std::to_string(frame.top) + ","))
        << Stored(kDialog);
  }
  {
    CQXDialog dialog(kDialog);
    WINDOWPLACEMENT placement{};
    // The value written just above exists, yet loading fails because remembering is off, and the
    // dialog opens centred.
    EXPECT_FALSE(dialog.LoadWindowPlacement(&placement));
    ASSERT_TRUE(dialog.Create(kDialog));
    EXPECT_EQ(centred, TopLeft(dialog));
    dialog.DestroyWindow();
  }
  // Each dialog under its own template id.
  EXPECT_EQ("<none>", Stored(kNoButtons));
  CQXDialog other(kNoButtons);
  ASSERT_TRUE(other.Create(kNoButtons));
  other.DestroyWindow();
  // Closing the 501 dialog created its own value, keyed by its own template id.
  EXPECT_NE("<none>", Stored(kNoButtons));
}

TEST_F(DialogFixture, HoverButtonsTakeOverOkAndCancelOnly) {
  CQXDialog dialog(kDialog);
  ASSERT_TRUE(dialog.Create(kDialog));
  ASSERT_NE(nullptr, dialog.GetDlgItem(IDOK));
  EXPECT_EQ(dialog.GetDlgItem(IDOK)->m_hWnd, dialog.GetOkButton().m_hWnd);
  EXPECT_EQ(dialog.GetDlgItem(IDCANCEL)->m_hWnd, dialog.GetCancelButton().m_hWnd);
  EXPECT_TRUE(dialog.GetOkButton().Has3dFrame());
  EXPECT_TRUE(dialog.GetCancelButton().Has3dFrame());
  // The OK control's handle maps back to the dialog's own hover-button object, not to a temporary
  // wrapper.
  EXPECT_EQ(&dialog.GetOkButton(), CWnd::FromHandle(dialog.GetOkButton().m_hWnd));
  // Control 3 is a button, as the WM_CTLCOLORBTN case below shows, yet it gets no hover behaviour.
  EXPECT_EQ(nullptr, dynamic_cast<CQXHoverButton*>(dialog.GetDlgItem(3)));
  // Running the set-up again leaves the buttons as they are.
  const HWND ok = dialog.GetOkButton().m_hWnd;
  // A second set-up keeps the same handle and the same object mapping, so set-up may safely run
  // more than once.
  dialog.SetupDialog();
  EXPECT_EQ(ok, dialog.GetOkButton().m_hWnd);
  EXPECT_EQ(&dialog.GetOkButton(), CWnd::FromHandle(ok));
  dialog.DestroyWindow();

  CQXDialog bare(kNoButtons);
  ASSERT_TRUE(bare.Create(kNoButtons));
  EXPECT_EQ(nullptr, bare.GetOkButton().m_hWnd);
  EXPECT_EQ(nullptr, bare.GetCancelButton().m_hWnd);
  bare.DestroyWindow();
}

TEST_F(DialogFixture, ControlColoursAreTransparentExceptTheTrackbarsAndTheSolidOnes) {
  CQXDialog dialog(kDialog);
  ASSERT_TRUE(dialog.Create(kDialog));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  const HBRUSH hollow = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  const HBRUSH solid = static_cast<HBRUSH>(dialog.GetSolidBrush().GetSafeHandle());
  // Each query first resets the background mode to OPAQUE and the text colour to 0x123456. That
  // way each expectation sees only what that one reply changed in the DC.
  const auto ask = [&](UINT message, int id) {
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(0x123456);
    return reinterpret_cast<HBRUSH>(dialog.SendMessage(message, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd)));
  };
  EXPECT_EQ(hollow, ask(WM_CTLCOLORSTATIC, 1001));
  EXPECT_EQ(TRANSPARENT, dc.GetBkMode());
  // The trackbar gets neither the hollow nor the solid brush, and the mode stays OPAQUE. This
  // reply comes from the base dialog's handling, not from the kit's transparent path.
  const HBRUSH trackbar = ask(WM_CTLCOLORSTATIC, 1002);
  EXPECT_NE(hollow, trackbar);
  EXPECT_NE(solid, trackbar);
  EXPECT_EQ(OPAQUE, dc.GetBkMode());  // the dialog's standard answer
  EXPECT_EQ(hollow, ask(WM_CTLCOLORBTN, 3));
  EXPECT_EQ(TRANSPARENT, dc.GetBkMode());
  // An edit gets the solid brush plus a text colour of 0, replacing 0x123456, so its text draws
  // black on a solid fill.
  EXPECT_EQ(solid, ask(WM_CTLCOLOREDIT, 1003));
  EXPECT_EQ(0u, dc.GetTextColor());
  EXPECT_EQ(TRANSPARENT, dc.GetBkMode());
  dialog.DestroyWindow();
}

TEST_F(DialogFixture, TipTextsComeFromTheStringsSecondPartCutToTheBuffer) {
  CQXDialog dialog(kDialog);
  ASSERT_TRUE(dialog.Create(kDialog));
  // TOOLTIPTEXT's szText holds 80 characters, so 79 characters plus the terminator are expected.
  const std::string longTip = "A tip text that is longer than the notification's buffer of eighty characters, cut to fit";
  const struct {
    UINT_PTR id;
    std::string tip;
  } cases[] = {
      {600, "Tip text"},
      {601, longTip.substr(0, 79)},
      {602, ""},  // no second part
      {699, ""},  // no such string
  };
  for (const auto& c : cases) {
    TOOLTIPTEXTA a{};
    a.hdr = {dialog.m_hWnd, c.id, static_cast<UINT>(TTN_NEEDTEXTA)};
    std::memset(a.szText, 0, sizeof a.szText);
    EXPECT_EQ(0, dialog.SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&a))) << c.id;
    EXPECT_EQ(c.tip, std::string(a.szText)) << c.id;
    TOOLTIPTEXTW w{};
    w.hdr = {dialog.m_hWnd, c.id, static_cast<UINT>(TTN_NEEDTEXTW)};
    // Pre-filling with 'x' shows the handler writes a terminated string even for ids 602 and 699,
    // where the expected text is empty.
    std::fill(std::begin(w.szText), std::end(w.szText), u'x');
    EXPECT_EQ(0, dialog.SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&w))) << c.id;
    // A per-character widening is enough here because every expected tip is ASCII.
    EXPECT_EQ(std::u16string(c.tip.begin(), c.tip.end()), std::u16string(w.szText)) << c.id;
  }
  // A tool named by its window: the control's id picks the string.
  TOOLTIPTEXTA byWindow{};
  CWnd* control = dialog.GetDlgItem(1001);
  // With TTF_IDISHWND, idFrom carries the control's window handle. The handler reads that window's
  // control id, so renaming 1001 to 600 selects string 600.
  control->SetDlgCtrlID(600);
  byWindow.hdr = {dialog.m_hWnd, reinterpret_cast<UINT_PTR>(control->m_hWnd), static_cast<UINT>(TTN_NEEDTEXTA)};
  byWindow.uFlags = TTF_IDISHWND;
  EXPECT_EQ(0, dialog.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&byWindow)));
  EXPECT_STREQ("Tip text", byWindow.szText);
  dialog.DestroyWindow();
}

/// Records the caption drag a click on the client area asks for.
class DragRecordingDialog : public CQXDialog {
 public:
  DragRecordingDialog() : CQXDialog(kDialog) {}
  std::vector<std::pair<WPARAM, LPARAM>> drags;

 protected:
  // WM_NCLBUTTONDOWN is recorded and swallowed rather than passed on, so no real window-move loop
  // starts during the test.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCLBUTTONDOWN) {
      drags.emplace_back(wParam, lParam);
      return 0;
    }
    return CQXDialog::WindowProc(message, wParam, lParam);
  }
};

TEST_F(DialogFixture, AClickOnTheClientAreaDragsTheDialogByItsCaption) {
  DragRecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(kDialog));
  dialog.ShowWindow(SW_SHOW);
  dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 5));
  // The caption request is posted, not sent, so it reaches WindowProc only after the posted
  // messages are delivered. It carries HTCAPTION and the click's lParam unchanged.
  kittest::DeliverPosted();
  ASSERT_EQ(1u, dialog.drags.size());
  EXPECT_EQ(static_cast<WPARAM>(HTCAPTION), dialog.drags[0].first);
  EXPECT_EQ(MAKELPARAM(150, 5), dialog.drags[0].second);
  dialog.DestroyWindow();
}

TEST_F(DialogFixture, BackgroundIsTheLookSetsColourOrTheTiledImage) {
  CQXDialog dialog(kDialog);
  ASSERT_TRUE(dialog.Create(kDialog));
  dialog.ShowWindow(SW_SHOW);
  dialog.RedrawWindow();
  // With no image set, the client area shows the look set's plain background colour.
  EXPECT_EQ(Pixel(0xC9C0C0), PixelAt(dialog, 2, 2));
  CQXImage tile;
  // LoadBitmapResource reports success as 1.
  ASSERT_EQ(1, tile.LoadBitmapResource(430));
  EXPECT_TRUE(dialog.SetBackgroundImage(&tile));
  dialog.RedrawWindow();
  // The same colour at several points along the diagonal shows the image is painted across that
  // area, replacing the plain colour.
  for (int at : {0, 7, 8, 21}) EXPECT_EQ(0x2060C0u, PixelAt(dialog, at, at)) << at;  // the art is 0xRRGGBB
  dialog.DestroyWindow();
}

/// A dialog whose handlers disable command 32771 and control 3.
class UpdatingDialog : public CQXDialog {
 public:
  UpdatingDialog() : CQXDialog(kDialog) {}

 protected:
  // Commands 32771 and 3 are disabled and 32773 is enabled; 32772 has no handler at all.
  DECLARE_MESSAGE_MAP()
  void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnUpdateEnabled(CCmdUI* ui) { ui->Enable(TRUE); }
};

BEGIN_MESSAGE_MAP(UpdatingDialog, CQXDialog)
  ON_UPDATE_COMMAND_UI(32771, OnUpdateDisabled)
  ON_UPDATE_COMMAND_UI(32773, OnUpdateEnabled)
  ON_UPDATE_COMMAND_UI(3, OnUpdateDisabled)
END_MESSAGE_MAP()

TEST_F(DialogFixture, TheDialogToolBarTakesItsButtonStatesFromTheDialog) {
  UpdatingDialog dialog;
  ASSERT_TRUE(dialog.Create(kDialog));
  dialog.ShowWindow(SW_SHOW);
  CQXDlgToolBar& bar = dialog.GetDlgToolBar();
  ASSERT_TRUE(bar.Create(&dialog));
  const UINT ids[] = {32771, 0, 32772, 32773};
  const struct {
    bool shown;
    WPARAM disableIfNoHandler;
    BOOL enabled[4];
  } cases[] = {
      {true, TRUE, {FALSE, TRUE, FALSE, TRUE}},
      {true, FALSE, {FALSE, TRUE, TRUE, TRUE}},
      {false, TRUE, {TRUE, TRUE, TRUE, TRUE}},  // a hidden bar is left alone
  };
  // SetButtons runs before every row and resets the button states, which is why row three sees
  // index 0 enabled after row two disabled it. Only command 32772, with no handler, follows
  // disableIfNoHandler.
  for (const auto& c : cases) {
    bar.SetButtons(ids, 4);
    bar.ShowWindow(c.shown ? SW_SHOW : SW_HIDE);
    EXPECT_EQ(0, bar.SendMessage(WM_IDLEUPDATECMDUI, c.disableIfNoHandler, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.enabled[i], bar.IsButtonEnabled(i)) << i;
  }
  // The modal loop's question updates the bar as if no handler meant disabled.
  bar.SetButtons(ids, 4);
  bar.ShowWindow(SW_SHOW);
  // ContinueModal updates the bar the same way as the first row, so both the disabling handler and
  // the missing handler leave their buttons disabled.
  dialog.ContinueModal();
  EXPECT_FALSE(bar.IsButtonEnabled(0));
  EXPECT_FALSE(bar.IsButtonEnabled(2));
  dialog.DestroyWindow();
}

TEST_F(DialogFixture, IdleUpdatesTheControlsFromTheDialogsHandlers) {
  UpdatingDialog dialog;
  ASSERT_TRUE(dialog.Create(kDialog));
  ASSERT_TRUE(dialog.GetDlgItem(3)->IsWindowEnabled());
  // Unlike the toolbar's TRUE row, a control with no handler stays enabled after WM_KICKIDLE, so
  // only control 3 changes.
  EXPECT_EQ(0, dialog.SendMessage(WM_KICKIDLE, 0, 0));
  EXPECT_FALSE(dialog.GetDlgItem(3)->IsWindowEnabled());
  EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());  // no handler: left enabled
  dialog.DestroyWindow();
}

/// A dialog of template 500 holding the kit's controls, as the program's dialogs hold them
/// (the link shows its text "Vantaglide").
class ControlsDialog : public CQXDialog {
 public:
  ControlsDialog() : CQXDialog(kDialog) {}
  BOOL OnInitDialog() override {
    // The base set-up runs first, so the hover OK and Cancel buttons that SetImages configures
    // below already exist.
    CQXDialog::OnInitDialog();
    m_Edit.SubclassDlgItem(1003, this);
    m_Edit.SetWindowText("clip.avi");
    m_Number.SubclassDlgItem(1004, this);
    m_Number.SetValue(1.5e3);
    m_Progress.SubclassDlgItem(1005, this);
    m_Progress.SetRange(0, 200);
    m_Progress.ShowCount(true);
    m_Progress.SetPos(120);
    CRect track;
    GetDlgItem(1002)->GetWindowRect(&track);
    ScreenToClient(&track);
    // The slider is placed 8 pixels right of trackbar 1002 and is 160 pixels wide, with the
    // trackbar's top and bottom.
    track.left = track.right + 8;
    track.right = track.left + 160;
    m_Slider.ShowValueBox(true);
    m_Slider.Create(WS_VISIBLE, track, this, 5001);
    m_Slider.SetRange(0, 100);
    m_Slider.SetPos(42);
    m_OkButton.SetImages(430, 431, 432, 433);
    m_CancelButton.SetImages(430, 431, 432, 433);
    m_Link.SetLinkUrl("https://example.org/vantaglide");
    // The link's target is set before the static is subclassed.
    m_Link.SubclassDlgItem(1006, this);
    return TRUE;
  }
  CHyperLink m_Link;
  CQXEdit m_Edit;
  CQXNumberEdit m_Number;
  CQXGradientPrgCtrl m_Progress;
  CQXSliderCtrl m_Slider;
};

TEST_F(DialogFixture, SnapshotOfADialogWithTheKitsControls) {
  ControlsDialog dialog;
  ASSERT_TRUE(dialog.Create(kDialog));
  dialog.ShowWindow(SW_SHOW);
  dialog.RedrawWindow();
  // Messages posted during creation and painting are delivered before the see-through statics
  // repaint.
  kittest::DeliverPosted();
  // The see-through statics copy the dialog's pixels: they paint after it.
  for (int id : {1001, 1006, 1007, 3}) dialog.GetDlgItem(id)->RedrawWindow();
  // The grab covers only the client area, which is why the image must match GetClientRect's size.
  const QImage picture = static_cast<QWidget*>(dialog.Widget())->grab().toImage();
  EXPECT_TRUE(picture.save(QString::fromStdString(std::string(VT_SNAPSHOT_DIR) + "/kit_dialog.png")));
  // The whole client area, every control of the kit drawn on the dialog's background.
  CRect client;
  dialog.GetClientRect(&client);
  EXPECT_EQ(QSize(client.Width(), client.Height()), picture.size());
  // An empty list means every control found by the helper left visible pixels of its own on the
  // background.
  EXPECT_EQ(std::vector<int>(), kittest::ControlsThatDrewNothing(picture, dialog));
  dialog.DestroyWindow();
}

}  // namespace

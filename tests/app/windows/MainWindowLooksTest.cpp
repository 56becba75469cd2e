// How the main window looks where users saw it go wrong, each driven as a user does with the
// main frame present: the AVI options page with nothing painted beneath the compressor list's
// closed box, the stabilization settings' radio labels while a modal dialog is open, the
// Settings menu's submenu arrow and images on the menu colour, the menus in the desktop's menu
// font, the position slider's thumb around a new destination, the stacked previews' labels
// clear of the caption bar and the box above, and the play-control bar's tips (again when the
// mouse comes back onto a button). Each picture is also kept in the build's snapshots folder
// for review.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidgetAction>
#include <string>
#include <vector>

#include "CAVIOptionsPage.h"
#include "CCustomMotionProfileDlg.h"
#include "CMainFrame.h"
#include "CMediaViewControlWnd.h"
#include "CMediaViewWnd.h"
#include "CPropertySheet.h"
#include "CSettingsCalcFormView.h"
#include "CSettingsCalcView.h"
#include "CSettingsFormView.h"
#include "CSettingsView.h"
#include "CWinApp.h"
#include "ClipMaker.h"
#include "DialogTestHooks.h"
#include "DialogTestSupport.h"
#include "KitControlsTestSupport.h"
#include "MainWindowTestSupport.h"
#include "PlayerTestSupport.h"
#include "SystemMetrics.h"
#include "WindowWidget.h"

namespace {

/// The program started with its main window (beside the test language modules, so that the
/// Settings menu offers a language), at a size; the file dialogs answer as the test says.
struct Looks {
  explicit Looks(int width = 900, int height = 640) : w(std::string(VT_TEST_LANGUAGE_DIR) + "/vantaglide") {
    EXPECT_TRUE(w.started);
    frame = w.frame;
    if (frame != nullptr) frame->MoveWindow(0, 0, width, height);
    kittest::DeliverPosted();
  }
  ~Looks() { vtui::SetFileDialogHook(nullptr); }
  void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }
  /// The file dialogs the next commands open answer with path.
  void Choose(const std::string& path) {
    vtui::SetFileDialogHook([path](bool, std::vector<std::string>* chosen) {
      chosen->assign(1, path);
      return true;
    });
  }

  mainwnd::MainWindow w;
  CMainFrame* frame = nullptr;
};

/// A short clip made once per run.
const std::string& Clip() {
  static const std::string path = [] {
    const std::string made = ::testing::TempDir() + "vglooks_" + std::to_string(getpid()) + ".avi";
    cliptest::ClipSpec spec;
    spec.width = kittest::kClipWidth;
    spec.height = kittest::kClipHeight;
    spec.frames = 12;
    EXPECT_TRUE(cliptest::MakeClip(made, spec));
    return made;
  }();
  return path;
}

QImage Picture(CWnd* window) {
  return static_cast<QWidget*>(window->Widget())->grab().toImage();
}

QRgb Rgb(COLORREF c) {
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool IsInk(QRgb p) {
  return kittest::IsInk(p & 0xFFFFFF);
}

/// A window's rectangle in the client coordinates of another.
CRect RectIn(CWnd* window, CWnd* within) {
  CRect rect;
  window->GetWindowRect(&rect);
  within->ScreenToClient(&rect);
  return rect;
}

/// The mouse moved onto a client point of a widget, as the toolkit delivers it.
void MoveMouse(QWidget* widget, QPoint at) {
  QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

TEST(MainWindowLooks, BeneathTheCompressorListsClosedBoxTheAviPageItselfShows) {
  Looks w;
  mainwnd::WhenShown<CPropertySheet> options([&](CPropertySheet& sheet) {
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = dynamic_cast<CAVIOptionsPage*>(sheet.GetPage(2));
    ASSERT_NE(nullptr, page);
    kittest::DeliverPosted();
    const QImage picture = Picture(page);
    EXPECT_TRUE(dlgtest::KeepForReview(Picture(&sheet), "looks_avi_page.png"));
    // The list's window reaches down over the dropped list's room (its template height), past
    // the quality, key frame and bit rate rows: there the page's own pixels must show, except
    // where the other controls stand.
    CWnd* list = page->GetDlgItem(1087);
    ASSERT_NE(nullptr, list);
    const CRect listRect = RectIn(list, page);
    const int firstRow = RectIn(page->GetDlgItem(1088), page).top;
    ASSERT_LT(firstRow, listRect.bottom);
    std::vector<CRect> others;
    for (int id : {1088, 1092, 1089, 1090, 1091, 1095, 1093, 1044})
      if (CWnd* control = page->GetDlgItem(id)) others.push_back(RectIn(control, page));
    for (CWnd* child = page->GetWindow(5); child != nullptr; child = child->GetWindow(2)) {
      char name[32] = {};
      GetClassName(child->m_hWnd, name, sizeof name);
      if (child->GetDlgCtrlID() == -1 || child->GetDlgCtrlID() == 0xFFFF)
        if (std::string(name) == "Static") others.push_back(RectIn(child, page));
    }
    const auto own = page->BackingSurface();
    int compared = 0, differing = 0;
    for (int y = firstRow; y < listRect.bottom; ++y)
      for (int x = listRect.left; x < listRect.right; ++x) {
        bool covered = false;
        for (const CRect& r : others) covered = covered || r.PtInRect(CPoint(x, y));
        if (covered) continue;
        ++compared;
        if ((picture.pixel(x, y) & 0xFFFFFF) != (own->Row(y)[x] & 0xFFFFFF)) ++differing;
      }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(0, differing) << "pixels painted over the page beneath the list's closed box";
  });
  w.Command(32809);  // Options
  EXPECT_TRUE(options.Found());
}

TEST(MainWindowLooks, TheSettingsPanesKeepTheirLabelsAndPathsWhileAModalDialogIsOpen) {
  Looks w;
  CSettingsCalcFormView* form = w.frame->GetSettingsCalcView()->GetForm();
  CSettingsFormView* files = w.frame->GetSettingsView()->GetForm();
  ASSERT_NE(nullptr, form);
  ASSERT_NE(nullptr, files);
  w.Choose(Clip());
  w.Command(32771);  // Open: the source's path in its field
  kittest::DeliverPosted();
  const int radios[] = {1037, 1043, 1042, 1030, 1033, 1035};
  mainwnd::WhenShown<CCustomMotionProfileDlg> profile([&](CCustomMotionProfileDlg&) {
    // Painted as the toolkit paints while the dialog runs: nothing is asked to redraw.
    const QImage picture = Picture(form);
    EXPECT_TRUE(dlgtest::KeepForReview(Picture(w.frame->GetSettingsCalcView()),
                                       "looks_settings_pane_under_a_modal_dialog.png"));
    for (int id : radios) {
      const CRect rect = RectIn(form->GetDlgItem(id), form);
      int ink = 0;
      // The label, right of the round indicator.
      for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left + 18; x < rect.right; ++x) ink += IsInk(picture.pixel(x, y)) ? 1 : 0;
      EXPECT_GT(ink, 10) << "radio " << id << "'s label is not drawn in the text colour";
    }
    const QImage filesPicture = Picture(files);
    EXPECT_TRUE(dlgtest::KeepForReview(Picture(w.frame->GetSettingsView()),
                                       "looks_file_settings_pane_under_a_modal_dialog.png"));
    const CRect source = RectIn(files->GetDlgItem(CSettingsFormView::kSourceEdit), files);
    int ink = 0;
    for (int y = source.top; y < source.bottom; ++y)
      for (int x = source.left; x < source.right; ++x) ink += IsInk(filesPicture.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(ink, 20) << "the source's path is not drawn in the text colour";
  });
  // Custom Settings opens the motion profile dialog.
  mainwnd::ClickBox(*form->GetDlgItem(1035));
  EXPECT_TRUE(profile.Found());
}

/// The main frame's Settings menu opened from its menu bar, its owner-drawn items' pictures.
struct SettingsMenu {
  explicit SettingsMenu(Looks& w, const std::string& snapshot = "looks_settings_menu.png") {
    auto* bar = static_cast<QWidget*>(w.frame->Widget())->window()->findChild<QMenuBar*>();
    EXPECT_NE(nullptr, bar);
    if (bar == nullptr) return;
    for (QAction* action : bar->actions())
      if (action->text() == "&Settings") menu = action->menu();
    EXPECT_NE(nullptr, menu);
    if (menu == nullptr) return;
    menu->popup(QPoint(40, 40));
    EXPECT_TRUE(kittest::DeliverUntil([&] { return menu->isVisible(); }));
    kittest::DeliverPosted();
    EXPECT_TRUE(dlgtest::KeepForReview(menu->grab().toImage(), snapshot));
    for (QAction* action : menu->actions())
      if (auto* drawn = qobject_cast<QWidgetAction*>(action))
        items.push_back(drawn->defaultWidget()->grab().toImage());
  }
  ~SettingsMenu() {
    if (menu != nullptr) menu->close();
    kittest::DeliverPosted();
  }
  QMenu* menu = nullptr;
  std::vector<QImage> items;  ///< Language, separator, Options
};

TEST(MainWindowLooks, TheLanguageItemShowsTheArrowOfItsSubmenu) {
  Looks w;
  SettingsMenu m(w);
  ASSERT_EQ(3u, m.items.size());
  const QImage& language = m.items[0];
  // The arrow stands in the room the item's text leaves at its right end: 16 pixels of the
  // menu text colour, a triangle 4 wide and 7 high.
  int arrow = 0, left = language.width(), top = language.height(), bottom = -1;
  for (int y = 0; y < language.height(); ++y)
    for (int x = language.width() - 14; x < language.width(); ++x)
      if ((language.pixel(x, y) & 0xFFFFFF) == (Rgb(GetSysColor(COLOR_MENUTEXT)) & 0xFFFFFF)) {
        ++arrow;
        left = std::min(left, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(16, arrow);
  EXPECT_EQ(7, bottom - top + 1);
  EXPECT_NEAR(language.height() / 2, (top + bottom) / 2, 1) << "centred on the item";
  // Options opens no submenu: no arrow.
  const QImage& options = m.items[2];
  int none = 0;
  for (int y = 0; y < options.height(); ++y)
    for (int x = options.width() - 14; x < options.width(); ++x)
      none += (options.pixel(x, y) & 0xFFFFFF) == (Rgb(GetSysColor(COLOR_MENUTEXT)) & 0xFFFFFF) ? 1 : 0;
  EXPECT_EQ(0, none);
}

TEST(MainWindowLooks, MenuImagesStandOnTheMenuColour) {
  Looks w;
  SettingsMenu m(w);
  ASSERT_EQ(3u, m.items.size());
  const QImage& options = m.items[2];
  // The image square is as wide as the item is high; the strip's images are 16 x 15, centred
  // in it. Everything of the square around the image, and the column that parts it from the
  // text, is the menu's colour.
  const int side = options.height();
  const QRect image((side - 16) / 2, (side - 15) / 2, 16, 15);
  const QRgb menu = Rgb(GetSysColor(COLOR_MENU)) & 0xFFFFFF;
  int other = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x <= side; ++x)
      if (!image.contains(x, y) && (options.pixel(x, y) & 0xFFFFFF) != menu) ++other;
  EXPECT_EQ(0, other) << "pixels around the Options image that are not the menu colour";
  // The image's own background (the strip's mask colour) is the menu colour as well.
  EXPECT_EQ(menu, options.pixel(image.left(), image.top()) & 0xFFFFFF);
}

TEST(MainWindowLooks, MenusAreDrawnInTheDesktopsMenuFont) {
  const QFont before = QApplication::font("QMenu");
  QFont desktop("DejaVu Serif");
  desktop.setPointSize(15);
  QApplication::setFont(desktop, "QMenu");
  {
    Looks w;
    SettingsMenu m(w, "looks_settings_menu_in_a_large_desktop_font.png");
    ASSERT_EQ(3u, m.items.size());
    // A line of that font (20 pixels of character height) is taller than an image and its
    // margin (15 + 5): the items grow to it.
    const int line = QFontMetrics(desktop).ascent() + QFontMetrics(desktop).descent();
    ASSERT_GT(line, 20);
    EXPECT_GE(m.items[2].height(), line - 2);
    EXPECT_GT(m.items[2].height(), 20);
  }
  QApplication::setFont(before, "QMenu");
}

/// The thumb of the slider: the pixels of its face colour.
int ThumbPixels(CMediaViewWnd* pane) {
  CQXSliderCtrl& slider = pane->GetSlider();
  slider.UpdateWindow();
  const QImage picture = Picture(&slider);
  int thumb = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) thumb += (picture.pixel(x, y) & 0xFFFFFF) == 0xF0AA00 ? 1 : 0;
  return thumb;
}

TEST(MainWindowLooks, SettingADestinationLeavesThePositionSlidersThumbAsTheLoadedVideoHasIt) {
  Looks w;
  CMediaViewWnd* pane = w.frame->GetMediaView();
  ASSERT_NE(nullptr, pane);
  const std::string destination = ::testing::TempDir() + "vglooks_destination.avi";
  // A source opened, nothing previewed: no position to show, before and after a destination.
  w.Choose(Clip());
  w.Command(32771);
  kittest::DeliverPosted();
  EXPECT_EQ(0, ThumbPixels(pane)) << "a thumb without a loaded video";
  w.Choose(destination);
  w.Command(32783);
  kittest::DeliverPosted();
  EXPECT_EQ(0, ThumbPixels(pane));
  // The source previewed: its position shows, and still does after a new destination.
  const CPoint box = pane->GetDisplayRect(0).CenterPoint();
  mainwnd::ClickAt(*pane, QPointF(box.x, box.y));
  ASSERT_TRUE(kittest::DeliverUntil([&] { return pane->IsLoaded(0); }));
  kittest::DeliverPosted();
  const int shown = ThumbPixels(pane);
  EXPECT_GT(shown, 20);
  EXPECT_TRUE(dlgtest::KeepForReview(Picture(pane), "looks_media_pane_with_the_source.png"));
  w.Choose(destination + ".2.avi");
  w.Command(32783);
  kittest::DeliverPosted();
  EXPECT_EQ(shown, ThumbPixels(pane));
}

/// The rows of black text in a band of columns between two rows (first: -1 when none).
struct InkRows {
  int first = -1;
  int last = -1;
};
InkRows InkBetween(const QImage& picture, int left, int right, int top, int bottom) {
  InkRows rows;
  for (int y = std::max(top, 0); y < bottom && y < picture.height(); ++y)
    for (int x = std::max(left, 0); x < right && x < picture.width(); ++x)
      if (IsInk(picture.pixel(x, y))) {
        if (rows.first < 0) rows.first = y;
        rows.last = y;
      }
  return rows;
}

TEST(MainWindowLooks, StackedPreviewLabelsKeepClearOfTheCaptionBarAndTheBoxAbove) {
  Looks w(660, 640);
  CMediaViewWnd* pane = w.frame->GetMediaView();
  ASSERT_NE(nullptr, pane);
  const CRect content = pane->GetContentRect();
  ASSERT_GT(content.Height(), content.Width()) << "the previews are stacked";
  // Not as wide as the pane allows: their height is what limits the boxes.
  ASSERT_LT(pane->GetDisplayRect(0).Width(), content.Width() - 16);
  pane->Invalidate();
  pane->UpdateWindow();
  const QImage picture = Picture(pane);
  EXPECT_TRUE(dlgtest::KeepForReview(picture, "looks_media_pane_stacked.png"));
  const CRect box0 = pane->GetDisplayRect(0);
  const CRect box1 = pane->GetDisplayRect(1);
  const CRect caption = pane->GetCaptionRect();
  // Each label is the text in the columns of its box just above it. Between the caption bar's
  // lowest row and the source label's text, and between the source box's lowest frame row and
  // the destination label's text, lie at least 3 rows of background; each label's text ends
  // above its own box's frame.
  const int middle = (box0.left + box0.right) / 2;
  const InkRows label0 = InkBetween(picture, middle - 40, middle + 40, caption.bottom - 1, box0.top);
  const InkRows label1 = InkBetween(picture, middle - 50, middle + 50, box0.bottom - 1, box1.top);
  ASSERT_GE(label0.first, 0) << "the source label";
  ASSERT_GE(label1.first, 0) << "the destination label";
  EXPECT_GE(label0.first, caption.bottom + 3) << "the source label touches the caption bar";
  EXPECT_GE(label1.first, box0.bottom + 3) << "the destination label touches the source box";
  EXPECT_LT(label0.last, box0.top - 1);
  EXPECT_LT(label1.last, box1.top - 1);
}

TEST(MainWindowLooks, ThePlayControlBarsButtonsShowTheirTips) {
  Looks w;
  CMediaViewControlWnd* bar = w.frame->GetMediaView()->GetControlBar();
  ASSERT_NE(nullptr, bar);
  QWidget* widget = static_cast<QWidget*>(bar->Widget());
  const CRect play = bar->FindButton(184)->m_rect;
  const CRect end = bar->FindButton(193)->m_rect;
  MoveMouse(widget, QPoint(play.CenterPoint().x, play.CenterPoint().y));
  EXPECT_TRUE(kittest::DeliverUntil([] { return QToolTip::isVisible(); }));
  EXPECT_EQ("Play (ENTER)", QToolTip::text().toStdString());
  MoveMouse(widget, QPoint(end.CenterPoint().x, end.CenterPoint().y));
  EXPECT_TRUE(kittest::DeliverUntil([] { return QToolTip::text() == "To End (End)"; }));
  // Off the bar onto the previews (the bar sees no mouse there) and straight back onto the
  // same button: its tip shows again.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(widget, &leave);
  EXPECT_TRUE(kittest::DeliverUntil([] { return !QToolTip::isVisible(); }));
  MoveMouse(widget, QPoint(end.CenterPoint().x + 1, end.CenterPoint().y));
  EXPECT_TRUE(kittest::DeliverUntil([] { return QToolTip::isVisible(); })) << "back on To End";
  EXPECT_EQ("To End (End)", QToolTip::text().toStdString());
  QToolTip::hideText();
}

}  // namespace

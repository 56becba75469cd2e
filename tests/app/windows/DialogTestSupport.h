#pragma once
// Helpers of the program's dialog tests: an application object over a registry store of the
// test's own with a small compressor list, the user's actions on a dialog's controls sent as
// the controls themselves send them, and pictures kept for review that must show the controls.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CButton.h"
#include "CComboBox.h"
#include "CImgStabApp.h"
#include "CRQRegistry.h"
#include "ControlMessages.h"
#include "KitControlsTestSupport.h"
#include "KitTestLoop.h"

namespace dlgtest {

/// The application object the dialogs serve, with the compressors named in list order.
struct AppFixture {
  explicit AppFixture(const std::vector<std::string>& compressors = {"<Uncompressed>", "Motion JPEG 2000",
                                                                     "Motion JPEG", "MPEG-4 Part 2"}) {
    theRegistry.SetRoot("Korvane", "Vantaglide Application", nullptr);
    app = std::make_unique<CImgStabApp>();
    for (auto name = compressors.rbegin(); name != compressors.rend(); ++name)
      app->GetCompressors().AddHead(std::make_unique<CTesselineCompressor>(*name, 0, nullptr, 0));
  }
  ~AppFixture() { app.reset(); }
  CStabilizationJob& Job() { return app->GetJob(); }

  kittest::ScopedStore store;  // first made, last gone: the entries save into it
  std::unique_ptr<CImgStabApp> app;
};

inline std::string Text(CWnd& dialog, int id) {
  return dialog.GetDlgItem(id)->GetWindowText();
}

/// Replaces a control's text as typing over it does (the edit tells its parent).
inline void Type(CWnd& dialog, int id, const char* text) {
  dialog.GetDlgItem(id)->SetWindowText(text);
}

/// A check box clicked to the given state.
inline void Check(CWnd& dialog, int id, bool checked) {
  auto* box = static_cast<CButton*>(dialog.GetDlgItem(id));
  box->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box->m_hWnd));
}

/// A button pressed (its click as the dialog receives it).
inline void Press(CWnd& dialog, int id) {
  CWnd* button = dialog.GetDlgItem(id);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
}

/// The list's entry at index chosen by the user.
inline void Choose(CWnd& dialog, int id, int index) {
  auto* box = static_cast<CComboBox*>(dialog.GetDlgItem(id));
  box->SetCurSel(index);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box->m_hWnd));
}

inline std::string Chosen(CWnd& dialog, int id) {
  auto* box = static_cast<CComboBox*>(dialog.GetDlgItem(id));
  std::string name;
  if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), name);
  return name;
}

/// A click on the upper (up) or lower half of an up-down control.
inline void Spin(CWnd& dialog, int id, bool up) {
  CWnd* spin = dialog.GetDlgItem(id);
  CRect client;
  spin->GetClientRect(&client);
  const LPARAM at = MAKELPARAM(client.Width() / 2, up ? 1 : client.Height() - 2);
  spin->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  spin->SendMessage(WM_LBUTTONUP, 0, at);
}

/// Keeps a picture in the build's snapshots folder for a person to look at.
inline ::testing::AssertionResult KeepForReview(const QImage& picture, const std::string& name) {
  std::error_code ignored;
  std::filesystem::create_directories(VT_SNAPSHOT_DIR, ignored);
  if (!picture.save(QString::fromStdString(std::string(VT_SNAPSHOT_DIR) + "/" + name)))
    return ::testing::AssertionFailure() << name << " was not written";
  return ::testing::AssertionSuccess();
}

/// What a picture of a window with controls must show: the window's client size, and every
/// shown control drawn.
inline ::testing::AssertionResult ShowsItsControls(const QImage& picture, CWnd& window, CWnd& container,
                                                   QPoint offset = QPoint()) {
  CRect client;
  window.GetClientRect(&client);
  if (picture.width() != client.Width() || picture.height() != client.Height())
    return ::testing::AssertionFailure() << "a picture of " << picture.width() << " x " << picture.height()
                                         << " for a client area of " << client.Width() << " x " << client.Height();
  const std::vector<int> blank = kittest::ControlsThatDrewNothing(picture, container, offset);
  if (!blank.empty()) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "controls that drew nothing:";
    for (int id : blank) failure << " " << id;
    return failure;
  }
  return ::testing::AssertionSuccess();
}

/// The dialog as it looks, kept for review; it must show its controls.
inline ::testing::AssertionResult Snapshot(CWnd& dialog, const std::string& name) {
  dialog.ShowWindow(SW_SHOW);
  dialog.RedrawWindow();
  kittest::DeliverPosted();
  // The see-through controls copy the dialog's pixels: they paint after it.
  for (CWnd* child = dialog.GetWindow(5); child != nullptr; child = child->GetWindow(2))
    if (child->IsWindowVisible()) child->RedrawWindow();
  kittest::DeliverPosted();
  const QImage picture = static_cast<QWidget*>(dialog.Widget())->grab().toImage();
  const ::testing::AssertionResult kept = KeepForReview(picture, name);
  if (!kept) return kept;
  return ShowsItsControls(picture, dialog, dialog) << " (" << name << ")";
}

/// A pane with its form as they look, the form's controls painted after the form, kept for
/// review; the form must show its controls.
inline ::testing::AssertionResult SnapshotPane(CWnd& pane, CWnd& form, const std::string& name) {
  pane.RedrawWindow();
  form.RedrawWindow();
  kittest::DeliverPosted();
  for (CWnd* child = form.GetWindow(5); child != nullptr; child = child->GetWindow(2))
    if (child->IsWindowVisible()) child->RedrawWindow();
  kittest::DeliverPosted();
  const QImage picture = static_cast<QWidget*>(pane.Widget())->grab().toImage();
  const ::testing::AssertionResult kept = KeepForReview(picture, name);
  if (!kept) return kept;
  CRect at;
  form.GetWindowRect(&at);
  pane.ScreenToClient(&at);
  return ShowsItsControls(picture, pane, form, QPoint(at.left, at.top)) << " (" << name << ")";
}

}  // namespace dlgtest

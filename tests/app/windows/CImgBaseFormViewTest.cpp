// The settings forms' base: a form made from its template as a child of its pane, whose
// controls follow it when it is disabled (hidden) and enabled again (shown).

#include <gtest/gtest.h>

#include <vector>

#include "CImgBaseFormView.h"
#include "CImgStabApp.h"

namespace {

constexpr UINT kFileSettingsForm = 145;
// The standard GetWindow codes: 2 is the next sibling and 5 is the first child.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;

// Walks only the direct children in z-order, from the first child through each next sibling until
// null. Grandchildren are not included.
std::vector<CWnd*> Children(CWnd* window) {
  std::vector<CWnd*> children;
  for (CWnd* child = window->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

struct Form {
  // The members are built in declaration order, so app exists before its dialog background is
  // handed to the form. The parent pane is created before the form is made as its child with
  // control id 7.
  Form() : form(kFileSettingsForm) {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Pane", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);
    form.SetBackgroundImage(&app.GetDialogBackground());
    created = form.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 480, 380), &parent, 7) != FALSE;
  }
  // The form is destroyed before its parent pane.
  ~Form() {
    form.DestroyWindow();
    parent.DestroyWindow();
  }
  CImgStabApp app;
  CWnd parent;
  CImgBaseFormView form;
  bool created = false;
};

TEST(CImgBaseFormView, IsAChildOfItsPaneMadeFromItsTemplate) {
  Form w;
  ASSERT_TRUE(w.created);
  EXPECT_EQ(&w.parent, w.form.GetParent());
  EXPECT_EQ(7, w.form.GetDlgCtrlID());
  EXPECT_TRUE(w.form.IsWindowVisible());
  EXPECT_FALSE(Children(&w.form).empty());
  EXPECT_GT(w.form.GetTotalSize().cx, 0);
  EXPECT_FALSE(w.app.GetDialogBackground().IsEmpty());
}

TEST(CImgBaseFormView, ADisabledFormHidesItsControlsAndShowsThemWhenEnabledAgain) {
  Form w;
  ASSERT_TRUE(w.created);
  // The children are collected once, so the same controls are checked after each switch.
  const std::vector<CWnd*> children = Children(&w.form);
  ASSERT_FALSE(children.empty());
  w.form.EnableWindow(FALSE);
  for (CWnd* child : children) {
    EXPECT_FALSE(child->IsWindowVisible()) << child->GetDlgCtrlID();
    EXPECT_FALSE(child->IsWindowEnabled()) << child->GetDlgCtrlID();
  }
  w.form.EnableWindow(TRUE);
  for (CWnd* child : children) {
    EXPECT_TRUE(child->IsWindowVisible()) << child->GetDlgCtrlID();
    EXPECT_TRUE(child->IsWindowEnabled()) << child->GetDlgCtrlID();
  }
}

// IDOK and IDCANCEL arrive as commands, and neither may end or hide the form.
TEST(CImgBaseFormView, EnterAndEscapeLeaveTheFormShown) {
  Form w;
  ASSERT_TRUE(w.created);
  w.form.SendMessage(WM_COMMAND, IDOK, 0);
  w.form.SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(w.form.IsWindowVisible());
}

}  // namespace

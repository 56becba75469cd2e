// The minimal tool bar: its buttons follow the update handlers of their target.

#include <gtest/gtest.h>

#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "CToolBar.h"
#include "ControlTestSupport.h"

namespace {

// Handlers for 100 and 101 only; 102 has none, which the two OnUpdateCmdUI calls tell apart.
class Target : public CFrameWnd {
protected:
  DECLARE_MESSAGE_MAP()
  void OnOpen() {}
  void OnUpdateOpen(CCmdUI* ui) { ui->SetCheck(1); }
  void OnUpdateSave(CCmdUI* ui) { ui->Enable(FALSE); }
};

BEGIN_MESSAGE_MAP(Target, CFrameWnd)
ON_COMMAND(100, OnOpen)
ON_UPDATE_COMMAND_UI(100, OnUpdateOpen)
ON_UPDATE_COMMAND_UI(101, OnUpdateSave)
END_MESSAGE_MAP()

TEST(ToolBar, ButtonsFollowTheirTargetsUpdateHandlers) {
  ctltest::ParentWnd parent;
  ASSERT_TRUE(parent.Make());
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&parent));
  // Four entries: 101 sits at index 2, 102 at index 3, and 7 is absent, so CommandToIndex answers
  // -1.
  const UINT ids[] = {100, 0, 101, 102};
  ASSERT_TRUE(bar.SetButtons(ids, 4));
  EXPECT_EQ(4, bar.GetCount());
  EXPECT_EQ(101u, bar.GetItemID(2));
  EXPECT_EQ(3, bar.CommandToIndex(102));
  EXPECT_EQ(-1, bar.CommandToIndex(7));
  Target target;
  // With FALSE a button whose command has no handler keeps its state; with TRUE it is disabled,
  // while handled buttons follow their handlers either way.
  bar.OnUpdateCmdUI(&target, FALSE);
  EXPECT_TRUE(bar.IsButtonEnabled(0));
  EXPECT_EQ(1, bar.GetButtonCheck(0));
  EXPECT_FALSE(bar.IsButtonEnabled(2));
  EXPECT_TRUE(bar.IsButtonEnabled(3)) << "no handler, and none asked for";
  bar.OnUpdateCmdUI(&target, TRUE);
  EXPECT_FALSE(bar.IsButtonEnabled(3)) << "no handler: disabled when asked";
  EXPECT_TRUE(bar.IsButtonEnabled(0));
  EXPECT_EQ(AFX_IDW_TOOLBAR, static_cast<UINT>(bar.GetDlgCtrlID()));
  EXPECT_FALSE(bar.LoadToolBar(9999)) << "no such resource";
}

}  // namespace

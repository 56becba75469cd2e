// The tooltip control: tools with their texts (kept to 79 characters), relayed mouse messages
// that show a tool's text when the mouse rests over it, and texts asked of the tool's window;
// and a window's EnableToolTips, which shows its child windows' tips from the mouse the toolkit
// delivers, again after the mouse left the window and came back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QToolTip>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "CToolTipCtrl.h"
#include "ControlTestSupport.h"
#include "UiTestSupport.h"
#include "WindowWidget.h"

namespace {

/// A window whose callback tools get their text from TTN_NEEDTEXT.
class ToolWnd : public ctltest::ParentWnd {
public:
  std::vector<UINT_PTR> asked;
  std::string answer = "asked text";

protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnNeedText(UINT, NMHDR* header, LRESULT* result) {
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    asked.push_back(header->idFrom);
    std::strncpy(tip->szText, answer.c_str(), sizeof tip->szText - 1);
    tip->lpszText = tip->szText;
    *result = 0;
    return TRUE;
  }
};

BEGIN_MESSAGE_MAP(ToolWnd, ctltest::ParentWnd)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnNeedText)
END_MESSAGE_MAP()

MSG Move(CWnd* window, int x, int y) {
  return MSG{window->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, {0, 0}};
}

class ToolTips : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(owner.Make());
    // A tip puts itself away when a window is activated: the owner's activation, which comes
    // through the event loop, must not arrive after the first tip has shown.
    ASSERT_TRUE(uitest::WaitUntil([this] { return owner.Widget()->window()->isActiveWindow(); }));
    ASSERT_TRUE(tips.Create(&owner));
    tips.SetDelayTime(TTDT_AUTOMATIC, 10);
  }
  void TearDown() override { QToolTip::hideText(); }
  ToolWnd owner;
  CToolTipCtrl tips;
};

TEST_F(ToolTips, ToolsKeepTheirTextsToSeventyNineCharacters) {
  EXPECT_EQ("tooltips_class32", ctltest::ClassOf(&tips));
  const std::string longText(100, 'x');
  const CRect first(0, 0, 50, 20), second(50, 0, 100, 20);
  EXPECT_TRUE(tips.AddTool(&owner, longText, &first, 1));
  EXPECT_TRUE(tips.AddTool(&owner, "Open", &second, 2));
  EXPECT_EQ(2, tips.GetToolCount());
  EXPECT_EQ(std::string(79, 'x'), tips.GetToolText(1));
  EXPECT_EQ("Open", tips.GetToolText(2));
  tips.UpdateTipText(std::string(120, 'y'), &owner, 2);
  EXPECT_EQ(std::string(79, 'y'), tips.GetToolText(2));
  std::string text;
  tips.GetText(text, &owner, 2);
  EXPECT_EQ(79u, text.size());
  tips.DelTool(&owner, 1);
  EXPECT_EQ(1, tips.GetToolCount());
  EXPECT_EQ("", tips.GetToolText(1));
  EXPECT_EQ(10, tips.GetDelayTime(TTDT_INITIAL));
  EXPECT_EQ(100, tips.GetDelayTime(TTDT_AUTOPOP));
}

TEST_F(ToolTips, TheTextShowsWhenTheRelayedMouseRestsOverATool) {
  const CRect rect(10, 10, 60, 30);
  ASSERT_TRUE(tips.AddTool(&owner, "Stabilize the video", &rect, 7));
  tips.SetDelayTime(TTDT_AUTOPOP, 60000);
  MSG away = Move(&owner, 100, 100);
  tips.RelayEvent(&away);
  uitest::Pump(30);
  EXPECT_FALSE(QToolTip::isVisible()) << "not over a tool";
  MSG over = Move(&owner, 20, 20);
  tips.RelayEvent(&over);
  ASSERT_TRUE(uitest::WaitUntil([] { return QToolTip::isVisible(); }));
  EXPECT_EQ("Stabilize the video", QToolTip::text().toStdString());
  tips.RelayEvent(&away);
  ASSERT_TRUE(uitest::WaitUntil([] { return !QToolTip::isVisible(); }));
  EXPECT_EQ(3, tips.GetRelayedCount());
}

TEST_F(ToolTips, ACallbackToolAsksItsWindowForTheTextEachTimeItShows) {
  const CRect rect(10, 10, 60, 30);
  ASSERT_TRUE(tips.AddTool(&owner, LPSTR_TEXTCALLBACK, &rect, 9));
  tips.SetDelayTime(TTDT_AUTOPOP, 60000);
  owner.answer = std::string(90, 'z');
  MSG over = Move(&owner, 20, 20);
  tips.RelayEvent(&over);
  ASSERT_TRUE(uitest::WaitUntil([] { return QToolTip::isVisible(); }));
  ASSERT_EQ(1u, owner.asked.size());
  EXPECT_EQ(9u, owner.asked[0]);
  EXPECT_EQ(std::string(79, 'z'), QToolTip::text().toStdString()) << "kept to 79 characters";
  EXPECT_EQ("", tips.GetToolText(9)) << "a callback tool keeps no text";
}

TEST_F(ToolTips, AClickPutsTheTipAway) {
  const CRect rect(10, 10, 60, 30);
  ASSERT_TRUE(tips.AddTool(&owner, "Open", &rect, 3));
  tips.SetDelayTime(TTDT_AUTOPOP, 60000);
  MSG over = Move(&owner, 20, 20);
  tips.RelayEvent(&over);
  ASSERT_TRUE(uitest::WaitUntil([] { return QToolTip::isVisible(); }));
  MSG click{owner.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20), 0, {0, 0}};
  tips.RelayEvent(&click);
  ASSERT_TRUE(uitest::WaitUntil([] { return !QToolTip::isVisible(); }));
}

/// A window that shows its children's tips: asked for the tip of a child named by its
/// handle, it answers with the child's id.
class TipsOfChildren : public ctltest::ParentWnd {
public:
  std::vector<UINT_PTR> asked;

protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(lParam);
    if (tip->hdr.code != static_cast<UINT>(TTN_NEEDTEXTA) || !(tip->uFlags & TTF_IDISHWND))
      return ParentWnd::OnNotify(wParam, lParam, result);
    asked.push_back(tip->hdr.idFrom);
    CWnd* child = CWnd::FromHandle(reinterpret_cast<HWND>(tip->hdr.idFrom));
    std::snprintf(tip->szText, sizeof tip->szText, "tip of %d", child ? child->GetDlgCtrlID() : -1);
    tip->lpszText = tip->szText;
    *result = 0;
    return TRUE;
  }
};

/// The mouse moved to a client point of the window, as the toolkit delivers it.
void MoveMouseOver(CWnd& window, int x, int y) {
  QWidget* widget = window.Widget();
  const QPoint at(x, y);
  QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

TEST(WindowToolTips, AWindowShowsTheTipOfTheChildTheMouseRestsOverAsItAnswersIt) {
  TipsOfChildren owner;
  ASSERT_TRUE(owner.Make());
  EXPECT_FALSE(owner.EnableToolTips(TRUE)) << "off until asked";
  CWnd child;
  ASSERT_TRUE(child.CreateEx(0, nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), &owner, 42));
  // The mouse message on its way to the child passes the owner's PreTranslateMessage.
  MoveMouseOver(child, 5, 5);
  ASSERT_TRUE(uitest::WaitUntil([] { return QToolTip::isVisible(); }));
  EXPECT_EQ("tip of 42", QToolTip::text().toStdString());
  ASSERT_FALSE(owner.asked.empty());
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(child.m_hWnd), owner.asked[0]);
  // Over no child the tip goes.
  MoveMouseOver(owner, 200, 150);
  ASSERT_TRUE(uitest::WaitUntil([] { return !QToolTip::isVisible(); }));
  EXPECT_TRUE(owner.EnableToolTips(FALSE)) << "they were on";
  child.DestroyWindow();
  owner.DestroyWindow();
}

/// The mouse gone from a window to another, or off the program's windows: the toolkit tells
/// each window it leaves, innermost first.
void MouseLeaves(std::initializer_list<CWnd*> windows) {
  for (CWnd* window : windows) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->Widget(), &leave);
  }
}

TEST(WindowToolTips, TheTipShowsAgainWhenTheMouseComesBackAfterLeavingTheWindow) {
  TipsOfChildren owner;
  ASSERT_TRUE(owner.Make());
  owner.EnableToolTips(TRUE);
  CWnd child;
  ASSERT_TRUE(child.CreateEx(0, nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), &owner, 42));
  MoveMouseOver(child, 5, 5);
  ASSERT_TRUE(uitest::WaitUntil([] { return QToolTip::isVisible(); }));
  // Off to another window, which relays nothing to this one's tips, and straight back.
  MouseLeaves({&child, &owner});
  ASSERT_TRUE(uitest::WaitUntil([] { return !QToolTip::isVisible(); }));
  MoveMouseOver(child, 6, 6);
  EXPECT_TRUE(uitest::WaitUntil([] { return QToolTip::isVisible(); })) << "the tool the mouse came back to";
  EXPECT_EQ("tip of 42", QToolTip::text().toStdString());
  EXPECT_EQ(2u, owner.asked.size());
  QToolTip::hideText();
  child.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace

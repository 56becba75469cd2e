// Files dropped from the desktop: the drop handle's reads (count, lengths, copies cut to the
// buffer, stale handles), and a toolkit drop reaching a window that accepts files as
// WM_DROPFILES with every local path whole, in order, and nothing for a window that does not.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "CEdit.h"
#include "CWnd.h"
#include "DropFiles.h"
#include "MessageMap.h"
#include "WindowWidget.h"

namespace {

/// Records what each WM_DROPFILES carried.
class DropTarget : public CWnd {
 public:
  std::vector<std::vector<std::string>> drops;
  std::vector<POINT> points;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnDropFiles(HDROP drop) {
    std::vector<std::string> files;
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      std::string file(DragQueryFile(drop, i, nullptr, 0), '\0');
      DragQueryFile(drop, i, file.data(), static_cast<UINT>(file.size() + 1));
      files.push_back(file);
    }
    POINT point{-1, -1};
    DragQueryPoint(drop, &point);
    drops.push_back(files);
    points.push_back(point);
    DragFinish(drop);
  }
};

BEGIN_MESSAGE_MAP(DropTarget, CWnd)
  ON_WM_DROPFILES()
END_MESSAGE_MAP()

/// Drags the urls onto the window's widget and drops them there, as the toolkit delivers a
/// drag and drop (the drop goes to the widget that took the drag); whether it was taken.
bool DropOn(CWnd& window, const QList<QUrl>& urls, QPointF at = QPointF(12, 7)) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.Widget(), &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.Widget(), &drop);
  return drop.isAccepted();
}

struct Window {
  Window() { EXPECT_TRUE(target.CreateEx(0, nullptr, "Drop", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr)); }
  ~Window() { target.DestroyWindow(); }
  DropTarget target;
};

TEST(DropFiles, TheHandleAnswersCountLengthsAndCopiesCutToTheBuffer) {
  const HDROP drop = vtui::MakeDrop({"/tmp/a.avi", "/tmp/second file.mpg"}, POINT{3, 4});
  EXPECT_EQ(2u, DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0));
  EXPECT_EQ(10u, DragQueryFile(drop, 0, nullptr, 0));
  EXPECT_EQ(20u, DragQueryFile(drop, 1, nullptr, 0));
  const struct {
    UINT index;
    UINT size;
    UINT copied;
    const char* text;
  } cases[] = {
      {0, 64, 10, "/tmp/a.avi"}, {0, 11, 10, "/tmp/a.avi"}, {0, 10, 9, "/tmp/a.av"},
      {0, 1, 0, ""},             {1, 6, 5, "/tmp/"},        {2, 64, 0, "unchanged"},  // no third file
  };
  for (const auto& c : cases) {
    char buffer[64] = "unchanged";
    EXPECT_EQ(c.copied, DragQueryFile(drop, c.index, buffer, c.size)) << c.index << " " << c.size;
    EXPECT_STREQ(c.text, buffer) << c.index << " " << c.size;
  }
  char untouched[4] = "abc";
  EXPECT_EQ(0u, DragQueryFile(drop, 0, untouched, 0));
  EXPECT_STREQ("abc", untouched);
  POINT point{};
  EXPECT_TRUE(DragQueryPoint(drop, &point));
  EXPECT_EQ(3, point.x);
  EXPECT_EQ(4, point.y);
  DragFinish(drop);
  // Freed: the handle reads as empty, and freeing it again is harmless.
  EXPECT_EQ(0u, DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0));
  EXPECT_FALSE(DragQueryPoint(drop, &point));
  DragFinish(drop);
  EXPECT_EQ(0u, DragQueryFile(nullptr, 0xFFFFFFFF, nullptr, 0));
}

TEST(DropFiles, DragAcceptFilesSetsAndClearsTheStyle) {
  Window w;
  EXPECT_EQ(0u, w.target.GetExStyle() & WS_EX_ACCEPTFILES);
  DragAcceptFiles(w.target.m_hWnd, TRUE);
  EXPECT_NE(0u, w.target.GetExStyle() & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(w.target.Widget()->acceptDrops());
  DragAcceptFiles(w.target.m_hWnd, FALSE);
  EXPECT_EQ(0u, w.target.GetExStyle() & WS_EX_ACCEPTFILES);
  EXPECT_FALSE(w.target.Widget()->acceptDrops());
  DragAcceptFiles(nullptr, TRUE);  // no window: nothing happens
}

TEST(DropFiles, ADropReachesAWindowThatAcceptsFilesWithEveryLocalPathWhole) {
  Window w;
  DragAcceptFiles(w.target.m_hWnd, TRUE);
  // Longer than the 260 characters of a Windows path buffer.
  const std::string longPath = "/tmp/" + std::string(300, 'x') + "/clip.avi";
  ASSERT_TRUE(DropOn(w.target, {QUrl::fromLocalFile("/tmp/one.avi"), QUrl("https://example.org/a.avi"),
                                QUrl::fromLocalFile(QString::fromStdString(longPath)),
                                QUrl::fromLocalFile("/tmp/with space ä.mpg")}));
  ASSERT_EQ(1u, w.target.drops.size());
  EXPECT_EQ((std::vector<std::string>{"/tmp/one.avi", longPath, "/tmp/with space ä.mpg"}), w.target.drops[0]);
  EXPECT_EQ(12, w.target.points[0].x);
  EXPECT_EQ(7, w.target.points[0].y);
}

TEST(DropFiles, NothingReachesAWindowThatDoesNotAcceptFilesOrADropWithoutFiles) {
  Window w;
  EXPECT_FALSE(DropOn(w.target, {QUrl::fromLocalFile("/tmp/one.avi")}));
  DragAcceptFiles(w.target.m_hWnd, TRUE);
  EXPECT_FALSE(DropOn(w.target, {QUrl("https://example.org/a.avi")}));
  DragAcceptFiles(w.target.m_hWnd, FALSE);
  EXPECT_FALSE(DropOn(w.target, {QUrl::fromLocalFile("/tmp/one.avi")}));
  EXPECT_TRUE(w.target.drops.empty());
}

TEST(DropFiles, FilesDroppedOnAnEditGoToTheWindowThatAcceptsThemAndLeaveTheTextAlone) {
  // Desktop drags of files carry the paths as text too; an edit takes no drops, so they go to
  // the nearest window above it that accepts files, as on Windows.
  Window w;
  w.target.ShowWindow(SW_SHOW);
  DragAcceptFiles(w.target.m_hWnd, TRUE);
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 190, 32), &w.target, 1060));
  edit.SetWindowText("typed");
  auto* line = w.target.Widget()->findChild<QLineEdit*>();
  ASSERT_NE(nullptr, line);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/one.avi")});
  data.setText("file:///tmp/one.avi");
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(line, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(line, &drop);
  EXPECT_EQ("typed", edit.GetWindowText());
  ASSERT_EQ(1u, w.target.drops.size());
  EXPECT_EQ(std::vector<std::string>{"/tmp/one.avi"}, w.target.drops[0]);
  edit.DestroyWindow();
}

}  // namespace

// The Motion page: the mode shown, typed values within 0 to 6 kept, others refused with the
// page's box and the held mode restored, and Apply through SetInterpolationMode.

#include <gtest/gtest.h>

#include "BelvantisInterfaces.h"
#include "PagesTestSupport.h"

using namespace pagetest;
using filtertest::Filter;

namespace {

// Control id of the edit that holds the interpolation mode.
constexpr int kModeEdit = 1004;

class MotionPage : public testing::Test {
 protected:
  platformtest::ComScope m_com;
};

// Gives -1 if GetInterpolationMode does not write the mode.
int Mode(const Filter& f) {
  int mode = -1;
  f.params->GetInterpolationMode(&mode);
  return mode;
}

}  // namespace

// Typing the mode already held leaves the page clean. A different mode dirties it and reports at
// least once to the site, but the filter keeps 5 until Apply.
TEST_F(MotionPage, ShowsTheModeAndAppliesATypedOne) {
  Filter f = Filter::Create();
  ASSERT_EQ(S_OK, f.params->SetInterpolationMode(5));
  ShownPage page(CLSID_BelvantisMotionPage, f.base.get());
  ASSERT_EQ(S_OK, page.connectResult);
  ASSERT_NE(nullptr, page.Show());
  EXPECT_EQ("5", page.Text(kModeEdit));
  EXPECT_FALSE(page.Dirty());
  EXPECT_EQ(0, page.site.dirtyReports);

  page.Type(kModeEdit, "5");
  EXPECT_FALSE(page.Dirty());
  page.Type(kModeEdit, "3");
  EXPECT_TRUE(page.Dirty());
  EXPECT_GE(page.site.dirtyReports, 1);
  EXPECT_EQ(5, Mode(f));
  ASSERT_EQ(S_OK, page.page->Apply());
  EXPECT_EQ(3, Mode(f));
  EXPECT_FALSE(page.Dirty());
  Snapshot(page.dialog, "MotionPage");
}

// Each of 7, 12 and 99999 shows one box and restores the held 4, and the page stays clean. The box
// list is cleared before each try, so each count is that try's own.
TEST_F(MotionPage, ATypedModeOutsideZeroToSixIsRefusedWithItsBox) {
  Filter f = Filter::Create();
  ASSERT_EQ(S_OK, f.params->SetInterpolationMode(4));
  ShownPage page(CLSID_BelvantisMotionPage, f.base.get());
  ASSERT_NE(nullptr, page.Show());
  BoxRecorder boxes;
  for (const char* typed : {"7", "12", "99999"}) {
    SCOPED_TRACE(typed);
    boxes.boxes.clear();
    page.Type(kModeEdit, typed);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("The Interpolation Mode MUST be one of the following values: 0, 1, 2, 3, 4, 5, 6.", boxes.boxes[0].text);
    EXPECT_EQ("Interpolation Mode Error", boxes.boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.boxes[0].type);
    EXPECT_EQ("4", page.Text(kModeEdit));
    EXPECT_FALSE(page.Dirty());
  }
  // Digits up to the first other character count; no sign, no blanks.
  page.Type(kModeEdit, "6x");
  // The box list is not cleared after the loop, so one box means "6x" added none.
  EXPECT_TRUE(boxes.boxes.size() == 1);
  EXPECT_EQ("6", page.Text(kModeEdit));
  // "-3" has no leading digit, so it reads as 0, which is in range and dirties the page.
  page.Type(kModeEdit, "-3");
  EXPECT_EQ("0", page.Text(kModeEdit));
  EXPECT_TRUE(page.Dirty());
}

// A new filter shows mode 7, outside the range the edit accepts. Applying 0 returns S_OK without a
// box, the filter keeps 7 and records error 78, and the page is clean afterwards.
TEST_F(MotionPage, ApplyingZeroLeavesTheFiltersModeWithoutABox) {
  Filter f = Filter::Create();
  ShownPage page(CLSID_BelvantisMotionPage, f.base.get());
  ASSERT_NE(nullptr, page.Show());
  EXPECT_EQ("7", page.Text(kModeEdit));
  BoxRecorder boxes;
  page.Type(kModeEdit, "0");
  ASSERT_TRUE(page.Dirty());
  EXPECT_EQ(S_OK, page.page->Apply());
  EXPECT_EQ(7, Mode(f));
  EXPECT_EQ(78, f.Error());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(page.Dirty());
}

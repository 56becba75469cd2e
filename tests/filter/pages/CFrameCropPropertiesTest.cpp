// The Resulting Image page: the window and flags after OnConnect, the limits of x, y, width
// and height, the aspect lock's arithmetic, Use Entire Frame, and Apply with its refusals.

#include <gtest/gtest.h>

#include <functional>

#include "BelvantisInterfaces.h"
#include "PagesTestSupport.h"

using namespace pagetest;
using filtertest::Filter;
using filtertest::FilterGraph;

namespace {

// Control ids of the Resulting Image template: the four check boxes, the window edits and their
// up-downs.
constexpr int kEntireFrameCheck = 1057, kAspectCheck = 1059, kZoomCheck = 1060, kFillCheck = 1070;
constexpr int kXEdit = 1049, kYEdit = 1050, kWidthEdit = 1053, kHeightEdit = 1054;
constexpr int kXSpin = 1051, kYSpin = 1052, kWidthSpin = 1055, kHeightSpin = 1056;

class ResultingImagePage : public testing::Test {
 protected:
  platformtest::ComScope m_com;
};

// A target window in frame pixels: left, top, width and height.
struct Window {
  int x, y, w, h;
  bool operator==(const Window& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Lets gtest print a Window when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Window& w) {
  return out << "(" << w.x << ", " << w.y << ", " << w.w << ", " << w.h << ")";
}

Window Shown(const ShownPage& page) {
  return Window{std::stoi(page.Text(kXEdit)), std::stoi(page.Text(kYEdit)), std::stoi(page.Text(kWidthEdit)),
                std::stoi(page.Text(kHeightEdit))};
}

/// A page over a stub holding a 320 by 240 frame and a window.
struct StubPage {
  // The stub's frame is always 320 by 240, so the locked ratio in these tests is 4:3. The page is
  // shown at once, so every test starts with the dialog up.
  explicit StubPage(Window w) {
    params.frameWidth = 320;
    params.frameHeight = 240;
    params.windowX = w.x;
    params.windowY = w.y;
    params.windowWidth = w.w;
    params.windowHeight = w.h;
    page = std::make_unique<ShownPage>(CLSID_BelvantisResultsPage, &params);
    page->Show();
  }
  StubParams params;
  std::unique_ptr<ShownPage> page;
};

}  // namespace

// With the input connected at 320 by 240 and a smaller window set, Use Entire Frame is unchecked
// but enabled. Zoom follows SetZoomFrames(1), and the fill check is hidden and disabled.
TEST_F(ResultingImagePage, ShowsTheWindowOfTheConnectedInput) {
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(320, 240, 1, filtertest::kFrameTime, 24));
  ASSERT_EQ(S_OK, g.ConnectInput());
  ASSERT_EQ(S_OK, g.filter.params->SetTargetWindow(8, 6, 200, 150));
  ASSERT_EQ(S_OK, g.filter.params->SetZoomFrames(1));
  ShownPage page(CLSID_BelvantisResultsPage, g.filter.base.get());
  ASSERT_EQ(S_OK, page.connectResult);
  ASSERT_NE(nullptr, page.Show());
  EXPECT_EQ((Window{8, 6, 200, 150}), Shown(page));
  EXPECT_FALSE(page.Checked(kEntireFrameCheck));
  EXPECT_TRUE(page.Enabled(kEntireFrameCheck));
  // The aspect lock is on for a new page.
  EXPECT_TRUE(page.Checked(kAspectCheck));
  EXPECT_TRUE(page.Checked(kZoomCheck));
  EXPECT_FALSE(page.Checked(kFillCheck));
  EXPECT_FALSE(page.Visible(kFillCheck));
  EXPECT_FALSE(page.Enabled(kFillCheck));
  EXPECT_FALSE(page.Dirty());
  Snapshot(page.dialog, "ResultingImagePage");
}

// When the window equals the frame, Use Entire Frame is checked and disabled. A typed width of 160
// sets the height to 160 * 240 / 320 = 120 and re-enables the check. x is then limited to 320 -
// 160 = 160.
TEST_F(ResultingImagePage, TheAspectLockKeepsTheFramesRatioAndXStaysInTheFrame) {
  StubPage s(Window{0, 0, 320, 240});
  ShownPage& page = *s.page;
  EXPECT_TRUE(page.Checked(kEntireFrameCheck));
  EXPECT_FALSE(page.Enabled(kEntireFrameCheck));
  page.Type(kWidthEdit, "160");
  EXPECT_EQ((Window{0, 0, 160, 120}), Shown(page));
  EXPECT_TRUE(page.Dirty());
  EXPECT_FALSE(page.Checked(kEntireFrameCheck));
  EXPECT_TRUE(page.Enabled(kEntireFrameCheck));
  page.Type(kXEdit, "300");
  EXPECT_EQ((Window{160, 0, 160, 120}), Shown(page));
}

// Worked limits: x 999 gives 320 - 160 = 160, and y 500 gives 240 - 120 = 120. Width 400 is cut to
// 320 - 40 = 280 with height 210, and height 400 is cut to 240 - 30 = 210 with width 280. Ratio
// results are truncated: width 161 gives 120.75, shown as 120, and height 119 gives 158.67, shown
// as 158. Width 0 shows 1 by 1. 4294967297 is 2^32 + 1 and shows 1.
TEST_F(ResultingImagePage, ValuesAreLimitedToTheFrame) {
  struct Step {
    const char* what;
    std::function<void(ShownPage&)> act;
    Window shown;
  };
  // Each step starts from (40, 30, 160, 120) on a 320 by 240 frame with the aspect lock on.
  const Step steps[] = {
      {"x beyond the right edge", [](ShownPage& p) { p.Type(kXEdit, "999"); }, {160, 30, 160, 120}},
      {"y beyond the bottom", [](ShownPage& p) { p.Type(kYEdit, "500"); }, {40, 120, 160, 120}},
      {"width 0 becomes 1", [](ShownPage& p) { p.Type(kWidthEdit, "0"); }, {40, 30, 1, 1}},
      {"width beyond the frame right of x", [](ShownPage& p) { p.Type(kWidthEdit, "400"); }, {40, 30, 280, 210}},
      {"height beyond the frame below y", [](ShownPage& p) { p.Type(kHeightEdit, "400"); }, {40, 30, 280, 210}},
      {"height 90 sets width 120", [](ShownPage& p) { p.Type(kHeightEdit, "90"); }, {40, 30, 120, 90}},
      {"up on width", [](ShownPage& p) { p.Spin(kWidthSpin, -1); }, {40, 30, 161, 120}},
      {"down on height", [](ShownPage& p) { p.Spin(kHeightSpin, 1); }, {40, 30, 158, 119}},
      {"up on x", [](ShownPage& p) { p.Spin(kXSpin, -1); }, {41, 30, 160, 120}},
      {"down on y past 0", [](ShownPage& p) { p.Spin(kYSpin, 50); }, {40, 0, 160, 120}},
      {"a huge delta on x", [](ShownPage& p) { p.Spin(kXSpin, -2147483647); }, {160, 30, 160, 120}},
      {"typed digits wrap past 32 bits", [](ShownPage& p) { p.Type(kXEdit, "4294967297"); }, {1, 30, 160, 120}},
  };
  // Every step gets a new stub and page, so no step sees another's changes.
  for (const Step& step : steps) {
    StubPage s(Window{40, 30, 160, 120});
    step.act(*s.page);
    EXPECT_EQ(step.shown, Shown(*s.page)) << step.what;
  }
}

// Under the lock, a width that needs more rows than remain below y is cut through the height's
// limit. The height stops at 40 and the width is derived from it.
TEST_F(ResultingImagePage, TheHeightsBoundSetsTheWidthUnderTheLock) {
  // y 200 leaves 40 rows: a width of 320 would want 240 of them.
  StubPage s(Window{0, 200, 40, 30});
  ShownPage& page = *s.page;
  page.Type(kWidthEdit, "320");
  // Width from the bound: 320 * 40.999 / 240 = 54.67.
  EXPECT_EQ((Window{0, 200, 54, 40}), Shown(page));
}

// With the lock off, width and height are typed independently. Turning it back on rescales to the
// frame's ratio at about the same area, and both results are truncated.
TEST_F(ResultingImagePage, TurningTheLockOnKeepsTheAreaAtTheFramesRatio) {
  StubPage s(Window{0, 0, 320, 240});
  ShownPage& page = *s.page;
  page.Click(kAspectCheck);
  ASSERT_FALSE(page.Checked(kAspectCheck));
  page.Type(kWidthEdit, "200");
  page.Type(kHeightEdit, "50");
  ASSERT_EQ((Window{0, 0, 200, 50}), Shown(page));
  page.Click(kAspectCheck);
  // sqrt(200 * 50 * 320 / 240) = 115.47; the lock then sets 240 * 115 / 320 = 86.25.
  EXPECT_EQ((Window{0, 0, 115, 86}), Shown(page));
}

// Use Entire Frame fills the frame and then disables itself. A one-step width decrease gives 319,
// and the lock gives a height of 319 * 240 / 320 = 239.25, shown as 239. That unchecks the box,
// and Apply writes these values to the stub.
TEST_F(ResultingImagePage, UseEntireFrameSetsTheWholeFrameUntilAValueChanges) {
  StubPage s(Window{10, 20, 100, 75});
  ShownPage& page = *s.page;
  ASSERT_TRUE(page.Enabled(kEntireFrameCheck));
  page.Click(kEntireFrameCheck);
  EXPECT_EQ((Window{0, 0, 320, 240}), Shown(page));
  EXPECT_TRUE(page.Checked(kEntireFrameCheck));
  EXPECT_FALSE(page.Enabled(kEntireFrameCheck));
  EXPECT_TRUE(page.Dirty());
  page.Spin(kWidthSpin, 1);
  EXPECT_FALSE(page.Checked(kEntireFrameCheck));
  EXPECT_TRUE(page.Enabled(kEntireFrameCheck));
  ASSERT_EQ(S_OK, page.page->Apply());
  EXPECT_EQ(0, s.params.windowX);
  EXPECT_EQ(319, s.params.windowWidth);
  EXPECT_EQ(239, s.params.windowHeight);
}

// A new filter shows zoom unchecked. Clicking it dirties the page, and Apply sets zoom frames to
// 1. Clicking the hidden fill check changes nothing in the filter, whose fill mode stays 0.
TEST_F(ResultingImagePage, ZoomFramesIsAppliedTheFillFlagNever) {
  Filter f = Filter::Create();
  ASSERT_EQ(S_OK, f.params->SetTargetWindow(0, 0, 64, 48));
  ShownPage page(CLSID_BelvantisResultsPage, f.base.get());
  ASSERT_NE(nullptr, page.Show());
  EXPECT_FALSE(page.Checked(kZoomCheck));
  page.Click(kZoomCheck);
  EXPECT_TRUE(page.Dirty());
  page.Click(kFillCheck);
  ASSERT_EQ(S_OK, page.page->Apply());
  int zoom = -1, fill = -1;
  f.params->GetZoomFrames(&zoom);
  f.params->GetFillMode(&fill);
  EXPECT_EQ(1, zoom);
  EXPECT_EQ(0, fill);
}

// Once the output is connected, a window that changes the output size is refused. Apply returns
// E_INVALIDARG and shows one MB_OK box under the page's title, the page stays dirty, the filter
// records error 85, and the window keeps 320 by 240.
TEST_F(ResultingImagePage, ANewOutputSizeAfterTheOutputConnectedIsRefusedWithItsBox) {
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(320, 240, 1, filtertest::kFrameTime, 24));
  g.Connect();
  ShownPage page(CLSID_BelvantisResultsPage, g.filter.base.get());
  ASSERT_NE(nullptr, page.Show());
  page.Type(kWidthEdit, "160");
  ASSERT_TRUE(page.Dirty());
  BoxRecorder boxes;
  EXPECT_EQ(E_INVALIDARG, page.page->Apply());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Attribute setting will affect output size. Output size cannot be changed when output pin is connected.",
            boxes.boxes[0].text);
  EXPECT_EQ("Resulting Image", boxes.boxes[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.boxes[0].type);
  EXPECT_TRUE(page.Dirty());
  EXPECT_EQ(85, g.filter.Error());
  int fw = 0, fh = 0, x = -1, y = -1, w = -1, h = -1;
  g.filter.params->GetTargetWindow(&fw, &fh, &x, &y, &w, &h);
  EXPECT_EQ(320, w);
  EXPECT_EQ(240, h);
  // A window of the same size moves the crop: the output keeps its size.
  page.Type(kWidthEdit, "320");
  EXPECT_EQ(S_OK, page.page->Apply());
  EXPECT_FALSE(page.Dirty());
}

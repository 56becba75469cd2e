// The kit's gradient progress bar, checked on exact pixels: the bar's width for the bounds
// and position, the percentage (with the count) centred over it, only the face outside the
// bounds, and the colours of a finished run.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CQXGradientPrgCtrl.h"
#include "KitControlsTestSupport.h"
#include "SurfaceSnapshot.h"
#include "SystemMetrics.h"

using kittest::Pixel;
using kittest::PixelAt;

namespace {

constexpr int kWidth = 200, kHeight = 20;

/// A 200 x 20 bar in a parent.
struct ProgressFixture : public testing::Test {
  ProgressFixture() {
    EXPECT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + kWidth, 10 + kHeight), &parent, 0));
  }
  ~ProgressFixture() override { bar.DestroyWindow(); }

  /// The bar as it should look: the face, the shade up to barWidth, the text centred.
  std::shared_ptr<vtui::Surface> Expected(int barWidth, const std::string& text, COLORREF start, COLORREF end) {
    auto surface = std::make_shared<vtui::Surface>();
    surface->width = kWidth;
    surface->height = kHeight;
    surface->pixels.assign(static_cast<size_t>(kWidth * kHeight), 0);
    CDC dc;
    dc.AttachSurface(surface);
    CRect client(0, 0, kWidth, kHeight);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CQXQShade shade(start, end);
    shade.SetHorizontal(true);
    shade.Paint(&dc, 0, 0, barWidth, kHeight);
    if (!text.empty()) {
      CFont* old = dc.SelectObject(&bar.GetFont());
      dc.SetBkMode(TRANSPARENT);
      dc.SetTextColor(0);
      dc.DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      dc.SelectObject(old);
    }
    return surface;
  }
  /// Repaints the bar and compares every pixel.
  void ExpectLooks(int barWidth, const std::string& text, COLORREF start = 0x6A51FD, COLORREF end = 0x50FAFE) {
    bar.RedrawWindow();
    const auto expected = Expected(barWidth, text, start, end);
    const auto actual = bar.BackingSurface();
    ASSERT_EQ(expected->width, actual->width);
    ASSERT_EQ(expected->height, actual->height);
    int differing = 0;
    for (size_t i = 0; i < expected->pixels.size(); ++i) differing += expected->pixels[i] != actual->pixels[i] ? 1 : 0;
    EXPECT_EQ(0, differing) << "bar " << barWidth << " text \"" << text << "\"";
  }

  kittest::RecordingParent parent;
  CQXGradientPrgCtrl bar;
};

TEST_F(ProgressFixture, BarWidthAndTextForBoundsAndPosition) {
  const struct {
    int lower, upper, position;
    bool count;
    int barWidth;
    const char* text;
  } cases[] = {
      {0, 200, 50, false, 50, "25%"},    {0, 200, 50, true, 50, "25% (200)"}, {0, 100, 0, false, 0, "0%"},
      {0, 100, 100, false, 200, "100%"}, {0, 100, 33, false, 66, "33%"},      {0, 3, 2, true, 133, "67% (3)"},
  };
  for (const auto& c : cases) {
    bar.SetRange(c.lower, c.upper);
    bar.ShowCount(c.count);
    bar.SetPos(c.position);
    ExpectLooks(c.barWidth, c.text);
  }
}

TEST_F(ProgressFixture, OutsideTheBoundsOnlyTheFaceShows) {
  bar.SetRange(10, 200);
  for (int position : {9, -5, 201}) {
    bar.SetPos(position);
    ExpectLooks(0, "");
    EXPECT_EQ(Pixel(GetSysColor(COLOR_BTNFACE)), PixelAt(bar, 100, 10)) << position;
  }
}

TEST_F(ProgressFixture, WithoutTextOnlyTheBarShows) {
  bar.SetRange(0, 100);
  bar.ShowText(false);
  bar.SetPos(50);
  ExpectLooks(100, "");
}

TEST_F(ProgressFixture, CompleteColoursStayUntilNormalColoursOrANewRange) {
  bar.SetRange(0, 100);
  bar.SetPos(100);
  bar.SetCompleteColors();
  EXPECT_TRUE(bar.IsComplete());
  ExpectLooks(200, "100%", 0x56B841, 0xCAF3AB);
  bar.SetPos(40);
  ExpectLooks(80, "40%", 0x56B841, 0xCAF3AB);
  bar.SetNormalColors();
  EXPECT_FALSE(bar.IsComplete());
  ExpectLooks(80, "40%");
  bar.SetCompleteColors();
  bar.SetRange(0, 50);
  EXPECT_FALSE(bar.IsComplete());
  EXPECT_EQ(0, bar.GetPos());  // a new range starts at its lower bound
  ExpectLooks(0, "0%");
}

TEST_F(ProgressFixture, Snapshot) {
  bar.SetRange(0, 200);
  bar.ShowCount(true);
  bar.SetPos(120);
  bar.RedrawWindow();
  EXPECT_TRUE(vtui::SaveSurfacePng(*bar.BackingSurface(), std::string(VT_SNAPSHOT_DIR) + "/kit_progress.png"));
  // What the picture shows: 60 % of the width in the gradient, "60% (200)" over it.
  ExpectLooks(120, "60% (200)");
}

}  // namespace

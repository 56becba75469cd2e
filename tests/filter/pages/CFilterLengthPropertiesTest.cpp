// The Smoothing page: lengths clamped to 10..40 as shown and applied, up-downs, typed values,
// and Apply's refusal with the filter's text.

#include <gtest/gtest.h>

#include "BelvantisInterfaces.h"
#include "PagesTestSupport.h"
#include "ProcessingMode.h"

using namespace pagetest;
using filtertest::Filter;

namespace {

// Control ids of the four length edits and of their up-down controls in the Smoothing template.
constexpr int kHPanEdit = 1019, kVPanEdit = 1018, kZoomEdit = 1021, kRotationEdit = 1022;
constexpr int kHPanSpin = 1026, kVPanSpin = 1023, kZoomSpin = 1027, kRotationSpin = 1028;

class SmoothingPage : public testing::Test {
 protected:
  platformtest::ComScope m_com;
};

// The four filter lengths, in the order GetFilterLengths gives them: horizontal pan, vertical pan,
// zoom, rotation.
struct Lengths {
  int h, v, z, r;
  bool operator==(const Lengths& o) const { return h == o.h && v == o.v && z == o.z && r == o.r; }
};

Lengths FilterLengths(const Filter& f) {
  // A length that GetFilterLengths does not write stays -1, so a failed read cannot match any
  // expected value.
  Lengths l{-1, -1, -1, -1};
  f.params->GetFilterLengths(&l.h, &l.v, &l.z, &l.r);
  return l;
}

// std::stoi throws on an edit that does not start with a number, so a blank or non-numeric edit
// fails the test here.
Lengths Shown(const ShownPage& page) {
  return Lengths{std::stoi(page.Text(kHPanEdit)), std::stoi(page.Text(kVPanEdit)), std::stoi(page.Text(kZoomEdit)),
                 std::stoi(page.Text(kRotationEdit))};
}

}  // namespace

// The page clamps the stub's lengths into 10..40 when it shows them, so 5 becomes 10 and 80
// becomes 40. Showing does not dirty the page. Apply writes the shown values back, replacing the
// stub's originals.
TEST_F(SmoothingPage, LengthsAreShownWithinTenToFortyAndAppliedAsShown) {
  // (5, 20, 80, 20): a length below ten and one in fields above forty, which the real filter
  // never holds together.
  StubParams params;
  params.lengths[0] = 5;
  params.lengths[2] = 80;
  {
    ShownPage page(CLSID_BelvantisSmoothingPage, &params);
    ASSERT_EQ(S_OK, page.connectResult);
    ASSERT_NE(nullptr, page.Show());
    // Horizontal pan, vertical pan, zoom, rotation.
    EXPECT_EQ((Lengths{10, 20, 40, 20}), Shown(page));
    EXPECT_FALSE(page.Dirty());
    // A step of 0 changes no value but still marks the page dirty.
    page.Spin(kVPanSpin, 0);
    ASSERT_TRUE(page.Dirty());
    ASSERT_EQ(S_OK, page.page->Apply());
    EXPECT_EQ(10, params.lengths[0]);
    EXPECT_EQ(20, params.lengths[1]);
    EXPECT_EQ(40, params.lengths[2]);
    EXPECT_EQ(20, params.lengths[3]);
    Snapshot(page.dialog, "SmoothingPage");
  }
  // Once the page is destroyed, the stub holds no references from it.
  EXPECT_EQ(0u, params.References());
}

// Each step acts on the page as the step before it left it. A negative up-down step raises a value
// and a positive one lowers it, with the result held within 10..40. For example, -30 on 21 gives
// 40, and the largest positive delta on 19 gives 10. A typed 5 shows 10. Typed 99 and typed text
// leave 40 and 10 shown.
TEST_F(SmoothingPage, UpDownsAndTypedValuesChangeTheirOwnLength) {
  Filter f = Filter::Create();
  ShownPage page(CLSID_BelvantisSmoothingPage, f.base.get());
  ASSERT_NE(nullptr, page.Show());
  ASSERT_EQ((Lengths{20, 20, 20, 20}), Shown(page));
  EXPECT_FALSE(page.Dirty());
  struct Step {
    const char* what;
    std::function<void()> act;
    Lengths shown;
  };
  const Step steps[] = {
      {"up on horizontal pan", [&] { page.Spin(kHPanSpin, -1); }, {21, 20, 20, 20}},
      {"down on vertical pan", [&] { page.Spin(kVPanSpin, 1); }, {21, 19, 20, 20}},
      {"up on zoom", [&] { page.Spin(kZoomSpin, -1); }, {21, 19, 21, 20}},
      {"down five on rotation", [&] { page.Spin(kRotationSpin, 5); }, {21, 19, 21, 15}},
      {"up beyond forty", [&] { page.Spin(kHPanSpin, -30); }, {40, 19, 21, 15}},
      {"a huge delta", [&] { page.Spin(kVPanSpin, 2147483647); }, {40, 10, 21, 15}},
      {"typed zoom 33", [&] { page.Type(kZoomEdit, "33"); }, {40, 10, 33, 15}},
      {"typed rotation 5", [&] { page.Type(kRotationEdit, "5"); }, {40, 10, 33, 10}},
      {"typed horizontal 99", [&] { page.Type(kHPanEdit, "99"); }, {40, 10, 33, 10}},
      {"typed vertical text", [&] { page.Type(kVPanEdit, "abc"); }, {40, 10, 33, 10}},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(s.shown, Shown(page)) << s.what;
  }
  EXPECT_TRUE(page.Dirty());
  ASSERT_EQ(S_OK, page.page->Apply());
  EXPECT_EQ((Lengths{40, 10, 33, 10}), FilterLengths(f));
}

// Apply is refused while the filter is reading and writing images. It returns E_POINTER, shows one
// box with the filter's text under the page's title, and leaves the page dirty. After end of
// stream, the same edit applies.
TEST_F(SmoothingPage, ARefusedApplyShowsTheFiltersTextAndKeepsThePageDirty) {
  filtertest::FilterGraph g;
  g.Create();
  ShownPage page(CLSID_BelvantisSmoothingPage, g.filter.base.get());
  ASSERT_NE(nullptr, page.Show());
  page.Spin(kHPanSpin, -1);
  ASSERT_TRUE(page.Dirty());
  filtertest::Feeder feed;
  feed.Start(g, 24, 16);
  // Five frames beyond the module's look-ahead put the filter into kReadWritingImages, as the next
  // line checks.
  for (LONG n = 0; n < 5 + filtertest::ModuleLookAhead(24, 16); ++n) ASSERT_EQ(S_OK, feed.Push(n));
  ASSERT_EQ(kReadWritingImages, g.filter.State());
  BoxRecorder boxes;
  EXPECT_EQ(E_POINTER, page.page->Apply());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Stabilization Engine attribute can not be set in current processing mode", boxes.boxes[0].text);
  EXPECT_EQ("Smoothing", boxes.boxes[0].caption);
  EXPECT_TRUE(page.Dirty());
  // Once the run has ended the same values go through.
  ASSERT_EQ(S_OK, feed.EndOfStream());
  EXPECT_EQ(S_OK, page.page->Apply());
  EXPECT_EQ((Lengths{21, 20, 20, 20}), FilterLengths(g.filter));
  EXPECT_FALSE(page.Dirty());
  feed.Stop();
}
